/*
 * Checks collision files by round trip: a data kit writer or WriteCollisionFile turns a spec or
 * live bodies into bytes in memory, CollisionFile::Load rebuilds a physics system from them, and
 * the tests compare the rebuilt bodies, shapes and joints with the input. Three tests go on to put
 * the loaded bodies into a world, to simulate them or cast rays at them. The last tests edit the
 * bytes by hand, using Chunks to find where the library's part of the file stops and the program's
 * own chunk begins. Those edits rely on fixed offsets and record sizes, so a change to the file
 * layout must be carried into them.
 */
#include "platform/physics/CollisionFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/physics/PhysicsFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace physicstest;

class CollisionFileTest : public ::testing::Test {};

// Builds a small skeleton whose bones are listed parents first, because a parent is given as an
// index into the same list and -1 marks the root. The tests rely on this order: pelvis 0, spine 1,
// head 2, arm_l 3.
datakit::RagdollSpec FourBones() {
    datakit::RagdollSpec spec;
    auto bone = [&](const char* name, int32_t parent, float x0, float y0, float x1, float y1, float mass) {
        datakit::RagdollBoneSpec b;
        b.name = name;
        b.parent = parent;
        b.from[0] = x0;
        b.from[1] = y0;
        b.to[0] = x1;
        b.to[1] = y1;
        b.mass = mass;
        // System group 2; each bone does not collide with its parent.
        b.filterWord = GroupFilter::CalcFilterInfo(6, 2, static_cast<uint32_t>(spec.bones.size() + 1),
                                                   static_cast<uint32_t>(parent + 1));
        // The filter word above uses bones.size() + 1 before this push, so ids start at 1 and 0 is
        // left to mean no parent. The head, for example, is pushed third with parent index 1 and
        // gets id 3 and parent id 2.
        spec.bones.push_back(b);
    };
    bone("pelvis", -1, 0.0f, 1.0f, 0.0f, 1.2f, 12.0f);
    bone("spine", 0, 0.0f, 1.2f, 0.0f, 1.6f, 10.0f);
    bone("head", 1, 0.0f, 1.6f, 0.0f, 1.9f, 4.0f);
    bone("arm_l", 1, 0.0f, 1.5f, 0.5f, 1.5f, 3.0f);
    return spec;
}

