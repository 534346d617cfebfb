// The sample data's effect archives as the effect utility reads them: every
// texture name the effect spawns use is found, and every spawn made before
// a scene camera finds its textures and makes its objects and particles.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "tests/game/effects/EffectGenUtilFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/EffectData.h"

namespace effect_sample_data_test {

using namespace effect_gen_util_fixture;

class EffectSampleDataTest : public EffectGenUtilFixture {
protected:
    void SetUp() override {
        // The base has to run first: it mounts the temporary folder and writes its own small
        // archive, which the loop then overwrites. The utility is created later, by the tests
        // themselves, and so opens the sample archives.
        EffectGenUtilFixture::SetUp();
        // The mounted folder holds the upper-case names the path converter
        // asks for; the sample archives replace the fixture's.
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::EffectEntries>()) {
            std::string path = file.directory + "/" + file.name;
            // A path such as Effect/basic.rab is written as EFFECT/BASIC.RAB. The cast to unsigned
            // char is needed because toupper() is undefined for negative values, which a plain
            // char can hold for bytes outside ASCII.
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ASSERT_TRUE(m_dir.Write(path, std::string(file.data.begin(), file.data.end())));
        }
    }
};

TEST_F(EffectSampleDataTest, TheEffectArchiveHoldsEveryTextureTheSpawnsName) {
    // Archives are opened in CreateInstance(), so the capture starts before it. Here even the
    // light archive must open, unlike in the plain fixture, where its absence is expected.
    testsupport::TraceCapture trace;
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    EXPECT_FALSE(trace.Contains("archive")) << "both archives open";
    // The checks do not stop the test, so one run reports each missing texture, with its name
    // converted to UTF-8 for the message.
    for (const char16_t* name : {u"火炎_01.dds", u"煙_01.dds", u"土砂_01.dds", u"血飛沫_01.dds", u"BloodSplash_01.dds",
                                 u"Particle3_k.dds", u"マズルフラッシュ01.dds", u"spark_01.dds", u"SpotCircle.dds"})
        EXPECT_TRUE(util->GetTexture(name).Handle()) << tpk::text::Utf16ToUtf8(name);
    // The bullet impacts' textures.
    for (const char16_t* name : {u"spark_01.dds", u"Particle3_k.dds", u"建物へ着弾_破片_01.DDS", u"ガラス片小_01.dds",
                                 u"ガラス片小_02.dds", u"ガラス片大_01.dds", u"草飛散_01.dds", u"煙_01.DDS"})
        EXPECT_TRUE(util->GetTexture(name).Handle()) << tpk::text::Utf16ToUtf8(name);
    // The cannon charge's and the wing soldier's.
    for (const char16_t* name : {u"ParticleAlpha_4.dds", u"ParticleAlpha_6.dds", u"エネルギーチャージ.dds",
                                 u"噴射煙_01.dds", u"ペイル髪01.dds"})
        EXPECT_TRUE(util->GetTexture(name).Handle()) << tpk::text::Utf16ToUtf8(name);
}

