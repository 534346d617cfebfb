#include "animation_physics/visibility/System.h"

#include "animation_physics/visibility/Commander.h"
#include "animation_physics/visibility/Object.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneCamera.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"
#include "platform/gpu/NullGpu.h"

namespace xgs::umbra {

namespace {

// Drops a camera's oldest resolved view unreported, so that its next
// request reports its own.
void DropResolved(pal::occlusion::Camera& camera) {
    struct Discard final : pal::occlusion::Commander {
        void Command(Code) override {}
    } discard;
    camera.ProcessVisibility(discard);
}

// What one queued view carries to the render thread. The camera records
// are copies taken when the view is queued: the main thread fits and moves
// its cameras again for the next request while this one is drawn.
struct Payload {
    std::shared_ptr<pal::occlusion::Camera> camera;
    game::OcclusionCameraRecord record;
    game::OcclusionCameraRecord mainCamera;
    RenderSetting setting;
};

// Render thread: takes the view from the ring and has the library report it
// through the commander, which draws it.
void BeginVisibility(void* device, xgl::gs::CommandRing::Reader& reader) {
    const tpk::ut::SmartPtr<Payload> payload = reader.TakeHandle<Payload>();
    System* system = System::GetInstance();
    xgl::gs::Context* context = xgl::gs::Device::ContextOf(device);
    if (!payload || !system || !context) {
        if (payload && payload->camera) DropResolved(*payload->camera);
        return;
    }
    Commander& commander = system->GetCommander();
    commander.Begin(*context, payload->setting, system->ViewIsSeen());
    for (uint64_t i = 0; i < system->Callbacks().Count(); ++i)
        system->Callbacks()[i]->OnVisibilityBegin(payload->record);
    payload->camera->ProcessVisibility(commander);
}

}  // namespace

System::System() : m_commander(std::make_unique<Commander>()) {
    m_model = pal::occlusion::Model::CreateBox(pal::occlusion::Matrix4{});
    m_callbacks.SetCapacity(kReservedCallbacks);
    tpk::DebugPrint("xgs::umbra::System(Initialized...)\n");
}

System::~System() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (device.IsCreated() && device.IsMainThread()) device.WaitIdle();
    m_model.reset();
    m_commander.reset();
    if (device.IsCreated() && device.IsMainThread()) device.WaitIdle();
    m_callbacks.Free();
}

void System::AddCallback(Callback* callback) {
    if (callback && !m_callbacks.Append(callback)) tpk::DebugPrint("xgs::umbra::System::AddCallback: no room\n");
}

void System::RemoveCallback(Callback* callback) {
    for (uint64_t i = 0; i < m_callbacks.Count(); ++i) {
        if (m_callbacks[i] != callback) continue;
        m_callbacks.RemoveAt(i);
        return;
    }
}

void System::NotifyCallbacks(CallbackOperation operation, xgl::gs::Context& context, const RenderSetting& setting) {
    for (uint64_t i = 0; i < m_callbacks.Count(); ++i) (m_callbacks[i]->*operation)(context, setting);
}

bool System::ViewIsSeen() const {
    if (!GetSkipUnseen()) return true;
    // A device whose calls are logged is looked at, if only by a test.
    pal::gpu::Device* gpu = xgl::gs::Device::Get().GetGpuDevice();
    return !gpu || !pal::gpu::null::AsNull(gpu) || pal::gpu::null::IsCallLogEnabled();
}

void System::ProcessView(const VisibilityRequest& request) { Request(request, RenderSetting::kMainView); }

void System::ProcessSecondaryView(const VisibilityRequest& request) { Request(request, RenderSetting::kShadowView); }

void System::Request(const VisibilityRequest& request, int32_t pass) {
    game::OcclusionCameraRecord* record = request.occlusionCamera;
    if (!record || !record->library) {
        tpk::DebugPrint("xgs::umbra::System::ProcessView: a request without an occlusion camera\n");
        return;
    }
    pal::occlusion::Camera& camera = *record->library;
    // The record is what the scene camera last fitted; the library camera
    // takes it as it is now.
    camera.SetCell(record->cell ? record->cell->library : nullptr);
    camera.SetCameraToCellMatrix(ToLibrary(record->cameraToCell));
    pal::occlusion::Frustum frustum;
    frustum.left = record->frustum[0];
    frustum.right = record->frustum[1];
    frustum.top = record->frustum[2];
    frustum.bottom = record->frustum[3];
    frustum.zNear = record->frustum[4];
    frustum.zFar = record->frustum[5];
    frustum.type = record->orthographic ? pal::occlusion::Frustum::Type::Orthographic
                                        : pal::occlusion::Frustum::Type::Perspective;
    // A cascade that was never fitted has an empty frustum; the library
    // camera keeps the one it has.
    if (frustum.zFar != frustum.zNear) camera.SetFrustum(frustum);
    std::vector<pal::occlusion::Plane> planes;
    planes.reserve(record->cullPlanes.size());
    for (const tpk::mt::Vector& p : record->cullPlanes) planes.push_back({p.x, p.y, p.z, p.w});
    camera.SetCullPlanes(planes.data(), planes.size());
    camera.SetBitmask(record->mask);

    // 1. Resolve: the camera's own properties, less value 2 while occlusion
    //    is switched off and value 8 while the view is zoomed.
    record->pending = false;
    uint32_t properties = record->properties;
    if (!m_occlusion) properties &= ~kOcclusionProperty;
    if (request.zoomRatio > 1.0f + kZoomTolerance || request.zoomRatio < 1.0f - kZoomTolerance)
        properties &= ~kZoomSensitiveProperty;
    camera.SetProperties(properties);
    camera.ResolveVisibility();
    // 2.
    record->pending = true;
    // 3.
    auto payload = tpk::ut::MakeShared<Payload>();
    payload->camera = record->library;
    payload->record = *record;
    RenderSetting& s = payload->setting;
    s.pass = pass;
    s.occlusionCamera = &payload->record;
    if (request.mainCamera) {
        payload->mainCamera = *request.mainCamera;
        s.mainCamera = &payload->mainCamera;
    }
    s.zoomRatio = request.zoomRatio;
    s.depthMode = request.depthMode;
    s.deferred = request.deferred;
    s.capture = request.capture;
    s.view = request.view;
    s.projection = request.projection;
    s.sceneType = request.sceneType;
    if (pass == RenderSetting::kMainView) {
        s.fov = request.fov;
        s.lightList = request.lightList;
        s.shadows[0] = request.shadows[0];
        s.shadows[1] = request.shadows[1];
        s.target = request.target;
        s.wire = m_wire;
    }
    xgl::gs::Device& device = xgl::gs::Device::Get();
    if (!device.IsCreated() || !device.IsMainThread() || !device.Ring().IsInitialised()) {
        // Without a render thread nothing draws.
        DropResolved(camera);
        return;
    }
    device.Ring().PushCallback(&BeginVisibility);
    device.Ring().PushHandle(payload);
}

}  // namespace xgs::umbra
