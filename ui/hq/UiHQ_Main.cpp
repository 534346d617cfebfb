/*
 * Runs a vertical button menu and opens the screen behind the chosen button. Layout tables for one
 * and two players give each button an action number, which selects its texts, travels through the
 * cursor as the item value and picks the branch in RunAction. Update works in three stages: let a
 * press finish, run the waiting action, or read input. The mission path goes on in static
 * callbacks that write the game data and close the screens with a code. Status and option screens
 * come from openers registered from outside.
 */
#include "ui/hq/UiHQ_Main.h"

#include <new>

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/font/Font.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionSelect.h"

namespace {


struct ActionKeys {
    const char16_t* label1;  // one player
    const char16_t* label2;  // two players
    const char16_t* description;
};
// Indexed by UiHQ_Main::Action, so the entries must keep the enum's order. The null label belongs
// to an action that has no button in the one-player layout.
constexpr ActionKeys kKeys[UiHQ_Main::kActions] = {
    {u"VexMenu_Start", u"VexMenu_Start", u"VexMenuInfo_Start"},
    {u"VexMenu_Equipment", u"VexMenu_Equipment2P1", u"VexMenuInfo_Equipment"},
    {nullptr, u"VexMenu_Equipment2P2", u"VexMenuInfo_Equipment"},
    {u"VexMenu_Status", u"VexMenu_Status", u"VexMenuInfo_Status"},
    {u"VexMenu_Option", u"VexMenu_Option", u"VexMenuInfo_Option"},
    {u"VexMenu_SystemOption", u"VexMenu_SystemOption", u"VexMenuInfo_SystemOption"},
    {u"VexMenu_RetuenTitle", u"VexMenu_RetuenTitle", u"VexMenuInfo_Return"},
};

struct MainButton {
    int32_t y;
    uint64_t action;
};
// Buttons are identified by action, not position: with one player the third button, at y 128,
// carries action 3. Start has to stay first to agree with the initial m_selected and the
// description the constructor sets.
constexpr MainButton kOnePlayer[] = {{0, 0}, {64, 1}, {128, 3}, {192, 4}, {256, 5}, {UiHQ_Main::kReturnY, 6}};
constexpr MainButton kTwoPlayers[] = {{0, 0},   {64, 1},  {128, 2}, {192, 3},
                                  {256, 4}, {320, 5}, {UiHQ_Main::kReturnY, 6}};

const char16_t* LabelKey(uint64_t action, int32_t players) {
    // The action indexes kKeys, so it is checked first. Action 2 with one player also answers
    // null.
    if (action >= UiHQ_Main::kActions) return nullptr;
    return players >= 2 ? kKeys[action].label2 : kKeys[action].label1;
}

// The functions start out empty. RunAction tests each before use, because calling an empty
// std::function throws.
hq::ScreenOpeners g_openers;

// A result callback that reaches the menu's handler only while the menu
// lives and is open (a group close may have closed it first).
hq::ResultCallback WhileOpen(const xgs::ui::ObjectWeak& menu,
                             void (*handler)(const ui::Base::CommonCallbackResult&, uint64_t)) {
    // The weak handle is captured by value and locked only when the result arrives, so a waiting
    // callback does not itself keep the menu alive. A result that comes too late is dropped.
    return [menu, handler](const ui::Base::CommonCallbackResult& result, uint64_t user) {
        auto alive = xgs::ui::LockAs<UiHQ_Main>(menu);
        if (alive && !alive->IsClosed()) handler(result, user);
    };
}

class HqFactory final : public xgs::ui::ObjectFactoryBase {
public:
    const char16_t* GetName() const override { return UiHQ_Main::kFactoryName; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        // With std::nothrow a failed allocation gives the caller a null pointer instead of an
        // exception.
        return new (std::nothrow) UiHQ_Main(param);
    }
};

}  // namespace

namespace hq {
// Replaces all three openers at once, so those that are to stay must be in the record handed in.
void SetHqScreenOpeners(ScreenOpeners openers) { g_openers = std::move(openers); }
const ScreenOpeners& GetHqScreenOpeners() { return g_openers; }
void ProvideHqFactories() { xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<HqFactory>()); }
}  // namespace hq

