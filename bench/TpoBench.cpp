// Key lookup in a 2,000-name parameter document against a hash map of the
// same keys built in the same run. Report FindIndex time / map time.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "base/data/Tpo.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

// Builds one set of keys, document and hash map on first use and shares it among the benchmarks.
// Two of them look up the keys in turn, one per round, and always hit; the third times attaching a
// big-endian document.
constexpr int kNames = 2000;

std::vector<std::u16string> MakeKeys() {
    std::vector<std::u16string> keys;
    for (int i = 0; i < kNames; ++i) {
        std::u16string key = u"param_";
        // The remainders are distinct because 100003 is prime and exceeds kNames, so no key
        // repeats; i = 13 gives 102947 % 100003 = 2944, hence "param_2944_value".
        for (char c : std::to_string(i * 7919 % 100003)) key += static_cast<char16_t>(c);
        keys.push_back(key + u"_value");
    }
    return keys;
}

struct Fixture {
    Fixture() : keys(MakeKeys()) {
        datakit::TpoWriter writer;
        for (int i = 0; i < kNames; ++i) {
            writer.Add(keys[static_cast<size_t>(i)], datakit::TpoNode::Int(i));
            map.emplace(keys[static_cast<size_t>(i)], i);
        }
        blob = writer.Write(datakit::Endian::Little);
        doc.Attach(blob.data(), blob.size());
    }
    std::vector<std::u16string> keys;
    // Declared before doc, so the bytes are destroyed after it.
    std::vector<uint8_t> blob;
    tpk::TpoDocument doc;
    std::unordered_map<std::u16string, int32_t> map;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_TpoFindIndex(benchmark::State& state) {
    // Fetched before the loop, so building the fixture is not timed.
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.doc.FindIndex(f.keys[i].c_str()));
        i = (i + 1) % f.keys.size();
    }
}
BENCHMARK(BM_TpoFindIndex);

void BM_UnorderedMapFind(benchmark::State& state) {
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        // Takes the stored string as it is, so no key is constructed inside the timing.
        benchmark::DoNotOptimize(f.map.find(f.keys[i]));
        i = (i + 1) % f.keys.size();
    }
}
BENCHMARK(BM_UnorderedMapFind);

void BM_TpoAttachSwapped(benchmark::State& state) {
    Fixture& f = Shared();
    datakit::TpoWriter writer;
    for (int i = 0; i < kNames; ++i) writer.Add(f.keys[static_cast<size_t>(i)], datakit::TpoNode::Int(i));
    const std::vector<uint8_t> big = writer.Write(datakit::Endian::Big);
    std::vector<uint8_t> work;
    for (auto _ : state) {
        // Each round attaches a fresh copy of the big-endian bytes; the copying is timed too.
        work = big;
        tpk::TpoDocument doc;
        benchmark::DoNotOptimize(doc.Attach(work.data(), work.size()));
    }
}
BENCHMARK(BM_TpoAttachSwapped);

}  // namespace
