/*
 * Turns plain specs into physics shapes, wraps the shapes in rigid bodies and hands those to
 * Write, which serialises them through WriteCollisionFile. A shape, body or joint that cannot be
 * created ends its writer at once with an empty vector. The mesh and height-field writers share
 * FixedAt for their single motionless body, while the ragdoll writer fills in moving bodies and
 * joins them. FlatGridMesh writes nothing itself; it makes a spec to pass to
 * WriteMapMeshCollisionFile.
 */
#include "tools/datakit/physics/CollisionFileWriter.h"

#include <cmath>

#include "platform/physics/CollisionFile.h"

namespace datakit {

namespace {

using namespace pal::physics;

// The info holds a bare shape pointer, so the caller's Ref must stay alive until RigidBody::Create
// has read it. Fields not set here keep the defaults of RigidBodyInfo.
RigidBodyInfo FixedAt(const Shape* shape, const float position[3], uint32_t filter) {
    RigidBodyInfo info;
    info.m_shape = shape;
    info.m_motionType = MotionType::Fixed;
    info.m_position[0] = position[0];
    info.m_position[1] = position[1];
    info.m_position[2] = position[2];
    info.m_collisionFilterInfo = filter;
    return info;
}

// The pointer lists borrow from the Refs, which the caller keeps alive for the whole call, and
// they keep the order of the input.
std::vector<uint8_t> Write(const std::vector<Ref<RigidBody>>& bodies, const std::vector<Ref<Constraint>>& constraints) {
    std::vector<const RigidBody*> b;
    for (const auto& body : bodies) b.push_back(body.Get());
    std::vector<const Constraint*> c;
    for (const auto& constraint : constraints) c.push_back(constraint.Get());
    std::vector<uint8_t> out;
    // Clearing on failure keeps the rule that an empty result means no file, whatever the layer
    // had put into the buffer by then.
    if (!WriteCollisionFile(b, c, out)) out.clear();
    return out;
}

}  // namespace

// Works in two passes because a joint needs both of its bodies: all bodies are made first, so a
// bone may name a parent that comes later in the list. Each bone adds exactly one body or ends the
// function, which keeps bodies[i] matched to spec.bones[i].
std::vector<uint8_t> WriteRagdollCollisionFile(const RagdollSpec& spec) {
    std::vector<Ref<RigidBody>> bodies;
    std::vector<Ref<Constraint>> constraints;
    for (const RagdollBoneSpec& bone : spec.bones) {
        // The capsule runs along the bone in the body's own frame, which sits
        // at the bone's middle.
        const float mid[3] = {(bone.from[0] + bone.to[0]) * 0.5f, (bone.from[1] + bone.to[1]) * 0.5f,
                              (bone.from[2] + bone.to[2]) * 0.5f};
        // A bone from (0,1,0) to (0,3,0) has its middle at (0,2,0), so the capsule's ends become
        // (0,-1,0) and (0,1,0). Setting the body's position to that middle below puts them back in
        // place.
        const Vector4 a{bone.from[0] - mid[0], bone.from[1] - mid[1], bone.from[2] - mid[2], 0.0f};
        const Vector4 b{bone.to[0] - mid[0], bone.to[1] - mid[1], bone.to[2] - mid[2], 0.0f};
        Ref<Shape> capsule = CreateCapsuleShape(a, b, bone.radius);
        if (!capsule) return {};
        RigidBodyInfo info;
        info.m_shape = capsule.Get();
        info.m_motionType = MotionType::BoxInertia;
        info.m_mass = bone.mass;
        // The inertia is worked out from this same capsule and mass; only its diagonal goes into
        // the info.
        MassProperties mass;
        ComputeShapeMassProperties(*capsule, bone.mass, mass);
        info.m_inertia[0] = mass.inertiaDiagonal.x;
        info.m_inertia[1] = mass.inertiaDiagonal.y;
        info.m_inertia[2] = mass.inertiaDiagonal.z;
        for (int i = 0; i < 3; ++i) info.m_position[i] = mid[i];
        info.m_collisionFilterInfo = bone.filterWord;
        info.m_contactPointCallbackDelay = bone.contactPointCallbackDelay;
        Ref<RigidBody> body = RigidBody::Create(info);
        if (!body) return {};
        body->SetName(bone.name);
        bodies.push_back(body);
    }
    for (size_t i = 0; i < spec.bones.size(); ++i) {
        const RagdollBoneSpec& bone = spec.bones[i];
        // A negative parent marks a root, which gets a body but no joint. This must come before
        // the range test, whose cast to size_t would turn -1 into a huge index and reject the
        // ragdoll.
        if (bone.parent < 0) continue;
        if (static_cast<size_t>(bone.parent) >= bodies.size()) return {};
        // Unlike the capsule's ends, pivot and axis are in the ragdoll's frame. A w of 1 marks the
        // pivot as a point, a w of 0 the axis as a direction.
        const Vector4 pivot{bone.from[0], bone.from[1], bone.from[2], 1.0f};
        const Vector4 axis{bone.to[0] - bone.from[0], bone.to[1] - bone.from[1], bone.to[2] - bone.from[2], 0.0f};
        Ref<Constraint> joint = Constraint::CreateRagdoll(bodies[static_cast<size_t>(bone.parent)].Get(), bodies[i].Get(),
                                                          pivot, axis, bone.coneAngle, -bone.twist, bone.twist);
        if (!joint) return {};
        joint->SetName("joint_" + bone.name);
        constraints.push_back(joint);
    }
    return Write(bodies, constraints);
}

std::vector<uint8_t> WriteMapMeshCollisionFile(const MapMeshSpec& spec) {
    std::vector<MeshMaterial> materials(spec.materialValues.size());
    for (size_t i = 0; i < materials.size(); ++i) materials[i].words[2] = spec.materialValues[i];
    // The description only points into the spec's vectors and the local materials, so these must
    // stay unchanged until the shape is created. Dividing by three drops an incomplete last
    // triple: ten floats count as three vertices.
    MeshSubPartDesc part;
    part.vertices = spec.vertices.data();
    part.vertexCount = static_cast<uint32_t>(spec.vertices.size() / 3);
    part.indices = spec.indices.data();
    part.triangleCount = static_cast<uint32_t>(spec.indices.size() / 3);
    // Without material values the material fields keep their defaults, and any materialIndices in
    // the spec are ignored.
    if (!materials.empty()) {
        part.materials = materials.data();
        part.materialCount = static_cast<uint32_t>(materials.size());
        part.materialIndices = spec.materialIndices.empty() ? nullptr : spec.materialIndices.data();
    }
    Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
    if (!mesh) return {};
    Ref<RigidBody> body = RigidBody::Create(FixedAt(mesh.Get(), spec.position, spec.filterWord));
    if (!body) return {};
    body->SetName(spec.name);
    return Write({body}, {});
}

std::vector<uint8_t> WriteHeightFieldCollisionFile(const HeightFieldSpec& spec) {
    HeightFieldDesc desc;
    desc.columns = spec.columns;
    desc.rows = spec.rows;
    // Heights are passed on only when their count matches the grid, for example 6 for 3 columns by
    // 2 rows; otherwise the layer gets a null pointer instead of an array of the wrong length.
    // Widening to size_t first keeps the product from wrapping at 32 bits where size_t is 64 bits
    // wide.
    desc.heights = spec.heights.size() == size_t{spec.columns} * spec.rows ? spec.heights.data() : nullptr;
    desc.scale = {spec.scale[0], spec.scale[1], spec.scale[2], 0.0f};
    desc.flipSplit = spec.flipSplit;
    desc.sampleTable = spec.sampleTable.empty() ? nullptr : spec.sampleTable.data();
    Ref<Shape> field = CreateHeightFieldShape(desc);
    if (!field) return {};
    Ref<RigidBody> body = RigidBody::Create(FixedAt(field.Get(), spec.position, spec.filterWord));
    if (!body) return {};
    body->SetName(spec.name);
    return Write({body}, {});
}

MapMeshSpec FlatGridMesh(uint32_t cells, float size, float y, uint32_t materialCount) {
    MapMeshSpec spec;
    // Two cells of size 10 give a half of 10, so the vertices stand at -10, 0 and 10 on both axes,
    // nine in all.
    const float half = static_cast<float>(cells) * size * 0.5f;
    for (uint32_t z = 0; z <= cells; ++z) {
        for (uint32_t x = 0; x <= cells; ++x) {
            spec.vertices.push_back(static_cast<float>(x) * size - half);
            spec.vertices.push_back(y);
            spec.vertices.push_back(static_cast<float>(z) * size - half);
        }
    }
    for (uint32_t z = 0; z < cells; ++z) {
        for (uint32_t x = 0; x < cells; ++x) {
            // A row holds cells + 1 vertices, so c is the vertex one row further along z from a.
            // With two cells, the quad at x = 1, z = 1 has a = 4 and c = 7 and gives the triangles
            // 4,7,5 and 5,7,8. Going from a to c before a + 1 is what turns the faces towards +y.
            const uint32_t a = z * (cells + 1) + x;
            const uint32_t c = a + cells + 1;
            for (uint32_t i : {a, c, a + 1, a + 1, c, c + 1}) spec.indices.push_back(i);
        }
    }
    for (uint32_t i = 0; i < materialCount; ++i) spec.materialValues.push_back(0x100 + i);
    // The count is tested first because the modulo below would divide by zero; with no materials
    // both material lists stay empty.
    for (uint32_t t = 0; materialCount != 0 && t < spec.indices.size() / 3; ++t)
        spec.materialIndices.push_back(static_cast<uint16_t>(t % materialCount));
    return spec;
}

}  // namespace datakit
