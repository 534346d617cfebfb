// The sample mothership with its sample parts (the files the sample-data
// builder makes) in the nests' headless scene: the big cannon's cycle and
// sweep, the cannon's level table, the panels' slide and spin (spares never
// fire) and the hatches' gate, with the mended event checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/data/SerialStream.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother301_BigCannon.h"
#include "game/enemies/motherships/UfoMother301_Cannon.h"
#include "game/enemies/motherships/UfoMother301_Hatch.h"
#include "game/enemies/motherships/UfoMother301_Panel.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoMotherData.h"

namespace ufo_mother301_parts_test {

using Mother = UfoMother301;

// Drives a complete mothership through its weapon and door cycles by mission commands, serialized
// events and direct calls, and reads the result from the parts' public counters and current
// actions. SetUp puts the sample files in place; a test then creates a ship, picks a part by kind
// and index, and advances the scene step by step until the part changes its action. The counts are
// exact, so where a measurement starts matters as much as its length. Parts belong to the ship's
// scene, and the tests hold plain pointers to them.
class UfoMother301PartsTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // An ASSERT that fails in the base SetUp only returns from that function, so without this
        // check the loading below would run on a half-built scene.
        if (HasFatalFailure()) return;
        // The files have to be written before the load request, which looks for the archive by its
        // path.
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoMotherEntries>());
        m_manager->RequestLoad(u"app:/object/UfoMother301.rab", 4, 0);
        m_manager->Flush();
    }
    Mother* MakeMother() { return Make<Mother>(u"app:/object/ufomother301.tpo", 0.0f, 820.0f, 0.0f); }
    // The cast gives null when the live part at this place is not a T, so a test asserts the
    // pointer before using it, and that assertion also checks the part's class.
    template <typename T>
    static T* Part(Mother* mother, int32_t kind, int32_t index) {
        return dynamic_cast<T*>(mother->PartsOfKind(kind).Live(index));
    }
    // Passes the address of its own by-value parameter, which is valid only until DeliverMessage
    // returns.
    static void Command(Mother* mother, int32_t command) { mother->DeliverMessage(GameObjectMessage::MissionCommand, &command); }
    // Asks before it steps, so a condition that already holds costs no step. It runs at most
    // `limit` steps.
    bool StepUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        // The loop ends with a step that has not been looked at yet; this last question covers it.
        return done();
    }
    // Steps until done; the steps it took (-1 past the limit).
    int32_t StepsUntil(const std::function<bool()>& done, int32_t limit) {
        // 0 means the condition held on entry. The bound is inclusive: with a limit of 10 the
        // answers run from 0 to 10. On -1 the scene has moved limit + 1 steps, because the last
        // failed question is still followed by a step.
        for (int32_t i = 0; i <= limit; ++i) {
            if (done()) return i;
            Frames(1);
        }
        return -1;
    }
};

TEST_F(UfoMother301PartsTest, TheSampleShipCarriesItsPartsOfTheRightKinds) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    EXPECT_EQ(mother->GetChildCount(), 9) << "2 hatches, 4 panels, 2 cannons, 1 big cannon";
    ASSERT_NE(Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0), nullptr);
    for (int32_t i = 0; i < 2; ++i) ASSERT_NE(Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, i), nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        UfoMother301_Hatch* hatch = Part<UfoMother301_Hatch>(mother, Mother::kKindLowHatch, i);
        ASSERT_NE(hatch, nullptr);
        EXPECT_TRUE(hatch->HasSpawnLocator());
        EXPECT_GT(hatch->openLength, 0);
    }
    for (int32_t i = 0; i < 4; ++i) {
        UfoMother301_Panel* panel = Part<UfoMother301_Panel>(mother, Mother::kKindPanel, i);
        ASSERT_NE(panel, nullptr);
        // Panels 0 to 3 carry types 0, 1, 0, 1, so panels 0 and 2, which the slide and spin test
        // compares, are of the same type.
        EXPECT_EQ(panel->panelType, i % 2);
        EXPECT_NE(panel->bulletFactory, nullptr);
    }
    UfoMother301_Cannon* cannon = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, 0);
    EXPECT_NE(cannon->beamFactory, nullptr);
    EXPECT_NE(cannon->shotFactory, nullptr);
    for (const UfoMother301_Cannon::Muzzle& muzzle : cannon->beamMuzzles) EXPECT_GE(muzzle.node, 0);
    EXPECT_GE(cannon->explosionJoint, 0);
    // The hatches' flag is read after two steps, not straight after creation.
    Frames(2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(mother->PartsOfKind(Mother::kKindLowHatch).Live(i)->flags & GameObjectFlags::Invulnerable);
}

