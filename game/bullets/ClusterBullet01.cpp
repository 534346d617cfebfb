// ClusterBullet01: construction, the releases after the split time, the
// target search, the contact rule and its network event, the sparkle.
#include "game/bullets/ClusterBullet01.h"

#include <cmath>

#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EmitterRender.h"
#include "game/objects/AttackTargetManager.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kClusterTwoPi = 6.2831855f;

// Leaves w unscaled.
Vector ClusterScaled(const Vector& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w}; }

}  // namespace

ClusterBullet01::ClusterBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "ClusterBullet01");
    m_drag = custom.Float(0);
    m_cone_min = custom.Float(1);
    m_cone_span = custom.Float(2);
    m_axis_mode = custom.Int(3);
    const tpk::TpoValue* seek = custom.Has(4) ? custom.Node(4) : nullptr;
    if (seek && seek->Is(tpk::TpoValueType::Array)) {
        m_seek_targets = CustomParameter::IntOf(seek->GetElement(0));
        m_seek_range = CustomParameter::FloatOf(seek->GetElement(1));
    }

    BulletControl::InitParam& own = m_control.m_param;
    m_scale = own.m_size;
    // The record's life serves as the time until the shell splits. The controller gets
    // kControllerLife in its place, so its own life no longer follows the split time.
    m_split_time = param.m_alive_time;
    own.m_alive_time = kControllerLife;

    ParticleEmitterCore::InitParam sparkle;
    sparkle.m_life_min = sparkle.m_life_max = kSparkleLife;
    sparkle.m_blend_mode = 2;
    sparkle.m_velocity_damping = 0.6f;
    sparkle.m_acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    sparkle.m_emit_continuously = true;
    sparkle.m_cone_angle_min = 0.0f;
    sparkle.m_cone_angle_max = kClusterTwoPi;
    sparkle.m_angle_min = 3.1415927f;
    sparkle.m_angle_max = 4.712389f;
    sparkle.m_spin_min = 0.3f;
    sparkle.m_spin_max = 0.5f;
    sparkle.m_speed_min = sparkle.m_speed_max = m_scale * 0.2f;
    sparkle.m_size_min = sparkle.m_size_max = m_scale * 1.4f;
    // One sixteenth of the start size, negative: a scale of 10 gives size 14 and growth -0.875.
    sparkle.m_size_growth = -(m_scale * 1.4f) * 0.125f * 0.5f;
    sparkle.m_color_start_a = own.m_color;
    sparkle.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    sparkle.m_texture = BulletEffectTexture(u"Particle1_k.dds");
    sparkle.m_texture_name = u"Particle1_k.dds";
    m_sparkle.Setup(sparkle);

    m_child_emitter.Setup(custom.Node(5), tpk::mt::RandomStep(m_random) >> 48);
    m_child_emitter.SetOwner(param.m_owner);
    // Setup leaves these two fields alone, so the shell's own damage amount passes to its
    // children.
    BulletBase::InitParam& child = m_child_emitter.m_bullet_param;
    child.m_friendly_damage = true;
    child.m_damage = m_control.m_damage_info.amount;
    // Each child starts at the shell and is aimed at its point.
    m_child_emitter.m_fixed_target = 1;
    m_child_emitter.m_target_point = m_control.m_position;
    // Only a starting value: the emitter is inactive until Release, which writes position and
    // target point first.
    m_child_emitter.m_position = {1.0f, 0.0f, 0.0f, 1.0f};

    if (Create(effects::SceneCell(), GetWorld())) {
        SetBitmask(kTranslucentBit);
        Library()->SetRenderCost(0.0f);
        ApplyProperty(pal::occlusion::kOccluder, false);
    }
}

ClusterBullet01::~ClusterBullet01() = default;

