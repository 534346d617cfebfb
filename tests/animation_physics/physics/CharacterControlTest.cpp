/*
 * Drives a walking capsule, a crawler that clings to surfaces and a flying ball through small
 * scenes, and compares their state with values worked out by hand. The fixture registers and
 * builds a fresh world for each test and holds references to the boxes it adds. Walker and crawler
 * loops call Update, which sets the velocity, and then Step, which moves the body. Contacts that a
 * step gathers for the crawler count in the following Update, so it needs two rounds before it can
 * cling. The flyer loop steps first and updates second, so its Update sees the step just made.
 */
#include "animation_physics/physics/CharacterControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/physics/CharacterControl_Cling.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/FlyingCharacterControl.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "platform/physics/CollisionFile.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace {

using namespace pal::physics;
using xgs::havok::CharacterControl_Cling;
using xgs::havok::CharacterControl_Walk;
using tpk::mt::Vector;

constexpr float kDt = 1.0f / 60.0f;
// Velocity that gravity adds in one step: -14.7 / 60 = -0.245. Expected speeds in the tests are
// multiples of it.
constexpr float kG = -14.7f / 60.0f;

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_holder.Create(nullptr);
    }
    // Runs before the fixture's members are destroyed, so the world is emptied and gone while
    // m_kept and m_map still hold their references. Characters are locals of the test bodies and
    // have already been destroyed by then.
    void TearDown() override {
        m_holder.EmptyWorld();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }
    World& TheWorld() { return *m_holder.GetWorld(); }
    void Step() { m_holder.StepWorld(kDt); }

    // A fixed box with its top face at `top`, centred on (x, z).
    RigidBody* AddBox(float x, float top, float z, float hx, float hy, float hz) {
        Ref<Shape> box = CreateBoxShape({hx, hy, hz, 0.0f});
        RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = MotionType::Fixed;
        info.m_position[0] = x;
        // A body's position is the centre of its box, so the top face needs the half height taken
        // off: top -3 with hy 1 gives a centre at -4 and a box from -5 to -3.
        info.m_position[1] = top - hy;
        info.m_position[2] = z;
        Ref<RigidBody> body = RigidBody::Create(info);
        TheWorld().AddEntity(body.Get());
        m_kept.push_back(body);
        return body.Get();
    }

    // Places a capsule whose lowest point is the body's own position: the lower centre at 0.4
    // minus the radius 0.4 gives 0, and the upper centre at 1.4 plus 0.4 gives a top at 1.8. The y
    // passed in is therefore the height of the feet, which the landing checks rely on. The slope
    // limit is pi / 3, or 60 degrees. The result must be checked before the walker is used.
    bool MakeWalker(CharacterControl_Walk& walker, float x, float y, float z) {
        CharacterInfo info;
        info.position = {x, y, z, 1.0f};
        info.maxSlope = 1.0471976f;
        CharacterControl_Walk::Capsule capsule;
        capsule.vertexA = {0.0f, 0.4f, 0.0f, 0.0f};
        capsule.vertexB = {0.0f, 1.4f, 0.0f, 0.0f};
        capsule.radius = 0.4f;
        return walker.Create(&m_holder, info, capsule);
    }

    xgs::game::PhysicsWorld m_holder;
    std::vector<Ref<RigidBody>> m_kept;
    Ref<CollisionFile> m_map;
};

