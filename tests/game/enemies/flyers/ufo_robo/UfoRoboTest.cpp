// The sample data's transforming robot in the insects' headless scene with
// the game's factory table: the right stick's turn table and the bank's
// bound, hovering without commands, falling in the walking form without
// ground, the foot lead's threshold, the weapon groups' level scaling,
// charge, volleys and durations, a group without muzzles, the aim
// correction limit, and the walking attacks' events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/UfoRoboData.h"

namespace ufo_robo_test {

using tpk::mt::Vector;
using R = UfoRobo;
using datakit::TpoNode;

// An event's parameter block as the controller hands it over.
class Parameters {
public:
    explicit Parameters(std::initializer_list<std::pair<const char16_t*, TpoNode>> keys) {
        datakit::TpoWriter writer;
        for (const auto& [key, value] : keys) writer.Add(key, value);
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        m_words.resize((bytes.size() + 3) / 4);
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
        m_document.Attach(m_words.data(), bytes.size());
    }
    const tpk::TpoDocument* operator->() const { return &m_document; }
    const tpk::TpoDocument* Get() const { return &m_document; }

private:
    std::vector<uint32_t> m_words;
    tpk::TpoDocument m_document;
};

class UfoRoboTest : public anttest::GiantAntTest {
protected:
    void SetUp() override {
        GiantAntTest::SetUp();
        if (HasFatalFailure()) return;
        WriteFiles(sampledata::UfoRoboEntries());
        m_manager->RequestLoad(u"app:/object/UfoRobo.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
        // The floor as the map's ground: the robot's sphere (layer 27) passes
        // through it, its probe and strike rays find it.
        for (auto& body : m_kept) body->SetCollisionFilterInfo(kGroundFilter);
    }
    static constexpr uint32_t kGroundFilter = 15;
    void TearDown() override {
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    R* Make(float x = 0.0f, float y = 30.0f, float z = 0.0f) {
        tpk::mt::Matrix world = animtest::Translation(x, y, z);
        R::InitParam param;
        auto* robot = dynamic_cast<R*>(m_system->CreateSceneObjectFromParameters(&world, u"app:/object/UfoRobo.tpo", param));
        if (robot) robot->SetTeam(1, true);
        return robot;
    }
    // Steps until `done` or `most` steps.
    template <typename F>
    bool StepUntil(F done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
};

TEST(UfoRoboCommandTest, TheRightStickTurnsInFixedStepsOutsideItsDeadZone) {
    struct Case {
        float x, y;
        int32_t step;
    } const cases[] = {
        {-0.5f, 0.5f, 2},   // 3 pi / 4 x 3.5 / pi = 2.625
        {-0.3f, 0.3f, 0},   // 0.18 is not above 0.25
        {0.0f, 1.0f, -3},   // atan2(-0, -1) = -pi: the half turn, to the right
        {0.0f, -1.0f, 0},   // straight ahead
        {1.0f, 0.0f, -1},   // -pi / 2 x 3.5 / pi = -1.75
        {-1.0f, 0.0f, 1},
        {0.5f, 0.5f, -2},
        {0.5f, 0.0f, 0},    // 0.25 exactly: not above
    };
    for (const Case& c : cases) EXPECT_EQ(R::StickTurnStep(c.x, c.y), c.step) << c.x << ", " << c.y;
}

TEST(UfoRoboCommandTest, TheBankNeverLeansBeyondThreeTenthsOfAHalfTurn) {
    // A left turn (a growing heading) leans it the other way round its forward axis.
    EXPECT_FLOAT_EQ(R::BankTarget(1000.0f), -0.9424779f);
    EXPECT_FLOAT_EQ(R::BankTarget(-1000.0f), 0.9424779f);
    EXPECT_FLOAT_EQ(R::BankTarget(0.01f), -0.3f);
    EXPECT_FLOAT_EQ(R::BankTarget(-0.02f), 0.6f);
    EXPECT_FLOAT_EQ(R::BankTarget(0.0f), 0.0f);
}

TEST(UfoRoboCommandTest, ThePadFillsTheCommandRecordAndYHoldsTheLastAttackIndex) {
    xgs::ControllerManager::PlayerInput input;
    input.axes[0].value = 1.0f;   // left stick x
    input.axes[11].value = 1.0f;  // right trigger: down
    input.axes[2].value = 0.5f;   // right stick x
    input.axes[6].held = 1;       // A
    input.axes[13].held = 1;      // RB
    input.axes[9].held = 1;       // Y
    const UfoRoboCommand c = R::CommandFromPad(input);
    // (1, -1, 0) x 0.2, not clamped, x -480.
    EXPECT_FLOAT_EQ(c.move.x, -96.0f);
    EXPECT_FLOAT_EQ(c.move.y, 96.0f);
    EXPECT_FLOAT_EQ(c.move.z, 0.0f);
    EXPECT_FLOAT_EQ(c.yawRate, -0.01f);
    EXPECT_TRUE(c.transform);
    EXPECT_TRUE(c.fireSmall);
    EXPECT_FALSE(c.fireMiddle);
    EXPECT_EQ(c.attackIndex, 7);
    // Full deflection on three axes is cut to length 1 before the speed.
    input.axes[1].value = 10.0f;
    EXPECT_NEAR(tpk::mt::Vec3Length(R::CommandFromPad(input).move), 480.0f, 0.01f);
}

TEST_F(UfoRoboTest, TheSampleRobotHasItsClipsFeetMuzzlesAndFlies) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    for (int32_t i = 0; i < R::kClipCount; ++i) EXPECT_GE(robot->GetClip(i), 0) << i;
    ASSERT_EQ(robot->Feet().size(), 2u);
    for (const UfoRoboIkFoot& foot : robot->Feet()) {
        EXPECT_GE(foot.node, 0);
        EXPECT_GE(foot.chain, 0);
    }
    EXPECT_EQ(robot->Group(R::kSmall).muzzles.size(), 2u);
    EXPECT_EQ(robot->Group(R::kMiddle).muzzles.size(), 2u);
    EXPECT_EQ(robot->Group(R::kLarge).muzzles.size(), 1u);
    EXPECT_EQ(robot->Group(R::kGenocide).muzzles.size(), 1u);
    for (int32_t g = 0; g < R::kGroupCount; ++g) {
        EXPECT_NE(robot->Group(g).bulletFactory, nullptr) << g;
        for (const R::FireControl::Muzzle& m : robot->Group(g).muzzles) EXPECT_TRUE(m.hasEntry) << g;
    }
    EXPECT_TRUE(robot->IsAction(&R::ActionShip));
    EXPECT_EQ(robot->form, R::kFlying);
    EXPECT_EQ(robot->CurrentClip(), robot->GetClip(R::kShip));
    // Level 10 at construction: the file's durability and the factor 0.5.
    EXPECT_FLOAT_EQ(robot->maxDurability, sampledata::kUfoRoboDurability);
    EXPECT_FLOAT_EQ(robot->hitEffectFactor, 0.5f);
}

TEST_F(UfoRoboTest, WithoutPadOrAiItHoversAndItsBankReturnsByATenthAStep) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(2);
    const Vector start = robot->GetPosition();
    robot->bank = 0.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(robot->bank, 0.45f);
    Frames(1);
    EXPECT_FLOAT_EQ(robot->bank, 0.405f);
    Frames(60);
    EXPECT_FLOAT_EQ(tpk::mt::Vec3Length(robot->velocityCommand), 0.0f);
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(robot->GetPosition(), start)), 0.5f) << "it hovers where it was";
    EXPECT_TRUE(robot->IsAction(&R::ActionShip));
}

