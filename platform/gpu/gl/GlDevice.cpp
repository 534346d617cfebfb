/*
 * Implements the OpenGL backend's device layer: it checks creation requests, turns view
 * descriptions into texture or buffer ranges, and wraps the results in reference-counted objects.
 * A backend entry probes whether the runtime can start, then its create function starts the
 * runtime and builds a device with one immediate context. From the device a caller reaches an
 * adapter, and from there SDL display outputs and the factory that makes swap chains. View
 * creation funnels through three range helpers that fill a ViewTarget or refuse with a trace line.
 * The device must take its own hold on the runtime before the starter's reference is released.
 */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gpu/gl/GlGpu.h"
#include "platform/gpu/gl/GlObjects.h"
#include "platform/os/TraceLine.h"

namespace pal::gpu::gl {
namespace {

// Count value meaning "from the first one to the end". The range helpers treat a count of 0 the
// same way.
constexpr uint32_t kAllRemaining = 0xFFFFFFFFu;

// True for targets whose levels hold several slices, faces or layers, so that an attachment or
// image binding has to say whether it takes one of them or the whole level.
bool IsLayeredTarget(uint32_t target) {
    return target == GL_TEXTURE_1D_ARRAY || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP ||
           target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

// Fills the texture part of a view; false (with a trace line) when the
// ranges fall outside the resource or the format cannot be viewed.
bool TextureRange(TextureCore* core, Format viewFormat, uint32_t viewTarget, uint32_t firstMip, uint32_t mipCount,
                  uint32_t firstLayer, uint32_t layerCount, ViewTarget* t) {
    // A volume counts as a single layer here, because its depth slices are not array layers that a
    // shader view can select.
    const uint32_t layers = core->kind == ResourceKind::Texture3D ? 1 : core->layers;
    // Open counts are resolved before the range check: with 10 mips and firstMip 3, the count
    // becomes 7. A first index past the end gives 0 instead of wrapping below zero, and the check
    // that follows then refuses it.
    if (mipCount == kAllRemaining || mipCount == 0) mipCount = firstMip < core->mips ? core->mips - firstMip : 0;
    if (layerCount == kAllRemaining || layerCount == 0) layerCount = firstLayer < layers ? layers - firstLayer : 0;
    // Each count is compared with what is left after the first index, not added to it, so a huge
    // count cannot overflow and slip through. The subtraction is reached only once the first index
    // is known to be in range.
    if (firstMip >= core->mips || mipCount > core->mips - firstMip || firstLayer >= layers ||
        layerCount > layers - firstLayer) {
        Trace("gl: view range (mips %u+%u, slices %u+%u) outside the texture (%u mips, %u slices)\n", firstMip,
              mipCount, firstLayer, layerCount, core->mips, layers);
        return false;
    }
    if (viewFormat == Format::Unknown) viewFormat = core->format;
    // Depth textures keep their own internal format whatever the view asks for; the requested
    // format is then merely recorded in the target. For colour, a zero internal format means GL
    // has nothing to view it as.
    const uint32_t internal = core->info.depth ? core->info.internalFormat : GetFormatInfo(viewFormat).internalFormat;
    if (!internal) {
        Trace("gl: view format %u is not supported\n", static_cast<uint32_t>(viewFormat));
        return false;
    }
    t->core = core;
    t->format = viewFormat;
    t->firstMip = firstMip;
    t->mipCount = mipCount;
    t->firstLayer = firstLayer;
    t->layerCount = layerCount;
    t->viewInternal = internal;
    t->viewTarget = viewTarget;
    // The texture can be bound directly only when the view matches it in target, mips, layers and
    // internal format. For example, a GL_TEXTURE_2D view of slice 0 of a 4-slice array differs in
    // both target and layer count, so it needs a GL view.
    t->needsView = viewTarget != core->target || firstMip != 0 || mipCount != core->mips || firstLayer != 0 ||
                   layerCount != layers || internal != core->info.internalFormat;
    return true;
}

// Render-target and depth views: one mip, a slice range; a GL view is made
// only where the format differs or the slice range is part of an array.
bool AttachRange(TextureCore* core, Format viewFormat, uint32_t mip, uint32_t firstLayer, uint32_t layerCount,
                 ViewTarget* t) {
    const bool volume = core->kind == ResourceKind::Texture3D;
    // A volume's slices shrink with the mip level: depth 16 at mip 2 leaves 4, and never fewer
    // than 1. The shift is capped at 31 because mip has not been checked yet and shifting a 32-bit
    // value by 32 or more is undefined.
    const uint32_t layers = volume ? std::max(1u, core->depth >> std::min(mip, 31u)) : core->layers;
    if (layerCount == kAllRemaining || layerCount == 0) layerCount = firstLayer < layers ? layers - firstLayer : 0;
    if (mip >= core->mips || firstLayer >= layers || layerCount > layers - firstLayer) {
        Trace("gl: target view (mip %u, slices %u+%u) outside the texture\n", mip, firstLayer, layerCount);
        return false;
    }
    if (viewFormat == Format::Unknown) viewFormat = core->format;
    const uint32_t internal = core->info.depth ? core->info.internalFormat : GetFormatInfo(viewFormat).internalFormat;
    if (!internal) {
        Trace("gl: target view format %u is not supported\n", static_cast<uint32_t>(viewFormat));
        return false;
    }
    t->core = core;
    t->format = viewFormat;
    t->viewInternal = internal;
    // One slice or the whole array can be attached straight from the texture. A run such as slices
    // 2 to 4 of 6 cannot, since an attachment names either one layer or all of them.
    const bool partial = layerCount > 1 && layerCount != layers;
    // Volumes take the direct path even when the format differs or the range is partial, because
    // GL texture views cannot select depth slices as layers.
    if (!volume && (internal != core->info.internalFormat || partial)) {
        const bool ms = core->samples > 1;
        t->needsView = true;
        t->viewTarget = layerCount > 1 ? (ms ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY)
                        : core->kind == ResourceKind::Texture1D ? GL_TEXTURE_1D
                        : ms                                  ? GL_TEXTURE_2D_MULTISAMPLE
                                                              : GL_TEXTURE_2D;
        t->firstMip = mip;
        t->mipCount = 1;
        t->firstLayer = firstLayer;
        t->layerCount = layerCount;
        // Inside the GL view, numbering starts again: the chosen mip is level 0 and the first
        // chosen slice is layer 0. Using the texture's own numbers here would apply the offset
        // twice.
        t->attachLevel = 0;
        t->attachLayer = 0;
        t->attachLayered = layerCount > 1;
    } else {
        t->attachLevel = mip;
        t->attachLayer = firstLayer;
        // False only when a single slice is picked out of a layered target, where attachLayer
        // selects it. Textures without layers count as attached whole, so no layer number is
        // needed for them.
        t->attachLayered = !IsLayeredTarget(core->target) || layerCount > 1;
        t->firstMip = mip;
        t->mipCount = 1;
        t->firstLayer = firstLayer;
        t->layerCount = layerCount;
    }
    return true;
}

// Turns a buffer view description into a byte range. At most one of srv and uav is given; with
// neither, the range covers the whole buffer, which the callers allow for structured buffers only.
// On failure the target may be partly filled, so it must be discarded.
bool BufferRangeOf(GlBuffer* buffer, const ShaderResourceViewDesc* srv, const UnorderedAccessViewDesc* uav,
                   ViewTarget* t) {
    const BufferDesc& bd = buffer->Desc();
    const BufferRange range = srv ? srv->Buffer : uav ? uav->Buffer : BufferRange{};
    const Format format = srv ? srv->Format : uav ? uav->Format : Format::Unknown;
    // The raw flags live in the same Flags field but have a separate bit for each view kind, and
    // for shader views the flag counts only with the BufferEx dimension.
    const bool raw = (srv && srv->ViewDimension == SrvDimension::BufferEx && (range.Flags & kBufferExSrvFlagRaw)) ||
                     (uav && (range.Flags & kBufferUavFlagRaw));
    uint32_t elementBytes = 0;
    // Structured wins over raw, so a structured buffer is measured in its own stride even if the
    // raw flag is set. Both kinds are bound as storage, while the remaining case is a typed view
    // that needs an internal format.
    if (bd.MiscFlags & kMiscBufferStructured) {
        elementBytes = bd.StructureByteStride;
        t->storage = true;
    } else if (raw) {
        elementBytes = 4;
        t->storage = true;
    } else {
        const FormatInfo info = GetFormatInfo(format);
        elementBytes = FormatBytes(format);
        // A typed view reads the buffer's bytes as they lie, so block-compressed formats and
        // formats that would need a conversion are refused, as is one without a known element
        // size.
        if (!info.internalFormat || info.compressed || info.conversion != Conversion::None || !elementBytes) {
            Trace("gl: buffer view format %u is not supported\n", static_cast<uint32_t>(format));
            return false;
        }
        t->viewInternal = info.internalFormat;
    }
    uint64_t first = range.FirstElement, count = range.NumElements;
    if (!srv && !uav) count = elementBytes ? bd.ByteWidth / elementBytes : 0;
    // The products are taken in 64 bits, so large element numbers cannot wrap round and look
    // valid. With a stride of 16, first element 4 and 8 elements, the offset is 64 and the size
    // 128, which needs a buffer of at least 192 bytes.
    const uint64_t offset = first * elementBytes, size = count * elementBytes;
    if (elementBytes == 0 || size == 0 || offset + size > bd.ByteWidth) {
        Trace("gl: buffer view of %llu elements from %llu outside a buffer of %u bytes\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(first), bd.ByteWidth);
        return false;
    }
    t->buffer = buffer;
    t->format = format;
    // Narrowing loses nothing, since offset plus size has just been found to be no more than
    // ByteWidth.
    t->offset = static_cast<uint32_t>(offset);
    t->size = static_cast<uint32_t>(size);
    return true;
}

// Passes a new object to the caller together with the reference it was created with, so nothing is
// released here. Naming T at the call converts the concrete pointer to the interface type that the
// out parameter expects.
template <typename T>
Result Hand(T* object, T** out) {
    *out = object;
    return kOk;
}

// ---- display outputs ---------------------------------------------------------

class GlOutput final : public Output {
public:
    // The display is an SDL display index, not a handle. SDL is asked again on each call, so
    // answers follow the current display setup.
    explicit GlOutput(int display) : m_display(display) {}
    void GetDesc(OutputDesc* desc) const override {
        *desc = OutputDesc{};
        const char* name = SDL_GetDisplayName(m_display);
        // Copies at most 31 characters, which leaves the last of the 32 places at the zero set by
        // the reset above. Going through unsigned char keeps bytes above 127 from being
        // sign-extended into wrong 16-bit values.
        for (uint32_t i = 0; name && name[i] && i + 1 < 32; ++i)
            desc->DeviceName[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
        SDL_Rect r{};
        // The rectangle holds edges, not a size: a display 1280 wide placed at x 1920 gets a right
        // edge of 3200. If SDL cannot tell the bounds, the coordinates keep their default.
        if (SDL_GetDisplayBounds(m_display, &r) == 0)
            desc->DesktopCoordinates = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
        desc->AttachedToDesktop = 1;
    }
    // Works in two calls: with null modes it reports how many there are; with an array, count
    // gives the capacity on entry and the number written on return. The list is built anew in both
    // calls, so a caller must use the count from the second.
    Result GetDisplayModeList(Format format, uint32_t, uint32_t* count, ModeDesc* modes) override {
        if (!count) return kErrorInvalidArg;
        const std::vector<ModeDesc> list = Modes(format);
        if (!modes) {
            *count = static_cast<uint32_t>(list.size());
            return kOk;
        }
        const uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(list.size()));
        for (uint32_t i = 0; i < n; ++i) modes[i] = list[i];
        *count = n;
        return kOk;
    }
    // The device argument is not used; the choice rests on SDL's list and the wanted mode. An
    // empty list has nothing to match, which ends in kErrorNotFound.
    Result FindClosestMatchingMode(const ModeDesc& wanted, ModeDesc* closest, Device*) override {
        if (!closest) return kErrorInvalidArg;
        const std::vector<ModeDesc> list = Modes(wanted.Format);
        return ClosestMode(list.data(), static_cast<uint32_t>(list.size()), wanted, closest) ? kOk : kErrorNotFound;
    }

private:
    // Lists SDL's modes with the requested format stamped on each; SDL's own pixel format is not
    // compared with it. Modes that cannot be read or have no size are left out, so the list can be
    // shorter than SDL's count.
    std::vector<ModeDesc> Modes(Format format) const {
        std::vector<ModeDesc> list;
        const int n = SDL_GetNumDisplayModes(m_display);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(m_display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
            ModeDesc m;
            m.Width = static_cast<uint32_t>(mode.w);
            m.Height = static_cast<uint32_t>(mode.h);
            // SDL gives a refresh rate of 0 when it is unspecified. Taking 60 then keeps the rate
            // a usable fraction, 60/1.
            m.RefreshRate = {static_cast<uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 60), 1};
            m.Format = format;
            list.push_back(m);
        }
        return list;
    }
    int m_display;
};

class GlFactory final : public Factory {
public:
    Result CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** swapChain) override;
    // Accepts the request without doing anything, so that callers which set window options here
    // can carry on.
    Result MakeWindowAssociation(WindowHandle, uint32_t) override { return kOk; }
};

class GlAdapter final : public Adapter {
public:
    // Callers can count up from 0 until kErrorNotFound, which marks the end of the list. The same
    // code comes back when SDL's video part is not running, so a process without it sees an
    // adapter with no outputs.
    Result EnumOutputs(uint32_t index, Output** output) override {
        if (!output) return kErrorInvalidArg;
        *output = nullptr;
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return kErrorNotFound;
        const int n = SDL_GetNumVideoDisplays();
        if (n <= 0 || index >= static_cast<uint32_t>(n)) return kErrorNotFound;
        *output = new GlOutput(static_cast<int>(index));
        return kOk;
    }
    Result GetFactory(Factory** factory) override {
        if (!factory) return kErrorInvalidArg;
        *factory = new GlFactory();
        return kOk;
    }
};

// ---- device ------------------------------------------------------------------

class GlDevice final : public Device, public Native {
public:
    // The Native base has the runtime before the body runs, and the context is made last, when the
    // device it is given has all its members in place.
    explicit GlDevice(Runtime* runtime) : Native(runtime) { m_context.Attach(NewContext(runtime, this)); }
    Runtime* GetRuntime() const { return m_runtime.Get(); }

