#pragma once
// The occlusion system: the process-wide wrapper of the occlusion library.
// It holds the commander through which the library's reports come back, the
// one box model every occlusion object is made from, the wire and occlusion
// switches, and the list of visibility callbacks through which the rest of
// the program takes part in drawing a view. Its two request operations
// resolve a camera's visibility on the main thread and queue the view's
// processing, which draws it, on the render thread in ring order with every
// other drawing command.
//
// One instance (a singleton made by the framework's set-up, deleted at its
// teardown). The callback list and the switches change on the main thread
// while no view is drawn; the callbacks are called on the render thread.
// The callbacks are not owned; each registrant removes itself. The
// skip-unseen switch may change on any thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "animation_physics/visibility/VisibilityRequest.h"
#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "platform/occlusion/Occlusion.h"

namespace xgl::gs {
class Context;
}

namespace xgs::umbra {

class Commander;

// The steps of the post-process chain of a main view: a callback that
// writes the next image into `destination` sets `swap`, and the commander
// then exchanges source and destination. `spare` is the renderer's second
// target.
struct PostProcessChain {
    bool swap = false;
    xgl::gs::TextureBase source;
    xgl::gs::TextureBase destination;
    xgl::gs::TextureBase spare;
};

// The hooks of a view's drawing, called on the render thread in this order
// of a main view: OnVisibilityBegin, OnViewChanged, OnOccluderPassBegin and
// End, OnOpaquePassBegin and End, OnLightingDone, OnPostProcess,
// OnTranslucentPassBegin and End, OnViewEnd; a shadow view calls
// OnVisibilityBegin, OnViewChanged and OnShadowPassBegin and End. Every
// operation does nothing by default.
class Callback {
public:
    virtual ~Callback() = default;
    virtual void OnVisibilityBegin(const game::OcclusionCameraRecord&) {}
    virtual void OnViewChanged(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnOccluderPassBegin(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnOccluderPassEnd(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnOpaquePassBegin(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnOpaquePassEnd(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnLightingDone(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnPostProcess(xgl::gs::Context&, const RenderSetting&, PostProcessChain&) {}
    virtual void OnTranslucentPassBegin(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnTranslucentPassEnd(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnShadowPassBegin(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnShadowPassEnd(xgl::gs::Context&, const RenderSetting&) {}
    virtual void OnViewEnd(xgl::gs::Context&, const RenderSetting&) {}
};

class System : public tpk::ut::Singleton<System> {
public:
    using CallbackOperation = void (Callback::*)(xgl::gs::Context&, const RenderSetting&);

    // Camera property values the request removes: 2 while the occlusion
    // switch is off, 8 while the view is zoomed by more than 0.1 %.
    static constexpr uint32_t kOcclusionProperty = 2;
    static constexpr uint32_t kZoomSensitiveProperty = 8;
    static constexpr float kZoomTolerance = 0.001f;
    static constexpr uint32_t kReservedCallbacks = 16;

    System();
    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    void AddCallback(Callback* callback);
    // The first entry equal to it goes, the later ones move down; an
    // absent one changes nothing.
    void RemoveCallback(Callback* callback);
    const tpk::ut::Buffer<Callback*>& Callbacks() const { return m_callbacks; }
    // Render thread: the operation of every callback, in registration order.
    void NotifyCallbacks(CallbackOperation operation, xgl::gs::Context& context, const RenderSetting& setting);

    // Main thread: resolve the camera, then queue its drawing as a main
    // view (pass 0) or a shadow view (pass 1).
    void ProcessView(const VisibilityRequest& request);
    void ProcessSecondaryView(const VisibilityRequest& request);

    bool GetWire() const { return m_wire != 0; }
    void SetWire(bool on) { m_wire = on ? 1 : 0; }
    bool GetOcclusion() const { return m_occlusion != 0; }
    void SetOcclusion(bool on) { m_occlusion = on ? 1 : 0; }
    // Whether a view nothing shows keeps only its books (on by default): on
    // a backend that draws nothing (the null one) and while nobody logs its
    // calls, the reported objects account for their passes instead of
    // drawing (Object::Account); the callbacks and the passes' own work run
    // as ever. Off, every view draws.
    bool GetSkipUnseen() const { return m_skipUnseen.load(std::memory_order_relaxed); }
    void SetSkipUnseen(bool on) { m_skipUnseen.store(on, std::memory_order_relaxed); }
    // Render thread: whether the view about to be processed is seen, by the
    // switch above and the device's backend as they are now.
    bool ViewIsSeen() const;

    const std::shared_ptr<const pal::occlusion::Model>& SharedModel() const { return m_model; }
    Commander& GetCommander() const { return *m_commander; }

private:
    void Request(const VisibilityRequest& request, int32_t pass);

    std::unique_ptr<Commander> m_commander;
    tpk::ut::Buffer<Callback*> m_callbacks;
    uint8_t m_wire = 0;
    uint8_t m_occlusion = 1;
    std::atomic<bool> m_skipUnseen{true};
    std::shared_ptr<const pal::occlusion::Model> m_model;
};

}  // namespace xgs::umbra
