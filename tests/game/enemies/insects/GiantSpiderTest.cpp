// The sample data's giant spider (the files the sample-data builder makes,
// read as the program reads them) in the insects' headless scene with the
// game's factory table: its level's threads, the command bytes and the
// three-phase leap, the thread volley's cone, colour and riders, the blast
// that throws it into its ragdoll and its pushes, its death, and its AI:
// roaming around home, the leap factor, the target below and the chaser's
// leaps.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "framework/input/ControllerManager.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/SpiderStringBullet02.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/SpiderFixture.h"

namespace giant_spider_test {

using tpk::mt::Vector;

// The helpers stand for the two ways a spider is driven: Pad binds a player's input, UnderAi
// switches the AI on. The others read the results back from the scene and from the ragdoll.
class GiantSpiderTest : public spidertest::SpiderTest {
protected:
    // A bound pad drives the spider: its buttons are the command bytes.
    void Pad(GiantSpider* spider, bool leap, bool attack) {
        // The spider keeps a pointer to the fixture's pad, so the buttons stay held through later
        // steps until Pad is called again.
        spider->playerInput = &m_pad;
        m_pad.buttons[0].held = leap;
        m_pad.buttons[1].held = attack;
    }
    // Handed to the AI at a level; its first AI step takes the home point.
    void UnderAi(GiantSpider* spider, float level = 10.0f) {
        // The level has to be set before the first AI step, because the tests read the factors
        // derived from it right after this call.
        spider->aiStrength = level;
        spider->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        Frames(1);
    }
    std::vector<SpiderStringBullet02*> LiveThreads() {
        // Threads made since the last step are still pending; this brings them into the live list,
        // so they can be found without running another step. Threads already being removed are
        // left out.
        m_system->ActivatePending();
        std::vector<SpiderStringBullet02*> threads;
        for (xgs::game::SceneObject* object : m_system->LiveObjects())
            if (auto* thread = dynamic_cast<SpiderStringBullet02*>(object); thread && !thread->IsRemoving())
                threads.push_back(thread);
        return threads;
    }
    // The largest speed of the ragdoll's bodies in the world.
    static float FastestBody(GiantSpider* spider) {
        // Stays 0 when no body is in the world, which makes a lower bound on the result fail
        // instead of pass.
        float fastest = 0.0f;
        RagdollController& ragdoll = spider->Ragdoll();
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
            const RagdollController::Body& body = ragdoll.GetBody(i);
            if (!body.rigidBody || !body.IsInWorld()) continue;
            fastest = std::max(fastest, tpk::mt::Vec3Length(xgs::havok::FromPhysics(body.rigidBody->GetLinearVelocity())));
        }
        return fastest;
    }
    static float Angle(const Vector& a, const Vector& b) {
        const float c = tpk::mt::Vec3Dot(a, b) / (tpk::mt::Vec3Length(a) * tpk::mt::Vec3Length(b));
        // Rounding can push the cosine of two nearly parallel vectors just past 1, where acos
        // gives NaN. Both vectors must have a length above zero.
        return std::acos(std::clamp(c, -1.0f, 1.0f));
    }

    xgs::ControllerManager::PlayerInput m_pad;
};

// Checks the names that tie the sample files to the code: clips, locator, wake-up node, ragdoll
// bodies and sounds. If one were missing, later tests would fail in places that don't point to the
// data.
TEST_F(GiantSpiderTest, TheSampleSpiderHasEveryClipItsSpinneretAndTheRagdollItsReactionsName) {
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    // A negative index means that the clip was not found.
    for (int32_t i = 0; i < GiantSpider::kSpiderClipCount; ++i)
        EXPECT_GE(spider->GetSpiderClipIndex(static_cast<GiantSpider::SpiderClip>(i)), 0) << "clip " << i;
    EXPECT_NE(spider->spinneret.locator, nullptr);
    EXPECT_NE(spider->wakeNode, nullptr);
    EXPECT_NE(spider->guard.body, nullptr) << "the wake-up node's ragdoll body";
    for (const char16_t* node : GiantSpider::kBlownNodes) EXPECT_GE(spider->Ragdoll().FindBodyByName(node), 0);
    for (const char16_t* se : {u"spider_damage", u"spider_hit", u"spider_dead", u"spider_dead_blood", u"spider_walk"}) {
        bool found = false;
        for (const auto& name : m_sounds.names) found = found || name == se;
        EXPECT_TRUE(found);
    }
    // The spinneret sits under the fangs, ahead of the body, and follows it.
    const Vector ahead = tpk::mt::Vec3Sub(spider->spinneretMatrix.GetRow(3), spider->GetPosition());
    // Row 2 of the world matrix is the spider's forward, so the dot product is how far ahead the
    // spinneret lies.
    EXPECT_GT(tpk::mt::Vec3Dot(ahead, spider->GetWorld().GetRow(2)), 0.5f);
}

