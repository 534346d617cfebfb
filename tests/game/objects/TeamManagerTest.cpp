/*
 * Checks the team manager from the outside: which objects its walks visit, what it counts and
 * scores, and what relation one team has to another. Tests put objects into teams through the
 * fixture, then run a walk with a callback that either records its visits or changes the teams
 * while the walk is still running. The manager is reached through its single instance, so a preset
 * chosen in a test acts on that shared relation table. Tests that choose no preset rely on the
 * default relations being in force when they start. Expected lists are sorted by address, because
 * members of one team are visited in that order and not in the order they joined.
 */
#include "game/objects/TeamManager.h"

#include <algorithm>
#include <functional>

#include "GameObjectRig.h"

namespace team_manager_test {

using gameobjtest::GameObjectTest;
using gameobjtest::TestGameObject;

// Collects the objects an enumeration visits.
class Collect : public TeamManager::EnumCallback {
public:
    void Invoke(GameObjectBase* object) override { seen.push_back(object); }
    // Keeps visit order and repeats, so comparing it with an exact vector also catches a wrong
    // order or an object visited twice.
    std::vector<GameObjectBase*> seen;
};

class TeamManagerTest : public GameObjectTest {
protected:
    // Makes a registered member of the team. Durability is written straight to the field after
    // joining, so 0 or less gives a fallen object that has had no damage message and is still in
    // its team's set.
    TestGameObject* Member(TeamID team, float durability = 100.0f, uint32_t extraFlags = 0) {
        TestGameObject* object = Make();
        object->SetTeam(team, true);
        object->durability = durability;
        // Added with OR because registration has already set a flag on the object; a plain
        // assignment would wipe it.
        object->flags |= extraFlags;
        return object;
    }
    TeamManager& Teams() { return *TeamManager::GetInstance(); }
};

TEST_F(TeamManagerTest, PresetsGiveTheirRelations) {
    struct Case {
        const char* name;
        // A member pointer lets each row apply its own preset just before its relation is read, so
        // a row does not depend on the preset left by the row above.
        void (TeamManager::*preset)();
        TeamID from;
        TeamID to;
        int32_t relation;
    };
    // Relations have a direction: under the default preset 6 towards 0 is hostile while 0 towards
    // 6 is neutral. Swapping from and to in a row can therefore change the expected value.
    const Case kCases[] = {
        {"default: enemies against players", &TeamManager::SetDefaultRelations, 1, 0, kTeamHostile},
        {"default: enemies against friends", &TeamManager::SetDefaultRelations, 1, 2, kTeamHostile},
        {"default: enemies against civilians", &TeamManager::SetDefaultRelations, 1, 4, kTeamHostile},
        {"default: civilians fear enemies", &TeamManager::SetDefaultRelations, 4, 1, kTeamHostile},
        {"default: civilians and players", &TeamManager::SetDefaultRelations, 4, 0, kTeamNeutral},
        {"default: civilians and friends", &TeamManager::SetDefaultRelations, 4, 2, kTeamNeutral},
        {"default: players and friends", &TeamManager::SetDefaultRelations, 0, 2, kTeamFriendly},
        {"default: vehicles", &TeamManager::SetDefaultRelations, 5, 1, kTeamNeutral},
        {"default: webs and walls against players", &TeamManager::SetDefaultRelations, 6, 0, kTeamHostile},
        {"default: webs and walls against friends", &TeamManager::SetDefaultRelations, 6, 2, kTeamHostile},
        {"default: players' searchers leave webs and walls be", &TeamManager::SetDefaultRelations, 0, 6, kTeamNeutral},
        {"default: webs and walls leave enemies be", &TeamManager::SetDefaultRelations, 6, 1, kTeamNeutral},
        {"versus: 0 against 3", &TeamManager::SetVersusRelations, 0, 3, kTeamHostile},
        {"versus: 3 against 2", &TeamManager::SetVersusRelations, 3, 2, kTeamHostile},
        {"versus: 4 alone", &TeamManager::SetVersusRelations, 4, 1, kTeamNeutral},
        {"versus: same side", &TeamManager::SetVersusRelations, 2, 2, kTeamFriendly},
        {"identity: own team", &TeamManager::SetIdentityRelations, 6, 6, kTeamFriendly},
        {"identity: others", &TeamManager::SetIdentityRelations, 1, 0, kTeamNeutral},
        {"no team", &TeamManager::SetDefaultRelations, kNoTeam, 0, kTeamNeutral},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (Teams().*c.preset)();
        EXPECT_EQ(Teams().GetRelation(c.from, c.to), c.relation);
    }
}

TEST_F(TeamManagerTest, EnumerationsVisitTheRightObjects) {
    TestGameObject* player = Member(0);
    TestGameObject* enemy = Member(1);
    TestGameObject* deadEnemy = Member(1, 0.0f);
    TestGameObject* hiddenEnemy = Member(1, 100.0f, GameObjectFlags::Hidden);
    TestGameObject* friendly = Member(2);
    TestGameObject* deadFriend = Member(2, -5.0f);
    TestGameObject* civilian = Member(4);

    Collect hostiles;
    Teams().EnumerateHostiles(0, hostiles);
    // Of the three members of team 1 only one remains: the walk over hostiles skips durability 0
    // and the hidden flag. The civilian is missing because team 0 is not hostile to team 4.
    EXPECT_EQ(hostiles.seen, std::vector<GameObjectBase*>{enemy});

    Collect friends;
    Teams().EnumerateFriends(0, friends);
    std::vector<GameObjectBase*> expected{player, friendly, deadFriend};
    // Sorting starts after the player because teams are walked in turn, team 0 before team 2; only
    // the two members of team 2 need address order. The dead friend belongs in the list, as this
    // walk does not filter by durability.
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(friends.seen, expected);

    Collect ofEnemies;
    Teams().EnumerateHostiles(1, ofEnemies);
    EXPECT_EQ(ofEnemies.seen.size(), 3u);  // the player, the live friend and the civilian
    EXPECT_NE(std::find(ofEnemies.seen.begin(), ofEnemies.seen.end(), civilian), ofEnemies.seen.end());
    EXPECT_EQ(std::find(ofEnemies.seen.begin(), ofEnemies.seen.end(), deadFriend), ofEnemies.seen.end());

    Collect all;
    Teams().EnumerateAll(all);
    // All seven objects made above count here, the dead and the hidden included.
    EXPECT_EQ(all.seen.size(), 7u);
    (void)deadEnemy;
    (void)hiddenEnemy;

    // Under this preset team 4 is hostile to nobody, so its walk stays empty although members of
    // other teams still exist.
    Teams().SetVersusRelations();
    Collect none;
    Teams().EnumerateHostiles(4, none);
    EXPECT_TRUE(none.seen.empty());
    Collect noTeam;
    Teams().EnumerateFriends(kNoTeam, noTeam);
    EXPECT_TRUE(noTeam.seen.empty());
}

// The fallen of a team: durability 0 or below, hidden or not, dead flag or
// not; an object falling or risen between walks is seen by the next one.
TEST_F(TeamManagerTest, TheFallenWalkVisitsDurabilityZeroAndBelowOnly) {
    Member(0);
    TestGameObject* down = Member(0, 0.0f);
    TestGameObject* below = Member(0, -3.0f, GameObjectFlags::Hidden);
    TestGameObject* barely = Member(0, 0.01f);
    Member(1, 0.0f);  // another team's fallen
    Collect fallen;
    Teams().EnumerateFallen(0, fallen);
    std::vector<GameObjectBase*> expected{down, below};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fallen.seen, expected);

