#pragma once
// Internal objects of the OpenGL backend. Creation calls may run on any
// thread and never touch GL: they keep the descriptor and the initial
// contents. The native object is made by Realize, which only the thread
// holding the GL context calls (the context's calls do it before first use).
// Native names of objects that die on any thread are handed to the Runtime's
// graveyard and deleted by the thread holding the context.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/ShaderBlob.h"
#include "platform/gpu/gl/GlFormats.h"

namespace pal::gpu::gl {

// The GL context of one device and who holds it. The thread that presents
// (before the first present, the first thread that uses the context) keeps
// it through its calls (its home) and hands it back at each present; another
// thread may use it while nobody holds it, and gives it back at the end of
// each call. A call made while another thread holds it is refused with a
// trace line. A thread that ends while holding it gives it back. Counts of capabilities are read once at start-up. Any thread.
class Runtime : public Object {
public:
    enum class Kind : uint8_t { Buffer, Texture, Sampler, Framebuffer, VertexArray, Program, Pipeline, Query, Sync };

    // Starts EGL (surfaceless) with a 4.5 core context; null with a trace
    // line when that is not possible here.
    static Runtime* Start();

    // Makes the context current on the calling thread. False (with a trace
    // line naming the operation) while another thread holds it. *guest is set
    // when the caller must Leave at the end of its call.
    bool Enter(bool* guest, const char* operation);
    void Leave();
    // The presenting thread becomes the home and gives the context back.
    void HandBack();
    // Called as a thread ends: gives back the context if the thread holds it
    // and forgets it as the home.
    void ThreadEnding();

    // Queues a native object for deletion by the holder of the context.
    void Bury(Kind kind, uint32_t name);
    void BurySync(void* sync);
    // Deletes queued objects; holder of the context only.
    void DrainGraveyard();

    uint64_t NextSerial() { return m_serial.fetch_add(1) + 1; }

    // Multisample counts supported for an internal format (1 always).
    bool SampleCountSupported(uint32_t internalFormat, uint32_t count) const;
    float MaxAnisotropy() const { return m_maxAnisotropy; }
    bool HasPolygonOffsetClamp() const { return m_polygonOffsetClamp; }
    const std::string& Renderer() const { return m_renderer; }

private:
    Runtime() = default;
    ~Runtime() override;
    bool MakeCurrent();
    void ReleaseCurrent();
    void ReadCapabilities();

    void* m_display = nullptr;
    void* m_context = nullptr;
    std::mutex m_holdMutex;
    std::atomic<const void*> m_holder{nullptr};
    const void* m_home = nullptr;
    std::mutex m_graveMutex;
    std::atomic<bool> m_graveFull{false};
    std::vector<std::pair<Kind, uintptr_t>> m_grave;
    std::atomic<uint64_t> m_serial{0};
    struct SampleCounts {
        uint32_t internalFormat;
        std::vector<int32_t> counts;
    };
    std::vector<SampleCounts> m_sampleCounts;
    float m_maxAnisotropy = 1.0f;
    bool m_polygonOffsetClamp = false;
    std::string m_renderer;
};

// Holds the context for one call.
class CurrentScope {
public:
    CurrentScope(Runtime& runtime, const char* operation) : m_runtime(runtime) {
        m_ok = runtime.Enter(&m_guest, operation);
    }
    ~CurrentScope() {
        if (m_ok && m_guest) m_runtime.Leave();
    }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
    explicit operator bool() const { return m_ok; }

private:
    Runtime& m_runtime;
    bool m_ok = false;
    bool m_guest = false;
};

// Native-object owner shared by every GL object.
class Native {
public:
    explicit Native(Runtime* runtime) : m_runtime(runtime) {}
    Runtime& Rt() const { return *m_runtime.Get(); }

protected:
    Ref<Runtime> m_runtime;
};

class GlBuffer final : public Buffer, public Native {
public:
    GlBuffer(Runtime* runtime, const BufferDesc& desc, const void* initial);
    ResourceKind GetKind() const override { return ResourceKind::Buffer; }
    void GetDesc(BufferDesc* desc) const override { *desc = m_desc; }
    const BufferDesc& Desc() const { return m_desc; }
    // The native buffer (made on first call); 0 when GL refused it.
    uint32_t Name();