TEST_F(UfoMother301PartsTest, TheBigCannonChargesTwentySecondsAndSweepsSixtyTwoBeamsEightOfThemBlasting) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionClosed));
    // Here 3 activates the big cannon and 5 turns its auto-fire on; 4 and 6 undo them in the
    // deactivation test, and 7 asks for a single firing.
    Command(mother, 3);
    Command(mother, 5);
    ASSERT_TRUE(StepUntil([&] { return big->IsAction(&UfoMother301_BigCannon::ActionCharge); }, 200));
    // StepUntil stopped on the step that first showed the charge, so this count starts from 0
    // there. 1200 steps for twenty seconds is 60 steps a second. The limit leaves 100 steps of
    // slack, so a slightly wrong length is reported as a number and not as -1.
    const int32_t charge = StepsUntil([&] { return big->IsAction(&UfoMother301_BigCannon::ActionFire); }, 1300);
    EXPECT_EQ(charge, 1200);
    EXPECT_EQ(big->shots, 0);
    // One beam leaves on each step of the sweep, so 62 steps must match 62 shots. Every eighth
    // beam blasts, counting from shot 0.
    const int32_t fire = StepsUntil([&] { return !big->IsAction(&UfoMother301_BigCannon::ActionFire); }, 100);
    EXPECT_EQ(fire, 62);
    EXPECT_EQ(big->shots, 62);
    EXPECT_EQ(big->blastShots, 8) << "shots 0, 8, ..., 56";
    // One step lies between leaving the sweep and the next charge.
    Frames(1);
    EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionCharge)) << "auto-fire charges again";
    EXPECT_FALSE(mother->IsDamageable(DamageInfo())) << "the big cannon shields the ship";
}

TEST_F(UfoMother301PartsTest, TheFirstBeamLeansOnePointFiveRadiansAndTheThirtyFirstPointsStraightDown) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
    ASSERT_NE(big, nullptr);
    Frames(2);
    // The yaw is zeroed so that the lean measured below comes from the shot's number alone.
    big->sweepYaw = 0.0f;
    const tpk::mt::Matrix world = big->GetWorld();
    // The gun's own down direction, taken as the negated second row of its world matrix. The dot
    // products below are cosines only while this row and the shot direction have unit length.
    const tpk::mt::Vector down{-world.m[1][0], -world.m[1][1], -world.m[1][2], 0.0f};
    big->FireLaserShot(0);
    const tpk::mt::Vector first = big->lastShotDirection;
    const float cosine = first.x * down.x + first.y * down.y + first.z * down.z;
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. The
    // angle carries no sign, so this checks how far the beam leans and not to which side.
    EXPECT_NEAR(std::acos(std::clamp(cosine, -1.0f, 1.0f)), 1.5f, 1e-3f);
    big->FireLaserShot(30);
    const tpk::mt::Vector middle = big->lastShotDirection;
    // Near 1 the cosine changes very little with the angle: the tolerance of 1e-4 accepts a lean
    // of about 0.014 radians. A lean of 0.05 would give 0.9988 and fail.
    EXPECT_NEAR(middle.x * down.x + middle.y * down.y + middle.z * down.z, 1.0f, 1e-4f);
}

