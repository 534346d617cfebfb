/*
 * Runs the online room's menu, its side panels, the member selection and the vote that starts a
 * mission. Each Update publishes this player's location, reads the member records, advances the
 * vote, refreshes the panels and then handles input for either the menu or the member list, as
 * m_menuHasFocus says. Dialogs and sub-screens answer through callbacks that look the room up
 * again by weak handle. m_ended marks that the room's outcome is settled, so a start, an exit and
 * a disconnect can't each close the screens.
 */
#include "net/screens/UiOnlineRoom_Main.h"

#include <algorithm>

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "framework/input/InputSettings.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/screens/UiOnlineRoom_ChatWindow.h"
#include "net/screens/UiOnlineRoom_MemberList.h"
#include "net/screens/UiOnlineRoom_MissionDescription.h"
#include "net/screens/UiOnlineRoom_RoomSetting.h"
#include "net/screens/UiOnlineRoom_UserDialog.h"
#include "net/session/VoiceChat.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiObjectFactory.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQ_GameStatus.h"
#include "ui/hq/UiHQ_MissionSelect.h"
#include "ui/options/player/PlayerOptionScreens.h"

namespace netscreens {

namespace {

constexpr uint32_t kRoomMessageWidth = 1200;
constexpr int32_t kRoomButtonWidth = 380;
constexpr int32_t kRoomButtonHeight = 64;
// The room's control line is the longest of the menus' (four controls): its
// bar starts further left than the others' 690 so that the line fits at its
// own scale instead of being squeezed against the screen's edge.
constexpr float kFooterBarLength = 420.0f;
// The view-visibility message's words: the status panel hides, shows again.
constexpr int32_t kRoomHideStatus = 2;
constexpr int32_t kRoomShowStatus = 0;
// Compared with the network state queue's last state in Update to raise the disconnect message.
constexpr int32_t kStateRoomLost = 3;

// The position in this table becomes the button's value, which RunEntry switches on, so the order
// must agree with the kEntry constants.
constexpr const char16_t* kEntryKeys[UiOnlineRoom_Main::kEntries] = {
    u"Room_ReadyWaiting", u"Room_MissionSelect", u"Room_Equipment", u"Room_Setting",
    u"Room_Status",       u"Room_Option",        u"Room_Exit"};

// Lets a late callback find its room. The caller's keep handle holds the object alive while the
// returned pointer is used, so it must outlive that use. An expired or closed room gives null.
UiOnlineRoom_Main* RoomOf(const xgs::ui::ObjectWeak& weak, xgs::ui::ObjectHandle& keep) {
    keep = weak.Lock();
    auto* room = dynamic_cast<UiOnlineRoom_Main*>(keep.Get());
    return room && !room->IsClosed() ? room : nullptr;
}

// Without a network the player counts as host, which keeps the host's entries usable.
bool IsHost() {
    const net::Network* network = net::Network::GetInstance();
    return !network || network->IsHost();
}

// Reads the first player's bindings by name. The helpers below treat a missing binding as not
// pressed, not held or zero.
const xgs::controller::InputBinding* Binding(const xgs::UiInput& input, const char16_t* name) {
    return xgs::UiInput::FindBinding(input.PlayerSet(0), name);
}
bool Pressed(const xgs::UiInput& input, const char16_t* name) {
    const xgs::controller::InputBinding* binding = Binding(input, name);
    return binding && binding->pressed;
}
bool Held(const xgs::UiInput& input, const char16_t* name) {
    const xgs::controller::InputBinding* binding = Binding(input, name);
    return binding && binding->held;
}
float Value(const xgs::UiInput& input, const char16_t* name) {
    const xgs::controller::InputBinding* binding = Binding(input, name);
    return binding ? binding->value : 0.0f;
}

}  // namespace

UiOnlineRoom_Main::UiOnlineRoom_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    hq::PlaceFrame(*this, -200, -226, 400, 452, 0.0f, -500.0f, -22.0f);
    hq::AttachSlide(*this, m_transition, -500.0f, 0.0f, 0);
    UiCursor_Model::Param buttons = hq::MenuButtonParam(20, 12);
    buttons.wrapMode = 0;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, buttons);
    for (int32_t i = 0; i < kEntries; ++i) {
        ui::CursorBase::ItemDesc item;
        // Buttons stack without gaps: the seventh starts at 384 and ends at 448, inside the
        // frame's 452.
        item.rect = {0, kRoomButtonHeight * i, kRoomButtonWidth, kRoomButtonHeight};
        item.value = static_cast<uint64_t>(i);
        m_cursor.AddButton(item, SettingText(kEntryKeys[i]).c_str(), true, false);
    }
    // This cursor only tracks which member is selected. Draw doesn't draw it; the member list
    // panel shows the selection through SetHighlight.
    m_memberCursor.SetFrame(this);
    m_memberCursor.SetMode(ui::CursorBase::kModeList);
    RebuildMemberCursor(false);
    // Without a UI system the panel handles stay empty, which is why each later use locks its
    // panel and tests the result.
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) {
        m_panels[kRoomInfo] = system->Create<UiOnlineRoom_RoomInfo>();
        m_panels[kMissionPanel] = system->Create<UiOnlineRoom_MissionDescription>();
        m_panels[kChatWindow] = system->Create<UiOnlineRoom_ChatWindow>();
        m_panels[kMemberList] = system->Create<UiOnlineRoom_MemberList>();
    }
    m_panels[kHeader] = hq::OpenHeader(SettingText(u"Room_Title"), 344.0f);
    // The control text is picked here once, from the input scheme in use when the room opens.
    m_panels[kFooter] = hq::OpenFooter(SettingText(xgs::controller::UsePadScheme ? u"Sys_Control_Description_Room"
                                                                                 : u"Sys_Control_KeyboardDescription_Room"),
                                       kFooterBarLength, 0.7f, kFooterBarLength + 50.0f, 30.0f);
    // The vote holds a plain pointer to this screen, so the destructor must clear both callbacks.
    m_vote.SetStateCallback(&UiOnlineRoom_Main::OnVoteStateChanged, this);
    m_vote.SetCancelCallback(&UiOnlineRoom_Main::OnVoteCancelled, this);
    EnableInput(-1);
    hq::Broadcast(hq::kMessageViewVisibility, {kRoomHideStatus});
    // Needs the buttons to exist already, since it enables them and picks the selection. m_wasHost
    // is stored right after, so that Update notices a later change of host.
    SetMenuMode(kModeNormal);
    m_wasHost = IsHost();
    // Starts without a weapon limit until RefreshPanels has read the room's own value.
    net::Network::GetGameServices().SetRoomWeaponLimit(false);
}

