#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include "platform/os/TraceLine.h"
#include "platform/physics/PhysicsHeap.h"
#include "tests/platform/physics/PhysicsFixtures.h"
#include "tests/support/TestSupport.h"

// Address-sanitizer builds carry the leak checker.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_TEST_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_TEST_LEAKS 1
#endif
#endif
#ifdef HEAP_TEST_LEAKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using pal::physics::PhysicsHeap;
using namespace physicstest;

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    TraceCapture() {
        std::lock_guard<std::mutex> guard(s_lock);
        s_lines.clear();
        m_previous = pal::SetTraceHook(&OnTrace);
    }
    ~TraceCapture() { pal::SetTraceHook(m_previous); }
    bool Saw(const char* text) const {
        std::lock_guard<std::mutex> guard(s_lock);
        return std::any_of(s_lines.begin(), s_lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    static void OnTrace(const char* line) {
        std::lock_guard<std::mutex> guard(s_lock);
        s_lines.emplace_back(line);
    }
    static inline std::mutex s_lock;
    static inline std::vector<std::string> s_lines;
    pal::TraceHook m_previous = nullptr;
};

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % PhysicsHeap::kAlignment == 0; }

// Every byte of the block carries its own pattern; checked before it goes.
void Fill(void* p, size_t size, uint8_t seed) { std::memset(p, seed, size); }
bool Holds(const void* p, size_t size, uint8_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    return std::all_of(bytes, bytes + size, [&](uint8_t b) { return b == seed; });
}

TEST(PhysicsHeapTest, EverySizeGetsTheSmallestClassThatHoldsIt) {
    // The class borders: 16-byte steps to 1 KB, then four to a doubling.
    struct Case {
        size_t size;
        size_t classSize;
    };
    const Case kCases[] = {{0, 16},       {1, 16},       {16, 16},      {17, 32},      {1008, 1008},
                           {1024, 1024},  {1025, 1280},  {1280, 1280},  {1281, 1536}, {2048, 2048},
                           {2049, 2560},  {40000, 40960}, {65536, 65536}};
    for (const Case& c : kCases) {
        const int sizeClass = PhysicsHeap::ClassOf(c.size);
        ASSERT_GE(sizeClass, 0) << c.size;
        EXPECT_EQ(PhysicsHeap::ClassSize(sizeClass), c.classSize) << c.size;
    }
    EXPECT_EQ(PhysicsHeap::ClassOf(65537), -1);  // mapped on its own
    // Every size up to the slab's: its class holds it, the class below does
    // not, and every class size keeps blocks aligned.
    for (size_t size = 1; size <= PhysicsHeap::kLargestSlabBlock; ++size) {
        const int sizeClass = PhysicsHeap::ClassOf(size);
        ASSERT_GE(PhysicsHeap::ClassSize(sizeClass), size);
        if (sizeClass > 0) {
            ASSERT_LT(PhysicsHeap::ClassSize(sizeClass - 1), size);
        }
    }
    for (int c = 0; c < PhysicsHeap::ClassCount(); ++c) EXPECT_EQ(PhysicsHeap::ClassSize(c) % 16, 0u) << c;
    EXPECT_EQ(PhysicsHeap::ClassSize(PhysicsHeap::ClassCount() - 1), PhysicsHeap::kLargestSlabBlock);
}

