/*
 * Runs the lobby menu: a column of buttons beside a room list, both fed by one room search that
 * `Update` pumps frame by frame. Search conditions travel through the saved search record: the
 * keyword path and the clear choice write it, and `StartSearch` reads it back before it starts.
 * While a search runs the list keeps its earlier rooms; once it is idle, `Update` copies the found
 * rooms over and hands them to the list. The list answers through `OnRoomChosen`, which either
 * asks for the next page or sends a join request. Creating, leaving and joining all end in
 * `EndWith`, where the first result code wins. Dialog callbacks hold weak references, since a
 * dialog may answer after the lobby has closed.
 */
#include "net/screens/UiOnlineLobby_Main.h"

#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "net/screens/UiOnlineLobby_Search.h"
#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomText.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiObjectFactory.h"
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/hq/HqCommon.h"
#include "ui/hq/HqEquipment.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/system/SystemOptionScreens.h"

namespace netscreens {

namespace {

constexpr uint32_t kLobbyMessageWidth = 1200;
constexpr int32_t kButtonWidth = 380;
constexpr int32_t kButtonHeight = 64;
// The status panel of the headquarters hides on this word of the view
// visibility message.
constexpr int32_t kHideStatus = 2;

// One menu button: the text key of its label and its top edge within the menu.
struct ButtonSpec {
    const char16_t* key;
    int32_t y;
};
// The index of an entry becomes the cursor item's value, which `RunButton` switches on, so the
// order here must match the button constants. Rows are 64 apart, the button height; the last one
// sits at 576 = 9 * 64, which leaves three empty rows (384, 448, 512) above the exit button.
constexpr ButtonSpec kButtonSpecs[UiOnlineLobby_Main::kButtons] = {
    {u"Lobby_CreateRoom", 0},     {u"Lobby_Filter", 64}, {u"Lobby_Refresh", 128}, {u"Lobby_Option", 192},
    {u"Lobby_SystemOption", 256}, {u"Lobby_Party", 320}, {u"Lobby_Exit", 576}};

// Turns a weak reference into a usable lobby, or null when it is gone, of another type or already
// closed. The caller supplies `keep` and must hold it as long as it uses the pointer, because that
// handle is what keeps the object alive.
UiOnlineLobby_Main* LobbyOf(const xgs::ui::ObjectWeak& weak, xgs::ui::ObjectHandle& keep) {
    keep = weak.Lock();
    auto* lobby = dynamic_cast<UiOnlineLobby_Main*>(keep.Get());
    return lobby && !lobby->IsClosed() ? lobby : nullptr;
}

// The context is the bare lobby pointer given in the constructor, not a weak reference, so this
// relies on the list being closed before the lobby is destroyed.
void OnListChoice(const UiOnlineLobby_RoomList::Result& result, void* context) {
    if (auto* lobby = static_cast<UiOnlineLobby_Main*>(context)) lobby->OnRoomChosen(result);
}

// Heap-allocated context for the keyboard callback. It carries a weak reference so that a keyboard
// answering late finds no lobby instead of a dangling pointer.
struct LobbyKeywordLink {
    xgs::ui::ObjectWeak lobby;
};

void OnKeyword(const ui::Base::CommonCallbackResult& result, void* context) {
    // Ownership is taken before any check, so the link is freed on the cancelled and empty paths
    // too. The callback may therefore run only once for each link.
    std::unique_ptr<LobbyKeywordLink> link(static_cast<LobbyKeywordLink*>(context));
    const auto* answer = result.GetResultAs<UiCommon_Softkeyboard::Result>();
    if (!link || !answer || answer->cancelled) return;
    xgs::ui::ObjectHandle keep;
    if (UiOnlineLobby_Main* lobby = LobbyOf(link->lobby, keep)) lobby->SearchByKeyword(answer->text);
}

}  // namespace

// Builds the menu first, then the search window and the room list, then the header and footer, and
// starts the first search last, when the list it reports to has been requested.
UiOnlineLobby_Main::UiOnlineLobby_Main(InitParamBase& param) : UiFrame_Transparent(param) {
    hq::PlaceFrame(*this, -200, -275, 400, 550, 0.0f, 500.0f, -40.0f);
    hq::AttachSlide(*this, m_transition, 400.0f, 0.0f, 0);
    UiCursor_Model::Param buttons = hq::MenuButtonParam(20, 12);
    buttons.wrapMode = 0;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, hq::kButtonModelScale, buttons);
    for (int32_t i = 0; i < kButtons; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {0, kButtonSpecs[i].y, kButtonWidth, kButtonHeight};
        // `GetCurrentButton` reads this value back as the button number.
        item.value = static_cast<uint64_t>(i);
        m_cursor.AddButton(item, SettingText(kButtonSpecs[i].key).c_str(), true, false);
    }
    // Without an owner neither window is created; `m_roomList` then stays empty, and later code
    // copes because it locks the reference and tests it before use.
    if (xgs::ui::SystemCore* core = GetOwner()) {
        UiOnlineLobby_SearchWindow::InitParam window;
        m_searchWindow = core->Create<UiOnlineLobby_SearchWindow>(window);
        UiOnlineLobby_RoomList::InitParam list;
        list.callback = &OnListChoice;
        list.context = this;
        m_roomList = core->Create<UiOnlineLobby_RoomList>(list);
    }
    m_footerText = FooterText();
    m_header = hq::OpenHeader(SettingText(u"Lobby_Title"), 344.0f);
    m_footer = hq::OpenFooter(m_footerText, 690.0f, 0.7f, 740.0f, 30.0f);
    // The lobby takes every controller's input; the list takes it from here
    // while it holds it.
    EnableInput(-1);
    hq::Broadcast(hq::kMessageViewVisibility, {kHideStatus});
    if (audio::SoundController* sound = audio::SoundController::GetInstance()) sound->PlaySingleVoice("E110_43");
    else tpk::DebugPrint("PlaySingleVoice->%s ( no sound controller )\n", "E110_43");
    StartSearch();
}