    std::vector<uint8_t> readShadow;  // Map(Read) of a buffer without GL mapping
    bool mapped = false;

private:
    ~GlBuffer() override;
    BufferDesc m_desc;
    std::vector<uint8_t> m_initial;
    uint32_t m_name = 0;
    bool m_realized = false;
};

// The storage of a texture of any dimension.
struct TextureCore {
    ResourceKind kind = ResourceKind::Texture2D;
    Format format = Format::Unknown;
    FormatInfo info;
    uint32_t target = 0;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mips = 1, layers = 1, samples = 1;
    uint32_t bindFlags = 0, miscFlags = 0;
    Usage usage = Usage::Default;
    uint32_t name = 0;
    bool realized = false;
    // Initial contents per subresource, tightly packed and converted.
    std::vector<std::vector<uint8_t>> pending;
    // CPU copies of mapped subresources.
    struct Mapping {
        uint32_t subresource;
        MapType type;
        std::vector<uint8_t> bytes;
    };
    std::vector<Mapping> mappings;

    uint32_t Subresources() const { return mips * (kind == ResourceKind::Texture3D ? 1 : layers); }
    uint32_t MipWidth(uint32_t mip) const { return std::max(1u, width >> mip); }
    uint32_t MipHeight(uint32_t mip) const { return std::max(1u, height >> mip); }
    uint32_t MipDepth(uint32_t mip) const { return kind == ResourceKind::Texture3D ? std::max(1u, depth >> mip) : 1; }
    // Bytes of one subresource as stored (rows x slices).
    size_t StoredBytes(uint32_t mip) const;
    // Fills the record from a descriptor; false (with a trace line) when the
    // format or sizes cannot be stored.
    bool Init(ResourceKind kind, Format format, uint32_t w, uint32_t h, uint32_t d, uint32_t mipLevels,
              uint32_t arraySize, uint32_t sampleCount, Usage usage, uint32_t bind, uint32_t misc);
    // Copies and converts initial contents (one record per subresource).
    bool TakeInitial(const SubresourceData* initial);
    // Makes the native texture (holder of the context only).
    uint32_t Realize(Runtime& runtime);
    // Uploads stored-layout bytes into a region of one subresource.
    void Upload(uint32_t subresource, uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t h, uint32_t d,
                const void* bytes);
};

template <typename Base, typename Desc>
class GlTexture final : public Base, public Native {
public:
    GlTexture(Runtime* runtime, const Desc& desc) : Native(runtime), m_desc(desc) {}
    ResourceKind GetKind() const override { return core.kind; }
    void GetDesc(Desc* desc) const override { *desc = m_desc; }
    TextureCore core;

private:
    ~GlTexture() override {
        if (core.name) Rt().Bury(Runtime::Kind::Texture, core.name);
    }
    Desc m_desc;
};
using GlTexture1D = GlTexture<Texture1D, Texture1DDesc>;
using GlTexture2D = GlTexture<Texture2D, Texture2DDesc>;
using GlTexture3D = GlTexture<Texture3D, Texture3DDesc>;

// The texture record of a resource of this backend, or null.
TextureCore* CoreOf(Resource* resource);
GlBuffer* BufferOf(Resource* resource);

// What a view resolves to on the GL side.
struct ViewTarget {
    Ref<Resource> resource;
    TextureCore* core = nullptr;  // textures
    GlBuffer* buffer = nullptr;   // buffers
    Format format = Format::Unknown;
    uint32_t firstMip = 0, mipCount = 1;
    uint32_t firstLayer = 0, layerCount = 1;
    bool layered = false;     // the view covers an array (or 3D) range
    bool storage = false;     // buffer bound as shader storage (structured or raw)
    uint32_t offset = 0, size = 0;  // storage and typed buffer ranges, bytes
    uint32_t attachLevel = 0; // render and depth targets: level and layer to attach
    uint32_t attachLayer = 0;
    bool attachLayered = false;
    uint32_t viewInternal = 0;  // internal format of a view or buffer texture
    uint32_t viewTarget = 0;  // GL target of a texture view
    uint32_t viewName = 0;    // texture view or buffer texture, when one is needed
    bool needsView = false;
    bool realized = false;
    uint64_t serial = 0;

