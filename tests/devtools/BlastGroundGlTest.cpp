// The program on its sample data with "bat/rarari.bat", headless on the
// offscreen OpenGL backend: both walkers killed by the console's kill burn
// and blow up, and the ground before the Vuduvi keeps its colour. Its mean
// colour 2 s and 10 s after the blast is within kGroundDistance of each
// channel's before the kill (the blast's light once lit the whole map at
// sixteen times full strength for three minutes, and the ground turned a
// flat yellow under a dark sky). VEXARA_TEST_BLAST_PPM keeps the frame 2 s
// after the blast.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "ProgramGlRig.h"
#include "game/enemies/walkers/rarari/Rarari.h"

namespace blast_ground_gl_test {

using programgl::LiveOf;

// Per channel, of 255.
constexpr double kGroundDistance = 16.0;

class BlastGroundGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "rarari.bat"; }
    unsigned Layers() const override { return kPlayerGame; }

    // The mean colour of the frame's bottom quarter (the ground before the
    // soldier's feet), read after the frames before a read.
    std::array<double, 3> GroundAfter(testsupport::ProbedApplication& app, int frames) {
        FramesBeforeRead(app, frames, 1);
        app.probe = true;
        app.RunFrame();
        app.probe = false;
        std::array<double, 3> sum{};
        int count = 0;
        for (uint32_t y = app.height * 3 / 4; y < app.height; ++y)
            for (uint32_t x = 0; x < app.width; ++x, ++count)
                for (int c = 0; c < 3; ++c) sum[c] += app.back[(y * app.width + x) * 4 + c];
        for (double& s : sum) s /= count > 0 ? count : 1;
        return sum;
    }
    static void ExpectNear(const std::array<double, 3>& now, const std::array<double, 3>& before, const char* when) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(now[c], before[c], kGroundDistance)
                << when << ", channel " << c << ": " << now[0] << " " << now[1] << " " << now[2] << " against "
                << before[0] << " " << before[1] << " " << before[2];
    }
};

TEST_F(BlastGroundGlTest, TheGroundKeepsItsColourAfterTheWalkersBlowUp) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    app.draw = false;
    Frames(app, 30, 2);
    ASSERT_EQ(LiveOf<Rarari>(*scene).size(), 2u);
    const std::array<double, 3> before = GroundAfter(app, 30);

    // Killed, they burn for eight seconds, then blow up and are gone.
    ASSERT_TRUE(Type(u"enemy_kill_all"));
    int frames = 0;
    app.draw = false;
    while (!LiveOf<Rarari>(*scene).empty() && frames < 400) {
        Frames(app, 1, 3);
        ++frames;
    }
    ASSERT_TRUE(LiveOf<Rarari>(*scene).empty()) << "blown up";
    EXPECT_GT(frames, 150) << "after their eight seconds of fire";

    // Frames of one step: 120 to 2 s after the blast, then 480 more.
    const std::array<double, 3> twoSeconds = GroundAfter(app, 120 - 1);
    programgl::WritePicture("VEXARA_TEST_BLAST_PPM", app);
    ExpectNear(twoSeconds, before, "2 s after the blast");
    const std::array<double, 3> tenSeconds = GroundAfter(app, 480 - 1);
    ExpectNear(tenSeconds, before, "10 s after the blast");
}

}  // namespace blast_ground_gl_test
