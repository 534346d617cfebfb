#include "tools/sampledata/HudData.h"

#include <algorithm>
#include <array>

#include "tools/datakit/dds/DdsWriter.h"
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

// Mirrors a quad about the vertical axis (the left-hand panels).
GaugeQuadSpec Mirrored(GaugeQuadSpec q, bool mirror) {
    if (!mirror) return q;
    const float left = -q.right, right = -q.left;
    q.left = left;
    q.right = right;
    return q;
}

// Adds named nodes below the root at local translation (0, y, 0).
void AddNodes(datakit::MdbSpec& spec, const std::vector<std::pair<const char16_t*, float>>& nodes) {
    for (const auto& [name, y] : nodes) {
        datakit::MdbNodeSpec node;
        node.parent = 0;
        node.name = static_cast<int32_t>(spec.names.size());
        node.local[13] = y;
        spec.names.push_back(name);
        spec.nodes.push_back(node);
    }
    datakit::LinkMdbNodes(spec.nodes);
}

// A weapon panel in root units (scaled by 25; x right, y down), its anchor
// at the outer bottom corner. The right-hand panel runs left from the
// anchor: a dark back with a green rim, the icon's place (the widget draws
// the icon at x -11 to -0.8, y -8.4 to -3.3), the name and "n/cap" rows
// below it, and along the top the impact hammer's three charge bars in
// their frame (hidden for other weapons), between the nodes "Top" and
// "Bottom". The left-hand panel is its mirror. The energy panel (right
// only, wider) adds the weapon's bar ("Weaponguage", "WeaponBar") and the
// wing's bar ("WingGuage", "WingBar") along its bottom and a lamp that the
// material tracks light: steady green while ready, amber while recharging.
std::vector<uint8_t> WeaponPanel(bool mirror, bool energy) {
    enum : int32_t { kBack, kFrame, kHammerFrame, kGrad1, kGrad2, kGrad3, kWeaponFrame, kWeaponBar, kWingFrame,
                     kWingBar, kLamp };
    const std::vector<GaugeMaterialSpec> materials = {
        {u"PanelBack", {0.02f, 0.08f, 0.05f, 0.6f}},   {u"PanelFrame", {0.5f, 1.0f, 0.6f, 1.0f}},
        {u"HammerGuage", {0.9f, 0.9f, 0.9f, 1.0f}},     {u"HammerGrad1", {1.0f, 0.9f, 0.3f, 1.0f}},
        {u"HammerGrad2", {1.0f, 0.6f, 0.2f, 1.0f}},     {u"HammerGrad3", {1.0f, 0.35f, 0.2f, 1.0f}},
        {u"Weaponguage", {0.8f, 0.9f, 0.8f, 1.0f}},     {u"WeaponBar", {0.4f, 1.0f, 0.5f, 1.0f}},
        {u"WingGuage", {0.8f, 0.9f, 1.0f, 1.0f}},       {u"WingBar", {0.3f, 0.8f, 1.0f, 1.0f}},
        {u"EnergyLamp", {0.3f, 1.0f, 0.4f, 1.0f}},
    };
    const float outer = energy ? -16.6f : -14.2f;
    const float bottom = energy ? 1.4f : 0.4f;
    std::vector<GaugeQuadSpec> quads = {
        {kBack, outer, -9.6f, 0.4f, bottom},
        {kFrame, outer, -9.6f, 0.4f, -9.5f},
        {kFrame, outer, bottom - 0.1f, 0.4f, bottom},
        {kFrame, outer, -9.6f, outer + 0.1f, bottom},
        {kFrame, 0.3f, -9.6f, 0.4f, bottom},
    };
    if (energy) {
        quads.push_back({kWeaponFrame, -16.1f, 0.2f, -1.1f, 0.7f});
        quads.push_back({kWeaponBar, -16.0f, 0.27f, -1.2f, 0.63f, true});
        quads.push_back({kWingFrame, -16.1f, 0.8f, -1.1f, 1.25f});
        quads.push_back({kWingBar, -16.0f, 0.87f, -1.2f, 1.18f, true});
        quads.push_back({kLamp, -0.9f, 0.25f, -0.2f, 1.2f});
    } else {
        quads.push_back({kHammerFrame, -11.3f, -9.45f, -0.5f, -8.75f});
        quads.push_back({kGrad1, -11.2f, -9.35f, -7.7f, -8.85f, true});
        quads.push_back({kGrad2, -7.6f, -9.35f, -4.1f, -8.85f, true});
        quads.push_back({kGrad3, -4.0f, -9.35f, -0.6f, -8.85f, true});
    }
    for (GaugeQuadSpec& q : quads) q = Mirrored(q, mirror);
    datakit::MdbSpec spec = datakit::GaugeModelSpec(materials, quads);
    AddNodes(spec, {{u"Top", -9.35f}, {u"Bottom", -8.85f}, {u"Level1", -8.85f}, {u"Level2", -8.85f}});
    return datakit::WriteMdb(spec);
}

