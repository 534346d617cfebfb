/*
 * Exercises a hit volume of two spheres in a physics world: which phantom enters the world, when
 * the box and the element phantoms move, and which query layers meet it. The tests write element
 * matrices, call Update to refit the enclosing box, and see the element phantoms move later, at
 * RefreshElements or at a query that needs them. A second path writes staged matrices and boxes
 * first and makes them visible in one commit. All tests share the volume that SetUp fills, so the
 * box starts out spanning x -0.5 to 10.5.
 */
#include "animation_physics/physics/HitVolume.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/animation_physics/physics/HitQueryFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace hittest;

// The translation sits in the fourth row, m[3][0] to m[3][2]; the rest stays identity, so
// placements made here neither turn nor scale a shape.
tpk::mt::Matrix At(float x, float y, float z) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A volume in layer 5 (hit volumes of ragdolls) with two spheres of radius
// 0.5, at x 0 and at x 10.
class HitVolumeTest : public HitQueryFixture {
protected:
    void SetUp() override {
        HitQueryFixture::SetUp();
        m_owner = MakeTarget(1);
        m_volume.Initialize(&TheWorld(), 5, &m_ids, m_owner);
        m_sphere = CreateSphereShape(0.5f);
        m_volume.AddShape(m_sphere.Get(), At(0, 0, 0), &m_ids, m_owner);
        m_volume.AddShape(m_sphere.Get(), At(10, 0, 0), &m_ids, m_owner);
        // Update fits the box to these matrices, so both are set before the first call.
        m_volume.GetElement(0).matrix = At(0, 0, 0);
        m_volume.GetElement(1).matrix = At(10, 0, 0);
        m_volume.Update();
    }
    void TearDown() override {
        // The volume was given the address of the fixture's world, so it is cleared before the
        // base class tears down.
        m_volume.Clear();
        HitQueryFixture::TearDown();
    }

    // Sweeps a thin box along the x axis from -20 to 20, straight through both spheres, and counts
    // what a query with this filter word collects. With nothing else in the world the answer is 1
    // when the layers meet and 0 when they do not.
    size_t Candidates(uint32_t word) {
        hit_query::TargetCollector collector;
        collector.filterWord = word;
        hit_query::CastAabb(collector, {-20, 0, 0, 1}, {20, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 0});
        return collector.hits.size();
    }

    Target* m_owner = nullptr;
    int32_t m_ids = 100;
    Ref<Shape> m_sphere;
    HitVolume m_volume;
};

TEST_F(HitVolumeTest, OnlyTheBoxPhantomEntersTheWorldAndCarriesTheVolume) {
    AabbPhantom* box = m_volume.GetBoxPhantom();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetWorld(), &TheWorld());
    // The two element phantoms stay outside the world; the one box stands in for them in the broad
    // query.
    EXPECT_EQ(TheWorld().GetPhantoms().size(), 1u);
    EXPECT_EQ(HitVolume::Of(*box), &m_volume);
    // Part indices are drawn from m_ids in order of creation: the box takes 100, the elements 101
    // and 102, and the counter is left at 103.
    EXPECT_EQ(box->GetProperty(xgs::havok::kPropertyPartIndex), 100u);
    EXPECT_EQ(m_volume.GetElement(1).phantom->GetProperty(xgs::havok::kPropertyPartIndex), 102u);
    EXPECT_EQ(m_ids, 103);
    EXPECT_EQ(m_volume.GetElement(0).phantom->GetWorld(), nullptr);
    // The box encloses both spheres: 0 - 0.5 on the left and 10 + 0.5 on the right.
    EXPECT_FLOAT_EQ(box->GetPhantomAabb().min.x, -0.5f);
    EXPECT_FLOAT_EQ(box->GetPhantomAabb().max.x, 10.5f);
    // Layer 5 is found by queries of layer 10, not of layer 11.
    EXPECT_EQ(Candidates(10), 1u);
    EXPECT_EQ(Candidates(11), 0u);
}

TEST_F(HitVolumeTest, AVolumeWithNoEnabledElementIsInvisible) {
    m_volume.GetElement(0).enabled = false;
    m_volume.GetElement(1).enabled = false;
    m_volume.Update();
    // An Update that finds no enabled element takes the box out of the world, and a later one that
    // finds some puts it back.
    EXPECT_EQ(m_volume.GetBoxPhantom()->GetWorld(), nullptr);
    EXPECT_EQ(Candidates(10), 0u);
    m_volume.GetElement(1).enabled = true;
    m_volume.Update();
    EXPECT_EQ(Candidates(10), 1u);
    // Element 0 is still off and adds nothing to the box, so the left edge is 10 - 0.5.
    EXPECT_FLOAT_EQ(m_volume.GetBoxPhantom()->GetPhantomAabb().min.x, 9.5f);
}

