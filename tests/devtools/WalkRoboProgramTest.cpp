// The walking robot in the running program on robots.bat, driven as two
// players drive it with their pads: the second soldier (pad 1) takes the
// gunner's seat, which wakes the robot, turns the turret with his right
// stick and fires the twin gun with his right trigger; the first (pad 0)
// takes the pilot's seat, walks the robot ahead on his left stick until it
// runs, lets go (a stopping step and it stands), and jumps with A, held so
// that its boosters light and hold it hovering before it lands. The ground
// robot beside it walks the stick's eight directions and dodges on the left
// trigger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ProgramGlRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/effects/Booster.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/Vehicle502_GroundRobo.h"
#include "game/vehicles/VehicleWalkRobo.h"
#include "platform/pad/Pad.h"

namespace walk_robo_program_test {

namespace mt = tpk::mt;
using programgl::LiveOf;
using Robo = VehicleWalkRobo;

class WalkRoboProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void InstallLayers() override { m_pads.Connect(1, true); }
    void UninstallLayers() override {}

    bool Run(const char16_t* line) { return xgs::debug::System::GetInstance()->ExecuteLine(line); }
    void Sticks(int32_t pad, float moveX, float moveY, float viewX, float rightTrigger, uint16_t buttons = 0,
                float leftTrigger = 0.0f) {
        pal::pad::State state{};
        state.thumbLX = static_cast<int16_t>(std::lround(moveX * 32767.0f));
        state.thumbLY = static_cast<int16_t>(std::lround(moveY * 32767.0f));
        state.thumbRX = static_cast<int16_t>(std::lround(viewX * 32767.0f));
        state.rightTrigger = static_cast<uint8_t>(std::lround(rightTrigger * 255.0f));
        state.leftTrigger = static_cast<uint8_t>(std::lround(leftTrigger * 255.0f));
        state.buttons = buttons;
        m_pads.Set(pad, state);
    }
    void Neutral(int32_t pad) { Sticks(pad, 0.0f, 0.0f, 0.0f, 0.0f); }
    // Sets the soldier down 3 units short of the point along +z and walks
    // him on his pad's stick until a seat of the vehicle is in reach.
    bool WalkUpTo(int32_t pad, SoldierBase& soldier, const mt::Vector& point, VehicleBase& vehicle) {
        mt::Matrix place = mt::kIdentityMatrix;
        place.SetRow(3, {point.x, point.y + 0.5f, point.z - 3.0f, 1.0f});
        soldier.SetWorld(place);
        soldier.walk.body.GetRigidBody()->SetPosition({point.x, point.y + 0.5f, point.z - 3.0f, 1.0f});
        soldier.aimAngles = {0.0f, 0.0f, 0.0f, 1.0f};
        Frames(*m_app, 10, 1);
        Sticks(pad, 0.0f, 1.0f, 0.0f, 0.0f);
        const bool reached = FramesUntil(*m_app, [&] { return vehicle.HasFreeSeatInReach(soldier); }, 120);
        Neutral(pad);
        Frames(*m_app, 10, 1);
        EXPECT_TRUE(reached) << "walking up to " << point.x << " " << point.y << " " << point.z;
        return reached;
    }
    // `steps` steps of the game in frames of three (the last frame takes
    // what is left): the same run as frames of one step, a third of them
    // drawn.
    void Steps(int steps) {
        Frames(*m_app, steps / 3, 3);
        if (steps % 3) Frames(*m_app, 1, steps % 3);
    }
    void RidePress(int32_t pad) {
        Sticks(pad, 0.0f, 0.0f, 0.0f, 0.0f, pal::pad::kB);
        Frames(*m_app, 1, 1);
        Neutral(pad);
        Frames(*m_app, 1, 1);
    }
    // The robots.bat scene with both soldiers.
    xgs::game::System* StartRobots(AssultSoldier*& first, AssultSoldier*& second) {
        xgs::game::System* scene = StartProgram("null");
        if (!scene) return nullptr;
        Neutral(0);
        Neutral(1);
        Frames(*m_app, 6, 3);
        EXPECT_TRUE(Run(u"robots.bat"));
        Frames(*m_app, 30, 3);
        const std::vector<AssultSoldier*> soldiers = LiveOf<AssultSoldier>(*scene);
        EXPECT_EQ(soldiers.size(), 2u) << "the batch sets two players";
        if (soldiers.size() != 2) return nullptr;
        first = soldiers[0]->playerIndex == 0 ? soldiers[0] : soldiers[1];
        second = soldiers[0]->playerIndex == 0 ? soldiers[1] : soldiers[0];
        return scene;
    }
};

