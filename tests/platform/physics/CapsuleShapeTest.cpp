// Capsules against the exact geometry and the two-sphere form they replaced:
// closest distances and normals against a box and a mesh, upright, centred,
// tilted and lying, apart and sunk; and the same capsule back from a
// collision file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/physics/BulletBridge.h"
#include "platform/physics/CollisionFile.h"
#include "tests/platform/physics/PhysicsFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace physicstest;

// The capsule as it used to be made: two spheres whose hull the queries
// walk.
Ref<Shape> TwoSphereCapsule(const Vector4& a, const Vector4& b, float radius) {
    Ref<Shape> shape = CreateCapsuleShape(a, b, radius);
    const btVector3 centres[2] = {ToBt(a), ToBt(b)};
    const btScalar radii[2] = {radius, radius};
    shape->Native()->shape = std::make_unique<btMultiSphereShape>(centres, radii, 2);
    return shape;
}

Quat Turn(float x, float y, float z, float degrees) {
    return FromBt(btQuaternion(btVector3(x, y, z).normalized(), degrees * SIMD_PI / 180.0f));
}

CdPoint Closest(const Shape* shape, const Transform& at, const RigidBody& target) {
    Collidable probe;
    probe.shape = shape;
    probe.transform = at;
    ClosestCdPointCollector collector;
    World::GetClosestPointsAgainst(probe, target, 2.0f, collector);
    EXPECT_TRUE(collector.HasHit());
    return collector.GetHit();
}

// The exact answer for a capsule apart from an axis-aligned box at the
// origin whose edges are rounded by the library's margin: the distance from
// the segment to the inner box is convex along the segment, so a ternary
// search finds its nearest point.
struct Exact {
    float distance;
    btVector3 normal;
};
Exact SegmentToBox(const btVector3& a, const btVector3& b, float radius, const btVector3& half, float margin) {
    const btVector3 inner = half - btVector3(margin, margin, margin);
    auto gap = [&](float t) {
        const btVector3 p = a + (b - a) * t;
        btVector3 q = p;
        q.setMax(-inner);
        q.setMin(inner);
        return p - q;
    };
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 200; ++i) {
        const float m1 = lo + (hi - lo) / 3.0f, m2 = hi - (hi - lo) / 3.0f;
        if (gap(m1).length() <= gap(m2).length()) hi = m2;
        else lo = m1;
    }
    const btVector3 g = gap((lo + hi) * 0.5f);
    return {g.length() - margin - radius, g.normalized()};
}

TEST(CapsuleShapeTest, DistancesAndNormalsAreExactAndMatchTheTwoSphereForm) {
    // A box 2 x 1 x 2 whose top is at y = 0.5, and a flat mesh at y = -3.
    const btVector3 half(1.0f, 0.5f, 1.0f);
    Ref<Shape> boxShape = CreateBoxShape(FromBt(half));
    Ref<RigidBody> box = MakeBody(boxShape.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});
    const float meshY = -3.0f;
    const GroundMesh ground(4, 4.0f, meshY);
    Ref<Shape> meshShape = ground.Build();
    Ref<RigidBody> mesh = MakeBody(meshShape.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});

    struct Case {
        const char* name;
        Vector4 a, b;
        float radius;
        Quat rotation;
        Vector4 boxAt, meshAt;  // where the capsule stands for each target
        bool sunk;              // into the top face, straight up out of it
    };
    const Quat none{0.0f, 0.0f, 0.0f, 1.0f};
    const Case kCases[] = {
        {"upright character capsule above the top", {0, 0.4f, 0, 0}, {0, 1.4f, 0, 0}, 0.4f, none,
         {0.2f, 0.6f, -0.1f, 1}, {0.5f, -2.7f, 0.5f, 1}, false},
        {"centred on Y beside the box", {0, -0.5f, 0, 0}, {0, 0.5f, 0, 0}, 0.3f, none, {1.55f, 0.2f, 0.3f, 1},
         {-1.0f, -2.0f, 2.0f, 1}, false},
        {"lying along X over an edge", {-0.6f, 0, 0, 0}, {0.6f, 0, 0, 0}, 0.25f, none, {1.3f, 1.0f, 0.0f, 1},
         {0.0f, -2.6f, 0.0f, 1}, false},
        {"tilted off-axis capsule near a corner", {0.1f, 0.2f, 0, 0}, {0.3f, 1.3f, 0.2f, 0}, 0.35f,
         Turn(1, 0, 1, 40.0f), {1.5f, 0.9f, 1.4f, 1}, {0.3f, -2.2f, -0.4f, 1}, false},
        {"tilted and sunk into the top", {0, 0, -0.4f, 0}, {0, 0, 0.4f, 0}, 0.3f, Turn(1, 0, 0, 30.0f),
         {0.0f, 0.75f, 0.0f, 1}, {0.0f, -2.75f, 0.0f, 1}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<Shape> capsule = CreateCapsuleShape(c.a, c.b, c.radius);
        Ref<Shape> twoSpheres = TwoSphereCapsule(c.a, c.b, c.radius);
        ASSERT_TRUE(capsule && twoSpheres);
        for (int target = 0; target < 2; ++target) {
            SCOPED_TRACE(target == 0 ? "box" : "mesh");
            const Transform at{c.rotation, target == 0 ? c.boxAt : c.meshAt};
            const btTransform placed = ToBt(at);
            const btVector3 a = placed(ToBt(c.a)), b = placed(ToBt(c.b));
            Exact exact;
            if (target == 1) exact = {std::min(a.y(), b.y()) - meshY - c.radius, btVector3(0, 1, 0)};
            else if (c.sunk) exact = {std::min(a.y(), b.y()) - half.y() - c.radius, btVector3(0, 1, 0)};
            else exact = SegmentToBox(a, b, c.radius, half, boxShape->Native()->shape->getMargin());
            const CdPoint ours = Closest(capsule.Get(), at, target == 0 ? *box : *mesh);
            EXPECT_NEAR(ours.distance, exact.distance, 1e-4f);
            EXPECT_NEAR(ours.normal.x, exact.normal.x(), 1e-4f);
            EXPECT_NEAR(ours.normal.y, exact.normal.y(), 1e-4f);
            EXPECT_NEAR(ours.normal.z, exact.normal.z(), 1e-4f);
            // The two-sphere form walked a hull of round ends and stopped
            // within its tolerance of the same answer.
            const CdPoint old = Closest(twoSpheres.Get(), at, target == 0 ? *box : *mesh);
            EXPECT_NEAR(ours.distance, old.distance, 1e-3f);
            EXPECT_NEAR(ours.normal.x * old.normal.x + ours.normal.y * old.normal.y + ours.normal.z * old.normal.z,
                        1.0f, 1e-3f);
        }
    }
}

