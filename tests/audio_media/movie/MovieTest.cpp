// Movie playback: content types, the byte stream's reads and seeks, the
// frame copy, and the sample logo movie played through the game's file
// system by the movie player's state machine on a clock the test drives.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_media/movie/MoviePlayer.h"
#include "audio_media/movie/MovieStream.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/device/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/movie/FfmpegLibrary.h"
#include "platform/movie/Movie.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/LogoMovie.h"
#include "tools/sampledata/MovieData.h"
#include "tools/sampledata/SampleData.h"

namespace {

// These tests drive the movie code from its small parts up to full playback. Plain tests check the
// type lookup, the byte stream, the pixel copy and the library loader on data built in place. The
// fixture's tests open files through the player and then call Update repeatedly. The player reads
// its time from the fixture's m_time, so playback moves on when a test changes that value rather
// than with real time. A successful Open only requests the start; later Update calls start the
// movie, play it and close it. Once nothing is open, Update returns -2.
TEST(MovieContentType, ByTheLastExtension) {
    struct Case {
        const char16_t* path;
        const char* type;
    } const kCases[] = {
        {u"MOVIE.MP4", "video/mp4"},
        {u"app:/Menu/K9LOGO.mp4", "video/mp4"},
        {u"a\\b.Wmv", "video/x-ms-wmv"},
        {u"clip.avi", "video/x-msvideo"},
        {u"movies.mp4/intro", nullptr},
        {u"C:\\films.avi\\intro", nullptr},
        {u"intro.mkv", nullptr},
        {u"intro", nullptr},
    };
    // The type comes from the text after the last dot, in either letter case, and a dot inside a
    // folder name does not count: "movies.mp4/intro" has no extension and yields null.
    // EXPECT_STREQ accepts a null pointer on both sides, so the null rows need no special
    // handling.
    for (const Case& c : kCases) {
        const char* type = MovieContentType(c.path);
        EXPECT_STREQ(type, c.type) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    }
}

TEST(MovieByteStream, ReadsSeeksAndAsynchronousReads) {
    // Each byte holds its own index, so the content of a read shows the offset it came from.
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    auto* binary = new CStreamBinary(bytes.data(), static_cast<int64_t>(bytes.size()));
    CMFByteStream stream(binary);
    // The stream is used long after this Release, so it has to hold its own reference to the
    // binary.
    binary->Release();
    uint32_t caps = 0;
    EXPECT_EQ(stream.GetCapabilities(&caps), kStreamOk);
    EXPECT_EQ(caps, 5u);
    EXPECT_EQ(stream.GetLength(), 100);

    uint8_t buffer[16];
    uint32_t read = 0;
    ASSERT_EQ(stream.Read(buffer, 10, &read), kStreamOk);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(stream.GetCurrentPosition(), 10u);
    uint64_t position = 0;
    // The position is 10 after the read, so the target would be 105; the seek stops at the length,
    // 100.
    stream.Seek(1, 95, &position);  // from the position, beyond the end
    EXPECT_EQ(position, 100u);
    EXPECT_TRUE(stream.IsEndOfStream());
    // Reading at the end is not an error: it reports kStreamFalse and a count of zero.
    EXPECT_EQ(stream.Read(buffer, 10, &read), kStreamFalse);
    EXPECT_EQ(read, 0u);
    // Moving back to 40 clears the end state. The refused read below, which passes no count
    // pointer, must leave the position there, because the asynchronous reads are compared with the
    // bytes from 40.
    stream.SetCurrentPosition(40);
    EXPECT_FALSE(stream.IsEndOfStream());
    EXPECT_EQ(stream.Read(buffer, 10, nullptr), kStreamPointer);

    // Two reads issued before the reader thread runs read from the same place.
    struct Done {
        // Atomic because the callbacks arrive from the reader thread while the test waits.
        std::atomic<int> count{0};
        pal::os::Event all{true};
        static void Callback(MovieAsyncResult*, void* state) {
            Done* d = static_cast<Done*>(state);
            // The increment yields the new count, so just the second completion sets the event and
            // the wait covers both reads.
            if (++d->count == 2) d->all.Set();
        }
    } done;
    MovieAsyncResult first{&Done::Callback, &done}, second{&Done::Callback, &done};
    uint8_t a[8] = {}, b[8] = {};
    // Both reads are queued before Start, while the position is still 40. Neither moves it at this
    // point, which is why a and b must receive the same eight bytes.
    ASSERT_EQ(stream.BeginRead(a, 8, &first), kStreamOk);
    ASSERT_EQ(stream.BeginRead(b, 8, &second), kStreamOk);
    ASSERT_TRUE(stream.Start());
    // The wait has a limit, so a callback that never comes fails the test instead of hanging it.
    ASSERT_TRUE(done.all.Wait(10000));
    EXPECT_EQ(std::memcmp(a, bytes.data() + 40, 8), 0);
    EXPECT_EQ(std::memcmp(b, bytes.data() + 40, 8), 0);
    // EndRead hands out a result once. The first call reports the 8 bytes, and a repeat on the
    // same result gives kStreamFalse.
    EXPECT_EQ(stream.EndRead(&first, &read), kStreamOk);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(stream.EndRead(&first, &read), kStreamFalse);  // already ended
    EXPECT_EQ(stream.EndRead(&second, &read), kStreamOk);
    // Two reads of 8 bytes leave the position at 48, not 56, since both started from 40.
    EXPECT_EQ(stream.GetCurrentPosition(), 48u);
    stream.Close();
}

TEST(MovieFrameCopy, BottomUpBgrxLandsTopDownRgba) {
    // Two rows stored bottom-up: the bottom row first.
    const uint8_t bgrx[] = {
        1, 2, 3, 0, 4, 5, 6, 0,      // bottom row
        10, 20, 30, 7, 40, 50, 60, 9,  // top row
    };
    // The target pitch is 12 although two pixels fill 8 bytes, so the second row has to start at
    // byte 12. A copy that ignored the pitch would put it at byte 8.
    uint8_t rgba[2 * 12] = {};
    CopyBottomUpBgrxToRgba(bgrx, 2, 2, rgba, 12);
    // Blue and red swap, so 10, 20, 30 becomes 30, 20, 10. The fourth source byte (7 and 9 here)
    // is dropped and alpha is written as 255.
    const uint8_t top[] = {30, 20, 10, 255, 60, 50, 40, 255};
    const uint8_t bottom[] = {3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::memcmp(rgba, top, 8), 0);
    EXPECT_EQ(std::memcmp(rgba + 12, bottom, 8), 0);
}

// The sample data set as the working folder with the program's mappings and
// its game file system, so "app:/Menu/K9LOGO.mp4" comes from the archive.
class MoviePlaybackTest : public ::testing::Test {
protected:
    // The order matters: the working folder changes before the mappings and the game file system
    // are set up, and the player comes last because its movies are read through them.
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        // The set with the logo movie: the build's shared one with the movie
        // (the other shared set has none), or this binary's own copy.
        sampledata::UseLogoMovieEncoder(&sampledata::LogoMovie);
        ASSERT_TRUE(testsupport::WriteMovieSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());
        m_player = MoviePlayer::CreateInstance();
        m_player->SetClock(&Clock, this);
    }
    // Taken down in reverse order, so the player is gone before the file system it reads from. The
    // old folder is restored before m_dir is destroyed, which happens after TearDown.
    void TearDown() override {
        MoviePlayer::DestroyInstance();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }
    // Static because SetClock takes a plain function and a context pointer; the fixture itself is
    // the context. The time is in seconds.
    static double Clock(void* self) { return static_cast<MoviePlaybackTest*>(self)->m_time; }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    MoviePlayer* m_player = nullptr;
    double m_time = 0.0;
};

