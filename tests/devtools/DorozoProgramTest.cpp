// The program on its sample data with the Dorozo's batch, headless on the
// null GPU backend, with a scripted pad as player 0: the batch picks the
// Dorozo entry of the game data, so player 0 is a Dorozo with its two heavy
// cannons. The right shoulder (the right gun's secondary) high-jumps it on
// its back jets, which burn; back on the ground the left shoulder (the left
// gun's secondary) dashes it across the grid.
#include <gtest/gtest.h>

#include <cmath>

#include "ProgramGlRig.h"
#include "game/effects/Booster.h"
#include "game/soldiers/HeavyArmor.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"

namespace dorozo_program_test {

class DorozoProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "dorozo.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Hold(uint16_t buttons) {
        pal::pad::State state{};
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
};

bool Lit(const HeavyArmor& dorozo) {
    for (const HeavyArmor::BoosterRecord& record : dorozo.boosters)
        if (record.booster && record.booster->m_level > 0.01f) return true;
    return false;
}

TEST_F(DorozoProgramTest, TheShouldersHighJumpAndDashTheDorozoOnBurningJets) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    HeavyArmor* dorozo = programgl::OnlyOne<HeavyArmor>(*scene);
    ASSERT_NE(dorozo, nullptr);
    ASSERT_EQ(dorozo->GetWeapons().size(), 2u);
    EXPECT_EQ(dorozo->GetWeapons()[0]->GetParams().secondaryFireType, 4);
    EXPECT_EQ(dorozo->GetWeapons()[1]->GetParams().secondaryFireType, 5);
    ASSERT_EQ(dorozo->boosters.size(), 2u);
    EXPECT_FALSE(Lit(*dorozo));
    const float ground = dorozo->GetPosition().y;

    Hold(pal::pad::kRightShoulder);
    Frames(app, 2);
    Hold(0);
    bool jumped = false, lit = false;
    float top = ground;
    for (int frame = 0; frame < 120; ++frame) {
        Frames(app, 1);
        jumped = jumped || dorozo->classAgent.IsRunning(&HeavyArmor::HighJump);
        lit = lit || Lit(*dorozo);
        top = std::max(top, dorozo->GetPosition().y);
    }
    EXPECT_TRUE(jumped) << "the right shoulder high-jumps";
    EXPECT_TRUE(lit) << "the jets burn at take-off";
    EXPECT_GT(top, ground + 8.0f) << "a boosted jump climbs high";
    for (int frame = 0; frame < 300 && dorozo->airborneSteps != 0; ++frame) Frames(app, 1);
    ASSERT_EQ(dorozo->airborneSteps, 0) << "landed";
    Frames(app, 2);

    const tpk::mt::Vector before = dorozo->GetPosition();
    Hold(pal::pad::kLeftShoulder);
    Frames(app, 2);
    Hold(0);
    bool dashed = false;
    for (int frame = 0; frame < 20; ++frame) {
        Frames(app, 1);
        dashed = dashed || dorozo->classAgent.IsRunning(&HeavyArmor::BoosterDash);
    }
    EXPECT_TRUE(dashed) << "the left shoulder dashes";
    const tpk::mt::Vector after = dorozo->GetPosition();
    EXPECT_GT(std::hypot(after.x - before.x, after.z - before.z), 5.0f) << "the dash carries it across the grid";
}

}  // namespace dorozo_program_test
