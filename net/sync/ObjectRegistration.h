#pragma once
// Networked objects in a running game: their registration (a unique key
// every peer makes alike, the control bits from who hosts, the post to the
// game session's sync-object table), the lookups between objects and their
// object keys, the hooks around their messages and their object events.
//
// Key kinds: 1 mission script, 2 map object (n = part + 1 for its parts),
// 3 spawn registration {owner key, generator index, spawn count}, 4 made by
// another object {maker's key, value}, 5 spawned {spawner's key, value 1,
// value 2}, 6 or any given key (drops, vehicles), 7 bullet {owner key,
// bullet slot, serial}, 8 console test object {21, value}.
//
// Every operation takes the game session to use (null: none, offline or
// before a game starts) so that two sessions can run in one process; the
// facade's link (GameLink) passes its own. Without a game session the
// registration still attaches the record and sets nothing else.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "game/objects/NetworkObject.h"
#include "game/objects/ObjectGenerator.h"
#include "net/session/SyncObjectTable.h"

class GameObjectBase;
struct DamageInfo;

namespace net {

class GameSession;

inline constexpr uint32_t kKeyScript = 1;
inline constexpr uint32_t kKeyMapObject = 2;
inline constexpr uint32_t kKeySpawnRegistration = 3;
inline constexpr uint32_t kKeyChildObject = 4;
inline constexpr uint32_t kKeySpawnedObject = 5;
inline constexpr uint32_t kKeyBullet = 7;
inline constexpr uint32_t kKeyConsole = 8;
inline constexpr uint32_t kConsoleSubKind = 21;
// What a remote damage lowers the sending countdown by: the state goes at once.
inline constexpr int32_t kDamageConsume = 16;
// Tries to learn an object's key before an event is dropped.
inline constexpr int32_t kEventKeyTries = 3;

// The running game session of the facade, or null.
GameSession* GetFacadeGame();

// The network part of a scene object, or null.
NetworkObject* AsNetworkObject(xgs::game::SceneObject* object);

// Attaches a record with the key and posts the object (remote: a copy
// another peer controls); null when the object is no network object.
NetworkObject* RegisterObject(GameSession* game, xgs::game::SceneObject& object, const UniqueKey& key, bool remote);
// The object's description (it and its parts) to RegisterSyncObject.
void PostSyncObject(GameSession* game, xgs::game::SceneObject& object, bool remote);
// With a game session: control bits (bit 0 remote, bit 1 not), bit 0 of the
// record's flags = made at run time, each live part a record with the
// object's key and n = index + 1 and the same bits; then the post.
void RegisterSyncObject(GameSession* game, const SyncObjectDescPtr& desc, bool remote, bool madeAtRunTime);
// Kind 2 with all values 0, remote on a guest, not made at run time.
void RegisterMapObject(GameSession* game, const SyncObjectDescPtr& desc, bool host);

// The object's key in the game session, asked with retries; -1 without one.
int32_t GetObjectKey(GameSession* game, const xgs::game::SceneObject* object);
tpk::ut::WeakPtr<xgs::game::SceneObject> FindObjectByKey(GameSession* game, int32_t key);

// The sync countdown's reload value set to period (at least 1), the running
// countdown held to at most that.
void SetSyncPeriod(NetworkObject& object, int32_t period);

// An object event (kind 6, unreliable when asked) or note (kind 7,
// reliable): the object's key (tried kEventKeyTries times, flushing the
// session's posts), then the payload's bytes. False when the object has no
// record or no key, or nothing was sent.
bool SendObjectEvent(GameSession* game, NetworkObject& object, const tpk::SerialStream& payload, int16_t kind,
                     bool unreliable);

// Object events that must wait for keys. A guest learns its objects' keys
// from the host some time after the objects appear; an event sent before
// (a soldier taking a seat names its vehicle by key) would go nowhere or
// name nothing. Such an event waits here until the sender and the object it
// names both have keys (a named object that is not registered is named as
// none, key -1, at once), and every later event of the same sender waits
// behind it, so a sender's events keep their order. At most kMaxEvents
// wait, each at most kWaitMs (online clock); an event that gives up, or
// whose sender or named object is gone, is dropped with a trace line; one
// that went after waiting says how long it waited.
// A game event that names an object (a talk names its human) waits the
// same way for that object's key, in the same queue, with the named object
// as its sender.
//
// Main thread. Holds weak handles of the objects and each event's writer.
class KeyedEventQueue {
public:
    static constexpr size_t kMaxEvents = 32;
    static constexpr int32_t kWaitMs = 10000;
    // Writes the event's payload (after the sender's key) with the named
    // object's key, at the time it goes.
    using Writer = std::function<void(tpk::SerialStream& payload, int32_t namedKey)>;

