// The laser variants: the chasing beam's tail speeds and its end once the
// tail passes the head; the plain strike's sparks or explosion; the
// sticking beam's large explosion and hit sound at its end; the bouncing
// laser's path, spark billboards and a flash per bounce.
#include <cmath>
#include <set>

#include "audio_media/sound/SoundBank.h"
#include "game/bullets/LaserBullet02.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "tests/game/bullets/SolidRig.h"

namespace laser_variants_test {

using namespace bullettest;
using datakit::TpoNode;

class LaserVariantsTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    template <typename T>
    T* Laser(const char16_t* cls, BulletBase::InitParam& param, const ParamNode& node) {
        param.m_custom_parameter = node.Get();
        return Shoot<T>(cls, param, P(0, 1, 0), P(0, 0, 1));
    }
    // The point lights of that radius now alive (explosions light their
    // surroundings with radius 125 x size, large ones 3000 x size).
    size_t LightsOfRadius(float radius) {
        size_t n = 0;
        for (PointLight* light : Live<PointLight>())
            if (std::fabs(light->Radius() - radius) < 1e-3f) ++n;
        return n;
    }
};

TEST_F(LaserVariantsTest, AChasingTailRunsAtAThirdOfTheSpeedUntilTheBeamIsLongThenAtFullSpeed) {
    const ParamNode node(TpoNode::Array({TpoNode::Int(1)}));
    AddWallAtZ(100.0f, 5.0f);
    BulletBase::InitParam param = Record(nullptr, 2.0f);
    param.m_alive_time = 600;
    auto* laser = Laser<LaserBullet02>(u"LaserBullet02", param, node);
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->Mode(), LaserBullet02::kChasing);
    EXPECT_EQ(laser->Sparks().RingCapacity(), 120u);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(laser);
    float tail = laser->Tail().z;
    int step = 0;
    // 0.6 a step until the beam is longer than 60 (1.4 a step: in step 43).
    for (; step < 43; ++step) {
        Frames(1);
        ASSERT_NEAR(laser->Tail().z - tail, 0.6f, 1e-3f) << "step " << step;
        tail = laser->Tail().z;
    }
    EXPECT_TRUE(laser->Long());
    Frames(1);
    EXPECT_NEAR(laser->Tail().z - tail, 2.0f, 1e-3f) << "long: the tail at full speed";
    // The head stops at the wall; the tail runs on past it and the beam goes.
    const xgs::game::SceneObjectHandle keep = laser->LockSelf();
    bool removed = false;
    for (int i = 0; i < 100 && !removed; ++i) {
        Frames(1);
        removed = laser->IsRemoving();
        if (!removed) {
            ASSERT_LE(laser->Tail().z, laser->Head().z + 1e-3f);
        }
    }
    EXPECT_TRUE(removed);
    EXPECT_TRUE(laser->Struck());
    EXPECT_GT(laser->Tail().z, laser->Head().z) << "removed once the tail passed the head";
    EXPECT_LT(laser->Steps(), 600) << "long before its life ends";
}

TEST_F(LaserVariantsTest, APlainStrikeThrowsSparksAndAGlowOrWithABlastOnlyAnExplosion) {
    struct Case {
        const char* name;
        float blast;
        uint64_t sparks, glows;
        size_t explosions;
    };
    const Case kCases[] = {{"no blast", 0.0f, 40, 1, 0}, {"blast 10: explosion of size 2", 10.0f, 0, 0, 1}};
    const ParamNode node(TpoNode::Array({TpoNode::Int(0)}));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        RegisterKinds();
        AddWallAtZ(4.5f);
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_alive_time = 60;
        param.m_explosion = c.blast;
        auto* laser = Laser<LaserBullet02>(u"LaserBullet02", param, node);
        ASSERT_NE(laser, nullptr);
        const xgs::game::SceneObjectHandle keep = laser->LockSelf();
        Frames(5);
        ASSERT_TRUE(laser->Struck());
        EXPECT_TRUE(laser->Control().m_fuse);
        EXPECT_EQ(laser->Sparks().RingCount(), c.sparks);
        EXPECT_EQ(laser->Glows().RingCount(), c.glows);
        Frames(1);  // the explosion's light is taken into the scene
        EXPECT_EQ(LightsOfRadius(125.0f * 2.0f), c.explosions);
        // The tail stays at the muzzle: the beam reaches from it to the hit.
        EXPECT_NEAR(laser->Tail().z, 0.0f, 1e-4f);
    }
}

