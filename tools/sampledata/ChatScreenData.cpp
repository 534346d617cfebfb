#include "tools/sampledata/ChatScreenData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/OnlineHudData.h"

namespace sampledata {

namespace {

using Rgba = PaintedRgba;
constexpr Rgba kClear = {0, 0, 0, 0};

// The wheel's sector is drawn on a quad whose top edge is the outer rim:
// a wedge narrowing to the inner edge, filled, with a light border.
std::vector<uint8_t> Sector(const Rgba& fill, const Rgba& rim) {
    return PaintedTexture(64, 64, [fill, rim](float u, float v) -> Rgba {
        // The wedge's half width runs from 0.5 at the top to 0.1 at the bottom.
        const float half = 0.5f - 0.4f * v;
        const float dx = std::fabs(u - 0.5f);
        if (dx > half) return kClear;
        if (half - dx < 0.04f || v < 0.05f || v > 0.95f) return rim;
        return fill;
    });
}

// The pointer: a ring with a dot.
std::vector<uint8_t> Pointer() {
    return PaintedTexture(32, 32, [](float u, float v) -> Rgba {
        const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        if ((r > 0.36f && r < 0.46f) || r < 0.1f) return {255, 255, 255, 255};
        return kClear;
    });
}

// A triangle pointing right.
std::vector<uint8_t> RightTriangle() {
    return PaintedTexture(32, 32, [](float u, float v) -> Rgba {
        const bool inside = u > 0.2f && u < 0.85f && std::fabs(v - 0.5f) < (0.85f - u) * 0.6f;
        return inside ? Rgba{255, 255, 255, 255} : kClear;
    });
}

}  // namespace

std::vector<datakit::CpkFileSpec> ChatScreenEntries() {
    return {ArchiveEntry("Menu", "ChatShortCut_Default.dds", Sector({30, 36, 48, 170}, {200, 210, 230, 230})),
            ArchiveEntry("Menu", "ChatShortCut_Focus.dds", Sector({230, 140, 30, 210}, {255, 230, 160, 255})),
            ArchiveEntry("Menu", "ChatShortCut_Cursor.dds", Pointer()),
            ArchiveEntry("Menu", "Chat_Triangle.dds", RightTriangle())};
}

}  // namespace sampledata
