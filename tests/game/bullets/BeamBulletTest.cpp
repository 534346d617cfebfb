// The beam bolt and its hit object: the first frame's core strip, a blast's
// explosion without any hit object, seen hits making a hit object (and its
// light flash) from the custom node, and the hit object's spray, sparks and
// removal.
#include <cmath>

#include "framework/scene/SceneCamera.h"
#include "game/bullets/BeamBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace beam_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

// Shoots beam bolts and builds their hit objects in the stepped scene of SolidScene, then checks
// the line points, particles and lights that come out. Bolt tests launch through Shoot and either
// call the geometry builders directly or step frames until the bolt meets a wall at z = 6.5. Hit
// object tests go through Hit, which skips the bolt altogether. Tests that let a bolt strike the
// wall create the EffectGenUtil instance before the shot and destroy it at their end.
class BeamBulletTest : public SolidScene {
protected:
    // The incoming flight is +Z and the normal is -Z, a head-on hit, so the mirror direction and
    // the normal are the same. The effect size of 0.5 reappears in the spark shrink rate that the
    // zero-duration test expects.
    BeamBulletHit01* Hit(int32_t flash, int32_t duration) {
        BeamBulletHit01::InitParam p;
        p.m_flash = flash;
        p.m_hit_point = P(0, 1, 5);
        p.m_incoming = {0, 0, 60, 0};
        p.m_normal = {0, 0, -1, 0};
        p.m_effect_size = 0.5f;
        p.m_spray_speed = 2.0f;
        p.m_duration = duration;
        return m_scene->CreateBeamBulletHit01(p);
    }
};

