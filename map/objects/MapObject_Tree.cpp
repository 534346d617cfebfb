/*
 * Builds a map tree from its rules and seed, works out the push a hit gives it, and supplies the
 * shapes and stump that go with it. Make generates the parameters first and constructs a tree only
 * if that succeeds; the constructor then sets the yaw matrix shared by the model, trunk body and
 * stump. OnHit only stores two velocities, which GetFallInfo later hands out with parameters
 * generated again from the same rules and seed. The stump lives in a record of the group, so
 * TakeDown leaves it standing.
 */
#include "map/objects/MapObject_Tree.h"

#include <cmath>

#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Trees.h"
#include "map/objects/TreeModel.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"

namespace map {

namespace {

using tpk::mt::Vector;

Vector Normalized(Vector v) {
    tpk::mt::Vec3Normalize(v);
    return v;
}

// Shortens v to the limit and keeps its direction; a vector already within the limit, zero
// included, stays as it is.
void Limit(Vector& v, float limit) {
    if (tpk::mt::Vec3Length(v) > limit) tpk::mt::Vec3SetLength(v, limit);
}

}  // namespace

void MapObject_Tree::AngleTable(const MapMgr* manager, const MapAngleRecord** table, size_t* count) {
    *table = nullptr;
    *count = 0;
    // Without a manager or its resources the outputs stay null and 0, and both callers pass them
    // on to the generator like that.
    if (!manager || !manager->Resources()) return;
    const auto& angles = manager->Resources()->VariationTables().Angles();
    *table = angles.data();
    *count = angles.size();
}

tpk::ut::SmartPtr<MapObject_Tree> MapObject_Tree::Make(int32_t bodyNumber, MapObject_Trees& container,
                                                       const AnyObjectCreateParam& param) {
    const MapAngleRecord* table = nullptr;
    size_t count = 0;
    AngleTable(container.owner, &table, &count);
    TreeParams params;
    uint64_t state = SeedState(param.seed);
    if (!GenerateTreeParams(param.params, state, table, count, params)) {
        tpk::DebugPrint(u"MapObject_Tree : %ls makes no tree\n", param.name.c_str());
        return {};
    }
    return tpk::ut::SmartPtr<MapObject_Tree>(new MapObject_Tree(bodyNumber, container, param, params));
}

// m_placed keeps the placement matrix as given, while world has its first three rows replaced
// below. Only the position row survives, so a tilt or scale in the placement has no effect.
MapObject_Tree::MapObject_Tree(int32_t bodyNumber, MapObject_Trees& container, const AnyObjectCreateParam& param,
                               const TreeParams& params)
    : m_placed(param.world), m_seed(param.seed), m_rules(param.params), m_manager(container.owner), m_params(params) {
    world = param.world;
    const float c = std::cos(m_params.yaw), s = std::sin(m_params.yaw);
    // For a quarter turn (c = 0, s = 1) the rows send local x to -z and local z to x; y stays
    // upright.
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});

    TreeModelParam model;
    model.manager = m_manager;
    model.params = &m_params;
    model.world = world;
    model.name = param.name.c_str();
    model.seed = m_seed;
    m_model = CreateTreeModel(model);
    if (m_model && m_manager) m_manager->Renderer().AddTree(*m_manager, m_model);

    if (m_params.collisionFlag != 0) {
        pal::physics::Ref<pal::physics::Shape> shape = MakeTrunkCylinder(m_params);
        if (shape) {
            pal::physics::RigidBodyInfo info;
            // The record takes a bare pointer, so the shape handle has to outlive the Create call.
            info.m_shape = shape.Get();
            info.m_collisionFilterInfo = kTrunkFilter;
            info.m_motionType = pal::physics::MotionType::Fixed;
            info.m_qualityType = pal::physics::kQualityFixed;
            info.m_friction = 0.8f;
            info.m_restitution = 0.5f;
            info.m_linearDamping = 0.0f;
            info.m_angularDamping = 0.0f;
            tpk::mt::Quaternion rotation;
            // Read from world after the yaw rows are set, so the cylinder stands the same way as
            // the model.
            tpk::mt::Quaternion::FromMatrix(rotation, world);
            info.SetPlacement({world.m[3][0], world.m[3][1], world.m[3][2], 1.0f},
                              {rotation.x, rotation.y, rotation.z, rotation.w});
            if (m_body.Create(info)) {
                const uint16_t code = 0;
                m_body.SetUserInfo(static_cast<xgs::game::SceneObject*>(&container), bodyNumber, 0, &code);
            }
        }
    }
    if (m_params.stump) BuildStump(container.AddStump(), m_manager, world, m_params);
}

MapObject_Tree::~MapObject_Tree() { TakeDown(); }

// Called by the group when the tree breaks and again by the destructor, so both steps must
// tolerate a second run.
void MapObject_Tree::TakeDown() {
    m_body.Destroy();
    m_model.Reset();
}

