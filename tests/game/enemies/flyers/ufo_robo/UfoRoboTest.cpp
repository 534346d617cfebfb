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
#include "base/math/Random.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoRoboData.h"

namespace ufo_robo_test {

using tpk::mt::Vector;
using R = UfoRobo;
using datakit::TpoNode;

// An event's parameter block as the controller hands it over.
class Parameters {
public:
    // Writes the keys through the datakit writer and attaches a document to the bytes. The bytes
    // go into 32-bit words, so the block starts on a four byte boundary, which a byte vector does
    // not promise.
    explicit Parameters(std::initializer_list<std::pair<const char16_t*, TpoNode>> keys) {
        datakit::TpoWriter writer;
        for (const auto& [key, value] : keys) writer.Add(key, value);
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        // Rounds up to whole words, so 9 bytes take (9 + 3) / 4 = 3 words. The spare bytes at the
        // end stay zero.
        m_words.resize((bytes.size() + 3) / 4);
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
        // The length is the written byte count, not the rounded one, so the padding is not taken
        // for part of the document.
        m_document.Attach(m_words.data(), bytes.size());
    }
    const tpk::TpoDocument* operator->() const { return &m_document; }
    const tpk::TpoDocument* Get() const { return &m_document; }

private:
    // Declared before the document, so it is destroyed after it: the attached memory outlives its
    // reader. Resizing it after Attach could move the words away from the address handed over.
    std::vector<uint32_t> m_words;
    tpk::TpoDocument m_document;
};

class UfoRoboTest : public anttest::GiantAntTest {
protected:
    // The files have to be in place before the load is requested, and the flush comes before any
    // test asks for a robot. The factories and the bullet system must also be there before Make.
    void SetUp() override {
        GiantAntTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // rest would go on with a scene that is half built.
        if (HasFatalFailure()) return;
        WriteFiles(testsupport::EntriesOnce<sampledata::UfoRoboEntries>());
        m_manager->RequestLoad(u"app:/object/UfoRobo.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        BulletMtSystem::CreateInstance(0);
        // The floor as the map's ground: the robot's sphere (layer 27) passes
        // through it, its probe and strike rays find it.
        for (auto& body : m_kept) body->SetCollisionFilterInfo(kGroundFilter);
    }
    static constexpr uint32_t kGroundFilter = 15;
    // Runs after the plain tests and after those with a network link. The link is a member of the
    // derived fixture, so the global pointer has to be cleared before that fixture is destroyed.
    // The bullet system goes after the base scene, and its null check covers a SetUp that returned
    // before creating it.
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        m_data.online = false;
        GiantAntTest::TearDown();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }
    // Puts a robot of team 1 into the scene at the given place. The prey in the tests below joins
    // team 0, which makes the two hostile. Returns null when the factory gives nothing or an
    // object of another class, so callers assert on the result before they use it.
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
        // The condition is tested before a step is made, so one that already holds costs no step.
        // With most = 3 there are at most 3 steps and 4 tests.
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frames(1);
        }
        // Tests once more after the last step, otherwise a condition met by exactly that step
        // would count as a timeout.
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
    // Small rates check the factor itself, which the two large ones above cannot show because they
    // end at the bound.
    EXPECT_FLOAT_EQ(R::BankTarget(0.01f), -0.3f);
    EXPECT_FLOAT_EQ(R::BankTarget(-0.02f), 0.6f);
    EXPECT_FLOAT_EQ(R::BankTarget(0.0f), 0.0f);
}

// The pad is read by fixed slots of the axes array: buttons through held, sticks and triggers
// through value. The same record is what the robot's actions take, so signs and scales here must
// agree with the flying and walking tests.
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
    // Half deflection to the right times -0.02. A negative rate lowers the heading, which is a
    // turn to the right.
    EXPECT_FLOAT_EQ(c.yawRate, -0.01f);
    EXPECT_TRUE(c.transform);
    EXPECT_TRUE(c.fireSmall);
    EXPECT_FALSE(c.fireMiddle);
    EXPECT_EQ(c.attackIndex, 7);
    // Full deflection on three axes is cut to length 1 before the speed.
    input.axes[1].value = 10.0f;
    // The third axis gives 10 x 0.2 = 2, longer than 1 on its own, so the vector is cut to length
    // 1 and then scaled by 480. In the first part the length was 0.2 x sqrt(2) = 0.28, below 1,
    // and each axis kept its own 96.
    EXPECT_NEAR(tpk::mt::Vec3Length(R::CommandFromPad(input).move), 480.0f, 0.01f);
}

// The other tests lean on this sample data: two feet for the foot lead, two muzzles for the small
// and middle groups, one for the large and genocide groups. If this one fails, look at the data
// before the behaviour.
TEST_F(UfoRoboTest, TheSampleRobotHasItsClipsFeetMuzzlesAndFlies) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    // A negative index stands for a clip that was not found; the loop variable in the message
    // tells which one.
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

// With no yaw rate the bank's target is 0 and a step closes a tenth of the gap, so the bank is
// multiplied by 0.9: 0.5, 0.45, 0.405. After 60 more steps less than 0.001 is left.
TEST_F(UfoRoboTest, WithoutPadOrAiItHoversAndItsBankReturnsByATenthAStep) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(2);
    // Taken after two steps, so that the drift measured below leaves out the robot's first moments
    // in the scene.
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

// Heading and bank follow from the rate: 120 steps x 0.01 = 1.2 radians, while the bank's target
// is 0.01 x -30 = -0.3. Closing a tenth of the gap a step, the bank is within a millionth or so of
// -0.3 at the end and does not pass it.
TEST_F(UfoRoboTest, AFlyingCommandMovesItAlongItsHeadingAndAYawRateTurnsAndBanksIt) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->EnableUpdates(R::UpdateFlags::AiUpdate);  // the AI pass keeps the command as set
    const Vector start = robot->GetPosition();
    for (int i = 0; i < 120; ++i) {
        // The record is refilled before each step, so the 120 steps see the same input whatever a
        // step leaves in it.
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
    // The heading runs from 0 to 1.2 and forward is (sin h, 0, cos h), so both x and z gain on the
    // way.
    EXPECT_GT(moved.x, 0.0f) << "and round to its left";
}

// The start height of 500 leaves room: the transformation may take up to 200 steps, and the ten
// measured steps must still find no ground below.
TEST_F(UfoRoboTest, WalkingWithoutGroundItsVerticalCommandDropsByAFallStepEachStep) {
    R* robot = Make(0.0f, 500.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->ChangeAction(&R::ActionTransform);
    ASSERT_TRUE(StepUntil([&] { return robot->form == R::kWalking; }, 200)) << "the transformation ends";
    EXPECT_TRUE(robot->IsAction(&R::ActionFall));
    // Only differences are compared, so it does not matter how fast the robot already falls when
    // the transformation ends. Ten steps add up to -4.8.
    float before = robot->velocityCommand.y;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        EXPECT_FALSE(robot->grounded);
        EXPECT_NEAR(robot->velocityCommand.y - before, -0.48f, 1e-3f) << i;
        before = robot->velocityCommand.y;
    }
}