TEST_F(UfoRoboTest, AFlyingCommandMovesItAlongItsHeadingAndAYawRateTurnsAndBanksIt) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->EnableUpdates(R::UpdateFlags::AiUpdate);  // the AI pass keeps the command as set
    const Vector start = robot->GetPosition();
    for (int i = 0; i < 120; ++i) {
        robot->command.Clear();
        robot->command.move = {0.0f, 0.0f, 96.0f, 1.0f};
        robot->command.yawRate = 0.01f;
        Frames(1);
    }
    EXPECT_NEAR(robot->heading, 1.2f, 1e-3f);
    EXPECT_LT(robot->bank, -0.25f) << "a left turn leans it into the turn";
    EXPECT_GE(robot->bank, -0.3f);
    const Vector moved = tpk::mt::Vec3Sub(robot->GetPosition(), start);
    EXPECT_GT(moved.z, 5.0f) << "it drifted ahead along its heading";
    EXPECT_GT(moved.x, 0.0f) << "and round to its left";
}

TEST_F(UfoRoboTest, WalkingWithoutGroundItsVerticalCommandDropsByAFallStepEachStep) {
    R* robot = Make(0.0f, 500.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->ChangeAction(&R::ActionTransform);
    ASSERT_TRUE(StepUntil([&] { return robot->form == R::kWalking; }, 200)) << "the transformation ends";
    EXPECT_TRUE(robot->IsAction(&R::ActionFall));
    float before = robot->velocityCommand.y;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        EXPECT_FALSE(robot->grounded);
        EXPECT_NEAR(robot->velocityCommand.y - before, -0.48f, 1e-3f) << i;
        before = robot->velocityCommand.y;
    }
}