UiHQ_Main::UiHQ_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    hq::PlaceFrame(*this, -125, -300, 250, 600, 0.5f, -500.0f, 30.0f);
    hq::AttachSlide(*this, m_transition, -400.0f, 0.0f, 0);

    UiCursor_Model::Param settings = hq::MenuButtonParam(20, 0);
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, settings);

    if (xgs::ui::System* system = xgs::ui::System::GetInstance())
        m_description = system->Create<UiHQ_MainDescription>();
    m_header = hq::OpenHeader(hq::Text(u"VexMenu_TitleBar"), 284.0f);
    m_footer = hq::OpenFooter(hq::Text(hq::ControlHelpKey(u"EnableOnly")), 690.0f, 0.7f, 740.0f, 30.0f);

    // The count is read once; the layout, the labels and the number of option screens depend on it
    // for as long as the menu exists.
    m_players = hq::PlayerCount();
    hq::TakeMenuInput(*this, false);
    const MainButton* buttons = m_players >= 2 ? kTwoPlayers : kOnePlayer;
    const size_t count = m_players >= 2 ? std::size(kTwoPlayers) : std::size(kOnePlayer);
    for (size_t i = 0; i < count; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, buttons[i].y, 250, 32};
        item.value = buttons[i].action;
        m_cursor.AddButton(item, hq::Text(LabelKey(buttons[i].action, m_players)).c_str(), true, false);
    }
    // Fills the description for the first button; Update sets it anew whenever it reads input.
    if (auto description = xgs::ui::LockAs<UiHQ_MainDescription>(m_description))
        description->SetText(hq::Text(u"VexMenuInfo_Start"));
}

UiHQ_Main::~UiHQ_Main() = default;

void UiHQ_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // This test must precede the pending one, or the action would start during the press. A decide
    // in one update sets m_pending; the updates that follow return here while the press plays, and
    // the first one after it runs the action. Input is not read in between, so the selection
    // cannot change.
    if (m_cursor.IsDeciding()) {
        m_cursor.Update(param.elapsed);
        return;
    }
    if (m_pending) {
        // Cleared before the call, so one decide runs one action.
        m_pending = 0;
        RunAction(m_selected);
        return;
    }
    if (hq::ReadsInput(*this, param)) {
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        if (auto description = xgs::ui::LockAs<UiHQ_MainDescription>(m_description)) {
            // Read back after the moves and before the decide, because RunAction is given
            // m_selected, not the cursor's item.
            if (const ui::CursorBase::Item* current = m_cursor.GetCurrent()) m_selected = current->value;
            if (m_selected < kActions) description->SetText(hq::Text(kKeys[m_selected].description));
        }
        if (set.words[xgs::UiInput::kPressed] & xgs::kUiDecide) {
            m_cursor.Decide();
            m_pending = 1;
        }
    }
    Relabel();
    m_cursor.Update(param.elapsed);
}

void UiHQ_Main::Relabel() {
    // The cursor keeps its labels by item index; a new language shows at once.
    for (size_t i = 0; i < m_cursor.ItemCount(); ++i) {
        const ui::CursorBase::Item* item = m_cursor.GetItem(static_cast<int32_t>(i));
        if (!item) continue;
        // The lookup goes by the item's action, not its index: with one player, index 2 is action
        // 3, the status button.
        const std::u16string label = hq::Text(LabelKey(item->value, m_players));
        // Comparing first keeps SetLabel from being called every frame with the same text.
        if (m_cursor.GetButton(static_cast<int32_t>(i)).label != label)
            m_cursor.SetLabel(static_cast<int32_t>(i), label);
    }
    hq::SetHeaderTitle(m_header, hq::Text(u"VexMenu_TitleBar"));
    hq::SetFooterLine(m_footer, hq::Text(hq::ControlHelpKey(u"EnableOnly")));
}

void UiHQ_Main::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// In the switch, return ends an action that was handled, while break leads to the trace at the
// bottom. Without a UI system nothing happens, not even the trace.
void UiHQ_Main::RunAction(uint64_t action) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    const uint64_t self = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
    switch (action) {
    case kStart: {
        UiHQ_MissionSelect::InitParam select;
        select.mode = 0;
        // The handler opens a further screen, which must not happen once the menu is closed, hence
        // the wrapper. It relies on the weak handle; the raw address in user is only passed along,
        // and OnMissionSelected ignores it.
        select.callback = WhileOpen(GetWeakSelf(), &UiHQ_Main::OnMissionSelected);
        select.user = self;
        m_missionSelect = system->Create<UiHQ_MissionSelect>(select);
        return;
    }
    case kEquipment1:
    case kEquipment2: {
        UiHQEquipment_Main::InitParam equipment;
        // The index is 0 or 1, so 1 - player names the other player: the second button equips
        // player 1 and dims the panel of player 0.
        equipment.player = action == kEquipment1 ? 0 : 1;
        equipment.returnFlag = 1;
        equipment.ownerHandle = GetWeakSelf();
        system->Create<UiHQEquipment_Main>(equipment);
        // The other player's status panel dims while this one equips.
        hq::Broadcast(hq::kMessageStatusDim, {1, 1 - equipment.player});
        return;
    }
    case kStatus:
        if (!g_openers.status) break;
        g_openers.status();
        return;
    case kOption:
        if (!g_openers.option) break;
        // One screen per player: index 0 alone, or 0 and 1 with two players.
        for (int32_t player = 0; player < m_players; ++player) g_openers.option(player);
        return;
    case kSystemOption:
        if (!g_openers.systemOption) break;
        g_openers.systemOption();
        return;
    case kReturnTitle: {
        UiCommonDialog_Message::InitParam question;
        question.kind = kKindScreen;
        question.message = hq::Text(u"VexMenu_ConfirmReturn");
        question.maxWidth = 1200;
        question.flags =
            UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo | UiCommonDialog_Message::kCancelable;
        question.inputGroup = -1;
        // Adapts the dialog's result to the plain number OnReturnTitleAnswer takes; a null result
        // is passed on as 0.
        question.callback = [](const ui::Base::CommonCallbackResult& handed, void*) {
            const auto* result = handed.GetResultAs<UiCommonDialog_Message::Result>();
            OnReturnTitleAnswer(result ? result->answer : 0);
        };
        m_question = system->Create<UiCommonDialog_Message>(question);
        return;
    }
    default:
        break;
    }
    tpk::DebugPrint("UiHQ_Main::RunAction( action %llu : no screen for it yet )\n",
                    static_cast<unsigned long long>(action));
}

