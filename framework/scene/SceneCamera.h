#pragma once
// Scene cameras: the base of every camera that shows the world through one of
// the scene system's four views.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/Hud.h"
#include "framework/scene/SceneHooks.h"
#include "framework/scene/SceneObject.h"

namespace xgs::game {

// What the occlusion library is told about one camera: its camera-to-cell
// matrix, frustum, cull planes, bit mask and properties, and the library's
// camera they are handed to. The occlusion side reads the record and drives
// the library camera when it runs a visibility request. Owned by its camera;
// main thread writes, the render thread reads during drawing. World units.
struct OcclusionCameraRecord {
    // Made by SetUp, in the record's cell.
    std::shared_ptr<pal::occlusion::Camera> library;
    tpk::mt::Matrix cameraToCell = tpk::mt::kIdentityMatrix;
    tpk::ut::SmartPtr<OcclusionCell> cell;
    uint32_t mask = 0;
    uint32_t properties = 0;
    SceneCamera* owner = nullptr;
    void* requestOwner = nullptr;
    bool pending = false;
    // Frustum values in the library's order: left, right, the two vertical
    // limits, near, far.
    float frustum[6] = {0, 0, 0, 0, 0, 0};
    bool orthographic = false;
    // World-space cull planes {nx, ny, nz, d}; a point p is kept when n.p - d >= 0.
    std::vector<tpk::mt::Vector> cullPlanes;

    void SetUp(const tpk::ut::SmartPtr<OcclusionCell>& newCell, const tpk::mt::Matrix& matrix, uint32_t props);
};

// A view-space sphere test result.
struct ViewDistance {
    bool visible = false;
    float distance = 3.4028235e38f;
};

// Base of the cameras. Created by its owner, registered with the scene system
// (RegisterView) and owned by its view's camera list from the next frame until
// the scene ends. Updated on the main thread; DrawOverlay and OnDraw run on
// the render thread from queued commands. Angles in radians, distances in
// world units, rectangles in pixels.
class SceneCamera {
public:
    static constexpr uint32_t kViewCount = 4;
    static constexpr float kCascadeSlices[3] = {0.1f, 27.5f, 120.0f};

    struct InitParamBase {
        virtual ~InitParamBase() { self.Reset(); }
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        tpk::ut::SmartPtr<OcclusionCell> cell;
        uint32_t viewIndex = 0;
        ViewRect rect;
        tpk::ut::SmartPtr<SceneCamera> self;  // filled by the constructor
    };

    // One shadow cascade of the sun.
    struct Cascade {
        OcclusionCameraRecord occlusion;
        tpk::mt::Matrix lightView = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix lightProjection = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix sliceProjection = tpk::mt::kIdentityMatrix;
        float trailer[4] = {0, 0, 0, 0};
    };

    // Frustum planes {nx, ny, nz, d}, normals into the frustum.
    using Planes = tpk::mt::Vector[6];

    explicit SceneCamera(InitParamBase& param);
    virtual ~SceneCamera();
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;

    // Render thread, around a main view's passes.
    virtual void OnViewDrawBegin(OverlayContext&, uint32_t) {}
    virtual void OnViewDrawEnd(OverlayContext& context, uint32_t renderSetting);
    virtual void OnFrame() {}
    virtual void OnUpdate(const UpdateContext&) {}
    virtual void OnDraw(OverlayContext&) {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual bool OnMessage(uint32_t, void*) { return false; }

    // Fits the projection, frustum planes, occlusion frustum and (when
    // enabled) the cascades to the view rectangle.
    void UpdateProjection(const ViewRect& rect);
    // The inverse world matrix followed by a half turn about the vertical axis.
    tpk::mt::Matrix GetViewMatrix() const;
    static void ComputeFrustumPlanes(Planes& planes, float fov, float aspect, float zNear, float zFar,
                                     const tpk::mt::Matrix& world);
    static bool SphereInFrustum(const Planes& planes, const tpk::mt::Vector& centre, float radius);
    bool SphereInFrustum(const tpk::mt::Vector& centre, float radius) const {
        return SphereInFrustum(m_planes, centre, radius);
    }
    // tan(fov/2) / tan(baseFov/2) when zoom scaled, else 1.
    float ZoomRatio() const;
    // Render thread: OnDraw and the HUDs inside the camera's viewport.
    void DrawOverlay(OverlayContext& context);

    float baseFov = 0.7853982f;
    float fov = 0.7853982f;
    float zNear = 0.1f;
    float zFar = 1000.0f;
    bool cascadesEnabled = false;
    // 2: the slices of kCascadeSlices, each in its own cascade; 1: cascade 0
    // spans both (a renderer that cannot afford two). Set by the view.
    uint32_t cascadeCount = 2;
    bool zoomScaled = true;
    // While false the screen pass (OnDraw and the HUD widgets) is skipped;
    // written on the main thread, read by DrawOverlay on the render thread.
    std::atomic<bool> hudPassEnabled{true};
    tpk::mt::Vector sunDirection{1.0f, -1.0f, 1.0f, 1.0f};

    uint32_t GetViewIndex() const { return m_viewIndex; }
    tpk::ut::SmartPtr<SceneCamera> LockSelf() const { return m_self.Lock(); }
    const tpk::mt::Matrix& GetWorld() const { return m_world; }
    void SetWorld(const tpk::mt::Matrix& world) { m_world = world; }
    const ViewRect& GetRect() const { return m_rect; }
    const Planes& GetPlanes() const { return m_planes; }
    const OcclusionCameraRecord& GetOcclusion() const { return m_occlusion; }
    const Cascade& GetCascade(int index) const { return m_cascades[index]; }
    // The records the occlusion side resolves and queues (main thread).
    OcclusionCameraRecord& Occlusion() { return m_occlusion; }
    OcclusionCameraRecord& CascadeOcclusion(int index) { return m_cascades[index].occlusion; }
    bool IsAlive() const { return m_alive; }
    std::vector<tpk::ut::SmartPtr<Hud>>& HudList() { return m_huds; }

private:
    // Fits cascade `index` to the view slice from sliceNear to sliceFar.
    void FitCascade(int index, float aspect, float sliceNear, float sliceFar);

    uint32_t m_viewIndex = 0;
    tpk::ut::WeakPtr<SceneCamera> m_self;
    OcclusionCameraRecord m_occlusion;
    Cascade m_cascades[2];
    ViewRect m_rect;
    Planes m_planes;
    bool m_alive = false;
    std::vector<tpk::ut::SmartPtr<Hud>> m_huds;
    tpk::mt::Matrix m_world = tpk::mt::kIdentityMatrix;
};

}  // namespace xgs::game
