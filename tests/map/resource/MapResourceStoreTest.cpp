/*
 * Loads a small map from files in a test folder and checks what its resource store hands out for a
 * name and a kind: models, textures, animations, locators and collision. Most tests go through the
 * map manager, some load a MapResources directly, and the console tests drive the same manager
 * through commands. The fixture writes the map, its archive and its collision file before a test
 * starts. A test that wants other contents has to rewrite or remove the file before it calls
 * Loaded, which does the actual load.
 */
#include "map/resource/MapResources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "devtools/console/MapCommands.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "platform/gpu/NullGpu.h"
#include "map/loading/MapMgr.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MarcDirectory.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/MapData.h"

namespace {

using map::MapMgr;
using map::res::HolderKind;

// The sample map's files in the test folder, loaded through the manager on
// the null GPU backend (models need a device to build their buffers).
class MapResourceStoreTest : public maptest::MapDeviceRig {
protected:
    void SetUp() override {
        maptest::MapDeviceRig::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before files are written into a rig that isn't complete.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteFile("Map/Sample.mac", sampledata::SampleMapFile()));
        ASSERT_TRUE(WriteFile("Map/Sample.rab", sampledata::SampleMapArchive()));
        ASSERT_TRUE(WriteFile("Map/Sample.mad", sampledata::SampleCollisionFile()));
    }
    // Loads the sample and hands back the manager's resources. The reference belongs to the
    // manager and must not be used after an unload. EXPECT is used because the ASSERT macros need
    // a function that returns void.
    map::MapResources& Loaded() {
        MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Sample.mac"), u"clear", true));
        EXPECT_TRUE(manager->Resources());
        return *manager->Resources();
    }
};

TEST_F(MapResourceStoreTest, TheSampleMapHandsOutItsModelsByLowerCasedName) {
    map::MapResources& resources = Loaded();
    map::MapResourceStore& store = resources.Store();
    // The static models are cached by the asynchronous phase.
    for (const char16_t* name : {u"house.mdb", u"lowwall.mdb", u"glasspane.mdb"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
        // This comes before GetResource because a request fills the cache itself; afterwards the
        // check would prove nothing about the load.
        EXPECT_TRUE(store.IsCached(map::ResourceKey::Make(name)));
        auto holder = store.GetResource(name, u"mb");
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->Kind(), HolderKind::Model);
    }
    auto house = store.GetResource(u"house.mdb", u"mb");
    auto pane = store.GetResource(u"glasspane.mdb", u"mb");
    // The casts are sound because the loop above has checked that both names give holders of kind
    // Model.
    EXPECT_EQ(static_cast<map::res::Holder_Model*>(house.Get())->PassFlags(), 0x1u | 0x2u | 0x8u);
    EXPECT_EQ(static_cast<map::res::Holder_Model*>(pane.Get())->PassFlags(), 0x4u);
    // The walls' tint: one colour and one seed in the first group, none in the roof's.
    const auto& records = static_cast<map::res::Holder_Model*>(house.Get())->ParamRecords();
    // There is one record for each mesh group. The count is fatal because both records are indexed
    // next.
    ASSERT_EQ(records.Count(), 2u);
    EXPECT_EQ(records[0].colorOffsets.Count(), 1u);
    EXPECT_EQ(records[0].seedOffsets.Count(), 1u);
    EXPECT_TRUE(records[1].colorOffsets.Empty());
    auto texture = store.GetResource(u"concrete.dds", u"dds");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Kind(), HolderKind::Texture);
}

