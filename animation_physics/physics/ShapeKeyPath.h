#pragma once
// The shape walk from a collidable's root shape down a shape-key path to the
// leaf it names, with the leaf's world placement. Used by the hit queries,
// the free camera and the mission script's spawn search. Any thread on its
// own values; the leaf may live in the caller's scratch (a mesh triangle).
#include "base/math/Matrix.h"
#include "platform/physics/Body.h"

namespace xgs::havok {

// One slot per level for the children that containers build on demand.
struct ShapeKeyScratch {
    pal::physics::ChildShapeBuffer slots[pal::physics::ShapeKeyPath::kMaxLevels];
};

// out = the leaf's world transform. Each of at most eight levels takes the
// next key of the path (used or not): a transform shape applies its
// transform and goes on to its child; a compound applies its child's; a
// height field is returned as it is, never a triangle of it; another
// container goes on to the key's child (null when there is none); any other
// shape is the leaf.
const pal::physics::Shape* GetShapeFromKeyPath(tpk::mt::Matrix& out, const pal::physics::WorldObject& collidable,
                                               const pal::physics::ShapeKeyPath& path, ShapeKeyScratch& scratch);

}  // namespace xgs::havok
