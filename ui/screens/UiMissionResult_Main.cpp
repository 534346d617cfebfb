/*
 * Lists the items won in a mission in a scrolling window until decide is pressed. The constructor
 * loads the weapon names, turns each acquired item into a Row, and sets up the marker, scroll bar
 * and footer; the rows don't change afterwards. m_textReady is set only once the names are loaded,
 * and without it Update scrolls nothing and Draw returns at once. Update moves m_target from
 * input, and ClampScroll eases m_shown towards it and stores the whole-pixel scroll offset. RowTop
 * and ArmourRowTop subtract that offset when Draw places the rows.
 */
#include "ui/screens/UiMissionResult_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "framework/scene/SceneHooks.h"
#include "framework/ui/UiScreenFactories.h"
#include "game/objects/DropItemManager.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "platform/gpu/Gpu.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace {

constexpr float kDepth = -800.0f;
constexpr float kResultOpenOffset[4] = {0.0f, -400.0f, 0.0f, 1.0f};
constexpr float kListTextScale = 0.7f;
constexpr float kMarkerScale = 35.0f;
constexpr float kMarkerGap = 25.0f;
constexpr float kMarkerCentreBelowTop = 27.25f;
constexpr float kRightEdge = 25.0f;
constexpr float kLevelLabelFromRight = 88.0f;
constexpr int32_t kEnglish = 1;
constexpr int32_t kScrollStep = 32;

class MissionResultFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return u"ui_missionresult"; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        // Running out of memory gives a null object here instead of an exception.
        return new (std::nothrow) UiMissionResult_Main(param);
    }
};

}  // namespace

int32_t UiMissionResult_Main::ShownLevel(float value) {
    // A value of 1.5 gives 37.5 and is shown as 37.
    const float shown = std::trunc(value * 0.25f * 100.0f);
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(shown > 0.0f)) return 0;
    // 2147483520 is the largest float below 2^31; converting anything larger to int32_t would be
    // undefined.
    return shown >= 2147483520.0f ? 2147483520 : static_cast<int32_t>(shown);
}

