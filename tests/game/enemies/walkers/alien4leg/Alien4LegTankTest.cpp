// The sample data's four-legged tank (the files the sample-data builder
// makes with the data kit) in the nests' headless scene: which hits its
// barrier swallows and when its core takes them, the damage reaction's fire
// countdown, mission commands and death, the hatch that opens only for a
// tank with a team and a batch to release, the walk machine's sectors and
// root motion, the leg rays that hold the body on the ground, the moving
// spheres that query only after a real move, the stomp, and its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "animation_physics/physics/HktReader.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Bit.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Cannon.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Gatling.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/MoveAreaManager.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/WalkerFloors.h"
#include "tests/game/enemies/walkers/alien4leg/Alien4LegTankHits.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/Alien4LegTankData.h"

namespace alien4leg_tank_test {

using alien4legtest::HitOn;
using datakit::TpoNode;
using tpk::mt::Vector;
using Tank = Alien4LegTank;

// A part of the kit: nothing but the parts' base.
class KitPart : public Alien4LegTank_PartsBase {
public:
    using InitParam = Alien4LegTank_PartsBase::InitParam;
    explicit KitPart(InitParam& param) : Alien4LegTank_PartsBase(param) {}
    // Counts the calls on top of the base's work, so a test can tell how often the tank handed its
    // level to this part.
    void SetLevel(float level) override {
        Alien4LegTank_PartsBase::SetLevel(level);
        ++levels;
    }
    int32_t levels = 0;
};

// Adds the tank's sample files, a factory for KitPart and one part file to the nest scene. Tests
// make a tank with MakeTank, step the scene with Frames and read the tank's counters. A floor is
// added only by the tests that need ground; without one the tank sinks a unit a step.
class Alien4LegTankTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        // A fatal failure inside NestTest::SetUp returns from that function alone, so without this
        // check the lines below would run on a scene that was never finished.
        if (HasFatalFailure()) return;
        // The files have to be written before the load of the tank's archive is requested below.
        WriteFiles(testsupport::EntriesOnce<sampledata::Alien4LegTankEntries>());
        m_manager->RequestLoad(u"app:/object/Alien4LegTank.rab", 4, 0);
        m_manager->Flush();
        // The name given here is the one the part file puts in xgs_scene_object_class; if the two
        // differ, app:/part.tpo makes no KitPart. The file serves both as a tank's part and as a
        // free object, such as the gatling's target.
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitPart>>(u"KitPart"));
        datakit::TpoWriter part;
        part.Add(u"xgs_scene_object_class", TpoNode::String(u"KitPart"));
        Write("PART.TPO", part.Write(datakit::Endian::Little));
    }
    void TearDown() override {
        // The floors leave the world before the scene is torn down. Left to m_floors' own
        // destructor, their bodies would be asked for their world only after NestTest::TearDown
        // had run.
        m_floors.Clear();
        NestTest::TearDown();
    }
    Tank* MakeTank(float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        return Make<Tank>(u"app:/object/Alien4LegTank.tpo", x, y, z);
    }
    // A wide floor (200 x 200) with its top at height y.
    void AddFloor(float y) {
        // The lambda lends Floors this fixture's protected Write. Capturing this is fine because
        // Add calls the writer at once and doesn't keep it. Floors are opened under a one-digit
        // number, so a test can use ten of them, 0 to 9.
        m_floors.Add([this](const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes); }, World(), y);
    }
    // Gives a negative index when the ragdoll has no body of that name; HitOnBody relies on the
    // same rule.
    static int32_t Body(Tank* tank, const char16_t* name) { return tank->Ragdoll().FindBodyIndexByRigidBodyName(name); }
    // The record is taken by value: the message carries a pointer to this copy, so nothing the
    // tank does to it reaches the caller's record, which can be read or delivered again.
    static void Deliver(Tank* tank, DamageInfo damage) { tank->DeliverMessage(DamageInfo::kMessage, &damage); }
    // Puts the tank under the AI pass so that the input it is given stays.
    void HoldInput(Tank* tank) {
        // Call this before writing tank->input, as it runs a step of its own. It also starts the
        // tank's AI, which then stands in Ai_Patrol.
        tank->SetAiLevel(1.0f);
        Frames(1);
    }

    // Emptied in TearDown, ahead of the base fixture; its destructor then finds nothing left to
    // remove.
    walkertest::Floors m_floors;
};

TEST_F(Alien4LegTankTest, TheSampleTankIsBuiltFromItsFiles) {
    // The floor comes before the tank so that the leg rays have ground from the first step on; the
    // checks of four leg hits and an unchanged height at the end depend on it.
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    EXPECT_GE(tank->MainLayer(), 0);
    EXPECT_GE(tank->HatchLayer(), 0);
    EXPECT_GE(tank->TrackBase(), 0);
    EXPECT_EQ(tank->CoreBody(), Body(tank, u"core"));
    ASSERT_EQ(tank->Barriers().size(), 2u);
    EXPECT_EQ(tank->Barriers().front().body, Body(tank, u"barrier_l"));
    // The same 3 comes back as lastTrackPlayed when a barrier swallows a hit.
    EXPECT_EQ(tank->Barriers().front().trackOffset, 3);
    EXPECT_EQ(tank->Legs().size(), 4u);
    for (const Tank::LegIk& leg : tank->Legs()) {
        EXPECT_GE(leg.node, 0);
        EXPECT_GE(leg.variable, 0);
    }
    EXPECT_EQ(tank->MovingCollisions().size(), 4u);
    EXPECT_FLOAT_EQ(tank->clipSpeed, 1.0f);
    EXPECT_TRUE(tank->IsWalkState(&Tank::State_Control));
    EXPECT_TRUE(tank->IsHatchState(&Tank::Hatch_Closed));
    // Level 10 with the factors 1: the file's durability, the stomp 50.
    EXPECT_FLOAT_EQ(tank->durability, 3000.0f);
    EXPECT_FLOAT_EQ(tank->StompRecord().amount, 50.0f);
    EXPECT_FLOAT_EQ(tank->StompRecord().radius, 50.0f);
    EXPECT_EQ(tank->StompRecord().flags, 0x1E);
    // The factors are changed while the tank already exists; the SetLevel below is what works them
    // into its numbers.
    m_data.factors.durability = 2.0f;
    m_data.factors.attack = 3.0f;
    m_data.players = 0.5f;
    // Level 20 is twice the file's level 10, so durability becomes 2 * 3000 * 2 * 0.5 = 6000. The
    // stomp is 5 a level: 20 * 5 * 3 * 0.5 = 150, against 10 * 5 = 50 before.
    tank->SetLevel(20.0f);
    EXPECT_FLOAT_EQ(tank->durability, 20.0f / 10.0f * 3000.0f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(tank->StompRecord().amount, 20.0f * 5.0f * 3.0f * 0.5f);
    // Standing on the floor, every leg finds it and the body keeps its height.
    Frames(3);
    EXPECT_EQ(tank->legHits, 4);
    EXPECT_NEAR(tank->GetPosition().y, 0.0f, 1e-3f);
}

TEST_F(Alien4LegTankTest, TheBarrierSwallowsHitsAndTheCoreTakesThemOnlyWhileTheHatchIsNotClosed) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    tank->SetTeam(1, true);
    struct Case {
        const char* name;
        Tank::State hatch;
        const char16_t* body;
        bool hurts;
        bool barrier;
    };
    // Each body is tried with the hatch shut and open, and the core in all four hatch states. The
    // core is hurt in every state but Hatch_Closed, a barrier swallows the hit whatever the hatch
    // does, and the hull neither hurts nor counts as a barrier.
    const Case kCases[] = {
        {"barrier, hatch closed", &Tank::Hatch_Closed, u"barrier_l", false, true},
        {"barrier, hatch open", &Tank::Hatch_Open, u"barrier_r", false, true},
        {"core, hatch closed", &Tank::Hatch_Closed, u"core", false, false},
        {"core, hatch opening", &Tank::Hatch_Opening, u"core", true, false},
        {"core, hatch open", &Tank::Hatch_Open, u"core", true, false},
        {"core, hatch closing", &Tank::Hatch_Closing, u"core", true, false},
        {"hull, hatch closed", &Tank::Hatch_Closed, u"hull", false, false},
        {"hull, hatch open", &Tank::Hatch_Open, u"hull", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The state is set outright and no step runs between the rows, so the hatch can't move on
        // by itself before the hit lands.
        tank->SetHatchState(c.hatch);
        // Taken afresh in each row, because the three rows that hurt add up: 300 of the 3000 are
        // gone by the end of the table.
        const float before = tank->durability;
        const int32_t swallowed = tank->barrierHits;
        // Cleared so that a row in which no track plays reads -1. Without it the hull rows would
        // still show the 2 left by the core row before them.
        tank->lastTrackPlayed = -1;
        Deliver(tank, HitOn(tank, c.body, 100.0f));
        EXPECT_FLOAT_EQ(tank->durability, c.hurts ? before - 100.0f : before);
        EXPECT_EQ(tank->barrierHits, swallowed + (c.barrier ? 1 : 0));
        EXPECT_EQ(tank->lastTrackPlayed, c.barrier ? 3 : (c.hurts ? 2 : -1));
    }
    // Of two entries the nearer to the damage's position decides: a barrier
    // entry nearer than the core's swallows the hit.
    tank->SetHatchState(&Tank::Hatch_Open);
    // The core's entry stays first in the list while the position is moved to the barrier's
    // centre. List order and distance therefore disagree, and unchanged durability shows that
    // distance decides.
    DamageInfo both = HitOn(tank, u"core", 100.0f);
    DamageInfo barrier = HitOn(tank, u"barrier_l", 100.0f);
    both.position = barrier.position;
    both.parts.Append(barrier.parts[0]);
    const float before = tank->durability;
    Deliver(tank, both);
    EXPECT_FLOAT_EQ(tank->durability, before);
    // A forced hit passes the barrier.
    DamageInfo forced = HitOn(tank, u"barrier_l", 100.0f);
    // The hit lands on the same barrier as the one that was swallowed; only the flag differs. The
    // expected loss is a single 100, since the two-entry hit before it took nothing.
    forced.flags = DamageFlags::Forced;
    Deliver(tank, forced);
    EXPECT_FLOAT_EQ(tank->durability, before - 100.0f);
}

TEST_F(Alien4LegTankTest, OnlyTheFirstOfTwoReactionsTenStepsApartStartsTheFireCountdown) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    tank->SetHatchState(&Tank::Hatch_Open);
    Deliver(tank, HitOn(tank, u"core", 10.0f));
    EXPECT_EQ(tank->lastTrackPlayed, 2);
    EXPECT_EQ(tank->damageEvents, 1);
    // The countdown loses one a step: 64 now, 54 after the ten steps below. If the second reaction
    // started it anew, it would read 64 there.
    EXPECT_EQ(tank->fireCountdown, 64);
    Frames(10);
    tank->lastTrackPlayed = -1;
    Deliver(tank, HitOn(tank, u"core", 10.0f));
    EXPECT_EQ(tank->lastTrackPlayed, 2) << "the second reaction flashes too";
    EXPECT_EQ(tank->damageEvents, 1) << "but starts nothing";
    EXPECT_EQ(tank->fireCountdown, 54);
    // Longer than the 54 steps left, so the zero also shows that the countdown stops there and
    // doesn't run below it. The bursts come to 64 / 4 = 16, with none added by the second hit.
    Frames(80);
    EXPECT_EQ(tank->fireCountdown, 0);
    EXPECT_EQ(tank->fireBursts, 16) << "a burst every fourth of the 64 steps";
}

