/*
 * Validates MARC containers, converts byte-reversed ones to native order and gives views of their
 * entries. ConvertByteOrder comes first: it detects the order from the magic, runs Check in that
 * order and has a reversed container swapped and checked once more. IsValid repeats the checks on
 * native data, and EntryCount, Entry and NameUnit rely on that, as they test no bounds themselves.
 * Views point into the container's bytes, so those must outlive them.
 */
#include "map/resource/MarcDirectory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text/DebugPrint.h"
#include "map/resource/ConvertedCopy.h"

namespace map {

namespace {

uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

uint32_t ReadWord(const uint8_t* at, bool reversed) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return reversed ? Swap32(v) : v;
}

void SwapWordAt(uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    v = Swap32(v);
    std::memcpy(at, &v, 4);
}

void SwapWideAt(uint8_t* at) {
    uint64_t v;
    std::memcpy(&v, at, 8);
    v = __builtin_bswap64(v);
    std::memcpy(at, &v, 8);
}

void SwapHalfAt(uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    v = __builtin_bswap16(v);
    std::memcpy(at, &v, 2);
}

// The failing rule of a container read in the given order; null when it
// passes every check.
const char16_t* Check(const uint8_t* data, size_t size, bool reversed) {
    if (!data || size < MarcDirectory::kHeaderSize) return u"shorter than its header";
    const uint64_t tableOffset = ReadWord(data + 20, reversed);
    const uint64_t count = ReadWord(data + 24, reversed);
    // The stored offset counts from the field at byte 20, not from the file start: 16 puts the
    // table at 36, right after the header.
    const uint64_t table = MarcDirectory::kEntryTableField + tableOffset;
    // 64-bit sums of 32-bit fields cannot wrap here, and dividing the room left avoids multiplying
    // by an unchecked count. With size 100 and the table at 36 there is room for 64 / 24 = 2
    // entries, so a count of 3 fails.
    if (table > size || count > (size - table) / MarcDirectory::kEntrySize) return u"entry table outside the file";
    const uint64_t halfOffset = ReadWord(data + 28, reversed);
    const uint64_t halfCount = ReadWord(data + 32, reversed);
    if (halfOffset > size || halfCount > (size - halfOffset) / 2) return u"16-bit table outside the file";
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + table + i * MarcDirectory::kEntrySize;
        const uint64_t entryPos = table + i * MarcDirectory::kEntrySize;
        // Name offsets count from their own entry, data offsets from the start of the file.
        const uint64_t nameAt = entryPos + ReadWord(entry, reversed);
        // The name needs at least its terminator inside the file.
        if (nameAt > size || size - nameAt < 2) return u"entry name outside the file";
        bool ended = false;
        const uint64_t nameEnd = std::min<uint64_t>(size, nameAt + 2 * MarcDirectory::kMaxNameUnits);
        for (uint64_t at = nameAt; at + 2 <= nameEnd; at += 2) {
            // A zero unit looks the same in both byte orders, so the test needs no swap.
            if (data[at] == 0 && data[at + 1] == 0) {
                ended = true;
                break;
            }
        }
        if (!ended) return u"entry name without its end";
        const uint64_t dataAt = ReadWord(entry + 4, reversed);
        const uint64_t dataSize = ReadWord(entry + 8, reversed);
        // Offset 0 stands for no data; the stored size is then not looked at.
        if (dataAt != 0 && (dataAt > size || dataSize > size - dataAt)) return u"entry data outside the file";
    }
    return nullptr;
}

// Reverses the words of a container that passed Check in reversed order.
void SwapContainer(uint8_t* data) {
    // Table positions and counts are read before any swap; once the header is native, a reversed
    // read would give wrong numbers.
    const uint32_t table = MarcDirectory::kEntryTableField + ReadWord(data + 20, true);
    const uint32_t count = ReadWord(data + 24, true);
    const uint32_t halfOffset = ReadWord(data + 28, true);
    const uint32_t halfCount = ReadWord(data + 32, true);
    for (size_t at : {0, 4, 8, 12, 16, 20, 24, 28, 32}) SwapWordAt(data + at);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = data + table + size_t{i} * MarcDirectory::kEntrySize;
        SwapWordAt(entry);
        SwapWordAt(entry + 4);
        SwapWordAt(entry + 8);
        // The word at byte 12 of the entry is left as stored.
        SwapWideAt(entry + 16);
    }
    // The names are stored little-endian in either order and stay as they are.
    for (uint32_t i = 0; i < halfCount; ++i) SwapHalfAt(data + halfOffset + size_t{i} * 2);
}

}  // namespace

