// The giant bee's needle volley: the needle record a level makes, the cone
// of each needle of a volley (a volley of one included), the aim without and
// with a target, and a volley fired into the scene as real needles.
#include <cmath>

#include "game/bullets/NeedleBullet01.h"
#include "game/enemies/insects/GiantBeeVolley.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace giant_bee_volley_test {

using namespace bullettest;

// The expected counts fit level / 5 + 1 cut to a whole number and held to 1..16: level 74 gives
// 15.8 and so 15, level 75 the full 16. Speed fits (level / 400 + 0.4) x 3 and damage (level / 2 +
// 5) / 1.5, never under 1 before the factors. At level 10 type 1 has 1.5 times the speed and 3
// times the damage.
TEST(GiantBeeVolleyTest, TheLevelSetsCountSpeedDamageAndTypeOneMakesHeavyBlastingNeedles) {
    struct Case {
        const char* name;
        float level;
        int32_t type;
        float attack, players;
        int32_t count;
        float speed, damage;
        int32_t alive;
        float size, explosion;
    };
    const Case kCases[] = {
        {"level 10", 10, 0, 1, 1, 3, 1.275f, 10.0f / 1.5f, 180, 0.2f, 0.0f},
        {"level 4: one needle", 4, 0, 1, 1, 1, 1.23f, 7.0f / 1.5f, 180, 0.2f, 0.0f},
        {"level 74: 15", 74, 0, 1, 1, 15, (74.0f / 400.0f + 0.4f) * 3.0f, 42.0f / 1.5f, 180, 0.2f, 0.0f},
        {"level 75: 16", 75, 0, 1, 1, 16, (75.0f / 400.0f + 0.4f) * 3.0f, 42.5f / 1.5f, 180, 0.2f, 0.0f},
        {"level 200: still 16", 200, 0, 1, 1, 16, 2.7f, 105.0f / 1.5f, 180, 0.2f, 0.0f},
        {"level -20: one needle, least damage 1", -20, 0, 1, 1, 1, (-0.05f + 0.4f) * 3.0f, 1.0f, 180, 0.2f, 0.0f},
        {"type 1 at level 10", 10, 1, 1, 1, 3, 1.9125f, 20.0f, 300, 1.0f, 3.0f},
        {"attack x players", 10, 0, 1.5f, 2.0f, 3, 1.275f, 10.0f / 1.5f * 3.0f, 180, 0.2f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const GiantBeeNeedleStats s = GiantBeeVolley::Needles(c.level, c.type, c.attack, c.players);
        EXPECT_EQ(s.count, c.count);
        // Speed and damage come from float arithmetic with divisions, so they get a tolerance,
        // while the count and the lifetime must match exactly.
        EXPECT_NEAR(s.speed, c.speed, 1e-5f);
        EXPECT_NEAR(s.damage, c.damage, 1e-4f);
        EXPECT_EQ(s.alive, c.alive);
        EXPECT_FLOAT_EQ(s.size, c.size);
        EXPECT_FLOAT_EQ(s.explosion, c.explosion);
    }
}

// The angles run evenly from first to last: 0.035 + 0.105 x index / (count - 1), so needle 1 of 3
// gets 0.035 + 0.0525 = 0.0875.
TEST(GiantBeeVolleyTest, TheConeOpensFrom0035To014AcrossTheVolleyAndASingleNeedleTakesTheFirst) {
    struct Case {
        const char* name;
        int32_t index, count;
        float angle;
    };
    const Case kCases[] = {{"first of 3", 0, 3, 0.035f}, {"middle of 3", 1, 3, 0.0875f}, {"last of 3", 2, 3, 0.14f},
                           {"last of 16", 15, 16, 0.14f}, {"a volley of one", 0, 1, 0.035f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float a = GiantBeeVolley::ConeAngle(c.index, c.count);
        // With a count of 1 that quotient would be 0 / 0, so the volley of one must be handled
        // apart and yield a finite angle.
        EXPECT_TRUE(std::isfinite(a));
        EXPECT_NEAR(a, c.angle, 1e-6f);
    }
}

class GiantBeeVolleyScene : public SolidScene {};

TEST_F(GiantBeeVolleyScene, WithoutATargetTheVolleyLeaves45DegreesUpAndForwardAndEveryNeedleStaysInItsCone) {
    BulletBase::InitParam record;
    GiantBeeVolley::FillRecord(record, GiantBeeVolley::Needles(10, 0, 1, 1), nullptr);
    tpk::mt::Matrix body = tpk::mt::kIdentityMatrix;  // forward +z, up +y
    const Vector muzzle = P(0, 5, 0);
    const Vector d = GiantBeeVolley::Aim(record, muzzle, nullptr, body);
    // The body's forward is +z and its up is +y, so equal y and z parts give atan2 = pi / 4.
    EXPECT_FLOAT_EQ(std::atan2(d.y, d.z), 0.78539816f) << "45 degrees up";
    EXPECT_FLOAT_EQ(d.x, 0.0f);
    EXPECT_FLOAT_EQ(record.m_speed, 1.275f) << "the speed kept";
    EXPECT_EQ(GiantBeeVolley::Fire(*m_scene, record, muzzle, d, 3, 0x1234), 3);
    Frames(1);
    int needles = 0;
    const float dn = tpk::mt::Vec3Length(d);
    for (SceneObject* object : m_scene->LiveObjects()) {
        auto* needle = dynamic_cast<NeedleBullet01*>(object);
        if (!needle) continue;
        ++needles;
        const Vector v = needle->m_control.m_velocity;
        const float cosine = tpk::mt::Vec3Dot(v, d) / (tpk::mt::Vec3Length(v) * dn);
        // The cosine falls as the angle grows, so a value of at least cos(0.14) means at most 0.14
        // radians off the aim.
        EXPECT_GE(cosine, std::cos(0.14f) - 1e-4f) << "within the widest cone";
        // The record's speed is in units per step and the needle's velocity in units per second:
        // 1.275 x 60 is about 76.5.
        EXPECT_NEAR(tpk::mt::Vec3Length(v), 1.275f * 59.999996f, 0.2f);
        EXPECT_TRUE(needle->m_control.m_param.m_ignore_friend);
    }
    // Without this count the checks in the loop would also pass when no needle was found.
    EXPECT_EQ(needles, 3);
}

TEST_F(GiantBeeVolleyScene, WithATargetTheVolleyLeadsForGravityAndHitsTheTarget) {
    Character* target = MakeCharacter(P(0, 1, 20), 1);
    BulletBase::InitParam record;
    GiantBeeVolley::FillRecord(record, GiantBeeVolley::Needles(30, 0, 1, 1), nullptr);
    record.m_team = 0;
    const Vector muzzle = P(0, 4, 0);
    const Vector aim = P(0, 1, 20);
    const Vector d = GiantBeeVolley::Aim(record, muzzle, &aim, tpk::mt::kIdentityMatrix);
    // The straight line from the muzzle at height 4 to the target at height 1, 20 units off, has
    // the slope -3 / 20; a lead for gravity must be less steep.
    EXPECT_GT(d.y / d.z, -3.0f / 20.0f) << "aimed above the straight line: the gravity lead";
    // Aim leaves the record's speed equal to the length of the vector it returns, so Fire gets the
    // record as Aim left it.
    EXPECT_NEAR(record.m_speed, tpk::mt::Vec3Length(d), 1e-4f);
    // One needle is fired whatever the level's count, so the single hit expected below is this
    // needle's.
    EXPECT_EQ(GiantBeeVolley::Fire(*m_scene, record, muzzle, d, 1, 7), 1);
    Frames(30);
    EXPECT_EQ(target->hits.size(), 1u) << "the needle falls onto the target";
}

}  // namespace giant_bee_volley_test
