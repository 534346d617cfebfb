/*
 * Turns damage and collapses into dirt particles, camera shakes and sound, and keeps a nest's pose
 * and ragdoll in step. SpawnHitDirt sizes a hit and asks the System whether it can be seen; it and
 * SpawnDust then fill one shared particle recipe and differ in count and cone. The functions keep
 * no state of their own: durability goes into the object, and the running sound stays in the
 * caller's handle. Without a System the particle and camera functions do nothing.
 */
#include "game/enemies/nests/NestEffects.h"

#include <algorithm>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "animation_physics/physics/DamageInfo.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ParticleObject.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/cameras/CameraMessage.h"

using tpk::mt::Vector;

namespace {

// The particle recipe shared by hit dirt and dust: white fading to nothing,
// falling slowly, sized 0.7 x to x.
void NestSpawnParticles(const Vector& position, const Vector& direction, float size, int32_t count, float cone,
                        bool quads) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    ParticleObject::InitParam p;
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) p.m_texture = effects->GetTexture(nests::kDirtTexture);
    p.m_initial_count = count;
    const float life = 60.0f * size;
    // Life grows with size: size 0.5 lives 30 to 38 steps, size 4 lives 240 to 248. A negative
    // life is brought to 0 first, because converting a negative float to an unsigned integer is
    // undefined.
    p.m_life_min = static_cast<uint32_t>(life > 0.0f ? life : 0.0f);
    p.m_life_max = p.m_life_min + 8;
    p.m_velocity_damping = 1.0f;
    p.m_acceleration = {0.0f, -0.004f, 0.0f, 0.0f};
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = cone;
    p.m_speed_min = 0.0f;
    p.m_speed_max = 0.1f * size;
    p.m_size_min = 0.7f * size;
    p.m_size_max = size;
    p.m_size_growth = 0.0f;
    p.m_color_start_a = {1.0f, 1.0f, 1.0f, 1.0f};
    p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    if (quads) {
        p.m_draw_as_quads = true;
        p.m_quad_param[0] = p.m_quad_param[1] = p.m_quad_param[2] = 1.0f;
    }
    p.m_position = position;
    p.m_direction = direction;
    CreateParticleObject(*system, nullptr, p);
}

}  // namespace

namespace nests {

float EffectScaleForLevel(float level) {
    // The floor keeps level 0 from dividing by zero. Level 20 gives (0.5 - 1) x 0.9 + 1 = 0.55,
    // and very high levels approach 0.1.
    const float l = level > 0.0f ? level : 0.1f;
    return (1.0f / (0.1f * l) - 1.0f) * 0.9f + 1.0f;
}

void ApplyLevelDurability(GameObjectBase& object, float level) {
    const GameDataLink& data = GetGameData();
    const float value = level / kReferenceLevel * object.baseDurability * data.GetEnemyFactors().durability *
                        data.GetPlayerCountFactor();
    // Both values are set, so a call in mid-fight also refills the durability. Base 1000 at level
    // 20 gives 2000 before the two factors.
    object.maxDurability = value;
    object.durability = value;
}

bool AnimationEnded(const xgl::anm::CASController& controller, int32_t layer) {
    if (layer < 0 || !controller.IsInitialized()) return true;
    return controller.IsFinished(layer);
}

void FirstHit(const DamageInfo& damage, Vector* position, Vector* normal) {
    if (damage.parts.Count() > 0) {
        *position = damage.parts[0].position;
        *normal = damage.parts[0].normal;
    } else {
        *position = damage.position;
        *normal = {0.0f, 1.0f, 0.0f, 0.0f};
    }
    // The hit is a point, so w becomes 1 whichever source it came from.
    position->w = 1.0f;
}

bool SpawnHitDirt(const DamageInfo& damage, float effectScale, float farFactor, bool quads) {
    float size = damage.amount / 10.0f * effectScale;
    // Damage 1 at scale 1 gives 0.1 and throws nothing; damage 50 gives 5, cut to 4 and tested as
    // a sphere of radius 10. Tiny hits leave here before the camera query.
    if (size < 0.2f) return false;
    size = std::min(size, 4.0f);
    Vector position, normal;
    FirstHit(damage, &position, &normal);
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return false;
    const xgs::game::ViewDistance view = system->QueryViewDistance(position, 2.5f * size);
    if (!view.visible || view.distance > 2.5f * size * farFactor) return false;
    NestSpawnParticles(position, normal, size, 20, 0.1f, quads);
    return true;
}

void SpawnDust(const Vector& point, const Vector& direction, float size, bool quads) {
    NestSpawnParticles(point, direction, size, 80, 0.2f, quads);
}

void ShakeCameras(const Vector& position, float strength, float scale, int32_t mode) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system == nullptr) return;
    CameraShakeRequest shake;
    shake.position = position;
    shake.strength = strength;
    shake.scale = scale;
    shake.mode = mode;
    system->SendMessageToCameras(CameraMessage::Shake, &shake);
}

void SeList::MoveTo(const Vector& position) {
    if (!handle) return;
    handle->position.x = position.x;
    handle->position.y = position.y;
    handle->position.z = position.z;
    handle->dirty = 1;
}

void RefreshPose(AnimationModel& model, RagdollController& ragdoll, NodeTargetList& targets, int32_t mainLayer,
                 const tpk::mt::Matrix& world) {
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) {
        controller.ComputePose(mainLayer);
        controller.DispatchEvents();
    }
    ragdoll.Update();
    if (!model.Nodes().nodes.empty()) {
        // Node 0 is the root, and the update carries its matrix down to the rest. This comes
        // before ApplyAnimationPose, which would otherwise hand the ragdoll the last step's nodes.
        model.Nodes().nodes[0].world = world;
        model.Nodes().UpdateWorldMatrices(0);
    }
    ragdoll.ApplyAnimationPose();
    targets.Update();
}

void PlayAt(const audio::SePreset& preset, const Vector& position) {
    if (preset.bank == nullptr || preset.cueId == audio::kNoCue) return;
    // This is a copy, so the preset keeps its own position for later plays.
    audio::SoundPosition at = preset.position;
    at.x = position.x;
    at.y = position.y;
    at.z = position.z;
    preset.bank->Play3D(preset.cueId, at, preset.volume, preset.pitch, nullptr);
}

void FadeOut(audio::SoundPlaybackRef& handle) {
    if (!handle) return;
    // The stop goes through the handle, so the release has to follow it.
    handle->Stop(60);
    audio::ReleaseSoundPlaybackHandle(handle);
}

}  // namespace nests