UiMissionResult_Main::UiMissionResult_Main(InitParamBase& param) : UiFrame_Model(param, kWindowFile, 10.0f) {
    // The list stands over the mission's last picture, as its banner did.
    xgs::game::WantLastPicture(true);
    SetKind(kKindScreen, kSpaceMenuScaledText);
    // Centres the window on the origin: 860 x 550 puts its corner at (-430, -275).
    SetRect(-kWidth / 2, -kHeight / 2, kWidth, kHeight);
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][2] = kDepth;
    SetTransform(transform);
    EnableInput(-1);
    m_transition.SetOffsets(kResultOpenOffset, kResultOpenOffset, kResultOpenOffset);
    SetTransition(&m_transition);

    GameDataMgr* data = GameDataMgr::GetInstance();
    // The clamp keeps the name lookup below within entries 0, 2 and 4. Without game data the
    // default language 1 stays.
    if (data) m_language = std::clamp(data->GetTextLanguage(), 0, 2);
    if (!ReadWeaponText()) {
        // Not yet in the system's lists: the group's close misses this screen.
        ui::CloseScreensWithResult(1);
        RequestClose();
        // Leaves a fully constructed object without rows, scroll bar or footer, so the destructor
        // still runs and withdraws the last-picture request.
        return;
    }
    m_textReady = true;

    // A marker file that fails to open or load doesn't stop the screen; the list is built all the
    // same.
    if (m_markerFile.Open(kMarkerFile, "UiMissionResult_Main")) {
        const char16_t* anchors[] = {kMarkerNode};
        // The marker's own track follows the first one of its file.
        if (m_marker.Load(m_markerFile.Document(), anchors, 1)) m_marker.PlayTrack(1, 2);
    }

    const DropItemManager* drops = DropItemManager::GetInstance();
    const std::vector<DropItemManager::AcquiredItem> items =
        drops ? drops->GetAcquiredItems() : std::vector<DropItemManager::AcquiredItem>();
    const tpk::TpoValue* texts = m_textDocument.FindValue(u"text_table");
    for (const DropItemManager::AcquiredItem& item : items) {
        Row row;
        row.kind = item.kind;
        // Other kinds keep the default Row values and are only counted. Draw skips these rows and
        // prints one line with the total.
        if (item.kind != 1) {
            ++m_armour;
            m_rows.push_back(row);
            continue;
        }
        ++m_weapons;
        row.weapon = item.value;
        // The index has to fit both limits because it is used below for the weapon table and for
        // weaponFlags.
        const bool inTable = data && item.value >= 0 && item.value < data->GetTable().GetWeaponCount() &&
                             item.value < EquipmentBlock::kWeapons;
        if (!inTable) {
            // Shown without name or marker rather than read out of bounds.
            tpk::DebugPrint("UiMissionResult_Main( weapon %d is not in the weapon table )\n", item.value);
            row.state = kKnownWeapon;
            m_rows.push_back(row);
            continue;
        }
        const int32_t flags = data->EquipmentRecord().weaponFlags[item.value];
        // Either of the two low bits makes the weapon known: flags 2 gives kKnownWeapon, flags 4
        // gives kNewWeapon.
        row.state = (flags & 0x3) ? kKnownWeapon : kNewWeapon;
        row.level = ShownLevel(TpoNumber(data->GetTable().GetWeapon(item.value), 4));
        const tpk::TpoValue* names = texts ? texts->GetElement(item.value) : nullptr;
        // Names sit at every second entry, so language 2 reads entry 4. A missing name leaves the
        // string empty and the row is still listed.
        const char16_t* name = TpoText(names, 2 * m_language);
        if (name) row.name = name;
        m_rows.push_back(row);
    }
    // The extra row is the armour line, counted even when no armour was won: 5 weapons give 32 * 6
    // = 192.
    m_contentHeight = static_cast<float>(kRowHeight * (m_weapons + 1));

    UiScrollIndicator::LayoutParam layout;
    layout.barWidth = 15;
    layout.top = static_cast<float>(kListTop);
    // Adds the same 16 pixels that ClampScroll allows past the last row, so bar and list agree on
    // the length.
    layout.contentLength = m_contentHeight + kRowTextOffset;
    layout.align = 1;
    layout.topLabel = -1;
    layout.bottomLabel = -1;
    layout.sides = 3;
    m_indicator.Layout(this, layout);

    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        UiFrame_MenuFooter::InitParam footer;
        // The text is picked once, at construction; a later change of control scheme doesn't alter
        // it here.
        footer.text = ui::DialogText(xgs::controller::UsePadScheme ? u"Sys_Control_EnableOnly"
                                                                   : u"Sys_Control_KeyboardEnableOnly");
        footer.barY = 237.0f;
        footer.centerX = 690.0f;
        footer.textScale = 0.7f;
        footer.textPos[0] = 740.0f;
        footer.textPos[1] = 30.0f;
        m_footer = system->Create<UiFrame_MenuFooter>(footer);
    }
}

UiMissionResult_Main::~UiMissionResult_Main() {
    // Withdraws the request made in the constructor.
    xgs::game::WantLastPicture(false);
    m_marker.Release();
    m_markerFile.Release();
    // The document was attached to the memory m_textFile holds, so it is detached before that file
    // is released.
    m_textDocument.Detach();
    m_textFile.Release();
}

