// The program on its sample data with the soldier batch, as the game's
// entry starts it, headless on the offscreen OpenGL backend: an ant hill
// without a team stands in front of the player's Vuduvi (tall enough for
// the marker's ray, which runs 2 above the soldier's feet); the marker
// button puts the spot marker on it, red since a teamless target counts as
// hostile, and its rings show in the frame read back (VEXARA_TEST_SPOT_PPM
// keeps it).
#include <gtest/gtest.h>

#include <vector>

#include "ProgramGlRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/SpotEffect.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/enemies/nests/AntHill.h"

namespace spot_marker_gl_test {

using programgl::LiveOf;

class SpotMarkerGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
};

// Strongly red pixels: the marker's rings (no other red thing is in view).
int RedPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4)
        if (image[i] > 150 && image[i + 1] < 80 && image[i + 2] < 80) ++count;
    return count;
}

TEST_F(SpotMarkerGlTest, TheMarkerButtonPutsARedMarkerOnATeamlessHillAhead) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    app.RunFrame();
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(debug->ExecuteLine(u"object AntHill.tpo 0 0 14 0"));
    // The keyboard scheme's record, held by the test.
    xgs::ControllerManager::PlayerInput* bound = soldier->playerInput;
    xgs::ControllerManager::PlayerInput keys;
    keys.device = 0;
    soldier->playerInput = &keys;
    Frames(app, 6, 3);  // landed and standing
    const auto others = LiveOf<AntHill>(*scene);
    ASSERT_EQ(others.size(), 1u);
    app.probe = true;
    Frames(app, 1);
    const int before = RedPixels(app.back);
    EXPECT_TRUE(LiveOf<SpotEffect>(*scene).empty());

    // The marker button of either scheme, for one frame.
    keys.buttons[24].pressed = 1;
    keys.buttons[35].pressed = 1;
    app.probe = false;
    Frames(app, 1);
    keys.buttons[24].pressed = 0;
    keys.buttons[35].pressed = 0;
    const auto markers = LiveOf<SpotEffect>(*scene);
    ASSERT_EQ(markers.size(), 1u) << "one marker however many steps the button was seen in";
    EXPECT_EQ(markers[0]->GetTarget().Lock().Get(), others[0]);
    EXPECT_EQ(markers[0]->Color().x, 1.0f);
    EXPECT_EQ(markers[0]->Color().y, 0.0f);
    app.probe = true;
    Frames(app, 2);
    programgl::WritePicture("VEXARA_TEST_SPOT_PPM", app);
    const int after = RedPixels(app.back);
    EXPECT_GT(after, before + programgl::FrameShare(app, 1e-4)) << before << " red pixels before, " << after << " after";
    soldier->playerInput = bound;
}

}  // namespace spot_marker_gl_test
