/*
 * Checks how shader objects are created, shared, released and reflected on the null backend, and
 * how the blob parser treats damaged input. Blobs are built in memory by the data tool's writer,
 * so each test controls the stage, the text and the reflection tables. Creation is judged by the
 * backend's call log, and release by reference counts read after WaitIdle has let the queued
 * releases run. The last test needs no device: it alters a valid blob one field at a time.
 */
#include "graphics/device/Shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/Device.h"
#include "platform/gpu/ShaderBlob.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"

namespace gpu = pal::gpu;
using namespace xgl::gs;

namespace {

// The stage numbers used here are 0 vertex, 1 hull, 2 domain, 3 geometry, 4 pixel and 5 compute. A
// different text gives different bytecode.
std::vector<uint8_t> Blob(uint32_t stage, const char* glsl = "void main() {}") {
    datakit::ShaderBlobSpec spec;
    spec.stage = stage;
    spec.glsl = glsl;
    return datakit::WriteShaderBlob(spec);
}

class ShaderTest : public devicetest::DeviceFixture {
protected:
    // Creates two shaders from the same bytecode and reports their native objects and records. A
    // failed ASSERT leaves only this helper, so the caller passes arrays that start out as null.
    template <typename S>
    void CreateTwice(const std::vector<uint8_t>& code, S (&shaders)[2], gpu::Shader** natives, const void** records) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(shaders[i].Create(&Dev(), code.data(), code.size()));
            natives[i] = shaders[i].Native();
            records[i] = shaders[i].Resource().Get();
        }
    }
    size_t CreatedShaders() {
        size_t n = 0;
        for (const std::string& line : Null().CallLog()) n += line.rfind("CreateShader(", 0) == 0;
        return n;
    }
};

// Vertex and pixel shaders are cached by the device, so two creations make one native object;
// geometry, hull and domain shaders get a new one each time. The record around the native object
// is separate in both groups.
TEST_F(ShaderTest, CachedStagesShareOneNativeShaderOthersDoNot) {
    struct Case {
        const char* name;
        uint32_t stage;
        size_t natives;
    };
    const Case kCases[] = {{"vertex", 0, 1}, {"pixel", 4, 1}, {"geometry", 3, 2}, {"hull", 1, 2}, {"domain", 2, 2}};
    // Declared outside the loop so that the shaders stay alive while pointers are compared; a
    // freed object's address could be used again and look like sharing.
    VertexShader vs[2];
    PixelShader ps[2];
    GeometryShader gs[2];
    HullShader hs[2];
    DomainShader ds[2];
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> code = Blob(c.stage, c.name);
        // Clearing here makes the count cover this case alone.
        Null().ClearCallLog();
        gpu::Shader* natives[2] = {};
        const void* records[2] = {};
        switch (c.stage) {
            case 0: CreateTwice(code, vs, natives, records); break;
            case 4: CreateTwice(code, ps, natives, records); break;
            case 3: CreateTwice(code, gs, natives, records); break;
            case 1: CreateTwice(code, hs, natives, records); break;
            default: CreateTwice(code, ds, natives, records); break;
        }
        EXPECT_EQ(CreatedShaders(), c.natives);
        EXPECT_NE(records[0], records[1]);
        EXPECT_EQ(natives[0] == natives[1], c.natives == 1);
    }
}

// Create gives up the old record before it tries the new one, so a failure leaves the shader
// empty, unlike a vertex declaration, which keeps its layout. The old record must still be queued
// for release or its native shader would leak. The geometry stage suits this because it is not
// cached: a cache hit would skip the call that is told to fail.
TEST_F(ShaderTest, FailingRecreateStillQueuesTheOldRecord) {
    const std::vector<uint8_t> code = Blob(3);
    GeometryShader shader;
    ASSERT_TRUE(shader.Create(&Dev(), code.data(), code.size()));
    gpu::Ref<gpu::Shader> native(shader.Native());
    // One reference belongs to the shader's record, the other to the local Ref.
    EXPECT_EQ(native->RefCount(), 2u);
    Null().FailNextCreate("CreateShader", 1);
    EXPECT_FALSE(shader.Create(&Dev(), code.data(), code.size()));
    EXPECT_FALSE(shader.Resource());
    EXPECT_EQ(shader.GetDevice(), nullptr);
    EXPECT_EQ(shader.GetReflection(), nullptr);
    Dev().WaitIdle();
    // Only the local Ref is left, which shows that the queued record was destroyed.
    EXPECT_EQ(native->RefCount(), 1u);
}

TEST_F(ShaderTest, ReleaseQueuesOnceAndEmptyShadersTouchNothing) {
    const std::vector<uint8_t> code = Blob(1);
    Null().ClearCallLog();
    { HullShader never; }
    // Destroying a shader that was never created must not reach the GPU device.
    EXPECT_TRUE(Null().CallLog().empty());

    HullShader shader;
    ASSERT_TRUE(shader.Create(&Dev(), code.data(), code.size()));
    gpu::Ref<gpu::Shader> native(shader.Native());
    shader.Release();
    EXPECT_EQ(shader.GetDevice(), nullptr);
    // The shader is already empty, so this call must do nothing. A second queued release would
    // take away the reference that the local Ref holds, and the count would not stay at 1.
    shader.Release();
    Dev().WaitIdle();
    EXPECT_EQ(native->RefCount(), 1u);
}

