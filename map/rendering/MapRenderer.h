#pragma once
// The map renderer: draws everything of the loaded map that is no scene
// object of its own. It is one visibility callback of the occlusion system:
// at fixed points of every view it opens the model queue (pass begin) and
// draws what the visible map objects queued meanwhile (pass end), and in
// the post-process chain of a lit main view it runs the screen-space sun
// and sky pass when the map's environment has a sky texture. It owns the
// map's draw utility, whose state it resets at the start of every view. It
// decides no visibility.
//
// One per map manager, made in the manager's constructor with the manager
// as owner. The loading steps (CreateRenderers, ReleaseRenderers, Register,
// Unregister) run on the main thread or the loading thread; the callback
// operations on the render thread, each taking its own strong handle of the
// model renderer under the lock, so that a handle replaced by a load never
// frees the model renderer under a draw. Pixels and texels for the post
// pass; world units elsewhere.
#include <cstdint>
#include <mutex>

#include "animation_physics/visibility/System.h"
#include "base/handles/SmartPtr.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Shader.h"
#include "map/loading/MapModelRenderer.h"
#include "map/rendering/MapDrawUtility.h"
#include "platform/os/Os.h"

namespace map {

class GrassRenderer;
class LeafRenderer;
class MapEnvironment;
class MapMgr;

class MapRenderer final : public xgs::umbra::Callback {
public:
    using ModelRenderer = map::ModelRenderer;

    // The screen-space sun and sky pass: one compute shader over the whole
    // image, from the post-process chain's current image into the other.
    class PostPass {
    public:
        static constexpr uint32_t kGroupSize = 16;
        static constexpr float kSunDistance = 1000.0f;

        // The shader's constant block, in the order it reads it.
        struct Constants {
            float sunMask[4];       // "SunMaskAlpha", 0, 0, 0
            float sizes[4];         // halo size twice, sun size twice (pixels)
            float sunColor[4];
            float haloColor[4];
            float skyColor[4];      // sky texture colour r, g, b and the record's fourth
            float sunScreen[4];     // x, y (pixels), clip-space z, 1
            float sunFacing[4];     // facing, sun direction y and z, the sun position's w
            float projection[4];    // 1 / projection[1][1], 0, 0, 0
            float inverseView[3][4];  // columns 0-2 of the inverse view matrix
        };
        static_assert(sizeof(Constants) == 176);

        PostPass() = default;
        PostPass(const PostPass&) = delete;
        PostPass& operator=(const PostPass&) = delete;
        ~PostPass() = default;

        // The compute shader (built in), the constant buffer and the clamp
        // sampler; false (with a trace line) when the device refuses one.
        bool Create(xgl::gs::Device& device);
        bool IsCreated() const { return m_shader.Native() != nullptr; }
        // Dispatches the pass when the manager's environment has a loaded
        // "SkyTexture" and something shows the view; true when it did, and
        // the caller then swaps the two images.
        bool Run(xgl::gs::Context& context, const xgs::umbra::RenderSetting& view, MapMgr* manager,
                 const xgl::gs::TextureBase& source, const xgl::gs::TextureBase& destination);
        // The same with the environment given (the handle keeps it alive
        // while the pass runs).
        bool Run(xgl::gs::Context& context, const xgs::umbra::RenderSetting& view,
                 const tpk::ut::SmartPtr<MapEnvironment>& environment, const xgl::gs::TextureBase& source,
                 const xgl::gs::TextureBase& destination);
        // The pass itself; false when nothing was dispatched (no image size,
        // no writable destination, no shader).
        bool Dispatch(xgl::gs::Context& context, const xgs::umbra::RenderSetting& view,
                      const tpk::ut::SmartPtr<MapEnvironment>& environment, const xgl::gs::TextureBase& source,
                      const xgl::gs::TextureBase& destination);
        // The block for an image of width x height seen through the view.
        static void FillConstants(const MapEnvironment& environment, const xgs::umbra::RenderSetting& view,
                                  uint32_t width, uint32_t height, Constants& out);
        static uint32_t Groups(uint32_t pixels) { return (pixels + kGroupSize - 1) >> 4; }
        // The shader's text (the GL tests run it against a reference).
        static const char* ShaderText();

    private:
        xgl::gs::ComputeShader m_shader;
        xgl::gs::ConstantBuffer m_constants;
        xgl::gs::SamplerState m_sampler;
    };

    explicit MapRenderer(MapMgr* owner);
    ~MapRenderer() override;
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    // A new model renderer, replacing (and so releasing) the earlier one.
    void CreateRenderers();
    // Drops the model renderer.
    void ReleaseRenderers();
    // Puts the renderer once into the occlusion system's callback list (the
    // post pass made first when the device is there).
    void Register();
    // Takes it out again; true when it was in (the caller then waits for
    // the render thread to go idle).
    bool Unregister();
    bool IsRegistered() const { return m_registered != 0; }

    // The current model renderer, empty while no map is loaded.
    tpk::ut::SmartPtr<ModelRenderer> Models() const;
    // The map's grass (tables, GPU copies, per-frame lists), made with the
    // model renderer; empty while no map is loaded.
    tpk::ut::SmartPtr<GrassRenderer> GetGrass() const;
    // The current leaf and billboard renderer, empty while no map is loaded.
    tpk::ut::SmartPtr<LeafRenderer> Leaves() const;
    PostPass& GetPostPass() { return m_postPass; }
    // The map's immediate-draw service (cables, grass, leaves, billboards);
    // its state starts over with every view.
    DrawUtility& GetDrawUtility() { return m_drawUtility; }

    // The visibility callback.
    void OnViewChanged(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnOccluderPassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnOccluderPassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnOpaquePassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnOpaquePassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnPostProcess(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting,
                       xgs::umbra::PostProcessChain& chain) override;
    void OnTranslucentPassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnTranslucentPassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnShadowPassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;
    void OnShadowPassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) override;

private:
    // The post pass and the draw utility, once the device (and for the
    // utility the deferred render system) are there; main thread.
    void CreateDeviceParts();
    void OpenQueue();
    void DrawQueue(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting, int32_t phase);
    void DrawLeaves(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting, int32_t phase);

    PostPass m_postPass;
    DrawUtility m_drawUtility;
    tpk::ut::SmartPtr<ModelRenderer> m_models;
    tpk::ut::SmartPtr<GrassRenderer> m_grass;
    tpk::ut::SmartPtr<LeafRenderer> m_leaves;
    MapMgr* m_owner;
    uint8_t m_registered = 0;
    mutable pal::os::CriticalSection m_lock;
};

}  // namespace map
