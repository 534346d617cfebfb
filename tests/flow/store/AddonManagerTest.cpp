// Add-ons as the program finds them below "./dlc" of its working folder,
// written by the data kit: archive and loose forms, the configuration's
// checks, the mapping mounts and text tables, the store's add-on list, and
// the whole-text number rule of the ids.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/fs/FileSystem.h"
#include "base/fs/IoBase.h"
#include "base/fs/IoPathConverter.h"
#include "base/resource/ResourceManager.h"
#include "base/text/NumberText.h"
#include "base/text/Utf.h"
#include "flow/save/FileCipher.h"
#include "flow/store/AddonCipherPhrases.h"
#include "flow/store/AddonManager.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/addon/AddonConfigWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using datakit::AddonConfigSpec;

datakit::CpkFileSpec Entry(const std::string& dir, const std::string& name, Bytes data) {
    datakit::CpkFileSpec spec;
    spec.directory = dir;
    spec.name = name;
    spec.data = std::move(data);
    return spec;
}

// Ids are given by position, so entries built separately by Entry, all with the same initial id,
// become distinct within the archive.
Bytes Archive(std::vector<datakit::CpkFileSpec> files) {
    for (size_t i = 0; i < files.size(); ++i) files[i].id = static_cast<uint32_t>(i);
    datakit::CpkWriteOptions options;
    options.align = 64;
    return datakit::WriteCpk(files, options);
}

Bytes TextTable(const std::u16string& key, const std::u16string& text) {
    datakit::TpoWriter writer;
    writer.Add(key, datakit::TpoNode::String(text));
    return writer.Write(datakit::Endian::Little);
}

std::u16string Wide(const std::string& text) { return tpk::text::Utf8ToUtf16(text); }

// Leaves version and app id unset, so a test using it checks the mapping without those two checks
// playing a part.
AddonConfigSpec Mapped(const std::u16string& mapping) {
    AddonConfigSpec spec;
    spec.mapping = mapping;
    return spec;
}