TEST_F(CharacterTest, AWalkerCrossesAKitMadeMapStepsOffALedgeJumpsAndLands) {
    // The upper floor is a map mesh from the data kit (x and z from -5 to 5
    // at height 0); the ground below is a box whose top lies at -3.
    const std::vector<uint8_t> bytes = datakit::WriteMapMeshCollisionFile(datakit::FlatGridMesh(4, 2.5f, 0.0f, 0));
    m_map = CollisionFile::Load(bytes.data(), bytes.size());
    ASSERT_TRUE(m_map);
    TheWorld().AddEntity(m_map->GetFirstSystem()->bodies[0].Get());
    // The box reaches 40 units out, far beyond the upper floor, so the walker still lands on it
    // after drifting sideways during the fall.
    AddBox(0.0f, -3.0f, 0.0f, 40.0f, 1.0f, 40.0f);
    CharacterControl_Walk walker;
    ASSERT_TRUE(MakeWalker(walker, 2.0f, 0.01f, 0.0f));
    EXPECT_EQ(walker.gravity, -14.7f);
    EXPECT_TRUE(walker.body.GetRigidBody()->HasProperty(xgs::havok::kPropertyCharacter));
    // At 3 units per second the walker covers 0.05 a step. From x 2 to the edge at 5 takes about
    // 60 steps, and a fall of 3 units takes about 40 more, so the 150 steps below cover the walk,
    // the fall and the landing.
    walker.moveVelocity = {3.0f, 0.0f, 0.0f, 1.0f};

    std::vector<int32_t> states;
    std::vector<float> velocityY;
    for (int i = 0; i < 150; ++i) {
        // State and velocity are recorded between Update and Step, so entry i holds what the
        // character decided in step i, before the world moved it.
        walker.Update();
        states.push_back(walker.surface.supportedState);
        velocityY.push_back(walker.velocity.y);
        Step();
    }
    EXPECT_EQ(states[0], kSupported);
    // Index of the first step without support. The check that it exceeds 10 proves the walker
    // really crossed the mesh and did not drop through it at the start.
    size_t off = 0;
    while (off < states.size() && states[off] == kSupported) ++off;
    ASSERT_LT(off + 1, states.size());
    ASSERT_GT(off, 10u);
    EXPECT_EQ(states[off], kUnsupported);
    // The first unsupported step presses down at 6; then gravity counts.
    EXPECT_EQ(velocityY[off], -6.0f);
    // The push of 6 is not carried over: the following step begins from zero and has gained one
    // step of gravity, -0.245, and the one after that two, -0.49.
    EXPECT_NEAR(velocityY[off + 1], kG, 1e-6f);
    EXPECT_NEAR(velocityY[off + 2], 2.0f * kG, 1e-6f);
    // It lands on the ground below.
    EXPECT_EQ(states.back(), kSupported);
    EXPECT_NEAR(walker.body.GetRigidBody()->GetPosition().y, -3.0f, 0.05f);

    // A jump leaves the ground in the step it starts and lands again.
    walker.moveVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    // A jump needs both the upward speed and the flag. With the flag at 0, the loss of support
    // would be treated as walking off an edge, as the next test shows.
    walker.verticalVelocity.y = 5.0f;
    walker.jumping = 1;
    walker.Update();
    EXPECT_EQ(walker.surface.supportedState, kUnsupported);
    // Gravity already counts in the starting step: 5 - 0.245 = 4.755.
    EXPECT_NEAR(walker.velocity.y, 5.0f + kG, 1e-5f);
    EXPECT_EQ(walker.jumping, 1);
    Step();
    bool cleared = false;
    // Rising and falling back takes 2 * 5 / 14.7, about 0.68 seconds or 41 steps, so 120 steps
    // leave ample time to land. The flag may be cleared at any point on the way, hence the running
    // check.
    for (int i = 0; i < 120; ++i) {
        walker.Update();
        cleared = cleared || walker.jumping == 0;
        Step();
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(walker.surface.supportedState, kSupported);
    EXPECT_NEAR(walker.body.GetRigidBody()->GetPosition().y, -3.0f, 0.05f);
}

// Runs a single Update per case, without stepping the world, so the result depends only on the
// state set by hand. The push of -6 goes into the velocity handed to the character but not into
// verticalVelocity, which stays 0. In the jump case both become 5 - 0.245 = 4.755.
TEST_F(CharacterTest, LosingSupportPressesDownOnlyWhenNotJumping) {
    // The walker stood on the ground last step (its surface record says so)
    // and finds itself in the air now, two metres above the box.
    struct Case {
        const char* name;
        int32_t jumping;
        float verticalY;  // before the step
        float velocityY;  // handed to the character
        float verticalAfter;
    };
    const Case kCases[] = {
        {"walked off an edge: pressed down, no gravity", 0, 0.0f, -6.0f, 0.0f},
        {"the jump rises: gravity, no push down", 1, 5.0f, 5.0f + kG, 5.0f + kG},
    };
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CharacterControl_Walk walker;
        ASSERT_TRUE(MakeWalker(walker, 0.0f, 2.0f, 0.0f));
        // Stands in for a previous step on the ground. The press down belongs to the change from
        // supported to unsupported, so without this line the edge case would not arise.
        walker.surface.supportedState = kSupported;
        walker.jumping = c.jumping;
        walker.verticalVelocity = {0.0f, c.verticalY, 0.0f, 1.0f};
        walker.Update();
        EXPECT_EQ(walker.surface.supportedState, kUnsupported);
        EXPECT_NEAR(walker.velocity.y, c.velocityY, 1e-5f);
        EXPECT_NEAR(walker.verticalVelocity.y, c.verticalAfter, 1e-5f);
        EXPECT_EQ(walker.jumping, c.jumping);
    }
}

