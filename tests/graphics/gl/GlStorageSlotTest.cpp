// Structured shader-resource views on the OpenGL backend at the high slots
// the lighting passes use: a compute shader reads a structured buffer bound
// at slot 14 and writes what it read into an unordered-access buffer that is
// read back; a slot the context cannot bind is refused with a trace line
// instead of leaving the shader reading nothing.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/ShaderBlobWriter.h"
#include "platform/gpu/gl/GlGpu.h"
#include "tests/support/TestSupport.h"

namespace gpu = pal::gpu;

namespace {

constexpr uint32_t kCount = 32;

class GlStorageSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        gpu::FeatureLevel level{};
        gpu::Device* device = nullptr;
        gpu::Context* context = nullptr;
        ASSERT_EQ(gpu::kOk, gpu::gl::OffscreenBackend().create(gpu::DriverType::Hardware, nullptr, 0, &device, &level,
                                                               &context));
        m_device.Attach(device);
        m_context.Attach(context);
    }

    template <typename T>
    T* Keep(T* object) {
        m_kept.emplace_back();
        m_kept.back().Attach(object);
        return object;
    }

    gpu::Buffer* StructuredBuffer(uint32_t bind, const void* data) {
        gpu::BufferDesc bd;
        bd.ByteWidth = kCount * 4;
        bd.BindFlags = bind;
        bd.MiscFlags = gpu::kMiscBufferStructured;
        bd.StructureByteStride = 4;
        gpu::SubresourceData init;
        init.pSysMem = data;
        gpu::Buffer* buffer = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateBuffer(bd, data ? &init : nullptr, &buffer));
        return buffer ? Keep(buffer) : nullptr;
    }

    // Binds the structured buffer at the slot and runs a compute shader that
    // copies the buffer it finds at the storage binding of readSlot into the
    // unordered-access buffer at binding 0; returns what landed there.
    std::vector<uint32_t> CopyThroughSlot(uint32_t slot, uint32_t readSlot) {
        std::vector<uint32_t> result(kCount, 0);
        gpu::ShaderBlobSpec spec;
        spec.stage = static_cast<uint32_t>(gpu::ShaderStage::Compute);
        // Storage bindings of shader-resource slots follow the eight of the
        // unordered-access views.
        spec.glsl = "#version 450\nlayout(local_size_x = 16) in;\n"
                    "layout(std430, binding = " +
                    std::to_string(8 + readSlot) +
                    ") readonly buffer In { uint inputs[]; };\n"
                    "layout(std430, binding = 0) buffer Out { uint outputs[]; };\n"
                    "void main() { outputs[gl_GlobalInvocationID.x] = inputs[gl_GlobalInvocationID.x] + 1u; }\n";
        const std::vector<uint8_t> blob = gpu::WriteShaderBlob(spec);
        gpu::Shader* shader = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateShader(gpu::ShaderStage::Compute, blob.data(),
                                                   static_cast<uint32_t>(blob.size()), &shader));
        if (!shader) return result;
        Keep(shader);

        std::vector<uint32_t> inputs(kCount);
        for (uint32_t i = 0; i < kCount; ++i) inputs[i] = 1000 + i * 7;
        gpu::Buffer* in = StructuredBuffer(gpu::kBindShaderResource, inputs.data());
        gpu::Buffer* out = StructuredBuffer(gpu::kBindUnorderedAccess, nullptr);
        if (!in || !out) return result;
        gpu::ShaderResourceView* srv = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateShaderResourceView(in, nullptr, &srv));
        gpu::UnorderedAccessView* uav = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateUnorderedAccessView(out, nullptr, &uav));
        if (!srv || !uav) return result;
        Keep(srv);
        Keep(uav);

        m_context->SetShader(gpu::ShaderStage::Compute, shader);
        m_context->SetShaderResources(gpu::ShaderStage::Compute, slot, 1, &srv);
        m_context->CSSetUnorderedAccessViews(0, 1, &uav, nullptr);
        m_context->Dispatch(kCount / 16, 1, 1);

        gpu::BufferDesc bd;
        bd.ByteWidth = kCount * 4;
        bd.Usage = gpu::Usage::Staging;
        bd.CPUAccessFlags = gpu::kCpuAccessRead;
        gpu::Buffer* staging = nullptr;
        EXPECT_EQ(gpu::kOk, m_device->CreateBuffer(bd, nullptr, &staging));
        if (!staging) return result;
        Keep(staging);
        m_context->CopyResource(staging, out);
        gpu::MappedSubresource mapped;
        EXPECT_EQ(gpu::kOk, m_context->Map(staging, 0, gpu::MapType::Read, 0, &mapped));
        if (!mapped.pData) return result;
        const auto* values = static_cast<const uint32_t*>(mapped.pData);
        result.assign(values, values + kCount);
        m_context->Unmap(staging, 0);
        return result;
    }

    static bool ReadsBack(const std::vector<uint32_t>& values) {
        for (uint32_t i = 0; i < kCount; ++i)
            if (values[i] != 1000 + i * 7 + 1) return false;
        return true;
    }

    gpu::Ref<gpu::Device> m_device;
    gpu::Ref<gpu::Context> m_context;
    std::vector<gpu::Ref<gpu::Object>> m_kept;
};

TEST_F(GlStorageSlotTest, ComputeShaderReadsAStructuredBufferBoundAtSlotFourteen) {
    testsupport::TraceCapture trace;
    const std::vector<uint32_t> values = CopyThroughSlot(14, 14);
    EXPECT_TRUE(ReadsBack(values)) << "first element " << values[0];
    EXPECT_FALSE(trace.Contains("refused")) << "slot 14 must fit the context's storage bindings";
}

TEST_F(GlStorageSlotTest, ASlotPastTheStorageBindingsIsRefusedWithATraceLine) {
    ASSERT_TRUE(ReadsBack(CopyThroughSlot(14, 14)));
    // The dispatch left the context current on this thread.
    GLint bindings = 0;
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &bindings);
    ASSERT_GT(bindings, 8 + 14);
    const uint32_t firstRefused = static_cast<uint32_t>(bindings) - 8;
    if (firstRefused >= 32) GTEST_SKIP() << "every shader-resource slot with a texture unit fits " << bindings;
    testsupport::TraceCapture trace;
    CopyThroughSlot(firstRefused, 14);
    EXPECT_TRUE(trace.Contains("structured shader-resource slot " + std::to_string(firstRefused) + " refused"));
    // One line per slot, not one per dispatch.
    trace.Clear();
    CopyThroughSlot(firstRefused, 14);
    EXPECT_FALSE(trace.Contains("refused"));
}

}  // namespace
