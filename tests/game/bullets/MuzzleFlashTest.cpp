// The muzzle flashes made by class name from a gun's record, as guns make
// them, in a stepped scene: the spike flashes' ribbons and the global random
// numbers they draw, how long each kind lives and that it goes with its
// carrier, following the muzzle (or, made without one, staying put), and
// the particle flashes' bursts, sparks and emission points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/bullets/MuzzleFlash01.h"
#include "game/bullets/MuzzleFlashParticles.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace muzzle_flash_test {

using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgs::game::SceneObject;

// The list's length becomes the array's length, so a caller can pass a colour that is too short or
// too long on purpose, as the colour test does with two and five elements.
TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A spike flash's node: core 2 long and 0.3 wide, spikes 1 long and 0.1
// wide at base angle 0.5, tilted by 0.2, in the colour given.
TpoNode SpikeNode(int32_t spikes, TpoNode color) {
    // Values are told apart by position alone. The spike count sits fifth, between the base angle
    // and the spike length, and the colour ninth, just before the tilt, so reordering an element
    // changes what every spike test checks.
    return TpoNode::Array({TpoNode::String(u"flash.dds"), TpoNode::Float(2.0f), TpoNode::Float(0.3f),
                           TpoNode::Float(0.5f), TpoNode::Int(spikes), TpoNode::Float(1.0f), TpoNode::Float(0.1f),
                           TpoNode::Int(0), std::move(color), TpoNode::Float(0.2f)});
}

// A gun as far as its flashes see it: it takes the update pass, which its
// riders get through it.
class Gun : public SceneObject {
public:
    struct InitParam : SceneObject::InitParamBase {};
    explicit Gun(InitParam& param) : SceneObject(param) { EnableUpdates(UpdateFlags::Update); }
};

// Flashes do their set-up while being created, so tests read points, particles and traces straight
// after Flash() and call StepOnce() only to check how a flash moves, emits or ends.
class MuzzleFlashTest : public bullettest::SolidScene {
protected:
    Gun* MakeGun() {
        // One test may call MakeGun() several times on the same scene, as the lifetime test does
        // for each kind. The lookup keeps the name "Gun" from being registered again on later
        // calls.
        if (!m_scene->GetSceneObjectFactory(u"Gun"))
            m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Gun>>(u"Gun"));
        Gun::InitParam param;
        return static_cast<Gun*>(
            m_scene->CreateSceneObject(&tpk::mt::kIdentityMatrix, m_scene->GetSceneObjectFactory(u"Gun"), param));
    }
    // A flash made by name with the gun's record: riding `carrier` (may be
    // null), following `muzzle` (null: none), reading `node`.
    template <typename T>
    T* Flash(const char16_t* name, const TpoNode& node, SceneObject* carrier = nullptr, const Matrix* muzzle = nullptr) {
        // The parameter stays in a local because the record takes what Get() returns from it, and
        // it has to be there while CreateSceneObject() runs below.
        const ParamNode custom(node);
        MuzzleFlashBase::InitParam record;
        record.weapon = carrier;
        // This is the address of the caller's matrix, not a copy of it. The caller has to keep
        // that matrix alive as long as the flash is stepped, and changing it afterwards moves the
        // flash.
        record.followMatrix = muzzle;
        record.customParameter = custom.Get();
        const Matrix world = muzzle ? *muzzle : tpk::mt::kIdentityMatrix;
        // The cast gives null when the name makes another type, which the callers' ASSERT_NE
        // catches. It also lets a MuzzleFlash02 be handled as a MuzzleFlash01, so the spike tests
        // depend on the second deriving from the first.
        return dynamic_cast<T*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(name), record));
    }
    // One frame of one step.
    void StepOnce() { m_scene->Step(1); }

    // The w of the point is read from pad0, the float kept beside the three position values. The
    // spike test needs it: w is 1 at the start of each ribbon and 0 at a spike's tip.
    static Vector Position(const xgl::ren::LinePoint& p) {
        return {p.position[0], p.position[1], p.position[2], p.pad0};
    }
};