// The capsule's top starts at 0.01 + 1.8 = 1.81, which leaves 0.19 to the ceiling. At 6 units per
// second, 0.1 a step, it gets there after about two steps. The sideways 0.5 has to survive the hit
// while the upward speed is removed.
TEST_F(CharacterTest, ACeilingTakesOnlyTheUpwardPartOfTheVerticalVelocity) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    AddBox(0.0f, 3.0f, 0.0f, 10.0f, 0.5f, 10.0f);  // its underside at 2
    CharacterControl_Walk walker;
    ASSERT_TRUE(MakeWalker(walker, 0.0f, 0.01f, 0.0f));
    walker.verticalVelocity = {0.5f, 6.0f, 0.0f, 1.0f};
    walker.jumping = 1;
    int steps = 0;
    for (; steps < 60 && !walker.lastCeilingHit; ++steps) {
        walker.Update();
        Step();
    }
    ASSERT_TRUE(walker.lastCeilingHit);
    EXPECT_NEAR(walker.verticalVelocity.x, 0.5f, 1e-3f);
    EXPECT_LE(walker.verticalVelocity.y, 1e-3f);
}

// The wall's normal points back at the walker, along -x. The score is the speed into the wall:
// moving at (3, 0, 0) against a normal of (-1, 0, 0) gives 3. With a radius of 0.4 the capsule
// touches the face when its centre is at x 1.1, after about 22 steps, well inside the loop's 40.
TEST_F(CharacterTest, WallsReportTheMostOpposingContactAndCharactersNone) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    AddBox(2.0f, 3.0f, 0.0f, 0.5f, 3.0f, 5.0f);  // a wall whose face is at x 1.5
    CharacterControl_Walk walker;
    ASSERT_TRUE(MakeWalker(walker, 0.0f, 0.01f, 0.0f));
    walker.moveVelocity = {3.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 40 && !walker.lastWallHit; ++i) {
        walker.Update();
        Step();
    }
    ASSERT_TRUE(walker.lastWallHit);
    EXPECT_NEAR(walker.lastWallNormal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(walker.lastWallScore, 3.0f, 1e-3f);
    EXPECT_NEAR(walker.lastWallPosition.x, 1.5f, 0.05f);

    // Two characters pressed together report nothing to each other.
    CharacterControl_Walk a;
    CharacterControl_Walk b;
    ASSERT_TRUE(MakeWalker(a, -5.0f, 0.01f, 0.0f));
    // The centres are 0.7 apart and the two radii add up to 0.8, so the capsules overlap from the
    // start and keep pressing together. A missing wall report thus cannot come from their never
    // meeting.
    ASSERT_TRUE(MakeWalker(b, -4.3f, 0.01f, 0.0f));
    a.moveVelocity = {2.0f, 0.0f, 0.0f, 1.0f};
    b.moveVelocity = {-2.0f, 0.0f, 0.0f, 1.0f};
    bool anyWall = false;
    for (int i = 0; i < 30; ++i) {
        a.Update();
        b.Update();
        anyWall = anyWall || a.lastWallHit || b.lastWallHit;
        Step();
    }
    EXPECT_FALSE(anyWall);
}

