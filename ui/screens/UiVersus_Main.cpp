/*
 * Runs the versus setup menu and its side panel. The cursor decides a button, its callback reaches
 * RunAction, and RunAction opens a sub-screen or ends the group with a code. The map and radar
 * screens report nothing back: they write to the game data, and the menu takes the return of its
 * own input as the sign that a sub-screen has closed. It then makes the panel read the stored
 * settings again and removes the grey-out. The panel opens the picture archive and the map table
 * once, in its constructor, and changes its texts and picture only in Refresh.
 */
#include "ui/screens/UiVersus_Main.h"

#include <new>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/UiScreen_GrayOut.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/screens/UiVersus_Select.h"

namespace {

// One button: the key of its label and the top edge in the menu frame. Left edge, width and height
// are the same for all buttons and are set in the constructor.
struct MenuButton {
    const char16_t* key;
    int32_t y;
};
// Indexed by the action; Return stands apart at the bottom.
constexpr MenuButton kButtons[UiVersus_Main::kActions] = {
    {u"VsMode_Start", 0},         {u"VsMode_Equipment2P1", 64}, {u"VsMode_Equipment2P2", 128},
    {u"VsMode_Map", 192},         {u"VsMode_Radar", 256},       {u"VsMode_Option", 320},
    {u"VsMode_ReturnTitle", UiVersus_Main::kReturnY},
};

constexpr float kTextWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

class VersusFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiVersus_Main::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        // A failed allocation gives a null object here instead of an exception.
        return new (std::nothrow) UiVersus_Main(param);
    }
};

}  // namespace

namespace versus {
void ProvideVersusFactories() { xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<VersusFactory>()); }
}  // namespace versus

UiVersus_Main::UiVersus_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    hq::PlaceFrame(*this, -125, -300, 250, 600, 0.5f, -500.0f, 30.0f);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);

    UiCursor_Model::Param settings = hq::MenuButtonParam(20, 0);
    settings.decided = &UiVersus_Main::OnDecide;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, settings);
    // The item value is the index into kButtons and also the Action that RunAction switches on, so
    // table and enum must keep the same order. The buttons step by 64 down to Option at 320;
    // Return at 448 leaves a gap of two steps.
    for (int32_t action = 0; action < kActions; ++action) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, kButtons[action].y, 250, 32};
        item.value = static_cast<uint64_t>(action);
        m_cursor.AddButton(item, hq::Text(kButtons[action].key).c_str(), true, false);
    }
    // Both players' pads drive the menu.
    EnableInput(-1);

    if (xgs::ui::System* system = xgs::ui::System::GetInstance())
        m_description = system->Create<UiVersus_Description>();
    m_header = hq::OpenHeader(hq::Text(u"VsMode_TitleBar"), 284.0f, 128.0f, 24.0f);
    m_footer = hq::OpenFooter(hq::Text(hq::ControlHelpKey(u"EnableOnly")), 690.0f, 0.7f, 740.0f, 30.0f);
    versus::PlayVoice("E110_35");
}

UiVersus_Main::~UiVersus_Main() = default;

// Input moves the cursor first and the cursor's own update comes last, so it sees this frame's
// move or decision. While a decision is running no new input is read, which keeps a second press
// from starting another action.
void UiVersus_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    const bool hasInput = param.activeInput != nullptr;
    // ReadsInput has to turn away a frame without input, because the next line dereferences
    // activeInput.
    if (hq::ReadsInput(*this, param) && !m_cursor.IsDeciding()) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        if (set.words[xgs::UiInput::kPressed] & xgs::kUiDecide) {
            m_cursor.Decide();
            const ui::CursorBase::Item* current = m_cursor.GetCurrent();
            // The voice belongs to the press and is played here; closing the group is left to
            // RunAction.
            if (current && current->value == kStart) versus::PlayVoice("E110_36");
        }
    }
    // Only the change from no input to input counts. m_hadInput starts as 1, so a menu that has
    // input from its first frame does not refresh a panel just filled by its constructor. Input of
    // 1, 0, 0, 1 gives one refresh, on the fourth frame.
    if (!m_hadInput && hasInput) {
        // Back on top after a sub-screen closed.
        if (auto description = xgs::ui::LockAs<UiVersus_Description>(m_description)) description->Refresh();
        if (auto grayOut = xgs::ui::LockAs<UiScreen_GrayOut>(m_grayOut)) {
            grayOut->OnCloseRequest();
            grayOut->RequestClose();
        }
        m_grayOut = {};
    }
    m_hadInput = hasInput ? 1 : 0;
    m_cursor.Update(param.elapsed);
}

