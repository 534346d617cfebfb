// The sample data cache of the tests (SampleDataCache.h): the build's shared
// set is copied only when its stamp says it is whole and from the writer as
// it is now, what is copied is the set this binary writes, and many
// processes copy one set at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace sampledatacachetest {

namespace fs = std::filesystem;

// Every folder (as "<path>/") and file (with its bytes) below root, by path.
std::map<std::string, std::string> ReadTree(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            tree[relative + "/"] = "";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            tree[relative] = bytes.str();
        }
    }
    return tree;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A small set: a file at the top, one in a folder, an empty folder.
bool WriteSmallSet(const std::string& folder) {
    std::error_code error;
    fs::create_directories(fs::path(folder) / "sound/pc", error);
    fs::create_directories(fs::path(folder) / "mods", error);
    std::ofstream(fs::path(folder) / "Root.cpk", std::ios::binary) << "root bytes";
    std::ofstream(fs::path(folder) / "sound/pc/bank.bin", std::ios::binary) << std::string(300, 'b');
    return !error;
}

int g_smallSetWrites = 0;
bool WriteSmallSetCounted(const std::string& folder) {
    ++g_smallSetWrites;
    return WriteSmallSet(folder);
}

class SampleDataCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_writer = m_dir.File("writer");
        m_shared = m_dir.File("shared");
        m_copy = m_dir.File("copy");
        ASSERT_TRUE(m_dir.Write("writer", "a writer's bytes"));
        g_smallSetWrites = 0;
    }

    // The small set stamped as the writer wrote it.
    void WriteStampedSmallSet() {
        bool upToDate = true;
        ASSERT_TRUE(testsupport::WriteSharedSampleData(m_shared, m_writer, &upToDate, &WriteSmallSetCounted));
        ASSERT_FALSE(upToDate);
    }

    // The stamp rewritten by `change`.
    void EditStamp(const std::function<void(std::string&)>& change) {
        const std::string path = m_shared + "/" + testsupport::kSampleDataStampName;
        std::string text = ReadText(path);
        change(text);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    testsupport::TempDir m_dir;
    std::string m_writer;
    std::string m_shared;
    std::string m_copy;
};

TEST_F(SampleDataCacheTest, StampedSetIsCopiedExactlyWithoutItsStamp) {
    WriteStampedSmallSet();
    const std::string stamp = ReadText(m_shared + "/" + testsupport::kSampleDataStampName);
    EXPECT_EQ(stamp.rfind("vexara-sampledata 1\nwriter ", 0), 0u) << stamp;
    EXPECT_NE(stamp.find("\nd mods\nd sound\nd sound/pc\nf 10 Root.cpk\nf 300 sound/pc/bank.bin\nend\n"),
              std::string::npos)
        << stamp;

    testsupport::TraceCapture trace;
    ASSERT_TRUE(testsupport::CopySharedSampleData(m_shared, m_copy));
    EXPECT_TRUE(trace.Lines().empty());
    const std::map<std::string, std::string> expected = {
        {"Root.cpk", "root bytes"}, {"mods/", ""}, {"sound/", ""}, {"sound/pc/", ""},
        {"sound/pc/bank.bin", std::string(300, 'b')}};
    EXPECT_EQ(ReadTree(m_copy), expected);
}

