// The sample data's giant monster (the files the sample-data builder makes,
// read as the program reads them) in the insects' headless scene with the
// game's factory table: its clips, head bodies and attacks; the body
// machine under a pad (walk and turn thresholds, the walk's start clip, the
// side step); the fire stream's shots; mission commands; the damage
// reactions by the accumulator and the flags; the AI's approach and its
// weighted pattern choice; the periodic record and the peer events with
// their range checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/FlameBullet01.h"
#include "game/enemies/walkers/Monster501.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/MonsterData.h"

namespace monster501_test {

using tpk::mt::Vector;
using M = Monster501;

// These tests run the sample monster in the headless scene of the insect tests. They reach it in
// four ways: through a pad the fixture owns, by damage records handed straight to its reaction
// method, by messages, and by direct calls of its AI methods. Many set counters and thresholds by
// hand first, so that one known hit or step decides the outcome. The body and the reaction layer
// are separate state machines and are checked separately. The network tests further down build on
// the same fixture.
class Monster501Test : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        // The files must be written before the archive is requested, and the scene they go into is
        // made by the base SetUp.
        WriteFiles(testsupport::EntriesOnce<sampledata::MonsterEntries>());
        m_manager->RequestLoad(u"app:/object/Monster501.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        // The monster's fire stream makes bullets, so their system has to exist before a test
        // runs.
        BulletMtSystem::CreateInstance(0);
    }
    void TearDown() override {
        // Comes first because a derived fixture sets this global to a link it owns; the pointer
        // must not outlive that object, nor be used while the scene is taken down.
        SetGameNetworkLink(nullptr);
        GiantAntTest::TearDown();
        // The bullet system goes after the scene. It is asked for first because SetUp may have
        // stopped before making it.
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    M* Make(float x = 0.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, 0.0f, z);
        M::InitParam param;
        auto* monster = dynamic_cast<M*>(m_system->CreateSceneObjectFromParameters(&world, u"app:/object/Monster501.tpo", param));
        // The team is set here, so every monster in these tests belongs to team 1; a failed
        // creation stays null for the caller to assert.
        if (monster) monster->SetTeam(1, true);
        return monster;
    }
    // Under the test's pad: stick (x left, z forward) and turn (left positive).
    M* Padded() {
        M* monster = Make();
        if (!monster) return nullptr;
        // The monster keeps a pointer to the fixture's pad, so later changes to m_pad reach it
        // without another call.
        monster->playerInput = &m_pad;
        Frames(1);
        return monster;
    }
    // The pad's axes run against the monster's directions, hence the signs: Stick(0.5, 0) stores
    // -0.5 on axis 0 and means left.
    void Stick(float x, float z, float turn = 0.0f) {
        m_pad.axes[0].value = -x;
        m_pad.axes[1].value = -z;
        m_pad.axes[2].value = -turn;
    }
    // The button counts as pressed for one frame only and is released before the caller steps on.
    void Press(int32_t button) {
        m_pad.buttons[button].pressed = 1;
        Frames(1);
        m_pad.buttons[button].pressed = 0;
    }
    template <typename F>
    bool StepUntil(F done, int most) {
        // The condition is tested before each step and once more after the last, so one that comes
        // true on the final step still counts: 60 steps give up to 61 tests.
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // A damage record striking the named ragdoll body at its node.
    DamageInfo Hit(M& monster, const char16_t* node, int32_t kind, float amount, uint16_t flags,
                   const Vector& push = {0.0f, 0.0f, -5.0f, 0.0f}) {
        // The named node must exist in the model, since its world position is read without a
        // check. A ragdoll body of that name is optional.
        DamageInfo damage;
        damage.Reset();
        damage.kind = kind;
        damage.amount = amount;
        damage.flags = flags;
        damage.direction = push;
        // The record's own position is the monster's, while the part below carries the place of
        // the struck node; the two differ on purpose.
        damage.position = monster.GetPosition();
        RefPair part;
        part.position = monster.Model().Nodes().FindNode(node)->world.GetRow(3);
        part.normal = {0.0f, 0.0f, 1.0f, 0.0f};
        const int32_t body = monster.Ragdoll().FindBodyByName(node);
        // Without a body of that name the index is negative and the part keeps an empty body
        // reference.
        if (body >= 0) part.body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(monster.Ragdoll().GetBody(static_cast<size_t>(body)).rigidBody.Get());
        damage.parts.Append(part);
        return damage;
    }
    xgs::ControllerManager::PlayerInput m_pad{};
};

TEST_F(Monster501Test, TheSampleMonsterHasEveryClipItsHeadBodiesAttacksAndPatterns) {
    M* monster = Make();
    ASSERT_NE(monster, nullptr);
    Frames(1);
    EXPECT_TRUE(monster->IsBody(&M::State_Stand));
    EXPECT_TRUE(monster->IsReaction(&M::State_ReactionIdle));
    // An index of -1 would mean a clip the controller lacks, so each one is asked for by number
    // and named in the failure.
    for (int32_t i = 0; i < M::kClipCount; ++i) EXPECT_GE(monster->GetClip(static_cast<M::Clip>(i)), 0) << "clip " << i;
    for (int32_t i = 0; i < M::kReactionClipCount; ++i) EXPECT_GE(monster->GetReactionClip(i), 0) << i;
    EXPECT_NE(monster->muzzle.locator, nullptr);
    ASSERT_EQ(monster->Attacks().size(), 4u);
    EXPECT_EQ(monster->Attacks()[1].DamageFlags(), M::kFlagStrong) << "the tail's flag bit 1";
    EXPECT_EQ(monster->Patterns().size(), 2u);
    EXPECT_EQ(monster->FindAttack(u"fire"), 2);
    EXPECT_EQ(monster->FindAttack(u"claw"), -1);
    // Counted before the group is indexed: the bracket operator would create a missing group, and
    // the count would then hold for any name.
    EXPECT_EQ(monster->AttackVolumes().groups.count(u"tail"), 1u);
    EXPECT_EQ(monster->AttackVolumes().groups[u"tail"].points.size(), 2u);
    EXPECT_FLOAT_EQ(monster->maxDurability, sampledata::kMonsterDurability);
    // The threshold of the damage accumulator is a sixteenth of the full durability.
    EXPECT_FLOAT_EQ(monster->reactionThreshold, sampledata::kMonsterDurability / 16.0f);
    EXPECT_TRUE(monster->HasFlag(GameObjectFlags::Big));
    // The neck, the head under it and the back plates (the neck's later
    // sibling) are the head; the arms (earlier siblings) and the chest not.
    struct Case {
        const char16_t* node;
        bool head;
    } const kCases[] = {{u"kubi", true},   {u"atama", true}, {u"sebire", true},
                        {u"ude_l", false}, {u"ude_r", false}, {u"mune", false}};
    // The head is kept as a set of body indexes, so each node name is first turned into its body
    // and then looked up. On failure the code of the name's first character is printed.
    for (const Case& c : kCases) {
        const int32_t body = monster->Ragdoll().FindBodyByName(c.node);
        ASSERT_GE(body, 0);
        EXPECT_EQ(monster->HeadBodies().count(body) != 0, c.head) << static_cast<int>(c.node[0]);
    }
}

TEST_F(Monster501Test, TheStickStartsAWalkAbove005KeepsItAbove001AndTurnsOnlyAbove03) {
    M* monster = Padded();
    ASSERT_NE(monster, nullptr);
    Stick(0.0f, 0.04f);
    Frames(5);
    EXPECT_TRUE(monster->IsBody(&M::State_Stand)) << "0.04 starts no walk";
    // 0.06 is just past the starting limit of 0.05 that 0.04 missed.
    Stick(0.0f, 0.06f);
    Frames(2);
    ASSERT_TRUE(monster->IsBody(&M::State_Walk));
    // 0.02 is too little to start a walk but enough to keep one. The gap between the two limits
    // stops a trembling stick from switching between stand and walk.
    Stick(0.0f, 0.02f);
    Frames(5);
    EXPECT_TRUE(monster->IsBody(&M::State_Walk)) << "0.02 keeps it";
    Stick(0.0f, 0.005f);
    Frames(2);
    EXPECT_TRUE(monster->IsBody(&M::State_Stand));

    // The turn limit itself is not enough: the value has to be above 0.3.
    Stick(0.0f, 0.0f, 0.3f);
    Frames(5);
    EXPECT_TRUE(monster->IsBody(&M::State_Stand)) << "exactly 0.3 turns not";
    Stick(0.0f, 0.0f, 0.5f);
    Frames(3);
    ASSERT_TRUE(monster->IsBody(&M::State_Turn));
    EXPECT_EQ(monster->CurrentMainClip(), monster->GetClip(M::kTurnL));
    EXPECT_FLOAT_EQ(monster->Model().Controller().GetLayer(monster->MainLayer())->speed, 1.0f);
    // The yaw grows when turning left, so a later value must be the greater one.
    const float yaw = monster->currentAngles.y;
    Frames(10);
    EXPECT_GT(monster->currentAngles.y, yaw) << "turning left";
}

TEST_F(Monster501Test, EachDirectionsWalkClipFollowsOnlyItsWalkBeginAndTheClipsCarryTheMonster) {
    M* monster = Padded();
    ASSERT_NE(monster, nullptr);
    const Vector start = monster->GetPosition();
    Stick(0.0f, 0.5f);
    Frames(2);
    ASSERT_TRUE(monster->IsBody(&M::State_Walk));
    // Clips are grouped by movement, one per direction, so group start plus direction gives the
    // clip. The sum is made in int32_t and cast back to the enum.
    EXPECT_EQ(monster->CurrentMainClip(), monster->GetClip(static_cast<M::Clip>(int32_t{M::kWalkBegin} + M::kForward)));
    // Counts the tests of the condition, which is one more than the steps taken. Two of the start
    // clip's 20 frames are already over, which is why 18 is the lower bound.
    int steps = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            ++steps;
            return monster->CurrentMainClip() == monster->GetClip(static_cast<M::Clip>(int32_t{M::kWalk} + M::kForward));
        },
        60));
    // "walk_begin_f" is 20 frames at speed max(2 x 0.5, 1) = 1.
    EXPECT_GE(steps, 18);
    Frames(30);
    EXPECT_GT(monster->GetPosition().z, start.z + 5.0f) << "the root motion walks it forward";
    // A new direction starts again with its own "walk_begin".
    Stick(0.5f, 0.0f);
    Frames(2);
    // The direction is kept as state; a change of it sends the walk back to a start clip instead
    // of straight to the new loop.
    EXPECT_EQ(monster->walkDirection, M::kLeft);
    EXPECT_EQ(monster->CurrentMainClip(), monster->GetClip(static_cast<M::Clip>(int32_t{M::kWalkBegin} + M::kLeft)));
    // B side-steps along the stick.
    Stick(0.0f, 0.0f);
    // The side step is tried from a stand, so the walk of the last check has to run out first.
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Stand); }, 60));
    Stick(-0.5f, 0.0f);
    // One frame lets the stick be read before the button joins it, so the step has a direction to
    // follow.
    Frames(1);
    Stick(-0.5f, 0.0f);
    Press(1);
    Frames(1);
    // Either sign of the step is accepted, the state or its clip to the right, because the two
    // need not last equally long.
    EXPECT_TRUE(monster->IsBody(&M::State_Step) || monster->CurrentMainClip() == monster->GetClip(static_cast<M::Clip>(int32_t{M::kStep} + M::kRight)));
}