UiOnlineRoom_Main::~UiOnlineRoom_Main() {
    m_vote.SetStateCallback(nullptr, nullptr);
    m_vote.SetCancelCallback(nullptr, nullptr);
}

bool UiOnlineRoom_Main::ProvideFactory() { return ui::ProvideUiObjectFactory<UiOnlineRoom_Main>(kFactoryName); }

void UiOnlineRoom_Main::OnCloseRequest() {
    ui::CloseAndRelease(m_child);
    ui::CloseAndRelease(m_dialog);
    for (xgs::ui::ObjectWeak& panel : m_panels) ui::CloseAndRelease(panel);
}

// Gives -1 when the cursor has no current item; HandleMenuInput tests for that before running an
// entry.
int32_t UiOnlineRoom_Main::GetCurrentEntry() const {
    const ui::CursorBase::Item* item = m_cursor.GetCurrent();
    return item ? static_cast<int32_t>(item->value) : -1;
}

bool UiOnlineRoom_Main::IsEntryEnabled(int32_t entry) const {
    const ui::CursorBase::Item* item = m_cursor.GetItem(entry);
    return item && item->enabled != 0;
}

// Normal mode enables every entry, except that Setting needs the host. Other modes leave just
// Ready and Exit. Calling it again with the same mode re-applies the host rule, and each call
// moves the selection to the first enabled entry.
void UiOnlineRoom_Main::SetMenuMode(int32_t mode) {
    m_menuMode = mode;
    const bool host = IsHost();
    for (int32_t i = 0; i < kEntries; ++i) {
        bool enabled = i == kEntryReady || i == kEntryExit || mode == kModeNormal;
        if (i == kEntrySetting && mode == kModeNormal) enabled = host;
        m_cursor.SetItemEnabled(i, enabled);
        // Kept equal to the enabled state, so a greyed entry can't be decided either.
        m_cursor.SetDecidable(i, enabled);
    }
    for (int32_t i = 0; i < kEntries; ++i) {
        if (IsEntryEnabled(i)) {
            m_cursor.SetSelection(0, i);
            break;
        }
    }
}

