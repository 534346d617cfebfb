// The OpenGL backend drawing offscreen (EGL on Mesa's software renderer):
// orientation and winding, strips cut by the all-ones index, depth clears, sampler address modes, compute
// writes, instanced attributes, write maps that keep the rest of a texture,
// uniform bindings taken from the stage that reads them, and the refusals of
// bad requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlGpu.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"

namespace gpu = pal::gpu;

namespace {

// The pixel positions in the tests are fixed numbers that assume 64: clip x from -1 to 1 spans 64
// columns, so one clip unit is 32 pixels, and probes reach column and row 60. Changing the size
// moves the shapes but not the probes.
constexpr uint32_t kSize = 64;

// The stage number has to agree with the ShaderStage later passed to MakeShader: the calls here
// pair 0 with Vertex, 4 with Pixel and 5 with Compute, and a blob of another stage is refused.
// Shaders without vertex attributes leave inputs empty.
std::vector<uint8_t> Blob(uint32_t stage, const std::string& glsl, std::vector<datakit::ShaderInputSpec> inputs = {}) {
    datakit::ShaderBlobSpec spec;
    spec.stage = stage;
    spec.glsl = glsl;
    spec.inputs = std::move(inputs);
    return datakit::WriteShaderBlob(spec);
}

// Passes the interpolated colour through unchanged, so a probed pixel shows exactly what the
// vertex shader wrote. Its input at location 0 pairs with the vertex shaders' output at location
// 0.
const char* kPixelFromColor = R"(#version 450
layout(location = 0) in vec4 color;
layout(location = 0) out vec4 target;
void main() { target = color; }
)";

// Four plain bytes in memory order r, g, b, a. Mapped rows are copied straight into arrays of this
// type, so it must stay four bytes without padding.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Lets gtest print a mismatching pixel; the casts to int make the bytes come out as numbers, not
// characters.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

