// The online room screen over the facade with a fake room (a local and a
// remote member), driven by the pad words of the dialog rig: the menu's
// entries by host and mode, the equipment check, the focus moving to the
// member list, the member action dialog's entries, the mission panel's
// limit lines and scroll, the member rows and the chat log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoomScreensRig.h"
#include "net/screens/UiOnlineRoom_ChatWindow.h"
#include "net/screens/UiOnlineRoom_Main.h"
#include "net/screens/UiOnlineRoom_MemberList.h"
#include "net/screens/UiOnlineRoom_MissionDescription.h"
#include "net/screens/UiOnlineRoom_UserDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

namespace room_main_test {

using netscreens::RoomMemberRow;
using netscreens::UiOnlineRoom_ChatWindow;
using netscreens::UiOnlineRoom_Main;
using netscreens::UiOnlineRoom_MemberList;
using netscreens::UiOnlineRoom_MissionDescription;
using netscreens::UiOnlineRoom_UserDialog;
using networktest::FakeRoom;
using networktest::SmartPtr;
using networktest::Users;

// Shared ground for the tests below: a text table with the weapon slot labels, an optional fake
// room of two members, and helpers that open the room screen and walk its menu. Tests of a single
// panel or of the row builder skip Join and create only what they need.
class RoomMainTest : public room_screens_test::RoomScreensTest {
protected:
    void SetUp() override {
        RoomScreensTest::SetUp();
        // These seven labels are the ones RowsShowOnlyWhatTheTablesHold expects back, such as
        // "Main" for Weapon_Slot1. A changed text here must be changed in that test's cases too.
        datakit::TpoWriter table;
        for (const auto& [key, text] : std::vector<std::pair<const char16_t*, const char16_t*>>{
                 {u"Weapon_Slot1", u"Main"}, {u"Weapon_Slot2", u"Sub"}, {u"Weapon_SlotVehicle", u"Vehicle"},
                 {u"Weapon_Slot1L", u"Left 1"}, {u"Weapon_Slot1R", u"Right 1"}, {u"Weapon_Slot2L", u"Left 2"},
                 {u"Weapon_Slot2R", u"Right 2"}})
            table.Add(key, datakit::TpoNode::String(text));
        m_texts = table.Write(datakit::Endian::Big);
        // The table is registered by pointer and size, so the bytes are kept in a member and must
        // not be resized or reassigned while a test runs.
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/RoomMainTest.txt_tpo"), m_texts.data(), m_texts.size()));
    }
    // The facade with a room of two; the local member hosts when asked.
    void Join(bool localHosts) {
        // The facade has to be started first, because the next statement dereferences it to join
        // the room.
        StartFacade();
        room = networktest::JoinFakeRoom(*network, localHosts, {}, true, local, remote, [this] { WorkerPass(); });
    }
    UiOnlineRoom_Main* OpenRoom() {
        xgs::ui::ObjectInitParamBase param;
        system->CreateObject(UiOnlineRoom_Main::kFactoryName, param);
        // Creation goes through the registered factory name first, and the direct call is made
        // only when that left no live screen. The result can still be null, so every caller
        // asserts it before use.
        if (!Live<UiOnlineRoom_Main>()) system->Create<UiOnlineRoom_Main>();
        Frames(12);
        return Live<UiOnlineRoom_Main>();
    }
    // Collects the enabled entries in ascending order, so a test compares the whole menu at once:
    // {0, 1, 2, 4, 5, 6} means that exactly entry 3 is disabled.
    static std::vector<int32_t> Enabled(const UiOnlineRoom_Main& screen) {
        std::vector<int32_t> entries;
        for (int32_t i = 0; i < UiOnlineRoom_Main::kEntries; ++i)
            if (screen.IsEntryEnabled(i)) entries.push_back(i);
        return entries;
    }
    void MoveTo(UiOnlineRoom_Main& screen, int32_t entry) {
        // One direction press per frame, with the direction chosen anew from the current entry.
        // The bound of 8 makes a target that the cursor skips fail at the assertion below instead
        // of looping forever.
        for (int i = 0; i < 8 && screen.GetCurrentEntry() != entry; ++i)
            Frame(0, screen.GetCurrentEntry() < entry ? xgs::kUiDown : xgs::kUiUp);
        // A fatal failure here returns from this helper only; the calling test goes on unless it
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(screen.GetCurrentEntry(), entry);
    }

