/*
 * Prepares MAB blobs for direct reading and looks up items in the result. SwapEndian hands a
 * private copy to Preparer, which walks the header, the groups with their items, the chains with
 * their nested lists, then the float and short blocks; the copy replaces the caller's bytes only
 * if the whole walk succeeds. Offsets inside records end up relative to their record, while the
 * header's own offsets still count from the blob start. FindItem follows the rewritten form, so it
 * must run after preparation.
 */
#include "base/data/AnimationBundle.h"

#include <cstring>
#include <vector>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace mab {

namespace {


// One preparation run over a private copy of the blob: every field is
// converted exactly once, and every record is checked to lie inside the blob
// before it is touched.
class Preparer {
public:
    Preparer(uint8_t* blob, size_t size, bool swap) : m_blob(blob), m_size(size), m_swap(swap) {}

    bool Run();

private:
    // Returns the host-order value whether or not it swaps, so callers can use counts and offsets
    // at once. The caller must already have checked that the field lies inside the blob.
    uint32_t Convert32(uint64_t at) {
        uint32_t v = tpk::LoadUnaligned<uint32_t>(m_blob + at);
        if (m_swap) {
            v = tpk::ByteSwap32(v);
            tpk::StoreUnaligned(m_blob + at, v);
        }
        return v;
    }
    uint16_t Convert16(uint64_t at) {
        uint16_t v = tpk::LoadUnaligned<uint16_t>(m_blob + at);
        if (m_swap) {
            v = tpk::ByteSwap16(v);
            tpk::StoreUnaligned(m_blob + at, v);
        }
        return v;
    }
    // Converts an offset from the blob start and stores it counted from the
    // record; returns the offset from the blob start.
    int64_t ConvertOffset(uint64_t at, uint64_t record) {
        const int64_t fromStart = static_cast<int32_t>(Convert32(at));
        // Rewritten even when no swap is needed. Offset 200 in a record at 120 is stored as 80,
        // and offset 40 as -80, so targets before the record work too.
        tpk::StoreUnaligned(m_blob + at, static_cast<uint32_t>(static_cast<uint64_t>(fromStart - static_cast<int64_t>(record))));
        return fromStart;
    }
    bool Inside(int64_t offset, uint64_t count, uint64_t itemSize) {
        // An empty table passes whatever its offset, because nothing will be read through it.
        if (count == 0) return true;
        // Dividing the remaining room avoids a product that could overflow. In a 100-byte blob,
        // offset 40 leaves 60 bytes, room for one 32-byte item, so a count of 2 fails.
        if (offset >= 0 && static_cast<uint64_t>(offset) <= m_size &&
            count <= (m_size - static_cast<uint64_t>(offset)) / itemSize)
            return true;
        tpk::DebugPrint("mab::SwapEndian(table outside the blob : offset %lld, %llu x %llu bytes, blob %llu)\n",
                        static_cast<long long>(offset), static_cast<unsigned long long>(count),
                        static_cast<unsigned long long>(itemSize), static_cast<unsigned long long>(m_size));
        return false;
    }
    // Steps in whole units from the name's start, so two zero bytes that straddle neighbouring
    // units do not count as its end.
    bool NameInside(int64_t offset) {
        if (offset >= 0)
            for (uint64_t at = static_cast<uint64_t>(offset); at + 2 <= m_size; at += 2)
                if (m_blob[at] == 0 && m_blob[at + 1] == 0) return true;
        tpk::DebugPrint("mab::SwapEndian(item name outside the blob : %lld)\n", static_cast<long long>(offset));
        return false;
    }
    bool Groups(int64_t table, uint32_t count);
    bool Item(uint64_t at);
    bool Chains(int64_t table, uint32_t count);

