// The giant ant's AI kept in step between an owner and its remote copy on
// the loopback link: the coarse timer codes of the periodic record, the
// plan event that makes both plan alike, and the attack gate.
#include <gtest/gtest.h>

#include <cmath>

#include "base/data/SerialStream.h"
#include "game/objects/GameNetworkLink.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/TestSupport.h"

namespace giant_ant_network_test {

using xgs::game::SceneObject;

// Puts the ants online for the length of a test. Events travel by themselves through m_link, where
// they wait in `sent` until Deliver hands them to the paired ant. The periodic record does not: a
// test takes its bytes from Serialize or Record and feeds them to the copy's Deserialize itself.
class GiantAntNetworkTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        // An ASSERT failing in the base SetUp leaves only that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure()) return;
        m_data.online = true;
        SetGameNetworkLink(&m_link);
    }
    void TearDown() override {
        // The global link points at a member of this fixture, so it is taken away before the base
        // tears the scene down and before m_link itself is destroyed.
        SetGameNetworkLink(nullptr);
        GiantAntTest::TearDown();
    }
    // An owner and its copy (key 5), both under the AI, settled.
    void MakePair(GiantAnt** owner, GiantAnt** copy, int32_t aiType = 1) {
        // Both ants load the same file and so share their keys and AI type. They start 4 units
        // apart along x.
        WriteAnt("NETANT.TPO", AntKeys(0, aiType));
        *owner = MakeAnt("NETANT.TPO");
        *copy = MakeAnt("NETANT.TPO", 4.0f);
        // These ASSERTs return from MakePair alone. A test must therefore check HasFatalFailure
        // after the call, or it would go on with null ants.
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 5);
        for (GiantAnt* ant : {*owner, *copy}) {
            ant->EnableUpdates(SceneObject::UpdateFlags::AiUpdate);
            SettleAnt(ant);
        }
        // EnableUpdates alone is not enough for the check below, which reads the applied flags:
        // the pending change has to be activated first.
        m_system->ActivatePending();
        ASSERT_TRUE((*owner)->GetAppliedFlags() & SceneObject::UpdateFlags::AiUpdate);
    }
    // One record of the owner with its serialisation counter at `c`, read by the copy.
    static std::vector<uint8_t> Record(GiantAnt& owner, int32_t c) {
        // Serialize steps the counter before it tests the intervals, so the counter is set one
        // lower: for c = 6 it starts at 5 and the record is written at 6.
        owner.serializeCounter = c - 1;
        tpk::SerialStream stream;
        // A false return means that nothing was due. The empty vector stands for that, and the
        // tests take it as no record sent.
        if (!owner.Serialize(stream)) return {};
        return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
    }
    netloop::LoopbackLink m_link;
};

// Four codes are all the record has for a countdown, so the copy is not given the owner's value.
// It is only pulled into the range the code names, and a value already inside is kept.
TEST_F(GiantAntNetworkTest, CountdownsTravelAsTwoBitCodesThatPullTheCopysIntoRange) {
    struct Case {
        int32_t countdown, code;
    };
    // The values sit on both sides of each border: above 40 is code 0, 11 to 40 is code 1, 1 to 10
    // is code 2, and zero or below is code 3.
    const Case kCodes[] = {{55, 0}, {41, 0}, {40, 1}, {25, 1}, {11, 1}, {10, 2}, {7, 2}, {1, 2}, {0, 3}, {-4, 3}};
    for (const Case& c : kCodes) {
        SCOPED_TRACE(c.countdown);
        EXPECT_EQ(GiantAnt::CountdownCode(c.countdown), c.code);
    }
    struct Apply {
        const char* name;
        int32_t code, held, after;
    };
    // Code 1 has two ends: a held 60 comes down to 40 and a held 3 goes up to 10. Code 2 only
    // lowers, so a held 4 stays 4 although the owner may have up to 10 left.
    const Apply kApplied[] = {
        {"code 0 leaves it", 0, 5, 5},      {"code 1 clamps down to 40", 1, 60, 40}, {"code 1 lifts to 10", 1, 3, 10},
        {"code 2 cuts to 10", 2, 30, 10},   {"code 2 keeps less", 2, 4, 4},          {"code 3 ends it", 3, 50, 0},
    };
    for (const Apply& c : kApplied) {
        SCOPED_TRACE(c.name);
        // ApplyCountdownCode changes the countdown it is given, so the row's value is copied
        // first.
        int32_t countdown = c.held;
        GiantAnt::ApplyCountdownCode(c.code, countdown);
        EXPECT_EQ(countdown, c.after);
    }
}

