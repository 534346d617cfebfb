// Bullets among characters: one frame of 1 or 3 fixed steps with 2,000
// bullets flying low over a kit-made floor among 300 characters of four
// capsule hit shapes each. BM_BulletStep runs the bullet system (moves,
// broad phase, candidates, world rays and sphere casts as worker batches,
// resolution) with 0 workers or the processor count - 1; BM_RawCasts makes
// the same casts on the raw library: per bullet and frame one closest world
// ray and one closest sphere sweep over the frame's path, against the same
// floor and the same capsules. Report BM_BulletStep / BM_RawCasts and
// workers 0 / N - 1 at equal steps.
//
// BM_KindStep: one step of the scene with 300 bullets of one kind made by
// class name over the floor, SolidBullet01 (kind 0) against FlameBullet02
// (kind 1, whose hit sphere is remade every step as it grows); report the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/threads/SimpleJobQueue.h"
#include "framework/scene/SceneObject.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "base/data/Tpo.h"
#include "game/bullets/BulletControl.h"
#include "game/bullets/BulletMtSystem.h"
#include "platform/physics/CollisionFile.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace {

constexpr int kCharacters = 300;
constexpr int kShapes = 4;
constexpr int kBullets = 2000;
constexpr float kArea = 60.0f;        // characters and bullets within +-kArea in x and z
constexpr float kSpeed = 0.5f;        // units per step
constexpr int32_t kLife = 90;         // steps
constexpr float kCapsuleRadius = 0.25f;
constexpr float kBulletRadius = 0.1f;
constexpr float kStep = 0.016666668f;

float Random(uint32_t& state, float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
}

// Character c's shape s: an upright capsule from y 0.3 to 1.7 in a ring of
// four around the character's place.
tpk::mt::Vector ShapeCentre(const tpk::mt::Vector& at, int s) {
    const float dx = (s & 1) ? 0.3f : -0.3f;
    const float dz = (s & 2) ? 0.3f : -0.3f;
    return {at.x + dx, at.y + 1.0f, at.z + dz, 1.0f};
}

struct Shot {
    tpk::mt::Vector from;
    tpk::mt::Vector direction;
};

// Bullet i's launch number n: a point at y 1 and a horizontal direction.
Shot ShotOf(int i, uint32_t n) {
    uint32_t state = static_cast<uint32_t>(i) * 7919u + n * 104729u + 1u;
    Shot shot;
    shot.from = {Random(state, -kArea, kArea), 1.0f, Random(state, -kArea, kArea), 1.0f};
    const float angle = Random(state, 0.0f, 6.2831853f);
    shot.direction = {std::sin(angle), -0.02f, std::cos(angle), 0.0f};
    return shot;
}

std::vector<tpk::mt::Vector> CharacterPlaces() {
    std::vector<tpk::mt::Vector> places;
    uint32_t seed = 99;
    for (int i = 0; i < kCharacters; ++i)
        places.push_back({Random(seed, -kArea, kArea), 0.0f, Random(seed, -kArea, kArea), 1.0f});
    return places;
}

datakit::MapMeshSpec Floor() { return datakit::FlatGridMesh(32, 4.0f * kArea / 32.0f, 0.0f, 1); }

// ---- our bullet system ----