Vector ClusterBullet01::ReleaseAxis(int32_t mode, const Vector& bodyZ) {
    switch (mode) {
        case 0: return {0.0f, -1.0f, 0.0f, 1.0f};
        case 1: return {0.0f, 1.0f, 0.0f, 1.0f};
        // Dropping y levels the axis but does not restore its length: a body axis of (0.6, 0.8, 0)
        // gives (0.6, 0, 0).
        case 2: return {bodyZ.x, 0.0f, bodyZ.z, 1.0f};
        case 3: return {bodyZ.x, bodyZ.y, bodyZ.z, 1.0f};
        default: return {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

// The leading int tells the shell's own message from the base's. For anything else the cursor goes
// back, so that the base reads the payload from its beginning. A hit only sets a flag; Update does
// the removal.
void ClusterBullet01::Network_OnReceive(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    if (stream.ReadInt() == kClusterHit) {
        m_remote_hit = true;
        return;
    }
    stream.Seek(start);
    BulletBase::Network_OnReceive(stream);
}

void ClusterBullet01::SendClusterHit() {
    m_remote_hit = false;
    tpk::SerialStream payload;
    if (payload.WriteInt(kClusterHit)) PostOwnEvent(payload);
}

// Picks one target at random among those in range and writes it into the children's record, which
// the emitter's next shot copies from.
void ClusterBullet01::SeekTarget() {
    m_targets.clear();
    BulletBase::InitParam& child = m_child_emitter.m_bullet_param;
    const AttackTargetManager* manager = AttackTargetManager::GetInstance();
    if (manager) {
        tpk::ut::Buffer<AttackTargetWeak> found;
        manager->CollectTargets(m_control.m_param.m_team, found);
        // Squared once, to compare with squared distances: a range of 50 admits gaps up to and
        // including 2500.
        const float range = m_seek_range * m_seek_range;
        const Vector& at = m_control.m_position;
        for (const AttackTargetWeak& weak : found) {
            const tpk::ut::SmartPtr<AttackTarget> entry = weak.Lock();
            if (!entry) continue;
            const Vector gap{entry->position.x - at.x, entry->position.y - at.y, entry->position.z - at.z, 0.0f};
            if (tpk::mt::Vec3LengthSq(gap) <= range) m_targets.push_back(weak);
        }
    }
    if (m_targets.empty()) {
        // The record outlives each release, so the previous pick has to be cleared or later
        // children would still carry it.
        child.m_attack_target = {};
        child.m_target = {};
        return;
    }
    const uint64_t value = tpk::mt::RandomStep(m_random);
    // Scales the upper 32 random bits to an index without a modulo: with 3 targets and upper bits
    // 0x80000000 the product is 1.5 times 2^32, index 1. The result stays below the count.
    const size_t index = static_cast<size_t>((static_cast<uint64_t>(m_targets.size()) * (value >> 32)) >> 32);
    child.m_attack_target = m_targets[index];
    const tpk::ut::SmartPtr<AttackTarget> entry = m_targets[index].Lock();
    child.m_target = entry && entry->object ? tpk::ut::WeakPtr<xgs::game::SceneObject>(entry->object->LockSelf())
                                            : tpk::ut::WeakPtr<xgs::game::SceneObject>();
}

void ClusterBullet01::Release() {
    // Release runs in every step after the split, so this flag keeps the sparkle's growth to one
    // time; otherwise the sizes would compound by 1.2 per step.
    if (!m_expanded) {
        ParticleEmitterCore::InitParam& p = m_sparkle.Param();
        p.m_size_min *= 1.2f;
        p.m_size_max *= 1.2f;
        p.m_life_min *= 2;
        p.m_life_max *= 2;
        m_expanded = true;
    }
    const Vector axis = ReleaseAxis(m_axis_mode, m_control.m_axis_z);
    const Vector d =
        tpk::mt::RandomDirectionInCone(axis, m_cone_min, m_cone_min + m_cone_span, xgs::GlobalRandomSeed());
    const Vector& at = m_control.m_position;
    // The shell's position becomes the children's start, and a point offset by the cone direction
    // their target. With a fixed target the emitter draws no incoming direction.
    m_child_emitter.m_fixed_target = 1;
    m_child_emitter.m_target_point = {at.x, at.y, at.z, 1.0f};
    m_child_emitter.m_position = {at.x + d.x, at.y + d.y, at.z + d.z, 1.0f};
    m_child_emitter.m_base_yaw = tpk::mt::RandomFloat(m_child_emitter.m_random) * kClusterTwoPi;
    m_child_emitter.m_active = 1;
    if (m_seek_targets != 0) SeekTarget();
}

void ClusterBullet01::Update(const xgs::game::UpdateContext&) {
    // Takes the pose before this step's motion, so the world matrix trails the controller by one
    // update.
    SetWorld(BulletControlWorld(m_control));

    // Online, a contact counts when it is local, and is then posted to the peers; a hit reported
    // by a peer removes the shell without being posted again. Offline, any contact will do. Remove
    // does not leave the method, so the rest of the step still runs.
    if (GetBulletNet().IsOnline()) {
        if (m_remote_hit) {
            m_remote_hit = false;
            Remove();
        } else if (m_control.HasLocalContact()) {
            SendClusterHit();
            Remove();
        }
    } else if (!m_control.m_contacts.Empty()) {
        Remove();
    }

    // The old counter value is compared: with a split time of 30, the values 0 to 30 pass and 31
    // brings the first release. Each later step releases again with a new direction, before the
    // emitter's update below.
    if (m_steps++ > m_split_time) Release();

    // Drag is applied on both sides of the controller's update, so a factor of 0.9 slows the shell
    // by 0.81 per step, while the motion itself sees 0.9.
    m_control.m_velocity = ClusterScaled(m_control.m_velocity, m_drag);
    m_control.Update();
    m_sparkle.Update();
    m_child_emitter.Update();
    m_control.m_velocity = ClusterScaled(m_control.m_velocity, m_drag);

    // Before the split the unfired shots keep this false, so the shell stays until its children
    // have been fired and have ended. It then stops the sparkle and waits for the last particles
    // to fade before removing itself.
    if (!m_child_emitter.AllChildrenEnded()) return;
    m_sparkle.Param().m_emit_continuously = false;
    if (m_sparkle.RingCount() == 0) Remove();
}

void ClusterBullet01::SafeUpdate() {
    // Render draws with this copy, so the particles and the bounds computed here rest on the same
    // matrix, even if Update has moved the shell since.
    m_draw_matrix = GetWorld();
    m_sparkle.UpdateBounds();
    Matrix box;
    m_sparkle.GetBoundsMatrix(box, m_draw_matrix);
    // The visibility object gets the sparkle's box rather than the shell's pose, and only if its
    // creation succeeded.
    if (Library()) SetMatrix(box);
}

void ClusterBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                             const xgs::umbra::RenderSetting&) {
    if (phase == xgs::umbra::kPhaseTranslucent) m_sparkle.Draw(context, m_draw_matrix);
}
