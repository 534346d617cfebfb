/*
 * Carries player slots, mission loadouts and result totals between the machines of a game through
 * numbered points in the room's sync table. Begin functions post a point with this machine's
 * payload, Update functions step it with the game's users until a result can be stored, and
 * Finally functions unregister it and answer the next id. The two response classes merge the
 * answers into the result the Update functions parse, so writers and readers must keep the same
 * field order. The user sync sets the game slots that the mission sync sends as player indices, so
 * it comes first.
 */
#include "net/sync/SyncPoints.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/objects/DropItemManager.h"
#include "net/session/Parameters.h"
#include "net/session/Room.h"
#include "net/sync/Network.h"

namespace net {

namespace {

constexpr int32_t kNoPlayer = -1;
constexpr size_t kUserKeySize = 9;

int32_t ReadInt32(tpk::SerialStream& in) { return static_cast<int32_t>(in.ReadInt()); }

// The stream of a finished point's result, read from its start.
tpk::SerialStream ResultReader(const Syncronize::Object& point) {
    const Syncronize::StreamPtr& result = point.GetResult();
    return result ? tpk::SerialStream(result->Data(), static_cast<size_t>(result->Size())) : tpk::SerialStream();
}

Users::UserList GameUsers(const SyncSessions& s) {
    Users::UserList users;
    if (s.game) s.game->GetUsers(users);
    return users;
}

Syncronize* Table(const SyncSessions& s) { return s.room ? &s.room->GetSyncTable() : nullptr; }

Syncronize::ObjectPtr FindPoint(const SyncSessions& s, int32_t id) {
    Syncronize* table = Table(s);
    return table ? table->Find(SyncKey(id)) : Syncronize::ObjectPtr();
}

void Unregister(const SyncSessions& s, int32_t id) {
    if (Syncronize::ObjectPtr point = FindPoint(s, id)) point->Unregister();
}

// The 9-byte key of a user: store id (little-endian) and local index.
void WriteUserKey(const Users::User& user, tpk::SerialStream& out) {
    // Shifts fix the byte order whatever the machine: id 0x0102 is sent as 02 01 and six zero
    // bytes, then the local index cut to 8 bits. ReadUserKey undoes the same layout.
    uint8_t key[kUserKeySize];
    const uint64_t id = user.GetStoreId();
    for (size_t i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(id >> (8 * i));
    key[8] = static_cast<uint8_t>(user.GetLocalIndex());
    out.WriteBytes(key, sizeof key);
}

bool ReadUserKey(tpk::SerialStream& in, uint64_t* id, int32_t* localIndex) {
    tpk::SerialStream block;
    // The length is checked before the nine bytes are indexed, since the block comes from a peer;
    // on false the outputs are left as they were.
    if (!in.ReadBytes(block) || block.Size() != kUserKeySize) return false;
    const uint8_t* key = block.Data();
    *id = 0;
    for (size_t i = 0; i < 8; ++i) *id |= static_cast<uint64_t>(key[i]) << (8 * i);
    *localIndex = key[8];
    return true;
}

// Users in the order every machine agrees on: by address.
std::vector<Users::UserPtr> SortedUsers(const Users::UserList& users) {
    std::vector<Users::UserPtr> sorted;
    for (const Users::UserPtr& user : users)
        if (user) sorted.push_back(user);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Users::UserPtr& a, const Users::UserPtr& b) {
        const UserAddress x = a->GetAddress(), y = b->GetAddress();
        return x.id != y.id ? x.id < y.id : x.slot < y.slot;
    });
    return sorted;
}

bool IsGameUser(const Users::UserList& users, const Users::UserPtr& user) {
    for (const Users::UserPtr& member : users)
        if (member && user && member.Get() == user.Get()) return true;
    return false;
}

// The armour cap of the mission sync: -1 unless this machine hosts with the
// room's armour limit on, then the difficulty's curve value.
int32_t ArmourCap(const SyncSessions& s, GameDataMgr& data) {
    // Only the host's cap counts: a member sends -1 and its armour uncapped, and the host's
    // MissionSync_Res applies the cap when it rewrites the records.
    if (!s.IsHost()) return -1;
    const RoomSettingsRecord& saved = data.Progress().room;
    if (saved.values[RoomSettingsRecord::kArmourLimit] < 1) return -1;
    return data.GetDifficultyCurveInt();
}

// One step of a point with the game's users: true once it finished with a
// result. Not finished: *wait unless the room's connection is lost; a lost
// connection or a point finished without result drops the room.
bool StepToResult(const SyncSessions& s, Syncronize::Object& point, bool* wait) {
    // s.room must be set, which a point found through FindPoint guarantees. The path that finishes
    // without a result leaves *wait alone, so callers clear it first.
    if (!point.Update(GameUsers(s))) {
        *wait = !s.IsConnectionLost();
        if (!*wait) DropRoomConnection(*s.room);
        return false;
    }
    if (point.GetResult()) return true;
    DropRoomConnection(*s.room);
    return false;
}

}  // namespace

