/*
 * Checks three helpers that react to contacts: one that turns a moving body's contacts into damage
 * on map objects, one that queues contacts for later processing, and one that pulls back a body
 * that went through a wall in a single step. The first two are attached to a body and fill up
 * while the world steps. Their results are then sent or flushed by a separate call. The sweep
 * guard needs no step, as it compares the body's position with the one it remembered.
 */
#include "animation_physics/physics/ContactDamage.h"

#include <gtest/gtest.h>

#include "tests/animation_physics/physics/HitQueryFixture.h"

namespace {

using namespace hittest;

class ContactDamageTest : public HitQueryFixture {
protected:
    // A dynamic box of the mover above a fixed box of the map object.
    RigidBody* AddCrate(Target* owner, float y) {
        Ref<Shape> box = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = MotionType::BoxInertia;
        info.m_mass = 50.0f;
        info.m_position[1] = y;
        Ref<RigidBody> body = RigidBody::Create(info);
        // The property stores a bare pointer, so the cast fixes which address goes in. It has to
        // be that of the SceneObject base, which can differ from the address of the Target itself.
        body->SetProperty(kPropertyOwner, PointerProperty(static_cast<xgs::game::SceneObject*>(owner)));
        TheWorld().AddEntity(body.Get());
        m_bodies.push_back(body);
        return body.Get();
    }
    RigidBody* AddSlab(Target* mapObject) {
        Ref<Shape> box = CreateBoxShape({5.0f, 0.1f, 5.0f, 0.0f});
        RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = MotionType::Fixed;
        // Half the thickness below zero, so the slab's top lies at 0.
        info.m_position[1] = -0.1f;
        Ref<RigidBody> body = RigidBody::Create(info);
        body->SetProperty(kPropertyOwner, PointerProperty(static_cast<xgs::game::SceneObject*>(mapObject)));
        TheWorld().AddEntity(body.Get());
        m_bodies.push_back(body);
        return body.Get();
    }
};

// Drops a crate from 0.1 above the slab for one second. An accepted map object breaks: it is hit
// and the crate passes through. A refused one holds the crate and receives nothing. The 7.0 set as
// radiusValue reaches the record for kind 3 but not for kind 4, whose radius stays 0.
TEST_F(ContactDamageTest, MovingBodiesBreakTheMapObjectsTheirModeAccepts) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t kind;
        bool networkDead;
        bool damaged;
        bool passes;
        float radius;  // of the record: area damage outside kinds 2, 4, 5, 6
    };
    const Case kCases[] = {
        {"mode 1 skips kind 3", 1, 3, false, false, false, 0.0f},
        {"mode 2 takes kind 3", 2, 3, false, true, true, 7.0f},
        {"mode 1 takes kind 4", 1, 4, false, true, true, 0.0f},
        {"mode 0 is off", 0, 4, false, false, false, 0.0f},
        {"a dead map object is passed but not hit", 2, 3, true, false, true, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Takes the bodies of the previous case out, or its slab would still lie in the crate's
        // path.
        TheWorld().RemoveAll();
        Target* mover = MakeTarget(0);
        Target* wall = MakeTarget(-1);
        m_teams.mapKinds[wall] = c.kind;
        if (c.networkDead) m_teams.networkDead.insert(wall);
        AddSlab(wall);
        RigidBody* crate = AddCrate(mover, 0.6f);
        RigidBodyContactDamageControl control;
        control.Attach(crate, mover, c.mode);
        control.radiusValue = 7.0f;
        EXPECT_EQ(control.record.flags, 4);
        for (int i = 0; i < 60; ++i) TheWorld().Step(1.0f / 60.0f);
        EXPECT_EQ(crate->GetPosition().y < -1.0f, c.passes) << crate->GetPosition().y;
        // The crate's bottom face meets the slab in several points, yet the object is entered
        // once. The points become parts of that one record.
        ASSERT_EQ(control.hits.Entries().Count(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            const DamageInfo& record = control.hits.Entries()[0].record;
            EXPECT_EQ(record.radius, c.radius);
            EXPECT_EQ(record.attackerTeam, 0);
            EXPECT_GE(record.parts.Count(), 1u);
            // The part's normal points at the map object.
            EXPECT_LT(record.parts[0].normal.y, -0.9f);
            // Up to here the hit has merely been collected. The target receives it with this call.
            control.hits.SendDamage(nullptr, nullptr);
            EXPECT_EQ(wall->received.size(), 1u);
        }
        // The set belongs to the fixture, so without clearing it the entry would last beyond this
        // case.
        m_teams.networkDead.clear();
    }
}

class CountingProcedure : public RigidBodyContactProcedure {
public:
    // Raises the counter when made and lowers it when destroyed, so `alive` shows how many pieces
    // of user data the queue still owns.
    struct Tag : ContactInfo::UserData {
        explicit Tag(int* alive) : alive(alive) { ++*alive; }
        ~Tag() override { --*alive; }
        int* alive;
    };
    void Process(ContactInfo& contact) override {
        ++processed;
        sawData = sawData && contact.userData != nullptr;
        // Notes whether the bodies are still attached during processing, which tells the order
        // inside Flush apart: processing first, detaching second.
        stillAttached = stillAttached && !bodies.empty();
    }
    std::unique_ptr<ContactInfo::UserData> MakeUserData(RigidBody*, RigidBody*) override {
        return std::make_unique<Tag>(&alive);
    }
    int processed = 0;
    int alive = 0;
    bool sawData = true;
    bool stillAttached = true;
};

TEST_F(ContactDamageTest, ContactQueuesKeepTheirLimitAndDetachAfterProcessing) {
    Target* mover = MakeTarget(0);
    Target* ground = MakeTarget(-1);
    m_teams.mapKinds[ground] = 2;
    AddSlab(ground);
    RigidBody* crate = AddCrate(mover, 0.5f);
    // With no delay, contact points are reported in every step, so the queue fills soon after
    // touching and again after it was flushed.
    crate->SetContactPointCallbackDelay(0);
    CountingProcedure procedure;
    procedure.AddBody(crate);
    procedure.maxContacts = 2;
    for (int i = 0; i < 5 && procedure.contacts.empty(); ++i) TheWorld().Step(1.0f / 60.0f);
    ASSERT_EQ(procedure.contacts.size(), 2u);  // four corners touch; two are kept
    EXPECT_EQ(procedure.alive, 2);
    EXPECT_EQ(procedure.contacts[0].ownBody, crate);
    procedure.Flush();
    EXPECT_EQ(procedure.processed, 2);
    EXPECT_TRUE(procedure.sawData);
    // Flushing destroys the queued contacts together with their user data, so no Tag may be left.
    EXPECT_EQ(procedure.alive, 0);
    EXPECT_TRUE(procedure.contacts.empty());

    // A query's hit joins the queue like a contact.
    CdPoint hit;
    hit.objectA = m_bodies[0].Get();
    hit.objectB = crate;
    hit.normal = {0.0f, 1.0f, 0.0f, 0.0f};
    procedure.AddContact(crate, hit, {0.0f, -2.0f, 0.0f, 0.0f});
    ASSERT_EQ(procedure.contacts.size(), 1u);
    // The speed along the normal: (0, -2, 0) against (0, 1, 0) gives -2. A negative value means
    // the bodies are approaching.
    EXPECT_EQ(procedure.contacts[0].separatingVelocity, -2.0f);

    // With a detach pending the queue is processed first, then detached.
    TheWorld().Step(1.0f / 60.0f);
    procedure.detachPending = 1;
    procedure.Flush();
    EXPECT_EQ(procedure.processed, 4);  // the query's hit and one more contact
    EXPECT_TRUE(procedure.stillAttached);
    EXPECT_FALSE(crate->HasContactListener(&procedure));
    EXPECT_TRUE(procedure.bodies.empty());
    EXPECT_EQ(procedure.detachPending, 0);
    // The listener is gone, so a further step with the crate still on the ground adds nothing.
    TheWorld().Step(1.0f / 60.0f);
    EXPECT_TRUE(procedure.contacts.empty());
}

TEST_F(ContactDamageTest, TheSweepGuardStopsAFastBodyAtTheWall) {
    AddSphere(nullptr, -1.0f, 0.0f, 0.0f, 0.2f, 15);  // the wall, in a map layer
    Ref<Shape> ball = CreateSphereShape(0.1f);
    RigidBodyInfo info;
    info.m_shape = ball.Get();
    info.m_motionType = MotionType::SphereInertia;
    // Layer 19 collides with the wall's layer 15 in the layer table. The sweep would have nothing
    // to hit with a layer that ignores map layers.
    info.m_collisionFilterInfo = 19;
    info.m_gravityFactor = 0.0f;
    Ref<RigidBody> body = RigidBody::Create(info);
    TheWorld().AddEntity(body.Get());
    BodySweepGuard guard;
    guard.body = body.Get();
    guard.offset = 0.25f;
    // The body is at 0 now, so the guard sweeps from -3 to 0 and meets the wall on the way.
    guard.lastPosition = {-3.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector out;
    ASSERT_TRUE(guard.Update(out));
    // The wall's near face is at -1.2: back there, 0.25 off it.
    EXPECT_NEAR(out.x, -1.45f, 1e-3f);
    EXPECT_EQ(out.w, 1.0f);
    // The body is sent back by velocity, not placed: from 0 to -1.45 within one step of 1/60
    // second needs -87 units per second.
    EXPECT_NEAR(body->GetLinearVelocity().x, -1.45f * 60.0f, 1e-2f);
    EXPECT_NEAR(guard.lastPosition.x, -1.45f, 1e-3f);
    // A jump of 100 units or more is not tested; only the position moves on.
    guard.lastPosition = {-100.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(guard.Update(out));
    EXPECT_EQ(guard.lastPosition.x, body->GetPosition().x);
    // Out of the world nothing changes.
    TheWorld().RemoveEntity(body.Get());
    guard.lastPosition = {-3.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(guard.Update(out));
    EXPECT_EQ(guard.lastPosition.x, -3.0f);
}

}  // namespace