// Follows one robot through landing, turning, stepping and firing. The parts build on each other:
// the turn and step counters run on, and the closing step needs the foot that the forward step
// left ahead.
TEST_F(UfoRoboTest, DroppedOnTheGroundItLandsWalksTurnsInFixedAnglesAndItsGunsFireByThemselves) {
    R* robot = Make(0.0f, 40.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->ChangeAction(&R::ActionTransform);
    // One limit for three phases: the transformation, the fall from 40 and the landing. The idle
    // walking action is entered only once they are through.
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 600)) << "transformed, fell and landed";
    EXPECT_TRUE(robot->grounded);
    EXPECT_NEAR(robot->GetPosition().y, 0.0f, 0.6f) << "on the floor";
    EXPECT_EQ(robot->GetFootLead(), 0);
    EXPECT_TRUE(robot->Group(R::kSmall).automaticFire);

    // Same arrangement as in the flying test: from here the commands come from the test and not
    // from the AI.
    robot->EnableUpdates(R::UpdateFlags::AiUpdate);
    const Vector start = robot->GetPosition();
    const float heading = robot->heading;
    // A half turn left from the right stick's table.
    robot->command.Clear();
    // Step 2 selects the quarter turn clip to the left, kTurnL90 in the walk table below. A stick
    // held at (-0.5, 0.5) would give the same step.
    robot->command.turnStep = 2;
    Frames(1);
    // Cleared right after the step that took it. Left in place, the request would start a second
    // turn as soon as the robot is idle again, and turnsTaken would not stay at 1.
    robot->command.Clear();
    ASSERT_TRUE(robot->IsAction(&R::ActionStep));
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_EQ(robot->turnsTaken, 1);
    // The angle comes from the clip's root motion and not from a heading that is set, hence the
    // wide tolerance.
    EXPECT_NEAR(robot->heading - heading, 1.5707964f, 0.05f) << "a quarter turn by the clip's root";
    // Forward: the first step from level feet leaves one foot ahead.
    robot->command.move = {0.0f, 0.0f, 96.0f, 1.0f};
    Frames(1);
    robot->command.Clear();
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_EQ(robot->stepsTaken, 1);
    EXPECT_NE(robot->GetFootLead(), 0) << "a foot stays ahead";
    // Measured from before the turn, so whatever the turn shifted is included. The limit of 5 is
    // low enough to ask only whether it stepped.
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

// The lead compares how far the two feet lie along the robot's forward axis: 1 when the first is
// more than 10 ahead, 2 when the second is, otherwise 0. So 3 and -8 differ by 11 and give 1,
// while -5 and 5 differ by exactly 10 and count as level.
TEST_F(UfoRoboTest, FeetTenApartAlongItsForwardAxisAreLevelAndAHundredthMoreLeads) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    std::vector<tpm::InstanceNode>& nodes = robot->Model().Nodes().nodes;
    const Vector p = robot->GetPosition(), f = robot->GetWorld().GetRow(2);
    // Writes the foot node's world position directly. No step may run between placing the feet and
    // asking for the lead, since posing the model would put the nodes back where the clip wants
    // them.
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

// The charge is 180 x (0.9 + 0.1 x level / 10) steps, cut to a whole number: level 5 gives 180 x
// 0.95 = 171, level 20 gives 180 x 1.1 = 198. At the lowest level of 0.1 it is 162.18, so 162.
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

// With s = level / 10, damage and durability grow with s, the spread is 0.25 / s, and the blasts
// follow 0.9 + 0.1 x s. At level 20 the middle blast is 10 x 1.1 = 11; the large one would be 40 x
// 1.1 = 44 and is held at 40.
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
    // A second call on the same robot must start from the base values and not from the results of
    // the first: the spread becomes 0.25 / 0.2 = 1.25, where scaling the previous 0.125 would give
    // 0.625.
    robot->SetupWeapons(2.0f);
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).bullet.m_damage, 1.0f);  // D(0.1) = 1
    // Level 2 gives 40 x (0.9 + 0.02) = 36.8, below the bound of 40, so here the formula itself is
    // checked.
    EXPECT_FLOAT_EQ(robot->Group(R::kLarge).bullet.m_explosion, 36.8f);
    EXPECT_FLOAT_EQ(robot->Group(R::kSmall).spread, 0.25f / 0.2f);
    EXPECT_FLOAT_EQ(robot->meleeDamageFactor, 0.2f);
    EXPECT_EQ(robot->meleeDamage.flags, 0x17);
}

// Walks a weapon group through its whole cycle of idle, charging, firing and idle. The volley
// counter is compared after each step, so the spacing and the total are both measured and not
// taken from the settings.
TEST_F(UfoRoboTest, TheSmallBeamChargesThreeSecondsThenFiresEveryFifthStepForFiveSeconds) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& small = robot->Group(R::kSmall);
    small.RequestFire();
    ASSERT_TRUE(small.IsCharging());
    EXPECT_EQ(small.chargeEffects.size(), 2u) << "a glow at each muzzle";
    int charging = 0;
    // The count of 400 keeps a charge that does not end from hanging the test; the check below
    // then fails on the number.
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
    // The step that ends the charge may already have fired. Such a volley is entered as step 0, so
    // that the spacing to the next one is measured from the right place.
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
    // Two muzzles fire in each of the 60 volleys, and each shot makes one bullet and one flash.
    EXPECT_EQ(small.bulletsMade, 2 * 60);
    EXPECT_EQ(small.flashesMade, 2 * 60);
    EXPECT_EQ(step, 300);
    EXPECT_TRUE(small.IsIdle());
}

// A duration of 0xFFFFFFFF switches the time limit off. The walking cannon relies on this: its
// start event sets the same value and its end event is what stops the fire.
TEST_F(UfoRoboTest, AFireDurationOfAllOnesNeverEndsByTimeOnlyByForce) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& large = robot->Group(R::kLarge);
    // A charge of one step, so that nearly all of the 1200 steps below are firing time.
    large.chargeTime = 1;
    large.shotInterval = 30;
    large.fireDuration = 0xFFFFFFFFu;
    large.RequestFire();
    Frames(1200);
    EXPECT_TRUE(large.IsFiring());
    // An interval of 30 puts 30 steps between two volleys, so they come 31 apart: 1200 / 31 = 38,
    // with a little room for the charge step and the first volley.
    EXPECT_NEAR(large.volleys, 1200 / 31, 2) << "every 31 steps";
    large.ForceIdle();
    const int32_t volleys = large.volleys;
    // At 31 steps apart, 60 steps would bring at least one more volley if the group were still
    // firing.
    Frames(60);
    EXPECT_TRUE(large.IsIdle());
    EXPECT_EQ(large.volleys, volleys);
}

