/*
 * Implements a GPU device without a GPU: it checks arguments, keeps resource contents in CPU
 * memory and records calls, but draws nothing. Backend hands out CreateNullDevice, which makes a
 * NullDevice with one NullContext. A create method logs, runs its checks, tests for a requested
 * failure and only then makes the object. Objects of one device hold the same Shared block with
 * log, counters and pending failures. Maps, updates, copies and clears act on the Contents behind
 * a resource. The log switch, display modes and refused driver types are process-wide.
 */
#include "platform/gpu/NullGpu.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gpu/BoundState.h"
#include "platform/gpu/ShaderBlob.h"
#include "platform/gpu/SwapChainCommon.h"
#include "platform/os/TraceLine.h"

namespace pal::gpu::null {
namespace {

// The environment is read once, on the first call from anywhere; later changes to the variable
// have no effect, and only SetCallLogEnabled moves the flag. A static inside the function is also
// ready for callers that run during static initialisation.
std::atomic<bool>& CallLogFlag() {
    static std::atomic<bool> flag{[] {
        const char* wanted = std::getenv("VEXARA_GPU_LOG");
        // Only the exact text "1" turns the log on; an unset variable or any other text leaves it
        // off.
        return wanted && std::strcmp(wanted, "1") == 0;
    }()};
    return flag;
}

// State shared by a device and every object it made, so that objects may
// outlive the device's last reference.
struct Shared {
    // Guards log and failures. The counters below are atomic, so draws and object lifetimes are
    // counted without taking it.
    mutable std::mutex mutex;
    // The newest kCallLogLines calls: a headless run logs every frame, and
    // an unbounded log would grow for as long as the program runs.
    std::deque<std::string> log;
    // Name of a create call to the number of its next calls that must fail. ShouldFail removes an
    // entry once it is used up.
    std::map<std::string, uint32_t> failures;
    std::atomic<uint64_t> draws{0};
    std::atomic<uint64_t> dispatches{0};
    std::atomic<uint64_t> presents{0};
    // Counts objects ever made and never goes down; live follows those that still exist. Both
    // cover each NullObject, including the context, outputs and adapters, not just resources.
    std::atomic<uint64_t> created{0};
    std::atomic<int64_t> live{0};

    // The implicit this argument is number 1, hence 2 and 3 in the format attribute.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // Tested before any formatting, so a call with the log off costs one relaxed load.
        if (!CallLogFlag().load(std::memory_order_relaxed)) return;
        // Longer lines are cut to 159 characters, since vsnprintf keeps room for the terminator.
        // Formatting goes to the stack so the lock is held only for the append.
        char line[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        std::lock_guard<std::mutex> lock(mutex);
        // Dropping before adding keeps the log at no more than kCallLogLines entries.
        if (log.size() >= kCallLogLines) log.pop_front();
        log.emplace_back(line);
    }
    // Uses up one requested failure: after a request for 2, two calls return true and the third
    // false. Callers ask last, after their own argument checks, so that a call refused for bad
    // arguments does not consume a request.
    bool ShouldFail(const char* creator) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = failures.find(creator);
        if (it == failures.end() || it->second == 0) return false;
        if (--it->second == 0) failures.erase(it);
        return true;
    }
};
using SharedPtr = std::shared_ptr<Shared>;

}  // namespace

// Returns the previous setting, so a caller can put it back afterwards.
bool SetCallLogEnabled(bool on) { return CallLogFlag().exchange(on); }
bool IsCallLogEnabled() { return CallLogFlag().load(); }

