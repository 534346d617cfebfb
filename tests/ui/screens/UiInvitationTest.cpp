// The invitation screens over a fake online link: the accepted message that
// decides itself after 6 seconds and then asks for the restart, the failed
// message without one, and the join screen's result codes (no record or no
// lobby session 1, chat refused 3, content refused 4, joined 0, a refusal
// with the retry mark tried once more, then 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/host/FlowOnlineLink.h"
#include "flow/store/StoreInvitation.h"
#include "script/mission/MissionNatives.h"
#include "tests/ui/framework/dialogs/DialogRig.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/screens/UiInvitation.h"

namespace invitation_test {

using xgs::ui::ObjectWeak;

// Answers from plain public fields that a test sets before it opens a screen. What the screen asks
// for is kept in started, so a test can check both how often a join was begun and for which lobby.
class FakeLink : public FlowOnlineLink {
public:
    std::vector<uint8_t> TakenInvitation() const override { return record; }
    bool HasLobbySession() const override { return lobbySession; }
    bool IsChatEnabled() const override { return chatAllowed; }
    bool IsUgcEnabled() const override { return ugcAllowed; }
    // Accepts each request, so the outcome of a join comes from PollInviteJoin alone.
    bool StartInviteJoin(uint64_t lobbyId) override {
        started.push_back(lobbyId);
        return true;
    }
    // Takes one scripted answer per call from the front of polls. Once the list is empty the join
    // keeps reporting that it runs, so loops that wait for an end need their own frame limit.
    int32_t PollInviteJoin() override {
        if (polls.empty()) return kInviteRunning;
        const int32_t answer = polls.front();
        polls.erase(polls.begin());
        return answer;
    }
    // Reading clears the mark: after one set it answers true once, then false until a test sets it
    // again. The retry cases depend on this.
    bool TakeInviteRetryMark() override {
        const bool was = retryMark;
        retryMark = false;
        return was;
    }

    std::vector<uint8_t> record;
    bool lobbySession = true;
    bool chatAllowed = true;
    bool ugcAllowed = true;
    bool retryMark = false;
    std::vector<int32_t> polls;
    std::vector<uint64_t> started;
};

// A lobby's record: chat and content switched as given, game mode 3.
std::vector<uint8_t> Lobby(int16_t chat, int16_t ugc) {
    InvitationRecord record;
    record.lobbyId = 0x1100000000000042ull;
    // Slot 0 carries chat and slot 4 content; slot 1 is the game mode that the join reads back as
    // 3. Lobby(0, 1), for example, gives 0, 3, 4, 0, 1, 0, 0: chat off, content on.
    record.values = {chat, 3, 4, 0, ugc, 0, 0};
    return record.ToBytes();
}

class UiInvitationTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        datakit::TpoWriter table;
        for (const auto& [key, text] : kInvitationTexts) table.Add(key, datakit::TpoNode::String(text));
        // The bytes live in a member because the registration below receives a bare pointer and a
        // length; a local buffer would be gone when SetUp returns.
        m_texts = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/Invitation.txt_tpo"), m_texts.data(), m_texts.size()));
        // The global link points into this fixture, so TearDown sets it back to null before the
        // fixture is destroyed.
        SetFlowOnlineLink(&link);
        // No case expects -7, so reading it back means that no screen has written an exit code
        // yet.
        GetMissionGlobals().uiExitCode = -7;
    }
    void TearDown() override {
        SetFlowOnlineLink(nullptr);
        dialogrig::DialogTest::TearDown();
    }
    ObjectWeak OpenInvitation(bool pending) {
        UiInvitation::InitParam param;
        // The answer is captured by value because the callback can outlive this call. It comes
        // back as IsTakenOver: true in the accepted test, false in the failed one.
        param.take = [pending] { return pending; };
        param.accept = [this] { ++reboots; };
        return system->Create<UiInvitation>(param);
    }
    ObjectWeak OpenJoin() {
        xgs::ui::ObjectInitParamBase param;
        return system->Create<UiInvitationJoin>(param);
    }
    static int32_t ExitCode() { return GetMissionGlobals().uiExitCode; }

    // Each key has its own text, so comparing a dialog's message also proves which key the screen
    // chose.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kInvitationTexts = {
        {u"Sys_InviteAccepted", u"Accepted"},
        {u"Sys_JoinGameAccepted", u"Joined"},
        {u"Sys_InviteFailed", u"Invite failed"},
        {u"Sys_JoinGameFailed", u"Join failed"},
        {u"RoomCreate_Join", u"Joining"},
    };

    FakeLink link;
    int reboots = 0;
    std::vector<uint8_t> m_texts;
};

