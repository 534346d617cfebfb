/*
 * Serialises a tree of nodes in two phases: Write first walks the description to give every entry,
 * data block and string an absolute offset, then fills a zeroed buffer of the final size by
 * patching. Add and AddAlias only collect values and names, tied together by value index. Nested
 * nodes are tracked by address, which holds because Write leaves m_values untouched. Each Write
 * also replaces the layout that LastLayout returns, although the method is const.
 */
#include "tools/datakit/tpo/TpoWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "base/data/ByteOrder.h"
#include "base/data/Tpo.h"

namespace datakit {

// Each factory sets the kind and the one field that goes with it; Write looks only at the field
// the kind selects.
TpoNode TpoNode::Int(int32_t v) {
    TpoNode n;
    n.kind = Kind::Int;
    n.intValue = v;
    return n;
}

TpoNode TpoNode::Float(float v) {
    TpoNode n;
    n.kind = Kind::Float;
    n.floatValue = v;
    return n;
}

TpoNode TpoNode::String(std::u16string v) {
    TpoNode n;
    n.kind = Kind::String;
    n.text = std::move(v);
    return n;
}

TpoNode TpoNode::Data(std::vector<uint8_t> v) {
    TpoNode n;
    n.kind = Kind::Data;
    n.bytes = std::move(v);
    return n;
}

TpoNode TpoNode::Array(std::vector<TpoNode> v) {
    TpoNode n;
    n.kind = Kind::Array;
    n.elements = std::move(v);
    return n;
}

void TpoWriter::Add(std::u16string name, TpoNode value) {
    // The index is taken before the value is appended, so it is the value's own position, starting
    // at 0.
    m_names.emplace_back(std::move(name), static_cast<int32_t>(m_values.size()));
    m_values.push_back(std::move(value));
}

// The index counts values in the order of Add and is written as given, so the value should be
// added under its main name too.
void TpoWriter::AddAlias(std::u16string name, int32_t valueIndex) { m_names.emplace_back(std::move(name), valueIndex); }

void TpoWriter::AddThird(int32_t first, int32_t second) { m_third.emplace_back(first, second); }

namespace {

// Works for any non-zero multiple, not just powers of two: 33 aligned to 16 gives 48, and 48 stays
// 48.
size_t AlignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

// A node and the absolute offset of its 12-byte entry (type, count, value), the point its relative
// offsets are measured from.
struct Placed {
    const TpoNode* node;
    size_t entry;
};

}  // namespace

std::vector<uint8_t> TpoWriter::Write(Endian endian) const {
    // Value entries: the top-level table, then each array's elements breadth-first.
    std::vector<Placed> entries;
    std::map<const TpoNode*, size_t> arrayBlocks;
    size_t cursor = sizeof(tpk::TpoHeader);
    m_layout.values = cursor;
    for (const TpoNode& v : m_values) entries.push_back({&v, cursor}), cursor += 12;
    // Walks by index because the loop appends to the vector it reads, which may reallocate it.
    // Appending children at the end makes the order breadth-first and keeps each array's elements
    // adjacent. With top-level values [5, 6] and 7, the entries lie at 32 and 44 and the elements
    // at 56 and 68.
    for (size_t i = 0; i < entries.size(); ++i) {
        const TpoNode* node = entries[i].node;
        if (node->kind != TpoNode::Kind::Array || node->elements.empty()) continue;
        arrayBlocks[node] = cursor;
        for (const TpoNode& e : node->elements) entries.push_back({&e, cursor}), cursor += 12;
    }
    cursor = AlignUp(cursor, 16);

    // A sorted copy, so m_names keeps its order. Each pair carries its value index along: adding
    // "b" then "a" yields a with 1, then b with 0.
    auto sortedNames = m_names;
    std::stable_sort(sortedNames.begin(), sortedNames.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_layout.names = cursor;
    cursor += 8 * sortedNames.size();
    m_layout.third = cursor;
    cursor += 8 * m_third.size();

    std::map<const TpoNode*, size_t> dataBlocks;
    for (const Placed& p : entries) {
        // Empty blocks get no position; their entries are written with count 0 and value 0, as for
        // empty arrays.
        if (p.node->kind != TpoNode::Kind::Data || p.node->bytes.empty()) continue;
        cursor = AlignUp(cursor, 16);
        dataBlocks[p.node] = cursor;
        cursor += p.node->bytes.size();
    }

    cursor = AlignUp(cursor, 4);
    m_layout.strings = cursor;
    std::map<std::u16string, size_t> pool;
    auto placeString = [&](const std::u16string& s) {
        auto [it, added] = pool.emplace(s, cursor);
        if (added) cursor += 2 * (s.size() + 1);
        return it->second;
    };
    // Names are pooled before string values, so a value equal to a name shares the name's bytes.
    for (const auto& n : sortedNames) placeString(n.first);
    for (const Placed& p : entries)
        if (p.node->kind == TpoNode::Kind::String) placeString(p.node->text);

    ByteWriter w(endian);
    // The cursor now marks the end of the blob. Zero filling supplies the padding, the string
    // terminators and any field not patched below.
    w.Zeros(AlignUp(cursor, 4));
    // Distance from the start of the referring entry, not from its value field: elements at 56
    // seen from the array entry at 32 give 24. The header instead holds absolute offsets.
    auto rel = [](size_t target, size_t from) {
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(from)));
    };
    const uint32_t header[8] = {tpk::MakeMagic('T', 'P', 'O', 0),
                                tpk::kTpoVersion,
                                static_cast<uint32_t>(m_values.size()),
                                static_cast<uint32_t>(m_layout.values),
                                static_cast<uint32_t>(sortedNames.size()),
                                static_cast<uint32_t>(m_layout.names),
                                static_cast<uint32_t>(m_third.size()),
                                static_cast<uint32_t>(m_layout.third)};
    for (size_t i = 0; i < 8; ++i) w.PatchU32(4 * i, header[i]);

