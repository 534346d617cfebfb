#pragma once
// The services the scene system calls but does not own: the scene's physics
// world, the occlusion library's cells, the renderer that draws the views and
// the timing list of the debug system. Each is a small interface whose base
// (or Null* class) does nothing, so the scene system runs without physics,
// occlusion or GPU; the subsystems that provide them register their own at
// start-up. Interfaces are called on the main thread unless they say so.
#include <cstdint>

#include <memory>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "platform/occlusion/Occlusion.h"

namespace xgl::gs {
class Context;
class TextureBase;
}

namespace xgs::game {

class SceneCamera;
struct ViewDrawPlan;

// Holder of the scene's physics world: created at BeginScene, stepped once per
// fixed step, emptied and released at EndScene. Main thread; the owner of the
// scene system keeps the holder alive while it is registered. Seconds.
class PhysicsWorldHooks {
public:
    virtual ~PhysicsWorldHooks() = default;
    virtual bool CreateWorld() = 0;
    virtual bool HasWorld() const = 0;
    // One step of the world (the caller waits until it is done).
    virtual void StepWorld(float seconds) = 0;
    // Removes every phantom, then every body but the world's own fixed body.
    virtual void EmptyWorld() = 0;
    virtual void ReleaseWorld() = 0;
    // Gives back the per-thread memory used by the steps of one frame.
    virtual void ReleaseStepMemory() {}
};

// A world with nothing in it: it exists between CreateWorld and ReleaseWorld
// and its steps do nothing. The scene system's default.
class NullPhysicsWorld final : public PhysicsWorldHooks {
public:
    bool CreateWorld() override {
        m_exists = true;
        return true;
    }
    bool HasWorld() const override { return m_exists; }
    void StepWorld(float) override {}
    void EmptyWorld() override {}
    void ReleaseWorld() override { m_exists = false; }

private:
    bool m_exists = false;
};

// One cell of the occlusion library: the space a scene's objects and cameras
// are put in. Shared by the scene system and its cameras; any thread may drop
// a handle.
class OcclusionCell {
public:
    virtual ~OcclusionCell() = default;
    // The library's cell the scene's drawables and cameras are put in.
    std::shared_ptr<pal::occlusion::Cell> library = pal::occlusion::Cell::Create();
};

// The occlusion library as the scene system sees it. The base makes the
// library's cells and keeps no lists.
class OcclusionHooks {
public:
    virtual ~OcclusionHooks() = default;
    virtual tpk::ut::SmartPtr<OcclusionCell> CreateCell() { return tpk::ut::MakeShared<OcclusionCell>(); }
    // Empties the per-scene lists of the occlusion system (at EndScene).
    virtual void ClearSceneLists() {}
};

// One timed section of the scene step, in performance-counter ticks.
struct ProfileSample {
    uint64_t start = 0;
    const char* label = nullptr;
    uint64_t readingCost = 0;  // the cost of one counter reading
    uint64_t duration = 0;
};

// The debug system's timing list. Main thread.
class ProfileSink {
public:
    virtual ~ProfileSink() = default;
    virtual void AddSample(const ProfileSample& sample) = 0;
};

// One timed section, reported to the sink (when there is one) as it ends.
class ProfileScope {
public:
    ProfileScope(ProfileSink* sink, const char* label);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    ProfileSink* m_sink;
    const char* m_label;
    uint64_t m_start = 0;
    uint64_t m_cost = 0;
};

// Formats of the view targets. Depth32 is a typeless 32-bit texture read as a
// 32-bit float and written through a 32-bit float depth view.
enum class TargetFormat : uint8_t { RGBA16Float, RGBA8Unorm, Depth32, R11G11B10Float };

// Bind bits of a view target.
constexpr uint8_t kBindShaderResource = 0x1;
constexpr uint8_t kBindRenderTarget = 0x2;
constexpr uint8_t kBindUnorderedAccess = 0x4;
constexpr uint8_t kBindDepth = 0x8;

struct TargetDesc {
    TargetFormat format = TargetFormat::RGBA16Float;
    uint8_t binds = 0;
};

// The render targets of one view: what was asked for, in creation order (two
// colour targets, the third colour target, the depth target, then the six
// G-buffer targets when deferred). A renderer derives from it to hold its GPU
// resources. Made and released on the main thread; the render thread reads it
// through the handles of queued commands. Sizes in pixels.
class RenderTargetSet {
public:
    static constexpr uint32_t kMaxTargets = 10;
    virtual ~RenderTargetSet() = default;
    // The GPU texture of target `index` (in creation order), or null when the
    // renderer keeps records only or the target was not made.
    virtual const xgl::gs::TextureBase* Texture(uint32_t index) const {
        (void)index;
        return nullptr;
    }
    TargetDesc descs[kMaxTargets];
    uint32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A viewport in pixels with its depth range.
struct Viewport {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, minDepth = 0.0f, maxDepth = 1.0f;
};

// The render thread's drawing context as the camera overlays use it: the
// current viewport and the screen values of letterboxing. Render thread only.
class OverlayContext {
public:
    virtual ~OverlayContext() = default;
    virtual Viewport GetViewport() const = 0;
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual bool IsLetterboxed() const { return false; }
    virtual float LetterboxLeft() const { return 0.0f; }
    virtual float LetterboxTop() const { return 0.0f; }
    // Logical screen size and back-buffer size, for the scale between them.
    virtual float LogicalWidth() const { return 1.0f; }
    virtual float LogicalHeight() const { return 1.0f; }
    virtual float BackBufferWidth() const { return 1.0f; }
    virtual float BackBufferHeight() const { return 1.0f; }
    // The render context the draws go to; null where nothing is drawn.
    virtual xgl::gs::Context* GpuContext() const { return nullptr; }
};

// The renderer behind the scene views. The base keeps target records only and
// draws nothing; the graphics side registers one that queues the work on the
// render thread. Main thread, except where stated.
class SceneRenderer {
public:
    virtual ~SceneRenderer() = default;
    // Hands the command ring's pending entries to the render thread.
    virtual void PublishCommands() {}
    // Returns once the render thread has executed everything queued so far.
    virtual void WaitIdle() {}
    // Queues setting (on) or clearing the deferred renderer's scene flags.
    virtual void SetSceneFlags(uint32_t, bool) {}
    // The default size of a view (the device's back buffer), in pixels.
    virtual void GetBackBufferSize(int32_t& width, int32_t& height) const {
        width = 0;
        height = 0;
    }
    // Makes one view's targets; an empty handle when they could not be made.
    virtual tpk::ut::SmartPtr<RenderTargetSet> CreateTargets(const TargetDesc* descs, uint32_t count, int32_t width,
                                                             int32_t height);
    // Releases a view's targets through the device's deferred release.
    virtual void ReleaseTargets(tpk::ut::SmartPtr<RenderTargetSet>& targets) { targets.Reset(); }
    // The shadow-map array: two layers of 2048 x 2048, 32-bit depth (of
    // 1024 where one cascade is drawn).
    virtual void CreateShadowMaps() {}
    // The shadow cascades a view draws: 2, or 1 spanning both's range.
    virtual uint32_t ShadowCascades() const { return 2; }
    // The share of a side of a view's rectangle its targets take (1, or
    // less where each pixel costs too much), read whenever a view's targets
    // are made; the finished picture is scaled up onto the rectangle when
    // the views are composed.
    virtual float ViewScale() const { return 1.0f; }
    // The one-float adaptation buffer of a view (value 0.5).
    virtual void CreateAdaptationBuffer(uint32_t) {}
    virtual void ResetAdaptationBuffer(uint32_t) {}
    virtual void ReleaseAdaptationBuffer(uint32_t) {}
    // Queues one view's drawing as the plan describes it.
    virtual void DrawView(const ViewDrawPlan&) {}
    // Queues a command that runs the camera's DrawOverlay on the render thread.
    virtual void QueueOverlay(const tpk::ut::SmartPtr<SceneCamera>&) {}
    // Render thread: the visibility pass entered a view with these matrices.
    virtual void OnViewChanged(const tpk::mt::Matrix&, const tpk::mt::Matrix&) {}
    // The picture the main view drew last, kept when its scene ends: the
    // renderer holds its targets (dropping the ones it held before) until
    // DropLastPicture. The base releases them at once and keeps none.
    virtual void KeepLastPicture(tpk::ut::SmartPtr<RenderTargetSet>& targets) { ReleaseTargets(targets); }
    // The kept picture's target of that index (in creation order); null
    // when none is kept.
    virtual const xgl::gs::TextureBase* LastPicture(uint32_t target) const {
        (void)target;
        return nullptr;
    }
    virtual void DropLastPicture() {}
};

// How many screens want an ended scene's last picture behind them (the
// mission-end banners and the result): while any does the frame shows it in
// place of the empty view. Main thread.
void WantLastPicture(bool want);
int32_t LastPictureWanted();

}  // namespace xgs::game