bool UiMissionResult_Main::ReadWeaponText() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    const char16_t* path = data ? data->GetTable().package.document.GetString(u"WeaponText") : nullptr;
    // Each failure from here on releases the file and returns false, which makes the constructor
    // close the screen.
    if (!path || !*path || !m_textFile.Open(tpk::fs::PathKey(path))) {
        tpk::DebugPrint(u"File not fount[%ls]\n", path ? path : u"");
        m_textFile.Release();
        return false;
    }
    if (!m_textFile.Data()) {
        tpk::DebugPrint(u"%ls TPOファイルの読み込み失敗\n", path);
        m_textFile.Release();
        return false;
    }
    if (!m_textDocument.Attach(m_textFile.Data(), static_cast<size_t>(m_textFile.Size()))) {
        uint32_t magic = 0;
        // The size test stops a file shorter than four bytes from being read past its end; the log
        // then shows 0.
        if (m_textFile.Size() >= sizeof magic) std::memcpy(&magic, m_textFile.Data(), sizeof magic);
        tpk::DebugPrint("invalid TPO data : %X\n", magic);
        m_textFile.Release();
        return false;
    }
    return true;
}

void UiMissionResult_Main::OnCloseRequest() { ui::CloseAndRelease(m_footer); }

void UiMissionResult_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (!m_textReady || IsClosed()) return;
    // A finished opening is still in state kOpening, with progress at 1. Input is ignored until
    // then, so a press during the opening can't close the list.
    const bool idle = m_transition.state == ui::TransitionBase::kOpening && m_transition.progress >= 1.0f;
    if (idle && param.activeInput) {
        // Scrolling reads the repeat word so that a held key keeps moving; decide reads the
        // pressed word so that one press counts once.
        const uint32_t repeat = param.activeInput->anyWords[xgs::UiInput::kRepeat];
        const uint32_t pressed = param.activeInput->anyWords[xgs::UiInput::kPressed];
        if (repeat & xgs::kUiUp) m_target -= kScrollStep;
        if (repeat & xgs::kUiDown) m_target += kScrollStep;
        if (pressed & xgs::kUiDecide) {
            ui::PlayMenuSe(ui::kCursorDecideSe);
            ui::CloseScreensWithResult(0);
        }
    }
    // Runs without input too, since the easing needs a step in every update; it also pulls back a
    // target just moved out of range.
    ClampScroll();
    if (m_indicator.IsVisible()) {
        // Truncated like the scroll offset, so the thumb follows the same whole-pixel position as
        // the rows.
        const float shown = std::trunc(m_shown);
        m_indicator.SetThumbPos(static_cast<int32_t>(std::trunc(shown * m_indicator.GetRatio() * m_indicator.GetTrackScale())));
    }
    m_marker.UpdateTracks(param.elapsed);
}

void UiMissionResult_Main::ClampScroll() {
    // The limit is the content height less 470: 20 weapons give 672 - 470 = 202.
    m_target = std::min(m_target, m_contentHeight - static_cast<float>(kHeight) + kListTop + kRowTextOffset);
    // Has to follow the upper limit. A short list makes that limit negative (5 weapons: 192 - 470
    // = -278), and this brings it back to 0.
    m_target = std::max(m_target, 0.0f);
    // Halves the remaining distance per call, whatever the elapsed time: from 0 towards 32 it
    // passes 16, 24 and 28.
    m_shown = (m_target - m_shown) * 0.5f + m_shown;
    SetScrollOffset(0, static_cast<int32_t>(std::trunc(m_shown)));
}

int32_t UiMissionResult_Main::RowTop(int32_t index) const {
    return kListTop + kRowHeight * index - GetScrollOffset()[1];
}

// Equals RowTop(m_weapons) only because kListTop is exactly two row heights: with 5 weapons and no
// scroll both give 224. Changing either constant alone would shift the armour row against the
// list.
int32_t UiMissionResult_Main::ArmourRowTop() const { return kRowHeight * (m_weapons + 2) - GetScrollOffset()[1]; }