    // Filled by JoinFakeRoom, either through Join or directly in the action dialog test, which
    // joins anew for each case. The tests change host flags through the two user handles and read
    // what reached the room from the fake.
    SmartPtr<FakeRoom> room;
    Users::UserPtr local;
    Users::UserPtr remote;

private:
    std::vector<uint8_t> m_texts;
};

TEST_F(RoomMainTest, AGuestNeverHasTheSettingEntryAndGetsItWhenItBecomesHost) {
    ASSERT_NO_FATAL_FAILURE(Join(false));
    UiOnlineRoom_Main* screen = OpenRoom();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Enabled(*screen), (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(screen->GetMemberCount(), 2);
    EXPECT_EQ(screen->GetMemberItems(), 2u);
    // Down from "Room_Equipment" skips the disabled entry.
    MoveTo(*screen, UiOnlineRoom_Main::kEntryEquipment);
    Frame(0, xgs::kUiDown);
    EXPECT_EQ(screen->GetCurrentEntry(), UiOnlineRoom_Main::kEntryStatus);

    // The host leaves the role to this peer: the entry opens without input.
    remote->SetHost(false);
    // Both flags change before the next frame runs, so the screen meets the finished handover and
    // not a room with no host.
    local->SetHost(true);
    FrameWithoutInput();
    EXPECT_EQ(Enabled(*screen), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(screen->GetCurrentEntry(), UiOnlineRoom_Main::kEntryReady) << "a mode change puts the cursor on 0";
}

// Ready is a toggle on entry 0: the first decide starts the vote and narrows the menu, the second
// returns both the vote and the menu to where they were. The entry's label changes with it and is
// read two frames after each press.
TEST_F(RoomMainTest, ReadyLeavesOnlyReadyAndExitAndChoosingItAgainReturnsToNormal) {
    ASSERT_NO_FATAL_FAILURE(Join(true));
    UiOnlineRoom_Main* screen = OpenRoom();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCurrentEntry(), UiOnlineRoom_Main::kEntryReady);
    Frame(xgs::kUiDecide);
    EXPECT_EQ(screen->GetMenuMode(), UiOnlineRoom_Main::kModeReady);
    EXPECT_NE(screen->Vote().GetState(), net::MissionStartVote::kIdle);
    EXPECT_EQ(Enabled(*screen), (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(screen->GetCurrentEntry(), UiOnlineRoom_Main::kEntryReady);
    Frames(2);
    EXPECT_EQ(screen->GetCursor().GetButton(0).label, u"Not ready yet");
    // Down goes to the exit entry only.
    Frame(0, xgs::kUiDown);
    // In ready mode entries 1 to 5 are disabled, so a single press carries the cursor from 0 to 6.
    EXPECT_EQ(screen->GetCurrentEntry(), UiOnlineRoom_Main::kEntryExit);
    Frame(0, xgs::kUiUp);
    Frames(20);
    Frame(xgs::kUiDecide);
    EXPECT_EQ(screen->GetMenuMode(), UiOnlineRoom_Main::kModeNormal);
    EXPECT_EQ(screen->Vote().GetState(), net::MissionStartVote::kIdle);
    Frames(2);
    EXPECT_EQ(screen->GetCursor().GetButton(0).label, u"Ready");
    // The cancel button does nothing here.
    Frame(xgs::kUiCancel);
    Frames(12);
    EXPECT_EQ(Live<UiOnlineRoom_Main>(), screen);
    EXPECT_EQ(CountOpen<UiCommonDialog_Message>(), 0);
}

TEST_F(RoomMainTest, AnOverLimitWeaponNamesItselfOnceAndBlocksTheReadyEntrySilently) {
    // The limit switch, the cap and the level are all set before the screen opens, so it is over
    // the limit from its first check: weapon 1 has level 50 against a cap of 10.
    game.room.values[RoomSettingsRecord::kWeaponLimit] = 1;
    game.weaponCap = 10;
    game.weaponLevel[1] = 50;  // FakeGame's player 0 carries weapons 0 to 3
    ASSERT_NO_FATAL_FAILURE(Join(true));
    UiOnlineRoom_Main* screen = OpenRoom();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsOverLimit());
    EXPECT_EQ(screen->GetOverLimitWeapons(), std::vector<int32_t>{1});
    EXPECT_TRUE(screen->WasErrorShown());
    auto* error = Live<UiCommonDialog_Message>();
    ASSERT_NE(error, nullptr);
    error->AnswerYes();
    Frames(20);
    EXPECT_EQ(CountOpen<UiCommonDialog_Message>(), 0) << "shown once per episode";

    // The trace is emptied so that the sound check below covers this one press and nothing played
    // while the screen opened or the dialog closed.
    ClearTrace();
    Frame(xgs::kUiDecide);
    Frames(2);
    EXPECT_EQ(screen->GetMenuMode(), UiOnlineRoom_Main::kModeNormal);
    EXPECT_EQ(screen->Vote().GetState(), net::MissionStartVote::kIdle);
    EXPECT_FALSE(Traced("ui::PlayMenuSe(決定)"));
    EXPECT_EQ(CountOpen<UiCommonDialog_Message>(), 0);

    // The episode ends, then starts again: the dialog comes back.
    game.weaponLevel[1] = 5;
    // Level 5 is within the cap of 10, which clears both the over-limit state and the shown flag.
    // Without that second reset the next violation would bring up no dialog.
    Frames(2);
    EXPECT_FALSE(screen->IsOverLimit());
    EXPECT_FALSE(screen->WasErrorShown());
    game.weaponLevel[1] = 50;
    Frames(2);
    EXPECT_EQ(CountOpen<UiCommonDialog_Message>(), 1);
}

TEST_F(RoomMainTest, RightThenDecideInOneFrameActsOnTheMemberList) {
    ASSERT_NO_FATAL_FAILURE(Join(false));
    UiOnlineRoom_Main* screen = OpenRoom();
    ASSERT_NE(screen, nullptr);
    // Both words arrive in the same frame. The focus has to move before the decide is handled; in
    // the other order the decide would land on entry 0 and switch the menu to ready mode.
    Frame(xgs::kUiDecide, xgs::kUiRight);
    EXPECT_FALSE(screen->MenuHasFocus());
    EXPECT_EQ(screen->GetMenuMode(), UiOnlineRoom_Main::kModeNormal) << "the ready entry was not chosen";
    FrameWithoutInput();
    auto* dialog = Live<UiOnlineRoom_UserDialog>();
    ASSERT_NE(dialog, nullptr) << "the host's row (a remote member) opened its dialog";
    auto* list = Live<UiOnlineRoom_MemberList>();
    ASSERT_NE(list, nullptr);
    // Frame state 2 marks the row that holds the focus and 0 a row that does not; the checks below
    // follow the 2 from row 0 to row 1 and see it vanish when the menu takes the focus back.
    EXPECT_EQ(list->GetWindow(0)->GetFrameState(), 2);
    EXPECT_EQ(list->GetWindow(1)->GetFrameState(), 0);
    dialog->OnCloseRequest();
    dialog->RequestClose();
    // The dialog gets time to go away before the next press, which is meant for the member list.
    Frames(12);
    Frame(0, xgs::kUiDown);
    EXPECT_EQ(screen->GetCurrentMember(), 1);
    EXPECT_EQ(list->GetWindow(1)->GetFrameState(), 2);
    EXPECT_EQ(list->GetWindow(0)->GetFrameState(), 0);
    Frame(0, xgs::kUiDown);
    EXPECT_EQ(screen->GetCurrentMember(), 1) << "two members, no wrap";
    Frame(0, xgs::kUiLeft);
    EXPECT_TRUE(screen->MenuHasFocus());
    EXPECT_EQ(list->GetWindow(1)->GetFrameState(), 0);
    // Two members: windows 2 and 3 are empty.
    EXPECT_EQ(list->GetWindow(2)->GetRow().valid, 0);
    EXPECT_EQ(list->GetWindow(0)->GetRow().valid, 1);
}

// Opens the action dialog directly, without the room screen, and checks four combinations of host
// role, target member and kick permission. Kick (1) is offered only to a host, on a remote member,
// while kicking is allowed.
TEST_F(RoomMainTest, TheActionDialogOffersWhatTheMemberAndThePeerAllow) {
    struct Case {
        const char* name;
        bool localHosts;
        bool onLocal;
        int32_t kickAllowed;
        // Expected in display order, not sorted: a host who may kick sees {0, 2, 1}, with the kick
        // last.
        std::vector<int32_t> actions;
        // Not a plain multiple of the action count: {0, 2} gives 72 and {0, 2, 1} gives 108, but
        // the local member's single action also has 108.
        int32_t height;
        bool closesAtOnce;
    };
    const Case kCases[] = {
        {"the local member: profile only", true, true, 1, {0}, 108, true},
        {"a guest on a remote member", false, false, 1, {0, 2}, 72, false},
        {"the host, kick allowed", true, false, 1, {0, 2, 1}, 108, false},
        {"the host, start committed", true, false, 0, {0, 2}, 72, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The first case finds no session and starts the facade. Later cases keep that facade and
        // leave the previous room instead, with a worker pass and an update before they join
        // again.
        if (network->GetRoomSession().IsValid()) {
            network->LeaveRoom();
            WorkerPass();
            network->Update();
        } else {
            StartFacade();
        }
        room = networktest::JoinFakeRoom(*network, c.localHosts, {}, true, local, remote, [this] { WorkerPass(); });
        std::vector<int32_t> reported;
        UiOnlineRoom_UserDialog::InitParam param;
        param.user = c.onLocal ? local : remote;
        param.kickAllowed = c.kickAllowed;
        // Records each reported action by reference into this iteration's vector. The dialogs are
        // cleared at the end of the loop body, while that vector is still in scope.
        param.callback = [&reported](const ui::Base::CommonCallbackResult& result, void*) {
            if (const auto* r = result.GetResultAs<UiOnlineRoom_UserDialog::Result>()) reported.push_back(r->action);
        };
        xgs::ui::ObjectWeak weak = system->Create<UiOnlineRoom_UserDialog>(param);
        // Locked straight after creation, with no frame in between, because the local member's
        // dialog already closes by itself and has reported action 0 by then.
        auto dialog = xgs::ui::LockAs<UiOnlineRoom_UserDialog>(weak);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->GetActions(), c.actions);
        EXPECT_EQ(dialog->GetRect()->height, c.height);
        EXPECT_EQ(dialog->IsClosed() || dialog->closing, c.closesAtOnce);
        EXPECT_EQ(reported, c.closesAtOnce ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        system->Clear();
        Frames(1);
    }
}

TEST_F(RoomMainTest, MuteAndKickGoToTheRoomAndAKickAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(Join(true));
    UiOnlineRoom_Main* screen = OpenRoom();
    ASSERT_NE(screen, nullptr);
    // Calls the screen's result handler directly, as if the action dialog had reported a kick, so
    // no pad input is needed to reach the question.
    screen->OnUserDialogResult(UiOnlineRoom_UserDialog::kKick, remote, nullptr);
    FrameWithoutInput();
    auto* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(room->kicks, 0) << "nothing is sent before the answer";
    question->AnswerNo();
    Frames(12);
    EXPECT_EQ(room->kicks, 0);
    screen->OnUserDialogResult(UiOnlineRoom_UserDialog::kKick, remote, nullptr);
    FrameWithoutInput();
    question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    question->AnswerYes();
    // Checked with no frame after the answer: the kick has to reach the room within AnswerYes
    // itself. The count of 1 also shows that the earlier No left nothing pending.
    EXPECT_EQ(room->kicks, 1);
}

// A limit shows a number only when its switch is on and its curve yields a cap; a cap of -1 stands
// for a curve that sets none. Either condition failing gives the unlimited text.
TEST_F(RoomMainTest, TheLimitLinesFollowTheRoomsSwitchesAndTheCurve) {
    game.mission = 2;
    game.difficulty = 1;
    system->Create<UiOnlineRoom_MissionDescription>();
    Frame();
    auto* panel = Live<UiOnlineRoom_MissionDescription>();
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* name;
        bool weaponLimit;
        int32_t weaponCap;
        bool armourLimit;
        int32_t armourCap;
        std::u16string weapon;
        std::u16string armour;
    };
    const Case kCases[] = {
        {"limits off with caps", false, 10, false, 4, u"Weapons: any level", u"Armour: no limit"},
        {"limits on, curves off", true, -1, true, -1, u"Weapons: any level", u"Armour: no limit"},
        // 4 x 1.5 + 200 = 206.
        {"limits on with caps", true, 10, true, 4, u"Weapons up to level 10", u" armour up to 206"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        game.weaponCap = c.weaponCap;
        game.armourCap = c.armourCap;
        // The argument order is armour first, then weapon, the reverse of the fields in Case. Both
        // are plain bools, so a swap would compile unnoticed, and these cases always set the two
        // alike.
        panel->SetLimits(c.armourLimit, c.weaponLimit);
        Frame();
        EXPECT_EQ(panel->GetWeaponLine(), c.weapon);
        // Only a part of the armour line is compared, so text around the expected piece may vary.
        EXPECT_NE(panel->GetArmourLine().find(c.armour), std::u16string::npos) << std::string(
            panel->GetArmourLine().begin(), panel->GetArmourLine().end());
    }
}

TEST_F(RoomMainTest, AMissionChangeResetsTheScrollAndADifficultyChangeDoesNot) {
    game.mission = 2;
    system->Create<UiOnlineRoom_MissionDescription>();
    Frame();
    auto* panel = Live<UiOnlineRoom_MissionDescription>();
    ASSERT_NE(panel, nullptr);
    Frames(2);
    EXPECT_EQ(panel->GetShownMission(), 2);
    panel->SetScroll(40.0f);
    // Same mission, new difficulty: the scroll of 40 must survive. The call after it changes only
    // the mission, which isolates that as the cause of the reset.
    panel->SetMission(2, 3);
    Frames(2);
    EXPECT_EQ(panel->GetScroll(), 40.0f);
    panel->SetMission(3, 3);
    Frames(2);
    EXPECT_EQ(panel->GetShownMission(), 3);
    EXPECT_EQ(panel->GetScroll(), 0.0f);
    // A long text scrolls until its end sits 5 above the area's bottom; a
    // short one not at all.
    EXPECT_EQ(panel->GetMedalMode(), 1);
    panel->MeasureDescription(400.0f);
    // 400 + 15 - 270 = 145. For the text of height 100 the same sum is -155, which is held at 0 so
    // that a short text cannot scroll.
    EXPECT_EQ(panel->GetScrollMax(), 400.0f + 15.0f - 270.0f);
    panel->MeasureDescription(100.0f);
    EXPECT_EQ(panel->GetScrollMax(), 0.0f);
    panel->ToggleMedalPanel();
    Frames(1);
    EXPECT_EQ(panel->GetMedalMode(), 0);
    EXPECT_EQ(panel->GetAreaHeight(), 180.0f);
}

// Feeds member records straight to the row builder, with no screen or room. Slots beyond what the
// class uses stay empty even when the record carries a weapon there, and a class outside 0 to 3
// gets class 0's two labels but no class name.
TEST_F(RoomMainTest, RowsShowOnlyWhatTheTablesHold) {
    struct Case {
        const char* name;
        int32_t soldierClass;
        int32_t weapons[4];
        std::u16string labels[4];
        std::u16string levels[4];
    };
    // Weapon 3 reads "Lv12". The other weapons inside the table read "Lv0", so level 0 is still
    // printed; an empty text means no weapon (-1), an index outside the table (500) or an unused
    // slot.
    game.weaponLevel[3] = 12;
    const Case kCases[] = {
        {"no class yet: class 0's labels, its two slots", -1, {3, 4, 5, 6}, {u"Main", u"Sub", u"", u""}, {u"Lv12", u"Lv0", u"", u""}},
        {"class 2: the vehicle slot", 2, {3, -1, 7, 8}, {u"Main", u"Sub", u"Vehicle", u""}, {u"Lv12", u"", u"Lv0", u""}},
        {"class 3: four slots, one outside the table", 3, {3, 3, 500, 3},
         {u"Left 1", u"Right 1", u"Left 2", u"Right 2"}, {u"Lv12", u"Lv12", u"", u"Lv12"}},
        {"a class outside the table", 7, {3, 3, 3, 3}, {u"Main", u"Sub", u"", u""}, {u"Lv12", u"Lv12", u"", u""}},
    };
    hq::WeaponText closed;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        net::RoomMemberRecord record;
        record.soldierClass = c.soldierClass;
        std::copy(std::begin(c.weapons), std::end(c.weapons), record.weapons);
        record.chatState = 1;
        // The fraction is cut off, not rounded: 42.9 becomes "42%". The negative durability on the
        // next line gives an empty armour text instead of a number.
        record.clearRate = 42.9f;
        record.durability = -1;
        const RoomMemberRow row = netscreens::BuildMemberRow(record, closed);
        if (c.soldierClass < 0 || c.soldierClass > 3) {
            EXPECT_TRUE(row.className.empty());
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(row.slotLabels[k], c.labels[k]) << k;
            EXPECT_EQ(row.weaponLevels[k], c.levels[k]) << k;
        }
        EXPECT_EQ(row.voice, u"Muted");
        EXPECT_EQ(row.clearRate, u"42%");
        EXPECT_TRUE(row.armour.empty());
        EXPECT_EQ(row.valid, 1);
    }
}

TEST_F(RoomMainTest, TheChatLogKeeps64LinesAndFollowsTheNewest) {
    system->Create<UiOnlineRoom_ChatWindow>();
    Frame();
    auto* chat = Live<UiOnlineRoom_ChatWindow>();
    ASSERT_NE(chat, nullptr);
    std::vector<net::ChatLogEntryPtr> log;
    const auto line = [](const std::u16string& text, const std::u16string& sender = u"", const std::u16string& to = u"") {
        auto entry = std::make_shared<net::ChatLogEntry>();
        entry->text = text;
        entry->senderName = sender;
        entry->recipientName = to;
        return net::ChatLogEntryPtr(entry);
    };
    // Stands in for the text measurement: every line is 20 high. With the gap of 4 between lines,
    // line i starts at 24 x i, hence the top of 24 for the second one.
    const auto twenty = [](const std::u16string&) { return 20.0f; };
    log.push_back(line(u"a", u"Host"));
    log.push_back(line(u"b"));
    chat->SyncFrom(log);
    chat->SetScroll(50.0f);
    chat->LayOut(twenty);
    EXPECT_EQ(chat->GetScroll(), 0.0f) << "everything fits";
    EXPECT_EQ(chat->GetLines()[0].text, u"Host：a");
    EXPECT_EQ(chat->GetLines()[1].top, 24.0f);
    EXPECT_EQ(UiOnlineRoom_ChatWindow::FormatMessage(*line(u"hi", u"Ann", u"Bob")), u"Ann：hi＞Bob");

    // 2 + 63 makes 65 entries in the log, one more than the window keeps. The log itself is not
    // trimmed, so log[1] is the oldest entry still shown, compared as the same handle and not just
    // as equal text.
    for (int i = 0; i < 63; ++i) log.push_back(line(u"n"));
    chat->SyncFrom(log);
    ASSERT_EQ(chat->GetMessages().size(), 64u);
    EXPECT_EQ(chat->GetMessages().front(), log[1]) << "the 65th line pushed the first out";
    chat->LayOut(twenty);
    // 64 lines of 24: the last ends at 63 x 24 + 20; the window shows its
    // height less 16.
    const float overflow =
        63.0f * 24.0f + 20.0f - (static_cast<float>(UiOnlineRoom_ChatWindow::kHeight) - 16.0f);
    EXPECT_EQ(chat->GetScroll(), overflow) << "a new line moves the log to its end";
    chat->SetScroll(10.0f);
    chat->LayOut(twenty);
    EXPECT_EQ(chat->GetScroll(), 10.0f) << "scrolled up, no new line";
    chat->SetScroll(5000.0f);
    // The layout limits the scroll at both ends: 5000 comes back to the overflow here, as 50 came
    // back to 0 when everything fitted.
    chat->LayOut(twenty);
    EXPECT_EQ(chat->GetScroll(), overflow);

    // A log without the last seen line: the window starts over from it.
    chat->SyncFrom({line(u"fresh")});
    ASSERT_EQ(chat->GetMessages().size(), 1u);
    EXPECT_EQ(chat->GetMessages().front()->text, u"fresh");
    // The last seen line is now "fresh", which this log lacks as well, so the window starts over
    // once more and ends with one message, the null handle not counted.
    chat->SyncFrom({log.back(), nullptr});
    EXPECT_EQ(chat->GetMessages().size(), 1u) << "empty handles are skipped";
}

TEST_F(RoomMainTest, LeavingAsksWithNoFirstAndALostRoomWaitsForTheScreensFocus) {
    ASSERT_NO_FATAL_FAILURE(Join(false));
    UiOnlineRoom_Main* screen = OpenRoom();
    ASSERT_NE(screen, nullptr);
    MoveTo(*screen, UiOnlineRoom_Main::kEntryExit);
    Frames(20);
    Frame(xgs::kUiDecide);
    FrameWithoutInput();
    auto* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    // The cursor starts on index 1, so a hasty second decide keeps the player in the room.
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    question->AnswerNo();
    Frames(20);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    EXPECT_EQ(Live<UiOnlineRoom_Main>(), screen);

    // The room is lost while the question is open: nothing shows until the
    // room has the input again.
    Frame(xgs::kUiDecide);
    // No movement is needed before this second decide, as answering No left the menu cursor on the
    // exit entry.
    FrameWithoutInput();
    question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    network->GetStateQueue().Request(net::SessionStateQueue::kRoomLost);
    Frames(4);
    // Four frames after the loss the handle is still empty: the notice is held back while the
    // leave question has the input, and appears once that is answered and closed.
    EXPECT_TRUE(screen->GetDisconnectDialog().Expired());
    question->AnswerNo();
    Frames(30);
    ASSERT_FALSE(screen->GetDisconnectDialog().Expired());
    auto lost = xgs::ui::LockAs<UiCommonDialog_Message>(screen->GetDisconnectDialog());
    ASSERT_TRUE(lost);
    // Only confirming the notice sets the exit code; until then the loss alone has not left the
    // screen.
    lost->AnswerYes();
    Frames(2);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiOnlineRoom_Main::kResultLeave);
}

}  // namespace room_main_test
