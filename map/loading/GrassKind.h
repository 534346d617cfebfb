#pragma once
// A grass kind file (".grb", a parameter document of the map archive): its
// rules (named texture layers with four atlas values and a scale), four
// size settings, its weighted colours and its spacing. MapMgr::InitGrass
// reads one per grass region of the map data and hands the region to the
// grass scatter.
//
// Read on the main thread during the synchronous load; plain data.
// Colours linear 0..1, sizes and spacing in world units.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/rendering/MapGrassMgr.h"

namespace tpk {
class TpoDocument;
}

namespace map {

struct GrassRule {
    std::u16string name;
    float parameters[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float value = 0.0f;
};

struct GrassKind {
    // Spacing below this would plant without end.
    static constexpr float kMinimumSpacing = 0.1f;
    static constexpr float kColourScale = 0.003921569f;  // 1 / 255

    std::vector<GrassRule> rules;
    std::vector<GrassColour> colours;
    // Size A minimum and range, size B minimum and range.
    float settings[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minimum = kMinimumSpacing;
    float weightSum = 0.0f;

    // Fills `out` from the document ("strings" and "rules"); what is missing
    // keeps its default.
    static void Read(const tpk::TpoDocument& document, GrassKind& out);
    // The scatter's rules of this kind.
    GrassRules Rules() const;
};

// The grass section of a placement file ("map.mapb", header word 120),
// read in place: its points (three floats each, handed on as (x, y, z, 1))
// and its regions {name, triangles}. Every table is checked against the
// file before it is read; a section that does not fit has no regions.
class GrassRegions {
public:
    static constexpr size_t kSectionField = 120;

    struct Region {
        std::u16string name;
        std::vector<GrassTriangle> triangles;
    };

    // False (with a trace line) when the section lies outside the file;
    // true for a file without one (no regions).
    bool Open(const uint8_t* placement, size_t size);
    uint32_t KindCount() const { return m_kindCount; }
    // Region i; false when its name or triangles lie outside the file.
    bool Kind(uint32_t index, Region& out) const;
    const float (*Points() const)[4] { return reinterpret_cast<const float(*)[4]>(m_points.data()); }
    size_t PointCount() const { return m_points.size() / 4; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    uint64_t m_kinds = 0;
    uint32_t m_kindCount = 0;
    std::vector<float> m_points;
};

}  // namespace map