void UiVersus_Main::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// The context is the menu pointer given to the cursor in the constructor; the item's value carries
// the action.
void UiVersus_Main::OnDecide(ui::CursorBase::Item* item, void* context) {
    if (!item || !context) return;
    static_cast<UiVersus_Main*>(context)->RunAction(item->value);
}

// Runs one button's action. A closed menu does nothing, so a late callback cannot open a screen
// over a group that is ending.
void UiVersus_Main::RunAction(uint64_t action) {
    if (IsClosed()) return;
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    switch (action) {
    case kStart:
        // No settings are passed along: map, weather and radar were stored by their own screens
        // when they were chosen.
        ui::CloseScreensWithResult(kCodeStart);
        return;
    case kEquipment1:
    case kEquipment2: {
        UiHQEquipment_Main::InitParam equipment;
        equipment.player = action == kEquipment1 ? 0 : 1;
        equipment.returnFlag = 1;
        equipment.ownerHandle = GetWeakSelf();
        system->Create<UiHQEquipment_Main>(equipment);
        // The other player's status panel dims while this one equips.
        hq::Broadcast(hq::kMessageStatusDim, {1, 1 - equipment.player});
        return;
    }
    case kMap: {
        // An empty or missing table gives nothing to choose from.
        versus::MapTable table;
        // This table serves only as a check; the map select opens its own. The check must come
        // before the grey-out is created: the grey-out is removed only when the menu's input comes
        // back, and without a sub-screen that change would not be started.
        if (!table.Open(versus::ModeMapTablePath().c_str()) || table.MapCount() == 0) {
            tpk::DebugPrint("UiVersus_Main( no versus maps : nothing to choose )\n");
            return;
        }
        m_grayOut = system->Create<UiScreen_GrayOut>();
        system->Create<UiVersus_MapSelect>();
        return;
    }
    case kRadar:
        system->Create<UiVersus_RaderSetting>();
        return;
    case kOption:
        // One press opens the options of both players.
        OpenPlayerOptions(0, true);
        OpenPlayerOptions(1, true);
        return;
    case kReturnTitle: {
        UiCommonDialog_Message::InitParam question;
        question.kind = kKindScreen;
        question.message = hq::Text(u"VexMenu_ConfirmReturn");
        question.maxWidth = 1200;
        // Yes or No ends it: cancel does not.
        question.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo;
        question.inputGroup = -1;
        // The lambda captures nothing, so the answer does not depend on the menu still existing. A
        // missing result is passed on as answer 0.
        question.callback = [](const ui::Base::CommonCallbackResult& handed, void*) {
            const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
            UiHQ_Main::OnReturnTitleAnswer(result ? result->answer : 0);
        };
        m_question = system->Create<UiCommonDialog_Message>(question);
        return;
    }
    default:
        break;
    }
}

// ---- UiVersus_Description ----

UiVersus_Description::UiVersus_Description(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -267, -225, 535, 450, 0.0f, -50.0f, -25.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, 400.0f, 4);
    // A missing archive is only traced; the radar, weather and map texts do not need it.
    if (!m_archive.Open(versus::kPictureArchive))
        tpk::DebugPrint(u"UiVersus_Description( archive not found : %ls )\n", versus::kPictureArchive);
    m_samplerMade = ui::CreateIconSampler(m_sampler);
    m_table.Open(versus::ModeMapTablePath().c_str());
    Refresh();
}

void UiVersus_Description::Update(const UpdateParam& param) { UpdateTransition(param); }