void UiMissionResult_Main::Draw(xgl::gs::Context& context) {
    if (!m_textReady || !BeginFrameDraw(context)) return;
    xgl::Font* font = ui::GetMenuFont();
    const auto w = static_cast<float>(kWidth);
    const auto h = static_cast<float>(kHeight);
    ui::TextDrawParam text;
    text.context = &context;
    text.font = font;
    if (font) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        text.scale = 1.0f;
        const std::u16string title = ui::DialogText(u"MissionResult_TitleBar");
        ui::DrawTextAligned(text, {0.0f, 0.0f, w, 32.0f}, title.c_str(), ui::kTextCenterX | ui::kTextCenterY);
        // The text batch is ended before the line and the scroll bar are drawn, and a second one
        // is begun for the rows.
        font->EndDraw(context);
    }
    static constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float line[2][3] = {{0.0f, static_cast<float>(kListTop), 0.0f}, {w, static_cast<float>(kListTop), 0.0f}};
    xgl::ren::DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, kGreen,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::LineList), line, 2);
    // Set after the title and line are drawn, so it cuts only the list, at y 64.
    ui::SetClipRect(context, {0.0f, static_cast<float>(kListTop), w, h - kListTop});
    m_indicator.Draw(context);

    // Marker positions are gathered during the text batch and drawn as models once it has ended.
    std::vector<std::pair<float, float>> markers;
    if (font) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        text.scale = kListTextScale;
        const std::u16string levelLabel = ui::DialogText(u"EquipSel_WeaponLv");
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const Row& row = m_rows[i];
            if (row.kind != 1) continue;
            // The position comes from the index in m_rows, skipped armour rows included, so
            // weapons must stand first or gaps would appear.
            const auto top = static_cast<float>(RowTop(static_cast<int32_t>(i)));
            // Tops from 32 to 551 pass, so a row partly above the list is still drawn and clipped:
            // top 40 covers 40 to 72 and shows from 64 down.
            if (!RowDrawn(static_cast<int32_t>(top))) continue;
            ui::DrawTextAligned(text, {10.0f, top, w, 32.0f}, row.name.c_str(), ui::kTextCenterY);
            ui::DrawTextAligned(text, {w - kLevelLabelFromRight, top, kLevelLabelFromRight, 32.0f}, levelLabel.c_str(),
                                ui::kTextCenterY);
            const std::u16string level = tpk::FormatWideString(u"%d", row.level);
            // The number ends at 860 - 25 = 835 and its label starts at 860 - 88 = 772, leaving 63
            // pixels for both.
            ui::DrawTextAligned(text, {0.0f, top, w - kRightEdge, 32.0f}, level.c_str(),
                                ui::kTextCenterY | ui::kTextRight);
            if (row.state == kNewWeapon) {
                float nameWidth = 0.0f, nameHeight = 0.0f;
                font->MeasureText(row.name.c_str(), &nameWidth, &nameHeight, font->DrawParam(), false);
                // A name 120 wide in a row at top 64 puts the marker at x 10 + 120 + 25 = 155 and
                // y 91.25.
                markers.emplace_back(10.0f + nameWidth + kMarkerGap, top + kMarkerCentreBelowTop);
            }
        }
        const auto armourTop = static_cast<float>(ArmourRowTop());
        if (RowDrawn(static_cast<int32_t>(armourTop)) && m_armour > 0) {
            const std::u16string label = ui::DialogText(u"MissionResult_ItemArmor");
            ui::DrawTextAligned(text, {10.0f, armourTop, w, 32.0f}, label.c_str(), ui::kTextCenterY);
            // English shows the bare number; the other languages append a counter text from the
            // dialog table.
            const std::u16string count =
                m_language == kEnglish
                    ? tpk::FormatWideString(u"%d", m_armour)
                    : tpk::FormatWideString(u"%d%ls", m_armour, ui::DialogText(u"MissionResult_ArmorNum").c_str());
            ui::DrawTextAligned(text, {0.0f, armourTop, w - kRightEdge, 32.0f}, count.c_str(),
                                ui::kTextCenterY | ui::kTextRight);
        }
        font->EndDraw(context);
    }
    for (const auto& [x, y] : markers) {
        const float point[1][2] = {{x, y}};
        m_marker.Draw(context, point, 1, kMarkerScale);
    }
    EndFrameDraw(context);
}

namespace ui {

bool ProvideMissionResultFactory() {
    // Hands over the factory only; no window is built until its Create is called.
    return xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<MissionResultFactory>());
}

}  // namespace ui
