// Damage and the object messages of the game-object base.
#include <limits>

#include "GameObjectRig.h"
#include "animation_physics/physics/PhantomProbe.h"

namespace game_object_damage_test {

using datakit::TpoNode;
using gameobjtest::GameObjectTest;
using xgs::game::SceneObject;
using gameobjtest::TestGameObject;

// A camera that keeps the HUD pings it is sent.
class PingCamera : public xgs::game::SceneCamera {
public:
    // RegisterView is later given the self of this same record, so the test keeps the record alive
    // after the camera has been built from it.
    struct InitParam : xgs::game::SceneCamera::InitParamBase {};
    explicit PingCamera(InitParam& param) : SceneCamera(param) {}
    // The ping is copied out of the payload, because the test reads it after the message has
    // returned. Answering false reports the message as not handled.
    bool OnMessage(uint32_t code, void* data) override {
        if (code == GameObjectMessage::HudPing) pings.push_back(*static_cast<HudPingInfo*>(data));
        return false;
    }
    std::vector<HudPingInfo> pings;
};

// Gives these tests a suite name of their own. The test framework builds a new fixture for each
// test, so scene, managers, recorded drops and game data start fresh, while the cases looped over
// inside one test share them.
class GameObjectDamageTest : public GameObjectTest {};

// The record names team 2 and no attacker object, and the target is in team 0. The two count as
// the same side, so the hit lands only when the HurtsFriends flag is set.
TEST_F(GameObjectDamageTest, FriendlyFireFollowsTheDifficultyAndRaisesNoAlarm) {
    struct Case {
        const char* name;
        int32_t difficulty;
        uint16_t flags;
        float left;
    };
    // The damage of 10 is doubled to 20 by the taken multiplier and then scaled by 0.1, 0.25, 0.5,
    // 0.75 or 1.0 from Easy up to Inferno. On Normal 20 x 0.25 = 5 is lost, which leaves 95.
    const Case kCases[] = {
        {"same side without 0x20 does nothing", GameDataLink::kNormal, 0, 100.0f},
        {"Easy", GameDataLink::kEasy, DamageFlags::HurtsFriends, 98.0f},
        {"Normal", GameDataLink::kNormal, DamageFlags::HurtsFriends, 95.0f},
        {"Hard", GameDataLink::kHard, DamageFlags::HurtsFriends, 90.0f},
        {"Hardest", GameDataLink::kHardest, DamageFlags::HurtsFriends, 85.0f},
        {"Inferno", GameDataLink::kInferno, DamageFlags::HurtsFriends, 80.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_data.difficulty = c.difficulty;
        TestGameObject* soldier = Make();
        soldier->SetTeam(0, true);
        // Both objects stand at the origin, so the ally is well inside this radius. That it stays
        // unalerted is therefore due to friendly fire and not to distance.
        soldier->alertRadius = 100.0f;
        TestGameObject* ally = Make();
        ally->SetTeam(0, true);
        // 20 x the multiplier 2.0 x the difficulty's factor.
        soldier->damageTakenMultiplier = 2.0f;
        DamageInfo damage = Damage(10.0f, nullptr, 2, c.flags);
        Hit(soldier, damage);
        EXPECT_FLOAT_EQ(soldier->durability, c.left);
        EXPECT_FALSE(soldier->encountered);
        EXPECT_FALSE(ally->encountered);
        // A refused friendly hit skips the reaction as well as the loss, while an accepted one
        // reacts once even though it raises no encounter.
        EXPECT_EQ(soldier->reactions, c.flags ? 1 : 0);
    }
}

// The attacker's team 0 is hostile to team 1, so friendly fire plays no part and each row isolates
// the object's flags, its own answer and the damage flags. Forced overrides both a refusal by
// IsDamageable and Invulnerable, but it does not override NoEffect.
TEST_F(GameObjectDamageTest, TheGatesDecideWhatAHitChanges) {
    struct Case {
        const char* name;
        uint32_t objectFlags;
        bool damageable;
        uint16_t damageFlags;
        float left;
        int reactions;
        bool encounters;
    };
    const Case kCases[] = {
        {"plain hit", 0, true, 0, 90.0f, 1, true},
        {"no effect: only the damageable test runs", 0, true, DamageFlags::NoEffect, 100.0f, 0, false},
        {"not damageable", 0, false, 0, 100.0f, 0, false},
        {"not damageable but forced", 0, false, DamageFlags::Forced, 90.0f, 1, true},
        {"ignores damage", GameObjectFlags::IgnoresDamage, true, 0, 100.0f, 0, false},
        {"invulnerable still reacts", GameObjectFlags::Invulnerable, true, 0, 100.0f, 1, true},
        {"invulnerable but forced", GameObjectFlags::Invulnerable, true, DamageFlags::Forced, 90.0f, 1, true},
        {"forced no effect", 0, true, DamageFlags::Forced | DamageFlags::NoEffect, 100.0f, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* object = Make();
        object->SetTeam(1, true);
        // The flags are added to those the object was made with, since replacing them would also
        // clear defaults that other tests here rely on, such as dropping items.
        object->flags |= c.objectFlags;
        object->damageable = c.damageable;
        DamageInfo damage = Damage(10.0f, nullptr, 0, c.damageFlags);
        Hit(object, damage);
        // IsDamageable is asked exactly once in every row, even where another gate stops the hit,
        // so an override may count on being called for hits that change nothing.
        EXPECT_EQ(object->damageableCalls, 1);
        EXPECT_FLOAT_EQ(object->durability, c.left);
        EXPECT_EQ(object->reactions, c.reactions);
        EXPECT_EQ(object->encountered, c.encounters);
    }
}

// With a multiplier of 0.5 each hit of 10 costs 5. The plain hit leaves the noted durability at
// 100, and the forced one then notes the value after its own loss: 95 - 5 = 90.
TEST_F(GameObjectDamageTest, TheTakenMultiplierScalesDamageAndAForcedHitIsNoted) {
    TestGameObject* object = Make();
    object->damageTakenMultiplier = 0.5f;
    DamageInfo damage = Damage(10.0f);
    Hit(object, damage);
    EXPECT_FLOAT_EQ(object->durability, 95.0f);
    EXPECT_EQ(object->lastNotedDurability, 100.0f);
    DamageInfo forced = Damage(10.0f, nullptr, kNoTeam, DamageFlags::Forced);
    Hit(object, forced);
    EXPECT_FLOAT_EQ(object->lastNotedDurability, 90.0f);
}

// A negative amount heals. Of the 30 offered only 10 fit between 90 and the full 100, and the
// healer is told the 10 restored, not the 30 offered.
TEST_F(GameObjectDamageTest, AHealRestoresWhatFitsAndTellsTheHealer) {
    TestGameObject* medic = Make();
    TestGameObject* patient = Make();
    patient->durability = 90.0f;
    DamageInfo heal = Damage(-30.0f, medic);
    Hit(patient, heal);
    EXPECT_FLOAT_EQ(patient->durability, 100.0f);
    ASSERT_EQ(medic->healed.size(), 1u);
    EXPECT_FLOAT_EQ(medic->healed[0], 10.0f);
}

TEST_F(GameObjectDamageTest, ARefusedRemoteHealRestoresNothingButIsReported) {
    m_data.online = true;
    TestGameObject* medic = Make();
    // The healer being a remote copy in online mode is what gets the heal refused. The notice
    // still carries the 10 that would have fitted, although the patient stays at 90.
    medic->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    TestGameObject* patient = Make();
    patient->durability = 90.0f;
    DamageInfo heal = Damage(-30.0f, medic);
    Hit(patient, heal);
    EXPECT_FLOAT_EQ(patient->durability, 90.0f);
    ASSERT_EQ(medic->healed.size(), 1u);
    EXPECT_FLOAT_EQ(medic->healed[0], 10.0f);
    // Forced remote damage is accepted; a record that names its source decides.
    DamageInfo forced = Damage(5.0f, medic, kNoTeam, DamageFlags::Forced);
    Hit(patient, forced);
    EXPECT_FLOAT_EQ(patient->durability, 85.0f);
    DamageInfo local = Damage(5.0f, medic);
    // The attacker is still a remote copy and the record is not forced, so these header values are
    // what let the hit through, taking 85 down to 80.
    local.header[1] = 1;
    local.header[2] = 0;
    Hit(patient, local);
    EXPECT_FLOAT_EQ(patient->durability, 80.0f);
}

// The same record is delivered twice, so the only thing that changes between the two hits is who
// drives the object. Once a controller is bound, its own hit costs the full 10.
TEST_F(GameObjectDamageTest, AnObjectIgnoresItsOwnHitsOnlyWhileTheAiDrivesIt) {
    TestGameObject* object = Make();
    object->SetAiLevel(1.0f);
    DamageInfo own = Damage(10.0f, object);
    Hit(object, own);
    EXPECT_EQ(object->durability, 100.0f);
    object->BindController(0);
    Hit(object, own);
    EXPECT_EQ(object->durability, 90.0f);
}

// A durability that is not a number would never fall to 0: the object
// would stay in its team for ever. It reads as the default and dies.
TEST_F(GameObjectDamageTest, ANanDurabilityStillDiesAndLeavesItsTeam) {
    datakit::TpoWriter writer;
    // Every ordered comparison with NaN is false, so a test for durability at or below 0 could
    // never succeed if the value were kept.
    writer.Add(u"game_object_durability", TpoNode::Float(std::numeric_limits<float>::quiet_NaN()));
    writer.Add(u"game_object_drop_item",
               TpoNode::Array({TpoNode::Int(0), TpoNode::Float(std::numeric_limits<float>::infinity()),
                               TpoNode::Float(std::numeric_limits<float>::quiet_NaN())}));
    WriteParams("nan_ant.tpo", writer);
    TestGameObject* ant = MakeFrom("nan_ant.tpo");
    ASSERT_NE(ant, nullptr);
    ant->SetTeam(1, true);
    TestGameObject* player = Make();
    player->SetTeam(0, true);
    TeamManager& teams = *TeamManager::GetInstance();
    EXPECT_EQ(teams.CountAlive(1, false), 1);
    // The default durability is 100, so this hit brings it to exactly 0, which already counts as
    // dead.
    DamageInfo kill = Damage(100.0f, player, 0);
    Hit(ant, kill);
    EXPECT_TRUE(ant->HasFlag(GameObjectFlags::Dead));
    EXPECT_FALSE(teams.Contains(1, ant));
    EXPECT_EQ(teams.CountAlive(1, false), 0);
    ASSERT_EQ(m_drops.drops.size(), 1u);
    // The infinite radius and the NaN credit both read as 0, yet the drop itself is still asked
    // for.
    EXPECT_EQ(m_drops.drops[0].radius, 0.0f);
    EXPECT_EQ(m_drops.drops[0].credit, 0.0f);
}

// The ant starts at 40, so the first hit of 25 leaves 15 and the second kills. A third hit on the
// dead ant checks that death, kill notice and drop are not repeated.
TEST_F(GameObjectDamageTest, AKillingHitDiesOnceNoticesOnceAndScores) {
    datakit::TpoWriter writer;
    writer.Add(u"game_object_durability", TpoNode::Float(40.0f));
    writer.Add(u"game_object_drop_item", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(5.0f), TpoNode::Float(2.5f)}));
    WriteParams("ant.tpo", writer);
    TestGameObject* ant = MakeFrom("ant.tpo", {3.0f, 0.0f, 4.0f, 1.0f});
    ASSERT_NE(ant, nullptr);
    ant->SetTeam(1, true);
    TestGameObject* player = Make();
    player->SetTeam(0, true);

    DamageInfo hit = Damage(25.0f, player, 0);
    Hit(ant, hit);
    // The lowest bit of the result is set on the record whose hit killed, and on no other: neither
    // the hit before it nor the one after it carries the bit.
    EXPECT_EQ(hit.Result() & 1u, 0u);
    DamageInfo kill = Damage(25.0f, player, 0);
    Hit(ant, kill);
    EXPECT_EQ(kill.Result() & 1u, 1u);
    EXPECT_TRUE(ant->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(ant->deaths, 1);
    EXPECT_EQ(player->kills, std::vector<GameObjectBase*>{ant});
    ASSERT_EQ(m_drops.drops.size(), 1u);
    EXPECT_EQ(m_drops.drops[0].position.x, 3.0f);
    EXPECT_EQ(m_drops.drops[0].position.z, 4.0f);
    EXPECT_EQ(m_drops.drops[0].radius, 5.0f);
    EXPECT_EQ(m_drops.drops[0].credit, 2.5f);
    TeamManager& teams = *TeamManager::GetInstance();
    // The score is the ant's starting durability of 40, not the 50 of damage dealt or the 15 that
    // were left. The killer's team 0 gets it, and so do teams 2 and 4.
    for (TeamID scored : {0, 2, 4}) EXPECT_FLOAT_EQ(teams.GetScore(scored), 40.0f) << scored;
    for (TeamID unscored : {1, 3, 5, 6}) EXPECT_EQ(teams.GetScore(unscored), 0.0f) << unscored;
    EXPECT_EQ(ant->team, kNoTeam);  // leaves its team on death by default
    EXPECT_FALSE(teams.Contains(1, ant));

    DamageInfo again = Damage(25.0f, player, 0);
    Hit(ant, again);
    EXPECT_EQ(again.Result() & 1u, 0u);
    EXPECT_EQ(ant->deaths, 1);
    // The dead ant still reacts to the third hit, so a reaction override must cope with an object
    // that has already died.
    EXPECT_EQ(ant->reactions, 3);
    EXPECT_EQ(player->kills.size(), 1u);
    EXPECT_EQ(m_drops.drops.size(), 1u);
}

TEST_F(GameObjectDamageTest, DeathKeepsTheTeamNumberOrDropsNothingWhenTheFlagsSaySo) {
    datakit::TpoWriter writer;
    writer.Add(u"game_object_drop_item", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(1.0f), TpoNode::Float(1.0f)}));
    WriteParams("dragon.tpo", writer);
    TestGameObject* dragon = MakeFrom("dragon.tpo");
    ASSERT_NE(dragon, nullptr);
    dragon->SetTeam(1, true);
    // Both flags are on by default, which is why they have to be cleared here and why the walker
    // below, made from the same file, does drop.
    dragon->flags &= ~(GameObjectFlags::LeavesTeamOnDeath | GameObjectFlags::DropsItems);
    DamageInfo kill = Damage(500.0f);
    Hit(dragon, kill);
    EXPECT_TRUE(m_drops.drops.empty());
    EXPECT_EQ(dragon->team, 1);
    EXPECT_TRUE(dragon->HasFlag(GameObjectFlags::Registered));
    // The dragon keeps its team number and its Registered flag but is no longer found in the team,
    // so the number alone does not prove membership.
    EXPECT_FALSE(TeamManager::GetInstance()->Contains(1, dragon));
    // The drop point is the first attack target when there is one; a remote
    // copy leaves drops to the controlling peer.
    TestGameObject* walker = MakeFrom("dragon.tpo");
    // The walker itself stands at height 0, so a drop at height 30 can only have come from the
    // attack target.
    walker->AddAttackTarget()->position = {0.0f, 30.0f, 0.0f, 1.0f};
    DamageInfo kill2 = Damage(500.0f);
    Hit(walker, kill2);
    ASSERT_EQ(m_drops.drops.size(), 1u);
    EXPECT_EQ(m_drops.drops[0].position.y, 30.0f);
    TestGameObject* copy = MakeFrom("dragon.tpo");
    copy->networkFlags = GameObjectBase::kNetworkRemoteCopy;
    DamageInfo kill3 = Damage(500.0f);
    Hit(copy, kill3);
    // The count is still the walker's single drop, so the copy's death added none.
    EXPECT_EQ(m_drops.drops.size(), 1u);
}