TEST_F(UiInvitationTest, TheAcceptedMessageDecidesAfterSixSecondsAndThenAsksForTheRestart) {
    link.record = Lobby(0, 0);
    const ObjectWeak weak = OpenInvitation(true);
    auto screen = xgs::ui::LockAs<UiInvitation>(weak);
    ASSERT_NE(screen.object, nullptr);
    EXPECT_EQ(screen.object->GetKind(), 6);
    EXPECT_EQ(screen.object->GetLayer(), 7);
    EXPECT_TRUE(screen.object->IsTakenOver());
    EXPECT_TRUE(screen.object->IsLobbyInvitation());
    const ObjectWeak dialogWeak = screen.object->GetDialog();
    // Gives up the test's own hold before any frame runs. From here only weak handles watch the
    // screen, so the later Expired checks are not held back by the test.
    screen = {};
    auto* dialog = xgs::ui::LockAs<UiCommonDialog_Message>(dialogWeak).object;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetKind(), 6);
    EXPECT_EQ(dialog->GetMessage(), u"Accepted");
    EXPECT_TRUE(dialog->GetTitle().empty());
    Frames(3);
    // Stops just short of the limit; the further 0.2 seconds below bring the advanced time to 6.1
    // and so past 6.
    AdvanceSeconds(5.9);
    Frames(3);
    EXPECT_EQ(reboots, 0) << "not before 6 seconds";
    EXPECT_FALSE(dialogWeak.Expired());
    AdvanceSeconds(0.2);
    // Leaves up to 20 frames for the decision to reach the callback and stops at the first call.
    // The next loop runs on while both objects close, which is where a second call would show up
    // in reboots.
    for (int i = 0; i < 20 && reboots == 0; ++i) Frame();
    EXPECT_EQ(reboots, 1);
    for (int i = 0; i < 30 && !(weak.Expired() && dialogWeak.Expired()); ++i) Frame();
    EXPECT_TRUE(weak.Expired());
    EXPECT_TRUE(dialogWeak.Expired()) << "folded away";
    EXPECT_EQ(reboots, 1) << "asked once";
}

TEST_F(UiInvitationTest, AVanishedInvitationShowsTheFailedTextWithoutATimeLimitAndNoRestart) {
    // With an empty record the screen does not count as a lobby invitation, and the message is the
    // join wording, "Join failed", not "Invite failed".
    link.record.clear();
    const ObjectWeak weak = OpenInvitation(false);
    auto screen = xgs::ui::LockAs<UiInvitation>(weak);
    ASSERT_NE(screen.object, nullptr);
    EXPECT_FALSE(screen.object->IsTakenOver());
    EXPECT_FALSE(screen.object->IsLobbyInvitation());
    const ObjectWeak dialogWeak = screen.object->GetDialog();
    screen = {};
    auto* dialog = xgs::ui::LockAs<UiCommonDialog_Message>(dialogWeak).object;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetMessage(), u"Join failed");
    Frames(3);
    // Five times the accepted message's 6 seconds, and the dialog must still be open; only the
    // decide key below ends it.
    AdvanceSeconds(30.0);
    Frames(3);
    EXPECT_FALSE(dialogWeak.Expired()) << "no time limit";
    Frame(xgs::kUiDecide);
    for (int i = 0; i < 20 && !weak.Expired(); ++i) Frame();
    EXPECT_TRUE(weak.Expired());
    EXPECT_EQ(reboots, 0);
}

TEST_F(UiInvitationTest, TheJoinEndsAtOnceWhenItCannotOrMayNotJoin) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        bool lobbySession, chatAllowed, ugcAllowed;
        int32_t result;
    };
    // The rows also fix the order of the checks. Without a session the result is kFailed although
    // chat and content are refused too, so the session comes first. With both switched on and both
    // refused, chat wins. With chat off in the record, its refusal does not count and content
    // decides.
    const Case kCases[] = {
        {"no record", {}, true, true, true, UiInvitationJoin::kFailed},
        {"a join-game record", std::vector<uint8_t>(8, 1), true, true, true, UiInvitationJoin::kFailed},
        {"no lobby session", Lobby(1, 1), false, false, false, UiInvitationJoin::kFailed},
        {"chat refused", Lobby(1, 1), true, false, false, UiInvitationJoin::kChatRefused},
        {"content refused", Lobby(0, 1), true, false, false, UiInvitationJoin::kUgcRefused},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        link.record = c.record;
        link.lobbySession = c.lobbySession;
        link.chatAllowed = c.chatAllowed;
        link.ugcAllowed = c.ugcAllowed;
        link.started.clear();
        const ObjectWeak weak = OpenJoin();
        auto join = xgs::ui::LockAs<UiInvitationJoin>(weak);
        ASSERT_NE(join.object, nullptr);
        EXPECT_EQ(join.object->GetResult(), c.result);
        // The wait dialog's handle is fetched while the join is still locked, since both are
        // expected to be gone three frames later.
        const ObjectWeak wait = join.object->GetWaitDialog();
        join = {};
        // No frame has run since the screen was created, so the exit code must already be written
        // during creation.
        EXPECT_EQ(ExitCode(), c.result);
        EXPECT_TRUE(link.started.empty()) << "no network request";
        Frames(3);
        EXPECT_TRUE(weak.Expired());
        EXPECT_TRUE(wait.Expired());
    }
}