// Keeps the selection across a change in member count, clamped to the new end: index 3 with two
// members left becomes 1. The panel is told only on request, so no member lights up while the menu
// has focus.
void UiOnlineRoom_Main::RebuildMemberCursor(bool highlight) {
    const int32_t remembered = m_memberCursor.ItemCount() > 0 ? m_memberCursor.GetIndex() : 0;
    m_memberCursor.ClearItems();
    for (int32_t i = 0; i < m_memberCount; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, 153 * i, 492, 133};
        item.value = static_cast<uint64_t>(i);
        m_memberCursor.AddItem(item);
    }
    // With nobody listed there is no index to select, and count - 1 would be -1.
    if (m_memberCount <= 0) return;
    const int32_t index = std::min(remembered, m_memberCount - 1);
    m_memberCursor.SetSelection(0, index);
    if (highlight)
        if (auto list = xgs::ui::LockAs<UiOnlineRoom_MemberList>(m_panels[kMemberList])) list->SetHighlight(index);
}

// Checks the four weapon slots of players on this machine; remote members and records whose user
// is gone are skipped. The result blocks the vote and fills the equipment error. A weapon over the
// limit in two slots is listed twice.
void UiOnlineRoom_Main::CollectOverLimitWeapons(const std::vector<net::RoomMemberRecordPtr>& records) {
    m_overLimitWeapons.clear();
    m_overLimit = false;
    for (const net::RoomMemberRecordPtr& record : records) {
        const net::Users::UserPtr user = record ? record->user.Lock() : net::Users::UserPtr();
        if (!user || user->IsRemote()) continue;
        for (int32_t k = 0; k < 4; ++k) {
            // A negative weapon number is passed over before its limit flag counts.
            if (record->weapons[k] < 0 || !record->overLimit[k]) continue;
            m_overLimit = true;
            m_overLimitWeapons.push_back(record->weapons[k]);
        }
    }
}

// Opens a message and returns a weak handle to it, empty without a UI system. The optional answer
// function gets the room as an argument, because the dialog may be answered after the room has
// gone.
xgs::ui::ObjectWeak UiOnlineRoom_Main::ShowMessage(const std::u16string& text, uint8_t flags,
                                                   void (*answer)(UiOnlineRoom_Main&, int32_t)) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return {};
    UiCommonDialog_Message::InitParam message;
    message.kind = kKindScreen;
    message.message = text;
    message.maxWidth = kRoomMessageWidth;
    message.flags = flags;
    if (answer) {
        const xgs::ui::ObjectWeak weak = GetWeakSelf();
        message.callback = [weak, answer](const ui::Base::CommonCallbackResult& result, void*) {
            const auto* reply = result.GetResultAs<UiCommonDialog_Message::Result>();
            xgs::ui::ObjectHandle keep;
            // A result without a record counts as answer 0. If the room has closed meanwhile, the
            // answer is dropped.
            if (UiOnlineRoom_Main* room = RoomOf(weak, keep)) answer(*room, reply ? reply->answer : 0);
        };
    }
    return system->Create<UiCommonDialog_Message>(message);
}

