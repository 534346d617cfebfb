// One whole scene step (pre-update, physics, the parallel phase with the
// bullets and the animation jobs, update, AI) of 50 Vuduvis that walk in
// circles under a scripted pad and hold the trigger of the sample rifle,
// against the same scene with 50 plain walking humans in their place, same
// run. Both scenes also hold 50 walking target humans (team 1) ahead of the
// walkers, which the Vuduvis' bullets hit; the targets take damage but are
// given durability enough never to die, and each Vuduvi starts with a
// different number of rounds, so that their magazines run out and reload at
// different steps and every stretch of steps costs the same.
//
// Everything is the program's own: the sample soldiers' files (model,
// controller, ragdoll, rifle) written by the sample-data builder and loaded
// through the resource manager, the real AssultSoldier, Weapon_BasicShoot
// and SolidBullet01 classes from the game's factory table, the bullet system
// and the animation worker pool run in the physics-step callback exactly as
// the application runs them. The plain walkers are the test human class (a
// HumanBase with nothing of its own) made from the Vuduvi's own parameter
// file, so both sides carry the same model, ragdoll and controller.
//
// The worker pools get no threads: the batches run on the stepping thread,
// so that a run pinned to one processor measures the whole work of a step.
// Report BM_VuduviStep / BM_WalkerStep (each per step, in milliseconds);
// the counters give the live bullets and the hits on the targets per step.
#include <benchmark/benchmark.h>

#include <cmath>

#include "animation_physics/animation/CASMtCalculate.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/soldiers/PlayableRig.h"

namespace {

constexpr int kWalkers = 50;
constexpr int kTargets = 50;
// Longer than one fire-and-reload cycle of the rifle (30 rounds 6 steps
// apart, then 20 + 90 + 12 steps), so the magazines are spread out.
constexpr int kWarmUpSteps = 400;
// Stick length below the walk/run border, one turn of the stick every two seconds.
constexpr float kStick = 0.4f;
constexpr int kStepsPerCircle = 120;
constexpr float kTargetDurability = 1.0e6f;
constexpr float kRifleDamage = 25.0f;
constexpr int32_t kTriggerAction = 18;  // held: set 0's trigger

class BenchScene : public playablerig::PlayableScene, public xgs::game::System::Callback {
public:
    void TestBody() override {}

    // vuduvis false: plain test humans walk in their place.
    bool Start(bool vuduvis) {
        m_vuduvis = vuduvis;
        m_testHumans = !vuduvis;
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
        m_pad.buttons[kTriggerAction].held = vuduvis ? 1 : 0;

        bool made = true;
        for (int i = 0; i < kWalkers && made; ++i) {
            // Two staggered rows facing +z, 2 m apart.
            const float x = -24.5f + 2.0f * static_cast<float>(i % 25) + (i < 25 ? 0.0f : 1.0f);
            const float z = i < 25 ? -12.0f : -14.0f;
            made = vuduvis ? MakeVuduvi({x, 0.0f, z, 1.0f}, 1 + i * (sampledata::kRifleAmmoCount - 1) / (kWalkers - 1))
                           : MakeWalker({x, 0.0f, z, 1.0f});
        }
        for (int i = 0; i < kTargets && made; ++i) {
            const float x = -24.5f + 2.0f * static_cast<float>(i % 25) + (i < 25 ? 0.0f : 1.0f);
            const float z = i < 25 ? 12.0f : 14.0f;
            made = MakeTarget({x, 0.0f, z, 1.0f});
        }
        if (!made) return false;
        for (int i = 0; i < kWarmUpSteps; ++i) Step();
        return true;
    }
    void Stop() {
        if (m_system) m_system->RemoveCallback(this);
        m_targets.clear();
        TearDown();
        BulletMtSystem::DestroyInstance();
        xgl::anm::CASMtCalculate::DestroyInstance();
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
    bool AllStanding() const {
        for (const auto& target : m_targets) {
            auto* human = static_cast<playablerig::TestHuman*>(target.Lock().Get());
            if (!human || human->IsDead()) return false;
        }
        return true;
    }

    // The application's parallel phase: bullets first, then the poses.
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override {
        BulletMtSystem::StepInstance(context);
        xgl::anm::CASMtCalculate::Step(context);
    }

private:
    void Walk(HumanBase* human, TeamID team) {
        human->SetTeam(team, true);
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
    bool MakeWalker(const tpk::mt::Vector& at) {
        playablerig::TestHuman* human = MakeSoldier(sampledata::kVuduviFile, at);
        if (!human) return false;
        human->SetBaseAnimation(u"assault");
        Walk(human, 0);
        return true;
    }
    bool MakeTarget(const tpk::mt::Vector& at) {
        playablerig::TestHuman* human = MakeSoldier(sampledata::kVuzEraridFile, at);
        if (!human) return false;
        human->SetBaseAnimation(u"assault");
        human->maxDurability = kTargetDurability;
        human->durability = kTargetDurability;
        Walk(human, 1);
        m_targets.emplace_back(human->LockSelf());
        return true;
    }

    bool m_vuduvis = false;
    int64_t m_step = 0;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_targets;
};

void RunScene(benchmark::State& state, bool vuduvis) {
    BenchScene scene;
    if (!scene.Start(vuduvis)) {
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
    for (auto _ : state) {
        scene.Step();
        bullets += scene.LiveBullets();
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["bullets"] = static_cast<double>(bullets) / steps;
    state.counters["hits"] = (scene.TargetHits() - hitsBefore) / steps;
    if (!scene.AllStanding()) state.SkipWithError("a target died: the step was not steady");
    scene.Stop();
}

void BM_VuduviStep(benchmark::State& state) { RunScene(state, true); }
void BM_WalkerStep(benchmark::State& state) { RunScene(state, false); }
// Two seconds of steps span several fire-and-reload cycles.
BENCHMARK(BM_VuduviStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WalkerStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
