/*
 * Checks how folders, archives and files are bound to the file system and how its binder is lent
 * out. A successful Bind shows up both in the file system's list and in the kit's binder, and a
 * failed one must leave both as they were. Paths beginning with /cri_bind borrow the binder, and
 * unbinding is refused while a bound file is open, so each borrower has to give it back. The
 * fixture builds a fresh instance for each test, and some tests replace it.
 */
#include "base/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fs/CriFsIoImplemnt.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tpk::fs;
using tpk::WideString;
namespace kit = pal::filekit;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fs = FileSystem::CreateInstance();
        ASSERT_NE(m_fs, nullptr);
        m_fs->Initialize();
        ASSERT_TRUE(m_fs->IsInitialized());
        ASSERT_TRUE(m_dir.Write("data/x.txt", std::string("x")));
    }
    // Static, so it also ends an instance that a test created in place of the first one. It runs
    // even when a test stops at an ASSERT.
    void TearDown() override { FileSystem::DestroyInstance(); }

    // Binds held by the kit's binder, as opposed to the file system's list.
    int32_t KitBindCount() {
        WideString rest;
        kit::Binder* binder = m_fs->AcquireBinder(u"/cri_bind", &rest);
        const int32_t count = kit::GetBindCount(binder);
        // The borrowed binder has to go back at once; a use count left above zero would make a
        // later Unbind fail.
        m_fs->ReleaseBinder(&binder);
        return count;
    }

    testsupport::TempDir m_dir;
    FileSystem* m_fs = nullptr;
};

TEST_F(FileSystemTest, BindKeepsOneEntryPerNameAndUndoesFailures) {
    const std::string folder = m_dir.File("data");
    EXPECT_TRUE(m_fs->Bind(folder.c_str(), kBindFolder, 0));
    // A repeated name succeeds without a second entry, even though the last argument differs.
    EXPECT_TRUE(m_fs->Bind(folder.c_str(), kBindFolder, 5));
    ASSERT_EQ(m_fs->Binds().size(), 1u);
    EXPECT_EQ(m_fs->Binds()[0].name, folder);

    struct Case {
        const char* name;
        std::string path;
        int32_t kind;
    };
    const Case kCases[] = {
        {"kind outside the four", m_dir.File("data/x.txt"), 3},
        {"missing folder", m_dir.File("none"), kBindFolder},
        {"missing archive", m_dir.File("none.cpk"), kBindArchive},
        {"corrupt archive", m_dir.File("data/x.txt"), kBindArchive},
        {"missing file", m_dir.File("none.bin"), kBindFile},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_fs->Bind(c.path.c_str(), c.kind, 0));
        EXPECT_EQ(m_fs->Binds().size(), 1u);
        // The kit is counted as well: a bind it made before the failure and did not drop would
        // give 2 here while the list still holds 1.
        EXPECT_EQ(KitBindCount(), 1);
    }
    EXPECT_FALSE(m_fs->Bind(nullptr, kBindFolder, 0));
}

TEST_F(FileSystemTest, ListHoldsNinetySixBindsWhateverTheKitAllows) {
    FileSystem::DestroyInstance();
    m_fs = FileSystem::CreateInstance();
    const FileSystemExtraConfig extra{7, 34, 0, 7, 7};
    m_fs->Initialize(&extra);
    const kit::Config& config = m_fs->KitConfig();
    // The totals are the extras on top of a base: 7 + 1 = 8, 34 + 96 = 130, 0 + 96 = 96 and 7 + 96
    // = 103 twice. The kit has room for 103 binds, so the refusal of the 97th below comes from the
    // list's own limit of 96.
    EXPECT_EQ(config.binders, 8);
    EXPECT_EQ(config.loaders, 130);
    EXPECT_EQ(config.stdioHandles, 96);
    EXPECT_EQ(config.binds, 103);
    EXPECT_EQ(config.files, 103);
    EXPECT_EQ(config.maxPath, 256);
    EXPECT_EQ(config.version, 0x02660000u);

    // Distinct names for one folder: the list compares names byte for byte.
    std::string name = m_dir.File("data");
    for (int i = 0; i < FileSystem::kMaxBinds; ++i) {
        name += "/";
        ASSERT_TRUE(m_fs->Bind(name.c_str(), kBindFolder, 0)) << i;
    }
    name += "/";
    EXPECT_FALSE(m_fs->Bind(name.c_str(), kBindFolder, 0));
    EXPECT_EQ(m_fs->Binds().size(), 96u);
    EXPECT_TRUE(m_fs->UnbindAll());
    EXPECT_TRUE(m_fs->Binds().empty());
    EXPECT_EQ(KitBindCount(), 0);
}