// Each test gets a device and context of its own from SetUp, so bindings and buffers of one test
// don't reach the next.
class GlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here ends SetUp and keeps the test body from running, so no test sees the null
        // device that this path leaves behind.
        if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        gpu::FeatureLevel level{};
        ASSERT_EQ(gpu::kOk, gpu::gl::OffscreenBackend().create(gpu::DriverType::Hardware, nullptr, 0,
                                                               m_device.Put(), &level, m_context.Put()));
        gpu::Texture2DDesc td;
        td.Width = td.Height = kSize;
        td.MipLevels = td.ArraySize = 1;
        td.Format = gpu::Format::R8G8B8A8_Unorm;
        td.BindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource;
        ASSERT_EQ(gpu::kOk, m_device->CreateTexture2D(td, nullptr, m_target.Put()));
        ASSERT_EQ(gpu::kOk, m_device->CreateRenderTargetView(m_target.Get(), nullptr, m_rtv.Put()));
        // The call takes an array of views, hence the local to take the address of. No test binds
        // another target, so draws land in m_target throughout.
        gpu::RenderTargetView* rtv = m_rtv.Get();
        m_context->OMSetRenderTargets(1, &rtv, nullptr);
        gpu::Viewport vp;
        // The viewport covers the whole target, which is what lets the tests turn clip coordinates
        // into pixels: column = (x + 1) * 32, row = (1 - y) * 32.
        vp.Width = vp.Height = static_cast<float>(kSize);
        m_context->RSSetViewports(1, &vp);
        // Alpha is 1 so that untouched pixels compare equal to kBlack, whose alpha is 255.
        const float black[4] = {0, 0, 0, 1};
        m_context->ClearRenderTargetView(m_rtv.Get(), black);
    }

    // Holder that hands out the address of its pointer for creators.
    template <typename T>
    struct Held {
        // A new object goes through two steps: a creator writes it to raw through Put, and the
        // next Get moves it into ref, which holds it from then on.
        gpu::Ref<T> ref;
        T* raw = nullptr;
        T** Put() { return &raw; }
        T* Get() {
            if (raw) {
                ref.Attach(raw);
                // Cleared so that a later Get returns the held pointer and doesn't attach the same
                // object a second time.
                raw = nullptr;
            }
            return ref.Get();
        }
        // Goes through Get, so the arrow works as the first use after Put, as with m_device right
        // after the backend's create call.
        T* operator->() { return Get(); }
    };

    // The fixture keeps the shader in m_shaders until the test ends, so callers use the returned
    // pointer without releasing it. The check is an EXPECT because gtest's ASSERT macros need a
    // function that returns void; after a failure the test goes on with the pointer as
    // CreateShader left it.
    gpu::Shader* MakeShader(gpu::ShaderStage stage, const std::vector<uint8_t>& blob) {
        gpu::Shader* shader = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateShader(stage, blob.data(), static_cast<uint32_t>(blob.size()), &shader));
        m_shaders.emplace_back();
        m_shaders.back().Attach(shader);
        return shader;
    }

    // Like MakeShader, keeps the buffer alive in the fixture and returns a borrowed pointer. Null
    // data makes a buffer without initial contents; misc and stride matter here for the structured
    // buffer of the compute test.
    gpu::Buffer* MakeBuffer(uint32_t bind, const void* data, uint32_t bytes, uint32_t misc = 0, uint32_t stride = 0) {
        gpu::BufferDesc bd;
        bd.ByteWidth = bytes;
        bd.BindFlags = bind;
        bd.MiscFlags = misc;
        bd.StructureByteStride = stride;
        gpu::SubresourceData init;
        init.pSysMem = data;
        gpu::Buffer* buffer = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateBuffer(bd, data ? &init : nullptr, &buffer));
        m_buffers.emplace_back();
        m_buffers.back().Attach(buffer);
        return buffer;
    }

    // Triangles in clip space (two floats a vertex, 8 bytes) coloured by the
    // vertex shader's uniform block at binding 1; the pixel shader reads no
    // block.
    struct TintedTriangle {
        gpu::Shader* vertex = nullptr;
        gpu::Shader* pixel = nullptr;
        // The shaders belong to the fixture but the layout belongs to this struct, so the struct
        // has to stay in scope while its triangle is being drawn.
        Held<gpu::InputLayout> layout;
    };
    // Returns void so that it can use ASSERT. A failed ASSERT leaves just this function, which is
    // why callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void MakeTintedTriangle(TintedTriangle& out) {
        const auto vs = Blob(0, R"(#version 450
layout(location = 0) in vec2 position;
layout(location = 0) out vec4 color;
layout(std140, binding = 1) uniform Tint { vec4 tint; };
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(position, 0.5, 1.0); color = tint; }
)",
                             {{"POSITION", 0, 0, 3, 0x3}});
        out.vertex = MakeShader(gpu::ShaderStage::Vertex, vs);
        out.pixel = MakeShader(gpu::ShaderStage::Pixel, Blob(4, kPixelFromColor));
        gpu::InputElementDesc element;
        // Lower case on purpose of the check: the blob declares POSITION, and the layout must
        // still be accepted, so the match between the two can't depend on case.
        element.SemanticName = "position";
        element.Format = gpu::Format::R32G32_Float;
        ASSERT_EQ(gpu::kOk, m_device->CreateInputLayout(&element, 1, vs.data(), static_cast<uint32_t>(vs.size()),
                                                        out.layout.Put()));
    }
    // Binds the shaders, the layout and a new vertex buffer of one triangle.
    void BindTintedTriangle(TintedTriangle& shaders, const float (&vertices)[6]) {
        // Six floats make 24 bytes, three vertices at the stride of 8. Every call makes a new
        // buffer, and the earlier ones stay alive in m_buffers until the test ends.
        gpu::Buffer* vb = MakeBuffer(gpu::kBindVertexBuffer, vertices, sizeof(vertices));
        const uint32_t stride = 8, offset = 0;
        m_context->IASetInputLayout(shaders.layout.Get());
        m_context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        m_context->IASetPrimitiveTopology(gpu::PrimitiveTopology::TriangleList);
        m_context->SetShader(gpu::ShaderStage::Vertex, shaders.vertex);
        m_context->SetShader(gpu::ShaderStage::Pixel, shaders.pixel);
    }

    // Copies the target into a texture the CPU can map and returns it row by row from the top, so
    // column x of row y is element y * kSize + x; column 4 of row 60 is 60 * 64 + 4 = 3844.
    std::vector<Rgba> ReadTarget() {
        gpu::Texture2DDesc td;
        // Starting from the target's own description keeps size, mip count and format equal on
        // both sides of CopyResource; just the usage and access fields are changed.
        m_target->GetDesc(&td);
        td.Usage = gpu::Usage::Staging;
        td.BindFlags = 0;
        td.CPUAccessFlags = gpu::kCpuAccessRead;
        Held<gpu::Texture2D> staging;
        EXPECT_EQ(gpu::kOk, m_device->CreateTexture2D(td, nullptr, staging.Put()));
        m_context->CopyResource(staging.Get(), m_target.Get());
        gpu::MappedSubresource mapped;
        // Sized before the map so that a failed map still returns 4096 elements. They are all
        // zero, alpha included, so they match none of the opaque colours the tests expect, and
        // indexing stays in range.
        std::vector<Rgba> pixels(kSize * kSize);
        EXPECT_EQ(gpu::kOk, m_context->Map(staging.Get(), 0, gpu::MapType::Read, 0, &mapped));
        if (!mapped.pData) return pixels;
        // Rows are copied one at a time because RowPitch may be larger than the 256 bytes of
        // pixels in a row.
        for (uint32_t y = 0; y < kSize; ++y)
            std::memcpy(&pixels[y * kSize], static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch, kSize * 4);
        m_context->Unmap(staging.Get(), 0);
        return pixels;
    }

    // Members are destroyed in reverse order, so the buffers, shaders, view and target are let go
    // before the context, and the device goes last.
    Held<gpu::Device> m_device;
    Held<gpu::Context> m_context;
    Held<gpu::Texture2D> m_target;
    Held<gpu::RenderTargetView> m_rtv;
    std::vector<gpu::Ref<gpu::Shader>> m_shaders;
    std::vector<gpu::Ref<gpu::Buffer>> m_buffers;
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlack{0, 0, 0, 255};

