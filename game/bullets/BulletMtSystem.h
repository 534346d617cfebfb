#pragma once
// The process-wide stepper of every live bullet controller. Once per fixed
// step, after the objects' pre-update pass and before the physics world
// step, Step moves every registered controller (newest first), then runs
// the step's narrow-phase casts as batches of jobs on its query
// workers while the main thread waits: one batch of world rays (the world
// hits are applied before the object casts are built, so no object behind a
// wall is hit), one batch of sphere casts against single candidates; then
// each controller resolves its sweep into contacts and damage.
//
// Threads: Register, unregistering, Step, ForEachHostileBullet and
// ReleaseBuffers run on the main thread; during a batch the workers read the
// commands and write only the result slots the commands point to (and the
// commands' own controllers, which also build their rays and casts there,
// and in the sweep batch the element phantoms of the hit volumes met, each
// volume once). The pre-steps of ballistic
// controllers that are not locked on run as jobs too (each writes its own
// controller and reads its host); the others run on the main thread in
// list order between those runs. A controller must not be
// destroyed during Step (the scene system deletes objects between frames).
// The system owns its workers and its command buffers, which grow to half
// again the largest step seen and are freed only by ReleaseBuffers (at the
// end of a scene); it does not own the controllers, which belong to their
// bullets. With no workers (one processor) the batches run on the calling
// thread.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "base/threads/SimpleJobQueue.h"
#include "game/bullets/BulletControl.h"

namespace xgs::game {
struct UpdateContext;
}

class BulletMtSystem : public tpk::ut::Singleton<BulletMtSystem> {
public:
    static constexpr const char* kJournalName = "BulletMtSystem";
    static constexpr int32_t kWorkersFromProcessors = -1;
    static constexpr int32_t kMaxCommandsPerJob = 20;

    using BulletVisitor = void (*)(BulletControl& controller, void* user);

    // workers < 0: the processor count - 1.
    explicit BulletMtSystem(int32_t workers = kWorkersFromProcessors);
    ~BulletMtSystem() override;

    // Puts the controller at the front of the list (once).
    void Register(BulletControl* controller);
    // Takes it out (the controller's destructor does this).
    void Unregister(BulletControl* controller);

    void Step(const xgs::game::UpdateContext& context);
    // The application's parallel-phase step: Step on the instance, if any.
    static void StepInstance(const xgs::game::UpdateContext& context);

    // Frees the command buffers; the controller list stays.
    void ReleaseBuffers();
    // Hands every unfinished controller whose team is none or hostile to
    // `team` (the relation of `team` towards the bullet's) to the visitor,
    // in list order. Nothing for team -1.
    void ForEachHostileBullet(int32_t team, BulletVisitor visitor, void* user);

    // How a batch of `commands` is cut for `threads` workers: per_job =
    // commands / threads clamped to 1..20 (fewer than one thread counts as
    // one), jobs = (commands - 1) / per_job + 1.
    static void SplitJobs(int32_t commands, int32_t threads, int32_t* perJob, int32_t* jobs);
    // A world-ray command's closest hit moves its owner's cast end and sets
    // m_hit_world when it lies at or before the owner's m_cast_limit.
    static void ApplyWorldRay(const BulletRayCommand& command, BulletControl& owner);

