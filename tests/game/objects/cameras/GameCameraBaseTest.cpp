// The game camera base: shake requests by mode and range, the shake's decay
// and rotation, the override with its priority, steps and target, vibration
// output to the pad's channels, the HUD ping.
#include "game/objects/cameras/GameCameraBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraRig.h"

namespace game_camera_base_test {

namespace mt = tpk::mt;
using camtest::Motors;

// A base camera at a position, held for the test.
struct Camera {
    // The constructor writes a strong reference to the new camera into param.self. It is kept
    // beside the raw pointer because it is what holds the camera alive.
    explicit Camera(mt::Vector position = {0.0f, 0.0f, 0.0f, 1.0f}) {
        GameCameraBase::InitParamBase param;
        param.world.SetRow(3, position);
        camera = new GameCameraBase(param);
        handle = param.self;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) camera->Update(xgs::game::UpdateContext{});
    }
    bool Shake(mt::Vector at, float strength, float scale, int32_t mode) {
        CameraShakeRequest request{at, strength, scale, mode};
        return camera->OnMessage(CameraMessage::Shake, &request);
    }
    GameCameraBase* camera;
    tpk::ut::SmartPtr<xgs::game::SceneCamera> handle;
};

TEST(GameCameraBaseTest, ConstructionSetsTheLensAndCascades) {
    Camera c;
    EXPECT_FLOAT_EQ(c.camera->fov, 0.7853982f);
    EXPECT_TRUE(c.camera->cascadesEnabled);
    EXPECT_TRUE(c.camera->hudPassEnabled);
    EXPECT_FALSE(c.camera->IsOverrideActive());
}

