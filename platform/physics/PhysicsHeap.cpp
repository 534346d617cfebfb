#include "platform/physics/PhysicsHeap.h"

#include <sys/mman.h>

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/os/TraceLine.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXARA_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXARA_HEAP_ASAN 1
#endif
#endif
#ifdef VEXARA_HEAP_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Freed and fresh blocks are poisoned, so that a use after free inside the
// heap is still reported as one.
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
// The leak checker knows only the C library's blocks and scans only them,
// the stacks and the globals for pointers: memory held by a block of this
// heap alone (a body's shape, a scene object's list) would look leaked. The
// range and every large block are root regions it scans as well (of the
// range, only what is open to reading: the chunks in use).
#define HEAP_ROOT(p, n) __lsan_register_root_region((p), (n))
#define HEAP_UNROOT(p, n) __lsan_unregister_root_region((p), (n))
#else
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#define HEAP_ROOT(p, n) ((void)(p), (void)(n))
#define HEAP_UNROOT(p, n) ((void)(p), (void)(n))
#endif

namespace pal::physics {

namespace {

// Classes of 16 bytes up to 1 KB, then four to each doubling up to 64 KB.
constexpr size_t kFineStep = 16;
constexpr size_t kFineLimit = 1024;
constexpr int kFineClasses = static_cast<int>(kFineLimit / kFineStep);  // 16 .. 1024
constexpr int kSplitsPerDoubling = 4;
constexpr int kDoublings = 6;  // 1 KB .. 64 KB
constexpr int kClassCount = kFineClasses + kSplitsPerDoubling * kDoublings;

// Address space for each of the two heaps: far more than any map's physics
// or scene needs; only what is used is ever backed by memory.
constexpr size_t kReserve = size_t(8) << 30;

size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

}  // namespace

int PhysicsHeap::ClassCount() { return kClassCount; }

size_t PhysicsHeap::SlabColour(size_t slabOfClass, size_t blockSize) {
    if (blockSize >= kSlabSize) return 0;
    const size_t room = (kSlabSize - blockSize) / kColourStep * kColourStep;
    return std::min(slabOfClass % kColours * kColourStep, room);
}

int PhysicsHeap::ClassOf(size_t size) {
    if (size == 0) size = 1;
    if (size <= kFineLimit) return static_cast<int>((size + kFineStep - 1) / kFineStep) - 1;
    if (size > kLargestSlabBlock) return -1;
    int sizeClass = kFineClasses;
    size_t low = kFineLimit;  // the doubling (low, 2 low]
    while (size > low * 2) {
        low *= 2;
        sizeClass += kSplitsPerDoubling;
    }
    const size_t step = low / kSplitsPerDoubling;
    return sizeClass + static_cast<int>((size - low + step - 1) / step) - 1;
}

size_t PhysicsHeap::ClassSize(int sizeClass) {
    if (sizeClass < kFineClasses) return static_cast<size_t>(sizeClass + 1) * kFineStep;
    const int coarse = sizeClass - kFineClasses;
    const size_t low = kFineLimit << (coarse / kSplitsPerDoubling);
    return low + static_cast<size_t>(coarse % kSplitsPerDoubling + 1) * (low / kSplitsPerDoubling);
}

PhysicsHeap::PhysicsHeap(size_t reserveBytes) : m_classes(kClassCount) {
    const size_t reserve = RoundUp(reserveBytes, kChunkSize);
    if (reserve == 0) return;
    // Reserved without access, so it costs no memory and counts against no
    // commit limit; chunks are opened as the slabs reach them. Mapped one
    // chunk larger, so that the range can start on a chunk boundary (huge
    // pages need it).
    void* mapped = mmap(nullptr, reserve + kChunkSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        Trace("physics heap: cannot reserve %zu MB of address space; the physics uses the C library's heap\n",
              reserve >> 20);
        return;
    }
    char* start = static_cast<char*>(mapped);
    char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start), kChunkSize));
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    char* tail = aligned + reserve;
    char* mappedEnd = start + reserve + kChunkSize;
    if (mappedEnd > tail) munmap(tail, static_cast<size_t>(mappedEnd - tail));
    m_base = aligned;
    m_reserved = reserve;
    HEAP_ROOT(m_base, m_reserved);
    m_slabClass.assign(reserve / kSlabSize, -1);
    m_slabColour.assign(reserve / kSlabSize, 0);
}

