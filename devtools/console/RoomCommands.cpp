/*
 * Lets console rows make, find, join and start online rooms, and run batch files once a game or
 * mission is under way. Most rows only set a wish on the one RoomConsole module and return; its
 * Update then looks once a frame whether the network, room, game or mission has come far enough
 * and carries the wish out. Wishes are plain members, so giving a row again replaces the earlier
 * one. The search and the room request are shared between the rows and the per-frame steps. Rows
 * that need the module fail with a printed line while it does not exist.
 */
#include "devtools/console/RoomCommands.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/ChatCommands.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "devtools/console/FlowCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/objects/TeamManager.h"
#include "game/objects/sync/SoldierLookup.h"
#include "game/soldiers/SoldierBase.h"
#include "script/mission/MissionMgr.h"
#include "script/mission/MissionScript.h"
#include "net/screens/UiOnlineRoom_Main.h"
#include "net/session/Parameters.h"
#include "net/session/SessionManagerImpl.h"
#include "net/sync/GameEvents.h"
#include "net/sync/MissionMembers.h"
#include "net/sync/MissionStartVote.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkGameServices.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomRecords.h"
#include "net/sync/RoomText.h"
#include "ui/framework/SystemCore.h"
#include "ui/screens/UiLoading.h"

namespace db {

namespace {

// How long lobby_create_room waits for the lobby, and how often it looks.
constexpr int32_t kLobbyWaitMs = 10000;
// With 10000 ms in all this makes at most 100 sleeps before lobby_create_room gives up.
constexpr int32_t kLobbyPollMs = 100;
// Counted from the start of one search to the start of the next, so a search that takes 500 ms is
// followed by a pause of about 1500 ms.
constexpr int32_t kFindEveryMs = 2000;
constexpr size_t kPlayerNameLength = 16;
// The member value with which net_retry_request says the game runs here.
constexpr const char* kGameRunningKey = "gr";
// The longest wait mission_batch takes for the other members' soldiers.
constexpr int32_t kMaxMissionMemberFrames = 36000;

// A missing argument and one without text both give an empty string, so callers can copy or print
// the result without a null check.
const char16_t* TextArg(const xgs::debug::CommandArgs& args, size_t i) {
    return args.Count() > i && args[i].text ? args[i].text : u"";
}

// The facade, made and started when it is not.
net::Network& ReadyNetwork() {
    net::Network& network = net::Network::Get();
    // The session manager's presence marks a started facade, so any number of rows may call this
    // and only the first one initializes it.
    if (!network.GetSessionManager()) network.Initialize();
    return network;
}

// The number of the first other member of the running game whose soldier
// here has had no state from its peer yet, -1 when every one has. A peer
// sends its soldier's state only once its mission has made its members, so
// a state here proves that peer is ready for what this one says and does.
int32_t MemberAwaitingState(net::Network& network) {
    const net::Network::GameSession game = network.AcquireGameSession();
    // Without a game or a member list the answer is member 0, not -1: nobody can be shown to be
    // ready, so StepMissionBatch has to go on waiting.
    if (!game.IsValid()) return 0;
    net::Users::UserList users;
    game->GetUsers(users);
    int32_t pads[net::kMaxMissionMembers];
    int32_t localCount = 0, count = 0;
    if (!net::CollectMissionMembers(users, pads, &localCount, &count)) return 0;
    for (int32_t number = 0; number < count; ++number) {
        // A member with a pad of 0 or more plays on this machine and has no peer to wait for;
        // numbers that no member holds are passed over too.
        if (pads[number] >= 0 || !net::FindMissionMember(users, number)) continue;
        const SoldierBase* soldier = net::FindSoldierByUserNumber(number);
        // A soldier that does not exist here yet counts the same as one whose peer has sent no
        // state.
        if (!soldier || soldier->lastSyncTime == 0) return number;
    }
    return -1;
}

// Whether the loading screen is still up: the mission already runs under
// it, but the player takes it over only once it has gone (a chat wheel
// opened beneath it was seen closing with it).
bool LoadingScreenOpen() {
    const xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return false;
    for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
        if (dynamic_cast<const UiLoading_Main*>(object.Get()) && !object->IsClosed()) return true;
    return false;
}

// The console's search, request and vote, stepped once a frame.
class RoomConsole final : public xgs::debug::System::Module {
public:
    // Making the module is what registers it: from here on the rows reach it through Get.
    RoomConsole() : Module(u"RoomConsole") { s_instance = this; }
    ~RoomConsole() override {
        // Only clears its own registration, so if a newer module has already taken the place,
        // destroying the older one leaves that in force.
        if (s_instance == this) s_instance = nullptr;
    }
    static RoomConsole* Get() { return s_instance; }

