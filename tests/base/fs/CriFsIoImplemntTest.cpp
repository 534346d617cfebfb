/*
 * Tests the file implementation that serves both files in a bound CPK archive, under /cri_bind,
 * and loose files on the host. The fixture writes an archive with one 100-byte file, binds it
 * through the file system singleton and destroys that singleton after the test. The tests cover
 * seeking, refused opens, writing and reading back, and transfers that run in the background. An
 * asynchronous call returns busy, and the caller then uses Wait to poll or block until the result
 * is known.
 */
#include "base/fs/CriFsIoImplemnt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/fs/FileSystem.h"
#include "base/text/Utf.h"
#include "platform/os/Os.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace {

using namespace tpk::fs;
using tpk::WideString;
using Bytes = std::vector<uint8_t>;

// Since 13 is odd, the values repeat only after 256 bytes. The 100 bytes used for the archive are
// therefore all different, and a read from a wrong offset cannot match by chance.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 1);
    return b;
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CriFsIoImplemntTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fs = FileSystem::CreateInstance();
        m_fs->Initialize();
        datakit::CpkFileSpec spec;
        spec.name = "DATA.BIN";
        spec.data = Pattern(100);
        datakit::CpkWriteOptions options;
        options.align = 32;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // archive being bound.
        ASSERT_TRUE(m_dir.Write("Test.cpk", datakit::WriteCpk({spec}, options)));
        ASSERT_TRUE(m_fs->Bind(m_dir.File("Test.cpk").c_str(), kBindArchive, 0));
    }
    // Runs before the fixture's members are destroyed, so the file system goes before the folder
    // object that holds its archive. One test has already destroyed the instance by then, so a
    // second call has to be accepted.
    void TearDown() override { FileSystem::DestroyInstance(); }

    WideString Loose(const std::string& name) const { return tpk::text::Utf8ToUtf16(m_dir.File(name)); }

    testsupport::TempDir m_dir;
    FileSystem* m_fs = nullptr;
};

TEST_F(CriFsIoImplemntTest, ReadModeSeeksClampToTheFile) {
    CriFsIoImplemnt file;
    const uint32_t mode = kIoModeRead;
    // The archive stores the name in capitals; opening it in lower case checks that case does not
    // matter.
    ASSERT_TRUE(file.Open(u"/cri_bind/data.bin", &mode));
    EXPECT_EQ(file.GetSize(), 100);
    struct Case {
        const char* name;
        uint64_t from;
        int32_t offset, origin;
        bool ok;
        uint64_t position;
    };
    // Targets outside 0 to 100 are clamped and still count as success: 10 - 11 gives 0 and 90 + 11
    // gives 100. An unknown origin is the one failure, and it must leave the position at 10.
    const Case kCases[] = {
        {"absolute", 0, 40, kIoSeekBegin, true, 40},
        {"absolute negative", 50, -5, kIoSeekBegin, true, 0},
        {"absolute beyond the end", 0, 1000, kIoSeekBegin, true, 100},
        {"relative forward", 10, 25, kIoSeekCurrent, true, 35},
        {"relative back past the start", 10, -11, kIoSeekCurrent, true, 0},
        {"relative beyond the end", 90, 11, kIoSeekCurrent, true, 100},
        {"from the end is not an origin", 10, 0, 2, false, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case first goes to its own start, so the order of the cases does not matter.
        ASSERT_TRUE(file.Seek(static_cast<int32_t>(c.from), kIoSeekBegin));
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(file.Position(), c.position);
    }
    // Reads start at the position and advance it, capped at the size.
    const Bytes all = Pattern(100);
    ASSERT_TRUE(file.Seek(95, kIoSeekBegin));
    uint8_t tail[10] = {};
    // Ten bytes are asked for with five left, from 95 to 99. That is still done, not failed; a
    // read that starts at the end has nothing to give and fails.
    EXPECT_EQ(file.Read(tail, 10), kIoStatusDone);
    EXPECT_EQ(Bytes(tail, tail + 5), Bytes(all.begin() + 95, all.end()));
    EXPECT_EQ(file.Position(), 100u);
    EXPECT_EQ(file.Read(tail, 1), kIoStatusFailed);
}

TEST_F(CriFsIoImplemntTest, BoundPathsCannotBeWrittenOrOpenedWithoutABinder) {
    CriFsIoImplemnt file;
    const uint32_t write = kIoModeWrite;
    const uint32_t none = 0;
    const uint32_t read = kIoModeRead;
    EXPECT_FALSE(file.Open(u"/cri_bind/DATA.BIN", &write));
    EXPECT_FALSE(file.Open(u"/cri_bind/NEW.BIN", &write));
    EXPECT_FALSE(file.Open(u"/cri_bind/DATA.BIN", &none));
    // A refused open must not leave the binder counted as in use.
    EXPECT_EQ(m_fs->BinderUseCount(), 0);
    EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusFailed);
    EXPECT_FALSE(file.Seek(0, kIoSeekBegin));
    EXPECT_EQ(file.GetSize(), -1);

    // With the file system gone, a bound path is not taken for a loose file
    // at the root of the host's folders.
    FileSystem::DestroyInstance();
    // Without its prefix this path would read /tmp, which a POSIX host normally has, so a fallback
    // to loose files would succeed and be seen here.
    EXPECT_FALSE(file.Open(u"/cri_bind/tmp", &read));
}

