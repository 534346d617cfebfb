// The sample data's long-legged walker in the insects' headless scene with
// the game's factory table: its point-mass legs and the hips' tilt and yaw
// correction, the level's numbers, the cannon's gate, the legs' steps,
// stomps and breaking, the parts' scroll and replacement, the beam's level
// table and sequence order, the attack selector's choice and the online
// knock-back's threshold and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/walkers/VuvedoFixture.h"
#include "tests/support/NanStack.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/walkers/VuvedoData.h"

namespace vuvedo_test {

using tpk::mt::Vector;
using V = Vuvedo;

// Puts sample walkers into a headless scene and checks the numbers and states that come out of
// single calls or of whole frames. Make builds a walker through the factory from its file, a test
// then writes fields, inputs or seeds by hand to reach the case it wants, and Frames or a direct
// method call moves it on. The online tests pair an owner with a copy over a loopback link and
// carry events across only when Deliver is called. The scene, the bullet system and the global
// network link are shared state, so SetUp and TearDown build and drop them in a fixed order around
// each test.
class VuvedoTest : public vuvedotest::VuvedoScene {
protected:
    void SetUp() override {
        VuvedoScene::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before anything is built on the scene.
        if (HasFatalFailure()) return;
        // The test bodies make the walkers, so the bullet system is there before the first cannon
        // or beam can want it.
        BulletMtSystem::CreateInstance(0);
    }
    void TearDown() override {
        // The link goes first: a test that leaves early through an ASSERT skips its
        // online.Leave(), and the LoopbackLink it made was a local of the test body. The scene's
        // objects are then torn down with no link set.
        SetGameNetworkLink(nullptr);
        VuvedoScene::TearDown();
        // Destroyed after the scene, so the scene's objects go while the bullet system still
        // stands. The check covers a SetUp that returned before creating it.
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    // Returns null when the factory made no Vuvedo, which is why the tests assert the result
    // before using it. The default height of 40 is the one the rest-frame and no-legs tests
    // compare against.
    V* Make(float x = 0.0f, float y = 40.0f, float z = 0.0f, const char16_t* file = u"app:/object/Vuvedo.tpo") {
        V* walker = MakeWalker(x, y, z, file);
        if (walker) walker->SetTeam(1, true);
        return walker;
    }
    // Puts a dummy of team 0 against the walker's team 1 and aims the walker at it. When no dummy
    // could be made it returns null and the walker keeps the target it had.
    anttest::AntDummy* Target(V& walker, float x, float y, float z) {
        anttest::AntDummy* prey = MakeDummy(x, y, z);
        if (!prey) return nullptr;
        prey->SetTeam(0, true);
        walker.SetTarget(prey);
        return prey;
    }
    // Builds a hit with one part at `point`. `direction` is stored at its full length, and the
    // knock-back test uses that length as the push: 90 stays below the threshold, 100 reaches it.
    // The normal is -z whatever the direction.
    static DamageInfo Hit(const Vector& point, const Vector& direction, float amount) {
        DamageInfo damage;
        damage.Reset();
        damage.kind = 1;
        damage.amount = amount;
        damage.direction = direction;
        damage.position = point;
        RefPair part;
        part.position = point;
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        damage.parts.Append(part);
        return damage;
    }
    // The body property (part index) of the part's first ragdoll body; -1
    // when it has none.
    static int64_t FirstBodyNumber(VuvedoFootParts_Base& part) {
        RagdollController* doll = part.Ragdoll();
        // A part may have no ragdoll, a ragdoll without bodies or a body without a rigid body.
        // Each gives -1, which matches neither a working part's 0 nor kBrokenBodyNumber, so a
        // missing body cannot pass for a numbered one.
        if (!doll || doll->GetBodyCount() == 0 || !doll->GetBody(0).rigidBody) return -1;
        return static_cast<int64_t>(doll->GetBody(0).rigidBody->GetProperty(xgs::havok::kPropertyPartIndex));
    }
    // The unit normal (p2 - p0) x (p1 - p0) of the first three hips.
    static Vector HipNormal(V& walker) {
        // Needs at least three feet; the caller sees to that. With this order of the cross product
        // the normal of level hips points down, so the tests measure the tilt as the angle to (0,
        // -1, 0).
        const Vector p0 = walker.Feet()[0].hip->position, p1 = walker.Feet()[1].hip->position,
                     p2 = walker.Feet()[2].hip->position;
        Vector n = tpk::mt::Vec3Cross(tpk::mt::Vec3Sub(p2, p0), tpk::mt::Vec3Sub(p1, p0));
        // Unit length makes the dot product with `down` the cosine of the tilt. The callers still
        // clamp it, since rounding can push it just past 1, where acos gives NaN.
        tpk::mt::Vec3Normalize(n);
        return n;
    }
    // Turns every hip about the hips' centroid by `angle` about +x.
    static void TiltHips(V& walker, float angle) {
        // Turning about the centroid leaves the mean hip position where it was, so the hips tilt
        // without shifting as a whole. Only the hips are written; the rest of each leg stays put.
        Vector c{0.0f, 0.0f, 0.0f, 1.0f};
        for (const V::FootEntry& f : walker.Feet()) c = tpk::mt::Vec3Add(c, f.hip->position);
        // The walker must have feet, or this divides by zero.
        const float k = 1.0f / static_cast<float>(walker.Feet().size());
        // w is set to 1 outright, so the centre is a point whatever the additions did to w.
        c = {c.x * k, c.y * k, c.z * k, 1.0f};
        for (const V::FootEntry& f : walker.Feet()) {
            const Vector d = tpk::mt::Vec3Sub(f.hip->position, c);
            // x is the axis and stays. At 90 degrees a hip at (10, 0, 10) from the centre goes to
            // (10, -10, 0): y = 0 * 0 - 10 * 1 and z = 0 * 1 + 10 * 0.
            f.hip->position = {c.x + d.x, c.y + d.y * std::cos(angle) - d.z * std::sin(angle),
                               c.z + d.y * std::sin(angle) + d.z * std::cos(angle), 1.0f};
        }
    }
};

TEST_F(VuvedoTest, TheSampleWalkerHasFourLegsOfThreePartsOnItsSkeleton) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->Feet().size(), 4u);
    EXPECT_EQ(walker->Nodes().size(), 16u) << "a hip and three chain nodes a leg";
    // Four legs of three parts. Parts are also numbered across the whole walker, and PartAt(0) is
    // the first leg's first part.
    EXPECT_EQ(walker->PartCount(), 12);
    for (size_t i = 0; i < walker->Feet().size(); ++i) {
        const VuvedoFoot& foot = *walker->Feet()[i].foot;
        ASSERT_EQ(foot.Parts().size(), 3u);
        // The stride is the leg's full length, two joints and the tip, and the step's duration and
        // arc, the foot reach and the stomp's overreach are all measured from it.
        EXPECT_FLOAT_EQ(foot.Stride(), 2.0f * sampledata::kVuvedoJointLength + sampledata::kVuvedoTipLength);
        EXPECT_TRUE(foot.HasIntactTip());
        // The tip is the last part of the chain. One leg carries the beam there and the others a
        // toe, so code that takes the tip for a toe breaks on kVuvedoBeamLeg.
        VuvedoFootParts_Base* tip = foot.Parts().back()->Part();
        if (static_cast<int32_t>(i) == sampledata::kVuvedoBeamLeg)
            EXPECT_NE(dynamic_cast<VuvedoFootParts_Beam*>(tip), nullptr);
        else
            EXPECT_NE(dynamic_cast<VuvedoFootParts_Toe*>(tip), nullptr);
        EXPECT_EQ(tip->GetCarrier(), walker) << "the parts ride the body";
    }
    // The hips sink, the chains rise, the tips stay pinned.
    EXPECT_FALSE(walker->Points().IsPinned(walker->Nodes()[0].point));
    // Nodes 0 to 3 are the first leg from hip to tip. The hip above is still free only because no
    // frame has run: UpdateHips pins the hips while the walker waits.
    EXPECT_TRUE(walker->Points().IsPinned(walker->Nodes()[3].point));
    EXPECT_FLOAT_EQ(walker->Nodes()[0].acceleration.y, -0.015f);
    // The lift on the chain is ten times the hip's pull and points the other way.
    EXPECT_FLOAT_EQ(walker->Nodes()[1].acceleration.y, 0.15f);
    EXPECT_TRUE(walker->IsAction(&V::State_Wait));
    EXPECT_NEAR(walker->GetPosition().y, 40.0f, 1e-3f) << "the rest frame puts the body at its place";
}

