#pragma once
// What the placed-model and structure preloads share: the resource base name
// of an entry's class (its name without the extension, lower-cased as the
// map's store keys its resources), the collision class of a class kind, and
// the collision of one model preload: fixed bodies from the model's
// "<base>.hkt" collision resource with the kind's filter info and class code,
// or, for kind 10, a water area recorded in the map command queue.
//
// Loading thread, while the preload is made. The bodies and the commands
// reach the world when the map command queue runs.
#include <cstdint>
#include <string>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

namespace map {

class Preload_Base;
class RigidBody;
namespace res {
class Holder;
}

struct CollisionClass {
    bool water = false;       // kind 10: a water area instead of bodies
    int32_t filterInfo = 13;  // of the bodies
    int32_t classCode = 2;    // of the bodies' user information
};

// Kinds 2, 4, 5, 6: 17 and 0; 3: 15 and 3; 10: water; any other: 13 and 2.
CollisionClass CollisionClassOf(int32_t kind);

// The class record's name without its extension, lower-cased; empty when
// the record has no name.
std::u16string PreloadBaseName(const uint8_t* classRecord);

// The model's collision at the matrix: nothing without the record's
// collision flag or a "<base>.hkt" resource. Returns the collision holder,
// which the preload keeps (a water area refers to its shape).
tpk::ut::SmartPtr<res::Holder> MakePreloadCollision(const Preload_Base& preload, const tpk::mt::Matrix& world,
                                                    RigidBody& body);

}  // namespace map