TEST_F(GiantAntNetworkTest, TheRecordCarriesTimersEverySixthAndTheRandomCopyEveryEightieth) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // The three countdowns fall under three different codes (0, 1 and 2), so fields packed in the
    // wrong order would show in the byte checked below.
    owner->goalCountdown = 55;
    owner->wanderCountdown = 25;
    owner->replanCountdown = 7;
    owner->antNet.localAttack = 2;
    owner->antNet.aiRandomCopy = 0x123456789abcdef0ull;
    // The walker state is not what this test reads.
    owner->antNet.walker.active = 0;
    owner->antNet.walker.sendFlags = 0;
    struct Case {
        const char* name;
        int32_t counter;
        bool timersChanged;
        int64_t flags;  // -1: nothing written
    };
    // 240 is a multiple of both 6 and 80, so its row shows which one wins: the flags hold the
    // random copy alone. 7 is a multiple of neither, so its two rows differ only by timersChanged.
    const Case kCases[] = {
        {"every 6th: the timers", 6, false, GiantAnt::kSyncTimers},
        {"between: nothing", 7, false, -1},
        {"a changed attack count goes at once", 7, true, GiantAnt::kSyncTimers},
        {"every 80th: the random copy instead", 240, false, GiantAnt::kSyncAiRandom},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, because writing a record clears it.
        owner->antNet.timersChanged = c.timersChanged ? 1 : 0;
        const std::vector<uint8_t> bytes = Record(*owner, c.counter);
        if (c.flags < 0) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_FALSE(bytes.empty());
        tpk::SerialStream s(bytes.data(), bytes.size());
        EXPECT_EQ(s.ReadInt(), c.flags);
        // The flag falls once the timers or the random copy have gone out, so one change does not
        // force record after record.
        EXPECT_EQ(owner->antNet.timersChanged, 0);
    }

    // 55, 25, 7 go as codes 0, 1, 2: the copy's 5, 60, 30 become 5, 40, 10.
    copy->goalCountdown = 5;
    copy->wanderCountdown = 60;
    copy->replanCountdown = 30;
    // 12 is a multiple of 6 but not of 80, so this is a plain timers record.
    std::vector<uint8_t> bytes = Record(*owner, 12);
    tpk::SerialStream s(bytes.data(), bytes.size());
    EXPECT_EQ(s.ReadInt(), GiantAnt::kSyncTimers);
    // Two bits each from the bottom up: goal 0, wander 1, replan 2, attack count 2. That is 0 + 4
    // + 32 + 128 = 164, and four such fields fill exactly one byte.
    EXPECT_EQ(s.ReadInt(), 0 | 1 << 2 | 2 << 4 | 2 << 6);
    // The reads above moved the cursor of `s`, so the copy gets a stream of its own that starts at
    // the flags.
    tpk::SerialStream received(bytes.data(), bytes.size());
    EXPECT_TRUE(copy->Deserialize(received));
    EXPECT_EQ(copy->goalCountdown, 5);
    EXPECT_EQ(copy->wanderCountdown, 40);
    EXPECT_EQ(copy->replanCountdown, 10);
    EXPECT_EQ(copy->antNet.receivedAttack, 2);
    // 80 is no multiple of 6, so here the random copy is due by its own interval and not in place
    // of the timers.
    bytes = Record(*owner, 80);
    tpk::SerialStream random(bytes.data(), bytes.size());
    EXPECT_TRUE(copy->Deserialize(random));
    EXPECT_EQ(copy->antNet.aiRandomCopy, 0x123456789abcdef0ull);
}

