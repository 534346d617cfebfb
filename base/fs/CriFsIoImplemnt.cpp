/*
 * Holds one file at a time, open either for reading through a loader or for writing through a
 * stdio handle. Which of m_loader and m_stdio is non-null is the state that Read, Write, Wait,
 * Seek and GetSize branch on, and Close returns both to null. In async mode a started Read or
 * Write comes back busy and Wait delivers the outcome; otherwise they finish before returning.
 */
#include "base/fs/CriFsIoImplemnt.h"

#include <new>

#include "base/fs/FileSystem.h"
#include "base/text/TextConvert.h"
#include "platform/os/Os.h"

namespace tpk::fs {

namespace kit = pal::filekit;

namespace {

constexpr char16_t kCriBindPrefix[] = u"/cri_bind";

bool FileSystemIsUp() {
    const FileSystem* fileSystem = FileSystem::GetInstance();
    return fileSystem && fileSystem->IsInitialized();
}

}  // namespace

IoBase::ImplementBase* CriFsIoImplemnt::Create() { return new (std::nothrow) CriFsIoImplemnt(); }

CriFsIoImplemnt::~CriFsIoImplemnt() { Close(); }

// Works through pointers into the owning object, so those fields must not change until the write
// has ended.
bool CriFsIoImplemnt::Writer::WriteNow() {
    m_result = kit::StdioWrite(*m_file, *m_size, *m_buffer, *m_size) != -1;
    return m_result;
}

void CriFsIoImplemnt::Writer::Run() { WriteNow(); }

// Read wins when both mode bits are set; a null mode has no bits and so fails. Each failure goes
// through Close, which hands a borrowed binder back.
bool CriFsIoImplemnt::Open(const WideString& path, const uint32_t* mode) {
    Close();
    WideString rest;
    if (FileSystem* fileSystem = FileSystem::GetInstance()) m_binder = fileSystem->AcquireBinder(path, &rest);
    else rest = path;
    // A bound path with no binder to lend would otherwise be taken for a loose
    // file at the root of the host's file system.
    if (!m_binder && path.starts_with(kCriBindPrefix)) {
        Close();
        return false;
    }
    const std::string narrow = ut::ch::Utf16ToShiftJis(rest);

    bool exists = false;
    if (m_binder) {
        int32_t found = 0;
        exists = kit::Find(m_binder, narrow.c_str(), &found) == kit::kOk && found == 1;
    } else if (kit::StdioFile* probe = kit::StdioOpen(nullptr, narrow.c_str(), "r")) {
        kit::StdioClose(probe);
        exists = true;
    }

    const uint32_t bits = mode ? *mode : 0;
    m_async = (bits & kIoModeAsync) != 0;
    if (bits & kIoModeRead) {
        if (!exists || kit::CreateLoader(&m_loader) != kit::kOk) {
            // Close destroys any non-null loader, so the pointer is cleared first in case a failed
            // creation left something in it.
            m_loader = nullptr;
            Close();
            return false;
        }
        m_path = narrow;
        // GetSize needs m_loader and m_path already set. An unknown size (-1) is kept as 0.
        const int64_t size = GetSize();
        m_size = size > 0 ? static_cast<uint64_t>(size) : 0;
        m_position = 0;
        return true;
    }
    if ((bits & kIoModeWrite) && !m_binder) {
        if (exists) kit::StdioRemoveFile(nullptr, narrow.c_str());
        m_stdio = kit::StdioOpen(nullptr, narrow.c_str(), "w");
        if (m_stdio) return true;
    }
    Close();
    return false;
}

// The writer is joined before its handle closes, and the loader goes before the binder it reads
// through. A binder alone does not count as an open file, so the result is then false.
bool CriFsIoImplemnt::Close() {
    m_async = false;
    bool closed = false;
    if (IsWriting()) {
        m_writer.Join();
        kit::StdioClose(m_stdio);
        m_stdio = nullptr;
        closed = true;
    }
    if (IsReading()) {
        kit::DestroyLoader(m_loader);
        m_loader = nullptr;
        m_position = 0;
        m_size = 0;
        m_path.clear();
        closed = true;
    }
    if (m_binder) {
        if (FileSystem* fileSystem = FileSystem::GetInstance()) fileSystem->ReleaseBinder(&m_binder);
        m_binder = nullptr;
    }
    return closed;
}

int32_t CriFsIoImplemnt::Read(void* buffer, uint32_t size) {
    if (!IsReading()) return kIoStatusFailed;
    kit::SetLoaderSetting(m_loader, m_loaderSetting);
    kit::SetReadUnitSize(m_loader, m_readUnitSize);
    if (kit::Load(m_loader, m_binder, m_path.c_str(), static_cast<int64_t>(m_position), size, buffer, size) !=
        kit::kOk)
        return kIoStatusFailed;
    // The position moves when the load is issued, not when it completes, so the next Read follows
    // on. In a 100-byte file at 90, a 32-byte read gives 122, cut to 100.
    m_position += size;
    if (m_position > m_size) m_position = m_size;
    return m_async ? kIoStatusBusy : Wait(kIoWaitBlock);
}

int32_t CriFsIoImplemnt::Write(const void* buffer, uint32_t size) {
    if (!IsWriting()) return kIoStatusFailed;
    // A single pending slot serves all writes, so the previous one must end before it is refilled.
    // Only the pointer is stored: in async mode the caller's buffer must stay valid until Wait
    // stops reporting busy.
    m_writer.Join();
    m_pendingBuffer = buffer;
    m_pendingSize = size;
    m_writer.ClearResult();
    if (m_async) {
        if (!m_writer.Start()) return kIoStatusFailed;
        m_writer.SetName("tpk::fs::Io::AsyncWriter");
        return kIoStatusBusy;
    }
    m_writer.WriteNow();
    return Wait(kIoWaitBlock);
}

int32_t CriFsIoImplemnt::Wait(int32_t flag) {
    if (IsReading()) {
        int32_t state = kit::kLoaderStateError;
        kit::GetLoaderStatus(m_loader, &state);
        while (flag == kIoWaitBlock && state == kit::kLoaderStateLoading) {
            if (FileSystemIsUp()) kit::ExecuteServer();
            pal::os::SleepMs(1);
            kit::GetLoaderStatus(m_loader, &state);
        }
        if (state == kit::kLoaderStateLoading) return kIoStatusBusy;
        return state == kit::kLoaderStateComplete ? kIoStatusDone : kIoStatusFailed;
    }
    if (IsWriting()) {
        if (flag == kIoWaitPoll && !m_writer.IsFinished()) return kIoStatusBusy;
        m_writer.Join();
        return m_writer.Result() ? kIoStatusDone : kIoStatusFailed;
    }
    return kIoStatusFailed;
}

bool CriFsIoImplemnt::Seek(int32_t offset, int32_t origin) {
    if (IsWriting()) {
        m_writer.Join();
        if (origin != kIoSeekBegin && origin != kIoSeekCurrent) return false;
        return kit::StdioSeek(m_stdio, offset, origin) >= 0;
    }
    if (!IsReading()) return false;
    if (origin == kIoSeekBegin) {
        m_position = offset < 0 ? 0 : static_cast<uint64_t>(offset);
    } else if (origin == kIoSeekCurrent) {
        // Widening before negating keeps the lowest 32-bit offset from overflowing. From position
        // 10, an offset of -20 gives 0, while -4 gives 6.
        if (offset < 0 && static_cast<uint64_t>(-static_cast<int64_t>(offset)) > m_position) m_position = 0;
        else m_position = static_cast<uint64_t>(static_cast<int64_t>(m_position) + offset);
    } else {
        return false;
    }
    if (m_position > m_size) m_position = m_size;
    return true;
}

int64_t CriFsIoImplemnt::GetSize() {
    if (IsReading()) {
        int64_t size = -1;
        if (kit::GetFileSize(m_binder, m_path.c_str(), &size) != kit::kOk) return -1;
        return size;
    }
    if (IsWriting()) {
        // A write under way is finished first so that its bytes count. An empty file gives -1
        // here, not 0.
        m_writer.Join();
        const int64_t size = kit::StdioGetFileSize(m_stdio);
        return size > 0 ? size : -1;
    }
    return -1;
}

}  // namespace tpk::fs
