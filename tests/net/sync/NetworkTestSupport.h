/*
 * Stands in for the services around the online facade, so that one test thread drives a whole
 * session. SetUp hands the static hooks of Network and NetworkParts their fakes before the
 * instance is created, and TearDown takes them back after it is destroyed. Calls from the facade
 * land in public counters and lists of the fakes, which the test reads afterwards. Progress has
 * two separate drives: WorkerPass runs the session manager's queued jobs, and Network::Update
 * takes one frame of the facade. JoinFakeRoom shows the usual sequence of finished join, request,
 * worker pass and frame.
 */
#pragma once
// What the tests of the online facade share: a game whose data, mission and
// pads the test sets (FakeGame), notices that are kept instead of shown
// (KeptNotices), a room, a game, joins and game starts whose outcome the test
// decides, a lobby whose searches answer with a page of made-up rooms, and a
// fixture that gives the facade these with a manual online clock and a
// session manager whose worker the test steps by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/gamedata/GameDataRecords.h"
#include "net/session/Clock.h"
#include "net/session/LobbyImpl.h"
#include "net/session/Parameters.h"
#include "net/session/Room.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/UserImpl.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/NetworkParts.h"
#include "platform/store/Store.h"

namespace networktest {

using net::IGame;
using net::IRoom;
using net::Network;
using net::Users;
using tpk::ut::SmartPtr;

// FakeRoom::Add ORs a small account number into this base to form a store id; the owner tests get
// the number back by masking with 0xFFFFFFFF.
constexpr uint64_t kStoreBase = pal::store::kIndividualIdBase;

// Most getters read a public field at each call, so a test changes the game by assigning the
// field, with effect from the next call.
class FakeGame final : public net::NetworkGameServices {
public:
    // Only `room` is given its defaults here; savedRoom stays value-initialised, and savedSearch
    // gets its own from its initialiser.
    FakeGame() { room.SetDefaults(); }
    bool IsOnlineMode() const override { return online; }
    int32_t GetLocalPlayerCount() const override { return players; }
    int32_t GetMissionCount() const override { return missionCount; }
    int32_t GetMission() const override { return mission; }
    int32_t GetDifficulty() const override { return difficulty; }
    // The host copy follows only when asked: SetMission(3, false) leaves hostMission at -1,
    // SetMission(3, true) makes both 3. A test can thus tell which kind of call was made.
    void SetMission(int32_t value, bool hostCopy) override {
        mission = value;
        if (hostCopy) hostMission = value;
    }
    void SetDifficulty(int32_t value, bool hostCopy) override {
        difficulty = value;
        if (hostCopy) hostDifficulty = value;
    }
    // The pointer leads into this object, so what the facade writes through it shows up in `room`
    // at once, and it is valid only as long as the fake lives.
    RoomSettingsRecord* GetRoomSettings() override { return &room; }
    RoomSearchRecord* GetSavedSearch() override { return &savedSearch; }
    void SetRoomWeaponLimit(bool on) override { weaponLimitFlag = on; }
    bool GetRoomWeaponLimit() const override { return weaponLimitFlag; }
    int32_t GetWeaponCap() const override { return weaponCap; }
    int32_t GetArmourCap() const override { return armourCap; }
    int32_t GetSoldierClass(int32_t) const override { return soldierClass; }
    // Both out pointers are written unconditionally and must not be null. The class index is
    // ignored, so each class has the same rule.
    bool GetArmourRule(int32_t, float* base, float* perArmour) const override {
        *base = armourBase;
        *perArmour = armourPer;
        return true;
    }
    std::u16string GetPlayerName() const override { return playerName; }
    bool AreLimitsInForce() const override { return limits; }
    int32_t GetContentId() const override { return 0; }
    std::u16string GetPackageNameKey() const override { return u"Package"; }
    bool IsMissionRunning() const override { return missionRunning; }
    RoomSettingsRecord* GetSavedRoomSettings() override { return &savedRoom; }
    int32_t GetCurrentPackageIndex() const override { return 0; }
    // By default content 0 is found at index 5 and any other id gives -1. GetContentId answers 0
    // too, so a nonzero onlineContentId makes a lookup of the current content miss.
    int32_t FindOnlinePackage(int32_t contentId) const override { return contentId == onlineContentId ? 5 : -1; }
    int32_t GetSoldierClassCount() const override { return soldierClasses; }
    int32_t GetWeaponCount() const override { return 100; }
    // Encodes who was asked for what: player 1, slot 2 gives 12. Values stay distinct while slots
    // are below 10, and two players then stay below the 100 weapons.
    int32_t GetPlayerWeapon(int32_t player, int32_t slot) const override { return player * 10 + slot; }
    int32_t GetArmourCount(int32_t) const override { return armourCount; }
    // The bound has to agree with GetWeaponCount and the size of weaponLevel; an index outside it
    // yields -1 instead of reading past the array.
    int32_t GetWeaponLevel(int32_t weapon) const override { return weapon >= 0 && weapon < 100 ? weaponLevel[weapon] : -1; }
    uint8_t GetClearMarks(int32_t mission, int32_t soldierClass) const override {
        return mission == 0 && soldierClass == 0 ? firstClears : 0;
    }
    // Only the result is kept. missionRunning does not change, so a test that needs the mission
    // over clears it itself.
    void EndMission(int32_t result) override { ended.push_back(result); }
    bool HasPlayerInput(int32_t player) const override { return player >= 0 && player < 2 && input[player]; }

