/*
 * Checks how a map rigid body wrapper, with one main body and any extras, gets its bodies into and
 * out of the physics world. Creating, adding, removing and destroying only queue work in the
 * manager's entity batch; the world changes when StepBegin runs the start of a world step, so the
 * tests look at a body before and after that call. Owner stamps can be deferred in the same way
 * through the manager's command queue. The tests hold their own references to bodies, so they can
 * still examine them, and count who else holds them, after the wrapper has let go.
 */
#include "map/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"

namespace {

namespace ph = pal::physics;
using map::BodyPropertyKey;

// Overrides nothing, because the tests need no callbacks, just listener objects with different
// addresses.
class CountingListener : public ph::ContactListener {};

class MapRigidBodyTest : public maptest::MapRig {
protected:
    void SetUp() override {
        maptest::MapRig::SetUp();
        m_box = ph::CreateBoxShape({1.0f, 2.0f, 3.0f, 0.0f});
        Manager();
    }
    // The info carries a plain pointer to the shape, which the fixture keeps alive through m_box.
    // Fixed bodies stay where they are put, and x keeps several of them apart.
    ph::RigidBodyInfo Fixed(float x = 0.0f) const {
        ph::RigidBodyInfo info;
        info.m_shape = m_box.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_position[0] = x;
        return info;
    }
    map::MapEntityBatch& Batch() { return Manager()->entityBatch; }
    // What the main thread does at the start of a world step.
    void StepBegin() { Manager()->OnWorldStepBegin(); }

