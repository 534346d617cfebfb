// The program on its sample data with the big dragon's batch, headless on
// the null GPU backend: the big dragon on the open test grid under pad 0,
// watched by the free camera. The attack breathes its flame stream of real flame
// sprites; the stick flies it forward into a glide; nosed down it lands,
// and the landing shakes the free camera.
#include <gtest/gtest.h>

#include <algorithm>

#include "DragonProgramRig.h"
#include "game/bullets/FlameBullet02.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "tools/sampledata/DragonBigData.h"

namespace big_dragon_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class BigDragonProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "bigdragon.bat"; }
};

TEST_F(BigDragonProgramTest, ThePadBreathesTheFlameStreamGlidesAndLandsTheBigDragonShakingTheCamera) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonBig* dragon = TheOne<DragonBig>(*scene);
    ASSERT_NE(dragon, nullptr);
    ASSERT_TRUE(dragon->IsPlayer()) << "the batch put it under pad 0";
    auto* camera = dynamic_cast<GameCameraBase*>(scene->GetView(0).LockActive().Get());
    ASSERT_NE(camera, nullptr) << "the free camera watches";
    Frames(*m_app, 10, 1);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionHover));

    // The attack: the breath, one flame sprite a step for the clip's flame.
    Pad(-32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningBig(&DragonBig::ActionFlyAttack); }, 10));
    Pad(0);
    size_t seen = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            seen = std::max(seen, LiveOf<FlameBullet02>(*scene).size());
            return dragon->IsRunningBig(&DragonBig::ActionHover);
        },
        240));
    EXPECT_EQ(dragon->flamesMade, sampledata::kBigDragonFlameSteps);
    EXPECT_GT(seen, 5u) << "the stream's sprites fly together";

    // Forward into a glide, then nosed down until it lands on the grid.
    const Vector start = dragon->GetPosition();
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningBig(&DragonBig::ActionGlide) && dragon->glideStarted; }, 240));
    Frames(*m_app, 20, 1);
    EXPECT_GT(dragon->GetPosition().z, start.z + 2.0f) << "gliding ahead";
    const float calm = camera->GetShakeStrength();
    Pad(32767, 20000);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsFlying(); }, 600)) << "it reached the grid";
    Pad(0);
    EXPECT_EQ(dragon->landingShakes, 1);
    EXPECT_GT(camera->GetShakeStrength(), calm) << "the landing shook the camera";
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunning(&InsectBase::ActionStand); }, 240));
    EXPECT_NEAR(dragon->GetPosition().y, 0.0f, 0.5f);
}

}  // namespace big_dragon_program_test
