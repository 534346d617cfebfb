#pragma once
// The file implementation used while the file system is up. Files under
// "/cri_bind" are read through the file system's binder (the bound archives
// and folders); other paths are loose files, read through the file kit's
// loader and written through its stdio handles, either at once or on a writer
// thread of their own. Reads go straight into the caller's buffer in 4 MiB
// read units. Used by one thread at a time; the writer thread touches only the
// pending write, the stdio handle and its result, and every other operation
// waits for it before touching the handle. Sizes and positions are bytes.
#include <cstdint>
#include <string>

#include "base/fs/IoBase.h"
#include "base/threads/Thread.h"
#include "platform/filekit/FileKit.h"

namespace tpk::fs {

class CriFsIoImplemnt : public IoBase::ImplementBase {
public:
    static constexpr int64_t kReadUnitSize = 4 * 1024 * 1024;

    // The implementation factory the application installs.
    static IoBase::ImplementBase* Create();

    CriFsIoImplemnt() = default;
    ~CriFsIoImplemnt() override;

    bool Open(const WideString& path, const uint32_t* mode) override;
    bool Close() override;
    int32_t Read(void* buffer, uint32_t size) override;
    int32_t Write(const void* buffer, uint32_t size) override;
    int32_t Wait(int32_t flag) override;
    bool Seek(int32_t offset, int32_t origin) override;
    int64_t GetSize() override;

    uint64_t Position() const { return m_position; }

    // One stdio write of the pending buffer on its own thread.
    class Writer : public th::Thread {
    public:
        Writer(pal::filekit::StdioFile** file, const void** buffer, uint32_t* size)
            : m_file(file), m_buffer(buffer), m_size(size) {}
        ~Writer() override { Join(); }
        void Run() override;
        // True when the last write was not refused by the kit.
        bool Result() const { return m_result; }
        void ClearResult() { m_result = false; }
        bool WriteNow();

    private:
        pal::filekit::StdioFile** m_file;
        const void** m_buffer;
        uint32_t* m_size;
        bool m_result = false;
    };

private:
    bool IsWriting() const { return m_stdio != nullptr; }
    bool IsReading() const { return m_loader != nullptr; }

    bool m_async = false;
    pal::filekit::StdioFile* m_stdio = nullptr;
    const void* m_pendingBuffer = nullptr;
    uint32_t m_pendingSize = 0;
    Writer m_writer{&m_stdio, &m_pendingBuffer, &m_pendingSize};
    std::string m_path;
    pal::filekit::Loader* m_loader = nullptr;
    uint64_t m_position = 0;
    uint64_t m_size = 0;
    int32_t m_loaderSetting = 0;
    int64_t m_readUnitSize = kReadUnitSize;
    pal::filekit::Binder* m_binder = nullptr;
};

}  // namespace tpk::fs