TEST_F(Monster501Test, TheFireEventStreamsAShotEverySecondStepAndTimeOneFiresAtOnce) {
    // Time 10 gives shots on steps 2, 4, 6, 8 and 10, which makes five. Time 1 has no second step
    // to wait for and fires on step 1, and time 0 fires nothing.
    struct Case {
        int32_t time;
        int32_t shots;
        int32_t firstAfter;  // steps until the first shot
    } const kCases[] = {{10, 5, 2}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        M* monster = Make();
        ASSERT_NE(monster, nullptr);
        Frames(1);
        monster->StartFireStream(c.time);
        int32_t first = 0;
        // 15 frames outlast the longest stream of 10, so the count read afterwards is final and an
        // extra shot would show.
        for (int i = 1; i <= 15; ++i) {
            Frames(1);
            // Notes the first step on which the counter has moved; it stays 0 when nothing was
            // fired, as the last case expects.
            if (!first && monster->shotsFired > 0) first = i;
        }
        EXPECT_EQ(monster->shotsFired, c.shots);
        EXPECT_EQ(first, c.firstAfter);
        // Each case has a monster of its own; this one is taken out and given two frames to leave
        // before the next is made.
        monster->Remove();
        Frames(2);
    }
    // shotsFired is only the monster's counter, so this looks for the bullet objects as well.
    EXPECT_FALSE(TakeAcids<FlameBullet01>().empty()) << "real fire bullets";
}

