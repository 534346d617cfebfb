// The sample big dragon and its remote copy on the loopback link: which
// parts the periodic record carries on which call, the attack note that
// starts the copy's attack run (the coin then tossed alike), the wander and
// ground notes, a ground note under a tumble, flinch and hit notes, the
// notes an owner or a dead copy refuses, broken records, and a copy that
// follows its owner's flight to the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "tests/game/enemies/insects/DragonFixture.h"
#include "tests/game/enemies/insects/InsectNetFixture.h"

namespace dragon_big_network_test {

using tpk::mt::Vector;

// Two dragons in one scene stand for an owner and its remote copy, joined by m_link, which keeps
// what is sent until a test delivers it. State crosses in two ways: periodic records through
// SyncAs, whose parts depend on serializeCounter, and single notes sent when the owner decides
// something. Notes also carry generator state, so that the copy can repeat the owner's later draws
// by itself instead of being told each result. The tests change one side, pass the data over and
// compare both, or hand the copy a note written by hand.
class DragonBigNetworkTest : public insectnettest::OnlineTest<dragontest::DragonBigTest> {
protected:
    // A failed ASSERT here leaves only this helper, so each test checks HasFatalFailure before it
    // touches the two pointers.
    void MakePair(DragonBig** owner, DragonBig** copy, float apart = 10.0f) {
        *owner = Big(0.0f, 40.0f, 0.0f);
        *copy = Big(apart, 40.0f, 0.0f);
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 7);
        // Drops whatever was sent while the pair was built, so the tests count only their own
        // notes.
        m_link.sent.clear();
    }
    static void Activate(DragonBig* dragon) {
        dragon->aiStrength = 10.0f;
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    }
    // All the dragons listed get the same dummy as target, so owner and copy aim at one point.
    // Returns null when the dummy could not be made.
    anttest::AntDummy* Prey(std::initializer_list<DragonBig*> dragons, float x, float y, float z) {
        anttest::AntDummy* prey = MakeDummy(x, y, z);
        if (!prey) return nullptr;
        prey->SetTeam(0, true);
        for (DragonBig* dragon : dragons) dragon->SetTarget(prey);
        return prey;
    }
};

TEST_F(DragonBigNetworkTest, TheRecordSendsTheFlightEvery40thCallAndTheAiPartsEvery80th) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Activate(owner);
    Frames(1);
    ASSERT_TRUE(owner->IsFlying());
    ASSERT_EQ(owner->sync.flightActive, 1);
    struct Case {
        const char* name;
        int32_t call;
        bool groundHunting;
        int64_t flags;
    };
    // The flight part goes with multiples of 40 and the AI parts with multiples of 80, so call 40
    // has the first alone and call 80 has both. An expected -1 stands for a call that sends
    // nothing.
    const Case kCases[] = {
        {"call 40: the flight part only", 40, false, DragonBig::kSyncFlight},
        {"call 80: flight, attack timing and wander", 80, false,
         DragonBig::kSyncFlight | DragonBig::kSyncAttack | DragonBig::kSyncWander},
        {"call 80 ground hunting: and the ground timer", 80, true,
         DragonBig::kSyncFlight | DragonBig::kSyncAttack | DragonBig::kSyncWander | DragonBig::kSyncGroundTimer},
        {"call 20: nothing", 20, false, -1},
        {"call 41: nothing", 41, false, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The running AI action decides about the ground timer, which is added only under
        // AiGroundHunt.
        owner->aiAgent.ChangeAction(c.groundHunting ? &DragonBig::AiGroundHunt : &DragonBig::AiHunt);
        EXPECT_EQ(FlagsOnCall(*owner, c.call), c.flags);
    }

    // The copy takes the parts: the sub-target and the attack timing of the
    // same counter; the ground timer only while it hunts on foot itself.
    Activate(copy);
    copy->aiAgent.ChangeAction(&DragonBig::AiHunt);
    owner->aiAgent.ChangeAction(&DragonBig::AiGroundHunt);
    owner->wanderSubTarget = {12.0f, 50.0f, -30.0f, 1.0f};
    owner->subTargetTimer = 444;
    owner->attackCooldown = 77;
    owner->groundTimer = 321;
    // The next serialization is then the 80th call, the one that carries all the parts.
    owner->serializeCounter = 79;
    copy->groundTimer = 5;
    ASSERT_TRUE(m_link.SyncAs<DragonBig>(*owner));
    EXPECT_FLOAT_EQ(copy->wanderSubTarget.x, 12.0f);
    EXPECT_FLOAT_EQ(copy->wanderSubTarget.z, -30.0f);
    EXPECT_EQ(copy->subTargetTimer, 444);
    EXPECT_EQ(copy->attackCooldown, 77);
    EXPECT_EQ(copy->groundTimer, 5) << "the copy does not hunt on foot";
    EXPECT_FLOAT_EQ(copy->sync.steering.target.x, owner->GetPosition().x);
    EXPECT_EQ(copy->sync.steering.arrived, 0);
    // Another attack counter: the cooldown is not the copy's to take.
    copy->ownAttack = 3;
    owner->attackCooldown = 11;
    // Set back again because the previous sync moved the counter on; without this the record would
    // lack the attack part and the check would prove nothing.
    owner->serializeCounter = 79;
    ASSERT_TRUE(m_link.SyncAs<DragonBig>(*owner));
    EXPECT_EQ(copy->attackCooldown, 77);
}

