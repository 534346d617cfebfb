// The sample giant bee and its remote copy on the loopback link: the flight
// mode a copy takes from its owner, the periodic record's parts and their
// periods, hits batched into one event, which events an owner or a dead
// copy refuses, and a peer's reaction on a limp copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "tests/game/enemies/insects/InsectNetFixture.h"
#include "tests/game/enemies/insects/BeeFixture.h"
#include "tests/support/TestSupport.h"

namespace giant_bee_network_test {

// Builds two settled bees, joins them through the link as owner and copy, and checks what passes
// from one to the other. Most tests serialise the owner, or write an event by hand, and feed those
// bytes straight to the receiving bee; only the take-off test calls Deliver() on the link. Every
// test starts with MakePair and must check HasFatalFailure() after it, because a failed ASSERT in
// a helper returns from the helper alone. Changes to the update flags need a Frames(1) before they
// are relied on.
class GiantBeeNetworkTest : public insectnettest::OnlineTest<beetest::BeeTest> {
protected:
    void MakePair(GiantBee** owner, GiantBee** copy) {
        *owner = SettledBee();
        *copy = SettledBee(6.0f);
        // These stop the helper before the null pointers would be handed to Pair.
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 3);
        // Drops whatever was sent while the bees settled and paired, so that tests reading the
        // sent list see only their own events.
        m_link.sent.clear();
    }
    static void Receive(GiantBee& bee, const tpk::SerialStream& written) {
        // The written stream is left as it is; a second one over the same bytes starts reading at
        // the front, with the event kind.
        tpk::SerialStream read(written.Data(), written.Size());
        bee.ReceiveEvent(read);
    }
    static void UnderAi(GiantBee& bee) {
        bee.aiStrength = 10.0f;
        bee.EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    }
    // The owner's record on serialise call n, its walker's pending change
    // dropped first so that only the periods decide (-1: nothing written).
    static int64_t Flags(GiantBee& owner, int32_t n) {
        // A pending walker change would add the walker part to a record on which it is not due,
        // and the exact comparisons of the flags would fail.
        owner.beeNet.walker.sendFlags = 0;
        return FlagsOnCall(owner, n);
    }
};

// Calls 1 to 160 span the longest period, 80, twice, so every combination of due parts comes up
// more than once before the AI pass and the flight state are changed.
TEST_F(GiantBeeNetworkTest, EachPartOfTheRecordGoesOnItsOwnPeriod) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(*owner);
    Frames(1);
    ASSERT_TRUE(owner->GetAppliedFlags() & xgs::game::SceneObject::UpdateFlags::AiUpdate);
    ASSERT_TRUE(owner->beeNet.walker.active) << "a walking owner";
    // Walking under the AI: the walker every 40th call, the AI state every
    // 80th, the take-off item every 20th, nothing in between.
    for (int32_t n = 1; n <= 160; ++n) {
        SCOPED_TRACE(n);
        // For n = 120 the remainders are 0, 40 and 0, which gives the walker and the take-off item
        // without the AI state; n = 20 gives the take-off item alone.
        const uint32_t expected = (n % 40 == 0 ? uint32_t{GiantBee::kSyncWalker} : 0u) |
                                  (n % 80 == 0 ? uint32_t{GiantBee::kSyncAi} : 0u) |
                                  (n % 20 == 0 ? uint32_t{GiantBee::kSyncTakeOff} : 0u);
        ASSERT_EQ(Flags(*owner, n), expected == 0 ? int64_t{-1} : int64_t{expected});
    }
    // A copy, and an owner without the AI pass, send no AI state.
    EXPECT_EQ(Flags(*copy, 80), -1);
    owner->DisableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    Frames(1);
    // Call 80 is a multiple of 20 as well, yet only the walker goes: without the AI pass the
    // take-off item is dropped together with the AI state.
    EXPECT_EQ(Flags(*owner, 80), GiantBee::kSyncWalker);
    // Flying, the flight state takes the walker's place.
    ASSERT_TRUE(TakeOff(owner, 10));
    // The AI pass was switched off above, and without it the AI state and the take-off item would
    // be missing from the flying records too.
    UnderAi(*owner);
    Frames(1);
    ASSERT_TRUE(owner->IsFlying());
    ASSERT_FALSE(owner->beeNet.walker.active);
    EXPECT_EQ(Flags(*owner, 40), GiantBee::kSyncFlight | GiantBee::kSyncTakeOff);
    EXPECT_EQ(Flags(*owner, 80), GiantBee::kSyncFlight | GiantBee::kSyncAi | GiantBee::kSyncTakeOff);
    EXPECT_EQ(Flags(*owner, 60), GiantBee::kSyncTakeOff);
}