TEST_F(VuvedoTest, ATiltIsCorrectedByTwoPercentUpTo81DegreesAndAllBeyond) {
    constexpr float kDeg = 3.14159265f / 180.0f;
    EXPECT_NEAR(V::TiltStep(45.0f * kDeg), 0.9f * kDeg, 1e-6f);
    // Up to 81 degrees (1.4137167 rad) a step takes 2 % of the tilt, so 45 gives 0.9. Beyond that
    // it takes the 81 degrees whole and 2 % of what lies above: 90 gives 81 + 0.02 * 9 = 81.18.
    EXPECT_NEAR(V::TiltStep(90.0f * kDeg), 1.4137167f + 0.02f * (90.0f * kDeg - 1.4137167f), 1e-6f);
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // The correction is tested in the stand, because in the wait UpdateHips pins the hips.
    walker->ChangeAction(&V::State_Stand);
    TiltHips(*walker, 90.0f * kDeg);
    const Vector down{0.0f, -1.0f, 0.0f, 0.0f};
    // Checks the set-up before the correction, so a wrong result below is UpdateHips' doing and
    // not TiltHips'.
    EXPECT_NEAR(std::acos(std::clamp(tpk::mt::Vec3Dot(HipNormal(*walker), down), -1.0f, 1.0f)), 90.0f * kDeg, 1e-3f);
    walker->UpdateHips();
    const float left = std::acos(std::clamp(tpk::mt::Vec3Dot(HipNormal(*walker), down), -1.0f, 1.0f));
    // One step takes 81.18 of the 90 degrees, which leaves 8.82. The measured angle is to `down`,
    // so this also shows that the step turns towards level and not away from it.
    EXPECT_NEAR(left, (90.0f - 81.0f - 0.02f * 9.0f) * kDeg, 2e-3f);
}

TEST_F(VuvedoTest, LevelHipsTakeNoYawStepAndWaitingHipsArePinned) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    walker->ChangeAction(&V::State_Stand);
    // One radian of heading offset, which the level hips must not follow.
    walker->heading += 1.0f;
    std::vector<Vector> before;
    for (const V::FootEntry& f : walker->Feet()) before.push_back(f.hip->position);
    walker->UpdateHips();
    for (size_t i = 0; i < before.size(); ++i) {
        // Compared exactly: with level hips no yaw is applied at all, not even one that rounds to
        // nearly nothing.
        EXPECT_EQ(walker->Feet()[i].hip->position.x, before[i].x) << i;
        EXPECT_EQ(walker->Feet()[i].hip->position.z, before[i].z) << i;
        EXPECT_FALSE(walker->Points().IsPinned(walker->Feet()[i].hip->point));
    }
    // A slight tilt lets the yaw turn in: 2 % of the heading's offset.
    TiltHips(*walker, 0.01f);
    // The line from the third hip to the first stands for the body's yaw. atan2(x, z) counts from
    // +z, and only the difference of the two readings matters.
    const float yaw0 = std::atan2(walker->Feet()[0].hip->position.x - walker->Feet()[2].hip->position.x,
                                  walker->Feet()[0].hip->position.z - walker->Feet()[2].hip->position.z);
    walker->UpdateHips();
    const float yaw1 = std::atan2(walker->Feet()[0].hip->position.x - walker->Feet()[2].hip->position.x,
                                  walker->Feet()[0].hip->position.z - walker->Feet()[2].hip->position.z);
    // The first UpdateHips took no yaw step, so the offset is still 1 rad and 2 % of it is 0.02.
    // The tilt of 0.01 foreshortens the line by far less than the tolerance.
    EXPECT_NEAR(yaw1 - yaw0, 0.02f, 2e-3f);
    walker->ChangeAction(&V::State_Wait);
    walker->UpdateHips();
    for (const V::FootEntry& f : walker->Feet()) EXPECT_TRUE(walker->Points().IsPinned(f.hip->point));
}

