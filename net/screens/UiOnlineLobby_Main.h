#pragma once
// The online lobby ("ui_online_lobby"): a column of seven buttons on the
// right (create a room, search, refresh, player options, system options,
// invitations, leave) beside the room list on the left (Left hands it the
// input, Right takes it back). The lobby owns the room search: it starts
// one when it opens and on refresh, a keyword or a filter change (each
// starting over with an empty list), asks for the next page from the list's
// last row (appended, the cursor kept), and joins the room chosen in the
// list through its room request. A search shows "Lobby_Refreshing" for at
// least its 2000 ms; a refresh while one runs is ignored.
//
// It ends by leaving a result for the game flow (GetUiExitCode) and
// closing every group-2 screen: 0 "Lobby_CreateRoom" chosen, 1 leaving
// confirmed ("Lobby_Exit_Confirmation", No first), 2 an online failure
// acknowledged (not signed in, or the contents failed to load), and
// (package index << 8) | 3 for a room joined, the index of the room's
// mission package in the game data's mode list.
//
// It is the flow's message pump: the filter screen posts {0, mode} when the
// player picks contents; the game flow takes it (GetUIMessage), loads the
// mode and answers with PostUIMessage(1, 1) (loaded) or (1, 0).
//
// Main thread but for Draw (render thread), as ui::FrameBase. Children are
// held by weak handles and close with the lobby.
#include <cstdint>
#include <string>
#include <vector>

#include "net/screens/UiOnline_RoomCreate.h"
#include "net/screens/UiOnlineLobby_RoomList.h"
#include "net/sync/RoomRecords.h"
#include "ui/framework/MessagePump.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

namespace netscreens {

class UiOnlineLobby_Main : public UiFrame_Transparent, public UiOnline_RoomCreate, public ui::MessagePump {
public:
    static constexpr const char16_t* kFactoryName = u"ui_online_lobby";
    enum Button : int32_t {
        kCreateRoom = 0,
        kFilter,
        kRefresh,
        kOption,
        kSystemOption,
        kParty,
        kExit,
        kButtons
    };
    enum ResultCode : int32_t { kResultCreate = 0, kResultLeft = 1, kResultFailed = 2, kResultJoined = 3 };
    static constexpr int32_t kKeywordLength = 20;

    explicit UiOnlineLobby_Main(InitParamBase& param);
    ~UiOnlineLobby_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    bool OnMessage(uint32_t type, void* message) override;
    void OnCloseRequest() override;
    Pop PopMessage(int32_t& first, int32_t& second) override { return PopInto(first, second); }
    void OnRoomRequestDone(const net::RoomRequest::Result& result) override;
    void EndOnline() override { m_ended = true; }

    // (package index << 8) | 3.
    static int32_t JoinedCode(int32_t packageIndex) { return (packageIndex << 8) | kResultJoined; }

    // A new search from the saved conditions, unless one runs.
    void StartSearch();
    // What the buttons do.
    void RunButton(int32_t button);
    // The room list's choice: a room joins it, an empty room asks for the
    // next page.
    void OnRoomChosen(const UiOnlineLobby_RoomList::Result& result);
    // The keyboard's word: the conditions reset, the keyword (cut to 20)
    // saved, a new search.
    void SearchByKeyword(const std::u16string& keyword);

    bool IsSearching() const { return m_busy; }
    const std::vector<net::LobbyInfo::RoomInfoPtr>& GetRoomsShown() const { return m_rooms; }
    bool HasMorePages() const { return m_morePages != 0; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    int32_t GetCurrentButton() const;
    const xgs::ui::ObjectWeak& GetRoomList() const { return m_roomList; }
    const xgs::ui::ObjectWeak& GetFilterScreen() const { return m_filter; }
    const xgs::ui::ObjectWeak& GetSearchDialog() const { return m_searchDialog; }
    const xgs::ui::ObjectWeak& GetWaitDialog() const { return m_wait; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }
    uint32_t GetSearchCount() const { return m_searches; }

    // Hands the factory in under "ui_online_lobby".
    static bool ProvideFactory();

private:
    static void OnSearchDone(void* user, bool success, int32_t error);
    static void OnNextPageDone(void* user, bool success, int32_t error);
    void ReportSearchFailure(int32_t error);
    void OpenWait();
    void OpenSearchDialog();
    void OnSearchDialog(int32_t choice);
    void OpenFilterScreen();
    void AskExit();
    void EndWith(int32_t code);
    void ShowFailure(const char16_t* key);
    void Relabel();
    std::u16string FooterText() const;

    UiTransition_Transform m_transition;
    UiCursor_Model m_cursor;
    xgs::ui::ObjectWeak m_searchWindow;
    xgs::ui::ObjectWeak m_filter;
    xgs::ui::ObjectWeak m_roomList;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_wait;
    xgs::ui::ObjectWeak m_searchDialog;
    xgs::ui::ObjectWeak m_question;
    xgs::ui::ObjectWeak m_keyboard;
    xgs::ui::ObjectWeak m_failure;
    net::RoomSearch m_search;
    bool m_busy = false;
    std::vector<net::LobbyInfo::RoomInfoPtr> m_rooms;
    uint8_t m_morePages = 0;
    uint32_t m_searches = 0;
    bool m_ended = false;
    std::u16string m_footerText;
};

}  // namespace netscreens