// The thread count fits level / 5 + 1, cut to a whole number and held to 1..16. Damage is 0.375 x
// level but at least 1, and speed is level / 400 + 0.8; both are then scaled by the sample data.
// At level 10 that makes 3 threads, 3.75 and 0.825.
TEST_F(GiantSpiderTest, TheLevelSetsTheThreadsAndALevelAtOrBelowZeroStaysFinite) {
    // Entry 0 scales the thread's size, entry 1 its speed and entry 2 its damage.
    const float* ammo = sampledata::kGiantSpiderAmmo;
    struct Case {
        const char* name;
        float level;
        int32_t threads;
        float damage, speed;
    };
    const Case kCases[] = {{"level 10", 10.0f, 3, 3.75f * ammo[2], 0.825f * ammo[1]},
                           {"level 74: 15.8 threads", 74.0f, 15, 74.0f * 0.375f * ammo[2], (74.0f / 400.0f + 0.8f) * ammo[1]},
                           {"level 75", 75.0f, 16, 75.0f * 0.375f * ammo[2], (75.0f / 400.0f + 0.8f) * ammo[1]},
                           {"level 200", 200.0f, 16, 75.0f * ammo[2], 1.3f * ammo[1]},
                           {"level 0: damage 1", 0.0f, 1, 1.0f * ammo[2], 0.8f * ammo[1]},
                           {"level -10", -10.0f, 1, 1.0f * ammo[2], (-10.0f / 400.0f + 0.8f) * ammo[1]}};
    // One spider goes through all the levels, so SetLevel must work from the base values each
    // time; scaling the previous result would fail from the second case on.
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        spider->SetLevel(c.level);
        EXPECT_EQ(spider->threadCount, c.threads);
        EXPECT_NEAR(spider->threadRecord.m_damage, c.damage, 1e-4f);
        EXPECT_NEAR(spider->threadRecord.m_speed, c.speed, 1e-5f);
        EXPECT_FLOAT_EQ(spider->threadSpeed, spider->threadRecord.m_speed);
        EXPECT_FLOAT_EQ(spider->threadRecord.m_size, 0.1f * ammo[0]);
        EXPECT_EQ(spider->threadRecord.m_alive_time, 300);
        // The record holds the address of the spider's own matrix, so the threads can follow the
        // spinneret as it moves.
        EXPECT_EQ(spider->threadRecord.m_follow_matrix, &spider->spinneretMatrix);
        // Matters most at level 0 and below, where a division by the level would give infinity.
        EXPECT_TRUE(std::isfinite(spider->levelBloodFactor));
    }
    spider->SetLevel(5.0f);
    EXPECT_NEAR(spider->levelBloodFactor, 1.9f, 1e-5f);
}

// Attack wins when both bytes are set, and the leap velocity then stays zero, so the leap was
// never begun. While the attack runs, neither a held leap button nor a direct call to TryLeap
// breaks it.
TEST_F(GiantSpiderTest, CommandByteZeroLeapsFromStandingButNotWhileAttacking) {
    struct Case {
        const char* name;
        bool leap, attack;
        GiantSpider::SpiderAction expected;
        Vector velocity;
    };
    // The velocities are in the spider's frame, in units per second: y is up and z forward.
    const Case kCases[] = {{"byte 0: the forward leap", true, false, &GiantSpider::ActionJumpStart, {0.0f, 30.0f, 30.0f, 0.0f}},
                           {"byte 1: the attack, and the step ends", false, true, &GiantSpider::ActionAttack, {}},
                           {"both: the attack", true, true, &GiantSpider::ActionAttack, {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider();
        ASSERT_NE(spider, nullptr);
        Pad(spider, c.leap, c.attack);
        Frames(1);
        EXPECT_TRUE(spider->IsRunningSpider(c.expected));
        EXPECT_FLOAT_EQ(spider->leapVelocity.y, c.velocity.y);
        EXPECT_FLOAT_EQ(spider->leapVelocity.z, c.velocity.z);
        if (c.attack) {
            // Attacking (flags 0), byte 0 alone is ignored.
            Pad(spider, true, false);
            Frames(5);
            EXPECT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionAttack));
            EXPECT_FLOAT_EQ(spider->leapVelocity.y, 0.0f);
            // TryLeap reports the refusal in its return value, and the running action stays as it
            // is.
            EXPECT_FALSE(spider->TryLeap({0.0f, 1.0f, 0.0f, 0.0f}));
        }
        spider->Remove();
        Frames(2);
    }
}

