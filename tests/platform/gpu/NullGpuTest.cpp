#include "platform/gpu/NullGpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace gpu = platform::gpu;

namespace {

std::mutex g_traceMutex;
std::vector<std::string> g_trace;

void CaptureTrace(const char* line) {
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace.emplace_back(line);
}

template <typename T>
gpu::Ref<T> Adopt(T* raw) {
    gpu::Ref<T> ref;
    ref.Attach(raw);
    return ref;
}

// "Name(args)" -> "Name".
std::string CallName(const std::string& line) { return line.substr(0, line.find('(')); }

std::vector<uint8_t> Sequence(size_t n, uint8_t first) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

class NullGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_traceMutex);
            g_trace.clear();
        }
        gpu::SetTraceHook(&CaptureTrace);
        gpu::Device* device = nullptr;
        gpu::Context* context = nullptr;
        gpu::FeatureLevel level{};
        ASSERT_EQ(gpu::null::Backend().create(gpu::DriverType::Hardware, nullptr, 0, &device, &level, &context),
                  gpu::kOk);
        m_device.Attach(device);
        m_context.Attach(context);
        m_control = gpu::null::AsNull(device);
        ASSERT_NE(m_control, nullptr);
    }
    void TearDown() override {
        m_context.Reset();
        m_device.Reset();
        gpu::SetTraceHook(nullptr);
    }

    static bool Traced(const char* part) {
        std::lock_guard<std::mutex> lock(g_traceMutex);
        for (const auto& line : g_trace)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    static void ClearTrace() {
        std::lock_guard<std::mutex> lock(g_traceMutex);
        g_trace.clear();
    }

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
    std::vector<uint8_t> Read(gpu::Resource* resource, uint32_t sub = 0) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(m_control->ReadContents(resource, sub, &bytes));
        return bytes;
    }

    gpu::Ref<gpu::Device> m_device;
    gpu::Ref<gpu::Context> m_context;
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
            EXPECT_EQ(mapped.RowPitch, 64u);
            m_context->Unmap(buffer.Get(), c.sub);
        } else {
            EXPECT_EQ(r, gpu::kErrorInvalidArg);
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
    std::memcpy(mapped.pData, bytes.data(), 16);
    gpu::MappedSubresource again;
    EXPECT_EQ(m_context->Map(buffer.Get(), 0, gpu::MapType::WriteNoOverwrite, 0, &again), gpu::kErrorInvalidArg);
    m_context->Unmap(buffer.Get(), 0);

    ASSERT_EQ(m_context->Map(buffer.Get(), 0, gpu::MapType::WriteNoOverwrite, 0, &mapped), gpu::kOk);
    EXPECT_EQ(std::memcmp(mapped.pData, bytes.data(), 16), 0);
    std::memcpy(static_cast<uint8_t*>(mapped.pData) + 16, bytes.data() + 16, 16);
    m_context->Unmap(buffer.Get(), 0);
    EXPECT_EQ(Read(buffer.Get()), bytes);
}

TEST_F(NullGpuTest, ReadMapShowsWhatWasCopiedIn) {
    const std::vector<uint8_t> bytes = Sequence(48, 7);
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
    EXPECT_EQ(Read(smaller.Get()), std::vector<uint8_t>(32, 0));
}

TEST_F(NullGpuTest, UpdateWritesTheBoxWithTheCallersRowPitch) {
    auto texture = MakeTexture(gpu::kBindShaderResource, 0);
    const std::vector<uint8_t> before = Read(texture.Get());
    // A 2x2 texel source whose rows lie 12 bytes apart (8 used, 4 padding).
    std::vector<uint8_t> source(24, 0xEE);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i) source[row * 12 + i] = static_cast<uint8_t>(0xA0 + row * 8 + i);
    const gpu::Box box{1, 1, 0, 3, 3, 1};
    m_context->UpdateSubresource(texture.Get(), 0, &box, source.data(), 12, 24);

    std::vector<uint8_t> expected = before;
    for (int row = 0; row < 2; ++row)
        std::memcpy(expected.data() + (1 + row) * 16 + 4, source.data() + row * 12, 8);
    EXPECT_EQ(Read(texture.Get()), expected);

    struct Refused {
        const char* name;
        gpu::Box box;
        uint32_t pitch;
    };
    const Refused kRefused[] = {
        {"box past the right edge", {3, 0, 0, 5, 1, 1}, 16},
        {"box past the bottom", {0, 3, 0, 1, 5, 1}, 16},
        {"empty box", {2, 2, 0, 2, 3, 1}, 16},
        {"pitch shorter than a row", {0, 0, 0, 4, 2, 1}, 8},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.name);
        ClearTrace();
        std::vector<uint8_t> junk(256, 0x55);
        m_context->UpdateSubresource(texture.Get(), 0, &c.box, junk.data(), c.pitch, c.pitch * 4);
        EXPECT_TRUE(Traced("NullContext::UpdateSubresource"));
        EXPECT_EQ(Read(texture.Get()), expected);
    }

    auto dynamic = MakeBuffer(16, gpu::Usage::Dynamic, gpu::kBindVertexBuffer, gpu::kCpuAccessWrite);
    ClearTrace();
    m_context->UpdateSubresource(dynamic.Get(), 0, nullptr, source.data(), 0, 0);
    EXPECT_TRUE(Traced("only default-usage"));
    EXPECT_EQ(Read(dynamic.Get()), std::vector<uint8_t>(16, 0));
}

