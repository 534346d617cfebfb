// The mission-failed dialogs over a fake online link: the host's window and
// its two buttons, the answer written, called back and sent to the peers
// only by a host, a session change that closes it unanswered; the guest's
// notice, its leave question on Start, Yes that leaves and No that stays,
// and a session change that closes it with its children.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DialogRig.h"
#include "flow/host/FlowOnlineLink.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_MissionFailed.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

// Drives the host's and the guest's dialogs frame by frame against a link that only counts what it
// is asked to send. The fixture registers the link before a test and withdraws it afterwards; a
// test sets the link's flags or its session state, runs frames, then compares the shared record,
// the callback's copy and the link's counters. This comparison stands outside the test namespace,
// beside the result type, so that the test macros find it by argument lookup.
inline bool operator==(const MissionFailedResult& a, const MissionFailedResult& b) {
    return a.decided == b.decided && a.answer == b.answer;
}

namespace mission_failed_test {

using Client = UiCommonDialog_MissionFailed_Client;
using Host = UiCommonDialog_MissionFailed;
using xgs::ui::ObjectWeak;

// Answers the dialogs' questions from plain fields and counts their requests, so a test can change
// the session between two frames and see what was sent.
class FakeLink final : public FlowOnlineLink {
public:
    bool IsHost() const override { return host; }
    bool HasGameSession() const override { return game; }
    bool HasRoomSession() const override { return room; }
    int32_t GetSessionState() const override { return state; }
    void SendMissionRetryRequest() override { ++retries; }
    void SendMissionExitRequest() override { ++exits; }
    void RequestMissionExit(bool leaveRoom) override {
        ++leaves;
        // Keeps the argument of the last call; leaves tells whether there was one at all.
        leftRoom = leaveRoom;
    }
    // As created the link is offline: it calls itself the host but has neither a game nor a room
    // session, so an answer sends nothing.
    bool host = true, game = false, room = false, leftRoom = false;
    // A test plays a session change by setting state from 0 to another value while a dialog is
    // open.
    int32_t state = 0, retries = 0, exits = 0, leaves = 0;
};

// What the host's callback saw. The result is copied, so it can be compared after the dialog has
// gone.
struct Called {
    int32_t count = 0;
    MissionFailedResult last;
    void* context = nullptr;
};

class MissionFailedTest : public dialogrig::DialogTest {
protected:
    // The base builds the UI system first; the link has to be in place before a test creates a
    // dialog.
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        SetFlowOnlineLink(&link);
    }
    // The link is a member of the fixture and dies with it, so it is withdrawn here; otherwise the
    // next test would start with a pointer to a dead object.
    void TearDown() override {
        SetFlowOnlineLink(nullptr);
        dialogrig::DialogTest::TearDown();
    }
    template <typename Dialog>
    static Dialog* Get(const ObjectWeak& weak) {
        // Gives a raw pointer that does not keep the dialog alive: use it only while the handle
        // has not expired, and fetch it again for a new dialog.
        return xgs::ui::LockAs<Dialog>(weak).object;
    }
    // The host's dialog with a shared record and a callback into `called`.
    ObjectWeak OpenHost(std::shared_ptr<MissionFailedResult>& record, Called& called) {
        Host::InitParam param;
        record = std::make_shared<MissionFailedResult>();
        param.result = record;
        param.callback = [&called](const MissionFailedResult* result, void* context) {
            ++called.count;
            called.last = *result;
            called.context = context;
        };
        param.context = &called;
        return system->Create<Host>(param);
    }

    FakeLink link;
};

