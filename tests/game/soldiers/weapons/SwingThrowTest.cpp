// The swing combo and the thrown weapon carried by a kit-made soldier: the
// steps a combo plays and when it starts over, chaining after the cancel
// event, a refused lock; the throw's speed and fuse while held, the round
// that goes off in the hand, bursts that throw nothing, the preview count.
#include "tests/game/soldiers/weapons/WeaponKindsRig.h"

namespace swing_throw_test {

using datakit::TpoNode;
using weaponkinds::KindKeys;

// Builds one combo step. The third entry is the damage factor the step puts on its shot: with the
// weapon's base damage of 12, Step(u"swing_b", 2.0f) fires for 24.
TpoNode Step(const char16_t* clip, float damage) {
    return TpoNode::Array({TpoNode::String(clip), TpoNode::Float(1.0f), TpoNode::Float(damage), TpoNode::Float(1.5f),
                           TpoNode::Float(0.5f)});
}

// The steps are nested as a single array inside the list given to KindKeys, so an empty vector
// still gives a list with one entry, itself empty. With 99 rounds and a fire interval of 1,
// neither the magazine nor the wait between shots holds back a press in these tests.
weapontest::WeaponKeys SwingKeys(std::vector<TpoNode> steps) {
    weapontest::WeaponKeys keys = KindKeys({TpoNode::Array(std::move(steps))});
    keys.Set(u"AmmoCount", TpoNode::Int(99)).Set(u"FireInterval", TpoNode::Int(1));
    return keys;
}

// The factors 1, 2 and 3 differ so that a bullet's damage tells which step fired it: 12, 24 or 36.
weapontest::WeaponKeys ThreeSteps() {
    return SwingKeys({Step(u"swing_a", 1.0f), Step(u"swing_b", 2.0f), Step(u"swing_c", 3.0f)});
}

// A fireType of 0 gives the round its whole `alive` life on release, while 2 lets that life run
// down as a fuse during the hold. The speed of 1.2 is the one a full hold reaches.
weapontest::WeaponKeys ThrowKeys(int32_t fireType, int32_t alive = 90) {
    weapontest::WeaponKeys keys =
        KindKeys({TpoNode::String(u"throw_hold"), TpoNode::String(u"throw_throw"), TpoNode::Int(0), TpoNode::Int(0)});
    keys.Set(u"FireType", TpoNode::Int(fireType))
        .Set(u"AmmoSpeed", TpoNode::Float(1.2f))
        .Set(u"AmmoAlive", TpoNode::Int(alive))
        .Set(u"AmmoCount", TpoNode::Int(9));
    return keys;
}

// The event helpers read m_soldier and the weapon's current request, so Swinger or Thrower has to
// succeed before they are called.
class SwingThrowTest : public weaponkinds::WeaponKindsScene {
protected:
    Weapon_Swing* Swinger(const weapontest::WeaponKeys& keys = ThreeSteps(), const std::string& tag = "") {
        return Armed<Weapon_Swing>(keys, u"Weapon_Swing", tag);
    }
    Weapon_Throw* Thrower(const weapontest::WeaponKeys& keys, const std::string& tag = "") {
        return Armed<Weapon_Throw>(keys, u"Weapon_Throw", tag);
    }
    // One press: the trigger held for one step.
    void Press() {
        Hold(kTriggerAction, true);
        Steps(1);
        // No step follows the release, so the caller sees the weapon just as the pressed step left
        // it; the weapon can notice the release only on the next Steps.
        Hold(kTriggerAction, false);
    }
    // The event names the animation in ownerRequest, so it has to be sent while the step it
    // belongs to is still the one requested. After a chain the same call addresses the next step's
    // clip.
    void Cancel(Weapon_Swing* swing) {
        OwnerEvent(u"キャンセル", m_soldier->mainLayer, swing->ownerRequest.animation);
    }
    void Fire(Weapon_Swing* swing) { OwnerEvent(u"発射", m_soldier->mainLayer, swing->ownerRequest.animation); }
    // Plays the current step out to its end.
    bool PlayOut(Weapon_Swing* swing) {
        // False after 25 steps still in Swing, which is why callers assert the result. With the
        // trigger still held a chain could keep the weapon in Swing, so this follows a released
        // press.
        return StepUntil([&] { return swing->IsInState(&Weapon_Swing::Idle); }, 25);
    }
};

// Each round runs press, fire event, cancel event and play-out in that order. currentStep survives
// the return to Idle in between, which is how the next press knows to go one further.
TEST_F(SwingThrowTest, ThreePressesInTimePlayTheThreeStepsAndAFourthStartsOver) {
    Weapon_Swing* swing = Swinger();
    ASSERT_NE(swing, nullptr);
    ASSERT_EQ(swing->Steps().size(), 3u);
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Press();
        ASSERT_TRUE(swing->IsInState(&Weapon_Swing::Swing));
        EXPECT_EQ(swing->currentStep, k);
        EXPECT_EQ(swing->ownerRequest.animation, swing->Steps()[static_cast<size_t>(k)].animation);
        EXPECT_EQ(m_soldier->GetLockLevel(), 2);
        Fire(swing);
        EXPECT_EQ(Bullets(), static_cast<size_t>(k + 1));
        // The shot carries the step's factors.
        EXPECT_FLOAT_EQ(m_log.bullets.back()->record.m_damage, 12.0f * static_cast<float>(k + 1));
        // The cancel drops the lock from 2 to 1 and sets comboTimer to its full count. Both are
        // checked before PlayOut, because the timer runs down with the steps that follow.
        Cancel(swing);
        EXPECT_EQ(m_soldier->GetLockLevel(), 1);
        EXPECT_EQ(swing->comboTimer, Weapon_Swing::kComboSteps);
        ASSERT_TRUE(PlayOut(swing));
    }
    // After step 2 there is no step 3 to wait for, so index and timer are cleared as the swing
    // ends and the fourth press plays step 0 rather than indexing past the array.
    EXPECT_EQ(swing->currentStep, -1) << "the last step completes the combo";
    EXPECT_EQ(swing->comboTimer, 0);
    Press();
    EXPECT_EQ(swing->currentStep, 0);
}

