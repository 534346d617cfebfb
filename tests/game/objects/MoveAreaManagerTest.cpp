/*
 * Checks the manager that holds a scene's move area, ceiling and water, and the bounds that
 * correct an object's position against that area. The fixture puts a real physics world under the
 * scene, makes the manager and begins a scene, so a test starts from the default area. Box and
 * ceiling are state of the single manager instance: tests set them through Area(), and MoveBounds
 * picks them up without being handed the manager. The water tests place bodies tagged with an
 * owner in a water phantom, then look at which owners receive a notice, sent directly or by a
 * scene step.
 */
#include "game/objects/MoveAreaManager.h"

#include "GameObjectRig.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "platform/physics/World.h"

namespace move_area_test {

using gameobjtest::GameObjectTest;
using gameobjtest::TestGameObject;
using tpk::mt::Vector;

// The game-object rig with a real physics world as the scene's.
class MoveAreaManagerTest : public GameObjectTest {
protected:
    // The order matters: the world is registered before the base set-up, m_system is used only
    // after it, and the manager exists before BeginScene so that it takes part in the scene's
    // start.
    void SetUp() override {
        xgs::game::PhysicsWorld::SetScene(&m_world);
        GameObjectTest::SetUp();
        m_system->SetPhysicsWorld(&m_world);
        MoveAreaManager::CreateInstance();
        m_system->BeginScene();
    }
    // The mirror of SetUp. The scene ends while the manager and the world still exist, because the
    // manager gives up its water at that point.
    void TearDown() override {
        m_system->EndScene();
        MoveAreaManager::DestroyInstance();
        m_system->SetPhysicsWorld(nullptr);
        GameObjectTest::TearDown();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }
    // Valid only between SetUp and TearDown; outside them there is no instance to dereference.
    MoveAreaManager& Area() { return *MoveAreaManager::GetInstance(); }

    // A fixed sphere body at position whose owner property names `owner`.
    pal::physics::Ref<pal::physics::RigidBody> Body(const Vector& position, xgs::game::SceneObject* owner) {
        pal::physics::Ref<pal::physics::Shape> shape = pal::physics::CreateSphereShape(0.5f);
        pal::physics::RigidBodyInfo info;
        // The info takes a raw pointer, so the local reference must hold the shape until the body
        // is created.
        info.m_shape = shape.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_position[0] = position.x;
        info.m_position[1] = position.y;
        info.m_position[2] = position.z;
        pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
        // Without an owner the property is left out altogether, as on a body of the map.
        if (owner) body->AddProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
        m_world.GetWorld()->AddEntity(body.Get());
        return body;
    }

