#pragma once
// The clip data that depends only on a controller file and a model's node
// names: which node entry of each clip drives which node. Built once per
// distinct {file, node names} pair and shared by every controller of that
// pair through the process-wide registry, which counts users.
//
// Threads: Acquire and Release may run on any thread. The main lock guards
// the table of entries and every count; the pending lock guards the keys
// under construction, each with a build lock of its own. A second thread
// that asks for a key being built waits for that build and shares it, so a
// key is built once however many threads ask for it at the same moment. The
// build runs outside both shared locks. Locks are taken in one order: a
// build lock, the pending lock, the main lock. An entry is read-only once
// built.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "animation_physics/animation/CasFormat.h"
#include "base/handles/SmartPtr.h"
#include "platform/os/Os.h"

namespace xgl::anm {

// Per node index: the clip's node entry for that node (kNoEntry: none) and
// its channel bits. Held as 16 bits so that clips of more than 255 node
// entries still bind every entry.
struct NodeBinding {
    static constexpr uint16_t kNoEntry = 0xFFFF;
    uint16_t entry = kNoEntry;
    uint8_t mask = 0;
    auto operator<=>(const NodeBinding&) const = default;
};

struct CASDataKey {
    const void* file = nullptr;
    std::vector<std::u16string> names;  // node names in node-map order
    bool operator<(const CASDataKey& other) const;
};

struct CASClipEntry {
    const uint8_t* image = nullptr;
    const ClipRecord* clip = nullptr;
    const std::vector<NodeBinding>* bindings = nullptr;  // one per node index
};

struct CASData {
    CASDataKey key;
    std::vector<CASClipEntry> clips;                // clip table order
    std::set<std::vector<NodeBinding>> bindingSet;  // equal arrays stored once
    int32_t count = 0;                              // under the main lock
};

class CASDataRegistry {
public:
    CASDataRegistry() = default;
    // Traces "CASController(error : ...)" for every entry still in use.
    ~CASDataRegistry();
    CASDataRegistry(const CASDataRegistry&) = delete;
    CASDataRegistry& operator=(const CASDataRegistry&) = delete;

    // The process-wide registry, built before the program starts.
    static CASDataRegistry& Instance();

    // The shared entry of the key with one more user, building it from the
    // controller file (`size` bytes, already prepared) when it is new; null
    // when the build fails (its embedded clip image is invalid).
    CASData* Acquire(const CASDataKey& key, void* file, size_t size);
    // Drops one user; the last one erases the entry.
    void Release(CASData* data);

    // Diagnostics.
    size_t EntryCount();
    size_t PendingCount();
    int32_t UseCount(const CASDataKey& key);
    // Threads waiting for another thread's build right now.
    int32_t WaitingCount() const { return m_waiting.load(); }
    // Called by the building thread before each build, outside every lock
    // (tests hold a build there to line other threads up behind it).
    using BuildObserver = void (*)(void* user);
    void SetBuildObserver(BuildObserver observer, void* user);

private:
    using BuildLock = tpk::ut::SmartPtr<pal::os::CriticalSection>;
    bool Build(CASData& data, void* file, size_t size);

    std::map<CASDataKey, CASData*> m_entries;
    std::map<CASDataKey, BuildLock> m_pending;
    pal::os::CriticalSection m_mainLock;
    pal::os::CriticalSection m_pendingLock;
    std::atomic<int32_t> m_waiting{0};
    std::atomic<BuildObserver> m_observer{nullptr};
    std::atomic<void*> m_observerUser{nullptr};
};

// A controller's counted reference to a shared entry.
class CASDataHandle {
public:
    CASDataHandle() = default;
    CASDataHandle(const CASDataHandle&) = delete;
    CASDataHandle& operator=(const CASDataHandle&) = delete;
    ~CASDataHandle() { Release(); }

    bool Acquire(const CASDataKey& key, void* file, size_t size, CASDataRegistry& registry);
    void Release();
    void Swap(CASDataHandle& other) {
        std::swap(m_data, other.m_data);
        std::swap(m_registry, other.m_registry);
    }
    const CASData* Get() const { return m_data; }
    const CASData* operator->() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    CASData* m_data = nullptr;
    CASDataRegistry* m_registry = nullptr;
};

}  // namespace xgl::anm