    uint8_t* m_blob;
    size_t m_size;
    bool m_swap;
};

bool Preparer::Run() {
    // Conversion starts after the magic, which SwapEndian has already put in its final form.
    Convert32(4);
    const uint16_t groupCount = Convert16(12);
    const uint16_t chainCount = Convert16(14);
    const uint16_t floatCount = Convert16(16);
    const uint16_t shortLength = Convert16(18);
    const int64_t groupTable = static_cast<int32_t>(Convert32(20));
    const int64_t chainTable = static_cast<int32_t>(Convert32(24));
    const int64_t floatBlock = static_cast<int32_t>(Convert32(28));
    const int64_t shortBlock = static_cast<int32_t>(Convert32(32));
    const uint8_t flags = m_blob[8];
    if (!Groups(groupTable, groupCount) || !Chains(chainTable, chainCount)) return false;

    // floatCount counts tuples, not single floats: 10 means 30 values, or 40 with kFlagFourFloats
    // set.
    const uint64_t floats = uint64_t{floatCount} * ((flags & kFlagFourFloats) ? 4 : 3);
    if (!Inside(floatBlock, floats, 4)) return false;
    for (uint64_t i = 0; i < floats; ++i) Convert32(static_cast<uint64_t>(floatBlock) + 4 * i);
    if (flags & kFlagShortBlock) {
        // Halving turns the length into 16-bit words; a length of 7 converts 3 words and leaves
        // the last byte alone.
        if (!Inside(shortBlock, shortLength / 2, 2)) return false;
        for (uint64_t i = 0; i < shortLength / 2u; ++i) Convert16(static_cast<uint64_t>(shortBlock) + 2 * i);
    }
    // Bit 7 is set only after everything has passed, and it reaches the caller's blob together
    // with the finished data.
    m_blob[8] = static_cast<uint8_t>(flags | kFlagPrepared);
    return true;
}

bool Preparer::Groups(int64_t table, uint32_t count) {
    if (!Inside(table, count, kGroupSize)) return false;
    for (uint32_t g = 0; g < count; ++g) {
        const uint64_t at = static_cast<uint64_t>(table) + uint64_t{g} * kGroupSize;
        Convert16(at);
        const uint16_t items = Convert16(at + 2);
        const int64_t itemTable = ConvertOffset(at + 4, at);
        // This must pass before any item is converted, since Item reads and writes its 32 bytes
        // without checking them.
        if (!Inside(itemTable, items, kItemSize)) return false;
        for (uint32_t i = 0; i < items; ++i)
            if (!Item(static_cast<uint64_t>(itemTable) + uint64_t{i} * kItemSize)) return false;
    }
    return true;
}

bool Preparer::Item(uint64_t at) {
    // The type is converted first because it decides how words 16 and 20 are treated.
    const uint32_t type = Convert32(at + 8);
    // Word 16 is a plain value for types 0, 3 and 4; word 20 is an offset
    // only for types 2, 3 and 4 and is left as stored otherwise.
    const bool plain16 = type == 0 || type == 3 || type == 4;
    const bool link20 = type == 2 || type == 3 || type == 4;
    const int64_t name = ConvertOffset(at, at);
    ConvertOffset(at + 4, at);
    ConvertOffset(at + 12, at);
    // Type 1 has an offset in word 16 only, type 3 in word 20 only, and type 2 in both.
    if (plain16) Convert32(at + 16);
    else ConvertOffset(at + 16, at);
    if (link20) ConvertOffset(at + 20, at);
    ConvertOffset(at + 28, at);
    // Uses the offset from the blob start that ConvertOffset returned; the field itself now counts
    // from the item.
    return NameInside(name);
}

bool Preparer::Chains(int64_t table, uint32_t count) {
    if (!Inside(table, count, kChainSize)) return false;
    for (uint32_t c = 0; c < count; ++c) {
        const uint64_t at = static_cast<uint64_t>(table) + uint64_t{c} * kChainSize;
        const int64_t listK = ConvertOffset(at, at);
        const int64_t listL = ConvertOffset(at + 4, at);
        ConvertOffset(at + 8, at);
        const uint16_t countK = Convert16(at + 12);
        const uint16_t countL = Convert16(at + 14);
        // Both lists are checked before either is walked, and the counts had to be converted first
        // to be usable here.
        if (!Inside(listK, countK, kListKSize) || !Inside(listL, countL, kListLSize)) return false;
        for (uint32_t k = 0; k < countK; ++k) {
            const uint64_t e = static_cast<uint64_t>(listK) + uint64_t{k} * kListKSize;
            // Each list entry is a record of its own, so its offsets are rebased on the entry, not
            // on the chain that owns the list.
            ConvertOffset(e, e);
            Convert32(e + 4);
            Convert32(e + 8);
            ConvertOffset(e + 12, e);
        }
        for (uint32_t l = 0; l < countL; ++l) {
            const uint64_t e = static_cast<uint64_t>(listL) + uint64_t{l} * kListLSize;
            ConvertOffset(e, e);
            Convert32(e + 4);
            const int64_t listM = ConvertOffset(e + 8, e);
            const uint16_t countM = Convert16(e + 12);
            ConvertOffset(e + 16, e);
            if (!Inside(listM, countM, kListMSize)) return false;
            // An entry here is five plain 32-bit words, matching the 20 bytes of kListMSize, so
            // the list converts as one flat run.
            for (uint64_t w = 0; w < uint64_t{countM} * 5; ++w) Convert32(static_cast<uint64_t>(listM) + 4 * w);
        }
    }
    return true;
}

}  // namespace

