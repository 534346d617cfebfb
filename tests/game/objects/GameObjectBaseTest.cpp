/*
 * Drives GameObjectBase through TestGameObject instances and checks the resulting fields, counters
 * and messages. Objects come either from Make, with a position, or from MakeFrom, which reads a
 * parameter document that WriteParams must have written beforehand. Tests then change public
 * fields directly, step the object with Update or call one method, and compare exact values. Teams
 * and attack targets live in the TeamManager and AttackTargetManager singletons, so objects in one
 * test can find, alert and outlive each other through them. Fresh objects start with varying
 * timers, so tests that depend on timing set the counter first.
 */
#include "game/objects/GameObjectBase.h"

#include <algorithm>
#include <limits>

#include "GameObjectRig.h"
#include "base/data/SerialStream.h"
#include "game/objects/AiRouteExplorer.h"

namespace game_object_base_test {

using datakit::TpoNode;
using gameobjtest::GameObjectTest;
using xgs::game::SceneObject;
using gameobjtest::TestGameObject;

class GameObjectBaseTest : public GameObjectTest {
protected:
    // Steps the given object directly instead of through the scene system, so other objects in the
    // test do not advance. They change only by what this object does to them, such as an alert or
    // a heal.
    static void Update(GameObjectBase* object, int times = 1) {
        xgs::game::UpdateContext context;
        for (int i = 0; i < times; ++i) object->Update(context);
    }
};

// Pins the values the other tests silently rely on, above all durability and reserve at 100. The
// near search counter, note timer and seed are checked as ranges because they may differ from
// object to object.
TEST_F(GameObjectBaseTest, WithoutADocumentEveryKeyTakesItsDefault) {
    TestGameObject* object = Make();
    EXPECT_EQ(object->durability, 100.0f);
    EXPECT_EQ(object->maxDurability, 100.0f);
    EXPECT_EQ(object->baseDurability, 100.0f);
    EXPECT_EQ(object->minDurability, 0.0f);
    EXPECT_EQ(object->encounterRadius, 0.0f);
    EXPECT_EQ(object->alertRadius, 0.0f);
    EXPECT_EQ(object->routeUpdateDistance, 5.0f);
    EXPECT_EQ(object->formationValue, 0.0f);
    EXPECT_EQ(object->vehicleMask, 0u);
    EXPECT_EQ(object->reserve, 100.0f);
    EXPECT_EQ(object->flags, 0x4420u);
    EXPECT_EQ(object->team, kNoTeam);
    EXPECT_EQ(object->wayPointWidth, -1.0f);
    EXPECT_EQ(object->GetSoundBankCount(), 0u);
    EXPECT_FALSE(object->GetTalkDocument().IsAttached());
    // The counter starts anywhere from 0 to 59, so an object may make its first search after any
    // number of updates up to 61. Tests that count updates must set it themselves.
    EXPECT_GE(object->GetNearSearchCounter(), 0);
    EXPECT_LT(object->GetNearSearchCounter(), 60);
    EXPECT_GE(object->noteTimer, 500);
    EXPECT_LT(object->noteTimer, 800);
    EXPECT_LT(object->seed2, 65535u);
}

// The same document is written in both byte orders and must give identical fields, so a value that
// is read without swapping fails in one of the two passes.
TEST_F(GameObjectBaseTest, KitMadeParametersSetTheTunables) {
    for (auto endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        SCOPED_TRACE(endian == datakit::Endian::Little ? "little-endian" : "big-endian");
        datakit::TpoWriter writer;
        // One number feeds four fields: the current, maximum, base and last noted durability. Were
        // the last noted value left at 100, an untouched object of 250 would look as if its
        // durability had already moved.
        writer.Add(u"game_object_durability", TpoNode::Float(250.0f));
        // Element order matters here: the first number is the encounter radius, the second the
        // alert radius.
        writer.Add(u"game_object_encount", TpoNode::Array({TpoNode::Float(30.0f), TpoNode::Float(50.0f)}));
        writer.Add(u"game_object_ai_route_update_distance", TpoNode::Float(7.5f));
        writer.Add(u"game_object_vehicle_mask", TpoNode::Int(6));
        writer.Add(u"game_object_formation", TpoNode::Array({TpoNode::Float(4.0f)}));
        // A short look offset is completed from (0, 0, 0, 1).
        writer.Add(u"game_object_camera_setting",
                   TpoNode::Array({TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(2.0f)}),
                                   TpoNode::Array({TpoNode::Float(3.0f), TpoNode::Float(4.0f), TpoNode::Float(5.0f),
                                                   TpoNode::Float(0.5f)}),
                                   TpoNode::Int(0), TpoNode::Float(0.25f)}));
        // A bank that cannot be opened is skipped.
        writer.Add(u"game_sound", TpoNode::Array({TpoNode::String(u"APP:/SOUND/MISSING.ACB")}));
        const std::string name = endian == datakit::Endian::Little ? "le.tpo" : "be.tpo";
        WriteParams(name, writer, endian);
        // Creation must succeed although the document names a sound bank that does not exist; the
        // missing bank shows only as a bank count of 0.
        TestGameObject* object = MakeFrom(name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->durability, 250.0f);
        EXPECT_EQ(object->maxDurability, 250.0f);
        EXPECT_EQ(object->baseDurability, 250.0f);
        EXPECT_EQ(object->lastNotedDurability, 250.0f);
        EXPECT_EQ(object->encounterRadius, 30.0f);
        EXPECT_EQ(object->alertRadius, 50.0f);
        EXPECT_EQ(object->routeUpdateDistance, 7.5f);
        EXPECT_EQ(object->vehicleMask, 6u);
        EXPECT_EQ(object->formationValue, 4.0f);
        EXPECT_EQ(object->cameraLookOffset.x, 1.0f);
        EXPECT_EQ(object->cameraLookOffset.y, 2.0f);
        EXPECT_EQ(object->cameraLookOffset.z, 0.0f);
        EXPECT_EQ(object->cameraLookOffset.w, 1.0f);
        EXPECT_EQ(object->cameraEyeOffset.z, 5.0f);
        EXPECT_EQ(object->cameraEyeOffset.w, 0.5f);
        EXPECT_EQ(object->cameraFollowRate, 0.25f);
        EXPECT_EQ(object->GetSoundBankCount(), 0u);
    }
}

