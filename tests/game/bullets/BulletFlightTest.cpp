// Bullet flight: launch velocity and gravity, aiming, age, the one sweep per
// frame and continuous damage.
#include "tests/game/bullets/BulletRig.h"

namespace bullet_flight_test {

using namespace bullettest;

// Runs bullet controls step by step and checks launch, aiming, ageing, sweeping and damage by
// exact numbers. Step builds the context for one step of a frame, where 0 steps left marks the
// last one, the step that sweeps. Tests that need no collision own a BulletControl and call
// PreStep and then Update for every step. The sweep test steps the scene's bullet system in place
// of PreStep, and the damage test fires a whole TestBullet and runs frames.
UpdateContext Step(int32_t steps, int32_t left) {
    UpdateContext context;
    context.steps = steps;
    context.stepsLeft = left;
    return context;
}

using BulletFlightTest = BulletScene;

TEST_F(BulletFlightTest, LaunchVelocityIsSpeedTimesTheLargestFloorBelowSixtyAndGravityScalesByTheFactor) {
    struct Case {
        const char* name;
        float speed;
        float factor;
        Vector ownerVelocity;
        Vector velocity;  // units per second
        float accelY;
    };
    // Speeds are given per step and turned into units per second with 59.999996, the float just
    // below 60. The shooter's velocity gets the same factor. Gravity is 14.7 times the factor, so
    // a half gives 7.35.
    const Case kCases[] = {
        {"no gravity", 2.0f, 0.0f, P(0, 0, 0), {0.0f, 0.0f, 2.0f * 59.999996f, 1.0f}, 0.0f},
        {"full gravity", 3.0f, 1.0f, P(0, 0, 0), {0.0f, 0.0f, 3.0f * 59.999996f, 1.0f}, -14.7f},
        {"half gravity, moving shooter", 1.0f, 0.5f, P(1, 0, 0), {59.999996f, 0.0f, 59.999996f, 1.0f}, -7.35f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletControl::InitParam param;
        param.m_speed = c.speed;
        param.m_gravity_factor = c.factor;
        param.m_owner_velocity = c.ownerVelocity;
        BulletControl control;
        control.SetUp(Launch(P(0, 10, 0), P(0, 0, 1)), param);
        // Compared exactly on purpose: a plain factor of 60 would differ in the last bit and fail.
        EXPECT_EQ(control.m_velocity.x, c.velocity.x);
        EXPECT_EQ(control.m_velocity.z, c.velocity.z);
        EXPECT_EQ(control.m_velocity.y, 0.0f);
        EXPECT_FLOAT_EQ(control.m_accel.y, c.accelY);
        EXPECT_FLOAT_EQ(control.m_hit_radius, 0.1f);
        // 60 steps in the open: a second of flight.
        for (int i = 0; i < 60; ++i) {
            control.PreStep(Step(1, 0));
            control.Update();
        }
        // After one second the distance flown equals the velocity, and the vertical speed equals
        // the acceleration.
        EXPECT_NEAR(control.m_position.z, c.velocity.z, 1e-3f);
        EXPECT_NEAR(control.m_velocity.y, c.accelY, 1e-4f);
        EXPECT_FALSE(control.m_finished);
    }
}

TEST_F(BulletFlightTest, AimAtLiftsAgainstGravityOverTheFlightTimeAndStoresTheLength) {
    BulletControl::InitParam param;
    param.m_gravity_factor = 1.0f;
    Vector aim;
    param.AimAt(&aim, P(0, 0, 100), P(0, 0, 0), 10.0f);
    // The flight lasts 100 / 10 = 10 steps. Half of gravity times that time, divided by 60 x 60 to
    // go from seconds to steps, gives a lift of about 0.0204 a step.
    const float lift = 14.7f * 10.0f * 0.5f / 3600.0f;
    EXPECT_FLOAT_EQ(aim.y, lift);
    EXPECT_FLOAT_EQ(aim.z, 10.0f);
    EXPECT_FLOAT_EQ(param.m_speed, std::sqrt(100.0f + lift * lift));

    BulletControl::InitParam keep;
    keep.m_gravity_factor = 1.0f;
    Vector same;
    // Same aim vector, but the speed stays at the 2.0 it had instead of becoming the vector's
    // length.
    keep.AimAtKeepSpeed(&same, P(0, 0, 100), P(0, 0, 0), 10.0f);
    EXPECT_EQ(same.y, aim.y);
    EXPECT_EQ(keep.m_speed, 2.0f);

    // The aimed shot arrives: ten steps later it is at the target.
    tpk::mt::Vector direction = aim;
    // The launch takes a unit direction. The length lost here is the one AimAt stored as the
    // speed, so together they restore the aimed velocity.
    tpk::mt::Vec3Normalize(direction);
    BulletControl control;
    control.SetUp(Launch(P(0, 0, 0), direction), param);
    for (int i = 0; i < 10; ++i) {
        control.PreStep(Step(1, 0));
        control.Update();
    }
    EXPECT_NEAR(control.m_position.z, 100.0f, 0.01f);
    // Gravity applied step by step can differ from the smooth curve by about 14.7 x 10 / 2 / 3600
    // = 0.02, hence the wider tolerance.
    EXPECT_NEAR(control.m_position.y, 0.0f, 0.03f);
}

TEST_F(BulletFlightTest, AimingWithoutSpeedGivesAStillShot) {
    // Neither value gives a usable flight time, since distance over speed would be infinite or
    // negative.
    for (float speed : {0.0f, -5.0f}) {
        SCOPED_TRACE(speed);
        BulletControl::InitParam param;
        param.m_gravity_factor = 1.0f;
        // Filled with nines so that the zeros below prove the vector was written, not left alone.
        Vector aim{9.0f, 9.0f, 9.0f, 1.0f};
        param.AimAt(&aim, P(0, 0, 100), P(0, 0, 0), speed);
        EXPECT_EQ(aim.x, 0.0f);
        EXPECT_EQ(aim.y, 0.0f);
        EXPECT_EQ(aim.z, 0.0f);
        EXPECT_EQ(param.m_speed, 0.0f);
    }
}

TEST_F(BulletFlightTest, ALifeOf180EndsInThe180thUpdateUnlessItDoesNotExpire) {
    for (bool expire : {true, false}) {
        SCOPED_TRACE(expire);
        BulletControl::InitParam param;
        BulletControl control;
        control.SetUp(Launch(P(0, 0, 0), P(0, 0, 1)), param);
        control.m_expire = expire ? 1 : 0;
        // Counts from 1, so 179 updates run here and the one after the loop is the 180th. The life
        // itself comes from the default record.
        for (int i = 1; i < 180; ++i) {
            control.PreStep(Step(1, 0));
            control.Update();
        }
        EXPECT_FALSE(control.m_finished);
        control.PreStep(Step(1, 0));
        control.Update();
        EXPECT_EQ(control.m_age, 180);
        EXPECT_EQ(control.m_finished, expire ? 1 : 0);
        EXPECT_EQ(control.m_finished_now, expire ? 1 : 0);
        // One more update shows that m_finished stays set while m_finished_now lasts for a single
        // update.
        control.PreStep(Step(1, 0));
        control.Update();
        EXPECT_EQ(control.m_finished_now, 0);
        EXPECT_EQ(control.m_finished, expire ? 1 : 0);
    }
}

TEST_F(BulletFlightTest, ThreeStepsOfAFrameAreSweptOnceFromWhereTheLastSweepEnded) {
    Character* target = MakeCharacter(P(0, 1, 2.5f), 1);
    BulletControl::InitParam param;
    param.m_speed = 1.0f;
    param.m_team = 0;
    param.m_damage = 4.0f;
    BulletControl control;
    control.SetUp(Launch(P(0, 1, 0), P(0, 0, 1)), param);
    // Steps 1 and 2 move without a sweep; the second passes the sphere's
    // front at z = 2 unnoticed.
    for (int32_t left : {2, 1}) {
        // The start of the pending sweep stays at 0 through both steps, although the position
        // moves on to 2; otherwise the last step would miss what lies between.
        Bullets().Step(Step(3, left));
        EXPECT_EQ(control.m_sweep, 0);
        EXPECT_EQ(control.m_step_count, 3);
        control.Update();
        EXPECT_TRUE(control.m_contacts.Empty());
        EXPECT_EQ(control.m_prev_position.z, 0.0f);
    }
    EXPECT_NEAR(control.m_position.z, 2.0f, 1e-4f);
    // The last step sweeps the whole frame, from 0 to 3, and stops at the
    // sphere's front less the bullet's radius.
    Bullets().Step(Step(3, 0));
    EXPECT_EQ(control.m_sweep, 1);
    ASSERT_EQ(control.m_contacts.Count(), 1u);
    // The sphere's front at 2.0 less the bullet radius of 0.1.
    EXPECT_NEAR(control.m_position.z, 1.9f, 1e-3f);
    // The hit has already landed here, before Update; the control is only checked as finished
    // after the update that follows.
    ASSERT_EQ(target->hits.size(), 1u);
    EXPECT_EQ(target->hits[0].amount, 4.0f);
    control.Update();
    EXPECT_TRUE(control.m_finished);
    EXPECT_NEAR(control.m_prev_position.z, 1.9f, 1e-3f);
}

TEST_F(BulletFlightTest, ContinuousDamageCountsTheStepsOfTheFrameAndHitsAgainEachTime) {
    // A bullet bouncing off everything (with touch damage) between a wall at
    // z = 0 and a character whose sphere's front is at z = 2.5; frames of
    // three steps of 0.5: it meets the character in frames 1 and 5.
    struct Case {
        const char* name;
        bool continuous;
        std::vector<float> amounts;
    };
    // One hit does 5 x 2 = 10. Continuous damage multiplies it by the three steps of the frame,
    // 30, and lands again on the second meeting.
    const Case kCases[] = {
        {"once", false, {10.0f}},
        {"continuous", true, {30.0f, 30.0f}},
    };
    AddWallAtZ(0.0f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new target for each case, because its list of hits keeps growing; the wall at z = 0 is
        // shared.
        Character* target = MakeCharacter(P(0, 1, 3), 1);
        TestBullet::InitParam param;
        param.m_speed = 0.5f;
        param.m_team = 0;
        param.m_damage = 5.0f;
        param.m_damage_rate = 2.0f;
        param.contactMode = BulletControl::kContactBounceAll;
        param.touchDamage = true;
        param.continuous = c.continuous;
        TestBullet* bullet = Fire(param, P(0, 1, 1.5f), P(0, 0, 1));
        // Five frames of three steps, 1.5 units each: just enough to reach the target, return to
        // the wall and meet the target once more.
        Frames(5, 3);
        ASSERT_EQ(target->hits.size(), c.amounts.size());
        for (size_t i = 0; i < c.amounts.size(); ++i) EXPECT_EQ(target->hits[i].amount, c.amounts[i]);
        bullet->Remove();
        target->Remove();
        Frames(1);
    }
}

}  // namespace bullet_flight_test