TEST_F(CriFsIoImplemntTest, LooseWritesReplaceFilesAndReadBack) {
    ASSERT_TRUE(m_dir.Write("out/save.dat", std::string("an older and longer file")));
    CriFsIoImplemnt file;
    const uint32_t write = kIoModeWrite;
    // Opening for writing empties the file. The old text has 24 characters and the new one 8, so
    // leftovers would show in the size and in the final content.
    ASSERT_TRUE(file.Open(Loose("out/save.dat"), &write));
    EXPECT_EQ(file.Write("new ", 4), kIoStatusDone);
    EXPECT_EQ(file.Write("data", 4), kIoStatusDone);
    EXPECT_EQ(file.GetSize(), 8);
    EXPECT_TRUE(file.Seek(0, kIoSeekBegin));
    // Writing after a seek replaces bytes in place: one byte at position 0 turns "new data" into
    // "New data" and the length stays 8.
    EXPECT_EQ(file.Write("N", 1), kIoStatusDone);
    EXPECT_FALSE(file.Seek(0, 2));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadHostFile(m_dir.File("out/save.dat")), "New data");

    const uint32_t read = kIoModeRead;
    // The file was created with lower-case names, so on a case-sensitive host this open depends on
    // a search that ignores case.
    ASSERT_TRUE(file.Open(Loose("OUT/SAVE.DAT"), &read));
    char text[8] = {};
    EXPECT_EQ(file.Read(text, 8), kIoStatusDone);
    EXPECT_EQ(std::string(text, 8), "New data");
    EXPECT_EQ(m_fs->BinderUseCount(), 0);
    EXPECT_TRUE(file.Close());
    // Closing works once; with no file open it reports failure.
    EXPECT_FALSE(file.Close());
}

TEST_F(CriFsIoImplemntTest, AsynchronousWriteRunsOnTheWriterThread) {
    // A pipe holds the writer: it cannot finish until the test reads.
    const std::string fifo = m_dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end is opened first and without blocking, so this call returns although no writer
    // exists yet, and opening the pipe for writing then finds a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // One MiB is more than a pipe holds by default, so the write stays unfinished until the loop
    // below drains it, which makes the busy results below predictable.
    const Bytes payload = Pattern(1 << 20);

    CriFsIoImplemnt file;
    const uint32_t mode = kIoModeWrite | kIoModeAsync;
    ASSERT_TRUE(file.Open(Loose("pipe"), &mode));
    EXPECT_EQ(file.Write(payload.data(), static_cast<uint32_t>(payload.size())), kIoStatusBusy);
    EXPECT_EQ(file.Wait(kIoWaitPoll), kIoStatusBusy);

    Bytes received;
    uint8_t chunk[65536];
    bool writerEnded = false;
    while (received.size() < payload.size()) {
        const ssize_t n = ::read(reader, chunk, sizeof(chunk));
        if (n > 0) {
            received.insert(received.end(), chunk, chunk + n);
        } else if (n < 0 && errno == EAGAIN) {
            // An empty pipe after the writer has ended means it failed.
            if (writerEnded) break;
            // Sets the flag without leaving the loop, so the pipe is read once more. Bytes written
            // between the empty read and this poll are still collected.
            writerEnded = file.Wait(kIoWaitPoll) != kIoStatusBusy;
            pal::os::SleepMs(1);
        } else if (!(n < 0 && errno == EINTR)) {
            // Reached at the end of the pipe, when read gives 0, or on a real error. An
            // interrupted read is simply tried again.
            break;
        }
    }
    EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusDone);
    // Asking again after completion gives the same result; waiting does not use it up.
    EXPECT_EQ(file.Wait(kIoWaitPoll), kIoStatusDone);
    EXPECT_TRUE(file.Close());
    ::close(reader);
    EXPECT_EQ(received, payload);

    // An asynchronous write to a plain file lands there once waited for.
    const uint32_t plainMode = kIoModeWrite | kIoModeAsync;
    ASSERT_TRUE(file.Open(Loose("async.bin"), &plainMode));
    EXPECT_EQ(file.Write("abc", 3), kIoStatusBusy);
    EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusDone);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadHostFile(m_dir.File("async.bin")), "abc");
}

TEST_F(CriFsIoImplemntTest, ReadsThroughIoBaseAndRefusesHugeReads) {
    // The former factory is kept so it can be put back, because the setting is shared by later
    // tests. The inner block ends the life of io before that happens.
    const auto previous = IoBase::SetImplementFactory(&CriFsIoImplemnt::Create);
    {
        IoBase io;
        ASSERT_TRUE(io.Open(u"/cri_bind/DATA.BIN", kIoModeRead | kIoModeAsync));
        Bytes bytes(100);
        EXPECT_EQ(io.Read(bytes.data(), 100), kIoStatusBusy);
        EXPECT_EQ(io.Wait(kIoWaitBlock), kIoStatusDone);
        EXPECT_EQ(bytes, Pattern(100));
        ASSERT_TRUE(io.Seek(0, kIoSeekBegin));
        // 0x80000000 is the first size that does not fit a signed 32-bit integer. It is refused
        // outright and not capped to the 100 bytes of the file.
        EXPECT_EQ(io.Read(bytes.data(), 0x80000000u), kIoStatusFailed);
        EXPECT_TRUE(FileExists(u"/cri_bind/data.bin"));
        EXPECT_FALSE(FileExists(u"/cri_bind/none.bin"));
    }
    IoBase::SetImplementFactory(previous);
}

}  // namespace