    // Both fields are changed without telling the manager, so the walk has to read durability at
    // the time of the visit. One object drops from 0.01 to 0 and enters the list, the other rises
    // from 0 to 10 and leaves it.
    barely->durability = 0.0f;
    down->durability = 10.0f;
    Collect again;
    Teams().EnumerateFallen(0, again);
    expected = {below, barely};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(again.seen, expected);
    Collect none;
    // Both walks share one collector, so a single check covers the missing team and a team without
    // members.
    Teams().EnumerateFallen(kNoTeam, none);
    Teams().EnumerateFallen(7, none);
    EXPECT_TRUE(none.seen.empty());
}

// Walks after the set changed (joins and leaves between walks and inside
// one) see the set as it is then.
TEST_F(TeamManagerTest, EveryWalkSeesTheSetAsItIsWhenItBegins) {
    TestGameObject* first = Member(3);
    Collect before;
    Teams().EnumerateTeam(3, before);
    EXPECT_EQ(before.seen, std::vector<GameObjectBase*>{first});

    TestGameObject* second = Member(3);
    first->LeaveTeam();
    Collect after;
    Teams().EnumerateTeam(3, after);
    EXPECT_EQ(after.seen, std::vector<GameObjectBase*>{second});

    struct JoinOnce : TeamManager::EnumCallback {
        std::function<void()> join;
        void Invoke(GameObjectBase*) override {
            if (join) join();
            // Cleared after the first visit, so the walk adds exactly one object however many
            // members it visits.
            join = nullptr;
        }
    } joinOnce;
    TestGameObject* third = nullptr;
    joinOnce.join = [&] { third = Member(3); };
    Teams().EnumerateTeam(3, joinOnce);
    Collect last;
    Teams().EnumerateTeam(3, last);
    std::vector<GameObjectBase*> expected{second, third};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(last.seen, expected);
}

