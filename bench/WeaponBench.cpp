// The bullets of a shot: 1,000 eight-pellet shots (even fan, accuracy cone)
// from weapons standing among 300 bodies, each shot casting the muzzle
// obstruction query through the scene's world, against the same shots with
// no world to ask (the query skipped). The bullet class makes nothing, so
// the figures are the weapon's own work per shot.
// The lock search: lock steps of 10 weapons, each searching a fresh
// candidate among 1,000 hostile attack targets, against the same steps of
// one weapon.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "game/objects/AttackTargetManager.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"

namespace {

constexpr int kBodies = 300;
constexpr int kShots = 1000;

// Concrete only so that a factory can make it. The benchmarks in this file never step the scene
// system: they call the weapon's own methods directly, so neither update override runs inside a
// timed loop.
class BenchWeapon : public WeaponBase {
public:
    struct InitParam : WeaponBase::InitParam {};
    explicit BenchWeapon(InitParam& param) : WeaponBase(param) {}
    void SafeUpdate() override {}
    void Update(const xgs::game::UpdateContext&) override { OnUpdate(); }
};

// Plays both sides: the shooter that owns the weapons and, in the lock search, the enemy that all
// the targets belong to.
class BenchOwner : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit BenchOwner(InitParam& param) : GameObjectBase(param) {}
};

// Makes nothing: the weapon's side of each pellet is what is measured.
class NullBulletFactory : public xgs::game::SceneObject::FactoryBase {
public:
    const char16_t* GetName() const override { return u"RecordingBullet"; }
    // The parameters are left untouched, so the weapon gets no object back for a pellet.
    void Create(xgs::game::SceneObject::InitParamBase&) override {}
};

// Advances the caller's state and maps 16 of its bits onto lo to hi, both ends included: 0 gives
// lo, 65535 gives hi. The state wraps modulo 2^32, and its lowest 8 bits are dropped because they
// repeat with short periods in such a generator. The same seed always yields the same sequence,
// which keeps layouts equal from run to run.
float Random(uint32_t& state, float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
}

// The scene and managers with "app:/weapon.tpo" written from the keys and
// the bench classes registered; the caller begins the scene.
xgs::game::System* StartScene(const datakit::WeaponParamWriter& keys, tpk::fs::FileBufferCacheBase& cache) {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal. If it fails, the file goes straight into /tmp.
    char pattern[] = "/tmp/bench_weapon_XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    const std::vector<uint8_t> bytes = keys.Write(u"BenchWeapon");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a weapon is loaded from it.
    std::ofstream(folder + "/WEAPON.TPO", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto* system = xgs::game::System::CreateInstance();
    TeamManager::CreateInstance();
    AttackTargetManager::CreateInstance();
    auto* converter = tpk::fs::IoPathConverter::CreateInstance();
    // Keys of paths use backslashes, as the game's start-up mappings expect.
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(folder + "/"));
    system->SetFileCache(&cache);
    // The same class name as the one passed to keys.Write above; change both together.
    system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<BenchWeapon>>(u"BenchWeapon"));
    system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<BenchOwner>>(u"BenchOwner"));
    return system;
}

// Takes things down in the reverse order of StartScene. The cache is a local of the caller, so the
// system lets go of it first. The caller must already have ended the scene.
void StopScene(xgs::game::System* system) {
    system->SetFileCache(nullptr);
    tpk::fs::IoPathConverter::DestroyInstance();
    AttackTargetManager::DestroyInstance();
    TeamManager::DestroyInstance();
    xgs::game::System::DestroyInstance();
}

