// The bomb on the bullet scene, made by class name through the game's
// factory table: the order and its fuse, arming, the contact behaviours
// (stick, bounce, slide), the sector test, the pellet fan from the bomb's
// own seed, the spark blast and the lamp that the fan lines blink with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/math/Rotation.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/BombBullet01.h"
#include "game/bullets/SolidBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "tests/game/bullets/SolidRig.h"

namespace bomb_bullet_test {

using bullettest::Character;
using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

// Throws bombs onto the floor and walls of the solid bullet scene and checks how they touch down,
// what sets them off and what their blasts create. BombSpec holds the values a test varies, and
// BombNode packs them into the positional parameter tree that the launch record points to, so the
// node has to outlive the launch. Place drops a bomb and steps until it sticks; Order then sends
// the detonation message, and further frames run the fuse and the blast. The sector test needs
// none of this and calls a static function on plain values.
struct BombSpec {
    int32_t bounce = 0;
    int32_t detect = 0;
    float rate = 0.5f;
    int32_t arm = 0;
    int32_t delay = 0;
    int32_t blast = 0;
    float a0 = 0.5f, a1 = 0.1f, a2 = 0.4f;
    float range = 6.0f;
    int32_t pellets = 8;
};

// The order of the children is the contract: each value is found by its position, so inserting or
// swapping one shifts the meaning of everything after it.
ParamNode BombNode(const BombSpec& s) {
    // The fan is a nested array: the three angles first, then the range and the pellet count. The
    // remaining children are the same for every test.
    const TpoNode fan = TpoNode::Array(
        {TpoNode::Array({TpoNode::Float(s.a0), TpoNode::Float(s.a1), TpoNode::Float(s.a2)}), TpoNode::Float(s.range),
         TpoNode::Int(s.pellets), TpoNode::Int(30), TpoNode::Float(0.5f), TpoNode::Float(0.05f),
         TpoNode::Array({TpoNode::Int(0)})});
    return ParamNode(TpoNode::Array({TpoNode::Int(s.bounce), TpoNode::Int(s.detect), TpoNode::Float(s.rate),
                                     TpoNode::Int(s.arm), TpoNode::Int(s.delay),
                                     TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.1f), TpoNode::Float(0.0f)}),
                                     TpoNode::Int(s.blast), fan, TpoNode::Array({})}));
}

class BombBulletTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        // The base scene comes first, because the effects and the floor are added on top of it;
        // TearDown goes the other way round.
        SolidScene::SetUp();
        ASSERT_NE(EffectGenUtil::CreateInstance(), nullptr);
        AddFloor(8, 5.0f, 0.0f);
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    BombBullet01* Throw(const ParamNode& node, const Vector& from, const Vector& direction, float speed = 0.2f,
                        uint32_t seed = 7) {
        // The record itself carries no node; the pointer is set below and refers to the caller's
        // ParamNode.
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_alive_time = 600;
        // A blast radius of 3, wide enough for the hostile that the fuse test places 1.5 away.
        param.m_explosion = 3.0f;
        param.m_gravity_factor = 1.0f;
        param.m_random_seed = seed;
        param.m_custom_parameter = node.Get();
        return Shoot<BombBullet01>(u"BombBullet01", param, from, direction);
    }
    // A bomb dropped onto the floor, stuck there.
    BombBullet01* Place(const ParamNode& node, const Vector& at = P(0, 0.3f, 0), uint32_t seed = 7) {
        // Relies on a bounce setting of 0, the BombSpec default. With 1 or 2 the bomb would slide
        // or bounce on the floor and the wait below would run out.
        BombBullet01* bomb = Throw(node, at, P(0, -1, 0), 0.2f, seed);
        // The null test comes before the stuck test, so a failed shot ends the loop at once. It
        // then fails the check below and returns null, which callers must assert on. From a height
        // of 0.3 at 0.2 a step, landing takes about two frames.
        for (int i = 0; i < 20 && bomb && !bomb->Control().m_stuck; ++i) Frames(1);
        EXPECT_TRUE(bomb && bomb->Control().m_stuck) << "it stuck to the floor";
        return bomb;
    }
    // Returns whether the bomb accepted the order. The number is passed by address, and the
    // parameter lives just long enough for the call.
    static bool Order(BombBullet01* bomb, int32_t number) { return bomb->DeliverMessage(0x2100, &number); }
};

