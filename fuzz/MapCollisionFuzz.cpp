// Loads arbitrary bytes as a map's collision file into a collision table
// (reading, layer marking, filing by model), then builds every model's
// bodies from its holder at a placement, so that whatever the checks let
// through is walked and built the way a map load does. With
// VEXARA_FUZZ_SEED_DIR set, the start writes a map collision file of boxes,
// a marked list, a hull and a mesh there.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/math/Matrix.h"
#include "fuzz/SeedFiles.h"
#include "map/physics/RigidBody.h"
#include "map/resource/Holder_Collision.h"
#include "map/resource/MapCollisionTable.h"
#include "tools/datakit/physics/MapCollisionWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using datakit::CollisionBox;
    datakit::MapCollisionModelSpec house{u"house", {}};
    house.bodies.push_back({u"walls", "", {CollisionBox(4, 3, 5, 0, 0, 0)}, 13});
    house.bodies.push_back({u"roof", "", {CollisionBox(4, 1, 5, 0, 3, 0, 0x100), CollisionBox(1, 1, 1, 0, 5, 0)}, 13});
    datakit::MapCollisionShapeSpec hull;
    hull.kind = datakit::MapCollisionShapeSpec::Kind::Hull;
    hull.points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    hull.userData = 0x200;
    datakit::MapCollisionShapeSpec mesh;
    mesh.kind = datakit::MapCollisionShapeSpec::Kind::Mesh;
    mesh.points = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    mesh.indices = {0, 2, 1, 1, 2, 3};
    mesh.materialIndices = {0, 1};
    mesh.materialUserData = {0x1, 0x100};
    datakit::MapCollisionModelSpec rock{u"rock", {{u"", "", {hull}, 13}, {u"floor", "", {mesh}, 15}}};
    fuzzseeds::WriteSeed("map.hkt", datakit::WriteMapModelCollisionFile({house, rock}));
    // One model alone (a mesh of several materials), and a model whose body
    // has no shapes beside one with a named hull.
    fuzzseeds::WriteSeed("rock.hkt", datakit::WriteMapModelCollisionFile({rock}));
    datakit::MapCollisionModelSpec empty{u"empty", {{u"nothing", "", {}, 13}, {u"hull", "", {hull}, 14}}};
    fuzzseeds::WriteSeed("empty_body.hkt", datakit::WriteMapModelCollisionFile({empty, house}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input lives in a buffer of exactly its size so that any overread
    // is caught.
    std::vector<uint8_t> file(data, data + size);
    map::MapCollisionTable table;
    if (!table.LoadHkt(file.data(), file.size())) return 0;
    for (const auto& [key, bodies] : table.Entries()) {
        map::res::Holder_Collision holder(bodies);
        map::RigidBody body;
        holder.CreateBodies(body, tpk::mt::kIdentityMatrix, 13);
        body.GetHalfExtentProduct();
    }
    return 0;
}