class AddonManagerTest : public ::testing::Test {
protected:
    // The order counts. The three archives must be in place before the file system starts, and the
    // working folder must change first because they and "./dlc" are found relative to it. The path
    // mappings come before the file system, the resource manager after it.
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        for (const char* name : {"Root.cpk", "DX11.cpk", "Chunk01.cpk"})
            ASSERT_TRUE(m_dir.Write(name, Archive({Entry("", "x.txt", Bytes{'x'})})));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());
        tpk::res::ResourceManager::CreateInstance();
    }

    // Undoes SetUp from the top down. The working folder is restored last, and still before m_dir
    // is destroyed, so the process is not left standing in a deleted folder.
    void TearDown() override {
        tpk::res::ResourceManager::DestroyInstance();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        pal::store::Shutdown();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    static std::string Folder(int32_t id) { return "dlc/" + datakit::AddonFolderName(id); }
    // Gives the "./dlc/..." form that Mount takes, while Folder without the "./" is what the test
    // writes below its temporary folder.
    static std::u16string FolderArg(int32_t id) { return Wide("./" + Folder(id)); }

    // An archive add-on: its files below the folder named by the id.
    void WriteArchiveAddon(int32_t id, const Bytes& config, const char* configName = "Config.tpo",
                           std::vector<datakit::CpkFileSpec> extra = {}) {
        const std::string idText = std::to_string(id);
        // Inside the archive the files lie below a folder named by the id, so add-on 7 has
        // 7/Config.tpo in its dlc.cpk. A loose add-on has no such inner folder.
        extra.push_back(Entry(idText, configName, config));
        ASSERT_TRUE(m_dir.Write(Folder(id) + "/dlc.cpk", Archive(std::move(extra))));
    }
    void WriteLooseAddon(int32_t id, const Bytes& configFile) {
        ASSERT_TRUE(m_dir.Write(Folder(id) + "/Config.tpo", configFile));
    }

    // Tests compare this with a count taken before mounting, since the start-up archives are bound
    // already.
    static size_t BindCount() { return tpk::fs::FileSystem::GetInstance()->Binds().size(); }
    static bool Exists(const char16_t* path) { return tpk::fs::FileExists(tpk::fs::PathKey(path).Text()); }
    static std::u16string Text(const char16_t* key) {
        return tpk::res::ResourceManager::GetInstance()->GetText(key);
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
};

TEST_F(AddonManagerTest, ArchiveWithConfig2MountsPlainWithMountsAndTextTable) {
    // The configuration names its tables through the mapping it defines itself, so the mapping has
    // to be in place before they can be loaded.
    AddonConfigSpec spec = Mapped(u"dlcA:");
    spec.textTable = u"dlcA:/Text_jp.txt_tpo";
    spec.textTableEn = u"dlcA:/Text_en.txt_tpo";
    WriteArchiveAddon(7, datakit::WriteAddonConfig(spec, datakit::Endian::Big), "Config2.tpo",
                      {Entry("7", "Text_en.txt_tpo", TextTable(u"Addon_Name", u"Sample")),
                       Entry("7", "Text_jp.txt_tpo", TextTable(u"Addon_Name", u"Mihon"))});
    const size_t binds = BindCount();
    {
        // Language 1 picks the English table, hence "Sample". Reloading with 0 switches to the
        // other table, and the same key then gives "Mihon".
        AddonManager addons(1);
        ASSERT_TRUE(addons.Mount(FolderArg(7), u"7"));
        EXPECT_EQ(BindCount(), binds + 1);
        EXPECT_EQ(addons.GetMappings().count(u"dlcA:"), 1u);
        // The temporary root is gone; the mapping reaches the archive's id folder.
        EXPECT_FALSE(Exists(u"addon:/Config2.tpo"));
        EXPECT_TRUE(Exists(u"dlcA:/Text_en.txt_tpo"));
        EXPECT_EQ(Text(u"Addon_Name"), u"Sample");
        addons.ReloadTextTables(0);
        EXPECT_EQ(Text(u"Addon_Name"), u"Mihon");
    }
    // The add-on leaves with its mounts and its table; the archive stays bound.
    EXPECT_FALSE(Exists(u"dlcA:/Text_en.txt_tpo"));
    // An unknown key gives an empty text, so this shows that the add-on's table was removed along
    // with the manager.
    EXPECT_EQ(Text(u"Addon_Name"), u"");
    EXPECT_EQ(BindCount(), binds + 1);
}

TEST_F(AddonManagerTest, LooseConfigurationMustBeEnciphered) {
    AddonConfigSpec spec = Mapped(u"dlcL:");
    spec.unlockWeapons = {u"Laser"};
    const Bytes plain = datakit::WriteAddonConfig(spec);
    // The kit's cipher and the program's agree.
    FileCipher cipher;
    cipher.SetKey(kAddonKeyPhrase, kAddonCounterPhrase);
    const Bytes enciphered = datakit::EncipherAddonConfig(plain);
    // One Transform with the program's own phrases turns the kit's output back into the plain
    // bytes. If this fails, the mount below would fail for the same reason, so it is checked
    // first.
    ASSERT_TRUE(cipher.Transform(enciphered.data(), enciphered.size()));
    EXPECT_EQ(Bytes(cipher.Output().begin(), cipher.Output().end()), plain);

    WriteLooseAddon(11, enciphered);
    WriteLooseAddon(12, plain);
    AddonManager addons;
    EXPECT_TRUE(addons.Mount(FolderArg(11), u"11"));
    // Started after the good mount, so the message can only come from add-on 12. Its plain bytes
    // go through the same deciphering and come out as no valid TPO.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(addons.Mount(FolderArg(12), u"12"));
    EXPECT_TRUE(trace.Contains("invalid TPO data"));
    EXPECT_EQ(addons.GetAddonCount(), 1u);
    EXPECT_EQ(addons.GetUnlockLists(), (std::vector<std::vector<std::u16string>>{{u"Laser"}}));
    // A path without a mapping converts to itself. The temporary addon root is therefore gone
    // after both the successful and the refused mount.
    EXPECT_EQ(tpk::fs::IoPathConverter::GetInstance()->Convert(u"ADDON:/X"), u"ADDON:/X");
}

TEST_F(AddonManagerTest, SecondAddonWithTheSameMappingIsRefusedAndUnbound) {
    WriteArchiveAddon(21, datakit::WriteAddonConfig(Mapped(u"dup:")));
    WriteArchiveAddon(22, datakit::WriteAddonConfig(Mapped(u"dup:")));
    AddonManager addons;
    const size_t binds = BindCount();
    ASSERT_TRUE(addons.Mount(FolderArg(21), u"21"));
    EXPECT_FALSE(addons.Mount(FolderArg(22), u"22"));
    // One more than before, not two: the archive of add-on 22 was bound to read its configuration
    // and released again when the mapping clashed.
    EXPECT_EQ(BindCount(), binds + 1);
    EXPECT_EQ(addons.GetAddonCount(), 1u);
}

TEST_F(AddonManagerTest, AddonWithoutMappingKeepsItsUnlockListOnly) {
    AddonConfigSpec spec;
    spec.unlockWeapons = {u"Rocket", u"Laser"};
    spec.textTable = u"none:/Text.txt_tpo";
    WriteArchiveAddon(31, datakit::WriteAddonConfig(spec));
    const size_t binds = BindCount();
    AddonManager addons;
    // The result is false although the add-on is kept: it counts as one, its unlock list is
    // available and its archive stays bound. A false from Mount therefore does not mean that
    // nothing was added.
    EXPECT_FALSE(addons.Mount(FolderArg(31), u"31"));
    EXPECT_EQ(addons.GetAddonCount(), 1u);
    EXPECT_TRUE(addons.GetMappings().empty());
    EXPECT_EQ(addons.GetUnlockLists(), (std::vector<std::vector<std::u16string>>{{u"Rocket", u"Laser"}}));
    EXPECT_EQ(BindCount(), binds + 1);
    EXPECT_EQ(tpk::fs::IoPathConverter::GetInstance()->Convert(u"ADDON:/X"), u"ADDON:/X");
}

TEST_F(AddonManagerTest, ConfigurationChecks) {
    struct Case {
        const char* name;
        std::optional<int32_t> version;
        std::optional<int32_t> appId;
        std::u16string idText;
        std::u16string mapping;
        bool mounted;
    };
    // 258 is the highest version accepted, and -1 read as unsigned is 4294967295, far above it.
    // The app id is compared with the id text as a number: "4x1" is no whole number and gives 0,
    // while "0x41" gives 65. Mappings that touch the app or addon roots are refused in any case of
    // letters, even the bare start "Ap", but "apps:" is a different name.
    const Case kCases[] = {
        {"version 258", 258, {}, u"41", u"m41:", true},
        {"version 259", 259, {}, u"41", u"m41:", false},
        {"version negative is large unsigned", -1, {}, u"41", u"m41:", false},
        {"app_id 0 with a non-numeric id", {}, 0, u"4x1", u"m41:", true},
        {"app_id equal to a hexadecimal id", {}, 65, u"0x41", u"m41:", true},
        {"app_id of another add-on", {}, 42, u"41", u"m41:", false},
        {"mapping app:", {}, {}, u"41", u"app:", false},
        {"mapping APP:/MainScript", {}, {}, u"41", u"APP:/MainScript", false},
        {"mapping Addon:", {}, {}, u"41", u"Addon:", false},
        {"mapping prefix of app:", {}, {}, u"41", u"Ap", false},
        {"mapping beside the roots", {}, {}, u"41", u"apps:", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AddonConfigSpec spec = Mapped(c.mapping);
        spec.version = c.version;
        spec.appId = c.appId;
        // Loose: the root is the folder whatever the id text says.
        WriteLooseAddon(41, datakit::EncipherAddonConfig(datakit::WriteAddonConfig(spec)));
        // Lives for one case only. Its destructor removes the mapping, without which the second
        // accepted "m41:" would be refused as a duplicate.
        AddonManager addons;
        EXPECT_EQ(addons.Mount(FolderArg(41), c.idText), c.mounted);
        // A configuration that fails a check leaves no entry at all, unlike an add-on that merely
        // has no mapping.
        EXPECT_EQ(addons.GetAddonCount(), c.mounted ? 1u : 0u);
        EXPECT_EQ(tpk::fs::IoPathConverter::GetInstance()->Convert(u"ADDON:/X"), u"ADDON:/X");
    }
}

TEST_F(AddonManagerTest, MountAllFollowsTheStoreList) {
    pal::store::Settings settings;
    // The list holds id and name pairs. Only 1001 gets files on disk, so 1002 is an add-on the
    // store reports but the folder lacks.
    settings.addons = "1001:Sample Pack,1002:Missing Pack";
    ASSERT_TRUE(pal::store::Startup(settings));
    WriteArchiveAddon(1001, datakit::WriteAddonConfig(Mapped(u"dlc1001:")));
    testsupport::TraceCapture trace;
    AddonManager addons;
    addons.MountAll();
    EXPECT_TRUE(trace.Contains("addon mount : ./dlc : Sample Pack [AppID:1001] \n"));
    EXPECT_TRUE(trace.Contains("addon mount : ./dlc : Missing Pack [AppID:1002] \n"));
    // The content object for the missing pack is made and announced, then destroyed when its mount
    // fails. The trace from its destructor is the evidence, as GetContents no longer shows it.
    EXPECT_TRUE(trace.Contains("Addon::Content::~Content(Missing Pack)"));
    ASSERT_EQ(addons.GetContents().size(), 1u);
    EXPECT_EQ(addons.GetContents()[0]->name, "Sample Pack");
    EXPECT_EQ(addons.GetContents()[0]->baseFolder, "./dlc");
    // Clear destroys the contents at once, without waiting for the manager's own end, so the
    // second destructor trace appears here.
    addons.Clear();
    EXPECT_TRUE(trace.Contains("Addon::Content::~Content(Sample Pack)"));
    EXPECT_TRUE(addons.GetMappings().empty());
}

TEST(ParseIntOrZeroTest, WholeNumbersWithAutomaticBase) {
    struct Case {
        const char16_t* text;
        int32_t value;
    };
    // The prefix chooses the base: "0x10" is 16 and "010" is octal 8. Text after the number spoils
    // the whole, so "12abc" gives 0, not 12, and so does a superscript two, which is no digit
    // here. A number too large stops at INT32_MAX instead of wrapping or giving 0.
    const Case kCases[] = {
        {u"0x10", 16}, {u"010", 8},  {u"12abc", 0},          {u"", 0},          {nullptr, 0},
        {u"-5", -5},   {u"1001", 1001}, {u"99999999999", INT32_MAX}, {u"0x", 0}, {u"1\u00b2", 0},
    };
    for (const Case& c : kCases) {
        // The null case gets a name of its own, so only ParseIntOrZero is handed the null pointer.
        SCOPED_TRACE(c.text ? tpk::text::Utf16ToUtf8(c.text) : std::string("null"));
        EXPECT_EQ(ParseIntOrZero(c.text), c.value);
    }
}

}  // namespace