// Loads the four-bone ragdoll, checks it part by part while it is still outside a world, then lets
// it drop for three simulated seconds to show that the loaded joints really hold.
TEST_F(CollisionFileTest, ARagdollKeepsItsBodiesByNameAndItsJoints) {
    const std::vector<uint8_t> bytes = datakit::WriteRagdollCollisionFile(FourBones());
    ASSERT_FALSE(bytes.empty());
    Ref<CollisionFile> file = CollisionFile::Load(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GetSystems().size(), 1u);
    const PhysicsSystemData& system = *file->GetFirstSystem();
    ASSERT_EQ(system.bodies.size(), 4u);
    const char* names[] = {"pelvis", "spine", "head", "arm_l"};
    const float masses[] = {12.0f, 10.0f, 4.0f, 3.0f};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        RigidBody* body = system.FindBody(names[i]);
        // Comparing pointers checks two things at once: the lookup by name returns the system's
        // own body, and the bodies come back in the order the bones were listed.
        ASSERT_EQ(body, system.bodies[i].Get());
        EXPECT_FLOAT_EQ(body->GetMass(), masses[i]);
        EXPECT_EQ(body->GetCollisionFilterInfo(), GroupFilter::CalcFilterInfo(6, 2, static_cast<uint32_t>(i + 1),
                                                                              i == 0 ? 0u : (i == 1 ? 1u : 2u)));
        EXPECT_EQ(body->GetMotionType(), MotionType::BoxInertia);
        EXPECT_EQ(body->GetShape()->GetType(), ShapeType::Capsule);
        // FourBones sets no radius, so 0.1 is the value the data kit supplies when a spec leaves
        // it out.
        EXPECT_FLOAT_EQ(body->GetShape()->GetRadius(), 0.1f);
        // Loading alone puts no body into a world; the caller does that with AddEntity, as further
        // down.
        EXPECT_EQ(body->GetWorld(), nullptr);
    }
    // A body sits at the midpoint of its bone: the head runs from y 1.6 to 1.9, giving 1.75, and
    // the arm from x 0 to 0.5, giving 0.25.
    EXPECT_NEAR(system.FindBody("head")->GetPosition().y, 1.75f, 1e-6f);
    EXPECT_NEAR(system.FindBody("arm_l")->GetPosition().x, 0.25f, 1e-6f);
    EXPECT_EQ(system.FindBody("tail"), nullptr);

    // One joint per bone that has a parent, so four bones give three. A joint is named after its
    // child bone, with the parent as body A and the child as body B.
    ASSERT_EQ(system.constraints.size(), 3u);
    struct Joint {
        const char* name;
        const char* parent;
        const char* child;
    };
    const Joint kJoints[] = {{"joint_spine", "pelvis", "spine"}, {"joint_head", "spine", "head"}, {"joint_arm_l", "spine", "arm_l"}};
    for (const auto& j : kJoints) {
        SCOPED_TRACE(j.name);
        Constraint* c = system.FindConstraint(j.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetType(), ConstraintType::Ragdoll);
        EXPECT_EQ(c->GetBodyA(), system.FindBody(j.parent));
        EXPECT_EQ(c->GetBodyB(), system.FindBody(j.child));
    }

    // The bodies join a world, fall onto the ground and stay jointed.
    Ref<World> world = MakeWorld();
    // Bones touch or start inside their parents: the arm begins at y 1.5, within the spine's 1.2
    // to 1.6. This filter reads the words set in FourBones, which keep such pairs from colliding
    // and pushing against their joints.
    Ref<GroupFilter> filter = GroupFilter::Create();
    world->SetCollisionFilter(filter.Get());
    Ref<Shape> floorShape = CreateBoxShape({10.0f, 0.5f, 10.0f, 0.0f});
    // Box sizes are half extents, so a half height of 0.5 centred at y -0.5 puts the top of the
    // floor at y 0.
    Ref<RigidBody> floor = MakeBody(floorShape.Get(), MotionType::Fixed, {0.0f, -0.5f, 0.0f, 1.0f});
    world->AddEntity(floor.Get());
    for (const auto& body : system.bodies) ASSERT_TRUE(world->AddEntity(body.Get()));
    for (const auto& joint : system.constraints) ASSERT_TRUE(world->AddConstraint(joint.Get()));
    for (int i = 0; i < 180; ++i) world->Step(1.0f / 60.0f);
    const Vector4 head = system.FindBody("head")->GetPosition();
    const Vector4 spine = system.FindBody("spine")->GetPosition();
    // The head started at y 1.75, so a height below 1 shows that it fell and was not held in
    // place.
    EXPECT_LT(head.y, 1.0f);
    const float dx = head.x - spine.x, dy = head.y - spine.y, dz = head.z - spine.z;
    // The spine's centre started at y 1.4 and the head's at 1.75, so 0.35 apart. The distance is
    // measured in all three axes because the ragdoll may be lying in any direction by now.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.35f, 0.05f);
    world->RemoveAll();
}

// Writes a grid of 4 by 4 cells, two triangles a cell, with three materials in turn, and checks
// the materials both triangle by triangle and through a ray hit.
TEST_F(CollisionFileTest, AMapMeshKeepsItsPerTriangleMaterials) {
    datakit::MapMeshSpec spec = datakit::FlatGridMesh(4, 2.0f, 0.0f, 3);
    spec.name = "block_07";
    spec.position[1] = 5.0f;
    const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(spec);
    ASSERT_FALSE(bytes.empty());
    Ref<CollisionFile> file = CollisionFile::Load(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    RigidBody* body = file->GetFirstSystem()->FindBody("block_07");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMotionType(), MotionType::Fixed);
    EXPECT_EQ(body->GetCollisionFilterInfo(), 15u);
    const Shape* mesh = body->GetShape();
    ASSERT_EQ(mesh->GetType(), ShapeType::TriangleMesh);
    ASSERT_EQ(mesh->GetChildCount(), 32u);
    for (uint32_t t = 0; t < mesh->GetChildCount(); ++t) {
        // Materials are looked up by shape key, not by triangle index, so the index goes through
        // GetChildKey first. A ray hit reports the same kind of key as its path's leaf.
        const MeshMaterial* m = mesh->GetMeshMaterial(mesh->GetChildKey(t));
        ASSERT_NE(m, nullptr);
        // Triangle t uses material t % 3, whose third word is 0x100 plus that index: triangle 4
        // must give 0x101.
        EXPECT_EQ(m->words[2], 0x100u + t % 3) << t;
    }
    Ref<World> world = MakeWorld();
    world->AddEntity(body);
    ClosestRayHitCollector ray;
    world->CastRay({{1.3f, 9.0f, 0.4f, 1.0f}, {1.3f, 0.0f, 0.4f, 1.0f}, 0}, ray);
    ASSERT_TRUE(ray.HasHit());
    // The grid spans -4 to 4 in cells of 2. The ray's x of 1.3 gives (1.3 + 4) / 2 = 2.65 and its
    // z of 0.4 gives 2.2, so it meets cell 2 both ways. That is cell 2 * 4 + 2 = 10, which holds
    // triangles 20 and 21, and the ray lands in the first of them.
    EXPECT_EQ(mesh->GetMeshMaterial(ray.GetHit().path.Leaf())->words[2], 0x100u + 20 % 3);
    world->RemoveAll();
}

