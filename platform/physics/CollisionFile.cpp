/*
 * Stores rigid bodies, their shapes and the constraints between them as Bullet's own serialised
 * data followed by a second chunk for what that form leaves out, and loads such data back. Loading
 * runs in a fixed order: the validator walks the Bullet part and finds where it ends, the second
 * chunk is read from there, the importer builds native objects, and the converter makes this
 * engine's shapes and bodies from them before the constraints are rebuilt. Writing goes the
 * opposite way and lays out its records in the order the reader expects. The two parts are tied
 * together by position and name: body records by index, shape records by pre-order, meshes by a
 * generated name.
 */
#include "platform/os/TraceLine.h"
#include "platform/physics/CollisionFile.h"

#include <BulletWorldImporter/btBulletWorldImporter.h>
#include <LinearMath/btSerializer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/physics/BulletBridge.h"

namespace pal::physics {

// ---- access to the objects this file builds ----

struct CollisionFileAccess {
    static Ref<CollisionFile> Make() { return Ref<CollisionFile>::Adopt(new CollisionFile); }
    static std::vector<PhysicsSystemData>& Systems(CollisionFile& file) { return file.m_systems; }
};

// Linear search in list order, so the first of several bodies with one name wins, and an empty
// name finds the first unnamed body. The result is borrowed from the reference held in bodies;
// null means no match.
RigidBody* PhysicsSystemData::FindBody(const std::string& name) const {
    for (const Ref<RigidBody>& body : bodies)
        if (body->GetName() == name) return body.Get();
    return nullptr;
}

// Same rules as FindBody: first match wins, and the pointer is borrowed from the constraints list.
Constraint* PhysicsSystemData::FindConstraint(const std::string& name) const {
    for (const Ref<Constraint>& constraint : constraints)
        if (constraint->GetName() == name) return constraint.Get();
    return nullptr;
}

namespace {

// ---- what our library writes: the reference every file must match ----

constexpr char kChunkShape[4] = {'S', 'H', 'A', 'P'};
constexpr char kChunkBody[4] = {'R', 'B', 'D', 'Y'};
constexpr char kChunkConstraint[4] = {'C', 'O', 'N', 'S'};
constexpr char kChunkArray[4] = {'A', 'R', 'A', 'Y'};
constexpr char kChunkDna[4] = {'D', 'N', 'A', '1'};
constexpr char kChunkEnd[4] = {'E', 'N', 'D', 'B'};
// With 12 bytes of file header and 24 of chunk header, the payload of the first chunk starts at
// byte 36.
constexpr size_t kHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 24;
// The root of a tree has depth 0, so a shape at depth 8 still passes and one at depth 9 is
// refused. The validator, the converter and Writable share this limit, which keeps the writer from
// producing a tree the loader would turn down.
constexpr int kMaxShapeDepth = 8;

// Copied straight from the file bytes, so the order and widths of the fields are the file layout:
// 4 + 4 + 8 + 4 + 4 = 24 bytes.
struct ChunkHeader {
    int32_t code;
    int32_t length;
    // The address the object had when it was written. It serves purely as a key by which other
    // chunks refer to this one and is not dereferenced.
    uint64_t oldPtr;
    // Index into the struct table; negative for raw bytes, which have no struct.
    int32_t dna;
    int32_t number;
};
// Padding or a wider field would shift every later chunk during the walk, so the build stops
// instead.
static_assert(sizeof(ChunkHeader) == kChunkHeaderSize);
static_assert(sizeof(void*) == 8, "collision files are written with 64-bit pointers");

// Our serializer with its struct table reachable.
class ReferenceSerializer : public btDefaultSerializer {
public:
    using btDefaultSerializer::findPointer;
    using btDefaultSerializer::getReverseType;
};

// The header and struct description our build of the library writes. A file
// must carry exactly these, so the library's parser never converts structs.
struct Reference {
    uint8_t header[kHeaderSize] = {};
    // The whole payload of the struct description, compared byte for byte with the one in a file.
    std::vector<uint8_t> dna;
    int32_t rigidBody, convexInternal, multiSphere, convexHull, compound, triangleMesh, capsule;
    int32_t positionAndRadius, vector3, compoundChild, meshPart, intIndex;
    int32_t point2point, hinge, coneTwist, sixDof2;
    // Doubles as the list of structs a file may contain: a chunk whose index is not a key here is
    // refused.
    std::map<int32_t, size_t> sizes;  // struct index -> bytes

