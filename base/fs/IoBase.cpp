/*
 * Forwards file operations to an implementation object that the current process-wide factory makes
 * when the IoBase is constructed. Changing the factory therefore affects later objects only, and
 * one without an implementation fails each call.
 */
#include "base/fs/IoBase.h"

#include <atomic>
#include <new>

#include "base/fs/IoPathConverter.h"
#include "base/fs/PosixIoImplement.h"

namespace tpk::fs {

namespace {
std::atomic<IoBase::ImplementFactory> g_implementFactory{&IoBase::CreatePosixImplement};
}

IoBase::ImplementBase* IoBase::CreatePosixImplement() { return new (std::nothrow) PosixIoImplement(); }

IoBase::ImplementFactory IoBase::SetImplementFactory(ImplementFactory factory) {
    // Null is replaced by the POSIX factory, so the stored pointer is never null and the
    // constructor can call it unchecked.
    return g_implementFactory.exchange(factory ? factory : &IoBase::CreatePosixImplement);
}

IoBase::ImplementFactory IoBase::GetImplementFactory() { return g_implementFactory.load(); }

IoBase::IoBase() {
    ImplementBase* implement = g_implementFactory.load()();
    if (implement) m_implement = ut::SmartPtr<ImplementBase>(implement);
}

IoBase::~IoBase() = default;

bool IoBase::Open(WideStringView path, const uint32_t* mode) {
    if (!m_implement) return false;
    // The implementation gets a pointer to this local copy, so it cannot alter the caller's mode
    // constant; a null mode becomes 0.
    uint32_t modeCopy = mode ? *mode : 0;
    if (const IoPathConverter* converter = IoPathConverter::GetInstance())
        return m_implement->Open(converter->Convert(path), &modeCopy);
    return m_implement->Open(WideString(path), &modeCopy);
}

bool IoBase::Close() { return m_implement && m_implement->Close(); }

int32_t IoBase::Read(void* buffer, uint32_t size) {
    return m_implement ? m_implement->Read(buffer, size) : kIoStatusFailed;
}

int32_t IoBase::Write(const void* buffer, uint32_t size) {
    return m_implement ? m_implement->Write(buffer, size) : kIoStatusFailed;
}

int32_t IoBase::Wait(int32_t flag) { return m_implement ? m_implement->Wait(flag) : kIoStatusFailed; }

bool IoBase::Seek(int32_t offset, int32_t origin) { return m_implement && m_implement->Seek(offset, origin); }

// Without an implementation the size is -1, which ThreadedFileReader::OpenForRead rejects before
// allocating.
int64_t IoBase::GetSize() { return m_implement ? m_implement->GetSize() : -1; }

bool FileExists(WideStringView path) {
    IoBase file;
    // Really opens the file, so one that is present but cannot be opened for reading also gives
    // false.
    return file.Open(path, kIoModeRead);
}

}  // namespace tpk::fs
