#include "tools/sampledata/MenuData.h"

#include <cstdint>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// A 32-bit RGBA texture (red in the lowest byte) of one mip level.
class Image {
public:
    Image(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_pixels(width * height, Rgba{0, 0, 0, 0}) {}
    void Set(uint32_t x, uint32_t y, Rgba colour) { m_pixels[y * m_width + x] = colour; }

    std::vector<uint8_t> Dds() const {
        datakit::DdsSpec spec;
        spec.width = m_width;
        spec.height = m_height;
        std::vector<uint8_t> file = datakit::WriteDds(spec);
        // The writer fills the payload with a test pattern; the pixels go in
        // its place, after the 128-byte header.
        const size_t header = file.size() - static_cast<size_t>(datakit::DdsPayloadBytes(spec));
        file.resize(header);
        for (const Rgba& p : m_pixels) file.insert(file.end(), {p.r, p.g, p.b, p.a});
        return file;
    }

private:
    uint32_t m_width;
    uint32_t m_height;
    std::vector<Rgba> m_pixels;
};

// A white triangle pointing down on a clear background: the menus' cursor mark.
std::vector<uint8_t> Triangle() {
    constexpr uint32_t kSize = 32;
    Image image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        const int32_t halfWidth = static_cast<int32_t>(kSize - 1 - y) / 2;
        for (uint32_t x = 0; x < kSize; ++x) {
            const int32_t dx = static_cast<int32_t>(2 * x) - static_cast<int32_t>(kSize - 1);
            if (dx >= -2 * halfWidth - 1 && dx <= 2 * halfWidth + 1) image.Set(x, y, {255, 255, 255, 255});
        }
    }
    return image.Dds();
}

// Four round buttons side by side, 32 pixels each, in four colours, with a
// darker rim so that they read on any background.
std::vector<uint8_t> PadButtons() {
    constexpr uint32_t kCell = 32;
    constexpr Rgba kColours[] = {{60, 200, 90, 255}, {220, 70, 60, 255}, {70, 120, 230, 255}, {235, 200, 60, 255}};
    Image image(kCell * 4, kCell);
    for (uint32_t button = 0; button < 4; ++button) {
        const Rgba fill = kColours[button];
        const Rgba rim{static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2),
                       static_cast<uint8_t>(fill.b / 2), 255};
        for (uint32_t y = 0; y < kCell; ++y) {
            for (uint32_t x = 0; x < kCell; ++x) {
                // Distances in half pixels from the cell's centre.
                const int32_t dx = static_cast<int32_t>(2 * x + 1) - static_cast<int32_t>(kCell);
                const int32_t dy = static_cast<int32_t>(2 * y + 1) - static_cast<int32_t>(kCell);
                const int32_t d2 = dx * dx + dy * dy;
                if (d2 <= 26 * 26) image.Set(button * kCell + x, y, fill);
                else if (d2 <= 30 * 30) image.Set(button * kCell + x, y, rim);
            }
        }
    }
    return image.Dds();
}

constexpr const char16_t* kGroupTextures[] = {u"app:/Menu/PadButtons.dds", u"app:/Menu/triangle.dds"};

}  // namespace

std::vector<datakit::CpkFileSpec> MenuEntries() {
    std::vector<datakit::TpoNode> resources;
    for (const char16_t* path : kGroupTextures) resources.push_back(datakit::TpoNode::String(path));
    datakit::TpoWriter group;
    group.Add(u"resource", datakit::TpoNode::Array(std::move(resources)));
    return {ArchiveEntry("Menu", "MenuResourceGroup_Global.tpo", group.Write(datakit::Endian::Big))};
}

std::vector<datakit::CpkFileSpec> MenuTextureEntries() {
    return {ArchiveEntry("Menu", "PadButtons.dds", PadButtons()), ArchiveEntry("Menu", "triangle.dds", Triangle())};
}

}  // namespace sampledata
