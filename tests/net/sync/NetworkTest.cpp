// The online facade on its own: single play's answers, lifetime, the room
// query's pages, the completions of joins and game starts applied by the
// frame update, and the frame update's steps over a room whose owner
// publishes its values (a manual clock; the worker stepped by hand).
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text/TextConvert.h"
#include "flow/host/FlowOnlineLink.h"
#include "net/session/GameSession.h"
#include "net/session/StoreLobbies.h"
#include "net/sync/MissionMembers.h"
#include "net/sync/NetworkLinks.h"
#include "script/mission/MissionCast.h"
#include "script/mission/MissionNetLink.h"
#include "tests/net/session/SyncThing.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"
#include "framework/input/ControllerSystem.h"
#include "ui/framework/Base.h"
#include "ui/framework/SystemCore.h"

namespace networktest {
namespace {

using Holder = SmartPtr<net::AsyncObject<IRoom::Join>>;
using GameHolder = SmartPtr<net::AsyncObject<IRoom::Game>>;

// The chat rooms the facade makes, with their system lines.
struct KeptChatRoom final : net::ChatRoomBase {
    void AddSystemLine(const std::u16string& text) override { lines.push_back(text); }
    void Observe(const net::ISessionManager::Session<IRoom>& room) override { observed = room.IsValid(); }
    std::vector<std::u16string> lines;
    bool observed = false;
};
SmartPtr<KeptChatRoom> g_chatRoom;
SmartPtr<net::ChatRoomBase> MakeChatRoom() {
    g_chatRoom = SmartPtr<KeptChatRoom>(new KeptChatRoom);
    return SmartPtr<net::ChatRoomBase>(g_chatRoom);
}

class NetworkTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        net::NetworkParts parts = net::GetNetworkParts();
        parts.makeChatRoom = &MakeChatRoom;
        net::SetNetworkParts(parts);
    }
    void TearDown() override {
        NetworkFixture::TearDown();
        g_chatRoom.Reset();
    }