bool SyncSessions::IsHost() const {
    if (game) return game->IsHost();
    if (room) return room->IsHost();
    return true;
}

bool SyncSessions::IsConnectionLost() const { return room && room->IsConnectionLost(); }

SyncSessions CurrentSyncSessions() {
    // The handles are collected once per call, so that one step works on the same room and game
    // throughout. Without a facade both stay empty, and the Update functions below then return
    // without waiting.
    SyncSessions s;
    Network* network = Network::GetInstance();
    if (!network) return s;
    const Network::RoomSession room = network->GetRoomSession();
    const Network::GameSession game = network->AcquireGameSession();
    s.room = room.GetShared();
    s.game = game.GetShared();
    s.gameStarting = network->IsGameStarting();
    return s;
}

// ---- player records ----

bool WriteMissionSyncPlayer(int32_t firstValue, int32_t playerIndex, LoadoutSet& block, tpk::SerialStream& out,
                            int32_t armourCap) {
    const int32_t soldier = std::clamp(block.selectedSoldier, 0, 9);
    int32_t armour = block.durability[soldier];
    // A negative cap means no limit: armour 500 goes out as 200 with a cap of 200 and as 500 with
    // a cap of -1.
    if (armourCap >= 0) armour = std::min(armour, armourCap);
    out.WriteInt(firstValue);
    out.WriteInt(armour);
    out.WriteInt8(static_cast<int8_t>(playerIndex & 0xFF));
    out.WriteInt(block.selectedSoldier);
    for (ColorRecord& group : block.colours[soldier]) {
        // This changes the caller's block. Only colour 0 of each group travels, so the selection
        // must point at it; a caller that needs another colour moves it there first, as
        // MissionSyncBegin does.
        group.selected = 0;
        for (float channel : group.colours[0]) out.WriteFloat32(channel);
    }
    for (int32_t weapon : block.weapons[soldier]) out.WriteInt(weapon);
    return true;
}

bool ReadMissionSyncPlayer(tpk::SerialStream& in, int32_t* firstValue, int32_t* playerIndex, LoadoutSet& block) {
    // Defaults go in before anything is read, and the read values reach the block only after the
    // checks, so a refused record leaves a default block.
    block.SetDefaults();
    *firstValue = ReadInt32(in);
    const int32_t armour = ReadInt32(in);
    *playerIndex = static_cast<int8_t>(static_cast<uint8_t>(in.ReadInt() & 0xFF));
    const int32_t soldier = ReadInt32(in);
    // Every field is read before any check. A record refused for its class or index thus leaves
    // the stream at the next one, which lets MissionSyncUpdate skip it and go on.
    float colours[2][4];
    for (auto& colour : colours)
        for (float& channel : colour) channel = in.ReadFloat();
    int32_t weapons[LoadoutSet::kSlots];
    for (int32_t& weapon : weapons) weapon = ReadInt32(in);
    if (in.IsFailed()) return false;
    // A peer's record names a soldier class of ours and a player slot, or none.
    if (soldier < 0 || soldier >= kSyncSoldierClasses) return false;
    // The index byte was sign-extended on reading, so 0xFF arrives as -1, which is accepted and
    // means no slot.
    if (*playerIndex < kNoPlayer || *playerIndex >= kMaxSyncPlayers) return false;
    block.selectedSoldier = soldier;
    block.durability[soldier] = armour;
    for (int32_t g = 0; g < 2; ++g) {
        std::memcpy(block.colours[soldier][g].colours[0], colours[g], sizeof colours[g]);
        block.colours[soldier][g].selected = 0;
    }
    std::copy(std::begin(weapons), std::end(weapons), block.weapons[soldier]);
    return true;
}