TEST_F(Monster501Test, MissionCommandsSleepAlwaysAndAttackOnlyOutsideAReaction) {
    M* monster = Make();
    ASSERT_NE(monster, nullptr);
    Frames(1);
    // The command is a number passed by pointer: 0 asks for an attack, 1 for sleep and 2 for
    // waking.
    int32_t command = 0;
    // Puts the body into a reaction directly, without a hit, so only the command is under test.
    monster->ChangeBody(&M::State_DamageReaction, 0);
    // The message counts as handled even when the state forbids the attack.
    EXPECT_TRUE(monster->DeliverMessage(GameObjectMessage::MissionCommand, &command));
    EXPECT_TRUE(monster->IsBody(&M::State_DamageReaction)) << "no attack during a reaction";
    command = 1;
    monster->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    // Sleep is obeyed although the reaction is still running.
    EXPECT_TRUE(monster->IsBody(&M::State_Sleep));
    command = 2;
    monster->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_TRUE(monster->IsBody(&M::State_WakeUp));
    // The attack command is sent again only from a stand, so the waking has to be played to its
    // end first.
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Stand); }, 120));
    command = 0;
    monster->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    ASSERT_TRUE(monster->IsBody(&M::State_Attack));
    EXPECT_EQ(monster->currentAttack, monster->FindAttack(u"shout_A"));
    // -1 is what FindAttack returns for an unknown name, so its result may be passed on without a
    // check.
    EXPECT_FALSE(monster->StartAttack(-1)) << "a name attack_setting lacks starts nothing";
    // A mission command without a number must be taken as handled and not be read.
    EXPECT_TRUE(monster->DeliverMessage(GameObjectMessage::MissionCommand, nullptr));
}

