/*
 * Checks the physics layer step by step: starting and stopping the shared system, the settings of
 * new worlds, simple bodies, the walk from a shape key path to its leaf, and last a scene that
 * steps bodies owned by its objects. The system instance, the scene's world pointer and the
 * narrow-phase helper count are process-wide, so a test that sets one puts it back before it ends.
 * Simple bodies need a holder that already has a world. The scene test shows the full order:
 * holder, system, scene, objects, steps, then teardown from the scene outwards.
 */
#include "animation_physics/physics/PhysicsSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/RigidBody.h"
#include "animation_physics/physics/ShapeKeyPath.h"
#include "framework/scene/System.h"
#include "platform/physics/World.h"
#include "tests/support/TestSupport.h"

namespace {

using xgs::game::PhysicsWorld;
using xgs::havok::System;

// Keeps the calls as text in the order they arrive, so a test can compare both order and count.
struct Recorder : System::Callback {
    void OnStarted() override { calls.push_back("started"); }
    void OnStopping() override { calls.push_back("stopping"); }
    std::vector<std::string> calls;
};

TEST(PhysicsSystemTest, RestartsTellTheCallbackButTheFirstStartDoesNot) {
    Recorder recorder;
    System* system = System::CreateInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->IsRunning());
    EXPECT_EQ(system->GetWorkerCount(), 0);
    // The system already runs when CreateInstance returns, so a callback set here comes too late
    // for the first start.
    system->SetCallback(&recorder);
    EXPECT_TRUE(recorder.calls.empty());
    system->Restart();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"stopping", "started"}));
    system->Finalize();
    system->Finalize();  // a second stop does nothing
    // Two calls from the restart and one "stopping" from the first Finalize; the second Finalize
    // adds none.
    EXPECT_EQ(recorder.calls.size(), 3u);
    // Taken off before Initialize and DestroyInstance, so neither that start nor that stop is
    // recorded and the count stays at 3.
    system->SetCallback(nullptr);
    system->Initialize();
    System::DestroyInstance();
    EXPECT_EQ(recorder.calls.size(), 3u);  // stopping without a callback only stops
    EXPECT_EQ(System::GetInstance(), nullptr);
}

TEST(PhysicsSystemTest, StoppingWithPhysicsObjectsAliveSaysSo) {
    testsupport::TraceCapture trace;
    System* system = System::CreateInstance();
    {
        // This reference keeps a shape alive across Finalize. It goes at the end of the block, so
        // the later stop finds nothing left.
        pal::physics::Ref<pal::physics::Shape> kept = pal::physics::CreateSphereShape(1.0f);
        system->Finalize();
        EXPECT_TRUE(trace.Contains("physics objects still alive"));
    }
    // Without this the message of the first stop would still be in the trace and fail the last
    // check.
    trace.Clear();
    system->Restart();
    System::DestroyInstance();
    EXPECT_FALSE(trace.Contains("still alive"));
}

TEST(PhysicsSystemTest, TheLoaderLockKeepsOtherThreadsOutWhileAGuardHoldsIt) {
    System* system = System::CreateInstance();
    EXPECT_FALSE(system->IsLoaderLockHeld());
    // Starts as true so that a thread that never wrote its result would fail the test.
    bool otherGotIt = true;
    {
        System::LoaderGuard guard(*system);
        EXPECT_TRUE(system->IsLoaderLockHeld());
        std::thread other([&] {
            // TryEnter returns at once instead of waiting. A blocking enter would hang here, since
            // the guard is not released until after the join.
            otherGotIt = system->GetLoaderLock().TryEnter();
            if (otherGotIt) system->GetLoaderLock().Leave();
        });
        // Joining inside the guard's block makes sure the attempt happened while the lock was
        // held, and makes the thread's write to otherGotIt visible here.
        other.join();
    }
    EXPECT_FALSE(otherGotIt);
    EXPECT_FALSE(system->IsLoaderLockHeld());
    System::DestroyInstance();
}

