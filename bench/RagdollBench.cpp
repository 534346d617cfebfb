// The step of 30 falling ragdolls of 15 bodies each on a mesh map: the
// controller's hand-over (ApplyAnimationPose, Update) around the world step,
// with the joints in the world, against the same 450 capsules falling loose
// (no joints, no controller) in the same run. Each iteration builds a fresh
// scene (not timed) and times the first second of the fall, 60 steps.
// Report BM_RagdollsFall / BM_LooseBodiesFall.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace {

// Both benchmarks follow the same path: Humanoid() describes a doll, Scene writes it and a map to
// disk, and the bodies are then read back through the collision-file code before they fall. A
// Scene lives for one benchmark call, while its world lasts for a single iteration between Reset()
// and Clear(). Bodies are added after Reset() and given up before Clear(). Both benchmarks place
// doll i at Scene::Offset(i), so the jointed and the loose bodies start from the same layout.
constexpr int kRagdolls = 30;
constexpr int kSteps = 60;
constexpr float kDt = 1.0f / 60.0f;

// Fifteen bones: pelvis, chest, head, and two arms and two legs of three.
datakit::RagdollSpec Humanoid() {
    // The parent field is an index into this same table, with -1 for the root. The forearm_l row
    // is entry 4 and names 3, the upperarm_l row. Parents stand before their children, and
    // inserting or moving a row means renumbering the parents that refer to rows after it.
    struct Bone {
        const char* name;
        float from[3], to[3];
        int parent;
    } const kBones[] = {
        {"pelvis", {0, 1.0f, 0}, {0, 1.3f, 0}, -1},       {"chest", {0, 1.3f, 0}, {0, 1.7f, 0}, 0},
        {"head", {0, 1.75f, 0}, {0, 2.0f, 0}, 1},         {"upperarm_l", {0.2f, 1.65f, 0}, {0.5f, 1.65f, 0}, 1},
        {"forearm_l", {0.5f, 1.65f, 0}, {0.8f, 1.65f, 0}, 3}, {"hand_l", {0.8f, 1.65f, 0}, {0.95f, 1.65f, 0}, 4},
        {"upperarm_r", {-0.2f, 1.65f, 0}, {-0.5f, 1.65f, 0}, 1}, {"forearm_r", {-0.5f, 1.65f, 0}, {-0.8f, 1.65f, 0}, 6},
        {"hand_r", {-0.8f, 1.65f, 0}, {-0.95f, 1.65f, 0}, 7}, {"thigh_l", {0.12f, 0.95f, 0}, {0.12f, 0.5f, 0}, 0},
        {"shin_l", {0.12f, 0.5f, 0}, {0.12f, 0.1f, 0}, 9},    {"foot_l", {0.12f, 0.08f, 0}, {0.12f, 0.08f, 0.2f}, 10},
        {"thigh_r", {-0.12f, 0.95f, 0}, {-0.12f, 0.5f, 0}, 0}, {"shin_r", {-0.12f, 0.5f, 0}, {-0.12f, 0.1f, 0}, 12},
        {"foot_r", {-0.12f, 0.08f, 0}, {-0.12f, 0.08f, 0.2f}, 13},
    };
    datakit::RagdollSpec spec;
    for (const Bone& b : kBones) {
        datakit::RagdollBoneSpec bone;
        bone.name = b.name;
        for (int i = 0; i < 3; ++i) {
            bone.from[i] = b.from[i];
            bone.to[i] = b.to[i];
        }
        // Radius and mass are the same for all fifteen bones, so a doll has a mass of 15 * 4 = 60.
        bone.radius = 0.06f;
        bone.mass = 4.0f;
        bone.parent = b.parent;
        spec.bones.push_back(bone);
    }
    return spec;
}

