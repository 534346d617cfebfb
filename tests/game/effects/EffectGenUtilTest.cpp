// The effect utility: texture look-ups in an effect archive the data kit
// wrote, the online reduction, and camera shakes as a recording camera
// receives them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/effects/EffectGenUtilFixture.h"

namespace effect_gen_util_test {

using namespace effect_gen_util_fixture;

class EffectGenUtilTest : public EffectGenUtilFixture {};

TEST_F(EffectGenUtilTest, TexturesAreFoundByNameAndAMissingNameIsTracedAndEmpty) {
    // The capture has to begin before CreateInstance(), because the missing light archive is
    // traced during creation. Creation still succeeds without that archive, and only look-ups in
    // it come back empty.
    testsupport::TraceCapture trace;
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    EXPECT_TRUE(util->EffectArchive().IsOpen());
    EXPECT_TRUE(trace.Contains("no light archive")) << "the light archive is missing here";
    EXPECT_TRUE(util->GetTexture(u"煙_01.dds").Handle());
    // Clearing here makes sure that the next match comes from the look-up and not from the lines
    // traced at creation.
    trace.Clear();
    EXPECT_FALSE(util->GetTexture(u"火炎_01.dds").Handle());
    EXPECT_TRUE(trace.Contains("EffectGenUtil::GetTexture( not found. : 火炎_01.dds )"));
    // This name exists in the effect archive, as the look-up above shows. The empty answer
    // therefore proves that a light look-up does not fall back on the effect archive.
    EXPECT_FALSE(util->GetLightTexture(u"煙_01.dds").Handle());
    EXPECT_TRUE(trace.Contains("EffectGenUtil::GetLightTexture( not found. : 煙_01.dds )"));
}

TEST_F(EffectGenUtilTest, TheOnlineReductionHalvesOnlineGames) {
    // The reduction is a static call that needs no EffectGenUtil instance. It reads the online
    // state at the time of the call through the data link the fixture set, so flipping m_online
    // takes effect at once.
    EXPECT_EQ(EffectGenUtil::GetOnlineReduction(), 1u);
    m_online.online = true;
    EXPECT_EQ(EffectGenUtil::GetOnlineReduction(), 2u);
}

// The least strength is itself sent: 0.0009 is dropped, while 0.001 goes through.
TEST_F(EffectGenUtilTest, ShakesBelowTheLeastStrengthAreNotSent) {
    RecordingCamera* camera = AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
    struct Case {
        const char* name;
        float strength;
        // Shakes received so far, not per case: the camera is not cleared between cases, so
        // strength 2 brings the total from 1 to 2.
        size_t shakes;
    };
    const Case kCases[] = {{"0.0009", 0.0009f, 0}, {"0.001", 0.001f, 1}, {"2", 2.0f, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EffectGenUtil::ShakeCameras({1.0f, 2.0f, 3.0f, 1.0f}, c.strength, 0.5f);
        // A fatal check, because the lines after the loop read shakes[0], which must exist by
        // then.
        ASSERT_EQ(camera->shakes.size(), c.shakes);
    }
    EXPECT_EQ(camera->shakes[0].mode, 1);
    // The first recorded shake is the one of strength 0.001, since the case before it sent
    // nothing.
    EXPECT_FLOAT_EQ(camera->shakes[0].strength, 0.001f);
    EXPECT_FLOAT_EQ(camera->shakes[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(camera->shakes[0].position.y, 2.0f);
}

TEST_F(EffectGenUtilTest, SmokeCountsFollowTheCamerasViewAndTheOnlineGame) {
    // The camera stands at z -8 and looks along +z, so an effect at the origin is 8 units ahead of
    // it and one at z -100 lies 92 units behind.
    AddCamera({0.0f, 0.0f, -8.0f, 1.0f});
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    struct Case {
        const char* name;
        tpk::mt::Vector at;
        bool online;
        uint64_t count;
    };
    // The counts are the full 80, a half and a quarter of it. This fits the levels 1, 2 and 4 that
    // the detail test below expects from SmokeDetail for the same three situations, taken as
    // divisors.
    const Case kCases[] = {{"seen offline", {0, 0, 0, 1}, false, 80},
                           {"seen online", {0, 0, 0, 1}, true, 40},
                           {"unseen", {0, 0, -100, 1}, false, 20}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_online.online = c.online;
        util->SpawnSmoke(c.at, {0, 1, 0, 1}, 0.1f);
        const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->GetCore().RingCount(), c.count);
        // Without this the next case would find the previous smoke as well and fail the check for
        // exactly one object.
        ClearEffects(*m_scene);
    }
}

TEST_F(EffectGenUtilTest, SmokeIsGreyAboutOneTimeInFourAndFieryOtherwise) {
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    int grey = 0, fiery = 0;
    // One chance in four over 200 spawns gives about 50 grey ones, with a standard deviation of
    // about 6. The accepted range of 31 to 74 leaves room for random scatter, yet still fails if
    // the share drifts to a half or to nearly nothing.
    for (int i = 0; i < 200; ++i) util->SpawnSmoke({0, 0, 0, 1}, {0, 1, 0, 1}, 0.1f);
    for (ParticleObject* smoke : ParticleObjects(*m_scene)) {
        const ParticleEmitterCore::InitParam& p = smoke->GetCore().Param();
        // The two kinds are told apart by their life range together with the quad flag. As no
        // smoke can match both conditions, a sum of 200 proves that each one matched exactly one
        // kind, with no mixed settings.
        if (p.m_life_min == 930 && p.m_life_max == 990 && p.m_draw_as_quads) ++grey;
        if (p.m_life_min == 330 && p.m_life_max == 390 && !p.m_draw_as_quads) ++fiery;
    }
    EXPECT_EQ(grey + fiery, 200);
    EXPECT_GT(grey, 30);
    EXPECT_LT(grey, 75);
}

TEST_F(EffectGenUtilTest, LargeFireGivesTheSlowestParticlesTheLargestSize) {
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    util->SpawnLargeFire({0, 0, 0, 1}, {0, 1, 0, 1}, 1.0f);
    util->SpawnFire({0, 0, 0, 1}, {0, 1, 0, 1}, 1.0f);
    const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
    ASSERT_EQ(made.size(), 2u);
    // The large fire is recognised by its ring of 16 records rather than by its place in the list;
    // the check that follows stops the test if neither object has that count.
    const ParticleEmitterCore& large = made[0]->GetCore().RingCount() == 16 ? made[0]->GetCore() : made[1]->GetCore();
    ASSERT_EQ(large.RingCount(), 16u);
    for (uint64_t i = 0; i < large.RingCount(); ++i) {
        const ParticleRecord& r = large.Ring().At(i);
        const float speed = tpk::mt::Vec3Length(r.m_velocity);
        // Speed 0.01 .. 0.2 and size 1.5 .. 0.4 share one drawn number.
        const float t = (speed - 0.01f) / 0.19f;
        // The drawn number is worked back from the speed and then used to predict the size. A
        // speed of 0.105 gives t = 0.5 and a size of 0.95; a speed of 0.2 gives t = 1 and 0.4. Two
        // separate draws for speed and size would miss the tolerance.
        EXPECT_NEAR(r.draw.size, 1.5f + (0.4f - 1.5f) * t, 1e-3f) << i;
        EXPECT_GE(r.m_life, 30);
        EXPECT_LE(r.m_life, 31);
    }
}

}  // namespace effect_gen_util_test

namespace effect_gen_util_test {

// The four detail patterns against one camera at the origin looking along
// +z: each case puts the effect at a distance straight ahead (or behind,
// unseen) and expects the pattern's answer, at the thresholds themselves
// and on both sides of them.
TEST_F(EffectGenUtilTest, DetailPatternsFollowTheDistanceToTheNearestCamera) {
    // The fixture's far plane is 1000, so the largest distance used here, 226, is still in view
    // and the far plane does not influence the answers.
    AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
    enum Pattern { Explosion, Impact, CutOff, Smoke };
    struct Case {
        const char* name;
        Pattern pattern;
        // The value goes unchanged into the z of the effect's position, which is why its sign
        // decides between ahead and behind.
        float distance;  // negative: behind the camera
        float size;      // the size, or the radius
        bool online;
        // The patterns do not share one scale. An unseen impact answers 0, while unseen smoke and
        // the unseen explosion at 50 answer 4, so a level must be read together with its pattern.
        uint32_t level;  // CutOff: 1 made, 0 not
    };
    // The limits scale with the size and include the limit itself: at size 1, distance 75 still
    // gives 1 and 76 gives 2. For the big explosion of size 2 the near limits are 10 and 20, so 9
    // gives 4, 19 gives 2 and 20 gives 1. At size 1.5 a distance of 4 is also below 5 x size, yet
    // the answer is 1, so the nearness rule does not apply to that smaller size.
    const Case kCases[] = {
        {"explosion unseen", Explosion, -50.0f, 1.0f, false, 4},
        {"explosion near offline", Explosion, 50.0f, 1.0f, false, 1},
        {"explosion near online", Explosion, 50.0f, 1.0f, true, 2},
        {"explosion at 75 x size", Explosion, 75.0f, 1.0f, false, 1},
        {"explosion beyond 75 x size", Explosion, 76.0f, 1.0f, false, 2},
        {"explosion at 225 x size", Explosion, 225.0f, 1.0f, false, 2},
        {"explosion beyond 225 x size", Explosion, 226.0f, 1.0f, false, 3},
        {"small explosion right before the camera", Explosion, 4.0f, 1.5f, false, 1},
        {"big explosion nearer than 5 x size", Explosion, 9.0f, 2.0f, false, 4},
        {"big explosion at 5 x size", Explosion, 10.0f, 2.0f, false, 2},
        {"big explosion nearer than 10 x size", Explosion, 19.0f, 2.0f, false, 2},
        {"big explosion at 10 x size offline", Explosion, 20.0f, 2.0f, false, 1},
        // Out of view, the nearness still decides.
        {"big explosion behind, nearer than 10 x size", Explosion, -19.0f, 2.0f, false, 2},
        {"big explosion behind, nearer than 5 x size", Explosion, -9.0f, 2.0f, false, 4},
        {"big explosion behind at 10 x size", Explosion, -20.0f, 2.0f, false, 4},
        {"impact unseen", Impact, -20.0f, 1.0f, false, 0},
        {"impact near offline", Impact, 10.0f, 1.0f, false, 1},
        {"impact near online", Impact, 10.0f, 1.0f, true, 2},
        {"impact beyond 10 x radius", Impact, 11.0f, 1.0f, false, 2},
        {"impact at 30 x radius", Impact, 30.0f, 1.0f, false, 2},
        {"impact beyond 30 x radius", Impact, 31.0f, 1.0f, false, 3},
        {"cut-off unseen", CutOff, -20.0f, 1.0f, false, 0},
        {"cut-off at the cut", CutOff, 75.0f, 1.0f, false, 1},
        {"cut-off beyond the cut", CutOff, 76.0f, 1.0f, false, 0},
        {"smoke seen offline", Smoke, 40.0f, 1.0f, false, 1},
        {"smoke seen online", Smoke, 40.0f, 1.0f, true, 2},
        {"smoke unseen online", Smoke, -40.0f, 1.0f, true, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_online.online = c.online;
        const tpk::mt::Vector at{0.0f, 0.0f, c.distance, 1.0f};
        uint32_t level = 0;
        switch (c.pattern) {
            case Explosion: level = EffectGenUtil::ExplosionDetail(at, c.size); break;
            case Impact: level = EffectGenUtil::ImpactDetail(at, c.size); break;
            // The yes or no answer is mapped to 1 or 0 so that the cut-off cases fit the same
            // level column.
            case CutOff: level = EffectGenUtil::WithinCutOff(at, c.size, 75.0f) ? 1u : 0u; break;
            case Smoke: level = EffectGenUtil::SmokeDetail(at, c.size); break;
        }
        EXPECT_EQ(level, c.level);
    }
}

TEST_F(EffectGenUtilTest, WithoutASceneNoCameraSeesAnything) {
    // The scene is taken down in the same order as in the fixture's TearDown(). The detail
    // functions are static and have to cope with no scene system at all; the position 5 units
    // ahead plays no part in the answers.
    m_scene->EndScene();
    xgs::game::System::DestroyInstance();
    EXPECT_EQ(EffectGenUtil::ExplosionDetail({0, 0, 5, 1}, 1.0f), 4u);
    EXPECT_EQ(EffectGenUtil::ImpactDetail({0, 0, 5, 1}, 1.0f), 0u);
    EXPECT_FALSE(EffectGenUtil::WithinCutOff({0, 0, 5, 1}, 1.0f, 75.0f));
    EXPECT_EQ(EffectGenUtil::SmokeDetail({0, 0, 5, 1}, 1.0f), 4u);
    // The fixture's TearDown() calls EndScene() through m_scene and destroys the system, so a new
    // one has to stand in its place; otherwise the pointer would refer to a destroyed scene.
    m_scene = xgs::game::System::CreateInstance();
    m_scene->BeginScene();
}

}  // namespace effect_gen_util_test