// The flash's random choices are checked by replaying them. The global seed is set to a known
// value, and a copy is advanced here by the same calls in the same order: first the angle offset,
// then, for MuzzleFlash02, one draw for each pair of points. A draw added, dropped or moved in the
// flash breaks the match.
TEST_F(MuzzleFlashTest, SpikeFlashesBuildTheCoreAndSpikesAndDrawTheirRandomNumbers) {
    struct Case {
        const char* name;
        const char16_t* kind;
        int32_t spikes;
        // Two points for the core and two for each spike: three spikes give 2 + 3 * 2 = 8. A
        // negative count is taken as zero and leaves the core's 2.
        uint64_t points;
        int draws;  // global random numbers taken
    };
    const Case kCases[] = {
        {"01, no spikes: the core alone, the offset still drawn", u"MuzzleFlash01", 0, 2, 1},
        {"01, three spikes", u"MuzzleFlash01", 3, 8, 1},
        {"01, a negative count is none", u"MuzzleFlash01", -2, 2, 1},
        {"02, no spikes: one strip and the offset", u"MuzzleFlash02", 0, 2, 2},
        {"02, three spikes: four strips and the offset", u"MuzzleFlash02", 3, 8, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint64_t& global = xgs::GlobalRandomSeed();
        global = 0x1234567890ABCDEFull;
        // Copied before the flash is made, since making it advances the global seed.
        uint64_t replay = global;
        auto* flash = Flash<MuzzleFlash01>(c.kind, SpikeNode(c.spikes, Floats({0.5f, 0.25f, 1.0f, 0.75f})));
        ASSERT_NE(flash, nullptr);
        const auto& points = flash->Points();
        ASSERT_EQ(points.Count(), c.points);
        uint64_t expected = replay;
        for (int i = 0; i < c.draws; ++i) tpk::mt::RandomStep(expected);
        // Comparing the seeds themselves catches a missing draw as well as one too many, even
        // where the drawn number has no visible effect, as with no spikes.
        EXPECT_EQ(global, expected);

        // The offset is the first draw, so it has to be taken from the replay before the strips in
        // the loop below. It turns into an angle as r * 0.08 - 0.04: 0 gives -0.04 and 0.5 gives
        // no turn.
        const float r = tpk::mt::RandomFloat(replay);
        const bool strips = std::u16string(c.kind) == u"MuzzleFlash02";
        // The core: from the muzzle half its length along +Z.
        EXPECT_EQ(Position(points[0]).z, 0.0f);
        EXPECT_EQ(Position(points[1]).z, 1.0f);
        EXPECT_EQ(points[0].halfWidth, 0.3f);
        // Points come in pairs, the near end at the even index and the far end at the odd one.
        // Pair 0 is the core; the pair at i holds spike i / 2 - 1.
        for (uint64_t i = 0; i < points.Count(); i += 2) {
            const Vector far = Position(points[i + 1]);
            EXPECT_EQ(Position(points[i]).w, 1.0f);
            EXPECT_EQ(points[i].color[1], 0.25f);
            if (strips) {
                // One of 16 strips, from the top bits of the pair's own draw.
                const uint64_t k = tpk::mt::RandomStep(replay) >> 60;
                // The top four bits give k from 0 to 15. With k = 5 the near end has v = 6/16 =
                // 0.375 and the far end 5/16 = 0.3125. Sixteenths are exact in a float, so plain
                // equality holds.
                EXPECT_EQ(points[i].v, static_cast<float>(k + 1) / 16.0f) << i;
                EXPECT_EQ(points[i + 1].v, static_cast<float>(k) / 16.0f) << i;
            } else {
                EXPECT_EQ(points[i].v, 1.0f);
                EXPECT_EQ(points[i + 1].v, 0.0f);
            }
            // The core lies along Z, so it has no angle around that axis and the spike checks
            // below do not apply to it.
            if (i == 0) continue;
            // Spikes: half their length long, tilted back by 0.2, evenly
            // around Z from the base angle plus the drawn offset.
            EXPECT_EQ(far.w, 0.0f);
            EXPECT_EQ(points[i].halfWidth, 0.1f);
            EXPECT_NEAR(tpk::mt::Vec3Length(far), 0.5f, 1e-5f);
            // The tilt of 0.2 puts the tip behind the muzzle: -sin(0.2) * 0.5 is about -0.099.
            EXPECT_NEAR(far.z, -std::sin(0.2f) * 0.5f, 1e-6f);
            // The angle is measured from +Y towards -X, so a spike at angle a points along (-sin
            // a, cos a) in the XY plane. Swapping the arguments or the sign would check another
            // direction of turning.
            const float angle = std::atan2(-far.x, far.y);
            const float want = 0.5f + (r * 0.08f - 0.04f) + 6.2831853f * static_cast<float>(i / 2 - 1) / 3.0f;
            // The wanted angle can pass pi while atan2 stays within -pi to pi. Without the offset,
            // the third spike is wanted at 0.5 + 4.189 = 4.689 but measured as -1.594; remainder()
            // takes out the full turn between them.
            EXPECT_NEAR(std::remainder(angle - want, 6.2831853f), 0.0f, 1e-4f) << i;
        }
        flash->Remove();
        StepOnce();
    }
}

TEST_F(MuzzleFlashTest, ColoursCompleteFromOpaqueBlackAndFlash02LightsAtHalfStrength) {
    struct Case {
        const char* name;
        const char16_t* kind;
        TpoNode color;
        // Missing elements come from (0, 0, 0, 1), so {0.5, 0.25} becomes (0.5, 0.25, 0, 1), and a
        // fifth element is ignored. For MuzzleFlash02 the light halves red, green and blue but
        // keeps alpha: (0.8, 0.6, 0.4, 0.5) gives (0.4, 0.3, 0.2, 0.5).
        Vector points, light;
        float value;
    };
    const Case kCases[] = {
        {"two elements", u"MuzzleFlash01", Floats({0.5f, 0.25f}), {0.5f, 0.25f, 0.0f, 1.0f}, {1, 1, 1, 1}, 0.0f},
        {"five elements", u"MuzzleFlash01", Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.9f}), {0.1f, 0.2f, 0.3f, 0.4f},
         {1, 1, 1, 1}, 0.0f},
        {"02 halves its light", u"MuzzleFlash02", Floats({0.8f, 0.6f, 0.4f, 0.5f}), {0.8f, 0.6f, 0.4f, 0.5f},
         {0.4f, 0.3f, 0.2f, 0.5f}, 0.2f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* flash = Flash<MuzzleFlash01>(c.kind, SpikeNode(2, c.color));
        ASSERT_NE(flash, nullptr);
        for (uint64_t i = 0; i < flash->Points().Count(); ++i) {
            const float* color = flash->Points()[i].color;
            EXPECT_FLOAT_EQ(color[0], c.points.x);
            EXPECT_FLOAT_EQ(color[1], c.points.y);
            EXPECT_FLOAT_EQ(color[2], c.points.z);
            EXPECT_FLOAT_EQ(color[3], c.points.w);
        }
        const Vector light = flash->LightColor();
        EXPECT_FLOAT_EQ(light.x, c.light.x);
        EXPECT_FLOAT_EQ(light.y, c.light.y);
        EXPECT_FLOAT_EQ(light.z, c.light.z);
        EXPECT_FLOAT_EQ(light.w, c.light.w);
        EXPECT_EQ(flash->LightValue(), c.value);
        flash->Remove();
        StepOnce();
    }
}