namespace {

// Guards the two settings below, which are shared by all null devices of the process.
std::mutex g_settingsMutex;
// Bit n stands for the driver type of value n: refusing Hardware, value 1, sets 0x2.
uint32_t g_failDriverMask = 0;
// Empty means that DefaultModes applies.
std::vector<ModeDesc> g_modes;

// The largest mode comes first because NullOutput::GetDesc takes the first entry as the desktop
// size.
std::vector<ModeDesc> DefaultModes() {
    const uint32_t sizes[][2] = {{1920, 1080}, {1600, 900}, {1366, 768}, {1280, 1024},
                                 {1280, 720},  {1024, 768}, {800, 600},  {640, 480}};
    std::vector<ModeDesc> modes;
    for (const auto& s : sizes) {
        ModeDesc m;
        m.Width = s[0];
        m.Height = s[1];
        m.RefreshRate = {60, 1};
        m.Format = Format::R8G8B8A8_Unorm;
        modes.push_back(m);
    }
    return modes;
}

// Base of every null object: counts itself in the shared state.
template <typename Base>
class NullObject : public Base {
public:
    explicit NullObject(SharedPtr shared) : m_shared(std::move(shared)) {
        m_shared->created.fetch_add(1);
        m_shared->live.fetch_add(1);
    }
    // Runs while m_shared still holds its reference, so the counter exists even when this is the
    // last object.
    ~NullObject() override { m_shared->live.fetch_sub(1); }
    // Returns a mutable block from a const method, which lets const calls such as CallLog lock the
    // mutex.
    Shared& Sh() const { return *m_shared; }
    const SharedPtr& ShPtr() const { return m_shared; }

private:
    SharedPtr m_shared;
};

// Passes the creation reference to the caller. The call sites name the interface type, as in
// Hand<Buffer>, so that the derived pointer converts to the type of out.
template <typename T>
Result Hand(T* object, T** out) {
    if (!out) {
        // Without an out pointer nobody could release the object, so its reference is dropped
        // here. The result kFalse still counts as success: the arguments were good but nothing was
        // handed over.
        object->Release();
        return kFalse;
    }
    *out = object;
    return kOk;
}

// Layout of one subresource of the CPU copy.
struct SubLayout {
    uint32_t width = 0, height = 0, depth = 0;  // texels
    uint32_t rowPitch = 0;                      // bytes per row of texels (or blocks)
    uint32_t rows = 0;                          // rows of texels (or blocks)
    // Widened before multiplying: 16384 rows of 262144 bytes are 2^32, which would wrap to 0 in 32
    // bits.
    size_t Bytes() const { return static_cast<size_t>(rowPitch) * rows * depth; }
};

// One level plus one for each halving of the largest side until it reaches 1. For 1920x1080 that
// is 1920, 960, 480 and so on down to 1, or 11 levels. The 1u keeps the result at 1 for zero
// sizes.
uint32_t FullMipChain(uint32_t w, uint32_t h, uint32_t d) {
    uint32_t largest = std::max({w, h, d, 1u});
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// Rows are packed tightly. A 10x10 BC1 texture has 3 blocks of 8 bytes per row and 3 block rows at
// mip 0; its 5x5 mip 1 has 2 blocks, 16 bytes, and 2 rows.
SubLayout LayoutOf(Format format, uint32_t w, uint32_t h, uint32_t d, uint32_t mip) {
    SubLayout s;
    // A side that has shrunk to nothing stays at one texel: 256x4 at mip 3 is 32x1, not 32x0.
    s.width = std::max(1u, w >> mip);
    s.height = std::max(1u, h >> mip);
    s.depth = std::max(1u, d >> mip);
    const uint32_t bytes = FormatBytes(format);
    if (IsBlockFormat(format)) {
        // Rounds up, so a 1x1 mip still occupies a whole block.
        s.rowPitch = ((s.width + 3) / 4) * bytes;
        s.rows = (s.height + 3) / 4;
    } else if (IsPackedPairFormat(format)) {
        // Only columns are paired, so the width is halved with rounding and the row count stays.
        s.rowPitch = ((s.width + 1) / 2) * bytes;
        s.rows = s.height;
    } else {
        s.rowPitch = s.width * bytes;
        s.rows = s.height;
    }
    return s;
}

// Bytes of one subresource, made on first use: a target that is only ever
// cleared costs a recorded texel, and the clear reaches the bytes only when
// something reads or writes them. Until then the bytes read as zero or as
// the last clear.
class SubBytes {
public:
    // Only notes the size; memory is taken by the first call to data().
    void SetSize(size_t size) { m_size = size; }
    size_t size() const { return m_size; }
    // Records a clear to one texel value of `texelSize` bytes (at most 16).
    void Clear(const uint8_t* texel, uint32_t texelSize) {
        // A clear covers the whole subresource, so a newer one simply replaces the recorded texel.
        // Several clears in a row cost one fill at most.
        std::memcpy(m_texel, texel, texelSize);
        m_texelSize = texelSize;
        m_pendingClear = true;
    }
    // The bytes, made and brought up to date for reading or writing.
    uint8_t* data() {
        // True on the first use, when m_bytes is still empty; the new bytes start as zero.
        if (m_bytes.size() != m_size) m_bytes.assign(m_size, 0);
        if (m_pendingClear) {
            // The flag goes down before the caller gets the pointer, so a later call to data()
            // cannot overwrite what was written through it.
            m_pendingClear = false;
            // The length is cut to whole texels: 10 bytes with a 4-byte texel fill 8, and the last
            // 2 keep their value.
            FillPattern(m_bytes.data(), m_size - m_size % m_texelSize, m_texel, m_texelSize);
        }
        return m_bytes.data();
    }
    // A copy of the bytes that leaves this store as lazy as it was.
    std::vector<uint8_t> Snapshot() const {
        // Bytes that were never made read as zeros, and they are not stored here, so looking at a
        // resource does not make it use memory.
        std::vector<uint8_t> out = m_bytes.size() == m_size ? m_bytes : std::vector<uint8_t>(m_size, 0);
        if (m_pendingClear) FillPattern(out.data(), m_size - m_size % m_texelSize, m_texel, m_texelSize);
        return out;
    }

private:
    // Repeats a texel over `bytes` bytes by doubling the filled part, so a
    // large target costs a handful of copies rather than one per texel.
    static void FillPattern(uint8_t* out, size_t bytes, const uint8_t* texel, uint32_t texelSize) {
        // Less than one texel of room would make the first copy run past the end.
        if (bytes < texelSize) return;
        std::memcpy(out, texel, texelSize);
        // For 4 bytes over 20 the filled part grows 4, 8, 16, 20. It stays a multiple of the texel
        // size, so each appended piece starts on a texel boundary and source and target never
        // overlap.
        size_t filled = texelSize;
        while (filled < bytes) {
            // The last step is shortened to what is left.
            const size_t step = std::min(filled, bytes - filled);
            std::memcpy(out + filled, out, step);
            filled += step;
        }
    }

    size_t m_size = 0;
    // Either empty or exactly m_size bytes long. While m_pendingClear is set the content is stale,
    // so reads must go through data() or Snapshot().
    std::vector<uint8_t> m_bytes;
    uint8_t m_texel[16] = {};
    // Starts at 1 so that the remainder in data() never divides by zero.
    uint32_t m_texelSize = 1;
    bool m_pendingClear = false;
};

// CPU copy of a resource: one byte array per subresource.
struct Contents {
    // The three vectors run in parallel, indexed by subresource number: slice * mipLevels + mip,
    // and 0 for a buffer.
    std::vector<SubLayout> layouts;
    std::vector<SubBytes> subs;
    // Set by Map and cleared by Unmap, to refuse a second map of the same subresource.
    std::vector<bool> mapped;
    ResourceKind kind = ResourceKind::Buffer;
    Format format = Format::Unknown;
    uint32_t bindFlags = 0, cpuAccess = 0, miscFlags = 0, mipLevels = 1, arraySize = 1, sampleCount = 1;
    uint32_t structureStride = 0;
    Usage usage = Usage::Default;

    // Expects layouts to be complete. It sizes the parallel vectors and takes no memory for the
    // contents yet.
    void Allocate() {
        subs.resize(layouts.size());
        mapped.assign(layouts.size(), false);
        for (size_t i = 0; i < layouts.size(); ++i) subs[i].SetSize(layouts[i].Bytes());
    }
    // One check serves layouts, subs and mapped, because Allocate gives them the same length.
    bool Valid(uint32_t sub) const { return sub < subs.size(); }
};

class NullBuffer;
class NullTexture1D;
class NullTexture2D;
class NullTexture3D;

Contents* ContentsOf(Resource* resource);

// Treats a buffer as one subresource with a single row of ByteWidth bytes, so maps and copies
// share the texture code. Its format stays Unknown, which the default shader view of a structured
// buffer relies on.
class NullBuffer final : public NullObject<Buffer> {
public:
    NullBuffer(SharedPtr s, const BufferDesc& desc) : NullObject(std::move(s)), m_desc(desc) {
        SubLayout l;
        l.width = desc.ByteWidth;
        l.height = l.depth = l.rows = 1;
        l.rowPitch = desc.ByteWidth;
        m_contents.layouts.push_back(l);
        m_contents.kind = ResourceKind::Buffer;
        m_contents.bindFlags = desc.BindFlags;
        m_contents.cpuAccess = desc.CPUAccessFlags;
        m_contents.miscFlags = desc.MiscFlags;
        m_contents.usage = desc.Usage;
        m_contents.structureStride = desc.StructureByteStride;
        m_contents.Allocate();
    }
    ResourceKind GetKind() const override { return ResourceKind::Buffer; }
    void GetDesc(BufferDesc* desc) const override { *desc = m_desc; }
    Contents m_contents;
    BufferDesc m_desc;
};

// One template for the three texture kinds. Sizes are passed beside the description because the
// descriptions differ in their fields; a 1D texture passes 1 for height and depth.
template <typename Base, typename Desc, ResourceKind Kind>
class NullTexture final : public NullObject<Base> {
public:
    NullTexture(SharedPtr s, const Desc& desc, uint32_t w, uint32_t h, uint32_t d, uint32_t arraySize,
                uint32_t samples)
        : NullObject<Base>(std::move(s)), m_desc(desc) {
        // Zero asks for the full chain. The resolved count goes into the stored description, so
        // GetDesc reports the real number. Depth counts only for 3D textures.
        if (m_desc.MipLevels == 0) m_desc.MipLevels = FullMipChain(w, h, Kind == ResourceKind::Texture3D ? d : 1);
        m_contents.kind = Kind;
        m_contents.format = desc.Format;
        m_contents.bindFlags = desc.BindFlags;
        m_contents.cpuAccess = desc.CPUAccessFlags;
        m_contents.miscFlags = desc.MiscFlags;
        m_contents.usage = desc.Usage;
        m_contents.mipLevels = m_desc.MipLevels;
        m_contents.arraySize = arraySize;
        // Kept for the view checks only. The layouts below hold one texel per pixel whatever the
        // sample count.
        m_contents.sampleCount = samples;
        // The slice loop must be the outer one to agree with SubresourceOf: with 3 mips, slice 1
        // mip 2 lands at index 5.
        for (uint32_t slice = 0; slice < arraySize; ++slice)
            for (uint32_t mip = 0; mip < m_desc.MipLevels; ++mip)
                m_contents.layouts.push_back(LayoutOf(desc.Format, w, h, d, mip));
        m_contents.Allocate();
    }
    ResourceKind GetKind() const override { return Kind; }
    void GetDesc(Desc* desc) const override { *desc = m_desc; }
    Contents m_contents;
    Desc m_desc;
};
using NullTex1D = NullTexture<Texture1D, Texture1DDesc, ResourceKind::Texture1D>;
using NullTex2D = NullTexture<Texture2D, Texture2DDesc, ResourceKind::Texture2D>;
using NullTex3D = NullTexture<Texture3D, Texture3DDesc, ResourceKind::Texture3D>;

// GetKind selects the cast and dynamic_cast confirms that the object is one of this backend's. A
// null resource, or one of another class, gives null, and callers treat that as an invalid
// argument. The result points into the resource and is good only while that lives.
Contents* ContentsOf(Resource* resource) {
    if (!resource) return nullptr;
    switch (resource->GetKind()) {
        case ResourceKind::Buffer:
            if (auto* b = dynamic_cast<NullBuffer*>(resource)) return &b->m_contents;
            break;
        case ResourceKind::Texture1D:
            if (auto* t = dynamic_cast<NullTex1D*>(resource)) return &t->m_contents;
            break;
        case ResourceKind::Texture2D:
            if (auto* t = dynamic_cast<NullTex2D*>(resource)) return &t->m_contents;
            break;
        case ResourceKind::Texture3D:
            if (auto* t = dynamic_cast<NullTex3D*>(resource)) return &t->m_contents;
            break;
    }
    return nullptr;
}

// Keeps the description that creation settled on, so for a view made without one GetDesc shows the
// dimension and ranges that were chosen.
template <typename Base, typename Desc>
class NullView final : public NullObject<Base> {
public:
    NullView(SharedPtr s, Resource* resource, const Desc& desc)
        : NullObject<Base>(std::move(s)), m_resource(resource), m_desc(desc) {}
    void GetResource(Resource** resource) const override {
        *resource = m_resource.Share();
    }
    void GetDesc(Desc* desc) const override { *desc = m_desc; }
    Ref<Resource> m_resource;
    Desc m_desc;
};
using NullSrv = NullView<ShaderResourceView, ShaderResourceViewDesc>;
using NullRtv = NullView<RenderTargetView, RenderTargetViewDesc>;
using NullDsv = NullView<DepthStencilView, DepthStencilViewDesc>;
using NullUav = NullView<UnorderedAccessView, UnorderedAccessViewDesc>;

// A state object has no effect here beyond giving its description back.
template <typename Base, typename Desc>
class NullState final : public NullObject<Base> {
public:
    NullState(SharedPtr s, const Desc& desc) : NullObject<Base>(std::move(s)), m_desc(desc) {}
    void GetDesc(Desc* desc) const override { *desc = m_desc; }
    Desc m_desc;
};

// Copies the element array and the semantic names, so the caller's arrays may go after the create
// call.
class NullInputLayout final : public NullObject<InputLayout> {
public:
    NullInputLayout(SharedPtr s, const InputElementDesc* e, uint32_t n) : NullObject(std::move(s)) {
        for (uint32_t i = 0; i < n; ++i) {
            m_names.emplace_back(e[i].SemanticName);
            m_elements.push_back(e[i]);
        }
        // A second pass, because m_names may move its strings while it grows, and pointers taken
        // during the first loop could then dangle. Nothing may be added to m_names after this.
        for (uint32_t i = 0; i < n; ++i) m_elements[i].SemanticName = m_names[i].c_str();
    }
    std::vector<std::string> m_names;
    std::vector<InputElementDesc> m_elements;
};

class NullShader final : public NullObject<Shader> {
public:
    // Copies the bytecode, so the caller may free its own after creation.
    NullShader(SharedPtr s, ShaderStage stage, const void* code, uint32_t size)
        : NullObject(std::move(s)), m_stage(stage),
          m_code(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size) {}
    ShaderStage GetStage() const override { return m_stage; }
    ShaderStage m_stage;
    std::vector<uint8_t> m_code;
};

// GetData reports a result only after End has set m_ended; Begin takes it back. An occlusion
// result is the number of draws counted between the two.
class NullQuery final : public NullObject<Query> {
public:
    NullQuery(SharedPtr s, const QueryDesc& desc) : NullObject(std::move(s)), m_desc(desc) {}
    void GetDesc(QueryDesc* desc) const override { *desc = m_desc; }
    QueryDesc m_desc;
    bool m_ended = false;
    uint64_t m_drawsAtBegin = 0;
    uint64_t m_result = 0;
};

uint8_t ToUnorm8(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to
    // 255.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Clears a texture subresource to one texel value, for the formats whose
// bit pattern is plain; false for the others (the clear is then only logged).
bool FillTexels(Contents& c, uint32_t sub, const float color[4]) {
    // 16 bytes fit the largest texel handled below, and SubBytes can record no more than that.
    uint8_t texel[16];
    uint32_t size = 0;
    switch (c.format) {
        case Format::R8G8B8A8_Unorm:
        case Format::R8G8B8A8_Unorm_Srgb:
        case Format::R8G8B8A8_Typeless:
            for (int i = 0; i < 4; ++i) texel[i] = ToUnorm8(color[i]);
            size = 4;
            break;
        case Format::B8G8R8A8_Unorm:
        case Format::B8G8R8X8_Unorm:
            // Memory order is blue, green, red, alpha, while color arrives as red, green, blue,
            // alpha; so 0 and 2 change places.
            texel[0] = ToUnorm8(color[2]);
            texel[1] = ToUnorm8(color[1]);
            texel[2] = ToUnorm8(color[0]);
            texel[3] = ToUnorm8(color[3]);
            size = 4;
            break;
        case Format::R32G32B32A32_Float:
        case Format::R32G32B32A32_Typeless:
            std::memcpy(texel, color, 16);
            size = 16;
            break;
        case Format::R32_Float:
        case Format::D32_Float:
        case Format::R32_Typeless:
            // Only the first channel is stored. ClearDepthStencilView relies on this and passes
            // the depth there.
            std::memcpy(texel, color, 4);
            size = 4;
            break;
        default:
            return false;
    }
    if (!c.Valid(sub)) return false;
    c.subs[sub].Clear(texel, size);
    return true;
}

// Mips of one slice lie together: with 5 mips, slice 2 mip 1 is 2 * 5 + 1 = 11.
uint32_t SubresourceOf(const Contents& c, uint32_t mip, uint32_t slice) { return slice * c.mipLevels + mip; }

class NullDevice;

// Setters log first, then check slots and stage where they take them, then store into m_bound.
// Draws and dispatches read none of that state; they log and count. Copies, clears and maps work
// at once on the CPU contents, so there is no command queue to wait for.
class NullContext final : public NullObject<Context> {
public:
    explicit NullContext(SharedPtr s) : NullObject(std::move(s)) { m_bound.Reset(); }

    void IASetInputLayout(InputLayout* layout) override {
        Sh().Log("IASetInputLayout(%p)", static_cast<void*>(layout));
        m_bound.layout = layout;
    }
    void IASetVertexBuffers(uint32_t start, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override {
        // The longer line reads the first entry of three arrays, so it is used only when count is
        // not 0 and all three are given.
        if (count && buffers && strides && offsets)
            Sh().Log("IASetVertexBuffers(%u,%u,%p,%u,%u)", start, count, static_cast<void*>(buffers[0]), strides[0],
                     offsets[0]);
        else
            Sh().Log("IASetVertexBuffers(%u,%u)", start, count);
        // Checked after logging, so a refused call still shows in the log but changes no slot.
        if (!InRange("IASetVertexBuffers", start, count, kVertexBufferSlots)) return;
        for (uint32_t i = 0; i < count; ++i) {
            // A null array unbinds the slots in the range, and missing strides or offsets count as
            // 0.
            m_bound.vertexBuffers[start + i] = buffers ? buffers[i] : nullptr;
            m_bound.strides[start + i] = strides ? strides[i] : 0;
            m_bound.offsets[start + i] = offsets ? offsets[i] : 0;
        }
    }
    void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override {
        Sh().Log("IASetIndexBuffer(%p,%u,%u)", static_cast<void*>(buffer), static_cast<uint32_t>(format), offset);
        m_bound.indexBuffer = buffer;
        m_bound.indexFormat = format;
        m_bound.indexOffset = offset;
    }
    void IASetPrimitiveTopology(PrimitiveTopology topology) override {
        Sh().Log("IASetPrimitiveTopology(%u)", static_cast<uint32_t>(topology));
        m_bound.topology = topology;
    }
    void SetShader(ShaderStage stage, Shader* shader) override {
        Sh().Log("SetShader(%u,%p)", static_cast<uint32_t>(stage), static_cast<void*>(shader));
        // Must come before the store below, which uses the stage as an array index.
        if (!ValidStage("SetShader", stage)) return;
        // A null shader passes this test and unbinds the stage. On a mismatch the shader bound
        // before stays.
        if (shader && shader->GetStage() != stage) {
            Trace("NullContext::SetShader: shader of stage %u bound to stage %u\n",
                            static_cast<uint32_t>(shader->GetStage()), static_cast<uint32_t>(stage));
            return;
        }
        m_bound.shaders[static_cast<uint32_t>(stage)] = shader;
    }
    void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, Buffer* const* buffers) override {
        Sh().Log("SetConstantBuffers(%u,%u,%u)", static_cast<uint32_t>(stage), start, count);
        if (!ValidStage("SetConstantBuffers", stage) ||
            !InRange("SetConstantBuffers", start, count, kConstantBufferSlots))
            return;
        // As with vertex buffers, a null array clears the given slots of this stage and leaves the
        // others alone.
        for (uint32_t i = 0; i < count; ++i)
            m_bound.constants[static_cast<uint32_t>(stage)][start + i] = buffers ? buffers[i] : nullptr;
    }
    void SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count,
                            ShaderResourceView* const* views) override {
        Sh().Log("SetShaderResources(%u,%u,%u)", static_cast<uint32_t>(stage), start, count);
        if (!ValidStage("SetShaderResources", stage) || !InRange("SetShaderResources", start, count, kResourceSlots))
            return;
        for (uint32_t i = 0; i < count; ++i)
            m_bound.resources[static_cast<uint32_t>(stage)][start + i] = views ? views[i] : nullptr;
    }
    void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, SamplerState* const* samplers) override {
        Sh().Log("SetSamplers(%u,%u,%u)", static_cast<uint32_t>(stage), start, count);
        if (!ValidStage("SetSamplers", stage) || !InRange("SetSamplers", start, count, kSamplerSlots)) return;
        for (uint32_t i = 0; i < count; ++i)
            m_bound.samplers[static_cast<uint32_t>(stage)][start + i] = samplers ? samplers[i] : nullptr;
    }
    void CSSetUnorderedAccessViews(uint32_t start, uint32_t count, UnorderedAccessView* const* views,
                                   const uint32_t*) override {
        Sh().Log("CSSetUnorderedAccessViews(%u,%u)", start, count);
        if (!InRange("CSSetUnorderedAccessViews", start, count, kUavSlots)) return;
        // The initial counts of the views are not used, as no counter is kept.
        for (uint32_t i = 0; i < count; ++i) m_bound.uavs[start + i] = views ? views[i] : nullptr;
    }
    void RSSetState(RasterizerState* state) override {
        Sh().Log("RSSetState(%p)", static_cast<void*>(state));
        m_bound.rasterizer = state;
    }
    // The log shows the first viewport or rectangle, the one nearly every
    // caller sets alone.
    void RSSetViewports(uint32_t count, const Viewport* viewports) override {
        if (count && viewports)
            Sh().Log("RSSetViewports(%u,%g,%g,%g,%g)", count, viewports[0].TopLeftX, viewports[0].TopLeftY,
                     viewports[0].Width, viewports[0].Height);
        else
            Sh().Log("RSSetViewports(%u)", count);
        // A count of 0 needs no array and leaves no viewport set; a positive count without one is
        // ignored after logging.
        if (!InRange("RSSetViewports", 0, count, kViewportSlots) || (count && !viewports)) return;
        std::copy(viewports, viewports + count, m_bound.viewports);
        m_bound.viewportCount = count;
    }
    void RSSetScissorRects(uint32_t count, const Rect* rects) override {
        if (count && rects)
            Sh().Log("RSSetScissorRects(%u,%d,%d,%d,%d)", count, rects[0].left, rects[0].top, rects[0].right,
                     rects[0].bottom);
        else
            Sh().Log("RSSetScissorRects(%u)", count);
        // Scissor rectangles share the slot limit of the viewports and the same handling of a
        // count of 0.
        if (!InRange("RSSetScissorRects", 0, count, kViewportSlots) || (count && !rects)) return;
        std::copy(rects, rects + count, m_bound.scissors);
        m_bound.scissorCount = count;
    }
    void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) override {
        Sh().Log("OMSetRenderTargets(%u,%p)", count, static_cast<void*>(depth));
        if (!InRange("OMSetRenderTargets", 0, count, kRenderTargetSlots)) return;
        // Runs over each slot, not just count of them: binding one target must unbind those left
        // in the higher slots by an earlier call.
        for (uint32_t i = 0; i < kRenderTargetSlots; ++i)
            m_bound.targets[i] = (i < count && views) ? views[i] : nullptr;
        m_bound.depthTarget = depth;
    }
    // A getter, kept out of the log.
    void OMGetRenderTargets(uint32_t count, RenderTargetView** views, DepthStencilView** depth) override {
        m_bound.GetTargets(count, views, depth);
    }
    void OMSetBlendState(BlendState* state, const float factor[4], uint32_t mask) override {
        Sh().Log("OMSetBlendState(%p,%08x)", static_cast<void*>(state), mask);
        m_bound.blend = state;
        // A null factor keeps the one set before, while state and mask are always replaced.
        if (factor) std::memcpy(m_bound.blendFactor, factor, sizeof(m_bound.blendFactor));
        m_bound.sampleMask = mask;
    }
    void OMSetDepthStencilState(DepthStencilState* state, uint32_t ref) override {
        Sh().Log("OMSetDepthStencilState(%p,%u)", static_cast<void*>(state), ref);
        m_bound.depthStencil = state;
        m_bound.stencilRef = ref;
    }
    void ClearRenderTargetView(RenderTargetView* view, const float color[4]) override {
        Sh().Log("ClearRenderTargetView(%p,%g,%g,%g,%g)", static_cast<void*>(view), color[0], color[1], color[2],
                 color[3]);
        auto* v = dynamic_cast<NullRtv*>(view);
        // A null view, or one of another backend, is logged and otherwise ignored.
        if (!v) return;
        if (Contents* c = ContentsOf(v->m_resource.Get())) {
            // An array view clears each slice it covers: FirstSlice 2 and SliceCount 3 on a
            // texture with one mip clear subresources 2, 3 and 4. A SliceCount of 0, as left in a
            // description of a plain 2D view, still clears one.
            const uint32_t slices = c->kind == ResourceKind::Texture2D && v->m_desc.SliceCount ? v->m_desc.SliceCount : 1;
            for (uint32_t s = 0; s < slices; ++s)
                FillTexels(*c, SubresourceOf(*c, v->m_desc.MipSlice, v->m_desc.FirstSlice + s), color);
        }
    }
    void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override {
        Sh().Log("ClearDepthStencilView(%p,%u,%g,%u)", static_cast<void*>(view), flags, depth, stencil);
        auto* v = dynamic_cast<NullDsv*>(view);
        // The CPU copy keeps no stencil from a clear, so a clear of stencil alone is only logged.
        if (!v || !(flags & kClearDepth)) return;
        if (Contents* c = ContentsOf(v->m_resource.Get())) {
            // The depth goes in as the first channel. FillTexels stores it for 32-bit depth
            // formats and leaves the contents of others, such as D24_Unorm_S8_Uint, as they were.
            const float value[4] = {depth, 0, 0, 0};
            FillTexels(*c, SubresourceOf(*c, v->m_desc.MipSlice, v->m_desc.FirstSlice), value);
        }
    }
    void ClearUnorderedAccessViewFloat(UnorderedAccessView* view, const float values[4]) override {
        Sh().Log("ClearUnorderedAccessViewFloat(%p,%g)", static_cast<void*>(view), values[0]);
        ClearUav(view, values);
    }
    void ClearUnorderedAccessViewUint(UnorderedAccessView* view, const uint32_t values[4]) override {
        Sh().Log("ClearUnorderedAccessViewUint(%p,%u)", static_cast<void*>(view), values[0]);
        ClearUav(view, values);
    }
    void ClearState() override {
        Sh().Log("ClearState()");
        m_bound.Reset();
    }