    for (const Placed& p : entries) {
        const TpoNode& n = *p.node;
        uint32_t type = 0, count = 0, value = 0;
        switch (n.kind) {
        case TpoNode::Kind::Array:
            type = 0;
            count = static_cast<uint32_t>(n.elements.size());
            value = n.elements.empty() ? 0 : rel(arrayBlocks[&n], p.entry);
            break;
        case TpoNode::Kind::Int:
            type = 1;
            count = 4;
            value = static_cast<uint32_t>(n.intValue);
            break;
        case TpoNode::Kind::Float:
            type = 2;
            // Copies the bit pattern so the patch can apply the byte order; a numeric cast would
            // turn 0.5 into 0.
            std::memcpy(&value, &n.floatValue, 4);
            break;
        case TpoNode::Kind::String:
            type = 3;
            value = rel(pool[n.text], p.entry);
            break;
        case TpoNode::Kind::Data:
            type = 4;
            count = static_cast<uint32_t>(n.bytes.size());
            value = n.bytes.empty() ? 0 : rel(dataBlocks[&n], p.entry);
            break;
        }
        w.PatchU32(p.entry, type);
        w.PatchU32(p.entry + 4, count);
        w.PatchU32(p.entry + 8, value);
    }
    for (size_t i = 0; i < sortedNames.size(); ++i) {
        const size_t entry = m_layout.names + 8 * i;
        w.PatchU32(entry, rel(pool[sortedNames[i].first], entry));
        w.PatchU32(entry + 4, static_cast<uint32_t>(sortedNames[i].second));
    }
    for (size_t i = 0; i < m_third.size(); ++i) {
        w.PatchU32(m_layout.third + 8 * i, static_cast<uint32_t>(m_third[i].first));
        w.PatchU32(m_layout.third + 8 * i + 4, static_cast<uint32_t>(m_third[i].second));
    }
    // Data bytes are copied unchanged in both byte orders, whereas strings below are patched unit
    // by unit so that each follows the chosen order.
    for (const auto& [node, at] : dataBlocks) std::memcpy(w.Bytes().data() + at, node->bytes.data(), node->bytes.size());
    for (const auto& [text, at] : pool)
        for (size_t i = 0; i < text.size(); ++i) w.PatchU16(at + 2 * i, text[i]);
    return w.Bytes();
}

}  // namespace datakit