TEST_F(MuzzleFlashTest, ANodeAskingForTooManySpikesDrawsOneBatch) {
    // The capture has to exist before the flash, because the message comes out while the flash is
    // being made.
    testsupport::TraceCapture trace;
    auto* flash = Flash<MuzzleFlash01>(u"MuzzleFlash01", SpikeNode(100000, Floats({1, 1, 1, 1})));
    ASSERT_NE(flash, nullptr);
    // Uncut, 100000 spikes and the core would need 200002 points. The count stops at the batch
    // limit, while the message still names the number asked for.
    EXPECT_EQ(flash->Points().Count(), xgl::ren::DrawUtility::kMaxSegmentPoints);
    EXPECT_TRUE(trace.Contains("100000 spikes"));
}

// A node every kind reads without missing positions.
TpoNode NodeFor(const std::u16string& kind) {
    const TpoNode color = Floats({1.0f, 0.5f, 0.25f, 1.0f});
    if (kind == u"LaserMuzzleFlash01") return TpoNode::Array({TpoNode::String(u"laser.dds"), TpoNode::Float(0.4f), color});
    if (kind == u"MuzzleSmoke01")
        return TpoNode::Array({TpoNode::Int(1), TpoNode::Float(0.2f), color, TpoNode::Float(0.1f), Floats({0, 0, -0.5f})});
    if (kind == u"MuzzleFlashRailGun")
        return TpoNode::Array({color, color, color, Floats({0, 0, 1}), TpoNode::Float(0.5f), TpoNode::Int(2),
                               TpoNode::Int(5)});
    if (kind == u"PileBunkerMuzzleFlash01")
        return TpoNode::Array({color, color, TpoNode::Int(30), TpoNode::Float(0.1f), TpoNode::Float(0.2f),
                               TpoNode::Float(0.05f)});
    // Reached by both spike flashes and by TestMuzzleFlash, which its own test also makes from an
    // empty array.
    return SpikeNode(4, color);
}

