#pragma once
// A destroyed vehicle's wreck sequence: a list of small tasks run one after
// another (a burst of fire at named nodes, flames licking over the wreck, a
// second blast that tears chosen ragdoll bodies loose, a pause), after
// which the vehicle removes itself. A vehicle picks the task classes and
// their order in its constructor and takes their numbers from one array of
// its parameter file (element j for task j).
//
// Threads: main thread only; Update once per step while the vehicle is a
// wreck. Ownership: the manager owns its tasks by shared handles; the tasks
// borrow the vehicle's model, ragdoll and sound presets, which live as long
// as the vehicle. What the tasks make (particle objects, shakes, one-shot
// sounds, impulses) lives on by itself. Units: seconds, world units.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "game/effects/ParticleObject.h"
#include "game/vehicles/VehiclePosEmitter.h"

class RagdollController;
namespace audio {
struct SePreset;
}
namespace tpk {
struct TpoValue;
}
namespace xgs::game {
struct UpdateContext;
}

class VehicleEffectTaskManager {
public:
    class Task {
    public:
        enum State : int32_t { kReady = 1, kRunning = 2, kDone = 4 };
        virtual ~Task() = default;
        // The task's own parameter array; returns how many of its elements it
        // read. Missing elements keep the constructor's values.
        virtual int32_t Setup(const tpk::TpoValue* parameters) = 0;
        virtual void Start() { state = kRunning; }
        virtual void Execute(const xgs::game::UpdateContext& context);

        int32_t state = kReady;
    };

    void Add(const tpk::ut::SmartPtr<Task>& task);
    // Task j takes element j of the array; tasks without an element keep
    // their defaults (traced).
    void Setup(const tpk::TpoValue* deadEffect);
    // Starts the first task that is ready, runs the tasks up to and
    // including the first running one; true once every task is done. So one
    // task runs at a time, the next starting a step after its predecessor
    // ended.
    bool Update(const xgs::game::UpdateContext& context);

    size_t TaskCount() const { return m_tasks.size(); }
    Task& GetTask(size_t i) { return *m_tasks[i]; }

private:
    std::vector<tpk::ut::SmartPtr<Task>> m_tasks;
};

// A burst of fire at every listed node at once, in the step it starts: one
// particle object per node, a camera shake per burst from strength 0.001
// on, and the sound at the first node.
class ExplosionPartFunc : public VehicleEffectTaskManager::Task {
public:
    static constexpr const char16_t* kFireTexture = u"火炎_01.dds";

    ExplosionPartFunc(const tpm::ModelGpuData* model, audio::SePreset* sound);
    // [0] [size, shake strength]; [1] [[node names...]]. Returns 2.
    int32_t Setup(const tpk::TpoValue* parameters) override;
    void Execute(const xgs::game::UpdateContext& context) override;
    // One burst at the position along the direction.
    virtual void EmitAt(const tpk::mt::Vector& position, const tpk::mt::Vector& direction);

    // The particle record of a burst of the size.
    static void FireRecipe(ParticleObject::InitParam& record, float size);

    ParticleObject::InitParam particle;
    audio::SePreset* sound = nullptr;
    float size = 1.0f;
    float shakeStrength = 0.0f;
    VehicleBonePosEmitter emitter;

protected:
    ExplosionPartFunc(const tpm::ModelGpuData* model, audio::SePreset* sound, const tpk::mt::Vector& centre,
                      const tpk::mt::Vector& range);
    // Set while the first node of a burst emits: only it sounds and (in the
    // subclasses) moves the ragdoll.
    bool m_firstOfBurst = false;
};

// A ragdoll body with its activation flags, by the body's node name.
struct VehicleWreckPart {
    int32_t body = -1;
    uint8_t flags = 0;
};

// The burst, then the listed bodies turned loose and a blast of radius 10
// through the ragdoll from the first node's burst; its points lie on the
// bottom faces of the node boxes.
class ExplosionAddSelectActivePartFunc final : public ExplosionPartFunc {
public:
    static constexpr float kBlastRadius = 10.0f;
    static constexpr float kLeastStrengthShare = 0.78f;

    ExplosionAddSelectActivePartFunc(const tpm::ModelGpuData* model, RagdollController* ragdoll,
                                     audio::SePreset* sound);
    // The burst's two elements; [2] [[body name, flags]...]; [3] blast
    // strength x (drawn in [0.78 x, x)). Returns the count read, up to 4.
    int32_t Setup(const tpk::TpoValue* parameters) override;
    void EmitAt(const tpk::mt::Vector& position, const tpk::mt::Vector& direction) override;

    RagdollController* ragdoll = nullptr;
    std::vector<VehicleWreckPart> parts;
    float blastStrength = 0.0f;  // drawn in [18, 23) at construction
};

// The burst, then the listed bodies broken off and thrown: each within 10
// units of the burst is pushed away from it (bent towards the chosen axis of
// its node) with a velocity change of the impulse scale.
class BrakePartFunc final : public ExplosionPartFunc {
public:
    static constexpr float kReach = 10.0f;

    BrakePartFunc(const tpm::ModelGpuData* model, RagdollController* ragdoll, audio::SePreset* sound);
    // The burst's two elements; [2] [[body name, flags]...] (the same names
    // give the nodes); [3] [impulse scale, axis index 0..3]. Returns up to 4.
    int32_t Setup(const tpk::TpoValue* parameters) override;
    void EmitAt(const tpk::mt::Vector& position, const tpk::mt::Vector& direction) override;

    RagdollController* ragdoll = nullptr;
    const tpm::ModelGpuData* model = nullptr;
    std::vector<VehicleWreckPart> parts;
    std::vector<int32_t> partNodes;
    float impulseScale = 10.0f;
    int32_t axis = 0;  // the node matrix row that bends the push: 0 X, 1 Y, 2 Z, 3 position
};

// A pause of a random time.
class StandbyPartFunc final : public VehicleEffectTaskManager::Task {
public:
    // [0] minimum, [1] maximum seconds. Returns 2.
    int32_t Setup(const tpk::TpoValue* parameters) override;
    void Execute(const xgs::game::UpdateContext& context) override;

    float remaining = 5.0f;
};

// Flames over the ragdoll's surface at random intervals for a random time.
class BlazingPartFunc final : public VehicleEffectTaskManager::Task {
public:
    static constexpr float kConeAngle = 0.39269908f;  // pi / 8 about the surface normal

    BlazingPartFunc(RagdollController* ragdoll, audio::SePreset* sound);
    // [0] [flame interval, size] (intervals in [0.8, 1] x interval); [2]
    // [minimum, maximum duration]. Returns 3.
    int32_t Setup(const tpk::TpoValue* parameters) override;
    void Execute(const xgs::game::UpdateContext& context) override;

    // The particle record of a flame of the size.
    static void FlameRecipe(ParticleObject::InitParam& record, float size);

    ParticleObject::InitParam particle;
    VehicleRagdollPosEmitter emitter;
    audio::SePreset* sound = nullptr;
    float remaining = 5.0f;
    float nextFlame = 0.0f;
    float intervalMinimum = 0.0f, intervalMaximum = 0.0f;
};
