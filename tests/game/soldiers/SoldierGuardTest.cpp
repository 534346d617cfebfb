/*
 * Puts soldiers into the rig's scene and checks how they answer hits, captures, kill notices, chat
 * and appeals. The guard cases rely on a fixed order: IsDamageable decides whether a hit is
 * guarded and scales the damage multiplier, then OnDamageReaction uses up that decision and gives
 * the multiplier back. Capture and kill notices come in through OnMessage with a second human as
 * the other party. The appeal cases first check the path built from a name, then follow a clip
 * file from AppealLoad through Appeal to Stand, stepping the scene while another thread reads the
 * file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "animation_physics/physics/PhantomProbe.h"
#include "game/objects/GameObjectMessage.h"
#include "tools/datakit/animation/AnimationWriter.h"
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
        // A radius of 0 makes a directed hit, which the guard judges by its direction; a radius
        // above 0 makes an area hit, which a raised guard stops from behind too.
        d.radius = area;
        d.position = {0.0f, 1.0f, 5.0f, 1.0f};
        d.direction = direction;
        d.flags = flags;
        return d;
    }
};

TEST_F(SoldierGuardTest, GuardDecisionBySideAreaAndForcedHits) {
    // Directions say where the hit is going, not where it comes from: a hit from the front flies
    // against the +z facing and so has a negative z.
    const Vector kFromFront{0.0f, 0.0f, -100.0f, 0.0f}, kFromBehind{0.0f, 0.0f, 100.0f, 0.0f};
    struct Case {
        const char* name;
        float halfAngle;
        Vector direction;
        float area;
        bool guarded;
    };
    // A half angle of -1 means no guard is up, and then neither direction nor area can make the
    // hit guarded. At 0.5 a directed hit has to come from inside the cone around the facing, while
    // the area hit from behind is guarded all the same.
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
        // Set afresh for each row, and to 2 rather than 1 so that scaling and restoring both show:
        // a guarded hit gives 2.0 x 0.25 = 0.5, an unguarded one stays at 2.0.
        soldier->damageTakenMultiplier = 2.0f;
        // Called for its side effects: it stores the decision in guarding and guardedHit and
        // scales the multiplier, which the checks below read.
        soldier->IsDamageable(Hit(c.direction, c.area));
        EXPECT_EQ(soldier->guarding, c.guarded);
        EXPECT_EQ(soldier->guardedHit, c.guarded);
        EXPECT_FLOAT_EQ(soldier->damageTakenMultiplier, c.guarded ? 0.5f : 2.0f);
        DamageInfo d = Hit(c.direction, c.area);
        // The reaction closes the hit. It clears guardedHit and puts the multiplier back to 2.0,
        // so the guard factor counts for this hit alone and does not pile up over several.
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
    // Overwritten after the first decision so that a second scaling would be seen: 3.0 x 0.25
    // would give 0.75 instead of 3.0.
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
    // Starts from rest, so what is read after the reaction is the push alone.
    soldier->knockBackVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    DamageInfo d = Hit({0.0f, 0.0f, -1.0f, 0.0f}, 0.0f);
    ASSERT_TRUE(soldier->IsDamageable(d));
    // Needs the IsDamageable call above, which marks the hit as guarded. With the k worked out
    // below, the push is 0.1421875 x 60 = 8.53, negative on z because the hit travels that way.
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
    // The soldier faces +z, so a captor at z = 3 stands before the guard and one at z = -3 behind
    // it. Only a raised guard facing the captor refuses; the last row shows that the front alone
    // is no protection.
    const Case kCases[] = {
        {"guard up, captor in front", 0.5f, 3.0f, false},
        {"guard up, captor behind", 0.5f, -3.0f, true},
        {"no guard, captor in front", -1.0f, 3.0f, true},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Soldier and captor share the number n, which goes up only when the captor is made, so
        // each pass writes parameter files of its own.
        TestSoldier* soldier = MakeSoldier(SoldierParams({}, {}, false, false), "guard" + std::to_string(n) + ".tpo");
        humanrig::TestHuman* captor =
            Make("captor" + std::to_string(n++) + ".tpo", HumanParams(), {0.0f, 0.0f, c.captorZ, 1.0f});
        ASSERT_NE(soldier, nullptr);
        ASSERT_NE(captor, nullptr);
        Steps(1);
        soldier->guardHalfAngle = c.halfAngle;
        PhantomProbe::CaptureRequest request;
        request.mode = 1;
        // The request holds the captor weakly and does not keep it alive.
        request.captor = tpk::ut::WeakPtr<xgs::game::SceneObject>(captor->LockSelf());
        EXPECT_EQ(soldier->OnMessage(PhantomProbe::kMessageCapture, &request), c.captured);
        EXPECT_EQ(soldier->captureState, c.captured ? 1 : 0);
        // Both leave the scene before the next pass, so that its pair does not meet the humans of
        // this one.
        soldier->Remove();
        captor->Remove();
        Steps(1);
    }
}

// The name of the counter is read from the victim's parameters, not the killer's. A notice is
// answered with true even when it counts nothing.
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
    // antKills is the running total after each row, not the gain of that row: the first row raises
    // it to 1 and the other three must leave it there. Moving the first row down would break the
    // numbers.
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
    // The path column is the full path with the folder. The text after the comma only says whether
    // the weapons stay visible; a name that could lead out of the folder gives an empty path.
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
        // This soldier has no folder key, so an accepted name comes back as the bare file name.
        // The accepted rows all name "wave", which is why one expected value serves them.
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
        // The same names with the folder in front. The refused ones stay empty rather than giving
        // the bare folder, and the caller may pass null when it does not care about visibility.
        EXPECT_EQ(second->AppealPath(c.appeal, nullptr), std::u16string(c.path));
    }
    // The armed soldier hides its weapon for "name,0" and enters AppealLoad.
    AppealInfo appeal;
    appeal.kind = 1;
    appeal.name = u"wave,0";
    ASSERT_TRUE(soldier->OnMessage(GameObjectMessage::Appeal, &appeal));
    ASSERT_FALSE(soldier->GetWeapons().empty());
    EXPECT_TRUE(soldier->IsInState(&HumanBase::AppealLoad));
    EXPECT_TRUE(soldier->poseFlags & HumanPose::NoWeaponSwitch);
    EXPECT_EQ(soldier->lastAppealPath, u"wave.canm");
}

TEST_F(SoldierGuardTest, AnAppealFilePlaysItsClipThenTheSoldierStandsWithWeaponsShownAgain) {
    // "wave": 30 frames on a node the doll lacks (the driver skips it).
    datakit::CanmSpec spec;
    spec.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    datakit::CanmClipSpec clip;
    clip.name = u"wave";
    // Two keys, 30 frames apart, span the whole length of the clip.
    clip.length = 30;
    clip.keyInterval = 30;
    clip.keyCount = 2;
    clip.nodes = {{u"Ghost", {0, datakit::kCanmNoTrack, datakit::kCanmNoTrack}}};
    spec.clips = {clip};
    // Stored in capitals while the appeal asks for "wave", so the first case also needs a lookup
    // that does not depend on the case of the name.
    Write("WAVE.CANM", datakit::WriteCanm(spec));
    struct Case {
        const char* name;
        const char16_t* appeal;
        bool plays;  // false: the file is missing
    };
    const Case kCases[] = {{"a file that exists plays", u"wave,0", true}, {"a missing file", u"nowhere,0", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteWeapon("rifle.tpo", ShootKeys());
        WriteWeapon("second.tpo", ShootKeys());
        datakit::TpoWriter writer = SoldierParams({Set({0, 1})}, {u"app:/rifle.tpo", u"app:/second.tpo"});
        writer.Add(SoldierBase::kKeyAppealAnimation, TpoNode::Array({TpoNode::String(u"Appeal"), TpoNode::String(u"app:/")}));
        TestSoldier* soldier = MakeSoldier(writer, "appealer.tpo");
        ASSERT_NE(soldier, nullptr);
        Steps(2);
        AppealInfo appeal;
        appeal.kind = 1;
        appeal.name = c.appeal;
        ASSERT_TRUE(soldier->OnMessage(GameObjectMessage::Appeal, &appeal));
        // Showing the weapons again is the appeal end of kind 1 (the rig's
        // weapons have no drawn model whose visibility could be seen).
        // The read runs on the reader thread: wait for it, a step at a time.
        int steps = 0;
        // The limit of 2000 keeps a load that never ends from hanging the test. The state is asked
        // again after the step so that no time is slept away once the load is over.
        for (; steps < 2000 && soldier->IsInState(&HumanBase::AppealLoad); ++steps) {
            Steps(1);
            if (soldier->IsInState(&HumanBase::AppealLoad)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!c.plays) {
            EXPECT_TRUE(soldier->IsInState(&HumanBase::Stand));
            EXPECT_EQ(soldier->appealEnds, std::vector<int32_t>{1}) << "a gesture that cannot load shows the weapons";
            // A missing file goes from AppealLoad straight to Stand, so there is no driver or clip
            // to look at.
            continue;
        }
        ASSERT_TRUE(soldier->IsInState(&HumanBase::Appeal));
        ASSERT_NE(soldier->appealDriver, nullptr);
        EXPECT_TRUE(soldier->appealDriver->HasClip());
        EXPECT_TRUE(soldier->poseFlags & HumanPose::HoldVelocity);
        int played = 0;
        // Also limited: a clip that never ends stops at 100 and then fails the range check below.
        // Inside the loop the list of ends must stay empty, since the weapons may come back only
        // when the gesture is over.
        while (played < 100 && soldier->IsInState(&HumanBase::Appeal)) {
            EXPECT_TRUE(soldier->appealEnds.empty());
            Steps(1);
            ++played;
        }
        // The 30 frames play one a step, then the soldier stands again.
        EXPECT_GE(played, 30);
        EXPECT_LE(played, 32);
        EXPECT_TRUE(soldier->IsInState(&HumanBase::Stand));
        EXPECT_EQ(soldier->appealEnds, std::vector<int32_t>{1});
        // The driver lives only as long as the gesture; leaving Appeal lets go of it.
        EXPECT_EQ(soldier->appealDriver, nullptr);
    }
}

}  // namespace soldier_guard_test
