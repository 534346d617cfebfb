/*
 * Plays out a vehicle's wreck effects by moving tasks through ready, running and done. Tasks are
 * added first, then Setup hands each its parameters, then Update is called step by step until it
 * returns true. The burst tasks share one Execute, which walks the nodes and calls the virtual
 * EmitAt; the subclasses extend that to loosen and push ragdoll bodies at the first node found.
 * Pause and flame tasks instead count down the elapsed time. Random draws come from the global
 * seed, and durations and strengths are drawn at construction or in Setup, not when a task starts.
 */
#include "game/vehicles/VehicleEffectTaskManager.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "graphics/model/ModelInstance.h"

namespace {

using tpk::mt::Vector;

// Sizes beyond this would make thousands of particles a burst.
constexpr float kMaxWreckEffectSize = 20.0f;

// Sizes in 0..20 pass unchanged; 25 becomes 20 and -1 becomes 0, with a trace. The bound matters
// because FireRecipe makes 150 particles per unit of size, so 20 already means 3000 for each node.
float WreckEffectSize(float size, const char* who) {
    if (size >= 0.0f && size <= kMaxWreckEffectSize) return size;
    tpk::DebugPrint("%s::Setup( size %g out of 0..%g : clamped )\n", who, static_cast<double>(size),
                    static_cast<double>(kMaxWreckEffectSize));
    return std::clamp(size, 0.0f, kMaxWreckEffectSize);
}

float TaskUniform(float lo, float hi) { return lo + (hi - lo) * tpk::mt::RandomFloat(xgs::GlobalRandomSeed()); }

// The recipes call this when they are built, so the texture is looked up at construction and in
// Setup rather than at each burst. Without the effects instance the record holds an empty texture
// file.
xgl::gs::TextureFile WreckFireTexture() {
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    return effects ? effects->GetTexture(ExplosionPartFunc::kFireTexture) : xgl::gs::TextureFile{};
}

// The burst's particle object from the record, at the position along the
// direction, seeded from the global state.
void BurstParticles(ParticleObject::InitParam& record, const Vector& position, const Vector& direction) {
    // The caller's record is reused from burst to burst: position, direction and seed are
    // overwritten here, and the rest stays as the recipe left it.
    record.m_position = {position.x, position.y, position.z, 1.0f};
    record.m_direction = {direction.x, direction.y, direction.z, 1.0f};
    record.m_seed = xgs::GlobalRandomSeed();
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) CreateParticleObject(*scene, nullptr, record);
}

// Parts [body name, flags] with their bodies in the ragdoll (-1 absent,
// traced), and, when nodes is given, the model nodes of the same names.
void ReadWreckParts(const tpk::TpoValue* list, const RagdollController* ragdoll, const tpm::ModelGpuData* model,
                    std::vector<VehicleWreckPart>& parts, std::vector<int32_t>* nodes) {
    // Each list entry yields one part, even when its name or body is missing, so an index into
    // parts matches the same index in nodes. BrakePartFunc pairs the two by that index.
    parts.clear();
    if (nodes) nodes->clear();
    const int32_t count = list ? list->GetArrayCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = list->GetElement(i);
        const tpk::TpoValue* nameValue = entry ? entry->GetElement(0) : nullptr;
        const char16_t* name = nameValue ? nameValue->GetString() : nullptr;
        VehicleWreckPart part;
        part.body = ragdoll && name ? ragdoll->FindBodyByName(name) : -1;
        part.flags = static_cast<uint8_t>(vehicle_params::Number(entry ? entry->GetElement(1) : nullptr, 0.0f));
        if (part.body < 0) tpk::DebugPrint(u"VehicleEffectTask( no ragdoll body : %ls )\n", name ? name : u"");
        parts.push_back(part);
        if (nodes) nodes->push_back(model && name ? model->FindNodeIndex(name) : -1);
    }
}

// Accepts the -1 that ReadWreckParts stores for an absent body and answers null. The sign is
// tested before the cast, since a negative index would turn into a huge unsigned one.
RagdollController::Body* WreckBodyOf(RagdollController* ragdoll, int32_t index) {
    if (!ragdoll || index < 0 || static_cast<size_t>(index) >= ragdoll->GetBodyCount()) return nullptr;
    return &ragdoll->GetBody(static_cast<size_t>(index));
}

}  // namespace

// ---- the manager ----

void VehicleEffectTaskManager::Task::Execute(const xgs::game::UpdateContext& context) {
    (void)context;
    state = kDone;
}

