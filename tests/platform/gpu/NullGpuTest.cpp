/*
 * Exercises the null GPU backend, which draws nothing but checks its arguments, stores resource
 * bytes, counts work and can log calls. A fixture makes a new device and context for every test,
 * along with the backend's control interface, through which tests read contents, counters and the
 * log. Most tests follow one pattern: make resources, issue calls, then compare the stored bytes
 * with an expected copy worked out by hand, or look for the refusing function's name in the
 * captured trace. A second fixture adds a set of textures for the tables of view descriptions. The
 * call log switch and the forced device failure are shared by the whole process, so the tests that
 * change them restore them.
 */
#include "platform/gpu/NullGpu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;

namespace null_gpu_test {

// Takes over the reference that a create call hands out, so the Ref's own release is the one that
// balances it. Adding another reference here would leave objects alive and upset the live count
// that LiveCountFollowsReferencesAndViewsKeepTheirResource checks.
template <typename T>
gpu::Ref<T> Adopt(T* raw) {
    gpu::Ref<T> ref;
    ref.Attach(raw);
    return ref;
}

// "Name(args)" -> "Name".
std::string CallName(const std::string& line) { return line.substr(0, line.find('(')); }

// The second number in /proc/self/statm is the resident set in pages, so it is scaled by the page
// size: with 4096-byte pages, 100 pages give 400 KiB. A file that can't be opened or parsed gives
// 0.
long ResidentKiB() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Values wrap past 255, so they stay distinct for up to 256 bytes. Within that length a byte
// copied from the wrong offset shows up as a wrong value: Sequence(64, 100) runs from 100 to 163.
std::vector<uint8_t> Sequence(size_t n, uint8_t first) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

class NullGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpu::Device* device = nullptr;
        gpu::Context* context = nullptr;
        gpu::FeatureLevel level{};
        ASSERT_EQ(gpu::null::Backend().create(gpu::DriverType::Hardware, nullptr, 0, &device, &level, &context),
                  gpu::kOk);
        // Both are owned before the next assertion can leave SetUp, so they are released even if
        // the control interface is missing.
        m_device.Attach(device);
        m_context.Attach(context);
        m_control = gpu::null::AsNull(device);
        ASSERT_NE(m_control, nullptr);
    }
    // A test may have dropped both already, as the live count test does; resetting an empty Ref
    // then has nothing left to release.
    void TearDown() override {
        m_context.Reset();
        m_device.Reset();
    }

    bool Traced(const char* part) const { return m_trace.Contains(part); }
    // Traced finds text anywhere in the capture, so loops over refused cases clear it first.
    // Otherwise the line left by one refusal would pass for that of the next.
    void ClearTrace() { m_trace.Clear(); }

    // Declared ahead of the device and context, so it exists before they are made and, as members
    // are destroyed in reverse order, is still there when they go.
    testsupport::TraceCapture m_trace;

    // Without init the buffer is created with no initial data, and its bytes then read as zero.
    // The stride matters to structured buffers, the ones made with kMiscBufferStructured. A failed
    // creation is reported here, and callers that go on to use the result may still want to test
    // the Ref.
    gpu::Ref<gpu::Buffer> MakeBuffer(uint32_t width, gpu::Usage usage, uint32_t bind, uint32_t cpu = 0,
                                     uint32_t misc = 0, uint32_t stride = 0, const void* init = nullptr) {
        gpu::BufferDesc d;
        d.ByteWidth = width;
        d.Usage = usage;
        d.BindFlags = bind;
        d.CPUAccessFlags = cpu;
        d.MiscFlags = misc;
        d.StructureByteStride = stride;
        gpu::SubresourceData data;
        data.pSysMem = init;
        gpu::Buffer* raw = nullptr;
        EXPECT_EQ(m_device->CreateBuffer(d, init ? &data : nullptr, &raw), gpu::kOk);
        return Adopt(raw);
    }
    // A 4x4 RGBA8 texture (16 bytes a row) whose texel bytes count up from first.
    gpu::Ref<gpu::Texture2D> MakeTexture(uint32_t bind, uint8_t first = 0) {
        // Texel (x, y) starts at byte y * 16 + x * 4, the sum that the expected copies in the
        // tests below are built with; texel (1, 2) is at 36.
        gpu::Texture2DDesc d;
        d.Width = d.Height = 4;
        d.MipLevels = d.ArraySize = 1;
        d.Format = gpu::Format::R8G8B8A8_Unorm;
        d.BindFlags = bind;
        const std::vector<uint8_t> texels = Sequence(64, first);
        gpu::SubresourceData data{texels.data(), 16, 64};
        gpu::Texture2D* raw = nullptr;
        EXPECT_EQ(m_device->CreateTexture2D(d, &data, &raw), gpu::kOk);
        return Adopt(raw);
    }
    // Goes through the control interface rather than Map, so it can look into resources that the
    // CPU could not map for reading, such as default or dynamic ones. The bytes come back as a
    // copy that later calls don't alter.
    std::vector<uint8_t> Read(gpu::Resource* resource, uint32_t sub = 0) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(m_control->ReadContents(resource, sub, &bytes));
        return bytes;
    }

    gpu::Ref<gpu::Device> m_device;
    gpu::Ref<gpu::Context> m_context;
    // Not counted as a reference: it comes from the device and must not be used once the device is
    // gone.
    gpu::null::Control* m_control = nullptr;
};

