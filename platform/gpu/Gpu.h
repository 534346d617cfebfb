#pragma once
// The GPU layer: device, immediate context, resources, views, states,
// shaders, queries, swap chain and display outputs, shaped after what the
// graphics code calls so that its creation records and bind calls read as
// they always have. Every object is reference counted (AddRef / Release, so
// tpk::ut::ComRef holds any of them); the creator's reference is the one the
// out-parameter returns.
//
// Threads: Device creation calls may come from any thread (loader threads
// create textures and buffers); the Context, the SwapChain and Outputs are
// used by one thread at a time (the render thread between device creation and
// shutdown; the main thread only while the render thread is idle). A backend
// may therefore build its native objects lazily: a creation call keeps the
// descriptor and the initial data, and the native object is made on the
// render thread at first use.
//
// Backends come from a table (name, supported, create). "null" records calls,
// keeps CPU copies of contents and needs no display; later backends add their
// row to the table in Gpu.cpp.
#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/gpu/GpuTypes.h"

namespace pal::gpu {

// Reference-counted base of every GPU object. Counts change atomically; the
// object deletes itself when the last reference goes.
class Object {
public:
    Object() : m_serial(NextSerial()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    uint32_t AddRef() { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() {
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }
    uint32_t RefCount() const { return m_refs.load(); }
    // Unique for the life of the process and never reused: code that
    // remembers an object without holding a reference (binding shadows)
    // tells a new object from a destroyed one that had the same address.
    uint64_t Serial() const { return m_serial; }

protected:
    virtual ~Object() = default;

private:
    static uint64_t NextSerial() {
        static std::atomic<uint64_t> s_next{0};
        return s_next.fetch_add(1) + 1;
    }
    std::atomic<uint32_t> m_refs{1};
    const uint64_t m_serial;
};

// Copyable holder of one reference (ComRef is the move-only form).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->AddRef();
    }
    Ref(const Ref& o) : Ref(o.m_ptr) {}
    Ref(Ref&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    Ref& operator=(const Ref& o) {
        Ref copy(o);
        std::swap(m_ptr, copy.m_ptr);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref moved(std::move(o));
        std::swap(m_ptr, moved.m_ptr);
        return *this;
    }
    // Binding tables assign every slot of a range, mostly the object already
    // there (or null over null): that costs no count change.
    Ref& operator=(T* p) {
        if (m_ptr == p) return *this;
        if (p) p->AddRef();
        if (T* old = std::exchange(m_ptr, p)) old->Release();
        return *this;
    }
    ~Ref() { Reset(); }
    void Reset() {
        if (m_ptr) std::exchange(m_ptr, nullptr)->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(T* p) {
        Reset();
        m_ptr = p;
    }
    T* Get() const { return m_ptr; }
    // Hands the object out with a new reference the receiver releases
    // (null stays null): the form of every "get an interface" call.
    T* Share() const {
        if (m_ptr) m_ptr->AddRef();
        return m_ptr;
    }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

enum class ResourceKind : uint32_t { Buffer, Texture1D, Texture2D, Texture3D };

class Resource : public Object {
public:
    virtual ResourceKind GetKind() const = 0;
};
class Buffer : public Resource {
public:
    virtual void GetDesc(BufferDesc* desc) const = 0;
};
class Texture1D : public Resource {
public:
    virtual void GetDesc(Texture1DDesc* desc) const = 0;
};
class Texture2D : public Resource {
public:
    virtual void GetDesc(Texture2DDesc* desc) const = 0;
};
class Texture3D : public Resource {
public:
    virtual void GetDesc(Texture3DDesc* desc) const = 0;
};

// Views hold a reference to their resource.
class View : public Object {
public:
    // Adds a reference to the viewed resource.
    virtual void GetResource(Resource** resource) const = 0;
};
class ShaderResourceView : public View {
public:
    virtual void GetDesc(ShaderResourceViewDesc* desc) const = 0;
};
class RenderTargetView : public View {
public:
    virtual void GetDesc(RenderTargetViewDesc* desc) const = 0;
};
class DepthStencilView : public View {
public:
    virtual void GetDesc(DepthStencilViewDesc* desc) const = 0;
};
class UnorderedAccessView : public View {
public:
    virtual void GetDesc(UnorderedAccessViewDesc* desc) const = 0;
};

class SamplerState : public Object {
public:
    virtual void GetDesc(SamplerDesc* desc) const = 0;
};
class BlendState : public Object {
public:
    virtual void GetDesc(BlendDesc* desc) const = 0;
};
class DepthStencilState : public Object {
public:
    virtual void GetDesc(DepthStencilDesc* desc) const = 0;
};
class RasterizerState : public Object {
public:
    virtual void GetDesc(RasterizerDesc* desc) const = 0;
};
class InputLayout : public Object {};
// One shader of one stage, made from compiled bytecode.
class Shader : public Object {
public:
    virtual ShaderStage GetStage() const = 0;
};
class Query : public Object {
public:
    virtual void GetDesc(QueryDesc* desc) const = 0;
};

class Device;

// The immediate context. Per-stage calls take the stage number; slot ranges
// beyond the stage's table are refused with a trace line.
class Context : public Object {
public:
    static constexpr uint32_t kConstantBufferSlots = 14;
    static constexpr uint32_t kResourceSlots = 128;
    static constexpr uint32_t kSamplerSlots = 16;
    static constexpr uint32_t kUavSlots = 8;
    static constexpr uint32_t kRenderTargetSlots = 8;
    static constexpr uint32_t kVertexBufferSlots = 32;
    static constexpr uint32_t kViewportSlots = 16;

    // Input assembler.
    virtual void IASetInputLayout(InputLayout* layout) = 0;
    virtual void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                    const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) = 0;
    virtual void IASetPrimitiveTopology(PrimitiveTopology topology) = 0;

    // Shader stages.
    virtual void SetShader(ShaderStage stage, Shader* shader) = 0;
    virtual void SetConstantBuffers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                    Buffer* const* buffers) = 0;
    virtual void SetShaderResources(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                    ShaderResourceView* const* views) = 0;
    virtual void SetSamplers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                             SamplerState* const* samplers) = 0;
    // Compute stage UAVs; initialCounts may be null.
    virtual void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, UnorderedAccessView* const* views,
                                           const uint32_t* initialCounts) = 0;

