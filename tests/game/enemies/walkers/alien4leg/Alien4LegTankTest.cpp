// The sample data's four-legged tank (the files the sample-data builder
// makes with the data kit) in the nests' headless scene: which hits its
// barrier swallows and when its core takes them, the damage reaction's fire
// countdown, mission commands and death, the hatch that opens only for a
// tank with a team and a batch to release, the walk machine's sectors and
// root motion, the leg rays that hold the body on the ground, the moving
// spheres that query only after a real move, the stomp, and its parts.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "animation_physics/physics/HktReader.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"
#include "tests/game/enemies/nests/NestFixture.h"
#include "tests/game/enemies/walkers/alien4leg/Alien4LegTankHits.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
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
    void SetLevel(float level) override {
        Alien4LegTank_PartsBase::SetLevel(level);
        ++levels;
    }
    int32_t levels = 0;
};

class Alien4LegTankTest : public nesttest::NestTest {
protected:
    void SetUp() override {
        NestTest::SetUp();
        if (HasFatalFailure()) return;
        for (const datakit::CpkFileSpec& file : sampledata::Alien4LegTankEntries()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
        }
        m_manager->RequestLoad(u"app:/object/Alien4LegTank.rab", 4, 0);
        m_manager->Flush();
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitPart>>(u"KitPart"));
        datakit::TpoWriter part;
        part.Add(u"xgs_scene_object_class", TpoNode::String(u"KitPart"));
        Write("PART.TPO", part.Write(datakit::Endian::Little));
    }
    void TearDown() override {
        for (auto& floor : m_floors) {
            if (floor.second->GetWorld()) floor.second->GetWorld()->RemoveEntity(floor.second.Get());
            floor.second.Release();
            floor.first->Release();
        }
        m_floors.clear();
        NestTest::TearDown();
    }
    Tank* MakeTank(float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        return Make<Tank>(u"app:/object/Alien4LegTank.tpo", x, y, z);
    }
    // A wide floor (200 x 200) with its top at height y.
    void AddFloor(float y) {
        const std::string name = "FLOOR" + std::to_string(m_floors.size()) + ".SHKT";
        Write(name, datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(10, 20.0f, y, 1)));
        auto file = std::make_unique<HktReader>();
        std::u16string path = u"app:/floor" + std::u16string(1, static_cast<char16_t>(u'0' + m_floors.size())) + u".shkt";
        ASSERT_TRUE(file->Open(path.c_str()));
        pal::physics::Ref<pal::physics::RigidBody> body = file->GetFirstPhysicsSystem()->bodies[0]->Clone();
        ASSERT_TRUE(World().AddEntity(body.Get()));
        m_floors.emplace_back(std::move(file), body);
    }
    static int32_t Body(Tank* tank, const char16_t* name) { return tank->Ragdoll().FindBodyIndexByRigidBodyName(name); }
    static void Deliver(Tank* tank, DamageInfo damage) { tank->DeliverMessage(DamageInfo::kMessage, &damage); }
    // Puts the tank under the AI pass so that the input it is given stays.
    void HoldInput(Tank* tank) {
        tank->SetAiLevel(1.0f);
        Frames(1);
    }

    std::vector<std::pair<std::unique_ptr<HktReader>, pal::physics::Ref<pal::physics::RigidBody>>> m_floors;
};

