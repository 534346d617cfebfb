// The map's parameter documents: the first byte picks what the rest of the
// input is (modulo 3). 0: "MAP_PARAMS.TPO", its "Havok", "Effect" and
// "Sound" nodes attached, each collapse kind's crash parameters read from
// it and a sound picked for each key. 1: a placement file, converted and
// checked as the map loader does, whose weather environments are read for
// each weather name. 2: a tree rule document, from which trees are
// generated with the map's variation tables (the angle records a tree's
// sway reads), after the console's distance scale, taken from the rule
// bytes, is applied to the level-of-detail scales. Every value is read,
// defaulted or refused, never a crash, an overrun or an endless loop. The
// sample parameter file, a placement with weather variants and tree rules
// are the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/MemoryFiles.h"
#include "fuzz/SeedFiles.h"
#include "map/loading/MapEnvironment.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapParams.h"
#include "map/loading/MapPlacement.h"
#include "map/objects/MapObject_CrashModel.h"
#include "map/objects/TreeParams.h"
#include "map/resource/MapVariationTables.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/MapData.h"

namespace {

enum Mode : uint8_t { kParams, kEnvironment, kTrees, kModes };

const char16_t* const kParamsKey = u"APP:\\MAP\\MAP_PARAMS.TPO";
map::MapVariationTables* g_tables = nullptr;
uint64_t g_sink = 0;

void Seed(const char* name, Mode mode, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> seed{mode};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    fuzzseeds::WriteSeed(name, seed);
}

void WriteSeeds() {
    Seed("params.bin", kParams, sampledata::MapParamsFile());
    using datakit::TpoNode;
    datakit::TpoWriter clear, rain, shared;
    clear.Add(u"Name", TpoNode::String(u"Clear"));
    clear.Add(u"SceneType", TpoNode::Int(1));
    clear.Add(u"FogBegin", TpoNode::Float(80.0f));
    rain.Add(u"Name", TpoNode::String(u"Rain"));
    rain.Add(u"FogColor", TpoNode::Array({TpoNode::Float(0.3f), TpoNode::Float(0.3f), TpoNode::Float(0.4f)}));
    shared.Add(u"FarClipZ", TpoNode::Float(2000.0f));
    datakit::MapbSpec placement;
    placement.environments = {clear.Write(datakit::Endian::Little), rain.Write(datakit::Endian::Little)};
    placement.sharedEnvironment = shared.Write(datakit::Endian::Little);
    Seed("environment_big.bin", kEnvironment, datakit::WriteMapb(placement, datakit::Endian::Big));
    Seed("environment_little.bin", kEnvironment, datakit::WriteMapb(placement, datakit::Endian::Little));
    datakit::TreeRuleSpec tree;
    tree.trunks = {{1.0f, {u"pine_a.mdb", u"pine_b.mdb"}}, {2.0f, {u"pine_c.mdb"}}};
    tree.stumps = {{1.0f, {u"stump.mdb"}}};
    tree.stumpDistance = 40.0f;
    tree.leaves = {{1.0f, {u"needles.dds"}}};
    tree.billboards = {{u"pine_bb.dds", 0}};
    tree.tints = {{1.0f, {200.0f, 220.0f, 180.0f}}, {0.5f, {255.0f, 255.0f, 255.0f, 128.0f}}};
    tree.namedLists[0] = {{u"branch", {10, 20, 30}}};
    tree.namedLists[1] = {{u"branch", {50, 60, 70}}};
    Seed("tree.bin", kTrees, datakit::TreeRules(tree).Write());
    datakit::TreeRuleSpec bare;
    bare.trunks = {{1.0f, {u"birch.mdb"}}};
    Seed("tree_bare.bin", kTrees, datakit::TreeRules(bare).Write(datakit::Endian::Big));
}

void ReadParams(const uint8_t* data, size_t size) {
    fuzzfiles::Put(kParamsKey, data, size);
    const map::MapParams params;
    for (const char16_t* kind : {u"House", u"Wall", u"Tower", u"", u"Havok"}) {
        const auto crash = map::MapObject_CrashModel::CrashParams::Read(params.Havok(), kind);
        g_sink += static_cast<uint32_t>(crash.mergeCount) + (crash.divisor > 1.0f);
    }
    for (const char16_t* key : {u"HouseCrash", u"TowerCrash", u"Fence", u"missing"})
        if (const char16_t* picked = params.PickSound(key)) g_sink += picked[0];
    const tpk::TpoDocument& effect = params.Effect();
    for (const char16_t* key : {u"Default", u"House", u"Dust"})
        if (effect.FindValue(key)) g_sink += 1;
}

void ReadEnvironment(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (!map::MapPlacement::ConvertByteOrder(bytes.data(), bytes.size(), u"environment")) return;
    for (const char16_t* weather : {u"clear", u"Rain", u"", u"night"}) {
        map::MapEnvironment environment;
        environment.Load(bytes.data(), bytes.size(), weather, nullptr);
        const map::MapEnvironment::Vec4 shadow = environment.ShadowDirection();
        g_sink += static_cast<uint32_t>(environment.sceneType) + (shadow[2] > 0.0f) +
                  (environment.FogFar() > environment.FogNear());
    }
}

void ReadTrees(const uint8_t* data, size_t size) {
    // The console's scale from the first four bytes, as a typed number would be.
    float scale = 1.0f;
    if (size >= 4) std::memcpy(&scale, data, 4);
    map::MapLodScales scales;
    scales.SetFromConsole(scale);
    for (int32_t kind = 0; kind < 8; ++kind) g_sink += (scales.LodScale(kind) > 1.0f) + (scales.ViewScale(kind) > 1.0f);
    // Loaded documents sit in aligned, writable memory.
    std::vector<uint32_t> storage((size + 3) / 4);
    if (size) std::memcpy(storage.data(), data, size);
    tpk::TpoDocument document;
    if (!document.Attach(storage.data(), size)) return;
    uint64_t state = size;
    for (int tree = 0; tree < 4; ++tree) {
        map::TreeParams params;
        if (!map::GenerateTreeParams(document, state, g_tables->Angles().data(), g_tables->Angles().size(), params))
            break;
        g_sink += (params.trunk ? params.trunk[0] : 0u) + (params.stump ? params.stump[0] : 0u) +
                  (params.nearDistance > params.farDistance);
    }
    // Without the angle table the sway angles are 0.
    map::TreeParams bare;
    map::GenerateTreeParams(document, state, nullptr, 0, bare);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzfiles::MountMemoryApp();
    g_tables = new map::MapVariationTables();
    g_tables->Generate();
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Mode mode = static_cast<Mode>((size > 0 ? data[0] : 0) % kModes);
    const uint8_t* rest = size > 0 ? data + 1 : data;
    const size_t restSize = size > 0 ? size - 1 : 0;
    switch (mode) {
        case kParams: ReadParams(rest, restSize); break;
        case kEnvironment: ReadEnvironment(rest, restSize); break;
        default: ReadTrees(rest, restSize); break;
    }
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
