// The sample data's small saucer in the insects' headless scene with the
// game's factory table: its strength table, volleys of four salvos from
// its 3 + 2 muzzles, the bank limit, the blast push, the launch message,
// the death latch and crash, its AI's timing and way points, and a
// loopback pair of copies for the online events.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "tests/game/enemies/flyers/FlyerRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoSmallData.h"

namespace ufo_test {

using tpk::mt::Vector;
using U = UfoSmall301;

// Supplies the sample files and the two paths the rig loads the saucer from. A test that needs
// other parameters writes a second .tpo and hands its path to Make, so the model stays the same
// and only the parameters differ.
class UfoSmall301Test : public flyertest::FlyerTest<U> {
protected:
    void WriteSampleFiles() override {
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoSmallEntries>());
        // The normal parameters with a bullet class the factory table does not know. The volley
        // test uses them to get a saucer whose bulletFactory is null. The file is written in upper
        // case and opened as UfoNoBullet.tpo, so the lookup has to ignore case.
        Write("OBJECT/UFONOBULLET.TPO", sampledata::UfoSmallParameters(u"NoSuchBullet"));
    }
    const char16_t* ModelFile() const override { return u"app:/object/UfoSmall301.rab"; }
    const char16_t* ParameterFile() const override { return u"app:/object/UfoSmall301.tpo"; }
    static Vector Velocity(U& ufo) { return flyers::BodyLinearVelocity(ufo.Flight()); }
};

// Pins the strength table at 10, then moves the same saucer to 0, 40 and 200. SetStrength must
// therefore compute every value afresh from its argument and never scale what the previous call
// left behind.
TEST_F(UfoSmall301Test, StrengthTenGivesTheReferenceShot) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    ASSERT_TRUE(ufo->IsUsable());
    EXPECT_FLOAT_EQ(ufo->maxDurability, sampledata::kUfoSmallDurability);
    EXPECT_NEAR(ufo->aimCone, 0.06f, 1e-6f);
    EXPECT_NEAR(ufo->bulletRecord.m_speed, 0.65f, 1e-6f);
    EXPECT_NEAR(ufo->bulletRecord.m_size, 0.33f, 1e-6f);
    EXPECT_NEAR(ufo->bulletRecord.m_damage, 1.7f, 1e-5f);
    EXPECT_EQ(ufo->bulletRecord.m_alive_time, 300);
    EXPECT_NEAR(ufo->bulletRecord.m_hit_impulse_adjust, 0.2f, 1e-6f);
    const Vector c = ufo->bulletRecord.m_color;
    EXPECT_NEAR(c.x, 1.1f, 1e-6f);
    EXPECT_NEAR(c.y, 0.051f, 1e-6f);
    EXPECT_NEAR(c.z, 0.051f, 1e-6f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
    EXPECT_NEAR(ufo->sparkFactor, 0.5f, 1e-6f);
    // Strength at or below 0 divides by 0.1 and stays finite.
    ufo->SetStrength(0.0f);
    EXPECT_TRUE(std::isfinite(ufo->sparkFactor));
    EXPECT_TRUE(std::isfinite(ufo->aimCone));
    // With 0.1 standing in for the strength, the formula used for strength 40 below would give
    // (100 x 0.06 - 0.06) x 0.25 + 0.06 = 1.545. The expected cone is 0.5836, which is pi / 6 on
    // top of the 0.06 base.
    EXPECT_NEAR(ufo->aimCone, tpk::mt::kPi / 60.0f * 10.0f + 0.06f, 1e-5f);
    ufo->SetStrength(40.0f);
    // The cone narrows as strength grows: 10 / 40 x 0.06 = 0.015, a quarter of the difference from
    // 0.06 is -0.01125, so the cone is 0.04875. At strength 10 the difference is zero and the base
    // 0.06 remains.
    EXPECT_NEAR(ufo->aimCone, (10.0f / 40.0f * 0.06f - 0.06f) * 0.25f + 0.06f, 1e-6f);
    EXPECT_NEAR(ufo->bulletRecord.m_size, 0.42f, 1e-6f);
    ufo->SetStrength(200.0f);
    // The sizes at 10 and 40 (0.33 and 0.42) lie on 0.3 + 0.003 x strength. That line would reach
    // 0.9 at 200, so this strength is high enough to show the cap while 40 is not.
    EXPECT_NEAR(ufo->bulletRecord.m_size, 0.6f, 1e-6f) << "the hit radius is held to 0.6";
}

