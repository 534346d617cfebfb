/*
 * Builds collision shapes on top of Bullet and answers questions about them: bounds, children,
 * triangles, materials and mass. The Create functions check their input, log and return an empty
 * handle when they refuse it, and otherwise fill a ShapeNative with the Bullet shape and the plain
 * data the getters read back. Bullet keeps raw pointers into that record and to the children's
 * shapes, so the record holds the children and its vertex, index and height arrays must not change
 * after creation. Triangles of meshes and height fields are named by packed 32-bit keys, which
 * LeafKeyOf makes from contact indices and GetTriangle decodes.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/os/TraceLine.h"
#include "platform/physics/BulletBridge.h"

namespace pal::physics {

// ---- the transformed convex shape ----

TransformedConvexShape::TransformedConvexShape(const btConvexShape* child, const btTransform& t)
    : m_child(child), m_transform(t) {
    // Bullet picks its algorithms and its inlined support functions by this type. The custom
    // convex value sends it through the virtual functions below; a built-in type would make it
    // read this object as that class.
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
}

btVector3 TransformedConvexShape::localGetSupportingVertex(const btVector3& dir) const {
    // A vector times the basis multiplies by the transpose, which for a rotation is the inverse.
    // The direction thus goes into the child's frame, the child answers there, and the full
    // transform brings the point back.
    return m_transform(m_child->localGetSupportingVertex(dir * m_transform.getBasis()));
}

btVector3 TransformedConvexShape::localGetSupportingVertexWithoutMargin(const btVector3& dir) const {
    return m_transform(m_child->localGetSupportingVertexWithoutMargin(dir * m_transform.getBasis()));
}

void TransformedConvexShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors,
                                                                               btVector3* out, int count) const {
    // Each vector takes the single-vector path, so the batched and single answers cannot differ.
    for (int i = 0; i < count; ++i) out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
}

void TransformedConvexShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    // The order matters: m_transform places the child inside this shape, then t places this shape
    // in the world.
    m_child->getAabb(t * m_transform, aabbMin, aabbMax);
}

// Treats the shape as a solid box filling its bounds in its own frame, so the moments are
// approximate. They are taken about the centre of those bounds, even when m_transform moves the
// child away from the origin.
void TransformedConvexShape::calculateLocalInertia(btScalar mass, btVector3& inertia) const {
    btVector3 lo, hi;
    getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 e = (hi - lo) * 0.5f;
    inertia = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(),
                        e.x() * e.x() + e.y() * e.y()) *
              (mass / 3.0f);
}

// ---- capsules ----

namespace {

// The rotation that carries +Y onto the direction d (unit).
btQuaternion FromYTo(const btVector3& d) {
    const btVector3 y(0, 1, 0);
    const btScalar c = y.dot(d);
    // Near -Y the cross product of the two directions almost vanishes and gives no usable axis. A
    // half turn about X is exact enough there and gives the same answer each time.
    if (c < -0.999999f) return btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    return shortestArcQuat(y, d);
}

btCapsuleShape MakeCapsuleCore(const btVector3& a, const btVector3& b, btScalar radius) {
    // Bullet's capsule height is the distance between the two cap centres, without the caps, so
    // the segment length goes in as it is. Coincident ends give height 0, which is a sphere.
    return btCapsuleShape(radius, (b - a).length());
}

btTransform CapsulePlacement(const btVector3& a, const btVector3& b) {
    const btVector3 axis = b - a;
    const btScalar length = axis.length();
    // Coincident ends have no direction, and dividing by their length would spoil the rotation, so
    // they keep the identity. For a = (0, 0, 0) and b = (0, 2, 0) the turn is also the identity
    // and the origin becomes the midpoint (0, 1, 0).
    const btQuaternion turn =
        length > SIMD_EPSILON ? FromYTo(axis / length) : btQuaternion::getIdentity();
    return btTransform(turn, (a + b) * 0.5f);
}

}  // namespace

// Keeps the same capsule twice: a Bullet capsule along Y with a placement, which answers support
// queries, and a two-sphere form, which answers bounds, inertia and serialization. The arrays
// passed to the second are temporaries that end with this initialiser, so it has to copy them.
PlacedCapsuleShape::PlacedCapsuleShape(const btVector3& a, const btVector3& b, btScalar radius)
    : m_capsule(MakeCapsuleCore(a, b, radius)),
      m_placement(CapsulePlacement(a, b)),
      m_fileForm(std::array<btVector3, 2>{a, b}.data(), std::array<btScalar, 2>{radius, radius}.data(), 2) {
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    // The comparison is exact, so a slightly tilted capsule takes the general path. So does one
    // whose b lies straight below a, because FromYTo gives it a half turn; coincident ends count
    // as upright.
    m_upright = m_placement.getBasis() == btMatrix3x3::getIdentity();
}

btVector3 PlacedCapsuleShape::localGetSupportingVertexWithoutMargin(const btVector3& dir) const {
    // Upright capsules (characters, most limbs) are only moved: the end the
    // direction points to, as the library's capsule picks it (the upper one
    // for a direction too short to tell), without its normalising.
    if (m_upright) {
        const btScalar h = m_capsule.getHalfHeight();
        // With h = 0.5 and the origin at (0, 1, 0), the direction (0, -1, 0) gives (0, 0.5, 0),
        // while a zero or level direction gives the upper end (0, 1.5, 0). The radius is left out
        // because it is the capsule's margin.
        const bool lower = dir.length2() >= btScalar(0.0001) && dir.y() < btScalar(0);
        return m_placement.getOrigin() + btVector3(0, lower ? -h : h, 0);
    }
    return m_placement(m_capsule.localGetSupportingVertexWithoutMargin(dir * m_placement.getBasis()));
}

btVector3 PlacedCapsuleShape::localGetSupportingVertex(const btVector3& dir) const {
    // The basis is the identity here, so turning the direction and the result would change
    // nothing; adding the origin gives what the general path below would.
    if (m_upright) return m_capsule.localGetSupportingVertex(dir) + m_placement.getOrigin();
    return m_placement(m_capsule.localGetSupportingVertex(dir * m_placement.getBasis()));
}

void PlacedCapsuleShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                                           int count) const {
    for (int i = 0; i < count; ++i) out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
}

// The bounds the two-sphere form had, which callers measure bodies by.
void PlacedCapsuleShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    m_fileForm.getAabb(t, aabbMin, aabbMax);
}

void PlacedCapsuleShape::calculateLocalInertia(btScalar mass, btVector3& inertia) const {
    // The inertia comes from the same form as the bounds, so the two describe one body.
    m_fileForm.calculateLocalInertia(mass, inertia);
}

// The buffer size and the written data must come from the same object. Taking one from the capsule
// and the other from the two-sphere form would make the buffer and its contents disagree.
int PlacedCapsuleShape::calculateSerializeBufferSize() const { return m_fileForm.calculateSerializeBufferSize(); }

const char* PlacedCapsuleShape::serialize(void* dataBuffer, btSerializer* serializer) const {
    return m_fileForm.serialize(dataBuffer, serializer);
}

// ---- keys ----

uint32_t MeshKey(const ShapeNative& mesh, int32_t part, int32_t triangle) {
    // Negative indices mean that no triangle is known. Cast to unsigned they would fill the key
    // with ones and could name a wrong triangle.
    if (part < 0 || triangle < 0) return kInvalidShapeKey;
    // The part sits in the top subPartIndexBits and the triangle in the rest. With three parts the
    // field is 3 bits wide and the shift is 29, so part 2, triangle 5 gives 0x40000005. The field
    // is one bit wider than the part numbers need, which keeps the top bit clear.
    return (static_cast<uint32_t>(part) << (32 - mesh.subPartIndexBits)) | static_cast<uint32_t>(triangle);
}

bool SplitMeshKey(const ShapeNative& mesh, uint32_t key, uint32_t& part, uint32_t& triangle) {
    // A set top bit cannot come from MeshKey for a valid part, so such keys are refused. Zero
    // index bits mean this is no built mesh, and the shift below would then be 32, which is
    // undefined for a 32-bit value.
    if (key == kInvalidShapeKey || (key & 0x80000000u) != 0 || mesh.subPartIndexBits == 0) return false;
    const uint32_t shift = 32 - mesh.subPartIndexBits;
    part = shift >= 31 ? 0 : (key & 0x7FFFFFFFu) >> shift;
    // Undoes MeshKey: 0x40000005 with a shift of 29 gives part 2 and triangle 5. Both outputs are
    // written before the range checks, so callers may use them only when the result is true.
    triangle = key & ((1u << shift) - 1u);
    if (part >= mesh.parts.size()) return false;
    return triangle < mesh.parts[part].indices.size() / 3;
}

// Turns the part and index pair of a contact into the key the other methods of the root shape
// accept. What the pair means depends on the root's type, and a pair that does not fit gives
// kInvalidShapeKey.
uint32_t LeafKeyOf(const Shape* root, int32_t part, int32_t index) {
    if (!root) return kInvalidShapeKey;
    const ShapeNative& n = *root->Native();
    switch (root->GetType()) {
        case ShapeType::TriangleMesh:
            return MeshKey(n, part, index);
        case ShapeType::HeightField:
            // Contacts name a cell's triangle as (2 x column + triangle, row).
            if (part < 0 || index < 0) return kInvalidShapeKey;
            // For part 7 and index 4, the column is 7 >> 1 = 3, the triangle is 7 & 1 = 1 and the
            // row is 4.
            return HeightFieldKey(static_cast<uint32_t>(part) >> 1, static_cast<uint32_t>(index),
                                  static_cast<uint32_t>(part) & 1u);
        case ShapeType::List:
        case ShapeType::Compound:
            // A child of a compound comes with part -1 and its position as the index. Children are
            // added to Bullet in the order of n.children, so the position serves as the key
            // unchanged.
            if (part == -1 && index >= 0 && static_cast<size_t>(index) < n.children.size())
                return static_cast<uint32_t>(index);
            return kInvalidShapeKey;
        default:
            return kInvalidShapeKey;
    }
}

// ---- the shape ----

struct ShapeFactory {
    // A new object already carries its creator's reference, so the handle adopts it. The sharing
    // constructor of Ref would add a second one that nobody gives back, and the shape would never
    // be deleted.
    static Ref<Shape> Make(ShapeType type) { return Ref<Shape>::Adopt(new Shape(type)); }
};

Shape::Shape(ShapeType type) : m_type(type), m_native(new ShapeNative) {}

Shape::~Shape() {
    // The library shapes refer to their children's: containers go first.
    m_native->shape.reset();
    m_native->leaf.reset();
    // The children and the vertex and height arrays go here, after the Bullet shapes that point to
    // them.
    delete m_native;
}

// CreateConvexTransformShape casts a child's Bullet shape to btConvexShape on the strength of this
// answer. A type may be listed here only if its creator stores a shape of that class.
bool Shape::IsConvex() const {
    switch (m_type) {
        case ShapeType::Sphere:
        case ShapeType::Cylinder:
        case ShapeType::Triangle:
        case ShapeType::Box:
        case ShapeType::Capsule:
        case ShapeType::ConvexVertices:
        case ShapeType::ConvexTransform:
            return true;
        default:
            return false;
    }
}

void Shape::GetAabb(const Transform& t, float tolerance, Aabb& out) const {
    btVector3 lo, hi;
    m_native->shape->getAabb(ToBt(t), lo, hi);
    // The tolerance is added on every side: a sphere of radius 1 at the origin with tolerance 0.5
    // spans -1.5 to 1.5 on each axis. Bullet's bounds already include the collision margin.
    const btVector3 grow(tolerance, tolerance, tolerance);
    out.min = FromBt(lo - grow);
    out.max = FromBt(hi + grow);
}

// Height fields are left out although GetTriangle accepts their keys, and a ConvexTransform gives
// its child through GetWrappedShape instead. GetChildCount is 0 for both.
bool Shape::IsContainer() const {
    return m_type == ShapeType::Transform || m_type == ShapeType::List || m_type == ShapeType::Compound ||
           m_type == ShapeType::TriangleMesh;
}

uint32_t Shape::GetChildCount() const {
    switch (m_type) {
        case ShapeType::Transform:
        case ShapeType::List:
        case ShapeType::Compound:
            return static_cast<uint32_t>(m_native->children.size());
        case ShapeType::TriangleMesh:
            // The last part's start plus its own triangles is the total: starts {0, 10} with 4
            // triangles in the last part give 14. The empty check guards the calls to back().
            return m_native->partTriangleStart.empty()
                       ? 0
                       : m_native->partTriangleStart.back() +
                             static_cast<uint32_t>(m_native->parts.back().indices.size() / 3);
        default:
            return 0;
    }
}

uint32_t Shape::GetChildKey(uint32_t index) const {
    if (m_type != ShapeType::TriangleMesh) return index < GetChildCount() ? index : kInvalidShapeKey;
    const auto& starts = m_native->partTriangleStart;
    // Finds the first part that starts after index; the part before it holds the triangle. With
    // starts {0, 10}, index 12 falls in part 1 as triangle 2, while a mesh without parts stops at
    // the next line.
    auto it = std::upper_bound(starts.begin(), starts.end(), index);
    if (it == starts.begin()) return kInvalidShapeKey;
    const size_t part = static_cast<size_t>(it - starts.begin()) - 1;
    const uint32_t triangle = index - starts[part];
    // Only an index past the last part can fail here, since every earlier part ends where the next
    // begins.
    if (triangle >= m_native->parts[part].indices.size() / 3) return kInvalidShapeKey;
    return MeshKey(*m_native, static_cast<int32_t>(part), static_cast<int32_t>(triangle));
}

// Stored children belong to this shape and live as long as it does. A mesh triangle is built anew
// on each call and held by the buffer, so its pointer is good only until the buffer is reused or
// destroyed.
const Shape* Shape::GetChild(uint32_t key, ChildShapeBuffer& buffer) const {
    switch (m_type) {
        case ShapeType::Transform:
        case ShapeType::List:
        case ShapeType::Compound:
            return key < m_native->children.size() ? m_native->children[key].Get() : nullptr;
        case ShapeType::TriangleMesh: {
            Vector4 corners[3];
            if (!GetTriangle(key, corners)) return nullptr;
            buffer.held = CreateTriangleShape(corners[0], corners[1], corners[2]);
            return buffer.held.Get();
        }
        default:
            return nullptr;
    }
}

Transform Shape::GetChildTransform(uint32_t key) const {
    if ((m_type == ShapeType::Compound || m_type == ShapeType::Transform) &&
        key < m_native->childTransforms.size()) {
        return m_native->childTransforms[key];
    }
    // List children sit at the list's own origin and mesh triangles are already in mesh
    // coordinates, so both get the identity. An unknown key gets it too and cannot be told apart.
    return Transform{};
}

// The radius is filled in for spheres, capsules and cylinders, and the half extents for boxes.
float Shape::GetRadius() const { return m_native->radius; }
Vector4 Shape::GetHalfExtents() const { return m_native->halfExtents; }

void Shape::GetVertices(Vector4& a, Vector4& b) const {
    a = m_native->vertexA;
    b = m_native->vertexB;
}

namespace {

Vector4 HeightFieldVertex(const ShapeNative& n, uint32_t column, uint32_t row) {
    // Samples are stored row by row: with 4 columns, column 1 of row 2 is sample 1 + 2 x 4 = 9.
    // The height is not scaled here because creation has already multiplied it by scale.y.
    return {static_cast<float>(column) * n.scale.x, n.heights[column + row * n.columns],
            static_cast<float>(row) * n.scale.z, 0.0f};
}

}  // namespace

bool Shape::GetTriangle(uint32_t key, Vector4 out[3]) const {
    const ShapeNative& n = *m_native;
    switch (m_type) {
        case ShapeType::Triangle:
            for (int i = 0; i < 3; ++i) out[i] = n.triangle[i];
            return true;
        case ShapeType::TriangleMesh: {
            uint32_t part = 0;
            uint32_t triangle = 0;
            if (!SplitMeshKey(n, key, part, triangle)) return false;
            const MeshSubPart& p = n.parts[part];
            for (int i = 0; i < 3; ++i) {
                // Vertices are packed as three floats each, so vertex 2 starts at float 6. No
                // range check is needed, since creation refuses an index beyond the part's
                // vertices.
                const size_t v = static_cast<size_t>(p.indices[triangle * 3 + i]) * 3;
                out[i] = {p.vertices[v], p.vertices[v + 1], p.vertices[v + 2], 0.0f};
            }
            return true;
        }
        case ShapeType::HeightField: {
            if (key == kInvalidShapeKey) return false;
            const uint32_t row = key >> 16;
            const uint32_t column = (key >> 1) & 0x7FFFu;
            // A cell needs a sample on both of its sides, so there is one cell fewer than samples
            // each way: 5 columns allow cell columns 0 to 3.
            if (column + 1 >= n.columns || row + 1 >= n.rows) return false;
            const Vector4 c00 = HeightFieldVertex(n, column, row);
            const Vector4 c01 = HeightFieldVertex(n, column, row + 1);
            const Vector4 c10 = HeightFieldVertex(n, column + 1, row);
            const Vector4 c11 = HeightFieldVertex(n, column + 1, row + 1);
            const bool second = (key & 1u) != 0;
            // The flag chooses the diagonal that divides the cell: c00 to c11 when set, c01 to c10
            // otherwise. The same flag goes to Bullet at creation, so these triangles match the
            // ones it collides with. In all four cases the corners are ordered so that a level
            // cell's normal points to +Y.
            if (n.flipSplit) {
                out[0] = c00;
                out[1] = second ? c11 : c01;
                out[2] = second ? c10 : c11;
            } else if (!second) {
                out[0] = c00;
                out[1] = c01;
                out[2] = c10;
            } else {
                out[0] = c10;
                out[1] = c01;
                out[2] = c11;
            }
            return true;
        }
        default:
            return false;
    }
}

const Shape* Shape::GetWrappedShape() const {
    if (m_type != ShapeType::Transform && m_type != ShapeType::ConvexTransform) return nullptr;
    return m_native->children.empty() ? nullptr : m_native->children[0].Get();
}

Transform Shape::GetWrappedTransform() const {
    if (m_type != ShapeType::Transform && m_type != ShapeType::ConvexTransform) return Transform{};
    return m_native->childTransforms.empty() ? Transform{} : m_native->childTransforms[0];
}

uint32_t Shape::GetSubPartCount() const { return static_cast<uint32_t>(m_native->parts.size()); }
uint32_t Shape::GetSubPartIndexBits() const { return m_native->subPartIndexBits; }

const MeshMaterial* Shape::GetMeshMaterial(uint32_t key) const {
    if (m_type != ShapeType::TriangleMesh) return nullptr;
    uint32_t part = 0;
    uint32_t triangle = 0;
    if (!SplitMeshKey(*m_native, key, part, triangle)) return nullptr;
    const MeshSubPart& p = m_native->parts[part];
    if (p.materials.empty()) return nullptr;
    // A part without per-triangle indices uses its first material for all its triangles.
    const uint32_t index = p.materialIndices.empty() ? 0 : p.materialIndices[triangle];
    return index < p.materials.size() ? &p.materials[index] : nullptr;
}

// The material edited is the shape's own copy, so the change shows in everything that shares this
// shape.
MeshMaterial* Shape::EditMeshMaterial(uint32_t key) { return const_cast<MeshMaterial*>(GetMeshMaterial(key)); }

uint32_t Shape::GetChildFilterInfo(uint32_t key) const {
    if (m_type != ShapeType::List || key >= m_native->childFilterInfos.size()) return 0;
    return m_native->childFilterInfos[key];
}

void Shape::SetChildFilterInfo(uint32_t key, uint32_t info) {
    // Calls with another shape type or an unknown key are ignored silently.
    if (m_type != ShapeType::List || key >= m_native->childFilterInfos.size()) return;
    m_native->childFilterInfos[key] = info;
}

uint32_t Shape::GetColumns() const { return m_native->columns; }
uint32_t Shape::GetRows() const { return m_native->rows; }

const uint32_t* Shape::GetSampleTable() const {
    return m_native->sampleTable.empty() ? nullptr : m_native->sampleTable.data();
}

// ---- construction ----

namespace {

bool Finite(const Vector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteTransform(const Transform& t) {
    return Finite(t.translation) && std::isfinite(t.rotation.x) && std::isfinite(t.rotation.y) &&
           std::isfinite(t.rotation.z) && std::isfinite(t.rotation.w);
}

// The smallest number of bits that can tell count values apart: 1 needs 0, 3 and 4 need 2, and 5
// needs 3.
uint32_t BitsFor(uint32_t count) {
    uint32_t bits = 0;
    while (count > 1 && (1u << bits) < count) ++bits;
    return bits;
}

}  // namespace

Ref<Shape> CreateSphereShape(float radius) {
    // Written as a negated comparison so that a radius that is not a number fails it too; the
    // second test catches infinity.
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        Trace("physics: sphere radius %g refused\n", static_cast<double>(radius));
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::Sphere);
    s->Native()->radius = radius;
    s->Native()->shape = std::make_unique<btSphereShape>(radius);
    return s;
}

Ref<Shape> CreateBoxShape(const Vector4& halfExtents) {
    if (!(halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f) || !Finite(halfExtents)) {
        Trace("physics: box half extents %g %g %g refused\n", static_cast<double>(halfExtents.x),
              static_cast<double>(halfExtents.y), static_cast<double>(halfExtents.z));
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::Box);
    s->Native()->halfExtents = {halfExtents.x, halfExtents.y, halfExtents.z, 0.0f};
    auto box = std::make_unique<btBoxShape>(ToBt(halfExtents));
    // The margin is taken from inside the box; small boxes keep a smaller one.
    const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    // A smallest half extent of 0.02 gets a margin of 0.01, which leaves a core of 0.01 on that
    // axis.
    if (smallest < 0.08f) box->setMargin(smallest * 0.5f);
    s->Native()->shape = std::move(box);
    return s;
}

Ref<Shape> CreateCapsuleShape(const Vector4& a, const Vector4& b, float radius) {
    if (!(radius > 0.0f) || !std::isfinite(radius) || !Finite(a) || !Finite(b)) {
        Trace("physics: capsule radius %g refused\n", static_cast<double>(radius));
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::Capsule);
    ShapeNative& n = *s->Native();
    n.radius = radius;
    n.vertexA = {a.x, a.y, a.z, 0.0f};
    n.vertexB = {b.x, b.y, b.z, 0.0f};
    // Equal end points are accepted, since the placement handles a zero length.
    n.shape = std::make_unique<PlacedCapsuleShape>(ToBt(a), ToBt(b), radius);
    return s;
}

Ref<Shape> CreateCylinderShape(const Vector4& a, const Vector4& b, float radius) {
    const btVector3 axis = ToBt(b) - ToBt(a);
    const btScalar length = axis.length();
    // A zero length is refused because the axis has no direction to turn towards. A corner that is
    // not finite shows up in the length, so the points need no test of their own.
    if (!(radius > 0.0f) || !(length > 0.0f) || !std::isfinite(radius) || !std::isfinite(length)) {
        Trace("physics: cylinder radius %g length %g refused\n", static_cast<double>(radius),
              static_cast<double>(length));
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::Cylinder);
    ShapeNative& n = *s->Native();
    n.radius = radius;
    n.vertexA = {a.x, a.y, a.z, 0.0f};
    n.vertexB = {b.x, b.y, b.z, 0.0f};
    auto cylinder = std::make_unique<btCylinderShape>(btVector3(radius, length * 0.5f, radius));
    // Bullet's cylinder stands on Y about its centre, so it is turned onto the axis and moved to
    // the midpoint.
    const btTransform placement(FromYTo(axis / length), (ToBt(a) + ToBt(b)) * 0.5f);
    n.shape = std::make_unique<TransformedConvexShape>(cylinder.get(), placement);
    // The wrapper holds only a raw pointer to the cylinder. Moving the owner does not move the
    // cylinder itself, so that pointer stays good, and the destructor drops the wrapper before the
    // leaf.
    n.leaf = std::move(cylinder);
    return s;
}

Ref<Shape> CreateConvexVerticesShape(const Vector4* points, uint32_t count) {
    if (!points || count == 0) {
        Trace("physics: convex shape without points refused\n");
        return {};
    }
    std::vector<btVector3> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!Finite(points[i])) {
            Trace("physics: convex shape with a point that is not a number refused\n");
            return {};
        }
        list.push_back(ToBt(points[i]));
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::ConvexVertices);
    // The stride steps over the fourth float of each btVector3. The hull copies the points, so the
    // local list may go when this function returns.
    auto hull = std::make_unique<btConvexHullShape>(&list[0][0], static_cast<int>(count), sizeof(btVector3));
    hull->recalcLocalAabb();
    s->Native()->shape = std::move(hull);
    return s;
}

Ref<Shape> CreateTriangleShape(const Vector4& a, const Vector4& b, const Vector4& c) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) {
        Trace("physics: triangle with a corner that is not a number refused\n");
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::Triangle);
    ShapeNative& n = *s->Native();
    n.triangle[0] = {a.x, a.y, a.z, 0.0f};
    n.triangle[1] = {b.x, b.y, b.z, 0.0f};
    n.triangle[2] = {c.x, c.y, c.z, 0.0f};
    n.shape = std::make_unique<btTriangleShape>(ToBt(a), ToBt(b), ToBt(c));
    return s;
}

Ref<Shape> CreateConvexTransformShape(const Shape* child, const Transform& t) {
    if (!child || !child->IsConvex() || !FiniteTransform(t)) {
        Trace("physics: convex transform shape without a convex child refused\n");
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::ConvexTransform);
    ShapeNative& n = *s->Native();
    // The handle keeps the child alive, because the wrapper made below refers to the child's
    // Bullet shape by raw pointer. The cast only drops const so that the reference can be counted.
    n.children.emplace_back(const_cast<Shape*>(child));
    n.childTransforms.push_back(t);
    n.shape = std::make_unique<TransformedConvexShape>(static_cast<const btConvexShape*>(child->Native()->shape.get()),
                                                       ToBt(t));
    return s;
}

namespace {

Ref<Shape> MakeCompound(ShapeType type, const Shape* const* children, const Transform* transforms, uint32_t count) {
    if (!children || count == 0) {
        Trace("physics: container shape without children refused\n");
        return {};
    }
    // All children are checked before anything is built. Missing transforms are allowed and mean
    // the identity for every child.
    for (uint32_t i = 0; i < count; ++i) {
        if (!children[i] || (transforms && !FiniteTransform(transforms[i]))) {
            Trace("physics: container shape child %u missing or misplaced; refused\n", i);
            return {};
        }
    }
    Ref<Shape> s = ShapeFactory::Make(type);
    ShapeNative& n = *s->Native();
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const Transform t = transforms ? transforms[i] : Transform{};
        n.children.emplace_back(const_cast<Shape*>(children[i]));
        n.childTransforms.push_back(t);
        // Bullet gets the child's shape by pointer, and the handle stored just above keeps it
        // alive. The handles, transforms and Bullet children share one order, so one index serves
        // all three.
        compound->addChildShape(ToBt(t), children[i]->Native()->shape.get());
    }
    n.shape = std::move(compound);
    if (type == ShapeType::List) n.childFilterInfos.assign(count, 0);
    return s;
}

}  // namespace

Ref<Shape> CreateTransformShape(const Shape* child, const Transform& t) {
    // A compound with a single child, whose key is therefore 0. A null child is refused by the
    // loop in MakeCompound.
    return MakeCompound(ShapeType::Transform, &child, &t, 1);
}

Ref<Shape> CreateListShape(const Shape* const* children, uint32_t count) {
    return MakeCompound(ShapeType::List, children, nullptr, count);
}

Ref<Shape> CreateCompoundShape(const Shape* const* children, const Transform* transforms, uint32_t count) {
    return MakeCompound(ShapeType::Compound, children, transforms, count);
}

Ref<Shape> CreateTriangleMeshShape(const MeshSubPartDesc* parts, uint32_t partCount) {
    if (!parts || partCount == 0) {
        Trace("physics: triangle mesh without sub-parts refused\n");
        return {};
    }
    // The extra bit keeps the top bit of every key clear. Three parts take 1 + 2 = 3 bits and
    // leave 29 for triangles, so each part must have fewer than 2^29 of them.
    const uint32_t bits = 1 + BitsFor(partCount);
    const uint64_t maxTriangles = uint64_t{1} << (32 - bits);
    Ref<Shape> s = ShapeFactory::Make(ShapeType::TriangleMesh);
    ShapeNative& n = *s->Native();
    n.subPartIndexBits = bits;
    uint32_t running = 0;
    for (uint32_t p = 0; p < partCount; ++p) {
        const MeshSubPartDesc& d = parts[p];
        if (!d.vertices || !d.indices || d.vertexCount == 0 || d.triangleCount == 0 ||
            d.triangleCount >= maxTriangles || d.vertexCount > 0x7FFFFFFFu ||
            (d.materialIndices && (!d.materials || d.materialCount == 0))) {
            Trace("physics: triangle mesh sub-part %u is empty or too large; refused\n", p);
            // Returning here releases the half-filled shape through its handle, so a bad later
            // part leaves nothing behind.
            return {};
        }
        MeshSubPart part;
        part.vertices.assign(d.vertices, d.vertices + size_t{d.vertexCount} * 3);
        for (float v : part.vertices) {
            if (!std::isfinite(v)) {
                Trace("physics: triangle mesh sub-part %u has a vertex that is not a number; refused\n", p);
                return {};
            }
        }
        part.indices.resize(size_t{d.triangleCount} * 3);
        for (size_t i = 0; i < part.indices.size(); ++i) {
            // Neither GetTriangle nor Bullet checks indices when reading vertices, so a bad one
            // must stop here. The vertex limit tested above also makes the cast to int32_t below
            // fit.
            if (d.indices[i] >= d.vertexCount) {
                Trace("physics: triangle mesh sub-part %u index %u beyond %u vertices; refused\n", p, d.indices[i],
                      d.vertexCount);
                return {};
            }
            part.indices[i] = static_cast<int32_t>(d.indices[i]);
        }
        if (d.materials) part.materials.assign(d.materials, d.materials + d.materialCount);
        if (d.materialIndices) {
            part.materialIndices.assign(d.materialIndices, d.materialIndices + d.triangleCount);
            for (uint16_t m : part.materialIndices) {
                if (m >= d.materialCount) {
                    Trace("physics: triangle mesh sub-part %u material %u beyond %u; refused\n", p, m,
                          d.materialCount);
                    return {};
                }
            }
        }
        // Records how many triangles come before this part, which GetChildKey searches to turn a
        // running index into a key.
        n.partTriangleStart.push_back(running);
        running += d.triangleCount;
        n.parts.push_back(std::move(part));
    }
    n.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
    // Runs only after all parts are stored, because Bullet keeps the addresses taken here instead
    // of copying the data. The vectors must not be resized afterwards.
    for (MeshSubPart& part : n.parts) {
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>(part.indices.size() / 3);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(part.indices.data());
        mesh.m_triangleIndexStride = 3 * sizeof(int32_t);
        mesh.m_numVertices = static_cast<int>(part.vertices.size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(part.vertices.data());
        mesh.m_vertexStride = 3 * sizeof(float);
        mesh.m_indexType = PHY_INTEGER;
        mesh.m_vertexType = PHY_FLOAT;
        n.meshInterface->addIndexedMesh(mesh, PHY_INTEGER);
    }
    // The last argument builds the search tree now, from the vertices as they stand, so the mesh
    // interface has to be complete before this line.
    n.shape = std::make_unique<btBvhTriangleMeshShape>(n.meshInterface.get(), true, true);
    return s;
}

Ref<Shape> CreateHeightFieldShape(const HeightFieldDesc& desc) {
    // The limits count cells, and a field has one sample more than cells each way, hence the + 1.
    // At least two samples each way are needed for one cell.
    if (!desc.heights || desc.columns < 2 || desc.rows < 2 || desc.columns > kMaxHeightFieldColumns + 1 ||
        desc.rows > kMaxHeightFieldRows + 1 || !(desc.scale.x > 0.0f) || !(desc.scale.z > 0.0f) ||
        !std::isfinite(desc.scale.y)) {
        Trace("physics: height field of %u x %u samples refused\n", desc.columns, desc.rows);
        return {};
    }
    Ref<Shape> s = ShapeFactory::Make(ShapeType::HeightField);
    ShapeNative& n = *s->Native();
    n.columns = desc.columns;
    n.rows = desc.rows;
    n.scale = desc.scale;
    n.flipSplit = desc.flipSplit;
    const size_t samples = size_t{desc.columns} * desc.rows;
    n.heights.resize(samples);
    float lo = 0.0f;
    float hi = 0.0f;
    for (size_t i = 0; i < samples; ++i) {
        const float h = desc.heights[i] * desc.scale.y;
        if (!std::isfinite(h)) {
            Trace("physics: height field sample %zu is not a number; refused\n", i);
            return {};
        }
        n.heights[i] = h;
        // The first sample sets both ends. Starting from 0 would stretch the range of a field that
        // runs from 5 to 8 down to 0 and shift the centre computed below.
        lo = i == 0 ? h : std::min(lo, h);
        hi = i == 0 ? h : std::max(hi, h);
    }
    if (desc.sampleTable) n.sampleTable.assign(desc.sampleTable, desc.sampleTable + samples);
    // A level field would have no thickness, so its range is widened a little: heights of 0
    // throughout give 0 to 0.001.
    if (hi - lo < 1e-3f) hi = lo + 1e-3f;
    auto field = std::make_unique<btHeightfieldTerrainShape>(static_cast<int>(desc.columns), static_cast<int>(desc.rows),
                                                             n.heights.data(), btScalar(lo), btScalar(hi), 1,
                                                             desc.flipSplit);
    // The y scale stays 1 because the stored heights are already scaled; passing scale.y would
    // apply it twice.
    field->setLocalScaling(btVector3(desc.scale.x, 1.0f, desc.scale.z));
    // The library centres a height field on its bounds; ours starts at its
    // first sample.
    n.leafOffset = btTransform(btQuaternion::getIdentity(),
                               btVector3(static_cast<float>(desc.columns - 1) * 0.5f * desc.scale.x, (lo + hi) * 0.5f,
                                         static_cast<float>(desc.rows - 1) * 0.5f * desc.scale.z));
    auto compound = std::make_unique<btCompoundShape>(false, 1);
    // Puts sample (0, 0) at the local x and z origin and keeps the heights as stored. For 5
    // columns at x scale 2 and heights from 0 to 10, the shift is 4 in x and 5 in y.
    compound->addChildShape(n.leafOffset, field.get());
    n.leaf = std::move(field);
    n.shape = std::move(compound);
    return s;
}

// ---- mass ----

void ComputeBoxMassProperties(const Vector4& h, float mass, MassProperties& out) {
    out.mass = mass;
    out.volume = 8.0f * h.x * h.y * h.z;
    out.centerOfMass = {0.0f, 0.0f, 0.0f, 0.0f};
    // The arguments are half extents, so the usual twelfth of the mass becomes a third. For h =
    // (1, 2, 3) and mass 3, k is 1, the moments are 13, 10 and 5, and the volume is 48.
    const float k = mass / 3.0f;
    out.inertiaDiagonal = {k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y),
                           0.0f};
}

void ComputeSphereMassProperties(float radius, float mass, MassProperties& out) {
    out.mass = mass;
    out.volume = 4.0f / 3.0f * SIMD_PI * radius * radius * radius;
    out.centerOfMass = {0.0f, 0.0f, 0.0f, 0.0f};
    // A solid sphere has two fifths of mass times radius squared about any axis: radius 2 and mass
    // 5 give 8.
    const float i = 0.4f * mass * radius * radius;
    out.inertiaDiagonal = {i, i, i, 0.0f};
}

// Uses the box around the shape in place of its true form, so volume and inertia are estimates. A
// sphere of radius 1 and mass 3 gets moments of 2 here, against 1.2 from
// ComputeSphereMassProperties.
void ComputeShapeMassProperties(const Shape& shape, float mass, MassProperties& out) {
    Aabb box;
    shape.GetAabb(Transform{}, 0.0f, box);
    const Vector4 h{(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f,
                    0.0f};
    ComputeBoxMassProperties(h, mass, out);
    // Must follow the box call, which sets the centre to zero. The moments are about this centre,
    // not about the shape's origin.
    out.centerOfMass = {(box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f,
                        (box.max.z + box.min.z) * 0.5f, 0.0f};
}

}  // namespace pal::physics
