// The Dorozo made from the sample file by its own factory in the human
// tests' scene: its booster moves as weapons ask for them (high jump, dash,
// the weapons-ready query, the action lock), the recovery window after a
// throw, the flames, the weight, and the booster events between two copies.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/effects/Booster.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/HeavyArmor.h"
#include "game/soldiers/weapons/Weapon_ImpactHammer.h"
#include "game/soldiers/weapons/Weapon_Shield.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/soldiers/PlayableRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/DorozoData.h"
#include "tools/sampledata/SoldierData.h"

namespace heavy_armor_test {

using tpk::mt::Vector;

// Keeps every event a soldier sends (no pairs needed here).
using CapturingLink = netloop::LoopbackLink;

// Answers the online question from a plain flag. It starts false, so a test that wants events sent
// sets it before making its soldiers.
class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    bool online = false;
};

// Adds the Dorozo's files, the hammer and shield factories and the two global links to the
// playable-class scene. Events that soldiers send end up in m_link.sent, where the copy tests pick
// them up and hand them on by hand.
class HeavyArmorTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so without this check the
        // code below would go on with a half-built scene.
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::DorozoEntries>()) {
            std::string path = file.directory + "/" + file.name;
            // The files are stored under upper-case names, while the tests load them by mixed-case
            // paths. The cast to unsigned char is needed because toupper is undefined for negative
            // char values.
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Write(path, file.data);
        }
        // The arms' bundle is requested and flushed here, before a test adds a weapon.
        m_manager->RequestLoad(u"app:/Weapon/DorozoArms.rab", 4, 0);
        m_manager->Flush();
        // The names given to the factories are the class names that the parameter files carry, as
        // in the files written by the tests below.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<HeavyArmor>>(u"HeavyArmor"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<WeaponFactory<Weapon_ImpactHammer>>(u"Weapon_ImpactHammer"));
        m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_Shield>>(u"Weapon_Shield"));
        // Both links are global pointers to members of this fixture, so they must not outlive it.
        SetGameNetworkLink(&m_link);
        SetGameDataLink(&m_data);
    }
    // Clears the links before the base scene is torn down. Left set, they would point at destroyed
    // members once the fixture is gone.
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        SetGameDataLink(nullptr);
        SoldierClassScene::TearDown();
    }
    // Gives null when creation fails or the file builds another class. The soldier has run two
    // steps on return; tests that make two of them pass places some metres apart.
    HeavyArmor* Make(const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f}, const char16_t* file = sampledata::kDorozoFile) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        // Row 3 of the matrix is the translation, so the vector needs w = 1.
        world.SetRow(3, at);
        SoldierBase::InitParam param;
        auto* soldier = dynamic_cast<HeavyArmor*>(m_system->CreateSceneObjectFromParameters(&world, file, param));
        if (soldier) Steps(2);
        return soldier;
    }
    // What a weapon's secondary fire of type 4 (move 0) or 5 (move 1) asks.
    static bool Press(HeavyArmor* soldier, int32_t move) {
        // The message lives on the stack for this one call. The returned value tells whether the
        // soldier accepted the move, which the tests rely on for both grants and refusals.
        WeaponBase::OwnerActionMessage message{move, nullptr};
        return soldier->DeliverMessage(WeaponBase::kMessageOwnerAction, &message);
    }
    static bool WeaponsReady(HeavyArmor* soldier) {
        // The query carries no data; the answer is the return value itself.
        return soldier->DeliverMessage(WeaponBase::kMessageWeaponsReady, nullptr);
    }
    static void Push(SoldierBase* soldier, float x, float z) {
        // Writes the fields directly, past the pad. A full stick stands for a target speed of 6.
        soldier->rawStick = {x, 0.0f, z, 1.0f};
        soldier->localTargetVelocity = {x * 6.0f, 0.0f, z * 6.0f, 1.0f};
    }
    // Steps until the condition holds; false when it never did within `limit`.
    template <typename F>
    bool StepUntil(F done, int limit) {
        // The condition is tested before the first step, so one that already holds costs no step.
        // With a limit of 4 it is tested up to five times, the last time after the fourth step.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Steps(1);
        }
        return done();
    }
    static RagdollController::Contact Floor(float normalY) {
        RagdollController::Contact contact;
        // Keeps the normal at unit length by putting the rest into z: 0.7 up leaves about 0.714.
        // The max keeps rounding from giving the square root a negative value.
        contact.normal = {0.0f, normalY, std::sqrt(std::max(0.0f, 1.0f - normalY * normalY)), 0.0f};
        contact.velocity = 1.0f;
        return contact;
    }

    // A Dorozo with its sample arms: the hammer and the cannon in set 0, the
    // shield in set 1.
    HeavyArmor* MakeArmed(const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f}) {
        // Makes the soldier, adds its arms, then selects the initial weapons, in that order, and
        // connects the shared pad. A second call overwrites m_hammer and m_shield, so tests with
        // two soldiers save the first one's pointers and mark the second as a remote copy before a
        // trigger is held.
        HeavyArmor* soldier = Make(at);
        if (!soldier) return nullptr;
        m_hammer = dynamic_cast<Weapon_ImpactHammer*>(soldier->AddWeapon(sampledata::kImpactHammerFile));
        m_shield = dynamic_cast<Weapon_Shield*>(soldier->AddWeapon(sampledata::kShieldFile));
        soldier->AddWeapon(sampledata::kHeavyCannonFile);
        // A null here means that a file was not built as the expected weapon class. The cannon is
        // not checked.
        if (!m_hammer || !m_shield) return nullptr;
        soldier->SelectInitialWeapons();
        soldier->playerInput = &m_pad;
        soldier->inputListener.active = 1;
        Steps(2);
        return soldier;
    }
    // The pad's trigger of set 0 (action 26) or set 1 (action 27) held or not.
    void Trigger(HeavyArmor*, int32_t set, bool held) { m_pad.buttons[26 + set].held = held ? 1 : 0; }
    // The owner's animation event `name` for the weapon holding the request.
    static void OwnerEvent(WeaponBase* weapon, const char16_t* name) {
        // Builds a small document in memory with the event's name as its one entry, in the form in
        // which the weapon receives animation events.
        datakit::TpoWriter blob;
        blob.Add(u"name", datakit::TpoNode::String(name));
        std::vector<uint8_t> bytes = blob.Write(datakit::Endian::Little);
        tpk::TpoDocument document;
        // The byte vector is declared before the document and so outlives it. A failed assert
        // leaves this helper alone and not the calling test.
        ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
        weapon->OnOnwerAnimationEvent(&document);
    }

    CapturingLink m_link;
    OnlineData m_data;
    // Both point at the arms of the soldier last made by MakeArmed.
    Weapon_ImpactHammer* m_hammer = nullptr;
    Weapon_Shield* m_shield = nullptr;
};