UiOnlineLobby_Main::~UiOnlineLobby_Main() {
    // The list's callback names this lobby: it must not outlive it open.
    ui::CloseAndRelease(m_roomList);
    ui::CloseAndRelease(m_wait);
    // The search holds this lobby as its user pointer; with the callback removed, a search still
    // under way cannot report to a destroyed object.
    m_search.SetCallback(nullptr, nullptr);
    Clear();
}

bool UiOnlineLobby_Main::ProvideFactory() { return ui::ProvideUiObjectFactory<UiOnlineLobby_Main>(kFactoryName); }

// Gives -1 when the cursor has no current item, a value `RunButton` ignores.
int32_t UiOnlineLobby_Main::GetCurrentButton() const {
    const ui::CursorBase::Item* item = m_cursor.GetCurrent();
    return item ? static_cast<int32_t>(item->value) : -1;
}

// Picks one of four texts from two questions: pad or keyboard scheme, and whether the search
// dialog is open. `Relabel` asks again on each call, so the footer follows both.
std::u16string UiOnlineLobby_Main::FooterText() const {
    const bool dialog = !m_searchDialog.Expired();
    return SettingText(xgs::controller::UsePadScheme
                           ? (dialog ? u"Sys_Control_Description" : u"Sys_Control_EnableOnly")
                           : (dialog ? u"Sys_Control_KeyboardDescription" : u"Sys_Control_KeyboardEnableOnly"));
}

// Closes an earlier wait dialog before making a new one, so `m_wait` never loses track of one that
// is still open.
void UiOnlineLobby_Main::OpenWait() {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    ui::CloseAndRelease(m_wait);
    UiCommonDialog_ProcessWait::InitParam wait;
    wait.message = SettingText(u"Lobby_Refreshing");
    wait.minSize[0] = 500.0f;
    wait.minSize[1] = 200.0f;
    wait.takesInput = 1;
    m_wait = core->Create<UiCommonDialog_ProcessWait>(wait);
}