// The counter is compared before it is advanced: from 0, sixty updates bring it to 60 without a
// search, and the next one searches and starts again from 0. Hence the period is 61 updates, not
// 60.
TEST_F(GameObjectBaseTest, TheNearSearchRunsInThe61stUpdateThenEvery61) {
    TestGameObject* searcher = Make();
    searcher->SetTeam(0, true);
    TestGameObject* enemy = Make({10.0f, 0.0f, 0.0f, 1.0f});
    enemy->SetTeam(1, true);
    searcher->SetNearSearchCounter(0);
    Update(searcher, 60);
    EXPECT_EQ(searcher->GetLiveTarget(), nullptr);
    Update(searcher);
    EXPECT_EQ(searcher->GetLiveTarget(), enemy);
    // Clearing the target by hand makes the second search visible; otherwise the enemy found by
    // the first would still be there and the second check would prove nothing.
    searcher->SetTarget(nullptr);
    Update(searcher, 60);
    EXPECT_EQ(searcher->GetLiveTarget(), nullptr);
    Update(searcher);
    EXPECT_EQ(searcher->GetLiveTarget(), enemy);
}

TEST_F(GameObjectBaseTest, TheSearchTakesTheNearestLiveUncapturedHostile) {
    TestGameObject* searcher = Make();
    searcher->SetTeam(0, true);
    TestGameObject* nearCaptured = Make({2.0f, 0.0f, 0.0f, 1.0f});
    nearCaptured->SetTeam(1, true);
    // At distance 2 this one would win on distance alone, so it proves that capture state 1 takes
    // a candidate out of the search.
    nearCaptured->captureState = 1;
    TestGameObject* held = Make({5.0f, 0.0f, 0.0f, 1.0f});  // state 2 is still searched
    held->SetTeam(1, true);
    held->captureState = 2;
    TestGameObject* dead = Make({1.0f, 0.0f, 0.0f, 1.0f});
    dead->SetTeam(1, true);
    // Only the durability is zeroed and the Dead flag is not set here, so the search must reject a
    // candidate at distance 1 on its durability.
    dead->durability = 0.0f;
    TestGameObject* far = Make({8.0f, 0.0f, 0.0f, 1.0f});
    far->SetTeam(1, true);
    // A counter of 60 makes the very next update search, which spares the test sixty idle updates.
    searcher->SetNearSearchCounter(60);
    Update(searcher);
    // Of the candidates at 1, 2, 5 and 8, the first is dead and the second captured, which leaves
    // 5 as the nearest.
    EXPECT_EQ(searcher->GetLiveTarget(), held);

    // Once encountered, the candidates' search factors weigh the distances.
    searcher->Encount();
    // The factor multiplies the plain distance: 5 times 2 is 10, which loses to 8. Applied to the
    // squared distance it would give 50 against 64 and the held object would still win, so the
    // numbers tell the two apart.
    held->searchFactor = 2.0f;
    searcher->SetNearSearchCounter(60);
    Update(searcher);
    EXPECT_EQ(searcher->GetLiveTarget(), far);

    // Without a team the target is cleared at every search.
    searcher->LeaveTeam();
    searcher->SetNearSearchCounter(60);
    Update(searcher);
    EXPECT_EQ(searcher->GetLiveTarget(), nullptr);
}

