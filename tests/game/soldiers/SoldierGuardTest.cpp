#include <gtest/gtest.h>

#include "animation_physics/physics/PhantomProbe.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/soldiers/SoldierRig.h"

namespace soldier_guard_test {

using namespace soldierrig;
using datakit::TpoNode;
using tpk::mt::Vector;

class SoldierGuardTest : public SoldierScene {
protected:
    // A hit travelling along `direction` (the soldier faces +z).
    static DamageInfo Hit(const Vector& direction, float area, uint16_t flags = 0) {
        DamageInfo d;
        d.attackerTeam = 1;
        d.amount = 10.0f;
        d.radius = area;
        d.position = {0.0f, 1.0f, 5.0f, 1.0f};
        d.direction = direction;
        d.flags = flags;
        return d;
    }
};

TEST_F(SoldierGuardTest, GuardDecisionBySideAreaAndForcedHits) {
    const Vector kFromFront{0.0f, 0.0f, -100.0f, 0.0f}, kFromBehind{0.0f, 0.0f, 100.0f, 0.0f};
    struct Case {
        const char* name;
        float halfAngle;
        Vector direction;
        float area;
        bool guarded;
    };
    const Case kCases[] = {
        {"no guard weapon: a front hit is not guarded", -1.0f, kFromFront, 0.0f, false},
        {"no guard weapon: an area hit is not guarded", -1.0f, kFromBehind, 3.0f, false},
        {"guard up: a directed hit from the front", 0.5f, kFromFront, 0.0f, true},
        {"guard up: a directed hit from behind", 0.5f, kFromBehind, 0.0f, false},
        {"guard up: an area hit from behind", 0.5f, kFromBehind, 3.0f, true},
        {"guard up: 0.6 rad aside is outside a 0.5 cone", 0.5f, {-68.4f, 0.0f, -82.5f, 0.0f}, 0.0f, false},
    };
    TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    Steps(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        soldier->guardHalfAngle = c.halfAngle;
        soldier->guardDamageFactor = c.halfAngle > 0.0f ? 0.25f : 1.0f;
        soldier->damageTakenMultiplier = 2.0f;
        soldier->IsDamageable(Hit(c.direction, c.area));
        EXPECT_EQ(soldier->guarding, c.guarded);
        EXPECT_EQ(soldier->guardedHit, c.guarded);
        EXPECT_FLOAT_EQ(soldier->damageTakenMultiplier, c.guarded ? 0.5f : 2.0f);
        DamageInfo d = Hit(c.direction, c.area);
        soldier->OnDamageReaction(d);
        EXPECT_FALSE(soldier->guardedHit);
        EXPECT_FLOAT_EQ(soldier->damageTakenMultiplier, 2.0f);
    }
}

TEST_F(SoldierGuardTest, AForcedHitReusesTheLastDecisionAndLeavesTheMultiplier) {
    TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    Steps(1);
    soldier->guardHalfAngle = 0.5f;
    soldier->guardDamageFactor = 0.25f;
    soldier->IsDamageable(Hit({0.0f, 0.0f, -100.0f, 0.0f}, 0.0f));
    ASSERT_TRUE(soldier->guarding);
    soldier->damageTakenMultiplier = 3.0f;
    // From behind, but forced: still guarded as decided before, multiplier untouched.
    soldier->IsDamageable(Hit({0.0f, 0.0f, 100.0f, 0.0f}, 0.0f, DamageFlags::Forced));
    EXPECT_TRUE(soldier->guarding);
    EXPECT_FLOAT_EQ(soldier->damageTakenMultiplier, 3.0f);
}

TEST_F(SoldierGuardTest, AGuardedHitPushesTheSoldierBackAlongTheHit) {
    TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    Steps(1);
    soldier->guardHalfAngle = 0.5f;
    soldier->guardDamageFactor = 0.25f;
    soldier->knockBackVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    DamageInfo d = Hit({0.0f, 0.0f, -1.0f, 0.0f}, 0.0f);
    ASSERT_TRUE(soldier->IsDamageable(d));
    soldier->OnDamageReaction(d);
    // k = 0.1 x ((30 - 0.5) / 32 + 0.5) = 0.1421875; the push keeps the hit's length 1.
    EXPECT_NEAR(soldier->knockBackVelocity.z, -0.1421875f * 60.0f, 1e-3f);
    EXPECT_EQ(soldier->knockBackVelocity.x, 0.0f);
    EXPECT_EQ(soldier->guardSoundCooldown, 8);
}

TEST_F(SoldierGuardTest, ANeckCaptureFromTheFrontOfARaisedGuardIsRefused) {
    struct Case {
        const char* name;
        float halfAngle;
        float captorZ;
        bool captured;
    };
    const Case kCases[] = {
        {"guard up, captor in front", 0.5f, 3.0f, false},
        {"guard up, captor behind", 0.5f, -3.0f, true},
        {"no guard, captor in front", -1.0f, 3.0f, true},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false), "guard" + std::to_string(n) + ".tpo");
        humanrig::TestHuman* captor =
            Make("captor" + std::to_string(n++) + ".tpo", HumanParams(), {0.0f, 0.0f, c.captorZ, 1.0f});
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(captor, nullptr);
        Steps(1);
        soldier->guardHalfAngle = c.halfAngle;
        PhantomProbe::CaptureRequest request;
        request.mode = 1;
        request.captor = tpk::ut::WeakPtr<xgs::game::SceneObject>(captor->LockSelf());
        EXPECT_EQ(soldier->OnMessage(PhantomProbe::kMessageCapture, &request), c.captured);
        EXPECT_EQ(soldier->captureState, c.captured ? 1 : 0);
        soldier->Remove();
        captor->Remove();
        Steps(1);
    }
}