TEST_F(WalkRoboProgramTest, TheGunnerWakesItAimsAndFiresThePilotWalksRunsJumpsAndBoostsIntoAHover) {
    AssultSoldier* first = nullptr;
    AssultSoldier* second = nullptr;
    xgs::game::System* scene = StartRobots(first, second);
    ASSERT_NE(scene, nullptr);
    auto* robo = programgl::OnlyOne<Robo>(*scene);
    ASSERT_NE(robo, nullptr);
    ASSERT_EQ(robo->SeatCount(), 2);
    ASSERT_EQ(robo->Pilots().size(), 2u);
    EXPECT_EQ(robo->CurrentAction(), Robo::kActSleep) << "nobody aboard: asleep";
    for (int32_t k = 0; k < Robo::kClipCount; ++k) EXPECT_GE(robo->GetClip(k), 0) << "clip " << k;
    for (int32_t i = 0; i < Robo::kBoosters; ++i) EXPECT_NE(robo->GetBooster(i), nullptr) << "booster " << i;
    EXPECT_TRUE(robo->walk.IsSupported()) << "standing on the map at " << robo->GetPosition().y;
    WeaponBase* gun = robo->WeaponSlots().empty() ? nullptr : robo->WeaponSlots()[0].Live();
    ASSERT_NE(gun, nullptr) << "the twin gun is mounted";

    // The second soldier takes the gunner's seat: the robot wakes.
    ASSERT_TRUE(WalkUpTo(1, *second, robo->seats[1].rideLocator.GetRow(3), *robo));
    RidePress(1);
    ASSERT_EQ(robo->seats[1].occupant, second) << "the gunner's seat";
    EXPECT_EQ(robo->CurrentAction(), Robo::kActWakeUp);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActStand; }, 120))
        << "awake and standing; action " << robo->CurrentAction();

    // Pad 1's right stick turns the turret, its right trigger fires.
    Robo::Pilot& gunner = *robo->Pilots()[1];
    Sticks(1, 0.0f, 0.0f, 1.0f, 0.0f);
    Frames(*m_app, 20, 1);
    Neutral(1);
    EXPECT_GT(std::fabs(gunner.aim.yaw.angle), 0.1f) << "the turret turned";
    const tpm::InstanceNode* turret = robo->Model().Nodes().FindNode(u"turret");
    ASSERT_NE(turret, nullptr);
    EXPECT_GT(std::fabs(turret->local.m[0][2]), 0.05f) << "the turret node turned";
    const int32_t rounds = gun->ammo;
    Sticks(1, 0.0f, 0.0f, 0.0f, 1.0f);
    Frames(*m_app, 20, 1);
    Neutral(1);
    EXPECT_LT(gun->ammo, rounds - 1) << "the gunner fires";

    // The first soldier takes the pilot's seat and walks it ahead.
    ASSERT_TRUE(WalkUpTo(0, *first, robo->seats[0].rideLocator.GetRow(3), *robo));
    RidePress(0);
    ASSERT_EQ(robo->seats[0].occupant, first) << "the pilot's seat";
    const mt::Vector start = robo->GetPosition();
    Sticks(0, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActWalk; }, 30)) << "walking";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->PlayingClip() == Robo::kRunF; }, 120)) << "running";
    Frames(*m_app, 40, 1);
    Neutral(0);
    const mt::Vector walked = robo->GetPosition();
    EXPECT_GT(walked.z - start.z, 3.0f) << "walked ahead";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActWalkEnd; }, 60))
        << "a stopping step";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActStand; }, 120)) << "stands";

    // A held jump: it leaves the ground, the boosters light and it hovers.
    const float ground = robo->GetPosition().y;
    Sticks(0, 0.0f, 0.0f, 0.0f, 0.0f, pal::pad::kA);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActJump; }, 10)) << "jumps";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActHovering; }, 90)) << "hovers";
    // Sampled each frame until both are seen (a wait that never answered
    // true ran on for the rig's whole 30 s of wall time).
    float highest = 0.0f;
    bool lit = false;
    FramesUntil(*m_app, [&] {
        highest = std::max(highest, robo->GetPosition().y - ground);
        lit = lit || (robo->GetBoostState() == 2 && robo->GetBooster(0) && robo->GetBooster(0)->m_level > 0.5f);
        return lit && highest > 2.0f;
    }, 40);
    EXPECT_TRUE(lit) << "the boosters light while boosting";
    EXPECT_GT(highest, 2.0f) << "in the air";
    Neutral(0);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentAction() == Robo::kActStand; }, 400))
        << "lands and stands; action " << robo->CurrentAction();
    EXPECT_EQ(robo->GetBoostState(), 0);
    EXPECT_EQ(robo->seats[1].occupant, second) << "the gunner rode along";
}