TEST_F(Monster501Test, DamageOrDamageWithoutACurrentAttackSwitchesNoVolumes) {
    M* monster = Make();
    ASSERT_NE(monster, nullptr);
    Frames(1);
    // The event's parameters are built in memory the way the animation data would hold them: a
    // document naming the volume group to switch.
    datakit::TpoWriter writer;
    writer.Add(u"group", datakit::TpoNode::String(u"bite"));
    std::vector<uint8_t> blob = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument parameters;
    ASSERT_TRUE(parameters.Attach(blob.data(), blob.size()));
    monster->OnDamageEvent(&parameters, nullptr);
    // The amount of damage comes from the current attack; with none running the event has no
    // figures to give the group and leaves it off.
    EXPECT_EQ(monster->AttackVolumes().groups[u"bite"].forced, 0) << "no attack is current";
    ASSERT_TRUE(monster->StartAttack(0));
    monster->OnDamageEvent(&parameters, nullptr);
    EXPECT_EQ(monster->AttackVolumes().groups[u"bite"].forced, 1);
    // The group's damage record is filled from attack 0, the one just started, at the moment the
    // event switches it on.
    EXPECT_FLOAT_EQ(monster->AttackVolumes().groups[u"bite"].record.amount, sampledata::kMonsterAttacks[0].damage);
    // The reset reads no parameters here: null is passed and the group is switched off all the
    // same.
    monster->OnDamageResetEvent(nullptr, nullptr);
    EXPECT_EQ(monster->AttackVolumes().groups[u"bite"].forced, 0);
}

