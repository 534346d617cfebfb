// SentryGunBullet_Open01: construction from the device's node, waking, the
// target search, aiming the barrel, the shots and the end with its device.
#include "game/bullets/SentryGunBullet_Open01.h"

#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/CustomParameter.h"
#include "game/enemies/nests/NestEffects.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Leaves w out, so matrix rows and differences of points can be passed as they are.
float SentryDot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

SentryGunBullet_Open01::SentryGunBullet_Open01(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_anim_model.Create(GetWorld(), param.m_animation_model, AnimationModel::kFlagOcclusion);
    tpm::ModelGpuData& nodes = m_anim_model.Nodes();
    if (!nodes.nodes.empty()) {
        // Places the root and carries its matrix down the hierarchy, so the nodes have a world
        // placement before the first Update.
        nodes.nodes[0].world = GetWorld();
        nodes.UpdateWorldMatrices(0);
    }
    const CustomParameter custom(param.m_custom_parameter, "SentryGunBullet_Open01");
    const char16_t* barrel = custom.Text(7);
    m_barrel_node = nodes.FindNodeIndex(barrel);
    // An index past the end is folded into -1, so that later code needs to test only the sign
    // before indexing the nodes.
    if (m_barrel_node >= static_cast<int32_t>(nodes.nodes.size())) m_barrel_node = -1;
    // Without its barrel the turret cannot place a muzzle: it still counts
    // its shots and ends, but fires nothing.
    if (m_barrel_node < 0) tpk::DebugPrint(u"SentryGunBullet_Open01(barrel node not found : %s)\n", barrel);
    m_team = param.m_team;

    xgl::anm::CASController& controller = m_anim_model.Controller();
    m_main_layer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    Play(u"wakeup", 0);

    xgs::game::System* system = xgs::game::System::GetInstance();
    const char16_t* bulletClass = custom.Text(9);
    if (*bulletClass) {
        m_bullet_factory = system ? system->GetSceneObjectFactory(bulletClass) : nullptr;
        if (!m_bullet_factory) tpk::DebugPrint(u"SentryGunBullet_Open01(class not found : %s)\n", bulletClass);
    }
    // The bullet parameters are filled once and reused for every shot; Fire sets just the owner
    // velocity anew.
    m_bullet_param.m_owner = param.m_owner;
    m_bullet_param.m_damage = param.m_damage;
    m_bullet_param.m_explosion = param.m_explosion;
    m_bullet_param.m_is_penetration = param.m_is_penetration;
    m_bullet_param.m_color = param.m_color;
    m_bullet_param.m_gravity_factor = param.m_gravity_factor;
    m_bullet_param.m_hit_se = param.m_hit_se;
    m_bullet_param.m_team = param.m_team;
    m_bullet_param.m_speed = custom.Float(13);
    m_bullet_param.m_alive_time = custom.Int(12);
    m_bullet_param.m_size = m_bullet_param.m_hit_size_adjust = custom.Float(14);
    m_bullet_param.m_custom_parameter = custom.Node(15);
    m_bullet_param.m_friendly_damage = true;
    m_bullet_param.m_hit_owner = true;

    const char16_t* flashClass = custom.Text(17);
    // Unlike the bullet class, an unknown flash class is not traced: the factory stays null and
    // the shots go without a flash.
    if (*flashClass && system) m_flash_factory = system->GetSceneObjectFactory(flashClass);
    m_flash_param.weapon = this;
    m_flash_param.followMatrix = nullptr;
    m_flash_param.customParameter = custom.Node(18);
    audio::SePreset::LoadFromParameter(&m_fire_se, custom.Node(16));

    m_fire_interval = custom.Int(11);
    m_turn_step = custom.Float(5);
    m_aim_wait = custom.Int(6);
    m_muzzle_offset = custom.Vector(8);
    // With w at 1 the offset can serve as the translation row of a matrix, which is how PoseBarrel
    // uses it.
    m_muzzle_offset.w = 1.0f;
    m_search_radius = m_nearest = custom.Float(4);
    m_shot_count = custom.Int(10);
    m_muzzle_matrix = GetWorld();
}

SentryGunBullet_Open01::~SentryGunBullet_Open01() = default;