// A mean over no muzzles would divide by zero, so the centre falls back to the robot's position.
// The volley is still counted: volleys tells how often the group fired, bulletsMade and
// flashesMade what came out of it.
TEST_F(UfoRoboTest, AGroupWithoutMuzzlesFiresNothingAndSoundsAtTheRobot) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& middle = robot->Group(R::kMiddle);
    middle.muzzles.clear();
    const Vector centre = middle.GetMuzzleCentre();
    EXPECT_FLOAT_EQ(centre.x, robot->GetPosition().x);
    EXPECT_FLOAT_EQ(centre.y, robot->GetPosition().y);
    // A division by a zero count would show up here as a value that is not finite.
    EXPECT_TRUE(std::isfinite(centre.z));
    middle.chargeTime = 1;
    middle.RequestFire();
    ASSERT_TRUE(StepUntil([&] { return middle.volleys > 0; }, 10));
    EXPECT_EQ(middle.bulletsMade, 0);
    EXPECT_EQ(middle.flashesMade, 0);
}

// The last argument of SpawnBullet is the largest angle in radians by which a bullet may leave the
// muzzle's forward axis. An aim beyond it gets exactly that angle, one within it is met straight
// on.
TEST_F(UfoRoboTest, ABulletAimedBehindTheMuzzleTurnsByTheLimitTowardsIt) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    R::FireControl& small = robot->Group(R::kSmall);
    // With spread left on, the direction would scatter and neither the angle nor the straight aim
    // could be compared closely.
    small.spread = 0.0f;
    R::FireControl::Muzzle& muzzle = small.muzzles[0];
    const tpk::mt::Matrix m = small.MuzzleWorld(muzzle);
    const Vector forward = m.GetRow(2);
    // Behind and a little to the side.
    const Vector aim = tpk::mt::Vec3Add(m.GetRow(3), tpk::mt::Vec3Add(tpk::mt::Vec3Scale(forward, -100.0f), {10.0f, 0.0f, 0.0f, 0.0f}));
    small.SpawnBullet(aim, muzzle, 0.5f);
    const Vector d = small.lastDirection;
    // Rounding can lift the dot product of two unit vectors just over 1, where acos gives NaN, so
    // it is clamped first.
    EXPECT_NEAR(std::acos(std::clamp(tpk::mt::Vec3Dot(d, forward), -1.0f, 1.0f)), 0.5f, 1e-3f);
    Vector toAim = tpk::mt::Vec3Sub(aim, m.GetRow(3));
    tpk::mt::Vec3Normalize(toAim);
    // The angle alone would also be 0.5 for a turn to the wrong side. The comparison with the
    // unturned axis shows that the bullet came closer to the aim.
    EXPECT_GT(tpk::mt::Vec3Dot(d, toAim), tpk::mt::Vec3Dot(forward, toAim)) << "turned towards the aim, not away";
    // Within the limit it goes straight at it.
    const Vector near = tpk::mt::Vec3Add(m.GetRow(3), tpk::mt::Vec3Add(tpk::mt::Vec3Scale(forward, 100.0f), {10.0f, 0.0f, 0.0f, 0.0f}));
    small.SpawnBullet(near, muzzle, 0.5f);
    Vector toNear = tpk::mt::Vec3Sub(near, m.GetRow(3));
    tpk::mt::Vec3Normalize(toNear);
    EXPECT_NEAR(tpk::mt::Vec3Dot(small.lastDirection, toNear), 1.0f, 1e-4f);
}

// The shot starts from an animation event whose charge_frame replaces the group's own charge time,
// here 5 steps. One volley from its one muzzle returns the group to idle, so waiting for idle
// covers the charge and the shot together.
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

// Start and end are two separate events, and the fire between them has no time limit. Both orders
// are checked: an end that comes before the charge is over, and no end at all.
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
    // Half of the 60 step charge, so the end event meets the group while it is still charging.
    Frames(30);
    // The end event gets no parameter block, so its handler has to do without one.
    robot->OnCannonEnd(nullptr, nullptr);
    EXPECT_TRUE(large.IsIdle());
    EXPECT_FLOAT_EQ(large.charge.m_ring_length, 50.0f) << "the charge record is the template again";
    // 120 steps are twice the charge: a cancelled charge that went on in the background would have
    // fired by now.
    Frames(120);
    EXPECT_EQ(large.volleys, 0);

    robot->OnCannonStart(start.Get(), nullptr);
    // 61 steps for the charge, then three gaps of 31. Volleys fall at 0, 31, 62 and 93 steps after
    // the charge, which makes four, give or take the one at the edge.
    Frames(61 + 31 * 3);
    EXPECT_TRUE(large.IsFiring());
    EXPECT_NEAR(large.volleys, 4, 1);
}

// The strike takes place where a ray meets the ground near the named locator, and without ground
// it is counted as missed. Each case uses a robot and a prey of its own, so the counters start at
// zero.
TEST_F(UfoRoboTest, TheAttackJudgementStrikesOnlyWithGroundWithinFifty) {
    struct Case {
        float height;
        bool strikes;
    } const cases[] = {{300.0f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        R* robot = Make(0.0f, c.height, 0.0f);
        ASSERT_NE(robot, nullptr);
        // The stomp locator moves with the skeleton, so the robot is put into its standing pose
        // and stepped before the position is read.
        robot->PlayClip(robot->GetClip(R::kStand));
        Frames(2);
        tpm::ModelLocator stomp;
        ASSERT_TRUE(robot->Model().GetMabEntry(&stomp, u"stomp"));
        tpk::mt::Matrix at;
        stomp.GetWorldMatrix(at);
        // The prey stands on the floor below the locator in both cases. At a height of 300 it is
        // therefore far from the foot, and at 0 it is right beside it.
        anttest::AntDummy* prey = MakeDummy(at.m[3][0], 0.5f, at.m[3][2], 1.0f);
        ASSERT_NE(prey, nullptr);
        prey->SetTeam(0, true);
        // Sums the four damage counters, so the check does not depend on which kind the strike is
        // counted as.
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
        // The sum is still 1 from the first event: one without a collision name counts neither as
        // dealt nor as missed.
        EXPECT_EQ(robot->judgementsDealt + robot->judgementsMissed, 1);
        // Both are removed and one step is made, so the next case does not find this case's prey
        // near the foot.
        robot->Remove();
        prey->Remove();
        Frames(1);
    }
}

// Joins the clip's own events to the handlers tested above: playing the clip alone has to start
// the charge, fire and stop. As the start event sets a duration without an end, the last wait can
// only succeed through the end event.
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

// The distance is a plain int that does not wrap. Up to 127 either way its sign decides, beyond
// that the sign is reversed: 100 and -28 are 128 apart and give -1, swapped they are -128 apart
// and give 1. A cast of the distance to int8_t would turn both into -128 and call both older.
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

// Compares the record's sequence 10 with the local one. A newer record sets the countdown to 0, an
// equal one hands over its 77, an older one sets it to automaticMax, 300. The local sequence stays
// as it is in the three cases, while the seed is taken over in each.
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
        // 5 is none of the expected results, so a countdown that was left alone would be noticed.
        copy.automaticCountdown = 5;
        copy.syncSequence = c.local;
        // Each case reads from its own copy, because reading moves a stream's position and the
        // record is needed again.
        tpk::SerialStream in(record);
        ASSERT_TRUE(copy.ReadSync(in));
        EXPECT_EQ(copy.automaticCountdown, c.countdown);
        EXPECT_EQ(copy.syncSequence, c.sequence);
        EXPECT_EQ(copy.syncSeed, 0x123456789LL);
    }
    // Cut short after the flag: nothing changes.
    tpk::SerialStream cut;
    // A set flag and one more value, then the data ends. Reading must go through the whole record
    // before it stores anything, or a short record would leave the group half updated.
    cut.WriteInt8(1);
    cut.WriteInt(3);
    R::FireControl copy;
    copy.automaticCountdown = 5;
    tpk::SerialStream in(cut);
    EXPECT_FALSE(copy.ReadSync(in));
    EXPECT_EQ(copy.automaticCountdown, 5);
    // Without automatic fire the record is the flag alone.
    R::FireControl quiet;
    // With automaticFire off there is nothing to reconcile. Reading still succeeds, so a caller
    // can tell this record from one that was cut short, and the countdown keeps its 5.
    tpk::SerialStream flagOnly;
    ASSERT_TRUE(quiet.WriteSync(flagOnly));
    tpk::SerialStream again(flagOnly);
    EXPECT_TRUE(copy.ReadSync(again));
    EXPECT_EQ(copy.automaticCountdown, 5);
}


