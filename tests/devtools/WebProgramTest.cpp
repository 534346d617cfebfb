// The program on its sample data with the web batch, headless on the
// offscreen OpenGL backend: a spider web spun between the blocks of the test
// scene ahead of the soldier with a large spider on it. The frame read back
// shows the web (it changes where the web is hidden) and the spider's yellow
// bands; tearing the web drops the spider to the ground
// (VEXARA_TEST_WEB_PPM keeps the frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ProgramGlRig.h"
#include "game/enemies/insects/Nephila.h"
#include "game/enemies/insects/SpiderNet.h"
#include "game/soldiers/SoldierBase.h"

namespace web_program_test {

using programgl::LiveOf;

class WebProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "web.bat"; }
    unsigned Layers() const override { return kPlayerGame; }
};

// Pixels of the spider's bands: strong yellow.
int YellowPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4)
        if (image[i] > 120 && image[i + 1] > 90 && image[i + 2] < image[i + 1] / 2) ++count;
    return count;
}

int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int count = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 4)
        if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++count;
    return count;
}

TEST_F(WebProgramTest, TheWebHangsBetweenTheBlocksWithTheSpiderOnItAndTearingItDropsTheSpider) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // Only the frames before the reads are drawn (the web counts its
    // renders as the frame is built, drawn or not); the spider's fall is
    // read from its state.
    app.draw = false;
    app.RunFrame();
    SpiderNet* web = programgl::OnlyOne<SpiderNet>(*scene);
    Nephila* spider = programgl::OnlyOne<Nephila>(*scene);
    ASSERT_NE(web, nullptr);
    ASSERT_NE(spider, nullptr);
    ASSERT_EQ(LiveOf<SoldierBase>(*scene).size(), 1u);
    EXPECT_GE(web->AnchoredCount(), SpiderNet::kLeastAnchored) << "spun between the blocks and the ground";
    EXPECT_TRUE(spider->IsOnWeb());
    ASSERT_EQ(web->Spiders().size(), 1u);

    FramesBeforeRead(app, 40, 3);
    ASSERT_TRUE(spider->IsOnWeb());
    {
        tpk::mt::Vector point, normal;
        web->ConstrainToSurface(&point, &normal, spider->Cling().position, nullptr);
        EXPECT_NEAR(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(point, spider->Cling().position)), Nephila::kRadius, 0.5f)
            << "the spider sits on the web's surface";
    }

    app.probe = true;
    app.RunFrame();
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    programgl::WritePicture("VEXARA_TEST_WEB_PPM", app);
    const std::vector<uint8_t> shown = app.back;
    EXPECT_GT(web->renders, 0) << "the web is drawn in the translucent pass";
    EXPECT_GT(YellowPixels(shown), programgl::FrameShare(app, 1e-4)) << "the spider's yellow bands show";
    web->SetProperty(false);
    app.RunFrame();
    EXPECT_GT(DifferingPixels(shown, app.back), programgl::FrameShare(app, 2e-4)) << "the membrane and strands change the picture";
    web->SetProperty(true);
    app.probe = false;
    app.draw = false;

    // Torn apart, the web lets the spider fall to the ground.
    DamageInfo tear;
    tear.amount = web->durability + 1.0f;
    tear.position = web->Centre();
    tear.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    web->DeliverMessage(DamageInfo::kMessage, &tear);
    EXPECT_TRUE(web->IsDestroyed());
    EXPECT_FALSE(spider->IsOnWeb());
    bool landed = false;
    for (int i = 0; i < 134 && !landed; ++i) {
        Frames(app, 1, 3);
        landed = spider->Cling().clinging != 0 && spider->GetPosition().y < Nephila::kRadius + 1.0f;
    }
    EXPECT_TRUE(landed) << "the spider drops to the ground";
}

}  // namespace web_program_test
