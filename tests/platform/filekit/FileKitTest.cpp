/*
 * Runs the file library against real files in a temporary folder: archives, folders, single files
 * and file lists are bound to a binder, then looked up by path and loaded. Each fixture test
 * starts the library with small limits and holds one binder and one loader, which are given back
 * before the library is finalised. Binds and loads finish in the background, so the helpers start
 * a request and poll its status until it settles. Refusals are judged by return code, by the state
 * reached and often by the captured trace lines. The last test works without the fixture, because
 * it has to act before the library is initialised.
 */
#include "platform/filekit/FileKit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Os.h"
#include "platform/os/TraceLine.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace {

namespace kit = pal::filekit;
using Bytes = std::vector<uint8_t>;

// Test content whose bytes depend on their position. 7 is odd, so i * 7 alone would repeat every
// 256 bytes; adding i >> 8 shifts each such block by one. With seed 3, byte 0 is 3 and byte 256 is
// 4, so a read that lands 256 bytes off is noticed. The whole pattern repeats only after 65536
// bytes.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Repetitive enough that the writer stores it compressed.
Bytes Compressible(size_t n) {
    Bytes b(n);
    // Each letter comes three times in a row, so the content repeats every 24 bytes: AAABBB up to
    // HHH, then AAA again.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("ABCDEFGH"[(i / 3) % 8]);
    return b;
}

// Describes one file to put into an archive. An empty directory places it at the archive's root,
// and it is stored as it is unless compress is set.
datakit::CpkFileSpec Entry(const std::string& dir, const std::string& name, uint32_t id, Bytes data,
                           bool compress = false) {
    datakit::CpkFileSpec spec;
    spec.directory = dir;
    spec.name = name;
    spec.id = id;
    spec.data = std::move(data);
    spec.compress = compress;
    return spec;
}

// Keeps the library up for the length of one test. A test that ends the library or frees a handle
// itself must set the matching member to null, or TearDown would free it a second time.
class FileKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests count on these limits. ConfiguredLimitsHold fills the binders, binds and stdio
        // handles exactly, and the threaded test needs all four loaders: the fixture's and one for
        // each of its three readers. Changing a number here means changing those tests too.
        kit::Config config;
        config.binders = 2;
        config.loaders = 4;
        config.stdioHandles = 3;
        config.binds = 6;
        config.files = 8;
        config.maxPath = 256;
        ASSERT_EQ(kit::InitializeLibrary(&config, nullptr, 0), kit::kOk);
        ASSERT_EQ(kit::CreateBinder(&m_binder), kit::kOk);
        ASSERT_EQ(kit::CreateLoader(&m_loader), kit::kOk);
    }

    void TearDown() override {
        // Handles go before the library does. The result of the finalisation is not checked, since
        // one test has already finalised the library by the time it gets here.
        if (m_loader) kit::DestroyLoader(m_loader);
        if (m_binder) kit::DestroyBinder(m_binder);
        kit::FinalizeLibrary();
    }

    bool Traced(const std::string& fragment) const { return m_trace.Contains(fragment); }

    // Writes the files as an archive into the temporary folder and returns its path on disk. A
    // failed write is reported, but the path is still returned.
    std::string WriteArchive(const std::string& name, const std::vector<datakit::CpkFileSpec>& files) {
        datakit::CpkWriteOptions options;
        options.align = 32;
        EXPECT_TRUE(m_dir.Write(name, datakit::WriteCpk(files, options)));
        return m_dir.File(name);
    }

    // Binds and waits for the bind to leave the binding state.
    int32_t BindAndWait(int kind, const std::string& path, kit::BindId* idOut = nullptr, int32_t priority = 0) {
        kit::BindId id = 0;
        // Stays an error for a kind outside the switch, so an unknown number gives -1 just like a
        // refused bind.
        int32_t result = kit::kError;
        switch (kind) {
            // The kinds are the tests' own numbers: 1 a folder, 2 an archive, 4 a single file, 5 a
            // list of files.
            case 1: result = kit::BindFolder(m_binder, nullptr, path.c_str(), nullptr, 0, &id); break;
            case 2: result = kit::BindArchive(m_binder, nullptr, path.c_str(), nullptr, 0, &id); break;
            case 4: result = kit::BindFile(m_binder, nullptr, path.c_str(), nullptr, 0, &id); break;
            case 5: result = kit::BindFileList(m_binder, nullptr, path.c_str(), nullptr, 0, &id); break;
        }
        // -1 means that the request itself was refused. No id is handed out then, and idOut keeps
        // what it had.
        if (result != kit::kOk) return -1;
        // The priority is set while the bind may still be in progress, so it is in place by the
        // time the caller looks a file up.
        kit::SetBindPriority(id, priority);
        if (idOut) *idOut = id;
        int32_t state = kit::kBindStateBinding;
        // Also ends when the status call fails, so that a bad id cannot keep the test here for
        // good.
        while (kit::GetBindStatus(id, &state) == kit::kOk && state == kit::kBindStateBinding)
            pal::os::SleepMs(1);
        return state;
    }

    // The outcome of one load. State -1 with no bytes means that the load was refused at once,
    // which sets it apart from a load that was accepted and then ended in the error state.
    struct LoadResult {
        int32_t state = -1;
        Bytes bytes;
    };

    // Loads a range with the fixture's one loader and waits for the end, so the local buffer
    // outlives the load. With a null binder the path names a file on disk.
    LoadResult LoadRange(kit::Binder* binder, const std::string& path, int64_t offset, int64_t size) {
        LoadResult result;
        // The extra byte gives the buffer an address even for a size of 0. The library is told
        // only the size asked for.
        Bytes buffer(static_cast<size_t>(size) + 1);
        if (kit::Load(m_loader, binder, path.c_str(), offset, size, buffer.data(), size) != kit::kOk) return result;
        result.state = kit::kLoaderStateLoading;
        while (result.state == kit::kLoaderStateLoading) {
            kit::GetLoaderStatus(m_loader, &result.state);
            if (result.state == kit::kLoaderStateLoading) pal::os::SleepMs(1);
        }
        int64_t loaded = 0;
        kit::GetLoadedSize(m_loader, &loaded);
        // Cut to what was delivered: 100 bytes asked for at offset 4990 of a 5000 byte file leave
        // 10.
        buffer.resize(static_cast<size_t>(loaded));
        result.bytes = buffer;
        return result;
    }

    // The whole content of a file found through the binder. A path that is not found gives no
    // bytes, the same as an empty file, so the tests look up files that have content.
    Bytes Found(const std::string& path) {
        int64_t size = -1;
        if (kit::GetFileSize(m_binder, path.c_str(), &size) != kit::kOk) return {};
        return LoadRange(m_binder, path, 0, size).bytes;
    }

    testsupport::TempDir m_dir;
    kit::Binder* m_binder = nullptr;
    kit::Loader* m_loader = nullptr;
    // Collects trace lines from before SetUp until after TearDown, as it lives as long as the
    // fixture object.
    testsupport::TraceCapture m_trace;
};