// ---- The AI, the hits, the death and the peers ----

// The walking decision for a command, a foot lead and a foot flag.
TEST_F(UfoRoboTest, TheWalkTableCountsHalfAMoveAndTurnsBeforeAttacks) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    struct Case {
        float x, z;
        int32_t turn, attack, lead, foot;
        int32_t clip;  // R::Clip; -1 an attack, -2 nothing
        int32_t footFlag, attackOut;
    };
    // The order of precedence: a leading foot is closed first, then a turn is taken, then an
    // attack. The foot flag remembers the direction, 0 for forward and 1 for back, and picks the
    // closing clip. A move counts from 0.5 on either axis, and x wins only when |x| is strictly
    // greater than |z|.
    const Case cases[] = {
        {0.5f, 0.5f, 0, -1, 0, 0, R::kWalkFNl, 0, -1},     // |x| is not below 0.5, |x| > |z| false: forward
        {0.6f, -0.6f, 0, -1, 0, 0, R::kWalkBNl, 1, -1},    // equal: backward
        {0.49f, 0.49f, 0, -1, 0, 0, -2, 0, -1},            // no move: nothing
        {-0.9f, 0.2f, 0, -1, 0, 0, R::kSideStepR, 0, -1},  // sideways to the right
        {0.0f, 96.0f, 2, 1, 0, 0, R::kTurnL90, 0, -1},     // a turn replaces the step and the attack
        {0.0f, 0.0f, -3, -1, 0, 0, R::kTurnR180, 0, -1},
        {0.0f, 0.0f, 0, 1, 0, 0, -1, 0, 1},                // no turn: the attack
        {0.0f, 0.0f, 2, 1, 1, 0, R::kWalkFLn, 0, -1},      // a foot ahead: the closing step, whatever else
        {0.0f, 96.0f, 0, -1, 2, 0, R::kWalkFRl, 0, -1},
        {0.0f, -96.0f, 0, -1, 1, 1, R::kWalkBLr, 1, -1},
        {0.0f, 96.0f, 0, -1, 2, 1, R::kWalkBRn, 1, -1},    // forward asked while walking back: closing step back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z << " turn " << c.turn << " lead " << c.lead);
        UfoRoboCommand command;
        command.move = {c.x, 0.0f, c.z, 1.0f};
        command.turnStep = c.turn;
        command.attackIndex = c.attack;
        const R::WalkChoice w = robot->ChooseWalk(command, c.lead, c.foot);
        // The two negative codes are the table's own and not clips. WalkChoice itself uses -1 in
        // clip and in attack for none, so the idle case expects -1 in both.
        if (c.clip == -1) {
            EXPECT_EQ(w.attack, c.attackOut);
        } else if (c.clip == -2) {
            EXPECT_EQ(w.clip, -1);
            EXPECT_EQ(w.attack, -1);
        } else {
            EXPECT_EQ(w.clip, robot->GetClip(c.clip));
            EXPECT_EQ(w.footFlag, c.footFlag);
            EXPECT_EQ(w.attack, -1);
        }
    }
}

// Transform and two fire requests stand in the same record. If a fire action were entered first,
// the transformation would be lost or would start with a weapon charging.
TEST_F(UfoRoboTest, ATransformRequestWinsOverFireInTheSameStep) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    robot->EnableUpdates(R::UpdateFlags::AiUpdate);
    robot->command.Clear();
    robot->command.transform = robot->command.fireSmall = robot->command.fireLarge = true;
    Frames(1);
    EXPECT_TRUE(robot->IsAction(&R::ActionTransform));
    DamageInfo hit;
    // Asked with an empty DamageInfo, so the refusal comes from the running action and not from
    // the kind of hit.
    EXPECT_FALSE(robot->IsDamageable(hit)) << "no damage while it transforms";
    EXPECT_EQ(robot->actionFlags, 9);
}

