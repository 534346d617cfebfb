/*
 * Checks two kinds of map table files and, where one is stored reversed, turns it to native order;
 * the readers then pick fields straight out of the bytes. Convert chooses by the magic how a walk
 * runs, and one walk function per format serves for checking as well as converting, so both follow
 * the same offsets. The readers after it test null pointers and indices at most and never see the
 * file's size. They therefore need data that has passed ConvertByteOrder or IsValid first, and
 * their pointers lead into the caller's buffer.
 */
#include "map/loading/MapPlacement.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"
#include "map/resource/ConvertedCopy.h"

namespace map {

namespace {

constexpr uint32_t kMapbMagic = tpk::MakeMagic('M', 'A', 'P', 'B');
constexpr uint32_t kMapoMagic = tpk::MakeMagic('M', 'A', 'P', 'O');
constexpr float kPi = 3.1415927f;

// One walk over a file's tables: checks every range against the size and,
// with a swapping context, converts each word once it has been read. The
// first failing rule stops the walk.
class Walker {
public:
    // Convert uses three of the flag pairs: native and no swap checks a native file, reversed and
    // no swap checks a reversed one without changing it, reversed and swap converts. Word hands
    // the walk a native value in all three.
    Walker(uint8_t* data, size_t size, bool storedNative, bool swap) : m_data(data), m_size(size) {
        m_context.SetState(storedNative, swap);
    }
    const char16_t* Failure() const { return m_failure; }
    // Dividing the bytes left instead of multiplying count by size keeps a huge count from
    // overflowing, and testing the start first keeps the subtraction from wrapping. With a size of
    // 200, 56-byte records at 140 leave 60 / 56 = 1, so one record fits and two do not. A count of
    // 0 fits even at the very end of the file.
    bool Fits(uint64_t at, uint64_t count, uint64_t bytes) const {
        return at <= m_size && (bytes == 0 || count <= (m_size - at) / bytes);
    }
    // Keeps the first broken rule and gives false from then on, even for a later condition that
    // holds.
    bool Require(bool ok, const char16_t* rule) {
        if (!ok && !m_failure) m_failure = rule;
        return ok && !m_failure;
    }
    uint32_t Word(uint64_t at) { return m_context.Swap32(m_data + at); }
    // Checks no range itself, like Word and Halves: the caller must have passed the same range to
    // Fits before.
    void Words(uint64_t at, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i) Word(at + 4 * i);
    }
    void Halves(uint64_t at, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i) m_context.Swap16(m_data + at + 2 * i);
    }
    // A field-relative target (the offset is signed: a record may name one
    // before it); 0 when the field holds 0, m_size (never inside) when it
    // points before the file.
    uint64_t Target(uint64_t field, uint32_t offset) const {
        if (!offset) return 0;
        // The offset is read as signed: field 200 with 0xFFFFFFC4 (-60) gives 140. A target of
        // exactly 0 also becomes m_size, since a returned 0 would pass for an absent one.
        const int64_t target = static_cast<int64_t>(field) + static_cast<int32_t>(offset);
        return target <= 0 ? m_size : static_cast<uint64_t>(target);
    }
    // A zero-ended UTF-16 name of at most kMaxNameUnits units inside the
    // file, on a 2-byte boundary (it is read as char16_t).
    bool Name(uint64_t at) const {
        // The alignment is tested on the real address, so the result depends on where the buffer
        // starts as well as on the offset.
        if (!Fits(at, 1, 2) || (reinterpret_cast<uintptr_t>(m_data + at) & 1) != 0) return false;
        // The terminator counts towards the limit, so the longest name has 1023 units before it. A
        // zero unit looks the same in both byte orders, which lets names be checked before and
        // after conversion.
        for (uint64_t i = 0; i < MapPlacement::kMaxNameUnits && Fits(at + 2 * i, 1, 2); ++i)
            if (m_data[at + 2 * i] == 0 && m_data[at + 2 * i + 1] == 0) return true;
        return false;
    }

private:
    uint8_t* m_data;
    size_t m_size;
    tpk::ByteSwapContext m_context;
    const char16_t* m_failure = nullptr;
};