// Step factors are gathered between updates and folded into the multipliers by the next one, which
// then sets them back to 1. A support effect must therefore be applied again for each step in
// which it should count.
TEST_F(GameObjectBaseTest, UpdateFoldsTheStepFactorsOnce) {
    TestGameObject* object = Make();
    object->supportTakenFactor = 0.5f;
    object->dealtFactor = 3.0f;
    object->supportDealtFactor = 1.5f;
    Update(object);
    EXPECT_EQ(object->damageTakenMultiplier, 0.5f);
    // The object's own factor and the support factor multiply: 3 times 1.5 gives 4.5.
    EXPECT_EQ(object->damageDealtMultiplier, 4.5f);
    EXPECT_TRUE(object->HasFlag(GameObjectFlags::SupportTaken));
    EXPECT_TRUE(object->HasFlag(GameObjectFlags::SupportDealt));
    EXPECT_EQ(object->supportTakenFactor, 1.0f);
    // With nothing applied since the last update, the multipliers go back to 1 and both support
    // flags clear. If the factors were not reset, the second step would fold the old ones again.
    Update(object);
    EXPECT_EQ(object->damageTakenMultiplier, 1.0f);
    EXPECT_EQ(object->damageDealtMultiplier, 1.0f);
    EXPECT_FALSE(object->HasFlag(GameObjectFlags::SupportTaken));
    EXPECT_FALSE(object->HasFlag(GameObjectFlags::SupportDealt));
    // Two updates add two steps of a sixtieth of a second, whatever the factors were.
    EXPECT_FLOAT_EQ(object->elapsedTime, 2.0f / 60.0f);
}

TEST_F(GameObjectBaseTest, ReserveAndDurabilityKeepTheirBounds) {
    struct Case {
        const char* name;
        float reserve;
        float amount;
        float taken;
        float left;
    };
    // The return value is what was taken, never more than the reserve held. The negative row gives
    // back: 95 plus 10 would be 105, so the reserve stops at 100, yet the call still returns the
    // full -10.
    const Case kCases[] = {
        {"more than there is", 20.0f, 30.0f, 20.0f, 0.0f},
        {"exactly all", 20.0f, 20.0f, 20.0f, 0.0f},
        {"part", 20.0f, 5.0f, 5.0f, 15.0f},
        {"a negative take is capped at the maximum", 95.0f, -10.0f, -10.0f, 100.0f},
    };
    TestGameObject* object = Make();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        object->reserve = c.reserve;
        EXPECT_EQ(object->TakeReserve(c.amount), c.taken);
        EXPECT_EQ(object->reserve, c.left);
    }

    object->AddDurability(500.0f);
    EXPECT_EQ(object->durability, 100.0f);
    object->minDurability = 10.0f;
    // The lower bound is minDurability rather than 0: 100 minus 500 stops at 10.
    object->AddDurability(-500.0f);
    EXPECT_EQ(object->durability, 10.0f);
    object->minDurability = 0.0f;
    // Both the flag and the zero durability are set by hand to make a dead object. AddDurability
    // leaves such an object at 0, so a heal cannot bring it back; SetDurability can.
    object->flags |= GameObjectFlags::Dead;
    object->durability = 0.0f;
    object->AddDurability(40.0f);
    EXPECT_EQ(object->durability, 0.0f);
    object->SetDurability(150.0f);  // revives, clamped to the maximum
    EXPECT_EQ(object->durability, 100.0f);
    EXPECT_FALSE(object->HasFlag(GameObjectFlags::Dead));
}

// Asking for the team the object already has succeeds without calling the object's hook, so
// teamChanges stays at 1. A refusal must leave both sides of the membership alone: the object's
// own team field and the manager's list.
TEST_F(GameObjectBaseTest, SetTeamAsksTheObjectUnlessNothingChanges) {
    TestGameObject* object = Make();
    EXPECT_TRUE(object->SetTeam(2, true));
    EXPECT_EQ(object->teamChanges, 1);
    EXPECT_TRUE(object->SetTeam(2, true));
    EXPECT_EQ(object->teamChanges, 1);
    object->acceptTeam = false;
    EXPECT_FALSE(object->SetTeam(1, true));
    EXPECT_EQ(object->team, 2);
    EXPECT_TRUE(TeamManager::GetInstance()->Contains(2, object));
}

