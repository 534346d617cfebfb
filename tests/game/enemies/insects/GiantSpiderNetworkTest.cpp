// The sample giant spider and its remote copy on the loopback link: the AI
// events that keep the copy's AI in step, the precedence by which received
// actions interrupt, the light mode's pacing, and peers' payloads that must
// change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "tests/game/enemies/insects/InsectNetFixture.h"
#include "tests/game/enemies/insects/SpiderFixture.h"
#include "tests/support/TestSupport.h"

namespace giant_spider_network_test {

// Owner and copy live in the same scene and are joined by m_link. What the owner sends waits there
// until Deliver hands it over, so a test can look at the sent events first and choose the moment
// at which the copy learns of them.
class GiantSpiderNetworkTest : public insectnettest::OnlineTest<spidertest::SpiderTest> {
protected:
    // The spiders come back through pointers because the ASSERT macros need a function that
    // returns void. A failed ASSERT leaves only this method, which is why the tests check
    // HasFatalFailure right after the call.
    void MakePair(GiantSpider** owner, GiantSpider** copy) {
        *owner = SettledSpider();
        *copy = SettledSpider(6.0f);
        ASSERT_NE(*owner, nullptr);
        ASSERT_NE(*copy, nullptr);
        m_link.Pair(*owner, *copy, 9);
        // Drops whatever was sent while the pair was set up, so that later counts hold only the
        // test's own events.
        m_link.sent.clear();
    }
    // Hands the payload items to the spider as one event.
    static void Receive(GiantSpider& spider, std::initializer_list<int64_t> items) {
        // The first item is the event's kind and the rest its payload, in the order ReceiveEvent
        // reads them. Events with floats or vectors are written out by hand in the tests.
        tpk::SerialStream stream;
        for (int64_t item : items) stream.WriteInt64(item);
        // A second stream over the written bytes starts reading at the first item.
        tpk::SerialStream read(stream.Data(), stream.Size());
        spider.ReceiveEvent(read);
    }
};

// Each case puts a fresh spider into a running action, hands it one event and looks whether that
// action is still running. Death outranks the three events tried on it, and a flinch outranks a
// leap start but can break a leap's flight.
TEST_F(GiantSpiderNetworkTest, ReceivedActionsInterruptOnlyActionsOfNoHigherPrecedence) {
    GiantSpider *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        GiantSpider::SpiderAction running;
        int64_t kind;
        bool taken;
    };
    const Case kCases[] = {
        {"dead ignores a flinch", &GiantSpider::ActionDead, GiantSpider::kFlinchEvent, false},
        {"dead ignores a leap", &GiantSpider::ActionDead, GiantSpider::kLeapEvent, false},
        {"dead ignores a blow", &GiantSpider::ActionDead, GiantSpider::kBlownEvent, false},
        {"a leap's flight takes a flinch", &GiantSpider::ActionJumpLoop, GiantSpider::kFlinchEvent, true},
        {"a flinch ignores a leap start", &GiantSpider::ActionFlinch, GiantSpider::kLeapStartEvent, false},
        {"a leap start takes a leap", &GiantSpider::ActionJumpStart, GiantSpider::kLeapEvent, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider(-8.0f);
        ASSERT_NE(spider, nullptr);
        // Pairs the owner with this case's spider in place of the copy from MakePair, which the
        // test doesn't use further.
        m_link.Pair(owner, spider, 9);
        spider->spiderAgent.ChangeAction(c.running);
        // Makes sure the action really runs before the event arrives; otherwise the check after it
        // would say nothing about precedence.
        ASSERT_TRUE(spider->IsRunningSpider(c.running));
        if (c.kind == GiantSpider::kLeapEvent) {
            tpk::SerialStream stream;
            stream.WriteInt(GiantSpider::kLeapEvent);
            // The leap's payload is its velocity, here 20 up and 10 forward.
            stream.WriteVector3Half({0.0f, 20.0f, 10.0f, 0.0f});
            tpk::SerialStream read(stream.Data(), stream.Size());
            spider->ReceiveEvent(read);
        } else if (c.kind == GiantSpider::kBlownEvent) {
            tpk::SerialStream stream;
            stream.WriteInt(GiantSpider::kBlownEvent);
            stream.WriteFloat(5.0f);
            // An impulse ring follows the float in a blow; this zero byte takes its place, so the
            // blow brings no body hits.
            stream.WriteInt8(0);
            tpk::SerialStream read(stream.Data(), stream.Size());
            spider->ReceiveEvent(read);
        } else {
            Receive(*spider, {c.kind});
        }
        // Only the end of the old action is checked, not which action took over.
        EXPECT_EQ(spider->IsRunningSpider(c.running), !c.taken);
        // The next case settles its spider at the same spot, so this one has to be gone by then.
        spider->Remove();
        Frames(1);
    }
    (void)copy;
}

// Three stages: the AI's first action reaches the copy, a later switch brings the timer, attack
// distance and seed along, and events an owner or copy must refuse leave the AI where it was.
TEST_F(GiantSpiderNetworkTest, TheOwnersAiEventsPutTheCopysAiInStepAndAnOwnerIgnoresThem) {
    GiantSpider *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    // Both run their AI at the same strength, so a difference between them can't come from the
    // setup.
    for (GiantSpider* spider : {owner, copy}) {
        spider->aiStrength = 10.0f;
        spider->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    }
    Frames(1);
    // The owner's AI entered its first action and told the copy.
    std::vector<int64_t> kinds = SentKinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), GiantSpider::kAiActionEvent), kinds.end());
    m_link.Deliver();
    EXPECT_EQ(copy->aiAgent.GetCurrentActionIndex(), owner->aiAgent.GetCurrentActionIndex());

    // The owner switches to the chase: the copy follows from the owner's state.
    owner->aiAgent.ChangeAction(&GiantSpider::AiChase);
    // A value of the test's own, so that the match with the owner's seed below has to come from
    // the delivered event.
    copy->seed2 = 77;
    m_link.Deliver();
    EXPECT_TRUE(copy->IsRunningAi(&GiantSpider::AiChase));
    // Compared straight after Deliver, with no step between, since a step would let each spider's
    // AI move its own values on.
    EXPECT_EQ(copy->actionTimer, owner->actionTimer);
    EXPECT_EQ(copy->attackDistance, owner->attackDistance);
    EXPECT_EQ(copy->seed2, owner->seed2);

    // An owner takes no AI event from a peer; a copy takes no action index
    // past its registered actions.
    struct Case {
        const char* name;
        bool toOwner;
        std::vector<int64_t> items;
    };
    const Case kCases[] = {
        {"an action to the owner", true, {GiantSpider::kAiActionEvent, 0, 5, 0}},
        {"a wander seed to the owner", true, {GiantSpider::kWanderSeedEvent, 5, 3}},
        {"a leap start to the owner", true, {GiantSpider::kLeapStartEvent}},
        {"an action index past the table", false, {GiantSpider::kAiActionEvent, 9, 5, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = c.toOwner ? owner : copy;
        // Taken anew for each case, so a case is measured against the state just before its own
        // event.
        const uint8_t action = spider->aiAgent.GetCurrentActionIndex();
        const uint64_t seed = spider->seed2;
        tpk::SerialStream stream;
        for (int64_t item : c.items) stream.WriteInt64(item);
        tpk::SerialStream read(stream.Data(), stream.Size());
        spider->ReceiveEvent(read);
        EXPECT_EQ(spider->aiAgent.GetCurrentActionIndex(), action);
        // A leap start would show in the body's action and not in the AI's index, so it needs its
        // own check.
        EXPECT_FALSE(spider->IsRunningSpider(&GiantSpider::ActionJumpStart));
        if (c.toOwner) {
            EXPECT_EQ(spider->seed2, seed);
        }
    }
}

// OnlinePreStep is called directly, without scene steps, so the pacing is counted in these calls
// alone. Flinches are marked at steps 0 and 10, and over 40 steps just one is sent: the second
// falls in the pause after the first.
TEST_F(GiantSpiderNetworkTest, LightModeSendsOneFlinchOfTwoCloseOnesAndABlowAtOnce) {
    GiantSpider *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    owner->lightSyncMode = 1;
    DamageInfo flinch;
    flinch.amount = 1.0f;
    std::vector<int64_t> kinds;
    for (int32_t step = 0; step < 40; ++step) {
        if (step == 0 || step == 10) owner->MarkReaction(flinch, GiantSpider::kReactionFlinch);
        owner->OnlinePreStep();
    }
    kinds = SentKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), GiantSpider::kFlinchEvent), 1);
    EXPECT_EQ(m_link.syncPeriods[owner], GiantSpider::kLightSyncPeriod);
    m_link.sent.clear();
    // Forty steps after the first flinch the pause is over, so this one goes out and starts a new
    // pause for the blow to break through.
    owner->MarkReaction(flinch, GiantSpider::kReactionFlinch);
    owner->OnlinePreStep();
    DamageInfo blast;
    blast.radius = 4.0f;
    owner->MarkReaction(blast, GiantSpider::kReactionBlown);
    owner->OnlinePreStep();
    kinds = SentKinds();
    // An ASSERT, because the next line reads the second element.
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[1], GiantSpider::kBlownEvent) << "a blow goes within the flinch's pause";
}

