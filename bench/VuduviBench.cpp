// One whole scene step (pre-update, physics, the parallel phase with the
// bullets and the animation jobs, update, AI) of 50 Vuduvis that walk in
// circles under a scripted pad and hold the trigger of the sample rifle,
// against the same scene with 50 plain walking humans in their place, same
// run. Both scenes also hold 50 walking target humans (team 1) ahead of the
// walkers, given durability enough never to die (`hits` counts the rifle
// hits they take), and each Vuduvi starts with a different number of
// rounds, so that their magazines run out and reload at different steps and
// every stretch of steps costs the same. The crowd is laid out in blocks of
// 50 (two rows of walkers, two of targets) side by side, so the scene of 100
// is two scenes of 50: no walker stands behind a second row of others, whose
// backs would stop its bullets (a casting and hit-testing cost only the
// larger crowd would pay).
//
// Everything is the program's own: the sample soldiers' files (model,
// controller, ragdoll, rifle) written by the sample-data builder and loaded
// through the resource manager, the real AssultSoldier, Weapon_BasicShoot
// and SolidBullet01 classes from the game's factory table, the bullet system
// and the animation worker pool run in the physics-step callback exactly as
// the application runs them, and the occlusion system with its model
// objects. No view is drawn (null GPU backend). The plain walkers are the test human class (a
// HumanBase with nothing of its own) made from the Vuduvi's own parameter
// file, so both sides carry the same model, ragdoll and controller.
//
// The worker pools get no threads: the batches run on the stepping thread,
// so that a run pinned to one processor measures the whole work of a step.
// Report BM_VuduviStep/50 / BM_WalkerStep/50 (each per step, in
// milliseconds); /25 and /100 show how the step grows with the crowd. The
// counters, per step: the time of each phase (from the scene's profile
// labels), the allocations, the live bullets and the hits on the targets;
// sampled every 16 steps: the active bodies, the shell cases, the broad
// phase's pairs and the contact manifolds; at the end, the walkers down and
// hurt. They show that the scene grows linearly (cases, pairs and active
// bodies per walker stay the same from 50 to 100, nobody falls or is hurt).
// On a shared machine pin the run to one processor and interleave the two
// scenes, so that both see the same load:
//   taskset -c 4 bench_vuduvi --benchmark_filter=/50/ --benchmark_repetitions=3
//       --benchmark_enable_random_interleaving=true
// How the step grows from 50 to 100 on a machine whose load comes and goes
// over minutes: scripts/bench-ratio (the fixed steps below, many rounds of
// one process per size in a random order, the median of the rounds' ratios).
// The cache simulator counts the instructions and misses of the timed steps
// alone (VuduviFixedSteps: the same 64 steps at 50 and 100):
//   valgrind --tool=callgrind --instr-atstart=no --cache-sim=yes
//       --D1=49152,12,64 --LL=2097152,16,64 bench_vuduvi --benchmark_filter=VuduviFixedSteps/100/
// scripts/bench-cachesim runs both sizes so, each with a last-level cache in
// proportion to its crowd (or both with the same one).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "animation_physics/animation/CASMtCalculate.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/System.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/ShellCase_RB.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/os/Os.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"
#include "tests/game/soldiers/PlayableRig.h"

// Under the cache simulator (`valgrind --tool=callgrind --instr-atstart=no`)
// only the timed steps are simulated; natively these are a few no-ops.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VUDUVI_SIMULATE_BEGIN() CALLGRIND_START_INSTRUMENTATION
#define VUDUVI_SIMULATE_END() CALLGRIND_STOP_INSTRUMENTATION
#else
#define VUDUVI_SIMULATE_BEGIN() ((void)0)
#define VUDUVI_SIMULATE_END() ((void)0)
#endif

