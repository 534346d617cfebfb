#pragma once
// File implementation over POSIX descriptors: the default one, used before the
// archive file system is up and after it has gone. Transfers start at the
// handle's own position (advanced by the full size at once, as the caller asked,
// whatever the outcome). An asynchronous transfer runs on a thread of its own
// until Wait collects it; a new transfer or Close first waits for the one in
// flight. A read that reaches the end of the file early delivers what there is
// (status 0); one that starts at or past the end fails (status 2). Streams
// without positions (pipes) are read and written in order. Used by one thread
// at a time.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/fs/IoBase.h"

namespace tpk::fs {

class PosixIoImplement : public IoBase::ImplementBase {
public:
    PosixIoImplement();
    ~PosixIoImplement() override;

    bool Open(const WideString& path, const uint32_t* mode) override;
    bool Close() override;
    int32_t Read(void* buffer, uint32_t size) override;
    int32_t Write(const void* buffer, uint32_t size) override;
    int32_t Wait(int32_t flag) override;
    bool Seek(int32_t offset, int32_t origin) override;
    int64_t GetSize() override;

    // Bytes moved by the last completed transfer.
    uint64_t LastTransferred() const { return m_lastTransferred; }

private:
    class Transfer;
    int32_t Start(bool isRead, uint8_t* buffer, uint32_t size);
    void Collect();

    int m_fd = -1;
    bool m_async = false;
    bool m_seekable = true;
    uint64_t m_position = 0;
    uint64_t m_lastTransferred = 0;
    int32_t m_lastStatus = kIoStatusDone;
    std::unique_ptr<Transfer> m_transfer;
};

}  // namespace tpk::fs