void UiOnlineRoom_Main::ShowEquipmentError() {
    hq::WeaponText names;
    names.Open();
    std::u16string list;
    // Each name ends in a line break, so the list fills the placeholder with one weapon per line.
    for (int32_t weapon : m_overLimitWeapons) list += names.Name(weapon, hq::TextLanguage()) + u"\n";
    ShowMessage(tpk::ReplaceAll(SettingText(u"Room_Equipment_Error"), u"%WEAPON_NAME%", list), 0, nullptr);
}

// The return value tells HandleMenuInput whether to play the button press. It is false in one
// case: readying up while a local player carries a weapon over the limit. Entries that do nothing
// else still return true.
bool UiOnlineRoom_Main::RunEntry(int32_t entry) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    switch (entry) {
    case kEntryReady:
        // The same button starts and withdraws the vote. The menu isn't unlocked here after a
        // cancel; OnVoteCancelled does that.
        if (m_vote.GetState() != net::MissionStartVote::kIdle) {
            m_vote.Cancel(0);
        } else {
            if (m_overLimit) return false;
            m_vote.Start();
            SetMenuMode(kModeReady);
        }
        break;
    case kEntryMissionSelect:
        if (system) {
            UiHQ_MissionSelect::InitParam select;
            select.mode = IsHost() ? 1 : 2;
            const xgs::ui::ObjectWeak weak = GetWeakSelf();
            select.callback = [weak](const ui::Base::CommonCallbackResult& result, uint64_t) {
                const auto* chosen = result.GetResultAs<hq::Result>();
                xgs::ui::ObjectHandle keep;
                if (UiOnlineRoom_Main* room = RoomOf(weak, keep); room && chosen)
                    room->OnMissionSelected(chosen->value, chosen->screen);
            };
            system->Create<UiHQ_MissionSelect>(select);
        }
        // Update publishes the location at its start, so the others learn of it from the next
        // Update on. It stays until this screen has focus again.
        m_location = net::kLocationMissionSelect;
        break;
    case kEntryEquipment:
        // The constructor hid the status panel; it is shown again for the equipment screen.
        hq::Broadcast(hq::kMessageViewVisibility, {kRoomShowStatus});
        if (system) {
            UiHQEquipment_Main::InitParam equipment;
            equipment.player = 0;
            equipment.returnFlag = 1;
            equipment.ownerHandle = GetWeakSelf();
            system->Create<UiHQEquipment_Main>(equipment);
        }
        m_location = net::kLocationEquipment;
        // Coming back with a weapon still over the limit must raise the error once more.
        m_errorShown = false;
        break;
    case kEntrySetting:
        // Tested again besides the disabled button, as host rights can change after the menu was
        // last set.
        if (!IsHost()) break;
        if (system) system->Create<UiOnlineRoom_RoomSetting>();
        m_location = net::kLocationRoomSettings;
        break;
    case kEntryStatus:
        hq::OpenGameStatus();
        m_location = net::kLocationStatus;
        break;
    case kEntryOption:
        OpenPlayerOptions(0, true);
        m_location = net::kLocationOptions;
        break;
    case kEntryExit:
        // Once the vote can't be cancelled, Exit no longer asks. The question defaults to No, and
        // OnExitConfirmed does the actual leaving.
        if (m_vote.IsCancellable())
            m_dialog = ShowMessage(SettingText(u"Room_Exit_Confirmation"),
                                   UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo |
                                       UiCommonDialog_Message::kCancelable,
                                   [](UiOnlineRoom_Main& room, int32_t answer) { room.OnExitConfirmed(answer); });
        break;
    default:
        break;
    }
    return true;
}

// Only the start of the game matters here; other states show up through Relabel. The location set
// here is the one value that Update doesn't overwrite with the room menu.
void UiOnlineRoom_Main::OnVoteStateChanged(void* screen, int32_t state) {
    auto* room = static_cast<UiOnlineRoom_Main*>(screen);
    if (!room || state != net::MissionStartVote::kGameStarted || room->m_ended) return;
    room->m_location = net::kLocationMissionStarting;
    room->m_ended = true;
    tpk::DebugPrint("UiOnlineRoom_Main : the mission starts\n");
    ui::CloseScreensWithResult(kResultStart);
}

