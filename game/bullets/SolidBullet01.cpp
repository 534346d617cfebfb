// SolidBullet01, SolidBullet01Rail, SolidBullet02: construction, the
// per-step impacts, the per-frame placement and the head and tracer draw.
#include "game/bullets/SolidBullet01.h"

#include <cmath>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletEffects.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"

using tpk::mt::Vector;

namespace {

// Impact effects need a camera within this many sizes x 20 of the hit.
constexpr float kImpactViewSizes = 20.0f;
// Multiplies the view radius, not the size: a bullet of size 0.5 has a radius of 10 and shows its
// impacts up to 1400 units away.
constexpr float kImpactFarFactor = 140.0f;

}  // namespace

// ---- choices ----

SolidBullet01::ImpactChoice SolidBullet01::ChooseImpact(bool debris, bool gameObject, int32_t material) {
    ImpactChoice choice;
    // Tested before debris, so a SolidBullet02 that hits a game object also raises object sparks
    // and the material does not count.
    if (gameObject) {
        choice.spawn[0] = kSpawnObjectHitSparks;
        choice.widthFactor[0] = 10.0f;
        return choice;
    }
    if (debris) {
        choice.spawn[0] = kSpawnDebrisHit;
        choice.widthFactor[0] = 10.0f;
        return choice;
    }
    switch (material) {
        case 0:
            choice.spawn[0] = kSpawnDustHit;
            choice.widthFactor[0] = 5.0f;
            break;
        case 1: choice.spawn[0] = kSpawnGlassClash; break;
        case 2: choice.spawn[0] = kSpawnSparkHit; break;
        case 3: choice.spawn[0] = kSpawnClaySplash; break;
        // The one material with two spawns. The second factor is set here because the default at
        // the end fills slot 0 only.
        case 4:
            choice.spawn[0] = kSpawnLeafFall;
            choice.spawn[1] = kSpawnClaySplash;
            choice.widthFactor[1] = 10.0f;
            break;
        // Other materials return with both slots at kSpawnNone, so the contact shows no effect.
        default: return choice;
    }
    // Glass, spark, clay and leaf impacts left their factor at 0 and get 10 here; dust keeps its
    // 5.
    if (choice.widthFactor[0] == 0.0f) choice.widthFactor[0] = 10.0f;
    return choice;
}

const char16_t* SolidBullet01::ChooseImpactSound(int32_t material, uint32_t r, bool* surround) {
    // A and D are listed twice, so of the eight draws they take two each, B and C one each, and
    // the last two are silent.
    static constexpr const char16_t* kDirt[6] = {u"実弾着弾A", u"実弾着弾B", u"実弾着弾C",
                                                 u"実弾着弾D", u"実弾着弾A", u"実弾着弾D"};
    *surround = true;
    switch (material) {
        case 0:
            *surround = false;
            // Draws 6 and 7 give no sound. Materials 1 and 2 follow the same rule, while 3 to 5
            // sound on every draw.
            return r < 6 ? kDirt[r] : nullptr;
        case 1: return r < 6 ? u"実弾着弾ガラス" : nullptr;
        case 2: return r < 6 ? u"実弾着弾金属" : nullptr;
        case 3:
        case 4:
        case 5: return u"実弾着弾地面";
        default: return nullptr;
    }
}

// ---- construction ----

SolidBullet01::SolidBullet01(InitParam& param) : SolidBullet01(param, false) {}

// m_debris has its value before Construct runs, which uses it to decide how the custom parameter
// node is read.
SolidBullet01::SolidBullet01(InitParam& param, bool debris) : StreakBullet(param), m_debris(debris) {
    Construct(param);
}

