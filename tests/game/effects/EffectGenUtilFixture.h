#pragma once
// The effect utility's test scene: a null device, "APP:/" mounted on a
// temporary folder holding an effect archive the data kit wrote (every
// spawn texture but "火炎_01.dds", which stays missing to show the trace),
// a scene system in a scene, cameras that record the shakes they are sent,
// a switchable online game, and look-ups of the effect objects made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/cameras/CameraMessage.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace effect_gen_util_fixture {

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

class EffectGenUtilFixture : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        const std::vector<uint8_t> dds = datakit::WriteDds(datakit::DdsSpec{});
        const std::vector<uint8_t> archive =
            datakit::WriteModelArchive({{u"煙_01.dds", u"Texture", dds},
                                        {u"土砂_01.dds", u"Texture", dds},
                                        {u"血飛沫_01.dds", u"Texture", dds},
                                        {u"BloodSplash_01.dds", u"Texture", dds}});
        ASSERT_TRUE(m_dir.Write("EFFECT/BASIC.RAB", std::string(archive.begin(), archive.end())));
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
        SetGameDataLink(&m_online);
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SetGameDataLink(nullptr);
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }

    // A camera of view 0 at `at` looking along +z (far plane 1000), taken
    // into its view by one scene step.
    RecordingCamera* AddCamera(const tpk::mt::Vector& at) {
        m_scene->GetView(0).requested = {0, 0, 64, 64};
        xgs::game::SceneCamera::InitParamBase param;
        param.viewIndex = 0;
        param.world = tpk::mt::kIdentityMatrix;
        param.world.SetRow(3, at);
        param.cell = m_scene->GetCell();
        auto* camera = new RecordingCamera(param);
        m_scene->RegisterView(param.self);
        m_scene->Step(0);
        return camera;
    }

    testsupport::TempDir m_dir;
    xgs::game::System* m_scene = nullptr;
    OnlineData m_online;
};

// One frame of the scene; like the program's frame it ends when the render
// thread has run what the frame queued (the renders' property switches).
inline void Frame(xgs::game::System& scene) {
    scene.Step(0);
    xgl::gs::Device::Get().WaitIdle();
}

// The live objects of type T, in the order they were made, after a frame
// took the new ones in.
template <typename T>
std::vector<T*> LiveOf(xgs::game::System& scene) {
    Frame(scene);
    std::vector<T*> made;
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (auto* typed = dynamic_cast<T*>(object)) made.push_back(typed);
    return made;
}
inline std::vector<ParticleObject*> ParticleObjects(xgs::game::System& scene) { return LiveOf<ParticleObject>(scene); }
inline std::vector<LineParticleObject*> LineParticleObjects(xgs::game::System& scene) {
    return LiveOf<LineParticleObject>(scene);
}
// Removes every effect object made so far.
inline void ClearEffects(xgs::game::System& scene) {
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (dynamic_cast<ParticleObject*>(object) || dynamic_cast<LineParticleObject*>(object)) object->Remove();
    Frame(scene);
}

}  // namespace effect_gen_util_fixture
