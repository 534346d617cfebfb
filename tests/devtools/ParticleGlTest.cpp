// The program on its sample data with the particle batch, as the game's
// entry starts it (physics, occlusion, the game objects, the effects and the
// developer tools plugged in), headless on the offscreen OpenGL backend: the
// batch builds the test scene and runs `particle_test`, and every effect
// object stands at the test point. With the particles taken away and only
// the lights left, the blocks around the explosion read back brighter (than
// the street before the camera) than once the lights are taken away too
// (VEXARA_TEST_PARTICLE_PPM keeps the lit frame, VEXARA_TEST_PARTICLE_DARK_PPM
// the other).
#include <gtest/gtest.h>

#include <vector>

#include "ProgramGlRig.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ImpactEffects.h"
#include "game/effects/LightEffect.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"
#include "game/effects/UfoRoboCanonChargeEffect.h"
#include "game/objects/GameObjectStartup.h"

namespace particle_gl_test {

using programgl::LiveOf;

class ParticleGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "particle.bat"; }
    unsigned Layers() const override { return kGameObjects | kEffects; }
};

// The mean brightness of the pixels of a rectangle of the picture
// (fractions of its width and height).
double Brightness(const testsupport::ProbedApplication& app, float left, float top, float right, float bottom) {
    double sum = 0.0;
    const auto x0 = static_cast<uint32_t>(left * app.width), x1 = static_cast<uint32_t>(right * app.width);
    const auto y0 = static_cast<uint32_t>(top * app.height), y1 = static_cast<uint32_t>(bottom * app.height);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* p = &app.back[(static_cast<size_t>(y) * app.width + x) * 4];
            sum += p[0] + p[1] + p[2];
        }
    return sum / ((x1 - x0) * (y1 - y0));
}

// The view's exposure follows the light of the whole frame, so the picture
// as a whole may even darken under a blast: what the explosion's light
// shows is the blocks and street around the point (the middle of the
// picture) against the street at the camera's feet (its bottom strip).
double AroundThePoint(const testsupport::ProbedApplication& app) {
    return Brightness(app, 0.3f, 0.35f, 0.7f, 0.65f) / Brightness(app, 0.35f, 0.85f, 0.65f, 1.0f);
}

// Removes every object of the listed types.
template <typename... T>
void RemoveAll(xgs::game::System& scene) {
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if ((... || (dynamic_cast<T*>(object) != nullptr))) object->Remove();
}

TEST_F(ParticleGlTest, EveryEffectStandsAtThePointAndTheExplosionLightsTheBlocksAround) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    app.RunFrame();
    EXPECT_EQ(LiveOf<BuildingObject>(*scene).size(), 400u) << "the test scene";
    EXPECT_GE(LiveOf<ParticleObject>(*scene).size(), 30u);
    EXPECT_GE(LiveOf<LineParticleObject>(*scene).size(), 3u);
    EXPECT_EQ(LiveOf<LineStripObject>(*scene).size(), 1u);
    EXPECT_EQ(LiveOf<LeafFallEffect>(*scene).size(), 2u);
    EXPECT_EQ(LiveOf<GlassClashEffect>(*scene).size(), 2u);
    EXPECT_EQ(LiveOf<ClaySplashEffect>(*scene).size(), 1u);
    EXPECT_EQ(LiveOf<StencilLight>(*scene).size(), 2u);
    const auto charges = LiveOf<UfoRoboCanonChargeEffect>(*scene);
    ASSERT_EQ(charges.size(), 1u) << "the cannon charge";
    const auto lights = LiveOf<PointLight>(*scene);
    ASSERT_EQ(lights.size(), 2u) << "the explosion's and the large explosion's";

    Frames(app, 3);
    EXPECT_GT(charges[0]->GlowSize(), 0.0f) << "stepped by its stand-in owner";
    EXPECT_EQ(charges[0]->StripCount(), 72u) << "eight ribbons of nine vertices";
    RemoveAll<ParticleObject, LineParticleObject, LineStripObject, LeafFallEffect, GlassClashEffect,
              ClaySplashEffect, UfoRoboCanonChargeEffect>(*scene);
    Frames(app, 1);
    app.probe = true;
    Frames(app, 1);
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    programgl::WritePicture("VEXARA_TEST_PARTICLE_PPM", app);
    const double lit = AroundThePoint(app);

    app.probe = false;
    RemoveAll<PointLight, StencilLight>(*scene);
    Frames(app, 1);
    app.probe = true;
    Frames(app, 1);
    programgl::WritePicture("VEXARA_TEST_PARTICLE_DARK_PPM", app);
    const double dark = AroundThePoint(app);
    EXPECT_GT(lit, dark * 1.3) << "lit " << lit << ", without the lights " << dark;
}

}  // namespace particle_gl_test
