// Arbitrary bytes as a wave bank: in memory (either layout) and as a file read
// piece by piece, with lookups of the ids the bytes themselves suggest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/WaveBank.h"
#include "fuzz/SeedFiles.h"
#include "tools/datakit/sound/SoundBankWriter.h"

namespace {

// Serves the input bytes as the contents of whatever path is asked for. It only borrows them, so
// it must not outlive the input.
class OneFile final : public audio::SoundFileAccess {
public:
    OneFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int64_t FileSize(const char*) override { return static_cast<int64_t>(m_size); }
    int64_t ReadFile(const char*, uint64_t offset, void* buffer, size_t size) override {
        // Must come before the subtraction, which would wrap for an offset past the end. An offset
        // equal to the size passes and reads 0 bytes; with 10 bytes, asking for 4 at offset 8
        // gives 2.
        if (offset > m_size) return -1;
        const size_t n = std::min<size_t>(size, m_size - static_cast<size_t>(offset));
        std::memcpy(buffer, m_data + offset, n);
        return static_cast<int64_t>(n);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace

// The first corpus entries: AFS2 banks with 2- and 4-byte ids and offsets,
// and the older layout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The ids have gaps, and 300 does not fit in one byte.
    const std::vector<datakit::WaveEntry> entries = {
        {0, {1, 2, 3, 4, 5}}, {1, std::vector<uint8_t>(40, 7)}, {5, {9}}, {300, std::vector<uint8_t>(70, 3)}};
    fuzzseeds::WriteSeed("afs2.awb", datakit::WriteAfs2(entries));
    datakit::Afs2Options wide;
    wide.idWidth = 4;
    wide.offsetWidth = 2;
    wide.alignment = 4;
    fuzzseeds::WriteSeed("afs2_wide_ids.awb", datakit::WriteAfs2(entries, wide));
    fuzzseeds::WriteSeed("cpk_layout.awb", datakit::WriteCpkWaveBank(entries));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int64_t> ids = {-1, 0, 1, 2, 65535, 70000};
    // Little-endian pairs from byte 16 on, so 2C 01 gives 300. Six fixed ids leave room for 18
    // more, and the bound keeps the second byte of a pair inside the input.
    for (size_t i = 16; i + 2 <= size && ids.size() < 24; i += 2) ids.push_back(data[i] | (data[i + 1] << 8));
    if (auto memory = audio::WaveBank::OpenMemory(data, size)) {
        memory->EntryCount();
        for (int64_t id : ids) {
            const uint8_t* p = nullptr;
            uint32_t n = 0;
            if (memory->FindInMemory(id, &p, &n) && n > 0) {
                // Reads both ends of the range found, so that a sanitizer sees one that leaves the
                // input; n > 0 keeps n - 1 from wrapping.
                volatile uint8_t touch = p[0] ^ p[n - 1];
                (void)touch;
            }
        }
    }
    OneFile file(data, size);
    if (auto stream = audio::WaveBank::OpenStream(file, "bank.awb")) {
        stream->EntryCount();
        for (int64_t id : ids) {
            int64_t offset = 0;
            uint32_t n = 0;
            stream->FindInFile(id, &offset, &n);
        }
    }
    // The whole input is both header and file here. The id is the last pair taken, or 70000 when
    // the input is under 18 bytes.
    if (auto copy = audio::WaveBank::OpenStreamFromHeader(file, "bank.awb", data, size)) {
        int64_t offset = 0;
        uint32_t n = 0;
        copy->FindInFile(ids.back(), &offset, &n);
    }
    return 0;
}