TEST_F(LaserVariantsTest, AStickingBeamEndsItsLifeWithALargeExplosionFacingUpAndItsHitSoundOnce) {
    const ParamNode node(TpoNode::Array({TpoNode::Int(2)}));
    AddWallAtZ(4.5f);
    audio::SoundBankData bank;
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_alive_time = 20;
    param.m_explosion = 35.0f;
    param.m_hit_se.bank = &bank;
    param.m_hit_se.cueId = 7;
    param.m_hit_se.position.x = -999.0f;
    auto* laser = Laser<LaserBullet02>(u"LaserBullet02", param, node);
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->Control().m_contact_mode, BulletControl::kContactStick);
    EXPECT_TRUE(laser->Control().m_damage_info.flags & LaserBullet02::kStickFlag);
    const xgs::game::SceneObjectHandle keep = laser->LockSelf();
    Frames(20);  // Update calls 0 to 19
    EXPECT_TRUE(laser->Struck());
    EXPECT_FALSE(laser->IsRemoving());
    EXPECT_EQ(LightsOfRadius(3000.0f * 0.5f), 0u);
    EXPECT_EQ(laser->Control().m_param.m_hit_se.position.x, -999.0f) << "no sound while it sticks";
    Frames(1);  // Update 20: its life is over
    EXPECT_TRUE(laser->IsRemoving()) << "exactly m_alive_time + 1 updates";
    Frames(1);  // the explosion's light is taken into the scene
    EXPECT_EQ(LightsOfRadius(3000.0f * 0.5f), 1u) << "a large explosion of size 35 / 70";
    EXPECT_NEAR(laser->Control().m_param.m_hit_se.position.z, 4.5f, 0.05f) << "the hit sound at the strike";
}

TEST_F(LaserVariantsTest, ABouncingLaserDrawsItsZigzagWithASparkAndAFlashAtEachBounce) {
    // Between walls at z = 5 and z = -5: bounces in steps 5, 15 and 25.
    AddWallAtZ(5.0f);
    AddWallAtZ(-5.0f);
    const ParamNode node(TpoNode::Array({TpoNode::Int(0), TpoNode::Float(3.0f)}));
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_alive_time = 600;
    param.m_size = 0.2f;
    auto* laser = Laser<LaserBullet03>(u"LaserBullet03", param, node);
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->Lifetime(), 604);
    EXPECT_EQ(laser->Control().m_batched, 0);
    EXPECT_TRUE(laser->Control().m_touch_damage);
    int flashes = 0;
    size_t before = 0;
    for (int i = 0; i < 28; ++i) {
        Frames(1);
        const size_t now = Live<StencilLight>().size();
        if (now > before) ++flashes;
        before = now;
    }
    EXPECT_EQ(flashes, 3) << "a flash of life 1 for each bounce";
    laser->SafeUpdate();
    ASSERT_EQ(laser->DrawPath().size(), 5u) << "launch point, three bounces, head";
    std::vector<xgl::ren::LinePoint> segments;
    std::vector<xgl::ren::ParticleRecord> sparks;
    laser->BuildSegments(segments);
    laser->BuildSparks(sparks);
    EXPECT_EQ(segments.size(), 8u) << "four separate segments";
    ASSERT_EQ(sparks.size(), 3u);
    for (const auto& s : sparks) EXPECT_NEAR(std::fabs(s.position[2]), 5.0f, 0.3f);
    EXPECT_NEAR(sparks[0].size, 0.2f * laser->Fade() * 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(segments[0].halfWidth, 0.2f * laser->Fade());
}

}  // namespace laser_variants_test
