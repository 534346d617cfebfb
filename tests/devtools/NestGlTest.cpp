// The program on its sample data with the nest batch, as the game's entry
// starts it (physics, occlusion, the game objects with the factory table,
// the effects and the developer tools plugged in), headless on the offscreen
// OpenGL backend: the batch sets an ant hill on the open test grid and gives
// it giant ants to release; the hill wakes, ants appear at its spawn point
// one after another and stand on the grid, and the frame read back shows the
// hill and the big nest on the grid (VEXARA_TEST_NEST_PPM keeps it).
#include <gtest/gtest.h>

#include <vector>

#include "ProgramGlRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/nests/AntHill.h"
#include "game/enemies/nests/BigNest.h"
#include "game/objects/GameObjectStartup.h"

namespace nest_gl_test {

using programgl::LiveOf;

// The game objects with the factory table and the effect toolbox as well.
class NestGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "nest.bat"; }
    unsigned Layers() const override { return kGameObjects | kEffects; }
};

// Pixels of the nests' soil colour (reddish brown, darker than the grid).
int SoilPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        const int r = image[i], g = image[i + 1], b = image[i + 2];
        if (r > 25 && r > g + 8 && g > b + 4) ++count;
    }
    return count;
}

TEST_F(NestGlTest, TheBatchSetsAHillOnTheGridThatReleasesAnts) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // Only the frames before the picture is read are drawn.
    app.draw = false;
    app.RunFrame();
    const auto hills = LiveOf<AntHill>(*scene);
    ASSERT_EQ(hills.size(), 1u);
    ASSERT_EQ(LiveOf<BigNest>(*scene).size(), 1u);
    AntHill* hill = hills[0];
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionWakeup));

    std::vector<GiantAnt*> ants;
    int waited = 0;
    for (; waited < 60 && ants.empty(); ++waited) {
        Frames(app, 1);
        ants = LiveOf<GiantAnt>(*scene);
    }

    ASSERT_FALSE(ants.empty()) << "the awake hill releases ants";
    EXPECT_TRUE(hill->awake);
    GiantAnt* ant = ants[0];
    const tpk::ut::WeakPtr<xgs::game::SceneObject> antHandle(ant->LockSelf());
    EXPECT_EQ(ant->GetTeam(), 1);
    // It appears at the spawn point, five units in front of the hill.
    const tpk::mt::Vector spawn = ant->GetPosition();
    EXPECT_NEAR(spawn.z, 5.0f, 1.5f);
    EXPECT_NEAR(spawn.x, 0.0f, 1.5f);

    FramesBeforeRead(app, 40);
    ASSERT_TRUE(antHandle.Lock());
    EXPECT_NEAR(ant->GetPosition().y, 0.0f, 1.0f) << "it stands on the grid";
    EXPECT_GE(LiveOf<GiantAnt>(*scene).size(), 2u) << "the hill goes on releasing";

    // The console puts a new ant ahead of the camera and under pad 0.
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(debug->ExecuteLine(u"enemy GiantAnt.tpo"));
    ASSERT_TRUE(debug->ExecuteLine(u"set_player_control 0"));
    auto* driven = dynamic_cast<GiantAnt*>(CurrentObject().Lock().Get());
    ASSERT_NE(driven, nullptr);
    EXPECT_TRUE(driven->IsPlayer());
    EXPECT_EQ(driven->playerIndex, 0);
    EXPECT_NEAR(driven->GetPosition().z, 20.0f, 1e-3f) << "ten units ahead of the camera at z 30";

    app.probe = true;
    app.RunFrame();
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    programgl::WritePicture("VEXARA_TEST_NEST_PPM", app);
    EXPECT_GT(SoilPixels(app.back), programgl::FrameShare(app, 0.002)) << "the hill and the nest show on the grid";
}

}  // namespace nest_gl_test