    ph::Ref<ph::Shape> m_box;
};

TEST_F(MapRigidBodyTest, BodiesReachTheWorldOnlyThroughTheBatch) {
    map::RigidBody body;
    ASSERT_TRUE(body.Create(Fixed()));
    ASSERT_TRUE(body.AddBody(Fixed(10.0f)));
    // A reference of the test's own, so the body can still be asked for its world whatever the
    // wrapper does.
    ph::Ref<ph::RigidBody> main(body.Main());
    ph::Ref<ph::RigidBody> extra(body.Extras()[0].Get());
    EXPECT_EQ(main->GetWorld(), nullptr);
    EXPECT_EQ(Batch().Adds().size(), 2u);
    StepBegin();
    EXPECT_EQ(main->GetWorld(), World());
    EXPECT_EQ(extra->GetWorld(), World());
    // Taken out but kept: they can go in again.
    body.RemoveFromWorld();
    // The removal is queued like the add was, so the body is still in the world until the next
    // step begins.
    EXPECT_EQ(main->GetWorld(), World());
    StepBegin();
    EXPECT_EQ(main->GetWorld(), nullptr);
    EXPECT_EQ(extra->GetWorld(), nullptr);
    EXPECT_EQ(body.Main(), main.Get());
    EXPECT_EQ(body.Extras().size(), 1u);
}

TEST_F(MapRigidBodyTest, DestroyTakesEverythingOutAndTwiceIsHarmless) {
    map::RigidBody empty;
    empty.Destroy();
    EXPECT_TRUE(empty.IsEmpty());
    map::RigidBody body;
    ASSERT_TRUE(body.Create(Fixed()));
    ASSERT_TRUE(body.AddBody(Fixed(10.0f)));
    // One listener goes in through the wrapper and one straight onto the body, because Destroy has
    // to clear both kinds.
    CountingListener attached, other;
    body.SetContactListener(&attached);
    body.Main()->AddContactListener(&other);
    body.SetOwner(this);
    ph::Ref<ph::RigidBody> main(body.Main());
    ph::Ref<ph::RigidBody> extra(body.Extras()[0].Get());
    StepBegin();
    body.Destroy();
    // The second call meets an empty wrapper and must not queue the bodies again or release them
    // twice.
    body.Destroy();
    EXPECT_TRUE(body.IsEmpty());
    EXPECT_EQ(body.AttachedListener(), nullptr);
    // Listeners and owner stamps go at once, before the queued removal has run. While the body is
    // still in the world, nothing on it leads back to the owner that let it go.
    EXPECT_TRUE(main->GetContactListeners().empty());
    EXPECT_FALSE(main->HasProperty(map::kBodyPropertyOwner));
    EXPECT_FALSE(extra->HasProperty(map::kBodyPropertyOwner));
    StepBegin();
    EXPECT_EQ(main->GetWorld(), nullptr);
    EXPECT_EQ(extra->GetWorld(), nullptr);
    // Only our handles are left.
    EXPECT_EQ(main->GetReferenceCount(), 1);
    EXPECT_EQ(extra->GetReferenceCount(), 1);
}

TEST_F(MapRigidBodyTest, CreateOnAFilledWrapperQueuesTheOldBodysRemovalFirst) {
    map::RigidBody body;
    ASSERT_TRUE(body.Create(Fixed()));
    StepBegin();
    ph::Ref<ph::RigidBody> old(body.Main());
    ASSERT_TRUE(body.Create(Fixed(5.0f)));
    // The old body has been in the world and needs a removal, while the new one needs an add. Both
    // wait in the batch together, and the wrapper already names the new one.
    ASSERT_EQ(Batch().Removals().size(), 1u);
    EXPECT_EQ(Batch().Removals()[0], old.Get());
    ASSERT_EQ(Batch().Adds().size(), 1u);
    EXPECT_EQ(Batch().Adds()[0], body.Main());
    StepBegin();
    EXPECT_EQ(old->GetWorld(), nullptr);
    EXPECT_EQ(old->GetReferenceCount(), 1);
    EXPECT_EQ(body.Main()->GetWorld(), World());
}

TEST_F(MapRigidBodyTest, ABodyDestroyedWhileItsAddIsPendingNeverReachesTheWorld) {
    map::RigidBody body;
    ASSERT_TRUE(body.Create(Fixed()));
    ph::Ref<ph::RigidBody> main(body.Main());
    body.Destroy();
    // The pending add is simply dropped. No removal takes its place, since the body has never been
    // in the world.
    EXPECT_TRUE(Batch().Adds().empty());
    EXPECT_TRUE(Batch().Removals().empty());
    StepBegin();
    EXPECT_EQ(main->GetWorld(), nullptr);
    EXPECT_EQ(main->GetReferenceCount(), 1);
}

TEST_F(MapRigidBodyTest, ExtraBodiesWithoutAMainBodyGoToo) {
    map::RigidBody body;
    // There is no main body here, so Destroy must not take a missing main body to mean that
    // nothing is left to do.
    ASSERT_TRUE(body.AddBody(Fixed()));
    ph::Ref<ph::RigidBody> extra(body.Extras()[0].Get());
    StepBegin();
    ASSERT_EQ(extra->GetWorld(), World());
    body.Destroy();
    StepBegin();
    EXPECT_EQ(extra->GetWorld(), nullptr);
    EXPECT_EQ(extra->GetReferenceCount(), 1);
}

TEST_F(MapRigidBodyTest, PropertiesAreStampedOnEveryBody) {
    map::RigidBody empty;
    // Stamping an empty wrapper has no body to write to and must pass quietly.
    empty.SetUserInfo(this, 1, 2, nullptr);
    empty.SetProperty(7, 1);
    map::RigidBody body;
    ASSERT_TRUE(body.Create(Fixed()));
    ASSERT_TRUE(body.AddBody(Fixed(3.0f)));
    const uint16_t code = 0x8001;
    // The index is widened with its sign, so -1 fills all 64 bits. The class word puts the code
    // above the class: 0x8001 shifted up by 16 bits, plus 3, is 0x80010003, and the code's top bit
    // does not spread upwards.
    body.SetUserInfo(this, -1, 3, &code);
    body.SetProperty(7, 5);
    // A second value under the same key replaces the first, and -2 is sign-extended as well.
    body.SetProperty(7, -2);
    for (const ph::RigidBody* b : {body.Main(), body.Extras()[0].Get()}) {
        EXPECT_EQ(b->GetProperty(map::kBodyPropertyOwner), reinterpret_cast<uintptr_t>(this));
        EXPECT_EQ(b->GetProperty(map::kBodyPropertyIndex), 0xFFFFFFFFFFFFFFFFull);
        EXPECT_EQ(b->GetProperty(map::kBodyPropertyClassWord), 0x80010003ull);
        EXPECT_EQ(b->GetProperty(7), 0xFFFFFFFFFFFFFFFEull);
    }
    // Without a code the upper half of the class word is 0, which leaves the bare class 2.
    body.SetUserInfo(nullptr, 12, 2, nullptr);
    EXPECT_EQ(body.Main()->GetProperty(map::kBodyPropertyIndex), 12u);
    EXPECT_EQ(body.Main()->GetProperty(map::kBodyPropertyClassWord), 2u);
}

TEST_F(MapRigidBodyTest, ADeferredOwnerIsThePreloadsObjectOnceItExists) {
    const map::PreloadParam param;
    map::Preload_Base withObject(param), withoutObject(param);
    // A made-up address that is never followed; it serves as a number to recognise in the owner
    // property.
    auto* object = reinterpret_cast<xgs::game::SceneObject*>(uintptr_t{0x5000});
    Manager()->preloadOwners[&withObject] = object;
    map::RigidBody owned, orphan;
    ASSERT_TRUE(owned.Create(Fixed()));
    ASSERT_TRUE(owned.AddBody(Fixed(4.0f)));
    ASSERT_TRUE(orphan.Create(Fixed(8.0f)));
    const uint16_t code = 0;
    // Records the stamp together with the preload. The owner is looked up when the queue runs, so
    // it reads as 0 until then, and stays 0 for the preload that has no object.
    owned.SetUserInfoDeferred(&withObject, 0, 2, &code);
    orphan.SetUserInfoDeferred(&withoutObject, 0, 2, &code);
    EXPECT_EQ(owned.Main()->GetProperty(map::kBodyPropertyOwner), 0u);
    StepBegin();
    EXPECT_EQ(owned.Main()->GetProperty(map::kBodyPropertyOwner), 0x5000u);
    EXPECT_EQ(owned.Extras()[0]->GetProperty(map::kBodyPropertyOwner), 0x5000u);
    EXPECT_EQ(owned.Main()->GetProperty(map::kBodyPropertyClassWord), 2u);
    EXPECT_EQ(orphan.Main()->GetProperty(map::kBodyPropertyOwner), 0u);
    // The map's keys are addresses of local preloads, so they must be gone before those are.
    Manager()->preloadOwners.clear();
}

// Bodies let go before the recorded commands run (their owner stamps and
// the preload step's add list) are no longer named there; a body made
// afterwards goes in as usual.
TEST_F(MapRigidBodyTest, BodiesGoneBeforeTheQueueRunsAreNoLongerNamedByIt) {
    const map::PreloadParam param;
    map::Preload_Base preload(param);
    Manager()->preloadOwners[&preload] = reinterpret_cast<xgs::game::SceneObject*>(uintptr_t{0x5000});
    const uint16_t code = 0;
    {
        map::RigidBody gone;
        ASSERT_TRUE(gone.Create(Fixed()));
        ASSERT_TRUE(gone.AddBody(Fixed(4.0f)));
        gone.SetUserInfoDeferred(&preload, 0, 2, &code);
        Manager()->RecordEntityList();
        EXPECT_TRUE(Manager()->commandQueue.Names(gone.Main()));
    }
    map::RigidBody kept;
    ASSERT_TRUE(kept.Create(Fixed(8.0f)));
    kept.SetUserInfoDeferred(&preload, 0, 2, &code);
    Manager()->RecordEntityList();
    StepBegin();
    EXPECT_EQ(kept.Main()->GetWorld(), World());
    EXPECT_EQ(kept.Main()->GetProperty(map::kBodyPropertyOwner), 0x5000u);
    // One entity in total: neither of the two released bodies came in with the recorded list.
    EXPECT_EQ(map::MapEntityBatch::CountWorldEntities(*World()), 1);
    Manager()->preloadOwners.clear();
}

TEST_F(MapRigidBodyTest, TheHalfExtentProductIsTheShapesOwnBoxWhereverItStands) {
    map::RigidBody empty;
    EXPECT_EQ(empty.GetHalfExtentProduct(), 0.0f);
    map::RigidBody here, there;
    ASSERT_TRUE(here.Create(Fixed()));
    ph::RigidBodyInfo turned = Fixed(50.0f);
    turned.m_position[1] = -7.0f;
    // A quarter turn about y.
    turned.m_rotation[1] = 0.70710678f;
    turned.m_rotation[3] = 0.70710678f;
    ASSERT_TRUE(there.Create(turned));
    // Each half extent counts with 0.01 added, so the product is about 6.1106 and not 1 x 2 x 3 =
    // 6.
    const float expected = 1.01f * 2.01f * 3.01f;
    EXPECT_NEAR(here.GetHalfExtentProduct(), expected, 1e-4f);
    EXPECT_NEAR(there.GetHalfExtentProduct(), expected, 1e-4f);
}

TEST_F(MapRigidBodyTest, ActivateAroundWakesSleepersWithinTheMargin) {
    map::RigidBody body;
    ph::RigidBodyInfo unit = Fixed();
    ph::Ref<ph::Shape> cube = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    unit.m_shape = cube.Get();
    ASSERT_TRUE(body.Create(unit));
    StepBegin();
    // Small floating balls whose boxes begin 0.9 and 1.1 beyond the cube's.
    ph::Ref<ph::Shape> ball = ph::CreateSphereShape(0.05f);
    auto sleeper = [&](float gap) {
        ph::RigidBodyInfo info;
        info.m_shape = ball.Get();
        info.m_motionType = ph::MotionType::Dynamic;
        info.m_gravityFactor = 0.0f;
        // The cube's face is at x = 1, so adding the gap and the ball's radius puts the near side
        // of the ball exactly one gap beyond it. The centres stand at 1.95 and 2.15, on either
        // side of a margin of 1.
        info.m_position[0] = 1.0f + gap + 0.05f;
        ph::Ref<ph::RigidBody> b = ph::RigidBody::Create(info);
        // The balls go straight into the world and not through the batch, so the test has to take
        // them out itself at the end.
        World()->AddEntity(b.Get());
        return b;
    };
    ph::Ref<ph::RigidBody> near = sleeper(0.9f);
    ph::Ref<ph::RigidBody> far = sleeper(1.1f);
    // Bodies fall asleep only after resting for a while. The loop gives them at most 600 steps,
    // ten simulated seconds, and stops as soon as both sleep.
    for (int step = 0; step < 600 && (near->IsActive() || far->IsActive()); ++step) World()->Step(1.0f / 60.0f);
    ASSERT_FALSE(near->IsActive());
    ASSERT_FALSE(far->IsActive());
    body.ActivateAround(1.0f);
    EXPECT_TRUE(near->IsActive());
    EXPECT_FALSE(far->IsActive());
    World()->RemoveEntity(near.Get());
    World()->RemoveEntity(far.Get());
}

}  // namespace