    bool online = true;
    int32_t players = 1;
    int32_t missionCount = 10;
    int32_t mission = 0;
    int32_t difficulty = 1;
    int32_t hostMission = -1;
    int32_t hostDifficulty = -1;
    RoomSettingsRecord room{};
    bool weaponLimitFlag = true;
    int32_t weaponCap = 8;
    int32_t armourCap = 100;
    int32_t soldierClass = 0;
    float armourBase = 200.0f;
    float armourPer = 1.5f;
    bool missionRunning = false;
    RoomSettingsRecord savedRoom{};
    // The record is filled in a lambda because SetDefaults has to run on an existing object before
    // the value can initialise the member.
    RoomSearchRecord savedSearch = [] {
        RoomSearchRecord search{};
        search.SetDefaults();
        return search;
    }();
    std::u16string playerName = u"Sample";
    bool limits = false;
    int32_t onlineContentId = 0;
    int32_t soldierClasses = 4;
    int32_t armourCount = 0;
    int32_t weaponLevel[100] = {};
    uint8_t firstClears = 0;
    std::vector<int32_t> ended;
    bool input[2] = {false, false};
};

// Notices formatted as "key" plus the values the arguments name; lines
// kept in posting order.
class KeptNotices final : public net::NoticeService {
public:
    // The order is fixed: key, player, first value, second value. Key "Full" with a player named
    // "P1" and value 3 becomes "Full P1 3"; a flagged player without a user becomes "?". Other
    // flags add nothing.
    bool Format(std::u16string& out, const char16_t* key, const net::NoticeArgs& args) override {
        out = key;
        if (args.flags & net::NoticeArgs::kPlayer1)
            out += u" " + (args.playerUsers[0] ? args.playerUsers[0]->GetName() : std::u16string(u"?"));
        if (args.flags & net::NoticeArgs::kValue1) out += u" " + Number(args.value1);
        if (args.flags & net::NoticeArgs::kValue2) out += u" " + Number(args.value2);
        return true;
    }
    void PostLine(const std::u16string& text) override { lines.push_back(text); }
    void Dispatch() override { ++dispatches; }
    // rfind from position 0 can match only at the start of the line. "Full" therefore finds "Full
    // P1 3" but also "Fuller"; an empty prefix matches whenever there is a line.
    bool Has(const std::u16string& prefix) const {
        for (const std::u16string& line : lines)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Copying char by char is a valid widening here because std::to_string gives only ASCII digits
    // and a minus sign.
    static std::u16string Number(int32_t value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    }

    std::vector<std::u16string> lines;
    int32_t dispatches = 0;
};

// A room whose members the test adds; the local member hosts when asked.
class FakeRoom final : public IRoom {
public:
    explicit FakeRoom(const ISession::InitParam& record) : IRoom(record) {}
    bool Start() override { return true; }
    void Stop() override {}
    SmartPtr<net::Transmit> CreateTransmit(const Users::UserList&) override { return {}; }
    SmartPtr<net::Transmit> CreateTransmitToUser(const Users::UserPtr&) override { return {}; }
    SmartPtr<net::Transmit> CreateTransmitToAll() override { return {}; }
    void KickUser(const Users::UserPtr&) override { ++kicks; }
    // Counts the request and gives no Leave object, so there is nothing to wait for; the member
    // list is not touched.
    SmartPtr<IRoom::Leave> DisconnectRoom() override {
        ++disconnects;
        return {};
    }
    int32_t GetPublicSlots() override { return 3; }
    int32_t GetPrivateSlots() override { return 0; }
    bool HasHostChanged() override { return false; }
    // Keeps a copy of the list and returns an empty pointer. A start that can finish is built
    // separately, with FakeGameStart.
    SmartPtr<net::AsyncObject<IRoom::Game>> StartGame(const Users::UserList& members) override {
        startedWith.push_back(members);
        return {};
    }
    void PublishProperties() override {}
    // Unlike the other overrides this one goes on to the base class, so IRoom's own update really
    // runs in the tests.
    void UpdateRoom() override {
        ++updates;
        IRoom::UpdateRoom();
    }