// The target's divisor shrinks the scout's encounter radius: 20 divided by 2 is 10. At distance 25
// nothing happens, and at exactly 10 the encounter fires, so this radius is inclusive.
TEST_F(GameObjectBaseTest, MeetingTheTargetEncountersAndAlertsAllies) {
    TestGameObject* scout = Make();
    scout->SetTeam(1, true);
    scout->encounterRadius = 20.0f;
    scout->alertRadius = 15.0f;
    TestGameObject* nearAlly = Make({10.0f, 0.0f, 0.0f, 1.0f});
    nearAlly->SetTeam(1, true);
    TestGameObject* farAlly = Make({15.0f, 0.0f, 0.0f, 1.0f});  // exactly at the alert radius
    farAlly->SetTeam(1, true);
    TestGameObject* player = Make({0.0f, 0.0f, 25.0f, 1.0f});
    player->SetTeam(0, true);
    player->encounterDivisor = 2.0f;  // the scout meets it at 10 instead
    scout->SetTarget(player);
    Update(scout);
    EXPECT_FALSE(scout->encountered);
    player->MoveTo({0.0f, 0.0f, 10.0f, 1.0f});
    Update(scout);
    EXPECT_TRUE(scout->encountered);
    EXPECT_EQ(scout->encounters, 1);
    EXPECT_TRUE(nearAlly->encountered);
    // The alert radius is exclusive, unlike the encounter radius: an ally at exactly 15 is not
    // woken.
    EXPECT_FALSE(farAlly->encountered);
    // The target is still in range, but an object that has already encountered does not do so
    // again, so the count stays at 1.
    Update(scout);
    EXPECT_EQ(scout->encounters, 1);
}

// An alert reaches only the allies it can wake: a large team hit by many
// rounds a frame must not take a message per member and hit.
TEST_F(GameObjectBaseTest, AnAlertIsDeliveredOnlyToAlliesItCanWake) {
    TestGameObject* scout = Make();
    scout->SetTeam(1, true);
    scout->flags |= GameObjectFlags::AlertsAllies;
    struct Case {
        const char* name;
        float x;
        bool encountered;
        bool delivered;
    };
    // Delivery needs both a distance strictly below the radius of 15 and an ally that has not
    // encountered yet. The second row has the same distance as the first, so only the encountered
    // state can explain its missing message.
    const Case kCases[] = {{"near, not yet encountered", 10.0f, false, true},
                           {"near, already encountered", 10.0f, true, false},
                           {"at the radius", 15.0f, false, false},
                           {"far", 40.0f, false, false}};
    std::vector<TestGameObject*> allies;
    for (const Case& c : kCases) {
        TestGameObject* ally = Make({c.x, 0.0f, 0.0f, 1.0f});
        ally->SetTeam(1, true);
        ally->encountered = c.encountered;
        allies.push_back(ally);
    }
    // Calls the alert directly with team, centre and radius, so neither a target nor the scout's
    // own alertRadius plays a part.
    scout->AlertAllies(1, scout->GetPosition(), 15.0f);
    for (size_t i = 0; i < allies.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        const auto& got = allies[i]->received;
        // Counts messages rather than looking at the encountered flag alone, since the flag of an
        // ally that was already awake cannot show whether a needless message reached it.
        EXPECT_EQ(std::count(got.begin(), got.end(), GameObjectMessage::EncountCheck), kCases[i].delivered ? 1 : 0);
        EXPECT_EQ(allies[i]->encountered, kCases[i].encountered || kCases[i].delivered);
    }
}

TEST_F(GameObjectBaseTest, VibrationFallsOnlyWhileThePadListens) {
    TestGameObject* object = Make();
    xgs::ControllerManager::PlayerInput input;
    // The three values are the level, the fall per update and the updates for which the level is
    // held before it falls.
    object->largeMotor = {0.5f, 0.1f, 2};
    object->smallMotor = {0.05f, 0.1f, 0};
    Update(object);
    EXPECT_EQ(object->largeMotor.hold, 2);  // no pad bound
    // The large motor now spends its hold first, going from 2 to 1 at level 0.5. The small one has
    // no hold and falls at once: 0.05 minus 0.1 would be negative, so it stops at 0.
    object->playerInput = &input;
    object->inputListener.active = 1;
    Update(object);
    EXPECT_EQ(object->largeMotor.hold, 1);
    EXPECT_EQ(object->largeMotor.level, 0.5f);
    EXPECT_EQ(object->smallMotor.level, 0.0f);  // clamped at 0
    // The first of these updates uses up the last hold and the second lowers the level from 0.5 to
    // 0.4.
    Update(object, 2);
    EXPECT_FLOAT_EQ(object->largeMotor.level, 0.4f);
    // The pad input is a local of this test, so the object must let go of its pointer before that
    // local is destroyed.
    object->playerInput = nullptr;
}

