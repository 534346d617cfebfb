// Decoding 60 s of 48 kHz stereo HCA (384 kbps) against the system's AAC
// decoder (FFmpeg's) on the same signal, encoded by FFmpeg's AAC encoder at
// the highest rate it gives, and against a copy of the same decoded output,
// measured in the same run. Report BM_HcaDecode60sStereo / BM_AacDecode60sStereo
// in CPU time. The real-time factor is 60 s divided by the decode's time per
// iteration; the copy shows what moving the output alone costs on this
// machine. Each decoder writes planar floats: ours into the caller's planes,
// FFmpeg's into its frames, which the row leaves where they are. The
// like-for-like pair is BM_HcaDecode60sStereoInPlace / BM_AacDecode60sStereo:
// ours then decodes into one block's planes used again for every block, as a
// playing voice does, so neither row moves 23 MB of output that the other
// does not. Under load, interleave many repetitions and take the median:
//   taskset -c 12 bench_hca --benchmark_filter='InPlace|Aac' --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>
#include <vector>

#include "formats/HcaDecoder.h"
#include "tools/datakit/hca/HcaWriter.h"

namespace {

// Frames per channel: 60 * 48,000 = 2,880,000.
constexpr size_t kFrames = 60 * 48000;

// The signal, interleaved stereo.
const std::vector<float>& Signal() {
    static const std::vector<float> pcm = [] {
        // Left peaks at no more than 0.4 + 0.1 = 0.5 and right at 0.4, so neither channel clips
        // before it reaches an encoder.
        std::vector<float> out(kFrames * 2);
        for (size_t i = 0; i < kFrames; ++i) {
            out[2 * i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440.0 * i / 48000.0) +
                                            0.1 * std::sin(2 * M_PI * 3100.0 * i / 48000.0));
            out[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 660.0 * i / 48000.0));
        }
        return out;
    }();
    return pcm;
}

const std::vector<uint8_t>& Stream() {
    // Encoded once and shared by both HCA benchmarks. Only the channel count is set; the other
    // options keep their defaults.
    static const std::vector<uint8_t> stream = [] {
        datakit::HcaEncodeOptions options;
        options.channels = 2;
        return datakit::EncodeHca(Signal().data(), kFrames, options);
    }();
    return stream;
}

// The signal as AAC packets from FFmpeg's encoder asked for 384 kbps (it
// gives what it can), with the stream's configuration for the decoder.
struct AacStream {
    // One element per encoder packet, in stream order, as the decoder must be fed.
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> config;
    // Sum of the packet sizes without the configuration, from which the AAC row works out its real
    // bit rate.
    size_t bytes = 0;
};

// Encodes Signal() once. When there is no encoder or it does not open, packets stays empty, and
// the AAC benchmark takes that as its sign to report an error instead of a time.
const AacStream& Aac() {
    static const AacStream aac = [] {
        AacStream out;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!c) return out;
        // Planar float means one plane per channel, which is why the fill loop below writes
        // data[0] and data[1] separately.
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = 48000;
        c->bit_rate = 384000;
        // Has to be set before avcodec_open2: it makes the encoder put the stream's configuration
        // in extradata, which is copied right after the open, and not in the packets.
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_channel_layout_default(&c->ch_layout, 2);
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        if (avcodec_open2(c, codec, nullptr) == 0 && frame && packet) {
            out.config.assign(c->extradata, c->extradata + c->extradata_size);
            const std::vector<float>& pcm = Signal();
            // Takes packets until the encoder has no more to give for now, or for good after the
            // flush. One sent frame may yield no packet, so the count of packets does not follow
            // the count of frames.
            auto drain = [&] {
                while (avcodec_receive_packet(c, packet) == 0) {
                    out.packets.emplace_back(packet->data, packet->data + packet->size);
                    out.bytes += static_cast<size_t>(packet->size);
                    av_packet_unref(packet);
                }
            };
            int64_t pts = 0;
            // The encoder sets frame_size when it opens. With 1024 samples a frame, 2,880,000
            // frames make 2812 full ones and a last one of 512, which the min below cuts to size.
            for (size_t at = 0; at < kFrames; at += static_cast<size_t>(c->frame_size)) {
                const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(c->frame_size), kFrames - at));
                // The sample count, format and layout must be in place before av_frame_get_buffer,
                // which sizes the planes from them. They are set on each turn because
                // av_frame_unref resets the frame.
                frame->nb_samples = n;
                frame->format = c->sample_fmt;
                frame->sample_rate = c->sample_rate;
                av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
                if (av_frame_get_buffer(frame, 0) != 0) break;
                float* left = reinterpret_cast<float*>(frame->data[0]);
                float* right = reinterpret_cast<float*>(frame->data[1]);
                for (int i = 0; i < n; ++i) {
                    left[i] = pcm[2 * (at + static_cast<size_t>(i))];
                    right[i] = pcm[2 * (at + static_cast<size_t>(i)) + 1];
                }
                // Timestamps count samples, so each frame starts where the one before it ended.
                frame->pts = pts;
                pts += n;
                if (avcodec_send_frame(c, frame) != 0) break;
                av_frame_unref(frame);
                drain();
            }
            // A null frame tells the encoder that the input is over. It holds some audio back, and
            // without this and the second drain the last packets would be lost.
            avcodec_send_frame(c, nullptr);
            drain();
        }
        // Reached on failure paths too; the free functions accept a pointer that is null.
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&c);
        return out;
    }();
    return aac;
}