TEST_F(CollisionFileTest, AHeightFieldKeepsItsSamplesAndTable) {
    datakit::HeightFieldSpec spec;
    spec.columns = 5;
    spec.rows = 4;
    for (uint32_t i = 0; i < 20; ++i) {
        // Samples run along a row first, so i % 5 is the column: the height climbs by 0.25 per
        // column and is the same in all rows. A mix-up of rows and columns would therefore change
        // the surface the ray meets.
        spec.heights.push_back(0.25f * static_cast<float>(i % 5));
        // Unlike the heights, these values differ for all 20 samples, so a table that came back
        // shifted or reordered would show.
        spec.sampleTable.push_back(500 + i);
    }
    spec.scale[0] = 2.0f;
    spec.scale[2] = 3.0f;
    spec.flipSplit = true;
    spec.position[0] = 10.0f;
    const std::vector<uint8_t> bytes = datakit::WriteHeightFieldCollisionFile(spec);
    ASSERT_FALSE(bytes.empty());
    Ref<CollisionFile> file = CollisionFile::Load(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    RigidBody* body = file->GetFirstSystem()->FindBody("terrain");
    ASSERT_NE(body, nullptr);
    const Shape* field = body->GetShape();
    ASSERT_EQ(field->GetType(), ShapeType::HeightField);
    EXPECT_EQ(field->GetColumns(), 5u);
    EXPECT_EQ(field->GetRows(), 4u);
    ASSERT_NE(field->GetSampleTable(), nullptr);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(field->GetSampleTable()[i], 500 + i);
    Ref<World> world = MakeWorld();
    world->AddEntity(body);
    ClosestRayHitCollector ray;
    // Column 2 (x 4..6), row 1 (z 3..6): its height rises from 0.5 to 0.75.
    world->CastRay({{10.0f + 5.0f, 9.0f, 4.0f, 1.0f}, {10.0f + 5.0f, -9.0f, 4.0f, 1.0f}, 0}, ray);
    ASSERT_TRUE(ray.HasHit());
    // The leaf key holds the column in bits 1 to 15 and the row from bit 16 up; bit 0 is shifted
    // out and not checked. Column 2 of row 1 is thus 0x10004 or 0x10005.
    EXPECT_EQ((ray.GetHit().path.Leaf() >> 1) & 0x7FFFu, 2u);
    EXPECT_EQ(ray.GetHit().path.Leaf() >> 16, 1u);
    // The ray runs 18 units down from y 9, so the fraction turns back into a height. At local x 5
    // it is halfway across column 2, between 0.5 and 0.75, which gives 0.625.
    EXPECT_NEAR(9.0f - 18.0f * ray.GetHit().fraction, 0.625f, 1e-4f);
    world->RemoveAll();
}

// Mixes a keyframed box, a fixed height field and a moving compound in one file, to show that
// neither the motion type nor the kind of shape changes the order of the bodies. It also checks
// settings that the data kit specs in the other tests do not touch.
TEST_F(CollisionFileTest, BodiesKeepTheirOrderAndSettingsAcrossKinds) {
    Ref<Shape> box = CreateBoxShape({0.5f, 1.0f, 1.5f, 0.0f});
    Ref<Shape> sphere = CreateSphereShape(0.75f);
    const float heights[4] = {0, 1, 2, 3};
    HeightFieldDesc desc;
    desc.columns = 2;
    desc.rows = 2;
    desc.heights = heights;
    Ref<Shape> field = CreateHeightFieldShape(desc);
    const Shape* children[] = {box.Get(), sphere.Get()};
    Transform placements[2];
    placements[1].translation = {0.0f, 3.0f, 0.0f, 1.0f};
    Ref<Shape> compound = CreateCompoundShape(children, placements, 2);
    Ref<RigidBody> a = MakeBody(box.Get(), MotionType::Keyframed, {1, 2, 3, 1}, 7.0f, 13);
    Ref<RigidBody> b = MakeBody(field.Get(), MotionType::Fixed, {4, 5, 6, 1}, 1.0f, 15);
    Ref<RigidBody> c = MakeBody(compound.Get(), MotionType::BoxInertia, {7, 8, 9, 1}, 2.5f, 0x00030007);
    a->SetName("a");
    b->SetName("b");
    c->SetName("c");
    // These three settings are given to the last body only and read back from bodies[2], so they
    // also tie the settings to the right body.
    c->SetGravityFactor(0.25f);
    c->SetContactPointCallbackDelay(3);
    c->SetQualityType(kQualityCritical);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteCollisionFile({a.Get(), b.Get(), c.Get()}, {}, bytes));
    Ref<CollisionFile> file = CollisionFile::Load(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    const auto& bodies = file->GetFirstSystem()->bodies;
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0]->GetName(), "a");
    EXPECT_EQ(bodies[1]->GetName(), "b");
    EXPECT_EQ(bodies[2]->GetName(), "c");
    EXPECT_EQ(bodies[0]->GetMotionType(), MotionType::Keyframed);
    EXPECT_EQ(bodies[0]->GetCollisionFilterInfo(), 13u);
    EXPECT_FLOAT_EQ(bodies[0]->GetMass(), 7.0f);
    EXPECT_FLOAT_EQ(bodies[1]->GetPosition().z, 6.0f);
    EXPECT_EQ(bodies[2]->GetCollisionFilterInfo(), 0x00030007u);
    EXPECT_FLOAT_EQ(bodies[2]->GetGravityFactor(), 0.25f);
    EXPECT_EQ(bodies[2]->GetContactPointCallbackDelay(), 3);
    EXPECT_EQ(bodies[2]->GetQualityType(), kQualityCritical);
    const Shape* rebuilt = bodies[2]->GetShape();
    ASSERT_EQ(rebuilt->GetType(), ShapeType::Compound);
    ASSERT_EQ(rebuilt->GetChildCount(), 2u);
    EXPECT_FLOAT_EQ(rebuilt->GetChildTransform(1).translation.y, 3.0f);
    EXPECT_FLOAT_EQ(bodies[0]->GetShape()->GetHalfExtents().z, 1.5f);

    // What a file cannot hold is refused.
    Ref<Shape> cylinder = CreateCylinderShape({0, 0, 0, 0}, {1, 0, 0, 0}, 0.5f);
    Ref<RigidBody> d = MakeBody(cylinder.Get(), MotionType::Fixed, {0, 0, 0, 1});
    // Starts with three bytes so that a refused write can be seen to leave the caller's buffer at
    // its old size; an empty vector could not show whether it had been cleared.
    std::vector<uint8_t> refused{1, 2, 3};
    EXPECT_FALSE(WriteCollisionFile({d.Get()}, {}, refused));
    EXPECT_EQ(refused.size(), 3u);
}