TEST_F(Alien4LegTankTest, MissionCommandsSwitchGroupsAndKillOnce) {
    // Each entry of parts_setting gives a group number, the name of the locator the part sits on
    // and the file it is made from. Group 0 gets one part; group 1 gets one part and one file that
    // makes something other than a part.
    Write("OBJECT/ALIEN4LEGTANK_PARTS.TPO",
          sampledata::Alien4LegTankParameters(
              {{u"parts_setting",
                TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"ダメージエフェクト"),
                                                TpoNode::String(u"app:/part.tpo")}),
                                TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"発生位置"),
                                                TpoNode::String(u"app:/part.tpo")}),
                                TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"発生位置"),
                                                TpoNode::String(u"app:/ant.tpo")})})}}));
    // The capture has to begin before the tank is made, since the parts are created, and the odd
    // file reported, while Make runs.
    testsupport::TraceCapture trace;
    Tank* tank = Make<Tank>(u"app:/object/alien4legtank_parts.tpo");
    ASSERT_NE(tank, nullptr);
    EXPECT_TRUE(trace.Contains("Alien4LegTank::CreateParts( not a part : app:/ant.tpo)"));
    ASSERT_EQ(tank->GetPartCount(), 3);
    auto* first = dynamic_cast<KitPart*>(tank->GetPart(0).Get());
    auto* second = dynamic_cast<KitPart*>(tank->GetPart(1).Get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(tank->GetPart(2)) << "the entry of a file that makes no part stays empty";
    EXPECT_EQ(first->owner, tank);
    EXPECT_EQ(first->GetCarrier(), tank);
    // The tank passes its level to a new part exactly once while it is being built.
    EXPECT_EQ(first->levels, 1);
    EXPECT_TRUE(first->HasFlag(GameObjectFlags::Invulnerable)) << "off until switched on";

    // Commands come in pairs for each group: 2 * group switches it on and 2 * group + 1 switches
    // it off. So 0 wakes group 0, 2 wakes group 1 and 3 puts group 1 back to sleep. Command 6
    // kills the tank.
    int32_t command = 0;
    EXPECT_TRUE(tank->DeliverMessage(GameObjectMessage::MissionCommand, &command));
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(first->HasFlag(GameObjectFlags::Invulnerable));
    EXPECT_FALSE(second->IsActive());
    command = 2;
    tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_TRUE(second->IsActive());
    command = 3;
    tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_FALSE(second->IsActive());
    EXPECT_TRUE(second->HasFlag(GameObjectFlags::Invulnerable));
    // Parts follow their locators.
    tank->SetTeam(1, true);
    // One step moves the parts to their locators and hands on the tank's team. Only z is compared:
    // with no floor here the tank sinks, and its parts sink with it.
    Frames(1);
    EXPECT_NEAR(second->GetPosition().z, -22.0f, 1e-3f);
    EXPECT_EQ(second->GetTeam(), 1);
    // A part gone is skipped but still counted.
    second->Remove();
    Frames(1);
    EXPECT_FALSE(tank->GetPart(1));
    EXPECT_EQ(tank->GetPartCount(), 3);
    // Group 1 now holds one part that is gone and one slot that was never filled; switching it on
    // has to pass over both.
    command = 2;
    tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);

    // 7 is accepted as a mission command, yet neither hurts nor kills the tank, unlike the 6 sent
    // next.
    command = 7;
    const float durability = tank->durability;
    EXPECT_TRUE(tank->DeliverMessage(GameObjectMessage::MissionCommand, &command)) << "handled";
    EXPECT_FLOAT_EQ(tank->durability, durability);
    EXPECT_EQ(tank->deaths, 0);
    // Sent twice on purpose: the second command reaches a tank that is already dead and must not
    // count another death.
    command = 6;
    tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_EQ(tank->deaths, 1);
    EXPECT_TRUE(tank->IsWalkState(&Tank::State_Dead));
    EXPECT_TRUE(tank->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(tank->GetTeam(), kNoTeam);
    EXPECT_FALSE(first->IsActive()) << "death switches every group off";
}

TEST_F(Alien4LegTankTest, TheDeadCommandEntersTheDeathOnceAndDurabilityRunningOutDoesToo) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    HoldInput(tank);
    // The flag is left set through all five steps, so the death has to be guarded by the tank's
    // own state and not by the input changing back.
    tank->input.dead = 1;
    Frames(5);
    EXPECT_EQ(tank->deaths, 1) << "held for five steps";
    Tank* other = MakeTank(100.0f);
    ASSERT_NE(other, nullptr);
    other->SetHatchState(&Tank::Hatch_Open);
    // 5000 is more than the 3000 the sample tank starts with, so the first hit kills it and the
    // second strikes a dead tank.
    Deliver(other, HitOn(other, u"core", 5000.0f));
    Deliver(other, HitOn(other, u"core", 5000.0f));
    EXPECT_EQ(other->deaths, 1);
    EXPECT_TRUE(other->IsWalkState(&Tank::State_Dead));
}

