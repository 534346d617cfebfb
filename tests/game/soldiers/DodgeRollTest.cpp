// The Vuduvi and Vuz Erarid made from the sample files by their own
// factories in the human tests' scene: which jumps become rolls, the roll's
// speed, lock, contact control and end.
#include <gtest/gtest.h>

#include "tests/game/soldiers/PlayableRig.h"

namespace dodge_roll_test {

using tpk::mt::Vector;

// Adds soldier making, direct stick input and a second lock holder to the scene from
// PlayableRig.h, whose pad, object system and step function the tests use.
class DodgeRollTest : public playablerig::SoldierClassScene {
protected:
    // Gives null both when creation fails and when the file builds another class, so callers
    // assert the result before using it. A made soldier has already run two steps.
    template <typename T>
    T* Make(const char16_t* file) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        SoldierBase::InitParam param;
        auto* soldier = dynamic_cast<T*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
        if (soldier) Steps(2);
        return soldier;
    }
    // Sideways x and forward z, as the stick and the speed give them.
    static void Push(SoldierBase* soldier, float x, float z) {
        // Writes the soldier's fields directly, past the pad. Stick and speed are kept in
        // agreement: 0.36 sideways gives 2.16 in localTargetVelocity.x.
        soldier->rawStick = {x, 0.0f, z, 1.0f};
        soldier->localTargetVelocity = {x * 6.0f, 0.0f, z * 6.0f, 1.0f};
    }
    // A weapon pointer only compared by the lock.
    WeaponBase* OtherHolder() { return reinterpret_cast<WeaponBase*>(&m_holderTag); }
    // Its address serves as a lock owner that differs from null, the owner a roll reports. It is
    // an int, so the pointer made from it must not be dereferenced.
    int m_holderTag = 0;
};

