/*
 * Makes, counts and frees the block that handles share. Its storage comes from AlignedMalloc, so
 * Free runs the destructor by hand and returns the memory through AlignedFree.
 */
#include "base/handles/SmartPtr.h"

#include <new>

#include "base/handles/Allocator.h"

namespace tpk::ut {

SmartPtrControlBlock* SmartPtrControlBlock::Create(void* object, void (*destroy)(void*)) {
    void* storage = AlignedMalloc(sizeof(SmartPtrControlBlock));
    if (!storage) {
        // Without a block nothing can own the object: give it back at once.
        destroy(object);
        throw std::bad_alloc();
    }
    auto* block = new (storage) SmartPtrControlBlock;
    block->object.store(object);
    block->destroy = destroy;
    return block;
}

void SmartPtrControlBlock::Free(SmartPtrControlBlock* block) {
    block->~SmartPtrControlBlock();
    AlignedFree(block);
}

bool SmartPtrControlBlock::IncrementIfNonZero(std::atomic<int32_t>& count) {
    int32_t seen = count.load();
    while (seen != 0) {
        if (count.compare_exchange_weak(seen, seen + 1)) return true;
    }
    return false;
}

bool SmartPtrControlBlock::TryLock() {
    // The weak reference comes first, so the block cannot be freed while the strong count is
    // tried; giving it back on failure may free the block.
    if (!IncrementIfNonZero(weak)) return false;
    if (IncrementIfNonZero(strong)) return true;
    ReleaseWeak();
    return false;
}

void SmartPtrControlBlock::ReleaseStrong() {
    if (strong.fetch_sub(1) == 1) {
        void* p = object.load();
        if (p) {
            destroy(p);
            object.store(nullptr);
        }
    }
    // Dropped last: this weak reference keeps the block alive while destroy runs, even if that
    // releases the last WeakPtr.
    ReleaseWeak();
}

void SmartPtrControlBlock::ReleaseWeak() {
    if (weak.fetch_sub(1) == 1) Free(this);
}

}  // namespace tpk::ut
