#include "tools/sampledata/AirSupportData.h"

#include <array>
#include <cmath>
#include <utility>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/VehicleModelKit.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr float kAirTwoPi = 6.2831855f;
constexpr float kShipBlade = 7.5f;

enum ShipNode : int32_t { kShipBody, kShipRotor, kShipTailRotor, kShipHook, kShipNodeCount };

constexpr InsectNodeSpec kShipNodes[kShipNodeCount] = {
    {u"body", -1, {0.0f, 0.0f, 0.0f}},
    {u"rotor", kShipBody, {0.0f, 3.4f, 0.5f}},
    {u"tail_rotor", kShipBody, {0.75f, 2.6f, -15.4f}},
    {u"container", kShipBody, {0.0f, kContainerHookY, 0.0f}},
};

constexpr InsectBoneSpec kShipBones[] = {{"body", kShipBody, -8.0f, 8.0f, 2.4f, -1}};

enum ShipPaint : int32_t { kShipOlive, kShipDark, kShipGlass, kShipSteel, kShipYellow };

std::vector<uint8_t> ShipModel() {
    std::vector<NodeBox> boxes = {
        {kShipBody, {2.4f, 2.2f, 7.0f}, {0.0f, 0.0f, 0.0f}, kShipOlive},      // the fuselage
        {kShipBody, {2.1f, 1.4f, 1.4f}, {0.0f, -0.4f, 8.3f}, kShipOlive},     // the nose
        {kShipBody, {1.9f, 0.9f, 1.2f}, {0.0f, 1.0f, 8.2f}, kShipGlass},      // the cockpit glazing
        {kShipBody, {0.8f, 0.7f, 2.6f}, {1.6f, 2.6f, 0.4f}, kShipDark},       // the engines
        {kShipBody, {0.8f, 0.7f, 2.6f}, {-1.6f, 2.6f, 0.4f}, kShipDark},
        {kShipBody, {0.35f, 0.6f, 0.35f}, {0.0f, 2.8f, 0.5f}, kShipSteel},    // the mast
        {kShipBody, {0.7f, 0.8f, 5.0f}, {0.0f, 1.0f, -11.0f}, kShipOlive},    // the tail boom
        {kShipBody, {0.15f, 1.8f, 1.2f}, {0.0f, 2.6f, -15.6f}, kShipOlive},   // the fin
        {kShipBody, {2.6f, 0.15f, 0.8f}, {0.0f, 1.6f, -15.0f}, kShipOlive},   // the tail plane
        {kShipBody, {0.5f, 0.4f, 0.5f}, {0.0f, -2.6f, 0.0f}, kShipDark},      // the cargo hook
        {kShipBody, {2.45f, 0.25f, 0.3f}, {0.0f, -1.0f, 4.0f}, kShipYellow},  // a recognition stripe
        {kShipRotor, {0.6f, 0.25f, 0.6f}, {0.0f, 0.0f, 0.0f}, kShipSteel},   // the hub
        {kShipRotor, {0.35f, 0.06f, kShipBlade}, {0.0f, 0.1f, kShipBlade + 0.4f}, kShipDark},
        {kShipRotor, {0.35f, 0.06f, kShipBlade}, {0.0f, 0.1f, -kShipBlade - 0.4f}, kShipDark},
        {kShipRotor, {kShipBlade, 0.06f, 0.35f}, {kShipBlade + 0.4f, 0.1f, 0.0f}, kShipDark},
        {kShipRotor, {kShipBlade, 0.06f, 0.35f}, {-kShipBlade - 0.4f, 0.1f, 0.0f}, kShipDark},
        {kShipTailRotor, {0.08f, 1.6f, 0.2f}, {0.0f, 0.0f, 0.0f}, kShipDark},
        {kShipTailRotor, {0.08f, 0.2f, 1.6f}, {0.0f, 0.0f, 0.0f}, kShipDark},
    };
    const float bounds[3] = {16.5f, 6.0f, 18.0f};
    const float centre[3] = {0.0f, 0.0f, -3.0f};
    const datakit::MdbSpec spec = NodeBoxModelSpec(kShipNodes, bounds, centre,
                                                   {{0.3f, 0.36f, 0.22f, 1.0f},
                                                    {0.08f, 0.08f, 0.08f, 1.0f},
                                                    {0.25f, 0.4f, 0.5f, 1.0f},
                                                    {0.45f, 0.46f, 0.48f, 1.0f},
                                                    {0.95f, 0.8f, 0.1f, 1.0f}},
                                                   boxes);
    return datakit::WriteMdb(spec);
}

