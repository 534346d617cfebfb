/*
 * Joins the game and map objects to the online session that is running. Calls from the objects
 * enter through two file-wide links, which look up the facade's current game on each call instead
 * of storing it, and hand it to the free functions of the sync layer. Events that name an object
 * go through one shared queue, which holds them until the keys exist, and plain object events
 * check that queue first so that they keep their place. In the other direction, the sessions
 * obtain their event controllers from the makers given to them by InstallGameEvents;
 * UninstallGameEvents takes these back and empties the queue.
 */
#include "net/sync/GameLink.h"

#include "net/session/GameSession.h"
#include "net/session/GameSessionLinks.h"
#include "net/session/ISessionManager.h"
#include "net/session/Room.h"
#include "net/session/Syncronize.h"
#include "net/sync/BulletManager.h"
#include "net/sync/ChatNotices.h"
#include "net/sync/DamageInfoBatch.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/Network.h"
#include "net/sync/ObjectRegistration.h"
#include "net/sync/UniqueKeyHolder.h"

#include "animation_physics/physics/DamageInfo.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/sync/SoldierLookup.h"
#include "game/soldiers/SoldierBase.h"
#include "map/objects/MapNetworkLink.h"

namespace net {

namespace {

GameLink g_gameLink;
KeyedEventQueue g_keyedEvents;

// The map objects' side: their damage gate and state push, and the map's
// registration of its synchronised objects (kind 2).
class MapLink final : public map::MapNetworkLink {
public:
    void OnObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, uint32_t& code, void* message) override {
        // The code is tested before the cast further down: only a damage message has a DamageInfo
        // behind the untyped pointer. Other messages, and all messages outside an online mode,
        // pass unchanged.
        if (!IsOnlineMode() || code != GameObjectMessage::Damage || !message) return;
        // The locked handle keeps the object alive for the whole call, as the network pointer
        // taken from it does not own anything.
        const tpk::ut::SmartPtr<xgs::game::SceneObject> live = object.Lock();
        NetworkObject* network = AsNetworkObject(live.Get());
        if (!network || !network->GetInfo()) return;
        Network* facade = Network::GetInstance();
        // The code is a reference, so writing kRejectedDamage here changes what the caller goes on
        // to handle. Accepted damage keeps its code, though AcceptDamage gets the info by a
        // non-const reference.
        if (!AcceptDamage(facade ? facade->IsHost() : true, *static_cast<DamageInfo*>(message))) code = kRejectedDamage;
    }
    void AfterObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, uint32_t code, void* message) override {
        if (!IsOnlineMode()) return;
        const tpk::ut::SmartPtr<xgs::game::SceneObject> live = object.Lock();
        if (NetworkObject* network = AsNetworkObject(live.Get())) AfterNetworkMessage(GetFacadeGame(), *network, code, message);
    }
    void RegisterSyncObjects(const map::MapSyncObjectDesc& desc) override {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> group = desc.group.Lock();
        // The group is held only weakly and may be gone by now; then neither it nor its children
        // are registered.
        if (!group) return;
        SyncObjectDescPtr made(new SyncObjectDesc);
        made->object = group.Get();
        made->network = AsNetworkObject(group.Get());
        made->handle = desc.group;
        for (const auto& child : desc.children) made->children.push_back(SyncObjectDesc::Build(child, 1));
        Network* facade = Network::GetInstance();
        RegisterMapObject(GetFacadeGame(), made, facade ? facade->IsHost() : true);
    }
    void FlushSyncObjects() override {
        if (GameSession* game = GetFacadeGame()) game->FlushSyncObjectRequests();
    }
};

MapLink g_mapLink;

// Without a facade the machine counts as the host, so code that asks here decides for itself when
// there is no network.
bool FacadeHost() {
    Network* network = Network::GetInstance();
    return network ? network->IsHost() : true;
}

// The controller gets a counted pointer to itself, which is possible only once the first pointer
// owns it. No event kinds are registered here; that happens when the game start completes, whereas
// a room's controller gets its kinds in the RoomEvents constructor.
tpk::ut::SmartPtr<EventControllerBase> MakeGameController(const tpk::ut::WeakPtr<ISession>& session, int32_t channel) {
    tpk::ut::SmartPtr<EventController> made(new EventController(session, channel));
    made->SetSelf(made);
    return made;
}