TEST(PhysicsHeapTest, BlocksAreAlignedApartAndReusedByTheirClass) {
    PhysicsHeap heap(16u << 20);
    const size_t kSizes[] = {1, 16, 17, 100, 620, 1024, 1025, 5000, 65536, 65537, 3u << 20};
    struct Block {
        void* p;
        size_t size;
    };
    std::vector<Block> blocks;
    for (int round = 0; round < 3; ++round)
        for (size_t size : kSizes) {
            void* p = heap.Allocate(size);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned(p)) << size;
            EXPECT_TRUE(heap.Owns(p)) << size;
            Fill(p, size, static_cast<uint8_t>(blocks.size()));
            blocks.push_back({p, size});
        }
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(Holds(blocks[i].p, blocks[i].size, static_cast<uint8_t>(i))) << "block " << i << " overwritten";
    PhysicsHeap::Stats stats = heap.GetStats();
    EXPECT_EQ(stats.liveBlocks, blocks.size());
    EXPECT_EQ(stats.largeBlocks, 6u);  // 65537 and 3 MB, three rounds
    EXPECT_EQ(stats.fallbackBlocks, 0u);
    EXPECT_EQ(stats.committedBytes % PhysicsHeap::kChunkSize, 0u);

    // A freed block serves the next request of its class, the last freed first.
    void* a = blocks[3].p;  // 100 bytes
    void* b = blocks[3 + std::size(kSizes)].p;
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(heap.Allocate(112), b);
    EXPECT_EQ(heap.Allocate(97), a);
    EXPECT_TRUE(Holds(blocks[4].p, blocks[4].size, 4));  // its neighbour untouched

    for (const Block& block : blocks) heap.Free(block.p);
    stats = heap.GetStats();
    EXPECT_EQ(stats.liveBlocks, 0u);
    EXPECT_EQ(stats.largeBlocks, 0u);
}

TEST(PhysicsHeapTest, AUsedUpRangeOrNoneServesFromTheCLibraryAndTakesThoseBack) {
    TraceCapture trace;
    // One chunk: 32 slabs of 64 KB. 40 classes each want a slab.
    PhysicsHeap heap(PhysicsHeap::kChunkSize);
    std::vector<void*> blocks;
    for (int c = 0; c < 40; ++c) {
        void* p = heap.Allocate(PhysicsHeap::ClassSize(c));
        ASSERT_NE(p, nullptr);
        Fill(p, PhysicsHeap::ClassSize(c), static_cast<uint8_t>(c));
        blocks.push_back(p);
    }
    EXPECT_EQ(heap.GetStats().fallbackBlocks, 8u);
    EXPECT_TRUE(trace.Saw("physics heap: its 2 MB are used up"));
    EXPECT_FALSE(heap.Owns(blocks.back()));
    EXPECT_TRUE(heap.Owns(blocks.front()));
    for (int c = 0; c < 40; ++c) EXPECT_TRUE(Holds(blocks[c], PhysicsHeap::ClassSize(c), static_cast<uint8_t>(c))) << c;
    for (void* p : blocks) heap.Free(p);
    EXPECT_EQ(heap.GetStats().liveBlocks, 0u);
    EXPECT_EQ(heap.GetStats().fallbackBlocks, 0u);

    PhysicsHeap none(0);
    void* p = none.Allocate(64);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(none.Owns(p));
    EXPECT_EQ(none.GetStats().fallbackBlocks, 1u);
    none.Free(p);
    EXPECT_EQ(none.GetStats().liveBlocks, 0u);
}

TEST(PhysicsHeapTest, ForeignBlocksGoBackToTheCLibraryAndInnerAddressesAreRefused) {
    TraceCapture trace;
    PhysicsHeap heap(4u << 20);
    // A block the C library gave before the heap was asked.
    heap.Free(std::malloc(48));
    heap.Free(nullptr);
    EXPECT_EQ(heap.GetStats().liveBlocks, 0u);

    char* first = static_cast<char*>(heap.Allocate(64));
    char* second = static_cast<char*>(heap.Allocate(64));
    heap.Free(first + 16);
    EXPECT_TRUE(trace.Saw("an address that starts none of its blocks was freed"));
    EXPECT_EQ(heap.GetStats().liveBlocks, 2u);
    // The refused address went on no free list: the next blocks are new.
    void* third = heap.Allocate(64);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_NE(third, first + 16);
    heap.Free(first);
    heap.Free(second);
    heap.Free(third);
    EXPECT_EQ(heap.GetStats().liveBlocks, 0u);
}