TEST_F(MoviePlaybackTest, TheLogoMoviePlaysToItsEndFrameByFrame) {
    ASSERT_EQ(m_player->Open(u"app:/Menu/K9LOGO.mp4"), 0);
    // A second Open while a movie is open is refused with -1, and the flags checked next show that
    // the first movie's state is untouched.
    EXPECT_EQ(m_player->Open(u"app:/Menu/K9LOGO.mp4"), -1);
    EXPECT_EQ(m_player->flags, MoviePlayer::kOpened | MoviePlayer::kStartRequested);
    MFMoviePlayer* player = m_player->GetPlayer();
    // Headless: the sound kit is down, so only the video plays.
    EXPECT_EQ(player->flags & (MFMoviePlayer::kHasVideo | MFMoviePlayer::kHasAudio), MFMoviePlayer::kHasVideo);
    // The duration counts units of 100 nanoseconds, so two seconds is about 20,000,000. The
    // tolerance allows for the container's rounding.
    EXPECT_NEAR(static_cast<double>(player->duration) / 1e7, 2.0, 0.1);

    // The update that finds the player ready starts it.
    ASSERT_EQ(m_player->Update(), 0);
    // The start request is used up by the update that acts on it, and kPlaying takes its place.
    EXPECT_EQ(m_player->flags, MoviePlayer::kOpened | MoviePlayer::kPlaying);
    EXPECT_TRUE(player->flags & MFMoviePlayer::kPlaying);
    // The clock still stands at zero, so this update works on the start of the movie. The image
    // size is checked after it.
    ASSERT_EQ(m_player->Update(), 0);
    ASSERT_EQ(player->imageWidth, sampledata::kLogoWidth);
    ASSERT_EQ(player->imageHeight, sampledata::kLogoHeight);

    // The first frame decodes close to the picture it was made from.
    std::vector<uint8_t> rgba(static_cast<size_t>(sampledata::kLogoWidth) * sampledata::kLogoHeight * 4);
    {
        xgl::gs::DeviceWindowValues window;
        window.width = 640;
        window.height = 360;
        // The null backend is chosen before the device is created, so the copy can run without a
        // graphics card.
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        xgl::gs::Device::SetWindow(&window);
        ASSERT_TRUE(xgl::gs::Device::Get().Create(xgl::gs::Device::InitParam{}));
        pal::gpu::Texture2DDesc desc{};
        desc.Width = sampledata::kLogoWidth;
        desc.Height = sampledata::kLogoHeight;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = pal::gpu::Format::R8G8B8A8_Unorm;
        desc.SampleDesc.Count = 1;
        // A staging texture with both access flags lets the frame be written by the CPU and then
        // mapped for reading.
        desc.Usage = pal::gpu::Usage::Staging;
        desc.CPUAccessFlags = pal::gpu::kCpuAccessWrite | pal::gpu::kCpuAccessRead;
        xgl::gs::Texture texture;
        ASSERT_TRUE(texture.Create(desc));
        ASSERT_TRUE(player->CopyFrame(&texture));
        pal::gpu::Context* context = xgl::gs::Device::Get().GetImmediateContext();
        pal::gpu::MappedSubresource mapped;
        ASSERT_FALSE(pal::gpu::Failed(context->Map(texture.Resource()->resource.Get(), 0, pal::gpu::MapType::Read, 0, &mapped)));
        // Rows are copied one at a time because the mapped RowPitch may be larger than the width
        // times four, while rgba is tightly packed.
        for (int32_t y = 0; y < sampledata::kLogoHeight; ++y) {
            std::memcpy(rgba.data() + static_cast<size_t>(y) * sampledata::kLogoWidth * 4,
                        static_cast<uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch,
                        static_cast<size_t>(sampledata::kLogoWidth) * 4);
        }
        context->Unmap(texture.Resource()->resource.Get(), 0);
        // The texture is released before its device shuts down, and the window pointer is cleared
        // before the local it points to goes out of scope.
        texture.Release();
        xgl::gs::Device::Get().Shutdown();
        xgl::gs::Device::SetWindow(nullptr);
    }
    const std::vector<uint8_t> picture = sampledata::LogoFrame(0);
    double total = 0;
    // Alpha must be exactly 255 and stays out of the sum. The colours may differ because the
    // movie's compression is lossy, so their mean difference, over three quarters of the bytes,
    // has to stay below 6 of 255.
    for (size_t i = 0; i < rgba.size(); ++i) {
        if (i % 4 == 3) {
            ASSERT_EQ(rgba[i], 255);
            continue;
        }
        total += std::abs(int(rgba[i]) - int(picture[i]));
    }
    EXPECT_LT(total / (rgba.size() * 3 / 4), 6.0);

    // Frame by frame to the end: every frame decodes, then the player closes.
    int updates = 0;
    int64_t frames = 0;
    // The loop ends when an update closes the movie; the limit of 200 keeps a player that never
    // finishes from looping forever.
    while ((m_player->flags & MoviePlayer::kOpened) && updates < 200) {
        m_time += 1.0 / sampledata::kLogoFramesPerSecond;
        // The count is read before Update too, because the closing update removes the player and
        // its session. In that case this value is the one left for the check after the loop.
        frames = m_player->GetPlayer()->GetSession()->VideoFramesDecoded();
        ASSERT_EQ(m_player->Update(), 0);
        if (m_player->GetPlayer()) frames = m_player->GetPlayer()->GetSession()->VideoFramesDecoded();
        ++updates;
    }
    EXPECT_LT(updates, 200);
    EXPECT_EQ(frames, sampledata::kLogoFrames);
    EXPECT_EQ(m_player->flags, MoviePlayer::kReady);
    EXPECT_EQ(m_player->Update(), -2);
}

