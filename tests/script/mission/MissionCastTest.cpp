// The creation natives against the game side of the mission link: ground
// placement through the scene's physics world, the players with their views
// and the game-over event, enemies with their level and durability, and
// the timed air strike, run from assembled missions.
#include "script/mission/MissionCast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "flow/host/GameMissionLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/vehicles/DummyVehicleRider.h"
#include "game/vehicles/SupportCraft.h"
#include "game/vehicles/VehicleBase.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "script/mission/MissionScript.h"
#include "script/mission/MissionNetLink.h"
#include "script/mission/RmpaManager.h"
#include "script/mission/SpawnSetting.h"
#include "game/objects/AiRouteExplorer.h"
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
    // The width is what matters: 1281 / 2 gives 640, so both halves of a split screen are 640 wide
    // and one column is left over.
    void GetBackBufferSize(int32_t& width, int32_t& height) const override {
        width = 1281;
        height = 720;
    }
};

// The game link with test objects for soldiers and a record of the
// cameras asked for (slot and the view's rectangle at that moment).
class CastLink : public GameMissionLink {
public:
    // The player number is noted before the failure check, so refused requests are recorded too.
    // With failFrom at 4, players 0 to 3 get an object, which goes through CreateObject below and
    // so lands in `created` as well.
    xgs::game::SceneObject* CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world) override {
        soldiers.push_back(player);
        if (player >= failFrom) return nullptr;
        return CreateObject(world, u"app:/soldier.tpo");
    }
    // Copies the view's rectangle during the call. A camera asked for before its view was laid out
    // would show up with the wrong numbers.
    void FollowWithCamera(xgs::game::SceneObject&, int32_t slot) override {
        const xgs::game::ViewRect rect = xgs::game::System::GetInstance()->GetView(static_cast<uint32_t>(slot)).requested;
        cameras.push_back({slot, rect.x, rect.y, rect.width, rect.height});
    }
    // Every object made, in creation order.
    xgs::game::SceneObject* CreateObject(const tpk::mt::Matrix& world, const char16_t* classFile) override {
        // The real link makes the object; a null result is passed on but not recorded. The record
        // holds weak pointers, so it does not keep objects alive that the scene has dropped.
        xgs::game::SceneObject* object = GameMissionLink::CreateObject(world, classFile);
        if (object) created.emplace_back(object->LockSelf());
        return object;
    }
    bool SendMessage(xgs::game::SceneObject& object, uint32_t code, void* payload) override {
        // Only this message carries a spawn setting, and the payload has no type of its own, so
        // the code decides the cast. The setting is copied because the payload belongs to the
        // sender; the message then goes its normal way.
        if (code == 0x20100u) settings.push_back(*static_cast<const SpawnSetting*>(payload));
        return GameMissionLink::SendMessage(object, code, payload);
    }
    xgs::game::SceneObject* CreatePeopleGenerator(const PeopleGeneratorParam& param) override {
        // Notes the request and passes it on, so the real link still handles it.
        people.push_back(param);
        return GameMissionLink::CreatePeopleGenerator(param);
    }
    std::vector<int32_t> soldiers;
    std::vector<std::vector<int32_t>> cameras;
    int32_t failFrom = 4;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> created;
    std::vector<SpawnSetting> settings;
    std::vector<PeopleGeneratorParam> people;
};

// A bare session and nothing else, enough for natives that only ask whether one exists.
class SessionLink : public MissionNetLink {
public:
    bool HasSession() const override { return true; }
};

// An online session's members by number (their pads), each made by the
// game link, and what the cast asks of the session; a remote member's
// object is marked a copy when it is registered, as the session does.
class MemberLink : public MissionNetLink {
public:
    bool HasSession() const override { return true; }
    bool IsOnlineMode() const override { return true; }
    // Hands out the four pads in member order, where -1 stands for a member without a pad on this
    // machine, along with the local and the total count.
    bool CollectMembers(int32_t out[4], int32_t* localCount, int32_t* count) const override {
        std::copy(std::begin(pads), std::end(pads), out);
        *localCount = local;
        *count = members;
        return true;
    }
    xgs::game::SceneObject* CreateMemberPlayer(int32_t member, const tpk::mt::Matrix& world, int32_t* slot) override {
        *slot = member;
        // Calls the game link's general creation and not CreatePlayerSoldier, so the object
        // appears in `created` while the link's `soldiers` list stays empty.
        return GetMissionGameLink().CreateObject(world, u"app:/soldier.tpo");
    }
    void RegisterObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool remote, uint32_t, int32_t index,
                        float value) override {
        // The float value is cut to an integer so that the whole record compares exactly.
        registered.push_back({index, remote ? 1 : 0, static_cast<int32_t>(value)});
        const tpk::ut::SmartPtr<xgs::game::SceneObject> live = object.Lock();
        // The flag is set during registration because code that runs afterwards may already ask
        // whether the object is a copy. Objects that are not GameObjectBase are recorded but not
        // marked.
        if (auto* made = dynamic_cast<GameObjectBase*>(live.Get()); made && remote)
            made->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    }
    void SetSyncPeriod(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, int32_t period) override {
        periods.push_back(period);
    }
    void BeginRoomRequest() override { ++roomRequests; }

    int32_t pads[4] = {-1, -1, -1, -1};
    int32_t local = 0;
    int32_t members = 0;
    std::vector<std::vector<int32_t>> registered;  // member, remote, value
    std::vector<int32_t> periods;
    int32_t roomRequests = 0;
};

// A point of the map: where it lies and where it aims. The direction from position to target gives
// the facing of whatever is placed there.
struct PointSpec {
    const char16_t* name;
    Vector position;
    Vector target;
};

