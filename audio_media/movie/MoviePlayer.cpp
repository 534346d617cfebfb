/*
 * Plays one movie at a time from a file read whole into memory. MFMoviePlayer::Open builds a chain
 * in which each link reads from the one before: file buffer, byte stream, session, outputs; Close
 * takes it down from the other end. MoviePlayer::Update drives it once a frame: the player pumps
 * its session and turns events into flag bits, and the front reads those bits to start the
 * session, notice its end or close it. The session lock covers the session and byte stream, the
 * image lock the last captured image, which CopyFrame writes into a texture.
 */
#include "audio_media/movie/MoviePlayer.h"

#include <cstring>

#include "audio_media/movie/MovieStream.h"
#include "base/fs/FileReader.h"
#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/device/Texture.h"
#include "platform/soundkit/SoundKit.h"

namespace {

// A sound device exists: the kit plays into SDL's output.
bool HasAudioDevice() { return pal::soundkit::IsInitialized() && pal::soundkit::SinkName() == "sdl"; }

}  // namespace

// The buffer at rgba must hold height rows of rowPitch bytes, with rowPitch at least width * 4; a
// mapped texture may pad its rows, so the two are kept apart. With a height of 3, source rows 0,
// 1, 2 land in rows 2, 1, 0.
void CopyBottomUpBgrxToRgba(const uint8_t* bgrx, int32_t width, int32_t height, uint8_t* rgba, uint32_t rowPitch) {
    for (int32_t row = height - 1, source = 0; row >= 0; --row, ++source) {
        const uint8_t* in = bgrx + static_cast<size_t>(source) * width * 4;
        uint8_t* out = rgba + static_cast<size_t>(row) * rowPitch;
        for (int32_t x = 0; x < width; ++x) {
            out[4 * x + 0] = in[4 * x + 2];
            out[4 * x + 1] = in[4 * x + 1];
            out[4 * x + 2] = in[4 * x + 0];
            // The fourth source byte carries no alpha, so every pixel is made opaque.
            out[4 * x + 3] = 255;
        }
    }
}

MFMoviePlayer::MFMoviePlayer() = default;

MFMoviePlayer::~MFMoviePlayer() { Close(); }

void MFMoviePlayer::SetClock(pal::movie::Session::ClockFn clock, void* user) {
    m_clock = clock;
    m_clockUser = user;
}

bool MFMoviePlayer::Open(const char16_t* path) {
    if (flags & kOpened) Close();
    m_file.Clear();
    tpk::fs::ByteFileReader* reader = tpk::fs::CreateFileReader();
    const bool read = reader && reader->Start(&m_file, path ? path : u"") && reader->Poll(0) == tpk::fs::kIoStatusDone;
    // Deleted before the result is looked at, so that success and failure both free the reader.
    delete reader;
    if (!read) {
        tpk::DebugPrint(u"MFMoviePlayer::Open: cannot read %ls\n", path ? path : u"");
        return false;
    }
    // FFmpeg is loaded here, with the first movie there is (a missing file
    // loads nothing). Without it a movie is skipped as a missing one is.
    if (!pal::movie::LibrariesAvailable()) {
        tpk::DebugPrint(u"MFMoviePlayer::Open: %ls skipped: FFmpeg is not available\n", path ? path : u"");
        m_file.Free();
        return false;
    }
    flags = 0;
    auto* binary = new CStreamBinary(m_file.Data(), static_cast<int64_t>(m_file.Count()));
    m_byteStream = new CMFByteStream(binary);
    // The source starts with a count of 1 and the byte stream added its own, so this leaves 1: the
    // stream is the sole owner, and its destructor frees the source.
    binary->Release();
    m_byteStream->Start();
    std::lock_guard<std::recursive_mutex> guard(m_sessionLock);
    m_session = pal::movie::Session::Open(m_byteStream, MovieContentType(path));
    if (!m_session) {
        tpk::DebugPrint(u"MFMoviePlayer::Open: %ls is no movie\n", path ? path : u"");
        return false;
    }
    // The clock goes in before any start, so that the session runs on it from its first moment.
    if (m_clock) m_session->SetClock(m_clock, m_clockUser);
    int32_t added = 0;
    for (const pal::movie::StreamDescriptor& stream : m_session->Streams()) {
        if (!stream.selected) continue;
        if (stream.type == pal::movie::MediaType::Audio) {
            // Without a sound device the movie plays silently.
            if (!HasAudioDevice()) continue;
            if (m_session->AddAudioOutput(stream.index)) {
                flags |= kHasAudio;
                ++added;
            }
        } else if (stream.type == pal::movie::MediaType::Video) {
            if (m_session->AddVideoOutput(stream.index)) {
                flags |= kHasVideo;
                ++added;
            }
        }
    }
    // A movie with no output would open and never become ready: a screen
    // waiting on it would wait for ever.
    if (added == 0 || !m_session->SetTopology()) {
        tpk::DebugPrint(u"MFMoviePlayer::Open: %ls has no stream to play\n", path ? path : u"");
        return false;
    }
    duration = m_session->Duration();
    flags |= kOpened;
    return true;
}

