#pragma once
// Character groups: the tables that map code page 932 (Shift-JIS) codes to
// UTF-16 units and back without any operating-system code-page service.
// A Shift-JIS code is one 16-bit number: a single byte is itself (0x01-0x7F,
// 0xA1-0xDF), a double-byte character is lead x 256 + trail. Code 0 is never
// mapped, so 0 doubles as "no mapping" in every lookup.
// The tables are constant-initialised and read-only: any thread may search
// them at once without a lock.
#include <cstddef>
#include <cstdint>

namespace tpk::ut::ch {

// A contiguous range of source codes [start, start + count) and how each maps
// to a target code. Groups live in static tables; nobody owns them.
class CharGroup {
public:
    constexpr CharGroup(uint16_t start, uint16_t count) : m_start(start), m_count(count) {}
    virtual constexpr ~CharGroup() = default;
    // Target code of a source code inside the range; 0 when it has none.
    virtual uint16_t Map(uint16_t code) const = 0;

    uint16_t Start() const { return m_start; }
    uint16_t Count() const { return m_count; }
    bool Holds(uint16_t code) const { return code >= m_start && code - m_start < m_count; }

protected:
    uint16_t m_start;
    uint16_t m_count;
};

// Consecutive sources to consecutive targets: Map(code) = base + (code - start).
class LinearCharGroup final : public CharGroup {
public:
    constexpr LinearCharGroup(uint16_t start, uint16_t count, uint16_t base)
        : CharGroup(start, count), m_base(base) {}
    uint16_t Map(uint16_t code) const override {
        return static_cast<uint16_t>(m_base + (code - m_start));
    }

private:
    uint16_t m_base;
};

// One listed target per source code: Map(code) = list[code - start]; a 0 in
// the list means that source code has no mapping. The list holds count codes
// and is not owned (static data).
class NotLinearCharGroup final : public CharGroup {
public:
    constexpr NotLinearCharGroup(uint16_t start, uint16_t count, const uint16_t* list)
        : CharGroup(start, count), m_list(list) {}
    uint16_t Map(uint16_t code) const override { return m_list[code - m_start]; }

private:
    const uint16_t* m_list;
};

// A table: groups sorted ascending by start, ranges not overlapping.
struct CharGroupTable {
    const CharGroup* const* groups;
    size_t count;
};

// Binary search of a table for the group whose range holds the code; that
// group's target, or 0 when no group holds it (or its list holds 0 there).
uint16_t MapCharCode(const CharGroup* const* table, size_t count, uint16_t code);
inline uint16_t MapCharCode(const CharGroupTable& table, uint16_t code) {
    return MapCharCode(table.groups, table.count, code);
}

// The four tables (generated; Cp932Tables.cpp). Linear tables hold the runs
// that need no list; everything else is in the list tables.
CharGroupTable ShiftJisLinearTable();
CharGroupTable ShiftJisListTable();
CharGroupTable UnicodeLinearTable();
CharGroupTable UnicodeListTable();

// Direction lookups: the linear table first, then the list table. 0 means
// unmappable.
uint16_t ShiftJisToUnicode(uint16_t shiftJisCode);
uint16_t UnicodeToShiftJis(uint16_t unit);

}  // namespace tpk::ut::ch