TEST_F(HeavyArmorTest, TheSampleDorozoIsBuiltAsTheClassSays) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetSoldierClass(), kSoldierHeavyArmor);
    EXPECT_FLOAT_EQ(soldier->moveSpeedFactor, 0.07f);
    EXPECT_FLOAT_EQ(soldier->velocitySmoothing, 0.0125f);
    EXPECT_EQ(soldier->contact.mode, 1);
    EXPECT_FLOAT_EQ(soldier->contact.directionScale, 120.0f);
    // A negative index would mean that a clip was not found in the sample controller.
    for (int32_t i = 0; i < HeavyArmor::kClipCount; ++i)
        EXPECT_GE(soldier->clips[i], 0) << "clip " << i << " of the sample controller";
    ASSERT_EQ(soldier->boosters.size(), 2u);
    for (const HeavyArmor::BoosterRecord& record : soldier->boosters) EXPECT_NE(record.booster, nullptr);

    // A hundred times as heavy as a Vuduvi's body of the same capsule.
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // Ten metres aside, so that the two bodies do not overlap.
    world.SetRow(3, {10.0f, 0.0f, 0.0f, 1.0f});
    SoldierBase::InitParam param;
    auto* vuduvi = m_system->CreateSceneObjectFromParameters(&world, sampledata::kVuduviFile, param);
    ASSERT_NE(vuduvi, nullptr);
    const float light = static_cast<SoldierBase*>(vuduvi)->walk.body.GetRigidBody()->GetMass();
    // Compared as a ratio to a body of the same capsule, so the check does not depend on the mass
    // itself.
    EXPECT_FLOAT_EQ(soldier->walk.body.GetRigidBody()->GetMass(), 100.0f * light);
}

TEST_F(HeavyArmorTest, TheHighJumpGoesStraightUpWithoutStickElseNineAlongAndTwelveUp) {
    struct Case {
        const char* name;
        float stickX, stickZ;
        float facing;
        Vector jump;
    };
    // At facing 0 forward is world +z. A quarter turn takes local +z to world +x and local +x to
    // world -z, hence the 9 and -9 in the last two rows. The third row has half a stick and still
    // gets the full 9, so the stick gives the direction but not the strength.
    const Case kCases[] = {
        {"no stick", 0.0f, 0.0f, 0.0f, {0.0f, 25.199997f, 0.0f, 1.0f}},
        {"forward, facing +z", 0.0f, 1.0f, 0.0f, {0.0f, 12.0f, 9.0f, 1.0f}},
        {"forward and up the stick, facing +x", 0.0f, 0.5f, 1.5707964f, {9.0f, 12.0f, 0.0f, 1.0f}},
        {"sideways, facing +x", 1.0f, 0.0f, 1.5707964f, {0.0f, 12.0f, -9.0f, 1.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HeavyArmor* soldier = Make();
        ASSERT_NE(soldier, nullptr);
        ASSERT_TRUE(soldier->jumpReady) << "on the ground";
        soldier->smoothedAim.y = c.facing;
        Push(soldier, c.stickX, c.stickZ);
        EXPECT_TRUE(Press(soldier, 0));
        // The request starts the crouch; jumpVector is already fixed at this point, before the
        // soldier leaves the ground.
        EXPECT_TRUE(soldier->classAgent.IsRunning(&HeavyArmor::HighJumpStart));
        EXPECT_NEAR(soldier->jumpVector.x, c.jump.x, 1e-4f);
        EXPECT_NEAR(soldier->jumpVector.y, c.jump.y, 1e-4f);
        EXPECT_NEAR(soldier->jumpVector.z, c.jump.z, 1e-4f);
        EXPECT_EQ(soldier->jumpCoolDown, 240);
        // A new soldier for each case also starts without the 240-step cool-down of the one
        // before.
        soldier->Remove();
        Steps(1);
    }
}

TEST_F(HeavyArmorTest, TheHighJumpsClipFollowsTheMotionNotTheStick) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    soldier->turn.adjustCount = 1;  // direction clips on
    Push(soldier, 0.0f, 1.0f);
    ASSERT_TRUE(Press(soldier, 0));
    // The first press enters HighJumpStart; the clip choice under test belongs to HighJump, which
    // follows it.
    ASSERT_TRUE(StepUntil([&] { return soldier->classAgent.IsRunning(&HeavyArmor::HighJump); }, 40));
    struct Case {
        const char* name;
        float stickX, stickZ;
        Vector motion;
        HeavyArmor::Clip clip;
    };
    // At facing 0 world +x is the soldier's left, so motion of 9 along +x asks for the left clip,
    // and a stick of -1 is to the right. In each row stick and motion disagree, so a choice made
    // by the stick would pick another clip.
    const Case kCases[] = {
        {"stick right, carried forward", -1.0f, 0.0f, {0.0f, 0.0f, 9.0f, 1.0f}, HeavyArmor::kHighJumpUpF},
        {"stick forward, carried to its left", 0.0f, 1.0f, {9.0f, 0.0f, 0.0f, 1.0f}, HeavyArmor::kHighJumpUpL},
        {"stick forward, carried backwards", 0.0f, 1.0f, {0.0f, 0.0f, -9.0f, 1.0f}, HeavyArmor::kHighJumpUpB},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Push(soldier, c.stickX, c.stickZ);
        soldier->smoothedAim.y = 0.0f;
        soldier->smoothedVelocity = c.motion;
        soldier->walk.verticalVelocity.y = 5.0f;  // still climbing
        // The state is run directly and without a scene step, so gravity and smoothing cannot
        // change the motion set above before the clip is chosen.
        soldier->HighJump(1, nullptr, nullptr);
        const auto* layer = soldier->Model().Controller().GetLayer(soldier->mainLayer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->animation, soldier->clips[c.clip]);
    }
}

// Follows the counter through its range: 240 at the press, 239 after one step, 1 after 238 more,
// and 0 one step later, which is the first value that lets a jump through.
TEST_F(HeavyArmorTest, ASecondHighJumpWaitsOut240StepsEvenOnTheGround) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(Press(soldier, 0));
    // Back on the ground at once (the jump cut short): ready again, cooling down.
    soldier->ChangeAction(&HumanBase::Stand);
    Steps(1);
    // With jumpReady true again, the cool-down is what remains to refuse the next press.
    ASSERT_TRUE(soldier->jumpReady);
    EXPECT_EQ(soldier->jumpCoolDown, 239);
    EXPECT_FALSE(Press(soldier, 0));
    Steps(238);
    EXPECT_EQ(soldier->jumpCoolDown, 1);
    EXPECT_FALSE(Press(soldier, 0));
    Steps(1);
    EXPECT_EQ(soldier->jumpCoolDown, 0);
    EXPECT_TRUE(Press(soldier, 0));
}