TEST_F(MoviePlaybackTest, AButtonDuringPlayStopsAndCloses) {
    ASSERT_EQ(m_player->Open(u"app:/Menu/K9LOGO.mp4"), 0);
    m_player->Update();
    m_player->Update();
    ASSERT_TRUE(m_player->flags & MoviePlayer::kPlaying);
    // Setting the flag directly stands in for the button. The next update stops and closes in one
    // call and still returns 0; the one after it finds nothing open and returns -2.
    m_player->flags |= MoviePlayer::kStopRequested;
    EXPECT_EQ(m_player->Update(), 0);
    // Stopped is not busy: the next movie may open.
    EXPECT_EQ(m_player->flags, MoviePlayer::kReady);
    EXPECT_EQ(m_player->GetPlayer(), nullptr);
    EXPECT_EQ(m_player->Update(), -2);
}

TEST_F(MoviePlaybackTest, WithoutFfmpegTheLogoMovieIsSkippedAsAMissingFileIs) {
    testsupport::TraceCapture trace;
    std::vector<std::string> names = pal::movie::DefaultFfmpegLibraryNames();
    names[1] = "libvexara-no-such-avcodec.so";
    pal::movie::SetLibraryNamesForTest(names);
    // The destructor puts the default names back even when an assertion leaves the test early, so
    // later tests do not inherit the bad name.
    struct Restore {
        ~Restore() { pal::movie::SetLibraryNamesForTest({}); }
    } restore;
    EXPECT_EQ(m_player->Open(u"app:/Menu/K9LOGO.mp4"), -2);
    EXPECT_EQ(m_player->Update(), -2);
    EXPECT_TRUE(trace.Contains("Movie: FFmpeg cannot be loaded: libvexara-no-such-avcodec.so is missing"));
    EXPECT_TRUE(trace.Contains("MFMoviePlayer::Open: app:/Menu/K9LOGO.mp4 skipped: FFmpeg is not available"));
    // With the installed libraries the same movie opens.
    pal::movie::SetLibraryNamesForTest({});
    // The same player opens the movie after the failure, so a failed Open leaves it usable and the
    // library failure does not outlast the name change.
    EXPECT_EQ(m_player->Open(u"app:/Menu/K9LOGO.mp4"), 0);
}