    // Used by the lobby rows and by StepFind alike; whoever starts a search last decides what
    // GetFound holds.
    net::RoomSearch search;
    // The rows and StepFind only start a creation or a join here; Update carries it on in the
    // following frames.
    net::RoomRequest request;

    // joinFirst false: keep searching, printing each search's rooms as
    // lobby_query_room_result does.
    void FindAndJoin(std::u16string keyword, bool joinFirst = true) {
        m_keyword = std::move(keyword);
        m_joinFirst = joinFirst;
        m_finding = true;
        m_searching = false;
        // A limit of 0 lets the timer expire at once, so the first search need not wait the 2000
        // ms that StepFind sets for the later ones.
        m_nextSearch.SetLimitMs(0);
        m_nextSearch.Restart();
    }
    // Only prepares the vote; StepVote starts it once enough members are in the room. An earlier
    // vote is destroyed here. A count below 1 becomes 1, which the local member alone satisfies.
    void HoldVote(int32_t members) {
        m_voteMembers = members < 1 ? 1 : members;
        m_vote = std::make_unique<net::MissionStartVote>();
        // The callbacks are static functions and get this object as their context. The console
        // owns the vote, so the vote cannot outlive that pointer.
        m_vote->SetStateCallback(&RoomConsole::OnVoteState, this);
        m_vote->SetCancelCallback(&RoomConsole::OnVoteCancel, this);
        m_voteStarted = false;
    }

    // Arms StepRetry and has this member announce itself again, even after an earlier request. The
    // watch on the session states stays on from then on, also after the request has gone.
    void RequestRetry() {
        m_retry = true;
        m_retryAnnounced = false;
        m_watchStates = true;
    }

    void Update(const xgs::game::UpdateContext&) override {
        // GetInstance, unlike the Get that ReadyNetwork uses, may give null: while no row or game
        // code has made the facade, there is nothing to step.
        net::Network* network = net::Network::GetInstance();
        if (!network) return;
        request.Update();
        StepFind(*network);
        StepVote(*network);
        StepRetry(*network);
        WatchStates(*network);
        StepGameBatch(*network);
        StepMissionBatch(*network);
        StepMissionGuard();
        StepOnlinePlay(*network);
    }

    void PlayOnceInRoom() {
        m_onlinePlay = true;
        // Makes StepVote wait for the room screen instead of starting the console's own vote.
        // Unlike m_onlinePlay it is not cleared once play has started, so later votes go through
        // the screen as well.
        m_voteViaScreen = true;
    }

    void RunOnMission(std::u16string batch, int32_t chatLines, int32_t memberFrames) {
        m_missionBatch = std::move(batch);
        m_missionChatLines = chatLines;
        m_missionMemberFrames = memberFrames;
        // A new batch gets the full frame allowance, whatever an earlier one has used up.
        m_missionMemberWaited = 0;
    }

    void GuardMembers() { m_guardMembers = true; }

    void RunOnGameStart(std::u16string batch) {
        m_gameBatch = std::move(batch);
        // Clearing the flag lets a newly named batch run even when the current game has already
        // run another one.
        m_gameBatchRan = false;
    }

private:
    // Once the game runs here, this member says so in its member values and
    // waits until every other member said the same (so each one's game takes
    // requests), then the request goes.
    void StepRetry(net::Network& network) {
        if (!m_retry) return;
        const net::Network::RoomSession room = network.GetRoomSession();
        // Both sessions are needed: the announcement is a member value of the room, while the
        // request is meant for the running game.
        if (!room.IsValid() || !network.AcquireGameSession().IsValid()) return;
        // Published once for each request; without the flag the value would be set and the line
        // printed in every frame of the wait.
        if (!m_retryAnnounced) {
            net::SetLocalUserValue(-1, kGameRunningKey, "1");
            m_retryAnnounced = true;
            tpk::DebugPrint("net_retry_request : waiting for every member's game\n");
        }
        net::Users::UserList users;
        room->GetUsers(users);
        for (const net::Users::UserPtr& member : users) {
            int32_t running = 0;
            // A remote member without the value and one with a value other than 1 both hold the
            // request back; the whole list is looked at again in the next frame. The local member
            // is left out, since it has just announced itself.
            if (member && member->IsRemote() && (!net::GetMemberValue(member, kGameRunningKey, &running) || running != 1))
                return;
        }
        // Cleared first, so one row sends one request.
        m_retry = false;
        net::SendMissionRetryRequest();
    }