// Follows one leap through its three actions: the take-off clip on the ground, the flight from the
// clip's jump event on, and the landing that passes into walking or standing.
TEST_F(GiantSpiderTest, TheLeapTakesOffOnItsEventFliesAlongTheSpidersFrameAndLandsWalking) {
    GiantSpider* spider = SettledSpider(0.0f, 0.0f, 0.0f, true);
    ASSERT_NE(spider, nullptr);
    // The spider has to face the world's +x here. Facing +z, its own frame and the world's would
    // agree, and a leap along the wrong one would go unnoticed.
    ASSERT_GT(spider->GetWorld().GetRow(2).x, 0.999f);
    const Vector start = spider->GetPosition();
    const Vector forward = spider->GetWorld().GetRow(2);
    ASSERT_TRUE(spider->TryLeap(GiantSpider::kCommandLeap));
    // Stays -1 if the flight never begins, so the ASSERT after the loop also covers that case.
    int took = -1;
    for (int i = 0; i < 40 && took < 0; ++i) {
        Frames(1);
        if (spider->IsRunningSpider(&GiantSpider::ActionJumpLoop)) took = i;
    }
    ASSERT_GE(took, 10) << "the take-off clip runs to its jump event";
    EXPECT_FALSE(spider->IsOnGround());
    float highest = start.y;
    bool landed = false;
    // The bound of 400 steps ends the loop even if the spider never lands; the ASSERT below then
    // reports it.
    for (int i = 0; i < 400 && !landed; ++i) {
        Frames(1);
        highest = std::max(highest, spider->GetPosition().y);
        landed = spider->IsRunningSpider(&GiantSpider::ActionJumpEnd);
    }
    ASSERT_TRUE(landed);
    EXPECT_GT(highest, start.y + 8.0f) << "30 units a second up under twice the world's gravity";
    const Vector moved = tpk::mt::Vec3Sub(spider->GetPosition(), start);
    EXPECT_GT(tpk::mt::Vec3Dot(moved, forward), 30.0f) << "along the spider's forward, not the world's";
    // The world's z is sideways for this spider, so hardly any movement may show there.
    EXPECT_LT(std::fabs(moved.z), 3.0f);
    for (int i = 0; i < 60 && spider->IsRunningSpider(&GiantSpider::ActionJumpEnd); ++i) Frames(1);
    // Either action is right after the landing, depending on whether the spider is moving.
    EXPECT_TRUE(spider->IsRunning(&InsectBase::ActionWalk) || spider->IsRunning(&InsectBase::ActionStand));
}

TEST_F(GiantSpiderTest, LeavingTheGroundDuringTheTakeOffClipFallsWithTheInsectsFall) {
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    ASSERT_TRUE(spider->TryLeap(GiantSpider::kCommandLeap));
    Frames(2);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionJumpStart));
    // Makes the spider let go of the ground in the middle of the take-off clip, before the jump
    // event.
    spider->Cling().releaseSteps = 4;
    Frames(1);
    // The flight action belongs to a leap that took off on its event, so losing the ground earlier
    // must lead to the ordinary fall.
    EXPECT_TRUE(spider->IsRunning(&InsectBase::ActionFall));
    EXPECT_FALSE(spider->IsRunningSpider(&GiantSpider::ActionJumpLoop));
}

