#pragma once
// Textures read from files, shared process-wide by path. The first load of a
// path decodes the DDS data once into a cache entry (native texture and
// shader view); every further load of the same path takes a counted
// reference to that entry, and the entry goes when its last user lets go. A
// path being decoded by one thread is waited for by the others (one lock per
// path being created), so it is never decoded twice. An entry joins the cache
// only once decoded, already counting its creator's handle.
//
// Threads: the cache may be used from any thread (main, resource loader,
// stream thread); a TextureFile object is used by one owner at a time. The
// cache is one static object; entries still referenced when it is destroyed
// are reported and stay alive for their holders.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "base/fs/FileBufferCache.h"
#include "base/handles/ComRef.h"
#include "base/handles/SmartPtr.h"
#include "graphics/device/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Os.h"

namespace xgl::gs {

class TextureCache;

// One cached path: its texture, its view and the number of handles to it.
struct TextureFileEntry {
    tpk::ut::ComRef<pal::gpu::Resource> texture;
    tpk::ut::ComRef<pal::gpu::ShaderResourceView> view;
    std::atomic<int32_t> users{0};
    tpk::fs::PathKey key;
    TextureCache* cache = nullptr;  // null once the cache is gone
};

// A counted reference to one entry; empty when it refers to none.
class TextureFileHandle {
public:
    TextureFileHandle() = default;
    TextureFileHandle(const TextureFileHandle& other);
    TextureFileHandle& operator=(const TextureFileHandle& other);
    ~TextureFileHandle() { Release(); }
    void Release();
    TextureFileEntry* Entry() const { return m_entry; }
    explicit operator bool() const { return m_entry != nullptr; }

private:
    friend class TextureCache;
    explicit TextureFileHandle(TextureFileEntry* referenced) : m_entry(referenced) {}
    TextureFileEntry* m_entry = nullptr;
};

class TextureCache {
public:
    // Fills a new entry's texture and view; false leaves no entry behind.
    using Loader = bool (*)(void* context, TextureFileEntry& entry);

    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    static TextureCache& Instance();

    // The entry of a key (waiting for a creation of it under way); empty
    // when there is none.
    TextureFileHandle Find(const tpk::fs::PathKey& key);
    // Find, else create the entry once with the loader.
    TextureFileHandle GetOrCreate(const tpk::fs::PathKey& key, Loader loader, void* context);

    // Diagnostics.
    size_t EntryCount();
    int32_t Users(const tpk::fs::PathKey& key);
    size_t LoadingCount();

private:
    friend class TextureFileHandle;
    using PathLock = tpk::ut::SmartPtr<pal::os::CriticalSection>;
    void AddUser(TextureFileEntry* entry);
    void ReleaseUser(TextureFileEntry* entry);

    std::map<tpk::fs::PathKey, std::unique_ptr<TextureFileEntry>> m_entries;
    pal::os::CriticalSection m_cacheLock;
    std::map<tpk::fs::PathKey, PathLock> m_loading;
    pal::os::CriticalSection m_loadingLock;
};

// A texture of a file: its cache reference plus the base's records.
class TextureFile : public TextureBase {
public:
    TextureFile() = default;
    TextureFile(const TextureFile& other) = default;
    TextureFile& operator=(const TextureFile& other);
    ~TextureFile() override;
    void Release() override;

    // Points the texture at a file, from the cache or read from disk.
    bool Load(const tpk::fs::PathKey& key);
    // The same with the file's bytes already in memory.
    bool LoadFromMemory(Device& device, const tpk::fs::PathKey& key, const void* data, size_t size);
    // Both, on a chosen cache (tests; the default is the process's).
    bool Load(const tpk::fs::PathKey& key, TextureCache& cache);
    bool LoadFromMemory(Device& device, const tpk::fs::PathKey& key, const void* data, size_t size,
                        TextureCache& cache);

    const TextureFileHandle& Handle() const { return m_handle; }

private:
    TextureFileHandle m_handle;
};

}  // namespace xgl::gs
