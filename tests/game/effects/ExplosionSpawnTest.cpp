// The explosion and light spawns of the effect utility, in the utility's
// test scene with one camera at (0, 0, -10) looking along +z: the fireballs
// and the core by detail level, the blast's light, the large explosion's
// smoke columns, the shakes and the light spawns' records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/effects/LightEffect.h"
#include "tests/game/effects/EffectGenUtilFixture.h"

namespace explosion_spawn_test {

using namespace effect_gen_util_fixture;
using tpk::mt::Vector;

// Sets off explosions and lights through the effect utility and compares the objects left in the
// scene with numbers worked out from the size, the position and the camera's distance. The fixture
// adds one recording camera, which serves both as the viewer for the detail level and as the
// receiver of shakes. An explosion returns its light directly, while its particle bursts are found
// by searching the scene and told apart by their cone angle, count or drawing mode. Loops that
// count objects or shakes clear the old ones before the next case, since the scene and camera are
// shared. This axis is of unit length along y, so a y component can stand in for a dot product
// with the blast's direction.
constexpr Vector kUp{0.0f, 1.0f, 0.0f, 1.0f};

class ExplosionSpawnTest : public EffectGenUtilFixture {
protected:
    void SetUp() override {
        EffectGenUtilFixture::SetUp();
        m_camera = AddCamera({0.0f, 0.0f, -10.0f, 1.0f});
        m_util = EffectGenUtil::CreateInstance();
        ASSERT_NE(m_util, nullptr);
    }
    // The core is the one burst along the blast's direction.
    static bool IsCore(ParticleObject* p) { return p->GetCore().Param().m_cone_angle_max > 1.5f; }

