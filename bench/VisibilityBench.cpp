// Visibility and the view path.
//
// Culling: 20,000 objects in a cell, looked at by two perspective cameras
// and two orthographic shadow cascades with cull planes; one row resolves
// and processes all four views (about a tenth of the objects reported to
// each), the baseline row walks the same objects with a camera mask that
// matches none of them, so the ratio is the cost of the tests themselves.
//
// View path: a frame of the scene system on the null backend with 2,000
// visible box models (shadow cascades, occluder, G-buffer and shadow passes,
// lighting, post combine, all queued and run on the render thread), against
// the same frame with the camera and no models. CPU time per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StaticModelObject.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "platform/gpu/Gpu.h"
#include "platform/occlusion/Occlusion.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace occ = pal::occlusion;

namespace {

class CountingCommander final : public occ::Commander {
public:
    void Command(Code code) override {
        if (code == kVisibleObjects) reported += GetDataCount();
    }
    size_t reported = 0;
};

occ::Matrix4 Turned(float yaw, float x, float y, float z) {
    occ::Matrix4 m;
    m.m[0][0] = std::cos(yaw);
    m.m[0][2] = -std::sin(yaw);
    m.m[2][0] = std::sin(yaw);
    m.m[2][2] = std::cos(yaw);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

void BM_Culling(benchmark::State& state, bool matching) {
    auto cell = occ::Cell::Create();
    auto model = occ::Model::CreateBox(occ::Matrix4{});
    std::vector<std::shared_ptr<occ::Object>> objects;
    // A 200 x 100 grid, 2 units apart, on the ground around the cameras.
    for (int i = 0; i < 20000; ++i) {
        auto object = occ::Object::Create(model);
        occ::Matrix4 box;
        box.m[0][0] = box.m[1][1] = box.m[2][2] = 0.5f;
        box.m[3][0] = static_cast<float>(i % 200) * 2.0f - 200.0f;
        box.m[3][2] = static_cast<float>(i / 200) * 2.0f - 100.0f;
        object->SetObjectToCellMatrix(box);
        object->SetBitmask(0x70000000);
        object->SetUserPointer(&objects);
        object->SetCell(cell);
        objects.push_back(object);
    }
    std::shared_ptr<occ::Camera> cameras[4];
    for (int c = 0; c < 4; ++c) {
        cameras[c] = occ::Camera::Create();
        cameras[c]->SetCell(cell);
        cameras[c]->SetBitmask(matching ? (c < 2 ? 0x30000000u : 0x40000000u) : 0x80000000u);
    }
    const float t = 0.1f * std::tan(0.4f);
    for (int c = 0; c < 2; ++c) {
        cameras[c]->SetCameraToCellMatrix(Turned(c * 3.1415927f, 0.0f, 2.0f, 0.0f));
        cameras[c]->SetFrustum({-t * 16 / 9, t * 16 / 9, t, -t, 0.1f, 1000.0f, occ::Frustum::Type::Perspective});
    }
    // The cascades look down, with the two side planes of their slice.
    occ::Matrix4 down;
    down.m[1][1] = 0.0f;
    down.m[1][2] = 1.0f;
    down.m[2][1] = -1.0f;
    down.m[2][2] = 0.0f;
    down.m[3][1] = 1200.0f;
    const occ::Plane sides[2] = {{1, 0, 0, -40}, {-1, 0, 0, -40}};
    for (int c = 2; c < 4; ++c) {
        const float half = c == 2 ? 30.0f : 80.0f;
        cameras[c]->SetCameraToCellMatrix(down);
        cameras[c]->SetFrustum({-half, half, half, -half, 1.0f, 1300.0f, occ::Frustum::Type::Orthographic});
        cameras[c]->SetCullPlanes(sides, 2);
    }
    CountingCommander commander;
    for (auto _ : state) {
        for (auto& camera : cameras) {
            camera->ResolveVisibility();
            camera->ProcessVisibility(commander);
        }
    }
    state.counters["reported_per_view"] =
        benchmark::Counter(static_cast<double>(commander.reported) / 4.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Culling, baseline_no_mask_matches, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Culling, four_views_of_20000, true)->Unit(benchmark::kMicrosecond);

// The view path's set-up: the null device with the renderer, the occlusion
// system, the scene with its view renderer, a box model archive and one
// camera looking at a grid of `models` boxes.
class ViewPath {
public:
    explicit ViewPath(int models) {
        namespace fs = std::filesystem;
        m_folder = fs::temp_directory_path() / ("vexara_visibility_bench_" + std::to_string(::getpid()));
        fs::create_directories(m_folder / "SHADER/DX11");
        Write("SHADER/DX11/LIT.TPO", datakit::WriteLitModelEffect());
        const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
        Write("BOX.RAB", datakit::WriteModelArchive(
                             {{u"Box.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.4f, 0.4f, 0.4f, grey))}}));
        pal::gpu::SelectBackend("null");
        m_window.width = 640;
        m_window.height = 360;
        xgl::gs::Device::SetWindow(&m_window);
        Dev().SetRenderContext(&m_context);
        xgl::gs::Device::InitParam param;
        param.antiAliasingSamples = {1, 0};
        m_ok = Dev().Create(param);
        if (!m_ok) return;
        xgl::ren::DeferredRenderSystem::Utility::Create();
        xgl::ren::DrawUtility::Create();
        tpm::UseRenderSystem(xgl::ren::DeferredRenderSystem::Handle());
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_folder.string() + "/"));
        tpm::SetupModelLibrary();
        xgs::umbra::System::CreateInstance();
        m_scene = xgs::game::System::CreateInstance();
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        for (int i = 0; i < models; ++i) {
            auto box = std::make_unique<xgs::umbra::StaticModelObject>();
            box->Load(u"app:/box.rab", u"box.mdb");
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.m[3][0] = static_cast<float>(i % 50) - 25.0f;
            world.m[3][2] = 30.0f + static_cast<float>(i / 50);
            box->Place(m_scene->GetCell(), world);
            m_boxes.push_back(std::move(box));
        }
        xgs::game::SceneCamera::InitParamBase camera;
        // Far enough back that the whole grid is in view.
        camera.world.m[3][1] = 10.0f;
        camera.world.m[3][2] = -60.0f;
        camera.cell = m_scene->GetCell();
        auto* view = new xgs::game::SceneCamera(camera);
        view->cascadesEnabled = true;
        m_scene->RegisterView(camera.self);
        Frame();
    }
    ~ViewPath() {
        if (m_ok) {
            m_scene->EndScene();
            m_boxes.clear();
            xgs::game::System::DestroyInstance();
            m_renderer.reset();
            xgs::umbra::System::DestroyInstance();
            tpm::UseRenderSystem({});
            xgl::ren::DrawUtility::Release();
            xgl::ren::DeferredRenderSystem::Release();
            tpk::fs::IoPathConverter::DestroyInstance();
            Dev().Shutdown();
        }
        Dev().SetRenderContext(nullptr);
        xgl::gs::Device::SetWindow(nullptr);
        pal::gpu::SelectBackend(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    bool Ok() const { return m_ok; }
    void Frame() {
        m_scene->Step(1);
        Dev().Present(0);
        Dev().WaitIdle();
    }

private:
    static xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen((m_folder / name).c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::filesystem::path m_folder;
    xgl::gs::DeviceWindowValues m_window;
    xgl::gs::Context m_context;
    bool m_ok = false;
    xgs::game::System* m_scene = nullptr;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
    std::vector<std::unique_ptr<xgs::umbra::StaticModelObject>> m_boxes;
};

void BM_ViewFrame(benchmark::State& state, int models) {
    ViewPath path(models);
    if (!path.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) path.Frame();
}
BENCHMARK_CAPTURE(BM_ViewFrame, baseline_empty_scene, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ViewFrame, two_thousand_models, 2000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