// Follows one jump from the crouch through the climb to the fall and checks at each stage whether
// the weapons may act.
TEST_F(HeavyArmorTest, TheJetsTakeOffAfterTheCrouchAndTheWeaponsWaitTillTheJumpEnds) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(WeaponsReady(soldier));
    ASSERT_TRUE(Press(soldier, 0));
    EXPECT_FALSE(WeaponsReady(soldier)) << "from the start of the high jump";
    ASSERT_TRUE(StepUntil([&] { return soldier->classAgent.IsRunning(&HeavyArmor::HighJump); }, 40));
    EXPECT_FALSE(WeaponsReady(soldier));
    // The contact scale is 120 normally and 180 during the jump, and it must be back at 120 when
    // the state is left.
    EXPECT_FLOAT_EQ(soldier->contact.directionScale, 180.0f);
    for (const HeavyArmor::BoosterRecord& record : soldier->boosters) {
        ASSERT_NE(record.booster, nullptr);
        EXPECT_FLOAT_EQ(record.booster->m_level, 1.0f) << "take-off lights the jets";
    }
    // More than 20 steps off the ground rules out a short hop, so the height and the closed
    // jumpReady below are those of a real climb.
    ASSERT_TRUE(StepUntil([&] { return soldier->airborneSteps > 20; }, 60)) << "boosted off the ground";
    EXPECT_GT(soldier->GetPosition().y, 3.0f);
    EXPECT_FALSE(soldier->jumpReady) << "not while in the air";
    ASSERT_TRUE(StepUntil([&] { return !soldier->classAgent.IsRunning(&HeavyArmor::HighJump); }, 200));
    // The weapons become ready with the change to Fall, while the soldier is still on its way
    // down; they do not wait for the landing.
    EXPECT_TRUE(soldier->IsInState(&HumanBase::Fall)) << "falling once the climb ends";
    EXPECT_TRUE(WeaponsReady(soldier));
    EXPECT_FLOAT_EQ(soldier->contact.directionScale, 120.0f);
}

TEST_F(HeavyArmorTest, OneDashInTheAirTheNextOnlyAfterTouchingGround) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(Press(soldier, 0));
    // The limit of 80 has to cover the crouch as well as the 20 steps in the air.
    ASSERT_TRUE(StepUntil([&] { return soldier->airborneSteps > 20; }, 80));
    Push(soldier, 0.0f, 1.0f);
    EXPECT_TRUE(Press(soldier, 1)) << "the first dash in the air";
    EXPECT_TRUE(WeaponsReady(soldier)) << "a dash leaves the weapons ready";
    // The horizontal length alone is measured: a dash moves at 60, ten times the speed that Push
    // wrote for a full stick.
    EXPECT_NEAR(std::sqrt(soldier->worldTargetVelocity.x * soldier->worldTargetVelocity.x +
                          soldier->worldTargetVelocity.z * soldier->worldTargetVelocity.z),
                60.0f, 1e-3f);
    ASSERT_TRUE(StepUntil([&] { return !soldier->classAgent.IsRunning(&HeavyArmor::BoosterDash); }, 40));
    // Without this the refusal below would prove nothing, since a landing gives the dash back.
    ASSERT_GT(soldier->airborneSteps, 0) << "still in the air after the dash";
    EXPECT_FALSE(Press(soldier, 1)) << "no second dash before landing";
    ASSERT_TRUE(StepUntil([&] { return soldier->airborneSteps == 0; }, 600));
    Steps(1);
    EXPECT_TRUE(Press(soldier, 1));
}

// A dash needs the action lock at level 2. A weapon at level 2 keeps it out; one at level 1 loses
// both its lock and its animation request to it.
TEST_F(HeavyArmorTest, ADashTakesALevelOneWeaponLockIsRefusedAtTwoAndLowersItsOwnAfter04s) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    WeaponBase* weapon = soldier->AddWeapon(sampledata::kHeavyCannonFile);
    ASSERT_NE(weapon, nullptr);

    ASSERT_TRUE(soldier->TakeActionLock(weapon, 2));
    EXPECT_FALSE(Press(soldier, 1)) << "a level-2 weapon action is not interrupted";
    ASSERT_TRUE(soldier->ReleaseActionLock(weapon));

    ASSERT_TRUE(soldier->TakeActionLock(weapon, 1));
    // Both flags are set by hand, so finding them at 0 after the press shows that the dash cleared
    // them.
    weapon->ownerRequest.active = 1;
    weapon->ownerRequest.restart = 1;
    ASSERT_TRUE(Press(soldier, 1));
    EXPECT_EQ(weapon->ownerRequest.active, 0);
    EXPECT_EQ(weapon->ownerRequest.restart, 0);
    // As the dash's own lock, it has no weapon as owner.
    EXPECT_EQ(soldier->GetLockOwner(), nullptr);
    EXPECT_EQ(soldier->GetLockLevel(), 2);
    // 0.4 s are 24 steps at 60 a second. After 20 the lock is still at level 2; seven more make
    // 27, or 0.45 s, which is past the mark.
    Steps(20);
    EXPECT_EQ(soldier->GetLockLevel(), 2) << "a third of a second into the dash";
    Steps(7);
    // The dash must still be running, or the lock would have been released and not lowered.
    ASSERT_TRUE(soldier->classAgent.IsRunning(&HeavyArmor::BoosterDash));
    EXPECT_EQ(soldier->GetLockLevel(), 1) << "past 0.4 s";
    ASSERT_TRUE(StepUntil([&] { return !soldier->classAgent.IsRunning(&HeavyArmor::BoosterDash); }, 40));
    // Leaving the dash gives up the lowered lock as well, so nothing is left to hold back a
    // weapon.
    EXPECT_EQ(soldier->GetLockLevel(), 0);
    EXPECT_FLOAT_EQ(soldier->contact.directionScale, 120.0f);
}

