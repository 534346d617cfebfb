/*
 * Tests the file handle from two sides: real transfers through the POSIX implementation, and the
 * calls that reach an implementation made by another factory. A handle gets its implementation
 * when it is constructed; Open converts the path and passes it on with the mode bits. With the
 * async bit a transfer may return busy, and Wait delivers the final status, so the buffer has to
 * stay alive until then. The factory and the path converter are shared by the whole process, and a
 * fixture restores both.
 */
#include "base/fs/IoBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/fs/PosixIoImplement.h"
#include "base/text/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace tpk::fs;

std::u16string Wide(const std::string& s) { return tpk::text::Utf8ToUtf16(s); }

// The string has the requested length whatever the read delivers. Bytes that a short read leaves
// out stay NUL: 4 bytes asked at offset 8 of ten give 89 and two NULs, so such a caller compares
// just the part it expects.
std::string ReadText(IoBase& file, uint32_t size, int32_t* status) {
    std::string text(size, '\0');
    *status = file.Read(text.data(), size);
    return text;
}

TEST(IoBaseTest, WritesThenReadsBackSynchronously) {
    testsupport::TempDir dir;
    const std::u16string path = Wide(dir.File("a.bin"));
    {
        IoBase file;
        ASSERT_TRUE(file.Open(path, kIoModeWrite));
        EXPECT_EQ(file.Write("hello world", 11), kIoStatusDone);
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.Close());
    }
    IoBase file;
    ASSERT_TRUE(file.Open(path, kIoModeRead));
    EXPECT_EQ(file.GetSize(), 11);
    int32_t status = -1;
    EXPECT_EQ(ReadText(file, 5, &status), "hello");
    EXPECT_EQ(status, kIoStatusDone);
    // The position advances by each transfer.
    EXPECT_EQ(ReadText(file, 6, &status), " world");
    EXPECT_EQ(status, kIoStatusDone);
}

TEST(IoBaseTest, OpenModes) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("keep.bin", std::string("keep me")));
    const std::u16string path = Wide(dir.File("keep.bin"));
    struct Case {
        const char* name;
        uint32_t mode;
        bool opens;
    };
    // The row with both bits comes before the plain read, so a truncation would show in both: the
    // size would be 0 and not the 7 of the text.
    const Case kCases[] = {
        {"no bits", 0, false},
        {"async only", kIoModeAsync, false},
        // Read wins: the file must not be truncated.
        {"read and write", kIoModeRead | kIoModeWrite, true},
        {"read", kIoModeRead, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        IoBase file;
        EXPECT_EQ(file.Open(path, c.mode), c.opens);
        EXPECT_EQ(file.GetSize(), c.opens ? 7 : -1);
    }
    IoBase missing;
    // Since read wins, the missing file is not created either, which the FileExists check on the
    // same name confirms below.
    EXPECT_FALSE(missing.Open(Wide(dir.File("none.bin")), kIoModeRead | kIoModeWrite));
    IoBase folder;
    EXPECT_FALSE(folder.Open(Wide(dir.Path()), kIoModeRead));
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(Wide(dir.File("none.bin"))));
}

TEST(IoBaseTest, SeekAndTheEndOfTheFile) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("ten.bin", std::string("0123456789")));
    IoBase file;
    ASSERT_TRUE(file.Open(Wide(dir.File("ten.bin")), kIoModeRead));
    // The cast is unchecked and holds because the POSIX factory is in effect when the handle is
    // built. The class is needed for LastTransferred, as the status alone does not tell a short
    // read from a full one.
    auto* posix = static_cast<PosixIoImplement*>(file.GetImplement());
    int32_t status = -1;

    EXPECT_TRUE(file.Seek(6, kIoSeekBegin));
    // 6 - 2 gives position 4, so the next two bytes are 4 and 5.
    EXPECT_TRUE(file.Seek(-2, kIoSeekCurrent));
    EXPECT_EQ(ReadText(file, 2, &status), std::string("45"));
    EXPECT_FALSE(file.Seek(0, 2));

    // A read running over the end delivers what there is.
    EXPECT_TRUE(file.Seek(8, kIoSeekBegin));
    std::string tail = ReadText(file, 4, &status);
    EXPECT_EQ(status, kIoStatusDone);
    EXPECT_EQ(posix->LastTransferred(), 2u);
    EXPECT_EQ(tail.substr(0, 2), "89");
    // Nothing left at all is a failure.
    ReadText(file, 1, &status);
    EXPECT_EQ(status, kIoStatusFailed);
    // So is a position before the start.
    EXPECT_TRUE(file.Seek(-1, kIoSeekBegin));
    ReadText(file, 1, &status);
    EXPECT_EQ(status, kIoStatusFailed);
}

TEST(IoBaseTest, AsynchronousTransfersCompleteThroughWait) {
    testsupport::TempDir dir;
    const std::u16string path = Wide(dir.File("async.bin"));
    std::vector<uint8_t> data(300000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    {
        IoBase file;
        ASSERT_TRUE(file.Open(path, kIoModeWrite | kIoModeAsync));
        int32_t status = file.Write(data.data(), static_cast<uint32_t>(data.size()));
        EXPECT_TRUE(status == kIoStatusBusy || status == kIoStatusDone);
        // Waiting inside the scope makes sure that the whole file is written before it is opened
        // for reading.
        EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusDone);
    }
    IoBase file;
    ASSERT_TRUE(file.Open(path, kIoModeRead | kIoModeAsync));
    std::vector<uint8_t> back(data.size());
    EXPECT_EQ(file.Read(back.data(), static_cast<uint32_t>(back.size())), kIoStatusBusy);
    EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusDone);
    EXPECT_EQ(file.Wait(kIoWaitPoll), kIoStatusDone);
    EXPECT_EQ(back, data);
}

