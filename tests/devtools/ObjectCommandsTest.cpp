// The spawning console commands and those acting on the current object, run
// as console lines on kit-made parameter files: placement from coordinates
// or ahead of the camera, the enemy set-up, groups that leave the current
// object alone, a spawn setting for a generator, and a pad binding.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DevToolsRig.h"
#include "framework/app/Application.h"
#include "framework/input/ControllerManager.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "game/vehicles/VehicleBase.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace object_commands_test {

// A game object that keeps the spawn settings it is sent.
class KitEnemy : public GameObjectBase {
public:
    using InitParam = xgs::game::SceneObject::InitParamBase;
    explicit KitEnemy(InitParam& param) : GameObjectBase(param) {}
    // Message 0x20100 carries a SpawnSetting behind the untyped payload pointer, so the cast holds
    // for that code alone. The struct is copied into the list, which lets a test read it after the
    // sending command has returned. True reports the message as handled; every other code goes on
    // to the base class.
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == 0x20100) {
            settings.push_back(*static_cast<const SpawnSetting*>(payload));
            return true;
        }
        return GameObjectBase::OnMessage(code, payload);
    }
    std::vector<SpawnSetting> settings;
};

// Puts a team manager, the controller manager and a factory for KitEnemy on top of the developer
// tools scene, so that a console line can go all the way from a parameter file to a live object.
// The class name in the file must match the name the factory is registered under.
class ObjectCommandsTest : public devtest::DevToolsScene {
protected:
    void SetUp() override {
        DevToolsScene::SetUp();
        TeamManager::CreateInstance();
        m_controllers = xgs::ControllerManager::CreateInstance();
        m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitEnemy>>(u"KitEnemy"));
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", datakit::TpoNode::String(u"KitEnemy"));
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        // The same bytes go into two folders: a bare "kit.tpo" is looked up in the object folder,
        // while the copy under OTHER is reached only by a whole path.
        for (const char* file : {"OBJECT/KIT.TPO", "OTHER/KIT.TPO"})
            ASSERT_TRUE(m_dir.Write(file, std::string(bytes.begin(), bytes.end())));
        // The current object is shared state outside the fixture; clearing it here and again in
        // TearDown keeps one test's object from being seen by the next.
        CurrentObject() = {};
    }
    // Undoes SetUp in reverse: the handle is dropped first, then the two managers go, and the
    // scene they were added to is taken down last.
    void TearDown() override {
        CurrentObject() = {};
        xgs::ControllerManager::DestroyInstance();
        TeamManager::DestroyInstance();
        DevToolsScene::TearDown();
    }
    // Null has two meanings here: the handle no longer leads to an object, or the current object
    // is of another class, such as a vehicle.
    KitEnemy* Current() { return dynamic_cast<KitEnemy*>(CurrentObject().Lock().Get()); }
    xgs::ControllerManager* m_controllers = nullptr;
};