// Replan acts on the owner alone, which draws the plan and sends it. The copy takes over its
// seeds, countdowns and attack count from the event, so that both go on drawing the same numbers.
TEST_F(GiantAntNetworkTest, TheOwnersPlanIsTheCopysPlanAndAPlanArrivingAtTheOwnerIsIgnored) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Values the owner does not share, so that the equality after Deliver can only come from the
    // event.
    copy->seed2 = 99;
    copy->antNet.aiRandomCopy = 98;
    // Drops what the setup may have sent, so that the count of one below is about the two Replan
    // calls.
    m_link.sent.clear();
    owner->antNet.localAttack = 3;
    owner->Replan();
    // A marker value: it must outlast the copy's own Replan and be replaced only when the owner's
    // plan is delivered.
    copy->goalCountdown = 77;
    copy->Replan();
    EXPECT_EQ(copy->seed2, 99u) << "a copy waits for the owner's plan";
    EXPECT_EQ(copy->goalCountdown, 77);
    ASSERT_EQ(m_link.sent.size(), 1u) << "only the owner plans";
    EXPECT_TRUE(m_link.sent[0].queued);
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_EQ(copy->seed2, owner->seed2);
    EXPECT_EQ(copy->antNet.aiRandomCopy, owner->antNet.aiRandomCopy);
    EXPECT_EQ(copy->goalCountdown, owner->goalCountdown);
    EXPECT_EQ(copy->replanCountdown, owner->replanCountdown);
    EXPECT_EQ(copy->wanderCountdown, owner->wanderCountdown);
    EXPECT_EQ(copy->wanderTurn, owner->wanderTurn);
    EXPECT_EQ(copy->arrivalDistance, owner->arrivalDistance);
    // The plan sets both counts to the owner's 3. With the two equal, no attack is outstanding on
    // the copy after a plan.
    EXPECT_EQ(copy->antNet.localAttack, 3);
    EXPECT_EQ(copy->antNet.receivedAttack, 3);

    // The same event handed to the owner changes nothing.
    const uint64_t seed = owner->seed2;
    const int32_t goal = owner->goalCountdown;
    // A plan built by hand: the event code, two values for the random states, then the attack
    // count. It is well formed, so it is the owner's role that makes ReceiveEvent drop it.
    tpk::SerialStream plan;
    plan.WriteInt(GiantAnt::kPlanEvent);
    plan.WriteInt(1);
    plan.WriteInt(2);
    plan.WriteInt(0);
    tpk::SerialStream read(plan);
    owner->ReceiveEvent(read);
    EXPECT_EQ(owner->seed2, seed);
    EXPECT_EQ(owner->goalCountdown, goal);
}