TEST_F(UfoRoboTest, DroppedOnTheGroundItLandsWalksTurnsInFixedAnglesAndItsGunsFireByThemselves) {
    R* robot = Make(0.0f, 40.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->ChangeAction(&R::ActionTransform);
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 600)) << "transformed, fell and landed";
    EXPECT_TRUE(robot->grounded);
    EXPECT_NEAR(robot->GetPosition().y, 0.0f, 0.6f) << "on the floor";
    EXPECT_EQ(robot->GetFootLead(), 0);
    EXPECT_TRUE(robot->Group(R::kSmall).automaticFire);

    robot->EnableUpdates(R::UpdateFlags::AiUpdate);
    const Vector start = robot->GetPosition();
    const float heading = robot->heading;
    // A half turn left from the right stick's table.
    robot->command.Clear();
    robot->command.turnStep = 2;
    Frames(1);
    robot->command.Clear();
    ASSERT_TRUE(robot->IsAction(&R::ActionStep));
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_EQ(robot->turnsTaken, 1);
    EXPECT_NEAR(robot->heading - heading, 1.5707964f, 0.05f) << "a quarter turn by the clip's root";
    // Forward: the first step from level feet leaves one foot ahead.
    robot->command.move = {0.0f, 0.0f, 96.0f, 1.0f};
    Frames(1);
    robot->command.Clear();
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_EQ(robot->stepsTaken, 1);
    EXPECT_NE(robot->GetFootLead(), 0) << "a foot stays ahead";
    const Vector moved = tpk::mt::Vec3Sub(robot->GetPosition(), start);
    // Facing -x after the quarter turn to its left... its forward is (sin h, 0, cos h).
    EXPECT_GT(std::hypot(moved.x, moved.z), 5.0f) << "it stepped";
    // Idle, the closing step brings the feet level.
    Frames(1);
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_EQ(robot->stepsTaken, 2);
    EXPECT_EQ(robot->GetFootLead(), 0);
    // The guns fire on their own within their first countdown and charge.
    ASSERT_TRUE(StepUntil([&] { return robot->Group(R::kSmall).volleys > 0 && robot->Group(R::kMiddle).volleys > 0; }, 900));
}