TEST_F(ObjectCommandsTest, EnemiesStandWhereTheyAreToldOrAheadOfTheCameraInTeamOneUnderTheAi) {
    EXPECT_FALSE(Run(u"enemy kit.tpo")) << "no camera";
    // All four numbers are given, so no camera is needed and the missing file is left as the
    // reason for the refusal.
    EXPECT_FALSE(Run(u"enemy missing.tpo 0 0 0 0"));
    // The numbers are x, y, z and an angle in radians, here a quarter turn. Row 3 of the world
    // matrix holds the place and row 0 the turned x axis, whose z part becomes -sin(90°) = -1.
    ASSERT_TRUE(Run(u"enemy kit.tpo 1 2 3 1.5707964"));
    KitEnemy* enemy = Current();
    ASSERT_NE(enemy, nullptr);
    EXPECT_NEAR(enemy->GetWorld().m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(enemy->GetWorld().m[3][2], 3.0f, 1e-5f);
    EXPECT_NEAR(enemy->GetWorld().m[0][2], -1.0f, 1e-5f);  // turned a quarter about the vertical
    EXPECT_EQ(enemy->GetTeam(), 1);
    EXPECT_FLOAT_EQ(enemy->aiLevel, 1.0f);
    EXPECT_TRUE(enemy->GetRequestedFlags() & xgs::game::SceneObject::UpdateFlags::AiUpdate);

    ASSERT_TRUE(Run(u"free_camera 0 0"));
    // The eye goes to height 20 and z -30. Ten units ahead is then z -20 at the same height, which
    // the checks below expect; the object keeps an upright y axis.
    ASSERT_TRUE(Run(u"camera_set 0 0 20 -30"));
    Steps(1);
    ASSERT_TRUE(Run(u"enemy kit.tpo"));
    KitEnemy* ahead = Current();
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(ahead, enemy);
    EXPECT_NEAR(ahead->GetWorld().m[3][2], -20.0f, 1e-3f) << "ten units ahead of the eye";
    EXPECT_NEAR(ahead->GetWorld().m[3][1], 20.0f, 1e-3f);
    EXPECT_NEAR(ahead->GetWorld().m[1][1], 1.0f, 1e-5f) << "upright";
    ASSERT_TRUE(Run(u"object app:/other/kit.tpo 0 0 0 0")) << "a name with a colon is a whole path";
    EXPECT_NE(Current(), ahead);
}

TEST_F(ObjectCommandsTest, AGroupLeavesTheCurrentObjectAlone) {
    ASSERT_TRUE(Run(u"object kit.tpo 0 0 0 0"));
    KitEnemy* first = Current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTeam(), kNoTeam);
    ASSERT_TRUE(Run(u"enemy_group kit.tpo 5 0 5 0 3"));
    // A count of zero is accepted and adds nothing, so the total below stays at the three from the
    // line before.
    ASSERT_TRUE(Run(u"enemy_group kit.tpo 5 0 5 0 0"));
    EXPECT_EQ(Current(), first);
    Steps(1);
    int grouped = 0;
    for (KitEnemy* enemy : Live<KitEnemy>()) {
        // The first object is a KitEnemy too and would make the count four; it also has no team,
        // unlike the grouped ones.
        if (enemy == first) continue;
        ++grouped;
        EXPECT_EQ(enemy->GetTeam(), 1);
        EXPECT_NEAR(enemy->GetWorld().m[3][0], 5.0f, 1e-5f);
    }
    EXPECT_EQ(grouped, 3);
    EXPECT_FALSE(Run(u"enemy_group missing.tpo 0 0 0 0 2"));
}

TEST_F(ObjectCommandsTest, AGroupIsBoundAndStopsWhenTheProgramIsAskedToClose) {
    struct Case {
        const char* name;
        const char16_t* line;
        bool closing;
        bool result;
        int made;
        // Text the trace must contain; null demands that no "enemy_group:" line appears at all, so
        // exactly 1000 passes without a notice.
        const char* trace;
    };
    const Case kCases[] = {
        {"at the bound", u"enemy_group kit.tpo 0 0 0 0 1000", false, true, 1000, nullptr},
        {"over the bound", u"enemy_group kit.tpo 0 0 0 0 100000", false, true, 1000,
         "enemy_group: 100000 enemies asked, 1000 made"},
        {"a close asked for", u"enemy_group kit.tpo 0 0 0 0 5", true, false, 0,
         "enemy_group: stopped after 0 enemies: the program is closing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty scene. Otherwise the 1000 enemies of the first case would
        // be counted again in the second.
        m_scene->EndScene();
        m_scene->BeginScene();
        // The request is already pending when the command starts, which is why the third case
        // expects 0 enemies and not a part of the 5.
        if (c.closing) xgs::RequestProgramClose();
        testsupport::TraceCapture trace;
        EXPECT_EQ(Run(c.line), c.result);
        // Takes back the request whether or not the command looked at it, so that it cannot reach
        // the next case or test.
        xgs::TakeProgramCloseRequest();
        Steps(1);
        EXPECT_EQ(static_cast<int>(Live<KitEnemy>().size()), c.made);
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        } else {
            EXPECT_FALSE(trace.Contains("enemy_group:"));
        }
    }
}