// The owner's gate opens and counts the attack. The copy's gate opens only while the count
// received from the owner is one it has not used, which keeps the copy from attacking on its own.
TEST_F(GiantAntNetworkTest, ACopyAttacksOnlyOnAnAttackCountItHasNotUsed) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(owner->AttackGate());
    EXPECT_EQ(owner->antNet.localAttack, 1);
    EXPECT_EQ(owner->antNet.timersChanged, 1) << "the count goes out with the next record";
    // A refused gate brings the overdue countdown back to 0, so it does not run further below zero
    // while the copy waits.
    copy->attackCountdown = -3;
    EXPECT_FALSE(copy->AttackGate()) << "no attack of the owner's yet";
    EXPECT_EQ(copy->attackCountdown, 0);
    // 7 lies on none of the intervals. This record exists only because the owner's gate set
    // timersChanged.
    std::vector<uint8_t> bytes = Record(*owner, 7);
    tpk::SerialStream record(bytes.data(), bytes.size());
    ASSERT_TRUE(copy->Deserialize(record));
    EXPECT_TRUE(copy->AttackGate());
    // The call before used up the received count, so the same record cannot open the gate twice.
    EXPECT_FALSE(copy->AttackGate()) << "one attack per count";

    // Each step a chasing copy whose count lags attacks at once; a roaming
    // one only takes the owner's count.
    struct Step {
        const char* name;
        int32_t goal;
        uint8_t local, received;
        uint8_t localAfter;
        int32_t countdownAfter;
    };
    // A goal of 0 is roaming, a positive one chasing. The lagging chaser keeps its local count at
    // 1 and has its countdown cut from 50 to 0: the attack is due now, and the count stays unused
    // until the gate is passed.
    const Step kSteps[] = {
        {"roaming takes the count", 0, 1, 2, 2, 50},
        {"chasing with a lagging count attacks now", 30, 1, 2, 1, 0},
        {"chasing with the same count waits", 30, 2, 2, 2, 50},
    };
    for (const Step& c : kSteps) {
        SCOPED_TRACE(c.name);
        copy->goalCountdown = c.goal;
        copy->antNet.localAttack = c.local;
        copy->antNet.receivedAttack = c.received;
        copy->attackCountdown = 50;
        copy->OnlinePreStep();
        EXPECT_EQ(copy->antNet.localAttack, c.localAfter);
        EXPECT_EQ(copy->attackCountdown, c.countdownAfter);
    }

    // Broken records and plans change nothing.
    struct Case {
        const char* name;
        std::vector<int64_t> items;
        bool plan;
        const char* trace;
    };
    // Each row lists the items in the order they are written. 300 cannot be a timers byte, since
    // four two-bit codes reach 255 at most, and an attack count of 4 does not fit its two bits.
    const Case kCases[] = {
        {"flags past the four", {16}, false, "broken flags"},
        {"cut short", {GiantAnt::kSyncTimers}, false, "broken record"},
        {"timers past a byte", {GiantAnt::kSyncTimers, 300}, false, "broken record"},
        {"a broken walker state", {GiantAnt::kSyncWalker, 16}, false, "walker state"},
        {"a plan cut short", {GiantAnt::kPlanEvent, 1}, true, "broken plan"},
        {"an attack count past 3", {GiantAnt::kPlanEvent, 1, 2, 4}, true, "broken plan"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t wander = copy->wanderCountdown;
        const uint64_t seed = copy->seed2;
        tpk::SerialStream stream;
        for (int64_t item : c.items) stream.WriteInt64(item);
        tpk::SerialStream read(stream);
        // Made anew for each row and before the read, so that a message from an earlier row cannot
        // satisfy this one.
        testsupport::TraceCapture trace;
        if (c.plan) copy->ReceiveEvent(read);
        else EXPECT_FALSE(copy->Deserialize(read));
        EXPECT_TRUE(trace.Contains(c.trace));
        // The input must be checked in full before any of it is applied: the cut plan still offers
        // one good value, and seed2 may not change for it.
        EXPECT_EQ(copy->wanderCountdown, wander);
        EXPECT_EQ(copy->seed2, seed);
    }
}

