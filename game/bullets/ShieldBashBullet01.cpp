// The shield bash: its slide, its rings and the bullets it turns back.
#include "game/bullets/ShieldBashBullet01.h"

#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/CustomParameter.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

ShieldBashBullet01::ShieldBashBullet01(InitParam& param) : BulletBase(param, false) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // The controller is not set up for this bullet, so size, speed, colour, team, life and owner
    // are read from this copy throughout, GetOwner included.
    m_bash_param = param;
    const CustomParameter custom(param.m_custom_parameter, "ShieldBashBullet01");
    m_reflect_speed = custom.Float(1);
    m_steps = 0;
    const Matrix& world = GetWorld();
    const Vector z = world.GetRow(2);
    const float speed = m_bash_param.m_speed;
    // Units per step: Update adds this to the position as it is, with no time factor.
    m_bash_velocity = {z.x * speed, z.y * speed, z.z * speed, z.w};

    const Vector at = world.GetRow(3);
    const float size = m_bash_param.m_size;
    ParticleEmitterCore::InitParam ring;
    ring.m_texture_name = u"LockOnRing.dds";
    ring.m_texture = BulletEffectTexture(ring.m_texture_name);
    ring.m_life_min = ring.m_life_max = 4;
    ring.m_blend_mode = 2;
    ring.m_emit_continuously = true;
    // Ring positions are world space, which is why the render matrix is the identity here and in
    // SafeUpdate. Giving it the bash's matrix would apply the position twice.
    ring.m_position = {at.x, at.y, at.z, 1.0f};
    ring.m_direction = z;
    ring.m_speed_min = 0.0f;
    ring.m_size_min = ring.m_size_max = size * 0.25f;
    ring.m_size_growth = size * 0.25f;
    ring.m_color_start_a = m_bash_param.m_color;
    ring.m_color_end = {0.0f, 0.0f, 0.0f, 1.0f};
    m_ring.Setup(ring, tpk::mt::kIdentityMatrix);
}

ShieldBashBullet01::~ShieldBashBullet01() = default;

void ShieldBashBullet01::ReflectVisitor(BulletControl& controller, void* user) {
    static_cast<ShieldBashBullet01*>(user)->Reflect(controller);
}

// The serial is recorded only after the distance test passes, so a bullet that is still too far
// away stays eligible in later steps.
void ShieldBashBullet01::Reflect(BulletControl& controller) {
    if (m_reflected.count(controller.GetSerial()) != 0) return;
    const Vector at = GetWorld().GetRow(3);
    if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(at, controller.m_position)) > m_bash_param.m_size) return;
    m_reflected.insert(controller.GetSerial());

    const Vector& velocity = controller.m_velocity;
    // Controller velocities are per second and the bash's motion is per step. The bullet's
    // velocity is brought to per step before the push is added, and the sum is scaled back.
    Vector v{velocity.x * BulletControl::kStepSeconds, velocity.y * BulletControl::kStepSeconds,
             velocity.z * BulletControl::kStepSeconds, 0.0f};
    const Vector n = GetWorld().GetRow(2);
    const float against = tpk::mt::Vec3Dot(v, n);
    // Mirrors about a direction of unit length. With n = (0, 0, 1) and v.z = -2, against is -2 and
    // v.z becomes -2 + 4 = 2; a push of 0.5 at reflect speed 2 then makes it 3 per step.
    if (against < 0.0f) v = {v.x - 2.0f * against * n.x, v.y - 2.0f * against * n.y, v.z - 2.0f * against * n.z, 0.0f};
    const float k = BulletControl::kStepsPerSecond;
    const Vector& push = m_bash_velocity;
    controller.m_velocity = {(v.x + push.x * m_reflect_speed) * k, (v.y + push.y * m_reflect_speed) * k,
                             (v.z + push.z * m_reflect_speed) * k, velocity.w};

    // Team and owner are each written to both the creation record and the damage record, so that
    // the two stay in agreement about who fired the bullet.
    controller.m_param.m_team = m_bash_param.m_team;
    controller.m_damage_info.attackerTeam = m_bash_param.m_team;
    const tpk::ut::WeakPtr<xgs::game::SceneObject> user = GetOwner();
    controller.m_param.m_owner = user;
    controller.m_damage_info.attacker = user;
}

void ShieldBashBullet01::Update(const xgs::game::UpdateContext&) {
    ParticleEmitterCore& ring = m_ring.GetCore();
    Matrix world = GetWorld();
    const Vector at = world.GetRow(3);
    ring.Param().m_position = {at.x, at.y, at.z, 1.0f};
    ring.Update();
    // The ring was updated at the old position; the move is stored before the bullets are visited,
    // because Reflect measures from GetWorld.
    world.SetRow(3, {at.x + m_bash_velocity.x, at.y + m_bash_velocity.y, at.z + m_bash_velocity.z, at.w});
    SetWorld(world);
    if (BulletMtSystem* bullets = BulletMtSystem::GetInstance())
        bullets->ForEachHostileBullet(m_bash_param.m_team, &ShieldBashBullet01::ReflectVisitor, this);
    // With an alive time of 10, the first ten updates return here and the eleventh switches the
    // emission off.
    if (m_steps++ < m_bash_param.m_alive_time) return;
    ring.Param().m_emit_continuously = false;
    if (ring.RingCount() == 0) Remove();
}

void ShieldBashBullet01::SafeUpdate() { m_ring.SetMatrix(tpk::mt::kIdentityMatrix); }