TEST_F(FileKitTest, ArchiveServesFindsSizesAndRanges) {
    const Bytes plain = Pattern(5000, 3);
    const Bytes packed = Compressible(20000);
    const std::string archive = WriteArchive(
        "Root.cpk", {Entry("", "A.TPO", 0, Text("first")), Entry("data", "b.bin", 1, plain),
                     Entry("data", "big.txt", 2, packed, true)});
    ASSERT_EQ(BindAndWait(2, archive), kit::kBindStateComplete);

    int32_t found = 0;
    ASSERT_EQ(kit::Find(m_binder, "/A.TPO", &found), kit::kOk);
    EXPECT_EQ(found, 1);
    // A path that is not there is a successful search with 0 as its answer. Only a search that
    // cannot be made returns an error.
    ASSERT_EQ(kit::Find(m_binder, "/data/none.bin", &found), kit::kOk);
    EXPECT_EQ(found, 0);
    int64_t size = 0;
    // The size is that of the unpacked content, and the path matches whatever its case.
    ASSERT_EQ(kit::GetFileSize(m_binder, "/DATA/BIG.TXT", &size), kit::kOk);
    EXPECT_EQ(size, 20000);

    struct Case {
        const char* name;
        const char* path;
        int64_t offset, size;
        int32_t state;
        Bytes expected;
    };
    const Case kCases[] = {
        {"whole stored file", "/data/b.bin", 0, 5000, kit::kLoaderStateComplete, plain},
        {"upper-cased path", "/DATA/B.BIN", 0, 5000, kit::kLoaderStateComplete, plain},
        {"middle of a stored file", "/data/b.bin", 1000, 300, kit::kLoaderStateComplete,
         Bytes(plain.begin() + 1000, plain.begin() + 1300)},
        {"past the end delivers the rest", "/data/b.bin", 4990, 100, kit::kLoaderStateComplete,
         Bytes(plain.begin() + 4990, plain.end())},
        {"whole compressed file", "/data/big.txt", 0, 20000, kit::kLoaderStateComplete, packed},
        {"middle of a compressed file", "/data/big.txt", 12345, 1000, kit::kLoaderStateComplete,
         Bytes(packed.begin() + 12345, packed.begin() + 13345)},
        {"offset at the end fails", "/data/b.bin", 5000, 1, kit::kLoaderStateError, {}},
        {"missing file fails", "/nothing", 0, 1, kit::kLoaderStateError, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = LoadRange(m_binder, c.path, c.offset, c.size);
        EXPECT_EQ(r.state, c.state);
        // The bytes are compared only for loads that complete; for the failing cases the state is
        // the whole check.
        if (c.state == kit::kLoaderStateComplete) {
            EXPECT_EQ(r.bytes, c.expected);
        }
    }
}

TEST_F(FileKitTest, HigherPriorityWinsAndLaterBindWinsTies) {
    ASSERT_TRUE(m_dir.Write("one/x.txt", std::string("one")));
    ASSERT_TRUE(m_dir.Write("two/x.txt", std::string("two")));
    struct Case {
        const char* name;
        int32_t first, second;
        const char* winner;
    };
    const Case kCases[] = {
        {"equal: later wins", 0, 0, "two"},
        {"earlier higher wins", 255, 0, "one"},
        {"later higher wins", 0, 255, "two"},
        {"negative loses", 0, -1, "one"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        kit::BindId a = 0, b = 0;
        ASSERT_EQ(BindAndWait(1, m_dir.File("one"), &a, c.first), kit::kBindStateComplete);
        // Bound second on purpose: with equal priorities the order of these two lines decides
        // which file is found.
        ASSERT_EQ(BindAndWait(1, m_dir.File("two"), &b, c.second), kit::kBindStateComplete);
        EXPECT_EQ(Found("/x.txt"), Text(c.winner));
        // Both binds must go before the next case. They would compete with its own two, and four
        // cases of two binds would pass the limit of six.
        kit::Unbind(a);
        kit::Unbind(b);
    }
}

TEST_F(FileKitTest, FolderLookupIgnoresCaseAndStaysInsideTheFolder) {
    ASSERT_TRUE(m_dir.Write("data/sound/pc/se.bin", std::string("se")));
    ASSERT_TRUE(m_dir.Write("data/sub/keep.txt", std::string("k")));
    ASSERT_TRUE(m_dir.Write("secret.txt", std::string("outside")));
    ASSERT_EQ(BindAndWait(1, m_dir.File("data")), kit::kBindStateComplete);
    struct Case {
        const char* path;
        bool found;
    };
    const Case kCases[] = {
        {"/SOUND/PC/SE.BIN", true},
        {"\\sound\\Pc\\se.bin", true},
        {"//sound/./pc/se.bin", true},
        {"/sound/pc", false},  // folders are not files
        {"/../secret.txt", false},
        {"/sub/../../secret.txt", false},
        {"/sub/../keep.txt", false},  // ".." is refused even when it would stay inside
        {"//secret.txt", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        // Starts at -1, so a search that returned success without giving an answer would fail the
        // check below.
        int32_t found = -1;
        // A path that tries to climb out is answered as not found, not as an error; the trace line
        // checked after the loop tells that it was refused.
        ASSERT_EQ(kit::Find(m_binder, c.path, &found), kit::kOk);
        EXPECT_EQ(found, c.found ? 1 : 0);
    }
    EXPECT_TRUE(Traced("leaves the bound roots"));
    // The load is accepted and fails in the loader's state. The 7 bytes asked for are the exact
    // length of the file outside, so the size cannot be the cause.
    EXPECT_EQ(LoadRange(m_binder, "/../secret.txt", 0, 7).state, kit::kLoaderStateError);
}

TEST_F(FileKitTest, SingleFilesAndFileLists) {
    ASSERT_TRUE(m_dir.Write("loose/Movie.usm", std::string("movie")));
    ASSERT_TRUE(m_dir.Write("loose/a.bin", std::string("aa")));
    ASSERT_TRUE(m_dir.Write("loose/b.bin", std::string("bbb")));
    ASSERT_EQ(BindAndWait(4, m_dir.File("loose/Movie.usm")), kit::kBindStateComplete);
    // A list is one string with a path on each line. It is accepted with a line break at its end,
    // and in the later call without one.
    ASSERT_EQ(BindAndWait(5, m_dir.File("loose/a.bin") + "\n" + m_dir.File("loose/b.bin") + "\n"),
              kit::kBindStateComplete);
    EXPECT_EQ(Found("/MOVIE.USM"), Text("movie"));
    // A file bound from a list is found by its bare name, and the next line finds one by the very
    // path that the list gave.
    EXPECT_EQ(Found("a.bin"), Text("aa"));
    EXPECT_EQ(Found(m_dir.File("loose/b.bin")), Text("bbb"));
    // One missing file makes the whole list missing, even though a.bin is there.
    EXPECT_EQ(BindAndWait(5, m_dir.File("loose/a.bin") + "\n" + m_dir.File("loose/gone.bin")),
              kit::kBindStateMissing);
}

TEST_F(FileKitTest, AFifoInAFilesPlaceIsNamedAndNeverWaitedOn) {
    // Nobody writes to the FIFO: a reader that opened it would wait for good
    // (and so would this test).
    ASSERT_TRUE(m_dir.Write("loose/kept.bin", std::string("kept")));
    // The folder has to exist by now, as mkfifo makes no folders; writing kept.bin above created
    // it.
    ASSERT_EQ(::mkfifo(m_dir.File("loose/pipe.bin").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(m_dir.File("Pipe.cpk").c_str(), 0600), 0);
    EXPECT_EQ(BindAndWait(2, m_dir.File("Pipe.cpk")), kit::kBindStateMissing);
    EXPECT_EQ(BindAndWait(4, m_dir.File("loose/pipe.bin")), kit::kBindStateMissing);
    // A FIFO inside a folder does not spoil the bind: the files beside it are still served, and
    // only the FIFO itself is refused.
    ASSERT_EQ(BindAndWait(1, m_dir.File("loose")), kit::kBindStateComplete);
    EXPECT_EQ(Found("kept.bin"), Text("kept"));
    int64_t size = -1;
    EXPECT_NE(kit::GetFileSize(m_binder, "pipe.bin", &size), kit::kOk);
    EXPECT_EQ(kit::StdioOpen(nullptr, m_dir.File("loose/pipe.bin").c_str(), "r"), nullptr);
    EXPECT_TRUE(Traced(m_dir.File("loose/pipe.bin") + " is a FIFO, not a file; it is not read"));
    EXPECT_TRUE(Traced(m_dir.File("Pipe.cpk") + " is a FIFO, not a file; it is not read"));
}

TEST_F(FileKitTest, FailedBindsAndRefusals) {
    const std::string good = WriteArchive("Good.cpk", {Entry("", "f", 0, Pattern(3000, 1))});
    // Made in memory with the default options; the damaged archives below are copies of these
    // bytes. The intact archive on disk serves the cases that need a good file.
    const Bytes whole = datakit::WriteCpk({Entry("", "f", 0, Pattern(3000, 1))}, {});
    // Cut inside the tables, and cut after them, inside the content.
    ASSERT_TRUE(m_dir.Write("Cut.cpk", std::vector<unsigned char>(whole.begin(), whole.begin() + 2100)));
    // The content is 3000 bytes, so losing the last 1000 leaves the tables whole and cuts only the
    // content.
    ASSERT_TRUE(m_dir.Write("Short.cpk", std::vector<unsigned char>(whole.begin(), whole.end() - 1000)));
    // One byte of the file table's name flipped: it still parses, its
    // checksum no longer holds.
    std::vector<unsigned char> flipped(whole.begin(), whole.end());
    const std::string tableName = "CpkTocInfo";
    // The search starts at byte 2048, behind the header, so the byte changed is in the file table.
    // Flipping 0x20 turns the C into a c, which keeps the length and layout as they were.
    const auto name = std::search(flipped.begin() + 2048, flipped.end(), tableName.begin(), tableName.end());
    ASSERT_NE(name, flipped.end());
    *name ^= 0x20;
    ASSERT_TRUE(m_dir.Write("Flipped.cpk", flipped));
    ASSERT_TRUE(m_dir.Write("Noise.cpk", std::string(4096, '\x5a')));
    struct Case {
        const char* name;
        int kind;
        std::string path;
        int32_t state;
        // An empty text means that nothing is damaged, which is what a missing file or folder must
        // report.
        const char* damage;  // what GetBindDamage tells
    };
    const Case kCases[] = {
        {"archive missing", 2, m_dir.File("None.cpk"), kit::kBindStateMissing, ""},
        {"archive truncated in its tables", 2, m_dir.File("Cut.cpk"), kit::kBindStateError,
         "its header or file tables cannot be read"},
        {"archive truncated in its content", 2, m_dir.File("Short.cpk"), kit::kBindStateError,
         "bytes long and its content runs to byte"},
        {"table checksum fails", 2, m_dir.File("Flipped.cpk"), kit::kBindStateError,
         "its file tables fail their checksums"},
        {"not an archive", 2, m_dir.File("Noise.cpk"), kit::kBindStateError, "its header or file tables cannot be read"},
        {"folder missing", 1, m_dir.File("nofolder"), kit::kBindStateMissing, ""},
        {"archive bound as a folder", 1, good, kit::kBindStateMissing, ""},
        {"file missing", 4, m_dir.File("none.bin"), kit::kBindStateMissing, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        kit::BindId id = 0;
        // A bind that fails still has an id. It can be asked for its damage and takes up a place
        // until it is unbound.
        EXPECT_EQ(BindAndWait(c.kind, c.path, &id), c.state);
        // Filled beforehand, so the empty answer of an undamaged bind must really have been
        // written.
        char damage[256] = "unset";
        EXPECT_EQ(kit::GetBindDamage(id, damage, sizeof(damage)), kit::kOk);
        if (*c.damage == '\0') EXPECT_STREQ(damage, "");
        else EXPECT_NE(std::string(damage).find(c.damage), std::string::npos) << damage;
        // Without this the eight cases would run into the limit of six binds, and the count after
        // the loop would not be 0.
        EXPECT_EQ(kit::Unbind(id), kit::kOk);
    }
    EXPECT_TRUE(Traced("Flipped.cpk is damaged: its file tables fail their checksums"));
    EXPECT_EQ(kit::GetBindCount(m_binder), 0);

    kit::BindId id = 0;
    // Refusals of the call itself: an archive to be read through another binder, a null binder, an
    // id that was not given out, and a path of 300 characters where the configuration allows 256.
    EXPECT_NE(kit::BindArchive(m_binder, m_binder, good.c_str(), nullptr, 0, &id), kit::kOk);
    EXPECT_NE(kit::BindFolder(nullptr, nullptr, m_dir.Path().c_str(), nullptr, 0, &id), kit::kOk);
    EXPECT_NE(kit::Unbind(12345), kit::kOk);
    const std::string longPath(300, 'a');
    int32_t found = 0;
    EXPECT_NE(kit::Find(m_binder, longPath.c_str(), &found), kit::kOk);
}

TEST_F(FileKitTest, ConfiguredLimitsHold) {
    // The same folder bound six times takes six places; binds of one path are not merged.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(BindAndWait(1, m_dir.Path()), kit::kBindStateComplete) << i;
    kit::BindId id = 0;
    EXPECT_NE(kit::BindFolder(m_binder, nullptr, m_dir.Path().c_str(), nullptr, 0, &id), kit::kOk);
    EXPECT_TRUE(Traced("bind limit reached"));

    kit::Binder* second = nullptr;
    kit::Binder* third = nullptr;
    EXPECT_EQ(kit::CreateBinder(&second), kit::kOk);
    // The fixture's binder and the second one make up the configured two. The refusal leaves the
    // caller's pointer null.
    EXPECT_NE(kit::CreateBinder(&third), kit::kOk);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(kit::DestroyBinder(second), kit::kOk);

    std::vector<kit::StdioFile*> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(kit::StdioOpen(nullptr, m_dir.File("f" + std::to_string(i)).c_str(), "w"));
        ASSERT_NE(files.back(), nullptr);
    }
    // Refused because the three files are still open; they are closed only after this check.
    EXPECT_EQ(kit::StdioOpen(nullptr, m_dir.File("f3").c_str(), "w"), nullptr);
    for (kit::StdioFile* f : files) kit::StdioClose(f);

    EXPECT_EQ(kit::SetReadRetryMode(-1), kit::kOk);
    EXPECT_EQ(kit::GetReadRetryMode(), -1);
    // A value that is not accepted leaves the mode as it was, here 0.
    EXPECT_NE(kit::SetOpenRetryMode(5), kit::kOk);
    EXPECT_EQ(kit::GetOpenRetryMode(), 0);
}

TEST_F(FileKitTest, LoadsRefuseTwoGibibytesAndShortBuffers) {
    ASSERT_TRUE(m_dir.Write("f.bin", Pattern(1000, 9)));
    const std::string path = m_dir.File("f.bin");
    uint8_t small[16];
    // The buffer size is given as just as large, so only the limit on the load can be what refuses
    // it. The real buffer has 16 bytes, so the refusal has to come before anything is written.
    EXPECT_NE(kit::Load(m_loader, nullptr, path.c_str(), 0, kit::kMaxLoadSize + 1, small, kit::kMaxLoadSize + 1),
              kit::kOk);
    EXPECT_TRUE(Traced("must stay below 2 GiB"));
    // One byte more than the buffer holds, then a negative offset. Both are refused before the
    // loader starts, which is why its state still reads as stopped below.
    EXPECT_NE(kit::Load(m_loader, nullptr, path.c_str(), 0, 17, small, 16), kit::kOk);
    EXPECT_NE(kit::Load(m_loader, nullptr, path.c_str(), -1, 4, small, 16), kit::kOk);
    int32_t state = -1;
    kit::GetLoaderStatus(m_loader, &state);
    EXPECT_EQ(state, kit::kLoaderStateStop);

    // A read unit smaller than the load still delivers every byte in order.
    ASSERT_EQ(kit::SetReadUnitSize(m_loader, 7), kit::kOk);
    // 990 bytes are 141 units of 7 and 3 bytes over, so the load ends on a part unit. It starts at
    // offset 3, which is no multiple of the unit either.
    const LoadResult r = LoadRange(nullptr, path, 3, 990);
    EXPECT_EQ(r.state, kit::kLoaderStateComplete);
    const Bytes all = Pattern(1000, 9);
    EXPECT_EQ(r.bytes, Bytes(all.begin() + 3, all.begin() + 993));
}

TEST_F(FileKitTest, StdioWritesSeeksReplacesAndRemoves) {
    ASSERT_TRUE(m_dir.Write("save/slot.dat", std::string("old contents that are longer")));
    // Spelled in another case: the existing file is the one written.
    const std::string path = m_dir.Path() + "/SAVE/SLOT.DAT";
    // Opening for writing empties the file: the final size is 6, although the old contents were
    // longer.
    kit::StdioFile* out = kit::StdioOpen(nullptr, path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(kit::StdioWrite(out, 5, "hello", 5), 5);
    // Origin 0 counts from the start and origin 1 from the current position. After "hello" the
    // position is 5; going to 1 and writing "EL" makes "hELlo" and leaves it at 3; 2 further is 5,
    // where "!" makes the file 6 bytes long.
    EXPECT_EQ(kit::StdioSeek(out, 1, 0), 1);
    EXPECT_EQ(kit::StdioWrite(out, 2, "EL", 2), 2);
    EXPECT_EQ(kit::StdioSeek(out, 2, 1), 5);
    EXPECT_EQ(kit::StdioWrite(out, 1, "!", 1), 1);
    // From position 6, 7 back would be before the start. Origin 2 is refused even with an offset
    // of 0.
    EXPECT_LT(kit::StdioSeek(out, -7, 1), 0);
    EXPECT_LT(kit::StdioSeek(out, 0, 2), 0);
    // Asks to write 4 bytes out of a buffer of 2. It is refused as a whole, so the size checked
    // next is still 6.
    EXPECT_EQ(kit::StdioWrite(out, 4, "ab", 2), -1);
    EXPECT_EQ(kit::StdioGetFileSize(out), 6);
    EXPECT_EQ(kit::StdioClose(out), kit::kOk);
    EXPECT_FALSE(std::filesystem::exists(path));  // no second file in the other case

    kit::StdioFile* in = kit::StdioOpen(nullptr, path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char text[8] = {};
    // Asking for 8 bytes of a 6 byte file gives the 6 there are, not an error.
    EXPECT_EQ(kit::StdioRead(in, 8, text, 8), 6);
    EXPECT_EQ(std::string(text, 6), "hELlo!");
    EXPECT_EQ(kit::StdioWrite(in, 1, "x", 1), -1);
    kit::StdioClose(in);

    // Only plain reading and writing of files on disk is offered here: appending is refused, and
    // so is opening through a binder.
    EXPECT_EQ(kit::StdioOpen(nullptr, path.c_str(), "a"), nullptr);
    EXPECT_EQ(kit::StdioOpen(m_binder, path.c_str(), "r"), nullptr);
    // Removing also ignores the case of the path: it is the file written as save/slot.dat that
    // goes.
    EXPECT_EQ(kit::StdioRemoveFile(nullptr, path.c_str()), kit::kOk);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("save/slot.dat")));
    EXPECT_EQ(kit::StdioOpen(nullptr, path.c_str(), "r"), nullptr);
    EXPECT_NE(kit::StdioRemoveFile(nullptr, path.c_str()), kit::kOk);
}

TEST_F(FileKitTest, UnbindingWhileLoadingKeepsTheArchiveReadable) {
    const Bytes big = Pattern(3 << 20, 5);
    const std::string archive = WriteArchive("Big.cpk", {Entry("", "big.bin", 0, big)});
    kit::BindId id = 0;
    ASSERT_EQ(BindAndWait(2, archive, &id), kit::kBindStateComplete);
    Bytes buffer(big.size());
    // 3 MiB in units of 4096 bytes are 768 units, which gives the unbind below a good chance of
    // falling in the middle of the load.
    ASSERT_EQ(kit::SetReadUnitSize(m_loader, 4096), kit::kOk);
    ASSERT_EQ(kit::Load(m_loader, m_binder, "/big.bin", 0, 3 << 20, buffer.data(), 3 << 20), kit::kOk);
    EXPECT_EQ(kit::Unbind(id), kit::kOk);
    // The load found the entry when it was asked for; the unbind does not close the archive under it.
    int32_t state = kit::kLoaderStateLoading;
    while (state == kit::kLoaderStateLoading) {
        kit::GetLoaderStatus(m_loader, &state);
        pal::os::SleepMs(1);
    }
    EXPECT_EQ(state, kit::kLoaderStateComplete);
    EXPECT_EQ(buffer, big);
}

TEST_F(FileKitTest, LoadsFromSeveralThreadsWhileBindsChange) {
    const Bytes packed = Compressible(30000);
    const Bytes plain = Pattern(7000, 11);
    const std::string archive =
        WriteArchive("Root.cpk", {Entry("", "packed.bin", 0, packed), Entry("", "plain.bin", 1, plain)});
    ASSERT_EQ(BindAndWait(2, archive), kit::kBindStateComplete);
    ASSERT_TRUE(m_dir.Write("extra/other.bin", std::string("other")));

    // The binder thread runs until the readers are done, so binds change during all of their
    // loads.
    std::atomic<bool> stop{false};
    std::thread binder([&] {
        // Binds come and go beside the loads; none of them holds the files read.
        while (!stop.load()) {
            kit::BindId id = 0;
            // Unbinds at once without waiting for the bind to settle, so a bind may be taken back
            // while it is still in progress.
            if (kit::BindFolder(m_binder, nullptr, m_dir.File("extra").c_str(), nullptr, 0, &id) == kit::kOk)
                kit::Unbind(id);
        }
    });
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            kit::Loader* loader = nullptr;
            // Failures in a thread are counted and checked after the join, since a fatal assertion
            // would leave only the thread's own function.
            if (kit::CreateLoader(&loader) != kit::kOk) {
                ++mismatches;
                return;
            }
            for (int i = 0; i < 20; ++i) {
                // The parity of i + t picks the file, so each reader switches between the packed
                // and the plain one at every step, and readers 0 and 1 differ at the same step.
                const Bytes& expected = (i + t) % 2 ? packed : plain;
                const char* path = (i + t) % 2 ? "/packed.bin" : "/plain.bin";
                Bytes buffer(expected.size());
                // Begins as an error, so a load that is refused counts as a mismatch.
                int32_t state = kit::kLoaderStateError;
                if (kit::Load(loader, m_binder, path, 0, static_cast<int64_t>(buffer.size()), buffer.data(),
                              static_cast<int64_t>(buffer.size())) == kit::kOk) {
                    // Must run until the loader is finished: the buffer belongs to this step and
                    // is gone after it.
                    do {
                        kit::GetLoaderStatus(loader, &state);
                        std::this_thread::yield();
                    } while (state == kit::kLoaderStateLoading);
                }
                if (state != kit::kLoaderStateComplete || buffer != expected) ++mismatches;
            }
            kit::DestroyLoader(loader);
        });
    }
    for (auto& reader : readers) reader.join();
    // Set only after all readers have been joined; set earlier, the last loads would run with
    // nothing changing beside them.
    stop.store(true);
    binder.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Only the archive is left: each bind that the thread made was also taken back.
    EXPECT_EQ(kit::GetBindCount(m_binder), 1);
}

// Requests made while the library is finalising, after its worker has ended:
// made from the trace line that reports the binders still held.
struct LateRequests {
    // Static, because the trace hook is a plain function and has no object to reach them through.
    // The results start with values that differ from the expected errors, so a request that was
    // not made cannot pass.
    static inline kit::Binder* binder = nullptr;
    static inline kit::Loader* loader = nullptr;
    static inline std::string archive, file;
    static inline Bytes buffer = Bytes(16);
    static inline int32_t loadResult = kit::kOk;
    static inline int32_t loaderState = -1;
    static inline int32_t bindState = -1;
    static inline bool made = false;
    static inline pal::TraceHook forward = nullptr;

    static void OnTrace(const char* line) {
        // Passes each line on first, so the fixture's capture goes on seeing all of them.
        if (forward) forward(line);
        if (made || std::string(line).find("still held") == std::string::npos) return;
        // Set before the requests, which write trace lines of their own and so come back into this
        // function.
        made = true;
        loadResult = kit::Load(loader, nullptr, file.c_str(), 0, 4, buffer.data(), 4);
        kit::GetLoaderStatus(loader, &loaderState);
        kit::BindId id = 0;
        // The bind call itself may succeed; the refusal then shows in the state of the bind.
        if (kit::BindArchive(binder, nullptr, archive.c_str(), nullptr, 0, &id) == kit::kOk)
            kit::GetBindStatus(id, &bindState);
    }
};

TEST_F(FileKitTest, RequestsWhileFinalisingAreRefusedInsteadOfLeftWaiting) {
    LateRequests::archive = WriteArchive("Late.cpk", {Entry("", "a.bin", 0, Pattern(64, 1))});
    ASSERT_TRUE(m_dir.Write("loose.bin", std::string("loose")));
    LateRequests::file = m_dir.File("loose.bin");
    LateRequests::binder = m_binder;
    LateRequests::loader = m_loader;
    // Set anew although the fields have defaults, since static values would stay from an earlier
    // run in the same process.
    LateRequests::made = false;
    LateRequests::loadResult = kit::kOk;
    LateRequests::loaderState = LateRequests::bindState = -1;
    // The hook that was in place is kept, both to forward lines to it and to put it back after the
    // finalisation.
    LateRequests::forward = pal::SetTraceHook(&LateRequests::OnTrace);
    // The binder is left undestroyed on purpose: it brings about the trace line from which the
    // late requests are made.
    const int32_t finalized = kit::FinalizeLibrary();
    pal::SetTraceHook(LateRequests::forward);
    ASSERT_EQ(finalized, kit::kOk);
    m_binder = nullptr;  // freed by the finalisation
    ASSERT_TRUE(LateRequests::made);
    // A queued request would never run: its loader would stay busy and
    // DestroyLoader would wait for ever.
    EXPECT_EQ(LateRequests::loadResult, kit::kError);
    EXPECT_EQ(LateRequests::loaderState, kit::kLoaderStateError);
    EXPECT_EQ(LateRequests::bindState, kit::kBindStateError);
    EXPECT_TRUE(Traced("the library is stopping"));
    // The loader, unlike the binder, is still the test's to destroy after the finalisation, and it
    // must not be left waiting.
    EXPECT_EQ(kit::DestroyLoader(m_loader), kit::kOk);
    m_loader = nullptr;
}

// Counts the blocks that are out: one more for each allocation, one less for each release. It is
// atomic so that the library may call it from any thread.
struct CountingAllocator {
    static inline std::atomic<int> live{0};
    static void* Allocate(void*, uint32_t size) {
        ++live;
        return std::malloc(size);
    }
    static void Free(void*, void* memory) {
        --live;
        std::free(memory);
    }
};

TEST(FileKitLibraryTest, HandlesComeFromTheAllocatorAndConfigurationIsChecked) {
    kit::Config config;
    config.binders = 1;
    config.loaders = 1;
    config.stdioHandles = 1;
    config.files = 1;
    config.maxPath = 256;
    // Differs from the good configuration only in its thread model, so that alone can be what is
    // refused.
    kit::Config badModel = config;
    badModel.threadModel = 1;
    int work = 0;
    EXPECT_NE(kit::InitializeLibrary(nullptr, nullptr, 0), kit::kOk);
    EXPECT_NE(kit::InitializeLibrary(&badModel, nullptr, 0), kit::kOk);
    // A work area supplied by the caller is not accepted, even with its size given.
    EXPECT_NE(kit::InitializeLibrary(&config, &work, sizeof(work)), kit::kOk);
    // None of the three failed attempts may leave the library half started, and without it no
    // binder can be made.
    EXPECT_FALSE(kit::IsLibraryInitialized());
    kit::Binder* binder = nullptr;
    EXPECT_NE(kit::CreateBinder(&binder), kit::kOk);

    // Has to come before the initialisation; the same call is refused once the library is running.
    ASSERT_EQ(kit::SetAllocator(&CountingAllocator::Allocate, &CountingAllocator::Free, nullptr), kit::kOk);
    ASSERT_EQ(kit::InitializeLibrary(&config, nullptr, 0), kit::kOk);
    EXPECT_NE(kit::SetAllocator(nullptr, nullptr, nullptr), kit::kOk);  // not while handles may be out
    testsupport::TempDir dir;
    kit::Loader* loader = nullptr;
    ASSERT_EQ(kit::CreateBinder(&binder), kit::kOk);
    ASSERT_EQ(kit::CreateLoader(&loader), kit::kOk);
    kit::StdioFile* file = kit::StdioOpen(nullptr, dir.File("f").c_str(), "w");
    ASSERT_NE(file, nullptr);
    // One block each for the binder, the loader and the open file. The library takes nothing else
    // from the allocator up to here.
    EXPECT_EQ(CountingAllocator::live.load(), 3);
    kit::StdioClose(file);
    kit::DestroyLoader(loader);
    kit::DestroyBinder(binder);
    EXPECT_EQ(CountingAllocator::live.load(), 0);
    EXPECT_EQ(kit::FinalizeLibrary(), kit::kOk);
    EXPECT_NE(kit::FinalizeLibrary(), kit::kOk);
    // Allowed again now that the library is down, so the counting functions are not left in place
    // for the tests that follow.
    EXPECT_EQ(kit::SetAllocator(nullptr, nullptr, nullptr), kit::kOk);
}

}  // namespace
