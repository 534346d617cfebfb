// The support unit on the bullet scene, made by class name: its beam
// points from the radius, the heal of everyone inside (the edge included,
// hostiles too) noticed to its shooter, the friendly-only refill, guard and
// power that two units do not stack, the links that fade in and out over 30
// frames while the effect stops at once, a refill that links no soldier but
// a Daze Vaver (the Vaver's own tests link one), and the taper of a beam's
// strands.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/bullets/SupportUnitBullet01.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/bullets/SolidRig.h"

namespace support_unit_test {

using bullettest::Character;
using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

// A shooter that keeps the heal notices it is sent.
class Healer : public Character {
public:
    using Character::Character;
    bool OnMessage(uint32_t code, void* payload) override {
        // The notice is copied by value, so the list does not depend on the sender's payload after
        // the call. A null payload is skipped, and the message goes on to Character in either
        // case.
        if (code == GameObjectMessage::HealNotice && payload) notices.push_back(*static_cast<HealNoticeInfo*>(payload));
        return Character::OnMessage(code, payload);
    }
    std::vector<HealNoticeInfo> notices;
};

// Scene with a floor and two character classes that can be made by name. Make places the objects a
// unit can act on, and Throw shoots the unit down at the floor. Tests then step with Frames and
// read the objects and the unit's links directly.
class SupportUnitTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        AddFloor(8, 5.0f, 0.0f);
        m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Character>>(u"Character"));
        m_scene->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Healer>>(u"Healer"));
    }
    // T must be the class registered under `kind`, because the static_cast does not check it. The
    // object is created through the scene's factory and then built by hand. With kNoTeam the team
    // is left as Build set it.
    template <typename T>
    T* Make(const char16_t* kind, const Vector& at, TeamID team, float durability = 50.0f) {
        tpk::mt::Matrix world = bullettest::Translation(at);
        typename T::InitParam param;
        auto* object = static_cast<T*>(m_scene->CreateSceneObject(&world, m_scene->GetSceneObjectFactory(kind), param));
        object->Build(&TheWorld(), at, 0.5f, &m_ids);
        if (team != kNoTeam) object->SetTeam(team, true);
        // A ceiling of 100 over a start of 50 leaves room to measure a heal: 60 steps of 0.5 end
        // at 80, so the cap does not cut the result.
        object->maxDurability = 100.0f;
        object->durability = durability;
        return object;
    }
    // A unit dropped at the origin; `units` of them when asked.
    SupportUnitBullet01* Throw(int32_t mode, float amount, float radius, xgs::game::SceneObject* shooter = nullptr,
                               int32_t team = 0, const Vector& at = P(0, 0.3f, 0)) {
        // The first number picks the effect, which the tests use as 0 heal, 1 refill, 2 guard and
        // 3 power. The node is kept in m_nodes because the bullet is given what Get() returns.
        // Each sits behind a unique_ptr, so it keeps its address when the vector grows.
        m_nodes.push_back(std::make_unique<ParamNode>(
            TpoNode::Array({TpoNode::Int(mode), TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.5f)})})));
        BulletBase::InitParam param = Record(shooter, 0.2f);
        param.m_team = team;
        param.m_damage = amount;
        param.m_explosion = radius;
        // 600 steps outlast every test here, so a unit does not run out of life while it is being
        // measured.
        param.m_alive_time = 600;
        param.m_gravity_factor = 1.0f;
        param.m_size = 1.0f;
        param.m_custom_parameter = m_nodes.back()->Get();
        return Shoot<SupportUnitBullet01>(u"SupportUnitBullet01", param, at, P(0, -1, 0));
    }

    std::vector<std::unique_ptr<ParamNode>> m_nodes;
};