TEST_F(GameObjectBaseTest, TheNoteTimerReArmsOfflineOnceTheDurabilityMoved) {
    TestGameObject* object = Make();
    // The timer counts down by one per update, to 459 after two. It keeps falling as long as the
    // durability has not moved enough since the last note.
    object->noteTimer = 461;
    object->durability = 99.5f;  // within 1 % of the maximum: no note
    Update(object, 2);
    EXPECT_EQ(object->noteTimer, 459);
    EXPECT_EQ(object->lastNotedDurability, 100.0f);
    // A drop of 2 from the last noted 100 exceeds the 1 % margin, so the next update records 98
    // and arms the timer with 500.
    object->durability = 98.0f;
    Update(object);
    EXPECT_EQ(object->noteTimer, 500);
    EXPECT_EQ(object->lastNotedDurability, 98.0f);
    object->noteTimer = 400;
    object->durability = 0.0f;
    Update(object);
    // At durability 0 the timer is armed with 2500 instead of 500, so a dead object waits five
    // times as long.
    EXPECT_EQ(object->noteTimer, 2500);
}

// A note holds a kind, then its payload; kind 0 carries a value and a direction. Direction 0 may
// only lower the copy and 1 may only raise it, so a late note cannot undo a newer change in the
// opposite direction. Other directions change nothing.
TEST_F(GameObjectBaseTest, ADurabilityNoteMovesACopyOnlyInItsDirection) {
    struct Case {
        const char* name;
        float local;
        float value;
        int32_t up;
        float after;
        int revives;
    };
    const Case kCases[] = {
        {"lowers a copy above", 60.0f, 40.0f, 0, 40.0f, 0},  {"a copy already lower stays", 30.0f, 40.0f, 0, 30.0f, 0},
        {"raises a copy below", 30.0f, 40.0f, 1, 40.0f, 0},  {"a copy already higher stays", 60.0f, 40.0f, 1, 60.0f, 0},
        {"an equal value", 40.0f, 40.0f, 0, 40.0f, 0},       {"another direction", 60.0f, 40.0f, 2, 60.0f, 0},
        {"a dead copy only revives", 0.0f, 10.0f, 1, 0.0f, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* object = Make();
        object->durability = c.local;
        tpk::SerialStream note;
        note.WriteInt(0);
        note.WriteFloat32(c.value);
        note.WriteInt(c.up);
        // Reading goes through a second stream built from the written one, so the fields must come
        // out in the order they were written: kind, value, direction.
        tpk::SerialStream in(note);
        object->ReceiveNoteEvent(in);
        EXPECT_EQ(object->durability, c.after);
        // For a copy at 0, a raising note only calls the revive hook. The durability stays 0
        // instead of becoming 10, so setting it is not the note handler's job.
        EXPECT_EQ(object->revives, c.revives);
    }
    TestGameObject* object = Make();
    // Kind 1 reports an encounter. It is sent twice because a repeated note must not run the
    // encounter again.
    for (int i = 0; i < 2; ++i) {
        tpk::SerialStream encounter;
        encounter.WriteInt(1);
        tpk::SerialStream in(encounter);
        object->ReceiveNoteEvent(in);
    }
    EXPECT_EQ(object->encounters, 1) << "the first encounter once";
    tpk::SerialStream minimum;
    // Kind 2 carries the minimum durability as a single float, with no direction.
    minimum.WriteInt(2);
    minimum.WriteFloat32(12.5f);
    tpk::SerialStream in(minimum);
    object->ReceiveNoteEvent(in);
    EXPECT_EQ(object->minDurability, 12.5f);
    testsupport::TraceCapture trace;
    tpk::SerialStream cut;
    // The stream ends right after the kind. The handler must notice that value and direction are
    // absent, trace it and leave the durability at 100 rather than apply a half-read note.
    cut.WriteInt(0);
    tpk::SerialStream cutIn(cut);
    object->ReceiveNoteEvent(cutIn);
    EXPECT_TRUE(trace.Contains("GameObjectBase::ReceiveNoteEvent( broken durability note )"));
    EXPECT_EQ(object->durability, 100.0f);
}

// Formations form a tree: a and b follow the leader, while c follows a. Joining or leaving also
// drops the member's route explorer, so it does not go on along a route of its own choosing.
TEST_F(GameObjectBaseTest, FormationsLinkLeaderAndFollowers) {
    TestGameObject* leader = Make();
    TestGameObject* a = Make();
    TestGameObject* b = Make();
    TestGameObject* c = Make();
    const rmpa::Route noRoute;
    // The raw explorer is handed straight to a handle, so the test does not delete it.
    a->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(new GameObject_SimpleRouteExplorer(a, noRoute, 0)));
    a->JoinFormation(leader, false);
    EXPECT_FALSE(a->GetRouteExplorer());
    b->JoinFormation(leader, true);
    c->JoinFormation(a, false);
    // Only direct followers are listed; c belongs to a and is not counted here.
    EXPECT_EQ(leader->GetFollowers().size(), 2u);

    // Heals reach followers of followers; a dead follower is skipped but its
    // own followers are not.
    for (TestGameObject* o : {a, b, c}) o->durability = 50.0f;
    a->flags |= GameObjectFlags::Dead;
    // The share is taken of each follower's maximum: 0.2 of 100 adds 20, so 50 becomes 70.
    // Recursion must pass through the dead a without healing it, or c would be missed.
    leader->HealFollowers(0.2f);
    EXPECT_EQ(a->durability, 50.0f);
    EXPECT_EQ(b->durability, 70.0f);
    EXPECT_EQ(c->durability, 70.0f);

    leader->wayPointWidth = 3.0f;
    leader->wayPointValue2 = 4.0f;
    // A follower takes over the leader's way point values in its AI update, not at the moment the
    // leader changes them.
    b->OnAiUpdate(xgs::game::UpdateContext{});
    EXPECT_EQ(b->wayPointWidth, 3.0f);
    EXPECT_EQ(b->wayPointValue2, 4.0f);

    b->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(new GameObject_SimpleRouteExplorer(b, noRoute, 0)));
    b->JoinFormation(nullptr, false);  // just leaves
    EXPECT_EQ(b->GetFormationLeader(), nullptr);
    EXPECT_FALSE(b->GetRouteExplorer());
    // Releases direct followers only. Since b has already left, that is a alone, and c stays
    // linked to a, which now leads its own small formation.
    leader->DisbandFollowers();
    EXPECT_TRUE(leader->GetFollowers().empty());
    EXPECT_EQ(a->GetFormationLeader(), nullptr);
    EXPECT_EQ(c->GetFormationLeader(), a);
}