// Counts from the change to Ragdoll: after 15 steps recovery is still off, after the 16th it is
// on. A press also needs the open window, which shows as a recoveryTimer of 0 or more.
TEST_F(HeavyArmorTest, ThrownTheBoostersRecoverOnlyFromThe16thStep) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    soldier->ChangeAction(&HumanBase::Ragdoll);
    Steps(15);
    EXPECT_FALSE(soldier->recoveryAllowed);
    EXPECT_FALSE(Press(soldier, 1)) << "the lying body blocks an ordinary dash";
    EXPECT_FALSE(soldier->classAgent.IsRunning(&HeavyArmor::DownDash));
    Steps(1);
    EXPECT_TRUE(soldier->recoveryAllowed);
    // The doll lies on the floor: its floor contacts open the window.
    ASSERT_TRUE(StepUntil([&] { return soldier->recoveryTimer >= 0; }, 60));
    // The same press that was refused above now starts DownDash, the dash for a lying soldier, and
    // not BoosterDash.
    EXPECT_TRUE(Press(soldier, 1));
    EXPECT_TRUE(soldier->classAgent.IsRunning(&HeavyArmor::DownDash));
    EXPECT_FALSE(WeaponsReady(soldier));
    EXPECT_FALSE(soldier->recoveryAllowed) << "leaving the ragdoll shuts the recovery";
    EXPECT_EQ(soldier->cameraFollowRate, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return !soldier->classAgent.IsRunning(&HeavyArmor::DownDash); }, 60));
    EXPECT_TRUE(WeaponsReady(soldier));
}

// recoveryTimer holds two counts in one number. From 30 down to 0 the window is open; from -1
// downwards it is shut and counts the steps since it closed or was last pushed back.
TEST_F(HeavyArmorTest, TheRecoveryWindowOpensOnFloorContactsAndAPressTooEarlyShutsIt) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    // The window's rule alone, on a standing soldier whose recovery is allowed.
    soldier->recoveryAllowed = true;
    soldier->recoveryPending = false;
    soldier->recoveryTimer = -1;

    // The limit for a floor lies just above 0.7: this contact changes nothing, while 0.71 opens
    // the window.
    soldier->OnRagdollContacts({Floor(0.7f)});
    EXPECT_FALSE(soldier->recoveryPending) << "0.7 is a wall, not a floor";
    soldier->OnRagdollContacts({Floor(0.71f)});
    EXPECT_TRUE(soldier->recoveryPending);
    EXPECT_EQ(soldier->recoveryTimer, 30);
    // 30 steps bring the timer from 30 to 0, and 0 still counts as open. The next step takes it to
    // -1 and shuts it.
    Steps(30);
    EXPECT_EQ(soldier->recoveryTimer, 0) << "still open on its 31st step";
    Steps(1);
    EXPECT_EQ(soldier->recoveryTimer, -1);

    // A press while shut: refused and recorded; contacts within 60 quiet
    // steps keep it shut, one after more than 60 opens it again.
    EXPECT_FALSE(Press(soldier, 0));
    EXPECT_EQ(soldier->recoveryTimer, -1);
    // From -1, 59 steps lead to -60. A floor contact then does not open the window but sets the
    // count back to -1, so the quiet time starts over.
    Steps(59);
    EXPECT_EQ(soldier->recoveryTimer, -60);
    soldier->OnRagdollContacts({Floor(1.0f)});
    EXPECT_EQ(soldier->recoveryTimer, -1) << "60 quiet steps are not enough";
    // From -1, 60 steps lead to -61, the first value at which a contact opens the window again
    // with a full 30 steps.
    Steps(60);
    EXPECT_EQ(soldier->recoveryTimer, -61);
    soldier->OnRagdollContacts({Floor(1.0f)});
    EXPECT_EQ(soldier->recoveryTimer, 30);
    soldier->OnRagdollContacts({Floor(1.0f)});
    EXPECT_EQ(soldier->recoveryTimer, 30) << "an open window is left as it is";
}

// Checks the event in two ways: called without data, where it falls back to 60 steps, and sent by
// the dash clip with a time of its own.
TEST_F(HeavyArmorTest, TheBoosterEventLightsEveryFlameForItsTime) {
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(soldier->boosters.size(), 2u);
    soldier->OnBoosterEvent(nullptr, nullptr);
    for (const HeavyArmor::BoosterRecord& record : soldier->boosters) {
        EXPECT_FLOAT_EQ(record.booster->m_level, 0.5f);
        EXPECT_FLOAT_EQ(record.booster->m_pulse, 1.0f);
        EXPECT_EQ(record.booster->m_level_steps, 60) << "without a time";
    }
    // The sample dash clip's own event burns them for its time.
    Push(soldier, 0.0f, 1.0f);
    ASSERT_TRUE(Press(soldier, 1));
    soldier->OnBoosterEvent(nullptr, nullptr);
    // The remaining time is set to 0 after the call above, so a value over 20 within the next five
    // steps has to come from the clip's event.
    for (HeavyArmor::BoosterRecord& record : soldier->boosters) record.booster->m_level_steps = 0;
    ASSERT_TRUE(StepUntil(
        [&] { return soldier->boosters[0].booster->m_level_steps > 20; }, 5))
        << "the dash clip's event at its first frame";
    // An upper bound is used because some of the time may have run off before StepUntil looks.
    EXPECT_LE(soldier->boosters[0].booster->m_level_steps, sampledata::kDorozoDashFlameSteps);
}

// Covers two incomplete parameter files: one without the booster list, and one whose list names a
// locator that the model lacks next to one that it has.
TEST_F(HeavyArmorTest, WithoutItsBoosterListADorozoIsMadeWithoutFlames) {
    datakit::TpoWriter writer = sampledata::SoldierParameterWriter(u"HeavyArmor", sampledata::kDorozoController,
                                                                  sampledata::DorozoBundle());
    datakit::TpoWriter unknown = sampledata::SoldierParameterWriter(u"HeavyArmor", sampledata::kDorozoController,
                                                                   sampledata::DorozoBundle());
    unknown.Add(u"heavy_booster_setting", datakit::TpoNode::Array({datakit::TpoNode::String(u"booster_x"),
                                                                   datakit::TpoNode::String(u"booster_l")}));
    Write("OBJECT/NOBOOSTER.TPO", writer.Write(datakit::Endian::Little));
    Write("OBJECT/ONEBOOSTER.TPO", unknown.Write(datakit::Endian::Little));
    // Has to exist before the soldiers are made, because the messages checked below are written
    // while they are being built.
    testsupport::TraceCapture trace;
    HeavyArmor* none = Make({0.0f, 0.0f, 0.0f, 1.0f}, u"app:/Object/NoBooster.tpo");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->boosters.empty());
    EXPECT_TRUE(trace.Contains("heavy_booster_setting missing")) << playablerig::Joined(trace);
    // With an empty list the event has nothing to light and must simply return.
    none->OnBoosterEvent(nullptr, nullptr);
    EXPECT_TRUE(Press(none, 0)) << "it still jumps";

    HeavyArmor* one = Make({5.0f, 0.0f, 0.0f, 1.0f}, u"app:/Object/OneBooster.tpo");
    ASSERT_NE(one, nullptr);
    // The unknown locator is left out and the good one kept, so one wrong name does not cost the
    // soldier its other flame.
    EXPECT_EQ(one->boosters.size(), 1u);
    EXPECT_TRUE(trace.Contains("booster locator booster_x not in the model")) << playablerig::Joined(trace);
}

