#pragma once
// Reader of "@UTF" binary tables: a typed column schema, fixed-width rows, a
// pool of zero-terminated strings and a pool of blobs, all big-endian. Tables
// are read in place: strings and blobs point into the caller's bytes, which
// must outlive the table. Open checks every offset of the header and schema
// against the given length, so reads never leave the block; a cell that
// points outside it reads as the empty default. Opened tables are immutable;
// reads may come from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

// Type codes of a column (low four bits of its flags byte).
enum UtfType : uint8_t {
    kUtfU8 = 0, kUtfS8 = 1, kUtfU16 = 2, kUtfS16 = 3, kUtfU32 = 4, kUtfS32 = 5,
    kUtfU64 = 6, kUtfS64 = 7, kUtfFloat = 8, kUtfRaw64 = 9, kUtfString = 10,
    kUtfBlob = 11, kUtfU128 = 12, kUtfNone = 0xFF,
};

// Flag bits of a schema entry.
constexpr uint8_t kUtfHasName = 0x10;
constexpr uint8_t kUtfHasConstant = 0x20;
constexpr uint8_t kUtfPerRow = 0x40;

// Size in bytes of a cell of the given type code (0 for 13 to 15).
uint32_t UtfTypeSize(uint8_t type);

// One decoded cell or constant. Integers are zero-extended into `u64`, floats
// keep their bits there; type 12 splits into `u64` (bytes 0-7) and `u64b`
// (bytes 8-15). Strings and blobs point into the table (null: none); `size`
// is a blob's length in bytes (-1 for an unknown column by name).
struct UtfValue {
    uint8_t type = kUtfNone;
    uint64_t u64 = 0;
    uint64_t u64b = 0;
    const char* str = nullptr;
    const uint8_t* blob = nullptr;
    int64_t size = 0;
};

struct UtfColumn {
    uint8_t type = 0;
    const char* name = nullptr;  // null: the column has no name
    bool hasConstant = false;
    bool perRow = false;
    uint16_t rowOffset = 0;      // byte offset of the cell inside a row
    UtfValue constant;           // type kUtfNone when there is none
};

class UtfTable {
public:
    // Parses header and schema of the table at `bytes` (its first byte is the
    // magic). Null, with a trace line, when the magic, the size or any offset
    // is wrong.
    static std::unique_ptr<UtfTable> Open(const uint8_t* bytes, size_t length);

    uint16_t ColumnCount() const { return static_cast<uint16_t>(m_columns.size()); }
    uint32_t RowCount() const { return m_rowCount; }
    uint16_t RowWidth() const { return m_rowWidth; }
    const char* Name() const { return m_name; }
    const UtfColumn& Column(int index) const { return m_columns[static_cast<size_t>(index)]; }
    // First column with exactly this name (case-sensitive), or -1.
    int ColumnIndex(const char* name) const;

    uint16_t Read16(uint32_t row, int column) const;
    uint32_t Read32(uint32_t row, int column) const;
    int32_t ReadS32(uint32_t row, int column) const { return static_cast<int32_t>(Read32(row, column)); }
    uint64_t Read64(uint32_t row, int column) const;
    const char* ReadString(uint32_t row, int column) const;
    UtfValue ReadValue(uint32_t row, int column) const;

    // By-name forms: an unknown name reads 0, no string, or a value with no
    // blob and size -1.
    uint16_t Read16(uint32_t row, const char* column) const;
    uint32_t Read32(uint32_t row, const char* column) const;
    int32_t ReadS32(uint32_t row, const char* column) const;
    uint64_t Read64(uint32_t row, const char* column) const;
    const char* ReadString(uint32_t row, const char* column) const;
    UtfValue ReadValue(uint32_t row, const char* column) const;

private:
    UtfTable() = default;
    // Start of the cell of a per-row column, or null when the row has none.
    const uint8_t* Cell(uint32_t row, int column) const;
    UtfValue Decode(uint8_t type, const uint8_t* p) const;
    const char* StringAt(uint32_t offset) const;
    bool ValidColumn(int column) const { return column >= 0 && column < static_cast<int>(m_columns.size()); }

    const uint8_t* m_table = nullptr;  // byte 8 of the block
    const uint8_t* m_end = nullptr;    // one past the block
    uint64_t m_rows = 0, m_strings = 0, m_data = 0;  // offsets from byte 8
    const char* m_name = nullptr;
    uint16_t m_rowWidth = 0;
    uint32_t m_rowCount = 0;
    std::vector<UtfColumn> m_columns;
};

// Positional view of a table, for readers that address cells by column index
// many times: each column's row offset (0xFFFF: no per-row cell) and its
// constant's position from byte 8 (0: none) are worked out once, into arrays
// the caller provides. The cell writers store big-endian into per-row cells of
// a table the caller keeps in writable memory; readers and writers of one
// table need the caller's own exclusion.
class UtfPositional {
public:
    // False (with a trace line) when the table has more than `maxColumns`
    // columns or its header or schema lie outside `length` bytes.
    bool Open(uint8_t* bytes, size_t length, int maxColumns, uint16_t* rowOffsets,
              uint32_t* constantPositions, uint8_t* types);

    uint32_t RowCount() const { return m_rowCount; }
    int ColumnCount() const { return m_columnCount; }

    uint8_t ReadU8(uint32_t row, int column) const;
    uint16_t ReadU16(uint32_t row, int column) const;
    uint32_t ReadU32(uint32_t row, int column) const;
    float ReadFloat32(uint32_t row, int column) const;
    const char* ReadString(uint32_t row, int column) const;
    const uint8_t* ReadBlob(uint32_t row, int column, uint32_t* size) const;

    void WriteU8(uint32_t row, int column, uint8_t value);
    void WriteU16(uint32_t row, int column, uint16_t value);
    void WriteFloat32(uint32_t row, int column, float value);

private:
    // Where a cell of `bytes` bytes lies (constant first, then the row's
    // cell), or null when the column has neither or it would leave the table.
    uint8_t* At(uint32_t row, int column, uint32_t bytes, bool rowOnly) const;

    uint8_t* m_table = nullptr;
    uint8_t* m_end = nullptr;
    uint32_t m_rows = 0, m_strings = 0, m_data = 0;
    uint16_t m_rowWidth = 0;
    uint32_t m_rowCount = 0;
    int m_columnCount = 0;
    const uint16_t* m_rowOffsets = nullptr;
    const uint32_t* m_constants = nullptr;
};

}  // namespace audio