// Order 0 starts the transformation and needs a robot with durability left. Order 1 puts it into
// the walking form at once, dead or not. Order 2 changes neither form nor action but sets
// orderedToWalk, as order 1 does.
TEST_F(UfoRoboTest, TheMissionOrderTransformsOnlyTheLivingAndWalksEvenTheDead) {
    struct Case {
        bool dead;
        int32_t order;
        bool transforming, walking, ordered;
    };
    const Case cases[] = {
        {false, 0, true, false, false}, {true, 0, false, false, false}, {false, 1, false, true, true},
        {true, 1, false, true, true},   {false, 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dead " << c.dead << " order " << c.order);
        R* robot = Make();
        ASSERT_NE(robot, nullptr);
        Frames(1);
        if (c.dead) robot->durability = 0.0f;
        // The message takes a pointer to a value it may write to, and the table's cases are const,
        // so a local copy is handed over.
        int32_t order = c.order;
        robot->DeliverMessage(GameObjectMessage::MissionCommand, &order);
        EXPECT_EQ(robot->IsAction(&R::ActionTransform), c.transforming);
        EXPECT_EQ(robot->IsAction(&R::ActionWalkIdle), c.walking);
        EXPECT_EQ(robot->form == R::kWalking, c.walking);
        EXPECT_EQ(robot->orderedToWalk, c.ordered);
        if (c.walking) {
            // The standing clip right away shows that order 1 skips the transformation clip that
            // order 0 plays.
            EXPECT_EQ(robot->CurrentClip(), robot->GetClip(R::kStand));
        }
        robot->Remove();
        Frames(1);
    }
}

// A poll inside the window either counts down by one or, at 0, fires and draws the next countdown.
// A countdown of n therefore fires on poll n + 1 inside the window. The first draw starts at 0,
// later ones at the interval's lower bound, and the upper bound is left out in both.
TEST(UfoRoboTriggerTest, ATriggerCountsOnlyInsideItsInclusiveWindowAndRedrawsInItsInterval) {
    // Declared before the trigger so that it outlives it: Poll takes no random state, yet it draws
    // from the one given to Arm.
    uint64_t state = 1977;
    UfoRoboTrigger t;
    t.Arm(150.0f, 800.0f, 300, 480, &state);
    EXPECT_GE(t.countdown, 0);
    EXPECT_LT(t.countdown, 480);
    // Replaces the random first draw by a known value, so that one poll at the lower bound and one
    // at the upper decide the rest.
    t.countdown = 1;
    EXPECT_FALSE(t.Poll(149.9f));
    EXPECT_FALSE(t.Poll(800.1f));
    EXPECT_EQ(t.countdown, 1) << "outside the window nothing counts";
    EXPECT_FALSE(t.Poll(150.0f));
    EXPECT_EQ(t.countdown, 0);
    EXPECT_TRUE(t.Poll(800.0f)) << "the bound counts, and 0 fires";
    EXPECT_GE(t.countdown, 300);
    EXPECT_LT(t.countdown, 480);
}

// The buster's interval is divided by level / 10: 1800 to 3600 at level 10 become 900 to 1800 at
// level 20. The small trigger keeps 180 to 720 at both levels.
TEST_F(UfoRoboTest, TheBusterReArmsByLevelAndNoTargetMeansNoCommands) {
    struct Case {
        float level;
        int32_t lo, hi;
    };
    for (const Case c : {Case{10.0f, 1800, 3600}, Case{20.0f, 900, 1800}}) {
        SCOPED_TRACE(c.level);
        R* robot = Make();
        ASSERT_NE(robot, nullptr);
        robot->SetAiLevel(c.level / 10.0f);  // the sample robot's level adjust is 10
        Frames(1);
        EXPECT_FLOAT_EQ(robot->aiLevel, c.level);
        UfoRoboTrigger& b = robot->triggers[R::kTriggerBuster];
        EXPECT_EQ(b.intervalMin, c.lo);
        EXPECT_EQ(b.intervalMax, c.hi);
        EXPECT_EQ(robot->triggers[R::kTriggerSmall].intervalMin, 180);
        EXPECT_EQ(robot->triggers[R::kTriggerSmall].intervalMax, 720);
        // Each starts at the opposite end, so the first draw replaces them and 200 draws then
        // close in on the real bounds.
        int32_t lowest = c.hi, highest = 0;
        for (int i = 0; i < 200; ++i) {
            // Setting it to 0 makes the next poll fire and draw again, without waiting out
            // thousands of steps. The distance of 500 has to lie in the trigger's window for that.
            b.countdown = 0;
            ASSERT_TRUE(b.Poll(500.0f));
            lowest = std::min(lowest, b.countdown);
            highest = std::max(highest, b.countdown);
        }
        EXPECT_GE(lowest, c.lo);
        EXPECT_LT(highest, c.hi);
        // Met, flying, but with no target: it hovers and asks for nothing.
        robot->encountered = true;
        Frames(2);
        // Taken after two steps and not before, so that what the encounter itself sets up is not
        // mistaken for a running timer.
        const int32_t approach = robot->approachTimer, small = robot->triggers[R::kTriggerSmall].countdown;
        for (int i = 0; i < 30; ++i) {
            Frames(1);
            EXPECT_FALSE(robot->command.fireSmall || robot->command.fireMiddle || robot->command.fireLarge);
            EXPECT_EQ(tpk::mt::Vec3Length(robot->command.move), 0.0f);
        }
        EXPECT_TRUE(robot->IsAiState(&R::StateAiFlight));
        EXPECT_EQ(robot->approachTimer, approach) << "its plan waits";
        EXPECT_EQ(robot->triggers[R::kTriggerSmall].countdown, small);
        robot->Remove();
        Frames(1);
    }
}

// The values set by hand take chance out of the test: a long approach keeps the flight plan from
// changing, and a short countdown makes the small beam the first to fire.
TEST_F(UfoRoboTest, WithATargetTheFlyingAiApproachesAndFiresItsBeams) {
    R* robot = Make(0.0f, 60.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    anttest::AntDummy* prey = MakeDummy(0.0f, 0.0f, 300.0f);
    ASSERT_NE(prey, nullptr);
    prey->SetTeam(0, true);
    robot->SetTarget(prey);
    robot->SetAiLevel(1.0f);
    Frames(1);
    robot->encountered = true;
    robot->approachTimer = 600;
    robot->triggers[R::kTriggerSmall].countdown = 5;
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionFireSmall); }, 30)) << "the small trigger fires";
    EXPECT_GT(robot->command.move.y, 0.0f) << "it climbs toward 250 over its hold point";
    // The charge takes about 181 steps, well within 400. Firing lasts 300 steps more, which the
    // 600 below cover.
    ASSERT_TRUE(StepUntil([&] { return robot->Group(R::kSmall).volleys > 0; }, 400));
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionShip); }, 600));
}

