// The program's start-up on the sample data with the audio layer's hooks:
// the audio system and the sound controller take their places in the
// start-up order, the banks load, the title music starts, and what reaches
// the capture sink is the music's own decoded samples.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/BankLibrary.h"
#include "audio_media/sound/AudioStartup.h"
#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceManager.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "platform/soundkit/SoundKit.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/hca/HcaWriter.h"

namespace {

struct Journal {
    std::vector<std::string> created, deleted;
    static void Observe(void* self, bool created, const char* name) {
        auto* j = static_cast<Journal*>(self);
        (created ? j->created : j->deleted).push_back(name);
    }
};

class StartupSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{"", "", "english"}));
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        audio::System::OverrideKitOutput(pal::soundkit::kThreadModelUser, pal::soundkit::Sink::Capture);
        audio::InstallApplicationHooks();
        xgs::SetManagerObserver(&Journal::Observe, &m_journal);
    }
    void TearDown() override {
        xgs::SetManagerObserver(nullptr, nullptr);
        audio::RemoveApplicationHooks();
        audio::System::ClearKitOutputOverride();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        pal::store::Shutdown();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    Journal m_journal;
    testsupport::FakeFrameClock m_clock;
};

// The title music of the bank in the data folder, as the data kit decodes it
// (stereo, interleaved). Read from the folder the program played it from,
// not built again: building the set's sound banks is the costly part of the
// set.
std::vector<float> DecodedTitleMusic(const std::string& dataFolder) {
    std::ifstream in(dataFolder + "/sound/pc/ZIVODED_MUSIC.AWB", std::ios::binary);
    const std::vector<uint8_t> bank((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    audio::Afs2Header header;
    uint64_t start = 0;
    uint32_t size = 0;
    if (bank.empty() || !header.Open(bank.data(), bank.size()) || !header.Find(0, nullptr, &start, &size, bank.size()))
        return {};
    return datakit::DecodeHcaForCheck(std::vector<uint8_t>(bank.begin() + start, bank.begin() + start + size));
}

TEST_F(StartupSoundTest, StartUpPlaysTheTitleMusicThroughTheKit) {
    testsupport::TraceCapture trace;
    {
        xgs::Application::Options options;
        options.clock = &m_clock;
        options.headless = true;
        options.commandLine = u"-windowed";
        xgs::Application app(options);
        ASSERT_TRUE(app.IsStarted());
        // Their places in the order: after the controller manager, audio::System
        // then SoundController.
        const auto& created = m_journal.created;
        const auto system = std::find(created.begin(), created.end(), "audio::System");
        ASSERT_NE(system, created.end());
        ASSERT_NE(system + 1, created.end());
        EXPECT_EQ(*(system + 1), "SoundController");
        EXPECT_EQ(*(system - 1), "ControllerManager");
        EXPECT_TRUE(trace.Contains("SoundKit: output capture"));
        EXPECT_TRUE(trace.Contains("SoundController::PlayBgm::BGM_Sinkou_title 1.200000"));
        EXPECT_EQ(audio::BankLibrary::Instance().LoadedCount(), 3u);  // music, effects, voices

        audio::SoundController* controller = audio::SoundController::GetInstance();
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->bgm);
        for (int frame = 0; frame < 3; ++frame) app.RunFrame();

        // Front left and right carry the music's sides at its table volume,
        // through the mixing variant's mixer: its gains of 1 or more add
        // unscaled (1.2 plays as 1), and its first subframe has no overlap
        // to complete it.
        pal::soundkit::RenderCapture(24000);
        const std::vector<float> mix = pal::soundkit::TakeCapture();
        const std::vector<float> music = DecodedTitleMusic(m_dir.Path());
        ASSERT_GE(music.size(), 48000u);
        ASSERT_EQ(mix.size(), 24000u * 6);
        double signal = 0, error = 0;
        for (size_t f = 128; f < 24000; ++f) {
            for (int side = 0; side < 2; ++side) {
                const double want = music[2 * f + side];
                signal += want * want;
                error += (mix[6 * f + side] - want) * (mix[6 * f + side] - want);
            }
        }
        ASSERT_GT(signal, 1.0);
        EXPECT_LT(error, 1e-8 * signal);

        // An effect preset plays on top of it.
        EXPECT_TRUE(controller->PlayPresetSe(u"決定"));
        // A scene's end stops the music at once and every other sound.
        app.OnSceneEnd();
        EXPECT_FALSE(controller->bgm);
        EXPECT_EQ(audio::System::GetInstance()->LiveCount(), 0u);
    }
    const auto& deleted = m_journal.deleted;
    const auto controller = std::find(deleted.begin(), deleted.end(), "SoundController");
    ASSERT_NE(controller, deleted.end());
    ASSERT_NE(controller + 1, deleted.end());
    EXPECT_EQ(*(controller + 1), "audio::System");
    EXPECT_EQ(audio::System::GetInstance(), nullptr);
    EXPECT_FALSE(pal::soundkit::IsInitialized());
}

}  // namespace