TEST_F(UfoRoboTest, FeetTenApartAlongItsForwardAxisAreLevelAndAHundredthMoreLeads) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    std::vector<tpm::InstanceNode>& nodes = robot->Model().Nodes().nodes;
    const Vector p = robot->GetPosition(), f = robot->GetWorld().GetRow(2);
    auto place = [&](int32_t foot, float ahead) {
        nodes[static_cast<size_t>(robot->Feet()[static_cast<size_t>(foot)].node)].world.SetRow(
            3, {p.x + f.x * ahead, p.y, p.z + f.z * ahead, 1.0f});
    };
    struct Case {
        float first, second;
        int32_t lead;
    } const cases[] = {{10.0f, 0.0f, 0}, {10.01f, 0.0f, 1}, {0.0f, 10.01f, 2}, {-5.0f, 5.0f, 0}, {3.0f, -8.0f, 1}};
    for (const Case& c : cases) {
        place(0, c.first);
        place(1, c.second);
        EXPECT_EQ(robot->GetFootLead(), c.lead) << c.first << " " << c.second;
    }
    // Without its two feet it leads with neither.
    robot->feet.resize(1);
    EXPECT_EQ(robot->GetFootLead(), 0);
}

TEST(UfoRoboLevelTest, TheMiddleChargeAndTheHitEffectFactorFollowTheLevel) {
    EXPECT_EQ(R::MiddleChargeTime(10.0f), 180u);
    EXPECT_EQ(R::MiddleChargeTime(5.0f), 171u);
    EXPECT_EQ(R::MiddleChargeTime(20.0f), 198u);
    // At or below 0 the level counts as 0.1.
    EXPECT_EQ(R::MiddleChargeTime(0.0f), 162u);
    EXPECT_EQ(R::MiddleChargeTime(-50.0f), 162u);
    EXPECT_FLOAT_EQ(R::HitEffectFactor(10.0f), 0.5f);
    EXPECT_FLOAT_EQ(R::HitEffectFactor(20.0f), 0.275f);
    EXPECT_FLOAT_EQ(R::HitEffectFactor(0.0f), R::HitEffectFactor(0.1f));
    EXPECT_TRUE(std::isfinite(R::HitEffectFactor(-3.0f)));
}

TEST_F(UfoRoboTest, SetupWeaponsScalesDamageBlastAndSpreadByLevel) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->SetupWeapons(20.0f);
    EXPECT_FLOAT_EQ(robot->maxDurability, 2.0f * sampledata::kUfoRoboDurability);
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).bullet.m_damage, 1.0f);    // D(0.5 x 2) = 1
    EXPECT_FLOAT_EQ(robot->Group(R::kMiddle).bullet.m_damage, 60.0f);
    EXPECT_FLOAT_EQ(robot->Group(R::kLarge).bullet.m_damage, 80.0f);
    EXPECT_FLOAT_EQ(robot->Group(R::kGenocide).bullet.m_damage, 160.0f);
    EXPECT_FLOAT_EQ(robot->Group(R::kMiddle).bullet.m_explosion, 11.0f);
    EXPECT_FLOAT_EQ(robot->Group(R::kLarge).bullet.m_explosion, 40.0f);  // min(40, 44)
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).spread, 0.125f);
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).bullet.m_color.x, 0.3f);
    EXPECT_EQ(robot->Group(R::kMiddle).chargeTime, 198u);
    robot->SetupWeapons(2.0f);
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).bullet.m_damage, 1.0f);  // D(0.1) = 1
    EXPECT_FLOAT_EQ(robot->Group(R::kLarge).bullet.m_explosion, 36.8f);
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).spread, 0.25f / 0.2f);
    EXPECT_FLOAT_EQ(robot->meleeDamageFactor, 0.2f);
    EXPECT_EQ(robot->meleeDamage.flags, 0x17);
}