TEST_F(SupportUnitTest, TheBeamHasOnePointPerFiveEighthsOfTheRadiusAndSixteenAtLeast) {
    struct Case {
        const char* name;
        float radius;
        uint32_t points;
    };
    // The count is radius / 0.625 held between two limits. Radius 20 gives 32, and 11.3 gives
    // 18.08, which becomes 18. Radius 5 would give 8 and is raised to 16, and the huge radius
    // stops at kMostBeamPoints.
    const Case kCases[] = {{"radius 5: the fewest", 5.0f, 16}, {"radius 20", 20.0f, 32}, {"radius 11.3", 11.3f, 18},
                           {"a radius beyond reason", 1.0e9f, SupportUnitBullet01::kMostBeamPoints}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SupportUnitBullet01::BeamPoints(c.radius), c.points);
    }
    // The same rule on a live unit, whose radius arrives through the bullet's m_explosion.
    SupportUnitBullet01* unit = Throw(0, 0.5f, 20.0f);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetBeamPoints(), 32u);
}

TEST_F(SupportUnitTest, HealingReachesEveryoneInsideTheEdgeIncludedAndTellsTheShooterEachAmount) {
    Healer* shooter = Make<Healer>(u"Healer", P(30, 1, 0), 0);
    SupportUnitBullet01* unit = Throw(0, 0.5f, 5.0f, shooter);
    ASSERT_NE(unit, nullptr);
    // Wait for the unit to stick before placing anyone. The edge case needs a centre that no
    // longer moves, or a character at exactly 5 could drift out of range.
    for (int i = 0; i < 20 && !unit->Control().m_stuck; ++i) Frames(1);
    ASSERT_TRUE(unit->Control().m_stuck);
    const Vector at = unit->GetWorld().GetRow(3);
    // Places are offsets from the resting unit at its own height, so the distance to it is purely
    // horizontal.
    auto place = [&](float x, float z, TeamID team, float durability = 50.0f) {
        return Make<Character>(u"Character", P(at.x + x, at.y, at.z + z), team, durability);
    };
    Character* friendly = place(3, 0, 0);
    Character* hostile = place(0, -3, 1);
    Character* edge = place(0, 5, 2);
    Character* outside = place(5.2f, 0, 0);
    // Well inside the radius, so only its zero durability can keep it from being healed.
    Character* dead = place(1, 0, 0, 0.0f);
    // Just 0.2 short of the maximum, less than one step's heal of 0.5, so the first heal is cut by
    // the cap.
    Character* full = place(-2, 0, 0, 99.8f);
    // Drop whatever arrived while the unit was settling, so that the count below covers exactly
    // the 60 measured steps.
    shooter->notices.clear();
    const float before[] = {friendly->durability, hostile->durability, edge->durability};
    Frames(60);
    EXPECT_NEAR(friendly->durability - before[0], 30.0f, 1e-3f) << "0.5 a step heals 30 a second";
    EXPECT_NEAR(hostile->durability - before[1], 30.0f, 1e-3f) << "hostiles too";
    EXPECT_NEAR(edge->durability - before[2], 30.0f, 1e-3f) << "the edge counts as inside";
    EXPECT_FLOAT_EQ(outside->durability, 50.0f);
    EXPECT_FLOAT_EQ(dead->durability, 0.0f) << "nothing for an object without durability";
    EXPECT_FLOAT_EQ(full->durability, 100.0f);
    // One notice per healed object a step, of what the heal restored.
    float toFull = 0.0f;
    size_t friendlyNotices = 0;
    for (const HealNoticeInfo& notice : shooter->notices) {
        // Summing makes the check independent of whether an object that is already full still
        // causes notices of 0.
        if (notice.healed == full) toFull += notice.amount;
        if (notice.healed == friendly) {
            ++friendlyNotices;
            // The friend goes from 50 to 80 and does not meet the cap, so each of its notices
            // carries the whole 0.5.
            EXPECT_FLOAT_EQ(notice.amount, 0.5f);
        }
        EXPECT_NE(notice.healed, outside);
        EXPECT_NE(notice.healed, dead);
    }
    EXPECT_EQ(friendlyNotices, 60u);
    EXPECT_NEAR(toFull, 0.2f, 1e-4f) << "new minus old, so the last heals count what was missing";
    EXPECT_NE(unit->FindLink(hostile), nullptr);
    EXPECT_EQ(unit->FindLink(outside), nullptr);
}