// While its body is outside the world, an Update resets the vertical speed instead of adding
// gravity to it, so a walker that is put back does not drop with speed saved up meanwhile.
TEST_F(CharacterTest, AWalkerOutOfTheWorldDoesNotGatherFall) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    CharacterControl_Walk walker;
    ASSERT_TRUE(MakeWalker(walker, 0.0f, 2.0f, 0.0f));
    RigidBody* rigid = walker.body.GetRigidBody();
    TheWorld().RemoveEntity(rigid);
    // A value other than zero, so the check below can tell a reset from a speed that was merely
    // left alone.
    walker.verticalVelocity = {0.0f, -3.0f, 0.0f, 1.0f};
    walker.Update();
    EXPECT_EQ(walker.verticalVelocity.y, 0.0f);
    walker.AddToWorld();
    EXPECT_EQ(rigid->GetWorld(), &TheWorld());
    walker.body.SetFilterInfo(27);
    EXPECT_EQ(rigid->GetCollisionFilterInfo(), 27u);
}

// ---- clinging ----

tpk::mt::Matrix Frame(const Vector& up, const Vector& foot) {
    // Any right-handed frame whose Y axis is `up`.
    Vector x = std::fabs(up.y) < 0.9f ? Vector{0.0f, 1.0f, 0.0f, 0.0f} : Vector{1.0f, 0.0f, 0.0f, 0.0f};
    // The starting axis above must not be parallel to `up`, or this cross product would be zero
    // and could not be normalized. Up (1, 0, 0) starts from (0, 1, 0) and gives z (0, 0, -1) and
    // then x (0, 1, 0). The second cross product needs no normalizing as long as `up` has unit
    // length, which callers must ensure.
    Vector z = tpk::mt::Vec3Cross(x, up);
    tpk::mt::Vec3Normalize(z);
    x = tpk::mt::Vec3Cross(up, z);
    tpk::mt::Matrix m;
    m.SetRow(0, {x.x, x.y, x.z, 0.0f});
    m.SetRow(1, {up.x, up.y, up.z, 0.0f});
    m.SetRow(2, {z.x, z.y, z.z, 0.0f});
    // The rows hold the axes and the last row the position, here the foot point on the surface and
    // not the centre of the body.
    m.SetRow(3, {foot.x, foot.y, foot.z, 1.0f});
    return m;
}

constexpr float kR = 0.5f;
// Height of the centre after a snap onto a floor at 0: 0.98 * 0.5 = 0.49. The body is thus left
// 0.01 deep in the surface, which keeps it in contact for the next step.
constexpr float kSnapY() { return 0.98f * kR; }

class ClingTest : public CharacterTest {
protected:
    bool MakeCrawler(CharacterControl_Cling& c, const Vector& up, const Vector& foot) {
        return c.Create(&m_holder, Frame(up, foot), kR, 0.3f, 0, 0);
    }
    // Update comes before Step, so an Update works with the contacts of the round before. A newly
    // made crawler has none in its first round, which is why the tests run two before they expect
    // it to cling.
    void Run(CharacterControl_Cling& c, int steps) {
        for (int i = 0; i < steps; ++i) {
            c.Update(kDt);
            Step();
        }
    }
};

