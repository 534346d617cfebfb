#pragma once
// What the game objects ask of the online session (notes, events, keys and
// shared targets), which the online layers above register at start-up. The
// base is the offline answer: this peer hosts, no object has a key, every
// send succeeds without going anywhere and the message hooks change
// nothing. Game objects call the sending operations only in an online mode.
// Main thread; the registered link outlives its users.
#include <cstdint>
#include <functional>

class GameObjectBase;
struct AttackTarget;
namespace tpk {
class SerialStream;
}
namespace xgs::game {
class SceneObject;
}
namespace pal::physics {
class WorldObject;
}

class GameNetworkLink {
public:
    virtual ~GameNetworkLink() = default;

    // Whether a game or room session exists and this peer hosts it (true offline).
    virtual bool HasGameSession() const { return false; }
    virtual bool IsHost() const { return true; }
    // Whether the event being received was sent by the session's host
    // (offline there is no other sender).
    virtual bool IsEventFromHost() const { return true; }

    // Around OnMessage of every game object: the hook before may rewrite
    // code and payload (online damage becomes network traffic).
    virtual void BeforeObjectMessage(GameObjectBase& object, uint32_t& code, void*& payload) {
        (void)object;
        (void)code;
        (void)payload;
    }
    virtual void AfterObjectMessage(GameObjectBase& object, uint32_t code, void* payload) {
        (void)object;
        (void)code;
        (void)payload;
    }

    // Notes and events of an object; true when sent (or nothing had to go).
    virtual bool SendDurabilityNote(GameObjectBase& object) {
        (void)object;
        return true;
    }
    virtual bool SendEncountNote(GameObjectBase& object) {
        (void)object;
        return true;
    }
    virtual bool SendMinDurabilityNote(GameObjectBase& object) {
        (void)object;
        return true;
    }
    virtual void SendTargetEvent(GameObjectBase& object) { (void)object; }
    // A note of an object's own (the payload's bytes, starting with the
    // note's kind) to the peers, whose copy gets it in ReceiveNoteEvent.
    virtual bool SendNoteEvent(GameObjectBase& object, const tpk::SerialStream& note) {
        (void)object;
        (void)note;
        return true;
    }
    // An object event (the payload's bytes, after the object's id) to the
    // peers, whose copy of the object gets them in ReceiveEvent: at once, or
    // with queued, with the event controller's next send.
    virtual void SendObjectEvent(GameObjectBase& object, const tpk::SerialStream& payload, bool queued) {
        (void)object;
        (void)payload;
        (void)queued;
    }

    // An object event that names another object by its key (a seat event
    // names its vehicle): write makes the payload with that key when the
    // event goes. Online it may wait until both objects have their keys;
    // the base writes it at once and sends it as SendObjectEvent.
    using NamingWriter = std::function<void(tpk::SerialStream& payload, int32_t namedKey)>;
    virtual void SendObjectEventNaming(GameObjectBase& object, GameObjectBase& named, const NamingWriter& write,
                                       bool queued);
    // The same for an event whose named object may be none: without one it
    // is written with key -1 and sent as SendObjectEvent (behind whatever
    // of the object waits).
    virtual void SendObjectEventNamingIfAny(GameObjectBase& object, GameObjectBase* named, const NamingWriter& write,
                                            bool queued);

    // The room chat's system notices naming players ("OnlineSys_PlayerDown").
    virtual void PostChatNotice(const char16_t* textKey, GameObjectBase* first, GameObjectBase* second) {
        (void)textKey;
        (void)first;
        (void)second;
    }

