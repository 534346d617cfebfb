// The sample data's carrier saucers (the files the sample-data builder
// makes with the data kit) in the nests' headless scene: the hatch and drop
// cycle driven by the model's own clip events, which hits count, the
// periodic record and the events, the 301's damage reaction and crash, and
// the 401's warp-in and lights.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/data/SerialStream.h"
#include "game/enemies/flyers/carrier/UfoCarrier301.h"
#include "game/enemies/flyers/carrier/UfoCarrier401.h"
#include "game/objects/GameNetworkLink.h"
#include "script/mission/SpawnSetting.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tests/support/NanStack.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/UfoCarrierData.h"

namespace ufo_carrier_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Keeps the object events sent, by code.
class EventLog : public GameNetworkLink {
public:
    // Reading moves a stream's position and the payload is const, so the code is read from a copy.
    // The payload is kept whole in last, so that a test can hand it to another carrier's
    // ReceiveEvent.
    void SendObjectEvent(GameObjectBase&, const tpk::SerialStream& payload, bool) override {
        tpk::SerialStream copy(payload);
        codes.push_back(static_cast<int32_t>(copy.ReadInt()));
        last = tpk::SerialStream(payload);
    }
    int32_t Count(int32_t code) const { return static_cast<int32_t>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int32_t> codes;
    tpk::SerialStream last;
};

class UfoCarrierTest : public nesttest::NestTest {
protected:
    // The files are written before the archive is requested, and Flush finishes the load before a
    // test makes its first carrier. The event log is connected last, once the scene stands.
    void SetUp() override {
        NestTest::SetUp();
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoCarrierEntries>());
        WriteFiles({sampledata::ArchiveEntry("Shader/DX11", "lit_glow.tpo", datakit::WriteGlowModelEffect())});
        m_manager->RequestLoad(u"app:/object/UfoCarrier.rab", 4, 0);
        m_manager->Flush();
        SetGameNetworkLink(&m_events);
    }
    // The link is cleared first because m_events belongs to this fixture and must not be called
    // once it is gone. The floors leave the physics world before the base class takes that world
    // down.
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        m_floors.Clear();
        NestTest::TearDown();
    }
    // Builds the parameter file for the wanted kind, leaving out the keys in drop, and makes a
    // carrier from it. Each call overwrites the same file, so one test can make carriers with
    // different parameters one after the other.
    template <typename T = UfoCarrier301>
    T* MakeCarrier(float y = 0.0f, const std::vector<std::u16string>& drop = {}) {
        const char16_t* name = std::is_same_v<T, UfoCarrier401> ? u"UfoCarrier401" : u"UfoCarrier301";
        Write("KITCARRIER.TPO", sampledata::UfoCarrierParameters(name, drop));
        T* carrier = Make<T>(u"app:/kitcarrier.tpo", 0.0f, y, 0.0f);
        if (carrier) {
            carrier->SetTeam(2, true);
            // With 1000 durability the tests' hits of 1 or 10 never kill, and a hit of 1e9 does.
            carrier->durability = carrier->maxDurability = 1000.0f;
        }
        return carrier;
    }
    // The condition is tested before each step, so one that already holds returns true with 0
    // steps and no frame run. After the last allowed step it is tested once more. The count in
    // steps is the number of frames run by this call.
    bool StepUntil(const std::function<bool()>& done, int32_t limit, int32_t* steps = nullptr) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) {
                if (steps) *steps = i;
                return true;
            }
            Frames(1);
        }
        if (steps) *steps = limit;
        return done();
    }
    // Online: a driving carrier and a network copy.
    std::pair<UfoCarrier301*, UfoCarrier301*> OnlinePair() {
        // Both carriers are made as drivers in online mode, and the second becomes a copy only
        // afterwards through its flag. Tests clear the event log after this call so that only
        // later events count.
        m_data.online = true;
        UfoCarrier301* driver = MakeCarrier();
        UfoCarrier301* copy = MakeCarrier();
        if (copy) copy->networkFlags = GameObjectBase::kNetworkRemoteCopy;
        return {driver, copy};
    }
    static bool Command(UfoCarrier* carrier, int32_t command) {
        return carrier->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    }
    static SpawnSetting Batch(int32_t count, int32_t interval) {
        SpawnSetting setting = Setting(count, interval);
        // With kind 1 a single trigger releases the whole count: Batch(2, 30) ends with one
        // trigger and two objects, and then no further wave follows.
        setting.kind = 1;
        return setting;
    }
    // Delivers the hit through the damage message, so the carrier's own test for damageable hits
    // decides whether it counts. The body is looked up by its name in the ragdoll.
    static void Hit(UfoCarrier* carrier, const char16_t* body, float amount, uint16_t flags = 0) {
        DamageInfo hit = walkertest::HitOnBody(carrier->Ragdoll(), body, amount);
        hit.flags = flags;
        carrier->DeliverMessage(DamageInfo::kMessage, &hit);
    }
    // The floor builder writes its files through the fixture's Write and adds the floor to the
    // scene's physics world. TearDown clears it again.
    void AddFloor(float y) {
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(), y);
    }

    EventLog m_events;
    walkertest::Floors m_floors;
};