// The offsets of a file's chunks, by code, as the library lays them out.
struct ChunkInfo {
    std::string code;
    // Offset of the chunk's 24-byte header from the start of the file; its data begins at header +
    // 24.
    size_t header;
    // Bytes of data after the header, which is not counted.
    int32_t length;
    // Index of the struct that describes the data. The damage test takes -1 to mean data without a
    // struct, which is how it finds a name.
    int32_t dna;
    // How many elements the data holds, so length / number is the size of one: 96 bytes with
    // number 24 are 4-byte elements.
    int32_t number;
};

// Walks the chunks from the end of the 12-byte file header, stepping 24 + length each time, and
// stops after DNA1. *dnaEnd is then the first byte past that chunk, where the program's own chunk
// starts. The lengths are used as read, so call it on bytes fresh from a writer, before any damage
// is done.
std::vector<ChunkInfo> Chunks(const std::vector<uint8_t>& bytes, size_t* dnaEnd) {
    std::vector<ChunkInfo> out;
    size_t at = 12;
    while (at + 24 <= bytes.size()) {
        ChunkInfo c;
        c.code.assign(reinterpret_cast<const char*>(&bytes[at]), 4);
        c.header = at;
        // Fields are copied out with memcpy because a chunk may start at an offset that is not
        // aligned for an int32_t.
        std::memcpy(&c.length, &bytes[at + 4], 4);
        std::memcpy(&c.dna, &bytes[at + 16], 4);
        std::memcpy(&c.number, &bytes[at + 20], 4);
        out.push_back(c);
        at += 24 + static_cast<size_t>(c.length);
        if (c.code == "DNA1") break;
    }
    *dnaEnd = at;
    return out;
}

