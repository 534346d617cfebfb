#pragma once
// Collision shapes of the physics layer. A shape is immutable once made and
// may be shared by any number of bodies, phantoms and queries on any thread;
// it is counted (PhysicsTypes.h). Containers (lists, compounds, transform
// shapes, triangle meshes) name their children by 32-bit shape keys, so that
// a hit can be traced down to the leaf it struck. Units: world units.
#include <cstdint>

#include "platform/physics/PhysicsTypes.h"

namespace pal::physics {

struct ShapeNative;

enum class ShapeType : int32_t {
    Sphere,
    Cylinder,
    Triangle,
    Box,
    Capsule,
    ConvexVertices,
    ConvexTransform,  // a convex child placed by a transform; itself convex
    Transform,        // any child placed by a transform; a container with key 0
    List,             // children at the list's origin; key = child index
    Compound,         // children each with a transform; key = child index
    TriangleMesh,     // sub-parts of indexed triangles with per-triangle materials
    HeightField,      // a grid of height samples, two triangles per cell
};

// The key that names no child.
constexpr uint32_t kInvalidShapeKey = 0xFFFFFFFFu;

// One 16-byte material of a triangle mesh: word 0 is the collision filter
// info of the triangles that use it; words 2 and 3 are the 64-bit user data
// of the modelling tool, whose low word (byte 8) is the value the hit queries
// answer for such a triangle.
struct MeshMaterial {
    uint32_t words[4] = {0, 0, 0, 0};
};
static_assert(sizeof(MeshMaterial) == 16);

// One sub-part of a triangle mesh as given to CreateTriangleMeshShape; the
// shape copies everything. vertices: x, y, z per vertex; indices: three per
// triangle; materialIndices: one per triangle (null: material 0 for all).
struct MeshSubPartDesc {
    const float* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    uint32_t triangleCount = 0;
    const uint16_t* materialIndices = nullptr;
    const MeshMaterial* materials = nullptr;
    uint32_t materialCount = 0;
};

// A height field: columns along x, rows along z, sample (column, row) at
// (column x scale.x, height x scale.y, row x scale.z) in the shape's frame.
// heights and the optional per-sample table hold columns x rows entries,
// index column + row x columns. flipSplit cuts each cell along the other
// diagonal.
struct HeightFieldDesc {
    uint32_t columns = 0;
    uint32_t rows = 0;
    const float* heights = nullptr;
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    bool flipSplit = false;
    const uint32_t* sampleTable = nullptr;
};

// Height-field keys: ((row) << 16) | (column << 1) | triangle of the cell.
constexpr uint32_t kMaxHeightFieldColumns = 0x7FFF;
constexpr uint32_t kMaxHeightFieldRows = 0xFFFF;
inline uint32_t HeightFieldKey(uint32_t column, uint32_t row, uint32_t triangle) {
    return (row << 16) | ((column & 0x7FFFu) << 1) | (triangle & 1u);
}

class Shape;

// Storage for a child that a container builds on demand (a triangle of a
// mesh). The child lives until the buffer is reused or destroyed.
class ChildShapeBuffer {
public:
    ChildShapeBuffer() = default;
    ChildShapeBuffer(const ChildShapeBuffer&) = delete;
    ChildShapeBuffer& operator=(const ChildShapeBuffer&) = delete;
    Ref<Shape> held;
};

class Shape : public ReferencedObject {
public:
    ShapeType GetType() const { return m_type; }
    // A value the owner stores on the shape (the hit queries read it).
    uint32_t GetUserData() const { return m_userData; }
    void SetUserData(uint32_t value) { m_userData = value; }
    bool IsConvex() const;

    // The shape's bounds placed by t, grown by tolerance on every side.
    void GetAabb(const Transform& t, float tolerance, Aabb& out) const;

    // Containers: Transform, List, Compound, TriangleMesh.
    bool IsContainer() const;
    // The number of keys: children, or triangles over all sub-parts.
    uint32_t GetChildCount() const;
    // The key of the i-th child (i below GetChildCount).
    uint32_t GetChildKey(uint32_t index) const;
    // The child a key names, null for an invalid key or a leaf. A mesh's
    // triangle is built into buffer.
    const Shape* GetChild(uint32_t key, ChildShapeBuffer& buffer) const;
    // Where a container places a child (identity for lists and meshes).
    Transform GetChildTransform(uint32_t key) const;

