#pragma once
// FlameBullet02: one sprite of a flame, smoke or acid stream. It grows (or
// shrinks), spins, slows by a drag factor and changes colour linearly to an
// end colour over its life; its hit sphere follows the sprite's size every
// step. It slides along surfaces (acid, type 4, bounces off them at 70 %
// speed) and may burn what it touches every step. One fire bullet in four
// carries a light.
//
// Custom parameter node, by position: 0 int type (0 fire, alpha; 1 fire,
// additive; 2 smoke, alpha; 3 smoke, additive; 4 acid, alpha; others are
// traced and draw like 0); 1 float size added per step; 2 float drag factor
// per step; 3 int burn mode (0 once per object, 1 every step, 2 as 1 and
// may hit its shooter); 4 array of 4 floats, the end colour.
//
// Main thread, except Render (render thread, reading only the draw copy
// SafeUpdate made). Owned by the scene's lists. World units, steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class FlameBullet02 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    enum : int32_t { kFire = 0, kFireAdditive = 1, kSmoke = 2, kSmokeAdditive = 3, kAcid = 4 };

    explicit FlameBullet02(InitParam& param);
    ~FlameBullet02() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The bounce callbacks (user = the bullet): the motion into the surface
    // is dropped, or mirrored and the whole kept at 70 %.
    static void SlideCallback(BulletControl* controller, const BulletContact& contact, void* user);
    static void ReflectCallback(BulletControl* controller, const BulletContact& contact, void* user);

    // The sprite as drawn from the last SafeUpdate (bullet space).
    xgl::ren::ParticleRecord BuildSprite() const;

    int32_t FlameType() const { return m_flame_type; }
    bool Glows() const { return m_glow; }
    bool Burns() const { return m_burns; }
    float SpriteSize() const { return m_sprite_size; }
    const tpk::mt::Vector& Color() const { return m_color; }
    const tpk::mt::Vector& DrawnColor() const { return m_drawn_color; }
    const tpk::mt::Vector& ColorStep() const { return m_color_step; }
    // The blend state of the sprite: additive for types 1 and 3.
    int32_t BlendMode() const;

private:
    void PlaceBounds();

    int32_t m_flame_type = kFire;
    effects::EmitterTexture m_texture;
    tpk::mt::Vector m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Matrix m_bounds = tpk::mt::kIdentityMatrix;  // the occlusion box (half-extent axes, centre)
    float m_sprite_size = 0.0f;
    float m_drawn_size = 0.0f;
    float m_growth = 0.0f;
    bool m_glow = false;
    float m_angle = 0.0f;
    float m_drawn_angle = 0.0f;
    float m_spin = 0.0f;
    float m_drag = 1.0f;
    bool m_burns = false;
    tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_end_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_drawn_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_sprite_color{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_color_step{0.0f, 0.0f, 0.0f, 0.0f};
    // What Render reads besides the draw copies above: copied in SafeUpdate.
    tpk::mt::Matrix m_draw_world = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector m_light_color{0.0f, 0.0f, 0.0f, 0.0f};
};