TEST_F(GiantBeeNetworkTest, TheTakeOffDelayGoesHalvedAndComesBackDoubled) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(*owner);
    Frames(1);
    ASSERT_TRUE(owner->IsRunningAi(&GiantBee::AiWander));
    struct Case {
        const char* name;
        int32_t delay;        // the owner's
        bool wandering;       // the owner runs AiWander
        int32_t copyBefore;   // the copy's own delay
        int64_t item;         // on the wire
        int32_t copyAfter;
    };
    // The item is half the delay, rounded down and capped at 255: 301 gives 150 and comes back as
    // 300, while 900 would give 450 and is sent as 255. The capped item means "at least 510", so a
    // copy at 5 rises to 510 but one at 700 stays there. The hunting case must come last, since
    // the loop never returns the owner to AiWander.
    const Case kCases[] = {
        {"an even delay", 300, true, 5, 150, 300},
        {"an odd one rounds down", 301, true, 5, 150, 300},
        {"one step is none", 1, true, 5, 0, 0},
        {"none", 0, true, 5, 0, 0},
        {"a long one caps the item, the copy waits at least 510", 900, true, 5, 255, 510},
        {"a copy already waiting longer keeps its wait", 900, true, 700, 255, 700},
        {"only while wandering", 300, false, 5, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!c.wandering) owner->aiAgent.ChangeAction(&GiantBee::AiHunt);
        owner->takeOffDelay = c.delay;
        owner->beeNet.walker.sendFlags = 0;
        // The next Serialize is then call 20, where the take-off item is due but the walker (40)
        // and the AI state (80) are not, so the record holds the flags and one item.
        owner->serializeCounter = 19;
        tpk::SerialStream record;
        ASSERT_TRUE(owner->Serialize(record));
        tpk::SerialStream wire(record.Data(), record.Size());
        ASSERT_EQ(wire.ReadInt(), GiantBee::kSyncTakeOff);
        EXPECT_EQ(wire.ReadInt(), c.item);
        copy->takeOffDelay = c.copyBefore;
        tpk::SerialStream read(record.Data(), record.Size());
        ASSERT_TRUE(copy->Deserialize(read));
        EXPECT_EQ(copy->takeOffDelay, c.copyAfter);
        // Several cases bring the copy's delay to 0, and that alone must not lift it off: it has
        // neither been alerted nor given a target.
        EXPECT_FALSE(copy->IsRunningBee(&GiantBee::ActionTakeOff)) << "a copy that has not met him walks on";
    }
    // No delay left and the copy alerted with a target: it takes off.
    owner->aiAgent.ChangeAction(&GiantBee::AiWander);
    owner->takeOffDelay = 0;
    GiantBee* target = SettledBee(-8.0f);
    ASSERT_NE(target, nullptr);
    target->SetTeam(0, true);
    // The target and the alert are what the loop's cases lacked; with both set, a received delay
    // of 0 starts the take-off.
    copy->SetTarget(target);
    copy->Encount();
    owner->serializeCounter = 19;
    tpk::SerialStream record;
    ASSERT_TRUE(owner->Serialize(record));
    tpk::SerialStream read(record.Data(), record.Size());
    ASSERT_TRUE(copy->Deserialize(read));
    EXPECT_TRUE(copy->IsRunningBee(&GiantBee::ActionTakeOff));
}

