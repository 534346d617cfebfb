/*
 * Plays a movie from a ByteSource: FFmpeg demuxes and decodes it, video becomes 32-bit images that
 * the caller fetches, and audio goes to a SoundKit player. The expected order is Open,
 * AddVideoOutput or AddAudioOutput, SetTopology, Start, then regular Pump calls, with CurrentImage
 * and NextEvent picking up the results. Pump compares the movie clock with the time of the pending
 * frame and runs DecodeStep until that frame lies in the future or the data end. The FFmpeg and
 * sound objects live in Session::Impl, whose Release frees them on Close and again, harmlessly, on
 * destruction.
 */
#include "platform/movie/Movie.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/movie/FfmpegLibrary.h"
#include "platform/os/TraceLine.h"
#include "platform/soundkit/SoundKit.h"

namespace pal::movie {

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Shared by the resampler, the voice pool and the player. Raw samples carry no rate of their own,
// so a mismatch would change pitch and speed.
constexpr int32_t kAudioRate = 48000;
// The kit's pool identifier for movie sound; no other player asks for it.
constexpr uint32_t kMoviePool = 0x4D56;
// Audio is decoded at most this far ahead of the clock.
constexpr double kAudioLead = 0.5;
// A pump stops after this many decoding steps, whatever the data say.
constexpr int kMaxStepsPerPump = 20000;

// The FFmpeg table, set by the first Open that finds it; every session's
// calls go through it (a session exists only once it is set).
const FfmpegLibrary* g_ff = nullptr;

// FFmpeg's levels grow with verbosity, so this keeps errors and worse. Lines longer than 399
// characters are cut, and the final newline is dropped.
void FfmpegLog(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[400];
    std::vsnprintf(line, sizeof(line), format, args);
    const size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
    Trace("Movie (FFmpeg): %s", line);
}

// Translates the source's results for FFmpeg, which expects AVERROR_EOF and not 0 at the end of
// the data.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const int64_t n = static_cast<ByteSource*>(opaque)->Read(buffer, size);
    if (n < 0) return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
    ByteSource* source = static_cast<ByteSource*>(opaque);
    // AVSEEK_SIZE asks for the length of the stream and must not move the position. AVSEEK_FORCE
    // is only a hint, so it is masked off below.
    if (whence & AVSEEK_SIZE) return source->Size();
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: return source->Seek(offset, 0);
        case SEEK_CUR: return source->Seek(offset, 1);
        case SEEK_END: return source->Seek(offset, 2);
        default: return -1;
    }
}

