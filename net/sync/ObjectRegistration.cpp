/*
 * Gives scene objects their identity on the network and carries their events and damage between
 * peers. Registration attaches a record with a unique key, sets the control bits and queues a
 * description with the game session; the numeric object key used by events may be in the record
 * only later. KeyedEventQueue holds events back until such keys exist. BeforeObjectMessage may
 * register an object or rewrite its message's code and payload, and AfterObjectMessage must follow
 * the handling to release what was held meanwhile. The record and networkFlags are the state these
 * paths share.
 */
#include "net/sync/ObjectRegistration.h"

#include <algorithm>

#include "animation_physics/physics/DamageInfo.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/ObjectGenerator.h"
#include "game/soldiers/SoldierBase.h"
#include "net/session/Clock.h"
#include "net/session/GameSession.h"
#include "net/session/TimeoutTimer.h"
#include "net/sync/DamageInfoBatch.h"
#include "net/sync/GameEvents.h"
#include "net/sync/Network.h"

namespace net {

GameSession* GetFacadeGame() {
    Network* network = Network::GetInstance();
    if (!network) return nullptr;
    const Network::GameSession game = network->AcquireGameSession();
    // The session handle taken here is released on return, so the caller gets a plain pointer
    // without ownership.
    return game.IsValid() ? dynamic_cast<GameSession*>(game.Get()) : nullptr;
}

// A null object casts to null, which lets callers pass the result of a failed lock without testing
// it first.
NetworkObject* AsNetworkObject(xgs::game::SceneObject* object) { return dynamic_cast<NetworkObject*>(object); }

NetworkObject* RegisterObject(GameSession* game, xgs::game::SceneObject& object, const UniqueKey& key, bool remote) {
    NetworkObject* network = AsNetworkObject(&object);
    if (!network) return nullptr;
    // The record must be attached before the post, because RegisterSyncObject copies its key to
    // the object's parts. A non-null result doesn't prove a post: without a game session only the
    // record is attached.
    AttachNetworkInfo(*network, key);
    PostSyncObject(game, object, remote);
    return network;
}

void PostSyncObject(GameSession* game, xgs::game::SceneObject& object, bool remote) {
    if (!game) return;
    const SyncObjectDescPtr desc = SyncObjectDesc::Build(tpk::ut::WeakPtr<xgs::game::SceneObject>(object.LockSelf()));
    RegisterSyncObject(game, desc, remote, true);
}

namespace {

// Clears both control bits before setting one, so an object that changes sides never keeps the old
// direction as well; its other flags stay. An object without a record still gets its control bits.
void MarkControl(NetworkObject& network, bool remote, bool madeAtRunTime) {
    network.networkFlags = (network.networkFlags & ~(NetworkObject::kReceive | NetworkObject::kSend)) |
                           (remote ? NetworkObject::kReceive : NetworkObject::kSend);
    if (NetworkInfo* record = network.GetInfo()) {
        record->flags = madeAtRunTime ? (record->flags | NetworkInfo::kMadeAtRunTime)
                                      : (record->flags & ~NetworkInfo::kMadeAtRunTime);
    }
}

}  // namespace

void RegisterSyncObject(GameSession* game, const SyncObjectDescPtr& desc, bool remote, bool madeAtRunTime) {
    if (!game || !desc) return;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> live = desc->Lock();
    if (live && desc->network) {
        MarkControl(*desc->network, remote, madeAtRunTime);
        const NetworkInfo* record = desc->network->GetInfo();
        // A part's number comes from its index and not from a count of live parts. If part 0 is
        // gone, part 1 still gets n = 2, so a missing part doesn't shift the keys of those behind
        // it.
        for (size_t i = 0; i < desc->children.size(); ++i) {
            const SyncObjectDescPtr& part = desc->children[i];
            const tpk::ut::SmartPtr<xgs::game::SceneObject> partLive = part ? part->Lock() : tpk::ut::SmartPtr<xgs::game::SceneObject>();
            if (!partLive || !part->network) continue;
            UniqueKey partKey = record ? record->key : UniqueKey{};
            partKey.n = static_cast<int32_t>(i) + 1;
            AttachNetworkInfo(*part->network, partKey);
            MarkControl(*part->network, remote, madeAtRunTime);
        }
    }
    // The description is queued even when its object is gone or has no network part; only the
    // marking above is skipped then.
    game->GetSyncObjects().QueuePost(desc);
}

void RegisterMapObject(GameSession* game, const SyncObjectDescPtr& desc, bool host) {
    if (!desc) return;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> live = desc->Lock();
    if (!live || !desc->network) return;
    // Attached here and not in RegisterSyncObject, which expects the record to exist and returns
    // early without a game session. The host then sends for the object (remote is false) and a
    // guest receives.
    AttachNetworkInfo(*desc->network, UniqueKey{kKeyMapObject, 0, 0, 0, 0});
    RegisterSyncObject(game, desc, !host, false);
}

int32_t GetObjectKey(GameSession* game, const xgs::game::SceneObject* object) {
    if (!game || !object) return -1;
    return game->GetObjectKey(tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf()), true);
}