TEST_F(UfoCarrierTest, TheSampleCarrierIsBuiltFromItsFiles) {
    UfoCarrier301* carrier = MakeCarrier();
    ASSERT_NE(carrier, nullptr);
    EXPECT_FALSE(carrier->IsBroken());
    EXPECT_GE(carrier->MainLayerIndex(), 0);
    EXPECT_EQ(carrier->CoreBody(), carrier->Ragdoll().FindBodyIndexByRigidBodyName(u"core"));
    EXPECT_GE(carrier->CoreBody(), 0);
    EXPECT_EQ(carrier->openingLead, static_cast<int32_t>(sampledata::kCarrierOpenLead));
    EXPECT_EQ(carrier->closeInterval, sampledata::kCarrierCloseInterval);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateClosed));
    EXPECT_EQ(carrier->damageWindow, 0);
    EXPECT_GE(carrier->TrackBase(), 0);
    // The generator is the carrier's only child, so index 1 already returns null.
    EXPECT_EQ(carrier->GetChild(0), &carrier->generator);
    EXPECT_EQ(carrier->GetChild(1), nullptr);
    // The sway hangs its point one unit under the carrier.
    EXPECT_FLOAT_EQ(carrier->Sway().Motion().anchor.y, 0.0f);
    EXPECT_FLOAT_EQ(carrier->Sway().Motion().current.y, -1.0f);
}

TEST_F(UfoCarrierTest, AMissingKeyIsTracedAndTheCarrierRemovesItself) {
    // Each key is left out in turn. Make still returns a carrier; the failure shows in IsBroken,
    // in the trace that names the key, and in the removal that follows.
    for (const char16_t* key : {u"UfoCarrier_CorePartsName", u"mech_damage_effect", u"animation_model"}) {
        testsupport::TraceCapture trace;
        UfoCarrier301* carrier = MakeCarrier(0.0f, {key});
        ASSERT_NE(carrier, nullptr);
        EXPECT_TRUE(carrier->IsBroken());
        EXPECT_TRUE(trace.Contains(tpk::text::Utf16ToUtf8(key).c_str()));
        // The handle keeps the object alive through the two frames, so that IsRemoving can still
        // be read after the carrier has removed itself.
        const xgs::game::SceneObjectHandle held = carrier->LockSelf();
        Frames(2);
        EXPECT_TRUE(carrier->IsRemoving());
    }
}

TEST_F(UfoCarrierTest, WithoutASettingTheHatchStaysClosedUntilCommand64ForcesItOpen) {
    UfoCarrier301* carrier = MakeCarrier();
    ASSERT_NE(carrier, nullptr);
    // Far longer than an opening would need, so a hatch that opened without a generator setting
    // would show here.
    Frames(200);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateClosed));
    EXPECT_EQ(carrier->hatchOpenings, 0);
    EXPECT_TRUE(Command(carrier, UfoCarrier::kCommandForceOpen));
    Frames(1);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateOpening));
    // The open clip's event opens the damage window a third of the way in.
    ASSERT_TRUE(StepUntil([&] { return carrier->damageWindow != 0; }, 60));
    ASSERT_TRUE(StepUntil([&] { return carrier->IsHatch(&UfoCarrier::StateOpen); }, 60));
    // Forced open, every open step with the start delay run out triggers the generator.
    const int32_t before = carrier->triggers;
    Frames(10);
    EXPECT_EQ(carrier->triggers, before + 10);
    // This is well past the point where a finished wave would have closed the hatch; hatchOpenings
    // stays at 1, so it did not close and open again in between either.
    Frames(300);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateOpen)) << "forced open, it never closes";
    EXPECT_EQ(carrier->hatchOpenings, 1);
}

