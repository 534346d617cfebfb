/*
 * Shows the OpenGL backend's frames in an SDL window by way of main memory: the back buffer is an
 * ordinary texture that Present reads back and blits into the window's surface. NewSwapChain
 * checks the descriptor, builds the chain and makes its buffer; ResizeBuffers replaces the buffer
 * through the same MakeBuffer. Code that needs the window opens a WindowAccess, which asks the
 * process-wide resolver or, without one, takes the handle itself as the SDL window. Of the calls
 * here, Present is the one that enters the GL context, and it hands the context back before
 * returning.
 */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <mutex>

#include "platform/gpu/SwapChainCommon.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/gpu/gl/GlObjects.h"
#include "platform/os/TraceLine.h"

namespace pal::gpu::gl {
namespace {

// A null resolve means that the handle already is an SDL_Window pointer; a null release means that
// nothing is given back after use.
struct Resolver {
    NativeWindowFn resolve = nullptr;
    NativeWindowReleaseFn release = nullptr;
};
std::mutex g_resolverMutex;
Resolver g_resolver;

// The output window for the length of one use: what the resolver hands out
// stays alive until the scope ends.
class WindowAccess {
public:
    // The resolver is copied under the lock and called outside it, so a slow resolver does not
    // block SetNativeWindowResolver. The copy also lets the destructor pair release with the
    // resolve that was used, even if the global pair has changed since.
    explicit WindowAccess(WindowHandle handle) : m_handle(handle) {
        if (!handle) return;
        {
            std::lock_guard<std::mutex> lock(g_resolverMutex);
            m_resolver = g_resolver;
        }
        m_window = static_cast<SDL_Window*>(m_resolver.resolve ? m_resolver.resolve(handle) : handle);
    }
    ~WindowAccess() {
        if (m_window && m_resolver.resolve && m_resolver.release) m_resolver.release(m_handle);
    }
    WindowAccess(const WindowAccess&) = delete;
    WindowAccess& operator=(const WindowAccess&) = delete;
    SDL_Window* Get() const { return m_window; }

private:
    WindowHandle m_handle;
    Resolver m_resolver;
    SDL_Window* m_window = nullptr;
};

// The swap chain: our own back-buffer texture, copied into the SDL window's
// surface at present (nothing to copy without a window). The window layer
// applies visible window changes; the fullscreen state here is what the
// device asked for. Used by one thread at a time.
class GlSwapChain final : public SwapChainCommon<SwapChain>, public Native {
public:
    GlSwapChain(Runtime* runtime, Device* device, const SwapChainDesc& desc) : Native(runtime), m_device(device) {
        m_desc = desc;
        m_fullscreen = desc.Windowed == 0;
    }

    // Creates the back-buffer texture, filling in a missing size first. If either dimension is 0,
    // both come from the window: 0x720 with an 800x600 window gives 800x600. The result is kept in
    // m_desc.
    bool MakeBuffer() {
        WindowAccess access(m_desc.OutputWindow);
        SDL_Window* window = access.Get();
        if ((m_desc.BufferDesc.Width == 0 || m_desc.BufferDesc.Height == 0) && window) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            // w and h stay 0 when SDL cannot report a size, so each is raised to at least 1.
            m_desc.BufferDesc.Width = static_cast<uint32_t>(std::max(w, 1));
            m_desc.BufferDesc.Height = static_cast<uint32_t>(std::max(h, 1));
        }
        Texture2DDesc td;
        td.Width = m_desc.BufferDesc.Width;
        td.Height = m_desc.BufferDesc.Height;
        td.MipLevels = 1;
        td.ArraySize = 1;
        td.Format = m_desc.BufferDesc.Format;
        td.SampleDesc = m_desc.SampleDesc;
        if (td.SampleDesc.Count == 0) td.SampleDesc.Count = 1;
        td.BindFlags = kBindRenderTarget | kBindShaderResource;
        Texture2D* texture = nullptr;
        if (Failed(m_device->CreateTexture2D(td, nullptr, &texture)) || !texture) {
            Trace("gl: swap chain back buffer %ux%u (format %u, %u samples) refused\n", td.Width, td.Height,
                  static_cast<uint32_t>(td.Format), td.SampleDesc.Count);
            return false;
        }
        m_buffer.Attach(texture);
        return true;
    }

    // Both arguments are ignored. A frame that cannot be copied to the window is skipped and the
    // call still returns kOk; it fails only when the context is refused.
    Result Present(uint32_t, uint32_t) override {
        CurrentScope scope(Rt(), "Present");
        if (!scope) return kErrorFail;
        if (m_desc.OutputWindow) CopyToWindow();
        glFlush();
        // Lets another thread (the main thread while the render thread is
        // idle) use the context between frames.
        Rt().HandBack();
        return kOk;
    }