    // Hands out a pointer straight into the CPU copy, so writes through it take effect at once and
    // Unmap has nothing to transfer.
    Result Map(Resource* resource, uint32_t sub, MapType type, uint32_t, MappedSubresource* mapped) override {
        Sh().Log("Map(%p,%u,%u)", static_cast<void*>(resource), sub, static_cast<uint32_t>(type));
        Contents* c = ContentsOf(resource);
        if (!c || !c->Valid(sub) || !mapped) {
            Trace("NullContext::Map: no subresource %u of %p\n", sub, static_cast<void*>(resource));
            return kErrorInvalidArg;
        }
        // Only Read does not write; the two Dynamic-only types count as writes and need write
        // access as well.
        const bool reads = type == MapType::Read || type == MapType::ReadWrite;
        const bool writes = type != MapType::Read;
        // Three separate refusals: reading without read access, writing without write access, and
        // discard or no-overwrite on a resource that is not Dynamic.
        if ((reads && !(c->cpuAccess & kCpuAccessRead)) || (writes && !(c->cpuAccess & kCpuAccessWrite)) ||
            ((type == MapType::WriteDiscard || type == MapType::WriteNoOverwrite) && c->usage != Usage::Dynamic)) {
            Trace("NullContext::Map: map type %u not allowed by the resource's CPU access %x\n",
                            static_cast<uint32_t>(type), c->cpuAccess);
            return kErrorInvalidArg;
        }
        // Keeps maps and unmaps paired: a caller that forgot an Unmap is told at its next Map of
        // this subresource.
        if (c->mapped[sub]) {
            Trace("NullContext::Map: subresource %u is already mapped\n", sub);
            return kErrorInvalidArg;
        }
        c->mapped[sub] = true;
        // Creates the bytes if needed and applies a pending clear first. WriteDiscard does not
        // wipe them; the old content is still there.
        mapped->pData = c->subs[sub].data();
        mapped->RowPitch = c->layouts[sub].rowPitch;
        // Bytes of one depth slice. Rows here are rows of blocks for block formats.
        mapped->DepthPitch = c->layouts[sub].rowPitch * c->layouts[sub].rows;
        return kOk;
    }
    void Unmap(Resource* resource, uint32_t sub) override {
        Sh().Log("Unmap(%p,%u)", static_cast<void*>(resource), sub);
        Contents* c = ContentsOf(resource);
        // Unmapping something unknown or not mapped does nothing.
        if (c && c->Valid(sub)) c->mapped[sub] = false;
    }
    void UpdateSubresource(Resource* resource, uint32_t sub, const Box* box, const void* data, uint32_t rowPitch,
                           uint32_t depthPitch) override {
        Sh().Log("UpdateSubresource(%p,%u)", static_cast<void*>(resource), sub);
        Contents* c = ContentsOf(resource);
        if (!c || !c->Valid(sub) || !data) {
            Trace("NullContext::UpdateSubresource: no subresource %u\n", sub);
            return;
        }
        // Dynamic and Staging resources are written through Map, and Immutable ones take data only
        // at creation.
        if (c->usage != Usage::Default) {
            Trace("NullContext::UpdateSubresource: only default-usage resources take updates\n");
            return;
        }
        const SubLayout& l = c->layouts[sub];
        // The order of the values is left, top, front, right, bottom, back.
        Box whole{0, 0, 0, l.width, l.height, l.depth};
        if (c->kind == ResourceKind::Buffer) whole = Box{0, 0, 0, l.rowPitch, 1, 1};
        const Box b = box ? *box : whole;
        // The box alone gives the destination; source data is read from its first byte with the
        // caller's pitches. False means an empty or outside box, or a row pitch shorter than a
        // row.
        if (!CopyRegion(*c, sub, b.left, b.top, b.front, static_cast<const uint8_t*>(data), rowPitch, depthPitch, b))
            Trace("NullContext::UpdateSubresource: box outside subresource %u\n", sub);
    }
    void CopyResource(Resource* dest, Resource* source) override {
        Sh().Log("CopyResource(%p,%p)", static_cast<void*>(dest), static_cast<void*>(source));
        Contents* d = ContentsOf(dest);
        Contents* s = ContentsOf(source);
        // Copying a resource onto itself is refused along with differing kinds or subresource
        // counts.
        if (!d || !s || d == s || d->kind != s->kind || d->subs.size() != s->subs.size()) {
            Trace("NullContext::CopyResource: resources differ in kind or layout\n");
            return;
        }
        // Compares all sizes before anything is written, so a refused copy leaves the destination
        // untouched.
        for (size_t i = 0; i < d->subs.size(); ++i)
            if (d->subs[i].size() != s->subs[i].size()) {
                Trace("NullContext::CopyResource: subresource %zu differs in size\n", i);
                return;
            }
        // Copies the stores with their pending clears. A source that was only cleared passes on
        // just the recorded texel, without any bytes being made.
        d->subs = s->subs;
    }
    void CopySubresourceRegion(Resource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                               Resource* source, uint32_t sourceSub, const Box* box) override {
        Sh().Log("CopySubresourceRegion(%p,%u,%p,%u)", static_cast<void*>(dest), destSub, static_cast<void*>(source),
                 sourceSub);
        Contents* d = ContentsOf(dest);
        Contents* s = ContentsOf(source);
        // Buffers copy only to buffers. Between textures the formats may differ if the element
        // size agrees, so R32_Float to R8G8B8A8_Unorm, 4 bytes each, is allowed.
        if (!d || !s || !d->Valid(destSub) || !s->Valid(sourceSub) || (d->kind == ResourceKind::Buffer) !=
            (s->kind == ResourceKind::Buffer) || FormatBytes(d->format) != FormatBytes(s->format)) {
            Trace("NullContext::CopySubresourceRegion: incompatible subresources %u and %u\n", destSub,
                            sourceSub);
            return;
        }
        const SubLayout& sl = s->layouts[sourceSub];
        // Without a box the whole source subresource is copied; a buffer counts its width in
        // bytes.
        Box b = s->kind == ResourceKind::Buffer ? Box{0, 0, 0, sl.rowPitch, 1, 1}
                                                : Box{0, 0, 0, sl.width, sl.height, sl.depth};
        if (box) b = *box;
        // Read the source region out first, so that a copy within one
        // resource reads the bytes from before the copy.
        std::vector<uint8_t> region;
        uint32_t rowBytes = 0, rows = 0, depth = 0;
        // ExtractRegion packs the rows tightly, so rowBytes serves as the pitch. The target box is
        // the source box moved to x, y, z: a box of 8..24 by 8..24 sent to 32, 0 lands on 32..48
        // by 0..16. If the extraction fails, the destination is not touched.
        if (!ExtractRegion(*s, sourceSub, b, &region, &rowBytes, &rows, &depth) ||
            !CopyRegion(*d, destSub, x, y, z, region.data(), rowBytes, rowBytes * rows,
                        Box{x, y, z, x + (b.right - b.left), y + (b.bottom - b.top), z + (b.back - b.front)}))
            Trace("NullContext::CopySubresourceRegion: region outside a subresource\n");
    }
    void ResolveSubresource(Resource* dest, uint32_t destSub, Resource* source, uint32_t sourceSub,
                            Format format) override {
        Sh().Log("ResolveSubresource(%p,%u,%p,%u,%u)", static_cast<void*>(dest), destSub, static_cast<void*>(source),
                 sourceSub, static_cast<uint32_t>(format));
        Contents* d = ContentsOf(dest);
        Contents* s = ContentsOf(source);
        // Equal byte sizes are required. A multisampled texture stores one texel per pixel, so its
        // size matches a single-sampled texture of the same format and dimensions.
        if (!d || !s || !d->Valid(destSub) || !s->Valid(sourceSub) ||
            d->subs[destSub].size() != s->subs[sourceSub].size()) {
            Trace("NullContext::ResolveSubresource: subresources differ\n");
            return;
        }
        // With one stored texel per pixel there is nothing to average, so resolving is a plain
        // copy. The format argument only reaches the log.
        d->subs[destSub] = s->subs[sourceSub];
    }
    void GenerateMips(ShaderResourceView* view) override {
        // Only logged: the lower mips keep the bytes they had.
        Sh().Log("GenerateMips(%p)", static_cast<void*>(view));
    }
    void Draw(uint32_t count, uint32_t start) override {
        Sh().Log("Draw(%u,%u)", count, start);
        // One per call, whatever the vertex count. Occlusion queries take the difference of this
        // counter.
        Sh().draws.fetch_add(1);
    }
    void DrawIndexed(uint32_t count, uint32_t start, int32_t base) override {
        Sh().Log("DrawIndexed(%u,%u,%d)", count, start, base);
        Sh().draws.fetch_add(1);
    }
    void DrawInstanced(uint32_t count, uint32_t instances, uint32_t start, uint32_t startInstance) override {
        Sh().Log("DrawInstanced(%u,%u,%u,%u)", count, instances, start, startInstance);
        // Instances do not multiply the count; an instanced draw is one draw.
        Sh().draws.fetch_add(1);
    }
    void DrawIndexedInstanced(uint32_t count, uint32_t instances, uint32_t start, int32_t base,
                              uint32_t startInstance) override {
        Sh().Log("DrawIndexedInstanced(%u,%u,%u,%d,%u)", count, instances, start, base, startInstance);
        Sh().draws.fetch_add(1);
    }
    void Dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        Sh().Log("Dispatch(%u,%u,%u)", x, y, z);
        // Kept apart from draws, so dispatches do not change occlusion results.
        Sh().dispatches.fetch_add(1);
    }
    void Begin(Query* query) override {
        Sh().Log("Begin(%p)", static_cast<void*>(query));
        if (auto* q = dynamic_cast<NullQuery*>(query)) {
            // Restarting a query hides its old result until the next End.
            q->m_ended = false;
            q->m_drawsAtBegin = Sh().draws.load();
        }
    }
    void End(Query* query) override {
        Sh().Log("End(%p)", static_cast<void*>(query));
        auto* q = dynamic_cast<NullQuery*>(query);
        if (!q) return;
        // Set without a Begin as well, which event and timestamp queries need because they are
        // only ended.
        q->m_ended = true;
        switch (q->m_desc.Query) {
            case QueryType::Event: q->m_result = 1; break;
            // Without a rasteriser the null device reports the draws issued
            // inside the query as its sample count.
            case QueryType::Occlusion:
            // With 10 draws at Begin and 13 at End the result is 3. The counter belongs to the
            // device and is never reset, so the difference cannot go negative.
            case QueryType::OcclusionPredicate: q->m_result = Sh().draws.load() - q->m_drawsAtBegin; break;
            // Other types, timestamps among them, report the running total of draws: it never
            // decreases, but it is not a time.
            default: q->m_result = Sh().draws.load(); break;
        }
    }
    Result GetData(Query* query, void* data, uint32_t size, uint32_t) override {
        auto* q = dynamic_cast<NullQuery*>(query);
        if (!q) return kErrorInvalidArg;
        // Counts as success but not as kOk, so a polling loop goes on until End has been called.
        if (!q->m_ended) return kFalse;
        // Without a buffer the call merely asks whether the result is there.
        if (data && size) {
            const uint64_t v = q->m_result;
            // At most 8 bytes are written. A caller with a 4-byte variable gets the first 4, the
            // low half on a little-endian machine.
            std::memcpy(data, &v, std::min<uint32_t>(size, 8));
        }
        return kOk;
    }
    void Flush() override { Sh().Log("Flush()"); }