// Starts a new search from the saved conditions, or from default ones when there is no saved
// record.
void UiOnlineLobby_Main::StartSearch() {
    // A search that runs goes on; a second refresh adds nothing.
    if (m_search.Update()) return;
    net::LobbyInfo::SearchInfo conditions;
    if (const RoomSearchRecord* saved = net::Network::GetGameServices().GetSavedSearch()) conditions.LoadSaved(*saved);
    // Set again on each start, because a page request leaves `OnNextPageDone` in place and the new
    // results would then not select the first row.
    m_search.SetCallback(&OnSearchDone, this);
    m_search.Start(conditions);
    m_busy = true;
    ++m_searches;
    OpenWait();
}

// Both boxes show the same text; a nonzero error also shows its code, while zero means there is no
// code worth showing and opens the plain message.
void UiOnlineLobby_Main::ReportSearchFailure(int32_t error) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    if (error != 0) {
        UiCommonDialog_ErrorMessage::InitParam box;
        box.kind = kKindScreen;
        box.message = SettingText(u"OnlineError_SearchFailed");
        box.maxWidth = kLobbyMessageWidth;
        box.detailCode = error;
        core->Create<UiCommonDialog_ErrorMessage>(box);
        return;
    }
    UiCommonDialog_Message::InitParam message;
    message.kind = kKindScreen;
    message.message = SettingText(u"OnlineError_SearchFailed");
    message.maxWidth = kLobbyMessageWidth;
    core->Create<UiCommonDialog_Message>(message);
}

// The wait dialog is closed before the outcome is looked at, so a failure message does not have to
// share the screen with it. On success the selection goes back to the first row, since the results
// are a new set.
void UiOnlineLobby_Main::OnSearchDone(void* user, bool success, int32_t error) {
    auto* lobby = static_cast<UiOnlineLobby_Main*>(user);
    if (!lobby) return;
    ui::CloseAndRelease(lobby->m_wait);
    tpk::DebugPrint("UiOnlineLobby_Main : search %s, %d rooms\n", success ? "done" : "failed",
                    static_cast<int32_t>(lobby->m_search.GetFound().size()));
    if (!success) {
        lobby->ReportSearchFailure(error);
        return;
    }
    if (auto list = xgs::ui::LockAs<UiOnlineLobby_RoomList>(lobby->m_roomList)) list->SelectFirstRow();
}

// Unlike `OnSearchDone`, this does not touch the selection: a further page continues the same
// search, so the player's place in the list is not reset from here.
void UiOnlineLobby_Main::OnNextPageDone(void* user, bool success, int32_t error) {
    auto* lobby = static_cast<UiOnlineLobby_Main*>(user);
    if (!lobby) return;
    ui::CloseAndRelease(lobby->m_wait);
    tpk::DebugPrint("UiOnlineLobby_Main : next page %s, %d rooms\n", success ? "done" : "failed",
                    static_cast<int32_t>(lobby->m_search.GetFound().size()));
    if (!success) lobby->ReportSearchFailure(error);
}

// Handles the list's choice. A result without a room is the request for more results, not an
// error; one with a room goes on to `JoinRoom`, with the chat and user text settings reduced to
// yes or no.
void UiOnlineLobby_Main::OnRoomChosen(const UiOnlineLobby_RoomList::Result& result) {
    if (m_ended || IsClosed()) return;
    if (!result.room) {
        // A search still running owns the callback and the wait dialog, so the page request is
        // dropped rather than queued.
        if (m_search.Update()) return;
        m_search.SetCallback(&OnNextPageDone, this);
        m_search.StartNextPage();
        m_busy = true;
        OpenWait();
        return;
    }
    JoinRoom(GetOwner(), result.room, result.chat != 0, result.userText != 0);
}

