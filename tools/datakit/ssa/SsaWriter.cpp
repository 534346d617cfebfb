/*
 * Builds the whole archive in two passes: the first fixes every table position, string position
 * and stored size, the second writes the bytes strictly in file order. The header, entry table and
 * name records all quote offsets worked out beforehand, so the write order must match that
 * arithmetic exactly. The string map links the two passes, giving each name's absolute position,
 * from which self-relative offsets are made.
 */
#include "tools/datakit/ssa/SsaWriter.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "tools/datakit/cmpl/CmplWriter.h"

namespace datakit {

namespace {

constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kEntrySize = 32;
constexpr uint32_t kNameRecordSize = 8;

}  // namespace

std::vector<uint8_t> WriteSsa(const SsaArchiveSpec& spec, SsaLayout* layout) {
    const uint32_t count = static_cast<uint32_t>(spec.entries.size());
    const uint32_t groupCount = static_cast<uint32_t>(spec.groups.size());
    const uint32_t entryTable = kHeaderSize;
    const uint32_t nameTable = entryTable + count * kEntrySize;
    const uint32_t groupTable = nameTable + count * kNameRecordSize;
    const uint32_t pool = groupTable + groupCount * 4;

    // The string pool: each distinct string once, zero-ended.
    std::map<std::u16string, uint32_t> stringAt;
    uint32_t poolSize = 0;
    auto place = [&](const std::u16string& text) {
        // The pool grows only when the text is new: "ab" used by an entry and a group takes 6
        // bytes once, and both refer to the same position.
        if (stringAt.emplace(text, pool + poolSize).second) poolSize += static_cast<uint32_t>(text.size() + 1) * 2;
    };
    for (const auto& e : spec.entries) place(e.name);
    for (const auto& g : spec.groups) place(g);
    // Rounded up to 16, where the first entry's data starts. One entry "a" and one group "g" put
    // the pool at 84, its end at 92 and the data at 96.
    const uint32_t headerBlockSize = (pool + poolSize + 15) & ~15u;

    std::vector<std::vector<uint8_t>> stored;
    uint32_t largestStored = 0;
    uint32_t largestExpanded = 0;
    for (const auto& e : spec.entries) {
        stored.push_back(e.compress ? WriteCmpl(e.data) : e.data);
        largestStored = std::max(largestStored, static_cast<uint32_t>(stored.back().size()));
        largestExpanded = std::max(largestExpanded, static_cast<uint32_t>(e.data.size()));
    }

    ByteWriter w(spec.endian);
    w.Raw("SSA", 4);
    // Must run while the buffer holds only the four magic bytes, since it reverses everything
    // written so far.
    if (spec.endian == Endian::Big) std::reverse(w.Bytes().begin(), w.Bytes().end());
    for (uint32_t v : {spec.version, headerBlockSize, largestStored, largestExpanded, count, entryTable, nameTable,
                       groupCount, groupTable})
        w.U32(v);

    uint32_t dataOffset = headerBlockSize;
    std::vector<uint32_t> dataOffsets;
    for (uint32_t i = 0; i < count; ++i) {
        const auto& e = spec.entries[i];
        const uint32_t at = entryTable + i * kEntrySize;
        // Name offsets count from the start of the record holding them, not from the file start: a
        // string at 84 named by the entry at 40 is stored as 44.
        w.I32(static_cast<int32_t>(stringAt[e.name] - at));
        w.U32(static_cast<uint32_t>(stored[i].size()));
        w.U32(e.group);
        w.U8(e.flags);
        w.Zeros(3);
        w.U64(e.value);
        w.U32(dataOffset);
        w.U32(0);
        dataOffsets.push_back(dataOffset);
        dataOffset += static_cast<uint32_t>(stored[i].size());
    }
    std::vector<uint32_t> byName(count);
    std::iota(byName.begin(), byName.end(), 0u);
    // Sorts indices, not entries, so the entry table and data keep the caller's order; equal names
    // stay in entry order.
    std::stable_sort(byName.begin(), byName.end(),
                     [&](uint32_t a, uint32_t b) { return spec.entries[a].name < spec.entries[b].name; });
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = nameTable + i * kNameRecordSize;
        w.I32(static_cast<int32_t>(stringAt[spec.entries[byName[i]].name] - at));
        w.U32(byName[i]);
    }
    for (uint32_t i = 0; i < groupCount; ++i) w.I32(static_cast<int32_t>(stringAt[spec.groups[i]] - (groupTable + i * 4)));

    std::vector<std::pair<uint32_t, const std::u16string*>> strings;
    for (const auto& [text, at] : stringAt) strings.emplace_back(at, &text);
    // The map iterates by text, but the pool was laid out by first use, so strings are put back in
    // offset order before writing.
    std::sort(strings.begin(), strings.end());
    for (const auto& [at, text] : strings) {
        for (char16_t unit : *text) w.U16(unit);
        w.U16(0);
    }
    w.Zeros(headerBlockSize - w.Size());
    for (const auto& data : stored) w.Raw(data.data(), data.size());
    if (layout) {
        layout->headerBlockSize = headerBlockSize;
        layout->entryDataOffsets = dataOffsets;
    }
    return std::move(w.Bytes());
}

}  // namespace datakit