TEST_F(DragonBigNetworkTest, TheOwnersAttackNoteStartsTheCopysRunWhichTossesTheSameCoin) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Activate(owner);
    Activate(copy);
    ASSERT_NE(Prey({owner, copy}, 5.0f, 10.0f, 120.0f), nullptr);
    owner->aiRecord.current = nullptr;
    copy->aiRecord.current = nullptr;
    owner->aiAgent.ChangeAction(&DragonBig::AiHunt);
    copy->aiAgent.ChangeAction(&DragonBig::AiHunt);

    // The copy alone never attacks: it waits for the note.
    copy->attackCooldown = 0;
    EXPECT_FALSE(copy->IsReadyToAttack());
    EXPECT_EQ(copy->attackCooldown, 0);

    owner->attackCooldown = 0;
    // This draws the owner's next cooldown, so it comes before the run starts: the note then hands
    // the copy the new value.
    ASSERT_TRUE(owner->IsReadyToAttack());
    owner->aiAgent.ChangeAction(&DragonBig::AiAttackRun);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_FALSE(m_link.sent[0].queued);
    EXPECT_EQ(owner->ownAttack, 1);
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_EQ(copy->ownAttack, 1);
    EXPECT_EQ(copy->attackCooldown, owner->attackCooldown);
    EXPECT_TRUE(copy->IsRunningAi(&DragonBig::AiAttackRun));
    // Equal generator and saved states are what make the later coin come out alike on both sides,
    // with no further message.
    EXPECT_EQ(copy->seed2, owner->seed2);
    EXPECT_EQ(copy->savedAiState, owner->savedAiState);
    EXPECT_FLOAT_EQ(copy->attackDistance, owner->attackDistance);

    // Near the pass point both toss the saved state's coin.
    for (DragonBig* dragon : {owner, copy}) {
        // Larger than any distance the run draws itself, so both dragons count as close enough and
        // toss on this very step.
        dragon->attackDistance = 400.0f;
        dragon->input.Clear();
        dragon->AiAttackRun(1, nullptr, nullptr);
    }
    // Either outcome is fine, so the two sides are compared with each other and not with a fixed
    // result.
    EXPECT_EQ(copy->IsRunningAi(&DragonBig::AiFlameStrafe), owner->IsRunningAi(&DragonBig::AiFlameStrafe));
    EXPECT_EQ(copy->input.commands[1], owner->input.commands[1]);
    EXPECT_EQ(copy->input.commands[3], owner->input.commands[3]);
    EXPECT_EQ(copy->seed2, owner->seed2);
    // The owner chose exactly one of the two attacks.
    EXPECT_EQ(owner->flamePasses + owner->strafes, 1);

    // Refused: the same note by the owner, one to a dead copy, an action index past the AI's.
    tpk::SerialStream note;
    note.WriteInt(DragonBig::kAttackNote);
    note.WriteInt8(5);
    note.WriteInt8(1);
    note.WriteInt(1234);
    struct Case {
        const char* name;
        DragonBig* to;
        int32_t index;
        bool dead;
    };
    // The dead case stands last because it sets the copy's durability to zero and nothing restores
    // it.
    const Case kCases[] = {{"to the owner", owner, 1, false},
                           {"an index past the actions", copy, DragonBig::kAiActionCount, false},
                           {"to a dead copy", copy, 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream event;
        event.WriteInt(DragonBig::kAttackNote);
        // Both dragons hold counter 1 by now, so a note that was wrongly accepted would show as a
        // changed counter or generator state.
        event.WriteInt8(5);
        event.WriteInt8(static_cast<int8_t>(c.index));
        event.WriteInt(1234);
        if (c.dead) c.to->durability = 0.0f;
        const uint8_t counter = c.to->ownAttack;
        const uint64_t state = c.to->seed2;
        Receive(*c.to, event);
        EXPECT_EQ(c.to->ownAttack, counter);
        EXPECT_EQ(c.to->seed2, state);
    }
}

