/*
 * Builds textures with their views and keeps them in shared records that outlive the texture
 * object while queued draws need them. The creating methods release the old binding, collect new
 * objects in local handles and call SetResource once the required steps have succeeded, so a
 * failure leaves the texture empty. SetResource makes a fresh record and, for 2D arrays, a second
 * set of records with one-slice views. The two back-buffer classes follow the same path, one with
 * the swap chain's buffer and one with a texture of its own.
 */
#include "graphics/device/Texture.h"

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

// Views go before the resource they look into. targetKind is cleared with targetView because the
// casts below rely on the two agreeing.
void TextureResource::Clear() {
    unorderedView.Reset();
    shaderView.Reset();
    targetView.Reset();
    targetKind = TargetKind::None;
    resource.Reset();
}

// The static cast holds because targetKind is set together with the view; asking a depth target
// for a render-target view gives null.
gpu::RenderTargetView* TextureResource::RenderTargetView() const {
    return targetKind == TargetKind::RenderTarget ? static_cast<gpu::RenderTargetView*>(targetView.Get()) : nullptr;
}

gpu::DepthStencilView* TextureResource::DepthStencilView() const {
    return targetKind == TargetKind::DepthStencil ? static_cast<gpu::DepthStencilView*>(targetView.Get()) : nullptr;
}

// The derived part is already gone here, so the base version is named outright.
TextureBase::~TextureBase() { TextureBase::Release(); }

void TextureBase::Release() {
    // A second call finds no device and empty handles and does nothing, so the creating methods
    // can release first and SetResource can release again.
    if (m_device) {
        m_device->DestroyResource(m_resource);
        m_device->DestroyResource(m_slices);
        m_device = nullptr;
    }
    // Off the main and render threads the device queues copies of the records
    // and leaves these handles as they were: the texture must not go on
    // reporting views it has given up.
    m_resource.Reset();
    m_slices.Reset();
}

gpu::ShaderResourceView* TextureBase::ShaderView() const { return m_resource ? m_resource->shaderView.Get() : nullptr; }
uint32_t TextureBase::Width() const { return m_resource ? m_resource->width : 0; }
uint32_t TextureBase::Height() const { return m_resource ? m_resource->height : 0; }

namespace {

// Takes over the reference a creation call returned. Assigning the raw pointer to a handle would
// add a second one and leak the object.
template <typename V>
gpu::Ref<V> Adopt(V* raw) {
    gpu::Ref<V> ref;
    ref.Attach(raw);
    return ref;
}

// A one-slice copy of a whole-array target view (mip 0, slice i) into the
// entry; a view that cannot be made stays empty.
template <typename View, typename Desc>
void SliceTargetView(gpu::Device* native, gpu::Resource* resource, View* whole, uint32_t slice,
                     gpu::Result (gpu::Device::*create)(gpu::Resource*, const Desc*, View**),
                     TextureResource::TargetKind kind, TextureResource& entry) {
    Desc d;
    // Starting from the whole view's description keeps its format and dimension; only the mip and
    // the slice range change. For slice 2 the view covers FirstSlice 2 with SliceCount 1.
    whole->GetDesc(&d);
    d.MipSlice = 0;
    d.FirstSlice = slice;
    d.SliceCount = 1;
    View* view = nullptr;
    if (!native || gpu::Failed((native->*create)(resource, &d, &view))) return;
    entry.targetView = Adopt<gpu::View>(view);
    entry.targetKind = kind;
}

}  // namespace