    // The game batch once the game session runs, then the objects' trace.
    void StepGameBatch(net::Network& network) {
        // With no batch named the objects are traced only if NetworkObjTraceAll asks for it. With
        // a batch, the trace begins in the frame after the batch line was given to the console.
        if (m_gameBatch.empty() && NetworkObjTraceAll() && network.AcquireGameSession().IsValid()) {
            StepNetworkObjects();
            return;
        }
        if (m_gameBatch.empty() || !network.AcquireGameSession().IsValid()) return;
        // The batch name is kept after the run, because a name that is not empty is what leads the
        // later frames on to StepNetworkObjects; this flag alone stops a second run.
        if (!m_gameBatchRan) {
            m_gameBatchRan = true;
            tpk::DebugPrint(u"game_batch : the game runs, %ls\n", m_gameBatch.c_str());
            if (xgs::debug::System* console = xgs::debug::System::GetInstance()) console->ExecuteLine(m_gameBatch);
            return;
        }
        StepNetworkObjects();
    }

    // The game flow's online play once the console's room is made or joined.
    void StepOnlinePlay(net::Network& network) {
        if (!m_onlinePlay || !network.GetRoomSession().IsValid()) return;
        // Cleared before the call, so online play is started once and not again in every frame
        // spent in the room.
        m_onlinePlay = false;
        StartOnlineMain();
    }

    // The mission batch once an online mission runs with its enemies in.
    void StepMissionBatch(net::Network& network) {
        if (m_missionBatch.empty() || !network.AcquireGameSession().IsValid()) return;
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        TeamManager* teams = TeamManager::GetInstance();
        if (!mission || mission->GetState() != MissionScript::kRunning || !teams) return;
        {
            // The lock covers only the count. It is released at the end of this block, before the
            // batch line runs, so rows in the batch do not run under it.
            std::lock_guard guard(teams->Lock());
            if (teams->GetObjectCount(kEnemyTeam) == 0) return;
        }
        // Comes before the member wait, so frames spent waiting for chat lines do not use up the
        // frame allowance below.
        if (RoomChatMemberLines() < m_missionChatLines) return;
        if (m_missionMemberFrames > 0) {
            // Counted in frames, not time: a loaded machine makes them slow
            // on both peers alike.
            const int32_t awaiting = MemberAwaitingState(network);
            const bool loading = LoadingScreenOpen();
            // The counter rises only while something is missing. With an allowance of 2, the first
            // two such frames return with counts 1 and 2; the third makes it 3 and goes on.
            if ((awaiting >= 0 || loading) && ++m_missionMemberWaited <= m_missionMemberFrames) return;
            // Running out of frames does not cancel the batch: the line says what was still
            // missing and the batch runs all the same.
            if (awaiting >= 0)
                tpk::DebugPrint("mission_batch : no state from member %d's soldier in %d frames\n", awaiting,
                                m_missionMemberFrames);
            else if (loading)
                tpk::DebugPrint("mission_batch : the loading screen still up after %d frames\n",
                                m_missionMemberFrames);
            else
                tpk::DebugPrint("mission_batch : every other member's soldier has its peer's state\n");
        }
        // Taken out of the member before it runs, so a mission_batch row inside the file can name
        // the next batch without it being wiped afterwards. The clear makes sure the member is
        // empty after the move, and empty means that no batch is waiting.
        const std::u16string batch = std::move(m_missionBatch);
        m_missionBatch.clear();
        tpk::DebugPrint(u"mission_batch : the mission runs, %ls\n", batch.c_str());
        if (xgs::debug::System* console = xgs::debug::System::GetInstance()) console->ExecuteLine(batch);
    }

