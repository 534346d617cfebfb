#pragma once
// A breakable map object as the contact and damage controls see it: a
// scene object with one fixed box body that records the flags of the
// damage records it receives (a breaking record breaks it, and its body
// leaves the world, as a map object's does when its debris replaces it),
// and the game's link that answers for it as a map object of a
// crash-holder kind, broken by damage until it is broken.
#include <cstdint>
#include <vector>

#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "framework/scene/System.h"
#include "game/objects/GameObjectBase.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace mapblock {

class MapBlock : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {};
    explicit MapBlock(InitParam& param) : SceneObject(param) {}
    bool OnMessage(uint32_t code, void* payload) override {
        if (code != DamageInfo::kMessage || !payload) return true;
        const auto* record = static_cast<const DamageInfo*>(payload);
        flags.push_back(record->flags);
        if ((record->flags & RigidBodyContactDamageControl::kBreakFlags) && body && !broken) {
            broken = true;
            body->GetWorld()->RemoveEntity(body.Get());
        }
        return true;
    }
    pal::physics::Ref<pal::physics::RigidBody> body;
    std::vector<uint16_t> flags;
    bool broken = false;
};

class MapLink : public xgs::havok::GameObjectLink {
public:
    using Object = const xgs::game::SceneObject*;
    explicit MapLink(xgs::havok::GameObjectLink& game) : m_game(game) {}
    bool IsGameObject(Object o) const override { return m_game.IsGameObject(o); }
    int32_t GetTeam(Object o) const override { return m_game.GetTeam(o); }
    bool IsDead(Object o) const override { return m_game.IsDead(o); }
    bool IsPlayer(Object o) const override { return m_game.IsPlayer(o); }
    int32_t GetCaptureMode(Object o) const override { return m_game.GetCaptureMode(o); }
    bool IsRemote(Object o) const override { return m_game.IsRemote(o); }
    xgs::havok::AttackTarget* AddAttackTarget(xgs::game::SceneObject* o) override { return m_game.AddAttackTarget(o); }
    int32_t GetTeamRelation(int32_t from, int32_t to) const override { return m_game.GetTeamRelation(from, to); }
    bool IsMapObject(Object o) const override { return block && o == block; }
    int32_t GetCrashHolderType(Object o) const override { return block && o == block ? kind : 0; }
    bool IsBrokenByDamage(Object o, const DamageInfo&) const override { return block && o == block && !block->broken; }
    void PlaySe3D(const audio::SePreset& p, const tpk::mt::Vector& at) override { m_game.PlaySe3D(p, at); }
    bool IsOnlineMode() const override { return m_game.IsOnlineMode(); }
    int32_t GetObjectKey(Object o) const override { return m_game.GetObjectKey(o); }
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override { return m_game.FindObjectByKey(key); }
    pal::physics::RigidBody* FindBodyByKey(Object o, int32_t part) const override {
        return m_game.FindBodyByKey(o, part);
    }

    const MapBlock* block = nullptr;
    int32_t kind = 0;

private:
    xgs::havok::GameObjectLink& m_game;
};

// A block of the given half extents at `at` in the world, made the link's
// map object of the given kind. The system needs the "MapBlock" factory.
inline MapBlock* MakeMapBlock(xgs::game::System& system, pal::physics::World& world, MapLink& link,
                              const tpk::mt::Vector& at, const tpk::mt::Vector& half, int32_t kind) {
    tpk::mt::Matrix place = tpk::mt::kIdentityMatrix;
    place.SetRow(3, {at.x, at.y, at.z, 1.0f});
    MapBlock::InitParam param;
    auto* block = static_cast<MapBlock*>(system.CreateSceneObject(&place, system.GetSceneObjectFactory(u"MapBlock"), param));
    pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({half.x, half.y, half.z, 0.0f});
    pal::physics::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_motionType = pal::physics::MotionType::Fixed;
    info.m_position[0] = at.x;
    info.m_position[1] = at.y;
    info.m_position[2] = at.z;
    pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
    body->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(block)));
    world.AddEntity(body.Get());
    block->body = body;
    link.block = block;
    link.kind = kind;
    return block;
}

}  // namespace mapblock