// The cone is 0.1 + 0.1 / (count - index), so it widens slowly at first and most at the end:
// 0.133, 0.15 and 0.2 for three threads. The divisor is 1 for the last thread, so a volley of one
// is no special case and gets 0.2.
TEST_F(GiantSpiderTest, TheThreadConeWidensAcrossTheVolley) {
    struct Case {
        int32_t index, count;
        float cone;
    };
    const Case kCases[] = {{0, 1, 0.2f}, {0, 3, 0.1f / 3.0f + 0.1f}, {1, 3, 0.15f}, {2, 3, 0.2f},
                           {0, 16, 0.10625f}, {15, 16, 0.2f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.count));
        EXPECT_NEAR(GiantSpider::ThreadCone(c.index, c.count), c.cone, 1e-6f);
    }
}

TEST_F(GiantSpiderTest, AVolleyDimsWithTheSceneTypeAndItsThreadsRideTheSpider) {
    struct Case {
        const char* name;
        int32_t sceneType;
        float shade;
    };
    const Case kCases[] = {{"scene type 0", 0, 1.0f}, {"scene type 1", 1, 0.5f}, {"scene type 16", 16, 0.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider();
        ASSERT_NE(spider, nullptr);
        // Set before the volley, because the colour is read from the threads as they were made.
        m_system->frameLightSceneType = c.sceneType;
        const Vector d = spider->GetWorld().GetRow(2);
        spider->FireThreads(d, 0x1234);
        const std::vector<SpiderStringBullet02*> threads = LiveThreads();
        ASSERT_EQ(threads.size(), 3u) << "level 10";
        EXPECT_EQ(spider->volleys, 1);
        EXPECT_EQ(spider->threadsMade, 3);
        for (size_t i = 0; i < threads.size(); ++i) {
            const BulletControl::InitParam& record = threads[i]->m_control.m_param;
            EXPECT_FLOAT_EQ(record.m_color.x, c.shade);
            EXPECT_FLOAT_EQ(record.m_color.z, c.shade);
            EXPECT_FLOAT_EQ(record.m_color.w, 1.0f);
            EXPECT_EQ(record.m_team, 1);
            EXPECT_EQ(threads[i]->GetCarrier(), spider);
            // The cone depends on the index, so this also needs the live list to keep the volley's
            // order: the first thread has the tightest limit, about 0.133.
            EXPECT_LE(Angle(threads[i]->GetWorld().GetRow(2), d),
                      GiantSpider::ThreadCone(static_cast<int32_t>(i), 3) + 1e-4f);
        }
        spider->Remove();
        // Looked at before the next steps run, while the removed threads can still be reached
        // through these pointers.
        for (SpiderStringBullet02* thread : threads) EXPECT_TRUE(thread->IsRemoving()) << "removed with the spider";
        Frames(2);
        // Puts the scene back to type 0, so the dimming doesn't last beyond the case.
        m_system->frameLightSceneType = 0;
    }
}

// Goes the whole way from the button to the threads: the command starts the attack clip, the
// clip's event fires, and the volley goes toward the target instead of straight ahead.
TEST_F(GiantSpiderTest, TheAttackClipsFireEventAimsAVolleyAtTheTarget) {
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    // Seen from the origin the target is about 34 degrees off +z, far more than the cone, so a
    // volley fired straight ahead would fail the angle check.
    anttest::AntDummy* target = MakeDummy(12.0f, 0.5f, 18.0f);
    ASSERT_NE(target, nullptr);
    target->SetTeam(0, true);
    spider->SetTarget(target);
    Pad(spider, false, true);
    Frames(1);
    // One step of the button is enough: the attack runs on by itself, and releasing it avoids a
    // second command.
    Pad(spider, false, false);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionAttack));
    std::vector<SpiderStringBullet02*> threads;
    // The threads appear only when the clip reaches its fire event, so the scene is stepped until
    // they do, at most 60 times.
    for (int i = 0; i < 60 && threads.empty(); ++i) {
        Frames(1);
        threads = LiveThreads();
    }
    ASSERT_EQ(threads.size(), 3u);
    const Vector toTarget = tpk::mt::Vec3Sub(target->GetPosition(), spider->spinneretMatrix.GetRow(3));
    for (SpiderStringBullet02* thread : threads) {
        // The widest cone is 0.2; the rest is slack.
        EXPECT_LT(Angle(thread->GetWorld().GetRow(2), toTarget), 0.21f);
        // The string hangs from the spinneret.
        const Vector mouth = spider->spinneretMatrix.GetRow(3);
        EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(thread->GetPoint(0).m_position, mouth)), 1e-4f);
    }
}