TEST(GameCameraBaseTest, ShakeRequestsByModeAndDistance) {
    struct Case {
        const char* name;
        float distance;
        float strength;
        float scale;
        int32_t mode;
        bool handled;
        float shake;
    };
    // Inside the reach the shake is strength x (1 - distance / reach). With strength 0.5 and scale
    // 0.1, mode 1 reaches 40, so at 20 the shake is 0.5 x 0.5 = 0.25. Distance 0 is accepted
    // whatever the reach, so a reach of 0 is handled there and refused elsewhere.
    const Case kCases[] = {
        {"on the camera: the request's strength", 0.0f, 0.6f, 0.01f, 0, true, 0.6f},
        {"strength 0 on the camera: handled, no effect", 0.0f, 0.0f, 1.0f, 0, true, 0.0f},
        {"strength 0 elsewhere: out of range", 0.5f, 0.0f, 1.0f, 0, false, 0.0f},
        // Mode 0 reaches 800 x scale x strength^2 = 80 here; half way it is half as strong.
        {"mode 0 half way", 40.0f, 1.0f, 0.1f, 0, true, 0.5f},
        {"mode 0 at the edge", 80.0f, 1.0f, 0.1f, 0, true, 0.0f},
        {"mode 0 beyond the edge", 80.5f, 1.0f, 0.1f, 0, false, 0.0f},
        // Mode 1 reaches 800 x scale x strength = 40 here.
        {"mode 1 half way", 20.0f, 0.5f, 0.1f, 1, true, 0.25f},
        {"mode 1 beyond", 41.0f, 0.5f, 0.1f, 1, false, 0.0f},
        {"mode 2 on the camera", 0.0f, 0.7f, 100.0f, 2, true, 0.7f},
        {"mode 2 just off the camera", 1e-3f, 0.7f, 100.0f, 2, false, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh camera per case, as a shake left from the case before would win over a weaker
        // one. Standing off the origin shows that the distance is taken from the camera.
        Camera cam({5.0f, 1.0f, -2.0f, 1.0f});
        EXPECT_EQ(cam.Shake({5.0f + c.distance, 1.0f, -2.0f, 1.0f}, c.strength, c.scale, c.mode), c.handled);
        EXPECT_NEAR(cam.camera->GetShakeStrength(), c.shake, 1e-5f);
    }
}

TEST(GameCameraBaseTest, TwoShakesKeepTheLargerAndTheShakeDecays) {
    Camera c;
    EXPECT_TRUE(c.Shake({0, 0, 0, 1}, 0.8f, 1.0f, 1));
    EXPECT_TRUE(c.Shake({0, 0, 0, 1}, 0.3f, 1.0f, 1));
    EXPECT_FLOAT_EQ(c.camera->GetShakeStrength(), 0.8f);
    EXPECT_TRUE(c.Shake({0, 0, 0, 1}, 0.9f, 1.0f, 1));
    EXPECT_FLOAT_EQ(c.camera->GetShakeStrength(), 0.9f);
    c.Steps(60);
    EXPECT_NEAR(c.camera->GetShakeStrength() / 0.9f, std::pow(0.97f, 60.0f), 1e-4f);
    EXPECT_NEAR(c.camera->GetShakeStrength() / 0.9f, 0.16f, 0.005f);
}

TEST(GameCameraBaseTest, ShakeRotationIsARotationScaledByTheFieldOfView) {
    Camera still;
    still.Steps(3);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(still.camera->GetShakeRotation().m[r][k], mt::kIdentityMatrix.m[r][k]);

    Camera wide, narrow;
    // Set before the steps run, because they build the rotation from the field of view the camera
    // has at that time.
    narrow.camera->fov = wide.camera->fov * 0.5f;
    for (Camera* c : {&wide, &narrow}) {
        c->Shake({0, 0, 0, 1}, 1.0f, 1.0f, 1);
        c->Steps(3);
    }
    const mt::Matrix& w = wide.camera->GetShakeRotation();
    const mt::Matrix& n = narrow.camera->GetShakeRotation();
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(mt::Vec3Length(w.GetRow(r)), 1.0f, 1e-5f);
        EXPECT_EQ(w.m[r][3], 0.0f);
    }
    EXPECT_NEAR(mt::Vec3Dot(w.GetRow(0), w.GetRow(1)), 0.0f, 1e-5f);
    EXPECT_EQ(w.m[3][3], 1.0f);
    // The turn of the Z axis away from +Z: about half as much at half the field of view.
    const float wideTurn = std::acos(w.m[2][2]);
    const float narrowTurn = std::acos(n.m[2][2]);
    // Guards the division below: with no turn the ratio would be 0 / 0.
    EXPECT_GT(wideTurn, 0.0f);
    EXPECT_NEAR(narrowTurn / wideTurn, 0.5f, 0.01f);
}

TEST(GameCameraBaseTest, OverrideStepsAndPriority) {
    Camera c;
    CameraOverrideRequest none;
    none.point = {1, 2, 3, 1};
    none.steps = 0;
    EXPECT_TRUE(c.camera->OnMessage(CameraMessage::Override, &none));
    c.Steps(1);
    EXPECT_FALSE(c.camera->IsOverrideActive());

    CameraOverrideRequest thirty;
    thirty.point = {4, 5, 6, 1};
    thirty.priority = 1.0f;
    thirty.subjectSize = 2.0f;
    thirty.steps = 30;
    EXPECT_TRUE(c.camera->OnMessage(CameraMessage::Override, &thirty));
    int active = 0;
    for (int i = 0; i < 40; ++i) {
        c.Steps(1);
        if (c.camera->IsOverrideActive()) {
            // active counts the active steps so far and i counts all steps, so they match as long
            // as there was no gap. A late start or a break in the middle would leave active behind
            // i.
            EXPECT_EQ(active, i) << "active steps are consecutive from the first";
            ++active;
        }
    }
    EXPECT_EQ(active, 30);
    EXPECT_FLOAT_EQ(c.camera->GetOverrideWorldPoint().z, 6.0f);
    EXPECT_FLOAT_EQ(c.camera->GetOverrideSubjectSize(), 2.0f);

    // A lower priority is answered true and changes nothing.
    CameraOverrideRequest weak = thirty;
    // The 1.0 of the finished override still counts: its priority outlives its steps, so the
    // weaker request is turned away though nothing is active.
    weak.priority = 0.5f;
    weak.point = {9, 9, 9, 1};
    EXPECT_TRUE(c.camera->OnMessage(CameraMessage::Override, &weak));
    c.Steps(1);
    EXPECT_FALSE(c.camera->IsOverrideActive());
    EXPECT_FLOAT_EQ(c.camera->GetOverridePriority(), 1.0f);

    // A negative step count (a negative duration) is never active.
    CameraOverrideRequest negative = thirty;
    // Copied from thirty, so the priority is equal at 1.0, and equal is enough to replace. The
    // count stays at -5 because an inactive override is not counted down.
    negative.steps = -5;
    EXPECT_TRUE(c.camera->OnMessage(CameraMessage::Override, &negative));
    c.Steps(1);
    EXPECT_FALSE(c.camera->IsOverrideActive());
    EXPECT_EQ(c.camera->GetOverrideStepsLeft(), -5);
}

