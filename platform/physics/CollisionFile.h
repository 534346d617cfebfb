#pragma once
// Collision files: named rigid bodies with their shapes, masses and filter
// words, the constraints between them, triangle meshes with their 16-byte
// per-triangle materials, and height fields. The file is the physics
// library's own serialised form, followed by one chunk of ours for what
// that form does not carry (docs/collision-files.md).
//
// Loading checks every size and reference before the library's parser sees
// the bytes (that parser trusts its input) and refuses a file that breaks
// any rule with one trace line. Loaded objects are new objects of this
// layer, outside any world; the file object owns one reference to each.
// Load and Write may run on any thread; callers serialise loads (the
// library's parser keeps process-wide state). Counted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/physics/Body.h"

namespace pal::physics {

// One simulated system of a file: the bodies and constraints that belong
// together (a ragdoll, a map part).
struct PhysicsSystemData {
    std::vector<Ref<RigidBody>> bodies;
    std::vector<Ref<Constraint>> constraints;

    // The first body of that name, null when none has it.
    RigidBody* FindBody(const std::string& name) const;
    Constraint* FindConstraint(const std::string& name) const;
};

class CollisionFile final : public ReferencedObject {
public:
    // Null, with a trace line naming the broken rule, when the bytes are not
    // a collision file this layer wrote.
    static Ref<CollisionFile> Load(const void* data, size_t size);

    // The file's physics data: its systems (the files we write hold one).
    const std::vector<PhysicsSystemData>& GetSystems() const { return m_systems; }
    const PhysicsSystemData* GetFirstSystem() const { return m_systems.empty() ? nullptr : &m_systems[0]; }

private:
    friend struct CollisionFileAccess;
    CollisionFile() = default;
    ~CollisionFile() override = default;
    std::vector<PhysicsSystemData> m_systems;
};

// Writes the bodies (with their shapes) and constraints as one system.
// Bodies keep their names, transforms, masses, materials, filter words,
// motion and quality types, gravity factors and contact-point delays;
// constraints their names, bodies and frames. Shapes a file cannot hold
// (convex transforms, cylinders, lone triangles, height fields inside
// containers) and constraints to bodies not written are refused: false with
// a trace line, out untouched.
bool WriteCollisionFile(const std::vector<const RigidBody*>& bodies, const std::vector<const Constraint*>& constraints,
                        std::vector<uint8_t>& out);

}  // namespace pal::physics