// Gives the shapes different user data, nests one inside a transform inside a list, and checks
// that each value returns on its own shape. The same bytes are then cut back to a version 1 file
// to check that such files still load.
TEST_F(CollisionFileTest, ShapesKeepTheirUserDataAndTheirListsAndTransforms) {
    Ref<Shape> marked = CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    Ref<Shape> plain = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    marked->SetUserData(0x0100);
    plain->SetUserData(0x0001);
    Transform up;
    up.translation = {0.0f, 2.0f, 0.0f, 1.0f};
    Ref<Shape> raised = CreateTransformShape(plain.Get(), up);
    raised->SetUserData(0x0300);
    const Shape* children[] = {marked.Get(), raised.Get()};
    Ref<Shape> list = CreateListShape(children, 2);
    const Vector4 corners[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Ref<Shape> hull = CreateConvexVerticesShape(corners, 4);
    hull->SetUserData(0xABCD1234u);
    Ref<RigidBody> a = MakeBody(list.Get(), MotionType::Fixed, {0, 0, 0, 1});
    Ref<RigidBody> b = MakeBody(hull.Get(), MotionType::Fixed, {5, 0, 0, 1});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteCollisionFile({a.Get(), b.Get()}, {}, bytes));
    Ref<CollisionFile> file = CollisionFile::Load(bytes.data(), bytes.size());
    ASSERT_TRUE(file);
    const auto& bodies = file->GetFirstSystem()->bodies;
    ASSERT_EQ(bodies.size(), 2u);
    const Shape* top = bodies[0]->GetShape();
    ASSERT_EQ(top->GetType(), ShapeType::List);
    ASSERT_EQ(top->GetChildCount(), 2u);
    ChildShapeBuffer buffer;
    // One buffer serves both GetChild calls, so the first child is checked before the second is
    // fetched.
    EXPECT_EQ(top->GetChild(0, buffer)->GetUserData(), 0x0100u);
    const Shape* transform = top->GetChild(1, buffer);
    ASSERT_EQ(transform->GetType(), ShapeType::Transform);
    EXPECT_EQ(transform->GetUserData(), 0x0300u);
    EXPECT_FLOAT_EQ(transform->GetWrappedTransform().translation.y, 2.0f);
    EXPECT_EQ(transform->GetWrappedShape()->GetUserData(), 0x0001u);
    EXPECT_EQ(bodies[1]->GetShape()->GetUserData(), 0xABCD1234u);

    // A file of the first version (no shape records) still loads, with
    // compounds and no user data.
    std::vector<uint8_t> first = bytes;
    // The records: count, then per body its node count and 8 bytes a node
    // (four nodes in the list body, one in the hull's).
    const size_t records = 4 + (4 + 4 * 8) + (4 + 8);
    size_t dnaEnd = 0;
    Chunks(first, &dnaEnd);
    uint32_t payload = 0;
    std::memcpy(&payload, &first[dnaEnd + 8], 4);
    // The chunk stores its own payload size, and Load refuses a file whose size does not match it,
    // so the size must shrink by exactly what is cut from the end.
    payload -= static_cast<uint32_t>(records);
    std::memcpy(&first[dnaEnd + 8], &payload, 4);
    // The version sits at byte 4 of the chunk; writing its low byte is enough for a small number
    // stored little-endian.
    first[dnaEnd + 4] = 1;
    first.resize(first.size() - records);
    Ref<CollisionFile> old = CollisionFile::Load(first.data(), first.size());
    ASSERT_TRUE(old);
    const auto& oldBodies = old->GetFirstSystem()->bodies;
    ASSERT_EQ(oldBodies.size(), 2u);
    // Without the shape records nothing tells a list from a compound, so the same body comes back
    // as a compound.
    EXPECT_EQ(oldBodies[0]->GetShape()->GetType(), ShapeType::Compound);
    EXPECT_EQ(oldBodies[1]->GetShape()->GetUserData(), 0u);
}

