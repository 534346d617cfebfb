// The program on its sample data with the spider batch, headless on the
// null GPU backend: three giant spiders 40 units from the soldier on the
// open test grid. Set on him, they leap at him from beyond their attack
// distance and spit thread volleys that stick to him and turn dim once the
// console sets a light-scene type other than 0. Three of them need more than
// 20 s of hits to wear an idle Vuduvi down.
#include <gtest/gtest.h>

#include <cmath>

#include "ProgramGlRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/SpiderStringBullet02.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/soldiers/SoldierBase.h"

namespace spider_program_test {

using programgl::LiveOf;

class SpiderProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "spider.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
};

TEST_F(SpiderProgramTest, TheSpidersLeapAtTheSoldierFromAfarAndTheirThreadsDimWithTheSceneType) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    const auto soldiers = LiveOf<SoldierBase>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    SoldierBase* soldier = soldiers[0];
    const auto spiders = LiveOf<GiantSpider>(*scene);
    ASSERT_EQ(spiders.size(), 3u);
    for (GiantSpider* spider : spiders) {
        spider->Encount();
        spider->SetTarget(soldier);
    }
    auto volleys = [&] {
        int n = 0;
        for (GiantSpider* spider : spiders) n += spider->volleys;
        return n;
    };
    bool leapFromAfar = false, threadsFlew = false, caught = false;
    // A thread fastened to him: the soldier caught in strings.
    auto holdsHim = [&] {
        for (SpiderStringBullet02* thread : LiveOf<SpiderStringBullet02>(*scene))
            for (int32_t p = 0; p < SpiderStringBase::kPointCount; ++p)
                if (SpiderStringBase::ToGameObject(thread->GetPoint(p).m_object) == soldier) return true;
        return false;
    };
    // Three steps a frame, at most 20 s, until a spider leapt at him from
    // beyond its attack distance and a volley flew.
    for (int frame = 0; frame < 400 && !(leapFromAfar && volleys() > 0); ++frame) {
        Frames(*m_app, 1, 3);
        threadsFlew = threadsFlew || !LiveOf<SpiderStringBullet02>(*scene).empty();
        caught = caught || holdsHim();
        for (GiantSpider* spider : spiders) {
            const tpk::mt::Vector d = tpk::mt::Vec3Sub(spider->GetPosition(), soldier->GetPosition());
            if (spider->IsRunningAi(&GiantSpider::AiChase) && spider->IsRunningSpider(&GiantSpider::ActionJumpStart) &&
                tpk::mt::Vec3Length(d) > spider->attackDistance)
                leapFromAfar = true;
        }
    }
    EXPECT_TRUE(leapFromAfar) << "a chaser leapt from beyond its attack distance";
    ASSERT_GT(volleys(), 0) << "thread volleys";
    Frames(*m_app, 2, 3);
    threadsFlew = threadsFlew || !LiveOf<SpiderStringBullet02>(*scene).empty();
    EXPECT_TRUE(threadsFlew) << "the volley's threads are in the scene";
    for (GiantSpider* spider : spiders) {
        if (spider->volleys > 0) {
            EXPECT_FLOAT_EQ(spider->lastThreadColour.x, 1.0f);
        }
    }

    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(debug->ExecuteLine(u"scene_type 1"));
    const int before = volleys();
    for (int frame = 0; frame < 600 && (volleys() == before || !caught); ++frame) {
        Frames(*m_app, 1, 3);
        caught = caught || holdsHim();
    }
    EXPECT_TRUE(caught) << "a thread stuck to the soldier";
    ASSERT_GT(volleys(), before) << "a volley after the scene type changed";
    int dimmed = 0;
    for (GiantSpider* spider : spiders)
        if (spider->volleys > 0 && spider->lastThreadColour.x == 0.5f) ++dimmed;
    EXPECT_GT(dimmed, 0);
}

TEST_F(SpiderProgramTest, ThreeSpidersNeedMoreThanTwentySecondsToKillAnIdleVuduvi) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    SoldierBase* soldier = LiveOf<SoldierBase>(*scene)[0];
    const auto spiders = LiveOf<GiantSpider>(*scene);
    ASSERT_EQ(spiders.size(), 3u);
    for (GiantSpider* spider : spiders) {
        spider->Encount();
        spider->SetTarget(soldier);
    }
    // Three steps a frame: their first thread reaches him within 10 s; 20 s
    // later he still stands, worn down.
    const float whole = soldier->durability;
    for (int frame = 0; frame < 200 && soldier->durability >= whole; ++frame) Frames(*m_app, 1, 3);
    ASSERT_LT(soldier->durability, whole) << "a thread hurt him";
    Frames(*m_app, 400, 3);
    EXPECT_GT(soldier->durability, 0.0f);
    EXPECT_LT(soldier->durability, whole * 0.9f) << "they kept hurting him";
}

}  // namespace spider_program_test