private:
    bool InRange(const char* call, uint32_t start, uint32_t count, uint32_t slots) {
        // Written as a subtraction because start + count could wrap. With 8 slots, 6+2 passes and
        // 6+3 fails; a start beyond the end fails the first test, before slots - start could wrap.
        // A count of 0 at start 8 passes and touches nothing.
        if (start <= slots && count <= slots - start) return true;
        Trace("NullContext::%s: slots %u+%u beyond %u\n", call, start, count, slots);
        return false;
    }
    bool ValidStage(const char* call, ShaderStage stage) {
        if (static_cast<uint32_t>(stage) < kShaderStageCount) return true;
        Trace("NullContext::%s: no stage %u\n", call, static_cast<uint32_t>(stage));
        return false;
    }
    // Shared by the float and the integer clear, which is why the values come untyped.
    void ClearUav(UnorderedAccessView* view, const void* values) {
        auto* v = dynamic_cast<NullUav*>(view);
        Contents* c = v ? ContentsOf(v->m_resource.Get()) : nullptr;
        if (!c) return;
        if (c->kind == ResourceKind::Buffer) {
            // The first 32-bit value is repeated over the buffer; the other three are not used.
            c->subs[0].Clear(static_cast<const uint8_t*>(values), 4);
        } else {
            FillTexels(*c, SubresourceOf(*c, v->m_desc.MipSlice, v->m_desc.FirstSlice),
                       static_cast<const float*>(values));
        }
    }
    // Reads a box (texels, or bytes for buffers) of a subresource.
    static bool ExtractRegion(Contents& c, uint32_t sub, const Box& b, std::vector<uint8_t>* out,
                              uint32_t* rowBytes, uint32_t* rows, uint32_t* depth) {
        uint32_t x0, y0, x1, y1;
        // Fails before any output is written, so a caller must not use the sizes after false.
        if (!BoxRows(c, sub, b, &x0, &y0, &x1, &y1)) return false;
        const SubLayout& l = c.layouts[sub];
        *rowBytes = x1 - x0;
        *rows = y1 - y0;
        *depth = b.back - b.front;
        // Sized for tightly packed rows, without the pitch of the source subresource.
        out->resize(static_cast<size_t>(*rowBytes) * *rows * *depth);
        // Stored bytes from one depth slice to the next, in size_t so that large textures do not
        // wrap.
        const size_t slicePitch = static_cast<size_t>(l.rowPitch) * l.rows;
        for (uint32_t z = 0; z < *depth; ++z)
            for (uint32_t y = 0; y < *rows; ++y)
                std::memcpy(out->data() + (static_cast<size_t>(z) * *rows + y) * *rowBytes,
                            c.subs[sub].data() + (b.front + z) * slicePitch + static_cast<size_t>(y0 + y) * l.rowPitch + x0,
                            *rowBytes);
        return true;
    }
    // Converts a texel box to byte columns and block rows; false when it lies
    // outside the subresource or is empty.
    static bool BoxRows(const Contents& c, uint32_t sub, const Box& b, uint32_t* x0, uint32_t* y0, uint32_t* x1,
                        uint32_t* y1) {
        const SubLayout& l = c.layouts[sub];
        // Empty and inverted boxes are refused here, so the differences formed later by the
        // callers are positive.
        if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back || b.back > l.depth) return false;
        if (c.kind == ResourceKind::Buffer) {
            // A buffer is one row, so the columns are the byte offsets themselves.
            if (b.right > l.rowPitch || b.bottom > 1) return false;
            *x0 = b.left;
            *x1 = b.right;
            *y0 = 0;
            *y1 = 1;
            return true;
        }
        // Measured against the size of this mip, not of the top level.
        if (b.right > l.width || b.bottom > l.height) return false;
        const uint32_t bytes = FormatBytes(c.format);
        // For BC1, 8 bytes a block, a box of 4..10 by 0..6 becomes bytes 8 to 24 and block rows 0
        // to 2: the starts divide exactly and the ends round up to whole blocks.
        const uint32_t block = IsBlockFormat(c.format) ? 4 : 1;
        // A box must start on a block edge. Its end may lie inside a block, since mips smaller
        // than a block or not divisible by 4 end that way.
        if (b.left % block || b.top % block) return false;
        *x0 = b.left / block * bytes;
        *x1 = (b.right + block - 1) / block * bytes;
        *y0 = b.top / block;
        *y1 = (b.bottom + block - 1) / block;
        return true;
    }
    // Writes source rows into the box of a subresource.
    static bool CopyRegion(Contents& c, uint32_t sub, uint32_t, uint32_t, uint32_t, const uint8_t* src,
                           uint32_t srcRowPitch, uint32_t srcDepthPitch, const Box& b) {
        uint32_t x0, y0, x1, y1;
        if (!BoxRows(c, sub, b, &x0, &y0, &x1, &y1)) return false;
        const SubLayout& l = c.layouts[sub];
        const uint32_t rowBytes = x1 - x0;
        // A buffer region has one row, so the caller's pitch says nothing and may be 0.
        if (c.kind == ResourceKind::Buffer) srcRowPitch = rowBytes;
        // A shorter pitch would make the source rows overlap.
        if (srcRowPitch < rowBytes) return false;
        const size_t slicePitch = static_cast<size_t>(l.rowPitch) * l.rows;
        // Row by row, because source and destination have different pitches. Positions in the
        // destination start at the box, those in the source at 0.
        for (uint32_t z = 0; z < b.back - b.front; ++z)
            for (uint32_t y = 0; y < y1 - y0; ++y)
                std::memcpy(c.subs[sub].data() + (b.front + z) * slicePitch + static_cast<size_t>(y0 + y) * l.rowPitch + x0,
                            src + static_cast<size_t>(z) * srcDepthPitch + static_cast<size_t>(y) * srcRowPitch,
                            rowBytes);
        return true;
    }

    // Written by the setters and reset by ClearState; only OMGetRenderTargets reads it back.
    BoundState<InterfaceTypes> m_bound;
};

class NullFactory;