    // Members go through the real user list, and a null result is passed on to the caller. The
    // host flag is set either way, but only on the new member: a host added earlier is not cleared
    // here.
    Users::UserPtr Add(uint64_t account, bool remote, bool host) {
        Users::UserPtr member = net::AddStoreUser(*m_users, kStoreBase | account, remote);
        if (member) member->SetHost(host);
        return member;
    }
    // Sets the two base-class flags directly; no member is removed, so the user list still shows
    // everyone.
    void MarkLost() {
        m_hostLossHandled.store(1);
        m_requestStarted.store(1);
    }

    int32_t disconnects = 0;
    int32_t kicks = 0;
    int32_t updates = 0;
    // The member lists of every game start asked of the room.
    std::vector<Users::UserList> startedWith;
};

class FakeGameSession final : public IGame {
public:
    explicit FakeGameSession(const IGame::InitParam& record) : IGame(record) {}
    bool Start() override { return true; }
    void Stop() override {}
    bool IsHost() override { return host; }
    void GetUsers(Users::UserList& out) override { out = members; }
    // Empty even while `host` is true: IsHost and the host's user are independent here.
    Users::UserPtr GetHost() override { return {}; }
    Users::UserPtr FindUser(const net::UserAddress&) override { return {}; }
    SmartPtr<net::Transmit> CreateTransmit(const Users::UserList&) override { return {}; }
    SmartPtr<net::Transmit> CreateTransmitToUser(const Users::UserPtr&) override { return {}; }
    SmartPtr<net::Transmit> CreateTransmitToAll() override { return {}; }
    // This and the calls below count without reaching IGame, so a count tells that the facade
    // called, not that any session state moved.
    void Update() override { ++updates; }
    void Reset() override { ++resets; }
    void FlushSyncObjectRequests() override { ++flushes; }
    bool HasUniqueKeyHolder() override { return keyHolder; }
    void UpdateUniqueKeys() override { ++keyUpdates; }
    void ClearUniqueKeys() override { ++keyClears; }

    bool host = true;
    bool keyHolder = false;
    Users::UserList members;
    int32_t updates = 0;
    int32_t resets = 0;
    int32_t flushes = 0;
    int32_t keyUpdates = 0;
    int32_t keyClears = 0;
};

// A join whose end the test decides.
class FakeJoin final : public IRoom::Join {
public:
    explicit FakeJoin(net::ISessionManager::Session<IRoom> room, net::PropertyMap properties = {})
        : IRoom::Join(std::move(properties), false), m_room(std::move(room)) {}
    net::ISessionManager::Session<IRoom> GetRoom() override { return m_room; }
    // Independent of Refuse, which only fails the join with a text; a test that wants a rejection
    // sets the `rejected` field as well.
    bool IsRejected() override { return rejected; }
    // Reports 0 until the test ends the join, so repeated worker passes do not finish it by
    // themselves.
    int32_t Step(net::StepRecord&) override { return IsComplete() ? 1 : 0; }
    bool Abort() override { return true; }
    void Succeed() { Complete(); }
    void Refuse(const char16_t* text) { Fail(text); }

    bool rejected = false;

private:
    net::ISessionManager::Session<IRoom> m_room;
};

class FakeGameStart final : public IRoom::Game {
public:
    explicit FakeGameStart(net::ISessionManager::Session<IGame> game) : IRoom::Game({}), m_game(std::move(game)) {}
    // Hands out the session whether or not the start has completed; completion has to be asked
    // separately.
    net::ISessionManager::Session<IGame> GetGame() override { return m_game; }
    int32_t Step(net::StepRecord&) override { return IsComplete() ? 1 : 0; }
    void Succeed() { Complete(); }
    void Refuse() { Fail(u"Game::Refused"); }

private:
    net::ISessionManager::Session<IGame> m_game;
};

// A search that answers at once with `count` rooms from `offset` on.
class FakeRooms final : public net::ILobby::Rooms {
public:
    class Room final : public net::ILobby::Rooms::RoomInfo {
    public:
        explicit Room(int32_t n) : m_n(n) {}
        SmartPtr<net::AsyncObject<IRoom::Join>> Join() override { return {}; }
        int32_t GetMemberLimit() override { return 4; }
        int32_t GetNumMembers() override { return 1; }
        // The id is the room's absolute position in the search, which lets a test see from which
        // offset a listed room came.
        uint64_t GetLobbyId() const override { return static_cast<uint64_t>(m_n); }

