// Opens arbitrary bytes as an "@UTF" table and reads every cell every way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/UtfTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (auto t = audio::UtfTable::Open(bytes.data(), bytes.size())) {
        // Below 64 rows, one row past the end is read too: 5 rows give r from 0 to 5.
        const uint32_t rows = t->RowCount() < 64 ? t->RowCount() + 1 : 64;
        for (uint32_t r = 0; r < rows; ++r) {
            for (int c = 0; c < t->ColumnCount() && c < 64; ++c) {
                // Being volatile, sink keeps the optimiser from dropping the reads that feed it.
                volatile uint64_t sink = t->Read16(r, c) + t->Read32(r, c) + t->Read64(r, c);
                const char* s = t->ReadString(r, c);
                const audio::UtfValue v = t->ReadValue(r, c);
                if (s) sink = sink + static_cast<uint8_t>(s[0]);
                // Touching the last byte exposes a blob whose size runs beyond the input.
                if (v.blob && v.size > 0) sink = sink + v.blob[v.size - 1];
                if (v.str) sink = sink + static_cast<uint8_t>(v.str[0]);
                (void)sink;
            }
        }
    }
    // All three arrays have 32 entries, the column limit passed to Open, so the four numbers must
    // change together.
    uint16_t offsets[32];
    uint32_t constants[32];
    uint8_t types[32];
    audio::UtfPositional p;
    if (p.Open(bytes.data(), bytes.size(), 32, offsets, constants, types)) {
        const uint32_t rows = p.RowCount() < 16 ? p.RowCount() + 1 : 16;
        for (uint32_t r = 0; r < rows; ++r)
            for (int c = 0; c < p.ColumnCount(); ++c) {
                uint32_t blobSize;
                const uint8_t* blob = p.ReadBlob(r, c, &blobSize);
                const char* s = p.ReadString(r, c);
                volatile uint32_t sink = p.ReadU8(r, c) + p.ReadU16(r, c) + p.ReadU32(r, c);
                // blobSize starts uninitialised, so the blob pointer is tested first.
                if (blob && blobSize) sink = sink + blob[blobSize - 1];
                if (s) sink = sink + static_cast<uint8_t>(s[0]);
                // The write follows this cell's reads and can alter bytes that later cells read;
                // it needs the writable copy made at the top.
                p.WriteU16(r, c, 1);
                (void)sink;
            }
    }
    return 0;
}
