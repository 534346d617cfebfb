// The scene's views on the null backend with nobody logging its calls,
// which nothing shows: an animated model in sight is marked drawn at its
// camera distance as in a view that is drawn, and draws nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "platform/gpu/NullGpu.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"

namespace unseen_view_test {

using sceneviewtest::Placed;
using xgs::game::SceneCamera;

class UnseenViewTest : public sceneviewtest::SceneViewGl {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartViews("null"));
        UseBoxModels();
    }
};

TEST_F(UnseenViewTest, AnAnimatedModelIsMarkedDrawnAsInADrawnViewWithoutDrawing) {
    // A box with a larger level of detail from 10 on.
    std::vector<uint8_t> parameters;
    tpk::TpoDocument document;
    UseAnimatedBox(parameters, document);
    ASSERT_FALSE(HasFatalFailure());
    xgs::umbra::Install();
    SceneCamera* camera = Camera(0, {0, 0, 64, 64}, Placed(0, 0, -8));
    m_scene->Step(0);
    auto model = std::make_unique<AnimationModel>();
    ASSERT_TRUE(model->CreateFromParameter(Placed(0, 0, 0), document, u"animation_model",
                                           AnimationModel::kFlagOcclusion));
    struct Case {
        const char* name;
        float eyeZ;
        bool inSight;
    };
    const Case kCases[] = {{"near", -8, true}, {"beyond 10: the larger level", -14, true}, {"behind", 8, false}};
    // What one frame leaves: the model's marks and the draws counted.
    struct Marks {
        uint8_t drawn;
        float nearest;
        uint64_t draws;
    };
    auto frame = [&](bool logged) {
        const bool previous = pal::gpu::null::SetCallLogEnabled(logged);
        model->UpdateTransform();  // rolls what the last frame drew
        const uint64_t before = Null().GetCounters().draws;
        Frame(0);
        const Marks marks{model->drawnThisFrame, model->nearestThisFrame, Null().GetCounters().draws - before};
        pal::gpu::null::SetCallLogEnabled(previous);
        return marks;
    };
    std::vector<Marks> drawnFrames, unseenFrames;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        camera->SetWorld(Placed(0, 0, c.eyeZ));
        const Marks drawn = frame(true);
        const Marks unseen = frame(false);
        EXPECT_EQ(drawn.drawn, c.inSight ? 1 : 0);
        EXPECT_EQ(unseen.drawn, drawn.drawn);
        EXPECT_FLOAT_EQ(unseen.nearest, drawn.nearest);
        drawnFrames.push_back(drawn);
        unseenFrames.push_back(unseen);
    }
    // The model in sight adds draws to a drawn frame and none to an unseen one.
    EXPECT_GT(drawnFrames[0].draws, drawnFrames[2].draws);
    EXPECT_EQ(unseenFrames[0].draws, unseenFrames[2].draws);
    EXPECT_EQ(unseenFrames[1].draws, unseenFrames[2].draws);
    model.reset();
    xgs::umbra::Uninstall();
}

}  // namespace unseen_view_test
