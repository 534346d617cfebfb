// The pause host and its menus on the dialogs' rig (no device: the window
// and button models are absent, so a press ends at the next update), with a
// scene system whose pause requests the menus hold, an online link that
// plays no session, a host or a guest, and a game-data link whose
// pause-allowed flag the test switches: the menu by session, the opening
// press that never closes, the scene pause held exactly while a menu lives
// (and counted over two menus), Retry answered No and Yes with the mission
// ended one update after the question went, the option screens opened by
// factory name and closed with the menu, the host's own closes and the
// frame in which a closed menu's press opens none.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowOnlineLink.h"
#include "framework/input/InputSettings.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/options/player/PlayerOptionScreens.h"
#include "ui/options/player/UiHQ_OptionBase.h"
#include "ui/screens/UiPause.h"

namespace pause_menus_test {

using xgs::ui::ObjectWeak;

// The queries return public fields, so a test changes the session between two updates by plain
// assignment. The three requests append a word with a semicolon to `sent`; one string compare then
// checks which request went out, how often and in what order.
class Online : public FlowOnlineLink {
public:
    bool IsHost() const override { return host; }
    bool HasGameSession() const override { return game; }
    bool HasRoomSession() const override { return room; }
    int32_t GetSessionState() const override { return state; }
    void SendMissionRetryRequest() override { sent += "retry;"; }
    void SendMissionExitRequest() override { sent += "exit;"; }
    void RequestMissionExit(bool leaveRoom) override { sent += leaveRoom ? "leave room;" : "leave;"; }
    // These defaults, a host without any session, are what the first row of the menu table maps to
    // the offline menu, so a test that sets nothing gets that one.
    bool host = true, game = false, room = false;
    int32_t state = 0;
    std::string sent;
};

class Game : public GameDataLink {
public:
    bool IsPauseAllowed() const override { return allowed; }
    bool allowed = true;
};

// Keeps the order of the calls, not just the last state. A second menu that made the scene report
// its pause again would show up as an extra entry.
class PauseWatch : public xgs::game::System::Callback {
public:
    void OnPauseChanged(bool paused) override { changes.push_back(paused); }
    std::vector<bool> changes;
};

// A screen that stands for an option screen: it records the record it was
// made from.
class OptionStandIn : public ui::Base {
public:
    explicit OptionStandIn(InitParamBase& param) : Base(param) {
        SetKind(kKindScreen, kSpaceMenuScaledText);
        // A parameter record of another type leaves both fields at -9, which is no player number
        // and neither 0 nor 1, so the comparisons in the option test fail instead of passing by
        // chance.
        if (const auto* own = dynamic_cast<const OptionScreenParam*>(&param)) {
            player = own->player;
            header = own->header ? 1 : 0;
        }
    }
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    int32_t player = -9;
    int32_t header = -9;
};

class OptionFactory : public xgs::ui::ObjectFactoryBase {
public:
    // The factory keeps the pointer and not a copy, so the characters must outlive it. The option
    // test passes the screen name constants.
    explicit OptionFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override { return new OptionStandIn(param); }

private:
    const char16_t* m_name;
};

// The pause code's clock. Running an update does not move it; only SetUp, Pause() and the last
// test write it. It is a global because ManualFrame is handed over as a plain function pointer and
// can carry no state.
int64_t g_frame = 0;
int64_t ManualFrame() { return g_frame; }

class PauseMenusTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        resources = tpk::res::ResourceManager::GetInstance();
        // Each text is its own key in brackets, so a label such as "[Pause_Return]" proves both
        // that the right key was asked for and that the lookup went through the table.
        datakit::TpoWriter table;
        for (const char16_t* key : {u"Pause_Return", u"Pause_Option", u"Pause_ExitLobby", u"Pause_TitleBar",
                                    u"Pause_ConfirmRetry", u"Pause_ConfirmExit"})
            table.Add(key, datakit::TpoNode::String(std::u16string(u"[") + key + u"]"));
        // Held in a member because the registration gets a pointer into these bytes, which have to
        // be there after SetUp returns.
        m_table = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(resources->RegisterTextTable(tpk::fs::PathKey(u"app:/etc/PauseTest.txt_tpo"), m_table.data(),
                                                 m_table.size()));
        scene = xgs::game::System::CreateInstance();
        ASSERT_NE(scene, nullptr);
        // Added before a menu can exist, so that the first pause change is recorded too.
        scene->AddCallback(&watch);
        SetFlowOnlineLink(&online);
        SetGameDataLink(&game);
        g_frame = 100;
        ui::SetPauseFrameSource(&ManualFrame);
        ui::InstallPauseMenu();
        // The scheme is a global of the process and the option test overwrites it, so the old
        // value is kept for TearDown to put back.
        m_scheme = xgs::controller::UsePadScheme;
        xgs::controller::UsePadScheme = 1;
    }
    void TearDown() override {
        // The menus go first, while the scene they hold paused and the links they ask are still
        // there. The null checks here and below matter because gtest runs TearDown even after an
        // ASSERT in SetUp has failed.
        if (system) system->Clear();
        xgs::controller::UsePadScheme = m_scheme;
        ui::UninstallPauseMenu();
        ui::SetPauseFrameSource(nullptr);
        SetGameDataLink(nullptr);
        SetFlowOnlineLink(nullptr);
        MissionMgr::DestroyInstance();
        GameDataMgr::DestroyInstance();
        if (scene) scene->RemoveCallback(&watch);
        xgs::game::System::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }
    // The soldier's pause input: the host and its menu, taken in by one
    // update that still sees the opening press.
    // Each pause a few frames after the last (a menu's close refuses the
    // opener in its frame and the next).
    UiPause_Base* Pause(int32_t player = 0, uint32_t openingPress = xgs::kUiMenu) {
        // Ten frames clear the span in which a closed menu refuses the opener: one released in
        // frame 110 bars 110 and 111, and the next call asks in 120. Without the step, tests that
        // pause in a loop would get no second menu.
        g_frame += 10;
        // EXPECT and not ASSERT, because an ASSERT macro returns without a value and does not
        // compile in a function that returns one. Callers check the returned pointer themselves.
        EXPECT_TRUE(ui::OpenPauseMenu(player));
        Frame(openingPress);
        return Live<UiPause_Base>();
    }
    static std::vector<std::u16string> Keys(const UiPause_Base& menu) {
        std::vector<std::u16string> keys;
        for (const UiPause_Base::Item& item : menu.GetItems()) keys.push_back(item.key);
        return keys;
    }
    // One update per step, with the direction in Frame's second argument. The cursor starts on the
    // first item, so n is the index of the item reached: 1 is Retry and 3 is Option in the list of
    // four.
    void Down(int n) {
        for (int i = 0; i < n; ++i) Frame(0, xgs::kUiDown);
    }

    xgs::game::System* scene = nullptr;
    tpk::res::ResourceManager* resources = nullptr;
    PauseWatch watch;
    Online online;
    Game game;

