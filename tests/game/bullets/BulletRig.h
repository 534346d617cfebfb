#pragma once
// The scene of the bullet tests: the scene system stepping a real physics
// world (gravity -14.7), the game's collision filter, team manager and
// game-object link, the bullet system with a chosen number of workers run in
// the scene's physics-step callback as the application runs it, map meshes
// written by the data kit and loaded by the collision-file reader,
// characters that are game objects with sphere hit volumes, map objects,
// team-bound bodies, and a test bullet: a scene object that owns a
// BulletControl, records the contacts it sees and removes itself when its
// controller finishes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletControl.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/TeamManager.h"
#include "platform/physics/CollisionFile.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace bullettest {

using tpk::mt::Vector;
using xgs::game::SceneObject;
using xgs::game::UpdateContext;

inline Vector P(float x, float y, float z) { return {x, y, z, 1.0f}; }

inline tpk::mt::Matrix Translation(const Vector& at) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, P(at.x, at.y, at.z));
    return m;
}

// A launch matrix at `from` whose z axis points along `direction`.
inline tpk::mt::Matrix Launch(const Vector& from, const Vector& direction) {
    tpk::mt::Matrix m;
    tpk::mt::Matrix::FromDirection(m, direction);
    m.SetRow(3, P(from.x, from.y, from.z));
    return m;
}

// A game object with a hit volume of one sphere (layer 5), which records
// each damage message it receives.
class Character : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    struct Hit {
        float amount;
        uint16_t flags;
        uint64_t parts;
    };

    explicit Character(InitParam& param) : GameObjectBase(param) {}
    ~Character() override { volume.Clear(); }

    void Build(pal::physics::World* world, const Vector& at, float radius, int32_t* ids) {
        m_sphere = pal::physics::CreateSphereShape(radius);
        volume.Initialize(world, 5, ids, this);
        volume.AddShape(m_sphere.Get(), Translation(at), ids, this);
        MoveTo(at);
    }
    // Moves the character and its hit shape.
    void MoveTo(const Vector& at) {
        SetWorld(Translation(at));
        if (volume.GetElementCount() == 0) return;
        volume.GetElement(0).matrix = Translation(at);
        volume.Update();
    }
    bool OnMessage(uint32_t code, void* payload) override {
        if (code == GameObjectMessage::Damage && payload) {
            const auto* damage = static_cast<const DamageInfo*>(payload);
            hits.push_back({damage->amount, damage->flags, damage->parts.Count()});
        }
        return GameObjectBase::OnMessage(code, payload);
    }

    HitVolume volume;
    std::vector<Hit> hits;

private:
    pal::physics::Ref<pal::physics::Shape> m_sphere;
};

// A scene object that is no game object (a map object), with the damage
// messages it received.
class MapThing : public SceneObject {
public:
    struct InitParam : SceneObject::InitParamBase {};
    explicit MapThing(InitParam& param) : SceneObject(param) {}
    bool OnMessage(uint32_t code, void*) override {
        if (code == DamageInfo::kMessage) ++damaged;
        return true;
    }
    int damaged = 0;
};

// A bullet kind reduced to what the controller needs: it steps its
// controller in its Update pass and removes itself once it is finished.
class TestBullet : public SceneObject {
public:
    struct InitParam : SceneObject::InitParamBase, BulletControl::InitParam {
        int32_t contactMode = BulletControl::kContactStop;
        bool fuse = false;
        bool touchDamage = false;
        bool continuous = false;
    };

    explicit TestBullet(InitParam& param) : SceneObject(param) {
        control.SetUp(GetWorld(), param, this);
        control.m_contact_mode = param.contactMode;
        control.m_fuse = param.fuse ? 1 : 0;
        control.m_touch_damage = param.touchDamage ? 1 : 0;
        control.m_continuous = param.continuous ? 1 : 0;
        EnableUpdates(UpdateFlags::Update);
    }
    void Update(const UpdateContext&) override {
        for (const BulletContact& contact : control.m_contacts) seen.push_back(contact);
        control.Update();
        ++updates;
        if (control.m_finished) Remove();
    }

    BulletControl control;
    std::vector<BulletContact> seen;
    int updates = 0;
};

// The scene system stepping a real physics world with the game's collision
// filter, team manager and game-object link, and the bullet system run in
// the scene's physics-step callback as the application runs it; map meshes
// loaded into the world. The owner begins and ends the scene between
// StartWorld and StopWorld.
class BulletWorld : public xgs::game::System::Callback {
protected:
    // workers: the bullet system's worker count (0: the batches run on the
    // main thread).
    void StartWorld(int32_t workers) {
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->SetPhysicsWorld(&m_holder);
        CollisionFilter::CreateInstance();
        TeamManager::CreateInstance();
        InstallGameObjects();
        BulletMtSystem::CreateInstance(workers);
        m_scene->AddCallback(this);
    }
    // After the scene ended.
    void StopWorld() {
        m_scene->RemoveCallback(this);
        m_maps.clear();
        BulletMtSystem::DestroyInstance();
        UninstallGameObjects();
        TeamManager::DestroyInstance();
        CollisionFilter::DestroyInstance();
        xgs::game::System::DestroyInstance();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
        m_scene = nullptr;
    }

