// The program on its sample data with the soldier batch, as the game's entry
// starts it (physics, occlusion, sound into a capture sink, the game objects
// with the players' game data, the bullets, the effects and the developer
// tools plugged in), headless on the offscreen OpenGL backend, with a
// scripted pad as player 0: the Vuduvi's rifle fires, and each shot shows a
// spike flash riding the rifle at its muzzle, drawn where the following
// camera sees the muzzle, and ejects a brass case that falls onto the grid
// and clicks there, to live 240 steps (the rifle's fire interval is 6).
// VEXARA_TEST_SHOT_PPM keeps the frame with the flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ProgramGlRig.h"
#include "audio_media/sound/AudioStartup.h"
#include "audio_media/sound/AudioSystem.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/MuzzleFlash01.h"
#include "game/bullets/ShellCase_RB.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "platform/soundkit/SoundKit.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"
#include "tools/sampledata/SoldierData.h"

namespace shot_effects_gl_test {

using programgl::LiveOf;

class ShotEffectsGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound; }
    void Trigger(bool held) {
        pal::pad::State state{};
        state.rightTrigger = held ? 255 : 0;
        m_pads.Set(0, state);
    }
};

// The largest rise of a pixel's darkest channel over a picture within a
// square of `reach` pixels around (x, y): what turns near white there.
int WhiteRise(const std::vector<uint8_t>& now, const std::vector<uint8_t>& before, int width, int height, int x, int y,
              int reach) {
    int best = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            const uint8_t* p = sceneviewtest::At(now, width, px, py);
            const uint8_t* q = sceneviewtest::At(before, width, px, py);
            best = std::max(best, std::min({p[0], p[1], p[2]}) - std::min({q[0], q[1], q[2]}));
        }
    return best;
}

TEST_F(ShotEffectsGlTest, EachShotFlashesAtTheMuzzleAndEjectsACaseThatLandsAndClicksOnTheGrid) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    FramesBeforeRead(app, 20);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    ASSERT_FALSE(soldier->GetWeapons().empty());
    WeaponBase* rifle = soldier->GetWeapons()[0];
    ASSERT_FALSE(rifle->GetMuzzles().empty());
    const float ground = soldier->GetPosition().y;
    app.probe = true;
    Frames(app, 1, 1);
    const std::vector<uint8_t> before = app.back;
    app.probe = false;

    // One step a frame from here, so that frames count steps. Drawn from
    // here on: only the frame read (the flash's).
    app.draw = false;
    Trigger(true);
    MuzzleFlash01* flash = nullptr;
    for (int frame = 0; frame < 30 && !flash; ++frame) {
        Frames(app, 1, 1);
        const auto flashes = LiveOf<MuzzleFlash01>(*scene);
        if (!flashes.empty()) flash = flashes[0];
    }
    Trigger(false);
    ASSERT_NE(flash, nullptr) << "the shot makes the rifle's flash";
    EXPECT_EQ(flash->GetCarrier(), rifle);
    EXPECT_EQ(&flash->MuzzleMatrix(), &rifle->GetMuzzles()[0].world) << "it reads the rifle's live muzzle";
    EXPECT_EQ(flash->Points().Count(), 10u) << "the core and four spikes";

    // The next frame draws it where the following camera sees the muzzle:
    // its upward spike shows beside the barrel, clear of the bullet's
    // tracer, which leaves along the barrel.
    app.probe = true;
    Frames(app, 1, 1);
    app.probe = false;
    programgl::WritePicture("VEXARA_TEST_SHOT_PPM", app);
    ASSERT_FALSE(flash->IsRemoving());
    const auto camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    const tpk::mt::Matrix& muzzle = rifle->GetMuzzles()[0].world;
    const tpk::mt::Vector at = muzzle.GetRow(3), up = muzzle.GetRow(1), out = muzzle.GetRow(2);
    int x = 0, y = 0;
    sceneviewtest::Project(
        *camera, {at.x + up.x * 0.15f + out.x * 0.06f, at.y + up.y * 0.15f + out.y * 0.06f,
                  at.z + up.z * 0.15f + out.z * 0.06f, 1.0f},
        x, y);
    const auto width = static_cast<int>(app.width), height = static_cast<int>(app.height);
    ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
    EXPECT_GT(WhiteRise(app.back, before, width, height, x, y, std::max(1, width / 400)), 60) << "the flash's spike at " << x << "," << y;

    // The shot's case, made in the same step as the flash.
    const auto cases = LiveOf<ShellCase_RB>(*scene);
    ASSERT_EQ(cases.size(), 1u) << "the shot ejects one case";
    ShellCase_RB* shell = cases[0];
    const xgs::game::SceneObjectHandle keep = shell->LockSelf();
    EXPECT_TRUE(shell->HasModel());
    ASSERT_NE(shell->Body(), nullptr);
    EXPECT_EQ(shell->Life(), (sampledata::kRifleFireInterval + 2u) * 30u);
    EXPECT_NE(shell->BounceSe().cueId, audio::kNoCue) << "its click is a cue of the sample bank";
    shell->BounceSe().position.x = -999.0f;
    // A second and a half later it has landed on the grid and clicked there;
    // its life, set by the fire interval, ends it in step 242 after the shot.
    for (int frame = 0; frame < 30; ++frame) Frames(app, 1, 3);
    EXPECT_NE(shell->BounceSe().position.x, -999.0f) << "it clicked as it landed";
    EXPECT_NEAR(shell->GetWorld().GetRow(3).y, ground, 0.1f) << "it lies on the grid";
    EXPECT_NEAR(shell->DrawnMatrix().GetRow(3).y, ground, 0.1f) << "and is drawn there";
    EXPECT_FALSE(shell->IsRemoving());
}

}  // namespace shot_effects_gl_test