TEST_F(MapResourceStoreTest, TheCacheSharesHoldersAndRemembersMisses) {
    map::MapResourceStore& store = Loaded().Store();
    // An empty and a null name both answer an empty handle instead of reaching the lookup with a
    // bad key.
    EXPECT_FALSE(store.GetResource(u"", u"mb"));
    EXPECT_FALSE(store.GetResource(nullptr, u"mb"));
    auto first = store.GetResource(u"house.mdb", u"mb");
    EXPECT_EQ(store.GetResource(u"house.mdb", u"mb").Get(), first.Get());
    // The kinds mb and env_mb share one cached holder, so asking by the other kind makes no second
    // copy.
    EXPECT_EQ(store.GetResource(u"house.mdb", u"env_mb").Get(), first.Get());
    const size_t cached = store.CacheSize();
    // The third argument asks for a new holder even though the name is cached. The pointer
    // differs, but the cache doesn't grow.
    auto fresh = store.GetResource(u"house.mdb", u"mb", true);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.Get(), first.Get());
    EXPECT_EQ(store.CacheSize(), cached);
    // A miss is cached empty and answers empty from then on.
    EXPECT_FALSE(store.GetResource(u"nothing.mdb", u"mb"));
    EXPECT_TRUE(store.IsCached(map::ResourceKey::Make(u"nothing.mdb")));
    EXPECT_FALSE(store.GetResource(u"nothing.mdb", u"mb"));
    // A kind the store doesn't know answers empty, although a model of that name is in the cache.
    EXPECT_FALSE(store.GetResource(u"house.mdb", u"xyz"));
}

TEST_F(MapResourceStoreTest, DirectoryEntriesBecomeAnimationAndLocatorHolders) {
    map::MapResourceStore& store = Loaded().Store();
    auto flag = store.GetResource(u"flag.canm", u"canm");
    ASSERT_TRUE(flag);
    // This cast goes by the requested kind. It relies on the store answering empty when a name is
    // cached as another kind, which is checked further down.
    auto* hierarchy = static_cast<map::res::Holder_HierarchyAnim*>(flag.Get());
    EXPECT_NE(hierarchy->Blob(), nullptr);
    EXPECT_NE(hierarchy->Tracks(), nullptr);
    auto glass = store.GetResource(u"glass.mta", u"mta");
    ASSERT_TRUE(glass);
    EXPECT_EQ(static_cast<map::res::Holder_MaterialAnim*>(glass.Get())->Size(), 32u);
    auto locators = store.GetResource(u"house.mab", u"mab");
    ASSERT_TRUE(locators);
    EXPECT_NE(static_cast<map::res::Holder_Mab*>(locators.Get())->Data(), nullptr);
    // The same name asked as another kind would hand its user the wrong
    // holder: it answers empty with a trace line.
    testsupport::TraceCapture trace;
    // The flag is already cached as a hierarchy animation, so the mta request finds a holder of
    // the wrong class. Handing it out would make a static_cast like those above invalid.
    EXPECT_FALSE(store.GetResource(u"flag.canm", u"mta"));
    EXPECT_TRUE(trace.Contains("another kind"));
    // The kind alone decides here: a mapping holder comes back for a name that has no file
    // extension at all.
    auto mapping = store.GetResource(u"anything", u"map");
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->Kind(), HolderKind::CollisionMapping);
}

TEST_F(MapResourceStoreTest, ADamagedMapIsRefusedWithOneTraceLine) {
    std::vector<uint8_t> damaged = sampledata::SampleMapFile();
    damaged[24] = 0xFF;  // the entry count runs past the file
    ASSERT_TRUE(WriteFile("Map/Broken.mac", damaged));
    // The archive is intact, so the refusal can come from nothing but the damaged directory.
    ASSERT_TRUE(WriteFile("Map/Broken.rab", sampledata::SampleMapArchive()));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Broken.mac"), u"clear", true));
    // The lines are counted instead of searched for one, because a second report of the same
    // damage should fail the test.
    size_t refusals = 0;
    for (const std::string& line : trace.Lines()) refusals += line.find("MarcDirectory") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1u);
    // Either outcome is accepted: no resources at all, or resources without a directory.
    EXPECT_FALSE(Manager()->Resources() && Manager()->Resources()->Directory());
}

TEST_F(MapResourceStoreTest, AMapWithoutItsArchiveFails) {
    // The map file itself is good; it is the missing archive beside it that has to fail the load.
    ASSERT_TRUE(WriteFile("Map/Alone.mac", sampledata::SampleMapFile()));
    EXPECT_FALSE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Alone.mac"), u"clear", true));
}

