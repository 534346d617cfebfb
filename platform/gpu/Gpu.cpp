#include "platform/gpu/Gpu.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gpu/GpuTrace.h"
#include "platform/gpu/NullGpu.h"

namespace platform::gpu {
namespace {

// The backend table in order of preference. A backend that draws for real
// adds its row before "null", so that automatic selection prefers it where
// it is supported.
const BackendEntry* Table(uint32_t* count) {
    static const BackendEntry table[] = {null::Backend()};
    *count = sizeof(table) / sizeof(table[0]);
    return table;
}

std::mutex g_selectionMutex;
const BackendEntry* g_selected = nullptr;
std::atomic<TraceHook> g_traceHook{nullptr};

}  // namespace

void SetTraceHook(TraceHook hook) { g_traceHook.store(hook); }

void Trace(const char* format, ...) {
    TraceHook hook = g_traceHook.load();
    if (!hook) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    hook(line);
}

uint32_t FormatBytes(Format format) {
    switch (format) {
        case Format::R32G32B32A32_Typeless:
        case Format::R32G32B32A32_Float:
        case Format::R32G32B32A32_Uint: return 16;
        case Format::R32G32B32_Float: return 12;
        case Format::R16G16B16A16_Typeless:
        case Format::R16G16B16A16_Float:
        case Format::R16G16B16A16_Unorm:
        case Format::R16G16B16A16_Uint:
        case Format::R16G16B16A16_Snorm:
        case Format::R16G16B16A16_Sint:
        case Format::R32G32_Float: return 8;
        case Format::R10G10B10A2_Unorm:
        case Format::R11G11B10_Float:
        case Format::R8G8B8A8_Typeless:
        case Format::R8G8B8A8_Unorm:
        case Format::R8G8B8A8_Unorm_Srgb:
        case Format::R8G8B8A8_Uint:
        case Format::R8G8B8A8_Snorm:
        case Format::R8G8B8A8_Sint:
        case Format::R16G16_Typeless:
        case Format::R16G16_Float:
        case Format::R16G16_Unorm:
        case Format::R16G16_Snorm:
        case Format::R32_Typeless:
        case Format::D32_Float:
        case Format::R32_Float:
        case Format::R32_Uint:
        case Format::R32_Sint:
        case Format::R24G8_Typeless:
        case Format::D24_Unorm_S8_Uint:
        case Format::R24_Unorm_X8_Typeless:
        case Format::B8G8R8A8_Unorm:
        case Format::B8G8R8X8_Unorm:
        case Format::B8G8R8A8_Unorm_Srgb: return 4;
        case Format::R8G8_Unorm:
        case Format::R16_Typeless:
        case Format::R16_Float:
        case Format::D16_Unorm:
        case Format::R16_Unorm:
        case Format::R16_Uint:
        case Format::B5G6R5_Unorm:
        case Format::B5G5R5A1_Unorm: return 2;
        case Format::R8_Unorm:
        case Format::A8_Unorm: return 1;
        case Format::BC1_Unorm:
        case Format::BC1_Unorm_Srgb:
        case Format::BC4_Unorm: return 8;
        case Format::BC2_Unorm:
        case Format::BC2_Unorm_Srgb:
        case Format::BC3_Unorm:
        case Format::BC3_Unorm_Srgb:
        case Format::BC5_Unorm:
        case Format::BC7_Unorm:
        case Format::BC7_Unorm_Srgb: return 16;
        case Format::Unknown: return 0;
    }
    return 0;
}

bool IsBlockFormat(Format format) {
    switch (format) {
        case Format::BC1_Unorm:
        case Format::BC1_Unorm_Srgb:
        case Format::BC2_Unorm:
        case Format::BC2_Unorm_Srgb:
        case Format::BC3_Unorm:
        case Format::BC3_Unorm_Srgb:
        case Format::BC4_Unorm:
        case Format::BC5_Unorm:
        case Format::BC7_Unorm:
        case Format::BC7_Unorm_Srgb: return true;
        default: return false;
    }
}

const BackendEntry* GetBackends(uint32_t* count) { return Table(count); }

const BackendEntry* FindBackend(const char* name) {
    if (!name) return nullptr;
    uint32_t count = 0;
    const BackendEntry* table = Table(&count);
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
    if (const char* wanted = std::getenv("VEXARA_GPU"); wanted && *wanted) {
        const BackendEntry* entry = FindBackend(wanted);
        if (entry && entry->supported()) return entry;
        Trace("gpu::GetSelectedBackend: VEXARA_GPU names no supported backend \"%s\"\n", wanted);
    }
    uint32_t count = 0;
    const BackendEntry* table = Table(&count);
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
    return entry->create(type, levels, levelCount, device, level, context);
}

}  // namespace platform::gpu
