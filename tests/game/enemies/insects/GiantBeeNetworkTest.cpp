// The sample giant bee and its remote copy on the loopback link: the flight
// mode a copy takes from its owner, hits batched into one event, which
// events an owner or a dead copy refuses, and a peer's reaction on a limp
// copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/data/SerialStream.h"
#include "tests/game/enemies/insects/InsectNetFixture.h"
#include "tests/game/enemies/insects/BeeFixture.h"
#include "tests/support/TestSupport.h"

namespace giant_bee_network_test {

class GiantBeeNetworkTest : public insectnettest::OnlineTest<beetest::BeeTest> {
protected:
    void MakePair(GiantBee** owner, GiantBee** copy) {
        *owner = SettledBee();
        *copy = SettledBee(6.0f);
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 3);
        m_link.sent.clear();
    }
    static void Receive(GiantBee& bee, const tpk::SerialStream& written) {
        tpk::SerialStream read(written.Data(), written.Size());
        bee.ReceiveEvent(read);
    }
};

TEST_F(GiantBeeNetworkTest, TheCopyTakesOffWithItsOwnerAndAFlyingCopyTakesOnlyTheFlightPart) {
    GiantBee *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TakeOff(owner, 10));
    const std::vector<int64_t> kinds = SentKinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), GiantBee::kFlightModeEvent), kinds.end());
    for (int i = 0; i < 200 && !copy->IsRunningBee(&GiantBee::ActionFly); ++i) {
        Frames(1);
        m_link.Deliver();
    }
    ASSERT_TRUE(copy->IsRunningBee(&GiantBee::ActionFly)) << "the copy took off when the owner did";
    EXPECT_TRUE(copy->IsFlying());

    // A mode-1 event to a copy that flies: no new take-off, the point taken.
    tpk::SerialStream event;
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
    ASSERT_EQ(owner->beeNet.hits.Count(), 3);
    for (int i = 0; i < 20; ++i) owner->OnlinePreStep();
    const std::vector<int64_t> kinds = SentKinds();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], GiantBee::kHitsEvent);
    tpk::SerialStream read(m_link.sent[0].bytes.data(), m_link.sent[0].bytes.size());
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
        bee->durability = durability;
    }

    // A limp copy plays no flinch but refills its stagger meter.
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 5.0f;
    blast.position = copy->GetPosition();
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
    attack.WriteInt8(static_cast<int8_t>(copy->beeNet.attackCounter + 2));
    attack.WriteInt64(1234);
    Receive(*copy, attack);
    EXPECT_EQ(copy->attackTimer, 0);
    EXPECT_EQ(copy->beeNet.pendingSeedFlag, 1);
    EXPECT_EQ(copy->beeNet.pendingSeed, 1234u);
}

}  // namespace giant_bee_network_test