// Damages a copy of a good file in one way per case and checks that Load refuses it for that very
// reason, then tries plain cuts at many lengths.
TEST_F(CollisionFileTest, DamagedFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> ragdoll = datakit::WriteRagdollCollisionFile(FourBones());
    const std::vector<uint8_t> mesh = datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(2, 1.0f, 0.0f, 2));
    size_t ragdollDna = 0;
    size_t meshDna = 0;
    const std::vector<ChunkInfo> ragdollChunks = Chunks(ragdoll, &ragdollDna);
    const std::vector<ChunkInfo> meshChunks = Chunks(mesh, &meshDna);
    // Finds the first chunk with the given code. For dna, -2 accepts any value, -1 only chunks
    // without a struct, and any other number only chunks with one.
    auto firstOf = [](const std::vector<ChunkInfo>& chunks, const std::string& code, int32_t dna) {
        for (const ChunkInfo& c : chunks)
            if (c.code == code && (dna == -2 || (dna == -1 ? c.dna == -1 : c.dna >= 0))) return c;
        // No match gives a zeroed ChunkInfo. Its header of 0 cannot be a real chunk, since the
        // first one starts at 12, so the assertion on name.header catches it.
        return ChunkInfo{};
    };
    const ChunkInfo name = firstOf(ragdollChunks, "ARAY", -1);
    ChunkInfo indices;
    for (const ChunkInfo& c : meshChunks)
        if (c.code == "ARAY" && c.number == 24 && c.length == 96) indices = c;
    ASSERT_GT(name.header, 0u);
    ASSERT_GT(indices.header, 0u);
    ASSERT_GT(ragdoll.size(), ragdollDna + 12);

    struct Case {
        const char* name;
        bool onMesh;
        // The arguments are the bytes to damage, the chunk picked for the file (the name for the
        // ragdoll, the indices for the mesh) and the end of DNA1. A plain function pointer will do
        // because the lambdas capture nothing.
        void (*damage)(std::vector<uint8_t>&, const ChunkInfo&, size_t);
        const char* reason;
    };
    const Case kCases[] = {
        {"truncated", false, [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) { b.resize(b.size() / 2); },
         "beyond the end"},
        {"another build's header", false, [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) { b[9] = 'V'; },
         "(header)"},
        {"struct description changed", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t dnaEnd) { b[dnaEnd - 100] ^= 0x20; },
         "struct description differs"},
        {"chunk length beyond the end", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) {
             // So close to the top of int32_t that adding the 24-byte header in 32 bits would
             // overflow; the bounds check has to refuse it without wrapping round.
             const int32_t huge = 0x7FFFFFF0;
             std::memcpy(&b[12 + 4], &huge, 4);
         },
         "chunk length beyond the end"},
        {"a chunk kind files do not hold", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) { std::memcpy(&b[12], "DWLD", 4); },
         "chunk of a kind"},
        {"a name without its end", false,
         [](std::vector<uint8_t>& b, const ChunkInfo& n, size_t) {
             // Fills the whole data of the chunk, its terminating zero included, so no end of the
             // string is left inside it.
             std::memset(&b[n.header + 24], 'x', static_cast<size_t>(n.length));
         },
         "name without its end"},
        {"a shape name pointing nowhere", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) {
             const uint64_t nowhere = 0xFFFFFFEDu;
             std::memcpy(&b[12 + 24], &nowhere, 8);  // the first shape's name
         },
         "shape name without its end"},
        {"a parser marker in a name", false,
         [](std::vector<uint8_t>& b, const ChunkInfo& n, size_t) { std::memcpy(&b[n.header + 24], "REND", 4); },
         "parser marker"},
        {"a mesh index beyond its vertices", true,
         [](std::vector<uint8_t>& b, const ChunkInfo& i, size_t) {
             // Byte 8 of the data is the third index of the first triangle. The grid has only 9
             // vertices, so valid indices are 0 to 8.
             const int32_t far = 1000000;
             std::memcpy(&b[i.header + 24 + 8], &far, 4);
         },
         "mesh index beyond its vertices"},
        {"our chunk missing", false, [](std::vector<uint8_t>& b, const ChunkInfo&, size_t dnaEnd) { b.resize(dnaEnd); },
         "our chunk is missing"},
        {"our chunk of another version", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t dnaEnd) { b[dnaEnd + 4] = 9; }, "another version"},
        {"our chunk's size", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) { b.push_back(0); }, "size does not match"},
        {"body records short of the bodies", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t dnaEnd) {
             // One body record fewer, the file shortened to match.
             uint32_t count = 0, payload = 0;
             std::memcpy(&count, &b[dnaEnd + 12], 4);
             std::memcpy(&payload, &b[dnaEnd + 8], 4);
             --count;
             // A body record is 44 bytes. Count, payload size and file length all shrink together,
             // so the size check still passes and only the comparison with the number of bodies, 3
             // against 4, can refuse the file.
             payload -= 44;
             std::memcpy(&b[dnaEnd + 12], &count, 4);
             std::memcpy(&b[dnaEnd + 8], &payload, 4);
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(dnaEnd + 16), b.begin() + static_cast<std::ptrdiff_t>(dnaEnd + 60));
         },
         "body records do not match"},
        {"a body with one shape record too many", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t dnaEnd) {
             // The last body's node count is 4 + 8 bytes from the end.
             uint32_t nodes = 0, payload = 0;
             std::memcpy(&nodes, &b[b.size() - 12], 4);
             std::memcpy(&payload, &b[dnaEnd + 8], 4);
             // A capsule is a single node, so the count goes from 1 to 2. The payload size grows
             // by the 8 bytes added below, which keeps the size check satisfied and leaves the
             // node count as the only thing wrong.
             ++nodes;
             payload += 8;
             std::memcpy(&b[b.size() - 12], &nodes, 4);
             std::memcpy(&b[dnaEnd + 8], &payload, 4);
             b.insert(b.end(), 8, 0);
         },
         "shape records do not match"},
        {"a list record on a capsule", false,
         [](std::vector<uint8_t>& b, const ChunkInfo&, size_t) { b[b.size() - 4] = 8; },
         "shape records do not match"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage from one never reaches the next.
        std::vector<uint8_t> bytes = c.onMesh ? mesh : ragdoll;
        c.damage(bytes, c.onMesh ? indices : name, c.onMesh ? meshDna : ragdollDna);
        // Must exist before Load runs to catch what it reports, and is made anew for each case so
        // that an earlier reason cannot satisfy a later check.
        testsupport::TraceCapture trace;
        EXPECT_FALSE(CollisionFile::Load(bytes.data(), bytes.size()));
        EXPECT_TRUE(trace.Contains("collision file refused")) << (trace.Lines().empty() ? "" : trace.Lines()[0]);
        // Checking the reason as well as the refusal matters: a case stopped by some earlier check
        // would otherwise pass without testing its own.
        EXPECT_TRUE(trace.Contains(c.reason)) << (trace.Lines().empty() ? "" : trace.Lines()[0]);
    }
    // Every cut of the file is refused, none read past its end.
    for (size_t cut = 0; cut < ragdoll.size(); cut += 97) {
        // The cut is copied into a vector of its own instead of passing a smaller size with the
        // full data, so the bytes after the cut are not there to be read. The first cut is 0
        // bytes, which covers empty input.
        const std::vector<uint8_t> part(ragdoll.begin(), ragdoll.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(CollisionFile::Load(part.data(), part.size())) << cut;
    }
    // The undamaged ragdoll still loads, so the refusals above come from the damage and not from
    // the file they started with.
    EXPECT_TRUE(CollisionFile::Load(ragdoll.data(), ragdoll.size()));
}

}  // namespace