// The grass header holds two {offset, count} pairs, both offsets unsigned and counted from the
// header's start. Its first range check must come before the four words are read, and each table
// is checked before its words are touched.
void WalkGrass(Walker& w, uint64_t grass) {
    if (!w.Require(w.Fits(grass, 1, 16), u"grass header outside the file")) return;
    const uint64_t points = grass + w.Word(grass), pointCount = w.Word(grass + 4);
    const uint64_t kinds = grass + w.Word(grass + 8), kindCount = w.Word(grass + 12);
    if (!w.Require(w.Fits(points, pointCount, 12), u"grass points outside the file")) return;
    w.Words(points, pointCount * 3);
    if (!w.Require(w.Fits(kinds, kindCount, 12), u"grass kinds outside the file")) return;
    for (uint64_t i = 0; i < kindCount; ++i) {
        const uint64_t kind = kinds + 12 * i;
        const uint64_t name = w.Target(kind, w.Word(kind));
        // The element offset counts from the start of the kind record, not from its own field at
        // +4, while the name offset counts from its field, which is the record's first word.
        const uint64_t elements = kind + w.Word(kind + 4), count = w.Word(kind + 8);
        if (!w.Require(name == 0 || w.Name(name), u"grass name outside the file or misaligned")) return;
        if (!w.Require(w.Fits(elements, count, 8), u"grass elements outside the file")) return;
        // An element is 8 bytes of four 16-bit values, so they are swapped as halves; swapping
        // them as words would also exchange neighbours.
        w.Halves(elements, count * 4);
    }
}

// The cable header is three {offset, count} pairs counted from its own start: points of four
// words, pairs of two 16-bit values, and single words. The element sizes given to Fits must stay
// in step with the counts given to Words and Halves.
void WalkCable(Walker& w, uint64_t cable) {
    if (!w.Require(w.Fits(cable, 1, 24), u"cable header outside the file")) return;
    const uint64_t points = cable + w.Word(cable), pointCount = w.Word(cable + 4);
    const uint64_t pairs = cable + w.Word(cable + 8), pairCount = w.Word(cable + 12);
    const uint64_t values = cable + w.Word(cable + 16), valueCount = w.Word(cable + 20);
    if (!w.Require(w.Fits(points, pointCount, 16), u"cable points outside the file")) return;
    w.Words(points, pointCount * 4);
    if (!w.Require(w.Fits(pairs, pairCount, 4), u"cable pairs outside the file")) return;
    w.Halves(pairs, pairCount * 2);
    if (!w.Require(w.Fits(values, valueCount, 4), u"cable values outside the file")) return;
    w.Words(values, valueCount);
}