    SmartPtr<FakeGameSession> MakeGame() {
        IGame::InitParam record;
        record.manager = Manager();
        return net::ISession::Make<FakeGameSession>(record);
    }
    // A game start of `game`, finished (or running with finished false).
    SmartPtr<FakeGameStart> StartGame(const SmartPtr<FakeGameSession>& game, bool finished) {
        auto start = IRoom::Game::MakeInstance<FakeGameStart>(
            net::ISessionManager::Session<IGame>(SmartPtr<IGame>(game), Manager()));
        if (finished) start->Succeed();
        EXPECT_TRUE(network->RequestStartGame(GameHolder(new net::AsyncObject<IRoom::Game>(SmartPtr<IRoom::Game>(start)))));
        return start;
    }
    size_t Count(const std::u16string& prefix) const {
        return static_cast<size_t>(std::count_if(notices.lines.begin(), notices.lines.end(),
                                                 [&](const std::u16string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(NetworkTest, SinglePlayHostsWithChatAndUserTextAndNoSessionState) {
    net::RegisterNetworkLinks();
    EXPECT_TRUE(network->IsHost());
    EXPECT_FALSE(network->IsGuest());
    EXPECT_TRUE(net::IsChatEnabled());
    EXPECT_TRUE(net::IsUgcEnabled());
    FlowOnlineLink& flow = GetFlowOnlineLink();
    EXPECT_TRUE(flow.IsHost());
    EXPECT_EQ(flow.GetSessionState(), 0);
    EXPECT_FALSE(flow.HasRoomSession());
    EXPECT_FALSE(flow.HasGameSession());
    EXPECT_EQ(flow.GetLobbyState(), FlowOnlineLink::LobbyState::kNone);
    EXPECT_FALSE(GetMissionNetLink().HasSession());
    EXPECT_FALSE(GetMissionNetLink().IsGuest());
    EXPECT_EQ(flow.PollInviteJoin(), FlowOnlineLink::kInviteFailed);
    net::UnregisterNetworkLinks();
    EXPECT_NE(&GetFlowOnlineLink(), &flow) << "the offline base answers again";
}

TEST_F(NetworkTest, ARoomWithChatOffDisablesChatOnlyInAnOnlineMode) {
    Initialize();
    JoinRoom(true);
    network->SetChatFlag(false);
    EXPECT_FALSE(net::IsChatEnabled());
    EXPECT_TRUE(net::IsUgcEnabled());
    net::RegisterNetworkLinks();
    const FlowOnlineLink& flow = GetFlowOnlineLink();
    EXPECT_FALSE(flow.IsChatEnabled() && flow.IsUgcEnabled()) << "\"bool Network_IsCommunications()\" is false";
    net::UnregisterNetworkLinks();
    game.online = false;
    EXPECT_TRUE(net::IsChatEnabled());
    network->SetUserTextFlag(false);
    EXPECT_TRUE(net::IsUgcEnabled());
    game.online = true;
    EXPECT_FALSE(net::IsUgcEnabled());
}

TEST_F(NetworkTest, TheHostTestIsTheGamesThenTheRoomsThenSinglePlays) {
    Initialize();
    JoinRoom(false);
    EXPECT_FALSE(network->IsHost());
    EXPECT_TRUE(network->IsGuest());
    const SmartPtr<FakeGameSession> game = MakeGame();
    StartGame(game, true);
    WorkerPass();
    network->Update();
    ASSERT_TRUE(network->AcquireGameSession().IsValid());
    EXPECT_TRUE(network->IsHost()) << "the game's own answer goes first";
    game->host = false;
    EXPECT_TRUE(network->IsGuest());
    network->LeaveGame();
    network->LeaveRoom();
    EXPECT_TRUE(network->IsHost());
    EXPECT_FALSE(network->IsGuest());
}

TEST_F(NetworkTest, FinalizeTwiceIsHarmlessAndInitializeAgainClosesTheSessionsFirst) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(network->CreateLobbySession().IsValid()) << "no session manager yet";
    Initialize();
    EXPECT_TRUE(network->CreateLobbySession().IsValid());
    EXPECT_TRUE(trace.Contains("net::Network : lobby ready"));
    const SmartPtr<FakeRoom> room = JoinRoom(true);
    // Again without Finalize: nothing may keep the manager it deletes.
    Initialize();
    EXPECT_FALSE(network->GetLobbySession().IsValid());
    EXPECT_FALSE(network->GetRoomSession().IsValid());
    network->CreateLobbySession();
    network->Finalize();
    network->Finalize();
    EXPECT_EQ(network->GetSessionManager(), nullptr);
    EXPECT_FALSE(network->GetLobbySession().IsValid());
    EXPECT_FALSE(network->GetRoomSession().IsValid());
    EXPECT_FALSE(network->AcquireGameSession().IsValid());
    EXPECT_EQ(network->GetStateQueue().GetLastState(), 0);
}

TEST_F(NetworkTest, EndingTheQueryAfterAPageMakesTheNextPageStartAfterIt) {
    EXPECT_FALSE(network->StartRoomQuery(nullptr, {})) << "no lobby";
    Initialize();
    network->CreateLobbySession();
    FakeLobby* lobby = FakeLobby::s_last;
    ASSERT_NE(lobby, nullptr);
    net::PropertyMap filters;
    filters[2] = net::PropertyValue::Integer(7);
    ASSERT_TRUE(network->StartRoomQuery(nullptr, filters));
    const SmartPtr<FakeRooms> first = lobby->last;
    EXPECT_FALSE(network->PollRoomQuery()) << "the store has not answered";
    first->Answer();
    EXPECT_TRUE(network->PollRoomQuery());
    EXPECT_EQ(network->GetFoundRooms().size(), 20u);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(network->QueryNextRooms());
    EXPECT_EQ(network->GetQueryStrategy()->delivered, 20);
    EXPECT_EQ(lobby->offsets, (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(first->cancels, 1);
    EXPECT_TRUE(trace.Contains("selection next query :: date("));
    EXPECT_TRUE(trace.Contains("Lobby_QueryNext :: date("));
    ASSERT_TRUE(lobby->lastProperties.count(Network::kTimeKey));
    EXPECT_EQ(lobby->lastProperties.at(Network::kTimeKey).type, net::PropertyValue::kInteger64);
    EXPECT_EQ(lobby->lastProperties.at(2).AsInteger(), 7);
    // The found rooms stay until the next page has come.
    EXPECT_EQ(network->GetFoundRooms().size(), 20u);
    lobby->last->Answer();
    EXPECT_TRUE(network->PollRoomQuery());
    EXPECT_EQ(network->GetFoundRooms().front()->GetLobbyId(), 20u);
}

// A search the store has answered holds its rooms, and a found room holds
// its search; until the facade polls it, nothing else breaks that ring. A
// search answered but never polled is let go of with its rooms when the
// next search starts and when the facade ends (a program ended while its
// search had its answer kept both for good).
TEST_F(NetworkTest, ASearchAnsweredButNotPolledLetsGoOfItsRoomsWhenTheQueryEnds) {
    Initialize();
    network->CreateLobbySession();
    FakeLobby* lobby = FakeLobby::s_last;
    ASSERT_NE(lobby, nullptr);
    std::vector<net::ILobby::Rooms::RoomPtr> rooms;
    ASSERT_TRUE(network->StartRoomQuery(nullptr, {}));
    const SmartPtr<FakeRooms> first = lobby->last;
    first->Answer();
    first->GetRooms(rooms);
    ASSERT_EQ(rooms.size(), 20u);
    ASSERT_TRUE(network->StartRoomQuery(nullptr, {}));
    first->GetRooms(rooms);
    EXPECT_TRUE(rooms.empty()) << "the search before the new one let go of its rooms";
    const SmartPtr<FakeRooms> second = lobby->last;
    second->Answer();
    network->Finalize();
    second->GetRooms(rooms);
    EXPECT_TRUE(rooms.empty()) << "the facade's end let go of the running search's rooms";
    EXPECT_EQ(second->cancels, 1);
}

// ---- Completions ---------------------------------------------------------------

TEST_F(NetworkTest, AJoinDoneAndFailedInOnePassLeavesNoRoomAndNoChatRoom) {
    Initialize();
    net::ISession::InitParam record;
    record.manager = Manager();
    auto room = net::ISession::Make<FakeRoom>(record);
    auto join = IRoom::Join::MakeInstance<FakeJoin>(net::ISessionManager::Session<IRoom>(SmartPtr<IRoom>(room), Manager()));
    join->Refuse(u"Join is not accept");
    testsupport::TraceCapture trace;
    ASSERT_TRUE(network->RequestJoinRoom(Holder(new net::AsyncObject<IRoom::Join>(SmartPtr<IRoom::Join>(join))), nullptr));
    WorkerPass();
    EXPECT_TRUE(trace.Contains("Failed=Join::Failed"));
    network->Update();
    EXPECT_FALSE(network->GetRoomSession().IsValid());
    EXPECT_FALSE(network->GetChatRoom());
}

TEST_F(NetworkTest, AJoinIsAppliedByTheFrameUpdateOnceItsOperationHasFinished) {
    Initialize();
    net::ISession::InitParam record;
    record.manager = Manager();
    auto room = net::ISession::Make<FakeRoom>(record);
    const Users::UserPtr guest = room->Add(5, true, true);
    net::PropertyMap properties;
    properties[Network::kRoomNameKey] = net::PropertyValue::Text(u"A room name longer than twenty", 2);
    properties[Network::kPhrase1Key] = net::PropertyValue::Integer(static_cast<int32_t>(0x0002FFFE), 2);
    auto join = IRoom::Join::MakeInstance<FakeJoin>(
        net::ISessionManager::Session<IRoom>(SmartPtr<IRoom>(room), Manager()), properties);
    ASSERT_TRUE(network->RequestJoinRoom(Holder(new net::AsyncObject<IRoom::Join>(SmartPtr<IRoom::Join>(join))),
                                         &properties));
    // The found room's texts and phrases go to the game data at once.
    EXPECT_EQ(std::u16string(game.room.name), u"A room name longer t");
    EXPECT_EQ(game.room.values[RoomSettingsRecord::kPhrase1Category], 2);
    EXPECT_EQ(game.room.values[RoomSettingsRecord::kPhrase1Index], -2);
    WorkerPass();
    network->Update();
    EXPECT_FALSE(network->GetRoomSession().IsValid()) << "still joining";
    join->Succeed();
    WorkerPass();
    EXPECT_FALSE(network->GetRoomSession().IsValid()) << "the worker only marks the record";
    network->Update();
    ASSERT_TRUE(network->GetRoomSession().IsValid());
    ASSERT_TRUE(g_chatRoom);
    EXPECT_TRUE(g_chatRoom->observed);
    EXPECT_EQ(network->GetRoomProperties().at(Network::kRoomNameKey).text, u"A room name longer than twenty");
    // The member callback is the facade's: a remote member's arrival is a
    // notice of the next frame, a local one's none.
    const size_t linesBefore = g_chatRoom->lines.size();
    room->NotifyMemberChanged(0, guest);
    network->Update();
    EXPECT_EQ(Count(u"OnlineSys_JoinRoom"), 1u);
    // The room screen's log shows it too: the notice window is a mission's.
    ASSERT_EQ(g_chatRoom->lines.size(), linesBefore + 1);
    EXPECT_EQ(g_chatRoom->lines.back().rfind(u"OnlineSys_JoinRoom", 0), 0u) << "the join notice";
    network->LeaveRoom();
    room->NotifyMemberChanged(1, guest);
    network->Update();
    EXPECT_EQ(Count(u"OnlineSys_LeaveRoom"), 0u) << "the callback went with the room";
    EXPECT_EQ(g_chatRoom->lines.size(), linesBefore + 1);
}

// The lobby's "Host" column is what the host publishes: the player's
// nickname, with the store's persona (the system account's name) only for a
// player who has none.
TEST_F(NetworkTest, TheHostPublishesItsNicknameAndThePersonaOnlyWithoutOne) {
    Initialize();
    JoinRoom(true);
    game.playerName = u"Alice";
    network->PublishRoomProperties();
    EXPECT_EQ(network->GetRoomProperties().at(Network::kHostNameKey).text, u"Alice");
    game.playerName.clear();
    network->PublishRoomProperties();
    net::StoreLobbies& store = Network::GetStore();
    const std::u16string persona = tpk::ut::ch::ShiftJisToUtf16(store.GetPersonaNameOf(store.GetUserId()));
    EXPECT_EQ(network->GetRoomProperties().at(Network::kHostNameKey).text, persona);
}

TEST_F(NetworkTest, AGameStartCompletedAfterAnEndRequestInstallsNothing) {
    Initialize();
    JoinRoom(true);
    const SmartPtr<FakeGameSession> game = MakeGame();
    const SmartPtr<FakeGameStart> start = StartGame(game, false);
    EXPECT_EQ(network->EndSession(), 0);
    start->Succeed();
    WorkerPass();
    network->Update();
    EXPECT_FALSE(network->AcquireGameSession().IsValid());
    EXPECT_FALSE(network->GetGameHolder());
    // The local member was marked migrating for the end.
    const SmartPtr<net::Parameters> set = local->GetParameters();
    ASSERT_TRUE(set->Find("MIGRATE"));
    EXPECT_EQ(set->Find("MIGRATE")->GetText(), "1");
}

TEST_F(NetworkTest, AStartedGameGetsItsHolderAndEndsWithTheNextFrame) {
    Initialize();
    JoinRoom(true);
    const SmartPtr<FakeGameSession> game = MakeGame();
    game->members.Append(local);
    game->members.Append(remote);
    const size_t reported = pal::store::GetPlayedWith().size();
    StartGame(game, true);
    WorkerPass();
    network->Update();
    ASSERT_TRUE(network->AcquireGameSession().IsValid());
    const SmartPtr<Network::Game_Holder> holder = network->GetGameHolder();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(g_chatRoom);
    EXPECT_EQ(g_chatRoom->lines.size(), 1u) << "\"Room_BeginGame\"";
    const std::vector<uint64_t> played = pal::store::GetPlayedWith();
    ASSERT_EQ(played.size(), reported + 1) << "the remote member only";
    EXPECT_EQ(played.back(), remote->GetStoreId());
    EXPECT_EQ(game->updates, 1) << "the game's frame step";
    // Without a unique-key holder only the removal pass does anything.
    holder->OnWorldStepBegin({});
    holder->OnObjectsRemoved();
    EXPECT_EQ(game->flushes, 1);
    EXPECT_EQ(game->keyUpdates, 0);
    game->keyHolder = true;
    holder->OnWorldStepBegin({});
    EXPECT_EQ(game->keyUpdates, 1);
    // A second start with the same members reports nobody again.
    StartGame(game, true);
    WorkerPass();
    network->Update();
    EXPECT_EQ(pal::store::GetPlayedWith().size(), reported + 1);
    // The end: the game is reset, ended on the next frame and its holder
    // released the frame after.
    EXPECT_EQ(network->EndSession(), 0);
    EXPECT_EQ(game->resets, 1);
    network->Update();
    EXPECT_FALSE(network->AcquireGameSession().IsValid());
    EXPECT_EQ(g_chatRoom->lines.size(), 3u) << "a begin per start and \"Room_EndGame\"";
    EXPECT_TRUE(network->GetGameHolder()->IsEnded());
    network->Update();
    EXPECT_FALSE(network->GetGameHolder());
}

namespace {

// A screen that keeps the broadcasts it hears (type, target kind).
class HeardScreen final : public xgs::ui::Object {
public:
    explicit HeardScreen(InitParamBase& param) : Object(param) {}
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    bool OnMessage(uint32_t type, void* message) override {
        if (type <= xgs::ui::kUiMessageQuery && message)
            heard.emplace_back(type, static_cast<const xgs::ui::UiMessage*>(message)->target);
        return true;
    }
    std::vector<std::pair<uint32_t, int32_t>> heard;
};

}  // namespace

TEST_F(NetworkTest, MissionExitsEndTheRunningMissionWithRestartOrLeave) {
    ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
    xgs::ui::System* screens = xgs::ui::System::CreateInstance();
    ASSERT_NE(screens, nullptr);
    HeardScreen::InitParam param;
    const auto screen = xgs::ui::LockAs<HeardScreen>(screens->Create<HeardScreen>(param));
    ASSERT_TRUE(screen);
    Initialize();
    const SmartPtr<FakeRoom> room = JoinRoom(true);
    network->RequestMissionRestart();
    network->Update();
    EXPECT_TRUE(game.ended.empty()) << "no mission runs";
    EXPECT_TRUE(screen->heard.empty());
    game.missionRunning = true;
    network->RequestMissionRestart();
    network->Update();
    network->RequestMissionExit(true);
    EXPECT_EQ(room->disconnects, 1) << "asked to leave the room too";
    network->Update();
    EXPECT_EQ(game.ended, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(network->GetMissionExitRequest(), Network::kExitNone);
    // Each end closes the screens over the mission (the pause menu, its
    // question) at once.
    const std::pair<uint32_t, int32_t> close{xgs::ui::kUiMessageCloseNow, ui::Base::kKindScreen};
    EXPECT_EQ(screen->heard, (std::vector<std::pair<uint32_t, int32_t>>{close, close}));
    screens->Clear();
    xgs::ui::System::DestroyInstance();
    xgs::controller::System::DestroyInstance();
}

// The one who leaves the mission for the lobby is out of its room once the
// game ends, so the flow takes it to the lobby; a mission that ends any other
// way (the script's exit, the host's leave seen by a guest) keeps the room.
TEST_F(NetworkTest, OnlyTheMemberWhoLeftForTheLobbyLosesItsRoomWithTheGamesEnd) {
    struct Case {
        const char* name;
        int exit;  // 0 none, 1 the script's exit, 2 the pause menu's
        bool roomKept;
    };
    for (const Case& c : {Case{"the mission ended", 0, true}, Case{"the script's exit", 1, true},
                          Case{"left for the lobby", 2, false}}) {
        SCOPED_TRACE(c.name);
        Initialize();
        const SmartPtr<FakeRoom> room = JoinRoom(false);
        game.missionRunning = true;
        if (c.exit != 0) network->RequestMissionExit(c.exit == 2);
        network->Update();
        EXPECT_TRUE(network->GetRoomSession().IsValid()) << "the room stays until the game ends";
        EXPECT_EQ(network->EndSession(), 0);
        network->Update();
        EXPECT_EQ(network->GetRoomSession().IsValid(), c.roomKept);
        // A later room of the same program is not left by the old exit.
        if (!c.roomKept) {
            JoinRoom(false);
            EXPECT_EQ(network->EndSession(), 0);
            EXPECT_TRUE(network->GetRoomSession().IsValid());
        }
        network->Finalize();
    }
}

// ---- Frame update --------------------------------------------------------------

TEST_F(NetworkTest, TheFirstMissionNumberIsOnlySeenAndALaterChangeIsAnnounced) {
    Initialize();
    JoinRoom(false);
    SetParameter(remote, "mn", "3");
    network->Update();
    EXPECT_EQ(Count(u"OnlineSys_MissionChanged"), 0u);
    EXPECT_EQ(game.mission, 3) << "a guest takes the owner's mission";
    EXPECT_EQ(game.hostMission, -1) << "its own host test is false";
    SetParameter(remote, "mn", "4");
    network->Update();
    network->Update();
    EXPECT_EQ(Count(u"OnlineSys_MissionChanged"), 1u);
    EXPECT_EQ(game.mission, 4);
    // Values the game data cannot hold leave the last one.
    for (const char* bad : {"10", "-1", "x"}) {
        SCOPED_TRACE(bad);
        SetParameter(remote, "mn", bad);
        network->Update();
        EXPECT_EQ(game.mission, 4);
        EXPECT_EQ(Count(u"OnlineSys_MissionChanged"), 1u);
    }
    SetParameter(remote, "df", "5");
    network->Update();
    EXPECT_EQ(game.difficulty, 1);
    SetParameter(remote, "df", "4");
    network->Update();
    EXPECT_EQ(game.difficulty, 4);
    EXPECT_EQ(Count(u"OnlineSys_DifficultyChanged"), 0u) << "the first difficulty is only seen";
}

TEST_F(NetworkTest, TheOwnersPeerRepublishesTheRoomOnAMissionChange) {
    Initialize();
    const SmartPtr<FakeRoom> room = JoinRoom(true);
    SetParameter(local, "mn", "2");
    network->Update();
    WorkerPass();
    EXPECT_EQ(room->CopyProperties().count(Network::kMissionKey), 0u);
    game.mission = 5;
    SetParameter(local, "mn", "5");
    network->Update();
    WorkerPass();
    const net::PropertyMap published = room->CopyProperties();
    ASSERT_EQ(published.count(Network::kMissionKey), 1u);
    EXPECT_EQ(published.at(Network::kMissionKey).AsInteger(), 5);
    EXPECT_EQ(published.at(Network::kDifficultyKey).AsInteger(), 2) << "difficulty + 1";
    EXPECT_EQ(published.at(8).scope, 1);
    EXPECT_FALSE(published.at(Network::kMissionKey).published);
    EXPECT_EQ(Count(u"OnlineSys_MissionChanged"), 1u);
}

TEST_F(NetworkTest, AMissionChangeDuringAnOnlineMissionPostsNothingAndKeepsTheGuestsMission) {
    Initialize();
    JoinRoom(false);
    SetParameter(remote, "mn", "3");
    network->Update();
    StartGame(MakeGame(), true);
    WorkerPass();
    network->Update();
    ASSERT_TRUE(network->AcquireGameSession().IsValid());
    game.missionRunning = true;
    SetParameter(remote, "mn", "6");
    network->Update();
    EXPECT_EQ(game.mission, 3);
    EXPECT_EQ(Count(u"OnlineSys_MissionChanged"), 0u);
}

TEST_F(NetworkTest, WeaponLimitZeroUnlocksEvenWhenTheMissionHasACap) {
    Initialize();
    JoinRoom(false);
    SetParameter(remote, "wl", "1");
    network->Update();
    EXPECT_TRUE(game.weaponLimitFlag) << "the first value is only seen";
    SetParameter(remote, "wl", "0");
    network->Update();
    EXPECT_FALSE(game.weaponLimitFlag);
    EXPECT_EQ(Count(u"OnlineSys_WeaponCapUnlock"), 1u);
    SetParameter(remote, "wl", "2");
    network->Update();
    EXPECT_TRUE(game.weaponLimitFlag);
    EXPECT_EQ(Count(u"OnlineSys_WeaponCapLock 8"), 1u);
    SetParameter(remote, "al", "1");
    network->Update();
    SetParameter(remote, "al", "3");
    network->Update();
    EXPECT_EQ(Count(u"OnlineSys_ArmorCapLock 350"), 1u) << "100 x 1.5 + 200";
    // Without a room the flag is off every frame.
    network->LeaveRoom();
    game.weaponLimitFlag = true;
    network->Update();
    EXPECT_FALSE(game.weaponLimitFlag);
}

TEST_F(NetworkTest, TheOwnersRoomTextsAndPhrasesReachTheRoomSettings) {
    Initialize();
    JoinRoom(false);
    SetParameter(remote, "rn", "Sample room with a long name");
    SetParameter(remote, "fw", "free word");
    SetParameter(remote, "p1", "-65535");
    network->Update();
    EXPECT_EQ(std::u16string(game.room.name), u"Sample room with a l");
    EXPECT_EQ(std::u16string(game.room.freeWord), u"free word");
    EXPECT_EQ(game.room.values[RoomSettingsRecord::kPhrase2Category], -1);
    EXPECT_EQ(game.room.values[RoomSettingsRecord::kPhrase2Index], 1);
}

TEST_F(NetworkTest, AReadyMemberIsAnnouncedAfterFiveSecondsOnTheOtherPeerOnly) {
    Initialize();
    JoinRoom(true);
    SetParameter(remote, "cm", "1");
    SetParameter(local, "cm", "1");
    network->Update();
    clock.AdvanceMs(4999);
    network->Update();
    EXPECT_EQ(Count(u"OnlineSys_PlayerOK"), 0u);
    clock.AdvanceMs(1);
    network->Update();
    Frames(10, 1000);
    ASSERT_EQ(Count(u"OnlineSys_PlayerOK"), 1u) << "the remote member once, the local never";
    EXPECT_TRUE(notices.Has(u"OnlineSys_PlayerOK " + remote->GetName() + u" 2 2"));
    // Ready again after a cancel: announced again; a cancel within the five
    // seconds: not at all.
    SetParameter(remote, "cm", "");
    network->Update();
    SetParameter(remote, "cm", "1");
    network->Update();
    Frames(5, 1000);
    EXPECT_EQ(Count(u"OnlineSys_PlayerOK"), 2u);
    SetParameter(remote, "cm", "");
    network->Update();
    SetParameter(remote, "cm", "1");
    network->Update();
    clock.AdvanceMs(3000);
    network->Update();
    SetParameter(remote, "cm", "");
    network->Update();
    Frames(10, 1000);
    EXPECT_EQ(Count(u"OnlineSys_PlayerOK"), 2u);
}

TEST_F(NetworkTest, TheSecondPlayersInputRestartsBothInactivityTimers) {
    game.players = 2;
    Initialize();
    JoinRoom(true);
    const size_t before = notices.lines.size();
    clock.AdvanceMs(1000000);
    game.input[1] = true;
    network->Update();
    game.input[1] = false;
    clock.AdvanceMs(1199999);
    network->Update();
    EXPECT_EQ(notices.lines.size(), before) << "1,199,999 ms since the input";
    clock.AdvanceMs(1);
    network->Update();
    EXPECT_EQ(notices.lines.size(), before + 1) << "\"Online_NoInput_Warning\"";
    EXPECT_TRUE(network->GetRoomSession().IsValid());
    clock.AdvanceMs(59999);
    network->Update();
    EXPECT_TRUE(network->GetRoomSession().IsValid());
    clock.AdvanceMs(1);
    network->Update();
    EXPECT_FALSE(network->GetRoomSession().IsValid()) << "21 minutes without input leave the room";
    EXPECT_EQ(network->GetStateQueue().GetLastState(), 3);
}

TEST_F(NetworkTest, AnOpenButLostRoomQueuesItsLossOnce) {
    Initialize();
    const SmartPtr<FakeRoom> room = JoinRoom(true);
    room->MarkLost();
    network->Update();
    network->Update();
    EXPECT_EQ(network->GetStateQueue().Pending().size(), 1u);
    EXPECT_EQ(network->GetStateQueue().GetLastState(), 3);
    net::RegisterNetworkLinks();
    EXPECT_FALSE(GetFlowOnlineLink().IsRoomConnected());
    EXPECT_TRUE(GetMissionNetLink().IsRoomHeld());
    net::UnregisterNetworkLinks();
}

TEST_F(NetworkTest, TheMemberCountIsPublishedFromTheSecondCountRead) {
    Initialize();
    const SmartPtr<FakeRoom> room = JoinRoom(true);
    network->Update();
    WorkerPass();
    EXPECT_EQ(room->CopyProperties().count(Network::kMemberCountKey), 0u) << "the first count is only seen";
    room->Add(3, true, false);
    network->Update();
    WorkerPass();
    const net::PropertyMap published = room->CopyProperties();
    ASSERT_EQ(published.count(Network::kMemberCountKey), 1u);
    EXPECT_EQ(published.at(Network::kMemberCountKey).AsInteger(), 3);
    EXPECT_EQ(published.at(Network::kMemberCountKey).scope, 2);
}

// The mission's players online are the running game's members by member
// number (the same on every peer): this machine's member on its pad, the
// others on none, a number nobody holds empty, members not yet numbered
// left out; without a game there are none.
TEST_F(NetworkTest, AnOnlineMissionsPlayersAreTheGamesMembersByNumber) {
    Initialize();
    const SmartPtr<FakeRoom> room = JoinRoom(false);
    net::RegisterNetworkLinks();
    mission_cast::PlayerList players;
    EXPECT_FALSE(mission_cast::CollectPlayers(players)) << "no game yet";
    const SmartPtr<FakeGameSession> session = MakeGame();
    const Users::UserPtr unnumbered = room->Add(3, true, false);
    const Users::UserPtr fourth = room->Add(4, true, false);
    for (const Users::UserPtr& member : {local, remote, unnumbered, fourth}) session->members.Append(member);
    local->SetGameSlot(1);
    remote->SetGameSlot(0);
    unnumbered->SetGameSlot(net::GameSession::kPlayingSlot);
    fourth->SetGameSlot(3);
    StartGame(session, true);
    WorkerPass();
    network->Update();
    ASSERT_TRUE(network->AcquireGameSession().IsValid());
    ASSERT_TRUE(mission_cast::CollectPlayers(players));
    EXPECT_EQ(players.count, 4);
    EXPECT_EQ(players.localCount, 1);
    EXPECT_EQ(std::vector<int32_t>(std::begin(players.pads), std::end(players.pads)),
              (std::vector<int32_t>{-1, 0, -1, -1}));
    Users::UserList members;
    session->GetUsers(members);
    EXPECT_EQ(net::FindMissionMember(members, 1).Get(), local.Get());
    EXPECT_EQ(net::FindMissionMember(members, 0).Get(), remote.Get());
    EXPECT_FALSE(net::FindMissionMember(members, 2));
    const OnlinePlayerHandle record = net::MakeMemberRecord(*fourth);
    EXPECT_EQ(record->slot, 3) << "the soldier is found by the member number";
    EXPECT_EQ(record->name, fourth->GetDisplayName());
    // A member's soldier sends at the period the cast asks for.
    auto thing = synctest::MakeThing(net::UniqueKey{}, 0);
    ASSERT_TRUE(synctest::AsThing(thing)->info);
    synctest::AsThing(thing)->info->level = 40;
    GetMissionNetLink().SetSyncPeriod(tpk::ut::WeakPtr<xgs::game::SceneObject>(thing), 6);
    EXPECT_EQ(synctest::AsThing(thing)->info->resetLevel, 6);
    EXPECT_EQ(synctest::AsThing(thing)->info->level, 6);
    // Offline the pads are the game data's players again.
    game.online = false;
    ASSERT_TRUE(mission_cast::CollectPlayers(players));
    EXPECT_EQ(players.pads[0], 0);
    net::UnregisterNetworkLinks();
}

// A member who leaves the running game (or drops out of it: the room's
// list loses it either way) takes its soldier with it: the frame update
// marks that member's soldier record absent, once, and the soldier holding
// it removes itself; the other members' records stay present. A record no
// soldier holds any more is dropped, and leaving the game forgets them all.
TEST_F(NetworkTest, AMemberWhoLeavesTheGameMarksItsSoldiersRecordAbsentOnce) {
    Initialize();
    JoinRoom(true);
    const SmartPtr<FakeGameSession> session = MakeGame();
    session->members.Append(local);
    session->members.Append(remote);
    local->SetGameSlot(0);
    remote->SetGameSlot(1);
    StartGame(session, true);
    WorkerPass();
    network->Update();
    ASSERT_TRUE(network->AcquireGameSession().IsValid());
    net::MissionMemberRecords& records = net::GetMissionMemberRecords();
    OnlinePlayerHandle mine = net::MakeMemberRecord(*local);
    OnlinePlayerHandle theirs = net::MakeMemberRecord(*remote);
    records.Add(local, mine);
    records.Add(remote, theirs);
    network->Update();
    EXPECT_TRUE(mine->present);
    EXPECT_TRUE(theirs->present) << "both still play";
    session->members = Users::UserList();
    session->members.Append(local);
    testsupport::TraceCapture trace;
    network->Update();
    EXPECT_TRUE(mine->present);
    EXPECT_FALSE(theirs->present) << "the member who left is absent";
    EXPECT_TRUE(trace.Contains("MissionMembers : member 1 has left the game at step "));
    EXPECT_EQ(records.Update(session->members), 0) << "marked once";
    // The soldier of a member marked absent is handed out, while it is
    // still in the scene, so that what it fired can go with it.
    const tpk::ut::SmartPtr<xgs::game::SceneObject> soldier = synctest::MakeThing(net::UniqueKey{}, 0);
    OnlinePlayerHandle later = net::MakeMemberRecord(*remote);
    records.Add(remote, later, tpk::ut::WeakPtr<xgs::game::SceneObject>(soldier));
    std::vector<net::MissionMemberRecords::SoldierHandle> leaving;
    EXPECT_EQ(records.Update(session->members, &leaving), 1);
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_EQ(leaving[0].Lock().Get(), soldier.Get());
    leaving.clear();
    records.Update(session->members, &leaving);
    EXPECT_TRUE(leaving.empty()) << "handed out once";
    later.Reset();
    theirs.Reset();
    records.Update(session->members);
    EXPECT_EQ(records.Count(), 1u) << "the record no soldier holds is dropped";
    network->LeaveGame();
    EXPECT_EQ(records.Count(), 0u);
}

}  // namespace
}  // namespace networktest