TEST(IoBaseTest, PollReportsATransferStillWaitingForData) {
    testsupport::TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Holding both ends lets the reader open at once; the read then blocks
    // until the test writes.
    int feed = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    IoBase file;
    ASSERT_TRUE(file.Open(Wide(fifo), kIoModeRead | kIoModeAsync));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 4), kIoStatusBusy);
    EXPECT_EQ(file.Wait(kIoWaitPoll), kIoStatusBusy);
    EXPECT_EQ(file.Wait(kIoWaitPoll), kIoStatusBusy);
    // Four bytes are just what the read asked for. The write must come before the blocking Wait,
    // which would otherwise not return.
    ASSERT_EQ(::write(feed, "pipe", 4), 4);
    EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusDone);
    EXPECT_EQ(std::memcmp(buffer, "pipe", 4), 0);
    ::close(feed);
}

TEST(IoBaseTest, AFifoWithoutAWriterHoldsNeitherTheOpenNorTheRead) {
    // The open of a FIFO nobody writes to would wait for a writer for good;
    // opened without that wait, its read finds the end at once.
    testsupport::TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    IoBase file;
    ASSERT_TRUE(file.Open(Wide(fifo), kIoModeRead));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 4), kIoStatusFailed);
}

// Records what reaches the implementation.
struct RecordingImplement : IoBase::ImplementBase {
    // Static so that a test can read them without getting at the object inside the handle. s_made
    // adds up over all handles, so a test that checks it sets it to 0 first.
    static inline std::u16string s_lastPath;
    static inline uint32_t s_lastMode = 0;
    static inline int s_made = 0;
    static IoBase::ImplementBase* Make() {
        ++s_made;
        return new RecordingImplement();
    }
    static IoBase::ImplementBase* MakeNothing() { return nullptr; }
    bool Open(const tpk::WideString& path, const uint32_t* mode) override {
        s_lastPath = path;
        s_lastMode = *mode;
        return true;
    }
    bool Close() override { return true; }
    int32_t Read(void*, uint32_t) override { return kIoStatusDone; }
    int32_t Write(const void*, uint32_t) override { return kIoStatusDone; }
    int32_t Wait(int32_t) override { return kIoStatusDone; }
    bool Seek(int32_t, int32_t) override { return true; }
    int64_t GetSize() override { return 42; }
};

class IoBaseFactoryTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. Without it, later handles could get a RecordingImplement or
    // have their paths converted by a leftover mount.
    void TearDown() override {
        IoBase::SetImplementFactory(nullptr);
        IoPathConverter::DestroyInstance();
    }
};

TEST_F(IoBaseFactoryTest, HandlesKeepTheFactoryOfTheirConstruction) {
    IoPathConverter::CreateInstance()->AddStartupMappings();
    RecordingImplement::s_made = 0;
    // Built before the switch, so it stays with POSIX: s_made ends at 1, and its size is the -1 of
    // an unopened file rather than the recorder's 42.
    IoBase before;
    IoBase::SetImplementFactory(&RecordingImplement::Make);
    IoBase after;
    EXPECT_EQ(RecordingImplement::s_made, 1);
    EXPECT_EQ(before.GetSize(), -1);
    // The start-up mappings turn backslashes into slashes and app:/ into /cri_bind/, while the
    // mode bits pass through unchanged.
    ASSERT_TRUE(after.Open(u"app:\\Data\\X.tpo", kIoModeRead | kIoModeAsync));
    EXPECT_EQ(RecordingImplement::s_lastPath, u"/cri_bind/Data/X.tpo");
    EXPECT_EQ(RecordingImplement::s_lastMode, kIoModeRead | kIoModeAsync);
    EXPECT_EQ(after.GetSize(), 42);

    // Null restores the POSIX implementation.
    EXPECT_EQ(IoBase::SetImplementFactory(nullptr), &RecordingImplement::Make);
    EXPECT_EQ(IoBase::GetImplementFactory(), &IoBase::CreatePosixImplement);
}

TEST_F(IoBaseFactoryTest, WithoutAnImplementationEveryOperationFails) {
    // Has to precede the handle, which takes its implementation at construction. The handle then
    // answers each call below with that call's own failure value: false, kIoStatusFailed or -1.
    IoBase::SetImplementFactory(&RecordingImplement::MakeNothing);
    IoBase file;
    EXPECT_FALSE(file.HasImplement());
    EXPECT_FALSE(file.Open(u"x", kIoModeRead));
    char b[1];
    EXPECT_EQ(file.Read(b, 1), kIoStatusFailed);
    EXPECT_EQ(file.Write(b, 1), kIoStatusFailed);
    EXPECT_EQ(file.Wait(kIoWaitBlock), kIoStatusFailed);
    EXPECT_FALSE(file.Seek(0, kIoSeekBegin));
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(FileExists(u"x"));
}

TEST_F(IoBaseFactoryTest, FolderMountReachesRealFiles) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("Data/Enemy.tpo", std::string("tpo bytes")));
    IoPathConverter* converter = IoPathConverter::CreateInstance();
    // The mount begins with app:/, so the backslash spelling matches it only after this
    // replacement: app:\Data\Enemy.tpo becomes app:/Data/Enemy.tpo and then the real path under
    // dir.
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"app:/", Wide(dir.Path() + "/"));
    EXPECT_TRUE(FileExists(u"app:\\Data\\Enemy.tpo"));
    IoBase file;
    ASSERT_TRUE(file.Open(u"app:/Data/Enemy.tpo", kIoModeRead));
    int32_t status = -1;
    EXPECT_EQ(ReadText(file, 9, &status), "tpo bytes");
    EXPECT_EQ(status, kIoStatusDone);
}

}  // namespace