TEST_F(DragonBigNetworkTest, AGroundNoteLandsTheCopyButUnderATumbleItOnlyTakesTheGroundState) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Activate(copy);
    copy->aiRecord.current = nullptr;
    tpk::SerialStream note;
    note.WriteInt(DragonBig::kGroundNote);
    // Decision 1 sends the copy to the ground and is followed by the ground time and the stop
    // distance, which the checks below find in groundTimer and groundStopDistance.
    note.WriteInt8(1);
    note.WriteInt(500);
    note.WriteFloat(20.0f);
    struct Case {
        const char* name;
        bool tumbling;
        DragonBig::BigAction after;
    };
    const Case kCases[] = {{"hovering: it lands", false, &DragonBig::ActionLanding},
                           {"blown off: it keeps tumbling", true, &DragonBig::ActionBlowOff}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Needed in each round: the note of the round before left the copy in the ground state.
        copy->StartFlying();
        copy->motion.ChangeAction(&DragonBig::ActionHover);
        if (c.tumbling) copy->motion.ChangeAction(&DragonBig::ActionBlowOff);
        Receive(*copy, note);
        // The motion differs between the cases while the checks after it are the same: a tumble
        // keeps its action, but the flying state, the AI action and both ground values change all
        // the same.
        EXPECT_TRUE(copy->IsRunningBig(c.after));
        EXPECT_FALSE(copy->IsFlying()) << "the ground state";
        EXPECT_TRUE(copy->IsRunningAi(&DragonBig::AiGroundHunt));
        EXPECT_EQ(copy->groundTimer, 500);
        EXPECT_FLOAT_EQ(copy->groundStopDistance, 20.0f);
    }
    // Decision 0 takes the generator state; the owner's note is queued.
    tpk::SerialStream flyOn;
    flyOn.WriteInt(DragonBig::kGroundNote);
    flyOn.WriteInt8(0);
    // Decision 0 has no timer or distance to carry. It brings the 64-bit generator state instead,
    // so the copy's next draws match the owner's.
    flyOn.WriteInt64(0x123456789ABCull);
    Receive(*copy, flyOn);
    EXPECT_EQ(copy->seed2, 0x123456789ABCull);
    Activate(owner);
    ASSERT_NE(Prey({owner}, 0.0f, 40.0f, 100.0f), nullptr);
    // A fixed start makes the 20 decisions the same on every run.
    owner->seed2 = 1;
    for (int i = 0; i < 20; ++i) owner->DecideAfterLanding();
    ASSERT_FALSE(m_link.sent.empty());
    for (const auto& sent : m_link.sent) {
        tpk::SerialStream read(sent.bytes.data(), sent.bytes.size());
        EXPECT_EQ(read.ReadInt(), DragonBig::kGroundNote);
        EXPECT_EQ(sent.queued, read.ReadInt() == 0);
    }
}

