// The grenade on the bullet scene, made by class name through the game's
// factory table: bouncing at its factor or sticking, the fused blast once in
// the step its life ends (also stuck to a moving character), the contact
// grenade's blast at the contact point, its smoke strip and its end once the
// smoke has gone.
#include <gtest/gtest.h>

#include <vector>

#include "game/bullets/GrenadeBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "tests/game/bullets/SolidRig.h"

namespace grenade_bullet_test {

using bullettest::Character;
using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

// Keeps the effect manager alive around each test: it is created once the scene stands and
// destroyed before the scene is torn down, the reverse of the order in which they were made. The
// ASSERT in SetUp is fatal, so a test body does not run without the manager.
class GrenadeBulletTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        ASSERT_NE(EffectGenUtil::CreateInstance(), nullptr);
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    // Builds the six-item array in the order the grenade reads it. The tests use type 1 for a
    // fused grenade and 0 for a contact grenade; items 1 and 2 stay 0 throughout.
    static ParamNode Node(int32_t type, float bounce, float smokeSpeed, int32_t smokeLife) {
        return ParamNode(TpoNode::Array({TpoNode::Int(type), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(bounce),
                                         TpoNode::Float(smokeSpeed), TpoNode::Int(smokeLife)}));
    }
    // Writes the node's raw pointer into the caller's param, so the ParamNode has to outlive the
    // shot. Each test keeps it in a local declared before the grenade for that reason.
    GrenadeBullet01* Throw(BulletBase::InitParam& param, const ParamNode& node, const Vector& from,
                           const Vector& direction) {
        param.m_custom_parameter = node.Get();
        return Shoot<GrenadeBullet01>(u"GrenadeBullet01", param, from, direction);
    }
    size_t Lights() { return Live<PointLight>().size(); }
};

