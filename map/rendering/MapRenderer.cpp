/*
 * Ties the map's model, grass and leaf renderers to the passes of each view and swaps them when a
 * map is loaded or released. The callbacks reach the current renderers under m_lock, so with no
 * map loaded those parts simply draw nothing. A pass begin opens the model queue and the matching
 * end draws it with that pass's phase; the translucent pass draws once more from the queue the
 * opaque pass filled. CreateRenderers has to run before Register, since Register uploads the
 * tables to whichever leaf renderer exists at that moment.
 */
#include "map/rendering/MapRenderer.h"

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"
#include "map/loading/MapMgr.h"
#include "map/rendering/GrassRenderer.h"
#include "map/rendering/LeafRenderer.h"

namespace map {

MapRenderer::MapRenderer(MapMgr* owner) : m_owner(owner) { CreateDeviceParts(); }

void MapRenderer::CreateDeviceParts() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // Reached from the constructor and again from Register: a call before the device exists or off
    // the main thread does nothing, and the check on each part lets a later call make just what is
    // still absent.
    if (!device.IsCreated() || !device.IsMainThread()) return;
    if (!m_postPass.IsCreated()) m_postPass.Create(device);
    if (!m_drawUtility.Get() && xgl::ren::DeferredRenderSystem::Get()) m_drawUtility.Create(device);
}

MapRenderer::~MapRenderer() {
    // The callback list holds a bare pointer to this object, so the entry has to go before the
    // members do.
    Unregister();
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    m_leaves.Reset();
    m_models.Reset();
    m_grass.Reset();
}

void MapRenderer::CreateRenderers() {
    // Built before the lock is taken, so that a getter on the render thread waits for three handle
    // assignments and not for construction.
    auto models = tpk::ut::MakeShared<ModelRenderer>();
    auto grass = tpk::ut::MakeShared<GrassRenderer>();
    auto leaves = tpk::ut::MakeShared<LeafRenderer>(m_owner, &m_drawUtility);
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    m_models = models;
    m_grass = grass;
    m_leaves = leaves;
}

void MapRenderer::ReleaseRenderers() {
    // These outlive the locked scope below: where one is the last handle, its renderer is
    // destroyed after m_lock is free again.
    tpk::ut::SmartPtr<ModelRenderer> old;
    tpk::ut::SmartPtr<GrassRenderer> oldGrass;
    tpk::ut::SmartPtr<LeafRenderer> oldLeaves;
    {
        std::lock_guard<pal::os::CriticalSection> lock(m_lock);
        old = m_models;
        oldGrass = m_grass;
        oldLeaves = m_leaves;
        m_models.Reset();
        m_grass.Reset();
        m_leaves.Reset();
    }
    // A draw still holding its own handle lets the renderer go afterwards.
}

tpk::ut::SmartPtr<ModelRenderer> MapRenderer::Models() const {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    return m_models;
}

tpk::ut::SmartPtr<GrassRenderer> MapRenderer::GetGrass() const {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    return m_grass;
}

tpk::ut::SmartPtr<LeafRenderer> MapRenderer::Leaves() const {
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    return m_leaves;
}

void MapRenderer::Register() {
    if (m_registered) return;
    CreateDeviceParts();
    // The leaf tables go to the GPU once the load has registered every tree.
    if (const tpk::ut::SmartPtr<LeafRenderer> leaves = Leaves())
        leaves->Upload(m_owner && m_owner->Resources() ? &m_owner->Resources()->VariationTables() : nullptr);
    // Without a system m_registered stays 0, so a later call goes through the whole sequence
    // again, leaf upload included.
    xgs::umbra::System* system = xgs::umbra::System::GetInstance();
    if (!system) return;
    system->AddCallback(this);
    m_registered = 1;
}

bool MapRenderer::Unregister() {
    if (!m_registered) return false;
    if (xgs::umbra::System* system = xgs::umbra::System::GetInstance()) system->RemoveCallback(this);
    // Cleared even when the system is already gone, so that a later Register can enter the object
    // anew.
    m_registered = 0;
    return true;
}

void MapRenderer::OpenQueue() {
    if (tpk::ut::SmartPtr<ModelRenderer> models = Models()) models->Queue().Open();
}

