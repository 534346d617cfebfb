/*
 * Carries out reads and writes at explicit offsets, either on the calling thread or on a thread
 * per transfer. Read and Write both go through Start, which collects the previous transfer, claims
 * a byte range by advancing the position and then runs the loop in RunTransfer. Wait and Close
 * pick up an asynchronous outcome through Collect, which joins the thread before copying its
 * result into the handle.
 */
#include "base/fs/PosixIoImplement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/text/Utf.h"
#include "base/threads/Thread.h"

namespace tpk::fs {

namespace {

struct TransferResult {
    int32_t status;
    uint64_t moved;
};

// Reads or writes size bytes at offset (or in order when the descriptor has
// no positions), retrying partial transfers and interruptions.
TransferResult RunTransfer(int fd, bool seekable, uint64_t offset, bool isRead, uint8_t* buffer, uint32_t size) {
    uint64_t moved = 0;
    // A size of zero skips the loop and counts as done with 0 bytes moved.
    while (moved < size) {
        ssize_t n;
        off_t at = static_cast<off_t>(offset + moved);
        uint8_t* p = buffer + moved;
        if (isRead) n = seekable ? ::pread(fd, p, size - moved, at) : ::read(fd, p, size - moved);
        else n = seekable ? ::pwrite(fd, p, size - moved, at) : ::write(fd, p, size - moved);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An error after partial progress still fails, but the bytes already moved are
            // reported.
            return {kIoStatusFailed, moved};
        }
        if (n == 0) break;
        moved += static_cast<uint64_t>(n);
    }
    // The end of the file reached after some bytes is a short read, as the
    // callers that round their sizes up expect; nothing at all is a failure.
    if (moved == 0 && size > 0) return {kIoStatusFailed, 0};
    return {kIoStatusDone, moved};
}

}  // namespace

// Works on its own copies of the descriptor, offset and size, so a Seek on the handle cannot
// disturb it. The buffer is not copied and must outlive the transfer.
class PosixIoImplement::Transfer : public th::Thread {
public:
    Transfer(int fd, bool seekable, uint64_t offset, bool isRead, uint8_t* buffer, uint32_t size)
        : m_fd(fd), m_seekable(seekable), m_offset(offset), m_isRead(isRead), m_buffer(buffer), m_size(size) {}
    // Joins here because Run uses this class's members, which are gone once this destructor ends.
    ~Transfer() override { Join(); }
    void Run() override {
        m_result = RunTransfer(m_fd, m_seekable, m_offset, m_isRead, m_buffer, m_size);
        // Stored last, so a poll that sees true knows the result has been written.
        m_done.store(true, std::memory_order_release);
    }
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    TransferResult Result() const { return m_result; }

private:
    int m_fd;
    bool m_seekable;
    uint64_t m_offset;
    bool m_isRead;
    uint8_t* m_buffer;
    uint32_t m_size;
    TransferResult m_result{kIoStatusFailed, 0};
    std::atomic<bool> m_done{false};
};

PosixIoImplement::PosixIoImplement() = default;
PosixIoImplement::~PosixIoImplement() { Close(); }

bool PosixIoImplement::Open(const WideString& path, const uint32_t* mode) {
    // The previous file is given up even if this open then fails.
    Close();
    uint32_t bits = mode ? *mode : 0;
    int flags;
    if (bits & kIoModeRead) flags = O_RDONLY;
    else if (bits & kIoModeWrite) flags = O_WRONLY | O_CREAT | O_TRUNC;
    else return false;
    std::string native = text::Utf16ToUtf8(path);
    // A read never waits in the open itself (a FIFO without a writer would
    // hold it for good); the transfers block as usual.
    const int wait = (bits & kIoModeRead) ? O_NONBLOCK : 0;
    int fd;
    do {
        fd = ::open(native.c_str(), flags | wait | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // Restores blocking mode, otherwise a read from an empty pipe would fail instead of waiting
    // for data.
    if (wait) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    // A directory can be opened read-only, so it has to be refused here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // Pipes reject lseek, which selects plain read and write in RunTransfer.
    m_seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
    m_async = (bits & kIoModeAsync) != 0;
    m_position = 0;
    m_lastTransferred = 0;
    m_lastStatus = kIoStatusDone;
    return true;
}

bool PosixIoImplement::Close() {
    if (m_fd < 0) return false;
    // Must precede the close: the thread still uses the descriptor, whose number could be reused
    // by another open. The collected status stays readable through Wait afterwards.
    Collect();
    ::close(m_fd);
    m_fd = -1;
    m_position = 0;
    m_async = false;
    return true;
}

void PosixIoImplement::Collect() {
    if (!m_transfer) return;
    m_transfer->Join();
    TransferResult r = m_transfer->Result();
    m_lastStatus = r.status;
    m_lastTransferred = r.moved;
    m_transfer.reset();
}

int32_t PosixIoImplement::Start(bool isRead, uint8_t* buffer, uint32_t size) {
    if (m_fd < 0 || (!buffer && size > 0)) return kIoStatusFailed;
    Collect();
    uint64_t offset = m_position;
    // At position 100 a 50-byte transfer covers 100 to 149 and the next starts at 150, even if
    // fewer bytes arrive.
    m_position += size;
    if (!m_async) {
        TransferResult r = RunTransfer(m_fd, m_seekable, offset, isRead, buffer, size);
        m_lastStatus = r.status;
        m_lastTransferred = r.moved;
        return r.status;
    }
    m_transfer.reset(new (std::nothrow) Transfer(m_fd, m_seekable, offset, isRead, buffer, size));
    if (!m_transfer || !m_transfer->Start()) {
        // Dropping the unstarted transfer lets Wait report the failure instead of polling a flag
        // that nobody will set.
        m_transfer.reset();
        m_lastStatus = kIoStatusFailed;
        return kIoStatusFailed;
    }
    return kIoStatusBusy;
}

int32_t PosixIoImplement::Read(void* buffer, uint32_t size) {
    return Start(true, static_cast<uint8_t*>(buffer), size);
}

int32_t PosixIoImplement::Write(const void* buffer, uint32_t size) {
    // The transfer only reads from a write's buffer.
    int32_t status = Start(false, static_cast<uint8_t*>(const_cast<void*>(buffer)), size);
    // One poll lets a write that has already finished return its final status rather than busy.
    return status == kIoStatusBusy ? Wait(kIoWaitPoll) : status;
}

int32_t PosixIoImplement::Wait(int32_t flag) {
    if (m_transfer) {
        // Any flag other than poll blocks until the transfer ends.
        if (flag == kIoWaitPoll && !m_transfer->IsDone()) return kIoStatusBusy;
        Collect();
    }
    return m_lastStatus;
}

bool PosixIoImplement::Seek(int32_t offset, int32_t origin) {
    if (origin == kIoSeekBegin) {
        m_position = static_cast<uint64_t>(static_cast<int64_t>(offset));
    } else if (origin == kIoSeekCurrent) {
        // Sign extension makes a negative step wrap to a subtraction: 100 with -10 gives 90.
        m_position += static_cast<uint64_t>(static_cast<int64_t>(offset));
    } else {
        return false;
    }
    return true;
}

int64_t PosixIoImplement::GetSize() {
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace tpk::fs
