/*
 * Runs the whole-file readers on real files in a temporary folder: the default reader, which
 * expands CMPL data, and the archive reader, which returns the stored bytes unchanged. Start names
 * the target buffer and the path, and Poll then reports how the read stands. Start succeeds even
 * for a missing file, so failures show up in the Poll status and the trace text. The reader
 * factory is shared state, and the test that swaps it puts the default back.
 */
#include "base/fs/FileReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "tests/base/fs/FakeIo.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cmpl/CmplWriter.h"

namespace {

using namespace tpk::fs;
using Bytes = std::vector<uint8_t>;

// Gives the same bytes on each run because the seed is fixed. Even 512-byte blocks hold a ramp
// that compresses well, odd ones hold noise: byte 1024 lies in block 2 and is 1024 % 31 = 1, while
// byte 600 lies in block 1 and is random.
Bytes Mixed(size_t n) {
    std::mt19937 rng(3);
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (i / 512) % 2 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(i % 31);
    return b;
}

Bytes Contents(const tpk::ut::Buffer<uint8_t>& buffer) { return Bytes(buffer.begin(), buffer.end()); }

struct ReadResult {
    int32_t status;
    Bytes bytes;
};

// Takes ownership of the reader and returns the final status with whatever reached the target.
// Poll(0) waits for the end, which must come before the return because target is destroyed before
// owned.
ReadResult ReadWith(ByteFileReader* reader, const std::string& path) {
    std::unique_ptr<ByteFileReader> owned(reader);
    tpk::ut::Buffer<uint8_t> target;
    EXPECT_TRUE(owned->Start(&target, tpk::text::Utf8ToUtf16(path)));
    int32_t status = owned->Poll(0);
    return {status, Contents(target)};
}

TEST(FileReaderTest, ReadsWholeFilesAndExpandsCmpl) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        Bytes content;
        bool compress;
    };
    const Case kCases[] = {
        {"empty", {}, false},
        {"small", Mixed(10), false},
        {"one probe", Mixed(4096), false},
        {"probe and one byte", Mixed(4097), false},
        {"several transfers", Mixed(200000), false},
        {"compressed small", Mixed(100), true},
        {"compressed empty", {}, true},
        {"compressed several transfers", Mixed(300000), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes stored = c.compress ? datakit::WriteCmpl(c.content) : c.content;
        ASSERT_TRUE(dir.Write(c.name, stored));
        ReadResult plain = ReadWith(CreateDefaultFileReader(), dir.File(c.name));
        EXPECT_EQ(plain.status, kIoStatusDone);
        EXPECT_EQ(plain.bytes, c.content);
        // The archive reader hands the bytes over as stored.
        ReadResult asStored = ReadWith(CreateCpkContentFileReader(), dir.File(c.name));
        EXPECT_EQ(asStored.status, kIoStatusDone);
        EXPECT_EQ(asStored.bytes, stored);
    }
}

TEST(FileReaderTest, FailuresTraceThePath) {
    testsupport::TempDir dir;
    Bytes image = datakit::WriteCmpl(Mixed(20000));
    ASSERT_TRUE(dir.Write("cut.bin", Bytes(image.begin(), image.begin() + image.size() / 2)));
    // The explicit length keeps the two NULs; built from the literal alone, the string would end
    // after the four letters.
    ASSERT_TRUE(dir.Write("header.bin", std::string("CMPL\0\0", 6)));
    struct Case {
        const char* name;
        const char* file;
        const char* trace;
    };
    const Case kCases[] = {
        {"missing file", "none.bin", "FileReader::Read(open error:"},
        {"truncated CMPL", "cut.bin", "FileReader::Read(expand error:"},
        {"CMPL shorter than its header", "header.bin", "FileReader::Read(expand error:"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, so that a message from an earlier row cannot satisfy the
        // check.
        testsupport::TraceCapture trace;
        ReadResult r = ReadWith(CreateDefaultFileReader(), dir.File(c.file));
        EXPECT_EQ(r.status, kIoStatusFailed);
        EXPECT_TRUE(trace.Contains(std::string(c.trace) + dir.File(c.file) + ")"));
    }
}

TEST(FileReaderTest, AnUnknownSizeFailsWithoutAllocating) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("a.bin", std::string("abc")));
    fstest::ScopedFakeIo fake;
    fstest::Control().hideSize = true;
    for (auto make : {&CreateDefaultFileReader, &CreateCpkContentFileReader}) {
        testsupport::TraceCapture trace;
        ReadResult r = ReadWith(make(), dir.File("a.bin"));
        EXPECT_EQ(r.status, kIoStatusFailed);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_TRUE(trace.Contains("FileReader::Read(size error:"));
    }
}

TEST(FileReaderTest, PollLooksWithoutWaiting) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("a.bin", std::string("abcdef")));
    fstest::ScopedFakeIo fake;
    std::unique_ptr<ByteFileReader> reader(CreateDefaultFileReader());
    EXPECT_EQ(reader->Poll(1), kIoStatusFailed);  // never started
    // Closed before Start so that the read cannot finish early and both Poll(1) calls find it
    // busy. It has to be opened again before Poll(0), which would otherwise keep waiting.
    fstest::Control().gate.Reset();
    tpk::ut::Buffer<uint8_t> target;
    ASSERT_TRUE(reader->Start(&target, tpk::text::Utf8ToUtf16(dir.File("a.bin"))));
    EXPECT_EQ(reader->Poll(1), kIoStatusBusy);
    EXPECT_EQ(reader->Poll(1), kIoStatusBusy);
    fstest::Control().gate.Set();
    EXPECT_EQ(reader->Poll(0), kIoStatusDone);
    EXPECT_EQ(Contents(target), Bytes({'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(FileReaderTest, FactoryIsSwappable) {
    EXPECT_EQ(GetFileReaderFactory(), &CreateDefaultFileReader);
    EXPECT_EQ(SetFileReaderFactory(&CreateCpkContentFileReader), &CreateDefaultFileReader);
    std::unique_ptr<ByteFileReader> reader(CreateFileReader());
    EXPECT_NE(dynamic_cast<CpkContentFileReader*>(reader.get()), nullptr);
    // Null brings the default back, both for the next check and for later tests that expect it.
    // The checks above are EXPECTs, so a failure there still reaches this line.
    SetFileReaderFactory(nullptr);
    reader.reset(CreateFileReader());
    EXPECT_NE(dynamic_cast<detail::FileReader*>(reader.get()), nullptr);
}

}  // namespace