// The ragdoll and map files in a temporary folder reached through "APP:/",
// the collision-file cache, and the scene's world with the game's filter.
class Scene {
public:
    Scene() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vexara-ragdoll-bench-XXXXXX";
        m_dir = mkdtemp(pattern);
        Write("RAGDOLL.HKT", datakit::WriteRagdollCollisionFile(Humanoid()));
        Write("MAP.SHKT", datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(20, 2.0f, 0.0f, 1)));
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // The mount must exist before Reset() or a benchmark opens an "app:/" path. Those paths
        // are in lower case while the mount and the files on disk are in upper case, so the lookup
        // has to bridge the difference.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir + "/"));
        HktReader::StartUp();
        // The address of a member is registered globally, so a Scene must stay where it was built
        // until its destructor clears the pointer.
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        CollisionFilter::CreateInstance();
    }
    // Undoes the constructor's set-up in reverse order, then deletes both files before the folder,
    // because rmdir removes only an empty directory. A further file written by the constructor
    // needs its own remove here.
    ~Scene() {
        CollisionFilter::DestroyInstance();
        xgs::game::PhysicsWorld::SetScene(nullptr);
        HktReader::ShutDown();
        tpk::fs::IoPathConverter::DestroyInstance();
        std::remove((m_dir + "/RAGDOLL.HKT").c_str());
        std::remove((m_dir + "/MAP.SHKT").c_str());
        rmdir(m_dir.c_str());
    }
    // A new world with the map in it; null when the map cannot be read.
    pal::physics::World* Reset() {
        m_holder.Create(nullptr);
        // The order of the tests matters: the system is fetched only after a successful open, and
        // its bodies are looked at only once it is known not to be null.
        if (!m_mapFile.Open(u"app:/map.shkt") || !m_mapFile.GetFirstPhysicsSystem() ||
            m_mapFile.GetFirstPhysicsSystem()->bodies.empty())
            return nullptr;
        // The world gets a clone, so the body that belongs to the loaded file is not itself
        // entered into the simulation.
        m_map = m_mapFile.GetFirstPhysicsSystem()->bodies[0]->Clone();
        m_holder.GetWorld()->AddEntity(m_map.Get());
        return m_holder.GetWorld();
    }
    // Ends what Reset() began: the world is emptied while the map body and its file are still
    // held, then these are released, and the world itself goes last.
    void Clear() {
        m_holder.EmptyWorld();
        m_map.Release();
        m_mapFile.Release();
        m_holder.Destroy();
    }
    // Lays the dolls out in rows of six, 2.5 apart, with three starting heights. For i = 29 the
    // column is 5, the height step 2 and the row 4, giving (6.5, 2.5, 5.0). A doll with its arms
    // out spans about 2.02 including the radius, so neighbours start without touching.
    static tpk::mt::Vector Offset(int i) {
        return {static_cast<float>(i % 6) * 2.5f - 6.0f, 1.5f + static_cast<float>(i % 3) * 0.5f,
                static_cast<float>(i / 6) * 2.5f - 5.0f, 0.0f};
    }

private:
    // A file that cannot be created is passed over silently here; the failure shows only when
    // something later tries to open it.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string m_dir;
    // Members are destroyed in reverse order of declaration, so the map body and the file reader
    // go before the world holder.
    xgs::game::PhysicsWorld m_holder;
    HktReader m_mapFile;
    pal::physics::Ref<pal::physics::RigidBody> m_map;
};

void BM_RagdollsFall(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        pal::physics::World* map = scene.Reset();
        if (!map) {
            // SkipWithError does not leave the loop by itself, so the return has to follow it.
            state.SkipWithError("map file");
            return;
        }
        pal::physics::World& world = *map;
        std::vector<std::unique_ptr<RagdollController>> ragdolls;
        int32_t ids = 0;
        for (int i = 0; i < kRagdolls; ++i) {
            ragdolls.push_back(std::make_unique<RagdollController>());
            RagdollController& r = *ragdolls.back();
            if (!r.Initialize(nullptr, u"app:/ragdoll.hkt", nullptr, 0, RagdollController::kModeNone, &ids, nullptr)) {
                state.SkipWithError("ragdoll file");
                return;
            }
            r.ActivateAllBodies();
            // Each doll is built from the same file and so at the same coordinates; this shift is
            // what separates them.
            r.TranslateDynamicBodies(Scene::Offset(i));
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) {
            // The three stages stay in separate passes because the dolls share one world: all
            // poses are handed over, the world steps once, then all controllers update. Merging
            // the loops would step the world 30 times per frame.
            for (auto& r : ragdolls) r->ApplyAnimationPose();
            world.Step(kDt);
            for (auto& r : ragdolls) r->Update();
        }
        state.PauseTiming();
        // The controllers are destroyed while the world still exists, and with the timer stopped
        // so that their teardown is not measured.
        ragdolls.clear();
        scene.Clear();
        // The timer must be running again when the iteration ends, since the loop's next
        // PauseTiming expects a running timer.
        state.ResumeTiming();
    }
    // One item is one world step with all the dolls, so ten iterations count as 600 items.
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_LooseBodiesFall(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        pal::physics::World* map = scene.Reset();
        if (!map) {
            state.SkipWithError("map file");
            return;
        }
        pal::physics::World& world = *map;
        HktReader file;
        file.Open(u"app:/ragdoll.hkt");
        std::vector<pal::physics::Ref<pal::physics::RigidBody>> bodies;
        for (int i = 0; i < kRagdolls; ++i) {
            const tpk::mt::Vector offset = Scene::Offset(i);
            // Only the bodies are cloned from the system, nothing that links them, which is what
            // makes them fall loose: 30 passes over 15 bodies give 450.
            for (const auto& source : file.GetFirstPhysicsSystem()->bodies) {
                bodies.push_back(source->Clone());
                pal::physics::Vector4 at = bodies.back()->GetPosition();
                // The offset is added to the position stored in the file, which keeps the doll's
                // shape, and it is applied before the body enters the world.
                bodies.back()->SetPosition({at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f});
                world.AddEntity(bodies.back().Get());
            }
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) world.Step(kDt);
        state.PauseTiming();
        bodies.clear();
        file.Release();
        scene.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

}  // namespace

BENCHMARK(BM_RagdollsFall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseBodiesFall)->Unit(benchmark::kMillisecond);