TEST_F(NullGpuTest, MapTypesFollowUsageAndCpuAccess) {
    struct Case {
        const char* name;
        gpu::Usage usage;
        uint32_t cpu;
        uint32_t bind;
        gpu::MapType type;
        uint32_t sub;
        bool ok;
    };
    // The rule behind the rows: dynamic buffers take the discard and no-overwrite maps, staging
    // buffers take plain reads or writes as far as their CPU access flags allow, and default ones
    // take no map here. A buffer has a single subresource, so index 1 is already past the end.
    const Case kCases[] = {
        {"discard on dynamic", gpu::Usage::Dynamic, gpu::kCpuAccessWrite, gpu::kBindVertexBuffer,
         gpu::MapType::WriteDiscard, 0, true},
        {"no-overwrite on dynamic", gpu::Usage::Dynamic, gpu::kCpuAccessWrite, gpu::kBindVertexBuffer,
         gpu::MapType::WriteNoOverwrite, 0, true},
        {"read on staging", gpu::Usage::Staging, gpu::kCpuAccessRead, 0, gpu::MapType::Read, 0, true},
        {"read on write-only dynamic", gpu::Usage::Dynamic, gpu::kCpuAccessWrite, gpu::kBindVertexBuffer,
         gpu::MapType::Read, 0, false},
        {"discard on default", gpu::Usage::Default, 0, gpu::kBindVertexBuffer, gpu::MapType::WriteDiscard, 0, false},
        {"discard on staging", gpu::Usage::Staging, gpu::kCpuAccessRead | gpu::kCpuAccessWrite, 0,
         gpu::MapType::WriteDiscard, 0, false},
        {"write on read-only staging", gpu::Usage::Staging, gpu::kCpuAccessRead, 0, gpu::MapType::Write, 0, false},
        {"subresource past the end", gpu::Usage::Staging, gpu::kCpuAccessRead, 0, gpu::MapType::Read, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ClearTrace();
        auto buffer = MakeBuffer(64, c.usage, c.bind, c.cpu);
        ASSERT_TRUE(buffer);
        gpu::MappedSubresource mapped;
        const gpu::Result r = m_context->Map(buffer.Get(), c.sub, c.type, 0, &mapped);
        if (c.ok) {
            ASSERT_EQ(r, gpu::kOk);
            EXPECT_NE(mapped.pData, nullptr);
            // A buffer counts as one row, so its pitch is the full width of 64 bytes.
            EXPECT_EQ(mapped.RowPitch, 64u);
            m_context->Unmap(buffer.Get(), c.sub);
        } else {
            EXPECT_EQ(r, gpu::kErrorInvalidArg);
            // A refused map must leave no pointer behind that a caller could write through.
            EXPECT_EQ(mapped.pData, nullptr);
            EXPECT_TRUE(Traced("NullContext::Map"));
        }
    }
}

// The dynamic vertex buffer appends behind what the GPU may still read: a
// no-overwrite map must show the bytes written before, and a subresource
// mapped twice must be refused rather than handed out again.
TEST_F(NullGpuTest, MappedWritesLandInTheCopyAndNoOverwriteKeepsThem) {
    auto buffer = MakeBuffer(32, gpu::Usage::Dynamic, gpu::kBindVertexBuffer, gpu::kCpuAccessWrite);
    const std::vector<uint8_t> bytes = Sequence(32, 1);
    gpu::MappedSubresource mapped;
    ASSERT_EQ(m_context->Map(buffer.Get(), 0, gpu::MapType::WriteDiscard, 0, &mapped), gpu::kOk);
    // Just the first half is written, bytes 1 to 16; the second map adds the rest behind it.
    std::memcpy(mapped.pData, bytes.data(), 16);
    // A separate result for the refused call, so the pointer from the open map stays in mapped.
    gpu::MappedSubresource again;
    EXPECT_EQ(m_context->Map(buffer.Get(), 0, gpu::MapType::WriteNoOverwrite, 0, &again), gpu::kErrorInvalidArg);
    m_context->Unmap(buffer.Get(), 0);

    ASSERT_EQ(m_context->Map(buffer.Get(), 0, gpu::MapType::WriteNoOverwrite, 0, &mapped), gpu::kOk);
    EXPECT_EQ(std::memcmp(mapped.pData, bytes.data(), 16), 0);
    // Bytes 17 to 32 go in at offset 16. If the no-overwrite map had handed out blank storage, the
    // first half would be missing from the final comparison.
    std::memcpy(static_cast<uint8_t*>(mapped.pData) + 16, bytes.data() + 16, 16);
    m_context->Unmap(buffer.Get(), 0);
    EXPECT_EQ(Read(buffer.Get()), bytes);
}

TEST_F(NullGpuTest, ReadMapShowsWhatWasCopiedIn) {
    const std::vector<uint8_t> bytes = Sequence(48, 7);
    // An immutable buffer can't be written later, so its bytes are given at creation.
    auto source = MakeBuffer(48, gpu::Usage::Immutable, gpu::kBindVertexBuffer, 0, 0, 0, bytes.data());
    auto staging = MakeBuffer(48, gpu::Usage::Staging, 0, gpu::kCpuAccessRead);
    auto smaller = MakeBuffer(32, gpu::Usage::Staging, 0, gpu::kCpuAccessRead);

    m_context->CopyResource(staging.Get(), source.Get());
    gpu::MappedSubresource mapped;
    ASSERT_EQ(m_context->Map(staging.Get(), 0, gpu::MapType::Read, 0, &mapped), gpu::kOk);
    EXPECT_EQ(std::memcmp(mapped.pData, bytes.data(), bytes.size()), 0);
    m_context->Unmap(staging.Get(), 0);

    m_context->CopyResource(smaller.Get(), source.Get());
    EXPECT_TRUE(Traced("NullContext::CopyResource"));
    // Sizes must match for a whole-resource copy. The 48 bytes are not cut down to fit: the
    // smaller buffer keeps the zeros it started with.
    EXPECT_EQ(Read(smaller.Get()), std::vector<uint8_t>(32, 0));
}

TEST_F(NullGpuTest, UpdateWritesTheBoxWithTheCallersRowPitch) {
    auto texture = MakeTexture(gpu::kBindShaderResource, 0);
    const std::vector<uint8_t> before = Read(texture.Get());
    // A 2x2 texel source whose rows lie 12 bytes apart (8 used, 4 padding).
    std::vector<uint8_t> source(24, 0xEE);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i) source[row * 12 + i] = static_cast<uint8_t>(0xA0 + row * 8 + i);
    // The far edges are exclusive: left 1 to right 3 and top 1 to bottom 3 cover two texels each
    // way. In the texture that is bytes 20 to 27 and 36 to 43.
    const gpu::Box box{1, 1, 0, 3, 3, 1};
    m_context->UpdateSubresource(texture.Get(), 0, &box, source.data(), 12, 24);

    std::vector<uint8_t> expected = before;
    // Source rows are taken 12 bytes apart, so 0xA8 begins the second one. Reading them 8 apart
    // would bring the 0xEE padding into the texture.
    for (int row = 0; row < 2; ++row)
        std::memcpy(expected.data() + (1 + row) * 16 + 4, source.data() + row * 12, 8);
    EXPECT_EQ(Read(texture.Get()), expected);

    struct Refused {
        const char* name;
        gpu::Box box;
        uint32_t pitch;
    };
    // The texture is 4 texels wide and high, so an edge at 5 is outside. The empty box has left
    // equal to right, and a row of 4 texels needs 16 bytes, more than the pitch of 8 provides.
    const Refused kRefused[] = {
        {"box past the right edge", {3, 0, 0, 5, 1, 1}, 16},
        {"box past the bottom", {0, 3, 0, 1, 5, 1}, 16},
        {"empty box", {2, 2, 0, 2, 3, 1}, 16},
        {"pitch shorter than a row", {0, 0, 0, 4, 2, 1}, 8},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.name);
        ClearTrace();
        // 0x55 occurs nowhere in the expected bytes, which are 0 to 63 and 0xA0 to 0xAF, so even a
        // partial write by a refused update would show.
        std::vector<uint8_t> junk(256, 0x55);
        m_context->UpdateSubresource(texture.Get(), 0, &c.box, junk.data(), c.pitch, c.pitch * 4);
        EXPECT_TRUE(Traced("NullContext::UpdateSubresource"));
        EXPECT_EQ(Read(texture.Get()), expected);
    }

    auto dynamic = MakeBuffer(16, gpu::Usage::Dynamic, gpu::kBindVertexBuffer, gpu::kCpuAccessWrite);
    ClearTrace();
    // A null box stands for the whole subresource. The call is refused for the buffer's dynamic
    // usage, and its bytes stay zero.
    m_context->UpdateSubresource(dynamic.Get(), 0, nullptr, source.data(), 0, 0);
    EXPECT_TRUE(Traced("only default-usage"));
    EXPECT_EQ(Read(dynamic.Get()), std::vector<uint8_t>(16, 0));
}

TEST_F(NullGpuTest, CopyRegionPlacesTheSourceBoxAtTheDestination) {
    // The source holds 100 to 163 and the destination 0 to 63; with no value in common, the origin
    // of every byte can be told.
    auto source = MakeTexture(gpu::kBindShaderResource, 100);
    auto dest = MakeTexture(gpu::kBindShaderResource, 0);
    const std::vector<uint8_t> src = Read(source.Get());
    std::vector<uint8_t> expected = Read(dest.Get());

    // Texels (1,2)-(3,4) of the source to (2,1) of the destination.
    const gpu::Box box{1, 2, 0, 3, 4, 1};
    // For the first row, the source offset is 2 * 16 + 4 = 36, holding 136 to 143, and the
    // destination offset is 1 * 16 + 2 * 4 = 24.
    m_context->CopySubresourceRegion(dest.Get(), 0, 2, 1, 0, source.Get(), 0, &box);
    for (int row = 0; row < 2; ++row)
        std::memcpy(expected.data() + (1 + row) * 16 + 2 * 4, src.data() + (2 + row) * 16 + 1 * 4, 8);
    EXPECT_EQ(Read(dest.Get()), expected);

    ClearTrace();
    m_context->CopySubresourceRegion(dest.Get(), 0, 3, 3, 0, source.Get(), 0, &box);  // would run past (4,4)
    EXPECT_TRUE(Traced("NullContext::CopySubresourceRegion"));
    // The copy is refused as a whole and not clipped: texel (3,3) would still have fitted, yet it
    // is unchanged.
    EXPECT_EQ(Read(dest.Get()), expected);

    // Within one buffer, overlapping: the bytes from before the copy move.
    const std::vector<uint8_t> bytes = Sequence(16, 1);
    auto buffer = MakeBuffer(16, gpu::Usage::Default, gpu::kBindVertexBuffer, 0, 0, 0, bytes.data());
    // For a buffer, left and right are byte offsets and the box is one row high and one deep.
    const gpu::Box first8{0, 0, 0, 8, 1, 1};
    m_context->CopySubresourceRegion(buffer.Get(), 0, 4, 0, 0, buffer.Get(), 0, &first8);
    std::vector<uint8_t> moved = bytes;
    // The result is 1 2 3 4, then 1 to 8, then 13 to 16. A plain forward copy, byte by byte, would
    // read its own output and repeat 1 2 3 4.
    std::memcpy(moved.data() + 4, bytes.data(), 8);
    EXPECT_EQ(Read(buffer.Get()), moved);
}