// Runs the pair through whole scene steps with both channels open: events through Deliver, records
// handed over by hand. The AI chooses the moments of planning itself, so 700 steps are given for
// at least one plan.
TEST_F(GiantAntNetworkTest, RoamingUnderTheAiTheCopyPlansWithTheOwner) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Differs from the owner's, so the seeds can agree at the end only if a plan has arrived and
    // both have drawn equally often since.
    copy->seed2 = 12345;
    const tpk::mt::Vector start = owner->GetPosition();
    size_t plans = 0;
    for (int step = 0; step < 700; ++step) {
        Frames(1);
        // The plans are counted before Deliver, which empties the list.
        for (const auto& sent : m_link.sent) {
            tpk::SerialStream stream(sent.bytes.data(), sent.bytes.size());
            plans += stream.ReadInt() == GiantAnt::kPlanEvent ? 1 : 0;
        }
        m_link.Deliver();
        tpk::SerialStream record;
        // In most steps nothing is due and Serialize returns false. The copy then gets no record
        // and moves by its own AI.
        if (owner->Serialize(record)) {
            tpk::SerialStream received(record.Data(), record.Size());
            copy->Deserialize(received);
        }
    }
    ASSERT_GE(plans, 1u) << "the owner re-planned";
    const tpk::mt::Vector gap = tpk::mt::Vec3Sub(copy->GetPosition(), owner->GetPosition());
    // The two were made 4 units apart, so a smaller gap means that the copy has drawn closer to
    // the owner and not merely walked beside it.
    EXPECT_LT(tpk::mt::Vec3Length(gap), 4.0f) << "the copy walks with the owner";
    EXPECT_GT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), start)), 2.0f) << "the owner walked";
    EXPECT_EQ(copy->seed2, owner->seed2);
    EXPECT_EQ(copy->replanCountdown, owner->replanCountdown);
    EXPECT_EQ(copy->wanderTurn, owner->wanderTurn);
    // Online, re-planning and the attack gate send events: both ants step
    // their AI in the pass's order, never in the AI pass's jobs.
    EXPECT_EQ(owner->GetAiJobStep(), 0u);
    EXPECT_EQ(copy->GetAiJobStep(), 0u);
}

// WalkerInterval depends on the AI type, on whether goalCountdown is above zero, and on the light
// mode. The fields are set directly, so the AI does not have to reach those states.
TEST_F(GiantAntNetworkTest, WalkerStatesGoOutMoreOftenWhileChasing) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        int32_t aiType, goal;
        uint8_t light;
        int32_t interval;
    };
    // The light mode stretches the interval from 3 to 9 for a chasing ant of type 1 and from 40 to
    // 90 for a roaming one. Type 0 does with 12 while it chases.
    const Case kCases[] = {
        {"type 1 chasing", 1, 30, 0, 3},  {"type 1 chasing, light", 1, 30, 1, 9},
        {"roaming", 1, 0, 0, 40},         {"roaming, light", 1, 0, 1, 90},
        {"type 0 chasing", 0, 30, 0, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        owner->aiType = c.aiType;
        owner->goalCountdown = c.goal;
        owner->lightSyncMode = c.light;
        EXPECT_EQ(owner->WalkerInterval(), c.interval);
    }
    // A moved owner writes its walker state on the interval only.
    owner->aiType = 1;
    owner->goalCountdown = 30;
    owner->lightSyncMode = 0;
    // Gives the walker state a new position with no send flag left over, so the counters below
    // decide when it goes out.
    owner->antNet.walker.SetLocalState({5.0f, 0.0f, 5.0f, 1.0f}, owner->Cling().orientation);
    owner->antNet.walker.sendFlags = 0;
    struct Step {
        int32_t counter;
        bool walker;
    };
    // The interval is 3 here. 7 and 8 are off it and 9 is on it. 12 is on it too, but the state
    // went out at 9 and has not moved since, so that record carries no walker state.
    for (const Step& step : {Step{7, false}, Step{8, false}, Step{9, true}, Step{12, false}}) {
        SCOPED_TRACE(step.counter);
        const std::vector<uint8_t> bytes = Record(*owner, step.counter);
        // An empty record is taken as no flags at all.
        const int64_t flags = bytes.empty() ? 0 : tpk::SerialStream(bytes.data(), bytes.size()).ReadInt();
        EXPECT_EQ((flags & GiantAnt::kSyncWalker) != 0, step.walker);
        if (flags & GiantAnt::kSyncWalker) {
            tpk::SerialStream read(bytes.data(), bytes.size());
            EXPECT_TRUE(copy->Deserialize(read));
            EXPECT_EQ(copy->antNet.walker.newData, 1);
        }
    }
}

