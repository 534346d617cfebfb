/*
 * Builds a container front to back in one buffer: the header and entry records go out first with
 * zeros for offsets, which are patched once the 16-bit table, names and data have landed. Data
 * offsets count from the file start, name offsets from their own entry.
 */
#include "tools/datakit/map/MarcWriter.h"

namespace datakit {

std::vector<uint8_t> WriteMarc(const MarcSpec& spec, Endian endian) {
    ByteWriter w(endian);
    w.U32(0x4352414Du);  // "MARC" as a little-endian word
    w.U32(spec.version);
    for (uint32_t word : spec.headerWords) w.U32(word);
    const size_t tableAt = 36;
    // Counted from this field, which sits at 20: 36 - 20 stores 16.
    w.U32(static_cast<uint32_t>(tableAt - 20));
    w.U32(static_cast<uint32_t>(spec.entries.size()));
    const size_t halfFieldAt = w.Size();
    w.U32(0);
    w.U32(static_cast<uint32_t>(spec.halfWords.size()));
    std::vector<size_t> entryAt;
    for (const MarcEntrySpec& entry : spec.entries) {
        entryAt.push_back(w.Size());
        w.U32(0);
        w.U32(0);
        w.U32(entry.data ? static_cast<uint32_t>(entry.data->size()) : 0);
        w.U32(0);
        w.U64(entry.value);
    }
    w.PatchU32(halfFieldAt, static_cast<uint32_t>(w.Size()));
    for (uint16_t half : spec.halfWords) w.U16(half);
    w.Align(2);
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        w.PatchU32(entryAt[i], static_cast<uint32_t>(w.Size() - entryAt[i]));
        // Names are little-endian UTF-16 in either byte order.
        for (char16_t unit : spec.entries[i].name) {
            const uint8_t bytes[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
            w.Raw(bytes, 2);
        }
        w.U16(0);
    }
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        // A missing block keeps data offset 0; a block that is present but empty still gets an
        // aligned offset, which tells the two apart.
        if (!spec.entries[i].data) continue;
        w.Align(16);
        w.PatchU32(entryAt[i] + 4, static_cast<uint32_t>(w.Size()));
        w.Raw(spec.entries[i].data->data(), spec.entries[i].data->size());
    }
    return w.Bytes();
}

}  // namespace datakit