tpk::ut::WeakPtr<xgs::game::SceneObject> FindObjectByKey(GameSession* game, int32_t key) {
    if (!game) return {};
    return game->FindObjectByKey(key);
}

void SetSyncPeriod(NetworkObject& object, int32_t period) {
    NetworkInfo* record = object.GetInfo();
    if (!record) return;
    // A period of 0 or less becomes 1. With a period of 4, a running countdown of 10 drops to 4
    // and takes effect at once, while one of 2 runs on unchanged.
    record->resetLevel = period < 1 ? 1 : period;
    if (record->level > record->resetLevel) record->level = record->resetLevel;
}

bool SendObjectEvent(GameSession* game, NetworkObject& object, const tpk::SerialStream& payload, int16_t kind,
                     bool unreliable) {
    const NetworkInfo* record = object.GetInfo();
    if (!record) return false;
    int32_t key = -1;
    // Each round reads the key first and flushes the queued requests only if it is still -1, so an
    // object that has its key costs no flush.
    for (int32_t attempt = 0; attempt < kEventKeyTries; ++attempt) {
        key = record->objectKey;
        if (key != -1) break;
        if (game) game->FlushSyncObjectRequests();
    }
    // The last round ends with a flush, so the key is read once more to use what that flush
    // brought.
    if (key == -1) key = record->objectKey;
    if (key == -1 || !game) return false;
    tpk::SerialStream stream;
    stream.Reserve(96);
    // The key must lead the payload: ReadObjectKeyTarget takes it off the stream before anything
    // else is read.
    if (!stream.WriteInt(key) || !stream.Append(payload)) return false;
    return SendEvent(game->GetWeakHandle(), {}, kind, stream.Data(), stream.Size(), unreliable);
}

namespace {

// The sender's unique key as a trace line names it ("gone" without it).
std::string SenderText(xgs::game::SceneObject* sender) {
    const NetworkObject* network = AsNetworkObject(sender);
    const NetworkInfo* record = network ? network->GetInfo() : nullptr;
    return record ? record->key.ToString() : std::string("gone");
}

}  // namespace

bool KeyedEventQueue::IsWaiting(const xgs::game::SceneObject& sender) const {
    for (const Waiting& waiting : m_events) {
        // An expired sender locks to null and so never matches a live one, even if a new object
        // has taken its old address.
        if (waiting.sender.Lock().Get() == &sender) return true;
    }
    return false;
}

bool KeyedEventQueue::Push(Waiting waiting) {
    // A full queue refuses the new event and keeps those already waiting: with 32 in it, the 33rd
    // is dropped.
    if (m_events.size() >= kMaxEvents) {
        tpk::DebugPrint("KeyedEventQueue : %d events wait for keys already, an event dropped\n",
                        static_cast<int32_t>(kMaxEvents));
        return false;
    }
    // The waiting time starts here, when the event is queued, and isn't renewed by later attempts.
    waiting.since = GetClock().Counter();
    m_events.push_back(std::move(waiting));
    return true;
}