TEST_F(UfoCarrierTest, AWaveOpensTheHatchOnceAndClosingStartsCloseIntervalPlusOneStepsAfterIt) {
    UfoCarrier301* carrier = MakeCarrier();
    ASSERT_NE(carrier, nullptr);
    SpawnSetting wave = Batch(2, 30);
    carrier->DeliverMessage(UfoCarrier::kGeneratorSetting, &wave);
    Frames(1);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateOpening));
    // The hatch starts to open one step after the setting arrives, but the generator waits for the
    // clip's own event. Objects would otherwise appear behind a closed hatch.
    EXPECT_EQ(carrier->generator.spawnTotal, 0) << "nothing leaves before the clip's spawn event";
    ASSERT_TRUE(StepUntil([&] { return carrier->generator.spawnTotal > 0; }, 80));
    EXPECT_EQ(carrier->triggers, 1);
    int32_t finished = 0;
    ASSERT_TRUE(StepUntil([&] { return carrier->generator.waveFinished; }, 200));
    EXPECT_EQ(carrier->generator.spawnTotal, 2);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateOpen));
    // Counting starts at the frame where waveFinished was first seen, so finished holds the steps
    // between the end of the wave and the start of closing.
    ASSERT_TRUE(StepUntil([&] { return carrier->IsHatch(&UfoCarrier::StateClosing); }, 400, &finished));
    EXPECT_EQ(finished, sampledata::kCarrierCloseInterval + 1);
    ASSERT_TRUE(StepUntil([&] { return carrier->IsHatch(&UfoCarrier::StateClosed); }, 80));
    EXPECT_EQ(carrier->damageWindow, 0) << "the close clip's event shuts the window";
    // Long enough for a second opening to show; the counters below then prove that neither the
    // hatch nor the generator started again.
    Frames(300);
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateClosed)) << "the batch is done: the hatch stays shut";
    EXPECT_EQ(carrier->hatchOpenings, 1);
    EXPECT_EQ(carrier->generator.spawnTotal, 2);
}

// The next wave's hatch opens in the step whose start delay left is the
// opening lead itself, not one step later.
TEST_F(UfoCarrierTest, TheHatchOpensForTheNextWaveWhenTheStartDelayLeftEqualsTheLead) {
    UfoCarrier301* carrier = MakeCarrier();
    ASSERT_NE(carrier, nullptr);
    // One object a wave, the next wave long after the hatch has closed.
    SpawnSetting waves = Setting(1, 30);
    // The delay covers the closing wait, the closing clip and the opening lead with time to spare.
    // The hatch is thus fully closed when the next wave comes near, and its opening can be timed
    // from the closed state.
    waves.waveDelay = carrier->openingLead + sampledata::kCarrierCloseInterval + 300;
    carrier->DeliverMessage(UfoCarrier::kGeneratorSetting, &waves);
    ASSERT_TRUE(StepUntil([&] { return carrier->generator.waveFinished; }, 300)) << "the first wave";
    ASSERT_TRUE(StepUntil([&] { return carrier->IsHatch(&UfoCarrier::StateClosed); }, 400));
    ASSERT_GT(carrier->generator.GetStartDelay(), carrier->openingLead) << "closed before the next is due";
    // The hatch reads the delay before the generator counts it down.
    int32_t read = -1;
    // The lambda runs before each frame and stores the delay only while the hatch is closed. When
    // it finds the hatch opening, read still holds the value from just before the step that opened
    // it.
    ASSERT_TRUE(StepUntil([&] {
        if (!carrier->IsHatch(&UfoCarrier::StateClosed)) return true;
        read = carrier->generator.GetStartDelay();
        return false;
    }, 600));
    EXPECT_TRUE(carrier->IsHatch(&UfoCarrier::StateOpening));
    EXPECT_EQ(read, carrier->openingLead);
    EXPECT_EQ(carrier->hatchOpenings, 2);
}

TEST_F(UfoCarrierTest, HitsCountOnlyOnTheCoreInsideTheDamageWindowUnlessForced) {
    UfoCarrier301* carrier = MakeCarrier();
    ASSERT_NE(carrier, nullptr);
    struct Case {
        uint8_t window;
        const char16_t* body;
        uint16_t flags;
        bool counted;
    };
    // The first two cases each miss one condition: the core with the window shut, then the hull
    // with it open. The third misses both but carries flag 0x40, which overrides them. The last
    // meets both without the flag.
    const Case cases[] = {
        {0, u"core", 0, false}, {1, u"hull", 0, false}, {0, u"hull", 0x40, true}, {1, u"core", 0, true}};
    for (const Case& c : cases) {
        // The window is set by hand, so no clip has to play and each case stands alone.
        carrier->damageWindow = c.window;
        const float before = carrier->durability;
        Hit(carrier, c.body, 10.0f, c.flags);
        EXPECT_EQ(carrier->durability < before, c.counted)
            << "window " << int(c.window) << " flags " << c.flags << " body " << tpk::text::Utf16ToUtf8(c.body);
    }
    // A hit without parts compares body -1 with the core.
    carrier->damageWindow = 1;
    DamageInfo bare;
    bare.amount = 10.0f;
    // Even with the window open, a hit that names no body is refused, because -1 is never the
    // core's index.
    EXPECT_FALSE(carrier->IsDamageable(bare));
}