// Runs the creation natives from assembled scripts in a scene with a physics world. A test starts
// the mission, lays its ground, and then calls the update in which Main's body runs.
class MissionCastTest : public gameobjtest::PhysicsGameObjectTest {
protected:
    void SetUp() override {
        gameobjtest::PhysicsGameObjectTest::SetUp();
        // The system comes from the base set-up, so everything registered with it follows that
        // call.
        m_system->SetRenderer(&m_renderer);
        SetMissionGameLink(&m_link);
        // The game's factories take the empty creation record the natives pass.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<TestGameObject>>(u"TestGameObject"));
        datakit::TpoWriter params;
        // Both class files get the same parameters, so soldiers and enemies are the same test
        // class and differ only in what the natives do to them.
        WriteParams("soldier.tpo", params);
        WriteParams("enemy.tpo", params);
    }
    void TearDown() override {
        // The mission goes first, while link and scene still stand. Bodies follow before the
        // shapes they were built from, and the renderer is taken out because it is a member of
        // this fixture.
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
        // The winding decides the facing: with the corner at (x - 5, z - 5) first, going to +z and
        // then to +x gives a normal along +y. Swapping the last two points turns it over.
        m_vertices.push_back(facingUp ? std::vector<float>{x - 5, y, z - 5, x - 5, y, z + 5, x + 5, y, z - 5}
                                      : std::vector<float>{x - 5, y, z - 5, x + 5, y, z - 5, x - 5, y, z + 5});
        static const uint32_t kIndices[] = {0, 1, 2};
        phys::MeshSubPartDesc part;
        // The mesh is given a pointer into m_vertices. Adding further triangles moves the inner
        // vectors but not their buffers, so pointers handed out earlier stay valid.
        part.vertices = m_vertices.back().data();
        part.vertexCount = 3;
        part.indices = kIndices;
        part.triangleCount = 1;
        AddFixed(phys::CreateTriangleMeshShape(&part, 1), {0.0f, 0.0f, 0.0f, 1.0f});
    }
    void AddFixed(const phys::Ref<phys::Shape>& shape, const Vector& at) {
        phys::RigidBodyInfo info;
        // The description takes plain pointers, so the fixture keeps a reference to shape and body
        // until the test clears them.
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
    // Builds map and script together under one base name, which is how the mission finds its
    // points. Routes and areas come from m_routes and m_areas, so a test has to fill those before
    // it calls this.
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
        // Groups are written only when a test has filled them, so most missions run on a map with
        // points alone.
        if (!m_routes.empty()) spec.routeGroups.push_back({u"Routes", m_routes, {}});
        if (!m_areas.empty()) {
            datakit::RmpaAreaSetSpec areas;
            areas.name = u"Areas";
            areas.areas = m_areas;
            spec.areaGroups.push_back({u"Areas", {areas}, {}});
        }
        ASSERT_TRUE(WriteFile("cast.rmpa", datakit::WriteRmpa(spec, datakit::Endian::Little)));
        // The wait of 0.02 s is one step. The 1000 s wait at the end keeps the thread alive, so
        // the values the natives left on its stack can still be read. MissionGameOverEvent is
        // defined for the event that the player native registers.
        const datakit::BvmAssembly assembly = datakit::AssembleBvm(
            ".function Main\n    PUSHF 0.02\n    NATIVE0 72\n" + body +
            "    PUSHF 1000.0\n    NATIVE0 72\n    END\n.function MissionGameOverEvent\n    END\n");
        ASSERT_TRUE(assembly.Ok()) << assembly.error;
        // Label offsets let a test compare a recorded call site with the place of the instruction
        // in the script.
        m_labels = assembly.labels;
        ASSERT_TRUE(WriteFile("cast.bvm", assembly.image));
        mission.Initialize(u"app:/cast.bvm");
        ASSERT_NE(mission.GetMainThread(), nullptr);
    }
    // Every object of the team leaves it.
    void Dismiss(int32_t team) {
        // The members are collected first, because LeaveTeam changes the very list that
        // ForEachTeamObject is walking.
        std::vector<GameObjectBase*> members;
        m_link.ForEachTeamObject(team, [&](GameObjectBase& object) { members.push_back(&object); });
        for (GameObjectBase* object : members) object->LeaveTeam();
    }
    // The value `below` slots under the held top of Main's stack.
    int32_t StackInt(int32_t below) const {
        const bvm::C_Thread* thread = m_mission.GetMainThread();
        // Counts down from the top: at a depth of 3, `below` 0 reads slot 2 and `below` 2 reads
        // slot 0. With one result per native, the last call is at 0.
        return thread->GetStackInt(thread->GetStackDepth() - 1 - below);
    }
    TestGameObject* Object(int32_t handle) const {
        // Null both for a handle that finds nothing and for an object of another class.
        return dynamic_cast<TestGameObject*>(m_mission.FindGameObject(handle));
    }

    // The objects the link made, from the first on.
    std::vector<TestGameObject*> Created(size_t first = 0) const {
        std::vector<TestGameObject*> objects;
        for (size_t i = first; i < m_link.created.size(); ++i) {
            // Objects that are gone are left out, so positions in the result match the creation
            // order only while all of them live. A live object of another class appears as null.
            if (auto object = m_link.created[i].Lock()) objects.push_back(dynamic_cast<TestGameObject*>(object.Get()));
        }
        return objects;
    }

    FixedRenderer m_renderer;
    CastLink m_link;
    std::vector<datakit::RmpaRouteSpec> m_routes;
    std::vector<datakit::RmpaAreaSpec> m_areas;
    std::map<std::string, uint32_t> m_labels;  // of the last mission assembled
    rmpaManager m_maps;
    // Takes the address of m_maps, which is therefore declared above it. Tests that need several
    // missions make their own on the same map manager.
    MissionScript m_mission{&m_maps};
    testsupport::TraceCapture m_trace;
    std::vector<std::vector<float>> m_vertices;
    std::vector<phys::Ref<phys::Shape>> m_shapes;
    std::vector<phys::Ref<phys::RigidBody>> m_bodies;
};

// Calls the placement function directly, without a script. Every hit lies 0.01 above the surface
// that was found, which keeps objects from starting inside the ground.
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
    // The ceiling cases use the same point: with the roof search the floor under it is found,
    // without it the top of the ceiling at 11. Where nothing is hit, the answer is false and the
    // point keeps its own height of 3.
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
        // Starting from -1 in every component shows that the result is written completely, also
        // when no ground is found. The inputs have w 0, the result has w 1.
        Vector out{-1.0f, -1.0f, -1.0f, -1.0f};
        // The ray starts 20 above the point and so over the ceiling, whose top is at 11. A lower
        // start could not tell the two search modes apart.
        EXPECT_EQ(mission_cast::GetCratePosition(out, c.in, c.in.y + 20.0f, c.searchRoof), c.hit);
        EXPECT_FLOAT_EQ(out.x, c.in.x);
        EXPECT_NEAR(out.y, c.y, 1e-3f);
        EXPECT_FLOAT_EQ(out.z, c.in.z);
        EXPECT_FLOAT_EQ(out.w, 1.0f);
    }
}

// The script's single call creates both players, their views and the game-over event. The cases
// then take away the ground of one player, and then the point itself.
TEST_F(MissionCastTest, TwoPlayersStandInTheirStripsAndTheGameOverEventWatchesTeamZero) {
    struct Case {
        const char* name;
        float floorHalf;  // half the floor's side around the origin
        const char16_t* point;
        int32_t players;  // created
        bool gameOver;
    };
    // Player 1 stands about 0.7071 from the point in both x and z. A floor reaching 50 holds it,
    // one reaching only 0.5 does not, while player 0 at the origin stands on both.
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
        // Players of the case before are still in team 0 and would be counted by CountRegistered
        // below.
        Dismiss(0);
        // A new mission per case starts with empty player slots, events and object table.
        MissionScript mission{&m_maps};
        // P1 at the origin aiming along +x: the frame's x axis is (0, 0, -1).
        StartMissionOn(mission, "    PUSHS \"" + tpk::text::Utf16ToUtf8(c.point) + "\"\n    NATIVE0 104\n",
                     {{u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}}});
        // The floor is laid after initialising and before the update, because Main's first wait
        // ends in that update and the players are placed right then.
        AddBox({-c.floorHalf, -2.0f, -c.floorHalf, 1.0f}, {c.floorHalf, 0.0f, c.floorHalf, 1.0f});
        mission.Update();
        std::vector<Vector> at;
        for (const auto& slot : mission.GetPlayers()) {
            // Empty slots are skipped, so `at` holds only the players that were made, player 0
            // first.
            if (auto object = slot.Lock()) at.push_back(object->GetWorld().GetRow(3));
        }
        ASSERT_EQ(static_cast<int32_t>(at.size()), c.players);
        if (c.players >= 1) {
            EXPECT_NEAR(at[0].x, 0.0f, 1e-4f);
            EXPECT_NEAR(at[0].y, 0.01f, 1e-4f);
            EXPECT_NEAR(at[0].z, 0.0f, 1e-4f);
            // Slot, then x, y, width and height: player 0 has the left half, 640 of the 1281
            // columns. The rectangle is the one in force when the camera was asked for.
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
            // No event can have a higher priority than the largest float, so a script's own events
            // cannot outrank the end of the game.
            EXPECT_EQ(event.priority, std::numeric_limits<float>::max());
            ASSERT_EQ(event.factors.size(), 1u);
            const auto* count = dynamic_cast<const EventFactor_TeamObjectCount*>(event.factors.begin()->second.Get());
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->team, 0);
            // A threshold of 0 in team 0 makes the condition hold once no player is left in the
            // team.
            EXPECT_EQ(count->threshold, 0);
        }
        EXPECT_EQ(gameOver, c.gameOver);
        if (c.players == 0) {
            EXPECT_TRUE(m_trace.Contains("CreatePlayer:ポイントが見つからないP9"));
        }
        // The mission is reset before the ground is dropped. The floor has to go between cases: on
        // the 50-wide one of the first case, player 1 of the second would find ground again.
        mission.Reset();
        m_bodies.clear();
        m_shapes.clear();
    }
}