TEST_F(SwingThrowTest, MoreThan90StepsAfterTheCancelWindowTheComboStartsOver) {
    Weapon_Swing* swing = Swinger();
    ASSERT_NE(swing, nullptr);
    Press();
    Cancel(swing);
    ASSERT_TRUE(PlayOut(swing));
    ASSERT_EQ(swing->currentStep, 0);
    // The combo window has to be still open once the clip has played out, or the loop below would
    // not run and the last step in time would go unchecked.
    ASSERT_GT(swing->comboTimer, 1);
    while (swing->comboTimer > 1) Steps(1);
    // At 1 the finished step is still remembered. The update that takes the timer to 0 also sets
    // currentStep to -1, so the next press gives 0 and not 1.
    EXPECT_EQ(swing->currentStep, 0) << "still in time";
    Steps(1);
    EXPECT_EQ(swing->comboTimer, 0);
    EXPECT_EQ(swing->currentStep, -1);
    Press();
    EXPECT_EQ(swing->currentStep, 0);
}

TEST_F(SwingThrowTest, HeldThroughAStepItChainsTwoUpdatesAfterTheCancelAndNeverWithout) {
    Weapon_Swing* swing = Swinger();
    ASSERT_NE(swing, nullptr);
    Hold(kTriggerAction, true);
    Steps(1);
    ASSERT_EQ(swing->currentStep, 0);
    // Holding alone does not chain: three more steps go by before the cancel event, and the checks
    // below still find step 0.
    Steps(3);
    Cancel(swing);
    Steps(1);
    EXPECT_EQ(swing->currentStep, 0);
    // The first update after the cancel only counts the delay; the one after it starts the next
    // step and raises the lock from 1 back to 2.
    EXPECT_EQ(swing->cancelDelay, 1);
    Steps(1);
    EXPECT_EQ(swing->currentStep, 1) << "the second update after the cancel chains";
    EXPECT_EQ(m_soldier->GetLockLevel(), 2);
    // Held through step 1 without its cancel event: it plays out, no chain.
    bool chained = false;
    // Leaving Swing ends the loop, so whatever the held trigger starts from Idle afterwards is not
    // mistaken for a chain. Only a change of currentStep during the swing counts.
    for (int i = 0; i < 25 && swing->IsInState(&Weapon_Swing::Swing); ++i) {
        Steps(1);
        chained = chained || swing->currentStep != 1;
    }
    EXPECT_FALSE(chained);
    Hold(kTriggerAction, false);
}

TEST_F(SwingThrowTest, ARefusedLockReturnsToIdleWithoutAdvancing) {
    Weapon_Swing* swing = Swinger();
    ASSERT_NE(swing, nullptr);
    // The other weapon holds the lock at 2, the very level a swing asks for, so an equal level
    // does not take the lock from another holder.
    ASSERT_TRUE(m_soldier->TakeActionLock(m_soldier->GetWeapons()[1], 2));
    Press();
    EXPECT_TRUE(swing->IsInState(&Weapon_Swing::Idle));
    // The index moves only once the lock is granted. Had it advanced here, the next accepted press
    // would play step 1 and skip the first swing.
    EXPECT_EQ(swing->currentStep, -1);
    EXPECT_EQ(swing->ownerRequest.active, 0);
}

// A swing without combo steps never swings and indexes no step.
TEST_F(SwingThrowTest, WithoutStepsItNeverSwings) {
    // The capture has to exist before the weapon is made, because the message comes while it is
    // being built.
    testsupport::TraceCapture trace;
    Weapon_Swing* swing = Swinger(SwingKeys({}), "empty");
    ASSERT_NE(swing, nullptr);
    EXPECT_TRUE(trace.Contains("no combo step"));
    Hold(kTriggerAction, true);
    Steps(5);
    EXPECT_TRUE(swing->IsInState(&Weapon_Swing::Idle));
    // currentStep is -1 here and Steps() is empty, so the shot has to leave without looking up a
    // step. Its damage stays at the plain 12.
    swing->StartBurst();
    EXPECT_EQ(Bullets(), 1u) << "a burst from elsewhere fires with no step's parameter";
    EXPECT_FLOAT_EQ(m_log.bullets.back()->record.m_damage, 12.0f);
}

