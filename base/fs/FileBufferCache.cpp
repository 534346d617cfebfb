/*
 * Shares loaded files between handles: the bytes live in a reference-counted entry that is freed
 * when its last handle is released. Get looks for a loaded entry and otherwise loads one under a
 * lock for that path, so simultaneous requests for a file wait for a single read. m_pathLockLock
 * guards the map of path locks and m_entriesLock the map of entries; where both are held,
 * m_pathLockLock is taken first.
 */
#include "base/fs/FileBufferCache.h"

#include <memory>
#include <mutex>

#include "base/text/DebugPrint.h"

namespace tpk::fs {

using detail::FileBufferEntry;

// Slashes are folded before the sum, so a/b and A\B share the hash 65 + 92 + 66 = 223. The sum
// ignores order: AB and BA both give 131.
void PathKey::Assign(WideStringView path) {
    m_text = ToUpperAscii(path);
    uint32_t hash = 0;
    for (char16_t& unit : m_text) {
        if (unit == u'/') unit = u'\\';
        hash += unit;
    }
    m_hash = hash;
}

// The reader was started with a pointer to bytes, so a read still busy is waited for and the
// reader deleted before bytes is freed.
void FileBuffer::Release() {
    if (reader) {
        if (reader->Poll(1) == kIoStatusBusy) reader->Poll(0);
        delete reader;
        reader = nullptr;
    }
    bytes.Free();
}

// ---- FileBufferHandle ----

FileBufferHandle::FileBufferHandle(const FileBufferHandle& other) {
    if (other.m_entry && other.m_entry->owner) {
        other.m_entry->owner->AddReference(other.m_entry);
        m_entry = other.m_entry;
    } else if (other.m_entry) {
        other.m_entry->count.fetch_add(1);
        m_entry = other.m_entry;
    }
}

FileBufferHandle& FileBufferHandle::operator=(const FileBufferHandle& other) {
    if (this != &other) {
        // Taking the new reference before dropping the old one keeps the entry alive when both
        // handles share it: a count of 2 goes to 3 and back to 2.
        FileBufferHandle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FileBufferHandle& FileBufferHandle::operator=(FileBufferHandle&& other) noexcept {
    if (this != &other) {
        Release();
        m_entry = other.m_entry;
        other.m_entry = nullptr;
    }
    return *this;
}

bool FileBufferHandle::Open(const PathKey& key) { return Open(key, FileBufferCacheBase::Instance()); }

bool FileBufferHandle::Open(const PathKey& key, FileBufferCacheBase& cache) {
    // The old file is let go only after the new one is obtained, so reopening the same path moves
    // its count from 1 to 2 to 1 without a reload. A failed Get leaves this handle empty.
    FileBufferHandle obtained = cache.Get(key);
    *this = std::move(obtained);
    return IsValid();
}

void FileBufferHandle::Release() {
    FileBufferEntry* entry = m_entry;
    if (!entry) return;
    m_entry = nullptr;
    if (entry->owner) {
        entry->owner->ReleaseReference(entry);
    } else if (entry->count.fetch_sub(1) == 1) {
        // The cache has gone; the last handle frees what it left behind.
        delete entry;
    }
}

// ---- FileBufferCacheBase ----

FileBufferCacheBase::FileBufferCacheBase() = default;

FileBufferCacheBase::~FileBufferCacheBase() {
    std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
    for (auto& [key, entry] : m_entries) {
        int32_t count = entry->count.load();
        if (count != 0) {
            DebugPrint(u"FileBufferCacheBase(error : %ls : %d)\n", key.Text().c_str(), count);
            // Handles still point at this entry, so it outlives the cache; the null owner makes
            // the last Release delete it.
            entry->owner = nullptr;
        } else {
            delete entry;
        }
    }
    m_entries.clear();
}

FileBufferCacheBase& FileBufferCacheBase::Instance() {
    static FileBufferCacheBase s_cache;
    return s_cache;
}

void FileBufferCacheBase::AddReference(FileBufferEntry* entry) {
    std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
    entry->count.fetch_add(1);
}

void FileBufferCacheBase::ReleaseReference(FileBufferEntry* entry) {
    std::unique_lock<pal::os::CriticalSection> guard(m_entriesLock);
    // fetch_sub gives the old count, so 1 means this was the last reference. The entry leaves the
    // map under the lock that Lookup also takes, so no new handle can reach it.
    if (entry->count.fetch_sub(1) != 1) return;
    DebugPrint(u"FileBufferCacheBase(delete : %ls)\n", entry->key.Text().c_str());
    m_entries.erase(entry->key);
    guard.unlock();
    // Freeing the bytes needs no lock: nothing refers to the entry any more.
    delete entry;
}

FileBufferHandle FileBufferCacheBase::Lookup(const PathKey& key) {
    {
        // Stays held through the wait below, which keeps the iterator valid because RemovePathLock
        // needs this lock too.
        std::lock_guard<pal::os::CriticalSection> guard(m_pathLockLock);
        auto it = m_pathLocks.find(key);
        if (it != m_pathLocks.end()) {
            // Waits until the load of the same path under way has ended.
            it->second->Enter();
            it->second->Leave();
        }
    }
    std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
    auto it = m_entries.find(key);
    // An entry still being filled is not handed out: its loader holds the
    // path lock, so the caller goes round and waits for it.
    if (it == m_entries.end() || !it->second->loaded) return FileBufferHandle();
    it->second->count.fetch_add(1);
    return FileBufferHandle(it->second);
}

FileBufferHandle FileBufferCacheBase::Get(const PathKey& key) {
    PathLock pathLock;
    for (;;) {
        FileBufferHandle found = Lookup(key);
        if (found.IsValid()) return found;
        std::lock_guard<pal::os::CriticalSection> guard(m_pathLockLock);
        if (m_pathLocks.count(key) != 0) continue;
        // Nothing loaded and no load under way: check once more under the
        // path-lock lock, since an entry may have finished loading since.
        {
            std::lock_guard<pal::os::CriticalSection> entries(m_entriesLock);
            auto it = m_entries.find(key);
            if (it != m_entries.end() && it->second->loaded) continue;
        }
        pathLock = PathLock(new pal::os::CriticalSection());
        // Entered while m_pathLockLock is still held, so no other thread can find the path lock
        // before it is taken.
        pathLock->Enter();
        m_pathLocks.emplace(key, pathLock);
        break;
    }

    FileBufferEntry* entry = nullptr;
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            entry = new FileBufferEntry();
            entry->key = key;
            entry->owner = this;
            m_entries.emplace(key, entry);
        } else {
            entry = it->second;
        }
    }

    // Runs without m_entriesLock, so a long read does not hold up the release of other files. The
    // entry cannot vanish meanwhile, as Lookup gives out no handle to it until loaded is set.
    bool loaded = LoadInto(entry->buffer, key);

    FileBufferHandle result;
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
        if (loaded) {
            DebugPrint(u"FileBufferCacheBase(new : %ls)\n", key.Text().c_str());
            entry->loaded = true;
            // The loader takes its reference before anyone else can see the
            // entry, so a quick open and release elsewhere cannot erase it.
            entry->count.store(1);
            result = FileBufferHandle(entry);
        } else {
            // A failure is not remembered: waiters find no entry, and the next one to get through
            // tries the load itself.
            m_entries.erase(key);
            delete entry;
        }
    }
    // Must come before RemovePathLock: a waiter in Lookup holds m_pathLockLock while it waits for
    // this lock, so the reverse order would deadlock.
    pathLock->Leave();
    RemovePathLock(key);
    return result;
}