// Run where a stack address left behind reads as NaN: the hips' tilt and
// yaw correction and the legs' part axes are made only of what the step
// computes, so a tilted walker that walks keeps finite hips and takes steps.
TEST_F(VuvedoTest, ATiltedWalkerKeepsFiniteHipsAndPartsWhateverTheStackHeld) {
    V* walker = Make(0.0f, 30.0f, 0.0f);
    ASSERT_NE(walker, nullptr);
    walker->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    // This frame runs in the wait the walker starts in; the stand and the tilt are set after it.
    Frames(1);
    walker->ChangeAction(&V::State_Stand);
    TiltHips(*walker, 0.3f);
    // Once false it stays false, so a single bad value in any of the frames is still seen at the
    // end.
    bool finite = true;
    const auto check = [&] {
        for (const V::FootEntry& f : walker->Feet()) {
            const Vector hip = f.hip->position;
            finite = finite && std::isfinite(hip.x) && std::isfinite(hip.y) && std::isfinite(hip.z);
            // A holder can be without a part, so the pointer is tested before the axis is read.
            for (const auto& holder : f.foot->Parts())
                if (const VuvedoFootParts_Base* part = holder->Part()) {
                    const Vector a = part->Axis();
                    finite = finite && std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
                }
        }
    };
    // Returns false when the body did not run, and the test is then skipped rather than passed on
    // the untouched `finite`.
    if (!testsupport::RunOnNanStack([&] {
            walker->UpdateHips();
            check();
            for (int32_t i = 0; i < 240; ++i) {
                // Written again before each frame, so the walker is steered through all 240
                // whatever a step does with its input.
                walker->input.move = {0.0f, 0.0f, 1.0f, 1.0f};
                Frames(1);
                check();
            }
        }))
        GTEST_SKIP() << "no stack could be placed";
    EXPECT_TRUE(finite);
    // Without a step the finite values would prove little, since a walker that stood still never
    // ran the walking part of the correction.
    EXPECT_GE(walker->stepsTaken, 1);
    EXPECT_TRUE(std::isfinite(walker->GetPosition().y));
}

TEST_F(VuvedoTest, LevelTenGivesTheCannonAndTheDurabilityTheirNumbers) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // ApplyLevel reaches the body, the cannon's record and the feet: the checks below read
    // durability, shot and thrust speed after one call.
    walker->ApplyLevel(10.0f);
    EXPECT_FLOAT_EQ(walker->maxDurability, sampledata::kVuvedoDurability);
    EXPECT_FLOAT_EQ(walker->durability, sampledata::kVuvedoDurability);
    EXPECT_FLOAT_EQ(walker->hitEffectFactor, 0.5f);
    const BulletBase::InitParam& shot = walker->CannonRecord();
    EXPECT_FLOAT_EQ(shot.m_speed, 0.565f);
    EXPECT_FLOAT_EQ(shot.m_damage, 35.0f);
    EXPECT_FLOAT_EQ(shot.m_explosion, 10.25f);
    EXPECT_EQ(shot.m_alive_time, 1800);
    // The three factors lie on 0.05 + 4.5 / level: 0.95 at 5, 0.5 at 10 and 0.275 at 20. They fall
    // as the level rises.
    EXPECT_FLOAT_EQ(V::HitEffectFactor(5.0f), 0.95f);
    EXPECT_FLOAT_EQ(V::HitEffectFactor(20.0f), 0.275f);
    walker->ApplyLevel(20.0f);
    // Level 10 is the file's own durability and level 20 twice that, while the explosion moves
    // only from 10.25 to 10.5.
    EXPECT_FLOAT_EQ(walker->maxDurability, 2.0f * sampledata::kVuvedoDurability);
    EXPECT_FLOAT_EQ(walker->CannonRecord().m_explosion, 10.5f);
    EXPECT_FLOAT_EQ(walker->Feet()[0].foot->thrustSpeed, 2.2f);
}

TEST_F(VuvedoTest, FirePressedWhileFallingWaitingOrStompingStartsNoCannon) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // The stomp case needs a target, since a foot asked to stomp at nothing stays idle.
    Target(*walker, 0.0f, 0.0f, 60.0f);
    walker->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    auto pressFire = [&] {
        walker->input.fire = 1;
        // Stomp is cleared with each press, so the fire input alone decides what the frame does.
        walker->input.stomp = 0;
        Frames(1);
        return walker->IsCannonCharging();
    };
    EXPECT_TRUE(walker->IsAction(&V::State_Wait));
    EXPECT_FALSE(pressFire()) << "waiting";
    walker->OnMessage(GameObjectMessage::SpawnDirection, nullptr);
    EXPECT_TRUE(walker->IsAction(&V::State_Fall));
    EXPECT_FALSE(pressFire()) << "falling";
    walker->ChangeAction(&V::State_FootStomp);
    EXPECT_FALSE(walker->AreAllFeetIdle()) << "a foot winds up at the target";
    EXPECT_FALSE(pressFire()) << "stomping";
    walker->Feet()[0].foot->FinishStep();
    // The winding foot has to be ended by hand; changing the body's action is not relied on to do
    // it. The last press then meets a standing walker with its feet down.
    for (const V::FootEntry& f : walker->Feet()) f.foot->FinishStep();
    walker->ChangeAction(&V::State_Stand);
    EXPECT_TRUE(pressFire()) << "standing";
    // The charge runs its full length plus two frames to spare. One press ends in one shot, and
    // the walker is no longer charging.
    Frames(V::kCannonChargeSteps + 2);
    EXPECT_EQ(walker->cannonShots, 1);
    EXPECT_FALSE(walker->IsCannonCharging());
}

TEST_F(VuvedoTest, AStepLastsItsStrideAndArcsThreeQuartersOfItHigh) {
    EXPECT_FLOAT_EQ(VuvedoFoot::StepDuration(60.0f, 0.75f), 100.0f);
    EXPECT_FLOAT_EQ(VuvedoFoot::StepDuration(0.0f, 0.75f), 1.0f) << "a stride of 0 still takes a step";
    const Vector at{5.0f, 0.0f, 5.0f, 1.0f};
    // Start and end are the same point, so only the arc is left: halfway through, at 50 of 100, it
    // is 0.75 * 60 = 45 high.
    const Vector mid = VuvedoFoot::StepPoint(at, at, 60.0f, 50.0f, 100.0f);
    EXPECT_NEAR(mid.y, 45.0f, 1e-4f);
    // At the full duration the arc is back to 0 and the foot stands on its target, so a step ends
    // without a jump.
    const Vector end = VuvedoFoot::StepPoint(at, {25.0f, 0.0f, 5.0f, 1.0f}, 60.0f, 100.0f, 100.0f);
    EXPECT_NEAR(end.x, 25.0f, 1e-4f);
    EXPECT_NEAR(end.y, 0.0f, 1e-4f);
}