// Null handles are dropped here, which lets Setup and Update dereference the entries without a
// test. The order of adding decides both the running order and which parameter element a task
// receives.
void VehicleEffectTaskManager::Add(const tpk::ut::SmartPtr<Task>& task) {
    if (task) m_tasks.push_back(task);
}

void VehicleEffectTaskManager::Setup(const tpk::TpoValue* deadEffect) {
    const int32_t given = deadEffect ? deadEffect->GetArrayCount() : 0;
    if (given < static_cast<int32_t>(m_tasks.size()))
        tpk::DebugPrint(
            "VehicleEffectTaskManager::Setup( %d task settings for %d tasks : the rest keep their "
            "defaults )\n",
            given, static_cast<int32_t>(m_tasks.size()));
    // Surplus elements are ignored. Tasks have to be added before this call, as later ones would
    // get no parameters.
    for (size_t j = 0; j < m_tasks.size() && static_cast<int32_t>(j) < given; ++j)
        m_tasks[j]->Setup(deadEffect->GetElement(static_cast<int32_t>(j)));
}

// Walks from the front at each step, so finished tasks are executed again and their Execute must
// do nothing unless running. With a burst followed by a pause, step one starts and finishes the
// burst, and step two passes over it and starts the pause. The step in which the last task
// finishes returns true, and so does an empty list.
bool VehicleEffectTaskManager::Update(const xgs::game::UpdateContext& context) {
    size_t done = 0;
    for (const tpk::ut::SmartPtr<Task>& task : m_tasks) {
        if (task->state == Task::kReady) task->Start();
        const int32_t before = task->state;
        task->Execute(context);
        if (task->state == Task::kDone) ++done;
        // Tests the state from before Execute: a task that finished in this step still ends the
        // walk, which holds its successor back until the next step.
        if (before == Task::kRunning) break;
    }
    return done == m_tasks.size();
}

// ---- the burst ----

ExplosionPartFunc::ExplosionPartFunc(const tpm::ModelGpuData* model, audio::SePreset* preset)
    : ExplosionPartFunc(model, preset, {0.0f, 0.0f, 0.0f, 1.0f}, {0.7f, 0.7f, 0.7f, 1.0f}) {}

ExplosionPartFunc::ExplosionPartFunc(const tpm::ModelGpuData* model, audio::SePreset* preset, const Vector& centre,
                                     const Vector& range)
    : sound(preset), emitter(model, centre, range) {
    // The default size of 1 is already in place here, so the burst has a usable record even if
    // Setup is never called.
    FireRecipe(particle, size);
}

// Scales the burst by s = 2.5 a: size 1 gives 150 particles and a life of 105. The second life
// value is taken from the truncated first one, so 94.5 becomes 94.
void ExplosionPartFunc::FireRecipe(ParticleObject::InitParam& p, float a) {
    const float s = 2.5f * a;
    p.m_texture = WreckFireTexture();
    p.m_initial_count = static_cast<int32_t>(60.0f * s);
    const auto life = static_cast<uint32_t>(42.0f * s);
    p.m_life_min = life;
    p.m_life_max = static_cast<uint32_t>(0.9f * static_cast<float>(life));
    p.m_velocity_damping = 0.93f;
    p.m_acceleration = {0.0f, -0.000001f, 0.0f, 1.0f};
    p.m_cone_angle_min = -1.8849558f;
    p.m_cone_angle_max = 1.8849558f;
    p.m_angle_min = 0.0f;
    p.m_angle_max = 6.2831853f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.15f * s;
    p.m_speed_min = 0.67f * s;
    p.m_speed_max = 0.0f;
    p.m_size_min = 0.48f * s;
    p.m_size_max = 3.0f * s;
    p.m_size_growth = 0.05f;
    p.m_color_random = p.m_speed_random;
    p.m_color_start_a = {7.0f * s, 7.0f * s, 7.0f * s, 1.0f};
    p.m_color_start_b = {0.245f * s, 0.245f * s, 0.245f * s, 1.0f};
    p.m_color_end = {-1.0f, -2.0f, -2.0f, 0.0f};
}