// A failed request shows its message and leaves the lobby open for another choice. Only a finished
// one ends the lobby, with a code that `JoinedCode` derives from the package index.
void UiOnlineLobby_Main::OnRoomRequestDone(const net::RoomRequest::Result& result) {
    if (result.code != net::RoomRequest::kDone) {
        ShowRequestFailure(GetOwner(), result);
        return;
    }
    tpk::DebugPrint("UiOnlineLobby_Main : room joined, package %d\n", result.packIndex);
    EndWith(JoinedCode(result.packIndex));
}

void UiOnlineLobby_Main::EndWith(int32_t code) {
    if (m_ended) return;
    // Set before the screens are closed, so anything that calls back during closing finds the
    // lobby ended. If the create button ends it first, for example, a later yes to the exit
    // question changes nothing.
    m_ended = true;
    ui::CloseScreensWithResult(code);
}

// `Update` calls this on each input frame while the store user is not logged on; the `m_failure`
// test keeps that to one message at a time.
void UiOnlineLobby_Main::ShowFailure(const char16_t* key) {
    // Whatever the answer, the online screens end with code 2.
    if (m_failure.Expired()) m_failure = ShowEndingMessage(GetOwner(), GetWeakSelf(), key, kResultFailed);
}

// Makes the keyword the search's condition by resetting the saved record first and writing the
// text afterwards; in the other order the reset could wipe the keyword. The record keeps it, so a
// later refresh searches with it again. Without a record nothing is searched.
void UiOnlineLobby_Main::SearchByKeyword(const std::u16string& keyword) {
    RoomSearchRecord* saved = net::Network::GetGameServices().GetSavedSearch();
    if (!saved) return;
    ResetSearchConditions(*saved);
    net::CopyText(saved->text, keyword, kKeywordLength);
    StartSearch();
}

void UiOnlineLobby_Main::OpenSearchDialog() {
    xgs::ui::SystemCore* core = GetOwner();
    // One search dialog at a time; a second press while it is open does nothing.
    if (!core || !m_searchDialog.Expired()) return;
    UiOnlineLobby_SearchRoomDialog::InitParam dialog;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    dialog.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* answer = result.GetResultAs<UiOnlineLobby_SearchRoomDialog::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_Main* lobby = LobbyOf(weak, keep);
        if (!answer || !lobby) return;
        // A dialog closed without a decision is passed on as cancelled, whatever choice it last
        // showed, so `OnSearchDialog` only releases it.
        lobby->OnSearchDialog(answer->decided ? answer->choice : UiOnlineLobby_SearchRoomDialog::kCancelled);
    };
    m_searchDialog = core->Create<UiOnlineLobby_SearchRoomDialog>(dialog);
}

// Acts on the search dialog's choice. The cases leave by `break`, not `return`, so that the
// release of the dialog at the end runs for each of them; otherwise `m_searchDialog` could stay
// alive and block the next opening.
void UiOnlineLobby_Main::OnSearchDialog(int32_t choice) {
    xgs::ui::SystemCore* core = GetOwner();
    switch (choice) {
    case UiOnlineLobby_SearchRoomDialog::kByName: {
        if (!core || !m_keyboard.Expired()) break;
        UiCommon_Softkeyboard::InitParam keyboard;
        keyboard.ownerScreen = GetWeakSelf();
        keyboard.title = SettingText(u"Lobby_search_title");
        if (const RoomSearchRecord* saved = net::Network::GetGameServices().GetSavedSearch())
            keyboard.initialText = net::TextOf(saved->text, kKeywordLength);
        keyboard.maxLength = kKeywordLength;
        keyboard.callback = &OnKeyword;
        // `OnKeyword` takes this link over and deletes it.
        keyboard.context = new LobbyKeywordLink{GetWeakSelf()};
        m_keyboard = core->Create<UiCommon_Softkeyboard>(keyboard);
        // Not made: the callback will never run, so the link is ours to free.
        if (m_keyboard.Expired()) delete static_cast<LobbyKeywordLink*>(keyboard.context);
        break;
    }
    case UiOnlineLobby_SearchRoomDialog::kByFilter:
        OpenFilterScreen();
        break;
    case UiOnlineLobby_SearchRoomDialog::kClear:
        // Resets the record before searching, because `StartSearch` loads its conditions from
        // there.
        if (RoomSearchRecord* saved = net::Network::GetGameServices().GetSavedSearch()) ResetSearchConditions(*saved);
        StartSearch();
        break;
    default:
        break;
    }
    ui::CloseAndRelease(m_searchDialog);
}

