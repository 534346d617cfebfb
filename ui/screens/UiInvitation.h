#pragma once
// The invitation screens.
//
// UiInvitation: opened by the store service when an invitation is pending.
// It takes the invitation over and tells the player in a message dialog:
// "Sys_InviteAccepted" for a lobby invitation (a 22-byte record), else
// "Sys_JoinGameAccepted", decided by itself after 6 seconds; when the
// invitation had vanished, "Sys_InviteFailed" or "Sys_JoinGameFailed" with
// no time limit. When the dialog closes (the player's OK or the 6 seconds)
// the screen closes and, for a taken invitation, asks for the game-flow
// script's restart, which leads into the online flow. Kind 6 (layer 7),
// space mode 1; it draws nothing itself.
//
// UiInvitationJoin ("ui_invite_join", made by the game-flow script): joins
// the room of the taken invitation's lobby behind the wait dialog
// "RoomCreate_Join" and ends, through the group close of kind 2, with the
// UI result code the script reads:
//   0 joined; 1 no lobby invitation, no lobby session or the join failed;
//   2 the room refused (after at most kMaxRetries tries more that the lobby
//   layer asked for); 3 the lobby has chat on and this player may not chat;
//   4 the lobby has user-generated content on and this player may not see it.
// Kind 2 (layer 3), space mode 1.
//
// Threads: main thread (made, updated and answered there); Draw does
// nothing. Owned by the UI system core; child dialogs are held by weak
// handles and closed with the screen.
#include <cstdint>
#include <functional>

#include "ui/framework/UiFrame.h"

class UiInvitation final : public UiFrame_Transparent {
public:
    static constexpr int32_t kAutoDecideSeconds = 6;
    static constexpr uint32_t kMaxWidth = 1200;

    struct InitParam : InitParamBase {
        // Takes the pending invitation over; false when none was pending.
        std::function<bool()> take;
        // The game-flow script's restart (the store service's reboot request).
        std::function<void()> accept;
    };

    explicit UiInvitation(InitParamBase& param);
    ~UiInvitation() override;

    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    void OnCloseRequest() override;

    bool IsTakenOver() const { return m_takenOver; }
    bool IsLobbyInvitation() const { return m_lobby; }
    const xgs::ui::ObjectWeak& GetDialog() const { return m_dialog; }

private:
    void OnDialogClosed();

    std::function<void()> m_accept;
    xgs::ui::ObjectWeak m_dialog;
    bool m_takenOver = false;
    bool m_lobby = false;
};

class UiInvitationJoin final : public UiFrame_Transparent {
public:
    static constexpr const char16_t* kWaitKey = u"RoomCreate_Join";
    static constexpr int32_t kMaxRetries = 1;
    enum Result : int32_t { kJoined = 0, kFailed = 1, kRefused = 2, kChatRefused = 3, kUgcRefused = 4 };

    using InitParam = InitParamBase;

    explicit UiInvitationJoin(InitParamBase& param);
    ~UiInvitationJoin() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context&) override {}
    void OnCloseRequest() override;

    // -1 while the join runs.
    int32_t GetResult() const { return m_result; }
    int32_t GetRetries() const { return m_retries; }
    bool GetChatFlag() const { return m_chat; }
    bool GetUgcFlag() const { return m_ugc; }
    int32_t GetGameMode() const { return m_gameMode; }
    const xgs::ui::ObjectWeak& GetWaitDialog() const { return m_wait; }

private:
    void End(int32_t result);

    xgs::ui::ObjectWeak m_wait;
    uint64_t m_lobbyId = 0;
    bool m_chat = true;
    bool m_ugc = true;
    int32_t m_gameMode = 1;
    int32_t m_retries = 0;
    int32_t m_result = -1;
};

namespace ui {
// Provides the factory of "ui_invite_join" to the screen table.
bool ProvideInvitationJoinFactory();
}  // namespace ui