TEST_F(UfoSmall301Test, AMissingRequiredKeyRemovesTheSaucer) {
    // Only the two class names are written, so construction gets as far as looking for
    // animation_model and stops there. The trace checked at the end must name that key.
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", datakit::TpoNode::String(u"UfoSmall301"));
    writer.Add(u"bullet_class", datakit::TpoNode::String(u"SolidBullet01"));
    Write("OBJECT/UFOBROKEN.TPO", writer.Write(datakit::Endian::Little));
    testsupport::TraceCapture trace;
    const size_t before = m_system->LiveObjects().size();
    U* ufo = Make(0.0f, 20.0f, 0.0f, u"app:/object/UfoBroken.tpo");
    // The live count is compared only after the scene has stepped, so a removal that completes
    // during a step is taken into account.
    Frames(2);
    EXPECT_EQ(ufo, nullptr) << "it removed itself while being made";
    EXPECT_EQ(m_system->LiveObjects().size(), before);
    EXPECT_TRUE(trace.Contains("UfoSmall301::UfoSmall301( parameter not found : animation_model)"));
}

// One step of fire must start a volley that then runs by its own count. Each salvo fires every
// muzzle of both groups, 3 + 2 = 5 bullets, so a whole volley makes 20. Without a bullet class the
// same volley still runs its course and plays its sound, but makes nothing.
TEST_F(UfoSmall301Test, AVolleyIsFourSalvosFourStepsApartFromEveryMuzzle) {
    struct Case {
        const char* name;
        bool knownClass;
        int32_t perSalvo;
    } const cases[] = {{"sample bullets", true, 5}, {"unknown class", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        U* ufo = Make(0.0f, 20.0f, 0.0f, c.knownClass ? u"app:/object/UfoSmall301.tpo" : u"app:/object/UfoNoBullet.tpo");
        ASSERT_NE(ufo, nullptr);
        Frames(1);
        ASSERT_EQ(ufo->groups[0].muzzles.size(), 3u);
        ASSERT_EQ(ufo->groups[1].muzzles.size(), 2u);
        EXPECT_EQ(ufo->bulletFactory != nullptr, c.knownClass);
        // The AI pass keeps the input as set; the body reads it in Update.
        ufo->EnableUpdates(U::UpdateFlags::AiUpdate);
        // The input is up for the first step only and is cleared inside the loop, so the salvos on
        // the later steps can come only from the volley already running.
        ufo->input.fire = 1;
        std::vector<int32_t> made;
        // Fourteen steps reach the fourth salvo at index 12 and one silent step after it, which
        // would show a fifth salvo following directly on the fourth.
        for (int i = 0; i < 14; ++i) {
            const int32_t before = ufo->bulletsMade;
            Frames(1);
            made.push_back(ufo->bulletsMade - before);
            ufo->input.fire = 0;
        }
        const std::vector<int32_t> want = {c.perSalvo, 0, 0, 0, c.perSalvo, 0, 0, 0, c.perSalvo, 0, 0, 0, c.perSalvo, 0};
        EXPECT_EQ(made, want);
        // Checked for both cases: the sound belongs to the volley, not to a salvo or a bullet, so
        // it plays once even when no bullet can be made.
        EXPECT_EQ(ufo->sePlayed[U::kSeVolley], 1);
        EXPECT_EQ(ufo->groups[0].shotsLeft, 0);
        // The saucer is removed and the scene stepped before the next case, so each case counts
        // the salvos of a fresh saucer.
        ufo->Remove();
        Frames(1);
    }
}

TEST_F(UfoSmall301Test, APadFliesItTurnsItAndItsAFiresAVolley) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    xgs::ControllerManager::PlayerInput pad = flyertest::FlyingPad();
    ufo->playerInput = &pad;
    const float yaw = ufo->yaw;
    Frames(1);
    // The stick's vector is cut to length 1 before scaling, so a full diagonal is no faster than a
    // single axis. The scale is negative, which is why both components come out below zero.
    EXPECT_NEAR(tpk::mt::Vec3Length(ufo->input.move), 8.0f, 1e-4f) << "clamped to length 1, times -8";
    EXPECT_LT(ufo->input.move.x, 0.0f);
    EXPECT_LT(ufo->input.move.z, 0.0f);
    EXPECT_FLOAT_EQ(ufo->input.turn, 0.5f);
    // The yaw moves against the sign of the turn input, and it does so in the same step that reads
    // the pad.
    EXPECT_NEAR(ufo->yaw, yaw - ufo->turnRate * 0.5f, 1e-6f);
    EXPECT_EQ(ufo->sePlayed[U::kSeVolley], 1);
    EXPECT_EQ(ufo->bulletsMade, 5);
    // Letting go of the fire button before the long run leaves only the stick acting during the 30
    // steps.
    pad.axes[6].pressed = 0;
    Frames(30);
    const Vector v = Velocity(*ufo);
    EXPECT_GT(tpk::mt::Vec3Length(v), 1.0f) << "it flies under the stick";
    // The pad is a local of this test while the saucer lives on until the fixture clears the
    // scene, so the pointer must be dropped before the pad goes out of scope.
    ufo->playerInput = nullptr;
}