    // Every mission member's soldier on this machine takes only forced
    // damage from the frame it exists (each traced once when guarded).
    void StepMissionGuard() {
        if (!m_guardMembers) return;
        // Repeated every frame because soldiers appear at different times and may be made anew.
        // One that already has the flag is passed over, which also keeps the trace to one line
        // each.
        for (int32_t number = 0; number < net::kMaxMissionMembers; ++number) {
            SoldierBase* soldier = net::FindSoldierByUserNumber(number);
            if (!soldier || (soldier->flags & GameObjectFlags::Invulnerable)) continue;
            soldier->flags |= GameObjectFlags::Invulnerable;
            tpk::DebugPrint("mission_guard : member %d's soldier takes only forced damage\n", number);
        }
    }

    // The facade's waiting session states, traced when they change.
    void WatchStates(net::Network& network) {
        if (!m_watchStates) return;
        const std::deque<int32_t>& pending = network.GetStateQueue().Pending();
        const std::vector<int32_t> now(pending.begin(), pending.end());
        // The remembered list starts empty, so an empty queue prints nothing at first; "none"
        // appears only when states had been waiting and are gone.
        if (now == m_seenStates) return;
        m_seenStates = now;
        std::string text;
        for (int32_t state : now) text += " " + std::to_string(state);
        tpk::DebugPrint("net_retry_request : session states waiting:%s\n", text.empty() ? " none" : text.c_str());
    }

    void StepFind(net::Network& network) {
        if (!m_finding) return;
        // Being in a room ends the search, however the room was reached. This is also what stops
        // room_query_watch.
        if (network.GetRoomSession().IsValid()) {
            m_finding = false;
            return;
        }
        if (!m_searching) {
            // The lobby may still be on its way when the row returns, so the wish simply stays
            // until the lobby session is valid.
            if (!m_nextSearch.IsExpired() || !network.GetLobbySession().IsValid()) return;
            net::LobbyInfo::SearchInfo conditions;
            conditions.roomName = m_keyword;
            // If the search cannot start, m_searching stays false, and since the timer is
            // restarted either way the next try comes after 2000 ms instead of in the next frame.
            m_searching = search.Start(conditions);
            m_nextSearch.SetLimitMs(kFindEveryMs);
            m_nextSearch.Restart();
            return;
        }
        // True while the search is still running; the found rooms are used only after it turns
        // false.
        if (search.Update()) return;
        m_searching = false;
        if (!m_joinFirst) {
            // The row's own function prints the rooms, reading the same finished search. m_finding
            // stays set, so the next round follows.
            LobbyQueryRoomResult({});
            return;
        }
        // No match yet: m_finding is still set, and another search starts as soon as the timer
        // allows.
        if (search.GetFound().empty()) return;
        const net::LobbyInfo::RoomInfoPtr room = search.GetFound().front();
        tpk::DebugPrint(u"room_find_join : joining \"%ls\" of %ls\n", room->roomName.c_str(), room->hostName.c_str());
        request.Join(room, true, true, -1);
        // The wish ends with the request, not with its success; a join that fails is not followed
        // by a new search.
        m_finding = false;
    }

    void StepVote(net::Network& network) {
        if (!m_vote) return;
        const net::Network::RoomSession room = network.GetRoomSession();
        if (!room.IsValid()) return;
        if (!m_voteStarted) {
            net::Users::UserList users;
            room->GetUsers(users);
            // Counts everyone in the room, this member included: room_ready 2 waits for one other.
            if (static_cast<int32_t>(users.Count()) < m_voteMembers) return;
            // With the game flow's online play asked for, its room screen
            // holds the vote: wait until it is open.
            if (m_voteViaScreen && !LiveRoomScreen()) return;
            // With the room screen open its ready entry is chosen, so the
            // screen's own vote is the one that runs.
            if (netscreens::UiOnlineRoom_Main* screen = LiveRoomScreen()) {
                m_voteStarted = true;
                // Dropping the console's vote leaves only the screen's one running. StepVote
                // returns at its first line from now on, and the vote callbacks below print
                // nothing for this game.
                m_vote.reset();
                tpk::DebugPrint("room_ready : choosing the room screen's ready entry\n");
                screen->RunEntry(netscreens::UiOnlineRoom_Main::kEntryReady);
                return;
            }
            m_voteStarted = true;
            net::PublishMemberData(net::kLocationRoomMenu);
            m_vote->Start();
        }
        // Steps the vote in the frame it starts and in each one after. The room check above pauses
        // it while there is no valid room.
        m_vote->Update(false);
    }

