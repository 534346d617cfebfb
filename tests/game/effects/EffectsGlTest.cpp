// The three effect objects drawn through a scene camera's view on the
// OpenGL backend offscreen: each shows in the finished picture where the
// camera projects it, with a texture loaded by name through the texture
// cache, and is gone once its particles have died.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/effects/EffectLimitter.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace effects_gl_test {

using sceneviewtest::Placed;
using sceneviewtest::Project;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgs::game::SceneCamera;

constexpr int32_t kWidth = 96, kHeight = 64;

class EffectsGlTest : public sceneviewtest::SceneViewGl {
protected:
    void SetUp() override {
        if (!StartViews()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        // An opaque white texture: the effects show their own colours.
        datakit::DdsSpec white;
        white.width = white.height = 4;
        std::vector<uint8_t> dds = datakit::WriteDds(white);
        std::fill(dds.begin() + 128, dds.end(), uint8_t{0xFF});
        ASSERT_TRUE(m_dir.Write("EFFECT/WHITE.DDS", std::string(dds.begin(), dds.end())));
    }
    SceneCamera* Camera(const Matrix& world) { return SceneViewGl::Camera(0, {0, 0, kWidth, kHeight}, world); }
    std::vector<uint8_t> Frame() { return SceneViewGl::Frame(0); }
    static bool Shows(const std::vector<uint8_t>& picture, int x, int y, int channel) {
        return sceneviewtest::Shows(picture, kWidth, x, y, channel);
    }
};

TEST_F(EffectsGlTest, ParticleLineParticleAndStripShowWhereProjectedAndGoWhenTheyDie) {
    SceneCamera* camera = Camera(Placed(0, 0, -8));
    m_scene->Step(0);
    constexpr uint32_t kLife = 3;
    const Vector kRed{1.0f, 0.0f, 0.0f, 1.0f}, kGreen{0.0f, 1.0f, 0.0f, 1.0f};
    // A red billboard on the left.
    ParticleObject::InitParam particle;
    particle.m_initial_count = 1;
    particle.m_life_min = particle.m_life_max = kLife;
    particle.m_speed_min = particle.m_speed_max = 0.0f;
    particle.m_size_min = particle.m_size_max = 0.8f;
    particle.m_color_start_a = particle.m_color_start_b = particle.m_color_end = kRed;
    particle.m_position = {-2.5f, 0.0f, 0.0f, 1.0f};
    particle.m_texture_name = u"app:/effect/white.dds";
    ASSERT_NE(CreateParticleObject(*m_scene, nullptr, particle), nullptr);
    // A green vertical spark in the middle, its tail held at the birth point.
    LineParticleObject::InitParam line;
    line.m_initial_count = 1;
    line.m_tail_mode = 1;
    line.m_life_min = line.m_life_max = kLife;
    line.m_cone_angle_min = line.m_cone_angle_max = 0.0f;
    line.m_speed_min = line.m_speed_max = 1.2f;
    line.m_width_min = line.m_width_max = 0.3f;
    line.m_color_start = line.m_color_end = kGreen;
    line.m_position = {0.0f, -1.0f, 0.0f, 1.0f};
    line.m_texture_name = u"app:/effect/white.dds";
    ASSERT_NE(CreateLineParticleObject(*m_scene, nullptr, line), nullptr);
    // A red horizontal strip of two points on the right, placed by its matrix.
    LineStripObject::InitParam strip;
    strip.m_initial_count = 2;
    strip.m_life_min = strip.m_life_max = kLife;
    strip.m_speed_min = strip.m_speed_max = 0.0f;
    strip.m_width_min = strip.m_width_max = 0.3f;
    strip.m_color_start = strip.m_color_end = kRed;
    strip.m_texture_name = u"app:/effect/white.dds";
    const Matrix stripWorld = Placed(2.5f, 0.0f, 0.0f);
    LineStripObject* trail = CreateLineStripObject(*m_scene, &stripWorld, strip);
    ASSERT_NE(trail, nullptr);
    trail->GetCore().Emit({-0.8f, 0.0f, 0.0f, 1.0f}, {0, 1, 0, 1}, 1);
    trail->GetCore().Emit({0.8f, 0.0f, 0.0f, 1.0f}, {0, 1, 0, 1}, 1);

    struct Spot {
        const char* name;
        Vector at;
        int channel;
    };
    const Spot kSpots[] = {{"particle", {-2.5f, 0.0f, 0.0f, 1.0f}, 0},
                           {"line particle", {0.0f, 0.0f, 0.0f, 1.0f}, 1},
                           {"strip", {2.5f, 0.0f, 0.0f, 1.0f}, 0}};
    // The spark has no length until its first step: the second frame shows
    // all three, each one step older.
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        int x = 0, y = 0;
        Project(*camera, s.at, x, y);
        EXPECT_TRUE(Shows(shown, x, y, s.channel)) << "at " << x << "," << y;
    }
    // Between the effects nothing of theirs shows.
    int x = 0, y = 0;
    Project(*camera, {-1.25f, 1.5f, 0.0f, 1.0f}, x, y);
    EXPECT_FALSE(Shows(shown, x, y, 0));
    EXPECT_FALSE(Shows(shown, x, y, 1));

    std::vector<uint8_t> gone;
    for (uint32_t i = 0; i < kLife + 2; ++i) gone = Frame();
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        Project(*camera, s.at, x, y);
        EXPECT_FALSE(Shows(gone, x, y, s.channel)) << "at " << x << "," << y;
    }
    EXPECT_EQ(EffectLimitterBase::Counter(1), 0u);
}

}  // namespace effects_gl_test