// The walking body and the ragdoll take turns in the physics world: the throw takes the walking
// body out, and getting up brings it back and ends the ragdoll.
TEST_F(GiantSpiderTest, ABlastThrowsItIntoItsRagdollAndItGetsUpWhenItCameToRest) {
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    DamageInfo blast = Hit(1.0f, 2.0f);
    // The blast sits 3 units above the spider, so it has a clear direction to push in.
    blast.position = tpk::mt::Vec3Add(spider->GetPosition(), {0.0f, 3.0f, 0.0f, 0.0f});
    spider->OnDamageReaction(blast);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionBlown));
    EXPECT_TRUE(spider->ragdollStarted);
    EXPECT_EQ(spider->Cling().GetBody()->GetWorld(), nullptr) << "the limp body took the walking body's place";
    // 60 steps are one second, still inside the 1.5 s in which the spider can't get up.
    Frames(60);
    EXPECT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionBlown)) << "not before 1.5 s";
    // How long the ragdoll takes to come to rest isn't fixed, so the test waits for the change of
    // action, up to a limit.
    for (int i = 0; i < 200 && spider->IsRunningSpider(&GiantSpider::ActionBlown); ++i) Frames(1);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionWakeUp));
    EXPECT_FALSE(spider->ragdollStarted);
    EXPECT_NE(spider->Cling().GetBody()->GetWorld(), nullptr) << "the walking body is back";
    for (int i = 0; i < 120 && spider->IsRunningSpider(&GiantSpider::ActionWakeUp); ++i) Frames(1);
    EXPECT_TRUE(spider->IsRunning(&InsectBase::ActionStand));
}

// The reach is the blast's radius for a dead spider and half of it for a living one, capped at 20
// and then multiplied by 8. Radius 10 gives 5 and so 40 alive, but 80 dead; radius 60 gives 30,
// capped to 20, and so 160.
TEST_F(GiantSpiderTest, ABlastPushesALivingRagdollWithHalfTheReachOfADeadOne) {
    struct Case {
        const char* name;
        bool dead;
        float radius;
        float push;  // 8 x min(reach, 20)
    };
    const Case kCases[] = {{"alive, radius 10", false, 10.0f, 40.0f},
                           {"dead, radius 10", true, 10.0f, 80.0f},
                           {"alive, radius 60: capped", false, 60.0f, 160.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider();
        ASSERT_NE(spider, nullptr);
        if (c.dead) spider->durability = 0.0f;  // the hit that reacts here has taken it
        DamageInfo blast = Hit(1.0f, c.radius);
        blast.position = tpk::mt::Vec3Add(spider->GetPosition(), {0.0f, 3.0f, 0.0f, 0.0f});
        spider->OnDamageReaction(blast);
        ASSERT_TRUE(spider->ragdollStarted);
        // Confirms that the case really took the branch it names, since the expected push depends
        // on it.
        EXPECT_EQ(spider->IsDead(), c.dead);
        // The death fling adds 9 up; the push is the rest.
        const float fastest = FastestBody(spider);
        // Measured before any step, so gravity and contacts have not changed the speeds yet. The
        // band is 15 percent either way; a dead spider may be up to 9 faster because of its fling.
        EXPECT_GT(fastest, c.push * 0.85f);
        EXPECT_LT(fastest, c.push * 1.15f + (c.dead ? 9.0f : 0.0f));
        spider->Remove();
        Frames(2);
    }
}

TEST_F(GiantSpiderTest, ADeadSpiderSoundsFlingsUpAndIsRemovedFifteenSecondsLater) {
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    // The amount is worked out before the next line sets the durability to 0; the other way round
    // it would be only 1.
    DamageInfo kill = Hit(spider->durability + 1.0f);
    spider->durability = 0.0f;
    // The reaction is called directly, so the test itself has to take the durability away first.
    spider->OnDamageReaction(kill);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionDead));
    EXPECT_EQ(m_sounds.Count(u"spider_dead"), 1);
    EXPECT_EQ(m_sounds.Count(u"spider_dead_blood"), 1);
    // Both blown nodes' bodies turned dynamic and took the fling: 0.15 x 60
    // up on average (the tilt turns them about their middle).
    for (const char16_t* node : GiantSpider::kBlownNodes) {
        const RagdollController::Body& body =
            spider->Ragdoll().GetBody(static_cast<size_t>(spider->Ragdoll().FindBodyByName(node)));
        EXPECT_EQ(body.mode, RagdollController::kModeDynamic);
    }
    // The mean is used because the tilt makes single bodies faster or slower than the fling: 0.15
    // x 60 = 9.
    EXPECT_NEAR(spider->Ragdoll().GetMeanVelocity().y, 9.0f, 0.5f);
    // 14 seconds are 840 steps, and the 62 that follow make 902, two more than the 900 of 15
    // seconds.
    Frames(14 * 60);
    EXPECT_FALSE(spider->IsRemoving());
    Frames(62);
    EXPECT_TRUE(spider->IsRemoving());
}

