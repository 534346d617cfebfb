#pragma once
// Asks the processor to bring memory into its cache ahead of use. Walks over
// objects that lie all over the heap call it for the objects a few places
// ahead, so that their misses overlap instead of following one another.
// Only a hint: it reads nothing, never faults, and changes no result.
#include <cstddef>
#include <cstdint>

namespace pal::os {

// Every cache line of [at, at + bytes); nothing when bytes is 0.
inline void FetchLines(const void* at, size_t bytes) {
    if (bytes == 0) return;
    // Address arithmetic on integers: the range may run past the end of a
    // small object, which a fetch may do and a pointer may not.
    const uintptr_t start = reinterpret_cast<uintptr_t>(at);
    for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(reinterpret_cast<const void*>(start + offset));
    __builtin_prefetch(reinterpret_cast<const void*>(start + bytes - 1));
}

}  // namespace pal::os