TEST_F(GrenadeBulletTest, AFusedGrenadeBouncesAtItsFactorOrSticks) {
    AddFloor(4, 2.5f, 0.0f);
    struct Case {
        const char* name;
        float bounce;
        bool stuck;
        float upSpeed;  // units per second after the contact
    };
    // The launch speed is 10/60 a step, which is 10 units a second at 60 steps a second, so factor
    // 0.5 must give 5 upwards. The last two rows fix the sticking limit: 0.001 itself still
    // sticks, not just values below it.
    const Case kCases[] = {{"factor 0.5 comes back at half its speed", 0.5f, false, 5.0f},
                           {"factor 1 comes back at its speed", 1.0f, false, 10.0f},
                           {"factor 0.0005 sticks", 0.0005f, true, 0.0f},
                           {"factor 0.001 sticks", 0.001f, true, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = Node(1, c.bounce, 0.0f, 0);
        BulletBase::InitParam param = Record(nullptr, 10.0f / 60.0f);
        // A life far longer than the steps run here, so the fuse cannot end during a case and a
        // blast could only come from the contact.
        param.m_alive_time = 600;
        GrenadeBullet01* grenade = Throw(param, node, P(0, 1, 0), P(0, -1, 0));
        ASSERT_NE(grenade, nullptr);
        // Stops on the first step with a contact, so the velocity is read before anything else can
        // change it. Twelve steps at 1/6 cover 2 units, more than the drop from y = 1 to y = 0,
        // and the bound turns a miss into a failed assert instead of an endless loop.
        for (int i = 0; i < 12 && grenade->Control().m_contacts.Empty(); ++i) Frames(1);
        ASSERT_FALSE(grenade->Control().m_contacts.Empty()) << "it reached the floor";
        EXPECT_EQ(grenade->Control().m_stuck, c.stuck ? 1 : 0);
        if (!c.stuck) {
            EXPECT_NEAR(grenade->Control().m_velocity.y, c.upSpeed, 1e-3f);
        }
        // Taken at the contact and compared three steps later. A stuck grenade must match exactly,
        // with no tolerance, since even a small drift would mean it still moves.
        const float y = grenade->Control().m_position.y;
        Frames(3);
        if (c.stuck) {
            EXPECT_EQ(grenade->Control().m_position.y, y) << "it stays where it landed";
        } else {
            EXPECT_GT(grenade->Control().m_position.y, y) << "on its way up";
        }
        EXPECT_EQ(grenade->Explosions(), 0) << "a fused grenade does not go off on contact";
        EXPECT_FALSE(grenade->Control().m_finished);
        // A fused grenade would otherwise live on into the next case. The step after Remove lets
        // the scene deal with the removal before another one is thrown.
        grenade->Remove();
        Frames(1);
    }
}

TEST_F(GrenadeBulletTest, AFusedGrenadeGoesOffOnceWhenItsLifeEndsEvenStuckToAMovingCharacter) {
    Character* target = MakeCharacter(P(0, 1, 5), 1);
    audio::SoundBankData bank;
    // A smoke trail keeps it in the scene after the blast.
    const ParamNode node = Node(1, 0.0f, 0.0f, 20);
    // At 10 units a step the flight to the character at z = 5 is over within the first step, which
    // leaves nine steps of the life to be spent stuck.
    BulletBase::InitParam param = Record(nullptr, 10.0f);
    param.m_alive_time = 10;
    param.m_explosion = 3.0f;
    param.m_hit_se.bank = &bank;
    param.m_hit_se.cueId = 7;
    // A marker value: the position is still -999 after the contact, and changes only when the
    // blast places the hit sound.
    param.m_hit_se.position.x = -999.0f;
    GrenadeBullet01* grenade = Throw(param, node, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(grenade, nullptr);
    // The handle holds the grenade in memory, so the pointer stays usable for the checks even if
    // the scene lets go of it.
    const xgs::game::SceneObjectHandle keep = grenade->LockSelf();
    Frames(1);
    ASSERT_EQ(grenade->Control().m_stuck, 1);
    EXPECT_EQ(grenade->Control().m_param.m_hit_se.position.x, -999.0f) << "no hit sound at the contact";
    EXPECT_TRUE(target->hits.empty());
    int32_t step = 1;
    // Runs steps 2 to 9 of the ten-step life. The last move, with step = 8, puts the character at
    // x = 0.2 * 8 = 1.6, which is the x expected of the grenade and of its hit sound below.
    for (; step < 9; ++step) {
        target->MoveTo(P(0.2f * static_cast<float>(step), 1, 5));
        Frames(1);
        ASSERT_EQ(grenade->Explosions(), 0) << "step " << step;
    }
    Frames(1);  // the tenth step: its life ends
    EXPECT_EQ(grenade->Explosions(), 1);
    EXPECT_NEAR(grenade->Control().m_position.x, 1.6f, 1e-3f) << "it went along with the character";
    EXPECT_NEAR(grenade->Control().m_param.m_hit_se.position.x, 1.6f, 1e-3f) << "the hit sound at the blast";
    ASSERT_EQ(target->hits.size(), 1u) << "the blast hurts the character once";
    // The smoke has a life of 20, so the grenade is still in the scene during these steps and a
    // repeated blast would show up as a second light or a higher count.
    Frames(5);
    EXPECT_EQ(Lights(), 1u) << "one explosion's light";
    EXPECT_EQ(grenade->Explosions(), 1) << "once, while its smoke fades";
    EXPECT_FALSE(grenade->IsRemoving());
}

TEST_F(GrenadeBulletTest, AContactGrenadeGoesOffAtTheContactPointAndLeavesWithItsSmoke) {
    AddWallAtZ(6.0f);
    const ParamNode node = Node(0, 0.0f, 1.0f, 10);
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    // Size 1 once halved: the blast's light a unit off the wall along its
    // normal (a blast at the bullet along its flight would put it beyond).
    param.m_size = 2.0f;
    // Would make the hit radius 5 if it were applied. The check for 1.0 below shows that the
    // grenade's radius is just the halved size.
    param.m_hit_size_adjust = 5.0f;
    param.m_explosion = 5.0f;
    GrenadeBullet01* grenade = Throw(param, node, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(grenade, nullptr);
    EXPECT_FLOAT_EQ(grenade->Control().m_hit_radius, 1.0f);
    const xgs::game::SceneObjectHandle keep = grenade->LockSelf();
    // Twenty steps of 0.5 reach 10 units, well past the wall at z = 6, so the loop ends by the
    // contact unless the wall is missed.
    for (int i = 0; i < 20 && !grenade->Control().m_finished; ++i) Frames(1);
    ASSERT_TRUE(grenade->Control().m_finished);
    EXPECT_EQ(grenade->Explosions(), 1);
    Frames(1);  // the light joins the scene
    const std::vector<PointLight*> lights = Live<PointLight>();
    ASSERT_EQ(lights.size(), 1u);
    // Size 1 along the wall's normal from the point on the wall.
    EXPECT_NEAR(lights[0]->GetWorld().m[3][2], 6.0f - 1.0f, 1e-3f);
    EXPECT_FALSE(grenade->IsRemoving()) << "its smoke still shows";
    EXPECT_GT(grenade->Smoke().RingCount(), 0u);
    int frames = 0;
    // Counts the steps from here until removal. The 30 is only a bound, so a grenade that stays
    // for good fails the next check instead of hanging the test.
    for (; frames < 30 && !grenade->IsRemoving(); ++frames) Frames(1);
    EXPECT_TRUE(grenade->IsRemoving());
    EXPECT_EQ(grenade->Smoke().RingCount(), 0u);
    // A smoke life of 10 gives points at least 9 steps. One step has already gone by waiting for
    // the light, so at least 8 remain to be counted.
    EXPECT_GE(frames, 8) << "the last points live at least 9 steps";
    EXPECT_EQ(grenade->Explosions(), 1);
}

TEST_F(GrenadeBulletTest, TheSmokeStripFollowsTheNode) {
    struct Case {
        const char* name;
        int32_t life;
        bool on;
        uint32_t lifeMin, lifeMax;
    };
    // The point life spreads a tenth either way around the node's value: 30 gives 27 to 33, and 10
    // gives 9 to 11. Zero and negative values both switch the strip off.
    const Case kCases[] = {{"e = 30", 30, true, 27, 33}, {"e = 10", 10, true, 9, 11}, {"e = 0", 0, false, 0, 0},
                           {"e = -5", -5, false, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = Node(0, 0.0f, 2.0f, c.life);
        // Slow, and with nothing put in its way, so the three steps run below pass without a
        // contact and the strip is seen in plain flight.
        BulletBase::InitParam param = Record(nullptr, 0.1f);
        param.m_size = 0.4f;
        GrenadeBullet01* grenade = Throw(param, node, P(0, 5, 0), P(0, 0, 1));
        ASSERT_NE(grenade, nullptr);
        EXPECT_EQ(grenade->SmokeOn(), c.on);
        EXPECT_FLOAT_EQ(grenade->Control().m_param.m_size, 0.2f);
        if (c.on) {
            const LineStripEmitterCore::InitParam& smoke = grenade->Smoke().Param();
            EXPECT_EQ(smoke.m_life_min, c.lifeMin);
            EXPECT_EQ(smoke.m_life_max, c.lifeMax);
            // The 0.2 in these three checks is the size after halving, not the 0.4 passed in;
            // speed and widths scale with it.
            EXPECT_FLOAT_EQ(smoke.m_speed_max, 0.2f * 2.0f);
            EXPECT_FLOAT_EQ(smoke.m_width_min, 0.2f * 0.05f);
            EXPECT_FLOAT_EQ(smoke.m_width_max, 0.2f * 0.1f);
            EXPECT_EQ(smoke.m_color_end.w, 0.0f);
            EXPECT_TRUE(smoke.m_fade_first_point && smoke.m_fade_last_point);
            Frames(3);
            EXPECT_GT(grenade->Smoke().RingCount(), 0u);
            const auto& ring = grenade->Smoke().Ring();
            for (uint64_t i = 0; i < ring.Count(); ++i) {
                const LineStripPoint& point = ring.At(i);
                // Three steps have run, so a point made in the first of them may have lost up to 3
                // from its life. Adding 3 back gives a lower limit that holds for old and new
                // points alike.
                EXPECT_GE(point.m_life + 3, static_cast<int32_t>(c.lifeMin));
                EXPECT_LE(point.m_life, static_cast<int32_t>(c.lifeMax));
            }
        }
        grenade->Remove();
        Frames(1);
    }
}

}  // namespace grenade_bullet_test
