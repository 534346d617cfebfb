/*
 * Opens, runs and closes the in-mission pause menus and keeps the scene's pause bit set while one
 * exists. OpenPauseMenu creates the host UiPause_Main, whose constructor picks one of three menus
 * from the session state and whose Update closes the pair when the menu, the session or the
 * mission calls for it. The menus share UiPause_Base and differ in their item tables, whose static
 * functions open a question or an option screen as m_child. A Yes to retry or exit only stores an
 * exit code, which the base's Update hands to MissionMgr once the question is gone. The request
 * count and the release frame are file-wide state shared by all menus.
 */
#include "ui/screens/UiPause.h"

#include <cmath>

#include "base/text/DebugPrint.h"
#include "flow/host/FlowOnlineLink.h"
#include "framework/app/Framework.h"
#include "framework/input/InputSettings.h"
#include "framework/input/UiInput.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/HumanBase.h"
#include "graphics/font/Font.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/HqCommon.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/player/UiHQ_OptionBase.h"

namespace {

constexpr const char16_t* kPauseSe = u"ポーズ";
constexpr const char16_t* kPauseCancelSe = u"キャンセル";
constexpr const char16_t* kPauseTitleKey = u"Pause_TitleBar";
constexpr float kPauseTitleScale = 0.8f;
constexpr float kPauseMenuY = -100.0f;
constexpr float kPauseMenuZ = -500.0f;
// The host's frame, turn and place.
constexpr float kPauseHostYaw = 0.5f;
constexpr float kPauseHostX = -500.0f;
constexpr float kPauseHostY = 30.0f;
constexpr float kPauseHostOpen[4] = {200.0f, 0.0f, 0.0f, 1.0f};
constexpr float kPauseHostAway[4] = {-200.0f, 0.0f, 0.0f, 1.0f};
// The menus slide in from and out to 400 pixels lower.
constexpr float kPauseMenuSlide[4] = {0.0f, 400.0f, 0.0f, 1.0f};

// Goes up in the UiPause_Base constructor and down in its destructor, so it equals the number of
// living menus as long as nothing else calls Hold or Release.
int32_t g_pauseRequests = 0;
// The frame in which the last menu went (-2: none since the install).
int64_t g_pauseReleasedInFrame = -2;

int64_t PauseFrameworkFrame() {
    const xgs::Framework* framework = xgs::Framework::GetInstance();
    return framework ? static_cast<int64_t>(framework->GetFrameCount()) : -1;
}
ui::PauseFrameSource g_pauseFrameSource = &PauseFrameworkFrame;

bool PauseHasSession() {
    const FlowOnlineLink& link = GetFlowOnlineLink();
    return link.HasGameSession() || link.HasRoomSession();
}

// Changes only kMenuPauseBit and writes the other flags back as read, so pause requests held under
// other bits survive.
void PauseSetSceneBit(bool on) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    const uint32_t flags = scene->GetPauseFlags();
    // The scene tells its callbacks when the paused state flips.
    scene->SetPauseFlags(on ? flags | ui::kMenuPauseBit : flags & ~ui::kMenuPauseBit);
}

// Prefers the core that owns the object, so a child is made beside its parent; the global system
// serves only an object without an owner. The result can be null, which callers check.
xgs::ui::SystemCore* PauseCoreOf(const xgs::ui::Object& object) {
    return object.GetOwner() ? object.GetOwner() : xgs::ui::System::GetInstance();
}

template <typename Menu>
xgs::ui::ObjectWeak MakePauseMenu(xgs::ui::SystemCore& core, int32_t player) {
    typename Menu::InitParam param;
    param.player = player;
    return core.Create<Menu>(param);
}

}  // namespace

// ---- the scene pause ----

