// A vehicle's own contact rules: the self-damage of hard impacts (its
// threshold and direction) and the filter that keeps the vehicle's body off
// keyframed and fixed bodies of other owners, in the world.
#include <gtest/gtest.h>

#include "game/vehicles/KeyFrameVehicleCollisionFilter.h"
#include "game/vehicles/RigidBodyContactSelfDamage.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "tests/animation_physics/physics/HitQueryFixture.h"

namespace vehicle_contact_test {

using pal::physics::MotionType;
using pal::physics::Ref;
using pal::physics::RigidBody;

// The hit-query scene: its world, and its link that knows the map objects.
class VehicleContactTest : public hittest::HitQueryFixture {
protected:
    void SetUp() override {
        HitQueryFixture::SetUp();
        // The wall is the one target entered in mapKinds, so a body that names it as owner passes
        // for a map object; the targets made in the tests below are not entered.
        m_wall = MakeTarget(-1);
        m_teams.mapKinds[m_wall] = 4;
    }
    // A box of the motion type at height y, owned by the object (null: none).
    static Ref<RigidBody> Box(MotionType motion, float y, const xgs::game::SceneObject* owner,
                              float halfHeight = 0.5f) {
        // The three numbers are half extents: the default box is 4 by 1 by 4, and its lowest face
        // lies 0.5 below y. The shape is held in a Ref because info takes only the raw pointer and
        // the body is created from it further down.
        Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({2.0f, halfHeight, 2.0f, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = motion;
        // Bodies that forces must not move get mass 0, the rest 100.
        info.m_mass = motion == MotionType::Fixed || motion == MotionType::Keyframed ? 0.0f : 100.0f;
        info.m_position[1] = y;
        Ref<RigidBody> body = RigidBody::Create(info);
        // The filter and the damage procedure learn the owner through this property, so a body
        // made without one counts as ownerless.
        if (owner) body->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(owner));
        return body;
    }
    pal::physics::World& World() { return TheWorld(); }

    hittest::Target* m_wall = nullptr;
};

TEST_F(VehicleContactTest, ImpactsBelowTheThresholdAreNotQueuedAndDirectionalDamageCountsTheHeadOnPart) {
    RigidBodyContactSelfDamage procedure;
    Ref<RigidBody> own = Box(MotionType::BoxInertia, 0.0f, nullptr);
    Ref<RigidBody> wall = Box(MotionType::Fixed, 0.0f, m_wall);
    // The body drives along +Z, so a normal of -Z is a head-on hit, and a normal along X has no
    // part against the motion.
    own->SetLinearVelocity({0.0f, 0.0f, 5.0f, 0.0f});
    procedure.Setup(nullptr, nullptr, {3.0f, 2.0f, 4.0f}, true);
    struct Case {
        const char* name;
        float velocity;
        tpk::mt::Vector normal;
        float plain;        // the damage without direction
        float directional;  // and with it
    };
    // Damage here comes to 6 per unit of closing speed: 2 gives 12, 3 gives 18 and 5 gives 30. A
    // negative velocity means closing. At 60 degrees the head-on part is half: speed 3 counts as
    // 1.5, under the threshold, and gives 0 instead of 9, while speed 5 counts as 2.5 and gives
    // 15.
    const Case kCases[] = {
        {"separating", 1.0f, {0.0f, 0.0f, -1.0f, 0.0f}, 0.0f, 0.0f},
        {"below the threshold", -1.0f, {0.0f, 0.0f, -1.0f, 0.0f}, 0.0f, 0.0f},
        {"at the threshold", -2.0f, {0.0f, 0.0f, -1.0f, 0.0f}, 12.0f, 12.0f},
        {"head on", -3.0f, {0.0f, 0.0f, -1.0f, 0.0f}, 18.0f, 18.0f},
        {"from the side", -3.0f, {1.0f, 0.0f, 0.0f, 0.0f}, 18.0f, 0.0f},
        {"at 60 degrees: half, below the threshold", -3.0f, {0.0f, 0.8660254f, -0.5f, 0.0f}, 18.0f, 0.0f},
        {"at 60 degrees, faster", -5.0f, {0.0f, 0.8660254f, -0.5f, 0.0f}, 30.0f, 15.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RigidBodyContactProcedure::ContactInfo contact;
        contact.separatingVelocity = c.velocity;
        contact.normal = c.normal;
        contact.ownBody = own.Get();
        EXPECT_NEAR(procedure.RawDamage(contact, false), c.plain, 1e-4f);
        EXPECT_NEAR(procedure.RawDamage(contact, true), c.directional, 1e-4f);
        // Accept goes by the damage without direction: the impact from the side is accepted
        // although its directional damage is 0.
        EXPECT_EQ(procedure.Accept(wall.Get(), contact), c.plain != 0.0f);
    }
    RigidBodyContactProcedure::ContactInfo hard;
    hard.separatingVelocity = -3.0f;
    // The closing speed of 3 is above the threshold, but this body has no owner that could be a
    // map object.
    Ref<RigidBody> loose = Box(MotionType::BoxInertia, 0.0f, nullptr);
    EXPECT_FALSE(procedure.Accept(loose.Get(), hard)) << "only map objects";
}

TEST_F(VehicleContactTest, KeyframedAndFixedBodiesCollideOnlyWithTheAllowedOwner) {
    const hittest::Target* allowed = MakeTarget(0);
    const hittest::Target* stranger = MakeTarget(1);
    KeyFrameVehicleCollisionFilter filter;
    Ref<RigidBody> own = Box(MotionType::BoxInertia, 0.0f, nullptr);
    // The filter compares the other body's owner with the one given here, so it has to be attached
    // before the pairs are asked.
    filter.Attach(own.Get(), allowed);
    struct Case {
        const char* name;
        MotionType motion;
        const hittest::Target* owner;
        bool collides;
    };
    // The motion type is looked at first: a dynamic body collides whoever owns it, while keyframed
    // and fixed ones need the allowed owner. Having no owner is no exception while an owner is
    // allowed.
    const Case kCases[] = {
        {"keyframed of the allowed owner", MotionType::Keyframed, allowed, true},
        {"keyframed of another owner", MotionType::Keyframed, stranger, false},
        {"fixed of another owner", MotionType::Fixed, stranger, false},
        {"fixed without owner", MotionType::Fixed, nullptr, false},
        {"dynamic of another owner", MotionType::BoxInertia, stranger, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<RigidBody> other = Box(c.motion, 0.0f, c.owner);
        // Both orders are asked, since the answer must not depend on which body of the pair comes
        // first.
        EXPECT_EQ(filter.IsCollisionEnabled(own.Get(), other.Get()), c.collides);
        EXPECT_EQ(filter.IsCollisionEnabled(other.Get(), own.Get()), c.collides);
    }
    // With null as the allowed owner, the missing owner of a fixed body matches it, so the kind of
    // body refused in the table now collides.
    filter.allowedOwner = nullptr;
    Ref<RigidBody> ownerless = Box(MotionType::Fixed, 0.0f, nullptr);
    EXPECT_TRUE(filter.IsCollisionEnabled(own.Get(), ownerless.Get())) << "none allowed: an ownerless body counts";

    // In the world: the vehicle's box falls through another owner's slab and
    // comes to rest on the allowed owner's.
    for (const bool mine : {false, true}) {
        SCOPED_TRACE(mine ? "the allowed owner's slab" : "another owner's slab");
        World().RemoveAll();
        // Centre -0.1 and half height 0.1 put the slab's upper face at y = 0. The box starts at 1
        // with its underside at 0.5, so it has to fall half a unit before they touch.
        Ref<RigidBody> slab = Box(MotionType::Fixed, -0.1f, mine ? allowed : stranger, 0.1f);
        Ref<RigidBody> falling = Box(MotionType::BoxInertia, 1.0f, nullptr);
        KeyFrameVehicleCollisionFilter dropped;
        dropped.Attach(falling.Get(), allowed);
        ASSERT_TRUE(World().AddEntity(slab.Get()));
        ASSERT_TRUE(World().AddEntity(falling.Get()));
        // One second in 60 steps. Held by the slab, the box's centre ends near its half height of
        // 0.5; otherwise it must have dropped more than 2 units to be below -1.
        for (int i = 0; i < 60; ++i) World().Step(1.0f / 60.0f);
        if (mine)
            EXPECT_GT(falling->GetPosition().y, 0.0f) << "rests on it";
        else
            EXPECT_LT(falling->GetPosition().y, -1.0f);
        // Empties the world while the bodies and the filter still exist; both are locals that go
        // at the end of this pass.
        World().RemoveAll();
    }
}

}  // namespace vehicle_contact_test