bool MarcDirectory::IsValid(const uint8_t* data, size_t size) {
    // The size test has to come before the magic is read.
    return data && size >= kHeaderSize && ReadWord(data, false) == kMagic && !Check(data, size, false);
}

bool MarcDirectory::ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what) {
    if (!data || size < kHeaderSize) {
        tpk::DebugPrint(u"MarcDirectory : %ls refused: shorter than its header (%zu bytes)\n", what, size);
        return false;
    }
    const uint32_t magic = ReadWord(data, false);
    const bool reversed = magic == Swap32(kMagic);
    // Another kind of file, or a reversed one of another version, is taken
    // as it is stored: it is no valid container, so nothing is found in it.
    if (magic != kMagic && !reversed) {
        tpk::DebugPrint(u"MarcDirectory : %ls left as stored: magic 0x%08X is no MARC\n", what, magic);
        return true;
    }
    if (reversed && ReadWord(data + 4, true) != kVersion) {
        tpk::DebugPrint(u"MarcDirectory : %ls left as stored: reversed container of version %u\n", what,
                        ReadWord(data + 4, true));
        return true;
    }
    if (const char16_t* rule = Check(data, size, reversed)) {
        tpk::DebugPrint(u"MarcDirectory : %ls refused: %ls\n", what, rule);
        return false;
    }
    if (!reversed) return true;
    // Check does not rule out overlapping tables, and a word swapped twice is back in its old
    // order, so the result is checked again in native order before it is accepted.
    const char16_t* rule = ReplaceWithConvertedCopy(
        data, size, kMagic, [](uint8_t* bytes) { SwapContainer(bytes); },
        [size](const uint8_t* bytes) { return Check(bytes, size, false); });
    if (rule) {
        tpk::DebugPrint(u"MarcDirectory : %ls refused: %ls once converted\n", what, rule);
        return false;
    }
    return true;
}

uint32_t MarcDirectory::EntryCount(const uint8_t* data) { return ReadWord(data + 24, false); }

// The index must be below EntryCount. With a table offset of 16, entry 1 starts at 36 + 24 = 60,
// and a name offset of 24 puts its name at 84.
MarcEntryView MarcDirectory::Entry(const uint8_t* data, uint32_t index) {
    const size_t table = kEntryTableField + ReadWord(data + 20, false);
    const uint8_t* entry = data + table + size_t{index} * kEntrySize;
    MarcEntryView view;
    view.nameBytes = entry + ReadWord(entry, false);
    const uint32_t dataAt = ReadWord(entry + 4, false);
    view.data = dataAt ? data + dataAt : nullptr;
    view.size = dataAt ? ReadWord(entry + 8, false) : 0;
    return view;
}

char16_t MarcDirectory::NameUnit(const MarcEntryView& entry, size_t i) {
    char16_t unit;
    std::memcpy(&unit, entry.nameBytes + i * 2, 2);
    return unit;
}

bool MarcDirectory::NameEquals(const MarcEntryView& entry, const char16_t* name) {
    for (size_t i = 0;; ++i) {
        const char16_t unit = NameUnit(entry, i);
        // Differing lengths end here too: for "ab" against "abc" unit 2 is 0 against 'c', so
        // neither string is read past its end.
        if (unit != name[i]) return false;
        if (unit == 0) return true;
    }
}

// Case counts, the whole container is checked on each call, and of two equal names the first is
// found, whereas MapResourceStore's index keeps the last. On failure out is left as it was.
bool MarcDirectory::FindEntry(const uint8_t* data, size_t size, const char16_t* name, MarcEntryView* out) {
    if (!name || !IsValid(data, size)) return false;
    const uint32_t count = EntryCount(data);
    for (uint32_t i = 0; i < count; ++i) {
        MarcEntryView entry = Entry(data, i);
        if (NameEquals(entry, name)) {
            if (out) *out = entry;
            return true;
        }
    }
    return false;
}

}  // namespace map