namespace ui {

// Only the step from 0 to 1 touches the scene. With two holds, the first release brings the count
// to 1 and leaves the bit set; the second clears it.
void HoldMenuPause() {
    if (g_pauseRequests++ == 0) PauseSetSceneBit(true);
}

void ReleaseMenuPause() {
    // An unmatched release is ignored, so the count cannot go negative and make a later hold miss
    // the step from 0 to 1.
    if (g_pauseRequests <= 0) return;
    if (--g_pauseRequests > 0) return;
    PauseSetSceneBit(false);
    // Recorded only when the last menu goes, for OpenPauseMenu to compare with.
    g_pauseReleasedInFrame = g_pauseFrameSource();
}

int32_t MenuPauseCount() { return g_pauseRequests; }

bool OpenPauseMenu(int32_t player) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return false;
    // Reports the input as taken although nothing new is made: a menu is already up.
    if (g_pauseRequests > 0) return true;
    // The soldiers read their input in the frame's scene step, before the
    // UI's update: a press the UI took in one frame may reach them in the
    // next.
    const int64_t now = g_pauseFrameSource();
    // A menu released in frame 100 blocks opening in frames 100 and 101; frame 102 opens again. A
    // negative value on either side means no known frame, and the check is skipped.
    if (now >= 0 && g_pauseReleasedInFrame >= 0 && (now == g_pauseReleasedInFrame || now == g_pauseReleasedInFrame + 1)) {
        tpk::DebugPrint("UiPause_Main( the pause input that closed a menu opens none )\n");
        return true;
    }
    UiPause_Main::InitParam param;
    // Any value other than 0 or 1 becomes -1, so the menus see just these three.
    param.player = player == 0 || player == 1 ? player : -1;
    return !system->Create<UiPause_Main>(param).IsEmpty();
}

void SetPauseFrameSource(PauseFrameSource source) { g_pauseFrameSource = source ? source : &PauseFrameworkFrame; }

void InstallPauseMenu() {
    // Forgets the release frame of an earlier install, which could otherwise refuse the first
    // press if the frame numbers matched.
    g_pauseReleasedInFrame = -2;
    SetPauseMenuOpener(&OpenPauseMenu);
}

void UninstallPauseMenu() {
    SetPauseMenuOpener(nullptr);
    g_pauseReleasedInFrame = -2;
}

}  // namespace ui

// ---- UiPause_Main ----

UiPause_Main::UiPause_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    int32_t player = -1;
    // A plain InitParamBase is accepted too and leaves the player at -1.
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) player = own->player;
    hq::PlaceFrame(*this, -125, -300, 250, 600, kPauseHostYaw, kPauseHostX, kPauseHostY);
    m_transition.SetOffsets(kPauseHostOpen, kPauseHostAway, kPauseHostOpen);
    SetTransition(&m_transition);
    // The host takes no input itself; the menu enables its own.
    DisableInput();
    xgs::ui::SystemCore* core = PauseCoreOf(*this);
    // Without a core m_menu stays empty, and the first Update that finds the host open closes it.
    if (!core) return;
    const FlowOnlineLink& link = GetFlowOnlineLink();
    // The session test comes first, so IsHost is asked only when a game or room session exists.
    // The choice is made once; a later change of session closes the menu instead of swapping it.
    if (!PauseHasSession()) m_menu = MakePauseMenu<UiPause_Offline>(*core, player);
    else if (link.IsHost()) m_menu = MakePauseMenu<UiPause_OnlineLeader>(*core, player);
    else m_menu = MakePauseMenu<UiPause_OnlineMember>(*core, player);
}

UiPause_Main::~UiPause_Main() = default;

void UiPause_Main::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (IsClosed() || closing) return;
    const auto menu = xgs::ui::LockUiBase(m_menu);
    // A menu that is closed but not yet destroyed counts as gone, so the host need not wait for
    // its destruction.
    if (!menu || menu->IsClosed()) {
        OnCloseRequest();
        RequestClose();
        return;
    }
    // A peer's exit or retry request (any change of the session) ends the
    // pause without an exit code of ours.
    if (GetFlowOnlineLink().GetSessionState() != 0) {
        OnCloseRequest();
        RequestClose();
        return;
    }
    if (!GetGameData().IsPauseAllowed()) {
        OnCloseRequest();
        RequestClose();
    }
}

void UiPause_Main::Draw(xgl::gs::Context& context) {
    // The host has nothing to show; the begin and end calls just bracket an empty frame.
    if (!BeginFrameDraw(context)) return;
    EndFrameDraw(context);
}

void UiPause_Main::OnCloseRequest() { ui::CloseAndRelease(m_menu); }

// ---- UiPause_Base ----

