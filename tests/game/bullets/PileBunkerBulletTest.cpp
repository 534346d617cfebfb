// The pile bunker: one reaction per struck thing (a burst and the impact
// sound on game objects, a hit object and the hit sound elsewhere, the
// world counted once), the debris cone of its hit, its trail, and a strike
// through two characters in a row.
#include <cmath>
#include <vector>

#include "audio_media/sound/SoundBank.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/PileBunkerBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "tests/game/bullets/SolidRig.h"

namespace pile_bunker_test {

using namespace bullettest;
using datakit::TpoNode;

constexpr float kPi = 3.14159265f;

class PileBunkerBulletTest : public SolidScene {
protected:
    // The effect generator is created after the base scene is set up, and TearDown takes the two
    // down in the opposite order.
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    // A pile with a hit sound and an impact sound that both have a cue.
    PileBunkerBullet01* Pile(BulletBase::InitParam& param) {
        param.m_custom_parameter = m_node.Get();
        param.m_hit_se.bank = &m_bank;
        // The hit sound travels in the record, so it is set before the shot. The impact sound
        // comes from the node instead, so its bank and cue are put on the finished pile. The two
        // cue ids differ to keep the sounds apart.
        param.m_hit_se.cueId = 7;
        auto* pile = Shoot<PileBunkerBullet01>(u"PileBunkerBullet01", param, P(0, 1, 0), P(0, 0, 1));
        // A failed shot is passed on as null, so that the caller's ASSERT_NE reports it instead of
        // a crash here.
        if (pile) {
            pile->ImpactSe().bank = &m_bank;
            pile->ImpactSe().cueId = 8;
        }
        return pile;
    }
    // Builds a contact by hand, with a normal that faces the oncoming pile. A null object leaves
    // m_object as it was constructed, which stands for a hit on the world.
    static BulletContact Contact(SceneObject* object, float z) {
        BulletContact contact;
        contact.m_point = P(0, 1, z);
        contact.m_normal = {0, 0, -1, 0};
        if (object) contact.m_object = Handle(object);
        return contact;
    }

    // Piles hold the address of this bank, so it is a member of the fixture and outlives the whole
    // test body and TearDown.
    audio::SoundBankData m_bank;
    // Child 0: an impact preset whose cue no bank holds.
    const ParamNode m_node{TpoNode::Array({TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"pile_impact"),
                                                           TpoNode::Float(1.0f), TpoNode::Float(1.0f),
                                                           TpoNode::Float(1.0f), TpoNode::Float(100.0f)})})};
};