// The room's channel: its controller on code 0x2400, its idle job and the
// room's synchronisation points sending through it.
class RoomEvents final : public RoomEventChannel {
public:
    // The order matters: the controller has its self pointer and its kinds before it is registered
    // as a receiver, so the first record to arrive already finds its factory. The synchronisation
    // table gets the channel last, when it is ready to use.
    RoomEvents(IRoom& room, const tpk::ut::SmartPtr<SessionController>& controller)
        : m_events(new EventController(room.GetWeakHandle(), IRoom::kChannel)), m_controller(controller) {
        m_events->SetSelf(m_events);
        RegisterRoomEventFactories(*m_events);
        m_receiver = ICommunicate::RegisterReceiver(controller, m_events, m_events->GetCode());
        // A room without a manager gets no idle job, but its receiver and its synchronisation
        // table are still set up.
        if (ISessionManager* manager = room.GetManager()) {
            if (auto job = manager->PostIdle(m_events, u"EventControllerr")) job->SetLevel(1);
        }
        room.GetSyncTable().SetEventChannel(m_events);
    }
    void Detach() override {
        // The receiver goes first; finishing the controller first would leave a finished
        // controller registered for incoming records.
        if (m_receiver) ICommunicate::UnregisterReceiver(m_controller, m_receiver);
        m_events->Finish();
    }
    tpk::ut::SmartPtr<EventControllerBase> GetEvents() override { return m_events; }

private:
    tpk::ut::SmartPtr<EventController> m_events;
    tpk::ut::SmartPtr<SessionController> m_controller;
    tpk::ut::SmartPtr<SessionController::EventBase> m_receiver;
};

tpk::ut::SmartPtr<RoomEventChannel> MakeRoomEvents(IRoom& room, const tpk::ut::SmartPtr<SessionController>& controller) {
    return tpk::ut::SmartPtr<RoomEventChannel>(new RoomEvents(room, controller));
}

}  // namespace

bool GameLink::HasGameSession() const {
    Network* network = Network::GetInstance();
    // A missing facade answers false here, while IsHost answers true in the same case.
    return network && network->HasAnySession();
}

bool GameLink::IsHost() const { return FacadeHost(); }

void GameLink::BeforeObjectMessage(GameObjectBase& object, uint32_t& code, void*& payload) {
    if (!IsOnlineMode()) return;
    // The net:: prefix is needed: inside the class the bare name would find this method, not the
    // free function. Code and payload are passed by reference, so the hook can replace both before
    // the object sees the message.
    net::BeforeObjectMessage(GetFacadeGame(), FacadeHost(), object, code, payload);
}

void GameLink::AfterObjectMessage(GameObjectBase& object, uint32_t code, void* payload) {
    if (!IsOnlineMode()) return;
    net::AfterObjectMessage(GetFacadeGame(), object, code, payload);
}

bool GameLink::SendNoteEvent(GameObjectBase& object, const tpk::SerialStream& note) {
    if (!object.GetInfo()) return true;
    return net::SendObjectEvent(GetFacadeGame(), object, note, kEventNoteSceneObject, false);
}

KeyedEventQueue& GetKeyedEvents() { return g_keyedEvents; }

void GameLink::SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) {
    // True means the queue has taken the payload, so it must not be sent here as well. If an
    // earlier event of this object still waits for a key, a direct send would overtake it and the
    // peers would see the two in the wrong order.
    if (g_keyedEvents.JoinIfWaiting(object, payload, queued)) return;
    net::SendObjectEvent(GetFacadeGame(), object, payload, kEventSceneObject, queued);
}

void GameLink::SendObjectEventNaming(GameObjectBase& object, GameObjectBase& named, const NamingWriter& write,
                                     bool queued) {
    g_keyedEvents.Send(GetFacadeGame(), object, &named, write, queued);
}

void GameLink::SendObjectEventNamingIfAny(GameObjectBase& object, GameObjectBase* named, const NamingWriter& write,
                                          bool queued) {
    g_keyedEvents.Send(GetFacadeGame(), object, named, write, queued);
}

void GameLink::RegisterPhantomKey(pal::physics::WorldObject& phantom) {
    if (UniqueKeyHolder* holder = GetUniqueKeyHolder()) holder->AddBody(phantom, false);
}

