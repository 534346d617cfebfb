#pragma once
// GrenadeBullet01: a thrown or launched grenade drawn with its weapon's ammo
// model. Type 1 is fused: it bounces off everything keeping a fraction of
// its mirrored speed (or sticks where it lands when that fraction is 0.001
// or less) and explodes when its life ends, with its hit sound there; any
// other type explodes at its first contact. It may trail a thin line of
// smoke and is removed once finished and its smoke has gone. Blast damage is
// the controller's.
//
// Custom parameter node, by position: 0 int type (1 fused), 3 float bounce
// factor, 4 float smoke speed factor (points leave at up to size x it),
// 5 int smoke life in steps (0 or less: no smoke).
//
// The model: the record's m_model is the weapon's one instance, shared by
// all its grenades (m_model_ref keeps it alive when the weapon goes first);
// each grenade poses node matrices of its own and draws the instance with
// them: the ones its maker made for it (m_model_gpu_ref, a child emitter's
// copy), else its own. Without a model a grenade draws none and keeps a box
// of its size.
//
// Main thread, except Render (render thread, reading only what SafeUpdate
// posed and copied). Owned by the scene's lists. World units, steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/LineStripEmitterCore.h"
#include "game/bullets/BulletModel.h"

class GrenadeBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kFused = 1;
    // Bounce factors at or below it stick.
    static constexpr float kLeastBounce = 0.001f;

    explicit GrenadeBullet01(InitParam& param);
    ~GrenadeBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The bounce callback (user = the bullet): the velocity mirrored at the
    // contact normal and scaled by the bounce factor.
    static void BounceCallback(BulletControl* controller, const BulletContact& contact, void* user);

    int32_t Type() const { return m_grenade_type; }
    float BounceFactor() const { return m_bounce_factor; }
    bool SmokeOn() const { return m_smoke_on != 0; }
    const LineStripEmitterCore& Smoke() const { return m_smoke; }
    bool HasModel() const { return m_model.Has(); }
    // This grenade's posed nodes (its model's bounds in `box`).
    const tpm::ModelGpuData& Nodes() const { return m_model.Nodes(); }
    // Explosions this grenade has shown.
    int32_t Explosions() const { return m_explosions; }

private:
    void Explode(const tpk::mt::Vector& at, const tpk::mt::Vector& direction);

    int32_t m_grenade_type = 0;
    LineStripEmitterCore m_smoke;
    uint8_t m_smoke_on = 0;
    float m_bounce_factor = 0.0f;
    BulletModel m_model;
    uint8_t m_draw_model = 0;
    int32_t m_explosions = 0;
};
