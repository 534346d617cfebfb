// The program on its sample data with "bat/robo.bat", headless on the null
// GPU backend: the transforming robot 120 units before the Vuduvi, 10 up,
// under scripted pad 0. The left stick moves it along its heading, the
// right stick turns and banks it; A, B and X charge glows at their muzzles
// and fire the small beam, the shoulder cannons and the buster; RB
// transforms it: it unfolds, drops to the map's ground and walks on the
// left stick, turns in fixed angles on the right stick, and its guns fire
// by themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "DragonProgramRig.h"
#include "game/bullets/LaserBullet02.h"
#include "game/effects/UfoRoboCanonChargeEffect.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"

namespace ufo_robo_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using R = UfoRobo;

class UfoRoboProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "robo.bat"; }
    void Pad(int16_t lx, int16_t ly, int16_t rx, int16_t ry, uint16_t buttons = 0) {
        pal::pad::State state{};
        state.thumbLX = lx;
        state.thumbLY = ly;
        state.thumbRX = rx;
        state.thumbRY = ry;
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
    // Holds a button until the group has fired a volley; the robot idles
    // in flight again within `firing` steps.
    void FireWith(R& robot, uint16_t button, int32_t group, int firing = 400) {
        SCOPED_TRACE(group);
        R::FireControl& g = robot.Group(group);
        Pad(0, 0, 0, 0, button);
        ASSERT_TRUE(StepUntil([&] { return g.IsCharging(); }, 10));
        Pad(0, 0, 0, 0);
        Frames(*m_app, 1, 1);
        EXPECT_EQ(g.chargeEffects.size(), g.muzzles.size());
        EXPECT_EQ(LiveOf<UfoRoboCanonChargeEffect>(*m_scene).size(), g.muzzles.size()) << "a glow at every muzzle";
        ASSERT_TRUE(StepUntil([&] { return g.volleys > 0; }, 400));
        EXPECT_TRUE(LiveOf<UfoRoboCanonChargeEffect>(*m_scene).empty());
        EXPECT_EQ(g.bulletsMade, static_cast<int32_t>(g.muzzles.size()));
        ASSERT_TRUE(StepUntil([&] { return robot.IsAction(&R::ActionShip); }, firing));
    }
    xgs::game::System* m_scene = nullptr;
};

TEST_F(UfoRoboProgramTest, PadZeroFliesTheRobotFiresItsBeamsAndRbTurnsItIntoAWalker) {
    m_scene = StartProgram("null");
    ASSERT_NE(m_scene, nullptr);
    Pad(0, 0, 0, 0);
    Frames(*m_app, 5, 2);
    R* robot = TheOne<R>(*m_scene);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(TheOne<AssultSoldier>(*m_scene), nullptr) << "the batch's Vuduvi";
    EXPECT_EQ(robot->playerIndex, 0) << "pad 0 drives it";
    EXPECT_EQ(robot->form, R::kFlying);
    EXPECT_TRUE(robot->IsAction(&R::ActionShip));

    // The left stick pushed forward drives it ahead along its heading.
    const Vector start = robot->GetPosition();
    const Vector ahead = robot->GetWorld().GetRow(2);
    Pad(0, 32767, 0, 0);
    Frames(*m_app, 60, 1);
    EXPECT_GT(robot->velocityCommand.z, 90.0f);
    const Vector moved = tpk::mt::Vec3Sub(robot->GetPosition(), start);
    EXPECT_GT(tpk::mt::Vec3Dot(moved, ahead), 3.0f) << "it flew ahead";
    // Pulled back as long, it nearly stops (the body takes a quarter of a
    // percent of the command a step), so it stays over the sample map.
    Pad(0, -32767, 0, 0);
    Frames(*m_app, 60, 1);
    EXPECT_LT(robot->velocityCommand.z, -90.0f);
    Pad(0, 0, 0, 0);

    // The right stick to the right turns it right and banks it, within 0.3 pi.
    const float heading = robot->heading;
    Pad(0, 0, 32767, 0);
    Frames(*m_app, 60, 1);
    EXPECT_LT(robot->heading, heading - 0.5f);
    EXPECT_GT(robot->bank, 0.25f);
    EXPECT_LE(robot->bank, 0.9424779f);
    Pad(0, 0, 0, 0);
    Frames(*m_app, 60, 1);
    EXPECT_LT(std::fabs(robot->bank), 0.01f) << "level again";

    // A, B and X: the small beam, the shoulder cannons, the buster.
    FireWith(*robot, pal::pad::kA, R::kSmall);
    EXPECT_TRUE(StepUntil([&] { return !LiveOf<LaserBullet02>(*m_scene).empty(); }, 3)) << "the beams fly";
    FireWith(*robot, pal::pad::kB, R::kMiddle);
    // The buster charges five seconds and fires ten.
    FireWith(*robot, pal::pad::kX, R::kLarge, 700);

    // RB: it transforms, drops to the ground and stands.
    Pad(0, 0, 0, 0, pal::pad::kRightShoulder);
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionTransform); }, 5));
    Pad(0, 0, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return robot->form == R::kWalking; }, 200));
    const bool landed = StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 900);
    ASSERT_TRUE(landed) << "fell and landed " << robot->GetPosition().x << " " << robot->GetPosition().z << " " << robot->GetPosition().y << " " << robot->fallSpeed << " " << robot->grounded << " "
                        << robot->velocityCommand.y;
    EXPECT_TRUE(robot->grounded) << "its probe found the map's ground";
    const float ground = robot->GetPosition().y;
    EXPECT_LT(ground, 5.0f);

    // Forward on the left stick: a step from level feet.
    const Vector before = robot->GetPosition();
    Pad(0, 32767, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return robot->stepsTaken > 0; }, 10));
    Pad(0, 0, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_GT(std::hypot(robot->GetPosition().x - before.x, robot->GetPosition().z - before.z), 4.0f) << "it stepped";
    EXPECT_NEAR(robot->GetPosition().y, ground, 2.0f) << "on the ground";

    // The right stick to the right: a turn of 45 degrees to the right.
    const float facing = robot->heading;
    Pad(0, 0, 32767, 0);
    ASSERT_TRUE(StepUntil([&] { return robot->turnsTaken > 0; }, 60));
    Pad(0, 0, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return robot->IsAction(&R::ActionWalkIdle); }, 120));
    EXPECT_NEAR(robot->heading - facing, -0.7853982f, 0.05f);

    // Its guns fire by themselves.
    const int32_t small = robot->Group(R::kSmall).volleys, middle = robot->Group(R::kMiddle).volleys;
    ASSERT_TRUE(StepUntil([&] { return robot->Group(R::kSmall).volleys > small && robot->Group(R::kMiddle).volleys > middle; }, 1200));
}

}  // namespace ufo_robo_program_test
