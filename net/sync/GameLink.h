#pragma once
// The online facade's answers to the game objects (GameNetworkLink) and the
// bindings of the game event channel to the sessions: the game session's
// event controller (GameSessionLinks) and the rooms' event channel
// (IRoom::SetEventChannelMaker), each an EventController with its kinds.
//
// GameLink answers what the event channel carries: game events of the drop
// items (kind 8, reliable) and the talk manager (kind 10, unreliable), the
// objects' events (kind 6) and notes (kind 7); it registers networked
// objects with the running game session (ObjectRegistration.h), answers
// their keys, registers phantoms with the unique-key holder and runs the
// hooks around the objects' messages in an online mode. MapLink does the
// same for the map objects.
//
// Main thread. Installed with the facade (the Application's row
// "net::Network") and removed with it.
#include <cstdint>

#include "game/objects/GameNetworkLink.h"

namespace net {

class GameLink : public GameNetworkLink {
public:
    bool HasGameSession() const override;
    bool IsHost() const override;
    void BeforeObjectMessage(GameObjectBase& object, uint32_t& code, void*& payload) override;
    void AfterObjectMessage(GameObjectBase& object, uint32_t code, void* payload) override;
    // No record: nothing had to go (true); a record without a key: false.
    bool SendNoteEvent(GameObjectBase& object, const tpk::SerialStream& note) override;
    // Queued events may be lost (unreliable); the others must arrive.
    // An event of a sender whose events wait for keys waits behind them.
    void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) override;
    // Waits in the keyed events until both objects have their keys.
    void SendObjectEventNaming(GameObjectBase& object, GameObjectBase& named, const NamingWriter& write,
                               bool queued) override;
    // Without a named object it still waits for the sender's own key.
    void SendObjectEventNamingIfAny(GameObjectBase& object, GameObjectBase* named, const NamingWriter& write,
                                    bool queued) override;
    void RegisterPhantomKey(pal::physics::WorldObject& phantom) override;
    void RegisterObjectWithKey(GameObjectBase& object, int32_t kind, int32_t ownerKey, int32_t bulletId) override;
    void RegisterBulletSpawn(GameObjectBase& object, int32_t ownerKey, int32_t bulletSlot, int32_t bulletSerial,
                             bool ownerRemote) override;
    int32_t GetObjectKey(const GameObjectBase* object) const override;
    GameObjectBase* FindObjectByKey(int32_t key) const override;
    int32_t GetSceneObjectKey(const xgs::game::SceneObject* object) const override;
    void SendSceneObjectEvent(xgs::game::SceneObject& object, const tpk::SerialStream& payload) override;
    void RegisterGeneratedObject(GameObjectBase& object, int32_t ownerKey, int32_t number, bool remote,
                                 int32_t syncPeriod) override;
    void SetSyncPeriod(GameObjectBase& object, int32_t period) override;
    // A soldier's member number from its online player record (-1 without).
    int32_t GetUserNumber(const GameObjectBase* object) const override;
    GameObjectBase* FindSoldierByUserNumber(int32_t number) const override;
    // The soldier of the playing member whose id sent the event.
    GameObjectBase* FindSoldierBySender(int32_t sender) const override;
    // Marker targets go to the running game's online attack-target list.
    void AddSharedAttackTarget(AttackTarget* target) override;
    void RemoveSharedAttackTarget(AttackTarget* target) override;

    void SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) override;
    // Waits in the keyed events until the named object has its key.
    void SendGameEventNaming(int32_t kind, GameObjectBase& named, const NamingWriter& write) override;
    // The game objects' system notices go to the chat notices.
    void PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second) override;
    void PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text) override;
    void PrepareSpawnKeys() override;
    void RegisterSpawnedObject(GameObjectBase& object, GameObjectBase& spawner, int32_t value1, int32_t value2,
                               bool remote) override;
};

class KeyedEventQueue;
// The object events of the facade's game that wait for keys; the facade's
// frame update moves them.
KeyedEventQueue& GetKeyedEvents();

// Registers GameLink, the game session's controller maker and the rooms'
// channel maker; Uninstall restores the bases.
void InstallGameEvents();
void UninstallGameEvents();

}  // namespace net
