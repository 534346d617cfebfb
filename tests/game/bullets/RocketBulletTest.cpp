// The rocket on the bullet scene, made by class name through the game's
// factory table: its custom node's defaults, thrust along the launch line
// (or none in mode 1), the large-explosion flag of mode 2, its light by
// variant, its smallest hit sphere, and its end once its trails are empty.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bullets/RocketBullet01.h"
#include "tests/game/bullets/SolidRig.h"

namespace rocket_bullet_test {

using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

// Rockets start at height 10 and fly along +z, so velocity z shows thrust and position y shows
// gravity.
class RocketBulletTest : public bullettest::SolidScene {
protected:
    RocketBullet01* Rocket(BulletBase::InitParam& param, const char16_t* name = u"RocketBullet01") {
        return Shoot<RocketBullet01>(name, param, {0.0f, 10.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    }
    // The entries are read by position, so their order here is the data format: mode, flame life,
    // smoke count, thrust.
    static ParamNode Node(int32_t mode, int32_t flame, int32_t smoke, float thrust) {
        return ParamNode(TpoNode::Array({TpoNode::Int(mode), TpoNode::Int(flame), TpoNode::Int(smoke),
                                         TpoNode::Float(thrust)}));
    }
};

TEST_F(RocketBulletTest, TheNodeSetsModeTrailsAndThrust) {
    const ParamNode mode1 = Node(1, 10, 0, 0.5f);
    const ParamNode mode2 = Node(2, 20, 50, 0.2f);
    const ParamNode empty(TpoNode::Array({}));
    struct Case {
        const char* name;
        const ParamNode* node;
        int32_t mode;
        uint32_t flameMin, flameMax;
        int32_t smokeCount;
        bool smokeOn;
        float thrustZ;  // units per second squared along the launch line; NaN: none
        uint32_t flags;
    };
    // NaN marks the row without thrust. It compares unequal even to itself, so the loop has to ask
    // std::isnan.
    const float none = std::nanf("");
    // Flame life spreads a tenth either way: 10 gives 9 to 11, and the default range 36 to 44 lies
    // around 40. Thrust is given per step squared at 60 steps a second, so 0.2 becomes 0.2 * 3600
    // = 720. Mode 1 ignores its 0.5.
    const Case kCases[] = {{"no node", nullptr, 0, 36, 44, 120, true, 360.0f, 0},
                           {"an empty node", &empty, 0, 36, 44, 120, true, 360.0f, 0},
                           {"mode 1, no smoke", &mode1, 1, 9, 11, 0, false, none, 0},
                           {"mode 2", &mode2, 2, 18, 22, 50, true, 720.0f, RocketBullet01::kLargeExplosionFlag}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_custom_parameter = c.node ? c.node->Get() : nullptr;
        RocketBullet01* rocket = Rocket(param);
        ASSERT_NE(rocket, nullptr);
        EXPECT_EQ(rocket->Mode(), c.mode);
        EXPECT_EQ(rocket->Flame().Param().m_life_min, c.flameMin);
        EXPECT_EQ(rocket->Flame().Param().m_life_max, c.flameMax);
        EXPECT_EQ(rocket->Smoke().Param().m_initial_count, c.smokeCount);
        EXPECT_EQ(rocket->Smoke().Param().m_emit_continuously, c.smokeOn);
        const Vector& a = rocket->Control().m_accel;
        if (std::isnan(c.thrustZ)) {
            EXPECT_EQ(a.z, 0.0f) << "no thrust: the controller's own acceleration";
        } else {
            EXPECT_NEAR(a.z, c.thrustZ, 1e-2f);
            EXPECT_EQ(a.y, 0.0f) << "thrust replaces gravity";
        }
        // Masked, so other bits in the damage flags do not matter.
        EXPECT_EQ(rocket->Control().m_damage_info.flags & RocketBullet01::kLargeExplosionFlag, c.flags);
        rocket->Remove();
        // The step lets the removal happen before the next case makes its rocket.
        m_scene->Step(1);
    }
}

TEST_F(RocketBulletTest, ARocketSpeedsUpAlongItsLineAndABallisticOneFalls) {
    // Flame, smoke and thrust repeat the defaults seen in the first test, so only the mode sets
    // the two rockets apart.
    const ParamNode ballistic = Node(1, 40, 120, 0.1f);
    BulletBase::InitParam thrust = Record(nullptr, 1.0f);
    thrust.m_gravity_factor = 1.0f;
    // Copied after the gravity factor is set: both rockets ask for full gravity, and only the one
    // under thrust must not drop.
    BulletBase::InitParam falling = thrust;
    falling.m_custom_parameter = ballistic.Get();
    RocketBullet01* a = Rocket(thrust);
    RocketBullet01* b = Rocket(falling);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_scene->Step(10);
    // Ten steps at 360 units per second squared can add up to 60, so a margin of 5 is easily
    // passed even if thrust starts some steps late.
    EXPECT_GT(a->Control().m_velocity.z, 60.0f + 5.0f) << "faster than its launch speed";
    EXPECT_NEAR(a->Control().m_position.y, 10.0f, 1e-3f) << "no drop";
    EXPECT_LT(b->Control().m_position.y, 10.0f) << "the ballistic one falls";
    EXPECT_LE(b->Control().m_velocity.z, 60.0f + 1e-3f);
    EXPECT_GT(a->Flame().RingCount(), 0u);
    EXPECT_GT(a->Smoke().RingCount(), 0u);
}

TEST_F(RocketBulletTest, TheLightDependsOnTheVariantAndTheHitSphereHasAFloor) {
    struct Case {
        const char* name;
        const char16_t* cls;
        float size, adjust;
        float radius, colorFactor, hit;
    };
    // The light radius follows the size: 10 * 2 = 20 at full light, 4 * 2 = 8 at low light. In the
    // tiny row it still scales, to 0.01, while size times adjust is only 0.003, so the hit sphere
    // shows its floor of 0.03.
    const Case kCases[] = {{"full light", u"RocketBullet01", 2.0f, 1.0f, 20.0f, 1.0f, 0.5f},
                           {"low light", u"RocketBullet01_LowLight", 2.0f, 1.0f, 8.0f, 0.1f, 0.5f},
                           {"tiny", u"RocketBullet01", 0.001f, 3.0f, 20.0f * 0.0005f, 1.0f, 0.03f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_size = c.size;
        param.m_hit_size_adjust = c.adjust;
        RocketBullet01* rocket = Rocket(param, c.cls);
        ASSERT_NE(rocket, nullptr);
        EXPECT_FLOAT_EQ(rocket->LightRadius(), c.radius);
        EXPECT_FLOAT_EQ(rocket->LightColor().x, 1.0f * c.colorFactor);
        // The fourth component is dimmed along with the colour.
        EXPECT_FLOAT_EQ(rocket->LightColor().w, 1.0f * c.colorFactor);
        EXPECT_FLOAT_EQ(rocket->Control().m_hit_radius, c.hit);
        rocket->Remove();
        m_scene->Step(1);
    }
}

TEST_F(RocketBulletTest, AFinishedRocketStopsItsTrailsAndGoesOnceTheyAreEmpty) {
    const ParamNode shortTrails = Node(0, 10, 10, 0.1f);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    // Five steps of life against trails of about ten: after seven steps the rocket has finished
    // but its trails still have particles.
    param.m_alive_time = 5;
    param.m_custom_parameter = shortTrails.Get();
    RocketBullet01* rocket = Rocket(param);
    ASSERT_NE(rocket, nullptr);
    // A weak pointer, so the test does not itself keep the rocket in being. The raw pointer may be
    // read only while this one still locks.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> held = rocket->LockSelf();
    m_scene->Step(7);
    ASSERT_TRUE(held.Lock());
    EXPECT_TRUE(rocket->Control().m_finished);
    EXPECT_FALSE(rocket->Flame().Param().m_emit_continuously);
    EXPECT_FALSE(rocket->Smoke().Param().m_emit_continuously);
    // One frame each: removals are processed at the start of a frame.
    int frames = 0;
    // The limit of 30 ends the loop if the rocket never goes; the lock check below then fails.
    for (; frames < 30 && held.Lock(); ++frames) m_scene->Step(1);
    EXPECT_FALSE(held.Lock()) << "gone once both trails died out";
    EXPECT_GT(frames, 2) << "not before its trails";
}

}  // namespace rocket_bullet_test
