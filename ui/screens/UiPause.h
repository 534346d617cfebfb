#pragma once
// The pause menus a player opens during a mission with the pause input
// (Escape on the keyboard, Start on a pad).
//
// UiPause_Main is an invisible host (kind 2, space mode 2, layer 3, turned
// 0.5 rad about the vertical axis at (-500, 30, -800)) that makes the menu
// that fits the session and closes with it:
// - no online game or room session: UiPause_Offline ("Pause_Return",
//   "Pause_Retry", "Pause_Exit", "Pause_Option"; with two local players
//   player 0's menu stands at x -250, the other's at +250);
// - online, this peer hosts: UiPause_OnlineLeader (the same four items,
//   its questions answered by any player, the retry or exit request sent
//   to the peers);
// - online, a guest: UiPause_OnlineMember ("Pause_Return",
//   "Pause_ExitLobby", "Pause_Option").
// The host closes when its menu has gone, when the online layer reports a
// session state other than 0 (closing the menu first) and when the running
// mission no longer allows pausing.
//
// A menu (UiPause_Base, a window "app:/Menu/Window01.tpo" of 220 pixels at
// (0, -100, -500), its buttons "app:/Menu/Button01.tpo" at (10, 32 + 32 k,
// 200, 32), the title "Pause_TitleBar") holds one scene pause request while
// it lives. Up and down move the cursor; decide runs the highlighted item at
// once; cancel or the pause input closes it (the press that opened the
// menu never does: it arms only once a frame without that press has passed).
// Retry and Exit ask first ("Pause_ConfirmRetry", "Pause_ConfirmExit",
// Yes / No with No first, cancel allowed); Yes sets the exit code (3 retry,
// 2 exit), which goes to MissionMgr::ExitMission in the first update after
// the question has gone. Option opens the player options panel by its
// factory name ("ui_option", or "ui_option_keyboard" for player 0 on the
// keyboard; ui/options/player) with an OptionScreenParam {player, no menu
// bars}; while no factory answers to the name, nothing opens (traced).
// Closing a menu closes what it opened.
//
// The scene pause: the menus' requests are counted; bit 0x2 of the scene's
// pause requests is set while at least one menu lives, so one menu going
// never lifts another's pause. Offline modes mask that bit in (the world
// stops), online modes mask it out (the world runs on).
//
// Threads: made by the soldier's pause input inside the scene step (main
// thread), updated on the main thread, drawn on the render thread. Owned by
// the UI system core; the host and the menus hold each other by weak
// handles. Units: frame pixels, seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiPause_Main final : public UiFrame_Transparent {
public:
    struct InitParam : InitParamBase {
        int32_t player = -1;  // the pausing player, 0 or 1; -1 any
    };

    explicit UiPause_Main(InitParamBase& param);
    ~UiPause_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closes the menu while it lives.
    void OnCloseRequest() override;

    const xgs::ui::ObjectWeak& GetMenu() const { return m_menu; }

private:
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_menu;
};

