/*
 * Checks insect behaviour from construction through walking, damage, pose scheduling, contacts and
 * remote copies. A test typically builds an insect with MakeType, writes inputs or fields straight
 * into it, steps the scene with Frames and then reads back the running action, the playing clip,
 * the physics bodies or the counters for staggers, kills and hit effects. Damage and contact tests
 * also call the handlers directly, so they can check one reaction without stepping. Table-driven
 * tests either remove the insect after each row or carry it on, and in the second case the rows
 * share its state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/enemies/insects/InsectFixture.h"

namespace insect_base_test {

using namespace insecttest;

// ---- Construction ----

TEST_F(InsectTest, TypeChoosesTheRagdollModeAndOnlyTypeOneGoesToLayerSeven) {
    struct Case {
        int32_t type;
        int32_t mode;
        uint32_t layer;
    };
    // Mode and layer are chosen separately: types 1 and 2 share the keyframed mode, yet only type
    // 1 leaves the ragdoll layer.
    const Case kCases[] = {{0, RagdollController::kModeHitVolume, RagdollController::kRagdollLayer},
                           {1, RagdollController::kModeKeyframed, InsectBase::kLimpLayer},
                           {2, RagdollController::kModeKeyframed, RagdollController::kRagdollLayer}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        KitInsect* insect = MakeType(c.type);
        ASSERT_NE(insect, nullptr);
        EXPECT_EQ(insect->GetRagdollMode(), c.mode);
        ASSERT_GT(insect->Ragdoll().GetBodyCount(), 0u);
        pal::physics::RigidBody* body = insect->Ragdoll().GetBody(0).rigidBody.Get();
        EXPECT_EQ(LayerOf(body), c.layer);
        EXPECT_EQ(body->GetGravityFactor(), 2.0f);
        // The clinging body gets its doubled gravity as a vector taken from the world, while the
        // ragdoll body above gets it as a factor of 2. The two must agree, or body and ragdoll
        // would fall at different rates.
        EXPECT_EQ(insect->Cling().gravity.y, World().GetGravity().y * 2.0f);
        EXPECT_EQ(LayerOf(insect->Cling().GetBody()), InsectBase::kBodyLayer);
        EXPECT_EQ(insect->Cling().queryFilterWord, InsectBase::kQueryLayer);
        insect->Remove();
    }
}

TEST_F(InsectTest, ANewInsectStandsWithAFullMeterAndTakesTheNextNumbers) {
    KitInsect* first = MakeType(0);
    KitInsect* second = MakeType(0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->staggerFull, 4.0f);
    EXPECT_EQ(first->staggerMeter, 4.0f);
    // Each taker counts the filter's groups up by one: the clinging body,
    // then the ragdoll.
    EXPECT_EQ(first->Ragdoll().GetSystemGroup(), first->GetSystemGroup() + 1);
    // An insect uses up two groups, one for its clinging body and one for its ragdoll. If the
    // first insect has groups 7 and 8, the second starts at 9. The phase number below goes up by
    // only one per insect.
    EXPECT_EQ(second->GetSystemGroup(), first->GetSystemGroup() + 2);
    EXPECT_EQ(second->GetPhaseNumber(), first->GetPhaseNumber() + 1);
    EXPECT_TRUE(first->IsRunning(&InsectBase::ActionStand));
    EXPECT_EQ(first->stateRecord.time, 0.0f);
    EXPECT_EQ(first->stateRecord.steps, 0);
    EXPECT_EQ(first->stateRecord.table.Count(), 4u);
    EXPECT_EQ(Playing(first), first->GetClipIndex(InsectBase::kStand));
    EXPECT_GE(first->GetClipIndex(InsectBase::kWalkR), 0);
    EXPECT_EQ(first->walkAnimationSpeed, kWalkPerStep);
    EXPECT_EQ(first->turnAnimationSpeed, kTurnSpeed);
    EXPECT_FALSE(first->sendsTargetEvents);  // offline
    EXPECT_EQ(first->contactHits, 0);
}

TEST_F(InsectTest, AMissingKeyIsNamedAndNothingIsCreated) {
    const std::vector<Key> all = Keys(0);
    // Leaves out one key at a time from an otherwise full set, so each failure can come only from
    // that key. A key that becomes optional, or a new one that is required, has to be reflected in
    // what Keys returns.
    for (size_t skip = 0; skip < all.size(); ++skip) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(all[skip].name));
        std::vector<Key> keys = all;
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(skip));
        // The index in the name gives each variant its own file, so one pass can't pick up the
        // contents written by another.
        const std::string file = "MISSING" + std::to_string(skip) + ".TPO";
        WriteKind(file, keys);
        testsupport::TraceCapture trace;
        EXPECT_EQ(Make(file), nullptr);
        EXPECT_TRUE(trace.Contains("parameter not found : " + tpk::text::Utf16ToUtf8(all[skip].name)));
    }
}

// ---- Locomotion ----

TEST_F(InsectTest, WithoutAiOrPadTheInputIsClearedEveryStep) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    Settle(insect);
    // The squared length here is 2, far above the 0.25 that starts a walk. That the insect still
    // stands after the frame shows the input was cleared before the stand action could act on it.
    insect->input.move = {1.0f, 0.0f, 1.0f, 1.0f};
    insect->input.turn = 0.3f;
    insect->input.commands[2] = 1;
    Frames(1);
    EXPECT_EQ(insect->input.move.x, 0.0f);
    EXPECT_EQ(insect->input.move.z, 0.0f);
    EXPECT_EQ(insect->input.turn, 0.0f);
    EXPECT_EQ(insect->input.commands[2], 0);
    EXPECT_TRUE(insect->IsRunning(&InsectBase::ActionStand));
}

// The threshold has no width, but both comparisons are strict: standing turns to walking only
// above 0.25, and walking to standing only below it. Exactly 0.25 changes nothing, which is why
// the same length appears with both starting actions.
TEST_F(InsectTest, TheSquaredMoveLengthStartsAndStopsWalkingAndAQuarterKeepsEither) {
    struct Case {
        const char* name;
        bool walking;
        float lengthSquared;
        bool walksAfter;
    };
    const Case kCases[] = {{"0.3 starts", false, 0.3f, true},
                           {"0.25 keeps standing", false, 0.25f, false},
                           {"0.2 stops", true, 0.2f, false},
                           {"0.25 keeps walking", true, 0.25f, true}};
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    Settle(insect);
    UnderAi(insect);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Forces the starting action for each row, because the insect is shared and would
        // otherwise still be in the state the previous row left.
        insect->ChangeAction(c.walking ? &InsectBase::ActionWalk : &InsectBase::ActionStand);
        insect->input.move = {0.0f, 0.0f, std::sqrt(c.lengthSquared), 1.0f};
        // Writes the boundary as 0.5, whose square is exactly 0.25 in binary floating point, so
        // the two boundary rows don't depend on how the square root rounds.
        if (c.lengthSquared == 0.25f) insect->input.move.z = 0.5f;
        Frames(1);
        EXPECT_EQ(insect->IsRunning(&InsectBase::ActionWalk), c.walksAfter);
        EXPECT_EQ(insect->IsRunning(&InsectBase::ActionStand), !c.walksAfter);
    }
}

TEST_F(InsectTest, TheLargerMoveComponentPicksTheWalkClipAndTheTurnItsSide) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    Settle(insect);
    UnderAi(insect);
    struct Case {
        const char* name;
        Vector move;
        float turn;
        InsectBase::Clip clip;
    };
    // Positive x is left and positive z is forward. The sideways rows carry a z of 0.5 and the
    // back row an x of 0.5, so choosing by a fixed axis order instead of by size would fail. A
    // turn counts only when there is no move, and 0.0005 is too small to leave the stand clip.
    const Case kCases[] = {{"left", {1.0f, 0.0f, 0.5f, 1.0f}, 0.0f, InsectBase::kWalkL},
                           {"right", {-1.0f, 0.0f, 0.5f, 1.0f}, 0.0f, InsectBase::kWalkR},
                           {"back", {0.5f, 0.0f, -1.0f, 1.0f}, 0.0f, InsectBase::kWalkB},
                           {"forward", {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, InsectBase::kWalkF},
                           {"turn left", {0.0f, 0.0f, 0.0f, 1.0f}, 0.01f, InsectBase::kTurnL},
                           {"turn right", {0.0f, 0.0f, 0.0f, 1.0f}, -0.01f, InsectBase::kTurnR},
                           {"stand", {0.0f, 0.0f, 0.0f, 1.0f}, 0.0005f, InsectBase::kStand}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        insect->input.move = c.move;
        insect->input.turn = c.turn;
        Frames(2);
        EXPECT_EQ(Playing(insect), insect->GetClipIndex(c.clip));
        // Selects the two real turn rows and skips the 0.0005 one. Both expect the same positive
        // speed, since the sign of the turn picks the clip and only its size sets the rate.
        if (c.turn == 0.01f || c.turn == -0.01f) {
            EXPECT_FLOAT_EQ(PlaySpeed(insect), 0.01f * kTurnSpeed);
        }
        // The walk clip is paced by the smoothed velocity, not by the input, so the feet keep up
        // with the actual movement while the insect is still gaining speed.
        if (c.clip == InsectBase::kWalkL) {
            EXPECT_FLOAT_EQ(PlaySpeed(insect), tpk::mt::Vec3Length(insect->smoothedVelocity) * kWalkPerStep);
        }
    }
}

TEST_F(InsectTest, ItFallsLandsAndStandsAgainWhenTheLandingClipEnds) {
    KitInsect* insect = MakeType(0, 3.0f);
    ASSERT_NE(insect, nullptr);
    Frames(1);
    EXPECT_TRUE(insect->IsRunning(&InsectBase::ActionFall));
    // All locomotion flags are off during the fall and come back as kAll once the insect stands
    // again, which the end of this test checks.
    EXPECT_EQ(insect->locomotionFlags, 0);
    // Bounds the wait to about 200 frames, so an insect that never lands fails the assertion after
    // the loop instead of hanging the run.
    int steps = 0;
    while (!insect->IsRunning(&InsectBase::ActionLand) && steps++ < 200) Frames(1);
    ASSERT_TRUE(insect->IsRunning(&InsectBase::ActionLand));
    EXPECT_EQ(Playing(insect), insect->GetClipIndex(InsectBase::kFallEnd));
    Frames(10);
    EXPECT_TRUE(insect->IsRunning(&InsectBase::ActionLand));  // the 20-frame clip still plays
    // Together with the 10 frames above this makes 22, just past the 20-frame landing clip, so the
    // change to standing must come from the clip running out.
    Frames(12);
    EXPECT_TRUE(insect->IsRunning(&InsectBase::ActionStand));
    EXPECT_EQ(insect->locomotionFlags, InsectBase::kAll);
}

TEST_F(InsectTest, APadDrivesAKitInsectToWalkAndTurnOnTheFloor) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    Settle(insect);
    xgs::ControllerManager::PlayerInput pad;
    insect->playerInput = &pad;
    pad.axes[1].value = -0.02f;  // scaled by -60: 1.2 forward, clamped to 1 first
    pad.axes[2].value = -0.2f;   // turn 0.01
    pad.buttons[1].held = 1;
    const Vector start = insect->GetPosition();
    Frames(60);
    // The stored input is 1.2 and is not cut back to 1: 0.02 times 60. The turn axis works
    // likewise with a factor of -0.05, giving 0.01 from -0.2.
    EXPECT_FLOAT_EQ(insect->input.move.z, 0.02f * 60.0f);
    EXPECT_FLOAT_EQ(insect->input.turn, 0.01f);
    EXPECT_EQ(insect->input.commands[1], 1);
    EXPECT_TRUE(insect->IsRunning(&InsectBase::ActionWalk));
    EXPECT_EQ(Playing(insect), insect->GetClipIndex(InsectBase::kWalkF));
    EXPECT_TRUE(insect->IsOnGround());
    const Vector moved = tpk::mt::Vec3Sub(insect->GetPosition(), start);
    // The 3.6 is move speed 2 times scale 1.5 times the input of 1.2. The bound is well below that
    // because smoothing makes the start slow and the turn bends the path.
    EXPECT_GT(tpk::mt::Vec3Length(moved), 2.0f);  // 3.6 units per second, smoothed
    EXPECT_NEAR(insect->GetPosition().y, 0.0f, 0.1f);
    // Turned left about up: the forward axis has left +z.
    EXPECT_GT(std::fabs(insect->GetForward().x), 0.05f);
    // The pad lives on this test's stack and the insect holds a plain pointer to it, so the
    // pointer is dropped before the pad goes out of scope.
    insect->playerInput = nullptr;
}

// ---- Damage ----

TEST_F(InsectTest, HitsDrainTheMeterByTheirShareOfTheMaximumAndRefillOnStagger) {
    struct Case {
        const char* name;
        bool resistant;
        float after[3];
        int staggers;
    };
    // A hit drains its amount divided by the maximum durability. With a maximum of 100, hits of
    // 200, 150 and 50 drain 2, 1.5 and 0.5: the meter goes from 4 to 2, then 0.5, then reaches
    // exactly 0, which staggers and refills it to 4. Resistance halves each drain to 1, 0.75 and
    // 0.25, leaving 2 and no stagger.
    const Case kCases[] = {{"plain", false, {2.0f, 0.5f, 4.0f}, 1}, {"resistant", true, {3.0f, 2.25f, 2.0f}, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        KitInsect* insect = MakeType(0);
        ASSERT_NE(insect, nullptr);
        insect->resistant = c.resistant;
        insect->maxDurability = 100.0f;
        insect->durability = 1000.0f;  // kept above 0
        const float amounts[] = {200.0f, 150.0f, 50.0f};
        for (int i = 0; i < 3; ++i) {
            DamageInfo hit;
            hit.amount = amounts[i];
            insect->OnDamageReaction(hit);
            EXPECT_FLOAT_EQ(insect->staggerMeter, c.after[i]) << i;
        }
        EXPECT_EQ(insect->staggers, c.staggers);
        EXPECT_EQ(insect->hitEffects, 3);
        insect->Remove();
    }
}

TEST_F(InsectTest, ABlastStaggersTypeZeroAtOnceAndOnlyDrainsTypeOne) {
    struct Case {
        int32_t type;
        int staggers;
        float meter;
    };
    // For type 0 the meter reads 4 because the stagger refills it, not because nothing happened.
    // For type 1 the 3.9 is 4 less 10 / 100, the ordinary drain, so it relies on a maximum
    // durability of 100 from the fixture.
    const Case kCases[] = {{0, 1, 4.0f}, {1, 0, 3.9f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        KitInsect* insect = MakeType(c.type);
        ASSERT_NE(insect, nullptr);
        DamageInfo blast;
        blast.amount = 10.0f;
        // A radius above zero is what makes this hit a blast; the amount alone would drain only
        // 0.1.
        blast.radius = 5.0f;
        insect->OnDamageReaction(blast);
        EXPECT_EQ(insect->staggers, c.staggers);
        EXPECT_FLOAT_EQ(insect->staggerMeter, c.meter);
        insect->Remove();
    }
}

TEST_F(InsectTest, AZeroMaximumDrainsNothing) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    // Dividing 50 by this maximum would give infinity and empty the meter in one hit, so the drain
    // has to be skipped altogether.
    insect->maxDurability = 0.0f;
    DamageInfo hit;
    hit.amount = 50.0f;
    insect->OnDamageReaction(hit);
    EXPECT_EQ(insect->staggerMeter, 4.0f);
    EXPECT_EQ(insect->staggers, 0);
}

TEST_F(InsectTest, TheLethalHitKillsOnceAndTheCorpseIgnoresLaterHits) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    Frames(3);
    DamageInfo hit;
    hit.amount = 1000.0f;
    // Goes through the message path instead of calling OnDamageReaction, because this is where
    // durability is spent and death decided.
    insect->DeliverMessage(DamageInfo::kMessage, &hit);
    EXPECT_EQ(insect->kills, 1);
    EXPECT_EQ(insect->hitEffects, 1);
    // Death takes the clinging body out of the physics world, and the ragdoll, until now a hit
    // volume, becomes dynamic and takes over the motion.
    EXPECT_EQ(insect->Cling().GetBody()->GetWorld(), nullptr);
    EXPECT_EQ(insect->ragdollStarted, 1);
    EXPECT_EQ(insect->Ragdoll().GetBody(0).mode, RagdollController::kModeDynamic);
    EXPECT_EQ(LayerOf(insect->Ragdoll().GetBody(0).rigidBody.Get()), RagdollController::kRagdollLayer);
    DamageInfo again;
    again.amount = 10.0f;
    insect->DeliverMessage(DamageInfo::kMessage, &again);
    EXPECT_EQ(insect->kills, 1);
    EXPECT_EQ(insect->hitEffects, 1);
    // The limp body falls under the physics; the scene keeps stepping.
    Frames(20);
}

TEST_F(InsectTest, ABusyWorldOrABigBlastPutsTheDeadRagdollOnTheReducedLayer) {
    struct Case {
        const char* name;
        int extraBodies;
        float radius;
        uint32_t layer;
    };
    // Either condition alone is enough for the reduced layer. The radius limit is strict: 18 keeps
    // the normal layer and 18.5 does not. The row with extra bodies must stay last, because the
    // balls remain in the world until the loop is over and would make any later row busy too.
    const Case kCases[] = {{"quiet", 0, 0.0f, RagdollController::kRagdollLayer},
                           {"blast of 18 keeps", 0, 18.0f, RagdollController::kRagdollLayer},
                           {"blast above 18", 0, 18.5f, InsectBase::kBusyLayer},
                           {"501 active bodies", 501, 0.0f, InsectBase::kBusyLayer}};
    pal::physics::Ref<pal::physics::Shape> ball = pal::physics::CreateSphereShape(0.1f);
    std::vector<pal::physics::Ref<pal::physics::RigidBody>> balls;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        while (static_cast<int>(balls.size()) < c.extraBodies) {
            pal::physics::RigidBodyInfo info;
            info.m_shape = ball.Get();
            info.m_motionType = pal::physics::MotionType::Dynamic;
            info.m_mass = 1.0f;
            // Lays the balls out 30 to a row, one unit apart, far from the insect at the origin.
            // Ball 31 has index 31, so it sits at x 51 and y 101. With a radius of 0.1 they don't
            // touch one another.
            info.m_position[0] = 50.0f + static_cast<float>(balls.size() % 30);
            info.m_position[1] = 100.0f + static_cast<float>(balls.size() / 30);
            balls.push_back(pal::physics::RigidBody::Create(info));
            World().AddEntity(balls.back().Get());
        }
        KitInsect* insect = MakeType(0);
        ASSERT_NE(insect, nullptr);
        DamageInfo hit;
        hit.amount = 1000.0f;
        hit.radius = c.radius;
        insect->DeliverMessage(DamageInfo::kMessage, &hit);
        EXPECT_EQ(LayerOf(insect->Ragdoll().GetBody(0).rigidBody.Get()), c.layer);
        insect->Remove();
    }
    // Takes the balls out of the world while the vector still holds its references to them.
    for (auto& b : balls) World().RemoveEntity(b.Get());
}

// ---- Pose schedule ----

TEST_F(InsectTest, ThePoseIsDueByDistanceAndPhaseAndEvaluatedOnTheFramesLastStep) {
    struct Case {
        const char* name;
        float distanceSquared;
        bool drawn;
        int32_t interval;
    };
    // The distances are squared: 40000 stands for 200 units. The undrawn row uses distance 0 to
    // show that not being drawn outweighs being near.
    const Case kCases[] = {{"100 units: every frame", 10000.0f, true, 1},
                           {"200 units: every 4th step", 40000.0f, true, 4},
                           {"400 units: every 8th step", 160000.0f, true, 8},
                           {"700 units: every 16th step", 490000.0f, true, 16},
                           {"not drawn: every 16th step", 0.0f, false, 16}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Fixes the number the next insect takes as its phase, so the due steps can be worked out
        // below whatever tests ran before.
        characters::CharacterCounter() = 5;
        KitInsect* insect = MakeType(0);
        ASSERT_NE(insect, nullptr);
        ASSERT_EQ(insect->GetPhaseNumber(), 5);
        Frames(1);
        for (int frame = 0; frame < 24; ++frame) {
            insect->Model().drawnThisFrame = c.drawn ? 1 : 0;
            insect->Model().nearestThisFrame = c.distanceSquared;
            const int32_t first = m_system->GetStepCounter();
            const uint64_t before = insect->GetPoseEvaluations();
            Frames(1, 2);
            bool due = false;
            // A step is due when it leaves the same remainder as phase 5. With interval 4 that
            // remainder is 1, so a frame covering steps 4 and 5 is due through step 5, while one
            // covering 6 and 7 is not. The 24 frames of two steps cover the longest interval three
            // times.
            for (int32_t k = first; k < first + 2; ++k) due = due || (k % c.interval == 5 % c.interval);
            // Due on one of the frame's steps: evaluated once, on its last step.
            EXPECT_EQ(insect->GetPoseEvaluations() - before, due ? 1u : 0u) << frame;
        }
        insect->Remove();
    }
}

TEST_F(InsectTest, WithoutRateReductionThePoseIsEvaluatedEveryFrame) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    insect->rateReduction = 0;
    Frames(1);
    const uint64_t before = insect->GetPoseEvaluations();
    for (int frame = 0; frame < 8; ++frame) {
        insect->Model().drawnThisFrame = 1;
        // At this distance the reduced schedule would evaluate only every 16th step, at most twice
        // in these 24 steps. Eight evaluations therefore show one per frame, and not one per step
        // either.
        insect->Model().nearestThisFrame = 490000.0f;
        Frames(1, 3);
    }
    EXPECT_EQ(insect->GetPoseEvaluations() - before, 8u);
}

// ---- Movement bounds ----

TEST_F(InsectTest, BelowTheLowerLimitALivingInsectIsLiftedAndTold) {
    struct Case {
        const char* name;
        bool dead;
    };
    const Case kCases[] = {{"alive", false}, {"dead", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        KitInsect* insect = MakeType(0);
        ASSERT_NE(insect, nullptr);
        // Zero durability is enough to count as dead here. Setting it directly avoids the death
        // message, which would remove the clinging body that the next line moves.
        if (c.dead) insect->durability = 0.0f;
        insect->Cling().SetPosition({0.0f, -1100.0f, 0.0f, 1.0f});
        Frames(1);
        if (c.dead) {
            EXPECT_TRUE(insect->clamps.empty());
            EXPECT_LT(insect->GetPosition().y, -1000.0f);
        } else {
            ASSERT_EQ(insect->clamps.size(), 1u);
            // Bit 4 is set in the value reported for the lower limit. The insect is not put back
            // at that limit but high above it, hence the check for a height over 900.
            EXPECT_TRUE(insect->clamps[0] & 4);
            EXPECT_GT(insect->GetPosition().y, 900.0f);
        }
        insect->Remove();
    }
}

// ---- Map-object contacts ----

TEST_F(InsectTest, ABreakableBodyIsNoSurfaceAndItsContactIsDisabled) {
    FakeBreakable* crate = MakeBreakable();
    KitInsect* insect = MakeType(0);
    ASSERT_TRUE(crate && insect);
    pal::physics::RigidBody* crateBody = AddBox(5.0f, 1.0f, 1.0f, 1.0f, static_cast<xgs::game::SceneObject*>(crate),
                                                20.0f, 0.0f);
    pal::physics::RigidBody* plain = AddBox(5.0f, 1.0f, 1.0f, 1.0f, nullptr, -20.0f, 0.0f);
    struct Case {
        const char* name;
        bool breaks;
        uint8_t contactHits;
        int32_t surface;
        int32_t contact;
        uint64_t queued;
    };
    // The surface answer depends only on whether the object breaks, and so does the contact
    // answer, where 2 disables the contact. The contactHits switch decides just whether a hit is
    // queued: with it off, the insect still passes through but does no damage.
    const Case kCases[] = {{"breaks, switch off", true, 0, 1, 2, 0},
                           {"breaks, switch on", true, 1, 1, 2, 1},
                           {"holds", false, 1, 0, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        crate->breaks = c.breaks;
        insect->contactHits = c.contactHits;
        EXPECT_EQ(insect->IsBreakingContact(crateBody), c.surface);
        EXPECT_EQ(insect->IsBreakingContact(plain), 0);
        EXPECT_EQ(crate->lastFlags, InsectBase::kContactDamageFlags);
        // The event is made by hand. The crate stands 20 units from the insect, so stepping the
        // scene adds no real contact and the queue counts come from these calls alone.
        pal::physics::ContactPointEvent event;
        event.bodies[0] = insect->Cling().GetBody();
        event.bodies[1] = crateBody;
        event.position = {20.0f, 5.0f, 0.0f, 1.0f};
        event.normal = {0.0f, 1.0f, 0.0f, 0.0f};
        EXPECT_EQ(insect->OnClingContact(crateBody, event), c.contact);
        EXPECT_EQ(insect->OnClingContact(plain, event), 0);
        EXPECT_EQ(insect->QueuedHits().Entries().Count(), c.queued);
        // The crate serves all rows, so damage is taken as a difference. The contact call only
        // queues the hit; the next frame delivers it and empties the queue, which also leaves the
        // next row a clean start.
        const int before = crate->damaged;
        Frames(1);
        EXPECT_EQ(crate->damaged - before, static_cast<int>(c.queued));
        EXPECT_EQ(insect->QueuedHits().Entries().Count(), 0u);
    }
}

TEST_F(InsectTest, AnInsectWalksThroughABreakableObjectOntoTheFloorBelow) {
    FakeBreakable* crate = MakeBreakable();
    ASSERT_NE(crate, nullptr);
    // A breakable slab at height 2 under the insect; the floor at 0 below it.
    AddBox(2.0f, 3.0f, 0.2f, 3.0f, static_cast<xgs::game::SceneObject*>(crate));
    KitInsect* insect = MakeType(0, 2.05f);
    ASSERT_NE(insect, nullptr);
    // Without this switch the slab would still let the insect through, but no hit would be queued
    // and the damage check below would fail.
    insect->contactHits = 1;
    Frames(120);
    // Proves the insect really met the slab; reaching the floor alone would also be true if it had
    // missed it.
    EXPECT_GT(crate->asked, 0);
    EXPECT_GT(crate->damaged, 0);
    EXPECT_NEAR(insect->GetPosition().y, 0.0f, 0.1f);
    EXPECT_TRUE(insect->IsOnGround());
}

}  // namespace insect_base_test

namespace insect_base_test {

// ---- Remote copies and the network part ----

TEST_F(InsectTest, ARemoteVelocityIsSmoothedAndScaledIntoMoveInput) {
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    insect->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    insect->SetRemoteVelocity({3.0f, 5.0f, -6.0f, 1.0f});
    EXPECT_EQ(insect->remoteVelocitySet, 1);
    // One call moves the smoothed value a tenth of the way from 0 to the new velocity: 3 gives 0.3
    // and -6 gives -0.6.
    EXPECT_FLOAT_EQ(insect->remoteSmoothedSpeed.x, 0.3f);
    EXPECT_FLOAT_EQ(insect->remoteSmoothedSpeed.y, 0.0f);  // the up part decays, never follows
    EXPECT_FLOAT_EQ(insect->remoteSmoothedSpeed.z, -0.6f);
    // 1 / (move speed 2 x scale 1.5)
    EXPECT_FLOAT_EQ(insect->remoteMoveInput.x, 1.0f);
    // The move input comes from the raw velocity, not the smoothed one: -6 / 3 is -2, and it is
    // not limited to 1.
    EXPECT_FLOAT_EQ(insect->remoteMoveInput.z, -2.0f);
    // A move speed of 0 would make the divisor 0, so the input has to come out as 0 instead of
    // infinity.
    insect->moveSpeed = 0.0f;
    insect->SetRemoteVelocity({3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(insect->remoteMoveInput.x, 0.0f);
    EXPECT_TRUE(insect->Serialize());
    EXPECT_EQ(insect->serializeCounter, 1);
}

TEST_F(InsectTest, OnlineTheInsectSharesItsTarget) {
    // Must be set before MakeType, since the insect has already settled whether it sends target
    // events by the time it is returned.
    m_data.online = true;
    KitInsect* insect = MakeType(0);
    ASSERT_NE(insect, nullptr);
    EXPECT_TRUE(insect->sendsTargetEvents);
    m_data.online = false;
}

}  // namespace insect_base_test
