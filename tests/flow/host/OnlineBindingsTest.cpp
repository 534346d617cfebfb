// The online functions of the game-flow script: offline they answer at once
// and start nothing; online the synchronisation points wait for their
// module and fail when it could not be started or ends with a non-zero value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlowHostRig.h"
#include "flow/host/FlowOnlineLink.h"

namespace {

using flowrig::Logged;

// The test plays the module: the operation stays unfinished until finished is set by hand, and
// exitValue is what the sync point then judges.
class HeldSync : public FlowSyncOperation {
public:
    bool IsFinished() override { return finished; }
    int32_t ExitValue() override { return exitValue; }
    bool finished = false;
    int32_t exitValue = 0;
};

class FakeOnline : public FlowOnlineLink {
public:
    bool HasRoomSession() const override { return inRoom; }
    // The request is recorded before next is returned, so a start that fails, with next null, is
    // counted too.
    std::shared_ptr<FlowSyncOperation> StartSync(const char16_t* moduleType) override {
        started.push_back(moduleType);
        return next;
    }
    bool inRoom = false;
    std::shared_ptr<HeldSync> next;
    std::vector<std::u16string> started;
};

class OnlineBindingsTest : public flowrig::FlowHostTest {
protected:
    void SetUp() override {
        flowrig::FlowHostTest::SetUp();
        SetFlowOnlineLink(&m_online);
    }
    // The link points at m_online, a member of this fixture, so it is cleared while that object
    // still exists.
    void TearDown() override {
        SetFlowOnlineLink(nullptr);
        flowrig::FlowHostTest::TearDown();
    }
    FakeOnline m_online;
};

// The link is set but inRoom stays false, which is what counts as offline here. Both sync points
// answer 1 without asking for a module, and Network_PreCheck overwrites o, so the 9 comes out as
// 0.
TEST_F(OnlineBindingsTest, OfflineEverythingAnswersAtOnceAndStartsNothing) {
    ASSERT_TRUE(RunMain("log(Network_Wait_MissionSync() ? 1 : 0); log(Network_Wait_ResultSync() ? 1 : 0);"
                        "log(GetInvitationMode()); log(Network_GetChatRestrictType()); int o = 9;"
                        "log(Network_PreCheck(o)); log(o); log(Network_Begin()); log(Network_NameCheck());"
                        "Network_Search_Wait(); Network_Session_End(); log(Network_IsRoomJoined() ? 1 : 0);"
                        "log(Network_IsRoomConnected() ? 1 : 0);"));
    Steps(1);
    EXPECT_EQ(Logged(), (std::vector<int32_t>{1, 1, -1, 0, 0, 0, 2, 2, 0, 0}));
    EXPECT_TRUE(m_online.started.empty());
}

TEST_F(OnlineBindingsTest, OnlineASyncPointWaitsForItsModule) {
    struct Case {
        const char* name;
        bool starts;
        int32_t exitValue;
        int32_t answer;
    };
    const Case kCases[] = {
        {"ends with 0", true, 0, 1},
        {"ends with a failure", true, 3, 0},
        {"no module of that type", false, 0, 0},
    };
    m_online.inRoom = true;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_online.started.clear();
        m_online.next = c.starts ? std::make_shared<HeldSync>() : nullptr;
        // One host serves all the cases and syncRequest belongs to it, so the result is zeroed to
        // keep one case's outcome out of the next.
        m_host->syncRequest.result = 0;
        Logged().clear();
        ASSERT_TRUE(RunMain("log(Network_Wait_MissionSync() ? 1 : 0);"));
        // Two steps but a single recorded start: the second step only asks the running module
        // again. Without a module the answer is already there after these steps.
        Steps(2);
        EXPECT_EQ(m_online.started, std::vector<std::u16string>{u"Sync_MissionStart"});
        if (c.starts) {
            EXPECT_TRUE(Logged().empty());
            // The exit value is set before finished, so it is in place when the next step finds
            // the operation done. 0 becomes the answer 1, and 3 becomes 0.
            m_online.next->exitValue = c.exitValue;
            m_online.next->finished = true;
            Steps(1);
        }
        EXPECT_EQ(Logged(), std::vector<int32_t>{c.answer});
    }
}

}  // namespace