    // Rasterizer and output merger.
    virtual void RSSetState(RasterizerState* state) = 0;
    virtual void RSSetViewports(uint32_t count, const Viewport* viewports) = 0;
    virtual void RSSetScissorRects(uint32_t count, const Rect* rects) = 0;
    virtual void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) = 0;
    // Adds a reference to each returned view (null where none is bound).
    virtual void OMGetRenderTargets(uint32_t count, RenderTargetView** views, DepthStencilView** depth) = 0;
    virtual void OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask) = 0;
    virtual void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) = 0;

    // Clears.
    virtual void ClearRenderTargetView(RenderTargetView* view, const float color[4]) = 0;
    virtual void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) = 0;
    virtual void ClearUnorderedAccessViewFloat(UnorderedAccessView* view, const float values[4]) = 0;
    virtual void ClearUnorderedAccessViewUint(UnorderedAccessView* view, const uint32_t values[4]) = 0;
    // Unbinds everything and restores default state.
    virtual void ClearState() = 0;

    // Contents.
    virtual Result Map(Resource* resource, uint32_t subresource, MapType type, uint32_t flags,
                       MappedSubresource* mapped) = 0;
    virtual void Unmap(Resource* resource, uint32_t subresource) = 0;
    virtual void UpdateSubresource(Resource* resource, uint32_t subresource, const Box* box, const void* data,
                                   uint32_t rowPitch, uint32_t depthPitch) = 0;
    virtual void CopyResource(Resource* dest, Resource* source) = 0;
    virtual void CopySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t x, uint32_t y, uint32_t z,
                                       Resource* source, uint32_t sourceSubresource, const Box* box) = 0;
    virtual void ResolveSubresource(Resource* dest, uint32_t destSubresource, Resource* source,
                                    uint32_t sourceSubresource, Format format) = 0;
    virtual void GenerateMips(ShaderResourceView* view) = 0;

    // Work.
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                               uint32_t startInstance) = 0;
    virtual void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance) = 0;
    virtual void Dispatch(uint32_t x, uint32_t y, uint32_t z) = 0;

    // Queries: GetData answers kFalse until the result is ready.
    virtual void Begin(Query* query) = 0;
    virtual void End(Query* query) = 0;
    virtual Result GetData(Query* query, void* data, uint32_t size, uint32_t flags) = 0;
    virtual void Flush() = 0;
};

// One display output and its modes.
class Output : public Object {
public:
    virtual void GetDesc(OutputDesc* desc) const = 0;
    // With modes null: the count in *count. Otherwise fills up to *count modes
    // of the format and sets *count to the number written.
    virtual Result GetDisplayModeList(Format format, uint32_t flags, uint32_t* count, ModeDesc* modes) = 0;
    // The listed mode closest to the wanted one (size first, then refresh rate).
    virtual Result FindClosestMatchingMode(const ModeDesc& wanted, ModeDesc* closest, Device* device) = 0;
};

