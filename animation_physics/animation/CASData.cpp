/*
 * Builds and shares the per-clip node binding tables, one entry per key. Acquire finds the entry,
 * waits for another thread's build or builds it itself, and returns a counted pointer; Release
 * gives the count back and frees the entry at zero. CASDataHandle ties one such count to its own
 * lifetime. Each successful registry Acquire needs exactly one matching Release.
 */
#include "animation_physics/animation/CASData.h"

#include <mutex>

#include "base/text/DebugPrint.h"

namespace xgl::anm {

namespace {

unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// Compares file address, then name count, then the names, so the texts are compared only when file
// and count agree. std::less orders even unrelated pointers consistently, which the map needs.
// Name order matters: {a, b} and {b, a} are different keys.
bool CASDataKey::operator<(const CASDataKey& other) const {
    if (file != other.file) return std::less<const void*>()(file, other.file);
    if (names.size() != other.names.size()) return names.size() < other.names.size();
    return names < other.names;
}

CASDataRegistry& CASDataRegistry::Instance() {
    static CASDataRegistry registry;
    return registry;
}

// Entries still in use are deleted too, so handles must release theirs before the registry is
// destroyed.
CASDataRegistry::~CASDataRegistry() {
    std::lock_guard<pal::os::CriticalSection> lock(m_mainLock);
    for (auto& [key, data] : m_entries) {
        if (data->count != 0) tpk::DebugPrint("CASController(error : %llX : %d)\n", Address(key.file), data->count);
        delete data;
    }
    m_entries.clear();
}

// Lock order: a build lock, then the pending lock, then the main lock. A
// builder enters its new build lock before it takes the pending lock to
// publish it, and keeps it while it publishes the entry and leaves the
// pending table; a thread that finds the key pending enters the builder's
// lock only after leaving the pending lock. No thread ever takes a build
// lock while it holds one of the shared locks.
CASData* CASDataRegistry::Acquire(const CASDataKey& key, void* file, size_t size) {
    auto findUnderMainLock = [&]() -> CASData* {
        std::lock_guard<pal::os::CriticalSection> main(m_mainLock);
        auto found = m_entries.find(key);
        if (found == m_entries.end()) return nullptr;
        // Counted under the same lock as the lookup; otherwise Release could delete the entry
        // between the two.
        ++found->second->count;
        return found->second;
    };
    BuildLock mine;
    for (;;) {
        if (CASData* data = findUnderMainLock()) return data;
        BuildLock candidate = tpk::ut::MakeShared<pal::os::CriticalSection>();
        // Entered before the key is published: a waiter that found this lock free would pass
        // through before the build is done.
        candidate->Enter();
        BuildLock theirs;
        CASData* found = nullptr;
        {
            std::lock_guard<pal::os::CriticalSection> pending(m_pendingLock);
            // A builder publishes its entry before it leaves the pending
            // table, so a second look under the pending lock cannot miss both.
            found = findUnderMainLock();
            if (!found) {
                auto building = m_pending.find(key);
                if (building == m_pending.end()) {
                    m_pending.emplace(key, candidate);
                    mine = candidate;
                } else {
                    theirs = building->second;
                }
            }
        }
        if (mine) break;
        candidate->Leave();
        if (found) return found;
        // Wait for the running build, then look again.
        ++m_waiting;
        // The shared pointer keeps this lock alive after the builder erases it from m_pending. If
        // that build failed, the next turn finds neither entry nor pending key, and this thread
        // may build.
        theirs->Enter();
        theirs->Leave();
        --m_waiting;
    }

    if (BuildObserver observer = m_observer.load()) observer(m_observerUser.load());
    auto* data = new CASData;
    data->key = key;
    const bool built = Build(*data, file, size);
    if (built) {
        tpk::DebugPrint("CASController(new : %llX)\n", Address(file));
        data->count = 1;
        std::lock_guard<pal::os::CriticalSection> main(m_mainLock);
        m_entries.emplace(key, data);
    } else {
        delete data;
        data = nullptr;
    }
    {
        std::lock_guard<pal::os::CriticalSection> pending(m_pendingLock);
        m_pending.erase(key);
    }
    mine->Leave();
    return data;
}

void CASDataRegistry::Release(CASData* data) {
    if (!data) return;
    CASData* erased = nullptr;
    {
        std::lock_guard<pal::os::CriticalSection> main(m_mainLock);
        if (--data->count > 0) return;
        tpk::DebugPrint("CASController(delete : %llX)\n", Address(data->key.file));
        // The key passed here lives inside data, so data has to outlive the erase; it is deleted
        // after the lock is left.
        m_entries.erase(data->key);
        erased = data;
    }
    delete erased;
}

bool CASDataRegistry::Build(CASData& data, void* file, size_t size) {
    size_t imageSize = 0;
    uint8_t* image = ControllerClipImage(file, size, &imageSize);
    if (!image || !PrepareClipImage(image, imageSize)) {
        tpk::DebugPrint("CASController( invalid clip image : %llX )\n", Address(file));
        return false;
    }
    const auto* header = reinterpret_cast<const ClipFileHeader*>(image);
    const auto* clips = At<ClipRecord>(image, header->clipTable);
    data.clips.resize(header->clipCount);
    std::vector<NodeBinding> bindings(data.key.names.size());
    for (uint32_t c = 0; c < header->clipCount; ++c) {
        const ClipRecord& clip = clips[c];
        const auto* entries = At<NodeEntry>(&clip, clip.nodes);
        for (size_t n = 0; n < bindings.size(); ++n) {
            // The array is reused from clip to clip; without the reset, a node absent from this
            // clip would keep the previous clip's entry and mask.
            bindings[n] = NodeBinding{};
            for (uint32_t e = 0; e < clip.nodeCount && e < NodeBinding::kNoEntry; ++e) {
                const NodeEntry& entry = entries[e];
                if (data.key.names[n] != TableName(image, header->nameTable, entry.name)) continue;
                bindings[n].entry = static_cast<uint16_t>(e);
                // Bit ch stands for track[ch]: tracks at 0 and 2 give 1 | 4 = 5.
                for (uint32_t ch = 0; ch < 3; ++ch)
                    if (entry.track[ch] != kNoTrack) bindings[n].mask |= static_cast<uint8_t>(1u << ch);
                break;
            }
        }
        // insert returns the stored array, new or equal to an earlier one. std::set elements do
        // not move, so the pointer holds as long as data does.
        data.clips[c] = {image, &clip, &*data.bindingSet.insert(bindings).first};
    }
    return true;
}

void CASDataRegistry::SetBuildObserver(BuildObserver observer, void* user) {
    m_observerUser.store(user);
    m_observer.store(observer);
}

size_t CASDataRegistry::EntryCount() {
    std::lock_guard<pal::os::CriticalSection> main(m_mainLock);
    return m_entries.size();
}

size_t CASDataRegistry::PendingCount() {
    std::lock_guard<pal::os::CriticalSection> pending(m_pendingLock);
    return m_pending.size();
}

int32_t CASDataRegistry::UseCount(const CASDataKey& key) {
    std::lock_guard<pal::os::CriticalSection> main(m_mainLock);
    auto found = m_entries.find(key);
    return found == m_entries.end() ? 0 : found->second->count;
}

bool CASDataHandle::Acquire(const CASDataKey& key, void* file, size_t size, CASDataRegistry& registry) {
    CASData* data = registry.Acquire(key, file, size);
    // The new reference is taken first: for a key already held the count goes 1, 2, 1 instead of
    // reaching 0 and forcing a rebuild. On failure the handle ends up empty.
    Release();
    m_data = data;
    m_registry = data ? &registry : nullptr;
    return data != nullptr;
}

void CASDataHandle::Release() {
    if (m_data) m_registry->Release(m_data);
    m_data = nullptr;
    m_registry = nullptr;
}

}  // namespace xgl::anm