TEST_F(MissionFailedTest, TheHostsWindowHoldsRetryAndExitBelowTheMiddle) {
    Called called;
    std::shared_ptr<MissionFailedResult> record;
    const ObjectWeak weak = OpenHost(record, called);
    Host* dialog = Get<Host>(weak);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetKind(), 2);
    EXPECT_EQ(dialog->GetLayer(), 3);
    EXPECT_EQ(dialog->GetSpaceMode(), 2);
    // The window is centred on its position, and the position's y of 150 moves it off the screen's
    // middle.
    const ui::FrameBase::Rect& rect = *dialog->GetRect();
    EXPECT_EQ((std::vector<int32_t>{rect.x, rect.y, rect.width, rect.height}),
              (std::vector<int32_t>{-300, -90, 600, 180}));
    const tpk::mt::Matrix& at = dialog->GetTransform();
    EXPECT_EQ((std::vector<float>{at.m[3][0], at.m[3][1], at.m[3][2]}), (std::vector<float>{0.0f, 150.0f, -800.0f}));
    const UiCursor_Model& cursor = dialog->GetCursor();
    ASSERT_EQ(cursor.ItemCount(), 2u);
    EXPECT_EQ(cursor.GetButton(0).label, u"Retry");
    EXPECT_EQ(cursor.GetButton(1).label, u"Exit");
    // The buttons are placed from the window's corner: 50 + 200 + 100 + 200 + 50 fills the width
    // of 600, and (180 - 64) / 2 = 58 centres them in the height.
    const ui::CursorBase::Rect retry = cursor.GetItem(0)->rect, exit = cursor.GetItem(1)->rect;
    EXPECT_EQ((std::vector<int32_t>{retry.x, retry.y, retry.width, retry.height}),
              (std::vector<int32_t>{50, 58, 200, 64}));
    EXPECT_EQ((std::vector<int32_t>{exit.x, exit.y, exit.width, exit.height}),
              (std::vector<int32_t>{350, 58, 200, 64}));
    EXPECT_EQ(cursor.GetIndex(), 0) << "Retry first";
    EXPECT_EQ(cursor.GetModelScale(), 30.0f);
    EXPECT_EQ(cursor.GetParam().maxLabelWidth, 200);
    // Centres the label in the 64-high button. A label 25 high gives 32 - 12.5 = 19.5, cut to 19.
    // It is measured with letter spacing 0, not with the dialogs' usual 3.
    EXPECT_EQ(cursor.GetParam().labelOffsetY,
              static_cast<int32_t>(std::trunc(32.0f - Height(u"Retry", 0.0f) * 0.5f)));
    EXPECT_EQ(*record, (MissionFailedResult{})) << "nothing answered yet";
}

