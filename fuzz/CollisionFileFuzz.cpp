// Loads arbitrary bytes as a collision file; what loads joins a world that
// steps once and answers a ray, so that a file the checks let through cannot
// break the simulation either. With VEXARA_FUZZ_SEED_DIR set, the start
// writes a ragdoll, a map mesh and a height field there as first corpus
// entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/physics/CollisionFile.h"
#include "platform/physics/World.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void WriteSeed(const char* name, const std::vector<uint8_t>& bytes) {
    const char* dir = std::getenv("VEXARA_FUZZ_SEED_DIR");
    if (!dir || bytes.empty()) return;
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    datakit::RagdollSpec ragdoll;
    for (int i = 0; i < 3; ++i) {
        datakit::RagdollBoneSpec bone;
        bone.name = "bone" + std::to_string(i);
        bone.parent = i - 1;
        bone.from[1] = static_cast<float>(i);
        bone.to[1] = static_cast<float>(i + 1);
        ragdoll.bones.push_back(bone);
    }
    WriteSeed("ragdoll.hkt", datakit::WriteRagdollCollisionFile(ragdoll));
    WriteSeed("mesh.hkt", datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(2, 1.0f, 0.0f, 2)));
    datakit::HeightFieldSpec field;
    field.heights = {0, 1, 2, 3};
    field.sampleTable = {5, 6, 7, 8};
    WriteSeed("field.hkt", datakit::WriteHeightFieldCollisionFile(field));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input lives in a buffer of exactly its size so that any overread
    // is caught.
    std::vector<uint8_t> file(data, data + size);
    pal::physics::Ref<pal::physics::CollisionFile> loaded = pal::physics::CollisionFile::Load(file.data(), file.size());
    if (!loaded) return 0;
    pal::physics::Ref<pal::physics::World> world = pal::physics::World::Create(pal::physics::WorldInfo{});
    for (const auto& system : loaded->GetSystems()) {
        for (const auto& body : system.bodies) world->AddEntity(body.Get());
        for (const auto& joint : system.constraints) world->AddConstraint(joint.Get());
    }
    world->Step(1.0f / 60.0f);
    pal::physics::ClosestRayHitCollector ray;
    world->CastRay({{0.0f, 50.0f, 0.0f, 1.0f}, {0.0f, -50.0f, 0.0f, 1.0f}, 0}, ray);
    world->RemoveAll();
    return 0;
}
