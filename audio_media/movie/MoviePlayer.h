#pragma once
// Movie playback. MFMoviePlayer owns one presentation: the whole movie file
// read through the game's file system, a movie session over it (video to an
// image the screen copies into a texture, audio to the sound kit when there
// is a device), and the session's events. MoviePlayer is the process-wide
// front with its small start/stop state machine, driven once a frame by the
// screen that shows the movie.
//
// Main thread only (the session keeps no threads; the byte stream's reader
// thread serves asynchronous reads nobody on the main path makes). The image
// lock guards the captured image between capture and copy. Sizes in pixels,
// times in seconds, the duration in 100-nanosecond units.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "platform/movie/Movie.h"

namespace xgl::gs {
class Texture;
}

class CMFByteStream;

class MFMoviePlayer {
public:
    // Flag bits.
    static constexpr int32_t kOpened = 1;
    static constexpr int32_t kReady = 2;
    static constexpr int32_t kPlaying = 4;
    static constexpr int32_t kStopped = 8;  // stopped or ended
    static constexpr int32_t kHasAudio = 0x20;
    static constexpr int32_t kHasVideo = 0x40;

    MFMoviePlayer();
    ~MFMoviePlayer();
    MFMoviePlayer(const MFMoviePlayer&) = delete;
    MFMoviePlayer& operator=(const MFMoviePlayer&) = delete;

    // False (with a trace line) when the file cannot be read, is no movie,
    // or none of its streams could be given an output.
    bool Open(const char16_t* path);
    bool Close();
    // Handles the session's events, reads the clock and captures the image.
    bool Update();
    // Starts the session from its position / stops it.
    void StartSession();
    void StopSession();
    // Copies the captured image into the texture: rows turned top-down,
    // (b, g, r, x) written as (r, g, b, 255). False without an image or a
    // texture that maps.
    bool CopyFrame(xgl::gs::Texture* texture);

    int32_t flags = 0;
    uint64_t duration = 0;
    float currentTime = 0.0f;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;

    // Tests: the session's clock instead of real time (set before Open).
    void SetClock(pal::movie::Session::ClockFn clock, void* user);
    pal::movie::Session* GetSession() const { return m_session.get(); }

private:
    tpk::ut::Buffer<uint8_t> m_file;
    std::unique_ptr<pal::movie::Session> m_session;
    CMFByteStream* m_byteStream = nullptr;
    std::vector<uint8_t> m_image;  // BGRX rows bottom-up
    std::recursive_mutex m_sessionLock;
    std::recursive_mutex m_imageLock;
    pal::movie::Session::ClockFn m_clock = nullptr;
    void* m_clockUser = nullptr;
};

// Copies a BGRX image stored bottom-up into RGBA rows top-down.
void CopyBottomUpBgrxToRgba(const uint8_t* bgrx, int32_t width, int32_t height, uint8_t* rgba, uint32_t rowPitch);

class MoviePlayer : public tpk::ut::Singleton<MoviePlayer> {
public:
    static constexpr int32_t kOpened = 1;
    static constexpr int32_t kReady = 2;
    static constexpr int32_t kStartRequested = 4;
    static constexpr int32_t kPlaying = 8;
    static constexpr int32_t kStopRequested = 0x10;

    MoviePlayer() = default;
    ~MoviePlayer() override;

    // 0 opened, -1 already open, -2 failed.
    int32_t Open(const char16_t* path);
    // 0, -1 when the player's update fails, -2 when nothing is open.
    int32_t Update();
    // Closes the movie; the flags become kReady alone.
    void Close();

    int32_t flags = 0;
    MFMoviePlayer* GetPlayer() const { return m_player.get(); }

    // Tests: the clock handed to every player opened from now on.
    void SetClock(pal::movie::Session::ClockFn clock, void* user) {
        m_clock = clock;
        m_clockUser = user;
    }

private:
    std::unique_ptr<MFMoviePlayer> m_player;
    pal::movie::Session::ClockFn m_clock = nullptr;
    void* m_clockUser = nullptr;
};
