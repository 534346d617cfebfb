// The talk icons as the camera overlay draws them: on a null device with the
// draw utility, the manager finds "会話.dds" in the sample effect archive
// and draws one billboard batch while a voice plays, nothing without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/effects/EffectGenUtil.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/game/objects/TalkRig.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace talk_icon_test {

using talkrig::TalkHuman;
using talkrig::Vector;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;

// The null device and the draw utility, held beside the talk scene.
struct NullDevice : deferredtest::DeviceOn {
    void TestBody() override {}
    using DeviceOn::Null;
    using DeviceOn::OnRenderThread;
    using DeviceOn::Start;
    using DeviceOn::TearDown;
};

class TalkIconTest : public talkrig::TalkScene {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_device.Start("null"));
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(DrawUtility::Create());
        TalkScene::SetUp();
        if (HasFatalFailure()) return;
        tpm::SetupModelLibrary();
        ASSERT_NE(EffectGenUtil::CreateInstance(), nullptr);
        // The manager takes its icon from the effect archive when it is made.
        m_talk = TalkManager::CreateInstance();
    }
    void TearDown() override {
        TalkManager::DestroyInstance();
        EffectGenUtil::DestroyInstance();
        TalkScene::TearDown();
        DrawUtility::Release();
        DeferredRenderSystem::Release();
        m_device.TearDown();
    }
    // The indexed draws the icons make on the render thread.
    size_t IconDraws() {
        size_t draws = 0;
        NullDevice::OnRenderThread([](xgl::gs::Context&) { NullDevice::Null().ClearCallLog(); });
        NullDevice::OnRenderThread([&](xgl::gs::Context& context) {
            m_talk->DrawIcons(context);
            for (const std::string& call : NullDevice::Null().CallLog())
                draws += call.rfind("DrawIndexed(", 0) == 0 ? 1 : 0;
        });
        return draws;
    }

    NullDevice m_device;
};

TEST_F(TalkIconTest, TheIconsDrawFromTheSampleTextureWhileAVoicePlays) {
    ASSERT_TRUE(m_talk->HasIconTexture()) << "会話.dds is in the sample effect archive";
    TalkHuman* speaker = OneCalmTable();
    ASSERT_NE(speaker, nullptr);
    m_talk->Update();
    EXPECT_EQ(IconDraws(), 0u);
    ASSERT_TRUE(m_talk->RandomTalk(speaker, u"a"));
    Step();
    m_talk->Update();
    ASSERT_EQ(m_talk->GetIconCount(), 1);
    EXPECT_EQ(IconDraws(), 1u);
    m_talk->Reset();
    m_talk->Update();
    EXPECT_EQ(IconDraws(), 0u);
}

}  // namespace talk_icon_test
