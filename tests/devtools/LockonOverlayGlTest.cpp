// The player camera's lock-on display in the running program, headless on
// the offscreen OpenGL backend with the lock-on batch: while the trigger is
// held the cone's outline shows, and once both ants are locked a red cursor
// shows on each, where the camera projects the ant's lock point
// (VEXARA_TEST_LOCKON_PPM keeps the frame).
#include <gtest/gtest.h>

#include <vector>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/cameras/CameraOverlays.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/Weapon_HomingShoot.h"

namespace lockon_overlay_gl_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class LockonOverlayGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "lockon.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Pad(float turn, bool fire) { m_pads.Set(0, aimrig::AimPad(turn, fire)); }
};

bool Red(const uint8_t* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }

// Red pixels within `half` of (x, y) of the read-back frame.
int RedAround(const testsupport::ProbedApplication& app, float x, float y, int half) {
    int count = 0;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
            if (px < 0 || py < 0 || px >= static_cast<int>(app.width) || py >= static_cast<int>(app.height)) continue;
            if (Red(&app.back[(static_cast<size_t>(py) * app.width + static_cast<size_t>(px)) * 4])) ++count;
        }
    }
    return count;
}

int RedPixels(const testsupport::ProbedApplication& app) {
    int count = 0;
    for (size_t i = 0; i < app.back.size(); i += 4) count += Red(&app.back[i]) ? 1 : 0;
    return count;
}

TEST_F(LockonOverlayGlTest, HeldTriggerShowsTheConeAndACursorOnEachLockedAnt) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Pad(0.0f, false);
    FramesBeforeRead(app, 10, 3);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    ASSERT_FALSE(soldier->GetWeapons().empty());
    auto* launcher = dynamic_cast<Weapon_HomingShoot*>(soldier->GetWeapons()[0]);
    ASSERT_NE(launcher, nullptr);
    const auto ants = LiveOf<GiantAnt>(*scene);
    ASSERT_EQ(ants.size(), 2u);
    auto* camera = dynamic_cast<CharacterGhostCamera*>(scene->GetView(0).LockActive().Get());
    ASSERT_NE(camera, nullptr) << "the player's following camera shows view 0";

    app.probe = true;
    Frames(app, 1);
    const int redBefore = RedPixels(app);
    EXPECT_EQ(camera->GetLockonDisplay(0).GetWeapon(), launcher) << "display 0 follows set 0";

    auto aimBetween = [&] {
        const Vector a = aimrig::BodyCentre(*ants[0]), b = aimrig::BodyCentre(*ants[1]);
        const Vector between{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
        Pad(aimrig::StickFor(aimrig::WeaponYawTo(*launcher, between)), true);
    };
    app.probe = false;
    // The turn to the ants undrawn; drawn from the first lock on: the second
    // comes a lock's time after it (ten frames here), so with the five
    // frames below more than the eight frames before the read are drawn and
    // the exposure has followed the view to the picture's light.
    for (int frame = 0; frame < 400 && launcher->lockedTargets.size() < 2; ++frame) {
        app.draw = !launcher->lockedTargets.empty();
        aimBetween();
        Frames(app, 1, 3);
    }
    app.draw = true;
    ASSERT_EQ(launcher->lockedTargets.size(), 2u);
    // Held a little longer: the cursors shrink onto the ants in 10 steps.
    for (int frame = 0; frame < 5; ++frame) {
        aimBetween();
        Frames(app, 1, 3);
    }
    aimBetween();
    app.probe = true;
    Frames(app, 1, 3);
    programgl::WritePicture("VEXARA_TEST_LOCKON_PPM", app);
    EXPECT_TRUE(camera->GetLockonDisplay(0).GetSnapshot().coneActive);
    EXPECT_GT(RedPixels(app), redBefore + programgl::FrameShare(app, 2e-4)) << "the cone's outline and the cursors";

    tpk::mt::Matrix viewProjection;
    float width = 0.0f, height = 0.0f;
    ASSERT_TRUE(camera->ComputeViewProjection(viewProjection, width, height));
    const float sx = static_cast<float>(app.width) / width, sy = static_cast<float>(app.height) / height;
    for (const auto& lock : launcher->lockedTargets) {
        const AttackTargetRef target = lock.Lock();
        ASSERT_TRUE(target);
        ScreenPoint p;
        ASSERT_EQ(ProjectToScreen(p, target->position, viewProjection, width, height, false, 0.0f) &
                      ScreenFlag::Outside,
                  0u);
        // The cursor's corner brackets, 32 pixels across at any view size
        // (its texture's size), round the point.
        EXPECT_GT(RedAround(app, p.x * sx, p.y * sy, 20), 30) << "a cursor at " << p.x << ", " << p.y;
    }
}

}  // namespace lockon_overlay_gl_test