TEST_F(MuzzleFlashTest, EachKindLivesItsStepsAndGoesWithItsCarrier) {
    struct Case {
        const char16_t* kind;
        int steps;  // the step in which it removes itself; 0: not fixed
    };
    const Case kCases[] = {{u"MuzzleFlash01", 4},          {u"MuzzleFlash02", 4},      {u"LaserMuzzleFlash01", 4},
                           {u"TestMuzzleFlash", 122},      {u"MuzzleSmoke01", 0},      {u"MuzzleFlashRailGun", 0},
                           {u"PileBunkerMuzzleFlash01", 0}};
    Matrix muzzle = tpk::mt::kIdentityMatrix;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kind, c.kind + std::char_traits<char16_t>::length(c.kind)));
        auto* gun = MakeGun();
        auto* flash = Flash<MuzzleFlashBase>(c.kind, NodeFor(c.kind), gun, &muzzle);
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->GetCarrier(), gun);
        if (c.steps > 0) {
            // Both sides of the limit are checked: for a life of 4, steps 1 to 3 must leave the
            // flash alone and the step after the loop must remove it.
            for (int i = 1; i < c.steps; ++i) {
                StepOnce();
                ASSERT_FALSE(flash->IsRemoving()) << "step " << i;
            }
            StepOnce();
            EXPECT_TRUE(flash->IsRemoving());
            gun->Remove();
        } else {
            StepOnce();
            ASSERT_FALSE(flash->IsRemoving());
            // The gun's removal takes its riders before their time.
            const auto keep = flash->LockSelf();
            gun->Remove();
            EXPECT_TRUE(flash->IsRemoving());
        }
        StepOnce();
    }
    // A spike flash whose gun goes in its second step goes with it.
    auto* gun = MakeGun();
    auto* flash = Flash<MuzzleFlash01>(u"MuzzleFlash01", NodeFor(u"MuzzleFlash01"), gun, &muzzle);
    // One step out of four has passed, so the flash's own lifetime cannot be what removes it
    // below.
    StepOnce();
    // The lock keeps the flash readable after the gun's removal. That removal reaches its riders
    // at once, so IsRemoving() is asked without another step.
    const auto keep = flash->LockSelf();
    gun->Remove();
    EXPECT_TRUE(flash->IsRemoving());
}

TEST_F(MuzzleFlashTest, FlashesFollowTheLiveMuzzleAndOnesMadeWithoutItStayPut) {
    Matrix muzzle = bullettest::Translation(P(1, 2, 3));
    auto* follows = Flash<MuzzleFlash01>(u"MuzzleFlash01", NodeFor(u"MuzzleFlash01"), nullptr, &muzzle);
    ASSERT_NE(follows, nullptr);
    // The matrix changes after the flash was made, in place and in direction. A flash that had
    // copied it at creation would still be at x = 1.
    muzzle = bullettest::Launch(P(4, 5, 6), P(1, 0, 0));
    StepOnce();
    EXPECT_EQ(follows->GetWorld().GetRow(3).x, 4.0f);
    // Row 2 is the forward axis, which had x = 0 at creation, so this shows that the turn is
    // followed as well as the position.
    EXPECT_EQ(follows->GetWorld().GetRow(2).x, muzzle.GetRow(2).x);

    // By name from a parameter file or the console: a plain record with no
    // live muzzle; the flash keeps the matrix it was made at.
    xgs::game::SceneObject::InitParamBase plain;
    const Matrix at = bullettest::Translation(P(7, 8, 9));
    for (const char16_t* kind : {u"MuzzleFlash01", u"LaserMuzzleFlash01", u"TestMuzzleFlash", u"MuzzleFlashRailGun"}) {
        auto* flash = dynamic_cast<MuzzleFlashBase*>(
            m_scene->CreateSceneObject(&at, m_scene->GetSceneObjectFactory(kind), plain));
        ASSERT_NE(flash, nullptr);
        // Held so that both matrices can be read after two steps, even if a kind has removed
        // itself by then.
        const auto keep = flash->LockSelf();
        StepOnce();
        StepOnce();
        EXPECT_EQ(flash->MuzzleMatrix().GetRow(3).z, 9.0f);
        EXPECT_EQ(flash->GetWorld().GetRow(3).z, 9.0f);
    }
}

