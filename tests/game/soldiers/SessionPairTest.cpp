// The sample Vuduvi across two real game sessions in one process: the host's
// soldier and the guest's copy are registered under one console key, the
// key travels through the sessions' key exchange, the host's periodic
// record reaches the copy through the sync-object table, and its dodge
// roll reaches the copy as an object event (kind 6) through the event
// channel and the guest's handler job.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/DodgeRoll.h"
#include "net/session/Clock.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/GameLink.h"
#include "net/sync/ObjectRegistration.h"
#include "tests/game/soldiers/PlayableRig.h"
#include "tests/net/sync/GameMachine.h"

namespace session_pair_test {

using gamemachine::Machine;
using tpk::mt::Vector;

class OnlineData : public GameDataLink {
public:
    bool IsOnlineMode() const override { return true; }
};

// The facade's link for two sessions in one process: each soldier sends
// through the session of its own peer, and the peer whose frame runs is
// the one asked whether it hosts.
class SessionPairLink : public GameNetworkLink {
public:
    net::GameSession* GameOf(const GameObjectBase& object) const { return &object == hostObject ? host : guest; }
    bool HasGameSession() const override { return true; }
    bool IsHost() const override { return hostRunning; }
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) override {
        net::SendObjectEvent(GameOf(object), object, payload, net::kEventSceneObject, queued);
    }
    bool SendNoteEvent(GameObjectBase& object, const tpk::SerialStream& note) override {
        return !object.GetInfo() || net::SendObjectEvent(GameOf(object), object, note, net::kEventNoteSceneObject, false);
    }
    int32_t GetObjectKey(const GameObjectBase* object) const override {
        return object ? net::GetObjectKey(GameOf(*object), object) : -1;
    }

    net::GameSession* host = nullptr;
    net::GameSession* guest = nullptr;
    const GameObjectBase* hostObject = nullptr;
    bool hostRunning = true;
};

class SessionPairTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        if (HasFatalFailure()) return;
        net::SetSessionResendCount(0);
        for (Machine* m : {&a, &b}) net::RegisterGameEventFactories(*net::GetEventController(m->game.Get()));
        m_link.host = a.game.Get();
        m_link.guest = b.game.Get();
        SetGameNetworkLink(&m_link);
        SetGameDataLink(&m_data);
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        SetGameDataLink(nullptr);
        PlayableScene::TearDown();
    }
    DodgeSoldier* Make(const Vector& at) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        SoldierBase::InitParam param;
        return dynamic_cast<DodgeSoldier*>(m_system->CreateSceneObjectFromParameters(&world, sampledata::kVuduviFile, param));
    }
    void HostFrame(int32_t ticks = 1) {
        m_link.hostRunning = true;
        a.Frame(ticks);
    }
    void GuestFrame() {
        m_link.hostRunning = false;
        b.Frame();
        m_link.hostRunning = true;
    }
    // What the host sent (states, keys, events) to the guest.
    void Carry() {
        net::GetEventController(a.game.Get())->Update();
        b.Take(a.Sent());
        net::GetEventController(b.game.Get())->Update();
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    gamemachine::GameEventBindings bindings;
    Machine a{true, 1, 2};
    Machine b{false, 2, 1};
    SessionPairLink m_link;
    OnlineData m_data;
};

TEST_F(SessionPairTest, TheHostsVuduviReachesItsCopyByRecordAndByDodgeEvent) {
    DodgeSoldier* soldier = Make({3.0f, 0.0f, -2.0f, 1.0f});
    DodgeSoldier* copy = Make({-5.0f, 0.0f, 6.0f, 1.0f});
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.hostObject = soldier;
    const net::UniqueKey key{net::kKeyConsole, net::kConsoleSubKind, 0, 0, 0};
    ASSERT_NE(net::RegisterObject(a.game.Get(), *soldier, key, false), nullptr);
    ASSERT_NE(net::RegisterObject(b.game.Get(), *copy, key, true), nullptr);
    EXPECT_EQ(soldier->networkFlags, net::NetworkObject::kSend);
    EXPECT_EQ(copy->networkFlags, net::NetworkObject::kReceive);

    // The host numbers the soldier; the key exchange binds the copy.
    HostFrame(0);
    a.RunExchange();
    Carry();
    GuestFrame();
    ASSERT_NE(soldier->info->objectKey, -1);
    ASSERT_EQ(copy->info->objectKey, soldier->info->objectKey);
    EXPECT_TRUE(copy->IsRemoteCopy());

    // The copy stands elsewhere; the host's next record tells it where its
    // soldier is.
    Steps(2);
    const Vector at = soldier->GetPosition();
    ASSERT_GT(std::fabs(copy->GetPosition().x - at.x), 4.0f);
    copy->syncControl.received = false;
    // A soldier on no pad sends its position with every thirtieth record.
    for (int32_t i = 0; i < 40 && !copy->syncControl.received; ++i) {
        soldier->GetInfo()->Consume(16);
        HostFrame(1);
        Carry();
        GuestFrame();
    }
    ASSERT_TRUE(copy->syncControl.received) << "the host's record reached the copy";
    EXPECT_NEAR(copy->syncControl.target.x, at.x, 0.05f);
    EXPECT_NEAR(copy->syncControl.target.z, at.z, 0.05f);

    // The host's soldier rolls sideways: the copy rolls with it.
    soldier->rawStick = {1.0f, 0.0f, 0.0f, 1.0f};
    soldier->localTargetVelocity = {6.0f, 0.0f, 0.0f, 1.0f};
    soldier->ChangeAction(&HumanBase::JumpStart);
    ASSERT_TRUE(soldier->IsDodging());
    EXPECT_FALSE(copy->IsDodging());
    HostFrame(0);
    Carry();
    GuestFrame();
    EXPECT_TRUE(copy->IsDodging()) << "the dodge event reached the copy";
    EXPECT_EQ(copy->localTargetVelocity.x, 6.0f);
}

}  // namespace session_pair_test
