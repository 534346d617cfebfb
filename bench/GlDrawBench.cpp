// Draws per second through the whole stack: draw commands pushed into the
// device's ring on the main thread, executed by the render thread on the
// immediate context, down to GL on Mesa's software renderer. The same
// commands run on the null backend in the same process as the baseline:
// compare the items-per-second of each gl-offscreen row with the null row of
// the same batch kind. Every iteration ends with a present and a wait for the
// GPU, so the figure includes GL's own work, not only the hand-over.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/device/Device.h"
#include "platform/gpu/Gpu.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"

namespace gpu = pal::gpu;
using xgl::gs::CommandRing;
using xgl::gs::Device;

namespace {

constexpr uint32_t kDrawsPerIteration = 256;
constexpr uint32_t kInstances = 16;

// Objects of one run, made on the main thread; their native objects are made
// by the render thread at first use.
struct Scene {
    gpu::Ref<gpu::Texture2D> target;
    gpu::Ref<gpu::RenderTargetView> view;
    gpu::Ref<gpu::Shader> vertex, pixel;
    gpu::Ref<gpu::InputLayout> layout;
    gpu::Ref<gpu::Buffer> corners, instances;
};

// Puts the raw pointer that a Create call filled in into a Ref through Attach, so MakeScene needs
// no release calls on its early returns.
template <typename T>
gpu::Ref<T> Adopt(T* raw) {
    gpu::Ref<T> ref;
    ref.Attach(raw);
    return ref;
}

std::vector<uint8_t> Blob(uint32_t stage, const char* glsl, std::vector<datakit::ShaderInputSpec> inputs = {}) {
    datakit::ShaderBlobSpec spec;
    spec.stage = stage;
    spec.glsl = glsl;
    spec.inputs = std::move(inputs);
    return datakit::WriteShaderBlob(spec);
}

// Stops at the first failed call and returns false; what was made until then is already held by
// the scene, since each object is adopted right after its creation.
bool MakeScene(gpu::Device* device, Scene* scene) {
    gpu::Texture2DDesc td;
    td.Width = td.Height = 64;
    td.MipLevels = td.ArraySize = 1;
    td.Format = gpu::Format::R8G8B8A8_Unorm;
    td.BindFlags = gpu::kBindRenderTarget;
    gpu::Texture2D* texture = nullptr;
    gpu::RenderTargetView* view = nullptr;
    if (gpu::Failed(device->CreateTexture2D(td, nullptr, &texture))) return false;
    scene->target = Adopt(texture);
    if (gpu::Failed(device->CreateRenderTargetView(texture, nullptr, &view))) return false;
    scene->view = Adopt(view);
    // Shrinks a corner to 0.05 of its size and shifts it by the instance's offset. The blob is
    // kept because it serves twice: for the shader and, further down, for the input layout, whose
    // element names match the inputs listed here.
    const auto vs = Blob(0, R"(#version 450
layout(location = 0) in vec2 corner;
layout(location = 1) in vec2 offset;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(corner * 0.05 + offset, 0.5, 1.0); }
)",
                         {{"POSITION", 0, 0, 3, 0x3}, {"TEXCOORD", 0, 1, 3, 0x3}});
    const auto ps = Blob(4, R"(#version 450
layout(location = 0) out vec4 target;
void main() { target = vec4(1.0, 0.5, 0.25, 1.0); }
)");
    gpu::Shader* shader = nullptr;
    if (gpu::Failed(device->CreateShader(gpu::ShaderStage::Vertex, vs.data(), static_cast<uint32_t>(vs.size()), &shader)))
        return false;
    scene->vertex = Adopt(shader);
    if (gpu::Failed(device->CreateShader(gpu::ShaderStage::Pixel, ps.data(), static_cast<uint32_t>(ps.size()), &shader)))
        return false;
    scene->pixel = Adopt(shader);
    // Slot 0 advances per vertex, slot 1 once per instance. BindCommand has to bind the buffers in
    // that order with a stride of 8, the two floats of each element.
    const gpu::InputElementDesc elements[] = {
        {"POSITION", 0, gpu::Format::R32G32_Float, 0, 0, gpu::InputClass::PerVertex, 0},
        {"TEXCOORD", 0, gpu::Format::R32G32_Float, 1, 0, gpu::InputClass::PerInstance, 1},
    };
    gpu::InputLayout* layout = nullptr;
    if (gpu::Failed(device->CreateInputLayout(elements, 2, vs.data(), static_cast<uint32_t>(vs.size()), &layout)))
        return false;
    scene->layout = Adopt(layout);
    const float corners[] = {0, 0, 1, 0, 0, -1};
    // Puts the triangles side by side, at x from -0.9 to 0.6 in steps of 0.1. The scaled corners
    // are 0.05 wide, so neighbours do not overlap; on the 64-pixel target each leg is 0.05 * 32 =
    // 1.6 pixels long.
    float offsets[kInstances * 2];
    for (uint32_t i = 0; i < kInstances; ++i) {
        offsets[i * 2] = -0.9f + 0.1f * static_cast<float>(i);
        offsets[i * 2 + 1] = 0.5f;
    }
    gpu::BufferDesc bd;
    bd.BindFlags = gpu::kBindVertexBuffer;
    gpu::Buffer* buffer = nullptr;
    bd.ByteWidth = sizeof(corners);
    gpu::SubresourceData init{corners, 0, 0};
    if (gpu::Failed(device->CreateBuffer(bd, &init, &buffer))) return false;
    scene->corners = Adopt(buffer);
    bd.ByteWidth = sizeof(offsets);
    init.pSysMem = offsets;
    if (gpu::Failed(device->CreateBuffer(bd, &init, &buffer))) return false;
    scene->instances = Adopt(buffer);
    return true;
}