TEST_F(SoldierGuardTest, KillNoticesCountOnlyVictimsNamingAnIntegerVariable) {
    m_data.achievements[u"AntKills"] = {};
    GameDataLink::AchievementVariable floating;
    floating.kind = 1;
    m_data.achievements[u"FloatKills"] = floating;
    struct Case {
        const char* name;
        const char16_t* key;  // null: no key
        int32_t antKills;
    };
    const Case kCases[] = {
        {"integer variable", u"AntKills", 1},
        {"float variable: left alone", u"FloatKills", 1},
        {"unknown variable", u"Nothing", 1},
        {"no key", nullptr, 1},
    };
    TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false));
    ASSERT_NE(soldier, nullptr);
    Bind(soldier);
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::TpoWriter writer = HumanParams();
        if (c.key) writer.Add(SoldierBase::kKeyKillCounter, TpoNode::String(c.key));
        humanrig::TestHuman* victim = Make("victim" + std::to_string(n++) + ".tpo", writer, {5, 0, 0, 1});
        ASSERT_NE(victim, nullptr);
        DamageInfo d;
        KillNoticeInfo notice{&d, victim};
        EXPECT_TRUE(soldier->OnMessage(GameObjectMessage::KillNotice, &notice));
        EXPECT_EQ(m_data.achievements[u"AntKills"].intValue, c.antKills);
        EXPECT_EQ(m_data.achievements[u"FloatKills"].floatValue, 0.0f);
    }
}

TEST_F(SoldierGuardTest, ChatVoiceAnswersFalseAndAppealsPickLayerOrSafeFile) {
    TestSoldier* soldier = MakeArmed();
    ASSERT_NE(soldier, nullptr);
    Steps(2);
    EXPECT_FALSE(soldier->OnMessage(GameObjectMessage::ChatVoice, nullptr));
    struct Case {
        const char* name;
        const char16_t* appeal;
        const char16_t* path;  // empty: refused
        bool shown;
    };
    const Case kCases[] = {
        {"name,0 hides the weapons", u"wave,0", u"app:/appeal/wave.canm", false},
        {"name keeps them shown", u"wave", u"app:/appeal/wave.canm", true},
        {"name,1 keeps them shown", u"wave,1", u"app:/appeal/wave.canm", true},
        {"a parent folder is refused", u"../save", u"", true},
        {"a separator is refused", u"sub/wave", u"", true},
        {"a drive is refused", u"app:wave", u"", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool shown = true;
        EXPECT_EQ(soldier->AppealPath(c.appeal, &shown), std::u16string(c.path).empty() ? u"" : u"wave.canm");
        if (*c.path) {
            EXPECT_EQ(shown, c.shown);
        }
    }
    // With the folder key the path gains the folder.
    TestSoldier* second = nullptr;
    {
        datakit::TpoWriter writer = SoldierParams({}, {}, false, false);
        writer.Add(SoldierBase::kKeyAppealAnimation,
                   TpoNode::Array({TpoNode::String(u"Appeal"), TpoNode::String(u"app:/appeal/")}));
        second = MakeSoldier(writer, "appealer.tpo");
    }
    ASSERT_NE(second, nullptr);
    Steps(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(second->AppealPath(c.appeal, nullptr), std::u16string(c.path));
    }
    // The armed soldier hides its weapon for "name,0" and enters AppealLoad.
    AppealInfo appeal;
    appeal.kind = 1;
    appeal.name = u"wave,0";
    ASSERT_TRUE(soldier->OnMessage(GameObjectMessage::Appeal, &appeal));
    ASSERT_FALSE(soldier->GetWeapons().empty());
    EXPECT_FALSE(soldier->GetWeapons()[0]->IsVisible());
    EXPECT_EQ(soldier->lastAppealPath, u"wave.canm");
}

}  // namespace soldier_guard_test