TEST(MovieFfmpegLibrary, OpensTheInstalledLibrariesAndNamesWhatIsMissing) {
    const std::vector<std::string> installed = pal::movie::DefaultFfmpegLibraryNames();
    ASSERT_EQ(installed.size(), 5u);
    std::vector<std::string> noLibrary = installed;
    noLibrary[3] = "libvexara-no-such-swscale.so";
    std::vector<std::string> wrongLibrary = installed;
    wrongLibrary[0] = installed[2];  // libavutil where libavformat belongs
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool opens;
        std::string why;
    } const kCases[] = {
        {"installed", installed, true, ""},
        {"a library missing", noLibrary, false, "libvexara-no-such-swscale.so is missing ("},
        {"a function missing", wrongLibrary, false, installed[2] + " lacks avformat_alloc_context"},
        {"a short list", {installed[0]}, false, "the FFmpeg library list does not name five libraries"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        pal::movie::FfmpegLibrary table;
        std::string why;
        EXPECT_EQ(pal::movie::OpenFfmpegLibrary(c.names, &table, &why), c.opens);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It leaves room for the system loader's own wording after the bracket.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        // One function pointer serves as the sign of a filled table: it is set after a full
        // success and null after each kind of failure.
        EXPECT_EQ(table.swr_free != nullptr, c.opens);
    }
}

TEST_F(MoviePlaybackTest, FilesWithoutAPlayableStreamFailToOpen) {
    testsupport::TraceCapture trace;
    // A sound-only file: without a sound device nothing of it can play.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    const uint32_t samples = 4800;
    // The data size goes in low byte first: 4800 samples of two bytes are 9600, or 0x2580, stored
    // as 80 25 00 00.
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<uint8_t>((samples * 2) >> (8 * i)));
    for (uint32_t i = 0; i < samples; ++i) {
        const int16_t v = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        wav.push_back(static_cast<uint8_t>(v));
        wav.push_back(static_cast<uint8_t>(v >> 8));
    }
    // The RIFF size leaves out the first 8 bytes of the file. With a 44-byte header and 9600 bytes
    // of sound it is 9636, written over the four zeros at offset 4.
    const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    ASSERT_TRUE(m_dir.Write("tone.wav", wav));
    ASSERT_TRUE(m_dir.Write("junk.mp4", std::string(4000, 'x')));
    struct Case {
        const char16_t* path;
        const char* trace;
    } const kCases[] = {
        {u"tone.wav", "has no stream to play"},
        {u"junk.mp4", "is no movie"},
        {u"missing.mp4", "cannot read"},
    };
    // All three failures return the same -2, so the trace text is what tells them apart. One
    // player takes the cases in turn, so each failed Open must leave it ready for the next.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.trace);
        EXPECT_EQ(m_player->Open(c.path), -2);
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(m_player->Update(), -2);
    }
}

}  // namespace