// Makes one attempt and leaves the queue untouched; Offer and Update decide from the result
// whether the event is kept. The game must not be null, which Send, SendGameEvent and Update check
// beforehand.
int32_t KeyedEventQueue::TrySend(GameSession* game, Waiting& waiting) {
    const tpk::ut::SmartPtr<xgs::game::SceneObject> sender = waiting.sender.Lock();
    const tpk::ut::SmartPtr<xgs::game::SceneObject> named = waiting.named.Lock();
    NetworkObject* network = AsNetworkObject(sender.Get());
    if (!network || (waiting.namesObject && !named)) return kGone;
    const bool objectEvent = waiting.kind == kEventSceneObject;
    // A game event carries no sender key: only the named object's counts.
    const int32_t senderKey = objectEvent ? GetObjectKey(game, sender.Get()) : 0;
    // Only a registered object gets a key: one that is no networked object
    // here is named as none at once instead of holding its sender's events.
    const NetworkObject* namedNetwork = waiting.namesObject ? AsNetworkObject(named.Get()) : nullptr;
    const bool keyed = namedNetwork && namedNetwork->GetInfo();
    const int32_t namedKey = keyed ? GetObjectKey(game, named.Get()) : -1;
    // Zero means try again later. A game event has senderKey 0 and so can wait only for the named
    // object's key.
    if (senderKey == -1 || (keyed && namedKey == -1)) return 0;
    tpk::SerialStream payload;
    // The writer runs only now, with the keys known, so what it reads from its captured objects is
    // their state at sending and not at queueing.
    waiting.write(payload, namedKey);
    const bool sent = objectEvent ? SendObjectEvent(game, *network, payload, kEventSceneObject, waiting.unreliable)
                                  : SendEvent(game->GetWeakHandle(), {}, waiting.kind, payload.Data(), payload.Size(),
                                              waiting.unreliable);
    return sent ? 1 : kSendFailed;
}

bool KeyedEventQueue::Offer(GameSession* game, Waiting waiting) {
    const tpk::ut::SmartPtr<xgs::game::SceneObject> sender = waiting.sender.Lock();
    // With an earlier event of this sender still queued, sending now would overtake it, so the new
    // one goes to the back even if its keys are ready.
    if (sender && !IsWaiting(*sender)) {
        const int32_t sent = TrySend(game, waiting);
        // A failed send or a vanished object ends here with false; only a result of 0 is worth
        // queueing.
        if (sent != 0) return sent > 0;
    }
    return Push(std::move(waiting));
}

bool KeyedEventQueue::Send(GameSession* game, xgs::game::SceneObject& sender, xgs::game::SceneObject* named,
                           Writer write, bool unreliable) {
    if (!game || !AsNetworkObject(&sender) || !write) return false;
    Waiting waiting;
    waiting.sender = tpk::ut::WeakPtr<xgs::game::SceneObject>(sender.LockSelf());
    // Kept apart from the handle, because an empty handle alone can't tell an event that names
    // nothing from one whose named object has died. TrySend drops only the second.
    waiting.namesObject = named != nullptr;
    if (named) waiting.named = tpk::ut::WeakPtr<xgs::game::SceneObject>(named->LockSelf());
    waiting.kind = kEventSceneObject;
    waiting.write = std::move(write);
    waiting.unreliable = unreliable;
    return Offer(game, std::move(waiting));
}

bool KeyedEventQueue::SendGameEvent(GameSession* game, int16_t kind, xgs::game::SceneObject& named, Writer write,
                                    bool unreliable) {
    // The scene object kind is refused because TrySend uses it as the mark for events that carry a
    // sender key in front, which a game event must not have.
    if (!game || !AsNetworkObject(&named) || !write || kind == kEventSceneObject) return false;
    Waiting waiting;
    waiting.sender = tpk::ut::WeakPtr<xgs::game::SceneObject>(named.LockSelf());
    // The named object doubles as the sender, so IsWaiting and the order in Update apply to it,
    // and its game events share one line with its own object events.
    waiting.named = waiting.sender;
    waiting.namesObject = true;
    waiting.kind = kind;
    waiting.write = std::move(write);
    waiting.unreliable = unreliable;
    return Offer(game, std::move(waiting));
}

bool KeyedEventQueue::JoinIfWaiting(xgs::game::SceneObject& sender, const tpk::SerialStream& payload, bool unreliable) {
    if (m_events.empty() || !IsWaiting(sender)) return false;
    Waiting waiting;
    waiting.sender = tpk::ut::WeakPtr<xgs::game::SceneObject>(sender.LockSelf());
    waiting.kind = kEventSceneObject;
    // The bytes are copied into the writer because the event goes out in a later Update, when the
    // caller's stream may no longer exist. The payload is already complete, so the named key is
    // ignored.
    waiting.write = [bytes = tpk::SerialStream(payload)](tpk::SerialStream& out, int32_t) { out.Append(bytes); };
    waiting.unreliable = unreliable;
    Push(std::move(waiting));
    // True means the caller must not send the event itself, even if Push found the queue full and
    // dropped it.
    return true;
}

