// The game-flow script's control of the program: waits by steps and for
// background jobs, freeing resource groups (the map group takes the map and
// the physics world with it), the region by text language, and the play
// counters of the soldier entries, each through a script run by the host.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "FlowHostRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/input/ControllerManager.h"
#include "framework/app/PhysicsServices.h"
#include "framework/scene/SceneHooks.h"
#include "platform/store/Store.h"
#include "script/mission/MissionLinks.h"
#include "tests/flow/gamedata/SampleGameData.h"

namespace {

using flowrig::Logged;

class FlowBindingsTest : public flowrig::FlowHostTest {
protected:
    GameDataMgr* CreateSampleData() {
        return samplegamedata::Create([this](const std::string& path, const std::vector<uint8_t>& data) {
            ASSERT_TRUE(m_folder.dir.Write(path, data));
        });
    }
    void TearDown() override {
        GameDataMgr::DestroyInstance();
        flowrig::FlowHostTest::TearDown();
    }
};

TEST_F(FlowBindingsTest, WaitReturnsAfterTStepsAndAtOnceForNoneOrNegative) {
    struct Case {
        const char* name;
        int32_t t;
        int32_t stepsToReturn;
    };
    const Case kCases[] = {{"three", 3, 4}, {"zero", 0, 1}, {"negative", -3, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Logged().clear();
        ASSERT_TRUE(RunMain("log(1); Wait(" + std::to_string(c.t) + "); log(2);"));
        Steps(c.stepsToReturn - 1);
        EXPECT_EQ(Logged().size(), c.stepsToReturn > 1 ? 1u : 0u);
        Steps(1);
        EXPECT_EQ(Logged(), (std::vector<int32_t>{1, 2}));
    }
}

// A job that holds its worker until the gate opens.
class GateJob : public JobBase {
public:
    explicit GateJob(pal::os::Event& gate) : m_gate(gate) {}
    int32_t Run(const int32_t*) override {
        m_gate.Wait();
        return 0;
    }

private:
    pal::os::Event& m_gate;
};

TEST_F(FlowBindingsTest, WaitJobIgnoresTheLobbyReadAndWaitsForASaveJob) {
    pal::os::Event gate(true, false);
    GenericJobQueue* queue = GenericJobQueue::CreateInstance();
    ASSERT_NE(queue, nullptr);
    queue->AddJob(tpk::ut::MakeShared<GateJob>(gate), GenericJobQueue::kLobbyMask, nullptr);
    ASSERT_TRUE(RunMain("WaitJob(); log(1);"));
    Steps(1);
    EXPECT_EQ(Logged(), std::vector<int32_t>{1});

    auto save = tpk::ut::MakeShared<GateJob>(gate);
    queue->AddJob(save, GenericJobQueue::kSaveMask, nullptr);
    ASSERT_TRUE(RunMain("WaitJob(); log(2);"));
    Steps(5);
    EXPECT_EQ(Logged(), std::vector<int32_t>{1});
    gate.Set();
    ASSERT_TRUE(save->doneEvent.Wait(10000));
    // The job leaves the running list right after its done event.
    for (int i = 0; i < 10000 && Logged().size() < 2; ++i) {
        Steps(1);
        if (Logged().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Logged(), (std::vector<int32_t>{1, 2}));
    GenericJobQueue::DestroyInstance();
}

// The scene's physics world and the map as the map group's release sees them.
class RecordingWorld : public xgs::game::PhysicsWorldHooks {
public:
    bool CreateWorld() override {
        calls += "create;";
        return true;
    }
    bool HasWorld() const override { return true; }
    void StepWorld(float) override {}
    void EmptyWorld() override {}
    void ReleaseWorld() override { calls += "release;"; }
    std::string calls;
};
class RecordingPhysics : public xgs::PhysicsServices {
public:
    bool StartSystem() override { return true; }
    void StopSystem() override {}
    void Restart() override {}
    void SetCallback(Callback*) override {}
    void CreateCollisionFilter() override {}
    void DeleteCollisionFilter() override {}
    xgs::game::PhysicsWorldHooks* GetWorldHooks() override { return &world; }
    uint32_t* GetDebugBits() override { return nullptr; }
    RecordingWorld world;
};
class RecordingMap : public MissionMapLink {
public:
    void Unload() override { ++unloads; }
    int32_t unloads = 0;
};

TEST_F(FlowBindingsTest, FreeResourceGroupFourTakesTheMapAndThePhysicsWorld) {
    struct Case {
        const char* name;
        int32_t group;
        int32_t unloads;
        const char* worldCalls;
    };
    const Case kCases[] = {
        {"nothing for group 0", 0, 0, ""},
        {"mission images only", 3, 0, ""},
        {"the map group", 4, 1, "release;create;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingPhysics physics;
        RecordingMap map;
        xgs::SetPhysicsServices(&physics);
        SetMissionMapLink(&map);
        Logged().clear();
        ASSERT_TRUE(RunMain("log(FreeResourceGroup(" + std::to_string(c.group) + "));"));
        Steps(1);
        EXPECT_EQ(Logged(), std::vector<int32_t>{0});
        EXPECT_EQ(map.unloads, c.unloads);
        EXPECT_EQ(physics.world.calls, c.worldCalls);
        SetMissionMapLink(nullptr);
        xgs::SetPhysicsServices(nullptr);
    }
}

TEST_F(FlowBindingsTest, SystemResetEmptiesMapWorldAndMission) {
    RecordingPhysics physics;
    RecordingMap map;
    xgs::SetPhysicsServices(&physics);
    SetMissionMapLink(&map);
    // The old manager holds a mission (a missing file's, in its failed
    // state); a fresh one holds none. (Its address may well be the old one's.)
    MissionMgr* before = MissionMgr::CreateInstance();
    before->CreateMission(u"app:/none.bvm");
    ASSERT_NE(before->GetMission(), nullptr);
    ASSERT_TRUE(RunMain("SystemReset(); log(1);"));
    Steps(1);
    EXPECT_EQ(Logged(), std::vector<int32_t>{1});
    EXPECT_EQ(map.unloads, 1);
    EXPECT_EQ(physics.world.calls, "release;create;");
    ASSERT_NE(MissionMgr::GetInstance(), nullptr);
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr) << "a fresh mission manager";
    SetMissionMapLink(nullptr);
    xgs::SetPhysicsServices(nullptr);
}

TEST_F(FlowBindingsTest, RegionFollowsTheTextLanguage) {
    struct Case {
        const char* language;
        int32_t region;
    };
    const Case kCases[] = {{"japanese", 0}, {"english", 2}, {"tchinese", 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.language);
        pal::store::Settings settings;
        settings.userName = "tester";
        settings.language = c.language;
        ASSERT_TRUE(pal::store::Startup(settings));
        ASSERT_NE(CreateSampleData(), nullptr);
        pal::store::Shutdown();
        Logged().clear();
        ASSERT_TRUE(RunMain("log(GetRegionID());"));
        Steps(1);
        EXPECT_EQ(Logged(), std::vector<int32_t>{c.region});
        GameDataMgr::DestroyInstance();
    }
}

// The achievement variables as the achievement table will answer them
// through the game-data link.
class CountingLink : public GameDataLink {
public:
    AchievementVariable* FindAchievementVariable(const char16_t* name) override {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : &found->second;
    }
    void CheckAchievementVariable(AchievementVariable* variable) override {
        for (const auto& entry : variables)
            if (&entry.second == variable) checked.push_back(entry.first);
    }
    std::map<std::u16string, AchievementVariable> variables;
    std::vector<std::u16string> checked;
};

TEST_F(FlowBindingsTest, TwoPlayersOnOneSoldierEntryCountTwoSorties) {
    GameDataMgr* data = CreateSampleData();
    ASSERT_NE(data, nullptr);
    data->SetLocalPlayerCount(2);
    data->EquipmentRecord().loadouts[0].selectedSoldier = 2;
    data->EquipmentRecord().loadouts[1].selectedSoldier = 2;
    CountingLink link;
    link.variables[u"VuzEraridPlayCount"] = {};
    link.variables[u"VuduviPlayCount"] = {};
    GameDataLink::AchievementVariable ratio;
    ratio.kind = 1;
    link.variables[u"Ratio"] = ratio;
    SetGameDataLink(&link);
    ASSERT_TRUE(RunMain("SoldierTypeSortieAddCount(); AchievementAddCount(\"Ratio\"); AchievementAddCount(\"None\");"));
    Steps(1);
    EXPECT_EQ(link.variables[u"VuzEraridPlayCount"].intValue, 2);
    EXPECT_EQ(link.variables[u"VuduviPlayCount"].intValue, 0);
    EXPECT_EQ(link.variables[u"Ratio"].intValue, 0) << "float variables are left alone";
    EXPECT_EQ(link.checked, (std::vector<std::u16string>{u"VuzEraridPlayCount", u"VuzEraridPlayCount"}));
    SetGameDataLink(nullptr);
}

}  // namespace

namespace {

// Single play on the first pad leaves the first player listening to the
// first pad's set (which carries the keyboard and mouse too), so a keyboard
// player's menus and key captures read input; the second player has none.
TEST_F(FlowBindingsTest, ResetControllerAssignLeavesTheFirstPlayerOnTheFirstPadsSet) {
    ASSERT_NE(xgs::ControllerManager::CreateInstance(), nullptr);
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    controllers->AssignPlayerDevice(0, 1);
    controllers->AssignPlayerDevice(1, 0);
    ASSERT_TRUE(RunMain("ResetControllerAssign();"));
    Steps(1);
    EXPECT_EQ(controllers->GetUiInput().playerSets[0], 0);
    EXPECT_EQ(controllers->GetUiInput().playerSets[1], -1);
    xgs::ControllerManager::DestroyInstance();
}

}  // namespace