// Holds no state of its own. Modes are fetched from the process-wide settings at each call, so a
// change through SetDisplayModes shows at once, even on outputs made earlier.
class NullOutput final : public NullObject<Output> {
public:
    explicit NullOutput(SharedPtr s) : NullObject(std::move(s)) {}
    void GetDesc(OutputDesc* desc) const override {
        *desc = OutputDesc{};
        const char16_t name[] = u"null-output-0";
        // sizeof counts the terminator: 14 units or 28 bytes, which fit the 32 units of
        // DeviceName.
        std::memcpy(desc->DeviceName, name, sizeof(name));
        // The first mode of the list sets the desktop size, so a list given to SetDisplayModes
        // should start with the one wanted there. It is copied because the returned vector ends
        // with the statement.
        const ModeDesc largest = Modes().front();
        desc->DesktopCoordinates = Rect{0, 0, static_cast<int32_t>(largest.Width), static_cast<int32_t>(largest.Height)};
        desc->AttachedToDesktop = 1;
    }
    Result GetDisplayModeList(Format format, uint32_t, uint32_t* count, ModeDesc* modes) override {
        Sh().Log("GetDisplayModeList(%u)", static_cast<uint32_t>(format));
        if (!count) return kErrorInvalidArg;
        std::vector<ModeDesc> list;
        for (ModeDesc m : Modes()) {
            // Formats must match exactly. The default modes are all R8G8B8A8_Unorm, so a question
            // about another format yields a count of 0, not an error.
            if (m.Format != format) continue;
            list.push_back(m);
        }
        // Serves the usual two calls: first without an array to learn the count, then with an
        // array of that size.
        if (!modes) {
            *count = static_cast<uint32_t>(list.size());
            return kOk;
        }
        // A smaller array gets the first entries, and count is set to how many were written.
        const uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(list.size()));
        std::copy(list.begin(), list.begin() + n, modes);
        *count = n;
        return kOk;
    }
    Result FindClosestMatchingMode(const ModeDesc& wanted, ModeDesc* closest, Device*) override {
        Sh().Log("FindClosestMatchingMode(%u,%u)", wanted.Width, wanted.Height);
        if (!closest) return kErrorInvalidArg;
        const std::vector<ModeDesc> modes = Modes();
        // Squared distance in pixels. For 1300x700 the mode 1280x720 gives 20*20 + 20*20 = 800 and
        // 1366x768 gives 66*66 + 68*68 = 8980, so the former wins. The cast to 64 bits before
        // subtracting keeps a negative difference from wrapping.
        auto distance = [&](const ModeDesc& m) {
            const int64_t dw = static_cast<int64_t>(m.Width) - wanted.Width;
            const int64_t dh = static_cast<int64_t>(m.Height) - wanted.Height;
            return dw * dw + dh * dh;
        };
        // Whole hertz, rounded down: 60000/1001 counts as 59. A zero denominator gives 0 rather
        // than a division by zero.
        auto hz = [](const Rational& r) { return r.Denominator ? r.Numerator / r.Denominator : 0; };
        // Points into the local copy of the modes, which is why the result is copied out before
        // returning.
        const ModeDesc* best = nullptr;
        for (const ModeDesc& m : modes) {
            // Size decides first. The refresh rate only breaks ties between modes of equal
            // distance, and only if the caller gave one; if that ties too, the earlier mode stays.
            if (!best || distance(m) < distance(*best) ||
                (distance(m) == distance(*best) && wanted.RefreshRate.Denominator &&
                 std::llabs(static_cast<int64_t>(hz(m.RefreshRate)) - hz(wanted.RefreshRate)) <
                     std::llabs(static_cast<int64_t>(hz(best->RefreshRate)) - hz(wanted.RefreshRate))))
                best = &m;
        }
        if (!best) return kErrorNotFound;
        *closest = *best;
        // The caller's format is put in whatever the mode's own was; formats play no part in the
        // choice.
        if (wanted.Format != Format::Unknown) closest->Format = wanted.Format;
        return kOk;
    }
    // Returns a copy made under the lock, so callers can walk it while another thread changes the
    // modes. The list has at least one entry, because an empty setting falls back to the defaults.
    static std::vector<ModeDesc> Modes() {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        return g_modes.empty() ? DefaultModes() : g_modes;
    }
};

// Keeps a single back buffer whatever BufferCount says. The methods here add log lines and the
// buffer itself to what SwapChainCommon does.
class NullSwapChain final : public SwapChainCommon<NullObject<SwapChain>> {
public:
    NullSwapChain(SharedPtr s, const SwapChainDesc& desc) : SwapChainCommon(std::move(s)) {
        m_desc = desc;
        MakeBuffer();
    }
    Result Present(uint32_t sync, uint32_t flags) override {
        Sh().Log("Present(%u,%u)", sync, flags);
        // Presenting only counts; the back buffer keeps its content.
        Sh().presents.fetch_add(1);
        return kOk;
    }
    Result SetFullscreenState(bool fullscreen, Output* target) override {
        Sh().Log("SetFullscreenState(%d)", fullscreen ? 1 : 0);
        return SwapChainCommon::SetFullscreenState(fullscreen, target);
    }
    Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) override {
        Sh().Log("ResizeBuffers(%u,%u,%u)", count, width, height);
        // On a refusal the old buffer stays in place.
        if (!BeginResize(count, width, height, format, flags)) return kErrorInvalidArg;
        // The old buffer is let go before MakeBuffer reads the sizes from m_desc and builds the
        // new one.
        m_buffer.Reset();
        MakeBuffer();
        return kOk;
    }
    Result ResizeTarget(const ModeDesc& mode) override {
        Sh().Log("ResizeTarget(%u,%u)", mode.Width, mode.Height);
        m_targetMode = mode;
        return kOk;
    }
    Result GetContainingOutput(Output** output) override {
        if (!output) return kErrorInvalidArg;
        *output = new NullOutput(ShPtr());
        return kOk;
    }

private:
    void MakeBuffer() {
        Texture2DDesc td;
        // A size of 0 becomes 1, so the buffer has at least one texel.
        td.Width = std::max(1u, m_desc.BufferDesc.Width);
        td.Height = std::max(1u, m_desc.BufferDesc.Height);
        td.MipLevels = 1;
        td.ArraySize = 1;
        td.Format = m_desc.BufferDesc.Format;
        td.SampleDesc = m_desc.SampleDesc;
        td.BindFlags = kBindRenderTarget;
        // Built directly rather than through CreateTexture2D, so it leaves no line in the log and
        // cannot use up a failure requested for that call.
        m_buffer.Attach(new NullTex2D(ShPtr(), td, td.Width, td.Height, 1, 1, td.SampleDesc.Count));
    }
    ModeDesc m_targetMode;
};

class NullFactory final : public NullObject<Factory> {
public:
    explicit NullFactory(SharedPtr s) : NullObject(std::move(s)) {}
    Result CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** swapChain) override {
        Sh().Log("CreateSwapChain(%u,%u,%u)", desc.BufferDesc.Width, desc.BufferDesc.Height, desc.SampleDesc.Count);
        if (!swapChain) return kErrorInvalidArg;
        *swapChain = nullptr;
        // The failure test stands last and is skipped when an earlier condition holds, so a
        // request is spent only on a call that would have succeeded.
        if (!device || desc.BufferCount == 0 || FormatBytes(desc.BufferDesc.Format) == 0 || Sh().ShouldFail("CreateSwapChain")) {
            Trace("NullFactory::CreateSwapChain: refused\n");
            return kErrorInvalidArg;
        }
        *swapChain = new NullSwapChain(ShPtr(), desc);
        return kOk;
    }
    Result MakeWindowAssociation(WindowHandle, uint32_t flags) override {
        // There is no window to attach to, so the call is just logged.
        Sh().Log("MakeWindowAssociation(%u)", flags);
        return kOk;
    }
};

// Shows exactly one output. Each request makes a new object, whose reference goes to the caller.
class NullAdapter final : public NullObject<Adapter> {
public:
    explicit NullAdapter(SharedPtr s) : NullObject(std::move(s)) {}
    Result EnumOutputs(uint32_t index, Output** output) override {
        if (!output) return kErrorInvalidArg;
        *output = nullptr;
        // Tells a caller that counts upward from 0 that the list has ended.
        if (index != 0) return kErrorNotFound;
        *output = new NullOutput(ShPtr());
        return kOk;
    }
    Result GetFactory(Factory** factory) override {
        if (!factory) return kErrorInvalidArg;
        *factory = new NullFactory(ShPtr());
        return kOk;
    }
};

// A view may reinterpret the texels if the element size is equal: an R32_Typeless texture can be
// seen as D32_Float or R32_Float, but not as R16_Float. Unknown on either side passes.
bool ViewFormatOk(Format view, Format resource) {
    return view == Format::Unknown || resource == Format::Unknown || FormatBytes(view) == FormatBytes(resource);
}

// A count of all ones in a mip count or a W-slice count means "from the
// first one to the end".
constexpr uint32_t kToTheEnd = 0xFFFFFFFFu;

// What a texture view dimension asks of its resource and which ranges of its
// description it reads; a default rule (valid false) refuses the dimension.
enum class Samples : uint8_t { Any, Single, Multi };
// The tables below turn each view enum into this common form, so that one function,
// CheckTextureRange, can check the four kinds of view.
struct DimRule {
    bool valid = false;
    ResourceKind kind = ResourceKind::Buffer;
    Samples samples = Samples::Any;
    bool cube = false;        // the texture must be a cube texture
    bool mips = false;        // reads a mip (a range for shader views)
    uint32_t sliceUnit = 0;   // reads a slice range: 0 none, 1 array slices, 6 whole cubes
    bool wSlices = false;     // the slices are depth slices of the mip
};

constexpr DimRule Rule(ResourceKind kind, Samples samples, bool mips, uint32_t sliceUnit, bool cube = false,
                       bool wSlices = false) {
    // Filled by position: the order must follow the members of DimRule.
    return {true, kind, samples, cube, mips, sliceUnit, wSlices};
}

// The buffer dimensions have no rule, since CreateShaderResourceView checks buffers through
// CheckBufferView.
DimRule SrvRule(SrvDimension d) {
    using K = ResourceKind;
    switch (d) {
        case SrvDimension::Texture1D: return Rule(K::Texture1D, Samples::Any, true, 0);
        case SrvDimension::Texture1DArray: return Rule(K::Texture1D, Samples::Any, true, 1);
        case SrvDimension::Texture2D: return Rule(K::Texture2D, Samples::Single, true, 0);
        case SrvDimension::Texture2DArray: return Rule(K::Texture2D, Samples::Single, true, 1);
        // Multisampled views skip the mip check, because such textures have one mip.
        case SrvDimension::Texture2DMS: return Rule(K::Texture2D, Samples::Multi, false, 0);
        case SrvDimension::Texture2DMSArray: return Rule(K::Texture2D, Samples::Multi, false, 1);
        case SrvDimension::Texture3D: return Rule(K::Texture3D, Samples::Any, true, 0);
        // The rule reads no slice range, so FirstArraySlice and ArraySize of a plain cube view are
        // not checked.
        case SrvDimension::TextureCube: return Rule(K::Texture2D, Samples::Single, true, 0, true);
        // The unit of 6 makes the size count whole cubes, while the first slice counts faces.
        case SrvDimension::TextureCubeArray: return Rule(K::Texture2D, Samples::Single, true, 6, true);
        default: return {};
    }
}
DimRule RtvRule(RtvDimension d) {
    using K = ResourceKind;
    switch (d) {
        case RtvDimension::Texture1D: return Rule(K::Texture1D, Samples::Any, true, 0);
        case RtvDimension::Texture1DArray: return Rule(K::Texture1D, Samples::Any, true, 1);
        case RtvDimension::Texture2D: return Rule(K::Texture2D, Samples::Single, true, 0);
        case RtvDimension::Texture2DArray: return Rule(K::Texture2D, Samples::Single, true, 1);
        case RtvDimension::Texture2DMS: return Rule(K::Texture2D, Samples::Multi, false, 0);
        case RtvDimension::Texture2DMSArray: return Rule(K::Texture2D, Samples::Multi, false, 1);
        // A 3D target picks depth slices, so its range is measured against the depth of the chosen
        // mip instead of the array size.
        case RtvDimension::Texture3D: return Rule(K::Texture3D, Samples::Any, true, 1, false, true);
        default: return {};
    }
}
DimRule DsvRule(DsvDimension d) {
    using K = ResourceKind;
    switch (d) {
        case DsvDimension::Texture1D: return Rule(K::Texture1D, Samples::Any, true, 0);
        case DsvDimension::Texture1DArray: return Rule(K::Texture1D, Samples::Any, true, 1);
        case DsvDimension::Texture2D: return Rule(K::Texture2D, Samples::Single, true, 0);
        case DsvDimension::Texture2DArray: return Rule(K::Texture2D, Samples::Single, true, 1);
        case DsvDimension::Texture2DMS: return Rule(K::Texture2D, Samples::Multi, false, 0);
        case DsvDimension::Texture2DMSArray: return Rule(K::Texture2D, Samples::Multi, false, 1);
        // Covers Unknown, which WholeDimension gives for a 3D texture or a buffer here; neither
        // can be a depth target.
        default: return {};
    }
}
DimRule UavRule(UavDimension d) {
    using K = ResourceKind;
    switch (d) {
        case UavDimension::Texture1D: return Rule(K::Texture1D, Samples::Any, true, 0);
        case UavDimension::Texture1DArray: return Rule(K::Texture1D, Samples::Any, true, 1);
        case UavDimension::Texture2D: return Rule(K::Texture2D, Samples::Single, true, 0);
        case UavDimension::Texture2DArray: return Rule(K::Texture2D, Samples::Single, true, 1);
        case UavDimension::Texture3D: return Rule(K::Texture3D, Samples::Any, true, 1, false, true);
        // No multisampled case exists, so such textures are refused for unordered access.
        default: return {};
    }
}

