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

}  // namespace effect_gen_util_test