void BM_HcaDecode60sStereo(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
    audio::HcaHeader header;
    audio::ParseHeader(stream.data(), stream.size(), &header);
    // The loop below asks for room for a whole 1024-frame block before each call, so the planes
    // have one block to spare. If blocks come out whole, the last one starts at 2,879,488 and ends
    // at 2,880,512, past the signal but inside the planes.
    std::vector<float> left(kFrames + 1024), right(kFrames + 1024);
    for (auto _ : state) {
        // A new codec for each iteration starts the stream from its beginning with no state left
        // over; creating it is part of the measured time.
        std::unique_ptr<audio::HcaCodec> codec = audio::HcaCodec::Create(2);
        size_t position = 0;
        size_t produced = 0;
        while (!codec->HasEnded() && produced + 1024 <= left.size()) {
            // The planes move on with the output, so the blocks lie one after another in the
            // vectors.
            float* planes[2] = {left.data() + produced, right.data() + produced};
            const audio::HcaCodec::Step step = codec->Decode(stream.data() + position, stream.size() - position,
                                                             nullptr, 0, planes, 2, 1024);
            position += step.consumed;
            produced += step.produced;
            // A step that neither takes input nor gives output would repeat forever, so it ends
            // the loop.
            if (step.consumed == 0 && step.produced == 0) break;
        }
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    // 2,880,000 frames * 2 channels * 4 bytes = 23,040,000 bytes an iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrames * 2 * sizeof(float)));
    // kIsRate divides the value by the measured time: 10 iterations in 0.5 s give 600 / 0.5 = 1200
    // times real time.
    state.counters["realtime_x"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HcaDecode60sStereo)->Unit(benchmark::kMillisecond);

void BM_HcaDecode60sStereoInPlace(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
    std::vector<float> left(1024), right(1024);
    // Lives outside the timed loop so that the last iteration's total is there for the check after
    // it.
    size_t produced = 0;
    for (auto _ : state) {
        std::unique_ptr<audio::HcaCodec> codec = audio::HcaCodec::Create(2);
        size_t position = 0;
        produced = 0;
        // Set once per iteration: each step overwrites the same 1024 frames, so the pointers never
        // advance.
        float* planes[2] = {left.data(), right.data()};
        while (!codec->HasEnded()) {
            const audio::HcaCodec::Step step = codec->Decode(stream.data() + position, stream.size() - position,
                                                             nullptr, 0, planes, 2, 1024);
            position += step.consumed;
            produced += step.produced;
            // Marks each block as used, since the next step overwrites it before anything reads
            // it.
            benchmark::DoNotOptimize(left.data());
            if (step.consumed == 0 && step.produced == 0) break;
        }
        benchmark::ClobberMemory();
    }
    // A decoder that gave up early would look fast, so a short result is reported as an error and
    // not as a time.
    if (produced < kFrames) state.SkipWithError("the decoder stopped short of the signal");
    state.counters["frames"] = static_cast<double>(produced);
    state.counters["realtime_x"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HcaDecode60sStereoInPlace)->Unit(benchmark::kMillisecond);

void BM_AacDecode60sStereo(benchmark::State& state) {
    const AacStream& aac = Aac();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    // An empty packet list stands for an encoder that was not found or did not open.
    if (aac.packets.empty() || !codec) {
        state.SkipWithError("no AAC encoder or decoder");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    size_t produced = 0;
    for (auto _ : state) {
        AVCodecContext* c = avcodec_alloc_context3(codec);
        // FFmpeg wants extradata from its own allocator with zeroed padding behind it, and
        // avcodec_free_context releases it. It must be set before the open, because the packets do
        // not carry the configuration.
        c->extradata = static_cast<uint8_t*>(av_mallocz(aac.config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(c->extradata, aac.config.data(), aac.config.size());
        c->extradata_size = static_cast<int>(aac.config.size());
        c->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
        // Leaves the loop by break and not by return, so the frame and packet below are still
        // freed.
        if (avcodec_open2(c, codec, nullptr) != 0) {
            state.SkipWithError("the AAC decoder does not open");
            avcodec_free_context(&c);
            break;
        }
        produced = 0;
        for (const std::vector<uint8_t>& p : aac.packets) {
            // The packet borrows the vector's bytes and has no buffer reference, so
            // avcodec_send_packet makes its own copy. The cast is there because AVPacket has no
            // const data pointer.
            packet->data = const_cast<uint8_t*>(p.data());
            packet->size = static_cast<int>(p.size());
            if (avcodec_send_packet(c, packet) != 0) continue;
            // A packet may give no frame yet, so frames are taken until the decoder asks for more
            // input.
            while (avcodec_receive_frame(c, frame) == 0) {
                produced += static_cast<size_t>(frame->nb_samples);
                benchmark::DoNotOptimize(frame->data[0]);
                av_frame_unref(frame);
            }
        }
        avcodec_free_context(&c);
        benchmark::ClobberMemory();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Bytes to kilobits per second over 60 s: 2,880,000 bytes would be 384.
    state.counters["kbps"] = static_cast<double>(aac.bytes) * 8.0 / 60.0 / 1000.0;
    state.counters["frames"] = static_cast<double>(produced);
    state.counters["realtime_x"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AacDecode60sStereo)->Unit(benchmark::kMillisecond);

void BM_CopyDecodedOutput(benchmark::State& state) {
    // Both vectors are filled on construction, so their memory has been touched before the timing
    // starts.
    std::vector<float> in(kFrames * 2, 0.25f), out(kFrames * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * sizeof(float)));
}
BENCHMARK(BM_CopyDecodedOutput)->Unit(benchmark::kMillisecond);

}  // namespace