    Result CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** buffer) override {
        if (!buffer) return kErrorInvalidArg;
        *buffer = nullptr;
        if (desc.ByteWidth == 0 || ((desc.MiscFlags & kMiscBufferStructured) && desc.StructureByteStride == 0)) {
            Trace("gl: CreateBuffer refused: %u bytes, stride %u\n", desc.ByteWidth, desc.StructureByteStride);
            return kErrorInvalidArg;
        }
        // An immutable buffer cannot be written after creation, so without initial data its
        // contents could never be set.
        if (desc.Usage == Usage::Immutable && (!initial || !initial->pSysMem)) {
            Trace("gl: CreateBuffer refused: an immutable buffer without contents\n");
            return kErrorInvalidArg;
        }
        return Hand<Buffer>(new GlBuffer(m_runtime.Get(), desc, initial ? initial->pSysMem : nullptr), buffer);
    }

    Result CreateTexture1D(const Texture1DDesc& desc, const SubresourceData* initial, Texture1D** texture) override {
        if (!texture) return kErrorInvalidArg;
        *texture = nullptr;
        // The texture object comes first because its core does the checking. Init must succeed
        // before TakeInitial runs, as the initial data is read by the layout that Init works out;
        // if either fails, Drop releases the half-made object and the caller keeps a null pointer.
        auto* t = new GlTexture1D(m_runtime.Get(), desc);
        if (!t->core.Init(ResourceKind::Texture1D, desc.Format, desc.Width, 1, 1, desc.MipLevels, desc.ArraySize, 1,
                          desc.Usage, desc.BindFlags, desc.MiscFlags) ||
            !t->core.TakeInitial(initial))
            return Drop(t);
        return Hand<Texture1D>(t, texture);
    }
    Result CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial, Texture2D** texture) override {
        if (!texture) return kErrorInvalidArg;
        *texture = nullptr;
        auto* t = new GlTexture2D(m_runtime.Get(), desc);
        if (!t->core.Init(ResourceKind::Texture2D, desc.Format, desc.Width, desc.Height, 1, desc.MipLevels,
                          desc.ArraySize, desc.SampleDesc.Count, desc.Usage, desc.BindFlags, desc.MiscFlags) ||
            !t->core.TakeInitial(initial))
            return Drop(t);
        // This test comes after Init because it uses the internal format and sample count stored
        // in the core. Single-sampled textures skip it.
        if (t->core.samples > 1 && !Rt().SampleCountSupported(t->core.info.internalFormat, t->core.samples)) {
            Trace("gl: %u samples are not supported for format %u\n", t->core.samples,
                  static_cast<uint32_t>(desc.Format));
            return Drop(t);
        }
        return Hand<Texture2D>(t, texture);
    }
    Result CreateTexture3D(const Texture3DDesc& desc, const SubresourceData* initial, Texture3D** texture) override {
        if (!texture) return kErrorInvalidArg;
        *texture = nullptr;
        auto* t = new GlTexture3D(m_runtime.Get(), desc);
        if (!t->core.Init(ResourceKind::Texture3D, desc.Format, desc.Width, desc.Height, desc.Depth, desc.MipLevels,
                          1, 1, desc.Usage, desc.BindFlags, desc.MiscFlags) ||
            !t->core.TakeInitial(initial))
            return Drop(t);
        return Hand<Texture3D>(t, texture);
    }

    Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                    ShaderResourceView** view) override {
        if (!resource || !view) return kErrorInvalidArg;
        *view = nullptr;
        ViewTarget t;
        t.resource = resource;
        // A resource is tried as a buffer, then as a texture. One that is neither was not made by
        // this backend and has no GL object to view.
        if (GlBuffer* buffer = BufferOf(resource)) {
            // Only a structured buffer carries its own element size. For any other buffer the size
            // must come from the view's format or raw flag, so a description is required.
            if (!desc && !(buffer->Desc().MiscFlags & kMiscBufferStructured)) {
                Trace("gl: CreateShaderResourceView of a plain buffer needs a description\n");
                return kErrorInvalidArg;
            }
            if (!BufferRangeOf(buffer, desc, nullptr, &t)) return kErrorInvalidArg;
        } else if (TextureCore* core = CoreOf(resource)) {
            if (!SrvTexture(core, desc, &t)) return kErrorInvalidArg;
        } else {
            Trace("gl: CreateShaderResourceView of a resource of another backend\n");
            return kErrorInvalidArg;
        }
        ShaderResourceViewDesc d = desc ? *desc : ShaderResourceViewDesc{};
        // Without a description, the stored one takes the format that the range helper settled on,
        // so that asking the view for its description gives the real format.
        if (!desc) d.Format = t.format;
        return Hand<ShaderResourceView>(new GlShaderResourceView(m_runtime.Get(), d, std::move(t)), view);
    }

    Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                  RenderTargetView** view) override {
        if (!resource || !view) return kErrorInvalidArg;
        *view = nullptr;
        TextureCore* core = CoreOf(resource);
        // Depth textures go through CreateDepthStencilView, and block-compressed ones cannot be
        // drawn to.
        if (!core || core->info.depth || core->info.compressed) {
            Trace("gl: CreateRenderTargetView of a resource that cannot be a render target\n");
            return kErrorInvalidArg;
        }
        ViewTarget t;
        t.resource = resource;
        const RenderTargetViewDesc d = desc ? *desc : RenderTargetViewDesc{};
        // Slice fields count only for array and volume dimensions. Other described views get slice
        // 0 alone, whatever those fields hold, while no description at all means every slice.
        const bool arrayed = desc && (d.ViewDimension == RtvDimension::Texture2DArray ||
                                      d.ViewDimension == RtvDimension::Texture2DMSArray ||
                                      d.ViewDimension == RtvDimension::Texture1DArray ||
                                      d.ViewDimension == RtvDimension::Texture3D);
        if (!AttachRange(core, d.Format, d.MipSlice, arrayed ? d.FirstSlice : 0,
                         arrayed ? d.SliceCount : (desc ? 1 : kAllRemaining), &t))
            return kErrorInvalidArg;
        return Hand<RenderTargetView>(new GlRenderTargetView(m_runtime.Get(), d, std::move(t)), view);
    }

    Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                  DepthStencilView** view) override {
        if (!resource || !view) return kErrorInvalidArg;
        *view = nullptr;
        TextureCore* core = CoreOf(resource);
        if (!core || !core->info.depth) {
            Trace("gl: CreateDepthStencilView of a resource without depth\n");
            return kErrorInvalidArg;
        }
        ViewTarget t;
        t.resource = resource;
        const DepthStencilViewDesc d = desc ? *desc : DepthStencilViewDesc{};
        // The same slice rule as for render targets, without the volume case, since there is no
        // depth view dimension for volumes.
        const bool arrayed = desc && (d.ViewDimension == DsvDimension::Texture2DArray ||
                                      d.ViewDimension == DsvDimension::Texture2DMSArray ||
                                      d.ViewDimension == DsvDimension::Texture1DArray);
        if (!AttachRange(core, d.Format, d.MipSlice, arrayed ? d.FirstSlice : 0,
                         arrayed ? d.SliceCount : (desc ? 1 : kAllRemaining), &t))
            return kErrorInvalidArg;
        return Hand<DepthStencilView>(new GlDepthStencilView(m_runtime.Get(), d, std::move(t)), view);
    }

    Result CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                     UnorderedAccessView** view) override {
        if (!resource || !view) return kErrorInvalidArg;
        *view = nullptr;
        ViewTarget t;
        t.resource = resource;
        if (GlBuffer* buffer = BufferOf(resource)) {
            if (!desc && !(buffer->Desc().MiscFlags & kMiscBufferStructured)) {
                Trace("gl: CreateUnorderedAccessView of a plain buffer needs a description\n");
                return kErrorInvalidArg;
            }
            if (!BufferRangeOf(buffer, nullptr, desc, &t)) return kErrorInvalidArg;
        } else if (TextureCore* core = CoreOf(resource)) {
            const UnorderedAccessViewDesc d = desc ? *desc : UnorderedAccessViewDesc{};
            const bool arrayed = desc && (d.ViewDimension == UavDimension::Texture2DArray ||
                                          d.ViewDimension == UavDimension::Texture1DArray ||
                                          d.ViewDimension == UavDimension::Texture3D);
            if (core->info.compressed || core->info.depth || core->samples > 1 ||
                !AttachRange(core, d.Format, d.MipSlice, arrayed ? d.FirstSlice : 0,
                             arrayed ? d.SliceCount : (desc ? 1 : kAllRemaining), &t)) {
                Trace("gl: CreateUnorderedAccessView refused for this texture\n");
                return kErrorInvalidArg;
            }
            // Images bind the texture itself with a level and layer.
            t.needsView = false;
            // AttachRange may have set level and layer to 0 for a GL view that is not going to be
            // made. Both are taken again in the texture's own numbering, so a view of mip 2, slice
            // 3 binds level 2, layer 3.
            t.attachLevel = t.firstMip;
            t.attachLayer = t.firstLayer;
            // An array view narrowed to one slice binds just that layer; with several slices, the
            // whole level is bound. Textures without layers are never bound as layered.
            t.attachLayered = IsLayeredTarget(core->target) && (t.layerCount > 1 || !arrayed);
        } else {
            Trace("gl: CreateUnorderedAccessView of a resource of another backend\n");
            return kErrorInvalidArg;
        }
        UnorderedAccessViewDesc d = desc ? *desc : UnorderedAccessViewDesc{};
        if (!desc) d.Format = t.format;
        return Hand<UnorderedAccessView>(new GlUnorderedAccessView(m_runtime.Get(), d, std::move(t)), view);
    }

    Result CreateSamplerState(const SamplerDesc& desc, SamplerState** state) override {
        if (!state) return kErrorInvalidArg;
        return Hand<SamplerState>(new GlSamplerState(m_runtime.Get(), desc), state);
    }
    Result CreateBlendState(const BlendDesc& desc, BlendState** state) override {
        if (!state) return kErrorInvalidArg;
        return Hand<BlendState>(new GlBlendState(desc), state);
    }
    Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** state) override {
        if (!state) return kErrorInvalidArg;
        return Hand<DepthStencilState>(new GlDepthStencilState(desc), state);
    }
    Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** state) override {
        if (!state) return kErrorInvalidArg;
        return Hand<RasterizerState>(new GlRasterizerState(desc), state);
    }

    Result CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBytecode,
                             uint32_t bytecodeSize, InputLayout** layout) override;

    Result CreateShader(ShaderStage stage, const void* bytecode, uint32_t size, Shader** shader) override {
        if (!shader) return kErrorInvalidArg;
        *shader = nullptr;
        ShaderBlobView blob;
        if (!ParseShaderBlob(bytecode, size, &blob)) return kErrorInvalidArg;
        // The blob records the stage it was built for. A mismatch is refused here, where both
        // stages can be named in the trace.
        if (blob.stage != stage) {
            Trace("gl: CreateShader of stage %u given a blob of stage %u\n", static_cast<uint32_t>(stage),
                  static_cast<uint32_t>(blob.stage));
            return kErrorInvalidArg;
        }
        // The source is copied by its stored length, which may count closing zero bytes. They are
        // stripped so that the text ends at real GLSL and a blob holding nothing but zeros is seen
        // as empty.
        std::string source(blob.glsl, blob.glslBytes);
        while (!source.empty() && source.back() == '\0') source.pop_back();
        if (source.empty()) {
            Trace("gl: CreateShader given a blob without GLSL\n");
            return kErrorInvalidArg;
        }
        return Hand<Shader>(new GlShader(m_runtime.Get(), stage, std::move(source)), shader);
    }

    Result CreateQuery(const QueryDesc& desc, Query** query) override {
        if (!query) return kErrorInvalidArg;
        *query = nullptr;
        if (desc.Query == QueryType::PipelineStatistics) {
            Trace("gl: pipeline statistics queries are not supported\n");
            return kErrorUnsupported;
        }
        return Hand<Query>(new GlQuery(m_runtime.Get(), desc), query);
    }

    FeatureLevel GetFeatureLevel() const override { return FeatureLevel::Level11_0; }

    // An unsupported combination is an answer, not an error: it returns kOk with 0 levels. A
    // supported one reports a single quality level, since GL has no matching scale of qualities to
    // offer.
    Result CheckMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* levels) override {
        if (!levels) return kErrorInvalidArg;
        *levels = 0;
        const FormatInfo info = GetFormatInfo(format);
        if (!info.internalFormat || info.compressed || sampleCount == 0) return kOk;
        *levels = Rt().SampleCountSupported(info.internalFormat, sampleCount) ? 1 : 0;
        return kOk;
    }

    // Hands out the device's one context on every call. The pointer must not be null;
    // CreateNamedGlDevice tests it before calling.
    void GetImmediateContext(Context** context) override {
        *context = m_context.Share();
    }
    Result GetAdapter(Adapter** adapter) override {
        if (!adapter) return kErrorInvalidArg;
        *adapter = new GlAdapter();
        return kOk;
    }
    const char* GetBackendName() const override { return m_backendName; }
    // The backend entry that made it: "gl" draws for a window, "gl-offscreen"
    // for tests and tools (a frame-rate governor leaves those alone).
    void SetBackendName(const char* name) { m_backendName = name; }
    const char* GetRendererName() const override { return Rt().Renderer().c_str(); }

