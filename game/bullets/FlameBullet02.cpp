// FlameBullet02: construction from the custom node, the per-step growth,
// colour and drag, the bounce callbacks, the frame copy and the sprite draw.
#include "game/bullets/FlameBullet02.h"

#include <algorithm>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Vector;

namespace {

constexpr float kFlamePi = 3.14159265f;

// A type outside the enum falls to the default and gets the texture of kFire. The constructor only
// traces such a value and goes on, so this default is what keeps the bullet drawable.
const char16_t* FlameTextureName(int32_t type) {
    switch (type) {
        case FlameBullet02::kFireAdditive: return u"火炎_02.dds";
        case FlameBullet02::kSmoke:
        case FlameBullet02::kSmokeAdditive: return u"煙_01.dds";
        case FlameBullet02::kAcid: return u"蟻酸_01.dds";
        default: return u"火炎_01.dds";
    }
}

// The velocity's part into the surface, scaled by `into` (x, y, z only).
void FlameRemoveNormal(Vector& v, const Vector& n, float factor) {
    // The dot product is taken once, before v changes, and n is expected to have unit length. With
    // v = (3, -4, 0) and n = (0, 1, 0) it is -4: factor 1 leaves (3, 0, 0), a slide, and factor 2
    // gives (3, 4, 0), a mirror image.
    const float into = tpk::mt::Vec3Dot(v, n);
    v.x -= factor * into * n.x;
    v.y -= factor * into * n.y;
    v.z -= factor * into * n.z;
}

}  // namespace

