#include "tools/sampledata/HudData.h"

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::GaugeMaterialSpec;
using datakit::GaugeQuadSpec;
using datakit::TpoNode;

constexpr const char16_t* kHudArchive = u"app:/Hud/Hud.rab";

// The armour gauge in root units (the widget scales them by 25; x right, y
// down): a dark panel with a light rim, the label emblem (a shield) at the
// left, the armour bar along the top in its frame, the vehicle's bar along
// the bottom, and the power-up (an arrow) and defence-up (a cross) marks
// right of the numbers, which the widget writes at x 2.2 to 5.1 (current)
// and 1.9 to 4.8 (maximum), y 0.9 and 2.1.
std::vector<uint8_t> ArmourGauge() {
    enum : int32_t { kPanel, kFrame, kLabel, kBar, kVehicleBar, kPower, kDefence };
    const std::vector<GaugeMaterialSpec> materials = {
        {u"Panel", {0.02f, 0.06f, 0.12f, 0.6f}},  {u"Frame", {0.55f, 0.8f, 1.0f, 1.0f}},
        {u"PowerGuage1", {0.7f, 0.85f, 1.0f, 1.0f}}, {u"BarGrad", {0.25f, 0.85f, 1.0f, 1.0f}},
        {u"VehicleBarGrad", {0.95f, 0.8f, 0.25f, 1.0f}}, {u"Text_Pow", {1.0f, 1.0f, 1.0f, 1.0f}},
        {u"Text_Def", {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    const std::vector<GaugeQuadSpec> quads = {
        {kPanel, -0.3f, -0.3f, 7.5f, 3.6f},
        // The rim, the bar's frame and the line between the numbers.
        {kFrame, -0.3f, -0.3f, 7.5f, -0.2f},
        {kFrame, -0.3f, 3.5f, 7.5f, 3.6f},
        {kFrame, -0.3f, -0.3f, -0.2f, 3.6f},
        {kFrame, 1.75f, 0.05f, 7.25f, 0.1f},
        {kFrame, 1.75f, 0.7f, 7.25f, 0.75f},
        {kFrame, 1.75f, 0.05f, 1.8f, 0.75f},
        {kFrame, 7.2f, 0.05f, 7.25f, 0.75f},
        {kFrame, 2.0f, 1.93f, 5.2f, 1.98f},
        // The shield: a body narrowing to its point.
        {kLabel, 0.1f, 0.3f, 1.5f, 2.3f},
        {kLabel, 0.35f, 2.3f, 1.25f, 2.75f},
        {kLabel, 0.6f, 2.75f, 1.0f, 3.1f},
        {kBar, 1.85f, 0.15f, 7.15f, 0.65f, true},
        {kVehicleBar, 1.85f, 3.15f, 7.15f, 3.4f, true},
        // An arrow pointing up.
        {kPower, 5.6f, 1.1f, 6.8f, 1.25f},
        {kPower, 5.8f, 0.95f, 6.6f, 1.1f},
        {kPower, 6.0f, 0.85f, 6.4f, 0.95f},
        {kPower, 6.05f, 1.25f, 6.35f, 1.75f},
        // A cross.
        {kDefence, 5.75f, 2.45f, 6.65f, 2.65f},
        {kDefence, 6.1f, 2.1f, 6.3f, 3.0f},
    };
    return datakit::WriteMdb(datakit::GaugeModelSpec(materials, quads));
}

// The reload gauge in root units (scaled by 15), centred on its anchor: a
// dark back, an amber rim and the bar "GuageBar" that fills as the weapon
// gets ready.
std::vector<uint8_t> ReloadGauge() {
    enum : int32_t { kBack, kFrame, kBar };
    const std::vector<GaugeMaterialSpec> materials = {
        {u"GuageBack", {0.02f, 0.05f, 0.1f, 0.65f}},
        {u"GuageFrame", {1.0f, 0.85f, 0.4f, 1.0f}},
        {u"GuageBar", {1.0f, 0.7f, 0.15f, 1.0f}},
    };
    const std::vector<GaugeQuadSpec> quads = {
        {kBack, -4.2f, -0.5f, 4.2f, 0.5f},    {kFrame, -4.2f, -0.5f, 4.2f, -0.42f},
        {kFrame, -4.2f, 0.42f, 4.2f, 0.5f},   {kFrame, -4.2f, -0.5f, -4.12f, 0.5f},
        {kFrame, 4.12f, -0.5f, 4.2f, 0.5f},   {kBar, -4.0f, -0.3f, 4.0f, 0.3f, true},
    };
    return datakit::WriteMdb(datakit::GaugeModelSpec(materials, quads));
}

// A widget's parameter file: its model in the HUD archive (no animation).
std::vector<uint8_t> GaugeFile(const char16_t* model) {
    datakit::TpoWriter writer;
    const TpoNode place = TpoNode::Array({TpoNode::String(kHudArchive), TpoNode::String(model)});
    writer.Add(u"animation_model", TpoNode::Array({place, TpoNode::Int(0)}));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> HudEntries() {
    const std::vector<uint8_t> archive = datakit::WriteModelArchive(
        {{u"PourGauge.mdb", u"Model", ArmourGauge()}, {u"ReloadGuage.mdb", u"Model", ReloadGauge()}});
    return {ArchiveEntry("Hud", "Hud.rab", archive), ArchiveEntry("Hud", "PourGauge.tpo", GaugeFile(u"PourGauge.mdb")),
            ArchiveEntry("Hud", "ReloadGuage.tpo", GaugeFile(u"ReloadGuage.mdb")),
            ArchiveEntry("Shader/DX11", "ui_gauge.tpo", datakit::WriteGaugeModelEffect())};
}

}  // namespace sampledata