void BM_BulletStep(benchmark::State& state) {
    const int32_t steps = static_cast<int32_t>(state.range(0));
    const int32_t workers =
        state.range(1) != 0 ? static_cast<int32_t>(tpk::th::SimpleJobQueue::GetProcessorCount()) - 1 : 0;
    xgs::game::PhysicsWorld holder;
    xgs::game::PhysicsWorld::SetScene(&holder);
    holder.Create(nullptr);
    CollisionFilter::CreateInstance();
    BulletMtSystem::CreateInstance(workers);
    {
        const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(Floor());
        pal::physics::Ref<pal::physics::CollisionFile> floor =
            pal::physics::CollisionFile::Load(bytes.data(), bytes.size());
        for (const auto& body : floor->GetFirstSystem()->bodies) holder.GetWorld()->AddEntity(body.Get());

        pal::physics::Ref<pal::physics::Shape> capsule =
            pal::physics::CreateCapsuleShape({0, -0.45f, 0, 0}, {0, 0.45f, 0, 0}, kCapsuleRadius);
        std::vector<std::unique_ptr<HitVolume>> volumes;
        int32_t ids = 1;
        for (const tpk::mt::Vector& at : CharacterPlaces()) {
            auto volume = std::make_unique<HitVolume>();
            volume->Initialize(holder.GetWorld(), 5, &ids, nullptr);
            for (int s = 0; s < kShapes; ++s) {
                tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
                m.SetRow(3, ShapeCentre(at, s));
                const int32_t index = volume->AddShape(capsule.Get(), m, &ids, nullptr);
                volume->GetElement(static_cast<size_t>(index)).matrix = m;
            }
            volume->Update();
            volumes.push_back(std::move(volume));
        }

        auto bullets = std::make_unique<BulletControl[]>(kBullets);
        std::vector<uint32_t> launches(kBullets, 0);
        BulletControl::InitParam param;
        param.m_speed = kSpeed;
        param.m_alive_time = kLife;
        param.m_damage = 1.0f;
        param.m_size = kBulletRadius;
        auto launch = [&](int i) {
            const Shot shot = ShotOf(i, launches[i]++);
            tpk::mt::Matrix m;
            tpk::mt::Matrix::FromDirection(m, shot.direction);
            m.SetRow(3, shot.from);
            bullets[i].SetUp(m, param);
            // Spread the ages so that bullets end and start every frame.
            bullets[i].m_age = static_cast<int32_t>((static_cast<uint32_t>(i) * 37u) % kLife);
        };
        for (int i = 0; i < kBullets; ++i) launch(i);

        BulletMtSystem& system = *BulletMtSystem::GetInstance();
        int64_t ended = 0;
        for (auto _ : state) {
            for (int32_t s = 0; s < steps; ++s) {
                xgs::game::UpdateContext context;
                context.steps = steps;
                context.stepsLeft = steps - 1 - s;
                system.Step(context);
                for (int i = 0; i < kBullets; ++i) {
                    bullets[i].Update();
                    if (bullets[i].m_finished) {
                        launch(i);
                        ++ended;
                    }
                }
            }
        }
        state.counters["ended/frame"] = benchmark::Counter(static_cast<double>(ended) / static_cast<double>(state.iterations()));
        state.counters["workers"] = static_cast<double>(system.GetWorkerCount());
        bullets.reset();
        volumes.clear();
    }
    BulletMtSystem::DestroyInstance();
    CollisionFilter::DestroyInstance();
    holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
}

// ---- the same casts on the raw library ----

struct RawBullet {
    btVector3 position;
    btVector3 previous;
    btVector3 velocity;  // units per step
    int32_t age = 0;
};

void BM_RawCasts(benchmark::State& state) {
    const int32_t steps = static_cast<int32_t>(state.range(0));
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);

    datakit::MapMeshSpec floor = Floor();
    btTriangleIndexVertexArray mesh(static_cast<int>(floor.indices.size() / 3), reinterpret_cast<int*>(floor.indices.data()),
                                    3 * static_cast<int>(sizeof(uint32_t)), static_cast<int>(floor.vertices.size() / 3),
                                    floor.vertices.data(), 3 * static_cast<int>(sizeof(float)));
    btBvhTriangleMeshShape floorShape(&mesh, true);
    btCollisionObject floorObject;
    floorObject.setCollisionShape(&floorShape);
    world.addCollisionObject(&floorObject);

    btCapsuleShape capsule(kCapsuleRadius, 0.9f);
    std::vector<std::unique_ptr<btCollisionObject>> shapes;
    for (const tpk::mt::Vector& at : CharacterPlaces()) {
        for (int s = 0; s < kShapes; ++s) {
            const tpk::mt::Vector c = ShapeCentre(at, s);
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&capsule);
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            world.addCollisionObject(object.get());
            shapes.push_back(std::move(object));
        }
    }
    world.updateAabbs();

    btSphereShape sphere(kBulletRadius);
    std::vector<RawBullet> bullets(kBullets);
    std::vector<uint32_t> launches(kBullets, 0);
    auto launch = [&](int i) {
        const Shot shot = ShotOf(i, launches[i]++);
        RawBullet& b = bullets[i];
        b.position = b.previous = btVector3(shot.from.x, shot.from.y, shot.from.z);
        b.velocity = btVector3(shot.direction.x, shot.direction.y, shot.direction.z).normalized() * kSpeed;
        b.age = static_cast<int32_t>((static_cast<uint32_t>(i) * 37u) % kLife);
    };
    for (int i = 0; i < kBullets; ++i) launch(i);

    int64_t ended = 0;
    for (auto _ : state) {
        for (int32_t s = 0; s < steps; ++s) {
            const bool swept = s == steps - 1;
            for (int i = 0; i < kBullets; ++i) {
                RawBullet& b = bullets[i];
                const btVector3 next = b.position + b.velocity * (kStep * 60.0f);
                bool end = ++b.age >= kLife;
                if (swept && b.previous.distance2(next) > 0.0f) {
                    btCollisionWorld::ClosestRayResultCallback ray(b.previous, next);
                    world.rayTest(b.previous, next, ray);
                    btCollisionWorld::ClosestConvexResultCallback sweep(b.previous, next);
                    world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), b.previous),
                                          btTransform(btQuaternion::getIdentity(), next), sweep);
                    end = end || ray.hasHit() || sweep.hasHit();
                }
                b.position = next;
                if (swept) b.previous = next;
                if (end) {
                    launch(i);
                    ++ended;
                }
            }
        }
    }
    state.counters["ended/frame"] = benchmark::Counter(static_cast<double>(ended) / static_cast<double>(state.iterations()));
    for (auto& object : shapes) world.removeCollisionObject(object.get());
    world.removeCollisionObject(&floorObject);
}