TEST_F(UfoMother301PartsTest, DeactivatingDuringTheChargeClosesTheBigCannonAndAFireOnceSpareFiresNothing) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
    ASSERT_NE(big, nullptr);
    Command(mother, 3);
    Command(mother, 5);
    ASSERT_TRUE(StepUntil([&] { return big->IsAction(&UfoMother301_BigCannon::ActionCharge); }, 200));
    // 800 of the 1200 charge steps, so the deactivation lands in mid-charge, before a beam could
    // leave.
    Frames(800);
    Command(mother, 4);
    Frames(1);
    EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionClosing));
    EXPECT_FALSE(big->HasChargeSound());
    EXPECT_EQ(big->shots, 0);
    // Active again without auto-fire: a fire-once while spare is swallowed.
    Command(mother, 6);
    // Auto-fire is withdrawn before the gun is activated again; otherwise it could go on from
    // ready to a charge by itself and hide what the fire-once does.
    Command(mother, 3);
    big->PartSpareFlag = 1;
    ASSERT_TRUE(StepUntil([&] { return big->IsAction(&UfoMother301_BigCannon::ActionReady); }, 300));
    Command(mother, 7);
    Frames(2);
    // The request is used up even though nothing fires. If the flag stayed set, clearing the spare
    // flag below would start a charge without a new command.
    EXPECT_EQ(big->PartFireOnceFlag, 0);
    EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionReady));
    // Not spare: one fire-once is one charge.
    big->PartSpareFlag = 0;
    Command(mother, 7);
    Frames(2);
    EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionCharge));
}

TEST_F(UfoMother301PartsTest, TheCannonsLevelTableAtStrengthTenAndItsCaps) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_Cannon* cannon = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, 0);
    ASSERT_NE(cannon, nullptr);
    struct Case {
        float strength, speed, radius, cone;
    };
    // The first row lies inside the table's range and the second far up, where the values are
    // capped. Speed rises with strength while beam size and cone shrink.
    for (const Case& c : {Case{10.0f, 5.1f, 3.8f, 0.184f}, Case{1500.0f, 20.0f, 2.0f, 0.005f}}) {
        cannon->ApplyLevel(c.strength);
        EXPECT_NEAR(cannon->beamRecord.m_speed, c.speed, 1e-4f);
        EXPECT_NEAR(cannon->beamRecord.m_size, c.radius, 1e-4f);
        EXPECT_NEAR(cannon->beamCone, c.cone, 1e-4f);
        // Applying a level leaves the wait at 0, which is why the first charge in the next test
        // comes after a single step.
        EXPECT_EQ(cannon->waitLength, 0);
    }
}

TEST_F(UfoMother301PartsTest, TheCannonChargesOneStepAfterItsFirstWaitAndAWithdrawnAutoFireDoesNotStopTheShot) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_Cannon* cannon = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, 0);
    ASSERT_NE(cannon, nullptr);
    Command(mother, 8);
    Command(mother, 10);
    ASSERT_TRUE(StepUntil([&] { return cannon->IsAction(&UfoMother301_Cannon::ActionWait); }, 300));
    EXPECT_EQ(StepsUntil([&] { return cannon->IsAction(&UfoMother301_Cannon::ActionCharge); }, 10), 1);
    // The wait is now set for the following cycle, from 1800 up to but not including 3600 steps:
    // 30 to 60 seconds at 60 steps a second.
    EXPECT_GE(cannon->waitLength, 1800);
    EXPECT_LT(cannon->waitLength, 3600);
    EXPECT_TRUE(cannon->IsGlowing());
    Command(mother, 11);
    Frames(1);
    EXPECT_TRUE(cannon->IsBeam(&UfoMother301_Cannon::BeamIdle)) << "the beams stop with auto-fire";
    // One charge step already passed in the Frames(1) above, so 599 more make a charge of 600
    // steps. The shot comes although auto-fire was withdrawn during the charge.
    EXPECT_EQ(StepsUntil([&] { return cannon->cannonShots > 0; }, 700), 599);
    EXPECT_TRUE(cannon->IsAction(&UfoMother301_Cannon::ActionReady));
    EXPECT_FALSE(cannon->IsGlowing());
    Frames(5);
    EXPECT_TRUE(cannon->IsAction(&UfoMother301_Cannon::ActionReady)) << "no new cycle without auto-fire";
}