// An upright capsule's support is picked by the direction's sign alone: the
// end the library's capsule picks, the upper one for a direction across the
// axis or too short to tell, moved by the placement.
TEST(CapsuleShapeTest, AnUprightCapsulesSupportIsTheEndTheLibrarysCapsulePicks) {
    const btVector3 dirs[] = {{0, 1, 0},     {0, -1, 0},    {0.3f, -0.2f, 0.1f}, {-2, 0.5f, 3},
                              {1, 0, 0},     {0, 0, -1},    {0, -0.005f, 0},     {0, -0.02f, 0},
                              {0, 0, 0},     {5, -1e-6f, 0}};
    const struct {
        btVector3 a, b;
    } kCapsules[] = {{{0, -0.5f, 0}, {0, 0.5f, 0}}, {{0.2f, 0.4f, -0.3f}, {0.2f, 1.4f, -0.3f}}};
    for (const auto& c : kCapsules) {
        const PlacedCapsuleShape placed(c.a, c.b, 0.3f);
        const btVector3 middle = (c.a + c.b) * 0.5f;
        for (const btVector3& d : dirs) {
            SCOPED_TRACE(testing::Message() << d.x() << " " << d.y() << " " << d.z() << " at " << middle.y());
            const btVector3 got = placed.localGetSupportingVertexWithoutMargin(d);
            const btVector3 want = placed.Capsule().localGetSupportingVertexWithoutMargin(d) + middle;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], want[i]) << i;
        }
    }
}

// Capsules in a collision file come back as the same capsule, off-axis or
// centred.
TEST(CapsuleShapeTest, CollisionFilesGiveBackTheSameCapsule) {
    struct Case {
        const char* name;
        Vector4 a, b;
    };
    const Case kCases[] = {
        {"centred on Y", {0, -0.5f, 0, 0}, {0, 0.5f, 0, 0}},
        {"standing on the origin", {0, 0.4f, 0, 0}, {0, 1.4f, 0, 0}},
        {"slanted", {0.1f, -0.2f, 0.3f, 0}, {-0.4f, 0.6f, 0.0f, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<Shape> capsule = CreateCapsuleShape(c.a, c.b, 0.2f);
        Ref<RigidBody> body = MakeBody(capsule.Get(), MotionType::BoxInertia, {1.0f, 2.0f, 3.0f, 1.0f});
        body->SetName("capsule");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteCollisionFile({body.Get()}, {}, bytes));
        Ref<CollisionFile> file = CollisionFile::Load(bytes.data(), bytes.size());
        ASSERT_TRUE(file);
        RigidBody* back = file->GetFirstSystem()->FindBody("capsule");
        ASSERT_NE(back, nullptr);
        const Shape* shape = back->GetShape();
        ASSERT_EQ(shape->GetType(), ShapeType::Capsule);
        EXPECT_FLOAT_EQ(shape->GetRadius(), 0.2f);
        Aabb original, read;
        capsule->GetAabb(Transform{}, 0.0f, original);
        shape->GetAabb(Transform{}, 0.0f, read);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((&read.min.x)[i], (&original.min.x)[i], 1e-5f);
            EXPECT_NEAR((&read.max.x)[i], (&original.max.x)[i], 1e-5f);
        }
    }
}