// Maps a content type to an FFmpeg demuxer name. Null, for a missing or unlisted type, makes Open
// leave the choice to FFmpeg's probing.
const char* FormatName(const char* contentType) {
    if (!contentType) return nullptr;
    if (std::strcmp(contentType, "video/mp4") == 0) return "mp4";
    if (std::strcmp(contentType, "video/x-ms-wmv") == 0) return "asf";
    if (std::strcmp(contentType, "video/x-msvideo") == 0) return "avi";
    return nullptr;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct Session::Impl {
    // Borrowed, never deleted here. FFmpeg reads through it, so it must outlive the decoding.
    ByteSource* source = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // stream stays -1 until a decoder is opened, so no packet matches it. flushed is set once the
    // decoder was told that no more packets come, drained once it has returned its last frame.
    struct Decoder {
        int32_t stream = -1;
        AVCodecContext* codec = nullptr;
        bool flushed = false;
        bool drained = false;
    };
    Decoder video, audio;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    bool demuxEnded = false;
    bool topology = false;
    // The next frame to show and the one shown.
    std::vector<uint8_t> pending, current;
    double pendingTime = 0.0;
    bool hasPending = false, hasCurrent = false;
    int32_t width = 0, height = 0;
    // Time in seconds at which the last decoded audio frame ends.
    double audioTime = 0.0;
    std::vector<int16_t> samples;
    soundkit::VoicePool* pool = nullptr;
    soundkit::Player* player = nullptr;
    int32_t playback = -1;

    ~Impl() { Release(); }

    // Can run more than once, because each pointer is null after it is freed. The player goes
    // before the pool it draws its voice from.
    void Release() {
        if (player) {
            soundkit::DestroyPlayer(player);
            player = nullptr;
        }
        if (pool) {
            soundkit::FreeVoicePool(pool);
            pool = nullptr;
        }
        playback = -1;
        g_ff->sws_freeContext(sws);
        sws = nullptr;
        g_ff->swr_free(&swr);
        g_ff->avcodec_free_context(&video.codec);
        g_ff->avcodec_free_context(&audio.codec);
        g_ff->av_frame_free(&frame);
        g_ff->av_packet_free(&packet);
        // The format context does not own the custom I/O context, so io is freed separately, and
        // only after the format context that reads through it.
        g_ff->avformat_close_input(&format);
        if (io) {
            // FFmpeg may have replaced the buffer allocated in Open, so the current one is taken
            // from io. avio_context_free does not free it.
            g_ff->av_freep(&io->buffer);
            g_ff->avio_context_free(&io);
        }
    }

    // Fills *decoder only when everything has succeeded, so a failed attempt leaves it empty and
    // another can follow.
    bool OpenDecoder(int32_t stream, Decoder* decoder) {
        if (!format || stream < 0 || stream >= static_cast<int32_t>(format->nb_streams)) return false;
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        const AVCodec* codec = g_ff->avcodec_find_decoder(parameters->codec_id);
        if (!codec) return false;
        AVCodecContext* context = g_ff->avcodec_alloc_context3(codec);
        if (!context) return false;
        // One thread keeps decoding on the calling thread.
        context->thread_count = 1;
        if (g_ff->avcodec_parameters_to_context(context, parameters) < 0 || g_ff->avcodec_open2(context, codec, nullptr) < 0) {
            g_ff->avcodec_free_context(&context);
            return false;
        }
        decoder->stream = stream;
        decoder->codec = context;
        return true;
    }

    // Converts a stream timestamp to seconds from the start of the stream. With a time base of
    // 1/90000, start 3000 and pts 48000, the result is 45000/90000 = 0.5. A missing timestamp
    // gives 0.
    double Seconds(int32_t stream, int64_t pts) const {
        const AVStream* s = format->streams[stream];
        const int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        if (pts == AV_NOPTS_VALUE) return 0.0;
        return static_cast<double>(pts - start) * av_q2d(s->time_base);
    }

    // Converts the decoded frame to BGR0, four bytes per pixel, and makes it the pending one.
    // Frames with an empty side or one above 8192 are dropped, which also bounds the allocation.
    void TakeVideoFrame() {
        const int32_t w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
        // Returns the same context while size and format stay the same and replaces it when they
        // change, so the result must be stored back.
        sws = g_ff->sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGR0,
                                   SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws) return;
        pending.assign(static_cast<size_t>(w) * h * 4, 0);
        // Rows go in from the bottom: the image is stored bottom-up.
        uint8_t* rows[4] = {pending.data() + static_cast<size_t>(h - 1) * w * 4, nullptr, nullptr, nullptr};
        // A negative stride makes sws_scale walk upwards. For a 4x3 image the first row is written
        // at byte 32, the next at 16, the last at 0.
        const int strides[4] = {-w * 4, 0, 0, 0};
        g_ff->sws_scale(sws, frame->data, frame->linesize, 0, h, rows, strides);
        width = w;
        height = h;
        pendingTime = Seconds(video.stream, frame->best_effort_timestamp);
        hasPending = true;
    }

    // Resamples the frame to mono 16-bit at kAudioRate and adds the number of output samples to
    // *decoded. The resampler is made at the first frame, from the format the decoder then
    // reports.
    void TakeAudioFrame(int64_t* decoded) {
        if (!swr) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            if (g_ff->swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, kAudioRate, &audio.codec->ch_layout,
                                    audio.codec->sample_fmt, audio.codec->sample_rate, 0, nullptr) < 0 ||
                g_ff->swr_init(swr) < 0) {
                // Freed so that the next frame starts from a null swr and not from a
                // half-initialised one.
                g_ff->swr_free(&swr);
                return;
            }
        }
        // An upper bound that includes samples held back inside the resampler; swr_convert returns
        // the number really written.
        const int out = g_ff->swr_get_out_samples(swr, frame->nb_samples);
        if (out <= 0) return;
        samples.resize(static_cast<size_t>(out));
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        const int n = g_ff->swr_convert(swr, planes, out, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n <= 0) return;
        *decoded += n;
        // The length is counted in input samples, hence the decoder's rate: 1024 samples at 44100
        // Hz add about 0.023 s.
        audioTime = Seconds(audio.stream, frame->best_effort_timestamp) +
                    static_cast<double>(frame->nb_samples) / std::max(audio.codec->sample_rate, 1);
        if (player && playback >= 0) soundkit::SetData(player, samples.data(), static_cast<size_t>(n));
    }
};

Session::Session() : m_impl(std::make_unique<Impl>()) {}

Session::~Session() { Close(); }

