/*
 * Converts between matrices that keep their translation in row 3 and the physics layer's pair of
 * rotation and translation.
 */
#include "animation_physics/physics/PhysicsCommon.h"

namespace xgs::havok {

pal::physics::Transform MatrixToTransform(const tpk::mt::Matrix& m) {
    tpk::mt::Quaternion q;
    tpk::mt::Quaternion::FromMatrix(q, m);
    tpk::mt::Quaternion::Normalize(q);
    pal::physics::Transform t;
    t.rotation = ToPhysics(q);
    // The matrix's own w is ignored, so the translation has w 1 whatever the input holds.
    t.translation = {m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
    return t;
}

void TransformToMatrix(tpk::mt::Matrix& out, const pal::physics::Transform& t) {
    tpk::mt::Matrix::FromQuaternion(out, FromPhysics(t.rotation));
    out.m[3][0] = t.translation.x;
    out.m[3][1] = t.translation.y;
    out.m[3][2] = t.translation.z;
    out.m[3][3] = 1.0f;
}

}  // namespace xgs::havok
