#include "map/resource/MapResources.h"

#include <gtest/gtest.h>

#include "devtools/console/MapCommands.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "platform/gpu/NullGpu.h"
#include "map/loading/MapMgr.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/sampledata/MapData.h"

namespace {

using map::MapMgr;
using map::res::HolderKind;

// The sample map's files in the test folder, loaded through the manager on
// the null GPU backend (models need a device to build their buffers).
class MapResourceStoreTest : public maptest::MapRig {
protected:
    void SetUp() override {
        ASSERT_TRUE(pal::gpu::SelectBackend("null"));
        m_window.width = 64;
        m_window.height = 64;
        xgl::gs::Device::SetWindow(&m_window);
        xgl::gs::Device::Get().SetRenderContext(&m_context);
        xgl::gs::Device::InitParam param;
        param.antiAliasingSamples = {1, 0};
        ASSERT_TRUE(xgl::gs::Device::Get().Create(param));
        m_device = true;
        MapRig::SetUp();
        tpm::SetupModelLibrary();
        ASSERT_TRUE(WriteFile("Shader/DX11/lit.tpo", datakit::WriteLitModelEffect()));
        ASSERT_TRUE(WriteFile("Map/Sample.mac", sampledata::SampleMapFile()));
        ASSERT_TRUE(WriteFile("Map/Sample.rab", sampledata::SampleMapArchive()));
    }
    void TearDown() override {
        MapRig::TearDown();
        if (!m_device) return;
        xgl::gs::Device::Get().Shutdown();
        xgl::gs::Device::Get().SetRenderContext(nullptr);
        xgl::gs::Device::SetWindow(nullptr);
        pal::gpu::SelectBackend(nullptr);
    }
    map::MapResources& Loaded() {
        MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Sample.mac"), u"clear", true));
        EXPECT_TRUE(manager->Resources());
        return *manager->Resources();
    }
    xgl::gs::DeviceWindowValues m_window;
    xgl::gs::Context m_context;
    bool m_device = false;
};

TEST_F(MapResourceStoreTest, TheSampleMapHandsOutItsModelsByLowerCasedName) {
    map::MapResources& resources = Loaded();
    map::MapResourceStore& store = resources.Store();
    // The static models are cached by the asynchronous phase.
    for (const char16_t* name : {u"house.mdb", u"lowwall.mdb", u"glasspane.mdb"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
        EXPECT_TRUE(store.IsCached(map::ResourceKey::Make(name)));
        auto holder = store.GetResource(name, u"mb");
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->Kind(), HolderKind::Model);
    }
    auto house = store.GetResource(u"house.mdb", u"mb");
    auto pane = store.GetResource(u"glasspane.mdb", u"mb");
    EXPECT_EQ(static_cast<map::res::Holder_Model*>(house.Get())->PassFlags(), 0x1u | 0x2u | 0x8u);
    EXPECT_EQ(static_cast<map::res::Holder_Model*>(pane.Get())->PassFlags(), 0x4u);
    auto texture = store.GetResource(u"concrete.dds", u"dds");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Kind(), HolderKind::Texture);
}

TEST_F(MapResourceStoreTest, TheCacheSharesHoldersAndRemembersMisses) {
    map::MapResourceStore& store = Loaded().Store();
    EXPECT_FALSE(store.GetResource(u"", u"mb"));
    EXPECT_FALSE(store.GetResource(nullptr, u"mb"));
    auto first = store.GetResource(u"house.mdb", u"mb");
    EXPECT_EQ(store.GetResource(u"house.mdb", u"mb").Get(), first.Get());
    EXPECT_EQ(store.GetResource(u"house.mdb", u"env_mb").Get(), first.Get());
    const size_t cached = store.CacheSize();
    auto fresh = store.GetResource(u"house.mdb", u"mb", true);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.Get(), first.Get());
    EXPECT_EQ(store.CacheSize(), cached);
    // A miss is cached empty and answers empty from then on.
    EXPECT_FALSE(store.GetResource(u"nothing.mdb", u"mb"));
    EXPECT_TRUE(store.IsCached(map::ResourceKey::Make(u"nothing.mdb")));
    EXPECT_FALSE(store.GetResource(u"nothing.mdb", u"mb"));
    EXPECT_FALSE(store.GetResource(u"house.mdb", u"xyz"));
}