    private:
        int32_t m_n;
    };
    // A count of 20 at offset 40 makes rooms with ids 40 to 59; a count of 0 makes an empty page.
    FakeRooms(int32_t count, int32_t offset) {
        for (int32_t i = 0; i < count; ++i) m_rooms.push_back(RoomPtr(new Room(offset + i)));
    }
    void Answer() { Complete(); }
    void Clear() override { m_rooms.clear(); }
    void Cancel() override { ++cancels; }
    // The caller's list is replaced in every case, with an empty one while the search is
    // incomplete or failed, so no rooms of an earlier page stay in it.
    void GetRooms(std::vector<RoomPtr>& out) override { out = IsComplete() && !IsFailed() ? m_rooms : std::vector<RoomPtr>(); }
    const int32_t* GetUserIndices() const override { return nullptr; }
    int32_t GetUserCount() const override { return 0; }
    int32_t Step(net::StepRecord&) override { return 1; }

    int32_t cancels = 0;

private:
    std::vector<RoomPtr> m_rooms;
};

class FakeLobby final : public net::ILobby {
public:
    static constexpr int32_t kPage = 20;
    explicit FakeLobby(const ISession::InitParam& record) : ILobby(record) {}
    bool Start() override { return true; }
    void Stop() override {}
    // Each call records its offset, player count and properties, then makes a fresh result of
    // `page` rooms. With page 20, offset 20 brings ids 20 to 39; lowering `page` gives a short
    // page. The query and the player indices play no part.
    SmartPtr<net::AsyncObject<Rooms>> SearchRooms(IQueryAlgorism* query, const int32_t*, int32_t count,
                                                  const net::PropertyMap& properties, int32_t offset) override {
        (void)query;
        offsets.push_back(offset);
        playerCounts.push_back(count);
        lastProperties = properties;
        auto rooms = Rooms::MakeInstance<FakeRooms>(page, offset);
        // Shares the result with the returned object, so the test can still reach the concrete
        // type, to call Answer or read `cancels`.
        last = rooms;
        return SmartPtr<net::AsyncObject<Rooms>>(new net::AsyncObject<Rooms>(SmartPtr<Rooms>(rooms)));
    }
    SmartPtr<net::AsyncObject<IRoom::Join>> CreateRoom(const int32_t*, int32_t, int32_t, int32_t,
                                                       const net::PropertyMap&) override {
        return {};
    }
    bool IsReady() override { return true; }
    bool IsFailed() override { return false; }

    // Static because it is handed to Network::SetLobbyFactory as a plain function; s_last is then
    // how a test finds the lobby made for the facade.
    static SmartPtr<net::ILobby> Make(net::ISessionManager* manager) {
        ISession::InitParam record;
        record.manager = manager;
        auto lobby = ISession::Make<FakeLobby>(record);
        s_last = lobby.Get();
        return lobby;
    }