// A place or angle typed as "nan" or "inf" (both read as numbers) makes
// nothing, with a trace line, in every command that takes one.
TEST_F(ObjectCommandsTest, APlaceOrAngleThatIsNotFiniteMakesNothing) {
    // The bad value moves through the arguments: the angle for enemy_group and player, x for
    // enemy, y for object and friend_squad, z for friend.
    const char16_t* const kLines[] = {
        u"enemy_group kit.tpo 0 0 40 nan 3", u"enemy kit.tpo nan 0 0 0",
        u"object kit.tpo 0 inf 0 0",         u"friend kit.tpo 0 0 -inf 0",
        u"friend_squad kit.tpo kit.tpo 2 0 nan 0 0", u"player 0 0 0 nan",
    };
    for (const char16_t* line : kLines) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(line)));
        testsupport::TraceCapture trace;
        EXPECT_FALSE(Run(line));
        EXPECT_TRUE(trace.Contains("is not a finite number")) << testing::PrintToString(trace.Lines());
    }
    Steps(1);
    EXPECT_TRUE(Live<KitEnemy>().empty());
    // The first line of the table with 0 in place of nan, which shows that the value alone caused
    // the refusal.
    EXPECT_TRUE(Run(u"enemy_group kit.tpo 0 0 40 0 3")) << "finite numbers still place";
}

TEST_F(ObjectCommandsTest, TheCurrentObjectTakesASpawnSettingAndAPad) {
    // Nothing is current yet, so both commands have no object to act on and must fail.
    EXPECT_FALSE(Run(u"set_generator 0 app:/object/ant.tpo 0 5 2"));
    EXPECT_FALSE(Run(u"set_player_control 0"));
    ASSERT_TRUE(Run(u"enemy kit.tpo 0 0 0 0"));
    ASSERT_TRUE(Run(u"set_generator 1 app:/object/ant.tpo 7 5 2"));
    KitEnemy* enemy = Current();
    // No step runs between the command and this check: the setting arrives while the line is being
    // executed.
    ASSERT_EQ(enemy->settings.size(), 1u);
    const SpawnSetting& s = enemy->settings[0];
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.generator, 1);
    EXPECT_EQ(s.objectFile, u"app:/object/ant.tpo");
    EXPECT_EQ(s.waveDelay, 7);
    EXPECT_EQ(s.interval, 5);
    EXPECT_EQ(s.count, 2);
    // Level and team are not among the typed arguments, unlike the generator, file, delay,
    // interval and count checked above.
    EXPECT_FLOAT_EQ(s.level, 1.0f);
    EXPECT_EQ(s.team, 1);

    ASSERT_TRUE(Run(u"set_player_control 0"));
    EXPECT_EQ(enemy->playerIndex, 0);
    // The object points at the manager's own record for pad 0, not at a copy of it.
    EXPECT_EQ(enemy->playerInput, m_controllers->GetPlayerInput(0));
    EXPECT_TRUE(enemy->IsPlayer());

    // The test leaves the current object handle as it is; after the removal and two steps it no
    // longer yields an object, and both commands fail as they did at the start.
    enemy->Remove();
    Steps(2);
    EXPECT_FALSE(Run(u"set_player_control 0")) << "the current object is gone";
    EXPECT_FALSE(Run(u"set_generator 0 app:/object/ant.tpo 0 5 2"));
}

