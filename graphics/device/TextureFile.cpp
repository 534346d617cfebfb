/*
 * Gives texture objects their native texture by path through counted cache entries. Load asks the
 * cache first and reads the file only on a miss; LoadFromMemory passes the bytes on to
 * GetOrCreate, which runs the DDS loader while a per-path lock makes other threads wait.
 * SetResource then puts the entry's interfaces into the object's own record. m_cacheLock guards
 * the entry map and its counts, m_loadingLock the map of paths being created.
 */
#include "graphics/device/TextureFile.h"

#include <mutex>

#include "base/fs/FileReader.h"
#include "base/text/DebugPrint.h"
#include "graphics/device/DdsLoader.h"
#include "graphics/device/Device.h"

namespace xgl::gs {

namespace gpu = pal::gpu;
using Guard = std::lock_guard<pal::os::CriticalSection>;

TextureFileHandle::TextureFileHandle(const TextureFileHandle& other) : m_entry(other.m_entry) {
    if (m_entry && m_entry->cache) m_entry->cache->AddUser(m_entry);
    else if (m_entry) m_entry->users.fetch_add(1);
}

TextureFileHandle& TextureFileHandle::operator=(const TextureFileHandle& other) {
    if (this == &other) return *this;
    // Counting the other's entry before dropping ours keeps an entry that both handles share from
    // reaching zero: from 2 users it goes to 3 and back to 2. Clearing copy.m_entry then leaves
    // that reference with this handle.
    TextureFileHandle copy(other);
    Release();
    m_entry = copy.m_entry;
    copy.m_entry = nullptr;
    return *this;
}

void TextureFileHandle::Release() {
    TextureFileEntry* entry = m_entry;
    if (!entry) return;
    m_entry = nullptr;
    if (entry->cache) {
        entry->cache->ReleaseUser(entry);
    } else if (entry->users.fetch_sub(1) == 1) {
        // The cache is gone (process exit): the last holder frees the entry.
        delete entry;
    }
}

TextureCache& TextureCache::Instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::~TextureCache() {
    Guard guard(m_cacheLock);
    for (auto& [key, entry] : m_entries) {
        const int32_t users = entry->users.load();
        if (users == 0) continue;
        tpk::DebugPrint(u"TextureFile( error ref count : %d %ls)\n", users, key.Text().c_str());
        // Its holders still point at it; the last of them frees it.
        entry->cache = nullptr;
        (void)entry.release();
    }
    // Entries that still had holders were released from their pointers above, so this frees only
    // unused ones.
    m_entries.clear();
}

void TextureCache::AddUser(TextureFileEntry* entry) {
    Guard guard(m_cacheLock);
    entry->users.fetch_add(1);
}

void TextureCache::ReleaseUser(TextureFileEntry* entry) {
    // The decrement and the erase share one hold of the lock, so Find cannot hand out an entry
    // between its count reaching zero and its removal.
    Guard guard(m_cacheLock);
    if (entry->users.fetch_sub(1) != 1) return;
    tpk::DebugPrint(u"TextureFile(delete : %ls)\n", entry->key.Text().c_str());
    m_entries.erase(entry->key);
}

TextureFileHandle TextureCache::Find(const tpk::fs::PathKey& key) {
    {
        // Kept during the wait below: the creator erases the path's record only under this lock,
        // so the iterator stays valid.
        Guard loading(m_loadingLock);
        auto it = m_loading.find(key);
        if (it != m_loading.end()) {
            // Waits until the creating thread lets go of the path.
            it->second->Enter();
            it->second->Leave();
        }
    }
    Guard guard(m_cacheLock);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return {};
    // The handle constructor used here adds no reference, so the new user is counted first, still
    // under the lock.
    it->second->users.fetch_add(1);
    return TextureFileHandle(it->second.get());
}

// The loader must not look anything up in this cache, because a thread waiting in Find holds
// m_loadingLock until the path lock is left.
TextureFileHandle TextureCache::GetOrCreate(const tpk::fs::PathKey& key, Loader loader, void* context) {
    PathLock pathLock;
    for (;;) {
        TextureFileHandle found = Find(key);
        if (found) return found;
        Guard loading(m_loadingLock);
        // Another thread registered the path after our Find; the next round's Find waits for it.
        if (m_loading.find(key) != m_loading.end()) continue;
        pathLock = tpk::ut::MakeShared<pal::os::CriticalSection>();
        m_loading[key] = pathLock;
        // Entered before m_loadingLock is let go, so a waiter that finds the record cannot get
        // through early.
        pathLock->Enter();
        break;
    }

    TextureFileHandle result;
    {
        // Another thread may have finished the same path between our Find and
        // taking the path lock; its users keep that entry as it is.
        Guard guard(m_cacheLock);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            it->second->users.fetch_add(1);
            result = TextureFileHandle(it->second.get());
        }
    }
    if (!result) {
        // Filled outside the map, so nobody can take, drop or erase it before
        // it is complete; it goes in with the creator's handle counted.
        auto entry = std::make_unique<TextureFileEntry>();
        entry->key = key;
        entry->cache = this;
        if (loader && loader(context, *entry) && entry->texture) {
            tpk::DebugPrint(u"TextureFile(new : %ls)\n", key.Text().c_str());
            Guard guard(m_cacheLock);
            // The temporary handle adopts this 1, the assignment raises it to 2 and the
            // temporary's end brings it back to 1. Both steps enter m_cacheLock again, so the lock
            // has to be re-entrant.
            entry->users.store(1);
            result = TextureFileHandle(entry.get());
            m_entries[key] = std::move(entry);
        }
    }
    // Left before m_loadingLock is taken: a waiter in Find holds that lock while it waits for this
    // one, and the opposite order would deadlock. This also runs after a failed load, so a later
    // call can try the path again.
    pathLock->Leave();
    Guard loading(m_loadingLock);
    m_loading.erase(key);
    return result;
}