// Explains the cancel only when the member check caused it, but unlocks the full menu for any
// reason.
void UiOnlineRoom_Main::OnVoteCancelled(void* screen, int32_t reason) {
    auto* room = static_cast<UiOnlineRoom_Main*>(screen);
    if (!room) return;
    if (reason == net::MissionStartVote::kCancelMembers)
        room->ShowMessage(SettingText(u"Room_DoneCancel_NumCheck"), 0, nullptr);
    room->SetMenuMode(kModeNormal);
}

void UiOnlineRoom_Main::OnExitConfirmed(int32_t answer) {
    // The vote may have moved on while the question was open, so it is tested again.
    if (answer != UiCommonDialog_Message::kAnswerYes || !m_vote.IsCancellable() || m_ended) return;
    m_ended = true;
    ui::CloseScreensWithResult(kResultLeave);
}

// Leaves without asking the vote, unlike a confirmed exit, because the room itself is already
// lost.
void UiOnlineRoom_Main::OnDisconnectClosed() {
    if (m_ended) return;
    m_ended = true;
    ui::CloseScreensWithResult(kResultLeave);
}

void UiOnlineRoom_Main::OnMissionSelected(int32_t mission, ui::Base* selectScreen) {
    // A guest's mission select only browses; the host's choice is the room's.
    if (!IsHost()) return;
    net::Network::GetGameServices().SetMission(mission, true);
    // For the host, choosing also closes the select screen. A guest returned above, so theirs
    // stays open for browsing.
    if (selectScreen) {
        selectScreen->OnCloseRequest();
        selectScreen->RequestClose();
    }
    // Published after SetMission, so the properties sent out follow the new choice.
    if (net::Network* network = net::Network::GetInstance()) network->PublishRoomProperties();
}

void UiOnlineRoom_Main::OpenUserDialog(const net::Users::UserPtr& user) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    UiOnlineRoom_UserDialog::InitParam dialog;
    dialog.user = user;
    dialog.tag = 0;
    // Fixed when the dialog opens; the kick is tested against the vote again on its result and on
    // the final answer.
    dialog.kickAllowed = m_vote.IsCancellable() ? 1 : 0;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    dialog.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* chosen = result.GetResultAs<UiOnlineRoom_UserDialog::Result>();
        xgs::ui::ObjectHandle keep;
        if (UiOnlineRoom_Main* room = RoomOf(weak, keep); room && chosen)
            room->OnUserDialogResult(chosen->action, chosen->user.Lock(), chosen->dialog);
    };
    m_dialog = system->Create<UiOnlineRoom_UserDialog>(dialog);
}

// Profile leaves the user dialog open behind the page, while kick and mute close it.
void UiOnlineRoom_Main::OnUserDialogResult(int32_t action, const net::Users::UserPtr& user,
                                           UiOnlineRoom_UserDialog* dialog) {
    // Closes the dialog that sent the result, not m_dialog: after ConfirmKick, m_dialog may
    // already name the kick question.
    const auto close = [dialog] {
        if (!dialog || dialog->IsClosed()) return;
        dialog->OnCloseRequest();
        dialog->RequestClose();
    };
    switch (action) {
    case UiOnlineRoom_UserDialog::kProfile:
        OpenUserProfile(user);
        break;
    case UiOnlineRoom_UserDialog::kKick:
        if (m_vote.IsCancellable()) ConfirmKick(user);
        close();
        break;
    case UiOnlineRoom_UserDialog::kMute:
    case UiOnlineRoom_UserDialog::kUnmute: {
        const net::Network::RoomSession room = net::CurrentRoom();
        const std::shared_ptr<net::VoiceChat> voice = room.IsValid() ? room->GetVoiceChat() : nullptr;
        // Without a room, voice chat or user the choice has no effect, but the dialog still
        // closes.
        if (voice && user) voice->SetMuted(user, action == UiOnlineRoom_UserDialog::kMute ? 1 : 0);
        close();
        break;
    }
    default:
        break;
    }
}