// The bank aims at turn x 6, held to 0.9424779 (0.3 pi), and closes 2% of the gap in each step.
// Turn 0.2 asks for 1.2, is held to 0.9425 and gives a first step of 0.01885. Turn 0.1 asks for
// 0.6, inside the limit, and gives 0.012. With no turn a bank of 0.5 falls by 0.01 to 0.49.
TEST_F(UfoSmall301Test, BankTurnsTowardItsLimitTwoPercentAStep) {
    struct Case {
        float turn, bank, want;
    } const cases[] = {{0.2f, 0.0f, 0.02f * 0.9424779f},
                       {-0.2f, 0.0f, -0.02f * 0.9424779f},
                       {0.1f, 0.0f, 0.02f * 0.6f},
                       {0.0f, 0.5f, 0.49f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        EXPECT_NEAR(flyers::StepBank(c.bank, c.turn, U::kBankScale, U::kBankLimit, U::kBankRate), c.want, 1e-6f);
    }
    float bank = 0.0f;
    // After 2000 steps the remaining gap is 0.98 to the power 2000, far below the tolerance, so
    // the result is the value the bank settles at. It shows that the limit applies to the goal
    // itself and not just to the single step.
    for (int i = 0; i < 2000; ++i) bank = flyers::StepBank(bank, 0.2f, U::kBankScale, U::kBankLimit, U::kBankRate);
    EXPECT_NEAR(bank, 0.9424779f, 1e-4f) << "not 1.2";
}

TEST_F(UfoSmall301Test, ABlastPushesAlongTheInvertedNormalLaunchSetsTheVelocity) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    // Cleared so that the velocity read after the blast is the push alone, without what the first
    // step left.
    flyers::SetBodyLinearVelocity(ufo->Flight(), {0.0f, 0.0f, 0.0f, 0.0f});
    DamageInfo blast;
    blast.radius = 5.0f;
    RefPair part;
    part.position = ufo->GetPosition();
    // The normal points to -z and the saucer must gain speed along +z: the push goes against the
    // part's normal.
    part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
    blast.parts.Append(part);
    ufo->OnDamageReaction(blast);
    const float mass = ufo->Flight().GetBody()->GetMass();
    EXPECT_NEAR(Velocity(*ufo).z * mass, 35.0f * mass, 1e-3f);
    EXPECT_NEAR(Velocity(*ufo).x, 0.0f, 1e-4f);
    EXPECT_EQ(ufo->sparksSpawned, 0) << "a blast makes no sparks";

    // The message carries units per step and the body wants units per second, so 0.5 becomes 0.5 x
    // 60 = 30.
    Vector launch{0.0f, 0.5f, 0.0f, 0.0f};
    EXPECT_TRUE(ufo->OnMessage(flyers::kLaunchMessage, &launch));
    EXPECT_NEAR(Velocity(*ufo).x, 0.0f, 1e-4f);
    EXPECT_NEAR(Velocity(*ufo).y, 30.0f, 1e-4f);
    // The blast had left 35 along z. Reading 0 here shows that the launch replaces the velocity
    // and does not add to it.
    EXPECT_NEAR(Velocity(*ufo).z, 0.0f, 1e-4f);
    EXPECT_EQ(ufo->sePlayed[U::kSeLaunch], 1);
    // With no input the flight blend slows it.
    Frames(1);
    EXPECT_LT(Velocity(*ufo).y, 30.0f);
}