private:
    std::vector<uint8_t> m_table;
    uint8_t m_scheme = 1;
};

TEST_F(PauseMenusTest, TheSessionPicksTheMenuAndItsItems) {
    struct Case {
        const char* name;
        bool game, room, host;
        const char* menu;
        std::vector<std::u16string> keys;
        // The panel grows with the list: four items give 180 and three give 148, a difference of
        // 32, which is the height of one item.
        int32_t height;
    };
    const std::vector<std::u16string> four = {u"Pause_Return", u"Pause_Retry", u"Pause_Exit", u"Pause_Option"};
    const std::vector<std::u16string> three = {u"Pause_Return", u"Pause_ExitLobby", u"Pause_Option"};
    // The first two rows show that the host flag does not matter without a session. The next two
    // show that either kind of session is enough for the leader's menu, and the last that a guest
    // gets the shorter list.
    const Case kCases[] = {
        {"no session", false, false, true, "offline", four, 180},
        {"no session, not the host either", false, false, false, "offline", four, 180},
        {"a game session, hosting", true, false, true, "leader", four, 180},
        {"a room session, hosting", false, true, true, "leader", four, 180},
        {"a game session, a guest", true, true, false, "member", three, 148},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        online.game = c.game;
        online.room = c.room;
        online.host = c.host;
        UiPause_Base* menu = Pause();
        ASSERT_NE(menu, nullptr);
        // A menu of an unexpected class ends as "?", so the comparison below fails with a readable
        // value.
        const std::string kind = dynamic_cast<UiPause_Offline*>(menu)        ? "offline"
                                 : dynamic_cast<UiPause_OnlineLeader*>(menu) ? "leader"
                                 : dynamic_cast<UiPause_OnlineMember*>(menu) ? "member"
                                                                             : "?";
        EXPECT_EQ(kind, c.menu);
        EXPECT_EQ(Keys(*menu), c.keys);
        EXPECT_EQ(menu->GetRect()->height, c.height);
        // Fatal on a mismatch, because the loop below dereferences GetItem for every expected
        // index.
        ASSERT_EQ(menu->GetCursor().ItemCount(), c.keys.size());
        for (size_t k = 0; k < c.keys.size(); ++k) {
            const ui::CursorBase::Item* item = menu->GetCursor().GetItem(static_cast<int32_t>(k));
            // Items stack downwards from 32 in steps of 32. Index 3 therefore starts at 128 and
            // ends at 160, inside the panel's 180.
            EXPECT_EQ(item->rect, (ui::CursorBase::Rect{10, 32 + 32 * static_cast<int32_t>(k), 200, 32}));
        }
        EXPECT_EQ(menu->GetCursor().GetButton(0).label, u"[Pause_Return]");
        EXPECT_EQ(menu->GetTitle(), u"[Pause_TitleBar]");
        EXPECT_EQ(menu->GetKind(), ui::Base::kKindScreen);
        EXPECT_EQ(menu->GetLayer(), 3);
        // Removes the menu at once instead of waiting for it to slide out, so that Pause() in the
        // next case finds no older one.
        system->Clear();
    }
}

