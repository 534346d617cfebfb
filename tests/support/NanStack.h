#pragma once
// Runs work on a thread whose stack starts filled with NaN (every byte 0xFF)
// and lies where the low 32 bits of every address, read as a float, are not
// a number (0xFF800000 and up). A slot that a call reads uninitialised then
// holds NaN whether it was never written or holds a stack address left
// behind, as it does in about one run in 256 under address-space
// randomisation: a test that runs a step here shows at once what the
// program shows rarely. False when no such place could be mapped (the
// caller skips).
#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace testsupport {

inline bool RunOnNanStack(const std::function<void()>& work) {
    // Within one 8 MB window whose low words all start 0xFF8..0xFFF.
    constexpr size_t kSize = size_t{4} << 20;
    void* stack = nullptr;
    for (uintptr_t high = 0x7e0000000000; high < 0x7e4000000000 && !stack; high += uintptr_t{1} << 32) {
        void* want = reinterpret_cast<void*>(high + 0xFF800000u);
        void* got = ::mmap(want, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE,
                           -1, 0);
        if (got == want) stack = got;
        else if (got != MAP_FAILED) ::munmap(got, kSize);
    }
    if (!stack) return false;
    std::memset(stack, 0xFF, kSize);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, kSize);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0;
    if (started) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ::munmap(stack, kSize);
    return started;
}

}  // namespace testsupport
