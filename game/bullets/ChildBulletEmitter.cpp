/*
 * Turns a parameter node into a creation record and a set of timers, then spends a fixed number of
 * shots. Setup fills the shared m_bullet_param; each Update then steps the sound, the start delay
 * and the shot interval in that order, and calls Fire when the last two have run down. Fire picks
 * start and target, completes the record with a seed and node data and asks the factory for a
 * child. Nothing happens until the owner sets m_active or calls Rearm. The draws share m_random,
 * so their order shapes the shot pattern.
 */
#include "game/bullets/ChildBulletEmitter.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "graphics/model/ModelResource.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

constexpr float kChildTurn = 6.2831855f;

float ChildUnit(uint64_t& state) { return tpk::mt::RandomFloat(state); }

// A child's own node data: the emitter's nodes with their matrices.
tpm::ModelGpuDataRef ChildModelCopy(const tpm::ModelGpuData& source) {
    // Node storage is built from the same model before the matrices are copied over it, giving the
    // child matrices apart from the emitter's. An empty reference comes back when the nodes cannot
    // be built.
    tpm::ModelGpuDataRef copy = tpk::ut::MakeShared<tpm::ModelGpuData>();
    if (!copy->InitializeNodes(source.model)) return {};
    const size_t count = std::min(copy->nodes.size(), source.nodes.size());
    for (size_t i = 0; i < count; ++i) {
        copy->nodes[i].local = source.nodes[i].local;
        copy->nodes[i].world = source.nodes[i].world;
        copy->nodes[i].update = source.nodes[i].update;
    }
    // With differing sizes the palette from InitializeNodes stays.
    if (copy->palette.size() == source.palette.size()) copy->palette = source.palette;
    copy->box = source.box;
    copy->boundsDirty = source.boundsDirty;
    return copy;
}

const tpk::TpoValue* ChildElement(const tpk::TpoValue* node, int32_t i) { return node ? node->GetElement(i) : nullptr; }

float PairOf(const tpk::TpoValue* node, int32_t i, int32_t k) {
    return CustomParameter::FloatOf(ChildElement(ChildElement(node, i), k));
}

}  // namespace

ChildBulletEmitter::~ChildBulletEmitter() {
    // The handle is set by sound mode 1 alone, so shots played in other modes ring out by
    // themselves.
    if (m_fire_se.HasCue() && m_fire_sound) m_fire_sound->FadeOut(kDestroyFade);
    m_fire_sound = {};
    m_children.clear();
    // The record and the emitter each hold a counted reference to the instance; both go before the
    // archive that its model came from.
    m_bullet_param.m_model = nullptr;
    m_bullet_param.m_model_ref.Reset();
    m_model_instance.Reset();
    m_model_archive.Release();
}

void ChildBulletEmitter::Setup(const tpk::TpoValue* node, uint64_t seed) {
    m_param_node = node;
    m_random = seed;
    // Without a node m_param_node stays null, which makes Update and Rearm return at once.
    if (!node) return;
    const CustomParameter p(node, "ChildBulletEmitter");
    // Shots and sounds start from the same count. A negative one becomes 0, because Update tests
    // for exactly 0 to know that the salvo is over.
    m_remaining = m_sound_remaining = std::max(p.Int(2), 0);
    m_interval = p.Int(3);
    m_speed_value = p.Float(5);
    m_sound_mode = p.Int(16);
    m_start_delay = p.Int(15);
    m_pitch = PairOf(node, 0, 0);
    m_yaw_spread = PairOf(node, 0, 1);
    m_distance = PairOf(node, 1, 0);
    m_lift = PairOf(node, 1, 1);

    const tpk::TpoValue* archive = ChildElement(node, 14);
    if (archive && archive->Is(tpk::TpoValueType::String)) {
        const char16_t* path = archive->GetString();
        if (m_model_archive.Open(path) && m_model_archive.FindGroup(u"Model"))
            m_model_resource = dynamic_cast<const tpm::res::ModelResource*>(m_model_archive.FindResource(u"Model", nullptr));
        else
            tpk::DebugPrint(u"リソースグループが見付からない %ls\n", path);
        // The instance exists even when the archive has no model, so later code tests
        // m_model_resource, which is cleared again if the set-up fails.
        m_model_instance = tpk::ut::MakeShared<tpm::ModelInstance>();
        if (m_model_resource &&
            (!m_model_gpu.InitializeNodes(m_model_resource) ||
             !m_model_instance->Setup(m_model_archive, m_model_resource, &m_model_gpu, nullptr))) {
            tpk::DebugPrint(u"ChildBulletEmitter: the model of %ls cannot be set up\n", path);
            m_model_resource = nullptr;
        }
    }

    xgs::game::System* system = xgs::game::System::GetInstance();
    const tpk::TpoValue* name = ChildElement(node, 4);
    const char16_t* className = name && name->Is(tpk::TpoValueType::String) ? name->GetString() : nullptr;
    m_factory = system && className ? system->GetSceneObjectFactory(className) : nullptr;
    if (!m_factory)
        tpk::DebugPrint(u"ChildBulletEmitter: no factory for %ls; its shots are counted, nothing is made\n",
                        className ? className : u"(none)");

    BulletBase::InitParam& b = m_bullet_param;
    b.m_speed = m_speed_value;
    b.m_alive_time = p.Int(10);
    b.m_explosion = p.Float(9);
    b.m_is_penetration = p.Int(11) != 0;
    b.m_size = p.Float(7);
    b.m_hit_size_adjust = p.Float(8);
    b.m_color = p.Vector(12);
    b.m_hit_owner = true;
    b.m_gravity_factor = p.Float(6);
    b.m_custom_parameter = ChildElement(node, 13);
    b.m_model = m_model_instance.Get();
    b.m_model_ref = m_model_instance;
    audio::SePreset::LoadFromParameter(&b.m_hit_se, ChildElement(node, 18));
    audio::SePreset::LoadFromParameter(&m_fire_se, ChildElement(node, 17));
}