// OnStagger only marks what is to be sent; OnlinePreStep sends it. A flinch is held back there
// until the cooldown has run out, while a blow-away passes it.
TEST_F(GiantAntNetworkTest, ABlowAwayGoesAtOnceAFlinchWaitsForTheCooldown) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        int32_t stagger, cooldown, sentAfter;
    };
    // With a cooldown of 3, three steps use it up and the flinch leaves on the fourth. The
    // blow-away leaves on the first step under the same cooldown.
    const Case kCases[] = {
        {"a flinch waits", GiantAnt::kStaggerFlinch, 3, 4},
        {"a blow-away does not", GiantAnt::kStaggerBlowAway, 3, 1},
        {"a flinch without cooldown", GiantAnt::kStaggerFlinch, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_link.sent.clear();
        owner->antNet.staggerToSend = c.stagger;
        owner->antNet.staggerCooldown = c.cooldown;
        int32_t sentAt = -1;
        // Six steps are enough for the slowest row, which needs four. If nothing is sent, sentAt
        // stays -1 and the comparison below fails.
        for (int32_t step = 1; step <= 6 && sentAt < 0; ++step) {
            owner->OnlinePreStep();
            if (!m_link.sent.empty()) sentAt = step;
        }
        EXPECT_EQ(sentAt, c.sentAfter);
        ASSERT_EQ(m_link.sent.size(), 1u);
        tpk::SerialStream event(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
        EXPECT_EQ(event.ReadInt(),
                  c.stagger == GiantAnt::kStaggerFlinch ? GiantAnt::kFlinchEvent : GiantAnt::kBlowAwayEvent);
        // Either kind starts the cooldown again, so a blow-away also delays the next flinch.
        EXPECT_EQ(owner->antNet.staggerCooldown, GiantAnt::kStaggerCooldown);
    }

    // A blast on the owner throws the copy with the owner's launch.
    m_link.sent.clear();
    DamageInfo blast = Hit(10.0f, 6.0f);
    // One unit below the ant and one to its side, so the launch has an upward part to compare.
    blast.position = tpk::mt::Vec3Add(owner->GetPosition(), {1.0f, -1.0f, 0.0f, 0.0f});
    owner->antNet.staggerCooldown = 0;
    owner->OnStagger(blast);
    ASSERT_TRUE(owner->IsRunningAnt(&GiantAnt::ActionBlowAway));
    const tpk::mt::Vector launch = owner->Cling().fallVelocity;
    owner->OnlinePreStep();
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsRunningAnt(&GiantAnt::ActionBlowAway));
    EXPECT_EQ(copy->Cling().clinging, 0);
    // Compared within one percent plus 0.01, so the copy's velocity need not be equal to the last
    // bit.
    EXPECT_NEAR(copy->Cling().fallVelocity.y, launch.y, std::fabs(launch.y) * 0.01f + 0.01f);
    EXPECT_GT(launch.y, 0.0f);
    // A forced hit is not sent.
    DamageInfo forced = Hit(10.0f);
    forced.flags = DamageFlags::Forced;
    // Cleared first, so a value other than none could only come from the MarkStagger call below.
    owner->antNet.staggerToSend = GiantAnt::kStaggerNone;
    owner->MarkStagger(forced, GiantAnt::kStaggerFlinch, {});
    EXPECT_EQ(owner->antNet.staggerToSend, GiantAnt::kStaggerNone);
}