TEST_F(SwingThrowTest, TheThrowSpeedRisesOver120HeldSteps) {
    struct Case {
        const char* name;
        int held;
        float speed;
    };
    const Case kCases[] = {{"released at once", 1, 1.2f / 120.0f},
                           {"half", 60, 0.6f},
                           {"120 steps", 120, 1.2f},
                           {"longer", 200, 1.2f}};
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Weapon_Throw* thrower = Thrower(ThrowKeys(0), std::to_string(n++));
        ASSERT_NE(thrower, nullptr);
        EXPECT_EQ(thrower->obstructionFromOwner, 1);
        // The log is shared by all cases; without clearing it, bullets[0] would be the round of an
        // earlier case.
        m_log.bullets.clear();
        Hold(kTriggerAction, true);
        ASSERT_TRUE(StepUntil([&] { return thrower->IsInState(&Weapon_Throw::Hold); }, 2));
        EXPECT_EQ(thrower->ownerRequest.weaponLayer, 1);
        EXPECT_EQ(thrower->ownerRequest.hold, 1);
        Steps(c.held);
        Hold(kTriggerAction, false);
        ASSERT_TRUE(StepUntil([&] { return thrower->IsInState(&Weapon_Throw::Throw); }, 2));
        // The count ends one above the steps run since Hold was seen. For 60 held steps that is
        // 61, a speed of 61 / 120 * 1.2 = 0.61; for 200 it is 201 and the factor stops at 1.
        EXPECT_EQ(thrower->holdSteps, c.held + 1);
        EXPECT_EQ(Bullets(), 0u) << "the throw leaves at its event";
        // Unlike a swing, the throw plays on the weapon layer, so its event has to carry that
        // layer and throwAnimation.
        OwnerEvent(u"発射", WeaponLayer(), thrower->throwAnimation);
        ASSERT_EQ(Bullets(), 1u);
        const float expected =
            std::min(static_cast<float>(c.held + 1) / 120.0f, 1.0f) * 1.2f;
        EXPECT_FLOAT_EQ(m_log.bullets[0]->record.m_speed, expected);
        EXPECT_EQ(m_log.bullets[0]->record.m_alive_time, 90) << "no fuse: the full life";
        ASSERT_TRUE(StepUntil([&] { return thrower->IsInState(&Weapon_Throw::Idle); }, 10));
        EXPECT_EQ(thrower->trajectoryPreview, 0);
        // Cuts this soldier off from the input before the next case makes another, so that the
        // trigger held there is not read by this thrower as well.
        m_soldier->playerInput = nullptr;
    }
}

TEST_F(SwingThrowTest, AFuseHeldPastItsLifeGoesOffInTheHandWithLifeZero) {
    Weapon_Throw* thrower = Thrower(ThrowKeys(2, 30));
    ASSERT_NE(thrower, nullptr);
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return thrower->IsInState(&Weapon_Throw::Hold); }, 2));
    Steps(1);
    // The preview is what is left of the fuse: with 5 steps held of 30, 25 remain.
    EXPECT_EQ(thrower->trajectoryPreview, 30 - thrower->holdSteps) << "the preview falls with the fuse";
    Steps(5);
    EXPECT_EQ(thrower->trajectoryPreview, 30 - thrower->holdSteps);
    ASSERT_TRUE(StepUntil([&] { return Bullets() > 0; }, 30));
    // A count of 30 still holds with nothing left on the fuse; 31 is the first count past the
    // life. The round then leaves without a release or a fire event, and its life is 0 rather than
    // -1.
    EXPECT_EQ(thrower->holdSteps, 31);
    EXPECT_EQ(m_log.bullets[0]->record.m_alive_time, 0);
    EXPECT_EQ(thrower->trajectoryPreview, 0);
    EXPECT_TRUE(thrower->IsInState(&Weapon_Throw::Idle));
    // Released now, the throw animation plays but throws no second round.
    Hold(kTriggerAction, false);
    // The request is filled in by hand so that the event matches an active throw animation
    // although the weapon is back in Idle. The count has to stay at the one round that already
    // went off.
    thrower->ownerRequest = {1, 1, 1, 0, 1.0f, thrower->throwAnimation};
    OwnerEvent(u"発射", WeaponLayer(), thrower->throwAnimation);
    EXPECT_EQ(Bullets(), 1u);
}

// The inherited burst would bypass the hold and its speed. The ammo check matters as much as the
// bullet count: the call must not spend a round either.
TEST_F(SwingThrowTest, ABurstNeverThrows) {
    Weapon_Throw* thrower = Thrower(ThrowKeys(0));
    ASSERT_NE(thrower, nullptr);
    const int32_t ammo = thrower->ammo;
    thrower->StartBurst();
    Steps(2);
    EXPECT_EQ(Bullets(), 0u);
    EXPECT_EQ(thrower->ammo, ammo);
}

}  // namespace swing_throw_test