TEST_F(DragonBigNetworkTest, FlinchesAndHitsReachTheCopyAndAFlinchNeverCutsATumble) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Three hits within ten steps: one note, 15 steps after the first.
    EXPECT_EQ(HitsAndFirstSend(*owner, 41.0f), 15);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_TRUE(m_link.sent[0].queued);
    EXPECT_EQ(owner->sync.hits.Count(), 0);
    // Zeroed so that the amount checked below can only have come with the note.
    copy->lastBloodAmount = 0.0f;
    m_link.Deliver();
    // A float item: within its half precision, not in 127ths of the maximum.
    EXPECT_NEAR(copy->lastBloodAmount, owner->lastBloodAmount, owner->lastBloodAmount * 0.002f);

    tpk::SerialStream flinch;
    flinch.WriteInt(DragonBig::kFlinchNote);
    struct Case {
        const char* name;
        DragonBig::BigAction running;
        DragonBig::BigAction after;
    };
    const Case kCases[] = {{"hovering", &DragonBig::ActionHover, &DragonBig::ActionFlinch},
                           {"blown off", &DragonBig::ActionBlowOff, &DragonBig::ActionBlowOff},
                           {"waking up", &DragonBig::ActionWakeUp, &DragonBig::ActionWakeUp}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        copy->motion.ChangeAction(c.running);
        // Emptied before each note, so that a full meter afterwards is the note's doing. It has to
        // fill even where the running action refuses to give way to the flinch.
        copy->staggerMeter = 0.0f;
        Receive(*copy, flinch);
        EXPECT_TRUE(copy->IsRunningBig(c.after));
        EXPECT_FLOAT_EQ(copy->staggerMeter, copy->staggerFull);
    }
    struct Priority {
        int32_t index, expected;
    };
    // Several indices share a value: 11 and 10 give -1, 5 and 0 give -3. The index -1, which lies
    // before the first action, gets -4 like index 1.
    const Priority kPriorities[] = {{12, 0}, {11, -1}, {10, -1}, {9, -2}, {5, -3}, {0, -3}, {1, -4}, {-1, -4}};
    for (const Priority& p : kPriorities) EXPECT_EQ(DragonBig::ActionPriority(p.index), p.expected) << p.index;
}

TEST_F(DragonBigNetworkTest, ANewSubTargetGoesToTheCopyWithTheOwnersFlightAndGeneratorState) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    Activate(owner);
    Activate(copy);
    // A timer that has run out makes the next wander step draw a new sub-target, so one frame is
    // enough to produce the note.
    owner->subTargetTimer = 0;
    // Cleared after both dragons are activated, so that the first entry is the note of the coming
    // frame.
    m_link.sent.clear();
    Frames(1);
    ASSERT_FALSE(m_link.sent.empty()) << "the wander step drew a sub-target";
    tpk::SerialStream read(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    ASSERT_EQ(read.ReadInt(), DragonBig::kWanderNote);
    const uint64_t ownerState = owner->seed2;
    m_link.Deliver();
    // The point travels as half floats, which are spaced 1/32 apart from 32 to 64 and 1/16 apart
    // from 64 to 128, so an exact match cannot be asked for.
    EXPECT_NEAR(copy->wanderSubTarget.x, owner->wanderSubTarget.x, 0.1f);
    EXPECT_NEAR(copy->wanderSubTarget.y, owner->wanderSubTarget.y, 0.1f);
    EXPECT_NEAR(copy->wanderSubTarget.z, owner->wanderSubTarget.z, 0.1f);
    EXPECT_EQ(copy->seed2, ownerState);
    EXPECT_EQ(copy->subTargetAhead, 0);
    EXPECT_EQ(copy->sync.steering.arrived, 0);
}