void TextureBase::SetResource(Device& device, gpu::Resource* resource, gpu::ShaderResourceView* shaderView,
                              gpu::View* targetView) {
    // The records of an earlier binding may still be drawn with; the slices
    // of an earlier array must not outlive it into a plain texture.
    TextureBase::Release();
    m_device = &device;
    m_resource = tpk::ut::MakeShared<TextureResource>();
    TextureResource& record = *m_resource;
    // These assignments add references of the record's own, so callers can let their local handles
    // go afterwards.
    record.resource = resource;
    record.shaderView = shaderView;
    record.targetView = targetView;
    if (targetView) {
        // The caller passes the target as a plain view, so its real type decides the kind;
        // whatever is not a depth-stencil view counts as a render target.
        record.targetKind = dynamic_cast<gpu::DepthStencilView*>(targetView) ? TextureResource::TargetKind::DepthStencil
                                                                               : TextureResource::TargetKind::RenderTarget;
    }
    gpu::Texture2DDesc desc;
    const bool is2D = resource && resource->GetKind() == gpu::ResourceKind::Texture2D;
    if (is2D) {
        static_cast<gpu::Texture2D*>(resource)->GetDesc(&desc);
        record.width = desc.Width;
        record.height = desc.Height;
    }
    if (!shaderView && !targetView) return;
    // Slices are made only for a 2D texture with at least two array layers. When there is a shader
    // view, it must also see the texture as a 2D array; with a target view alone that test does
    // not apply. Returning here leaves m_slices empty, which CreateRenderTarget checks.
    if (!is2D || desc.ArraySize < 2) return;
    gpu::ShaderResourceViewDesc shaderDesc;
    if (shaderView) {
        shaderView->GetDesc(&shaderDesc);
        if (shaderDesc.ViewDimension != gpu::SrvDimension::Texture2DArray) return;
    }

    gpu::Device* native = device.GetGpuDevice();
    m_slices = tpk::ut::MakeShared<TextureResourceArray>();
    m_slices->Resize(desc.ArraySize);
    for (uint32_t i = 0; i < desc.ArraySize; ++i) {
        // An entry holds views and the size; the resource itself is kept in the whole-texture
        // record. That record has one target kind, so at most one of the two target branches below
        // runs.
        TextureResource& entry = (*m_slices)[i];
        if ((desc.BindFlags & gpu::kBindDepthStencil) && record.DepthStencilView())
            SliceTargetView(native, resource, record.DepthStencilView(), i, &gpu::Device::CreateDepthStencilView,
                            TextureResource::TargetKind::DepthStencil, entry);
        if ((desc.BindFlags & gpu::kBindRenderTarget) && record.RenderTargetView())
            SliceTargetView(native, resource, record.RenderTargetView(), i, &gpu::Device::CreateRenderTargetView,
                            TextureResource::TargetKind::RenderTarget, entry);
        if ((desc.BindFlags & gpu::kBindShaderResource) && shaderView) {
            // The copy keeps the format and mip range of the whole view and narrows it to layer i.
            gpu::ShaderResourceViewDesc d = shaderDesc;
            d.Texture.FirstArraySlice = i;
            d.Texture.ArraySize = 1;
            gpu::ShaderResourceView* view = nullptr;
            if (native && gpu::Succeeded(native->CreateShaderResourceView(resource, &d, &view)))
                entry.shaderView = Adopt(view);
        }
        entry.width = record.width;
        entry.height = record.height;
    }
}

namespace {

// The name goes into the message only; callers still have to test the result for null.
gpu::Device* NativeOf(Device& device, const char* operation) {
    gpu::Device* native = device.GetGpuDevice();
    if (!native) tpk::DebugPrint("%s: no device\n", operation);
    return native;
}

}  // namespace