PhysicsHeap::PhysicsHeap(BlocksFromCLibrary) : m_classes(kClassCount), m_cLibraryBlocks(true) {}

bool PhysicsHeap::ProgramHeapsUseCLibrary() {
#ifdef VEXARA_HEAP_ASAN
    return true;
#else
    return false;
#endif
}

PhysicsHeap::~PhysicsHeap() {
    for (const auto& [p, length] : m_large) {
        HEAP_UNROOT(p, length);
        munmap(const_cast<void*>(p), length);
    }
    if (!m_base) return;
    // The address range goes back to the system clean: whatever is mapped
    // there next is not taken for the heap's freed blocks.
    HEAP_UNPOISON(m_base, m_committed);
    HEAP_UNROOT(m_base, m_reserved);
    munmap(m_base, m_reserved);
}

char* PhysicsHeap::NewSlab() {
    const size_t offset = m_slabsUsed * kSlabSize;
    if (offset + kSlabSize > m_reserved) return nullptr;
    if (offset + kSlabSize > m_committed) {
        char* chunk = m_base + m_committed;
        if (mprotect(chunk, kChunkSize, PROT_READ | PROT_WRITE) != 0) return nullptr;
        // A hint: the kernel may ignore it (huge pages off, or none free).
        madvise(chunk, kChunkSize, MADV_HUGEPAGE);
        HEAP_POISON(chunk, kChunkSize);
        m_committed += kChunkSize;
    }
    ++m_slabsUsed;
    return m_base + offset;
}

void* PhysicsHeap::AllocateLarge(size_t size) {
    const size_t length = RoundUp(size, 4096);
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // A range unmapped while poisoned keeps its poison in the sanitizer's
    // shadow; a fresh mapping starts clean.
    HEAP_UNPOISON(p, length);
    if (length >= kChunkSize) madvise(p, length, MADV_HUGEPAGE);
    m_large.emplace(p, length);
    HEAP_ROOT(p, length);
    return p;
}

void* PhysicsHeap::Fallback(size_t size, size_t alignment) {
    if (size == 0) size = 1;
    void* p = alignment > kAlignment ? std::aligned_alloc(alignment, RoundUp(size, alignment)) : std::malloc(size);
    if (!p) return nullptr;
    m_fallback.insert(p);
    return p;
}

void* PhysicsHeap::OwnFromCLibrary(size_t size, size_t alignment) {
    if (size == 0) size = 1;
    void* p = alignment > kAlignment ? std::aligned_alloc(alignment, RoundUp(size, alignment)) : std::malloc(size);
    if (!p) return nullptr;
    m_own.insert(Hidden(p));
    ++m_stats.liveBlocks;
    return p;
}

void* PhysicsHeap::Allocate(size_t size) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_cLibraryBlocks) return OwnFromCLibrary(size, kAlignment);
    void* block = nullptr;
    const int sizeClass = ClassOf(size);
    if (sizeClass < 0) {
        block = AllocateLarge(size);
    } else if (m_base) {
        SizeClass& c = m_classes[static_cast<size_t>(sizeClass)];
        const size_t blockSize = ClassSize(sizeClass);
        if (c.freeList) {
            block = c.freeList;
            HEAP_UNPOISON(block, sizeof(void*));
            c.freeList = *static_cast<void**>(block);
        } else {
            if (!c.next || blockSize > static_cast<size_t>(c.end - c.next)) {
                char* slab = NewSlab();
                if (slab) {
                    const size_t index = static_cast<size_t>(slab - m_base) / kSlabSize;
                    const size_t colour = SlabColour(c.slabs++, blockSize);
                    m_slabClass[index] = static_cast<int16_t>(sizeClass);
                    m_slabColour[index] = static_cast<uint8_t>(colour / kColourStep);
                    c.next = slab + colour;
                    c.end = slab + kSlabSize;
                } else {
                    c.next = c.end = nullptr;
                }
            }
            if (c.next) {
                block = c.next;
                c.next += blockSize;
            }
        }
        if (block) HEAP_UNPOISON(block, size ? size : 1);
    }
    if (!block) {
        if (m_base && sizeClass >= 0 && !m_fullTraced) {
            m_fullTraced = true;
            Trace("physics heap: its %zu MB are used up; further blocks come from the C library\n", m_reserved >> 20);
        }
        block = Fallback(size);
        if (!block) return nullptr;
    }
    ++m_stats.liveBlocks;
    return block;
}