// Returns null on failure. From the creation of the session on, its destructor frees whatever was
// already allocated, so the early returns below need no cleanup of their own.
std::unique_ptr<Session> Session::Open(ByteSource* source, const char* contentType) {
    g_ff = Ffmpeg();
    if (!g_ff) {
        Trace("Movie::Open: no FFmpeg to open the movie with");
        return nullptr;
    }
    g_ff->av_log_set_callback(&FfmpegLog);
    if (!source) return nullptr;
    std::unique_ptr<Session> session(new Session());
    Impl& s = *session->m_impl;
    s.source = source;
    uint8_t* buffer = static_cast<uint8_t*>(g_ff->av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    s.io = g_ff->avio_alloc_context(buffer, kIoBufferSize, 0, source, &ReadPacket, nullptr, &SeekStream);
    if (!s.io) {
        // The buffer belongs to io only once that exists; until then it is freed by hand.
        g_ff->av_free(buffer);
        return nullptr;
    }
    s.format = g_ff->avformat_alloc_context();
    if (!s.format) return nullptr;
    s.format->pb = s.io;
    // Tells FFmpeg that pb was supplied by the caller and must not be closed with the format
    // context.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const char* name = FormatName(contentType);
    const AVInputFormat* input = name ? g_ff->av_find_input_format(name) : nullptr;
    if (g_ff->avformat_open_input(&s.format, nullptr, input, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        Trace("Movie::Open: the bytes are no movie FFmpeg can open");
        return nullptr;
    }
    if (g_ff->avformat_find_stream_info(s.format, nullptr) < 0) {
        Trace("Movie::Open: no stream information in the movie");
        return nullptr;
    }
    s.packet = g_ff->av_packet_alloc();
    s.frame = g_ff->av_frame_alloc();
    if (!s.packet || !s.frame) return nullptr;
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        const AVCodecParameters* p = s.format->streams[i]->codecpar;
        StreamDescriptor d;
        d.index = static_cast<int32_t>(i);
        d.type = p->codec_type == AVMEDIA_TYPE_VIDEO   ? MediaType::Video
                 : p->codec_type == AVMEDIA_TYPE_AUDIO ? MediaType::Audio
                                                       : MediaType::Other;
        // An attached picture, such as cover art, is listed as a video stream but not selected.
        d.selected = !(s.format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC);
        d.width = p->width;
        d.height = p->height;
        d.sampleRate = p->sample_rate;
        d.channels = p->ch_layout.nb_channels;
        session->m_streams.push_back(d);
    }
    if (s.format->duration > 0) {
        // FFmpeg counts microseconds, m_duration units of 100 ns: 2.5 s is 2500000 here and
        // becomes 25000000. An unknown duration is not positive and leaves the field alone.
        session->m_duration = static_cast<uint64_t>(s.format->duration) * 10000000ull / AV_TIME_BASE;
    }
    return session;
}

// Accepts one video stream, and only before SetTopology.
bool Session::AddVideoOutput(int32_t stream) {
    Impl& s = *m_impl;
    if (s.topology || s.video.codec || stream < 0 || stream >= static_cast<int32_t>(m_streams.size()) ||
        m_streams[static_cast<size_t>(stream)].type != MediaType::Video) {
        return false;
    }
    return s.OpenDecoder(stream, &s.video);
}

bool Session::AddAudioOutput(int32_t stream) {
    Impl& s = *m_impl;
    if (s.topology || s.audio.codec || stream < 0 || stream >= static_cast<int32_t>(m_streams.size()) ||
        m_streams[static_cast<size_t>(stream)].type != MediaType::Audio) {
        return false;
    }
    if (!s.OpenDecoder(stream, &s.audio)) return false;
    // Without an initialised sound kit the audio is still decoded and timed, but there is no
    // player to hear it through.
    if (soundkit::IsInitialized()) {
        soundkit::VoicePoolConfig config;
        config.identifier = kMoviePool;
        config.numVoices = 1;
        config.maxChannels = 1;
        config.maxSamplingRate = kAudioRate;
        // The pool comes first, since the player finds it by its identifier.
        s.pool = soundkit::AllocateRawPcmVoicePool(config);
        s.player = soundkit::CreatePlayer({kMoviePool});
        soundkit::SetFormat(s.player, soundkit::VoiceFormat::RawPcm);
        soundkit::SetSamplingRate(s.player, kAudioRate);
    }
    return true;
}

// Closes the choice of outputs, of which there must be at least one, and lets Start succeed.
bool Session::SetTopology() {
    Impl& s = *m_impl;
    if (!s.video.codec && !s.audio.codec) return false;
    s.topology = true;
    m_events.push_back(EventType::TopologyReady);
    return true;
}

bool Session::Start() {
    if (!m_impl->topology) return false;
    if (m_playing) return true;
    m_playing = true;
    m_startedAt = SteadySeconds();
    Impl& s = *m_impl;
    if (s.player && s.playback < 0) s.playback = soundkit::Start(s.player);
    return true;
}

void Session::Stop() {
    if (!m_playing) return;
    // Must be read before m_playing is cleared, as Time() adds the running part only while
    // playing. Stopped at 3 s and started again, the session's own clock reads 5 s two seconds
    // later.
    m_heldTime = Time();
    m_playing = false;
    Impl& s = *m_impl;
    if (s.playback >= 0) soundkit::StopPlaybackWithoutReleaseTime(s.playback);
    s.playback = -1;
}

void Session::Close() {
    // Playback is stopped first, while the player still exists.
    Stop();
    if (m_impl) m_impl->Release();
    m_events.clear();
}

bool Session::NextEvent(EventType* event) {
    if (m_events.empty()) return false;
    *event = m_events.front();
    m_events.erase(m_events.begin());
    return true;
}

void Session::SetClock(ClockFn clock, void* user) {
    m_clock = clock;
    m_clockUser = user;
}

// A clock set by the caller takes over completely; without one, time is what was held at the last
// Stop plus the time since Start.
double Session::Time() const {
    if (m_clock) return m_clock(m_clockUser);
    return m_playing ? m_heldTime + (SteadySeconds() - m_startedAt) : m_heldTime;
}

// Does one unit of work: takes one frame, reads one packet or flushes the decoders. False means
// that nothing is left to decode. Frames are taken before packets are read because a full decoder
// refuses further packets.
bool Session::DecodeStep() {
    Impl& s = *m_impl;
    if (!s.format) return false;
    // Frames the decoders hold come first.
    if (s.video.codec && !s.video.drained && !s.hasPending) {
        const int r = g_ff->avcodec_receive_frame(s.video.codec, s.frame);
        if (r == 0) {
            s.TakeVideoFrame();
            ++m_framesDecoded;
            g_ff->av_frame_unref(s.frame);
            return true;
        }
        if (r == AVERROR_EOF) s.video.drained = true;
    }
    if (s.audio.codec && !s.audio.drained) {
        const int r = g_ff->avcodec_receive_frame(s.audio.codec, s.frame);
        if (r == 0) {
            s.TakeAudioFrame(&m_samplesDecoded);
            g_ff->av_frame_unref(s.frame);
            return true;
        }
        if (r == AVERROR_EOF) s.audio.drained = true;
    }
    if (s.demuxEnded) {
        bool flushed = false;
        for (Impl::Decoder* d : {&s.video, &s.audio}) {
            if (d->codec && !d->flushed) {
                // A null packet switches the decoder to draining: it then returns its remaining
                // frames and after them AVERROR_EOF.
                g_ff->avcodec_send_packet(d->codec, nullptr);
                d->flushed = true;
                flushed = true;
            }
        }
        if (flushed) return true;
        const bool videoDone = !s.video.codec || s.video.drained;
        const bool audioDone = !s.audio.codec || s.audio.drained;
        return !(videoDone && audioDone);
    }
    // A read error is treated like the end of the movie, so frames already in the decoders are
    // still delivered.
    if (g_ff->av_read_frame(s.format, s.packet) < 0) {
        s.demuxEnded = true;
        return true;
    }
    Impl::Decoder* target = s.packet->stream_index == s.video.stream   ? &s.video
                            : s.packet->stream_index == s.audio.stream ? &s.audio
                                                                       : nullptr;
    if (target && target->codec) g_ff->avcodec_send_packet(target->codec, s.packet);
    // Needed for unused streams too, as the packet's data would otherwise stay referenced.
    g_ff->av_packet_unref(s.packet);
    return true;
}

// Brings picture and sound up to the clock, which is read once so that all steps compare with the
// same time. With now at 1.0 and frames at 0.94, 0.98 and 1.02, the first two become current in
// turn, 0.98 stays on show and 1.02 remains pending.
void Session::Pump() {
    Impl& s = *m_impl;
    if (!m_playing || !s.format) return;
    const double now = Time();
    for (int step = 0; step < kMaxStepsPerPump; ++step) {
        if (s.hasPending && s.pendingTime <= now) {
            s.current.swap(s.pending);
            s.hasPending = false;
            s.hasCurrent = true;
            continue;
        }
        if (s.hasPending) break;  // the next frame is for later
        // Without video no pending frame ends the loop, so the audio lead does. With video, audio
        // is decoded as its packets turn up between the video packets.
        if (s.audio.codec && !s.video.codec && s.audioTime > now + kAudioLead) break;
        if (!DecodeStep()) {
            m_ended = true;
            break;
        }
    }
    // Posted once, after the last frame has become current; later pumps find m_endPosted set.
    if (m_ended && !s.hasPending && !m_endPosted) {
        m_endPosted = true;
        m_events.push_back(EventType::EndOfPresentation);
    }
}

// Copies the image on show, rows bottom-up. False, with the outputs untouched, until a first frame
// has come due.
bool Session::CurrentImage(std::vector<uint8_t>* pixels, int32_t* width, int32_t* height) const {
    const Impl& s = *m_impl;
    if (!s.hasCurrent) return false;
    *pixels = s.current;
    *width = s.width;
    *height = s.height;
    return true;
}

}  // namespace pal::movie
