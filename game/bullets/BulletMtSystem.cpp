#include "game/bullets/BulletMtSystem.h"

#include <algorithm>

#include "animation_physics/physics/HitQuery.h"
#include "base/text/DebugPrint.h"
#include "framework/app/Application.h"
#include "framework/app/ManagerJournal.h"
#include "framework/scene/SceneObject.h"
#include "game/objects/TeamManager.h"
#include "platform/physics/World.h"

namespace {

uint32_t WorkerCount(int32_t workers) {
    if (workers >= 0) return static_cast<uint32_t>(workers);
    return tpk::th::SimpleJobQueue::GetProcessorCount() - 1;
}

// Sizes a buffer for this step's n items. Its items are rewritten every
// step, so a step larger than any before drops them instead of copying them
// over, and takes half as much again: a crowd's count creeps up frame after
// frame and would otherwise reallocate the buffer on each new high.
template <typename T>
void SizeForStep(tpk::ut::Buffer<T>& buffer, uint64_t n, const T& fill) {
    if (buffer.Capacity() < n) {
        buffer.Free();
        buffer.SetCapacity(n + n / 2);
    }
    buffer.Resize(n, fill);
}

}  // namespace

BulletMtSystem::BulletMtSystem(int32_t workers) : m_workers(WorkerCount(workers), "BulletMtSystem") {}

BulletMtSystem::~BulletMtSystem() {
    m_workers.Stop();
    // The controllers outlive the system in their bullets; they must not
    // come back to it.
    for (BulletControl* c = m_head; c;) {
        BulletControl* next = c->m_system_next;
        c->m_registered = 0;
        c->m_system = nullptr;
        c->m_system_prev = c->m_system_next = nullptr;
        c = next;
    }
    m_head = nullptr;
    m_count = 0;
    ReleaseBuffers();
}

void BulletMtSystem::Register(BulletControl* controller) {
    if (!controller || controller->m_registered) return;
    controller->m_system = this;
    controller->m_system_prev = nullptr;
    controller->m_system_next = m_head;
    if (m_head) m_head->m_system_prev = controller;
    m_head = controller;
    controller->m_registered = 1;
    ++m_count;
}

void BulletMtSystem::Unregister(BulletControl* controller) {
    if (!controller || !controller->m_registered || controller->m_system != this) return;
    if (controller->m_system_prev) controller->m_system_prev->m_system_next = controller->m_system_next;
    else m_head = controller->m_system_next;
    if (controller->m_system_next) controller->m_system_next->m_system_prev = controller->m_system_prev;
    controller->m_system_prev = controller->m_system_next = nullptr;
    controller->m_system = nullptr;
    controller->m_registered = 0;
    --m_count;
}

void BulletMtSystem::SplitJobs(int32_t commands, int32_t threads, int32_t* perJob, int32_t* jobs) {
    // Without workers the calling thread is the one thread.
    const int32_t n = std::max(threads, 1);
    *perJob = std::clamp(commands / n, 1, kMaxCommandsPerJob);
    *jobs = commands > 0 ? (commands - 1) / *perJob + 1 : 0;
}

void BulletMtSystem::ApplyWorldRay(const BulletRayCommand& command, BulletControl& owner) {
    if (command.hits <= 0 || !command.result) return;
    const float f = command.result->fraction;
    if (f > owner.m_cast_limit) return;
    const pal::physics::Vector4& a = command.input.from;
    const pal::physics::Vector4& b = command.input.to;
    owner.m_cast_to = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f};
    owner.m_hit_world = 1;
}

void BulletMtSystem::RayJob(void* batch, int32_t first, int32_t count) {
    const Batch& b = *static_cast<const Batch*>(batch);
    auto* commands = static_cast<BulletRayCommand*>(b.commands);
    for (int32_t job = first; job < first + count; ++job) {
        const int32_t end = std::min(b.count, (job + 1) * b.perJob);
        for (int32_t i = job * b.perJob; i < end; ++i) {
            BulletRayCommand& command = commands[i];
            pal::physics::ClosestRayHitCollector closest;
            hit_query::CastRayAgainstList(command.input, *command.candidates, closest);
            command.hits = closest.HasHit() ? 1 : 0;
            if (closest.HasHit()) *command.result = closest.GetHit();
            // Each ray has an owner of its own.
            ApplyWorldRay(command, *b.owners[i]);
        }
    }
}