TEST_F(MissionFailedTest, TheAnswerIsWrittenCalledBackAndSentOnlyByAHost) {
    struct Case {
        const char* name;
        bool game, room, host;
        uint32_t move;  // the repeat word before decide
        int32_t answer;
        int32_t retries, exits;
    };
    // Sending takes a session, game or room, and the host's role: the guest has both sessions and
    // still sends nothing, and the offline cases are host without a session. Left at Retry does
    // not wrap round to Exit, or the answer would be 2.
    const Case kCases[] = {
        {"offline Exit: nothing sent", false, false, true, xgs::kUiRight, 2, 0, 0},
        {"offline Retry", false, false, true, 0, 1, 0, 0},
        {"hosting the game Retry: one retry request", true, false, true, 0, 1, 1, 0},
        {"hosting the room Exit: one exit request", false, true, true, xgs::kUiRight, 2, 0, 1},
        {"a guest's decision is sent nowhere", true, true, false, 0, 1, 0, 0},
        {"Left stops at Retry", false, false, true, xgs::kUiLeft, 1, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Assigns new values to the same object, so the counters start at zero and the registered
        // address stays valid.
        link = FakeLink{};
        link.game = c.game;
        link.room = c.room;
        link.host = c.host;
        Called called;
        std::shared_ptr<MissionFailedResult> record;
        const ObjectWeak weak = OpenHost(record, called);
        Frame();
        // A move of 0 is simply an idle frame, so all cases run the same number of frames.
        Frame(0, c.move);
        Frame();
        // Moving the selection alone must not answer.
        EXPECT_EQ(called.count, 0);
        Frame(xgs::kUiDecide);
        // At once, with the press.
        EXPECT_EQ(*record, (MissionFailedResult{1, c.answer}));
        EXPECT_EQ(called.count, 1);
        EXPECT_EQ(called.last, (MissionFailedResult{1, c.answer}));
        EXPECT_EQ(called.context, &called);
        EXPECT_EQ(link.retries, c.retries);
        EXPECT_EQ(link.exits, c.exits);
        // A second decide while the window folds away; the count and the sum below show that it
        // neither answers nor sends again.
        Frame(xgs::kUiDecide);
        Frames(20);
        EXPECT_TRUE(weak.Expired()) << "folded away";
        EXPECT_EQ(called.count, 1) << "answered once";
        EXPECT_EQ(link.retries + link.exits, c.retries + c.exits);
    }
}

TEST_F(MissionFailedTest, ASessionChangeClosesTheHostsDialogUnanswered) {
    Called called;
    std::shared_ptr<MissionFailedResult> record;
    const ObjectWeak weak = OpenHost(record, called);
    Frames(3);
    // The state changes in the same frame as a decide, so the test also settles which of them
    // wins: the dialog closes and the press is lost.
    link.state = 3;
    Frame(xgs::kUiDecide);
    Frames(20);
    EXPECT_TRUE(weak.Expired());
    EXPECT_EQ(called.count, 0);
    EXPECT_EQ(*record, (MissionFailedResult{}));
}

TEST_F(MissionFailedTest, TheGuestWaitsAsksOnStartAndLeavesOnYesOnly) {
    auto record = std::make_shared<MissionFailedResult>();
    Client::InitParam param;
    param.result = record;
    const ObjectWeak weak = system->Create<Client>(param);
    Client* client = Get<Client>(weak);
    ASSERT_NE(client, nullptr);
    // The guest's own rectangle covers the whole screen; the visible text belongs to the notice, a
    // dialog of its own.
    EXPECT_EQ(client->GetRect()->width, ui::GetScreenSize().width);
    EXPECT_EQ(client->GetRect()->height, ui::GetScreenSize().height);
    auto* notice = Get<UiCommonDialog_ProcessWait>(client->GetNotice());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetMessage(), u"The host decides");
    EXPECT_EQ(notice->GetTransform().m[3][1], 75.0f);
    Frames(3);
    EXPECT_TRUE(client->GetQuestion().Expired());

    // Start asks; No keeps everything open.
    Frame(xgs::kUiMenu);
    auto* question = Get<UiCommonDialog_Message>(client->GetQuestion());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetMessage(), u"Leave the game?");
    // The decide that follows therefore means No, and the client has to survive it.
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    Frames(2);
    Frame(xgs::kUiDecide);
    Frames(20);
    EXPECT_TRUE(client->GetQuestion().Expired()) << "the question folded away";
    EXPECT_FALSE(weak.Expired());
    EXPECT_FALSE(client->GetNotice().Expired());
    EXPECT_EQ(link.leaves, 0);

    // Start again, Yes: the link leaves the mission and the room, and the
    // client goes with its notice.
    Frame(xgs::kUiMenu);
    // The first question is gone and its pointer with it, so the new one is fetched again.
    question = Get<UiCommonDialog_Message>(client->GetQuestion());
    ASSERT_NE(question, nullptr);
    // The client will be destroyed, so its notice can no longer be asked for afterwards; a copy of
    // the weak handle is taken while it lives.
    const ObjectWeak noticeWeak = client->GetNotice();
    Frames(2);
    // Moves from No, index 1, to Yes, index 0, before the decide.
    Frame(0, xgs::kUiLeft);
    Frame(xgs::kUiDecide);
    Frames(20);
    EXPECT_EQ(link.leaves, 1);
    EXPECT_TRUE(link.leftRoom);
    EXPECT_TRUE(weak.Expired());
    EXPECT_TRUE(noticeWeak.Expired());
    // The record was handed over at creation, yet leaving by Yes goes through the link alone.
    EXPECT_EQ(*record, (MissionFailedResult{})) << "a guest never answers";
}

TEST_F(MissionFailedTest, ASessionChangeClosesTheGuestsDialogItsNoticeAndItsQuestion) {
    Client::InitParam param;
    const ObjectWeak weak = system->Create<Client>(param);
    Client* client = Get<Client>(weak);
    ASSERT_NE(client, nullptr);
    Frames(2);
    Frame(xgs::kUiMenu);
    // Both handles are copied now because client points to nothing once the dialog has closed.
    const ObjectWeak notice = client->GetNotice(), question = client->GetQuestion();
    ASSERT_FALSE(question.Expired());
    Frames(2);
    link.state = 3;
    Frames(20);
    EXPECT_TRUE(weak.Expired());
    EXPECT_TRUE(notice.Expired());
    EXPECT_TRUE(question.Expired());
    // Closing on a session change is not leaving: the link gets no request to exit.
    EXPECT_EQ(link.leaves, 0);
}

}  // namespace mission_failed_test