// Checks a texture view's dimension against the texture and its mip and
// slice ranges against the texture's chain and array (or depth at the mip).
// Render-target, depth and unordered-access views read one mip: mipCount 1.
const char* CheckTextureRange(const Contents& c, const DimRule& rule, uint32_t firstMip, uint32_t mipCount,
                              uint32_t firstSlice, uint32_t sliceCount) {
    // Returns null when the view fits, otherwise the reason for Refuse to print. The kind test
    // comes first, as the later ones assume a texture of the right kind.
    if (!rule.valid || rule.kind != c.kind) return "view dimension does not fit the resource";
    if ((rule.samples == Samples::Single && c.sampleCount > 1) || (rule.samples == Samples::Multi && c.sampleCount < 2))
        return "view dimension does not fit the sample count";
    if (rule.cube && (!(c.miscFlags & kMiscTextureCube) || c.arraySize < 6)) return "cube view of a texture that is not a cube";
    if (rule.mips) {
        // Must precede the subtraction in the next test and the use of firstMip as an index
        // further down.
        if (firstMip >= c.mipLevels) return "mip outside the chain";
        // With 5 mips and a start at 3, a count of 2 fits and 3 does not. All ones passes for any
        // valid start.
        if (mipCount != kToTheEnd && (mipCount == 0 || mipCount > c.mipLevels - firstMip))
            return "mip range outside the chain";
    }
    if (rule.sliceUnit) {
        // A depth of 16 leaves 4 slices at mip 2. A 3D texture has one array slice, so the mip
        // number alone is the layout index.
        const uint32_t total = rule.wSlices ? c.layouts[firstMip].depth : c.arraySize;
        // The marker is resolved for depth slices only. If the start already lies outside, it is
        // left alone and the test below refuses it.
        if (rule.wSlices && sliceCount == kToTheEnd && firstSlice < total) sliceCount = total - firstSlice;
        // In 64 bits, so a huge count cannot wrap into the valid range. With 12 slices, two cubes
        // from 0 end at 12 and fit; two from slice 6 end at 18 and do not.
        const uint64_t end = firstSlice + static_cast<uint64_t>(sliceCount) * rule.sliceUnit;
        if (sliceCount == 0 || end > total) return "array slice range outside the resource";
    }
    return nullptr;
}

// The dimension a view without a description takes: the whole resource, as
// one array when it has several slices.
template <typename Dim>
Dim WholeDimension(const Contents& c, Dim d1, Dim d1Array, Dim d2, Dim d2Array, Dim d2Ms, Dim d2MsArray, Dim d3) {
    // Callers pass Dim::Unknown for shapes their view type lacks. That value has no rule, so the
    // later range check refuses it.
    const bool array = c.arraySize > 1;
    switch (c.kind) {
        case ResourceKind::Texture1D: return array ? d1Array : d1;
        case ResourceKind::Texture2D:
            if (c.sampleCount > 1) return array ? d2MsArray : d2Ms;
            return array ? d2Array : d2;
        case ResourceKind::Texture3D: return d3;
        case ResourceKind::Buffer: break;
    }
    return Dim::Unknown;
}
// Slices a target view without a description covers: every array slice, or
// every depth slice of the top mip.
uint32_t WholeSlices(const Contents& c) {
    // The first layout is mip 0 of slice 0, which matches the MipSlice of 0 that such a view
    // keeps.
    return c.kind == ResourceKind::Texture3D ? c.layouts[0].depth : c.arraySize;
}

// Also implements Control, through which a program reads the log, counters and contents and
// requests failures; AsNull gives access to it. Resources, views and states hold the Shared block
// rather than the device, so they may outlive it.
class NullDevice final : public NullObject<Device>, public Control {
public:
    NullDevice(SharedPtr s, FeatureLevel level) : NullObject(std::move(s)), m_level(level) {
        m_context.Attach(new NullContext(ShPtr()));
    }

    Result CreateBuffer(const BufferDesc& d, const SubresourceData* init, Buffer** out) override {
        Sh().Log("CreateBuffer(%u,%u,%x,%x,%x,%u)", d.ByteWidth, static_cast<uint32_t>(d.Usage), d.BindFlags,
                 d.CPUAccessFlags, d.MiscFlags, d.StructureByteStride);
        // Cleared before any check, so a refused call leaves null rather than an old pointer.
        if (out) *out = nullptr;
        const char* why = nullptr;
        // The first matching rule gives the reason. For example a constant buffer of 20 bytes is
        // refused and one of 32 passes; a structured buffer with stride 12 may have 48 bytes but
        // not 50.
        if (d.ByteWidth == 0) why = "zero byte width";
        else if ((d.BindFlags & kBindConstantBuffer) && (d.ByteWidth % 16 || d.BindFlags != kBindConstantBuffer))
            why = "constant buffer must be a multiple of 16 bytes and bound alone";
        else if ((d.MiscFlags & kMiscBufferStructured) &&
                 (d.StructureByteStride == 0 || d.ByteWidth % d.StructureByteStride || d.StructureByteStride % 4))
            why = "structured buffer stride does not divide the byte width";
        else if ((d.MiscFlags & kMiscBufferStructured) && (d.MiscFlags & kMiscBufferAllowRawViews))
            why = "a buffer is either structured or raw";
        else if ((d.MiscFlags & kMiscBufferAllowRawViews) && d.ByteWidth % 4)
            why = "raw buffer byte width not a multiple of 4";
        else if (!CheckUsage(d.Usage, d.CPUAccessFlags, d.BindFlags, init))
            why = "usage and CPU access do not agree";
        if (why) return Refuse("CreateBuffer", why);
        // Comes after the checks, so a requested failure hits the next call that would otherwise
        // succeed.
        if (Sh().ShouldFail("CreateBuffer")) return Refuse("CreateBuffer", "failure requested");
        auto* b = new NullBuffer(ShPtr(), d);
        // Reads ByteWidth bytes from the caller, so the source must be at least that long. Without
        // data the buffer stays unallocated and reads as zero.
        if (init && init->pSysMem) std::memcpy(b->m_contents.subs[0].data(), init->pSysMem, d.ByteWidth);
        return Hand<Buffer>(b, out);
    }
    Result CreateTexture1D(const Texture1DDesc& d, const SubresourceData* init, Texture1D** out) override {
        Sh().Log("CreateTexture1D(%u,%u,%u)", d.Width, d.MipLevels, static_cast<uint32_t>(d.Format));
        if (out) *out = nullptr;
        if (const char* why = CheckTexture(d.Width, 1, 1, d.MipLevels, d.ArraySize, d.Format, d.Usage,
                                           d.CPUAccessFlags, d.BindFlags, init))
            return Refuse("CreateTexture1D", why);
        if (Sh().ShouldFail("CreateTexture1D")) return Refuse("CreateTexture1D", "failure requested");
        // Height, depth and samples are fixed at 1, as the description has no fields for them.
        auto* t = new NullTex1D(ShPtr(), d, d.Width, 1, 1, d.ArraySize, 1);
        FillInitial(t->m_contents, init);
        return Hand<Texture1D>(t, out);
    }
    Result CreateTexture2D(const Texture2DDesc& d, const SubresourceData* init, Texture2D** out) override {
        Sh().Log("CreateTexture2D(%u,%u,%u,%u)", d.Width, d.Height, d.MipLevels, static_cast<uint32_t>(d.Format));
        if (out) *out = nullptr;
        if (const char* why = CheckTexture(d.Width, d.Height, 1, d.MipLevels, d.ArraySize, d.Format, d.Usage,
                                           d.CPUAccessFlags, d.BindFlags, init))
            return Refuse("CreateTexture2D", why);
        // Multisampled textures need MipLevels 1 spelled out: 0 would ask for a full chain and is
        // refused.
        if (d.SampleDesc.Count == 0 || (d.SampleDesc.Count > 1 && d.MipLevels != 1))
            return Refuse("CreateTexture2D", "bad sample description");
        // An ArraySize of 12 passes as two cubes, 8 does not. CheckTexture has already ruled out
        // 0, which would pass the remainder test.
        if ((d.MiscFlags & kMiscTextureCube) && (d.ArraySize % 6 != 0 || d.SampleDesc.Count > 1))
            return Refuse("CreateTexture2D", "cube texture needs whole sets of 6 single-sampled slices");
        if (Sh().ShouldFail("CreateTexture2D")) return Refuse("CreateTexture2D", "failure requested");
        auto* t = new NullTex2D(ShPtr(), d, d.Width, d.Height, 1, d.ArraySize, d.SampleDesc.Count);
        FillInitial(t->m_contents, init);
        return Hand<Texture2D>(t, out);
    }
    Result CreateTexture3D(const Texture3DDesc& d, const SubresourceData* init, Texture3D** out) override {
        Sh().Log("CreateTexture3D(%u,%u,%u,%u)", d.Width, d.Height, d.Depth, static_cast<uint32_t>(d.Format));
        if (out) *out = nullptr;
        // A 3D texture has no array, so 1 stands in for the array size.
        if (const char* why = CheckTexture(d.Width, d.Height, d.Depth, d.MipLevels, 1, d.Format, d.Usage,
                                           d.CPUAccessFlags, d.BindFlags, init))
            return Refuse("CreateTexture3D", why);
        if (Sh().ShouldFail("CreateTexture3D")) return Refuse("CreateTexture3D", "failure requested");
        auto* t = new NullTex3D(ShPtr(), d, d.Width, d.Height, d.Depth, 1, 1);
        FillInitial(t->m_contents, init);
        return Hand<Texture3D>(t, out);
    }

