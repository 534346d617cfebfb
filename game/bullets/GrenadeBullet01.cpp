// GrenadeBullet01: construction from the custom node, the bounce, the
// explosions, the smoke strip and the posed model of its own.
#include "game/bullets/GrenadeBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/math/Geometry.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

Vector GrenadeBackward(const Vector& z) { return {-z.x, -z.y, -z.z, 1.0f}; }

}  // namespace

GrenadeBullet01::GrenadeBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "GrenadeBullet01");
    m_grenade_type = custom.Int(0);
    m_bounce_factor = custom.Float(3);
    const float smokeSpeed = custom.Float(4);
    const int32_t smokeLife = custom.Int(5);

    if (m_grenade_type == kFused) {
        m_control.m_fuse = 1;
        if (m_bounce_factor > kLeastBounce) {
            m_control.m_contact_mode = BulletControl::kContactBounceAll;
            m_control.SetBounceCallback(&BounceCallback, this);
        } else {
            m_control.m_contact_mode = BulletControl::kContactStick;
        }
    }
    BulletControl::InitParam& own = m_control.m_param;
    own.m_size *= 0.5f;
    own.m_hit_size_adjust *= 0.2f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    if (smokeLife > 0) {
        m_smoke.Setup(BulletSmokeTrail(GetWorld(), own.m_size, smokeSpeed, smokeLife, own.m_color));
        m_smoke_on = 1;
    }

    // The weapon's one instance; the nodes are this grenade's own.
    m_model.Take(param);

    if (Create(effects::SceneCell(), BulletScaledMatrix(GetWorld(), own.m_size))) {
        SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
        Library()->SetRenderCost(0.0f);
    }
    // Online, the grenade tells where it went after each bounce.
    m_net_events |= 2u;
}

// The smoke and the nodes go before the instance handle.
GrenadeBullet01::~GrenadeBullet01() = default;

void GrenadeBullet01::BounceCallback(BulletControl* controller, const BulletContact& contact, void* user) {
    const float factor = static_cast<GrenadeBullet01*>(user)->m_bounce_factor;
    Vector& v = controller->m_velocity;
    const Vector& n = contact.m_normal;
    const float d = tpk::mt::Vec3Dot(v, n) * 2.0f;
    v.x = (v.x - n.x * d) * factor;
    v.y = (v.y - n.y * d) * factor;
    v.z = (v.z - n.z * d) * factor;
}

void GrenadeBullet01::Explode(const Vector& at, const Vector& direction) {
    ++m_explosions;
    if (EffectGenUtil* util = EffectGenUtil::GetInstance())
        util->SpawnExplosion(at, direction, m_control.m_param.m_explosion / 5.0f, 1.0f);
}

void GrenadeBullet01::Update(const xgs::game::UpdateContext&) {
    if (!m_control.m_contacts.Empty() && !m_control.m_fuse) {
        const BulletContact& first = m_control.m_contacts[0];
        Explode(first.m_point, first.m_normal);
    }
    m_control.Update();
    const Matrix world = BulletControlWorld(m_control);
    const Vector& p = m_control.m_position;
    SetWorld(world);
    if (m_control.m_finished) {
        if (m_control.m_fuse && m_control.m_finished_now) {
            Explode(m_control.m_position, m_control.m_velocity);
            audio::SePreset& sound = m_control.m_param.m_hit_se;
            if (sound.cueId != audio::kNoCue) {
                const float at[4] = {p.x, p.y, p.z, 1.0f};
                audio::SePreset::PlayAt(&sound, at, nullptr);
            }
        }
        m_smoke.Param().m_emit_continuously = false;
        if (m_smoke.RingCount() == 0) {
            Remove();
            return;
        }
    }
    if (m_smoke_on) {
        m_smoke.Param().m_position = world.GetRow(3);
        m_smoke.Param().m_direction = GrenadeBackward(world.GetRow(2));
        m_smoke.Update();
    }
}

void GrenadeBullet01::SafeUpdate() {
    if (m_smoke_on) m_smoke.UpdateBounds();
    const float size = m_control.m_param.m_size;
    m_draw_model = m_model.Has() && !m_control.m_finished ? 1 : 0;
    tpk::mt::Box box = m_model.PoseOrCube(BulletScaledMatrix(GetWorld(), size), size);
    if (m_smoke_on) MergeEmitterBox(box, m_smoke);
    if (Library()) SetMatrix(effects::BoxMatrix(box));
}

void GrenadeBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                             const xgs::umbra::RenderSetting& setting) {
    if (phase == xgs::umbra::kPhaseTranslucent && m_smoke_on) m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    if (m_draw_model) m_model.Draw(context, phase, setting);
}