TEST_F(UfoMother301PartsTest, TwoCannonsSoundingTogetherPlayOneSoundWithinSixteenSteps) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_Cannon* a = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, 0);
    UfoMother301_Cannon* b = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, 1);
    ASSERT_TRUE(a && b);
    // Both cannons use the same throttle key, so a sound from one holds back the other. A
    // held-back call leaves soundsPlayed as it was.
    a->PlayThrottled(UfoMother301_Cannon::kThrottleCharge, UfoMother301_Cannon::kChargeSound, a->GetPosition());
    Frames(15);
    b->PlayThrottled(UfoMother301_Cannon::kThrottleCharge, UfoMother301_Cannon::kChargeSound, b->GetPosition());
    EXPECT_EQ(a->soundsPlayed + b->soundsPlayed, 1) << "the second within the hold is silent";
    // This call comes 32 steps after the sound that played and 17 after the silent one, past the
    // sixteen-step hold counted from either.
    Frames(17);
    b->PlayThrottled(UfoMother301_Cannon::kThrottleCharge, UfoMother301_Cannon::kChargeSound, b->GetPosition());
    EXPECT_EQ(b->soundsPlayed, 1) << "after the hold it plays";
}

TEST_F(UfoMother301PartsTest, PanelsSlideOutAndSpinAndASpareNeverFires) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_Panel* laser = Part<UfoMother301_Panel>(mother, Mother::kKindPanel, 0);
    UfoMother301_Panel* spare = Part<UfoMother301_Panel>(mother, Mother::kKindPanel, 2);
    ASSERT_TRUE(laser && spare);
    EXPECT_EQ(laser->fireInterval, 115);
    EXPECT_NEAR(laser->spread, 0.092f, 1e-5f);
    Command(mother, 13);
    Command(mother, 15);
    ASSERT_TRUE(StepUntil([&] { return laser->deployed != 0; }, 200));
    Frames(230);
    EXPECT_GT(laser->slide, 98.9f);
    // Together with the 230 steps above, the spin is read 1000 steps after deployment was seen.
    Frames(770);
    EXPECT_NEAR(laser->spinFactor, 0.63f, 0.01f);
    EXPECT_TRUE(laser->IsAction(&UfoMother301_Panel::ActionLaser));
    EXPECT_TRUE(spare->IsAction(&UfoMother301_Panel::ActionDeploy)) << "a spare deploys but never fires";
    EXPECT_EQ(spare->shotsTried, 0);
    EXPECT_GT(laser->shotsTried, 0);
    // An action index outside the table is dropped.
    tpk::SerialStream event;
    // Written as a single byte, unlike the events for the guns and hatches, which carry whole
    // ints.
    event.WriteInt8(5);
    tpk::SerialStream read(event);
    laser->ReceiveEvent(read);
    EXPECT_TRUE(laser->IsAction(&UfoMother301_Panel::ActionLaser));
}