// A name may carry its archive in front of an @ sign. Such a name must lead to the same entry as
// the plain name looked up in that archive.
TEST_F(EffectSampleDataTest, ATextureNamedWithItsArchiveIsThatArchivesEntryAndAnyOtherArchiveFindsNothing) {
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    enum class From { Effects, Lights, Nowhere };
    struct Case {
        const char* name;
        const char16_t* texture;
        From from;
        // Null for the cases that find nothing; the loop leaves them before this field would be
        // read.
        const char16_t* plain;  // the same entry by its plain name
    };
    // The first two cases differ in slashes and letter case and still mean the same archive. The
    // light archive is reached through GetTexture() by its prefix alone. The case with other.rab
    // names an entry that the effect archive does hold, so its empty answer shows that an unknown
    // archive does not fall back on the plain name.
    const Case kCases[] = {
        {"the effect archive", u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS", From::Effects, u"煙_01.dds"},
        {"written the other way", u"app:/Effect/basic.rab@衝撃波01.dds", From::Effects, u"衝撃波01.dds"},
        {"the light archive", u"app:/Effect/light.rab@SpotlightMask01.dds", From::Lights, u"SpotlightMask01.dds"},
        {"another archive", u"app:/Effect/other.rab@煙_01.dds", From::Nowhere, nullptr},
        {"an entry the archive lacks", u"APP:\\EFFECT\\BASIC.RAB@無い.dds", From::Nowhere, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        const xgl::gs::TextureFile texture = util->GetTexture(c.texture);
        if (c.from == From::Nowhere) {
            EXPECT_FALSE(texture.Handle());
            EXPECT_TRUE(trace.Contains("GetTexture( not found."));
            continue;
        }
        const xgl::gs::TextureFile plain =
            c.from == From::Effects ? util->GetTexture(c.plain) : util->GetLightTexture(c.plain);
        EXPECT_TRUE(texture.Handle());
        // A valid handle alone would not show which archive it came from, so the entries
        // themselves are compared.
        EXPECT_EQ(texture.Handle().Entry(), plain.Handle().Entry());
    }
}

TEST_F(EffectSampleDataTest, EverySpawnBeforeASceneCameraMakesItsObjectsWithTextures) {
    // The camera has to be there before the spawns, since the counts depend on the view. The
    // effects stand 20 units ahead of it with the game offline; smoke, for instance, makes 80
    // particles when seen but 20 when not.
    RecordingCamera* camera = AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    const tpk::mt::Vector at{0.0f, 1.0f, 20.0f, 1.0f}, up{0.0f, 1.0f, 0.0f, 1.0f};
    const tpk::mt::Vector red{0.8f, 0.0f, 0.0f, 0.6f};
    const tpk::mt::Vector back{0.0f, 0.0f, -1.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        std::function<void()> spawn;
        size_t particleObjects;
        size_t lineObjects;
        // Sums such as 8 + 15 + 6 add up the emitters of one spawn, particle and line objects
        // together, which makes 29 for the dust hit.
        uint64_t particles;  // over all objects
        size_t shakes;
    };
    // The lambdas capture by reference and run in the loop below, while the utility and the
    // vectors are still in scope. The leaf fall row expects no object of either kind, so a spawn
    // that starts making some has to change this row.
    const Case kCases[] = {
        {"fire", [&] { util->SpawnFire(at, up, 1.0f); }, 1, 0, 32, 0},
        {"large fire", [&] { util->SpawnLargeFire(at, up, 1.0f); }, 1, 0, 16, 0},
        {"smoke", [&] { util->SpawnSmoke(at, up, 0.1f); }, 1, 0, 80, 0},
        {"smoke ring", [&] { util->SpawnSmokeRing(at, up, 1.0f); }, 1, 0, 400, 0},
        {"dust ring", [&] { util->SpawnDustRing(at, up, 1.0f, 0.2f, 30, 1.0f); }, 2, 0, 30, 1},
        {"smoke puff", [&] { util->SpawnSmokePuff(at, up, 1.0f, 0.0f, 0.5f); }, 1, 0, 6, 0},
        {"dirt", [&] { util->SpawnDirt(at, up, 1.0f); }, 1, 0, 30, 0},
        {"blood spray", [&] { util->SpawnBloodSpray(at, up, red, 1.0f); }, 1, 0, 32, 0},
        {"blood splash", [&] { util->SpawnBloodSplash(at, up, red, 1.0f, 1.0f); }, 1, 1, 37, 0},
        {"human blood", [&] { util->SpawnHumanBlood(at, up, {0, 0, 0, 1}, red, 1.0f); }, 1, 0, 16, 0},
        // Bullet impacts on a surface facing the camera; the debris hit's
        // chunk emitter of size 1 holds none.
        {"dust hit", [&] { util->SpawnDustHit(at, back, ahead, 1.0f); }, 1, 2, 8 + 15 + 6, 0},
        {"debris hit", [&] { util->SpawnDebrisHit(at, back, ahead, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f); }, 2, 2, 29, 0},
        {"spark hit", [&] { util->SpawnSparkHit(at, back, ahead, 1.0f); }, 1, 2, 8 + 10 + 10, 0},
        {"object hit sparks", [&] { util->SpawnObjectHitSparks(at, back, ahead, 1.0f); }, 1, 1, 18, 0},
        {"metal sparks", [&] { util->SpawnMetalSparks(at, back, ahead, 1.0f); }, 1, 1, 18, 0},
        {"glass clash", [&] { util->SpawnGlassClash(at, back, ahead, 1.0f); }, 0, 1, 8, 0},
        {"clay splash", [&] { util->SpawnClaySplash(at, back, ahead, 1.0f); }, 0, 1, 8, 0},
        {"leaf fall", [&] { util->SpawnLeafFall(at, back, ahead, 1.0f); }, 0, 0, 0, 0},
        // Three balls of 30 and a core of 60 twenty units ahead.
        {"explosion", [&] { util->SpawnExplosion(at, up, 1.0f, 1.0f); }, 4, 0, 150, 1},
    };
    // One capture spans all the cases, so the two checks after the loop cover every spawn; it is
    // not cleared in between.
    testsupport::TraceCapture trace;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The same camera serves all the cases, so without this the dust ring's shake would still
        // be counted in every row after it.
        camera->shakes.clear();
        c.spawn();
        // The look-up runs a frame first, which takes the objects just spawned into the live list.
        const std::vector<ParticleObject*> particles = ParticleObjects(*m_scene);
        const std::vector<LineParticleObject*> lines = LineParticleObjects(*m_scene);
        EXPECT_EQ(particles.size(), c.particleObjects);
        EXPECT_EQ(lines.size(), c.lineObjects);
        uint64_t count = 0;
        for (ParticleObject* object : particles) {
            count += object->GetCore().RingCount();
            EXPECT_TRUE(object->GetCore().GetTexture().Texture().Handle());
        }
        for (LineParticleObject* object : lines) {
            count += object->GetCore().RingCount();
            EXPECT_TRUE(object->GetCore().GetTexture().Texture().Handle());
        }
        EXPECT_EQ(count, c.particles);
        EXPECT_EQ(camera->shakes.size(), c.shakes);
        // Leftover objects would add to the next row: the large fire would then find two particle
        // objects instead of one.
        ClearEffects(*m_scene);
    }
    EXPECT_FALSE(trace.Contains("not found")) << "every texture is in the sample archive";
    EXPECT_FALSE(trace.Contains("not loaded"));
}

TEST_F(EffectSampleDataTest, TheLampsMaskIsInTheLightArchive) {
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    // Looked up by its plain name in the light archive directly, where the earlier test reaches
    // the same mask through the archive prefix.
    EXPECT_TRUE(util->GetLightTexture(u"SpotlightMask01.dds").Handle());
}

}  // namespace effect_sample_data_test