void StorePlayerSlot(OnlineStateBlock& slots, int32_t index, const LoadoutSet& block) {
    // Index -1, as in the padding records of MissionSync_Res, is dropped here.
    if (index < 0 || index >= kMaxSyncPlayers) return;
    slots.members[index] = block;
}

Users::UserPtr FindUserById(const Users::UserList& users, uint64_t storeId, int32_t localIndex) {
    for (const Users::UserPtr& user : users)
        if (user && user->GetStoreId() == storeId && user->GetLocalIndex() == localIndex) return user;
    return {};
}

void DropRoomConnection(IRoom& room) {
    Users::UserList local;
    room.GetLocalUsers(local);
    for (const Users::UserPtr& user : local) {
        if (!user) continue;
        tpk::th::ScopedLeave guard(user->Lock());
        user->SetHost(false);
    }
    room.BeginRequest();
}

void DropRoomConnection() {
    const SyncSessions s = CurrentSyncSessions();
    if (s.room) DropRoomConnection(*s.room);
}

// ---- responses ----

MissionSync_Res::MissionSync_Res(int32_t mission, int32_t difficulty, int32_t armourCap, Users::UserList gameUsers)
    : m_mission(mission), m_difficulty(difficulty), m_armourCap(armourCap), m_gameUsers(std::move(gameUsers)) {}

// Merges the answers into one result: mission, difficulty, cap, player count, then that many
// player records in the order of the point's answers. Records are parsed and written anew rather
// than copied, so that malformed ones are stopped and the host's cap reaches the members' armour.
void MissionSync_Res::BuildResult(Syncronize::Object& point, tpk::SerialStream& result) {
    result.WriteInt(m_mission);
    result.WriteInt(m_difficulty);
    result.WriteInt(m_armourCap);
    // The host's own payload first, then the members' answers in order.
    struct Taken {
        tpk::SerialStream payload;
        int32_t count = 0;
    };
    std::vector<Taken> taken;
    auto take = [&](const Syncronize::StreamPtr& payload, const Users::UserPtr& user) {
        if (!payload || !IsGameUser(m_gameUsers, user)) return;
        Taken entry{tpk::SerialStream(payload->Data(), static_cast<size_t>(payload->Size())), 0};
        entry.payload.ReadInt();  // mission
        entry.payload.ReadInt();  // difficulty
        entry.payload.ReadInt();  // armour cap
        entry.count = ReadInt32(entry.payload);
        // The count comes from a peer, so it is bounded before it enters the total; an answer over
        // the limit is dropped whole.
        if (entry.payload.IsFailed() || entry.count < 0 || entry.count > kMaxRecordsPerAnswer) {
            tpk::DebugPrint("MissionSync_Res : an answer with %d records skipped\n", entry.count);
            return;
        }
        taken.push_back(std::move(entry));
    };
    // The host's own payload is among the answers (one per local user):
    // each machine's records come with its first local user's answer.
    for (const Syncronize::Reply& reply : point.GetAnswers()) {
        Users::UserPtr user;
        for (const Users::UserPtr& member : m_gameUsers)
            if (member && member->GetAddress() == reply.address) user = member;
        // An answer from someone outside the user list captured at MissionSyncBegin, or from a
        // user without a game slot, adds no records.
        if (!user || user->GetGameSlot() < 0 || user->GetLocalIndex() != 0) continue;
        take(reply.payload, user);
    }
    m_total = 0;
    for (const Taken& entry : taken) m_total += entry.count;
    // The count precedes the records in the stream, so it is fixed before they are parsed. With
    // answers of 2 and 1 records the total is 3; if the first answer's second record is refused,
    // two real records are written and the loop at the end adds one with index -1.
    m_total = std::min(m_total, kMaxSyncPlayers);
    result.WriteInt(m_total);
    int32_t written = 0;
    for (Taken& entry : taken) {
        for (int32_t i = 0; i < entry.count && written < m_total; ++i) {
            LoadoutSet block;
            int32_t first = 0, index = kNoPlayer;
            if (!ReadMissionSyncPlayer(entry.payload, &first, &index, block)) {
                tpk::DebugPrint("MissionSync_Res : a bad player record skipped\n");
                break;
            }
            WriteMissionSyncPlayer(first, index, block, result, m_armourCap);
            ++written;
        }
    }
    // The count said more than the records held: the rest read as none.
    for (; written < m_total; ++written) {
        LoadoutSet block;
        block.SetDefaults();
        WriteMissionSyncPlayer(0, kNoPlayer, block, result, m_armourCap);
    }
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->OnlineState().word16728 = m_total;
}

