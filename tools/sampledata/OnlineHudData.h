#pragma once
// The sample data of the HUD's online widgets: "Hud/OnlineHudTexture.rab"
// (group "Texture") with the chat balloon frames in the four slot colours
// (a dark box with a rounded border of the colour), the four slot lamps side
// by side, the off-screen arrow, the gauge frame and bar, the down icon (a
// red cross), the pinch icon (a yellow "!") and the voice-chat icon (a
// speaker with sound arcs). Our own shapes; pure
// functions; any thread.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace sampledata {

// An uncompressed RGBA texture whose pixel at (u, v), both 0 to 1 at the
// pixel centres (v down), `paint` gives; the online HUD's and the chat
// screens' textures are painted so.
using PaintedRgba = std::array<uint8_t, 4>;
template <class Paint>
std::vector<uint8_t> PaintedTexture(uint32_t width, uint32_t height, Paint paint) {
    constexpr uint32_t kHeader = 128;
    datakit::DdsSpec spec;
    spec.width = width;
    spec.height = height;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            const PaintedRgba c = paint(u, v);
            std::copy(c.begin(), c.end(), dds.begin() + kHeader + 4 * (y * width + x));
        }
    }
    return dds;
}

std::vector<datakit::CpkFileSpec> OnlineHudEntries();

}  // namespace sampledata
