/*
 * Loads collision files through one registry for the process, so that handles opened on the same
 * path share one parsed file. Opening looks for an entry first; on a miss one thread publishes a
 * lock for the path, parses with no registry lock held, stores the entry and lets the waiting
 * threads look again. Releasing lowers the entry's count and frees the file at zero. The map of
 * path locks and the map of entries have separate locks that are not held together, and counts
 * change only under the entry lock. The last part lets the resource manager hold handles.
 */
#include "animation_physics/physics/HktReader.h"

#include <map>
#include <memory>
#include <mutex>

#include "animation_physics/physics/PhysicsSystem.h"
#include "base/fs/FileReader.h"
#include "base/resource/ResourceKinds.h"
#include "base/text/DebugPrint.h"
#include "platform/os/Os.h"

// Handles keep a raw pointer to it, so it must stay at one address until its count reaches zero.
struct HktReader::Entry {
    tpk::fs::PathKey path;
    pal::physics::Ref<pal::physics::CollisionFile> resource;
    int32_t references = 0;
};

struct HktReader::Registry {
    std::map<tpk::fs::PathKey, std::unique_ptr<Entry>> entries;
    // Holds a path only while it is being loaded. Shared ownership lets a waiter go on using the
    // lock after the loader has erased it here.
    std::map<tpk::fs::PathKey, std::shared_ptr<pal::os::CriticalSection>> loadLocks;
    pal::os::CriticalSection entryLock;
    pal::os::CriticalSection loadMapLock;
    std::atomic<uint64_t> loads{0};
};

namespace {

std::mutex g_registryLock;
HktReader::Registry* g_registry = nullptr;

// Makes the registry on first use, so opening works without StartUp. g_registryLock covers the
// pointer alone; the maps have their own locks.
HktReader::Registry& TheRegistry() {
    std::lock_guard guard(g_registryLock);
    if (!g_registry) g_registry = new HktReader::Registry;
    return *g_registry;
}

// Reads and parses one file; null with a trace line on failure.
pal::physics::Ref<pal::physics::CollisionFile> Create(const tpk::fs::PathKey& path) {
    // Declared before the reader, which gets its address in Start, so that the reader is destroyed
    // first on an early return.
    tpk::ut::Buffer<uint8_t> bytes;
    std::unique_ptr<tpk::fs::ByteFileReader> reader(tpk::fs::CreateFileReader());
    if (!reader || !reader->Start(&bytes, path.Text()) || reader->Poll(0) != tpk::fs::kIoStatusDone) {
        tpk::DebugPrint(u"hktReader::Creator( read error. %ls)\n", path.Text().c_str());
        return {};
    }
    reader.reset();
    xgs::havok::System* system = xgs::havok::System::GetInstance();
    // Taken after the read, so the loader lock is held for the parse alone. Without a physics
    // system the parse runs without it.
    std::unique_ptr<xgs::havok::System::LoaderGuard> guard;
    if (system) guard = std::make_unique<xgs::havok::System::LoaderGuard>(*system);
    pal::physics::Ref<pal::physics::CollisionFile> file =
        pal::physics::CollisionFile::Load(bytes.Data(), static_cast<size_t>(bytes.Count()));
    if (!file) tpk::DebugPrint(u"hktReader::Creator( parse error. %ls)\n", path.Text().c_str());
    return file;
}

// Takes a reference on the path's entry when it is loaded; waits first for
// a load of the path that is under way.
HktReader::Entry* Find(HktReader::Registry& r, const tpk::fs::PathKey& path) {
    std::shared_ptr<pal::os::CriticalSection> loading;
    {
        std::lock_guard guard(r.loadMapLock);
        auto it = r.loadLocks.find(path);
        if (it != r.loadLocks.end()) loading = it->second;
    }
    // Entering blocks until the loader leaves; only the wait matters, so the lock is given back at
    // once. No registry lock is held meanwhile, so other paths can load.
    if (loading) {
        loading->Enter();
        loading->Leave();
    }
    std::lock_guard guard(r.entryLock);
    auto it = r.entries.find(path);
    if (it == r.entries.end()) return nullptr;
    // Counted under the same lock as the look-up; otherwise a Drop in between could free the entry
    // before it is returned.
    ++it->second->references;
    return it->second.get();
}

// The entry comes back with one reference already counted for the caller. A failure is not
// remembered: threads that waited find no entry, go round again and try the file themselves.
HktReader::Entry* FindOrLoad(HktReader::Registry& r, const tpk::fs::PathKey& path) {
    for (;;) {
        if (HktReader::Entry* entry = Find(r, path)) return entry;
        std::shared_ptr<pal::os::CriticalSection> lock;
        {
            std::lock_guard guard(r.loadMapLock);
            // Another thread began loading the path after we looked: wait for
            // it and share its entry.
            if (r.loadLocks.count(path)) continue;
            lock = std::make_shared<pal::os::CriticalSection>();
            // Entered before it is published, so a thread that finds it in the map has to wait.
            // The lock is new, so this cannot block under loadMapLock.
            lock->Enter();
            r.loadLocks.emplace(path, lock);
        }
        // A load that finished between our look-up and taking the lock has
        // its entry already.
        HktReader::Entry* entry = nullptr;
        {
            std::lock_guard guard(r.entryLock);
            auto it = r.entries.find(path);
            if (it != r.entries.end()) {
                entry = it->second.get();
                ++entry->references;
            }
        }
        if (!entry) {
            pal::physics::Ref<pal::physics::CollisionFile> file = Create(path);
            // A failed read or parse counts as well.
            r.loads.fetch_add(1);
            if (file) {
                std::lock_guard guard(r.entryLock);
                auto fresh = std::make_unique<HktReader::Entry>();
                fresh->path = path;
                fresh->resource = std::move(file);
                fresh->references = 1;
                entry = fresh.get();
                r.entries.emplace(path, std::move(fresh));
                tpk::DebugPrint(u"HktReader(new : %ls)\n", path.Text().c_str());
            }
        }
        // A successful load is in entries by now, so woken waiters find it. The path leaves
        // loadLocks afterwards; a thread arriving in between passes the free lock and finds the
        // entry too.
        lock->Leave();
        {
            std::lock_guard guard(r.loadMapLock);
            r.loadLocks.erase(path);
        }
        return entry;
    }
}

void Drop(HktReader::Registry& r, HktReader::Entry* entry) {
    // Declared outside the guarded block so that it is destroyed after entryLock is released, and
    // freeing the file does not hold up other handles.
    pal::physics::Ref<pal::physics::CollisionFile> freed;
    {
        std::lock_guard guard(r.entryLock);
        if (--entry->references > 0) return;
        tpk::DebugPrint(u"HktReader(delete : %ls)\n", entry->path.Text().c_str());
        auto it = r.entries.find(entry->path);
        freed = std::move(it->second->resource);
        r.entries.erase(it);
    }
    // The file's objects go outside the lock.
}

}  // namespace