    static netscreens::UiOnlineRoom_Main* LiveRoomScreen() {
        const xgs::ui::System* system = xgs::ui::System::GetInstance();
        if (!system) return nullptr;
        // A closed screen can still be among the live objects, so finding the type is not enough.
        // The raw pointer is meant for use within the same frame.
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* screen = dynamic_cast<netscreens::UiOnlineRoom_Main*>(object.Get()); screen && !screen->IsClosed())
                return screen;
        return nullptr;
    }

    static void OnVoteState(void*, int32_t state) {
        tpk::DebugPrint("room_ready : vote state %d\n", state);
        // The room as the game starts: its name and members, as
        // network_room_testdata prints them.
        if (state == net::MissionStartVote::kGameStarted) NetworkRoomTestData({});
    }
    static void OnVoteCancel(void*, int32_t reason) { tpk::DebugPrint("room_ready : vote cancelled (%d)\n", reason); }

    static inline RoomConsole* s_instance = nullptr;
    std::u16string m_keyword;
    bool m_finding = false;
    bool m_joinFirst = true;
    bool m_searching = false;
    net::TimeoutTimer m_nextSearch{0};
    std::unique_ptr<net::MissionStartVote> m_vote;
    int32_t m_voteMembers = 1;
    bool m_voteStarted = false;
    bool m_retry = false;
    bool m_retryAnnounced = false;
    bool m_watchStates = false;
    std::vector<int32_t> m_seenStates;
    std::u16string m_gameBatch;
    bool m_gameBatchRan = false;
    std::u16string m_missionBatch;
    int32_t m_missionChatLines = 0;
    int32_t m_missionMemberFrames = 0;
    int32_t m_missionMemberWaited = 0;
    bool m_guardMembers = false;
    bool m_onlinePlay = false;
    bool m_voteViaScreen = false;
};

// Shared entry check of the rows: null means the module does not exist, and the line naming the
// row has already been printed.
RoomConsole* Console(const char* command) {
    RoomConsole* console = RoomConsole::Get();
    if (!console) tpk::DebugPrint("%s : no room console\n", command);
    return console;
}

}  // namespace

bool LobbyCreateRoom(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("lobby_create_room");
    if (!console) return false;
    net::Network& network = ReadyNetwork();
    if (!network.GetLobbySession().IsValid()) network.CreateLobbySession();
    const net::Network::LobbySession lobby = network.GetLobbySession();
    // A lobby that never becomes ready is given up after a bound, not waited
    // for for ever.
    int32_t waited = 0;
    // Sleeps in the calling thread, so the row does not return before the lobby is ready or the
    // bound is reached. room_find_join and room_query_watch leave this wait to StepFind instead.
    while (!lobby.IsValid() || !lobby->IsReady()) {
        if (waited >= kLobbyWaitMs) {
            tpk::DebugPrint("lobby_create_room : the lobby was not ready within %d ms\n", kLobbyWaitMs);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLobbyPollMs));
        waited += kLobbyPollMs;
    }
    net::NetworkGameServices& game = net::Network::GetGameServices();
    RoomSettingsRecord* saved = game.GetSavedRoomSettings();
    if (!saved) {
        tpk::DebugPrint("lobby_create_room : no game data\n");
        return false;
    }
    // Writes the name into the saved settings themselves, not into a copy. This has to come before
    // setup.settings is filled from them, or the room would be made under the old name.
    net::CopyText(saved->name, TextArg(args, 0), RoomSettingsRecord::kNameLength);
    if (GameDataMgr* data = GameDataMgr::GetInstance())
        net::CopyText(data->Options().nickname, TextArg(args, 1), kPlayerNameLength);
    net::RoomSetup setup;
    setup.mission = 0;
    setup.difficulty = 1;
    setup.settings = *saved;
    // Only starts the creation, which the module's Update carries on. The row returns true either
    // way; the printed word tells whether it started.
    const bool started = console->request.Create(setup, true, true);
    tpk::DebugPrint(u"lobby_create_room : creating \"%ls\" (%hs)\n", TextArg(args, 0), started ? "started" : "not started");
    return true;
}

