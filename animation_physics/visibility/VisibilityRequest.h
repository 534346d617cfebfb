#pragma once
// The records of one view's visibility request: what the scene step asks the
// occlusion system to draw (VisibilityRequest, filled on the main thread) and
// the render setting every pass, callback and drawable receives while the
// view is drawn on the render thread (RenderSetting, a copy per request).
// Plain values; a copy adds references to the carried target. Matrices hold
// row vectors; distances in world units; angles in radians.
#include <cstdint>

#include "base/math/Matrix.h"
#include "graphics/device/Texture.h"

namespace xgs::game {
struct FrameLightList;
struct OcclusionCameraRecord;
}  // namespace xgs::game

namespace xgs::umbra {

// Object::Render's pass: the occluder depth pass, the opaque and the
// translucent pass of a main view, the caster pass of a shadow view.
enum RenderPhase : int32_t { kPhaseOccluder = 0, kPhaseOpaque = 1, kPhaseTranslucent = 2, kPhaseShadow = 3 };

// One shadow cascade as the lighting of a main view reads it.
struct ShadowBlock {
    tpk::mt::Matrix lightView = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix lightProjection = tpk::mt::kIdentityMatrix;
    float farEnd = 0.0f;
};

struct RenderSetting {
    enum Pass : int32_t { kMainView = 0, kShadowView = 1 };
    int32_t pass = kMainView;
    // Both records are the queued request's own copies, taken on the main
    // thread when the view was queued; valid while the view is drawn.
    const game::OcclusionCameraRecord* occlusionCamera = nullptr;
    // The record of the scene camera that looks: its position and owner.
    const game::OcclusionCameraRecord* mainCamera = nullptr;
    float zoomRatio = 1.0f;
    float fov = 1.0f;
    tpk::mt::Matrix view = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix projection = tpk::mt::kIdentityMatrix;
    // 1: depth compares greater-or-equal and clears to 0.
    uint8_t depthMode = 0;
    // 1: the view is drawn into the G-buffer and lit.
    uint8_t deferred = 0;
    // 1: opaque objects are drawn as wireframe.
    uint8_t wire = 0;
    // 1: view and projection come from the occlusion library's report.
    uint8_t capture = 1;
    // 0: nothing shows the view (Commander::Begin): what only draws may
    // leave it out.
    uint8_t seen = 1;
    game::FrameLightList* lightList = nullptr;
    // The light list's scene-type value: 0 shadows drawn, 1 composed without
    // shadow blocks and the per-view constants uploaded before translucents.
    int32_t sceneType = 0;
    ShadowBlock shadows[2];
    // Where the post-process chain of a main view ends.
    xgl::gs::TextureBase target;
};

struct VisibilityRequest {
    // The occlusion camera that looks this time (the camera's own, or a
    // cascade's); resolved and queued by the request.
    game::OcclusionCameraRecord* occlusionCamera = nullptr;
    const game::OcclusionCameraRecord* mainCamera = nullptr;
    float zoomRatio = 1.0f;
    float fov = 1.0f;
    uint8_t depthMode = 0;
    uint8_t deferred = 0;
    uint8_t capture = 1;
    tpk::mt::Matrix view = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix projection = tpk::mt::kIdentityMatrix;
    game::FrameLightList* lightList = nullptr;
    int32_t sceneType = 0;
    ShadowBlock shadows[2];
    xgl::gs::TextureBase target;
};

}  // namespace xgs::umbra