// Hits are gathered in antNet.hits and sent as one event after a number of steps. Damage travels
// as a share of maxDurability in 127ths, and the copy turns it back with its own maxDurability.
TEST_F(GiantAntNetworkTest, HitsGoOutBatchedAndTheCopySpraysTheSameDamage) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Both sides need the same maximum, or the share sent would turn into a different damage on
    // the copy.
    owner->maxDurability = copy->maxDurability = 100.0f;
    m_link.sent.clear();
    DamageInfo hit = Hit(25.0f);
    RefPair part;
    part.position = tpk::mt::Vec3Add(owner->GetPosition(), {0.0f, 1.0f, 0.5f, 0.0f});
    part.position.w = 1.0f;
    part.normal = {0.0f, 0.0f, 1.0f, 0.0f};
    SetSingle(hit.parts, part);
    owner->OnHitEffect(hit);
    ASSERT_EQ(owner->antNet.hits.Count(), 1);
    // These two hits land 0.4 and 0.8 away from the first along x and are merged into its entry
    // instead of adding their own.
    for (int32_t i = 0; i < 2; ++i) {
        part.position.x += 0.4f;
        SetSingle(hit.parts, part);
        owner->OnHitEffect(hit);
    }
    EXPECT_EQ(owner->antNet.hits.Count(), 1) << "close hits merge";
    int32_t sentAt = -1;
    for (int32_t step = 1; step <= 20 && sentAt < 0; ++step) {
        owner->OnlinePreStep();
        if (!m_link.sent.empty()) sentAt = step;
    }
    // The hits wait kHitSendSteps steps after the first OnlinePreStep, so the event appears one
    // step later than the constant alone.
    EXPECT_EQ(sentAt, 1 + GiantAnt::kHitSendSteps);
    ASSERT_EQ(m_link.sent.size(), 1u);
    EXPECT_TRUE(m_link.sent[0].queued);
    EXPECT_EQ(owner->antNet.hits.Count(), 0);
    tpk::SerialStream event(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    EXPECT_EQ(event.ReadInt(), GiantAnt::kHitsEvent);
    EXPECT_EQ(event.ReadInt(), 1);
    tpk::mt::Vector point, normal;
    // The reader must use the scales of the writer: distanceScale / 255 for the point, 1 / 255 for
    // the normal. Both have to be read to bring the cursor to the damage.
    event.ReadDirection(point, owner->antNet.distanceScale / 255.0f);
    event.ReadDirection(normal, 1.0f / 255.0f);
    // 25 / 100 x 127 = 31.75, cut to 31. Three hits of 25 were merged, yet the value is that of
    // one: merging does not add up the damage.
    EXPECT_EQ(event.ReadInt(), 31) << "25 of 100";
    copy->lastHitBloodSize = 0.0f;
    ASSERT_EQ(m_link.Deliver(), 1u);
    // The copy sprays 31 / 127 x 100 = 24.41, as its blood size shows.
    EXPECT_NEAR(copy->lastHitBloodSize, 24.41f * copy->levelBloodFactor * copy->bloodScale * 0.1f, 0.01f);

    // The light form: one key and the damage byte, every 30 steps.
    owner->lightSyncMode = 1;
    m_link.sent.clear();
    owner->OnHitEffect(hit);
    // Runs kLightHitSendSteps + 1 steps, the same one step extra as in the full form.
    for (int32_t step = 0; step <= GiantAnt::kLightHitSendSteps; ++step) owner->OnlinePreStep();
    ASSERT_EQ(m_link.sent.size(), 1u);
    tpk::SerialStream light(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    EXPECT_EQ(light.ReadInt(), GiantAnt::kLightHitEvent);
    copy->lastHitBloodSize = 0.0f;
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_GT(copy->lastHitBloodSize, 0.0f);

    // A peer's list past five hits stops at five; one cut short stops where it breaks.
    struct Case {
        const char* name;
        int32_t count, written;
        bool traced;
    };
    // In the first row the data is whole and only too long, so reading ends at five without a
    // message. In the second the stream ends after one hit, and reading the next one reports it.
    const Case kCases[] = {{"nine announced, nine written", 9, 9, false}, {"three announced, one written", 3, 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream list;
        list.WriteInt(GiantAnt::kHitsEvent);
        list.WriteInt(c.count);
        // Each hit is written as the owner sends it: point, normal, damage byte.
        for (int32_t i = 0; i < c.written; ++i) {
            list.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, copy->antNet.distanceScale / 255.0f);
            list.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f / 255.0f);
            list.WriteInt8(100);
        }
        tpk::SerialStream read(list.Data(), list.Size());
        testsupport::TraceCapture trace;
        copy->ReceiveEvent(read);
        EXPECT_EQ(trace.Contains("broken hit"), c.traced);
        if (!c.traced) {
            EXPECT_LT(read.Cursor(), list.Size()) << "the four past five are left unread";
        }
    }
}

}  // namespace giant_ant_network_test