void SolidBullet01::Construct(InitParam& param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    BulletControl::InitParam& own = m_control.m_param;
    m_width = own.m_size;
    m_glow.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);

    // The hit sphere of a solid bullet is half the shooter's adjusted size.
    own.m_hit_size_adjust *= 0.5f;
    // The adjust factor was halved in the controller's own copy, so size 2 with a factor of 1
    // gives a radius of 1. Running this twice would halve it again. The radius is set before the
    // collision shape is created.
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();

    if (m_debris) {
        const CustomParameter custom(param.m_custom_parameter, "SolidBullet02");
        m_debris_width_scale = custom.Float(0);
        m_debris_speed_scale = custom.Float(1);
        m_debris_life_scale = custom.Float(2);
        m_debris_smoke_alpha = custom.Float(3);
    } else {
        const CustomParameter custom(param.m_custom_parameter, "SolidBullet01");
        // An empty node, or any value but 1, leaves the controller's contact mode as it was.
        if (custom.Count() > 0 && custom.Int(0) == 1) m_control.m_contact_mode = BulletControl::kContactBounce;
    }
    m_trail.Setup(BulletEffectTexture(u"マズルフラッシュ01.dds"), nullptr);
    PlaceAtLaunch();
}

SolidBullet01::~SolidBullet01() {
    m_glow.Release();
    m_trail.Release();
}

SolidBullet01Rail::SolidBullet01Rail(InitParam& param) : SolidBullet01(param) {
    // The marks of a large blast's damage, without its radius.
    m_control.m_damage_info.flags |= 0x01 | 0x02;
}

SolidBullet02::SolidBullet02(InitParam& param) : SolidBullet01(param, true) {}

// ---- steps ----

void SolidBullet01::Update(const xgs::game::UpdateContext&) {
    // Contacts are handled before the controller steps, so these are the ones already recorded
    // when the call begins, and the effects see the velocity from before this step. It also lets
    // them show in a call that ends with the bullet's removal.
    if (!m_control.m_contacts.Empty()) {
        for (const BulletContact& contact : m_control.m_contacts) SpawnImpact(contact);
        // Several contacts in one step give several effects but a single sound.
        PlayImpactSound(m_control.m_contacts[0]);
    }
    m_control.Update();
    if (m_control.m_finished) {
        Remove();
        return;
    }
    AdvanceStreak();
}

void SolidBullet01::SpawnImpact(const BulletContact& contact) {
    const xgs::game::System* system = xgs::game::System::GetInstance();
    EffectGenUtil* util = EffectGenUtil::GetInstance();
    if (!system || !util) return;
    const float radius = m_control.m_param.m_size * kImpactViewSizes;
    const xgs::game::ViewDistance view = system->QueryViewDistance(contact.m_point, radius);
    // Skips the effect when the hit is out of view or too far off; the sound is chosen separately
    // and does not depend on this test.
    if (!view.visible || view.distance > radius * kImpactFarFactor) return;
    const ImpactChoice choice = ChooseImpact(m_debris, ToGameObject(contact.m_object) != nullptr, contact.m_material);
    const Vector& p = contact.m_point;
    const Vector& n = contact.m_normal;
    const Vector& v = m_control.m_velocity;
    for (int i = 0; i < 2; ++i) {
        // A width of 0.5 with a factor of 10 gives an effect size of 5. An unused slot gets 0 and
        // falls to kSpawnNone below.
        const float size = m_width * choice.widthFactor[i];
        switch (choice.spawn[i]) {
            case kSpawnObjectHitSparks: util->SpawnObjectHitSparks(p, n, v, size); break;
            case kSpawnDustHit: util->SpawnDustHit(p, n, v, size); break;
            case kSpawnGlassClash: util->SpawnGlassClash(p, n, v, size); break;
            case kSpawnSparkHit: util->SpawnSparkHit(p, n, v, size); break;
            case kSpawnClaySplash: util->SpawnClaySplash(p, n, v, size); break;
            case kSpawnLeafFall: util->SpawnLeafFall(p, n, v, size); break;
            case kSpawnDebrisHit:
                // The four factors are read from the node only when m_debris is set, the same flag
                // that lets ChooseImpact return this spawn.
                util->SpawnDebrisHit(p, n, v, size, m_debris_width_scale, m_debris_speed_scale, m_debris_life_scale,
                                     m_debris_smoke_alpha);
                break;
            case kSpawnNone: break;
        }
    }
}