TEST_F(UfoCarrierTest, TheRecordGoesEverySixtiethCallWithTheHeadingEveryHundredAndTwentieth) {
    m_data.online = true;
    UfoCarrier301* first = MakeCarrier();
    UfoCarrier301* second = MakeCarrier();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Different starting counters spread the records of several carriers over different steps
    // instead of sending them all at once.
    EXPECT_NE(first->syncCounter, second->syncCounter) << "made one after the other, they start apart";
    int32_t written = 0;
    for (int32_t i = 0; i < 240; ++i) {
        tpk::SerialStream stream;
        const bool wrote = first->Serialize(stream);
        // The counter is read after the call, so it already includes it. Any 240 calls in a row
        // pass four multiples of 60, whatever the start, which gives the four records expected
        // below.
        const int32_t c = first->syncCounter;
        EXPECT_EQ(wrote, c % 60 == 0) << c;
        if (!wrote) {
            EXPECT_EQ(stream.Size(), 0u);
            continue;
        }
        ++written;
        tpk::SerialStream read(stream);
        // The leading value tells what follows: 1 for the position alone, 3 when the heading comes
        // with it. A counter of 180 gives 1, one of 240 gives 3.
        EXPECT_EQ(read.ReadInt(), c % 120 == 0 ? 3 : 1) << c;
    }
    EXPECT_EQ(written, 4);
    // A copy writes nothing; it takes the driver's position and heading.
    second->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    // The loop below calls Serialize until a record with the heading comes out. It takes a new
    // stream after each miss, so record ends up holding just that one record.
    tpk::SerialStream record;
    first->angles.y = first->targetAngles.y = 0.5f;
    while (!first->Serialize(record) || first->syncCounter % 120 != 0) record = tpk::SerialStream();
    tpk::SerialStream nothing;
    // 120 calls pass every place in the cycle, so the silence comes from the copy's flag and not
    // from where its counter happened to stand.
    for (int32_t i = 0; i < 120; ++i) EXPECT_FALSE(second->Serialize(nothing));
    tpk::SerialStream received(record);
    second->Deserialize(received);
    EXPECT_FLOAT_EQ(second->targetAngles.y, 0.5f);
    // The cut-short record changes nothing.
    tpk::SerialStream cut;
    // The leading 3 promises position and heading, but no bytes follow. The copy must notice this
    // and keep its old heading of 0.5 rather than take a value that was never sent.
    cut.WriteInt8(3);
    tpk::SerialStream cutRead(cut);
    second->Deserialize(cutRead);
    EXPECT_FLOAT_EQ(second->targetAngles.y, 0.5f);
}

TEST_F(UfoCarrierTest, ARouteTargetGoneIsAnnouncedOnceAndACopyFollowsTheAnnouncedPosition) {
    auto [driver, copy] = OnlinePair();
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(copy, nullptr);
    // Only the flag is set, without giving a route. The driver clears it within the 30 frames and
    // sends exactly one route event, not one a step.
    driver->hasTarget = 1;
    m_events.codes.clear();
    Frames(30);
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventRoute), 1) << "a still target goes once";
    EXPECT_EQ(driver->hasTarget, 0);
    // The copy takes the event and is pulled 7 % of the way a step.
    tpk::SerialStream event;
    // The event's layout is the code, the flag for having a target, the target at x = 40 and the
    // position to be pulled to at x = 20.
    event.WriteInt8(3);
    event.WriteInt8(1);
    event.WriteVector3Half({40.0f, 0.0f, 0.0f, 1.0f});
    event.WriteVector3Half({20.0f, 0.0f, 0.0f, 1.0f});
    tpk::SerialStream received(event);
    copy->ReceiveEvent(received);
    EXPECT_EQ(copy->hasTarget, 1);
    EXPECT_FLOAT_EQ(copy->announcedTarget.x, 40.0f);
    // The start is read after the event, because only SyncStep moves the copy. From x = 0 one step
    // goes 20 x 0.07 = 1.4, towards the announced position and not towards the target.
    const float x = copy->GetPosition().x;
    copy->SyncStep();
    EXPECT_NEAR(copy->GetPosition().x, x + (20.0f - x) * 0.07f, 1e-4f);
    // The driver takes no such event.
    tpk::SerialStream again(event);
    // Reading used up the first stream, so the driver gets a fresh one; its refusal is then not
    // caused by an empty stream.
    driver->ReceiveEvent(again);
    EXPECT_EQ(driver->hasTarget, 0);
}