// Runs on the render thread when the ring's reader reaches it. It takes out the one pointer pushed
// behind it and leaves its state bound, which is why it is pushed once ahead of the loop and the
// draw commands bind nothing.
void BindCommand(void* context, CommandRing::Reader& reader) {
    const Scene& scene = *static_cast<const Scene*>(reader.ReadPointer());
    gpu::Context* c = static_cast<Device*>(context)->GetImmediateContext();
    gpu::RenderTargetView* view = scene.view.Get();
    c->OMSetRenderTargets(1, &view, nullptr);
    gpu::Viewport vp;
    vp.Width = vp.Height = 64;
    c->RSSetViewports(1, &vp);
    gpu::Buffer* buffers[2] = {scene.corners.Get(), scene.instances.Get()};
    const uint32_t strides[2] = {8, 8}, offsets[2] = {0, 0};
    c->IASetInputLayout(scene.layout.Get());
    c->IASetVertexBuffers(0, 2, buffers, strides, offsets);
    c->IASetPrimitiveTopology(gpu::PrimitiveTopology::TriangleList);
    c->SetShader(gpu::ShaderStage::Vertex, scene.vertex.Get());
    c->SetShader(gpu::ShaderStage::Pixel, scene.pixel.Get());
}

// Pushed whole behind each DrawCommand and read back as the same type, so both ends of the ring
// share this layout.
struct DrawArgs {
    uint32_t instances;
    uint32_t startInstance;
};

// The 3 is the vertex count of the single triangle in the corner buffer. The read has to consume
// exactly what was pushed, or the reader would take argument bytes for the next callback.
void DrawCommand(void* context, CommandRing::Reader& reader) {
    const DrawArgs args = reader.ReadValue<DrawArgs>();
    static_cast<Device*>(context)->GetImmediateContext()->DrawInstanced(3, args.instances, 0, args.startInstance);
}

// The backend is selected before the device is created. Each later failure exit undoes what has
// succeeded so far, the device first and then the backend choice, so that the next row starts
// afresh.
void BM_DrawsThroughTheStack(benchmark::State& state, const char* backend, bool instanced) {
    if (!gpu::SelectBackend(backend)) {
        state.SkipWithError("backend not available here");
        return;
    }
    Device& device = Device::Get();
    Device::InitParam param;
    param.antiAliasingSamples = {1, 0};
    if (!device.Create(param)) {
        gpu::SelectBackend(nullptr);
        state.SkipWithError("device creation failed");
        return;
    }
    Scene scene;
    if (!MakeScene(device.GetGpuDevice(), &scene)) {
        device.Shutdown();
        gpu::SelectBackend(nullptr);
        state.SkipWithError("scene creation failed");
        return;
    }
    CommandRing& ring = device.Ring();
    ring.PushCallback(&BindCommand);
    // Only the address travels, so scene has to stay alive and unchanged until the render thread
    // has run the command.
    ring.PushPointer(&scene);
    const DrawArgs args{instanced ? kInstances : 1u, 0};
    for (auto _ : state) {
        for (uint32_t i = 0; i < kDrawsPerIteration; ++i) {
            ring.PushCallback(&DrawCommand);
            ring.PushValue(args);
        }
        device.Present(0);
        device.WaitGpuIdle();
    }
    // Counts draw commands, not triangles: an instanced iteration draws 256 * 16 = 4096 triangles
    // yet reports 256 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDrawsPerIteration);
    device.WaitIdle();
    device.Shutdown();
    gpu::SelectBackend(nullptr);
}

// Real time is used because the commands execute on the render thread, which the main thread's CPU
// time would leave out.
BENCHMARK_CAPTURE(BM_DrawsThroughTheStack, null_plain, "null", false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawsThroughTheStack, gl_plain, "gl-offscreen", false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawsThroughTheStack, null_instanced, "null", true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawsThroughTheStack, gl_instanced, "gl-offscreen", true)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
