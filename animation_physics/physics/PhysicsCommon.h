#pragma once
// What the physics code shares: the counted handle to physics objects, the
// keys of the owner properties that bodies and phantoms carry, and the
// conversions between the base maths and the physics layer's values. Plain
// values and functions; any thread on its own values. World units, radians.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "platform/physics/PhysicsTypes.h"

namespace xgs::havok {

// A counted reference to a physics object: holding it is one reference;
// Release drops it and clears the pointer; assigning releases the old object
// first; assigning a reference to itself changes nothing.
template <typename T>
using PhysicsRef = pal::physics::Ref<T>;

// Owner properties on bodies and phantoms.
constexpr uint32_t kPropertyOwner = 0;           // the owning scene object (pointer)
constexpr uint32_t kPropertyHitVolume = 1;       // the hit volume (pointer)
constexpr uint32_t kPropertyTeam = 2;            // pointer to the owner's team number (int32)
constexpr uint32_t kPropertyPartIndex = 4;       // the body part or phantom index
constexpr uint32_t kPropertyCharacter = 0x80000000u;  // value 0: a character body

inline pal::physics::Vector4 ToPhysics(const tpk::mt::Vector& v) { return {v.x, v.y, v.z, v.w}; }
inline tpk::mt::Vector FromPhysics(const pal::physics::Vector4& v) { return {v.x, v.y, v.z, v.w}; }
inline pal::physics::Quat ToPhysics(const tpk::mt::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline tpk::mt::Quaternion FromPhysics(const pal::physics::Quat& q) { return {q.x, q.y, q.z, q.w}; }

// The rotation of m's 3x3 part (normalised) and its translation row.
pal::physics::Transform MatrixToTransform(const tpk::mt::Matrix& m);
// The rows of the rotation, then the translation with w = 1.
void TransformToMatrix(tpk::mt::Matrix& out, const pal::physics::Transform& t);

// Object pointers travel in the 64-bit property values.
inline uint64_t PointerProperty(const void* p) { return reinterpret_cast<uintptr_t>(p); }
template <typename T>
T* PropertyPointer(uint64_t value) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

}  // namespace xgs::havok
