/*
 * Reads each model archive once per path and shares the result between counted handles. Open asks
 * Find for a loaded entry and otherwise calls Create, whose Read drives a stream reader that
 * passes each entry to the loader registered for its group and files the result in the entry's
 * list. The process-wide registry holds the entries, the paths now being read, the file factory
 * and the quit flag. Loaders have to be registered before an archive that needs them is opened,
 * because entries without one are skipped. The holder at the end offers the same handles to the
 * resource manager.
 */
#include "graphics/model/ResourceArchive.h"

#include <atomic>
#include <mutex>

#include "base/resource/ResourceKinds.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/StreamResourceManager.h"
#include "platform/os/Os.h"

namespace tpm::res {

namespace {

using CriticalSection = pal::os::CriticalSection;

// Converts ASCII letters alone, so names that differ in the case of other letters stay different
// keys.
std::u16string Upper(const std::u16string& text) { return tpk::ToUpperAscii(text); }

struct LoaderRegistry {
    CriticalSection lock;
    std::map<std::u16string, Loader> loaders;
};
// Built on first use, so a loader can be registered even during static initialisation.
LoaderRegistry& Loaders() {
    static LoaderRegistry s_loaders;
    return s_loaders;
}

}  // namespace

class ArchiveRegistry {
public:
    // A count still above zero here means that a handle outlived the registry's use; it is only
    // traced.
    ~ArchiveRegistry() {
        for (auto& [key, entry] : entries)
            if (entry.refCount != 0)
                tpk::DebugPrint(u"ResourceArchive(error ref count : %d %ls)\n", entry.refCount, key.Text().c_str());
    }
    CriticalSection lock;
    // Handles keep plain pointers into this map. That works because map nodes do not move when
    // other paths are added or erased.
    std::map<tpk::fs::PathKey, ArchiveRegistryEntry> entries;
    CriticalSection loadingLock;
    // One lock for each path being read, entered by its reader until the read has ended.
    std::map<tpk::fs::PathKey, tpk::ut::SmartPtr<CriticalSection>> loading;
    std::mutex factoryLock;
    tpk::fs::SsaFileFactory factory;
    std::atomic<const std::atomic<bool>*> quitFlag{nullptr};

