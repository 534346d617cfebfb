#pragma once
// What the offscreen view-drawing tests share: a scene camera placed for one
// view, one frame of the scene read back as the view's finished picture, and
// the pixel where a camera projects a world point. Main thread, with the
// render thread of a started device (deferredtest::DeviceOn).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace sceneviewgl {

// A camera of `view` at `world` drawing into `rect`; the scene owns it.
inline xgs::game::SceneCamera* AddCamera(xgs::game::System& scene, uint32_t view, const xgs::game::ViewRect& rect,
                                         const tpk::mt::Matrix& world) {
    scene.GetView(view).requested = rect;
    xgs::game::SceneCamera::InitParamBase param;
    param.viewIndex = view;
    param.world = world;
    param.cell = scene.GetCell();
    auto* camera = new xgs::game::SceneCamera(param);
    scene.RegisterView(param.self);
    return camera;
}

// One frame of the scene; the finished picture of a view (RGBA8, rows top down).
inline std::vector<uint8_t> FramePicture(xgs::game::System& scene, uint32_t view) {
    scene.Step(1);
    xgl::gs::Device::Get().WaitIdle();
    std::vector<uint8_t> picture;
    const auto& targets = scene.GetView(view).Targets();
    EXPECT_TRUE(targets);
    if (!targets) return picture;
    const xgl::gs::TextureBase* finished = targets->Texture(xgs::game::SceneView::kComposedTarget);
    deferredtest::RunOnRenderThread([&](xgl::gs::Context& context) {
        picture = deferredtest::ReadBackResource(context, finished->Resource()->resource.Get(), finished->Width() * 4,
                                                 finished->Height());
    });
    return picture;
}

// The pixel of the camera's view where it projects a world point.
inline void Project(const xgs::game::SceneCamera& camera, const tpk::mt::Vector& p, int& x, int& y) {
    const xgs::game::ViewRect& rect = camera.GetRect();
    tpk::mt::Matrix projection, viewProjection;
    tpk::mt::Matrix::PerspectiveFovRH(projection, camera.fov, static_cast<float>(rect.width) / rect.height,
                                      camera.zNear, camera.zFar);
    tpk::mt::Matrix::Multiply(viewProjection, camera.GetViewMatrix(), projection);
    const tpk::mt::Vector clip = tpk::mt::Vector::Transform({p.x, p.y, p.z, 1.0f}, viewProjection);
    x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(rect.width));
    y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(rect.height));
}

}  // namespace sceneviewgl
