/*
 * Runs one online game over a room's controller and member list. Start makes the parts, registers
 * their receivers and posts their jobs; Stop, which the destructor also runs, takes them down in
 * the opposite order. Object states arrive through SceneObjectReceiver, wait in a queue shared
 * under m_statesLock and reach the sync-object table in a later Update. Update and GetObjectKey
 * both flush the table's queued requests through FlushSyncObjectRequests.
 */
#include "net/session/GameSession.h"

#include "base/text/DebugPrint.h"
#include "net/session/ISessionManager.h"
#include "net/session/Transmit.h"
#include "net/session/UniqueKeyExchange.h"

namespace net {

tpk::ut::SmartPtr<IGame> GameSession::Create(InitParam& record) {
    return tpk::ut::SmartPtr<IGame>(ISession::Make<GameSession>(record));
}

GameSession::GameSession(const InitParam& record)
    : IGame(record), m_room(record.room), m_users(record.users), m_controller(record.controller),
      m_damageTable(MakeDamageTable()) {
    // The first frame compares with the counter as it is now, so a period
    // starts with the worker's next tick, not by chance.
    if (ISessionManager* manager = GetManager()) m_lastManagerPass = manager->GetTickCount();
    // A record without a member list gets an empty one, so the lookups below can use m_users
    // without a null test.
    if (!m_users) m_users = tpk::ut::SmartPtr<Users>(new Users);
    for (const Users::UserPtr& member : record.members) {
        if (member) member->SetGameSlot(kPlayingSlot);
    }
}

GameSession::~GameSession() { Stop(); }

bool GameSession::Start() {
    ISessionManager* manager = GetManager();
    const tpk::ut::WeakPtr<ISession> self = GetWeakHandle();

    auto exchange = UniqueKeyExchange::MakeInstance(self);
    m_keyExchange = exchange;
    m_keyExchangeReceiver = RegisterReceiver(m_controller, exchange,
                                             static_cast<int32_t>(Transmit::MessageCode(kChannel, UniqueKeyExchange::kKind)));
    if (manager) manager->PostIdle(exchange, u"UniqueKeyExchanger");

    m_eventController = MakeEventController(self, kChannel);
    m_eventControllerReceiver = RegisterReceiver(m_controller, m_eventController, m_eventController->GetCode());
    if (manager) {
        // The level is raised only if PostIdle hands back a job.
        if (auto job = manager->PostIdle(m_eventController, u"EventControllerr")) job->SetLevel(1);
    }

    m_keyHolder = MakeKeyHolder(self);
    m_keyHolderReceiver = RegisterReceiver(m_controller, m_keyHolder, kNoMessageCode);
    if (manager) manager->PostIdle(m_keyHolder, u"UniqueKeyHolder");

    // The game keeps only the registration of this receiver, so Stop has nothing to finish for it.
    // Kind 3 on channel 3 gives code 0x3300.
    tpk::ut::SmartPtr<SceneObjectReceiver> receiver(new SceneObjectReceiver(self));
    m_objectReceiver = RegisterReceiver(m_controller, receiver,
                                        static_cast<int32_t>(Transmit::MessageCode(kChannel, SyncObjectTable::kStateKind)));

    m_bullets = MakeBulletManager(self);
    m_bulletsReceiver = RegisterReceiver(m_controller, m_bullets, static_cast<int32_t>(Transmit::MessageCode(kChannel, 5)));
    if (manager) manager->PostIdle(m_bullets, u"BulletMgr");
    return true;
}

// Does nothing for an empty registration, as when Stop runs on a game that was never started.
void GameSession::Withdraw(tpk::ut::SmartPtr<SessionController::EventBase>& registration) {
    if (!registration) return;
    if (m_controller) {
        // UnregisterReceiver empties the handle it is given: withdraw a copy,
        // so the game's own handle lives until the game goes.
        tpk::ut::SmartPtr<SessionController::EventBase> copy = registration;
        UnregisterReceiver(m_controller, copy);
    }
}

// The bullet manager and key holder are finished and released, so their null tests skip them
// afterwards. The event controller and key exchange are finished but kept, so a second call
// finishes them again.
void GameSession::Stop() {
    if (m_bullets) {
        m_bullets->Finish();
        m_bullets.Reset();
    }
    Withdraw(m_bulletsReceiver);
    Withdraw(m_objectReceiver);
    Withdraw(m_keyHolderReceiver);
    if (m_keyHolder) {
        m_keyHolder->Finish();
        m_keyHolder.Reset();
    }
    if (m_eventController) m_eventController->Finish();
    Withdraw(m_eventControllerReceiver);
    if (m_keyExchange) m_keyExchange->Finish();
    Withdraw(m_keyExchangeReceiver);
    m_syncObjects.Clear();
}

// Once the room reports a host change this stays false for as long as it does so, even on the
// machine where the room itself now hosts.
bool GameSession::IsHost() {
    const tpk::ut::SmartPtr<IRoom> room = m_room.LockAs<IRoom>();
    return room && !room->HasHostChanged() && room->IsHost();
}

void GameSession::GetUsers(Users::UserList& out) { m_users->GetPlayingUsers(false, out); }
void GameSession::GetLocalUsers(Users::UserList& out) { m_users->GetPlayingUsers(true, out); }

// Two flagged hosts give an empty handle just as none does, so callers must test the result.
Users::UserPtr GameSession::GetHost() {
    Users::UserList hosts;
    m_users->GetHostUsers(false, hosts);
    return hosts.Count() == 1 ? hosts[0] : Users::UserPtr();
}

Users::UserPtr GameSession::FindUser(const UserAddress& address) { return m_users->FindUser(address); }

tpk::ut::SmartPtr<Transmit> GameSession::CreateTransmit(const Users::UserList& members) {
    if (!m_controller) return {};
    return Transmit::Create(kChannel, members, m_controller);
}

// A null member leads to a request with an empty list, whereas CreateTransmitToAll returns an
// empty handle when nobody is playing.
tpk::ut::SmartPtr<Transmit> GameSession::CreateTransmitToUser(const Users::UserPtr& member) {
    Users::UserList one;
    if (member) one.Append(member);
    return CreateTransmit(one);
}

tpk::ut::SmartPtr<Transmit> GameSession::CreateTransmitToAll() {
    Users::UserList members;
    GetUsers(members);
    if (members.Count() == 0) return {};
    return CreateTransmit(members);
}

void GameSession::Update() {
    m_syncObjects.RefreshAuthority();
    std::vector<ReceivedState> states;
    {
        tpk::th::ScopedLeave guard(m_statesLock);
        // Swapping holds the lock only briefly: the worker can queue again while the states are
        // handled, and what it adds waits for the next frame.
        states.swap(m_receivedStates);
    }
    for (const ReceivedState& state : states)
        ReceiveObjectStates(state.sender, state.payload.data(), static_cast<uint32_t>(state.payload.size()));
    states.clear();

    SyncObjectTable::Frame frame;
    frame.eventBytes = m_eventController ? m_eventController->TakeWrittenBytes() : 0;
    FlushSyncObjectRequests();
    // Without a manager the tick equals the last pass, so no new period starts. With one, a move
    // from 41 to 43 between frames counts as one new period, not two.
    const int32_t tick = GetManager() ? GetManager()->GetTickCount() : m_lastManagerPass;
    frame.newPeriod = tick != m_lastManagerPass;
    m_lastManagerPass = tick;
    frame.statesMayBeSent = StatesMayBeSent();
    // The table gets a way to make a transmit rather than a finished one; the call gives an empty
    // handle when there are no playing members or no controller.
    frame.channel = [this] { return CreateTransmitToAll(); };
    m_lastFrame = m_syncObjects.Update(frame);

    if (m_keyHolder) m_keyHolder->Update();
    RunHandlers();
    if (m_bullets) m_bullets->Update();
    if (m_damageTable) m_damageTable->Update(this);
}

// Registrations and jobs made by Start stay in place, so the game goes on without another Start.
void GameSession::Reset() {
    ClearHandlers();
    if (m_damageTable) m_damageTable->Reset();
    if (m_keyHolder) m_keyHolder->ResetKeys();
    if (m_bullets) m_bullets->Reset();
}

void GameSession::FlushSyncObjectRequests() { m_syncObjects.FlushRequests(IsHost()); }

void GameSession::AttachKeyListeners() {
    if (m_keyHolder) m_keyHolder->AttachListeners();
}

void GameSession::ClearUniqueKeys() {
    if (m_keyHolder) m_keyHolder->ClearKeys();
}

void GameSession::UpdateUniqueKeys() {
    if (m_keyHolder) m_keyHolder->UpdateStep();
}

int32_t GameSession::GetObjectKey(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool retry) {
    // A dead object, one that is not a NetworkObject and one without info all give -1, the same as
    // a key not yet assigned.
    auto ask = [&] {
        const auto live = object.Lock();
        const NetworkObject* network = dynamic_cast<const NetworkObject*>(live.Get());
        return network && network->GetInfo() ? network->GetInfo()->objectKey : -1;
    };
    if (!retry) return ask();
    // Each failed ask is followed by a flush, which may bring the key: if the second flush does,
    // the third ask returns it.
    for (int32_t attempt = 0; attempt < kKeyRetries; ++attempt) {
        const int32_t key = ask();
        if (key != -1) return key;
        FlushSyncObjectRequests();
    }
    return -1;
}

void GameSession::QueueObjectStates(const UserAddress& sender, const uint8_t* payload, uint32_t length) {
    tpk::th::ScopedLeave guard(m_statesLock);
    // Frames drain the queue; one that does not come must not let peers
    // fill the memory.
    if (m_receivedStates.size() >= kMaxQueuedStates) {
        // With 512 waiting, the 513th message is dropped and the older ones stay. Only the first
        // drop is printed, while the count goes on.
        if (m_droppedStates++ == 0) tpk::DebugPrint("GameSession : object states beyond %d queued dropped\n", static_cast<int32_t>(kMaxQueuedStates));
        return;
    }
    // The payload is copied, so the caller's buffer need not outlive this call.
    m_receivedStates.push_back({sender, std::vector<uint8_t>(payload, payload + length)});
}

size_t GameSession::QueuedStateCount() {
    tpk::th::ScopedLeave guard(m_statesLock);
    return m_receivedStates.size();
}

void IGame::SceneObjectReceiver::Receive(const UserAddress& context, int32_t&, uint32_t, const uint8_t* payload,
                                         uint32_t length) {
    // The locked handle keeps the game alive during the call; if the game is already gone, the
    // message is dropped.
    if (const tpk::ut::SmartPtr<GameSession> game = m_game.LockAs<GameSession>())
        game->QueueObjectStates(context, payload, length);
}

}  // namespace net
