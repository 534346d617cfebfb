/*
 * Walks from a collidable's root shape to the shape a key path names, multiplying the transforms
 * met on the way into one world matrix.
 */
#include "animation_physics/physics/ShapeKeyPath.h"

#include "animation_physics/physics/PhysicsCommon.h"

namespace xgs::havok {

using pal::physics::Shape;
using pal::physics::ShapeType;

const Shape* GetShapeFromKeyPath(tpk::mt::Matrix& out, const pal::physics::WorldObject& collidable,
                                 const pal::physics::ShapeKeyPath& path, ShapeKeyScratch& scratch) {
    TransformToMatrix(out, collidable.GetTransform());
    const Shape* shape = collidable.GetShape();
    for (int32_t level = 0; shape && level < pal::physics::ShapeKeyPath::kMaxLevels; ++level) {
        // The level counts transform shapes too: under a transform root, a compound reads keys[1],
        // not keys[0]. Past the path's end the key is invalid.
        const uint32_t key = level < path.count ? path.keys[level] : pal::physics::kInvalidShapeKey;
        switch (shape->GetType()) {
            case ShapeType::Transform: {
                // The shape's own transform applies first.
                tpk::mt::Matrix local;
                TransformToMatrix(local, shape->GetWrappedTransform());
                tpk::mt::Matrix::Multiply(out, local, out);
                shape = shape->GetWrappedShape();
                break;
            }
            case ShapeType::Compound: {
                // A child may be built in this level's slot, so the scratch must outlive the
                // returned pointer.
                const Shape* child = shape->GetChild(key, scratch.slots[level]);
                if (!child) return nullptr;
                tpk::mt::Matrix local;
                TransformToMatrix(local, shape->GetChildTransform(key));
                tpk::mt::Matrix::Multiply(out, local, out);
                shape = child;
                break;
            }
            case ShapeType::HeightField:
                return shape;
            default:
                if (!shape->IsContainer()) return shape;
                shape = shape->GetChild(key, scratch.slots[level]);
                break;
        }
    }
    // A missing container child arrives here as null; after the last level this is the shape
    // reached, leaf or not.
    return shape;
}

}  // namespace xgs::havok
