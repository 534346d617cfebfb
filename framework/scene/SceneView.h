#pragma once
// The scene system's four screen views: each has a rectangle, the cameras
// registered for it with one active camera, and its render targets.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/Hud.h"
#include "framework/scene/SceneHooks.h"

namespace xgs::game {

class SceneCamera;
struct OcclusionCameraRecord;

// The scene system's post-process record, handed to every view's pass. The
// loaded map's environment sets the values; `adaptationView` names the view
// being drawn.
struct PostProcessParams {
    float glow1[3] = {0.5f, 0.4f, 1000.0f};
    float glow1Weight = 0.2f;
    float glow2[3] = {0.0f, 0.2f, 1000.0f};
    float glow2Weight = 0.2f;
    int32_t adaptationView = -1;
    float adaptation[3] = {0.5f, 0.5f, 0.9f};
};

// One shadow map drawn before a view: the cascade's occlusion camera and its
// light matrices, drawn into layer `cascade` of the shadow-map array.
struct ShadowPass {
    int32_t cascade = 0;
    OcclusionCameraRecord* occlusion = nullptr;
    tpk::mt::Matrix lightView;
    tpk::mt::Matrix lightProjection;
};

// Everything the renderer needs to queue one view's drawing, in the order it
// is drawn: the shadow maps, the main visibility request into the view's
// targets, the frustum lines of the inspection modes, the post-process pass.
// Built on the main thread; the pointers stay valid until the next scene
// change (the view and its camera own what they point at).
struct ViewDrawPlan {
    uint32_t viewIndex = 0;
    SceneCamera* camera = nullptr;
    float zoomRatio = 1.0f;
    float fov = 0.0f;
    int32_t depthMode = 0;
    bool deferred = false;
    int32_t sceneType = 0;
    uint32_t shadowPassCount = 0;
    ShadowPass shadowPasses[2];
    OcclusionCameraRecord* mainOcclusion = nullptr;
    uint8_t mainCapture = 1;
    bool mainUsesLightMatrices = false;
    RenderTargetSet* targets = nullptr;
    bool bindGBuffer = false;
    struct ShadowData {
        tpk::mt::Matrix lightView;
        tpk::mt::Matrix lightProjection;
        float farEnd = 0.0f;
    } shadowData[2];
    bool drawFrustum = false;
    tpk::mt::Vector frustumCorners[8];
    const PostProcessParams* post = nullptr;
};

// One screen area of the scene system. Owns its cameras (shared handles) and
// its targets. Main thread; the camera changes and target updates made while
// taking in cameras run under the scene system's list lock. Pixels.
class SceneView {
public:
    // Targets in creation order: the two 16-bit colour targets, the 8-bit
    // colour target that holds the finished picture (composed onto the back
    // buffer), the depth target, then the six G-buffer targets.
    static constexpr uint32_t kColorTarget = 0;
    static constexpr uint32_t kSecondColorTarget = 1;
    static constexpr uint32_t kComposedTarget = 2;
    static constexpr uint32_t kDepthTarget = 3;
    static constexpr uint32_t kGBufferTarget = 4;

    SceneView() = default;
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Sets the rectangle from the renderer's back buffer and keeps the
    // renderer that makes the targets.
    void Initialise(uint32_t index, SceneRenderer* renderer, bool deferred);

    // Deactivates the active camera (when it still exists), then activates
    // the new one (when it exists).
    void SetCamera(const tpk::ut::WeakPtr<SceneCamera>& camera);
    // Activates the camera after the active one in the list, wrapping.
    void SwitchToNextCamera();
    void AddCamera(const tpk::ut::SmartPtr<SceneCamera>& camera);
    // Builds targets at the requested size while cameras are registered;
    // releases them once none are. An empty rectangle has no targets.
    void UpdateRenderTargets();
    void ReleaseRenderTargets();
    // Drops every camera and the targets (scene end).
    void Reset();

    // Fills a plan for this view with `cascades` shadow cascades (1 or 2);
    // false when there is nothing to draw.
    bool BuildDrawPlan(ViewDrawPlan& plan, const tpk::mt::Vector& sun, bool shadows, uint32_t cascades,
                       int32_t sceneType, const PostProcessParams* post);
    // The eight frustum corners of the inspection modes.
    static void ComputeFrustumCorners(tpk::mt::Vector corners[8], const tpk::mt::Matrix& view,
                                      const tpk::mt::Matrix& sliceProjection);

    // The back buffer's size as the renderer holds it; 0 x 0 without one.
    void GetScreenSize(int32_t& width, int32_t& height) const;

    int32_t mode = 0;
    ViewRect requested;

    tpk::ut::SmartPtr<SceneCamera> LockActive() const { return m_active.Lock(); }
    const std::vector<tpk::ut::SmartPtr<SceneCamera>>& Cameras() const { return m_cameras; }
    const ViewRect& Current() const { return m_current; }
    const tpk::ut::SmartPtr<RenderTargetSet>& Targets() const { return m_targets; }
    uint32_t BuiltMarker() const { return m_builtMarker; }
    bool IsDeferred() const { return m_deferred; }
    void SetDeferred(bool deferred) { m_deferred = deferred; }

private:
    uint32_t m_index = 0;
    SceneRenderer* m_renderer = nullptr;
    tpk::ut::WeakPtr<SceneCamera> m_active;
    std::vector<tpk::ut::SmartPtr<SceneCamera>> m_cameras;
    uint32_t m_builtMarker = 0;
    bool m_deferred = true;
    ViewRect m_current;
    int32_t m_targetWidth = 0, m_targetHeight = 0;
    tpk::ut::SmartPtr<RenderTargetSet> m_targets;
};

}  // namespace xgs::game