TEST_F(TeamManagerTest, CountsLeaveOutTheDeadAndWhatTheCallerExcludes) {
    Member(1);
    Member(1, 0.0f);
    Member(1, 50.0f, GameObjectFlags::Uncounted);
    Member(1, 50.0f, GameObjectFlags::Big);
    Member(1, 0.0f, GameObjectFlags::Big);
    // Five members, two of them at durability 0, leave three alive. Passing true also drops the
    // one flagged Uncounted, leaving two. Of the two flagged Big only the one at 50 is alive.
    EXPECT_EQ(Teams().CountAlive(1, false), 3);
    EXPECT_EQ(Teams().CountAlive(1, true), 2);
    EXPECT_EQ(Teams().CountBigAlive(1), 1);
    EXPECT_EQ(Teams().CountBigAlive(kNoTeam), 0);
    EXPECT_EQ(Teams().CountAlive(7, false), 0);
}

TEST_F(TeamManagerTest, ScoresGoToHostileTeamsAndResetWhenASceneBegins) {
    // Each team that team 1 is hostile to by default (0, 2 and 4) gets the full 40; the amount is
    // not split between them.
    Teams().AddScoreToHostiles(1, 40.0f);
    EXPECT_FLOAT_EQ(Teams().GetScore(0), 40.0f);
    EXPECT_FLOAT_EQ(Teams().GetScore(2), 40.0f);
    EXPECT_FLOAT_EQ(Teams().GetScore(4), 40.0f);
    EXPECT_FLOAT_EQ(Teams().GetScore(1), 0.0f);
    EXPECT_FLOAT_EQ(Teams().GetScore(3), 0.0f);
    m_system->BeginScene();
    EXPECT_FLOAT_EQ(Teams().GetScore(0), 0.0f);
}

TEST_F(TeamManagerTest, RegistrationFollowsSetTeamAndRemoval) {
    TestGameObject* object = Member(3);
    EXPECT_TRUE(Teams().Contains(3, object));
    EXPECT_TRUE(object->HasFlag(GameObjectFlags::Registered));
    // With false the object still changes its team number but enters no set, so the field and
    // membership of the set can differ.
    object->SetTeam(5, false);  // a team without registration
    EXPECT_FALSE(Teams().Contains(3, object));
    EXPECT_FALSE(Teams().Contains(5, object));
    EXPECT_EQ(object->team, 5);
    EXPECT_FALSE(object->HasFlag(GameObjectFlags::Registered));
    object->SetTeam(5, true);
    EXPECT_TRUE(Teams().Contains(5, object));
    // Takes effect at once: the set is empty and the team number cleared without a scene step in
    // between.
    Teams().RemoveTeamObjects(5);
    EXPECT_TRUE(object->IsRemoving());
    EXPECT_EQ(object->team, kNoTeam);
    EXPECT_EQ(Teams().GetObjectCount(5), 0u);
}

