#pragma once
// The falling pieces of a breakable map object as its crash part names
// them: a model whose root carries one node per piece (the node stands at
// the piece's centre, its box mesh lies around the node's origin) and the
// collision model with one box body per piece, named after the node in
// lower case with "_hk", which the collapse pairs with the node. Pure
// functions; any thread. World units, in the broken object's own space.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"

namespace datakit {

struct CrashPieceSpec {
    std::u16string name;
    std::array<float, 3> centre{};
    std::array<float, 3> half{0.5f, 0.5f, 0.5f};
    int32_t material = 0;  // index into the model's colours
};

// The pieces' model with one "lit" material per colour, named "Colour0",
// "Colour1" and so on.
MdbSpec CrashPieceModelSpec(const std::vector<CrashPieceSpec>& pieces,
                            const std::vector<std::array<float, 4>>& colours);
// The pieces' collision model `model` (e.g. "housecrash" for the bodies
// filed as "housecrash.hkt").
MapCollisionModelSpec CrashPieceCollision(const std::u16string& model, const std::vector<CrashPieceSpec>& pieces);

}  // namespace datakit
