/*
 * Writes ground dust and smoke into particle emitters that outlive any single puff. An owner calls
 * an effect's Update with a producer and a running value; the interval gate decides when the
 * producer's Produce runs, and that calls back into Emit with pointers to the producer's vectors.
 * The shock wave's Emit rewrites the selected manager's emitter record and then adds particles,
 * which the manager's own Update steps. CreateManagers has to run before Emit can place anything,
 * and after Setup, because it copies the interval into the emitter records.
 */
#include "game/vehicles/VehicleEffectManager.h"

#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/vehicles/VehicleParameterValues.h"

namespace {

using tpk::mt::Vector;
using vehicle_params::Number;

constexpr float kPi = 3.14159265f;

// v turned about the unit axis by 2 theta: the quaternion (axis sin theta,
// cos theta) applied to v.
Vector TurnAbout(const Vector& v, const Vector& axis, float theta) {
    // Half-angle form: theta = pi/2 gives s = 1 and c = 0, a half turn, so (1, 0, 0) about (0, 1,
    // 0) becomes (-1, 0, 0).
    const float s = std::sin(theta), c = std::cos(theta);
    const Vector q{axis.x * s, axis.y * s, axis.z * s, c};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const Vector u = length > 0.0f ? Vector{q.x / length, q.y / length, q.z / length, q.w / length} : q;
    // v + 2 w (u x v) + 2 u x (u x v)
    const Vector t{2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x),
                   0.0f};
    return {v.x + u.w * t.x + (u.y * t.z - u.z * t.y), v.y + u.w * t.y + (u.z * t.x - u.x * t.z),
            v.z + u.w * t.z + (u.x * t.y - u.y * t.x), 0.0f};
}

}  // namespace

// ---- The manager ----

VehicleEffectManager::VehicleEffectManager(xgs::game::SceneObject::InitParamBase& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    // The cast gives null for a record of another type, and BaseRecord then supplies the emitter
    // settings.
    auto* own = dynamic_cast<InitParam*>(&param);
    m_render.Setup(own ? own->emitter : BaseRecord().emitter, tpk::mt::kIdentityMatrix);
}

VehicleEffectManager::~VehicleEffectManager() = default;

void VehicleEffectManager::SafeUpdate() { m_render.SetMatrix(tpk::mt::kIdentityMatrix); }

void VehicleEffectManager::Update(const xgs::game::UpdateContext&) { m_render.GetCore().Update(); }

VehicleEffectManager::InitParam VehicleEffectManager::BaseRecord() {
    InitParam record;
    record.emitter.m_velocity_damping = 0.9f;
    record.emitter.m_draw_as_quads = true;
    record.emitter.m_quad_param[0] = 0.0f;
    record.emitter.m_quad_param[1] = 1.0f;
    record.emitter.m_quad_param[2] = 0.5f;
    return record;
}

// The vehicle gains a rider only once creation has succeeded, so a null result leaves it unchanged
// and callers must test for it.
VehicleEffectManager* VehicleEffectManager::Create(xgs::game::SceneObject& vehicle, InitParam& param) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return nullptr;
    VehicleEffectManager* manager = scene->CreateTyped<VehicleEffectManager>(param);
    if (manager) vehicle.AddRider(manager);
    return manager;
}

// ---- Producers and effect objects ----

void VehicleEffectFactoryBasic::Produce(VehicleEffectFuncObject& effect, float) {
    effect.Emit({&groundPoint, &groundNormal, &referenceDirection});
}

void VehicleEffectFuncObject::Emit(const VehicleEffectFrame& frame) {
    for (const tpk::ut::SmartPtr<VehicleEffectFuncObject>& child : children)
        if (child) child->Emit(frame);
}

void VehicleEffectInterval::Update(VehicleEffectFactory& producer, float value) {
    // Sums the changes since the last call. With interval 0.5 and values 0.2, 0.4, 0.7 the third
    // call produces; the sum then restarts at 0 and the 0.2 above the interval is dropped. A
    // falling value lowers the sum.
    accumulator += value - lastValue;
    lastValue = value;
    if (!(accumulator >= interval)) return;
    producer.Produce(*this, value);
    accumulator = 0.0f;
}

// ---- The shock wave ----

int32_t EffectShockWave::Setup(const tpk::TpoValue* values) {
    interval = Number(values ? values->GetElement(0) : nullptr, interval);
    speedFactor = Number(values ? values->GetElement(1) : nullptr, speedFactor);
    sizeFactor = Number(values ? values->GetElement(2) : nullptr, sizeFactor);
    return 3;
}

void EffectShockWave::Emit(const VehicleEffectFrame& frame) {
    if (!frame.point || !frame.normal || !frame.reference) return;
    uint64_t& global = xgs::GlobalRandomSeed();
    // TurnAbout doubles the angle, so a draw of 0..1 covers the full circle: 0.25 gives pi/4 here
    // and a quarter turn there.
    const float theta = tpk::mt::RandomFloat(global) * kPi;
    const Vector out = TurnAbout(*frame.reference, *frame.normal, theta);
    const float reach = tpk::mt::RandomFloat(global) * 0.1f * speedFactor;
    VehicleEffectManager* manager = selected >= 0 && selected < 2 ? managers[static_cast<size_t>(selected)] : nullptr;
    if (!manager) return;
    ParticleEmitterCore::InitParam& p = manager->Emitter().Param();
    const float size = sizeFactor * strength;
    p.m_size_min = p.m_size_max = size;
    p.m_size_growth = 0.25f * size;
    p.m_speed_min = p.m_speed_max = speedFactor * strength;
    const float life = std::floor(kLifeSteps * strength);
    // Strength 0.5 gives 45 steps; 0.01 gives 0.9, floored to 0, and stops here. The next line
    // caps life at 1440 before the cast, which is undefined for a float beyond the integer's
    // range.
    if (!(life >= 1.0f)) return;
    p.m_life_min = p.m_life_max = static_cast<uint32_t>(std::fmin(life, kLifeSteps * 16.0f));
    const Vector from{frame.point->x + out.x * reach, frame.point->y + out.y * reach,
                      frame.point->z + out.z * reach, 1.0f};
    manager->Emitter().Emit(from, *frame.normal, kParticles);
}

bool EffectShockWave::CreateManagers(xgs::game::SceneObject& vehicle) {
    const char16_t* textures[2] = {VehicleEffectManager::kDirtTexture, VehicleEffectManager::kSmokeTexture};
    for (size_t i = 0; i < 2; ++i) {
        VehicleEffectManager::InitParam record = VehicleEffectManager::BaseRecord();
        ParticleEmitterCore::InitParam& p = record.emitter;
        // A cone of exactly pi/2 about the ground normal, which Emit passes as the direction,
        // sends the particles along the ground.
        p.m_cone_angle_min = p.m_cone_angle_max = kPi * 0.5f;
        p.m_color_start_a = p.m_color_start_b = {1.0f, 1.0f, 1.0f, 0.25f};
        p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
        p.m_life_min = p.m_life_max = static_cast<uint32_t>(kLifeSteps);
        p.m_emit_continuously = true;
        p.m_emit_count = kParticles;
        // The cast truncates, so an interval of 0.5 gives 29 steps and 1 gives 59; the bounds keep
        // it within 0..36000.
        p.m_emit_interval = static_cast<int32_t>(std::fmax(0.0f, std::fmin(interval * 59.999996f, 36000.0f)));
        p.m_texture_name = textures[i];
        managers[i] = VehicleEffectManager::Create(vehicle, record);
    }
    // On false, a manager that was made keeps its slot, and Emit can still use it.
    return managers[0] && managers[1];
}