TEST_F(PauseMenusTest, TwoPlayersMenusStandAtTheirSides) {
    // The local player count that decides the menu's side is set on this manager. TearDown
    // destroys it.
    GameDataMgr* data = GameDataMgr::CreateInstance();
    ASSERT_NE(data, nullptr);
    struct Case {
        int32_t players, player;
        float x;
    };
    for (const Case& c : {Case{1, 0, 0.0f}, Case{2, 0, -250.0f}, Case{2, 1, 250.0f}}) {
        SCOPED_TRACE(std::to_string(c.players) + " players, player " + std::to_string(c.player));
        data->SetLocalPlayerCount(c.players);
        UiPause_Base* menu = Pause(c.player);
        ASSERT_NE(menu, nullptr);
        // Row 3 of the matrix holds the position. Only x depends on the player, 250 to either side
        // of the middle when two play; y and z are the same in each case.
        EXPECT_FLOAT_EQ(menu->GetTransform().m[3][0], c.x);
        EXPECT_FLOAT_EQ(menu->GetTransform().m[3][1], -100.0f);
        EXPECT_FLOAT_EQ(menu->GetTransform().m[3][2], -500.0f);
        EXPECT_EQ(menu->GetPlayer(), c.player);
        // The input group follows the player number, so a menu answers to the player who opened
        // it.
        EXPECT_EQ(menu->GetInputGroup(), c.player);
        system->Clear();
    }
}

TEST_F(PauseMenusTest, TheOpeningPressNeverClosesAReleaseArmsThenAPressCloses) {
    struct Case {
        const char* name;
        uint32_t press;
    };
    // Each case opens with Start and varies only the press that closes. Escape arrives with the
    // cancel bit set as well, so both bits must count as one press.
    for (const Case& c : {Case{"Start", xgs::kUiMenu}, Case{"Escape", xgs::kUiEscapeKey | xgs::kUiCancel},
                          Case{"cancel", xgs::kUiCancel}}) {
        SCOPED_TRACE(c.name);
        UiPause_Base* menu = Pause(0, xgs::kUiMenu);
        ASSERT_NE(menu, nullptr);
        // Pause() has already run one update with the opening press down, so the menu has seen
        // that press by now.
        EXPECT_FALSE(menu->IsArmed());
        // The pad reports the press again before it lets go: still not armed.
        Frame(xgs::kUiMenu);
        EXPECT_FALSE(menu->IsArmed());
        EXPECT_FALSE(menu->closing);
        // The first update without a press is the release that arms the menu.
        Frame();
        EXPECT_TRUE(menu->IsArmed());
        // Being armed closes nothing by itself; it takes a new press.
        Frames(5);
        EXPECT_FALSE(menu->closing);
        Frame(c.press);
        EXPECT_TRUE(menu->closing);
        // `closing` is set in the update of the press, but the menu lives on while it slides out,
        // so its removal is checked only after these updates.
        Frames(20);
        EXPECT_EQ(Live<UiPause_Base>(), nullptr);
        EXPECT_EQ(Live<UiPause_Main>(), nullptr) << "the host goes with its menu";
    }
}