TEST_F(HitVolumeTest, AMatrixThatIsNotANumberGivesTheUnitBoxAndMovesNothing) {
    // Places the element phantoms while the matrices are still good, so the checks at the end can
    // tell a kept position from one that was not set yet.
    m_volume.RefreshElements();
    testsupport::TraceCapture trace;
    m_volume.GetElement(1).matrix.m[3][1] = std::nanf("");
    m_volume.Update();
    EXPECT_TRUE(trace.Contains("HitVolume::Update( error aabb. )"));
    const Aabb& box = m_volume.GetBoxPhantom()->GetPhantomAabb();
    // The unit box replaces the whole fit, not just the bad element's share: element 0 alone would
    // have given -0.5 here.
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_EQ(box.max.y, 1.0f);
    // The failed Update must not leave work behind for this refresh, or the not-a-number would
    // reach the phantom's transform.
    m_volume.RefreshElements();
    const Vector4 p = m_volume.GetElement(1).phantom->GetTransform().translation;
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

TEST_F(HitVolumeTest, ElementsMoveOncePerUpdateWhenAQueryNeedsThem) {
    m_volume.RefreshElements();
    m_volume.GetElement(0).matrix = At(0, 3, 0);
    m_volume.Update();
    // Update has refitted the box but only marks the elements as due; their phantoms still stand
    // where the last refresh put them.
    EXPECT_TRUE(m_volume.IsDirty());
    EXPECT_FLOAT_EQ(m_volume.GetElement(0).phantom->GetTransform().translation.y, 0.0f);
    // A query refreshes the shapes before it tests them.
    hit_query::Candidates candidates = {m_volume.GetBoxPhantom()};
    ClosestRayHitCollector ray;
    // The ray drops 18 units from y 9 to y -9 at x 0. Element 0 now tops out at 3 + 0.5, so the
    // hit comes after 5.5 of 18; a stale phantom at y 0 would give 8.5 of 18. The hit names the
    // element's phantom, not the box that stood in the candidate list.
    hit_query::CastRayAgainstList({{0, 9, 0, 1}, {0, -9, 0, 1}, 10}, candidates, ray);
    ASSERT_TRUE(ray.HasHit());
    EXPECT_EQ(ray.GetHit().object, m_volume.GetElement(0).phantom.Get());
    EXPECT_NEAR(ray.GetHit().fraction, (9.0f - 3.5f) / 18.0f, 1e-4f);
    EXPECT_FALSE(m_volume.IsDirty());
    // Without another Update a changed matrix waits.
    m_volume.GetElement(0).matrix = At(0, 6, 0);
    // The volume is not dirty, so this refresh does nothing and the phantom stays at y 3.
    m_volume.RefreshElements();
    EXPECT_FLOAT_EQ(m_volume.GetElement(0).phantom->GetTransform().translation.y, 3.0f);
}

// A placement staged (as a worker does) leaves the elements and the box as
// they were until the commit; an element switched on or off in between is
// counted by the commit as it stands then.
TEST_F(HitVolumeTest, AStagedPlacementShowsOnlyFromItsCommit) {
    struct Case {
        const char* name;
        bool secondEnabledAtCommit;
        float minX, maxX;  // the box after the commit
    };
    for (const Case& c : {Case{"both stay on", true, 1.5f, 12.5f}, Case{"the second goes off", false, 1.5f, 2.5f}}) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same volume, so each starts by undoing the switch and the
        // placements of the one before.
        m_volume.GetElement(1).enabled = true;
        m_volume.GetElement(0).matrix = At(0, 0, 0);
        m_volume.GetElement(1).matrix = At(10, 0, 0);
        m_volume.Update();
        m_volume.StagedMatrix(0) = At(2, 0, 0);
        m_volume.StagedMatrix(1) = At(12, 0, 0);
        m_volume.StageBoxes();
        EXPECT_FLOAT_EQ(m_volume.GetElement(0).matrix.m[3][0], 0.0f);
        EXPECT_FLOAT_EQ(m_volume.GetElement(0).worldBox.centre.x, 0.0f);
        EXPECT_FLOAT_EQ(m_volume.GetBoxPhantom()->GetPhantomAabb().min.x, -0.5f);
        // Switched after the boxes were staged, so the commit has to skip the element when it
        // joins them: the right edge is 2 + 0.5 instead of 12 + 0.5.
        m_volume.GetElement(1).enabled = c.secondEnabledAtCommit;
        m_volume.CommitStaged();
        EXPECT_FLOAT_EQ(m_volume.GetElement(0).matrix.m[3][0], 2.0f);
        // A disabled element still takes its staged matrix; it is just left out of the box.
        EXPECT_FLOAT_EQ(m_volume.GetElement(1).matrix.m[3][0], 12.0f);
        EXPECT_FLOAT_EQ(m_volume.GetElement(0).worldBox.centre.x, 2.0f);
        EXPECT_FLOAT_EQ(m_volume.GetBoxPhantom()->GetPhantomAabb().min.x, c.minX);
        EXPECT_FLOAT_EQ(m_volume.GetBoxPhantom()->GetPhantomAabb().max.x, c.maxX);
        EXPECT_TRUE(m_volume.IsDirty());
    }
    // A dropped placement is not committed: the commit is an Update.
    m_volume.GetElement(1).enabled = true;
    m_volume.StagedMatrix(0) = At(5, 0, 0);
    m_volume.StageBoxes();
    m_volume.DropStaged();
    // With nothing staged the commit refits from the live matrices, x 2 and x 12. The right edge
    // returns to 12.5 because element 1 is on again, which shows that the Update did run.
    m_volume.CommitStaged();
    EXPECT_FLOAT_EQ(m_volume.GetElement(0).matrix.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(m_volume.GetBoxPhantom()->GetPhantomAabb().max.x, 12.5f);
}

TEST_F(HitVolumeTest, TheFixedLayerChangesThePhantomsButNotLaterElements) {
    m_volume.SetFixedLayer();
    // The low five bits of the filter info hold the layer.
    EXPECT_EQ(m_volume.GetBoxPhantom()->GetCollisionFilterInfo() & 0x1Fu, HitVolume::kFixedLayer);
    EXPECT_EQ(m_volume.GetElement(0).phantom->GetCollisionFilterInfo() & 0x1Fu, HitVolume::kFixedLayer);
    // The volume's own filter word keeps layer 5, and elements added later take theirs from it.
    EXPECT_EQ(m_volume.GetFilterWord(), 5u);
    const int32_t added = m_volume.AddShape(m_sphere.Get(), At(5, 0, 0), &m_ids, m_owner);
    EXPECT_EQ(m_volume.GetElement(static_cast<size_t>(added)).phantom->GetCollisionFilterInfo(), 5u);
    // Layer 13 is met by layer 11 queries now, and no more by layer 10.
    EXPECT_EQ(Candidates(11), 1u);
    EXPECT_EQ(Candidates(10), 0u);
}

TEST_F(HitVolumeTest, SweptBoxesPickTheElementsOnTheirWay) {
    RigidBody* wall = AddSphere(nullptr, 5.0f, 0.0f, 0.0f);  // layer 7
    const hit_query::Candidates broad = {m_volume.GetBoxPhantom(), wall};
    struct Case {
        const char* name;
        tpk::mt::Vector from, to, halfExtents;
        uint32_t word;
        std::vector<const WorldObject*> expected;
    };
    // Heights decide the middle cases: the sweep runs at y 2 and the spheres end at 0.5. A half
    // extent of 0.1 reaches down to 1.9 and misses, one of 1.6 reaches down to 0.4 and touches
    // both. The wall is passed on as it is, even in the first case, where the sweep starts at x 8
    // and the wall's centre is at 5.
    const Case kCases[] = {
        {"a thin box past element 1 only", {8, 0, 0, 1}, {12, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 0}, 10,
         {m_volume.GetElement(1).phantom.Get(), wall}},
        {"a box that misses both by height", {-1, 2, 0, 1}, {11, 2, 0, 1}, {0.1f, 0.1f, 0.1f, 0}, 10, {wall}},
        {"widened enough to reach them", {-1, 2, 0, 1}, {11, 2, 0, 1}, {1.6f, 1.6f, 1.6f, 0}, 10,
         {m_volume.GetElement(0).phantom.Get(), m_volume.GetElement(1).phantom.Get(), wall}},
        {"layer 11 meets neither layer 5 nor layer 7", {8, 0, 0, 1}, {12, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 0}, 11, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        hit_query::Candidates out;
        hit_query::SelectSweptBoxCandidates(out, broad, c.from, c.to, c.halfExtents, c.word);
        // Order counts too: the volume's elements come out in their own order, at the place its
        // box had in the broad list.
        EXPECT_EQ(std::vector<const WorldObject*>(out.begin(), out.end()), c.expected);
    }
}

}  // namespace
