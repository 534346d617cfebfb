// The console's `particle_test` in the developer tools' scene: it needs a
// camera in view 0; then it makes the six effect objects at the test point
// and calls every spawn of the effect utility once.
#include <gtest/gtest.h>

#include <string>

#include "DevToolsRig.h"
#include "devtools/console/ParticleTestCommand.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/ImpactEffects.h"
#include "game/effects/LightEffect.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"

namespace particle_test_command_test {

// Runs the console line, steps the scene once, then judges the command by the objects left alive,
// counted by type and, where several sources make the same type, by position. The effect utility
// is a singleton that a test creates itself before the command, so leaving that call out is how
// the last test gets a scene without it. The camera comes the same way, from a console line run
// first.
class ParticleTestCommandTest : public devtest::DevToolsScene {
protected:
    // Runs after a failed ASSERT too, so no utility instance carries over into the next test. It
    // also runs for the test that never created one.
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        DevToolsScene::TearDown();
    }
    // The overload of PositionOf is picked by T at compile time, so a new type needs its own
    // overload before it can be counted here.
    template <typename T>
    size_t CountAt(const tpk::mt::Vector& at) {
        size_t n = 0;
        for (T* object : Live<T>()) n += Near(PositionOf(object), at) ? 1 : 0;
        return n;
    }
    // Compares each axis on its own and ignores w: 10.00005 matches 10, 10.001 does not.
    static bool Near(const tpk::mt::Vector& a, const tpk::mt::Vector& b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    }
    static tpk::mt::Vector PositionOf(ParticleObject* p) { return p->GetCore().Param().m_position; }
    static tpk::mt::Vector PositionOf(LineParticleObject* p) { return p->GetCore().Param().m_position; }
    static tpk::mt::Vector PositionOf(LineStripObject* p) { return p->GetCore().Param().m_position; }
    static tpk::mt::Vector PositionOf(StencilLight* p) { return p->Position(); }
    static tpk::mt::Vector PositionOf(PointLight* p) { return p->GetWorld().GetRow(3); }
};

TEST_F(ParticleTestCommandTest, WithoutACameraInViewZeroItFailsAndMakesNothing) {
    // With the utility in place, the missing camera is what the failure comes from.
    EffectGenUtil::CreateInstance();
    EXPECT_FALSE(Run(u"particle_test"));
    Steps(1);
    EXPECT_TRUE(Live<ParticleObject>().empty());
    EXPECT_TRUE(Live<StencilLight>().empty());
}

TEST_F(ParticleTestCommandTest, ItMakesTheEffectObjectsAtThePointAndCallsEverySpawn) {
    EffectGenUtil::CreateInstance();
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"camera_set 0 0 5 -10"));
    ASSERT_TRUE(Run(u"particle_test"));
    Steps(1);
    const tpk::mt::Vector& p = db::kParticleTestPoint;
    // The objects made directly.
    bool smokeFromItsPath = false;
    for (ParticleObject* object : Live<ParticleObject>()) {
        const char16_t* name = object->GetCore().Param().m_texture_name;
        // The null check comes first because a u16string cannot be built from a null pointer.
        smokeFromItsPath |= name && std::u16string(name) == u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";
    }
    EXPECT_TRUE(smokeFromItsPath);
    EXPECT_EQ(Live<LeafFallEffect>().size(), 2u) << "the test's and the leaf-fall spawn's";
    EXPECT_EQ(CountAt<LineStripObject>(p), 1u);
    EXPECT_GE(CountAt<LineParticleObject>(p), 1u);
    EXPECT_EQ(Live<GlassClashEffect>().size(), 2u) << "the test's and the glass spawn's";
    EXPECT_EQ(CountAt<StencilLight>(p), 1u);
    // The spawns: the flash at (0, 0, 1), both explosions' lights above the
    // point, and the clay splash.
    EXPECT_EQ(CountAt<StencilLight>({0.0f, 0.0f, 1.0f, 1.0f}), 1u);
    EXPECT_EQ(CountAt<PointLight>({0.0f, 4.0f, 10.0f, 1.0f}), 2u);
    EXPECT_EQ(Live<ClaySplashEffect>().size(), 1u);
    // Fire, smoke, the explosions' balls and columns, blood, dust and dirt.
    EXPECT_GE(Live<ParticleObject>().size(), 30u);
}

TEST_F(ParticleTestCommandTest, WithoutTheEffectUtilityOnlyTheObjectsAreMade) {
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    // Has to exist before the command runs, or the message would go by uncaptured.
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"particle_test"));
    EXPECT_TRUE(trace.Contains("particle_test: no effect utility"));
    Steps(1);
    // One instead of two: the flash spawn's light is absent.
    EXPECT_EQ(Live<StencilLight>().size(), 1u);
    EXPECT_EQ(Live<LineStripObject>().size(), 1u);
    EXPECT_TRUE(Live<PointLight>().empty());
}

}  // namespace particle_test_command_test