TEST_F(VuvedoTest, AFootStepsOntoTheGroundAndNotIntoAHole) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    VuvedoFoot& foot = *walker->Feet()[0].foot;
    // A refused step must leave the foot idle, or it would count as stepping without a target to
    // reach.
    EXPECT_FALSE(foot.StepTo({5000.0f, 0.0f, 5000.0f, 1.0f})) << "no ground within 1000 above or below";
    EXPECT_TRUE(foot.IsIdle());
    ASSERT_TRUE(foot.StepTo({40.0f, 0.0f, 40.0f, 1.0f}));
    EXPECT_TRUE(foot.IsState(&VuvedoFoot::State_Step));
    EXPECT_NEAR(foot.stepTarget.y, 0.0f, 0.5f);
    // Two frames beyond the computed duration. The loop stops as soon as the foot is idle, so the
    // check after it fails for a step that runs longer.
    const int32_t steps = static_cast<int32_t>(VuvedoFoot::StepDuration(foot.Stride(), 0.75f)) + 2;
    float top = -1e9f;
    for (int32_t i = 0; i < steps && !foot.IsIdle(); ++i) {
        Frames(1);
        top = std::max(top, foot.Tip().y);
    }
    EXPECT_TRUE(foot.IsIdle());
    EXPECT_NEAR(foot.Tip().x, foot.stepTarget.x, 1e-3f);
    EXPECT_NEAR(foot.Tip().y, foot.stepTarget.y, 1e-3f);
    // The tip is read once a frame and may miss the exact peak of 0.75 * stride, so nine tenths of
    // it is enough.
    EXPECT_GT(top, 0.75f * foot.Stride() * 0.9f) << "the arc lifts the foot";
}

TEST_F(VuvedoTest, AWalkerWalksTowardsItsMoveInputOneFootAtATime) {
    V* walker = Make(0.0f, 30.0f, 0.0f);
    ASSERT_NE(walker, nullptr);
    walker->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    const float z0 = walker->GetPosition().z;
    int32_t maxStepping = 0;
    for (int32_t i = 0; i < 1500; ++i) {
        walker->input.move = {0.0f, 0.0f, 1.0f, 1.0f};
        Frames(1);
        int32_t stepping = 0;
        for (const V::FootEntry& f : walker->Feet()) stepping += f.foot->IsState(&VuvedoFoot::State_Step) ? 1 : 0;
        maxStepping = std::max(maxStepping, stepping);
    }
    EXPECT_GE(walker->stepsTaken, 4);
    // Exactly 1 says two things: a foot was seen stepping, and in none of the 1500 frames were two
    // off the ground together.
    EXPECT_EQ(maxStepping, 1);
    EXPECT_GT(walker->GetPosition().z, z0 + 20.0f);
    EXPECT_TRUE(std::isfinite(walker->GetPosition().y));
}

TEST_F(VuvedoTest, ThreeThrustsThatAllOverreachEndInTheReturnToTheSavedTip) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // At 600 along z the prey is far outside the leg's reach, so each thrust ends by overreaching.
    anttest::AntDummy* prey = Target(*walker, 0.0f, 40.0f, 600.0f);
    ASSERT_NE(prey, nullptr);
    VuvedoFoot& foot = *walker->Feet()[0].foot;
    foot.Stomp(nullptr);
    EXPECT_TRUE(foot.IsIdle()) << "no target, no stomp";
    foot.Stomp(prey);
    ASSERT_TRUE(foot.IsState(&VuvedoFoot::State_StompAim));
    EXPECT_EQ(foot.windUp, VuvedoFoot::kFirstWindUp);
    EXPECT_TRUE(foot.Parts()[0]->Part()->busy) << "a winding leg passes through the world";
    int32_t thrusts = 0;
    bool wasThrusting = false;
    // The cap turns a stomp that never ends into a failed check below instead of an endless loop.
    for (int32_t i = 0; i < 3000 && !foot.IsIdle(); ++i) {
        Frames(1);
        const bool thrusting = foot.IsState(&VuvedoFoot::State_StompThrust);
        // A thrust can last several frames, so only the change into it is counted.
        if (thrusting && !wasThrusting) ++thrusts;
        wasThrusting = thrusting;
    }
    EXPECT_TRUE(foot.IsIdle());
    EXPECT_EQ(thrusts, 3);
    // Three thrusts give three strikes: a thrust that only overreaches counts once. One that also
    // hits the ground counts twice, which is the next test.
    EXPECT_EQ(foot.strikesDone, 3);
    EXPECT_NEAR(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(foot.Tip(), foot.savedTip)), 0.0f, 1e-3f);
}

// A thrust whose ray meets the ground beyond 2.4 x stride of the saved hip
// counts twice, for the hit and for the overreach, and the overreach decides
// what comes next: the next wind-up while strikes are left (not the stuck
// pause of a hit), else the return.
TEST_F(VuvedoTest, AThrustThatHitsGroundBeyondItsReachCountsTwiceAndTheOverreachDecides) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    anttest::AntDummy* prey = Target(*walker, 0.0f, 0.0f, 60.0f);
    ASSERT_NE(prey, nullptr);
    VuvedoFoot& foot = *walker->Feet()[0].foot;
    const float reach = VuvedoFoot::kOverreach * foot.Stride();
    ASSERT_GT(reach, 0.0f);
    // One stomp serves both cases. The first ends in another wind-up, and the thrust that follows
    // it is the one the second case changes.
    foot.Stomp(prey);
    struct Case {
        const char* name;
        int32_t strikesBefore;
        VuvedoFoot::State next;
    };
    const Case kCases[] = {{"strikes left", 0, &VuvedoFoot::State_StompAim},
                           {"the last strike", 2, &VuvedoFoot::State_StompReturn}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int32_t i = 0; i < 400 && !foot.IsState(&VuvedoFoot::State_StompThrust); ++i) Frames(1);
        ASSERT_TRUE(foot.IsState(&VuvedoFoot::State_StompThrust)) << "the wind-up ends in a thrust";
        // Straight down from a tip above the ground, the saved hip above the
        // tip: the tip starts within the reach, the ground lies beyond it.
        const Vector tip = foot.Tip();
        // The tip has to be well off the ground, or the 0.5 tolerance on where it stops could not
        // tell a thrust that landed from one that never moved.
        ASSERT_GT(tip.y, 2.0f) << "the wind-up lifted the tip";
        // Places the reach halfway between tip and ground. With the tip at 10, the saved hip sits
        // at reach + 5: the tip is reach - 5 away, within it, and the ground reach + 5, beyond it.
        foot.savedHip = {tip.x, tip.y + reach - 0.5f * tip.y, tip.z, 1.0f};
        // Aims 5 below the ground, so the ray of this one frame is certain to cross it.
        foot.thrust = {0.0f, -(tip.y + 5.0f), 0.0f, 0.0f};
        // Of three strikes, 0 becomes 2 and leaves one for another wind-up. 2 becomes 4, so the
        // count can pass three without ever being equal to it.
        foot.strikesDone = c.strikesBefore;
        Frames(1);
        EXPECT_NEAR(foot.Tip().y, 0.0f, 0.5f) << "the tip stopped on the ground";
        EXPECT_EQ(foot.strikesDone, c.strikesBefore + 2) << "the hit and the overreach";
        EXPECT_TRUE(foot.IsState(c.next));
        EXPECT_FALSE(foot.IsState(&VuvedoFoot::State_StompStuck));
    }
}