TEST_F(Alien4LegTankTest, TheHatchOpensForABatchOnlyWhenTheTankHasATeam) {
    // This tank never gets a team. It is given the same kind of setting as the second tank and 100
    // steps to act on it, so the team is what separates the two outcomes.
    Tank* lonely = MakeTank(100.0f);
    ASSERT_NE(lonely, nullptr);
    SpawnSetting setting = Setting(2, 10);
    lonely->DeliverMessage(Tank::kGeneratorSetting, &setting);
    Frames(100);
    EXPECT_TRUE(lonely->IsHatchState(&Tank::Hatch_Closed)) << "no team: the hatch never opens";
    EXPECT_EQ(lonely->generator.spawnTotal, 0);

    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    tank->SetTeam(1, true);
    // The next wave waits long: the hatch stays shut after this one.
    setting.waveDelay = 1000;
    tank->DeliverMessage(Tank::kGeneratorSetting, &setting);
    Frames(1);
    ASSERT_TRUE(tank->IsHatchState(&Tank::Hatch_Opening));
    EXPECT_TRUE(tank->coreOpen);
    int32_t steps = 0;
    // The limit of 100 makes a hatch that never finishes fail the checks below and not hang the
    // run. The first step of Hatch_Opening was taken before counting began, one reason the length
    // is compared with a tolerance of 2.
    while (tank->IsHatchState(&Tank::Hatch_Opening) && steps < 100) {
        EXPECT_EQ(tank->generator.spawnTotal, 0) << "the gate waits for the open hatch";
        Frames(1);
        ++steps;
    }
    EXPECT_NEAR(steps, sampledata::kTankHatchFrames, 2);
    ASSERT_TRUE(tank->IsHatchState(&Tank::Hatch_Open));
    // Thirty steps are enough to release both members of the batch and enter Hatch_Closing. That
    // state covers the wait with the hatch still open as well as the closing itself, which is why
    // it still holds 170 steps later and ends within the 60 after that.
    Frames(30);
    EXPECT_EQ(tank->generator.spawnTotal, 2);
    ASSERT_TRUE(tank->IsHatchState(&Tank::Hatch_Closing));
    Frames(170);
    EXPECT_TRUE(tank->IsHatchState(&Tank::Hatch_Closing)) << "open for 3 s after the batch";
    Frames(60);
    EXPECT_TRUE(tank->IsHatchState(&Tank::Hatch_Closed));
    EXPECT_FALSE(tank->coreOpen);
}

TEST_F(Alien4LegTankTest, TheMoveInputPicksTheClipBySector) {
    AddFloor(0.0f);
    struct Case {
        const char* name;
        float x, z;
        Tank::State state;
    };
    // About 0.7071, so (d, d) has length 1 and lies exactly on the line between walking and
    // turning; it must count as ahead.
    const float d = std::sqrt(0.5f);
    // Positive x is the tank's left. A side input with negative z picks the double-letter turn,
    // and an input of length 0.9 is too short to start a clip, which leaves the tank in
    // State_Control.
    const Case kCases[] = {
        {"left", 1.0f, 0.0f, &Tank::State_TurnL},
        {"back left", 1.0f, -1.0f, &Tank::State_TurnLL},
        {"back right", -1.0f, -1.0f, &Tank::State_TurnRR},
        {"right", -1.0f, 0.0f, &Tank::State_TurnR},
        {"ahead", 0.0f, 1.0f, &Tank::State_Walk},
        {"exactly 45 degrees", d, d, &Tank::State_Walk},
        {"length 0.9", 0.9f, 0.0f, &Tank::State_Control},
    };
    float x = 0.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row gets a tank of its own, 80 units from the last, because the clip started by one
        // row would still be playing when the next row gave its input.
        Tank* tank = MakeTank(x);
        x += 80.0f;
        ASSERT_NE(tank, nullptr);
        HoldInput(tank);
        tank->input.x = c.x;
        tank->input.z = c.z;
        Frames(1);
        EXPECT_TRUE(tank->IsWalkState(c.state));
    }
}

TEST_F(Alien4LegTankTest, AWalkMovesTheTankByItsClipsRootAndATurnTurnsIt) {
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    HoldInput(tank);
    tank->input.z = 1.0f;
    Frames(1);
    ASSERT_TRUE(tank->IsWalkState(&Tank::State_Walk));
    // Cleared once the clip has started, so that the walk isn't followed by another and the loop
    // below measures a single stride.
    tank->input = Tank::MoveInput{};
    const int32_t stomps = tank->stomps;
    int32_t steps = 0;
    // Counts until the walk machine leaves the clip by itself; the cap of 200 turns a walk that
    // never ends into a failed check.
    while (tank->IsWalkState(&Tank::State_Walk) && steps < 200) {
        Frames(1);
        ++steps;
    }
    EXPECT_NEAR(steps, sampledata::kTankWalkFrames, 2);
    EXPECT_NEAR(tank->GetPosition().z, sampledata::kTankWalkStride, 0.5f);
    EXPECT_NEAR(tank->GetPosition().x, 0.0f, 1e-3f);
    EXPECT_EQ(tank->stomps, stomps + 4) << "two footfalls of two feet";

    tank->input.x = 1.0f;
    Frames(1);
    ASSERT_TRUE(tank->IsWalkState(&Tank::State_TurnL));
    tank->input = Tank::MoveInput{};
    // steps isn't reset, so the limit of 400 covers the walk and the turn together.
    while (tank->IsWalkState(&Tank::State_TurnL) && steps < 400) {
        Frames(1);
        ++steps;
    }
    EXPECT_NEAR(tank->yaw, sampledata::kTankTurn, 0.02f);
    // Forward is (sin yaw, 0, cos yaw): a yaw of 0 looks along +z, and a left turn raises the yaw
    // and swings the view towards +x.
    const Vector ahead = tank->GetForward();
    EXPECT_NEAR(ahead.x, std::sin(tank->yaw), 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-6f) << "the body never tilts";
}

