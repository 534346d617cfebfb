#pragma once
// The physics library's memory. A crowd's debris is thousands of bodies,
// each with its contact manifold, collision algorithm and broad-phase node,
// walked several times a step; from the general heap they lie scattered
// among everything else the program allocates, on as many small pages as
// they have neighbours, and a crowd twice as large costs more than twice
// as much once their pages no longer fit the processor's address cache.
// Here they come from one reserved range handed out in 2 MB chunks that
// the kernel may back with huge pages: blocks of up to 64 KB from slabs of
// one size class each, larger ones mapped on their own (huge pages from
// 2 MB). Memory of freed blocks is kept for blocks of the same class and
// never returned to the system while the program runs (bounded by the
// peak the physics reached).
//
// The scene's own crowd objects come from a second heap of the same kind.
//
// In address-sanitizer builds both of those take every block from the C
// library instead (BlocksFromCLibrary), each still counted and owned: the
// leak checker knows only the C library's blocks, so a scene object or a
// body left live at exit is reported as a leak, with the stack that
// allocated it, as it would be without the heap. Heaps made by hand keep
// their range in those builds too.
//
// Threads: every call may come from any thread (one lock). Blocks are
// aligned to 16 bytes (AllocateAligned: more). Free accepts any pointer the
// heap or the C library allocated, so blocks the library took before the
// heap was installed go back where they came from. When the range cannot
// be reserved, or is used up, blocks come from the C library (one trace
// line).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pal::physics {

class PhysicsHeap {
public:
    static constexpr size_t kChunkSize = size_t(2) << 20;
    static constexpr size_t kSlabSize = size_t(64) << 10;
    static constexpr size_t kAlignment = 16;
    // Blocks above this size are mapped on their own.
    static constexpr size_t kLargestSlabBlock = kSlabSize;
    // A slab's first block starts this many bytes in, a different number
    // of lines for each of a class's slabs in turn (as far as the slab has
    // room). Slabs start on 64 KB boundaries, which the processor's caches
    // index alike, so without it the blocks at one place in all of a class's
    // slabs share a handful of cache sets: a walk over a crowd's bodies that
    // reads one line of each (their flags, say) thrashes those sets once the
    // crowd has more slabs than the cache has ways.
    static constexpr size_t kColourStep = 64;
    static constexpr size_t kColours = 16;
    static size_t SlabColour(size_t slabOfClass, size_t blockSize);

    struct Stats {
        size_t liveBlocks = 0;      // blocks handed out and not yet freed (all kinds)
        size_t committedBytes = 0;  // chunks of the range made usable
        size_t largeBlocks = 0;     // of the live blocks, those mapped on their own
        size_t fallbackBlocks = 0;  // of the live blocks, those from the C library
    };

    // `reserveBytes` of address space (rounded up to whole chunks); 0
    // reserves nothing and sends every block to the C library.
    explicit PhysicsHeap(size_t reserveBytes);
    // Every block from the C library, counted and owned as the range's are
    // (what the two program heaps do in address-sanitizer builds).
    struct BlocksFromCLibrary {};
    explicit PhysicsHeap(BlocksFromCLibrary);
    // Whether the program's heaps take their blocks from the C library in
    // this build.
    static bool ProgramHeapsUseCLibrary();
    ~PhysicsHeap();
    PhysicsHeap(const PhysicsHeap&) = delete;
    PhysicsHeap& operator=(const PhysicsHeap&) = delete;

    void* Allocate(size_t size);
    // A block aligned to `alignment` (a power of two); up to kColourStep
    // from the slabs, larger from the C library.
    void* AllocateAligned(size_t size, size_t alignment);
    void Free(void* p);
    // Whether the block lies in the heap's range or among its own mappings.
    bool Owns(const void* p) const;
    Stats GetStats() const;

    // The size class of a request: its index and the class's block size.
    static int ClassOf(size_t size);
    static size_t ClassSize(int sizeClass);
    static int ClassCount();

    // The heap every body, shape and world of the physics library
    // allocates from (installed before main; lives as long as the process).
    static PhysicsHeap& Library();
    // The heap of the objects a scene holds by the thousand besides the
    // library's (its scene objects and their bodies), for the same reasons.
    static PhysicsHeap& Objects();

private:
    struct SizeClass {
        void* freeList = nullptr;  // freed blocks, linked through their first word
        char* next = nullptr;      // the class's current slab: next fresh block
        char* end = nullptr;
        size_t slabs = 0;  // slabs the class has taken
    };

    bool InRange(const void* p) const {
        return m_base && static_cast<const char*>(p) >= m_base && static_cast<const char*>(p) < m_base + m_reserved;
    }
    char* NewSlab();
    void* AllocateLarge(size_t size);
    // A block from the C library (aligned beyond kAlignment when asked).
    void* Fallback(size_t size, size_t alignment = kAlignment);
    // A block from the C library that the heap owns (BlocksFromCLibrary).
    void* OwnFromCLibrary(size_t size, size_t alignment);

    mutable std::mutex m_lock;
    char* m_base = nullptr;
    size_t m_reserved = 0;
    size_t m_committed = 0;  // bytes of the range made usable, whole chunks from the base
    size_t m_slabsUsed = 0;  // slabs handed to classes, from the base
    std::vector<SizeClass> m_classes;
    // The class of each slab of the range, for Free (-1: not handed out).
    std::vector<int16_t> m_slabClass;
    // Where the first block of each slab starts, in colour steps.
    std::vector<uint8_t> m_slabColour;
    // Blocks mapped on their own, with their mapped lengths.
    std::unordered_map<const void*, size_t> m_large;
    // Blocks from the C library handed out when the range could not serve.
    std::unordered_set<const void*> m_fallback;
    // With BlocksFromCLibrary: every block the heap handed out, each kept
    // as its address's complement. A plain address here would be a pointer
    // the leak checker finds from the heap (a global), and no block would
    // ever look leaked.
    static uintptr_t Hidden(const void* p) { return ~reinterpret_cast<uintptr_t>(p); }
    bool m_cLibraryBlocks = false;
    std::unordered_set<uintptr_t> m_own;
    // The live blocks; the other figures are read off the range and lists.
    Stats m_stats;
    bool m_fullTraced = false;
};

}  // namespace pal::physics