// The size is a tenth of the amount, at most 4. An amount of 0.12 gives 0.012 and still sprays,
// while 0.09 would give 0.009 and sprays nothing.
TEST_F(GiantSpiderTest, HitBloodFollowsTheAmountAndItsBounds) {
    struct Case {
        const char* name;
        float amount, size;
        bool sprayed;
    };
    const Case kCases[] = {{"10: 1.0", 10.0f, 1.0f, true},
                           {"100: capped at 4", 100.0f, 4.0f, true},
                           {"0.12: just above the least", 0.12f, 0.012f, true},
                           {"0.09: none", 0.09f, 0.0f, false}};
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spider->SprayHitBlood(spider->GetPosition(), {0.0f, 1.0f, 0.0f, 0.0f}, c.amount), c.sprayed);
        // The last case comes after one that sprayed, so the 0 expected there shows that a refused
        // spray also resets the stored size.
        EXPECT_NEAR(spider->lastHitBloodSize, c.size, 1e-5f);
    }
}

// ---- AI ----

TEST_F(GiantSpiderTest, TheLeapFactorAndAttackIntervalFollowTheLevel) {
    struct Case {
        const char* name;
        float level;
        float leap, interval;
    };
    // The leap factor is 0.95 + level / 200, at most 2: level 110 gives 1.5, and level 500 would
    // give 3.45. The interval is 0.5 + 1 / level with the divisor held to at least 0.1, so level 0
    // gives 10.5 instead of infinity.
    const Case kCases[] = {{"level 10", 10.0f, 1.0f, 0.6f},
                           {"level 110", 110.0f, 1.5f, 1.0f / 110.0f + 0.5f},
                           {"level 210", 210.0f, 2.0f, 1.0f / 210.0f + 0.5f},
                           {"level 500: capped", 500.0f, 2.0f, 1.0f / 500.0f + 0.5f},
                           {"level 0: the least level divides", 0.0f, 0.95f, 10.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider();
        ASSERT_NE(spider, nullptr);
        UnderAi(spider, c.level);
        EXPECT_NEAR(spider->leapFactor, c.leap, 1e-5f);
        EXPECT_NEAR(spider->attackIntervalFactor, c.interval, 1e-5f);
        EXPECT_EQ(spider->chaseTime, sampledata::kGiantSpiderChaseTime);
        EXPECT_FLOAT_EQ(spider->attackFar, sampledata::kGiantSpiderAttackFar);
        // Without a target the AI begins by roaming.
        EXPECT_TRUE(spider->IsRunningAi(&GiantSpider::AiWander));
        spider->Remove();
        Frames(2);
    }
}

// The timers run one after another: the action timer first, then the turn timer, then the wander
// timer. Each phase is given a few steps, so the test can see the input of every one and the
// change from one to the next.
TEST_F(GiantSpiderTest, RoamingItWalksHomeAtHalfSpeedThenTurnsInPlaceThenWalksOn) {
    struct Case {
        const char* name;
        float homeAway;
        float homeMove;  // units per second while the action timer runs
    };
    // During the action timer the spider heads home only from far enough away: at 50 units it
    // walks at half speed, at 30 it stands still.
    const Case kCases[] = {{"home 50 away", 50.0f, 0.5f * 60.0f}, {"home 30 away", 30.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider();
        ASSERT_NE(spider, nullptr);
        UnderAi(spider);
        ASSERT_TRUE(spider->IsRunningAi(&GiantSpider::AiWander));
        // Has to be done before the test sets its own home below, or the first AI step on the
        // ground would overwrite it.
        ASSERT_FALSE(spider->homePending) << "the first AI step on the ground took the home point";
        // Home to the spider's left: it turns toward it.
        spider->home = tpk::mt::Vec3Add(spider->GetPosition(), tpk::mt::Vec3Scale(spider->GetWorld().GetRow(0), c.homeAway));
        spider->actionTimer = 3;
        spider->turnTimer = 4;
        // Far too long to run out here, which keeps a roaming leap from breaking into the phases.
        spider->leapTimer = 100000;
        spider->wanderTimer = 1000;
        for (int i = 0; i < 3; ++i) {
            Frames(1);
            EXPECT_FLOAT_EQ(spider->input.move.z, c.homeMove);
            // Home lies to the side, so the full turn of 0.06 shows that the spider steers toward
            // it while it walks.
            EXPECT_FLOAT_EQ(spider->input.turn, c.homeMove > 0.0f ? 0.06f : 0.0f);
        }
        EXPECT_EQ(spider->actionTimer, 0);
        for (int i = 0; i < 4; ++i) {
            Frames(1);
            EXPECT_FLOAT_EQ(spider->input.move.z, 0.0f) << "turning in place";
            EXPECT_FLOAT_EQ(spider->input.turn, 0.5f * 0.06f);
        }
        // The sign gives the direction: a negative timer counts up to 0 and turns the other way,
        // so -2 lasts two steps.
        spider->turnTimer = -2;
        for (int i = 0; i < 2; ++i) {
            Frames(1);
            EXPECT_FLOAT_EQ(spider->input.turn, -0.5f * 0.06f);
        }
        Frames(1);
        EXPECT_FLOAT_EQ(spider->input.move.z, 60.0f);
        EXPECT_FLOAT_EQ(spider->input.turn, 0.0f);
        // Down by just one after ten steps, so the wander timer stood still during the nine steps
        // of the earlier phases.
        EXPECT_EQ(spider->wanderTimer, 999);
        spider->Remove();
        Frames(2);
    }
}

// A timer of 2 takes two steps to reach 0, and the leap comes on the step after that.
TEST_F(GiantSpiderTest, TheRoamingLeapComesOnItsTimer) {
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    UnderAi(spider);
    spider->leapTimer = 2;
    Frames(2);
    EXPECT_FALSE(spider->IsRunningSpider(&GiantSpider::ActionJumpStart));
    Frames(1);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionJumpStart));
    EXPECT_FLOAT_EQ(spider->leapVelocity.y, 15.0f);
    // 0.4 x 60, with the leap factor of 1 that level 10 gives.
    EXPECT_FLOAT_EQ(spider->leapVelocity.z, 24.0f);
    // The leap draws a new wait of 0 to 299 steps, under five seconds.
    EXPECT_GE(spider->leapTimer, 0);
    EXPECT_LT(spider->leapTimer, 300);
}