namespace {

// A texture with the views its bind flags ask for: a shader view and, as
// `target` says, a render-target or depth-stencil view (null descriptions
// make the default views). Nothing is kept when any step fails.
struct MadeTexture {
    // Members are destroyed in reverse order, so an abandoned MadeTexture drops its views before
    // the texture.
    gpu::Ref<gpu::Texture2D> texture;
    gpu::Ref<gpu::ShaderResourceView> shaderView;
    gpu::Ref<gpu::View> targetView;
};

template <typename View, typename Desc>
bool MakeView(gpu::Device* native, gpu::Resource* resource, const Desc* desc,
              gpu::Result (gpu::Device::*create)(gpu::Resource*, const Desc*, View**), gpu::Ref<View>* out) {
    View* view = nullptr;
    // On failure `out` is left untouched, so a handle that was empty stays empty.
    if (gpu::Failed((native->*create)(resource, desc, &view))) return false;
    *out = Adopt(view);
    return true;
}

// A target view needs both the matching `target` and the bind flag. Texture::Create passes None,
// so even a texture with the render-target flag gets no target view there. After a failure `made`
// may be partly filled; the caller's local variable then releases what was made.
bool MakeTexture(gpu::Device* native, const gpu::Texture2DDesc& desc, const gpu::ShaderResourceViewDesc* shaderDesc,
                 TextureResource::TargetKind target, const gpu::DepthStencilViewDesc* depthDesc, MadeTexture* made) {
    gpu::Texture2D* raw = nullptr;
    if (gpu::Failed(native->CreateTexture2D(desc, nullptr, &raw))) return false;
    made->texture = Adopt(raw);
    gpu::Resource* resource = made->texture.Get();
    if ((desc.BindFlags & gpu::kBindShaderResource) &&
        !MakeView(native, resource, shaderDesc, &gpu::Device::CreateShaderResourceView, &made->shaderView))
        return false;
    if (target == TextureResource::TargetKind::RenderTarget && (desc.BindFlags & gpu::kBindRenderTarget)) {
        gpu::Ref<gpu::RenderTargetView> view;
        // The template arguments are spelled out because a null description gives the compiler no
        // type to deduce.
        if (!MakeView<gpu::RenderTargetView, gpu::RenderTargetViewDesc>(
                native, resource, nullptr, &gpu::Device::CreateRenderTargetView, &view))
            return false;
        // The assignment adds a reference for the base-class handle while `view` gives up its own
        // at the end of the block.
        made->targetView = view.Get();
    }
    if (target == TextureResource::TargetKind::DepthStencil && (desc.BindFlags & gpu::kBindDepthStencil)) {
        gpu::Ref<gpu::DepthStencilView> view;
        if (!MakeView(native, resource, depthDesc, &gpu::Device::CreateDepthStencilView, &view)) return false;
        made->targetView = view.Get();
    }
    return true;
}

}  // namespace

bool Texture::Create(const gpu::Texture2DDesc& desc) {
    Release();
    Device& device = Device::Get();
    gpu::Device* native = NativeOf(device, "Texture::Create");
    MadeTexture made;
    if (!native || !MakeTexture(native, desc, nullptr, TextureResource::TargetKind::None, nullptr, &made))
        return false;
    // Nothing is bound until the texture and its views exist, so a false return leaves the object
    // empty.
    SetResource(device, made.texture.Get(), made.shaderView.Get(), nullptr);
    return true;
}

bool Texture::CreateRenderTarget(const gpu::Texture2DDesc& desc) {
    Release();
    Device& device = Device::Get();
    gpu::Device* native = NativeOf(device, "Texture::CreateRenderTarget");
    MadeTexture made;
    if (!native || !MakeTexture(native, desc, nullptr, TextureResource::TargetKind::RenderTarget, nullptr, &made))
        return false;
    SetResource(device, made.texture.Get(), made.shaderView.Get(), made.targetView.Get());
    if (!(desc.BindFlags & gpu::kBindUnorderedAccess)) return true;
    // A view that cannot be made stays empty; the target itself is usable.
    gpu::Resource* resource = made.texture.Get();
    // This has to follow SetResource, which replaces the record that the view is stored in.
    MakeView<gpu::UnorderedAccessView, gpu::UnorderedAccessViewDesc>(
        native, resource, nullptr, &gpu::Device::CreateUnorderedAccessView, &m_resource->unorderedView);
    // SetResource may have made no slices even for an array, so the handle is tested as well as
    // the layer count.
    if (desc.ArraySize < 2 || !m_slices) return true;
    for (uint32_t i = 0; i < desc.ArraySize && i < m_slices->Count(); ++i) {
        // There is no whole-array description to copy here, so the one-slice view is described
        // from scratch. For six layers, i runs from 0 to 5 and each view covers a single layer.
        gpu::UnorderedAccessViewDesc d;
        d.Format = desc.Format;
        d.ViewDimension = gpu::UavDimension::Texture2DArray;
        d.MipSlice = 0;
        d.FirstSlice = i;
        d.SliceCount = 1;
        MakeView(native, resource, &d, &gpu::Device::CreateUnorderedAccessView, &(*m_slices)[i].unorderedView);
    }
    return true;
}