TEST_F(Alien4LegTankTest, TheLegRaysHoldTheBodyOnTheGroundOrLetItSink) {
    Tank* falling = MakeTank();
    ASSERT_NE(falling, nullptr);
    Frames(1);
    EXPECT_EQ(falling->legHits, 0);
    EXPECT_NEAR(falling->GetPosition().y, -1.0f, 1e-4f);
    Frames(1);
    EXPECT_NEAR(falling->GetPosition().y, -2.0f, 1e-4f) << "one unit a step";
    // The falling tank leaves, with a step for the removal to take effect, before the floor is
    // added and a second tank is made at the same place.
    falling->Remove();
    Frames(1);

    // The ground is 10 below the new tank. In one step the body goes 1 % of that, 0.1, while the
    // feet's smoothed offsets go about a twentieth, 0.5, so the feet lead.
    AddFloor(-10.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Frames(1);
    EXPECT_EQ(tank->legHits, 4);
    EXPECT_NEAR(tank->GetPosition().y, -0.1f, 1e-3f) << "1 % of the way to the ground";
    // The feet reach down towards it, smoothed.
    for (const Tank::LegIk& leg : tank->Legs()) EXPECT_NEAR(leg.smoothedOffset, -0.5f, 1e-2f);
}

TEST_F(Alien4LegTankTest, TheLegIkLiftsEachFootOntoGroundAboveTheAnimationsFoot) {
    // The tank stands at height 0 (its clip's feet at 0) over ground at 10.
    AddFloor(10.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    // Thirty steps let the feet get well ahead of the body. At the 1 % a step measured in the test
    // above, the body would be at about 10 * (1 - 0.99^30) = 2.6, under the 5 asserted below.
    Frames(30);
    ASSERT_EQ(tank->legHits, 4);
    const float body = tank->GetPosition().y;
    ASSERT_LT(body, 5.0f) << "the body follows slowly; the feet lead it";
    xgl::anm::CASController& controller = tank->Model().Controller();
    for (const Tank::LegIk& leg : tank->Legs()) {
        // foot is where the node ended up after the animation and the leg IK; the variable fetched
        // next holds the matrix the tank set as that leg's goal. They agree only if the IK really
        // reached the goal. Row 3 of a matrix is its position.
        const tpk::mt::Matrix& foot = tank->Model().Nodes().nodes[static_cast<size_t>(leg.node)].world;
        const xgl::anm::CASController::Variable* target = controller.GetVariable(leg.variable);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->matrixSet);
        // The foot stands where the body aimed it, well above the clip's foot.
        EXPECT_GT(leg.smoothedOffset, 3.0f);
        EXPECT_NEAR(foot.m[3][1], target->matrix.m[3][1], 1e-3f);
        EXPECT_GT(foot.m[3][1], body + 3.0f);
        EXPECT_NEAR(foot.m[3][0], target->matrix.m[3][0], 1e-3f);
    }
}

TEST_F(Alien4LegTankTest, ASphereQueriesOnlyAfterMovingAQuarterOfItsRadius) {
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Frames(2);
    // A reference into the tank's own list, so the reads after each step see the live counter and
    // centre; start and queries are copies to compare them with.
    Tank::MovingCollision& sphere = tank->MovingCollisions()[0];
    ASSERT_FLOAT_EQ(sphere.radius, 4.0f);
    const int32_t queries = sphere.queries;
    const Vector start = sphere.centre;
    // Moves the tank from where it now stands, so successive shifts add up, and runs the one step
    // in which the sphere may notice.
    auto shift = [&](float dx) {
        tpk::mt::Matrix world = tank->GetWorld();
        world.m[3][0] += dx;
        tank->SetWorld(world);
        Frames(1);
    };
    shift(0.2f * sphere.radius);
    EXPECT_EQ(sphere.queries, queries) << "0.2 r: no query";
    EXPECT_FLOAT_EQ(sphere.centre.x, start.x);
    // With a radius of 4 the limit is 1.0. This shift alone is only 0.4, but it brings the sum
    // since the last refresh to 0.8 + 0.4 = 1.2, so the query shows that the distance runs from
    // the last refresh and not from the last step.
    shift(0.1f * sphere.radius);
    EXPECT_EQ(sphere.queries, queries + 1) << "0.3 r from the last refresh: a query";
    EXPECT_NEAR(sphere.centre.x, start.x + 0.3f * sphere.radius, 1e-3f);
    // The direction is the way moved, reversed and given per second: -1.2 * 60, about -72.
    EXPECT_NEAR(sphere.hit.direction.x, -0.3f * sphere.radius * 59.999996f, 1e-2f) << "pointing back";
    EXPECT_NEAR(sphere.hit.position.x, sphere.centre.x, 1e-5f);
    EXPECT_FLOAT_EQ(sphere.hit.radius, sphere.radius);
}

TEST_F(Alien4LegTankTest, AStompDamagesHostilesAroundTheFootAndAnUnknownNodeOnlyTraces) {
    AddFloor(0.0f);
    nesttest::ShakeCamera* camera = AddCamera();
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    tank->SetTeam(1, true);
    Frames(1);
    // These two documents stand in for the parameters an animation event hands to AnmEvent_Blow:
    // the name of the node the blow comes from.
    datakit::TpoWriter unknown, knee;
    unknown.Add(u"node", TpoNode::String(u"nowhere"));
    knee.Add(u"node", TpoNode::String(u"leg_fl_2"));
    // The byte blocks are declared before the documents attached to them, so they are destroyed
    // after them.
    std::vector<uint8_t> unknownBlob = unknown.Write(datakit::Endian::Little);
    std::vector<uint8_t> kneeBlob = knee.Write(datakit::Endian::Little);
    tpk::TpoDocument unknownDocument, kneeDocument;
    ASSERT_TRUE(unknownDocument.Attach(unknownBlob.data(), unknownBlob.size()));
    ASSERT_TRUE(kneeDocument.Attach(kneeBlob.data(), kneeBlob.size()));
    {
        // Captures the failed call alone: the block ends before the real stomp, and exactly one
        // line is expected within it.
        testsupport::TraceCapture trace;
        const size_t shakes = camera->shakes.size();
        tank->AnmEvent_Blow(&unknownDocument, nullptr);
        EXPECT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains("Alien4LegTank::AnmEvent_Blow( node not found. nowhere)"));
        EXPECT_EQ(camera->shakes.size(), shakes);
        EXPECT_EQ(tank->stomps, 0);
    }
    // Counted again so that the real stomp is measured by itself: one stomp, one shake, and a
    // damage record placed where the shake is.
    const size_t shakes = camera->shakes.size();
    tank->AnmEvent_Blow(&kneeDocument, nullptr);
    EXPECT_EQ(tank->stomps, 1);
    ASSERT_EQ(camera->shakes.size(), shakes + 1);
    const CameraShakeRequest& shake = camera->shakes.back();
    EXPECT_FLOAT_EQ(shake.strength, 0.2f);
    EXPECT_FLOAT_EQ(shake.scale, 5.0f);
    EXPECT_EQ(shake.mode, 1);
    EXPECT_NEAR(shake.position.y, 0.0f, 1e-3f) << "35 below the knee: on the ground";
    EXPECT_FLOAT_EQ(tank->StompRecord().position.x, shake.position.x);
    EXPECT_EQ(tank->StompRecord().attackerTeam, 1);
}

}  // namespace alien4leg_tank_test

// ---- Weapon parts, AI and the online part ----

namespace alien4leg_tank_test {

// Keeps the object events sent, by object.
class EventLog : public GameNetworkLink {
public:
    // Reading moves a stream's cursor and the payload is const, so the kind, its first number, is
    // read from a copy. The rest of the payload isn't kept.
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool) override {
        tpk::SerialStream copy(payload);
        events.push_back({&object, static_cast<int32_t>(copy.ReadInt())});
    }
    // Only the object in keyed has a key, 42; others get -1. FindObjectByKey is the way back,
    // which lets an event carrying 42 name a target.
    int32_t GetObjectKey(const GameObjectBase* object) const override { return object == keyed ? 42 : -1; }
    GameObjectBase* FindObjectByKey(int32_t key) const override { return key == 42 ? keyed : nullptr; }
    int32_t Count(const GameObjectBase* object, int32_t kind) const {
        int32_t n = 0;
        for (const auto& e : events) n += e.first == object && e.second == kind ? 1 : 0;
        return n;
    }
    // The object pointers are only compared, never followed, so an entry does no harm once its
    // object is gone.
    std::vector<std::pair<const GameObjectBase*, int32_t>> events;
    // Not owned. While it is null, looking up key 42 finds nothing.
    GameObjectBase* keyed = nullptr;
};

// Adds the three real weapon parts and a log of the events objects send. A tank builds its parts
// while it is made, so the factories have to be registered before a test's first MakeTank.
class Alien4LegTankWeaponTest : public Alien4LegTankTest {
protected:
    void SetUp() override {
        Alien4LegTankTest::SetUp();
        if (HasFatalFailure()) return;
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Alien4LegTank_Bit>>(u"Alien4LegTank_Bit"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Alien4LegTank_Gatling>>(u"Alien4LegTank_Gatling"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Alien4LegTank_Cannon>>(u"Alien4LegTank_Cannon"));
        SetGameNetworkLink(&m_events);
    }
    void TearDown() override {
        // The link points at m_events, which dies with this fixture, so it is taken back before
        // anything else; a pointer left set would dangle into the next test.
        SetGameNetworkLink(nullptr);
        Alien4LegTankTest::TearDown();
    }
    template <typename T>
    T* PartOf(Tank* tank, int32_t index) {
        // Null both for an empty slot and for a part of another type, so a check against null
        // tests the slot and its type together.
        return dynamic_cast<T*>(tank->GetPart(index).Get());
    }
    EventLog m_events;
};

TEST_F(Alien4LegTankWeaponTest, TheSampleTankCarriesTwoPodsAGatlingAndAMainGunInThreeGroups) {
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->GetPartCount(), 4);
    EXPECT_NE(PartOf<Alien4LegTank_Bit>(tank, 0), nullptr);
    EXPECT_NE(PartOf<Alien4LegTank_Bit>(tank, 1), nullptr);
    Alien4LegTank_Gatling* gatling = PartOf<Alien4LegTank_Gatling>(tank, 2);
    Alien4LegTank_Cannon* cannon = PartOf<Alien4LegTank_Cannon>(tank, 3);
    ASSERT_NE(gatling, nullptr);
    ASSERT_NE(cannon, nullptr);
    // Commands 0 and 2 switch on groups 0 and 1, which hold the pods and the gatling. Group 2 gets
    // no command, so the main gun must stay off.
    for (int32_t command : {0, 2}) tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_TRUE(PartOf<Alien4LegTank_Bit>(tank, 1)->IsActive());
    EXPECT_TRUE(gatling->IsActive());
    EXPECT_FALSE(cannon->IsActive()) << "group 2 is the main gun alone";
    // The main gun's record from its bullet_setting; its team stays its own.
    EXPECT_NE(cannon->BulletFactory(), nullptr);
    EXPECT_FLOAT_EQ(cannon->BulletRecord().m_damage, 2000.0f);
    EXPECT_FLOAT_EQ(cannon->BulletRecord().m_size, 4.0f);
    EXPECT_FLOAT_EQ(cannon->BulletRecord().m_explosion, 8.0f);
    EXPECT_EQ(cannon->BulletRecord().m_alive_time, 240);
    EXPECT_FLOAT_EQ(cannon->BulletRecord().m_color.w, 1.0f) << "a missing colour component is taken from (0, 0, 0, 1)";
    // The team reaches the gatling with the next step, but not the main gun, which keeps kNoTeam.
    tank->SetTeam(1, true);
    Frames(1);
    EXPECT_EQ(gatling->GetTeam(), 1);
    EXPECT_EQ(cannon->GetTeam(), kNoTeam);
}

