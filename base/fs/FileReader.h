#pragma once
// Whole-file readers: each loads one file completely into the caller's buffer
// on a thread of its own while the owner waits or polls. The owner calls Start
// once, then Poll until it stops returning 1, and must not touch the target
// buffer in between; the reader thread is the only writer of the target and
// the status while it runs. Made by the process-wide reader factory and
// deleted by their owner through the interface.
#include <atomic>
#include <cstdint>

#include "base/fs/IoBase.h"
#include "base/handles/Buffer.h"
#include "base/threads/Thread.h"

namespace tpk::fs {

template <typename TBuffer>
class FileReaderInterface {
public:
    virtual ~FileReaderInterface() = default;
    // Starts reading path into target; false when the thread cannot start.
    virtual bool Start(TBuffer* target, WideStringView path) = 0;
    // 0 done, 1 still reading, 2 failed or never started. Flag 0 waits for the
    // end; any other flag only looks.
    virtual int32_t Poll(int32_t flag) = 0;
};

using ByteFileReader = FileReaderInterface<ut::Buffer<uint8_t>>;

namespace detail {

// The thread and the state both readers share. The file handle is made with
// the reader, so with the implementation factory current at that moment.
class ThreadedFileReader : public th::Thread, public ByteFileReader {
public:
    bool Start(ut::Buffer<uint8_t>* target, WideStringView path) override;
    int32_t Poll(int32_t flag) override;

protected:
    explicit ThreadedFileReader(const char* threadName) : m_threadName(threadName) {}
    // Opens the path and gets its size; traces and fails on either error.
    bool OpenForRead(int64_t* size);
    void Fail(const char16_t* format);

    IoBase m_io;
    std::atomic<int32_t> m_status{kIoStatusFailed};
    ut::Buffer<uint8_t>* m_target = nullptr;
    WideString m_path;

private:
    const char* m_threadName;
};

// The default reader: probes the first 4,096 bytes, reads the rest in
// 81,920-byte transfers, and expands "CMPL" files.
class FileReader final : public ThreadedFileReader {
public:
    static constexpr uint32_t kProbeSize = 4096;
    static constexpr uint32_t kTransferSize = 81920;
    FileReader() : ThreadedFileReader("tpk::fs::FileReader.lzss") {}
    ~FileReader() override { Join(); }
    void Run() override;
};

}  // namespace detail

// The reader used with the archive file system: one transfer, bytes as stored.
class CpkContentFileReader final : public detail::ThreadedFileReader {
public:
    CpkContentFileReader() : ThreadedFileReader("tpk::fs::CpkContentFileReader") {}
    ~CpkContentFileReader() override { Join(); }
    void Run() override;
};

// Makes a new reader (null when allocation fails).
using FileReaderFactory = ByteFileReader* (*)();
ByteFileReader* CreateDefaultFileReader();
ByteFileReader* CreateCpkContentFileReader();
// Installs the factory and returns the previous one; null restores the default
// reader.
FileReaderFactory SetFileReaderFactory(FileReaderFactory factory);
FileReaderFactory GetFileReaderFactory();
// A reader from the current factory.
ByteFileReader* CreateFileReader();

}  // namespace tpk::fs