TEST_F(UfoCarrierTest, TheHatchEventSwitchesACopyOnlyWhenTheSwitchIsAllowed) {
    auto [driver, copy] = OnlinePair();
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(copy, nullptr);
    m_events.codes.clear();
    Command(driver, UfoCarrier::kCommandForceOpen);
    Frames(1);
    ASSERT_EQ(m_events.Count(UfoCarrier::kEventHatch), 1);
    // The copy is fed the bytes the driver really sent, which checks the writing and the reading
    // of the event against each other.
    tpk::SerialStream open(m_events.last);
    copy->ReceiveEvent(open);
    EXPECT_TRUE(copy->IsHatch(&UfoCarrier::StateOpening));
    // The argument is the wanted direction, true for open. A hatch that is already opening refuses
    // a second opening but may still be told to close.
    EXPECT_FALSE(copy->CanSwitchHatch(true));
    EXPECT_TRUE(copy->CanSwitchHatch(false));
    copy->durability = 0.0f;
    EXPECT_FALSE(copy->CanSwitchHatch(false)) << "a dead carrier switches nothing";
}

TEST_F(UfoCarrierTest, Carrier301SendsTheDamageEventAtMostOncePerEightySteps) {
    m_data.online = true;
    UfoCarrier301* carrier = MakeCarrier();
    ASSERT_NE(carrier, nullptr);
    carrier->damageWindow = 1;
    m_events.codes.clear();
    Hit(carrier, u"core", 1.0f);
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventDamage), 1);
    // Sixteen bursts, one every 5 steps from step 1 on, put the last at step 76. That is just
    // short of the 80 steps between events, and the later checks use this gap.
    EXPECT_EQ(carrier->BurstCount(), 16);
    EXPECT_EQ(carrier->damageCues, 1);
    Frames(11);
    EXPECT_EQ(carrier->Bursts(), 3) << "one burst every 5 steps: steps 1, 6 and 11";
    // Forty steps after the hit the bursts are about half done, so the next hit falls in the
    // middle of them.
    Frames(29);
    const int32_t left = carrier->BurstCount();
    Hit(carrier, u"core", 1.0f);
    EXPECT_EQ(carrier->BurstCount(), left) << "a hit during the bursts restarts nothing";
    EXPECT_EQ(carrier->damageCues, 1);
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventDamage), 1);
    ASSERT_TRUE(StepUntil([&] { return carrier->BurstCount() == 0; }, 100));
    EXPECT_EQ(carrier->Bursts(), 16);
    // The bursts have ended a few steps before the cooldown, which lets the next hit show that cue
    // and event are limited separately.
    EXPECT_GT(carrier->DamageCooldown(), 0);
    Hit(carrier, u"core", 1.0f);
    EXPECT_EQ(carrier->damageCues, 2) << "bursts over: the cue plays again";
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventDamage), 1) << "within 80 steps of the last event";
    // The second round of bursts outlasts the rest of the cooldown, so the next hit brings both a
    // cue and an event.
    ASSERT_TRUE(StepUntil([&] { return carrier->BurstCount() == 0; }, 100));
    Hit(carrier, u"core", 1.0f);
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventDamage), 2);
    EXPECT_EQ(carrier->damageCues, 3);
    // The peers' event plays the cue only between bursts.
    tpk::SerialStream event;
    event.WriteInt8(4);
    // Each delivery reads its own copy of the event, since a stream that has been read is at its
    // end.
    tpk::SerialStream during(event);
    carrier->ReceiveEvent(during);
    EXPECT_EQ(carrier->damageCues, 3);
    ASSERT_TRUE(StepUntil([&] { return carrier->BurstCount() == 0; }, 100));
    tpk::SerialStream after(event);
    carrier->ReceiveEvent(after);
    EXPECT_EQ(carrier->damageCues, 4);
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventDamage), 2) << "a received event is not sent on";
}

