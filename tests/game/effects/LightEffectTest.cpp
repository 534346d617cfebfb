// The point light, the stencil light and the lamp as a scene view's
// lighting step receives them: made in a scene, stepped a frame at a time,
// found by the culler in front of the camera and drawn by the commander;
// and the spot marker's place among the translucent objects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "game/effects/EffectCreation.h"
#include "game/effects/LightEffect.h"
#include "game/effects/SpotEffect.h"
#include "game/effects/Spotlight.h"
#include "tests/game/effects/LightRig.h"

namespace light_effect_test {

using lightrig::SeenLights;
using tpk::mt::Matrix;
using tpk::mt::Vector;

class LightEffectTest : public lightrig::LightRig {
protected:
    // The rows hold the axes, so the box reaches half a side from the centre in each direction.
    // The centre's fourth part lands in m[3][3] and must be 1.
    static Matrix ScaledBox(const Vector& centre, float half) {
        Matrix m = tpk::mt::kIdentityMatrix;
        m.m[0][0] = m.m[1][1] = m.m[2][2] = half;
        m.SetRow(3, centre);
        return m;
    }
    // The position travels in the world matrix, the rest in the parameters. The scene keeps the
    // light, and the returned pointer is valid only until the frame that destroys it.
    PointLight* MakePointLight(const Vector& at, const Vector& color, float radius, int32_t life) {
        Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        PointLightInitParam param;
        param.m_color = color;
        param.m_radius = radius;
        param.m_life = life;
        return m_scene->CreateTyped<PointLight>(&world, param);
    }
    // Gives null when the light's limit group is full.
    StencilLight* MakeStencilLight(const Vector& at, const Vector& start, const Vector& end, float radius,
                                   uint32_t life) {
        StencilLight::InitParam param;
        param.m_position = at;
        param.m_start_color = start;
        param.m_end_color = end;
        param.m_radius = radius;
        param.m_life = life;
        return CreateStencilLight(*m_scene, param);
    }
};

TEST_F(LightEffectTest, APointLightOfLifeThreeFadesToNothingAndIsGoneAfterItsFourthStep) {
    PointLight* light = MakePointLight({1.0f, 2.0f, 20.0f, 1.0f}, {1.0f, 0.5f, 0.25f, 1.0f}, 12.0f, 3);
    ASSERT_NE(light, nullptr);
    // A weak pointer, because a held strong handle would keep the light alive and the check for
    // its destruction could not pass.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(light->LockSelf());
    // The fade is what is left of the life divided by 3, taken before the step counts down: a
    // radius of 12 is drawn as 12, 8, 4 and 0. The step that finds 0 left also removes the light,
    // which is still drawn once more, at radius 0.
    const float kFades[] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        Frame();
        ASSERT_TRUE(handle.Lock()) << "alive until the step after its last fade";
        EXPECT_EQ(light->IsRemoving(), step == 3) << "removed in the step that starts with nothing left";
        const SeenLights seen = Draw();
        ASSERT_EQ(seen.points.size(), 1u);
        const xgl::ren::PointLight& p = seen.points[0];
        EXPECT_FLOAT_EQ(p.radius, 12.0f * kFades[step]);
        EXPECT_FLOAT_EQ(p.color[0], 1.0f * kFades[step]);
        EXPECT_FLOAT_EQ(p.color[1], 0.5f * kFades[step]);
        EXPECT_FLOAT_EQ(p.color[2], 0.25f * kFades[step]);
        EXPECT_FLOAT_EQ(p.smooth, PointLight::kRenderValue);
        EXPECT_EQ(p.position[0], 1.0f);
        EXPECT_EQ(p.position[2], 20.0f);
    }
    Frame();
    EXPECT_FALSE(handle.Lock()) << "destroyed at the next frame";
    EXPECT_TRUE(Draw().points.empty());
}