class SwapChain : public Object {
public:
    virtual Result Present(uint32_t syncInterval, uint32_t flags) = 0;
    // Buffer 0 as a 2D texture (adds a reference).
    virtual Result GetBuffer(uint32_t index, Texture2D** texture) = 0;
    virtual Result SetFullscreenState(bool fullscreen, Output* target) = 0;
    virtual Result GetFullscreenState(bool* fullscreen, Output** target) = 0;
    virtual Result GetDesc(SwapChainDesc* desc) = 0;
    // Fails while references to the old buffers are held.
    virtual Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) = 0;
    virtual Result ResizeTarget(const ModeDesc& mode) = 0;
    virtual Result GetContainingOutput(Output** output) = 0;
};

class Factory;

class Adapter : public Object {
public:
    // kErrorNotFound past the last output.
    virtual Result EnumOutputs(uint32_t index, Output** output) = 0;
    virtual Result GetFactory(Factory** factory) = 0;
};
constexpr Result kErrorNotFound = static_cast<Result>(0x887A0002);

class Factory : public Object {
public:
    virtual Result CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** swapChain) = 0;
    virtual Result MakeWindowAssociation(WindowHandle window, uint32_t flags) = 0;
};

// Creates GPU objects. Every creator returns kOk and one reference, or a
// failure code and null; descriptors are copied.
class Device : public Object {
public:
    virtual Result CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** buffer) = 0;
    virtual Result CreateTexture1D(const Texture1DDesc& desc, const SubresourceData* initial,
                                   Texture1D** texture) = 0;
    virtual Result CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial,
                                   Texture2D** texture) = 0;
    virtual Result CreateTexture3D(const Texture3DDesc& desc, const SubresourceData* initial,
                                   Texture3D** texture) = 0;
    // A null desc makes the view of the whole resource in its own format.
    virtual Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                            ShaderResourceView** view) = 0;
    virtual Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                          RenderTargetView** view) = 0;
    virtual Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                          DepthStencilView** view) = 0;
    virtual Result CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                             UnorderedAccessView** view) = 0;
    virtual Result CreateSamplerState(const SamplerDesc& desc, SamplerState** state) = 0;
    virtual Result CreateBlendState(const BlendDesc& desc, BlendState** state) = 0;
    virtual Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** state) = 0;
    virtual Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** state) = 0;
    // The vertex shader's bytecode says which inputs it reads.
    virtual Result CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexBytecode,
                                     uint32_t bytecodeSize, InputLayout** layout) = 0;
    virtual Result CreateShader(ShaderStage stage, const void* bytecode, uint32_t size, Shader** shader) = 0;
    virtual Result CreateQuery(const QueryDesc& desc, Query** query) = 0;

    virtual FeatureLevel GetFeatureLevel() const = 0;
    // Quality levels of a sample count for a format; 0 when unsupported.
    virtual Result CheckMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* levels) = 0;
    // Adds a reference.
    virtual void GetImmediateContext(Context** context) = 0;
    virtual Result GetAdapter(Adapter** adapter) = 0;
    // The backend's name ("null", ...).
    virtual const char* GetBackendName() const = 0;
    // What draws: the driver's own name of its renderer (the GL backend's
    // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"); empty where the
    // backend draws nothing or does not know.
    virtual const char* GetRendererName() const { return ""; }
};

// Creates a device of the driver type with the first of the feature levels it
// supports; returns the device, the level and the immediate context (each
// with one reference), or a failure code.
using CreateDeviceFn = Result (*)(DriverType type, const FeatureLevel* levels, uint32_t levelCount, Device** device,
                                  FeatureLevel* level, Context** context);

struct BackendEntry {
    const char* name;
    bool (*supported)();
    CreateDeviceFn create;
};

// The backend table, in order of preference.
const BackendEntry* GetBackends(uint32_t* count);
const BackendEntry* FindBackend(const char* name);
// Chooses the backend by name (null: automatic). False, with a trace line,
// when no backend of that name exists or it is not supported here.
bool SelectBackend(const char* name);
// The chosen backend; automatic choice: VEXARA_GPU names one, else the first
// supported entry of the table.
const BackendEntry* GetSelectedBackend();
// Creates a device on the selected backend.
Result CreateDevice(DriverType type, const FeatureLevel* levels, uint32_t levelCount, Device** device,
                    FeatureLevel* level, Context** context);

// Drawing given up on: once the program is closing, what is still queued
// need not reach the screen. While set, the draws and dispatches of a
// backend that draws for real return at once, each counted, so that a frame
// in flight ends within a draw instead of after all of them. Any thread; safe
// from a signal handler (lock-free atomics).
void AbandonDrawing(bool abandoned);
bool IsDrawingAbandoned();
// Called by a backend for each draw or dispatch it leaves out.
void CountDroppedDraw();
// The draws and dispatches left out since the process started.
uint64_t DroppedDraws();

}  // namespace pal::gpu