TEST_F(UfoMother301PartsTest, AHatchOpensWhenTheWaveIsWithinItsOpenClipAndClosesTwoHundredFortyOneStepsAfter) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_Hatch* hatch = Part<UfoMother301_Hatch>(mother, Mother::kKindLowHatch, 0);
    ASSERT_NE(hatch, nullptr);
    Frames(2);
    SpawnSetting setting;
    setting.kind = 0;
    setting.waveDelay = 600;
    setting.count = 1;
    setting.interval = 10;
    setting.objectFile = u"app:/object/GiantAnt.tpo";
    setting.team = 1;
    setting.generator = 0;
    hatch->DeliverMessage(Mother::kGeneratorSetting, &setting);
    EXPECT_TRUE(hatch->IsAction(&UfoMother301_Hatch::ActionClosed));
    ASSERT_TRUE(StepUntil([&] { return hatch->IsAction(&UfoMother301_Hatch::ActionOpening); }, 700));
    // The hatch opens early enough for its clip to finish as the wave falls due. With a clip of 90
    // steps, for example, it would stay closed until 90 or fewer of the 600 delay steps remain.
    EXPECT_LE(hatch->generator.GetStartDelay(), hatch->openLength);
    EXPECT_EQ(hatch->generator.spawnTotal, 0) << "nothing leaves before the hatch is open";
    ASSERT_TRUE(StepUntil([&] { return hatch->waveFinished != 0; }, 400));
    EXPECT_EQ(hatch->generator.spawnTotal, 1);
    // The step that released the last ant counted the first of the 240.
    EXPECT_EQ(StepsUntil([&] { return hatch->IsAction(&UfoMother301_Hatch::ActionClosing); }, 300), 240);
}

}  // namespace ufo_mother301_parts_test

namespace ufo_mother301_parts_test {

// Events from the driving peer as a copy reads them.
tpk::SerialStream Event(std::initializer_list<int32_t> values) {
    tpk::SerialStream out;
    // Each value takes a whole int, so the order in the list is the order in which a part reads
    // its fields.
    for (int32_t value : values) out.WriteInt(value);
    return tpk::SerialStream(out);
}

TEST_F(UfoMother301PartsTest, ADestroyedGunSwitchesNothingOnEventsButStillReplaysItsShots) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
    UfoMother301_Cannon* cannon = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, 0);
    ASSERT_TRUE(big && cannon);
    // Alive, an action event switches.
    tpk::SerialStream ready = Event({2 + 2});
    big->ReceiveEvent(ready);
    EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionReady));
    tpk::SerialStream wait = Event({3, -1});
    cannon->ReceiveEvent(wait);
    EXPECT_TRUE(cannon->IsAction(&UfoMother301_Cannon::ActionWait));
    // Destroyed: the switches are dropped, the shots still fly.
    for (GameObjectBase* part : {static_cast<GameObjectBase*>(big), static_cast<GameObjectBase*>(cannon)}) {
        DamageInfo blow;
        blow.Reset();
        blow.kind = 1;
        // One more than the remaining durability, so a single blow destroys the part.
        blow.amount = part->durability + 1.0f;
        blow.flags |= DamageFlags::Forced;
        blow.position = part->GetPosition();
        part->DeliverMessage(DamageInfo::kMessage, &blow);
    }
    ASSERT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionDestroyed));
    ASSERT_TRUE(cannon->IsAction(&UfoMother301_Cannon::ActionDestroyed));
    for (int32_t code = 2; code <= 9; ++code) {
        tpk::SerialStream event = Event({code});
        big->ReceiveEvent(event);
        EXPECT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionDestroyed)) << code;
    }
    // On the cannon, codes 0 to 8 are tried as action switches and code 9 is the beam. Its events
    // carry a second int, here -1 for no target.
    for (int32_t code = 0; code <= 8; ++code) {
        tpk::SerialStream event = Event({code, -1});
        cannon->ReceiveEvent(event);
        EXPECT_TRUE(cannon->IsAction(&UfoMother301_Cannon::ActionDestroyed)) << code;
    }
    tpk::SerialStream shot = Event({0, 30});
    big->ReceiveEvent(shot);
    EXPECT_EQ(big->shots, 1) << "a shot replays";
    // Compared with the count before the event, so beams already stepped do not matter.
    const int32_t steps = cannon->beamSteps;
    tpk::SerialStream beam = Event({9, -1});
    cannon->ReceiveEvent(beam);
    EXPECT_EQ(cannon->beamSteps, steps + 1) << "a beam replays (no target: only the muzzle moves on)";
    // A shot step outside the sweep is dropped.
    tpk::SerialStream wild = Event({0, 1000});
    big->ReceiveEvent(wild);
    EXPECT_EQ(big->shots, 1);
}

