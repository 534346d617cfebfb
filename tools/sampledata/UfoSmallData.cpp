/*
 * Builds the sample archive entries of two flying saucers in memory: for each one a parameter
 * file, a model archive, a ragdoll and a batch that spawns three of them. UfoSmallEntries and
 * Ufo10Entries gather the results of the other builders. The helpers in ufo_data (paints, boxes,
 * rims, lights, locators) and its one-node skeleton serve both saucers. A model is filled in a
 * fixed order, nodes, then paints, then boxes, and boxes pick their paint by its position in the
 * paint list. File, node and muzzle names are repeated as plain strings between the builders, so a
 * renaming has to reach every place that spells them.
 */
#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/UfoSmallData.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {
namespace ufo_data {

using datakit::TpoNode;

// kBody is both the index into kNodes and the node number given to the boxes; kNodeCount stays
// last because it sizes the table.
enum Node : int32_t { kBody, kNodeCount };
constexpr InsectNodeSpec kNodes[kNodeCount] = {{u"body", -1, {0.0f, 0.0f, 0.0f}}};
constexpr InsectBoneSpec kBones[] = {{"body", kBody, -6.0f, 6.0f, 4.0f, -1}};

// The values are positions in the list that Mdb() below hands to AddPaints: kHull is 0, its first
// entry, and kLights is 3, "ufosurface". Reordering one without the other repaints the boxes.
enum Paint : int32_t { kHull, kDark, kDome, kLights };

// What both saucers' models are made of: lit paints (the glowing ones on
// the glow template with the lights' two parameters), boxes on the one
// node, a rim of crossed slabs and a ring of lights.
struct PaintSpec {
    const char16_t* name;
    std::array<float, 4> colour;
    // Switches the material to the glow template and gives it the two light parameters; the other
    // paints keep what LitMaterialSpec sets.
    bool glow;
};

// Appends one name and one material per paint. A material refers to its name by index, taken just
// after the name is appended, so names already in the spec do no harm. The paint numbers used by
// the boxes count from zero, however, so they fit only if the spec holds no materials before this
// call.
void AddPaints(datakit::MdbSpec& spec, std::initializer_list<PaintSpec> paints) {
    for (const PaintSpec& p : paints) {
        spec.names.emplace_back(p.name);
        const float colour[4] = {p.colour[0], p.colour[1], p.colour[2], p.colour[3]};
        datakit::MdbMaterialSpec m = datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colour);
        if (p.glow) {
            m.templateName = u"lit_glow";
            m.params.push_back({{0.5f, 0.5f, 0.45f, 1.0f}, "light0_color", 3});
            m.params.push_back({{0.0f, 0.0f, 0.0f, 0.0f}, "scroll_light0", 3});
        }
        // The vector stores a copy, so the template and parameters have to be set before this.
        spec.materials.push_back(m);
    }
}

void AddBox(datakit::MdbSpec& spec, std::array<float, 3> half, std::array<float, 3> at, int32_t paint) {
    const float h[3] = {half[0], half[1], half[2]};
    const float p[3] = {at[0], at[1], at[2]};
    spec.meshes.push_back(datakit::BoxMeshSpec(kBody, h, p, paint));
}

// Slabs whose corners trace a circle (a rounded outline seen from above).
void AddRim(datakit::MdbSpec& spec, const float (&slabs)[4][2], float halfHeight, int32_t paint) {
    // A pair is a slab's half width and half depth. It is used once as given and once swapped, so
    // the outline is the same along x and along z.
    for (const auto& s : slabs) {
        AddBox(spec, {s[0], halfHeight, s[1]}, {0.0f, 0.0f, 0.0f}, paint);
        AddBox(spec, {s[1], halfHeight, s[0]}, {0.0f, 0.0f, 0.0f}, paint);
    }
}

// Spaces the lights evenly, starting at the front (+z) and going towards +x: with 12 lights the
// step is 30 degrees and light 3 sits at x = radius, z = 0. The boxes are moved but not turned, so
// a square footprint looks alike on all four sides. A count of zero adds nothing, and the division
// is never reached.
void AddRimLights(datakit::MdbSpec& spec, int32_t count, float radius, float y, std::array<float, 3> half, int32_t paint) {
    for (int32_t i = 0; i < count; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        AddBox(spec, half, {radius * std::sin(a), y, radius * std::cos(a)}, paint);
    }
}

