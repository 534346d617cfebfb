// The flame sprite bullet: its custom node (type, growth, drag, burn mode,
// end colour), the growing hit sphere, the colour fade, the glow of one shot
// in four, the slide and mirror callbacks and a flame against a wall and a
// character.
#include <cmath>

#include "game/bullets/FlameBullet01.h"
#include "game/bullets/FlameBullet02.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace flame_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

// A custom node: type, growth, drag, burn mode, end colour.
TpoNode FlameNode(int32_t type, float growth, float drag, int32_t burn, const Vector& end) {
    // The end colour is a nested array of four floats, so the outer array has five entries. Their
    // order is the contract with the bullet; a swapped pair of the same kind, such as growth and
    // drag, would still build a valid node.
    return TpoNode::Array({TpoNode::Int(type), TpoNode::Float(growth), TpoNode::Float(drag), TpoNode::Int(burn),
                           TpoNode::Array({TpoNode::Float(end.x), TpoNode::Float(end.y), TpoNode::Float(end.z),
                                           TpoNode::Float(end.w)})});
}

class FlameBulletTest : public SolidScene {
protected:
    // Writes the custom node into the caller's record before shooting, so a record used again
    // carries the node of its last shot. The node is passed by reference and the tests keep it in
    // scope for as long as they use the flame.
    FlameBullet02* Flame(const ParamNode& node, BulletBase::InitParam& param, const Vector& from = P(0, 1, 0),
                         const Vector& direction = P(0, 0, 1)) {
        param.m_custom_parameter = node.Get();
        return Shoot<FlameBullet02>(u"FlameBullet02", param, from, direction);
    }
};

