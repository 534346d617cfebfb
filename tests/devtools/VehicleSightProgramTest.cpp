// Every sample vehicle seen where it is driven: on the batch file of its
// family (one program start each, drawn offscreen), the Vuduvi walks to
// its driver's door with W under the keyboard, presses E once the board
// prompt shows, drives or flies it at least 40 units from where it stood,
// and then the picture shows it: a box of pixels round its projected
// centre differs from a box of the empty ground beside it at the same
// distance, and its occlusion object's box holds it. The first vehicle of
// each batch has its driver's door on the soldier's way from his start
// (W alone brings him there within three seconds); the others he is set
// down before, facing their door.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FrameProjection.h"
#include "ProgramGlRig.h"
#include "animation_physics/visibility/AnimatedModelObject.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/vehicles/Vehicle501_FortressRobo.h"
#include "game/vehicles/Vehicle502_GroundRobo.h"
#include "game/vehicles/VehicleBike.h"
#include "game/vehicles/VehicleHelicopterVariants.h"
#include "game/vehicles/VehicleSampleCar.h"
#include "game/vehicles/VehicleStriker.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "game/vehicles/VehicleWalkRobo.h"

namespace vehicle_sight_program_test {

namespace mt = tpk::mt;
using programgl::LiveOf;

class VehicleSightProgramTest : public programgl::ProgramGlTest {
protected:
    unsigned Layers() const override { return kPlayerGame; }
    ViewSize View() const override { return {192, 108}; }

    // Keyboard actions of the Vuduvi: 9 walks forward, 23 rides; the seat's
    // group 0 first trigger (the helicopters' collective).
    static constexpr int32_t kForward = 9;
    static constexpr int32_t kRide = 23;
    static constexpr int32_t kCollective = 37;
    // Steps in three seconds: W brings him into the door's reach within them.
    static constexpr int kThreeSeconds = 180;
    static constexpr float kDriven = 40.0f;

    enum class Drive { kGround, kFly };