TEST_F(UfoMother301PartsTest, APanelOfAnUnknownTypeStaysOutSpinningAndFiresNothing) {
    // Created before the ship, so that messages traced while the parts are built and stepped are
    // captured too.
    testsupport::TraceCapture trace;
    Write("ODDPANEL.TPO", sampledata::UfoMother301PanelParameters(2));
    sampledata::MotherPartLists lists;
    // The first of the four panel lists holds one panel of type 2 and the others are empty, so
    // kind kKindPanel, index 0 is the odd panel.
    lists.panels = datakit::TpoNode::Array({datakit::TpoNode::Array({sampledata::MotherPartEntry(u"app:/oddpanel.tpo", {}, {})}),
                                           datakit::TpoNode::Array({}), datakit::TpoNode::Array({}),
                                           datakit::TpoNode::Array({})});
    Write("ODDMOTHER.TPO", sampledata::UfoMother301Parameters(lists));
    Mother* mother = Make<Mother>(u"app:/oddmother.tpo", 0.0f, 820.0f, 0.0f);
    ASSERT_NE(mother, nullptr);
    UfoMother301_Panel* panel = Part<UfoMother301_Panel>(mother, Mother::kKindPanel, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->panelType, 2);
    Command(mother, 13);
    Command(mother, 15);
    Frames(500);
    // It gets the same activation and auto-fire commands as the sample panels, and 500 steps to
    // act on them. It deploys fully but stays in the deploy action, as a spare does.
    EXPECT_TRUE(panel->IsAction(&UfoMother301_Panel::ActionDeploy));
    EXPECT_EQ(panel->deployed, 1);
    EXPECT_EQ(panel->shotsTried, 0);
    EXPECT_TRUE(trace.Contains("unknown mp_type 2"));
}

TEST_F(UfoMother301PartsTest, AHatchDropsAnActionIndexOutsideItsTable) {
    testsupport::TraceCapture trace;
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_Hatch* hatch = Part<UfoMother301_Hatch>(mother, Mother::kKindLowHatch, 0);
    ASSERT_NE(hatch, nullptr);
    tpk::SerialStream outside = Event({4});
    hatch->ReceiveEvent(outside);
    EXPECT_TRUE(hatch->IsAction(&UfoMother301_Hatch::ActionClosed));
    EXPECT_TRUE(trace.Contains("action 4 outside the table"));
    // The hatch's event value is the action index itself, without the offset the big cannon uses.
    // It takes a closed hatch straight to open, without passing through the opening action.
    tpk::SerialStream open = Event({2});
    hatch->ReceiveEvent(open);
    EXPECT_TRUE(hatch->IsAction(&UfoMother301_Hatch::ActionOpen));
}

}  // namespace ufo_mother301_parts_test

namespace ufo_mother301_parts_test {

TEST_F(UfoMother301PartsTest, HitsOnAGunSoundAtMostOnceInSixtySteps) {
    Mother* mother = MakeMother();
    ASSERT_NE(mother, nullptr);
    UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
    ASSERT_NE(big, nullptr);
    Command(mother, 3);
    Frames(2);
    auto hit = [&] {
        DamageInfo blow;
        blow.Reset();
        blow.kind = 1;
        blow.amount = 1.0f;
        blow.position = big->GetPosition();
        big->DeliverMessage(DamageInfo::kMessage, &blow);
    };
    // Activating the gun may already have played sounds, so the hits are counted from here.
    const int32_t before = big->soundsPlayed;
    hit();
    EXPECT_EQ(big->soundsPlayed, before + 1);
    Frames(59);
    hit();
    EXPECT_EQ(big->soundsPlayed, before + 1) << "within 60 steps: silent";
    // This hit comes 60 steps after the first and sounds, although a silent one fell just one step
    // earlier: a silent hit does not restart the hold.
    Frames(1);
    hit();
    EXPECT_EQ(big->soundsPlayed, before + 2);
}

}  // namespace ufo_mother301_parts_test