// The triangle's corners fall on pixels (0,0), (32,0) and (0,32). Column 4, row 4 is inside it; an
// image flipped upside down would light row 60 instead, and a mirrored one column 60.
TEST_F(GlBackendTest, TriangleInTheTopLeftOfClipSpaceLandsTopLeftAndBackFacesAreCulled) {
    TintedTriangle shaders;
    ASSERT_NO_FATAL_FAILURE(MakeTintedTriangle(shaders));
    const float tint[4] = {1, 0, 0, 1};
    gpu::Buffer* constants = MakeBuffer(gpu::kBindConstantBuffer, tint, sizeof(tint));

    struct Case {
        const char* name;
        float vertices[6];
        bool drawn;
    };
    // Both cases hold the same three corners with the last two swapped, so nothing but the winding
    // decides whether the triangle shows.
    const Case kCases[] = {
        // Clockwise on screen (x right, y down): the front face by default.
        {"clockwise", {-1, 1, 0, 1, -1, 0}, true},
        {"counter-clockwise", {-1, 1, -1, 0, 0, 1}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float black[4] = {0, 0, 0, 1};
        // Cleared for each case: red left over from the clockwise triangle would otherwise fail
        // the culled case, which expects black at the same pixel.
        m_context->ClearRenderTargetView(m_rtv.Get(), black);
        BindTintedTriangle(shaders, c.vertices);
        // Slot 1 is the binding the vertex shader's Tint block declares.
        m_context->SetConstantBuffers(gpu::ShaderStage::Vertex, 1, 1, &constants);
        m_context->Draw(3, 0);
        const std::vector<Rgba> pixels = ReadTarget();
        EXPECT_EQ(c.drawn ? kRed : kBlack, pixels[4 * kSize + 4]);      // top left
        EXPECT_EQ(kBlack, pixels[4 * kSize + 60]);                     // top right
        EXPECT_EQ(kBlack, pixels[60 * kSize + 4]);                     // bottom left
        EXPECT_EQ(kBlack, pixels[40 * kSize + 40]);                    // beyond the diagonal
    }
}

// OpenGL has one set of uniform buffer binding points for the whole program, while this interface
// keeps slots per stage, so the backend has to choose between two buffers bound to slot 1.
TEST_F(GlBackendTest, AUniformBindingTakesTheBufferOfTheStageWhoseShaderReadsIt) {
    // The vertex shader reads slot 1; the pixel shader reads none. A buffer
    // another pass left in the pixel stage's slot 1 must not replace the
    // vertex stage's, whichever stage has the slot bound last.
    TintedTriangle shaders;
    ASSERT_NO_FATAL_FAILURE(MakeTintedTriangle(shaders));
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    gpu::Buffer* read = MakeBuffer(gpu::kBindConstantBuffer, red, sizeof(red));
    // Green makes a wrong choice visible: the probed pixel is red if the vertex stage's buffer was
    // used and green if this one was.
    gpu::Buffer* left = MakeBuffer(gpu::kBindConstantBuffer, green, sizeof(green));
    const float vertices[6] = {-1, 1, 0, 1, -1, 0};
    BindTintedTriangle(shaders, vertices);
    m_context->SetConstantBuffers(gpu::ShaderStage::Pixel, 1, 1, &left);
    m_context->SetConstantBuffers(gpu::ShaderStage::Vertex, 1, 1, &read);
    m_context->Draw(3, 0);
    EXPECT_EQ(kRed, ReadTarget()[4 * kSize + 4]);
}

// Depths are compared for equality, which works because 1.0 and 0.25 have exact 32-bit float
// values and the copy goes from one 32-bit format to the same one.
TEST_F(GlBackendTest, DepthClearsReadBackExactly) {
    struct Case {
        const char* name;
        gpu::Format format;
        float depth;
    };
    const Case kCases[] = {
        {"one", gpu::Format::D32_Float, 1.0f},
        {"quarter", gpu::Format::D32_Float, 0.25f},
        {"typeless one", gpu::Format::R32_Typeless, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gpu::Texture2DDesc td;
        td.Width = td.Height = 16;
        td.MipLevels = td.ArraySize = 1;
        td.Format = c.format;
        td.BindFlags = gpu::kBindDepthStencil;
        Held<gpu::Texture2D> depth;
        ASSERT_EQ(gpu::kOk, m_device->CreateTexture2D(td, nullptr, depth.Put()));
        gpu::DepthStencilViewDesc dd;
        // The view names D32_Float for all cases, so a typeless texture gets its depth
        // interpretation from the view, not from its own format.
        dd.Format = gpu::Format::D32_Float;
        dd.ViewDimension = gpu::DsvDimension::Texture2D;
        Held<gpu::DepthStencilView> dsv;
        ASSERT_EQ(gpu::kOk, m_device->CreateDepthStencilView(depth.Get(), &dd, dsv.Put()));
        m_context->ClearDepthStencilView(dsv.Get(), gpu::kClearDepth, c.depth, 0);
        // Reuses the depth texture's description, so the staging copy has the same size and
        // format, typeless included.
        td.Usage = gpu::Usage::Staging;
        td.BindFlags = 0;
        td.CPUAccessFlags = gpu::kCpuAccessRead;
        Held<gpu::Texture2D> staging;
        ASSERT_EQ(gpu::kOk, m_device->CreateTexture2D(td, nullptr, staging.Put()));
        m_context->CopyResource(staging.Get(), depth.Get());
        gpu::MappedSubresource mapped;
        ASSERT_EQ(gpu::kOk, m_context->Map(staging.Get(), 0, gpu::MapType::Read, 0, &mapped));
        const float* values = static_cast<const float*>(mapped.pData);
        EXPECT_EQ(c.depth, values[0]);
        // The last texel of the 16 by 16 texture shows that the clear reached the far corner.
        // RowPitch is in bytes and values in floats, hence the division by 4: with a pitch of 64
        // the index is 15 * 64 / 4 + 15 = 255.
        EXPECT_EQ(c.depth, values[15 * mapped.RowPitch / 4 + 15]);
        m_context->Unmap(staging.Get(), 0);
    }
}

TEST_F(GlBackendTest, TexturedQuadSamplesWithTheSamplersAddressMode) {
    // A full-target triangle whose u runs 0..2 from left to right.
    const auto vs = Blob(0, R"(#version 450
layout(location = 0) out vec2 uv;
out gl_PerVertex { vec4 gl_Position; };
void main() {
    vec2 p = vec2((gl_VertexID & 1) * 4.0 - 1.0, (gl_VertexID >> 1) * -4.0 + 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    uv = vec2((p.x + 1.0), (1.0 - p.y) * 0.5);
}
)");
    // The combined sampler at binding 2 needs both halves from slot 2: the texture through
    // SetShaderResources and the address mode through SetSamplers.
    const auto ps = Blob(4, R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 target;
layout(binding = 2) uniform sampler2D picture;
void main() { target = texture(picture, uv); }
)");
    gpu::Shader* vertex = MakeShader(gpu::ShaderStage::Vertex, vs);
    gpu::Shader* pixel = MakeShader(gpu::ShaderStage::Pixel, ps);
    // Two texels, red then green.
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    gpu::Texture2DDesc td;
    td.Width = 2;
    td.Height = 1;
    td.MipLevels = td.ArraySize = 1;
    td.Format = gpu::Format::R8G8B8A8_Unorm;
    td.BindFlags = gpu::kBindShaderResource;
    // The row pitch of 8 is two texels of four bytes.
    gpu::SubresourceData init{texels, 8, 8};
    Held<gpu::Texture2D> texture;
    ASSERT_EQ(gpu::kOk, m_device->CreateTexture2D(td, &init, texture.Put()));
    Held<gpu::ShaderResourceView> srv;
    ASSERT_EQ(gpu::kOk, m_device->CreateShaderResourceView(texture.Get(), nullptr, srv.Put()));

    struct Case {
        const char* name;
        gpu::AddressMode mode;
        Rgba columns[4];  // at u = 0.27, 0.77, 1.27, 1.77
    };
    // Red covers u below 0.5 and green the rest. At u = 1.27 wrap goes back to 0.27, red; clamp
    // stays at the last texel, green; mirror folds to 0.73, green. At 1.77 mirror folds to 0.23,
    // which is red and sets it apart from both others.
    const Case kCases[] = {
        {"wrap", gpu::AddressMode::Wrap, {kRed, kGreen, kRed, kGreen}},
        {"clamp", gpu::AddressMode::Clamp, {kRed, kGreen, kGreen, kGreen}},
        {"mirror", gpu::AddressMode::Mirror, {kRed, kGreen, kGreen, kRed}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gpu::SamplerDesc sd;
        // Point filtering returns a texel's colour unmixed; linear filtering would blend red and
        // green at these positions and break the exact comparison.
        sd.Filter = gpu::Filter::MinMagMipPoint;
        sd.AddressU = sd.AddressV = c.mode;
        Held<gpu::SamplerState> sampler;
        ASSERT_EQ(gpu::kOk, m_device->CreateSamplerState(sd, sampler.Put()));
        gpu::SamplerState* s = sampler.Get();
        gpu::ShaderResourceView* v = srv.Get();
        // The vertex shader works from gl_VertexID alone, so it has no layout and no vertex
        // buffer.
        m_context->IASetInputLayout(nullptr);
        m_context->IASetPrimitiveTopology(gpu::PrimitiveTopology::TriangleList);
        m_context->SetShader(gpu::ShaderStage::Vertex, vertex);
        m_context->SetShader(gpu::ShaderStage::Pixel, pixel);
        m_context->SetShaderResources(gpu::ShaderStage::Pixel, 2, 1, &v);
        m_context->SetSamplers(gpu::ShaderStage::Pixel, 2, 1, &s);
        // No clear is needed between the cases, since the triangle overwrites the whole target.
        m_context->Draw(3, 0);
        const std::vector<Rgba> pixels = ReadTarget();
        // Probes columns 8, 24, 40 and 56. A pixel is sampled at its centre, so column 8 has u =
        // 8.5 / 32 = 0.27 and column 40 has 40.5 / 32 = 1.27.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.columns[i], pixels[32 * kSize + 8 + 16 * i]) << "column " << i;
    }
}

// Element i must hold i * 3 + 1. Since even element 0 expects 1, memory that the shader never
// wrote and that happens to be zero can't pass.
TEST_F(GlBackendTest, ComputeShaderWritesAStorageBufferThatReadsBack) {
    const auto cs = Blob(5, R"(#version 450
layout(local_size_x = 16) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 1u; }
)");
    gpu::Shader* compute = MakeShader(gpu::ShaderStage::Compute, cs);
    constexpr uint32_t kCount = 64;
    gpu::Buffer* out = MakeBuffer(gpu::kBindUnorderedAccess, nullptr, kCount * 4, gpu::kMiscBufferStructured, 4);
    Held<gpu::UnorderedAccessView> uav;
    ASSERT_EQ(gpu::kOk, m_device->CreateUnorderedAccessView(out, nullptr, uav.Put()));
    gpu::UnorderedAccessView* u = uav.Get();
    m_context->SetShader(gpu::ShaderStage::Compute, compute);
    m_context->CSSetUnorderedAccessViews(0, 1, &u, nullptr);
    // The shader runs 16 invocations per group, so 64 elements take 4 groups. kCount has to stay a
    // multiple of 16, or the division would drop the tail.
    m_context->Dispatch(kCount / 16, 1, 1);

    gpu::BufferDesc bd;
    // Same byte size as the storage buffer, because CopyResource copies the whole resource.
    bd.ByteWidth = kCount * 4;
    bd.Usage = gpu::Usage::Staging;
    bd.CPUAccessFlags = gpu::kCpuAccessRead;
    Held<gpu::Buffer> staging;
    ASSERT_EQ(gpu::kOk, m_device->CreateBuffer(bd, nullptr, staging.Put()));
    m_context->CopyResource(staging.Get(), out);
    gpu::MappedSubresource mapped;
    ASSERT_EQ(gpu::kOk, m_context->Map(staging.Get(), 0, gpu::MapType::Read, 0, &mapped));
    const auto* values = static_cast<const uint32_t*>(mapped.pData);
    // ASSERT stops at the first wrong element, so a broken shader gives one failure and not 64.
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(i * 3 + 1, values[i]) << "element " << i;
    m_context->Unmap(staging.Get(), 0);
}

TEST_F(GlBackendTest, TheAllOnesIndexCutsAStripSoNoTriangleBridgesItsRows) {
    TintedTriangle shaders;
    ASSERT_NO_FATAL_FAILURE(MakeTintedTriangle(shaders));
    const float tint[4] = {0, 1, 0, 1};
    gpu::Buffer* constants = MakeBuffer(gpu::kBindConstantBuffer, tint, sizeof(tint));
    // Two bands of two triangles each, top and bottom; vertex 65535 sits in
    // the middle, so a strip that took the cut index for a vertex would
    // draw triangles through the centre.
    std::vector<float> vertices(2 * 65536, 0.0f);
    // Eight vertices, four to a band. The top band spans y from 1 to 0.5, pixel rows 0 to 16, and
    // the bottom one -0.5 to -1, rows 48 to 64.
    const float rows[16] = {-1, 1, -1, 0.5f, 1, 1, 1, 0.5f, -1, -0.5f, -1, -1, 1, -0.5f, 1, -1};
    std::copy(std::begin(rows), std::end(rows), vertices.begin());
    // The cut leaves two strips of four vertices. The value is the all-ones pattern of a 16-bit
    // index, so it goes together with the R16_Uint format given to IASetIndexBuffer.
    const uint16_t indices[] = {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7};
    gpu::Buffer* vb = MakeBuffer(gpu::kBindVertexBuffer, vertices.data(), static_cast<uint32_t>(vertices.size() * 4));
    gpu::Buffer* ib = MakeBuffer(gpu::kBindIndexBuffer, indices, sizeof(indices));
    gpu::RasterizerDesc rd;
    // The strips begin top left, bottom left, top right, which is counter-clockwise on screen.
    // With the default culling both bands would vanish.
    rd.CullMode = gpu::CullMode::None;
    Held<gpu::RasterizerState> raster;
    ASSERT_EQ(gpu::kOk, m_device->CreateRasterizerState(rd, raster.Put()));
    m_context->RSSetState(raster.Get());
    const uint32_t stride = 8, offset = 0;
    m_context->IASetInputLayout(shaders.layout.Get());
    m_context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    m_context->IASetIndexBuffer(ib, gpu::Format::R16_Uint, 0);
    m_context->IASetPrimitiveTopology(gpu::PrimitiveTopology::TriangleStrip);
    m_context->SetShader(gpu::ShaderStage::Vertex, shaders.vertex);
    m_context->SetShader(gpu::ShaderStage::Pixel, shaders.pixel);
    m_context->SetConstantBuffers(gpu::ShaderStage::Vertex, 1, 1, &constants);
    // The count of 9 includes the cut entry along with the eight real indices.
    m_context->DrawIndexed(9, 0, 0);
    const std::vector<Rgba> pixels = ReadTarget();
    EXPECT_EQ(kGreen, pixels[4 * kSize + 32]);   // top band
    EXPECT_EQ(kGreen, pixels[60 * kSize + 32]);  // bottom band
    // These rows lie in the gap between the bands. Were the cut taken as a vertex, vertices 2, 3
    // and 65535 would form a triangle over pixels (64,0), (64,16) and (32,32), which covers column
    // 50 of row 20.
    for (uint32_t y : {20u, 32u, 44u}) {
        EXPECT_EQ(kBlack, pixels[y * kSize + 32]) << "row " << y;
        EXPECT_EQ(kBlack, pixels[y * kSize + 50]) << "row " << y;
    }
}

TEST_F(GlBackendTest, InstancedDrawingReadsPerInstanceAttributes) {
    const auto vs = Blob(0, R"(#version 450
layout(location = 0) in vec2 corner;
layout(location = 1) in vec2 offset;
layout(location = 2) in vec4 tint;
layout(location = 0) out vec4 color;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(corner + offset, 0.0, 1.0); color = tint; }
)",
                         {{"POSITION", 0, 0, 3, 0x3}, {"TEXCOORD", 0, 1, 3, 0x3}, {"COLOR", 0, 2, 3, 0xF}});
    gpu::Shader* vertex = MakeShader(gpu::ShaderStage::Vertex, vs);
    gpu::Shader* pixel = MakeShader(gpu::ShaderStage::Pixel, Blob(4, kPixelFromColor));
    // Slot 0 advances per vertex and slot 1 once per instance. The colour is appended after the
    // two floats of the offset, at byte 8, where Instance keeps rgba.
    const gpu::InputElementDesc elements[] = {
        {"POSITION", 0, gpu::Format::R32G32_Float, 0, 0, gpu::InputClass::PerVertex, 0},
        {"TEXCOORD", 0, gpu::Format::R32G32_Float, 1, 0, gpu::InputClass::PerInstance, 1},
        {"COLOR", 0, gpu::Format::R8G8B8A8_Unorm, 1, gpu::kAppendAlignedElement, gpu::InputClass::PerInstance, 1},
    };
    Held<gpu::InputLayout> layout;
    ASSERT_EQ(gpu::kOk,
              m_device->CreateInputLayout(elements, 3, vs.data(), static_cast<uint32_t>(vs.size()), layout.Put()));
    // A quad of half a quadrant (clockwise triangles), moved per instance.
    const float corners[] = {0, 0, 0.5f, 0, 0, -0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f};
    // Matches the slot 1 elements byte for byte: 8 bytes of position, then 4 of colour, 12 in all.
    // Its size is also the stride, so a new member would need a look at the layout.
    struct Instance {
        float x, y;
        uint8_t rgba[4];
    };
    // Positions are the top left corners of the four quadrants, to which the shader adds the
    // quad's corners.
    const Instance instances[] = {{-1, 1, {255, 0, 0, 255}},
                                  {0, 1, {0, 255, 0, 255}},
                                  {-1, 0, {0, 0, 255, 255}},
                                  {0, 0, {255, 255, 0, 255}}};
    // The order in the array sets the slots: corners go to slot 0 and instances to slot 1, as the
    // layout expects.
    gpu::Buffer* buffers[2] = {MakeBuffer(gpu::kBindVertexBuffer, corners, sizeof(corners)),
                               MakeBuffer(gpu::kBindVertexBuffer, instances, sizeof(instances))};
    const uint32_t strides[2] = {8, sizeof(Instance)}, offsets[2] = {0, 0};
    m_context->IASetInputLayout(layout.Get());
    m_context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
    m_context->IASetPrimitiveTopology(gpu::PrimitiveTopology::TriangleList);
    m_context->SetShader(gpu::ShaderStage::Vertex, vertex);
    m_context->SetShader(gpu::ShaderStage::Pixel, pixel);
    m_context->DrawInstanced(6, 4, 0, 0);
    const std::vector<Rgba> pixels = ReadTarget();
    // Each instance fills the top-left quarter of its quadrant.
    EXPECT_EQ(kRed, pixels[4 * kSize + 4]);
    // The second instance starts at clip x = 0, column 32, and its half unit is 16 pixels wide, so
    // it covers columns 32 to 48 and rows 0 to 16.
    EXPECT_EQ(kGreen, pixels[4 * kSize + 36]);
    EXPECT_EQ((Rgba{0, 0, 255, 255}), pixels[36 * kSize + 4]);
    EXPECT_EQ((Rgba{255, 255, 0, 255}), pixels[36 * kSize + 36]);
    // Column 24, row 24 is in the first quadrant but past the 16 pixels its quad covers, so a quad
    // drawn too large would show here.
    EXPECT_EQ(kBlack, pixels[24 * kSize + 24]);
}

TEST_F(GlBackendTest, ConvertedFormatsLoadAsRgba) {
    struct Case {
        const char* name;
        gpu::Format format;
        std::vector<uint8_t> texels;  // two texels in the caller's layout
        Rgba first, second;
    };
    // The 16-bit texels are little-endian: 0x00, 0xF8 is 0xF800, whose top five bits are full red,
    // and 0xE0, 0x83 is 0x83E0, full green with the alpha bit set. BGRX gives alpha 255 whatever
    // its fourth byte holds, and the RGBG pair shares red 10 and blue 30 while green is 20, then
    // 40.
    const Case kCases[] = {
        {"5-6-5", gpu::Format::B5G6R5_Unorm, {0x00, 0xF8, 0x1F, 0x00}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"5-5-5-1", gpu::Format::B5G5R5A1_Unorm, {0xE0, 0x83, 0x1F, 0x00}, {0, 255, 0, 255}, {0, 0, 255, 0}},
        {"4-4-4-4", gpu::Format::B4G4R4A4_Unorm, {0x00, 0xFF, 0xF0, 0x00}, {255, 0, 0, 255}, {0, 255, 0, 0}},
        {"A8", gpu::Format::A8_Unorm, {0x80, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0}},
        {"BGRX", gpu::Format::B8G8R8X8_Unorm, {1, 2, 3, 0, 4, 5, 6, 7}, {3, 2, 1, 255}, {6, 5, 4, 255}},
        {"RGBG", gpu::Format::R8G8_B8G8_Unorm, {10, 20, 30, 40}, {10, 20, 30, 255}, {10, 40, 30, 255}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gpu::Texture2DDesc td;
        td.Width = 2;
        td.Height = 1;
        td.MipLevels = td.ArraySize = 1;
        td.Format = c.format;
        // A staging texture can be mapped directly, so the test sees the stored texels without
        // drawing or sampling.
        td.Usage = gpu::Usage::Staging;
        td.CPUAccessFlags = gpu::kCpuAccessRead;
        // The whole array serves as the row pitch because the texture has a single row.
        gpu::SubresourceData init{c.texels.data(), static_cast<uint32_t>(c.texels.size()), 0};
        Held<gpu::Texture2D> texture;
        ASSERT_EQ(gpu::kOk, m_device->CreateTexture2D(td, &init, texture.Put()));
        gpu::MappedSubresource mapped;
        ASSERT_EQ(gpu::kOk, m_context->Map(texture.Get(), 0, gpu::MapType::Read, 0, &mapped));
        Rgba got[2];
        // Eight bytes are two RGBA texels whatever the source format took: the 5-6-5 case supplies
        // 4 bytes and reads back 8.
        std::memcpy(got, mapped.pData, 8);
        m_context->Unmap(texture.Get(), 0);
        EXPECT_EQ(c.first, got[0]);
        EXPECT_EQ(c.second, got[1]);
    }
}

TEST_F(GlBackendTest, AWriteMapOfAStagingTextureKeepsWhatTheCallerDoesNotOverwrite) {
    // A glyph atlas is filled one cell per map: each map must keep the cells
    // written before it.
    struct Case {
        const char* name;
        gpu::Format format;
        uint32_t texelBytes;
    };
    const Case kCases[] = {{"R8", gpu::Format::R8_Unorm, 1}, {"RGBA8", gpu::Format::R8G8B8A8_Unorm, 4}};
    constexpr uint32_t kWidth = 4, kHeight = 2;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> texels(kWidth * kHeight * c.texelBytes);
        // The start values run from 1 to at most 32, so none is zero and none equals the 0xA1 and
        // 0xA2 written later; lost contents can't pass for kept ones.
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i + 1);
        gpu::Texture2DDesc td;
        td.Width = kWidth;
        td.Height = kHeight;
        td.MipLevels = td.ArraySize = 1;
        td.Format = c.format;
        td.Usage = gpu::Usage::Staging;
        td.CPUAccessFlags = gpu::kCpuAccessRead | gpu::kCpuAccessWrite;
        gpu::SubresourceData init{texels.data(), kWidth * c.texelBytes, 0};
        Held<gpu::Texture2D> texture;
        ASSERT_EQ(gpu::kOk, m_device->CreateTexture2D(td, &init, texture.Put()));
        // Two maps, each writing one texel of the second row.
        for (uint32_t x : {1u, 2u}) {
            gpu::MappedSubresource mapped;
            ASSERT_EQ(gpu::kOk, m_context->Map(texture.Get(), 0, gpu::MapType::Write, 0, &mapped));
            ASSERT_NE(mapped.pData, nullptr);
            // Skips one row by the mapped pitch, which may differ from the tight row width, then x
            // texels.
            uint8_t* texel = static_cast<uint8_t*>(mapped.pData) + mapped.RowPitch + x * c.texelBytes;
            std::memset(texel, 0xA0 + static_cast<int>(x), c.texelBytes);
            m_context->Unmap(texture.Get(), 0);
            // The same texel in the tightly packed expected copy: for RGBA8 and x = 1 it starts at
            // byte (4 + 1) * 4 = 20. Changing texels along with the texture keeps it the reference
            // for the final comparison.
            const uint32_t at = (kWidth + x) * c.texelBytes;
            std::memset(&texels[at], 0xA0 + static_cast<int>(x), c.texelBytes);
        }
        gpu::MappedSubresource mapped;
        ASSERT_EQ(gpu::kOk, m_context->Map(texture.Get(), 0, gpu::MapType::Read, 0, &mapped));
        std::vector<uint8_t> got(texels.size());
        // Rows are packed together again so that padding at the end of a mapped row doesn't enter
        // the comparison.
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(&got[y * kWidth * c.texelBytes], static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        kWidth * c.texelBytes);
        m_context->Unmap(texture.Get(), 0);
        EXPECT_EQ(got, texels);
    }
}

