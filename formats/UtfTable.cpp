/*
 * Decodes big-endian tables through two readers that share one layout but place their checks
 * differently. The first validates header, rows and schema once, decodes the constants into its
 * column list, and afterwards picks a read by the column's stored type. The second checks the
 * schema once but tests each cell against the end of the block when it is accessed, and leaves the
 * choice of width to the caller. In both, a column's place inside a row is not stored in the data:
 * it is the running sum of the sizes of the per-row columns before it, so the schema must be
 * walked in order. Bad input gives null or false from opening, and zero or null from reading.
 */
#include "formats/UtfTable.h"

#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/FormatTrace.h"

namespace audio {

using bytes::LoadBE16;
using bytes::LoadBE32;
using bytes::LoadBE64;

namespace {

constexpr uint32_t kMagic = 0x40555446;  // "@UTF"
// Counted from byte 0 and also where the schema begins, whereas the offsets stored in the header
// count from byte 8.
constexpr size_t kHeaderBytes = 32;

// Reads up to `count` bytes big-endian from p, taking bytes at or past `end`
// as 0, so wide reads of a row's last cell cannot leave the table.
uint64_t LoadBEBounded(const uint8_t* p, const uint8_t* end, int count) {
    // Absent bytes become low-order zeros and do not shift the value down: with only 00 00 00 2A
    // left, an eight-byte read gives 0x0000002A00000000.
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | (p + i < end ? p[i] : 0);
    return v;
}

}  // namespace

uint32_t UtfTypeSize(uint8_t type) {
    // Strings take 4 bytes (a pool offset) and blobs 8 (offset, then length). Codes 13 to 15 take
    // no room, so they leave the running row offset unchanged.
    static constexpr uint8_t kSizes[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8, 16, 0, 0, 0};
    return kSizes[type & 0x0F];
}

std::unique_ptr<UtfTable> UtfTable::Open(const uint8_t* bytes, size_t length) {
    // The length test comes before the magic is loaded, and its 8 bytes also cover the size field
    // read next.
    if (!bytes || length < 8 || LoadBE32(bytes) != kMagic) {
        FormatTrace("E06100301:Invalid IFF header (mismatched four_cc).");
        return nullptr;
    }
    // The stored size leaves out the first 8 bytes. Holding it in 64 bits keeps size + 8 from
    // wrapping when the field is near 0xFFFFFFFF.
    const uint64_t size = LoadBE32(bytes + 4);
    if (size + 8 > length) {
        FormatTrace("E06100311:UTF header size error. (%d)+(8)>(%d)", static_cast<int>(size),
                    static_cast<int>(length));
        return nullptr;
    }
    if (size + 8 < kHeaderBytes) {
        FormatTrace("UtfTable::Open: header truncated (%u bytes)", static_cast<unsigned>(size + 8));
        return nullptr;
    }
    std::unique_ptr<UtfTable> t(new UtfTable());
    // These bases must be set before the first StringAt or Decode call below, since both resolve
    // pool offsets against them and m_end.
    t->m_table = bytes + 8;
    t->m_end = bytes + 8 + size;
    t->m_rows = LoadBE16(bytes + 10);
    t->m_strings = LoadBE32(bytes + 12);
    t->m_data = LoadBE32(bytes + 16);
    const uint32_t nameOffset = LoadBE32(bytes + 20);
    const uint16_t columnCount = LoadBE16(bytes + 24);
    t->m_rowWidth = LoadBE16(bytes + 26);
    t->m_rowCount = LoadBE32(bytes + 28);
    // One test covers every row, so Cell can compute addresses without a bounds check. The product
    // is 64-bit: 3 rows of 10 bytes at offset 40 need a size of at least 70.
    if (t->m_rows > size || t->m_strings > size || t->m_data > size ||
        t->m_rows + uint64_t{t->m_rowCount} * t->m_rowWidth > size) {
        FormatTrace("UtfTable::Open: rows or pools lie outside the table (size %u)",
                    static_cast<unsigned>(size));
        return nullptr;
    }
    t->m_name = t->StringAt(nameOffset);

    t->m_columns.resize(columnCount);
    const uint8_t* p = bytes + kHeaderBytes;
    // Grows by the cell size of per-row columns only. A per-row u32, a constant string and a
    // per-row u16 give offsets 0, none and 4, and need a row width of at least 6.
    uint32_t rowOffset = 0;
    for (uint16_t c = 0; c < columnCount; ++c) {
        UtfColumn& col = t->m_columns[c];
        if (p >= t->m_end) {
            FormatTrace("UtfTable::Open: schema of column %u lies outside the table", c);
            return nullptr;
        }
        const uint8_t flags = *p++;
        col.type = flags & 0x0F;
        if (flags & kUtfHasName) {
            if (t->m_end - p < 4) {
                FormatTrace("UtfTable::Open: name of column %u lies outside the table", c);
                return nullptr;
            }
            const uint32_t off = LoadBE32(p);
            p += 4;
            // Offset 0 means no name here; ColumnIndex skips such columns, which remain reachable
            // by index.
            col.name = off ? t->StringAt(off) : nullptr;
        }
        const uint32_t cellSize = UtfTypeSize(col.type);
        if (flags & kUtfHasConstant) {
            // The full cell size must be present before Decode, which does no bounds check of its
            // own on the cell bytes.
            if (static_cast<uint64_t>(t->m_end - p) < cellSize) {
                FormatTrace("UtfTable::Open: constant of column %u lies outside the table", c);
                return nullptr;
            }
            col.hasConstant = true;
            col.constant = t->Decode(col.type, p);
            p += cellSize;
        }
        // A column flagged both constant and per-row takes no room in the
        // rows; its constant is what every row reads.
        col.perRow = (flags & kUtfPerRow) && !col.hasConstant;
        if (col.perRow) {
            // With no rows there is no cell to reach, so the width is not enforced. Otherwise
            // passing this test also proves that the offset fits the 16-bit field below.
            if (t->m_rowCount > 0 && rowOffset + cellSize > t->m_rowWidth) {
                FormatTrace("UtfTable::Open: column %u does not fit in a row of %u bytes", c,
                            t->m_rowWidth);
                return nullptr;
            }
            col.rowOffset = static_cast<uint16_t>(rowOffset);
            rowOffset += cellSize;
        }
    }
    return t;
}

// Returns a pointer into the table only if a terminator occurs before its end, so callers can use
// the result as a C string without a length.
const char* UtfTable::StringAt(uint32_t offset) const {
    const uint64_t at = m_strings + offset;
    const uint64_t avail = static_cast<uint64_t>(m_end - m_table);
    if (at >= avail) return nullptr;
    const uint8_t* s = m_table + at;
    if (!std::memchr(s, 0, static_cast<size_t>(avail - at))) return nullptr;
    return reinterpret_cast<const char*>(s);
}

// The caller guarantees that the whole cell lies inside the table; only the string or blob it
// refers to is checked here.
UtfValue UtfTable::Decode(uint8_t type, const uint8_t* p) const {
    UtfValue v;
    v.type = type;
    switch (type) {
    case 0: case 1: v.u64 = p[0]; break;
    case 2: case 3: v.u64 = LoadBE16(p); break;
    case 4: case 5: case 8: v.u64 = LoadBE32(p); break;
    case 6: case 7: case 9: v.u64 = LoadBE64(p); break;
    case 10: {
        const uint32_t off = LoadBE32(p);
        v.u64 = off;
        // Offset 0 reads as no string, even though the pool has a byte at that position.
        v.str = off ? StringAt(off) : nullptr;
        break;
    }
    case 11: {
        const uint64_t off = LoadBE32(p);
        const uint64_t size = LoadBE32(p + 4);
        const uint64_t avail = static_cast<uint64_t>(m_end - m_table);
        v.u64 = off;
        // All three terms are 32-bit values summed in 64 bits, so the sum cannot wrap. On failure
        // the blob stays null and its size 0, while the type and stored offset are still reported.
        if (m_data + off + size > avail) {
            FormatTrace("UtfTable: blob at %u (%u bytes) lies outside the table", static_cast<unsigned>(off),
                        static_cast<unsigned>(size));
            v.size = 0;
        } else {
            v.blob = m_table + m_data + off;
            v.size = static_cast<int64_t>(size);
        }
        break;
    }
    case 12: v.u64 = LoadBE64(p); v.u64b = LoadBE64(p + 8); break;
    default: break;
    }
    return v;
}

// A linear scan that the by-name readers repeat on every call; a caller reading many rows can look
// the index up once and use the index forms.
int UtfTable::ColumnIndex(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name && std::strcmp(m_columns[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

// Null covers a bad column, a row past the end and a column without per-row cells. The readers
// then fall back to the column's constant, which therefore answers for any row number, even in a
// table with no rows.
const uint8_t* UtfTable::Cell(uint32_t row, int column) const {
    if (!ValidColumn(column) || row >= m_rowCount) return nullptr;
    const UtfColumn& col = m_columns[static_cast<size_t>(column)];
    if (!col.perRow) return nullptr;
    return m_table + m_rows + uint64_t{row} * m_rowWidth + col.rowOffset;
}

// Narrow values are zero-extended, so an s8 cell of 0xFF reads 255. Types above 5 read 0.
uint16_t UtfTable::Read16(uint32_t row, int column) const {
    if (const uint8_t* p = Cell(row, column)) {
        switch (m_columns[static_cast<size_t>(column)].type) {
        case 0: case 1: return p[0];
        case 2: case 3: return LoadBE16(p);
        // Big-endian puts the low half last: a cell of 0x00012345 reads 0x2345, the same
        // truncation the constant path gets by masking.
        case 4: case 5: return LoadBE16(p + 2);
        default: return 0;
        }
    }
    if (!ValidColumn(column)) return 0;
    const UtfColumn& col = m_columns[static_cast<size_t>(column)];
    if (!col.hasConstant) return 0;
    if (col.type <= 1) return static_cast<uint16_t>(col.constant.u64 & 0xFF);
    if (col.type <= 5) return static_cast<uint16_t>(col.constant.u64 & 0xFFFF);
    return 0;
}

// Signed cells are not sign-extended: an s16 cell of 0xFFFE reads 65534, and ReadS32 returns that
// same number.
uint32_t UtfTable::Read32(uint32_t row, int column) const {
    if (const uint8_t* p = Cell(row, column)) {
        switch (m_columns[static_cast<size_t>(column)].type) {
        case 0: case 1: return p[0];
        case 2: case 3: return LoadBE16(p);
        case 4: case 5: return LoadBE32(p);
        default: return 0;
        }
    }
    if (!ValidColumn(column)) return 0;
    const UtfColumn& col = m_columns[static_cast<size_t>(column)];
    if (!col.hasConstant || col.type > 5) return 0;
    return static_cast<uint32_t>(col.constant.u64);
}

uint64_t UtfTable::Read64(uint32_t row, int column) const {
    // Takes eight bytes from the cell's start without consulting the column type, so a narrower
    // cell brings in the bytes that follow it.
    if (const uint8_t* p = Cell(row, column)) return LoadBEBounded(p, m_end, 8);
    if (!ValidColumn(column)) return 0;
    return m_columns[static_cast<size_t>(column)].constant.u64;
}

const char* UtfTable::ReadString(uint32_t row, int column) const {
    if (const uint8_t* p = Cell(row, column)) {
        // The type is not consulted here either: the cell's first four bytes are taken as a pool
        // offset.
        const uint32_t off = static_cast<uint32_t>(LoadBEBounded(p, m_end, 4));
        return off ? StringAt(off) : nullptr;
    }
    if (!ValidColumn(column)) return nullptr;
    return m_columns[static_cast<size_t>(column)].constant.str;
}

UtfValue UtfTable::ReadValue(uint32_t row, int column) const {
    if (const uint8_t* p = Cell(row, column)) return Decode(m_columns[static_cast<size_t>(column)].type, p);
    if (!ValidColumn(column)) {
        UtfValue none;
        // Size -1 marks an unknown column. A known per-row column with a row out of range instead
        // returns its empty constant, with type kUtfNone and size 0.
        none.size = -1;
        return none;
    }
    return m_columns[static_cast<size_t>(column)].constant;
}

uint16_t UtfTable::Read16(uint32_t row, const char* column) const { return Read16(row, ColumnIndex(column)); }
uint32_t UtfTable::Read32(uint32_t row, const char* column) const { return Read32(row, ColumnIndex(column)); }
int32_t UtfTable::ReadS32(uint32_t row, const char* column) const { return ReadS32(row, ColumnIndex(column)); }
uint64_t UtfTable::Read64(uint32_t row, const char* column) const { return Read64(row, ColumnIndex(column)); }
const char* UtfTable::ReadString(uint32_t row, const char* column) const {
    return ReadString(row, ColumnIndex(column));
}
UtfValue UtfTable::ReadValue(uint32_t row, const char* column) const { return ReadValue(row, ColumnIndex(column)); }

// ---- positional form ----

bool UtfPositional::Open(uint8_t* bytes, size_t length, int maxColumns, uint16_t* rowOffsets,
                         uint32_t* constantPositions, uint8_t* types) {
    // Stays 0 until the whole schema has been walked, so after a failed open At rejects every
    // column and reads give their defaults.
    m_columnCount = 0;
    if (!bytes || length < kHeaderBytes) {
        FormatTrace("UtfPositional::Open: header truncated (%u bytes)", static_cast<unsigned>(length));
        return false;
    }
    const int columnCount = LoadBE16(bytes + 24);
    // The caller's three arrays must hold maxColumns entries; this test keeps the loop below from
    // writing past them.
    if (columnCount > maxColumns) {
        FormatTrace("E2010090700B:The number of Field exceeds the number of MAX Field.");
        return false;
    }
    // The table may claim less than the caller's block; never read past
    // either.
    const uint64_t claimed = uint64_t{LoadBE32(bytes + 4)} + 8;
    // A size field claiming 100 gives 108 bytes; in a block of 64 the limit is 64, and in a block
    // of 200 it is 108.
    const size_t limit = static_cast<size_t>(claimed < length ? claimed : length);
    m_table = bytes + 8;
    m_end = bytes + limit;
    m_rows = LoadBE16(bytes + 10);
    m_strings = LoadBE32(bytes + 12);
    m_data = LoadBE32(bytes + 16);
    m_rowWidth = LoadBE16(bytes + 26);
    m_rowCount = LoadBE32(bytes + 28);
    // Both arrays are kept by pointer, not copied, so they must outlive this view and stay
    // unchanged. The types array is filled but not kept.
    m_rowOffsets = rowOffsets;
    m_constants = constantPositions;

    const uint8_t* p = bytes + kHeaderBytes;
    uint32_t rowOffset = 0;
    for (int c = 0; c < columnCount; ++c) {
        if (p >= m_end) {
            FormatTrace("UtfPositional::Open: schema of column %d lies outside the table", c);
            return false;
        }
        const uint8_t flags = *p++;
        const uint8_t type = flags & 0x0F;
        types[c] = type;
        if (flags & kUtfHasName) p += 4;
        const uint32_t cellSize = UtfTypeSize(type);
        if (flags & kUtfHasConstant) {
            if (p + cellSize > m_end) {
                FormatTrace("UtfPositional::Open: constant of column %d lies outside the table", c);
                return false;
            }
            // Cannot collide with 0 meaning none: the schema starts 24 bytes after m_table, so a
            // constant's position is at least 25.
            constantPositions[c] = static_cast<uint32_t>(p - m_table);
            rowOffsets[c] = 0xFFFF;
            p += cellSize;
        } else if (flags & kUtfPerRow) {
            constantPositions[c] = 0;
            // Offsets that do not fit below the 0xFFFF marker turn into it, so such a column reads
            // as having no cell instead of wrapping to a wrong one.
            rowOffsets[c] = rowOffset < 0xFFFF ? static_cast<uint16_t>(rowOffset) : 0xFFFF;
            rowOffset += cellSize;
        } else {
            constantPositions[c] = 0;
            rowOffsets[c] = 0xFFFF;
        }
    }
    m_columnCount = columnCount;
    return true;
}

// Every positional read and write goes through here. The row is ignored when a constant answers,
// and rowOnly keeps writers from changing a constant that all rows share.
uint8_t* UtfPositional::At(uint32_t row, int column, uint32_t bytes, bool rowOnly) const {
    if (column < 0 || column >= m_columnCount) return nullptr;
    const uint64_t avail = static_cast<uint64_t>(m_end - m_table);
    uint64_t at;
    if (!rowOnly && m_constants[column] != 0) at = m_constants[column];
    else if (m_rowOffsets[column] != 0xFFFF && row < m_rowCount)
        at = m_rows + uint64_t{row} * m_rowWidth + m_rowOffsets[column];
    else return nullptr;
    // Rows were not checked when opening, so each access is tested here, with the position
    // computed in 64 bits.
    if (at + bytes > avail) return nullptr;
    return m_table + at;
}

// The numeric readers do not look at the column's type, so the width must match it: ReadU8 on a
// u32 cell holding 5 returns the high byte, 0.
uint8_t UtfPositional::ReadU8(uint32_t row, int column) const {
    const uint8_t* p = At(row, column, 1, false);
    return p ? p[0] : 0;
}

uint16_t UtfPositional::ReadU16(uint32_t row, int column) const {
    const uint8_t* p = At(row, column, 2, false);
    return p ? LoadBE16(p) : 0;
}

uint32_t UtfPositional::ReadU32(uint32_t row, int column) const {
    const uint8_t* p = At(row, column, 4, false);
    return p ? LoadBE32(p) : 0;
}

float UtfPositional::ReadFloat32(uint32_t row, int column) const {
    const uint32_t bits = ReadU32(row, column);
    float f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, 4);
    return f;
}

const char* UtfPositional::ReadString(uint32_t row, int column) const {
    const uint8_t* p = At(row, column, 4, false);
    if (!p) return nullptr;
    // Offset 0 is resolved like any other and yields the pool's first string, unlike in UtfTable,
    // where it means none.
    const uint64_t at = uint64_t{m_strings} + LoadBE32(p);
    const uint64_t avail = static_cast<uint64_t>(m_end - m_table);
    if (at >= avail || !std::memchr(m_table + at, 0, static_cast<size_t>(avail - at))) return nullptr;
    return reinterpret_cast<const char*>(m_table + at);
}

// The size is cleared first, so it is 0 whenever null is returned.
const uint8_t* UtfPositional::ReadBlob(uint32_t row, int column, uint32_t* size) const {
    *size = 0;
    const uint8_t* p = At(row, column, 8, false);
    if (!p) return nullptr;
    const uint64_t at = uint64_t{m_data} + LoadBE32(p);
    const uint32_t n = LoadBE32(p + 4);
    if (at + n > static_cast<uint64_t>(m_end - m_table)) {
        FormatTrace("UtfPositional: blob of column %d lies outside the table", column);
        return nullptr;
    }
    *size = n;
    return m_table + at;
}

// Writes have no result: if the column has no per-row cell, or the row or cell is out of range,
// the value is dropped silently. This holds for all three writers.
void UtfPositional::WriteU8(uint32_t row, int column, uint8_t value) {
    if (uint8_t* p = At(row, column, 1, true)) p[0] = value;
}

void UtfPositional::WriteU16(uint32_t row, int column, uint16_t value) {
    if (uint8_t* p = At(row, column, 2, true)) bytes::StoreBE16(p, value);
}

void UtfPositional::WriteFloat32(uint32_t row, int column, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    if (uint8_t* p = At(row, column, 4, true)) bytes::StoreBE32(p, bits);
}

}  // namespace audio