TEST(PhysicsHeapTest, AClassesSlabsStartTheirBlocksAtDifferentLines) {
    // A body's size: the first block of each of the class's slabs, found as
    // the first block at a new slab. The blocks at one place in successive
    // slabs lie on different lines of the 64 KB that the caches index alike.
    TraceCapture trace;
    PhysicsHeap heap(64u << 20);
    constexpr size_t kBody = 744;
    const size_t block = PhysicsHeap::ClassSize(PhysicsHeap::ClassOf(kBody));
    std::vector<char*> blocks;
    std::vector<size_t> firstOffsets;  // of each slab's first block, within the slab
    for (size_t slab = 0; slab < PhysicsHeap::kColours + 2;) {
        char* p = static_cast<char*>(heap.Allocate(kBody));
        ASSERT_NE(p, nullptr);
        const bool newSlab =
            blocks.empty() || reinterpret_cast<uintptr_t>(p) / PhysicsHeap::kSlabSize !=
                                  reinterpret_cast<uintptr_t>(blocks.back()) / PhysicsHeap::kSlabSize;
        if (newSlab) {
            firstOffsets.push_back(reinterpret_cast<uintptr_t>(p) % PhysicsHeap::kSlabSize);
            ++slab;
        } else {
            ASSERT_EQ(p, blocks.back() + block);  // packed within a slab
        }
        blocks.push_back(p);
    }
    for (size_t i = 0; i < firstOffsets.size(); ++i) {
        EXPECT_EQ(firstOffsets[i], i % PhysicsHeap::kColours * PhysicsHeap::kColourStep) << "slab " << i;
        EXPECT_TRUE(Aligned(blocks[0] + firstOffsets[i]));
    }
    // The slab's own start is no block of a slab that starts later.
    char* secondSlabFirst = nullptr;
    for (char* p : blocks)
        if (reinterpret_cast<uintptr_t>(p) % PhysicsHeap::kSlabSize == PhysicsHeap::kColourStep) secondSlabFirst = p;
    ASSERT_NE(secondSlabFirst, nullptr);
    heap.Free(secondSlabFirst - PhysicsHeap::kColourStep);
    EXPECT_TRUE(trace.Saw("an address that starts none of its blocks was freed"));
    // Every block goes back and serves its class again.
    for (char* p : blocks) heap.Free(p);
    EXPECT_EQ(heap.GetStats().liveBlocks, 0u);
    EXPECT_EQ(heap.Allocate(kBody), blocks.back());
    // A slab starts its block as far in as it has room for (in whole lines).
    EXPECT_EQ(PhysicsHeap::SlabColour(5, PhysicsHeap::kSlabSize), 0u);
    EXPECT_EQ(PhysicsHeap::SlabColour(5, PhysicsHeap::kSlabSize - 32), 0u);
    EXPECT_EQ(PhysicsHeap::SlabColour(5, PhysicsHeap::kSlabSize - 100), 64u);
    EXPECT_EQ(PhysicsHeap::SlabColour(5, PhysicsHeap::kSlabSize - 200), 192u);
    EXPECT_EQ(PhysicsHeap::SlabColour(5, PhysicsHeap::kSlabSize / 2), 320u);
    EXPECT_EQ(PhysicsHeap::SlabColour(PhysicsHeap::kColours + 1, 64), PhysicsHeap::kColourStep);
}

TEST(PhysicsHeapTest, AlignedBlocksKeepTheirAlignmentInEverySlab) {
    // Up to a line from the slabs, whatever a slab's colour; beyond it from
    // the C library, and every block goes back.
    PhysicsHeap heap(64u << 20);
    std::vector<void*> blocks;
    for (size_t alignment : {16u, 32u, 64u, 128u, 4096u})
        for (size_t size : {1u, 40u, 700u, 744u, 1500u, 5000u})
            for (int i = 0; i < 200; ++i) {
                void* p = heap.AllocateAligned(size, alignment);
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << size << " at " << alignment;
                EXPECT_EQ(heap.Owns(p), alignment <= PhysicsHeap::kColourStep) << size << " at " << alignment;
                Fill(p, size, static_cast<uint8_t>(i));
                blocks.push_back(p);
            }
    EXPECT_EQ(heap.GetStats().liveBlocks, blocks.size());
    for (void* p : blocks) heap.Free(p);
    EXPECT_EQ(heap.GetStats().liveBlocks, 0u);
    EXPECT_EQ(heap.GetStats().fallbackBlocks, 0u);
}