// Gives null when the whole file holds, else the first broken rule. Words are read into locals as
// they are converted, and the walk goes on with these copies, because reading a converted word
// again through the walker would swap it back.
const char16_t* WalkMapb(uint8_t* data, size_t size, bool storedNative, bool swap) {
    Walker w(data, size, storedNative, swap);
    // Must come before the first Word, which reads without a check.
    if (size < MapPlacement::kHeaderSize) return u"shorter than its header";
    uint32_t header[32];
    // Covers bytes 0 to 127. Of the rest of the header just word 136 is converted, and bytes 128
    // to 135 stay as they are stored.
    for (size_t k = 0; k < 32; ++k) header[k] = w.Word(4 * k);
    // Word 136 is read as the shared table's offset, so it is converted too.
    const uint32_t shared = w.Word(MapPlacement::kSharedEnvironmentField);
    const uint64_t halves = header[2], halfCount = header[3];
    const uint64_t pairs = header[4], pairCount = header[5];
    const uint64_t classes = header[6], classCount = header[7];
    const uint64_t entries = header[8], entryCount = header[9];
    if (!w.Require(w.Fits(halves, halfCount, 2), u"16-bit table outside the file")) return w.Failure();
    w.Halves(halves, halfCount);
    if (!w.Require(w.Fits(pairs, pairCount, 8), u"pair table outside the file")) return w.Failure();
    w.Words(pairs, pairCount * 2);
    if (!w.Require(w.Fits(classes, classCount, MapPlacement::kClassRecordSize), u"class records outside the file"))
        return w.Failure();
    for (uint64_t i = 0; i < classCount; ++i) {
        const uint64_t record = classes + i * MapPlacement::kClassRecordSize;
        uint32_t words[14];
        // Converts the whole record, 14 x 4 = 56 bytes, before its offsets are followed. A new
        // field of another width would need its own swap here.
        for (size_t k = 0; k < 14; ++k) words[k] = w.Word(record + 4 * k);
        const uint64_t params = w.Target(record + 4, words[1]);
        const uint64_t name = w.Target(record + 12, words[3]);
        // Asks just for the blob's first 8 bytes to be inside. Its contents are neither checked
        // nor converted by this walk, and the same holds for the environment blobs below.
        if (!w.Require(params == 0 || w.Fits(params, 1, 8), u"class parameters outside the file")) return w.Failure();
        if (!w.Require(name == 0 || w.Name(name), u"class name outside the file or misaligned")) return w.Failure();
        for (size_t level = 0; level < MapPlacement::kLodPairs; ++level) {
            // Level 1 has its name offset at byte 32 + 8 = 40, which is words[10]; the distance
            // behind it is words[11] and needs no check.
            const size_t field = MapPlacement::kLodField + 8 * level;
            const uint64_t lod = w.Target(record + field, words[field / 4]);
            if (!w.Require(lod == 0 || w.Name(lod), u"LOD model name outside the file or misaligned"))
                return w.Failure();
        }
    }
    if (!w.Require(w.Fits(entries, entryCount, MapPlacement::kEntrySize), u"placement entries outside the file"))
        return w.Failure();
    for (uint64_t i = 0; i < entryCount; ++i) {
        const uint64_t entry = entries + i * MapPlacement::kEntrySize;
        uint32_t words[17];
        for (size_t k = 0; k < 17; ++k) words[k] = w.Word(entry + 4 * k);
        const uint64_t record = w.Target(entry, words[0]);
        // The target must be the start of a record, not just lie in the table: with two records at
        // 140, the targets 140 and 196 pass, 168 fails on the remainder 28 and 252 lies past the
        // end. This is what lets ClassRecord hand out its pointer without a check.
        const bool isRecord = record == 0 || (record >= classes && record - classes < classCount * MapPlacement::kClassRecordSize &&
                                              (record - classes) % MapPlacement::kClassRecordSize == 0);
        if (!w.Require(isRecord, u"entry class is no class record")) return w.Failure();
        const uint64_t list = w.Target(entry + 44, words[11]);
        if (list == 0) continue;
        if (!w.Require(w.Fits(list, 1, 8), u"link list outside the file")) return w.Failure();
        const uint32_t arrayOffset = w.Word(list);
        const uint64_t array = arrayOffset ? w.Target(list, arrayOffset) : list;
        const uint64_t count = w.Word(list + 4);
        if (!w.Require(w.Fits(array, count, 4), u"linked indices outside the file")) return w.Failure();
        w.Words(array, count);
    }
    for (size_t i = 0; i < MapPlacement::kEnvironmentTables; ++i) {
        const uint64_t field = MapPlacement::kEnvironmentField + 8 * i;
        // The header copy is indexed by words and the offset counts from the field's byte
        // position: table 3 has its field at 40 + 24 = 64, which is header[16].
        const uint64_t table = w.Target(field, header[field / 4]);
        if (!w.Require(table == 0 || w.Fits(table, 1, 8), u"environment table outside the file")) return w.Failure();
    }
    const uint64_t sharedTable = w.Target(MapPlacement::kSharedEnvironmentField, shared);
    if (!w.Require(sharedTable == 0 || w.Fits(sharedTable, 1, 8), u"shared environment outside the file"))
        return w.Failure();
    // Both offsets count from the file start, and 0 means that the part is absent.
    if (header[30]) WalkGrass(w, header[30]);
    if (!w.Failure() && header[31]) WalkCable(w, header[31]);
    return w.Failure();
}