class UiPause_Base : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window01.tpo";
    static constexpr int32_t kWidth = 220;
    static constexpr int32_t kItemX = 10;
    static constexpr int32_t kItemTop = 32;
    static constexpr int32_t kItemWidth = 200;
    static constexpr int32_t kItemHeight = 32;
    static constexpr float kButtonModelScale = 15.0f;
    static constexpr uint32_t kQuestionWidth = 1200;
    // PauseExitCode.
    enum ExitCode : int32_t { kNoExit = 0, kExitLeave = 2, kExitRetry = 3 };

    struct InitParam : InitParamBase {
        int32_t player = -1;
    };
    // An item's action, run with the menu.
    using Action = void (*)(UiPause_Base& menu);
    struct Item {
        const char16_t* key;
        Action action;
    };

    ~UiPause_Base() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closes the open question or option screen while it lives.
    void OnCloseRequest() override;

    // "Pause_Return": the menu closes and the game goes on.
    static void CloseMenu(UiPause_Base& menu);
    // The online menus' "Pause_Option": the pad's or the keyboard's
    // option screen of player 0, by GamepadMode.
    static void OpenOnlineOption(UiPause_Base& menu);

    int32_t GetPlayer() const { return m_player; }
    int32_t GetExitCode() const { return m_exitCode; }
    bool IsArmed() const { return m_armed; }
    bool HasHandedExit() const { return m_exitHanded; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    const std::vector<Item>& GetItems() const { return m_items; }
    const xgs::ui::ObjectWeak& GetOpenChild() const { return m_child; }
    const std::u16string& GetTitle() const { return m_title; }

    // The Yes / No question of the key (No first, cancel allowed) as the
    // open child; Yes runs onYes with the menu while it still lives.
    // inputPlayer -1: any player.
    void Ask(const char16_t* key, int32_t inputPlayer, Action onYes);
    // The option screen made by the factory of that name, as the open
    // child; nothing (traced) while no factory answers to the name.
    void OpenOptionScreen(const char16_t* factory, int32_t player);
    void SetExitCode(int32_t code) { m_exitCode = code; }

protected:
    UiPause_Base(InitParamBase& param, int32_t height);
    // One button per item, in order.
    void AddItems(const Item* items, size_t count);
    // Places the window at (x, -100, -500).
    void PlaceAt(float x);

private:
    void Relabel();

    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    std::vector<Item> m_items;
    int32_t m_player = -1;
    int32_t m_exitCode = kNoExit;
    bool m_armed = false;
    bool m_exitHanded = false;
    xgs::ui::ObjectWeak m_child;
    std::u16string m_title;
};

class UiPause_Offline final : public UiPause_Base {
public:
    static constexpr int32_t kHeight = 180;
    static constexpr float kTwoPlayerX = 250.0f;

    explicit UiPause_Offline(InitParamBase& param);

    // Asked of the pausing player alone.
    static void ConfirmRetry(UiPause_Base& menu);
    static void ConfirmExit(UiPause_Base& menu);
    // Player 1, or player 0 with a pad: the pad's option screen of the
    // player; player 0 on the keyboard: the keyboard's.
    static void OpenOption(UiPause_Base& menu);
};

class UiPause_OnlineLeader final : public UiPause_Base {
public:
    static constexpr int32_t kHeight = 180;

    explicit UiPause_OnlineLeader(InitParamBase& param);

    // Asked of any player; Yes sends the request to the peers when a game
    // or room session exists, then sets the exit code.
    static void ConfirmRetry(UiPause_Base& menu);
    static void ConfirmExit(UiPause_Base& menu);
};

class UiPause_OnlineMember final : public UiPause_Base {
public:
    static constexpr int32_t kHeight = 148;

    explicit UiPause_OnlineMember(InitParamBase& param);

    // Asked of any player; Yes leaves the online mission.
    static void ConfirmExitLobby(UiPause_Base& menu);
};

namespace ui {
// The scene pause requests of the pause menus: the first held sets bit 0x2
// of the scene's pause requests, the last released clears it (the scene
// tells its callbacks when the paused state changes). Main thread.
inline constexpr uint32_t kMenuPauseBit = 0x2;
void HoldMenuPause();
void ReleaseMenuPause();
int32_t MenuPauseCount();
// The soldier's pause opener: the pause host for the player (0 or 1, -1
// any); false without a UI system. Nothing opens (true: the input was
// taken) while a menu's pause request is held, nor in the frame in which
// the last menu went and the frame after it (the press that closed a menu
// must not open the next one).
bool OpenPauseMenu(int32_t player);
// Where the opener reads the frame number: the framework's frame count (-1
// without a framework: no frame is refused); null restores it. Tests.
using PauseFrameSource = int64_t (*)();
void SetPauseFrameSource(PauseFrameSource source);
// Registers OpenPauseMenu as the soldiers' pause opener; Uninstall takes
// it back.
void InstallPauseMenu();
void UninstallPauseMenu();
}  // namespace ui