// Children of an earlier salvo stay in the list, so AllChildrenEnded waits for them too. The
// skipped count also carries on.
void ChildBulletEmitter::Rearm() {
    if (!m_param_node) return;
    const CustomParameter p(m_param_node, "ChildBulletEmitter");
    m_remaining = m_sound_remaining = std::max(p.Int(2), 0);
    m_start_delay = p.Int(15);
    m_sound_mode = p.Int(16);
    m_sound_countdown = 0;
    m_sound_played = 0;
    m_fire_countdown = 0;
    m_active = 1;
    m_base_yaw = ChildUnit(m_random) * kChildTurn;
}

void ChildBulletEmitter::SetOwner(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner) {
    m_bullet_param.m_owner = owner;
    if (GameObjectBase* object = BulletBase::ToGameObject(owner)) m_bullet_param.m_team = object->GetTeam();
}

Vector ChildBulletEmitter::IncomingDirection(float u) const {
    // Maps u to the base yaw plus or minus the spread: with base 1 and spread 0.5, u = 0 gives 0.5
    // and u = 0.5 gives 1.
    const float y = u * 2.0f * m_yaw_spread - m_yaw_spread + m_base_yaw;
    const float c = std::cos(m_pitch);
    // A positive pitch points down. Callers subtract this vector from the target, so the start
    // then lies above it: with pitch 0.5 and distance 100, about 48 higher.
    return {std::sin(y) * c * m_distance, -std::sin(m_pitch) * m_distance, std::cos(y) * c * m_distance, 1.0f};
}

bool ChildBulletEmitter::AllChildrenEnded() const {
    if (m_remaining > 0) return false;
    for (const auto& child : m_children)
        if (child.Lock()) return false;
    return true;
}

// Runs on its own countdown and is called ahead of the start delay, so sounds lead the shots: with
// a delay of 10 the first sound comes in step 0 and the first shot in step 10.
void ChildBulletEmitter::PlayFireSound() {
    if (m_sound_countdown > 0) {
        --m_sound_countdown;
        return;
    }
    if (m_sound_remaining <= 0) return;
    --m_sound_remaining;
    m_sound_countdown = m_interval;
    Vector at = m_target_point;
    if (!m_fixed_target) {
        // This draw is separate from the shot's, so the sound's place need not match the child's
        // start. It comes before the once test, so m_random advances even for a suppressed sound.
        const Vector d = IncomingDirection(ChildUnit(m_random));
        at = {m_position.x - d.x, m_position.y - d.y, m_position.z - d.z, 1.0f};
    }
    if (m_sound_once && m_sound_played > 0) return;
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (player) {
        // Mode 1 keeps one handle and does not start the sound over while it plays; this is the
        // handle Update and the destructor fade out. Other modes start a new sound each time and
        // keep no handle.
        if (m_sound_mode == 1) {
            if (!m_fire_sound || !m_fire_sound->IsPlaying() || !m_fire_se.HasCue())
                m_fire_sound = player->Play3D(m_fire_se, at);
        } else if (m_fire_se.HasCue()) {
            player->Play3D(m_fire_se, at);
        }
    }
    ++m_sound_played;
}

