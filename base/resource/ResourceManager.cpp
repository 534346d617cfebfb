/*
 * Preloads files on one loader thread that is driven by messages in a ring. Callers write a code
 * and its operands under the producer lock and publish them; Run reads them in the same order and
 * passes load requests to AddResource, which picks a loader by extension, records the result under
 * the resource lock and then loads the dependencies. Flush posts the address of an event and waits
 * for it, and freeing a group or joining the physics memory builds on that wait. If the thread
 * could not be started, posting and flushing return at once.
 */
#include "base/resource/ResourceManager.h"

#include <mutex>

#include "base/text/DebugPrint.h"
#include "platform/os/OsThread.h"

namespace tpk::res {

ResourceManager::ResourceManager() {
    // The ring has to be ready before Start, because Run reads from it straight away.
    // m_threadStarted must be set before JoinPhysicsMemory, whose post and flush do nothing while
    // it is false.
    m_ring.Init(kRingBytes, kReserveBytes, &m_reader);
    m_threadStarted = Start();
    if (m_threadStarted) {
        SetName("ResourceLoader");
    } else {
        DebugPrint("ResourceManager: the loader thread could not be started; nothing will be loaded\n");
    }
    JoinPhysicsMemory();
}

void ResourceManager::StopLoader() {
    if (!m_threadStarted) return;
    // The exit code queues behind the messages already posted, so those are carried out first.
    // Clearing the flag after the join turns a second call, and later posts, into no-ops.
    m_ring.PushInt(CMD_EXIT);
    m_ring.Publish();
    Join();
    m_threadStarted = false;
}

ResourceManager::~ResourceManager() {
    // The loader goes first, so that no AddResource can run while the maps are emptied and the
    // ring is released.
    StopLoader();
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_resourceLock);
        // Erased one by one so that table resources unregister from the list
        // while it still exists.
        while (!m_resources.empty()) m_resources.erase(m_resources.begin());
    }
    m_textTables.clear();
    m_loaders.clear();
    m_ring.Release();
}

void ResourceManager::RegisterLoaderCallback(const char16_t* extension, LoaderCallback loader) {
    if (!extension || !loader) {
        DebugPrint("ResourceLoader::RegisterLoaderCallback: no extension or no loader given\n");
        return;
    }
    // emplace leaves an existing entry alone and reports false. AddResource wraps the extension it
    // looks up in a PathKey too, so both sides are normalised alike.
    if (!m_loaders.emplace(fs::PathKey(extension), loader).second) {
        DebugPrint(u"ResourceLoader::RegisterLoaderCallback( %s へのコールバック登録が重複しています。)\n", extension);
    }
}

void ResourceManager::RequestLoad(const char16_t* path, int32_t systemGroup, int32_t userGroup) {
    if (!path) {
        DebugPrint("ResourceManager::RequestLoad: no path given\n");
        return;
    }
    size_t length = 0;
    while (length < static_cast<size_t>(ResourceLoader::MAX_PATH_LENGTH) && path[length] != 0) ++length;
    // n counts the terminating zero: "a.dds" has length 5 and n = 6. The longest accepted path has
    // 1023 units, giving n = 1024; at length 1024 the search stopped without finding the zero.
    const int32_t n = static_cast<int32_t>(length) + 1;
    if (length == static_cast<size_t>(ResourceLoader::MAX_PATH_LENGTH)) {
        DebugPrint("ResourceManager::RequestLoad: path longer than %d units dropped\n",
                   ResourceLoader::MAX_PATH_LENGTH - 1);
        return;
    }
    if (!m_threadStarted) return;
    // Held for the whole message, since units of two producers mixed together would be read as the
    // wrong fields. The push order must match the reads under CMD_LOAD in Run.
    std::lock_guard<pal::os::CriticalSection> guard(m_producerLock);
    m_ring.PushInt(CMD_LOAD);
    m_ring.PushInt(systemGroup);
    m_ring.PushInt(userGroup);
    m_ring.PushInt(n);
    m_ring.PushChars(path, n);
    m_ring.Publish();
}