// Opens one of two filter screens and keeps it in `m_filter`, where `OnMessage` reaches either
// through their common base. A new search starts only if the player applied the filter.
void UiOnlineLobby_Main::OpenFilterScreen() {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiOnlineLobby_SearchRoom_Base::InitParam filter;
    filter.pump = GetWeakSelf();
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    filter.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* answer = result.GetResultAs<UiOnlineLobby_SearchRoom_Base::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_Main* lobby = LobbyOf(weak, keep);
        if (answer && lobby && answer->applied) lobby->StartSearch();
    };
    // Several online packages: the filter chooses the contents too.
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // With one mode of this type, or no data manager, the plain filter opens; from two modes on,
    // the one with contents.
    if (data && data->CountModesOfType(ui::RoomListContentIndex::kGameMode) > 1)
        m_filter = core->Create<UiOnlineLobby_SearchRoom_DLC>(filter);
    else
        m_filter = core->Create<UiOnlineLobby_SearchRoom>(filter);
}

// Asks before leaving, with "no" preselected. Only a yes ends the lobby; any other answer leaves
// it as it was.
void UiOnlineLobby_Main::AskExit() {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    UiCommonDialog_Message::InitParam question;
    question.kind = kKindScreen;
    question.message = SettingText(u"Lobby_Exit_Confirmation");
    question.maxWidth = kLobbyMessageWidth;
    question.flags = UiCommonDialog_Message::kYesNo | UiCommonDialog_Message::kDefaultNo | UiCommonDialog_Message::kCancelable;
    const xgs::ui::ObjectWeak weak = GetWeakSelf();
    question.callback = [weak](const ui::Base::CommonCallbackResult& result, void*) {
        const auto* answer = result.GetResultAs<UiCommonDialog_Message::Result>();
        xgs::ui::ObjectHandle keep;
        UiOnlineLobby_Main* lobby = LobbyOf(weak, keep);
        if (answer && lobby && answer->answer == UiCommonDialog_Message::kAnswerYes) lobby->EndWith(kResultLeft);
    };
    m_question = core->Create<UiCommonDialog_Message>(question);
}

// Runs the action of a button number. Creating a room only ends the lobby with its own result
// code; the create screen is not opened from here.
void UiOnlineLobby_Main::RunButton(int32_t button) {
    switch (button) {
    case kCreateRoom:
        EndWith(kResultCreate);
        break;
    case kFilter:
        OpenSearchDialog();
        break;
    case kRefresh:
        StartSearch();
        break;
    case kOption:
        OpenPlayerOptions(0, true);
        break;
    case kSystemOption:
        OpenSystemOptions();
        break;
    case kParty:
        // Our store has no friends and no invitations: the dialog only says
        // it is over.
        if (xgs::ui::SystemCore* core = GetOwner()) {
            UiCommonDialog_ReceiveInvite::InitParam invite;
            invite.kind = kKindScreen;
            core->Create<UiCommonDialog_ReceiveInvite>(invite);
        }
        break;
    case kExit:
        AskExit();
        break;
    default:
        break;
    }
}

// Called at the end of `Update`, so a change of texts, control scheme or dialog state shows
// without reopening the lobby. Button labels are compared first and set only when they differ.
void UiOnlineLobby_Main::Relabel() {
    for (int32_t i = 0; i < kButtons; ++i) {
        const std::u16string label = SettingText(kButtonSpecs[i].key);
        if (m_cursor.GetButton(i).label != label) m_cursor.SetLabel(i, label);
    }
    hq::SetHeaderTitle(m_header, SettingText(u"Lobby_Title"));
    m_footerText = FooterText();
    hq::SetFooterLine(m_footer, m_footerText);
}