// Brackets each class's sideways threshold: between 0.2 and 0.36 for the Vuduvi, between 0.15 and
// 0.2 for the Vuz Erarid. A stick of 0.2 therefore rolls one and not the other.
TEST_F(DodgeRollTest, SidewaysJumpsRollPastEachClassThreshold) {
    struct Case {
        const char* name;
        bool vuduvi;
        float x, z;
        bool remote;
        bool rolls;
    };
    // The -0.36 row also has forward stick: neither the sign nor a forward part may stop the roll.
    const Case kCases[] = {
        {"Vuduvi, straight forward", true, 0.0f, 1.0f, false, false},
        {"Vuduvi, straight back", true, 0.0f, -1.0f, false, false},
        {"Vuduvi, 0.36 sideways", true, 0.36f, 0.0f, false, true},
        {"Vuduvi, -0.36 sideways", true, -0.36f, 0.5f, false, true},
        {"Vuduvi, 0.2 sideways", true, 0.2f, 0.0f, false, false},
        {"Vuz Erarid, 0.2 sideways", false, 0.2f, 0.0f, false, true},
        {"Vuz Erarid, 0.15 sideways", false, 0.15f, 0.0f, false, false},
        {"Vuz Erarid, straight forward", false, 0.0f, 1.0f, false, false},
        {"Vuduvi remote copy, 0.36 sideways", true, 0.36f, 0.0f, true, false},
        {"Vuz Erarid remote copy, 0.2 sideways", false, 0.2f, 0.0f, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SoldierBase* soldier = c.vuduvi ? static_cast<SoldierBase*>(Make<AssultSoldier>(sampledata::kVuduviFile))
                                        : static_cast<SoldierBase*>(Make<Engineer>(sampledata::kVuzEraridFile));
        ASSERT_NE(soldier, nullptr);
        // Set after Make, so the soldier is built as a local one and turns into a copy just before
        // the jump.
        if (c.remote) soldier->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        Push(soldier, c.x, c.z);
        // No step runs between this call and the checks, so the roll has to replace JumpStart
        // inside ChangeAction itself.
        soldier->ChangeAction(&HumanBase::JumpStart);
        const bool rolling = c.vuduvi ? static_cast<AssultSoldier*>(soldier)->IsDodging()
                                      : static_cast<Engineer*>(soldier)->IsDodging();
        EXPECT_EQ(rolling, c.rolls);
        // A remote copy stays in JumpStart without rolling: its roll
        // arrives from its peer.
        EXPECT_EQ(soldier->IsInState(&HumanBase::JumpStart), !c.rolls);
        // The cases all make their soldier at the origin, so the old one is removed and a step run
        // before the next appears.
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(DodgeRollTest, TheRollStartsAt24AndSlowsBy0975EachStep) {
    AssultSoldier* soldier = Make<AssultSoldier>(sampledata::kVuduviFile);
    ASSERT_NE(soldier, nullptr);
    soldier->smoothedAim.y = 1.5707964f;  // facing +x: local x turns to world -z
    Push(soldier, 1.0f, 0.0f);
    // Called directly, so the sideways threshold of JumpStart plays no part here.
    soldier->StartDodge();
    ASSERT_TRUE(soldier->IsDodging());
    EXPECT_EQ(soldier->poseFlags, DodgeRoll::kPoseFlags);
    // The roll has its own speed of 24 and does not take over the 6 that Push wrote as target
    // velocity.
    EXPECT_NEAR(soldier->worldTargetVelocity.z, -24.0f, 1e-4f);
    EXPECT_NEAR(soldier->worldTargetVelocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(soldier->smoothedVelocity.z, -24.0f, 1e-4f);
    EXPECT_NEAR(soldier->turn.yawOffset, 1.5707964f, 1e-5f);
    // Level 2 with a null owner is the roll's own lock, held by no weapon.
    EXPECT_EQ(soldier->GetLockLevel(), 2);
    EXPECT_EQ(soldier->GetLockOwner(), nullptr);
    float expected = -24.0f;
    // The expected speeds are 23.4, 22.815 and about 22.245. The smoothed velocity must match the
    // target at each step, with no lag behind it.
    for (int i = 0; i < 3; ++i) {
        Steps(1);
        expected *= 0.975f;
        EXPECT_NEAR(soldier->worldTargetVelocity.z, expected, 1e-3f) << "step " << i;
        EXPECT_NEAR(soldier->smoothedVelocity.z, expected, 1e-3f);
    }
    EXPECT_FALSE(soldier->IsActionInterruptible(soldier->DodgeActionIndex()));
}

TEST_F(DodgeRollTest, ARollWithoutStickStillPlaysDodgeAndEndsWithTheClip) {
    AssultSoldier* soldier = Make<AssultSoldier>(sampledata::kVuduviFile);
    ASSERT_NE(soldier, nullptr);
    // The layer is compared with this index below, so it must first be that of a real clip.
    ASSERT_GE(soldier->roll.dodgeAnimation, 0);
    Push(soldier, 0.0f, 0.0f);
    soldier->StartDodge();
    ASSERT_TRUE(soldier->IsDodging());
    // The compare is exact on purpose: a zero stick has no direction, and a NaN from normalising
    // it would fail here too.
    EXPECT_EQ(soldier->worldTargetVelocity.x, 0.0f);
    EXPECT_EQ(soldier->worldTargetVelocity.z, 0.0f);
    EXPECT_EQ(soldier->model.Controller().GetLayer(soldier->mainLayer)->animation, soldier->roll.dodgeAnimation);
    int steps = 0;
    // The cap of 100 turns a roll that never ends into a failed check below instead of a hanging
    // test.
    while (soldier->IsDodging() && steps < 100) {
        Steps(1);
        ++steps;
    }
    EXPECT_FALSE(soldier->IsDodging());
    EXPECT_LE(steps, 31) << "the 30-step clip ends the roll";
    EXPECT_GE(steps, 28);
    EXPECT_EQ(soldier->GetLockLevel(), 0) << "leaving releases the lock";
}

TEST_F(DodgeRollTest, TheVuduvisContactDamageIsOnForItsFirstEightSteps) {
    AssultSoldier* soldier = Make<AssultSoldier>(sampledata::kVuduviFile);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->roll.contact.mode, 0);
    EXPECT_FLOAT_EQ(soldier->roll.contact.directionScale, 90.0f);
    EXPECT_EQ(soldier->roll.contact.bodies.size(), 1u);
    // The roll starts inside a step, from a sideways jump on the pad.
    soldier->playerInput = &m_pad;
    soldier->inputListener.active = 1;
    // The stick is held for five steps before the press, so the sideways input is there when the
    // jump starts.
    Stick(1.0f, 0.0f);
    Steps(5);
    // Button 17 is down for a single step, which asks for one jump.
    m_pad.buttons[17].pressed = 1;
    Steps(1);
    m_pad.buttons[17].pressed = 0;
    ASSERT_TRUE(soldier->IsDodging());
    EXPECT_EQ(soldier->roll.contact.mode, 1);
    int onSteps = 0;
    // The step that started the roll is not counted. The loop may run to 20, well past eight, so
    // contact damage that stayed on too long would raise the count.
    for (int i = 0; i < 20 && soldier->IsDodging(); ++i) {
        Steps(1);
        if (soldier->roll.contact.mode == 1) ++onSteps;
    }
    EXPECT_EQ(onSteps, 8);
    Engineer* engineer = Make<Engineer>(sampledata::kVuzEraridFile);
    ASSERT_NE(engineer, nullptr);
    EXPECT_TRUE(engineer->roll.contact.bodies.empty()) << "the Vuz Erarid has no contact damage";
}

TEST_F(DodgeRollTest, TheVuzEraridLowersItsLockAfterPointThreeSeconds) {
    struct Case {
        const char* name;
        bool vuduvi;
        int lowersAtStep;  // 0: never
    };
    // 0.3 s is 18 steps; the lock falls on the first step counting more.
    const Case kCases[] = {{"Vuz Erarid", false, 19}, {"Vuduvi", true, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SoldierBase* soldier = c.vuduvi ? static_cast<SoldierBase*>(Make<AssultSoldier>(sampledata::kVuduviFile))
                                        : static_cast<SoldierBase*>(Make<Engineer>(sampledata::kVuzEraridFile));
        ASSERT_NE(soldier, nullptr);
        Push(soldier, 1.0f, 0.0f);
        // Both classes are started without a jump, so step 1 of the loop is the first step after
        // the start of the roll.
        if (c.vuduvi) static_cast<AssultSoldier*>(soldier)->StartDodge();
        else static_cast<Engineer*>(soldier)->StartDodge();
        int lowered = 0;
        // 25 steps end before the Vuduvi's 30-step clip does, so its lock is still the roll's own
        // throughout.
        for (int step = 1; step <= 25; ++step) {
            // A level-2 request is refused while the roll holds level 2 and granted once it is
            // down to 1. For the Vuz Erarid lowered becomes 19 after step 19, so the first grant
            // is expected at the top of step 20.
            EXPECT_EQ(soldier->CanTakeActionLock(OtherHolder(), 2), lowered != 0) << "step " << step;
            Steps(1);
            if (!lowered && soldier->GetLockLevel() == 1) lowered = step;
        }
        EXPECT_EQ(lowered, c.lowersAtStep);
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(DodgeRollTest, ARefusedLockSendsTheSoldierToStand) {
    Engineer* soldier = Make<Engineer>(sampledata::kVuzEraridFile);
    ASSERT_NE(soldier, nullptr);
    // Level 3 is above the level 2 a roll takes, so StartDodge cannot get the lock and must leave
    // the holder's untouched.
    ASSERT_TRUE(soldier->TakeActionLock(OtherHolder(), 3));
    Push(soldier, 0.0f, 0.0f);
    soldier->StartDodge();
    EXPECT_FALSE(soldier->IsDodging());
    EXPECT_TRUE(soldier->IsInState(&HumanBase::Stand));
    EXPECT_EQ(soldier->GetLockOwner(), OtherHolder()) << "the holder keeps its lock";
    EXPECT_EQ(soldier->GetLockLevel(), 3);
}

}  // namespace dodge_roll_test