// A capsule lying on the ground and set rolling: the friction of its
// contacts does no work on a pure roll, so it rolls on unless it resists
// rolling, whichever form it has: upright and turned onto its side, lying
// along x, or the library's own capsule. Resisting, it comes to rest.
TEST(CapsuleShapeTest, ALyingCapsuleRollsOnUnlessItResistsRolling) {
    struct Case {
        const char* name;
        Vector4 a, b;
        float turn;  // degrees about z
        bool library;
        float rolling;
        bool rests;
    };
    const Vector4 down{0, -0.125f, 0, 0}, up{0, 0.125f, 0, 0}, left{-0.125f, 0, 0, 0}, right{0.125f, 0, 0, 0};
    const Case kCases[] = {
        {"upright, free", down, up, 90.0f, false, 0.0f, false},
        {"along x, free", left, right, 0.0f, false, 0.0f, false},
        {"the library's, free", down, up, 90.0f, true, 0.0f, false},
        {"upright, resisting", down, up, 90.0f, false, 1.0f, true},
        {"along x, resisting", left, right, 0.0f, false, 1.0f, true},
        {"the library's, resisting", down, up, 90.0f, true, 1.0f, true},
    };
    const GroundMesh grid(20, 2.0f, 0.0f);
    const Ref<Shape> ground = grid.Build();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld();
        Ref<RigidBody> floor = MakeBody(ground.Get(), MotionType::Fixed, {0, 0, 0, 1});
        ASSERT_TRUE(world->AddEntity(floor.Get()));
        Ref<Shape> capsule = CreateCapsuleShape(c.a, c.b, 0.15f);
        if (c.library) capsule->Native()->shape = std::make_unique<btCapsuleShape>(0.15f, 0.25f);
        Ref<RigidBody> body = MakeBody(capsule.Get(), MotionType::BoxInertia, {0, 0.15f, 0, 1}, 10.0f);
        body->SetRotation(Turn(0, 0, 1, c.turn));
        body->SetRollingFriction(c.rolling);
        ASSERT_TRUE(world->AddEntity(body.Get()));
        // Rolling along +z over its axis x: the contact point stands still.
        body->SetLinearVelocity({0, 0, 3.0f, 0});
        body->SetAngularVelocity({20.0f, 0, 0, 0});
        auto moving = [&] {
            const Vector4 v = body->GetLinearVelocity(), w = body->GetAngularVelocity();
            return v.x * v.x + v.y * v.y + v.z * v.z > 0.01f || w.x * w.x + w.y * w.y + w.z * w.z > 0.01f;
        };
        int steps = 0;
        for (; steps < 300 && moving(); ++steps) world->Step(1.0f / 60.0f);
        EXPECT_EQ(steps < 300, c.rests);
        const Vector4 at = body->GetPosition();
        if (c.rests)
            EXPECT_LT(at.z, 1.5f) << "the roll resisted";
        else
            EXPECT_GT(at.z, 5.0f) << "rolled on";
        EXPECT_NEAR(at.y, 0.15f, 0.05f) << "on the ground";
    }
    // Not a length: refused with a trace line, the value kept; copies keep it.
    Ref<Shape> capsule = CreateCapsuleShape({0, -0.125f, 0, 0}, {0, 0.125f, 0, 0}, 0.15f);
    Ref<RigidBody> body = MakeBody(capsule.Get(), MotionType::BoxInertia, {0, 1, 0, 1}, 10.0f);
    EXPECT_EQ(body->GetRollingFriction(), 0.0f);
    body->SetRollingFriction(0.25f);
    for (float bad : {-1.0f, std::nanf(""), INFINITY}) {
        testsupport::TraceCapture trace;
        body->SetRollingFriction(bad);
        EXPECT_TRUE(trace.Contains("rolling friction")) << bad;
        EXPECT_EQ(body->GetRollingFriction(), 0.25f) << bad;
    }
    EXPECT_EQ(body->Clone()->GetRollingFriction(), 0.25f);
}

}  // namespace
