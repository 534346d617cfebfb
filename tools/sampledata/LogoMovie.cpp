/*
 * Encodes the logo frames and a generated 440 Hz tone into an MP4 held in memory. LogoMovie opens
 * both encoders, attaches a MemoryFile to the muxer through write and seek callbacks, and writes
 * the header before the first packet. Each frame is then sent to its encoder, and Drain moves the
 * finished packets on to the muxer. The video runs to its end before the audio starts, and the
 * trailer and a final flush complete the bytes. One Encoder owns the FFmpeg objects, so an early
 * return releases whatever exists by then.
 */
#include "tools/sampledata/LogoMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "tools/sampledata/MovieData.h"

namespace sampledata {

namespace {

constexpr int32_t kAudioRate = 48000;

// The output file in memory; the MP4 muxer seeks back to patch sizes.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    int64_t position = 0;

    // Writes at the current position, overwriting old bytes or growing the vector. With 100 bytes
    // held and the position at 90, a write of 20 grows it to 110. After a seek past the end, the
    // resize fills the gap with zeros.
    static int Write(void* opaque, uint8_t* data, int size) {
        auto* f = static_cast<MemoryFile*>(opaque);
        const size_t end = static_cast<size_t>(f->position) + static_cast<size_t>(size);
        if (f->bytes.size() < end) f->bytes.resize(end);
        std::memcpy(f->bytes.data() + f->position, data, static_cast<size_t>(size));
        f->position += size;
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* f = static_cast<MemoryFile*>(opaque);
        // A size query reports the length and must leave the position alone.
        if (whence & AVSEEK_SIZE) return static_cast<int64_t>(f->bytes.size());
        const int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? f->position
                             : (whence & ~AVSEEK_FORCE) == SEEK_END ? static_cast<int64_t>(f->bytes.size())
                                                                    : 0;
        if (base + offset < 0) return -1;
        f->position = base + offset;
        return f->position;
    }
};

// Everything the encoder makes, freed in one place.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    MemoryFile file;

    ~Encoder() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) avformat_free_context(format);
        if (io) {
            // FFmpeg may have replaced the buffer it was given, so the one io holds now is freed,
            // not the pointer first allocated. Freeing the format context leaves a caller-supplied
            // io alone, hence this separate step.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Takes packets until the encoder wants more input (EAGAIN) or is fully flushed (EOF); both
    // count as success. The interleaved write takes over the packet's reference and leaves it
    // blank, so one packet serves every round.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

// Needs e.format to be set already, because the container decides the header flag. The caller owns
// the returned context; null means the encoder is missing or would not open.
AVCodecContext* OpenEncoder(AVCodecID id, Encoder& e, bool audio) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    // One thread keeps the output independent of the machine's core count.
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // MP4 stores the codec setup data in its header rather than in the stream, and the encoder
    // must know this before it is opened.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (audio) {
        c->sample_rate = kAudioRate;
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&c->ch_layout, &mono);
        c->bit_rate = 64000;
        c->time_base = {1, kAudioRate};
    } else {
        c->width = kLogoWidth;
        c->height = kLogoHeight;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, kLogoFramesPerSecond};
        c->framerate = {kLogoFramesPerSecond, 1};
        c->gop_size = kLogoFramesPerSecond;
        c->max_b_frames = 0;
        // A fine, fixed quantiser: the first frame decodes close to the picture.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // The quality is given in lambda units: quantiser 2 becomes 118 * 2 = 236.
        c->global_quality = FF_QP2LAMBDA * 2;
    }
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

}  // namespace

