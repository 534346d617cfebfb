// UfoMother401_WeakPanel: its hits, and the blast, flash and chain of its death.
#include "game/enemies/motherships/UfoMother401_WeakPanel.h"

#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "game/enemies/motherships/UfoMother401.h"

using tpk::mt::Vector;

UfoMother401_WeakPanel::UfoMother401_WeakPanel(xgs::game::SceneObject::InitParamBase& param)
    : UfoMother401_PanelBase(param) {
    group = kGroupWeakPanel;
    tracks.Setup(*this);
}

void UfoMother401_WeakPanel::Update(const xgs::game::UpdateContext& context) {
    UfoMother401_PanelBase::Update(context);
    tracks.Update();
    StepHitCooldown();
}

void UfoMother401_WeakPanel::OnDamageReaction(DamageInfo& damage) {
    UfoMother401_PanelBase::OnDamageReaction(damage);
    if (durability <= 0.0f) return;
    SendHitEvent();
    tracks.PlayHit();
}

// Only a killing hit runs this: the chain's own Destroy calls never do, so
// a chain cannot set off another.
void UfoMother401_WeakPanel::OnDestroyed(DamageInfo&) {
    Vector at = GetPosition();
    at.y -= kBlastDrop;
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    if (effects) effects->SpawnExplosion(at, {0.0f, -1.0f, 0.0f, 0.0f}, kBlastSize, kBlastShake);
    // Ten flashes from a point to 2700 across, all fading over 3 s: the
    // light floods a wide area and shrinks back.
    if (xgs::game::System* system = xgs::game::System::GetInstance()) {
        for (int32_t i = 0; i < kFlashLights; ++i) {
            StencilLight::InitParam light;
            light.m_position = at;
            light.m_start_color = light.m_end_color = {kFlashColour, kFlashColour, kFlashColour, kFlashAlpha};
            light.m_radius = kFlashRadiusStep * static_cast<float>(i);
            light.m_life = kFlashLife;
            if (system->CreateStencilLight(light)) ++flashLights;
        }
    }
    // A burst of smoke rising from under the blast.
    if (effects)
        effects->SpawnSmokePuff({at.x, at.y - kSmokeDrop, at.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f, 0.0f, kSmokeCone);
    if (owner) {
        owner->DestroyPanelsNear(GetPosition(), kChainRadius);
        ++chains;
    }
    tracks.PlayDestroyed();
}

void UfoMother401_WeakPanel::ReceiveEvent(tpk::SerialStream& stream) { ReceivePanelKindEvent(*this, tracks, stream); }