bool LobbyQueryRoom(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("lobby_query_room");
    if (!console) return false;
    ReadyNetwork();
    net::LobbyInfo::SearchInfo conditions;
    conditions.roomName = TextArg(args, 0);
    // The row does not wait for the rooms; lobby_query_room_result prints them once the search is
    // over.
    const bool started = console->search.Start(conditions);
    tpk::DebugPrint("lobby_query_room : search %s\n", started ? "started" : "not started (no lobby)");
    return true;
}

bool LobbyQueryRoomResult(const xgs::debug::CommandArgs& args) {
    (void)args;
    RoomConsole* console = Console("lobby_query_room_result");
    // Update also steps the search and stays true while it runs, so the row fails until the
    // results are complete. A room with 2 of 4 members then prints as its name followed by [2][4].
    if (!console || !net::Network::GetInstance() || console->search.Update()) return false;
    for (const net::LobbyInfo::RoomInfoPtr& room : console->search.GetFound())
        tpk::DebugPrint(u"[%ls][%d][%d]\n", room->roomName.c_str(), room->memberCount, room->memberLimit);
    return true;
}

bool LobbyJoinRoom(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("lobby_join_room");
    net::Network* network = net::Network::GetInstance();
    if (!console || !network || !network->PollRoomQuery() || console->search.Update()) return false;
    // A missing index becomes -1, which the range check below refuses. With three rooms found, 0
    // to 2 are valid, in the order lobby_query_room_result prints them.
    const int32_t index = args.Count() > 0 ? args[0].i : -1;
    const auto& found = console->search.GetFound();
    if (index < 0 || static_cast<size_t>(index) >= found.size()) {
        tpk::DebugPrint("lobby_join_room : no room %d\n", index);
        return false;
    }
    const net::LobbyInfo::RoomInfoPtr room = found[static_cast<size_t>(index)];
    console->request.Join(room, true, true, -1);
    network->QueryNextRooms();
    tpk::DebugPrint("lobby_join_room : joining room %d\n", index);
    // A batch file stops here: the join goes on in the frames.
    return false;
}

bool RoomAddParameter(const xgs::debug::CommandArgs& args) {
    net::Network* network = net::Network::GetInstance();
    const net::Network::RoomSession room = network ? network->GetRoomSession() : net::Network::RoomSession();
    if (!room.IsValid()) {
        tpk::DebugPrint("room_add_parameter : no room\n");
        return false;
    }
    // The parameters take byte strings, so the console's UTF-16 text is converted to Shift-JIS
    // first.
    const std::string key = tpk::ut::ch::Utf16ToShiftJis(TextArg(args, 0));
    const std::string value = tpk::ut::ch::Utf16ToShiftJis(TextArg(args, 1));
    net::Users::UserList members;
    room->GetUsers(members);
    // Sets the pair on every member's parameters, not just the local one's; members without a
    // parameter set are skipped.
    for (const net::Users::UserPtr& member : members) {
        const tpk::ut::SmartPtr<net::Parameters> set = member ? member->GetParameters() : tpk::ut::SmartPtr<net::Parameters>();
        if (!set) continue;
        tpk::th::ScopedLeave guard(set->Mutex());
        set->Set(key, value);
    }
    return true;
}

bool NetworkRoomTestData(const xgs::debug::CommandArgs& args) {
    (void)args;
    std::u16string name;
    net::GetRoomName(&name);
    tpk::DebugPrint(u"RoomName = %ls\n", name.c_str());
    std::vector<net::RoomMemberRecordPtr> members;
    net::GetRoomMemberList(members);
    for (const net::RoomMemberRecordPtr& member : members) tpk::DebugPrint(u" name = %ls\n", member->name.c_str());
    return true;
}

bool RoomFindJoin(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("room_find_join");
    if (!console) return false;
    net::Network& network = ReadyNetwork();
    // Only asks for the lobby session and goes on; StepFind holds the first search back until the
    // session is valid.
    if (!network.GetLobbySession().IsValid()) network.CreateLobbySession();
    console->FindAndJoin(TextArg(args, 0));
    tpk::DebugPrint(u"room_find_join : looking for \"%ls\"\n", TextArg(args, 0));
    return true;
}

bool RoomQueryWatch(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("room_query_watch");
    if (!console) return false;
    net::Network& network = ReadyNetwork();
    if (!network.GetLobbySession().IsValid()) network.CreateLobbySession();
    // False keeps the search going: each finished one is printed, and no room is joined.
    console->FindAndJoin(TextArg(args, 0), false);
    tpk::DebugPrint(u"room_query_watch : searching \"%ls\" every %d ms\n", TextArg(args, 0), kFindEveryMs);
    return true;
}

