#include "tools/sampledata/RadarData.h"

#include <cmath>
#include <string>

#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::GaugeMaterialSpec;
using datakit::GaugeQuadSpec;
using datakit::TpoNode;

constexpr const char16_t* kRadarArchive = u"app:/Hud/Radar.rab";
constexpr const char16_t* kSightArchive = u"app:/Hud/Sight.rab";
constexpr uint32_t kRadarDdsHeader = 128;

// A disc of horizontal quads around (cx, cy).
void RadarDisc(std::vector<GaugeQuadSpec>& quads, int32_t material, float cx, float cy, float radius, int32_t rows) {
    for (int32_t i = 0; i < rows; ++i) {
        const float y0 = -radius + 2.0f * radius * static_cast<float>(i) / static_cast<float>(rows);
        const float y1 = -radius + 2.0f * radius * static_cast<float>(i + 1) / static_cast<float>(rows);
        const float mid = (y0 + y1) / 2.0f;
        const float half = std::sqrt(std::max(radius * radius - mid * mid, 0.0f));
        quads.push_back({material, cx - half, cy + y0, cx + half, cy + y1});
    }
}

// The frame in root units (the widget scales them by 20): centred where the
// radar draws its centre, (-96, 96) / 20; the rim just outside the blips'
// 80 units, the disc inside it, a cross and the soldier's mark.
std::vector<uint8_t> RadarFrame() {
    enum : int32_t { kRim, kDisc, kCross, kSelf };
    const std::vector<GaugeMaterialSpec> materials = {
        {u"RadarRim", {0.55f, 0.8f, 1.0f, 0.9f}},
        {u"RadarDisc", {0.0f, 0.05f, 0.1f, 0.55f}},
        {u"RadarCross", {0.4f, 0.6f, 0.7f, 0.6f}},
        {u"RadarSelf", {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    constexpr float cx = -4.8f, cy = 4.8f;
    std::vector<GaugeQuadSpec> quads;
    RadarDisc(quads, kRim, cx, cy, 4.15f, 40);
    RadarDisc(quads, kDisc, cx, cy, 4.0f, 40);
    quads.push_back({kCross, cx - 4.0f, cy - 0.03f, cx + 4.0f, cy + 0.03f});
    quads.push_back({kCross, cx - 0.03f, cy - 4.0f, cx + 0.03f, cy + 4.0f});
    quads.push_back({kSelf, cx - 0.12f, cy - 0.2f, cx + 0.12f, cy + 0.2f});
    return datakit::WriteMdb(datakit::GaugeModelSpec(materials, quads));
}

// The sight in root units (scaled by 25 at depth -800): four ticks around
// an open middle and a dot.
std::vector<uint8_t> RadarSightModel() {
    const std::vector<GaugeMaterialSpec> materials = {{u"SightLine", {0.6f, 1.0f, 0.6f, 0.9f}}};
    const std::vector<GaugeQuadSpec> quads = {
        {0, -1.2f, -0.05f, -0.4f, 0.05f}, {0, 0.4f, -0.05f, 1.2f, 0.05f}, {0, -0.05f, -1.2f, 0.05f, -0.4f},
        {0, -0.05f, 0.4f, 0.05f, 1.2f},   {0, -0.08f, -0.08f, 0.08f, 0.08f},
    };
    return datakit::WriteMdb(datakit::GaugeModelSpec(materials, quads));
}

std::vector<uint8_t> RadarModelFile(const char16_t* archive, const char16_t* model) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(archive), TpoNode::String(model)}), TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Big);
}

// A white texture whose alpha `inside(u, v)` gives (u, v from 0 to 1).
template <class Inside>
std::vector<uint8_t> RadarMask(uint32_t size, Inside inside) {
    datakit::DdsSpec spec;
    spec.width = spec.height = size;
    std::vector<uint8_t> dds = datakit::WriteDds(spec);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t* p = &dds[kRadarDdsHeader + 4 * (y * size + x)];
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            p[0] = p[1] = p[2] = 255;
            p[3] = inside(u, v) ? 255 : 0;
        }
    }
    return dds;
}

// The blip atlas in cells of a quarter: row 0 the blip (a wedge pointing to
// v 0, away from the radar's centre) and the out-of-range blip (the wedge
// open); row 1 the class marks: a dot, a diamond, a square ring, a square.
bool RadarBlipAtlas(float u, float v) {
    const int32_t cu = static_cast<int32_t>(u * 4.0f), cv = static_cast<int32_t>(v * 4.0f);
    const float x = u * 4.0f - static_cast<float>(cu) - 0.5f;  // -0.5 to 0.5 within the cell
    const float y = v * 4.0f - static_cast<float>(cv) - 0.5f;
    const float ax = std::fabs(x), ay = std::fabs(y);
    const bool wedge = y > -0.42f && y < 0.38f && ax < (y + 0.42f) * 0.55f;
    if (cv == 0 && cu == 0) return wedge;
    if (cv == 0 && cu == 1) return wedge && !(y > -0.2f && y < 0.25f && ax < (y + 0.2f) * 0.35f);
    if (cv != 1) return false;
    switch (cu) {
    case 0:
        return x * x + y * y < 0.16f;
    case 1:
        return ax + ay < 0.42f;
    case 2:
        return ax < 0.4f && ay < 0.4f && (ax > 0.25f || ay > 0.25f);
    default:
        return ax < 0.34f && ay < 0.34f;
    }
}

bool RadarPointRing(float u, float v) {
    const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
    return (r > 0.36f && r < 0.48f) || r < 0.12f;
}

// The upper half a half-disc resting on v 0.5 (the strip's cap), the lower
// half solid (its band reads the row at v 0.49 to 0.5).
bool RadarAreaCap(float u, float v) {
    if (v >= 0.48f) return true;
    const float dx = u - 0.5f, dy = (0.5f - v) * 2.0f * 0.5f;
    return dx * dx + dy * dy < 0.25f;
}

}  // namespace

TpoNode SightModelValue() {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(kSightArchive), TpoNode::String(u"Sight.mdb")}),
                           TpoNode::Int(0)});
}

std::vector<datakit::CpkFileSpec> RadarEntries() {
    const std::vector<uint8_t> textures =
        datakit::WriteModelArchive({{u"Radar_item.dds", u"Texture", RadarMask(64, RadarBlipAtlas)},
                                    {u"HudRaderPoint.dds", u"Texture", RadarMask(32, RadarPointRing)},
                                    {u"HudRaderArea.dds", u"Texture", RadarMask(32, RadarAreaCap)}});
    return {ArchiveEntry("Hud", "Radar.rab", datakit::WriteModelArchive({{u"Radar.mdb", u"Model", RadarFrame()}})),
            ArchiveEntry("Hud", "Radar.tpo", RadarModelFile(kRadarArchive, u"Radar.mdb")),
            ArchiveEntry("Hud", "Sight.rab", datakit::WriteModelArchive({{u"Sight.mdb", u"Model", RadarSightModel()}})),
            ArchiveEntry("Effect", "Hud.rab", textures)};
}

}  // namespace sampledata