TEST_F(GameObjectDamageTest, APlayerThatDiesPingsTheRadarAndStaysInItsTeam) {
    PingCamera::InitParam param;
    param.viewIndex = 0;
    param.cell = m_system->GetCell();
    auto* camera = new PingCamera(param);
    // The camera has to be registered and stepped before the kill, so that it already holds its
    // view when the ping is sent.
    m_system->RegisterView(param.self);
    m_system->Step(1);  // the camera takes its view
    TestGameObject* player = Make({5.0f, 0.0f, 6.0f, 1.0f});
    player->SetTeam(0, true);
    xgs::ControllerManager::PlayerInput input;
    // Having an input is what makes this object count as a player. Without one, a dying object
    // leaves its team by default.
    player->playerInput = &input;
    DamageInfo kill = Damage(500.0f);
    Hit(player, kill);
    // The input lives on this function's stack while the player lasts until the scene is torn
    // down, so the pointer must be cleared before the test returns.
    player->playerInput = nullptr;
    ASSERT_EQ(camera->pings.size(), 1u);
    const HudPingInfo& ping = camera->pings[0];
    EXPECT_EQ(ping.active, 1);
    EXPECT_EQ(ping.position.x, 5.0f);
    EXPECT_EQ(ping.size, 50.0f);
    EXPECT_EQ(ping.duration, 180);
    EXPECT_EQ(ping.colour.x, 1.0f);
    EXPECT_EQ(ping.colour.y, 0.25f);
    EXPECT_EQ(ping.colour.z, 0.25f);
    EXPECT_EQ(ping.colour.w, 1.0f);
    EXPECT_TRUE(TeamManager::GetInstance()->Contains(0, player));
}

