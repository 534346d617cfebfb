#include "base/fs/FileReader.h"

#include <cstring>
#include <new>

#include "base/fs/Cmpl.h"
#include "base/text/DebugPrint.h"
#include "platform/filekit/FileKit.h"

namespace tpk::fs {

namespace {
std::atomic<FileReaderFactory> g_readerFactory{&CreateDefaultFileReader};

// The file kit's limit of one load, for loose files as for archived ones: a
// file above it could not be read anyway, and its buffer is never made.
constexpr int64_t kMaxFileSize = pal::filekit::kMaxLoadSize;
}  // namespace

namespace detail {

bool ThreadedFileReader::Start(ut::Buffer<uint8_t>* target, WideStringView path) {
    if (!target) return false;
    // A second Start waits for the earlier run before touching its state.
    Join();
    m_target = target;
    m_path.assign(path);
    m_status.store(kIoStatusBusy);
    if (!th::Thread::Start()) {
        m_status.store(kIoStatusFailed);
        return false;
    }
    SetName(m_threadName);
    return true;
}

int32_t ThreadedFileReader::Poll(int32_t flag) {
    if (!HasThread()) return m_status.load();
    if (flag == 0) Join();
    else if (!IsFinished()) return kIoStatusBusy;
    return m_status.load();
}

void ThreadedFileReader::Fail(const char16_t* format) {
    DebugPrint(format, m_path.c_str());
    m_status.store(kIoStatusFailed);
}

bool ThreadedFileReader::OpenForRead(int64_t* size) {
    if (!m_io.Open(m_path, kIoModeRead)) {
        Fail(u"FileReader::Read(open error:%ls)\n");
        return false;
    }
    // The size is what the file layer vouches for: a loose file's own size, or
    // an archive entry's claim that the file kit has checked against the
    // archive. An unknown size must not turn into a huge allocation.
    *size = m_io.GetSize();
    if (*size < 0 || *size > kMaxFileSize) {
        Fail(u"FileReader::Read(size error:%ls)\n");
        return false;
    }
    return true;
}

void FileReader::Run() {
    int64_t size = 0;
    if (!OpenForRead(&size)) return;

    uint8_t probe[kProbeSize];
    uint32_t probeSize = size < kProbeSize ? static_cast<uint32_t>(size) : kProbeSize;
    if (m_io.Read(probe, probeSize) == kIoStatusFailed && probeSize > 0) {
        Fail(u"FileReader::Read(read error:%ls)\n");
        return;
    }
    // Four bytes decide; a file too short for the whole header then fails
    // in the expansion.
    const bool compressed = probeSize >= 4 && std::memcmp(probe, "CMPL", 4) == 0;

    ut::Buffer<uint8_t> packed;
    ut::Buffer<uint8_t>& destination = compressed ? packed : *m_target;
    destination.Resize(static_cast<uint64_t>(size));
    if (probeSize > 0) std::memcpy(destination.Data(), probe, probeSize);
    for (uint64_t at = probeSize; at < static_cast<uint64_t>(size);) {
        uint64_t left = static_cast<uint64_t>(size) - at;
        uint32_t chunk = left < kTransferSize ? static_cast<uint32_t>(left) : kTransferSize;
        if (m_io.Read(destination.Data() + at, chunk) == kIoStatusFailed) {
            Fail(u"FileReader::Read(read error:%ls)\n");
            return;
        }
        at += chunk;
    }
    if (compressed && !ExpandCmpl(packed.Data(), static_cast<size_t>(packed.Count()), *m_target)) {
        Fail(u"FileReader::Read(expand error:%ls)\n");
        return;
    }
    m_status.store(kIoStatusDone);
}

}  // namespace detail

void CpkContentFileReader::Run() {
    int64_t size = 0;
    if (!OpenForRead(&size)) return;
    m_target->Resize(static_cast<uint64_t>(size));
    if (m_io.Read(m_target->Data(), static_cast<uint32_t>(size)) == kIoStatusFailed && size > 0) {
        Fail(u"FileReader::Read(read error:%ls)\n");
        return;
    }
    m_status.store(kIoStatusDone);
}

ByteFileReader* CreateDefaultFileReader() { return new (std::nothrow) detail::FileReader(); }
ByteFileReader* CreateCpkContentFileReader() { return new (std::nothrow) CpkContentFileReader(); }

FileReaderFactory SetFileReaderFactory(FileReaderFactory factory) {
    return g_readerFactory.exchange(factory ? factory : &CreateDefaultFileReader);
}

FileReaderFactory GetFileReaderFactory() { return g_readerFactory.load(); }

ByteFileReader* CreateFileReader() { return g_readerFactory.load()(); }

}  // namespace tpk::fs