private:
    // Only the pointer is kept, so the name must outlive the device. The create functions pass
    // string literals, which do.
    const char* m_backendName = "gl";
    template <typename T>
    static Result Drop(T* object) {
        static_cast<Object*>(object)->Release();
        return kErrorInvalidArg;
    }
    // Maps a view dimension to a GL target and a range. The target follows the description, not
    // the texture, and TextureRange notices when the two differ. Dimensions without slices pass a
    // fixed layer count, and multisampled ones a single mip.
    static bool SrvTexture(TextureCore* core, const ShaderResourceViewDesc* desc, ViewTarget* t) {
        if (!desc) return TextureRange(core, core->format, core->target, 0, kAllRemaining, 0, kAllRemaining, t);
        const MipRange& r = desc->Texture;
        switch (desc->ViewDimension) {
            case SrvDimension::Texture1D:
                return TextureRange(core, desc->Format, GL_TEXTURE_1D, r.MostDetailedMip, r.MipLevels, 0, 1, t);
            case SrvDimension::Texture1DArray:
                return TextureRange(core, desc->Format, GL_TEXTURE_1D_ARRAY, r.MostDetailedMip, r.MipLevels,
                                    r.FirstArraySlice, r.ArraySize, t);
            case SrvDimension::Texture2D:
                return TextureRange(core, desc->Format, GL_TEXTURE_2D, r.MostDetailedMip, r.MipLevels, 0, 1, t);
            case SrvDimension::Texture2DArray:
                return TextureRange(core, desc->Format, GL_TEXTURE_2D_ARRAY, r.MostDetailedMip, r.MipLevels,
                                    r.FirstArraySlice, r.ArraySize, t);
            case SrvDimension::Texture2DMS:
                return TextureRange(core, desc->Format, GL_TEXTURE_2D_MULTISAMPLE, 0, 1, 0, 1, t);
            case SrvDimension::Texture2DMSArray:
                return TextureRange(core, desc->Format, GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 0, 1, r.FirstArraySlice,
                                    r.ArraySize, t);
            case SrvDimension::Texture3D:
                return TextureRange(core, desc->Format, GL_TEXTURE_3D, r.MostDetailedMip, r.MipLevels, 0, 1, t);
            case SrvDimension::TextureCube:
                // A cube map is six layers to GL, one for each face, so a texture with fewer is
                // refused by the range check.
                return TextureRange(core, desc->Format, GL_TEXTURE_CUBE_MAP, r.MostDetailedMip, r.MipLevels, 0, 6, t);
            case SrvDimension::TextureCubeArray:
                // ArraySize counts cubes but GL counts faces, so 2 cubes become 12 layers. The
                // "all remaining" value is passed on unmultiplied, because times 6 it would wrap
                // to another number and lose its meaning. The first slice is used as given,
                // already in faces.
                return TextureRange(core, desc->Format, GL_TEXTURE_CUBE_MAP_ARRAY, r.MostDetailedMip, r.MipLevels,
                                    r.FirstArraySlice, r.ArraySize == kAllRemaining ? r.ArraySize : r.ArraySize * 6,
                                    t);
            default:
                Trace("gl: shader-resource view dimension %u does not fit a texture\n",
                      static_cast<uint32_t>(desc->ViewDimension));
                return false;
        }
    }

    // Being a member, it is let go before the Native base is destroyed, so the device's reference
    // to the context ends while its hold on the runtime still stands.
    Ref<Context> m_context;
};