void GameLink::RegisterObjectWithKey(GameObjectBase& object, int32_t kind, int32_t ownerKey, int32_t bulletId) {
    // The numbers go into the key as unsigned values: kind 3, owner 12 and bullet 5 give {3, 12,
    // 5, 0, 0}, and an owner of -1 becomes 4294967295. Peers must pass the same numbers to arrive
    // at the same key.
    const UniqueKey key{static_cast<uint32_t>(kind), static_cast<uint32_t>(ownerKey), static_cast<uint32_t>(bulletId), 0, 0};
    tpk::DebugPrint(u"Vehicle :: %ls\n", tpk::ut::ch::Utf8ToUtf16(key.ToString()).c_str());
    // The host registers the object as its own and every other machine registers it as remote.
    RegisterObject(GetFacadeGame(), object, key, !FacadeHost());
}

void GameLink::RegisterBulletSpawn(GameObjectBase& object, int32_t ownerKey, int32_t bulletSlot, int32_t bulletSerial,
                                   bool ownerRemote) {
    // The serial is part of the key, so slot 4 with serial 7 and slot 4 with serial 8 are
    // different objects. Who owns the bullet is told by the caller and does not follow from being
    // host.
    const UniqueKey key{kKeyBullet, static_cast<uint32_t>(ownerKey), static_cast<uint32_t>(bulletSlot),
                        static_cast<uint32_t>(bulletSerial), 0};
    RegisterObject(GetFacadeGame(), object, key, ownerRemote);
}

int32_t GameLink::GetObjectKey(const GameObjectBase* object) const { return net::GetObjectKey(GetFacadeGame(), object); }

GameObjectBase* GameLink::FindObjectByKey(int32_t key) const {
    // Null when no object has the key, when it is gone, or when it is a scene object of another
    // type. The lock ends with this statement, so the result does not keep the object alive.
    return dynamic_cast<GameObjectBase*>(net::FindObjectByKey(GetFacadeGame(), key).Lock().Get());
}

int32_t GameLink::GetSceneObjectKey(const xgs::game::SceneObject* object) const {
    return net::GetObjectKey(GetFacadeGame(), object);
}

void GameLink::SendSceneObjectEvent(xgs::game::SceneObject& object, const tpk::SerialStream& payload) {
    if (NetworkObject* network = AsNetworkObject(&object))
        net::SendObjectEvent(GetFacadeGame(), *network, payload, kEventSceneObject, false);
}

void GameLink::RegisterGeneratedObject(GameObjectBase& object, int32_t ownerKey, int32_t number, bool remote,
                                       int32_t syncPeriod) {
    const UniqueKey key{kKeyChildObject, static_cast<uint32_t>(ownerKey), static_cast<uint32_t>(number), 0, 0};
    // The period is set only after a successful registration; an object that was refused keeps its
    // old one.
    if (RegisterObject(GetFacadeGame(), object, key, remote)) net::SetSyncPeriod(object, syncPeriod);
}

void GameLink::SetSyncPeriod(GameObjectBase& object, int32_t period) { net::SetSyncPeriod(object, period); }

int32_t GameLink::GetUserNumber(const GameObjectBase* object) const {
    const auto* soldier = dynamic_cast<const SoldierBase*>(object);
    // Both branches give a temporary handle whose life the reference extends to the end of the
    // function. The guard is declared later and so is released first, which keeps the record alive
    // until its mutex is unlocked.
    const OnlinePlayerHandle& record = soldier ? soldier->GetOnlinePlayer() : OnlinePlayerHandle();
    if (!record) return -1;
    std::lock_guard<std::recursive_mutex> guard(record->lock);
    return record->slot;
}

GameObjectBase* GameLink::FindSoldierByUserNumber(int32_t number) const { return net::FindSoldierByUserNumber(number); }

GameObjectBase* GameLink::FindSoldierBySender(int32_t sender) const {
    GameSession* game = GetFacadeGame();
    if (!game) return nullptr;
    Users::UserList members;
    game->GetUsers(members);
    for (const Users::UserPtr& member : members) {
        // The member's id is narrowed to the signed type of the sender before comparing, so id
        // 4294967295 matches sender -1. The first match decides, even if its slot has no soldier
        // and the answer is null.
        if (member && static_cast<int32_t>(member->GetAddress().id) == sender) return net::FindSoldierByUserNumber(member->GetGameSlot());
    }
    return nullptr;
}

