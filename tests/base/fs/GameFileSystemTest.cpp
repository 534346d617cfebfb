#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/fs/CriFsIoImplemnt.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/FileReader.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace {

using namespace tpk::fs;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

datakit::CpkFileSpec Entry(const std::string& dir, const std::string& name, uint32_t id, Bytes data) {
    datakit::CpkFileSpec spec;
    spec.directory = dir;
    spec.name = name;
    spec.id = id;
    spec.data = std::move(data);
    spec.compress = true;
    return spec;
}

// The game's data laid out as the program finds it in its working folder:
// three archives, a loose sound folder in lower case, and a loose override
// folder, with the start-up path mappings in place.
class GameFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        datakit::CpkWriteOptions options;
        options.align = 64;
        ASSERT_TRUE(m_dir.Write("Root.cpk", datakit::WriteCpk({Entry("", "root.txt", 0, Text("root copy")),
                                                                Entry("param", "A.TPO", 1, Text("tpo bytes"))},
                                                               options)));
        ASSERT_TRUE(m_dir.Write("DX11.cpk",
                                datakit::WriteCpk({Entry("shader", "deferred.fx", 0, Text("effect"))}, options)));
        ASSERT_TRUE(m_dir.Write("Chunk01.cpk",
                                datakit::WriteCpk({Entry("map", "m01.bin", 0, Bytes(5000, 0x42))}, options)));
        ASSERT_TRUE(m_dir.Write("sound/pc/bgm.acb", std::string("loose sound")));
        ASSERT_TRUE(m_dir.Write("Data/root.txt", std::string("override")));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        IoPathConverter::CreateInstance()->AddStartupMappings();
    }

    void TearDown() override {
        StopGameFileSystem();
        IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    static Bytes ReadWhole(const char16_t* path) {
        IoBase io;
        if (!io.Open(path, kIoModeRead)) return {};
        const int64_t size = io.GetSize();
        Bytes bytes(static_cast<size_t>(size > 0 ? size : 0));
        if (io.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != kIoStatusDone) return {};
        return bytes;
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
};

TEST_F(GameFileSystemTest, StartUpBindsTheThreeArchivesAndServesVirtualPaths) {
    ASSERT_TRUE(StartGameFileSystem());
    EXPECT_EQ(IoBase::GetImplementFactory(), &CriFsIoImplemnt::Create);
    EXPECT_EQ(GetFileReaderFactory(), &CreateCpkContentFileReader);
    const auto binds = FileSystem::GetInstance()->Binds();
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0].name, "./Root.cpk");
    EXPECT_EQ(binds[1].name, "./DX11.cpk");
    EXPECT_EQ(binds[2].name, "./Chunk01.cpk");

    // One file from each archive, by the spellings callers use.
    EXPECT_EQ(ReadWhole(u"app:/root.txt"), Text("root copy"));
    EXPECT_EQ(ReadWhole(u"APP:/SHADER/DEFERRED.FX"), Text("effect"));
    EXPECT_EQ(ReadWhole(u"app:\\map\\m01.bin"), Bytes(5000, 0x42));
    // The sound folder is loose and spelled in upper case by the engine.
    EXPECT_EQ(ReadWhole(u"APP:/SOUND/ADX/BGM.ACB"), Text("loose sound"));

    // Whole-file readers from the current factory.
    std::unique_ptr<ByteFileReader> reader(CreateFileReader());
    tpk::ut::Buffer<uint8_t> target;
    ASSERT_TRUE(reader->Start(&target, u"app:/param/a.tpo"));
    EXPECT_EQ(reader->Poll(0), kIoStatusDone);
    EXPECT_EQ(Bytes(target.begin(), target.end()), Text("tpo bytes"));

    // The cache hands the file layer its upper-cased key text.
    FileBufferCacheBase cache;
    FileBufferHandle handle;
    ASSERT_TRUE(handle.Open(PathKey(u"app:/map/m01.bin"), cache));
    EXPECT_EQ(Bytes(handle.Data(), handle.Data() + handle.Size()), Bytes(5000, 0x42));
    handle.Release();

    StopGameFileSystem();
    EXPECT_EQ(IoBase::GetImplementFactory(), &IoBase::CreatePosixImplement);
    EXPECT_EQ(GetFileReaderFactory(), &CreateDefaultFileReader);
    EXPECT_EQ(FileSystem::GetInstance(), nullptr);
}

TEST_F(GameFileSystemTest, LooseFolderOverridesOneFileUntilUnbound) {
    ASSERT_TRUE(StartGameFileSystem());
    EXPECT_TRUE(BindPath(u"./Data", kBindFolder, 255));
    EXPECT_EQ(ReadWhole(u"app:/root.txt"), Text("override"));
    EXPECT_EQ(ReadWhole(u"app:/shader/deferred.fx"), Text("effect"));
    {
        IoBase open;
        ASSERT_TRUE(open.Open(u"app:/root.txt", kIoModeRead));
        EXPECT_FALSE(UnbindPath(u"./Data"));
    }
    EXPECT_TRUE(UnbindPath(u"./Data"));
    EXPECT_EQ(ReadWhole(u"app:/root.txt"), Text("root copy"));
    // A path that climbs out of the bound folder finds nothing there.
    EXPECT_TRUE(BindPath(u"./Data", kBindFolder, 255));
    EXPECT_TRUE(ReadWhole(u"app:/../Root.cpk").empty());
}