// One frame, in order: advance the room request and the search, refresh the list, read input, then
// animate the cursor and refresh the texts. Input is skipped once the lobby has ended.
void UiOnlineLobby_Main::Update(const UpdateParam& param) {
    if (IsRequesting()) Request().Update();
    m_busy = m_search.Update();
    UpdateTransition(param);
    // Results are copied only when the search is idle, so the list never receives a half-filled
    // set from a running one.
    if (!m_busy) {
        m_rooms = m_search.GetFound();
        m_morePages = m_search.IsFullPage() ? 1 : 0;
    }
    auto list = xgs::ui::LockAs<UiOnlineLobby_RoomList>(m_roomList);
    if (list) list->SetRooms(m_rooms, m_morePages != 0);
    if (!m_ended && hq::ReadsInput(*this, param)) {
        // Checked before any button is read, so a logged-off user cannot start an action. The
        // early return also skips the cursor and text updates for this frame.
        if (!net::Network::GetStore().IsLoggedOn()) {
            ShowFailure(u"GameMode_OnlineFailed");
            return;
        }
        const xgs::UiInput::DeviceSet& set = hq::MenuSet(*this, *param.activeInput);
        // The highlight stays on the chosen button while its decide animation runs.
        if (!m_cursor.IsDeciding()) {
            const uint32_t repeat = set.words[xgs::UiInput::kRepeat];
            if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
            if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        }
        const uint32_t pressed = set.words[xgs::UiInput::kPressed];
        if (pressed & xgs::kUiDecide) {
            m_cursor.Decide();
            // Left gives the input to the room list, but only if there is a room to stand on.
            // Decide is tested first and wins when both are pressed in the same frame.
            RunButton(GetCurrentButton());
        } else if ((pressed & xgs::kUiLeft) && !m_rooms.empty() && list) {
            ui::PlayMenuSe(u"カーソル移動");
            list->TakeInput();
        }
    }
    if (IsRequesting()) Request().Update();
    m_cursor.Update(param.elapsed);
    Relabel();
}

void UiOnlineLobby_Main::Draw(xgl::gs::Context& context) {
    // When the frame cannot begin drawing, neither the cursor nor the matching end call is run.
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

bool UiOnlineLobby_Main::OnMessage(uint32_t type, void* message) {
    if (type == xgs::ui::kUiMessageScript && message) {
        const auto* script = static_cast<const xgs::ui::UiScriptMessage*>(message);
        // Handles the script's report on loading contents: a nonzero second word passes the
        // current content id to an open filter screen, or -1 when no mode is current, and zero
        // shows the load failure that ends the lobby. The message still goes on to the base class
        // in both cases.
        if (script->first == 1) {
            if (script->second != 0) {
                auto filter = xgs::ui::LockAs<UiOnlineLobby_SearchRoom_Base>(m_filter);
                const GameDataMgr* data = GameDataMgr::GetInstance();
                const int32_t contentId = data && data->GetCurrentMode() >= 0 ? data->GetCurrentContentId() : -1;
                if (filter) filter->OnContentsLoaded(contentId);
            } else {
                ShowFailure(u"Sys_LoadFailed_ToTitle");
            }
        }
    }
    return UiFrame_Transparent::OnMessage(type, message);
}

// Closes the header, footer, search window and list together with the lobby, since they are
// separate screens that it opened itself.
void UiOnlineLobby_Main::OnCloseRequest() {
    ui::CloseAndRelease(m_header);
    ui::CloseAndRelease(m_footer);
    ui::CloseAndRelease(m_searchWindow);
    ui::CloseAndRelease(m_roomList);
}

}  // namespace netscreens