// Takes the distance and the angle to the target and returns the attacks whose ranges hold both,
// bounds included. At 60 and angle 0 stomp and cannon overlap; at 80.01 stomp is out of reach, and
// 0.66 is too wide for the other two.
TEST_F(UfoRoboTest, TheWalkingAiPicksAnAttackWhoseInclusiveBoundsHoldTheTarget) {
    R* robot = Make(0.0f, 40.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    // Stomp [0, 80] x [-0.7, 0.7], cannon [60, 500] x [-0.65, 0.65], genocide [200, 1000] x [-0.65, 0.65].
    EXPECT_EQ(robot->AttackCandidates(60.0f, 0.0f), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(robot->AttackCandidates(60.0f, 0.7f), (std::vector<int32_t>{0}));
    EXPECT_EQ(robot->AttackCandidates(500.0f, -0.65f), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(robot->AttackCandidates(80.01f, 0.66f).empty());
    // An index outside the table goes back to the walking decision at once.
    int32_t bad = 7;
    // The index goes in by pointer as the action's parameter. The action has to refuse it before
    // it reads the table, and attacksStarted shows that no attack was counted.
    robot->ChangeAction(&R::ActionAttack, &bad);
    EXPECT_TRUE(robot->IsAction(&R::ActionWalkIdle));
    EXPECT_EQ(robot->attacksStarted, 0);
}

// Impulses scale with the body's mass m, so the speed gained does not depend on it: a blast gives
// 0.5 along the part's normal and 2.5 away from its centre. lastPush holds the part's share alone,
// which is why its length is 0.5 m.
TEST_F(UfoRoboTest, ABlastPushesAlongThePartAndAwayFromItsCentreADirectHitIsCutToTen) {
    R* robot = Make();
    ASSERT_NE(robot, nullptr);
    Frames(1);
    pal::physics::RigidBody* body = robot->Body().GetBody();
    ASSERT_NE(body, nullptr);
    const float m = body->GetMass();
    // Starting from rest, the velocity read afterwards is the impulse divided by the mass and
    // nothing else.
    body->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    body->SetAngularVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    const Vector centre = xgs::havok::FromPhysics(body->GetPosition());
    DamageInfo blast;
    blast.radius = 5.0f;
    // The blast's centre lies along -x and the part's normal along z, so the two pushes fall on
    // different axes and can be read separately.
    blast.position = {centre.x - 100.0f, centre.y, centre.z, 1.0f};  // the blast's centre to its -x
    RefPair part;
    part.position = {centre.x, centre.y, centre.z, 1.0f};
    part.normal = {0.0f, 0.0f, 1.0f, 0.0f};
    SetSingle(blast.parts, part);
    robot->OnDamageReaction(blast);
    EXPECT_NEAR(tpk::mt::Vec3Length(robot->lastPush), 0.5f * m, 1e-5f);
    const Vector v = xgs::havok::FromPhysics(body->GetLinearVelocity());
    EXPECT_NEAR(v.z * m, 0.5f * m, 1e-3f) << "0.5 m along the part";
    EXPECT_NEAR(v.x * m, 2.5f * m, 1e-3f) << "2.5 m away from the centre";
    EXPECT_EQ(robot->sparksSpawned, 0) << "a blast makes no sparks";

    // Has no radius set, which makes it a direct hit. Its damage is the robot's full durability,
    // so the push asked for is far above the bound of 10.
    DamageInfo shot;
    shot.direction = {0.0f, 0.0f, -1.0f, 0.0f};
    shot.amount = robot->maxDurability;
    SetSingle(shot.parts, part);
    robot->OnDamageReaction(shot);
    EXPECT_NEAR(tpk::mt::Vec3Length(robot->lastPush), 10.0f, 1e-4f) << "200 asked, cut to 10";
    EXPECT_EQ(robot->sparksSpawned, 1);
}

// With durability at 0 the damage reaction starts the death: the flying body gives way to the
// ragdoll, the fall runs for its time limit, then comes the wreck and in the end the removal.
TEST_F(UfoRoboTest, ShotDownItFallsAsARagdollThenWrecksAndIsRemoved) {
    R* robot = Make(0.0f, 60.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    ASSERT_GT(robot->Ragdoll().GetBodyCount(), 0u);
    robot->durability = 0.0f;
    DamageInfo last;
    last.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    last.amount = 10.0f;
    robot->OnDamageReaction(last);
    EXPECT_TRUE(robot->IsAction(&R::ActionDown));
    EXPECT_GE(robot->deathTimeLimit, 8.0f);
    EXPECT_LE(robot->deathTimeLimit, 15.0f);
    EXPECT_EQ(robot->Body().GetBody()->GetWorld(), nullptr) << "the flying body left the world";
    // A falling robot can still be hit. A second pass through the reaction must not restart the
    // fall.
    robot->OnDamageReaction(last);
    EXPECT_TRUE(robot->IsAction(&R::ActionDown)) << "the death reaction runs once";
    const float top = robot->Ragdoll().GetBody(0).rigidBody->GetPosition().y;
    Frames(60);
    EXPECT_LT(robot->Ragdoll().GetBody(0).rigidBody->GetPosition().y, top - 1.0f) << "it falls";
    // Removal destroys the robot, so the plain pointer cannot be used to find out about it. From
    // the wreck on only this weak pointer is asked.
    tpk::ut::WeakPtr<xgs::game::SceneObject> weak = robot->LockSelf();
    // 16 seconds exceed the longest fall of 15, and the 11 seconds below exceed the ten of the
    // wreck.
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWreck); }, 16 * 60));
    ASSERT_TRUE(StepUntil([&] { return !weak.Lock(); }, 11 * 60)) << "removed ten seconds after the wreck";
}