enum ContainerPaint : int32_t { kBoxSteel, kBoxRib, kBoxDoor, kBoxMark };

constexpr InsectNodeSpec kContainerNodes[] = {{u"body", -1, {0.0f, 0.0f, 0.0f}}};

std::vector<uint8_t> ContainerModel() {
    const float hx = kContainerHalf[0], hy = kContainerHalf[1], hz = kContainerHalf[2];
    std::vector<NodeBox> boxes = {{0, {hx, hy, hz}, {0.0f, hy, 0.0f}, kBoxSteel}};
    // Ribs round the sides and the roof.
    for (int32_t i = 0; i < 5; ++i) {
        const float z = -hz + 1.0f + static_cast<float>(i) * (2.0f * hz - 2.0f) / 4.0f;
        boxes.push_back({0, {hx + 0.1f, hy - 0.1f, 0.15f}, {0.0f, hy, z}, kBoxRib});
        boxes.push_back({0, {hx - 0.1f, 0.1f, 0.15f}, {0.0f, 2.0f * hy + 0.05f, z}, kBoxRib});
    }
    // The double door at the back, its bars, and the yellow corner marks.
    boxes.push_back({0, {hx * 0.48f, hy - 0.2f, 0.1f}, {hx * 0.5f, hy, -hz - 0.05f}, kBoxDoor});
    boxes.push_back({0, {hx * 0.48f, hy - 0.2f, 0.1f}, {-hx * 0.5f, hy, -hz - 0.05f}, kBoxDoor});
    for (const float x : {-0.8f, 0.8f}) boxes.push_back({0, {0.08f, hy - 0.3f, 0.15f}, {x, hy, -hz - 0.1f}, kBoxRib});
    for (const float x : {-1.0f, 1.0f})
        for (const float z : {-1.0f, 1.0f})
            boxes.push_back({0, {0.4f, 0.12f, 0.4f}, {x * (hx - 0.4f), 2.0f * hy + 0.1f, z * (hz - 0.4f)}, kBoxMark});
    const float bounds[3] = {hx + 0.2f, hy + 0.2f, hz + 0.2f};
    const float centre[3] = {0.0f, hy, 0.0f};
    const datakit::MdbSpec spec = NodeBoxModelSpec(kContainerNodes, bounds, centre,
                                                   {{0.34f, 0.4f, 0.36f, 1.0f},
                                                    {0.25f, 0.3f, 0.27f, 1.0f},
                                                    {0.3f, 0.33f, 0.3f, 1.0f},
                                                    {0.95f, 0.8f, 0.1f, 1.0f}},
                                                   boxes);
    return datakit::WriteMdb(spec);
}

// The box entry the container reads: its centre offset, then its half extents.
std::vector<uint8_t> ContainerBundle() {
    const float hy = kContainerHalf[1];
    return LocatorBundle({{u"剛体", u"body", {0.0f, hy, 0.0f}, 0.0f,
                           VehicleBlock({{u"centre", VehicleFloats({0.0f, hy, 0.0f})},
                                         {u"half_extents",
                                          VehicleFloats({kContainerHalf[0], hy, kContainerHalf[2]})}})}});
}

// Layer "main" plays "fly" (the tail rotor's quick turn), layer "roter"
// plays "roll" (one turn of the main rotor in 60 frames, paced by the
// layer's speed).
std::vector<uint8_t> ShipController() {
    datakit::CasSpec spec;
    datakit::CanmClipSpec fly = InsectClip(u"fly", 12.0f, true, 13);
    const uint16_t tail =
        InsectTrack(spec.clips, fly, [](float p) { return std::array<float, 3>{kAirTwoPi * p, 0.0f, 0.0f}; });
    fly.nodes.push_back(datakit::CanmNode(u"tail_rotor", datakit::kCanmNoTrack, tail));
    spec.clips.clips.push_back(fly);
    spec.sequences.push_back({u"fly", {0}});
    datakit::CanmClipSpec roll = InsectClip(u"roll", 60.0f, true, 13);
    const uint16_t turn =
        InsectTrack(spec.clips, roll, [](float p) { return std::array<float, 3>{0.0f, kAirTwoPi * p, 0.0f}; });
    roll.nodes.push_back(datakit::CanmNode(u"rotor", datakit::kCanmNoTrack, turn));
    spec.clips.clips.push_back(roll);
    spec.sequences.push_back({u"roll", {1}});
    spec.layers = {{u"main", {InsectSequence(u"fly", 0)}}, {u"roter", {InsectSequence(u"roll", 1)}}};
    return datakit::WriteCas(spec);
}