TEST_F(MapResourceStoreTest, TheIndexKeepsTheLaterDuplicate) {
    datakit::MarcSpec spec;
    // Payloads of one and two bytes let the size tell which of the two entries was found.
    spec.entries.push_back(datakit::MarcEntry(u"twice.mta", {1}));
    spec.entries.push_back(datakit::MarcEntry(u"twice.mta", {2, 2}));
    std::vector<uint8_t> bytes = datakit::WriteMarc(spec);
    // The conversion comes first and works on the buffer itself; the index and FindEntry both read
    // the converted bytes afterwards.
    ASSERT_TRUE(map::MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"twice"));
    map::MapResourceStore store;
    store.BuildIndex(bytes.data(), bytes.size());
    const map::MarcEntryView* indexed = store.FindIndexed(map::ResourceKey::Make(u"twice.mta"));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->size, 2u);
    map::MarcEntryView first;
    // The direct search stops at the first match, size 1, while the index holds the later one,
    // size 2. The two lookups differ for duplicates, so one can't simply replace the other.
    ASSERT_TRUE(map::MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"twice.mta", &first));
    EXPECT_EQ(first.size, 1u);
}

// A model whose first mesh group draws two parts with two tinted materials
// and whose second draws an untinted one, and a skinned model whose nodes
// stand off the origin.
std::vector<uint8_t> HolderModelsArchive() {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    datakit::MdbSpec tinted = datakit::BoxModelSpec(1.0f, 1.0f, 1.0f, grey);
    // Instances pick their materials by name: each gets its own.
    tinted.names = {u"Root", u"Red", u"Blue", u"Plain"};
    tinted.materials.clear();
    // Index into the names above. Entry 0 is Root, so the loop gives Red 1 and Blue 2, and the
    // untinted material after it gets 3, Plain.
    int32_t name = 1;
    for (const float* tint : {red, blue}) {
        datakit::MdbMaterialSpec material = datakit::LitMaterialSpec(name++, grey);
        material.params.push_back({{tint[0], tint[1], tint[2], tint[3]}, "change_color", 3});
        material.params.push_back({{}, "interior_random_seed", 2});
        tinted.materials.push_back(material);
    }
    tinted.materials.push_back(datakit::LitMaterialSpec(name, grey));
    // A copy, so that adding a second part and changing materials leaves the original mesh as it
    // was for the second group.
    datakit::MdbMeshSpec group = tinted.meshes[0];
    group.subMeshes.push_back(group.subMeshes[0]);
    group.subMeshes[0].material = 0;
    group.subMeshes[1].material = 1;
    // The braces copy both meshes before the assignment replaces the vector, so reading its own
    // element 0 here is fine.
    tinted.meshes = {group, tinted.meshes[0]};
    tinted.meshes[1].subMeshes[0].material = 2;
    datakit::MdbSpec skin = datakit::SkinnedMdbSpec();
    skin.materials[0].templateName = u"skin";
    // Elements 12 to 14 are the translation. Node 1 stands at (1, 2, 3) and node 2 adds 1 in y,
    // which gives the tip (1, 3, 3) expected in the rest pose test.
    skin.nodes[1].local[12] = 1.0f;
    skin.nodes[1].local[13] = 2.0f;
    skin.nodes[1].local[14] = 3.0f;
    skin.nodes[2].local[13] = 1.0f;
    return datakit::WriteModelArchive({{u"Tinted.mdb", u"Model", datakit::WriteMdb(tinted)},
                                       {u"Skin.mdb", u"Model", datakit::WriteMdb(skin)}});
}

// A colour source over borrowed pointers: the float arrays have to outlive it. An index past the
// end answers null, which makes the holder fall back to that material's default colour.
class Colors : public map::res::InstanceColorSource {
public:
    explicit Colors(std::vector<const float*> colors) : m_colors(std::move(colors)) {}
    const float* Color(uint32_t index) const override { return index < m_colors.size() ? m_colors[index] : nullptr; }

private:
    std::vector<const float*> m_colors;
};