// The target has to be more than 10 units lower; exactly 10 still counts as level ground.
TEST_F(GiantSpiderTest, ATargetMoreThanTenUnitsBelowIsBelowAndCounts) {
    struct Case {
        const char* name;
        float depth;
        bool below;
    };
    const Case kCases[] = {{"10 below: level ground", 10.0f, false}, {"10.5 below", 10.5f, true},
                           {"above", -20.0f, false}};
    GiantSpider* spider = SettledSpider();
    ASSERT_NE(spider, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector p = tpk::mt::Vec3Add(spider->GetPosition(), {3.0f, -c.depth, 4.0f, 0.0f});
        // Starting from 7 tells both outcomes apart: below counts on to 8, and anything else falls
        // back to 0.
        spider->belowCounter = 7;
        // The call does more than answer: it also moves the counter. Asking twice in one step
        // would count that step twice.
        EXPECT_EQ(spider->IsTargetBelow(p), c.below);
        EXPECT_EQ(spider->belowCounter, c.below ? 8 : 0);
    }
}

// The counter goes from 1198 to 1199 and 1200 without a leap, and the step after that leaps. Until
// then the spider hurries straight on at double speed, which can carry it over the roof's edge.
TEST_F(GiantSpiderTest, AChaserOnARoofLeapsAtRandomOnlyAfterTwelveHundredStepsAboveItsTarget) {
    // A roof 20 units over the floor; the target stands on the floor below.
    AddBox(20.0f, 30.0f, 1.0f, 30.0f, nullptr, 0.0f, 0.0f);
    GiantSpider* spider = SettledSpider(0.0f, 20.0f, 0.0f);
    ASSERT_NE(spider, nullptr);
    anttest::AntDummy* target = MakeDummy(60.0f, 0.5f, 0.0f);
    ASSERT_NE(target, nullptr);
    target->SetTeam(0, true);
    UnderAi(spider);
    spider->Encount();
    spider->SetTarget(target);
    spider->aiAgent.ChangeAction(&GiantSpider::AiChase);
    // Keeps the chase from ending on its own timer during the few steps of the test.
    spider->actionTimer = 100000;
    spider->belowCounter = 1198;
    Frames(1);
    EXPECT_EQ(spider->belowCounter, 1199);
    EXPECT_FLOAT_EQ(spider->input.move.z, 2.0f * 60.0f) << "hurrying on";
    EXPECT_FLOAT_EQ(spider->input.turn, 0.0f);
    Frames(1);
    EXPECT_FALSE(spider->IsRunningSpider(&GiantSpider::ActionJumpStart)) << "1200 steps: not yet";
    Frames(1);
    ASSERT_TRUE(spider->IsRunningSpider(&GiantSpider::ActionJumpStart));
    // The leap is random, so only its ranges can be checked, and they widen with this factor. At
    // level 10 it is 1: z lies within 36 either way, y from 15 to 30 and x from 0 to 24.
    const float f = spider->leapFactor;
    EXPECT_GE(spider->leapVelocity.z, -0.6f * f * 60.0f);
    EXPECT_LT(spider->leapVelocity.z, 0.6f * f * 60.0f);
    EXPECT_GE(spider->leapVelocity.y, 0.25f * 60.0f);
    EXPECT_LT(spider->leapVelocity.y, (0.25f * f + 0.25f) * 60.0f);
    EXPECT_GE(spider->leapVelocity.x, 0.0f);
    EXPECT_LT(spider->leapVelocity.x, 0.4f * f * 60.0f);
}