TEST_F(GameFileSystemTest, MissingArchiveIsReportedAndTheOthersStay) {
    ASSERT_EQ(::unlink("DX11.cpk"), 0);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(StartGameFileSystem());
    EXPECT_TRUE(trace.Contains("./DX11.cpk"));
    EXPECT_EQ(FileSystem::GetInstance()->Binds().size(), 2u);
    EXPECT_EQ(ReadWhole(u"app:/map/m01.bin"), Bytes(5000, 0x42));
}

// Each damaged row lies about one size; the reader must refuse it from the
// archive's own size before it makes a buffer of the claimed size.
TEST_F(GameFileSystemTest, EntriesClaimingMoreThanTheArchiveHoldsAreRefusedBeforeAnyBuffer) {
    struct Case {
        const char* name;
        const char16_t* path;
        datakit::CpkFileSpec spec;
        const char* trace;
    };
    const char* beyondTheArchive = "more than the archive";
    auto lying = [](const char* name, bool compress, uint32_t storedClaim, uint32_t extractClaim) {
        datakit::CpkFileSpec spec = Entry("lie", name, 0, Bytes(4096, 0x11));
        spec.compress = compress;
        spec.claimedStoredSize = storedClaim;
        spec.claimedExtractSize = extractClaim;
        return spec;
    };
    const Case kCases[] = {
        // Above the one-load limit of 2 GiB.
        {"extract size near 4 GiB", u"app:/lie/huge.bin", lying("huge.bin", true, 0, 0xFFFFFFF0u), beyondTheArchive},
        // Below the limit, far above what some hundred stored bytes expand to.
        {"extract size of 1.5 GiB", u"app:/lie/big.bin", lying("big.bin", true, 0, 0x60000000u), beyondTheArchive},
        // A stored entry reaching far past the end of the archive.
        {"stored size past the end", u"app:/lie/past.bin", lying("past.bin", false, 0x60000000u, 0x60000000u),
         beyondTheArchive},
        // Within every bound, but the stream expands to half of it.
        {"extract size twice the stream's", u"app:/lie/twice.bin", lying("twice.bin", true, 0, 8192),
         "expands to 4096 bytes, not the 8192"},
    };
    // Repetitive enough to compress about 200 to 1, near the format's bound.
    Bytes packed(1 << 20);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<uint8_t>("AB"[(i >> 12) & 1]);
    std::vector<datakit::CpkFileSpec> files = {Entry("ok", "packed.bin", 9, packed)};
    for (const Case& c : kCases) files.push_back(c.spec);
    datakit::CpkWriteOptions options;
    options.align = 64;
    const Bytes archive = datakit::WriteCpk(files, options);
    ASSERT_TRUE(m_dir.Write("Chunk01.cpk", archive));
    ASSERT_TRUE(StartGameFileSystem());

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        std::unique_ptr<ByteFileReader> reader(CreateFileReader());
        tpk::ut::Buffer<uint8_t> target;
        ASSERT_TRUE(reader->Start(&target, c.path));
        EXPECT_EQ(reader->Poll(0), kIoStatusFailed);
        // No buffer of a size the archive cannot back.
        EXPECT_LE(target.Capacity(), 8192u);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(archive.size(), 64u * 1024);
    // Peak memory stays near the archive's size (kilobytes here).
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);

    // An honest entry near the expansion bound still reads whole.
    std::unique_ptr<ByteFileReader> reader(CreateFileReader());
    tpk::ut::Buffer<uint8_t> target;
    ASSERT_TRUE(reader->Start(&target, u"app:/ok/packed.bin"));
    EXPECT_EQ(reader->Poll(0), kIoStatusDone);
    EXPECT_EQ(Bytes(target.begin(), target.end()), packed);
}

TEST_F(GameFileSystemTest, AnEmptyArchivedFileReadsAsAnEmptyFile) {
    datakit::CpkWriteOptions options;
    options.align = 64;
    ASSERT_TRUE(m_dir.Write("Chunk01.cpk", datakit::WriteCpk({Entry("map", "empty.bin", 0, {}),
                                                              Entry("map", "m01.bin", 1, Bytes(5000, 0x42))},
                                                             options)));
    ASSERT_TRUE(StartGameFileSystem());
    std::unique_ptr<ByteFileReader> reader(CreateFileReader());
    tpk::ut::Buffer<uint8_t> target;
    target.Resize(3, 0x5A);
    ASSERT_TRUE(reader->Start(&target, u"app:/map/empty.bin"));
    EXPECT_EQ(reader->Poll(0), kIoStatusDone);
    EXPECT_EQ(target.Count(), 0u);
    EXPECT_EQ(ReadWhole(u"app:/map/m01.bin"), Bytes(5000, 0x42));
}

}  // namespace