ResultSync_Res::ResultSync_Res(int32_t mission, int32_t difficulty, Users::UserList gameUsers)
    : m_mission(mission), m_difficulty(difficulty), m_gameUsers(std::move(gameUsers)) {}

uint64_t ResultSync_Res::Step(uint64_t& state) {
    // The arithmetic wraps modulo 2^64, which unsigned types define. From the start value 1 the
    // first step gives 0x5D588B656C2E2828, whose top 16 bits are 0x5D58, or 23896.
    state = state * 0x5D588B656C078965ull + 2531011ull;
    return state;
}

uint64_t& SharedRandomState() {
    static uint64_t state = 1;
    return state;
}

void ResultSync_Res::BuildResult(Syncronize::Object& point, tpk::SerialStream& result) {
    (void)m_mission;
    (void)m_difficulty;
    // The number is drawn here and sent in the result, so the machines that read it share one
    // value from 0 to 65535 instead of each stepping its own state.
    Step(SharedRandomState());
    result.WriteInt(static_cast<int32_t>(SharedRandomState() >> 48));
    std::vector<std::pair<int32_t, int32_t>> pairs;
    auto keep = [&](const Syncronize::StreamPtr& payload) {
        if (!payload) return;
        tpk::SerialStream in(payload->Data(), static_cast<size_t>(payload->Size()));
        in.ReadInt();
        in.ReadInt();
        const int32_t first = ReadInt32(in);
        const int32_t second = ReadInt32(in);
        if (!in.IsFailed() && pairs.size() < static_cast<size_t>(kMaxSyncPlayers)) pairs.emplace_back(first, second);
    };
    size_t answers = 0;
    for (const Syncronize::Reply& reply : point.GetAnswers()) {
        // Answers from outside the game are counted too, so the result may hold more pairs than
        // its count says. Three answers with two from game users give a count of 2, then two real
        // pairs and one of zeros; ResultSyncUpdate reads only the counted ones.
        ++answers;
        for (const Users::UserPtr& member : m_gameUsers)
            if (member && member->GetAddress() == reply.address) keep(reply.payload);
    }
    result.WriteInt(static_cast<int32_t>(pairs.size()));
    for (size_t i = 0; i < answers && i < static_cast<size_t>(kMaxSyncPlayers); ++i) {
        result.WriteInt(i < pairs.size() ? pairs[i].first : 0);
        result.WriteInt(i < pairs.size() ? pairs[i].second : 0);
    }
}

// ---- the script functions' cores ----

int32_t SynchronizeStep(const SyncSessions& s, int32_t id, bool first, bool* wait) {
    *wait = false;
    // The answer is id + 1 once the point finished, so 7 becomes 8. An answer of -1 means call
    // again when *wait is true, and that the step cannot go on when it is false.
    if (!s.Any() || !s.room) return -1;
    Syncronize& table = s.room->GetSyncTable();
    Syncronize::ObjectPtr point = first ? table.Post(SyncKey(id), s.IsHost(), nullptr, {}) : table.Find(SyncKey(id));
    if (s.IsConnectionLost() || !point || !s.game) return -1;
    if (point->Update(GameUsers(s))) {
        point->Unregister();
        return id + 1;
    }
    *wait = true;
    return -1;
}