const char16_t* WalkMapo(uint8_t* data, size_t size, bool storedNative, bool swap) {
    Walker w(data, size, storedNative, swap);
    if (size < MapObjectTable::kHeaderSize) return u"shorter than its header";
    uint32_t header[22];
    for (size_t k = 0; k < 22; ++k) header[k] = w.Word(4 * k);
    // {header word of the offset, record bytes, first swapped word, 16-bit values}
    struct Table {
        size_t field;
        uint64_t bytes;
        uint64_t firstWord;
        bool halves;
    };
    // The count is the header word after the offset. The 56-byte records start at word 1, so their
    // first word keeps its stored byte order.
    static constexpr Table kTables[] = {{2, 28, 0, false},  {4, 12, 0, false}, {8, 56, 1, false},
                                        {10, 4, 0, false},  {12, 12, 0, false}, {14, 16, 0, false},
                                        {16, 16, 0, false}, {18, 2, 0, true},   {20, 28, 0, false}};
    for (const Table& t : kTables) {
        const uint64_t at = header[t.field], count = header[t.field + 1];
        if (!w.Require(w.Fits(at, count, t.bytes), u"table outside the file")) return w.Failure();
        if (t.halves) {
            w.Halves(at, count);
            continue;
        }
        // For the 56-byte records this converts 56 / 4 - 1 = 13 words from byte 4 on; for the
        // other word tables it converts the whole record.
        for (uint64_t i = 0; i < count; ++i) w.Words(at + i * t.bytes + 4 * t.firstWord, t.bytes / 4 - t.firstWord);
    }
    return nullptr;
}

using WalkFn = const char16_t* (*)(uint8_t*, size_t, bool, bool);

// The shared rules of both files: native files are checked; reversed ones
// of the right version are checked, converted on a copy (tables may overlap,
// so a file can come out broken) and checked again before they are taken.
bool Convert(uint8_t* data, size_t size, const char16_t* what, uint32_t magic, uint32_t version, WalkFn walk,
             const char16_t* kind) {
    // Eight bytes are enough for the magic and the version read below; the walk checks the full
    // header size itself.
    if (!data || size < 8) {
        tpk::DebugPrint(u"%ls : %ls refused: shorter than its header (%zu bytes)\n", kind, what, size);
        return false;
    }
    // Names are checked for 2-byte alignment by their offsets: that holds
    // for the file in place only when the file itself starts on one.
    if ((reinterpret_cast<uintptr_t>(data) & 1) != 0) {
        tpk::DebugPrint(u"%ls : %ls refused: the file starts on an odd address\n", kind, what);
        return false;
    }
    const uint32_t stored = tpk::LoadUnaligned<uint32_t>(data);
    const char16_t* rule = nullptr;
    if (stored == magic) {
        rule = walk(data, size, true, false);
    } else if (stored == tpk::ByteSwap32(magic)) {
        // The version is compared in this branch alone, and before the walk, since the layout the
        // walk expects belongs to that version.
        const uint32_t storedVersion = tpk::ByteSwap32(tpk::LoadUnaligned<uint32_t>(data + 4));
        if (storedVersion != version) {
            tpk::DebugPrint(u"%ls : %ls refused: reversed file of version %u\n", kind, what, storedVersion);
            return false;
        }
        // A first walk without swapping finds a broken file while its bytes are still untouched.
        rule = walk(data, size, false, false);
        if (!rule) {
            // The converting walk's result is dropped; the second walk, which reads the copy as a
            // native file, decides.
            const char16_t* broken = ReplaceWithConvertedCopy(
                data, size, magic, [&](uint8_t* bytes) { walk(bytes, size, false, true); },
                [&](const uint8_t* bytes) { return walk(const_cast<uint8_t*>(bytes), size, true, false); });
            if (broken) {
                tpk::DebugPrint(u"%ls : %ls refused: %ls once converted\n", kind, what, broken);
                return false;
            }
        }
    } else {
        tpk::DebugPrint(u"%ls : %ls refused: magic 0x%08X\n", kind, what, stored);
        return false;
    }
    if (rule) tpk::DebugPrint(u"%ls : %ls refused: %ls\n", kind, what, rule);
    return rule == nullptr;
}