    RecordingCamera* m_camera = nullptr;
    EffectGenUtil* m_util = nullptr;
};

TEST_F(ExplosionSpawnTest, FireballsAndTheCoreAreDividedByTheExplosionsDetailLevel) {
    // Detail depends on the distance to the camera measured against the size, so a case is given
    // by where the blast stands and how large it is.
    struct Case {
        const char* name;
        Vector at;
        float size;
        uint64_t ball;  // particles of each of the three balls
        uint64_t core;
    };
    // The first case stands exactly 10 units from the camera, which is 10 x size, and still gets
    // full counts: the near bound excludes the distance itself. At z = -40 the blast is behind the
    // camera, and the counts are quartered in whole numbers, 30 / 4 = 7 and 60 / 4 = 15.
    const Case kCases[] = {
        {"size 1 seen nearby", {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 30, 60},
        {"size 1 unseen", {0.0f, 0.0f, -40.0f, 1.0f}, 1.0f, 7, 15},
        // trunc(30 x 2) = 60 particles a ball, capped at 30.
        {"size 2 seen at 25", {0.0f, 0.0f, 15.0f, 1.0f}, 2.0f, 30, 60},
        // Nearer than 10 x size (and not than 5 x size): level 2, seen at
        // level 1 as the distance alone would have it.
        {"size 2, the camera at 15", {0.0f, 0.0f, 5.0f, 1.0f}, 2.0f, 15, 30},
        {"size 2, the camera at 8", {0.0f, 0.0f, -2.0f, 1.0f}, 2.0f, 7, 15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PointLight* light = m_util->SpawnExplosion(c.at, kUp, c.size, 1.0f);
        ASSERT_NE(light, nullptr);
        EXPECT_FLOAT_EQ(light->Radius(), 125.0f * c.size);
        EXPECT_EQ(light->Life(), static_cast<int32_t>(42.0f * c.size));
        // Row 3 of the matrix holds the translation. With the direction along y, size 2 at height
        // 0 puts the light at y = 2.
        EXPECT_FLOAT_EQ(light->GetWorld().m[3][1], c.at.y + c.size) << "at position + direction x size";
        EXPECT_FLOAT_EQ(light->Color().x, 2.0f * c.size);
        EXPECT_FLOAT_EQ(light->Color().z, 0.5f * c.size);
        std::vector<ParticleObject*> balls;
        ParticleObject* core = nullptr;
        // The scene gives the bursts without saying which is which, so they are sorted by cone
        // angle before the counts are compared.
        for (ParticleObject* p : ParticleObjects(*m_scene)) {
            if (IsCore(p)) core = p;
            else balls.push_back(p);
        }
        ASSERT_EQ(balls.size(), 3u);
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->GetCore().RingCount(), c.core);
        // The fraction is cut off, as in the core's longest life: size 1 gives 42 and 46 (from
        // 46.2), size 2 gives 84 and 92 (from 92.4).
        const uint32_t l = static_cast<uint32_t>(42.0f * c.size);
        EXPECT_EQ(core->GetCore().Param().m_life_min, l);
        EXPECT_EQ(core->GetCore().Param().m_life_max, static_cast<uint32_t>(static_cast<float>(l) * 1.1f));
        for (ParticleObject* ball : balls) {
            const ParticleEmitterCore::InitParam& p = ball->GetCore().Param();
            EXPECT_EQ(ball->GetCore().RingCount(), c.ball);
            // The two kinds differ both in life and in drawing. At size 1 a fireball has a
            // shortest life of 42 and is not drawn as quads, while smoke has 240 and is.
            const bool fireball = p.m_life_min == l && !p.m_draw_as_quads;
            const bool smoke = p.m_life_min == static_cast<uint32_t>(240.0f * c.size) && p.m_draw_as_quads;
            // One of the two must hold; a ball with the life of one kind and the drawing of the
            // other matches neither and fails, with its life printed.
            EXPECT_TRUE(fireball != smoke) << p.m_life_min;
            // Out between 0.3 rad and a right angle from the blast's direction.
            const float angle = std::acos(std::clamp(ball->GetCore().Param().m_direction.y, -1.0f, 1.0f));
            // The blast points along y, so the y component of the ball's unit direction is the
            // cosine of the angle between them. The slack of 1e-4 covers rounding through acos.
            EXPECT_GE(angle, 0.3f - 1e-4f);
            EXPECT_LE(angle, 1.5707964f + 1e-4f);
        }
        // Only bursts and lights are removed: the camera must stay, because the next case's detail
        // level depends on it. The frame after the loop lets the removals take effect before
        // objects are counted again.
        for (xgs::game::SceneObject* object : m_scene->LiveObjects())
            if (dynamic_cast<ParticleObject*>(object) || dynamic_cast<PointLight*>(object)) object->Remove();
        Frame(*m_scene);
    }
}

TEST_F(ExplosionSpawnTest, BallsAreFireOrSmokeWithEvenOdds) {
    int fire = 0, smoke = 0;
    // A hundred blasts with three balls each give 300 draws, and a shake scale of 0 keeps the
    // camera out of it.
    for (int i = 0; i < 100; ++i) m_util->SpawnExplosion({0, 0, 0, 1}, kUp, 1.0f, 0.0f);
    for (ParticleObject* p : ParticleObjects(*m_scene)) {
        if (IsCore(p)) continue;
        (p->GetCore().Param().m_draw_as_quads ? smoke : fire)++;
    }
    EXPECT_EQ(fire + smoke, 300);
    // Even odds give 150 of each with a standard deviation of about 8.7, so a bound of 110 is more
    // than four deviations away and a fair draw hardly ever fails it.
    EXPECT_GT(fire, 110);
    EXPECT_GT(smoke, 110);
}

TEST_F(ExplosionSpawnTest, ATinyExplosionMakesNoBallButItsCoreAndALightlessLight) {
    // At size 0.02 the whole-number cuts reach zero: 30 x 0.02 = 0.6 gives no ball particles and
    // 42 x 0.02 = 0.84 gives a light life of 0. The light is still created and returned, so
    // callers get a pointer here too.
    PointLight* light = m_util->SpawnExplosion({0, 0, 0, 1}, kUp, 0.02f, 1.0f);
    const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
    ASSERT_EQ(made.size(), 1u) << "c = 0: no fireball";
    EXPECT_EQ(made[0]->GetCore().RingCount(), 20u) << "60 / 3: ten units away is beyond 225 x size";
    EXPECT_EQ(made[0]->GetCore().Param().m_life_min, 30u) << "the core lives at least 30 steps";
    EXPECT_EQ(made[0]->GetCore().Param().m_life_max, 33u);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Life(), 0);
    m_scene->Step(1);
    // A fade worked out as a share of the life would divide by zero for this light; a NaN would
    // fail this comparison.
    EXPECT_EQ(light->Fade(), 0.0f) << "no 0 / 0 for the renderer";
    EXPECT_TRUE(light->IsRemoving());
}

// Both kinds of blast are run with a shake scale of 0.5 and of 0, at sizes that differ, so the
// expected strengths cannot be met by ignoring the size or the scale.
TEST_F(ExplosionSpawnTest, TheBlastShakesTheCamerasByItsSizeAndShakeScale) {
    struct Case {
        const char* name;
        bool large;
        float size, shakeScale;
        size_t shakes;
        float strength;
    };
    const Case kCases[] = {
        {"explosion", false, 2.0f, 0.5f, 1, 0.15f},
        {"explosion, shake scale 0", false, 2.0f, 0.0f, 0, 0.0f},
        {"large explosion", true, 0.5f, 0.5f, 1, 0.25f},
        {"large explosion, shake scale 0", true, 0.5f, 0.0f, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_camera->shakes.clear();
        const Vector at{1.0f, 2.0f, 3.0f, 1.0f};
        if (c.large) m_util->SpawnLargeExplosion(at, kUp, c.size, c.shakeScale);
        else m_util->SpawnExplosion(at, kUp, c.size, c.shakeScale);
        ASSERT_EQ(m_camera->shakes.size(), c.shakes);
        // With no shake expected there is no first entry to read.
        if (c.shakes == 0) continue;
        EXPECT_FLOAT_EQ(m_camera->shakes[0].strength, c.strength);
        EXPECT_EQ(m_camera->shakes[0].scale, 1.0f);
        EXPECT_EQ(m_camera->shakes[0].mode, 1);
        // The shake is centred on the blast's own position, not on the light's, which is moved
        // along the direction.
        EXPECT_EQ(m_camera->shakes[0].position.z, 3.0f);
    }
}

TEST_F(ExplosionSpawnTest, TheLargeExplosionsColumnsStandAtRightAnglesWithinAHundredTimesItsSize) {
    // The height of 1 differs from zero so that columns placed at the world's origin height would
    // be noticed.
    const Vector at{5.0f, 1.0f, 30.0f, 1.0f};
    PointLight* light = m_util->SpawnLargeExplosion(at, kUp, 0.5f, 1.0f);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->Radius(), 1500.0f);
    EXPECT_EQ(light->Life(), EffectGenUtil::kBlastLightMaxSteps) << "trunc(300 x 0.5), within the flash's bound";
    EXPECT_FLOAT_EQ(light->Color().x, 16.0f);
    EXPECT_FLOAT_EQ(light->GetWorld().m[3][1], 1.5f);
    int rings = 0, columns = 0;
    float farthest = 0.0f;
    for (ParticleObject* p : ParticleObjects(*m_scene)) {
        const Vector& from = p->GetCore().Param().m_position;
        // The smoke ring is recognised by its 400 particles; whatever has another count is taken
        // for a column.
        if (p->GetCore().RingCount() == 400) {
            ++rings;
            EXPECT_EQ(from.x, at.x);
            continue;
        }
        ++columns;
        EXPECT_NEAR(from.y, at.y, 1e-4f) << "at right angles to the direction";
        // The direction is vertical, so the distance from the blast lies in the x-z plane. The
        // bound of 50 is 100 x the size of 0.5.
        const float d = std::hypot(from.x - at.x, from.z - at.z);
        EXPECT_LE(d, 50.0f);
        farthest = std::max(farthest, d);
    }
    EXPECT_EQ(rings, 1);
    EXPECT_EQ(columns, 15);
    EXPECT_GT(farthest, 10.0f) << "each column at its own distance";
}

// A blast's light is a flash however large the size its caller scaled from
// a parameter file: a walker's final blast of 36 lit the whole map at
// sixteen times full strength for three minutes.
TEST_F(ExplosionSpawnTest, ABlastsLightStaysWithinItsReachAndLife) {
    struct Case {
        const char* name;
        bool large;
        float size;
        float radius;
        int32_t life;
    };
    // Without the bound, size 36 would reach 125 x 36 = 4500 units and live 42 x 36 = 1512 steps.
    // Size 2 stays below both bounds with 250 and 84, which shows that smaller blasts are not
    // changed by them.
    const Case kCases[] = {
        {"explosion of size 2, within both bounds", false, 2.0f, 250.0f, 84},
        {"explosion of size 36", false, 36.0f, 3000.0f, EffectGenUtil::kBlastLightMaxSteps},
        {"large explosion of size 1, at the reach's bound", true, 1.0f, 3000.0f, EffectGenUtil::kBlastLightMaxSteps},
        {"large explosion of size 36", true, 36.0f, 3000.0f, EffectGenUtil::kBlastLightMaxSteps},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector at{0.0f, 0.0f, 20.0f, 1.0f};
        PointLight* light = c.large ? m_util->SpawnLargeExplosion(at, kUp, c.size, 0.0f)
                                    : m_util->SpawnExplosion(at, kUp, c.size, 0.0f);
        ASSERT_NE(light, nullptr);
        EXPECT_FLOAT_EQ(light->Radius(), c.radius);
        EXPECT_EQ(light->Life(), c.life);
        // Everything can go here, the camera included, because this test reads nothing but the
        // returned light.
        for (xgs::game::SceneObject* object : m_scene->LiveObjects()) object->Remove();
        Frame(*m_scene);
    }
}

TEST_F(ExplosionSpawnTest, TheLightSpawnsFillTheirLightsRecords) {
    PointLight* point = m_util->SpawnPointLight({1, 2, 3, 1}, 2.0f, {0.5f, 0.25f, 1.0f, 1.0f}, 20);
    ASSERT_NE(point, nullptr);
    // The reach is five times the size passed in, here 5 x 2, and the colour is stored unscaled.
    EXPECT_FLOAT_EQ(point->Radius(), 10.0f);
    EXPECT_EQ(point->Life(), 20);
    EXPECT_EQ(point->Color().y, 0.25f);
    EXPECT_EQ(point->GetWorld().m[3][2], 3.0f);

    StencilLight* flash = m_util->SpawnLightFlash({4, 5, 6, 1}, {0.2f, 0.4f, 1.0f, 0.8f}, 3.0f, 30);
    ASSERT_NE(flash, nullptr);
    // The flash also reaches five times its size, 5 x 3 = 15, but its colour is multiplied by 2.5:
    // 0.4 becomes 1 in y and 0.8 becomes 2 in w.
    EXPECT_FLOAT_EQ(flash->CurrentRadius(), 15.0f);
    EXPECT_FLOAT_EQ(flash->CurrentColor().y, 1.0f);
    EXPECT_FLOAT_EQ(flash->CurrentColor().w, 2.0f);
    EXPECT_EQ(flash->Life(), 30u);
    EXPECT_EQ(flash->Position().x, 4.0f);

    // A negative life would be some four billion steps as the light's
    // unsigned life; it is over like a life of 0.
    StencilLight* negative = m_util->SpawnLightFlash({0, 0, 0, 1}, {1, 1, 1, 1}, 1.0f, -5);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->Life(), 0u);
    // A stencil light of life 0 survives its first step and is removed in the second, unlike the
    // point light of life 0 above, which is already being removed after one.
    m_scene->Step(1);
    EXPECT_FALSE(negative->IsRemoving());
    m_scene->Step(1);
    EXPECT_TRUE(negative->IsRemoving());
}

}  // namespace explosion_spawn_test
