/*
 * Checks a terrain height-field file against its own size, turns one stored in the opposite byte
 * order to native order in place, and resolves its offsets to pointers. SwapEndian goes on only
 * for a reversed magic and version, has Walker check the tables while their words are still
 * reversed, and then lets Swap write. Swap turns each record before it follows the offsets inside,
 * taking its source bytes from an untouched copy. ShfbView tests almost nothing itself, so a
 * native file has to pass Check before a view is used on it.
 */
#include "map/rendering/ShfbFile.h"

#include <cstring>
#include <vector>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"

namespace map {

namespace {

// 100 / 4 = 25 words. Each header field is four bytes wide, so the header can be turned word by
// word without regard to field types.
constexpr size_t kHeaderWords = sizeof(ShfbHeader) / 4;
constexpr size_t kGrowEntryBytes = 40;
constexpr size_t kJitterEntries = 256;
constexpr size_t kJitterBytes = 16;

uint32_t ReadWord(const uint8_t* at, bool reversed) {
    const uint32_t v = tpk::LoadUnaligned<uint32_t>(at);
    return reversed ? tpk::ByteSwap32(v) : v;
}

// The cast to int32_t comes before the widening, so a stored 0xFFFFFFFC becomes -4 and not
// 4294967292; record-relative offsets may point backwards.
int64_t ReadOffset(const uint8_t* at, bool reversed) { return static_cast<int32_t>(ReadWord(at, reversed)); }

// Reads the file's words in either order and checks each table against its
// size; the places it finds are kept for the swap.
class Walker {
public:
    Walker(const uint8_t* data, size_t size, bool reversed) : m_data(data), m_size(size), m_reversed(reversed) {}

    uint32_t Word(size_t at) const { return ReadWord(m_data + at, m_reversed); }
    int64_t Offset(size_t at) const { return ReadOffset(m_data + at, m_reversed); }

    // True when `count` items of `bytes` each start 4-aligned at `base` +
    // `offset` and end inside the file; an offset of 0 with a count of 0 is
    // the absent table.
    bool Inside(int64_t base, int64_t offset, uint64_t count, uint64_t bytes, uint64_t alignment = 4) const {
        // With a count of 0 the offset is not looked at, so code that follows an offset must test
        // the count first, as Entries and BlockLayers do.
        if (count == 0) return true;
        const int64_t at = base + offset;
        // A negative position is caught by the comparison with the header size, before the casts
        // to unsigned could turn it into a huge one. The same test keeps tables from lying over
        // the header.
        if (offset == 0 || at < static_cast<int64_t>(sizeof(ShfbHeader)) || static_cast<uint64_t>(at) % alignment)
            return false;
        // Counts come from the file: a product past the file is refused
        // before it can wrap.
        if (count > m_size || bytes > m_size) return false;
        return static_cast<uint64_t>(at) + count * bytes <= m_size;
    }