    // The GL texture to bind (a view when one is needed); 0 on failure.
    uint32_t Texture(Runtime& runtime);
};

template <typename Base, typename Desc>
class GlView final : public Base, public Native {
public:
    GlView(Runtime* runtime, const Desc& desc, ViewTarget target)
        : Native(runtime), target(std::move(target)), m_desc(desc) {
        this->target.serial = runtime->NextSerial();
    }
    void GetResource(Resource** resource) const override {
        *resource = target.resource.Share();
    }
    void GetDesc(Desc* desc) const override { *desc = m_desc; }
    ViewTarget target;

private:
    ~GlView() override {
        if (target.viewName) Rt().Bury(Runtime::Kind::Texture, target.viewName);
    }
    Desc m_desc;
};
using GlShaderResourceView = GlView<ShaderResourceView, ShaderResourceViewDesc>;
using GlRenderTargetView = GlView<RenderTargetView, RenderTargetViewDesc>;
using GlDepthStencilView = GlView<DepthStencilView, DepthStencilViewDesc>;
using GlUnorderedAccessView = GlView<UnorderedAccessView, UnorderedAccessViewDesc>;

class GlSamplerState final : public SamplerState, public Native {
public:
    GlSamplerState(Runtime* runtime, const SamplerDesc& desc) : Native(runtime), m_desc(desc) {}
    void GetDesc(SamplerDesc* desc) const override { *desc = m_desc; }
    uint32_t Name();

private:
    ~GlSamplerState() override {
        if (m_name) Rt().Bury(Runtime::Kind::Sampler, m_name);
    }
    SamplerDesc m_desc;
    uint32_t m_name = 0;
};

template <typename Base, typename Desc>
class GlPlainState final : public Base {
public:
    explicit GlPlainState(const Desc& desc) : desc(desc) {}
    void GetDesc(Desc* out) const override { *out = desc; }
    const Desc desc;
};
using GlBlendState = GlPlainState<BlendState, BlendDesc>;
using GlDepthStencilState = GlPlainState<DepthStencilState, DepthStencilDesc>;
using GlRasterizerState = GlPlainState<RasterizerState, RasterizerDesc>;

class GlInputLayout final : public InputLayout, public Native {
public:
    struct Attribute {
        uint32_t location = 0;
        uint32_t slot = 0;
        uint32_t offset = 0;
        AttributeFormat format;
        uint32_t divisor = 0;
    };
    GlInputLayout(Runtime* runtime, std::vector<Attribute> attributes)
        : Native(runtime), attributes(std::move(attributes)) {}
    uint32_t Vao();
    const std::vector<Attribute> attributes;
    uint32_t slotMask = 0;  // input slots the layout reads

private:
    ~GlInputLayout() override {
        if (m_vao) Rt().Bury(Runtime::Kind::VertexArray, m_vao);
    }
    uint32_t m_vao = 0;
};

class GlShader final : public Shader, public Native {
public:
    GlShader(Runtime* runtime, ShaderStage stage, std::string source)
        : Native(runtime), m_stage(stage), m_source(std::move(source)) {}
    ShaderStage GetStage() const override { return m_stage; }
    // The separable program (compiled on first call); 0 when it failed.
    uint32_t Program();
    // Bit n set: the program reads a uniform block at binding n (known once
    // Program() has built it; 0 before).
    uint32_t UniformSlots() const { return m_uniformSlots; }

private:
    ~GlShader() override {
        if (m_program) Rt().Bury(Runtime::Kind::Program, m_program);
    }
    ShaderStage m_stage;
    std::string m_source;
    uint32_t m_program = 0;
    uint32_t m_uniformSlots = 0;
    bool m_tried = false;
};

class GlQuery final : public Query, public Native {
public:
    GlQuery(Runtime* runtime, const QueryDesc& desc) : Native(runtime), m_desc(desc) {}
    void GetDesc(QueryDesc* desc) const override { *desc = m_desc; }
    const QueryDesc& Desc() const { return m_desc; }
    uint32_t name = 0;
    void* sync = nullptr;
    bool ended = false;

private:
    ~GlQuery() override {
        if (name) Rt().Bury(Runtime::Kind::Query, name);
        if (sync) Rt().BurySync(sync);
    }
    QueryDesc m_desc;
};

// The closest listed mode: the smallest size difference first, then the
// closest refresh rate (when one is wanted). False when the list is empty.
bool ClosestMode(const ModeDesc* modes, uint32_t count, const ModeDesc& wanted, ModeDesc* closest);

// GL comparison of a comparison function.
uint32_t CompareOf(ComparisonFunc func);

Context* NewContext(Runtime* runtime, Device* device);
Result NewSwapChain(Runtime* runtime, Device* device, const SwapChainDesc& desc, SwapChain** swapChain);
Adapter* NewAdapter(Device* device);

}  // namespace pal::gpu::gl
