#pragma once
// A small static prop of the map (a rock, a bush), placed by a ".mlb" entry
// or grown on the terrain, kept by the map's tree group. Its model, offset,
// rotation, tint, draw and detail distances and whether hits reach it come
// from its rule document and seed (GeneratePropParams): one render object
// with the model and its "_lod" and "_lod2" variants, and the model's ".hkt"
// bodies. A hittable prop vanishes when hit; the others ignore damage.
//
// Made by the group (MapObject_Trees::AddMember) on the loading or main
// thread; owned through strong handles; main thread afterwards. Distances in
// world units (distance values squared), colours 0-1.
#include <cstdint>
#include <string>

#include "base/data/Tpo.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Quaternion.h"
#include "map/loading/MapRenderObject.h"
#include "map/objects/MapObject_IAnyObject.h"
#include "map/physics/RigidBody.h"

namespace map {

class MapMgr;
class MapObject_Trees;
struct AnyObjectCreateParam;

struct PropParams {
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion rotation;
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t hasTint = 0;
    uint8_t hittable = 0;
    float drawDistance = -1.0f;
    float lodDistances[2] = {-1.0f, -1.0f};
    const char16_t* model = nullptr;  // into the rule document
};

// The rotation routines take radians, and the rules give angles that this
// factor multiplies (180 / 3.14).
constexpr float kPropRotationFactor = 57.32484f;

// Each of x, y, z becomes a uniform value in [-v, v), one step each.
void JitterVector(uint64_t& state, float (&v)[4]);
// The tint of the rules' colour list (rules[10]); false when there is none
// (the state still steps once).
bool PickTint(const tpk::TpoValue* rules, uint64_t& state, float (&colour)[4]);
// False, with a trace line, when the document names no model.
bool GeneratePropParams(const tpk::TpoDocument& document, uint64_t& state, PropParams& out);

class MapObject_AnyObject final : public MapObject_IAnyObject {
public:
    static constexpr uint32_t kBodyFilter = 17;
    static constexpr int32_t kClassCode = 2;

    // Empty (a trace line) when the rules give no prop.
    static tpk::ut::SmartPtr<MapObject_AnyObject> Make(int32_t bodyNumber, MapObject_Trees& container,
                                                       const AnyObjectCreateParam& param);
    ~MapObject_AnyObject() override;

    const RigidBody* GetBody() const override { return m_body.Main() ? &m_body : nullptr; }
    bool IsHittable() const override { return m_hittable; }
    void OnHit(const HitPartRef& hit) override { (void)hit; }
    bool GetFallInfo(TreeFallInfo& info, TreeParams& params) const override {
        (void)info;
        (void)params;
        return false;
    }
    const RenderObject& Object() const { return m_object; }
    const PropParams& Params() const { return m_params; }
    uint32_t Seed() const { return m_seed; }

private:
    MapObject_AnyObject(int32_t bodyNumber, MapObject_Trees& container, const AnyObjectCreateParam& param,
                        const PropParams& params);

    bool m_hittable = false;
    RenderObject m_object;
    RigidBody m_body;
    uint32_t m_seed = 0;
    tpk::TpoDocument m_rules;
    PropParams m_params;
};

}  // namespace map