TEST_F(MapResourceStoreTest, ModelHoldersKnowWhereEachGroupTakesItsTintAndSeed) {
    // The map directory is left empty, so the models can come from the archive alone.
    ASSERT_TRUE(WriteFile("Map/Holders.mac", datakit::WriteMarc(datakit::MarcSpec{})));
    ASSERT_TRUE(WriteFile("Map/Holders.rab", HolderModelsArchive()));
    map::MapResources resources;
    // The paths are upper case while the files were written in mixed case, and "Tinted.mdb" is
    // asked for in lower case below: neither lookup depends on case.
    ASSERT_TRUE(resources.Load(u"APP:/MAP/HOLDERS.MAC", u"APP:/MAP/HOLDERS.RAB", false));
    auto handle = resources.Store().GetResource(u"tinted.mdb", u"mb");
    ASSERT_TRUE(handle);
    auto* holder = static_cast<map::res::Holder_Model*>(handle.Get());
    EXPECT_EQ(holder->Instance().model, holder->Model());
    ASSERT_EQ(holder->ParamRecords().Count(), 2u);
    const map::res::InstanceParamRecord& first = holder->ParamRecords()[0];
    // Byte offsets into the constants. The two tinted materials have the same layout, so both
    // parts report the same offsets.
    constexpr uint16_t kTint = 16, kSeed = 32;
    ASSERT_EQ(first.colorOffsets.Count(), 2u);
    EXPECT_EQ(first.colorOffsets[0], kTint);
    EXPECT_EQ(first.colorOffsets[1], kTint);
    ASSERT_EQ(first.defaultColors.Count(), 2u);
    // The defaults follow the order of the parts: red has its 1 in component 0, blue in component
    // 2.
    EXPECT_EQ(first.defaultColors[0][0], 1.0f);
    EXPECT_EQ(first.defaultColors[1][2], 1.0f);
    ASSERT_EQ(first.seedOffsets.Count(), 2u);
    EXPECT_EQ(first.seedOffsets[0], kSeed);
    const map::res::InstanceParamRecord& second = holder->ParamRecords()[1];
    EXPECT_TRUE(second.colorOffsets.Empty() && second.seedOffsets.Empty() && second.defaultColors.Empty());

    // Both colours share one offset, so the later write is the one left.
    const float green[3] = {0.0f, 1.0f, 0.0f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    struct Case {
        const char* name;
        std::vector<const float*> colors;
        // The size told to the holder, not the size of the buffer, which is 48 bytes in each case.
        // A write past the stated size therefore shows up instead of running out of bounds.
        size_t size;
        float left[3];  // the colour at the tint offset, -1: untouched
        bool seed;
    };
    // With green alone, index 0 writes green and index 1 then writes its default, blue, over it.
    // With 20 bytes nothing fits: the colour would end at 16 + 12 = 28 and the seed at 32 + 4 =
    // 36.
    const Case kCases[] = {
        {"no source: defaults", {}, 48, {0.0f, 0.0f, 1.0f}, true},
        {"index 1 from its default", {green}, 48, {0.0f, 0.0f, 1.0f}, true},
        {"both from the source", {green, white}, 48, {1.0f, 1.0f, 1.0f}, true},
        {"a buffer too short for a colour", {green, white}, 20, {-1.0f, -1.0f, -1.0f}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> constants(48, 0xEE);
        Colors colors(c.colors);
        holder->WriteInstanceParameters(0, constants.data(), c.size, &colors, 0x01020304);
        // The whole buffer is compared against the 0xEE fill, so a stray write anywhere fails the
        // case. A colour takes 12 bytes, which means bytes 28 to 31 have to stay untouched.
        std::vector<uint8_t> expected(48, 0xEE);
        if (c.left[0] >= 0.0f) std::memcpy(expected.data() + kTint, c.left, 12);
        if (c.seed) {
            const int32_t seed = 0x01020304;
            std::memcpy(expected.data() + kSeed, &seed, 4);
        }
        EXPECT_EQ(constants, expected);
    }
    // A group index past the records writes nothing.
    std::vector<uint8_t> constants(48, 0xEE);
    // The model has two groups, so index 2 is the first one out of range.
    holder->WriteInstanceParameters(2, constants.data(), constants.size(), nullptr, 5);
    EXPECT_EQ(constants, std::vector<uint8_t>(48, 0xEE));
}

TEST_F(MapResourceStoreTest, SkinnedModelsComputeTheirRestPosesOnce) {
    // The skinned parts draw with skinning techniques; the default material
    // has its own template.
    std::vector<std::string> techniques;
    // Gives six names: the three base techniques and a _Skinning1 variant of each.
    for (const char* base : {"Forward", "Deferred", "ZPass"}) {
        techniques.push_back(base);
        techniques.push_back(std::string(base) + "_Skinning1");
    }
    // The effects have to be on disk before the load below. The name skin matches the template
    // name that HolderModelsArchive gives the skinned material.
    ASSERT_TRUE(WriteFile("Shader/DX11/skin.tpo", datakit::WriteModelEffect(techniques)));
    ASSERT_TRUE(WriteFile("Shader/DX11/test_tpm.tpo", datakit::WriteModelEffect(techniques)));
    ASSERT_TRUE(WriteFile("Map/Holders.mac", datakit::WriteMarc(datakit::MarcSpec{})));
    ASSERT_TRUE(WriteFile("Map/Holders.rab", HolderModelsArchive()));
    map::MapResources resources;
    ASSERT_TRUE(resources.Load(u"APP:/MAP/HOLDERS.MAC", u"APP:/MAP/HOLDERS.RAB", false));
    auto handle = resources.Store().GetResource(u"skin.mdb", u"mb");
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->Kind(), HolderKind::SkinningModel);
    auto* skin = static_cast<map::res::Holder_SkinningModel*>(handle.Get());
    EXPECT_TRUE(skin->IsSkinning());
    // Loading doesn't compute the poses; they stay empty until they are asked for.
    EXPECT_TRUE(skin->RestPoses().empty());
    skin->ComputeRestPoses();
    // The second call has to return without work, which the run count of 1 confirms.
    skin->ComputeRestPoses();
    EXPECT_EQ(skin->RestPoseRuns(), 1u);
    ASSERT_EQ(skin->RestPoses().size(), 3u);
    // Poses are in model space, with parent offsets added up: (1, 2, 3) from node 1 plus (0, 1, 0)
    // from node 2 gives (1, 3, 3).
    const float* tip = skin->RestPoses()[2].position;
    EXPECT_FLOAT_EQ(tip[0], 1.0f);
    EXPECT_FLOAT_EQ(tip[1], 3.0f);
    EXPECT_FLOAT_EQ(tip[2], 3.0f);
    // The nodes are moved but not turned, so the rotation is the identity quaternion with w = 1.
    EXPECT_FLOAT_EQ(skin->RestPoses()[2].rotation[3], 1.0f);
}

}  // namespace