    // The application's parallel phase.
    void OnPhysicsStepBegin(const UpdateContext& context) override { BulletMtSystem::StepInstance(context); }

    pal::physics::World& TheWorld() { return *m_holder.GetWorld(); }

    // A map mesh written by the data kit, loaded and put into the world.
    void AddMap(const datakit::MapMeshSpec& spec) {
        const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(spec);
        pal::physics::Ref<pal::physics::CollisionFile> file = pal::physics::CollisionFile::Load(bytes.data(), bytes.size());
        ASSERT_TRUE(file);
        for (const auto& body : file->GetFirstSystem()->bodies) TheWorld().AddEntity(body.Get());
        m_maps.push_back(file);
    }
    // A floor of cells x cells squares of `size` at height y (filter word
    // 15), centred on the origin.
    void AddFloor(uint32_t cells, float size, float y) { AddMap(datakit::FlatGridMesh(cells, size, y, 1)); }

    xgs::game::PhysicsWorld m_holder;
    xgs::game::System* m_scene = nullptr;
    std::vector<pal::physics::Ref<pal::physics::CollisionFile>> m_maps;
};

// The bullet tests' scene over the bullet world.
class BulletScene : public ::testing::Test, public BulletWorld {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override { Stop(); }

    void Start(int32_t workers) {
        StartWorld(workers);
        m_scene->BeginScene();
    }
    void Stop() {
        if (!m_scene) return;
        m_scene->EndScene();
        m_bodies.clear();
        StopWorld();
    }

    BulletMtSystem& Bullets() { return *BulletMtSystem::GetInstance(); }

    // A square wall facing along z at depth z, from -half to half in x and y
    // (around y = 1), with the material value given.
    void AddWallAtZ(float z, float half = 5.0f, uint32_t material = 0x200) {
        datakit::MapMeshSpec spec;
        spec.name = "wall";
        spec.vertices = {-half, 1.0f - half, z, half, 1.0f - half, z, -half, 1.0f + half, z, half, 1.0f + half, z};
        spec.indices = {0, 2, 1, 1, 2, 3};
        spec.materialValues = {material};
        spec.materialIndices = {0, 0};
        AddMap(spec);
    }

    Character* MakeCharacter(const Vector& at, TeamID team, float radius = 0.5f) {
        if (!m_scene->GetSceneObjectFactory(u"Character"))
            m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Character>>(u"Character"));
        tpk::mt::Matrix world = Translation(at);
        Character::InitParam param;
        auto* character = static_cast<Character*>(
            m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"Character"), param));
        character->Build(&TheWorld(), at, radius, &m_ids);
        if (team != kNoTeam) character->SetTeam(team, true);
        return character;
    }
    MapThing* MakeMapThing() {
        if (!m_scene->GetSceneObjectFactory(u"MapThing"))
            m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<MapThing>>(u"MapThing"));
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        MapThing::InitParam param;
        return static_cast<MapThing*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"MapThing"), param));
    }
    // A fixed box in the world; `owner` (may be null) as its property 0 and
    // `team` (may be null) as its team tag.
    pal::physics::RigidBody* AddBox(const Vector& at, const Vector& half, uint32_t filter, SceneObject* owner = nullptr,
                                    const int32_t* team = nullptr, pal::physics::MotionType motion = pal::physics::MotionType::Fixed) {
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({half.x, half.y, half.z, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = motion;
        info.m_position[0] = at.x;
        info.m_position[1] = at.y;
        info.m_position[2] = at.z;
        info.m_collisionFilterInfo = filter;
        pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
        if (owner) body->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
        if (team) body->SetProperty(xgs::havok::kPropertyTeam, xgs::havok::PointerProperty(team));
        TheWorld().AddEntity(body.Get());
        m_bodies.push_back(body);
        return body.Get();
    }

    TestBullet* Fire(TestBullet::InitParam& param, const Vector& from, const Vector& direction) {
        if (!m_scene->GetSceneObjectFactory(u"TestBullet"))
            m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<TestBullet>>(u"TestBullet"));
        tpk::mt::Matrix world = Launch(from, direction);
        return static_cast<TestBullet*>(
            m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(u"TestBullet"), param));
    }
    static tpk::ut::WeakPtr<SceneObject> Handle(SceneObject* object) {
        return tpk::ut::WeakPtr<SceneObject>(object->LockSelf());
    }

    // Frames of `steps` fixed steps each.
    void Frames(int frames, int32_t steps = 1) {
        for (int i = 0; i < frames; ++i) m_scene->Step(steps);
    }

    int32_t m_ids = 1;
    std::vector<pal::physics::Ref<pal::physics::RigidBody>> m_bodies;
};

}  // namespace bullettest