TEST_F(ClingTest, ACrawlerClimbsAWall) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    AddBox(-0.5f, 10.0f, 0.0f, 0.5f, 10.0f, 10.0f);  // its face at x 0
    CharacterControl_Cling crawler;
    // Up points off the wall along +x, and the foot starts 0.01 inside the face, so the first step
    // already finds a contact.
    ASSERT_TRUE(MakeCrawler(crawler, {1, 0, 0, 0}, {-0.01f, 1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(crawler.GetBody()->HasProperty(xgs::havok::kPropertyCharacter));
    Run(crawler, 2);
    ASSERT_EQ(crawler.clinging, 1);
    Vector foot{-0.01f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 0.05 carry the foot from height 1 to 4. The crawler must still cling
        // after each one, so a loss that is later regained would also fail.
        foot.y += 0.05f;
        crawler.SetPosition(foot);
        Run(crawler, 1);
        ASSERT_EQ(crawler.clinging, 1) << i;
    }
    EXPECT_NEAR(crawler.position.y, 4.0f, 0.1f);
    EXPECT_NEAR(crawler.up.x, 1.0f, 1e-3f);
    tpk::mt::Matrix at;
    crawler.GetTransform(at, true, nullptr);
    EXPECT_NEAR(at.m[1][0], 1.0f, 1e-2f);  // drawn with its up axis off the wall
    // The drawn origin is the foot: the body's centre moved back by the radius along the up axis.
    EXPECT_NEAR(at.m[3][0], crawler.position.x - kR, 1e-2f);
}

// The foot at x -0.5 with up along +x puts the centre at 0, between faces 0.98 apart, so a body of
// radius 0.5 reaches 0.01 into both. The normals (1, 0, 0) and (-1, 0, 0) add up to zero and give
// no direction, and the crawler then takes the world's up axis.
TEST_F(ClingTest, OppositeNormalsCancelToUp) {
    AddBox(-1.0f + 0.01f, 5.0f, 0.0f, 0.5f, 5.0f, 5.0f);  // face at x -0.49
    AddBox(1.0f - 0.01f, 5.0f, 0.0f, 0.5f, 5.0f, 5.0f);   // face at x 0.49
    CharacterControl_Cling crawler;
    ASSERT_TRUE(MakeCrawler(crawler, {1, 0, 0, 0}, {-0.5f, 3.0f, 0.0f, 1.0f}));
    Run(crawler, 3);
    EXPECT_EQ(crawler.clinging, 1);
    EXPECT_EQ(crawler.up.x, 0.0f);
    EXPECT_EQ(crawler.up.y, 1.0f);
}

TEST_F(ClingTest, LosingContactSnapsToTheNearestSurfaceOrFalls) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    CharacterControl_Cling crawler;
    ASSERT_TRUE(MakeCrawler(crawler, {0, 1, 0, 0}, {0.0f, -0.01f, 0.0f, 1.0f}));
    Run(crawler, 2);
    ASSERT_EQ(crawler.clinging, 1);
    // Lifted 0.2 off the floor (within the margin): the first step without
    // contact runs one search, which snaps it.
    crawler.GetBody()->SetPosition({0.0f, kR + 0.2f, 0.0f, 1.0f});
    crawler.GetBody()->SetLinearVelocity({});
    // This Update still has the contacts from before the lift. The step after it finds none, so
    // the second Update is the one that searches and snaps the centre from around 0.7 down to
    // 0.49.
    crawler.Update(kDt);
    Step();
    crawler.Update(kDt);
    EXPECT_EQ(crawler.clinging, 1);
    EXPECT_NEAR(crawler.position.y, kSnapY(), 1e-3f);
    EXPECT_NEAR(crawler.GetBody()->GetPosition().y, kSnapY(), 1e-3f);
    // Lifted out of reach it lets go and starts to fall in the same step.
    Step();
    // Uses up the contacts of the step just made. With no further step before the next Update,
    // that one has no contact to work with at the new height.
    crawler.Update(kDt);
    crawler.GetBody()->SetPosition({0.0f, 3.0f, 0.0f, 1.0f});
    crawler.Update(kDt);
    EXPECT_EQ(crawler.clinging, 0);
    EXPECT_EQ(crawler.up.y, 1.0f);
    EXPECT_NEAR(crawler.fallVelocity.y, kG, 1e-6f);
}

// Gives the same answer to each contact and counts the calls, so a case can also prove that the
// crawler asked at all.
struct Answer : CharacterControl_Cling::Callback {
    int32_t OnContact(RigidBody*, ContactPointEvent&) override {
        ++calls;
        return answer;
    }
    int32_t answer = 0;
    int calls = 0;
};

// Answer 0 lets the crawler cling. Answer 1 keeps it from clinging, but the floor still stops it.
// Answer 2 also takes away the collision, so it falls through. In 40 steps a free fall covers
// about 3.3 units, which takes the centre from 0.7 to well below the limit of -0.5.
TEST_F(ClingTest, TheOwnersAnswerCanDisableAContact) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 0.1f, 10.0f);
    struct Case {
        const char* name;
        int32_t answer;
        bool clings;
        bool passes;
    };
    const Case kCases[] = {{"used", 0, true, false}, {"ignored", 1, false, false}, {"disabled", 2, false, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CharacterControl_Cling crawler;
        ASSERT_TRUE(MakeCrawler(crawler, {0, 1, 0, 0}, {0.0f, 0.2f, 0.0f, 1.0f}));
        Answer owner;
        owner.answer = c.answer;
        crawler.callback = &owner;
        Run(crawler, 40);
        EXPECT_GT(owner.calls, 0);
        EXPECT_EQ(crawler.clinging == 1, c.clings);
        EXPECT_EQ(crawler.position.y < -0.5f, c.passes);
    }
}

