#pragma once
// One tree of the map, placed by a ".trb" entry or grown on the terrain,
// kept by the map's tree group. Everything about it comes from its rule
// document and seed (GenerateTreeParams): the trunk model drawn through the
// renderer link, a collision cylinder for the trunk, a yaw that replaces the
// placement's rotation, and an optional stump (a static model with its own
// collision, kept by the group, which stays after the tree falls). A hit
// stores the push the falling tree starts with.
//
// Made by the group (MapObject_Trees::AddMember) on the loading or main
// thread; owned through strong handles; main thread afterwards. Positions in
// world units, velocities in units and radians per second.
#include <cstdint>
#include <string>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "map/loading/MapRenderObject.h"
#include "map/objects/MapObject_IAnyObject.h"
#include "map/objects/TreeParams.h"
#include "map/physics/RigidBody.h"
#include "platform/physics/PhysicsTypes.h"

namespace pal::physics {
class Shape;
}

namespace map {

class MapMgr;
class MapObject_Trees;
class TreeRenderModel;
struct AnyObjectCreateParam;

// A tree's stump: its render object, its bodies and the matrix the render
// object uses. Kept by the group until the map unloads.
struct TreeStump {
    TreeStump() = default;
    TreeStump(const TreeStump&) = delete;
    TreeStump& operator=(const TreeStump&) = delete;
    ~TreeStump() { object.Detach(); }

    RenderObject object;
    RigidBody body;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
};

class MapObject_Tree final : public MapObject_IAnyObject {
public:
    // Hit responses: area damage pushes at most kAreaLinearLimit and turns
    // at most kAreaAngularLimit, a direct hit kDirectLinearLimit and
    // kDirectAngularLimit, before the final scaling by kLinearScale and
    // kAngularScale (y halved).
    static constexpr float kAreaLinearLimit = 5.0f;
    static constexpr float kAreaAngularLimit = 0.6f;
    static constexpr float kDirectLinearLimit = 0.2f;
    static constexpr float kDirectAngularLimit = 0.03f;
    static constexpr float kLinearScale = 5.0f;
    static constexpr float kAngularScale = 25.0f;
    static constexpr uint32_t kTrunkFilter = 17;
    static constexpr uint32_t kStumpFilter = 15;

    // The tree's parameters are made first: a rule document that gives no
    // tree makes no tree (empty handle, a trace line). `bodyNumber` is
    // stamped on the trunk body.
    static tpk::ut::SmartPtr<MapObject_Tree> Make(int32_t bodyNumber, MapObject_Trees& container,
                                                  const AnyObjectCreateParam& param);
    ~MapObject_Tree() override;

    const RigidBody* GetBody() const override { return m_body.Main() ? &m_body : nullptr; }
    bool IsHittable() const override { return true; }
    void OnHit(const HitPartRef& hit) override;
    bool GetFallInfo(TreeFallInfo& info, TreeParams& params) const override;

    // Taken down: the trunk body leaves the world, the model goes.
    void TakeDown();
    // The angle table the trees of the manager's map draw from (may be
    // empty).
    static void AngleTable(const MapMgr* manager, const MapAngleRecord** table, size_t* count);
    // The state a seed starts the rules with (sign-extended).
    static uint64_t SeedState(uint32_t seed) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seed))); }

    const TreeParams& Params() const { return m_params; }
    const tpk::mt::Vector& FallLinear() const { return m_fallLinear; }
    const tpk::mt::Vector& FallAngular() const { return m_fallAngular; }
    const tpk::mt::Matrix& PlacedMatrix() const { return m_placed; }
    const tpk::ut::SmartPtr<TreeRenderModel>& Model() const { return m_model; }
    uint32_t Seed() const { return m_seed; }

    // The push of a hit on a tree standing at `translation` (area damage
    // when the radius is above 0.000001).
    static void HitResponse(const tpk::mt::Vector& translation, const DamageInfo& damage, tpk::mt::Vector& linear,
                            tpk::mt::Vector& angular);

private:
    MapObject_Tree(int32_t bodyNumber, MapObject_Trees& container, const AnyObjectCreateParam& param,
                   const TreeParams& params);

    tpk::mt::Matrix m_placed = tpk::mt::kIdentityMatrix;
    tpk::ut::SmartPtr<TreeRenderModel> m_model;
    RigidBody m_body;
    uint32_t m_seed = 0;
    tpk::TpoDocument m_rules;
    MapMgr* m_manager = nullptr;
    tpk::mt::Vector m_fallLinear{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_fallAngular{0.0f, 0.0f, 0.0f, 1.0f};
    TreeParams m_params;
};

// The trunk cylinder (0, 0, 0)-(0, height, 0) of radius diameter x 0.5.
pal::physics::Ref<pal::physics::Shape> MakeTrunkCylinder(const TreeParams& params);
// The stump's render object (distance value (m - 5)², casting shadows) and
// its ".hkt" bodies (filter 15, no owner) at the matrix.
void BuildStump(TreeStump& stump, MapMgr* manager, const tpk::mt::Matrix& world, const TreeParams& params);
// The falling tree's hull: the trunk's foot, top and six points of the
// crown's ring at 0.7 of the height.
pal::physics::Ref<pal::physics::Shape> BuildFallingTreeHull(const TreeParams& params);

}  // namespace map