TEST_F(BombBulletTest, AnOrderSetsTheBombOffAfterItsDelayTimesTheOrderNumber) {
    struct Case {
        const char* name;
        int32_t delay, order;
        int32_t blastUpdate;  // the update after the order in which it goes off
    };
    // The bomb goes off in update delay x order + 1: 3 x 1 + 1 = 4 and 2 x 2 + 1 = 5. When either
    // factor is 0 there is no wait, and the first update sets it off.
    const Case kCases[] = {{"delay 0, order 0: the first update", 0, 0, 1},
                           {"delay 3, order 0: the first update", 3, 0, 1},
                           {"delay 3, order 1: fuse update 4", 3, 1, 4},
                           {"delay 2, order 2: fuse update 5", 2, 2, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BombSpec spec;
        spec.delay = c.delay;
        const ParamNode node = BombNode(spec);
        Character* target = MakeCharacter(P(1.5f, 0.5f, 0), 1);
        BombBullet01* bomb = Place(node);
        ASSERT_NE(bomb, nullptr);
        // The bomb removes itself inside the loop below; this handle keeps it readable for the
        // blast count and the removal check.
        const xgs::game::SceneObjectHandle keep = bomb->LockSelf();
        EXPECT_FALSE(bomb->Control().m_expire) << "a stuck bomb no longer ends with its lifetime";
        ASSERT_TRUE(Order(bomb, c.order));
        EXPECT_EQ(bomb->CurrentStage(), BombBullet01::Stage::Fuse);
        int32_t update = 0;
        while (update < 20 && bomb->Blasts() == 0) {
            // One frame is one update, and the count starts right after the order, so it compares
            // directly with the table.
            Frames(1);
            ++update;
        }
        EXPECT_EQ(update, c.blastUpdate);
        EXPECT_TRUE(bomb->IsRemoving()) << "an explosion removes the bomb";
        EXPECT_EQ(target->hits.size(), 1u) << "the blast hurts a hostile within its radius";
        // The target leaves before the next case, which makes its own and expects exactly one hit
        // on it.
        target->Remove();
        Frames(1);
    }
}

TEST_F(BombBulletTest, AnUnarmedBombRefusesTheOrderAndASecondOrderRestartsTheFuse) {
    BombSpec spec;
    spec.arm = 5;
    spec.delay = 10;
    const ParamNode node = BombNode(spec);
    BombBullet01* bomb = Place(node);
    ASSERT_NE(bomb, nullptr);
    const xgs::game::SceneObjectHandle keep = bomb->LockSelf();
    // Holds because landing takes fewer updates than the 5 needed for arming.
    EXPECT_FALSE(bomb->Armed());
    EXPECT_FALSE(Order(bomb, 0)) << "refused before arming";
    EXPECT_EQ(bomb->CurrentStage(), BombBullet01::Stage::Idle);
    int32_t other = 0;
    EXPECT_FALSE(bomb->DeliverMessage(0x2101, &other)) << "other messages are not orders";
    // Six more frames carry the bomb past its arming time of 5.
    Frames(6);
    ASSERT_TRUE(bomb->Armed());
    ASSERT_TRUE(Order(bomb, 2));
    // Delay 10 times order 2.
    EXPECT_EQ(bomb->Fuse(), 20);
    Frames(5);
    EXPECT_EQ(bomb->FuseEntries(), 1);
    // The new order replaces the running count: 10 x 0 = 0, so the bomb goes off in the next
    // update instead of after the 15 or so still to run.
    ASSERT_TRUE(Order(bomb, 0)) << "a second order during the fuse";
    EXPECT_EQ(bomb->FuseEntries(), 2) << "the fuse is entered again, with its trigger sound";
    Frames(1);
    EXPECT_EQ(bomb->Blasts(), 1) << "with the new, shorter delay";
}

TEST_F(BombBulletTest, ABouncingBombKeepsItsRateOffTheFloorAndSticksToAWallMetHeadOn) {
    BombSpec spec;
    spec.bounce = 2;
    spec.rate = 0.5f;
    const ParamNode node = BombNode(spec);
    // Straight down onto the floor at 12 units a second.
    BombBullet01* bomb = Throw(node, P(0, 0.5f, 0), P(0, -1, 0), 0.2f);
    ASSERT_NE(bomb, nullptr);
    // Stops in the very frame of the first contact, while the velocity is still the one the bounce
    // produced.
    for (int i = 0; i < 20 && bomb->Control().m_contacts.Empty(); ++i) Frames(1);
    ASSERT_FALSE(bomb->Control().m_contacts.Empty());
    // The speed on reaching the floor is the launch speed plus gravity, 14.7 a second squared,
    // over the bomb's age. At an age of 2 steps that is 12.49, so the rebound should be near 6.2.
    const float down = 12.0f + 14.7f * static_cast<float>(bomb->Control().m_age) / 60.0f;
    EXPECT_GT(bomb->Control().m_velocity.y, 0.0f);
    EXPECT_NEAR(bomb->Control().m_velocity.y, 0.5f * down, 0.5f) << "mirrored at half its speed";
    EXPECT_EQ(bomb->Control().m_stuck, 0);
    bomb->Remove();

    // Added only after the floor bounce, so the first bomb is not affected by it.
    AddWallAtZ(4.0f);
    // At 0.3 a step the wall is about 14 steps away. Gravity pulls the bomb down by less than half
    // a unit in that time, so from a height of 1.5 it meets the wall before the floor.
    BombBullet01* wall = Throw(node, P(0, 1.5f, 0), P(0, 0, 1), 0.3f);
    ASSERT_NE(wall, nullptr);
    for (int i = 0; i < 40 && !wall->Control().m_stuck; ++i) Frames(1);
    ASSERT_EQ(wall->Control().m_stuck, 1) << "held by the wall";
    EXPECT_NEAR(wall->Control().m_position.z, 4.0f, 0.1f);
    Frames(1);
    // Row 1 of the world matrix is the bomb's y axis. The wall faces the thrower, so its normal is
    // -Z.
    const Vector up = wall->GetWorld().GetRow(1);
    EXPECT_NEAR(up.z, -1.0f, 1e-3f) << "it stands on the wall: its y axis along the wall's normal";
}

TEST_F(BombBulletTest, ASlidingBombKeepsItsSpeedAlongTheGroundAndMirrorsAtWalls) {
    AddWallAtZ(5.0f);
    BombSpec spec;
    spec.bounce = 1;
    const ParamNode node = BombNode(spec);
    const float speed = 0.1f;  // 6 units a second
    BombBullet01* bomb = Throw(node, P(0, 0.3f, 0), P(0, -0.5f, 1), speed);
    ASSERT_NE(bomb, nullptr);
    for (int i = 0; i < 20 && bomb->Control().m_contacts.Empty(); ++i) Frames(1);
    ASSERT_FALSE(bomb->Control().m_contacts.Empty());
    const Vector v = bomb->Control().m_velocity;
    // The whole speed of 6 is kept, only redirected. Simply dropping the downward part of (0,
    // -0.5, 1) would leave about 5.4.
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), speed * 60.0f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-3f) << "along the ground";
    EXPECT_NEAR(bomb->Control().m_axis_y.y, 1.0f, 1e-3f) << "lying on the ground";
    EXPECT_NEAR(bomb->Control().m_axis_z.z, 1.0f, 1e-3f) << "facing its motion";
    bool turned = false;
    // The wall is 5 units off at 0.1 a step, about 50 frames; 90 leaves room to spare.
    for (int i = 0; i < 90 && !turned; ++i) {
        Frames(1);
        turned = bomb->Control().m_velocity.z < 0.0f;
    }
    ASSERT_TRUE(turned) << "the wall sends it back";
    const Vector back = bomb->Control().m_velocity;
    // The full 6 comes back although the spec's rate is 0.5, so a sliding bomb does not lose speed
    // at a wall by that rate.
    EXPECT_NEAR(back.z, -speed * 60.0f, 0.05f);
    EXPECT_LT(bomb->Control().m_position.z, 5.0f);
}