TEST(PhysicsWorldHolderTest, NewWorldsHaveTheGamesGravityAndBounds) {
    PhysicsWorld holder;
    EXPECT_FALSE(holder.HasWorld());
    EXPECT_TRUE(holder.Create(nullptr));
    ASSERT_TRUE(holder.HasWorld());
    const pal::physics::WorldInfo& info = holder.GetWorld()->GetInfo();
    EXPECT_EQ(info.gravity.y, -14.7f);
    EXPECT_EQ(info.gravity.x, 0.0f);
    EXPECT_EQ(info.broadPhaseBounds.min.x, -1000.0f);
    EXPECT_EQ(info.broadPhaseBounds.max.z, 1000.0f);
    EXPECT_TRUE(info.deactivation);
    holder.ReleaseWorld();
    EXPECT_FALSE(holder.HasWorld());
}

TEST(PhysicsWorldHolderTest, NewWorldsTakeTheNarrowPhaseHelpersSetBefore) {
    // Relies on the process-wide count being untouched, so a test that changes it has to set it
    // back to 0.
    EXPECT_EQ(PhysicsWorld::GetNarrowPhaseHelpers(), 0);
    PhysicsWorld holder;
    holder.Create(nullptr);
    EXPECT_EQ(holder.GetWorld()->GetNarrowPhaseHelpers(), 0);
    PhysicsWorld::SetNarrowPhaseHelpers(2);
    EXPECT_EQ(holder.GetWorld()->GetNarrowPhaseHelpers(), 0);  // made before
    // Create on a holder that has a world replaces it; the helper count is read at that moment, so
    // the new world has 2 where the old one kept 0.
    holder.Create(nullptr);
    EXPECT_EQ(holder.GetWorld()->GetNarrowPhaseHelpers(), 2);
    // A negative count is stored as 0. This also leaves the shared setting as the test found it.
    PhysicsWorld::SetNarrowPhaseHelpers(-3);
    EXPECT_EQ(PhysicsWorld::GetNarrowPhaseHelpers(), 0);
    holder.Create(nullptr);
    EXPECT_EQ(holder.GetWorld()->GetNarrowPhaseHelpers(), 0);
}

TEST(RigidBodyHolderTest, SimpleBodiesHaveTheirFixedSettings) {
    PhysicsWorld holder;
    holder.Create(nullptr);
    struct Case {
        const char* name;
        bool sphere;
        bool fixed;
        pal::physics::MotionType motion;
        int32_t quality;
    };
    const Case kCases[] = {
        {"dynamic sphere", true, false, pal::physics::MotionType::SphereInertia, pal::physics::kQualityDebris},
        {"dynamic box", false, false, pal::physics::MotionType::BoxInertia, pal::physics::kQualityDebris},
        {"fixed box", false, true, pal::physics::MotionType::Fixed, pal::physics::kQualityFixed},
    };
    // Turned a quarter about Y and placed at (1, 2, 3).
    const tpk::mt::Matrix at = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        xgs::havok::RigidBody body;
        // For a box the size holds half extents; for a sphere x is the radius. The scene test
        // below rests on the same reading.
        ASSERT_TRUE(body.CreateSimple(&holder, c.sphere, at, {0.5f, 1.0f, 1.5f, 0.0f}, c.fixed));
        pal::physics::RigidBody* b = body.GetBody();
        EXPECT_EQ(b->GetWorld(), holder.GetWorld());
        EXPECT_EQ(b->GetMotionType(), c.motion);
        EXPECT_EQ(b->GetQualityType(), c.quality);
        EXPECT_FLOAT_EQ(b->GetFriction(), 0.8f);
        EXPECT_FLOAT_EQ(b->GetRestitution(), 0.5f);
        EXPECT_FLOAT_EQ(b->GetLinearDamping(), 0.0f);
        // The mass is checked for movable bodies alone; nothing is asked of a fixed body's mass.
        if (!c.fixed) {
            EXPECT_FLOAT_EQ(b->GetMass(), 150.0f);
        }
        EXPECT_EQ(b->GetShape()->GetType(), c.sphere ? pal::physics::ShapeType::Sphere : pal::physics::ShapeType::Box);
        const pal::physics::Vector4 p = b->GetPosition();
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_FLOAT_EQ(p.z, 3.0f);
        const pal::physics::Quat q = b->GetRotation();
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        // A turn by 90 degrees has sin(45 degrees) = 0.7071 on its axis. The absolute value is
        // taken because q and -q are the same rotation.
        EXPECT_NEAR(std::fabs(q.y), std::sin(0.785398f), 1e-5f);
        // Release also takes the body out of the world, so the next case starts with an empty one.
        body.Release();
        EXPECT_EQ(body.GetBody(), nullptr);
        EXPECT_TRUE(holder.GetWorld()->GetEntities().empty());
    }
}