// Locators on the body node, pointing forward.
std::vector<uint8_t> LocatorBundle(const std::vector<std::pair<std::u16string, std::array<float, 3>>>& places) {
    std::vector<datakit::MabLocatorSpec> locators;
    for (const auto& [name, at] : places) {
        datakit::MabLocatorSpec l;
        l.name = name;
        // Has to equal the node name in kNodes.
        l.node = u"body";
        l.translation[0] = at[0];
        l.translation[1] = at[1];
        l.translation[2] = at[2];
        locators.push_back(l);
    }
    // The extras run parallel to the locators, so one default entry is made for each.
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators,
                                              std::vector<datakit::MabLocatorExtraSpec>(locators.size()));
}

// A disc drawn as crossed flat slabs, thicker at the centre, a two-step
// dome and lights round the rim.
std::vector<uint8_t> Mdb() {
    datakit::MdbSpec spec;
    // As half extents round the centre these span y -4 to 6 and enclose the boxes, which reach
    // from -3.0 to 5.2. A part added outside them needs larger bounds.
    const float bounds[3] = {11.0f, 5.0f, 11.0f};
    const float centre[3] = {0.0f, 1.0f, 0.0f};
    InsectModelNodes(spec, kNodes, kBody, bounds, centre);
    AddPaints(spec, {{u"hull", {0.62f, 0.64f, 0.7f, 1.0f}, false},
                     {u"underside", {0.25f, 0.26f, 0.3f, 1.0f}, false},
                     {u"dome", {0.45f, 0.75f, 0.9f, 1.0f}, false},
                     {u"ufosurface", {1.0f, 0.95f, 0.6f, 1.0f}, true}});
    // The corners lie 11.3 to 11.4 units from the middle, for example sqrt(11² + 3²) = 11.4, which
    // is what makes the outline look round.
    const float slabs[4][2] = {{11.0f, 3.0f}, {10.0f, 5.5f}, {8.0f, 8.0f}, {5.5f, 10.0f}};
    AddRim(spec, slabs, 0.8f, kHull);
    // Thicker towards the middle, darker below.
    AddBox(spec, {7.0f, 1.6f, 7.0f}, {0.0f, 0.4f, 0.0f}, kHull);
    AddBox(spec, {6.0f, 1.0f, 6.0f}, {0.0f, -1.2f, 0.0f}, kDark);
    // Spans y -3.0 to -1.8 and so overlaps the step above it, which ends at -2.2; no gap shows
    // between them. The dome's two steps overlap in the same way, between 3.2 and 4.0.
    AddBox(spec, {3.0f, 0.6f, 3.0f}, {0.0f, -2.4f, 0.0f}, kDark);
    // The glass dome.
    AddBox(spec, {4.0f, 1.5f, 4.0f}, {0.0f, 2.5f, 0.0f}, kDome);
    AddBox(spec, {2.6f, 1.0f, 2.6f}, {0.0f, 4.2f, 0.0f}, kDome);
    // The lights span y 0.1 to 1.1 and stand 0.3 above the rim, whose top is at 0.8.
    AddRimLights(spec, 12, 10.2f, 0.6f, {0.7f, 0.5f, 0.7f}, kLights);
    return datakit::WriteMdb(spec);
}

std::vector<uint8_t> Bundle() {
    // Group 0 under the left of the rim, group 1 under the right.
    const float places[5][3] = {{6.0f, -1.6f, 6.0f}, {7.5f, -1.6f, 3.0f}, {4.0f, -1.6f, 8.0f},
                                {-6.0f, -1.6f, 6.0f}, {-7.5f, -1.6f, 3.0f}};
    // Names the places "muzzle0" to "muzzle4" in table order. UfoSmallParameters deals the same
    // names out to the groups by kUfoSmallMuzzles, so the first three rows must be group 0's and
    // the row count must equal the sum of that array. The single digit allows ten muzzles at most.
    std::vector<std::pair<std::u16string, std::array<float, 3>>> muzzles;
    for (int32_t i = 0; i < 5; ++i)
        muzzles.push_back({u"muzzle" + std::u16string(1, static_cast<char16_t>(u'0' + i)),
                           {places[i][0], places[i][1], places[i][2]}});
    return LocatorBundle(muzzles);
}

// The strings go in without keys, so their order is all that tells one row from another.
TpoNode Strings(std::initializer_list<const char16_t*> names) {
    std::vector<TpoNode> nodes;
    for (const char16_t* name : names) nodes.push_back(TpoNode::String(name));
    return TpoNode::Array(std::move(nodes));
}

}  // namespace ufo_data

// The file name inside the archive must match the second string of "animation_model" in
// UfoSmallParameters.
std::vector<uint8_t> UfoSmallModel() {
    return datakit::WriteModelArchive({{u"UfoSmall301.mdb", u"Model", ufo_data::Mdb()}});
}