// Each way a shared set is not to be used: nothing is taken from it, and the
// trace line says why.
TEST_F(SampleDataCacheTest, SetThatIsNotWholeOrNotCurrentIsRefused) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"no stamp (a writer stopped before its end)",
         [this]() { fs::remove(m_shared + "/" + testsupport::kSampleDataStampName); },
         "it has no stamp"},
        {"stamp without its end line",
         [this]() { EditStamp([](std::string& text) { text.resize(text.size() - 4); }); },
         "its stamp is malformed"},
        {"stamp of another format",
         [this]() { EditStamp([](std::string& text) { text[18] = '2'; }); },
         "its stamp is malformed"},
        {"a path leaving the folder",
         [this]() {
             EditStamp([](std::string& text) { text.insert(text.find("end\n"), "f 3 ../outside\n"); });
         },
         "its stamp is malformed"},
        {"writer rebuilt (another size)",
         [this]() { ASSERT_TRUE(m_dir.Write("writer", "a rebuilt writer's bytes")); },
         "was rebuilt or removed"},
        {"writer rebuilt (same size, later time)",
         [this]() {
             fs::last_write_time(m_writer, fs::last_write_time(m_writer) + std::chrono::seconds(5));
         },
         "was rebuilt or removed"},
        {"writer removed", [this]() { fs::remove(m_writer); }, "was rebuilt or removed"},
        {"a file cut short",
         [this]() { fs::resize_file(m_shared + "/sound/pc/bank.bin", 100); },
         "sound/pc/bank.bin is missing or not of the size"},
        {"a file missing", [this]() { fs::remove(m_shared + "/Root.cpk"); },
         "Root.cpk is missing or not of the size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_shared);
        fs::remove_all(m_copy);
        ASSERT_TRUE(m_dir.Write("writer", "a writer's bytes"));
        WriteStampedSmallSet();
        c.spoil();
        testsupport::TraceCapture trace;
        EXPECT_FALSE(testsupport::CopySharedSampleData(m_shared, m_copy));
        ASSERT_EQ(trace.Lines().size(), 1u);
        EXPECT_NE(trace.Lines()[0].find("SampleDataCache: the shared sample data in " + m_shared + " is not used: "),
                  std::string::npos)
            << trace.Lines()[0];
        EXPECT_NE(trace.Lines()[0].find(c.why), std::string::npos) << trace.Lines()[0];
        // Nothing of a stale set or one without its stamp reaches the test.
        if (std::string(c.why).find("missing or not of the size") == std::string::npos) {
            EXPECT_FALSE(fs::exists(m_copy + "/Root.cpk"));
        }
    }
}

TEST_F(SampleDataCacheTest, WriterKeepsACurrentSetAndReplacesAStaleOneWhole) {
    WriteStampedSmallSet();
    bool upToDate = false;
    ASSERT_TRUE(testsupport::WriteSharedSampleData(m_shared, m_writer, &upToDate, &WriteSmallSetCounted));
    EXPECT_TRUE(upToDate);
    EXPECT_EQ(g_smallSetWrites, 1);

    // A file cut short, then a rebuilt writer: each time written anew, and a
    // file of the old set that the new one lacks is gone.
    fs::resize_file(m_shared + "/Root.cpk", 2);
    ASSERT_TRUE(testsupport::WriteSharedSampleData(m_shared, m_writer, &upToDate, &WriteSmallSetCounted));
    EXPECT_FALSE(upToDate);
    std::ofstream(m_shared + "/left-over.bin") << "old";
    ASSERT_TRUE(m_dir.Write("writer", "a rebuilt writer's bytes"));
    ASSERT_TRUE(testsupport::WriteSharedSampleData(m_shared, m_writer, &upToDate, &WriteSmallSetCounted));
    EXPECT_FALSE(upToDate);
    EXPECT_EQ(g_smallSetWrites, 3);
    EXPECT_FALSE(fs::exists(m_shared + "/left-over.bin"));
    EXPECT_TRUE(testsupport::CopySharedSampleData(m_shared, m_copy));
    EXPECT_EQ(ReadText(m_copy + "/Root.cpk"), "root bytes");
    // Only the set is left beside it: no folder of the writing.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy", "shared", "writer"}));

    // A writer that fails leaves the set of the writer's earlier build, which
    // its stamp shows stale: nothing is taken from it.
    ASSERT_TRUE(m_dir.Write("writer", "a third writer's bytes!"));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(testsupport::WriteSharedSampleData(m_shared, m_writer, nullptr,
                                                    [](const std::string&) { return false; }));
    EXPECT_FALSE(testsupport::CopySharedSampleData(m_shared, m_dir.File("copy2")));
}