void UiOnlineRoom_Main::OpenUserProfile(const net::Users::UserPtr& user) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    // The profile is our local store's page of the member's store id.
    UiCommonDialog_UserProfile::InitParam profile;
    profile.kind = kKindScreen;
    // A member who has already left gives id 0.
    profile.userId = user ? user->GetStoreId() : 0;
    system->Create<UiCommonDialog_UserProfile>(profile);
}

void UiOnlineRoom_Main::ConfirmKick(const net::Users::UserPtr& user) {
    // Held weakly while the question is open, so a member who leaves meanwhile is simply not found
    // by OnKickConfirmed. A null user clears the target and asks nothing.
    m_kickTarget = user;
    if (!user) return;
    m_dialog = ShowMessage(user->GetName() + u"\n" + SettingText(u"Room_KickAsk"),
                           UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo,
                           [](UiOnlineRoom_Main& room, int32_t answer) { room.OnKickConfirmed(answer); });
}

void UiOnlineRoom_Main::OnKickConfirmed(int32_t answer) {
    const net::Users::UserPtr target = m_kickTarget.Lock();
    // Cleared whatever the answer, so an old target can't be kicked by a later one.
    m_kickTarget = {};
    if (answer != UiCommonDialog_Message::kAnswerYes || !m_vote.IsCancellable() || !target) return;
    const net::Network::RoomSession room = net::CurrentRoom();
    if (!room.IsValid()) return;
    room->Kick(target);
    m_vote.GetPublishTimer().Restart();
}

void UiOnlineRoom_Main::ToggleMedalsOnY(const xgs::UiInput& input) {
    if (!Pressed(input, u"Y") && !Pressed(input, u"KeyY")) return;
    if (auto panel = xgs::ui::LockAs<UiOnlineRoom_MissionDescription>(m_panels[kMissionPanel])) panel->ToggleMedalPanel();
}

// Moves follow key repeat, decide needs a fresh press. A move is handled first, so decide in the
// same frame acts on the newly selected entry.
void UiOnlineRoom_Main::HandleMenuInput(const xgs::UiInput& input, uint32_t repeat, uint32_t pressed) {
    if (!m_cursor.IsDeciding()) {
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
    }
    if (pressed & xgs::kUiDecide) {
        const int32_t entry = GetCurrentEntry();
        // The order matters: RunEntry must accept before the press is shown, so a refused Ready
        // leaves the button still.
        if (entry >= 0 && IsEntryEnabled(entry) && RunEntry(entry)) m_cursor.Decide();
    }
    ToggleMedalsOnY(input);
}

void UiOnlineRoom_Main::HandleMemberInput(const xgs::UiInput& input, uint32_t repeat, uint32_t pressed) {
    if (m_memberCursor.ItemCount() > 0) {
        bool moved = false;
        if (repeat & xgs::kUiUp) moved = m_memberCursor.Move(ui::CursorBase::kDirPrevious, 0) || moved;
        if (repeat & xgs::kUiDown) moved = m_memberCursor.Move(ui::CursorBase::kDirNext, 0) || moved;
        if (moved)
            if (auto list = xgs::ui::LockAs<UiOnlineRoom_MemberList>(m_panels[kMemberList]))
                list->SetHighlight(m_memberCursor.GetIndex());
        const int32_t index = m_memberCursor.GetIndex();
        // The cursor's count comes from the list panel's Refresh, not from m_records, so the index
        // is checked against the records before use.
        if ((pressed & xgs::kUiDecide) && index >= 0 && static_cast<size_t>(index) < m_records.size()) {
            ui::PlayMenuSe(ui::kCursorDecideSe);
            OpenUserDialog(m_records[static_cast<size_t>(index)]->user.Lock());
        }
    }
    ToggleMedalsOnY(input);
    if (m_memberCursor.ItemCount() > 0) m_memberCursor.Follow();
}