// Goes through the four moves: high jump, dash, down dash and down high jump. For each, the local
// soldier sends one event, whose bytes are handed to the copy by hand.
TEST_F(HeavyArmorTest, EachBoosterMoveGoesToTheCopyAndStartsThere) {
    m_data.online = true;
    HeavyArmor* local = Make({0.0f, 0.0f, 0.0f, 1.0f});
    HeavyArmor* copy = Make({6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(local, nullptr);
    ASSERT_NE(copy, nullptr);
    // Set after the copy is built, so it is made like the local one and follows events from here
    // on.
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // Takes the event by its place in the sent list and feeds the raw bytes to the copy. The
    // asserts in here leave the lambda and not the test.
    auto deliver = [&](size_t index) {
        ASSERT_LT(index, m_link.sent.size());
        EXPECT_EQ(m_link.sent[index].object, local);
        EXPECT_FALSE(m_link.sent[index].queued) << "booster events leave at once";
        tpk::SerialStream stream(m_link.sent[index].bytes.data(), m_link.sent[index].bytes.size());
        copy->ReceiveEvent(stream);
    };

    Push(local, 0.0f, 1.0f);
    ASSERT_TRUE(Press(local, 0));
    ASSERT_EQ(m_link.sent.size(), 1u);
    deliver(0);
    EXPECT_TRUE(copy->classAgent.IsRunning(&HeavyArmor::HighJumpStart));
    // The tolerance is wider than for the local jump because the event carries its vectors in the
    // shorter half form.
    EXPECT_NEAR(copy->jumpVector.z, local->jumpVector.z, 0.01f);
    EXPECT_NEAR(copy->jumpVector.y, 12.0f, 0.01f);
    EXPECT_EQ(copy->jumpCoolDown, 240);

    // Both are put back to Stand so that the dash starts from the ground. The jump's cool-down is
    // still running at this point and does not hold up the dash.
    local->ChangeAction(&HumanBase::Stand);
    copy->ChangeAction(&HumanBase::Stand);
    Steps(1);
    Push(local, 0.0f, 1.0f);
    ASSERT_TRUE(Press(local, 1));
    ASSERT_EQ(m_link.sent.size(), 2u);
    deliver(1);
    EXPECT_TRUE(copy->classAgent.IsRunning(&HeavyArmor::BoosterDash));
    // Nothing was pushed on the copy itself, so the 6 can only have come with the event.
    EXPECT_EQ(copy->localTargetVelocity.z, 6.0f);
    // The copy has started a jump and a dash by now. Had it sent events of its own, they would
    // show up in this count.
    EXPECT_EQ(m_link.sent.size(), 2u) << "a copy's moves send nothing";

    // Thrown: the down moves start on a copy that lies in its ragdoll.
    for (bool dash : {true, false}) {
        SCOPED_TRACE(dash ? "down dash" : "down high jump");
        local->ChangeAction(&HumanBase::Ragdoll);
        copy->ChangeAction(&HumanBase::Ragdoll);
        // 16 steps are what it takes until recovery from the ragdoll is allowed.
        Steps(16);
        // The window is opened by hand on the local soldier alone, so the test does not depend on
        // when the doll touches the floor. The copy needs no window: the event is enough to start
        // its move.
        local->recoveryPending = true;
        local->recoveryTimer = 10;
        // The count before the press is kept, because earlier moves have already filled the list.
        const size_t before = m_link.sent.size();
        ASSERT_TRUE(Press(local, dash ? 1 : 0));
        ASSERT_EQ(m_link.sent.size(), before + 1);
        deliver(before);
        EXPECT_TRUE(copy->classAgent.IsRunning(dash ? &HeavyArmor::DownDash : &HeavyArmor::DownHighJump));
        EXPECT_EQ(copy->walk.verticalVelocity.y, 0.0f) << "the sender's vector has no vertical part";
        // Both must be out of the down move before the next round throws them again.
        ASSERT_TRUE(StepUntil([&] { return copy->IsInState(&HumanBase::Stand) || copy->IsInState(&HumanBase::Fall); }, 120));
        ASSERT_TRUE(StepUntil([&] { return local->IsInState(&HumanBase::Stand) || local->IsInState(&HumanBase::Fall); }, 120));
    }
}

// A received event must be read whole before it takes effect. One that ends early may leave
// neither a state nor a cool-down behind.
TEST_F(HeavyArmorTest, BrokenBoosterEventsChangeNothing) {
    HeavyArmor* copy = Make();
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // Written field by field as a high jump event: the kind, then two vectors, the second being
    // the forward jump of 12 up and 9 along.
    tpk::SerialStream whole;
    whole.WriteInt(HeavyArmor::kHighJumpEvent);
    whole.WriteVector3Half({1.0f, 2.0f, 3.0f, 1.0f});
    whole.WriteVector3Half({0.0f, 12.0f, 9.0f, 1.0f});
    const std::vector<uint8_t> bytes(whole.Data(), whole.Data() + whole.Size());
    // Tries each length from one byte to one byte short of the whole. The same copy is used
    // throughout, so an effect of any cut would also show in the later ones.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        tpk::SerialStream stream(bytes.data(), cut);
        copy->ReceiveEvent(stream);
        EXPECT_FALSE(copy->classAgent.IsRunning(&HeavyArmor::HighJumpStart));
        EXPECT_EQ(copy->jumpCoolDown, 0);
    }
    // The uncut bytes do start the jump, so the refusals above came from the cuts and not from a
    // badly written event.
    tpk::SerialStream stream(bytes.data(), bytes.size());
    copy->ReceiveEvent(stream);
    EXPECT_TRUE(copy->classAgent.IsRunning(&HeavyArmor::HighJumpStart)) << "the whole event";
}

// ---- The impact hammer ----

TEST_F(HeavyArmorTest, TheHammersLevelIsTheLastThresholdReached) {
    ASSERT_NE(MakeArmed(), nullptr);
    ASSERT_NE(m_hammer, nullptr);
    ASSERT_EQ(m_hammer->Levels().size(), 3u);
    const struct {
        // The sample's thresholds are 20, 60 and 120. Each is tried at its value and one below it:
        // 59 is still level 0 and 60 is level 1. Below the first the answer is -1, and far past
        // the last it stays at 2.
        int32_t count, level;
    } kCases[] = {{0, -1}, {19, -1}, {20, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {5000, 2}};
    for (const auto& c : kCases) EXPECT_EQ(m_hammer->LevelFor(c.count), c.level) << c.count;
    for (const Weapon_ImpactHammer::ChargeLevel& level : m_hammer->Levels()) {
        EXPECT_GE(level.strikeAnimation, 0);
        EXPECT_EQ(level.shot.spreadOverride, 0) << "seven entries keep the weapon's own FireCount and spread";
    }
    EXPECT_FLOAT_EQ(m_hammer->Levels()[2].shot.damageFactor, 4.0f);
    EXPECT_FLOAT_EQ(m_hammer->Levels()[1].shot.sizeFactor, 1.5f);
    // The two lookups are each other's reverse, from index to address and back. They compare
    // addresses, so they must give the entries in Levels themselves and not copies; an index past
    // the end gives null.
    EXPECT_EQ(m_hammer->GetShotParameter(1), &m_hammer->Levels()[1].shot);
    EXPECT_EQ(m_hammer->FindShotParameter(&m_hammer->Levels()[2].shot), 2);
    EXPECT_EQ(m_hammer->GetShotParameter(3), nullptr);
}

TEST_F(HeavyArmorTest, AReleaseBelowTheFirstLevelPassesWaitAndStrikeBackToIdleWithoutABlow) {
    HeavyArmor* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    // Read before the trigger is pulled, so that any blow would show as a lower count.
    const int32_t ammo = m_hammer->ammo;
    Trigger(soldier, 0, true);
    // Six steps are well below the first threshold of 20, so the charge has no level when the
    // trigger is let go.
    Steps(6);
    ASSERT_TRUE(m_hammer->IsInState(&Weapon_ImpactHammer::Charge));
    // The charge plays on layer 1 of the owner, while the strike in the next test asks for layer
    // 0.
    EXPECT_EQ(m_hammer->ownerRequest.weaponLayer, 1);
    EXPECT_EQ(m_hammer->ownerRequest.animation, m_hammer->chargeAnimation);
    Trigger(soldier, 0, false);
    bool waited = false;
    // The waiting state may last a single step, so it is looked for after each one. Looking once
    // at the end would find Idle and miss it.
    for (int i = 0; i < 4; ++i) {
        Steps(1);
        waited = waited || m_hammer->IsInState(&Weapon_ImpactHammer::WaitStrike);
    }
    EXPECT_TRUE(waited);
    EXPECT_TRUE(m_hammer->IsInState(&Weapon_ImpactHammer::Idle));
    EXPECT_EQ(m_hammer->currentLevel, nullptr);
    EXPECT_EQ(m_hammer->ammo, ammo) << "no blow";
    EXPECT_EQ(soldier->GetLockLevel(), 0);
}

TEST_F(HeavyArmorTest, AFullChargeStrikesAtTheThirdLevelGuardedAllRound) {
    HeavyArmor* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    const int32_t ammo = m_hammer->ammo;
    Trigger(soldier, 0, true);
    // The third level needs a count of 120; five more steps leave room for the charge to begin.
    Steps(125);
    EXPECT_EQ(m_hammer->storedLevel, 2);
    Trigger(soldier, 0, false);
    ASSERT_TRUE(StepUntil([&] { return m_hammer->IsInState(&Weapon_ImpactHammer::Strike); }, 4));
    EXPECT_EQ(m_hammer->currentLevel, &m_hammer->Levels()[2]);
    EXPECT_EQ(soldier->GetLockOwner(), m_hammer);
    EXPECT_EQ(soldier->GetLockLevel(), 2);
    EXPECT_EQ(m_hammer->ownerRequest.weaponLayer, 0);
    // The guard reaches the soldier's own fields a step after the strike has begun.
    Steps(1);
    EXPECT_FLOAT_EQ(soldier->guardDamageFactor, 0.5f) << "damage from any side halved";
    // A half angle of more than 3 radians is close to pi, so the guard leaves practically no gap
    // at the back.
    EXPECT_GT(soldier->guardHalfAngle, 3.0f);
    // "旋回不可" holds the aim until "キャンセル".
    OwnerEvent(m_hammer, u"旋回不可");
    Steps(1);
    // The two lowest flag bits go together with an aim speed of 0 while turning is held.
    EXPECT_EQ(m_hammer->modifier.flags & 0x3u, 0x3u);
    EXPECT_EQ(m_hammer->modifier.aimSpeed, 0.0f);
    // The ammunition falls when the clip's event fires, so this waits for the blow itself and not
    // just for the state.
    ASSERT_TRUE(StepUntil([&] { return m_hammer->ammo < ammo; }, 30)) << "the strike clip's event fires the blow";
    ASSERT_TRUE(StepUntil([&] { return m_hammer->IsInState(&Weapon_ImpactHammer::Idle); }, 40));
    EXPECT_EQ(soldier->GetLockLevel(), 0);
    Steps(1);
    // The mask 0xB joins the two bits of the held aim, 0x3, with 0x8. All three have to be clear
    // once the hammer is idle.
    EXPECT_EQ(m_hammer->modifier.flags & 0xBu, 0u) << "idle: turning and no guard";
    EXPECT_FLOAT_EQ(soldier->guardDamageFactor, 1.0f);
}

TEST_F(HeavyArmorTest, InTheAirTheReleasedHammerWaitsChargedForTheGround) {
    // Starting 12 up leaves time to charge for 25 steps, let go and watch the wait before the
    // soldier lands.
    HeavyArmor* soldier = MakeArmed({0.0f, 12.0f, 0.0f, 1.0f});
    ASSERT_NE(soldier, nullptr);
    ASSERT_GT(soldier->airborneSteps, 0);
    Trigger(soldier, 0, true);
    // 25 steps are past the first threshold of 20, so the hammer has a level to strike with when
    // the trigger is released.
    Steps(25);
    Trigger(soldier, 0, false);
    Steps(2);
    ASSERT_GT(soldier->airborneSteps, 0) << "still falling";
    EXPECT_TRUE(m_hammer->IsInState(&Weapon_ImpactHammer::Charge));
    // The trigger is already up here. The counter must neither rise nor fall over the next three
    // steps, or the level could change before the landing.
    const int32_t held = m_hammer->chargeCounter;
    Steps(3);
    EXPECT_EQ(m_hammer->chargeCounter, held) << "frozen";
    ASSERT_TRUE(StepUntil([&] { return !m_hammer->IsInState(&Weapon_ImpactHammer::Charge); }, 200));
    // Read in the step in which the charge was left, so the strike did not begin before the
    // soldier touched the ground.
    EXPECT_EQ(soldier->airborneSteps, 0) << "it strikes once landed";
}

TEST_F(HeavyArmorTest, AnotherWeaponTakingTheLockSendsTheHammerToIdle) {
    HeavyArmor* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Trigger(soldier, 0, true);
    Steps(30);
    Trigger(soldier, 0, false);
    ASSERT_TRUE(StepUntil([&] { return m_hammer->IsInState(&Weapon_ImpactHammer::Strike); }, 4));
    // Level 3 outranks the strike's level 2. No step runs before the check, so the hammer has to
    // leave its strike while the lock is being taken.
    ASSERT_TRUE(soldier->TakeActionLock(m_shield, 3));
    EXPECT_TRUE(m_hammer->IsInState(&Weapon_ImpactHammer::Idle));
}

TEST_F(HeavyArmorTest, TheHammersStatesReplayOnTheCopy) {
    m_data.online = true;
    HeavyArmor* local = MakeArmed();
    ASSERT_NE(local, nullptr);
    // Saved now, because the next MakeArmed call puts the copy's hammer into the same member.
    Weapon_ImpactHammer* hammer = m_hammer;
    HeavyArmor* copy = MakeArmed({6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Weapon_ImpactHammer* copied = m_hammer;
    // Drops what was sent while the two soldiers were made, so the list of kinds starts with the
    // charge.
    m_link.sent.clear();
    Trigger(local, 0, true);
    // 65 steps pass the thresholds 20 and 60 but not 120, which makes two level events and a
    // strike at index 1.
    Steps(65);
    Trigger(local, 0, false);
    ASSERT_TRUE(StepUntil([&] { return hammer->IsInState(&Weapon_ImpactHammer::Strike); }, 4));
    std::vector<int64_t> kinds;
    for (const CapturingLink::Sent& sent : m_link.sent) {
        if (sent.object != local) continue;
        // Weapon events are queued, unlike the booster events, which leave at once.
        EXPECT_TRUE(sent.queued);
        tpk::SerialStream stream(sent.bytes.data(), sent.bytes.size());
        ASSERT_EQ(stream.ReadInt(), 0) << "a weapon event";
        ASSERT_EQ(stream.ReadInt(), 0) << "slot 0";
        // The kind is read just to record it. The cursor then goes back, because ReceiveEvent
        // reads the kind itself and expects to start there.
        const uint64_t at = stream.Cursor();
        kinds.push_back(stream.ReadInt());
        stream.Seek(at);
        copied->ReceiveEvent(stream);
    }
    // Charge from 0, the first two levels, the wait, the strike.
    EXPECT_EQ(kinds, (std::vector<int64_t>{5, 5, 5, 6, 8}));
    EXPECT_TRUE(copied->IsInState(&Weapon_ImpactHammer::Strike));
    EXPECT_EQ(copied->currentLevel, &copied->Levels()[1]);
}

// ---- The shield ----

TEST_F(HeavyArmorTest, TheShieldGuardsWithoutTheLockAndLowersAndRaisesAgain) {
    HeavyArmor* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(m_shield, nullptr);
    EXPECT_FLOAT_EQ(m_shield->modifier.movement, 0.9f) << "idle modifiers";
    EXPECT_EQ(m_shield->modifier.flags & 0x7u, 0x7u);
    // A lock without an owner, taken by the test. It must keep the guard from starting although
    // the trigger is held.
    ASSERT_TRUE(soldier->TakeActionLock(nullptr, 2));
    Trigger(soldier, 1, true);
    Steps(2);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::Idle)) << "the lock must be free at level 2";
    soldier->ReleaseActionLock(nullptr);
    // The trigger was never let go, so the guard begins in the first step after the lock is free.
    Steps(1);
    ASSERT_TRUE(m_shield->IsInState(&Weapon_Shield::Guard));
    EXPECT_EQ(soldier->GetLockLevel(), 0) << "guarding takes no lock";
    // The idle factor of 0.9 falls to 0.5 while guarding.
    EXPECT_FLOAT_EQ(m_shield->modifier.movement, 0.5f);
    // One more step carries the shield's guard over to the soldier's own fields.
    Steps(1);
    EXPECT_FLOAT_EQ(soldier->guardDamageFactor, 0.3f);
    EXPECT_NEAR(soldier->guardHalfAngle, 1.2f, 1e-5f);
    Trigger(soldier, 1, false);
    Steps(1);
    ASSERT_TRUE(m_shield->IsInState(&Weapon_Shield::GuardEnd));
    // GuardEnd can be broken off: a new press goes straight back to Guard without passing through
    // Idle.
    Trigger(soldier, 1, true);
    Steps(1);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::Guard)) << "pressed again before the lowering ends";
    Trigger(soldier, 1, false);
    ASSERT_TRUE(StepUntil([&] { return m_shield->IsInState(&Weapon_Shield::Idle); }, 30));
}