TEST_F(MuzzleFlashTest, TestFlashTrianglesStayAtTheMuzzle) {
    Matrix muzzle = bullettest::Translation(P(0, 1, 0));
    auto* flash = Flash<TestMuzzleFlash>(u"TestMuzzleFlash", TpoNode::Array({}), nullptr, &muzzle);
    ASSERT_NE(flash, nullptr);
    // Seventy steps lie well within the 122 the flash lives and are enough for all five triangles
    // to be there.
    for (int i = 0; i < 70; ++i) StepOnce();
    ASSERT_EQ(flash->Triangles().Count(), 5u);
    for (uint64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(flash->Triangles()[i].world.GetRow(3).y, 1.0f);
        // The corners stay in muzzle space, at 0.5 rather than 1.5, because the muzzle's height is
        // already in the triangle's world matrix.
        EXPECT_EQ(flash->Triangles()[i].corners[0][1], 0.5f);
    }
    // x from -0.5 to 0.5 and y from 0 to 0.5 around the muzzle.
    EXPECT_FLOAT_EQ(flash->BoxCentre().y, 0.25f);
    EXPECT_FLOAT_EQ(flash->BoxExtents().x, 0.5f);
    // The box keeps a sliver of depth along Z rather than none.
    EXPECT_FLOAT_EQ(flash->BoxExtents().z, 0.0001f);
}

TEST_F(MuzzleFlashTest, MuzzleSmokeBurstsForwardAndOnlyTheFirstModeBackward) {
    struct Case {
        const char* name;
        TpoNode node;
        // One burst is 16 particles. Mode 2 has room for two but fills one, so capacity and count
        // are checked apart.
        uint64_t capacity, count;
        Vector backOrigin;
    };
    const TpoNode grey = Floats({0.5f, 0.5f, 0.5f, 0.8f});
    const Case kCases[] = {
        {"0: forward only", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(0.2f), grey}), 16, 16, {}},
        {"2: twice the room, forward only", TpoNode::Array({TpoNode::Int(2), TpoNode::Float(0.2f), grey}), 32, 16, {}},
        {"1 without an origin: backward from the muzzle",
         TpoNode::Array({TpoNode::Int(1), TpoNode::Float(0.2f), grey, TpoNode::Float(0.1f)}), 32, 32, {0, 0, 0, 1}},
        {"1 with an origin", TpoNode::Array({TpoNode::Int(1), TpoNode::Float(0.2f), grey, TpoNode::Float(0.1f),
                                            Floats({0.0f, 0.1f, -0.5f})}),
         32, 32, {0.0f, 0.1f, -0.5f, 1.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* smoke = Flash<MuzzleSmoke01>(u"MuzzleSmoke01", c.node);
        ASSERT_NE(smoke, nullptr);
        const ParticleEmitterCore& e = smoke->Emitter();
        EXPECT_EQ(e.RingCapacity(), c.capacity);
        ASSERT_EQ(e.RingCount(), c.count);
        for (uint64_t i = 0; i < e.RingCount(); ++i) {
            const ParticleRecord& r = e.Ring().At(i);
            // The forward burst is emitted first, so the ring's first 16 records are forward and
            // those from 16 on are backward.
            const bool back = i >= 16;
            const float* p = r.draw.position;
            const Vector origin = back ? c.backOrigin : Vector{0, 0, 0, 1};
            EXPECT_EQ(p[0], origin.x);
            EXPECT_EQ(p[1], origin.y);
            EXPECT_EQ(p[2], origin.z);
            EXPECT_NEAR(r.m_velocity.x, 0.0f, 1e-6f);
            EXPECT_NEAR(r.m_velocity.y, 0.0f, 1e-6f);
            // A speed of exactly zero is allowed in both directions, hence the inclusive
            // comparisons.
            EXPECT_TRUE(back ? r.m_velocity.z <= 0.0f : r.m_velocity.z >= 0.0f) << i;
            EXPECT_LE(std::fabs(r.m_velocity.z), 0.2f + 1e-6f) << i;
            // Sizes run from half the node's value to the whole of it: 0.2 gives 0.1 to 0.2
            // forward, and 0.1 gives 0.05 to 0.1 backward.
            EXPECT_GE(r.draw.size, back ? 0.05f : 0.1f) << i;
            EXPECT_LE(r.draw.size, back ? 0.1f : 0.2f) << i;
            EXPECT_GE(r.m_life, 40);
            EXPECT_LE(r.m_life, 80);
        }
        smoke->Remove();
        StepOnce();
    }
}