bool MFMoviePlayer::Close() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionLock);
        // The session reads through the byte stream and so must be gone before the stream is
        // deleted.
        if (m_session) {
            m_session->Close();
            m_session.reset();
        }
        if (m_byteStream) {
            m_byteStream->Close();
            delete m_byteStream;
            m_byteStream = nullptr;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_imageLock);
        m_image.clear();
        imageWidth = imageHeight = 0;
    }
    // Last, because the stream's source points into this buffer without a copy.
    m_file.Free();
    return true;
}

void MFMoviePlayer::StartSession() {
    std::lock_guard<std::recursive_mutex> guard(m_sessionLock);
    if (m_session) m_session->Start();
}

void MFMoviePlayer::StopSession() {
    std::lock_guard<std::recursive_mutex> guard(m_sessionLock);
    if (m_session) m_session->Stop();
}

// Locks are taken in the order session, then image; code that needs both must keep to it, or two
// threads could block each other. With no session this does nothing and still reports success.
bool MFMoviePlayer::Update() {
    std::lock_guard<std::recursive_mutex> guard(m_sessionLock);
    if (!m_session) return true;
    m_session->Pump();
    pal::movie::EventType event;
    while (m_session->NextEvent(&event)) {
        if (event == pal::movie::EventType::TopologyReady) {
            // The stream volume is always there; the player is ready at once.
            flags |= kReady;
        } else if (event == pal::movie::EventType::EndOfPresentation) {
            m_session->Stop();
            // Losing kPlaying is how MoviePlayer::Update learns of the end: it looks at the bit
            // right after this call and closes the movie in the same frame.
            flags = (flags & ~kPlaying) | kStopped;
        }
    }
    currentTime = static_cast<float>(m_session->Time());
    if (flags & kHasVideo) {
        std::lock_guard<std::recursive_mutex> imageGuard(m_imageLock);
        int32_t width = 0, height = 0;
        // The size changes only together with a new image; otherwise the last one stays for
        // CopyFrame.
        if (m_session->CurrentImage(&m_image, &width, &height)) {
            imageWidth = width;
            imageHeight = height;
        }
    }
    return true;
}

bool MFMoviePlayer::CopyFrame(xgl::gs::Texture* texture) {
    std::lock_guard<std::recursive_mutex> guard(m_imageLock);
    if (m_image.empty() || !texture || !texture->GetDevice() || !texture->Resource()) return false;
    pal::gpu::Context* context = texture->GetDevice()->GetImmediateContext();
    pal::gpu::Resource* resource = texture->Resource()->resource.Get();
    if (!context || !resource) return false;
    pal::gpu::MappedSubresource mapped;
    if (pal::gpu::Failed(context->Map(resource, 0, pal::gpu::MapType::Write, 0, &mapped)) || !mapped.pData) {
        return false;
    }
    CopyBottomUpBgrxToRgba(m_image.data(), imageWidth, imageHeight, static_cast<uint8_t*>(mapped.pData),
                           mapped.RowPitch);
    context->Unmap(resource, 0);
    return true;
}

MoviePlayer::~MoviePlayer() { m_player.reset(); }

int32_t MoviePlayer::Open(const char16_t* path) {
    // One movie at a time: the open one has to be closed, or run to its end, before another is
    // accepted.
    if (flags & kOpened) return -1;
    // Opening asks for the start as well; Update carries it out once the player is ready. When the
    // open fails kOpened stays clear, so Update answers -2 and a new Open is let in.
    flags = kStartRequested;
    m_player = std::make_unique<MFMoviePlayer>();
    if (m_clock) m_player->SetClock(m_clock, m_clockUser);
    if (!m_player->Open(path)) return -2;
    flags |= kOpened;
    return 0;
}

void MoviePlayer::Close() {
    if (m_player) m_player->Close();
    m_player.reset();
    // Nothing is open, starting, playing or stopping any more: a playing bit
    // left behind by a stop would make every later movie look busy.
    flags = kReady;
}

int32_t MoviePlayer::Update() {
    if (!(flags & kOpened)) return -2;
    if (!m_player->Update()) return -1;
    // The two classes give equal names different values (kPlaying is 4 in the player and 8 here),
    // so bits are carried over one by one and the words must not be mixed.
    if (m_player->flags & MFMoviePlayer::kReady) flags |= kReady;
    if (flags & kPlaying) {
        if (!(m_player->flags & MFMoviePlayer::kPlaying)) {
            // Close destroys the player, so m_player must not be used after it.
            Close();
        } else if (flags & kStopRequested) {
            if ((m_player->flags & MFMoviePlayer::kOpened) && (m_player->flags & MFMoviePlayer::kPlaying)) {
                m_player->StopSession();
                m_player->flags = (m_player->flags & ~MFMoviePlayer::kPlaying) | MFMoviePlayer::kStopped;
            }
            Close();
        }
    } else if ((flags & kReady) && (flags & kStartRequested)) {
        if ((m_player->flags & MFMoviePlayer::kOpened) && !(m_player->flags & MFMoviePlayer::kStopped)) {
            m_player->StartSession();
            // StartSession changes no flags, so the playing bit is set here; without it the next
            // update would take the movie for ended and close it.
            m_player->flags = (m_player->flags & ~MFMoviePlayer::kStopped) | MFMoviePlayer::kPlaying;
        }
        // A normal run goes from 5 (opened, start requested) to 7 once ready, then to 9 (opened,
        // playing) here. The next update adds kReady again, giving 11, and the close at the end
        // leaves 2.
        flags = (flags & ~(kReady | kStartRequested)) | kPlaying;
    }
    return 0;
}