    Result CreateShaderResourceView(Resource* r, const ShaderResourceViewDesc* desc,
                                    ShaderResourceView** out) override {
        Sh().Log("CreateShaderResourceView(%p)", static_cast<void*>(r));
        if (out) *out = nullptr;
        Contents* c = ContentsOf(r);
        if (!c) return Refuse("CreateShaderResourceView", "no resource");
        if (!(c->bindFlags & kBindShaderResource)) return Refuse("CreateShaderResourceView", "resource not bound as shader resource");
        // With no description DefaultSrv writes one for the whole resource. Both ways lead through
        // the same checks below.
        ShaderResourceViewDesc d;
        if (desc) {
            d = *desc;
        } else if (const char* why = DefaultSrv(*c, &d)) {
            return Refuse("CreateShaderResourceView", why);
        }
        if (c->kind == ResourceKind::Buffer) {
            if (d.ViewDimension != SrvDimension::Buffer && d.ViewDimension != SrvDimension::BufferEx)
                return Refuse("CreateShaderResourceView", "view dimension does not fit the resource");
            // The last argument lets the raw flag count for BufferEx views only.
            if (const char* why = CheckBufferView(*c, d.Format, d.Buffer, d.ViewDimension == SrvDimension::BufferEx))
                return Refuse("CreateShaderResourceView", why);
        } else if (!ViewFormatOk(d.Format, c->format)) {
            return Refuse("CreateShaderResourceView", "format does not fit the texture");
        } else if (const char* why = CheckTextureRange(*c, SrvRule(d.ViewDimension), d.Texture.MostDetailedMip,
                                                       d.Texture.MipLevels, d.Texture.FirstArraySlice,
                                                       d.Texture.ArraySize)) {
            return Refuse("CreateShaderResourceView", why);
        }
        if (Sh().ShouldFail("CreateShaderResourceView")) return Refuse("CreateShaderResourceView", "failure requested");
        // The view stores the description as given: a mip count of all ones stays so and is not
        // replaced by the real number.
        return Hand<ShaderResourceView>(new NullSrv(ShPtr(), r, d), out);
    }
    Result CreateRenderTargetView(Resource* r, const RenderTargetViewDesc* desc, RenderTargetView** out) override {
        Sh().Log("CreateRenderTargetView(%p)", static_cast<void*>(r));
        if (out) *out = nullptr;
        Contents* c = ContentsOf(r);
        if (!c || !(c->bindFlags & kBindRenderTarget)) return Refuse("CreateRenderTargetView", "resource not bound as render target");
        RenderTargetViewDesc d;
        if (desc) d = *desc;
        else {
            // A buffer target has no element size to derive from the buffer, whose own format is
            // Unknown.
            if (c->kind == ResourceKind::Buffer) return Refuse("CreateRenderTargetView", "a buffer needs a description");
            d.Format = c->format;
            d.ViewDimension = WholeDimension(*c, RtvDimension::Texture1D, RtvDimension::Texture1DArray,
                                             RtvDimension::Texture2D, RtvDimension::Texture2DArray,
                                             RtvDimension::Texture2DMS, RtvDimension::Texture2DMSArray,
                                             RtvDimension::Texture3D);
            // Set for plain shapes too, where the rule does not read it; arrays and 3D textures
            // need it, since 0 would be refused.
            d.SliceCount = WholeSlices(*c);
        }
        if (!ViewFormatOk(d.Format, c->format))
            return Refuse("CreateRenderTargetView", "format does not fit the resource");
        if (c->kind == ResourceKind::Buffer) {
            // Buffer targets carry no range here; only the kind can be checked.
            if (d.ViewDimension != RtvDimension::Buffer)
                return Refuse("CreateRenderTargetView", "view dimension does not fit the resource");
        } else if (const char* why = CheckTextureRange(*c, RtvRule(d.ViewDimension), d.MipSlice, 1, d.FirstSlice,
                                                       d.SliceCount)) {
            return Refuse("CreateRenderTargetView", why);
        }
        if (Sh().ShouldFail("CreateRenderTargetView")) return Refuse("CreateRenderTargetView", "failure requested");
        return Hand<RenderTargetView>(new NullRtv(ShPtr(), r, d), out);
    }
    Result CreateDepthStencilView(Resource* r, const DepthStencilViewDesc* desc, DepthStencilView** out) override {
        Sh().Log("CreateDepthStencilView(%p)", static_cast<void*>(r));
        if (out) *out = nullptr;
        Contents* c = ContentsOf(r);
        if (!c || !(c->bindFlags & kBindDepthStencil)) return Refuse("CreateDepthStencilView", "resource not bound as depth stencil");
        DepthStencilViewDesc d;
        if (desc) d = *desc;
        else {
            // These defaults cover mip 0 and each array slice. A 3D texture or a buffer gets the
            // dimension Unknown, which the range check below refuses.
            d.Format = c->format;
            d.ViewDimension = WholeDimension(*c, DsvDimension::Texture1D, DsvDimension::Texture1DArray,
                                             DsvDimension::Texture2D, DsvDimension::Texture2DArray,
                                             DsvDimension::Texture2DMS, DsvDimension::Texture2DMSArray,
                                             DsvDimension::Unknown);
            d.SliceCount = WholeSlices(*c);
        }
        if (!ViewFormatOk(d.Format, c->format))
            return Refuse("CreateDepthStencilView", "format does not fit the resource");
        // Buffers need no branch of their own here: no depth rule names the buffer kind, so they
        // are refused by the dimension test.
        if (const char* why = CheckTextureRange(*c, DsvRule(d.ViewDimension), d.MipSlice, 1, d.FirstSlice,
                                                d.SliceCount))
            return Refuse("CreateDepthStencilView", why);
        if (Sh().ShouldFail("CreateDepthStencilView")) return Refuse("CreateDepthStencilView", "failure requested");
        return Hand<DepthStencilView>(new NullDsv(ShPtr(), r, d), out);
    }
    Result CreateUnorderedAccessView(Resource* r, const UnorderedAccessViewDesc* desc,
                                     UnorderedAccessView** out) override {
        Sh().Log("CreateUnorderedAccessView(%p)", static_cast<void*>(r));
        if (out) *out = nullptr;
        Contents* c = ContentsOf(r);
        if (!c || !(c->bindFlags & kBindUnorderedAccess)) return Refuse("CreateUnorderedAccessView", "resource not bound for unordered access");
        UnorderedAccessViewDesc d;
        if (desc) d = *desc;
        else if (c->kind == ResourceKind::Buffer) {
            // Only a structured buffer knows its element size; a plain one would need a format
            // from the caller.
            if (!(c->miscFlags & kMiscBufferStructured)) return Refuse("CreateUnorderedAccessView", "a plain buffer needs a description");
            d.ViewDimension = UavDimension::Buffer;
            d.Buffer = WholeStructuredBuffer(*c);
        } else {
            d.Format = c->format;
            // The two Unknown entries stand for the multisampled shapes, which have no
            // unordered-access view.
            d.ViewDimension = WholeDimension(*c, UavDimension::Texture1D, UavDimension::Texture1DArray,
                                             UavDimension::Texture2D, UavDimension::Texture2DArray,
                                             UavDimension::Unknown, UavDimension::Unknown, UavDimension::Texture3D);
            d.SliceCount = WholeSlices(*c);
        }
        if (c->kind == ResourceKind::Buffer) {
            if (d.ViewDimension != UavDimension::Buffer)
                return Refuse("CreateUnorderedAccessView", "view dimension does not fit the resource");
            // Passing true lets the raw flag count for each buffer view of this type.
            // CheckBufferView tests the flag of the shader views, which has the same bit.
            if (const char* why = CheckBufferView(*c, d.Format, d.Buffer, true)) return Refuse("CreateUnorderedAccessView", why);
        } else if (!ViewFormatOk(d.Format, c->format)) {
            return Refuse("CreateUnorderedAccessView", "format does not fit the texture");
        } else if (const char* why = CheckTextureRange(*c, UavRule(d.ViewDimension), d.MipSlice, 1, d.FirstSlice,
                                                       d.SliceCount)) {
            return Refuse("CreateUnorderedAccessView", why);
        }
        if (Sh().ShouldFail("CreateUnorderedAccessView")) return Refuse("CreateUnorderedAccessView", "failure requested");
        return Hand<UnorderedAccessView>(new NullUav(ShPtr(), r, d), out);
    }
    Result CreateSamplerState(const SamplerDesc& d, SamplerState** out) override {
        Sh().Log("CreateSamplerState(%u)", static_cast<uint32_t>(d.Filter));
        // The four state creators differ only in their log line. MakeState does not look at the
        // description, so odd field values are accepted.
        return MakeState<SamplerState>("CreateSamplerState", d, out);
    }
    Result CreateBlendState(const BlendDesc& d, BlendState** out) override {
        Sh().Log("CreateBlendState(%u)", d.RenderTarget[0].BlendEnable);
        return MakeState<BlendState>("CreateBlendState", d, out);
    }
    Result CreateDepthStencilState(const DepthStencilDesc& d, DepthStencilState** out) override {
        Sh().Log("CreateDepthStencilState(%u,%u)", d.DepthEnable, d.DepthWriteMask);
        return MakeState<DepthStencilState>("CreateDepthStencilState", d, out);
    }
    Result CreateRasterizerState(const RasterizerDesc& d, RasterizerState** out) override {
        Sh().Log("CreateRasterizerState(%u,%u)", static_cast<uint32_t>(d.FillMode), static_cast<uint32_t>(d.CullMode));
        return MakeState<RasterizerState>("CreateRasterizerState", d, out);
    }
    Result CreateInputLayout(const InputElementDesc* e, uint32_t n, const void* code, uint32_t size,
                             InputLayout** out) override {
        Sh().Log("CreateInputLayout(%u)", n);
        if (out) *out = nullptr;
        // At most 32 elements. The bytecode is required because the elements are compared with the
        // shader's inputs.
        if (!e || n == 0 || n > 32 || !code || size == 0) return Refuse("CreateInputLayout", "no elements or no bytecode");
        // Done before the comparison with the shader, so that each element has a name and a format
        // of known size by then.
        for (uint32_t i = 0; i < n; ++i)
            if (!e[i].SemanticName || FormatBytes(e[i].Format) == 0 || e[i].InputSlot >= Context::kVertexBufferSlots)
                return Refuse("CreateInputLayout", "element without name, known format or valid slot");
        // The layout must feed every input the vertex shader reads.
        Ref<ShaderReflection> reflection;
        ShaderReflection* raw = nullptr;
        // The raw pointer goes into the Ref right after success, so the refusals that follow do
        // not leak the reflection object.
        if (Failed(ReflectShader(code, size, &raw))) return Refuse("CreateInputLayout", "bytecode is not a shader blob");
        reflection.Attach(raw);
        ShaderDesc shaderDesc;
        reflection->GetDesc(&shaderDesc);
        // Only a vertex shader has inputs that a layout can feed.
        if (shaderDesc.Stage != ShaderStage::Vertex) return Refuse("CreateInputLayout", "bytecode is not a vertex shader");
        if (!InputSignatureMatches(*reflection.Get(), e, n))
            return Refuse("CreateInputLayout", "elements do not match the shader's input signature");
        if (Sh().ShouldFail("CreateInputLayout")) return Refuse("CreateInputLayout", "failure requested");
        return Hand<InputLayout>(new NullInputLayout(ShPtr(), e, n), out);
    }
    Result CreateShader(ShaderStage stage, const void* code, uint32_t size, Shader** out) override {
        Sh().Log("CreateShader(%u,%u)", static_cast<uint32_t>(stage), size);
        if (out) *out = nullptr;
        if (static_cast<uint32_t>(stage) >= kShaderStageCount || !code || size == 0)
            return Refuse("CreateShader", "no stage or no bytecode");
        // Only the header is interpreted: the blob must parse and name the same stage. The shader
        // object then keeps a copy of all its bytes.
        ShaderBlobView blob;
        if (!ParseShaderBlob(code, size, &blob)) return Refuse("CreateShader", "bytecode is not a shader blob");
        if (blob.stage != stage) return Refuse("CreateShader", "blob is of another stage");
        if (Sh().ShouldFail("CreateShader")) return Refuse("CreateShader", "failure requested");
        return Hand<Shader>(new NullShader(ShPtr(), stage, code, size), out);
    }
    Result CreateQuery(const QueryDesc& d, Query** out) override {
        Sh().Log("CreateQuery(%u)", static_cast<uint32_t>(d.Query));
        if (out) *out = nullptr;
        if (Sh().ShouldFail("CreateQuery")) return Refuse("CreateQuery", "failure requested");
        // Query types are not checked; End treats one it does not know like a timestamp.
        return Hand<Query>(new NullQuery(ShPtr(), d), out);
    }
    FeatureLevel GetFeatureLevel() const override { return m_level; }
    Result CheckMultisampleQualityLevels(Format format, uint32_t count, uint32_t* levels) override {
        if (!levels) return kErrorInvalidArg;
        // True for 1, 2, 4 and 8. A power of two shares no bit with its predecessor: 4 & 3 is 0,
        // while 6 & 5 is 4.
        const bool power = count && (count & (count - 1)) == 0 && count <= 8;
        *levels = power && FormatBytes(format) ? 1 : 0;
        return kOk;
    }
    // The caller gets a reference of its own and has to release it; the device keeps one as well.
    void GetImmediateContext(Context** context) override {
        *context = m_context.Get();
        (*context)->AddRef();
    }
    Result GetAdapter(Adapter** adapter) override {
        if (!adapter) return kErrorInvalidArg;
        *adapter = new NullAdapter(ShPtr());
        return kOk;
    }
    const char* GetBackendName() const override { return "null"; }