// Works whichever side has focus. Triggers scroll in proportion to their value and a held key
// counts as a full 1. The mission panel is clamped here, the chat by its own LayOut.
void UiOnlineRoom_Main::ForwardScroll(const xgs::UiInput& input) {
    if (auto panel = xgs::ui::LockAs<UiOnlineRoom_MissionDescription>(m_panels[kMissionPanel])) {
        const float most = panel->GetScrollMax();
        float scroll = panel->GetScroll();
        scroll = std::clamp(scroll + kPanelScrollStep * (Held(input, u"KeyEnd") ? 1.0f : Value(input, u"RightTrigger")),
                            0.0f, most);
        // Clamping after each direction means that holding both at the bottom still goes up: the
        // first step is cut back to the maximum, then the second takes one off.
        scroll = std::clamp(scroll - kPanelScrollStep * (Held(input, u"KeyHome") ? 1.0f : Value(input, u"RB")), 0.0f,
                            most);
        panel->SetScroll(scroll);
    }
    if (auto chat = xgs::ui::LockAs<UiOnlineRoom_ChatWindow>(m_panels[kChatWindow])) {
        float scroll = chat->GetScroll();
        // While the wheel is active it replaces the paging keys and triggers for that frame.
        if (Held(input, u"MouseWheel")) {
            scroll -= kWheelStep * Value(input, u"MouseMoveZ");
        } else {
            scroll += kPanelScrollStep * (Held(input, u"KeyPageDown") ? 1.0f : Value(input, u"LeftTrigger"));
            scroll -= kPanelScrollStep * (Held(input, u"KeyPageUp") ? 1.0f : Value(input, u"LB"));
        }
        chat->SetScroll(scroll);
    }
}

// Each value is passed on only if its read succeeded, so a panel keeps its last known content
// through a failed read.
void UiOnlineRoom_Main::RefreshPanels(bool membersRead) {
    if (auto info = xgs::ui::LockAs<UiOnlineRoom_RoomInfo>(m_panels[kRoomInfo])) {
        std::u16string name;
        int32_t value = 0;
        if (net::GetRoomName(&name) == net::kValueRead) info->SetRoomName(name);
        if (net::GetRoomDifficulty(&value) == net::kValueRead) info->SetDifficulty(value);
        if (net::GetRoomArmorLimit(&value) == net::kValueRead) info->SetArmorLimit(value != 0);
        if (net::GetRoomWeaponLimit(&value) == net::kValueRead) {
            // The room's limit goes to the game services as well as to the panel, replacing the
            // constructor's starting value.
            net::Network::GetGameServices().SetRoomWeaponLimit(value != 0);
            info->SetWeaponLimit(value != 0);
        }
    }
    if (membersRead) {
        if (auto list = xgs::ui::LockAs<UiOnlineRoom_MemberList>(m_panels[kMemberList])) {
            const int32_t count = list->Refresh(m_records);
            // Rebuilding only on a new count spares the cursor a reset in each frame. The
            // highlight is sent along only while the member list has focus.
            if (count != m_memberCount) {
                m_memberCount = count;
                RebuildMemberCursor(!m_menuHasFocus);
            }
        }
    }
    if (auto panel = xgs::ui::LockAs<UiOnlineRoom_MissionDescription>(m_panels[kMissionPanel])) {
        int32_t mission = 0, difficulty = 0, armour = 0, weapon = 0;
        // Read into a flag first, so the panel gets mission and difficulty as a pair or not at
        // all. The limits below follow the same rule.
        const bool missionRead = net::GetRoomMissionNumber(&mission) == net::kValueRead;
        if (net::GetRoomDifficulty(&difficulty) == net::kValueRead && missionRead) panel->SetMission(mission, difficulty);
        const bool armourRead = net::GetRoomArmorLimit(&armour) == net::kValueRead;
        if (net::GetRoomWeaponLimit(&weapon) == net::kValueRead && armourRead) panel->SetLimits(armour != 0, weapon != 0);
    }
}

void UiOnlineRoom_Main::Relabel() {
    const std::u16string ready =
        SettingText(m_vote.GetState() != net::MissionStartVote::kIdle ? u"Room_ReadyWaiting_Cancel" : u"Room_ReadyWaiting");
    // The label is replaced only when the vote's state has changed its text.
    if (m_cursor.GetButton(kEntryReady).label != ready) m_cursor.SetLabel(kEntryReady, ready);
}

