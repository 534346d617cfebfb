#pragma once
// The weak panel of mothership 401's grid ("UfoMother401_WeakPanel", parts
// group 2): shot to death on its weak point it blows up, floods the area
// with a fading white flash and destroys every panel of the grid within 200
// units (horizontally) after a random 0 to 179 steps. Panels it destroys,
// weak ones included, burn and fall without starting a chain of their own.
//
// Made by its mothership from the panel table. Main thread only; steps of
// 1/60 s, world units.
#include "game/enemies/motherships/UfoMother401_Core.h"

class UfoMother401_WeakPanel : public UfoMother401_PanelBase {
public:
    static constexpr float kBlastDrop = 20.0f;
    static constexpr float kBlastSize = 15.0f;
    static constexpr float kBlastShake = 0.1f;
    static constexpr int32_t kFlashLights = 10;
    static constexpr float kFlashRadiusStep = 300.0f;
    static constexpr uint32_t kFlashLife = 180;
    static constexpr float kFlashColour = 0.5f;
    static constexpr float kFlashAlpha = 2.5f;
    static constexpr float kSmokeDrop = 20.0f;
    static constexpr float kSmokeCone = 1.5707964f;
    static constexpr float kChainRadius = 200.0f;

    explicit UfoMother401_WeakPanel(xgs::game::SceneObject::InitParamBase& param);

    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void OnDestroyed(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    UfoMother401PanelTracks tracks;
    // The chains this panel started and the flash lights it made (tests read them).
    int32_t chains = 0;
    int32_t flashLights = 0;
};