void MapObject_Tree::HitResponse(const Vector& translation, const DamageInfo& damage, Vector& lin, Vector& ang) {
    // The push is measured from a point one unit above the tree's foot.
    const Vector p{translation.x, translation.y + 1.0f, translation.z, 0.0f};
    const Vector& pos = damage.position;
    const Vector& dir = damage.direction;
    const float r = damage.radius;
    if (r > 0.000001f) {
        const Vector d = Normalized({dir.x, dir.y, dir.z, 0.0f});
        lin = tpk::mt::Vec3Sub(p, tpk::mt::Vec3Add(pos, tpk::mt::Vec3Scale(d, 0.25f)));
        // Taken before lin is rescaled, because the falloff below needs the real distance. At
        // distance 0 lin stays zero.
        const float dist = tpk::mt::Vec3Length(lin);
        if (dist > 0.0f) lin = tpk::mt::Vec3Scale(Normalized(lin), r * 10.0f);
        // Falloff with distance: 1.0 at 3 units, 0.5 at 5.5, and from 7.25 units on the floor of
        // 0.15. Closer than 3 it rises above 1, up to 1.6.
        const float f = std::max((5.0f - (dist - 3.0f)) / 5.0f, 0.15f);
        const Vector v = Normalized(tpk::mt::Vec3Sub(p, tpk::mt::Vec3Scale(d, 0.25f)));
        const Vector axis = Normalized(tpk::mt::Vec3Cross(d, v));
        // The push is now 2 x radius x f long. Radius 2 at 3 units gives 4, within the limit;
        // radius 3 gives 6, cut to 5, which the final scaling turns into 25 before y is halved.
        lin = tpk::mt::Vec3Scale(lin, f * 0.2f);
        ang = tpk::mt::Vec3Scale(axis, f * 0.05f);
        Limit(lin, kAreaLinearLimit);
        Limit(ang, kAreaAngularLimit);
    } else {
        lin = {dir.x, dir.y, dir.z, 0.0f};
        const Vector w = tpk::mt::Vec3Sub(p, pos);
        const float dist = tpk::mt::Vec3Length(w);
        const Vector axis = Normalized(tpk::mt::Vec3Cross(Normalized(lin), Normalized(w)));
        // The turn starts as long as the distance, so beyond 0.03 units the limit decides it: 0.03
        // x 25 = 0.75 radians per second.
        ang = tpk::mt::Vec3Scale(axis, dist);
        Limit(lin, kDirectLinearLimit);
        Limit(ang, kDirectAngularLimit);
    }
    lin = tpk::mt::Vec3Scale(lin, kLinearScale);
    ang = tpk::mt::Vec3Scale(ang, kAngularScale);
    lin.y *= 0.5f;
    lin.w = 1.0f;
    ang.w = 1.0f;
}

// Only stores the push; the fall itself starts in the group's SafeUpdate. A further hit before
// then replaces the stored values.
void MapObject_Tree::OnHit(const HitPartRef& hit) {
    if (!hit.damage) return;
    HitResponse(world.GetRow(3), *hit.damage, m_fallLinear, m_fallAngular);
}

// Repeats the generation Make did, with the same rules, seed and angle table. On failure it
// returns false with info untouched, and the caller must not use params.
bool MapObject_Tree::GetFallInfo(TreeFallInfo& info, TreeParams& params) const {
    const MapAngleRecord* table = nullptr;
    size_t count = 0;
    AngleTable(m_manager, &table, &count);
    uint64_t state = SeedState(m_seed);
    if (!GenerateTreeParams(m_rules, state, table, count, params)) return false;
    info.linear = m_fallLinear;
    info.angular = m_fallAngular;
    info.seed = m_seed;
    info.fallSound = params.fallSound;
    return true;
}

pal::physics::Ref<pal::physics::Shape> MakeTrunkCylinder(const TreeParams& params) {
    return pal::physics::CreateCylinderShape({0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, params.TrunkHeight(), 0.0f, 0.0f},
                                             params.TrunkDiameter() * 0.5f);
}

void BuildStump(TreeStump& stump, MapMgr* manager, const tpk::mt::Matrix& world, const TreeParams& params) {
    stump.world = world;
    if (!params.stump) return;
    const std::u16string name(params.stump);
    float m = params.stumpDistance;
    // A far distance of 0 or less doesn't count as a limit. With a stump distance of 100 and a far
    // distance of 60, m becomes 60 and the value below 55 x 55 = 3025.
    if (m > 0.0f && params.farDistance > 0.0f && params.farDistance < m) m = params.farDistance;
    tpk::ut::SmartPtr<res::Holder> model = FindMapModel(manager, name);
    const bool isModel = static_cast<bool>(model);
    const tpk::ut::SmartPtr<ModelRenderer> renderer =
        manager ? manager->GetMapRenderer().Models() : tpk::ut::SmartPtr<ModelRenderer>();
    if (isModel && renderer) {
        RenderItemDescList list;
        list.Append();
        RenderItemDesc::Init(list.Back(), world, model, 0.0f, nullptr, 0.0f);
        const float value = (m - 5.0f) * (m - 5.0f);
        if (renderer->BuildRenderObject(stump.object, list, value, nullptr, manager))
            manager->RecordSetBit(&stump.object, xgs::umbra::Object::kShadowBit, true);
    }
    // Looked up apart from the model, so a stump whose model is missing can still get its bodies.
    tpk::ut::SmartPtr<res::Holder> collision = FindMapCollision(manager, name);
    if (collision)
        static_cast<const res::Holder_Collision&>(*collision).CreateBodies(stump.body, world, MapObject_Tree::kStumpFilter);
}

pal::physics::Ref<pal::physics::Shape> BuildFallingTreeHull(const TreeParams& params) {
    const float h = params.TrunkHeight();
    const float c = params.sway.crownWidth;
    pal::physics::Vector4 points[8] = {{0.0f, 0.2f, 0.0f, 0.0f}, {0.0f, h, 0.0f, 0.0f}};
    for (int i = 0; i <= 5; ++i) {
        const float t = static_cast<float>(i) / 5.0f * 6.2831855f;
        // The ring's radius is 0.3 of the crown width: a width of 4 on a trunk 10 high puts these
        // points 1.2 from the axis at y = 7. The foot point sits 0.2 above the tree's base.
        points[2 + i] = {std::sin(t) * 0.3f * c, 0.7f * h, std::cos(t) * 0.3f * c, 0.0f};
    }
    return pal::physics::CreateConvexVerticesShape(points, 8);
}

}  // namespace map
