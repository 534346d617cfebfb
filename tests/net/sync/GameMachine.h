#pragma once
// Two machines of one game in one process, for the game session's tests: each
// has its room (a local and a remote member), a datagram channel whose
// transport is a list and a started game session; the test carries one
// machine's datagrams to the other's channel, whose tick hands them to the
// game's real receivers. The session manager's jobs run only when the test
// runs them.
#include <gtest/gtest.h>

#include <vector>

#include "net/session/GameSession.h"
#include "net/session/SessionController.h"
#include "net/session/UniqueKeyExchange.h"
#include "net/sync/GameLink.h"
#include "tests/net/session/SessionTestSupport.h"
#include "tests/net/sync/NetworkTestSupport.h"

namespace gamemachine {

using networktest::FakeRoom;
using networktest::SmartPtr;
using networktest::Users;
using sessiontest::CapturedController;

// A session manager whose tick the test moves (its jobs run only when the
// test runs a pass).
class SteppedManager final : public net::ISessionManager {
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    void Tick() { m_tickCount.fetch_add(1); }
};

// The facade's bindings of the game events, the key holder and the links,
// installed before the machines start their games.
struct GameEventBindings {
    GameEventBindings() { net::InstallGameEvents(); }
    ~GameEventBindings() { net::UninstallGameEvents(); }
    GameEventBindings(const GameEventBindings&) = delete;
    GameEventBindings& operator=(const GameEventBindings&) = delete;
};

// One machine: its room (a local and a remote member), its channel and its game.
struct Machine {
    Machine(bool hosting, uint64_t localId, uint64_t remoteId, int32_t ticksBefore = 0)
        : controller(CapturedController::MakeInstance<CapturedController>()) {
        for (int32_t i = 0; i < ticksBefore; ++i) manager.Tick();
        net::ISession::InitParam record;
        record.manager = &manager;
        room = net::ISession::Make<FakeRoom>(record);
        local = room->Add(localId, false, hosting);
        remote = room->Add(remoteId, true, !hosting);
        remote->SetConnected();
        controller->AttachUser(remote);
        net::IGame::InitParam gameRecord;
        gameRecord.manager = &manager;
        gameRecord.room = room->GetWeakHandle();
        gameRecord.controller = controller;
        gameRecord.users = room->GetUserList();
        gameRecord.members.Append(local);
        gameRecord.members.Append(remote);
        game = net::ISession::Make<net::GameSession>(gameRecord);
        game->Start();
    }
    ~Machine() {
        if (game) game->Stop();
        game.Reset();
    }
    // Posts a thing (and its parts) as the facade would.
    void Post(const SmartPtr<xgs::game::SceneObject>& thing) {
        game->GetSyncObjects().QueuePost(net::SyncObjectDesc::Build(tpk::ut::WeakPtr<xgs::game::SceneObject>(thing)));
    }
    // The datagrams sent to the other machine, closed now.
    std::vector<sessiontest::Bytes> Sent() {
        if (auto session = controller->FindUserSession(remote->GetAddress())) session->Flush();
        std::vector<sessiontest::Bytes> out;
        for (auto& sent : controller->Take()) out.push_back(sent.bytes);
        return out;
    }
    // Datagrams from the other machine, through this channel's tick to the
    // game's receivers (then the worker's and the frame's share of them).
    void Take(const std::vector<sessiontest::Bytes>& datagrams) {
        for (const auto& d : datagrams) ASSERT_TRUE(controller->QueuePacket(remote->GetAddress(), 0, d.data(), static_cast<uint32_t>(d.size())));
        controller->Update();
    }
    void Frame(int32_t ticks = 1) {
        for (int32_t i = 0; i < ticks; ++i) manager.Tick();
        game->Update();
    }
    void RunExchange() {
        net::StepRecord record;
        game->GetKeyExchange()->Step(record);
    }

    SteppedManager manager;
    SmartPtr<CapturedController> controller;
    SmartPtr<FakeRoom> room;
    Users::UserPtr local;
    Users::UserPtr remote;
    SmartPtr<net::GameSession> game;
};

}  // namespace gamemachine