// The alert radius is 10. With the part at x = 99 the far ally is 1 away and the near one about
// 99. Without a part the centre is the origin, with the near ally 5 away and the far one 100.
TEST_F(GameObjectDamageTest, AHitAlertsAlliesAroundItsFirstHitPart) {
    struct Case {
        const char* name;
        bool withPart;
        bool nearAlerted;
        bool farAlerted;
    };
    // The first hit part lies beside the far ally; a record without parts
    // alerts around the damage's own position, beside the near ally.
    const Case kCases[] = {{"hit part", true, false, true}, {"no hit part", false, true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* victim = Make();
        victim->SetTeam(1, true);
        victim->alertRadius = 10.0f;
        TestGameObject* nearAlly = Make({0.0f, 0.0f, 5.0f, 1.0f});
        nearAlly->SetTeam(1, true);
        TestGameObject* farAlly = Make({100.0f, 0.0f, 0.0f, 1.0f});
        farAlly->SetTeam(1, true);
        DamageInfo damage = Damage(1.0f, nullptr, 0);
        damage.position = {0.0f, 0.0f, 0.0f, 1.0f};
        if (c.withPart) {
            RefPair part;
            part.position = {99.0f, 0.0f, 0.0f, 1.0f};
            damage.parts.Append(part);
        }
        Hit(victim, damage);
        // The victim is alerted in both cases, even when the hit part lies 99 away from it and so
        // outside its own alert radius.
        EXPECT_TRUE(victim->encountered);
        EXPECT_EQ(nearAlly->encountered, c.nearAlerted);
        EXPECT_EQ(farAlly->encountered, c.farAlerted);
        // Leaving the team keeps the first case's objects from being alerted as allies in the
        // second.
        for (TestGameObject* o : {victim, nearAlly, farAlly}) o->LeaveTeam();
    }
}

// The distance must be strictly less than the radius: 9.999 passes and 10.0 does not. The check's
// position is left at its default, and the objects are placed along x from the origin.
TEST_F(GameObjectDamageTest, AnEncounterCheckAtExactlyTheRadiusDoesNothing) {
    struct Case {
        const char* name;
        float distance;
        bool encounters;
    };
    const Case kCases[] = {{"inside", 9.999f, true}, {"at the radius", 10.0f, false}, {"outside", 11.0f, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* object = Make({c.distance, 0.0f, 0.0f, 1.0f});
        EncountCheckInfo check;
        check.radius = 10.0f;
        // The message counts as handled even when the object is too far away, so the return value
        // does not tell whether an encounter happened.
        EXPECT_TRUE(object->DeliverMessage(GameObjectMessage::EncountCheck, &check));
        EXPECT_EQ(object->encountered, c.encounters);
    }
}

// One object goes through the refusals, a capture, a pull and a release in turn, and each step
// needs the state the previous one left. The capture state takes the request's mode, and 0 means
// free.
TEST_F(GameObjectDamageTest, CapturesNeedTheFlagAFreeObjectAndItsConsent) {
    TestGameObject* web = Make();
    TestGameObject* human = Make();
    PhantomProbe::CaptureRequest capture;
    capture.mode = 1;
    capture.captor = tpk::ut::WeakPtr<SceneObject>(web->LockSelf());
    testsupport::TraceCapture trace;
    EXPECT_FALSE(human->DeliverMessage(GameObjectMessage::Capture, &capture));  // not capturable
    human->flags |= GameObjectFlags::Capturable;
    human->acceptCapture = false;
    EXPECT_FALSE(human->DeliverMessage(GameObjectMessage::Capture, &capture));
    // Neither refusal, by flag or by consent, writes a trace line, so a line stands for a capture
    // that really took place.
    EXPECT_TRUE(trace.Lines().empty());
    human->acceptCapture = true;
    EXPECT_TRUE(human->DeliverMessage(GameObjectMessage::Capture, &capture));
    EXPECT_EQ(human->captureState, 1);
    EXPECT_TRUE(trace.Contains("GameObjectBase::OnCapture("));
    PhantomProbe::CaptureRequest second = capture;
    second.mode = 3;
    // The object would consent and is capturable, so only its being held refuses this. The state
    // stays at the first request's 1 and is not replaced by 3.
    EXPECT_FALSE(human->DeliverMessage(GameObjectMessage::Capture, &second));  // already held
    EXPECT_EQ(human->captureState, 1);
    EXPECT_TRUE(human->DeliverMessage(GameObjectMessage::CapturePull, nullptr));
    EXPECT_EQ(human->pulls, 1);
    EXPECT_TRUE(human->DeliverMessage(GameObjectMessage::CaptureRelease, nullptr));
    EXPECT_EQ(human->releases, 1);
    EXPECT_EQ(human->captureState, 0);
    // A capture the controlling peer decided needs only the object's consent.
    human->flags &= ~GameObjectFlags::Capturable;
    // The release above left the object free, so with the flag cleared this request shows that a
    // remote decision skips the Capturable test. It also leaves a different trace line from a
    // local capture.
    second.remote = 1;
    trace.Clear();
    EXPECT_TRUE(human->DeliverMessage(GameObjectMessage::Capture, &second));
    EXPECT_EQ(human->captureState, 3);
    EXPECT_TRUE(trace.Contains("GameObjectBase::OnlineOnCapture("));
}

// Remove answers false although it has taken effect, so a caller must look at IsRemoving and not
// at the answer.
TEST_F(GameObjectDamageTest, RemoveRetiresTheObjectAndAnswersNotHandled) {
    TestGameObject* object = Make();
    object->SetTeam(1, true);
    EXPECT_FALSE(object->DeliverMessage(GameObjectMessage::Remove, nullptr));
    EXPECT_TRUE(object->IsRemoving());
    EXPECT_EQ(object->team, kNoTeam);
    EXPECT_FALSE(object->DeliverMessage(0x8000000Du, nullptr));
    // A damage message without a record is answered as not handled and is not dereferenced.
    EXPECT_FALSE(object->DeliverMessage(GameObjectMessage::Damage, nullptr));
}

}  // namespace game_object_damage_test