uint32_t Read(const uint8_t* at) { return tpk::LoadUnaligned<uint32_t>(at); }

// The reading counterpart of Walker::Target, without its range check: it relies on the walk having
// followed the same field.
const uint8_t* Relative(const uint8_t* field) {
    const int32_t offset = static_cast<int32_t>(Read(field));
    return offset ? field + offset : nullptr;
}

}  // namespace

bool MapPlacement::ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what) {
    return Convert(data, size, what, kMapbMagic, kVersion, WalkMapb, u"MapPlacement");
}

// Accepts native order alone, so a reversed file gives false until ConvertByteOrder has run. The
// cast drops const for the walker's sake; a walk without swapping writes nothing.
bool MapPlacement::IsValid(const uint8_t* data, size_t size) {
    return data && size >= kHeaderSize && Read(data) == kMapbMagic &&
           !WalkMapb(const_cast<uint8_t*>(data), size, true, false);
}

uint32_t MapPlacement::EntryCount(const uint8_t* data) { return Read(data + 36); }

// Header word 8 is the table's offset and word 9 its count. Entry 2 starts 2 x 68 = 136 bytes into
// the table.
const uint8_t* MapPlacement::Entry(const uint8_t* data, uint32_t index) {
    return index < EntryCount(data) ? data + Read(data + 32) + size_t{index} * kEntrySize : nullptr;
}

const uint8_t* MapPlacement::ClassRecord(const uint8_t* entry) { return entry ? Relative(entry) : nullptr; }

const char16_t* MapPlacement::ClassName(const uint8_t* record) {
    return record ? reinterpret_cast<const char16_t*>(Relative(record + 12)) : nullptr;
}

const uint8_t* MapPlacement::ClassParameters(const uint8_t* record) { return record ? Relative(record + 4) : nullptr; }

int32_t MapPlacement::ClassKind(const uint8_t* record) { return record ? static_cast<int32_t>(Read(record)) : 0; }

bool MapPlacement::ClassHasCollision(const uint8_t* record) { return record && Read(record + 16) != 0; }

float MapPlacement::ClassRadius(const uint8_t* record) {
    if (!record) return 0.0f;
    const uint32_t bits = Read(record + 28);
    float radius;
    std::memcpy(&radius, &bits, sizeof(radius));
    return radius;
}

const char16_t* MapPlacement::ClassLodName(const uint8_t* record, uint32_t level) {
    if (!record || level >= kLodPairs) return nullptr;
    return reinterpret_cast<const char16_t*>(Relative(record + kLodField + 8 * level));
}

// The distance follows its name offset: level 2 reads byte 32 + 16 + 4 = 52, the last word of the
// record.
float MapPlacement::ClassLodDistance(const uint8_t* record, uint32_t level) {
    if (!record || level >= kLodPairs) return 0.0f;
    const uint32_t bits = Read(record + kLodField + 8 * level + 4);
    float distance;
    std::memcpy(&distance, &bits, sizeof(distance));
    return distance;
}

float MapPlacement::ClassDurability(const uint8_t* record) {
    if (!record) return 0.0f;
    const uint32_t bits = Read(record + 24);
    float durability;
    std::memcpy(&durability, &bits, sizeof(durability));
    return durability;
}

uint32_t MapPlacement::EntrySeed(const uint8_t* entry) { return entry ? Read(entry + 28) : 0; }

uint32_t MapPlacement::EntryKey(const uint8_t* entry, uint32_t k) {
    return entry && k < 4 ? Read(entry + kEntryKeyField + 4 * k) : 0;
}

