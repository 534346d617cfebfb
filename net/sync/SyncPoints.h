#pragma once
// The barriers the online flow passes with every machine of the room, and
// what they carry: the plain barrier of the online-flow script, the user
// sync (every machine gets the same player slots), the mission sync
// (mission, difficulty, armour cap and every player's equipment), the result
// sync (what was picked up and one random value the host draws for all) and
// the mission bytecode's barrier. The points themselves (table, messages,
// time-out) are the room's Syncronize table; a point's key is the script's
// id in the low 32 bits and 0 above.
//
// The script functions follow one pattern: Begin posts the point with this
// machine's payload, Update steps it every frame until it stops waiting,
// Finally unregisters it. Each core below answers whether the caller must
// wait (be called again next frame).
//
// Payloads are serial-stream items. A player record: int per-class value,
// int armour count (capped when the cap is 0 or more), int8 player index
// (-1 travels as 0x1F), int soldier class, two colours of four float32
// items, four ints weapon ids. Records and results from peers are checked:
// class 0 to 3, player index 0 to 3 or -1, a count of at most two records
// per answer and four in all; a bad record is skipped, a bad count ends the
// read. Results count only from the room's host (the table takes results
// only from it).
//
// Main thread only.
#include <cstdint>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "flow/gamedata/GameDataRecords.h"
#include "net/session/Syncronize.h"
#include "net/session/Users.h"

class GameDataMgr;

namespace net {

class IRoom;
class IGame;

// The sessions a sync point runs in: the facade's room and game [none].
struct SyncSessions {
    tpk::ut::SmartPtr<IRoom> room;
    tpk::ut::SmartPtr<IGame> game;
    // A game start was asked for and not applied yet: the game session the
    // points are for is not here.
    bool gameStarting = false;
    bool Any() const { return room || game; }
    // The game session's answer, else the room's; true without either.
    bool IsHost() const;
    bool IsConnectionLost() const;
    // A point of the game's players must not begin yet: a game start is in
    // flight and the room is not lost. Begun without its game session, the
    // point would pass on this machine alone while the others wait for it.
    bool AwaitsGame() const { return gameStarting && !IsConnectionLost(); }
};
// The facade's sessions now.
SyncSessions CurrentSyncSessions();

constexpr int32_t kMaxSyncPlayers = 4;
constexpr int32_t kMaxRecordsPerAnswer = 2;
constexpr int32_t kSyncSoldierClasses = 4;

inline uint64_t SyncKey(int32_t id) { return static_cast<uint32_t>(id); }

// One player record from the block (soldier class, its weapons, armour and
// the selected colours as colour 0). The block's selections of the class's
// two colour groups are set to 0. True.
bool WriteMissionSyncPlayer(int32_t firstValue, int32_t playerIndex, LoadoutSet& block, tpk::SerialStream& out,
                            int32_t armourCap);
// One record into a fresh block; false when the stream ran out or the
// record fails the checks (the stream is then past the record).
bool ReadMissionSyncPlayer(tpk::SerialStream& in, int32_t* firstValue, int32_t* playerIndex, LoadoutSet& block);
// The whole block into slot `index` of the mission player slots; indices
// outside 0 to 3 store nothing.
void StorePlayerSlot(OnlineStateBlock& slots, int32_t index, const LoadoutSet& block);

// The host's answer of the mission sync: its mission, difficulty and armour
// cap, then every playing member's records with the armour capped.
class MissionSync_Res : public Syncronize::Response {
public:
    MissionSync_Res(int32_t mission, int32_t difficulty, int32_t armourCap, Users::UserList gameUsers);
    void BuildResult(Syncronize::Object& point, tpk::SerialStream& result) override;
    // The number of players the result carried (the game data's player count).
    int32_t GetTotal() const { return m_total; }

private:
    int32_t m_mission;
    int32_t m_difficulty;
    int32_t m_armourCap;
    Users::UserList m_gameUsers;
    int32_t m_total = 0;
};

// The host's answer of the result sync: the random value it draws, then the
// pickup pairs of the playing members.
class ResultSync_Res : public Syncronize::Response {
public:
    ResultSync_Res(int32_t mission, int32_t difficulty, Users::UserList gameUsers);
    void BuildResult(Syncronize::Object& point, tpk::SerialStream& result) override;
    // One step of the game's shared generator; the value sent is state >> 48.
    static uint64_t Step(uint64_t& state);

private:
    int32_t m_mission;
    int32_t m_difficulty;
    Users::UserList m_gameUsers;
};
// The game-wide random generator the result sync draws from (process-wide).
uint64_t& SharedRandomState();

// The pickup counters the result sync sends, per local player [0, 0].
using PickupCounter = void (*)(int32_t player, int32_t* first, int32_t* second);
void SetPickupCounter(PickupCounter counter);

// The script functions' cores. Ids are the script's; `first` is true on a
// function's first call (not a repeat). Each answers what the script
// function returns; *wait is set when the caller must run again next frame.
int32_t SynchronizeStep(const SyncSessions& s, int32_t id, bool first, bool* wait);
int32_t UserSyncBegin(const SyncSessions& s, int32_t id);
int32_t UserSyncUpdate(const SyncSessions& s, int32_t id, bool* wait);
int32_t MissionSyncBegin(const SyncSessions& s, int32_t id, GameDataMgr& data);
int32_t MissionSyncUpdate(const SyncSessions& s, int32_t id, GameDataMgr& data, bool* wait);
int32_t ResultSyncBegin(const SyncSessions& s, int32_t id, GameDataMgr& data);
int32_t ResultSyncUpdate(const SyncSessions& s, int32_t id, GameDataMgr& data, bool* wait);
// Finally of the mission and result syncs (one function for both).
int32_t SyncFinally(const SyncSessions& s, int32_t id);
int32_t UserSyncFinally(const SyncSessions& s, int32_t id);

// The mission bytecode's barrier: whether the mission must wait.
bool SyncMissionPoint(bool hold, bool retry, int32_t id);
// Clears every local room user's host flag and starts the room's
// connection-lost request.
void DropRoomConnection(IRoom& room);
void DropRoomConnection();
// The user of the list with that store id and local index; empty when none.
Users::UserPtr FindUserById(const Users::UserList& users, uint64_t storeId, int32_t localIndex);

}  // namespace net
