// The effect utility: texture look-ups in an effect archive the data kit
// wrote, the online reduction, and camera shakes as a recording camera
// receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/cameras/CameraMessage.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace effect_gen_util_test {

// A camera that keeps the shakes it is sent.
class RecordingCamera : public xgs::game::SceneCamera {
public:
    explicit RecordingCamera(InitParamBase& param) : SceneCamera(param) {}
    bool OnMessage(uint32_t code, void* data) override {
        if (code != CameraMessage::Shake) return false;
        shakes.push_back(*static_cast<CameraShakeRequest*>(data));
        return true;
    }
    std::vector<CameraShakeRequest> shakes;
};

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    bool online = false;
};

class EffectGenUtilTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        const std::vector<uint8_t> dds = datakit::WriteDds(datakit::DdsSpec{});
        const std::vector<uint8_t> archive = datakit::WriteModelArchive({{u"煙_01.dds", u"Texture", dds}});
        ASSERT_TRUE(m_dir.Write("EFFECT/BASIC.RAB", std::string(archive.begin(), archive.end())));
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SetGameDataLink(nullptr);
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }

    testsupport::TempDir m_dir;
    xgs::game::System* m_scene = nullptr;
};

TEST_F(EffectGenUtilTest, TexturesAreFoundByNameAndAMissingNameIsTracedAndEmpty) {
    testsupport::TraceCapture trace;
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    EXPECT_TRUE(util->EffectArchive().IsOpen());
    EXPECT_TRUE(trace.Contains("no light archive")) << "the light archive is missing here";
    EXPECT_TRUE(util->GetTexture(u"煙_01.dds").Handle());
    trace.Clear();
    EXPECT_FALSE(util->GetTexture(u"火炎_01.dds").Handle());
    EXPECT_TRUE(trace.Contains("EffectGenUtil::GetTexture( not found. : 火炎_01.dds )"));
    EXPECT_FALSE(util->GetLightTexture(u"煙_01.dds").Handle());
    EXPECT_TRUE(trace.Contains("EffectGenUtil::GetLightTexture( not found. : 煙_01.dds )"));
}

TEST_F(EffectGenUtilTest, TheOnlineReductionHalvesOnlineGames) {
    OnlineData data;
    SetGameDataLink(&data);
    EXPECT_EQ(EffectGenUtil::GetOnlineReduction(), 1u);
    data.online = true;
    EXPECT_EQ(EffectGenUtil::GetOnlineReduction(), 2u);
}

TEST_F(EffectGenUtilTest, ShakesBelowTheLeastStrengthAreNotSent) {
    m_scene->GetView(0).requested = {0, 0, 64, 64};
    xgs::game::SceneCamera::InitParamBase param;
    param.viewIndex = 0;
    param.world = tpk::mt::kIdentityMatrix;
    param.cell = m_scene->GetCell();
    auto* camera = new RecordingCamera(param);
    m_scene->RegisterView(param.self);
    m_scene->Step(0);
    struct Case {
        const char* name;
        float strength;
        size_t shakes;
    };
    const Case kCases[] = {{"0.0009", 0.0009f, 0}, {"0.001", 0.001f, 1}, {"2", 2.0f, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EffectGenUtil::ShakeCameras({1.0f, 2.0f, 3.0f, 1.0f}, c.strength, 0.5f);
        ASSERT_EQ(camera->shakes.size(), c.shakes);
    }
    EXPECT_EQ(camera->shakes[0].mode, 1);
    EXPECT_FLOAT_EQ(camera->shakes[0].strength, 0.001f);
    EXPECT_FLOAT_EQ(camera->shakes[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(camera->shakes[0].position.y, 2.0f);
}

// One frame of the scene; like the program's frame it ends when the render
// thread has run what the frame queued (the renders' property switches).
void Frame(xgs::game::System& scene) {
    scene.Step(0);
    xgl::gs::Device::Get().WaitIdle();
}

// The particle objects the scene holds (made since the last ClearParticleObjects).
std::vector<ParticleObject*> ParticleObjects(xgs::game::System& scene) {
    Frame(scene);
    std::vector<ParticleObject*> made;
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (auto* particles = dynamic_cast<ParticleObject*>(object)) made.push_back(particles);
    return made;
}
void ClearParticleObjects(xgs::game::System& scene) {
    for (ParticleObject* object : ParticleObjects(scene)) object->Remove();
    Frame(scene);
}

TEST_F(EffectGenUtilTest, SmokeCountsFollowTheCamerasViewAndTheOnlineGame) {
    OnlineData data;
    SetGameDataLink(&data);
    m_scene->GetView(0).requested = {0, 0, 64, 64};
    xgs::game::SceneCamera::InitParamBase param;
    param.viewIndex = 0;
    param.world = tpk::mt::kIdentityMatrix;
    param.world.SetRow(3, {0.0f, 0.0f, -8.0f, 1.0f});
    param.cell = m_scene->GetCell();
    new RecordingCamera(param);
    m_scene->RegisterView(param.self);
    m_scene->Step(0);
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    struct Case {
        const char* name;
        tpk::mt::Vector at;
        bool online;
        uint64_t count;
    };
    const Case kCases[] = {{"seen offline", {0, 0, 0, 1}, false, 80},
                           {"seen online", {0, 0, 0, 1}, true, 40},
                           {"unseen", {0, 0, -100, 1}, false, 20}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        data.online = c.online;
        util->SpawnSmoke(c.at, {0, 1, 0, 1}, 0.1f);
        const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->GetCore().RingCount(), c.count);
        ClearParticleObjects(*m_scene);
    }
}

TEST_F(EffectGenUtilTest, SmokeIsGreyAboutOneTimeInFourAndFieryOtherwise) {
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    int grey = 0, fiery = 0;
    for (int i = 0; i < 200; ++i) util->SpawnSmoke({0, 0, 0, 1}, {0, 1, 0, 1}, 0.1f);
    for (ParticleObject* smoke : ParticleObjects(*m_scene)) {
        const ParticleEmitterCore::InitParam& p = smoke->GetCore().Param();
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
    const ParticleEmitterCore& large = made[0]->GetCore().RingCount() == 16 ? made[0]->GetCore() : made[1]->GetCore();
    ASSERT_EQ(large.RingCount(), 16u);
    for (uint64_t i = 0; i < large.RingCount(); ++i) {
        const ParticleRecord& r = large.Ring().At(i);
        const float speed = tpk::mt::Vec3Length(r.m_velocity);
        // Speed 0.01 .. 0.2 and size 1.5 .. 0.4 share one drawn number.
        const float t = (speed - 0.01f) / 0.19f;
        EXPECT_NEAR(r.draw.size, 1.5f + (0.4f - 1.5f) * t, 1e-3f) << i;
        EXPECT_GE(r.m_life, 30);
        EXPECT_LE(r.m_life, 31);
    }
}

}  // namespace effect_gen_util_test