TEST(RigidBodyHolderTest, BoxMassPropertiesOfASolidBox) {
    pal::physics::RigidBodyInfo info;
    const float half[3] = {1.0f, 2.0f, 3.0f};
    // Mass 12 makes the factor m / 3 equal 4, and the squared half extents are 1, 4 and 9, giving
    // 52, 40 and 20. Three different extents make a swapped axis show up.
    xgs::havok::SetBoxMassProperties(info, half, 12.0f);
    EXPECT_EQ(info.m_mass, 12.0f);
    EXPECT_EQ(info.m_motionType, pal::physics::MotionType::BoxInertia);
    // I = m / 3 (b^2 + c^2) with half extents.
    EXPECT_FLOAT_EQ(info.m_inertia[0], 4.0f * (4.0f + 9.0f));
    EXPECT_FLOAT_EQ(info.m_inertia[1], 4.0f * (1.0f + 9.0f));
    EXPECT_FLOAT_EQ(info.m_inertia[2], 4.0f * (1.0f + 4.0f));
    EXPECT_EQ(info.m_centerOfMass[0], 0.0f);
}

TEST(ShapeKeyPathTest, TheWalkFindsTheLeafAndItsWorldPlacement) {
    using namespace pal::physics;
    const float vertices[] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const uint32_t indices[] = {0, 1, 2};
    MeshSubPartDesc part;
    part.vertices = vertices;
    part.vertexCount = 3;
    part.indices = indices;
    part.triangleCount = 1;
    Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
    Ref<Shape> box = CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    Transform up;
    up.translation = {0.0f, 5.0f, 0.0f, 1.0f};
    Ref<Shape> lifted = CreateTransformShape(box.Get(), up);
    // The order here sets the keys: 0 leads to the mesh, 1 to the lifted box.
    const Shape* children[] = {mesh.Get(), lifted.Get()};
    Ref<Shape> list = CreateListShape(children, 2);
    const float heights[4] = {0, 0, 0, 0};
    HeightFieldDesc hf;
    hf.columns = 2;
    hf.rows = 2;
    hf.heights = heights;
    Ref<Shape> field = CreateHeightFieldShape(hf);

    // Every body stands at x = 10, so the walk has to add the body's placement to whatever the
    // shapes contribute.
    auto bodyWith = [](const Shape* shape) {
        RigidBodyInfo info;
        info.m_shape = shape;
        info.m_motionType = MotionType::Fixed;
        info.m_position[0] = 10.0f;
        return RigidBody::Create(info);
    };
    Ref<RigidBody> onList = bodyWith(list.Get());
    Ref<RigidBody> onBox = bodyWith(box.Get());
    Ref<RigidBody> onField = bodyWith(field.Get());

    struct Case {
        const char* name;
        const RigidBody* body;
        std::vector<uint32_t> keys;
        bool found;
        ShapeType type;
        float y;  // the leaf's world translation
    };
    // Keys {1, 0} go to the transform shape and then to its box, which adds 5 to y. Key 5 is
    // beyond the list's two children and gives null; type and y are not read in that case.
    const Case kCases[] = {
        {"a leaf ignores the keys", onBox.Get(), {7, 8, 9}, true, ShapeType::Box, 0.0f},
        {"list, transform, its child", onList.Get(), {1, 0}, true, ShapeType::Box, 5.0f},
        {"list, mesh, triangle", onList.Get(), {0, 0}, true, ShapeType::Triangle, 0.0f},
        {"a missing child", onList.Get(), {5}, false, ShapeType::Box, 0.0f},
        {"a height field is its own leaf", onField.Get(), {0x10002}, true, ShapeType::HeightField, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShapeKeyPath path;
        // Keys are pushed from the outermost shape inwards.
        for (uint32_t k : c.keys) path.Push(k);
        // Declared outside the call so that it lives as long as the returned leaf is used.
        xgs::havok::ShapeKeyScratch scratch;
        tpk::mt::Matrix out;
        const Shape* leaf = xgs::havok::GetShapeFromKeyPath(out, *c.body, path, scratch);
        ASSERT_EQ(leaf != nullptr, c.found);
        if (!leaf) continue;
        EXPECT_EQ(leaf->GetType(), c.type);
        EXPECT_FLOAT_EQ(out.m[3][0], 10.0f);
        EXPECT_FLOAT_EQ(out.m[3][1], c.y);
    }
}

// A scene object that owns a body in the scene's world.
class FallingObject : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        bool fixed = false;
        float y = 0.0f;
    };
    // Takes the world from PhysicsWorld::GetScene(), so the scene pointer has to be set and its
    // world created before an object is made.
    explicit FallingObject(InitParam& param) : SceneObject(param) {
        const tpk::mt::Matrix at = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, param.y, 0, 1}}};
        const tpk::mt::Vector size = param.fixed ? tpk::mt::Vector{20.0f, 0.5f, 20.0f, 0.0f}
                                                 : tpk::mt::Vector{0.5f, 0.0f, 0.0f, 0.0f};
        // The second argument asks for a sphere: the ground is a fixed box, the other object a
        // moving ball of radius 0.5.
        body.CreateSimple(PhysicsWorld::GetScene(), !param.fixed, at, size, param.fixed);
    }
    xgs::havok::RigidBody body;
};