TEST_F(PauseMenusTest, TheScenePauseBitIsHeldExactlyWhileAMenuLivesAndCounted) {
    EXPECT_FALSE(scene->IsPaused());
    UiPause_Base* menu = Pause();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(scene->GetPauseFlags(), ui::kMenuPauseBit);
    EXPECT_TRUE(scene->IsPaused());
    EXPECT_EQ(watch.changes, std::vector<bool>{true});
    // A second menu (a second player's) and the first one closing.
    UiPause_Base::InitParam second;
    // This menu is created directly on the system and not by OpenPauseMenu, so it gets no host of
    // its own and stands beside the first as a second holder of the pause.
    second.player = 1;
    const ObjectWeak other = system->Create<UiPause_Offline>(second);
    Frame();
    // The scene's flag is a single bit and looks the same for one menu or two. Only the count
    // tells that two hold it.
    EXPECT_EQ(ui::MenuPauseCount(), 2);
    ObjectWeak first = menu->GetWeakSelf();
    ui::CloseAndRelease(first);
    Frames(10);
    EXPECT_EQ(CountOpen<UiPause_Base>(), 1) << "one of the two closed";
    EXPECT_TRUE(scene->IsPaused()) << "the other one still holds the pause";
    // Still a single entry: neither the second menu's opening nor the first one's close was
    // reported as a change.
    EXPECT_EQ(watch.changes, std::vector<bool>{true});
    // `other` is const, so it is copied into a handle that the call may change.
    ObjectWeak last = other;
    ui::CloseAndRelease(last);
    Frames(10);
    EXPECT_EQ(CountOpen<UiPause_Base>(), 0);
    EXPECT_FALSE(scene->IsPaused());
    EXPECT_EQ(scene->GetPauseFlags(), 0u);
    EXPECT_EQ((watch.changes), (std::vector<bool>{true, false}));
    // Online modes mask the menus' bit out: the world runs on.
    scene->SetPauseMask(~ui::kMenuPauseBit);
    ASSERT_NE(Pause(), nullptr);
    // The flag is still raised, but the mask has this bit cleared, so flag and mask have no bit in
    // common and IsPaused is false. The menu does not need to know the mode.
    EXPECT_EQ(scene->GetPauseFlags(), ui::kMenuPauseBit);
    EXPECT_FALSE(scene->IsPaused());
}

TEST_F(PauseMenusTest, RetryNoChangesNothingYesEndsTheMissionOneUpdateAfterTheQuestionWent) {
    MissionMgr* missions = MissionMgr::CreateInstance();
    ASSERT_NE(missions, nullptr);
    // The test provides no script of this name. It needs just a mission object that can take an
    // exit result, and the assert below makes sure there is one.
    missions->CreateMission(u"app:/none.bvm");
    ASSERT_NE(missions->GetMission(), nullptr);
    UiPause_Base* menu = Pause();
    ASSERT_NE(menu, nullptr);
    // An update without input, so that the opening press is released before the cursor is used.
    Frame();
    Down(1);
    Frame(xgs::kUiDecide);
    Frame();
    UiCommonDialog_Message* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetMessage(), u"[Pause_ConfirmRetry]");
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    EXPECT_EQ(question->GetInputGroup(), 0) << "the pausing player answers";
    Frames(8);
    Frame(xgs::kUiDecide);  // No
    Frames(10);
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);
    // Exit code 0 means that nothing has been chosen yet; after No the menu must be as it was
    // before the question.
    EXPECT_EQ(menu->GetExitCode(), 0);
    EXPECT_FALSE(menu->closing);
    EXPECT_TRUE(scene->IsPaused());

    // No Down this time: the menu's cursor has stayed on Retry.
    Frame(xgs::kUiDecide);  // Retry again
    Frame();
    // Fetched anew, because the first question is gone and the old pointer must not be used.
    question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    Frames(8);
    // The cursor starts at 1, on No, so one step left reaches Yes.
    Frame(0, xgs::kUiLeft);
    Frame(xgs::kUiDecide);  // Yes
    int updates = 0;
    // Both waiting loops share one counter, the first ending at 30 and the second at 60, so a menu
    // that never finishes fails the test instead of hanging it.
    while (updates < 30 && menu->GetExitCode() == 0) {
        Frame();
        ++updates;
    }
    ASSERT_EQ(menu->GetExitCode(), UiPause_Base::kExitRetry);
    // The question folds away first; the mission ends in the update after.
    const ObjectWeak gone = question->GetWeakSelf();
    // Waits on the weak handle, since the raw pointer may no longer be read once the dialog has
    // been freed.
    while (updates < 60 && !gone.Expired()) {
        EXPECT_EQ(missions->GetExitResult(), 0) << "while the question is there";
        EXPECT_FALSE(menu->HasHandedExit());
        Frame();
        ++updates;
    }
    ASSERT_TRUE(gone.Expired());
    // The update that removed the question has not ended the mission yet. The single update below
    // does, with result 3, the exit code that the leader's table lists for Retry.
    EXPECT_EQ(missions->GetExitResult(), 0);
    Frame();
    EXPECT_EQ(missions->GetExitResult(), 3);
    Frames(10);
    EXPECT_EQ(Live<UiPause_Base>(), nullptr);
    EXPECT_FALSE(scene->IsPaused());
}

