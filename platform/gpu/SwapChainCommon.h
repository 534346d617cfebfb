#pragma once
// What the backends' swap chains share: the description, the back buffer,
// the fullscreen state with its target output, the operations that only
// read or set them, and the guard of ResizeBuffers. Base is the backend's
// object base over SwapChain. Used by one thread at a time.
#include <cstdint>

#include "platform/gpu/Gpu.h"
#include "platform/os/TraceLine.h"

namespace pal::gpu {

template <typename Base>
class SwapChainCommon : public Base {
public:
    using Base::Base;

    Result GetBuffer(uint32_t index, Texture2D** texture) override {
        if (index != 0 || !texture || !m_buffer) return kErrorInvalidArg;
        *texture = m_buffer.Share();
        return kOk;
    }
    Result SetFullscreenState(bool fullscreen, Output* target) override {
        m_fullscreen = fullscreen;
        m_target = fullscreen ? target : nullptr;
        return kOk;
    }
    Result GetFullscreenState(bool* fullscreen, Output** target) override {
        if (fullscreen) *fullscreen = m_fullscreen;
        if (target) *target = m_target.Share();
        return kOk;
    }
    Result GetDesc(SwapChainDesc* desc) override {
        if (!desc) return kErrorInvalidArg;
        *desc = m_desc;
        desc->Windowed = m_fullscreen ? 0 : 1;
        return kOk;
    }

protected:
    // The first step of ResizeBuffers: false (with a trace line) while
    // anyone else still holds the back buffer, which the resize would pull
    // from under them; otherwise the description takes the request's
    // non-zero values and its flags.
    bool BeginResize(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) {
        if (m_buffer && m_buffer->RefCount() > 1) {
            Trace("SwapChain::ResizeBuffers: refused while the back buffer is still referenced\n");
            return false;
        }
        if (count) m_desc.BufferCount = count;
        if (width) m_desc.BufferDesc.Width = width;
        if (height) m_desc.BufferDesc.Height = height;
        if (format != Format::Unknown) m_desc.BufferDesc.Format = format;
        m_desc.Flags = flags;
        return true;
    }

    SwapChainDesc m_desc;
    Ref<Texture2D> m_buffer;
    Ref<Output> m_target;
    bool m_fullscreen = false;
};

}  // namespace pal::gpu