// ---- kinds in the scene ----

class BulletBenchSteps : public xgs::game::System::Callback {
public:
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override { BulletMtSystem::StepInstance(context); }
};

constexpr int kKindBullets = 300;

void BM_KindStep(benchmark::State& state) {
    const bool flame = state.range(0) != 0;
    xgs::game::PhysicsWorld holder;
    xgs::game::PhysicsWorld::SetScene(&holder);
    xgs::game::System* scene = xgs::game::System::CreateInstance();
    scene->SetPhysicsWorld(&holder);
    CollisionFilter::CreateInstance();
    TeamManager::CreateInstance();
    InstallGameObjects();
    BulletMtSystem::CreateInstance(0);
    BulletBenchSteps steps;
    scene->AddCallback(&steps);
    scene->BeginScene();
    RegisterSceneObjectFactories(*scene);
    {
        const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(Floor());
        pal::physics::Ref<pal::physics::CollisionFile> floor =
            pal::physics::CollisionFile::Load(bytes.data(), bytes.size());
        for (const auto& body : floor->GetFirstSystem()->bodies) holder.GetWorld()->AddEntity(body.Get());

        // A flame that grows a little every step and keeps its speed.
        datakit::TpoWriter writer;
        writer.Add(u"node", datakit::TpoNode::Array({datakit::TpoNode::Int(0), datakit::TpoNode::Float(0.001f),
                                                     datakit::TpoNode::Float(1.0f), datakit::TpoNode::Int(0),
                                                     datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f),
                                                                              datakit::TpoNode::Float(1.0f),
                                                                              datakit::TpoNode::Float(1.0f),
                                                                              datakit::TpoNode::Float(1.0f)})}));
        const std::vector<uint8_t> node = writer.Write(datakit::Endian::Little);
        std::vector<uint32_t> words((node.size() + 3) / 4);
        std::memcpy(words.data(), node.data(), node.size());
        tpk::TpoDocument document;
        document.Attach(words.data(), node.size());

        BulletBase::InitParam param;
        param.m_speed = 0.05f;
        param.m_alive_time = 1 << 30;
        param.m_damage = 1.0f;
        param.m_size = kBulletRadius;
        param.m_custom_parameter = flame ? document.FindValue(u"node") : nullptr;
        xgs::game::SceneObject::FactoryBase* factory =
            scene->GetSceneObjectFactory(flame ? u"FlameBullet02" : u"SolidBullet01");
        for (int i = 0; i < kKindBullets; ++i) {
            const Shot shot = ShotOf(i, 0);
            tpk::mt::Matrix m;
            tpk::mt::Matrix::FromDirection(m, shot.direction);
            m.SetRow(3, {shot.from.x, 3.0f, shot.from.z, 1.0f});
            scene->CreateSceneObject(&m, factory, param);
        }
        scene->Step(1);
        for (auto _ : state) scene->Step(1);
        state.counters["live"] = static_cast<double>(scene->LiveObjects().size());
        scene->EndScene();
    }
    scene->RemoveCallback(&steps);
    BulletMtSystem::DestroyInstance();
    UninstallGameObjects();
    TeamManager::DestroyInstance();
    CollisionFilter::DestroyInstance();
    xgs::game::System::DestroyInstance();
    holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
}

BENCHMARK(BM_KindStep)->ArgNames({"flame"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletStep)->ArgNames({"steps", "all_but_one"})->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCasts)->ArgNames({"steps"})->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
