// The program on its sample data with the test-scene batch, as the game's
// entry starts it (physics, occlusion, the game objects with the players'
// game data, the bullets, the effects and the developer tools plugged in),
// headless on the offscreen OpenGL backend, with a scripted pad as player 0:
// the batch's `player` makes a Vuduvi with the sample rifle; the pad's
// trigger makes it fire, and the frames read back while its bullets fly stay
// a lit picture of the scene (VEXARA_TEST_PLAYER_PPM keeps the last one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ProgramGlRig.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace player_gl_test {

using programgl::LiveOf;

class PlayerGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "test_scene.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
};

// Grey pixels (the grid's floor and the city) in the picture's lower half;
// the sky and the soldier are coloured.
int GroundPixels(const std::vector<uint8_t>& image, size_t width) {
    int count = 0;
    const size_t half = image.size() / 2 / (width * 4) * (width * 4);
    for (size_t i = half; i + 3 < image.size(); i += 4) {
        const int r = image[i], g = image[i + 1], b = image[i + 2];
        if (r > 40 && r < 240 && std::abs(r - g) < 12 && std::abs(g - b) < 12 && std::abs(r - b) < 12) ++count;
    }
    return count;
}

// Pixels the picture has burnt out to white.
int WhitePixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4)
        if (image[i] > 245 && image[i + 1] > 245 && image[i + 2] > 245) ++count;
    return count;
}

TEST_F(PlayerGlTest, AFiringVuduviLeavesTheSceneLit) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    FramesBeforeRead(app, 20);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    ASSERT_FALSE(soldier->GetWeapons().empty());
    WeaponBase* rifle = soldier->GetWeapons()[0];
    const int32_t loaded = rifle->ammo;

    app.probe = true;
    app.RunFrame();
    const int whiteBefore = WhitePixels(app.back);
    const int groundBefore = GroundPixels(app.back, app.width);

    pal::pad::State trigger{};
    trigger.rightTrigger = 255;
    m_pads.Set(0, trigger);
    app.probe = false;
    // The shots' frames before the read are drawn: the fault is in what
    // their drawing leaves to the next frame.
    FramesBeforeRead(app, 12);
    EXPECT_LT(rifle->ammo, loaded) << "the pad's trigger fires the rifle";
    const tpk::mt::Vector at = soldier->GetPosition();
    for (float v : {at.x, at.y, at.z}) EXPECT_TRUE(std::isfinite(v));

    app.probe = true;
    app.RunFrame();
    programgl::WritePicture("VEXARA_TEST_PLAYER_PPM", app);
    const int whiteAfter = WhitePixels(app.back);
    const int total = static_cast<int>(app.back.size() / 4);
    // The shots' depth-write-free drawing does not hide the next frames' floor.
    const int groundAfter = GroundPixels(app.back, app.width);
    EXPECT_GT(groundBefore, total / 8) << "the floor shows before the shots";
    EXPECT_GT(groundAfter, groundBefore / 2) << "the floor still shows while the shots fly";
    EXPECT_LT(whiteAfter, whiteBefore + total / 20) << "the shots do not burn the picture out (" << whiteBefore
                                                     << " white pixels before, " << whiteAfter << " after)";
}

}  // namespace player_gl_test