    // Control.
    std::vector<std::string> CallLog() const override {
        // Copied under the lock, so the caller can read the lines while other threads go on
        // logging.
        std::lock_guard<std::mutex> lock(Sh().mutex);
        return std::vector<std::string>(Sh().log.begin(), Sh().log.end());
    }
    void ClearCallLog() override {
        std::lock_guard<std::mutex> lock(Sh().mutex);
        // Only the lines go; the counters and the requested failures stay.
        Sh().log.clear();
    }
    Counters GetCounters() const override {
        // Each counter is read on its own, so while other threads work the values may come from
        // slightly different moments.
        Counters c;
        c.draws = Sh().draws.load();
        c.dispatches = Sh().dispatches.load();
        c.presents = Sh().presents.load();
        c.created = Sh().created.load();
        c.live = Sh().live.load();
        return c;
    }
    // The name must equal the create method's, such as "CreateBuffer" or "CreateSwapChain"; an
    // unknown name is stored but never matches.
    void FailNextCreate(const char* creator, uint32_t times) override {
        if (!creator) return;
        std::lock_guard<std::mutex> lock(Sh().mutex);
        // Sets the number rather than adding to it, and 0 withdraws a request that has not been
        // used up.
        if (times) Sh().failures[creator] = times;
        else Sh().failures.erase(creator);
    }
    // Ignores usage and CPU access, so render targets can be inspected without a staging copy.
    // Snapshot leaves pending clears pending, so looking does not change the resource.
    bool ReadContents(Resource* resource, uint32_t sub, std::vector<uint8_t>* bytes) const override {
        Contents* c = ContentsOf(resource);
        if (!c || !c->Valid(sub) || !bytes) return false;
        *bytes = c->subs[sub].Snapshot();
        return true;
    }

private:
    // Each refusal gives the same code, requested failures included; only the trace line tells the
    // reason.
    Result Refuse(const char* call, const char* why) {
        Trace("NullDevice::%s: %s\n", call, why);
        return kErrorInvalidArg;
    }
    static bool CheckUsage(Usage usage, uint32_t cpu, uint32_t bind, const SubresourceData* init) {
        switch (usage) {
            // Write access is allowed for Default, read access is not; reading back goes through a
            // Staging resource.
            case Usage::Default: return (cpu & ~(kCpuAccessRead | kCpuAccessWrite)) == 0 && !(cpu & kCpuAccessRead);
            // Immutable contents cannot be written later, so they have to come with the call.
            case Usage::Immutable: return cpu == 0 && init && init->pSysMem;
            // Exactly write access, nothing more or less, and no binding through which the GPU
            // would write.
            case Usage::Dynamic: return cpu == kCpuAccessWrite && !(bind & (kBindUnorderedAccess | kBindRenderTarget | kBindDepthStencil));
            // Staging exists for CPU access and so must ask for some, and it can be bound nowhere.
            case Usage::Staging: return cpu != 0 && bind == 0;
        }
        // Reached only by a number outside the enum.
        return false;
    }
    static const char* CheckTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t mips, uint32_t arraySize, Format f,
                                    Usage usage, uint32_t cpu, uint32_t bind, const SubresourceData* init) {
        constexpr uint32_t kMaxSize = 16384;
        // Depth has its own, lower limit of 2048. Callers pass 1 for sides their texture lacks.
        if (w == 0 || h == 0 || d == 0 || w > kMaxSize || h > kMaxSize || d > 2048) return "size outside 1..16384";
        if (arraySize == 0 || arraySize > 2048) return "array size outside 1..2048";
        if (FormatBytes(f) == 0) return "unknown format";
        // A count of 0 passes and is turned into the full chain by NullTexture. A 256x256 texture
        // allows up to 9.
        if (mips > FullMipChain(w, h, d)) return "more mip levels than the size allows";
        if (!CheckUsage(usage, cpu, bind, init)) return "usage and CPU access do not agree";
        return nullptr;
    }
    // Expects one record per subresource, in the order of the layouts: 3 mips and 2 slices read 6
    // records, the mips of slice 0 first.
    static void FillInitial(Contents& c, const SubresourceData* init) {
        if (!init) return;
        for (size_t i = 0; i < c.subs.size(); ++i) {
            const SubresourceData& s = init[i];
            // Skipped subresources stay unallocated and read as zero.
            if (!s.pSysMem) continue;
            const SubLayout& l = c.layouts[i];
            // A pitch of 0 stands for tightly packed rows, and a slice pitch of 0 for slices that
            // follow each other directly.
            const uint32_t pitch = s.SysMemPitch ? s.SysMemPitch : l.rowPitch;
            const uint32_t slicePitch = s.SysMemSlicePitch ? s.SysMemSlicePitch : pitch * l.rows;
            // Rows shorter than the texture needs would be read past their end, so this
            // subresource is left at zero.
            if (pitch < l.rowPitch) continue;
            // Copied row by row because the source may have padding after each row while the
            // stored rows have none.
            for (uint32_t z = 0; z < l.depth; ++z)
                for (uint32_t y = 0; y < l.rows; ++y)
                    std::memcpy(c.subs[i].data() + (static_cast<size_t>(z) * l.rows + y) * l.rowPitch,
                                static_cast<const uint8_t*>(s.pSysMem) + static_cast<size_t>(z) * slicePitch +
                                    static_cast<size_t>(y) * pitch,
                                l.rowPitch);
        }
    }
    static const char* DefaultSrv(const Contents& c, ShaderResourceViewDesc* d) {
        // Unknown for buffers, which is just what CheckBufferView demands of a structured view.
        d->Format = c.format;
        switch (c.kind) {
            case ResourceKind::Buffer:
                if (!(c.miscFlags & kMiscBufferStructured)) return "a plain buffer needs a description";
                d->ViewDimension = SrvDimension::Buffer;
                d->Buffer = WholeStructuredBuffer(c);
                return nullptr;
            case ResourceKind::Texture1D:
                d->ViewDimension = c.arraySize > 1 ? SrvDimension::Texture1DArray : SrvDimension::Texture1D;
                break;
            case ResourceKind::Texture2D:
                // Arrays are viewed whole, as arrays, like a real device does.
                if (c.miscFlags & kMiscTextureCube) {
                    // Tested before plain arrays, since the 6 slices of a cube would otherwise
                    // pass for a 2D array. Twelve slices give a cube array with an ArraySize of 2.
                    d->ViewDimension = c.arraySize > 6 ? SrvDimension::TextureCubeArray : SrvDimension::TextureCube;
                    d->Texture.MipLevels = c.mipLevels;
                    d->Texture.ArraySize = c.arraySize / 6;  // whole cubes
                    return nullptr;
                }
                if (c.sampleCount > 1)
                    d->ViewDimension = c.arraySize > 1 ? SrvDimension::Texture2DMSArray : SrvDimension::Texture2DMS;
                else
                    d->ViewDimension = c.arraySize > 1 ? SrvDimension::Texture2DArray : SrvDimension::Texture2D;
                break;
            case ResourceKind::Texture3D: d->ViewDimension = SrvDimension::Texture3D; break;
        }
        // Set for each remaining shape; CheckTextureRange reads only the ranges that the rule of
        // the dimension names.
        d->Texture.MipLevels = c.mipLevels;
        d->Texture.ArraySize = c.arraySize;
        return nullptr;
    }
    // Every structure of a structured buffer.
    static BufferRange WholeStructuredBuffer(const Contents& c) {
        BufferRange range;
        // A buffer of 96 bytes with stride 12 holds 8. A stride of 0 gives an empty range, which
        // CheckBufferView refuses.
        range.NumElements = c.structureStride ? c.layouts[0].rowPitch / c.structureStride : 0;
        return range;
    }
    // Element range of a buffer view: structured views read whole
    // structures, raw views 4-byte words, typed views elements of the format.
    static const char* CheckBufferView(const Contents& c, Format format, const BufferRange& range, bool extended) {
        const uint32_t width = c.layouts[0].rowPitch;
        uint32_t element = 0;
        // Tested first, because a raw view counts 4-byte words whatever else the buffer allows.
        if (extended && (range.Flags & kBufferExSrvFlagRaw)) {
            if (!(c.miscFlags & kMiscBufferAllowRawViews) || format != Format::R32_Typeless)
                return "raw view needs a raw buffer and R32_TYPELESS";
            element = 4;
        } else if (c.miscFlags & kMiscBufferStructured) {
            // The stride of the buffer gives the element size, so a format would contradict it.
            if (format != Format::Unknown) return "structured view needs format unknown";
            element = c.structureStride;
        } else {
            element = FormatBytes(format);
            if (element == 0) return "typed buffer view needs a known format";
        }
        // Added and multiplied in 64 bits so that large values cannot wrap. In 64 bytes with
        // stride 16, elements 2 and 3 end at 64 and fit; a third would end at 80.
        const uint64_t end = (static_cast<uint64_t>(range.FirstElement) + range.NumElements) * element;
        if (range.NumElements == 0 || end > width) return "element range outside the buffer";
        return nullptr;
    }
    // S is the interface to return and is named by the caller; D follows from the description.
    template <typename S, typename D>
    Result MakeState(const char* call, const D& d, S** out) {
        if (out) *out = nullptr;
        if (Sh().ShouldFail(call)) return Refuse(call, "failure requested");
        return Hand<S>(new NullState<S, D>(ShPtr(), d), out);
    }

    FeatureLevel m_level;
    Ref<Context> m_context;
};

// The context holds no reference back to the device, so the device and its
// context go with their last outside references.
Result CreateNullDevice(DriverType type, const FeatureLevel* levels, uint32_t levelCount, Device** device,
                        FeatureLevel* level, Context** context) {
    // Cleared first, so each failing path below leaves both pointers null.
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    {
        // Held only while the mask is read, not while the device is built.
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        const int32_t bit = static_cast<int32_t>(type);
        // The range test keeps the shift valid for any type value. A type refused through
        // FailDeviceCreation reports unsupported, which differs from the invalid argument below.
        if (bit >= 0 && bit < 32 && (g_failDriverMask & (1u << bit))) return kErrorUnsupported;
    }
    if (type == DriverType::Null || type == DriverType::Unknown) return kErrorInvalidArg;
    FeatureLevel chosen = FeatureLevel::Level11_0;
    // Takes the first level asked for without looking at the rest; with no list it is 11.0.
    if (levels && levelCount) chosen = levels[0];
    // Each device gets a Shared block of its own, so logs, counters and requested failures of two
    // devices do not mix.
    auto* d = new NullDevice(std::make_shared<Shared>(), chosen);
    d->Sh().Log("CreateDevice(%d,%x)", static_cast<int32_t>(type), static_cast<uint32_t>(chosen));
    if (level) *level = chosen;
    // Has to come before the release below, as the context is taken from the device.
    if (context) d->GetImmediateContext(context);
    if (device) *device = d;
    else d->Release();
    return kOk;
}

// Needs no driver or hardware, so the backend is available everywhere.
bool NullSupported() { return true; }

}  // namespace

const BackendEntry& Backend() {
    // A static local, so the returned reference stays valid for the rest of the program.
    static const BackendEntry entry{"null", &NullSupported, &CreateNullDevice};
    return entry;
}

// Null for a null pointer or a device of another backend, so this also tells which backend a
// device belongs to. No reference is added.
Control* AsNull(Device* device) { return dynamic_cast<NullDevice*>(device); }

void FailDeviceCreation(DriverType type, bool fail) {
    const int32_t bit = static_cast<int32_t>(type);
    // Types outside 0..31 have no bit in the mask and are ignored, as in CreateNullDevice.
    if (bit < 0 || bit >= 32) return;
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    // Holds for later device creations until it is cleared with false; devices that already exist
    // are not affected.
    if (fail) g_failDriverMask |= 1u << bit;
    else g_failDriverMask &= ~(1u << bit);
}

void SetDisplayModes(const std::vector<ModeDesc>& modes) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    // An empty list brings back the default modes.
    g_modes = modes;
}

}  // namespace pal::gpu::null