// Every allocation of the program counted, to show the allocations per
// step: the plain, array and nothrow forms (the aligned ones are left to the
// library, which pairs them itself).
namespace {
std::atomic<uint64_t> g_allocations{0};
void* CountedAllocation(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
// Not inlined: the compiler would otherwise pair its built-in new with free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Walkers and targets stand in rows of 25, 2 m apart each way, two rows to
// a block; the rear row is shifted sideways by half the gap, so that it
// shoots through the gaps of the front row. Blocks stand side by side,
// 56 m apart (a block is 49 m wide), on a floor of 128 x 128 m.
constexpr int kRowLength = 25;
constexpr int kRowsPerBlock = 2;
constexpr int kMaxBlocks = 2;
constexpr int kMaxRows = kRowsPerBlock * kMaxBlocks;
constexpr float kBlockSpacing = 56.0f;
constexpr uint32_t kFloorCells = 16;

tpk::mt::Vector Place(int i, int count, float frontZ, float away) {
    const int perBlock = kRowLength * kRowsPerBlock;
    const int blocks = (count + perBlock - 1) / perBlock;
    const int block = i / perBlock;
    const int row = (i % perBlock) / kRowLength;
    const float blockX = kBlockSpacing * (static_cast<float>(block) - 0.5f * static_cast<float>(blocks - 1));
    return {blockX - 24.5f + 2.0f * static_cast<float>(i % kRowLength) + (row % 2 ? 1.0f : 0.0f), 0.0f,
            frontZ + away * 2.0f * static_cast<float>(row), 1.0f};
}
// Longer than one fire-and-reload cycle of the rifle (30 rounds 6 steps
// apart, then 20 + 90 + 12 steps), so the magazines are spread out.
constexpr int kWarmUpSteps = 400;
// Stick length below the walk/run border, one turn of the stick every two seconds.
constexpr float kStick = 0.4f;
constexpr int kStepsPerCircle = 120;
constexpr float kTargetDurability = 1.0e6f;
constexpr float kRifleDamage = 25.0f;
constexpr int32_t kTriggerAction = 18;  // held: set 0's trigger
// Every how many timed steps the world's counts are taken.
constexpr uint64_t kSampleEvery = 16;

// The step's phases by the scene's profile labels, summed over the timed
// steps (counter ticks).
class PhaseTimes : public xgs::game::ProfileSink {
public:
    struct Phase {
        const char* counter;
        const char* label;
        uint64_t ticks;
    };
    void AddSample(const xgs::game::ProfileSample& sample) override {
        if (!running || !sample.label) return;
        for (Phase& phase : phases)
            if (std::strcmp(phase.label, sample.label) == 0) phase.ticks += sample.duration;
    }
    bool running = false;
    Phase phases[6] = {{"safe_ms", "xgs_scene_object_safe_update", 0},
                       {"pre_ms", "xgs_scene_object_pre_update", 0},
                       {"parallel_ms", "Application::BulletMTSystem", 0},
                       {"physics_ms", "xgs_havok_update", 0},
                       {"update_ms", "xgs_scene_object_update", 0},
                       {"ai_ms", "xgs_scene_object_ai_update", 0}};
};

class BenchScene : public playablerig::PlayableScene, public xgs::game::System::Callback {
public:
    void TestBody() override {}

    // vuduvis false: plain test humans walk in their place.
    // `count` walkers and as many targets (at most four rows of each).
    bool Start(bool vuduvis, int count) {
        m_vuduvis = vuduvis;
        m_testHumans = !vuduvis;
        // The occlusion system the program makes at start-up: the models and
        // the impact effects keep their occlusion objects up to date.
        xgs::umbra::Install();
        xgs::umbra::System::CreateInstance();
        m_floorCells = kFloorCells;
        SetUp();
        if (HasFatalFailure() || !m_system) return false;
        if (vuduvis) {
            // The targets stay plain humans; every other name is the game's.
            m_system->RegisterFactory(
                tpk::ut::MakeShared<xgs::game::SceneObjectFactory<playablerig::TestHuman>>(u"Engineer"));
            RegisterSceneObjectFactories(*m_system);
        }
        xgl::anm::CASMtCalculate::CreateInstance(0);
        BulletMtSystem::CreateInstance(0);
        m_system->AddCallback(this);
        m_system->SetProfileSink(&phases);
        m_pad.buttons[kTriggerAction].held = vuduvis ? 1 : 0;

        if (count < 2 || count > kRowLength * kMaxRows) return false;
        bool made = true;
        // The walkers face +z from z -12 back; the targets stand from z 12 on.
        for (int i = 0; i < count && made; ++i) {
            const tpk::mt::Vector at = Place(i, count, -12.0f, -1.0f);
            made = vuduvis ? MakeVuduvi(at, 1 + i * (sampledata::kRifleAmmoCount - 1) / (count - 1)) : MakeWalker(at);
        }
        for (int i = 0; i < count && made; ++i) made = MakeTarget(Place(i, count, 12.0f, 1.0f));
        if (!made) return false;
        for (int i = 0; i < kWarmUpSteps; ++i) Step();
        return true;
    }
    void Stop() {
        if (m_system) {
            m_system->RemoveCallback(this);
            m_system->SetProfileSink(nullptr);
        }
        m_targets.clear();
        TearDown();
        BulletMtSystem::DestroyInstance();
        xgl::anm::CASMtCalculate::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
        xgs::umbra::Uninstall();
    }
    // One scene step, the stick turned on by one step's angle first.
    void Step() {
        const float angle = 6.2831853f * static_cast<float>(m_step++ % kStepsPerCircle) / kStepsPerCircle;
        Stick(kStick * std::sin(angle), -kStick * std::cos(angle));
        m_system->Step(1);
    }
    uint64_t LiveBullets() const {
        BulletMtSystem* bullets = BulletMtSystem::GetInstance();
        return bullets ? bullets->GetControllerCount() : 0;
    }
    // The targets' lost durability in rifle hits.
    double TargetHits() const {
        double lost = 0.0;
        for (const auto& target : m_targets)
            if (auto* human = static_cast<playablerig::TestHuman*>(target.Lock().Get()))
                lost += static_cast<double>(kTargetDurability - human->durability);
        return lost / kRifleDamage;
    }
    // The walkers down in their ragdolls, and those hurt (by a neighbour's
    // bullet).
    void CountWalkers(double& down, double& hurt) const {
        down = hurt = 0.0;
        for (const auto& walker : m_walkers)
            if (auto* human = static_cast<HumanBase*>(walker.Lock().Get())) {
                if (human->ragdollActive || human->IsDead()) down += 1.0;
                if (human->durability < human->maxDurability) hurt += 1.0;
            }
    }
    double Manifolds() const { return m_holder.GetWorld()->GetContactManifoldCount(); }
    double Pairs() const { return m_holder.GetWorld()->GetOverlappingPairCount(); }
    // The shell cases in the world, by their bodies' collision layer.
    double ShellCases() const {
        double cases = 0.0;
        for (const pal::physics::RigidBody* body : m_holder.GetWorld()->GetEntities())
            if (body->GetCollisionFilterInfo() == ShellCase_RB::kFilterInfo) cases += 1.0;
        return cases;
    }
    double ActiveBodies() const { return m_holder.GetWorld()->GetActiveEntityCount(); }
    bool AllStanding() const {
        for (const auto& target : m_targets) {
            auto* human = static_cast<playablerig::TestHuman*>(target.Lock().Get());
            if (!human || human->IsDead()) return false;
        }
        return true;
    }

    // The application's parallel phase: bullets first, then the poses.
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override {
        xgs::game::ProfileScope scope(&phases, "Application::BulletMTSystem");
        BulletMtSystem::StepInstance(context);
        xgl::anm::CASMtCalculate::Step(context);
    }

    PhaseTimes phases;

private:
    void Walk(HumanBase* human, TeamID team) {
        human->SetTeam(team, true);
        if (team == 0) m_walkers.emplace_back(human->LockSelf());
        human->playerInput = &m_pad;
        human->inputListener.active = 1;
    }
    bool MakeVuduvi(const tpk::mt::Vector& at, int32_t rounds) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        SoldierBase::InitParam param;
        auto* soldier = dynamic_cast<AssultSoldier*>(
            m_system->CreateSceneObjectFromParameters(&world, sampledata::kVuduviFile, param));
        WeaponBase* rifle = soldier ? soldier->AddWeapon(sampledata::kRifleFile) : nullptr;
        if (!rifle) return false;
        rifle->ammo = rounds;
        soldier->SelectInitialWeapons();
        Walk(soldier, 0);
        return true;
    }
    // A plain human of a sample soldier file, walking with the "assault" clips.
    playablerig::TestHuman* MakeHuman(const char16_t* file, const tpk::mt::Vector& at, TeamID team) {
        playablerig::TestHuman* human = MakeSoldier(file, at);
        if (!human) return nullptr;
        human->SetBaseAnimation(u"assault");
        Walk(human, team);
        return human;
    }
    bool MakeWalker(const tpk::mt::Vector& at) { return MakeHuman(sampledata::kVuduviFile, at, 0) != nullptr; }
    bool MakeTarget(const tpk::mt::Vector& at) {
        playablerig::TestHuman* human = MakeHuman(sampledata::kVuzEraridFile, at, 1);
        if (!human) return false;
        human->maxDurability = kTargetDurability;
        human->durability = kTargetDurability;
        m_targets.emplace_back(human->LockSelf());
        return true;
    }

    bool m_vuduvis = false;
    int64_t m_step = 0;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_targets;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_walkers;
};

void RunScene(benchmark::State& state, bool vuduvis) {
    BenchScene scene;
    if (!scene.Start(vuduvis, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the scene could not be made");
        scene.Stop();
        return;
    }
    if (vuduvis && scene.LiveBullets() == 0) {
        state.SkipWithError("the Vuduvis fire no bullets");
        scene.Stop();
        return;
    }
    const double hitsBefore = scene.TargetHits();
    uint64_t bullets = 0;
    double active = 0.0, cases = 0.0, pairs = 0.0, manifolds = 0.0;
    uint64_t step = 0, samples = 0;
    scene.phases.running = true;
    const uint64_t allocationsBefore = g_allocations.load();
    VUDUVI_SIMULATE_BEGIN();
    for (auto _ : state) {
        scene.Step();
        bullets += scene.LiveBullets();
        // The world's counts walk every body: sampled, outside the timing.
        if (++step % kSampleEvery == 0) {
            state.PauseTiming();
            VUDUVI_SIMULATE_END();
            active += scene.ActiveBodies();
            cases += scene.ShellCases();
            pairs += scene.Pairs();
            manifolds += scene.Manifolds();
            ++samples;
            VUDUVI_SIMULATE_BEGIN();
            state.ResumeTiming();
        }
    }
    VUDUVI_SIMULATE_END();
    scene.phases.running = false;
    const uint64_t allocations = g_allocations.load() - allocationsBefore;
    const double steps = static_cast<double>(state.iterations());
    const double tickMs = 1000.0 / static_cast<double>(pal::os::QueryPerformanceFrequency());
    for (const PhaseTimes::Phase& phase : scene.phases.phases)
        state.counters[phase.counter] = static_cast<double>(phase.ticks) * tickMs / steps;
    state.counters["allocs"] = static_cast<double>(allocations) / steps;
    state.counters["bullets"] = static_cast<double>(bullets) / steps;
    state.counters["hits"] = (scene.TargetHits() - hitsBefore) / steps;
    const double sampled = samples ? static_cast<double>(samples) : 1.0;
    state.counters["active"] = active / sampled;
    state.counters["cases"] = cases / sampled;
    state.counters["pairs"] = pairs / sampled;
    state.counters["manifolds"] = manifolds / sampled;
    double down = 0.0, hurt = 0.0;
    scene.CountWalkers(down, hurt);
    state.counters["down"] = down;
    state.counters["hurt"] = hurt;
    if (!scene.AllStanding()) state.SkipWithError("a target died: the step was not steady");
    scene.Stop();
}

void BM_VuduviStep(benchmark::State& state) { RunScene(state, true); }
void BM_WalkerStep(benchmark::State& state) { RunScene(state, false); }
// Two seconds of steps span several fire-and-reload cycles. 50 is the
// measure; 25 and 100 show how the step grows with the crowd.
BENCHMARK(BM_VuduviStep)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WalkerStep)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A fixed number of steps, for runs under a cache simulator, where the
// same steps at 50 and 100 must be compared whatever the run's speed.
BENCHMARK(BM_VuduviStep)->Name("VuduviFixedSteps")->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(64);

}  // namespace
