// CMPL expansion speed in bytes of output per second, against memcpy of the
// same output size and against the plain byte-at-a-time window decoder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/fs/Cmpl.h"
#include "tools/datakit/cmpl/CmplWriter.h"
#include "tools/datakit/cmpl/LzssReference.h"

namespace {

// About 4 MB of mixed data: text-like runs, repeated records and random noise.
const std::vector<uint8_t>& Original() {
    // Built once, on the first call, and shared by the benchmarks. The fixed seed gives the same
    // bytes on every run, so results from different runs stay comparable.
    static const std::vector<uint8_t> data = [] {
        std::mt19937 rng(1234);
        std::vector<uint8_t> d;
        const char* words[] = {"position ", "rotation ", "app:/Param/", ".tpo ", "0.000000 ", "enemy_"};
        // The size is tested only between blocks, so the data can end past 4 MiB, by at most 1919
        // bytes when a 1920-byte record block comes last.
        while (d.size() < (4u << 20)) {
            switch (rng() % 3) {
            case 0:
                for (int i = 0; i < 64; ++i) {
                    const char* w = words[rng() % 6];
                    d.insert(d.end(), w, w + std::strlen(w));
                }
                break;
            case 1: {
                uint8_t record[48];
                // Only the values 0 to 3 occur, and the 48-byte record is then written 40 times
                // over, which gives the compressor long matches.
                for (auto& b : record) b = static_cast<uint8_t>(rng() % 4);
                for (int i = 0; i < 40; ++i) d.insert(d.end(), record, record + sizeof(record));
                break;
            }
            default:
                for (int i = 0; i < 1024; ++i) d.push_back(static_cast<uint8_t>(rng()));
            }
        }
        return d;
    }();
    return data;
}

const std::vector<uint8_t>& Image() {
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> img = datakit::WriteCmpl(Original());
        // The two decoders must agree before their speeds mean anything.
        std::vector<uint8_t> out;
        bool overflowed = false;
        // ExpandCmpl takes the whole image, while the reference decoder starts past the first 8
        // bytes and is told the output size. The || chain compares nothing if ExpandCmpl fails,
        // and abort ends the whole program, in release builds too.
        if (!tpk::fs::ExpandCmpl(img.data(), img.size(), out) || out != Original() ||
            datakit::LzssDecodeReference(img.data() + 8, img.size() - 8, Original().size(), &overflowed) != out)
            std::abort();
        return img;
    }();
    return image;
}

void BM_ExpandCmpl(benchmark::State& state) {
    const auto& image = Image();
    // Declared outside the loop so that its storage can be reused from one pass to the next.
    std::vector<uint8_t> out;
    for (auto _ : state) {
        bool ok = tpk::fs::ExpandCmpl(image.data(), image.size(), out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts expanded bytes, not compressed ones, so that the three benchmarks' rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Original().size()));
}
BENCHMARK(BM_ExpandCmpl);

void BM_ReferenceDecoder(benchmark::State& state) {
    const auto& image = Image();
    for (auto _ : state) {
        bool overflowed = false;
        // The result is a new vector on every pass, so this figure includes allocating and freeing
        // it.
        auto out = datakit::LzssDecodeReference(image.data() + 8, image.size() - 8, Original().size(), &overflowed);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Original().size()));
}
BENCHMARK(BM_ReferenceDecoder);

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto& src = Original();
    // Sizing the vector zero-fills it, so the destination's pages are already written before
    // timing starts.
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop the copy as a
        // dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_MemcpyBaseline);

}  // namespace