TEST(GameCameraBaseTest, OverrideFollowsItsTargetAndEndsWhenItGoes) {
    Camera c;
    camtest::Followed::InitParam param;
    xgs::game::SceneObjectHandle target;
    param.selfHolder = &target;
    auto* object = new camtest::Followed(param);
    object->Place(10.0f, 0.0f, 0.0f);

    CameraOverrideRequest request;
    // The weak pointer does not keep the target alive, which lets the override notice when it is
    // gone.
    request.target = tpk::ut::WeakPtr<xgs::game::SceneObject>(target);
    // With a live target the point is an offset from it: (10, 0, 0) + (0, 2, 0) gives (10, 2, 0).
    // It is worked out anew as the steps run, so it follows the move to x = 20.
    request.point = {0.0f, 2.0f, 0.0f, 1.0f};
    request.steps = 100;
    c.camera->OnMessage(CameraMessage::Override, &request);
    c.Steps(1);
    EXPECT_TRUE(c.camera->IsOverrideActive());
    EXPECT_FLOAT_EQ(c.camera->GetOverrideWorldPoint().x, 10.0f);
    EXPECT_FLOAT_EQ(c.camera->GetOverrideWorldPoint().y, 2.0f);
    object->Place(20.0f, 0.0f, 0.0f);
    c.Steps(1);
    EXPECT_FLOAT_EQ(c.camera->GetOverrideWorldPoint().x, 20.0f);

    // Drops the strong reference the test holds, so object must not be used from here on. The
    // override ends with its count at 0, though about 98 of the 100 steps were left.
    target.Reset();
    c.Steps(1);
    EXPECT_FALSE(c.camera->IsOverrideActive());
    EXPECT_EQ(c.camera->GetOverrideStepsLeft(), 0);

    // A request whose target is already gone uses its point as a world point.
    c.camera->OnMessage(CameraMessage::Override, &request);
    c.Steps(1);
    EXPECT_TRUE(c.camera->IsOverrideActive());
    EXPECT_FLOAT_EQ(c.camera->GetOverrideWorldPoint().x, 0.0f);
    EXPECT_FLOAT_EQ(c.camera->GetOverrideWorldPoint().y, 2.0f);
}

