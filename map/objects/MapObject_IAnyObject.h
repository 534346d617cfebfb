#pragma once
// The light objects the map's tree group keeps: trees (MapObject_Tree) and
// small props (MapObject_AnyObject). They are no scene objects: the group
// receives their damage through their bodies' owner property, asks the hit
// one for its response and lets it fall or vanish.
//
// Owned by the group through strong handles (placement indices keep weak
// ones); main thread. The world matrix holds rows as vectors (three axes,
// then the translation), in world units.
#include <cstdint>

#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

namespace map {

class RigidBody;
struct TreeParams;

// A hit part handed to a tree's or prop's hit response: the part's index in
// the damage record (-1 none) and the record.
struct HitPartRef {
    int32_t index = -1;
    const DamageInfo* damage = nullptr;
};

// What a falling tree starts with: its push (units and radians per second),
// its seed and its fall sound (null: none).
struct TreeFallInfo {
    tpk::mt::Vector linear{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector angular{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t seed = 0;
    const char16_t* fallSound = nullptr;
};

class MapObject_IAnyObject {
public:
    virtual ~MapObject_IAnyObject() = default;
    // The body hits reach the object through; null when it has none.
    virtual const RigidBody* GetBody() const = 0;
    virtual bool IsHittable() const = 0;
    virtual void OnHit(const HitPartRef& hit) = 0;
    virtual const tpk::mt::Matrix& GetWorldMatrix() const { return world; }
    virtual const tpk::mt::Matrix& GetFallMatrix() const { return world; }
    // The push and the parameters of a falling tree; false for what cannot
    // fall (props).
    virtual bool GetFallInfo(TreeFallInfo& info, TreeParams& params) const = 0;

    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
};

}  // namespace map