    // Primitive data; each answers zeros for another type.
    float GetRadius() const;              // sphere, capsule, cylinder
    Vector4 GetHalfExtents() const;       // box
    void GetVertices(Vector4& a, Vector4& b) const;  // capsule, cylinder
    // A triangle's corners: of a Triangle, or of the mesh or height-field
    // triangle a key names. False when there is none.
    bool GetTriangle(uint32_t key, Vector4 out[3]) const;
    // The child and transform of a ConvexTransform or Transform shape.
    const Shape* GetWrappedShape() const;
    Transform GetWrappedTransform() const;

    // Triangle meshes.
    uint32_t GetSubPartCount() const;
    // Bits of a key that hold the sub-part, the top (shapes) bit included.
    uint32_t GetSubPartIndexBits() const;
    // The 16-byte material of a mesh triangle's key; null when none.
    const MeshMaterial* GetMeshMaterial(uint32_t key) const;
    // The same material for its owner to mark while it prepares the shape,
    // before any other thread or body shares it.
    MeshMaterial* EditMeshMaterial(uint32_t key);

    // Lists: the collision filter info of a child (0 when the list is made;
    // 0 for another type or a key past the children). Set while the shape is
    // prepared, before it is shared; a key past the children changes nothing.
    uint32_t GetChildFilterInfo(uint32_t key) const;
    void SetChildFilterInfo(uint32_t key, uint32_t info);

    // Height fields.
    uint32_t GetColumns() const;
    uint32_t GetRows() const;
    // The per-sample table (columns x rows entries), null when there is none.
    const uint32_t* GetSampleTable() const;

    ShapeNative* Native() const { return m_native; }

protected:
    friend struct ShapeFactory;
    explicit Shape(ShapeType type);
    ~Shape() override;

    ShapeType m_type;
    uint32_t m_userData = 0;
    ShapeNative* m_native = nullptr;
};

// Shape construction. Every function returns a new shape with one reference
// (the caller's), or an empty handle with a trace line for a description it
// cannot build (no vertices, a zero radius, out-of-range indices...).
Ref<Shape> CreateSphereShape(float radius);
Ref<Shape> CreateBoxShape(const Vector4& halfExtents);
// Segment a-b swept by the radius; a == b gives a sphere-like capsule.
Ref<Shape> CreateCapsuleShape(const Vector4& a, const Vector4& b, float radius);
Ref<Shape> CreateCylinderShape(const Vector4& a, const Vector4& b, float radius);
// The convex hull of the points (x, y, z of each).
Ref<Shape> CreateConvexVerticesShape(const Vector4* points, uint32_t count);
Ref<Shape> CreateTriangleShape(const Vector4& a, const Vector4& b, const Vector4& c);
// child must be convex.
Ref<Shape> CreateConvexTransformShape(const Shape* child, const Transform& t);
Ref<Shape> CreateTransformShape(const Shape* child, const Transform& t);
Ref<Shape> CreateListShape(const Shape* const* children, uint32_t count);
Ref<Shape> CreateCompoundShape(const Shape* const* children, const Transform* transforms, uint32_t count);
Ref<Shape> CreateTriangleMeshShape(const MeshSubPartDesc* parts, uint32_t partCount);
Ref<Shape> CreateHeightFieldShape(const HeightFieldDesc& desc);

// Mass properties of solid bodies of the given mass (inertia about the centre
// of mass, in the body's frame).
struct MassProperties {
    float mass = 0.0f;
    float volume = 0.0f;
    Vector4 centerOfMass;
    Vector4 inertiaDiagonal;  // the principal moments (x, y, z)
};
void ComputeBoxMassProperties(const Vector4& halfExtents, float mass, MassProperties& out);
void ComputeSphereMassProperties(float radius, float mass, MassProperties& out);
// Any convex shape: the moments of its bounding box.
void ComputeShapeMassProperties(const Shape& shape, float mass, MassProperties& out);

}  // namespace pal::physics