// The four parts are four bits, so the values 0 to 15 are all the mixes. Each pass checks that the
// parts present arrive and that absent ones leave the copy's own values alone.
TEST_F(GiantBeeNetworkTest, EveryMixOfPartsReadsBackOnTheCopy) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    UnderAi(*owner);
    Frames(1);
    // Values the copy could not have drawn itself.
    owner->seed2 = 0x8123456789ABCDEFull;
    owner->beeNet.driftState = 0x0FEDCBA987654321ull;
    owner->approachTimer = 100;
    owner->straightTimer = 50;
    owner->driftPause = 77;
    owner->driftTimer = 33;
    owner->driftAmount = 0.25f;
    owner->slopeTimer = 44;
    owner->slope = 0.5f;
    owner->takeOffDelay = 41;
    owner->beeNet.walker.sendPosition = {3.0f, 0.5f, -2.0f, 1.0f};
    // No frame runs after this, so the owner stays here and this is the point the flight part must
    // give the copy as its steering target.
    const tpk::mt::Vector at = owner->GetPosition();
    for (uint32_t flags = 0; flags < 16; ++flags) {
        SCOPED_TRACE(flags);
        tpk::SerialStream record;
        // WriteSyncRecord writes only the parts; the flags that tell Deserialize which ones follow
        // have to be put in front by hand.
        record.WriteInt(static_cast<int32_t>(flags));
        ASSERT_TRUE(owner->WriteSyncRecord(record, flags));
        // What the copy holds before: none of it the owner's.
        copy->driftPause = -5;
        copy->slope = -1.0f;
        copy->takeOffDelay = 7;
        copy->beeNet.steering.target = {99.0f, 99.0f, 99.0f, 1.0f};
        // Puts the copy one behind again on each pass, otherwise the sequence taken from an
        // earlier walker part would still match and hide a missing one. The cast keeps the
        // difference within int8_t.
        copy->beeNet.walker.sequence = static_cast<int8_t>(owner->beeNet.walker.sequence - 1);
        tpk::SerialStream read(record.Data(), record.Size());
        ASSERT_TRUE(copy->Deserialize(read));
        // A part read too short or too long would shift all that follow it, even where the single
        // values happened to look right.
        EXPECT_EQ(read.Cursor(), read.Size()) << "every part read whole";

        const bool walker = flags & GiantBee::kSyncWalker;
        // Compared with the flag itself, so the check works both ways: equal sequences only when
        // the walker part was in the record.
        EXPECT_EQ(copy->beeNet.walker.sequence == owner->beeNet.walker.sequence, walker);
        if (walker) {
            EXPECT_NEAR(copy->beeNet.walker.Newest().position.x, 3.0f, 0.01f);
        }

        const bool flight = flags & GiantBee::kSyncFlight;
        EXPECT_EQ(std::fabs(copy->beeNet.steering.target.x - at.x) < 0.05f, flight);
        if (flight) {
            EXPECT_NEAR(copy->beeNet.steering.target.z, at.z, 0.05f);
        }

        if (flags & GiantBee::kSyncAi) {
            EXPECT_EQ(copy->seed2, owner->seed2);
            EXPECT_EQ(copy->beeNet.driftState, owner->beeNet.driftState);
            // 100 + 50; only the sum is checked, not how the copy splits it between the two
            // timers.
            EXPECT_EQ(copy->approachTimer + copy->straightTimer, 150) << "the owner's sum of the two";
            EXPECT_EQ(copy->driftPause, 77);
            EXPECT_EQ(copy->driftTimer, 33);
            EXPECT_EQ(copy->driftAmount, 0.25f);
            EXPECT_EQ(copy->slopeTimer, 44);
            EXPECT_EQ(copy->slope, 0.5f);
        } else {
            EXPECT_EQ(copy->driftPause, -5);
            EXPECT_EQ(copy->slope, -1.0f);
        }
        // The owner's 41 travels as 20 and comes back as 40; without the part the copy keeps its
        // 7.
        EXPECT_EQ(copy->takeOffDelay, (flags & GiantBee::kSyncTakeOff) ? 40 : 7);
    }
    // The owner reads nothing into itself, and a cut record is refused.
    tpk::SerialStream whole;
    whole.WriteInt(15);
    owner->WriteSyncRecord(whole, 15);
    const int32_t pause = owner->driftPause;
    tpk::SerialStream back(whole.Data(), whole.Size());
    EXPECT_TRUE(owner->Deserialize(back));
    EXPECT_EQ(owner->driftPause, pause);
    testsupport::TraceCapture trace;
    // Three bytes short, the record ends inside its parts although the flags promise all four.
    tpk::SerialStream cut(whole.Data(), whole.Size() - 3);
    EXPECT_FALSE(copy->Deserialize(cut));
    EXPECT_TRUE(trace.Contains("GiantBee::Deserialize( broken record )"));
}

TEST_F(GiantBeeNetworkTest, TheCopyTakesOffWithItsOwnerAndAFlyingCopyTakesOnlyTheFlightPart) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TakeOff(owner, 10));
    const std::vector<int64_t> kinds = SentKinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), GiantBee::kFlightModeEvent), kinds.end());
    // The copy needs frames to play its take-off as well as the delivered event, so both advance
    // together, for 200 rounds at most.
    for (int i = 0; i < 200 && !copy->IsRunningBee(&GiantBee::ActionFly); ++i) {
        Frames(1);
        m_link.Deliver();
    }
    ASSERT_TRUE(copy->IsRunningBee(&GiantBee::ActionFly)) << "the copy took off when the owner did";
    EXPECT_TRUE(copy->IsFlying());

    // A mode-1 event to a copy that flies: no new take-off, the point taken.
    tpk::SerialStream event;
    // The fields go in the order the copy reads them: kind, mode, rotation, then two vectors, of
    // which the second is the point to steer to.
    event.WriteInt(GiantBee::kFlightModeEvent);
    event.WriteInt8(1);
    net::RotationSync().Write(event, {});
    event.WriteVector3Half({0.0f, 0.0f, 0.0f, 0.0f});
    event.WriteVector3Half({20.0f, 15.0f, 20.0f, 1.0f});
    Receive(*copy, event);
    EXPECT_TRUE(copy->IsRunningBee(&GiantBee::ActionFly));
    EXPECT_EQ(copy->beeNet.steering.arrived, 0);
    EXPECT_FLOAT_EQ(copy->beeNet.steering.target.x, 20.0f);
    EXPECT_FLOAT_EQ(copy->beeNet.steering.target.y, 15.0f);
}