const uint32_t* MapPlacement::EntryLinks(const uint8_t* entry, uint32_t* count) {
    *count = 0;
    // The count is already 0 here, so a null result never comes with an old count.
    const uint8_t* list = entry ? Relative(entry + 44) : nullptr;
    // The file check walked the same list: a list without an array offset
    // names no indices here.
    const uint8_t* array = list ? Relative(list) : nullptr;
    if (!array) return nullptr;
    *count = Read(list + 4);
    return reinterpret_cast<const uint32_t*>(array);
}

// The entry must not be null, unlike for EntryKey. Keys 0x00010002, 3, 0 and 0 give 2 + 3 = 5; the
// sum is at most 4 x 65535, so it cannot overflow.
uint32_t MapPlacement::EntryKeySum(const uint8_t* entry) {
    uint32_t sum = 0;
    for (size_t k = 0; k < 4; ++k) sum += Read(entry + kEntryKeyField + 4 * k) & 0xFFFFu;
    return sum;
}

const uint8_t* MapPlacement::EnvironmentTable(const uint8_t* data, size_t index) {
    return index < kEnvironmentTables ? Relative(data + kEnvironmentField + 8 * index) : nullptr;
}

const uint8_t* MapPlacement::SharedEnvironment(const uint8_t* data) { return Relative(data + kSharedEnvironmentField); }

tpk::mt::Matrix MapPlacement::PlacementMatrix(const float position[3], const float degrees[3]) {
    float c[3], s[3];
    for (int k = 0; k < 3; ++k) {
        const float radians = degrees[k] * kPi / 180.0f;
        c[k] = std::cos(radians);
        s[k] = std::sin(radians);
    }
    // Rx(a) Ry(b) Rz(c) multiplied out.
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    // Indices 0, 1 and 2 of c and s belong to the angles about x, y and z. For degrees (0, 0, 90)
    // the rows come out as about (0, 1, 0), (-1, 0, 0) and (0, 0, 1): a row vector along x turns
    // to y.
    const float rows[3][3] = {
        {c[1] * c[2], c[1] * s[2], -s[1]},
        {s[0] * s[1] * c[2] - c[0] * s[2], s[0] * s[1] * s[2] + c[0] * c[2], s[0] * c[1]},
        {c[0] * s[1] * c[2] + s[0] * s[2], c[0] * s[1] * s[2] - s[0] * c[2], c[0] * c[1]},
    };
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) m.m[r][k] = rows[r][k];
        m.m[r][3] = 0.0f;
    }
    m.m[3][0] = position[0];
    m.m[3][1] = position[1];
    m.m[3][2] = position[2];
    m.m[3][3] = 1.0f;
    return m;
}

// Position is at bytes 4 to 15 and the angles at 16 to 27, copied out so that the entry needs no
// float alignment. The entry must not be null.
tpk::mt::Matrix MapPlacement::EntryMatrix(const uint8_t* entry) {
    float position[3], degrees[3];
    std::memcpy(position, entry + 4, sizeof(position));
    std::memcpy(degrees, entry + 16, sizeof(degrees));
    return PlacementMatrix(position, degrees);
}

bool MapObjectTable::ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what) {
    return Convert(data, size, what, kMapoMagic, kVersion, WalkMapo, u"MapObjectTable");
}

bool MapObjectTable::IsValid(const uint8_t* data, size_t size) {
    return data && size >= kHeaderSize && Read(data) == kMapoMagic &&
           !WalkMapo(const_cast<uint8_t*>(data), size, true, false);
}

uint32_t MapObjectTable::RecordCount(const uint8_t* data) { return Read(data + 12); }

// The record count is not compared with the placement file's entry count here, so a caller going
// by entry index must be ready for null.
const uint8_t* MapObjectTable::Record(const uint8_t* data, uint32_t index) {
    return index < RecordCount(data) ? data + Read(data + 8) + size_t{index} * kRecordSize : nullptr;
}

}  // namespace map
