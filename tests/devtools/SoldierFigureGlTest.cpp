// The program on its sample data with the soldier batch, as the game's entry
// starts it (physics, occlusion, the game objects with the factory table,
// the effects and the developer tools plugged in), headless on the offscreen
// OpenGL backend: the batch puts a Vuduvi on the open grid under pad 0. Its
// following camera is moved to the soldier's side, and the frames read back
// show the figure's legs swing apart and together while it walks, and its
// silhouette ball up and turn while it rolls (VEXARA_TEST_SOLDIER_PPM keeps
// the last frame). Both measures are of the figure's own outline, so they
// hold wherever the following camera puts it in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ProgramGlRig.h"
#include "game/effects/EffectGenUtil.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "game/soldiers/AssultSoldier.h"

namespace soldier_figure_gl_test {

using programgl::LiveOf;

class SoldierFigureGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    // As the program's entry: the players' game data makes `player` a
    // Vuduvi with the sample rifle.
    unsigned Layers() const override { return kPlayerGame; }
    // The figure is told by its olive uniform, whose texture a figure drawn
    // smaller samples at a coarser level, greyer and bluer. A frame of 480 x
    // 270 with the camera at kEyeDistance shows it as large as the program's
    // 720p frame does from 6 m, at an eighth of the pixels to draw.
    ViewSize View() const override { return {480, 270}; }
    static constexpr float kEyeDistance = 6.0f * 270.0f / 720.0f;
};

// The outline of the player-coloured (olive) pixels: the uniform, not the
// grey grid, the skin, the boots or the steel rifle.
struct Outline {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    // Width of the lowest third (the legs below the knees and the thighs).
    int legLeft = 1 << 30, legRight = -1;
    bool Empty() const { return bottom < 0; }
    int Height() const { return bottom - top + 1; }
    int Width() const { return right - left + 1; }
    int LegWidth() const { return legRight - legLeft + 1; }
};

bool Olive(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return g > 30 && g > r + 4 && g > b + 20 && r > b + 6;
}

Outline OutlineOf(const std::vector<uint8_t>& image, int width, int height) {
    Outline o;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Olive(&image[(static_cast<size_t>(y) * width + x) * 4])) {
                o.top = std::min(o.top, y);
                o.bottom = std::max(o.bottom, y);
                o.left = std::min(o.left, x);
                o.right = std::max(o.right, x);
            }
    if (o.Empty()) return o;
    const int legTop = o.bottom - o.Height() / 3;
    for (int y = legTop; y <= o.bottom; ++y)
        for (int x = o.left; x <= o.right; ++x)
            if (Olive(&image[(static_cast<size_t>(y) * width + x) * 4])) {
                o.legLeft = std::min(o.legLeft, x);
                o.legRight = std::max(o.legRight, x);
            }
    return o;
}

TEST_F(SoldierFigureGlTest, TheWalkingFigureSwingsItsLegsAndTheRollingOneTurns) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    app.RunFrame();
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    // Seen from its left side, looking at the hips.
    soldier->cameraEyeOffset = {-kEyeDistance, 1.0f, 0.0f, 1.0f};
    soldier->cameraLookOffset = {0.0f, 0.9f, 0.0f, 1.0f};
    // The keyboard scheme's record, held by the test: action 9 walks forward.
    xgs::ControllerManager::PlayerInput* bound = soldier->playerInput;
    xgs::ControllerManager::PlayerInput keys;
    keys.device = 0;
    soldier->playerInput = &keys;

    // Three steps a frame (the most a frame simulates) keep the test short;
    // only the frames measured are read back. Those between measures are not
    // drawn (the same figure in the same light: the exposure stays as the
    // last measure left it); the first measure's are.
    bool first = true;
    auto run = [&](int frames) {
        app.probe = false;
        app.draw = first;
        first = false;
        Frames(app, frames, 3);
    };
    auto measured = [&] {
        app.probe = true;
        Frames(app, 1, 3);
        return OutlineOf(app.back, static_cast<int>(app.width), static_cast<int>(app.height));
    };
    run(6);  // landed and standing
    const Outline standing = measured();
    ASSERT_FALSE(standing.Empty()) << "the soldier shows in its camera's picture";
    EXPECT_GT(standing.Height(), 2 * standing.Width()) << "standing, the figure is tall and narrow from the side";

    keys.buttons[9].held = 1;
    run(4);  // into the stride
    int narrowest = 1 << 30, widest = 0;
    for (int i = 0; i < 10; ++i) {
        const Outline o = measured();
        if (o.Empty()) continue;
        narrowest = std::min(narrowest, o.LegWidth());
        widest = std::max(widest, o.LegWidth());
    }
    EXPECT_TRUE(soldier->IsInState(&HumanBase::Move));
    // Legs apart in the stride, then passing each other.
    EXPECT_GT(widest, narrowest + standing.Height() / 8) << narrowest << " to " << widest;

    keys.buttons[9].held = 0;
    run(6);
    const Outline still = measured();
    ASSERT_FALSE(still.Empty());
    const float tall = static_cast<float>(still.Height()) / static_cast<float>(still.Width());
    soldier->StartDodge();
    ASSERT_TRUE(soldier->IsDodging());
    float lowest = tall;
    // Measured until the outline has been seen low enough (a lower one later
    // changes nothing, and nothing is read after the roll), the roll's end,
    // or ten frames.
    for (int i = 0; i < 10 && soldier->IsDodging() && !(lowest < 0.5f * tall); ++i) {
        const Outline o = measured();
        if (!o.Empty()) lowest = std::min(lowest, static_cast<float>(o.Height()) / static_cast<float>(o.Width()));
    }
    // Balled up and upside down the outline is about as wide as it is tall.
    EXPECT_LT(lowest, 0.5f * tall) << "standing " << tall << ", rolling at least " << lowest;
    programgl::WritePicture("VEXARA_TEST_SOLDIER_PPM", app);
    soldier->playerInput = bound;
}

}  // namespace soldier_figure_gl_test