void ResourceManager::Flush() {
    if (!m_threadStarted) return;
    if (IsLoaderThread()) {
        DebugPrint("ResourceManager::Flush: called on the loader thread; it would wait for itself\n");
        return;
    }
    // Lives on this stack frame while the ring carries its address, so the function must not
    // return before the loader has set it. Messages are handled in order, hence the event is set
    // only after the earlier ones are done.
    pal::os::Event done;
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_producerLock);
        m_ring.PushInt(CMD_FLUSH);
        m_ring.PushPointer(&done);
        m_ring.Publish();
    }
    // Waiting outside the lock lets other producers go on posting.
    done.Wait();
}

bool ResourceManager::IsIdle() const { return m_ring.IsDrained(); }

// Only for codes without operands: Run would take the next message's units for any operand it
// expected.
void ResourceManager::PostCode(ResourceCommand code) {
    if (!m_threadStarted) return;
    std::lock_guard<pal::os::CriticalSection> guard(m_producerLock);
    m_ring.PushInt(code);
    m_ring.Publish();
}

// Post and Flush each take the producer lock for their own message only: the
// wait for the loader thread runs unlocked, so other producers (the loader
// thread's own dependency requests among them) are never held up by it.
void ResourceManager::JoinPhysicsMemory() {
    // The flush queues behind the code, so the loader has already set the flag when this returns.
    PostCode(CMD_INIT_PHYSICS_MEMORY_ROUTER);
    Flush();
}

void ResourceManager::LeavePhysicsMemory() {
    PostCode(CMD_TERM_PHYSICS_MEMORY_ROUTER);
    Flush();
}

void ResourceManager::RequestDebugSleep(int32_t milliseconds) {
    if (!m_threadStarted) return;
    std::lock_guard<pal::os::CriticalSection> guard(m_producerLock);
    m_ring.PushInt(CMD_DEBUG_SLEEP);
    m_ring.PushInt(milliseconds);
    m_ring.Publish();
}

bool ResourceManager::IsLoaderThread() const { return GetThreadId() == pal::os::GetCurrentThreadId32(); }

bool ResourceManager::Quitting() const {
    const std::atomic<bool>* flag = m_quitFlag.load();
    // No other data depends on the flag, so relaxed order is enough; noticing it late merely lets
    // another file load. A null pointer means that no flag was given, which counts as not
    // quitting.
    return flag && flag->load(std::memory_order_relaxed);
}

// Each case must consume exactly the operands its producer pushed, otherwise the next ReadInt
// would take a leftover operand for a code.
void ResourceManager::Run() {
    for (;;) {
        const int32_t code = m_reader.ReadInt();
        switch (code) {
            case CMD_EXIT:
                // Leaving the loop ends the membership too, even if LeavePhysicsMemory was not
                // called.
                m_physicsJoined.store(false);
                return;
            case CMD_FLUSH:
                if (auto* done = static_cast<pal::os::Event*>(m_reader.ReadPointer())) done->Set();
                break;
            case CMD_LOAD: {
                const int32_t systemGroup = m_reader.ReadInt();
                const int32_t userGroup = m_reader.ReadInt();
                const int32_t n = m_reader.ReadInt();
                if (n <= 0 || n > ResourceLoader::MAX_PATH_LENGTH) {
                    // Only RequestLoad writes load messages, and it never
                    // writes such a length; the text cannot be skipped safely.
                    DebugPrint("ResourceManager::Run: load message with %d characters ignored\n", n);
                    break;
                }
                // The text is read in place in the ring, so the PathKey has to be built before
                // SkipChars gives the units up.
                const char16_t* text = m_reader.PeekChars(n);
                size_t length = 0;
                while (length < static_cast<size_t>(n) && text[length] != 0) ++length;
                AddResource(fs::PathKey(WideStringView(text, length)), systemGroup, userGroup);
                m_reader.SkipChars(n);
                break;
            }
            // The physics layer keeps no per-thread allocators (its world
            // steps on one thread with the library's own heap), so joining
            // and leaving only keep the flag that exit and tests look at.
            case CMD_INIT_PHYSICS_MEMORY_ROUTER:
                m_physicsJoined.store(true);
                break;
            case CMD_TERM_PHYSICS_MEMORY_ROUTER:
                m_physicsJoined.store(false);
                break;
            case CMD_DEBUG_SLEEP: {
                const int32_t ms = m_reader.ReadInt();
                // The test also protects the cast: -1 would become 4294967295 ms, about 49 days.
                if (ms > 0) pal::os::SleepMs(static_cast<uint32_t>(ms));
                break;
            }
            default:
                break;
        }
    }
}