TEST(BombSectorTest, APointTriggersInsideRangeElevationAndYawOnly) {
    // a0 0.5 (yaw within 0.4), elevation between a1 0.1 and a2 0.4, range 10.
    BombBullet01::Sector sector;
    sector.range = 10.0f;
    sector.yaw = 0.8f * 0.5f;
    // Elevations are stored negated: the lower limit 0.1 becomes elevHigh -0.1 and the upper limit
    // 0.4 becomes elevLow -0.4.
    sector.elevHigh = -0.1f;
    sector.elevLow = -0.4f;
    const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // Yaw 0 points along +Z and positive elevation towards +Y. For example, at(5, 0.25, 0) is
    // about (0, 1.24, 4.84).
    auto at = [](float distance, float elevation, float yaw) {
        return P(distance * std::sin(yaw) * std::cos(elevation), distance * std::sin(elevation),
                 distance * std::cos(yaw) * std::cos(elevation));
    };
    struct Case {
        const char* name;
        Vector point;
        bool inside;
    };
    // The points lie 0.01 to either side of each limit, not on it, where float rounding would
    // decide the result. Each one changes a single coordinate of the middle point, so a failure
    // names the limit at fault.
    const Case kCases[] = {{"in the middle", at(5.0f, 0.25f, 0.0f), true},
                           {"just inside the range", at(9.99f, 0.25f, 0.0f), true},
                           {"just outside the range", at(10.01f, 0.25f, 0.0f), false},
                           {"just above the low elevation", at(5.0f, 0.11f, 0.0f), true},
                           {"just below the low elevation", at(5.0f, 0.09f, 0.0f), false},
                           {"just below the high elevation", at(5.0f, 0.39f, 0.0f), true},
                           {"just above the high elevation", at(5.0f, 0.41f, 0.0f), false},
                           {"just inside the yaw", at(5.0f, 0.25f, 0.39f), true},
                           {"just outside the yaw", at(5.0f, 0.25f, 0.41f), false},
                           {"just outside the yaw on the other side", at(5.0f, 0.25f, -0.41f), false},
                           {"behind", at(5.0f, 0.25f, 3.1f), false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BombBullet01::InSector(sector, world, c.point), c.inside);
    }
}