    // The old descriptor is saved before BeginResize. If the new buffer cannot be made, descriptor
    // and buffer are restored together so that they still match.
    Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) override {
        const SwapChainDesc old = m_desc;
        if (!BeginResize(count, width, height, format, flags)) return kErrorFail;
        Ref<Texture2D> previous = m_buffer;
        m_buffer.Reset();
        if (!MakeBuffer()) {
            m_desc = old;
            m_buffer = previous;
            return kErrorInvalidArg;
        }
        return kOk;
    }
    Result ResizeTarget(const ModeDesc& mode) override {
        if (mode.Width == 0 || mode.Height == 0) return kErrorInvalidArg;
        return kOk;
    }
    Result GetContainingOutput(Output** output) override {
        if (!output) return kErrorInvalidArg;
        *output = nullptr;
        Adapter* adapter = nullptr;
        if (Failed(m_device->GetAdapter(&adapter)) || !adapter) return kErrorUnsupported;
        int index = 0;
        {
            WindowAccess access(m_desc.OutputWindow);
            // SDL returns a negative index on failure; display 0 is used then, as it is without a
            // window.
            if (SDL_Window* window = access.Get()) index = std::max(0, SDL_GetWindowDisplayIndex(window));
        }
        const Result r = adapter->EnumOutputs(static_cast<uint32_t>(index), output);
        adapter->Release();
        return Succeeded(r) ? kOk : kErrorUnsupported;
    }

private:
    // Needs the context current, which Present sees to. m_pixels is a member so that its memory is
    // reused from frame to frame.
    void CopyToWindow() {
        WindowAccess access(m_desc.OutputWindow);
        SDL_Window* window = access.Get();
        TextureCore* core = m_buffer ? CoreOf(m_buffer.Get()) : nullptr;
        if (!window || !core || !core->Realize(Rt())) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) {
            if (!m_warned) Trace("gl: the window has no surface to present into: %s\n", SDL_GetError());
            m_warned = true;
            return;
        }
        const GLsizei w = static_cast<GLsizei>(core->width), h = static_cast<GLsizei>(core->height);
        GLuint source = core->name;
        GLuint resolved = 0;
        if (core->samples > 1) {
            // Multisampled back buffers are resolved into a plain texture first.
            glCreateTextures(GL_TEXTURE_2D, 1, &resolved);
            glTextureStorage2D(resolved, 1, GL_RGBA8, w, h);
            GLuint fbo[2] = {};
            glCreateFramebuffers(2, fbo);
            glNamedFramebufferTexture(fbo[0], GL_COLOR_ATTACHMENT0, core->name, 0);
            glNamedFramebufferTexture(fbo[1], GL_COLOR_ATTACHMENT0, resolved, 0);
            // A scissor rectangle left on by earlier drawing would clip the blit.
            glDisable(GL_SCISSOR_TEST);
            glBlitNamedFramebuffer(fbo[0], fbo[1], 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glDeleteFramebuffers(2, fbo);
            source = resolved;
        }
        // Four bytes per pixel, widened to size_t before multiplying: 1920x1080 takes 8294400
        // bytes.
        m_pixels.resize(static_cast<size_t>(w) * h * 4);
        glGetTextureImage(source, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(m_pixels.size()),
                          m_pixels.data());
        if (resolved) glDeleteTextures(1, &resolved);
        // ABGR8888 is named from the high bits down, so on a little-endian machine it matches the
        // R, G, B, A bytes read above. The surface borrows m_pixels, which must stay unchanged
        // until SDL_FreeSurface.
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(m_pixels.data(), w, h, 32, w * 4,
                                                                SDL_PIXELFORMAT_ABGR8888);
        if (!frame) return;
        // SDL blends surfaces that have an alpha channel by default, which would mix old window
        // contents into the frame.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_Rect dest{0, 0, surface->w, surface->h};
        if (surface->w == w && surface->h == h)
            SDL_BlitSurface(frame, nullptr, surface, nullptr);
        else
            SDL_BlitScaled(frame, nullptr, surface, &dest);
        SDL_FreeSurface(frame);
        SDL_UpdateWindowSurface(window);
    }

    Ref<Device> m_device;
    bool m_warned = false;
    std::vector<uint8_t> m_pixels;
};

}  // namespace

// Replaces both functions under one lock, so a WindowAccess cannot pick up half of each pair.
void SetNativeWindowResolver(NativeWindowFn resolver, NativeWindowReleaseFn release) {
    std::lock_guard<std::mutex> lock(g_resolverMutex);
    g_resolver = Resolver{resolver, release};
}

// Refuses up front only when format, width and window are all missing. *swapChain is written on
// success only.
Result NewSwapChain(Runtime* runtime, Device* device, const SwapChainDesc& desc, SwapChain** swapChain) {
    if (desc.BufferDesc.Format == Format::Unknown && desc.BufferDesc.Width == 0 && !desc.OutputWindow) {
        Trace("gl: CreateSwapChain without a size, a format or a window\n");
        return kErrorInvalidArg;
    }
    if (desc.OutputWindow) {
        // The window's surface must be plain memory: an accelerated surface
        // would make its own GL context current on the thread that holds ours.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    auto* chain = new GlSwapChain(runtime, device, desc);
    if (!chain->MakeBuffer()) {
        static_cast<Object*>(chain)->Release();
        return kErrorInvalidArg;
    }
    *swapChain = chain;
    return kOk;
}

}  // namespace pal::gpu::gl
