#pragma once
// Small builders of physics scenes for the physics tests: worlds, bodies and
// the ground meshes and height fields they stand on.
#include <cstdint>
#include <vector>

#include "platform/physics/World.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace physicstest {

using namespace pal::physics;

inline Ref<World> MakeWorld(float gravityY = -14.7f) {
    WorldInfo info;
    info.gravity = {0.0f, gravityY, 0.0f, 0.0f};
    return World::Create(info);
}

inline Ref<RigidBody> MakeBody(const Shape* shape, MotionType motion, const Vector4& position, float mass = 1.0f,
                               uint32_t filter = 0) {
    RigidBodyInfo info;
    info.m_shape = shape;
    info.m_motionType = motion;
    info.m_position[0] = position.x;
    info.m_position[1] = position.y;
    info.m_position[2] = position.z;
    info.m_mass = mass;
    info.m_collisionFilterInfo = filter;
    MassProperties mass_;
    ComputeShapeMassProperties(*shape, mass, mass_);
    info.m_inertia[0] = mass_.inertiaDiagonal.x;
    info.m_inertia[1] = mass_.inertiaDiagonal.y;
    info.m_inertia[2] = mass_.inertiaDiagonal.z;
    return RigidBody::Create(info);
}

// A flat square of cells x cells quads of the given size centred on the
// origin at height y, made by the data kit's grid; triangle t uses material
// t % materialCount, whose word at byte 8 is 0x100 + that index.
struct GroundMesh {
    datakit::MapMeshSpec spec;
    std::vector<MeshMaterial> materials;

    GroundMesh(uint32_t cells, float size, float y, uint32_t materialCount = 0)
        : spec(datakit::FlatGridMesh(cells, size, y, materialCount)) {
        for (uint32_t value : spec.materialValues) {
            MeshMaterial m;
            m.words[2] = value;
            materials.push_back(m);
        }
    }

    MeshSubPartDesc Part() const {
        MeshSubPartDesc d;
        d.vertices = spec.vertices.data();
        d.vertexCount = static_cast<uint32_t>(spec.vertices.size() / 3);
        d.indices = spec.indices.data();
        d.triangleCount = static_cast<uint32_t>(spec.indices.size() / 3);
        if (!materials.empty()) {
            d.materialIndices = spec.materialIndices.data();
            d.materials = materials.data();
            d.materialCount = static_cast<uint32_t>(materials.size());
        }
        return d;
    }

    Ref<pal::physics::Shape> Build() const {
        const MeshSubPartDesc d = Part();
        return CreateTriangleMeshShape(&d, 1);
    }
};

}  // namespace physicstest
