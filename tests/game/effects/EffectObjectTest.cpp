// The effect objects in a stepped scene: the limiter's admission and
// give-back, the three creation functions, the renders' occlusion objects
// and the objects' removal once empty.
#include <gtest/gtest.h>

#include "animation_physics/visibility/System.h"
#include "framework/scene/System.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"
#include "tests/support/TestSupport.h"

namespace effect_object_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Steps the scene by hand, without a graphics device, and checks after each test that the
// limiter's counters are back at zero.
class EffectObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The visibility system comes up before the scene and goes down after it, because the
        // renders of the scene's objects hold occlusion objects that belong to it.
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
    }
    void TearDown() override {
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
        // The counters are static and outlast the scene. Once every object has been destroyed they
        // must all be zero, so this catches a cost that was not given back in any test here,
        // before it could use up the next test's cap.
        for (int32_t g = 0; g < EffectLimitterBase::kGroupCount; ++g) EXPECT_EQ(EffectLimitterBase::Counter(g), 0u);
    }
    // A continuous particle record of capacity 61 (life 60, one a step).
    static void Continuous(ParticleObject::InitParam& p, uint32_t limitMax) {
        p.m_emit_continuously = true;
        p.m_limit_max = limitMax;
    }
    static Matrix Placed(float x, float y, float z) {
        Matrix m = tpk::mt::kIdentityMatrix;
        m.SetRow(3, {x, y, z, 1.0f});
        return m;
    }

    xgs::game::System* m_scene = nullptr;
};

TEST_F(EffectObjectTest, OverTheCapNothingIsMadeAndDestructionGivesBackExactlyTheCost) {
    ParticleObject::InitParam first;
    Continuous(first, 100);
    ParticleObject* a = CreateParticleObject(*m_scene, nullptr, first);
    ASSERT_NE(a, nullptr);
    // The record leaves its group at the default, which is group 1, so all the costs in this test
    // meet in the same counter.
    EXPECT_EQ(EffectLimitterBase::Counter(1), 61u);
    EXPECT_EQ(a->Cost(), 61u);

    ParticleObject::InitParam second;
    Continuous(second, 100);
    EXPECT_EQ(CreateParticleObject(*m_scene, nullptr, second), nullptr) << "61 + 61 > 100";
    // A refused creation must not leave part of its cost behind: the counter still shows just the
    // first object's 61.
    EXPECT_EQ(EffectLimitterBase::Counter(1), 61u);

    // Line particles count in the same table; a cap of exactly the sum admits.
    LineParticleObject::InitParam line;
    line.m_initial_count = 39;
    line.m_limit_max = 100;
    LineParticleObject* b = CreateLineParticleObject(*m_scene, nullptr, line);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(EffectLimitterBase::Counter(1), 100u);

    a->Remove();
    // Remove() marks the object and the scene destroys it while stepping, so the counter is read
    // after the steps. What remains is 100 - 61 = 39, the share of the line particles.
    m_scene->Step(1);
    m_scene->Step(1);
    EXPECT_EQ(EffectLimitterBase::Counter(1), 39u);
}

TEST_F(EffectObjectTest, GroupsOutsideOneToFourAndGroupZeroAreNotCounted) {
    struct Case {
        const char* name;
        int32_t group;
        // Group 0 is the silent way to opt out of counting. A group outside the table is also made
        // uncounted, but leaves a trace; in both cases the object reports group 0 and cost 0.
        bool traced;
    };
    const Case kCases[] = {{"group 0", 0, false}, {"group 5", 5, true}, {"group -1", -1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        ParticleObject::InitParam p;
        p.m_initial_count = 10;
        p.m_limit_group = c.group;
        // The count of 10 is far above this cap, so the creation succeeding proves that the cap is
        // not applied.
        p.m_limit_max = 1;  // would refuse a counted object
        ParticleObject* object = CreateParticleObject(*m_scene, nullptr, p);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Group(), 0);
        EXPECT_EQ(object->Cost(), 0u);
        EXPECT_EQ(trace.Contains("not counted"), c.traced);
        for (int32_t g = 0; g < EffectLimitterBase::kGroupCount; ++g) EXPECT_EQ(EffectLimitterBase::Counter(g), 0u);
    }
}