TEST_F(UfoRoboTest, TheSmallBeamChargesThreeSecondsThenFiresEveryFifthStepForFiveSeconds) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& small = robot->Group(R::kSmall);
    small.RequestFire();
    ASSERT_TRUE(small.IsCharging());
    EXPECT_EQ(small.chargeEffects.size(), 2u) << "a glow at each muzzle";
    int charging = 0;
    while (small.IsCharging() && charging < 400) {
        Frames(1);
        ++charging;
    }
    EXPECT_NEAR(charging, 181, 1) << "180 steps of charge";
    EXPECT_TRUE(small.chargeEffects.empty()) << "the glows go when the charge ends";
    EXPECT_GT(small.chargeSize, 0.0f);
    std::vector<int> volleySteps;
    int step = 0;
    int last = small.volleys;
    if (last > 0) volleySteps.push_back(0);
    while (small.IsFiring() && step < 600) {
        Frames(1);
        ++step;
        if (small.volleys != last) volleySteps.push_back(step);
        last = small.volleys;
    }
    ASSERT_FALSE(volleySteps.empty());
    for (size_t i = 1; i < volleySteps.size(); ++i) EXPECT_EQ(volleySteps[i] - volleySteps[i - 1], 5) << i;
    // The clock counts the step just made: fire step k reads (k + 1) / 60 s,
    // so step 299 reaches 5 s and ends it after the volley of step 295.
    EXPECT_EQ(small.volleys, 60) << "steps 0, 5, ... 295";
    EXPECT_EQ(small.bulletsMade, 2 * 60);
    EXPECT_EQ(small.flashesMade, 2 * 60);
    EXPECT_EQ(step, 300);
    EXPECT_TRUE(small.IsIdle());
}

TEST_F(UfoRoboTest, AFireDurationOfAllOnesNeverEndsByTimeOnlyByForce) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& large = robot->Group(R::kLarge);
    large.chargeTime = 1;
    large.shotInterval = 30;
    large.fireDuration = 0xFFFFFFFFu;
    large.RequestFire();
    Frames(1200);
    EXPECT_TRUE(large.IsFiring());
    EXPECT_NEAR(large.volleys, 1200 / 31, 2) << "every 31 steps";
    large.ForceIdle();
    const int32_t volleys = large.volleys;
    Frames(60);
    EXPECT_TRUE(large.IsIdle());
    EXPECT_EQ(large.volleys, volleys);
}

TEST_F(UfoRoboTest, AGroupWithoutMuzzlesFiresNothingAndSoundsAtTheRobot) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& middle = robot->Group(R::kMiddle);
    middle.muzzles.clear();
    const Vector centre = middle.GetMuzzleCentre();
    EXPECT_FLOAT_EQ(centre.x, robot->GetPosition().x);
    EXPECT_FLOAT_EQ(centre.y, robot->GetPosition().y);
    EXPECT_TRUE(std::isfinite(centre.z));
    middle.chargeTime = 1;
    middle.RequestFire();
    ASSERT_TRUE(StepUntil([&] { return middle.volleys > 0; }, 10));
    EXPECT_EQ(middle.bulletsMade, 0);
    EXPECT_EQ(middle.flashesMade, 0);
}

TEST_F(UfoRoboTest, ABulletAimedBehindTheMuzzleTurnsByTheLimitTowardsIt) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& small = robot->Group(R::kSmall);
    small.spread = 0.0f;
    R::FireControl::Muzzle& muzzle = small.muzzles[0];
    const tpk::mt::Matrix m = small.MuzzleWorld(muzzle);
    const Vector forward = m.GetRow(2);
    // Behind and a little to the side.
    const Vector aim = tpk::mt::Vec3Add(m.GetRow(3), tpk::mt::Vec3Add(tpk::mt::Vec3Scale(forward, -100.0f), {10.0f, 0.0f, 0.0f, 0.0f}));
    small.SpawnBullet(aim, muzzle, 0.5f);
    const Vector d = small.lastDirection;
    EXPECT_NEAR(std::acos(std::clamp(tpk::mt::Vec3Dot(d, forward), -1.0f, 1.0f)), 0.5f, 1e-3f);
    Vector toAim = tpk::mt::Vec3Sub(aim, m.GetRow(3));
    tpk::mt::Vec3Normalize(toAim);
    EXPECT_GT(tpk::mt::Vec3Dot(d, toAim), tpk::mt::Vec3Dot(forward, toAim)) << "turned towards the aim, not away";
    // Within the limit it goes straight at it.
    const Vector near = tpk::mt::Vec3Add(m.GetRow(3), tpk::mt::Vec3Add(tpk::mt::Vec3Scale(forward, 100.0f), {10.0f, 0.0f, 0.0f, 0.0f}));
    small.SpawnBullet(near, muzzle, 0.5f);
    Vector toNear = tpk::mt::Vec3Sub(near, m.GetRow(3));
    tpk::mt::Vec3Normalize(toNear);
    EXPECT_NEAR(tpk::mt::Vec3Dot(small.lastDirection, toNear), 1.0f, 1e-4f);
}