// A callback that kills every object it visits: each death takes the object
// out of the set being walked (re-entering the manager's lock).
class KillAll : public TeamManager::EnumCallback {
public:
    void Invoke(GameObjectBase* object) override {
        DamageInfo damage;
        // Far above the 100 durability that the fixture gives by default, so one message is enough
        // to kill.
        damage.amount = 1000.0f;
        object->DeliverMessage(GameObjectMessage::Damage, &damage);
        ++visited;
    }
    int visited = 0;
};

TEST_F(TeamManagerTest, ACallbackMayKillTheObjectsItVisits) {
    for (int i = 0; i < 5; ++i) Member(1);
    KillAll kill;
    Teams().EnumerateHostiles(0, kill);
    EXPECT_EQ(kill.visited, 5);
    EXPECT_EQ(Teams().GetObjectCount(1), 0u);
    // Five kills at 100 each: the score matches the durability the victims had, not the 1000
    // damage dealt.
    EXPECT_FLOAT_EQ(Teams().GetScore(0), 500.0f);

    // Objects that leave before their turn are not visited.
    std::vector<TestGameObject*> squad;
    for (int i = 0; i < 4; ++i) squad.push_back(Member(2));
    struct FirstSendsAllAway : TeamManager::EnumCallback {
        std::vector<TestGameObject*>* squad;
        int visited = 0;
        void Invoke(GameObjectBase*) override {
            ++visited;
            // The first object visited sends away the whole squad, itself included. The other
            // three were members when the walk began but are gone before their turn, so the count
            // stays at 1.
            for (TestGameObject* o : *squad) o->LeaveTeam();
        }
    } away;
    away.squad = &squad;
    Teams().EnumerateTeam(2, away);
    EXPECT_EQ(away.visited, 1);
}

// Walks inside walks (a callback that enumerates again, several levels
// deep) each visit their whole team, and the outer walk goes on where it
// was; an object joining during a walk is not visited by it.
TEST_F(TeamManagerTest, NestedWalksEachVisitTheirWholeTeam) {
    for (int i = 0; i < 3; ++i) Member(3);
    for (int i = 0; i < 4; ++i) Member(4);
    struct Nested : TeamManager::EnumCallback {
        int depth = 0;
        int visits[4] = {0, 0, 0, 0};
        void Invoke(GameObjectBase*) override {
            ++visits[depth];
            // Stops at the fourth level, which keeps depth a valid index into the four counters.
            if (depth == 3) return;
            ++depth;
            // The same callback serves every level, so depth is raised before the inner walk and
            // lowered after it. Odd depths walk team 4 and even ones team 3, so team 3 is walked
            // again at depth 2 while its outer walk is still open. The visits are 3, 12, 36 and
            // 144.
            TeamManager::GetInstance()->EnumerateTeam(depth % 2 == 1 ? 4 : 3, *this);
            --depth;
        }
    } nested;
    Teams().EnumerateTeam(3, nested);
    EXPECT_EQ(nested.visits[0], 3);
    EXPECT_EQ(nested.visits[1], 3 * 4);
    EXPECT_EQ(nested.visits[2], 3 * 4 * 3);
    EXPECT_EQ(nested.visits[3], 3 * 4 * 3 * 4);

    struct Joiner : TeamManager::EnumCallback {
        std::function<void()> join;
        int visited = 0;
        void Invoke(GameObjectBase*) override {
            ++visited;
            join();
        }
    } joiner;
    // Each of the three visits adds a member, giving six at the end. If the walk also visited
    // newcomers, each would add another and it would never finish.
    joiner.join = [this] { Member(3); };
    Teams().EnumerateTeam(3, joiner);
    EXPECT_EQ(joiner.visited, 3);
    EXPECT_EQ(Teams().GetObjectCount(3), 6u);
}

TEST_F(TeamManagerTest, AnObjectWithoutAValidTeamIsRefusedWithATraceLine) {
    TestGameObject* object = Make();
    // Written directly to the field, so that Register itself meets the bad number.
    object->team = 9;
    // Has to exist before the call to Register, whose trace line it captures.
    testsupport::TraceCapture trace;
    Teams().Register(object);
    EXPECT_TRUE(trace.Contains("TeamManager::Register( invalid team : 9)"));
    Collect all;
    Teams().EnumerateAll(all);
    EXPECT_TRUE(all.seen.empty());
    object->team = kNoTeam;
}

}  // namespace team_manager_test