TEST_F(GiantBeeNetworkTest, HitsWithinFifteenStepsGoAsOneEvent) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 3; ++i) {
        DamageInfo hit;
        hit.amount = 5.0f;
        RefPair part;
        part.position = {owner->GetPosition().x + 3.0f * static_cast<float>(i), 1.0f, 0.0f, 1.0f};
        part.normal = {0.0f, 1.0f, 0.0f, 0.0f};
        SetSingle(hit.parts, part);
        owner->OnHitEffect(hit);
        owner->OnlinePreStep();
    }
    // All three are still held back after three steps, so nothing has been sent yet.
    ASSERT_EQ(owner->beeNet.hits.Count(), 3);
    // With the three steps above this makes 23, well past the fifteen. The single event found
    // afterwards also shows that the spare steps send nothing more.
    for (int i = 0; i < 20; ++i) owner->OnlinePreStep();
    const std::vector<int64_t> kinds = SentKinds();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], GiantBee::kHitsEvent);
    tpk::SerialStream read(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
    // Skips the event kind; the hit count follows it.
    read.ReadInt();
    EXPECT_EQ(read.ReadInt(), 3) << "three hits in one event";
}

TEST_F(GiantBeeNetworkTest, OwnersRefuseTheAisEventsDeadCopiesEveryEventAndALimpCopyOnlyRefills) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        bool toOwner, dead;
        std::vector<int64_t> items;
    };
    // The items are the event's fields in order; for an attack that is the kind, the attack count
    // and the seed.
    const Case kCases[] = {
        {"an attack to the owner", true, false, {GiantBee::kAttackEvent, 5, 99}},
        {"a flight mode to the owner", true, false, {GiantBee::kFlightModeEvent, 0}},
        {"an attack to a dead copy", false, true, {GiantBee::kAttackEvent, 5, 99}},
        {"a ground flinch to a dead copy", false, true, {GiantBee::kGroundFlinchEvent}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantBee* bee = c.toOwner ? owner : copy;
        const float durability = bee->durability;
        if (c.dead) bee->durability = 0.0f;
        // Values an accepted event would change: an attack sets the timer to 0 and a ground flinch
        // refills the meter, as the second half of this test shows.
        bee->attackTimer = 40;
        bee->staggerMeter = 0.0f;
        const uint8_t counter = bee->beeNet.attackCounter;
        tpk::SerialStream event;
        for (int64_t item : c.items) event.WriteInt64(item);
        Receive(*bee, event);
        EXPECT_EQ(bee->attackTimer, 40);
        EXPECT_EQ(bee->beeNet.attackCounter, counter);
        EXPECT_EQ(bee->staggerMeter, 0.0f);
        EXPECT_FALSE(bee->IsRunningBee(&GiantBee::ActionFlinch));
        // The same copy is used again below and has to be alive there, or it would refuse those
        // events too.
        bee->durability = durability;
    }

    // A limp copy plays no flinch but refills its stagger meter.
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 5.0f;
    blast.position = copy->GetPosition();
    // Started directly with the blast as its argument, so the copy goes limp without any event
    // from the owner.
    copy->beeAgent.ChangeAction(&GiantBee::ActionBlown, &blast);
    ASSERT_EQ(copy->ragdollStarted, 1);
    copy->staggerMeter = 0.0f;
    tpk::SerialStream flinch;
    flinch.WriteInt(GiantBee::kGroundFlinchEvent);
    Receive(*copy, flinch);
    EXPECT_TRUE(copy->IsRunningBee(&GiantBee::ActionBlown));
    EXPECT_EQ(copy->staggerMeter, copy->staggerFull);

    // A copy behind the owner's attack count attacks at once.
    copy->attackTimer = 50;
    tpk::SerialStream attack;
    attack.WriteInt(GiantBee::kAttackEvent);
    // Two ahead of the copy's own count, which marks it as behind: its timer drops from 50 to 0
    // and the seed 1234 is kept as pending.
    attack.WriteInt8(static_cast<int8_t>(copy->beeNet.attackCounter + 2));
    attack.WriteInt64(1234);
    Receive(*copy, attack);
    EXPECT_EQ(copy->attackTimer, 0);
    EXPECT_EQ(copy->beeNet.pendingSeedFlag, 1);
    EXPECT_EQ(copy->beeNet.pendingSeed, 1234u);
}

}  // namespace giant_bee_network_test