void GameLink::AddSharedAttackTarget(AttackTarget* target) {
    BulletManager* bullets = GetGameBulletManager();
    AttackTargetManager* targets = AttackTargetManager::GetInstance();
    // The list stores the manager's handle for the target, so adding needs the manager as well as
    // the list. Removal goes by the plain pointer and works without the manager.
    if (!bullets || !bullets->GetAttackTargets() || !targets) return;
    bullets->GetAttackTargets()->Add(targets->HandleOf(target));
}

void GameLink::RemoveSharedAttackTarget(AttackTarget* target) {
    BulletManager* bullets = GetGameBulletManager();
    if (bullets && bullets->GetAttackTargets()) bullets->GetAttackTargets()->Remove(target);
}

void GameLink::PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second) {
    net::PostChatNotice(textKey, first, second);
}

void GameLink::PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text) {
    net::PostChatNoticeWithText(textKey, player, text);
}

namespace {

// The talk manager's lines may be lost; everything else must arrive.
bool GameEventMayBeLost(int32_t kind) { return kind == kEventTalkManager; }

}  // namespace

void GameLink::SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) {
    SendEvent(static_cast<int16_t>(kind), bytes, size, GameEventMayBeLost(kind));
}

void GameLink::SendGameEventNaming(int32_t kind, GameObjectBase& named, const NamingWriter& write) {
    // The kind travels as 16 bits. Without this test 65544 would be cut to 8 and go out as an item
    // drop.
    if (kind < INT16_MIN || kind > INT16_MAX) return;
    g_keyedEvents.SendGameEvent(GetFacadeGame(), static_cast<int16_t>(kind), named, write, GameEventMayBeLost(kind));
}

void GameLink::PrepareSpawnKeys() {
    GameSession* game = GetFacadeGame();
    if (!game) return;
    // Waiting registrations are handed over before the keys are updated, so the update can take
    // them in.
    game->FlushSyncObjectRequests();
    if (game->HasUniqueKeyHolder()) game->UpdateUniqueKeys();
}

void GameLink::RegisterSpawnedObject(GameObjectBase& object, GameObjectBase& spawner, int32_t value1, int32_t value2,
                                     bool remote) {
    GameSession* game = GetFacadeGame();
    // The spawner's own key is the second field of the new key, so the spawner needs its key
    // before this call; PrepareSpawnKeys brings the keys up to date.
    const UniqueKey key{kKeySpawnedObject, static_cast<uint32_t>(net::GetObjectKey(game, &spawner)),
                        static_cast<uint32_t>(value1), static_cast<uint32_t>(value2), 0};
    RegisterObject(game, object, key, remote);
}

void InstallGameEvents() {
    // The current links are read, changed in three fields and written back, so makers set by
    // others stay in place. Removal does the same.
    GameSessionLinks links = GetGameSessionLinks();
    links.makeEventController = &MakeGameController;
    links.makeKeyHolder = &MakeUniqueKeyHolder;
    links.makeDamageTable = &MakeDamageInfoBatch;
    SetGameSessionLinks(links);
    IRoom::SetEventChannelMaker(&MakeRoomEvents);
    SetGameNetworkLink(&g_gameLink);
    map::SetMapNetworkLink(&g_mapLink);
    InstallBulletLink();
}

void UninstallGameEvents() {
    UninstallBulletLink();
    // Waiting events hold handles of this game's objects and writers bound
    // to them: none may go out into the next game.
    g_keyedEvents.Clear();
    map::SetMapNetworkLink(nullptr);
    SetGameNetworkLink(nullptr);
    IRoom::SetEventChannelMaker(nullptr);
    GameSessionLinks links = GetGameSessionLinks();
    links.makeEventController = nullptr;
    links.makeKeyHolder = nullptr;
    links.makeDamageTable = nullptr;
    SetGameSessionLinks(links);
}

UniqueKeyHolder* GetUniqueKeyHolder() {
    GameSession* game = GetFacadeGame();
    // Null without a game, without a holder, or with a holder of another type. The session owns
    // the holder, so fetch it anew for each use and do not keep it beyond the game.
    return game ? dynamic_cast<UniqueKeyHolder*>(game->GetKeyHolder().Get()) : nullptr;
}

}  // namespace net