void BulletMtSystem::SweepJob(void* batch, int32_t first, int32_t count) {
    const Batch& b = *static_cast<const Batch*>(batch);
    auto* owners = static_cast<BulletControl**>(b.commands);
    // One scratch a call: the broad phase's own serves one thread only.
    pal::physics::QueryScratch scratch;
    for (int32_t job = first; job < first + count; ++job) {
        const int32_t end = std::min(b.count, (job + 1) * b.perJob);
        for (int32_t i = job * b.perJob; i < end; ++i) {
            owners[i]->CastPendingSweep(&scratch);
            owners[i]->PrepareSweepCandidates();
        }
    }
}

void BulletMtSystem::CandidateJob(void* batch, int32_t first, int32_t count) {
    const CasterBatch& b = *static_cast<const CasterBatch*>(batch);
    for (int32_t job = first; job < first + count; ++job) {
        const int32_t end = std::min(b.count, (job + 1) * b.perJob);
        for (int32_t i = job * b.perJob; i < end; ++i) {
            BulletControl& c = *b.owners[i];
            c.FinishPendingSweep();
            const bool pending = c.m_cast_pending != 0;
            b.built[i] = pending && c.BuildWorldRay(b.rays[i]) ? 1 : 0;
            b.casts[i] = pending ? static_cast<uint32_t>(c.m_object_candidates.size()) : 0;
        }
    }
}

void BulletMtSystem::BuildCastsJob(void* batch, int32_t first, int32_t count) {
    const CasterBatch& b = *static_cast<const CasterBatch*>(batch);
    for (int32_t job = first; job < first + count; ++job) {
        const int32_t end = std::min(b.count, (job + 1) * b.perJob);
        for (int32_t i = job * b.perJob; i < end; ++i)
            if (b.casts[i] > 0) b.owners[i]->BuildObjectCasts(b.commands + b.offsets[i]);
    }
}

void BulletMtSystem::RunCasterBatch(CasterBatch& batch, tpk::th::SimpleJobQueue::RangeFunction job) {
    int32_t jobs = 0;
    SplitJobs(batch.count, static_cast<int32_t>(m_workers.GetWorkerCount()), &batch.perJob, &jobs);
    m_workers.Run(&batch, jobs, job);
}

void BulletMtSystem::CastJob(void* batch, int32_t first, int32_t count) {
    const Batch& b = *static_cast<const Batch*>(batch);
    auto* commands = static_cast<BulletCastCommand*>(b.commands);
    for (int32_t job = first; job < first + count; ++job) {
        const int32_t end = std::min(b.count, (job + 1) * b.perJob);
        for (int32_t i = job * b.perJob; i < end; ++i) {
            BulletCastCommand& command = commands[i];
            pal::physics::ClosestCdPointCollector closest;
            pal::physics::World::LinearCastAgainst(command.moving, command.to, *command.candidate, closest);
            BulletCastResult& result = *command.result;
            result.body = command.candidate;
            result.hit = closest.HasHit();
            if (!result.hit) continue;
            const pal::physics::CdPoint& point = closest.GetHit();
            result.fraction = point.distance;
            result.point = {point.position.x, point.position.y, point.position.z, 1.0f};
            result.normal = {point.normal.x, point.normal.y, point.normal.z, 0.0f};
        }
    }
}

int32_t BulletMtSystem::RunBatch(void* commands, int32_t count, tpk::th::SimpleJobQueue::RangeFunction job) {
    Batch batch;
    batch.commands = commands;
    batch.owners = m_ray_owners.Data();
    batch.count = count;
    int32_t jobs = 0;
    SplitJobs(count, static_cast<int32_t>(m_workers.GetWorkerCount()), &batch.perJob, &jobs);
    m_workers.Run(&batch, jobs, job);
    return jobs;
}

