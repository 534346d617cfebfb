/*
 * Chooses a GPU backend from a fixed table and forwards device creation to it, next to helpers
 * that size pixel formats by number. CreateDevice asks GetSelectedBackend, which prefers a choice
 * stored by SelectBackend, then the environment, then table order. The stored choice sits behind a
 * mutex, while the abandon flag and drop counter are lone atomics that share no lock with it.
 */
#include "platform/gpu/Gpu.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gpu/NullGpu.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/os/TraceLine.h"

namespace pal::gpu {
namespace {

// The backend table in order of preference. A backend that draws for real
// adds its row before "null", so that automatic selection prefers it where
// it is supported.
const BackendEntry* BackendTable(uint32_t* count) {
    // Built once on first use and kept until exit, so entry pointers, including the stored
    // selection, stay valid. Automatic choice reaches the last row only when both rows before it
    // report no support.
    static const BackendEntry table[] = {gl::Backend(), null::Backend(), gl::OffscreenBackend()};
    *count = sizeof(table) / sizeof(table[0]);
    return table;
}

std::mutex g_selectionMutex;
// Guarded by g_selectionMutex; null means automatic choice.
const BackendEntry* g_selected = nullptr;
std::atomic<bool> g_abandoned{false};
std::atomic<uint64_t> g_dropped{0};
// An atomic built on a lock could deadlock if a handler interrupted the thread holding that lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "set from signal handlers");

}  // namespace

// Relaxed order is enough because no other data is published through the flag; a drawing thread
// may notice the change slightly late.
void AbandonDrawing(bool abandoned) { g_abandoned.store(abandoned, std::memory_order_relaxed); }
bool IsDrawingAbandoned() { return g_abandoned.load(std::memory_order_relaxed); }
void CountDroppedDraw() { g_dropped.fetch_add(1, std::memory_order_relaxed); }
uint64_t DroppedDraws() { return g_dropped.load(std::memory_order_relaxed); }

// The tests form a ladder: each upper bound relies on the lower ranges having returned already, so
// their order matters. Format 107 matches none of the special cases and ends at the last range
// with 32.
uint32_t FormatBitsPerPixel(Format format) {
    const uint32_t f = static_cast<uint32_t>(format);
    if (f >= 1 && f <= 4) return 128;
    // Zero also lands here and gets 0 bits.
    if (f <= 8) return f ? 96 : 0;
    if (f <= 22) return 64;
    if (f <= 47) return 32;
    if (f <= 59) return 16;
    if (f <= 65) return 8;
    if (f == 66) return 1;
    if (f <= 69) return 32;
    if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 4;
    if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99)) return 8;
    if (f == 85 || f == 86) return 16;
    if (f <= 93) return 32;
    if (f == 103 || f == 106 || f == 110) return 12;
    if (f == 104 || f == 105) return 24;
    if (f == 102 || f == 108 || f == 109) return 64;
    if (f >= 111 && f <= 113) return 8;
    if (f == 114 || f == 115) return 16;
    if (f <= 115) return 32;  // the remaining packed video formats
    return 0;
}

bool IsBlockFormat(Format format) {
    const uint32_t f = static_cast<uint32_t>(format);
    return (f >= 70 && f <= 84) || (f >= 94 && f <= 99);
}

bool IsPackedPairFormat(Format format) {
    const uint32_t f = static_cast<uint32_t>(format);
    return f == 68 || f == 69 || f == 107 || f == 108 || f == 109;
}

// Bytes of one addressable element: a whole block for block formats, a pair of pixels for packed
// pairs, otherwise one pixel.
uint32_t FormatBytes(Format format) {
    const uint32_t f = static_cast<uint32_t>(format);
    // A block covers 4x4 pixels, so 4 bits per pixel gives 16 * 4 / 8 = 8 bytes, and 8 bits gives
    // 16.
    if (IsBlockFormat(format)) return FormatBitsPerPixel(format) == 4 ? 8 : 16;
    if (IsPackedPairFormat(format)) return f >= 108 ? 8 : 4;
    const uint32_t bits = FormatBitsPerPixel(format);
    // Planar video formats and the 1-bit format have no whole-byte element.
    if ((f >= 103 && f <= 106) || f == 110 || bits % 8) return 0;
    return bits / 8;
}

const BackendEntry* GetBackends(uint32_t* count) { return BackendTable(count); }

const BackendEntry* FindBackend(const char* name) {
    if (!name) return nullptr;
    uint32_t count = 0;
    const BackendEntry* table = BackendTable(&count);
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

bool SelectBackend(const char* name) {
    std::lock_guard<std::mutex> lock(g_selectionMutex);
    if (!name) {
        g_selected = nullptr;
        return true;
    }
    // A failed request leaves the earlier selection in place. The mutex is not recursive, so
    // supported() must not call back into the selection functions.
    const BackendEntry* entry = FindBackend(name);
    if (!entry || !entry->supported()) {
        Trace("gpu::SelectBackend: no supported backend \"%s\"\n", name);
        return false;
    }
    g_selected = entry;
    return true;
}

const BackendEntry* GetSelectedBackend() {
    std::lock_guard<std::mutex> lock(g_selectionMutex);
    if (g_selected) return g_selected;
    // Read again on each call and never stored; an unusable name is traced, then the table order
    // decides.
    if (const char* wanted = std::getenv("VEXARA_GPU"); wanted && *wanted) {
        const BackendEntry* entry = FindBackend(wanted);
        if (entry && entry->supported()) return entry;
        Trace("gpu::GetSelectedBackend: VEXARA_GPU names no supported backend \"%s\"\n", wanted);
    }
    uint32_t count = 0;
    const BackendEntry* table = BackendTable(&count);
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].supported()) return &table[i];
    return nullptr;
}

Result CreateDevice(DriverType type, const FeatureLevel* levels, uint32_t levelCount, Device** device,
                    FeatureLevel* level, Context** context) {
    const BackendEntry* entry = GetSelectedBackend();
    if (!entry) {
        Trace("gpu::CreateDevice: no backend\n");
        return kErrorUnsupported;
    }
    // The selection lock is already released here, so a slow device creation does not block other
    // callers.
    return entry->create(type, levels, levelCount, device, level, context);
}

}  // namespace pal::gpu