TEST_F(GlBackendTest, BadRequestsAreRefusedWithATraceLine) {
    // Has to exist before the bad calls, since the last two checks look for the lines those calls
    // write.
    testsupport::TraceCapture trace;
    gpu::Buffer* small = MakeBuffer(gpu::kBindShaderResource, nullptr, 64);
    gpu::ShaderResourceViewDesc range;
    range.Format = gpu::Format::R32_Float;
    range.ViewDimension = gpu::SrvDimension::Buffer;
    range.Buffer.FirstElement = 10;
    range.Buffer.NumElements = 10;  // 80 bytes from byte 40 of 64
    gpu::ShaderResourceView* view = nullptr;
    EXPECT_EQ(gpu::kErrorInvalidArg, m_device->CreateShaderResourceView(small, &range, &view));
    // The refused call must leave the caller's pointer null, so no half-made view comes back.
    EXPECT_EQ(nullptr, view);

    const uint8_t junk[40] = {1, 2, 3};
    gpu::Shader* shader = nullptr;
    EXPECT_EQ(gpu::kErrorInvalidArg, m_device->CreateShader(gpu::ShaderStage::Vertex, junk, sizeof(junk), &shader));
    // A well-formed blob this time, but for the pixel stage, so it's the mismatch with the
    // requested vertex stage that gets it refused.
    const auto pixelBlob = Blob(4, kPixelFromColor);
    EXPECT_EQ(gpu::kErrorInvalidArg, m_device->CreateShader(gpu::ShaderStage::Vertex, pixelBlob.data(),
                                                            static_cast<uint32_t>(pixelBlob.size()), &shader));

    gpu::Texture2DDesc td;
    td.Width = td.Height = 4;
    td.MipLevels = td.ArraySize = 1;
    td.Format = gpu::Format::R8G8B8A8_Unorm;
    std::vector<uint8_t> texels(4 * 4 * 4);
    gpu::SubresourceData shortPitch{texels.data(), 8, 0};  // below one row of 16 bytes
    gpu::Texture2D* texture = nullptr;
    EXPECT_EQ(gpu::kErrorInvalidArg, m_device->CreateTexture2D(td, &shortPitch, &texture));
    // Passed without initial data, so the refusal comes from the format and not from the short
    // pitch above.
    td.Format = gpu::Format::NV12;
    EXPECT_EQ(gpu::kErrorInvalidArg, m_device->CreateTexture2D(td, nullptr, &texture));

    // A default-usage buffer cannot be mapped for writing.
    gpu::MappedSubresource mapped;
    EXPECT_EQ(gpu::kErrorInvalidArg, m_context->Map(small, 0, gpu::MapType::WriteDiscard, 0, &mapped));
    EXPECT_TRUE(trace.Contains("outside a buffer of 64 bytes"));
    EXPECT_TRUE(trace.Contains("row pitch 8"));
}

