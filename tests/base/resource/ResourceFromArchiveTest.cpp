// The whole road of a parameter file as the program takes it: the three
// game archives bound at start-up, a request on the loader thread, the
// dependency walk, then the main thread reading values by key from the file
// cache.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;
using datakit::TpoWriter;
using tpk::fs::FileBufferCacheBase;
using tpk::fs::FileBufferHandle;
using tpk::res::ResourceManager;

datakit::CpkFileSpec Entry(const std::string& dir, const std::string& name, uint32_t id,
                           const std::vector<uint8_t>& data) {
    datakit::CpkFileSpec spec;
    spec.directory = dir;
    spec.name = name;
    spec.id = id;
    spec.data = data;
    spec.compress = true;
    return spec;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class ResourceFromArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;

        TpoWriter soldier;
        soldier.Add(u"xgs_scene_object_class", TpoNode::String(u"AssultSoldier"));
        soldier.Add(u"life", TpoNode::Int(1500));
        soldier.Add(u"resource", TpoNode::Array({TpoNode::String(u"app:/object/weapon.tpo")}));
        soldier.Add(u"game_sound", TpoNode::Array({TpoNode::String(u"app:/sound/voice.probe")}));
        TpoWriter weapon;
        weapon.Add(u"damage", TpoNode::Float(12.5f));

        datakit::CpkWriteOptions options;
        options.align = 64;
        // Parameter files as the data tools store them (big-endian), spread
        // over the archives the way the game's data is.
        ASSERT_TRUE(m_dir.Write(
            "Root.cpk",
            datakit::WriteCpk({Entry("object", "soldier.tpo", 0, soldier.Write(datakit::Endian::Big))}, options)));
        ASSERT_TRUE(m_dir.Write(
            "DX11.cpk",
            datakit::WriteCpk({Entry("object", "weapon.tpo", 0, weapon.Write(datakit::Endian::Big))}, options)));
        ASSERT_TRUE(m_dir.Write("Chunk01.cpk",
                                datakit::WriteCpk({Entry("sound", "voice.probe", 0, Bytes("voice"))}, options)));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());

        m_manager = ResourceManager::CreateInstance();
        ASSERT_NE(m_manager, nullptr);
        tpk::res::RegisterResourceLoaders(*m_manager);
    }

    void TearDown() override {
        ResourceManager::DestroyInstance();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
    ResourceManager* m_manager = nullptr;
};

TEST_F(ResourceFromArchiveTest, ParameterFileAndItsDependenciesLoadFromBoundArchives) {
    m_manager->RequestLoad(u"app:/object/soldier.tpo", 4, 0);
    m_manager->Flush();
    EXPECT_TRUE(m_manager->HasResource(u"app:/object/soldier.tpo", 4, 0));
    EXPECT_TRUE(m_manager->HasResource(u"app:/object/weapon.tpo", 4, 0));
    EXPECT_TRUE(m_manager->HasResource(u"app:/sound/voice.probe", 4, 0));

    // The main thread finds the bytes ready and reads values by key; the
    // files arrived in the other byte order and were converted on load.
    FileBufferHandle soldierFile;
    ASSERT_TRUE(soldierFile.Open(u"APP:\\OBJECT\\SOLDIER.TPO"));
    EXPECT_EQ(FileBufferCacheBase::Instance().ReferenceCount(u"app:/object/soldier.tpo"), 2);
    tpk::TpoDocument soldier;
    ASSERT_TRUE(soldier.Attach(soldierFile.Data(), soldierFile.Size()));
    EXPECT_EQ(soldier.GetInt(u"life"), 1500);
    EXPECT_EQ(std::u16string(soldier.GetString(u"xgs_scene_object_class", u"")), u"AssultSoldier");

    FileBufferHandle weaponFile;
    ASSERT_TRUE(weaponFile.Open(u"app:/object/weapon.tpo"));
    tpk::TpoDocument weapon;
    ASSERT_TRUE(weapon.Attach(weaponFile.Data(), weaponFile.Size()));
    EXPECT_EQ(weapon.GetFloat(u"damage"), 12.5f);

    soldierFile.Release();
    weaponFile.Release();
    m_manager->FreeGroup(4);
    EXPECT_EQ(FileBufferCacheBase::Instance().ReferenceCount(u"app:/object/soldier.tpo"), 0);
    EXPECT_EQ(m_manager->ResourceCount(), 0u);
}

}  // namespace