// An object without attack targets uses its own position as reference point; once it has some, the
// first entry's position takes over, here changing y from 2 to 8.
TEST_F(GameObjectBaseTest, AttackTargetsBelongToTheirObject) {
    TestGameObject* object = Make({1.0f, 2.0f, 3.0f, 1.0f});
    EXPECT_TRUE(object->GetAttackTargetWeak(0).IsEmpty());
    EXPECT_EQ(object->GetReferencePoint().y, 2.0f);
    AttackTarget* first = object->AddAttackTarget();
    AttackTarget* second = object->AddAttackTarget();
    ASSERT_NE(first, nullptr);
    // Entries are numbered in the order they are added, starting from 0.
    EXPECT_EQ(first->id1, 0);
    EXPECT_EQ(second->id1, 1);
    EXPECT_TRUE(first->identified);
    EXPECT_EQ(first->kind, 0);
    first->position = {7.0f, 8.0f, 9.0f, 1.0f};
    EXPECT_EQ(object->GetReferencePoint().y, 8.0f);
    EXPECT_EQ(object->GetAttackTargetWeak(0).Lock().Get(), first);
    // An entry with id1 of 1 exists, yet asking for 1 gives an empty reference, so the argument
    // does not simply select by id1.
    EXPECT_TRUE(object->GetAttackTargetWeak(1).IsEmpty());
    EXPECT_EQ(AttackTargetManager::GetInstance()->Count(), 2u);

    // A weapon still holding an entry after the object went must not reach it.
    const AttackTargetRef held = object->GetAttackTargetWeak(0).Lock();
    // Removal is checked after two system steps. The strong reference in held keeps the first
    // entry alive, but its back pointer must be null by then, since the object it named is gone.
    object->Remove();
    m_system->Step(1);
    m_system->Step(1);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->object, nullptr);
    EXPECT_FALSE(AttackTargetManager::IsTargetFor(*held, 0));
    // The second entry had no other holder and disappears with the object; the first still counts
    // because held refers to it.
    EXPECT_EQ(AttackTargetManager::GetInstance()->Count(), 1u);
}