TEST_F(FileSystemTest, AcquireBinderLendsOnlyForTheBindPrefix) {
    struct Case {
        const char16_t* path;
        bool lends;
        const char16_t* rest;
    };
    // The prefix is compared as plain text at the start of the path and needs no separator after
    // it, which is why /cri_bindX lends and leaves X. When it does not match, rest receives the
    // whole path.
    const Case kCases[] = {
        {u"/cri_bind/A.TPO", true, u"/A.TPO"},
        {u"/cri_bind", true, u""},
        {u"/cri_bindX", true, u"X"},
        {u"x/cri_bind/y", false, u"x/cri_bind/y"},
        {u"/cri_bin", false, u"/cri_bin"},
        {u"./SOUND/PC/A.ACB", false, u"./SOUND/PC/A.ACB"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.path));
        WideString rest;
        kit::Binder* binder = m_fs->AcquireBinder(c.path, &rest);
        EXPECT_EQ(binder != nullptr, c.lends);
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(m_fs->BinderUseCount(), c.lends ? 1 : 0);
        m_fs->ReleaseBinder(&binder);
        EXPECT_EQ(binder, nullptr);
        EXPECT_EQ(m_fs->BinderUseCount(), 0);
    }
    m_fs->ReleaseBinder(nullptr);
    EXPECT_EQ(m_fs->BinderUseCount(), 0);
}

TEST_F(FileSystemTest, NothingUnbindsWhileABoundFileIsOpen) {
    const std::string folder = m_dir.File("data");
    ASSERT_TRUE(m_fs->Bind(folder.c_str(), kBindFolder, 0));
    EXPECT_TRUE(m_fs->Unbind("never bound"));

    CriFsIoImplemnt file;
    const uint32_t read = kIoModeRead;
    // The file on disk is x.txt, so the lookup through the bound folder has to cope with upper
    // case. From here until Close the file holds the binder.
    ASSERT_TRUE(file.Open(u"/cri_bind/X.TXT", &read));
    EXPECT_FALSE(m_fs->Unbind(folder.c_str()));
    EXPECT_FALSE(m_fs->UnbindAll());
    EXPECT_EQ(m_fs->Binds().size(), 1u);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(m_fs->Unbind(folder.c_str()));
    EXPECT_TRUE(m_fs->Binds().empty());

    // A failed open gives the binder back too.
    EXPECT_FALSE(file.Open(u"/cri_bind/none.txt", &read));
    EXPECT_EQ(m_fs->BinderUseCount(), 0);
}

TEST_F(FileSystemTest, FinalizeEndsBindingAndForgetsCallbacks) {
    const auto callback = [](const char*, uint32_t, uint32_t) { return true; };
    for (int i = 0; i < 3; ++i) m_fs->AddErrorCallback(callback);
    EXPECT_EQ(m_fs->ErrorCallbackCount(), 3u);
    ASSERT_TRUE(m_fs->Bind(m_dir.File("data").c_str(), kBindFolder, 0));

    m_fs->Finalize();
    EXPECT_FALSE(m_fs->IsInitialized());
    EXPECT_TRUE(m_fs->Binds().empty());
    EXPECT_EQ(m_fs->ErrorCallbackCount(), 0u);
    EXPECT_FALSE(m_fs->Bind(m_dir.File("data").c_str(), kBindFolder, 0));
    WideString rest;
    EXPECT_EQ(m_fs->AcquireBinder(u"/cri_bind/X.TXT", &rest), nullptr);
    // Nothing was lent, so nothing is held that could block unbinding.
    EXPECT_EQ(m_fs->BinderUseCount(), 0);
    EXPECT_TRUE(m_fs->Unbind("never bound"));
    m_fs->Finalize();

    m_fs->Initialize();
    EXPECT_TRUE(m_fs->Bind(m_dir.File("data").c_str(), kBindFolder, 0));
}

TEST_F(FileSystemTest, WidePathsAreConvertedBeforeBinding) {
    FileSystem::DestroyInstance();
    EXPECT_FALSE(BindPath(u"anything", kBindFolder, 0));
    EXPECT_FALSE(UnbindPath(u"anything"));

    m_fs = FileSystem::CreateInstance();
    m_fs->Initialize();
    IoPathConverter* converter = IoPathConverter::CreateInstance();
    // Both sides end in a slash, so test:/data becomes the folder's path plus /data, the very name
    // the list is checked for.
    converter->AddMount(u"test:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    EXPECT_TRUE(BindPath(u"test:/data", kBindFolder, 0));
    ASSERT_EQ(m_fs->Binds().size(), 1u);
    EXPECT_EQ(m_fs->Binds()[0].name, m_dir.File("data"));
    EXPECT_TRUE(UnbindPath(u"test:/data"));
    EXPECT_TRUE(m_fs->Binds().empty());
    // TearDown ends the file system only; a converter left alive would carry this mount into later
    // tests.
    IoPathConverter::DestroyInstance();
}

}  // namespace