SentryGunBullet_Open01* SentryGunBullet_Open01::Create(xgs::game::System& system, const tpk::mt::Matrix* world,
                                                       InitParam& param) {
    xgs::game::SceneObject::FactoryBase* factory = system.GetSceneObjectFactory(u"SentryGunBullet_Open01");
    if (!factory) {
        tpk::DebugPrint("SentryGunBullet_Open01(class not found : SentryGunBullet_Open01)\n");
        return nullptr;
    }
    // The cast also yields null when the factory made no object or one of another class, so
    // callers need a single null test.
    return dynamic_cast<SentryGunBullet_Open01*>(system.CreateSceneObject(world, factory, param));
}

void SentryGunBullet_Open01::Play(const char16_t* name, uint32_t flags) {
    xgl::anm::CASController& controller = m_anim_model.Controller();
    if (!controller.IsInitialized() || m_main_layer < 0) return;
    controller.PlayIndex(m_main_layer, controller.GetAnimationIndex(m_main_layer, name, false), flags);
}

GameObjectBase* SentryGunBullet_Open01::Target() const { return BulletBase::ToGameObject(m_aim_target); }

// Called back during EnumerateHostiles in Update. m_nearest starts at the search radius and
// shrinks with each hit: with radius 20 and hostiles at 15, 12 and 12, the first at 12 is kept,
// since an equal distance does not replace it.
void SentryGunBullet_Open01::Invoke(GameObjectBase* object) {
    if (!object) return;
    const Vector d = tpk::mt::Vec3Sub(object->GetPosition(), GetPosition());
    const float distance = tpk::mt::Vec3Length(d);
    if (!(distance < m_nearest)) return;
    m_aim_target = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    m_nearest = distance;
}

void SentryGunBullet_Open01::SafeUpdate() { m_anim_model.UpdateTransform(); }

void SentryGunBullet_Open01::Update(const xgs::game::UpdateContext& context) {
    // Taking the carrier's matrix comes first, because the node placement and the search distances
    // below depend on it.
    if (const xgs::game::SceneObject* carrier = GetCarrier()) SetWorld(carrier->GetWorld());
    GameObjectBase::Update(context);
    xgl::anm::CASController& controller = m_anim_model.Controller();
    if (controller.IsInitialized() && m_main_layer >= 0) {
        controller.Update(1.0f);
        controller.ComputePose(m_main_layer);
        controller.DispatchEvents();
    }
    // The pose is placed after the animation wrote it, so that this step's
    // aim and muzzle read this step's nodes.
    tpm::ModelGpuData& nodes = m_anim_model.Nodes();
    if (!nodes.nodes.empty()) {
        nodes.nodes[0].world = GetWorld();
        nodes.UpdateWorldMatrices(0);
    }

    // Both are reset before each search. Otherwise a target that left the radius would stay, and
    // the old distance would shut out hostiles farther away.
    m_aim_target = tpk::ut::WeakPtr<xgs::game::SceneObject>();
    m_nearest = m_search_radius;
    if (m_team != kNoTeam) {
        if (TeamManager* teams = TeamManager::GetInstance()) teams->EnumerateHostiles(m_team, *this);
    }

    // The step in which the wake-up ends still returns here, so aiming and the fire counter begin
    // on the next one.
    if (!m_awake) {
        m_awake = nests::AnimationEnded(controller, m_main_layer);
        return;
    }
    if (m_barrel_node >= 0) {
        Aim();
        // Done even without a target, because the pose was rebuilt from the animation above and
        // Fire needs the current muzzle matrix.
        PoseBarrel();
    }
    // The counter is compared before it rises: with interval 3, the values 0 to 3 pass without a
    // shot and 4 fires, so a shot falls on every fifth step. No target is required.
    if (m_fire_counter++ > m_fire_interval && m_shots < m_shot_count) {
        m_fire_counter = 0;
        ++m_shots;
        Fire();
        Play(u"attack", 1);
    }
    // Tested in the step of the last shot too, starting from 0. With a shot count of 0 the end
    // count starts on the first waking step.
    if (m_shots >= m_shot_count && m_end_counter++ > m_end_steps) {
        if (xgs::game::SceneObject* device = GetCarrier()) device->Remove();
        Remove();
    }
}