// Reads the stored choice again, but not the table or the archive, so both must be open before the
// constructor calls this. The two texts are cleared first: with an empty table, or a map or
// weather without a key, they stay empty instead of showing the previous choice. The radar lines
// do not depend on the table.
void UiVersus_Description::Refresh() {
    m_weatherName.clear();
    m_mapDescription.clear();
    if (m_table.MapCount() > 0) {
        const int32_t map = versus::StoredMap(m_table);
        const int32_t weather = versus::StoredWeather(m_table);
        m_pictureName = versus::PictureName(map, m_table.WeatherSuffix(weather));
        versus::FindPicture(m_archive, m_pictureName, m_picture);
        if (const char16_t* key = m_table.MapKey(map)) m_mapDescription = hq::Text(std::u16string(key) + u"_desc");
        if (const char16_t* key = m_table.WeatherKey(weather)) m_weatherName = hq::Text(key);
    }
    GameDataMgr* data = GameDataMgr::GetInstance();
    static constexpr const char16_t* kPlayerKeys[2] = {u"PlayerPanel_1P", u"PlayerPanel_2P"};
    for (int32_t player = 0; player < 2; ++player) {
        // Without game data both players are shown as off.
        const bool on = data && data->Progress().versusRadar[player] == 1;
        m_radarLines[player] = tpk::FormatWideString(u"%ls:%ls", hq::Text(kPlayerKeys[player]).c_str(),
                                                     hq::Text(on ? u"VsMode_RadarOn" : u"VsMode_RadarOff").c_str());
    }
}

void UiVersus_Description::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    if (m_picture.Handle() && m_samplerMade) {
        // Each vertex is x, y, z, u, v, in triangle strip order: top right, top left, bottom
        // right, bottom left. The picture covers 495 by 285 pixels.
        const float quad[4][5] = {{515.0f, 20.0f, 0.0f, 1.0f, 0.0f},
                                  {20.0f, 20.0f, 0.0f, 0.0f, 0.0f},
                                  {515.0f, 305.0f, 0.0f, 1.0f, 1.0f},
                                  {20.0f, 305.0f, 0.0f, 0.0f, 1.0f}};
        xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_picture);
        xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kTextWhite,
                                                    static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                    quad, 4);
    }
    if (xgl::Font* font = UiResource::CurrentFont()) {
        constexpr float kScale = 0.7f;
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        font->SetDrawScale(kScale, kScale);
        // The widths must be measured at the scale the text is drawn with, or the texts placed
        // after them would overlap or drift apart.
        xgl::Font::TextParam measure = font->DrawParam();
        measure.scaleX = measure.scaleY = kScale;
        const auto width = [&](const std::u16string& text) {
            float w = 0.0f, h = 0.0f;
            font->MeasureText(text.c_str(), &w, &h, measure, false);
            return w;
        };
        const auto draw = [&](const std::u16string& text, float x, float y) {
            tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
            at.m[3][0] = x;
            at.m[3][1] = y;
            font->DrawText(context, &at.m[0][0], kTextWhite, text.c_str());
        };
        const std::u16string radarTitle = hq::Text(u"VsMode_RadarTitle");
        draw(radarTitle, 20.0f, 325.0f);
        // The texts are chained by measured width, so translations of other lengths still fit
        // together. With a title 100 wide the first radar line starts at 20 + 100 + 20 = 140; if
        // that line is 80 wide, the second starts at 140 + 80 + 20 = 240.
        const float line1 = 20.0f + width(radarTitle) + 20.0f;
        draw(m_radarLines[0], line1, 325.0f);
        draw(m_radarLines[1], line1 + width(m_radarLines[0]) + 20.0f, 325.0f);
        const std::u16string weatherTitle = hq::Text(u"Weather_Title");
        draw(weatherTitle, 20.0f, 365.0f);
        draw(m_weatherName, 20.0f + width(weatherTitle) + 10.0f, 365.0f);
        draw(m_mapDescription, 20.0f, 405.0f);
        font->EndDraw(context);
    }
    EndFrameDraw(context);
}