int32_t ExplosionPartFunc::Setup(const tpk::TpoValue* parameters) {
    const tpk::TpoValue* burst = parameters ? parameters->GetElement(0) : nullptr;
    if (burst) {
        size = WreckEffectSize(vehicle_params::Number(burst->GetElement(0), size), "ExplosionPartFunc");
        shakeStrength = vehicle_params::Number(burst->GetElement(1), shakeStrength);
    } else {
        tpk::DebugPrint("ExplosionPartFunc::Setup( no [size, shake] : defaults )\n");
    }
    // The recipe has to be rebuilt after the size is read, because count, life, speed, sizes and
    // colours were all computed from the old one. It also overwrites direct changes to those
    // fields.
    FireRecipe(particle, size);
    emitter.Setup(parameters ? parameters->GetElement(1) : nullptr);
    return 2;
}

// Does all its work in one step and ends as done even when no node is found, so a model without
// the listed nodes can't stall the sequence.
void ExplosionPartFunc::Execute(const xgs::game::UpdateContext& context) {
    (void)context;
    if (state != kRunning) return;
    bool first = true;
    for (size_t k = 0; k < emitter.nodes.size(); ++k) {
        // GetPosition works on the emitter's current node, so the index has to be set first.
        emitter.current = static_cast<int32_t>(k);
        Vector position, direction;
        // A node the model lacks makes no burst; the next one found is the
        // burst's first.
        if (!emitter.GetPosition(position, direction)) continue;
        // Set before the virtual call because the overrides read it. If node 0 is missing and node
        // 1 exists, node 1 counts as first and carries the sound and the ragdoll work.
        m_firstOfBurst = first;
        EmitAt(position, direction);
        first = false;
    }
    m_firstOfBurst = false;
    state = kDone;
}

// Particles and camera shake are repeated for each node, so several nodes shake the cameras
// several times in the same step.
void ExplosionPartFunc::EmitAt(const Vector& position, const Vector& direction) {
    BurstParticles(particle, position, direction);
    EffectGenUtil::ShakeCameras(position, shakeStrength, 1.0f);
    if (m_firstOfBurst) PlaySePresetAt(sound, position);
}

// ---- the burst that turns bodies loose ----

ExplosionAddSelectActivePartFunc::ExplosionAddSelectActivePartFunc(const tpm::ModelGpuData* model,
                                                                   RagdollController* ragdollController,
                                                                   audio::SePreset* preset)
    : ExplosionPartFunc(model, preset, {0.0f, -1.0f, 0.0f, 1.0f}, {0.7f, 0.0f, 0.7f, 1.0f}),
      ragdoll(ragdollController),
      blastStrength(TaskUniform(18.0f, 23.0f)) {}

int32_t ExplosionAddSelectActivePartFunc::Setup(const tpk::TpoValue* parameters) {
    int32_t read = ExplosionPartFunc::Setup(parameters);
    const int32_t count = parameters ? parameters->GetArrayCount() : 0;
    if (count > 2) {
        ReadWreckParts(parameters->GetElement(2), ragdoll, nullptr, parts, nullptr);
        read = 3;
    }
    if (count > 3) {
        const float x = vehicle_params::Number(parameters->GetElement(3), 0.0f);
        // Replaces the strength drawn at construction: x = 20 gives a value from 15.6 up to 20.
        blastStrength = TaskUniform(kLeastStrengthShare * x, x);
        read = 4;
    }
    return read;
}

// The base burst runs for each node, but the bodies are loosened and blasted once. Activation
// comes before the impulse so that the listed bodies are already loose when the blast is applied.
void ExplosionAddSelectActivePartFunc::EmitAt(const Vector& position, const Vector& direction) {
    const bool first = m_firstOfBurst;
    ExplosionPartFunc::EmitAt(position, direction);
    if (!first || !ragdoll) return;
    for (const VehicleWreckPart& part : parts)
        ragdoll->ActivateRigidBody(ragdoll->GetWorld(), WreckBodyOf(ragdoll, part.body), part.flags);
    ragdoll->ApplyBlastImpulse(position, kBlastRadius, blastStrength);
}

// ---- the burst that throws parts off ----

BrakePartFunc::BrakePartFunc(const tpm::ModelGpuData* modelNodes, RagdollController* ragdollController,
                             audio::SePreset* preset)
    : ExplosionPartFunc(modelNodes, preset), ragdoll(ragdollController), model(modelNodes) {}