namespace giant_ant_network_test {

// The capture path: the owner's seizing goes out with the generators and
// the captive's key; the copy holds its own copy of the captive, follows
// the captive's owner, and lets go when the owner does.
TEST_F(GiantAntNetworkTest, TheOwnersSeizingAndReleaseHoldAndFreeTheCopysCaptive) {
    GiantAnt *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // The captives stand 30 units off. The hold is asked for directly below, so no capture
    // animation has to reach them.
    anttest::AntDummy* captive = MakeDummy(0.0f, 0.5f, 30.0f, 0.3f);
    anttest::AntDummy* captiveCopy = MakeDummy(4.0f, 0.5f, 30.0f, 0.3f);
    ASSERT_NE(captive, nullptr);
    ASSERT_NE(captiveCopy, nullptr);
    // Paired under a key of their own, so the event can name the captive and the copy can find its
    // own counterpart.
    m_link.Pair(captive, captiveCopy, 6);
    m_link.sent.clear();
    EXPECT_EQ(owner->Authority(), copy->Authority()) << "nobody holds anything yet";
    // Reads only the leading event code of each waiting event and leaves the list as it is, so
    // Deliver still has them all.
    auto SentKinds = [this] {
        std::vector<int64_t> kinds;
        for (const auto& event : m_link.sent) {
            tpk::SerialStream stream(event.bytes.data(), event.bytes.size());
            kinds.push_back(stream.ReadInt());
        }
        return kinds;
    };

    // As the capture volume seizes: the hold, then the callback.
    ASSERT_TRUE(owner->capture.RequestCapture(captive, nullptr, 0));
    owner->capture.onEvent(&owner->capture, PhantomProbe::kEventCaptured, 0, owner->capture.userData);
    ASSERT_EQ(SentKinds(), std::vector<int64_t>{GiantAnt::kCaptureEvent});
    EXPECT_EQ(m_link.Deliver(), 1u);
    ASSERT_TRUE(copy->IsHolding());
    // The copy must hold the counterpart on its own side, not the object the owner seized.
    EXPECT_EQ(copy->capture.target.Lock().Get(), static_cast<SceneObject*>(captiveCopy));
    EXPECT_NE(captiveCopy->captureState, 0);
    EXPECT_EQ(copy->seed2, owner->seed2);
    EXPECT_EQ(copy->seed1, owner->seed1);
    EXPECT_EQ(owner->Authority(), 2) << "its captive is its own peer's";
    EXPECT_EQ(copy->Authority(), 1) << "its captive is a copy";
    EXPECT_TRUE(m_link.sent.empty()) << "a copy holding a copy reports nothing";

    // A dead copy still lets go when told; the owner's release reaches it.
    copy->durability = 0.0f;
    owner->capture.Release(0);
    ASSERT_EQ(SentKinds(), std::vector<int64_t>{GiantAnt::kReleaseEvent});
    m_link.Deliver();
    EXPECT_FALSE(copy->IsHolding());
    // One release only: the event frees the captive once, and nothing frees it again afterwards.
    EXPECT_EQ(captiveCopy->releases, 1);
    // The owner released with reason 0, yet the copy's captive sees 1, so the reason is not
    // carried across.
    EXPECT_EQ(captiveCopy->lastReleaseReason, 1);
    EXPECT_TRUE(m_link.sent.empty()) << "the copy's release goes nowhere";
}

}  // namespace giant_ant_network_test