void ChildBulletEmitter::Update() {
    if (!m_param_node || !m_active || m_remaining == 0) return;
    PlayFireSound();
    if (m_start_delay > 0) {
        --m_start_delay;
        return;
    }
    if (m_fire_countdown > 0) {
        --m_fire_countdown;
        return;
    }
    // The countdown is tested before it is set again, so shots are m_interval + 1 steps apart: an
    // interval of 4 fires in steps 0, 5 and 10, an interval of 0 in every step.
    m_fire_countdown = m_interval;
    --m_remaining;
    if (m_remaining == 0 && m_fire_se.HasCue() && m_fire_sound) {
        if (m_fire_sound->IsPlaying()) m_fire_sound->FadeOut(kLastFade);
        m_fire_sound = {};
    }
    Fire();
}

void ChildBulletEmitter::Fire() {
    const float a = ChildUnit(m_random) * kChildTurn;
    // The radius is drawn evenly, not the area, so shots crowd the centre: with a spread of 200,
    // about half land within 100, a quarter of the disc.
    const float r = ChildUnit(m_random) * m_spread;
    Vector target{m_position.x + std::cos(a) * r, m_position.y, m_position.z + std::sin(a) * r, 1.0f};
    Vector start = m_target_point;
    if (!m_fixed_target) {
        const Vector d = IncomingDirection(ChildUnit(m_random));
        start = {target.x - d.x, target.y - d.y, target.z - d.z, 1.0f};
    }
    float limit = 0.0f;
    if (m_clamp_height) {
        const MoveAreaManager* area = MoveAreaManager::GetInstance();
        // Start and target are both held kClampBelowTop under the area's top, or under the default
        // top when no manager exists.
        limit = (area ? area->boxMax.y : MoveAreaManager::kDefaultMax.y) - kClampBelowTop;
        start.y = std::min(start.y, limit);
        target.y = std::min(target.y, limit);
    }
    // Without aiming, this is the plain gap from start to target. The launch matrix takes it as a
    // direction; the speed travels in the record's m_speed.
    Vector velocity{target.x - start.x, target.y - start.y, target.z - start.z, 1.0f};
    if (m_use_aim) m_bullet_param.AimAt(&velocity, target, start, m_speed_value);
    // Keeps the top 16 bits, so seeds run from 0 to 65535.
    m_bullet_param.m_random_seed = static_cast<uint32_t>(tpk::mt::RandomStep(m_random) >> 48);
    if (m_model_resource) {
        m_bullet_param.m_model_gpu_ref = ChildModelCopy(m_model_gpu);
        m_bullet_param.m_model_gpu = m_bullet_param.m_model_gpu_ref.Get();
        m_bullet_param.m_model = m_model_instance.Get();
        m_bullet_param.m_model_ref = m_model_instance;
    }

    Matrix launch;
    Matrix::FromDirection(launch, velocity);
    // The lift is added after the direction is fixed, so it shifts the launch point without
    // turning the shot. The height limit has to be applied again here.
    float lifted = start.y + m_lift;
    if (m_clamp_height) lifted = std::min(lifted, limit);
    launch.SetRow(3, {start.x, lifted, start.z, 1.0f});
    xgs::game::System* system = xgs::game::System::GetInstance();
    xgs::game::SceneObject* child = nullptr;
    if (m_factory && system) {
        child = system->CreateSceneObject(&launch, m_factory, m_bullet_param);
        // Counts factory requests, even one that returned null, so each child sees a different
        // index.
        ++m_bullet_param.m_shot_index;
    } else {
        // Counted as fired all the same, so that owners waiting for their
        // children end.
        ++m_skipped;
    }
    // The child keeps its node data; the template lets go of it.
    m_bullet_param.m_model_gpu = nullptr;
    m_bullet_param.m_model_gpu_ref.Reset();
    // Weak entries do not keep children alive. Ended ones stay in the list as expired pointers
    // until the emitter goes.
    if (child) m_children.insert(m_children.begin(), tpk::ut::WeakPtr<xgs::game::SceneObject>(child->LockSelf()));
}
