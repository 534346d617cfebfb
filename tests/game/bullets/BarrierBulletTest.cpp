// The barrier on the bullet scene, made by class name: the wall's columns
// and strips from its arc (at least one segment for any arc above 0, none
// for 0 or less), its rise, the flash after damage, wear and the break, the
// shooter's order, hostile rounds stopped at the wall and worn into it while
// friendly ones pass, and the break told to the peers once and never echoed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/bullets/BarrierBullet01.h"
#include "game/bullets/SolidBullet01.h"
#include "tests/game/bullets/BulletNetRig.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace barrier_bullet_test {

using bullettest::Character;
using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;
using Weak = tpk::ut::WeakPtr<xgs::game::SceneObject>;

// The values are read by position, so their order matters: arc, radius, height, a triple of ones,
// then the offset, of which only y can be set here. The wall's foot is expected at that y.
ParamNode WallNode(float arc, float radius = 4.0f, float height = 3.0f, float oy = 0.0f) {
    return ParamNode(TpoNode::Array(
        {TpoNode::Float(arc), TpoNode::Float(radius), TpoNode::Float(height),
         TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(1.0f), TpoNode::Float(1.0f)}),
         TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(oy), TpoNode::Float(0.0f)})}));
}

class BarrierBulletTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        AddFloor(8, 5.0f, 0.0f);
    }
    // The record's damage field carries the wall's durability, not harm done to others. The throw
    // goes straight down from just above the floor.
    BarrierBullet01* Throw(const ParamNode& node, int32_t team = 0, float durability = 30.0f,
                           xgs::game::SceneObject* shooter = nullptr, const Vector& from = P(0, 0.3f, 0)) {
        BulletBase::InitParam param = Record(shooter, 0.2f);
        param.m_team = team;
        param.m_damage = durability;
        param.m_alive_time = 600;
        param.m_gravity_factor = 1.0f;
        param.m_size = 1.0f;
        param.m_color = {0.2f, 0.4f, 0.5f, 0.25f};
        param.m_custom_parameter = node.Get();
        return Shoot<BarrierBullet01>(u"BarrierBullet01", param, from, P(0, -1, 0));
    }
    // A barrier dropped onto the floor, stuck and standing.
    BarrierBullet01* Drop(const ParamNode& node, int32_t team = 0, float durability = 30.0f,
                          xgs::game::SceneObject* shooter = nullptr, const Vector& from = P(0, 0.3f, 0)) {
        // The barrier gets at most 20 frames to stick, then one more after it has. A failure is
        // only recorded here and the pointer may come back null, so callers assert on it before
        // use.
        BarrierBullet01* barrier = Throw(node, team, durability, shooter, from);
        for (int i = 0; i < 20 && barrier && !barrier->Control().m_stuck; ++i) Frames(1);
        EXPECT_TRUE(barrier && barrier->Control().m_stuck);
        Frames(1);
        return barrier;
    }
    // The wall's middle at height 1 and the way out through it from the
    // emitter, in the world.
    static void WallMiddle(BarrierBullet01* barrier, Vector* base, Vector* out) {
        // With n segments the strip has 2n + 2 vertices, so index n falls in a column at the
        // middle of the arc. Whether it is a foot or a top vertex does not matter, as only its x
        // and z are used and the height is set to 1.
        const BarrierVertex& middle = barrier->Front()[barrier->Segments()];
        const Vector at = barrier->GetWorld().GetRow(3);
        *base = {at.x, 1.0f, at.z, 1.0f};
        // The result is not normalised: its length is the distance from the emitter to the wall,
        // so callers place things in fractions of that distance. At 0.25 something stands inside
        // the arc, at 2 well beyond it.
        const Vector mid = Vector::Transform({middle.position[0], 1.0f, middle.position[2], 1.0f}, barrier->GetWorld());
        *out = tpk::mt::Vec3Sub(mid, *base);
    }
    // A round of that team from beyond the wall through its middle at the
    // emitter.
    SolidBullet01* FireAtWall(BarrierBullet01* barrier, int32_t team, float damage) {
        Vector base, out;
        WallMiddle(barrier, &base, &out);
        BulletBase::InitParam param = Record(nullptr, 0.5f);
        param.m_team = team;
        param.m_damage = damage;
        // Twice the way out puts the round as far beyond the wall as the wall is from the emitter:
        // with a radius of 4 it starts 8 out and meets the wall after 4.
        const Vector from = tpk::mt::Vec3Add(base, tpk::mt::Vec3Scale(out, 2.0f));
        const Vector direction = tpk::mt::Vec3Scale(out, -1.0f);
        return Shoot<SolidBullet01>(u"SolidBullet01", param, {from.x, from.y, from.z, 1.0f},
                                    {direction.x, direction.y, direction.z, 0.0f});
    }
    static DamageInfo Damage(float amount, uint16_t flags = 0) {
        DamageInfo damage;
        damage.amount = amount;
        damage.flags = flags;
        return damage;
    }
    // Damage is delivered directly, without a round, so its effect on durability can be read as
    // soon as the call returns. The flags decide whether it wears the wall.
    static bool Hit(BarrierBullet01* barrier, float amount, uint16_t flags = 0) {
        DamageInfo damage = Damage(amount, flags);
        return barrier->DeliverMessage(DamageInfo::kMessage, &damage);
    }
};