// Pad and AI control exclude each other, and the latest call wins: binding a pad withdraws the AI
// update request, and setting an AI level resets the player index to -1.
TEST_F(GameObjectBaseTest, ControlMovesBetweenPadAndAi) {
    TestGameObject* object = Make();
    object->SetAiLevel(2.0f);
    EXPECT_EQ(object->aiLevel, 2.0f);
    EXPECT_TRUE(object->GetRequestedFlags() & SceneObject::UpdateFlags::AiUpdate);
    EXPECT_FALSE(object->IsPlayer());
    object->BindController(0);
    EXPECT_EQ(object->playerIndex, 0);
    EXPECT_FALSE(object->GetRequestedFlags() & SceneObject::UpdateFlags::AiUpdate);
    EXPECT_EQ(object->inputListener.mask, 1u);
    // The difficulty scale affects the strength but not the level: 2 times 3 gives 6. It is read
    // when the level is set, so it must be changed before that call.
    m_data.difficultyScale = 3.0f;
    object->SetAiLevel(2.0f);
    EXPECT_EQ(object->playerIndex, -1);
    EXPECT_EQ(object->aiStrength, 6.0f);
}

// The adjustment from the document is applied to the level itself, 2 times 1.5 giving 3. The
// strength is then derived from the adjusted level, not from the 2 that was passed in.
TEST_F(GameObjectBaseTest, LevelAdjustScalesTheAiLevel) {
    datakit::TpoWriter writer;
    writer.Add(u"game_object_level_adjust", TpoNode::Float(1.5f));
    WriteParams("adjust.tpo", writer);
    TestGameObject* object = MakeFrom("adjust.tpo");
    ASSERT_NE(object, nullptr);
    object->SetAiLevel(2.0f);
    EXPECT_EQ(object->aiLevel, 3.0f);
    EXPECT_EQ(object->aiStrength, 3.0f);
}