    // A member of the fixture, so it is still there when TearDown unregisters it.
    xgs::game::PhysicsWorld m_world;
};

// The sides are centre ± half, but the floor stays at -1000 whatever the box, and the roof is
// never below 500.
TEST_F(MoveAreaManagerTest, SetBoxKeepsTheFloorAndRaisesALowRoof) {
    struct Case {
        const char* name;
        Vector centre;
        Vector half;
        Vector min;
        Vector max;
    };
    // Low box: 20 + 100 = 120 is raised to 500. High box: 600 + 100 = 700 stands, and on x 10 ± 50
    // gives -40 and 60.
    const Case kCases[] = {
        {"low box", {0, 20, 0, 1}, {100, 100, 100, 0}, {-100, -1000, -100, 1}, {100, 500, 100, 1}},
        {"high box", {10, 600, -20, 1}, {50, 100, 60, 0}, {-40, -1000, -80, 1}, {60, 700, 40, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Area().SetBox(c.centre, c.half);
        for (int i = 0; i < 4; ++i) {
            // Steps through the components from x on, so w is compared too and must be 1 in both
            // corners.
            EXPECT_EQ((&Area().boxMin.x)[i], (&c.min.x)[i]) << i;
            EXPECT_EQ((&Area().boxMax.x)[i], (&c.max.x)[i]) << i;
        }
    }
}

TEST_F(MoveAreaManagerTest, ScenesStartAndEndWithTheDefaultAreaAndNoWater) {
    Area().SetBox({0, 0, 0, 1}, {10, 10, 10, 0});
    Area().ceiling = 40.0f;
    pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({5, 5, 5, 0});
    ASSERT_TRUE(Area().AddWaterPhantom(tpk::mt::kIdentityMatrix, box.Get()));
    EXPECT_EQ(m_world.GetWorld()->GetPhantoms().size(), 1u);
    m_system->EndScene();
    EXPECT_EQ(Area().GetWaterCount(), 0u);
    EXPECT_EQ(Area().boxMin.x, -500.0f);
    EXPECT_EQ(Area().boxMin.y, -1000.0f);
    EXPECT_EQ(Area().boxMax.y, 500.0f);
    EXPECT_EQ(Area().ceiling, 10000.0f);
    // A second BeginScene with no EndScene between must also restore the defaults: the side goes
    // from 10 back to 500.
    m_system->BeginScene();
    Area().SetBox({0, 0, 0, 1}, {10, 10, 10, 0});
    m_system->BeginScene();
    EXPECT_EQ(Area().boxMax.x, 500.0f);
    // The capture has to exist before the call whose trace it checks.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Area().AddWaterPhantom(tpk::mt::kIdentityMatrix, nullptr));
    EXPECT_TRUE(trace.Contains("MoveAreaManager::AddWaterPhantom( no shape )"));
}

TEST_F(MoveAreaManagerTest, OnlyGameObjectsInTheWaterHearOfItsSurface) {
    // Water whose surface lies at height 4 (a box from -6 to 4).
    pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({20, 5, 20, 0});
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    at.SetRow(3, {0.0f, -1.0f, 0.0f, 1.0f});
    ASSERT_TRUE(Area().AddWaterPhantom(at, box.Get()));

    TestGameObject* swimmer = Make({3.0f, 0.0f, 2.0f, 1.0f});
    // The water reaches only to 20 on x, so this object at 50 stays out of it.
    TestGameObject* onShore = Make({50.0f, 0.0f, 0.0f, 1.0f});
    auto swimmerBody = Body({3.0f, 0.0f, 2.0f, 1.0f}, swimmer);
    auto shoreBody = Body({50.0f, 0.0f, 0.0f, 1.0f}, onShore);
    auto rock = Body({-3.0f, 0.0f, 0.0f, 1.0f}, nullptr);  // a map body: no owner
    // A scene object that is no game object.
    xgs::game::SceneObject::InitParamBase plainParam;
    xgs::game::SceneObjectHandle plain;
    plainParam.selfHolder = &plain;
    // The new object is reached through the handle named in its parameter, so the result of new is
    // not kept.
    new xgs::game::SceneObject(plainParam);
    auto debris = Body({-6.0f, 0.0f, 0.0f, 1.0f}, plain.Get());
    Area().SendWaterNotices();
    EXPECT_EQ(swimmer->Count(GameObjectMessage::WaterNotice), 1u);
    EXPECT_EQ(onShore->Count(GameObjectMessage::WaterNotice), 0u);
    // Rock and debris both lie within the water, so what rules them out is the owner: none for
    // one, no game object for the other.
    EXPECT_FALSE(MoveAreaManager::WaterOverlapListener::Accepts(*rock));
    EXPECT_FALSE(MoveAreaManager::WaterOverlapListener::Accepts(*debris));
    EXPECT_TRUE(MoveAreaManager::WaterOverlapListener::Accepts(*swimmerBody));

    // Every world step begins with the notices.
    m_system->Step(1);
    EXPECT_EQ(swimmer->Count(GameObjectMessage::WaterNotice), 2u);
}

// Records the surface height a water notice gives.
class Floater : public gameobjtest::TestGameObject {
public:
    using TestGameObject::TestGameObject;
    // The payload is cast only for the water notice, as other codes carry other types. Each
    // message still goes on to the base, which keeps its own handling.
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::WaterNotice) height = static_cast<WaterNoticeInfo*>(payload)->height;
        return TestGameObject::OnMessage(code, payload);
    }
    // Starts at 0, away from the expected 4, so a notice that never comes fails the test.
    float height = 0.0f;
};

TEST_F(MoveAreaManagerTest, TheNoticeGivesTheSurfaceAboveTheBody) {
    pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({20, 5, 20, 0});
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    at.SetRow(3, {0.0f, -1.0f, 0.0f, 1.0f});
    ASSERT_TRUE(Area().AddWaterPhantom(at, box.Get()));
    // Registered before the lookup by name below, so that the scene can create this derived class.
    m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Floater>>(u"Floater"));
    Floater::InitParam param;
    auto* floater = static_cast<Floater*>(
        m_system->CreateSceneObject(&tpk::mt::kIdentityMatrix, m_system->GetSceneObjectFactory(u"Floater"), param));
    auto body = Body({1.0f, 0.0f, 1.0f, 1.0f}, floater);
    Area().SendWaterNotices();
    // The box is centred at -1 with a half height of 5, so the notice gives its top, 4, and not
    // its centre.
    EXPECT_NEAR(floater->height, 4.0f, 1e-3f);
}

