#pragma once
// The process-wide preloader of game data and the owner of the text tables.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "base/text/StringUtil.h"
#include "base/threads/Thread.h"
#include "base/threads/UnitRing.h"
#include "platform/os/Os.h"

namespace tpk::res {

// Codes of the messages to the loader thread (the first unit of a message).
enum ResourceCommand : int32_t {
    CMD_EXIT = 0,
    CMD_FLUSH = 1,
    CMD_LOAD = 2,
    CMD_INIT_PHYSICS_MEMORY_ROUTER = 3,
    CMD_TERM_PHYSICS_MEMORY_ROUTER = 4,
    CMD_DEBUG_SLEEP = 5,
};

struct ResourceLoader {
    // The longest path a load request carries, in UTF-16 units counting the
    // terminating zero; exactly fills the ring's reserve.
    static constexpr int32_t MAX_PATH_LENGTH = 1024;
};

// Identifies one recorded resource: a normalised path and two caller-chosen
// group numbers. Ordered by system group, user group (both signed), then the
// path's hash and text.
struct ResourceKey {
    fs::PathKey path;
    int32_t systemGroup = 0;
    int32_t userGroup = 0;

    bool operator<(const ResourceKey& other) const {
        if (systemGroup != other.systemGroup) return systemGroup < other.systemGroup;
        if (userGroup != other.userGroup) return userGroup < other.userGroup;
        return path < other.path;
    }
};

// What the game data offers the text tables: the current text language and
// the switch of every add-on's table to a new one. Registered by the game
// layer; called on the thread that finishes a language change.
class TextLanguageHost {
public:
    virtual ~TextLanguageHost() = default;
    virtual int32_t GetTextLanguage() = 0;
    // Re-registers each installed add-on's text table for the language and
    // stores it as the current one.
    virtual void SetTextLanguage(int32_t language) = 0;
};

// One registered text table: the normalised path of its file and the attached
// blob (empty when the blob was invalid). Does not own the blob.
struct TextTableEntry {
    fs::PathKey name;
    TpoDocument document;
};

// Queues files by virtual path in {system group, user group} to its own
// "ResourceLoader" thread, which loads each through the loader registered for
// the file's extension and keeps one strong reference to the result until
// the group is freed; the data itself lives in the shared caches. Any thread
// may request, flush, free and look texts up; loaders and AddResource run on
// the loader thread only. The Application owns the one instance (singleton)
// and registers the loaders before the first request.
//
// System groups in use: 0 global data, 1 and 2 the text table of the current
// language (alternating), 3 mission images, 4 mission data.
class ResourceManager final : public ut::Singleton<ResourceManager>, public th::Thread {
public:
    // Base of every resource kind: holds references into a cache while the
    // manager records it; destroyed on the thread that drops the last one.
    class ResourceBase {
    public:
        virtual ~ResourceBase() = default;
    };
    using Handle = ut::SmartPtr<ResourceBase>;
    // Loads one file (path normalised) and may append further paths to load
    // with it in the same groups; an empty handle means the load failed.
    using LoaderCallback = Handle (*)(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);

    static constexpr uint32_t kRingBytes = 20480;
    static constexpr uint32_t kReserveBytes = 2048;
    static constexpr int32_t kMissionSystemGroup = 4;

    ResourceManager();
    // Carries out every message posted before, then ends the thread and frees
    // every resource. No other thread may post any more.
    ~ResourceManager() override;
    // Carries out every message posted before, then ends the loader thread;
    // the manager stays the instance meanwhile, so loads still running can
    // reach it. Call before DestroyInstance; the destructor does it too.
    void StopLoader();

    // Registers the loader of an extension such as ".dds" (case-insensitive);
    // a second registration of one extension keeps the first. Start-up only,
    // before the first request.
    void RegisterLoaderCallback(const char16_t* extension, LoaderCallback loader);

    // Queues a load; returns once the request is in the ring. Paths longer
    // than MAX_PATH_LENGTH units with their zero are dropped.
    void RequestLoad(const char16_t* path, int32_t systemGroup, int32_t userGroup);
    // Waits until every message posted before it has been carried out,
    // dependencies included. Never on the loader thread.
    void Flush();
    // True when no message waits in the ring (a load may still be running).
    bool IsIdle() const;
    // Flush, then drop every resource of the system group / of system group 4
    // with the user group; resources nobody else holds die on this thread.
    void FreeGroup(int32_t systemGroup);
    void FreeUserGroup(int32_t userGroup);
    // Set up and release the loader thread for the physics layer's memory.
    void JoinPhysicsMemory();
    void LeavePhysicsMemory();
    // Makes the loader thread sleep (debugging only).
    void RequestDebugSleep(int32_t milliseconds);