    Reference() {
        // The struct table is read before any serialisation: finishing one
        // clears the serializer's reverse look-up.
        ReferenceSerializer s;
        // Looks up the index and records the size in one step, so a struct that gets a member
        // above also becomes an accepted one.
        auto add = [&](const char* name, size_t bytesOf) {
            const int32_t index = s.getReverseType(name);
            sizes[index] = bytesOf;
            return index;
        };
        rigidBody = add("btRigidBodyFloatData", sizeof(btRigidBodyFloatData));
        convexInternal = add("btConvexInternalShapeData", sizeof(btConvexInternalShapeData));
        multiSphere = add("btMultiSphereShapeData", sizeof(btMultiSphereShapeData));
        convexHull = add("btConvexHullShapeData", sizeof(btConvexHullShapeData));
        compound = add("btCompoundShapeData", sizeof(btCompoundShapeData));
        triangleMesh = add("btTriangleMeshShapeData", sizeof(btTriangleMeshShapeData));
        capsule = add("btCapsuleShapeData", sizeof(btCapsuleShapeData));
        positionAndRadius = add("btPositionAndRadius", sizeof(btPositionAndRadius));
        vector3 = add("btVector3FloatData", sizeof(btVector3FloatData));
        compoundChild = add("btCompoundShapeChildData", sizeof(btCompoundShapeChildData));
        meshPart = add("btMeshPartData", sizeof(btMeshPartData));
        intIndex = add("btIntIndexData", sizeof(btIntIndexData));
        point2point = add("btPoint2PointConstraintFloatData", sizeof(btPoint2PointConstraintFloatData));
        hinge = add("btHingeConstraintFloatData", sizeof(btHingeConstraintFloatData));
        coneTwist = add("btConeTwistConstraintData", sizeof(btConeTwistConstraintData));
        sixDof2 = add("btGeneric6DofSpring2ConstraintData", sizeof(btGeneric6DofSpring2ConstraintData));
        // Finishing without having written an object leaves just the file header and the struct
        // description, which is why the first chunk read below is the description.
        s.startSerialization();
        s.finishSerialization();
        const uint8_t* bytes = s.getBufferPointer();
        const size_t size = static_cast<size_t>(s.getCurrentBufferSize());
        std::memcpy(header, bytes, kHeaderSize);
        ChunkHeader chunk;
        std::memcpy(&chunk, bytes + kHeaderSize, sizeof chunk);
        // The upper end is clamped to the buffer size, so the copy stays inside the buffer
        // whatever length the chunk header gives.
        dna.assign(bytes + kHeaderSize + kChunkHeaderSize,
                   bytes + std::min(size, kHeaderSize + kChunkHeaderSize + static_cast<size_t>(chunk.length)));
    }
};

// Built on the first call and then shared; C++ makes the initialisation of a local static run once
// even when several threads arrive together.
const Reference& Ref_() {
    static const Reference reference;
    return reference;
}

// Compares the bytes as they lie in memory, so the result does not depend on how the machine
// orders the bytes of an integer.
bool SameCode(int32_t code, const char (&name)[4]) { return std::memcmp(&code, name, 4) == 0; }

// ---- the check of the library's part ----

struct Chunk {
    ChunkHeader header;
    // Measured from the start of the file, with the chunk header already skipped.
    size_t offset;  // of the payload
};

// Works in three passes: walk the chunks and index them by address, search the data for parser
// markers, then check the contents of bodies, shapes and constraints. An object is good for one
// Run, because the index keeps its entries and a second walk would report the first data chunk as
// repeated.
class Validator {
public:
    // Keeps the pointer without copying, so the bytes must outlive the validator.
    Validator(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_ref(Ref_()) {}

    // The library part's length on success; 0 with m_error set otherwise.
    size_t Run() {
        // The size test comes first so that the comparison cannot read beyond a short input. In
        // Bullet's format these bytes carry precision, pointer width, byte order and library
        // version, so a file from a differently built library stops here.
        if (m_size < kHeaderSize || std::memcmp(m_data, m_ref.header, kHeaderSize) != 0)
            return Fail("not a collision file of this build (header)");
        size_t offset = kHeaderSize;
        size_t dnaEnd = 0;
        while (dnaEnd == 0) {
            // The subtraction cannot wrap: offset starts within the file and later moves to the
            // end of a chunk that was found to fit.
            if (m_size - offset < kChunkHeaderSize) return Fail("chunk header beyond the end");
            Chunk c;
            std::memcpy(&c.header, m_data + offset, kChunkHeaderSize);
            c.offset = offset + kChunkHeaderSize;
            // A negative length is refused before the cast would turn it into a huge one.
            // Comparing with the bytes that remain, rather than adding length to offset, avoids an
            // overflowing sum.
            if (c.header.length < 0 || static_cast<size_t>(c.header.length) > m_size - c.offset)
                return Fail("chunk length beyond the end");
            const int32_t code = c.header.code;
            if (SameCode(code, kChunkDna)) {
                // Equal lengths are established first, which keeps the comparison inside both
                // buffers.
                if (static_cast<size_t>(c.header.length) != m_ref.dna.size() ||
                    std::memcmp(m_data + c.offset, m_ref.dna.data(), m_ref.dna.size()) != 0)
                    return Fail("struct description differs from this build's");
                // The struct description is the last chunk of the library part, so its end is the
                // value Run returns and the place where the second chunk must begin.
                dnaEnd = c.offset + static_cast<size_t>(c.header.length);
                m_dnaChunk = offset;
                break;
            }
            // An end marker here would leave the structs undescribed, so the walk does not go on
            // past it.
            if (SameCode(code, kChunkEnd)) return Fail("end before the struct description");
            if (!SameCode(code, kChunkShape) && !SameCode(code, kChunkBody) && !SameCode(code, kChunkConstraint) &&
                !SameCode(code, kChunkArray))
                return Fail("chunk of a kind collision files do not hold");
            // Zero stands for a null pointer in the data and cannot name a chunk. A repeated
            // address would make references to it ambiguous, and emplace reports that by not
            // inserting.
            if (c.header.oldPtr == 0 || !m_chunks.emplace(c.header.oldPtr, c).second)
                return Fail("chunk address missing or repeated");
            // The map sorts by address; this list keeps file order for the content checks.
            m_order.push_back(c.header.oldPtr);
            if (c.header.number < 1) return Fail("chunk without elements");
            // Raw data counts single bytes, so number must equal length, and it may occur solely
            // in array chunks.
            if (c.header.dna < 0) {
                if (!SameCode(code, kChunkArray) || c.header.number != c.header.length) return Fail("raw chunk size");
            } else {
                auto size = m_ref.sizes.find(c.header.dna);
                if (size == m_ref.sizes.end()) return Fail("chunk of a struct collision files do not hold");
                // Multiplied in 64 bits so that a large element count cannot wrap into a matching
                // length. Eight points of 16 bytes each need a length of exactly 128.
                if (static_cast<uint64_t>(size->second) * static_cast<uint64_t>(c.header.number) !=
                    static_cast<uint64_t>(c.header.length))
                    return Fail("chunk length does not match its structs");
            }
            offset = c.offset + static_cast<size_t>(c.header.length);
        }
        // The library's parser looks for these markers anywhere before the
        // struct description; they may appear nowhere else.
        for (const char* marker : {"DNA1", "SDNANAME", "REND"}) {
            const size_t n = std::strlen(marker);
            // The window must end before the struct description starts, since the description
            // holds these markers legitimately. With no data chunks that start is byte 12, so a
            // four-letter marker is tried at positions 0 to 8.
            for (size_t i = 0; i + n <= m_dnaChunk; ++i)
                if (std::memcmp(m_data + i, marker, n) == 0) return Fail("parser marker inside the data");
        }
        // Runs after the walk because a chunk may refer to one that comes later in the file; by
        // now the index is complete. Array chunks are not visited here but are checked through the
        // shape or name that points to them.
        for (uint64_t address : m_order) {
            const Chunk& c = m_chunks[address];
            bool ok = true;
            if (SameCode(c.header.code, kChunkBody)) ok = CheckBody(c);
            else if (SameCode(c.header.code, kChunkShape)) ok = CheckShape(c, 0);
            else if (SameCode(c.header.code, kChunkConstraint)) ok = CheckConstraint(c);
            // The failing check has already stored its reason.
            if (!ok) return 0;
        }
        return dnaEnd;
    }

    const char* Error() const { return m_error; }

private:
    // Keeps the first reason given, so an outer check that fails as a consequence does not hide
    // the real cause. The returned 0 doubles as Run's failure value.
    size_t Fail(const char* why) {
        if (!m_error) m_error = why;
        return 0;
    }
    bool Bad(const char* why) {
        Fail(why);
        return false;
    }

    // Copies the value out because a payload has no guaranteed alignment for T. The index is not
    // checked here; callers take it from a count that Array has confirmed.
    template <typename T>
    T Read(const Chunk& c, size_t index = 0) const {
        T value;
        std::memcpy(&value, m_data + c.offset + index * sizeof(T), sizeof(T));
        return value;
    }

    // The pointer value read from the file is used as a map key only; null when no chunk carries
    // that address.
    const Chunk* Find(const void* pointer) const {
        auto it = m_chunks.find(reinterpret_cast<uintptr_t>(pointer));
        return it == m_chunks.end() ? nullptr : &it->second;
    }

    // An array of at least count structs of the given index.
    const Chunk* Array(const void* pointer, int32_t dna, int64_t count) const {
        // The count is 64 bits wide so that callers can pass three times a triangle count
        // unharmed. A count below 1 is refused, so empty lists do not pass, while a chunk with
        // more elements than asked for does.
        const Chunk* c = Find(pointer);
        if (!c || !SameCode(c->header.code, kChunkArray) || c->header.dna != dna || count < 1 ||
            c->header.number < count)
            return nullptr;
        return c;
    }

    // Names are null or a raw array with its terminating zero; the parser
    // leaves an address it does not know as it is, and the importer reads it.
    bool CheckName(const void* pointer) const {
        if (!pointer) return true;
        const Chunk* c = Find(pointer);
        if (!c || c->header.dna >= 0) return false;
        // The search is limited to the chunk: five letters plus a zero in a 6-byte chunk pass, the
        // same letters in a 5-byte chunk do not.
        return std::memchr(m_data + c->offset, 0, static_cast<size_t>(c->header.length)) != nullptr;
    }

    static bool Finite(const float* v, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!std::isfinite(v[i])) return false;
        return true;
    }

    // Checks the body's own fields and that its shape is a shape chunk. What is in that shape is
    // left to Run, which visits shape chunks separately.
    bool CheckBody(const Chunk& c) {
        if (c.header.dna != m_ref.rigidBody || c.header.number != 1) return Bad("body chunk of another struct");
        const auto body = Read<btRigidBodyFloatData>(c);
        const btCollisionObjectFloatData& object = body.m_collisionObjectData;
        if (!CheckName(object.m_name)) return Bad("body name without its end");
        const Chunk* shape = Find(object.m_collisionShape);
        if (!shape || !SameCode(shape->header.code, kChunkShape)) return Bad("body without a shape of the file");
        // The placement is carried over into the rebuilt body, where a NaN or infinity would
        // spread through the simulation.
        if (!Finite(object.m_worldTransform.m_basis.m_el[0].m_floats, 4) ||
            !Finite(object.m_worldTransform.m_basis.m_el[1].m_floats, 4) ||
            !Finite(object.m_worldTransform.m_basis.m_el[2].m_floats, 4) ||
            !Finite(object.m_worldTransform.m_origin.m_floats, 3) || !std::isfinite(body.m_inverseMass))
            return Bad("body placement or mass is not a number");
        return true;
    }