TEST_F(BarrierBulletTest, TheArcSetsTheSegmentsAndTheStripsAndAnArcOfZeroOrLessBuildsNoWall) {
    struct Case {
        const char* name;
        float arc;
        uint32_t segments;
    };
    // The segment count is the arc divided by 0.0872, rounded down, but at least one for an arc
    // above 0: 10.5 gives 10, and 0.05, which would round to 0, gives 1.
    const Case kCases[] = {
        {"10.5 segments' arc: 10", 0.0872f * 10.5f, 10},
        {"below one segment: still one", 0.05f, 1},
        {"exactly one", 0.0872f, 1},
        {"0: no wall", 0.0f, 0},
        {"negative: no wall", -1.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The capture is made anew for each case, so a "no wall" message from one case cannot
        // count for the next.
        testsupport::TraceCapture trace;
        const float radius = 4.0f, height = 3.0f, oy = 0.5f;
        const ParamNode node = WallNode(c.arc, radius, height, oy);
        BarrierBullet01* barrier = Throw(node);
        ASSERT_NE(barrier, nullptr);
        EXPECT_EQ(barrier->Segments(), c.segments);
        // n segments need n + 1 columns of two vertices each, so 10 segments make 22. Without a
        // wall both strips must be empty, and no phantom may exist.
        const size_t vertices = c.segments == 0 ? 0 : 2 * c.segments + 2;
        ASSERT_EQ(barrier->Front().size(), vertices);
        ASSERT_EQ(barrier->Skirt().size(), vertices);
        EXPECT_EQ(barrier->Phantom() != nullptr, c.segments > 0);
        EXPECT_EQ(trace.Contains("BarrierBullet01::BarrierBullet01( no wall"), c.segments == 0);
        if (c.segments > 0) {
            const BarrierVertex& foot = barrier->Front().front();
            const BarrierVertex& top = barrier->Front().back();
            const BarrierVertex& under = barrier->Skirt().front();
            // Angles are measured from +z, with x the sine and z the cosine, and the wall runs
            // from minus half the arc to plus half. The segments stretch to fill the whole arc: at
            // 10.5 segments' worth, the 10 built still end at the full half arc and not short of
            // it.
            EXPECT_NEAR(foot.position[0], std::sin(-c.arc / 2.0f) * radius, 1e-5f);
            EXPECT_NEAR(foot.position[2], std::cos(-c.arc / 2.0f) * radius, 1e-5f);
            EXPECT_FLOAT_EQ(foot.position[1], oy);
            EXPECT_FLOAT_EQ(foot.uv[1], 0.96f);
            EXPECT_NEAR(top.position[0], std::sin(c.arc / 2.0f) * radius, 1e-5f);
            EXPECT_FLOAT_EQ(top.position[1], oy + height);
            EXPECT_FLOAT_EQ(top.uv[0], static_cast<float>(c.segments));
            EXPECT_FLOAT_EQ(top.uv[1], 0.04f);
            EXPECT_FLOAT_EQ(under.position[1], oy - 2.0f) << "the skirt reaches 2 under the foot";
            EXPECT_FLOAT_EQ(under.uv[1], 0.04f);
            // The box covers wall and skirt together, from 0.5 - 2 = -1.5 up to 0.5 + 3 = 3.5, so
            // its centre is at 1 and its half height is 2.5.
            EXPECT_FLOAT_EQ(barrier->LocalBox().centre.y, oy + (height - 2.0f) / 2.0f);
            EXPECT_FLOAT_EQ(barrier->LocalBox().extent.y, (height + 2.0f) / 2.0f);
        }
        // A barrier without a wall still flies and sticks.
        for (int i = 0; i < 20 && !barrier->Control().m_stuck; ++i) Frames(1);
        EXPECT_TRUE(barrier->Control().m_stuck);
        barrier->Remove();
        Frames(1);
    }
}

TEST_F(BarrierBulletTest, ItRisesOverTenStepsAndFlashesForTwoUpdatesAfterEachDamageMessageOnly) {
    const ParamNode node = WallNode(1.0f);
    BarrierBullet01* barrier = Throw(node);
    ASSERT_NE(barrier, nullptr);
    Frames(1);
    // The rise adds 0.1 a step: 0.1 after the first frame, 1 after the tenth, and it must stay at
    // 1 over the five frames that follow.
    EXPECT_FLOAT_EQ(barrier->Alpha(), 0.1f);
    const Vector plain{0.2f, 0.4f, 0.5f, 0.25f};
    // Comparing floats exactly works here because the gains are 1 and 2, and doubling a float of
    // this size loses no bits.
    auto colourIs = [&](float gain) {
        const Vector& c = barrier->RenderColor();
        return c.x == plain.x * gain && c.y == plain.y * gain && c.z == plain.z * gain && c.w == plain.w * gain;
    };
    EXPECT_TRUE(colourIs(1.0f)) << "no flash at creation";
    Frames(9);
    EXPECT_FLOAT_EQ(barrier->Alpha(), 1.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(barrier->Alpha(), 1.0f);
    // Both kinds of damage must flash, but only the one with flag 0 may wear the wall. One hit of
    // each, 1 strong, therefore takes 30 to 29 and not to 28.
    for (uint16_t flags : {uint16_t{0}, BarrierBullet01::kNoWearFlag}) {
        SCOPED_TRACE(flags);
        EXPECT_TRUE(Hit(barrier, 1.0f, flags));
        // A frame keeps the colour before its update.
        Frames(1);
        EXPECT_TRUE(colourIs(2.0f)) << "the next frame";
        Frames(1);
        EXPECT_TRUE(colourIs(2.0f)) << "after one update";
        Frames(1);
        EXPECT_TRUE(colourIs(1.0f)) << "two updates on";
    }
    EXPECT_FLOAT_EQ(barrier->Durability(), 29.0f) << "flag 0x40 does not wear it";
    barrier->Remove();
    Frames(1);
}

TEST_F(BarrierBulletTest, DamageOfTheRemainingDurabilityBreaksItInTheNextUpdateAndAnOrderRemovesIt) {
    const ParamNode node = WallNode(1.0f);
    BarrierBullet01* barrier = Drop(node, 0, 30.0f);
    ASSERT_NE(barrier, nullptr);
    Weak handle(barrier->LockSelf());
    EXPECT_TRUE(barrier->Woken());
    Hit(barrier, 10.0f);
    Hit(barrier, 20.0f, BarrierBullet01::kNoWearFlag);
    // Had the flagged 20 counted, the wall would be at 0 and this update would break it. It stands
    // at 20 instead, so the next plain 20 is exactly what remains.
    Frames(1);
    EXPECT_FALSE(barrier->IsRemoving());
    Hit(barrier, 20.0f);
    EXPECT_FLOAT_EQ(barrier->Durability(), 0.0f);
    EXPECT_FALSE(barrier->IsRemoving()) << "not in the message";
    Frames(1);
    // The update may have destroyed the barrier, so from here on it is looked at only through the
    // weak handle. Either outcome counts: already gone, or still held and being removed.
    EXPECT_TRUE(handle.Expired() || handle.Lock()->IsRemoving());
    Frames(1);

    BarrierBullet01* ordered = Drop(node);
    ASSERT_NE(ordered, nullptr);
    int32_t order = 3;
    // Unlike damage, the order takes effect inside the message: removal has begun when the call
    // returns, with no frame between.
    EXPECT_TRUE(ordered->DeliverMessage(0x2100, &order));
    EXPECT_TRUE(ordered->IsRemoving());
    Frames(1);
}

TEST_F(BarrierBulletTest, HostileRoundsStopAtTheWallAndWearItWhileFriendlyOnesPass) {
    struct Case {
        const char* name;
        int32_t bulletTeam;
        int32_t insideTeam;  // a character inside the arc, hostile to the bullet
        float worn;
        bool insideHit;
    };
    // The character inside is always hostile to the round, so a miss can only be the wall's doing.
    // In the first case the wall drops from 50 to 40 and shields it; in the second the wall stays
    // at 50 and the character is hit. A character of the round's own team would prove nothing by
    // going unhurt.
    const Case kCases[] = {
        {"hostile to the wall's team: stopped and worn", 1, 0, 10.0f, false},
        {"of the wall's team: passes", 0, 1, 0.0f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = WallNode(1.2f, 4.0f, 3.0f);
        BarrierBullet01* barrier = Drop(node, 0, 50.0f);
        ASSERT_NE(barrier, nullptr);
        const Weak keep(barrier->LockSelf());
        // Ten frames cover the wall's rise, so the round meets it at its full height.
        Frames(10);
        Vector base, out;
        WallMiddle(barrier, &base, &out);
        // A quarter of the way out is 1 unit from the emitter, well inside the radius of 4, so the
        // round has to cross the wall to reach the character.
        Character* inside = MakeCharacter(tpk::mt::Vec3Add(base, tpk::mt::Vec3Scale(out, 0.25f)), c.insideTeam);
        ASSERT_NE(FireAtWall(barrier, c.bulletTeam, 10.0f), nullptr);
        // The character is 7 units from where the round starts, at most about 14 steps at a speed
        // of 0.5, so 40 frames are enough for a hit or a stop.
        Frames(40);
        EXPECT_FLOAT_EQ(barrier->Durability(), 50.0f - c.worn);
        EXPECT_EQ(!inside->hits.empty(), c.insideHit);
        inside->Remove();
        barrier->Remove();
        Frames(1);
    }
}

class BarrierNetTest : public BarrierBulletTest {
protected:
    // The posted break events (sticky events may come and go besides).
    size_t Breaks() const {
        // A post begins with its event's id as an int, so reading the first int is enough to tell
        // a break from the others. Each stream is built anew over the stored bytes, so the posts
        // can be counted again later.
        size_t n = 0;
        for (const std::vector<uint8_t>& post : m_net.posts) {
            tpk::SerialStream stream(post.data(), post.size());
            n += stream.ReadInt() == BarrierBullet01::kBarrierBroken ? 1 : 0;
        }
        return n;
    }
    bullettest::LoopbackNet m_net;
};

TEST_F(BarrierNetTest, TheBreakIsToldToThePeersOnceAndAReceivedBreakRemovesItWithoutAReply) {
    Character* shooter = MakeCharacter(P(20, 0, 0), 0);
    Character* remote = MakeCharacter(P(-20, 0, 0), 0);
    // The flag marks this shooter as another machine's, and it is set before the shooter's barrier
    // is thrown. That barrier then plays the peer's copy of the first one.
    remote->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    const ParamNode node = WallNode(1.0f);
    BarrierBullet01* barrier = Drop(node, 0, 30.0f, shooter, P(0, 0.3f, 0));
    BarrierBullet01* copy = Drop(node, 0, 30.0f, remote, P(10, 0.3f, 0));
    ASSERT_TRUE(barrier && copy);
    m_net.RegisterBullet(*barrier, 0, 1);
    // This pairs the barrier with its copy in the loopback, so the break posted for the one can
    // reach the other.
    m_net.copies[barrier] = copy;
    const Weak barrierHandle(barrier->LockSelf()), copyHandle(copy->LockSelf());
    // The strong handle keeps the barrier in memory past its break, as its durability is still
    // read through the raw pointer afterwards. The weak handles only watch.
    const xgs::game::SceneObjectHandle holdBarrier = barrier->LockSelf();
    // Posts made while the barriers were dropped are cleared, so the counts below start from zero.
    m_net.posts.clear();
    // Worn down by hostile rounds: three of 10 break a wall of 30.
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(FireAtWall(barrier, 1, 10.0f), nullptr);
        // Each round is waited for by the durability it should leave: 20 after the first, 10 after
        // the second, 0 after the third. The limit of 40 frames ends the wait if a round never
        // arrives.
        for (int i = 0; i < 40 && barrier->Durability() > 20.0f - 10.0f * static_cast<float>(round); ++i) Frames(1);
        // The count is checked only while the wall still stands. After the third round the break
        // is due, and it is counted below once an update has run.
        if (round < 2) {
            EXPECT_EQ(Breaks(), 0u);
        }
    }
    EXPECT_FLOAT_EQ(barrier->Durability(), 0.0f);
    Frames(1);
    EXPECT_EQ(Breaks(), 1u) << "one event for the break";
    EXPECT_TRUE(barrierHandle.Expired() || barrierHandle.Lock()->IsRemoving());
    // A second frame gives the copy time to act on the event. The count must still be 1 after it,
    // which shows that the copy did not post a break of its own.
    Frames(1);
    EXPECT_TRUE(copyHandle.Expired() || copyHandle.Lock()->IsRemoving()) << "the copy breaks with it";
    EXPECT_EQ(Breaks(), 1u);

    // A barrier of a shooter this machine controls that hears of its break
    // from a peer goes without telling anyone.
    BarrierBullet01* local = Drop(node, 0, 30.0f, shooter, P(-10, 0.3f, 0));
    ASSERT_NE(local, nullptr);
    m_net.RegisterBullet(*local, 0, 2);
    const Weak localHandle(local->LockSelf());
    m_net.posts.clear();
    tpk::SerialStream payload;
    payload.WriteInt(BarrierBullet01::kBarrierBroken);
    // The received stream is built over the bytes just written, so reading starts at the id. The
    // message is the id alone.
    tpk::SerialStream received(payload.Data(), static_cast<size_t>(payload.Size()));
    local->Network_OnReceive(received);
    Frames(1);
    // Nothing holds this barrier strongly, so it may be gone after the frame and only the weak
    // handle may be asked.
    EXPECT_TRUE(localHandle.Expired() || localHandle.Lock()->IsRemoving());
    EXPECT_EQ(Breaks(), 0u) << "never echoed";
}

}  // namespace barrier_bullet_test