    // The same with a free text after the player's name (a weapon's name).
    virtual void PostChatNoticeWithText(const char16_t* textKey, GameObjectBase* player, const char16_t* text) {
        (void)textKey;
        (void)player;
        (void)text;
    }
    // Registers a phantom that hits strike (a walker's barrier) with the
    // session's keys of world objects, so that peers can name it.
    virtual void RegisterPhantomKey(pal::physics::WorldObject& phantom) { (void)phantom; }
    // Gives a spawned object the key {kind, owner's key, bullet id} and posts
    // it as a synchronised object.
    virtual void RegisterObjectWithKey(GameObjectBase& object, int32_t kind, int32_t ownerKey, int32_t bulletId) {
        (void)object;
        (void)kind;
        (void)ownerKey;
        (void)bulletId;
    }
    // Gives an object a bullet spawned the key of kind 7 {owner's key, high
    // byte of the bullet's network id, its low 24 bits} and registers it as
    // a synchronised object, a remote copy when its owner is one.
    virtual void RegisterBulletSpawn(GameObjectBase& object, int32_t ownerKey, int32_t bulletSlot, int32_t bulletSerial,
                                     bool ownerRemote) {
        (void)object;
        (void)ownerKey;
        (void)bulletSlot;
        (void)bulletSerial;
        (void)ownerRemote;
    }

    // The 32-bit key of a networked object, -1 when none.
    virtual int32_t GetObjectKey(const GameObjectBase* object) const {
        (void)object;
        return -1;
    }
    virtual GameObjectBase* FindObjectByKey(int32_t key) const {
        (void)key;
        return nullptr;
    }

    // Networked scene objects that are no game objects (the civilian
    // generator): their key (-1 when none) and their object events.
    virtual int32_t GetSceneObjectKey(const xgs::game::SceneObject* object) const {
        (void)object;
        return -1;
    }
    virtual void SendSceneObjectEvent(xgs::game::SceneObject& object, const tpk::SerialStream& payload) {
        (void)object;
        (void)payload;
    }
    // An object a generator made, registered under {owner key, spawn
    // number} (remote when made from a peer's event), synchronised every
    // syncPeriod steps.
    virtual void RegisterGeneratedObject(GameObjectBase& object, int32_t ownerKey, int32_t number, bool remote,
                                         int32_t syncPeriod) {
        (void)object;
        (void)ownerKey;
        (void)number;
        (void)remote;
        (void)syncPeriod;
    }

    // The object's sync entry sends its periodic record every `period`
    // steps from now on, its running countdown held to at most that.
    virtual void SetSyncPeriod(GameObjectBase& object, int32_t period) {
        (void)object;
        (void)period;
    }

    // Marker targets shared with the peers.
    virtual void AddSharedAttackTarget(AttackTarget* target) { (void)target; }
    virtual void RemoveSharedAttackTarget(AttackTarget* target) { (void)target; }

    // A game event of a kind with its payload bytes (drops: kind 8).
    virtual void SendGameEvent(int32_t kind, const uint8_t* bytes, uint64_t size) {
        (void)kind;
        (void)bytes;
        (void)size;
    }
    // A game event that names an object by its key (a talk names its
    // human): write makes the whole payload with that key when the event
    // goes. Online it may wait until the object has its key, behind that
    // object's waiting events; the base writes it at once and sends it as
    // SendGameEvent.
    virtual void SendGameEventNaming(int32_t kind, GameObjectBase& named, const NamingWriter& write);
    // The online user number of a player object, -1 when it has none.
    virtual int32_t GetUserNumber(const GameObjectBase* object) const {
        (void)object;
        return -1;
    }
    // The soldier of the user that sent the current event / of a user number.
    virtual GameObjectBase* FindSoldierBySender(int32_t sender) const {
        (void)sender;
        return nullptr;
    }
    virtual GameObjectBase* FindSoldierByUserNumber(int32_t number) const {
        (void)number;
        return nullptr;
    }
    // Before a spawner makes objects that every peer keys alike: the
    // session's queued posts go out and the keys of objects removed earlier
    // retire.
    virtual void PrepareSpawnKeys() {}
    // Gives an object the spawned key {5, the spawner's key, value 1,
    // value 2} and posts it as a synchronised object (remote: a copy).
    virtual void RegisterSpawnedObject(GameObjectBase& object, GameObjectBase& spawner, int32_t value1, int32_t value2,
                                       bool remote) {
        (void)object;
        (void)spawner;
        (void)value1;
        (void)value2;
        (void)remote;
    }
};

// Null restores the base link.
void SetGameNetworkLink(GameNetworkLink* link);
GameNetworkLink& GetGameNetwork();