UiPause_Base::UiPause_Base(InitParamBase& param, int32_t height) : UiFrame_Model(param, kWindowFile, 10.0f) {
    if (const auto* own = dynamic_cast<const InitParam*>(&param)) m_player = own->player;
    // m_player goes on to EnableInput and GetPadBindings, so it is held to 0, 1 or -1 here as
    // well, whoever made the menu.
    if (m_player != 0 && m_player != 1) m_player = -1;
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetLayer(3);
    // The left edge at -110 centres the 220-pixel window on the x given to PlaceAt.
    SetRect(-kWidth / 2, 0, kWidth, height);
    PlaceAt(0.0f);

    UiCursor_Model::Param settings;
    settings.scrollList = 0;
    settings.clip = 0;
    settings.slide = 0;
    settings.centerLabel = 1;
    settings.arrowIcon = 0;
    settings.mustClearIcon = 0;
    settings.labelOffsetX = 0;
    settings.labelOffsetY = 6;
    settings.labelScaleX = settings.labelScaleY = 0.6f;
    settings.letterSpacing = 3.0f;
    settings.edgeWidth = 3.0f;
    settings.iconOffsetX = -20.0f;
    settings.wrapMode = 0;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, kButtonModelScale, settings);

    EnableInput(m_player);
    // Paired with the release in the destructor. The pause thus lasts until the object is
    // destroyed, not merely until its close is requested.
    ui::HoldMenuPause();
    m_transition.SetOffsets(kPauseMenuSlide, kPauseMenuSlide, kPauseMenuSlide);
    SetTransition(&m_transition);
    ui::PlayMenuSe(kPauseSe);
    m_title = hq::Text(kPauseTitleKey);
}

UiPause_Base::~UiPause_Base() { ui::ReleaseMenuPause(); }

void UiPause_Base::PlaceAt(float x) {
    tpk::mt::Matrix placement = tpk::mt::kIdentityMatrix;
    // The translation sits in the fourth row of the matrix; the rest stays identity, so the window
    // is moved but neither turned nor scaled.
    placement.m[3][0] = x;
    placement.m[3][1] = kPauseMenuY;
    placement.m[3][2] = kPauseMenuZ;
    SetTransform(placement);
}

// Meant for one call per menu: k restarts at 0 on each call, and both the button's position and
// its value come from k. The value must match the index in m_items, since Update looks the action
// up with it. For k = 3 the button spans y 128 to 160, inside the 180-pixel window of a four-item
// menu.
void UiPause_Base::AddItems(const Item* items, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        m_items.push_back(items[k]);
        UiCursor_Model::ItemDesc item;
        item.rect = {kItemX, kItemTop + kItemHeight * static_cast<int32_t>(k), kItemWidth, kItemHeight};
        item.value = k;
        m_cursor.AddButton(item, hq::Text(items[k].key).c_str(), true, false);
    }
}

// Runs in Update so that labels and title follow whatever hq::Text returns now. A label is set
// only when it differs, which spares the cursor needless changes.
void UiPause_Base::Relabel() {
    for (size_t k = 0; k < m_items.size(); ++k) {
        const std::u16string label = hq::Text(m_items[k].key);
        if (m_cursor.GetButton(static_cast<int32_t>(k)).label != label)
            m_cursor.SetLabel(static_cast<int32_t>(k), label);
    }
    m_title = hq::Text(kPauseTitleKey);
}