// Compares semantic names without regard to case, so "Position" equals "POSITION". Names of
// different length differ at the shorter one's closing zero, which also stops the loop before it
// reads past either string. The unsigned char casts are needed because toupper is undefined for
// negative values.
bool SemanticEqual(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char ca = static_cast<char>(std::toupper(static_cast<unsigned char>(*a)));
        const char cb = static_cast<char>(std::toupper(static_cast<unsigned char>(*b)));
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

// Pairs the caller's elements with the vertex shader's inputs by semantic name and index, and
// turns each pair into a GL attribute. It needs the shader's bytecode only to read that signature.
// A bad element fails the whole call before any layout object is made.
Result GlDevice::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBytecode,
                                   uint32_t bytecodeSize, InputLayout** layout) {
    if (!layout || (count && !elements)) return kErrorInvalidArg;
    *layout = nullptr;
    ShaderReflection* reflection = nullptr;
    if (Failed(ReflectShader(vertexBytecode, bytecodeSize, &reflection)) || !reflection) return kErrorInvalidArg;
    Ref<ShaderReflection> held;
    // Takes over the reflection's reference, so each later return releases it.
    held.Attach(reflection);
    if (!InputSignatureMatches(*reflection, elements, count)) {
        Trace("gl: CreateInputLayout: the elements do not feed every input of the vertex shader\n");
        return kErrorInvalidArg;
    }
    ShaderDesc sd;
    reflection->GetDesc(&sd);
    std::vector<GlInputLayout::Attribute> attributes;
    uint32_t slotOffsets[Context::kVertexBufferSlots] = {};
    uint32_t slotMask = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const InputElementDesc& e = elements[i];
        // The slot indexes slotOffsets and is a shift count below, so it must be in range before
        // either use.
        if (!e.SemanticName || e.InputSlot >= Context::kVertexBufferSlots) {
            Trace("gl: CreateInputLayout: element %u has no name or slot %u is out of range\n", i, e.InputSlot);
            return kErrorInvalidArg;
        }
        const AttributeFormat format = GetAttributeFormat(e.Format);
        if (!format.size) {
            Trace("gl: CreateInputLayout: element %s%u has format %u that cannot feed an attribute\n", e.SemanticName,
                  e.SemanticIndex, static_cast<uint32_t>(e.Format));
            return kErrorInvalidArg;
        }
        // Each slot keeps its own running end. Two appended elements of 12 and 8 bytes in one slot
        // land at 0 and 12, and the next starts at 20. An explicit offset moves the running end
        // too: 16 bytes placed at 32 make the next appended element start at 48.
        const uint32_t offset = e.AlignedByteOffset == kAppendAlignedElement ? slotOffsets[e.InputSlot]
                                                                             : e.AlignedByteOffset;
        // Advanced before the shader is searched, because an element that the shader does not read
        // still takes up room in the vertex and must push later ones along.
        slotOffsets[e.InputSlot] = offset + format.bytes;
        for (uint32_t p = 0; p < sd.InputParameters; ++p) {
            SignatureParameterDesc input;
            if (Failed(reflection->GetInputParameterDesc(p, &input)) || !input.SemanticName) continue;
            if (input.SemanticIndex != e.SemanticIndex || !SemanticEqual(input.SemanticName, e.SemanticName)) continue;
            GlInputLayout::Attribute a;
            // The input's register number serves as the attribute location.
            a.location = input.Register;
            a.slot = e.InputSlot;
            a.offset = offset;
            a.format = format;
            // In GL a divisor of 0 means the attribute advances per vertex, so per-instance data
            // gets at least 1 even when its step rate is 0.
            a.divisor = e.InputSlotClass == InputClass::PerInstance ? std::max(1u, e.InstanceDataStepRate) : 0;
            attributes.push_back(a);
            // Marks just the slots that feed an attribute; a slot whose elements match no shader
            // input stays out of the mask.
            slotMask |= 1u << e.InputSlot;
            break;
        }
    }
    auto* result = new GlInputLayout(m_runtime.Get(), std::move(attributes));
    result->slotMask = slotMask;
    *layout = result;
    return kOk;
}

