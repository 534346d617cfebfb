// The sound kit's mixer against decoding alone, in the same run: one second
// of 48 kHz output with N voices playing different mono streams (started
// afresh each iteration) against decoding one second of each of the same N
// streams with the codec. The first over the second is the mixing overhead;
// the first over one second is the share of a core the kit needs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "formats/BankLibrary.h"
#include "formats/HcaDecoder.h"
#include "platform/soundkit/SoundKit.h"
#include "tools/datakit/hca/HcaWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"

namespace kit = pal::soundkit;

namespace {

// One second of output, which makes the time per iteration directly the share of a core.
constexpr size_t kFrames = 48000;

// Holds 64 streams, as many as the largest Arg below asks for; a larger one needs more here, since
// both benchmarks index by voice number.
const std::vector<std::vector<uint8_t>>& Streams() {
    static const std::vector<std::vector<uint8_t>> streams = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < 64; ++i) {
            // The 2048 extra frames keep a voice from reaching the end of its stream within the
            // rendered second.
            std::vector<float> pcm(kFrames + 2048);
            for (size_t t = 0; t < pcm.size(); ++t) {
                // Each stream has its own pitch, from 200 Hz for the first to 200 + 37 * 63 = 2531
                // Hz for the last.
                pcm[t] = static_cast<float>(0.2 * std::sin(2 * M_PI * (200.0 + 37.0 * i) * t / 48000.0));
            }
            out.push_back(datakit::EncodeHca(pcm.data(), pcm.size(), {}));
        }
        return out;
    }();
    return streams;
}

// The kit, the voice pool and the cue sheet are set up once, before the timed loop. The pool has
// exactly as many mono voices as there are cues to start.
void BM_MixVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    kit::Config config;
    config.threadModel = kit::kThreadModelUser;
    config.sink = kit::Sink::Null;
    config.outputChannels = 6;
    kit::Initialize(config);
    kit::VoicePoolConfig pool;
    pool.identifier = 1;
    pool.numVoices = voices;
    pool.maxChannels = 1;
    kit::AllocateHcaVoicePool(pool);
    kit::Player* player = kit::CreatePlayer({1});
    datakit::AcbSpec spec;
    std::vector<datakit::WaveEntry> entries;
    for (int i = 0; i < voices; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "c%03d", i);
        // The same i serves as cue id, waveform reference and wave entry id, so cue i plays stream
        // i.
        spec.cues.push_back({static_cast<uint32_t>(i), name, 1, static_cast<uint16_t>(i)});
        spec.waveforms.push_back({static_cast<uint16_t>(i)});
        entries.push_back({static_cast<uint32_t>(i), Streams()[static_cast<size_t>(i)]});
    }
    spec.memoryWaveBank = datakit::WriteAfs2(entries);
    // These bytes outlive the bank's use: they are destroyed only when the function returns, after
    // kit::Finalize().
    std::vector<uint8_t> bytes = datakit::WriteAcb(spec);
    audio::CueSheetBank* bank =
        audio::BankLibrary::Instance().LoadCueSheet(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
    for (auto _ : state) {
        // Stopping the old voices and starting the new ones is kept out of the time; only
        // RenderCapture is measured.
        state.PauseTiming();
        kit::StopAll(nullptr);
        kit::ExecuteMain();
        for (int i = 0; i < voices; ++i) {
            kit::SetCueIndex(player, bank, i);
            // The angle differs from voice to voice, by 20 each time, so the voices are not all
            // panned alike.
            kit::SetPan3dAngle(player, 20.0f * i);
            kit::Start(player);
        }
        state.ResumeTiming();
        kit::RenderCapture(kFrames);
    }
    kit::Finalize();
    state.counters["voices"] = voices;
}
BENCHMARK(BM_MixVoices)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    // One block for every stream, overwritten by each step: only the decoding is of interest here.
    std::vector<float> plane(1024);
    for (auto _ : state) {
        for (int i = 0; i < voices; ++i) {
            const std::vector<uint8_t>& stream = Streams()[static_cast<size_t>(i)];
            std::unique_ptr<audio::HcaCodec> codec = audio::HcaCodec::Create(1);
            size_t position = 0, produced = 0;
            float* planes[1] = {plane.data()};
            // Whole blocks may overshoot the second: with 1024 frames a step, 47 steps give 48,128
            // frames.
            while (produced < kFrames) {
                const audio::HcaCodec::Step step =
                    codec->Decode(stream.data() + position, stream.size() - position, nullptr, 0, planes, 1, 1024);
                position += step.consumed;
                produced += step.produced;
                if (step.consumed == 0 && step.produced == 0) break;
            }
            benchmark::DoNotOptimize(plane.data());
        }
    }
    state.counters["voices"] = voices;
}
BENCHMARK(BM_DecodeOnly)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
