// The effect utility's creation templates with stand-in classes: a point
// light class registered as the light, and a clay splash class given to the
// template; both land in the scene's pending list, refused ones answer null.
#include <gtest/gtest.h>

#include "framework/scene/System.h"
#include "game/effects/EffectCreation.h"
#include "tests/support/TestSupport.h"

namespace effect_creation_test {

// A light that refuses itself when its life is negative.
class TestLight : public xgs::game::SceneObject {
public:
    using InitParam = PointLightInitParam;
    // A constructor cannot answer null, so a refusal is signalled by calling Remove() on the
    // half-made object; the tests below expect the creation function to turn that into a null
    // answer. A life of 0 is still accepted, since just values below zero refuse.
    explicit TestLight(InitParam& param) : SceneObject(param), color(param.m_color), radius(param.m_radius) {
        if (param.m_life < 0) Remove();
    }
    tpk::mt::Vector color;
    float radius;
};

class TestClaySplash : public xgs::game::SceneObject {
public:
    struct InitParam : InitParamBase {
        float m_size = 0.0f;
    };
    explicit TestClaySplash(InitParam& param) : SceneObject(param), size(param.m_size) {
        if (param.m_size <= 0.0f) Remove();
    }
    float size;
};

class EffectCreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
    }
    void TearDown() override {
        // The registered creator is not tied to the scene and would outlast this test. The light
        // test starts by expecting that no class is registered, so the registration is cleared
        // after each test.
        effects::RegisterPointLightCreator(nullptr);
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
    }
    template <typename T>
    size_t Live() {
        // New objects wait in the pending list until a step takes them in, so counting without
        // this step would miss an object made just before. The step of 0 means that a call to
        // Live() also advances the scene's bookkeeping.
        m_scene->Step(0);
        size_t n = 0;
        // The comparison gives a bool, which adds 1 for an object of type T and 0 for others.
        for (xgs::game::SceneObject* object : m_scene->LiveObjects()) n += dynamic_cast<T*>(object) != nullptr;
        return n;
    }
    xgs::game::System* m_scene = nullptr;
};

TEST_F(EffectCreationTest, PointLightsAreNullWithATraceUntilALightClassIsRegistered) {
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // Row 3 holds the translation; its y of 2 is read back from the light's world matrix below.
    world.SetRow(3, {1.0f, 2.0f, 3.0f, 1.0f});
    PointLightInitParam param;
    param.m_color = {1.0f, 0.5f, 0.25f, 1.0f};
    param.m_radius = 4.0f;
    param.m_life = 12;
    {
        // The capture lives in its own block so that the single expected line belongs to the
        // refused call alone, before a class is registered.
        testsupport::TraceCapture trace;
        EXPECT_EQ(CreatePointLight(*m_scene, &world, param), nullptr);
        EXPECT_TRUE(trace.Contains("CreatePointLight: no point light class is registered"));
        EXPECT_EQ(trace.Lines().size(), 1u);
    }
    effects::RegisterPointLightCreator(&effects::PointLightCreatorOf<TestLight>);
    auto* light = dynamic_cast<TestLight*>(CreatePointLight(*m_scene, &world, param));
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->GetWorld().GetRow(3).y, 2.0f);
    EXPECT_FLOAT_EQ(light->color.z, 0.25f);
    EXPECT_FLOAT_EQ(light->radius, 4.0f);
    EXPECT_EQ(param.selfHolder, nullptr) << "the creation's self handle is dropped";
    EXPECT_EQ(Live<TestLight>(), 1u);
    // A light that refused itself answers null and never joins the scene.
    param.m_life = -1;
    // The count stays at 1 because the first light is still live; a refused light that had joined
    // the scene would make it 2.
    EXPECT_EQ(CreatePointLight(*m_scene, nullptr, param), nullptr);
    EXPECT_EQ(Live<TestLight>(), 1u);
}

TEST_F(EffectCreationTest, ClaySplashIsMadeAtTheIdentityFromItsOwnRecord) {
    TestClaySplash::InitParam param;
    param.m_size = 2.0f;
    TestClaySplash* splash = CreateClaySplashEffect<TestClaySplash>(*m_scene, param);
    ASSERT_NE(splash, nullptr);
    EXPECT_FLOAT_EQ(splash->size, 2.0f);
    // The template is given no matrix, so the placement has to come from the template itself:
    // translation x is 0 and the first axis has x 1.
    EXPECT_EQ(splash->GetWorld().GetRow(3).x, 0.0f);
    EXPECT_EQ(splash->GetWorld().GetRow(0).x, 1.0f);
    EXPECT_EQ(Live<TestClaySplash>(), 1u);
    param.m_size = 0.0f;
    EXPECT_EQ(CreateClaySplashEffect<TestClaySplash>(*m_scene, param), nullptr);
    EXPECT_EQ(Live<TestClaySplash>(), 1u);
}

}  // namespace effect_creation_test