int32_t UserSyncBegin(const SyncSessions& s, int32_t id) {
    if (!s.game || !s.room) return id;
    if (!s.IsHost()) {
        s.room->GetSyncTable().Post(SyncKey(id), false, nullptr, {});
        return id;
    }
    const std::vector<Users::UserPtr> sorted = SortedUsers(GameUsers(s));
    tpk::SerialStream payload;
    payload.WriteInt(static_cast<int32_t>(sorted.size()));
    int32_t position = 0;
    for (const Users::UserPtr& user : sorted) {
        // The old slot is tested only for its sign. A user without one gets no entry and uses up
        // no position: for A, B, C in address order with B at -1, A gets 0 and C gets 1.
        if (user->GetGameSlot() < 0) continue;
        payload.WriteInt(position);
        WriteUserKey(*user, payload);
        tpk::DebugPrint(u"%ls(%d)\n", user->GetName().c_str(), position);
        ++position;
    }
    s.room->GetSyncTable().Post(SyncKey(id), true, &payload, {});
    return id;
}

int32_t UserSyncUpdate(const SyncSessions& s, int32_t id, bool* wait) {
    *wait = false;
    if (!s.Any() || !s.game) return id;
    Syncronize::ObjectPtr point = FindPoint(s, id);
    if (!point) return id;
    const Users::UserList users = GameUsers(s);
    if (!StepToResult(s, *point, wait)) return id;
    tpk::SerialStream in = ResultReader(*point);
    const int32_t n = ReadInt32(in);
    std::vector<std::pair<Users::UserPtr, int32_t>> given;
    // The host's count is bounded here so that a wrong one cannot keep the loop running; a failed
    // stream or key ends it early, and the entries read so far stay in use.
    for (int32_t i = 0; i < n && i < kMaxSyncPlayers * 2 && !in.IsFailed(); ++i) {
        const int32_t position = ReadInt32(in);
        uint64_t storeId = 0;
        int32_t localIndex = 0;
        if (!ReadUserKey(in, &storeId, &localIndex)) break;
        if (Users::UserPtr user = FindUserById(users, storeId, localIndex)) given.emplace_back(user, position);
    }
    for (const Users::UserPtr& user : users) {
        if (!user) continue;
        auto found = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first.Get() == user.Get(); });
        // A game user the host did not list: its slot is not known yet.
        if (found == given.end()) {
            *wait = true;
            continue;
        }
        user->SetGameSlot(found->second);
        tpk::DebugPrint(u"PlayerIndex = %ls,%d\n", user->GetName().c_str(), found->second);
    }
    // With the connection gone no further list can come, so the wait for an unlisted user is
    // called off.
    if (s.IsConnectionLost()) {
        DropRoomConnection(*s.room);
        *wait = false;
    }
    return id;
}

int32_t UserSyncFinally(const SyncSessions& s, int32_t id) {
    if (!s.room) return id + 1;
    Unregister(s, id);
    Users::UserList local;
    s.room->GetLocalUsers(local);
    for (const Users::UserPtr& user : local) {
        const tpk::ut::SmartPtr<Parameters> set = user ? user->GetParameters() : tpk::ut::SmartPtr<Parameters>();
        if (!set) continue;
        // The lock is held over the three writes, so a reader that takes it sees the values either
        // as they were or all cleared.
        tpk::th::ScopedLeave guard(set->Mutex());
        for (const char* key : {"cm", "l2", "l3"}) set->Set(key, "");
    }
    return id + 1;
}