// The helper accepts a device but binds the shader to the process device. The other device is
// never created, so using it could not have produced a native shader.
TEST_F(ShaderTest, ComputeShadersBelongToTheProcessDevice) {
    const std::vector<uint8_t> code = Blob(5);
    auto other = std::make_unique<Device>();
    ComputeShader shader;
    ASSERT_TRUE(CreateComputeShader(shader, other.get(), code.data(), code.size()));
    EXPECT_EQ(shader.GetDevice(), &Dev());
    EXPECT_EQ(shader.Native()->GetStage(), gpu::ShaderStage::Compute);
}

// Two separate checks: 64 bytes of filler fail as a blob, while the pixel blob is well formed and
// fails only because its stage does not match a vertex shader.
TEST_F(ShaderTest, BytecodeOfAnotherFormatOrStageIsRefused) {
    const std::string junk(64, 'x');
    VertexShader shader;
    EXPECT_FALSE(shader.Create(&Dev(), junk.data(), junk.size()));
    const std::vector<uint8_t> pixel = Blob(4);
    EXPECT_FALSE(shader.Create(&Dev(), pixel.data(), pixel.size()));
    EXPECT_FALSE(shader.Resource());
}

TEST_F(ShaderTest, ReflectionReportsBuffersResourcesAndInputs) {
    datakit::ShaderBlobSpec spec;
    spec.stage = 4;
    const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    datakit::ShaderVariableSpec colour;
    colour.name = "g_tint";
    // The 16 bytes from offset 16 end exactly at the buffer's size of 32, the highest place a
    // variable of this size may take.
    colour.offset = 16;
    colour.size = 16;
    colour.typeClass = 1;
    colour.columns = 4;
    colour.defaults.assign(reinterpret_cast<const uint8_t*>(tint), reinterpret_cast<const uint8_t*>(tint) + 16);
    datakit::ShaderVariableSpec scale;
    scale.name = "g_scale";
    scale.flags = 0;
    spec.buffers = {{"material", 32, {scale, colour}}};
    // The first numbers are kind, bind point and bind count, as the checks below show: g_albedo is
    // kind 2, a texture, at bind point 3, and g_samplers is kind 3, a sampler, with a count of 4.
    spec.resources = {{"material", 0, 2, 1, 0, 0}, {"g_albedo", 2, 3, 1, 4, 0}, {"g_samplers", 3, 0, 4, 0, 0}};
    spec.inputs = {{"TEXCOORD", 1, 2, 3, 0x3}};
    const std::vector<uint8_t> code = datakit::WriteShaderBlob(spec);

    PixelShader shader;
    ASSERT_TRUE(shader.Create(&Dev(), code.data(), code.size()));
    // Borrowed from the shader, so it is not released here, unlike the reflection that
    // ReflectShader hands out in the blob test.
    gpu::ShaderReflection* r = shader.GetReflection();
    ASSERT_NE(r, nullptr);
    gpu::ShaderDesc desc;
    r->GetDesc(&desc);
    EXPECT_EQ(desc.Stage, gpu::ShaderStage::Pixel);
    EXPECT_EQ(desc.ConstantBuffers, 1u);
    EXPECT_EQ(desc.BoundResources, 3u);
    EXPECT_EQ(desc.InputParameters, 1u);

    gpu::ShaderBufferDesc buffer;
    ASSERT_EQ(r->GetConstantBufferDesc(0, &buffer), gpu::kOk);
    EXPECT_STREQ(buffer.Name, "material");
    EXPECT_EQ(buffer.Size, 32u);
    EXPECT_EQ(buffer.Variables, 2u);
    EXPECT_EQ(r->FindConstantBuffer("material"), 0);
    EXPECT_EQ(r->FindConstantBuffer("other"), -1);

    gpu::ShaderVariableDesc v;
    ASSERT_EQ(r->GetVariableDesc(0, 0, &v), gpu::kOk);
    EXPECT_STREQ(v.Name, "g_scale");
    EXPECT_EQ(v.Flags, 0u);
    // No defaults were given for this variable, and that is reported as null and not as a block of
    // zeros.
    EXPECT_EQ(v.DefaultValue, nullptr);
    ASSERT_EQ(r->GetVariableDesc(0, 1, &v), gpu::kOk);
    EXPECT_STREQ(v.Name, "g_tint");
    EXPECT_EQ(v.StartOffset, 16u);
    EXPECT_EQ(v.Size, 16u);
    EXPECT_EQ(v.Flags, gpu::kShaderVariableUsed);
    EXPECT_EQ(v.Type.Class, gpu::ShaderVariableClass::Vector);
    EXPECT_EQ(v.Type.Columns, 4u);
    ASSERT_NE(v.DefaultValue, nullptr);
    EXPECT_EQ(0, std::memcmp(v.DefaultValue, tint, 16));
    // With one buffer of two variables, variable 2 and buffer 1 are the first indices out of
    // range; both must return an error.
    EXPECT_NE(r->GetVariableDesc(0, 2, &v), gpu::kOk);
    EXPECT_NE(r->GetVariableDesc(1, 0, &v), gpu::kOk);

    gpu::ShaderInputBindDesc bind;
    ASSERT_EQ(r->GetResourceBindingDescByName("g_samplers", &bind), gpu::kOk);
    EXPECT_EQ(bind.Type, gpu::ShaderInputType::Sampler);
    EXPECT_EQ(bind.BindCount, 4u);
    ASSERT_EQ(r->GetResourceBindingDesc(1, &bind), gpu::kOk);
    EXPECT_STREQ(bind.Name, "g_albedo");
    EXPECT_EQ(bind.Type, gpu::ShaderInputType::Texture);
    EXPECT_EQ(bind.BindPoint, 3u);
    EXPECT_EQ(bind.Dimension, gpu::SrvDimension::Texture2D);

    gpu::SignatureParameterDesc input;
    ASSERT_EQ(r->GetInputParameterDesc(0, &input), gpu::kOk);
    EXPECT_STREQ(input.SemanticName, "TEXCOORD");
    EXPECT_EQ(input.SemanticIndex, 1u);
    EXPECT_EQ(input.Register, 2u);
    EXPECT_EQ(input.ComponentType, gpu::RegisterComponentType::Float32);
    EXPECT_EQ(input.Mask, 0x3u);

    gpu::ShaderBlobView view;
    ASSERT_TRUE(gpu::ParseShaderBlob(code.data(), code.size(), &view));
    EXPECT_EQ(std::string(view.glsl, view.glslBytes), spec.glsl);
}

