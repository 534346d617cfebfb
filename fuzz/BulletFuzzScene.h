/*
 * Constructing a Scene builds the whole world once, and both bullet targets keep it in a
 * function-local static, so its objects and singletons carry over from one input to the next.
 * Stepping the scene system leads through the physics-step callback to the bullet system. Keys and
 * parts in a payload are resolved through the installed link, which answers from two raw pointers
 * into the scene.
 */
#pragma once
// The scene of the bullet fuzz targets: the scene system stepping a physics
// world with the bullet system in its physics-step callback, the game
// objects, the game's factory table, a character with a hit volume to hit,
// and an online link that names that character and its body, so received
// payloads reach every reader. The character may be caught; a second one
// holds a mouth matrix for the strings' shooter.
#include <cstdint>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "platform/physics/Shape.h"

namespace bulletfuzz {

class Target : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    explicit Target(InitParam& param) : GameObjectBase(param) { flags |= GameObjectFlags::Capturable; }
    // Clears the volume while this is still a whole Target; members and base are destroyed only
    // after this body.
    ~Target() override { volume.Clear(); }
    bool TryCapture(const CaptureInfo&) override { return true; }
    HitVolume volume;
    // The event target passes this matrix's address as a bullet's m_link, so it must stay in place
    // while such a bullet uses it.
    tpk::mt::Matrix mouth = tpk::mt::kIdentityMatrix;
};

class Net : public BulletNetLink {
public:
    bool IsOnline() const override { return true; }
    bool HasGameSession() const override { return true; }
    // Null is tested first, so it yields -1 even before target is set; FindObjectByKey finds
    // nothing for -1.
    int32_t GetObjectKey(const xgs::game::SceneObject* object) const override {
        return object && object == target ? 1 : -1;
    }
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override { return key == 1 ? target : nullptr; }
    // On false, out is left unwritten.
    bool GetBodyReference(const pal::physics::WorldObject* b, BulletBodyReference* out) const override {
        if (!b || b != body) return false;
        out->kind = 0;
        out->part = 0;
        return true;
    }
    // Inverse of GetBodyReference: key 1 with part 0 gives the body, key 1 with part 1 gives null.
    pal::physics::WorldObject* FindBody(int32_t key, int32_t part) const override {
        return key == 1 && part == 0 ? body : nullptr;
    }
    xgs::game::SceneObject* target = nullptr;
    pal::physics::WorldObject* body = nullptr;
};

struct Scene : xgs::game::System::Callback {
    Scene() {
        xgs::game::PhysicsWorld::SetScene(&holder);
        system = xgs::game::System::CreateInstance();
        system->SetPhysicsWorld(&holder);
        CollisionFilter::CreateInstance();
        TeamManager::CreateInstance();
        InstallGameObjects();
        BulletMtSystem::CreateInstance(0);
        RegisterSceneObjectFactories(*system);
        // Must precede the CreateSceneObject calls below, which look the factory up by this name.
        system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Target>>(u"FuzzTarget"));
        system->AddCallback(this);
        system->BeginScene();
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {0.0f, 1.0f, 6.0f, 1.0f});
        Target::InitParam param;
        target = static_cast<Target*>(
            system->CreateSceneObject(&world, system->GetSceneObjectFactory(u"FuzzTarget"), param));
        // Radius 0.5 around z 6 puts the near side at z 5.5, the position written in the event
        // seeds.
        sphere = pal::physics::CreateSphereShape(0.5f);
        target->volume.Initialize(holder.GetWorld(), 5, &ids, target);
        target->volume.AddShape(sphere.Get(), world, &ids, target);
        // Team 1 opposes the bullets, which the targets fire with team 0, the shooter's team.
        target->SetTeam(1, true);
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        at.SetRow(3, {0.0f, 1.0f, -2.0f, 1.0f});
        shooter = static_cast<Target*>(
            system->CreateSceneObject(&at, system->GetSceneObjectFactory(u"FuzzTarget"), param));
        shooter->mouth = at;
        shooter->SetTeam(0, true);
        net.target = target;
        // Element 0 exists only after AddShape, and the link is installed last, with both its
        // pointers filled.
        net.body = target->volume.GetElement(0).phantom.Get();
        SetBulletNetLink(&net);
    }
    void OnPhysicsStepBegin(const xgs::game::UpdateContext& context) override {
        BulletMtSystem::StepInstance(context);
    }

    xgs::game::PhysicsWorld holder;
    xgs::game::System* system = nullptr;
    Target* target = nullptr;
    Target* shooter = nullptr;
    pal::physics::Ref<pal::physics::Shape> sphere;
    int32_t ids = 1;
    Net net;
};

}  // namespace bulletfuzz