TEST_F(ClingTest, TheBackOfATriangleIsNoSurfaceForANewContact) {
    const float vertices[] = {-5, 0, -5, -5, 0, 5, 5, 0, -5, 5, 0, 5};
    // Both triangles are wound so that their front faces +y: for the first, (P1 - P0) x (P2 - P0)
    // = (0, 0, 10) x (10, 0, 0) = (0, 100, 0). Swapping two indices would turn the sheet over and
    // reverse the cases.
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    MeshSubPartDesc part;
    part.vertices = vertices;
    part.vertexCount = 4;
    part.indices = indices;
    part.triangleCount = 2;
    Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
    RigidBodyInfo info;
    info.m_shape = mesh.Get();
    info.m_motionType = MotionType::Fixed;
    Ref<RigidBody> sheet = RigidBody::Create(info);
    TheWorld().AddEntity(sheet.Get());
    struct Case {
        const char* name;
        float startY;
        float push;
        bool clings;
    };
    // Either way it ends clinging on the sheet's top; from below it must
    // have passed through the sheet's back to get there.
    const Case kCases[] = {{"from above it lands and clings", 1.0f, -4.0f, true},
                           {"from below it passes the back", -2.0f, 4.0f, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CharacterControl_Cling crawler;
        ASSERT_TRUE(MakeCrawler(crawler, {0, 1, 0, 0}, {1.0f, c.startY, 1.0f, 1.0f}));
        // Without gravity the push alone moves the crawler, so the run from below is not slowed
        // down.
        crawler.gravity = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < 60; ++i) {
            // The push ends once the crawler clings. Otherwise the upward one would go on pulling
            // it off the top it has just reached. At 4 units per second it moves about 0.067 a
            // step, so both starts reach the sheet within the 60 steps.
            if (!crawler.clinging) crawler.extraVelocity = {0.0f, c.push, 0.0f, 1.0f};
            Run(crawler, 1);
        }
        EXPECT_EQ(crawler.clinging == 1, c.clings);
        EXPECT_GT(crawler.position.y, 0.0f);
        EXPECT_NEAR(crawler.up.y, 1.0f, 1e-3f);
    }
}

