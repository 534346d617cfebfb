// The creation natives against the game side of the mission link: ground
// placement through the scene's physics world, the players with their views
// and the game-over event, enemies with their level and durability, and
// the timed air strike, run from assembled missions.
#include "script/mission/MissionCast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/host/GameMissionLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "script/mission/MissionScript.h"
#include "script/mission/RmpaManager.h"
#include "tests/game/objects/GameObjectRig.h"
#include "tools/datakit/bvm/BvmAssembler.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

namespace {

using gameobjtest::TestGameObject;
using tpk::mt::Vector;
namespace phys = pal::physics;

// A back buffer of an odd width, so that halves round down.
class FixedRenderer : public xgs::game::SceneRenderer {
public:
    void GetBackBufferSize(int32_t& width, int32_t& height) const override {
        width = 1281;
        height = 720;
    }
};

// The game link with test objects for soldiers and a record of the
// cameras asked for (slot and the view's rectangle at that moment).
class CastLink : public GameMissionLink {
public:
    xgs::game::SceneObject* CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world) override {
        soldiers.push_back(player);
        if (player >= failFrom) return nullptr;
        return CreateObject(world, u"app:/soldier.tpo");
    }
    void FollowWithCamera(xgs::game::SceneObject&, int32_t slot) override {
        const xgs::game::ViewRect rect = xgs::game::System::GetInstance()->GetView(static_cast<uint32_t>(slot)).requested;
        cameras.push_back({slot, rect.x, rect.y, rect.width, rect.height});
    }
    std::vector<int32_t> soldiers;
    std::vector<std::vector<int32_t>> cameras;
    int32_t failFrom = 4;
};

struct PointSpec {
    const char16_t* name;
    Vector position;
    Vector target;
};

class MissionCastTest : public gameobjtest::PhysicsGameObjectTest {
protected:
    void SetUp() override {
        gameobjtest::PhysicsGameObjectTest::SetUp();
        m_system->SetRenderer(&m_renderer);
        SetMissionGameLink(&m_link);
        // The game's factories take the empty creation record the natives pass.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<TestGameObject>>(u"TestGameObject"));
        datakit::TpoWriter params;
        WriteParams("soldier.tpo", params);
        WriteParams("enemy.tpo", params);
    }
    void TearDown() override {
        m_mission.Reset();
        SetMissionGameLink(nullptr);
        m_bodies.clear();
        m_shapes.clear();
        m_system->SetRenderer(nullptr);
        gameobjtest::PhysicsGameObjectTest::TearDown();
    }

