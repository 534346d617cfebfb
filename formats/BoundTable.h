#pragma once
// A sub-table of a sound bank or settings file bound in place: an "@UTF"
// table addressed by column position (names are never consulted), with the
// column count it was bound with, so that a column the table does not have
// reads as the caller's default. The bytes belong to the bank, which keeps
// them writable and alive while the table is bound; run-time cells are
// written back into them. Used by the thread that owns the bank.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/UtfTable.h"

namespace audio {

class BoundTable {
public:
    static constexpr int kMaxColumns = 64;
    static constexpr uint64_t kMaxRowsWithoutStorage = 65536;

    // Binds the table at `data`; false (table left unbound) when it is not a
    // table, has more columns than `maxColumns` or lies outside `size`.
    bool Bind(uint8_t* data, size_t size, int maxColumns) {
        m_bound = false;
        if (!data || size < 32 || std::memcmp(data, "@UTF", 4) != 0) return false;
        // The rows must lie inside the table; rows without storage are
        // capped, so a claimed count cannot make its readers loop for ever.
        const uint64_t tableSize = LoadBE(data + 4, 4) + 8;
        const uint64_t rowsAt = LoadBE(data + 10, 2) + 8;
        const uint64_t rowWidth = LoadBE(data + 26, 2);
        const uint64_t rowCount = LoadBE(data + 28, 4);
        if (rowsAt + rowCount * rowWidth > (tableSize < size ? tableSize : size) ||
            (rowWidth == 0 && rowCount > kMaxRowsWithoutStorage)) {
            return false;
        }
        m_bound = m_table.Open(data, size, maxColumns, m_rowOffsets, m_constants, m_types);
        return m_bound;
    }
    void Clear() { m_bound = false; }
    bool IsBound() const { return m_bound; }
    uint32_t Rows() const { return m_bound ? m_table.RowCount() : 0; }
    int Columns() const { return m_bound ? m_table.ColumnCount() : 0; }
    bool Has(int column) const { return column < Columns(); }
    uint8_t Type(int column) const { return Has(column) ? m_types[column] : 0xFF; }
    // True when the column has a cell in every row (not a constant or empty).
    bool IsPerRow(int column) const { return Has(column) && m_rowOffsets[column] != 0xFFFF; }

    uint8_t U8(uint32_t row, int column, uint8_t fallback = 0) const {
        return Has(column) ? m_table.ReadU8(row, column) : fallback;
    }
    uint16_t U16(uint32_t row, int column, uint16_t fallback = 0) const {
        return Has(column) ? m_table.ReadU16(row, column) : fallback;
    }
    uint32_t U32(uint32_t row, int column, uint32_t fallback = 0) const {
        return Has(column) ? m_table.ReadU32(row, column) : fallback;
    }
    float F32(uint32_t row, int column, float fallback = 0.0f) const {
        return Has(column) ? m_table.ReadFloat32(row, column) : fallback;
    }
    // Null when the column is absent or the string lies outside the table.
    const char* Str(uint32_t row, int column) const { return Has(column) ? m_table.ReadString(row, column) : nullptr; }
    // Null (size 0) when absent or empty. Writable: the bank's own bytes.
    uint8_t* Data(uint32_t row, int column, uint32_t* size) const {
        *size = 0;
        if (!Has(column)) return nullptr;
        return const_cast<uint8_t*>(m_table.ReadBlob(row, column, size));
    }
    void WriteU16(uint32_t row, int column, uint16_t value) {
        if (Has(column)) m_table.WriteU16(row, column, value);
    }
    void WriteF32(uint32_t row, int column, float value) {
        if (Has(column)) m_table.WriteFloat32(row, column, value);
    }

    // The sub-table stored in a data cell of this table's row, bound into
    // `out`; false when the cell is empty or holds no valid table.
    bool BindChild(uint32_t row, int column, int maxColumns, BoundTable* out) const {
        uint32_t size = 0;
        uint8_t* data = Data(row, column, &size);
        out->Clear();
        return data && size > 0 && out->Bind(data, size, maxColumns);
    }

private:
    static uint64_t LoadBE(const uint8_t* p, int count) {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i) v = (v << 8) | p[i];
        return v;
    }

    UtfPositional m_table;
    bool m_bound = false;
    uint16_t m_rowOffsets[kMaxColumns] = {};
    uint32_t m_constants[kMaxColumns] = {};
    uint8_t m_types[kMaxColumns] = {};
};

// The sound banks' search over a sorted column: probes as the bank readers
// make them, answering the row whose value compares equal (compare(row) is
// the row's value minus the wanted one, signed), or -1.
template <typename Compare>
int32_t SearchSortedRows(uint32_t rows, Compare compare) {
    if (rows == 0) return -1;
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(rows) - 1;
    int64_t probe = static_cast<int64_t>(rows) / 2;
    while (low <= high) {
        const int32_t difference = compare(static_cast<uint32_t>(probe));
        if (difference == 0) return static_cast<int32_t>(probe);
        if (low == high) return -1;
        const int64_t old = probe;
        if (difference < 0) {
            low = old + 1;
            probe = old + (high - old + 1) / 2;
            if (probe > high) probe = high;
        } else {
            high = old == 0 ? 0 : old - 1;
            probe = low + (old - low) / 2 - ((old - low) & 1);
            if (probe < low) probe = low;
            if (old == 0) return -1;
        }
    }
    return -1;
}

// Byte-wise string order (unsigned bytes, a prefix first): negative, 0 or
// positive as `a` sorts before, with or after `b`. Null sorts as "".
int32_t CompareBankNames(const char* a, const char* b);

}  // namespace audio