TEST_F(UfoSmall301Test, DeathIsLatchedOnceAndTheWreckGoesThreeSecondsLater) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    // The blast below names no damage amount. What brings on the crash is that the reaction finds
    // the durability already at 0.
    ufo->durability = 0.0f;
    DamageInfo blast;
    blast.radius = 5.0f;
    RefPair part;
    // The blast sits three units under the saucer. Position and normal are set apart here, as the
    // reaction reads both from the part, and w is put back to 1 because this is a point.
    part.position = tpk::mt::Vec3Add(ufo->GetPosition(), {0.0f, -3.0f, 0.0f, 0.0f});
    part.position.w = 1.0f;
    part.normal = {0.0f, 1.0f, 0.0f, 0.0f};
    blast.parts.Append(part);
    ufo->OnDamageReaction(blast);
    EXPECT_TRUE(ufo->IsBodyState(&U::StateCrash));
    EXPECT_EQ(ufo->explosions, 1);
    EXPECT_EQ(ufo->sePlayed[U::kSeDestroyed], 1);
    EXPECT_NEAR(tpk::mt::Vec3Length(ufo->lastDeathPush), 50.0f, 1e-3f) << "((5 - 5) x 0.5 + 5) / 6 x 60";
    EXPECT_FLOAT_EQ(ufo->Lights().Colour().x, 1000.0f);
    const Vector push = ufo->lastDeathPush;
    // The same blast again: a wreck keeps being hit while it falls, and the latch must stop a
    // second explosion and a second push.
    ufo->OnDamageReaction(blast);
    EXPECT_EQ(ufo->explosions, 1) << "the second call after death does nothing";
    EXPECT_FLOAT_EQ(ufo->lastDeathPush.y, push.y);
    // Stops five steps short of the three seconds (180 steps), where the wreck must still be there
    // and not even be marked for removal.
    Frames(175);
    EXPECT_FALSE(ufo->IsRemoving());
    EXPECT_EQ(ufo->explosions, 1);
    // The wreck is destroyed somewhere in the loop below, after which the raw pointer is dangling.
    // From here on only the weak pointer may be asked whether it is alive.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(ufo->LockSelf());
    int more = 0;
    while (kept.Lock() && more < 30) {
        Frames(1);
        ++more;
    }
    // Removed on the step after 3.0 s (180 steps) have passed in the crash.
    EXPECT_GE(175 + more, 181);
    EXPECT_LE(175 + more, 183);
}

TEST_F(UfoSmall301Test, EncounterFlashesTheLightsRedThenTheyReturn) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    EXPECT_TRUE(ufo->Lights().IsBound()) << "the sample's ufosurface carries both light parameters";
    ufo->OnEncount();
    EXPECT_FLOAT_EQ(ufo->Lights().Colour().x, 300.0f);
    // The red starts 298 above its resting value of 2 and has to fade to within 0.1 of it in these
    // two seconds.
    Frames(120);
    EXPECT_NEAR(ufo->Lights().Colour().x, 2.0f, 0.1f);
}

