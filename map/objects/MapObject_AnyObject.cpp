/*
 * Turns a rule document and a seed into a static prop. Make runs the rules first and constructs
 * the object only if they name a model; the constructor then places it, looks up the model, its
 * detail variants and its collision by name, and builds the render object and the bodies. The
 * random state is one 64-bit value passed by reference through the helpers, so the number and
 * order of the draws decide the prop that a seed gives. Rendering and collision are looked up
 * separately, and a prop may end up with either one alone.
 */
#include "map/objects/MapObject_AnyObject.h"

#include <cmath>

#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "map/loading/MapLodScales.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapObject_Base.h"
#include "map/objects/MapObject_Trees.h"
#include "map/objects/TreeModel.h"
#include "map/objects/TreeParams.h"
#include "map/rendering/MapRenderer.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MapResourceHolders.h"

namespace map {

namespace {

using tpk::TpoValue;

// rules[k][0] as up to four numbers into v (the missing ones 0) when
// "rules" has more than k positions and it is an array; else v is kept.
void ReadPosition(const TpoValue* rules, int32_t k, float (&v)[4]) {
    if (!rules || rules->GetArrayCount() <= k) return;
    const TpoValue* value = RuleAt(RuleAt(rules, k), 0);
    if (!value || !value->Is(tpk::TpoValueType::Array)) return;
    for (int32_t c = 0; c < 4; ++c) v[c] = c < value->GetArrayCount() ? RuleNumber(value->GetElement(c), 0.0f) : 0.0f;
}

tpk::mt::Quaternion AxisAngle(int axis, float angle) {
    tpk::mt::Quaternion q;
    // A unit quaternion takes half the turn: for pi / 2 about x, x and w are both about 0.7071.
    const float s = std::sin(0.5f * angle);
    q.x = axis == 0 ? s : 0.0f;
    q.y = axis == 1 ? s : 0.0f;
    q.z = axis == 2 ? s : 0.0f;
    q.w = std::cos(0.5f * angle);
    return q;
}

}  // namespace

void JitterVector(uint64_t& state, float (&v)[4]) {
    for (int c = 0; c < 3; ++c) {
        tpk::mt::RandomStep(state);
        // With v at 2, a draw of 0.75 gives 0.75 * 4 - 2 = 1. The fourth component is left as it
        // was.
        v[c] = RuleUnit(state) * (v[c] - (-v[c])) + (-v[c]);
    }
}

bool PickTint(const TpoValue* rules, uint64_t& state, float (&colour)[4]) {
    const TpoValue* list = rules && rules->GetArrayCount() > 10 ? RuleAt(RuleAt(rules, 10), 0) : nullptr;
    // Stepped before the list is tested, so the state moves on equally with and without colours.
    tpk::mt::RandomStep(state);
    if (!list || !list->Is(tpk::TpoValueType::Array)) return false;
    const TpoValue* colours = RuleAt(list, 1);
    const uint64_t n = colours && colours->Is(tpk::TpoValueType::Array) ? static_cast<uint64_t>(colours->GetArrayCount()) : 0;
    // Scales the upper 32 bits to an index below n without a division: with n = 5 and 0x80000000
    // the product shifts down to 2.
    const TpoValue* picked = RuleAt(colours, static_cast<int32_t>((n * (state >> 32)) >> 32));
    if (!picked || !picked->Is(tpk::TpoValueType::Array)) return false;
    for (int32_t c = 0; c < 4; ++c) colour[c] = c < picked->GetArrayCount() ? RuleNumber(picked->GetElement(c), 0.0f) : 0.0f;
    return true;
}

bool GeneratePropParams(const tpk::TpoDocument& document, uint64_t& state, PropParams& p) {
    p = PropParams();
    const TpoValue* rules = document.FindValue(u"rules");
    if (!rules || !rules->Is(tpk::TpoValueType::Array)) {
        tpk::DebugPrint("GeneratePropParams : no rules\n");
        return false;
    }
    p.model = RuleString(document, PickWeighted(RuleAt(rules, 0), state));
    if (!p.model) {
        tpk::DebugPrint("GeneratePropParams : no model\n");
        return false;
    }
    // These stand when the rules are too short or of another type: no jitter, no offset and no
    // turn.
    float j[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float k[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float o[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float e[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ReadPosition(rules, 3, j);
    ReadPosition(rules, 2, k);
    ReadPosition(rules, 6, o);
    ReadPosition(rules, 5, e);
    // The value is unused, but dropping the step would shift the later draws and change what
    // existing seeds give.
    tpk::mt::RandomStep(state);
    JitterVector(state, j);
    JitterVector(state, k);
    // Position 6 is the fixed offset and 3 the spread around it; 5 and 2 do the same for the
    // angles.
    for (int c = 0; c < 3; ++c) p.offset[c] = o[c] + j[c];
    p.offset[3] = o[3];
    p.rotation = tpk::mt::kIdentityQuaternion;
    for (int axis = 0; axis < 3; ++axis) {
        const tpk::mt::Quaternion turn = AxisAngle(axis, (e[axis] + k[axis]) * kPropRotationFactor);
        // Quaternion products do not commute, so the x, y, z order is part of the result.
        tpk::mt::Quaternion::Multiply(p.rotation, p.rotation, turn);
    }
    float tint[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    p.hasTint = PickTint(rules, state, tint) ? 1 : 0;
    // Without a list the three channels come to 255 / 255 = 1.
    for (int c = 0; c < 3; ++c) p.tint[c] = tint[c] / 255.0f;
    p.tint[3] = tint[3];
    const int32_t count = rules->GetArrayCount();
    if (count > 11) {
        const TpoValue* flag = RuleAt(RuleAt(RuleAt(rules, 11), 0), 0);
        p.hittable = flag && flag->Is(tpk::TpoValueType::Int) && flag->GetInt() != 0;
    }
    if (count > 8) p.drawDistance = RuleNumber(RuleAt(RuleAt(RuleAt(rules, 8), 0), 0), -1.0f);
    if (count > 9) {
        const TpoValue* lods = RuleAt(RuleAt(rules, 9), 0);
        for (int32_t i = 0; i < 2; ++i) p.lodDistances[i] = RuleNumber(RuleAt(lods, i), -1.0f);
    }
    return true;
}

tpk::ut::SmartPtr<MapObject_AnyObject> MapObject_AnyObject::Make(int32_t bodyNumber, MapObject_Trees& container,
                                                                 const AnyObjectCreateParam& param) {
    PropParams params;
    // Sign-extended: a seed of 0xFFFFFFFF starts the state with all 64 bits set, where a plain
    // widening would leave the upper half zero.
    uint64_t state = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(param.seed)));
    if (!GeneratePropParams(param.params, state, params)) {
        tpk::DebugPrint(u"MapObject_AnyObject : %ls makes no prop\n", param.name.c_str());
        return {};
    }
    return tpk::ut::SmartPtr<MapObject_AnyObject>(new MapObject_AnyObject(bodyNumber, container, param, params));
}

MapObject_AnyObject::MapObject_AnyObject(int32_t bodyNumber, MapObject_Trees& container,
                                         const AnyObjectCreateParam& param, const PropParams& params)
    : m_seed(param.seed), m_rules(param.params), m_params(params) {
    MapMgr* manager = container.owner;
    const tpk::mt::Matrix& given = param.world;
    world = given;
    // The offset runs along the given matrix's own axes, scale included: 3 on x with a first row
    // of (2, 0, 0) moves the prop by 6.
    for (int c = 0; c < 3; ++c)
        world.m[3][c] = given.m[3][c] + m_params.offset[0] * given.m[0][c] + m_params.offset[1] * given.m[1][c] +
                        m_params.offset[2] * given.m[2][c];
    tpk::mt::Matrix rotation;
    tpk::mt::Matrix::FromQuaternion(rotation, m_params.rotation);
    // Replaces the given rotation and scale, which have served for the offset alone.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) world.m[r][c] = m_params.scale[r] * rotation.m[r][c];

    const std::u16string name(m_params.model);
    tpk::ut::SmartPtr<res::Holder> model = FindMapModel(manager, name);
    const tpk::ut::SmartPtr<ModelRenderer> renderer =
        manager ? manager->GetMapRenderer().Models() : tpk::ut::SmartPtr<ModelRenderer>();
    if (model && renderer) {
        // A distance of 50 becomes 2500; at 0.01 or less -1 is passed instead.
        const float draw = m_params.drawDistance > 0.01f ? m_params.drawDistance * m_params.drawDistance : -1.0f;
        RenderItemDescList list;
        list.Append();
        RenderItemDesc& desc = list.Back();
        const TintTable::Colour tint{m_params.tint[0], m_params.tint[1], m_params.tint[2], m_params.tint[3]};
        RenderItemDesc::Init(desc, world, model, 0.0f, m_params.hasTint ? &tint : nullptr, 0.0f);
        for (int32_t level = 1; level <= 2; ++level) {
            tpk::ut::SmartPtr<res::Holder> lod = FindMapModel(manager, MapObject_Base::MakeSuffixedName(name, level));
            if (!lod) continue;
            float distance = m_params.lodDistances[level - 1];
            // The default -1 is not scaled.
            if (distance > 0.0f) distance *= GetMapLodScales().prop;
            desc.levels[level].model = lod;
            desc.levels[level].switchDistance = distance;
        }
        // manager is not null here, since a renderer was obtained through it.
        if (renderer->BuildRenderObject(m_object, list, draw, nullptr, manager))
            manager->RecordRenderCost(&m_object, 0);
    }
    tpk::ut::SmartPtr<res::Holder> collision = FindMapCollision(manager, name);
    if (collision &&
        static_cast<const res::Holder_Collision&>(*collision).CreateBodies(m_body, world, kBodyFilter)) {
        const uint16_t code = 0;
        // The bodies name the tree group, not this prop, as their scene object, with bodyNumber
        // beside it.
        m_body.SetUserInfo(static_cast<xgs::game::SceneObject*>(&container), bodyNumber, kClassCode, &code);
    }
    m_hittable = m_params.hittable != 0;
}

MapObject_AnyObject::~MapObject_AnyObject() {
    m_body.Destroy();
    m_object.Detach();
}

}  // namespace map