    // Run calls this with depth 0 and compounds call it again one deeper. The depth limit also
    // ends a compound that contains itself, directly or through a child, which would otherwise
    // recurse without end.
    bool CheckShape(const Chunk& c, int depth) {
        if (depth > kMaxShapeDepth) return Bad("shapes nested too deep");
        if (c.header.number != 1) return Bad("shape chunk with several shapes");
        // The shape structs all begin with this common part, so the type can be read before it is
        // known which struct follows.
        const auto base = Read<btCollisionShapeData>(c);
        if (!CheckName(base.m_name)) return Bad("shape name without its end");
        const int32_t dna = c.header.dna;
        // Bullet's importer picks the struct to cast to from the type field alone, so each case
        // first makes sure that the chunk really holds that struct.
        switch (base.m_shapeType) {
            case BOX_SHAPE_PROXYTYPE:
            // Boxes and spheres have no struct of their own in Bullet; both are stored as the
            // plain convex one.
            case SPHERE_SHAPE_PROXYTYPE:
                if (dna != m_ref.convexInternal) return Bad("shape type and struct disagree");
                return CheckConvex(Read<btConvexInternalShapeData>(c));
            case CAPSULE_SHAPE_PROXYTYPE: {
                if (dna != m_ref.capsule) return Bad("shape type and struct disagree");
                const auto capsule = Read<btCapsuleShapeData>(c);
                // The converter uses this number as an index into x, y and z.
                if (capsule.m_upAxis < 0 || capsule.m_upAxis > 2) return Bad("capsule axis");
                return CheckConvex(capsule.m_convexInternalShapeData);
            }
            case MULTI_SPHERE_SHAPE_PROXYTYPE: {
                if (dna != m_ref.multiSphere) return Bad("shape type and struct disagree");
                const auto spheres = Read<btMultiSphereShapeData>(c);
                const Chunk* list = Array(spheres.m_localPositionArrayPtr, m_ref.positionAndRadius,
                                          spheres.m_localPositionArraySize);
                if (!list) return Bad("sphere list missing or short");
                for (int32_t i = 0; i < spheres.m_localPositionArraySize; ++i) {
                    const auto s = Read<btPositionAndRadius>(*list, static_cast<size_t>(i));
                    // Written as a negated comparison so that a NaN radius fails too, as a plain
                    // test for radius <= 0 would let it through.
                    if (!Finite(s.m_pos.m_floats, 3) || !(s.m_radius > 0.0f) || !std::isfinite(s.m_radius))
                        return Bad("sphere of the list is not a number");
                }
                return CheckConvex(spheres.m_convexInternalShapeData);
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                if (dna != m_ref.convexHull) return Bad("shape type and struct disagree");
                const auto hull = Read<btConvexHullShapeData>(c);
                // Just the single-precision list is checked below, so a file that also points to a
                // double-precision one is refused.
                if (hull.m_unscaledPointsDoublePtr) return Bad("double-precision points");
                const Chunk* points = Array(hull.m_unscaledPointsFloatPtr, m_ref.vector3, hull.m_numUnscaledPoints);
                if (!points) return Bad("hull points missing or short");
                for (int32_t i = 0; i < hull.m_numUnscaledPoints; ++i)
                    if (!Finite(Read<btVector3FloatData>(*points, static_cast<size_t>(i)).m_floats, 3))
                        return Bad("hull point is not a number");
                return CheckConvex(hull.m_convexInternalShapeData);
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                if (dna != m_ref.compound) return Bad("shape type and struct disagree");
                const auto compound = Read<btCompoundShapeData>(c);
                const Chunk* children =
                    Array(compound.m_childShapePtr, m_ref.compoundChild, compound.m_numChildShapes);
                if (!children) return Bad("compound children missing or short");
                // The loop bound is within the chunk because Array has compared it with the
                // chunk's element count.
                for (int32_t i = 0; i < compound.m_numChildShapes; ++i) {
                    const auto child = Read<btCompoundShapeChildData>(*children, static_cast<size_t>(i));
                    const Chunk* shape = Find(child.m_childShape);
                    if (!shape || !SameCode(shape->header.code, kChunkShape)) return Bad("compound child missing");
                    if (!Finite(child.m_transform.m_basis.m_el[0].m_floats, 3) ||
                        !Finite(child.m_transform.m_basis.m_el[1].m_floats, 3) ||
                        !Finite(child.m_transform.m_basis.m_el[2].m_floats, 3) ||
                        !Finite(child.m_transform.m_origin.m_floats, 3))
                        return Bad("compound child placement is not a number");
                    // Run checks the child as a chunk of its own as well; this call is what
                    // measures the nesting.
                    if (!CheckShape(*shape, depth + 1)) return false;
                }
                return true;
            }
            case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
                if (dna != m_ref.triangleMesh) return Bad("shape type and struct disagree");
                const auto mesh = Read<btTriangleMeshShapeData>(c);
                // The writer turns these off with serializer flags, so its own files have null in
                // these places.
                if (mesh.m_quantizedFloatBvh || mesh.m_quantizedDoubleBvh || mesh.m_triangleInfoMap)
                    return Bad("mesh with a stored tree (rebuilt on load instead)");
                const btStridingMeshInterfaceData& mi = mesh.m_meshInterface;
                // ConvertMesh copies the stored vertices without applying a scale, so another
                // value here would be lost silently.
                if (mi.m_scaling.m_floats[0] != 1.0f || mi.m_scaling.m_floats[1] != 1.0f ||
                    mi.m_scaling.m_floats[2] != 1.0f)
                    return Bad("scaled mesh");
                const Chunk* parts = Array(mi.m_meshPartsPtr, m_ref.meshPart, mi.m_numMeshParts);
                if (!parts) return Bad("mesh parts missing or short");
                for (int32_t p = 0; p < mi.m_numMeshParts; ++p) {
                    const auto part = Read<btMeshPartData>(*parts, static_cast<size_t>(p));
                    // One layout is accepted, float vertices with 32-bit indices, and just those
                    // two arrays are checked below.
                    if (part.m_vertices3d || part.m_3indices16 || part.m_3indices8 || part.m_indices16)
                        return Bad("mesh part of a layout collision files do not use");
                    const Chunk* vertices = Array(part.m_vertices3f, m_ref.vector3, part.m_numVertices);
                    if (!vertices) return Bad("mesh vertices missing or short");
                    // 715827882 is the largest count whose triple still fits a signed 32-bit
                    // integer, so the number of indices stays representable as an int.
                    if (part.m_numTriangles < 1 || part.m_numTriangles > 0x7FFFFFFF / 3)
                        return Bad("mesh triangle count");
                    const Chunk* indices = Array(part.m_indices32, m_ref.intIndex, int64_t{part.m_numTriangles} * 3);
                    if (!indices) return Bad("mesh indices missing or short");
                    for (int64_t i = 0; i < int64_t{part.m_numTriangles} * 3; ++i) {
                        const int32_t v = Read<btIntIndexData>(*indices, static_cast<size_t>(i)).m_value;
                        // An index outside this part's own vertices would make later triangle
                        // look-ups read foreign memory. Indices are per part and start again at 0.
                        if (v < 0 || v >= part.m_numVertices) return Bad("mesh index beyond its vertices");
                    }
                    for (int32_t i = 0; i < part.m_numVertices; ++i)
                        if (!Finite(Read<btVector3FloatData>(*vertices, static_cast<size_t>(i)).m_floats, 3))
                            return Bad("mesh vertex is not a number");
                }
                return true;
            }
            default:
                return Bad("shape of a type collision files do not hold");
        }
    }

    // Shared by the convex kinds, whose structs contain this one. Scale must be exactly 1 because
    // the shapes are rebuilt from their sizes alone.
    bool CheckConvex(const btConvexInternalShapeData& d) {
        const float* s = d.m_localScaling.m_floats;
        if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f) return Bad("scaled shape");
        if (!Finite(d.m_implicitShapeDimensions.m_floats, 3) || !std::isfinite(d.m_collisionMargin) ||
            d.m_collisionMargin < 0.0f)
            return Bad("shape size is not a number");
        return true;
    }