TEST_F(PileBunkerBulletTest, EachStruckThingReactsOnceAndTheWorldCountsAsOneThing) {
    TeamManager::GetInstance()->SetDefaultRelations();
    struct Case {
        const char* name;
        std::vector<int> things;  // per contact: 0 the world, 1 the building, 2 and 3 characters
        size_t hitObjects, bursts;
        int hitSounds, impactSounds;
    };
    // In {0, 1, 0, 1} the first two contacts each make a hit object and a hit sound and the last
    // two repeat known things, giving 2 and 2. In {2, 3, 2} the third contact repeats the first
    // character, so two bursts and two impact sounds remain.
    const Case kCases[] = {
        {"two contacts with one building in a step", {1, 1}, 1, 0, 1, 0},
        {"world contacts: only the first makes a hit", {0, 0, 0}, 1, 0, 1, 0},
        {"the world and a building are two things", {0, 1, 0, 1}, 2, 0, 2, 0},
        {"through two game objects", {2, 3, 2}, 0, 2, 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Live counts objects across the scene, so each case starts a fresh one; otherwise the
        // effects of the case before would be counted too. The effect generator is remade after
        // the scene for the same clean start.
        Stop();
        Start(0);
        RegisterKinds();
        EffectGenUtil::DestroyInstance();
        EffectGenUtil::CreateInstance();
        // The index is the number used in the cases. The characters stand 5 to either side of the
        // pile's line along x 0, so the pile does not run into them and the contacts made by hand
        // are what strikes.
        SceneObject* things[4] = {nullptr, MakeMapThing(), MakeCharacter(P(5, 1, 5), 1),
                                  MakeCharacter(P(-5, 1, 5), 1)};
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        auto* pile = Pile(param);
        ASSERT_NE(pile, nullptr);
        EXPECT_FALSE(pile->Control().m_hit_sound) << "the controller plays no hit sound";
        // The contacts are handed over one after another with no frame between them, so a thing
        // met twice within a single step must already be recognised.
        for (int thing : c.things) pile->Strike(Contact(things[thing], 3.0f));
        Frames(1);
        EXPECT_EQ(Live<PileBunkerBulletHit01>().size(), c.hitObjects);
        EXPECT_EQ(Live<BlowHit01>().size(), c.bursts);
        EXPECT_EQ(pile->HitSounds(), c.hitSounds);
        EXPECT_EQ(pile->ImpactSounds(), c.impactSounds);
    }
}

TEST_F(PileBunkerBulletTest, TheImpactPresetOfTheNodeWithoutACueInTheBanksPlaysNothing) {
    TeamManager::GetInstance()->SetDefaultRelations();
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    param.m_custom_parameter = m_node.Get();
    // Shot directly rather than through Pile(), which would give the impact sound a bank and a cue
    // and so hide the case under test.
    auto* pile = Shoot<PileBunkerBullet01>(u"PileBunkerBullet01", param, P(0, 1, 0), P(0, 0, 1));
    ASSERT_NE(pile, nullptr);
    EXPECT_FALSE(pile->ImpactSe().HasCue());
    pile->Strike(Contact(MakeCharacter(P(5, 1, 5), 1), 3.0f));
    Frames(1);
    EXPECT_EQ(pile->ImpactSounds(), 0);
    EXPECT_EQ(Live<BlowHit01>().size(), 1u) << "the burst still comes";
}

TEST_F(PileBunkerBulletTest, DebrisLeavesWideOfTheSprayOnAHeadOnStrikeAndCloseToItOnAGrazingOne) {
    struct Case {
        const char* name;
        Vector incoming;
        float lo, hi;  // the debris angles to the spray direction, in units of pi
    };
    // Head-on, the incoming direction is exactly opposite to the normal. Grazing, it goes 60 along
    // the surface for 0.6 into it, an angle of about 0.6 degrees.
    const Case kCases[] = {
        {"head-on", {0, 0, 60, 0}, 0.1f, 0.6f},
        {"grazing", {60, 0, 0.6f, 0}, 0.0f, 0.205f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The hit is created on its own, without a pile, so the incoming direction can be chosen
        // freely.
        PileBunkerBulletHit01::InitParam param;
        param.m_hit_point = P(0, 1, 3);
        param.m_normal = {0, 0, -1, 0};
        param.m_incoming = c.incoming;
        param.m_effect_size = 8.0f;
        auto* hit = m_scene->CreatePileBunkerBulletHit01(param);
        ASSERT_NE(hit, nullptr);
        // Vec3Normalize works in place, so the direction is copied first. Both vectors need length
        // 1 for their dot product to be the cosine of the angle.
        Vector d = hit->SprayDirection();
        tpk::mt::Vec3Normalize(d);
        const ParticleEmitterCore& debris = hit->Debris();
        // This also guards the loop below: with no particle, least would stay at pi and most at 0,
        // and both bounds would pass without a measurement.
        ASSERT_EQ(debris.RingCount(), 10u);
        EXPECT_EQ(hit->Smoke().RingCount(), 10u);
        float least = kPi, most = 0.0f;
        for (uint64_t i = 0; i < debris.RingCount(); ++i) {
            Vector v = debris.Ring().At(i).m_velocity;
            tpk::mt::Vec3Normalize(v);
            // Rounding can push the dot product of two unit vectors slightly past 1, where acos
            // returns NaN. The min and max below would then quietly keep their old values and lose
            // that particle, so the value is clamped.
            const float angle = std::acos(std::clamp(tpk::mt::Vec3Dot(v, d), -1.0f, 1.0f));
            least = std::min(least, angle);
            most = std::max(most, angle);
        }
        // For the head-on case the angles must lie between about 0.31 and 1.88 radians, for the
        // grazing one between 0 and about 0.64.
        EXPECT_GE(least, c.lo * kPi - 1e-3f);
        EXPECT_LE(most, c.hi * kPi + 1e-3f);
    }
}

TEST_F(PileBunkerBulletTest, TheTrailDriftsSidewaysWithTheSpeedAndStaysPutWithoutIt) {
    struct Case {
        const char* name;
        float speed;
        bool drifts;
    };
    const Case kCases[] = {{"speed 0: the points stay put", 0.0f, false}, {"speed 4: they drift", 4.0f, true}};
    // The scene is not restarted between the cases, so both piles may be in it; each check reads
    // the trail of its own pile.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BulletBase::InitParam param = Record(nullptr, c.speed);
        // A life of 100 keeps the pile in flight for the ten frames, so its trail is still growing
        // when it is read.
        param.m_alive_time = 100;
        auto* pile = Pile(param);
        ASSERT_NE(pile, nullptr);
        EXPECT_EQ(pile->Trail().RingCount(), 1u) << "one point at the launch";
        Frames(10);
        const LineStripEmitterCore& trail = pile->Trail();
        ASSERT_GT(trail.RingCount(), 5u);
        float off = 0.0f;
        for (uint64_t i = 0; i < trail.RingCount(); ++i) {
            const float* p = trail.Ring().At(i).vertex.position;
            // The flight runs along z through x 0 and y 1, so the distance from that line is the
            // hypotenuse of x and y - 1. Distance along z is left out, as it is not drift.
            off = std::max(off, std::hypot(p[0], p[1] - 1.0f));
        }
        if (c.drifts) {
            EXPECT_GT(off, 0.01f);
        } else {
            // Exact equality is meant: without speed the points have to keep x 0 and y 1 to the
            // bit, not merely stay near them.
            EXPECT_EQ(off, 0.0f);
        }
    }
}

TEST_F(PileBunkerBulletTest, APenetratingPileStrikesTwoCharactersInARowWithOneBurstAndOneImpactSoundEach) {
    TeamManager::GetInstance()->SetDefaultRelations();
    Character* first = MakeCharacter(P(0, 1, 3), 1, 0.5f);
    Character* second = MakeCharacter(P(0, 1, 5), 1, 0.5f);
    BulletBase::InitParam param = Record(nullptr, 1.0f);
    // Eight steps at one unit each take the pile past z 3 and z 5, and its life then ends inside
    // the ten frames of the loop.
    param.m_alive_time = 8;
    param.m_is_penetration = true;
    auto* pile = Pile(param);
    ASSERT_NE(pile, nullptr);
    // Keeps the pile readable to the end of the test, even if it were to be removed.
    const xgs::game::SceneObjectHandle keep = pile->LockSelf();
    size_t bursts = 0;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        // Bursts are short-lived objects, so the highest number alive after any frame is kept. A
        // peak of 2 needs the second burst to appear while the first is still there.
        bursts = std::max(bursts, Live<BlowHit01>().size());
    }
    EXPECT_EQ(first->hits.size(), 1u);
    EXPECT_EQ(second->hits.size(), 1u);
    EXPECT_EQ(bursts, 2u);
    EXPECT_EQ(pile->ImpactSounds(), 2);
    EXPECT_EQ(pile->HitSounds(), 0);
    // Both struck things are game objects, which get a burst; the hit object and the hit sound
    // belong to the world and the building.
    EXPECT_TRUE(Live<PileBunkerBulletHit01>().empty());
    EXPECT_TRUE(pile->Control().m_finished);
    EXPECT_FALSE(pile->IsRemoving()) << "it stays while its smoke lasts";
}

}  // namespace pile_bunker_test
