#pragma once
// The OpenGL 4.5 core backend of the GPU layer (functions through libepoxy,
// the context from EGL's surfaceless platform). Rendering goes into our own
// back-buffer texture; a swap chain with an output window copies it into
// that SDL window at present, one without a window only finishes
// the frame (offscreen use and tests).
//
// Conventions kept from the engine's side: depth 0..1 and the origin at the
// top left (row 0 of every texture and target is the top row), clockwise
// front faces unless the rasterizer state says otherwise, row-vector
// matrices (the GLSL of our blobs multiplies as the engine's shaders did).
//
// Binding points of the GLSL in our shader blobs (the backend binds by slot
// and does not rename): uniform block binding = constant-buffer slot;
// texture unit = shader-resource slot, sampled with the sampler of the same
// slot; typed buffer views are texture buffers on the same units; structured
// and raw shader-resource views are storage blocks at binding 8 + slot;
// unordered-access views of buffers are storage blocks at binding = slot,
// of textures and typed buffers image units at binding = slot. A slot used
// by several stages holds the pixel stage's binding (the compute stage's for
// dispatches).
//
// Threads: as the GPU layer says; GL calls are made only by the thread that
// holds the context (see Runtime in GlObjects.h).
#include "platform/gpu/Gpu.h"

namespace pal::gpu::gl {

// "gl": chosen automatically where a display exists and GL 4.5 starts.
const BackendEntry& Backend();
// "gl-offscreen": the same device without the display requirement; only
// chosen by name (tests, benchmarks, headless rendering).
const BackendEntry& OffscreenBackend();
// True once a GL 4.5 core context could be made here (tried once).
bool CanStart();

// Turns a swap chain's output window into the SDL_Window* to present into.
// Without a resolver the handle is taken to be that SDL_Window* itself; the
// window layer registers one at start-up when its handles are its own. A
// non-null answer may keep the window from being destroyed until `release`
// is called with the same handle, so a window closed on its own thread never
// goes away under a present on the render thread.
using NativeWindowFn = void* (*)(WindowHandle window);
using NativeWindowReleaseFn = void (*)(WindowHandle window);
void SetNativeWindowResolver(NativeWindowFn resolver, NativeWindowReleaseFn release = nullptr);

}  // namespace pal::gpu::gl
