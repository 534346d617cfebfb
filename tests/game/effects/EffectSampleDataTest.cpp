// The sample data's effect archives as the effect utility reads them: every
// texture name the effect spawns use is found, and every spawn made before
// a scene camera finds its textures and makes its objects and particles.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "tests/game/effects/EffectGenUtilFixture.h"
#include "tools/sampledata/EffectData.h"

namespace effect_sample_data_test {

using namespace effect_gen_util_fixture;

class EffectSampleDataTest : public EffectGenUtilFixture {
protected:
    void SetUp() override {
        EffectGenUtilFixture::SetUp();
        // The mounted folder holds the upper-case names the path converter
        // asks for; the sample archives replace the fixture's.
        for (const datakit::CpkFileSpec& file : sampledata::EffectEntries()) {
            std::string path = file.directory + "/" + file.name;
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ASSERT_TRUE(m_dir.Write(path, std::string(file.data.begin(), file.data.end())));
        }
    }
};

TEST_F(EffectSampleDataTest, TheEffectArchiveHoldsEveryTextureTheSpawnsName) {
    testsupport::TraceCapture trace;
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    EXPECT_FALSE(trace.Contains("archive")) << "both archives open";
    for (const char16_t* name : {u"火炎_01.dds", u"煙_01.dds", u"土砂_01.dds", u"血飛沫_01.dds", u"BloodSplash_01.dds"})
        EXPECT_TRUE(util->GetTexture(name).Handle()) << tpk::text::Utf16ToUtf8(name);
}

TEST_F(EffectSampleDataTest, EverySpawnBeforeASceneCameraMakesItsObjectsWithTextures) {
    RecordingCamera* camera = AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    const tpk::mt::Vector at{0.0f, 1.0f, 20.0f, 1.0f}, up{0.0f, 1.0f, 0.0f, 1.0f};
    const tpk::mt::Vector red{0.8f, 0.0f, 0.0f, 0.6f};
    struct Case {
        const char* name;
        std::function<void()> spawn;
        size_t particleObjects;
        size_t lineObjects;
        uint64_t particles;  // over all objects
        size_t shakes;
    };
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
    };
    testsupport::TraceCapture trace;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        camera->shakes.clear();
        c.spawn();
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
        ClearEffects(*m_scene);
    }
    EXPECT_FALSE(trace.Contains("not found")) << "every texture is in the sample archive";
    EXPECT_FALSE(trace.Contains("not loaded"));
}

}  // namespace effect_sample_data_test