void FileBufferCacheBase::RemovePathLock(const PathKey& key) {
    std::lock_guard<pal::os::CriticalSection> guard(m_pathLockLock);
    m_pathLocks.erase(key);
}

// The reader lives only as long as the load and is deleted on success and failure alike, leaving
// just the bytes in the buffer.
bool FileBufferCacheBase::LoadInto(FileBuffer& buffer, const PathKey& key) {
    const PathKey fresh(key.Text());
    if (!buffer.reader) buffer.reader = CreateFileReader();
    if (!buffer.reader) {
        DebugPrint(u"FileBufferCacheBase(no reader : %ls)\n", fresh.Text().c_str());
        return false;
    }
    bool ok = false;
    if (buffer.reader->Start(&buffer.bytes, fresh.Text())) ok = buffer.reader->Poll(0) == kIoStatusDone;
    delete buffer.reader;
    buffer.reader = nullptr;
    return ok;
}

size_t FileBufferCacheBase::EntryCount() {
    std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
    return m_entries.size();
}

size_t FileBufferCacheBase::PathLockCount() {
    std::lock_guard<pal::os::CriticalSection> guard(m_pathLockLock);
    return m_pathLocks.size();
}

// A snapshot that other threads may outdate once the lock is released; an absent key gives 0.
int32_t FileBufferCacheBase::ReferenceCount(const PathKey& key) {
    std::lock_guard<pal::os::CriticalSection> guard(m_entriesLock);
    auto it = m_entries.find(key);
    return it == m_entries.end() ? 0 : it->second->count.load();
}

}  // namespace tpk::fs
