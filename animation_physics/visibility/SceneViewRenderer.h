#pragma once
// The renderer of the scene's views: for each view the scene step queues, it
// draws the camera's two shadow cascades into the deferred renderer's
// shadow-map layers, then the main view into the view's targets through the
// occlusion system (G-buffer, lighting, post-process chain, translucents),
// the frustum lines of the inspection modes, and the view's post-process
// pass into its finished picture. It also hands the scene's default
// visibility callback the views' matrices.
//
// Made by the framework's set-up in place of the device renderer (see
// Install) and owned by the framework; main thread, except the callback,
// which the occlusion system calls on the render thread.
#include <cstdint>

#include "animation_physics/visibility/System.h"
#include "framework/scene/SceneDeviceRenderer.h"

namespace xgs::debug {
class System;
}

namespace xgs::umbra {

class SceneViewRenderer final : public game::DeviceSceneRenderer {
public:
    explicit SceneViewRenderer(xgl::gs::Device& device);
    ~SceneViewRenderer() override;

    void DrawView(const game::ViewDrawPlan& plan) override;

private:
    // Hands each view's matrices to the scene's default visibility callback.
    class SceneCallback final : public Callback {
    public:
        void OnViewChanged(xgl::gs::Context& context, const RenderSetting& setting) override;
    };

    void QueueFrustumLines(const tpk::mt::Vector (&corners)[8]);

    SceneCallback m_sceneCallback;
};

// The console's switches of the occlusion system and library: "umbra_wire"
// and "umbra" (with a value, or toggled without one) and "umbra_db" (a debug
// flag by its index 0 to 3, toggled, or set from a second value).
void RegisterConsoleCommands(debug::System& system);

// Plugs the occlusion system, this renderer and the console commands into
// the framework's set-up (before it runs); Uninstall takes them out.
void Install();
void Uninstall();

}  // namespace xgs::umbra