std::vector<uint8_t> UfoSmallParameters(const char16_t* bulletClass) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"UfoSmall301"));
    AddEnemyRewards(writer, u"UfoSmall301KillCount", 2.0f, 8.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(kUfoSmallDurability));
    writer.Add(u"game_object_encount", InsectFloats({250.0f, 120.0f}));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/UfoSmall301.rab"), TpoNode::String(u"UfoSmall301.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(ufo_data::Bundle())}));
    // The binding comes from the same node and bone tables as the .hkt in UfoSmallEntries, which
    // keeps the two in step.
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/UfoSmall301.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(ufo_data::kNodes, ufo_data::kBones))}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"ufo_hit"), TpoNode::Float(1.0f), TpoNode::Float(0.0f),
                                                   TpoNode::Float(0.0f), TpoNode::Int(10)}));
    writer.Add(u"ufo_velocity", InsectFloats({kUfoSmallSpeed, 0.02f}));
    writer.Add(u"ufo_turn", InsectFloats({0.02f, 0.1f}));
    std::vector<TpoNode> muzzles;
    // Runs on across the groups instead of restarting: group 0 gets muzzle0 to muzzle2, group 1
    // gets muzzle3 and muzzle4.
    int32_t index = 0;
    for (int32_t group = 0; group < 2; ++group)
        for (int32_t i = 0; i < kUfoSmallMuzzles[group]; ++i, ++index)
            muzzles.push_back(TpoNode::Array(
                {TpoNode::Int(group), TpoNode::String(u"muzzle" + std::u16string(1, static_cast<char16_t>(u'0' + index)))}));
    writer.Add(u"ufo_muzzle", TpoNode::Array(std::move(muzzles)));
    writer.Add(u"ufo_se", ufo_data::Strings({u"ufo_hover", u"ufo_launch", u"ufo_hit", u"ufo_destroyed", u"ufo_explosion",
                                             u"ufo_volley", u"ufo_bullet_hit"}));
    writer.Add(u"bullet_class", TpoNode::String(bulletClass));
    return writer.Write(datakit::Endian::Little);
}

// The remarks repeat the numbers of the enemy_group line (20 up, 60 ahead, three saucers), so
// change both together.
std::string UfoSmallBatch() {
    return "REM Three small saucers 60 units ahead of the Vuduvi and 20 up: they hover,\r\n"
           "REM close in and fire red volleys from the muzzles under their rims. Shot\r\n"
           "REM down, one flashes white, tumbles and explodes three seconds later.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group UfoSmall301.tpo 0 20 60 0 3\r\n";
}

