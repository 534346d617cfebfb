#pragma once
// Small builders of physics scenes for the physics tests: worlds, bodies and
// the ground meshes and height fields they stand on.
#include <cstdint>
#include <vector>

#include "platform/physics/World.h"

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
// origin at height y; two triangles per quad, wound to face up. Triangle t
// uses material t % materials (word 2: 0x100 + that index).
struct GroundMesh {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint16_t> materialIndices;
    std::vector<MeshMaterial> materials;

    GroundMesh(uint32_t cells, float size, float y, uint32_t materialCount = 0) {
        const float half = static_cast<float>(cells) * size * 0.5f;
        for (uint32_t z = 0; z <= cells; ++z) {
            for (uint32_t x = 0; x <= cells; ++x) {
                vertices.push_back(static_cast<float>(x) * size - half);
                vertices.push_back(y);
                vertices.push_back(static_cast<float>(z) * size - half);
            }
        }
        for (uint32_t z = 0; z < cells; ++z) {
            for (uint32_t x = 0; x < cells; ++x) {
                const uint32_t a = z * (cells + 1) + x;
                const uint32_t c = a + cells + 1;
                for (uint32_t i : {a, c, a + 1, a + 1, c, c + 1}) indices.push_back(i);
            }
        }
        for (uint32_t i = 0; i < materialCount; ++i) {
            MeshMaterial m;
            m.words[2] = 0x100 + i;
            materials.push_back(m);
        }
        for (uint32_t t = 0; materialCount != 0 && t < indices.size() / 3; ++t)
            materialIndices.push_back(static_cast<uint16_t>(t % materialCount));
    }

    MeshSubPartDesc Part() const {
        MeshSubPartDesc d;
        d.vertices = vertices.data();
        d.vertexCount = static_cast<uint32_t>(vertices.size() / 3);
        d.indices = indices.data();
        d.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        if (!materials.empty()) {
            d.materialIndices = materialIndices.data();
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
