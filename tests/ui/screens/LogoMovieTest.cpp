// The logo movie screen over the process's movie player, the sample logo
// movie read from the sample data's archive, the player's session on a
// clock the test moves and the device on the null backend: each new frame
// goes up to the display texture once and the screen closes when the movie
// ends; a second logo while one plays closes at once and leaves it alone; a
// held skip stops the movie once and a later logo plays again; a file that
// cannot play closes the screen at once; the textures are the frame rounded
// up to multiples of 8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "audio_media/movie/MoviePlayer.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "framework/input/ControllerSystem.h"
#include "framework/input/UiInput.h"
#include "framework/ui/ScreenService.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/LogoMovie.h"
#include "tools/sampledata/MovieData.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiScreenService.h"
#include "ui/screens/UiLogoMovie.h"

namespace logo_movie_test {

class LogoMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        sampledata::UseLogoMovieEncoder(&sampledata::LogoMovie);
        ASSERT_TRUE(testsupport::WriteMovieSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());
        m_window.width = 640;
        m_window.height = 360;
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        xgl::gs::Device::SetWindow(&m_window);
        ASSERT_TRUE(xgl::gs::Device::Get().Create(xgl::gs::Device::InitParam{}));
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        m_ui = xgs::ui::System::CreateInstance();
        ASSERT_NE(m_ui, nullptr);
        m_ui->SetDefaultLayer(3);
        xgs::ui::SetScreenService(&ui::GetUiScreenService());
        m_player = MoviePlayer::CreateInstance();
        m_player->SetClock(&Clock, this);
    }
    void TearDown() override {
        if (m_ui) m_ui->Clear();
        xgs::ui::SetScreenService(nullptr);
        xgs::ui::System::DestroyInstance();
        MoviePlayer::DestroyInstance();
        xgs::controller::System::DestroyInstance();
        xgl::gs::Device::Get().Shutdown();
        xgl::gs::Device::SetWindow(nullptr);
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }
    static double Clock(void* self) { return static_cast<LogoMovieTest*>(self)->m_time; }

    // One frame as the frame loop runs it: the UI's updates, then the render
    // thread's work done. `pressed`: menu bits pressed this frame.
    void Frame(uint32_t pressed = 0, uint32_t held = 0) {
        for (xgs::UiInput::DeviceSet* set : {&m_input.mergedSet, &m_input.sets[0]}) {
            set->words[xgs::UiInput::kPressed] = pressed;
            set->words[xgs::UiInput::kHeld] = held | pressed;
        }
        m_input.anyWords[xgs::UiInput::kPressed] = pressed;
        m_ui->Update(&m_input, 1.0f / 60.0f);
        xgl::gs::Device::Get().WaitIdle();
    }
    // The screen as the script's service hands it out (the handle keeps it
    // readable after it has closed).
    struct Logo {
        tpk::ut::SmartPtr<xgs::ui::ScreenObject> handle;
        UiLogoMovie* screen = nullptr;
        explicit operator bool() const { return screen != nullptr; }
        UiLogoMovie* operator->() const { return screen; }
    };
    Logo Play(const char16_t* path = UiLogoMovie::kDefaultMovie) {
        Logo logo;
        logo.handle = xgs::ui::GetScreenService().CreateLogoMovie(path);
        logo.screen = dynamic_cast<UiLogoMovie*>(logo.handle.Get());
        EXPECT_TRUE(logo) << "the service makes the screen";
        return logo;
    }
    void NextMovieFrame() { m_time += 1.0 / sampledata::kLogoFramesPerSecond; }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    xgl::gs::DeviceWindowValues m_window;
    xgs::ui::System* m_ui = nullptr;
    xgs::UiInput m_input;
    MoviePlayer* m_player = nullptr;
    double m_time = 0.0;
};

TEST_F(LogoMovieTest, EachNewFrameGoesUpOnceAndTheScreenClosesWithTheMovie) {
    auto logo = Play();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->GetOpenResult(), 0);
    EXPECT_EQ(logo->GetKind(), ui::Base::kKindScreen);
    EXPECT_EQ(logo->GetSpaceMode(), ui::Base::kSpaceScreen);
    EXPECT_EQ(logo->GetLayer(), 3);
    EXPECT_EQ(logo->GetRect()->width, ui::GetScreenSize().width) << "the whole screen";
    Frame();
    Frame();
    ASSERT_TRUE(m_player->flags & MoviePlayer::kPlaying);
    ASSERT_EQ(logo->GetUploads(), 1) << "the first frame";
    const LogoMovieView& view = *logo->View();
    EXPECT_EQ(view.frameReady, 1);
    EXPECT_EQ(view.textureWidth, uint32_t(sampledata::kLogoWidth));
    EXPECT_EQ(view.textureHeight, uint32_t(sampledata::kLogoHeight));
    // The clock stands still: no new frame, nothing goes up.
    Frame();
    Frame();
    EXPECT_EQ(logo->GetUploads(), 1);
    int frames = 0;
    while (!logo->IsClosed() && frames < 200) {
        NextMovieFrame();
        Frame();
        ++frames;
    }
    ASSERT_TRUE(logo->IsClosed()) << "closed with the movie's end";
    // The decoder may hand two frames to one pump: at most one upload each.
    EXPECT_GT(logo->GetUploads(), sampledata::kLogoFrames / 2);
    EXPECT_LE(logo->GetUploads(), sampledata::kLogoFrames);
    EXPECT_EQ(view.creations, 1) << "one size: made once";
    EXPECT_EQ(m_player->flags, MoviePlayer::kReady);
    EXPECT_FALSE(logo->IsSkipped());
}

