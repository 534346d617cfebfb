#pragma once
// The audio layer on the sample data: the sample data set written into a
// temporary folder that becomes the working folder, the program's path
// mappings and game file system over it, the audio system with the kit in
// the user thread model and the capture sink, and (optionally) the sound
// controller with its banks. Scene cameras for listeners come from the real
// scene system.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "platform/soundkit/SoundKit.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace soundtest {

// A scene camera at a position, looking along a world direction (+Z turned
// by yaw radians about +Y).
class Camera : public xgs::game::SceneCamera {
public:
    explicit Camera(InitParamBase& param) : SceneCamera(param) {}

    static Camera* Make(xgs::game::System& scene, uint32_t view, tpk::mt::Vector at, float yaw = 0.0f) {
        InitParamBase param;
        param.viewIndex = view;
        param.world = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::RotateY(param.world, yaw);
        param.world.SetRow(3, {at.x, at.y, at.z, 1.0f});
        param.cell = scene.GetCell();
        auto* camera = new Camera(param);
        scene.RegisterView(param.self);
        return camera;
    }
};

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override { SetUpAudio(true); }
    void TearDown() override { TearDownAudio(); }

    void SetUpAudio(bool controller) {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());
        audio::System::OverrideKitOutput(pal::soundkit::kThreadModelUser, pal::soundkit::Sink::Capture);
        m_system = audio::System::CreateInstance();
        if (controller) {
            m_controller = audio::SoundController::CreateInstance();
        } else {
            m_system->Initialize(audio::SoundController::kSettingsPath);
            m_system->AddPathConverter(std::make_shared<audio::SoundBank::DefaultPathConverter>());
        }
    }
    void TearDownAudio() {
        audio::SoundController::DestroyInstance();
        audio::System::DestroyInstance();
        audio::System::ClearKitOutputOverride();
        xgs::game::System::DestroyInstance();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    // Makes the scene system (empty views) when a test needs listeners.
    xgs::game::System& Scene() {
        if (!xgs::game::System::GetInstance()) {
            xgs::game::System::CreateInstance();
            xgs::game::System::GetInstance()->BeginScene();
        }
        return *xgs::game::System::GetInstance();
    }

    // Renders `frames` frames and gives the energy of the left (L + Ls) and
    // right (R + Rs) sides of the 5.1 capture.
    static void Render(size_t frames, double* left, double* right) {
        pal::soundkit::RenderCapture(frames);
        const std::vector<float> mix = pal::soundkit::TakeCapture();
        double l = 0, r = 0;
        for (size_t i = 0; i + 6 <= mix.size(); i += 6) {
            l += mix[i] * double(mix[i]) + mix[i + 4] * double(mix[i + 4]);
            r += mix[i + 1] * double(mix[i + 1]) + mix[i + 5] * double(mix[i + 5]);
        }
        if (left) *left = l;
        if (right) *right = r;
    }
    // Energy of every channel of the capture.
    static double Energy(size_t frames) {
        pal::soundkit::RenderCapture(frames);
        double e = 0;
        for (float v : pal::soundkit::TakeCapture()) e += v * double(v);
        return e;
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    audio::System* m_system = nullptr;
    audio::SoundController* m_controller = nullptr;
};

}  // namespace soundtest