// The fall lasts 8 s and a draw of up to 7 s more from the robot's first
// random state, then the wreck's blast.
TEST_F(UfoRoboTest, TheFallLastsEightSecondsAndADrawOfUpToSevenFromItsFirstRandomState) {
    R* robot = Make(0.0f, 60.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    Frames(1);
    // A copy of the state: the draw moves the state it is given, and the robot's own must stay
    // untouched for its death to draw the same number. A draw of 0.5 would give 8 + 3.5 = 11.5
    // seconds, or 690 steps.
    uint64_t seed = robot->seed1;
    const float limit = 8.0f + 7.0f * tpk::mt::RandomFloat(seed);
    robot->durability = 0.0f;
    // Follows without a step in between, since any other draw from seed1 would shift the sequence
    // and the predicted limit with it.
    robot->ChangeAction(&R::ActionDown);
    EXPECT_FLOAT_EQ(robot->deathTimeLimit, limit);
    int32_t steps = 0;
    while (robot->IsAction(&R::ActionDown) && steps < 16 * 60) {
        Frames(1);
        ++steps;
    }
    EXPECT_TRUE(robot->IsAction(&R::ActionWreck));
    EXPECT_NEAR(static_cast<float>(steps), limit * 60.0f, 2.0f) << "the wreck once the fall has lasted its time";
}

class UfoRoboNetTest : public UfoRoboTest {
protected:
    // Builds two robots in one scene and pairs them over a loopback link, source as the authority
    // and copy as its peer. Being online and the link are set before the robots are made, and the
    // session is opened after the pairing.
    void SetUp() override {
        UfoRoboTest::SetUp();
        if (HasFatalFailure()) return;
        m_data.online = true;
        SetGameNetworkLink(&link);
        source = Make(0.0f, 40.0f, 0.0f);
        copy = Make(0.0f, 40.0f, 0.0f);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(copy, nullptr);
        link.Pair(source, copy, 9);
        link.session = true;
        Frames(1);
        // Whatever the first step sent is dropped, so that the tests count and index only the
        // events they cause.
        link.sent.clear();
    }
    // Reads from a new stream over the written bytes, so the same record can be received several
    // times from its start.
    static void Receive(R& robot, const tpk::SerialStream& written) {
        tpk::SerialStream stream(written.Data(), written.Size());
        robot.ReceiveEvent(stream);
    }
    // The event's kind is the first value in the record. The mask keeps its low byte, since
    // ReadInt returns a wider number.
    static int Kind(const netloop::LoopbackLink::Sent& s) {
        tpk::SerialStream stream(s.bytes.data(), s.bytes.size());
        return static_cast<int>(stream.ReadInt() & 0xFF);
    }
    // A member, so it lives as long as the two robots are tested; the global pointer to it is
    // cleared in TearDown.
    netloop::LoopbackLink link;
    R* source = nullptr;
    R* copy = nullptr;
};

// Each call adds one to the counter first and then looks at its value: multiples of 40 bring flags
// 3, multiples of 90 bring 12. Both meet at 360 and 720, where the flags are 15. On the other
// values Serialize returns false and there is no record.
TEST_F(UfoRoboNetTest, TheRecordsFlagsFollowTheCountersValue) {
    source->online.syncCounter = 0;
    std::vector<std::pair<uint32_t, int>> written;
    for (uint32_t call = 1; call <= 720; ++call) {
        tpk::SerialStream record;
        if (!source->Serialize(record)) continue;
        tpk::SerialStream read(record.Data(), record.Size());
        written.push_back({call, static_cast<int>(read.ReadInt())});
    }
    for (const auto& [call, flags] : written) {
        SCOPED_TRACE(call);
        EXPECT_EQ(flags, (call % 40 == 0 ? 3 : 0) | (call % 90 == 0 ? 12 : 0));
    }
    ASSERT_EQ(written.size(), 24u) << "18 multiples of 40 and 8 of 90 up to 720, two of them shared";
    EXPECT_EQ(written[0].first, 40u);
    EXPECT_EQ(written[0].second, 3);
    EXPECT_EQ(written[1].first, 80u);
    EXPECT_EQ(written[2].first, 90u);
    EXPECT_EQ(written[2].second, 12);
    EXPECT_EQ(written.back().second, 15);
    // Another start shifts the pattern: the counter's value decides.
    source->online.syncCounter = 39;
    tpk::SerialStream shifted;
    EXPECT_TRUE(source->Serialize(shifted));
    tpk::SerialStream none;
    // The copy's counter also reaches 40, so its refusal comes from not being the authority and
    // not from the timing.
    copy->online.syncCounter = 39;
    EXPECT_FALSE(copy->Serialize(none)) << "a copy writes nothing";
}

// The cruise plan is not compared with fixed numbers: the copy draws it again from the seed it
// receives and must arrive at the source's values. That holds only while both sides draw in the
// same order.
TEST_F(UfoRoboNetTest, TheCopyTakesTheRecordAndRedrawsTheCruisePlanFromItsSeed) {
    source->RedrawCruisePlan();
    // The next value, 360, is a multiple of both 40 and 90, so one record carries every part that
    // the checks below look at.
    source->online.syncCounter = 359;
    source->approachTimer = 77;
    source->strafeTimer = 55;
    source->lateralSpeed = -22.5f;
    ASSERT_TRUE(link.SyncAs<R>(*source));
    EXPECT_EQ(copy->approachTimer, 77);
    EXPECT_EQ(copy->cruiseTimer, source->cruiseTimer);
    EXPECT_FLOAT_EQ(copy->approachDistance, source->approachDistance);
    EXPECT_FLOAT_EQ(copy->yawDrift, source->yawDrift);
    EXPECT_EQ(copy->strafeTimer, 55);
    EXPECT_FLOAT_EQ(copy->lateralSpeed, -22.5f);
    EXPECT_EQ(copy->seed2, source->seed2);
    EXPECT_EQ(copy->online.cruiseStream, source->online.cruiseStream);
    EXPECT_EQ(copy->online.steering.arrived, 0) << "it steers toward the authority again";
}

// The authority sends an event when its action changes, and the copy enters the same action. The
// event counter tells a repeated event from a new one, so a packet that arrives twice does not
// charge the weapon again.
TEST_F(UfoRoboNetTest, AStateSyncPutsTheCopyIntoTheFireActionOnceAndTheAuthorityIgnoresIt) {
    source->ChangeAction(&R::ActionFireSmall);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(Kind(link.sent[0]), R::kEventStateSync);
    EXPECT_EQ(link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsAction(&R::ActionFireSmall));
    EXPECT_EQ(copy->online.eventCounter, source->online.eventCounter);
    EXPECT_TRUE(link.sent.empty()) << "a copy sends nothing";
    // The same event again changes nothing.
    const int32_t charges = copy->Group(R::kSmall).chargesMade;
    // The record by hand: the kind, the random state for seed2, three trigger countdowns with the
    // buster's last, the action and the event counter.
    tpk::SerialStream again;
    again.WriteInt8(R::kEventStateSync);
    again.WriteInt(1234);
    again.WriteInt(1);
    again.WriteInt(2);
    again.WriteInt(3);
    again.WriteInt8(R::kActionFireSmall);
    // The copy's present counter marks the event as already handled. The action is not entered
    // again, while the state and the countdowns are still taken over, as the 3 and the 1234 below
    // show.
    again.WriteInt8(static_cast<int8_t>(copy->online.eventCounter));
    for (int i = 0; i < 3; ++i) Receive(*copy, again);
    EXPECT_TRUE(copy->IsAction(&R::ActionFireSmall));
    EXPECT_EQ(copy->Group(R::kSmall).chargesMade, charges);
    EXPECT_EQ(copy->triggers[R::kTriggerBuster].countdown, 3);
    EXPECT_EQ(copy->seed2, 1234u);
    // At the authority, kinds 2 to 4 change nothing.
    tpk::SerialStream step;
    step.WriteInt8(R::kEventStep);
    step.WriteInt(source->GetClip(R::kWalkFNl));
    step.WriteInt(0);
    step.WriteFloat(0.0f);
    const int32_t countdown = source->triggers[R::kTriggerBuster].countdown;
    Receive(*source, again);
    Receive(*source, step);
    EXPECT_EQ(source->triggers[R::kTriggerBuster].countdown, countdown);
    // -1 means that no received action is waiting.
    EXPECT_EQ(source->online.received.action, -1);
    // A walking action, an index outside the table, a death stage: dropped.
    for (int8_t e : {int8_t{R::kActionStep}, int8_t{40}, int8_t{R::kActionDown}}) {
        tpk::SerialStream odd;
        odd.WriteInt8(R::kEventStateSync);
        for (int i = 0; i < 4; ++i) odd.WriteInt(1);
        odd.WriteInt8(e);
        // 99 is not the copy's counter, so the event does not count as a repeat and the action
        // index has to be the reason it is dropped.
        odd.WriteInt8(99);
        Receive(*copy, odd);
        EXPECT_TRUE(copy->IsAction(&R::ActionFireSmall)) << int{e};
    }
    // A step clip off the layer and a cut-short step: dropped.
    tpk::SerialStream offLayer;
    offLayer.WriteInt8(R::kEventStep);
    // 5000 lies beyond the layer's clips. The index has to be checked before it is kept, because
    // the next update would play it.
    offLayer.WriteInt(5000);
    offLayer.WriteInt(0);
    offLayer.WriteFloat(0.0f);
    Receive(*copy, offLayer);
    EXPECT_EQ(copy->online.received.action, -1);
    tpk::SerialStream cut;
    cut.WriteInt8(R::kEventStep);
    // Ends after the clip index. The two values that should follow are absent, so nothing of the
    // event may be kept.
    cut.WriteInt(1);
    Receive(*copy, cut);
    EXPECT_EQ(copy->online.received.action, -1);
}

// A hit has two effects, a push on this machine and a record for the peers. The flag suppresses
// the second and leaves the first.
TEST_F(UfoRoboNetTest, AHitMarkedLocalPushesHereButIsNeitherPushedNorSentToThePeers) {
    pal::physics::RigidBody* body = source->Body().GetBody();
    ASSERT_NE(body, nullptr);
    body->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    DamageInfo local;
    local.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    local.amount = 100.0f;
    local.flags = R::kFlagNoNetRecord;
    source->OnDamageReaction(local);
    EXPECT_GT(xgs::havok::FromPhysics(body->GetLinearVelocity()).z, 0.0f) << "it pushes here";
    EXPECT_EQ(source->online.pushPending, 0);
    EXPECT_EQ(source->online.hits.Count(), 0);
    // Hits are gathered and sent 20 steps later, so 25 steps are enough for both kinds of event to
    // have gone out if they were going to.
    Frames(25);
    for (const auto& s : link.sent) {
        EXPECT_NE(Kind(s), R::kEventPush);
        EXPECT_NE(Kind(s), R::kEventHits);
    }
    // Without the mark the push goes with the next step and the hits 20 steps later.
    link.sent.clear();
    DamageInfo shared = local;
    shared.flags = 0;
    source->OnDamageReaction(shared);
    EXPECT_EQ(source->online.hits.Count(), 1);
    Frames(1);
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(Kind(link.sent[0]), R::kEventPush);
    // Brought to rest before the delivery, so that a forward speed afterwards can only come from
    // the received push.
    copy->Body().GetBody()->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    link.Deliver();
    EXPECT_GT(xgs::havok::FromPhysics(copy->Body().GetBody()->GetLinearVelocity()).z, 0.0f) << "the copy takes the push";
    // With the step already made this passes the 20 steps after which the gathered hits are sent.
    Frames(22);
    bool hits = false;
    for (const auto& s : link.sent) hits = hits || Kind(s) == R::kEventHits;
    EXPECT_TRUE(hits);
    const int32_t sparks = copy->sparksSpawned;
    link.Deliver();
    EXPECT_EQ(copy->sparksSpawned, sparks + 1) << "the copy sparks where it was hit";
    // More hits than a batch holds: the event is dropped whole.
    tpk::SerialStream many;
    many.WriteInt8(R::kEventHits);
    many.WriteInt(6);
    for (int i = 0; i < 6; ++i) {
        many.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
        many.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 1.0f / 255.0f);
        many.WriteDirection({0.0f, 0.0f, 1.0f, 0.0f}, 1.0f);
        many.WriteInt8(10);
    }
    Receive(*copy, many);
    // Not one of the six hits made a spark: the count is checked before the first entry is used,
    // and the batch is not cut to the size that fits.
    EXPECT_EQ(copy->sparksSpawned, sparks + 1);
}