// The throw travels as an event, but getting up travels in the regular state record, through a
// wake-up counter. The test goes through both ways and then sends the copy a blow with a bad body
// index.
TEST_F(GiantSpiderNetworkTest, ABlowOnTheOwnerThrowsTheCopyAndItGetsUpWithTheOwner) {
    GiantSpider *owner, *copy;
    MakePair(&owner, &copy);
    ASSERT_FALSE(HasFatalFailure());
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 6.0f;
    blast.position = owner->GetPosition();
    owner->OnStagger(blast);
    ASSERT_TRUE(owner->IsRunningSpider(&GiantSpider::ActionBlown));
    owner->OnlinePreStep();
    // Exactly one event may be waiting, so the blow isn't sent twice or together with a flinch.
    ASSERT_EQ(m_link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsRunningSpider(&GiantSpider::ActionBlown));
    EXPECT_EQ(copy->ragdollStarted, owner->ragdollStarted);

    // The owner gets up: its state byte counts the wake-up and the copy rises.
    owner->spiderAgent.ChangeAction(&GiantSpider::ActionWakeUp);
    EXPECT_EQ(owner->spiderNet.wakeCounter, 1);
    tpk::SerialStream record;
    owner->serializeCounter = 5;
    ASSERT_TRUE(owner->Serialize(record));
    tpk::SerialStream read(record.Data(), record.Size());
    // The copy has seen no wake-up yet, so the record's count of 1 is news to it and makes it
    // rise.
    ASSERT_TRUE(copy->Deserialize(read));
    EXPECT_TRUE(copy->IsRunningSpider(&GiantSpider::ActionWakeUp));
    EXPECT_EQ(copy->spiderNet.wakeCounter, 1);

    // A peer's ring naming a body outside the ragdoll is skipped (traced).
    tpk::SerialStream blow;
    blow.WriteInt(GiantSpider::kBlownEvent);
    blow.WriteFloat(0.0f);
    net::ImpulseRing ring;
    // Body 500 is far past the ragdoll's bodies, so this hit has nothing to push.
    ring.AddBodyHit(500, copy->GetPosition(), {0.0f, 0.0f, 10.0f, 0.0f}, copy->GetPosition());
    ring.Write(blow);
    tpk::SerialStream in(blow.Data(), blow.Size());
    // Has to exist before ReceiveEvent runs, or the message would not be captured.
    testsupport::TraceCapture trace;
    copy->ReceiveEvent(in);
    EXPECT_TRUE(trace.Contains("outside the ragdoll"));
    // Only the bad hit is dropped. The blow itself still counts and throws the copy out of its
    // wake-up.
    EXPECT_TRUE(copy->IsRunningSpider(&GiantSpider::ActionBlown));
}

}  // namespace giant_spider_network_test