TEST_F(BombBulletTest, AMineFiresItsPelletFanAtAHostileInItsSectorFromItsOwnSeed) {
    BombSpec spec;
    spec.detect = 1;
    spec.blast = 1;
    spec.delay = 2;
    spec.arm = 3;
    const ParamNode node = BombNode(spec);
    // A sector mine without a fan blast watches nothing.
    BombSpec bare = spec;
    // Identical to the other mine except for the blast, which shows that the fan is what gives a
    // mine its sector.
    bare.blast = 0;
    const ParamNode bareNode = BombNode(bare);
    // Twenty units to the side, beyond the first mine's range of 6.
    BombBullet01* blind = Place(bareNode, P(-20, 0.3f, 0));
    ASSERT_NE(blind, nullptr);
    EXPECT_EQ(blind->GetSector().range, 0.0f);

    BombBullet01* mine = Place(node);
    ASSERT_NE(mine, nullptr);
    // The mine is removed when it fires, but its world matrix is still needed afterwards to
    // measure the pellets.
    const xgs::game::SceneObjectHandle keep = mine->LockSelf();
    EXPECT_NEAR(mine->GetSector().range, 6.0f, 1e-6f);
    // The first fan line reaches range x 0.3 towards (a2, 0.8 a0).
    const xgl::ren::LinePoint& corner = mine->FanPoints()[1];
    // The reach is 6 x 0.3 = 1.8. Both angles happen to be 0.4: the elevation is a2 and the yaw is
    // 0.8 x 0.5. The point is thus about 0.70 up from the 0.3 base and 0.65 to the side.
    EXPECT_NEAR(corner.position[1], 0.3f + 1.8f * std::sin(0.4f), 1e-4f);
    EXPECT_NEAR(corner.position[0], 1.8f * std::sin(0.4f) * std::cos(0.4f), 1e-4f);
    // Enough frames to pass the arming time of 3 with the sector still empty, so that what follows
    // is triggered by the hostile alone.
    Frames(5);
    EXPECT_EQ(mine->CurrentStage(), BombBullet01::Stage::Detect) << "nothing in its sector yet";
    // Ahead of the mine (along its z axis) and a little up.
    const Vector z = mine->GetWorld().GetRow(2);
    const Vector o = mine->GetWorld().GetRow(3);
    // Four ahead and one up is an elevation of about 0.245, inside 0.1 to 0.4, at a distance of
    // 4.12 and a yaw of 0.
    Character* ant = MakeCharacter(P(o.x + z.x * 4.0f, o.y + 1.0f, o.z + z.z * 4.0f), 1);
    ASSERT_NE(ant, nullptr);
    Frames(1);
    EXPECT_EQ(mine->CurrentStage(), BombBullet01::Stage::Fuse);
    EXPECT_EQ(blind->CurrentStage(), BombBullet01::Stage::Detect) << "the blind one never triggers";
    Frames(4);
    EXPECT_EQ(mine->PelletsFired(), 8);
    EXPECT_TRUE(mine->IsRemoving());
    Frames(1);
    std::vector<Vector> first;
    for (SolidBullet01* pellet : Live<SolidBullet01>()) {
        Vector d = pellet->Control().m_velocity;
        tpk::mt::Vec3Normalize(d);
        first.push_back(d);
        // The dot products with the three rows express the heading in the mine's own axes, so the
        // angles do not depend on how it landed.
        const float x = tpk::mt::Vec3Dot(d, mine->GetWorld().GetRow(0));
        const float y = tpk::mt::Vec3Dot(d, mine->GetWorld().GetRow(1));
        const float zz = tpk::mt::Vec3Dot(d, mine->GetWorld().GetRow(2));
        const float elevation = std::atan2(y, std::sqrt(x * x + zz * zz));
        // Only the lower bound is loose, because gravity can push a pellet below it but not above
        // the upper one.
        EXPECT_GE(elevation, spec.a1 - 0.05f);  // gravity bends them a little in the first step
        EXPECT_LE(elevation, spec.a2 + 1e-3f);
        // Pellets spread over the full a0 of 0.5, wider than the 0.4 within which the mine
        // triggers.
        EXPECT_LE(std::fabs(std::atan2(x, zz)), spec.a0 + 1e-3f);
    }
    ASSERT_EQ(first.size(), 8u);
    // Cleared so that the next search finds the second fan alone. The hostile goes too, or it
    // would trigger the next mine before the order does.
    for (SolidBullet01* pellet : Live<SolidBullet01>()) pellet->Remove();
    ant->Remove();
    Frames(1);

    // The same seed gives the same fan.
    BombBullet01* again = Place(node, P(0, 0.3f, 0), 7);
    ASSERT_NE(again, nullptr);
    // Three frames on top of the landing cover the arming time of 3.
    Frames(3);
    ASSERT_TRUE(again->Armed());
    int32_t order = 0;
    ASSERT_TRUE(again->DeliverMessage(0x2100, &order));
    Frames(2);
    std::vector<Vector> second;
    for (SolidBullet01* pellet : Live<SolidBullet01>()) {
        Vector d = pellet->Control().m_velocity;
        tpk::mt::Vec3Normalize(d);
        second.push_back(d);
    }
    // The sizes must match before the loop below indexes both lists.
    ASSERT_EQ(second.size(), first.size());
    // Gravity bends them only in height: compare their headings.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(std::atan2(second[i].x, second[i].z), std::atan2(first[i].x, first[i].z), 1e-5f) << i;
}

