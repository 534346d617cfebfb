#pragma once
// The scene of the camera tests: a scene system whose physics is the game's
// world holder (with the game's collision filter), a recording renderer, a
// followed test object that publishes its framing values through a test
// subject link, fixed boxes for walls, and pad channels for the free camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/input/ControllerSystem.h"
#include "framework/input/PlayerOptions.h"
#include "framework/scene/System.h"
#include "game/objects/cameras/CameraSubjectLink.h"
#include "platform/physics/World.h"
#include "tests/framework/scene/SceneRig.h"

namespace camtest {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using xgs::game::SceneObject;
using xgs::game::System;
using xgs::game::UpdateContext;

// A scene object that publishes framing values and moves by `velocity`
// (units per step) in its update pass.
class Followed : public SceneObject {
public:
    struct InitParam : SceneObject::InitParamBase {};
    explicit Followed(InitParam& param) : SceneObject(param) {
        if (param.world) SetWorld(*param.world);
        EnableUpdates(UpdateFlags::Update);
    }
    void Update(const UpdateContext&) override {
        mt::Matrix world = GetWorld();
        world.SetRow(3, {world.m[3][0] + velocity.x, world.m[3][1] + velocity.y, world.m[3][2] + velocity.z, 1.0f});
        SetWorld(world);
    }
    void Place(float x, float y, float z) {
        mt::Matrix world = GetWorld();
        world.SetRow(3, {x, y, z, 1.0f});
        SetWorld(world);
    }

    FollowRig rig;
    FollowedPlayer player;
    bool soldier = false;
    bool riding = false;
    RideView ride;
    mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

class TestLink : public CameraSubjectLink {
public:
    bool ReadFollowRig(const SceneObject& object, FollowRig& out) const override {
        const auto* f = dynamic_cast<const Followed*>(&object);
        if (!f) return false;
        out = f->rig;
        return true;
    }
    FollowedPlayer GetPlayer(const SceneObject& object) const override {
        const auto* f = dynamic_cast<const Followed*>(&object);
        return f ? f->player : FollowedPlayer{};
    }
    bool IsSoldier(const SceneObject& object) const override {
        const auto* f = dynamic_cast<const Followed*>(&object);
        return f && f->soldier;
    }
    bool ReadRideView(const SceneObject& object, RideView& out) const override {
        const auto* f = dynamic_cast<const Followed*>(&object);
        if (!f || !f->riding) return false;
        out = f->ride;
        return true;
    }
};

// Player options the tests switch; every switch on at first.
class Options : public xgs::controller::PlayerOptionsSource {
public:
    uint8_t GetVibration(int32_t) override { return vibration; }
    int32_t GetKeyCode(int32_t, int32_t slot) override { return xgs::controller::GetDefaultKeyCode(slot); }
    uint8_t GetScreenShake(int32_t) override { return shake; }
    uint8_t GetCameraEffect(int32_t) override { return effect; }
    uint8_t vibration = 1, shake = 1, effect = 1;
};

// Two vibration channels and the player record bound to them.
struct Motors {
    Motors() {
        input.lowMotor.channel = &large;
        input.highMotor.channel = &small;
    }
    xgs::controller::Channel large;
    xgs::controller::Channel small;
    xgs::ControllerManager::PlayerInput input;
};

class CameraScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = System::CreateInstance();
        m_system->SetRenderer(&m_renderer);
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_system->SetPhysicsWorld(&m_holder);
        CollisionFilter::CreateInstance();
        m_system->BeginScene();
        SetCameraSubjectLink(&m_link);
        xgs::controller::SetPlayerOptions(&m_options);
    }
    void TearDown() override {
        xgs::controller::SetPlayerOptions(nullptr);
        SetCameraSubjectLink(nullptr);
        m_objects.clear();
        m_bodies.clear();
        m_system->EndScene();
        CollisionFilter::DestroyInstance();
        m_system->SetPhysicsWorld(nullptr);
        m_system->SetRenderer(nullptr);
        xgs::game::PhysicsWorld::SetScene(nullptr);
        System::DestroyInstance();
    }

    ph::World& TheWorld() { return *m_holder.GetWorld(); }

    // A followed object at the position, live in the scene from the next step.
    Followed* MakeFollowed(float x, float y, float z) {
        mt::Matrix world = mt::kIdentityMatrix;
        world.SetRow(3, {x, y, z, 1.0f});
        xgs::game::SceneObjectHandle handle;
        Followed::InitParam param;
        param.world = &world;
        param.selfHolder = &handle;
        auto* object = new Followed(param);
        m_system->AddPending(handle);
        m_objects.push_back(handle);
        return object;
    }
    tpk::ut::WeakPtr<SceneObject> Weak(SceneObject* object) { return tpk::ut::WeakPtr<SceneObject>(object->LockSelf()); }

    // A fixed box of the half extents centred at (x, y, z), on a layer the
    // camera probes collide with.
    ph::RigidBody* AddBox(float x, float y, float z, float hx, float hy, float hz, uint32_t filter = 15) {
        ph::Ref<ph::Shape> box = ph::CreateBoxShape({hx, hy, hz, 0.0f});
        ph::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_position[0] = x;
        info.m_position[1] = y;
        info.m_position[2] = z;
        info.m_collisionFilterInfo = filter;
        ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
        TheWorld().AddEntity(body.Get());
        m_bodies.push_back(body);
        return body.Get();
    }

    // The camera of a view as the scene system sees it.
    xgs::game::SceneCamera* ActiveCamera(uint32_t view) { return m_system->GetView(view).LockActive().Get(); }

    System* m_system = nullptr;
    scenetest::Log m_log;
    scenetest::RecordingRenderer m_renderer{m_log};
    xgs::game::PhysicsWorld m_holder;
    TestLink m_link;
    Options m_options;
    std::vector<xgs::game::SceneObjectHandle> m_objects;
    std::vector<ph::Ref<ph::RigidBody>> m_bodies;
};

inline float Distance(const mt::Vector& a, const mt::Vector& b) { return mt::Vec3Length(mt::Vec3Sub(a, b)); }

}  // namespace camtest