Result GlFactory::CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** swapChain) {
    if (!swapChain) return kErrorInvalidArg;
    *swapChain = nullptr;
    // The swap chain needs the runtime behind the device, which only this backend's class can
    // give. A null device fails the cast as well and is refused the same way.
    auto* gl = dynamic_cast<GlDevice*>(device);
    if (!gl) {
        Trace("gl: CreateSwapChain needs a device of this backend\n");
        return kErrorInvalidArg;
    }
    return NewSwapChain(gl->GetRuntime(), device, desc, swapChain);
}

// Shared path of both create functions. The device and context outputs are cleared first, so they
// are null after a failure; level is written only on success.
Result CreateNamedGlDevice(const char* name, DriverType type, const FeatureLevel* levels, uint32_t levelCount,
                           Device** device, FeatureLevel* level, Context** context) {
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (type == DriverType::Null || type == DriverType::Unknown) return kErrorUnsupported;
    FeatureLevel chosen = FeatureLevel::Level11_0;
    if (levels && levelCount) {
        bool found = false;
        // The caller's list is in order of preference, and the first level not above 11_0 is
        // taken. A list with a higher level followed by Level11_0 gives Level11_0; a list with
        // nothing but higher levels is refused before the runtime is started.
        for (uint32_t i = 0; i < levelCount && !found; ++i)
            if (static_cast<uint32_t>(levels[i]) <= static_cast<uint32_t>(FeatureLevel::Level11_0)) {
                chosen = levels[i];
                found = true;
            }
        if (!found) return kErrorUnsupported;
    }
    Runtime* runtime = Runtime::Start();
    if (!runtime) return kErrorUnsupported;
    auto* gl = new GlDevice(runtime);
    gl->SetBackendName(name);
    // Start returned a reference of its own. It is released only now, when the device holds the
    // runtime; doing so earlier could end the runtime before the device has it.
    static_cast<Object*>(runtime)->Release();
    if (level) *level = chosen;
    if (context) gl->GetImmediateContext(context);
    if (device)
        *device = gl;
    else
        gl->Release();
    return kOk;
}

