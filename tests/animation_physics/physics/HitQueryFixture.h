#pragma once
// The scene of the hit-query tests: the scene's world holder with a world,
// the game's collision filter, a game-object link with two teams (0 and 1,
// hostile to each other) and scene objects that record the damage messages
// they receive, with bodies that carry their owner and team properties.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "audio_media/sound/SePreset.h"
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
        codes.push_back(code);
        if (code == 0x80000005u) return acceptCapture;  // a capture request
        if (code == 0x80000006u) lastPull = *static_cast<const tpk::mt::Matrix*>(data);
        if (code != DamageInfo::kMessage) return true;
        auto* record = static_cast<DamageInfo*>(data);
        received.push_back({record->amount, record->parts.Count(), record->kind});
        record->Result() |= result;
        return true;
    }
    std::vector<Received> received;
    std::vector<uint32_t> codes;
    tpk::mt::Matrix lastPull = tpk::mt::kIdentityMatrix;
    bool acceptCapture = false;
    uint8_t result = 0;
    int32_t team = 0;
};

// The game as the physics code sees it: Targets are game objects with their
// team (0 and 1 are hostile to each other) unless listed as map objects;
// the sets and maps below switch the other answers per object.
class TwoTeams : public xgs::havok::GameObjectLink {
public:
    using Object = const xgs::game::SceneObject*;
    bool IsGameObject(Object o) const override { return o && !mapKinds.count(o); }
    int32_t GetTeam(Object o) const override {
        const auto* t = dynamic_cast<const Target*>(o);
        return t ? t->team : kNoTeam;
    }
    bool IsDead(Object o) const override { return dead.count(o) != 0; }
    bool IsPlayer(Object o) const override { return players.count(o) != 0; }
    int32_t GetCaptureMode(Object o) const override {
        auto it = captureModes.find(o);
        return it == captureModes.end() ? 0 : it->second;
    }
    bool IsRemote(Object o) const override { return remote.count(o) != 0; }
    int32_t GetTeamRelation(int32_t from, int32_t to) const override {
        return from != to && from >= 0 && to >= 0 ? kHostile : 0;
    }
    bool IsMapObject(Object o) const override { return mapKinds.count(o) != 0; }
    int32_t GetCrashHolderType(Object o) const override {
        auto it = mapKinds.find(o);
        return it == mapKinds.end() ? 0 : it->second;
    }
    bool IsBrokenByDamage(Object, const DamageInfo&) const override { return true; }
    bool IsNetworkDead(Object o) const override { return networkDead.count(o) != 0; }
    int32_t GetObjectKey(Object o) const override {
        for (const auto& [key, object] : keys)
            if (object == o) return key;
        return -1;
    }
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override {
        auto it = keys.find(key);
        return it == keys.end() ? nullptr : it->second;
    }
    pal::physics::RigidBody* FindBodyByKey(Object, int32_t part) const override {
        auto it = parts.find(part);
        return it == parts.end() ? nullptr : it->second;
    }
    void PlaySe3D(const audio::SePreset& preset, const tpk::mt::Vector&) override { played.push_back(preset.cueId); }
    xgs::havok::AttackTarget* AddAttackTarget(xgs::game::SceneObject*) override {
        targets.push_back(std::make_unique<xgs::havok::AttackTarget>());
        return targets.back().get();
    }

    std::map<Object, int32_t> mapKinds;
    std::set<Object> dead, players, remote, networkDead;
    std::map<Object, int32_t> captureModes;
    std::map<int32_t, xgs::game::SceneObject*> keys;
    std::map<int32_t, pal::physics::RigidBody*> parts;
    std::vector<int32_t> played;
    std::vector<std::unique_ptr<xgs::havok::AttackTarget>> targets;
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