    // At once when nothing of the sender waits and both keys are there
    // (kind 6, unreliable when asked), else kept. False when the event was
    // dropped: no game, no network sender, a full queue, or the send failed.
    bool Send(GameSession* game, xgs::game::SceneObject& sender, xgs::game::SceneObject* named, Writer write,
              bool unreliable);
    // A game event of a kind whose whole payload write makes with the named
    // object's key: at once when nothing of the named object waits and it
    // has its key, else kept. False as Send.
    bool SendGameEvent(GameSession* game, int16_t kind, xgs::game::SceneObject& named, Writer write, bool unreliable);
    // An event of a sender whose events wait joins them (true); false when
    // nothing of the sender waits.
    bool JoinIfWaiting(xgs::game::SceneObject& sender, const tpk::SerialStream& payload, bool unreliable);
    // Each frame: sends the waiting events whose keys came, in order, and
    // drops those whose objects went or whose time ran out. Without a game
    // everything waiting goes.
    void Update(GameSession* game);
    void Clear() { m_events.clear(); }
    size_t Count() const { return m_events.size(); }

private:
    struct Waiting {
        tpk::ut::WeakPtr<xgs::game::SceneObject> sender;
        tpk::ut::WeakPtr<xgs::game::SceneObject> named;
        bool namesObject = false;
        // kEventSceneObject: an object event after the sender's key; any
        // other kind: a game event of that kind, the payload alone.
        int16_t kind = 0;
        Writer write;
        bool unreliable = false;
        uint64_t since = 0;
    };
    bool IsWaiting(const xgs::game::SceneObject& sender) const;
    bool Push(Waiting waiting);
    // At once when nothing of its sender waits and its keys are there, else kept.
    bool Offer(GameSession* game, Waiting waiting);
    // 1 sent, 0 keys not there yet, kGone or kSendFailed dropped.
    static constexpr int32_t kGone = -1;
    static constexpr int32_t kSendFailed = -2;
    static int32_t TrySend(GameSession* game, Waiting& waiting);
    std::vector<Waiting> m_events;
};

// Reads the leading object key of a received object event and finds its
// object: true with the handle when found, true (empty) when the key was
// deleted or there is no game, false when no object has the key yet.
bool ReadObjectKeyTarget(GameSession* game, tpk::ut::WeakPtr<xgs::game::SceneObject>& out, tpk::SerialStream& stream);

// The generator event (kind 2) of a spawner's announcement (message 0): the
// generator's key (-1 without one), AI level, encounter flag, object file,
// team, child index, spawn number, spawn argument, position and yaw.
bool WriteGeneratorEvent(GameSession* game, const SpawnerObject::Announcement& announcement, tpk::SerialStream& stream);
// Its first part as the handler reads it (level, encounter flag, object
// file, team, child index); the generator by its key. False without a game
// session or for a payload cut short.
using GeneratorSpawnRecord = GeneratorEventSpawn;
bool ReadGeneratorEvent(GameSession* game, tpk::ut::WeakPtr<xgs::game::SceneObject>& generator, int32_t& key,
                        GeneratorSpawnRecord& record, tpk::SerialStream& stream);

// The run of a generator event on a peer (the job of event kind 2): the
// generator's record, then the spawn number (not used), the spawn count,
// the position and the yaw. A generator here makes the spawn through its
// child of the event's index (NetworkObject::GetChild); a key that names
// nothing here spawns without an owner. False, with the stream back where
// it was, keeps the job waiting: no game session, or a generator whose
// child of that index is missing. A payload cut short is dropped (true,
// traced).
bool ApplyGeneratorEvent(GameSession* game, tpk::SerialStream& stream);

// The hooks around a game object's messages, online only (the caller tests
// the mode). Before: message 0 of a spawner whose generator is alive and
// not followed from another peer sends the generator event; 0x20103 registers the spawned object (a remote
// spawner's object leaves its pad); without a record nothing else; 0x4000001
// becomes 0x80000000 with the record's damage and the rate held meanwhile,
// 0x4000002 / 0x4000003 become 0x20100 / 0x20101; a damage without the
// forced flag 0x40 and without a living attacker becomes 0x4000004 on a peer
// that does not host. After: the held state is released; an applied damage
// without 0x40 sends the object's state at the next pass and, when it
// killed or broke the object, goes to the game session's damage batch.
//
// The damage gate: the kill bit cleared; true (apply) for a forced damage,
// one with a living attacker or on the host; false (traced) otherwise.
bool AcceptDamage(bool host, DamageInfo& damage);
// The push after an applied damage without 0x40 on a networked object.
void AfterNetworkMessage(GameSession* game, NetworkObject& object, uint32_t code, void* payload);
void BeforeObjectMessage(GameSession* game, bool host, GameObjectBase& object, uint32_t& code, void*& payload);
void AfterObjectMessage(GameSession* game, GameObjectBase& object, uint32_t code, void* payload);

// The damage rate a remote damage brings for the time of its handling (a
// soldier also takes the sender's guard and no saved guard rate); the
// destructor restores the exact rate the object had before.
class OnDamageState final : public NetworkObject::StateBase {
public:
    OnDamageState(GameObjectBase& object, float rate, uint8_t guard = 0);
    ~OnDamageState() override;

private:
    GameObjectBase* m_object;
    float m_savedRate;
};

}  // namespace net