TEST_F(NullGpuTest, CopyRegionPlacesTheSourceBoxAtTheDestination) {
    auto source = MakeTexture(gpu::kBindShaderResource, 100);
    auto dest = MakeTexture(gpu::kBindShaderResource, 0);
    const std::vector<uint8_t> src = Read(source.Get());
    std::vector<uint8_t> expected = Read(dest.Get());

    // Texels (1,2)-(3,4) of the source to (2,1) of the destination.
    const gpu::Box box{1, 2, 0, 3, 4, 1};
    m_context->CopySubresourceRegion(dest.Get(), 0, 2, 1, 0, source.Get(), 0, &box);
    for (int row = 0; row < 2; ++row)
        std::memcpy(expected.data() + (1 + row) * 16 + 2 * 4, src.data() + (2 + row) * 16 + 1 * 4, 8);
    EXPECT_EQ(Read(dest.Get()), expected);

    ClearTrace();
    m_context->CopySubresourceRegion(dest.Get(), 0, 3, 3, 0, source.Get(), 0, &box);  // would run past (4,4)
    EXPECT_TRUE(Traced("NullContext::CopySubresourceRegion"));
    EXPECT_EQ(Read(dest.Get()), expected);

    // Within one buffer, overlapping: the bytes from before the copy move.
    const std::vector<uint8_t> bytes = Sequence(16, 1);
    auto buffer = MakeBuffer(16, gpu::Usage::Default, gpu::kBindVertexBuffer, 0, 0, 0, bytes.data());
    const gpu::Box first8{0, 0, 0, 8, 1, 1};
    m_context->CopySubresourceRegion(buffer.Get(), 0, 4, 0, 0, buffer.Get(), 0, &first8);
    std::vector<uint8_t> moved = bytes;
    std::memcpy(moved.data() + 4, bytes.data(), 8);
    EXPECT_EQ(Read(buffer.Get()), moved);
}

TEST_F(NullGpuTest, ViewDescriptionsOutsideTheResourceAreRefused) {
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
        bool described;
        gpu::Format format;
        gpu::BufferRange range;
        bool extended;
        uint32_t mip;
        bool ok;
    };
    using F = gpu::Format;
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
        const uint64_t createdBefore = m_control->GetCounters().created;
        gpu::Object* made = nullptr;
        gpu::Result r = gpu::kErrorFail;
        switch (c.kind) {
            case Kind::Srv: {
                gpu::ShaderResourceViewDesc d;
                d.Format = c.format;
                d.ViewDimension = c.resource->GetKind() != gpu::ResourceKind::Buffer ? gpu::SrvDimension::Texture2D
                                  : c.extended                                      ? gpu::SrvDimension::BufferEx
                                                                                    : gpu::SrvDimension::Buffer;
                d.Buffer = c.range;
                d.Texture.MipLevels = 1;
                gpu::ShaderResourceView* view = nullptr;
                r = m_device->CreateShaderResourceView(c.resource, c.described ? &d : nullptr, &view);
                if (view && c.described) {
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
        if (made) made->Release();
    }
}

TEST_F(NullGpuTest, ForcedFailuresHitOnlyTheNamedCreatorAndRunOut) {
    gpu::BufferDesc good;
    good.ByteWidth = 16;
    good.BindFlags = gpu::kBindVertexBuffer;
    gpu::BufferDesc bad = good;
    bad.ByteWidth = 0;
    gpu::SamplerDesc sampler;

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
        buffer = reinterpret_cast<gpu::Buffer*>(this);
        EXPECT_TRUE(gpu::Failed(m_device->CreateBuffer(good, nullptr, &buffer)));
        EXPECT_EQ(buffer, nullptr);
        EXPECT_TRUE(Traced("failure requested"));
    }
    ASSERT_EQ(m_device->CreateBuffer(good, nullptr, &buffer), gpu::kOk);
    buffer->Release();

    m_control->FailNextCreate("CreateSamplerState", 3);
    m_control->FailNextCreate("CreateSamplerState", 0);  // called off
    ASSERT_EQ(m_device->CreateSamplerState(sampler, &state), gpu::kOk);
    state->Release();
}