int32_t BrakePartFunc::Setup(const tpk::TpoValue* parameters) {
    int32_t read = ExplosionPartFunc::Setup(parameters);
    const int32_t count = parameters ? parameters->GetArrayCount() : 0;
    if (count > 2) {
        ReadWreckParts(parameters->GetElement(2), ragdoll, model, parts, &partNodes);
        read = 3;
    }
    if (count > 3) {
        const tpk::TpoValue* throwing = parameters->GetElement(3);
        impulseScale = vehicle_params::Number(throwing ? throwing->GetElement(0) : nullptr, impulseScale);
        // The cast drops the fraction, so 2.9 selects axis 2. A missing axis element gives 0,
        // whereas a missing impulse scale keeps its present value.
        const int32_t wanted = static_cast<int32_t>(vehicle_params::Number(throwing ? throwing->GetElement(1) : nullptr, 0.0f));
        if (wanted < 0 || wanted > 3) tpk::DebugPrint("BrakePartFunc::Setup( axis %d out of 0..3 : 0 )\n", wanted);
        axis = wanted >= 0 && wanted <= 3 ? wanted : 0;
        read = 4;
    }
    return read;
}

// After the ordinary burst, handles each listed part once: loosens its body, works out a direction
// away from the burst, and pushes it if it is near enough.
void BrakePartFunc::EmitAt(const Vector& position, const Vector& direction) {
    const bool first = m_firstOfBurst;
    ExplosionPartFunc::EmitAt(position, direction);
    if (!first || !ragdoll || !model) return;
    for (size_t k = 0; k < parts.size(); ++k) {
        RagdollController::Body* body = WreckBodyOf(ragdoll, parts[k].body);
        const int32_t nodeIndex = k < partNodes.size() ? partNodes[k] : -1;
        // A part whose body or node is missing is left out.
        if (!body || nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= model->nodes.size()) continue;
        ragdoll->ActivateRigidBody(ragdoll->GetWorld(), body, parts[k].flags);
        pal::physics::RigidBody* rigid = body->rigidBody.Get();
        if (!rigid) continue;
        const tpk::mt::Matrix& node = model->nodes[static_cast<size_t>(nodeIndex)].world;
        Vector row = node.GetRow(axis);
        row.w = 0.0f;
        Vector d = tpk::mt::Vec3Sub(xgs::havok::FromPhysics(rigid->GetPosition()), position);
        const float t = tpk::mt::Vec3Length(d);
        // A body exactly at the burst has no direction away from it, and scaling by 1 / t would
        // divide by zero, so the node's row is used instead.
        if (t == 0.0f) {
            d = row;
        } else {
            d = tpk::mt::Vec3Scale(d, 1.0f / t);
            // The row bends the push only when it doesn't point back towards the burst; an
            // opposing row could cancel the direction. For d = (1, 0, 0) and row = (0, 1, 0) the
            // result is about (0.71, 0.71, 0).
            if (tpk::mt::Vec3Dot(d, row) >= 0.0f) {
                d = tpk::mt::Vec3Add(d, row);
                tpk::mt::Vec3Normalize(d);
            }
        }
        // Comes after the activation, so a part 10 units away or farther still breaks loose but
        // gets no push.
        if (!(t < kReach) || !rigid->GetWorld()) continue;
        rigid->Activate();
        // Multiplying by the mass makes the velocity change independent of it: mass 50 with scale
        // 10 gives an impulse of 500, and 500 / 50 is 10 again.
        const float push = rigid->GetMass() * impulseScale;
        // The impulse acts at the node's origin, so a body whose centre of mass lies elsewhere can
        // also start to spin.
        const Vector at = node.GetRow(3);
        rigid->ApplyPointImpulse({d.x * push, d.y * push, d.z * push, 0.0f}, {at.x, at.y, at.z, 1.0f});
    }
}

// ---- the pause ----

int32_t StandbyPartFunc::Setup(const tpk::TpoValue* parameters) {
    const tpk::TpoValue* low = parameters ? parameters->GetElement(0) : nullptr;
    const tpk::TpoValue* high = parameters ? parameters->GetElement(1) : nullptr;
    if (!low || !high) {
        tpk::DebugPrint("StandbyPartFunc::Setup( no [minimum, maximum] : %g s )\n", static_cast<double>(remaining));
        return 2;
    }
    // The length is settled here, not at the start of the pause, and calling Setup again draws a
    // new one.
    remaining = TaskUniform(vehicle_params::Number(low, remaining), vehicle_params::Number(high, remaining));
    return 2;
}

// Counts down while running. Time past zero is discarded, so the next task doesn't start with a
// shortened wait.
void StandbyPartFunc::Execute(const xgs::game::UpdateContext& context) {
    if (state != kRunning) return;
    remaining -= context.elapsed;
    if (remaining <= 0.0f) {
        remaining = 0.0f;
        state = kDone;
    }
}