    uint32_t GetWorkerCount() const { return m_workers.GetWorkerCount(); }
    uint64_t GetControllerCount() const { return m_count; }
    BulletControl* GetFirst() const { return m_head; }
    // The pre-step jobs of the last step (0: every pre-step ran on the
    // stepping thread).
    int32_t GetPreStepJobCount() const { return m_pre_step_job_count; }
    int32_t GetRayJobCount() const { return m_ray_job_count; }
    int32_t GetCastJobCount() const { return m_cast_job_count; }
    int32_t GetSweepJobCount() const { return m_sweep_job_count; }
    const tpk::ut::Buffer<BulletControl*>& GetRayOwners() const { return m_ray_owners; }
    const tpk::ut::Buffer<BulletRayCommand>& GetRayCommands() const { return m_ray_commands; }
    const tpk::ut::Buffer<BulletCastCommand>& GetCastCommands() const { return m_cast_commands; }

private:
    struct Batch {
        void* commands = nullptr;
        BulletControl* const* owners = nullptr;  // the ray batch's: command i's owner
        int32_t count = 0;
        int32_t perJob = 1;
    };
    // The step's casters (those with casts pending after the pre-steps),
    // with a slot each: its world ray (and whether it built one), its count
    // of object casts, and where they start in the cast commands.
    struct CasterBatch {
        BulletControl* const* owners = nullptr;
        BulletRayCommand* rays = nullptr;
        uint8_t* built = nullptr;
        uint32_t* casts = nullptr;
        const uint64_t* offsets = nullptr;
        BulletCastCommand* commands = nullptr;
        int32_t count = 0;
        int32_t perJob = 1;
    };
    // A run [begin, end) of the step's list whose pre-steps are the
    // workers'; each writes its controller's kind.
    struct PreStepBatch {
        BulletControl* const* list = nullptr;
        uint8_t* kinds = nullptr;
        const xgs::game::UpdateContext* context = nullptr;
        int32_t begin = 0;
        int32_t end = 0;
        int32_t perJob = 1;
    };
    // What a controller has pending after its pre-step.
    static constexpr uint8_t kKindSweep = 1;
    static constexpr uint8_t kKindCast = 2;
    static uint8_t PreStepKind(const BulletControl& c);
    static void PreStepJob(void* batch, int32_t first, int32_t count);
    // Every listed controller's pre-step, in list order where it matters.
    void PreStepAll(const xgs::game::UpdateContext& context, int32_t count);
    static void SweepJob(void* batch, int32_t first, int32_t count);
    static void BuildCastsJob(void* batch, int32_t first, int32_t count);
    void RunCasterBatch(CasterBatch& batch, tpk::th::SimpleJobQueue::RangeFunction job);
    static void CandidateJob(void* batch, int32_t first, int32_t count);
    static void RayJob(void* batch, int32_t first, int32_t count);
    static void CastJob(void* batch, int32_t first, int32_t count);
    // Runs `count` commands cut into jobs; returns the job count.
    int32_t RunBatch(void* commands, int32_t count, tpk::th::SimpleJobQueue::RangeFunction job);

    BulletControl* m_head = nullptr;
    uint64_t m_count = 0;
    tpk::ut::Buffer<BulletControl*> m_ray_owners;
    tpk::ut::Buffer<BulletControl*> m_sweep_owners;  // the pre-steps' pending sweeps
    tpk::ut::Buffer<BulletControl*> m_cast_owners;   // those that may have casts pending after them
    tpk::ut::Buffer<BulletControl*> m_step_list;  // the list at the step's start, in order
    tpk::ut::Buffer<uint8_t> m_step_kinds;         // their kinds after the pre-steps
    tpk::ut::Buffer<uint8_t> m_caster_built;      // by caster: a world ray in its slot
    tpk::ut::Buffer<uint32_t> m_caster_casts;     // by caster: its object casts
    tpk::ut::Buffer<uint64_t> m_caster_offsets;   // by caster: its first cast command
    int32_t m_pre_step_job_count = 0;
    int32_t m_sweep_job_count = 0;
    int32_t m_ray_job_count = 0;
    tpk::ut::Buffer<BulletRayCommand> m_ray_commands;
    int32_t m_cast_job_count = 0;
    tpk::ut::Buffer<BulletCastCommand> m_cast_commands;
    tpk::th::SimpleJobQueue m_workers;
};

// Registers the system's creation and deletion with the application's
// "BulletMtSystem" start-up and shutdown rows, its buffer release with the
// end of every scene and its Step with the parallel phase of each world
// step. Called by the game program before the application is built.
void InstallBulletSystem();
void UninstallBulletSystem();