TEST_F(PauseMenusTest, TheLeadersQuestionsTakeAnyPlayerAndSendTheRequestOnlyWithASession) {
    struct Case {
        const char* name;
        bool game;
        // Steps down from Return: 1 lands on Retry with exit code 3, 2 on Exit with code 2.
        int32_t down;
        int32_t code;
        const char* sent;
    };
    const Case kCases[] = {
        {"retry with a game session", true, 1, 3, "retry;"},
        {"exit with a game session", true, 2, 2, "exit;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        online.game = c.game;
        online.sent.clear();
        UiPause_Base* menu = Pause();
        ASSERT_NE(dynamic_cast<UiPause_OnlineLeader*>(menu), nullptr);
        Frame();
        Down(c.down);
        Frame(xgs::kUiDecide);
        Frame();
        UiCommonDialog_Message* question = Live<UiCommonDialog_Message>();
        ASSERT_NE(question, nullptr);
        // -1 is no player's group, so anyone may answer. The offline menu's question has group 0,
        // the player who paused.
        EXPECT_EQ(question->GetInputGroup(), -1);
        Frames(8);
        Frame(0, xgs::kUiLeft);
        Frame(xgs::kUiDecide);
        Frames(4);
        EXPECT_EQ(menu->GetExitCode(), c.code);
        EXPECT_EQ(online.sent, c.sent);
        system->Clear();
    }
    // A guest leaves the online mission instead.
    online.game = true;
    online.host = false;
    online.sent.clear();
    UiPause_Base* menu = Pause();
    ASSERT_NE(dynamic_cast<UiPause_OnlineMember*>(menu), nullptr);
    Frame();
    // The guest's list has no Retry, so one step already reaches Pause_ExitLobby.
    Down(1);
    Frame(xgs::kUiDecide);
    Frame();
    ASSERT_NE(Live<UiCommonDialog_Message>(), nullptr);
    EXPECT_EQ(Live<UiCommonDialog_Message>()->GetMessage(), u"Leave the game?");
    Frames(8);
    Frame(0, xgs::kUiLeft);
    Frame(xgs::kUiDecide);
    Frames(4);
    // "leave room;" shows that the link was called with true, so the guest gives up the room as
    // well as the mission.
    EXPECT_EQ(online.sent, "leave room;");
    // The guest's exit goes through the link alone; the menu keeps 0 and hands the mission no
    // result.
    EXPECT_EQ(menu->GetExitCode(), 0);
}

TEST_F(PauseMenusTest, OptionOpensTheScreenOfItsNameAndClosingTheMenuClosesIt) {
    struct Case {
        const char* name;
        uint8_t pad;
        int32_t player;
        const char16_t* screen;
        int32_t expectPlayer;
    };
    // The keyboard's own screen is chosen only for player 0 with the pad scheme off. Player 1 gets
    // the ordinary screen even when the scheme is 0.
    const Case kCases[] = {
        {"player 0 with a pad", 1, 0, kOptionScreen, 0},
        {"player 0 on the keyboard", 0, 0, kOptionForKeyboardScreen, 0},
        {"player 1 on the keyboard scheme", 0, 1, kOptionScreen, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Otherwise the "no screen" line of an earlier case could satisfy the check in this one.
        ClearTrace();
        xgs::controller::UsePadScheme = c.pad;
        // No screen answers to the name yet: nothing opens, the menu stays.
        UiPause_Base* menu = Pause(c.player);
        ASSERT_NE(menu, nullptr);
        Frame();
        Down(3);
        Frame(xgs::kUiDecide);
        Frames(2);
        EXPECT_EQ(Live<OptionStandIn>(), nullptr);
        // The name is narrowed unit by unit, which is good enough for plain ASCII names.
        EXPECT_TRUE(Traced("UiPause( no screen " + std::string(c.screen, c.screen + std::char_traits<char16_t>::length(c.screen)) +
                           " for player " + std::to_string(c.expectPlayer) + " )"));
        EXPECT_FALSE(menu->closing);
        // With a factory of that name the screen opens with the player.
        system->Factories().Register(tpk::ut::MakeShared<OptionFactory>(c.screen));
        // The cursor is still on Option, so the same press is repeated without moving.
        Frame(xgs::kUiDecide);
        Frames(2);
        OptionStandIn* option = Live<OptionStandIn>();
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->player, c.expectPlayer);
        EXPECT_EQ(option->header, 0) << "no menu bars over the pause";
        // Cancel on the menu closes the option screen with it.
        Frame(xgs::kUiCancel);
        Frames(10);
        EXPECT_EQ(Live<OptionStandIn>(), nullptr);
        EXPECT_EQ(Live<UiPause_Base>(), nullptr);
        system->Clear();
        // Drops the registered factory. The first and third cases use the same screen name, and
        // without this the third would open a screen where it expects none.
        system->Factories() = xgs::ui::ObjectFactoryMap();
    }
}

TEST_F(PauseMenusTest, TheHostClosesWhenPausingIsBarredOrTheSessionChanges) {
    struct Case {
        const char* name;
        bool barred;
        int32_t state;
    };
    for (const Case& c : {Case{"pausing barred", true, 0}, Case{"a peer's request", false, 4}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Pause(), nullptr);
        Frames(3);
        game.allowed = !c.barred;
        online.state = c.state;
        // Time enough for the host to notice the change and for both it and the menu to go. No key
        // is pressed.
        Frames(12);
        EXPECT_EQ(Live<UiPause_Main>(), nullptr);
        EXPECT_EQ(Live<UiPause_Base>(), nullptr);
        EXPECT_FALSE(scene->IsPaused());
        // Both values go back before the next case, whose Pause() needs pausing allowed and a
        // quiet session to get a menu at all.
        game.allowed = true;
        online.state = 0;
        system->Clear();
    }
}

TEST_F(PauseMenusTest, ThePressThatClosedAMenuOpensNoneInThatFrameOrTheNext) {
    UiPause_Base* menu = Pause();
    ASSERT_NE(menu, nullptr);
    Frame();
    // The clock stays at 200 through the whole slide-out, so the release of the pause falls in
    // frame 200 however many updates it takes.
    g_frame = 200;
    Frame(xgs::kUiMenu);
    // Still sliding out: the request is held, a press opens nothing more.
    EXPECT_TRUE(ui::OpenPauseMenu(0));
    Frame();
    EXPECT_EQ(CountOpen<UiPause_Main>(), 1) << "no second host";
    int frames = 0;
    // Waits for the count and not for the menu object, since the refused frames run from the
    // release of the pause.
    while (frames < 30 && ui::MenuPauseCount() > 0) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(ui::MenuPauseCount(), 0);
    // Released in frame 200: no menu in frames 200 and 201, one in 202.
    for (int64_t frame : {200, 201}) {
        g_frame = frame;
        EXPECT_TRUE(ui::OpenPauseMenu(0)) << "the input is taken";
        Frame();
        EXPECT_EQ(CountOpen<UiPause_Main>(), 0) << frame;
    }
    EXPECT_TRUE(Traced("UiPause_Main( the pause input that closed a menu opens none )"));
    // The first frame past the refused pair. The clock is the only thing that changed since the
    // last refusal.
    g_frame = 202;
    EXPECT_TRUE(ui::OpenPauseMenu(0));
    Frame();
    EXPECT_EQ(CountOpen<UiPause_Main>(), 1);
}

}  // namespace pause_menus_test