TEST_F(Alien4LegTankWeaponTest, LevelsScaleThePodsSteeringAndTheGatlingsBlast) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Alien4LegTank_Bit* pod = PartOf<Alien4LegTank_Bit>(tank, 0);
    Alien4LegTank_Gatling* gatling = PartOf<Alien4LegTank_Gatling>(tank, 2);
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(gatling, nullptr);
    struct Case {
        const char* name;
        float level;
        float damping;
        float steering;
        float blast;
    };
    // The expected values follow simple curves. Damping fits 1.02 - level / 1000, held at 1: level
    // 50 gives 0.97. The blast fits 8 * (1 + 0.04 * (level / 10 - 1)), held at 15: level 50 gives
    // 9.28, and 229 is the first whole level over the cap, 15.008, where 228 would give 14.976.
    const Case kCases[] = {
        {"level 10", 10.0f, 1.0f, 0.0005f, 8.0f},
        {"level 50", 50.0f, 0.97f, 0.0013f, 9.28f},
        {"level 229", 229.0f, 0.791f, 0.0005f * ((22.9f - 1.0f) * 0.4f + 1.0f), 15.0f},
        {"level 400", 400.0f, 0.62f, 0.0005f * ((40.0f - 1.0f) * 0.4f + 1.0f), 15.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The level is set on the tank alone; the parts have to get it from there, although none
        // of them has been switched on.
        tank->SetLevel(c.level);
        EXPECT_NEAR(pod->damping, c.damping, 1e-5f);
        EXPECT_NEAR(pod->agility * Alien4LegTank_Bit::kSteering, c.steering, 1e-6f);
        EXPECT_NEAR(gatling->BulletRecord().m_explosion, c.blast, 1e-4f);
    }
}

TEST_F(Alien4LegTankWeaponTest, APodFiresEverySixteenStepsAndFinishesItsAttackWhenSwitchedOff) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Alien4LegTank_Bit* pod = PartOf<Alien4LegTank_Bit>(tank, 0);
    ASSERT_NE(pod, nullptr);
    Frames(30);
    EXPECT_TRUE(pod->IsState(&Alien4LegTank_Bit::Bit_Wait));
    EXPECT_EQ(pod->shots, 0) << "never switched on, it never fires";
    pod->SetActive(true);
    // Allows the pod up to three steps to leave Bit_Wait, so the test doesn't depend on which of
    // them it happens in, and stops here if the attack never comes.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 3; ++i) {
            if (pod->IsState(&Alien4LegTank_Bit::Bit_Attack)) return true;
            Frames(1);
        }
        return false;
    }());
    // No target: it aims 150 ahead and still fires.
    int32_t last = -1;
    int32_t shots = pod->shots;
    // Watches shots for a change after each single step, so two shots can't be mistaken for one.
    // lastShotStep must be a multiple of 16 and 16 past the shot before. A hundred steps hold six
    // whole intervals, hence at least six shots.
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        if (pod->shots != shots) {
            EXPECT_EQ(pod->lastShotStep % Alien4LegTank_Bit::kShotEvery, 0);
            if (last >= 0) EXPECT_EQ(pod->lastShotStep - last, Alien4LegTank_Bit::kShotEvery);
            last = pod->lastShotStep;
            shots = pod->shots;
        }
    }
    EXPECT_GE(pod->shots, 6);
    // Switched off mid-attack, the attack runs to its end, then it waits.
    pod->SetActive(false);
    // What remains of the attack at this moment. One step short of it the pod must still be
    // attacking, and two steps later, one beyond the end, it must be waiting.
    const int32_t left = Alien4LegTank_Bit::kAttackSteps - pod->StateSteps();
    Frames(left - 1);
    EXPECT_TRUE(pod->IsState(&Alien4LegTank_Bit::Bit_Attack));
    Frames(2);
    EXPECT_TRUE(pod->IsState(&Alien4LegTank_Bit::Bit_Wait));
    const int32_t fired = pod->shots;
    // Forty steps would hold two more shots if the pod were still firing.
    Frames(40);
    EXPECT_TRUE(pod->IsState(&Alien4LegTank_Bit::Bit_Wait));
    EXPECT_EQ(pod->shots, fired);
}

TEST_F(Alien4LegTankWeaponTest, TheMainGunFiresAfterItsChargeAndACopyOnlyOnTheOwnersEvent) {
    // Set before the tank is made. Both halves of the test count fire events, and the single one
    // sent must come from the owner.
    m_data.online = true;
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Alien4LegTank_Cannon* gun = PartOf<Alien4LegTank_Cannon>(tank, 3);
    ASSERT_NE(gun, nullptr);
    gun->SetActive(true);
    Frames(2);
    ASSERT_TRUE(gun->IsState(&Alien4LegTank_Cannon::Cannon_Charge));
    Frames(Alien4LegTank_Cannon::kChargeSteps - 1);
    EXPECT_EQ(gun->shots, 0) << "not before more than 180 steps";
    Frames(1);
    EXPECT_EQ(gun->shots, 1);
    EXPECT_EQ(m_events.Count(gun, Alien4LegTank_Cannon::kFireEvent), 1);

    // Turns the same gun into a copy by its flag, so its earlier shot and event stay in the
    // counters and the later checks expect the totals 2 and 1.
    gun->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    gun->SetActive(true);
    // The rest plus 400 steps is well over the 180 of a charge, so a gun free to fire by itself
    // would have done so again.
    Frames(Alien4LegTank_Cannon::kRestSteps + 400);
    EXPECT_TRUE(gun->IsState(&Alien4LegTank_Cannon::Cannon_Charge)) << "a copy waits for its owner";
    EXPECT_EQ(gun->shots, 1);
    // An event is written to one stream and read from a copy of it, as the receiving side would
    // get it.
    tpk::SerialStream event;
    event.WriteInt8(2);
    tpk::SerialStream in(event);
    gun->ReceiveEvent(in);
    EXPECT_EQ(gun->shots, 2);
    EXPECT_EQ(m_events.Count(gun, Alien4LegTank_Cannon::kFireEvent), 1) << "a copy sends nothing";
}