// The energy panel's lamp: track 0 holds it green (ready), track 1 blinks
// it amber over a second (once per recharge).
datakit::TpoNode LampTracks() {
    const auto block = [](float length, const std::vector<std::pair<float, float>>& red,
                          const std::vector<std::pair<float, float>>& green) {
        datakit::MtabSpec spec;
        spec.length = length;
        datakit::MtabChannelSpec colour{"color", {}};
        colour.lists.push_back({1, 0, red});
        colour.lists.push_back({1, 1, green});
        colour.lists.push_back({1, 2, {{0.0f, 0.2f}, {length, 0.2f}}});
        spec.tracks.push_back({u"EnergyLamp", {colour}});
        return datakit::WriteMtab(spec);
    };
    const std::vector<uint8_t> ready = block(1.0f, {{0.0f, 0.3f}, {1.0f, 0.3f}}, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    const std::vector<uint8_t> recharge =
        block(60.0f, {{0.0f, 1.0f}, {30.0f, 0.3f}, {60.0f, 1.0f}}, {{0.0f, 0.6f}, {30.0f, 0.2f}, {60.0f, 0.6f}});
    return TpoNode::Array({TpoNode::Array({TpoNode::Data(ready), TpoNode::Int(0)}),
                           TpoNode::Array({TpoNode::Data(recharge), TpoNode::Int(0)})});
}

// A plate of the vehicle's weapon gauge in root units (scaled by 20), its
// anchor at the bottom left: a dark back with an amber rim and a shell mark
// at its left; the widget writes the name at x 2.5 to 14.5, y -2.75 to
// -1.15 and the count below it.
std::vector<uint8_t> VehiclePlate() {
    enum : int32_t { kBack, kFrame, kMark };
    const std::vector<GaugeMaterialSpec> materials = {
        {u"PlateBack", {0.1f, 0.06f, 0.02f, 0.6f}},
        {u"PlateFrame", {1.0f, 0.75f, 0.3f, 1.0f}},
        {u"PlateMark", {1.0f, 0.85f, 0.4f, 1.0f}},
    };
    const std::vector<GaugeQuadSpec> quads = {
        {kBack, 0.0f, -3.2f, 15.0f, 0.3f},   {kFrame, 0.0f, -3.2f, 15.0f, -3.1f}, {kFrame, 0.0f, 0.2f, 15.0f, 0.3f},
        {kFrame, 0.0f, -3.2f, 0.1f, 0.3f},   {kMark, 0.4f, -2.6f, 1.0f, -1.0f},    {kMark, 0.5f, -2.9f, 0.9f, -2.6f},
    };
    return datakit::WriteMdb(datakit::GaugeModelSpec(materials, quads));
}

// A weapon icon, 128 x 64 white shapes on clear (the panel tints it): the
// rectangles {left, top, right, bottom} in pixels.
std::vector<uint8_t> Icon(const std::vector<std::array<uint32_t, 4>>& shapes) {
    datakit::DdsSpec spec;
    spec.width = 128;
    spec.height = 64;
    spec.pixels.assign(static_cast<size_t>(spec.width) * spec.height * 4, 0);
    for (const auto& r : shapes)
        for (uint32_t y = r[1]; y < std::min(r[3], spec.height); ++y)
            for (uint32_t x = r[0]; x < std::min(r[2], spec.width); ++x)
                std::fill_n(spec.pixels.begin() + (static_cast<size_t>(y) * spec.width + x) * 4, 4, uint8_t{255});
    return datakit::WriteDds(spec);
}

// A widget's parameter file: its model in the HUD archive, and its
// material tracks when it has any.
std::vector<uint8_t> GaugeFile(const char16_t* model, const TpoNode* tracks = nullptr) {
    datakit::TpoWriter writer;
    const TpoNode place = TpoNode::Array({TpoNode::String(kHudArchive), TpoNode::String(model)});
    writer.Add(u"animation_model", TpoNode::Array({place, TpoNode::Int(0)}));
    if (tracks) writer.Add(u"material_animation", *tracks);
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

std::vector<datakit::CpkFileSpec> HudEntries() {
    const std::vector<uint8_t> archive = datakit::WriteModelArchive(
        {{u"PourGauge.mdb", u"Model", ArmourGauge()},
         {u"ReloadGuage.mdb", u"Model", ReloadGauge()},
         {u"EnergyGuage_R_B.mdb", u"Model", WeaponPanel(false, false)},
         {u"EnergyGuage_L_B.mdb", u"Model", WeaponPanel(true, false)},
         {u"EnergyGuage_R_P.mdb", u"Model", WeaponPanel(false, true)},
         {u"VehicleGuage_L_B.mdb", u"Model", VehiclePlate()}});
    const TpoNode lamp = LampTracks();
    return {ArchiveEntry("Hud", "Hud.rab", archive), ArchiveEntry("Hud", "PourGauge.tpo", GaugeFile(u"PourGauge.mdb")),
            ArchiveEntry("Hud", "ReloadGuage.tpo", GaugeFile(u"ReloadGuage.mdb")),
            ArchiveEntry("Hud", "EnergyGuage_R_B.tpo", GaugeFile(u"EnergyGuage_R_B.mdb")),
            ArchiveEntry("Hud", "EnergyGuage_L_B.tpo", GaugeFile(u"EnergyGuage_L_B.mdb")),
            ArchiveEntry("Hud", "EnergyGuage_R_P.tpo", GaugeFile(u"EnergyGuage_R_P.mdb", &lamp)),
            ArchiveEntry("Hud", "VehicleGuage_L_B.tpo", GaugeFile(u"VehicleGuage_L_B.mdb")),
            // A rifle: barrel, body, magazine and stock.
            ArchiveEntry("Hud", "WeaponIcon_Rifle.dds",
                         Icon({{4, 24, 80, 30}, {40, 20, 104, 36}, {60, 36, 72, 56}, {100, 22, 124, 44}})),
            // A hammer: head and handle.
            ArchiveEntry("Hud", "WeaponIcon_Hammer.dds", Icon({{8, 8, 48, 56}, {48, 28, 124, 36}})),
            // A laser: emitter rings, body and grip.
            ArchiveEntry("Hud", "WeaponIcon_Laser.dds",
                         Icon({{6, 22, 10, 42}, {14, 22, 18, 42}, {22, 26, 100, 38}, {84, 38, 96, 58}})),
            // A cannon: barrel on a turret.
            ArchiveEntry("Hud", "WeaponIcon_Cannon.dds", Icon({{4, 26, 70, 34}, {64, 14, 124, 50}})),
            // A launcher: a wide tube with its sight and grip, a round in its mouth.
            ArchiveEntry("Hud", "WeaponIcon_Launcher.dds",
                         Icon({{10, 18, 116, 38}, {2, 22, 10, 34}, {40, 10, 56, 18}, {60, 38, 72, 58}})),
            // A special device: a case with its antenna and a light.
            ArchiveEntry("Hud", "WeaponIcon_Special.dds",
                         Icon({{34, 24, 94, 58}, {60, 4, 64, 24}, {52, 2, 72, 8}, {42, 32, 54, 44}})),
            // A shield: the plate and its rim.
            ArchiveEntry("Hud", "WeaponIcon_Shield.dds", Icon({{40, 4, 88, 12}, {36, 12, 92, 52}, {52, 52, 76, 60}})),
            ArchiveEntry("Shader/DX11", "ui_gauge.tpo", datakit::WriteGaugeModelEffect())};
}

}  // namespace sampledata