TpoNode ShipModelKey() {
    return TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Transporter.rab"),
                                           TpoNode::String(u"Transporter.mdb")}),
                           TpoNode::String(u"app:/object/Transporter.cas"),
                           TpoNode::Data(datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, {}, {}))});
}

void ShipKeys(datakit::TpoWriter& writer, const char16_t* className) {
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"animation_model", ShipModelKey());
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Transporter.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kShipNodes, kShipBones))}));
    writer.Add(u"container_node", TpoNode::String(u"container"));
}

// The transport-call candle: yellow smoke for three seconds, then the ship.
std::vector<uint8_t> TransportCandleParameters() {
    const TpoNode support =
        TpoNode::Array({TpoNode::String(kTransporterFile), TpoNode::String(kTransporterContainerFile),
                        TpoNode::String(kTransportCargoFile), TpoNode::Array({InsectFloats({1.0f, 1.0f})})});
    const TpoNode talks = TpoNode::Array({TpoNode::String(u"了解"), TpoNode::String(u"走り出す"), TpoNode::String(u"歓声")});
    const TpoNode custom = TpoNode::Array({TpoNode::Float(0.1f), TpoNode::Int(90), TpoNode::Int(180), TpoNode::Int(1),
                                           support, talks});
    return SmokeCandleWeapon(custom, {1.0f, 0.9f, 0.2f, 0.8f});
}

std::vector<uint8_t> AirBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::vector<uint8_t> TransporterParameters() {
    datakit::TpoWriter writer;
    ShipKeys(writer, u"Transporter");
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> TransporterContainerParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Transporter_Container"));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Transporter.rab"),
                                               TpoNode::String(u"TransporterContainer.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(ContainerBundle())}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> TransporterFormationParameters(const std::vector<std::array<float, 3>>& offsets) {
    datakit::TpoWriter writer;
    ShipKeys(writer, u"Transporter_Formation");
    std::vector<TpoNode> entries;
    for (const std::array<float, 3>& o : offsets) entries.push_back(InsectFloats({o[0], o[1], o[2]}));
    writer.Add(u"formation", TpoNode::Array(entries));
    return writer.Write(datakit::Endian::Little);
}

std::string TransportBatch() {
    return "REM The transport-call candle on the open test grid: a Vuduvi under pad 0\r\n"
           "REM throws it (fire), it lies where it stops and sends up yellow smoke,\r\n"
           "REM and three seconds later a rotor transport flies in with a container\r\n"
           "REM under its belly. It hovers over the candle, lets the container drop,\r\n"
           "REM climbs away and leaves. The container lands, settles and opens under\r\n"
           "REM a yellow ring on the radar, leaving a tank for the Vuduvi to board.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_SmokeCandle02\r\n"
           "player 0 0 0 0\r\n";
}

std::vector<datakit::CpkFileSpec> AirSupportEntries() {
    std::vector<std::array<float, 3>> three;
    for (const auto& o : kFormationOffsets) three.push_back({o[0], o[1], o[2]});
    return {
        ArchiveEntry("object", "Transporter.tpo", TransporterParameters()),
        ArchiveEntry("object", "TransporterContainer.tpo", TransporterContainerParameters()),
        ArchiveEntry("object", "TransporterFormation.tpo", TransporterFormationParameters(three)),
        ArchiveEntry("object", "Transporter.rab",
                     datakit::WriteModelArchive({{u"Transporter.mdb", u"Model", ShipModel()},
                                                 {u"TransporterContainer.mdb", u"Model", ContainerModel()}})),
        ArchiveEntry("object", "Transporter.cas", ShipController()),
        ArchiveEntry("object", "Transporter.hkt", InsectRagdoll(kShipNodes, kShipBones, 8000.0f)),
        ArchiveEntry("Weapon", "Weapon_SmokeCandle02.tpo", TransportCandleParameters()),
        ArchiveEntry("bat", "transport.bat", AirBytes(TransportBatch())),
    };
}

}  // namespace sampledata
