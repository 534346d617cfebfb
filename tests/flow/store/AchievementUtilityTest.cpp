// The achievements service over our local store: the start-up wait for the
// statistics, unlock requests, and the stored answers that confirm or refuse
// them.
#include "flow/store/AchievementUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// Stands for the game's own unlock flag. It is shared by the tests, so each one that checks it
// sets it to 1 first.
uint8_t g_flag = 0;
// Only "Medal" has a flag here. Names such as "Star" yield null, which lets a test tell the
// looked-up flag from the one passed to UnlockTrophy.
uint8_t* LookUpTestFlag(const std::string& name) { return name == "Medal" ? &g_flag : nullptr; }

class AchievementUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        pal::store::Shutdown();
        ASSERT_TRUE(pal::store::Startup({}));
        AchievementUtility::SetFlagLookup(&LookUpTestFlag);
    }
    // The faults and the lookup are global, so both are reset here. Otherwise a silent store would
    // carry over into the next test's start-up wait.
    void TearDown() override {
        AchievementUtility::DestroyInstance();
        AchievementUtility::SetFlagLookup(nullptr);
        pal::store::SetStatsFaults({});
        pal::store::Shutdown();
    }
    // Replaces the whole set of faults: a switch passed as false is turned off, even if an earlier
    // call had turned it on.
    static void SetFaults(bool refuseRequest, bool refuseSet, bool refuseStore, bool silent) {
        pal::store::StatsFaults faults;
        faults.refuseRequest = refuseRequest;
        faults.refuseSetAchievement = refuseSet;
        faults.refuseStore = refuseStore;
        faults.silent = silent;
        pal::store::SetStatsFaults(faults);
    }
    // Only queues the answer; the service sees it at the next RunCallbacks. Tests can thus post
    // several answers and deliver them in one pump.
    static void Answer(const char* name, uint64_t gameId, uint32_t current, uint32_t max) {
        pal::store::AchievementStored answer{};
        answer.gameId = gameId;
        std::snprintf(answer.name, sizeof answer.name, "%s", name);
        answer.currentProgress = current;
        answer.maxProgress = max;
        pal::store::PostCallback(pal::store::kUserAchievementStored, &answer, sizeof answer);
    }
};

TEST_F(AchievementUtilityTest, StartupWaitForTheStatistics) {
    struct Case {
        const char* name;
        bool refuse;
        bool silent;
        bool pending;
        int32_t minPumps, maxPumps;
    };
    static const Case kCases[] = {
        {"answered at the first pump", false, false, false, 1, 1},
        {"refused at once", true, false, false, 0, 0},
        {"never answered: the wait is bounded", false, true, true, 1, 1001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Has to come before CreateInstance, which does the waiting itself and returns only after
        // an answer, a refusal or the last pump.
        SetFaults(c.refuse, false, false, c.silent);
        AchievementUtility* service = AchievementUtility::CreateInstance();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->IsStatsPending(), c.pending);
        EXPECT_GE(service->GetStartupPumps(), c.minPumps);
        EXPECT_LE(service->GetStartupPumps(), c.maxPumps);
        // Only the low 24 bits of the app id form the game id that answers are compared with.
        EXPECT_EQ(service->GetGameId(), pal::store::GetAppId() & 0xFFFFFFu);
        AchievementUtility::DestroyInstance();
    }
}

TEST_F(AchievementUtilityTest, AnswersRemoveTheFirstPendingEntry) {
    // Created while the store still answers. With the silent fault already set, creation would
    // pump until its limit.
    AchievementUtility* service = AchievementUtility::CreateInstance();
    SetFaults(false, false, false, true);  // the answers come from the test
    uint8_t first = 1;
    uint8_t second = 1;
    g_flag = 1;
    service->UnlockTrophy("Medal", &first);
    service->UnlockTrophy("Medal", &second);
    // Requests are not merged by name: two unlocks of one achievement make two entries, and each
    // answer removes one.
    ASSERT_EQ(service->GetPendingNames(), (std::vector<std::string>{"Medal", "Medal"}));
    testsupport::TraceCapture trace;
    Answer("Medal", service->GetGameId(), 0, 0);  // progress 0 of 0: success
    pal::store::RunCallbacks();
    EXPECT_EQ(service->GetPendingNames().size(), 1u);
    EXPECT_EQ(g_flag, 1);
    // The progress of 5 of 5 would be a success, so the foreign game id alone causes the refusal.
    Answer("Medal", service->GetGameId() + 1, 5, 5);  // another game: refused
    pal::store::RunCallbacks();
    EXPECT_TRUE(service->GetPendingNames().empty());
    EXPECT_EQ(g_flag, 0);
    EXPECT_TRUE(trace.Contains("[Medal]実績の解除失敗(AchievementUtility::OnAchievementStored)"));
    Answer("Medal", service->GetGameId(), 1, 2);  // no entry left: only a trace
    Answer("Other", service->GetGameId(), 0, 0);
    // Set before the pump because 1 of 2 would be a refusal and clear the flag. It stays 1, which
    // shows that an answer without a pending entry touches nothing.
    g_flag = 1;
    pal::store::RunCallbacks();
    EXPECT_EQ(g_flag, 1);
    EXPECT_TRUE(trace.Contains("解除する実績が見つかりません[Medal]"));
    EXPECT_TRUE(trace.Contains("解除する実績が見つかりません[Other]"));
    // A refusal that arrives later clears the flag found by name, g_flag, not the ones handed to
    // UnlockTrophy.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(AchievementUtilityTest, ProgressBelowMaximumIsARefusal) {
    AchievementUtility* service = AchievementUtility::CreateInstance();
    SetFaults(false, false, false, true);
    uint8_t flag = 1;
    g_flag = 1;
    service->UnlockTrophy("Medal", &flag);
    Answer("Medal", service->GetGameId(), 1, 2);
    pal::store::RunCallbacks();
    EXPECT_EQ(g_flag, 0);
    EXPECT_TRUE(service->GetPendingNames().empty());
}

TEST_F(AchievementUtilityTest, RefusedCallsClearTheFlagAtOnce) {
    struct Case {
        const char* name;
        bool refuseSet;
        bool refuseStore;
        uint8_t flag;
        size_t pending;
    };
    static const Case kCases[] = {
        {"accepted", false, false, 1, 1},
        {"set refused", true, false, 0, 0},
        {"store refused", false, true, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a refusal switched on. Creation needs a store that
        // answers normally, and the case's own faults follow only afterwards.
        SetFaults(false, false, false, false);
        AchievementUtility* service = AchievementUtility::CreateInstance();
        SetFaults(false, c.refuseSet, c.refuseStore, false);
        testsupport::TraceCapture trace;
        uint8_t flag = 1;
        // The lookup knows no "Star", so a cleared flag here must have been reached through the
        // pointer passed in.
        service->UnlockTrophy("Star", &flag);
        EXPECT_TRUE(trace.Contains("実績の解除[Star]"));
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(service->GetPendingNames().size(), c.pending);
        EXPECT_EQ(trace.Contains("[Star]実績の解除失敗(AchievementUtility::UnlockTrophy)"), c.flag == 0);
        // The store's own answer confirms an accepted unlock.
        pal::store::RunCallbacks();
        // Empty in every case, for two reasons: the accepted entry is removed by the store's
        // answer, and a refused one is already gone before the pump.
        EXPECT_TRUE(service->GetPendingNames().empty());
        EXPECT_EQ(flag, c.flag);
        AchievementUtility::DestroyInstance();
    }
}

}  // namespace
