#pragma once
// One open file, reached by virtual path. Open converts the path with the
// IoPathConverter (when one exists) and forwards every operation to an
// implementation made at construction by the process-wide implementation
// factory, so a handle keeps the implementation that was current when it was
// made. Used by one thread at a time (its owner, or the reader thread the
// owner started). Sizes and offsets are bytes.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/text/StringUtil.h"

namespace tpk::fs {

// Status of transfers, waits and readers.
constexpr int32_t kIoStatusDone = 0;
constexpr int32_t kIoStatusBusy = 1;
constexpr int32_t kIoStatusFailed = 2;

// Mode word bits of Open. Read wins when both read and write are set.
constexpr uint32_t kIoModeRead = 1;
constexpr uint32_t kIoModeWrite = 2;  // create or truncate
constexpr uint32_t kIoModeAsync = 4;  // Read/Write return 1 at once; poll Wait

// Wait flags.
constexpr int32_t kIoWaitBlock = 0;
constexpr int32_t kIoWaitPoll = 1;

// Seek origins.
constexpr int32_t kIoSeekBegin = 0;
constexpr int32_t kIoSeekCurrent = 1;

class IoBase {
public:
    // What a file implementation provides. One transfer at a time.
    class ImplementBase {
    public:
        virtual ~ImplementBase() = default;
        virtual bool Open(const WideString& path, const uint32_t* mode) = 0;
        virtual bool Close() = 0;
        virtual int32_t Read(void* buffer, uint32_t size) = 0;
        virtual int32_t Write(const void* buffer, uint32_t size) = 0;
        virtual int32_t Wait(int32_t flag) = 0;
        virtual bool Seek(int32_t offset, int32_t origin) = 0;
        // Size in bytes; -1 when it cannot be had.
        virtual int64_t GetSize() = 0;
    };

    // Makes a new implementation (null only when allocation fails).
    using ImplementFactory = ImplementBase* (*)();

    // Installs the factory used by handles made from now on and returns the
    // previous one; null restores the POSIX implementation.
    static ImplementFactory SetImplementFactory(ImplementFactory factory);
    static ImplementFactory GetImplementFactory();
    static ImplementBase* CreatePosixImplement();

    IoBase();
    virtual ~IoBase();
    IoBase(const IoBase&) = delete;
    IoBase& operator=(const IoBase&) = delete;

    // False when there is no implementation or the file cannot be opened.
    bool Open(WideStringView path, const uint32_t* mode);
    bool Open(WideStringView path, uint32_t mode) { return Open(path, &mode); }
    bool Close();
    int32_t Read(void* buffer, uint32_t size);
    int32_t Write(const void* buffer, uint32_t size);
    int32_t Wait(int32_t flag);
    bool Seek(int32_t offset, int32_t origin);
    int64_t GetSize();

    bool HasImplement() const { return static_cast<bool>(m_implement); }
    ImplementBase* GetImplement() const { return m_implement.Get(); }

private:
    ut::SmartPtr<ImplementBase> m_implement;
};

// True when the path opens for reading with the current implementation.
bool FileExists(WideStringView path);

}  // namespace tpk::fs