TEST_F(HeavyArmorTest, TheShieldWearsByGuardedDamageAndBashesFractionsCarried) {
    HeavyArmor* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(m_shield->ammo, sampledata::kShieldAmmo);
    m_shield->OnOwnerDamaged(2.5f);
    EXPECT_EQ(m_shield->ammo, 100) << "idle: no wear";
    Trigger(soldier, 1, true);
    Steps(1);
    ASSERT_TRUE(m_shield->IsInState(&Weapon_Shield::Guard));
    // Ammunition is whole and the rest is carried: 100 less 2.5 takes 2 and keeps 0.5. The next
    // 2.5 makes 3 with it, so 98 becomes 95.
    m_shield->OnOwnerDamaged(2.5f);
    EXPECT_EQ(m_shield->ammo, 98);
    m_shield->OnOwnerDamaged(2.5f);
    EXPECT_EQ(m_shield->ammo, 95) << "the half carried";
    Trigger(soldier, 1, false);
    ASSERT_TRUE(StepUntil([&] { return m_shield->IsInState(&Weapon_Shield::Idle); }, 30));
    // Brings the count from 95 back to its full 100, not to 195, as the 99 expected after the
    // first bash shows. The remainder is cleared so that the bashes start from a whole number.
    m_shield->AddAmmo(100);
    m_shield->ammoRemainder = 0.0f;

    // Two bashes of 1.5: 1, then 2.
    for (int32_t expected : {99, 97}) {
        SCOPED_TRACE(expected);
        m_shield->OnSecondaryAction();
        Steps(1);
        ASSERT_TRUE(m_shield->IsInState(&Weapon_Shield::Bash));
        EXPECT_EQ(soldier->GetLockOwner(), m_shield);
        // Waits for the exact count. A wrong wear would never match, and the limit of 30 steps
        // would end the wait with the actual number in the message.
        ASSERT_TRUE(StepUntil([&] { return m_shield->ammo == expected; }, 30)) << m_shield->ammo;
        ASSERT_TRUE(StepUntil([&] { return m_shield->IsInState(&Weapon_Shield::Idle); }, 60));
        Steps(30);
    }
}