std::vector<uint8_t> LogoMovie() {
    // The encoders' statistics are not the builder's business.
    av_log_set_level(AV_LOG_ERROR);
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mp4", nullptr) < 0 || !e.format) {
        tpk::DebugPrint("LogoMovie: no MP4 muxer\n");
        return {};
    }
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    e.video = OpenEncoder(AV_CODEC_ID_MPEG4, e, false);
    e.audio = OpenEncoder(AV_CODEC_ID_AAC, e, true);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.video || !e.audio || !e.frame || !e.packet) {
        tpk::DebugPrint("LogoMovie: the MPEG-4 or AAC encoder is missing\n");
        return {};
    }
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.audioStream = avformat_new_stream(e.format, nullptr);
    if (!e.videoStream || !e.audioStream ||
        avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0 ||
        avcodec_parameters_from_context(e.audioStream->codecpar, e.audio) < 0) {
        return {};
    }
    // Only a request: writing the header may choose another time base, which is why Drain rescales
    // every packet's timestamps.
    e.videoStream->time_base = e.video->time_base;
    e.audioStream->time_base = e.audio->time_base;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(32768));
    e.io = avio_alloc_context(buffer, 32768, 1, &e.file, nullptr, &MemoryFile::Write, &MemoryFile::Seek);
    if (!e.io) {
        av_free(buffer);
        return {};
    }
    e.format->pb = e.io;
    if (avformat_write_header(e.format, nullptr) < 0) return {};

    // The size stays the same; only RGBA is converted to YUV 4:2:0.
    e.sws = sws_getContext(kLogoWidth, kLogoHeight, AV_PIX_FMT_RGBA, kLogoWidth, kLogoHeight, AV_PIX_FMT_YUV420P,
                           SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!e.sws) return {};
    for (int32_t i = 0; i < kLogoFrames; ++i) {
        // The encoder may still hold a reference to the last picture, so each frame gets a fresh
        // buffer instead of overwriting the old one.
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = kLogoWidth;
        e.frame->height = kLogoHeight;
        if (av_frame_get_buffer(e.frame, 0) < 0) return {};
        const std::vector<uint8_t> rgba = LogoFrame(i);
        const uint8_t* source[1] = {rgba.data()};
        const int strides[1] = {kLogoWidth * 4};
        sws_scale(e.sws, source, strides, 0, kLogoHeight, e.frame->data, e.frame->linesize);
        e.frame->pts = i;
        if (avcodec_send_frame(e.video, e.frame) < 0 || !e.Drain(e.video, e.videoStream)) return {};
    }
    // A null frame starts the flush; Drain then collects the delayed packets up to EOF.
    avcodec_send_frame(e.video, nullptr);
    if (!e.Drain(e.video, e.videoStream)) return {};

    // Samples lasting as long as the video. Multiplying before dividing keeps the precision of the
    // integer arithmetic.
    const int32_t total = kAudioRate * kLogoFrames / kLogoFramesPerSecond;
    const int32_t frameSize = e.audio->frame_size > 0 ? e.audio->frame_size : 1024;
    for (int32_t at = 0; at < total; at += frameSize) {
        av_frame_unref(e.frame);
        e.frame->format = AV_SAMPLE_FMT_FLTP;
        // The last frame carries only the samples that remain, so the tone does not outlast the
        // total.
        e.frame->nb_samples = std::min(frameSize, total - at);
        e.frame->sample_rate = kAudioRate;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&e.frame->ch_layout, &mono);
        if (av_frame_get_buffer(e.frame, 0) < 0) return {};
        float* samples = reinterpret_cast<float*>(e.frame->data[0]);
        for (int32_t i = 0; i < e.frame->nb_samples; ++i) {
            // The phase comes from the absolute sample index at + i, so the sine continues without
            // a click from one frame to the next.
            samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * (at + i) / kAudioRate));
        }
        // Timestamps count samples: with frames of 1024, the second starts at 1024 / 48000, about
        // 21 ms.
        e.frame->pts = at;
        if (avcodec_send_frame(e.audio, e.frame) < 0 || !e.Drain(e.audio, e.audioStream)) return {};
    }
    avcodec_send_frame(e.audio, nullptr);
    if (!e.Drain(e.audio, e.audioStream)) return {};
    if (av_write_trailer(e.format) < 0) return {};
    // Bytes still in the I/O buffer reach the MemoryFile only here, so the flush must precede the
    // copy.
    avio_flush(e.io);
    return e.file.bytes;
}

}  // namespace sampledata
