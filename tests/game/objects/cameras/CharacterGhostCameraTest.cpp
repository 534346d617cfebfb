// The player-following camera in a headless scene with the game's physics
// world: following rates and zoom, the wall probe, the override blend and
// the options that gate it, vibration, the ride view, and a camera tracking
// a moving object around a wall.
#include "game/objects/cameras/CharacterGhostCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CameraRig.h"

namespace ghost_camera_test {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using camtest::Distance;
using camtest::Followed;

class CharacterGhostCameraTest : public camtest::CameraScene {
protected:
    // A camera in view 0 following the object, from `start`, in place after
    // the next step.
    CharacterGhostCamera* Follow(Followed* object, mt::Vector start = {0.0f, 0.0f, 0.0f, 1.0f}) {
        CharacterGhostCamera::InitParam param;
        param.object = Weak(object);
        param.world.SetRow(3, start);
        param.cell = m_system->GetCell();
        auto* camera = new CharacterGhostCamera(param);
        m_system->RegisterView(param.self);
        return camera;
    }
    void Override(float size, int32_t steps, mt::Vector point) {
        CameraOverrideRequest request;
        request.point = point;
        request.subjectSize = size;
        request.steps = steps;
        m_system->SendMessageToCameras(CameraMessage::Override, &request);
    }
    mt::Vector Eye(const CharacterGhostCamera* camera) const { return camera->GetWorld().GetRow(3); }
};

TEST_F(CharacterGhostCameraTest, FollowRateAndZoom) {
    struct Case {
        const char* name;
        float rate;
        float zoom;
        float fov;
    };
    const Case kCases[] = {
        {"rate 1 is on the eye target at once", 1.0f, 1.0f, 0.7853982f},
        {"rate 0 stays where it is", 0.0f, 2.0f, 0.39269908f},
        {"rate 0.5 halves the gap", 0.5f, 0.5f, 1.5707964f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Followed* object = MakeFollowed(10.0f, 0.0f, 0.0f);
        object->rig.eyeOffset = {0.0f, 2.0f, -6.0f, 1.0f};
        object->rig.lookOffset = {0.0f, 1.0f, 0.0f, 1.0f};
        object->rig.followRate = c.rate;
        object->rig.zoom = c.zoom;
        CharacterGhostCamera* camera = Follow(object, {0.0f, 0.0f, 0.0f, 1.0f});
        m_system->Step(1);
        ASSERT_EQ(ActiveCamera(0), camera);
        const mt::Vector target{10.0f, 2.0f, -6.0f, 1.0f};
        const mt::Vector expected = mt::Vec3Scale(target, c.rate);
        EXPECT_NEAR(Distance(Eye(camera), expected), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(camera->fov, c.fov);
        // The view looks along the direction from the eye offset to the look offset.
        mt::Vector along{0.0f, -1.0f, 6.0f, 0.0f};
        mt::Vec3Normalize(along);
        EXPECT_NEAR(mt::Vec3Dot(camera->GetWorld().GetRow(2), along), 1.0f, 1e-5f);
        object->Remove();
        m_system->Step(1);
    }
}

TEST_F(CharacterGhostCameraTest, AnObjectThatPublishesNoFramingIsSeenFromItsOrigin) {
    // The base link and the default options: no framing values, no player.
    SetCameraSubjectLink(nullptr);
    xgs::controller::SetPlayerOptions(nullptr);
    EXPECT_EQ(xgs::controller::GetPlayerOptions().GetScreenShake(0), 1);
    EXPECT_EQ(xgs::controller::GetPlayerOptions().GetCameraEffect(1), 1);
    Followed* object = MakeFollowed(2.0f, 3.0f, 4.0f);
    object->rig.eyeOffset = {0.0f, 5.0f, 0.0f, 1.0f};
    object->player = {0, nullptr, true, 1.0f, 1.0f};
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(1);
    EXPECT_NEAR(Distance(Eye(camera), {2.0f, 3.0f, 4.0f, 1.0f}), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(camera->fov, 0.7853982f);
    EXPECT_EQ(camera->GetPlayerInput(), nullptr);
}

TEST_F(CharacterGhostCameraTest, TheProbeKeepsTheEyeOutOfAWall) {
    Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
    object->rig.eyeOffset = {0.0f, 2.0f, -8.0f, 1.0f};
    object->rig.lookOffset = {0.0f, 1.0f, 0.0f, 1.0f};
    // A wall across the view between the object and its eye point: its near
    // face at z = -3.5.
    AddBox(0.0f, 0.0f, -4.0f, 20.0f, 20.0f, 0.5f);
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(2);
    const mt::Vector eye = Eye(camera);
    EXPECT_NEAR(eye.z, -3.5f + CharacterGhostCamera::kProbeRadius, 0.02f);
    EXPECT_GT(eye.z, -3.5f);
    EXPECT_EQ(eye.w, 1.0f);
}

TEST_F(CharacterGhostCameraTest, ALookPointTenOrMoreFromTheObjectIsNotProbed) {
    // The eye stands behind the object, the look point ahead of it beyond a
    // wall at z = 6. Pulled in, the look point lies on the near side and the
    // eye has a free line to it; left behind the wall, the eye is drawn to
    // the wall's far face.
    struct Case {
        const char* name;
        float lookZ;
        float eyeZ;
    };
    const Case kCases[] = {
        {"look point 9 away: pulled in, eye free", 9.0f, -5.0f},
        {"look point 12 away: not probed, eye stopped at the wall", 12.0f, 6.5f + 0.11f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ph::RigidBody* wall = AddBox(0.0f, 0.0f, 6.0f, 20.0f, 20.0f, 0.5f);
        Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
        object->rig.eyeOffset = {0.0f, 1.0f, -5.0f, 1.0f};
        object->rig.lookOffset = {0.0f, 1.0f, c.lookZ, 1.0f};
        CharacterGhostCamera* camera = Follow(object);
        m_system->Step(2);
        EXPECT_NEAR(Eye(camera).z, c.eyeZ, 0.02f);
        object->Remove();
        TheWorld().RemoveEntity(wall);
        m_system->Step(1);
    }
}

TEST_F(CharacterGhostCameraTest, TheLookPointIsProbedFromAUnitAboveTheObject) {
    // A thin shelf at knee height in front of the object: cast from the
    // object's feet the look point would be caught under it (and the eye's
    // line from there would meet its edge); cast from a unit up it is free.
    AddBox(0.0f, 0.5f, 1.0f, 1.0f, 0.05f, 1.0f);
    Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
    object->rig.eyeOffset = {0.0f, 1.5f, -4.0f, 1.0f};
    object->rig.lookOffset = {0.0f, 1.5f, 2.0f, 1.0f};
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(2);
    EXPECT_NEAR(Distance(Eye(camera), {0.0f, 1.5f, -4.0f, 1.0f}), 0.0f, 1e-4f);
}

TEST_F(CharacterGhostCameraTest, OverrideBlendRisesAndFallsBackAfter152Steps) {
    Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
    object->rig.eyeOffset = {0.0f, 0.0f, -5.0f, 1.0f};
    object->rig.lookOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(1);
    ASSERT_EQ(camera->GetOverrideBlend(), 0.0f);

    Override(0.0f, 400, {20.0f, 0.0f, 0.0f, 1.0f});
    const float kExpected[] = {0.1f, 0.19f, 0.271f, 0.3439f, 0.40951f, 0.468559f, 0.5217031f, 0.5695328f,
                               0.6125795f, 0.6513216f};
    for (float expected : kExpected) {
        m_system->Step(1);
        EXPECT_NEAR(camera->GetOverrideBlend(), expected, 1e-5f);
    }
    // Turned toward the override point: the look point and the override point
    // line up in view, and a subject size of 0 narrows the lens toward 0.
    m_system->Step(200);
    EXPECT_GT(camera->GetOverrideBlend(), 0.9999f);
    mt::Vector toOverride = mt::Vec3Sub({20.0f, 0.0f, 0.0f, 1.0f}, Eye(camera));
    mt::Vec3Normalize(toOverride);
    EXPECT_NEAR(mt::Vec3Dot(camera->GetWorld().GetRow(2), toOverride), 1.0f, 1e-4f);
    EXPECT_NEAR(Distance(Eye(camera), {-5.0f, 0.0f, 0.0f, 1.0f}), 0.0f, 1e-3f);
    EXPECT_LT(camera->fov, 1e-3f);

    // From full blend (as full as float steps of 10 % get) back to the
    // normal view once the override has run out.
    m_system->Step(400);
    ASSERT_FALSE(camera->IsOverrideActive());
    Override(0.0f, 300, {20.0f, 0.0f, 0.0f, 1.0f});
    m_system->Step(300);
    ASSERT_TRUE(camera->IsOverrideActive());
    int steps = 0;
    do {
        m_system->Step(1);
        ++steps;
    } while (camera->GetOverrideBlend() > CharacterGhostCamera::kBlendEpsilon);
    EXPECT_EQ(steps, 152);
    EXPECT_NEAR(camera->GetWorld().GetRow(2).z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera->fov, 0.7853982f);
}

TEST_F(CharacterGhostCameraTest, TheCameraEffectOptionGatesOverridesOfAPlayersSoldier) {
    struct Case {
        const char* name;
        bool soldier;
        bool player;
        uint8_t effect;
        bool turns;
    };
    const Case kCases[] = {
        {"a soldier of a player with camera effects on", true, true, 1, true},
        {"a soldier of a player with camera effects off", true, true, 0, false},
        {"an object that is no soldier", false, true, 0, true},
        {"a soldier without a player", true, false, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        camtest::Motors motors;
        m_options.effect = c.effect;
        Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
        object->soldier = c.soldier;
        if (c.player) object->player = {0, &motors.input, true, 0.0f, 0.0f};
        object->rig.eyeOffset = {0.0f, 0.0f, -5.0f, 1.0f};
        CharacterGhostCamera* camera = Follow(object);
        m_system->Step(1);
        Override(1.0f, 30, {20.0f, 0.0f, 0.0f, 1.0f});
        m_system->Step(5);
        EXPECT_TRUE(camera->IsOverrideActive()) << "the crosshair still hides";
        EXPECT_EQ(camera->GetOverrideBlend() > 0.0f, c.turns);
        object->Remove();
        m_system->Step(1);
    }
}

TEST_F(CharacterGhostCameraTest, AnglesWithoutOverrideSkipTheScreenPass) {
    Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
    object->rig.eyeOffset = {0.0f, 0.0f, -4.0f, 1.0f};
    object->rig.lookOffset = {0.0f, 0.0f, 1.0f, 1.0f};
    object->rig.anglesSet = true;
    object->rig.yaw = 1.5707964f;
    object->rig.anchored = true;
    object->rig.anchor = {0.0f, 3.0f, 0.0f, 1.0f};
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(1);
    EXPECT_FALSE(camera->hudPassEnabled);
    // Yaw a quarter turn: the eye offset's -Z lies along -X, about the anchor.
    EXPECT_NEAR(Distance(Eye(camera), {-4.0f, 3.0f, 0.0f, 1.0f}), 0.0f, 1e-4f);
    EXPECT_NEAR(camera->GetWorld().GetRow(2).x, 1.0f, 1e-5f);
    Override(1.0f, 10, {0.0f, 3.0f, 10.0f, 1.0f});
    m_system->Step(1);
    EXPECT_TRUE(camera->hudPassEnabled);
}

TEST_F(CharacterGhostCameraTest, VibrationAndShakeFollowThePlayersOptions) {
    struct Case {
        const char* name;
        uint8_t vibration;
        uint8_t shake;
        bool listener;
        float large;
        bool turned;
    };
    const Case kCases[] = {
        {"both on", 1, 1, true, 0.6f, true},
        {"vibration off", 0, 1, true, 0.0f, true},
        {"inactive listener", 1, 1, false, 0.0f, true},
        {"shake off", 1, 0, true, 0.6f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        camtest::Motors motors;
        m_options.vibration = c.vibration;
        m_options.shake = c.shake;
        Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
        object->player = {0, &motors.input, c.listener, 0.6f, 0.1f};
        object->rig.eyeOffset = {0.0f, 0.0f, -4.0f, 1.0f};
        CharacterGhostCamera* camera = Follow(object);
        m_system->Step(1);
        CameraShakeRequest shake{Eye(camera), 0.1f, 1.0f, 1};
        m_system->SendMessageToCameras(CameraMessage::Shake, &shake);
        m_system->Step(3);
        EXPECT_FLOAT_EQ(motors.large.value, c.large);
        EXPECT_EQ(std::fabs(camera->GetWorld().GetRow(2).z - 1.0f) > 1e-7f, c.turned);
        object->Remove();
        m_system->Step(1);
    }
}

TEST_F(CharacterGhostCameraTest, AGoneObjectLeavesTheLastFramingAndNoPad) {
    camtest::Motors motors;
    Followed* object = MakeFollowed(3.0f, 0.0f, 0.0f);
    object->player = {0, &motors.input, true, 0.5f, 0.0f};
    object->rig.eyeOffset = {0.0f, 1.0f, -2.0f, 1.0f};
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(2);
    EXPECT_EQ(camera->GetPlayerInput(), &motors.input);
    const mt::Vector before = Eye(camera);
    object->Remove();
    m_objects.clear();
    m_system->Step(3);
    EXPECT_EQ(camera->GetPlayerInput(), nullptr);
    EXPECT_NEAR(Distance(Eye(camera), before), 0.0f, 1e-5f);
    EXPECT_EQ(camera->GetStepCounter(), 5);
}

TEST_F(CharacterGhostCameraTest, RideViewsAndBack) {
    Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
    object->soldier = true;
    object->rig.eyeOffset = {0.0f, 0.0f, -4.0f, 1.0f};
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(1);
    EXPECT_FALSE(camera->IsRiding());

    // Seat view: the aim frame times the eye locator, at once.
    object->riding = true;
    object->ride.cameraKind = 0;
    object->ride.eyeLocator.SetRow(3, {5.0f, 2.0f, 1.0f, 1.0f});
    object->ride.aimYaw = 1.5707964f;
    m_system->Step(2);
    EXPECT_TRUE(camera->IsRiding());
    EXPECT_NEAR(Distance(Eye(camera), {5.0f, 2.0f, 1.0f, 1.0f}), 0.0f, 1e-5f);
    EXPECT_NEAR(camera->GetWorld().GetRow(2).x, 1.0f, 1e-5f);

    // Back on foot, then into a chase seat: it starts on the locators and
    // then moves toward them at its rates.
    object->riding = false;
    m_system->Step(1);
    EXPECT_FALSE(camera->IsRiding());
    m_system->Step(1);
    object->riding = true;
    object->ride.cameraKind = 1;
    object->ride.eyeLocator.SetRow(3, {0.0f, 3.0f, -6.0f, 1.0f});
    object->ride.lookLocator = {0.0f, 1.0f, 0.0f, 1.0f};
    object->ride.eyeRate = 0.5f;
    object->ride.lookRate = 1.0f;
    m_system->Step(2);
    ASSERT_TRUE(camera->IsRiding());
    EXPECT_NEAR(Distance(Eye(camera), {0.0f, 3.0f, -6.0f, 1.0f}), 0.0f, 1e-5f);
    object->ride.eyeLocator.SetRow(3, {0.0f, 3.0f, -10.0f, 1.0f});
    m_system->Step(1);
    EXPECT_NEAR(Eye(camera).z, -8.0f, 1e-5f);
    mt::Vector look = mt::Vec3Sub({0.0f, 1.0f, 0.0f, 1.0f}, Eye(camera));
    mt::Vec3Normalize(look);
    EXPECT_NEAR(mt::Vec3Dot(camera->GetWorld().GetRow(2), look), 1.0f, 1e-5f);

    // A wall between the chase eye and the look point stops the eye.
    AddBox(0.0f, 0.0f, -9.0f, 20.0f, 20.0f, 0.5f);
    m_system->Step(1);
    EXPECT_NEAR(Eye(camera).z, -8.5f + 0.11f, 0.02f);
}

TEST_F(CharacterGhostCameraTest, AChaseEyeFollowsAShareOfTheEyeNodesElevation) {
    Followed* object = MakeFollowed(0.0f, 0.0f, 0.0f);
    object->soldier = true;
    object->riding = true;
    object->ride.cameraKind = 1;
    object->ride.eyeRate = 1.0f;
    object->ride.lookRate = 1.0f;
    object->ride.lookLocator = {0.0f, 0.0f, 10.0f, 1.0f};
    // The eye node is pitched up by 0.6 in its parent; the locator sits 4
    // behind it. Half the pitch tips the offset's point by 0.3 only.
    mt::Matrix local;
    CharacterGhostCamera::AngleFrame(local, -0.6f, 0.0f);
    local.SetRow(3, {0.0f, 2.0f, 0.0f, 1.0f});
    object->ride.eyeNodeLocal = local;
    object->ride.eyeNodeWorld = local;
    object->ride.eyeLocatorOffset = {0.0f, 0.0f, -4.0f, 1.0f};
    object->ride.pitchFactor = 0.5f;
    CharacterGhostCamera* camera = Follow(object);
    m_system->Step(3);
    ASSERT_TRUE(camera->IsRiding());
    const mt::Vector eye = Eye(camera);
    EXPECT_NEAR(eye.y, 2.0f - 4.0f * std::sin(0.3f), 1e-4f);
    EXPECT_NEAR(eye.z, -4.0f * std::cos(0.3f), 1e-4f);
}

// The camera of view 0 follows an object walking along a wall and then round
// its end; the eye never enters the wall and the view stays on the object.
TEST_F(CharacterGhostCameraTest, TracksAMovingObjectAroundAWall) {
    // The wall runs along x from -6 to 6 at z = 0 (faces at z = +-0.5).
    AddBox(0.0f, 1.0f, 0.0f, 6.0f, 3.0f, 0.5f);
    Followed* object = MakeFollowed(-10.0f, 0.0f, 2.0f);
    object->rig.eyeOffset = {0.0f, 1.5f, -5.0f, 1.0f};
    object->rig.lookOffset = {0.0f, 1.5f, 0.0f, 1.0f};
    object->rig.followRate = 0.3f;
    CharacterGhostCamera* camera = Follow(object, {-10.0f, 1.5f, -3.0f, 1.0f});
    m_system->Step(1);
    ASSERT_EQ(ActiveCamera(0), camera);
    // Along the wall (the eye point would be behind it), then round its end.
    int blocked = 0;
    object->velocity = {0.1f, 0.0f, 0.0f, 0.0f};
    for (int step = 0; step < 300; ++step) {
        if (step == 200) object->velocity = {0.0f, 0.0f, -0.1f, 0.0f};
        m_system->Step(1);
        const mt::Vector eye = Eye(camera);
        const mt::Vector at = object->GetWorld().GetRow(3);
        const bool insideWall = std::fabs(eye.x) < 6.0f && std::fabs(eye.z) < 0.5f && eye.y < 4.0f;
        EXPECT_FALSE(insideWall) << "step " << step << " eye " << eye.x << "," << eye.y << "," << eye.z;
        if (at.x > -5.0f && at.x < 5.0f && at.z > 0.0f) {
            // The object walks in front of the wall and its eye point lies
            // behind it: the probe keeps the eye on this side.
            EXPECT_GT(eye.z, 0.5f) << "step " << step;
            ++blocked;
        }
        mt::Vector toObject = mt::Vec3Sub({at.x, at.y + 1.5f, at.z, 1.0f}, eye);
        mt::Vec3Normalize(toObject);
        EXPECT_GT(mt::Vec3Dot(camera->GetWorld().GetRow(2), toObject), 0.7f) << "step " << step;
    }
    EXPECT_GT(blocked, 50);
    // Round the end of the wall the eye settles on its point behind the object.
    object->velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    m_system->Step(40);
    const mt::Vector at = object->GetWorld().GetRow(3);
    EXPECT_GT(at.x, 6.5f);
    EXPECT_NEAR(Distance(Eye(camera), {at.x, 1.5f, at.z - 5.0f, 1.0f}), 0.0f, 0.01f);
    // The scene's view 0 is drawn through this camera.
    ASSERT_FALSE(m_renderer.plans.empty());
    EXPECT_EQ(m_renderer.plans.back().camera, camera);
}

}  // namespace ghost_camera_test