    const char16_t* Check() const {
        const int64_t sx = static_cast<int32_t>(Word(0x08));
        const int64_t sz = static_cast<int32_t>(Word(0x0C));
        if (sx < 0 || sz < 0) return u"negative sample count";
        const int64_t bx = static_cast<int32_t>(Word(0x20));
        const int64_t bz = static_cast<int32_t>(Word(0x24));
        if (bx < 0 || bz < 0) return u"negative block count";
        const int64_t blocks = Offset(0x38);
        // Both counts are below 2^31, so their product stays below 2^62 and also fits the signed
        // bound of the loop that follows.
        if (!Inside(0, blocks, static_cast<uint64_t>(bx) * static_cast<uint64_t>(bz), sizeof(ShfbBlockRecord)))
            return u"block records outside the file";
        for (int64_t i = 0; i < bx * bz; ++i) {
            const int64_t record = blocks + i * static_cast<int64_t>(sizeof(ShfbBlockRecord));
            // The base is the record's own position, since these offsets count from the record.
            // Reading them at +0x10 to +0x1C is in range only because the whole record array was
            // checked first.
            if (!Inside(record, Offset(record + 0x10), Word(record + 0x14), 4))
                return u"block layer list outside the file";
            if (!Inside(record, Offset(record + 0x18), Word(record + 0x1C), 4)) return u"block words outside the file";
        }
        const int64_t layers = Offset(0x3C);
        const uint32_t layerCount = Word(0x40);
        if (!Inside(0, layers, layerCount, sizeof(ShfbLayerRecord))) return u"layer records outside the file";
        for (uint32_t i = 0; i < layerCount; ++i) {
            const int64_t record = layers + int64_t{i} * static_cast<int64_t>(sizeof(ShfbLayerRecord));
            if (!Inside(record, Offset(record + 4), Word(record), sizeof(ShfbLayerTexture)))
                return u"colour textures outside the file";
            if (!Inside(record, Offset(record + 12), Word(record + 8), sizeof(ShfbLayerTexture)))
                return u"normal textures outside the file";
            const int64_t document = Offset(record + 16);
            // Only the document's start is tested, because no length is stored in the layer
            // record. The offset may be negative as long as the sum is not.
            if (document != 0 && (record + document < 0 || static_cast<uint64_t>(record + document) >= m_size))
                return u"layer document outside the file";
        }
        const int64_t names = Offset(0x44);
        const uint32_t nameCount = Word(0x48);
        if (!Inside(0, names, nameCount, 4)) return u"name table outside the file";
        for (uint32_t i = 0; i < nameCount; ++i) {
            const int64_t entry = names + 4 * int64_t{i};
            // This proves room for one 16-bit unit at an even position. Whether a terminator
            // follows is left to ShfbView::Name, which scans for it.
            if (!Inside(entry, Offset(entry), 1, 2, 2)) return u"name outside the file";
        }
        const int64_t grow = Offset(0x4C);
        if (grow != 0) {
            if (!Inside(0, grow, 1, sizeof(ShfbGrowTable))) return u"grow table outside the file";
            const uint64_t d = Word(grow);
            if (!Inside(grow, Offset(grow + 4), Word(grow + 8), kGrowEntryBytes)) return u"grow entries outside the file";
            // The grid's size is derived, not stored: 65 samples a side with growDivisions 4 give
            // 64 * 4 = 256 rows of 256 columns, 512 bytes per row. A sample count of 0 is handled
            // apart so that sz - 1 cannot become a huge unsigned number.
            const uint64_t rows = sz > 0 ? static_cast<uint64_t>(sz - 1) * d : 0;
            const uint64_t columns = sx > 0 ? static_cast<uint64_t>(sx - 1) * d : 0;
            const int64_t grid = Offset(grow + 12);
            if (grid != 0 && (rows > m_size || !Inside(grow, grid, rows, columns * 2, 1)))
                return u"placement grid outside the file";
            const int64_t jitter = Offset(grow + 16);
            if (jitter != 0 && !Inside(grow, jitter, kJitterEntries, kJitterBytes)) return u"jitter outside the file";
        }
        if (!Inside(0, Offset(0x50), static_cast<uint64_t>(sx) * static_cast<uint64_t>(sz), 4))
            return u"samples outside the file";
        if (!Inside(0, Offset(0x54), Word(0x58), 4)) return u"pairs outside the file";
        // Here the count (0x5C) is stored before the offset (0x60), the reverse of the pair array
        // above.
        if (!Inside(0, Offset(0x60), Word(0x5C), 2, 2)) return u"16-bit array outside the file";
        return nullptr;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_reversed;
};

// Turns words and halves from the file as it was checked: a place visited
// twice (tables that overlap in a damaged file) is turned once, not back,
// so every place read below is one the check saw.
struct Turner {
    const uint8_t* checked;
    uint8_t* data;
    // `at` must point into `data`, as its distance from there selects the matching bytes of the
    // copy. Bytes 00 00 00 03 are therefore stored as 03 00 00 00 however often the place is
    // visited.
    void Word(uint8_t* at) const {
        tpk::StoreUnaligned<uint32_t>(at, tpk::ByteSwap32(tpk::LoadUnaligned<uint32_t>(checked + (at - data))));
    }
    void Float3(uint8_t* at) const {
        for (int i = 0; i < 3; ++i) Word(at + 4 * i);
    }
    void Float4(uint8_t* at) const {
        for (int i = 0; i < 4; ++i) Word(at + 4 * i);
    }
    void Halves(uint8_t* at, size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            uint8_t* h = at + 2 * i;
            tpk::StoreUnaligned<uint16_t>(h, tpk::ByteSwap16(tpk::LoadUnaligned<uint16_t>(checked + (h - data))));
        }
    }
};

// The swap itself, on a file that passed the check in reversed order; every
// place is read after the word that holds it has been turned.
void Swap(uint8_t* data, size_t size) {
    // The copy doubles the memory held during the swap, but it has to be taken before the first
    // write: Turner reads from it alone.
    const std::vector<uint8_t> checked(data, data + size);
    const Turner c{checked.data(), data};
    for (size_t w = 0; w < kHeaderWords; ++w) c.Word(data + 4 * w);
    ShfbHeader h;
    // The header is copied out after its words are turned, so the counts and offsets in h are
    // native from here on.
    std::memcpy(&h, data, sizeof h);
    for (int64_t i = 0; i < int64_t{h.blockCountX} * h.blockCountZ; ++i) {
        uint8_t* record = data + h.blockOffset + i * static_cast<int64_t>(sizeof(ShfbBlockRecord));
        for (size_t w = 0; w < 8; ++w) c.Word(record + 4 * w);
        ShfbBlockRecord b;
        std::memcpy(&b, record, sizeof b);
        for (uint32_t k = 0; k < b.layerCount; ++k) c.Word(record + b.layerListOffset + 4 * k);
        for (uint32_t k = 0; k < b.wordCount; ++k) c.Word(record + b.wordOffset + 4 * k);
    }
    for (uint32_t i = 0; i < h.layerCount; ++i) {
        uint8_t* record = data + h.layerOffset + size_t{i} * sizeof(ShfbLayerRecord);
        for (size_t w = 0; w < 5; ++w) c.Word(record + 4 * w);
        ShfbLayerRecord l;
        std::memcpy(&l, record, sizeof l);
        auto entries = [&](int32_t offset, uint32_t count) {
            for (uint32_t k = 0; k < count; ++k) {
                uint8_t* e = record + offset + size_t{k} * sizeof(ShfbLayerTexture);
                // The calls cover the 48 bytes of an entry without a gap: 4 + 4 + 12 + 12 + 12 +
                // 4. A field added to ShfbLayerTexture needs its own call here.
                c.Word(e);
                c.Word(e + 4);
                c.Float3(e + 8);
                c.Float3(e + 20);
                c.Float3(e + 32);
                c.Word(e + 44);
            }
        };
        entries(l.colorOffset, l.colorCount);
        entries(l.normalOffset, l.normalCount);
    }
    // Only the offsets are turned. The UTF-16 text they lead to stays as it is stored.
    for (uint32_t i = 0; i < h.nameCount; ++i) c.Word(data + h.nameOffset + 4 * size_t{i});
    if (h.growOffset != 0) {
        uint8_t* grow = data + h.growOffset;
        for (size_t w = 0; w < 5; ++w) c.Word(grow + 4 * w);
        ShfbGrowTable g;
        std::memcpy(&g, grow, sizeof g);
        for (uint32_t k = 0; k < g.entryCount; ++k) {
            uint8_t* e = grow + g.entryOffset + size_t{k} * kGrowEntryBytes;
            // All ten words of the 40-byte entry are turned. Their order does not matter, since
            // each call reads the copy and not the result of another.
            c.Word(e);
            c.Word(e + 4);
            c.Word(e + 0x24);
            c.Word(e + 8);
            c.Float3(e + 0x0C);
            c.Float3(e + 0x18);
        }
        // The placement grid is not touched, and Check asks no alignment of it either; the jitter
        // table is 256 groups of four floats.
        if (g.jitterOffset != 0)
            for (size_t k = 0; k < kJitterEntries; ++k) c.Float4(grow + g.jitterOffset + k * kJitterBytes);
    }
    const size_t samples = size_t{static_cast<uint32_t>(h.sampleCountX)} * static_cast<uint32_t>(h.sampleCountZ);
    // A sample is two 16-bit values, so it is turned as halves. Turning it as one word would also
    // exchange the height with the layer index.
    if (samples) c.Halves(data + h.sampleOffset, 2 * samples);
    if (h.pairCount) c.Halves(data + h.pairOffset, 2 * size_t{h.pairCount});
    if (h.shortCount) c.Halves(data + h.shortOffset, h.shortCount);
}

}  // namespace

// Only `swap` decides; `native` is not read here. Unlike Turner this works on the live bytes, so a
// second call on the same word undoes the first.
uint32_t ByteOrderContext::SwapWord(uint8_t* at) const {
    uint32_t v = tpk::LoadUnaligned<uint32_t>(at);
    if (swap) {
        v = tpk::ByteSwap32(v);
        tpk::StoreUnaligned<uint32_t>(at, v);
    }
    return v;
}

void SwapFloat3(const ByteOrderContext& context, uint8_t* at) {
    for (int i = 0; i < 3; ++i) context.SwapWord(at + 4 * i);
}

void SwapFloat4(const ByteOrderContext& context, uint8_t* at) {
    for (int i = 0; i < 4; ++i) context.SwapWord(at + 4 * i);
}

const char16_t* ShfbHeader::Check(const uint8_t* data, size_t size, bool reversed) {
    // Walker reads the header words without a bounds test, so the size has to be settled first.
    // Magic and version are not looked at here.
    if (!data || size < sizeof(ShfbHeader)) return u"shorter than its header";
    return Walker(data, size, reversed).Check();
}

void ShfbHeader::SwapEndian(uint8_t* data, size_t size) {
    if (!data || size < sizeof(ShfbHeader)) return;
    const uint32_t magic = tpk::LoadUnaligned<uint32_t>(data);
    // The magic is read as stored and compared with the reversed constant, so a converted file no
    // longer matches and a second call leaves it alone.
    if (magic != tpk::ByteSwap32(kMagic) || ReadWord(data + 4, true) != kVersion) return;
    if (const char16_t* rule = Check(data, size, true)) {
        tpk::DebugPrint(u"ShfbHeader::SwapEndian : left unconverted: %ls\n", rule);
        return;
    }
    Swap(data, size);
}

const ShfbHeader& ShfbView::Header() const { return *reinterpret_cast<const ShfbHeader*>(m_data); }

const ShfbBlockRecord& ShfbView::Block(uint32_t index) const {
    return reinterpret_cast<const ShfbBlockRecord*>(m_data + Header().blockOffset)[index];
}

const uint32_t* ShfbView::BlockLayers(uint32_t index) const {
    // The reference matters: list offsets count from the record's address inside the file, so a
    // copied record would give a wrong pointer. BlockWords, Colors and Normals rely on the same
    // thing.
    const ShfbBlockRecord& b = Block(index);
    return b.layerCount ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(&b) + b.layerListOffset)
                        : nullptr;
}