// ---- the flames ----

BlazingPartFunc::BlazingPartFunc(RagdollController* ragdoll, audio::SePreset* preset)
    : emitter(ragdoll), sound(preset) {
    FlameRecipe(particle, 1.0f);
}

// Size 1 gives 40 particles with lives 80 and 64. Small flames keep a minimum: size 0.1 still
// gives 12 particles and a cone of 0.1, with life 65. The life cap of 80 takes effect from a size
// of about 0.123.
void BlazingPartFunc::FlameRecipe(ParticleObject::InitParam& p, float a) {
    const float b = 5.5f * a + 1.5f;
    p.m_texture = WreckFireTexture();
    p.m_initial_count = static_cast<int32_t>(40.0f * std::max(a, 0.3f));
    const uint32_t life = std::min(static_cast<uint32_t>(650.0f * a), 80u);
    p.m_life_min = life;
    p.m_life_max = static_cast<uint32_t>(0.8f * static_cast<float>(life));
    p.m_velocity_damping = 0.93f;
    p.m_acceleration = {0.0f, -0.000001f, 0.0f, 1.0f};
    const float c = std::clamp(0.2f * a, 0.1f, 0.2f);
    p.m_cone_angle_min = -c;
    p.m_cone_angle_max = c;
    p.m_angle_min = 0.0f;
    p.m_angle_max = 6.2831853f;
    p.m_spin_min = 0.0f;
    p.m_spin_max = 0.15f * a;
    p.m_speed_min = 0.63f * a;
    p.m_speed_max = 0.0f;
    p.m_size_min = 0.8f * a;
    p.m_size_max = a;
    p.m_size_growth = 0.015f;
    p.m_color_random = p.m_speed_random;
    p.m_color_start_a = {b, b, b, 1.0f};
    p.m_color_start_b = {0.8f * b, 0.8f * b, 0.8f * b, 1.0f};
    p.m_color_end = {-1.3f, -2.0f, -2.0f, 0.0f};
}

int32_t BlazingPartFunc::Setup(const tpk::TpoValue* parameters) {
    const tpk::TpoValue* flames = parameters ? parameters->GetElement(0) : nullptr;
    if (flames) {
        // Negative intervals become 0, which makes Execute try for a flame at each running step.
        // An interval of 0.5 gives waits between 0.4 and 0.5 seconds.
        const float interval = std::max(0.0f, vehicle_params::Number(flames->GetElement(0), 0.0f));
        intervalMaximum = interval;
        intervalMinimum = 0.8f * interval;
        FlameRecipe(particle, WreckEffectSize(vehicle_params::Number(flames->GetElement(1), 1.0f), "BlazingPartFunc"));
    } else {
        tpk::DebugPrint("BlazingPartFunc::Setup( no [interval, size] : defaults )\n");
    }
    const tpk::TpoValue* duration = parameters ? parameters->GetElement(2) : nullptr;
    // Both ends of the range are needed; with either missing, the present duration stays, 5
    // seconds by default.
    if (duration && duration->GetElement(0) && duration->GetElement(1)) {
        remaining =
            TaskUniform(vehicle_params::Number(duration->GetElement(0), remaining), vehicle_params::Number(duration->GetElement(1), remaining));
    } else {
        tpk::DebugPrint("BlazingPartFunc::Setup( no [minimum, maximum] duration : %g s )\n",
                        static_cast<double>(remaining));
    }
    return 3;
}

void BlazingPartFunc::Execute(const xgs::game::UpdateContext& context) {
    if (state != kRunning) return;
    // The timer starts at 0, so the first flame is tried in the first running step.
    nextFlame -= context.elapsed;
    remaining -= context.elapsed;
    if (nextFlame <= 0.0f) {
        // The new wait replaces the old timer instead of adding to it, so a long step makes one
        // flame at most. It is set before the position is sought, so a failed search also waits
        // the full interval.
        nextFlame = TaskUniform(intervalMinimum, intervalMaximum);
        Vector position, normal;
        if (emitter.GetPosition(position, normal)) {
            const Vector axis =
                tpk::mt::RandomDirectionInCone(normal, -kConeAngle, kConeAngle, xgs::GlobalRandomSeed());
            BurstParticles(particle, position, axis);
            PlaySePresetAt(sound, position);
        }
    }
    // Tested last, so the step that ends the task can still light one more flame.
    if (remaining <= 0.0f) state = kDone;
}
