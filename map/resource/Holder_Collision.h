#pragma once
// The collision of one model of a map: the construction records and own
// names of the model's template bodies that have a shape, in file order,
// and how to turn them into fixed bodies of a map::RigidBody at a placement.
// Made by the map's resource store for "<model>.hkt" of type "hkt".
//
// Built on the thread that asks the store, read-only afterwards. Each entry
// holds a reference of its shape; the records' other data are copies.
// Positions in world units.
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/Matrix.h"
#include "map/resource/MapCollisionTable.h"
#include "map/resource/MapResourceHolders.h"
#include "platform/physics/RigidBodyInfo.h"

namespace map {
class RigidBody;
}

namespace map::res {

class Holder_Collision : public Holder {
public:
    // Map bodies' materials.
    static constexpr float kFriction = 0.8f;
    static constexpr float kRestitution = 0.5f;

    struct Entry {
        pal::physics::RigidBodyInfo info;
        pal::physics::Ref<pal::physics::Shape> shape;
        std::u16string name;  // the body's own name; empty when it has none
    };

    explicit Holder_Collision(const MapCollisionTable::Bodies& bodies);

    // Fixed bodies of the model at the world matrix with the filter info:
    // one entry makes one body from its record (CreateSingleBody); several
    // make list bodies of their shapes (CreateBodiesFromShapes). False, the
    // wrapper unchanged, when no entry has a shape.
    bool CreateBodies(map::RigidBody& body, const tpk::mt::Matrix& world, int32_t filterInfo) const;
    // Entry 0's record as a fixed body at the matrix.
    bool CreateSingleBody(map::RigidBody& body, const tpk::mt::Matrix& world, int32_t filterInfo) const;

    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// A map body's record: fixed at the world matrix's placement, the map's
// friction and restitution, no linear damping, the filter info.
void MakeFixedBodyInfo(pal::physics::RigidBodyInfo& info, const tpk::mt::Matrix& world, int32_t filterInfo);

// Groups shapes into lists: below kSingleListLimit shapes one list (nested
// false); from it on, count / kGroupSize + 1 passes of up to kGroupSize
// shapes, each pass that took any making a list, under one top list (nested
// true). With filterInfos, child k of the list of pass r gets
// filterInfos[kGroupSize r + k]. Empty for no shapes.
constexpr uint32_t kSingleListLimit = 66;
constexpr uint32_t kGroupSize = 60;
pal::physics::Ref<pal::physics::Shape> BuildMapListShape(const std::vector<const pal::physics::Shape*>& shapes,
                                                         const int32_t* filterInfos, bool& nested);
// One shape: one body. Several: the list of BuildMapListShape as one body,
// or one body per group list when nested (the first made with Create, the
// others added). False when there are no shapes or no body could be made.
bool CreateBodiesFromShapes(const pal::physics::RigidBodyInfo& info,
                            const std::vector<const pal::physics::Shape*>& shapes, map::RigidBody& body);

}  // namespace map::res
