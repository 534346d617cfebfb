#pragma once
// Model resource archives: one ".rab" / ".mrab" stream archive whose entries
// are models and textures sorted into named groups. An archive is read once
// per path into a ResourceList kept in a process-wide registry shared by
// reference count; ResourceArchive is the caller's counted handle to it.
// Entries are turned into resources by loaders registered per group name.
//
// Threads: Open, Release and FindResource may run on any thread; the
// registry and every entry's count are guarded by one lock, and a path being
// read holds a per-path loading lock that a second opener waits on. Loaders
// run on the thread that opened the archive. Sizes are in bytes.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/SsaArchive.h"
#include "base/handles/SmartPtr.h"

namespace xgl::gs {
class Device;
}

namespace tpm {
class RenderSystemResource;
}

namespace tpm::res {

// Base of every archive resource; owned through shared handles by groups.
class ResourceBase {
public:
    virtual ~ResourceBase() = default;
};

// Entry name (upper-cased UTF-16) to resource, in name order.
class ResourceGroup {
public:
    // An empty or null name gives the first resource in name order (null for
    // an empty group); otherwise the upper-cased name, with a trace listing
    // the group on a miss.
    ResourceBase* FindResource(const char16_t* name) const;
    std::map<std::u16string, tpk::ut::SmartPtr<ResourceBase>> entries;
};

// Group name (upper-cased) to group; one per loaded archive.
class ResourceList {
public:
    // The group of the name, created empty (under the upper-cased name) when absent.
    ResourceGroup& GetGroup(const std::u16string& name);
    std::map<std::u16string, ResourceGroup> groups;
};

// Loader of one group kind. lodArchivePath is the archive's path for an entry
// whose name held ".lod." (null otherwise); name is the entry name after the
// ".lod." rule. Returns a new resource or an empty handle.
using Loader = tpk::ut::SmartPtr<ResourceBase> (*)(xgl::gs::Device* device, RenderSystemResource* render,
                                                   const char16_t* lodArchivePath, const char16_t* fullPath,
                                                   const char16_t* name, const void* data, uint64_t size,
                                                   ResourceGroup& textures);

void RegisterLoader(const std::u16string& kind, Loader loader);
Loader FindLoader(const std::u16string& kind);

// One archive in the registry. It is listed from the start of its read but
// handed out only once read, with the reader's own handle counted in the same
// step; the list is written by the reader alone before that and read-only
// afterwards.
struct ArchiveRegistryEntry {
    tpk::fs::PathKey key;
    ResourceList list;
    int32_t refCount = 0;  // guarded by the registry lock
    bool loaded = false;   // guarded by the registry lock
};

class ArchiveRegistry;

class ResourceArchive {
public:
    ResourceArchive() = default;
    ResourceArchive(const ResourceArchive& other);
    ResourceArchive& operator=(const ResourceArchive& other);
    ~ResourceArchive() { Release(); }

    // Makes the handle refer to the archive at a virtual path, reading it
    // when no one holds it yet; true when the handle ends non-empty.
    bool Open(const char16_t* path);
    void Release();
    bool IsOpen() const { return m_entry != nullptr; }

    ResourceGroup* FindGroup(const std::u16string& name) const;
    ResourceBase* FindResource(std::u16string group, const char16_t* name) const;
    ArchiveRegistryEntry* Entry() const { return m_entry; }

    // The count of the registry entry of a path; 0 when none is loaded (tests).
    static int32_t ReferenceCount(const char16_t* path);
    // The file source of later reads (tests and fuzzing); null restores the
    // engine's file layer.
    static void SetFileFactory(tpk::fs::SsaFileFactory factory);
    // The program's quit flag, handed to every archive pass so that shutdown
    // ends a long read early (null: none). Registered at start-up.
    static void SetQuitFlag(const std::atomic<bool>* flag);

private:
    static ResourceArchive Find(const tpk::fs::PathKey& key);
    // A counted handle of a listed entry; the caller holds the registry lock.
    static ResourceArchive TakeHandle(ArchiveRegistry& registry, ArchiveRegistryEntry& entry);
    static ResourceArchive Create(const tpk::fs::PathKey& key, const std::u16string& path);
    static bool Read(ResourceList& list, const std::u16string& path);

    ArchiveRegistryEntry* m_entry = nullptr;
    ArchiveRegistry* m_registry = nullptr;
};

// The resource manager's ".rab" / ".mrab" kind: each recorded resource holds
// one handle of its archive. Install at start-up after SetupModelLibrary.
void InstallArchiveHolder();
void UninstallArchiveHolder();

}  // namespace tpm::res