    // A fixed box between two corners.
    void AddBox(const Vector& lo, const Vector& hi) {
        phys::Ref<phys::Shape> box =
            phys::CreateBoxShape({(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2, 0.0f});
        AddFixed(box, {(hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2, 1.0f});
    }
    // A one-triangle mesh at height y around (x, z) whose winding faces up or down.
    void AddTriangle(float x, float z, float y, bool facingUp) {
        m_vertices.push_back(facingUp ? std::vector<float>{x - 5, y, z - 5, x - 5, y, z + 5, x + 5, y, z - 5}
                                      : std::vector<float>{x - 5, y, z - 5, x + 5, y, z - 5, x - 5, y, z + 5});
        static const uint32_t kIndices[] = {0, 1, 2};
        phys::MeshSubPartDesc part;
        part.vertices = m_vertices.back().data();
        part.vertexCount = 3;
        part.indices = kIndices;
        part.triangleCount = 1;
        AddFixed(phys::CreateTriangleMeshShape(&part, 1), {0.0f, 0.0f, 0.0f, 1.0f});
    }
    void AddFixed(const phys::Ref<phys::Shape>& shape, const Vector& at) {
        phys::RigidBodyInfo info;
        info.m_shape = shape.Get();
        info.m_motionType = phys::MotionType::Fixed;
        info.m_position[0] = at.x;
        info.m_position[1] = at.y;
        info.m_position[2] = at.z;
        phys::Ref<phys::RigidBody> body = phys::RigidBody::Create(info);
        m_world.GetWorld()->AddEntity(body.Get());
        m_shapes.push_back(shape);
        m_bodies.push_back(body);
    }

    // The mission "app:/cast.bvm": Main waits one step (the test lays its
    // ground meanwhile), runs the body and then holds its stack.
    void StartMission(const std::string& body, const std::vector<PointSpec>& points) {
        StartMissionOn(m_mission, body, points);
    }
    void StartMissionOn(MissionScript& mission, const std::string& body, const std::vector<PointSpec>& points) {
        datakit::RmpaSpec spec;
        datakit::RmpaGroupSpec<datakit::RmpaPointSetSpec> group;
        group.name = u"Cast";
        datakit::RmpaPointSetSpec set;
        set.name = u"Points";
        for (const PointSpec& p : points) set.points.push_back(
            {p.name, {p.position.x, p.position.y, p.position.z, 1.0f}, {p.target.x, p.target.y, p.target.z, 1.0f}, {}});
        group.items.push_back(set);
        spec.pointGroups.push_back(group);
        ASSERT_TRUE(WriteFile("cast.rmpa", datakit::WriteRmpa(spec, datakit::Endian::Little)));
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(
            ".function Main\n    PUSHF 0.02\n    NATIVE0 72\n" + body +
            "    PUSHF 1000.0\n    NATIVE0 72\n    END\n.function MissionGameOverEvent\n    END\n");
        ASSERT_TRUE(assembly.Ok()) << assembly.error;
        ASSERT_TRUE(WriteFile("cast.bvm", assembly.image));
        mission.Initialize(u"app:/cast.bvm");
        ASSERT_NE(mission.GetMainThread(), nullptr);
    }
    // Every object of the team leaves it.
    void Dismiss(int32_t team) {
        std::vector<GameObjectBase*> members;
        m_link.ForEachTeamObject(team, [&](GameObjectBase& object) { members.push_back(&object); });
        for (GameObjectBase* object : members) object->LeaveTeam();
    }
    // The value `below` slots under the held top of Main's stack.
    int32_t StackInt(int32_t below) const {
        const bvm::C_Thread* thread = m_mission.GetMainThread();
        return thread->GetStackInt(thread->GetStackDepth() - 1 - below);
    }
    TestGameObject* Object(int32_t handle) const {
        return dynamic_cast<TestGameObject*>(m_mission.FindGameObject(handle));
    }

    FixedRenderer m_renderer;
    CastLink m_link;
    rmpaManager m_maps;
    MissionScript m_mission{&m_maps};
    testsupport::TraceCapture m_trace;
    std::vector<std::vector<float>> m_vertices;
    std::vector<phys::Ref<phys::Shape>> m_shapes;
    std::vector<phys::Ref<phys::RigidBody>> m_bodies;
};

TEST_F(MissionCastTest, GroundPlacementFindsTheFloorUnderRoofsAndPassesBackFaces) {
    // A floor over x in [-100, 100] with its top at 0; a ceiling 10 to 11 up
    // over the origin; a triangle at 5 up facing down at x 40 and one facing
    // up at x 60.
    AddBox({-100.0f, -2.0f, -100.0f, 1.0f}, {100.0f, 0.0f, 100.0f, 1.0f});
    AddBox({-5.0f, 10.0f, -5.0f, 1.0f}, {5.0f, 11.0f, 5.0f, 1.0f});
    AddTriangle(40.0f, 0.0f, 5.0f, false);
    AddTriangle(60.0f, 0.0f, 5.0f, true);
    struct Case {
        const char* name;
        Vector in;
        bool searchRoof;
        bool hit;
        float y;
    };
    const Case kCases[] = {
        {"open ground", {20.0f, 0.0f, 20.0f, 0.0f}, true, true, 0.01f},
        {"under the ceiling with the roof search: the floor", {0.0f, 0.0f, 0.0f, 0.0f}, true, true, 0.01f},
        {"under the ceiling without: the roof", {0.0f, 0.0f, 0.0f, 0.0f}, false, true, 11.01f},
        {"a triangle facing away is passed through", {40.0f, 0.0f, 0.0f, 0.0f}, false, true, 0.01f},
        {"a triangle facing the ray stops it", {60.0f, 0.0f, 0.0f, 0.0f}, false, true, 5.01f},
        {"nothing below", {500.0f, 3.0f, 500.0f, 0.0f}, true, false, 3.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector out{-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_EQ(mission_cast::GetCratePosition(out, c.in, c.in.y + 20.0f, c.searchRoof), c.hit);
        EXPECT_FLOAT_EQ(out.x, c.in.x);
        EXPECT_NEAR(out.y, c.y, 1e-3f);
        EXPECT_FLOAT_EQ(out.z, c.in.z);
        EXPECT_FLOAT_EQ(out.w, 1.0f);
    }
}

TEST_F(MissionCastTest, TwoPlayersStandInTheirStripsAndTheGameOverEventWatchesTeamZero) {
    struct Case {
        const char* name;
        float floorHalf;  // half the floor's side around the origin
        const char16_t* point;
        int32_t players;  // created
        bool gameOver;
    };
    const Case kCases[] = {
        {"both placed", 50.0f, u"P1", 2, true},
        {"player 1 beyond the floor: player 0 stays, no event", 0.5f, u"P1", 1, false},
        {"a missing point", 50.0f, u"P9", 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_data.localPlayers = 2;
        m_link.cameras.clear();
        m_trace.Clear();
        Dismiss(0);
        MissionScript mission{&m_maps};
        // P1 at the origin aiming along +x: the frame's x axis is (0, 0, -1).
        StartMissionOn(mission, "    PUSHS \"" + tpk::text::Utf16ToUtf8(c.point) + "\"\n    NATIVE0 104\n",
                     {{u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}}});
        AddBox({-c.floorHalf, -2.0f, -c.floorHalf, 1.0f}, {c.floorHalf, 0.0f, c.floorHalf, 1.0f});
        mission.Update();
        std::vector<Vector> at;
        for (const auto& slot : mission.GetPlayers()) {
            if (auto object = slot.Lock()) at.push_back(object->GetWorld().GetRow(3));
        }
        ASSERT_EQ(static_cast<int32_t>(at.size()), c.players);
        if (c.players >= 1) {
            EXPECT_NEAR(at[0].x, 0.0f, 1e-4f);
            EXPECT_NEAR(at[0].y, 0.01f, 1e-4f);
            EXPECT_NEAR(at[0].z, 0.0f, 1e-4f);
            EXPECT_EQ(m_link.cameras[0], (std::vector<int32_t>{0, 0, 0, 640, 720}));
            EXPECT_EQ(m_link.CountRegistered(0), c.players);
        }
        if (c.players == 2) {
            // (-0.7071, 0, 0.7071) of the point's frame.
            EXPECT_NEAR(at[1].x, 0.70710677f, 1e-4f);
            EXPECT_NEAR(at[1].z, 0.70710677f, 1e-4f);
            EXPECT_EQ(m_link.cameras[1], (std::vector<int32_t>{1, 640, 0, 640, 720}));
        }
        bool gameOver = false;
        for (const auto& event : mission.GetEvents()) {
            if (event.name != u"MissionGameOverEvent") continue;
            gameOver = true;
            EXPECT_EQ(event.priority, std::numeric_limits<float>::max());
            ASSERT_EQ(event.factors.size(), 1u);
            const auto* count = dynamic_cast<const EventFactor_TeamObjectCount*>(event.factors.begin()->second.Get());
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->team, 0);
            EXPECT_EQ(count->threshold, 0);
        }
        EXPECT_EQ(gameOver, c.gameOver);
        if (c.players == 0) {
            EXPECT_TRUE(m_trace.Contains("CreatePlayer:ポイントが見つからないP9"));
        }
        mission.Reset();
        m_bodies.clear();
        m_shapes.clear();
    }
}

TEST_F(MissionCastTest, EnemiesTakeTheLevelFactorAndScaledDurability) {
    // CreateEnemy (E1, level 1.5, encounter 1), CreateEnemyScaled (E1, 50 %),
    // CreateEnemy at a missing point.
    StartMission(
        "    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.5\n    PUSHI 1\n    NATIVE0 2000\n"
        "    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    PUSHF 50.0\n"
        "    NATIVE1 1\n"
        "    PUSHS \"E7\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    NATIVE0 2000\n",
        {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    m_mission.SetEnemyLevelFactor(2.0f);
    m_mission.Update();
    EXPECT_EQ(StackInt(2), 0);
    EXPECT_EQ(StackInt(1), 1);
    EXPECT_EQ(StackInt(0), -1);
    EXPECT_TRUE(m_trace.Contains("CreateEnemy:ポイントが見つからないE7"));
    TestGameObject* first = Object(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTeam(), 1);
    EXPECT_FLOAT_EQ(first->aiLevel, 3.0f);
    EXPECT_TRUE(first->encountered);
    EXPECT_FLOAT_EQ(first->GetPosition().x, 3.0f);
    TestGameObject* scaled = Object(1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_FALSE(scaled->encountered);
    EXPECT_FLOAT_EQ(scaled->maxDurability, 50.0f);
    EXPECT_FLOAT_EQ(scaled->durability, 50.0f);
}

TEST_F(MissionCastTest, TheAirStrikeDropsOneObjectPerIntervalAndEnds) {
    struct Case {
        const char* name;
        const char* point;
        float interval;
        int32_t count;
        std::vector<int32_t> dropUpdates;  // the updates that add an object
        int32_t endUpdate;                 // the update in which the native ends
    };
    const Case kCases[] = {
        {"three, a second apart", "A1", 1.0f, 3, {1, 61, 121}, 121},
        {"under a frame: one per update", "A1", 0.001f, 3, {1, 2, 3}, 3},
        {"a count of 0 ends with the first", "A1", 1.0f, 0, {1}, 1},
        {"a missing point ends at once", "A9", 1.0f, 3, {}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char body[256];
        std::snprintf(body, sizeof body,
                      "    PUSHS \"%s\"\n    PUSHF 8.0\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI %d\n"
                      "    PUSHF %f\n    NATIVE1 1000\n    PUSHS \"Ended\"\n    PUSHF 0.0\n    NATIVE0 2\n",
                      c.point, c.count, static_cast<double>(c.interval));
        StartMission(body, {{u"A1", {10.0f, 0.0f, -30.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}}});
        std::vector<int32_t> drops;
        int32_t ended = 0;
        for (int32_t update = 1; update <= 150 && !ended; ++update) {
            const int32_t before = m_link.CountRegistered(3);
            m_mission.Update();
            if (m_link.CountRegistered(3) > before) drops.push_back(update);
            if (!m_mission.GetEvents().empty()) ended = update;
        }
        EXPECT_EQ(drops, c.dropUpdates);
        EXPECT_EQ(ended, c.endUpdate);
        m_mission.Reset();
    }
}

TEST_F(MissionCastTest, TheFirstStrikeObjectLiesAtTheSameOffsetWhateverThePoint) {
    // Seed 0 for the first object: the same offset from two points; the
    // second object's seed depends on the point.
    std::vector<std::vector<Vector>> offsets;
    for (const Vector& at : {Vector{10.0f, 0.0f, -30.0f, 1.0f}, Vector{-47.0f, 2.0f, 81.0f, 1.0f}}) {
        StartMission(
            "    PUSHS \"A1\"\n    PUSHF 8.0\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 2\n"
            "    PUSHF 0.001\n    NATIVE1 1000\n",
            {{u"A1", at, {at.x, at.y, at.z + 10.0f, 1.0f}}});
        m_mission.Update();
        m_mission.Update();
        std::vector<Vector> found;
        m_link.ForEachTeamObject(3, [&](GameObjectBase& object) {
            const Vector p = object.GetPosition();
            found.push_back({p.x - at.x, p.y - at.y, p.z - at.z, 0.0f});
        });
        ASSERT_EQ(found.size(), 2u);
        offsets.push_back(found);
        m_mission.Reset();
        Dismiss(3);
    }
    // The team list keeps no creation order: pair the runs' objects by offset.
    const auto apart = [](const Vector& a, const Vector& b) { return std::fabs(a.x - b.x) + std::fabs(a.z - b.z); };
    int first0 = -1, first1 = -1;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (apart(offsets[0][i], offsets[1][j]) < 2e-4f) first0 = i, first1 = j;
    ASSERT_GE(first0, 0) << "no object lies at the same offset in both runs";
    EXPECT_LE(std::hypot(offsets[0][first0].x, offsets[0][first0].z), 8.0f + 1e-4f);
    EXPECT_GT(apart(offsets[0][1 - first0], offsets[1][1 - first1]), 1e-3f);
}

TEST_F(MissionCastTest, ASecondPlayerCameraSplitsTheCurrentBackBufferInHalves) {
    // An object at E1 (handle 0) followed by a camera in view 1.
    StartMission("    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    NATIVE0 2000\n"
                 "    POP\n    PUSHI 1\n    PUSHI 0\n    NATIVE0 144\n",
                 {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    m_mission.Update();
    ASSERT_EQ(m_link.cameras.size(), 1u);
    EXPECT_EQ(m_link.cameras[0][0], 1);
    const xgs::game::ViewRect first = m_system->GetView(0).requested;
    const xgs::game::ViewRect second = m_system->GetView(1).requested;
    EXPECT_EQ((std::vector<int32_t>{first.x, first.y, first.width, first.height}),
              (std::vector<int32_t>{0, 0, 640, 720}));
    EXPECT_EQ((std::vector<int32_t>{second.x, second.y, second.width, second.height}),
              (std::vector<int32_t>{640, 0, 640, 720}));
}

TEST_F(MissionCastTest, ControlNativesSwitchFlagsScaleDurabilityAndSetRelations) {
    // Two enemies at E1 (handles 0 and 1), then the control natives on them.
    const std::string create =
        "    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    NATIVE0 2000\n    POP\n";
    StartMission(create + create +
                     "    PUSHI 0\n    PUSHI 1\n    NATIVE0 74\n"       // SetNoDurabilityLoss(0, 1)
                     "    PUSHI 1\n    PUSHI 1\n    NATIVE0 74\n"       // SetNoDurabilityLoss(1, 1)
                     "    PUSHI 1\n    PUSHI 2\n    NATIVE0 74\n"       // (1, 2) clears
                     "    PUSHI 0\n    PUSHI 1\n    NATIVE0 77\n"       // SetDamageImmune(0, 1)
                     "    PUSHI 0\n    PUSHF 200.0\n    NATIVE0 75\n"   // ScaleDurability(0, 200)
                     "    PUSHI 1\n    PUSHF 50.0\n    NATIVE0 75\n"    // ScaleDurability(1, 50)
                     "    PUSHI 1\n    PUSHI 3\n    PUSHI 0\n    NATIVE0 228\n"  // GetObjectPart(1, 3, 0)
                     "    PUSHI 7\n    PUSHF 50.0\n    NATIVE0 75\n"    // a handle that finds nothing
                     "    NATIVE0 6\n    NATIVE0 5\n"                      // all hostile, then standard
                     "    NATIVE0 7\n",                                     // GetSurvivingTeam
                 {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    m_mission.Update();
    TestGameObject* first = Object(0);
    TestGameObject* second = Object(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->HasFlag(GameObjectFlags::Invulnerable));
    EXPECT_FALSE(second->HasFlag(GameObjectFlags::Invulnerable)) << "2 clears the bit";
    EXPECT_TRUE(first->HasFlag(GameObjectFlags::IgnoresDamage));
    EXPECT_FLOAT_EQ(first->maxDurability, 200.0f);
    EXPECT_FLOAT_EQ(first->durability, 200.0f);
    EXPECT_FLOAT_EQ(second->maxDurability, 50.0f);
    EXPECT_FLOAT_EQ(second->durability, 50.0f);
    EXPECT_EQ(StackInt(1), -1) << "no part from an object that does not answer the query";
    EXPECT_EQ(StackInt(0), 1) << "the surviving team: enemies, no players";
    TeamManager* teams = TeamManager::GetInstance();
    for (int32_t other = 0; other < 7; ++other) {
        if (other != 3) {
            EXPECT_EQ(teams->GetRelation(3, other), kTeamNeutral) << other;
        }
    }
    EXPECT_EQ(teams->GetRelation(4, 0), kTeamNeutral);
    EXPECT_EQ(teams->GetRelation(4, 2), kTeamNeutral);
    EXPECT_EQ(teams->GetRelation(1, 4), kTeamHostile);
    EXPECT_EQ(teams->GetRelation(0, 2), kTeamFriendly);
}

TEST(MissionCastSeedTest, SeedsGoThroughTheSignedRange) {
    struct Case {
        const char* name;
        float value;
        uint64_t seed;
    };
    const Case kCases[] = {
        {"zero", 0.0f, 0},
        {"toward zero", 2.9f, 2},
        {"negative wraps", -1.5f, 0xFFFFFFFFFFFFFFFFull},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
        {"beyond the range", 1e30f, 0x7FFFFFFFFFFFFFFFull},
        {"below the range", -1e30f, 0x8000000000000000ull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mission_cast::PlacementSeed(c.value), c.seed);
    }
}

}  // namespace