TEST_F(MuzzleFlashTest, PileBunkerSparksShrinkToNothingAsTheyDieAndItsFlashHidesFromTheFifthStep) {
    Matrix muzzle = bullettest::Launch(P(0, 2, 0), P(0, 0, 1));
    const TpoNode node = TpoNode::Array({Floats({1, 1, 1}), Floats({1, 0, 0, 0}), TpoNode::Int(30),
                                         TpoNode::Float(0.1f), TpoNode::Float(0.2f), TpoNode::Float(0.05f)});
    auto* flash = Flash<PileBunkerMuzzleFlash01>(u"PileBunkerMuzzleFlash01", node, nullptr, &muzzle);
    ASSERT_NE(flash, nullptr);
    const ParticleEmitterCore& e = flash->Emitter();
    ASSERT_EQ(e.RingCount(), 25u);
    int longest = 0;
    for (uint64_t i = 0; i < e.RingCount(); ++i) {
        const ParticleRecord& r = e.Ring().At(i);
        EXPECT_GE(r.m_life, 30);
        EXPECT_LE(r.m_life, 60);
        // Lives are whole steps: what is left at death is less than a step's shrink.
        const float left = r.draw.size + r.m_size_growth * static_cast<float>(r.m_life);
        // Each spark shrinks by 0.1 / 60, about 0.00167, a step, and its life is its size over
        // that, cut to whole steps. A size of 0.0705 would last 42.3 steps, so it lives 42 and has
        // 0.0005 left, which must not be negative.
        EXPECT_GE(left, -1e-6f) << i;
        EXPECT_LT(left, 0.05f / 30.0f + 1e-6f) << i;
        // Sparks are born at the muzzle's place in the world, here y = 2, unlike the laser flash's
        // sprites, which stay in muzzle space.
        EXPECT_EQ(r.draw.position[1], 2.0f);
        longest = std::max(longest, r.m_life);
    }
    // A spark of the largest size (0.1) would take 60 steps to vanish.
    EXPECT_FLOAT_EQ(e.Param().m_size_growth * 60.0f, -0.1f);
    EXPECT_EQ(flash->Points().Count(), 6u);
    for (int step = 1; step <= 6; ++step) {
        StepOnce();
        EXPECT_EQ(flash->FlashVisible(), step <= 4) << "step " << step;
    }
    int steps = 6;
    // The limit of 100 ends the loop if the flash is never removed. No spark lives beyond 60
    // steps, so a working flash ends well before it.
    while (!flash->IsRemoving() && steps < 100) {
        StepOnce();
        ++steps;
    }
    // The flash must outlast its longest spark, but by two steps at most: with a longest life of
    // 57 it goes in step 58 or 59.
    EXPECT_GT(steps, longest);
    EXPECT_LE(steps, longest + 2);
}