const uint32_t* ShfbView::BlockWords(uint32_t index) const {
    const ShfbBlockRecord& b = Block(index);
    return b.wordCount ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(&b) + b.wordOffset)
                       : nullptr;
}

const ShfbLayerRecord& ShfbView::Layer(uint32_t index) const {
    return reinterpret_cast<const ShfbLayerRecord*>(m_data + Header().layerOffset)[index];
}

const ShfbLayerTexture* ShfbView::Colors(uint32_t layer) const {
    const ShfbLayerRecord& l = Layer(layer);
    return Entries(l, l.colorOffset, l.colorCount);
}

const ShfbLayerTexture* ShfbView::Normals(uint32_t layer) const {
    const ShfbLayerRecord& l = Layer(layer);
    return Entries(l, l.normalOffset, l.normalCount);
}

const ShfbLayerTexture* ShfbView::Entries(const ShfbLayerRecord& layer, int32_t offset, uint32_t count) {
    return count ? reinterpret_cast<const ShfbLayerTexture*>(reinterpret_cast<const uint8_t*>(&layer) + offset)
                 : nullptr;
}

const char16_t* ShfbView::Name(uint32_t index, size_t* length) const {
    *length = 0;
    // Check does not compare a texture's nameIndex with nameCount, so an index past the table is
    // answered here with null and length 0.
    if (index >= Header().nameCount) return nullptr;
    const size_t entry = static_cast<size_t>(Header().nameOffset) + 4 * size_t{index};
    // The offset counts from the entry, not from the table: with nameOffset 200, index 2 has its
    // entry at 208, and a stored 40 there puts the name at 248.
    const size_t at = static_cast<size_t>(static_cast<int64_t>(entry) + static_cast<int32_t>(ReadWord(m_data + entry, false)));
    const auto* name = reinterpret_cast<const char16_t*>(m_data + at);
    // Units left up to the end of the file. Check has shown that at least one fits, so the
    // subtraction cannot wrap.
    const size_t room = (m_size - at) / 2;
    size_t n = 0;
    while (n < room && name[n] != 0) ++n;
    // The scan reached the end of the file without a terminator; the length is still 0.
    if (n == room) return nullptr;
    *length = n;
    return name;
}

const uint8_t* ShfbView::Samples() const { return Header().sampleOffset ? m_data + Header().sampleOffset : nullptr; }
const uint8_t* ShfbView::Pairs() const { return Header().pairCount ? m_data + Header().pairOffset : nullptr; }

}  // namespace map