TEST_F(HeavyArmorTest, AShieldWithoutIdleModifiersLeavesTheOwnerFreeWhenIdle) {
    // The sample shield with entry 3 not an array: idle clears the three flags.
    datakit::WeaponParamWriter writer = sampledata::HeavyWeaponWriter();
    // Entry 3, counted from 0, is the first of the three integer zeros. The three arrays at the
    // end keep the clips for guard, guard end and bash.
    writer.Set(u"custom_parameter",
               datakit::TpoNode::Array({datakit::TpoNode::Float(0.7f), datakit::TpoNode::Float(1.2f),
                                        datakit::TpoNode::Float(0.015f), datakit::TpoNode::Int(0),
                                        datakit::TpoNode::Int(0), datakit::TpoNode::Int(0),
                                        datakit::TpoNode::Array({datakit::TpoNode::String(u"guard"),
                                                                 datakit::TpoNode::Float(1.0f)}),
                                        datakit::TpoNode::Array({datakit::TpoNode::String(u"guard_end"),
                                                                 datakit::TpoNode::Float(1.0f)}),
                                        datakit::TpoNode::Array({datakit::TpoNode::String(u"shield_bash"),
                                                                 datakit::TpoNode::Float(1.0f)})}));
    Write("WEAPON/PLAINSHIELD.TPO", writer.Write(u"Weapon_Shield"));
    HeavyArmor* soldier = Make();
    ASSERT_NE(soldier, nullptr);
    soldier->AddWeapon(sampledata::kImpactHammerFile);
    auto* shield = dynamic_cast<Weapon_Shield*>(soldier->AddWeapon(u"app:/Weapon/PlainShield.tpo"));
    ASSERT_NE(shield, nullptr);
    EXPECT_FALSE(shield->idleModifiers.present);
    // Set by hand first, so that finding the bits clear afterwards is the work of OnActivate and
    // not just their starting value.
    shield->modifier.flags = 0x7u;
    shield->OnActivate();
    EXPECT_EQ(shield->modifier.flags & 0x7u, 0u);
}

