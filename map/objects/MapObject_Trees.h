#pragma once
// The map's one tree group: the scene object that owns every tree (".trb")
// and prop (".mlb") of the map, placed or grown, and receives all their
// damage. Each member's body names the group as its owner; a hit finds the
// member by its body, asks it for its response and makes it fall (trees,
// the next frame: the trunk body goes, a falling tree takes its place unless
// the break was silent) or vanish (props). It also owns the falling trees
// (dynamic bodies that the broken tree's model follows while it is seen)
// and the stumps of all trees. The group never loses durability (kind 2,
// durability 1.0).
//
// Made by MapMgr::CreateObjects (identity matrix); owned by the scene
// system, its members through strong handles (placement indices keep weak
// ones); main thread (scene passes and messages) and the loading thread
// while the map's objects are made. Positions in world units.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "map/objects/MapObject_Base.h"
#include "map/objects/MapObject_IAnyObject.h"
#include "map/physics/RigidBody.h"

namespace pal::physics {
class WorldObject;
}

namespace map {

class MapObject_Tree;
class MapObject_Trees;
class TreeRenderModel;
struct TreeStump;

// What a tree or prop is made from: its placement, class name, group, seed,
// rule document and flag.
struct AnyObjectCreateParam {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    std::u16string name;
    MapObject_Trees* group = nullptr;
    uint32_t seed = 0;
    tpk::TpoDocument params;
    bool flag = true;
};

// A falling tree: its matrix (following the body while seen), its model and
// its dynamic body. Releasing the last handle takes the body out of the
// world and lets the model go.
struct FallingTree {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    tpk::ut::SmartPtr<TreeRenderModel> model;
    RigidBody body;
    uint8_t visible = 1;
};

class MapObject_Trees : public MapObject_Base {
public:
    enum class MemberKind { Tree, AnyObject };
    static constexpr size_t kIndexReserve = 5000;
    // Falling trees.
    static constexpr uint32_t kFallFilter = 21;
    static constexpr float kFallMass = 2.0f;
    static constexpr float kFallMaxLinear = 10.0f;
    static constexpr float kFallMaxAngular = 2.0f;
    static constexpr float kActivateMargin = 1.0f;

    explicit MapObject_Trees(InitParam& param);
    ~MapObject_Trees() override;

    int32_t Kind() const override { return 2; }
    // Makes the tree or prop of the rule document and adds it (placement
    // index, or -1 for a grown one). Null, with a trace line, when the
    // document gives none.
    MapObject_IAnyObject* AddMember(int32_t index, MemberKind kind, const AnyObjectCreateParam& param);
    void AddObject(int32_t index, const tpk::ut::SmartPtr<MapObject_IAnyObject>& object);
    // A new stump record, kept until the map unloads (its address stays).
    TreeStump& AddStump();

    bool OnMessage(uint32_t code, void* message) override;
    bool IsDamageable(const DamageInfo& damage) const override;
    void ApplyDamage(DamageInfo& damage) override { OnDamaged(damage); }
    void OnDamaged(DamageInfo& damage) override;
    void BreakByIndex(uint32_t index, const DamageInfo& damage) override;
    bool IsHitOutsideCore(const DamageInfo& damage) const override {
        (void)damage;
        return true;
    }
    bool RefusesDamage(const DamageInfo& damage) const override {
        (void)damage;
        return false;
    }
    // Each hit part on its own to the network side.
    void SplitDamage(const DamageInfo& damage);
    void StartFall(MapObject_Tree& tree);
    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    // What the group holds (tests and diagnostics).
    size_t BodyCount() const { return m_bodies.size(); }
    size_t BodilessCount() const { return m_bodiless.size(); }
    const std::vector<tpk::ut::WeakPtr<MapObject_IAnyObject>>& IndexTable() const { return m_index; }
    size_t FallRequestCount() const { return m_requests.size(); }
    const std::list<tpk::ut::SmartPtr<FallingTree>>& FallingTrees() const { return m_falling; }
    const std::list<TreeStump>& Stumps() const { return m_stumps; }
    // Every member: those with a body, then the bodiless ones.
    std::vector<const MapObject_IAnyObject*> Members() const;
    // The member hits on this body reach; null when none.
    MapObject_IAnyObject* FindByBody(const pal::physics::WorldObject* body) const;

private:
    struct FallRequest {
        bool silent = false;
        tpk::ut::SmartPtr<MapObject_IAnyObject> object;
    };
    bool IsRequested(const MapObject_IAnyObject* object) const;

    std::map<const pal::physics::WorldObject*, tpk::ut::SmartPtr<MapObject_IAnyObject>> m_bodies;
    std::vector<tpk::ut::SmartPtr<MapObject_IAnyObject>> m_bodiless;
    std::vector<tpk::ut::WeakPtr<MapObject_IAnyObject>> m_index;
    std::vector<tpk::ut::SmartPtr<MapObject_IAnyObject>> m_fallen;
    std::vector<FallRequest> m_requests;
    std::list<tpk::ut::SmartPtr<FallingTree>> m_falling;
    std::list<TreeStump> m_stumps;
    std::vector<tpk::ut::SmartPtr<FallingTree>> m_removals;
};

}  // namespace map