TEST_F(Alien4LegTankTest, TheSampleTankIsBuiltFromItsFiles) {
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    EXPECT_GE(tank->MainLayer(), 0);
    EXPECT_GE(tank->HatchLayer(), 0);
    EXPECT_GE(tank->TrackBase(), 0);
    EXPECT_EQ(tank->CoreBody(), Body(tank, u"core"));
    ASSERT_EQ(tank->Barriers().size(), 2u);
    EXPECT_EQ(tank->Barriers().front().body, Body(tank, u"barrier_l"));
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
    m_data.factors.durability = 2.0f;
    m_data.factors.attack = 3.0f;
    m_data.players = 0.5f;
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
        tank->SetHatchState(c.hatch);
        const float before = tank->durability;
        const int32_t swallowed = tank->barrierHits;
        tank->lastTrackPlayed = -1;
        Deliver(tank, HitOn(tank, c.body, 100.0f));
        EXPECT_FLOAT_EQ(tank->durability, c.hurts ? before - 100.0f : before);
        EXPECT_EQ(tank->barrierHits, swallowed + (c.barrier ? 1 : 0));
        EXPECT_EQ(tank->lastTrackPlayed, c.barrier ? 3 : (c.hurts ? 2 : -1));
    }
    // Of two entries the nearer to the damage's position decides: a barrier
    // entry nearer than the core's swallows the hit.
    tank->SetHatchState(&Tank::Hatch_Open);
    DamageInfo both = HitOn(tank, u"core", 100.0f);
    DamageInfo barrier = HitOn(tank, u"barrier_l", 100.0f);
    both.position = barrier.position;
    both.parts.Append(barrier.parts[0]);
    const float before = tank->durability;
    Deliver(tank, both);
    EXPECT_FLOAT_EQ(tank->durability, before);
    // A forced hit passes the barrier.
    DamageInfo forced = HitOn(tank, u"barrier_l", 100.0f);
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
    EXPECT_EQ(tank->fireCountdown, 64);
    Frames(10);
    tank->lastTrackPlayed = -1;
    Deliver(tank, HitOn(tank, u"core", 10.0f));
    EXPECT_EQ(tank->lastTrackPlayed, 2) << "the second reaction flashes too";
    EXPECT_EQ(tank->damageEvents, 1) << "but starts nothing";
    EXPECT_EQ(tank->fireCountdown, 54);
    Frames(80);
    EXPECT_EQ(tank->fireCountdown, 0);
    EXPECT_EQ(tank->fireBursts, 16) << "a burst every fourth of the 64 steps";
}

TEST_F(Alien4LegTankTest, MissionCommandsSwitchGroupsAndKillOnce) {
    Write("OBJECT/ALIEN4LEGTANK_PARTS.TPO",
          sampledata::Alien4LegTankParameters(
              {{u"parts_setting",
                TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::String(u"ダメージエフェクト"),
                                                TpoNode::String(u"app:/part.tpo")}),
                                TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"発生位置"),
                                                TpoNode::String(u"app:/part.tpo")}),
                                TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"発生位置"),
                                                TpoNode::String(u"app:/ant.tpo")})})}}));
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
    EXPECT_EQ(first->levels, 1);
    EXPECT_TRUE(first->HasFlag(GameObjectFlags::Invulnerable)) << "off until switched on";

    int32_t command = 0;
    EXPECT_TRUE(tank->DeliverMessage(Tank::kMissionCommand, &command));
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(first->HasFlag(GameObjectFlags::Invulnerable));
    EXPECT_FALSE(second->IsActive());
    command = 2;
    tank->DeliverMessage(Tank::kMissionCommand, &command);
    EXPECT_TRUE(second->IsActive());
    command = 3;
    tank->DeliverMessage(Tank::kMissionCommand, &command);
    EXPECT_FALSE(second->IsActive());
    EXPECT_TRUE(second->HasFlag(GameObjectFlags::Invulnerable));
    // Parts follow their locators.
    tank->SetTeam(1, true);
    Frames(1);
    EXPECT_NEAR(second->GetPosition().z, -22.0f, 1e-3f);
    EXPECT_EQ(second->GetTeam(), 1);
    // A part gone is skipped but still counted.
    second->Remove();
    Frames(1);
    EXPECT_FALSE(tank->GetPart(1));
    EXPECT_EQ(tank->GetPartCount(), 3);
    command = 2;
    tank->DeliverMessage(Tank::kMissionCommand, &command);

    command = 7;
    const float durability = tank->durability;
    EXPECT_TRUE(tank->DeliverMessage(Tank::kMissionCommand, &command)) << "handled";
    EXPECT_FLOAT_EQ(tank->durability, durability);
    EXPECT_EQ(tank->deaths, 0);
    command = 6;
    tank->DeliverMessage(Tank::kMissionCommand, &command);
    tank->DeliverMessage(Tank::kMissionCommand, &command);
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
    tank->input.dead = 1;
    Frames(5);
    EXPECT_EQ(tank->deaths, 1) << "held for five steps";
    Tank* other = MakeTank(100.0f);
    ASSERT_NE(other, nullptr);
    other->SetHatchState(&Tank::Hatch_Open);
    Deliver(other, HitOn(other, u"core", 5000.0f));
    Deliver(other, HitOn(other, u"core", 5000.0f));
    EXPECT_EQ(other->deaths, 1);
    EXPECT_TRUE(other->IsWalkState(&Tank::State_Dead));
}