TEST_F(VuvedoTest, KillingAFootTwiceBreaksItsPartsOnce) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    VuvedoFoot& foot = *walker->Feet()[2].foot;
    foot.Kill();
    EXPECT_EQ(foot.partsBroken, 3);
    EXPECT_TRUE(foot.IsState(&VuvedoFoot::State_Dead));
    for (const auto& h : foot.Parts()) {
        EXPECT_TRUE(h->detached);
        // The holder still has a part after the break, but a broken instance, and it is marked
        // detached. Code that walks the parts must ask for that and not only for null.
        ASSERT_NE(h->Part(), nullptr);
        EXPECT_TRUE(h->Part()->IsBrokenInstance());
    }
    foot.Kill();
    EXPECT_EQ(foot.partsBroken, 3);
    EXPECT_FALSE(foot.StepTo({40.0f, 0.0f, 40.0f, 1.0f})) << "a dead foot takes no step";
}

TEST_F(VuvedoTest, APartShotOffIsReplacedInItsPlaceAndTheLegKeepsItsLength) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    Frames(2);
    VuvedoFoot& foot = *walker->Feet()[0].foot;
    VuvedoFootParts_Base* joint = foot.Parts()[0]->Part();
    ASSERT_NE(joint, nullptr);
    // These are the addresses of the two nodes the part spans, not copies of their positions. The
    // checks below compare them as pointers, and the length at the end reads the moved positions
    // through them.
    const Vector* a = foot.Parts()[0]->a;
    const Vector* b = foot.Parts()[0]->b;
    EXPECT_EQ(FirstBodyNumber(*joint), 0) << "a working part's bodies are numbered from 0";
    std::vector<float> rest;
    for (const auto& link : walker->Points().links) rest.push_back(link.restLength);
    // The reaction is called directly, so the durability is set to 0 first for it to find the part
    // dead.
    joint->durability = 0.0f;
    DamageInfo kill = Hit(joint->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}, 10.0f);
    joint->OnDamageReaction(kill);
    VuvedoFootParts_Base* replacement = foot.Parts()[0]->Part();
    ASSERT_NE(replacement, nullptr);
    // The old pointer is only compared from here on and not read, because the part it named has
    // been replaced.
    EXPECT_NE(replacement, joint);
    EXPECT_TRUE(replacement->IsBrokenInstance());
    EXPECT_EQ(replacement->ModelVariant(), 1);
    EXPECT_EQ(FirstBodyNumber(*replacement), VuvedoFootParts_Base::kBrokenBodyNumber) << "a wreck's from 200";
    EXPECT_EQ(foot.Parts()[0]->a, a);
    EXPECT_EQ(foot.Parts()[0]->b, b);
    EXPECT_EQ(replacement->nodeA, a) << "the replacement spans the same nodes";
    EXPECT_EQ(walker->PartAt(0), replacement);
    EXPECT_EQ(replacement->GetCarrier(), walker);
    // Only the tip decides this, so a leg with a broken upper joint still counts as having its
    // tip.
    EXPECT_TRUE(foot.HasIntactTip()) << "the toe is still on";
    // Compared exactly, as the swap changes the part and leaves the point-mass links alone. A
    // changed rest length would pull the leg to another size over the next frames.
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(walker->Points().links[i].restLength, rest[i]) << i;
    // A broken instance is never broken again.
    EXPECT_FALSE(foot.BreakPart(replacement));
    Frames(30);
    EXPECT_NEAR(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(*b, *a)), sampledata::kVuvedoJointLength, 1.0f);
}

TEST_F(VuvedoTest, TheScrollOffsetRunsToOneAtStep480AndStartsAgain) {
    EXPECT_FLOAT_EQ(VuvedoFootParts_Base::ScrollOffset(480.0f), 1.0f);
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    VuvedoFootParts_Base* part = walker->PartAt(0);
    ASSERT_NE(part, nullptr);
    // Set by hand to stand one step before the end of the cycle. 480 is still a value of its own,
    // with offset 1, and the wrap comes on the step after it.
    part->scrollTimer = 479.0f;
    part->SafeUpdate();
    EXPECT_FLOAT_EQ(part->scrollTimer, 480.0f);
    part->SafeUpdate();
    EXPECT_FLOAT_EQ(part->scrollTimer, 0.0f) << "a cycle of 481 steps";
}

TEST_F(VuvedoTest, TheBeamsLevelTable) {
    // All rows fit simple rules. Range is 200 + level and damage 1 + 0.07 * level, so level 50
    // gives 250 and 4.5. Damping is 0.998 - 0.0001 * level but not below 0.99, and turn 0.0001 +
    // 0.00002 * level but not above 0.002; level 80 lies at the damping's floor and level 95 at
    // the turn's cap. Width stops at 0.5. The longest delay is four thirds of the shortest, cut to
    // a whole number: 599 gives 798.
    struct Case {
        float level;
        int32_t delayMin, delayMax;
        float range, damping, turn, damage, width;
    } const cases[] = {
        {10.0f, 599, 798, 210.0f, 0.997f, 0.0003f, 1.7f, 0.1f},
        {50.0f, 599, 798, 250.0f, 0.993f, 0.0011f, 4.5f, 0.5f},
        {80.0f, 598, 797, 280.0f, 0.99f, 0.0017f, 6.6f, 0.5f},
        {95.0f, 598, 797, 295.0f, 0.99f, 0.002f, 7.65f, 0.5f},
        {200.0f, 596, 794, 400.0f, 0.99f, 0.002f, 15.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const VuvedoFootParts_Beam::Levels l = VuvedoFootParts_Beam::LevelsOf(c.level);
        EXPECT_EQ(l.delayMin, c.delayMin);
        EXPECT_EQ(l.delayMax, c.delayMax);
        EXPECT_FLOAT_EQ(l.range, c.range);
        EXPECT_NEAR(l.damping, c.damping, 1e-6f);
        EXPECT_NEAR(l.turn, c.turn, 1e-7f);
        EXPECT_NEAR(l.damage, c.damage, 1e-4f);
        EXPECT_FLOAT_EQ(l.width, c.width);
    }
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    auto* beam = dynamic_cast<VuvedoFootParts_Beam*>(walker->Feet()[sampledata::kVuvedoBeamLeg].foot->Parts().back()->Part());
    ASSERT_NE(beam, nullptr);
    EXPECT_GE(beam->delay, 599);
    // The delay is drawn with the upper bound left out: delayMax is 798 at level 10 and 797 is the
    // most that may come up.
    EXPECT_LE(beam->delay, 797);
    EXPECT_FLOAT_EQ(beam->BulletRecord().m_damage, 1.7f);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamWait));
}