TEST_F(Monster501Test, TheAccumulatorAndTheFlagsChooseTheBodyReactionAndTheCue) {
    // Passing the threshold gives a body reaction, and either flag deepens it to a fall. Without
    // passing, only 0x100 still moves the body. The cue is chosen apart from that: 0x80 alone
    // leaves the monster standing but raises the sound from small to middle.
    struct Case {
        const char* name;
        bool passes;       // a first hit of 99 empties the accumulator to 1
        uint16_t flags;
        M::State body;
        int32_t cue;       // 0 small, 1 middle, 2 large
        // The answer written to the hit's header: 0x20 in each case, with 0x08 added for the
        // damage reaction or 0x10 for the fall.
        uint8_t reacted;
    } const kCases[] = {
        {"passing, no flag", true, 0, &M::State_DamageReaction, 1, 0x28},
        {"passing, 0x100", true, M::kFlagStrong, &M::State_DownReaction, 2, 0x30},
        {"passing, 0x80", true, M::kFlagHeavy, &M::State_DownReaction, 2, 0x30},
        {"not passing, 0x100", false, M::kFlagStrong, &M::State_DamageReaction, 2, 0x28},
        {"not passing, 0x80", false, M::kFlagHeavy, &M::State_Stand, 1, 0x20},
        {"not passing, no flag", false, 0, &M::State_Stand, 0, 0x20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        M* monster = Make();
        ASSERT_NE(monster, nullptr);
        Frames(1);
        // 100 is a sixteenth of 1600, the same ratio the monster is made with, and round numbers
        // make the accumulator easy to follow.
        monster->maxDurability = monster->durability = 1600.0f;
        monster->reactionThreshold = monster->reactionAccumulator = 100.0f;
        if (c.passes) {
            // 100 - 99 leaves 1, so the next hit of 2 goes past zero. Without this first hit the
            // same 2 only brings 100 down to 98.
            DamageInfo first = Hit(*monster, u"mune", 4, 99.0f, 0);
            monster->OnDamageReaction(first);
            EXPECT_FLOAT_EQ(monster->reactionAccumulator, 1.0f);
            // The first hit leaves its own marks, so the body and the cue counts are put back and
            // the checks below see the second hit alone.
            monster->ChangeBody(&M::State_Stand);
            for (int32_t& n : monster->cuesPlayed) n = 0;
        }
        DamageInfo hit = Hit(*monster, u"mune", 4, 2.0f, c.flags);
        monster->OnDamageReaction(hit);
        EXPECT_TRUE(monster->IsBody(c.body));
        // After passing, the accumulator is filled to the whole threshold again; the excess of 1
        // is not carried over.
        EXPECT_FLOAT_EQ(monster->reactionAccumulator, c.passes ? 100.0f : 98.0f);
        // Exactly one of the three cues may sound, and once, so a hit that played two levels would
        // fail as well.
        for (int32_t cue = 0; cue < 3; ++cue) EXPECT_EQ(monster->cuesPlayed[cue], cue == c.cue ? 1 : 0) << cue;
        EXPECT_EQ(hit.header[0], c.reacted);
        EXPECT_TRUE(monster->IsReaction(&M::State_HitReaction)) << "every direct hit flinches";
        // The push of the record points along -z, so the velocity it leaves must be negative
        // there.
        EXPECT_GT(-monster->externalVelocity.z, 0.0f) << "knocked back along the push";
        monster->Remove();
        Frames(2);
    }
}

TEST_F(Monster501Test, DirectionsBloodShotsBlastsAndDeath) {
    M* monster = Make();
    ASSERT_NE(monster, nullptr);
    Frames(1);
    // With 1 left in the accumulator the hit of 5 below is sure to pass and start a body reaction.
    monster->reactionThreshold = monster->reactionAccumulator = 1.0f;
    // Pushed along its -z: the back clip; struck on the head: the head's flinch.
    DamageInfo back = Hit(*monster, u"atama", 4, 5.0f, 0);
    monster->OnDamageReaction(back);
    ASSERT_TRUE(monster->IsBody(&M::State_DamageReaction));
    EXPECT_EQ(monster->CurrentMainClip(), monster->GetClip(static_cast<M::Clip>(int32_t{M::kDamageReaction} + M::kBack)));
    // Neither up nor sideways: the layer takes the right side ("head_damage_r").
    EXPECT_EQ(monster->CurrentReactionClip(), monster->GetReactionClip(3));
    // Half a point does not pass the refilled accumulator of 1, so only the reaction layer
    // answers. The push is mostly downward with a little sideways, which selects the clip.
    DamageInfo down = Hit(*monster, u"mune", 4, 0.5f, 0, {0.5f, -5.0f, 0.0f, 0.0f});
    monster->OnDamageReaction(down);
    // The reaction clips for the body start at 4, after those for the head, so 4 + 2 is the body's
    // third.
    EXPECT_EQ(monster->CurrentReactionClip(), monster->GetReactionClip(4 + 2)) << "body_damage_b";

    // The size is a tenth of the amount, at most 10: 120 would give 12 and stops at 10, 50 gives
    // 5, and 0.9 draws no blood.
    struct Blood {
        float amount, size;
    } const kBlood[] = {{120.0f, 10.0f}, {50.0f, 5.0f}, {0.9f, 0.0f}};
    for (const Blood& b : kBlood) {
        DamageInfo d = Hit(*monster, u"mune", 2, b.amount, 0);
        // Refilled far beyond any hit here, so the three hits differ in their blood and none of
        // them moves the body.
        monster->reactionAccumulator = 1e9f;
        monster->OnDamageReaction(d);
        EXPECT_FLOAT_EQ(monster->lastBloodSize, b.size) << b.amount;
    }

    // A plain shot: the hit cue at the shot; a blast: the small flinch, no push.
    monster->externalVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    monster->ChangeReaction(&M::State_ReactionIdle);
    DamageInfo shot = Hit(*monster, u"mune", 0, 1.0f, 0);
    monster->OnDamageReaction(shot);
    // Exactly one: the hits of other kinds earlier in this test must not have played the hit cue
    // either.
    EXPECT_EQ(monster->cuesPlayed[3], 1);
    EXPECT_TRUE(monster->IsReaction(&M::State_ReactionIdle));
    DamageInfo blast = Hit(*monster, u"mune", 0, 1.0f, 0, {0.0f, 0.0f, 0.1f, 0.0f});
    // The radius makes this record a blast; its kind and amount are those of the plain shot
    // before.
    blast.radius = 10.0f;
    // Less than the blast's amount of 1, so the body reacts too and not only the layer.
    monster->reactionAccumulator = 0.5f;
    monster->ChangeBody(&M::State_Stand);
    monster->OnDamageReaction(blast);
    EXPECT_TRUE(monster->IsReaction(&M::State_SmallReaction));
    EXPECT_TRUE(monster->IsBody(&M::State_DamageReaction));
    EXPECT_EQ(monster->externalVelocity.x, 0.0f);
    EXPECT_EQ(monster->externalVelocity.z, 0.0f);

    // Death once; damage after it plays nothing.
    monster->durability = 0.0f;
    DamageInfo killing = Hit(*monster, u"mune", 4, 5.0f, 0);
    monster->OnDamageReaction(killing);
    ASSERT_TRUE(monster->IsBody(&M::State_Dead));
    // The killing hit may have played this cue itself, so the count is noted now and only a later
    // rise would be wrong.
    const int32_t large = monster->cuesPlayed[2];
    DamageInfo after = Hit(*monster, u"mune", 4, 5.0f, M::kFlagStrong);
    monster->OnDamageReaction(after);
    EXPECT_EQ(monster->cuesPlayed[2], large);
    EXPECT_TRUE(monster->IsBody(&M::State_Dead));
}

TEST_F(Monster501Test, TheApproachRunsFromZeroAtFiftyToOneAtTwoHundredFifty) {
    M* monster = Make();
    ASSERT_NE(monster, nullptr);
    Frames(1);
    // Forward input is (distance - 50) / 200 held between 0 and 1: 150 gives 0.5, and 400 would
    // give 1.75 but stays at 1.
    struct Case {
        float distance, forward;
    } const kCases[] = {{50.0f, 0.0f}, {150.0f, 0.5f}, {250.0f, 1.0f}, {400.0f, 1.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.distance);
        monster->strafe = monster->backOff = 0;
        // Both waits are long, so neither a strafe nor a retreat begins during the four calls and
        // disturbs the forward value.
        monster->strafeWait = monster->backOffWait = 1000;
        // Without this an input left by the case before could pass for the new result.
        monster->aiInput.Clear();
        monster->Approach(tpk::mt::Vec3Add(monster->GetPosition(), {0.0f, 0.0f, c.distance, 0.0f}), 50.0f);
        EXPECT_NEAR(monster->aiInput.move.z, c.forward, 1e-5f);
        EXPECT_NEAR(monster->aiInput.turn, 0.0f, 1e-5f);
    }
    // Backing off it moves back at half speed; the attack countdown then runs at half speed.
    monster->backOff = 3;
    monster->aiInput.Clear();
    monster->Approach(tpk::mt::Vec3Add(monster->GetPosition(), {0.0f, 0.0f, 100.0f, 0.0f}), 50.0f);
    // At distance 100 the approach alone would give +0.25, so the sign shows that backing off
    // takes precedence.
    EXPECT_FLOAT_EQ(monster->aiInput.move.z, -0.5f);
    // One call uses up one step of the retreat, so 3 becomes 2.
    EXPECT_EQ(monster->backOff, 2);
}

TEST_F(Monster501Test, PatternsAreChosenByWeightAndHeightAndTheSeedStepsEvenWithoutACandidate) {
    M* monster = Make();
    ASSERT_NE(monster, nullptr);
    Frames(1);
    const Vector at = monster->GetPosition();
    // Both patterns share range and height and differ only in weight, 1 against 3, which should
    // give a quarter and three quarters of the draws.
    monster->patterns = {{0.0f, 1000.0f, 1.0f, 3, {u"bite"}}, {0.0f, 1000.0f, 3.0f, 3, {u"tail"}}};
    int32_t counts[2] = {0, 0};
    constexpr int kRuns = 4000;
    for (int i = 0; i < kRuns; ++i) {
        const int32_t chosen = monster->AiSelectAttackPattern(tpk::mt::Vec3Add(at, {0.0f, 0.0f, 60.0f, 0.0f}));
        ASSERT_GE(chosen, 0);
        ++counts[chosen];
    }
    // Expected are 1000 and 3000 of the 4000 draws, each within 160, wide enough for chance but
    // far from an even split.
    EXPECT_NEAR(counts[0], kRuns / 4, kRuns / 25);
    EXPECT_NEAR(counts[1], kRuns * 3 / 4, kRuns / 25);

    const uint64_t seed = monster->seed1;
    // 2000 away is outside both ranges, which end at 1000, so there is no candidate and the answer
    // is -1.
    EXPECT_EQ(monster->AiSelectAttackPattern(tpk::mt::Vec3Add(at, {0.0f, 0.0f, 2000.0f, 0.0f})), -1);
    // The seed is also carried to a remote copy, so how often it is drawn from matters even when
    // the draw decides nothing.
    EXPECT_NE(monster->seed1, seed) << "the draw is made anyway";

    // The fourth field is the height mask: 1 allows a high target, 2 a low one and 3 both. Equal
    // weights give the allowed patterns the same chance.
    monster->patterns = {{0.0f, 1000.0f, 1.0f, 1, {}}, {0.0f, 1000.0f, 1.0f, 2, {}}, {0.0f, 1000.0f, 1.0f, 3, {}}};
    struct Case {
        float height;
        bool allowed[3];
    } const kHeights[] = {{25.0f, {true, false, true}}, {5.0f, {false, true, true}}};
    for (const Case& c : kHeights) {
        SCOPED_TRACE(c.height);
        bool seen[3] = {false, false, false};
        // Two patterns stay allowed at each height, so 300 draws are ample for both to turn up,
        // while a forbidden one must never appear.
        for (int i = 0; i < 300; ++i) {
            const int32_t chosen = monster->AiSelectAttackPattern(tpk::mt::Vec3Add(at, {0.0f, c.height, 60.0f, 0.0f}));
            ASSERT_GE(chosen, 0);
            seen[chosen] = true;
        }
        for (int p = 0; p < 3; ++p) EXPECT_EQ(seen[p], c.allowed[p]) << p;
    }
}

// Adds a loopback link to the scene, so that one monster can act as owner and another as its
// remote copy in the same process. Tests either let the link carry what the owner sends or hand
// the copy a stream built by hand.
class Monster501NetworkTest : public Monster501Test {
protected:
    void SetUp() override {
        Monster501Test::SetUp();
        if (HasFatalFailure()) return;
        m_data.online = true;
        // Hands the global pointer to a member of this fixture; the base TearDown clears it again
        // before the member goes.
        SetGameNetworkLink(&m_link);
    }
    // Gives its results through pointers because the assertions inside need a function that
    // returns void. The copy stands 40 to the side, so its place cannot be mistaken for the
    // owner's.
    void MakePair(M** owner, M** copy) {
        *owner = Make();
        *copy = Make(40.0f, 0.0f);
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 7);
        for (M* m : {*owner, *copy}) m->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        Frames(1);
    }
    // Goes around the link and calls the receiver directly, which allows events with values a
    // proper sender would not write.
    void Send(M& to, const std::function<void(tpk::SerialStream&)>& fill) {
        tpk::SerialStream stream;
        fill(stream);
        tpk::SerialStream received(stream.Data(), stream.Size());
        to.ReceiveEvent(received);
    }
    netloop::LoopbackLink m_link;
};