    // The program's quit flag: once it is set nothing more is loaded.
    void SetQuitFlag(const std::atomic<bool>* flag) { m_quitFlag.store(flag); }

    // Text tables. The blob is converted to host order in place; an invalid
    // blob still gives an entry, which answers no key.
    bool RegisterTextTable(const fs::PathKey& name, void* blob, size_t size);
    bool UnregisterTextTable(const fs::PathKey& name);
    // The text of a key from the first table that has it; "" when none does
    // (never null). Valid while its table stays registered.
    const char16_t* GetText(const char16_t* key);
    // Queues the base table of a language (0, 1, 2) in the text system group.
    bool RequestTextTable(int32_t language);
    // Starts a change to another language; false when one is under way, the
    // language is current or has no table.
    bool BeginLanguageChange(int32_t language);
    // Completes a change once the loader is idle; false (nothing changed)
    // when no change is under way or the loader is busy. When the new
    // language's table did not load (missing or no parameter file) the change
    // is given up instead, with a trace line: the old tables and language
    // stay, nothing is pending any more, and the answer is false.
    bool FinishLanguageChange();
    // The language of the loaded tables (the host's when one is registered);
    // -1 before the first table was asked for without a host.
    int32_t GetTextLanguage() const;
    void SetTextLanguageHost(TextLanguageHost* host) { m_textHost = host; }

    // Diagnostics and tests.
    size_t ResourceCount();
    bool HasResource(const fs::PathKey& path, int32_t systemGroup, int32_t userGroup);
    ut::Buffer<ResourceKey> GetResourceKeys();
    bool IsPhysicsJoined() const { return m_physicsJoined.load(); }
    int32_t GetTextSystemGroup() const { return m_textSystemGroup; }
    bool IsLanguageChanging() const { return m_languageChanging; }
    size_t TextTableCount();
    // Grows with every text table registered or unregistered: a text read
    // before is still the one GetText gives while it stays the same.
    uint64_t TextGeneration();
    // Base table of a language, null for an unknown one.
    static const char16_t* BaseTextTablePath(int32_t language);

    // The fallback loader: the whole file in the file buffer cache.
    static Handle CreateDefaultFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies);

private:
    using Ring = th::UnitRing<16>;

    void Run() override;
    void AddResource(const fs::PathKey& path, int32_t systemGroup, int32_t userGroup);
    // Posts a message of only a code (with the producer lock) and publishes it.
    void PostCode(ResourceCommand code);
    template <typename Match>
    void FreeMatching(Match match);
    bool IsLoaderThread() const;
    // A registered table of that path with a document attached.
    bool TextTableAnswers(const char16_t* path);
    bool Quitting() const;

    Ring m_ring;
    Ring::Reader m_reader;
    pal::os::CriticalSection m_producerLock;
    pal::os::CriticalSection m_resourceLock;
    pal::os::CriticalSection m_textLock;
    std::map<ResourceKey, Handle> m_resources;
    std::map<fs::PathKey, LoaderCallback> m_loaders;
    std::list<TextTableEntry> m_textTables;
    int32_t m_textSystemGroup = 1;
    int32_t m_pendingLanguage = 0;
    bool m_languageChanging = false;
    int32_t m_textInsertPosition = 0;
    uint64_t m_textGeneration = 0;
    // The current language when no host is registered (-1: not known yet).
    int32_t m_ownTextLanguage = -1;
    TextLanguageHost* m_textHost = nullptr;
    std::atomic<const std::atomic<bool>*> m_quitFlag{nullptr};
    std::atomic<bool> m_physicsJoined{false};
    bool m_threadStarted = false;
};

// The loader steps every kind follows: construct (which loads), hand out a
// strong handle when the kind reports success, else let it die here.
template <typename Kind, typename... Args>
ResourceManager::Handle CreateResourceOf(Args&&... args) {
    ut::SmartPtr<Kind> made(new (std::nothrow) Kind(static_cast<Args&&>(args)...));
    if (!made || !made->Succeeded()) return {};
    return ResourceManager::Handle(made);
}

// A whole file held in the file buffer cache while recorded.
class DefaultFileResource : public ResourceManager::ResourceBase {
public:
    explicit DefaultFileResource(const fs::PathKey& path) { m_loaded = m_file.Open(path); }
    ~DefaultFileResource() override { m_file.Release(); }
    bool Succeeded() const { return m_loaded; }

protected:
    bool m_loaded = false;
    fs::FileBufferHandle m_file;
};

}  // namespace tpk::res