void BulletMtSystem::PreStepJob(void* batch, int32_t first, int32_t count) {
    const PreStepBatch& b = *static_cast<const PreStepBatch*>(batch);
    for (int32_t job = first; job < first + count; ++job) {
        const int32_t end = std::min(b.end, b.begin + (job + 1) * b.perJob);
        for (int32_t i = b.begin + job * b.perJob; i < end; ++i) {
            BulletControl& c = *b.list[i];
            c.PreStep(*b.context, true);
            b.kinds[i] = PreStepKind(c);
        }
    }
}

uint8_t BulletMtSystem::PreStepKind(const BulletControl& c) {
    return static_cast<uint8_t>((c.HasPendingSweep() ? kKindSweep : 0) | (c.m_cast_pending ? kKindCast : 0));
}

void BulletMtSystem::PreStepAll(const xgs::game::UpdateContext& context, int32_t count) {
    // A pre-step of a ballistic bullet that is not locked on touches its
    // own controller alone (and reads its host): runs of them go to the
    // workers. A shared one runs here between the runs, so every pre-step
    // sees what the ones before it in the list did, as in one walk.
    PreStepBatch batch;
    batch.list = m_step_list.Data();
    batch.kinds = m_step_kinds.Data();
    batch.context = &context;
    // A run shorter than this costs more to hand to the workers (each hand-out
    // wakes them all and waits for them) than to do here.
    constexpr int32_t kMinPreStepRun = 4;
    const auto here = [&](int32_t k) {
        batch.list[k]->PreStep(context, true);
        batch.kinds[k] = PreStepKind(*batch.list[k]);
    };
    int32_t i = 0;
    while (i < count) {
        int32_t run = i;
        while (run < count && !batch.list[run]->m_pre_step_shared) ++run;
        if (run - i < kMinPreStepRun) {
            for (int32_t k = i; k < run; ++k) here(k);
        } else {
            batch.begin = i;
            batch.end = run;
            int32_t jobs = 0;
            SplitJobs(run - i, static_cast<int32_t>(m_workers.GetWorkerCount()), &batch.perJob, &jobs);
            m_workers.Run(&batch, jobs, &PreStepJob);
            m_pre_step_job_count += jobs;
        }
        if (run < count) here(run++);
        i = run;
    }
}

void BulletMtSystem::Step(const xgs::game::UpdateContext& context) {
    const uint64_t registered = m_count;
    if (m_ray_commands.Count() != registered) {
        SizeForStep(m_ray_commands, registered, BulletRayCommand{});
        SizeForStep<BulletControl*>(m_ray_owners, registered, nullptr);
        SizeForStep<BulletControl*>(m_sweep_owners, registered, nullptr);
        SizeForStep<BulletControl*>(m_cast_owners, registered, nullptr);
        SizeForStep<BulletControl*>(m_step_list, registered, nullptr);
        SizeForStep<uint8_t>(m_step_kinds, registered, 0);
        SizeForStep<uint8_t>(m_caster_built, registered, 0);
        SizeForStep<uint32_t>(m_caster_casts, registered, 0);
        SizeForStep<uint64_t>(m_caster_offsets, registered, 0);
    }
    int32_t rays = 0;
    int32_t sweeps = 0;
    uint64_t casts = 0;
    // Only a controller that sweeps or has cast its ground step in its
    // pre-step can have casts pending afterwards: the later walks go over
    // these alone, in list order.
    uint64_t casters = 0;
    // The list as it stands: controllers registered during the step go in
    // front of it and take part from the next step on.
    int32_t listed = 0;
    for (BulletControl* c = m_head; c && static_cast<uint64_t>(listed) < registered; c = c->m_system_next)
        m_step_list[listed++] = c;
    m_pre_step_job_count = 0;
    PreStepAll(context, listed);
    for (int32_t i = 0; i < listed; ++i) {
        const uint8_t kind = m_step_kinds[i];
        if (kind == 0) continue;
        m_cast_owners[casters++] = m_step_list[i];
        if (kind & kKindSweep) m_sweep_owners[sweeps++] = m_step_list[i];
    }
    // The sweeps' broad-phase casts and candidates, the largest part of a
    // crowd's bullet step, on the workers: the first batch also brings the
    // hit volumes met into place (each by the first worker to meet it), so
    // that the second, once all of them are, only reads. The second batch
    // runs over every caster (one that did not sweep has no candidates to
    // make) and builds its world ray and counts its object casts; the rays
    // then go into one batch in list order, and each caster's object casts
    // into its own run of the batch after it.
    m_sweep_job_count = 0;
    if (sweeps > 0) m_sweep_job_count = RunBatch(m_sweep_owners.Data(), sweeps, &SweepJob);
    CasterBatch casterBatch;
    casterBatch.owners = m_cast_owners.Data();
    casterBatch.rays = m_ray_commands.Data();
    casterBatch.built = m_caster_built.Data();
    casterBatch.casts = m_caster_casts.Data();
    casterBatch.count = static_cast<int32_t>(casters);
    if (casters > 0) RunCasterBatch(casterBatch, &CandidateJob);
    for (uint64_t j = 0; j < casters; ++j) {
        m_caster_offsets[j] = casts;
        casts += m_caster_casts[j];
        if (!m_caster_built[j]) continue;
        // Slot j holds caster j's ray; j >= rays, so the move is forward.
        if (static_cast<uint64_t>(rays) != j) m_ray_commands[rays] = m_ray_commands[j];
        m_ray_owners[rays] = m_cast_owners[j];
        ++rays;
    }

    m_ray_job_count = 0;
    if (rays > 0) m_ray_job_count = RunBatch(m_ray_commands.Data(), rays, &RayJob);

    if (m_cast_commands.Count() != casts) SizeForStep(m_cast_commands, casts, BulletCastCommand{});
    casterBatch.offsets = m_caster_offsets.Data();
    casterBatch.commands = m_cast_commands.Data();
    if (casts > 0) RunCasterBatch(casterBatch, &BuildCastsJob);
    m_cast_job_count = 0;
    if (casts > 0) m_cast_job_count = RunBatch(m_cast_commands.Data(), static_cast<int32_t>(casts), &CastJob);

    for (uint64_t i = 0; i < casters; ++i)
        if (m_cast_owners[i]->m_cast_pending) m_cast_owners[i]->ResolveSweep();
}