TEST_F(BombBulletTest, TheSparkBlastThrowsTwoBurstsAlongTheBombsYAxis) {
    BombSpec spec;
    spec.blast = 2;
    const ParamNode node = BombNode(spec);
    BombBullet01* bomb = Place(node);
    ASSERT_NE(bomb, nullptr);
    ASSERT_TRUE(Order(bomb, 0));
    // With order 0 the blast comes in this frame; the next one passes before the bursts are looked
    // up.
    Frames(1);
    Frames(1);
    const std::vector<BlowHit01*> bursts = Live<BlowHit01>();
    ASSERT_EQ(bursts.size(), 2u);
    // Row 2 is the burst's Z axis. Its y parts are +1 and -1 and sum to 0 whichever burst comes
    // first, so their order does not matter.
    EXPECT_NEAR(bursts[0]->GetWorld().m[2][1] + bursts[1]->GetWorld().m[2][1], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(bursts[0]->GetWorld().m[2][1]), 1.0f, 1e-5f) << "sprayed up and down";
}

TEST_F(BombBulletTest, TheFanLinesBlinkWithTheLampOnlyOnceArmed) {
    BombSpec spec;
    spec.detect = 1;
    spec.blast = 1;
    // Late enough to give a good run of unarmed frames, with about 50 of the 90 left for the armed
    // ones.
    spec.arm = 40;
    const ParamNode node = BombNode(spec);
    BombBullet01* mine = Place(node);
    ASSERT_NE(mine, nullptr);
    int lit = 0, dark = 0;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        // Unarmed frames are skipped before counting, so both tallies describe the armed time
        // only.
        if (!mine->Armed()) {
            EXPECT_FALSE(mine->DrawsFanLines()) << "not armed, frame " << i;
            continue;
        }
        EXPECT_EQ(mine->DrawsFanLines(), mine->LampLit()) << "frame " << i;
        (mine->LampLit() ? lit : dark)++;
    }
    // Without these counts, a lamp stuck on or off would satisfy the frame-by-frame comparison.
    EXPECT_GT(lit, 10);
    EXPECT_GT(dark, 10);
}

}  // namespace bomb_bullet_test