int32_t MissionSyncBegin(const SyncSessions& s, int32_t id, GameDataMgr& data) {
    if (!s.game || !s.room) return id;
    const int32_t mission = data.GetMissionIndex();
    const int32_t difficulty = data.GetDifficulty();
    const int32_t cap = ArmourCap(s, data);
    const int32_t players = std::clamp(data.GetLocalPlayerCount(), 0, kMaxRecordsPerAnswer);
    tpk::SerialStream payload;
    payload.WriteInt(mission);
    payload.WriteInt(difficulty);
    payload.WriteInt(cap);
    Users::UserList local;
    s.game->GetLocalUsers(local);
    std::vector<Users::UserPtr> ordered;
    for (const Users::UserPtr& user : local)
        if (user) ordered.push_back(user);
    // The primary user first.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Users::UserPtr& a, const Users::UserPtr& b) { return a->GetLocalIndex() < b->GetLocalIndex(); });
    // Each record needs a local user for its slot, so with fewer users than players none is sent:
    // two players and one user give a count of 0, and ordered is not read past its end.
    const bool records = static_cast<int32_t>(ordered.size()) >= players;
    payload.WriteInt(records ? players : 0);
    for (int32_t i = 0; records && i < players; ++i) {
        // A copy, since the colours, the armour and the selection are changed for sending and the
        // saved loadout must stay as it is.
        LoadoutSet block = data.EquipmentRecord().loadouts[i];
        const int32_t soldier = std::clamp(block.selectedSoldier, 0, 9);
        // The selected colours travel as colour 0 of each group.
        for (ColorRecord& group : block.colours[soldier]) {
            const int32_t selected = std::clamp(group.selected, 0, 11);
            std::memcpy(group.colours[0], group.colours[selected], sizeof group.colours[0]);
        }
        block.durability[soldier] = data.AppliedArmour(i, soldier);
        // The index sent is the user's game slot, which UserSyncUpdate sets; it decides the entry
        // in which the receiver stores the loadout.
        WriteMissionSyncPlayer(0, ordered[static_cast<size_t>(i)]->GetGameSlot(), block, payload, cap);
    }
    const bool host = s.IsHost();
    tpk::ut::SmartPtr<Syncronize::Response> response(new MissionSync_Res(mission, difficulty, cap, GameUsers(s)));
    s.room->GetSyncTable().Post(SyncKey(id), host, &payload, response);
    return id;
}

int32_t MissionSyncUpdate(const SyncSessions& s, int32_t id, GameDataMgr& data, bool* wait) {
    *wait = false;
    if (!s.Any() || !s.game) return id;
    Syncronize::ObjectPtr point = FindPoint(s, id);
    if (!point || !s.game->GetHost() || !StepToResult(s, *point, wait)) return id;
    tpk::SerialStream in = ResultReader(*point);
    const int32_t mission = ReadInt32(in);
    const int32_t difficulty = ReadInt32(in);
    in.ReadInt();  // the armour cap: the host applied it
    int32_t count = ReadInt32(in);
    if (in.IsFailed() || count < 0 || count > kMaxSyncPlayers) {
        // More records than players never come from our hosts: the first
        // four are read, the rest left.
        tpk::DebugPrint("MissionSync : a result with %d players, %d read\n", count, kMaxSyncPlayers);
        count = std::clamp(count, 0, kMaxSyncPlayers);
    }
    data.SetMissionIndex(mission);
    data.SetDifficulty(difficulty);
    for (int32_t i = 0; i < count; ++i) {
        LoadoutSet block;
        int32_t first = 0, index = kNoPlayer;
        if (!ReadMissionSyncPlayer(in, &first, &index, block)) {
            tpk::DebugPrint("MissionSync : a bad player record skipped\n");
            continue;
        }
        // A padding record is read like the others but stores nothing, as its index is -1; it
        // still counts in the player count set below.
        StorePlayerSlot(data.OnlineState(), index, block);
        const int32_t soldier = block.selectedSoldier;
        for (const ColorRecord& group : block.colours[soldier]) {
            const float* c = group.colours[0];
            tpk::DebugPrint("MissionSync(%d)::ccolor %f,%f,%f\n", index, c[0], c[1], c[2]);
        }
    }
    data.OnlineState().word16728 = count;
    tpk::DebugPrint("MissionSync : mission %d difficulty %d, %d players\n", mission, difficulty, count);
    return id;
}