bool HktReader::Open(const tpk::fs::PathKey& path) {
    Registry& r = TheRegistry();
    // The new reference is taken before the old one is dropped. Reopening the held path takes a
    // count of 1 to 2 and back to 1, so the file is not freed and parsed again.
    Entry* entry = FindOrLoad(r, path);
    Release();
    m_entry = entry;
    m_registry = entry ? &r : nullptr;
    return m_entry != nullptr;
}

void HktReader::Release() {
    if (!m_registry) return;
    Drop(*m_registry, m_entry);
    m_entry = nullptr;
    m_registry = nullptr;
}

// The pointer is borrowed and good only while this handle keeps its entry.
const pal::physics::CollisionFile* HktReader::GetContents() const {
    return m_entry ? m_entry->resource.Get() : nullptr;
}

const pal::physics::PhysicsSystemData* HktReader::GetFirstPhysicsSystem() const {
    const pal::physics::CollisionFile* contents = GetContents();
    return contents ? contents->GetFirstSystem() : nullptr;
}

void HktReader::StartUp() { TheRegistry(); }

void HktReader::ShutDown() {
    Registry* r = nullptr;
    {
        std::lock_guard guard(g_registryLock);
        r = std::exchange(g_registry, nullptr);
    }
    if (!r) return;
    {
        std::lock_guard guard(r->entryLock);
        for (const auto& [path, entry] : r->entries) {
            tpk::DebugPrint(u"HktReader( error ref count : %d %ls)\n", entry->references, path.Text().c_str());
        }
    }
    if (r->entries.empty()) {
        delete r;
        return;
    }
    // Handles still held point into the registry; it stays until they go.
    std::lock_guard guard(g_registryLock);
    g_registry = r;
}

size_t HktReader::EntryCount() {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.entryLock);
    return r.entries.size();
}

int32_t HktReader::ReferenceCount(const tpk::fs::PathKey& path) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.entryLock);
    auto it = r.entries.find(path);
    return it == r.entries.end() ? 0 : it->second->references;
}

uint64_t HktReader::LoadCount() { return TheRegistry().loads.load(); }

namespace xgs::havok {

namespace {

// Each acquired reference is a heap-allocated HktReader passed as void*. The caller owns it and
// hands it to Release, where the handle's destructor lowers the count.
class HktHolder final : public tpk::res::ResourceHolder {
public:
    void* Acquire(const tpk::fs::PathKey& path) override {
        auto reader = std::make_unique<HktReader>();
        if (!reader->Open(path)) return nullptr;
        return reader.release();
    }
    void Release(void* reference) override { delete static_cast<HktReader*>(reference); }
};

HktHolder g_holder;

}  // namespace

void InstallHktResourceHolder() {
    HktReader::StartUp();
    tpk::res::SetResourceHolder(tpk::res::HeldKind::PhysicsFile, &g_holder);
}

void UninstallHktResourceHolder() {
    // Cleared only while it is still this holder, so one installed later stays. This comes before
    // ShutDown so that the manager no longer reaches the cache through it.
    if (tpk::res::GetResourceHolder(tpk::res::HeldKind::PhysicsFile) == &g_holder)
        tpk::res::SetResourceHolder(tpk::res::HeldKind::PhysicsFile, nullptr);
    HktReader::ShutDown();
}

}  // namespace xgs::havok