TEST_F(SupportUnitTest, RefillGuardAndPowerReachFriendsOnlyAndTwoUnitsDoNotStack) {
    struct Case {
        const char* name;
        int32_t mode;
        float amount;
        int32_t unitTeam;
        bool reaches;
    };
    // The last case puts a friend of team 0 in range of a unit without a team, which must not
    // treat anyone as its friend.
    const Case kCases[] = {
        {"guard 0.5 of team 0", 2, 0.5f, 0, true},
        {"power 1.5 of team 0", 3, 1.5f, 0, true},
        {"refill 5 of team 0", 1, 5.0f, 0, true},
        {"power of no team", 3, 1.5f, kNoTeam, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Character* friendly = Make<Character>(u"Character", P(2, 0, 0), 0);
        Character* hostile = Make<Character>(u"Character", P(-2, 0, 0), 1);
        friendly->reserve = hostile->reserve = 50.0f;
        SupportUnitBullet01* first = Throw(c.mode, c.amount, 5.0f, nullptr, c.unitTeam);
        // Half a unit beside the first, so both cover both characters: the friend is 2 and 1.5
        // away, the hostile 2 and 2.5, all within 5.
        SupportUnitBullet01* second = Throw(c.mode, c.amount, 5.0f, nullptr, c.unitTeam, P(0.5f, 0.3f, 0));
        ASSERT_TRUE(first && second);
        Frames(3);
        // After the units' updates of this step, before the objects' next.
        const float taken = friendly->supportTakenFactor, dealt = friendly->supportDealtFactor;
        // Two guards of 0.5 must still read 0.5, where multiplying them would give 0.25. Likewise
        // two powers of 1.5 must not become 2.25.
        EXPECT_FLOAT_EQ(taken, c.reaches && c.mode == 2 ? c.amount : 1.0f);
        EXPECT_FLOAT_EQ(dealt, c.reaches && c.mode == 3 ? c.amount : 1.0f);
        EXPECT_FLOAT_EQ(hostile->supportTakenFactor, 1.0f);
        EXPECT_FLOAT_EQ(hostile->supportDealtFactor, 1.0f);
        // Unlike guard and power, refills do add up: 5 from each of two units over three steps
        // takes 50 to 80, below the cap of 100.
        EXPECT_FLOAT_EQ(friendly->reserve, c.reaches && c.mode == 1 ? std::min(50.0f + 5.0f * 2 * 3, 100.0f) : 50.0f);
        EXPECT_FLOAT_EQ(hostile->reserve, 50.0f);
        EXPECT_EQ(first->FindLink(friendly) != nullptr, c.reaches && c.mode != 1)
            << "a refill links Daze Vavers only";
        // Both units must be gone before the factors are checked, since a live one would set them
        // again on its next step.
        first->Remove();
        second->Remove();
        Frames(1);
        // The test characters have no update pass of their own: run one.
        friendly->Update(xgs::game::UpdateContext{});
        EXPECT_FLOAT_EQ(friendly->supportTakenFactor, 1.0f) << "back at the object's next update";
        EXPECT_FLOAT_EQ(friendly->supportDealtFactor, 1.0f);
        friendly->Remove();
        hostile->Remove();
        Frames(1);
    }
}

TEST_F(SupportUnitTest, ALinkFadesInOverThirtyFramesAndOutAgainWhileTheEffectStopsAtOnce) {
    // Durability 10 with heals of 0.1 stays far below the maximum. When it later stops rising, the
    // cap cannot be the reason.
    Character* soldier = Make<Character>(u"Character", P(2, 0, 0), 0, 10.0f);
    SupportUnitBullet01* unit = Throw(0, 0.1f, 5.0f);
    ASSERT_NE(unit, nullptr);
    // This frame only makes the link. The fade is sampled from the next one on, so strengths[i] is
    // the value after i + 1 fading frames.
    Frames(1);
    ASSERT_NE(unit->FindLink(soldier), nullptr);
    std::vector<float> strengths;
    for (int i = 0; i < 35; ++i) {
        Frames(1);
        strengths.push_back(unit->FindLink(soldier)->m_strength);
    }
    // A frame moves the links before its update: the first frame after the
    // link was made gives it 1/30.
    EXPECT_NEAR(strengths[0], 1.0f / 30.0f, 1e-5f);
    EXPECT_NEAR(strengths[28], 29.0f / 30.0f, 1e-5f);
    EXPECT_NEAR(strengths[29], 1.0f, 1e-5f) << "full after 30 frames";
    EXPECT_FLOAT_EQ(strengths[34], 1.0f);
    ASSERT_EQ(unit->DrawLinks().size(), 1u);
    // The beam ends 1.125 above the soldier's position, not at the position itself.
    EXPECT_FLOAT_EQ(unit->DrawLinks()[0].m_target.y, soldier->GetPosition().y + 1.125f);
    // Out of the radius: no more healing at once, the beam fades.
    soldier->MoveTo(P(8, 0, 0));
    Frames(1);
    // Read after the first frame out of range, as the value that must hold for the whole fade.
    // That frame already counts as the first of the fade, so `frames` starts at 1.
    const float durability = soldier->durability;
    int32_t frames = 1;
    // The limit of 40 ends the loop if a link never goes away, and the upper bound below then
    // fails.
    while (unit->FindLink(soldier) && frames < 40) {
        Frames(1);
        ++frames;
        EXPECT_FLOAT_EQ(soldier->durability, durability);
    }
    // Thirty steps of 1/30 down from 1, give or take the last rounding.
    EXPECT_GE(frames, 30) << "faded out over 30 frames";
    // Thirty float subtractions of 1/30 may leave a tiny rest above zero, which takes one more
    // frame to clear.
    EXPECT_LE(frames, 31);
    EXPECT_TRUE(unit->DrawLinks().empty());
}

TEST_F(SupportUnitTest, StrandOneFadesInOverItsFirstPointAndOutOverItsLastFour) {
    // BuildBeam is static and works from the link alone, so a hand-made link is enough and no unit
    // is thrown.
    SupportUnitBullet01::Link link;
    link.m_strength = 1.0f;
    link.m_anchor = P(0, 1, 0);
    link.m_target = P(10, 1, 0);
    SupportUnitBullet01::Strands strands;
    const uint32_t n = 16;
    for (auto& strand : strands) strand.assign(n, xgl::ren::LinePoint{});
    // Phase b 0.5 puts the pulse of point q at sin((0.5 - q) 2 pi).
    SupportUnitBullet01::BuildBeam(strands, n, link, {0.2f, 0.6f, 1.0f, 1.0f}, 0.0f, 0.5f);
    // Strand alpha before the taper, between 0.1 and 0.2. Point 5 has q = 0.3125, so the sine is
    // about 0.924 and the alpha 0.192. At point 12 the sine is -1, which is held at 0 and leaves
    // 0.1.
    auto base = [&](uint32_t i) {
        const float q = static_cast<float>(i) / static_cast<float>(n);
        return 0.1f + 0.1f * std::max(0.0f, std::sin((0.5f - q) * 6.2831853f));
    };
    struct Case {
        uint32_t point;
        float factor;
    };
    // Points 1 and 12 are the outermost ones at full strength. Point 13 has half, and 14 and 15
    // have none, so the strand is invisible before its last point.
    const Case kCases[] = {{0, 0.0f}, {1, 1.0f}, {2, 1.0f}, {12, 1.0f}, {13, 0.5f}, {14, 0.0f}, {15, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.point);
        EXPECT_NEAR(strands[0][c.point].color[3], base(c.point) * c.factor, 1e-6f);
    }
    EXPECT_FLOAT_EQ(strands[2][1].color[3], 0.5f) << "the dust strand fades in over two points";
    EXPECT_FLOAT_EQ(strands[2][5].color[3], 1.0f);
    link.m_strength = 0.5f;
    // The same strands are filled again, so point 5 drops from about 0.192 to 0.096.
    SupportUnitBullet01::BuildBeam(strands, n, link, {0.2f, 0.6f, 1.0f, 1.0f}, 0.0f, 0.5f);
    EXPECT_NEAR(strands[0][5].color[3], base(5) * 0.5f, 1e-6f) << "times the link's strength";
}

}  // namespace support_unit_test