TEST_F(UfoCarrierTest, Carrier301FallingWithoutContactImpactsSixtyFiveSecondsAfterTheCrashStart) {
    // At this height, with no floor in the scene, nothing can be touched, so the impact can come
    // from the time limit alone.
    UfoCarrier301* carrier = MakeCarrier(5000.0f);
    ASSERT_NE(carrier, nullptr);
    SpawnSetting wave = Batch(2, 30);
    carrier->DeliverMessage(UfoCarrier::kGeneratorSetting, &wave);
    // Five steps bring the hatch into the middle of its opening, so the death interrupts a running
    // clip.
    Frames(5);
    ASSERT_TRUE(carrier->IsHatch(&UfoCarrier::StateOpening));
    carrier->damageWindow = 1;
    Hit(carrier, u"core", 1e9f);
    ASSERT_TRUE(carrier->IsCrash(&UfoCarrier::StateCrashStart));
    EXPECT_TRUE(carrier->CrashStarted());
    EXPECT_EQ(carrier->flightMode, UfoCarrier::kFalling);
    EXPECT_LT(carrier->fallTilt.y, 0.0f);
    const float tilt = std::sqrt(carrier->fallTilt.x * carrier->fallTilt.x + carrier->fallTilt.z * carrier->fallTilt.z);
    // The sideways part of the tilt is 0.0005 times the sine of an angle between 36 and 54
    // degrees, so between about 0.00029 and 0.00040. The small margin allows for float rounding.
    EXPECT_GE(tilt, 0.0005f * std::sin(0.6283185f) - 1e-6f);
    EXPECT_LE(tilt, 0.0005f * std::sin(0.9424779f) + 1e-6f);
    const xgl::anm::CASController::Layer* layer = carrier->Model().Controller().GetLayer(carrier->MainLayerIndex());
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->speed, 0.0f) << "the hatch freezes where it is";
    int32_t steps = 0;
    ASSERT_TRUE(StepUntil([&] { return carrier->IsCrash(&UfoCarrier::StateFalling); }, 400, &steps));
    EXPECT_NEAR(steps, 301, 2);
    // The probe is in the physics world only while the carrier falls: it is there from this state
    // on and gone again at the impact.
    EXPECT_TRUE(carrier->IsProbeInWorld());
    const float vy = carrier->velocity.y;
    Frames(1);
    // The pull of 0.001 is taken off first and the damping applied to the result. From rest, one
    // step gives -0.001 x 0.99 = -0.00099.
    EXPECT_NEAR(carrier->velocity.y, (vy - 0.001f) * 0.99f, 1e-6f);
    ASSERT_TRUE(StepUntil([&] { return carrier->IsCrash(&UfoCarrier::StateImpact); }, 4000, &steps));
    // The count restarts with each StepUntil, so the 301 steps of the crash start and the single
    // frame above are added back: 302 + about 3598 = 3900 steps, or 65 seconds at 60 steps a
    // second.
    EXPECT_NEAR(steps + 302, 65 * 60, 5);
    EXPECT_FALSE(carrier->IsProbeInWorld());
    EXPECT_EQ(carrier->Impacts(), 1);
    EXPECT_FALSE(carrier->IsHatch(&UfoCarrier::StateClosing)) << "killed opening, it never closes";
    // The handle keeps the wreck readable past its own removal.
    const xgs::game::SceneObjectHandle held = carrier->LockSelf();
    // The two waits bracket the removal between 238 and 242 steps after the impact, about four
    // seconds.
    Frames(238);
    EXPECT_FALSE(carrier->IsRemoving());
    Frames(4);
    EXPECT_TRUE(carrier->IsRemoving());
}

TEST_F(UfoCarrierTest, Carrier301TouchingTheFloorImpactsAtOnceAndTheKillMessageLeavesTheTeam) {
    AddFloor(0.0f);
    UfoCarrier301* carrier = MakeCarrier(60.0f);
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(carrier->DeliverMessage(UfoCarrier::kKillMessage, nullptr));
    EXPECT_FLOAT_EQ(carrier->durability, 0.0f);
    EXPECT_EQ(carrier->GetTeam(), kNoTeam);
    // CrashStarted reports a death by damage only. The kill message runs through the same crash
    // states but leaves this false, and the 401's lights depend on the difference.
    EXPECT_FALSE(carrier->CrashStarted()) << "killed by message, not by damage";
    ASSERT_TRUE(carrier->IsCrash(&UfoCarrier::StateCrashStart));
    EXPECT_TRUE(carrier->DeliverMessage(UfoCarrier::kKillMessage, nullptr));
    EXPECT_TRUE(carrier->IsCrash(&UfoCarrier::StateCrashStart)) << "a second kill changes nothing";
    // The limit of 3600 steps ends before the 3900 of a fall without contact, so an impact found
    // here must come from the floor.
    ASSERT_TRUE(StepUntil([&] { return carrier->IsCrash(&UfoCarrier::StateImpact); }, 60 * 60));
    EXPECT_EQ(carrier->flightMode, UfoCarrier::kCrashed);
    EXPECT_LT(carrier->GetPosition().y, 30.0f) << "the probe of 25 touches the floor";
}