TEST_F(Monster501NetworkTest, TheRecordCarriesPositionHeadingSeedAndTimersToTheCopy) {
    M* owner = nullptr;
    M* copy = nullptr;
    MakePair(&owner, &copy);
    owner->targetAngles.y = 0.75f;
    owner->seed1 = 0x123456789ABCull;
    owner->strafe = -55, owner->strafeWait = 300, owner->backOff = 12, owner->backOffWait = 20, owner->attackSelect = 7;
    // With the counter at 79 the next record is one that holds the seed and the exact timers,
    // which most of the checks below rely on.
    owner->online.serializeCounter = 79;
    tpk::SerialStream record;
    ASSERT_TRUE(owner->Serialize(record));
    tpk::SerialStream received(record.Data(), record.Size());
    ASSERT_TRUE(copy->Deserialize(received));
    // The heading is sent with reduced precision, hence the tolerance of 0.005.
    EXPECT_NEAR(copy->targetAngles.y, 0.75f, 0.005f);
    EXPECT_EQ(copy->seed1, owner->seed1);
    EXPECT_EQ(copy->strafe, -55);
    EXPECT_EQ(copy->backOffWait, 20);
    EXPECT_EQ(copy->attackSelect, 7);
    // The owner stands at x 0 and the copy at 40, so a target near the owner can only have come
    // from the record.
    EXPECT_NEAR(copy->online.follow.target.x, owner->GetPosition().x, 0.05f);

    // Every sixth record the coarse codes pull the copy's timers in.
    copy->strafe = 200, copy->backOff = 100, copy->attackSelect = 100;
    // Makes the next record the sixth, the kind with coarse codes instead of exact timers.
    owner->online.serializeCounter = 5;
    tpk::SerialStream coarse;
    ASSERT_TRUE(owner->Serialize(coarse));
    tpk::SerialStream read(coarse.Data(), coarse.Size());
    ASSERT_TRUE(copy->Deserialize(read));
    EXPECT_EQ(copy->strafe, -200) << "state 0 and the sign";
    // A code names only a range, so the copy's 100 is pulled to 40 here and to 10 below, not to
    // the owner's 12 and 7.
    EXPECT_EQ(copy->backOff, 40);
    EXPECT_EQ(copy->attackSelect, 10);

    // A copy and a dead owner write nothing; a broken record is refused.
    copy->online.serializeCounter = 1;
    tpk::SerialStream none;
    EXPECT_FALSE(copy->Serialize(none));
    tpk::SerialStream broken;
    // The byte announces a part that does not follow, so the record ends too early.
    broken.WriteInt8(1);
    tpk::SerialStream brokenRead(broken.Data(), broken.Size());
    EXPECT_FALSE(copy->Deserialize(brokenRead));

    // The record has six parts: flags with a bit past them are no record of
    // this class, however well the parts they also name would read.
    for (const int8_t flags : {int8_t{64 | 2}, int8_t{127}}) {
        SCOPED_TRACE(static_cast<int>(flags));
        const float heading = copy->targetAngles.y;
        tpk::SerialStream odd;
        // Six parts use bits 0 to 5, so 63 is the highest valid value. 66 has bit 6 set beside a
        // valid one, and 127 has it beside all the others.
        odd.WriteInt8(flags);
        // A readable value that differs by 1 from the present heading, so it would show if the
        // part were taken before the flags were refused.
        odd.WriteFloat(heading + 1.0f);
        tpk::SerialStream oddRead(odd.Data(), odd.Size());
        testsupport::TraceCapture trace;
        EXPECT_FALSE(copy->Deserialize(oddRead));
        EXPECT_TRUE(trace.Contains("Monster501::Deserialize( broken flags )"));
        EXPECT_EQ(copy->targetAngles.y, heading) << "nothing taken";
    }
}

