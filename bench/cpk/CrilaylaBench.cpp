// CRILAYLA expansion speed against a plain copy of the same output size,
// measured in the same run; compare the two bytes_per_second figures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "formats/CrilaylaDecoder.h"
#include "tools/datakit/cpk/CrilaylaWriter.h"

namespace {

// Text-like data, 4 MiB, compressible roughly as game assets are.
const std::vector<uint8_t>& Original() {
    // The lambda runs on the first call only, so both benchmarks work on identical bytes and
    // generating them stays outside the timed loops.
    static const std::vector<uint8_t> data = [] {
        // The fixed seed gives the same sequence on every run, which keeps the ratio and the
        // speeds comparable.
        std::mt19937 rng(11);
        const char* words[] = {"vertex ", "index ", "bone ", "frame ", "texture ", "0.5 ", "1.0 ", "-2.25 "};
        std::vector<uint8_t> v;
        // The size is tested before a word goes in, so the data can end up to 8 bytes past 4 MiB;
        // users take the size from the vector.
        while (v.size() < (4u << 20)) {
            const char* w = words[rng() % 8];
            v.insert(v.end(), w, w + std::strlen(w));
            if (rng() % 16 == 0) v.push_back(static_cast<uint8_t>(rng()));
        }
        return v;
    }();
    return data;
}

void BM_CrilaylaDecode(benchmark::State& state) {
    static const std::vector<uint8_t> packed = datakit::CrilaylaCompress(Original());
    std::vector<uint8_t> out(Original().size());
    for (auto _ : state) {
        const size_t n = audio::CrilaylaDecoder::Decode(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    // Counts expanded bytes, not packed ones, to match the copy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    // Packed over expanded: 0.25 means a quarter of the size.
    state.counters["ratio"] = double(packed.size()) / double(out.size());
}
BENCHMARK(BM_CrilaylaDecode);

void BM_MemcpyOutput(benchmark::State& state) {
    const std::vector<uint8_t>& in = Original();
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_MemcpyOutput);

}  // namespace