TEST_F(UfoSmall301Test, AimLastsSixtyStepsThenTheFirstSalvoComes) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    // The AI needs a target to work on. The two steps after the level is set let it enter an
    // action of its own, which is asserted before the test forces Aim on it.
    ASSERT_NE(Target(*ufo, 0.0f, 0.0f, 100.0f), nullptr);
    ufo->SetAiLevel(10.0f);
    Frames(2);
    ASSERT_NE(ufo->aiAgent.GetCurrentActionIndex(), StateMachineTable::kNoAction);
    ufo->aiAgent.ChangeAction(&U::ActionAim);
    int steps = 0;
    // The bound makes an aim that never ends fail on the step count instead of hanging the run.
    while (ufo->IsAction(&U::ActionAim) && steps < 200) {
        Frames(1);
        ++steps;
        if (ufo->IsAction(&U::ActionAim)) {
            EXPECT_EQ(ufo->salvosFired, 0);
        }
    }
    EXPECT_EQ(steps, 61) << "60 whole steps in Aim, then the switch";
    EXPECT_TRUE(ufo->IsAction(&U::ActionFireWait));
    EXPECT_EQ(ufo->salvosFired, 0);
    Frames(1);
    // The count goes up once for each group and not once for each muzzle, so the 3-muzzle and the
    // 2-muzzle group together make 2.
    EXPECT_EQ(ufo->salvosFired, 2) << "both groups' first salvo on the next step";
}

// Moving while it touches something, the saucer climbs a unit a step
// whatever way its destination lies; free, it heads straight there.
TEST_F(UfoSmall301Test, TouchingSomethingItsMoveClimbsWhicheverWayItIsHeaded) {
    U* ufo = Make(0.0f, 20.0f, 0.0f);
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    // From about (0, 20, 0) the way is (0, -20, 40), 44.7 long. A speed of 0.5 gives roughly -0.22
    // in y and 0.45 in z. In contact the y part must become +1 although the goal lies below, while
    // z stays at 0.45.
    const Vector below{0.0f, 0.0f, 40.0f, 1.0f};
    for (const bool touching : {false, true}) {
        SCOPED_TRACE(touching ? "touching" : "free");
        ufo->moveTimer = 10;
        ufo->input.Clear();
        // The contact flag is set by hand, so the rule is tested without bringing the saucer
        // against anything.
        ufo->Flight().touching = touching ? 1 : 0;
        ufo->MoveToDestination(below, 0.5f);
        // The input's move is in the saucer's own frame. It is turned back to the world before it
        // is compared with the way to the destination.
        const Vector move = flyers::LocalToWorld(ufo->orientation, ufo->input.move);
        const Vector way = tpk::mt::Vec3Sub(below, ufo->GetPosition());
        const float along = 0.5f / tpk::mt::Vec3Length(way);
        EXPECT_NEAR(move.y, touching ? 1.0f : way.y * along, 1e-4f);
        EXPECT_NEAR(move.z, way.z * along, 1e-4f) << "its heading kept";
    }
}

// The cooldown lasts its drawn timer: it still cools in the step that
// reads the timer's count and wanders from the next.
TEST_F(UfoSmall301Test, TheCooldownEndsOnTheStepAfterItsTimer) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    ASSERT_NE(Target(*ufo, 0.0f, 0.0f, 100.0f), nullptr);
    ufo->SetAiLevel(10.0f);
    Frames(2);
    ufo->aiAgent.ChangeAction(&U::ActionCooldown);
    // Read straight after the switch, before any step has run. The timer is drawn from 30 up to
    // but not including 150 steps.
    const int32_t timer = ufo->cooldownTimer;
    EXPECT_GE(timer, 30);
    EXPECT_LT(timer, 150);
    int32_t read = -1;
    for (int i = 0; i < 300 && ufo->IsAction(&U::ActionCooldown); ++i) {
        // Taken before the step runs, so when the loop ends it holds the count that stood just
        // before the switch. A timer of 30 is still cooling at a count of 30 and ends at 31.
        read = ufo->aiRecord.steps;
        Frames(1);
    }
    EXPECT_TRUE(ufo->IsAction(&U::ActionWander));
    EXPECT_EQ(read, timer + 1) << "the first step past the timer ends it";
}