// Works on the caller's device, where Create and CreateRenderTarget use the process's device. The
// two view descriptions may be null, which gives the default views.
bool Texture::CreateDepthStencil(Device& device, const gpu::Texture2DDesc& desc,
                                 const gpu::ShaderResourceViewDesc* shaderViewDesc,
                                 const gpu::DepthStencilViewDesc* depthViewDesc) {
    Release();
    gpu::Device* native = NativeOf(device, "Texture::CreateDepthStencil");
    MadeTexture made;
    if (!native ||
        !MakeTexture(native, desc, shaderViewDesc, TextureResource::TargetKind::DepthStencil, depthViewDesc, &made))
        return false;
    SetResource(device, made.texture.Get(), made.shaderView.Get(), made.targetView.Get());
    return true;
}

bool TextureBackBuffer::BindSwapChain(gpu::SwapChain* swapChain, Device& device) {
    Release();
    m_swapChain = swapChain;
    gpu::Device* native = NativeOf(device, "TextureBackBuffer::BindSwapChain");
    if (!native || !swapChain) return false;
    gpu::Texture2D* raw = nullptr;
    // The buffer's reference ends up in the record, which is why ScreenMode::ResizeBackBuffer has
    // to swap in the dummy before the chain's buffers can be resized.
    if (gpu::Failed(swapChain->GetBuffer(0, &raw))) return false;
    auto buffer = Adopt(raw);
    gpu::RenderTargetView* view = nullptr;
    if (gpu::Failed(native->CreateRenderTargetView(buffer.Get(), nullptr, &view))) return false;
    auto targetView = Adopt(view);
    SetResource(device, buffer.Get(), nullptr, targetView.Get());
    // Drawing code sizes its viewports from the 16:9 picture, which the
    // letterbox offsets centre inside the buffer.
    m_resource->width = device.GetPictureWidth();
    // SetResource has just stored the full buffer size, so the picture size must be written after
    // it. In a 1920x1200 buffer, a 16:9 picture of 1920x1080 makes the reported height 1080.
    m_resource->height = device.GetPictureHeight();
    return true;
}

// The chain is used only to read its description, and the target is a separate texture, so no
// chain buffer is held while this one is bound.
bool DummyTextureBackBuffer::BindSwapChain(gpu::SwapChain* swapChain, Device& device) {
    Release();
    m_swapChain = swapChain;
    gpu::Device* native = NativeOf(device, "DummyTextureBackBuffer::BindSwapChain");
    if (!native || !swapChain) return false;
    gpu::SwapChainDesc chain;
    if (gpu::Failed(swapChain->GetDesc(&chain))) return false;
    gpu::Texture2DDesc desc;
    // Size, format and sampling match the real buffer, so drawing set up for that one also fits
    // the dummy.
    desc.Width = chain.BufferDesc.Width;
    desc.Height = chain.BufferDesc.Height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = chain.BufferDesc.Format;
    desc.SampleDesc = chain.SampleDesc;
    desc.Usage = gpu::Usage::Default;
    desc.BindFlags = gpu::kBindRenderTarget;
    gpu::Texture2D* raw = nullptr;
    if (gpu::Failed(native->CreateTexture2D(desc, nullptr, &raw))) return false;
    auto texture = Adopt(raw);
    gpu::RenderTargetView* view = nullptr;
    if (gpu::Failed(native->CreateRenderTargetView(texture.Get(), nullptr, &view))) return false;
    auto targetView = Adopt(view);
    // Unlike the real back buffer, the dummy keeps the full buffer size that SetResource records.
    SetResource(device, texture.Get(), nullptr, targetView.Get());
    return true;
}

}  // namespace xgl::gs