TEST_F(NullGpuTest, DeviceCreationFailsForAFailedDriverTypeOnly) {
    gpu::null::FailDeviceCreation(gpu::DriverType::Hardware, true);
    gpu::Device* device = reinterpret_cast<gpu::Device*>(this);
    gpu::Context* context = reinterpret_cast<gpu::Context*>(this);
    const gpu::Result failed =
        gpu::null::Backend().create(gpu::DriverType::Hardware, nullptr, 0, &device, nullptr, &context);
    gpu::Device* other = nullptr;
    const gpu::Result reference =
        gpu::null::Backend().create(gpu::DriverType::Reference, nullptr, 0, &other, nullptr, nullptr);
    gpu::null::FailDeviceCreation(gpu::DriverType::Hardware, false);

    EXPECT_TRUE(gpu::Failed(failed));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(reference, gpu::kOk);
    ASSERT_NE(other, nullptr);
    other->Release();
}

TEST_F(NullGpuTest, CallLogKeepsOrderAndCountersCountWork) {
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
    for (const auto& line : log) names.push_back(CallName(line));
    const std::vector<std::string> expected = {"CreateBuffer", "CreateBuffer",           "Map",         "Unmap",
                                               "IASetPrimitiveTopology", "Draw", "DrawIndexed", "Dispatch"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(log.size(), expected.size());
    EXPECT_EQ(log[4], "IASetPrimitiveTopology(4)");
    EXPECT_EQ(log[5], "Draw(3,0)");
    EXPECT_EQ(log[6], "DrawIndexed(6,2,-1)");
    EXPECT_EQ(log[7], "Dispatch(1,2,3)");

    const gpu::null::Counters counters = m_control->GetCounters();
    EXPECT_EQ(counters.draws, 2u);
    EXPECT_EQ(counters.dispatches, 1u);
    m_control->ClearCallLog();
    EXPECT_TRUE(m_control->CallLog().empty());
}

TEST_F(NullGpuTest, LiveCountFollowsReferencesAndViewsKeepTheirResource) {
    const gpu::null::Counters start = m_control->GetCounters();
    EXPECT_EQ(start.live, 2);  // the device and its context

    gpu::ShaderResourceView* view = nullptr;
    {
        auto buffer = MakeBuffer(16, gpu::Usage::Default, gpu::kBindShaderResource, 0, gpu::kMiscBufferStructured, 4);
        gpu::ShaderResourceViewDesc d;
        d.ViewDimension = gpu::SrvDimension::Buffer;
        d.Buffer.NumElements = 4;
        ASSERT_EQ(m_device->CreateShaderResourceView(buffer.Get(), &d, &view), gpu::kOk);
        EXPECT_EQ(m_control->GetCounters().live, start.live + 2);
        EXPECT_EQ(m_control->GetCounters().created, start.created + 2);
    }
    // The view still holds the buffer.
    EXPECT_EQ(m_control->GetCounters().live, start.live + 2);
    gpu::Resource* resource = nullptr;
    view->GetResource(&resource);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetKind(), gpu::ResourceKind::Buffer);
    resource->Release();
    view->Release();
    EXPECT_EQ(m_control->GetCounters().live, start.live);

    // Objects may outlive the device's last outside reference.
    auto survivor = MakeBuffer(32, gpu::Usage::Default, gpu::kBindVertexBuffer);
    m_context.Reset();
    m_device.Reset();
    gpu::BufferDesc desc;
    survivor->GetDesc(&desc);
    EXPECT_EQ(desc.ByteWidth, 32u);
    survivor.Reset();
}

}  // namespace
