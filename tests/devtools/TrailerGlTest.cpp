// The program on its sample data with "bat/trailer.bat", headless on the
// offscreen OpenGL backend: the Vuduvi brought before the alien trailer, the
// frames read back show the large translucent dome it raises tinting the
// view violet, and the tint gone once the dome is down again
// (VEXARA_TEST_TRAILER_PPM and VEXARA_TEST_TRAILER_DOWN_PPM keep the two
// pictures).
#include <gtest/gtest.h>

#include <vector>

#include "DragonProgramRig.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/soldiers/AssultSoldier.h"

namespace trailer_gl_test {

using T = AlienTrailer;
using B = AlienTrailer_Barrier;

class TrailerGlTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "trailer.bat"; }
};

// Pixels of the domes' violet: red and blue both well above green.
int VioletPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i + 3 < image.size(); i += 4) {
        const int r = image[i], g = image[i + 1], b = image[i + 2];
        if (r > g + 12 && b > g + 30) ++count;
    }
    return count;
}

TEST_F(TrailerGlTest, TheLargeDomeTintsTheViewVioletWhileItIsUp) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // Only the frames before each read are drawn.
    app.draw = false;
    Frames(app, 10);
    T* trailer = TheOne<T>(*scene);
    AssultSoldier* vuduvi = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(trailer, nullptr);
    ASSERT_NE(vuduvi, nullptr);
    B& unit = trailer->BarrierUnit();
    // Before the trailer, facing it (the batch's Vuduvi faces +z).
    const tpk::mt::Vector at = trailer->GetPosition();
    vuduvi->walk.body.GetRigidBody()->SetPosition({at.x, vuduvi->GetPosition().y + 5.0f, at.z - 70.0f, 1.0f});
    ASSERT_TRUE(RunUntil([&] { return unit.Get(B::kLarge).IsState(&B::Barrier::State_Open); }, 200));
    FramesBeforeRead(app, 10, 1);
    app.probe = true;
    app.RunFrame();
    programgl::WritePicture("VEXARA_TEST_TRAILER_PPM", app);
    const std::vector<uint8_t> up = app.back;
    app.probe = false;
    // Lowered by hand rather than after its ten seconds.
    unit.SetHighPower(0);
    app.draw = false;
    ASSERT_TRUE(RunUntil([&] { return unit.Get(B::kLarge).IsState(&B::Barrier::State_Closed); }, 60));
    FramesBeforeRead(app, kDrawnBeforeRead, 1);
    ASSERT_TRUE(unit.Get(B::kLarge).IsState(&B::Barrier::State_Closed)) << "still down when read";
    app.probe = true;
    app.RunFrame();
    programgl::WritePicture("VEXARA_TEST_TRAILER_DOWN_PPM", app);
    const int total = static_cast<int>(up.size() / 4);
    EXPECT_GT(VioletPixels(up), VioletPixels(app.back) + total / 100)
        << VioletPixels(up) << " violet pixels with the dome up, " << VioletPixels(app.back) << " with it down";
}

}  // namespace trailer_gl_test