// Feeds the collector a hand-made hit, with no world query involved. A hit on the back of a
// triangle gets the face normal, and its distance grows by 0.001, from 0.25 to 0.251, so a
// front-facing hit at the same distance counts as nearer. The position stays as it was.
TEST_F(ClingTest, TheSearchTakesABackFacingTrianglesFaceNormalFarther) {
    const float vertices[] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const uint32_t indices[] = {0, 1, 2};
    MeshSubPartDesc part;
    part.vertices = vertices;
    part.vertexCount = 3;
    part.indices = indices;
    part.triangleCount = 1;
    Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
    RigidBodyInfo info;
    info.m_shape = mesh.Get();
    info.m_motionType = MotionType::Fixed;
    Ref<RigidBody> sheet = RigidBody::Create(info);
    struct Case {
        const char* name;
        float normalY;
        float expectedY;
        float expectedDistance;
    };
    // The triangle's face normal (P2 - P1) x (P0 - P1) is (0, 1, 0).
    const Case kCases[] = {{"in front: kept", 1.0f, 1.0f, 0.25f}, {"behind: the face normal", -1.0f, 1.0f, 0.251f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        xgs::havok::__ClosestCdPointCollector collector;
        CdPoint p;
        p.position = {0.2f, 0.0f, 0.2f, 1.0f};
        p.normal = {0.0f, c.normalY, 0.0f, 0.25f};
        p.distance = 0.25f;
        p.objectB = sheet.Get();
        // The key names the triangle that was hit. The collector needs it to find the face normal
        // in the mesh of objectB.
        p.pathB.Push(sheet->GetShape()->GetChildKey(0));
        collector.AddCdPoint(p);
        ASSERT_TRUE(collector.HasHit());
        EXPECT_EQ(collector.GetHit().normal.y, c.expectedY);
        EXPECT_FLOAT_EQ(collector.GetHit().distance, c.expectedDistance);
        EXPECT_EQ(collector.GetHit().position.x, 0.2f);
    }
}

TEST_F(ClingTest, ReleaseStepsManualMotionAndTheQualityRestore) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    CharacterControl_Cling crawler;
    ASSERT_TRUE(MakeCrawler(crawler, {0, 1, 0, 0}, {0.0f, -0.01f, 0.0f, 1.0f}));
    Run(crawler, 2);
    ASSERT_EQ(crawler.clinging, 1);
    // The counter falls by one per Update and blocks clinging while it runs, so two rounds pass
    // unattached. The body still touches the floor, so the third round clings again.
    crawler.releaseSteps = 2;
    Run(crawler, 1);
    EXPECT_EQ(crawler.clinging, 0);
    Run(crawler, 1);
    EXPECT_EQ(crawler.clinging, 0);
    EXPECT_EQ(crawler.releaseSteps, 0);
    Run(crawler, 1);
    EXPECT_EQ(crawler.clinging, 1);
    // The owner's change lasts until the next Update, which sets the quality back.
    crawler.GetBody()->SetQualityType(kQualityCritical);
    Run(crawler, 1);
    EXPECT_EQ(crawler.GetBody()->GetQualityType(), kQualityDebris);
    // Under manual motion the owner's velocity stands and nothing attaches.
    crawler.manualMotion = 1;
    crawler.releaseSteps = 0;
    crawler.clinging = 0;
    crawler.GetBody()->SetLinearVelocity({1.0f, 0.0f, 0.0f, 0.0f});
    crawler.Update(kDt);
    EXPECT_EQ(crawler.clinging, 0);
    EXPECT_EQ(crawler.GetBody()->GetLinearVelocity().x, 1.0f);
}

// ---- flying ----

RigidBodyInfo FlyerInfo(uint16_t delay, float y) {
    // The body info takes a bare pointer to the shape. The static reference keeps the ball alive
    // after this function returns and shares it among all flyers.
    static Ref<Shape> ball = CreateSphereShape(0.5f);
    RigidBodyInfo info;
    info.m_shape = ball.Get();
    info.m_motionType = MotionType::SphereInertia;
    info.m_mass = 10.0f;
    info.m_position[1] = y;
    info.m_contactPointCallbackDelay = delay;
    return info;
}