TEST_F(UfoCarrierTest, Carrier401WarpsInUnseenForFourSecondsThenGrowsSpinning) {
    UfoCarrier401* carrier = MakeCarrier<UfoCarrier401>();
    ASSERT_NE(carrier, nullptr);
    ASSERT_GT(carrier->Ragdoll().GetBodyCount(), 0u);
    EXPECT_TRUE(Command(carrier, UfoCarrier401::kCommandWarpIn));
    // During the warp every ragdoll body is switched off, so an unseen carrier can be neither hit
    // nor bumped into. The bodies return to keyframed mode once the hatch state is closed again.
    ASSERT_TRUE(carrier->IsVariant(&UfoCarrier401::StateWarpIn));
    for (size_t i = 0; i < carrier->Ragdoll().GetBodyCount(); ++i)
        EXPECT_EQ(carrier->Ragdoll().GetBody(i).mode, RagdollController::kModeNone);
    EXPECT_FALSE(carrier->CanSwitchHatch(false)) << "no close during the warp";
    // 240 steps are the four unseen seconds; one burst every fourth step makes 60.
    Frames(240);
    EXPECT_FLOAT_EQ(carrier->warpScale, 0.0f);
    EXPECT_EQ(carrier->warpBursts, 60) << "a burst on steps 1, 5, 9 ...";
    const Vector axis = carrier->drawMatrix.GetRow(0);
    EXPECT_NEAR(tpk::mt::Vec3Length(axis), 0.0f, 1e-6f) << "drawn at scale 0";
    // Half size after 120 steps means full size after about 240, so the 200 steps allowed below
    // are enough for the remaining half.
    Frames(120);
    EXPECT_NEAR(carrier->warpScale, 0.5f, 0.01f);
    ASSERT_TRUE(StepUntil([&] { return carrier->IsHatch(&UfoCarrier::StateClosed); }, 200));
    EXPECT_FLOAT_EQ(carrier->warpScale, 1.0f);
    for (size_t i = 0; i < carrier->Ragdoll().GetBodyCount(); ++i)
        EXPECT_EQ(carrier->Ragdoll().GetBody(i).mode, RagdollController::kModeKeyframed);
}

// Steps run where a stack address left behind reads as NaN: the drawn
// frame (the sway's turn of the world's axes, then the warp's scale) is made
// only of what the step computes, flying and at the warp's scale 0.
TEST_F(UfoCarrierTest, TheDrawnFrameStaysFiniteWhateverTheStackHeld) {
    // The flying carrier is checked first and then the warping one. Each is removed and a frame
    // run before the next is made, so the two never share the scene.
    for (const bool warp : {false, true}) {
        UfoCarrier401* carrier = MakeCarrier<UfoCarrier401>();
        ASSERT_NE(carrier, nullptr);
        if (warp) ASSERT_TRUE(Command(carrier, UfoCarrier401::kCommandWarpIn));
        // The result is gathered in a flag and checked only after the run, back on the ordinary
        // stack.
        bool finite = true;
        if (!testsupport::RunOnNanStack([&] {
                for (int32_t step = 0; step < 10; ++step) {
                    Frames(1);
                    for (int32_t r = 0; r < 4; ++r)
                        for (int32_t c = 0; c < 4; ++c) finite = finite && std::isfinite(carrier->drawMatrix.m[r][c]);
                }
            }))
            GTEST_SKIP() << "no stack could be placed";
        EXPECT_TRUE(finite) << (warp ? "warping in" : "flying");
        // Ten steps are still inside the unseen part of the warp, so the first axis has length 0
        // there, against 1 in plain flight.
        EXPECT_NEAR(tpk::mt::Vec3Length(carrier->drawMatrix.GetRow(0)), warp ? 0.0f : 1.0f, 1e-5f);
        carrier->Remove();
        Frames(1);
    }
}

