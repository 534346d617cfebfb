// The player camera following a real game object through the base subject
// link: the framing fields, player binding and pad motors of GameObjectBase
// reach the camera without any link of the test's own.
#include <gtest/gtest.h>

#include "CameraRig.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/cameras/CharacterGhostCamera.h"

namespace gameobject_camera_link_test {

namespace mt = tpk::mt;

// Runs a player camera and a moving game object through the scene system of the shared camera
// fixture. A walker carries the framing and player fields, the camera holds it weakly, and each
// system step lets the camera take up the walker's latest position. One test reads the link
// directly, the other judges it by where the camera's eye ends up.
class Walker : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit Walker(InitParam& param) : GameObjectBase(param) {}
    void MoveTo(float x, float y, float z) {
        mt::Matrix world = GetWorld();
        world.SetRow(3, {x, y, z, 1.0f});
        SetWorld(world);
    }
};

class GameObjectCameraLinkTest : public camtest::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        // Comes after the base SetUp, so a link set there would not stay in force for these tests.
        SetCameraSubjectLink(nullptr);
    }
    Walker* MakeWalker(float x, float y, float z) {
        mt::Matrix world = mt::kIdentityMatrix;
        world.SetRow(3, {x, y, z, 1.0f});
        xgs::game::SceneObjectHandle handle;
        Walker::InitParam param;
        param.world = &world;
        // The constructor fills the handle through this pointer; nothing else assigns it before
        // AddPending receives it below.
        param.selfHolder = &handle;
        auto* walker = new Walker(param);
        walker->SetWorld(world);
        m_system->AddPending(handle);
        m_objects.push_back(handle);
        return walker;
    }
    CharacterGhostCamera* Follow(xgs::game::SceneObject* object) {
        CharacterGhostCamera::InitParam param;
        param.object = Weak(object);
        param.cell = m_system->GetCell();
        auto* camera = new CharacterGhostCamera(param);
        m_system->RegisterView(param.self);
        return camera;
    }
};

TEST_F(GameObjectCameraLinkTest, TheBaseLinkReadsTheGameObjectsFramingAndPlayer) {
    Walker* walker = MakeWalker(10.0f, 0.0f, 0.0f);
    walker->cameraEyeOffset = {0.0f, 2.0f, -6.0f, 1.0f};
    walker->cameraLookOffset = {0.0f, 1.0f, 0.0f, 1.0f};
    walker->cameraZoom = 2.0f;
    walker->cameraFollowRate = 1.0f;
    walker->largeMotor.level = 0.75f;
    walker->playerIndex = 1;

    FollowRig rig;
    ASSERT_TRUE(GetCameraSubjectLink().ReadFollowRig(*walker, rig));
    EXPECT_FLOAT_EQ(rig.zoom, 2.0f);
    const FollowedPlayer player = GetCameraSubjectLink().GetPlayer(*walker);
    EXPECT_EQ(player.playerIndex, 1);
    EXPECT_FLOAT_EQ(player.largeMotor, 0.75f);
    EXPECT_FALSE(GetCameraSubjectLink().IsSoldier(*walker));

    camtest::Followed* plain = MakeFollowed(0.0f, 0.0f, 0.0f);
    // The same rig is passed again, so only the return value tells that nothing was read; the
    // player index -1 likewise means no player.
    EXPECT_FALSE(GetCameraSubjectLink().ReadFollowRig(*plain, rig));
    EXPECT_EQ(GetCameraSubjectLink().GetPlayer(*plain).playerIndex, -1);
}

TEST_F(GameObjectCameraLinkTest, TheCameraTracksAMovingGameObjectPastAWall) {
    Walker* walker = MakeWalker(0.0f, 0.0f, 0.0f);
    walker->cameraEyeOffset = {0.0f, 2.0f, -6.0f, 1.0f};
    walker->cameraLookOffset = {0.0f, 1.0f, 0.0f, 1.0f};
    walker->cameraZoom = 2.0f;
    CharacterGhostCamera* camera = Follow(walker);
    // A wall behind the walker's path at x 20..24: the eye must stay out of it.
    AddBox(22.0f, 0.0f, -6.0f, 2.0f, 10.0f, 2.0f);
    for (int step = 0; step <= 40; ++step) {
        walker->MoveTo(static_cast<float>(step), 0.0f, 0.0f);
        // The move has to come first, as the eye is compared with this step's position and not the
        // one before.
        m_system->Step(1);
        ASSERT_EQ(ActiveCamera(0), camera);
        const mt::Vector eye = camera->GetWorld().GetRow(3);
        // Centre (22, -6) and half sizes of 2 give x 20 to 24 and z -8 to -4. An eye exactly on a
        // face passes.
        const bool insideWall = eye.x > 20.0f && eye.x < 24.0f && eye.z > -8.0f && eye.z < -4.0f;
        EXPECT_FALSE(insideWall) << "step " << step;
        // Unhindered, the eye stands at (step, 2, -6), which is inside the wall at steps 21 to 23.
        // Steps 15 to 29 leave it room to swerve and come back; from 30 on it must be exact again.
        if (step < 15 || step > 29) {
            EXPECT_NEAR(camtest::Distance(eye, {static_cast<float>(step), 2.0f, -6.0f, 1.0f}), 0.0f, 1e-3f)
                << "step " << step;
        }
    }
    EXPECT_FLOAT_EQ(camera->fov, 0.39269908f);
}

}  // namespace gameobject_camera_link_test