TEST(PhysicsHeapTest, ThreadsAllocatingAndFreingAtOnceKeepEveryBlockTheirOwn) {
    PhysicsHeap heap(64u << 20);
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&heap, &damaged, t] {
            struct Block {
                void* p;
                size_t size;
                uint8_t seed;
            };
            std::vector<Block> live;
            uint32_t random = 2463534242u + static_cast<uint32_t>(t);
            for (int round = 0; round < kRounds; ++round) {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                if (live.size() < 64 && (random & 3) != 0) {
                    const size_t size = 1 + random % 3000;
                    const auto seed = static_cast<uint8_t>(t * 64 + round);
                    void* p = heap.Allocate(size);
                    Fill(p, size, seed);
                    live.push_back({p, size, seed});
                } else if (!live.empty()) {
                    const Block block = live[random % live.size()];
                    if (!Holds(block.p, block.size, block.seed)) ++damaged;
                    heap.Free(block.p);
                    live.erase(std::find_if(live.begin(), live.end(), [&](const Block& b) { return b.p == block.p; }));
                }
            }
            for (const Block& block : live) {
                if (!Holds(block.p, block.size, block.seed)) ++damaged;
                heap.Free(block.p);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(heap.GetStats().liveBlocks, 0u);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_TEST_LSAN 1
#endif
#endif
#ifdef HEAP_TEST_LSAN
// Out of line, so that no frame still live keeps the C library's block.
__attribute__((noinline)) void KeepOnlyIn(void** slot, size_t size) { *slot = std::malloc(size); }

TEST(PhysicsHeapTest, WhatOnlyALiveBlockPointsAtIsNoLeak) {
    PhysicsHeap heap(PhysicsHeap::kChunkSize);
    for (size_t size : {size_t(64), PhysicsHeap::kLargestSlabBlock * 2}) {
        SCOPED_TRACE(size);
        void** block = static_cast<void**>(heap.Allocate(size));
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(heap.Owns(block));
        KeepOnlyIn(block, 48);
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
        std::free(*block);
        heap.Free(block);
    }
}
#endif

TEST(PhysicsHeapTest, AWorldsBodiesLiveInTheLibraryHeapAndAllGoBackWithIt) {
    PhysicsHeap& library = PhysicsHeap::Library();
    Ref<Shape> sphere = CreateSphereShape(0.25f);
    Ref<Shape> floor = CreateBoxShape({20.0f, 0.5f, 20.0f, 0.0f});
    const size_t before = library.GetStats().liveBlocks;
    {
        Ref<World> world = MakeWorld(-9.8f);
        Ref<RigidBody> ground = MakeBody(floor.Get(), MotionType::Fixed, {0.0f, -0.5f, 0.0f, 1.0f}, 1.0f, 0);
        world->AddEntity(ground.Get());
        std::vector<Ref<RigidBody>> balls;
        for (int i = 0; i < 100; ++i) {
            balls.push_back(MakeBody(sphere.Get(), MotionType::SphereInertia,
                                     {static_cast<float>(i % 10), 0.3f + 0.6f * static_cast<float>(i / 10), 0.0f, 1.0f},
                                     1.0f, 0));
            world->AddEntity(balls.back().Get());
        }
        for (int step = 0; step < 30; ++step) world->Step(1.0f / 60.0f);
        EXPECT_GT(world->GetContactManifoldCount(), 0);
        // The bodies, their broad-phase nodes, pairs and manifolds; our
        // bodies themselves in the heap of the scene's crowd objects.
        EXPECT_GE(library.GetStats().liveBlocks, before + 100);
        EXPECT_FALSE(library.Owns(balls[1].Get()));
        EXPECT_TRUE(PhysicsHeap::Objects().Owns(balls[1].Get()));
        for (int i = 0; i < 100; i += 2) world->RemoveEntity(balls[static_cast<size_t>(i)].Get());
        for (int step = 0; step < 30; ++step) world->Step(1.0f / 60.0f);
    }
    EXPECT_EQ(library.GetStats().liveBlocks, before);
    EXPECT_EQ(library.GetStats().fallbackBlocks, 0u);
}

#ifdef HEAP_TEST_LEAKS
// Stores a fresh C-library block in the slot, so that no copy of its address
// is left in this test's own frame.
[[gnu::noinline]] void HoldInSlot(void** slot, size_t size) {
    *slot = std::malloc(size);
    std::memset(*slot, 0x5A, size);
}
// Overwrites the stack below the caller, where the helper's copies were.
[[gnu::noinline]] void ScrubStack() {
    volatile char scratch[4096];
    for (char& c : const_cast<char(&)[4096]>(scratch)) c = 0;
}

// The only trace of a leaked block: its address's complement, which the
// leak checker does not take for a pointer.
uintptr_t g_hiddenBlock = 0;

// A scene object's block of the program's objects heap holding a C-library
// block, then dropped, on a thread of its own: once it has ended, no stack
// or register of it can hold the block's address still. Out of line, so
// that its name stands in the stack the report gives.
[[gnu::noinline]] void LeakAnObjectsHeapBlock() {
    auto** block = static_cast<void**>(PhysicsHeap::Objects().Allocate(64));
    std::memset(block, 0, 64);
    HoldInSlot(block, 100);
    g_hiddenBlock = ~reinterpret_cast<uintptr_t>(block);
}

// The leak check's report, taken from the standard error it writes to.
std::string LeakReport(int* leaks) {
    std::fflush(stderr);
    testsupport::TempDir dir;
    const std::string path = dir.File("report");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = ::dup(2);
    if (file < 0 || saved < 0 || ::dup2(file, 2) < 0) {
        *leaks = -1;
        return "the standard error could not be sent to " + path;
    }
    *leaks = __lsan_do_recoverable_leak_check();
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A block of the program's objects heap that nothing points at is a leak
// like any other: the checker reports it, what it holds beside it, and the
// stack that allocated it. Once freed, nothing is reported.
TEST(PhysicsHeapTest, ABlockOfTheObjectsHeapLeftLiveIsReportedWithItsStack) {
    ASSERT_TRUE(PhysicsHeap::ProgramHeapsUseCLibrary());
    std::thread(&LeakAnObjectsHeapBlock).join();
    int leaks = 0;
    const std::string report = LeakReport(&leaks);
    EXPECT_NE(leaks, 0) << report;
    EXPECT_NE(report.find("Direct leak of 64 byte(s) in 1 object(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("Indirect leak of 100 byte(s) in 1 object(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("LeakAnObjectsHeapBlock"), std::string::npos) << report;
    EXPECT_NE(report.find("PhysicsHeap::Allocate"), std::string::npos) << report;
    auto** block = reinterpret_cast<void**>(~g_hiddenBlock);
    EXPECT_TRUE(PhysicsHeap::Objects().Owns(block));
    std::free(*block);
    PhysicsHeap::Objects().Free(block);
    EXPECT_FALSE(PhysicsHeap::Objects().Owns(block));
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

// Memory that only a block of the heap holds, a slab's or a large one's, is
// not reported by the leak checker: it scans the heap as it scans the C
// library's blocks.
TEST(PhysicsHeapTest, TheLeakCheckerSeesWhatTheHeapsBlocksHold) {
    PhysicsHeap heap(PhysicsHeap::kChunkSize * 2);
    auto** small = static_cast<void**>(heap.Allocate(64));
    auto** large = static_cast<void**>(heap.Allocate(PhysicsHeap::kLargestSlabBlock * 2));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    HoldInSlot(small, 100);
    HoldInSlot(large, 200);
    ScrubStack();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    std::free(*small);
    std::free(*large);
    heap.Free(small);
    heap.Free(large);
}
#endif

}  // namespace