TEST_F(HeavyArmorTest, ABashPressCountsOnlyInItsOwnStep) {
    HeavyArmor* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    // Keeps the weapon from firing for a few steps, so the press below comes at a moment when it
    // cannot be carried out.
    m_shield->fireWait = 5;
    ASSERT_FALSE(m_shield->CanFire());
    m_shield->OnSecondaryAction();
    Steps(1);
    EXPECT_FALSE(m_shield->bashRequest);
    // Six more steps outlast the wait of 5. A request that had been kept would have started the
    // bash by now.
    Steps(6);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::Idle)) << "the old press is gone";
}

TEST_F(HeavyArmorTest, TheShieldsStatesReplayOnTheCopy) {
    m_data.online = true;
    HeavyArmor* local = MakeArmed();
    ASSERT_NE(local, nullptr);
    // Saved for the same reason as the hammer above: making the copy replaces the member.
    Weapon_Shield* shield = m_shield;
    HeavyArmor* copy = MakeArmed({6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Weapon_Shield* copied = m_shield;
    // Starts behind the events sent while the soldiers were made. The lambda moves it on, so each
    // call hands over just what is new, in the order of sending.
    size_t delivered = m_link.sent.size();
    auto deliver = [&] {
        for (; delivered < m_link.sent.size(); ++delivered) {
            const CapturingLink::Sent& sent = m_link.sent[delivered];
            if (sent.object != local) continue;
            tpk::SerialStream stream(sent.bytes.data(), sent.bytes.size());
            // The event's kind and the weapon's slot are read off here; the shield's own
            // ReceiveEvent takes the stream from behind them.
            ASSERT_EQ(stream.ReadInt(), 0);
            ASSERT_EQ(stream.ReadInt(), 1) << "the shield's slot";
            copied->ReceiveEvent(stream);
        }
    };
    Trigger(local, 1, true);
    Steps(2);
    deliver();
    EXPECT_TRUE(copied->IsInState(&Weapon_Shield::Guard));
    Trigger(local, 1, false);
    Steps(1);
    deliver();
    EXPECT_TRUE(copied->IsInState(&Weapon_Shield::GuardEnd));
    // The local shield lowers fully before the bash. Its events since the last delivery then reach
    // the copy together, in order.
    ASSERT_TRUE(StepUntil([&] { return shield->IsInState(&Weapon_Shield::Idle); }, 30));
    shield->OnSecondaryAction();
    Steps(1);
    deliver();
    EXPECT_TRUE(copied->IsInState(&Weapon_Shield::Bash));
    // Equal numbers show that the newest state the copy applied is the newest one the local shield
    // sent.
    EXPECT_EQ(copied->sequence, shield->sequence);
}

// Each state event carries a number, and the shield applies one only when its number is higher
// than the last applied. This keeps late or repeated events from undoing a newer state.
TEST_F(HeavyArmorTest, AShieldCopyAppliesOnlyNewerStates) {
    HeavyArmor* copy = MakeArmed();
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // Writes one stream and reads its bytes back through a second. It goes straight to the shield,
    // so no weapon kind or slot stands in front.
    auto receive = [&](int32_t kind, int64_t sequence) {
        tpk::SerialStream stream;
        stream.WriteInt(kind);
        stream.WriteInt(sequence);
        tpk::SerialStream read(stream.Data(), stream.Size());
        m_shield->ReceiveEvent(read);
    };
    receive(Weapon_Shield::kGuardEvent, 1);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::Guard));
    // The jump from 1 to 3 is accepted: numbers have to rise but need not follow on one another.
    receive(Weapon_Shield::kGuardEndEvent, 3);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::GuardEnd));
    receive(Weapon_Shield::kGuardEvent, 2);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::GuardEnd)) << "a late queued guard changes nothing";
    // An equal number is refused like a lower one, so the Idle event has no effect although 3 is
    // the current number.
    receive(Weapon_Shield::kIdleEvent, 3);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::GuardEnd)) << "a repeated sequence changes nothing";
    receive(Weapon_Shield::kBashEvent, 4);
    EXPECT_TRUE(m_shield->IsInState(&Weapon_Shield::Bash));
    EXPECT_EQ(m_shield->sequence, 4u);
}

}  // namespace heavy_armor_test