TEST_F(ObjectCommandsTest, AVehicleJoinsTeamFiveWithItsOwnSetUp) {
    m_scene->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleBase>>(kVehicleBaseClass));
    auto write = [&](const char* file, bool setup) {
        datakit::TpoWriter writer;
        writer.Add(u"xgs_scene_object_class", datakit::TpoNode::String(kVehicleBaseClass));
        if (setup) {
            // The maximum durability is the product of the two numbers, 300 × 2 = 600. A file
            // without this entry leaves the vehicle at the 100 it is built with.
            writer.Add(u"vehicle_setup",
                       datakit::TpoNode::Array({datakit::TpoNode::Float(300.0f), datakit::TpoNode::Float(2.0f)}));
        }
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        ASSERT_TRUE(m_dir.Write(file, std::string(bytes.begin(), bytes.end())));
    };
    write("OBJECT/VEHICLE.TPO", true);
    write("OBJECT/BARE.TPO", false);
    struct Case {
        const char* name;
        const char16_t* line;
        bool result;
        bool vehicle;     // the current object is a vehicle afterwards
        float durability;
    };
    const Case kCases[] = {
        {"with a set-up", u"vehicle vehicle.tpo 1 0 2 0", true, true, 600.0f},
        {"without one it stays as built", u"vehicle bare.tpo 0 0 0 0", true, true, 100.0f},
        {"a class that is no vehicle stays current", u"vehicle kit.tpo 0 0 0 0", false, false, 0.0f},
        {"the object folder whatever the name holds", u"vehicle app:/other/kit.tpo 0 0 0 0", false, false, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.line), c.result);
        auto* vehicle = dynamic_cast<VehicleBase*>(CurrentObject().Lock().Get());
        ASSERT_EQ(vehicle != nullptr, c.vehicle);
        // The rows that expect no vehicle have no team or durability to compare.
        if (!vehicle) continue;
        EXPECT_EQ(vehicle->GetTeam(), VehicleBase::kEmptyTeam);
        EXPECT_EQ(vehicle->maxDurability, c.durability);
    }
    EXPECT_NE(Current(), nullptr) << "kit.tpo was made and is current";
    // The object left current by the loop is a KitEnemy, so the command finds no vehicle to set
    // up.
    EXPECT_FALSE(Run(u"vehicle_setup")) << "no vehicle current";
    ASSERT_TRUE(Run(u"vehicle vehicle.tpo 0 0 0 0"));
    auto* vehicle = dynamic_cast<VehicleBase*>(CurrentObject().Lock().Get());
    ASSERT_NE(vehicle, nullptr);
    // Lowered on purpose: the 600 afterwards can then only come from the command applying the
    // set-up again, to the present durability and not just the maximum.
    vehicle->durability = 5.0f;
    EXPECT_TRUE(Run(u"vehicle_setup"));
    EXPECT_EQ(vehicle->durability, 600.0f);
    ASSERT_TRUE(Run(u"vehicle bare.tpo 0 0 0 0"));
    EXPECT_FALSE(Run(u"vehicle_setup")) << "a vehicle without set-up";
}


// The online test rows refuse what they cannot do: a trace period outside 1
// to 600 frames, hits with a negative delay, no count, more than 600, a
// share that is not a number or above 100 %, and any hit outside a host's
// room.
TEST_F(ObjectCommandsTest, TheOnlineTraceAndTestHitsKeepToTheirBounds) {
    struct Case {
        const char16_t* line;
        bool accepted;
        // Text the trace must contain; null leaves the trace unchecked.
        const char* trace;
    };
    // The trace period is tried at both edges, 0 and 1, 600 and 601. The hit rows break one
    // argument at a time, in the order delay, count, share; a share of 0 and a delay of 36001 are
    // refused as well. The last row has every number in range and fails only for want of an enemy
    // of this host, with its own message.
    const Case kCases[] = {
        {u"network_obj_trace 0", false, "network_obj_trace : 0 frames refused (1 to 600)"},
        {u"network_obj_trace 601", false, "network_obj_trace : 601 frames refused (1 to 600)"},
        {u"network_obj_trace 1", true, nullptr},
        {u"network_obj_trace 600", true, nullptr},
        {u"network_hit -1 5 1", false, "refused"},
        {u"network_hit 0 0 1", false, "refused"},
        {u"network_hit 0 601 1", false, "refused"},
        {u"network_hit 36001 1 1", false, "refused"},
        {u"network_hit 0 5 nan", false, "is not a finite number"},
        {u"network_hit 0 5 0", false, "refused"},
        {u"network_hit 0 5 100.5", false, "refused"},
        {u"network_hit 0 5 1", false, "network_hit : no enemy of this host"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.line)));
        testsupport::TraceCapture trace;
        EXPECT_EQ(Run(c.line), c.accepted);
        if (c.trace) EXPECT_TRUE(trace.Contains(c.trace)) << testing::PrintToString(trace.Lines());
    }
    EXPECT_TRUE(Run(u"network_obj_trace 30"));
}

}  // namespace object_commands_test