TEST_F(WalkRoboProgramTest, TheGroundRobotWalksTheSticksEightDirectionsAndDodges) {
    AssultSoldier* first = nullptr;
    AssultSoldier* second = nullptr;
    xgs::game::System* scene = StartRobots(first, second);
    ASSERT_NE(scene, nullptr);
    auto* ground = programgl::OnlyOne<Vehicle502_GroundRobo>(*scene);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->HeadlightCount(), 2u);
    ASSERT_TRUE(WalkUpTo(0, *first, ground->seats[0].rideLocator.GetRow(3), *ground));
    RidePress(0);
    ASSERT_EQ(ground->seats[0].occupant, first);

    // The stick's eight directions: the robot walks the way the stick
    // points, seen from the robot (ahead +z, its left +x; the stick's right
    // is the robot's right), each within 25 degrees.
    constexpr float kDiagonal = 0.70710677f;
    struct Case {
        const char* name;
        float x, y;
    } const kCases[] = {
        {"ahead", 0.0f, 1.0f},          {"ahead left", -kDiagonal, kDiagonal}, {"left", -1.0f, 0.0f},
        {"back left", -kDiagonal, -kDiagonal}, {"back", 0.0f, -1.0f},     {"back right", kDiagonal, -kDiagonal},
        {"right", 1.0f, 0.0f},          {"ahead right", kDiagonal, kDiagonal},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const mt::Vector before = ground->GetPosition();
        const mt::Matrix facing = ground->GetWorld();
        Sticks(0, c.x, c.y, 0.0f, 0.0f);
        Steps(40);
        EXPECT_EQ(ground->CurrentAction(), Vehicle502_GroundRobo::kWalk);
        const mt::Vector moved = mt::Vec3Sub(ground->GetPosition(), before);
        const float across = mt::Vec3Dot(moved, facing.GetRow(0)), along = mt::Vec3Dot(moved, facing.GetRow(2));
        const float length = std::sqrt(across * across + along * along);
        EXPECT_GT(length, 1.0f) << "walked";
        if (length > 1e-3f)
            EXPECT_GT((across * -c.x + along * c.y) / length, std::cos(25.0f * 3.1415927f / 180.0f))
                << "moved " << across << " across, " << along << " along";
        Neutral(0);
        Steps(60);
    }
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return ground->CurrentAction() == Vehicle502_GroundRobo::kStand; }, 60));

    // The left trigger with the stick to the side: a dodge.
    Sticks(0, -1.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f);
    EXPECT_TRUE(FramesUntil(*m_app, [&] {
        const int32_t a = ground->CurrentAction();
        return a == Vehicle502_GroundRobo::kDodgeL || a == Vehicle502_GroundRobo::kDodgeR;
    }, 20)) << "dodges";
    Neutral(0);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return ground->CurrentAction() == Vehicle502_GroundRobo::kStand; }, 120));

    // The right trigger fires the arm's gun.
    WeaponBase* gun = ground->WeaponSlots().empty() ? nullptr : ground->WeaponSlots()[0].Live();
    ASSERT_NE(gun, nullptr);
    const int32_t rounds = gun->ammo;
    Sticks(0, 0.0f, 0.0f, 0.0f, 1.0f);
    Frames(*m_app, 20, 1);
    Neutral(0);
    EXPECT_LT(gun->ammo, rounds - 1) << "the arm fires";
}

}  // namespace walk_robo_program_test