void* PhysicsHeap::AllocateAligned(size_t size, size_t alignment) {
    if (m_cLibraryBlocks) {
        std::lock_guard<std::mutex> guard(m_lock);
        return OwnFromCLibrary(size, alignment);
    }
    if (alignment <= kAlignment) return Allocate(size);
    if (alignment <= kColourStep) {
        // A class of a multiple of the alignment keeps it: slabs and their
        // colours are multiples of it too.
        const size_t rounded = RoundUp(size ? size : 1, alignment);
        if (ClassOf(rounded) >= 0 && ClassSize(ClassOf(rounded)) % alignment == 0) return Allocate(rounded);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    void* p = Fallback(size, alignment);
    if (p) ++m_stats.liveBlocks;
    return p;
}

void PhysicsHeap::Free(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (InRange(p)) {
        const size_t offset = static_cast<size_t>(static_cast<char*>(p) - m_base);
        const int sizeClass = m_slabClass[offset / kSlabSize];
        const size_t inSlab = offset % kSlabSize;
        const size_t colour = m_slabColour[offset / kSlabSize] * kColourStep;
        if (sizeClass < 0 || inSlab < colour || (inSlab - colour) % ClassSize(sizeClass) != 0) {
            Trace("physics heap: an address that starts none of its blocks was freed; ignored\n");
            return;
        }
        --m_stats.liveBlocks;
        HEAP_UNPOISON(p, sizeof(void*));
        SizeClass& c = m_classes[static_cast<size_t>(sizeClass)];
        *static_cast<void**>(p) = c.freeList;
        c.freeList = p;
        HEAP_POISON(p, ClassSize(sizeClass));
        return;
    }
    if (auto large = m_large.find(p); large != m_large.end()) {
        HEAP_UNROOT(p, large->second);
        munmap(p, large->second);
        --m_stats.liveBlocks;
        m_large.erase(large);
        return;
    }
    if (auto fallback = m_fallback.find(p); fallback != m_fallback.end()) {
        --m_stats.liveBlocks;
        m_fallback.erase(fallback);
    } else if (auto own = m_own.find(Hidden(p)); own != m_own.end()) {
        --m_stats.liveBlocks;
        m_own.erase(own);
    }
    // Ours from the C library, or the library's from before the heap.
    std::free(p);
}

bool PhysicsHeap::Owns(const void* p) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return InRange(p) || m_large.count(p) != 0 || m_own.count(Hidden(p)) != 0;
}

PhysicsHeap::Stats PhysicsHeap::GetStats() const {
    std::lock_guard<std::mutex> guard(m_lock);
    Stats stats = m_stats;
    stats.committedBytes = m_committed;
    stats.largeBlocks = m_large.size();
    stats.fallbackBlocks = m_fallback.size();
    return stats;
}

namespace {

void* LibraryAllocate(size_t size) { return PhysicsHeap::Library().Allocate(size); }
void LibraryFree(void* p) { PhysicsHeap::Library().Free(p); }

}  // namespace

PhysicsHeap& PhysicsHeap::Library() {
    // Never destroyed: the library frees blocks until the process ends.
    static PhysicsHeap* const heap = [] {
        auto* h = ProgramHeapsUseCLibrary() ? new PhysicsHeap(BlocksFromCLibrary{}) : new PhysicsHeap(kReserve);
        btAlignedAllocSetCustom(&LibraryAllocate, &LibraryFree);
        return h;
    }();
    return *heap;
}

PhysicsHeap& PhysicsHeap::Objects() {
    // Never destroyed: objects may outlive static destruction's order.
    static PhysicsHeap* const heap =
        ProgramHeapsUseCLibrary() ? new PhysicsHeap(BlocksFromCLibrary{}) : new PhysicsHeap(kReserve);
    return *heap;
}

namespace {
// Installed before main, while one thread runs: the library's allocation
// hook is a plain global it reads on every allocation.
[[maybe_unused]] const bool g_libraryHeapInstalled = (PhysicsHeap::Library(), true);
}  // namespace

}  // namespace pal::physics
