// One frame of a crowded scene as a two-core machine runs it: 600 sample
// giant ants under their AI hunting eight soldiers (dummies that take no
// harm) on a box floor, 2,000 live bullets flying low among them (one
// closest ray and one sphere sweep a bullet and frame, relaunched when they
// end), and 500 boxes stacked two high that never sleep, stepped by the
// scene system with the bullet casts and the animation poses on one worker
// each (a two-core machine's count: the processors less the main thread's).
// The scene settles for 300 frames first (the ants notice the soldiers,
// close in and spit). The CPU time column is the main thread's time per
// frame; pin the run to two processors:
//   taskset -c 4,5 bench_crowd --benchmark_repetitions=5
// The world's narrow phase has one helper too (CROWD_NARROW_HELPERS=N sets
// another count; 0 runs it on the main thread alone).
// Counters: the ants still alive and hunting, the bullets ended a frame.
// CrowdFixedFrames runs 64 frames for counting under the cache simulator,
// which sees only those frames (`valgrind --tool=callgrind
// --instr-atstart=no --separate-threads=yes`: the main thread's file holds
// its instructions).
#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/CASMtCalculate.h"
#include "game/bullets/BulletControl.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/sampledata/GiantAntData.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define CROWD_SIMULATE_BEGIN() CALLGRIND_START_INSTRUMENTATION
#define CROWD_SIMULATE_END() CALLGRIND_STOP_INSTRUMENTATION
#else
#define CROWD_SIMULATE_BEGIN() ((void)0)
#define CROWD_SIMULATE_END() ((void)0)
#endif

namespace {

constexpr int kAnts = 600;
constexpr int kSoldiers = 8;
constexpr int kBullets = 2000;
constexpr int kBoxes = 500;
constexpr int32_t kWorkers = 1;
constexpr float kArea = 60.0f;   // ants and bullets within +-kArea in x and z
constexpr float kBulletSpeed = 0.5f;  // units per step
constexpr int32_t kBulletLife = 90;   // steps

float Random(uint32_t& state, float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
}

class CrowdScene : public anttest::GiantAntTest, public xgs::game::System::Callback {
public:
    void TestBody() override {}