namespace {

// Builds an argument list as the console would pass it. The other fields of an argument are
// zeroed, and the text points at the caller's string, here literals that live as long as the
// program.
xgs::debug::CommandArgs TextArgs(std::initializer_list<const char16_t*> texts) {
    xgs::debug::CommandArgs args;
    for (const char16_t* text : texts) {
        xgs::debug::CommandArg arg{};
        arg.text = text;
        args.Append(arg);
    }
    return args;
}

TEST_F(MapResourceStoreTest, TheConsoleReloadsParametersLoadsAndFreesTheMap) {
    Manager();
    // The same command is run before and after the parameter file is written, so the change from
    // false to true comes from the file.
    EXPECT_FALSE(db::MapHup(TextArgs({})));
    ASSERT_TRUE(WriteFile("Map/MAP_PARAMS.TPO", sampledata::MapParamsFile()));
    EXPECT_TRUE(db::MapHup(TextArgs({})));
    EXPECT_TRUE(Manager()->Params()->Havok().IsAttached());
    // The weather is given as "Rain" and kept as "rain", so commands may be typed in either case.
    EXPECT_TRUE(db::LoadMapCommand(TextArgs({u"Sample", u"Rain"})));
    ASSERT_TRUE(Manager()->Resources());
    EXPECT_EQ(Manager()->Weather(), u"rain");
    // The sample's rain variant and its placements.
    EXPECT_FLOAT_EQ(Manager()->GetEnvironment()->FogFar(), 200.0f);
    EXPECT_EQ(Manager()->GetEnvironment()->sceneType, 0);
    EXPECT_EQ(Manager()->preloads.size(), sampledata::kSamplePlacements);
    EXPECT_TRUE(Manager()->Resources()->Store().GetResource(u"house.mdb", u"mb"));
    // A failed load must not block the next one: the sample loads again right after it.
    EXPECT_FALSE(db::LoadMapCommand(TextArgs({u"Nowhere", u"clear"})));
    EXPECT_TRUE(db::LoadMapCommand(TextArgs({u"Sample", u"clear"})));
    // The fog distance tells the variants apart: 200 in rain, 1000 in clear. The new value shows
    // that the second load replaced the environment.
    EXPECT_FLOAT_EQ(Manager()->GetEnvironment()->FogFar(), 1000.0f);
    EXPECT_TRUE(db::FreeMapResource(TextArgs({})));
    // Freeing drops the resources and the weather name together, so neither may be relied on after
    // it.
    EXPECT_FALSE(Manager()->Resources());
    EXPECT_TRUE(Manager()->Weather().empty());
}

TEST_F(MapResourceStoreTest, MapNoCameraMakesNoCameraAndThePreviewHidesTheConsoleEvenWhenItFails) {
    Manager();
    EXPECT_TRUE(db::LoadMapCommand(TextArgs({u"Sample", u"clear"})));
    EXPECT_EQ(m_system->GetViewCameras(0).size(), 1u) << "the free camera";
    // Taken after the first load; an equal count later means the second command ran no further
    // asynchronous phase.
    const uint32_t phases = Manager()->AsyncPhaseCount();
    EXPECT_TRUE(db::MapNoCamera(TextArgs({u"Sample", u"clear"})));
    EXPECT_TRUE(m_system->GetViewCameras(0).empty());
    // Not unloaded first: the prepared map is taken over.
    EXPECT_EQ(Manager()->AsyncPhaseCount(), phases);
    EXPECT_FALSE(db::MapNoCamera(TextArgs({u"Nowhere", u"clear"})));

    xgs::debug::System* debug = xgs::debug::System::CreateInstance();
    // The test keeps its own reference to the module, so it can read the active flag after the
    // command has run.
    auto console = tpk::ut::MakeShared<xgs::debug::System::Module>(u"xgs_console");
    console->m_active = 1;
    debug->AddModule(console);
    // The sample data has no preview map.
    EXPECT_FALSE(db::MapPreview(TextArgs({u"clear"})));
    EXPECT_EQ(console->m_active, 0);
    EXPECT_EQ(m_system->GetViewCameras(0).size(), 1u);
    // The debug system is a single global instance, so it is destroyed here to keep it out of
    // later tests.
    xgs::debug::System::DestroyInstance();
}

TEST_F(MapResourceStoreTest, CollisionIsHandedOutByModelKey) {
    map::MapResources& resources = Loaded();
    EXPECT_TRUE(resources.HasCollisionFile());
    map::MapResourceStore& store = resources.Store();
    auto house = store.GetResource(u"house.hkt", u"hkt");
    ASSERT_TRUE(house);
    ASSERT_EQ(house->Kind(), HolderKind::Collision);
    const auto& entries = static_cast<map::res::Holder_Collision*>(house.Get())->Entries();
    // The two bodies of the model keep the order of the file, walls before roof. The count is
    // fatal because both are indexed next.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, u"walls");
    EXPECT_EQ(entries[1].name, u"roof");
    // Collision holders are cached and shared in the same way as models.
    EXPECT_EQ(store.GetResource(u"house.hkt", u"hkt").Get(), house.Get());
    // The cached collision holder is not handed out as a model: a request of another kind answers
    // empty.
    EXPECT_FALSE(store.GetResource(u"house.hkt", u"mb"));
    EXPECT_FALSE(store.GetResource(u"nothing.hkt", u"hkt"));
}

TEST_F(MapResourceStoreTest, ARefusedCollisionFileLeavesTheMapWithoutCollision) {
    datakit::MarcSpec spec;
    // The outer file is well formed and has the right entry name; just the 48 bytes inside are no
    // collision data. This reaches the refusal in the collision table, not one in the directory.
    spec.entries.push_back(datakit::MarcEntry(u"collision.hkt", std::vector<uint8_t>(48, 0x33)));
    ASSERT_TRUE(WriteFile("Map/Sample.mad", datakit::WriteMarc(spec)));
    testsupport::TraceCapture trace;
    // Loaded expects success itself, so this also checks that bad collision data doesn't fail the
    // map load.
    map::MapResources& resources = Loaded();
    EXPECT_FALSE(resources.HasCollisionFile());
    EXPECT_TRUE(resources.CollisionTable().IsEmpty());
    EXPECT_TRUE(trace.Contains("collision.hkt refused"));
    EXPECT_FALSE(resources.Store().GetResource(u"house.hkt", u"hkt"));
    // The rest of the map is there.
    EXPECT_TRUE(resources.Store().GetResource(u"house.mdb", u"mb"));
}

// The collision file is looked up like the map's own entries: of two
// "collision.hkt" entries the later one counts.
TEST_F(MapResourceStoreTest, OfTwoCollisionEntriesTheLaterOneIsRead) {
    std::vector<uint8_t> sample = sampledata::SampleCollisionFile();
    map::MarcEntryView good;
    // The buffer is converted before FindEntry searches it, as its entries are read in the
    // converted order.
    ASSERT_TRUE(map::MarcDirectory::ConvertByteOrder(sample.data(), sample.size(), u"sample"));
    ASSERT_TRUE(map::MarcDirectory::FindEntry(sample.data(), sample.size(), u"collision.hkt", &good));
    // Copies the entry out into a vector of its own, ready to be packed into new files below.
    const std::vector<uint8_t> readable(good.data, good.data + good.size);
    const std::vector<uint8_t> damaged(48, 0x33);
    struct Case {
        const char* name;
        std::vector<uint8_t> first, second;
        bool loaded;
    };
    // Both orders are needed: the first case fails if the earlier entry is read, the second if the
    // code falls back to whichever entry is readable.
    const Case kCases[] = {{"damaged, then readable", damaged, readable, true},
                           {"readable, then damaged", readable, damaged, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::MarcSpec spec;
        spec.entries.push_back(datakit::MarcEntry(u"collision.hkt", c.first));
        spec.entries.push_back(datakit::MarcEntry(u"collision.hkt", c.second));
        ASSERT_TRUE(WriteFile("Map/Sample.mad", datakit::WriteMarc(spec)));
        EXPECT_EQ(Loaded().HasCollisionFile(), c.loaded);
        // Unloading makes the next round start without a map, so it reads the rewritten collision
        // file.
        Manager()->Unload();
    }
}

TEST_F(MapResourceStoreTest, AMapWithoutACollisionFileLoadsWithoutAnErrorLine) {
    // SetUp has written this file, so it is removed again. The result is asserted because the test
    // would mean nothing with the file still there.
    ASSERT_EQ(std::remove(m_dir.File("MAP/SAMPLE.MAD").c_str()), 0);
    testsupport::TraceCapture trace;
    map::MapResources& resources = Loaded();
    EXPECT_FALSE(resources.HasCollisionFile());
    EXPECT_FALSE(resources.Store().GetResource(u"house.hkt", u"hkt"));
    // A map may come without collision, so the absent file must not be reported. The path would
    // appear in upper case, which is why the search is for ".MAD".
    for (const std::string& line : trace.Lines()) EXPECT_EQ(line.find(".MAD"), std::string::npos) << line;
}

}  // namespace