void KeyedEventQueue::Update(GameSession* game) {
    if (!game) {
        m_events.clear();
        return;
    }
    // Senders whose first waiting event is still waiting: their later ones wait too.
    std::vector<const xgs::game::SceneObject*> held;
    for (auto it = m_events.begin(); it != m_events.end();) {
        const tpk::ut::SmartPtr<xgs::game::SceneObject> sender = it->sender.Lock();
        // Held senders are compared by address, which is sound because an expired one locks to
        // null and is never looked up.
        const bool behind = sender && std::find(held.begin(), held.end(), sender.Get()) != held.end();
        const int32_t sent = behind ? 0 : TrySend(game, *it);
        // An event is kept up to and including 10000 ms and dropped from 10001 on. The limit also
        // applies to events stuck behind another one.
        if (sent == 0 && TimeoutTimer::ElapsedMsSince(it->since) <= kWaitMs) {
            // The sender is alive here, since TrySend reports a gone one as kGone and not as 0.
            // Only a kept event holds its sender: once the first is sent or dropped, the next may
            // go in this same pass.
            held.push_back(sender.Get());
            ++it;
            continue;
        }
        if (sent > 0) {
            tpk::DebugPrint("KeyedEventQueue : an event of %s went after %d ms waiting for keys\n",
                            SenderText(sender.Get()).c_str(), TimeoutTimer::ElapsedMsSince(it->since));
        } else if (sent == kGone) {
            tpk::DebugPrint("KeyedEventQueue : an event of %s dropped (its sender or the object it names is gone)\n",
                            SenderText(sender.Get()).c_str());
        } else if (sent == kSendFailed) {
            tpk::DebugPrint("KeyedEventQueue : an event of %s dropped (its send failed)\n",
                            SenderText(sender.Get()).c_str());
        } else if (sent == 0) {
            tpk::DebugPrint("KeyedEventQueue : an event of %s dropped after %d ms without the keys it needs\n",
                            SenderText(sender.Get()).c_str(), kWaitMs);
        }
        // Erasing keeps the order of the rest and returns the next event, so the loop must not
        // step forward itself.
        it = m_events.erase(it);
    }
}

bool ReadObjectKeyTarget(GameSession* game, tpk::ut::WeakPtr<xgs::game::SceneObject>& out, tpk::SerialStream& stream) {
    // Cleared first so that a true result without an object leaves an empty handle and not the
    // caller's old one. The stream isn't rewound on false, so the key has been consumed by then.
    out = {};
    if (!game) return true;
    const int32_t key = static_cast<int32_t>(stream.ReadInt());
    // A key cut short names nothing; the event is dropped as handled.
    if (stream.IsFailed()) return true;
    out = game->FindObjectByKey(key);
    if (out.Lock()) return true;
    return game->GetSyncObjects().IsObjectGone(key);
}

OnDamageState::OnDamageState(GameObjectBase& object, float rate, uint8_t guard)
    : m_object(&object), m_savedRate(object.damageTakenMultiplier) {
    object.damageTakenMultiplier = rate;
    // The rate already holds the guard's factor: the soldier's own guard
    // must not scale the damage a second time.
    if (auto* soldier = dynamic_cast<SoldierBase*>(&object)) {
        soldier->guarding = guard != 0;
        soldier->savedDamageMultiplier = 1.0f;
    }
}

OnDamageState::~OnDamageState() { m_object->damageTakenMultiplier = m_savedRate; }

// The order of writes is the wire format: ReadGeneratorEvent takes the fields up to the generator
// index and ApplyGeneratorEvent the rest, so a change here needs the same change there. Each write
// stands before "&& ok" and is therefore still made after an earlier one failed; the failure shows
// in the result.
bool WriteGeneratorEvent(GameSession* game, const SpawnerObject::Announcement& announcement, tpk::SerialStream& stream) {
    if (!announcement.record) return false;
    const SpawnerObject::InitParam& record = *announcement.record;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> generator = record.owner.Lock();
    // A generator without a key is named -1 all the same.
    bool ok = WriteObjectKey(GetObjectKey(game, generator.Get()), stream);
    ok = stream.WriteFloat32(record.level) && ok;
    ok = stream.WriteInt8(record.encounter ? 1 : 0) && ok;
    ok = stream.WriteString(record.objectFile) && ok;
    ok = stream.WriteInt8(static_cast<int8_t>(record.team)) && ok;
    // Team and generator index travel as signed bytes, so only values from -128 to 127 arrive
    // unchanged.
    ok = stream.WriteInt8(static_cast<int8_t>(announcement.generatorIndex)) && ok;
    ok = stream.WriteInt(announcement.slot) && ok;
    ok = stream.WriteInt(record.ownerSpawnCount) && ok;
    ok = stream.WriteFloat32(record.position.x) && ok;
    ok = stream.WriteFloat32(record.position.y) && ok;
    ok = stream.WriteFloat32(record.position.z) && ok;
    return stream.WriteFloat32(record.yaw) && ok;
}

