// Decoding 60 s of 48 kHz stereo HCA against a copy of the same decoded
// output, measured in the same run. The real-time factor is 60 s divided by
// the decode's time per iteration; the copy shows what moving the output
// alone costs on this machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "formats/HcaDecoder.h"
#include "tools/datakit/hca/HcaWriter.h"

namespace {

constexpr size_t kFrames = 60 * 48000;

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = [] {
        std::vector<float> pcm(kFrames * 2);
        for (size_t i = 0; i < kFrames; ++i) {
            pcm[2 * i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440.0 * i / 48000.0) +
                                            0.1 * std::sin(2 * M_PI * 3100.0 * i / 48000.0));
            pcm[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 660.0 * i / 48000.0));
        }
        datakit::HcaEncodeOptions options;
        options.channels = 2;
        return datakit::EncodeHca(pcm.data(), kFrames, options);
    }();
    return stream;
}

void BM_HcaDecode60sStereo(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
    audio::HcaHeader header;
    audio::ParseHeader(stream.data(), stream.size(), &header);
    std::vector<float> left(kFrames + 1024), right(kFrames + 1024);
    for (auto _ : state) {
        std::unique_ptr<audio::HcaCodec> codec = audio::HcaCodec::Create(2);
        size_t position = 0;
        size_t produced = 0;
        while (!codec->HasEnded() && produced + 1024 <= left.size()) {
            float* planes[2] = {left.data() + produced, right.data() + produced};
            const audio::HcaCodec::Step step = codec->Decode(stream.data() + position, stream.size() - position,
                                                             nullptr, 0, planes, 2, 1024);
            position += step.consumed;
            produced += step.produced;
            if (step.consumed == 0 && step.produced == 0) break;
        }
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrames * 2 * sizeof(float)));
    state.counters["realtime_x"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HcaDecode60sStereo)->Unit(benchmark::kMillisecond);

void BM_CopyDecodedOutput(benchmark::State& state) {
    std::vector<float> in(kFrames * 2, 0.25f), out(kFrames * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size() * sizeof(float)));
}
BENCHMARK(BM_CopyDecodedOutput)->Unit(benchmark::kMillisecond);

}  // namespace