void SentryGunBullet_Open01::Aim() {
    // The counter goes on rising while the barrel turns or has no target, so turning continues
    // step after step until the else branch below resets it. With a wait of 10, the values 0 to 10
    // hold still and 11 turns.
    if (m_aim_counter++ <= m_aim_wait) return;
    const GameObjectBase* target = Target();
    if (!target) return;
    const std::vector<tpm::InstanceNode>& nodes = m_anim_model.Nodes().nodes;
    const tpm::InstanceNode& barrel = nodes[static_cast<size_t>(m_barrel_node)];
    // The barrel's local matrix is relative to its parent, so the angles must be measured in the
    // parent's frame; a barrel without a parent uses the turret's own matrix.
    const Matrix& frame = barrel.parent >= 0 ? nodes[static_cast<size_t>(barrel.parent)].world : GetWorld();
    const Vector d = tpk::mt::Vec3Sub(target->GetReferencePoint(), barrel.world.GetRow(3));
    const Vector local{SentryDot(d, frame.GetRow(0)), SentryDot(d, frame.GetRow(1)), SentryDot(d, frame.GetRow(2)),
                       0.0f};
    const Vector aim = tpk::mt::DirectionToPitchYaw(local);
    const float pitch = std::clamp(aim.x, kPitchLow, kPitchHigh);
    float dp = pitch - m_pitch;
    float dy = aim.y - m_yaw;
    float dr = -m_roll;
    // The limit applies to the combined change, which keeps the axes in proportion. With a turn
    // step of 0.05, differences of 0.3 in pitch and 0.4 in yaw have length 0.5 and shrink to 0.03
    // and 0.04.
    const float length = std::sqrt(dp * dp + dy * dy + dr * dr);
    if (length > m_turn_step) {
        const float scale = m_turn_step / length;
        dp *= scale;
        dy *= scale;
        dr *= scale;
    } else {
        // The remaining difference fits in one step, so the barrel lands exactly on the aim and
        // the wait starts over.
        m_aim_counter = 0;
    }
    m_pitch += dp;
    m_yaw += dy;
    m_roll += dr;
}

void SentryGunBullet_Open01::PoseBarrel() {
    tpm::ModelGpuData& data = m_anim_model.Nodes();
    tpm::InstanceNode& barrel = data.nodes[static_cast<size_t>(m_barrel_node)];
    const float c = std::cos(m_pitch);
    const float s = std::sin(m_pitch);
    Matrix turn = tpk::mt::kIdentityMatrix;
    turn.SetRow(1, {0.0f, c, s, 0.0f});
    // A negative pitch raises the barrel's Z axis: at -0.5 its Y part is about 0.48.
    turn.SetRow(2, {0.0f, -s, c, 0.0f});
    Matrix::RotateY(turn, m_yaw);
    // Only the three rotation rows are replaced; row 3 keeps the barrel's place on its parent.
    for (int r = 0; r < 3; ++r) barrel.local.SetRow(r, turn.GetRow(r));
    const Matrix& parent = barrel.parent >= 0 ? data.nodes[static_cast<size_t>(barrel.parent)].world : GetWorld();
    // The barrel's world matrix must be written before the update below, which passes it on to the
    // nodes under it.
    Matrix::Multiply(barrel.world, barrel.local, parent);
    data.UpdateWorldMatrices(m_barrel_node);
    Matrix offset = tpk::mt::kIdentityMatrix;
    offset.SetRow(3, m_muzzle_offset);
    // The offset stands on the left, so it is measured along the barrel's own axes and turns with
    // it.
    Matrix::Multiply(m_muzzle_matrix, offset, barrel.world);
}

void SentryGunBullet_Open01::Fire() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    // Update has already counted the shot, so returning here uses it up without a bullet, sound or
    // flash.
    if (!m_bullet_factory || m_barrel_node < 0 || !system) return;
    m_bullet_param.m_owner_velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    system->CreateSceneObject(&m_muzzle_matrix, m_bullet_factory, m_bullet_param);
    nests::PlayAt(m_fire_se, m_muzzle_matrix.GetRow(3));
    if (m_flash_factory) {
        // Points at the member PoseBarrel rewrites each step, not at a copy. It is cleared after
        // the call, so the stored parameters hold no matrix between shots.
        m_flash_param.followMatrix = &m_muzzle_matrix;
        system->CreateSceneObject(&m_muzzle_matrix, m_flash_factory, m_flash_param);
        m_flash_param.followMatrix = nullptr;
    }
}