// The order carries meaning: the records must be read before the over-limit check, and that check
// must precede the vote, which takes its result. Input comes last and acts on refreshed panels.
void UiOnlineRoom_Main::Update(const UpdateParam& param) {
    net::PublishMemberData(m_location);
    net::GetRoomMemberList(m_records);
    const bool membersRead = !m_records.empty();
    // With no records there is nothing to hold against the player. The old weapon list may remain,
    // but it is shown only while m_overLimit is set.
    if (membersRead) CollectOverLimitWeapons(m_records);
    else m_overLimit = false;
    const bool focused = param.activeInput != nullptr;
    // Shows the error once for each spell over the limit, and waits until this screen reads input.
    // Dropping below the limit re-arms it.
    if (!m_overLimit) {
        m_errorShown = false;
    } else if (!m_errorShown && hq::ReadsInput(*this, param)) {
        m_errorShown = true;
        ShowEquipmentError();
    }
    m_vote.Update(m_overLimit);
    // The start voice plays once, when the vote first passes the point where it can be cancelled.
    if (!m_vote.IsCancellable() && !m_startVoicePlayed) {
        m_startVoicePlayed = true;
        if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice("E110_23");
        else tpk::DebugPrint("PlaySingleVoice->%s ( no sound controller )\n", "E110_23");
    }
    // The vote's callbacks can end the room, so the rest is skipped if the screen has closed.
    if (IsClosed()) return;
    const bool host = IsHost();
    if (host != m_wasHost) {
        // The same mode is set again so that the Setting entry follows the new host state.
        SetMenuMode(m_menuMode);
        m_wasHost = host;
    }
    Relabel();
    if (focused && !m_ended) {
        net::Network* network = net::Network::GetInstance();
        // The expiry test keeps a second message from opening on top of the first. While m_child
        // lives, the menu input below is held back too.
        if (network && network->GetStateQueue().GetLastState() == kStateRoomLost && m_child.Expired())
            m_child = ShowMessage(SettingText(u"Online_Game_Disconnect"), 0,
                                  [](UiOnlineRoom_Main& room, int32_t) { room.OnDisconnectClosed(); });
        // Focus back on this screen means the sub-screen has closed, so the location returns to
        // the room menu.
        if (m_location != net::kLocationMissionStarting) m_location = net::kLocationRoomMenu;
    }
    UpdateTransition(param);
    RefreshPanels(membersRead);
    if (!m_ended && hq::ReadsInput(*this, param) && m_child.Expired()) {
        const xgs::UiInput& input = *param.activeInput;
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, input);
        const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        auto list = xgs::ui::LockAs<UiOnlineRoom_MemberList>(m_panels[kMemberList]);
        // Right goes from the menu to the members and left goes back. One side's highlight is
        // hidden as the other's appears, so just one shows. The handler below is chosen after the
        // switch and gets this same frame's input.
        if ((repeat & xgs::kUiRight) && m_menuHasFocus) {
            ui::PlayMenuSe(ui::kCursorMoveSe);
            m_menuHasFocus = false;
            m_cursor.SetHideHighlight(true);
            if (list) list->SetHighlight(m_memberCursor.GetIndex());
        } else if ((repeat & xgs::kUiLeft) && !m_menuHasFocus) {
            ui::PlayMenuSe(ui::kCursorMoveSe);
            m_menuHasFocus = true;
            m_cursor.SetHideHighlight(false);
            if (list) list->SetHighlight(-1);
        }
        if (m_menuHasFocus) HandleMenuInput(input, repeat, pressed);
        else HandleMemberInput(input, repeat, pressed);
        ForwardScroll(input);
    }
    // Runs without focus too, so the animation of a decided button isn't cut off when a sub-screen
    // takes over.
    m_cursor.Update(param.elapsed);
}

// Draws only the menu's buttons; the panels are UI objects of their own.
void UiOnlineRoom_Main::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

}  // namespace netscreens