// A way point is the saucer's place, plus at most 150 units toward the wander centre, plus a level
// offset of 10 to 130 and a climb of 10 to 30. With the centre almost underfoot the middle part
// vanishes; with the centre 400 away it is cut to 150.
TEST_F(UfoSmall301Test, WayPointsLieWithin150PlusTheOffset) {
    U* ufo = Make(0.0f, 20.0f, 0.0f);
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    struct Case {
        float centreZ;
        float minAhead, maxAhead;
    } const cases[] = {{0.0f, -130.0f, 130.0f}, {400.0f, 150.0f - 130.0f, 150.0f + 130.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centreZ);
        for (int i = 0; i < 50; ++i) {
            // Set again for each draw, so all fifty start from the same centre whatever the call
            // does to it.
            ufo->wanderCentre = {0.0f, 20.0f, c.centreZ, 1.0f};
            const Vector at = ufo->GetPosition();
            ufo->ChooseWanderDestination();
            const Vector d = tpk::mt::Vec3Sub(ufo->destination, at);
            const Vector toward{0.0f, 0.0f, c.centreZ > 0.0f ? 150.0f : 0.0f, 0.0f};
            // With the capped part toward the centre taken off, only the random level offset is
            // left, and its length can be checked alone.
            const Vector offset{d.x - toward.x, 0.0f, d.z - toward.z, 0.0f};
            const float across = tpk::mt::Vec3Length(offset);
            EXPECT_GE(across, 10.0f - 1e-3f);
            EXPECT_LE(across, 130.0f + 1e-3f);
            EXPECT_GE(d.y, 10.0f - 1e-4f);
            EXPECT_LE(d.y, 30.0f + 1e-4f);
            EXPECT_GE(ufo->retargetTimer, 120);
            EXPECT_LT(ufo->retargetTimer, 420);
        }
    }
}