// Calls itself for dependencies while holding m_resourceLock, so that lock must allow re-entry by
// its own thread. It is also held during the load, which makes ResourceCount, HasResource and the
// freeing calls wait for the whole tree. The quit flag is tested again for each dependency.
void ResourceManager::AddResource(const fs::PathKey& path, int32_t systemGroup, int32_t userGroup) {
    if (Quitting()) return;
    std::lock_guard<pal::os::CriticalSection> guard(m_resourceLock);
    ResourceKey key{path, systemGroup, userGroup};
    // The groups are part of the key: a repeated request is ignored, but the same path under other
    // groups gets its own record.
    if (m_resources.find(key) != m_resources.end()) return;

    // The last dot decides, even when it lies in a folder name: such an
    // extension matches no loader and the file goes to the default one.
    LoaderCallback loader = &ResourceManager::CreateDefaultFileResource;
    const WideString extension = GetExtension(WideStringView(path.Text()));
    if (!extension.empty()) {
        auto found = m_loaders.find(fs::PathKey(WideStringView(extension)));
        if (found != m_loaders.end()) loader = found->second;
    }

    ut::Buffer<WideString> dependencies;
    Handle made = loader(path, dependencies);
    // A failed load leaves no record, so a later request tries again; paths the loader may have
    // appended are dropped.
    if (!made) return;

    DebugPrint(u"ResourceManager::AddResource:%ls:%d:%d\n", path.Text().c_str(), systemGroup, userGroup);
    // Recorded before the dependencies, so a file that lists itself, or a
    // cycle of files, ends.
    m_resources.emplace(std::move(key), std::move(made));
    // Dependencies inherit both groups, so freeing the group drops them along with the file that
    // named them.
    for (const WideString& dependency : dependencies) {
        AddResource(fs::PathKey(WideStringView(dependency)), systemGroup, userGroup);
    }
}

template <typename Match>
void ResourceManager::FreeMatching(Match match) {
    // Loads posted earlier must be recorded first, or they would appear after the group had been
    // freed.
    Flush();
    std::lock_guard<pal::os::CriticalSection> guard(m_resourceLock);
    // Keys are copied out first, because erasing the current entry would invalidate the iterator
    // of the loop over the map.
    ut::Buffer<ResourceKey> doomed;
    for (const auto& [key, handle] : m_resources) {
        if (match(key)) doomed.Append(key);
    }
    for (const ResourceKey& key : doomed) m_resources.erase(key);
}

void ResourceManager::FreeGroup(int32_t systemGroup) {
    FreeMatching([systemGroup](const ResourceKey& key) { return key.systemGroup == systemGroup; });
}

// User groups count only within system group 4: FreeUserGroup(7) drops entries under {4, 7} and
// keeps those under {3, 7}.
void ResourceManager::FreeUserGroup(int32_t userGroup) {
    FreeMatching([userGroup](const ResourceKey& key) {
        return key.systemGroup == kMissionSystemGroup && key.userGroup == userGroup;
    });
}

size_t ResourceManager::ResourceCount() {
    std::lock_guard<pal::os::CriticalSection> guard(m_resourceLock);
    return m_resources.size();
}

bool ResourceManager::HasResource(const fs::PathKey& path, int32_t systemGroup, int32_t userGroup) {
    std::lock_guard<pal::os::CriticalSection> guard(m_resourceLock);
    return m_resources.count(ResourceKey{path, systemGroup, userGroup}) != 0;
}

// Returns a copy taken under the lock; the records may change as soon as the lock is released.
ut::Buffer<ResourceKey> ResourceManager::GetResourceKeys() {
    std::lock_guard<pal::os::CriticalSection> guard(m_resourceLock);
    ut::Buffer<ResourceKey> keys;
    for (const auto& entry : m_resources) keys.Append(entry.first);
    return keys;
}

ResourceManager::Handle ResourceManager::CreateDefaultFileResource(const fs::PathKey& path,
                                                                   ut::Buffer<WideString>& dependencies) {
    (void)dependencies;
    return CreateResourceOf<DefaultFileResource>(path);
}

}  // namespace tpk::res