TEST_F(Alien4LegTankTest, TheHatchOpensForABatchOnlyWhenTheTankHasATeam) {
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
    while (tank->IsHatchState(&Tank::Hatch_Opening) && steps < 100) {
        EXPECT_EQ(tank->generator.spawnTotal, 0) << "the gate waits for the open hatch";
        Frames(1);
        ++steps;
    }
    EXPECT_NEAR(steps, sampledata::kTankHatchFrames, 2);
    ASSERT_TRUE(tank->IsHatchState(&Tank::Hatch_Open));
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
    const float d = std::sqrt(0.5f);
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
    tank->input = Tank::MoveInput{};
    const int32_t stomps = tank->stomps;
    int32_t steps = 0;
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
    while (tank->IsWalkState(&Tank::State_TurnL) && steps < 400) {
        Frames(1);
        ++steps;
    }
    EXPECT_NEAR(tank->yaw, sampledata::kTankTurn, 0.02f);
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
    falling->Remove();
    Frames(1);

    AddFloor(-10.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Frames(1);
    EXPECT_EQ(tank->legHits, 4);
    EXPECT_NEAR(tank->GetPosition().y, -0.1f, 1e-3f) << "1 % of the way to the ground";
    // The feet reach down towards it, smoothed.
    for (const Tank::LegIk& leg : tank->Legs()) EXPECT_NEAR(leg.smoothedOffset, -0.5f, 1e-2f);
}

TEST_F(Alien4LegTankTest, ASphereQueriesOnlyAfterMovingAQuarterOfItsRadius) {
    AddFloor(0.0f);
    Tank* tank = MakeTank();
    ASSERT_NE(tank, nullptr);
    Frames(2);
    Tank::MovingCollision& sphere = tank->MovingCollisions()[0];
    ASSERT_FLOAT_EQ(sphere.radius, 4.0f);
    const int32_t queries = sphere.queries;
    const Vector start = sphere.centre;
    auto shift = [&](float dx) {
        tpk::mt::Matrix world = tank->GetWorld();
        world.m[3][0] += dx;
        tank->SetWorld(world);
        Frames(1);
    };
    shift(0.2f * sphere.radius);
    EXPECT_EQ(sphere.queries, queries) << "0.2 r: no query";
    EXPECT_FLOAT_EQ(sphere.centre.x, start.x);
    shift(0.1f * sphere.radius);
    EXPECT_EQ(sphere.queries, queries + 1) << "0.3 r from the last refresh: a query";
    EXPECT_NEAR(sphere.centre.x, start.x + 0.3f * sphere.radius, 1e-3f);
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
    datakit::TpoWriter unknown, knee;
    unknown.Add(u"node", TpoNode::String(u"nowhere"));
    knee.Add(u"node", TpoNode::String(u"leg_fl_2"));
    std::vector<uint8_t> unknownBlob = unknown.Write(datakit::Endian::Little);
    std::vector<uint8_t> kneeBlob = knee.Write(datakit::Endian::Little);
    tpk::TpoDocument unknownDocument, kneeDocument;
    ASSERT_TRUE(unknownDocument.Attach(unknownBlob.data(), unknownBlob.size()));
    ASSERT_TRUE(kneeDocument.Attach(kneeBlob.data(), kneeBlob.size()));
    {
        testsupport::TraceCapture trace;
        const size_t shakes = camera->shakes.size();
        tank->AnmEvent_Blow(&unknownDocument, nullptr);
        EXPECT_EQ(trace.Lines().size(), 1u);
        EXPECT_TRUE(trace.Contains("Alien4LegTank::AnmEvent_Blow( node not found. nowhere)"));
        EXPECT_EQ(camera->shakes.size(), shakes);
        EXPECT_EQ(tank->stomps, 0);
    }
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
