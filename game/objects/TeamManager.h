#pragma once
// The process-wide registry of which game object belongs to which team, how
// the seven teams stand to each other and what each team scored. Objects
// enter with GameObjectBase::SetTeam and leave on removal, LeaveTeam, Kill or
// death; AI, weapons, cameras, the radar and mission conditions enumerate
// through it, and the damage rules read its relations.
//
// One per process (made and deleted in the application's start-up and
// shutdown orders); it registers itself as a scene callback to reset the
// scores when a scene begins. Main thread; one recursive critical section
// guards sets, relations and scores, and enumeration callbacks run with it
// held; a callback may deliver messages, even killing ones that take
// objects out of their sets (the walks go over copies: the outermost one
// over the row's array, made again only after a change). GetRelation reads without the
// lock, as the area-damage query and the damage rules do. It holds plain
// pointers to the objects, which unregister before they die.
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "base/handles/Singleton.h"
#include "framework/scene/System.h"
#include "platform/os/Os.h"

class GameObjectBase;
struct EncountCheckInfo;

// Team number 0 to 6; -1 means none.
using TeamID = int32_t;
constexpr TeamID kNoTeam = -1;

// The relation of one team towards another.
enum TeamRelation : int32_t { kTeamNeutral = 0, kTeamFriendly = 1, kTeamHostile = 2 };

class TeamManager : public tpk::ut::Singleton<TeamManager>, public xgs::game::System::Callback {
public:
    static constexpr int32_t kTeamCount = 7;
    static constexpr const char* kJournalName = "TeamManager";

    class EnumCallback {
    public:
        virtual ~EnumCallback() = default;
        virtual void Invoke(GameObjectBase* object) = 0;
    };

    struct Row {
        std::set<GameObjectBase*> objects;  // ordered by pointer value
        uint64_t changes = 0;               // insertions and removals so far
        // The set as an array, made again by the first outermost walk after a
        // change (every player walks its team each step).
        std::vector<GameObjectBase*> snapshot;
        uint64_t snapshotChanges = UINT64_MAX;
        int32_t relations[kTeamCount] = {0, 0, 0, 0, 0, 0, 0};
        float score = 0.0f;
    };

    // Seven empty rows under the default relations, every score 0.
    TeamManager();
    ~TeamManager() override;

    static bool IsValidTeam(TeamID team) { return team >= 0 && team < kTeamCount; }

    // Inserts the object into the set of its current team; an object
    // without a valid team is refused with a trace line.
    void Register(GameObjectBase* object);
    // Takes the object out of its team's set (nothing when it is not there).
    void Unregister(GameObjectBase* object);

    void EnumerateTeam(TeamID team, EnumCallback& callback);
    // The team's objects whose durability is 0 or below (the fallen), in set order.
    void EnumerateFallen(TeamID team, EnumCallback& callback);
    void EnumerateAll(EnumCallback& callback);
    // The live (durability above 0), not hidden objects of every team hostile to `team`.
    void EnumerateHostiles(TeamID team, EnumCallback& callback);
    // Every object of every team on the same side as `team` (itself included).
    void EnumerateFriends(TeamID team, EnumCallback& callback);
    // Message 0x80000001 with the payload to every object of the team that
    // it can wake: one that has not met the enemy yet and stands within the
    // payload's radius of its position. The message does nothing to the
    // others, and a large team hit by many rounds a frame would otherwise
    // take a message per member and hit. Members flagged
    // GameObjectFlags::HearsEncountChecks take every check.
    void BroadcastEncountCheck(TeamID team, EncountCheckInfo& payload);

    int32_t CountAlive(TeamID team, bool excludeUncounted);
    int32_t CountBigAlive(TeamID team);
    // Removes every object of the team from the scene (walking a copy).
    void RemoveTeamObjects(TeamID team);
    // Adds `amount` to the score of every team hostile to `team`.
    void AddScoreToHostiles(TeamID team, float amount);

    void ResetScores();
    void SetIdentityRelations();
    void SetDefaultRelations();
    void SetVersusRelations();

    // The relation of `from` towards `to`; neutral when either is no team. No lock.
    int32_t GetRelation(TeamID from, TeamID to) const {
        return IsValidTeam(from) && IsValidTeam(to) ? m_rows[from].relations[to] : kTeamNeutral;
    }
    float GetScore(TeamID team) const { return IsValidTeam(team) ? m_rows[team].score : 0.0f; }
    size_t GetObjectCount(TeamID team) const { return IsValidTeam(team) ? m_rows[team].objects.size() : 0; }
    bool Contains(TeamID team, GameObjectBase* object) const {
        return IsValidTeam(team) && m_rows[team].objects.count(object) != 0;
    }
    pal::os::CriticalSection& Lock() { return m_lock; }

    // Scene callback.
    void OnSceneBegin() override { ResetScores(); }

private:
    enum class WalkFilter { kAll, kLive, kFallen };
    // Invokes the callback for the objects of one row that pass the filter
    // (kLive: durability above 0 and not hidden); the caller holds the lock.
    void Walk(TeamID team, WalkFilter filter, EnumCallback& callback);
    void SetPreset(const int32_t (&table)[kTeamCount][kTeamCount]);

    pal::os::CriticalSection m_lock;
    Row m_rows[kTeamCount];
    // The copies walks go over, one per depth of nested walks (a deque, so
    // that a deeper walk adding one leaves the outer ones where they are).
    std::deque<std::vector<GameObjectBase*>> m_walkBuffers;
    size_t m_walkDepth = 0;
    bool m_callbackRegistered = false;
};