TEST_F(FlameBulletTest, TheSpriteAndItsHitSphereGrowEveryStepAndStopAtZero) {
    struct Case {
        const char* name;
        float growth;
        float size;
        float sizeAfter;
        float radiusAfter;
    };
    // Growth is added once a step and the hit radius is half the size, never below 0. From 1 the
    // size goes to 1.1 and the radius to 0.55; from 0.05 the size goes to -0.05, where half of it
    // would be a negative radius, so 0 is expected.
    const Case kCases[] = {
        {"growth 0.1 from 1", 0.1f, 1.0f, 1.1f, 1.1f * 0.5f},
        {"shrinking past 0 keeps radius 0", -0.1f, 0.05f, -0.05f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node(FlameNode(0, c.growth, 1.0f, 0, P(1, 1, 1)));
        BulletBase::InitParam param = Record(nullptr, 0.1f);
        param.m_size = c.size;
        FlameBullet02* flame = Flame(node, param);
        ASSERT_NE(flame, nullptr);
        // Checked before any step has run: the radius starts at 0.5 for size 1 and at 0.025 for
        // size 0.05.
        EXPECT_FLOAT_EQ(flame->m_control.m_hit_radius, c.size * 0.5f) << "the halved adjust";
        Frames(1);
        EXPECT_FLOAT_EQ(flame->SpriteSize(), c.sizeAfter);
        EXPECT_FLOAT_EQ(flame->m_control.m_hit_radius, c.radiusAfter);
        flame->SafeUpdate();
        // The stored size may fall below zero, as the second case has just shown, but the size
        // handed to the drawing may not.
        EXPECT_GE(flame->BuildSprite().size, 0.0f);
        // The removed flame gets one frame to leave the scene before the next case shoots its own.
        flame->Remove();
        Frames(1);
    }
}

TEST_F(FlameBulletTest, TheColourFadesLinearlyOverTheLifeAndIsNeverDrawnBelowZero) {
    struct Case {
        const char* name;
        Vector end;
        int32_t life;
        Vector at30;     // drawn after 30 steps
        Vector atStart;  // the colour right after creation
    };
    const Vector start{1.0f, 0.5f, 0.25f, 1.0f};
    // The colour moves by (end - start) / life each step, so 30 of 60 steps are half way: red 1 to
    // 0 gives 0.5. Towards -1, green is (0.5 - 1) / 2 = -0.25 and blue (0.25 - 1) / 2 = -0.375,
    // and both are drawn as 0. Alpha goes to 0 in both fading cases and so ends at 0.5.
    const Case kCases[] = {
        {"to black and clear over 60", {0, 0, 0, 0}, 60, {0.5f, 0.25f, 0.125f, 0.5f}, start},
        {"below zero is drawn as zero", {-1, -1, -1, 0}, 60, {0.0f, 0.0f, 0.0f, 0.5f}, start},
        {"no life shows the end colour at once", {0.25f, 0.75f, 0, 0.5f}, 0, {0.25f, 0.75f, 0, 0.5f},
         {0.25f, 0.75f, 0, 0.5f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node(FlameNode(2, 0.0f, 1.0f, 0, c.end));
        BulletBase::InitParam param = Record(nullptr, 0.01f);
        param.m_color = start;
        param.m_alive_time = c.life;
        FlameBullet02* flame = Flame(node, param);
        ASSERT_NE(flame, nullptr);
        EXPECT_FLOAT_EQ(flame->Color().x, c.atStart.x);
        EXPECT_FLOAT_EQ(flame->Color().w, c.atStart.w);
        // The fade step is a difference spread over the life, so a life of 0 is the case to watch
        // here: the step must still be a number.
        EXPECT_FALSE(std::isnan(flame->ColorStep().x));
        // Without a life there is no fade to follow, so this case ends after the checks at
        // creation.
        if (c.life == 0) {
            flame->Remove();
            Frames(1);
            continue;
        }
        Frames(30);
        EXPECT_NEAR(flame->DrawnColor().x, c.at30.x, 1e-5f);
        EXPECT_NEAR(flame->DrawnColor().y, c.at30.y, 1e-5f);
        EXPECT_NEAR(flame->DrawnColor().z, c.at30.z, 1e-5f);
        EXPECT_NEAR(flame->DrawnColor().w, c.at30.w, 1e-5f);
        // A weak handle does not keep the flame alive, so it can tell whether the flame still
        // exists before the raw pointer is used again.
        const tpk::ut::WeakPtr<SceneObject> handle = Handle(flame);
        // 30 + 29 = 59 of the 60 steps have now run. Alpha started at 1 and loses 1/60 a step,
        // which leaves the 1/60 checked below.
        Frames(29);
        ASSERT_FALSE(handle.Expired()) << "alive one step before its life ends";
        EXPECT_GE(flame->DrawnColor().x, 0.0f);
        EXPECT_NEAR(flame->Color().w, 1.0f / 60.0f, 1e-5f) << "one step before the end";
        flame->Remove();
        Frames(1);
    }
}

TEST_F(FlameBulletTest, OnlyEveryFourthFireShotGlowsAndABadTypeIsTracedAndDrawnAsFire) {
    struct Case {
        const char* name;
        int32_t type;
        const char16_t* texture;
        int32_t blend;
        bool traced;
        bool fire;  // shots 1 and 5 glow
    };
    // Types 0 to 4 are known. Any other number, tried here on both sides of the range, leaves a
    // trace and takes the plain fire's blend mode, but never glows, not even on shots 1 and 5.
    const Case kCases[] = {
        {"fire", 0, u"火炎_01.dds", 1, false, true},   {"additive fire", 1, u"火炎_02.dds", 2, false, true},
        {"smoke", 2, u"煙_01.dds", 1, false, false},   {"additive smoke", 3, u"煙_01.dds", 2, false, false},
        {"acid", 4, u"蟻酸_01.dds", 1, false, false},  {"type 7", 7, u"火炎_01.dds", 1, true, false},
        {"type -1", -1, u"火炎_01.dds", 1, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node(FlameNode(c.type, 0.0f, 1.0f, 0, P(0, 0, 0)));
        // Six shots cover one full round of four and the start of the next: indices 1 and 5 leave
        // a remainder of 1 when divided by 4, while 0, 2, 3 and 4 do not.
        for (int32_t shot = 0; shot < 6; ++shot) {
            SCOPED_TRACE(shot);
            // A new capture for each shot, made before the flame, so that a message from an
            // earlier shot cannot satisfy the check for this one.
            testsupport::TraceCapture trace;
            BulletBase::InitParam param = Record(nullptr, 0.1f);
            param.m_shot_index = shot;
            FlameBullet02* flame = Flame(node, param);
            ASSERT_NE(flame, nullptr);
            EXPECT_EQ(flame->Glows(), c.fire && (shot == 1 || shot == 5));
            EXPECT_EQ(flame->BlendMode(), c.blend);
            EXPECT_EQ(trace.Contains("FlameBullet02:タイプの指定がおかしい"), c.traced);
            flame->Remove();
        }
        Frames(1);
    }
}

TEST_F(FlameBulletTest, TheSlideDropsTheMotionIntoTheSurfaceAndAcidMirrorsItAtSeventyPercent) {
    const ParamNode node(FlameNode(0, 0.0f, 1.0f, 0, P(0, 0, 0)));
    BulletBase::InitParam param = Record(nullptr, 0.1f);
    FlameBullet02* flame = Flame(node, param);
    ASSERT_NE(flame, nullptr);
    BulletContact contact;
    // The normal points back along -z against the flight, as a wall ahead of the flame would give
    // it. The callbacks are called directly, so the scene needs no wall.
    contact.m_normal = {0.0f, 0.0f, -1.0f, 0.0f};
    struct Case {
        const char* name;
        BulletControl::BounceCallback callback;
        Vector after;
    };
    // The velocity (3, 0, 4) has -4 along the normal. The slide takes that part out and leaves (3,
    // 0, 0). The mirror takes it out twice, which gives (3, 0, -4), and then scales by 0.7 to
    // (2.1, 0, -2.8).
    const Case kCases[] = {
        {"slide", &FlameBullet02::SlideCallback, {3.0f, 0.0f, 0.0f, 1.0f}},
        {"mirror", &FlameBullet02::ReflectCallback, {2.1f, 0.0f, -2.8f, 1.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The callbacks change the velocity in place, so each case has to start from the same one
        // again.
        flame->m_control.m_velocity = {3.0f, 0.0f, 4.0f, 1.0f};
        c.callback(&flame->m_control, contact, flame);
        EXPECT_NEAR(flame->m_control.m_velocity.x, c.after.x, 1e-5f);
        EXPECT_NEAR(flame->m_control.m_velocity.z, c.after.z, 1e-5f);
        // The loss of speed applies to x, y and z only: w stays exactly 1 and is not scaled to
        // 0.7.
        EXPECT_EQ(flame->m_control.m_velocity.w, 1.0f);
    }
    flame->Remove();
}

TEST_F(FlameBulletTest, AgainstAWallAtAnAngleFireSlidesAlongAndAcidComesBack) {
    AddWallAtZ(3.0f, 20.0f);
    struct Case {
        const char* name;
        int32_t type;
        bool comesBack;
    };
    const Case kCases[] = {{"fire slides", 0, false}, {"acid bounces", 4, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node(FlameNode(c.type, 0.0f, 1.0f, 0, P(0, 0, 0)));
        BulletBase::InitParam param = Record(nullptr, 0.5f);
        param.m_size = 0.2f;
        FlameBullet02* flame = Flame(node, param, P(0, 1, 0), P(0.6f, 0, 0.8f));
        ASSERT_NE(flame, nullptr);
        // The speed is measured on the flame before it meets the wall, so the expected values
        // below hold for whatever the creation made of the record's speed.
        const float speed = tpk::mt::Vec3Length(flame->m_control.m_velocity);
        // Runs until the motion towards the wall is gone. At 0.5 a step the flame covers 0.4 in z,
        // so it needs about 7 steps to the wall at 3; the limit of 20 also ends the loop if a
        // slide leaves a tiny positive z.
        for (int i = 0; i < 20 && flame->m_control.m_velocity.z > 0.0f; ++i) Frames(1);
        const Vector& v = flame->m_control.m_velocity;
        if (c.comesBack) {
            // With a speed of 0.5 the acid leaves at z = -0.8 * 0.5 * 0.7 = -0.28 and x = 0.21.
            EXPECT_NEAR(v.z, -0.8f * speed * 0.7f, speed * 1e-3f);
            EXPECT_NEAR(v.x, 0.6f * speed * 0.7f, speed * 1e-3f);
        } else {
            // The slide keeps the motion along the wall in full: at speed 0.5, x stays 0.3 and
            // only z is lost.
            EXPECT_NEAR(v.z, 0.0f, speed * 1e-3f);
            EXPECT_NEAR(v.x, 0.6f * speed, speed * 1e-3f);
        }
        EXPECT_LT(flame->m_control.m_position.z, 3.0f) << "not through the wall";
        flame->Remove();
        Frames(1);
    }
}

TEST_F(FlameBulletTest, BurningFlamesDamageEveryStepTheyTouchOthersOnce) {
    struct Case {
        const char* name;
        int32_t burn;
        bool everyStep;
    };
    const Case kCases[] = {{"mode 0", 0, false}, {"mode 1", 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Character* target = MakeCharacter(P(0, 1, 6), 1, 2.0f);
        const ParamNode node(FlameNode(0, 0.0f, 1.0f, c.burn, P(0, 0, 0)));
        BulletBase::InitParam param = Record(nullptr, 0.25f);
        param.m_size = 0.2f;
        // 60 steps of 0.25 are 15 units, which carries the flame right through the target around z
        // = 6 and out behind it before its life ends.
        param.m_alive_time = 60;
        FlameBullet02* flame = Flame(node, param);
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->Burns(), c.burn != 0);
        const tpk::ut::WeakPtr<SceneObject> handle = Handle(flame);
        // The steps whose sweep touched the target (the contacts a step
        // leaves until the next one).
        size_t touching = 0;
        // The limit lies above the life of 60, so leaving the loop with the flame still there
        // means that it outlived its time.
        for (int step = 0; step < 70 && !handle.Expired(); ++step) {
            Frames(1);
            // The frame may have ended the flame, and its contacts must not be read through the
            // raw pointer then.
            if (handle.Expired()) break;
            for (const BulletContact& contact : flame->m_control.m_contacts)
                if (BulletBase::ToGameObject(contact.m_object) == target) {
                    // A step counts once, however many of its contacts name the target, because
                    // the count is compared with the number of hits.
                    ++touching;
                    break;
                }
        }
        EXPECT_TRUE(handle.Expired()) << "gone when its life ended";
        if (c.everyStep) {
            // The way through the target is about 4 units, or 16 steps. The low bound only makes
            // sure that several steps touched it, so that equal counts mean something.
            EXPECT_GE(touching, 5u) << "through a sphere of radius 2 at 0.25 a step";
            EXPECT_EQ(target->hits.size(), touching);
            for (const auto& hit : target->hits) EXPECT_FLOAT_EQ(hit.amount, 10.0f);
        } else {
            // The flame passes through here too, but its further contacts with the same target add
            // no hit.
            EXPECT_EQ(target->hits.size(), 1u);
        }
        target->Remove();
        Frames(1);
    }
}

TEST_F(FlameBulletTest, FireForgetsItsHitSoundAtItsFirstContactAcidKeepsIt) {
    AddWallAtZ(2.0f, 20.0f);
    struct Case {
        const char* name;
        int32_t type;
        bool kept;
    };
    const Case kCases[] = {{"fire", 0, false}, {"additive fire", 1, false}, {"acid", 4, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node(FlameNode(c.type, 0.0f, 1.0f, 0, P(0, 0, 0)));
        BulletBase::InitParam param = Record(nullptr, 0.5f);
        param.m_hit_se.cueId = 3;
        param.m_hit_se.enabled = 1;
        FlameBullet02* flame = Flame(node, param);
        ASSERT_NE(flame, nullptr);
        // At 0.5 a step the wall at 2 is reached after about 4 steps, so ten frames include the
        // first contact.
        Frames(10);
        // The sound is looked up in the flame's own record, since that is where it is forgotten;
        // the record passed in only supplied the cue.
        EXPECT_EQ(flame->m_control.m_param.m_hit_se.cueId, c.kept ? 3 : audio::kNoCue);
        EXPECT_EQ(flame->m_control.m_param.m_hit_se.enabled, c.kept ? 1 : 0);
        flame->Remove();
        Frames(1);
    }
}

}  // namespace flame_bullet_test

namespace flame_bolt_test {

using namespace bullettest;

using FlameBoltTest = SolidScene;

TEST_F(FlameBoltTest, TheTailGrowsBehindTheBoltAndOutlivesItUntilItsLastParticle) {
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    param.m_size = 0.25f;
    param.m_alive_time = 10;
    auto* bolt = Shoot<FlameBullet01>(u"FlameBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bolt, nullptr);
    EXPECT_FLOAT_EQ(bolt->FlameSize(), 1.0f);
    const ParticleEmitterCore::InitParam& tail = bolt->Tail().Param();
    EXPECT_EQ(tail.m_direction.z, -1.0f) << "backwards in bullet space";
    // A particle of size 1 that loses 1/30 a step reaches 0 after 30 steps, the longest life a
    // tail particle has.
    EXPECT_FLOAT_EQ(tail.m_size_growth, -1.0f / 30.0f);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(bolt);
    Frames(5);
    EXPECT_EQ(bolt->Tail().RingCount(), 5u) << "one particle a step";
    bool stopped = false;
    int steps = 5;
    for (; steps < 80 && !handle.Expired(); ++steps) {
        // The bolt can be finished and still exist. Its tail must no longer emit by then: new
        // particles every step would keep the bolt in the scene for good.
        if (bolt->m_control.m_finished) {
            stopped = !bolt->Tail().Param().m_emit_continuously;
            EXPECT_TRUE(stopped);
        }
        Frames(1);
    }
    EXPECT_TRUE(handle.Expired());
    // Also fails if the bolt vanished together with its life, because the loop would then never
    // have seen it finished.
    EXPECT_TRUE(stopped) << "finished, then kept for its tail";
    // The last particle, made in the bolt's last step, lives at most 30.
    EXPECT_GT(steps, 10 + 15);
    // The life of 10 plus 30 for the last particle makes 40; two more steps are allowed for the
    // removal.
    EXPECT_LE(steps, 10 + 32);
}

TEST_F(FlameBoltTest, ContactBurstsThinWithTheDetailDivisor) {
    BulletBase::InitParam param = Record(nullptr, 0.5f);
    param.m_size = 0.25f;
    auto* bolt = Shoot<FlameBullet01>(u"FlameBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(bolt, nullptr);
    BulletContact contact;
    contact.m_point = P(1, 2, 3);
    // The count is 16 divided by the divisor in whole numbers: 16 / 1 = 16, 16 / 2 = 8 and 16 / 3
    // = 5, rounded down.
    const int32_t counts[] = {16, 8, 5};
    for (uint32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        // Only the settings are asked for, with a contact filled in by hand, so no wall and no
        // flight are needed. The size, speed, place and life below stay the same for each divisor;
        // the count alone changes.
        const ParticleObject::InitParam p = bolt->BurstSettings(contact, c);
        EXPECT_EQ(p.m_initial_count, counts[c - 1]);
        EXPECT_FLOAT_EQ(p.m_size_min, 1.5f);
        EXPECT_FLOAT_EQ(p.m_speed_max, 0.1f);
        EXPECT_EQ(p.m_position.z, 3.0f);
        EXPECT_EQ(p.m_life_max, 40u);
    }
    bolt->Remove();
}

}  // namespace flame_bolt_test