TEST(GameCameraBaseTest, VibrationOutputAndStop) {
    struct Case {
        const char* name;
        bool largeEnabled;
        bool smallEnabled;
        float shake;
        float large;
        float small;
    };
    // The large motor gets the greater of its asked level and twice the shake: max(0.3, 2 x 0.4) =
    // 0.8. The small motor ignores the shake.
    const Case kCases[] = {
        {"levels as asked", true, true, 0.0f, 0.3f, 0.2f},
        {"the shake drives the large motor at twice its strength", true, true, 0.4f, 0.8f, 0.2f},
        {"disabled channels get 0 while shaking", false, false, 0.4f, 0.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Camera cam;
        Motors motors;
        motors.input.lowMotor.enabled = c.largeEnabled;
        motors.input.highMotor.enabled = c.smallEnabled;
        cam.camera->SetPlayerInput(&motors.input);
        cam.camera->SetMotorLevels(0.3f, 0.2f);
        if (c.shake > 0.0f) cam.Shake({0, 0, 0, 1}, c.shake, 1.0f, 1);
        // The strength is put out before it decays in the step; after the decay the large motor
        // would read 2 x 0.388 = 0.776.
        cam.Steps(1);
        EXPECT_FLOAT_EQ(motors.large.value, c.large);
        EXPECT_FLOAT_EQ(motors.small.value, c.small);
        EXPECT_EQ(motors.large.state, 1);
        cam.camera->StopFeedback();
        EXPECT_EQ(motors.large.value, 0.0f);
        EXPECT_EQ(motors.small.value, 0.0f);
    }

    // Without a player input nothing is written; a camera that becomes
    // active silences the pad.
    Camera cam;
    Motors motors;
    // A mark left by the test: if the step wrote the channel without a player input, the 0.7 would
    // be gone.
    motors.large.value = 0.7f;
    cam.camera->SetMotorLevels(1.0f, 1.0f);
    cam.Steps(1);
    EXPECT_FLOAT_EQ(motors.large.value, 0.7f);
    cam.camera->SetPlayerInput(&motors.input);
    // Called by hand after levels of 1.0 were set, so the 0 below comes from the activation and
    // not from the levels.
    cam.camera->OnActivate();
    EXPECT_EQ(motors.large.value, 0.0f);
}

class GameCameraBaseSceneTest : public camtest::CameraScene {};

TEST_F(GameCameraBaseSceneTest, ThePausedSceneStopsTheVibrationOutputAndMessagesReachTheViews) {
    GameCameraBase::InitParamBase param;
    param.viewIndex = 2;
    auto* camera = new GameCameraBase(param);
    m_system->RegisterView(param.self);
    m_system->Step(1);
    ASSERT_EQ(ActiveCamera(2), camera);

    Motors motors;
    camera->SetPlayerInput(&motors.input);
    camera->SetMotorLevels(0.5f, 0.5f);
    m_system->SetPauseFlags(0x4);
    m_system->Step(1);
    EXPECT_EQ(motors.large.value, 0.0f);
    m_system->SetPauseFlags(0);
    // The asked levels survive the pause: no second SetMotorLevels call is needed for 0.5 to come
    // back.
    m_system->Step(1);
    EXPECT_FLOAT_EQ(motors.large.value, 0.5f);

    CameraShakeRequest shake{{0, 0, 0, 1}, 0.5f, 1.0f, 1};
    EXPECT_TRUE(m_system->SendMessageToCameras(CameraMessage::Shake, &shake));
    // Read before the next step, so the strength has not decayed yet.
    EXPECT_FLOAT_EQ(camera->GetShakeStrength(), 0.5f);
    // HUD pings reach the widgets and are answered false.
    struct Widget : xgs::game::Hud {
        // Answers true, so the false expected from the system shows that the widget's answer is
        // not passed on.
        bool OnMessage(uint32_t code, void* data) override {
            pings.push_back({code, data});
            return true;
        }
        void Draw(xgs::game::OverlayContext&, const xgs::game::ViewRect&) override {}
        std::vector<std::pair<uint32_t, void*>> pings;
    };
    auto widget = tpk::ut::MakeShared<Widget>();
    camera->HudList().push_back(widget);
    int record = 0;
    EXPECT_FALSE(m_system->SendMessageToCameras(CameraMessage::HudPing, &record));
    ASSERT_EQ(widget->pings.size(), 1u);
    EXPECT_EQ(widget->pings[0].first, CameraMessage::HudPing);
    EXPECT_EQ(widget->pings[0].second, &record);
    // The base camera does not take placement. record is an int and not a matrix, so it must not
    // be read as one.
    EXPECT_FALSE(m_system->SendMessageToCameras(CameraMessage::FreeCameraPlace, &record));
}

}  // namespace game_camera_base_test