TEST_F(LogoMovieTest, ASecondLogoWhileOnePlaysClosesAtOnceAndLeavesTheFirstPlaying) {
    auto first = Play();
    ASSERT_TRUE(first);
    Frame();
    Frame();
    ASSERT_TRUE(m_player->flags & MoviePlayer::kPlaying);
    auto second = Play();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetOpenResult(), -1);
    EXPECT_TRUE(second->IsClosed()) << "closed in the frame it was made";
    NextMovieFrame();
    Frame();
    EXPECT_FALSE(first->IsClosed());
    EXPECT_TRUE(m_player->flags & MoviePlayer::kOpened) << "the first movie plays on";
    EXPECT_EQ(first->GetUploads(), 2);
}

TEST_F(LogoMovieTest, AHeldSkipStopsTheMovieOnceAndALaterLogoPlaysAgain) {
    struct Case {
        const char* name;
        int framesBefore;  // frames before the press (1: the movie's first frame not shown yet)
        uint32_t button;
    };
    const Case kCases[] = {{"decide while it plays", 3, xgs::kUiDecide},
                           {"cancel before the first picture", 1, xgs::kUiCancel},
                           {"menu while it plays", 2, xgs::kUiMenu}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto logo = Play();
        ASSERT_TRUE(logo);
        for (int i = 0; i < c.framesBefore; ++i) {
            if (i > 0) NextMovieFrame();
            Frame();
        }
        EXPECT_EQ(logo->GetUploads(), c.framesBefore - 1);
        Frame(c.button);
        EXPECT_TRUE(logo->IsClosed());
        EXPECT_TRUE(logo->IsSkipped());
        EXPECT_EQ(m_player->flags, MoviePlayer::kReady) << "stopped and closed, nothing left playing";
        EXPECT_EQ(m_player->GetPlayer(), nullptr);
        // Held on: nothing more happens.
        Frame(0, c.button);
        Frame(0, c.button);
        EXPECT_EQ(m_player->flags, MoviePlayer::kReady);
        auto again = Play();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetOpenResult(), 0) << "a stopped movie keeps the player busy no longer";
        again->OnCloseRequest();
        again->RequestClose();
        EXPECT_EQ(m_player->flags, MoviePlayer::kReady) << "a logo closed from outside closes its movie";
        m_ui->Clear();
    }
}

TEST_F(LogoMovieTest, AMovieThatCannotPlayClosesTheScreenAtOnce) {
    auto logo = Play(u"app:/Menu/NoSuchLogo.mp4");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->GetOpenResult(), -2);
    EXPECT_TRUE(logo->IsClosed());
    Frame();
    EXPECT_EQ(logo->GetUploads(), 0);
    MoviePlayer::DestroyInstance();
    m_player = nullptr;
    auto without = Play();
    ASSERT_TRUE(without);
    EXPECT_EQ(without->GetOpenResult(), -2) << "no movie player";
    EXPECT_TRUE(without->IsClosed());
}

TEST_F(LogoMovieTest, TheTexturesAreTheFrameRoundedUpToMultiplesOf8) {
    struct Case {
        int32_t width, height;
        uint32_t textureWidth, textureHeight;
        int32_t creations;
    };
    const Case kCases[] = {
        {1918, 1078, 1920, 1080, 1}, {1920, 1080, 1920, 1080, 1}, {1913, 1073, 1920, 1080, 1},
        {100, 50, 104, 56, 2},       {8, 8, 8, 8, 3},             {0, 72, 8, 8, 3},
    };
    LogoMovieView view;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(view.EnsureTextures(c.width, c.height), c.width > 0);
        EXPECT_EQ(view.textureWidth, c.textureWidth);
        EXPECT_EQ(view.textureHeight, c.textureHeight);
        EXPECT_EQ(view.creations, c.creations);
        EXPECT_EQ(view.display.Width(), c.textureWidth);
        EXPECT_EQ(view.upload.Height(), c.textureHeight);
    }
}

}  // namespace logo_movie_test