Result CreateGlDevice(DriverType type, const FeatureLevel* levels, uint32_t levelCount, Device** device,
                      FeatureLevel* level, Context** context) {
    return CreateNamedGlDevice("gl", type, levels, levelCount, device, level, context);
}

Result CreateOffscreenGlDevice(DriverType type, const FeatureLevel* levels, uint32_t levelCount, Device** device,
                               FeatureLevel* level, Context** context) {
    return CreateNamedGlDevice("gl-offscreen", type, levels, levelCount, device, level, context);
}

// Guards the start test, so that g_canStart is written once and each caller of CanStart sees the
// finished result.
std::once_flag g_startOnce;
bool g_canStart = false;

// A variable that is set but empty counts as no display. Either X11 or Wayland is enough.
bool DisplayPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The cheap environment test comes first, so without a display the runtime is not started just to
// answer this.
bool SupportedWithDisplay() { return DisplayPresent() && CanStart(); }

}  // namespace

// Finds out by really starting the runtime once and letting it go again. The result holds for the
// life of the process, a failure included, so later calls cost almost nothing and do not try
// again.
bool CanStart() {
    std::call_once(g_startOnce, [] {
        if (Runtime* runtime = Runtime::Start()) {
            g_canStart = true;
            static_cast<Object*>(runtime)->Release();
        }
    });
    return g_canStart;
}

// The entry is built on first use and lives until the process ends, so callers may keep the
// reference. Its support test asks for a display as well as a runtime that starts.
const BackendEntry& Backend() {
    static const BackendEntry entry{"gl", &SupportedWithDisplay, &CreateGlDevice};
    return entry;
}

// Differs from the window entry in leaving out the display test, so it can be used on a machine
// without a screen as long as the runtime starts.
const BackendEntry& OffscreenBackend() {
    static const BackendEntry entry{"gl-offscreen", &CanStart, &CreateOffscreenGlDevice};
    return entry;
}

}  // namespace pal::gpu::gl