TEST_F(VuvedoTest, BeamActionsAreTakenOnlyWhenNewerInEightBitOrder) {
    struct Case {
        int8_t last, s;
        bool newer;
    } const cases[] = {{5, 5, false}, {5, 4, false}, {5, 6, true}, {-1, 0, true}, {0, 127, true}, {0, -128, false}};
    // What counts is s - last wrapped to 8 bits, newer when it is 1 to 127. From -1 to 0 is 1 and
    // newer; from 0 to -128 is exactly half the circle and is not.
    for (const Case& c : cases) EXPECT_EQ(VuvedoFootParts_Beam::IsNewer(c.last, c.s), c.newer) << int(c.last) << " " << int(c.s);
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    auto* beam = dynamic_cast<VuvedoFootParts_Beam*>(walker->Feet()[sampledata::kVuvedoBeamLeg].foot->Parts().back()->Part());
    ASSERT_NE(beam, nullptr);
    beam->ApplyActionEvent(1, 1);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamWait)) << "the owner follows no one";
    // The flag makes this same beam a remote copy, which does take actions from events. With the
    // sequence at -1, or 255 unsigned, the next one in order is 0.
    beam->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    beam->sequence = -1;
    beam->ApplyActionEvent(1, 0);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamCharge)) << "0 after 255";
    beam->ApplyActionEvent(0, 0);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamCharge)) << "the same sequence again";
    beam->ApplyActionEvent(0, -5);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamCharge)) << "an older one";
    beam->ApplyActionEvent(2, 1);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamFire));
    // Sequence 2 is newer than 1, so it is the range check on the action that turns this event
    // away.
    beam->ApplyActionEvent(7, 2);
    EXPECT_TRUE(beam->IsAction(&VuvedoFootParts_Beam::State_BeamFire)) << "an action out of range";
}

TEST_F(VuvedoTest, ATargetBeyondTheFootReachAlwaysDrawsTheCannon) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    walker->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    walker->encountered = true;
    const float reach = walker->GetFootReach();
    EXPECT_FLOAT_EQ(reach, 2.0f * walker->Feet()[0].foot->Stride());
    // Collects what the selector picks over 24 seeds: 0 for the cannon, 1 for the stomp, 2 for
    // neither. A result without 2 therefore also shows that it decided each time.
    auto draws = [&](float distance) {
        std::set<int> seen;
        Target(*walker, 0.0f, 0.0f, distance);
        for (uint64_t seed = 1; seed <= 24; ++seed) {
            // The seed is set before OnAiActivate, because activation already draws from it.
            walker->seed1 = seed * 7919u;
            walker->OnAiActivate();
            // With the countdown at 0 the selector chooses in this very call instead of waiting.
            walker->attackCountdown = 0;
            walker->State_AttackSelect(1, nullptr, nullptr);
            seen.insert(walker->IsAttackState(&V::State_AttackCannon) ? 0 : walker->IsAttackState(&V::State_AttackStomp) ? 1 : 2);
        }
        return seen;
    };
    EXPECT_EQ(draws(reach + 50.0f), (std::set<int>{0}));
    EXPECT_EQ(draws(0.5f * reach), (std::set<int>{0, 1})) << "within reach: fire or stomp";
}

TEST_F(VuvedoTest, KnockBackBelowTheThresholdIsNotSent) {
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // One pending knock entry for each mass point.
    ASSERT_EQ(walker->online.knockList.size(), walker->Points().points.size());
    DamageInfo small = Hit(walker->GetPosition(), {0.0f, 0.0f, 90.0f, 0.0f}, 1.0f);  // 0.18 a step
    small.flags = 0;
    walker->OnDamageReaction(small);
    walker->UpdateNetwork();
    // 0.18 stays unsent and 0.2 is sent, so the threshold lies above the one and no higher than
    // the other.
    EXPECT_EQ(walker->eventsSent[V::kEventKnockBack], 0);
    // The sum is cleared even when nothing is sent, so a run of weak hits does not add up to an
    // event later.
    EXPECT_FLOAT_EQ(tpk::mt::Vec3LengthSq(walker->online.knockSum), 0.0f) << "dropped, not carried";
    DamageInfo big = Hit(walker->GetPosition(), {0.0f, 0.0f, 100.0f, 0.0f}, 1.0f);  // 0.2 a step
    walker->OnDamageReaction(big);
    walker->UpdateNetwork();
    EXPECT_EQ(walker->eventsSent[V::kEventKnockBack], 1);
    online.Leave();
}