    static ArchiveRegistry& Get() {
        static ArchiveRegistry s_registry;
        return s_registry;
    }
};

ResourceBase* ResourceGroup::FindResource(const char16_t* name) const {
    if (!name || !*name) return entries.empty() ? nullptr : entries.begin()->second.Get();
    auto it = entries.find(Upper(name));
    if (it != entries.end()) return it->second.Get();
    tpk::DebugPrint(u"要求されたリソースが見つからない:%ls\n", name);
    for (const auto& [entryName, resource] : entries) tpk::DebugPrint(u"    %ls\n", entryName.c_str());
    return nullptr;
}

// The name is tried as given first, which saves the conversion for upper-case callers. "Texture"
// misses, since keys are upper-cased, and the last line then finds or creates "TEXTURE".
ResourceGroup& ResourceList::GetGroup(const std::u16string& name) {
    auto it = groups.find(name);
    if (it != groups.end()) return it->second;
    return groups[Upper(name)];
}

void RegisterLoader(const std::u16string& kind, Loader loader) {
    LoaderRegistry& r = Loaders();
    std::lock_guard<CriticalSection> guard(r.lock);
    r.loaders[Upper(kind)] = loader;
}

Loader FindLoader(const std::u16string& kind) {
    LoaderRegistry& r = Loaders();
    std::lock_guard<CriticalSection> guard(r.lock);
    auto it = r.loaders.find(Upper(kind));
    return it == r.loaders.end() ? nullptr : it->second;
}

namespace {

// Fills the archive's list entry by entry on the thread that called Read.
class TpmResStreamArchiveReader final : public tpk::fs::StreamArchiveReader {
public:
    TpmResStreamArchiveReader(xgl::gs::Device* device, RenderSystemResource* render, ResourceList& list,
                              const std::u16string& path)
        : m_device(device), m_render(render), m_list(list), m_path(path) {}

protected:
    void OnEntry(const tpk::fs::SsaEntryRecord& entry) override {
        const std::u16string entryName = entry.name ? entry.name : u"";
        const std::u16string groupName = entry.groupName ? entry.groupName : u"";
        const std::u16string fullPath = m_path + u"@" + Upper(entryName);
        // Both references stay valid although the second call may insert a group, as map nodes do
        // not move. For a texture entry they are the same group.
        ResourceGroup& group = m_list.GetGroup(groupName);
        ResourceGroup& textures = m_list.GetGroup(u"TEXTURE");
        Loader loader = FindLoader(groupName);
        // The group has already been created, so FindGroup succeeds for a kind without a loader
        // while its entries are absent.
        if (!loader) return;
        std::u16string name = entryName;
        const char16_t* lodPath = nullptr;
        // Only the resource name loses the marker: "a.lod.dds" is cut by four characters at index
        // 1 and becomes "a.dds". The full path keeps the entry's own name.
        const size_t lod = name.find(u".lod.");
        if (lod != std::u16string::npos) {
            name.erase(lod, 4);
            tpk::DebugPrint(u"%ls => %ls\n", entryName.c_str(), name.c_str());
            lodPath = m_path.c_str();
        }
        tpk::ut::SmartPtr<ResourceBase> resource =
            loader(m_device, m_render, lodPath, fullPath.c_str(), name.c_str(), entry.data, entry.size, textures);
        // A later entry with the same upper-cased name replaces the earlier one; an empty handle
        // is not recorded.
        if (resource) group.entries[Upper(name)] = resource;
    }

private:
    xgl::gs::Device* m_device;
    RenderSystemResource* m_render;
    ResourceList& m_list;
    std::u16string m_path;
};

}  // namespace

// The member initialisers have already made this handle empty, so the Release inside the
// assignment does nothing.
ResourceArchive::ResourceArchive(const ResourceArchive& other) { *this = other; }

ResourceArchive& ResourceArchive::operator=(const ResourceArchive& other) {
    if (this == &other) return *this;
    // Released before the new count is taken, and also when the other handle is empty. If both
    // share one entry, the other's count keeps it alive: 2 falls to 1 and returns to 2.
    Release();
    if (!other.m_entry) return *this;
    std::lock_guard<CriticalSection> guard(other.m_registry->lock);
    ++other.m_entry->refCount;
    m_entry = other.m_entry;
    m_registry = other.m_registry;
    return *this;
}

// The last handle erases the entry and its resource list under the registry lock, so pointers
// obtained through FindResource must not be used after that. Clearing both fields makes a second
// call harmless.
void ResourceArchive::Release() {
    if (!m_entry) return;
    std::lock_guard<CriticalSection> guard(m_registry->lock);
    if (--m_entry->refCount == 0) m_registry->entries.erase(m_entry->key);
    m_entry = nullptr;
    m_registry = nullptr;
}

ResourceArchive ResourceArchive::Find(const tpk::fs::PathKey& key) {
    ArchiveRegistry& r = ArchiveRegistry::Get();
    {
        std::lock_guard<CriticalSection> guard(r.loadingLock);
        auto it = r.loading.find(key);
        if (it != r.loading.end()) {
            // Waits until the reader of this path has finished.
            tpk::ut::SmartPtr<CriticalSection> wait = it->second;
            wait->Enter();
            wait->Leave();
        }
    }
    std::lock_guard<CriticalSection> guard(r.lock);
    auto it = r.entries.find(key);
    // An archive still being read is not handed out: its read may fail, and
    // a handle dropped meanwhile would erase it under the reader.
    if (it == r.entries.end() || !it->second.loaded) return ResourceArchive();
    return TakeHandle(r, it->second);
}

// The count is raised by hand because the default-built handle owns none yet; its destructor later
// gives this one back.
ResourceArchive ResourceArchive::TakeHandle(ArchiveRegistry& registry, ArchiveRegistryEntry& entry) {
    ++entry.refCount;
    ResourceArchive handle;
    handle.m_entry = &entry;
    handle.m_registry = &registry;
    return handle;
}

ResourceArchive ResourceArchive::Create(const tpk::fs::PathKey& key, const std::u16string& path) {
    ArchiveRegistry& r = ArchiveRegistry::Get();
    tpk::ut::SmartPtr<CriticalSection> loading;
    // Repeats until the path is either found loaded or claimed by this thread. Looking for a rival
    // and listing our own lock happen under one hold of loadingLock, so two threads cannot both
    // claim a path.
    for (;;) {
        ResourceArchive found = Find(key);
        if (found.IsOpen()) return found;
        std::lock_guard<CriticalSection> guard(r.loadingLock);
        if (r.loading.count(key)) continue;  // another reader began; Find waits for it
        loading = tpk::ut::MakeShared<CriticalSection>();
        r.loading[key] = loading;
        // Entered before loadingLock is let go, so Find can never see a listed lock that its
        // reader does not hold yet.
        loading->Enter();
        break;
    }
    ResourceArchive result;
    ArchiveRegistryEntry* entry = nullptr;
    {
        std::lock_guard<CriticalSection> guard(r.lock);
        auto [it, inserted] = r.entries.try_emplace(key);
        // A read that ended between our Find and listing our loading lock left
        // an archive that others may hold: share it as it is.
        if (!inserted && it->second.loaded) {
            // The assignment takes the registry lock again on this thread, so that lock has to be
            // re-entrant.
            result = TakeHandle(r, it->second);
        } else {
            entry = &it->second;
            entry->key = key;
        }
    }
    if (entry) {
        // Runs without the registry lock, leaving other archives usable during a long read.
        // Unloaded entries are not handed out, so nobody else touches the list.
        const bool ok = Read(entry->list, path);
        std::lock_guard<CriticalSection> guard(r.lock);
        if (ok) {
            entry->loaded = true;
            result = TakeHandle(r, *entry);
        } else {
            // Drops whatever was read before the failure; the next Open starts afresh.
            r.entries.erase(key);
        }
    }
    // Has to come before loadingLock is taken: a waiter in Find holds loadingLock while blocked on
    // this lock, and the reverse order would deadlock.
    loading->Leave();
    {
        std::lock_guard<CriticalSection> guard(r.loadingLock);
        r.loading.erase(key);
    }
    return result;
}

bool ResourceArchive::Read(ResourceList& list, const std::u16string& path) {
    // Held for the whole pass, since the reader keeps only the raw pointer.
    const tpk::ut::SmartPtr<RenderSystemResource> render = GetRenderSystemResource();
    TpmResStreamArchiveReader reader(&xgl::gs::Device::Get(), render.Get(), list, path);
    ArchiveRegistry& r = ArchiveRegistry::Get();
    {
        std::lock_guard<std::mutex> guard(r.factoryLock);
        if (r.factory) reader.SetFileFactory(r.factory);
    }
    // Shutdown cuts a long archive pass short.
    reader.SetQuitFlag(r.quitFlag.load());
    return reader.Read(path);
}

bool ResourceArchive::Open(const char16_t* path) {
    const tpk::fs::PathKey key(path ? path : u"");
    ResourceArchive found = Find(key);
    if (found.IsOpen()) {
        *this = found;
        return true;
    }
    // The old archive is given up before the read, so a failed Open leaves the handle empty.
    Release();
    xgl::ren::StreamResourceManager& streams = xgl::ren::StreamResourceManager::Get();
    // Pauses are counted, so overlapping opens nest. Each needs its matching decrement, or
    // streaming would stay stopped.
    streams.AddPause(1);
    // Read under the normalised path, as every cache of the engine keys it.
    *this = Create(key, key.Text());
    streams.AddPause(-1);
    return IsOpen();
}

ResourceGroup* ResourceArchive::FindGroup(const std::u16string& name) const {
    if (!m_entry) return nullptr;
    // Needs no lock: a loaded list no longer changes, and this handle's count keeps it alive.
    auto& groups = m_entry->list.groups;
    auto it = groups.find(Upper(name));
    if (it != groups.end()) return &it->second;
    tpk::DebugPrint(u"要求されたグループが見つからない:%ls\n", name.c_str());
    for (const auto& [groupName, group] : groups) tpk::DebugPrint(u"    %ls\n", groupName.c_str());
    return nullptr;
}

ResourceBase* ResourceArchive::FindResource(std::u16string group, const char16_t* name) const {
    ResourceGroup* found = FindGroup(group);
    if (!found) {
        tpk::DebugPrint(u"リソースグループが見付からない %ls\n", group.c_str());
        return nullptr;
    }
    return found->FindResource(name);
}

// Also gives 0 for a path still being read, as its first handle is counted after the read.
int32_t ResourceArchive::ReferenceCount(const char16_t* path) {
    ArchiveRegistry& r = ArchiveRegistry::Get();
    std::lock_guard<CriticalSection> guard(r.lock);
    auto it = r.entries.find(tpk::fs::PathKey(path));
    return it == r.entries.end() ? 0 : it->second.refCount;
}

// Only the pointer is stored, so the flag must outlive the reads that use it. A read takes the
// pointer once, at its start.
void ResourceArchive::SetQuitFlag(const std::atomic<bool>* flag) { ArchiveRegistry::Get().quitFlag.store(flag); }

void ResourceArchive::SetFileFactory(tpk::fs::SsaFileFactory factory) {
    ArchiveRegistry& r = ArchiveRegistry::Get();
    std::lock_guard<std::mutex> guard(r.factoryLock);
    r.factory = std::move(factory);
}

namespace {

// The opaque reference is a heap-allocated handle. Each successful Acquire needs one Release,
// whose delete drops the archive's count.
class ArchiveHolder final : public tpk::res::ResourceHolder {
public:
    void* Acquire(const tpk::fs::PathKey& path) override {
        auto* handle = new ResourceArchive;
        if (handle->Open(path.Text().c_str())) return handle;
        tpk::DebugPrint(u"ResourceArchive: cannot open %ls\n", path.Text().c_str());
        delete handle;
        return nullptr;
    }
    void Release(void* reference) override { delete static_cast<ResourceArchive*>(reference); }
};

ArchiveHolder& Holder() {
    static ArchiveHolder s_holder;
    return s_holder;
}

}  // namespace

void InstallArchiveHolder() { tpk::res::SetResourceHolder(tpk::res::HeldKind::Archive, &Holder()); }
void UninstallArchiveHolder() { tpk::res::SetResourceHolder(tpk::res::HeldKind::Archive, nullptr); }

}  // namespace tpm::res