TEST_F(BeamBulletTest, TheFirstFrameDrawsTheCoreFromZ005BackTo005WithTheHeadBehindIt) {
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_size = 0.4f;
    param.m_hit_size_adjust = 3.0f;
    param.m_explosion = 4.0f;
    auto* bolt = Shoot<BeamBullet01>(u"BeamBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bolt, nullptr);
    // Size times adjustment, halved: 0.4 x 3.0 / 2 = 0.6.
    EXPECT_FLOAT_EQ(bolt->m_control.m_hit_radius, 0.6f);
    EXPECT_EQ(bolt->m_control.m_damage_info.flags & 0x01, 0) << "a bolt's blast has no large-blast mark";
    // Updated by hand rather than through Frames, so the strip is read before the scene has
    // stepped the bolt.
    bolt->SafeUpdate();
    xgl::ren::LinePoint core[BeamBullet01::kCorePoints];
    bolt->BuildCore(core);
    // Two overlapping pieces: points 0 and 1 run from 0.05 back to -0.15, points 2 and 3 from 0.25
    // back to 0.05. With no flight behind the bolt yet, these are the bare offsets.
    const float kZ[4] = {0.05f, -0.15f, 0.25f, 0.05f};
    const float kV[4] = {1.0f, 0.5f, 0.51f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(core[i].position[2], kZ[i]);
        EXPECT_FLOAT_EQ(core[i].v, kV[i]);
        EXPECT_FLOAT_EQ(core[i].halfWidth, 0.4f);
    }
    xgl::ren::ParticleRecord head[BeamBullet01::kHeadBillboards];
    bolt->BuildHead(head);
    // Billboards are 0.1 apart going backwards, so index 11 sits at z = -1.1.
    EXPECT_FLOAT_EQ(head[11].position[2], -11.0f * 0.1f);
    EXPECT_FLOAT_EQ(head[11].size, 0.4f);
    Frames(2);
    bolt->SafeUpdate();
    bolt->BuildCore(core);
    // The positions are relative to the bolt. Several updates have run, yet the rear points trail
    // by just one step of flight (speed 1.0), giving -0.75 and -0.95.
    EXPECT_NEAR(core[2].position[2], 0.25f - 1.0f, 1e-4f) << "the last step's flight";
    EXPECT_NEAR(core[3].position[2], 0.05f - 1.0f, 1e-4f);
    bolt->Remove();
}

TEST_F(BeamBulletTest, ABlastMakesAnExplosionOfAFifthItsRadiusAndNoHitObjectEvenUnseen) {
    EffectGenUtil::CreateInstance();
    AddWallAtZ(6.5f);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    // A fifth of 0.5 is the explosion size 0.1, and the light radius is 125 times that, 12.5.
    param.m_explosion = 0.5f;
    auto* bolt = Shoot<BeamBullet01>(u"BeamBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bolt, nullptr);
    std::vector<PointLight*> lights;
    // At speed 1.0 the wall at 6.5 is reached in about seven steps. The search stops in the first
    // frame that shows a light, and twelve frames bound it if none ever comes.
    for (int i = 0; i < 12 && lights.empty(); ++i) {
        Frames(1);
        lights = Live<PointLight>();
    }
    ASSERT_EQ(lights.size(), 1u) << "the explosion's light";
    EXPECT_FLOAT_EQ(lights[0]->Radius(), 125.0f * 0.1f) << "an explosion of size 0.1";
    EXPECT_TRUE(Live<BeamBulletHit01>().empty());
    EffectGenUtil::DestroyInstance();
}

TEST_F(BeamBulletTest, ASeenHitMakesAHitObjectFromTheNodeAndAnUnseenOneNothing) {
    // Both nodes live outside the loop because the cases and the launch record hold raw pointers
    // into them. The children are read by position: child 0 is the flash flag, and child 6, the
    // last, is the duration of 10 steps.
    const ParamNode node(TpoNode::Array({TpoNode::Int(1), TpoNode::Array({TpoNode::Float(2.0f)}),
                                         TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(1.0f)}),
                                         TpoNode::Float(3.0f), TpoNode::Float(4.0f), TpoNode::Float(0.5f),
                                         TpoNode::Int(10)}));
    // Only the flash flag is given, and it is 0, so children 1 to 6 are missing.
    const ParamNode shortNode(TpoNode::Array({TpoNode::Int(0)}));
    struct Case {
        const char* name;
        bool camera;
        const tpk::TpoValue* node;
        size_t hits, flashes;
        const char* trace;
    };
    const Case kCases[] = {
        {"seen, flash 1: hit object and flash", true, node.Get(), 1, 1, nullptr},
        {"unseen: nothing", false, node.Get(), 0, 0, nullptr},
        {"a one-child node: defaults, a zero-step spray gone at once", true, shortNode.Get(), 0, 0,
         "BeamBullet01 :: custom parameter 6 missing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh scene. Without this the camera and wall of the first case would
        // carry over, and the unseen case would be seen.
        Stop();
        Start(0);
        RegisterKinds();
        EffectGenUtil::CreateInstance();
        if (c.camera) AddCamera();
        AddWallAtZ(6.5f);
        // Capturing begins before the shot, so a message is caught whether it is written at launch
        // or at the hit.
        testsupport::TraceCapture trace;
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_custom_parameter = c.node;
        ASSERT_NE(Shoot<BeamBullet01>(u"BeamBullet01", param, P(0, 1, 0), P(0, 0, 1)), nullptr);
        // Eight frames take the bolt past the wall distance of 6.5 while a hit object with a
        // duration of 10 is still alive.
        Frames(8);
        const std::vector<BeamBulletHit01*> hits = Live<BeamBulletHit01>();
        ASSERT_EQ(hits.size(), c.hits);
        EXPECT_EQ(Live<StencilLight>().size(), c.flashes);
        // Guards hits[0], since the other cases expect an empty list.
        if (c.hits && c.flashes) {
            EXPECT_EQ(hits[0]->Flash(), 1);
            EXPECT_EQ(hits[0]->Duration(), 10u);
            const auto& spray = hits[0]->Spray().Param();
            // With this node the expected values come to 6.0 for the red channel, 0.3 for the
            // width and 0.225 for the speed.
            EXPECT_FLOAT_EQ(spray.m_color_start.x, 2.0f * 1.0f * 3.0f) << "child 1 x colour x 3";
            EXPECT_FLOAT_EQ(spray.m_color_start.y, 0.0f);
            EXPECT_FLOAT_EQ(spray.m_width_max, 3.0f * 0.2f * 0.5f) << "child 3 x size, halved";
            EXPECT_FLOAT_EQ(spray.m_speed_max, 0.5f * 1.0f * 0.75f * 0.6f);
        }
        // The last two cases both expect zero counts; the message is what tells a short node from
        // a hit that was not seen.
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
        EffectGenUtil::DestroyInstance();
    }
}

TEST_F(BeamBulletTest, WithoutTheFlashTheSprayLivesThreeEighthsOfTheDurationAndDecidesTheEnd) {
    BeamBulletHit01* hit = Hit(0, 8);
    ASSERT_NE(hit, nullptr);
    // A weak handle, because a strong one would keep the object alive and the expiry check at the
    // end could not pass.
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(hit);
    EXPECT_EQ(hit->Spray().RingCount(), 10u);
    // Three eighths of 8 steps is 3.
    EXPECT_EQ(hit->Spray().Param().m_life_max, 3u);
    EXPECT_EQ(hit->Sparks().RingCount(), 0u);
    // The cap of 20 steps turns a hit that never ends into a failed check instead of an endless
    // loop.
    while (!hit->IsRemoving() && hit->Steps() < 20) {
        EXPECT_EQ(hit->Spray().RingCount(), 10u) << "all ten live until they die together";
        Frames(1);
    }
    EXPECT_EQ(hit->Spray().RingCount(), 0u);
    EXPECT_EQ(hit->Steps(), 4u) << "the spray lives three steps; the fourth finds it empty and ends the hit";
    // The object is only marked for removal so far and can still be read; this frame lets it go,
    // so the hit pointer must not be used afterwards.
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(BeamBulletTest, WithTheFlashOneSparkAStepForStepsZeroToElevenThenRemovedWhenTheLastDies) {
    BeamBulletHit01* hit = Hit(1, 10);
    ASSERT_NE(hit, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(hit);
    std::vector<uint32_t> emittingSteps;
    while (!hit->IsRemoving() && hit->Steps() < 40) {
        // Read before the frame, so it names the step about to run and the emit flag is matched
        // with that step.
        const uint32_t step = hit->Steps();
        if (hit->Sparks().Param().m_emit_continuously) emittingSteps.push_back(step);
        Frames(1);
        ASSERT_EQ(hit->Steps(), step + 1);
        // Sparks live 10 steps. Step 9 brings the count to 10; from step 10 on, the first ones
        // start to die and the count no longer follows the step.
        if (step < 10) {
            EXPECT_EQ(hit->Sparks().RingCount(), step + 1u) << "one spark a step, none dead yet";
        }
    }
    ASSERT_EQ(emittingSteps.size(), 12u);
    EXPECT_EQ(emittingSteps.front(), 0u);
    EXPECT_EQ(emittingSteps.back(), 11u);
    EXPECT_TRUE(hit->IsRemoving());
    EXPECT_EQ(hit->Sparks().RingCount(), 0u);
    // Born in step 11 and living 10 steps gives 21. The upper bound leaves two steps for retiring
    // the dead spark and finding the ring empty.
    EXPECT_GE(hit->Steps(), 21u) << "the last spark, born in step 11, lives 10 steps";
    EXPECT_LE(hit->Steps(), 23u);
    Frames(1);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(BeamBulletTest, ADurationOfZeroCountsAsOneStep) {
    BeamBulletHit01* hit = Hit(1, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Duration(), 1u);
    EXPECT_TRUE(std::isfinite(hit->Sparks().Param().m_size_growth));
    // The effect size 0.5 lost over one step. Dividing by the raw duration of 0 would give an
    // infinite rate, which the finite check rules out.
    EXPECT_FLOAT_EQ(hit->Sparks().Param().m_size_growth, -0.5f);
    Frames(12);
    // The hit may already be freed after twelve frames, so the live objects are searched instead
    // of reading the old pointer.
    for (SceneObject* object : m_scene->LiveObjects()) EXPECT_EQ(dynamic_cast<BeamBulletHit01*>(object), nullptr);
}

TEST_F(BeamBulletTest, TheSprayLeansAQuarterFromTheMirrorTowardTheNormal) {
    struct Case {
        const char* name;
        Vector incoming, normal, expected;
    };
    const float s = std::sqrt(0.5f);
    // The result is three quarters mirror plus one quarter unit normal. At 45 degrees the mirror
    // of (s, -s) is (s, s), giving about (0.530, 0.780). That has length 0.94, so the result is
    // not scaled back to unit length.
    const Case kCases[] = {
        {"head-on: straight back", {0, 0, 30, 0}, {0, 0, -1, 0}, {0, 0, -1, 1}},
        {"unnormalised normal", {0, 0, 30, 0}, {0, 0, -4, 0}, {0, 0, -1, 1}},
        {"45 degrees", {s, -s, 0, 0}, {0, 1, 0, 0}, {0.75f * s, 0.75f * s + 0.25f, 0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector d = BeamBulletHit01::SprayDirection(c.incoming, c.normal);
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f);
    }
}

}  // namespace beam_bullet_test
