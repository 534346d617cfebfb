#pragma once
// Textures of the graphics layer. A texture object never owns native
// interfaces itself: it shares a TextureResource record (the native texture,
// its views and its size) through a strong handle, so copies are cheap and
// replacing the record's interfaces (texture streaming) changes every copy;
// the record is given up through the device's deferred destruction because
// the render thread may still draw with it. Texture arrays with per-slice
// views also share a TextureResourceArray with one record per slice.
//
// Threads: creation may run on any thread (device creation calls are
// free-threaded); one owner uses a texture object at a time; Release and the
// destructor may run on any thread. Sizes are in texels.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {

class Device;

// The shared record of one texture (or of one slice of an array, whose
// resource is then empty). Copying adds a reference to each interface; the
// views go before the texture they view.
class TextureResource {
public:
    enum class TargetKind : uint8_t { None, RenderTarget, DepthStencil };

    TextureResource() = default;
    TextureResource(const TextureResource&) = default;
    TextureResource& operator=(const TextureResource&) = default;
    ~TextureResource() { Clear(); }
    void Clear();

    pal::gpu::RenderTargetView* RenderTargetView() const;
    pal::gpu::DepthStencilView* DepthStencilView() const;

    pal::gpu::Ref<pal::gpu::Resource> resource;
    // The render-target or depth-stencil view the texture was created with.
    pal::gpu::Ref<pal::gpu::View> targetView;
    TargetKind targetKind = TargetKind::None;
    pal::gpu::Ref<pal::gpu::ShaderResourceView> shaderView;
    pal::gpu::Ref<pal::gpu::UnorderedAccessView> unorderedView;
    uint32_t width = 0;
    uint32_t height = 0;
};

// One record per array slice; resizing up fills with empty records.
class TextureResourceArray {
public:
    void Resize(size_t count) { m_entries.resize(count); }
    size_t Count() const { return m_entries.size(); }
    TextureResource& operator[](size_t i) { return m_entries[i]; }
    const TextureResource& operator[](size_t i) const { return m_entries[i]; }

private:
    std::vector<TextureResource> m_entries;
};

// Base of every texture: the device that will destroy the records, the
// record and the per-slice records. Copies share both handles.
class TextureBase {
public:
    TextureBase() = default;
    TextureBase(const TextureBase&) = default;
    TextureBase& operator=(const TextureBase&) = default;
    virtual ~TextureBase();
    // Hands both records to deferred destruction, forgets the device and
    // leaves the texture empty, on whatever thread it runs.
    virtual void Release();

    // Binds a native texture: the records held so far are released as
    // Release does, then a new record holds the texture and views (each with
    // its own reference; the caller keeps its own), the 2D size, and one-slice
    // views per slice for arrays viewed as arrays. The target view may be a
    // render-target or a depth-stencil view.
    void SetResource(Device& device, pal::gpu::Resource* resource,
                     pal::gpu::ShaderResourceView* shaderView, pal::gpu::View* targetView);

    Device* GetDevice() const { return m_device; }
    const tpk::ut::SmartPtr<TextureResource>& Resource() const { return m_resource; }
    const tpk::ut::SmartPtr<TextureResourceArray>& Slices() const { return m_slices; }
    // The record's views (null when none).
    pal::gpu::ShaderResourceView* ShaderView() const;
    uint32_t Width() const;
    uint32_t Height() const;

protected:
    Device* m_device = nullptr;
    tpk::ut::SmartPtr<TextureResource> m_resource;
    tpk::ut::SmartPtr<TextureResourceArray> m_slices;
};

// Font atlases, render targets and depth buffers, on the process's device.
class Texture : public TextureBase {
public:
    // A shader texture (views only with shader-resource binding).
    bool Create(const pal::gpu::Texture2DDesc& desc);
    // A render target, optionally shader-readable and with unordered access.
    bool CreateRenderTarget(const pal::gpu::Texture2DDesc& desc);
    // A depth buffer; with shader binding readable through shaderViewDesc
    // (typeless depth read as a colour format), with depth binding written
    // through depthViewDesc.
    bool CreateDepthStencil(Device& device, const pal::gpu::Texture2DDesc& desc,
                            const pal::gpu::ShaderResourceViewDesc* shaderViewDesc,
                            const pal::gpu::DepthStencilViewDesc* depthViewDesc);
};

// The swap chain's buffer as a render target; its record reports the
// letterboxed 16:9 picture size rather than the buffer size.
class TextureBackBuffer : public TextureBase {
public:
    virtual bool BindSwapChain(pal::gpu::SwapChain* swapChain, Device& device);
    pal::gpu::SwapChain* GetSwapChain() const { return m_swapChain; }

protected:
    pal::gpu::SwapChain* m_swapChain = nullptr;  // not counted
};

// A render target of the swap chain's size and format that stands in for the
// back buffer while the swap chain's buffers are resized; reports the buffer
// size.
class DummyTextureBackBuffer : public TextureBackBuffer {
public:
    bool BindSwapChain(pal::gpu::SwapChain* swapChain, Device& device) override;
};

}  // namespace xgl::gs
