#pragma once
// Trace lines of the GPU layer. The layer sits below the base library, so the
// base library's trace sink reaches it through a hook that the graphics layer
// registers (SetTraceHook in Gpu.h); without a hook lines are dropped.
namespace pal::gpu {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pal::gpu