TEST_F(VuvedoTest, ACopyStepsTheFootItsOwnerStepsAndIgnoresStaleOrBadFootEvents) {
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    V* owner = Make();
    V* copy = Make();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    link.Pair(owner, copy, 7);
    // Only the owner thinks. Whatever the copy does below comes from delivered events.
    owner->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    owner->ChangeAction(&V::State_Stand);
    copy->ChangeAction(&V::State_Stand);
    owner->input.move = {0.0f, 0.0f, 1.0f, 1.0f};
    Frames(1);
    ASSERT_TRUE(owner->IsAction(&V::State_Walk));
    ASSERT_EQ(owner->eventsSent[V::kEventFoot], 1);
    const int32_t foot = owner->online.footIndex;
    ASSERT_GE(foot, 0);
    ASSERT_LT(foot, 4);
    // Deliver only hands the event over. The copy starts its step in the next frame, so both calls
    // are needed, in this order.
    link.Deliver();
    Frames(1);
    EXPECT_TRUE(copy->IsAction(&V::State_Walk));
    const VuvedoFoot& stepping = *copy->Feet()[static_cast<size_t>(foot)].foot;
    EXPECT_TRUE(stepping.IsState(&VuvedoFoot::State_Step)) << "the copy steps the owner's foot";
    // The target travels in half precision, hence the wide tolerance.
    EXPECT_NEAR(stepping.stepTarget.x, owner->Feet()[static_cast<size_t>(foot)].foot->stepTarget.x, 0.1f);
    // The same count again does not cut the running step short.
    auto footEvent = [&](int32_t count, int32_t action, int32_t index) {
        tpk::SerialStream stream;
        stream.WriteInt(V::kEventFoot);
        stream.WriteInt(count);
        stream.WriteInt(action);
        stream.WriteInt(index);
        stream.WriteVector3Half({40.0f, 0.0f, 40.0f, 1.0f});
        tpk::SerialStream in(stream.Data(), stream.Size());
        copy->ReceiveEvent(in);
    };
    footEvent(copy->online.lastTaken, copy->BodyActionIndex(), foot);
    EXPECT_TRUE(stepping.IsState(&VuvedoFoot::State_Step));
    // A newer one does: every foot ends its step and the stand takes the
    // new action, here with a foot that does not exist.
    footEvent(copy->online.lastTaken + 1, copy->BodyActionIndex(), 9);
    EXPECT_TRUE(copy->AreAllFeetIdle());
    Frames(2);
    EXPECT_TRUE(copy->IsAction(&V::State_Stand)) << "back to the stand at once";
    EXPECT_EQ(copy->online.lastTaken, copy->online.count) << "the new action was taken";
    EXPECT_TRUE(copy->AreAllFeetIdle()) << "an index beyond the feet moves none";
    online.Leave();
}

TEST_F(VuvedoTest, ACopyDrawsItsOwnersNumbersAndFiresOnItsCannonEvent) {
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    V* owner = Make();
    V* copy = Make();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    link.Pair(owner, copy, 7);
    owner->seed1 = 0x123456789ull;
    copy->seed1 = 42u;
    // The copy draws a wait from its own seed of 42 before the owner's event arrives, which gives
    // a value that the delivery must replace.
    copy->OnAiActivate();
    owner->OnAiActivate();
    EXPECT_EQ(owner->eventsSent[V::kEventAiAction], 1) << "entering the wait";
    EXPECT_EQ(copy->eventsSent[V::kEventAiAction], 0) << "a copy sends none";
    const float ownWait = copy->waitDuration;
    ASSERT_EQ(link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsAiAction(&V::State_AiWait));
    EXPECT_NE(copy->waitDuration, ownWait);
    EXPECT_FLOAT_EQ(copy->waitDuration, owner->waitDuration) << "the copy drew from the owner's state";
    owner->SendCannonEvent();
    ASSERT_EQ(link.Deliver(), 1u);
    // The event only leaves a request. The selector turns it into the cannon attack on its next
    // call and clears it, so one event fires once.
    EXPECT_EQ(copy->online.fireRequest, 1);
    copy->ChangeAction(&V::State_Stand);
    copy->State_AttackSelect(1, nullptr, nullptr);
    EXPECT_TRUE(copy->IsAttackState(&V::State_AttackCannon));
    EXPECT_EQ(copy->online.fireRequest, 0);
    online.Leave();
}

// Hits within ten steps travel in one event 6, ten steps after the first;
// a hit within 2.0 of a pending one replaces it. The copy shows each on its
// own body at the same place in the body's frame and plays the hit sound
// once for the batch.
TEST_F(VuvedoTest, HitsWithinTenStepsTravelInOneEventAndTheCopyShowsEachOnItsBody) {
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    V* owner = Make(0.0f, 40.0f, 0.0f);
    V* copy = Make(80.0f, 40.0f, 0.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    link.Pair(owner, copy, 7);
    // Positions travel as fractions of this scale, and the offsets below reach about 3.6 from the
    // centre, so the scale must be larger than that.
    ASSERT_GT(owner->HitPositionScale(), 4.0f) << "the hull's bounds carry the hit points";
    const Vector centre = owner->GetPosition();
    // The third lies 0.5 from the first and replaces it. It is about 2.7 from the second, which in
    // turn is about 3.2 from the first, so those two stay apart and two hits are left.
    const Vector offsets[3] = {{0.0f, 0.0f, -3.0f, 0.0f}, {3.0f, 0.0f, -2.0f, 0.0f}, {0.5f, 0.0f, -3.0f, 0.0f}};
    for (const Vector& o : offsets) {
        DamageInfo shot = Hit(tpk::mt::Vec3Add(centre, o), {0.0f, 0.0f, 1.0f, 0.0f}, 10.0f);
        shot.flags = 0;
        owner->OnDamageReaction(shot);
    }
    Frames(10);
    EXPECT_EQ(owner->eventsSent[V::kEventHits], 0) << "held for ten steps";
    Frames(1);
    ASSERT_EQ(owner->eventsSent[V::kEventHits], 1) << "one event for the batch";
    // The same hits can cause other events, so all but the owner's hit event are taken out. The
    // delivery and sound counts below then belong to that one alone.
    link.sent.erase(std::remove_if(link.sent.begin(), link.sent.end(),
                                   [&](const netloop::LoopbackLink::Sent& e) {
                                       tpk::SerialStream in(e.bytes.data(), e.bytes.size());
                                       return e.object != owner || in.ReadInt() != V::kEventHits;
                                   }),
                    link.sent.end());
    ASSERT_EQ(link.sent.size(), 1u);
    const size_t soundsBefore = m_sounds.presets.size();
    // The copy's frame is the owner's moved 80 along x.
    const Vector copyCentre = copy->GetPosition();
    EXPECT_EQ(link.Deliver(), 1u);
    EXPECT_EQ(copy->hitsShown, 2) << "the third hit replaced the first";
    // The second hit is shown last because the third took over the first one's place in the list
    // instead of going to its end.
    const Vector expected = tpk::mt::Vec3Add(copyCentre, offsets[1]);
    EXPECT_NEAR(copy->lastHitShown.x, expected.x, 0.5f);
    EXPECT_NEAR(copy->lastHitShown.y, expected.y, 0.5f);
    EXPECT_NEAR(copy->lastHitShown.z, expected.z, 0.5f);
    ASSERT_EQ(m_sounds.presets.size(), soundsBefore + 1) << "one hit sound for the batch";
    EXPECT_EQ(m_sounds.presets.back(), std::u16string(V::kSeHit));
    EXPECT_EQ(owner->hitsShown, 0) << "the owner shows none of its own";
    online.Leave();
}

TEST_F(VuvedoTest, AKnockBackEventSkipsPointsBeyondTheSkeleton) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    const int32_t point = walker->Nodes()[1].point;
    // The kick acts on the previous position: moving it down while the point stays makes the next
    // step carry the point up. That is why the check below looks for a lower `previous`.
    const Vector before = walker->Points().points[static_cast<size_t>(point)].previous;
    tpk::SerialStream stream;
    stream.WriteInt(V::kEventKnockBack);
    stream.WriteDirection({0.0f, 0.0f, 0.0f, 0.0f}, V::kKnockBackScale);
    // The unknown point is skipped but its direction must still be read, or the valid entry after
    // it would be read out of step.
    stream.WriteInt(999);
    stream.WriteDirection({0.0f, 10.0f, 0.0f, 0.0f}, V::kKnockBackScale);
    stream.WriteInt(point);
    stream.WriteDirection({0.0f, 10.0f, 0.0f, 0.0f}, V::kKnockBackScale);
    // The list has no count in front, so this mark is what ends it.
    stream.WriteInt(V::kEndMark);
    tpk::SerialStream in(stream.Data(), stream.Size());
    walker->ReceiveEvent(in);
    EXPECT_EQ(walker->knockBackSkipped, 1);
    EXPECT_LT(walker->Points().points[static_cast<size_t>(point)].previous.y, before.y - 5.0f) << "the listed point was kicked up";
}

