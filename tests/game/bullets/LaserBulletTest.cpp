// The laser shot and its spark hit: the reduced hit sphere and the width
// falling over the shot's life, the beam kept to the hit point while it
// fades, the line light's least length, the duration switch, and the hit's
// strips, glow and removal.
#include <cmath>

#include "framework/scene/FrameLightList.h"
#include "framework/scene/SceneCamera.h"
#include "game/bullets/LaserBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace laser_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

// A full node: glow (1, 0.5), flash (1), glow 2, flash 3, duration, 3 strips
// from 0.2 to 0.6 rad, segment 0.5, bend 0.1, 5 points.
datakit::TpoNode LaserNode(int32_t duration) {
    // Only the duration varies between tests, as it decides whether a hit is made at all. The
    // lengths and sizes here are factors: the laser multiplies them by its own size before handing
    // them to the hit.
    return TpoNode::Array({TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(0.5f)}),
                           TpoNode::Array({TpoNode::Float(1.0f)}), TpoNode::Float(2.0f), TpoNode::Float(3.0f),
                           TpoNode::Int(duration), TpoNode::Int(3), TpoNode::Float(0.2f), TpoNode::Float(0.6f),
                           TpoNode::Float(0.5f), TpoNode::Float(0.1f), TpoNode::Int(5)});
}

// Offers two ways in: Laser shoots the whole bullet by class name, while Hit makes the spark hit
// directly in the scene, with values already scaled, so strips and glow can be checked without a
// flight and a wall.
class LaserBulletTest : public SolidScene {
protected:
    LaserBullet01* Laser(BulletBase::InitParam& param, const tpk::TpoValue* node) {
        param.m_custom_parameter = node;
        return Shoot<LaserBullet01>(u"LaserBullet01", param, P(0, 1, 0), P(0, 0, 1));
    }
    // Fixes 3 strips of 5 points, half a unit apart. With coneMax left at 0 the cone has no
    // opening, so the strips run along one axis and their points can be worked out by hand.
    LaserBulletHit01* Hit(const Vector& incoming, const Vector& normal, int32_t duration, float bend,
                          float coneMax = 0.0f) {
        LaserBulletHit01::InitParam p;
        p.m_hit_point = P(0, 1, 5);
        p.m_incoming = incoming;
        p.m_normal = normal;
        p.m_effect_color = {1.0f, 0.5f, 0.25f, 1.0f};
        p.m_duration = duration;
        p.m_effect_size = 2.0f;
        p.m_strip_count = 3;
        p.m_strip_points = 5;
        p.m_cone_angle_min = 0.0f;
        p.m_cone_angle_max = coneMax;
        p.m_segment_length = 0.5f;
        p.m_bend = bend;
        return m_scene->CreateLaserBulletHit01(p);
    }
};

