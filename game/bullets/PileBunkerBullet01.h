#pragma once
// The ram weapon's pile and what it leaves where it strikes.
//  - PileBunkerBullet01: the invisible striking part, driven forward by a
//    jet whose smoke trail is all that is drawn. Flight, reach, damage and
//    penetration are the controller's. Each struck thing reacts once per
//    pile, however many contacts it gives: a game object gets a BlowHit01
//    spark burst and the weapon's impact sound; anything else gets a
//    PileBunkerBulletHit01 and the bullet's hit sound, every world contact
//    counting as one and the same thing. The controller plays no hit sound
//    of its own. Once the controller has finished, the trail stops and the
//    pile goes when its last point has died.
//  - PileBunkerBulletHit01: a puff of smoke and a spray of falling debris at
//    the strike; it goes when both emitters are empty. It draws once a
//    frame, in the translucent phase.
//
// Custom parameter node of the pile ("Ammo_CustomParameter"), by position:
// 0 the impact sound preset (enable flag, cue name, volume, pitch, interior
// distance, range).
//
// Main thread, except Render (render thread, reading the emitters' draw
// lists and what SafeUpdate copied). Owned by the scene's lists. World
// units, speeds per step, lives in steps.
#include <cstdint>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/LineStripEmitterCore.h"
#include "game/effects/ParticleEmitterCore.h"

class PileBunkerBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;

    explicit PileBunkerBullet01(InitParam& param);
    ~PileBunkerBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The reaction to one contact: nothing for a thing already struck.
    void Strike(const BulletContact& contact);

    float Size5() const { return m_size5; }
    const LineStripEmitterCore& Trail() const { return m_trail; }
    audio::SePreset& ImpactSe() { return m_impact_se; }
    // Sounds started by strikes so far: on game objects, elsewhere.
    int32_t ImpactSounds() const { return m_impact_sounds; }
    int32_t HitSounds() const { return m_hit_sounds; }
    // Things reacted to so far, the world counted once.
    size_t StruckCount() const { return m_hit_objects.Size() + (m_world_struck ? 1u : 0u); }

private:
    float m_size5 = 0.0f;
    LineStripEmitterCore m_trail;
    audio::SePreset m_impact_se;
    // The objects struck, held by weak handle: an object made later where a
    // struck one was freed is a new one. The world is one thing of its own.
    HitSet m_hit_objects;
    bool m_world_struck = false;
    int32_t m_impact_sounds = 0;
    int32_t m_hit_sounds = 0;
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
};

class PileBunkerBulletHit01 : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    // Created with the identity world matrix. Unlike the other hit records,
    // the normal comes before the incoming velocity.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_incoming{0.0f, 0.0f, 1.0f, 0.0f};  // the pile's velocity
        float m_effect_size = 1.0f;
    };

    explicit PileBunkerBulletHit01(InitParam& param);
    ~PileBunkerBulletHit01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    // Draws once a frame, in the translucent phase.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // Where smoke and debris leave: the incoming direction mirrored at the
    // surface, a quarter of the way toward the normal.
    const tpk::mt::Vector& SprayDirection() const { return m_spray_direction; }
    const ParticleEmitterCore& Smoke() const { return m_smoke; }
    const ParticleEmitterCore& Debris() const { return m_debris; }

private:
    ParticleEmitterCore m_smoke;
    ParticleEmitterCore m_debris;
    tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_half_extents{0.01f, 0.01f, 0.01f, 0.0f};
    tpk::mt::Vector m_spray_direction{0.0f, 1.0f, 0.0f, 0.0f};
};