void SolidBullet01::PlayImpactSound(const BulletContact& contact) {
    // Hits on game objects make no sound here and do not advance the global random state.
    if (ToGameObject(contact.m_object)) return;
    // The top three bits of the 64-bit step give 0 to 7. The draw comes before the tests below, so
    // a surface contact advances the global state even when nothing is played.
    const uint32_t r = static_cast<uint32_t>(tpk::mt::RandomStep(xgs::GlobalRandomSeed()) >> 61);
    bool surround = true;
    const char16_t* name = ChooseImpactSound(contact.m_material, r, &surround);
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (!name || !player) return;
    // The sound is placed at the bullet's current position, not at the contact point.
    const Vector at = GetWorld().GetRow(3);
    if (surround) {
        player->PlaySurroundPresetSe(name, at);
        return;
    }
    audio::SePreset preset;
    if (player->GetSePreset(name, &preset) && preset.HasCue()) player->Play3D(preset, at);
}

// ---- frame ----

void SolidBullet01::SafeUpdate() { PlaceStreak(); }

// ---- draw ----

void SolidBullet01::BuildHead(xgl::ren::ParticleRecord (&out)[kHeadBillboards]) const {
    const float w = m_width;
    for (int32_t k = 0; k < kHeadBillboards; ++k) {
        xgl::ren::ParticleRecord& r = out[k];
        r = {};
        r.position[0] = 0.0f;
        r.position[1] = 0.0f;
        // The billboards trail back from the nose a quarter width apart: with w = 1 they run from
        // z = 0 to -2.75.
        r.position[2] = -static_cast<float>(k) * w / 4.0f;
        r.color[0] = m_draw_color.x;
        r.color[1] = m_draw_color.y;
        r.color[2] = m_draw_color.z;
        r.color[3] = m_draw_color.w;
        r.normal[2] = 1.0f;  // the billboards' axis
        r.angle = 0.0f;
        // The size tapers from w towards half of it: with w = 1 the second is about 0.96 and the
        // last about 0.54.
        r.size = k == 0 ? w : static_cast<float>(kHeadBillboards - k) / 12.0f * (w / 2.0f) + w / 2.0f;
    }
}

void SolidBullet01::BuildTracer(xgl::ren::LinePoint (&out)[kTracerPoints]) const {
    // The last value is a placeholder that the end of the method overwrites.
    static constexpr float kZ[kTracerPoints] = {0.05f, -0.15f, 0.25f};
    static constexpr float kV[kTracerPoints] = {1.0f, 0.5f, 0.0f};
    for (int32_t i = 0; i < kTracerPoints; ++i) {
        xgl::ren::LinePoint& p = out[i];
        p = {};
        p.position[2] = kZ[i];
        p.color[0] = m_draw_color.x;
        p.color[1] = m_draw_color.y;
        p.color[2] = m_draw_color.z;
        p.color[3] = m_draw_color.w;
        p.v = kV[i];
        // A quarter of the width to each side makes the tracer half as wide as the first head
        // billboard.
        p.halfWidth = m_width / 4.0f;
    }
    // Only the tail follows the streak length: a length of 4 puts it at z = -3.75, while the first
    // two points stay near the nose. At 0.4 it meets the middle point.
    out[2].position[2] = 0.25f - m_draw_length;
}

void SolidBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 2);
    xgl::ren::ParticleRecord head[kHeadBillboards];
    // Both sets of records are in bullet space and are placed by the same m_draw_world, so head
    // and tracer stay together.
    BuildHead(head);
    m_glow.Bind(context);
    xgl::ren::DrawUtility::DrawBillboards(context, m_draw_world, head, kHeadBillboards, 1);
    xgl::ren::LinePoint tracer[kTracerPoints];
    BuildTracer(tracer);
    // Bound only after the billboards are drawn, since the glow texture has to stay in place for
    // them.
    m_trail.Bind(context);
    xgl::ren::DrawUtility::DrawLineStrip(context, m_draw_world, tracer, kTracerPoints, false);
}