TEST_F(VuvedoTest, AWalkerWithFewerThanThreeFeetIsLeftWithoutLegs) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", datakit::TpoNode::String(u"Vuvedo"));
    // Each entry names a hip and the key of that leg's part list; both hips share `leg`. Two hips
    // give no plane to take a tilt from, so three feet are the least.
    writer.Add(u"body_config", datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(u"hip0"),
                                                                                 datakit::TpoNode::String(u"leg")}),
                                                        datakit::TpoNode::Array({datakit::TpoNode::String(u"hip1"),
                                                                                 datakit::TpoNode::String(u"leg")})}));
    writer.Add(u"leg", datakit::TpoNode::Array({datakit::TpoNode::Array(
                           {datakit::TpoNode::String(u"app:/object/VuvedoJoint.tpo"), datakit::TpoNode::Int(1)})}));
    // Stored under an upper-case path, as the fixture stores the sample files, and asked for in
    // mixed case below.
    Write("OBJECT/VUVEDO2.TPO", writer.Write(datakit::Endian::Little));
    V* walker = Make(0.0f, 40.0f, 0.0f, u"app:/object/Vuvedo2.tpo");
    ASSERT_NE(walker, nullptr);
    // The object itself is still made, so code that uses a walker must cope with empty feet and
    // nodes.
    EXPECT_TRUE(walker->Feet().empty());
    EXPECT_TRUE(walker->Nodes().empty());
    Frames(3);
    EXPECT_NEAR(walker->GetPosition().y, 40.0f, 1e-3f);
}

TEST_F(VuvedoTest, KilledItTumblesDropsItsPartsAndIsGoneAfterThirtySeconds) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // The walker is removed in the course of the test, so the end is checked through this handle
    // and not through the plain pointer.
    auto handle = walker->LockSelf();
    Frames(1);
    walker->durability = 0.0f;
    DamageInfo kill = Hit(walker->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f);
    walker->OnDamageReaction(kill);
    EXPECT_TRUE(walker->IsAction(&V::State_Dead));
    for (const V::FootEntry& f : walker->Feet()) EXPECT_TRUE(f.foot->IsDead());
    walker->OnDamageReaction(kill);
    EXPECT_EQ(walker->Feet()[0].foot->partsBroken, 3) << "a second death is ignored";
    // Thirty seconds are 1800 steps at 60 a second. The two checks close in on that from 1798 and
    // 1802 frames after the death.
    Frames(30 * 60 - 2);
    EXPECT_FALSE(handle->IsRemoving());
    Frames(4);
    EXPECT_TRUE(handle->IsRemoving());
}

// The wreck's landing plays its impact once and then keeps quiet for the
// record's interval: the cooldown counts down a step at a time.
TEST_F(VuvedoTest, TheWrecksLandingSoundsThenWaitsOutItsInterval) {
    V* walker = Make();
    ASSERT_NE(walker, nullptr);
    // A reference to the walker's own record, so each later read of the cooldown sees its current
    // value.
    const RagdollDefaultContactCallback& record = walker->ContactSound();
    EXPECT_EQ(record.interval, sampledata::kVuvedoContactInterval);
    EXPECT_FLOAT_EQ(record.threshold, sampledata::kVuvedoContactThreshold);
    Frames(1);
    // With nothing to sound the counter keeps falling below 0, so `<= 0` and not `== 0` means
    // ready.
    const int32_t idle = record.cooldown;
    Frames(1);
    EXPECT_EQ(record.cooldown, idle - 1) << "counted down every step";
    DamageInfo kill = Hit(walker->GetPosition(), {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f);
    walker->durability = 0.0f;
    walker->OnDamageReaction(kill);
    ASSERT_TRUE(walker->IsAction(&V::State_Dead));
    int32_t frames = 0;
    // The cooldown turns positive only when a contact has sounded, so the loop ends on the frame
    // of the landing, or after 600 frames without one.
    while (frames < 600 && record.cooldown <= 0) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(record.cooldown, sampledata::kVuvedoContactInterval) << "the wreck landed";
    // Stops one short of the interval, with 1 left on the counter. Up to there no new contact may
    // set it back.
    for (int32_t i = 1; i < sampledata::kVuvedoContactInterval; ++i) {
        Frames(1);
        EXPECT_EQ(record.cooldown, sampledata::kVuvedoContactInterval - i) << "quiet while it runs";
    }
    // The interval's last step runs the cooldown out before the physics
    // step; a tumbling wreck that strikes again in that step sounds at once.
    Frames(1);
    EXPECT_TRUE(record.cooldown == 0 || record.cooldown == sampledata::kVuvedoContactInterval) << record.cooldown;
}

}  // namespace vuvedo_test
