// The program on its sample data with the bee batch, headless on the
// null GPU backend: three giant bees 40 units from the soldier on
// the open test grid. Set on him, they take off, close in to their ring
// around him and hold it, fire needle volleys, and a needle hurts him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProgramGlRig.h"
#include "game/bullets/NeedleBullet01.h"
#include "game/enemies/insects/GiantBee.h"
#include "game/soldiers/SoldierBase.h"

namespace bee_program_test {

using programgl::LiveOf;

class BeeProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "bee.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
};

TEST_F(BeeProgramTest, TheBeesTakeOffHoldTheirRingAroundTheSoldierAndTheirNeedlesHurtHim) {
    testsupport::TraceCapture trace;
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    const auto soldiers = LiveOf<SoldierBase>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    SoldierBase* soldier = soldiers[0];
    const auto bees = LiveOf<GiantBee>(*scene);
    ASSERT_EQ(bees.size(), 3u);
    for (GiantBee* bee : bees) {
        bee->Encount();
        bee->SetTarget(soldier);
    }
    const float before = soldier->durability;
    auto horizontal = [&](GiantBee* bee) {
        const tpk::mt::Vector d = tpk::mt::Vec3Sub(bee->GetPosition(), soldier->GetPosition());
        return std::sqrt(d.x * d.x + d.z * d.z);
    };
    bool needles = false;
    int allFlying = -1, volleys = 0;
    // Three steps a frame; done once all fly, a volley flew and hurt him,
    // and the bees have had 12 s of flight to settle on their rings.
    for (int frame = 0; frame < 900; ++frame) {
        Frames(*m_app, 1, 3);
        needles = needles || !LiveOf<NeedleBullet01>(*scene).empty();
        const bool flying = std::all_of(bees.begin(), bees.end(), [](GiantBee* b) { return b->IsFlying(); });
        if (flying && allFlying < 0) allFlying = frame;
        volleys = 0;
        for (GiantBee* bee : bees) volleys += bee->volleys;
        if (allFlying >= 0 && frame > allFlying + 240 && volleys > 0 && soldier->durability < before) break;
    }
    float nearest = 1e9f, farthest = 0.0f;
    for (GiantBee* bee : bees) {
        nearest = std::min(nearest, horizontal(bee) / bee->preferredDistance);
        farthest = std::max(farthest, horizontal(bee) / bee->preferredDistance);
    }
    ASSERT_GE(allFlying, 0) << "all three took off";
    EXPECT_GT(volleys, 0) << "volleys fired";
    EXPECT_TRUE(needles) << "needles flew";
    EXPECT_FALSE(trace.Contains("custom parameter")) << "the bee's file gives the needles' draw mode";
    EXPECT_GT(nearest, 0.5f) << "they keep their distance";
    EXPECT_LT(farthest, 1.5f) << "and stay near their rings";
    EXPECT_LT(soldier->durability, before) << "a needle hurt the soldier";
}

}  // namespace bee_program_test
