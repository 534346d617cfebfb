#pragma once
// Inside the physics layer only: fixed-size slots for the objects that the
// world's passes walk every step (the library's bodies and our wrappers of
// them). A crowd of short-lived bodies (shell cases) comes and goes every
// step; from the general heap each lands between whatever else was made in
// that step, so one pass over the bodies touches lines of unrelated
// objects. From slots of one type, kept in blocks and handed out last freed
// first, the live bodies of one kind lie together, each on whole cache
// lines.
//
// Threads: any thread (a lock of its own; bodies are made and dropped on the
// world's thread, so it is not contended). Blocks are kept for the life of
// the process and reused: the pool never returns memory.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VEXARA_PHYSICS_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VEXARA_PHYSICS_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VEXARA_PHYSICS_POOL_POISON(p, n) ((void)(p), (void)(n))
#define VEXARA_PHYSICS_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pal::physics {

class SlotPool {
public:
    static constexpr size_t kLine = 64;

    // Slots of `size` bytes (rounded up to whole lines), `perBlock` to a block.
    SlotPool(size_t size, size_t perBlock) : m_slot((size + kLine - 1) / kLine * kLine), m_perBlock(perBlock) {}
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // A slot of at least `size` bytes aligned to a line; a larger request
    // (a type that grew past the slot) goes to the general heap.
    void* Allocate(size_t size) {
        if (size > m_slot) return ::operator new(size, std::align_val_t{kLine});
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_free) Grow();
        FreeSlot* slot = m_free;
        VEXARA_PHYSICS_POOL_UNPOISON(slot, m_slot);
        m_free = slot->next;
        ++m_live;
        return slot;
    }

    void Free(void* p, size_t size) {
        if (!p) return;
        if (size > m_slot) {
            ::operator delete(p, std::align_val_t{kLine});
            return;
        }
        std::lock_guard<std::mutex> hold(m_lock);
        auto* slot = static_cast<FreeSlot*>(p);
        slot->next = m_free;
        m_free = slot;
        --m_live;
        // The link stays readable to the pool; the rest of the slot is
        // poisoned, so that a use after free still faults under the sanitizer.
        VEXARA_PHYSICS_POOL_POISON(reinterpret_cast<char*>(slot) + sizeof(FreeSlot), m_slot - sizeof(FreeSlot));
    }

    size_t SlotSize() const { return m_slot; }
    size_t Live() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_live;
    }
    size_t Capacity() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_blocks.size() * m_perBlock;
    }
    // Whether p is a slot of this pool (for tests).
    bool Owns(const void* p) const {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto* c = static_cast<const char*>(p);
        for (const char* block : m_blocks)
            if (c >= block && c < block + m_slot * m_perBlock) return (static_cast<size_t>(c - block) % m_slot) == 0;
        return false;
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };

    // A new block, its slots linked so that the lowest is handed out first.
    void Grow() {
        auto* block = static_cast<char*>(::operator new(m_slot * m_perBlock, std::align_val_t{kLine}));
        m_blocks.push_back(block);
        for (size_t i = m_perBlock; i-- > 0;) {
            auto* slot = reinterpret_cast<FreeSlot*>(block + i * m_slot);
            slot->next = m_free;
            m_free = slot;
            VEXARA_PHYSICS_POOL_POISON(block + i * m_slot + sizeof(FreeSlot), m_slot - sizeof(FreeSlot));
        }
    }

    const size_t m_slot;
    const size_t m_perBlock;
    mutable std::mutex m_lock;
    FreeSlot* m_free = nullptr;
    std::vector<char*> m_blocks;
    size_t m_live = 0;
};

// The pool of one type's slots, made on first use and kept for the life of
// the process (objects may be dropped from static destructors).
template <typename T>
SlotPool& PoolOf() {
    static SlotPool* pool = new SlotPool(sizeof(T), 128);
    return *pool;
}

}  // namespace pal::physics