TEST_F(MapResourceStoreTest, DirectoryEntriesBecomeAnimationAndLocatorHolders) {
    map::MapResourceStore& store = Loaded().Store();
    auto flag = store.GetResource(u"flag.canm", u"canm");
    ASSERT_TRUE(flag);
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
    EXPECT_FALSE(store.GetResource(u"flag.canm", u"mta"));
    EXPECT_TRUE(trace.Contains("another kind"));
    auto mapping = store.GetResource(u"anything", u"map");
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->Kind(), HolderKind::CollisionMapping);
}

TEST_F(MapResourceStoreTest, ADamagedMapIsRefusedWithOneTraceLine) {
    std::vector<uint8_t> damaged = sampledata::SampleMapFile();
    damaged[24] = 0xFF;  // the entry count runs past the file
    ASSERT_TRUE(WriteFile("Map/Broken.mac", damaged));
    ASSERT_TRUE(WriteFile("Map/Broken.rab", sampledata::SampleMapArchive()));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Broken.mac"), u"clear", true));
    size_t refusals = 0;
    for (const std::string& line : trace.Lines()) refusals += line.find("MarcDirectory") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1u);
    EXPECT_FALSE(Manager()->Resources() && Manager()->Resources()->Directory());
}

TEST_F(MapResourceStoreTest, AMapWithoutItsArchiveFails) {
    ASSERT_TRUE(WriteFile("Map/Alone.mac", sampledata::SampleMapFile()));
    EXPECT_FALSE(Manager()->Load(tpk::fs::PathKey(u"app:/Map/Alone.mac"), u"clear", true));
}

TEST_F(MapResourceStoreTest, TheIndexKeepsTheLaterDuplicate) {
    datakit::MarcSpec spec;
    spec.entries.push_back(datakit::MarcEntry(u"twice.mta", {1}));
    spec.entries.push_back(datakit::MarcEntry(u"twice.mta", {2, 2}));
    std::vector<uint8_t> bytes = datakit::WriteMarc(spec);
    ASSERT_TRUE(map::MarcDirectory::ConvertByteOrder(bytes.data(), bytes.size(), u"twice"));
    map::MapResourceStore store;
    store.BuildIndex(bytes.data());
    const map::MarcEntryView* indexed = store.FindIndexed(map::ResourceKey::Make(u"twice.mta"));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->size, 2u);
    map::MarcEntryView first;
    ASSERT_TRUE(map::MarcDirectory::FindEntry(bytes.data(), bytes.size(), u"twice.mta", &first));
    EXPECT_EQ(first.size, 1u);
}

}  // namespace

namespace {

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
    EXPECT_FALSE(db::MapHup(TextArgs({})));
    ASSERT_TRUE(WriteFile("Map/MAP_PARAMS.TPO", sampledata::MapParamsFile()));
    EXPECT_TRUE(db::MapHup(TextArgs({})));
    EXPECT_TRUE(Manager()->Params()->Havok().IsAttached());
    EXPECT_TRUE(db::LoadMapCommand(TextArgs({u"Sample", u"Rain"})));
    ASSERT_TRUE(Manager()->Resources());
    EXPECT_EQ(Manager()->Weather(), u"rain");
    EXPECT_TRUE(Manager()->Resources()->Store().GetResource(u"house.mdb", u"mb"));
    EXPECT_FALSE(db::LoadMapCommand(TextArgs({u"Nowhere", u"clear"})));
    EXPECT_TRUE(db::LoadMapCommand(TextArgs({u"Sample", u"clear"})));
    EXPECT_TRUE(db::FreeMapResource(TextArgs({})));
    EXPECT_FALSE(Manager()->Resources());
    EXPECT_TRUE(Manager()->Weather().empty());
}

}  // namespace