TEST_F(UfoRoboTest, TheGenocideCannonFiresOneVolleyAfterItsChargeWithoutAFlash) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& genocide = robot->Group(R::kGenocide);
    const Parameters event({{u"charge_frame", TpoNode::Int(5)}});
    robot->OnGenocideFire(event.Get(), nullptr);
    ASSERT_TRUE(genocide.IsCharging());
    ASSERT_TRUE(StepUntil([&] { return genocide.IsIdle(); }, 60));
    EXPECT_EQ(genocide.volleys, 1);
    EXPECT_EQ(genocide.bulletsMade, 1);
    EXPECT_EQ(genocide.flashesMade, 0);
    // Without its charge frame the event does nothing.
    const Parameters empty({{u"other", TpoNode::Int(1)}});
    robot->OnGenocideFire(empty.Get(), nullptr);
    EXPECT_TRUE(genocide.IsIdle());
}

TEST_F(UfoRoboTest, TheCannonEndEventDuringTheChargeCancelsTheShotWithoutItTheCannonKeepsFiring) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& large = robot->Group(R::kLarge);
    const Parameters start({{u"charge_frame", TpoNode::Int(60)}});
    robot->OnCannonStart(start.Get(), nullptr);
    ASSERT_TRUE(large.IsCharging());
    EXPECT_FLOAT_EQ(large.charge.m_ring_length, 70.0f) << "the walking cannon's own glow";
    EXPECT_EQ(large.fireDuration, 0xFFFFFFFFu);
    Frames(30);
    robot->OnCannonEnd(nullptr, nullptr);
    EXPECT_TRUE(large.IsIdle());
    EXPECT_FLOAT_EQ(large.charge.m_ring_length, 50.0f) << "the charge record is the template again";
    Frames(120);
    EXPECT_EQ(large.volleys, 0);

    robot->OnCannonStart(start.Get(), nullptr);
    Frames(61 + 31 * 3);
    EXPECT_TRUE(large.IsFiring());
    EXPECT_NEAR(large.volleys, 4, 1);
}

TEST_F(UfoRoboTest, TheAttackJudgementStrikesOnlyWithGroundWithinFifty) {
    struct Case {
        float height;
        bool strikes;
    } const cases[] = {{300.0f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        R* robot = Make(0.0f, c.height, 0.0f);
        ASSERT_NE(robot, nullptr);
        robot->PlayClip(robot->GetClip(R::kStand));
        Frames(2);
        tpm::ModelLocator stomp;
        ASSERT_TRUE(robot->Model().GetMabEntry(&stomp, u"stomp"));
        tpk::mt::Matrix at;
        stomp.GetWorldMatrix(at);
        anttest::AntDummy* prey = MakeDummy(at.m[3][0], 0.5f, at.m[3][2], 1.0f);
        ASSERT_NE(prey, nullptr);
        prey->SetTeam(0, true);
        auto hits = [&] { return prey->damageKinds[0] + prey->damageKinds[1] + prey->damageKinds[2] + prey->damageKinds[3]; };
        const Parameters event({{u"collision", TpoNode::String(u"stomp")}, {u"damage", TpoNode::Float(40.0f)}});
        robot->OnAttackJudgement(event.Get(), nullptr);
        EXPECT_EQ(robot->judgementsDealt, c.strikes ? 1 : 0);
        EXPECT_EQ(robot->judgementsMissed, c.strikes ? 0 : 1);
        EXPECT_EQ(hits(), c.strikes ? 1 : 0) << "the hostile beside the foot";
        if (c.strikes) {
            EXPECT_FLOAT_EQ(robot->meleeDamage.amount, 40.0f);
            // The ray runs up from below: it meets the floor box (top 0, 2 thick) from underneath.
            EXPECT_NEAR(robot->meleeDamage.position.y, -2.0f, 1e-3f) << "struck on the ground";
            EXPECT_FLOAT_EQ(robot->meleeDamage.radius, 12.0f);
        }
        // Without the collision name nothing happens at all.
        const Parameters none({{u"damage", TpoNode::Float(40.0f)}});
        robot->OnAttackJudgement(none.Get(), nullptr);
        EXPECT_EQ(robot->judgementsDealt + robot->judgementsMissed, 1);
        robot->Remove();
        prey->Remove();
        Frames(1);
    }
}

TEST_F(UfoRoboTest, TheCannonClipCarriesItsStartAndEndEvents) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    xgl::anm::CASController& controller = robot->Model().Controller();
    const int32_t clip = controller.GetAnimationIndex(robot->MainLayer(), u"attack_cannon", false);
    ASSERT_GE(clip, 0);
    R::FireControl& large = robot->Group(R::kLarge);
    robot->PlayClip(clip);
    ASSERT_TRUE(StepUntil([&] { return !large.IsIdle(); }, 30)) << "the start event";
    ASSERT_TRUE(StepUntil([&] { return large.volleys > 0; }, 90)) << "after its charge frames";
    ASSERT_TRUE(StepUntil([&] { return large.IsIdle(); }, 200)) << "the end event stops it";
}