TEST_F(UfoCarrierTest, Carrier401WarpScaleTable) {
    UfoCarrier401* carrier = MakeCarrier<UfoCarrier401>();
    ASSERT_NE(carrier, nullptr);
    struct Case {
        float s;
        float first;  // length of the first two axes
        float third;
        float spin;
    };
    // The first two axes grow as 2 x s up to 1 at s = 0.5. The third lags behind, with 0.0625 and
    // 0.125 in the first half and full length at 8/9. The spin follows 10 x (1 - s) squared: s =
    // 0.25 gives 10 x 0.5625 = 5.625 radians.
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 10.0f},
                          {0.25f, 0.5f, 0.0625f, 5.625f},
                          {0.5f, 1.0f, 0.125f, 2.5f},
                          {8.0f / 9.0f, 1.0f, 1.0f, 10.0f / 81.0f},
                          {0.9990f, 1.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        carrier->warpScale = c.s;
        Matrix draw = tpk::mt::kIdentityMatrix;
        // A position off the origin shows that scale and spin act on the axes only and leave the
        // translation alone.
        draw.SetRow(3, {5.0f, 6.0f, 7.0f, 1.0f});
        carrier->AdjustDrawMatrix(draw);
        EXPECT_NEAR(tpk::mt::Vec3Length(draw.GetRow(0)), c.first, 1e-5f) << c.s;
        EXPECT_NEAR(tpk::mt::Vec3Length(draw.GetRow(1)), c.first, 1e-5f) << c.s;
        EXPECT_NEAR(tpk::mt::Vec3Length(draw.GetRow(2)), c.third, 1e-5f) << c.s;
        EXPECT_FLOAT_EQ(draw.GetRow(3).x, 5.0f);
        // An axis of length 0 has no direction to measure, so the spin is skipped at s = 0.
        if (c.first > 0.0f) {
            // atan2 returns angles between -pi and pi, so the expected spin is brought into the
            // same range: 5.625 becomes about -0.658.
            const float spin = c.spin == 0.0f ? 0.0f : std::atan2(std::sin(c.spin), std::cos(c.spin));
            EXPECT_NEAR(std::atan2(draw.GetRow(0).y, draw.GetRow(0).x), spin, 1e-4f) << c.s;
        }
    }
}

TEST_F(UfoCarrierTest, Carrier401LightsFlareOnHitsAndGoDarkThreeHundredThirtyFourStepsAfterADeathByDamage) {
    UfoCarrier401* carrier = MakeCarrier<UfoCarrier401>(5000.0f);
    ASSERT_NE(carrier, nullptr);
    // The lights must be bound to the model's materials; with no bindings the light values could
    // pass their checks without lighting anything.
    ASSERT_GT(carrier->LightBindingCount(UfoCarrier401::kSurface0), 0);
    ASSERT_GT(carrier->LightBindingCount(UfoCarrier401::kGlass), 0);
    carrier->damageWindow = 1;
    Hit(carrier, u"core", 1.0f);
    EXPECT_FLOAT_EQ(carrier->flare, 3.0f);
    Frames(1);
    // The flare loses 0.05 a step.
    EXPECT_FLOAT_EQ(carrier->flare, 2.95f);
    carrier->lightLevel = 0.5f;
    carrier->ComputeLights();
    // The flare adds before the level multiplies: (0.5 + 2.95) x 0.5.
    EXPECT_NEAR(carrier->LightValue(UfoCarrier401::kSurface0).x, (0.5f + 2.95f) * 0.5f, 1e-5f);
    // The glass leaves the flare out: 0.5 x 10 x 0.5 = 2.5, although the flare still stands at
    // 2.95.
    EXPECT_NEAR(carrier->LightValue(UfoCarrier401::kGlass).x, 0.5f * 10.0f * 0.5f, 1e-5f);
    // The level goes back to full before the kill, because the count of 334 steps to darkness
    // holds from 1.
    carrier->lightLevel = 1.0f;
    Hit(carrier, u"core", 1e9f);
    ASSERT_TRUE(carrier->CrashStarted());
    // A deadly hit flares to 20 instead of the 3 of an ordinary one.
    EXPECT_FLOAT_EQ(carrier->flare, 20.0f);
    // The two waits pin the exact step: some light is left after 333 steps and none after 334.
    Frames(333);
    EXPECT_GT(carrier->lightLevel, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(carrier->lightLevel, 0.0f);
}

TEST_F(UfoCarrierTest, Carrier401KilledByTheMessageKeepsItsLightsAndSendsDamageEventsTwentyStepsApart) {
    m_data.online = true;
    UfoCarrier401* carrier = MakeCarrier<UfoCarrier401>(5000.0f);
    ASSERT_NE(carrier, nullptr);
    carrier->damageWindow = 1;
    m_events.codes.clear();
    Hit(carrier, u"core", 1.0f);
    // Waiting out the bursts is enough here, because this kind's cooldown is over before them; the
    // 301's would still be running.
    ASSERT_TRUE(StepUntil([&] { return carrier->BurstCount() == 0; }, 100));
    Hit(carrier, u"core", 1.0f);
    EXPECT_EQ(m_events.Count(UfoCarrier::kEventDamage), 2) << "the bursts outlast the cooldown of 20";
    carrier->DeliverMessage(UfoCarrier::kKillMessage, nullptr);
    EXPECT_FALSE(carrier->CrashStarted());
    ASSERT_TRUE(carrier->IsCrash(&UfoCarrier::StateCrashStart));
    // 400 steps are more than the 334 a death by damage needs to go dark, so a level of 1 proves
    // that the fade never started.
    Frames(400);
    EXPECT_FLOAT_EQ(carrier->lightLevel, 1.0f);
}

}  // namespace ufo_carrier_test
