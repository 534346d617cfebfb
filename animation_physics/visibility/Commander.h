#pragma once
// The view rendering commander: turns the occlusion library's reports about
// one view into its drawing. Visible objects go into three draw lists
// (occluders, opaque, translucent), each drawn pass by pass under fixed
// render-state presets; a main view is then lit by the deferred renderer,
// handed along the post-process chain of the callbacks and finished with its
// translucent objects, sorted far to near; a shadow view draws its casters
// into the bound shadow layer. The registered visibility callbacks and the
// looking camera's owner are called at fixed points.
//
// Owned by the occlusion system; everything runs on the render thread
// between Begin and the view-end report, with the render context Begin was
// given. The lists hold plain pointers to objects their owners keep alive.
#include <cstdint>
#include <vector>

#include "animation_physics/visibility/VisibilityRequest.h"
#include "platform/occlusion/Occlusion.h"

namespace xgl::gs {
class Context;
}

namespace xgs::umbra {

class Callback;
class Object;

class Commander final : public pal::occlusion::Commander {
public:
    // An occluder is drawn in the depth pass only above this share of the
    // view: radius / (distance x tan(field of view)).
    static constexpr float kOccluderSize = 1.0f / 128.0f;

    enum StatePreset : int32_t {
        kPresetQueries = 0,
        kPresetDepth = 1,  // occluders and shadow casters
        kPresetOpaque = 2,
        kPresetLines = 3,
        kPresetWire = 4,
    };

    // The view about to be processed: its setting, the context it draws
    // through and whether anything shows it. An unseen view runs its
    // passes, callbacks and lists as a seen one does, but each reported
    // object only keeps its books (Object::Account) instead of drawing.
    void Begin(xgl::gs::Context& context, const RenderSetting& setting, bool seen = true);
    void Command(Code code) override;

    static void ApplyStatePreset(xgl::gs::Context& context, const RenderSetting& setting, int32_t preset);

    // The current view's setting (its capture-taken matrices included).
    const RenderSetting& Setting() const { return m_setting; }
    bool IsDrawing() const { return m_context != nullptr; }
    // Whether the current view's objects draw (see Begin).
    bool IsSeen() const { return m_setting.seen != 0; }
    size_t OpaqueCount() const { return m_opaque.size(); }
    size_t TranslucentCount() const { return m_translucent.size(); }
    size_t OccluderCount() const { return m_occluders.size(); }

private:
    void ViewParameters();
    void VisibleObjects();
    void DrawPass();
    void DebugLine();
    void ViewEnd();
    void MainViewEnd();
    void LightAndCompose();
    void RunPostProcessChain();
    void Notify(void (Callback::*operation)(xgl::gs::Context&, const RenderSetting&));
    // Each object of the list in the pass: drawn, or only accounted for
    // (an unseen view, a pass left out).
    void RunPass(const std::vector<Object*>& objects, RenderPhase phase, bool draw);

    xgl::gs::Context* m_context = nullptr;
    std::vector<Object*> m_opaque;
    std::vector<Object*> m_translucent;
    std::vector<Object*> m_occluders;
    RenderSetting m_setting;
};

}  // namespace xgs::umbra