TEST_F(LaserBulletTest, TheHitSphereIsAnEighthOfTheSizeAndTheWidthFallsToZeroOverTheLife) {
    const ParamNode node(LaserNode(10));
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    param.m_alive_time = 60;
    param.m_size = 0.8f;
    param.m_hit_size_adjust = 2.0f;
    auto* laser = Laser(param, node.Get());
    ASSERT_NE(laser, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(laser);
    // The size of 0.8 is divided by 8 to give 0.1, and then the adjust factor of 2 applies. The
    // visible width below keeps the full 0.8.
    EXPECT_FLOAT_EQ(laser->m_control.m_hit_radius, 0.1f * 2.0f);
    EXPECT_FLOAT_EQ(laser->Width(), 0.8f);
    EXPECT_FLOAT_EQ(laser->HitTemplate().m_effect_size, 2.0f * 0.8f) << "sizes from the size before the reduction";
    EXPECT_FLOAT_EQ(laser->HitTemplate().m_segment_length, 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(laser->HitTemplate().m_effect_color.y, 0.5f * 0.5f);
    EXPECT_EQ(laser->HitTemplate().m_strip_points, 5);
    // Holds the laser in memory after its removal, so that it can still be read. The handle has to
    // be reset before the last check, or the weak pointer could not expire.
    xgs::game::SceneObjectHandle keep = laser->LockSelf();
    Frames(31);  // Update calls 0 to 30
    ASSERT_EQ(laser->Steps(), 31u);
    // The width falls evenly with the update number: at Update 30 of 60 it is 0.8 * (1 - 30/60) =
    // 0.4.
    EXPECT_NEAR(laser->Width(), 0.4f, 1e-5f);
    Frames(29);  // through Update 59: the width not yet 0
    EXPECT_FALSE(laser->IsRemoving());
    // At Update 59 one sixtieth of the width is left, about 0.013, which is why the laser may not
    // be removed yet.
    EXPECT_GT(laser->Width(), 0.0f);
    Frames(1);  // Update 60: width 0, the point's life over
    EXPECT_TRUE(laser->Dying());
    EXPECT_TRUE(laser->IsRemoving());
    EXPECT_FLOAT_EQ(laser->Width(), 0.0f);
    keep.Reset();
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(LaserBulletTest, AHitInItsFifthStepKeepsTheBeamFromTheMuzzleToTheHitUntilTheWidthIsZero) {
    const ParamNode node(LaserNode(10));
    // The point is at z = 4 after four steps and would be at 5 after the fifth, so the wall is
    // crossed halfway through that step.
    AddWallAtZ(4.5f);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_alive_time = 20;
    auto* laser = Laser(param, node.Get());
    ASSERT_NE(laser, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(laser);
    xgs::game::SceneObjectHandle keep = laser->LockSelf();
    Frames(4);
    EXPECT_FALSE(laser->Dying());
    Frames(1);
    ASSERT_TRUE(laser->Dying()) << "the point met the wall in its fifth step";
    // Length is read after SafeUpdate, here and after every step in the loop.
    laser->SafeUpdate();
    EXPECT_NEAR(laser->Length(), 4.5f, 0.2f);
    // The beam must stay at the wall's distance while it fades: neither growing on through the
    // wall nor shrinking back with the width.
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        laser->SafeUpdate();
        EXPECT_NEAR(laser->Length(), 4.5f, 0.2f);
        EXPECT_GT(laser->Width(), 0.0f);
        EXPECT_FALSE(laser->IsRemoving());
    }
    // Brings the count to 5 + 10 + 5 = 20 steps, that is Updates 0 to 19. The life is 20, so a
    // twentieth of the width remains, and it reaches 0 in Update 20, the twenty-first step. The
    // hit does not shorten the fading.
    Frames(5);
    EXPECT_FALSE(laser->IsRemoving()) << "its twentieth step still draws a sliver";
    Frames(1);
    EXPECT_TRUE(laser->IsRemoving()) << "gone once faded, in its twenty-first step";
    keep.Reset();
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(LaserBulletTest, ABeamShorterThan001AddsNoLineLightButIsStillDrawn) {
    const ParamNode node(LaserNode(10));
    struct Case {
        const char* name;
        float speed;
        size_t lights;
    };
    // Speeds on either side of the limit of 0.01. Only one step is run, so the beam is about as
    // long as the speed.
    const Case kCases[] = {{"0.005 a step: no light", 0.005f, 0}, {"0.02 a step: one light", 0.02f, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, c.speed);
        param.m_size = 0.4f;
        auto* laser = Laser(param, node.Get());
        ASSERT_NE(laser, nullptr);
        Frames(1);
        laser->SafeUpdate();
        EXPECT_GT(laser->Length(), 0.0f);
        // A fresh list for each case, so its count is this beam's alone.
        xgs::game::FrameLightList lights;
        laser->AppendLineLight(lights);
        ASSERT_EQ(lights.lineLights.size(), c.lights);
        xgl::ren::LinePoint outer[4], inner[4];
        laser->BuildBeam(outer, inner);
        // The drawn beam reaches 0.2, half the size of 0.4, beyond the measured length. This is
        // checked in both cases, which shows that a beam too short for a light is still built.
        EXPECT_FLOAT_EQ(outer[3].position[2], -(laser->Length() + 0.2f));
        EXPECT_FLOAT_EQ(inner[0].color[0], 2.0f);
        EXPECT_FLOAT_EQ(inner[0].halfWidth, laser->Width() * 0.25f);
        if (c.lights) {
            const xgs::game::LineLight& l = lights.lineLights[0];
            // The difference is taken without fabs, so it also fixes the direction: the light
            // starts at the larger z.
            EXPECT_NEAR(l.start.z - l.end.z, laser->Length(), 1e-5f);
            EXPECT_FLOAT_EQ(l.radius, laser->Width() * 5.0f);
            EXPECT_FLOAT_EQ(l.colour.y, 0.5f);
        }
        laser->Remove();
    }
}

TEST_F(LaserBulletTest, ALineLightBecomesPointLightsOneRadiusApartUpToTheRoomLeft) {
    struct Case {
        const char* name;
        float length, radius;
        uint32_t room, points;
    };
    // Both ends get a point, so a line of 10 at spacing 2 needs 10 / 2 + 1 = 6. A line of 1000
    // would need 501 and is held at the cap, the room left can lower the count further, and a
    // radius of 0, which gives no spacing at all, yields nothing.
    const Case kCases[] = {
        {"10 long, radius 2: 6 points", 10.0f, 2.0f, 100, 6},
        {"no length: one point", 0.0f, 2.0f, 100, 1},
        {"1000 long: the cap", 1000.0f, 2.0f, 100, xgs::game::kMaxPointsPerLineLight},
        {"room for 3", 10.0f, 2.0f, 3, 3},
        {"no radius: none", 10.0f, 0.0f, 100, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        xgs::game::LineLight line;
        line.start = {0, 0, 0, 1};
        line.end = {0, 0, c.length, 1};
        line.colour = {1, 0.5f, 0, 1};
        line.radius = c.radius;
        std::vector<xgl::ren::PointLight> out;
        EXPECT_EQ(xgs::game::AppendLineLightPoints(line, c.room, out), c.points);
        ASSERT_EQ(out.size(), c.points);
        // The ends are compared only where the room did not cut the row short. If the cap is below
        // the room of 100, the capped line is checked as well: its points must then spread over
        // the whole length instead of stopping partway.
        if (c.points > 1 && c.room > c.points) {
            EXPECT_FLOAT_EQ(out.front().position[2], 0.0f);
            EXPECT_FLOAT_EQ(out.back().position[2], c.length);
        }
        // The case with no radius leaves the list empty, so there is no first element to read.
        if (!out.empty()) {
            EXPECT_FLOAT_EQ(out[0].color[1], 0.5f);
        }
    }
}

TEST_F(LaserBulletTest, DurationZeroMakesNoHitObjectAndNoFlashEvenWhenSeen) {
    struct Case {
        const char* name;
        int32_t duration;
        size_t made;
    };
    const Case kCases[] = {{"duration 10: hit and flash", 10, 1}, {"duration 0: nothing", 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new scene; otherwise the first case's wall, hit and flash would still
        // be there and spoil the counts of the second. The kinds are registered before the shot,
        // because it is made by class name.
        Stop();
        Start(0);
        RegisterKinds();
        EffectGenUtil::CreateInstance();
        // With a camera present the hit can be seen, so the zero counts in the second case come
        // from the duration alone.
        AddCamera();
        AddWallAtZ(6.5f);
        const ParamNode node(LaserNode(c.duration));
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        ASSERT_NE(Laser(param, node.Get()), nullptr);
        // The wall at 6.5 is met in the seventh step, and the eighth lets the new objects join the
        // scene. A hit of duration 10 is still alive by then.
        Frames(8);
        EXPECT_EQ(Live<LaserBulletHit01>().size(), c.made);
        EXPECT_EQ(Live<StencilLight>().size(), c.made);
        EffectGenUtil::DestroyInstance();
    }
}

TEST_F(LaserBulletTest, StripsLeaveTheSurfaceAndBendZeroGivesStraightEvenRows) {
    struct Case {
        const char* name;
        Vector incoming, normal;
        float bend;
    };
    // The second row's normal points the same way as the flight, so the strips must end up on the
    // normal's side there too.
    const Case kCases[] = {
        {"into a wall, straight", {0, 0, 60, 0}, {0, 0, -1, 0}, 0.0f},
        {"along the normal: mirrored out", {0, 0, 60, 0}, {0, 0, 1, 0}, 0.0f},
        {"bent", {0, 0, 60, 0}, {0, 0, -1, 0}, 0.1f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LaserBulletHit01* hit = Hit(c.incoming, c.normal, 10, c.bend);
        ASSERT_NE(hit, nullptr);
        ASSERT_EQ(hit->StripCount(), 3u);
        ASSERT_EQ(hit->AllPoints().size(), 15u);
        for (uint32_t s = 0; s < 3; ++s) {
            // The points of all strips lie in one array, five to a strip, so strip s starts at s *
            // 5.
            const Vector* o = hit->AllPoints().data() + s * 5;
            EXPECT_EQ(hit->Strip(s).RingCount(), 5u);
            for (int j = 0; j < 5; ++j) {
                // Every point off the surface's back side.
                EXPECT_GE(o[j].x * c.normal.x + o[j].y * c.normal.y + o[j].z * c.normal.z, -1e-5f);
                // Bending shortens the reach by 0.1 times (j - 1)(j - 2) / 2, the sum of the
                // earlier bends: points 1 and 2 stay at 0.5 and 1.0, point 3 is at 1.5 - 0.1 = 1.4
                // and point 4 at 2.0 - 0.3 = 1.7. Point 0 is set apart because the formula would
                // give -0.1 for it.
                const float expected = c.bend == 0.0f || j == 0 ? 0.5f * j : 0.5f * j - 0.1f * (j - 1) * (j - 2) / 2.0f;
                // Only distances are compared, since the normal points to -z in some cases and to
                // +z in another. The side has been checked by the dot product above.
                EXPECT_NEAR(std::fabs(o[j].z), std::fabs(expected), 1e-5f) << j;
            }
        }
        hit->Remove();
    }
}

TEST_F(LaserBulletTest, AHitOfDurationTenGlowsFullOnItsFirstFrameAndGoesInItsTwelfthStep) {
    LaserBulletHit01* hit = Hit({0, 0, 60, 0}, {0, 0, -1, 0}, 10, 0.0f, 0.5f);
    ASSERT_NE(hit, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(hit);
    xgs::game::SceneObjectHandle keep = hit->LockSelf();
    // Run before any frame, so it shows the state at age 0: glow at the full effect size of 2,
    // core at half of it.
    hit->SafeUpdate();
    EXPECT_FLOAT_EQ(hit->Glow().size, 2.0f);
    EXPECT_FLOAT_EQ(hit->Core().size, 1.0f);
    EXPECT_FLOAT_EQ(hit->Glow().color[1], 0.5f);
    Frames(5);
    hit->SafeUpdate();
    // Five of the ten steps have passed, so half of the size is left.
    EXPECT_FLOAT_EQ(hit->Glow().size, 2.0f * 0.5f);
    // Makes eleven steps in all. The hit outlasts its duration of 10 by one full step and is
    // removed in the one after.
    Frames(6);
    EXPECT_FALSE(hit->IsRemoving()) << "after eleven steps";
    Frames(1);
    EXPECT_TRUE(hit->IsRemoving()) << "in the twelfth";
    keep.Reset();
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(LaserBulletTest, StripAndPointCountsFromTheNodeAreHeld) {
    // Set up before the hit is made, as the message about the count is traced during its making.
    testsupport::TraceCapture trace;
    LaserBulletHit01::InitParam p;
    p.m_duration = 0;
    // 1 << 20 is 1048576, the number expected in the trace, and is brought down to the limit of
    // 64.
    p.m_strip_count = 1 << 20;
    // A negative count becomes 0 points, so the point array stays empty even though there are 64
    // strips.
    p.m_strip_points = -4;
    LaserBulletHit01* hit = m_scene->CreateLaserBulletHit01(p);
    ASSERT_NE(hit, nullptr);
    // The hit is removed within the frames below, and the handle keeps it readable for the last
    // check.
    const xgs::game::SceneObjectHandle keep = hit->LockSelf();
    EXPECT_EQ(hit->StripCount(), static_cast<uint32_t>(LaserBulletHit01::kMaxStrips));
    EXPECT_EQ(hit->PointsPerStrip(), 0);
    EXPECT_TRUE(hit->AllPoints().empty());
    EXPECT_TRUE(trace.Contains("LaserBulletHit01( strips 1048576 out of 0..64 )"));
    Frames(4);
    EXPECT_TRUE(hit->IsRemoving()) << "a duration of 0 counts as one step";
}

}  // namespace laser_bullet_test