TEST(PhysicsSceneTest, SceneObjectsOwnBodiesInTheWorldThatTheSceneSteps) {
    PhysicsWorld holder;
    PhysicsWorld::SetScene(&holder);
    System::CreateInstance();
    xgs::game::System* scene = xgs::game::System::CreateInstance();
    scene->SetPhysicsWorld(&holder);
    // The baseline is compared again after EndScene, so objects that already lived before the
    // scene do not disturb the check.
    const int32_t before = pal::physics::LiveObjectCount();

    scene->BeginScene();
    ASSERT_TRUE(holder.HasWorld());
    EXPECT_EQ(holder.GetSystem(), System::GetInstance());
    xgs::game::SceneObjectFactory<FallingObject> factory(u"FallingObject");
    FallingObject::InitParam ground;
    ground.fixed = true;
    // With a half height of 0.5 the top of the ground lies at y = 0, so the ball comes to rest
    // with its centre at 0.5.
    ground.y = -0.5f;
    FallingObject::InitParam ball;
    ball.y = 3.0f;
    scene->CreateSceneObject(nullptr, &factory, ground);
    auto* falling = static_cast<FallingObject*>(scene->CreateSceneObject(nullptr, &factory, ball));
    ASSERT_NE(falling, nullptr);
    EXPECT_EQ(holder.GetWorld()->GetEntities().size(), 2u);

    // One step of 1/60 s from rest gives a speed of 14.7 / 60 = 0.245 downwards.
    scene->Step(1);
    EXPECT_NEAR(falling->body.GetBody()->GetLinearVelocity().y, -14.7f / 60.0f, 1e-4f);
    // Each call makes three steps: 60 x 3 + 1 = 181. Falling 2.5 takes about 0.58 s, which leaves
    // over two seconds for the bounces to die out.
    for (int i = 0; i < 60; ++i) scene->Step(3);
    EXPECT_NEAR(falling->body.GetBody()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_EQ(holder.GetWorld()->GetStepCount(), 181u);

    // Ending the scene empties the world before the objects go, then
    // releases it: nothing of the scene is left.
    scene->EndScene();
    EXPECT_FALSE(holder.HasWorld());
    EXPECT_EQ(pal::physics::LiveObjectCount(), before);

    xgs::game::System::DestroyInstance();
    System::DestroyInstance();
    // The holder is a local, so the shared pointer must be cleared before it goes out of scope.
    PhysicsWorld::SetScene(nullptr);
}

}  // namespace
