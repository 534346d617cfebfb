#pragma once
// The bases of the soldier HUD's widgets and the helpers they share.
//
// A widget (xgs::game::Hud) lives in the widget list of the camera that
// watches its soldier: the list holds the only strong handle, so a widget
// lasts as long as its camera. The scene system calls OnUpdate once per
// fixed step right after the camera's own update (main thread) and Draw
// once per rendered frame (render thread) with the camera's viewport
// rectangle, after the camera's own overlay. Every widget works relative to
// that rectangle, so one widget serves one player, two players side by side
// and online play.
//
// HudBase adds the owner camera, a world matrix (written before drawing) and
// the draw mode:
// - 1 Screen: pixels of the viewport, origin top left, y down, depth 0..1;
// - 2 Perspective: models in front of a fixed camera (vertical field of
//   view 1.0 radian, near 0.01, far 4000) whose view flips y, so the
//   widget's +x runs right and +y down on screen; ScreenToHud finds where a
//   pixel and a depth (such as -600) lie in that space. Text in this mode is
//   rasterised at the window's scale (height x 2 / 720).
//
// Threads: a widget reads its soldier in OnUpdate (main thread) and keeps
// what Draw needs; Draw (render thread) uses only what the widget kept. The
// frame loop waits for the frame's draws before the next step, so the two
// never overlap and widgets take no lock. A widget keeps a weak handle to
// its soldier (HudSoldierLink) and reads it only while the soldier lives;
// when it is gone the widget draws nothing and stays in the list. Units:
// pixels of the viewport in mode 1, the widget's 3-D units in mode 2.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "framework/scene/Hud.h"
#include "framework/scene/SceneObject.h"
#include "ui/hud/HudLabels.h"

class SoldierBase;

namespace xgl::gs {
class Context;
}

// The owning camera's viewport rectangle in pixels.
using HudViewport = xgs::game::ViewRect;

enum class HudDrawMode : int32_t { None = 0, Screen = 1, Perspective = 2 };

// The record of every widget that watches a soldier.
struct HudSoldierInitParam : xgs::game::Hud::InitParamBase {
    SoldierBase* soldier = nullptr;
};

// A weak handle to a widget's soldier and the raw pointer beside it; the
// pointer is used only while the handle lives.
class HudSoldierLink {
public:
    HudSoldierLink() = default;
    explicit HudSoldierLink(SoldierBase* soldier);
    // The soldier while it lives (`keep` holds it meanwhile), else null.
    SoldierBase* Lock(xgs::game::SceneObjectHandle& keep) const;
    bool IsAlive() const { return m_soldier && m_handle.StrongCount() > 0; }

private:
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_handle;
    SoldierBase* m_soldier = nullptr;
};

class HudBase : public xgs::game::Hud {
public:
    static constexpr float kFieldOfView = 1.0f;
    static constexpr float kNear = 0.01f;
    static constexpr float kFar = 4000.0f;

    explicit HudBase(const InitParamBase& param) : m_owner(param.owner) {}

    // Mode 1: the identity; otherwise the flip of y.
    virtual tpk::mt::Matrix GetViewMatrix(const HudViewport& viewport) const;
    // Mode 1: the viewport's pixels (y down, depth 0 to 1); otherwise the
    // perspective at the viewport's aspect.
    virtual tpk::mt::Matrix GetProjection(const HudViewport& viewport) const;

    // Render thread, before the widget draws: the current font's text
    // state reset (scale 1, no letter spacing, no outline, no wrap; pixel
    // scale window height x 2 / 720 in mode 2, else 1), the renderer's
    // camera from the world matrix, GetViewMatrix and GetProjection, and the
    // draw utility set to alpha blending, no culling, no depth writes; depth
    // testing off (the draw utility's overlay state in mode 1, the render
    // context's depth state in mode 2, where models draw).
    void SetupDrawState(xgl::gs::Context& context, const HudViewport& viewport) const;
    // The point of the widget's space (its world matrix left out) that shows
    // at the pixel (x, y) of the viewport with depth z; w = 1.
    tpk::mt::Vector ScreenToHud(const tpk::mt::Vector& point, const HudViewport& viewport) const;

    xgs::game::SceneCamera* GetOwner() const { return m_owner; }
    HudDrawMode GetDrawMode() const { return m_drawMode; }
    const tpk::mt::Matrix& GetWorld() const { return m_world; }

protected:
    void SetDrawMode(HudDrawMode mode) { m_drawMode = mode; }
    tpk::mt::Matrix& World() { return m_world; }

private:
    xgs::game::SceneCamera* m_owner = nullptr;  // not owned
    tpk::mt::Matrix m_world = tpk::mt::kIdentityMatrix;
    HudDrawMode m_drawMode = HudDrawMode::None;
};

// The base of the widgets shown in play with others (chat, status, the
// rescue prompt): draw mode 2, the soldier, and the label rectangles a
// widget's Draw collects (render thread; 16 reserved).
class MultiPlayHud_Base : public HudBase {
public:
    using InitParam = HudSoldierInitParam;
    explicit MultiPlayHud_Base(const InitParam& param);

protected:
    HudSoldierLink m_soldier;
    HudLabelRects m_labels;
};

// A world point (w taken as 1) as viewport pixels in x and y through the
// camera's view, its perspective (field of view, near and far, the aspect
// of the camera's own rectangle) and the viewport's pixel matrix; z and w as
// projected. A point behind the camera comes out mirrored (x, y, z negated);
// one in the camera's plane (w = 0) is returned as it was transformed.
tpk::mt::Vector HudProjectToScreen(const tpk::mt::Vector& world, const xgs::game::SceneCamera& camera,
                                   const HudViewport& viewport);
