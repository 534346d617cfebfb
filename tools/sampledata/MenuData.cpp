#include "tools/sampledata/MenuData.h"

#include <cstdint>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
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

// The window models of the menus' framed windows: one flat panel with a
// rim and corner brackets, in a colour of its own per window file. Screens
// open them by file with corner scale 10 (a bracket is 25 pixels long).
// "Window06.tpo" belongs to the equipment menus.
struct WindowLook {
    const char* file;
    const char16_t* model;
    float edge[4];
    float fill[4];
};
constexpr WindowLook kWindows[] = {
    {"Window01.tpo", u"Window01.mdb", {0.55f, 0.8f, 1.0f, 1.0f}, {0.02f, 0.07f, 0.14f, 0.8f}},
    {"Window02.tpo", u"Window02.mdb", {0.55f, 1.0f, 0.6f, 1.0f}, {0.02f, 0.12f, 0.05f, 0.8f}},
    {"Window03.tpo", u"Window03.mdb", {1.0f, 0.8f, 0.35f, 1.0f}, {0.14f, 0.09f, 0.02f, 0.8f}},
    {"Window04.tpo", u"Window04.mdb", {0.85f, 0.85f, 0.85f, 1.0f}, {0.08f, 0.08f, 0.08f, 0.8f}},
    {"Window05.tpo", u"Window05.mdb", {1.0f, 0.45f, 0.4f, 1.0f}, {0.15f, 0.03f, 0.03f, 0.8f}},
    {"Window07.tpo", u"Window07.mdb", {0.8f, 0.6f, 1.0f, 1.0f}, {0.08f, 0.04f, 0.14f, 0.8f}},
};
constexpr const char16_t* kWindowArchive = u"app:/Menu/Window.rab";

std::vector<uint8_t> WindowArchive() {
    std::vector<datakit::ModelArchiveEntry> entries;
    for (const WindowLook& w : kWindows)
        entries.push_back({w.model, u"Model", datakit::WriteMdb(datakit::WindowModelSpec(w.edge, w.fill))});
    return datakit::WriteModelArchive(entries);
}

std::vector<uint8_t> WindowFile(const WindowLook& window) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(kWindowArchive),
                                                                 datakit::TpoNode::String(window.model)}),
                                        datakit::TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Big);
}

constexpr const char16_t* kGroupTextures[] = {u"app:/Menu/PadButtons.dds", u"app:/Menu/triangle.dds"};

}  // namespace

std::vector<datakit::CpkFileSpec> MenuEntries() {
    std::vector<datakit::TpoNode> resources;
    for (const char16_t* path : kGroupTextures) resources.push_back(datakit::TpoNode::String(path));
    datakit::TpoWriter group;
    group.Add(u"resource", datakit::TpoNode::Array(std::move(resources)));
    std::vector<datakit::CpkFileSpec> entries = {
        ArchiveEntry("Menu", "MenuResourceGroup_Global.tpo", group.Write(datakit::Endian::Big)),
        ArchiveEntry("Menu", "Window.rab", WindowArchive()),
        ArchiveEntry("Shader/DX11", "ui_window.tpo", datakit::WriteWindowModelEffect()),
    };
    for (const WindowLook& w : kWindows) entries.push_back(ArchiveEntry("Menu", w.file, WindowFile(w)));
    const std::string safeArea = "REM The title-safe area outlined in white;\r\n"
                                 "REM ui_delete_all takes it away.\r\n"
                                 "ui_create ui_safearea\r\n";
    entries.push_back(ArchiveEntry("bat", "safearea.bat", std::vector<uint8_t>(safeArea.begin(), safeArea.end())));
    return entries;
}

std::vector<datakit::CpkFileSpec> MenuTextureEntries() {
    return {ArchiveEntry("Menu", "PadButtons.dds", PadButtons()), ArchiveEntry("Menu", "triangle.dds", Triangle())};
}

}  // namespace sampledata