// The distance to the target decides between the two: beyond attackDistance the chaser leaps to
// close in, within it the attack command is given. The distances 60 and 10 are meant to lie on
// either side of whatever value was chosen.
TEST_F(GiantSpiderTest, AChaserLeapsFromBeyondItsAttackDistanceAndSpitsWithinIt) {
    struct Case {
        const char* name;
        float distance;
        bool leaps;
    };
    const Case kCases[] = {{"60 away: leaps", 60.0f, true}, {"10 away: spits", 10.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantSpider* spider = SettledSpider();
        ASSERT_NE(spider, nullptr);
        anttest::AntDummy* target = MakeDummy(0.0f, 0.5f, c.distance);
        ASSERT_NE(target, nullptr);
        target->SetTeam(0, true);
        UnderAi(spider);
        spider->Encount();
        spider->SetTarget(target);
        spider->aiAgent.ChangeAction(&GiantSpider::AiChase);
        spider->actionTimer = 100000;
        // Runs out on the single step that follows, so the result can be read right after it.
        spider->attackTimer = 1;
        // The attack distance lies somewhere between the near and far limits of the sample data,
        // so it is checked as a range.
        ASSERT_GE(spider->attackDistance, sampledata::kGiantSpiderAttackNear);
        ASSERT_LE(spider->attackDistance, sampledata::kGiantSpiderAttackFar);
        Frames(1);
        EXPECT_EQ(spider->IsRunningSpider(&GiantSpider::ActionJumpStart), c.leaps);
        if (c.leaps) {
            EXPECT_FLOAT_EQ(spider->leapVelocity.y, 15.0f);
            // The forward part grows with the leap factor while the upward 15 is fixed; sideways
            // the leap may stray by at most 12.
            EXPECT_NEAR(spider->leapVelocity.z, spider->leapFactor * 0.4f * 60.0f, 1e-4f);
            EXPECT_LE(std::fabs(spider->leapVelocity.x), 0.2f * 60.0f);
        } else {
            // Command 1 is the attack, the same byte that the pad's second button sets.
            EXPECT_EQ(spider->input.commands[1], 1) << "the attack timer ran out within reach";
            EXPECT_GE(spider->attackTimer, 0);
            // A new wait was drawn when the timer ran out. At level 10 the interval factor is 0.6,
            // so it is at most about 180 x 0.6 = 108 steps.
            EXPECT_LT(spider->attackTimer, static_cast<int32_t>(180.0f * spider->attackIntervalFactor) + 1);
        }
        spider->Remove();
        Frames(2);
    }
}

}  // namespace giant_spider_test