bool RoomReady(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("room_ready");
    if (!console) return false;
    // Without an argument the vote needs one member, so it can start as soon as this peer is in a
    // room.
    const int32_t members = args.Count() > 0 ? args[0].i : 1;
    console->HoldVote(members);
    tpk::DebugPrint("room_ready : the vote starts once the room has %d members\n", members < 1 ? 1 : members);
    return true;
}

namespace {

// A batch file a row keeps for later must be there now: nothing would run
// it when its time comes. False (refused) otherwise.
bool LaterBatchReadable(const xgs::debug::CommandArgs& args) {
    const std::u16string name = !args.Empty() && args[0].text ? args[0].text : u"";
    if (name.empty()) return RefuseRow(u"no batch file is named");
    // The name is taken relative to the batch folder, and the refusal prints the full path that
    // was looked for.
    if (!devtools::BatchFileReadable(name)) return RefuseRow(u"there is no batch file " + std::u16string(kBatchFolder) + name);
    return true;
}

}  // namespace

bool GameBatch(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("game_batch");
    if (!console || !LaterBatchReadable(args)) return false;
    // The text can be used directly, since LaterBatchReadable has refused a missing or empty one.
    console->RunOnGameStart(args[0].text);
    tpk::DebugPrint(u"game_batch : %ls runs once the game runs\n", args[0].text);
    return true;
}

bool OnlinePlay(const xgs::debug::CommandArgs&) {
    // Uses Get instead of Console: without the module this row still works and prints no
    // complaint, because the play then starts directly.
    RoomConsole* console = RoomConsole::Get();
    net::Network* network = net::Network::GetInstance();
    // A room asked for by the console (a lobby made, no room yet) is waited for.
    if (console && network && network->GetLobbySession().IsValid() && !network->GetRoomSession().IsValid()) {
        console->PlayOnceInRoom();
        tpk::DebugPrint("online_play: OnlineMain() starts once this peer is in the room\n");
        return true;
    }
    // Reached without a console, without a lobby, or when the room is already there: nothing is
    // left to wait for.
    return StartOnlineMain();
}

bool MissionBatch(const xgs::debug::CommandArgs& args) {
    RoomConsole* console = Console("mission_batch");
    if (!console || !LaterBatchReadable(args)) return false;
    const int32_t lines = args.Count() > 1 ? args[1].i : 0;
    const int32_t frames = args.Count() > 2 ? args[2].i : 0;
    // Both numbers default to 0, which asks for no chat lines and skips the member wait. FRAMES
    // may be 36000 at most, while LINES has no upper bound.
    if (lines < 0 || frames < 0 || frames > kMaxMissionMemberFrames) {
        tpk::DebugPrint("mission_batch : LINES 0 or more, FRAMES 0 to %d\n", kMaxMissionMemberFrames);
        return false;
    }
    console->RunOnMission(args[0].text, lines, frames);
    tpk::DebugPrint(u"mission_batch : %ls runs once the online mission's enemies are in and %d chat lines\n",
                    args[0].text, lines);
    if (frames > 0)
        tpk::DebugPrint("mission_batch : and every other member's soldier has its peer's state (at most %d frames)\n",
                        frames);
    return true;
}

bool MissionGuard(const xgs::debug::CommandArgs&) {
    RoomConsole* console = Console("mission_guard");
    if (!console) return false;
    // No row turns the guard off again; it stays for as long as the module lives.
    console->GuardMembers();
    tpk::DebugPrint("mission_guard : the mission members' soldiers here take only forced damage\n");
    return true;
}

bool NetRetryRequest(const xgs::debug::CommandArgs& args) {
    (void)args;
    RoomConsole* console = Console("net_retry_request");
    if (!console) return false;
    // Safe to give before the game runs: StepRetry waits for this machine's game first and then
    // for the other members' announcements.
    console->RequestRetry();
    tpk::DebugPrint("net_retry_request : the request goes once the game runs on every member\n");
    return true;
}

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeRoomConsoleModule() {
    // The constructor registers the new module for the rows, and the returned pointer owns it; the
    // rows find it only while that object lives.
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new RoomConsole);
}

}  // namespace db