TEST_F(NullGpuTest, ViewDescriptionsOutsideTheResourceAreRefused) {
    // 64 bytes in structures of 8 make 8 elements, the limit that the structured rows below run up
    // against.
    auto structured = MakeBuffer(64, gpu::Usage::Default, gpu::kBindShaderResource | gpu::kBindUnorderedAccess, 0,
                                 gpu::kMiscBufferStructured, 8);
    auto raw = MakeBuffer(64, gpu::Usage::Default, gpu::kBindShaderResource, 0, gpu::kMiscBufferAllowRawViews);
    auto plain = MakeBuffer(64, gpu::Usage::Default, gpu::kBindShaderResource | gpu::kBindUnorderedAccess);
    auto vertices = MakeBuffer(64, gpu::Usage::Default, gpu::kBindVertexBuffer);
    auto texture = MakeTexture(gpu::kBindShaderResource | gpu::kBindRenderTarget);

    enum class Kind { Srv, Uav, Rtv };
    struct Case {
        const char* name;
        gpu::Resource* resource;
        Kind kind;
        // When false, the device is given a null description and the format, range and mip of the
        // row go unused.
        bool described;
        gpu::Format format;
        gpu::BufferRange range;
        bool extended;
        uint32_t mip;
        bool ok;
    };
    using F = gpu::Format;
    // Structured buffers take an unknown format and plain ones need a typed one, with R32_Float
    // giving 64 / 4 = 16 elements. Raw views need a typeless format and a buffer made for them. In
    // the wrapping row, 0xFFFFFFFF + 2 is 1 in 32 bits, which would look as if it lay within the 8
    // elements, so the sum must be checked without wrapping.
    const Case kCases[] = {
        {"structured, every element", structured.Get(), Kind::Srv, true, F::Unknown, {0, 8, 0}, false, 0, true},
        {"structured, one past the end", structured.Get(), Kind::Srv, true, F::Unknown, {1, 8, 0}, false, 0, false},
        {"structured, no elements", structured.Get(), Kind::Srv, true, F::Unknown, {0, 0, 0}, false, 0, false},
        {"structured, typed format", structured.Get(), Kind::Srv, true, F::R32_Float, {0, 8, 0}, false, 0, false},
        {"first element wraps 32 bits", structured.Get(), Kind::Srv, true, F::Unknown, {0xFFFFFFFFu, 2, 0}, false,
         0, false},
        {"structured UAV, every element", structured.Get(), Kind::Uav, true, F::Unknown, {0, 8, 0}, false, 0, true},
        {"structured UAV, past the end", structured.Get(), Kind::Uav, true, F::Unknown, {4, 5, 0}, false, 0, false},
        {"plain, no description", plain.Get(), Kind::Srv, false, F::Unknown, {}, false, 0, false},
        {"plain UAV, no description", plain.Get(), Kind::Uav, false, F::Unknown, {}, false, 0, false},
        {"plain, 16 floats", plain.Get(), Kind::Srv, true, F::R32_Float, {0, 16, 0}, false, 0, true},
        {"plain, 17 floats", plain.Get(), Kind::Srv, true, F::R32_Float, {0, 17, 0}, false, 0, false},
        {"plain, unknown format", plain.Get(), Kind::Srv, true, F::Unknown, {0, 16, 0}, false, 0, false},
        {"raw words", raw.Get(), Kind::Srv, true, F::R32_Typeless, {0, 16, gpu::kBufferExSrvFlagRaw}, true, 0,
         true},
        {"raw words on a structured buffer", structured.Get(), Kind::Srv, true, F::R32_Typeless,
         {0, 16, gpu::kBufferExSrvFlagRaw}, true, 0, false},
        {"raw words as floats", raw.Get(), Kind::Srv, true, F::R32_Float, {0, 16, gpu::kBufferExSrvFlagRaw}, true, 0,
         false},
        {"buffer not bound as shader resource", vertices.Get(), Kind::Srv, true, F::R32_Float, {0, 16, 0}, false, 0,
         false},
        {"texture, its own format", texture.Get(), Kind::Srv, true, F::R8G8B8A8_Unorm, {}, false, 0, true},
        {"texture, format of another size", texture.Get(), Kind::Srv, true, F::R16_Float, {}, false, 0, false},
        {"render target, mip past the chain", texture.Get(), Kind::Rtv, true, F::R8G8B8A8_Unorm, {}, false, 1,
         false},
        {"texture not bound for unordered access", texture.Get(), Kind::Uav, false, F::Unknown, {}, false, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ClearTrace();
        // Taken before the attempt, so that a refused view can be shown to have made no object at
        // all.
        const uint64_t createdBefore = m_control->GetCounters().created;
        gpu::Object* made = nullptr;
        gpu::Result r = gpu::kErrorFail;
        switch (c.kind) {
            case Kind::Srv: {
                gpu::ShaderResourceViewDesc d;
                d.Format = c.format;
                // The dimension follows from the resource: textures are viewed as 2D, and buffers
                // as BufferEx where the row asks for the extended form that carries the raw flag.
                d.ViewDimension = c.resource->GetKind() != gpu::ResourceKind::Buffer ? gpu::SrvDimension::Texture2D
                                  : c.extended                                      ? gpu::SrvDimension::BufferEx
                                                                                    : gpu::SrvDimension::Buffer;
                d.Buffer = c.range;
                d.Texture.MipLevels = 1;
                gpu::ShaderResourceView* view = nullptr;
                r = m_device->CreateShaderResourceView(c.resource, c.described ? &d : nullptr, &view);
                if (view && c.described) {
                    // The view must report the range and format it was given, unchanged.
                    gpu::ShaderResourceViewDesc back;
                    view->GetDesc(&back);
                    EXPECT_EQ(back.Buffer.FirstElement, c.range.FirstElement);
                    EXPECT_EQ(back.Buffer.NumElements, c.range.NumElements);
                    EXPECT_EQ(back.Format, c.format);
                }
                made = view;
                break;
            }
            case Kind::Uav: {
                gpu::UnorderedAccessViewDesc d;
                d.Format = c.format;
                // Fixed to a buffer, which is enough here: the one texture row of this kind passes
                // no description.
                d.ViewDimension = gpu::UavDimension::Buffer;
                d.Buffer = c.range;
                gpu::UnorderedAccessView* view = nullptr;
                r = m_device->CreateUnorderedAccessView(c.resource, c.described ? &d : nullptr, &view);
                made = view;
                break;
            }
            case Kind::Rtv: {
                gpu::RenderTargetViewDesc d;
                d.Format = c.format;
                d.ViewDimension = gpu::RtvDimension::Texture2D;
                d.MipSlice = c.mip;
                d.SliceCount = 1;
                gpu::RenderTargetView* view = nullptr;
                r = m_device->CreateRenderTargetView(c.resource, c.described ? &d : nullptr, &view);
                made = view;
                break;
            }
        }
        if (c.ok) {
            EXPECT_EQ(r, gpu::kOk);
            EXPECT_NE(made, nullptr);
        } else {
            EXPECT_EQ(r, gpu::kErrorInvalidArg);
            EXPECT_EQ(made, nullptr);
            EXPECT_TRUE(Traced("NullDevice::Create"));
            EXPECT_EQ(m_control->GetCounters().created, createdBefore);
        }
        // Rows that succeed hand out a reference that no Ref holds, so it is released by hand.
        if (made) made->Release();
    }
}

// The textures the view tables below look at.
struct ViewTextures {
    gpu::Ref<gpu::Texture2D> plain;   // 4x4, one mip
    // The sizes are 8, 4, 2 and 1, so four mips are the full chain.
    gpu::Ref<gpu::Texture2D> array;   // 8x8, 4 mips, 4 slices
    gpu::Ref<gpu::Texture2D> depth;   // 8x8 typeless depth, 3 slices
    gpu::Ref<gpu::Texture2D> cubes;   // 8x8, two cubes (12 slices)
    gpu::Ref<gpu::Texture2D> ms;      // 4x4, 4 samples
    gpu::Ref<gpu::Texture3D> volume;  // 8x8x8, 2 mips (4 deep at mip 1)
    gpu::Ref<gpu::Texture1D> line;    // 8 wide, 2 slices
    gpu::Ref<gpu::Buffer> structured; // 8 structures of 8 bytes
};

// As a mip count this means every mip from the first viewed one to the end of the chain.
constexpr uint32_t kAllMips = 0xFFFFFFFFu;

// Adds the resources that the view tables share. They are made anew for each test, since the
// device they belong to is too.
class NullGpuViewTest : public NullGpuTest {
protected:
    void SetUp() override {
        // Has to come first, because it makes the device that everything below is created from.
        NullGpuTest::SetUp();
        constexpr uint32_t kAllViews = gpu::kBindShaderResource | gpu::kBindRenderTarget | gpu::kBindUnorderedAccess;
        m_t.plain = MakeTexture(gpu::kBindShaderResource | gpu::kBindRenderTarget);
        m_t.array = Make2D(8, 4, 4, gpu::Format::R8G8B8A8_Unorm, 1, kAllViews, 0);
        // Typeless, so that the texture can be bound for depth and viewed as D32_Float as well as
        // read by shaders.
        m_t.depth = Make2D(8, 1, 3, gpu::Format::R32_Typeless, 1, gpu::kBindDepthStencil | gpu::kBindShaderResource, 0);
        // 12 slices are two cubes of 6 faces; cube views also need the flag given here.
        m_t.cubes = Make2D(8, 1, 12, gpu::Format::R8G8B8A8_Unorm, 1, gpu::kBindShaderResource, gpu::kMiscTextureCube);
        m_t.ms = Make2D(4, 1, 1, gpu::Format::R8G8B8A8_Unorm, 4, gpu::kBindShaderResource | gpu::kBindRenderTarget, 0);
        gpu::Texture3DDesc vd;
        vd.Width = vd.Height = vd.Depth = 8;
        vd.MipLevels = 2;
        vd.Format = gpu::Format::R8G8B8A8_Unorm;
        vd.BindFlags = kAllViews;
        gpu::Texture3D* volume = nullptr;
        ASSERT_EQ(m_device->CreateTexture3D(vd, nullptr, &volume), gpu::kOk);
        m_t.volume = Adopt(volume);
        gpu::Texture1DDesc ld;
        ld.Width = 8;
        ld.MipLevels = 1;
        ld.ArraySize = 2;
        ld.Format = gpu::Format::R8G8B8A8_Unorm;
        ld.BindFlags = kAllViews;
        gpu::Texture1D* line = nullptr;
        ASSERT_EQ(m_device->CreateTexture1D(ld, nullptr, &line), gpu::kOk);
        m_t.line = Adopt(line);
        m_t.structured = MakeBuffer(64, gpu::Usage::Default, gpu::kBindShaderResource | gpu::kBindUnorderedAccess, 0,
                                    gpu::kMiscBufferStructured, 8);
        // The volume and the line are missing from this check because their creation was asserted
        // above.
        ASSERT_TRUE(m_t.plain && m_t.array && m_t.depth && m_t.cubes && m_t.ms && m_t.structured);
    }
    void TearDown() override {
        // Lets go of the textures before the base fixture drops the context and the device.
        m_t = ViewTextures{};
        NullGpuTest::TearDown();
    }
    // Always square and created without initial data. The sample count goes in as given, and 1
    // makes an ordinary texture.
    gpu::Ref<gpu::Texture2D> Make2D(uint32_t size, uint32_t mips, uint32_t slices, gpu::Format format,
                                    uint32_t samples, uint32_t bind, uint32_t misc) {
        gpu::Texture2DDesc d;
        d.Width = d.Height = size;
        d.MipLevels = mips;
        d.ArraySize = slices;
        d.Format = format;
        d.SampleDesc.Count = samples;
        d.BindFlags = bind;
        d.MiscFlags = misc;
        gpu::Texture2D* raw = nullptr;
        EXPECT_EQ(m_device->CreateTexture2D(d, nullptr, &raw), gpu::kOk);
        return Adopt(raw);
    }

    // The case tables hold raw pointers taken from here, so nothing in it may be replaced while a
    // table is in use.
    ViewTextures m_t;
};

// Selects which of the four create calls MakeView makes, and with it how the plain dimension
// number is read.
enum class ViewKind { Srv, Rtv, Dsv, Uav };

// Creates a view of the given kind with the description's common fields;
// null description when described is false. The view comes back owned.
gpu::Result MakeView(gpu::Device* device, gpu::Resource* resource, ViewKind kind, bool described, uint32_t dimension,
                     gpu::Format format, uint32_t firstMip, uint32_t mipCount, uint32_t firstSlice,
                     uint32_t sliceCount, gpu::Ref<gpu::View>* out) {
    // Starts as a failure, so success can come only from a create call.
    gpu::Result r = gpu::kErrorFail;
    gpu::View* made = nullptr;
    switch (kind) {
        case ViewKind::Srv: {
            gpu::ShaderResourceViewDesc d;
            d.Format = format;
            // The dimension arrives as a number because each kind has an enum of its own; the
            // caller must pass a value from the enum that belongs to the kind.
            d.ViewDimension = static_cast<gpu::SrvDimension>(dimension);
            // Shader views are the only kind that takes a mip count; the others view the single
            // mip firstMip, and mipCount is ignored for them.
            d.Texture = {firstMip, mipCount, firstSlice, sliceCount};
            gpu::ShaderResourceView* v = nullptr;
            r = device->CreateShaderResourceView(resource, described ? &d : nullptr, &v);
            made = v;
            break;
        }
        case ViewKind::Rtv: {
            // Filled by position: format, dimension, mip, first slice, slice count. A change to
            // the order of the fields would have to be followed here.
            gpu::RenderTargetViewDesc d{format, static_cast<gpu::RtvDimension>(dimension), firstMip, firstSlice,
                                        sliceCount};
            gpu::RenderTargetView* v = nullptr;
            r = device->CreateRenderTargetView(resource, described ? &d : nullptr, &v);
            made = v;
            break;
        }
        case ViewKind::Dsv: {
            gpu::DepthStencilViewDesc d{format, static_cast<gpu::DsvDimension>(dimension), 0, firstMip, firstSlice,
                                        sliceCount};
            gpu::DepthStencilView* v = nullptr;
            r = device->CreateDepthStencilView(resource, described ? &d : nullptr, &v);
            made = v;
            break;
        }
        case ViewKind::Uav: {
            gpu::UnorderedAccessViewDesc d;
            d.Format = format;
            d.ViewDimension = static_cast<gpu::UavDimension>(dimension);
            d.MipSlice = firstMip;
            d.FirstSlice = firstSlice;
            d.SliceCount = sliceCount;
            gpu::UnorderedAccessView* v = nullptr;
            r = device->CreateUnorderedAccessView(resource, described ? &d : nullptr, &v);
            made = v;
            break;
        }
    }
    // On refusal made is null, so the caller's Ref ends up empty; that is what the tests check
    // after an invalid argument.
    out->Attach(made);
    return r;
}

// A view must fit its texture: dimension against the texture's kind, sample
// count and cube flag; mips against the chain; slices against the array (or
// the depth of the viewed mip of a volume).
TEST_F(NullGpuViewTest, TextureViewRangesAreChecked) {
    struct Case {
        const char* name;
        gpu::Resource* resource;
        ViewKind kind;
        uint32_t dimension;
        // The mips must end within the chain. The array has 4: from mip 2, a count of 2 ends at 4
        // and passes, while 3 ends at 5 and is refused.
        uint32_t firstMip, mipCount;  // mip count read by shader views only
        // For cube arrays firstSlice counts faces and sliceCount counts cubes. Of the 12 faces,
        // one cube from face 6 ends at 12 and fits; from face 7 it ends at 13, and three cubes
        // would need 18.
        uint32_t firstSlice, sliceCount;
        bool ok;
    };
    using S = gpu::SrvDimension;
    using R = gpu::RtvDimension;
    using D = gpu::DsvDimension;
    using U = gpu::UavDimension;
    // These turn the four dimension enums into plain numbers, so that one table can hold views of
    // all kinds.
    auto s = [](S d) { return static_cast<uint32_t>(d); };
    auto r = [](R d) { return static_cast<uint32_t>(d); };
    auto d = [](D v) { return static_cast<uint32_t>(v); };
    auto u = [](U v) { return static_cast<uint32_t>(v); };
    // For a volume the slices are depth slices of the viewed mip: 8 deep at mip 0 and 4 at mip 1,
    // so slice 4 of mip 1 is already outside. A slice count of 0xFFFFFFFF from slice 5 means all
    // that remain and is accepted, but a first slice of 0xFFFFFFFF with a count of 2 would wrap to
    // 1 and is refused. Multisampled shader views have no mip fields to check, so mip 5 with a
    // count of 0 does no harm.
    const Case kCases[] = {
        {"2D, its one mip", m_t.plain.Get(), ViewKind::Srv, s(S::Texture2D), 0, 1, 0, 0, true},
        {"2D, mips to the end", m_t.plain.Get(), ViewKind::Srv, s(S::Texture2D), 0, kAllMips, 0, 0, true},
        {"2D, most detailed mip 3 of 1", m_t.plain.Get(), ViewKind::Srv, s(S::Texture2D), 3, 1, 0, 0, false},
        {"2D, no mips", m_t.plain.Get(), ViewKind::Srv, s(S::Texture2D), 0, 0, 0, 0, false},
        {"2D viewed as a volume", m_t.plain.Get(), ViewKind::Srv, s(S::Texture3D), 0, 1, 0, 0, false},
        {"2D viewed as a buffer", m_t.plain.Get(), ViewKind::Srv, s(S::Buffer), 0, 1, 0, 0, false},
        {"unknown dimension", m_t.plain.Get(), ViewKind::Srv, s(S::Unknown), 0, 1, 0, 0, false},
        {"array, mips 2 and 3", m_t.array.Get(), ViewKind::Srv, s(S::Texture2DArray), 2, 2, 0, 4, true},
        {"array, mips 2 to 4", m_t.array.Get(), ViewKind::Srv, s(S::Texture2DArray), 2, 3, 0, 4, false},
        {"array, last slice", m_t.array.Get(), ViewKind::Srv, s(S::Texture2DArray), 0, 4, 3, 1, true},
        {"array, slices 3 and 4", m_t.array.Get(), ViewKind::Srv, s(S::Texture2DArray), 0, 4, 3, 2, false},
        {"array, no slices", m_t.array.Get(), ViewKind::Srv, s(S::Texture2DArray), 0, 4, 0, 0, false},
        {"array, first slice wraps 32 bits", m_t.array.Get(), ViewKind::Srv, s(S::Texture2DArray), 0, 4,
         0xFFFFFFFFu, 2, false},
        {"array viewed as its first slice", m_t.array.Get(), ViewKind::Srv, s(S::Texture2D), 0, 4, 0, 0, true},
        {"array viewed as a cube", m_t.array.Get(), ViewKind::Srv, s(S::TextureCube), 0, 4, 0, 0, false},
        {"cube", m_t.cubes.Get(), ViewKind::Srv, s(S::TextureCube), 0, 1, 0, 0, true},
        {"cube array, both cubes", m_t.cubes.Get(), ViewKind::Srv, s(S::TextureCubeArray), 0, 1, 0, 2, true},
        {"cube array, one cube from face 6", m_t.cubes.Get(), ViewKind::Srv, s(S::TextureCubeArray), 0, 1, 6, 1,
         true},
        {"cube array, one cube from face 7", m_t.cubes.Get(), ViewKind::Srv, s(S::TextureCubeArray), 0, 1, 7, 1,
         false},
        {"cube array, three cubes", m_t.cubes.Get(), ViewKind::Srv, s(S::TextureCubeArray), 0, 1, 0, 3, false},
        {"multisampled, mip fields unread", m_t.ms.Get(), ViewKind::Srv, s(S::Texture2DMS), 5, 0, 0, 0, true},
        {"multisampled viewed single-sampled", m_t.ms.Get(), ViewKind::Srv, s(S::Texture2D), 0, 1, 0, 0, false},
        {"single-sampled viewed multisampled", m_t.plain.Get(), ViewKind::Srv, s(S::Texture2DMS), 0, 1, 0, 0, false},
        {"volume, both mips", m_t.volume.Get(), ViewKind::Srv, s(S::Texture3D), 0, 2, 0, 0, true},
        {"volume, mip 2 of 2", m_t.volume.Get(), ViewKind::Srv, s(S::Texture3D), 2, 1, 0, 0, false},
        {"1D array, both slices", m_t.line.Get(), ViewKind::Srv, s(S::Texture1DArray), 0, 1, 0, 2, true},
        {"1D viewed as 2D", m_t.line.Get(), ViewKind::Srv, s(S::Texture2D), 0, 1, 0, 0, false},
        {"structured buffer viewed as 2D", m_t.structured.Get(), ViewKind::Srv, s(S::Texture2D), 0, 1, 0, 0, false},

        {"target, array slice 3 of mip 3", m_t.array.Get(), ViewKind::Rtv, r(R::Texture2DArray), 3, 1, 3, 1, true},
        {"target, array slices 3 and 4", m_t.array.Get(), ViewKind::Rtv, r(R::Texture2DArray), 0, 1, 3, 2, false},
        {"target, array without slices", m_t.array.Get(), ViewKind::Rtv, r(R::Texture2DArray), 0, 1, 0, 0, false},
        {"target, multisampled array of a plain one", m_t.array.Get(), ViewKind::Rtv, r(R::Texture2DMSArray), 0, 1,
         0, 1, false},
        {"target, multisampled", m_t.ms.Get(), ViewKind::Rtv, r(R::Texture2DMS), 0, 1, 0, 0, true},
        {"target, volume depth slices of mip 1", m_t.volume.Get(), ViewKind::Rtv, r(R::Texture3D), 1, 1, 0, 4, true},
        {"target, volume depth slice 4 of mip 1", m_t.volume.Get(), ViewKind::Rtv, r(R::Texture3D), 1, 1, 4, 1,
         false},
        {"target, volume depth slices to the end", m_t.volume.Get(), ViewKind::Rtv, r(R::Texture3D), 0, 1, 5,
         0xFFFFFFFFu, true},
        {"target, 1D view of a 2D texture", m_t.plain.Get(), ViewKind::Rtv, r(R::Texture1D), 0, 1, 0, 0, false},

        {"depth, slice 2", m_t.depth.Get(), ViewKind::Dsv, d(D::Texture2DArray), 0, 1, 2, 1, true},
        {"depth, slices 2 and 3", m_t.depth.Get(), ViewKind::Dsv, d(D::Texture2DArray), 0, 1, 2, 2, false},
        {"depth, mip 1 of 1", m_t.depth.Get(), ViewKind::Dsv, d(D::Texture2D), 1, 1, 0, 0, false},
        {"depth, unknown dimension", m_t.depth.Get(), ViewKind::Dsv, d(D::Unknown), 0, 1, 0, 0, false},

        {"unordered, every slice", m_t.array.Get(), ViewKind::Uav, u(U::Texture2DArray), 0, 1, 0, 4, true},
        {"unordered, slice 4", m_t.array.Get(), ViewKind::Uav, u(U::Texture2DArray), 0, 1, 4, 1, false},
        {"unordered, mip 4 of 4", m_t.array.Get(), ViewKind::Uav, u(U::Texture2DArray), 4, 1, 0, 1, false},
        {"unordered, volume every depth slice", m_t.volume.Get(), ViewKind::Uav, u(U::Texture3D), 0, 1, 0, 8, true},
        {"unordered, volume 9 depth slices", m_t.volume.Get(), ViewKind::Uav, u(U::Texture3D), 0, 1, 0, 9, false},
        {"unordered, buffer view of a texture", m_t.array.Get(), ViewKind::Uav, u(U::Buffer), 0, 1, 0, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ClearTrace();
        // The format is chosen to suit the resource, so a refusal in this table comes from the
        // dimension or the range and not from a format that doesn't match.
        const gpu::Format format = c.resource == m_t.depth.Get()        ? gpu::Format::D32_Float
                                   : c.resource == m_t.structured.Get() ? gpu::Format::Unknown
                                                                        : gpu::Format::R8G8B8A8_Unorm;
        gpu::Ref<gpu::View> view;
        const gpu::Result result = MakeView(m_device.Get(), c.resource, c.kind, true, c.dimension, format,
                                            c.firstMip, c.mipCount, c.firstSlice, c.sliceCount, &view);
        if (c.ok) {
            EXPECT_EQ(result, gpu::kOk);
            EXPECT_TRUE(view);
        } else {
            EXPECT_EQ(result, gpu::kErrorInvalidArg);
            // A refusal must hand back no view as well as an error code.
            EXPECT_FALSE(view);
            EXPECT_TRUE(Traced("NullDevice::Create"));
        }
    }
}

// A view made without a description covers the whole resource, and is a
// view the device itself accepts when described the same way.
TEST_F(NullGpuViewTest, ViewsWithoutADescriptionCoverTheWholeResource) {
    struct Case {
        const char* name;
        gpu::Resource* resource;
        ViewKind kind;
        uint32_t dimension;
        uint32_t count;  // elements, mips, slices or cubes as the kind reads them
    };
    auto s = [](gpu::SrvDimension d) { return static_cast<uint32_t>(d); };
    // The expected dimension is the fullest one that fits the resource: an array view for several
    // slices, a cube array for two cubes, a multisampled view for the target with 4 samples.
    const Case kCases[] = {
        {"structured buffer", m_t.structured.Get(), ViewKind::Srv, s(gpu::SrvDimension::Buffer), 8},
        {"structured buffer, unordered", m_t.structured.Get(), ViewKind::Uav,
         static_cast<uint32_t>(gpu::UavDimension::Buffer), 8},
        {"array", m_t.array.Get(), ViewKind::Srv, s(gpu::SrvDimension::Texture2DArray), 4},
        {"two cubes", m_t.cubes.Get(), ViewKind::Srv, s(gpu::SrvDimension::TextureCubeArray), 2},
        {"multisampled target", m_t.ms.Get(), ViewKind::Rtv, static_cast<uint32_t>(gpu::RtvDimension::Texture2DMS),
         1},
        {"volume target", m_t.volume.Get(), ViewKind::Rtv, static_cast<uint32_t>(gpu::RtvDimension::Texture3D), 8},
        {"volume, unordered", m_t.volume.Get(), ViewKind::Uav, static_cast<uint32_t>(gpu::UavDimension::Texture3D),
         8},
        {"1D array target", m_t.line.Get(), ViewKind::Rtv, static_cast<uint32_t>(gpu::RtvDimension::Texture1DArray),
         2},
        {"1D array, unordered", m_t.line.Get(), ViewKind::Uav,
         static_cast<uint32_t>(gpu::UavDimension::Texture1DArray), 2},
        {"depth array", m_t.depth.Get(), ViewKind::Dsv, static_cast<uint32_t>(gpu::DsvDimension::Texture2DArray),
         3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        gpu::Ref<gpu::View> view;
        // With described false the zeros after it don't reach the device, which works out the
        // whole description from the resource.
        ASSERT_EQ(MakeView(m_device.Get(), c.resource, c.kind, false, 0, gpu::Format::Unknown, 0, 0, 0, 0, &view),
                  gpu::kOk);
        ASSERT_TRUE(view);
        uint32_t dimension = 0, count = 0;
        switch (c.kind) {
            case ViewKind::Srv: {
                gpu::ShaderResourceViewDesc d;
                static_cast<gpu::ShaderResourceView*>(view.Get())->GetDesc(&d);
                dimension = static_cast<uint32_t>(d.ViewDimension);
                const bool buffer = c.resource == m_t.structured.Get();
                // ArraySize holds slices for the array and cubes for the cube texture, so its 12
                // faces are reported as 2.
                count = buffer ? d.Buffer.NumElements : d.Texture.ArraySize;
                if (buffer) {
                    EXPECT_EQ(d.Buffer.FirstElement, 0u);
                }
                break;
            }
            case ViewKind::Rtv: {
                gpu::RenderTargetViewDesc d;
                static_cast<gpu::RenderTargetView*>(view.Get())->GetDesc(&d);
                dimension = static_cast<uint32_t>(d.ViewDimension);
                // For the volume target this is the depth of mip 0, which is 8, and for the
                // multisampled one it is 1.
                count = d.SliceCount;
                break;
            }
            case ViewKind::Dsv: {
                gpu::DepthStencilViewDesc d;
                static_cast<gpu::DepthStencilView*>(view.Get())->GetDesc(&d);
                dimension = static_cast<uint32_t>(d.ViewDimension);
                count = d.SliceCount;
                break;
            }
            case ViewKind::Uav: {
                gpu::UnorderedAccessViewDesc d;
                static_cast<gpu::UnorderedAccessView*>(view.Get())->GetDesc(&d);
                dimension = static_cast<uint32_t>(d.ViewDimension);
                // Buffers report elements and textures report slices, as in the shader view case:
                // 64 bytes in structures of 8 give 8.
                count = c.resource == m_t.structured.Get() ? d.Buffer.NumElements : d.SliceCount;
                break;
            }
        }
        EXPECT_EQ(dimension, c.dimension);
        EXPECT_EQ(count, c.count);
    }

    // A cube needs whole cubes of single-sampled slices.
    gpu::Texture2DDesc cube;
    cube.Width = cube.Height = 8;
    cube.MipLevels = 1;
    // 8 slices are one cube and two faces left over, so the cube flag can't be honoured.
    cube.ArraySize = 8;
    cube.Format = gpu::Format::R8G8B8A8_Unorm;
    cube.BindFlags = gpu::kBindShaderResource;
    cube.MiscFlags = gpu::kMiscTextureCube;
    // A junk value that is not null and is not followed. If the call left the pointer alone, the
    // check below would see it.
    gpu::Texture2D* raw = reinterpret_cast<gpu::Texture2D*>(this);
    ClearTrace();
    EXPECT_EQ(m_device->CreateTexture2D(cube, nullptr, &raw), gpu::kErrorInvalidArg);
    EXPECT_EQ(raw, nullptr);
    EXPECT_TRUE(Traced("whole sets of 6"));
}

TEST_F(NullGpuTest, ForcedFailuresHitOnlyTheNamedCreatorAndRunOut) {
    gpu::BufferDesc good;
    good.ByteWidth = 16;
    good.BindFlags = gpu::kBindVertexBuffer;
    gpu::BufferDesc bad = good;
    bad.ByteWidth = 0;
    gpu::SamplerDesc sampler;

    // Arms the next two valid CreateBuffer calls to fail; other creators are not touched, as the
    // sampler made below shows.
    m_control->FailNextCreate("CreateBuffer", 2);
    gpu::Buffer* buffer = reinterpret_cast<gpu::Buffer*>(this);  // must come back null
    // A refused description does not use up a forced failure.
    EXPECT_EQ(m_device->CreateBuffer(bad, nullptr, &buffer), gpu::kErrorInvalidArg);
    EXPECT_EQ(buffer, nullptr);
    gpu::SamplerState* state = nullptr;
    ASSERT_EQ(m_device->CreateSamplerState(sampler, &state), gpu::kOk);
    state->Release();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ClearTrace();
        // Set to junk again on each turn, so the null check proves that the failing call wrote the
        // pointer.
        buffer = reinterpret_cast<gpu::Buffer*>(this);
        EXPECT_TRUE(gpu::Failed(m_device->CreateBuffer(good, nullptr, &buffer)));
        EXPECT_EQ(buffer, nullptr);
        EXPECT_TRUE(Traced("failure requested"));
    }
    // Both failures are used up, so the same description that failed twice now works.
    ASSERT_EQ(m_device->CreateBuffer(good, nullptr, &buffer), gpu::kOk);
    buffer->Release();

    m_control->FailNextCreate("CreateSamplerState", 3);
    // A count of 0 replaces the 3 still pending, so the creation that follows must succeed at
    // once.
    m_control->FailNextCreate("CreateSamplerState", 0);  // called off
    ASSERT_EQ(m_device->CreateSamplerState(sampler, &state), gpu::kOk);
    state->Release();
}

TEST_F(NullGpuTest, DeviceCreationFailsForAFailedDriverTypeOnly) {
    // This setting belongs to the backend and not to one device: it affects the next device
    // created, and the fixture's own, made earlier, is not harmed.
    gpu::null::FailDeviceCreation(gpu::DriverType::Hardware, true);
    gpu::Device* device = reinterpret_cast<gpu::Device*>(this);
    gpu::Context* context = reinterpret_cast<gpu::Context*>(this);
    const gpu::Result failed =
        gpu::null::Backend().create(gpu::DriverType::Hardware, nullptr, 0, &device, nullptr, &context);
    gpu::Device* other = nullptr;
    // Also shows that the feature level and the context may be left out by passing null.
    const gpu::Result reference =
        gpu::null::Backend().create(gpu::DriverType::Reference, nullptr, 0, &other, nullptr, nullptr);
    // Switched back before any assertion that could leave the test; otherwise a failure here would
    // spoil SetUp for every test that follows.
    gpu::null::FailDeviceCreation(gpu::DriverType::Hardware, false);

    EXPECT_TRUE(gpu::Failed(failed));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(reference, gpu::kOk);
    ASSERT_NE(other, nullptr);
    // No Ref holds this second device, so its reference is given back by hand.
    other->Release();
}

TEST_F(NullGpuTest, CallLogKeepsOrderAndCountersCountWork) {
    const gpu::null::ScopedCallLog logging;
    // The log is emptied so that the order checked below starts with this test's own first call.
    m_control->ClearCallLog();
    auto buffer = MakeBuffer(16, gpu::Usage::Dynamic, gpu::kBindVertexBuffer, gpu::kCpuAccessWrite);
    gpu::BufferDesc bad;
    gpu::Buffer* none = nullptr;
    m_device->CreateBuffer(bad, nullptr, &none);  // refused, still logged
    gpu::MappedSubresource mapped;
    ASSERT_EQ(m_context->Map(buffer.Get(), 0, gpu::MapType::WriteDiscard, 0, &mapped), gpu::kOk);
    m_context->Unmap(buffer.Get(), 0);
    m_context->IASetPrimitiveTopology(gpu::PrimitiveTopology::TriangleList);
    m_context->Draw(3, 0);
    m_context->DrawIndexed(6, 2, -1);
    m_context->Dispatch(1, 2, 3);

    const std::vector<std::string> log = m_control->CallLog();
    std::vector<std::string> names;
    // Names are compared first and arguments afterwards for the last four lines, so the argument
    // text of CreateBuffer and Map is left open.
    for (const auto& line : log) names.push_back(CallName(line));
    const std::vector<std::string> expected = {"CreateBuffer", "CreateBuffer",           "Map",         "Unmap",
                                               "IASetPrimitiveTopology", "Draw", "DrawIndexed", "Dispatch"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(log.size(), expected.size());
    // The topology is logged as its number: the triangle list is 4.
    EXPECT_EQ(log[4], "IASetPrimitiveTopology(4)");
    EXPECT_EQ(log[5], "Draw(3,0)");
    EXPECT_EQ(log[6], "DrawIndexed(6,2,-1)");
    EXPECT_EQ(log[7], "Dispatch(1,2,3)");

    const gpu::null::Counters counters = m_control->GetCounters();
    // Draw and DrawIndexed both count as draws, whatever their vertex counts. The device is new
    // for this test, so the counters began at zero.
    EXPECT_EQ(counters.draws, 2u);
    EXPECT_EQ(counters.dispatches, 1u);
    m_control->ClearCallLog();
    EXPECT_TRUE(m_control->CallLog().empty());
}

// Formatting every call is the render thread's largest cost on this
// backend, so nothing is logged unless asked for; the counters count anyway.
TEST_F(NullGpuTest, TheCallLogIsOffUnlessAskedForAndCountersCountRegardless) {
    const char* asked = std::getenv("VEXARA_GPU_LOG");
    // The starting state is expected to follow the environment, where the value must be exactly 1,
    // so this test also holds in a run that has logging turned on.
    ASSERT_EQ(gpu::null::IsCallLogEnabled(), asked && std::strcmp(asked, "1") == 0) << "off unless VEXARA_GPU_LOG=1";
    // The setting outlives this device, so the old value is kept and put back at the end.
    const bool previous = gpu::null::SetCallLogEnabled(false);
    m_control->ClearCallLog();
    m_context->Draw(3, 0);
    m_context->Dispatch(1, 1, 1);
    EXPECT_TRUE(m_control->CallLog().empty());
    {
        // Turns logging on until the end of the block and then restores the setting found here,
        // which is off.
        const gpu::null::ScopedCallLog logging;
        EXPECT_TRUE(gpu::null::IsCallLogEnabled());
        m_context->Draw(4, 1);
    }
    EXPECT_FALSE(gpu::null::IsCallLogEnabled()) << "the previous setting comes back";
    m_context->Draw(5, 2);
    // Of the three draws, the one made inside the block is the only one logged.
    EXPECT_EQ(m_control->CallLog(), std::vector<std::string>{"Draw(4,1)"});
    gpu::null::SetCallLogEnabled(previous);
    const gpu::null::Counters counters = m_control->GetCounters();
    // Three draws and one dispatch, counted whether the log was on or off.
    EXPECT_EQ(counters.draws, 3u);
    EXPECT_EQ(counters.dispatches, 1u);
}

TEST_F(NullGpuTest, LiveCountFollowsReferencesAndViewsKeepTheirResource) {
    const gpu::null::Counters start = m_control->GetCounters();
    EXPECT_EQ(start.live, 2);  // the device and its context

    gpu::ShaderResourceView* view = nullptr;
    {
        // 16 bytes in structures of 4 give the 4 elements that the view below covers.
        auto buffer = MakeBuffer(16, gpu::Usage::Default, gpu::kBindShaderResource, 0, gpu::kMiscBufferStructured, 4);
        gpu::ShaderResourceViewDesc d;
        d.ViewDimension = gpu::SrvDimension::Buffer;
        d.Buffer.NumElements = 4;
        ASSERT_EQ(m_device->CreateShaderResourceView(buffer.Get(), &d, &view), gpu::kOk);
        // Two more than at the start: the buffer and its view.
        EXPECT_EQ(m_control->GetCounters().live, start.live + 2);
        EXPECT_EQ(m_control->GetCounters().created, start.created + 2);
    }
    // The view still holds the buffer.
    EXPECT_EQ(m_control->GetCounters().live, start.live + 2);
    gpu::Resource* resource = nullptr;
    view->GetResource(&resource);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetKind(), gpu::ResourceKind::Buffer);
    // GetResource hands out a reference of its own. Without this release the buffer would outlive
    // the view and the live count would not return to where it began.
    resource->Release();
    view->Release();
    // Releasing the view lets go of the buffer too, so both leave the count.
    EXPECT_EQ(m_control->GetCounters().live, start.live);

    // Objects may outlive the device's last outside reference.
    auto survivor = MakeBuffer(32, gpu::Usage::Default, gpu::kBindVertexBuffer);
    // From here on m_control must not be used, as the fixture no longer holds the device it came
    // from.
    m_context.Reset();
    m_device.Reset();
    gpu::BufferDesc desc;
    // The buffer must still answer with its description after the fixture has given up the device
    // and context.
    survivor->GetDesc(&desc);
    EXPECT_EQ(desc.ByteWidth, 32u);
    survivor.Reset();
}

// A target that is cleared and then read back in the ways callers read:
// the device's read-back, a copy to a staging texture mapped for reading,
// and the bytes around a partial update.
TEST_F(NullGpuTest, ClearedTargetsReadBackTheClearValue) {
    // Starts with the bytes 9 to 72, so a clear that did nothing can't be mistaken for one that
    // wrote zeros.
    auto target = MakeTexture(gpu::kBindRenderTarget | gpu::kBindShaderResource, 9);
    gpu::RenderTargetView* rawView = nullptr;
    ASSERT_EQ(m_device->CreateRenderTargetView(target.Get(), nullptr, &rawView), gpu::kOk);
    gpu::Ref<gpu::RenderTargetView> view = Adopt(rawView);
    const float red[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    // Half intensity is 0.5 * 255 = 127.5, which is expected to round up to 128.
    const uint8_t redTexel[4] = {255, 0, 128, 255};
    m_context->ClearRenderTargetView(view.Get(), red);
    std::vector<uint8_t> expected(64);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = redTexel[i % 4];
    EXPECT_EQ(Read(target.Get()), expected);
    EXPECT_EQ(Read(target.Get()), expected) << "a read-back leaves the clear in place";

    // A later clear wins over the earlier one.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    m_context->ClearRenderTargetView(view.Get(), red);
    m_context->ClearRenderTargetView(view.Get(), blue);
    // Blue is the third byte of a texel, hence i % 4 == 2; this colour has an alpha of 0, so the
    // other three bytes are 0.
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i % 4 == 2 ? 255 : 0;
    EXPECT_EQ(Read(target.Get()), expected);

    // A 2x1 update at (1,2) after a clear: the rest stays cleared.
    const std::vector<uint8_t> patch = Sequence(8, 0x40);
    const gpu::Box box{1, 2, 0, 3, 3, 1};
    m_context->UpdateSubresource(target.Get(), 0, &box, patch.data(), 8, 8);
    // Texels (1,2) and (2,2) are bytes 36 to 43. The clear has to be in the bytes before the
    // update lands, or the rest of the texture would show older contents.
    std::memcpy(expected.data() + 2 * 16 + 4, patch.data(), 8);
    EXPECT_EQ(Read(target.Get()), expected);

    // Cleared again, copied to a staging texture before anything touched
    // the bytes: the mapped copy holds the clear.
    m_context->ClearRenderTargetView(view.Get(), red);
    gpu::Texture2DDesc d;
    target->GetDesc(&d);
    // A staging texture can't be bound to the pipeline, so the bind flags copied from the target
    // are removed; size and format stay equal, as CopyResource needs.
    d.BindFlags = 0;
    d.Usage = gpu::Usage::Staging;
    d.CPUAccessFlags = gpu::kCpuAccessRead;
    gpu::Texture2D* rawStaging = nullptr;
    ASSERT_EQ(m_device->CreateTexture2D(d, nullptr, &rawStaging), gpu::kOk);
    gpu::Ref<gpu::Texture2D> staging = Adopt(rawStaging);
    EXPECT_EQ(Read(staging.Get()), std::vector<uint8_t>(64, 0)) << "an unwritten texture reads as zero";
    m_context->CopyResource(staging.Get(), target.Get());
    gpu::MappedSubresource mapped;
    ASSERT_EQ(m_context->Map(staging.Get(), 0, gpu::MapType::Read, 0, &mapped), gpu::kOk);
    // The array last held the blue clear with the patch, so it is refilled with the red texel.
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = redTexel[i % 4];
    EXPECT_EQ(std::memcmp(mapped.pData, expected.data(), expected.size()), 0);
    m_context->Unmap(staging.Get(), 0);

    // A region copied out of a cleared target carries the clear colour.
    auto dest = MakeTexture(gpu::kBindShaderResource, 0);
    std::vector<uint8_t> destBytes = Read(dest.Get());
    m_context->ClearRenderTargetView(view.Get(), blue);
    const gpu::Box corner{0, 0, 0, 1, 1, 1};
    m_context->CopySubresourceRegion(dest.Get(), 0, 3, 3, 0, target.Get(), 0, &corner);
    const uint8_t blueTexel[4] = {0, 0, 255, 0};
    // Texel (3,3) is the last one, bytes 60 to 63; the other 60 bytes must keep their old values.
    std::memcpy(destBytes.data() + 3 * 16 + 3 * 4, blueTexel, 4);
    EXPECT_EQ(Read(dest.Get()), destBytes);
}

TEST_F(NullGpuTest, DepthAndUnorderedClearsReachTheBytes) {
    gpu::Texture2DDesc d;
    // Three by two texels of 4 bytes make the 24 bytes expected below. The sides differ, so a
    // mix-up of width and height has a chance to show.
    d.Width = 3;
    d.Height = 2;
    d.MipLevels = d.ArraySize = 1;
    d.Format = gpu::Format::D32_Float;
    d.BindFlags = gpu::kBindDepthStencil;
    gpu::Texture2D* rawDepth = nullptr;
    ASSERT_EQ(m_device->CreateTexture2D(d, nullptr, &rawDepth), gpu::kOk);
    gpu::Ref<gpu::Texture2D> depth = Adopt(rawDepth);
    gpu::DepthStencilView* rawDsv = nullptr;
    ASSERT_EQ(m_device->CreateDepthStencilView(depth.Get(), nullptr, &rawDsv), gpu::kOk);
    gpu::Ref<gpu::DepthStencilView> dsv = Adopt(rawDsv);
    m_context->ClearDepthStencilView(dsv.Get(), gpu::kClearDepth, 0.75f, 0);
    std::vector<uint8_t> expected(24);
    const float value = 0.75f;
    // The float's own bytes are copied into place, so the comparison covers the exact stored
    // pattern and needs no tolerance.
    for (size_t at = 0; at < expected.size(); at += 4) std::memcpy(expected.data() + at, &value, 4);
    EXPECT_EQ(Read(depth.Get()), expected);

    auto buffer = MakeBuffer(20, gpu::Usage::Default, gpu::kBindUnorderedAccess, 0, gpu::kMiscBufferAllowRawViews);
    gpu::UnorderedAccessViewDesc u;
    u.Format = gpu::Format::R32_Typeless;
    u.ViewDimension = gpu::UavDimension::Buffer;
    u.Buffer.FirstElement = 0;
    // 20 bytes hold 5 words of 4 bytes, so the raw view covers the whole buffer.
    u.Buffer.NumElements = 5;
    u.Buffer.Flags = gpu::kBufferUavFlagRaw;
    gpu::UnorderedAccessView* rawUav = nullptr;
    ASSERT_EQ(m_device->CreateUnorderedAccessView(buffer.Get(), &u, &rawUav), gpu::kOk);
    gpu::Ref<gpu::UnorderedAccessView> uav = Adopt(rawUav);
    // The view has a single channel, so the first value fills every word and the three zeros must
    // not appear in the buffer.
    const uint32_t word[4] = {0x01020304u, 0, 0, 0};
    m_context->ClearUnorderedAccessViewUint(uav.Get(), word);
    std::vector<uint8_t> words(20);
    for (size_t at = 0; at < words.size(); at += 4) std::memcpy(words.data() + at, word, 4);
    EXPECT_EQ(Read(buffer.Get()), words);
}

// Storage is made when something first touches the bytes: a large target
// that is only created and cleared adds nothing to the resident set.
TEST_F(NullGpuTest, TargetsThatAreOnlyClearedTakeNoStorage) {
    const long before = ResidentKiB();
    gpu::Texture2DDesc d;
    d.Width = d.Height = 2048;
    d.MipLevels = d.ArraySize = 1;
    // 2048 * 2048 texels of 16 bytes each.
    d.Format = gpu::Format::R32G32B32A32_Float;  // 64 MiB
    d.BindFlags = gpu::kBindRenderTarget;
    gpu::Texture2D* raw = nullptr;
    ASSERT_EQ(m_device->CreateTexture2D(d, nullptr, &raw), gpu::kOk);
    gpu::Ref<gpu::Texture2D> target = Adopt(raw);
    gpu::RenderTargetView* rawView = nullptr;
    ASSERT_EQ(m_device->CreateRenderTargetView(target.Get(), nullptr, &rawView), gpu::kOk);
    gpu::Ref<gpu::RenderTargetView> view = Adopt(rawView);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // The bytes must not be read back in this test: Read would touch them and bring the storage
    // into being.
    for (int frame = 0; frame < 3; ++frame) m_context->ClearRenderTargetView(view.Get(), grey);
    // The bound is 16 MiB in KiB, a quarter of what the texture would take, which leaves room for
    // small allocations made along the way.
    EXPECT_LT(ResidentKiB() - before, 16 * 1024);
}

namespace {

TEST_F(NullGpuTest, TheCallLogKeepsOnlyTheNewestCalls) {
    const gpu::null::ScopedCallLog logging;
    // Calls already in the log would count towards the cap and shift the numbers expected below.
    m_control->ClearCallLog();
    // A headless run logs every frame: the log must stop growing at its cap.
    for (uint32_t i = 0; i < gpu::null::kCallLogLines + 5; ++i) m_context->Draw(i, 0);
    const std::vector<std::string> log = m_control->CallLog();
    ASSERT_EQ(log.size(), gpu::null::kCallLogLines);
    // The draws are numbered from 0 to the cap plus 4. Five more than fit were made, so 0 to 4
    // have been dropped and 5 is the oldest left.
    EXPECT_EQ(log.front(), "Draw(5,0)");
    EXPECT_EQ(log.back(), "Draw(" + std::to_string(gpu::null::kCallLogLines + 4) + ",0)");
}

}  // namespace

}  // namespace null_gpu_test