void BulletMtSystem::StepInstance(const xgs::game::UpdateContext& context) {
    if (BulletMtSystem* system = GetInstance()) system->Step(context);
}

void BulletMtSystem::ReleaseBuffers() {
    m_ray_owners.Free();
    m_sweep_owners.Free();
    m_cast_owners.Free();
    m_ray_commands.Free();
    m_cast_commands.Free();
    m_step_list.Free();
    m_step_kinds.Free();
    m_caster_built.Free();
    m_caster_casts.Free();
    m_caster_offsets.Free();
}

void BulletMtSystem::ForEachHostileBullet(int32_t team, BulletVisitor visitor, void* user) {
    if (team == kNoTeam || !visitor) return;
    const TeamManager* teams = TeamManager::GetInstance();
    for (BulletControl* c = m_head; c;) {
        // The visitor may end the bullet; the walk does not depend on it.
        BulletControl* next = c->m_system_next;
        const int32_t bulletTeam = c->m_param.m_team;
        if (!c->m_finished &&
            (bulletTeam == kNoTeam || (teams && teams->GetRelation(team, bulletTeam) == kTeamHostile)))
            visitor(*c, user);
        c = next;
    }
}

void InstallBulletSystem() {
    xgs::Application::ManagerHooks hooks;
    hooks.create = [] {
        if (!BulletMtSystem::CreateInstance()) return false;
        xgs::NoteManager(true, BulletMtSystem::kJournalName);
        return true;
    };
    hooks.destroy = [] {
        if (!BulletMtSystem::GetInstance()) return;
        BulletMtSystem::DestroyInstance();
        xgs::NoteManager(false, BulletMtSystem::kJournalName);
    };
    hooks.failure = "Out of memory for the bullet system.";
    hooks.sceneEnd = [] {
        if (BulletMtSystem* system = BulletMtSystem::GetInstance()) system->ReleaseBuffers();
    };
    xgs::Application::SetManagerHooks("BulletMtSystem", hooks);
    xgs::Application::SetBulletStep(&BulletMtSystem::StepInstance);
}

void UninstallBulletSystem() {
    xgs::Application::SetManagerHooks("BulletMtSystem", {});
    xgs::Application::SetBulletStep(nullptr);
}