TEST_F(Alien4LegTankWeaponTest, TheGatlingSweepsItsTargetAndACopyFollowsTheOwnersActions) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Alien4LegTank_Gatling* gatling = PartOf<Alien4LegTank_Gatling>(tank, 2);
    ASSERT_NE(gatling, nullptr);
    Frames(1);
    gatling->SetActive(true);
    // No target: spin-up falls back to idle at once with a new wait.
    Frames(1200);
    EXPECT_EQ(gatling->ActionIndex(), Alien4LegTank_Gatling::kIdle);
    EXPECT_EQ(gatling->shots, 0);
    EXPECT_GE(gatling->idleWait, 600);
    EXPECT_LT(gatling->idleWait, 1200);

    // A target straight above the pivot: both ends of the sweep are the target.
    tank->SetTeam(1, true);
    Frames(1);
    // A part with no tank serves as the target. Its team 0 differs from the tank's team 1.
    auto* foe = Make<KitPart>(u"app:/part.tpo");
    ASSERT_NE(foe, nullptr);
    foe->SetTeam(0, true);
    Frames(1);
    gatling->SetTarget(foe);
    Frames(1);
    const Vector above = gatling->GetPosition();
    tpk::mt::Matrix at = foe->GetWorld();
    at.SetRow(3, {above.x, above.y + 80.0f, above.z, 1.0f});
    foe->SetWorld(at);
    // Called directly, so the sweep can be checked without waiting for the gatling to reach its
    // firing action.
    gatling->UpdateSweep(1.0f);
    EXPECT_NEAR(gatling->sweepStart.x, gatling->sweepEnd.x, 1e-3f);
    EXPECT_NEAR(gatling->sweepStart.z, gatling->sweepEnd.z, 1e-3f);
    EXPECT_NEAR(gatling->sweepStart.y, foe->GetPosition().y, 1e-3f);

    // A copy: kind 4 (spin-up) with the target's key, then it never leaves
    // spin-up on its own; kind 5 moves it to fire; kinds beyond 7 are ignored.
    gatling->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    m_events.keyed = foe;
    // The kind goes first as one byte, then the target's key; the gatling turns 42 back into foe
    // through the event log's FindObjectByKey.
    auto send = [&](int32_t kind) {
        tpk::SerialStream event;
        event.WriteInt8(static_cast<int8_t>(kind));
        event.WriteInt(42);
        tpk::SerialStream in(event);
        gatling->ReceiveEvent(in);
    };
    // The old target is cleared first, so the one found after the event can only have come from
    // the key.
    gatling->SetTarget(nullptr);
    send(4);
    EXPECT_EQ(gatling->ActionIndex(), Alien4LegTank_Gatling::kSpinUp);
    EXPECT_EQ(gatling->GetLiveTarget(), foe);
    // An owner would leave spin-up by itself; the copy must still be there after 700 steps because
    // no event has told it to go on.
    Frames(700);
    EXPECT_EQ(gatling->ActionIndex(), Alien4LegTank_Gatling::kSpinUp);
    testsupport::TraceCapture trace;
    send(8);
    EXPECT_EQ(gatling->ActionIndex(), Alien4LegTank_Gatling::kSpinUp);
    EXPECT_TRUE(trace.Contains("Alien4LegTank_Gatling::ReceiveEvent( unknown kind 8 )"));
    send(5);
    EXPECT_EQ(gatling->ActionIndex(), Alien4LegTank_Gatling::kFire);
    Frames(Alien4LegTank_Gatling::kCycleSteps + 2);
    EXPECT_EQ(gatling->ActionIndex(), Alien4LegTank_Gatling::kSpinDown);
    EXPECT_EQ(gatling->shots, 38) << "a beam every 16 steps over the firing";
}

TEST_F(Alien4LegTankWeaponTest, ADamageEventOnADeadPartChangesNothing) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    // Index 0 is a pod and index 2 the gatling, so two different weapon types are held to the same
    // rule.
    for (int32_t index : {0, 2}) {
        SCOPED_TRACE(index);
        auto* part = dynamic_cast<Alien4LegTank_PartsBase*>(tank->GetPart(index).Get());
        ASSERT_NE(part, nullptr);
        tpk::SerialStream event;
        event.WriteInt8(2);
        // Each delivery reads its own copy, so both start at the beginning of the event. That
        // gives the cursor check below its meaning: a dead part returns before reading a byte.
        tpk::SerialStream alive(event);
        part->ReceiveEvent(alive);
        EXPECT_EQ(part->damageEventsTaken, 1);
        EXPECT_EQ(part->damageCooldown, 10);
        part->Kill();
        tpk::SerialStream dead(event);
        part->ReceiveEvent(dead);
        EXPECT_EQ(part->damageEventsTaken, 1);
        EXPECT_EQ(dead.Cursor(), 0u) << "left at the event's start";
    }
}

TEST_F(Alien4LegTankWeaponTest, TheAiPausesByLevel) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    struct Case {
        float level;
        int32_t pauseMin, pauseRange;
    };
    // The higher the level, the shorter the pause. At 60 steps a second the shortest pauses are
    // 40, 30 and 20 seconds.
    for (const Case& c : {Case{30.0f, 2400, 4500}, Case{80.0f, 1800, 3450}, Case{200.0f, 1200, 2400}}) {
        SCOPED_TRACE(c.level);
        tank->aiLevel = c.level;
        tank->OnAiActivate();
        EXPECT_EQ(tank->pauseMin, c.pauseMin);
        EXPECT_EQ(tank->pauseRange, c.pauseRange);
        EXPECT_TRUE(tank->IsAiState(&Tank::Ai_Patrol));
    }
}

