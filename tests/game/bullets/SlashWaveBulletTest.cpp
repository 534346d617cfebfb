// The slash wave: its crescent of 128 records tapered toward its tips, the
// trails at the tips and a roll of its own, a slash without speed that the
// controller ends, and the slide along a wall that either goes on or stops
// the slash.
#include <cmath>

#include "game/bullets/SlashWaveBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "tests/game/bullets/SolidRig.h"

namespace slash_wave_test {

using namespace bullettest;

constexpr float kDegree = 3.14159265f / 180.0f;

class SlashWaveBulletTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    SlashWaveBullet01* Slash(float speed, int32_t alive, const Vector& direction, float size = 0.2f) {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_size = size;
        param.m_alive_time = alive;
        return Shoot<SlashWaveBullet01>(u"SlashWaveBullet01", param, P(0, 1, 0), direction);
    }
};

TEST_F(SlashWaveBulletTest, TheCrescentHolds128RecordsTaperedToItsTipsAndEachSlashRollsItsOwnWay) {
    SlashWaveBullet01* first = Slash(0.5f, 60, P(0, 0, 1), 2.0f);
    SlashWaveBullet01* second = Slash(0.5f, 60, P(0, 0, 1), 2.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->Roll(), second->Roll());
    const auto& crescent = first->Crescent();
    ASSERT_EQ(crescent.size(), 128u);
    // Core and halo on every point: the halo three times the core, an
    // eighth of its alpha.
    EXPECT_EQ(crescent[64].position[1], crescent[65].position[1]);
    EXPECT_NEAR(crescent[65].size, 3.0f * crescent[64].size, 1e-5f);
    EXPECT_NEAR(crescent[65].color[3], crescent[64].color[3] * 0.125f, 1e-6f);
    EXPECT_NEAR(crescent[64].size, 0.5f * 2.0f, 0.01f) << "full size in the middle";
    // The tips collapse onto their neighbours and stay smaller than the middle.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(crescent[0].position[k], crescent[2].position[k]);
        EXPECT_EQ(crescent[126].position[k], crescent[124].position[k]);
    }
    EXPECT_LT(crescent[0].size, 0.5f * crescent[64].size);
    EXPECT_LT(crescent[126].size, 0.5f * crescent[64].size);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const float* tip = crescent[i == 0 ? 0 : 126].position;
        EXPECT_EQ(first->Tip(i).x, tip[0]);
        EXPECT_EQ(first->Tip(i).y, tip[1]);
        EXPECT_EQ(first->Tip(i).z, tip[2]);
        EXPECT_EQ(first->Trail(i).RingCount(), 1u) << "a point at creation";
    }
    // The roll turns the crescent about the flight axis: the tip lies at
    // the roll's angle from the unrolled tip (0, 1, 0) direction.
    const Vector tip = first->Tip(0);
    EXPECT_NEAR(std::atan2(-tip.x, tip.y), std::remainder(first->Roll(), 6.2831853f), 1e-3f);
    Frames(3);
    EXPECT_EQ(first->Trail(0).RingCount(), 4u);
}

TEST_F(SlashWaveBulletTest, WithoutSpeedItNeverSlowsAndHidesItsCrescentWhenTheControllerEndsIt) {
    SlashWaveBullet01* slash = Slash(0.0f, 10, P(0, 0, 1));
    ASSERT_NE(slash, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(slash);
    Frames(9);
    EXPECT_TRUE(slash->IsVisible());
    EXPECT_FALSE(slash->Control().m_finished);
    Frames(1);
    ASSERT_TRUE(slash->Control().m_finished);
    EXPECT_FALSE(slash->IsSlowed());
    EXPECT_FALSE(slash->IsVisible()) << "ended by its lifetime: hidden at once";
    Frames(12);
    EXPECT_TRUE(handle.Expired()) << "gone with its trails";
}

TEST_F(SlashWaveBulletTest, AlongAWallItLosesTheNormalPartAndStopsOnceBelowThreeQuartersOfItsSpeed) {
    struct Case {
        const char* name;
        float angle;  // from the wall's normal, degrees
        bool stops;
    };
    // What is left along the wall is sin(angle) of the speed.
    const Case kCases[] = {{"30 degrees: half the speed left", 30.0f, true},
                           {"45 degrees: 0.71 left", 45.0f, true},
                           {"60 degrees: 0.87 left", 60.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        Start(0);
        RegisterKinds();
        AddWallAtZ(3.0f, 20.0f);
        const float a = c.angle * kDegree;
        SlashWaveBullet01* slash = Slash(0.5f, 300, P(std::sin(a), 0, std::cos(a)));
        ASSERT_NE(slash, nullptr);
        const tpk::ut::WeakPtr<SceneObject> handle = Handle(slash);
        int frames = 0;
        while (slash->Control().m_contacts.Empty() && frames++ < 30) Frames(1);
        ASSERT_FALSE(slash->Control().m_contacts.Empty()) << "it reached the wall";
        const Vector& v = slash->Control().m_velocity;
        EXPECT_NEAR(v.z, 0.0f, 1e-3f) << "the normal part is gone";
        EXPECT_EQ(slash->Control().m_finished != 0, c.stops);
        EXPECT_EQ(slash->IsSlowed(), c.stops);
        if (c.stops) {
            EXPECT_EQ(v.x, 0.0f);
            // The crescent stays until the trails are gone.
            for (int i = 0; i < 20 && !handle.Expired(); ++i) {
                EXPECT_TRUE(slash->IsVisible());
                Frames(1);
            }
            EXPECT_TRUE(handle.Expired());
        } else {
            EXPECT_NEAR(v.x, 0.5f * std::sin(a) * BulletControl::kStepsPerSecond, 1e-2f);
            Frames(5);
            EXPECT_FALSE(slash->Control().m_finished) << "it slides on";
            EXPECT_GT(slash->Control().m_position.x, 2.0f);
        }
    }
}

}  // namespace slash_wave_test