TEST_F(GlBackendTest, EventQueryAndMultisampleLevels) {
    gpu::QueryDesc qd;
    Held<gpu::Query> query;
    ASSERT_EQ(gpu::kOk, m_device->CreateQuery(qd, query.Put()));
    // The query is ended without a begin: it marks a point in the command stream and doesn't
    // measure a span.
    m_context->End(query.Get());
    uint32_t done = 0;
    gpu::Result r = gpu::kFalse;
    // The software renderer finishes the fence on its own threads: poll with
    // short sleeps, bounded generously so a loaded machine cannot fail it.
    for (int i = 0; i < 20000 && r == gpu::kFalse; ++i) {
        // kFalse means not finished yet. Any other result ends the loop, so an error shows up at
        // once in the check below and not after the full wait.
        r = m_context->GetData(query.Get(), &done, 4, 0);
        if (r == gpu::kFalse) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(gpu::kOk, r);
    EXPECT_EQ(1u, done);

    // Starts at 7, which is neither expected answer, so the call has to write the value itself.
    uint32_t levels = 7;
    ASSERT_EQ(gpu::kOk, m_device->CheckMultisampleQualityLevels(gpu::Format::D24_Unorm_S8_Uint, 1, &levels));
    EXPECT_EQ(1u, levels);
    // An unsupported sample count is not an error: the call succeeds and reports zero levels.
    ASSERT_EQ(gpu::kOk, m_device->CheckMultisampleQualityLevels(gpu::Format::D24_Unorm_S8_Uint, 3, &levels));
    EXPECT_EQ(0u, levels);
}

TEST_F(GlBackendTest, ContextPassesToAnotherThreadOnlyWhileNobodyHoldsIt) {
    testsupport::TraceCapture trace;
    // Objects made on another thread get their GL objects where they are used.
    const uint8_t texel[4] = {9, 8, 7, 6};
    Held<gpu::Texture2D> loaded;
    // The creation happens while this thread has already used the context in SetUp, and it must
    // succeed all the same. The checks inside the thread are EXPECTs, since an ASSERT would leave
    // just the lambda.
    std::thread loader([&] {
        gpu::Texture2DDesc td;
        td.Width = td.Height = 1;
        td.MipLevels = td.ArraySize = 1;
        td.Format = gpu::Format::R8G8B8A8_Unorm;
        td.Usage = gpu::Usage::Staging;
        td.CPUAccessFlags = gpu::kCpuAccessRead;
        gpu::SubresourceData init{texel, 4, 4};
        EXPECT_EQ(gpu::kOk, m_device->CreateTexture2D(td, &init, loaded.Put()));
    });
    // Joining before the map means loaded is never touched by two threads at once.
    loader.join();
    gpu::MappedSubresource mapped;
    ASSERT_EQ(gpu::kOk, m_context->Map(loaded.Get(), 0, gpu::MapType::Read, 0, &mapped));
    EXPECT_EQ(0, std::memcmp(texel, mapped.pData, 4));
    m_context->Unmap(loaded.Get(), 0);

    // This thread holds the context now: another thread is refused.
    const float green[4] = {0, 1, 0, 1};
    // The thread is joined straight away, so the two threads take turns and the refusal depends on
    // who holds the context, not on timing.
    std::thread([&] { m_context->ClearRenderTargetView(m_rtv.Get(), green); }).join();
    EXPECT_TRUE(trace.Contains("ClearRenderTargetView refused: another thread holds the GL context"));
    // Black from SetUp proves that the refused clear changed nothing. ReadTarget also uses the
    // context, so this thread goes on holding it until the present.
    EXPECT_EQ(kBlack, ReadTarget()[0]);

    // After a present the context is free; the other thread's call goes
    // through and gives it back, and this thread carries on.
    gpu::Adapter* rawAdapter = nullptr;
    // The factory is reached from the device through its adapter, and the swap chain made from it
    // exists here just to have something to present.
    ASSERT_EQ(gpu::kOk, m_device->GetAdapter(&rawAdapter));
    gpu::Ref<gpu::Adapter> adapter;
    adapter.Attach(rawAdapter);
    Held<gpu::Factory> factory;
    ASSERT_EQ(gpu::kOk, adapter->GetFactory(factory.Put()));
    gpu::SwapChainDesc sd;
    sd.BufferDesc.Width = sd.BufferDesc.Height = 8;
    sd.BufferDesc.Format = gpu::Format::R8G8B8A8_Unorm;
    sd.BufferCount = 1;
    Held<gpu::SwapChain> chain;
    ASSERT_EQ(gpu::kOk, factory->CreateSwapChain(m_device.Get(), sd, chain.Put()));
    ASSERT_EQ(gpu::kOk, chain->Present(0, 0));
    // Drops the refusal recorded above; otherwise the check for "refused" below would find that
    // old line.
    trace.Clear();
    std::thread([&] { m_context->ClearRenderTargetView(m_rtv.Get(), green); }).join();
    EXPECT_FALSE(trace.Contains("refused"));
    // Shows both that the other thread's clear took effect and that this thread can use the
    // context again afterwards.
    EXPECT_EQ(kGreen, ReadTarget()[0]);
}

}  // namespace