FlameBullet02::FlameBullet02(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    BulletControl::InitParam& own = m_control.m_param;
    const CustomParameter custom(param.m_custom_parameter, "FlameBullet02");
    m_flame_type = custom.Int(0);
    if (m_flame_type < kFire || m_flame_type > kAcid) tpk::DebugPrint(u"FlameBullet02:タイプの指定がおかしい\n");
    m_sprite_size = own.m_size;
    m_texture.Setup(BulletEffectTexture(FlameTextureName(m_flame_type)), nullptr);

    // m_size is the full width of the sprite, so the factor is halved once here and kept in own
    // for Update to reuse. Size 4 with a factor of 1 gives 0.5 and a radius of 2.
    own.m_hit_size_adjust *= 0.5f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    m_control.m_penetrate = 1;
    m_control.m_contact_mode = BulletControl::kContactBounce;
    // Acid mirrors its motion and the other types slide. Both callbacks work on the controller
    // they are handed and ignore the user pointer.
    m_control.SetBounceCallback(m_flame_type == kAcid ? &ReflectCallback : &SlideCallback, this);

    // For random values from 0 to 1 the sprite starts anywhere in a full turn and spins by -0.05
    // to 0.05 radians a step. Both values come from m_random in this order, so an extra draw in
    // between changes the spin for the same generator state.
    m_angle = tpk::mt::RandomFloat(m_random) * 2.0f * kFlamePi;
    m_spin = tpk::mt::RandomFloat(m_random) * 0.1f - 0.05f;

    m_growth = custom.Float(1);
    m_drag = custom.Float(2);
    const int32_t burn = custom.Int(3);
    // Any non-zero mode burns, but the owner becomes a target only for exactly 2.
    m_burns = burn != 0;
    if (m_burns) m_control.m_continuous = 1;
    if (burn == 2) m_control.m_can_hit_owner = 1;

    m_color = m_drawn_color = own.m_color;
    m_end_color = custom.Vector(4);
    if (own.m_alive_time > 0) {
        const float life = static_cast<float>(own.m_alive_time);
        // The change per step, added by Update. A channel going from 1 to 0 over 50 steps gets
        // -0.02.
        m_color_step = {(m_end_color.x - m_color.x) / life, (m_end_color.y - m_color.y) / life,
                        (m_end_color.z - m_color.z) / life, (m_end_color.w - m_color.w) / life};
    } else {
        // No life to fade over: the end colour from the start.
        m_color = m_end_color;
        m_color_step = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Only the drawn copy is clamped. m_color itself may run below zero, so the fade stays linear:
    // from 1 to -1 over 20 steps the drawn channel is 0 from step 10 on.
    m_drawn_color = {std::max(m_color.x, 0.0f), std::max(m_color.y, 0.0f), std::max(m_color.z, 0.0f),
                     std::max(m_color.w, 0.0f)};

    // The unsigned cast turns a negative type into a huge number, so one comparison admits just
    // types 0 and 1. Of those, shots 1, 5, 9 and so on glow. This must be settled before
    // PlaceBounds, which widens the box for a glowing bullet.
    m_glow = static_cast<uint32_t>(m_flame_type) <= 1u && param.m_shot_index % 4 == 1;
    m_light_color = own.m_color;
    // The draw copies are filled here as well as in SafeUpdate, so Render has valid values before
    // the first SafeUpdate.
    m_drawn_size = std::max(m_sprite_size, 0.0f);
    m_sprite_color = m_drawn_color;
    m_sprite_color.w = std::min(m_sprite_color.w, 1.0f);
    m_draw_world = GetWorld();
    // Create takes m_bounds, so the box has to be worked out first.
    PlaceBounds();
    if (Create(effects::SceneCell(), m_bounds)) {
        // The opaque phase is requested just for glowing bullets, because Render uses it to add
        // the light and draws nothing else there.
        SetBitmask(kTranslucentBit | (m_glow ? kOpaqueBit : 0u));
        Library()->SetRenderCost(0.0f);
        ApplyProperty(pal::occlusion::kOccluder, false);
    }
}

FlameBullet02::~FlameBullet02() { m_texture.Release(); }

int32_t FlameBullet02::BlendMode() const {
    return m_flame_type == kFireAdditive || m_flame_type == kSmokeAdditive ? 2 : 1;
}

// ---- steps ----

void FlameBullet02::Update(const xgs::game::UpdateContext&) {
    BulletControl::InitParam& own = m_control.m_param;
    // A fire bullet sounds only for its first contact.
    if (!m_control.m_contacts.Empty() && static_cast<uint32_t>(m_flame_type) <= 1u) own.m_hit_se = audio::SePreset{};

    m_sprite_size += m_growth;
    m_angle += m_spin;
    // The controller gets the unclamped size, which a negative growth can take below zero. The
    // radius and the drawn size are clamped separately.
    own.m_size = m_sprite_size;
    // A shrinking sprite's sphere stops at radius 0.
    m_control.m_hit_radius = std::max(m_sprite_size * own.m_hit_size_adjust, 0.0f);
    // The shape is made again after every change of the radius, here and in the constructor.
    m_control.CreateCollisionShape();

    m_color.x += m_color_step.x;
    m_color.y += m_color_step.y;
    m_color.z += m_color_step.z;
    m_color.w += m_color_step.w;
    m_drawn_color = {std::max(m_color.x, 0.0f), std::max(m_color.y, 0.0f), std::max(m_color.z, 0.0f),
                     std::max(m_color.w, 0.0f)};

    // The drag compounds: a factor of 0.9 leaves about 35 % of the speed after 10 steps. A factor
    // of 1 keeps it, and 0 stops the bullet at once. The spin decays at the same rate.
    m_control.m_velocity.x *= m_drag;
    m_control.m_velocity.y *= m_drag;
    m_control.m_velocity.z *= m_drag;
    m_spin *= m_drag;

    m_control.Update();
    if (m_control.m_finished) Remove();
}

void FlameBullet02::SlideCallback(BulletControl* controller, const BulletContact& contact, void*) {
    FlameRemoveNormal(controller->m_velocity, contact.m_normal, 1.0f);
}

void FlameBullet02::ReflectCallback(BulletControl* controller, const BulletContact& contact, void*) {
    Vector& v = controller->m_velocity;
    // Mirroring keeps the speed, so the scaling below sets the loss exactly: (3, -4, 0) on a floor
    // becomes (3, 4, 0), then (2.1, 2.8, 0), and the speed drops from 5 to 3.5.
    FlameRemoveNormal(v, contact.m_normal, 2.0f);
    v.x *= 0.7f;
    v.y *= 0.7f;
    v.z *= 0.7f;
}

// ---- frame ----

void FlameBullet02::SafeUpdate() {
    m_direction = m_control.m_velocity;
    const tpk::mt::Matrix world = bullet_effects::FlightWorld(m_control);
    // PlaceBounds at the end reads GetWorld, so the new matrix must be set before it.
    SetWorld(world);
    m_drawn_angle = m_angle;
    m_sprite_color = m_drawn_color;
    // Only the alpha is capped at 1. The colour channels may stay above 1.
    m_sprite_color.w = std::min(m_sprite_color.w, 1.0f);
    m_drawn_size = std::max(m_sprite_size, 0.0f);
    m_draw_world = world;
    PlaceBounds();
}

void FlameBullet02::PlaceBounds() {
    // A glowing bullet needs a wider box to cover its light as well as its sprite. Size 2 gives a
    // half extent of 1, or 5 with the glow.
    const float half = std::max(m_sprite_size, 0.0f) * 0.5f * (m_glow ? 5.0f : 1.0f);
    tpk::mt::Box box;
    box.centre = {0.0f, 0.0f, 0.0f, 1.0f};
    box.extent = {half, half, half, 0.0f};
    tpk::mt::Box world;
    tpk::mt::TransformBox(world, box, GetWorld());
    m_bounds = effects::BoxMatrix(world);
    // The constructor calls this before Create, so the library object is tested before the matrix
    // is handed on.
    if (Library()) SetMatrix(m_bounds);
}

// ---- draw ----

xgl::ren::ParticleRecord FlameBullet02::BuildSprite() const {
    // The record starts zeroed and its position is left at the origin of bullet space. The world
    // matrix passed to DrawBillboards puts the sprite in place.
    xgl::ren::ParticleRecord r{};
    r.color[0] = m_sprite_color.x;
    r.color[1] = m_sprite_color.y;
    r.color[2] = m_sprite_color.z;
    r.color[3] = m_sprite_color.w;
    r.normal[2] = 1.0f;
    r.angle = m_drawn_angle;
    r.size = m_drawn_size;
    return r;
}

void FlameBullet02::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseOpaque) {
        if (!m_glow) return;
        const Vector c = m_light_color;
        // The uneven factors tint the light: white (1, 1, 1) becomes (0.1, 0.05, 0.025), an
        // orange. The colour is the one from construction and does not follow the fade, while the
        // radius follows the drawn size.
        xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(
            m_draw_world.GetRow(3), m_drawn_size * 5.0f, {c.x * 0.1f, c.y * 0.05f, c.z * 0.025f, c.w * 0.1f}, 0.0f);
        return;
    }
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    xgl::ren::DrawUtility::SetStates(0, BlendMode(), 2);
    m_texture.Bind(context);
    const xgl::ren::ParticleRecord sprite = BuildSprite();
    xgl::ren::DrawUtility::DrawBillboards(context, m_draw_world, &sprite, 1, 1);
}

FlameBullet02* xgs::game::System::CreateFlameBullet02(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    // The cast is unchecked, so param must really be a FlameBullet02::InitParam.
    return CreateTyped<FlameBullet02>(world, static_cast<FlameBullet02::InitParam&>(param));
}