TEST_F(DragonBigNetworkTest, BrokenRecordsAndEventsChangeNothing) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool record;  // a periodic record, else an event
    };
    tpk::SerialStream tooMany, truncated, nanTarget, badDecision;
    tooMany.WriteInt8(64);
    // The flags announce two parts, but the bytes end after one small value and one int. The
    // cooldown must still be unchanged afterwards, so nothing read before the cut may be kept.
    truncated.WriteInt8(DragonBig::kSyncAttack | DragonBig::kSyncWander);
    truncated.WriteInt8(0);
    truncated.WriteInt(55);
    nanTarget.WriteInt(DragonBig::kWanderNote);
    nanTarget.WriteInt(10);
    // A NaN stays a NaN as a half float, so it reaches the reader, which has to refuse the whole
    // note: the timer of 10 written ahead of it must not be taken either.
    nanTarget.WriteVector3Half({std::nanf(""), 0.0f, 0.0f, 1.0f});
    badDecision.WriteInt(DragonBig::kGroundNote);
    badDecision.WriteInt8(7);
    badDecision.WriteInt(1);
    auto bytesOf = [](const tpk::SerialStream& s) { return std::vector<uint8_t>(s.Data(), s.Data() + s.Size()); };
    const Case kCases[] = {{"flags past the parts", bytesOf(tooMany), true},
                           {"a record cut short", bytesOf(truncated), true},
                           {"a wander note with no number", bytesOf(nanTarget), false},
                           {"a ground note with decision 7", bytesOf(badDecision), false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t cooldown = copy->attackCooldown, timer = copy->subTargetTimer;
        const bool flying = copy->IsFlying();
        tpk::SerialStream read(c.bytes.data(), c.bytes.size());
        // A record reports its refusal through the return value. For an event only the unchanged
        // state can be checked.
        if (c.record)
            EXPECT_FALSE(copy->Deserialize(read));
        else
            copy->ReceiveEvent(read);
        EXPECT_EQ(copy->attackCooldown, cooldown);
        EXPECT_EQ(copy->subTargetTimer, timer);
        EXPECT_EQ(copy->IsFlying(), flying);
    }
}

TEST_F(DragonBigNetworkTest, ACopyFollowsItsOwnersFlightAndLandsWithIt) {
    DragonBig *owner, *copy;
    MakePair(&owner, &copy, 8.0f);
    ASSERT_FALSE(HasFatalFailure());
    Driven(owner);
    // Forward into a glide, then nosed down until the owner lands.
    owner->input.move.z = 40.0f;
    float farthest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        // One sync a frame moves the call counter on, so the flight part goes out about every 40
        // frames, some six times in this loop.
        m_link.SyncAs<DragonBig>(*owner);
        m_link.Deliver();
        // The first 121 frames are left out of the measure, which gives the copy time for a few
        // flight records before its distance counts.
        if (i > 120) farthest = std::max(farthest, tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), copy->GetPosition())));
    }
    const Vector flown = tpk::mt::Vec3Sub(owner->GetPosition(), {0.0f, 40.0f, 0.0f, 1.0f});
    // Without this the next check would pass for two dragons that merely hovered, since they start
    // only 8 apart.
    EXPECT_GT(tpk::mt::Vec3Length(flown), 20.0f) << "the owner flew";
    EXPECT_LT(farthest, 10.0f) << "the copy kept with it (59 units off without the flight sync)";
    owner->input.second = {0.02f, 0.0f, 0.0f, 1.0f};
    // Runs until both are down, as the copy may land some frames after its owner; 900 frames is
    // the limit if one of them never does.
    for (int i = 0; i < 900 && (owner->IsFlying() || copy->IsFlying()); ++i) {
        Frames(1);
        m_link.SyncAs<DragonBig>(*owner);
        m_link.Deliver();
    }
    EXPECT_FALSE(owner->IsFlying());
    EXPECT_FALSE(copy->IsFlying()) << "the copy came down with it";
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), copy->GetPosition())), 10.0f);
}

}  // namespace dragon_big_network_test
