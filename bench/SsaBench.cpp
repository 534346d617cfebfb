// One stream-archive pass over a 50 MB kit-made archive (200 stored entries
// of 256 KB) against a plain sequential read of the same file in 1 MB
// transfers, in the same run. Report the ratio of the two times; the plain
// read on a newly started thread shows the share of that ratio owed to the
// pass reading on a thread of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/SsaArchive.h"
#include "base/text/Utf.h"
#include "tools/datakit/ssa/SsaWriter.h"

namespace {

const std::string& ArchivePath() {
    static const std::string path = [] {
        datakit::SsaArchiveSpec spec;
        spec.groups = {u"model"};
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> data(256 * 1024);
            for (size_t j = 0; j < data.size(); ++j) data[j] = static_cast<uint8_t>(j * 31 + i);
            spec.entries.push_back({u"entry" + tpk::text::Utf8ToUtf16(std::to_string(i)), std::move(data), 0, 0,
                                    false, 0});
        }
        const auto bytes = datakit::WriteSsa(spec);
        const std::string file = (std::filesystem::temp_directory_path() / "vexara_bench.rab").string();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

class SummingReader : public tpk::fs::StreamArchiveReader {
public:
    uint64_t sum = 0;

protected:
    void OnEntry(const tpk::fs::SsaEntryRecord& e) override { sum += e.size + e.data[e.size / 2]; }
};

uint64_t PlainRead(std::vector<uint8_t>& buffer) {
    std::FILE* f = std::fopen(ArchivePath().c_str(), "rb");
    uint64_t total = 0;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += got + buffer[got / 2];
    std::fclose(f);
    return total;
}

void BM_PlainSequentialRead(benchmark::State& state) {
    std::vector<uint8_t> buffer(1 << 20);
    ArchivePath();
    for (auto _ : state) benchmark::DoNotOptimize(PlainRead(buffer));
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);

// The same plain read on a thread started for each pass, as the archive
// pass starts its read-ahead thread: separates the cost of reading on a newly
// started thread (its processor's caches are cold) from the pass itself.
void BM_PlainSequentialReadOnNewThread(benchmark::State& state) {
    std::vector<uint8_t> buffer(1 << 20);
    ArchivePath();
    for (auto _ : state) {
        uint64_t total = 0;
        std::thread reader([&] { total = PlainRead(buffer); });
        reader.join();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainSequentialReadOnNewThread)->Unit(benchmark::kMillisecond);

void BM_SsaPass(benchmark::State& state) {
    const std::u16string path = tpk::text::Utf8ToUtf16(ArchivePath());
    SummingReader reader;
    for (auto _ : state) {
        if (!reader.Read(path)) state.SkipWithError("pass failed");
        benchmark::DoNotOptimize(reader.sum);
    }
}
BENCHMARK(BM_SsaPass)->Unit(benchmark::kMillisecond);

}  // namespace