// The two distances lie on either side of 200. The far case has to run its full time without
// aiming, while the near one may stop as soon as Aim is seen.
TEST_F(UfoSmall301Test, ItAimsOnlyOnceTheTargetIsInside200) {
    struct Case {
        float distance;
        bool aims;
    } const cases[] = {{250.0f, false}, {150.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        U* ufo = Make(0.0f, 0.0f, 0.0f);
        ASSERT_NE(ufo, nullptr);
        anttest::AntDummy* prey = Target(*ufo, 0.0f, 0.0f, c.distance);
        ASSERT_NE(prey, nullptr);
        ufo->SetAiLevel(10.0f);
        Frames(1);
        ufo->encountered = true;
        ufo->aiAgent.ChangeAction(&U::ActionApproach);
        bool aimed = false;
        // Longer than the longest way-point timer of 419 steps, so the far case is watched through
        // more than one such wait.
        for (int i = 0; i < 700 && !aimed; ++i) {
            // Hold the distance: the flight would close it.
            flyers::SetBodyLinearVelocity(ufo->Flight(), {0.0f, 0.0f, 0.0f, 0.0f});
            Frames(1);
            aimed = ufo->IsAction(&U::ActionAim);
        }
        EXPECT_EQ(aimed, c.aims);
        ufo->Remove();
        // The prey goes as well, otherwise the next case would have two targets to choose from.
        prey->Remove();
        Frames(1);
    }
}

class UfoSmall301NetTest : public flyertest::FlyerNetTest<U, UfoSmall301Test> {
protected:
    int Kind(const netloop::LoopbackLink::Sent& s) const {
        tpk::SerialStream stream(s.bytes.data(), s.bytes.size());
        // The low four bits of the head are the event's kind. The mask drops the action index that
        // EventHead packs into the same head.
        return static_cast<int>(stream.ReadInt() & 0x0F);
    }
};

TEST_F(UfoSmall301NetTest, ACopyInAimFiresWhenToldFireWaitAndIgnoresActionsWhileFiring) {
    copy->aiAgent.ChangeAction(&U::ActionAim);
    source->aiAgent.ChangeAction(&U::ActionAim);
    link.sent.clear();
    source->aiAgent.ChangeAction(&U::ActionFireWait);
    // FireWait sends no action of its own: announce it as the authority would.
    tpk::SerialStream stream;
    stream.WriteInt8(flyers::EventHead(U::kEventAction, source->aiAgent.IndexOfFunction(&U::ActionFireWait)));
    stream.WriteInt(1234);
    stream.WriteFloat(0.5f);
    stream.WriteInt8(3);
    Receive(*copy, stream);
    EXPECT_TRUE(copy->IsAction(&U::ActionFireWait));
    EXPECT_EQ(copy->input.fire, 1);
    EXPECT_EQ(copy->online.firing, 1);
    // The float in the event is the sender's turn ramp, and the copy takes it over along with the
    // action.
    EXPECT_FLOAT_EQ(copy->turnRamp, 0.5f);

    tpk::SerialStream wander;
    wander.WriteInt8(flyers::EventHead(U::kEventAction, source->aiAgent.IndexOfFunction(&U::ActionWander)));
    wander.WriteInt(99);
    wander.WriteFloat(0.25f);
    wander.WriteInt8(4);
    Receive(*copy, wander);
    EXPECT_TRUE(copy->IsAction(&U::ActionFireWait)) << "a firing copy keeps its own volley";
    EXPECT_FLOAT_EQ(copy->turnRamp, 0.25f) << "only the turn ramp is taken";

    // Out-of-range actions and a cut stream change nothing.
    copy->online.firing = 0;
    tpk::SerialStream bad;
    bad.WriteInt8(flyers::EventHead(U::kEventAction, 9));
    bad.WriteInt(1);
    bad.WriteFloat(0.1f);
    bad.WriteInt8(0);
    Receive(*copy, bad);
    EXPECT_TRUE(copy->IsAction(&U::ActionFireWait));
}

// Serialize counts its calls and writes on each sixtieth, so 120 calls give two records. The count
// ends on a whole multiple, which leaves the next record a full sixty calls away.
TEST_F(UfoSmall301NetTest, TheRecordGoesEverySixtiethCallAndTheCopyFollowsIt) {
    int written = 0;
    for (int i = 0; i < 120; ++i) {
        tpk::SerialStream record;
        if (source->Serialize(record)) ++written;
    }
    EXPECT_EQ(written, 2);
    tpk::SerialStream none;
    EXPECT_FALSE(copy->Serialize(none)) << "a copy writes nothing";
    source->pauseTimer = 77;
    source->moveTimer = 155;
    // The value needs more than 32 bits; cut to 32 it would arrive as 0x23456789.
    source->online.savedState = 0x123456789ull;
    flyers::SetBodyLinearVelocity(source->Flight(), {3.0f, 0.0f, -2.0f, 0.0f});
    bool synced = false;
    // Most calls write nothing, so the sync is repeated until the sixtieth one gets through. Sixty
    // tries must be enough from any count.
    for (int i = 0; i < 60 && !synced; ++i) synced = link.SyncAs<U>(*source);
    ASSERT_TRUE(synced);
    EXPECT_EQ(copy->pauseTimer, 77);
    EXPECT_EQ(copy->moveTimer, 155);
    EXPECT_EQ(copy->online.savedState, 0x123456789ull) << "the 64-bit form";
    EXPECT_EQ(copy->online.follower.arrived, 0) << "it follows again";
    EXPECT_NEAR(copy->online.follower.target.y, source->GetPosition().y, 0.05f);
    EXPECT_NEAR(flyers::BodyLinearVelocity(copy->Flight()).x, 3.0f, 0.01f);
    // A record cut short changes nothing and says so.
    tpk::SerialStream cut;
    cut.WriteInt8(3);
    // The stream ends after the position, well before the timers. The copy must read the whole
    // record before it stores anything, or the marker 5 set below would be overwritten.
    cut.WriteVector3Half({1.0f, 2.0f, 3.0f, 1.0f});
    tpk::SerialStream read(cut.Data(), cut.Size());
    copy->pauseTimer = 5;
    EXPECT_FALSE(copy->Deserialize(read));
    EXPECT_EQ(copy->pauseTimer, 5);
}

// Actions and destinations flow only from the authority to its copies. The same destination bytes
// are given to both sides: the source keeps its own way point and the copy takes the new one.
TEST_F(UfoSmall301NetTest, TheAuthorityDropsActionAndDestinationEvents) {
    source->aiAgent.ChangeAction(&U::ActionAim);
    const Vector before = source->destination;
    tpk::SerialStream action;
    action.WriteInt8(flyers::EventHead(U::kEventAction, 1));
    action.WriteInt(5);
    action.WriteFloat(0.5f);
    action.WriteInt8(1);
    Receive(*source, action);
    EXPECT_TRUE(source->IsAction(&U::ActionAim));
    tpk::SerialStream way;
    way.WriteInt8(flyers::EventHead(U::kEventDestination));
    way.WriteInt(5);
    way.WriteVector3Half({100.0f, 50.0f, 100.0f, 1.0f});
    Receive(*source, way);
    EXPECT_FLOAT_EQ(source->destination.x, before.x);

    Receive(*copy, way);
    // 100 and 50 are exact in a half-precision float, so the comparison needs no wider tolerance.
    EXPECT_FLOAT_EQ(copy->destination.x, 100.0f);
    EXPECT_FLOAT_EQ(copy->destination.y, 50.0f);
}

TEST_F(UfoSmall301NetTest, HitsTenStepsApartTravelAsOneEventFifteenStepsAfterTheFirst) {
    source->EnableUpdates(0);
    // A direct hit on the side facing -z: it has an amount and no radius, which is what makes it
    // leave sparks where a blast would not.
    auto hit = [&] {
        DamageInfo damage;
        damage.amount = 1.0f;
        damage.direction = {0.0f, 0.0f, 10.0f, 0.0f};
        RefPair part;
        part.position = tpk::mt::Vec3Add(source->GetPosition(), {0.0f, 0.0f, -5.0f, 0.0f});
        part.position.w = 1.0f;
        part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
        damage.parts.Append(part);
        source->OnDamageReaction(damage);
    };
    hit();
    int first = -1;
    for (int step = 1; step <= 40; ++step) {
        // The second hit falls inside the wait begun by the first and must join it. If it
        // restarted the count, the event would come about ten steps later than the 16 expected.
        if (step == 10) hit();
        Frames(1);
        for (const auto& s : link.sent)
            if (s.object == source && Kind(s) == U::kEventHits && first < 0) first = step;
        if (first >= 0) break;
    }
    EXPECT_EQ(first, 16) << "counted down 15 steps from the step after the first hit";
    EXPECT_EQ(source->hitEvents, 1);
    const int32_t sparksBefore = copy->sparksSpawned;
    // Delivered only now, so the spark count taken just before it isolates what the event does on
    // the copy.
    link.Deliver();
    EXPECT_GE(copy->sparksSpawned - sparksBefore, 1);
    EXPECT_FLOAT_EQ(copy->durability, copy->maxDurability) << "received hits change no durability";
}

// The count in the event is not taken at its word. Nine hits are all present in the stream, so it
// is the cap that stops at five; two are announced with one present, so there it is the end of the
// stream that stops.
TEST_F(UfoSmall301NetTest, AHitsEventWithTooManyHitsKeepsFiveAndAShortOneWhatWasWhole) {
    for (int count : {9, 2}) {
        SCOPED_TRACE(count);
        tpk::SerialStream stream;
        stream.WriteInt8(flyers::EventHead(U::kEventHits));
        stream.WriteInt(count);
        const int written = count == 9 ? 9 : 1;  // the short one stops after one hit
        for (int i = 0; i < written; ++i) {
            // One hit is three packed directions, the first two in steps of 1/255, and a closing
            // byte. The loop must write the fields in the order the receiver reads them.
            stream.WriteDirection({1.0f, 0.0f, 0.0f, 0.0f}, 1.0f / 255.0f);
            stream.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f / 255.0f);
            stream.WriteDirection({0.0f, 0.0f, 1.0f, 0.0f}, 1.0f);
            stream.WriteInt8(12);
        }
        const int32_t before = copy->sparksSpawned;
        Receive(*copy, stream);
        EXPECT_EQ(copy->sparksSpawned - before, count == 9 ? 5 : 1);
    }
}

}  // namespace ufo_test