void UiPause_Base::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (hq::ReadsInput(*this, param) && !IsClosed() && !closing) {
        const xgs::UiInput::DeviceSet& set = param.activeInput->GetPadBindings(m_player);
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        // Moves use the repeat word, so a held direction keeps stepping, while decide and cancel
        // use the pressed word. Nothing moves while a decision is in progress, so the highlight
        // stays on the item that was chosen.
        if (!m_cursor.IsDeciding()) {
            if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
            if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        }
        if ((pressed & xgs::kUiDecide) && !m_cursor.IsDeciding()) {
            m_cursor.Decide();
            const ui::CursorBase::Item* current = m_cursor.GetCurrent();
            if (current && current->value < m_items.size() && m_items[current->value].action)
                m_items[current->value].action(*this);
            // Leaves before the cancel test, so one frame cannot both run an item and close the
            // menu by cancel. Relabelling, the cursor's update and the exit check wait for the
            // next update.
            return;
        }
        // Start on a pad (the menu keys among them) or Escape.
        const bool pauseInput = (pressed & (xgs::kUiMenu | xgs::kUiEscapeKey)) != 0;
        // Cancel is ignored as well until the menu is armed. Example: Start arrives in the first
        // update and nothing happens; the second has no pause input and arms the menu; a press in
        // the third closes it.
        if (m_armed) {
            if ((pressed & xgs::kUiCancel) || pauseInput) {
                ui::PlayMenuSe(kPauseCancelSe);
                OnCloseRequest();
                RequestClose();
            }
        } else if (!pauseInput) {
            m_armed = true;
        }
    }
    Relabel();
    m_cursor.Update(param.elapsed);
    // Stands outside the input block, so the exit goes through even while the menu reads no input.
    // After Yes to retry the code is 3, but ExitMission(3) waits until the question can no longer
    // be locked; m_exitHanded keeps it to one call.
    if (m_exitCode != kNoExit && !m_exitHanded && !m_child.Lock()) {
        m_exitHanded = true;
        // Also closes every ordinary screen at once, this menu among them.
        if (MissionMgr* missions = MissionMgr::GetInstance()) missions->ExitMission(m_exitCode);
        OnCloseRequest();
        RequestClose();
    }
}

void UiPause_Base::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    if (xgl::Font* font = ui::GetMenuFont()) {
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        ui::TextDrawParam text;
        text.context = &context;
        text.font = font;
        text.scale = kPauseTitleScale;
        // The title's 32-pixel band ends where the first button begins, at kItemTop.
        const ui::TextRect box{0.0f, 0.0f, static_cast<float>(GetRect()->width), 32.0f};
        ui::DrawTextAligned(text, box, m_title.c_str(), ui::kTextCenterX | ui::kTextCenterY);
        font->EndDraw(context);
    }
    EndFrameDraw(context);
}

void UiPause_Base::OnCloseRequest() { ui::CloseAndRelease(m_child); }

// Static so that it fits the Action type and can stand in an item table. The child is closed
// first, then the menu.
void UiPause_Base::CloseMenu(UiPause_Base& menu) {
    menu.OnCloseRequest();
    menu.RequestClose();
}

// Action is a plain function pointer, so onYes cannot capture anything; it gets the menu as its
// argument instead. The new question takes the place of the handle in m_child.
void UiPause_Base::Ask(const char16_t* key, int32_t inputPlayer, Action onYes) {
    xgs::ui::SystemCore* core = PauseCoreOf(*this);
    if (!core) return;
    UiCommonDialog_Message::InitParam question;
    question.kind = kKindScreen;
    question.message = hq::Text(key);
    question.maxWidth = kQuestionWidth;
    question.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo |
                     UiCommonDialog_Message::kCancelable;
    question.inputGroup = inputPlayer;
    // Holds the menu by weak handle, because the answer may come after the menu has gone. A
    // missing result, any answer but Yes, or a closed menu runs nothing.
    question.callback = [menu = GetWeakSelf(), onYes](const ui::Base::CommonCallbackResult& handed, void*) {
        const auto* answer = handed.GetResultAs<UiCommonDialog_Message::Result>();
        if (!answer || answer->answer != UiCommonDialog_Message::kAnswerYes) return;
        auto alive = xgs::ui::LockAs<UiPause_Base>(menu);
        if (alive && !alive->IsClosed()) onYes(*alive.object);
    };
    m_child = core->Create<UiCommonDialog_Message>(question);
}

void UiPause_Base::OpenOptionScreen(const char16_t* factory, int32_t player) {
    xgs::ui::SystemCore* core = PauseCoreOf(*this);
    if (!core) return;
    // Checked before m_child is touched, so an unknown name leaves the menu as it was and usable.
    if (!core->Factories().Find(factory)) {
        tpk::DebugPrint(u"UiPause( no screen %ls for player %d )\n", factory, player);
        return;
    }
    OptionScreenParam param;
    param.player = player;
    param.header = false;
    m_child = core->CreateObject(factory, param);
}

void UiPause_Base::OpenOnlineOption(UiPause_Base& menu) {
    menu.OpenOptionScreen(xgs::controller::UsePadScheme ? kOptionScreen : kOptionForKeyboardScreen, 0);
}

// ---- the three menus ----