    bool Open() {
        SetUp();
        if (HasFailure()) return false;
        // The temporary folder is looked up by upper-case names.
        for (const datakit::CpkFileSpec& file : sampledata::GiantAntEntries()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
        }
        m_manager->RequestLoad(u"app:/object/GiantAnt.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        if (!BulletMtSystem::CreateInstance(kWorkers) || !xgl::anm::CASMtCalculate::CreateInstance(kWorkers)) return false;
        m_system->AddCallback(this);
        for (int i = 0; i < kSoldiers; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / kSoldiers;
            anttest::AntDummy* soldier = MakeDummy(25.0f * std::cos(angle), 1.0f, 25.0f * std::sin(angle), 0.5f);
            if (!soldier) return false;
            soldier->SetTeam(0, true);
            AttackTarget* chest = soldier->AddAttackTarget();
            if (chest) chest->position = {soldier->GetPosition().x, 1.2f, soldier->GetPosition().z, 1.0f};
        }
        for (int i = 0; i < kAnts; ++i) {
            // A ring of 600 places 35 to 60 units out, facing in.
            const float angle = 6.2831853f * static_cast<float>(i % 100) / 100.0f;
            const float radius = 35.0f + 4.5f * static_cast<float>(i / 100);
            const float x = radius * std::cos(angle), z = radius * std::sin(angle);
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            const float yaw = std::atan2(-x, -z), c = std::cos(yaw), s = std::sin(yaw);
            world.SetRow(0, {c, 0.0f, -s, 0.0f});
            world.SetRow(2, {s, 0.0f, c, 0.0f});
            world.SetRow(3, {x, 0.0f, z, 1.0f});
            GiantAnt::InitParam param;
            auto* ant = dynamic_cast<GiantAnt*>(
                m_system->CreateSceneObjectFromParameters(&world, u"app:/object/GiantAnt.tpo", param));
            if (!ant) return false;
            ant->SetTeam(1, true);
            ant->SetAiLevel(1.0f);
            ants.push_back(ant);
        }
        AddBoxes();
        // The world's narrow phase shares the main thread's wait with a
        // helper, as the application gives it.
        // CROWD_NARROW_HELPERS=0 keeps it on the main thread alone, for
        // comparison.
        const char* helpers = std::getenv("CROWD_NARROW_HELPERS");
        World().SetNarrowPhaseHelpers(helpers ? std::atoi(helpers) : kWorkers);
        LaunchBullets();
        for (int i = 0; i < 300; ++i) Frame();
        return true;
    }
    void Close() {
        if (m_system) m_system->RemoveCallback(this);
        bullets.reset();
        TearDown();
        if (xgl::anm::CASMtCalculate::GetInstance()) xgl::anm::CASMtCalculate::DestroyInstance();
        if (BulletMtSystem::GetInstance()) BulletMtSystem::DestroyInstance();
    }

    // As the application: the bullets' casts, then the animation poses, on
    // their workers in the physics phase.
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override {
        BulletMtSystem::StepInstance(context);
        xgl::anm::CASMtCalculate::Step(context);
    }

    void Frame() {
        m_system->Step(1);
        for (int i = 0; i < kBullets; ++i) {
            bullets[i].Update();
            if (bullets[i].m_finished) {
                Launch(i);
                ++ended;
            }
        }
    }

    int Hunting() const {
        int n = 0;
        for (GiantAnt* ant : ants) n += ant->durability > 0.0f && ant->GetLiveTarget() ? 1 : 0;
        return n;
    }

    std::vector<GiantAnt*> ants;
    int64_t ended = 0;

private:
    // Two layers of boxes on a 25 x 10 grid beside the ants' ring, awake for good.
    void AddBoxes() {
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        pal::physics::MassProperties mass;
        pal::physics::ComputeBoxMassProperties({0.5f, 0.5f, 0.5f, 0.0f}, 1.0f, mass);
        for (int i = 0; i < kBoxes; ++i) {
            pal::physics::RigidBodyInfo info;
            info.m_shape = box.Get();
            info.m_motionType = pal::physics::MotionType::BoxInertia;
            info.m_position[0] = 80.0f + static_cast<float>(i % 25) * 1.5f;
            info.m_position[1] = 0.6f + static_cast<float>(i / 250) * 1.3f;
            info.m_position[2] = -7.0f + static_cast<float>((i / 25) % 10) * 1.5f;
            info.m_inertia[0] = mass.inertiaDiagonal.x;
            info.m_inertia[1] = mass.inertiaDiagonal.y;
            info.m_inertia[2] = mass.inertiaDiagonal.z;
            pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
            body->SetNeverSleeps(true);
            World().AddEntity(body.Get());
            m_kept.push_back(body);
        }
    }
    void Launch(int i) {
        uint32_t state = static_cast<uint32_t>(i) * 7919u + m_launches[i]++ * 104729u + 1u;
        const tpk::mt::Vector from{Random(state, -kArea, kArea), 1.0f, Random(state, -kArea, kArea), 1.0f};
        const float angle = Random(state, 0.0f, 6.2831853f);
        tpk::mt::Matrix m;
        tpk::mt::Matrix::FromDirection(m, {std::sin(angle), -0.02f, std::cos(angle), 0.0f});
        m.SetRow(3, from);
        BulletControl::InitParam param;
        param.m_speed = kBulletSpeed;
        param.m_alive_time = kBulletLife;
        param.m_damage = 0.0f;
        param.m_size = 0.1f;
        bullets[i].SetUp(m, param);
    }
    void LaunchBullets() {
        bullets = std::make_unique<BulletControl[]>(kBullets);
        m_launches.assign(kBullets, 0);
        for (int i = 0; i < kBullets; ++i) {
            Launch(i);
            // Spread the ages so that bullets end and start every frame.
            bullets[i].m_age = static_cast<int32_t>((static_cast<uint32_t>(i) * 37u) % kBulletLife);
        }
    }

public:
    std::unique_ptr<BulletControl[]> bullets;

private:
    std::vector<uint32_t> m_launches;
};

void BM_CrowdFrame(benchmark::State& state) {
    CrowdScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the crowd scene could not be built");
        scene.Close();
        return;
    }
    const int64_t before = scene.ended;
    CROWD_SIMULATE_BEGIN();
    for (auto _ : state) scene.Frame();
    CROWD_SIMULATE_END();
    state.counters["hunting"] = scene.Hunting();
    state.counters["ended/frame"] =
        static_cast<double>(scene.ended - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    scene.Close();
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrame)->Name("CrowdFixedFrames")->Unit(benchmark::kMillisecond)->Iterations(64);

}  // namespace
