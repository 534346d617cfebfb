// Scenes of kit-made models drawn through the scene system's views on the
// OpenGL backend offscreen: each view's camera is fitted, its visible models
// are drawn into the G-buffer by the commander, lit by the deferred
// renderer and post-processed into the view's finished picture, where each
// model shows where its camera projects it. An animated model joins the
// views through the occlusion object the visibility layer gives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace view_drawing_gl_test {

using sceneviewtest::At;
using sceneviewtest::Count;
using sceneviewtest::Placed;
using sceneviewtest::Project;
using sceneviewtest::Shows;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgs::game::SceneCamera;

constexpr int32_t kWidth = 96, kHeight = 64;

class ViewDrawingGlTest : public sceneviewtest::SceneViewGl {
protected:
    void SetUp() override {
        if (!StartViews()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        UseBoxModels();
    }
};

TEST_F(ViewDrawingGlTest, AModelShowsWhereTheCameraProjectsItAndFollowsTheCamera) {
    Model(u"red.mdb", Placed(0, 0, 0));
    SceneCamera* camera = Camera(0, {0, 0, kWidth, kHeight}, Placed(0, 0, -8));
    m_scene->Step(0);  // the camera joins its view
    struct Case {
        const char* name;
        Vector eye;
    };
    const Case kCases[] = {{"straight ahead", {0, 0, -8, 1}}, {"camera moved up", {0, 2, -8, 1}},
                           {"camera moved sideways", {2.5f, 0, -8, 1}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        camera->SetWorld(Placed(c.eye.x, c.eye.y, c.eye.z));
        const std::vector<uint8_t> picture = Frame(0);
        ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        int x = 0, y = 0;
        Project(*camera, {0, 0, 0, 1}, x, y);
        EXPECT_TRUE(Shows(picture, kWidth, x, y, 0)) << "at " << x << "," << y;
        // The lit background elsewhere: blue over red.
        const int ox = x < kWidth / 2 ? kWidth - 2 : 1, oy = y < kHeight / 2 ? kHeight - 2 : 1;
        const uint8_t* far = At(picture, kWidth, ox, oy);
        EXPECT_GT(far[2], far[0]);
        EXPECT_GT(Count(picture, kWidth, kHeight, 0), 40);
    }
}

TEST_F(ViewDrawingGlTest, AModelBehindTheCameraOrBeyondItsCullDistanceDrawsNothing) {
    Camera(0, {0, 0, kWidth, kHeight}, Placed(0, 0, -8));
    m_scene->Step(0);
    struct Case {
        const char* name;
        Vector position;
        float cullFar;
    };
    const Case kCases[] = {{"in view", {0, 0, 0, 1}, 1e30f},
                           {"behind the camera", {0, 0, -16, 1}, 1e30f},
                           {"beyond its cull distance", {0, 0, 0, 1}, 5.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_models.clear();
        xgs::umbra::StaticModelObject& model = Model(u"red.mdb", Placed(c.position.x, c.position.y, c.position.z));
        model.Library()->SetCullDistance(0.0f, c.cullFar);
        const int red = Count(Frame(0), kWidth, kHeight, 0);
        if (c.cullFar > 1e29f && c.position.z > -8.0f) {
            EXPECT_GT(red, 40);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

TEST_F(ViewDrawingGlTest, TwoViewsSideBySideEachShowTheirOwnCamerasPicture) {
    // A red box in front of one camera, a green one in front of the other.
    Model(u"red.mdb", Placed(0, 0, 0));
    Model(u"green.mdb", Placed(40, 0, 0));
    SceneCamera* left = Camera(0, {0, 0, kWidth / 2, kHeight}, Placed(0, 0, -8));
    SceneCamera* right = Camera(1, {kWidth / 2, 0, kWidth / 2, kHeight}, Placed(40, 0, -8));
    m_scene->Step(0);
    m_scene->Step(1);
    Dev().WaitIdle();
    const std::vector<uint8_t> first = Frame(0);
    const std::vector<uint8_t> second = Frame(1);
    const int half = kWidth / 2;
    int x = 0, y = 0;
    Project(*left, {0, 0, 0, 1}, x, y);
    EXPECT_TRUE(Shows(first, half, x, y, 0));
    EXPECT_EQ(Count(first, half, kHeight, 1), 0);
    Project(*right, {40, 0, 0, 1}, x, y);
    EXPECT_TRUE(Shows(second, half, x, y, 1));
    EXPECT_EQ(Count(second, half, kHeight, 0), 0);
}

TEST_F(ViewDrawingGlTest, AnAnimatedModelIsCulledAndDrawnThroughTheViewsWithItsLevelOfDetail) {
    // A small box with a three times larger level of detail from 10 on.
    std::vector<uint8_t> parameters;
    tpk::TpoDocument document;
    UseAnimatedBox(parameters, document);
    ASSERT_FALSE(HasFatalFailure());

    // The layer's install hands the animation library its occlusion objects.
    xgs::umbra::Install();
    SceneCamera* camera = Camera(0, {0, 0, kWidth, kHeight}, Placed(0, 0, -8));
    m_scene->Step(0);
    auto model = std::make_unique<AnimationModel>();
    ASSERT_TRUE(model->CreateFromParameter(Placed(0, 0, 0), document, u"animation_model",
                                           AnimationModel::kFlagOcclusion));
    auto* object = dynamic_cast<xgs::umbra::Object*>(model->GetOcclusion());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Bitmask(), xgs::umbra::Object::kOpaqueBit | xgs::umbra::Object::kTranslucentBit |
                                     xgs::umbra::Object::kShadowBit);
    struct Case {
        const char* name;
        float eyeZ;
        bool seen;
    };
    const Case kCases[] = {{"near: the main model", -8, true},
                           {"beyond 10: the larger level of detail", -14, true},
                           {"behind the camera", 8, false}};
    int nearRed = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        camera->SetWorld(Placed(0, 0, c.eyeZ));
        model->UpdateTransform();  // rolls what the last frame drew
        const std::vector<uint8_t> picture = Frame(0);
        const int red = Count(picture, kWidth, kHeight, 0);
        EXPECT_EQ(model->drawnThisFrame, c.seen ? 1 : 0);
        if (!c.seen) {
            EXPECT_EQ(red, 0);
            continue;
        }
        EXPECT_FLOAT_EQ(model->nearestThisFrame, c.eyeZ * c.eyeZ);
        int x = 0, y = 0;
        Project(*camera, {0, 0, 0, 1}, x, y);
        EXPECT_TRUE(Shows(picture, kWidth, x, y, 0));
        // Seen from farther, the larger level of detail covers more pixels
        // than the small box did from nearer.
        if (c.eyeZ == -8) nearRed = red;
        else EXPECT_GT(red, nearRed * 2);
    }
    // The owner's hide and show reach every view.
    camera->SetWorld(Placed(0, 0, -8));
    model->GetOcclusion()->SetShown(false);
    model->UpdateTransform();
    EXPECT_EQ(Count(Frame(0), kWidth, kHeight, 0), 0);
    EXPECT_EQ(model->drawnThisFrame, 0);
    model->GetOcclusion()->SetShown(true);
    EXPECT_EQ(Count(Frame(0), kWidth, kHeight, 0), nearRed);
    model.reset();
    xgs::umbra::Uninstall();
    EXPECT_EQ(xgl::anm::GetModelOcclusionFactory(), nullptr);
}

}  // namespace view_drawing_gl_test