// The real set: the build's shared one (CTest's fixture, written by
// vexara_test_sampledata) or, run by hand, one this binary writes and stamps.
class SampleDataSharedSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        const char* shared = std::getenv(testsupport::kSharedSampleDataVariable);
        s_fromFixture = shared && *shared;
        s_shared = s_fromFixture ? shared : s_dir->File("shared");
        if (!s_fromFixture) {
            const std::string self = fs::read_symlink("/proc/self/exe").string();
            ASSERT_TRUE(testsupport::WriteSharedSampleData(s_shared, self));
        }
        ASSERT_TRUE(sampledata::WriteSampleData(s_dir->File("fresh")));
        s_fresh = new std::map<std::string, std::string>(ReadTree(s_dir->File("fresh")));
    }
    static void TearDownTestSuite() {
        delete s_fresh;
        s_fresh = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    static testsupport::TempDir* s_dir;
    static bool s_fromFixture;
    static std::string s_shared;
    static std::map<std::string, std::string>* s_fresh;
    testsupport::TempDir m_dir;
};
testsupport::TempDir* SampleDataSharedSetTest::s_dir = nullptr;
bool SampleDataSharedSetTest::s_fromFixture = false;
std::string SampleDataSharedSetTest::s_shared;
std::map<std::string, std::string>* SampleDataSharedSetTest::s_fresh = nullptr;

TEST_F(SampleDataSharedSetTest, CopyEqualsTheSetThisBinaryWrites) {
    ASSERT_NE(s_fresh, nullptr);
    ASSERT_GT(s_fresh->size(), 10u);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(testsupport::CopySharedSampleData(s_shared, m_dir.Path()))
        << (trace.Lines().empty() ? std::string() : trace.Lines()[0]);
    EXPECT_TRUE(ReadTree(m_dir.Path()) == *s_fresh) << "copied from " << s_shared;
    // The test rigs' way in takes it too, without a word.
    testsupport::ScopedEnv variable(testsupport::kSharedSampleDataVariable, s_shared.c_str());
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("rig")));
    EXPECT_TRUE(trace.Lines().empty());
    EXPECT_TRUE(ReadTree(m_dir.File("rig")) == *s_fresh);
}

// The variable naming a folder without a set, or one not whole: the binary's
// own copy is used, and the trace says why.
TEST_F(SampleDataSharedSetTest, VariableNamingNoSetFallsBackToTheBinarysOwnCopy) {
    ASSERT_NE(s_fresh, nullptr);
    ASSERT_TRUE(m_dir.Write("half/Root.cpk", "half a set"));  // written, never stamped
    for (const std::string& shared : {m_dir.File("nowhere"), m_dir.File("half")}) {
        SCOPED_TRACE(shared);
        testsupport::ScopedEnv variable(testsupport::kSharedSampleDataVariable, shared.c_str());
        testsupport::TraceCapture trace;
        const std::string folder = m_dir.File("test-" + fs::path(shared).filename().string());
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(folder));
        ASSERT_FALSE(trace.Lines().empty());
        EXPECT_NE(trace.Lines()[0].find("the shared sample data in " + shared + " is not used: it has no stamp"),
                  std::string::npos)
            << trace.Lines()[0];
        EXPECT_TRUE(ReadTree(folder) == *s_fresh);
    }
}

// Suites of several binaries start together and copy the one set: each
// process copies it round after round, never writing, and every copy is the
// whole set. Processes, not threads: that is how CTest runs them.
TEST_F(SampleDataSharedSetTest, ProcessesCopyingOneSetAtOnceEachGetItWhole) {
    ASSERT_NE(s_fresh, nullptr);
    const std::string stampBefore = ReadText(s_shared + "/" + testsupport::kSampleDataStampName);
    ASSERT_FALSE(stampBefore.empty());
    constexpr int kProcesses = 4;
    constexpr int kRounds = 12;
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child reports by its exit code alone: 0, or the round that failed.
            int failed = 0;
            for (int round = 0; round < kRounds && failed == 0; ++round) {
                const std::string folder =
                    m_dir.File("p" + std::to_string(process) + "-r" + std::to_string(round));
                const bool copied = testsupport::CopySharedSampleData(s_shared, folder);
                if (!copied || ReadTree(folder) != *s_fresh) failed = round + 1;
                std::error_code error;
                fs::remove_all(folder, error);
            }
            ::_exit(failed);
        }
        children.push_back(child);
    }
    for (int process = 0; process < kProcesses; ++process) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[process], &status, 0), children[process]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "process " << process << " failed in that round (1-based)";
    }
    // Copying wrote nothing into the set.
    EXPECT_EQ(ReadText(s_shared + "/" + testsupport::kSampleDataStampName), stampBefore);
    EXPECT_TRUE(testsupport::CopySharedSampleData(s_shared, m_dir.File("after")));
}

}  // namespace sampledatacachetest
