#pragma once
// A crowd of the sample data's giant ants under their AI hunting soldiers
// (dummies) on a box floor, with live bullets flying low among them (one
// closest ray and one sphere sweep a bullet and step, relaunched when they
// end) and awake boxes stacked beside them, stepped by the scene system
// with the application's workers: the bullet casts and the animation poses
// (and the insects' pose pass) on their pools, the world's narrow phase and
// solving with its helpers. The crowd bench and the crowd's worker tests
// share it. Main thread only; the crowd owns its scene, bullets and pools
// between Open and Close.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/CASMtCalculate.h"
#include "game/bullets/BulletControl.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/GiantAntData.h"

namespace anttest {

// What a crowd holds and where (world units, steps).
struct AntCrowdSize {
    int ants = 600;
    int soldiers = 8;
    int bullets = 2000;
    int boxes = 500;
    float soldierRadius = 25.0f;  // the soldiers' ring
    int antsPerRing = 100;        // the ants stand in rings facing in
    float firstRing = 35.0f;
    float ringStep = 4.5f;
    float area = 60.0f;           // bullets start within +-area in x and z
    int32_t bulletLife = 90;
    float bulletDamage = 0.0f;
    tpk::mt::Vector boxCorner{80.0f, 0.6f, -7.0f, 1.0f};  // two layers of a 25 x 10 grid from here
};

class AntCrowd : public GiantAntTest, public xgs::game::System::Callback {
public:
    explicit AntCrowd(const AntCrowdSize& size) : m_size(size) {}
    void TestBody() override {}

    // Builds the crowd with `workers` threads in the bullet and animation
    // pools and `helpers` in the world's; false when it could not be built.
    bool Open(int32_t workers, int32_t helpers) {
        SetUp();
        if (HasFatalFailure()) return false;
        // The temporary folder is looked up by upper-case names.
        for (const datakit::CpkFileSpec& file : testsupport::EntriesOnce<sampledata::GiantAntEntries>()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
        }
        m_manager->RequestLoad(u"app:/object/GiantAnt.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        if (!BulletMtSystem::CreateInstance(workers) || !xgl::anm::CASMtCalculate::CreateInstance(workers))
            return false;
        m_system->AddCallback(this);
        for (int i = 0; i < m_size.soldiers; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(m_size.soldiers);
            AntDummy* soldier = MakeDummy(m_size.soldierRadius * std::cos(angle), 1.0f,
                                          m_size.soldierRadius * std::sin(angle), 0.5f);
            if (!soldier) return false;
            soldier->SetTeam(0, true);
            AttackTarget* chest = soldier->AddAttackTarget();
            if (chest) chest->position = {soldier->GetPosition().x, 1.2f, soldier->GetPosition().z, 1.0f};
        }
        for (int i = 0; i < m_size.ants; ++i) {
            const float angle =
                6.2831853f * static_cast<float>(i % m_size.antsPerRing) / static_cast<float>(m_size.antsPerRing);
            const float radius = m_size.firstRing + m_size.ringStep * static_cast<float>(i / m_size.antsPerRing);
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
        World().SetNarrowPhaseHelpers(helpers);
        LaunchBullets();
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

    // One scene step, then every bullet's own step.
    void Frame() {
        m_system->Step(1);
        for (int i = 0; i < m_size.bullets; ++i) {
            bullets[i].Update();
            if (bullets[i].m_finished) {
                Launch(i);
                ++ended;
            }
        }
    }

    // The ants alive and hunting a target.
    int Hunting() const {
        int n = 0;
        for (GiantAnt* ant : ants) n += ant->durability > 0.0f && ant->GetLiveTarget() ? 1 : 0;
        return n;
    }

    std::vector<GiantAnt*> ants;
    int64_t ended = 0;
    std::unique_ptr<BulletControl[]> bullets;

private:
    static float Random(uint32_t& state, float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
    }
    void AddBoxes() {
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        pal::physics::MassProperties mass;
        pal::physics::ComputeBoxMassProperties({0.5f, 0.5f, 0.5f, 0.0f}, 1.0f, mass);
        for (int i = 0; i < m_size.boxes; ++i) {
            pal::physics::RigidBodyInfo info;
            info.m_shape = box.Get();
            info.m_motionType = pal::physics::MotionType::BoxInertia;
            info.m_position[0] = m_size.boxCorner.x + static_cast<float>(i % 25) * 1.5f;
            info.m_position[1] = m_size.boxCorner.y + static_cast<float>(i / 250) * 1.3f;
            info.m_position[2] = m_size.boxCorner.z + static_cast<float>((i / 25) % 10) * 1.5f;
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
        uint32_t state = static_cast<uint32_t>(i) * 7919u + m_launches[static_cast<size_t>(i)]++ * 104729u + 1u;
        const float area = m_size.area;
        const tpk::mt::Vector from{Random(state, -area, area), 1.0f, Random(state, -area, area), 1.0f};
        const float angle = Random(state, 0.0f, 6.2831853f);
        tpk::mt::Matrix m;
        tpk::mt::Matrix::FromDirection(m, {std::sin(angle), -0.02f, std::cos(angle), 0.0f});
        m.SetRow(3, from);
        BulletControl::InitParam param;
        param.m_speed = 0.5f;
        param.m_alive_time = m_size.bulletLife;
        param.m_damage = m_size.bulletDamage;
        param.m_size = 0.1f;
        bullets[i].SetUp(m, param);
    }
    void LaunchBullets() {
        bullets = std::make_unique<BulletControl[]>(static_cast<size_t>(m_size.bullets));
        m_launches.assign(static_cast<size_t>(m_size.bullets), 0);
        for (int i = 0; i < m_size.bullets; ++i) {
            Launch(i);
            // Spread the ages so that bullets end and start every step.
            bullets[i].m_age = static_cast<int32_t>((static_cast<uint32_t>(i) * 37u) %
                                                    static_cast<uint32_t>(m_size.bulletLife));
        }
    }

    AntCrowdSize m_size;
    std::vector<uint32_t> m_launches;
};

}  // namespace anttest
