#pragma once
// The process-wide cache of whole files in memory. Consumers ask by path and
// get a FileBufferHandle; all handles to one path share one loaded copy,
// freed when the last handle lets go (no other eviction). Loads of one path
// are serialised by a lock of their own, so a second requester waits for the
// first load and shares it; loads of different paths run in parallel. Any
// thread may open and release handles.
#include <atomic>
#include <cstdint>
#include <map>

#include "base/fs/FileReader.h"
#include "base/handles/SmartPtr.h"
#include "base/text/StringUtil.h"
#include "platform/os/Os.h"

namespace tpk::fs {

// A path normalised for caches: a to z upper-cased, "/" turned into "\", and
// the 32-bit sum of its UTF-16 units as hash. Ordered by hash, then by text.
class PathKey {
public:
    PathKey() = default;
    PathKey(const char16_t* path) { Assign(path ? WideStringView(path) : WideStringView()); }
    PathKey(WideStringView path) { Assign(path); }
    void Assign(WideStringView path);

    const WideString& Text() const { return m_text; }
    uint32_t Hash() const { return m_hash; }
    bool operator<(const PathKey& other) const {
        if (m_hash != other.m_hash) return m_hash < other.m_hash;
        return m_text < other.m_text;
    }
    bool operator==(const PathKey& other) const { return m_hash == other.m_hash && m_text == other.m_text; }

private:
    WideString m_text;
    uint32_t m_hash = 0;
};

// A cached file: its bytes and, while it is being filled, the reader.
struct FileBuffer {
    ut::Buffer<uint8_t> bytes;
    ByteFileReader* reader = nullptr;

    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer() { Release(); }
    // Waits for a reader still at work, deletes it and frees the bytes.
    void Release();
};

class FileBufferCacheBase;

namespace detail {
// One cached path. The count changes only under the owning cache's entries
// lock; once the cache is gone (process exit) the entry belongs to its
// remaining handles, and the last one frees it.
struct FileBufferEntry {
    PathKey key;
    FileBuffer buffer;
    std::atomic<int32_t> count{0};
    bool loaded = false;
    FileBufferCacheBase* owner = nullptr;
};
}  // namespace detail

// A counted reference to one cached file; empty when it refers to nothing.
// Copies add a reference. A handle is used by one thread at a time.
class FileBufferHandle {
public:
    FileBufferHandle() = default;
    FileBufferHandle(const FileBufferHandle& other);
    FileBufferHandle(FileBufferHandle&& other) noexcept : m_entry(other.m_entry) { other.m_entry = nullptr; }
    FileBufferHandle& operator=(const FileBufferHandle& other);
    FileBufferHandle& operator=(FileBufferHandle&& other) noexcept;
    ~FileBufferHandle() { Release(); }

    // Refers to the file of key in the cache (the process-wide one when none
    // is given), loading it when it is not there; false when it cannot be read.
    bool Open(const PathKey& key);
    bool Open(const PathKey& key, FileBufferCacheBase& cache);
    void Release();

    bool IsValid() const { return m_entry != nullptr; }
    const uint8_t* Data() const { return m_entry ? m_entry->buffer.bytes.Data() : nullptr; }
    uint8_t* Data() { return m_entry ? m_entry->buffer.bytes.Data() : nullptr; }
    uint64_t Size() const { return m_entry ? m_entry->buffer.bytes.Count() : 0; }
    const PathKey* Key() const { return m_entry ? &m_entry->key : nullptr; }

private:
    friend class FileBufferCacheBase;
    explicit FileBufferHandle(detail::FileBufferEntry* referenced) : m_entry(referenced) {}

    detail::FileBufferEntry* m_entry = nullptr;
};

class FileBufferCacheBase {
public:
    FileBufferCacheBase();
    // Traces every entry still referenced with its path and count; those
    // entries stay alive for their handles.
    ~FileBufferCacheBase();
    FileBufferCacheBase(const FileBufferCacheBase&) = delete;
    FileBufferCacheBase& operator=(const FileBufferCacheBase&) = delete;

    // The process-wide cache, built on first use and destroyed at exit.
    static FileBufferCacheBase& Instance();

    // A handle to a loaded entry (waiting for a load of the same path under
    // way); empty when there is none.
    FileBufferHandle Lookup(const PathKey& key);
    // Lookup, else load the file once and hand out the result.
    FileBufferHandle Get(const PathKey& key);

    // Diagnostics.
    size_t EntryCount();
    size_t PathLockCount();
    int32_t ReferenceCount(const PathKey& key);

private:
    friend class FileBufferHandle;
    using PathLock = ut::SmartPtr<pal::os::CriticalSection>;

    static bool LoadInto(FileBuffer& buffer, const PathKey& key);
    void AddReference(detail::FileBufferEntry* entry);
    void ReleaseReference(detail::FileBufferEntry* entry);
    void RemovePathLock(const PathKey& key);

    std::map<PathKey, detail::FileBufferEntry*> m_entries;
    std::map<PathKey, PathLock> m_pathLocks;
    pal::os::CriticalSection m_entriesLock;
    pal::os::CriticalSection m_pathLockLock;
};

}  // namespace tpk::fs