    xgs::game::System* Start() {
        xgs::game::System* scene = StartProgram("gl-offscreen");
        if (!scene) return nullptr;
        m_app->draw = false;
        Frames(*m_app, 20, 3);  // the batch ran; everything settled
        // Player 0's soldier (robots.bat has a second one, player 1's).
        for (AssultSoldier* soldier : LiveOf<AssultSoldier>(*scene))
            if (soldier->playerIndex == 0) m_player = soldier;
        EXPECT_NE(m_player, nullptr) << "player 0's Vuduvi";
        if (m_player) {
            keys.device = 0;
            m_player->playerInput = &keys;
        }
        return m_player ? scene : nullptr;
    }
    void Hold(int32_t action, bool held) { keys.buttons[action].held = held ? 1 : 0; }
    void Press(int32_t action) {
        keys.buttons[action].held = 1;
        keys.buttons[action].pressed = 1;
        Frames(*m_app, 1, 1);
        keys.buttons[action].held = 0;
        keys.buttons[action].pressed = 0;
        Frames(*m_app, 1, 1);
    }
    // Sets the soldier down on the vehicle's ground four units out from its
    // driver's door, on the line from the vehicle's middle through the door,
    // facing the door.
    void SetDownBefore(VehicleBase& vehicle) {
        const mt::Vector door = vehicle.seats[0].rideLocator.GetRow(3);
        const mt::Vector middle = vehicle.GetPosition();
        float dx = door.x - middle.x, dz = door.z - middle.z;
        const float length = std::max(std::hypot(dx, dz), 1e-3f);
        dx /= length, dz /= length;
        const mt::Vector at{door.x + 4.0f * dx, middle.y + 0.5f, door.z + 4.0f * dz, 1.0f};
        const float yaw = std::atan2(-dx, -dz);
        mt::Matrix place = mt::kIdentityMatrix;
        place.m[0][0] = std::cos(yaw), place.m[0][2] = -std::sin(yaw);
        place.m[2][0] = std::sin(yaw), place.m[2][2] = std::cos(yaw);
        place.SetRow(3, at);
        m_player->SetWorld(place);
        m_player->walk.body.GetRigidBody()->SetPosition({at.x, at.y, at.z, 1.0f});
        m_player->aimAngles = {0.0f, yaw, 0.0f, 1.0f};
        m_player->smoothedAim = m_player->aimAngles;
        Frames(*m_app, 10, 1);
    }
    // W held until the board prompt shows (within three seconds), a few
    // steps more up to the door, then E: true once he sits in seat 0.
    bool WalkUpAndBoard(VehicleBase& vehicle) {
        Hold(kForward, true);
        const bool prompt = FramesUntil(*m_app, [&] { return m_player->vehicleEnterable; }, kThreeSeconds);
        EXPECT_TRUE(prompt) << "the board prompt within three seconds of W";
        Frames(*m_app, 10, 1);
        Press(kRide);
        Hold(kForward, false);
        Frames(*m_app, 2, 1);
        return prompt && vehicle.seats[0].occupant == m_player;
    }
    static float Horizontal(const mt::Vector& a, const mt::Vector& b) { return std::hypot(a.x - b.x, a.z - b.z); }
    // W held (and for a helicopter the collective first, up 5 units) until
    // the vehicle is kDriven from where it stood; then let go and settled.
    bool DriveAway(VehicleBase& vehicle, Drive drive) {
        const mt::Vector start = vehicle.GetPosition();
        if (drive == Drive::kFly) {
            Hold(kCollective, true);
            if (!FramesUntil(*m_app, [&] { return vehicle.GetPosition().y > start.y + 5.0f; }, 400, 3)) return false;
        }
        Hold(kForward, true);
        const bool far =
            FramesUntil(*m_app, [&] { return Horizontal(vehicle.GetPosition(), start) >= kDriven; }, 500, 3);
        Hold(kForward, false);
        Frames(*m_app, 10, 3);
        EXPECT_TRUE(far) << "driven " << Horizontal(vehicle.GetPosition(), start) << " units";
        return far;
    }
    // Where a world point lies in the frame read back, through view 0's
    // camera and within that view's rectangle (half the frame in a two
    // player game); false off the view. `left` and `right` bound the view.
    bool ToFrame(xgs::game::System& scene, const mt::Vector& at, float& x, float& y, float& left, float& right) const {
        auto* camera = dynamic_cast<CharacterGhostCamera*>(scene.GetView(0).LockActive().Get());
        mt::Matrix viewProjection;
        float width = 0.0f, height = 0.0f;
        if (!camera || !camera->ComputeViewProjection(viewProjection, width, height)) return false;
        ScreenPoint screen;
        if (ProjectToScreen(screen, {at.x, at.y, at.z, 1.0f}, viewProjection, width, height, false, 0.0f) &
            ScreenFlag::Outside)
            return false;
        int32_t screenWidth = 0, screenHeight = 0;
        scene.GetView(0).GetScreenSize(screenWidth, screenHeight);
        if (screenWidth <= 0 || screenHeight <= 0) return false;
        const xgs::game::ViewRect& rect = camera->GetRect();
        const float sx = static_cast<float>(m_app->width) / static_cast<float>(screenWidth);
        const float sy = static_cast<float>(m_app->height) / static_cast<float>(screenHeight);
        x = (static_cast<float>(rect.x) + screen.x) * sx;
        y = (static_cast<float>(rect.y) + screen.y) * sy;
        left = static_cast<float>(rect.x) * sx;
        right = static_cast<float>(rect.x + rect.width) * sx;
        return true;
    }
    // The mean colour of the frame's pixels in a square of `half` round a
    // frame point.
    void MeanColour(float cx, float cy, int half, float mean[3]) const {
        double sum[3] = {0.0, 0.0, 0.0};
        int n = 0;
        for (int y = static_cast<int>(cy) - half; y <= static_cast<int>(cy) + half; ++y) {
            for (int x = static_cast<int>(cx) - half; x <= static_cast<int>(cx) + half; ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int>(m_app->width) || y >= static_cast<int>(m_app->height))
                    continue;
                const uint8_t* p = &m_app->back[(static_cast<size_t>(y) * m_app->width + static_cast<size_t>(x)) * 4];
                for (int k = 0; k < 3; ++k) sum[k] += p[k];
                ++n;
            }
        }
        for (int k = 0; k < 3; ++k) mean[k] = n > 0 ? static_cast<float>(sum[k] / n) : 0.0f;
    }
    // The frame read back kept as "<name>.ppm" in the folder VEXARA_SIGHT_DIR
    // names, when it names one.
    void KeepPicture(const char* name) const {
        const char* folder = std::getenv("VEXARA_SIGHT_DIR");
        if (!folder) return;
        std::string file = std::string(folder) + "/" + name + ".ppm";
        for (char& c : file)
            if (c == ' ') c = '_';
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fprintf(f, "P6\n%u %u\n255\n", m_app->width, m_app->height);
            for (size_t i = 0; i < m_app->back.size(); i += 4) std::fwrite(&m_app->back[i], 1, 3, f);
            std::fclose(f);
        }
    }
    // One frame drawn and read: the vehicle's pixels where its middle
    // projects differ from the ground's beside it, and its occlusion
    // object's box holds it.
    void ExpectSeen(xgs::game::System& scene, VehicleBase& vehicle, const char* name) {
        m_app->probe = true;
        Frames(*m_app, 1, 1);
        m_app->probe = false;
        ASSERT_EQ(m_app->back.size(), static_cast<size_t>(m_app->width) * m_app->height * 4) << "a frame read back";
        KeepPicture(name);
        // Its middle's place, and beside it by 0.3 of the view's width
        // towards the view's middle: what it would hide were it not drawn.
        float x = 0.0f, y = 0.0f, left = 0.0f, right = 0.0f;
        ASSERT_TRUE(ToFrame(scene, vehicle.GetReferencePoint(), x, y, left, right)) << name << ": its middle is in view";
        const float shift = 0.3f * (right - left) * (x < 0.5f * (left + right) ? 1.0f : -1.0f);
        float seen[3], bare[3];
        MeanColour(x, y, 2, seen);
        MeanColour(x + shift, y, 2, bare);
        const float difference = std::fabs(seen[0] - bare[0]) + std::fabs(seen[1] - bare[1]) + std::fabs(seen[2] - bare[2]);
        EXPECT_GT(difference, 30.0f) << name << ": drawn where it is (" << seen[0] << " " << seen[1] << " " << seen[2]
                                     << " against " << bare[0] << " " << bare[1] << " " << bare[2] << " beside it)";
        const auto* box = dynamic_cast<const xgs::umbra::AnimatedModelObject*>(vehicle.Model().GetOcclusion());
        ASSERT_NE(box, nullptr) << name << ": an occlusion object";
        const mt::Vector position = vehicle.GetPosition();
        const mt::Vector centre = box->Position();
        const float offset = mt::Vec3Length(mt::Vec3Sub(centre, position));
        EXPECT_LE(offset, box->Radius()) << name << ": its occlusion box holds it";
        std::printf("%s: bounds centre %.2f from the vehicle (%.2f across), box radius %.2f\n", name, offset,
                    Horizontal(centre, position), box->Radius());
    }
    // Walked up to, boarded, driven away and seen; then E lets him out.
    void BoardDriveAndSee(xgs::game::System& scene, VehicleBase& vehicle, const char* name, Drive drive,
                          bool setDown) {
        SCOPED_TRACE(name);
        if (setDown) SetDownBefore(vehicle);
        ASSERT_TRUE(WalkUpAndBoard(vehicle)) << name << ": boarded with E";
        ASSERT_TRUE(DriveAway(vehicle, drive));
        ExpectSeen(scene, vehicle, name);
        Hold(kCollective, false);
        Press(kRide);
        Frames(*m_app, 20, 3);
    }

    xgs::ControllerManager::PlayerInput keys;
    AssultSoldier* m_player = nullptr;
};

