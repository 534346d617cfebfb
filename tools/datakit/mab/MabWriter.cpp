/*
 * Serialises a MabSpec into one blob in a single forward pass. The header offsets and each table
 * go out as zeros first, and their words are patched once the data they point to has a position.
 * Offsets count from the blob start. Item names wait in a side list until the tables, lists and
 * number blocks are written, and the optional tail comes last.
 */
#include "tools/datakit/mab/MabWriter.h"

namespace datakit {

namespace {

// Low byte first whatever order the writer has: 0x11223344 gives 44 33 22 11 even in a big-endian
// blob.
void RawLe32(ByteWriter& w, uint32_t v) {
    for (int i = 0; i < 4; ++i) w.U8(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteMab(const MabSpec& spec) {
    ByteWriter w(spec.endian);
    // Bit 1 of the flags selects four floats per element instead of three, so 12 floats count as 3
    // elements with it and 4 without.
    const uint32_t perElement = (spec.flags & 0x02) ? 4 : 3;
    w.Raw(spec.endian == Endian::Big ? "\0BAM" : "MAB\0", 4);
    w.U32(spec.value);
    w.U8(spec.flags);
    w.Zeros(3);
    w.U16(static_cast<uint16_t>(spec.groups.size()));
    w.U16(static_cast<uint16_t>(spec.chains.size()));
    w.U16(static_cast<uint16_t>(spec.floats.size() / perElement));
    // This count is in bytes, not units: 5 shorts store 10. The 16-bit field can therefore
    // describe at most 32767 shorts.
    w.U16(static_cast<uint16_t>(spec.shorts.size() * 2));
    const size_t headerOffsets = w.Size();
    w.Zeros(16);

    // Group table, then each group's items; names are patched in at the end.
    const uint32_t groupTable = static_cast<uint32_t>(w.Size());
    w.Zeros(spec.groups.size() * 8);
    // Pairs the position of an item's name word with a pointer into spec. The loops below must
    // keep binding groups and items by reference, or these pointers would dangle.
    std::vector<std::pair<size_t, const std::u16string*>> names;
    for (size_t g = 0; g < spec.groups.size(); ++g) {
        const auto& group = spec.groups[g];
        const size_t at = groupTable + g * 8;
        w.PatchU16(at, group.id);
        w.PatchU16(at + 2, static_cast<uint16_t>(group.items.size()));
        w.PatchU32(at + 4, static_cast<uint32_t>(w.Size()));
        for (const auto& item : group.items) {
            names.emplace_back(w.Size(), &item.name);
            w.U32(0);
            w.U32(item.words[0]);
            w.U32(item.type);
            w.U32(item.words[1]);
            w.U32(item.words[2]);
            // Words the format never converts are raw bytes: the same in
            // blobs of either order.
            const bool link20 = item.type == 2 || item.type == 3 || item.type == 4;
            if (link20) w.U32(item.words[3]);
            else RawLe32(w, item.words[3]);
            RawLe32(w, item.words[4]);
            w.U32(item.words[5]);
        }
    }

    const uint32_t chainTable = static_cast<uint32_t>(w.Size());
    w.Zeros(spec.chains.size() * 16);
    for (size_t c = 0; c < spec.chains.size(); ++c) {
        const auto& chain = spec.chains[c];
        const size_t at = chainTable + c * 16;
        w.PatchU32(at, static_cast<uint32_t>(w.Size()));
        for (const auto& k : chain.listK)
            for (size_t i = 0; i < 4; ++i) w.U32(i < k.size() ? k[i] : 0);
        w.PatchU32(at + 4, static_cast<uint32_t>(w.Size()));
        const size_t listL = w.Size();
        // The 20-byte entries are reserved together so that they lie side by side; the M lists
        // they point to are appended behind them.
        w.Zeros(chain.listL.size() * 20);
        w.PatchU32(at + 8, chain.word8);
        w.PatchU16(at + 12, static_cast<uint16_t>(chain.listK.size()));
        w.PatchU16(at + 14, static_cast<uint16_t>(chain.listL.size()));
        for (size_t l = 0; l < chain.listL.size(); ++l) {
            const auto& e = chain.listL[l];
            const size_t el = listL + l * 20;
            w.PatchU32(el, e.word0);
            w.PatchU32(el + 4, e.word4);
            w.PatchU32(el + 8, static_cast<uint32_t>(w.Size()));
            w.PatchU16(el + 12, static_cast<uint16_t>(e.listM.size()));
            // Written byte by byte, low byte first, because PatchU16 would follow the blob's
            // order.
            w.Bytes()[el + 14] = static_cast<uint8_t>(e.pad);
            w.Bytes()[el + 15] = static_cast<uint8_t>(e.pad >> 8);
            w.PatchU32(el + 16, e.word16);
            for (const auto& m : e.listM)
                for (size_t i = 0; i < 5; ++i) w.U32(i < m.size() ? m[i] : 0);
        }
    }

    const uint32_t floatBlock = static_cast<uint32_t>(w.Size());
    for (float f : spec.floats) w.F32(f);
    const uint32_t shortBlock = static_cast<uint32_t>(w.Size());
    for (uint16_t s : spec.shorts) w.U16(s);
    w.Align(4);
    for (const auto& [item, name] : names) {
        w.PatchU32(item, static_cast<uint32_t>(w.Size()));
        // Preparation leaves names alone, so they are little-endian in
        // blobs of either order.
        for (char16_t unit : *name) {
            w.U8(static_cast<uint8_t>(unit));
            w.U8(static_cast<uint8_t>(unit >> 8));
        }
        w.U16(0);
    }
    w.PatchU32(headerOffsets, groupTable);
    w.PatchU32(headerOffsets + 4, chainTable);
    w.PatchU32(headerOffsets + 8, floatBlock);
    w.PatchU32(headerOffsets + 12, shortBlock);
    w.Align(4);
    if (!spec.tail.empty()) {
        // Aligning before the copy puts the tail's first byte on a multiple of 16; an empty tail
        // adds no such padding.
        w.Align(16);
        w.Raw(spec.tail.data(), spec.tail.size());
    }
    return std::move(w.Bytes());
}

}  // namespace datakit