// Three creations in one script; each leaves its handle on Main's stack.
TEST_F(MissionCastTest, EnemiesTakeTheLevelFactorAndScaledDurability) {
    // CreateEnemy (E1, level 1.5, encounter 1), CreateEnemyScaled (E1, 50 %),
    // CreateEnemy at a missing point.
    StartMission(
        "    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.5\n    PUSHI 1\n    NATIVE0 2000\n"
        "    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    PUSHF 50.0\n"
        "    NATIVE1 1\n"
        "    PUSHS \"E7\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    NATIVE0 2000\n",
        {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    // The factor must be set before the update that runs the natives, since it is applied when an
    // enemy is created.
    m_mission.SetEnemyLevelFactor(2.0f);
    m_mission.Update();
    EXPECT_EQ(StackInt(2), 0);
    EXPECT_EQ(StackInt(1), 1);
    // A failed creation pushes -1 instead of nothing, so the script's stack has the same depth
    // either way.
    EXPECT_EQ(StackInt(0), -1);
    EXPECT_TRUE(m_trace.Contains("CreateEnemy:ポイントが見つからないE7"));
    TestGameObject* first = Object(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTeam(), 1);
    // The script's level of 1.5 times the factor of 2.
    EXPECT_FLOAT_EQ(first->aiLevel, 3.0f);
    EXPECT_TRUE(first->encountered);
    EXPECT_FLOAT_EQ(first->GetPosition().x, 3.0f);
    TestGameObject* scaled = Object(1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_FALSE(scaled->encountered);
    // 50 % of the class's 100. The current value moves with the maximum, so the enemy starts at
    // full strength and not at half of a larger bar.
    EXPECT_FLOAT_EQ(scaled->maxDurability, 50.0f);
    EXPECT_FLOAT_EQ(scaled->durability, 50.0f);
}

// The native holds Main while the strike runs. The script registers an event directly after it, so
// the update in which that event appears is the one in which the native ended.
TEST_F(MissionCastTest, TheAirStrikeDropsOneObjectPerIntervalAndEnds) {
    struct Case {
        const char* name;
        const char* point;
        float interval;
        int32_t count;
        std::vector<int32_t> dropUpdates;  // the updates that add an object
        int32_t endUpdate;                 // the update in which the native ends
    };
    // One second is 60 updates, which puts the drops at 1, 61 and 121. An interval below one step
    // still takes an update per object, and a count of 0 still drops the first one.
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
            // Strike objects belong to team 3. Those of earlier cases are still in it, so only the
            // growth within one update counts as a drop.
            const int32_t before = m_link.CountRegistered(3);
            m_mission.Update();
            if (m_link.CountRegistered(3) > before) drops.push_back(update);
            if (!m_mission.GetEvents().empty()) ended = update;
        }
        EXPECT_EQ(drops, c.dropUpdates);
        EXPECT_EQ(ended, c.endUpdate);
        // Ends the held Main and clears the events, so `ended` of the next case cannot be set by
        // an old event.
        m_mission.Reset();
    }
}

TEST_F(MissionCastTest, TheFirstStrikeObjectLiesAtTheSameOffsetWhateverThePoint) {
    // Seed 0 for the first object: the same offset from two points; the
    // second object's seed depends on the point.
    std::vector<std::vector<Vector>> offsets;
    // The two points share no coordinate, so an offset found in both runs cannot come from the
    // position.
    for (const Vector& at : {Vector{10.0f, 0.0f, -30.0f, 1.0f}, Vector{-47.0f, 2.0f, 81.0f, 1.0f}}) {
        StartMission(
            "    PUSHS \"A1\"\n    PUSHF 8.0\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 2\n"
            "    PUSHF 0.001\n    NATIVE1 1000\n",
            {{u"A1", at, {at.x, at.y, at.z + 10.0f, 1.0f}}});
        // At an interval of 0.001 s one object falls per update, so two updates bring both.
        m_mission.Update();
        m_mission.Update();
        std::vector<Vector> found;
        m_link.ForEachTeamObject(3, [&](GameObjectBase& object) {
            const Vector p = object.GetPosition();
            // Taking the point away leaves only the random part of the placement.
            found.push_back({p.x - at.x, p.y - at.y, p.z - at.z, 0.0f});
        });
        ASSERT_EQ(found.size(), 2u);
        offsets.push_back(found);
        m_mission.Reset();
        // Without this the second run would find four objects in team 3 and fail the size check.
        Dismiss(3);
    }
    // The team list keeps no creation order: pair the runs' objects by offset.
    const auto apart = [](const Vector& a, const Vector& b) { return std::fabs(a.x - b.x) + std::fabs(a.z - b.z); };
    int first0 = -1, first1 = -1;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (apart(offsets[0][i], offsets[1][j]) < 2e-4f) first0 = i, first1 = j;
    ASSERT_GE(first0, 0) << "no object lies at the same offset in both runs";
    // The scatter stays within the radius of 8 given in the script.
    EXPECT_LE(std::hypot(offsets[0][first0].x, offsets[0][first0].z), 8.0f + 1e-4f);
    // With two objects per run, 1 - index is the other one. Those two must differ, or the seed
    // would not depend on the point after all.
    EXPECT_GT(apart(offsets[0][1 - first0], offsets[1][1 - first1]), 1e-3f);
}

// Online each member gets its object by member number: this machine's on
// its pad, another machine's without one and registered as a copy; each
// sends every 6 frames. Only with every player here does the room's request
// start.
TEST_F(MissionCastTest, OnlineEachMemberIsCastByNumberAndAnotherMachinesAsACopy) {
    struct Case {
        const char* name;
        int32_t pads[2];
        int32_t local;
        std::vector<std::vector<int32_t>> registered;
        int32_t roomRequests;
    };
    // A record reads member, remote flag, value. Pad -1 marks member 0 of the first case as
    // another machine's; only the second case has all its players here and so starts the room's
    // request.
    const Case kCases[] = {
        {"member 0 remote, member 1 here", {-1, 0}, 1, {{0, 1, 1}, {1, 0, 1}}, 0},
        {"both here", {0, 1}, 2, {{0, 0, 1}, {1, 0, 1}}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MemberLink net;
        net.pads[0] = c.pads[0];
        net.pads[1] = c.pads[1];
        net.local = c.local;
        net.members = 2;
        // The session is installed before the mission starts and taken out right after the update,
        // so no failing check below can leave the global link pointing at a dead `net`.
        SetMissionNetLink(&net);
        MissionScript mission{&m_maps};
        StartMissionOn(mission, "    PUSHS \"P1\"\n    NATIVE0 104\n",
                       {{u"P1", {0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}}});
        AddBox({-50.0f, -2.0f, -50.0f, 1.0f}, {50.0f, 0.0f, 50.0f, 1.0f});
        mission.Update();
        SetMissionNetLink(nullptr);
        EXPECT_TRUE(m_link.soldiers.empty()) << "no offline soldier";
        EXPECT_EQ(net.registered, c.registered);
        // Both members get the same period, the remote one included.
        EXPECT_EQ(net.periods, (std::vector<int32_t>{mission_cast::kPlayerSyncPeriod, mission_cast::kPlayerSyncPeriod}));
        EXPECT_EQ(net.roomRequests, c.roomRequests);
        for (int32_t i = 0; i < 2; ++i) {
            // The lock is held in a variable because `player` is a plain pointer into the object.
            const auto object = mission.GetPlayers()[i].Lock();
            auto* player = dynamic_cast<GameObjectBase*>(object.Get());
            ASSERT_NE(player, nullptr);
            // The object carries its pad and not its member number: in the first case member 1 has
            // index 0, and the remote member has -1.
            EXPECT_EQ(player->playerIndex, c.pads[i]) << "member " << i;
        }
    }
}

// The camera native is given view 1 only, but asking for a second view also narrows the first to
// its half.
TEST_F(MissionCastTest, ASecondPlayerCameraSplitsTheCurrentBackBufferInHalves) {
    // An object at E1 (handle 0) followed by a camera in view 1.
    StartMission("    PUSHS \"E1\"\n    PUSHS \"app:/enemy.tpo\"\n    PUSHF 1.0\n    PUSHI 0\n    NATIVE0 2000\n"
                 "    POP\n    PUSHI 1\n    PUSHI 0\n    NATIVE0 144\n",
                 {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    m_mission.Update();
    // One camera was asked for, although two views are laid out afterwards.
    ASSERT_EQ(m_link.cameras.size(), 1u);
    EXPECT_EQ(m_link.cameras[0][0], 1);
    // The sizes follow from the renderer's current 1281 by 720: 640 for each half, with the second
    // one starting at x 640.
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
    // The natives run in this order on purpose: the flag of handle 1 is set before it is cleared,
    // and the relations are made hostile before they return to standard, so a call without effect
    // would show.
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
    // 200 % doubles the maximum and the current value together, 100 to 200; 50 % halves both for
    // the second enemy.
    EXPECT_FLOAT_EQ(first->maxDurability, 200.0f);
    EXPECT_FLOAT_EQ(first->durability, 200.0f);
    EXPECT_FLOAT_EQ(second->maxDurability, 50.0f);
    EXPECT_FLOAT_EQ(second->durability, 50.0f);
    // Only the part query and the surviving team leave a value here. The call with the unknown
    // handle 7 is dropped without pushing one, otherwise these two would sit at other depths.
    EXPECT_EQ(StackInt(1), -1) << "no part from an object that does not answer the query";
    EXPECT_EQ(StackInt(0), 1) << "the surviving team: enemies, no players";
    TeamManager* teams = TeamManager::GetInstance();
    // Team 3 is neutral towards all others. Its relation to itself is skipped because nothing is
    // stated about it.
    for (int32_t other = 0; other < 7; ++other) {
        if (other != 3) {
            EXPECT_EQ(teams->GetRelation(3, other), kTeamNeutral) << other;
        }
    }
    // These would read hostile if the return to the standard relations had left out a pair.
    EXPECT_EQ(teams->GetRelation(4, 0), kTeamNeutral);
    EXPECT_EQ(teams->GetRelation(4, 2), kTeamNeutral);
    EXPECT_EQ(teams->GetRelation(1, 4), kTeamHostile);
    EXPECT_EQ(teams->GetRelation(0, 2), kTeamFriendly);
}

// "    PUSHS \"<text>\"\n" and the like, for assembling native calls.
std::string S(const std::string& text) { return "    PUSHS \"" + text + "\"\n"; }
// Prints six decimals, 1.5 as 1.500000, so values below a millionth would reach the script as 0.
std::string F(float value) { return "    PUSHF " + std::to_string(value) + "\n"; }
std::string I(int32_t value) { return "    PUSHI " + std::to_string(value) + "\n"; }

// The scatter is random but repeatable: its seed comes from the point and starts anew with every
// call, so identical calls give identical groups.
TEST_F(MissionCastTest, EnemyGroupsScatterFromTheirPointsSeedAlikeInEveryRun) {
    // G1 at the origin (seed 0), three ants, spread 10, twice; then the same
    // under a ceiling with and without the roof search (spread 0).
    const std::string group = S("G1") + F(10.0f) + S("app:/enemy.tpo") + I(3) + F(1.5f) + I(1) + "    NATIVE0 2002\n";
    // Five calls: the group twice, R1 with and without the roof search, and the missing G9. Three
    // plus three plus one plus one makes the eight objects expected below; G9 adds none.
    StartMission(group + group + S("R1") + F(0.0f) + S("app:/enemy.tpo") + I(1) + F(1.0f) + I(0) + "    NATIVE0 83\n" +
                     S("R1") + F(0.0f) + S("app:/enemy.tpo") + I(1) + F(1.0f) + I(0) + "    NATIVE0 2002\n" + S("G9") +
                     F(10.0f) + S("app:/enemy.tpo") + I(3) + F(1.0f) + I(0) + "    NATIVE0 2002\n",
                 {{u"G1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}},
                  {u"R1", {50.0f, 0.0f, 0.0f, 1.0f}, {50.0f, 0.0f, 10.0f, 1.0f}}});
    AddBox({-100.0f, -2.0f, -100.0f, 1.0f}, {100.0f, 0.0f, 100.0f, 1.0f});
    // The ceiling covers x 45 to 55, over R1 only, so the two G1 groups stand under open sky.
    AddBox({45.0f, 10.0f, -5.0f, 1.0f}, {55.0f, 11.0f, 5.0f, 1.0f});
    m_mission.SetEnemyLevelFactor(2.0f);
    m_mission.Update();
    const std::vector<TestGameObject*> objects = Created();
    ASSERT_EQ(objects.size(), 8u);
    // Seed 0: the first draws of the random rule, as fixed numbers.
    struct Spot {
        float x, z, sinFacing, cosFacing;
    };
    // These numbers pin the order of the random draws. Drawing facing before position, or one
    // value more per member, would change them all.
    const Spot kSpots[] = {{0.0f, 4.43444f, 0.26572f, 0.96405f},
                           {1.99796f, 7.56334f, 0.29647f, 0.95504f},
                           {-1.29121f, 0.39794f, 0.98426f, 0.17674f}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Members 3 to 5 belong to the second call and must match members 0 to 2, which shows that
        // the seed does not run on between calls.
        const Spot& spot = kSpots[i % 3];
        const tpk::mt::Matrix& world = objects[i]->GetWorld();
        EXPECT_NEAR(world.m[3][0], spot.x, 1e-4f);
        EXPECT_NEAR(world.m[3][1], 0.01f, 1e-3f);
        EXPECT_NEAR(world.m[3][2], spot.z, 1e-4f);
        // The third row of the matrix is the facing direction, so its x and z are the sine and
        // cosine of the angle.
        EXPECT_NEAR(world.m[2][0], spot.sinFacing, 1e-4f);
        EXPECT_NEAR(world.m[2][2], spot.cosFacing, 1e-4f);
        EXPECT_EQ(objects[i]->GetTeam(), 1);
        // 1.5 from the script times the factor of 2, for every member of both groups.
        EXPECT_FLOAT_EQ(objects[i]->aiLevel, 3.0f);
        EXPECT_TRUE(objects[i]->encountered);
    }
    // The spread is 0 here, so both objects stand at R1 itself and differ only in the surface they
    // were placed on.
    EXPECT_NEAR(objects[6]->GetPosition().y, 0.01f, 1e-3f) << "roof search: the floor under the ceiling";
    EXPECT_NEAR(objects[7]->GetPosition().y, 11.01f, 1e-3f) << "no roof search: the roof";
    EXPECT_TRUE(m_trace.Contains("CreateObjectGroup:ポイントが見つからないG9"));
    // Scripts therefore cannot address group members by handle; only their team reaches them.
    EXPECT_EQ(m_mission.GetObjects().size(), 0u) << "group members stay out of the object table";
}

TEST_F(MissionCastTest, GroundlessMembersAreSkippedAndAreaGroupsFillTheirCylinder) {
    // No ground at all: every member of a point group is skipped; the area
    // group needs none. A sphere area is refused.
    m_areas.push_back({u"C1", u"Cylinder", {{{10.0f, 5.0f, -20.0f, 1.0f}, {}, {}, 6.0f, 4.0f}}, {}});
    m_areas.push_back({u"S1", u"Sphere", {{{0.0f, 0.0f, 0.0f, 1.0f}, {}, {}, 6.0f, 4.0f}}, {}});
    StartMission(S("G1") + F(10.0f) + S("app:/enemy.tpo") + I(2) + F(1.0f) + I(0) + "    NATIVE0 2002\n" + S("C1") +
                     S("app:/enemy.tpo") + I(4) + F(1.0f) + I(1) + "    NATIVE0 2004\n" + S("S1") +
                     S("app:/enemy.tpo") + I(4) + F(1.0f) + I(1) + "    NATIVE0 2004\n",
                 {{u"G1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}}});
    m_mission.Update();
    int32_t skipped = 0;
    // Adds 1 for each matching line, because the number of reports matters: both members try and
    // fail, the first failure does not end the group.
    for (const std::string& line : m_trace.Lines()) skipped += line.find("CreateObjectGroup( ray cast error. : G1)") != std::string::npos;
    EXPECT_EQ(skipped, 2);
    const std::vector<TestGameObject*> objects = Created();
    // All four come from the cylinder. The point group found no ground and the sphere area was
    // refused.
    ASSERT_EQ(objects.size(), 4u);
    for (TestGameObject* object : objects) {
        const Vector p = object->GetPosition();
        // The distance is taken from the axis at x 10 and z -20; hence the plus sign for z.
        EXPECT_LE(std::hypot(p.x - 10.0f, p.z + 20.0f), 6.0f + 1e-4f);
        EXPECT_GE(p.y, 5.0f);
        EXPECT_LE(p.y, 9.0f);
        EXPECT_EQ(object->GetTeam(), 1);
        EXPECT_TRUE(object->encountered);
    }
    EXPECT_TRUE(m_trace.Contains("MissionScript::CreateObjectGroup_Area( エリアのタイプが未対応 : S1)"));
}

TEST_F(MissionCastTest, FlyingGroupsStandAlongTheRouteUntilItEnds) {
    struct Case {
        const char* name;
        std::vector<float> segments;  // lengths along +x from the origin
        float spacing;
        int32_t count;
        std::vector<float> distances;
        bool ranOut;
    };
    // In the first case the third member stands on the corner at 25 instead of at 20, and the next
    // ones return to the spacing's grid at 30 and 40. A route of 25 alone has room for two of
    // three, and a ring without any length must end the search with nobody placed.
    const Case kCases[] = {
        {"a turn onto the second segment", {25.0f, 100.0f}, 10.0f, 5, {0.0f, 10.0f, 25.0f, 30.0f, 40.0f}, false},
        {"the end of the route", {25.0f}, 10.0f, 3, {0.0f, 10.0f}, true},
        {"a cycle of zero-length links", {0.0f, 0.0f, -1.0f}, 10.0f, 3, {}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Points along +x, each linked to its neighbours; a length of -1
        // closes the route back to its first point.
        datakit::RmpaRouteSpec route;
        route.name = u"Line";
        float x = 0.0f;
        // All points lie 30 up and no ground is laid, so a member that was set on ground would be
        // missing or at the wrong height.
        route.points.push_back({u"R0", {0.0f, 30.0f, 0.0f, 1.0f}, {}, {}, {}});
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const int32_t at = static_cast<int32_t>(i);
            if (c.segments[i] < 0.0f) {
                // The last point made so far and the first are linked both ways, which closes the
                // ring. For 0, 0, -1 this joins three points that all lie at x 0.
                route.points[i].links.push_back(0);
                route.points[0].links.push_back(at);
                break;
            }
            x += c.segments[i];
            // Links go by index and in both directions: this one leads forward, and the new point
            // below is made with `at` as its link back.
            route.points[i].links.push_back(at + 1);
            route.points.push_back({u"R" + std::u16string(1, static_cast<char16_t>(u'1' + at)),
                                    {x, 30.0f, 0.0f, 1.0f}, {at}, {}, {}});
        }
        m_routes = {route};
        m_link.created.clear();
        m_trace.Clear();
        // The script names only the first point; the native has to find the route and its
        // direction from there.
        StartMission(S("R0") + F(c.spacing) + S("app:/enemy.tpo") + I(c.count) + F(1.5f) + I(1) + "    NATIVE1 0\n", {});
        // Set to 2 so that a level of 1.5 below proves the factor is left out here, unlike in the
        // other enemy groups.
        m_mission.SetEnemyLevelFactor(2.0f);
        m_mission.Update();
        const std::vector<TestGameObject*> objects = Created();
        ASSERT_EQ(objects.size(), c.distances.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(i);
            const tpk::mt::Matrix& world = objects[i]->GetWorld();
            EXPECT_NEAR(world.m[3][0], c.distances[i], 1e-4f);
            EXPECT_NEAR(world.m[3][1], 30.0f, 1e-4f) << "no ground placement";
            // The route runs along +x while the facing row points to -x.
            EXPECT_NEAR(world.m[2][0], -1.0f, 1e-4f) << "each looks back along its segment";
            EXPECT_FLOAT_EQ(objects[i]->aiLevel, 1.5f) << "the level factor does not apply";
            EXPECT_TRUE(objects[i]->encountered);
            const auto& explorer = objects[i]->GetRouteExplorer();
            ASSERT_TRUE(explorer);
            EXPECT_EQ(explorer->GetKind(), 2);
        }
        // Unlike scattered groups, flying members do enter the object table, and only those that
        // found a place on the route.
        EXPECT_EQ(m_mission.GetObjects().size(), c.distances.size());
        EXPECT_EQ(m_trace.Contains("CreateFlyingEnemyGroup_OnRoute( オブジェクトの配置に十分なパスの距離が無い。 R0 )"),
                  c.ranOut);
        m_mission.Reset();
        // Takes this case's enemies out of team 1 so that the cases stay independent.
        Dismiss(1);
    }
}

TEST_F(MissionCastTest, SquadsFollowTheirLeaderAndSteeringLeavesFollowersOnIt) {
    datakit::RmpaRouteSpec route;
    route.name = u"Patrol";
    // The two points link to each other, so the patrol goes back and forth.
    route.points = {{u"W0", {0.0f, 0.0f, 0.0f, 1.0f}, {1}, {}, {}}, {u"W1", {20.0f, 0.0f, 0.0f, 1.0f}, {0}, {}, {}}};
    m_routes = {route};
    // CreateFriendSquad at F1: a leader (handle 0) and three members; then
    // an enemy (handle 1) joins the leader; SetAiRoute on both, SetAiPath on
    // the leader; SetSquadFlag(0, 2) clears the leader's flag.
    StartMission(S("F1") + F(5.0f) + S("app:/enemy.tpo") + S("app:/soldier.tpo") + I(3) + F(2.0f) + I(1) +
                     "    NATIVE0 1011\n" + S("F1") + S("app:/enemy.tpo") + F(1.0f) + I(0) + "    NATIVE0 2000\n" +
                     I(0) + I(1) + "    NATIVE0 168\n" + I(1) + S("W0") + "    NATIVE0 29\n" + I(0) + S("W0") +
                     "    NATIVE0 29\n" + I(0) + S("Nowhere") + "    NATIVE0 158\n" + I(0) + I(2) + "    NATIVE0 167\n",
                 {{u"F1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}}});
    AddBox({-100.0f, -2.0f, -100.0f, 1.0f}, {100.0f, 0.0f, 100.0f, 1.0f});
    m_mission.Update();
    // The leader's handle lies below the enemy's, so the steering natives left nothing on the
    // stack.
    EXPECT_EQ(StackInt(1), 0);
    TestGameObject* leader = Object(0);
    // The enemy got handle 1 directly after the leader's 0: the three members in between take no
    // handle.
    TestGameObject* joined = Object(1);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(leader->GetTeam(), 2);
    EXPECT_FALSE(leader->autoJoin) << "SetSquadFlag with 2 clears the flag";
    // Starts after the leader, which was created first.
    const std::vector<TestGameObject*> members = Created(1);
    ASSERT_EQ(members.size(), 4u);  // three members, then the enemy
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(members[i]->GetFormationLeader(), leader);
        // Clearing the flag on the leader does not reach its members; they keep the 1 given at
        // creation.
        EXPECT_TRUE(members[i]->autoJoin);
        EXPECT_EQ(members[i]->GetTeam(), 2);
        EXPECT_FLOAT_EQ(members[i]->aiLevel, 2.0f);
    }
    EXPECT_EQ(joined->GetFormationLeader(), leader) << "a follower keeps its leader";
    EXPECT_FALSE(joined->GetRouteExplorer()) << "and gets no route";
    // The same call that had no effect on the follower gives the leader its route, and the failed
    // path request afterwards does not remove it.
    ASSERT_TRUE(leader->GetRouteExplorer());
    EXPECT_EQ(leader->GetRouteExplorer()->GetKind(), 0);
    EXPECT_TRUE(m_trace.Contains("SetAiPath( パスグループが見つからない。 0 : Nowhere )"));
}

TEST_F(MissionCastTest, GeneratorSettingsCarryStepsAndTheLevelFactor) {
    // An enemy (handle 0); SetGeneratorSetting(0, 2, class, 5, 1.5, 2.0,
    // 1.5, 1) and SetGeneratorNextSetting(0, 0, class, 3, 1.0, 0.5, 0).
    StartMission(S("E1") + S("app:/enemy.tpo") + F(1.0f) + I(0) + "    NATIVE0 2000\n    POP\n" + I(0) + I(2) +
                     S("app:/enemy.tpo") + I(5) + F(1.5f) + F(2.0f) + F(1.5f) + I(1) + "    NATIVE0 52\n" + I(0) +
                     I(0) + S("app:/enemy.tpo") + I(3) + F(1.0f) + F(0.5f) + I(0) + "    NATIVE0 53\n" + I(9) + I(0) +
                     S("app:/enemy.tpo") + I(3) + F(1.0f) + F(0.5f) + I(0) + "    NATIVE0 53\n",
                 {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    m_mission.SetEnemyLevelFactor(2.0f);
    m_mission.Update();
    // The link records settings when they are sent, so two entries mean that the call for handle 9
    // stopped before sending.
    ASSERT_EQ(m_link.settings.size(), 2u) << "a handle that finds nothing sends nothing";
    struct Case {
        int32_t kind, waveDelay, count, interval;
        float level;
        bool encounter;
        int32_t generator;
    };
    // Seconds arrive as steps: 1.5 s is 90, 2.0 s is 120 and 0.5 s is 30. Levels take the factor
    // of 2, so 1.5 becomes 3 and 1.0 becomes 2. The second native has no wave delay and leaves it
    // at 0.
    const Case kCases[] = {{0, 90, 5, 120, 3.0f, true, 2}, {1, 0, 3, 30, 2.0f, false, 0}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SpawnSetting& s = m_link.settings[i];
        const Case& c = kCases[i];
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.waveDelay, c.waveDelay);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.interval, c.interval);
        EXPECT_FLOAT_EQ(s.level, c.level);
        EXPECT_EQ(s.encounter, c.encounter);
        EXPECT_EQ(s.objectFile, u"app:/enemy.tpo");
        // No team is given in the script; the native fills in the enemies' team 1.
        EXPECT_EQ(s.team, 1);
        EXPECT_EQ(s.generator, c.generator);
    }
}

TEST_F(MissionCastTest, TeamEncountersReachTheWholeTeamAndBadTeamsVoidTheNewestEvent) {
    // Two enemies far apart; SendTeamEncount(9) before any event, an event,
    // SendTeamEncount(7) (voids it), SendTeamEncount(1).
    const std::string create = S("E1") + S("app:/enemy.tpo") + F(1.0f) + I(0) + "    NATIVE0 2000\n    POP\n";
    // SendTeamEncount(9) comes before any event and so has none to void; the same kind of mistake
    // after "Later" voids that event.
    StartMission(create + S("E2") + S("app:/enemy.tpo") + F(1.0f) + I(0) + "    NATIVE0 2000\n    POP\n" + I(9) +
                     "    NATIVE0 79\n" + S("Later") + F(1.0f) + "    NATIVE0 2\n" + I(7) + "    NATIVE0 79\n" + I(1) +
                     "    NATIVE0 79\n",
                 {{u"E1", {3.0f, 0.0f, 4.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}},
                  {u"E2", {-9000.0f, 0.0f, 9000.0f, 1.0f}, {3.0f, 0.0f, 14.0f, 1.0f}}});
    m_mission.Update();
    ASSERT_EQ(m_mission.GetEvents().size(), 1u);
    // The event is marked invalid but still listed after this update.
    EXPECT_EQ(m_mission.GetEvents().front().valid, 0);
    for (int32_t handle : {0, 1}) {
        ASSERT_NE(Object(handle), nullptr);
        EXPECT_TRUE(Object(handle)->encountered) << handle;
        // Exactly one message arrived: the two calls with bad teams reached nobody, and the valid
        // one did not send twice.
        EXPECT_EQ(Object(handle)->encounters, 1);
    }
}

TEST_F(MissionCastTest, CiviliansGoToTheirGeneratorThinnerOnline) {
    datakit::RmpaRouteSpec route;
    route.name = u"Street";
    route.points = {{u"M0", {0.0f, 0.0f, 0.0f, 1.0f}, {1}, {}, {}}, {u"M1", {20.0f, 0.0f, 0.0f, 1.0f}, {0}, {}, {}}};
    m_routes = {route};
    struct Case {
        const char* name;
        bool online;
        int32_t count;
        int32_t interval;
    };
    // Online the count is halved as an integer, 5 / 2 = 2, and the interval of 2 s goes from 120
    // to 240 steps.
    const Case kCases[] = {{"offline", false, 5, 120}, {"online: half as many, twice as slow", true, 2, 240}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SessionLink session;
        // A session alone is enough for the thinning; SessionLink answers nothing else.
        if (c.online) SetMissionNetLink(&session);
        m_link.people.clear();
        // CreateMob_Path before any RegisterMob does nothing.
        const std::string mob = S("M1") + I(5) + F(2.0f) + F(30.0f) + "    NATIVE0 134\n";
        // The same call stands before and after the registration. Only the second finds a class to
        // create, so one request is expected.
        StartMission(mob + S("app:/man.tpo") + F(0.5f) + "    NATIVE0 900\n" + mob, {});
        m_mission.Update();
        SetMissionNetLink(nullptr);
        ASSERT_EQ(m_link.people.size(), 1u);
        const MissionGameLink::PeopleGeneratorParam& param = m_link.people[0];
        // M1 is the second point of its route, and the generator gets it by index.
        EXPECT_EQ(param.point, 1);
        EXPECT_EQ(param.count, c.count);
        EXPECT_EQ(param.intervalSteps, c.interval);
        // 30 s at 60 steps. The time per person stays the same online, unlike the interval.
        EXPECT_EQ(param.personSteps, 1800);
        ASSERT_EQ(param.classes.size(), 1u);
        EXPECT_EQ(param.classes[0].first, u"app:/man.tpo");
        EXPECT_FLOAT_EQ(param.classes[0].second, 0.5f);
        EXPECT_TRUE(m_trace.Contains("app:/man.tpo:0.500000"));
        m_mission.Reset();
    }
}


// Both natives create the same vehicle class, so the differences below come from the natives: the
// friend gets a driver and a strength from its level, the mission vehicle neither.
TEST_F(MissionCastTest, AFriendVehicleCarriesADummyDriverAndAMissionVehicleTakesItsSetUp) {
    m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleBase>>(kVehicleBaseClass));
    datakit::TpoWriter vehicle;
    vehicle.Add(u"xgs_scene_object_class", datakit::TpoNode::String(kVehicleBaseClass));
    // One seat is enough: the dummy driver goes into seat 0.
    vehicle.Add(u"vehicle_riding_position",
                datakit::TpoNode::Array({datakit::TpoNode::Array(
                    {datakit::TpoNode::String(u"enter"), datakit::TpoNode::String(u"ride"),
                     datakit::TpoNode::Array({datakit::TpoNode::String(u"camera")}), datakit::TpoNode::String(u""),
                     datakit::TpoNode::Int(1), datakit::TpoNode::Int(0)})}));
    // The set-up holds two factors, 2 for durability and 3 for weapon power. They differ so that a
    // mix-up shows in the results.
    vehicle.Add(u"mission_setup", datakit::TpoNode::Array({datakit::TpoNode::Array(
                                      {datakit::TpoNode::Float(2.0f), datakit::TpoNode::Float(3.0f)})}));
    ASSERT_TRUE(WriteFile("vehicle.tpo", vehicle.Write(datakit::Endian::Little)));
    // CreateFriend(F1, vehicle, level 20, no squad), then CreateVehicle(V1, vehicle).
    StartMission(S("F1") + S("app:/vehicle.tpo") + F(20.0f) + I(0) + "    NATIVE0 1010\n" + S("V1") +
                     S("app:/vehicle.tpo") + "    NATIVE0 125\n",
                 {{u"F1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}},
                  {u"V1", {20.0f, 0.0f, 0.0f, 1.0f}, {20.0f, 0.0f, 10.0f, 1.0f}}});
    AddBox({-100.0f, -2.0f, -100.0f, 1.0f}, {100.0f, 0.0f, 100.0f, 1.0f});
    m_mission.Update();
    ASSERT_EQ(m_link.created.size(), 2u);
    // The lock lasts only for this statement, so the plain pointers rely on the scene keeping both
    // vehicles.
    auto* friendly = dynamic_cast<VehicleBase*>(m_link.created[0].Lock().Get());
    auto* mission = dynamic_cast<VehicleBase*>(m_link.created[1].Lock().Get());
    ASSERT_TRUE(friendly && mission);

    // The friend: AI-driven at strength 20 / 10 with the vehicle factors 1.
    EXPECT_EQ(friendly->GetTeam(), 2);
    // Set-up factor 2, base durability 100 and strength 20 / 10 = 2 give 400; the weapon power is
    // 3 * 2 = 6.
    EXPECT_FLOAT_EQ(friendly->maxDurability, 2.0f * 100.0f * 2.0f);
    EXPECT_FLOAT_EQ(friendly->weaponPowerScale, 3.0f * 2.0f);
    auto* driver = dynamic_cast<DummyVehicleRider*>(friendly->seats[0].occupant);
    ASSERT_NE(driver, nullptr) << "the dummy rider in seat 0";
    EXPECT_EQ(driver->GetTeam(), 2);
    // The driver has a team but is not registered in it, so it adds nothing to the counts that end
    // missions; the vehicle stands for both.
    EXPECT_FALSE(driver->HasFlag(GameObjectFlags::Registered));
    EXPECT_EQ(driver->GetCarrier(), friendly);
    // The mission vehicle: its set-up at the level value 1, without the AI.
    EXPECT_EQ(mission->GetTeam(), 5);
    EXPECT_EQ(mission->seats[0].occupant, nullptr);
    // At level value 1 only the set-up factors remain: 200 for durability and 3 for the weapons.
    EXPECT_FLOAT_EQ(mission->maxDurability, 2.0f * 100.0f);
    EXPECT_FLOAT_EQ(mission->weaponPowerScale, 3.0f);

    // A weak pointer, so that watching the driver does not keep it alive.
    tpk::ut::WeakPtr<xgs::game::SceneObject> held(driver->LockSelf());
    friendly->DestroyNow();
    // The driver does not go together with the vehicle but in the steps that follow, so the scene
    // runs two of them before the check.
    m_system->Step(1);
    m_system->Step(1);
    EXPECT_FALSE(held.Lock()) << "let off, the dummy rider leaves the scene";
    m_mission.Reset();
}

// A transport ship that keeps the delivery it was given.
class OrderedShip : public TransporterBase {
public:
    // The class file and the factory both use this name; the scene finds the factory through it.
    static constexpr const char16_t* kClass = u"OrderedShip";
    explicit OrderedShip(InitParam& param) : TransporterBase(param) {}
    // Stores the order instead of flying it. Null strings are stored as "(null)" to keep them
    // apart from empty ones.
    void StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const Vector& target, float heading,
                      const char16_t* container, const char16_t* cargo, const tpk::TpoValue* setting, int32_t mode,
                      float scale) override {
        ++starts;
        // The owner is locked during the call, because a weak pointer could expire before the test
        // looks at it.
        ownerGiven = static_cast<bool>(owner.Lock());
        // The parameters hide the members of the same name, so this-> is needed here.
        this->target = target;
        this->heading = heading;
        this->container = container ? container : u"(null)";
        this->cargo = cargo ? cargo : u"(null)";
        settingGiven = setting != nullptr;
        this->mode = mode;
        this->scale = scale;
    }
    void RegisterNetwork(const SupportNetworkRecord& record) override { records.push_back(record); }
    int32_t starts = 0;
    // The starting values are the opposite of what the tests expect, so a ship that was not
    // started cannot pass by accident.
    bool ownerGiven = true;
    Vector target{};
    float heading = 0.0f;
    std::u16string container, cargo;
    bool settingGiven = true;
    int32_t mode = -1;
    float scale = 0.0f;
    std::vector<SupportNetworkRecord> records;
};

TEST_F(MissionCastTest, TransportShipsFlyToTheTargetPointWithTheirValueAndTheCallersRecord) {
    m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<OrderedShip>>(OrderedShip::kClass));
    datakit::TpoWriter ship;
    ship.Add(u"xgs_scene_object_class", datakit::TpoNode::String(OrderedShip::kClass));
    ASSERT_TRUE(WriteFile("ship.tpo", ship.Write(datakit::Endian::Little)));
    // A1 at (5, 30, -40) aiming along +z; B1 at (20, 0, 10) aiming along +x.
    const std::vector<PointSpec> points = {{u"A1", {5.0f, 30.0f, -40.0f, 1.0f}, {5.0f, 30.0f, -30.0f, 1.0f}},
                                           {u"B1", {20.0f, 0.0f, 10.0f, 1.0f}, {30.0f, 0.0f, 10.0f, 1.0f}}};
    // The label stands directly before the native instruction, so its offset is that of the call
    // and not of the first argument. The arguments are start, target, ship, container, cargo and
    // value.
    const auto call = [](const char* label, const char* from, const char* to, const char* ship, int32_t native) {
        return S(from) + S(to) + S(ship) + S("app:/box.tpo") + S("app:/cargo.tpo") + F(20.0f) + label +
               ":\n    NATIVE0 " + std::to_string(native) + "\n";
    };
    struct Case {
        const char* name;
        float difficulty;
    };
    // The first form takes the difficulty's scaling and a tenth; the second
    // form neither, whatever the difficulty.
    for (const Case& c : {Case{"factor 1", 1.0f}, Case{"factor 2", 2.0f}}) {
        SCOPED_TRACE(c.name);
        // The scale belongs to the shared game data, so it is set before the mission runs and put
        // back to 1 at the end.
        m_data.difficultyScale = c.difficulty;
        m_link.created.clear();
        MissionScript mission{&m_maps};
        StartMissionOn(mission,
                       call("first", "A1", "B1", "app:/ship.tpo", 126) + call("second", "A1", "B1", "app:/ship.tpo", 127),
                       points);
        mission.Update();
        ASSERT_EQ(m_link.created.size(), 2u);
        const int32_t expectedHandles[2] = {0, 1};
        // The script passes 20 to both forms. The first yields 20 / 10 times the difficulty, 2 and
        // then 4; the second passes 20 through in both rounds.
        const float expectedValues[2] = {2.0f * c.difficulty, 20.0f};
        const char* labels[2] = {"first", "second"};
        const bvm::C_Thread* thread = mission.GetMainThread();
        for (int32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(labels[i]);
            // The first call's handle lies one below the top and the second's on it, so the index
            // runs upwards from depth - 2.
            EXPECT_EQ(thread->GetStackInt(thread->GetStackDepth() - 2 + i), expectedHandles[i]);
            auto* made = dynamic_cast<OrderedShip*>(m_link.created[static_cast<size_t>(i)].Lock().Get());
            ASSERT_NE(made, nullptr);
            // Looked up as a scene object, and the same pointer that the link made.
            EXPECT_EQ(mission.FindSceneObject(expectedHandles[i]), made) << "in the object table";
            const Vector at = made->GetWorld().GetRow(3);
            EXPECT_FLOAT_EQ(at.x, 5.0f);
            EXPECT_FLOAT_EQ(at.y, 30.0f);
            EXPECT_FLOAT_EQ(at.z, -40.0f);
            EXPECT_EQ(made->starts, 1);
            EXPECT_FALSE(made->ownerGiven) << "nobody owns a mission's delivery";
            EXPECT_FLOAT_EQ(made->target.x, 20.0f);
            EXPECT_FLOAT_EQ(made->target.y, 0.0f);
            EXPECT_FLOAT_EQ(made->target.z, 10.0f);
            // Heading is the angle from +z towards +x, so aiming along +x gives pi / 2. It comes
            // from the target point, not from A1, which aims along +z.
            EXPECT_NEAR(made->heading, 1.5707964f, 1e-5f) << "B1's yaw: +x";
            EXPECT_EQ(made->container, u"app:/box.tpo");
            EXPECT_EQ(made->cargo, u"app:/cargo.tpo");
            EXPECT_FALSE(made->settingGiven);
            // Apart from the value, this is the only difference between the two forms: 0 for the
            // first, 1 for the second.
            EXPECT_EQ(made->mode, i) << "the follow-up switch";
            EXPECT_FLOAT_EQ(made->scale, expectedValues[i]);
            ASSERT_EQ(made->records.size(), 1u);
            EXPECT_EQ(made->records[0].kind, 1);
            // Two calls in one script get different keys, because each record carries the offset
            // of its own instruction.
            EXPECT_EQ(static_cast<uint32_t>(made->records[0].ownerKey), m_labels.at(labels[i])) << "the call's offset";
            EXPECT_EQ(made->records[0].bulletId, 0);
        }
        mission.Reset();
    }
    m_data.difficultyScale = 1.0f;
}

TEST_F(MissionCastTest, TransportShipsAnswerMinusOneForMissingPointsAndOtherClasses) {
    m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<OrderedShip>>(OrderedShip::kClass));
    datakit::TpoWriter ship;
    ship.Add(u"xgs_scene_object_class", datakit::TpoNode::String(OrderedShip::kClass));
    ASSERT_TRUE(WriteFile("ship.tpo", ship.Write(datakit::Endian::Little)));
    // The container is an empty string here, which these failing calls do not get to use.
    const auto call = [](const char* from, const char* to, const char* file, int32_t native) {
        return S(from) + S(to) + S(file) + S("") + S("app:/cargo.tpo") + F(1.0f) + "    NATIVE0 " +
               std::to_string(native) + "\n";
    };
    // Missing start, missing target (both forms), and an object that is no ship.
    StartMission(call("A9", "B1", "app:/ship.tpo", 126) + call("A1", "B9", "app:/ship.tpo", 127) +
                     call("A1", "B1", "app:/enemy.tpo", 126),
                 {{u"A1", {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}},
                  {u"B1", {0.0f, 0.0f, 50.0f, 1.0f}, {0.0f, 0.0f, 60.0f, 1.0f}}});
    m_mission.Update();
    EXPECT_EQ(StackInt(2), -1);
    EXPECT_EQ(StackInt(1), -1);
    EXPECT_EQ(StackInt(0), -1);
    EXPECT_TRUE(m_trace.Contains("CreateTransporter:ポイントが見つからないA9"));
    EXPECT_TRUE(m_trace.Contains("CreateTransporter:ポイントが見つからないB9"));
    // Both points are looked up before the ship is made. Only the third call gets as far as
    // creating something, and it creates an enemy.
    ASSERT_EQ(m_link.created.size(), 1u) << "nothing is made for a missing point";
    EXPECT_NE(dynamic_cast<TestGameObject*>(m_link.created[0].Lock().Get()), nullptr) << "the other class stays";
    // The answer of -1 and the empty table go together: the script gets no handle for the wrong
    // object, which stays in the scene.
    EXPECT_EQ(m_mission.FindSceneObject(0), nullptr) << "and enters no table";
}

// The seed function needs no scene, so this test has no fixture. Values go through a signed 64-bit
// integer before they become unsigned.
TEST(MissionCastSeedTest, SeedsGoThroughTheSignedRange) {
    struct Case {
        const char* name;
        float value;
        uint64_t seed;
    };
    // -1.5 is cut to -1, which wraps to all bits set. C++ leaves the plain cast undefined for NaN
    // and for values out of range, so these have fixed results instead: 0, the largest and the
    // smallest signed value.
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
