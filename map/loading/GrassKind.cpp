/*
 * Decodes grass data from two sources: a kind document, walked by position through nested arrays
 * into a GrassKind, and the binary placement file, whose grass section GrassRegions indexes. Read
 * fills plain values and Rules repackages them for the scatter. Open has to find a section before
 * Kind has regions to give. It keeps a pointer into the caller's bytes, so those must stay in
 * place for as long as Kind is called. File offsets are widened to 64 bits before they are added,
 * so a large 32-bit word cannot wrap a sum.
 */
#include "map/loading/GrassKind.h"

#include <cstring>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "map/objects/TreeParams.h"

namespace map {

void GrassKind::Read(const tpk::TpoDocument& document, GrassKind& out) {
    // Resetting first means a reused `out` keeps no rules, colours or weight from an earlier
    // document.
    out = GrassKind();
    const tpk::TpoValue* strings = document.FindValue(u"strings");
    const tpk::TpoValue* rules = document.FindValue(u"rules");
    const tpk::TpoValue* groups = RuleAt(rules, 0);
    const int32_t groupCount = groups && groups->Is(tpk::TpoValueType::Array) ? groups->GetArrayCount() : 0;
    for (int32_t g = 0; g < groupCount; ++g) {
        const tpk::TpoValue* items = RuleAt(groups->GetElement(g), 1);
        const int32_t itemCount = items && items->Is(tpk::TpoValueType::Array) ? items->GetArrayCount() : 0;
        for (int32_t i = 0; i < itemCount; ++i) {
            // An item is laid out as [index into strings, four parameters, value]. One whose index
            // is not an integer still yields a rule, with an empty name.
            const tpk::TpoValue* item = items->GetElement(i);
            GrassRule rule;
            const tpk::TpoValue* index = RuleAt(item, 0);
            const tpk::TpoValue* name =
                index && index->Is(tpk::TpoValueType::Int) ? RuleAt(strings, index->GetInt()) : nullptr;
            if (const char16_t* text = name ? name->GetString() : nullptr) rule.name = text;
            const tpk::TpoValue* parameters = RuleAt(item, 1);
            for (int32_t k = 0; k < 4; ++k) rule.parameters[k] = RuleNumber(RuleAt(parameters, k), 0.0f);
            rule.value = RuleNumber(RuleAt(item, 2), 0.0f);
            out.rules.push_back(std::move(rule));
        }
    }
    const tpk::TpoValue* settings = RuleAt(rules, 1);
    for (int32_t k = 0; k < 4; ++k) out.settings[k] = RuleNumber(RuleAt(settings, k), 0.0f);
    const tpk::TpoValue* colourGroups = RuleAt(rules, 2);
    const int32_t colourGroupCount =
        colourGroups && colourGroups->Is(tpk::TpoValueType::Array) ? colourGroups->GetArrayCount() : 0;
    for (int32_t g = 0; g < colourGroupCount; ++g) {
        const tpk::TpoValue* group = colourGroups->GetElement(g);
        const float weight = RuleNumber(RuleAt(group, 0), 0.0f);
        // The negated test also drops a NaN weight, which `weight <= 0` would let through into the
        // sum.
        if (!(weight > 0.0f)) continue;
        const tpk::TpoValue* list = RuleAt(group, 1);
        const int32_t count = list && list->Is(tpk::TpoValueType::Array) ? list->GetArrayCount() : 0;
        for (int32_t c = 0; c < count; ++c) {
            const tpk::TpoValue* colour = list->GetElement(c);
            float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            for (int32_t k = 0; k < 4; ++k) v[k] = RuleNumber(RuleAt(colour, k), v[k]);
            out.colours.push_back({{v[0] * kColourScale, v[1] * kColourScale, v[2] * kColourScale, 1.0f}, weight});
        }
        // Added once per group, while each colour carries the whole group weight: weight 2 with
        // three colours gives three entries of 2 and adds 2 here.
        out.weightSum += weight;
    }
    const float minimum = RuleNumber(RuleAt(rules, 3), kMinimumSpacing);
    // NaN is no spacing either.
    out.minimum = minimum >= kMinimumSpacing ? minimum : kMinimumSpacing;
}

GrassRules GrassKind::Rules() const {
    GrassRules rules;
    rules.sizeAMin = settings[0];
    rules.sizeARange = settings[1];
    rules.sizeBMin = settings[2];
    rules.sizeBRange = settings[3];
    rules.colours = colours;
    rules.weightTotal = weightSum;
    rules.spacing = minimum;
    return rules;
}

namespace {

// Copies the word because a file offset need not be 4-byte aligned. The caller must already know
// that four bytes exist at `at`.
uint32_t GrassWordAt(const uint8_t* data, uint64_t at) {
    uint32_t word;
    std::memcpy(&word, data + at, sizeof(word));
    return word;
}

// Dividing the remaining bytes avoids a product that could overflow, and testing `at` first keeps
// the subtraction from wrapping. With size 100, at 88 and 12-byte records, one fits and two do
// not.
bool GrassFits(uint64_t at, uint64_t count, uint64_t bytes, size_t size) {
    return at <= size && count <= (size - at) / bytes;
}

}  // namespace

bool GrassRegions::Open(const uint8_t* placement, size_t size) {
    *this = GrassRegions();
    if (!placement || size < kSectionField + 4) return true;
    const uint64_t section = GrassWordAt(placement, kSectionField);
    if (section == 0) return true;
    if (!GrassFits(section, 1, 16, size)) {
        tpk::DebugPrint("MapMgr : the grass section at %llu lies outside map.mapb\n",
                        static_cast<unsigned long long>(section));
        return false;
    }
    // The section head is four words: points offset, point count, regions offset, region count.
    // Both offsets count from the start of the section.
    const uint64_t points = section + GrassWordAt(placement, section);
    const uint32_t pointCount = GrassWordAt(placement, section + 4);
    const uint64_t kinds = section + GrassWordAt(placement, section + 8);
    const uint32_t kindCount = GrassWordAt(placement, section + 12);
    if (!GrassFits(points, pointCount, 12, size) || !GrassFits(kinds, kindCount, 12, size)) {
        tpk::DebugPrint("MapMgr : the grass points (%u) or regions (%u) lie outside map.mapb\n", pointCount,
                        kindCount);
        return false;
    }
    m_points.resize(size_t{pointCount} * 4);
    for (uint32_t i = 0; i < pointCount; ++i) {
        // Widens 12-byte points to four floats: point 2 is read 24 bytes in and fills floats 8 to
        // 10, with 1 in float 11.
        std::memcpy(&m_points[size_t{i} * 4], placement + points + 12 * uint64_t{i}, 12);
        m_points[size_t{i} * 4 + 3] = 1.0f;
    }
    // Stored only after both tables passed their checks, so a failed Open leaves a region count of
    // 0 and Kind refuses every index.
    m_data = placement;
    m_size = size;
    m_kinds = kinds;
    m_kindCount = kindCount;
    return true;
}

bool GrassRegions::Kind(uint32_t index, Region& out) const {
    out = Region();
    if (index >= m_kindCount) return false;
    const uint64_t kind = m_kinds + 12 * uint64_t{index};
    // Offsets in a region record count from the record itself. The name offset is signed, so a
    // name may lie before it: a record at 400 with offset -40 has its name at 360.
    const int32_t nameOffset = static_cast<int32_t>(GrassWordAt(m_data, kind));
    const uint64_t elements = kind + GrassWordAt(m_data, kind + 4);
    const uint32_t count = GrassWordAt(m_data, kind + 8);
    if (!GrassFits(elements, count, sizeof(GrassTriangle), m_size)) {
        tpk::DebugPrint("MapMgr : the triangles of grass region %u lie outside map.mapb\n", index);
        return false;
    }
    const int64_t name = static_cast<int64_t>(kind) + nameOffset;
    if (nameOffset == 0 || name < 0 || static_cast<uint64_t>(name) >= m_size) return false;
    for (uint64_t at = static_cast<uint64_t>(name); at + 2 <= m_size; at += 2) {
        char16_t c;
        std::memcpy(&c, m_data + at, 2);
        if (c == 0) {
            // Triangles are copied only once the name's terminator is found, so a false return
            // leaves `out` empty. The raw copy needs GrassTriangle to match the file's layout byte
            // for byte.
            out.triangles.resize(count);
            if (count) std::memcpy(out.triangles.data(), m_data + elements, size_t{count} * sizeof(GrassTriangle));
            return true;
        }
        out.name.push_back(c);
    }
    out.name.clear();
    return false;
}

}  // namespace map