int32_t SyncFinally(const SyncSessions& s, int32_t id) {
    if (s.Any() && s.game) Unregister(s, id);
    return id + 1;
}

int32_t ResultSyncBegin(const SyncSessions& s, int32_t id, GameDataMgr& data) {
    if (!s.Any() || !s.room) return id;
    OnlineStateBlock& online = data.OnlineState();
    // Cleared first, so that a sync that does not finish leaves zeros and not the values of the
    // previous one.
    std::memset(online.synchronised, 0, sizeof online.synchronised);
    const int32_t players = std::clamp(data.GetLocalPlayerCount(), 1, kMaxRecordsPerAnswer);
    int32_t first = 0, second = 0;
    // One pair of totals covers the machine's local players: two players with 3 and 2 weapon boxes
    // give a first value of 5. Without the manager both totals stay 0.
    if (const DropItemManager* drops = DropItemManager::GetInstance()) {
        for (int32_t i = 0; i < players; ++i) {
            first += drops->weaponBoxes[i];
            second += drops->armourBoxes[i];
        }
    }
    tpk::SerialStream payload;
    payload.WriteInt(0);
    payload.WriteInt(players);
    payload.WriteInt(first);
    payload.WriteInt(second);
    for (int32_t i = 1; i < players; ++i) payload.WriteInt(0);
    tpk::ut::SmartPtr<Syncronize::Response> response(
        new ResultSync_Res(data.GetMissionIndex(), data.GetDifficulty(), GameUsers(s)));
    s.room->GetSyncTable().Post(SyncKey(id), s.IsHost(), &payload, response);
    return id;
}

int32_t ResultSyncUpdate(const SyncSessions& s, int32_t id, GameDataMgr& data, bool* wait) {
    *wait = false;
    if (!s.Any()) return id;
    // A missing game session is waited for while the room's connection holds, where
    // MissionSyncUpdate returns at once.
    if (!s.game) {
        *wait = !s.IsConnectionLost();
        return id;
    }
    Syncronize::ObjectPtr point = FindPoint(s, id);
    if (!point || !s.game->GetHost() || !StepToResult(s, *point, wait)) return id;
    tpk::SerialStream in = ResultReader(*point);
    int32_t values[1 + 2 * kMaxSyncPlayers] = {};
    values[0] = ReadInt32(in);
    // The clamp keeps the writes inside the array: the last possible pair ends at index 2 *
    // kMaxSyncPlayers, the final element. Pairs beyond the count stay 0.
    const int32_t pairs = std::clamp(ReadInt32(in), 0, kMaxSyncPlayers);
    for (int32_t i = 0; i < pairs && !in.IsFailed(); ++i) {
        values[1 + 2 * i] = ReadInt32(in);
        values[2 + 2 * i] = ReadInt32(in);
    }
    static_assert(sizeof values == sizeof(OnlineStateBlock::synchronised));
    std::memcpy(data.OnlineState().synchronised, values, sizeof values);
    point->Unregister();
    tpk::DebugPrint("ResultSync : random value %d\n", values[0]);
    return id;
}

// Steps a point without payload for a caller that asks repeatedly. The answer is true while the
// point is unfinished and `hold` otherwise, so with hold set it is true in every case, and only a
// call without hold unregisters the finished point.
bool SyncMissionPoint(bool hold, bool retry, int32_t id) {
    const SyncSessions s = CurrentSyncSessions();
    if (!s.Any() || !s.room) return hold;
    Syncronize& table = s.room->GetSyncTable();
    Syncronize::ObjectPtr point = retry ? table.Find(SyncKey(id)) : table.Post(SyncKey(id), s.IsHost(), nullptr, {});
    if (!point) point = table.Post(SyncKey(id), s.IsHost(), nullptr, {});
    if (s.IsConnectionLost()) {
        DropRoomConnection(*s.room);
        return hold;
    }
    if (!s.game) return hold;
    if (point->Update(GameUsers(s))) {
        if (!hold) point->Unregister();
        return hold;
    }
    return true;
}

}  // namespace net
