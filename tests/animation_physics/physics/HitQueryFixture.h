#pragma once
// The scene of the hit-query tests: the scene's world holder with a world,
// the game's collision filter, a game-object link with two teams (0 and 1,
// hostile to each other) and scene objects that record the damage messages
// they receive, with bodies that carry their owner and team properties.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/scene/SceneObject.h"
#include "platform/physics/World.h"

namespace hittest {

using namespace pal::physics;
using xgs::havok::kPropertyOwner;
using xgs::havok::kPropertyTeam;
using xgs::havok::PointerProperty;

// A scene object that records each damage message; its answer's result
// byte is `result`.
class Target : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {};
    struct Received {
        float amount;
        uint64_t parts;
        int32_t kind;
    };
    explicit Target(InitParam& param) : SceneObject(param) {}
    bool OnMessage(uint32_t code, void* data) override {
        if (code != DamageInfo::kMessage) return false;
        auto* record = static_cast<DamageInfo*>(data);
        received.push_back({record->amount, record->parts.Count(), record->kind});
        record->Result() |= result;
        return true;
    }
    std::vector<Received> received;
    uint8_t result = 0;
    int32_t team = 0;
};

// Teams 0 and 1 are hostile to each other.
class TwoTeams : public xgs::havok::GameObjectLink {
public:
    int32_t GetTeamRelation(int32_t from, int32_t to) const override {
        return from != to && from >= 0 && to >= 0 ? kHostile : 0;
    }
};

class HitQueryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_holder.Create(nullptr);
        CollisionFilter::CreateInstance();
        xgs::havok::SetGameObjectLink(&m_teams);
    }
    void TearDown() override {
        xgs::havok::SetGameObjectLink(nullptr);
        CollisionFilter::DestroyInstance();
        m_holder.EmptyWorld();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }

    World& TheWorld() { return *m_holder.GetWorld(); }

    Target* MakeTarget(int32_t team) {
        xgs::game::SceneObjectHandle handle;
        Target::InitParam param;
        param.selfHolder = &handle;
        auto* target = new Target(param);
        target->team = team;
        m_objects.push_back(handle);
        return target;
    }

    // A fixed sphere of the owner (null: none) in the world, in layer 7.
    RigidBody* AddSphere(Target* owner, float x, float y, float z, float radius = 0.5f, uint32_t filter = 7) {
        Ref<Shape> sphere = CreateSphereShape(radius);
        RigidBodyInfo info;
        info.m_shape = sphere.Get();
        info.m_motionType = MotionType::Fixed;
        info.m_position[0] = x;
        info.m_position[1] = y;
        info.m_position[2] = z;
        info.m_collisionFilterInfo = filter;
        Ref<RigidBody> body = RigidBody::Create(info);
        if (owner) {
            body->SetProperty(kPropertyOwner, PointerProperty(static_cast<xgs::game::SceneObject*>(owner)));
            body->SetProperty(kPropertyTeam, PointerProperty(&owner->team));
        }
        TheWorld().AddEntity(body.Get());
        m_bodies.push_back(body);
        return body.Get();
    }

    DamageInfo Blast(int32_t attackerTeam, float amount = 10.0f) {
        DamageInfo record;
        record.attackerTeam = attackerTeam;
        record.amount = amount;
        record.position = {0.0f, 0.0f, 0.0f, 1.0f};
        return record;
    }

    xgs::game::PhysicsWorld m_holder;
    TwoTeams m_teams;
    std::vector<xgs::game::SceneObjectHandle> m_objects;
    std::vector<Ref<RigidBody>> m_bodies;
};

}  // namespace hittest