TEST_F(Alien4LegTankWeaponTest, NearTheAreasEdgeTheTankTurnsBackAndSteersToPoints) {
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    // The manager may already exist. Only one created here is destroyed again, and Drop does that
    // in its destructor so that it also happens when a failed ASSERT leaves the test early.
    const bool made = !MoveAreaManager::GetInstance();
    if (made) MoveAreaManager::CreateInstance();
    struct Drop {
        bool made;
        ~Drop() {
            if (made) MoveAreaManager::DestroyInstance();
        }
    } drop{made};
    MoveAreaManager* area = MoveAreaManager::GetInstance();
    ASSERT_NE(area, nullptr);
    area->boxMin = {-500.0f, -1000.0f, -500.0f, 1.0f};
    area->boxMax = {500.0f, 500.0f, 500.0f, 1.0f};
    struct Case {
        const char* name;
        float x, z;
        float yaw;  // heading (0: +z)
        // What CheckAreaEdge must return: 0 when there is nothing to correct, 1 when the centre
        // lies to the negative side and 2 when it lies to the positive side.
        int32_t edge;
    };
    // 149 inside the minimum x edge, facing +z: the centre (+x) lies 90
    // degrees to the positive side.
    const Case kCases[] = {
        {"149 inside, centre 90 degrees to the positive side", -351.0f, 0.0f, 0.0f, 2},
        {"149 inside, centre 90 degrees to the negative side", -351.0f, 0.0f, 3.1415927f, 1},
        {"149 inside, centre ahead", -351.0f, 0.0f, 1.5707964f, 0},
        {"151 inside every edge", -349.0f, 0.0f, 0.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        // Builds the heading by hand: row 2 is forward, (sin yaw, 0, cos yaw), and row 0 is the
        // side axis at right angles to it. With yaw at a quarter turn, forward is +x, straight at
        // the centre from x = -351, so no turn is wanted.
        const float s = std::sin(c.yaw), co = std::cos(c.yaw);
        world.SetRow(0, {co, 0.0f, -s, 0.0f});
        world.SetRow(2, {s, 0.0f, co, 0.0f});
        world.SetRow(3, {c.x, 0.0f, c.z, 1.0f});
        tank->SetWorld(world);
        EXPECT_EQ(tank->CheckAreaEdge(), c.edge);
    }
    // SteerTo: the sectors of 20 and 60 degrees.
    tank->SetWorld(tpk::mt::kIdentityMatrix);
    struct Steer {
        float x, z;
        float inX, inZ;
    };
    // The angles are 0, about 27 and about 96 degrees to either side. Under 20 the tank walks
    // ahead, between 20 and 60 it turns with z at 0, and beyond 60 it asks for the wide turn with
    // z at -1.
    for (const Steer& c : {Steer{0.0f, 100.0f, 0.0f, 1.0f}, Steer{50.0f, 100.0f, 1.0f, 0.0f},
                           Steer{100.0f, -10.0f, 1.0f, -1.0f}, Steer{-100.0f, -10.0f, -1.0f, -1.0f}}) {
        SCOPED_TRACE(c.x);
        // Cleared so that a component SteerTo doesn't write can't pass on the last row's value.
        tank->input = Tank::MoveInput{};
        tank->SteerTo({c.x, 0.0f, c.z, 1.0f});
        EXPECT_FLOAT_EQ(tank->input.x, c.inX);
        EXPECT_FLOAT_EQ(tank->input.z, c.inZ);
    }
}

TEST_F(Alien4LegTankWeaponTest, InCombatTheThirdGroupWakesOnceBelowHalfDurability) {
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    HoldInput(tank);
    ASSERT_TRUE(tank->IsAiState(&Tank::Ai_Patrol));
    // Stands for having met an enemy, which moves the AI from patrol to combat within the two
    // steps below.
    tank->encountered = true;
    Frames(2);
    ASSERT_TRUE(tank->IsAiState(&Tank::Ai_Combat));
    Alien4LegTank_Cannon* gun = PartOf<Alien4LegTank_Cannon>(tank, 3);
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(PartOf<Alien4LegTank_Bit>(tank, 0)->IsActive());
    EXPECT_TRUE(PartOf<Alien4LegTank_Gatling>(tank, 2)->IsActive());
    EXPECT_FALSE(gun->IsActive());
    // Combat starts the walk timer at 3600 or more, and up to two steps may already have been
    // taken off.
    EXPECT_GE(tank->walkTimer, 3600 - 2);
    // 60 % is still above half and must leave the main gun off; the 40 % set next crosses the
    // line.
    tank->durability = tank->maxDurability * 0.6f;
    Frames(2);
    EXPECT_FALSE(gun->IsActive());
    tank->durability = tank->maxDurability * 0.4f;
    Frames(2);
    EXPECT_TRUE(gun->IsActive());
    EXPECT_EQ(tank->secondPhase, 1);
    // Switched off by hand, so that another wake-up would show. Durability falls further below
    // half, but secondPhase is already 1 and the gun stays off.
    gun->SetActive(false);
    tank->durability = tank->maxDurability * 0.3f;
    Frames(2);
    EXPECT_FALSE(gun->IsActive()) << "switched on once only";
}

TEST_F(Alien4LegTankWeaponTest, TheSyncRecordCarriesPlaceEvery30AndStateEvery180Steps) {
    m_data.online = true;
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    struct Case {
        int32_t counter;  // before the call
        bool written;
        int64_t bits;
    };
    // Serialize counts the step first and then looks at the sum. 179 becomes 180, a multiple of
    // both 30 and 180, so place (1) and state (2) are written: 3. 29 becomes 30, place alone: 1.
    // 30 becomes 31 and nothing is written.
    for (const Case& c : {Case{179, true, 3}, Case{29, true, 1}, Case{30, false, 0}}) {
        SCOPED_TRACE(c.counter);
        tank->syncCounter = c.counter;
        tpk::SerialStream out;
        EXPECT_EQ(tank->Serialize(out), c.written);
        if (!c.written) {
            EXPECT_EQ(out.Size(), 0u);
            continue;
        }
        tpk::SerialStream in(out);
        EXPECT_EQ(in.ReadInt(), c.bits);
    }
    // A seed above 2^31 reads back exactly; the copy takes place and timers.
    tank->seed2 = 0x9E3779B97F4A7C15ull;
    tank->timerSeed = 5;
    tank->moveSeed = 0x80000000ull;
    tank->walkTimer = 1234;
    tank->pause = 77;
    // Makes the next call the 180th, so the record carries the state as well as the place.
    tank->syncCounter = 179;
    tpk::SerialStream out;
    ASSERT_TRUE(tank->Serialize(out));
    Tank* copy = MakeTank(300.0f, 0.0f, 0.0f);
    ASSERT_NE(copy, nullptr);
    tpk::SerialStream in(out);
    copy->Deserialize(in);
    EXPECT_EQ(copy->seed2, 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(copy->timerSeed, 5u);
    EXPECT_EQ(copy->moveSeed, 0x80000000ull);
    EXPECT_EQ(copy->walkTimer, 1234);
    EXPECT_EQ(copy->pause, 77);
    EXPECT_EQ(copy->recordPending, 1);
    EXPECT_NEAR(copy->syncPosition.x, 0.0f, 0.5f);
    // A standing copy matches the record at once and takes a share of its
    // error off each step.
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    const float before = copy->GetPosition().x;
    // The copy is 300 from the recorded place, so its share of the error exceeds what one step may
    // move it, and it goes exactly kMaxPositionStep towards the owner.
    copy->ApplySyncCorrection();
    EXPECT_EQ(copy->recordPending, 0);
    EXPECT_NEAR(copy->GetPosition().x, before - Tank::kMaxPositionStep, 1e-3f) << "300 away: the step's cap";
    // A broken record changes nothing and says so.
    testsupport::TraceCapture trace;
    // The record announces state, bit 2, but ends after one more number. The timer checked below
    // must keep the 1234 it had from the good record.
    tpk::SerialStream broken;
    broken.WriteInt8(2);
    broken.WriteInt(1);
    tpk::SerialStream cut(broken);
    copy->Deserialize(cut);
    EXPECT_TRUE(trace.Contains("Alien4LegTank::Deserialize( broken state )"));
    EXPECT_EQ(copy->walkTimer, 1234);
}

// A copy on its owner's draws, a few before or after it (it walks ahead of
// or behind its owner), keeps its own draws and timers when a state record
// comes; one whose draws have left the owner's sequence takes the record's.
TEST_F(Alien4LegTankWeaponTest, ACopyTakesTheOwnersAiStateOnlyWhenItsDrawsLeftTheOwners) {
    m_data.online = true;
    Tank* owner = MakeTank();
    Tank* copy = MakeTank(300.0f, 0.0f, 0.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // Steps a generator state the given number of draws ahead. The seed is a by-value parameter,
    // so RandomStep advances the local copy and the caller gets the result.
    auto drawn = [](uint64_t seed, int32_t draws) {
        for (int32_t i = 0; i < draws; ++i) tpk::mt::RandomStep(seed);
        return seed;
    };
    struct Case {
        const char* name;
        int32_t ownerDraws, copyDraws;  // from one shared state
        uint64_t ownerMix;              // non-zero: the owner's draws are another sequence
        bool taken;
    };
    // In the first two rows the seeds are one or two draws apart on one sequence, so the copy
    // keeps its own state. One draw more than kSeedReach counts as having left the sequence, as
    // does a seed mixed into a different value.
    const Case kCases[] = {
        {"the owner two draws further", 2, 0, 0, false},
        {"the copy one draw further", 0, 1, 0, false},
        {"the copy further than the reach", 0, Tank::kSeedReach + 1, 0, true},
        {"another sequence", 0, 0, 0x5A5A5A5Aull, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        owner->timerSeed = drawn(11, c.ownerDraws) ^ c.ownerMix;
        owner->moveSeed = drawn(22, c.ownerDraws) ^ c.ownerMix;
        owner->walkTimer = 500;
        owner->pause = 40;
        // One short of the state interval, so the Serialize below writes the state and not just
        // the place.
        owner->syncCounter = Tank::kStateEvery - 1;
        copy->timerSeed = drawn(11, c.copyDraws);
        copy->moveSeed = drawn(22, c.copyDraws);
        // The timers are set unlike the owner's 500 and 40, so it shows in each row whether they
        // were taken.
        copy->walkTimer = 480;
        copy->pause = 0;
        const uint64_t copyMoves = copy->moveSeed;
        tpk::SerialStream out;
        ASSERT_TRUE(owner->Serialize(out));
        tpk::SerialStream in(out);
        copy->Deserialize(in);
        EXPECT_EQ(copy->moveSeed, c.taken ? owner->moveSeed : copyMoves);
        EXPECT_EQ(copy->walkTimer, c.taken ? 500 : 480);
        EXPECT_EQ(copy->pause, c.taken ? 40 : 0);
        EXPECT_EQ(copy->recordPending, 1) << "the place is taken either way";
    }
}

// The owner stands a while, then turns left, walks two strides, turns right
// and walks two more; a copy plays the same clips and gets each of the
// owner's records `late` steps after the step the owner wrote it at (the
// copy walks ahead of its owner, or the record travelled), or -late steps
// before the copy reaches that point (it walks behind: its program started
// the game later, as when the start waited for a lost message's resend).
// From `settled` steps on, the copy stands where the owner stood at the same
// point of the walk and heads its way. A copy that took a record for its
// present would carry the owner's heading of a moment of the turn some steps
// off into the strides after it and walk them aside; one that, still
// standing, took the walking owner's records for an error would be pulled
// along the track and stay that far ahead of its owner for good.
TEST_F(Alien4LegTankWeaponTest, ACopyFedATurningOwnersRecordsKeepsToItsTrack) {
    m_data.online = true;
    AddFloor(0.0f);
    struct Pose {
        float yaw, x, z;
    };
    const Tank::MoveInput kLeft{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0};
    const Tank::MoveInput kRight{-1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0};
    const Tank::MoveInput kAhead{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0};
    const Tank::MoveInput kClips[] = {kLeft, kAhead, kAhead, kRight, kAhead, kAhead};
    // The owner stands for these first steps, which gives the rows with a copy behind its owner
    // records from before the walk.
    constexpr int32_t kStand = 120;
    constexpr int32_t kSteps = 720 + kStand;
    // Gives the tank its next clip whenever its walk machine waits for one,
    // from kStand steps on.
    auto drive = [&](Tank* tank, size_t& next, int32_t step) {
        // Input is given only while the walk machine is ready for a clip and cleared otherwise, so
        // no clip repeats by itself. next moves on only once the tank has left State_Control, so a
        // clip that didn't start is offered again on the next step.
        const bool waiting = step >= kStand && tank->IsWalkState(&Tank::State_Control);
        tank->input = waiting && next < std::size(kClips) ? kClips[next] : Tank::MoveInput{};
        Frames(1);
        if (waiting && !tank->IsWalkState(&Tank::State_Control)) ++next;
    };
    auto pose = [](Tank* tank) { return Pose{tank->yaw, tank->GetPosition().x, tank->GetPosition().z}; };

    Tank* owner = MakeTank();
    ASSERT_NE(owner, nullptr);
    HoldInput(owner);
    std::vector<Pose> track;
    // One slot for each step, filled after that step like track, so the same index gives a record
    // and the pose it was written at.
    std::vector<tpk::SerialStream> records(kSteps);
    std::vector<bool> written(kSteps, false);
    size_t next = 0;
    for (int32_t step = 0; step < kSteps; ++step) {
        drive(owner, next, step);
        track.push_back(pose(owner));
        written[static_cast<size_t>(step)] = owner->Serialize(records[static_cast<size_t>(step)]);
    }
    ASSERT_EQ(next, std::size(kClips)) << "the owner played every clip";
    ASSERT_GT(std::hypot(track.back().x, track.back().z), 80.0f) << "four strides";
    // The step the owner stopped at, and the way it walked last.
    int32_t stopped = kSteps - 1;
    // Exact comparison is meant: a standing tank's pose doesn't change at all. It reads the step
    // before, so step must be at least 1, which the loop below ensures.
    auto still = [&](int32_t step) {
        const Pose& a = track[static_cast<size_t>(step)];
        const Pose& b = track[static_cast<size_t>(step - 1)];
        return a.x == b.x && a.z == b.z && a.yaw == b.yaw;
    };
    while (stopped > 0 && still(stopped)) --stopped;
    const Pose& stop = track[static_cast<size_t>(stopped)];
    // Ten steps before the stop the owner was still walking, so the difference gives its last
    // direction. Its length is asserted to be over 1 because the start offsets below divide by it.
    const Pose& before = track[static_cast<size_t>(stopped - 10)];
    const float lastX = stop.x - before.x, lastZ = stop.z - before.z, lastLength = std::hypot(lastX, lastZ);
    ASSERT_GT(lastLength, 1.0f);
    ASSERT_LT(stopped + 60, kSteps) << "the owner stands a while at the end";
    // The recorded owner leaves the scene; from here on each copy runs alone against its track and
    // records.
    owner->Remove();
    Frames(1);

    struct Case {
        const char* name;
        int32_t late;
        float x, yaw;  // where the copy starts off its owner
        float ahead;    // and how far it starts ahead along the owner's last stride
        int32_t gap;    // records lost until this step
        int32_t settled;
        float within;
    };
    // A late of 40 - kStand is -80: at its step 0 the copy gets the record of the owner's step 80.
    // In the row with gap kStand the first record it sees is already from the walk. In the last
    // row everything before the owner's stop is lost, and the copy starts 4 units too far along.
    const Case kCases[] = {
        {"ahead of its owner", 14, 0.0f, 0.0f, 0.0f, 0, 0, 1.0f},
        {"far ahead", 40, 0.0f, 0.0f, 0.0f, 0, 0, 1.0f},
        {"behind its owner", -10, 0.0f, 0.0f, 0.0f, 0, 0, 1.0f},
        {"behind its owner by most of its stand", 40 - kStand, 0.0f, 0.0f, 0.0f, 0, 0, 1.0f},
        {"behind its owner, its first record one of the walk", 40 - kStand, 0.0f, 0.0f, 0.0f, kStand, 0, 1.0f},
        {"started aside and turned", 6, 3.0f, 0.15f, 0.0f, 0, 150, 1.0f},
        // Walked through the owner's stop and stood beyond it: from the
        // records that come once both stand, a second to be within 0.5.
        {"stood ahead of its owner after a gap", 6, 0.0f, 0.0f, 4.0f, stopped + 1, stopped + 61, 0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Tank* copy = MakeTank(c.x + c.ahead * lastX / lastLength, 0.0f, c.ahead * lastZ / lastLength);
        ASSERT_NE(copy, nullptr);
        copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        copy->yaw += c.yaw;
        HoldInput(copy);
        float farthest = 0.0f, turnedMost = 0.0f;
        size_t clip = 0;
        for (int32_t step = 0; step < kSteps; ++step) {
            // The owner's step whose record arrives now. With late 14 the record of step 100 comes
            // at the copy's step 114, with late -10 at its step 90. gap is never negative, so the
            // test below also keeps the index in range at the start.
            const int32_t wrote = step - c.late;
            if (wrote >= c.gap && wrote < kSteps && written[static_cast<size_t>(wrote)]) {
                tpk::SerialStream in(records[static_cast<size_t>(wrote)]);
                // Handed over before the step runs, so the step can already make use of it.
                copy->Deserialize(in);
            }
            drive(copy, clip, step);
            if (step < c.settled) continue;
            const Pose& there = track[static_cast<size_t>(step)];
            farthest = std::max(farthest, std::hypot(copy->GetPosition().x - there.x, copy->GetPosition().z - there.z));
            // The difference is wrapped, so that two headings just either side of a full turn
            // count as close.
            turnedMost = std::max(turnedMost, std::fabs(tpk::mt::WrapAngle(copy->yaw - there.yaw)));
        }
        EXPECT_LT(farthest, c.within);
        EXPECT_LT(turnedMost, 0.03f);
        copy->Remove();
        Frames(1);
    }
}

TEST_F(Alien4LegTankWeaponTest, TwoReactionsWithin128StepsSendOneDamageEventAndACopyFollowsTheHatch) {
    m_data.online = true;
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    tank->SetTeam(1, true);
    tank->SetHatchState(&Tank::Hatch_Open);
    // The hits come 70 steps apart. That is past the 64-step countdown, so the second starts a
    // reaction of its own, but within the 128 steps in which no second event is sent.
    for (int i = 0; i < 2; ++i) {
        DamageInfo core = HitOn(tank, u"core", 10.0f);
        Deliver(tank, core);
        Frames(70);
    }
    EXPECT_EQ(tank->damageEvents, 2) << "two reactions";
    EXPECT_EQ(m_events.Count(tank, Tank::kDamageEvent), 1) << "one event";

    Tank* copy = MakeTank(300.0f, 0.0f, 0.0f);
    ASSERT_NE(copy, nullptr);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    // The hatch event is its kind, 2, followed by 1 for open or 0 for close.
    auto hatch = [&](int32_t open) {
        tpk::SerialStream event;
        event.WriteInt8(2);
        event.WriteInt8(static_cast<int8_t>(open));
        tpk::SerialStream in(event);
        copy->ReceiveEvent(in);
    };
    hatch(1);
    EXPECT_TRUE(copy->IsHatchState(&Tank::Hatch_Opening));
    EXPECT_FALSE(copy->CanApplyHatchEvent(true)) << "already opening";
    // Closing is accepted while the hatch is still opening; only a repeat of the direction it
    // already takes is refused above.
    hatch(0);
    EXPECT_TRUE(copy->IsHatchState(&Tank::Hatch_Closing));
}

}  // namespace alien4leg_tank_test