// The mission is stored as soon as it is picked, so it stays set even if no difficulty is chosen
// afterwards. Without game data the difficulty screen still opens; a null result changes nothing.
void UiHQ_Main::OnMissionSelected(const ui::Base::CommonCallbackResult& handed, uint64_t user) {
    (void)user;
    const auto* result = handed.GetResultAs<hq::Result>();
    if (!result) return;
    if (GameDataMgr* data = GameDataMgr::GetInstance()) {
        data->SetMissionIndex(result->value);
        data->Progress().lastMission = result->value;
    }
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiHQ_MissionDifficulty::InitParam difficulty;
    difficulty.player = 0;
    difficulty.passThrough = 0;
    difficulty.callback = &UiHQ_Main::OnDifficultySelected;  // closes the group: needs no menu
    difficulty.user = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(result->screen));
    system->Create<UiHQ_MissionDifficulty>(difficulty);
}

// The difficulty is written before the screens close, so it is in place when the code is handed
// on. Game data and sound are optional here: the close takes place without them.
void UiHQ_Main::OnDifficultySelected(const ui::Base::CommonCallbackResult& handed, uint64_t) {
    const auto* result = handed.GetResultAs<hq::Result>();
    if (!result) return;
    if (GameDataMgr* data = GameDataMgr::GetInstance()) {
        data->SetDifficulty(result->value);
        data->Progress().lastDifficulty = result->value;
    }
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice("E110_23");
    ui::CloseScreensWithResult(hq::kCodeMission);
}

void UiHQ_Main::OnReturnTitleAnswer(int32_t answer) {
    // Any other answer returns without a change, and the menu goes on.
    if (answer != UiCommonDialog_Message::kAnswerYes) return;
    ui::CloseScreensWithResult(hq::kCodeTitle);
}

// ---- UiHQ_MainDescription ----

UiHQ_MainDescription::UiHQ_MainDescription(InitParamBase& param)
    : UiFrame_Model(param, hq::kWindowFile, hq::kWindowBorder) {
    hq::PlaceFrame(*this, -275, -105, 550, 210, 0.0f, 0.0f, -142.0f);
    hq::AttachSlide(*this, m_transition, 0.0f, -400.0f, 4);
}

// Only the slide advances here. The text is pushed in by the menu through SetText, and no input is
// read.
void UiHQ_MainDescription::Update(const UpdateParam& param) { UpdateTransition(param); }

void UiHQ_MainDescription::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    // Without a current font the window is drawn empty, and EndFrameDraw still closes what
    // BeginFrameDraw began.
    if (xgl::Font* font = UiResource::CurrentFont()) {
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        font->SetBorder(xgl::Font::kMaterialBordered, kBlack, 2.0f);
        font->SetScale(0.7f, 0.7f);
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = 0.7f;
        text.letterSpacing = 1.0f;
        // Leaves 32 pixels on either side: a frame 550 wide gives the text 550 - 64 = 486.
        const ui::TextRect area{32.0f, 32.0f, static_cast<float>(GetRect()->width) - 64.0f, 0.0f};
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::DrawTaggedText(text, area, m_text.c_str(), true);
        font->EndDraw(context);
        // The font comes from UiResource and is not this frame's own, so the border is taken off
        // again once drawing has ended; text drawn later with the same font could otherwise
        // inherit it.
        font->SetBorder(xgl::Font::kMaterialPlain, kBlack, 0.0f);
    }
    EndFrameDraw(context);
}