void BM_EightPelletShots(benchmark::State& state) {
    const bool obstruction = state.range(0) != 0;
    datakit::WeaponParamWriter keys;
    keys.Set(u"FireCount", datakit::TpoNode::Int(8))
        .Set(u"FireSpreadType", datakit::TpoNode::Int(2))
        .Set(u"FireSpreadWidth", datakit::TpoNode::Float(0.2f))
        .Set(u"FireAccuracy", datakit::TpoNode::Float(0.02f));
    tpk::fs::FileBufferCacheBase cache;
    xgs::game::System* system = StartScene(keys, cache);
    system->RegisterFactory(tpk::ut::MakeShared<NullBulletFactory>());
    system->BeginScene();

    xgs::game::PhysicsWorld holder;
    xgs::game::PhysicsWorld::SetScene(&holder);
    holder.Create(nullptr);
    pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(0.5f);
    // Holds a reference to each body, so that the teardown can still take them out of the world
    // one by one.
    std::vector<pal::physics::Ref<pal::physics::RigidBody>> bodies;
    uint32_t seed = 5;
    for (int i = 0; i < kBodies; ++i) {
        pal::physics::RigidBodyInfo info;
        info.m_shape = sphere.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_position[0] = Random(seed, -30.0f, 30.0f);
        info.m_position[1] = Random(seed, 0.0f, 3.0f);
        info.m_position[2] = Random(seed, -30.0f, 30.0f);
        bodies.push_back(pal::physics::RigidBody::Create(info));
        holder.GetWorld()->AddEntity(bodies.back().Get());
    }
    // Only the current-scene pointer is cleared. The world and its 300 bodies are built either
    // way, so both variants have the same setup.
    if (!obstruction) xgs::game::PhysicsWorld::SetScene(nullptr);

    BenchOwner::InitParam ownerParam;
    auto* owner = system->CreateSceneObject(nullptr, system->GetSceneObjectFactory(u"BenchOwner"), ownerParam);
    BenchWeapon::InitParam param;
    param.owner = static_cast<GameObjectBase*>(owner);
    auto* weapon =
        static_cast<BenchWeapon*>(system->CreateSceneObjectFromParameters(nullptr, u"app:/weapon.tpo", param));
    if (!weapon) {
        state.SkipWithError("weapon not made");
        return;
    }
    weapon->consumeAmmo = 0;
    WeaponBase::Muzzle muzzle;
    // Row 3 is the translation: the muzzle sits 1.5 along the weapon's local z axis.
    muzzle.local.SetRow(3, {0.0f, 0.0f, 1.5f, 1.0f});
    weapon->GetMuzzles() = {muzzle};
    int32_t serial = 0;
    for (auto _ : state) {
        // Restarted in each iteration, so every iteration, with or without the query, replays the
        // same 1,000 poses.
        uint32_t where = 11;
        for (int s = 0; s < kShots; ++s) {
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            tpk::mt::Matrix::RotateY(world, Random(where, -3.14f, 3.14f));
            // Written after the rotation, so the position holds whatever RotateY does to this row.
            // A braced list is evaluated left to right, so x is always drawn before z. Height 1.5
            // is the middle of the bodies' range of 0 to 3: spheres of radius 0.5 centred between
            // 1 and 2 reach the weapon's level.
            world.SetRow(3, {Random(where, -30.0f, 30.0f), 1.5f, Random(where, -30.0f, 30.0f), 1.0f});
            weapon->SetWorld(world);
            weapon->aimMatrix = world;
            weapon->UpdateMuzzle(weapon->GetMuzzles()[0]);
            weapon->EmitBullets(0, nullptr, serial, false);
        }
        benchmark::DoNotOptimize(weapon->bulletRecord.m_shot_index);
    }
    // An item is a shot, not a pellet: 10 iterations count as 10,000 items.
    state.SetItemsProcessed(state.iterations() * kShots);

    // Put back for the variant that cleared it, so both end the same way. The scene ends while the
    // world still exists, then the bodies leave it, and the pointer is cleared last because the
    // holder is a local.
    xgs::game::PhysicsWorld::SetScene(&holder);
    system->EndScene();
    for (auto& body : bodies) holder.GetWorld()->RemoveEntity(body.Get());
    holder.EmptyWorld();
    holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
    StopScene(system);
}
// The argument is the number of weapons. Targets and seed are the same for each count, so ten
// weapons can be set against one.
void BM_LockSearch(benchmark::State& state) {
    const int weapons = static_cast<int>(state.range(0));
    constexpr int kTargets = 1000;
    datakit::WeaponParamWriter keys;
    keys.Set(u"LockonType", datakit::TpoNode::Int(1))
        .Set(u"FireBurstCount", datakit::TpoNode::Int(4))
        .Set(u"LockonAngle", datakit::TpoNode::Array({datakit::TpoNode::Float(0.4f), datakit::TpoNode::Float(0.4f)}));
    tpk::fs::FileBufferCacheBase cache;
    xgs::game::System* system = StartScene(keys, cache);
    AttackTargetManager* targets = AttackTargetManager::GetInstance();
    system->BeginScene();

    BenchOwner::InitParam ownerParam;
    auto* owner = static_cast<GameObjectBase*>(
        system->CreateSceneObject(nullptr, system->GetSceneObjectFactory(u"BenchOwner"), ownerParam));
    BenchOwner::InitParam enemyParam;
    auto* enemy = static_cast<GameObjectBase*>(
        system->CreateSceneObject(nullptr, system->GetSceneObjectFactory(u"BenchOwner"), enemyParam));
    owner->SetTeam(0, true);
    enemy->SetTeam(1, true);
    enemy->durability = 100.0f;
    std::vector<AttackTargetRef> entries;
    uint32_t seed = 7;
    for (int i = 0; i < kTargets; ++i) {
        // All 1,000 entries belong to the one enemy object; only their positions differ, spread
        // over a 160 by 160 area around the origin.
        AttackTargetRef entry = targets->AddTarget(enemy, 0);
        entry->position = {Random(seed, -80.0f, 80.0f), Random(seed, 0.0f, 5.0f), Random(seed, -80.0f, 80.0f), 1.0f};
        entries.push_back(entry);
    }
    std::vector<BenchWeapon*> made;
    for (int w = 0; w < weapons; ++w) {
        BenchWeapon::InitParam param;
        param.owner = owner;
        auto* weapon =
            static_cast<BenchWeapon*>(system->CreateSceneObjectFromParameters(nullptr, u"app:/weapon.tpo", param));
        if (!weapon) {
            state.SkipWithError("weapon not made");
            return;
        }
        weapon->Activate();
        tpk::mt::Matrix aim = tpk::mt::kIdentityMatrix;
        // Turns each weapon 0.6 radians further than the one before. The tenth faces 5.4, short of
        // a full turn (about 6.28), so no two share a direction.
        tpk::mt::Matrix::RotateY(aim, 0.6f * static_cast<float>(w));
        weapon->aimMatrix = aim;
        made.push_back(weapon);
    }
    for (auto _ : state) {
        for (BenchWeapon* weapon : made) {
            // A fresh search every step: the candidate is dropped before it.
            weapon->lockCandidate.target.Reset();
            weapon->UpdateLockon();
        }
        benchmark::DoNotOptimize(entries.front()->counters[2]);
    }
    // An item is one weapon's search, so the rate per item compares directly between 1 and 10
    // weapons.
    state.SetItemsProcessed(state.iterations() * weapons);

    system->EndScene();
    // The references are dropped before StopScene destroys the target manager; left to the end of
    // the function, they would outlive it.
    entries.clear();
    StopScene(system);
}
BENCHMARK(BM_LockSearch)->Arg(1)->Arg(10)->ArgName("weapons")->Unit(benchmark::kMicrosecond);

// The difference between the two times, divided by 1,000, is the query's cost per shot: 900
// against 500 microseconds would mean 0.4 each.
BENCHMARK(BM_EightPelletShots)->Arg(0)->Arg(1)->ArgName("obstruction")->Unit(benchmark::kMicrosecond);

}  // namespace