bool IsPrepared(const void* blob, size_t size) {
    // The size test comes before the flag test so that byte 8 is read only when a full header is
    // present.
    return blob && size >= kHeaderSize && (static_cast<const uint8_t*>(blob)[8] & kFlagPrepared);
}

bool SwapEndian(void* blob, size_t size) {
    if (!blob || size < kHeaderSize) {
        tpk::DebugPrint("mab::SwapEndian(blob too short : %llu)\n", static_cast<unsigned long long>(size));
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(blob);
    bool swap;
    if (std::memcmp(bytes, "MAB\0", 4) == 0) swap = false;
    else if (std::memcmp(bytes, "\0BAM", 4) == 0) swap = true;
    else {
        tpk::DebugPrint("mab::SwapEndian(bad magic)\n");
        return false;
    }
    // A second run would subtract every record position again and ruin the offsets, so a set flag
    // ends the call here.
    if (bytes[8] & kFlagPrepared) return true;
    // A bad table found halfway must not leave a half-prepared blob behind.
    std::vector<uint8_t> copy(bytes, bytes + size);
    // Preparer never touches bytes 0 to 3. Without this line a converted blob would still announce
    // the other byte order.
    if (swap) std::memcpy(copy.data(), "MAB\0", 4);
    if (!Preparer(copy.data(), size, swap).Run()) return false;
    std::memcpy(bytes, copy.data(), size);
    return true;
}

// Scans in stored order, so the first of several equal names wins. Offsets are followed from the
// group's own address, so pass a group that sits in its prepared blob, not a copy of the struct.
const MabItem* FindItem(const MabGroup* group, const char16_t* name) {
    if (!group || !name) return nullptr;
    const auto* groupBytes = reinterpret_cast<const uint8_t*>(group);
    const uint16_t count = tpk::LoadUnaligned<uint16_t>(groupBytes + 2);
    const uint8_t* items = groupBytes + tpk::LoadUnaligned<int32_t>(groupBytes + 4);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* item = items + uint64_t{i} * kItemSize;
        const uint8_t* itemName = item + tpk::LoadUnaligned<int32_t>(item);
        size_t unit = 0;
        for (;; ++unit) {
            const char16_t stored = tpk::LoadUnaligned<char16_t>(itemName + 2 * unit);
            if (stored != name[unit]) break;
            // Reached only when both units are equal, so a zero means both names ended together.
            // Stored "arm" against "armor" already breaks at unit 3, zero against 'o'.
            if (stored == 0) return reinterpret_cast<const MabItem*>(item);
        }
    }
    return nullptr;
}

Common::~Common() = default;

}  // namespace mab