TEST_F(GameObjectBaseTest, AnInvalidTalkFileLeavesNoTalkDocument) {
    // The length is passed explicitly because the string holds a zero byte after its third
    // character and would otherwise be cut there. The 36 bytes are 35 characters plus the
    // literal's own terminating zero.
    ASSERT_TRUE(WriteFile("talk_bad.tpo", std::string("TPO\0garbage-garbage-garbage-garbage", 36)));
    datakit::TpoWriter good;
    good.Add(u"talk", TpoNode::Int(1));
    ASSERT_TRUE(WriteFile("talk_good.tpo", good.Write(datakit::Endian::Big)));
    struct Case {
        const char* name;
        const char16_t* path;
        bool attached;
    };
    const Case kCases[] = {{"valid", u"app:/talk_good.tpo", true}, {"invalid", u"app:/talk_bad.tpo", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::TpoWriter writer;
        writer.Add(u"game_object_talk_setting", TpoNode::Array({TpoNode::String(c.path), TpoNode::Int(12),
                                                                TpoNode::Int(3), TpoNode::Int(4)}));
        WriteParams(std::string(c.name) + ".tpo", writer);
        testsupport::TraceCapture trace;
        TestGameObject* object = MakeFrom(std::string(c.name) + ".tpo");
        ASSERT_NE(object, nullptr);
        // A bad talk file costs only the attached document. The object is still created, and the
        // set id, category and voice index from the same array are taken in both rows.
        EXPECT_EQ(object->GetTalkDocument().IsAttached(), c.attached);
        EXPECT_EQ(trace.Contains("invalid TPO data"), !c.attached);
        EXPECT_EQ(object->talkSetId, 12);
        EXPECT_EQ(object->talkCategory, 3);
        EXPECT_GE(object->voiceIndex, 0);
        // The last element of the setting is a voice count, so 4 allows the indexes 0 to 3.
        EXPECT_LT(object->voiceIndex, 4);
    }
}

// Each row puts one number that is not finite under one key; the object
// reads that number as the key's default and says so.
TEST_F(GameObjectBaseTest, NonFiniteNumbersReadAsTheKeysDefault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        const char16_t* key;
        TpoNode node;
        // A pointer to member lets each row name the field to check, so one loop covers keys that
        // land in different fields.
        float GameObjectBase::*field;
        float expected;
    };
    const Case kCases[] = {
        {"durability", u"game_object_durability", TpoNode::Float(nan), &GameObjectBase::durability, 100.0f},
        {"durability +inf", u"game_object_durability", TpoNode::Float(inf), &GameObjectBase::maxDurability, 100.0f},
        {"encounter radius", u"game_object_encount", TpoNode::Array({TpoNode::Float(-inf), TpoNode::Float(5.0f)}),
         &GameObjectBase::encounterRadius, 0.0f},
        {"alert radius", u"game_object_encount", TpoNode::Array({TpoNode::Float(5.0f), TpoNode::Float(nan)}),
         &GameObjectBase::alertRadius, 0.0f},
        {"route distance", u"game_object_ai_route_update_distance", TpoNode::Float(nan),
         &GameObjectBase::routeUpdateDistance, 5.0f},
        {"formation", u"game_object_formation", TpoNode::Array({TpoNode::Float(inf)}),
         &GameObjectBase::formationValue, 0.0f},
        {"follow rate", u"game_object_camera_setting",
         TpoNode::Array({TpoNode::Array({}), TpoNode::Array({}), TpoNode::Int(0), TpoNode::Float(nan)}),
         &GameObjectBase::cameraFollowRate, 1.0f},
    };
    int index = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::TpoWriter writer;
        writer.Add(c.key, c.node);
        const std::string name = "nonfinite" + std::to_string(index++) + ".tpo";
        WriteParams(name, writer);
        testsupport::TraceCapture trace;
        TestGameObject* object = MakeFrom(name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->*c.field, c.expected);
        // The trace must name the key, so whoever edits the parameter file can find the bad
        // number.
        EXPECT_TRUE(trace.Contains("GameObjectBase: " + tpk::text::Utf16ToUtf8(c.key) + " is not a finite number"));
    }

    // The camera offsets' elements fall back one by one to (0, 0, 0, 1).
    datakit::TpoWriter camera;
    // The fallback works per element: the look offset (nan, 2, 3, inf) becomes (0, 2, 3, 1), and
    // the eye offset (4, -inf) keeps its x and gets 0 for y. One bad number must not discard its
    // good neighbours.
    camera.Add(u"game_object_camera_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::Float(nan), TpoNode::Float(2.0f), TpoNode::Float(3.0f),
                                               TpoNode::Float(inf)}),
                               TpoNode::Array({TpoNode::Float(4.0f), TpoNode::Float(-inf)})}));
    WriteParams("camera.tpo", camera);
    TestGameObject* object = MakeFrom("camera.tpo");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->cameraLookOffset.x, 0.0f);
    EXPECT_EQ(object->cameraLookOffset.y, 2.0f);
    EXPECT_EQ(object->cameraLookOffset.w, 1.0f);
    EXPECT_EQ(object->cameraEyeOffset.x, 4.0f);
    EXPECT_EQ(object->cameraEyeOffset.y, 0.0f);

    // An AI level adjust that is not a number leaves the level as given.
    datakit::TpoWriter adjust;
    adjust.Add(u"game_object_level_adjust", TpoNode::Float(nan));
    WriteParams("adjust_nan.tpo", adjust);
    TestGameObject* adjusted = MakeFrom("adjust_nan.tpo");
    ASSERT_NE(adjusted, nullptr);
    adjusted->SetAiLevel(2.0f);
    // The adjustment falls back to a factor of 1, so 2 stays 2. Had the NaN been multiplied in,
    // the level would be NaN and fail this comparison.
    EXPECT_EQ(adjusted->aiLevel, 2.0f);
}

// The talk setting's voice letters are "A" to "H": whatever count the file
// gives, the index stays one of the eight.
TEST_F(GameObjectBaseTest, TheVoiceCountIsBoundToTheEightVoices) {
    struct Case {
        const char* name;
        int32_t count;
        int32_t below;
        bool traced;
    };
    // Here below is the exclusive upper limit of the index. A count of 9 or INT_MAX is treated as
    // 8, and -5 leaves only index 0; these three are traced as well.
    const Case kCases[] = {
        {"eight", 8, 8, false}, {"one", 1, 1, false}, {"nine", 9, 8, true},
        {"INT_MAX", INT32_MAX, 8, true}, {"negative", -5, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        datakit::TpoWriter writer;
        writer.Add(u"game_object_talk_setting",
                   TpoNode::Array({TpoNode::Int(0), TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(c.count)}));
        const std::string name = std::string("voices_") + c.name + ".tpo";
        WriteParams(name, writer);
        testsupport::TraceCapture trace;
        // The test fixes only the range of the index, not its value, so it makes sixteen objects
        // per row to give an index out of range more chances to show.
        for (int i = 0; i < 16; ++i) {
            TestGameObject* object = MakeFrom(name);
            ASSERT_NE(object, nullptr);
            EXPECT_GE(object->voiceIndex, 0);
            EXPECT_LT(object->voiceIndex, c.below);
        }
        EXPECT_EQ(trace.Contains("game_object_talk_setting voice count " + std::to_string(c.count) + " outside 0..8"),
                  c.traced);
    }
}

}  // namespace game_object_base_test
