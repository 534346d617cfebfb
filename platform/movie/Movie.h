#pragma once
// Our own movie session: a movie read from the caller's byte stream (custom
// read and seek, so the bytes may come from anywhere), demuxed and decoded
// with FFmpeg. Video frames become 32-bit BGRX images stored bottom-up (the
// layout a video renderer hands out); audio is resampled and played through
// the sound kit on a raw-PCM player of its own, or left out by the caller.
// A session has a presentation clock (real time, or a clock the caller
// drives) and decodes up to it whenever the caller asks for the current
// image or pumps it; with no output attached it decodes without output.
//
// One session is used by one thread (the engine's main thread); it keeps no
// threads of its own. Times in seconds unless named, sizes in pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pal::movie {

// FFmpeg is loaded when the first movie opens, never before. False (with one
// trace line naming what is missing) while its libraries cannot be loaded:
// movies then do not open.
bool LibrariesAvailable();
// Tests: the library file names to load instead (libavformat, libavcodec,
// libavutil, libswscale, libswresample; empty: the installed FFmpeg's), and
// the next movie loads them anew; sessions already open play on.
void SetLibraryNamesForTest(const std::vector<std::string>& names);

// The bytes a session reads. Read copies up to `size` bytes at the current
// position and moves past them (0 at the end, -1 on failure); Seek takes
// origin 0 (start), 1 (current) or 2 (end) and answers the new position or -1.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t Read(void* buffer, int64_t size) = 0;
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t Size() = 0;
};

enum class MediaType { Video, Audio, Other };

struct StreamDescriptor {
    int32_t index = 0;
    MediaType type = MediaType::Other;
    bool selected = true;
    int32_t width = 0, height = 0;         // video
    int32_t sampleRate = 0, channels = 0;  // audio
};

enum class EventType { TopologyReady, EndOfPresentation };

class Session {
public:
    using ClockFn = double (*)(void* user);

    // Opens the movie; null (with a trace line) when FFmpeg is missing or
    // finds none in the bytes. `contentType` ("video/mp4", ...) names the container; null
    // lets FFmpeg probe. The source must outlive the session.
    static std::unique_ptr<Session> Open(ByteSource* source, const char* contentType);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::vector<StreamDescriptor>& Streams() const { return m_streams; }
    // The movie's length in 100-nanosecond units (0 when unknown).
    uint64_t Duration() const { return m_duration; }

    // The outputs: false for a stream that cannot be decoded.
    bool AddVideoOutput(int32_t stream);
    bool AddAudioOutput(int32_t stream);
    // Takes the outputs; a TopologyReady event follows. False without one.
    bool SetTopology();
    // Plays from the current position; Stop keeps the position.
    bool Start();
    void Stop();
    // Ends the session: outputs, decoders and the demuxer go.
    void Close();
    bool IsPlaying() const { return m_playing; }

    bool NextEvent(EventType* event);
    // The presentation clock: the driven clock, or real time since Start.
    void SetClock(ClockFn clock, void* user);
    double Time() const;

    // Decodes up to the clock: video frames kept as the current image, audio
    // handed to the kit. Posts EndOfPresentation once everything is played.
    void Pump();
    // The current image (after Pump), BGRX rows bottom-up; false when no
    // frame has come yet.
    bool CurrentImage(std::vector<uint8_t>* pixels, int32_t* width, int32_t* height) const;
    int64_t VideoFramesDecoded() const { return m_framesDecoded; }
    int64_t AudioSamplesDecoded() const { return m_samplesDecoded; }

private:
    struct Impl;
    Session();
    bool DecodeStep();

    std::unique_ptr<Impl> m_impl;
    std::vector<StreamDescriptor> m_streams;
    uint64_t m_duration = 0;
    bool m_playing = false;
    bool m_ended = false;
    bool m_endPosted = false;
    int64_t m_framesDecoded = 0;
    int64_t m_samplesDecoded = 0;
    std::vector<EventType> m_events;
    ClockFn m_clock = nullptr;
    void* m_clockUser = nullptr;
    double m_startedAt = 0.0;
    double m_heldTime = 0.0;
};

}  // namespace pal::movie