void MapRenderer::DrawQueue(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting, int32_t phase) {
    // The local handle keeps the renderer alive through the draw even if ReleaseRenderers runs
    // meanwhile.
    if (tpk::ut::SmartPtr<ModelRenderer> models = Models())
        models->Queue().internal_Render(context, models->GetEnv(), phase, setting);
}

void MapRenderer::DrawLeaves(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting, int32_t phase) {
    if (tpk::ut::SmartPtr<LeafRenderer> leaves = Leaves()) leaves->Draw(context, phase, setting);
}

void MapRenderer::OnViewChanged(xgl::gs::Context&, const xgs::umbra::RenderSetting&) { m_drawUtility.ResetState(); }

void MapRenderer::OnOccluderPassBegin(xgl::gs::Context&, const xgs::umbra::RenderSetting&) {
    OpenQueue();
    // The grass blocks hand their items over in this pass; the distances
    // they are drawn with follow the environment of the frame.
    tpk::ut::SmartPtr<GrassRenderer> grass = GetGrass();
    const tpk::ut::SmartPtr<MapEnvironment> environment = m_owner ? m_owner->GetEnvironment() : nullptr;
    // With no environment the grass keeps the distances it had before.
    if (grass && environment) {
        grass->cullingDistance = environment->fixedValueC;
        // With fixedValueC 200 and fixedValueB 0.75, the culling distance is 200 and the fade-out
        // distance 150.
        grass->fadeoutDistance = environment->fixedValueC * environment->fixedValueB;
    }
}

void MapRenderer::OnOccluderPassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) {
    DrawLeaves(context, setting, xgs::umbra::kPhaseOccluder);
    DrawQueue(context, setting, xgs::umbra::kPhaseOccluder);
}

void MapRenderer::OnOpaquePassBegin(xgl::gs::Context&, const xgs::umbra::RenderSetting&) { OpenQueue(); }

void MapRenderer::OnOpaquePassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) {
    DrawLeaves(context, setting, xgs::umbra::kPhaseOpaque);
    DrawQueue(context, setting, xgs::umbra::kPhaseOpaque);
    if (tpk::ut::SmartPtr<GrassRenderer> grass = GetGrass()) {
        const tpk::ut::SmartPtr<MapEnvironment> environment = m_owner ? m_owner->GetEnvironment() : nullptr;
        // A draw utility that was not made goes in as null, and a missing owner or environment as
        // 0, so Draw and EndFrame both run whenever there is grass. The relaxed load reads one
        // lone float and orders no other data.
        grass->Engine().Draw(context, m_drawUtility.Get() ? &m_drawUtility : nullptr, m_owner ? m_owner->windPhase.load(std::memory_order_relaxed) : 0.0f,
                             environment ? environment->wind : 0.0f);
        grass->Engine().EndFrame();
    }
}

void MapRenderer::OnPostProcess(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting,
                                xgs::umbra::PostProcessChain& chain) {
    chain.swap = m_postPass.Run(context, setting, m_owner, chain.source, chain.destination);
}

void MapRenderer::OnTranslucentPassBegin(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) {
    // The translucent parts of what the opaque pass queued; not reopened.
    DrawQueue(context, setting, xgs::umbra::kPhaseTranslucent);
}

void MapRenderer::OnTranslucentPassEnd(xgl::gs::Context&, const xgs::umbra::RenderSetting&) {
    // Leaves end their frame here, not after the opaque draw as grass does, so the occluder and
    // opaque draws of a view fall into one leaf frame.
    if (tpk::ut::SmartPtr<LeafRenderer> leaves = Leaves()) leaves->EndFrame();
}

void MapRenderer::OnShadowPassBegin(xgl::gs::Context&, const xgs::umbra::RenderSetting&) { OpenQueue(); }

void MapRenderer::OnShadowPassEnd(xgl::gs::Context& context, const xgs::umbra::RenderSetting& setting) {
    DrawLeaves(context, setting, xgs::umbra::kPhaseShadow);
    DrawQueue(context, setting, xgs::umbra::kPhaseShadow);
    // A shadow view hands no grass over; whatever a main view left goes.
    std::lock_guard<pal::os::CriticalSection> lock(m_lock);
    // Works on the members under the lock instead of on copied handles, so a load that swaps the
    // renderers waits until both calls return. The draws above come before the lock because they
    // take it themselves.
    if (m_grass) m_grass->Engine().EndFrame();
    if (m_leaves) m_leaves->EndFrame();
}

}  // namespace map