TEST_F(Monster501NetworkTest, AReactionReachesTheCopyAsEventSixAndBrokenPeerValuesAreDropped) {
    M* owner = nullptr;
    M* copy = nullptr;
    MakePair(&owner, &copy);
    // 1 is less than the hit's 5, so the owner passes the threshold and has a reaction to tell.
    owner->reactionAccumulator = 1.0f;
    DamageInfo hit = Hit(*owner, u"mune", 4, 5.0f, 0);
    owner->OnDamageReaction(hit);
    ASSERT_TRUE(owner->IsBody(&M::State_DamageReaction));
    // The owner gets a step to send the event before the link is asked to deliver.
    Frames(1);
    ASSERT_GE(m_link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsBody(&M::State_DamageReaction));
    EXPECT_TRUE(copy->IsReaction(&M::State_HitReaction));
    EXPECT_LT(copy->externalVelocity.z, 0.0f) << "the push";
    EXPECT_EQ(copy->cuesPlayed[1], 1);

    // Hits are told 15 steps after the first, with the hit cue for a direct shot.
    m_link.sent.clear();
    DamageInfo shot = Hit(*owner, u"mune", 0, 5.0f, 0);
    // The shot must not start another body reaction, whose own event would blur the count of hit
    // cues.
    owner->reactionAccumulator = 1e9f;
    owner->OnDamageReaction(shot);
    const int32_t cues = copy->cuesPlayed[3];
    // 14 steps are one short of the 15, so the first delivery must change nothing; two more go
    // past it.
    Frames(14);
    m_link.Deliver();
    EXPECT_EQ(copy->cuesPlayed[3], cues);
    Frames(2);
    m_link.Deliver();
    EXPECT_EQ(copy->cuesPlayed[3], cues + 1);

    // Out-of-range values from the peer: each event is dropped whole.
    copy->ChangeBody(&M::State_Stand);
    // Kept for comparison: the copy still has the velocity from the reaction above, so zero would
    // be the wrong value to expect.
    const Vector push = copy->externalVelocity;
    Send(*copy, [](tpk::SerialStream& s) {
        s.WriteInt(M::kEventReaction);
        s.WriteInt(M::kSyncPush | M::kSyncBody);
        s.WriteInt(M::ReactionCode(false, 2, false));
        s.WriteVector3Half({0.0f, 0.0f, 50.0f, 0.0f});
        s.WriteVector3Half({0.0f, 0.0f, 0.0f, 1.0f});
        // Sound levels run from 0 to 2, so 3 is the first outside. The fields before it are valid,
        // and the push of 50 would be easy to see.
        s.WriteInt(3);
    });
    EXPECT_TRUE(copy->IsBody(&M::State_Stand)) << "sound level 3";
    // The push stands before the bad level in the stream, so an unchanged velocity shows that
    // nothing is applied until all of the event has been checked.
    EXPECT_EQ(copy->externalVelocity.z, push.z);
    Send(*copy, [&](tpk::SerialStream& s) {
        s.WriteInt(M::kEventPattern);
        // The count itself is the smallest index that is too large.
        s.WriteInt(static_cast<int32_t>(copy->Patterns().size()));
        s.WriteInt(100);
        s.WriteInt(5);
    });
    EXPECT_FALSE(copy->IsAi(&M::AiAttack)) << "pattern index past the count";
    Send(*copy, [](tpk::SerialStream& s) {
        s.WriteInt(M::kEventApproach);
        // The four directions are 0 to 3, which makes 4 the first value outside.
        s.WriteInt(4);
        s.WriteVector3Half({0.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(0.0f);
        s.WriteInt(5);
    });
    EXPECT_FALSE(copy->IsAi(&M::AiStep)) << "step direction 4";
    EXPECT_EQ(copy->online.receivedStep, M::kNoDirection);
    // In range, the same events take effect.
    Send(*copy, [](tpk::SerialStream& s) {
        s.WriteInt(M::kEventApproach);
        s.WriteInt(1);
        s.WriteVector3Half({40.0f, 0.0f, 0.0f, 1.0f});
        s.WriteFloat(0.5f);
        s.WriteInt(99);
    });
    EXPECT_TRUE(copy->IsAi(&M::AiStep));
    EXPECT_EQ(copy->online.receivedStep, M::kLeft);
    // The seed sent with the event replaces the copy's own, so the choices it draws next follow
    // the sender's.
    EXPECT_EQ(copy->seed1, 99u);
    Send(*copy, [](tpk::SerialStream& s) {
        s.WriteInt(M::kEventPattern);
        // The last valid index of the two patterns, one below the value refused earlier.
        s.WriteInt(1);
        s.WriteInt(100);
        s.WriteInt(5);
    });
    EXPECT_TRUE(copy->IsAi(&M::AiAttack));
    EXPECT_EQ(copy->currentPattern, 1);
}

}  // namespace monster501_test