TEST_F(CharacterTest, AFlyerStaysTouchingForItsDelayAfterTheLastContact) {
    AddBox(0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f);
    struct Case {
        const char* name;
        uint16_t delay;
    };
    const Case kCases[] = {{"delay 0", 0}, {"delay 3", 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FlyingCharacterControl flyer;
        // A centre at 0.5 with a radius of 0.5 rests the ball exactly on the box's top at 0.
        ASSERT_TRUE(flyer.Create(&TheWorld(), FlyerInfo(c.delay, 0.5f)));
        EXPECT_TRUE(flyer.GetBody()->HasProperty(xgs::havok::kPropertyCharacter));
        for (int i = 0; i < 12; ++i) {
            Step();
            flyer.Update();
            // The first round is left out, since contact need not have been reported by then.
            if (i > 0) {
                ASSERT_EQ(flyer.touching, 1) << i;
            }
        }
        // Taken away right after a report, it stays touching for its delay.
        for (int i = 0; i < 8 && flyer.holdCountdown != c.delay; ++i) {
            Step();
            flyer.Update();
        }
        ASSERT_EQ(flyer.holdCountdown, c.delay);
        flyer.GetBody()->SetPosition({0.0f, 20.0f, 0.0f, 1.0f});
        // Without gravity or speed the ball stays at height 20 and cannot touch anything again
        // while the countdown runs out. With delay 3, three more updates still say touching and
        // the fourth does not.
        flyer.GetBody()->SetGravityFactor(0.0f);
        flyer.GetBody()->SetLinearVelocity({});
        for (int i = 0; i < c.delay; ++i) {
            Step();
            flyer.Update();
            EXPECT_EQ(flyer.touching, 1) << i;
        }
        Step();
        flyer.Update();
        EXPECT_EQ(flyer.touching, 0);
    }
}

TEST_F(CharacterTest, AFlyerTurnsTiltsAndTakesAPushOnce) {
    FlyingCharacterControl flyer;
    ASSERT_TRUE(flyer.Create(&TheWorld(), FlyerInfo(0, 5.0f)));
    RigidBody* body = flyer.GetBody();
    // Towards its own orientation: no turn wanted.
    body->SetAngularVelocity({1.0f, 2.0f, 3.0f, 0.0f});
    flyer.TurnTowards({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 1.0f);
    EXPECT_EQ(body->GetAngularVelocity().x, 0.0f);
    EXPECT_EQ(body->GetAngularVelocity().y, 0.0f);
    // A quarter turn about Y at rate 0.5 wants pi/4 per step.
    const float s = std::sin(0.785398163f);
    flyer.TurnTowards({0.0f, s, 0.0f, s}, 0.5f, 1.0f);
    EXPECT_NEAR(body->GetAngularVelocity().y, 0.785398163f * 60.0f, 1e-2f);
    body->SetAngularVelocity({});
    // A push at the top along +x with no share left for spin turns at once,
    // by the clamped angle.
    flyer.Tilt({0.0f, 6.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 0.0f);
    const Quat q = body->GetRotation();
    // A quaternion and its negative describe the same rotation, so the sign of w is dropped before
    // the angle is taken.
    EXPECT_NEAR(2.0f * std::acos(std::fabs(q.w)), 0.5f, 1e-4f);
    EXPECT_EQ(body->GetAngularVelocity().z, 0.0f);
    flyer.push = {0.0f, 5.0f, 0.0f, 1.0f};
    const float before = body->GetLinearVelocity().y;
    flyer.Update();
    EXPECT_NEAR(body->GetLinearVelocity().y, before + 5.0f, 1e-5f);
    // The first Update used up the push, so a second one must leave the speed unchanged.
    flyer.Update();
    EXPECT_NEAR(body->GetLinearVelocity().y, before + 5.0f, 1e-5f);
    flyer.SetVelocityTowards({10.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 5.0f, 1e-5f);
    tpk::mt::Matrix m;
    flyer.GetTransform(m);
    // The world was never stepped in this test, so the height is still the 5 it was created with,
    // whatever velocities were set.
    EXPECT_FLOAT_EQ(m.m[3][1], 5.0f);
}

}  // namespace