// Every count, offset and name of a blob is checked against its length.
TEST(ShaderBlobTest, CorruptBlobsAreRefused) {
    datakit::ShaderBlobSpec spec;
    datakit::ShaderVariableSpec v;
    v.name = "g_value";
    v.defaults = {1, 2, 3, 4};
    spec.buffers = {{"cb", 16, {v}}};
    spec.resources = {{"tex", 2, 0, 1, 4, 0}};
    spec.inputs = {{"POSITION", 0, 0, 3, 0xF}};
    const std::vector<uint8_t> good = datakit::WriteShaderBlob(spec);
    ASSERT_TRUE(gpu::ParseShaderBlob(good.data(), good.size(), nullptr));
    gpu::ShaderReflection* r = nullptr;
    ASSERT_EQ(gpu::ReflectShader(good.data(), good.size(), &r), gpu::kOk);
    r->Release();

    // Reads a field of the valid blob through memcpy, which is correct for any alignment. Table
    // offsets are stored relative to the reflection block, so refl is added to reach a place in
    // the blob.
    auto u32 = [&](size_t at) {
        uint32_t value;
        std::memcpy(&value, good.data() + at, 4);
        return value;
    };
    const size_t refl = u32(24);
    const size_t variables = refl + u32(refl + 12);
    const size_t resources = refl + u32(refl + 20);
    struct Case {
        const char* name;
        size_t at;  // SIZE_MAX: cut the blob to `value` bytes instead
        uint32_t value;
    };
    // Values near the 32-bit limit test the range checks for wrap-around: 0xFFFFFFF0 + 0x20 comes
    // to 0x10 in 32 bits and would look valid. Likewise 0x10000000 entries of 16 bytes multiply to
    // 0. Other cases miss by little, such as a stated size one byte above the real one, or a blob
    // cut by one byte while its header still states the full size.
    const Case kCases[] = {
        {"header cut", SIZE_MAX, 31},
        {"bad magic", 0, 0x12345678},
        {"version 2", 4, 2},
        {"stage 6", 8, 6},
        {"size past the end", 12, static_cast<uint32_t>(good.size() + 1)},
        {"blob cut", SIZE_MAX, static_cast<uint32_t>(good.size() - 1)},
        {"glsl outside", 20, 0xFFFFFFF0u},
        {"reflection outside", 28, static_cast<uint32_t>(good.size())},
        {"buffer table count huge", refl, 0x10000000},
        {"variable table outside", refl + 12, 0xFFFFFFF0u},
        {"string pool outside", refl + 36, 0xFFFF},
        {"variable name outside pool", variables, 0xFFFF},
        {"variable past its buffer", variables + 4, 13},
        {"default outside data pool", variables + 24, 1},
        {"buffer variables past table", refl + 48 + 12, 2},
        {"unknown resource kind", resources + 4, 99},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case damages a new copy, so a refusal can be traced to that one field.
        std::vector<uint8_t> bad = good;
        if (c.at == SIZE_MAX) bad.resize(c.value);
        else std::memcpy(bad.data() + c.at, &c.value, 4);
        r = nullptr;
        EXPECT_NE(gpu::ReflectShader(bad.data(), bad.size(), &r), gpu::kOk);
        // A refused blob must leave the output null, so a caller has nothing to release after an
        // error.
        EXPECT_EQ(r, nullptr);
    }
}

}  // namespace