template <class T>
T* Pick(xgs::game::System& scene, bool aiDriven = false) {
    for (T* v : LiveOf<T>(scene))
        if (v->IsAiDriven() == aiDriven) return v;
    return nullptr;
}

class CarSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "vehicle.bat"; }
};
TEST_F(CarSightTest, TheSampleCarIsSeenWhereItIsDriven) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* car = programgl::OnlyOne<VehicleSampleCar>(*scene);
    ASSERT_NE(car, nullptr);
    BoardDriveAndSee(*scene, *car, "the sample car", Drive::kGround, false);
}

class CarsSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "cars.bat"; }
};
TEST_F(CarsSightTest, TheArmouredCarAndTheBikeAreSeenWhereTheyAreDriven) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* striker = programgl::OnlyOne<VehicleStriker>(*scene);
    auto* bike = programgl::OnlyOne<VehicleBike>(*scene);
    ASSERT_TRUE(striker && bike);
    BoardDriveAndSee(*scene, *striker, "the armoured car", Drive::kGround, false);
    BoardDriveAndSee(*scene, *bike, "the bike", Drive::kGround, true);
}

class TankSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "tank.bat"; }
};
TEST_F(TankSightTest, TheTankIsSeenWhereItIsDriven) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* tank = programgl::OnlyOne<VehicleTank301>(*scene);
    ASSERT_NE(tank, nullptr);
    BoardDriveAndSee(*scene, *tank, "tank 301", Drive::kGround, false);
}

class RescueSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "rescue.bat"; }
};
TEST_F(RescueSightTest, TheRescueVehicleIsSeenWhereItIsDriven) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* rescue = programgl::OnlyOne<VehicleRescueTank>(*scene);
    ASSERT_NE(rescue, nullptr);
    BoardDriveAndSee(*scene, *rescue, "the rescue vehicle", Drive::kGround, false);
}

class TanksSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "tanks.bat"; }
};
TEST_F(TanksSightTest, The403The404AndTheRocketVehicleAreSeenWhereTheyAreDriven) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* t403 = programgl::OnlyOne<VehicleTank403>(*scene);
    auto* t404 = programgl::OnlyOne<VehicleTank404>(*scene);
    auto* rocket = programgl::OnlyOne<VehicleRocket>(*scene);
    ASSERT_TRUE(t403 && t404 && rocket);
    BoardDriveAndSee(*scene, *t403, "tank 403", Drive::kGround, false);
    BoardDriveAndSee(*scene, *t404, "tank 404", Drive::kGround, true);
    BoardDriveAndSee(*scene, *rocket, "the rocket vehicle", Drive::kGround, true);
}

class HeliSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "heli.bat"; }
};
TEST_F(HeliSightTest, TheThreeHelicoptersAreSeenWhereTheyAreFlown) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* h302 = programgl::OnlyOne<VehicleHelicopter302>(*scene);
    auto* h409 = programgl::OnlyOne<VehicleHelicopter409>(*scene);
    auto* h410 = programgl::OnlyOne<VehicleHelicopter410>(*scene);
    ASSERT_TRUE(h302 && h409 && h410);
    BoardDriveAndSee(*scene, *h302, "helicopter 302", Drive::kFly, false);
    BoardDriveAndSee(*scene, *h409, "helicopter 409", Drive::kFly, true);
    BoardDriveAndSee(*scene, *h410, "helicopter 410", Drive::kFly, true);
}

class RobotsSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "robots.bat"; }
};
TEST_F(RobotsSightTest, TheWalkingAndTheGroundRobotAreSeenWhereTheyWalk) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* walker = programgl::OnlyOne<VehicleWalkRobo>(*scene);
    auto* ground = programgl::OnlyOne<Vehicle502_GroundRobo>(*scene);
    ASSERT_TRUE(walker && ground);
    BoardDriveAndSee(*scene, *walker, "the walking robot", Drive::kGround, true);
    BoardDriveAndSee(*scene, *ground, "the ground robot", Drive::kGround, true);
}

class FortressSightTest : public VehicleSightProgramTest {
    const char* Batch() const override { return "fortress.bat"; }
};
TEST_F(FortressSightTest, TheFortressRobotIsSeenWhereItWalks) {
    xgs::game::System* scene = Start();
    ASSERT_NE(scene, nullptr);
    auto* fortress = Pick<Vehicle501_FortressRobo>(*scene);
    ASSERT_NE(fortress, nullptr);
    BoardDriveAndSee(*scene, *fortress, "the fortress robot", Drive::kGround, true);
}

}  // namespace vehicle_sight_program_test