bool ReadGeneratorEvent(GameSession* game, tpk::ut::WeakPtr<xgs::game::SceneObject>& generator, int32_t& key,
                        GeneratorSpawnRecord& record, tpk::SerialStream& stream) {
    generator = {};
    key = -1;
    if (!game) return false;
    key = static_cast<int32_t>(stream.ReadInt());
    record.level = stream.ReadFloat();
    record.encounter = stream.ReadInt() != 0;
    stream.ReadString(record.objectFile);
    record.team = static_cast<int32_t>(stream.ReadInt());
    record.childIndex = static_cast<int32_t>(stream.ReadInt());
    // One test after the reads covers them together. On false the record may be half filled and
    // must not be used; a key that finds no object is no failure here.
    if (stream.IsFailed()) return false;
    generator = game->FindObjectByKey(key);
    return true;
}

bool ApplyGeneratorEvent(GameSession* game, tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    tpk::ut::WeakPtr<xgs::game::SceneObject> found;
    GeneratorEventSpawn spawn;
    // The key is read straight into the spawn record, which later goes whole to the generator's
    // child or to SpawnWithoutOwner.
    if (!ReadGeneratorEvent(game, found, spawn.ownerKey, spawn, stream)) {
        // False has two meanings here. Without a game the event may work later, so the stream goes
        // back to its start; a broken payload would fail again on every retry and is reported as
        // handled.
        if (!game) {
            stream.Seek(start);
            return false;
        }
        tpk::DebugPrint("ApplyGeneratorEvent : broken generator event\n");
        return true;
    }
    (void)stream.ReadInt();  // the spawn number: the peer's slot, not ours
    spawn.spawnCount = static_cast<int32_t>(stream.ReadInt());
    spawn.position.x = stream.ReadFloat();
    spawn.position.y = stream.ReadFloat();
    spawn.position.z = stream.ReadFloat();
    spawn.yaw = stream.ReadFloat();
    if (stream.IsFailed()) {
        tpk::DebugPrint("ApplyGeneratorEvent : broken generator event\n");
        return true;
    }
    const tpk::ut::SmartPtr<xgs::game::SceneObject> generator = found.Lock();
    NetworkObject* network = generator ? AsNetworkObject(generator.Get()) : nullptr;
    ObjectGenerator* child = network ? network->GetChild(spawn.childIndex) : nullptr;
    // The generator exists but its child doesn't yet, so the job is kept. An unknown generator
    // doesn't wait and falls through to the spawn without an owner.
    if (generator && !child) {
        stream.Seek(start);
        return false;
    }
    tpk::DebugPrint(u"ApplyGeneratorEvent : %ls of generator %d child %d, spawn %d at %.2f %.2f %.2f%ls\n",
                    spawn.objectFile.c_str(), spawn.ownerKey, spawn.childIndex, spawn.spawnCount,
                    static_cast<double>(spawn.position.x), static_cast<double>(spawn.position.y),
                    static_cast<double>(spawn.position.z), generator ? u"" : u", no generator here");
    if (child) child->SpawnFromEvent(spawn);
    else ObjectGenerator::SpawnWithoutOwner(spawn);
    return true;
}

namespace {

// A spawner that a generator followed from another peer made was announced
// there: only the generator's own peer speaks for it.
void AnnounceSpawner(GameSession* game, GameObjectBase& object, const void* payload) {
    auto* spawner = dynamic_cast<SpawnerObject*>(&object);
    if (!spawner || !payload || !game) return;
    const auto& announcement = *static_cast<const SpawnerObject::Announcement*>(payload);
    if (!announcement.record) return;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> generator = announcement.record->owner.Lock();
    const NetworkObject* network = AsNetworkObject(generator.Get());
    if (!generator || (network && (network->networkFlags & NetworkObject::kReceive) != 0)) return;
    tpk::SerialStream stream;
    stream.Reserve(96);
    // The last argument asks for a reliable send: nothing here repeats the announcement, so a lost
    // one would leave a peer without the spawn.
    if (WriteGeneratorEvent(game, announcement, stream))
        SendEvent(game->GetWeakHandle(), {}, kEventGenerator, stream.Data(), stream.Size(), false);
}

}  // namespace