TEST_F(UiInvitationTest, ALobbyValueThatIsNoNumberCountsAsOff) {
    EXPECT_EQ(ParseLobbyValue("yes"), 0);
    InvitationRecord record;
    record.values[0] = ParseLobbyValue("on");
    record.values[4] = ParseLobbyValue("");
    link.record = record.ToBytes();
    // The link refuses both, so the join can start only if both values were read as off; a value
    // read as on would end it with a refusal, as in the cases above.
    link.chatAllowed = false;
    link.ugcAllowed = false;
    const ObjectWeak weak = OpenJoin();
    auto join = xgs::ui::LockAs<UiInvitationJoin>(weak);
    ASSERT_NE(join.object, nullptr);
    EXPECT_FALSE(join.object->GetChatFlag());
    EXPECT_FALSE(join.object->GetUgcFlag());
    EXPECT_EQ(join.object->GetResult(), -1) << "neither refusal applies: the join runs";
    EXPECT_EQ(link.started.size(), 1u);
}

TEST_F(UiInvitationTest, TheJoinsOutcomeBecomesTheResultAndAMarkedRefusalIsTriedOnceMore) {
    struct Case {
        const char* name;
        std::vector<int32_t> polls;
        bool retryMark;
        int32_t result;
        size_t starts;
    };
    // In the marked case the first poll answers refused, the mark is taken and a second start
    // follows; the next poll answers joined, giving result 0 after 2 starts. Without the mark the
    // same refusal ends with 2 after a single start.
    const Case kCases[] = {
        {"joined", {FlowOnlineLink::kInviteRunning, FlowOnlineLink::kInviteJoined}, false, 0, 1},
        {"failed", {FlowOnlineLink::kInviteFailed}, false, 1, 1},
        {"refused", {FlowOnlineLink::kInviteRefused}, false, 2, 1},
        {"refused, marked, then joined", {FlowOnlineLink::kInviteRefused, FlowOnlineLink::kInviteJoined}, true, 0, 2},
        // The lobby layer marks again: one retry only, then refused.
        {"refused twice", {FlowOnlineLink::kInviteRefused, FlowOnlineLink::kInviteRefused}, true, 2, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        link.record = Lobby(1, 1);
        link.polls = c.polls;
        link.retryMark = c.retryMark;
        link.started.clear();
        // Reset for each case, because the wait loop below runs only while the code is -7; a
        // result left from the previous case would end it before the first frame.
        GetMissionGlobals().uiExitCode = -7;
        const ObjectWeak weak = OpenJoin();
        auto join = xgs::ui::LockAs<UiInvitationJoin>(weak);
        ASSERT_NE(join.object, nullptr);
        EXPECT_EQ(join.object->GetGameMode(), 3);
        EXPECT_EQ(join.object->GetResult(), -1);
        auto* wait = xgs::ui::LockAs<UiCommonDialog_ProcessWait>(join.object->GetWaitDialog()).object;
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->GetMessage(), u"Joining");
        join = {};
        // The first refusal has used up the mark, so it is set again once the second start is
        // seen. Otherwise the second refusal would find no mark, and the case could not show that
        // a marked one is final too.
        for (int i = 0; i < 10 && ExitCode() == -7; ++i) {
            Frame();
            // Marked again on the second refusal: still no third try.
            if (c.result == 2 && c.retryMark && link.started.size() == 2) link.retryMark = true;
        }
        EXPECT_EQ(ExitCode(), c.result);
        EXPECT_EQ(link.started.size(), c.starts);
        // A retry must ask for the same lobby as the first try.
        for (uint64_t id : link.started) EXPECT_EQ(id, 0x1100000000000042ull);
        Frames(3);
        EXPECT_TRUE(weak.Expired());
    }
}

}  // namespace invitation_test
