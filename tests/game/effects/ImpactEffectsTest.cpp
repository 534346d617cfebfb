// The impact effect objects in a stepped scene with a physics world: the
// clay splash's bursts, box and end; the glass clash's bursts, cap, shard
// life and a shard that strikes a fixed box of the physics kit; the leaf
// fall's texture quarters, strip and fade; the booster's control values and
// the node it follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/visibility/System.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/Booster.h"
#include "game/effects/EffectCreation.h"
#include "game/effects/ImpactEffects.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"

namespace impact_effects_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Runs impact effects and a booster step by step in a scene that has a physics world, and checks
// their particles, lives and ends. The set-up builds the visibility system, the physics holder and
// the scene in that order, and the tear-down takes them apart with the scene first, then the
// physics, then visibility. Helpers make glass effects, add a floor for a shard to hit and count
// the steps until an object removes itself. Removal takes effect through further steps, so tests
// step again before they count what is left or start another case. A tear-down also expects the
// limit counters to be back at zero, which catches an effect that never gave up its place.
class ImpactEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->SetPhysicsWorld(&m_holder);
        m_scene->BeginScene();
        // Effects draw lives and shards from this shared generator; a fixed seed gives the same
        // draws on repeated runs of a test.
        xgs::GlobalRandomSeed() = 0x1234567u;
    }
    void TearDown() override {
        m_scene->EndScene();
        // The fixture holds its own reference to the floor body and gives it up before the physics
        // world that contains the body is destroyed.
        m_floor.Release();
        xgs::game::System::DestroyInstance();
        m_holder.Destroy();
        // The holder is a member of the fixture, so the static pointer to it must be cleared
        // before the fixture goes away.
        xgs::game::PhysicsWorld::SetScene(nullptr);
        xgs::umbra::System::DestroyInstance();
        // This comes last because effects give back their place when they are destroyed, and the
        // scene has to be gone for that.
        for (int32_t g = 0; g < EffectLimitterBase::kGroupCount; ++g) EXPECT_EQ(EffectLimitterBase::Counter(g), 0u);
    }

    pal::physics::World& TheWorld() { return *m_holder.GetWorld(); }

    // A fixed box of the physics kit whose top face lies at y = top.
    void AddFloor(float top) {
        // The sizes are half extents, so the box is one unit high and its centre belongs half a
        // unit below the top: a top at y = -2 puts the centre at -2.5.
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({50.0f, 0.5f, 50.0f, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_position[1] = top - 0.5f;
        m_floor = pal::physics::RigidBody::Create(info);
        TheWorld().AddEntity(m_floor.Get());
    }

    // The result is null when the group's limit is reached, which the limit test relies on.
    GlassClashEffect* Glass(float size, int32_t detail, const Vector& normal = {0.0f, 1.0f, 0.0f, 0.0f}) {
        GlassClashEffect::InitParam p;
        p.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
        p.m_normal = normal;
        p.m_size = size;
        p.m_detail = detail;
        return m_scene->CreateGlassClashEffect(p);
    }
    // A glass effect with (or without) its large shard: the global
    // generator decides, so glass is made until one has it.
    GlassClashEffect* GlassWithShard(bool shard, const Vector& normal = {0.0f, 1.0f, 0.0f, 0.0f}) {
        // Rejected effects are marked for removal but no step runs here, so they still hold their
        // places in the limit group. Fifty attempts stay below its hundred places; a much higher
        // number could run into refusals.
        for (int attempt = 0; attempt < 50; ++attempt) {
            GlassClashEffect* glass = Glass(1.0f, 1, normal);
            if (glass && glass->HasShard() == shard) return glass;
            if (glass) glass->Remove();
        }
        // Fifty draws without a match give null, and callers assert against it.
        return nullptr;
    }
    // Steps until the object removes itself; the number of steps taken.
    int StepsToRemoval(xgs::game::SceneObject* object, int limit = 400) {
        // The handle is held through the loop because the object is still asked whether it is
        // being removed after the step in which it may have removed itself.
        const xgs::game::SceneObjectHandle keep = object->LockSelf();
        int steps = 0;
        // An object that never ends makes this return the limit, so the caller's comparison fails
        // instead of the test hanging.
        while (!object->IsRemoving() && steps < limit) {
            m_scene->Step(1);
            ++steps;
        }
        return steps;
    }

    xgs::game::PhysicsWorld m_holder;
    xgs::game::System* m_scene = nullptr;
    pal::physics::Ref<pal::physics::RigidBody> m_floor;
};

ClaySplashEffect::InitParam Clay(int32_t detail) {
    ClaySplashEffect::InitParam p;
    p.m_position = {1.0f, 2.0f, 3.0f, 1.0f};
    // The normal is two units long, so the splash is handed a direction that is not normalised.
    p.m_normal = {0.0f, 2.0f, 0.0f, 0.0f};
    p.m_incoming = {0.0f, -1.0f, 0.0f, 0.0f};
    p.m_size = 1.0f;
    p.m_detail = detail;
    return p;
}

// Compares the lower and upper faces on the three axes, with a slack of 1e-4 for rounding. An
// inner box of centre 0.5 and half extent 0.5 fits an outer one of centre 0 and half extent 1,
// since both end at 1; a half extent of 0.6 ends at 1.1 and does not.
bool Encloses(const tpk::mt::Box& outer, const tpk::mt::Box& inner) {
    const float oc[3] = {outer.centre.x, outer.centre.y, outer.centre.z};
    const float oe[3] = {outer.extent.x, outer.extent.y, outer.extent.z};
    const float ic[3] = {inner.centre.x, inner.centre.y, inner.centre.z};
    const float ie[3] = {inner.extent.x, inner.extent.y, inner.extent.z};
    for (int i = 0; i < 3; ++i) {
        if (ic[i] - ie[i] < oc[i] - oe[i] - 1e-4f || ic[i] + ie[i] > oc[i] + oe[i] + 1e-4f) return false;
    }
    return true;
}

TEST_F(ImpactEffectsTest, DetailDividesTheClayAndGlassBursts) {
    struct Case {
        const char* name;
        int32_t detail;
        uint64_t dust, clods, shards;
    };
    // The full counts 7, 8 and 5 are divided in whole numbers: detail 2 gives 3, 4 and 2, and
    // detail 6 leaves a single dust particle and clod and no shard. A detail of 0 has to be raised
    // to 1, as it is a divisor.
    const Case kCases[] = {{"full detail", 1, 7, 8, 5}, {"detail 2", 2, 3, 4, 2}, {"detail 6", 6, 1, 1, 0},
                           {"detail 0 counts as 1", 0, 7, 8, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ClaySplashEffect::InitParam p = Clay(c.detail);
        ClaySplashEffect* clay = CreateClaySplashEffect<ClaySplashEffect>(*m_scene, p);
        ASSERT_NE(clay, nullptr);
        EXPECT_EQ(clay->Dust().RingCount(), c.dust);
        EXPECT_EQ(clay->Clods().RingCount(), c.clods);
        GlassClashEffect* glass = Glass(1.0f, c.detail);
        ASSERT_NE(glass, nullptr);
        EXPECT_EQ(glass->BurstA().RingCount(), c.shards);
        EXPECT_EQ(glass->BurstB().RingCount(), c.shards);
        clay->Remove();
        glass->Remove();
        // The step lets both removals take effect before the next case creates its pair.
        m_scene->Step(1);
    }
}

TEST_F(ImpactEffectsTest, ImpactEffectsAreTranslucentFreeNonOccludingObjectsOfTheCurrentCell) {
    ClaySplashEffect::InitParam p = Clay(1);
    ClaySplashEffect* clay = CreateClaySplashEffect<ClaySplashEffect>(*m_scene, p);
    LeafFallEffect::InitParam l;
    l.m_leaf_count = 3;
    LeafFallEffect* leaves = m_scene->CreateLeafFallEffect(l);
    ASSERT_TRUE(clay && leaves);
    // The three effects have different types, so the casts to their common base let one loop check
    // them.
    for (xgs::umbra::Object* object : {static_cast<xgs::umbra::Object*>(clay),
                                       static_cast<xgs::umbra::Object*>(Glass(1.0f, 1)),
                                       static_cast<xgs::umbra::Object*>(leaves)}) {
        pal::occlusion::Object* library = object->Library();
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(object->Bitmask(), 0x20000000u);
        EXPECT_EQ(library->GetRenderCost(), 0.0f);
        EXPECT_FALSE(library->Get(pal::occlusion::kOccluder));
        // No cell was named in the parameters above, so the effects must have taken the scene's
        // current one.
        EXPECT_EQ(library->GetCell(), m_scene->GetCell()->library);
    }
}

TEST_F(ImpactEffectsTest, AClaySplashKeepsItsBoxAroundClodsThatOutliveTheDustAndEndsWhenBothAreEmpty) {
    // Lives are drawn: splashes are made until one's clods outlive its dust.
    bool seen = false;
    for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
        ClaySplashEffect::InitParam p = Clay(1);
        ClaySplashEffect* clay = CreateClaySplashEffect<ClaySplashEffect>(*m_scene, p);
        ASSERT_NE(clay, nullptr);
        const xgs::game::SceneObjectHandle keep = clay->LockSelf();
        int steps = 0;
        // The bound of 100 steps ends the wait if the dust never dies.
        while (clay->Dust().RingCount() > 0 && steps < 100) {
            m_scene->Step(1);
            ++steps;
        }
        // Clods that died with the dust or before it cannot show what is tested. This splash is
        // run to its end and cleared away, and another one is drawn.
        if (clay->Clods().RingCount() == 0) {
            StepsToRemoval(clay);
            m_scene->Step(1);
            continue;
        }
        seen = true;
        ASSERT_FALSE(clay->IsRemoving()) << "the clods still fly";
        // The step's box holds the bounds its frame measured.
        m_scene->Step(1);
        const tpk::mt::Box clods{clay->Clods().Bounds().Center(), clay->Clods().Bounds().HalfExtent()};
        EXPECT_TRUE(Encloses(clay->Box(), clods));
        // The step count goes on from the dust loop, so 200 bounds the splash's life as a whole.
        while (!clay->IsRemoving() && steps < 200) {
            EXPECT_GT(clay->Clods().RingCount(), 0u) << "alive only while an emitter holds particles";
            m_scene->Step(1);
            ++steps;
        }
        EXPECT_TRUE(clay->IsRemoving());
        EXPECT_EQ(clay->Clods().RingCount(), 0u);
        EXPECT_EQ(clay->Dust().RingCount(), 0u);
    }
    // Without this the test would pass having checked nothing if twenty splashes in a row did not
    // fit.
    EXPECT_TRUE(seen);
}

TEST_F(ImpactEffectsTest, AGlassShardThatHitsNothingLivesFiftyTwoSteps) {
    for (bool shard : {true, false}) {
        SCOPED_TRACE(shard ? "with a shard" : "without a shard");
        GlassClashEffect* glass = GlassWithShard(shard);
        ASSERT_NE(glass, nullptr);
        EXPECT_EQ(glass->ShardLife(), 50u);
        // An effect made without a shard counts as shattered from the start, yet its phantom is in
        // the world like the other's.
        EXPECT_EQ(glass->Shattered(), !shard);
        EXPECT_NE(glass->Phantom()->GetWorld(), nullptr) << "the phantom sweeps the shard's steps";
        // The life is 50, but removal comes in step 52: the count has to pass 50, which happens
        // two steps later, with or without a shard.
        EXPECT_EQ(StepsToRemoval(glass), 52);
        EXPECT_EQ(glass->Shatter().RingCount(), 0u);
        // Lets the removed effect go, so that the second pass starts fresh and the phantom list
        // can be empty after the loop.
        m_scene->Step(1);
    }
    EXPECT_TRUE(TheWorld().GetPhantoms().empty()) << "the phantom leaves the world with its effect";
}

TEST_F(ImpactEffectsTest, AShardThatStrikesTheFloorInItsTenthStepBurstsThereAndDoublesItsLife) {
    // Struck from below: the shard falls away from the pane, faster each step.
    GlassClashEffect* glass = GlassWithShard(true, {0.0f, -1.0f, 0.0f, 0.0f});
    ASSERT_NE(glass, nullptr);
    // The start values are copied before any step, because the flight is worked out ahead in order
    // to place the floor in its way.
    Vector p = glass->ShardPosition();
    Vector v = glass->ShardVelocity();
    ASSERT_LT(v.y, 0.0f);
    // Nine rounds repeat the shard's own motion: it moves by the current velocity first and
    // gravity changes that velocity afterwards. Swapping the two would place the floor wrongly.
    // Afterwards p is where the tenth step starts and v is what it moves by.
    for (int step = 1; step < 10; ++step) {
        p = {p.x + v.x, p.y + v.y, p.z + v.z, 1.0f};
        v.y -= effects::kDebrisGravity;
    }
    // The floor's top halfway through the tenth step.
    const float top = p.y + v.y * 0.5f;
    AddFloor(top);
    const xgs::game::SceneObjectHandle keep = glass->LockSelf();
    // The floor lies below the path of the first nine steps, so a shatter in one of them would
    // mean that the sweep reaches too far or the motion differs.
    for (int step = 1; step < 10; ++step) {
        m_scene->Step(1);
        ASSERT_FALSE(glass->Shattered()) << "step " << step;
    }
    m_scene->Step(1);
    ASSERT_TRUE(glass->Shattered());
    EXPECT_EQ(glass->ShardLife(), 100u);
    // Asserted, because the first particle of the burst is read next.
    ASSERT_EQ(glass->Shatter().RingCount(), GlassClashEffect::kShatterCount);
    const ParticleRecord& first = glass->Shatter().Ring().At(0);
    // The floor was put half a step down, so the hit must also lie half a step along in x. A burst
    // at the start or end of the step would miss this.
    EXPECT_NEAR(first.draw.position[0], p.x + v.x * 0.5f, 1e-3f);
    EXPECT_NEAR(first.draw.position[1], top, 0.01f);
    EXPECT_GT(first.m_velocity.y, -1e-4f) << "the burst leaves about the floor's normal";
    EXPECT_EQ(glass->Phantom()->GetWorld(), nullptr) << "the phantom leaves the world at the shatter";
    // Steps 11 to 101 pass; the count passes 100 in the 102nd.
    EXPECT_EQ(StepsToRemoval(glass), 92);
}

TEST_F(ImpactEffectsTest, TheHundredAndFirstLiveGlassEffectIsRefusedUntilOneIsDestroyed) {
    std::vector<GlassClashEffect*> made;
    // The first hundred are collected before they are checked, so they are alive together when the
    // next one is asked for.
    for (int i = 0; i < 100; ++i) made.push_back(Glass(1.0f, 1));
    for (GlassClashEffect* glass : made) ASSERT_NE(glass, nullptr);
    EXPECT_EQ(EffectLimitterBase::Counter(GlassClashEffect::kLimitGroup), 100u);
    EXPECT_EQ(Glass(1.0f, 1), nullptr);
    // A refused creation must leave the counter as it was; counting it would shrink the limit for
    // good.
    EXPECT_EQ(EffectLimitterBase::Counter(GlassClashEffect::kLimitGroup), 100u);
    made[0]->Remove();
    // Marking the effect for removal does not free its place by itself. Two steps run before the
    // counter is expected to have dropped to 99.
    m_scene->Step(1);
    m_scene->Step(1);
    EXPECT_EQ(EffectLimitterBase::Counter(GlassClashEffect::kLimitGroup), 99u);
    EXPECT_NE(Glass(1.0f, 1), nullptr);
}

TEST_F(ImpactEffectsTest, LeavesTakeTheirQuarterOfTheTextureAndJoinOneStrip) {
    LeafFallEffect::InitParam p;
    p.m_leaf_count = 24;
    LeafFallEffect* leaves = m_scene->CreateLeafFallEffect(p);
    ASSERT_NE(leaves, nullptr);
    bool q0 = false, q3 = false;
    for (const LeafFallEffect::LeafRecord& leaf : leaves->Leaves()) {
        // Corner 0 and corner 1 share the left edge of the leaf's quarter; corner 1 has the lower
        // v and corner 0 lies half a texture further. Corner 2 gives the right edge, half a
        // texture along in u.
        const float u = leaf.corners[0].uv[0], v = leaf.corners[1].uv[1];
        EXPECT_FLOAT_EQ(leaf.corners[0].uv[1], v + 0.5f);
        EXPECT_FLOAT_EQ(leaf.corners[2].uv[0], u + 0.5f);
        if (u == 0.0f && v == 1.0f) q0 = true;   // u 0..0.5, v 1..1.5
        if (u == 0.5f && v == 0.5f) q3 = true;   // u 0.5..1, v 0.5..1
        EXPECT_TRUE((u == 0.0f || u == 0.5f) && (v == 1.0f || v == 0.5f));
    }
    EXPECT_TRUE(q0);
    EXPECT_TRUE(q3);
    // The strip is read only after a step, because it is built while the scene runs.
    m_scene->Step(1);
    const std::vector<LeafFallEffect::Vertex>& strip = leaves->Strip();
    // A leaf has four corners and a join between two leaves adds two more: 24 x 4 + 23 x 2 = 142,
    // the same as 6 x 24 - 2.
    ASSERT_EQ(strip.size(), 6u * 24u - 2u);
    // Between two leaves the last corner of one and the first of the next repeat.
    EXPECT_EQ(std::memcmp(&strip[4], &strip[3], sizeof(strip[0])), 0);
    // Repeated corners make triangles without area, which draw nothing, so separate leaves can
    // share one strip.
    EXPECT_EQ(std::memcmp(&strip[5], &strip[6], sizeof(strip[0])), 0);
}

TEST_F(ImpactEffectsTest, LeavesStayOpaqueForFiveSixthsOfTheirLifeAndNoLeavesMakeNoStrip) {
    struct Case {
        const char* name;
        uint32_t leaves;
        size_t strip;
    };
    // One leaf needs no join and has just its four corners. No leaves must give an empty strip,
    // where 6 x 0 - 2 would wrap around in unsigned numbers.
    const Case kCases[] = {{"one leaf", 1, 4}, {"no leaves", 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LeafFallEffect::InitParam p;
        p.m_leaf_count = c.leaves;
        p.m_life = 60;
        LeafFallEffect* leaves = m_scene->CreateLeafFallEffect(p);
        ASSERT_NE(leaves, nullptr);
        const xgs::game::SceneObjectHandle keep = leaves->LockSelf();
        // Each frame's colour is that of the steps before it.
        for (int step = 0; step < 51; ++step) m_scene->Step(1);
        EXPECT_EQ(leaves->Strip().size(), c.strip);
        // Five sixths of 60 is 50. The colour lags by one step, so after 51 steps it still shows
        // the fiftieth, the last opaque one, and the next step shows the start of the fade.
        EXPECT_FLOAT_EQ(leaves->Color().w, 1.0f) << "after 50 of 60 steps";
        m_scene->Step(1);
        EXPECT_LT(leaves->Color().w, 1.0f);
        EXPECT_EQ(StepsToRemoval(leaves) + 52, 62) << "its life + 2 steps";
    }
}

// A carrier whose node matrix the test moves.
class Carrier : public xgs::game::SceneObject {
public:
    struct InitParam : SceneObject::InitParamBase {};
    // Riders step inside their carrier's update.
    explicit Carrier(InitParam& param) : SceneObject(param) { EnableUpdates(UpdateFlags::Update); }
    Matrix node = tpk::mt::kIdentityMatrix;
};

// Adds a carrier to the impact fixture, since a booster is created for a carrier and follows a
// matrix that belongs to it.
class BoosterTest : public ImpactEffectsTest {
protected:
    // A second call replaces m_carrier, so a test that loops must end the old carrier while it
    // still has the pointer.
    Booster* MakeBooster() {
        Carrier::InitParam c;
        m_carrier = m_scene->CreateTyped<Carrier>(c);
        Booster::InitParam b;
        b.m_carrier = m_carrier;
        // The booster gets the address of the matrix, not a copy, so the tests can move the jet by
        // writing to the carrier's node.
        b.m_follow_matrix = &m_carrier->node;
        b.m_width = 2.0f;
        b.m_length = 10.0f;
        return m_scene->CreateBooster(&tpk::mt::kIdentityMatrix, b);
    }
    Carrier* m_carrier = nullptr;
};

TEST_F(BoosterTest, APulseAloneShrinksTheJetOverTenSteps) {
    Booster* booster = MakeBooster();
    ASSERT_NE(booster, nullptr);
    booster->m_pulse = 1.0f;
    // Larger than any speed expected here, so the first comparison passes and later ones compare
    // with the step before.
    float last = 1e9f;
    for (int step = 1; step <= 10; ++step) {
        m_scene->Step(1);
        const LineParticleEmitterCore::InitParam& p = booster->Render().GetCore().Param();
        ASSERT_TRUE(p.m_emit_continuously) << "step " << step;
        EXPECT_LT(p.m_speed_max, last);
        last = p.m_speed_max;
    }
    // The pulse starts at 1 and fits a loss of 0.1 a step: the tenth step still has 0.1, and 0.1 x
    // the length of 10 is a speed of 1.
    EXPECT_NEAR(last, 1.0f, 1e-4f) << "a pulse of 0.1 times the length";
    EXPECT_GT(booster->Render().GetCore().RingCount(), 0u);
    // In the eleventh step the pulse is used up and emission stops, while particles already in
    // flight live on.
    m_scene->Step(1);
    EXPECT_FALSE(booster->Render().GetCore().Param().m_emit_continuously);
    // Eight steps are more than the last particles need to die out.
    for (int step = 0; step < 8; ++step) m_scene->Step(1);
    EXPECT_EQ(booster->Render().GetCore().RingCount(), 0u) << "the last particles die within 6 steps";
    EXPECT_FALSE(booster->IsRemoving()) << "it never removes itself";
}

TEST_F(BoosterTest, LevelStepsDropTheLevelAndMinusOneKeepsIt) {
    struct Case {
        const char* name;
        int32_t steps;
        float levelAfterFive;
    };
    // The level holds while its steps last: five steps use up 3 but not 10. A count of -1 is not a
    // countdown and must still read -1 afterwards.
    const Case kCases[] = {{"-1 keeps", -1, 0.5f}, {"3 drops", 3, 0.0f}, {"10 not yet", 10, 0.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Booster* booster = MakeBooster();
        ASSERT_NE(booster, nullptr);
        // The booster is asked for its state after its carrier has ended it, so the handle is held
        // until the case is over.
        const xgs::game::SceneObjectHandle keep = booster->LockSelf();
        booster->m_level = 0.5f;
        booster->m_level_steps = c.steps;
        for (int step = 0; step < 5; ++step) m_scene->Step(1);
        EXPECT_EQ(booster->m_level, c.levelAfterFive);
        if (c.steps == -1) {
            EXPECT_EQ(booster->m_level_steps, -1);
        }
        m_carrier->Remove();
        m_scene->Step(1);
        EXPECT_TRUE(booster->IsRemoving()) << "it ends with its carrier";
        // One more step after the removal, before the next case makes a new carrier and booster.
        m_scene->Step(1);
    }
}

TEST_F(BoosterTest, TheJetFollowsTheNodeMovedBetweenSteps) {
    Booster* booster = MakeBooster();
    ASSERT_NE(booster, nullptr);
    booster->m_level = 1.0f;
    // Keeps the level from dropping, so the jet stays on through the steps below.
    booster->m_level_steps = -1;
    m_scene->Step(1);
    m_carrier->node.SetRow(3, {4.0f, 5.0f, 6.0f, 1.0f});
    m_scene->Step(1);
    // The booster's own matrix has the node's new place within the same step; the render's copy is
    // only checked after the frame below.
    EXPECT_EQ(booster->GetWorld().m[3][0], 4.0f);
    m_scene->Step(0);  // the frame hands the matrix to the render
    EXPECT_EQ(booster->Render().World().m[3][1], 5.0f);
    // A second move shows that the node is read again and was not just taken over once.
    m_carrier->node.SetRow(3, {-1.0f, 0.0f, 0.0f, 1.0f});
    m_scene->Step(1);
    EXPECT_EQ(booster->GetWorld().m[3][0], -1.0f);
}

}  // namespace impact_effects_test