TEST_F(MuzzleFlashTest, RailGunSparksLeaveFromAPointMovingUpTheBarrel) {
    // Muzzle at x = 10; the sparks have no speed, so they stay where born
    // (but for the fall).
    Matrix muzzle = bullettest::Translation(P(10, 0, 0));
    const TpoNode color = Floats({1, 1, 1, 1});
    // The point climbs the barrel and, to tell the axes apart, drifts
    // sideways and down.
    const TpoNode node = TpoNode::Array({color, color, color, Floats({0.25f, -0.5f, 1}), TpoNode::Float(0.0f),
                                         TpoNode::Int(3), TpoNode::Int(5)});
    auto* flash = Flash<MuzzleFlashRailGun>(u"MuzzleFlashRailGun", node, nullptr, &muzzle);
    ASSERT_NE(flash, nullptr);
    const LineParticleEmitterCore& core = flash->Sparks().GetCore();
    // Room for every spark of the flash: 3 asked for in each step, doubled, over 5 steps makes 30.
    EXPECT_EQ(core.RingCapacity(), 30u);
    for (int step = 0; step < 5; ++step) {
        StepOnce();
        ASSERT_EQ(core.RingCount(), 6u * (step + 1)) << step;
        // Only the six sparks born in this step are looked at, since the older ones have fallen
        // further.
        for (uint64_t i = 6u * step; i < core.RingCount(); ++i) {
            const float* head = core.Ring().At(i).head.position;
            // The point starts 5 behind the muzzle and moves by (0.25, -0.5, 1) a step. At step 2
            // it is at (10.5, -1, -3); the height alone gets a tolerance, for the fall.
            EXPECT_EQ(head[2], -5.0f + static_cast<float>(step)) << step;
            EXPECT_EQ(head[0], 10.0f + 0.25f * static_cast<float>(step)) << step;
            EXPECT_NEAR(head[1], -0.5f * static_cast<float>(step), 0.01f) << step;
        }
    }
    StepOnce();
    EXPECT_EQ(core.RingCount(), 30u) << "no sparks after the spark steps";

    struct Case {
        const char* name;
        int32_t perStep, steps;
        // Counts that are too large leave a message, while zero and negative ones are dropped
        // silently. In the large case the product is 10000000000, more than 32 bits hold, so a
        // check made after a 32-bit multiplication could miss it.
        bool traced;
    };
    const Case kCases[] = {{"no spark steps", 3, 0, false},
                           {"more sparks than a ring holds", 100000, 100000, true},
                           {"negative counts", -4, -4, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps one case's message from counting for the next.
        testsupport::TraceCapture trace;
        const TpoNode bad = TpoNode::Array({color, color, color, Floats({0, 0, 1}), TpoNode::Float(0.5f),
                                            TpoNode::Int(c.perStep), TpoNode::Int(c.steps)});
        auto* empty = Flash<MuzzleFlashRailGun>(u"MuzzleFlashRailGun", bad, nullptr, &muzzle);
        ASSERT_NE(empty, nullptr);
        // The flash is still made when its counts are unusable, but with no spark steps, and it
        // then removes itself in its first step.
        EXPECT_EQ(empty->SparkSteps(), 0);
        StepOnce();
        EXPECT_TRUE(empty->IsRemoving()) << "removed in its first step";
        EXPECT_EQ(trace.Contains("MuzzleFlashRailGun :: "), c.traced);
    }
}

TEST_F(MuzzleFlashTest, LaserFlashAddsASpriteAStepAtTheMuzzle) {
    Matrix muzzle = bullettest::Translation(P(0, 1, 0));
    auto* flash = Flash<LaserMuzzleFlash01>(u"LaserMuzzleFlash01", NodeFor(u"LaserMuzzleFlash01"), nullptr, &muzzle);
    ASSERT_NE(flash, nullptr);
    const ParticleEmitterCore& core = flash->Sprites().GetCore();
    EXPECT_EQ(core.RingCapacity(), 5u);
    for (uint64_t step = 1; step <= 4; ++step) {
        StepOnce();
        ASSERT_EQ(core.RingCount(), step);
        // The newest sprite is the last in the ring. Its y is 0 although the muzzle is at 1, so
        // the muzzle's matrix has not been applied to the stored position.
        EXPECT_EQ(core.Ring().At(step - 1).draw.position[1], 0.0f) << "in muzzle space";
        EXPECT_FLOAT_EQ(core.Ring().At(step - 1).draw.size, 0.4f);
    }
    EXPECT_TRUE(flash->IsRemoving());
}

}  // namespace muzzle_flash_test