// Extend writes the resulting position to its first argument, changed or not, and returns the flag
// of the correction made, or 0.
TEST_F(MoveAreaManagerTest, BoundsClampBeyondTheMarginAndLiftFromBelow) {
    Area().SetBox({0, 0, 0, 1}, {100, 100, 100, 0});
    struct Case {
        const char* name;
        uint32_t flags;
        Vector position;
        Vector expected;
        uint32_t result;
    };
    // With the edge at 100 and a margin of 10, the side limit is 110: 105 passes and 115 is put
    // back to 110. An object below -20 is lifted to the top at 80, not to the bottom; exactly -20
    // counts as inside.
    const Case kCases[] = {
        {"inside", MoveBounds::kClampSides, {50, 0, 50, 1}, {50, 0, 50, 1}, 0},
        {"5 past the edge, within the margin", MoveBounds::kClampSides, {105, 0, 0, 1}, {105, 0, 0, 1}, 0},
        {"15 past the edge", MoveBounds::kClampSides, {115, 0, 0, 1}, {110, 0, 0, 1}, MoveBounds::kClampSides},
        {"15 past the other edge on z", MoveBounds::kClampSides, {0, 0, -115, 1}, {0, 0, -110, 1}, MoveBounds::kClampSides},
        {"sides not clamped without the flag", 0, {115, 0, 0, 1}, {115, 0, 0, 1}, 0},
        {"above the top", MoveBounds::kClampTop, {0, 90, 0, 1}, {0, 80, 0, 1}, MoveBounds::kClampTop},
        {"below the bottom", MoveBounds::kLiftFromBelow, {0, -25, 0, 1}, {0, 80, 0, 1}, MoveBounds::kLiftFromBelow},
        {"at the bottom", MoveBounds::kLiftFromBelow, {0, -20, 0, 1}, {0, -20, 0, 1}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because an instance carries its limits from one Extend to the
        // next.
        MoveBounds bounds;
        bounds.Init({0, 0, 0, 1}, c.flags, 10.0f, -20.0f, 80.0f);
        Vector out;
        EXPECT_EQ(bounds.Extend(out, c.position), c.result);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
    }
}

// The calls build on one another. Starting at 300, the limit is 300 + 10, so 315 becomes 310.
// Coming in to 250 draws the limit in with the object, so 290 is then cut to 260.
TEST_F(MoveAreaManagerTest, AnObjectOutsideTheAreaMayComeBackButNotGoFarther) {
    Area().SetBox({0, 0, 0, 1}, {100, 100, 100, 0});
    MoveBounds bounds;
    bounds.Init({300, 0, 0, 1}, MoveBounds::kClampSides, 10.0f, -20.0f, 80.0f);
    Vector out;
    EXPECT_EQ(bounds.Extend(out, {300, 0, 0, 1}), 0u);
    EXPECT_EQ(bounds.Extend(out, {315, 0, 0, 1}), MoveBounds::kClampSides);
    EXPECT_EQ(out.x, 310.0f);
    EXPECT_EQ(bounds.Extend(out, {250, 0, 0, 1}), 0u);
    EXPECT_EQ(bounds.Extend(out, {290, 0, 0, 1}), MoveBounds::kClampSides);
    EXPECT_EQ(out.x, 260.0f);
}

// With the refresh flag, the lower of the manager's ceiling and the box's top replaces the 1000
// given to Init: first 300, then 600.
TEST_F(MoveAreaManagerTest, BoundsThatRefreshTheirCeilingFollowTheManager) {
    Area().SetBox({0, 0, 0, 1}, {100, 600, 100, 0});
    Area().ceiling = 300.0f;
    MoveBounds bounds;
    bounds.Init({0, 0, 0, 1}, MoveBounds::kClampTop | MoveBounds::kRefreshCeiling, 10.0f, -20.0f, 1000.0f);
    Vector out;
    EXPECT_EQ(bounds.Extend(out, {0, 400, 0, 1}), MoveBounds::kClampTop);
    EXPECT_EQ(out.y, 300.0f);
    // Changed after Init on the same bounds, which shows that the ceiling is read again at Extend.
    Area().ceiling = 700.0f;  // the box's top, 600, is lower
    EXPECT_EQ(bounds.Extend(out, {0, 650, 0, 1}), MoveBounds::kClampTop);
    EXPECT_EQ(out.y, 600.0f);
}

}  // namespace move_area_test