    bool CheckConstraint(const Chunk& c) {
        if (c.header.number != 1) return Bad("constraint chunk with several constraints");
        const auto base = Read<btTypedConstraintFloatData>(c);
        const int32_t dna = c.header.dna;
        // One struct belongs to each accepted type. RebuildConstraint later casts by type, so its
        // four cases must stay in step with these pairs.
        const bool matches = (base.m_objectType == POINT2POINT_CONSTRAINT_TYPE && dna == m_ref.point2point) ||
                             (base.m_objectType == HINGE_CONSTRAINT_TYPE && dna == m_ref.hinge) ||
                             (base.m_objectType == CONETWIST_CONSTRAINT_TYPE && dna == m_ref.coneTwist) ||
                             (base.m_objectType == D6_SPRING_2_CONSTRAINT_TYPE && dna == m_ref.sixDof2);
        if (!matches) return Bad("constraint type and struct disagree");
        if (!CheckName(base.m_name)) return Bad("constraint name without its end");
        const Chunk* a = Find(base.m_rbA);
        if (!a || !SameCode(a->header.code, kChunkBody)) return Bad("constraint without its first body");
        const Chunk* b = Find(base.m_rbB);
        // An address without a chunk is accepted for the second body: a constraint to the world
        // refers to Bullet's fixed body, which is not written. The first body must be in the file.
        if (b && !SameCode(b->header.code, kChunkBody)) return Bad("constraint's second body is no body");
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    const Reference& m_ref;
    // Keyed by the address at write time; holds the data chunks but not the struct description.
    std::map<uint64_t, Chunk> m_chunks;
    std::vector<uint64_t> m_order;
    // Offset of the description's chunk header, and so the upper limit of the marker search.
    size_t m_dnaChunk = 0;
    // Null until a check fails, then the first reason.
    const char* m_error = nullptr;
};


// ---- our chunk beside the library's data ----

constexpr char kExtrasMagic[4] = {'V', 'X', 'C', 'X'};
// Version 2 adds the shape records; version 1 files are still read.
constexpr uint32_t kExtrasVersion = 2;
// Files of this version end after the height fields. ReadExtras then leaves hasShapes false and
// shapes come back without user data.
constexpr uint32_t kExtrasVersionWithoutShapes = 1;
constexpr uint32_t kFieldFlip = 1;
// Tells the reader that a table with one entry per height follows the heights. Without the bit
// there is nothing to read, so writing one without the other would shift the rest.
constexpr uint32_t kFieldTable = 2;

// What the library's form does not keep of a body.
struct BodyExtra {
    uint32_t filter = 0;
    // Must lie in 0 to 7 when read, because InfoFrom casts it to the motion type without a further
    // test.
    int32_t motion = 0;
    int32_t quality = 0;
    float mass = 0.0f;
    // The inertia itself, not its inverse; ExtraOf converts, and 0 marks an axis whose inverse was
    // 0.
    float inertia[3] = {0, 0, 0};
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float gravityFactor = 1.0f;
    uint16_t delay = kNoContactPointCallbacks;
};

// Materials of one triangle mesh, found again by name. The parts must be as many as the sub-parts
// of the library's mesh and in the same order.
struct MeshExtra {
    std::string name;
    struct Part {
        std::vector<MeshMaterial> materials;
        // One entry per triangle, choosing from the materials of the same part.
        std::vector<uint16_t> indices;
    };
    std::vector<Part> parts;
};

// A height-field body is kept entirely in this chunk and does not appear among the library's
// bodies, so it carries its own placement, friction and restitution.
struct FieldExtra {
    // Position in the full body list handed to the writer, height fields included.
    uint32_t listIndex = 0;
    std::string name;
    BodyExtra body;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float friction = 0.5f;
    float restitution = 0.4f;
    uint32_t columns = 0, rows = 0;
    float scale[3] = {1, 1, 1};
    uint32_t flags = 0;
    // Exactly columns times rows values.
    std::vector<float> heights;
    std::vector<uint32_t> table;
};

// One node of a body's shape tree, in pre-order: the owner's user data and
// our shape type (the library's form keeps lists and transform shapes as
// compounds).
struct ShapeRecord {
    uint32_t userData = 0;
    uint8_t type = 0;
};
// 4 bytes of user data, 1 of type and 3 of padding, written field by field.
constexpr size_t kShapeRecordSize = 8;

struct Extras {
    std::vector<BodyExtra> bodies;
    std::vector<MeshExtra> meshes;
    std::vector<FieldExtra> fields;
    // Separates a version 1 file from a version 2 file with no bodies; an empty shapes list alone
    // could not tell them apart.
    bool hasShapes = false;
    std::vector<std::vector<ShapeRecord>> shapes;  // per library body
};

class Writer {
public:
    // Appends the value's memory as it is, without alignment and in the machine's byte order. For
    // a struct such as MeshMaterial this makes its memory layout part of the file format.
    template <typename T>
    void Put(const T& value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    // A 16-bit length and then the characters, with no terminating zero: "@mesh0" takes 2 + 6 = 8
    // bytes.
    void PutName(const std::string& name) {
        Put(static_cast<uint16_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    // The order must match GetBody. Six words up to the first inertia value and the rest add up to
    // 3 * 4 + 4 + 12 + 12 + 2 + 2 = 44 bytes, the number ReadExtras uses to test the count.
    void PutBody(const BodyExtra& b) {
        Put(b.filter);
        Put(b.motion);
        Put(b.quality);
        Put(b.mass);
        for (float f : b.inertia) Put(f);
        Put(b.linearDamping);
        Put(b.angularDamping);
        Put(b.gravityFactor);
        Put(b.delay);
        Put(uint16_t{0});
    }
    std::vector<uint8_t> bytes;
};

// Reads the records from front to back. The position does not pass the size, so the difference of
// the two, used in each bounds test, cannot wrap.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // On failure neither the value nor the position changes.
    template <typename T>
    bool Get(T& value) {
        if (m_size - m_at < sizeof(T)) return false;
        std::memcpy(&value, m_data + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    bool GetName(std::string& name) {
        uint16_t length = 0;
        if (!Get(length) || m_size - m_at < length) return false;
        name.assign(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return true;
    }
    // count elements of size bytes each still fit.
    bool Fits(uint64_t count, size_t size) const { return count <= (m_size - m_at) / size; }
    bool GetBody(BodyExtra& b) {
        uint16_t pad = 0;
        bool ok = Get(b.filter) && Get(b.motion) && Get(b.quality) && Get(b.mass);
        // Once a read has failed, the chained tests skip the later ones, so the cursor does not
        // pick up values from the wrong place.
        for (float& f : b.inertia) ok = ok && Get(f);
        ok = ok && Get(b.linearDamping) && Get(b.angularDamping) && Get(b.gravityFactor) && Get(b.delay) && Get(pad);
        // Refuses NaN and infinite values before they reach a body.
        return ok && std::isfinite(b.mass) && std::isfinite(b.inertia[0]) && std::isfinite(b.inertia[1]) &&
               std::isfinite(b.inertia[2]) && std::isfinite(b.linearDamping) && std::isfinite(b.angularDamping) &&
               std::isfinite(b.gravityFactor) && b.motion >= 0 && b.motion <= 7;
    }
    bool AtEnd() const { return m_at == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Returns null on success and a reason otherwise; after a failure out may be partly filled and
// must not be used. Each count is tested against the bytes left before a vector is resized, so
// that a wrong count cannot ask for a huge allocation.
const char* ReadExtras(const uint8_t* data, size_t size, Extras& out) {
    if (size < 12 || std::memcmp(data, kExtrasMagic, 4) != 0) return "our chunk is missing";
    uint32_t version = 0;
    uint32_t payload = 0;
    std::memcpy(&version, data + 4, 4);
    std::memcpy(&payload, data + 8, 4);
    if (version != kExtrasVersion && version != kExtrasVersionWithoutShapes) return "our chunk has another version";
    // Must be equal, not just large enough: the chunk reaches to the end of the file. The
    // subtraction is in range because size is at least 12 here.
    if (payload != size - 12) return "our chunk's size does not match the file";
    Cursor c(data + 12, payload);
    uint32_t count = 0;
    // A payload of 100 bytes has 96 left after the count, room for two records of 44, so a count
    // of 3 is refused.
    if (!c.Get(count) || !c.Fits(count, 44)) return "body records beyond the end";
    out.bodies.resize(count);
    for (BodyExtra& b : out.bodies)
        if (!c.GetBody(b)) return "body record broken";
    // The smallest mesh record is 6 bytes, an empty name's length and a part count.
    if (!c.Get(count) || !c.Fits(count, 6)) return "mesh records beyond the end";
    out.meshes.resize(count);
    for (MeshExtra& m : out.meshes) {
        uint32_t parts = 0;
        // A part holds at least its two counts, which is 8 bytes.
        if (!c.GetName(m.name) || !c.Get(parts) || !c.Fits(parts, 8)) return "mesh record broken";
        m.parts.resize(parts);
        for (MeshExtra::Part& p : m.parts) {
            uint32_t n = 0;
            if (!c.Get(n) || !c.Fits(n, sizeof(MeshMaterial))) return "mesh materials beyond the end";
            p.materials.resize(n);
            // The result needs no test, since Fits has just confirmed room for all n elements; the
            // plain loops below rely on the same.
            for (MeshMaterial& mat : p.materials) c.Get(mat);
            if (!c.Get(n) || !c.Fits(n, 2)) return "mesh material indices beyond the end";
            p.indices.resize(n);
            for (uint16_t& i : p.indices) c.Get(i);
        }
    }
    // Just a rough lower bound for the count; a real record is far longer, and its own reads catch
    // one that is cut short.
    if (!c.Get(count) || !c.Fits(count, 4)) return "height-field records beyond the end";
    out.fields.resize(count);
    for (FieldExtra& f : out.fields) {
        // The reads follow the order in which WriteCollisionFile puts the fields, and ok stops
        // them at the first failure.
        bool ok = c.Get(f.listIndex) && c.GetName(f.name) && c.GetBody(f.body);
        for (float& v : f.position) ok = ok && c.Get(v);
        for (float& v : f.rotation) ok = ok && c.Get(v);
        ok = ok && c.Get(f.friction) && c.Get(f.restitution) && c.Get(f.columns) && c.Get(f.rows);
        for (float& v : f.scale) ok = ok && c.Get(v);
        ok = ok && c.Get(f.flags);
        if (!ok) return "height-field record broken";
        // The product of two 32-bit values fits 64 bits. With 70000 by 70000 samples it is
        // 4900000000, which 32 bits could not hold.
        const uint64_t samples = uint64_t{f.columns} * f.rows;
        if (!c.Fits(samples, 4)) return "height-field samples beyond the end";
        f.heights.resize(samples);
        for (float& h : f.heights) c.Get(h);
        if (f.flags & kFieldTable) {
            if (!c.Fits(samples, 4)) return "height-field table beyond the end";
            f.table.resize(samples);
            for (uint32_t& t : f.table) c.Get(t);
        }
    }
    if (version == kExtrasVersion) {
        out.hasShapes = true;
        // A body's list takes at least its 4-byte node count.
        if (!c.Get(count) || !c.Fits(count, 4)) return "shape records beyond the end";
        out.shapes.resize(count);
        for (std::vector<ShapeRecord>& records : out.shapes) {
            uint32_t nodes = 0;
            if (!c.Get(nodes) || !c.Fits(nodes, kShapeRecordSize)) return "shape records beyond the end";
            records.resize(nodes);
            for (ShapeRecord& r : records) {
                uint8_t pad[3] = {0, 0, 0};
                c.Get(r.userData);
                c.Get(r.type);
                c.Get(pad);
            }
        }
    }
    // Catches a count that is too small, which would otherwise leave records unread without
    // notice.
    if (!c.AtEnd()) return "bytes after our chunk's records";
    return nullptr;
}

// ---- from the library's objects to ours ----

std::mutex& ImportLock() {
    // Held by Load for as long as the importer exists, so imports run one at a time.
    static std::mutex lock;
    return lock;
}

// Turns shapes of the importer into new ones that do not refer to it, so they survive when the
// importer's data is freed. One converter serves a whole file and keeps the shapes it has made for
// version 1 files.
class Converter {
public:
    Converter(btBulletWorldImporter& importer, const Extras& extras) : m_importer(importer), m_extras(extras) {}

    // With records (a version-2 file) every node takes the next record and
    // gets a shape of its own, so that the records' pre-order stays in step.
    Ref<Shape> ConvertShape(const btCollisionShape* s, int depth, const std::vector<ShapeRecord>* records = nullptr,
                            size_t* at = nullptr) {
        if (!s || depth > kMaxShapeDepth) return {};
        const ShapeRecord* record = nullptr;
        if (records) {
            // The position is shared through the pointer by the whole recursion, so running out
            // here means that the tree has more nodes than records.
            if (*at >= records->size()) {
                error = "shape records do not match the shapes";
                return {};
            }
            // Taken before the children are converted, which yields pre-order: a compound of two
            // boxes uses record 0 for itself and 1 and 2 for the boxes.
            record = &(*records)[(*at)++];
        } else {
            // Without records, bodies that share a native shape share the converted one too.
            auto cached = m_shapes.find(s);
            if (cached != m_shapes.end()) return cached->second;
        }
        Ref<Shape> out;
        switch (s->getShapeType()) {
            case SPHERE_SHAPE_PROXYTYPE:
                out = CreateSphereShape(static_cast<const btSphereShape*>(s)->getRadius());
                break;
            case BOX_SHAPE_PROXYTYPE:
                // Bullet stores a box reduced by its margin; this getter adds the margin back, so
                // the box regains its full size.
                out = CreateBoxShape(FromBt(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin()));
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* capsule = static_cast<const btCapsuleShape*>(s);
                Vector4 a, b;
                float* axisA = &a.x;
                float* axisB = &b.x;
                // The half height covers the straight part without the round caps, so the two
                // points are the centres of the end spheres. For axis 1 and half height 0.5 their
                // y values are -0.5 and 0.5.
                axisA[capsule->getUpAxis()] = -capsule->getHalfHeight();
                axisB[capsule->getUpAxis()] = capsule->getHalfHeight();
                out = CreateCapsuleShape(a, b, capsule->getRadius());
                break;
            }
            case MULTI_SPHERE_SHAPE_PROXYTYPE: {
                const auto* spheres = static_cast<const btMultiSphereShape*>(s);
                // Two spheres of equal radius are a capsule in free direction. With another count
                // or unequal radii out stays empty and the file is refused.
                if (spheres->getSphereCount() != 2 || spheres->getSphereRadius(0) != spheres->getSphereRadius(1))
                    break;
                out = CreateCapsuleShape(FromBt(spheres->getSpherePosition(0)), FromBt(spheres->getSpherePosition(1)),
                                         spheres->getSphereRadius(0));
                break;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                const auto* hull = static_cast<const btConvexHullShape*>(s);
                std::vector<Vector4> points;
                for (int i = 0; i < hull->getNumPoints(); ++i) points.push_back(FromBt(hull->getScaledPoint(i)));
                out = CreateConvexVerticesShape(points.data(), static_cast<uint32_t>(points.size()));
                break;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto* compound = static_cast<const btCompoundShape*>(s);
                std::vector<Ref<Shape>> children;
                std::vector<const Shape*> raw;
                std::vector<Transform> transforms;
                for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                    // The references in children keep the new shapes alive while raw hands plain
                    // pointers to the create call.
                    children.push_back(ConvertShape(compound->getChildShape(i), depth + 1, records, at));
                    // A compound missing one child would collide differently, so one failure drops
                    // the whole tree.
                    if (!children.back()) return {};
                    raw.push_back(children.back().Get());
                    transforms.push_back(FromBt(compound->getChildTransform(i)));
                }
                out = RebuildContainer(record, raw, transforms);
                break;
            }
            case TRIANGLE_MESH_SHAPE_PROXYTYPE:
                out = ConvertMesh(static_cast<const btBvhTriangleMeshShape*>(s));
                break;
            default:
                break;
        }
        // Leaves before the cache, so a failure is not remembered as a shape.
        if (!out) return out;
        if (record) {
            const auto type = static_cast<ShapeType>(record->type);
            // RebuildContainer falls back to a compound when the record does not suit the
            // children, for example a list whose children are moved. The difference in type shows
            // up here and the file is refused.
            if ((type == ShapeType::List || type == ShapeType::Transform) && out->GetType() != type) {
                error = "shape records do not match the shapes";
                return {};
            }
            // Possible because this node has a shape of its own; on a shared shape the last body's
            // value would overwrite the others.
            out->SetUserData(record->userData);
        } else {
            m_shapes.emplace(s, out);
        }
        return out;
    }

    // Set when there is a specific reason; Load uses a general message when it is still null.
    const char* error = nullptr;

private:
    // A list (identity placements) or a transform shape (one child) when
    // the record says so, else a compound.
    static Ref<Shape> RebuildContainer(const ShapeRecord* record, const std::vector<const Shape*>& children,
                                       const std::vector<Transform>& transforms) {
        const auto count = static_cast<uint32_t>(children.size());
        const ShapeType type = record ? static_cast<ShapeType>(record->type) : ShapeType::Compound;
        // A transform shape has exactly one child, so a record of that type over several children
        // ends up as a compound.
        if (type == ShapeType::Transform && count == 1) return CreateTransformShape(children[0], transforms[0]);
        if (type == ShapeType::List) {
            for (const Transform& t : transforms) {
                // The w component need not be tested: with x, y and z at 0, a unit quaternion has
                // w of 1 or -1, and both mean no rotation.
                const bool identity = t.translation.x == 0.0f && t.translation.y == 0.0f && t.translation.z == 0.0f &&
                                      t.rotation.x == 0.0f && t.rotation.y == 0.0f && t.rotation.z == 0.0f;
                if (!identity) return CreateCompoundShape(children.data(), transforms.data(), count);
            }
            return CreateListShape(children.data(), count);
        }
        return CreateCompoundShape(children.data(), transforms.data(), count);
    }

    // Copies the vertices and indices out of the native mesh and joins them with the materials of
    // the record that has the same name. A mesh with no such record is built without materials.
    Ref<Shape> ConvertMesh(const btBvhTriangleMeshShape* s) {
        const btStridingMeshInterface* mesh = s->getMeshInterface();
        const char* name = m_importer.getNameForPointer(s);
        const MeshExtra* extra = nullptr;
        for (const MeshExtra& m : m_extras.meshes)
            if (name && m.name == name) extra = &m;
        // The record's parts are indexed by sub-part number below, so the counts must agree first.
        if (extra && static_cast<int>(extra->parts.size()) != mesh->getNumSubParts()) {
            error = "mesh materials do not match its sub-parts";
            return {};
        }
        // These vectors own the data that the part descriptions point into and must live until the
        // create call at the end.
        std::vector<std::vector<float>> vertices(static_cast<size_t>(mesh->getNumSubParts()));
        std::vector<std::vector<uint32_t>> indices(vertices.size());
        std::vector<MeshSubPartDesc> parts(vertices.size());
        for (int p = 0; p < mesh->getNumSubParts(); ++p) {
            const unsigned char* vbase = nullptr;
            const unsigned char* ibase = nullptr;
            int numVerts = 0, vstride = 0, istride = 0, numFaces = 0;
            PHY_ScalarType vtype, itype;
            mesh->getLockedReadOnlyVertexIndexBase(&vbase, numVerts, vtype, vstride, &ibase, istride, numFaces, itype, p);
            const size_t part = static_cast<size_t>(p);
            for (int v = 0; v < numVerts; ++v) {
                // Elements are found by byte stride, since the mesh interface may place other data
                // between them.
                const unsigned char* at = vbase + static_cast<size_t>(v) * static_cast<size_t>(vstride);
                for (int k = 0; k < 3; ++k) {
                    vertices[part].push_back(vtype == PHY_DOUBLE ? static_cast<float>(reinterpret_cast<const double*>(at)[k])
                                                                 : reinterpret_cast<const float*>(at)[k]);
                }
            }
            for (int f = 0; f < numFaces; ++f) {
                const unsigned char* at = ibase + static_cast<size_t>(f) * static_cast<size_t>(istride);
                for (int k = 0; k < 3; ++k) {
                    // Anything that is not 16 bits wide is read as 32 bits, the width the
                    // validator demands of a file.
                    indices[part].push_back(itype == PHY_SHORT
                                                ? reinterpret_cast<const unsigned short*>(at)[k]
                                                : static_cast<uint32_t>(reinterpret_cast<const int*>(at)[k]));
                }
            }
            // The native arrays may be used between lock and unlock only; everything needed has
            // been copied by now.
            mesh->unLockReadOnlyVertexBase(p);
            MeshSubPartDesc& d = parts[part];
            d.vertices = vertices[part].data();
            d.vertexCount = static_cast<uint32_t>(numVerts);
            d.indices = indices[part].data();
            d.triangleCount = static_cast<uint32_t>(numFaces);
            if (extra) {
                const MeshExtra::Part& materials = extra->parts[part];
                // One material index per triangle is required: a part of 12 triangles with 11
                // indices is refused, as is one with indices but no materials.
                if (materials.indices.size() != static_cast<size_t>(numFaces) || materials.materials.empty()) {
                    error = "mesh materials do not match its triangles";
                    return {};
                }
                // Borrowed from the records passed to the constructor, which therefore must
                // outlive this call.
                d.materials = materials.materials.data();
                d.materialCount = static_cast<uint32_t>(materials.materials.size());
                d.materialIndices = materials.indices.data();
            }
        }
        return CreateTriangleMeshShape(parts.data(), static_cast<uint32_t>(parts.size()));
    }

    btBulletWorldImporter& m_importer;
    const Extras& m_extras;
    // Stays empty when records are used, since nodes are then not shared.
    std::map<const btCollisionShape*, Ref<Shape>> m_shapes;
};

// Fills in what the body record and the placement give. Shape, friction and restitution are left
// to the caller, because library bodies take the last two from the native object and height fields
// from their own record.
RigidBodyInfo InfoFrom(const BodyExtra& extra, const btTransform& t) {
    RigidBodyInfo info;
    info.SetPlacement(FromBt(t.getOrigin(), 1.0f), FromBt(t.getRotation()));
    info.m_motionType = static_cast<MotionType>(extra.motion);
    info.m_qualityType = extra.quality;
    info.m_mass = extra.mass;
    for (int i = 0; i < 3; ++i) info.m_inertia[i] = extra.inertia[i];
    info.m_linearDamping = extra.linearDamping;
    info.m_angularDamping = extra.angularDamping;
    info.m_gravityFactor = extra.gravityFactor;
    info.m_collisionFilterInfo = extra.filter;
    info.m_contactPointCallbackDelay = extra.delay;
    return info;
}

Ref<Constraint> RebuildConstraint(const btTypedConstraint* c, RigidBody* a, RigidBody* b);

}  // namespace

struct ConstraintAccess {
    // Creates the constraint first and then moves the native one in, so ownership passes to the
    // result.
    static Ref<Constraint> Wrap(ConstraintType type, RigidBody* a, RigidBody* b,
                                std::unique_ptr<btTypedConstraint> native) {
        Ref<Constraint> c = Ref<Constraint>::Adopt(new Constraint(type, a, b));
        c->m_native->constraint = std::move(native);
        return c;
    }
};

namespace {

// A null body stands for the world, for which Bullet offers one static fixed body.
btRigidBody& Native(RigidBody* body) { return body ? *body->Native()->body() : btTypedConstraint::getFixedBody(); }

// Builds a new native constraint from the old one's frames instead of reusing it, because the old
// one is bound to other bodies, and during a load it is freed with the importer. The frames are
// relative to each body, so they hold for the new pair unchanged. An unknown type gives an empty
// reference.
Ref<Constraint> RebuildConstraint(const btTypedConstraint* c, RigidBody* a, RigidBody* b) {
    switch (c->getConstraintType()) {
        case POINT2POINT_CONSTRAINT_TYPE: {
            const auto* p = static_cast<const btPoint2PointConstraint*>(c);
            return ConstraintAccess::Wrap(ConstraintType::BallAndSocket, a, b,
                                          std::make_unique<btPoint2PointConstraint>(Native(a), Native(b), p->getPivotInA(),
                                                                                    p->getPivotInB()));
        }
        case HINGE_CONSTRAINT_TYPE: {
            const auto* h = static_cast<const btHingeConstraint*>(c);
            auto hinge = std::make_unique<btHingeConstraint>(Native(a), Native(b), h->getAFrame(), h->getBFrame());
            // A new hinge turns freely, so one without limits needs no call.
            if (h->hasLimit()) hinge->setLimit(h->getLowerLimit(), h->getUpperLimit());
            return ConstraintAccess::Wrap(ConstraintType::Hinge, a, b, std::move(hinge));
        }
        case CONETWIST_CONSTRAINT_TYPE: {
            const auto* t = static_cast<const btConeTwistConstraint*>(c);
            auto cone = std::make_unique<btConeTwistConstraint>(Native(a), Native(b), t->getAFrame(), t->getBFrame());
            cone->setLimit(t->getSwingSpan1(), t->getSwingSpan2(), t->getTwistSpan());
            return ConstraintAccess::Wrap(ConstraintType::Ragdoll, a, b, std::move(cone));
        }
        case D6_SPRING_2_CONSTRAINT_TYPE: {
            // The validator admits this type as the form in which a fixed constraint is stored.
            // Its two frames are carried over and the result is a fixed constraint.
            const auto* f = static_cast<const btGeneric6DofSpring2Constraint*>(c);
            return ConstraintAccess::Wrap(ConstraintType::Fixed, a, b,
                                          std::make_unique<btFixedConstraint>(Native(a), Native(b), f->getFrameOffsetA(),
                                                                              f->getFrameOffsetB()));
        }
        default:
            return {};
    }
}

}  // namespace

Ref<Constraint> Constraint::Clone(RigidBody* a, RigidBody* b) const {
    // The first body is required and must differ from the second; a null second body ties the copy
    // to the world. The rebuild is not attempted when this does not hold.
    Ref<Constraint> copy = a && a != b ? RebuildConstraint(m_native->constraint.get(), a, b) : Ref<Constraint>();
    if (!copy) {
        Trace("physics: constraint \"%s\" cannot be copied onto those bodies\n", m_name.c_str());
        return {};
    }
    copy->SetName(m_name);
    return copy;
}

namespace {

// The common way out of Load: it reports the reason and gives the empty reference to return.
Ref<CollisionFile> Refuse(const char* why) {
    Trace("physics: collision file refused: %s\n", why);
    return {};
}

// What a file can hold of a shape tree.
bool Writable(const Shape* shape, int depth) {
    // Same depth limit as on loading. A null shape, and so a null body in the writer's list, is
    // not writable.
    if (!shape || depth > kMaxShapeDepth) return false;
    switch (shape->GetType()) {
        case ShapeType::Sphere:
        case ShapeType::Box:
        case ShapeType::Capsule:
        case ShapeType::ConvexVertices:
        case ShapeType::TriangleMesh:
            return true;
        case ShapeType::Transform:
        case ShapeType::List:
        case ShapeType::Compound:
            for (const Ref<Shape>& child : shape->Native()->children)
                if (!Writable(child.Get(), depth + 1)) return false;
            return true;
        // This includes a height field inside a container; as the direct shape of a body the
        // writer handles it before asking here.
        default:
            return false;
    }
}

// Gathers each mesh once, in the order first met, even when several bodies share it. The position
// in this list becomes the number in the mesh's generated name.
void CollectMeshes(const Shape* shape, std::vector<const Shape*>& meshes) {
    if (shape->GetType() == ShapeType::TriangleMesh) {
        if (std::find(meshes.begin(), meshes.end(), shape) == meshes.end()) meshes.push_back(shape);
        return;
    }
    for (const Ref<Shape>& child : shape->Native()->children) CollectMeshes(child.Get(), meshes);
}

// The records of a shape tree in pre-order.
void CollectShapeRecords(const Shape* shape, std::vector<ShapeRecord>& out) {
    // The node goes in before its children, the same order in which ConvertShape takes the
    // records. Changing one side alone would attach user data to the wrong nodes.
    out.push_back({shape->GetUserData(), static_cast<uint8_t>(shape->GetType())});
    for (const Ref<Shape>& child : shape->Native()->children) CollectShapeRecords(child.Get(), out);
}

BodyExtra ExtraOf(const RigidBody& body) {
    BodyExtra b;
    b.filter = body.GetCollisionFilterInfo();
    b.motion = static_cast<int32_t>(body.GetMotionType());
    b.quality = body.GetQualityType();
    b.mass = body.GetMass();
    const Vector4 inverse = body.GetInverseInertiaLocal();
    const float* inv = &inverse.x;
    // The body offers the inverse, so it is turned round: 4 becomes 0.25. An inverse of 0, an axis
    // that cannot be turned, stays 0 instead of being divided by.
    for (int i = 0; i < 3; ++i) b.inertia[i] = inv[i] > 0.0f ? 1.0f / inv[i] : 0.0f;
    b.linearDamping = body.GetLinearDamping();
    b.angularDamping = body.GetAngularDamping();
    b.gravityFactor = body.GetGravityFactor();
    b.delay = body.GetContactPointCallbackDelay();
    return b;
}

}  // namespace

// Gives either a complete file with one system or an empty reference; on the way out a failure
// drops everything built so far. Nothing in the result points into data, so the caller may free it
// afterwards.
Ref<CollisionFile> CollisionFile::Load(const void* data, size_t size) {
    if (!data) return Refuse("no bytes");
    const auto* bytes = static_cast<const uint8_t*>(data);
    Validator validator(bytes, size);
    const size_t librarySize = validator.Run();
    // The importer must not see bytes that have not passed this check, since it follows the stored
    // pointers and counts.
    if (librarySize == 0) return Refuse(validator.Error());
    Extras extras;
    if (const char* why = ReadExtras(bytes + librarySize, size - librarySize, extras)) return Refuse(why);
    for (const FieldExtra& f : extras.fields) {
        // Two samples in each direction are the least that span a cell. The upper limits are
        // tested here, before a shape is built.
        if (f.columns < 2 || f.rows < 2 || f.columns > kMaxHeightFieldColumns + 1 || f.rows > kMaxHeightFieldRows + 1)
            return Refuse("height-field size");
    }

    // The library's parser may write into its buffer; it gets a copy with
    // zeros after the end for its marker search.
    std::vector<char> copy(librarySize + 16, 0);
    std::memcpy(copy.data(), bytes, librarySize);
    // Declared before the importer and its clean-up, so it is released after both, also on an
    // early return.
    std::lock_guard guard(ImportLock());
    btBulletWorldImporter importer(nullptr);
    // The importer keeps what it made until told to free it.
    struct Free {
        btBulletWorldImporter& importer;
        // Runs before the importer's own destructor because it is declared later. Native pointers
        // taken from the importer end here, which is why the results keep none of them.
        ~Free() { importer.deleteAllData(); }
    } freeOnExit{importer};
    importer.setVerboseMode(0);
    // The length leaves out the added zeros, so they are not taken for data.
    if (!importer.loadFileFromMemory(copy.data(), static_cast<int>(librarySize)))
        return Refuse("the library's parser failed");
    // Records and bodies are paired by index alone, so the counts must be equal before the loop
    // uses one index for both.
    if (importer.getNumRigidBodies() != static_cast<int>(extras.bodies.size()))
        return Refuse("body records do not match the bodies");
    if (extras.hasShapes && extras.shapes.size() != extras.bodies.size())
        return Refuse("shape records do not match the shapes");

    Ref<CollisionFile> file = CollisionFileAccess::Make();
    PhysicsSystemData system;
    Converter converter(importer, extras);
    // Leads from the importer's objects to the new bodies so that constraints can find their ends.
    // The pointers are plain; libraryBodies and later system.bodies hold the references.
    std::map<const btCollisionObject*, RigidBody*> byNative;
    std::vector<Ref<RigidBody>> libraryBodies;
    for (int i = 0; i < importer.getNumRigidBodies(); ++i) {
        const btCollisionObject* native = importer.getRigidBodyByIndex(i);
        const std::vector<ShapeRecord>* records = extras.hasShapes ? &extras.shapes[static_cast<size_t>(i)] : nullptr;
        // Starts afresh for each body, because each has its own list of records.
        size_t at = 0;
        Ref<Shape> shape = converter.ConvertShape(native->getCollisionShape(), 0, records, &at);
        if (!shape) return Refuse(converter.error ? converter.error : "a body's shape cannot be rebuilt");
        // Left-over records mean that the list belongs to another tree, even if the nodes so far
        // fitted.
        if (records && at != records->size()) return Refuse("shape records do not match the shapes");
        RigidBodyInfo info = InfoFrom(extras.bodies[static_cast<size_t>(i)], native->getWorldTransform());
        // A plain pointer: the local reference above keeps the shape alive until the body is
        // created.
        info.m_shape = shape.Get();
        info.m_friction = native->getFriction();
        info.m_restitution = native->getRestitution();
        Ref<RigidBody> body = RigidBody::Create(info);
        if (!body) return Refuse("a body cannot be rebuilt");
        if (const char* name = importer.getNameForPointer(native)) body->SetName(name);
        byNative[native] = body.Get();
        // Moving the reference does not move the body, so the pointer stored in byNative stays
        // valid.
        libraryBodies.push_back(std::move(body));
    }

    // Height-field bodies take their recorded places; the others fill the
    // rest in file order.
    const size_t total = libraryBodies.size() + extras.fields.size();
    std::vector<Ref<RigidBody>> ordered(total);
    for (const FieldExtra& f : extras.fields) {
        // The place must be inside the list and still free, so two height fields cannot claim the
        // same one.
        if (f.listIndex >= total || ordered[f.listIndex]) return Refuse("height-field place");
        HeightFieldDesc desc;
        desc.columns = f.columns;
        desc.rows = f.rows;
        // The description borrows the heights and the table from extras, which lives until Load
        // returns.
        desc.heights = f.heights.data();
        desc.scale = {f.scale[0], f.scale[1], f.scale[2], 0.0f};
        desc.flipSplit = (f.flags & kFieldFlip) != 0;
        // Null tells the shape that there is no table, which differs from handing over an empty
        // one.
        desc.sampleTable = f.table.empty() ? nullptr : f.table.data();
        Ref<Shape> shape = CreateHeightFieldShape(desc);
        if (!shape) return Refuse("a height field cannot be rebuilt");
        btTransform t(btQuaternion(f.rotation[0], f.rotation[1], f.rotation[2], f.rotation[3]),
                      btVector3(f.position[0], f.position[1], f.position[2]));
        if (!std::isfinite(t.getOrigin().x()) || !std::isfinite(t.getOrigin().y()) || !std::isfinite(t.getOrigin().z()))
            return Refuse("height-field placement");
        RigidBodyInfo info = InfoFrom(f.body, t);
        info.m_shape = shape.Get();
        info.m_friction = f.friction;
        info.m_restitution = f.restitution;
        Ref<RigidBody> body = RigidBody::Create(info);
        if (!body) return Refuse("a height-field body cannot be rebuilt");
        body->SetName(f.name);
        ordered[f.listIndex] = std::move(body);
    }
    // With three bodies and a height field recorded at place 1, the two library bodies go to
    // places 0 and 2. The free slots number exactly as many as the library bodies, since each
    // field took a different slot, so next stays in range.
    size_t next = 0;
    for (Ref<RigidBody>& slot : ordered)
        if (!slot) slot = std::move(libraryBodies[next++]);
    system.bodies = std::move(ordered);

    for (int i = 0; i < importer.getNumConstraints(); ++i) {
        const btTypedConstraint* native = importer.getConstraintByIndex(i);
        // Looked up by the address of the importer's body; the pointers from the file play no part
        // any more.
        auto a = byNative.find(&native->getRigidBodyA());
        if (a == byNative.end()) return Refuse("a constraint's body is missing");
        RigidBody* b = nullptr;
        // The fixed body is not in the map, so it is recognised by address and becomes a null
        // second body.
        if (&native->getRigidBodyB() != &btTypedConstraint::getFixedBody()) {
            auto found = byNative.find(&native->getRigidBodyB());
            if (found == byNative.end()) return Refuse("a constraint's body is missing");
            b = found->second;
        }
        if (a->second == b) return Refuse("a constraint joins a body to itself");
        Ref<Constraint> constraint = RebuildConstraint(native, a->second, b);
        if (!constraint) return Refuse("a constraint cannot be rebuilt");
        if (const char* name = importer.getNameForPointer(native)) constraint->SetName(name);
        system.constraints.push_back(std::move(constraint));
    }
    CollisionFileAccess::Systems(*file).push_back(std::move(system));
    return file;
}

// Returns false, after a trace, when a shape or a constraint cannot be stored; out is touched only
// at the end, so a failure leaves it as it was. A true result replaces its former contents.
bool WriteCollisionFile(const std::vector<const RigidBody*>& bodies, const std::vector<const Constraint*>& constraints,
                        std::vector<uint8_t>& out) {
    std::vector<const RigidBody*> libraryBodies;
    std::vector<std::pair<uint32_t, const RigidBody*>> fields;
    std::vector<const Shape*> meshes;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const RigidBody* body = bodies[i];
        const Shape* shape = body ? body->GetShape() : nullptr;
        if (shape && shape->GetType() == ShapeType::HeightField) {
            // Remembers the place in the caller's list, which is what puts the body back between
            // the others on loading.
            fields.emplace_back(static_cast<uint32_t>(i), body);
        } else if (Writable(shape, 0)) {
            libraryBodies.push_back(body);
            CollectMeshes(shape, meshes);
        } else {
            Trace("physics: collision file: body %zu has a shape a file cannot hold\n", i);
            return false;
        }
    }
    for (const Constraint* c : constraints) {
        for (const RigidBody* b : {c->GetBodyA(), c->GetBodyB()}) {
            // Searched among the library bodies alone, so a constraint to a height-field body is
            // refused: that body has no chunk a constraint could refer to. A null body means the
            // world and passes.
            if (b && std::find(libraryBodies.begin(), libraryBodies.end(), b) == libraryBodies.end()) {
                Trace("physics: collision file: constraint \"%s\" joins a body that is not written\n",
                      c->GetName().c_str());
                return false;
            }
        }
    }

    ReferenceSerializer s;
    // Trees and triangle info would be refused by the validator; the tree is rebuilt on loading.
    s.setSerializationFlags(BT_SERIALIZE_NO_BVH | BT_SERIALIZE_NO_TRIANGLEINFOMAP);
    s.startSerialization();
    std::vector<std::string> meshNames;
    // The names are completed before one is registered, because the serializer keeps the character
    // pointers. A later push_back could move the strings and leave those pointers dangling. For
    // the same reason meshNames must outlive the serialisation.
    for (size_t i = 0; i < meshes.size(); ++i) meshNames.push_back("@mesh" + std::to_string(i));
    for (size_t i = 0; i < meshes.size(); ++i) s.registerNameForPointer(meshes[i]->Native()->shape.get(), meshNames[i].c_str());
    for (const RigidBody* body : libraryBodies)
        if (!body->GetName().empty()) s.registerNameForPointer(body->Native()->object.get(), body->GetName().c_str());
    for (const Constraint* c : constraints)
        if (!c->GetName().empty()) s.registerNameForPointer(c->Native()->constraint.get(), c->GetName().c_str());
    for (const RigidBody* body : libraryBodies) {
        btCollisionShape* shape = body->GetShape()->Native()->shape.get();
        // Bodies may share a shape, and a second chunk with the same address would be refused on
        // loading, so a shape already written is skipped.
        if (!s.findPointer(shape)) shape->serializeSingleShape(&s);
        body->Native()->object->serializeSingleObject(&s);
    }
    for (const Constraint* c : constraints) {
        btTypedConstraint* native = c->Native()->constraint.get();
        // Until it is finalised the chunk's old-pointer field holds the payload's address, and the
        // constraint writes there. It returns the name of its struct, from which finalizeChunk
        // finds the struct index.
        btChunk* chunk = s.allocate(static_cast<size_t>(native->calculateSerializeBufferSize()), 1);
        const char* type = native->serialize(chunk->m_oldPtr, &s);
        s.finalizeChunk(chunk, type, BT_CONSTRAINT_CODE, native);
    }
    // Appends the struct description, so objects have to be written before this call. It becomes
    // the end of the library part.
    s.finishSerialization();

    // From here on the order of the calls is the file format; ReadExtras reads the same sequence.
    Writer extras;
    extras.Put(static_cast<uint32_t>(libraryBodies.size()));
    for (const RigidBody* body : libraryBodies) extras.PutBody(ExtraOf(*body));
    extras.Put(static_cast<uint32_t>(meshes.size()));
    for (size_t i = 0; i < meshes.size(); ++i) {
        extras.PutName(meshNames[i]);
        const ShapeNative& n = *meshes[i]->Native();
        extras.Put(static_cast<uint32_t>(n.parts.size()));
        for (const MeshSubPart& part : n.parts) {
            // Three indices make a triangle, so 36 indices give 12.
            const uint32_t triangles = static_cast<uint32_t>(part.indices.size() / 3);
            // A part without materials uses one zero material for all.
            std::vector<MeshMaterial> materials = part.materials;
            // The loader refuses a part that has a record but no materials, so there must be at
            // least one.
            if (materials.empty()) materials.resize(1);
            extras.Put(static_cast<uint32_t>(materials.size()));
            for (const MeshMaterial& m : materials) extras.Put(m);
            extras.Put(triangles);
            for (uint32_t t = 0; t < triangles; ++t)
                extras.Put(static_cast<uint16_t>(part.materialIndices.empty() ? 0 : part.materialIndices[t]));
        }
    }
    extras.Put(static_cast<uint32_t>(fields.size()));
    // The record starts with the body's place and then gives everything needed to rebuild it
    // without the library part.
    for (const auto& [index, body] : fields) {
        const ShapeNative& n = *body->GetShape()->Native();
        extras.Put(index);
        extras.PutName(body->GetName());
        extras.PutBody(ExtraOf(*body));
        const Transform t = body->GetTransform();
        for (float v : {t.translation.x, t.translation.y, t.translation.z}) extras.Put(v);
        for (float v : {t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w}) extras.Put(v);
        extras.Put(body->GetFriction());
        extras.Put(body->GetRestitution());
        extras.Put(n.columns);
        extras.Put(n.rows);
        // Heights are kept scaled; the file stores them with a height scale of 1.
        for (float v : {n.scale.x, 1.0f, n.scale.z}) extras.Put(v);
        // The table bit follows from whether the table has entries, matching the loop below that
        // writes nothing for an empty one.
        extras.Put((n.flipSplit ? kFieldFlip : 0u) | (n.sampleTable.empty() ? 0u : kFieldTable));
        for (float h : n.heights) extras.Put(h);
        for (uint32_t v : n.sampleTable) extras.Put(v);
    }
    // One list per library body, in the order of the body records; Load refuses a file where the
    // two counts differ.
    extras.Put(static_cast<uint32_t>(libraryBodies.size()));
    for (const RigidBody* body : libraryBodies) {
        std::vector<ShapeRecord> records;
        CollectShapeRecords(body->GetShape(), records);
        extras.Put(static_cast<uint32_t>(records.size()));
        for (const ShapeRecord& r : records) {
            extras.Put(r.userData);
            extras.Put(r.type);
            const uint8_t pad[3] = {0, 0, 0};
            extras.Put(pad);
        }
    }

    const uint8_t* library = s.getBufferPointer();
    // Read after the serialisation is finished, when the size covers the header, the data chunks
    // and the struct description.
    const size_t librarySize = static_cast<size_t>(s.getCurrentBufferSize());
    out.assign(library, library + librarySize);
    out.insert(out.end(), kExtrasMagic, kExtrasMagic + 4);
    const uint32_t version = kExtrasVersion;
    // Counts the records without the 12 bytes of magic, version and size in front of them, as the
    // reader expects.
    const uint32_t payload = static_cast<uint32_t>(extras.bytes.size());
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&version), reinterpret_cast<const uint8_t*>(&version) + 4);
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&payload), reinterpret_cast<const uint8_t*>(&payload) + 4);
    out.insert(out.end(), extras.bytes.begin(), extras.bytes.end());
    return true;
}

}  // namespace pal::physics