size_t TextureCache::EntryCount() {
    Guard guard(m_cacheLock);
    return m_entries.size();
}

int32_t TextureCache::Users(const tpk::fs::PathKey& key) {
    Guard guard(m_cacheLock);
    auto it = m_entries.find(key);
    return it == m_entries.end() ? 0 : it->second->users.load();
}

size_t TextureCache::LoadingCount() {
    Guard guard(m_loadingLock);
    return m_loading.size();
}

TextureFile& TextureFile::operator=(const TextureFile& other) {
    if (this == &other) return *this;
    Release();
    TextureBase::operator=(other);
    m_handle = other.m_handle;
    return *this;
}

// The base destructor gives up the records afterwards; they hold their own references, so the
// entry may go first.
TextureFile::~TextureFile() { m_handle.Release(); }

void TextureFile::Release() {
    m_handle.Release();
    TextureBase::Release();
}

bool TextureFile::Load(const tpk::fs::PathKey& key) { return Load(key, TextureCache::Instance()); }

bool TextureFile::LoadFromMemory(Device& device, const tpk::fs::PathKey& key, const void* data, size_t size) {
    return LoadFromMemory(device, key, data, size, TextureCache::Instance());
}

bool TextureFile::Load(const tpk::fs::PathKey& key, TextureCache& cache) {
    // Dropping the old texture first means that each failure below leaves the object empty.
    Release();
    m_handle = cache.Find(key);
    if (TextureFileEntry* entry = m_handle.Entry()) {
        SetResource(Device::Get(), entry->texture.Get(), entry->view.Get(), nullptr);
        return true;
    }
    tpk::fs::ByteFileReader* reader = tpk::fs::CreateFileReader();
    if (!reader) return false;
    tpk::ut::Buffer<uint8_t> bytes;
    bool read = false;
    if (reader->Start(&bytes, key.Text())) read = reader->Poll(0) == tpk::fs::kIoStatusDone;
    delete reader;
    if (!read) return false;
    return LoadFromMemory(Device::Get(), key, bytes.Data(), bytes.Count(), cache);
}

namespace {

struct DdsContext {
    Device* device;
    const void* data;
    size_t size;
};

bool LoadDds(void* context, TextureFileEntry& entry) {
    const auto* c = static_cast<const DdsContext*>(context);
    return DdsLoader::LoadEntry(c->data, c->size, c->device, entry);
}

}  // namespace

bool TextureFile::LoadFromMemory(Device& device, const tpk::fs::PathKey& key, const void* data, size_t size,
                                 TextureCache& cache) {
    Release();
    // The context can live on the stack because the loader runs, if at all, before GetOrCreate
    // returns. For a path already cached the bytes are not looked at.
    DdsContext context{&device, data, size};
    m_handle = cache.GetOrCreate(key, &LoadDds, &context);
    TextureFileEntry* entry = m_handle.Entry();
    if (!entry) return false;
    SetResource(device, entry->texture.Get(), entry->view.Get(), nullptr);
    return true;
}

}  // namespace xgl::gs