// The intervals are divided by level / 10, so level 20 halves 900 to 450. A level of 0 or less
// counts as 0.1, a factor of 0.01: 900 becomes 90000 and 480 becomes 48000, and the division stays
// finite and positive.
TEST_F(UfoRoboTest, AnAiLevelAtOrBelowZeroCountsAsATenthInTheWalkingGunsIntervals) {
    struct Case {
        float level;  // after the sample's adjust of 10
        int32_t smallMin, middleMax;
    };
    for (const Case c : {Case{10.0f, 900, 480}, Case{20.0f, 450, 240}, Case{0.0f, 90000, 48000}, Case{-5.0f, 90000, 48000}}) {
        SCOPED_TRACE(c.level);
        R* robot = Make();
        ASSERT_NE(robot, nullptr);
        robot->SetAiLevel(c.level / 10.0f);
        Frames(1);
        int32_t walk = 1;
        // The order to walk is what sets the walking guns' intervals, so the AI level has to be
        // set before it.
        robot->DeliverMessage(GameObjectMessage::MissionCommand, &walk);
        EXPECT_EQ(robot->Group(R::kSmall).automaticMin, c.smallMin);
        EXPECT_EQ(robot->Group(R::kMiddle).automaticMax, c.middleMax);
        EXPECT_EQ(robot->Group(R::kSmall).automaticCountdown, 0);
        robot->Remove();
        Frames(1);
    }
}

// On foot the copy does not decide for itself: the authority sends each step and attack, and the
// copy plays them. Both robots get the same order, level and target so that they are in the
// walking AI state when the first event comes.
TEST_F(UfoRoboNetTest, OnFootTheCopyStepsAndAttacksInStepWithTheAuthority) {
    anttest::AntDummy* prey = MakeDummy(0.0f, 0.0f, 40.0f);
    ASSERT_NE(prey, nullptr);
    prey->SetTeam(0, true);
    for (R* r : {source, copy}) {
        int32_t walk = 1;
        r->DeliverMessage(GameObjectMessage::MissionCommand, &walk);
        r->SetAiLevel(1.0f);
        r->SetTarget(prey);
        r->encountered = true;
    }
    ASSERT_TRUE(StepUntil([&] { return source->IsAiState(&R::StateAiWalk) && copy->IsAiState(&R::StateAiWalk); }, 10));
    // The authority steps: the copy replays the same clip.
    link.sent.clear();
    source->StartStep(source->GetClip(R::kWalkFNl), 0);
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(Kind(link.sent[0]), R::kEventStep);
    link.Deliver();
    // Receiving only stores the step; the copy's next update takes it up and changes the action.
    Frames(1);
    EXPECT_TRUE(copy->IsAction(&R::ActionStep));
    EXPECT_EQ(copy->stepClip, source->GetClip(R::kWalkFNl));
    // The authority stomps: the copy stomps too.
    link.sent.clear();
    int32_t stomp = 0;
    source->ChangeAction(&R::ActionAttack, &stomp);
    bool sentAttack = false;
    // Other events may stand in the list next to the attack, so it is searched instead of taking
    // the first entry.
    for (const auto& s : link.sent) sentAttack = sentAttack || Kind(s) == R::kEventAttack;
    ASSERT_TRUE(sentAttack);
    link.Deliver();
    // The copy may still be in the step it was replaying, so it gets a few updates to take the
    // attack up.
    ASSERT_TRUE(StepUntil([&] { return copy->IsAction(&R::ActionAttack); }, 5));
    EXPECT_EQ(copy->aiAttackIndex, 0);
}

}  // namespace ufo_robo_test