TEST_F(LightEffectTest, ALightOutOfViewReachesNoLightList) {
    MakePointLight({0.0f, 0.0f, -30.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 5.0f, 60);
    MakeStencilLight({0.0f, 0.0f, -30.0f, 1.0f}, {1, 1, 1, 1}, {1, 1, 1, 1}, 5.0f, 60);
    Frame();
    EXPECT_TRUE(Draw().points.empty());
    // The same point light in front of the camera shows that the list does fill. The count of 1
    // also means that the two hidden lights, with a life of 60, still add nothing.
    MakePointLight({0.0f, 0.0f, 30.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 5.0f, 60);
    Frame();
    EXPECT_EQ(Draw().points.size(), 1u);
}

// A life of 0 would make the fade 0 / 0 and the flash 1 - 0 / 0: neither may
// hand the renderer a radius or colour that is no number. The lights still
// go when they would have: the point light in its first step, the stencil
// light in its second.
TEST_F(LightEffectTest, ALifeOfZeroLightsNothingAndEndsAtItsUsualStep) {
    PointLight* point = MakePointLight({0.0f, 0.0f, 20.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 8.0f, 0);
    // A start of 2 and an end of 0.5 tell the two colours apart: red reads 0.5 when the flash goes
    // straight to its end.
    StencilLight* flash = MakeStencilLight({0.0f, 0.0f, 20.0f, 1.0f}, {2, 2, 2, 1}, {0.5f, 0.25f, 0, 0}, 8.0f, 0);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(flash, nullptr);
    Frame();
    EXPECT_TRUE(point->IsRemoving());
    EXPECT_FALSE(flash->IsRemoving());
    EXPECT_EQ(point->Fade(), 0.0f);
    EXPECT_EQ(flash->CurrentRadius(), 0.0f);
    EXPECT_EQ(flash->CurrentColor().x, 0.5f) << "the end colour at once";
    for (const xgl::ren::PointLight& p : Draw().points) {
        EXPECT_FALSE(std::isnan(p.radius));
        for (float c : p.color) EXPECT_FALSE(std::isnan(c));
    }
    Frame();
    EXPECT_TRUE(flash->IsRemoving());
    const SeenLights seen = Draw();
    // The point light, removed one frame earlier, is destroyed by now, while the flash, although
    // it is being removed, stays in the scene until the next frame.
    ASSERT_EQ(seen.points.size(), 1u) << "the flash, drawn once more at radius 0";
    EXPECT_EQ(seen.points[0].radius, 0.0f);
    EXPECT_EQ(seen.points[0].color[0], 0.5f);
    EXPECT_EQ(seen.points[0].color[1], 0.25f);
}

// Life 4: the renderer sees f = 1 (as made), 1, 0.75, 0.5, 0.25 and 0, a
// frame each (it draws the values of the step before).
TEST_F(LightEffectTest, AStencilLightShrinksToItsEndColourAndNeverHandsOnANegativeChannel) {
    StencilLight* flash =
        MakeStencilLight({0.0f, 1.0f, 20.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, -1.0f, 0.25f, 0.0f}, 4.0f, 4);
    ASSERT_NE(flash, nullptr);
    // The radius follows f directly. Green runs from 1 to -1, so at f = 0.25 a straight blend
    // gives -1 + 2 * 0.25 = -0.5, which must reach the renderer as 0.
    const float kF[] = {1.0f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    // Keeps the box of the previous frame for the comparison in the last one. At f = 0 the box
    // stays at the half size 4 * 0.25 = 1 instead of shrinking to nothing, and the light is still
    // found for its final draw.
    pal::occlusion::Matrix4 lastBox{};
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        const SeenLights seen = Draw();
        ASSERT_EQ(seen.points.size(), 1u);
        const xgl::ren::PointLight& p = seen.points[0];
        EXPECT_FLOAT_EQ(p.radius, 4.0f * kF[frame]);
        EXPECT_GE(p.color[1], 0.0f) << "the green channel ends below 0 and is raised to it";
        EXPECT_FLOAT_EQ(p.smooth, StencilLight::kRenderValue);
        EXPECT_EQ(p.position[2], 20.0f);
        const pal::occlusion::Matrix4 box = flash->Library()->GetObjectToCellMatrix();
        if (frame == 5) {
            // The last drawn step: exactly the end colour, radius 0, and the
            // box of the step before.
            EXPECT_EQ(p.radius, 0.0f);
            EXPECT_EQ(p.color[0], 0.5f);
            EXPECT_EQ(p.color[1], 0.0f);
            EXPECT_EQ(p.color[2], 0.25f);
            EXPECT_EQ(box.m[0][0], lastBox.m[0][0]);
            EXPECT_FLOAT_EQ(box.m[0][0], 1.0f);
        } else {
            EXPECT_FLOAT_EQ(box.m[0][0], 4.0f * kF[frame]) << "the box follows the radius";
            EXPECT_FLOAT_EQ(box.m[3][2], 20.0f);
        }
        lastBox = box;
        // Removed in the step after the one with f = 0: life + 2 steps.
        EXPECT_EQ(flash->IsRemoving(), frame == 5);
    }
}

TEST_F(LightEffectTest, TheTwoThousandAndFortyNinthStencilLightIsRefusedUntilOneIsGone) {
    // The counter is static and so shared by the tests of one process: a light left over from
    // another test would shift the numbers below.
    ASSERT_EQ(EffectLimitterBase::Counter(StencilLight::kLimitGroup), 0u);
    std::vector<StencilLight*> made;
    for (uint32_t i = 0; i < StencilLight::kLimitMax; ++i) {
        StencilLight* light = MakeStencilLight({0.0f, 0.0f, 20.0f, 1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1.0f, 600);
        ASSERT_NE(light, nullptr) << i;
        made.push_back(light);
    }
    EXPECT_EQ(EffectLimitterBase::Counter(StencilLight::kLimitGroup), 2048u);
    EXPECT_EQ(MakeStencilLight({0.0f, 0.0f, 20.0f, 1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1.0f, 600), nullptr);
    Frame();
    EXPECT_EQ(Live<StencilLight>().size(), 2048u) << "the refused light never joined the scene";
    // Remove() only marks the light. Its place is given back when the next Frame() destroys it,
    // and the light made after that brings the count from 2047 to 2048 again.
    made[7]->Remove();
    EXPECT_EQ(MakeStencilLight({0.0f, 0.0f, 20.0f, 1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1.0f, 600), nullptr)
        << "a removed light holds its place until it is destroyed";
    Frame();
    EXPECT_NE(MakeStencilLight({0.0f, 0.0f, 20.0f, 1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1.0f, 600), nullptr);
    EXPECT_EQ(EffectLimitterBase::Counter(StencilLight::kLimitGroup), 2048u);
}

TEST_F(LightEffectTest, LightsAddNothingInPhasesOtherThanTheLightPhase) {
    PointLight* point = MakePointLight({0.0f, 0.0f, 20.0f, 1.0f}, {1, 1, 1, 1}, 5.0f, 60);
    StencilLight* flash = MakeStencilLight({0.0f, 0.0f, 20.0f, 1.0f}, {1, 1, 1, 1}, {1, 1, 1, 1}, 5.0f, 60);
    Spotlight lamp;
    lamp.Setup(xgl::gs::TextureFile(), tpk::mt::kIdentityMatrix, {1, 1, 1, 1});
    Frame();
    struct Case {
        const char* name;
        xgs::umbra::Object* object;
    };
    const Case kCases[] = {{"point light", point}, {"stencil light", flash}, {"lamp", &lamp}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (xgs::umbra::RenderPhase phase :
             {xgs::umbra::kPhaseOccluder, xgs::umbra::kPhaseTranslucent, xgs::umbra::kPhaseShadow,
              xgs::umbra::kPhaseOpaque}) {
            xgs::umbra::RenderSetting setting;
            setting.lightList = &m_lights;
            size_t added = 0;
            OnRenderThread([&](xgl::gs::Context& context) {
                // Render is called directly, past the culler and the commander. The count is read
                // and cleared in the same job on the render thread, so the next phase starts from
                // 0.
                c.object->Render(context, phase, setting);
                added = lightrig::DeferredRenderSystem::Get()->pointLights.Count();
                lightrig::DeferredRenderSystem::ClearPointLights();
            });
            EXPECT_EQ(added, phase == xgs::umbra::kPhaseOpaque ? 1u : 0u) << phase;
            EXPECT_EQ(m_lights.spotGroups.size(), phase == xgs::umbra::kPhaseOpaque && &lamp == c.object ? 1u : 0u);
            m_lights.Clear();
        }
    }
}

// ---- Spotlight ----

TEST_F(LightEffectTest, ALampsBoxCoversItsConeFromTheLampToItsRange) {
    struct Case {
        const char* name;
        Matrix lamp;
        float cone, range;
        Vector centre;  // of the box
        Vector along;   // its axis along the cone, half the range long
    };
    Matrix turned = tpk::mt::kIdentityMatrix;
    // Looking along +x: z row (1, 0, 0), x row (0, 0, -1).
    turned.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
    turned.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
    turned.SetRow(3, {2.0f, 3.0f, 4.0f, 1.0f});
    Matrix ahead = tpk::mt::kIdentityMatrix;
    ahead.SetRow(3, {0.0f, 1.0f, 10.0f, 1.0f});
    const Case kCases[] = {
        {"straight ahead", ahead, 0.5f, 10.0f, {0.0f, 1.0f, 15.0f, 1.0f}, {0.0f, 0.0f, 5.0f, 0.0f}},
        {"turned to +x", turned, 0.25f, 30.0f, {17.0f, 3.0f, 4.0f, 1.0f}, {15.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Spotlight lamp;
        lamp.Setup(xgl::gs::TextureFile(), c.lamp, {1, 1, 1, 1});
        EXPECT_EQ(lamp.m_cone_angle, Spotlight::kDefaultConeAngle);
        EXPECT_EQ(lamp.m_range, Spotlight::kDefaultRange);
        EXPECT_TRUE(lamp.m_enabled);
        EXPECT_EQ(lamp.Bitmask(), xgs::umbra::Object::kOpaqueBit);
        EXPECT_FALSE(lamp.Library()->Get(pal::occlusion::kOccluder));
        lamp.m_cone_angle = c.cone;
        lamp.m_range = c.range;
        // The box is worked out from the cone and the range, so it has to be renewed after they
        // change. Its centre lies half the range ahead: 10 + 10 / 2 = 15 on z in the first case, 2
        // + 30 / 2 = 17 on x in the second.
        lamp.UpdateProjection();
        const pal::occlusion::Matrix4 box = lamp.Library()->GetObjectToCellMatrix();
        // The cone angle runs from the axis to the side, so the cone's radius at full range is
        // tan(angle) * range: tan(0.5) * 10 is about 5.46. The box has that half width along its
        // whole length.
        const float t = std::tan(c.cone) * c.range;
        EXPECT_NEAR(box.m[3][0], c.centre.x, 1e-4f);
        EXPECT_NEAR(box.m[3][1], c.centre.y, 1e-4f);
        EXPECT_NEAR(box.m[3][2], c.centre.z, 1e-4f);
        EXPECT_NEAR(box.m[2][0], c.along.x, 1e-4f);
        EXPECT_NEAR(box.m[2][2], c.along.z, 1e-4f);
        // The box's width axis lies along x for the first lamp and along z for the turned one; the
        // length of the two parts together covers both.
        EXPECT_NEAR(std::hypot(box.m[0][0], box.m[0][2]), t, 1e-4f);
        EXPECT_NEAR(box.m[1][1], t, 1e-4f);
    }
}

TEST_F(LightEffectTest, ASeenLampFilesItsSpotAndGlowsAndASwitchedOffOneAddsNeither) {
    Matrix at = tpk::mt::kIdentityMatrix;
    at.SetRow(3, {0.0f, 0.0f, 5.0f, 1.0f});
    Spotlight lamp;
    lamp.Setup(xgl::gs::TextureFile(), at, {0.8f, 0.6f, 0.4f, 1.0f});
    lamp.m_cone_angle = 0.4f;
    lamp.m_range = 25.0f;
    lamp.UpdateProjection();
    Dev().WaitIdle();
    SeenLights seen = Draw();
    ASSERT_EQ(seen.spotGroups.size(), 1u);
    ASSERT_EQ(seen.spotGroups[0].size(), 1u);
    const xgl::ren::SpotLight& spot = seen.spotGroups[0][0];
    EXPECT_EQ(spot.world.m[3][2], 5.0f);
    EXPECT_EQ(spot.angle, 0.4f);
    EXPECT_EQ(spot.distance, 25.0f);
    EXPECT_EQ(spot.color[0], 0.8f);
    ASSERT_EQ(seen.points.size(), 1u) << "the lamp's glow";
    EXPECT_EQ(seen.points[0].radius, 0.7f);
    // The glow is a small point light at the lamp, with half the lamp's colour: 0.6 in green
    // becomes 0.3.
    EXPECT_FLOAT_EQ(seen.points[0].color[1], 0.3f);
    EXPECT_EQ(seen.points[0].smooth, 0.0f);
    EXPECT_EQ(seen.points[0].position[2], 5.0f);

    lamp.m_enabled = false;
    lamp.UpdateProjection();
    Dev().WaitIdle();
    // spot refers into the old lists, so it must not be read after this assignment.
    seen = Draw();
    EXPECT_TRUE(seen.spotGroups.empty());
    EXPECT_TRUE(seen.points.empty());
    lamp.m_enabled = true;
    lamp.UpdateProjection();
    Dev().WaitIdle();
    EXPECT_EQ(Draw().points.size(), 1u) << "on again";
}

}  // namespace light_effect_test

namespace light_effect_test {

// ---- The spot marker among the translucent objects ----

pal::gpu::null::Control& NullLog() { return *pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice()); }

// Notes how many draws the translucent pass made before it was drawn.
class DrawProbe final : public xgs::umbra::Object {
public:
    // The probe draws nothing itself. It notes how many draw calls the log holds at its turn in
    // the pass; the log is emptied when the pass begins, so that is the number made by the objects
    // drawn before it.
    void Render(xgl::gs::Context&, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) override {
        if (phase == xgs::umbra::kPhaseTranslucent) drawsBefore = static_cast<int>(Draws());
    }
    static size_t Draws() {
        size_t n = 0;
        // rfind with position 0 can match at the start of the line only, so a line counts when it
        // begins with "Draw".
        for (const std::string& line : NullLog().CallLog()) n += line.rfind("Draw", 0) == 0;
        return n;
    }
    // -1 stands for never rendered, which a starting value of 0 would let pass as a probe drawn
    // first.
    int drawsBefore = -1;
};

class TranslucentLogReset final : public xgs::umbra::Callback {
public:
    void OnTranslucentPassBegin(xgl::gs::Context&, const xgs::umbra::RenderSetting&) override {
        NullLog().ClearCallLog();
    }
};

// Far to near, except the marker: it comes after everything, however far.
TEST_F(LightEffectTest, TheSpotMarkerDrawsAfterEveryOtherTranslucentObject) {
    const pal::gpu::null::ScopedCallLog logging;
    Matrix at = tpk::mt::kIdentityMatrix;
    // The marker is at 60 and the probe at 5: in a plain far-to-near order the marker would come
    // first, and the probe would count its draws instead of 0.
    at.SetRow(3, {0.0f, 0.0f, 60.0f, 1.0f});
    SpotEffect::InitParam param;
    SpotEffect* marker = m_scene->CreateTyped<SpotEffect>(&at, param);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Bitmask(), xgs::umbra::Object::kTranslucentBit);
    DrawProbe near;
    ASSERT_TRUE(near.Create(m_scene->GetCell(), ScaledBox({0.0f, 0.0f, 5.0f, 1.0f}, 0.5f)));
    near.SetBitmask(xgs::umbra::Object::kTranslucentBit);
    TranslucentLogReset reset;
    // The callback is a local object, so it has to be taken out before the test ends. The fatal
    // assertions of this test stand above this line, so none of them can return early and skip the
    // removal.
    lightrig::um::System::GetInstance()->AddCallback(&reset);
    Frame();
    Draw();
    EXPECT_EQ(near.drawsBefore, 0) << "the far marker did not draw before the near object";
    // The log still holds what was drawn since the pass began. At least one draw shows that the
    // marker was drawn at all; without that, the 0 above would prove nothing about the order.
    EXPECT_GE(DrawProbe::Draws(), 1u) << "the marker's rings";
    lightrig::um::System::GetInstance()->RemoveCallback(&reset);
}

}  // namespace light_effect_test