TEST(UfoRoboSyncTest, AReceivedSequenceIsNewerTheSameOrOlderAcrossTheWrap) {
    struct Case {
        int8_t received, local;
        int32_t order;
    } const cases[] = {
        {5, 3, 1},      {3, 5, -1},    {4, 4, 0},     {0, -3, 1},    {-3, 0, -1},
        {-2, -5, 1},    {100, -27, 1},  // 127 apart: newer
        {100, -28, -1},                 // 128 apart: the wrap makes it older
        {-28, 100, 1},  {-27, 100, -1}, {-128, 127, 1}, {127, -128, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::FireControl::CompareSequence(c.received, c.local), c.order) << int(c.received) << " " << int(c.local);
}

TEST(UfoRoboSyncTest, TheAutomaticFireRecordReconcilesTheCountdownBySequence) {
    R::FireControl owner;
    owner.automaticFire = true;
    owner.automaticCountdown = 77;
    owner.automaticMax = 300;
    owner.syncSeed = 0x123456789LL;  // needs the 64-bit form
    owner.syncSequence = 10;
    tpk::SerialStream record;
    ASSERT_TRUE(owner.WriteSync(record));
    struct Case {
        int8_t local;
        int32_t countdown;
        int8_t sequence;
    } const cases[] = {{9, 0, 9}, {10, 77, 10}, {11, 300, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.local));
        R::FireControl copy;
        copy.automaticFire = true;
        copy.automaticMax = 300;
        copy.automaticCountdown = 5;
        copy.syncSequence = c.local;
        tpk::SerialStream in(record);
        ASSERT_TRUE(copy.ReadSync(in));
        EXPECT_EQ(copy.automaticCountdown, c.countdown);
        EXPECT_EQ(copy.syncSequence, c.sequence);
        EXPECT_EQ(copy.syncSeed, 0x123456789LL);
    }
    // Cut short after the flag: nothing changes.
    tpk::SerialStream cut;
    cut.WriteInt8(1);
    cut.WriteInt(3);
    R::FireControl copy;
    copy.automaticCountdown = 5;
    tpk::SerialStream in(cut);
    EXPECT_FALSE(copy.ReadSync(in));
    EXPECT_EQ(copy.automaticCountdown, 5);
    // Without automatic fire the record is the flag alone.
    R::FireControl quiet;
    tpk::SerialStream flagOnly;
    ASSERT_TRUE(quiet.WriteSync(flagOnly));
    tpk::SerialStream again(flagOnly);
    EXPECT_TRUE(copy.ReadSync(again));
    EXPECT_EQ(copy.automaticCountdown, 5);
}

}  // namespace ufo_robo_test