UiPause_Offline::UiPause_Offline(InitParamBase& param) : UiPause_Base(param, kHeight) {
    static constexpr Item kItems[] = {{u"Pause_Return", &UiPause_Base::CloseMenu},
                                      {u"Pause_Retry", &UiPause_Offline::ConfirmRetry},
                                      {u"Pause_Exit", &UiPause_Offline::ConfirmExit},
                                      {u"Pause_Option", &UiPause_Offline::OpenOption}};
    // Overrides the centred placement made by the base constructor. Only player 0 goes to the
    // left; any other value, -1 included, goes to the right.
    if (hq::PlayerCount() >= 2) PlaceAt(GetPlayer() == 0 ? -kTwoPlayerX : kTwoPlayerX);
    AddItems(kItems, std::size(kItems));
}

void UiPause_Offline::ConfirmRetry(UiPause_Base& menu) {
    // Only stores the code; the base's Update does the leaving after the question closes. Choosing
    // No leaves the code at kNoExit, and the menu stays open.
    menu.Ask(u"Pause_ConfirmRetry", menu.GetPlayer(), [](UiPause_Base& m) { m.SetExitCode(kExitRetry); });
}

void UiPause_Offline::ConfirmExit(UiPause_Base& menu) {
    menu.Ask(u"Pause_ConfirmExit", menu.GetPlayer(), [](UiPause_Base& m) { m.SetExitCode(kExitLeave); });
}

void UiPause_Offline::OpenOption(UiPause_Base& menu) {
    // Only player 0 can get the keyboard's screen, and only while the pad scheme is off.
    if (menu.GetPlayer() != 0 || xgs::controller::UsePadScheme) menu.OpenOptionScreen(kOptionScreen, menu.GetPlayer());
    else menu.OpenOptionScreen(kOptionForKeyboardScreen, 0);
}

UiPause_OnlineLeader::UiPause_OnlineLeader(InitParamBase& param) : UiPause_Base(param, kHeight) {
    static constexpr Item kItems[] = {{u"Pause_Return", &UiPause_Base::CloseMenu},
                                      {u"Pause_Retry", &UiPause_OnlineLeader::ConfirmRetry},
                                      {u"Pause_Exit", &UiPause_OnlineLeader::ConfirmExit},
                                      {u"Pause_Option", &UiPause_Base::OpenOnlineOption}};
    AddItems(kItems, std::size(kItems));
}

void UiPause_OnlineLeader::ConfirmRetry(UiPause_Base& menu) {
    menu.Ask(u"Pause_ConfirmRetry", -1, [](UiPause_Base& m) {
        // The session is tested again here because it may have ended while the question stood
        // open. The request goes out before the code is set, so the peers are told before this
        // menu calls ExitMission; without a session the retry still happens locally.
        if (PauseHasSession()) GetFlowOnlineLink().SendMissionRetryRequest();
        m.SetExitCode(kExitRetry);
    });
}

void UiPause_OnlineLeader::ConfirmExit(UiPause_Base& menu) {
    menu.Ask(u"Pause_ConfirmExit", -1, [](UiPause_Base& m) {
        // Same order as in ConfirmRetry: tell the peers if there is a session, then set the code
        // in either case.
        if (PauseHasSession()) GetFlowOnlineLink().SendMissionExitRequest();
        m.SetExitCode(kExitLeave);
    });
}

UiPause_OnlineMember::UiPause_OnlineMember(InitParamBase& param) : UiPause_Base(param, kHeight) {
    static constexpr Item kItems[] = {{u"Pause_Return", &UiPause_Base::CloseMenu},
                                      {u"Pause_ExitLobby", &UiPause_OnlineMember::ConfirmExitLobby},
                                      {u"Pause_Option", &UiPause_Base::OpenOnlineOption}};
    AddItems(kItems, std::size(kItems));
}

void UiPause_OnlineMember::ConfirmExitLobby(UiPause_Base& menu) {
    // Sets no exit code, so the base's Update hands nothing to ExitMission; leaving is left to the
    // online link, and the host closes this menu once the session state is no longer 0 or pausing
    // is no longer allowed.
    menu.Ask(u"Pause_ConfirmExitLobby", -1, [](UiPause_Base&) { GetFlowOnlineLink().RequestMissionExit(true); });
}