    int32_t page = kPage;
    std::vector<int32_t> offsets;
    std::vector<int32_t> playerCounts;
    net::PropertyMap lastProperties;
    SmartPtr<FakeRooms> last;
    // Holds no reference: usable only while someone else keeps the lobby alive, and replaced by
    // each Make.
    static inline FakeLobby* s_last = nullptr;
};

// The facade over the fake game and notices, with a manual clock. The
// session manager's worker is stopped right after Initialize: the test runs
// its passes (WorkerPass), so nothing moves the clock but the test.
// A room of the facade's manager with a local member (hosting when
// localHosts) and one remote member, joined through a finished join; the
// worker pass is the caller's (its worker is stopped).
template <typename Pass>
SmartPtr<FakeRoom> JoinFakeRoom(Network& network, bool localHosts, net::PropertyMap properties, bool withRemote,
                                Users::UserPtr& local, Users::UserPtr& remote, Pass workerPass) {
    net::ISession::InitParam record;
    record.manager = network.GetSessionManager();
    auto room = net::ISession::Make<FakeRoom>(record);
    // The local member is account 1 and the remote one account 2, with exactly one hosting when
    // both are there. Without a remote, localHosts = false leaves the room with no host, and
    // `remote` keeps its former value.
    local = room->Add(1, false, localHosts);
    if (withRemote) {
        remote = room->Add(2, true, !localHosts);
        remote->SetConnected();
    }
    auto join = IRoom::Join::MakeInstance<FakeJoin>(
        net::ISessionManager::Session<IRoom>(SmartPtr<IRoom>(room), network.GetSessionManager()), std::move(properties));
    // Completed before the request is made, so the facade never sees this join pending.
    join->Succeed();
    EXPECT_TRUE(network.RequestJoinRoom(
        SmartPtr<net::AsyncObject<IRoom::Join>>(new net::AsyncObject<IRoom::Join>(SmartPtr<IRoom::Join>(join))),
        nullptr));
    // The pass comes before the frame so that the manager's queued jobs have run when Update looks
    // at the join.
    workerPass();
    network.Update();
    // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(network.GetRoomSession().IsValid());
    return room;
}

class NetworkFixture : public ::testing::Test {
protected:
    // The game, lobby factory and notices are installed first so that they are in place when the
    // instance is created.
    void SetUp() override {
        Network::SetGameServices(&game);
        Network::SetLobbyFactory(&FakeLobby::Make);
        net::NetworkParts parts;
        parts.notices = &notices;
        net::SetNetworkParts(parts);
        network = Network::CreateInstance();
        ASSERT_NE(network, nullptr);
    }
    void TearDown() override {
        // Goes first, while the game and notices it may use are still installed. The hooks are
        // static and outlive the fixture, so they must be reset before its members are destroyed.
        Network::DestroyInstance();
        net::SetNetworkParts({});
        Network::SetLobbyFactory(nullptr);
        Network::SetGameServices(nullptr);
    }

    // Initialize, with the worker stopped again at once.
    void Initialize() {
        network->Initialize();
        // Guards the Stop below; a fatal failure leaves only this function.
        ASSERT_NE(network->GetSessionManager(), nullptr);
        network->GetSessionManager()->Stop();
    }
    // One worker pass over every job of the session manager (a pass of
    // phase 0 runs jobs of every level).
    void WorkerPass() {
        // Needs Initialize to have run, as the manager is dereferenced without a check.
        net::HandlerQueue& queue = network->GetSessionManager()->GetQueue();
        queue.Maintain();
        queue.RunPass(0, nullptr);
        queue.Maintain();
    }
    net::ISessionManager* Manager() { return network->GetSessionManager(); }

    // A room of the facade's manager with a local member (hosting when
    // localHosts) and one remote member, joined through a finished join.
    SmartPtr<FakeRoom> JoinRoom(bool localHosts, net::PropertyMap properties = {}, bool withRemote = true) {
        return JoinFakeRoom(*network, localHosts, std::move(properties), withRemote, local, remote,
                            [this] { WorkerPass(); });
    }
    static void SetParameter(const Users::UserPtr& member, const char* name, const char* value) {
        const SmartPtr<net::Parameters> set = member->GetParameters();
        // Declared after `set`, so it is destroyed first: the mutex is left before the reference
        // to the parameters that own it is dropped.
        tpk::th::ScopedLeave guard(set->Mutex());
        set->Set(name, value);
    }
    // Frames of the facade, the clock moving `ms` before each.
    void Frames(int32_t count, uint64_t ms = 16) {
        // Frames(3) lets Update see the clock at 16, 32 and 48 ms past the start; ms = 0 gives
        // frames without time passing. No worker pass is made, so queued jobs stay where they are.
        for (int32_t i = 0; i < count; ++i) {
            clock.AdvanceMs(ms);
            network->Update();
        }
    }

    net::ManualClock clock;
    // Must stay below `clock`: members are constructed in order and destroyed in reverse, so the
    // clock exists for as long as this refers to it.
    net::ScopedClock scopedClock{clock};
    FakeGame game;
    KeptNotices notices;
    // Not owned: valid from SetUp until DestroyInstance in TearDown.
    Network* network = nullptr;
    // Set by JoinRoom. Like `remote`, it keeps its reference until the fixture itself is
    // destroyed, after the facade has gone.
    Users::UserPtr local;
    Users::UserPtr remote;
};

}  // namespace networktest