void BeforeObjectMessage(GameSession* game, bool host, GameObjectBase& object, uint32_t& code, void*& payload) {
    // This and the registration below come before the record test, because the object may have no
    // record yet; the registration is what attaches it.
    if (code == GameObjectMessage::SpawnAnnounce) AnnounceSpawner(game, object, payload);
    if (code == GameObjectMessage::SpawnRegistration && payload) {
        const auto* registration = static_cast<const SpawnRegistrationInfo*>(payload);
        const bool remote = registration->ownerRemote != 0;
        // The copy of a peer's spawn follows that peer, not a pad here.
        if (remote) object.BindController(-1);
        // The key is built from values that the spawn's owner supplies. Owner key 12, generator
        // index 1 and spawn count 3 give {3, 12, 1, 3, 0}; an owner key of -1 is stored as
        // 4294967295.
        RegisterObject(game, object,
                       UniqueKey{kKeySpawnRegistration, static_cast<uint32_t>(registration->ownerKey),
                                 static_cast<uint32_t>(registration->generatorIndex),
                                 static_cast<uint32_t>(registration->ownerSpawnCount), 0},
                       remote);
    }
    if (!object.GetInfo()) return;
    (void)game;
    // Code and payload are references, so a rewrite here changes the message the caller goes on
    // with. The switch runs once on the incoming code: a remote damage turned into Damage doesn't
    // pass AcceptDamage here.
    switch (code) {
        case GameObjectMessage::RemoteDamage: {
            auto* remote = static_cast<RemoteDamageInfo*>(payload);
            if (!remote || !remote->damage) return;
            code = GameObjectMessage::Damage;
            payload = remote->damage;
            // Held in the object itself so that the rate lasts through the handling of the
            // message; AfterObjectMessage releases it.
            object.networkState = NetworkObject::StatePtr(new OnDamageState(object, remote->rate, remote->guard));
            return;
        }
        case GameObjectMessage::NetworkGeneratorSetting:
            code = GameObjectMessage::GeneratorSetting;
            return;
        case GameObjectMessage::NetworkGeneratorTrigger:
            code = GameObjectMessage::GeneratorTrigger;
            return;
        case GameObjectMessage::Damage:
            if (payload && !AcceptDamage(host, *static_cast<DamageInfo*>(payload))) code = GameObjectMessage::RejectedDamage;
            return;
        default:
            return;
    }
}

bool AcceptDamage(bool host, DamageInfo& damage) {
    // Cleared before any test, so accepted and rejected damage both leave with bit 0 at zero: a
    // result of 5 becomes 4.
    damage.Result() &= static_cast<uint8_t>(~1u);
    if ((damage.flags & DamageFlags::Forced) != 0) return true;
    if (damage.attacker.Lock()) return true;
    // Damage nobody living dealt is the host's to apply.
    if (host) return true;
    tpk::DebugPrint("Reject DamageInfo 0x%p\n", static_cast<void*>(&damage));
    return false;
}

void AfterObjectMessage(GameSession* game, GameObjectBase& object, uint32_t code, void* payload) {
    // Released first, so the object has its own damage rate back before its state is pushed. This
    // runs for every message code, since the hook can't tell whether a state was set.
    object.networkState.Reset();
    AfterNetworkMessage(game, object, code, payload);
}

void AfterNetworkMessage(GameSession* game, NetworkObject& object, uint32_t code, void* payload) {
    // Expects the code as BeforeObjectMessage left it: a remote damage counts because it was
    // rewritten to Damage, a rejected one doesn't.
    if (code != GameObjectMessage::Damage || !payload) return;
    const auto* damage = static_cast<const DamageInfo*>(payload);
    NetworkInfo* record = object.GetInfo();
    if ((damage->flags & DamageFlags::Forced) != 0 || !record) return;
    // Done before the game test, so the countdown is lowered even without a session.
    record->Consume(kDamageConsume);
    if (!game) return;
    // Flushes the queued requests so that the object has a chance of a key before the damage goes
    // to the batch.
    if (record->objectKey == -1) game->FlushSyncObjectRequests();
    // A hit that killed or broke the object tells the peers.
    auto* batch = dynamic_cast<DamageInfoBatch*>(game->GetDamageTable().Get());
    // A cast across to the scene object side of the same object; it gives null when the network
    // object is no scene object, and the batch is then left alone.
    auto* target = dynamic_cast<xgs::game::SceneObject*>(&object);
    if (batch && target) batch->Add(game, *target, *damage);
}

}  // namespace net