std::vector<datakit::CpkFileSpec> UfoSmallEntries() {
    // Kept in a variable because begin() and end() must come from the same string; two calls of
    // UfoSmallBatch() would give iterators into two different ones.
    const std::string batch = UfoSmallBatch();
    return {ArchiveEntry("bat", "ufo.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "UfoSmall301.tpo", UfoSmallParameters()),
            ArchiveEntry("object", "UfoSmall301.rab", UfoSmallModel()),
            ArchiveEntry("object", "UfoSmall301.hkt", InsectRagdoll(ufo_data::kNodes, ufo_data::kBones, 20.0f))};
}

// ---- The strafing saucer ----

namespace ufo10_data {

using datakit::TpoNode;

// This saucer borrows the shared node but has its own, smaller bone. Both its binding and its
// ragdoll file are built from this table.
constexpr InsectBoneSpec kBones[] = {{"body", ufo_data::kBody, -4.5f, 4.5f, 3.0f, -1}};
// The turret's barrel tip under the front of the rim, and the hull's middle.
constexpr float kMuzzle[3] = {0.0f, -2.2f, 7.2f};
constexpr float kBurnCentre[3] = {0.0f, 0.8f, 0.0f};

// A flat red disc of crossed slabs, darker below, a glass dome, a ring of
// lights and a turret box with its barrel pointing ahead under the rim.
std::vector<uint8_t> Mdb() {
    using ufo_data::AddBox;
    datakit::MdbSpec spec;
    const float bounds[3] = {8.0f, 4.0f, 8.0f};
    const float centre[3] = {0.0f, 0.5f, 0.0f};
    InsectModelNodes(spec, ufo_data::kNodes, ufo_data::kBody, bounds, centre);
    // This model has five paints, so it numbers its own list instead of using ufo_data's Paint;
    // the order must follow the list below.
    enum : int32_t { kHull, kDark, kGlass, kLights, kTurret };
    ufo_data::AddPaints(spec, {{u"hull", {0.72f, 0.2f, 0.18f, 1.0f}, false},
                               {u"underside", {0.3f, 0.12f, 0.12f, 1.0f}, false},
                               {u"ufoglass", {0.55f, 0.85f, 0.95f, 1.0f}, true},
                               {u"ufosurface", {1.0f, 0.85f, 0.5f, 1.0f}, true},
                               {u"turret", {0.35f, 0.36f, 0.4f, 1.0f}, false}});
    const float slabs[4][2] = {{8.0f, 2.2f}, {7.3f, 4.0f}, {5.8f, 5.8f}, {4.0f, 7.3f}};
    ufo_data::AddRim(spec, slabs, 0.5f, kHull);
    AddBox(spec, {5.0f, 1.0f, 5.0f}, {0.0f, 0.3f, 0.0f}, kHull);
    AddBox(spec, {4.2f, 0.7f, 4.2f}, {0.0f, -0.9f, 0.0f}, kDark);
    // The glass dome.
    AddBox(spec, {2.6f, 1.1f, 2.6f}, {0.0f, 1.8f, 0.0f}, kGlass);
    AddBox(spec, {1.6f, 0.7f, 1.6f}, {0.0f, 3.0f, 0.0f}, kGlass);
    ufo_data::AddRimLights(spec, 10, 7.4f, 0.4f, {0.5f, 0.35f, 0.5f}, kLights);
    // The turret under the front of the rim and its barrel.
    AddBox(spec, {1.4f, 0.8f, 1.4f}, {0.0f, -1.8f, 4.0f}, kTurret);
    // Spans z 4.0 to 7.2 at y -2.2, so its front end is exactly kMuzzle. Move the two together, or
    // shots leave from beside the barrel.
    AddBox(spec, {0.3f, 0.3f, 1.6f}, {0.0f, -2.2f, 5.6f}, kTurret);
    return datakit::WriteMdb(spec);
}

std::vector<uint8_t> Bundle() {
    return ufo_data::LocatorBundle({{u"銃口", {kMuzzle[0], kMuzzle[1], kMuzzle[2]}},
                                    {u"炎上中心", {kBurnCentre[0], kBurnCentre[1], kBurnCentre[2]}}});
}

}  // namespace ufo10_data

std::vector<uint8_t> Ufo10Model() { return datakit::WriteModelArchive({{u"Ufo10.mdb", u"Model", ufo10_data::Mdb()}}); }

std::vector<uint8_t> Ufo10Parameters(const char16_t* bulletClass) {
    using datakit::TpoNode;
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Ufo10"));
    writer.Add(u"game_object_durability", TpoNode::Float(kUfo10Durability));
    writer.Add(u"game_object_encount", InsectFloats({250.0f, 120.0f}));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/Ufo10.rab"), TpoNode::String(u"Ufo10.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(ufo10_data::Bundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Ufo10.hkt"),
                                           TpoNode::Data(InsectRagdollBinding(ufo_data::kNodes, ufo10_data::kBones))}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"ufo_hit"), TpoNode::Float(1.0f), TpoNode::Float(0.0f),
                                                   TpoNode::Float(0.0f), TpoNode::Int(10)}));
    // The rows are not in the order of the other saucer's "ufo_se": "ufo_hit" is fifth here and
    // third there, so the lists can't be swapped.
    writer.Add(u"se_table", ufo_data::Strings({u"ufo_hover", u"ufo_launch", u"ufo10_shot", u"ufo_bullet_hit", u"ufo_hit",
                                               u"ufo_destroyed", u"ufo_explosion"}));
    writer.Add(u"bullet_class", TpoNode::String(bulletClass));
    return writer.Write(datakit::Endian::Little);
}

// The number spawned follows kUfo10BatchCount, but the word "Three" in the remark is fixed text
// and has to be edited by hand.
std::string Ufo10Batch() {
    return "REM Three strafing saucers 80 units ahead of the Vuduvi and 30 up: they\r\n"
           "REM circle him, dive past him firing single shots from the turrets under\r\n"
           "REM their rims, and shot down burn for a few seconds before they burst.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group Ufo10.tpo 0 30 80 0 " + std::to_string(kUfo10BatchCount) + "\r\n";
}

std::vector<datakit::CpkFileSpec> Ufo10Entries() {
    const std::string batch = Ufo10Batch();
    return {ArchiveEntry("bat", "ufo10.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "Ufo10.tpo", Ufo10Parameters()),
            ArchiveEntry("object", "Ufo10.rab", Ufo10Model()),
            ArchiveEntry("object", "Ufo10.hkt", InsectRagdoll(ufo_data::kNodes, ufo10_data::kBones, 20.0f))};
}

}  // namespace sampledata
