#pragma once
// Stateless allocator of 16-byte aligned storage, the storage of every
// tpk::ut::Buffer. Any thread.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tpk {

constexpr size_t kStorageAlignment = 16;

inline void* AlignedMalloc(size_t bytes) {
    if (bytes == 0) bytes = kStorageAlignment;
    size_t rounded = (bytes + kStorageAlignment - 1) & ~(kStorageAlignment - 1);
    if (rounded < bytes) return nullptr;
    return std::aligned_alloc(kStorageAlignment, rounded);
}
inline void AlignedFree(void* p) { std::free(p); }

template <typename T>
struct Allocator {
    using value_type = T;
    T* Allocate(size_t count) { return static_cast<T*>(AlignedMalloc(count * sizeof(T))); }
    void Deallocate(T* p) { AlignedFree(p); }
};

}  // namespace tpk