TEST_F(EffectObjectTest, RendersAreTranslucentNeverOccludersAndShownOnlyWhileTheRingHoldsRecords) {
    struct Case {
        const char* name;
        int32_t count;
        float renderCost;
    };
    // The two counts sit on either side of the limit at which the render cost handed to the
    // occlusion library changes from 0 to 1.
    const Case kCases[] = {{"63 slots", 63, 0.0f}, {"64 slots", 64, 1.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ParticleObject::InitParam p;
        p.m_initial_count = c.count;
        // A life of exactly 2 puts the stages on separate steps: alive after the first, dead after
        // the second, retired with the object marked after the third.
        p.m_life_min = p.m_life_max = 2;
        ParticleObject* object = CreateParticleObject(*m_scene, nullptr, p);
        ASSERT_NE(object, nullptr);
        ParticleRender& render = object->Render();
        pal::occlusion::Object* library = render.Library();
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(render.Bitmask(), 0x20000000u);
        EXPECT_EQ(library->GetBitmask(), 0x20000000u);
        EXPECT_EQ(library->GetRenderCost(), c.renderCost);
        EXPECT_FALSE(library->Get(pal::occlusion::kOccluder));
        EXPECT_FALSE(library->Get(pal::occlusion::kEnabled)) << "disabled until its first frame";
        // The occlusion object has to be in the scene's own cell, even though the object was
        // created without a matrix.
        EXPECT_EQ(library->GetCell(), m_scene->GetCell()->library);
        m_scene->Step(1);  // shown at the frame; its particles age
        EXPECT_TRUE(library->Get(pal::occlusion::kEnabled));
        EXPECT_TRUE(render.Visible());
        EXPECT_FALSE(object->IsRemoving());
        m_scene->Step(1);  // the particles die
        m_scene->Step(1);  // and are retired: the object goes
        EXPECT_TRUE(object->IsRemoving());
        // Lets the scene finish with the removed object before the next case; object, render and
        // library are not used after this step.
        m_scene->Step(1);
    }
}

TEST_F(EffectObjectTest, ContinuousObjectsStayWhileEmptyAndOthersGoWhenEmpty) {
    ParticleObject::InitParam p;
    p.m_emit_continuously = true;
    // With a burst of one particle of life 1 and no later emission, the ring runs empty within the
    // steps below. Just the continuous flag then separates this object from one that removes
    // itself.
    p.m_emit_count = 0;  // emits nothing after its burst, yet keeps living
    p.m_initial_count = 1;
    p.m_life_min = p.m_life_max = 1;
    ParticleObject* continuous = CreateParticleObject(*m_scene, nullptr, p);
    LineStripObject::InitParam s;
    s.m_initial_count = 2;
    // The strip's record takes the count itself, where the particle record takes a pointer to it,
    // as the creation test below shows.
    s.m_burst_count = 2;
    s.m_life_min = s.m_life_max = 1;
    LineStripObject* strip = CreateLineStripObject(*m_scene, nullptr, s);
    ASSERT_NE(continuous, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetCore().RingCount(), 2u) << "the burst count is held by value";
    // The strip removes itself during the three steps. Holding a handle keeps it from being
    // destroyed, so that IsRemoving() can still be read afterwards.
    const xgs::game::SceneObjectHandle keep = strip->LockSelf();
    for (int i = 0; i < 3; ++i) m_scene->Step(1);
    EXPECT_FALSE(continuous->IsRemoving());
    EXPECT_TRUE(strip->IsRemoving());
    // The 1 is the cost of the continuous object alone; the strip adds nothing, although its ring
    // held two records.
    EXPECT_EQ(EffectLimitterBase::Counter(1), 1u) << "strips are not counted";
}

TEST_F(EffectObjectTest, CreationPlacesParticlesAndStripsAtTheMatrixLineParticlesAtTheIdentity) {
    const Matrix world = Placed(5.0f, 6.0f, 7.0f);
    ParticleObject::InitParam p;
    p.m_initial_count = 1;
    LineParticleObject::InitParam l;
    l.m_initial_count = 1;
    LineStripObject::InitParam s;
    s.m_initial_count = 1;
    s.m_burst_count = 1;
    ParticleObject* particle = CreateParticleObject(*m_scene, &world, p);
    LineParticleObject* line = CreateLineParticleObject(*m_scene, &world, l);
    LineStripObject* strip = CreateLineStripObject(*m_scene, &world, s);
    ASSERT_TRUE(particle && line && strip);
    EXPECT_EQ(particle->GetWorld().m[3][0], 5.0f);
    EXPECT_EQ(strip->GetWorld().m[3][1], 6.0f);
    // The matrix passed in has z 7, but the line object's world stays at 0. A caller who wants
    // line particles elsewhere cannot rely on the matrix to place the object.
    EXPECT_EQ(line->GetWorld().m[3][2], 0.0f);
    // The render keeps a world matrix of its own, which must agree with the object's for the
    // particles to be drawn in the right place.
    EXPECT_EQ(particle->Render().World().m[3][0], 5.0f);
    EXPECT_EQ(particle->GetCore().RingCount(), 1u);
    EXPECT_EQ(line->GetCore().RingCount(), 1u);
    EXPECT_EQ(strip->GetCore().RingCount(), 1u);
    // The burst pointers stand in for the record's own fields.
    const Vector elsewhere{9.0f, 0.0f, 0.0f, 1.0f};
    // The record stores the addresses of this count and of the position above, so both variables
    // have to stay alive until the creation call has read them.
    const int32_t three = 3;
    ParticleObject::InitParam q;
    q.m_initial_count = 3;
    q.m_burst_position = &elsewhere;
    q.m_burst_count = &three;
    ParticleObject* pointed = CreateParticleObject(*m_scene, nullptr, q);
    ASSERT_NE(pointed, nullptr);
    ASSERT_EQ(pointed->GetCore().RingCount(), 3u);
    // No matrix is passed here, so the 9 can only have come from the burst position pointer.
    EXPECT_EQ(pointed->GetCore().Ring().At(0).draw.position[0], 9.0f);
}

}  // namespace effect_object_test
