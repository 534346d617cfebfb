#pragma once
// The parameter value that binds a ragdoll's bodies to a model's nodes both
// ways ("ragdoll_from_animation" and "animation_from_ragdoll"), for tests and
// sample data. A bone binds its body at the middle of the bone (seen from
// the node at the bone's lower end, unturned) and the node at the body's
// lower end. Stateless; any thread. World units.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

struct RagdollBinding {
    std::vector<TpoNode> fromAnimation;  // entries of "ragdoll_from_animation"
    std::vector<TpoNode> toAnimation;    // entries of "animation_from_ragdoll"

    // The two entries of a bone `length` long from `node` to `body`.
    void AddBone(const std::u16string& node, const std::u16string& body, float length);
    // The parameter file holding both lists.
    std::vector<uint8_t> Write(Endian endian) const;
};

}  // namespace datakit
