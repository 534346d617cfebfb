/*
 * Keeps the scene objects a session shares and moves their states between machines. One side gives
 * each posted object a short object key and sends it paired with the object's UniqueKey; the other
 * holds the pair until it has the same object, then binds the two. States travel under the short
 * key: ReceiveObjectStates stores them in a holder per object, and Update later applies them and
 * sends this machine's own within a byte budget. Posts and deletes wait in queues until
 * FlushRequests.
 */
#include "net/session/SyncObjectTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "net/session/SessionController.h"
#include "net/session/Transmit.h"

namespace net {

namespace {

// a takes the high half and so outweighs kind when keys are compared: kind 5, a 1 sorts before
// kind 0, a 2.
uint64_t Low64(const UniqueKey& k) { return static_cast<uint64_t>(k.kind) | static_cast<uint64_t>(k.a) << 32; }
uint64_t High64(const UniqueKey& k) { return static_cast<uint64_t>(k.b) | static_cast<uint64_t>(k.c) << 32; }

const char* ClassName(const xgs::game::SceneObject* object) { return object ? typeid(*object).name() : "?"; }

NetworkInfo* RecordOf(NetworkObject* network) { return network ? network->GetInfo() : nullptr; }

// Reads the 13-bit signed length of a block head at the cursor.
int32_t BlockLength(const uint8_t* head) {
    // The head's low five bits are the upper part of the length. Low bits 0x01 and second byte
    // 0x2C give 0x12C, 300; all 13 bits set give 0x1FFF - 0x2000, -1. Callers make sure both bytes
    // exist.
    const int32_t raw = ((head[0] & 0x1F) << 8) | head[1];
    return raw & 0x1000 ? raw - 0x2000 : raw;
}

}  // namespace

bool UniqueKeyLess::operator()(const UniqueKey& x, const UniqueKey& y) const {
    if (Low64(x) != Low64(y)) return Low64(x) < Low64(y);
    if (High64(x) != High64(y)) return High64(x) < High64(y);
    return x.n < y.n;
}

// ---- Descriptions and holders ------------------------------------------------------

SyncObjectDescPtr SyncObjectDesc::Build(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, int32_t depth) {
    const tpk::ut::SmartPtr<xgs::game::SceneObject> live = object.Lock();
    SyncObjectDescPtr desc(new SyncObjectDesc);
    desc->object = live.Get();
    desc->handle = object;
    desc->network = dynamic_cast<NetworkObject*>(live.Get());
    // An object that is no NetworkObject becomes a leaf. The depth limit also ends the recursion
    // should sub-objects refer back to one another.
    if (!desc->network || depth >= kMaxDepth) return desc;
    const int32_t count = desc->network->GetSubObjectCount();
    for (int32_t i = 0; i < count; ++i) {
        const tpk::ut::WeakPtr<xgs::game::SceneObject> child = desc->network->GetSubObject(i);
        if (child.Lock()) desc->children.push_back(Build(child, depth + 1));
    }
    return desc;
}

// The weak handle is checked first, since network is a raw pointer into an object that the
// description does not keep alive.
NetworkInfo* SyncObjectDesc::LiveRecord() const {
    if (handle.Expired()) return nullptr;
    return RecordOf(network);
}

ObjectHolder::ObjectHolder(SyncObjectDescPtr desc) : m_slots(1), m_desc(std::move(desc)) {}

// Keeps at most one waiting state per sender: a newer one replaces a state Apply has not taken
// yet, and a late older one is refused. The sequence outlives Apply, so old states are refused
// afterwards too.
bool ObjectHolder::Store(const UserAddress& sender, uint16_t sequence, tpk::ut::SmartPtr<tpk::SerialStream> state) {
    const int32_t slot = sender.slot;
    // Addresses come from this machine's member list: a slot past it is no
    // member of ours.
    if (slot < 0 || slot >= Users::kSlotCount) return false;
    if (static_cast<size_t>(slot) >= m_slots.size()) m_slots.resize(static_cast<size_t>(slot) + 1);
    Slot& entry = m_slots[static_cast<size_t>(slot)];
    // A sender's first state counts whatever its number (its counter starts
    // at 0, which is no newer than an empty slot's).
    if (entry.seen && !IsNewer(sequence, entry.sequence)) return false;
    entry.seen = true;
    entry.sequence = sequence;
    tpk::th::ScopedLeave guard(m_lock);
    entry.state = std::move(state);
    return true;
}

bool ObjectHolder::HasState(size_t slot) {
    tpk::th::ScopedLeave guard(m_lock);
    return slot < m_slots.size() && static_cast<bool>(m_slots[slot].state);
}

// Returns how many states reached the object. When the object is gone or not receiving, it returns
// before touching the slots, and waiting states stay there.
int32_t ObjectHolder::Apply() {
    const tpk::ut::SmartPtr<xgs::game::SceneObject> live = m_desc ? m_desc->Lock() : tpk::ut::SmartPtr<xgs::game::SceneObject>();
    NetworkObject* network = live ? m_desc->network : nullptr;
    // Only the copy of an object another machine controls takes its states.
    if (!network || !network->IsControllable() || (network->networkFlags & NetworkObject::kReceive) == 0) return 0;
    int32_t applied = 0;
    for (Slot& slot : m_slots) {
        tpk::ut::SmartPtr<tpk::SerialStream> state;
        {
            // The state is taken out under the lock, so it is applied once, but read after the
            // release, so the lock is not held through the object's own code.
            tpk::th::ScopedLeave guard(m_lock);
            state = std::move(slot.state);
            slot.state.Reset();
        }
        if (!state) continue;
        if (!IsFiniteState(*state)) {
            tpk::DebugPrint("ObjectHolder : state with a non-finite value dropped (%s)\n", ClassName(live.Get()));
            continue;
        }
        state->Seek(0);
        network->OnSyncReceived();
        network->DeserializeState(*state);
        ++applied;
    }
    return applied;
}

// False for a state whose items do not fit together as well as for one with an infinite or NaN
// float, so Apply drops both.
bool IsFiniteState(const tpk::SerialStream& state) {
    bool finite = true;
    return WalkSerialItems(state, finite) && finite;
}

// Steps from item head to item head without moving the stream's cursor. The return value tells
// whether the items fill the stream exactly. finite is only and-ed, so the caller must set it to
// true first; after a non-finite value the walk goes on to check the remaining layout.
bool WalkSerialItems(const tpk::SerialStream& state, bool& finite) {
    const uint8_t* bytes = state.Data();
    const uint64_t size = state.Size();
    uint64_t at = 0;
    auto finiteAt = [&](uint64_t offset) {
        float value;
        std::memcpy(&value, bytes + offset, 4);
        return std::isfinite(value);
    };
    while (at < size) {
        const uint8_t head = bytes[at];
        uint64_t length = 1;
        // The top three bits select the item, and lengths include the head byte. A 5-byte float
        // followed by a 2-byte integer ends at 7, so the same items in a stream of 6 bytes fail.
        switch (head >> 5) {
            case tpk::kSerialTagInt5: break;
            case tpk::kSerialTagInt13: length = 2; break;
            case tpk::kSerialTagInt21: length = 3; break;
            case tpk::kSerialTagInt32: length = 5; break;
            case tpk::kSerialTagInt64: length = 9; break;
            case tpk::kSerialTagBlock: {
                if (at + 2 > size) return false;
                const int32_t block = BlockLength(bytes + at);
                if (block < 0) return false;
                length = 2 + static_cast<uint64_t>(block);
                break;
            }
            case tpk::kSerialTagFloat:
                if ((head & 0x1F) == 0) {
                    if (at + 5 > size) return false;
                    finite = finite && finiteAt(at + 1);
                    length = 5;
                } else if ((head & 0x1F) == 2) {
                    // A half's exponent cannot encode a non-finite number.
                    length = 3;
                }
                break;
            default:  // packed vector: head, size byte, length float, direction word
                if (at + 10 > size) return false;
                finite = finite && finiteAt(at + 2);
                length = 10;
                break;
        }
        // Catches the items whose lengths were not tested above; without it a cut last item would
        // count as whole.
        if (at + length > size) return false;
        at += length;
    }
    return true;
}

// ---- Posting and keys -----------------------------------------------------------------

void SyncObjectTable::QueuePost(const SyncObjectDescPtr& desc) {
    if (!desc) return;
    tpk::th::ScopedLeave guard(m_lock);
    m_queuedPosts.push_back(desc);
}

void SyncObjectTable::FlushRequests(bool host) {
    if (!m_queuedPosts.empty()) {
        tpk::th::ScopedLeave guard(m_lock);
        // The queue is moved out first: PostObject calls OnSyncRegistered, and a QueuePost made
        // there would otherwise grow the vector being walked. PostObject also takes m_lock again
        // while it is held here, so the lock must be re-entrant.
        std::vector<SyncObjectDescPtr> posts = std::move(m_queuedPosts);
        m_queuedPosts.clear();
        for (const SyncObjectDescPtr& desc : posts) PostObject(desc, host);
    }
    if (!m_queuedDeletes.empty()) {
        tpk::th::ScopedLeave guard(m_lock);
        // Update queued these when it found their objects gone. Their entries in m_keyBindings
        // stay: a bound key without an object is how IsObjectGone recognizes a deleted one. A key
        // queued twice does no harm, as erasing an absent key does nothing.
        for (const UniqueKey& key : m_queuedDeletes) {
            m_holders.erase(key);
            m_objects.erase(key);
            tpk::DebugPrint("delete sync object %s\n", key.ToString().c_str());
        }
        m_queuedDeletes.clear();
    }
}

// The object and its live children get consecutive keys, the object first: from a counter of 100
// the object gets 101 and two children 102 and 103. Only the object's own key is queued for
// sending, because BindReceivedKeys derives the children's by the same count. A change of order
// here needs the same change there.
void SyncObjectTable::PostObject(const SyncObjectDescPtr& desc, bool assignKeys) {
    tpk::th::ScopedLeave guard(m_lock);
    NetworkInfo* record = desc ? desc->LiveRecord() : nullptr;
    if (!record) return;
    RegisterObject(desc, *record);
    if (assignKeys) record->objectKey = ++m_keyCounter;
    for (const SyncObjectDescPtr& child : desc->children) {
        NetworkInfo* childRecord = child ? child->LiveRecord() : nullptr;
        if (!childRecord) continue;
        if (assignKeys) {
            childRecord->objectKey = ++m_keyCounter;
            m_keyBindings.emplace(childRecord->objectKey, childRecord->key);
        }
        RegisterObject(child, *childRecord);
    }
    if (assignKeys) {
        tpk::DebugPrint("post sync object1 %s:%s:%s\n", ClassName(desc->object),
                        FormatObjectKey(record->objectKey).c_str(), record->key.ToString().c_str());
        m_keyBindings.emplace(record->objectKey, record->key);
    }
    m_newKeys.push_back(record->key);
}

// Only objects made at run time get a holder, and without one an object neither sends nor takes
// states, since Update and ReceiveObjectStates both go through m_holders. Posting such an object
// again replaces its holder, so waiting states and remembered sequences start over.
void SyncObjectTable::RegisterObject(const SyncObjectDescPtr& desc, NetworkInfo& record) {
    if (record.IsMadeAtRunTime()) m_holders[record.key] = ObjectHolderPtr(new ObjectHolder(desc));
    m_objects[record.key] = desc;
    if (const auto live = desc->Lock()) {
        if (desc->network) desc->network->OnSyncRegistered();
    }
}

// Null both for an unknown key and for an object that has died but is not yet erased. desc, if
// given, gets a plain pointer owned by m_objects, good only while that entry stands.
NetworkInfo* SyncObjectTable::LiveRecordOf(const UniqueKey& key, const SyncObjectDesc** desc) const {
    const auto found = m_objects.find(key);
    NetworkInfo* record = found != m_objects.end() ? found->second->LiveRecord() : nullptr;
    if (desc) *desc = record ? found->second.Get() : nullptr;
    return record;
}

// Past kMaxRepeatedKeys the oldest entry goes and loses its remaining repeats.
void SyncObjectTable::QueueRepeats(const UniqueKey& key) {
    m_repeatedKeys.push_back({key, m_exchangeRun, 0});
    if (m_repeatedKeys.size() > kMaxRepeatedKeys) m_repeatedKeys.pop_front();
}

void SyncObjectTable::SendNewKeys(TransmitBuffer& buffer) {
    tpk::th::ScopedLeave guard(m_lock);
    int32_t messages = 0;
    auto it = m_newKeys.begin();
    while (it != m_newKeys.end()) {
        NetworkInfo* record = LiveRecordOf(*it);
        if (record) {
            WriteUniqueKey(*it, buffer.Stream());
            WriteObjectKey(record->objectKey, buffer.Stream());
            m_keyBindings.emplace(record->objectKey, *it);
            // Update takes this sum into its budget; the repeats in SendRepeatedKeys are not added
            // to it.
            m_keyBytes += kKeyPairBytes;
            // The pair that completes the second message stays at the front:
            // it is sent again by the next run (the receiver keeps its first
            // copy), and its repeats are counted from that run, once.
            if (buffer.Send(false) && ++messages == kMaxKeyMessages) break;
            QueueRepeats(*it);
        }
        ++it;
    }
    // After a break, it still points at the last pair written, so that pair is kept; otherwise the
    // queue is emptied.
    m_newKeys.erase(m_newKeys.begin(), it);
}

void SyncObjectTable::SendRepeatedKeys(TransmitBuffer& buffer) {
    tpk::th::ScopedLeave guard(m_lock);
    ++m_exchangeRun;
    // Due pairs, those with the fewest repeats first (oldest first among
    // equals): after a burst (a mission start posts every map object) the
    // newest pairs' first repeat, the one that covers a single lost message,
    // goes before the late repeats of older pairs; those wait for a run
    // with room.
    std::vector<size_t> due;
    for (size_t i = 0; i < m_repeatedKeys.size(); ++i) {
        const RepeatedKey& repeat = m_repeatedKeys[i];
        // The age counts runs since the pair was queued for repeats: firstRun 10 in run 14 gives
        // 4, compared with the entry for the pair's next repeat. Unsigned subtraction keeps this
        // right when the counter wraps.
        if (m_exchangeRun - repeat.firstRun >= static_cast<uint32_t>(kKeyRepeatRuns[repeat.next])) due.push_back(i);
    }
    std::stable_sort(due.begin(), due.end(),
                     [this](size_t l, size_t r) { return m_repeatedKeys[l].next < m_repeatedKeys[r].next; });
    std::vector<bool> done(m_repeatedKeys.size(), false);
    int32_t messages = 0;
    for (size_t i : due) {
        // Pairs left over at the message limit keep their next and firstRun, so they are due again
        // in the following run.
        if (messages >= kMaxKeyMessages) break;
        RepeatedKey& repeat = m_repeatedKeys[i];
        NetworkInfo* record = LiveRecordOf(repeat.key);
        // A pair whose object is gone is dropped from the repeats.
        if (!record) {
            done[i] = true;
            continue;
        }
        WriteUniqueKey(repeat.key, buffer.Stream());
        WriteObjectKey(record->objectKey, buffer.Stream());
        done[i] = ++repeat.next == kKeyRepeats;
        if (buffer.Send(false)) ++messages;
    }
    // Closes the gaps in order, since the stable sort above relies on older pairs standing first.
    // With the second of three done, the first and third end up at 0 and 1.
    size_t kept = 0;
    for (size_t i = 0; i < m_repeatedKeys.size(); ++i) {
        if (!done[i]) m_repeatedKeys[kept++] = m_repeatedKeys[i];
    }
    m_repeatedKeys.resize(kept);
}

// Pairs are only put aside here, because the object may not exist on this machine yet;
// BindReceivedKeys joins them later.
void SyncObjectTable::ReceiveKeys(tpk::SerialStream& stream) {
    tpk::th::ScopedLeave guard(m_lock);
    while (stream.Cursor() < stream.Size() && !stream.IsFailed()) {
        UniqueKey key;
        key.kind = static_cast<uint32_t>(stream.ReadInt());
        key.a = static_cast<uint32_t>(stream.ReadInt());
        key.b = static_cast<uint32_t>(stream.ReadInt());
        key.c = static_cast<uint32_t>(stream.ReadInt());
        const int32_t objectKey = static_cast<int32_t>(stream.ReadInt());
        if (stream.IsFailed()) {
            tpk::DebugPrint("SyncObjectTable : truncated key pair dropped\n");
            break;
        }
        // Repeats of a pair come after it was bound: binding again would
        // only say it again.
        if (m_keyBindings.count(objectKey) != 0) continue;
        // The limit applies to new keys only. A pair that already waits gets past it and is then
        // ignored by emplace, so the first copy wins.
        if (m_receivedKeys.size() >= kMaxReceivedKeys && m_receivedKeys.count(objectKey) == 0) {
            tpk::DebugPrint("SyncObjectTable : %d key pairs wait already, the rest dropped\n",
                            static_cast<int32_t>(kMaxReceivedKeys));
            break;
        }
        if (!m_receivedKeys.emplace(objectKey, key).second) continue;
        tpk::DebugPrint("Receive Parameter %s , UniqueKey = %s\n", FormatObjectKey(objectKey).c_str(),
                        key.ToString().c_str());
    }
}

// A pair whose object is not posted here yet, or is gone, stays and is tried again at the next
// call.
void SyncObjectTable::BindReceivedKeys() {
    tpk::th::ScopedLeave guard(m_lock);
    for (auto it = m_receivedKeys.begin(); it != m_receivedKeys.end();) {
        const SyncObjectDesc* desc = nullptr;
        NetworkInfo* record = LiveRecordOf(it->second, &desc);
        if (!record) {
            ++it;
            continue;
        }
        record->objectKey = it->first;
        // Repeats the count PostObject made on the sending side: pair 101 gives 102 and 103 to the
        // live children. Both machines must therefore have the same live children in the same
        // order, or a child's key would name different objects.
        int32_t k = it->first + 1;
        for (const SyncObjectDescPtr& child : desc->children) {
            NetworkInfo* childRecord = child ? child->LiveRecord() : nullptr;
            if (!childRecord) continue;
            childRecord->objectKey = k;
            m_keyBindings.emplace(k, childRecord->key);
            ++k;
        }
        m_keyBindings.emplace(it->first, it->second);
        tpk::DebugPrint("receive sync object1 %s:%s:%s\n", ClassName(desc->object),
                        FormatObjectKey(it->first).c_str(), it->second.ToString().c_str());
        it = m_receivedKeys.erase(it);
    }
}

// ---- Frame step ----------------------------------------------------------------------------

void SyncObjectTable::RefreshAuthority() {
    for (const auto& [key, desc] : m_objects) {
        const auto live = desc->Lock();
        NetworkObject* network = live ? desc->network : nullptr;
        if (!network) continue;
        const int32_t authority = network->Authority();
        const bool receiving = (network->networkFlags & NetworkObject::kReceive) != 0;
        const bool changed = (authority == NetworkObject::kOtherMachine && !receiving) ||
                             (authority == NetworkObject::kThisMachine && receiving);
        if (!changed || !network->IsControllable()) continue;
        if (authority == NetworkObject::kOtherMachine) {
            network->networkFlags = ((network->networkFlags | NetworkObject::kReceive) & ~NetworkObject::kSend);
        } else {
            network->networkFlags = ((network->networkFlags | NetworkObject::kSend) & ~NetworkObject::kReceive);
        }
    }
}

// Keys are bound first, so that happens even when the call returns early. The throttled return
// comes before m_keyBytes is taken, so key bytes add up for a later call. Both early returns leave
// received states waiting in their holders.
SyncObjectTable::FrameResult SyncObjectTable::Update(const Frame& frame) {
    FrameResult result;
    BindReceivedKeys();
    if (SessionResendCount() > kThrottleResends || SessionPeakSendBytes() > kThrottlePeakBytes) {
        result.throttled = true;
        return result;
    }
    int32_t keyBytes;
    {
        tpk::th::ScopedLeave guard(m_lock);
        keyBytes = m_keyBytes;
        m_keyBytes = 0;
    }
    // If the sum is 200 over kFreeBytes, the budget is kBudgetBytes - 200; if it is 50 over
    // kCarryAboveBytes, 50 are charged to the next call. The carry is stored before the minimum
    // test, so a call that stops there still works it off.
    const int32_t used = frame.eventBytes + m_carriedBytes + keyBytes;
    const int32_t excess = used - kFreeBytes;
    result.budget = kBudgetBytes - (excess > 0 ? excess : 0);
    m_carriedBytes = used - kCarryAboveBytes > 0 ? used - kCarryAboveBytes : 0;
    if (result.budget < kMinBudgetBytes) return result;

    std::vector<NetworkInfo*> buckets[kBuckets];
    for (const auto& [key, holder] : m_holders) {
        const SyncObjectDescPtr& desc = holder->GetDesc();
        const auto live = desc ? desc->Lock() : tpk::ut::SmartPtr<xgs::game::SceneObject>();
        NetworkInfo* record = live ? RecordOf(desc->network) : nullptr;
        if (!record) {
            // Erasing from m_holders here would invalidate the loop's iterator, so FlushRequests
            // does it later.
            m_queuedDeletes.push_back(key);
            continue;
        }
        if (frame.newPeriod && (desc->network->networkFlags & NetworkObject::kSend) != 0) {
            // Levels out of range are clamped: -2 goes to bucket 0, kBuckets to the last one.
            // SendStates starts at bucket 0, so lower levels go first.
            const int32_t level = record->level < 0 ? 0 : (record->level >= kBuckets ? kBuckets - 1 : record->level);
            buckets[level].insert(buckets[level].begin(), record);
            ++result.bucketed;
        }
        result.applied += holder->Apply();
    }
    if (frame.newPeriod && result.bucketed > 0 && frame.statesMayBeSent)
        result.messages = SendStates(frame, buckets, result.budget);
    return result;
}

int32_t SyncObjectTable::SendStates(const Frame& frame, std::vector<NetworkInfo*> (&buckets)[kBuckets],
                                    int32_t budget) {
    tpk::ut::SmartPtr<Transmit> channel = frame.channel ? frame.channel() : tpk::ut::SmartPtr<Transmit>();
    TransmitBuffer buffer(channel, kStateKind, static_cast<uint64_t>(budget), true);
    if (!channel) return 0;
    int32_t messages = 0;
    tpk::SerialStream& stream = buffer.Stream();
    // Each message starts with the counter, which the receiver reads as the sequence number; that
    // is why it is written again after a completed message.
    stream.WriteInt(m_objectStateCounter);
    for (auto& bucket : buckets) {
        for (NetworkInfo* record : bucket) {
            NetworkObject* owner = record->owner;
            if (!owner || !owner->IsControllable()) continue;
            // Once a message has gone out, the remaining records are not serialized; they get
            // Consume(1) in place of the reset to resetLevel.
            if (messages > 0) {
                record->Consume(1);
                continue;
            }
            // Serialized apart from the message, so a failed, empty or oversized state leaves no
            // partial entry in it.
            tpk::SerialStream state;
            state.Reserve(kStateReserveBytes);
            if (owner->SerializeState(state) && state.Size() > 0) {
                if (state.Size() > static_cast<uint64_t>(kMaxStateBytes)) {
                    tpk::DebugPrint("SyncObjectTable : state of %d bytes of object %s not sent\n",
                                    static_cast<int32_t>(state.Size()), FormatObjectKey(record->objectKey).c_str());
                } else {
                    WriteObjectKey(record->objectKey, stream);
                    stream.WriteBytes(state.Data(), state.Size());
                    if (buffer.Send(false)) {
                        ++messages;
                        stream.WriteInt(m_objectStateCounter);
                    }
                }
            }
            // Also done when nothing was written, so an object without a sendable state does not
            // hold on to its place in the order.
            record->level = record->resetLevel;
        }
    }
    ++m_objectStateCounter;
    buffer.Flush();
    // A copy plays each state as soon as it comes: what the message waited
    // on its way, the copy shows its owner late.
    channel->Flush();
    // The added one stands for the part flushed at the end.
    return messages + 1;
}

void SyncObjectTable::ReceiveObjectStates(const UserAddress& sender, const uint8_t* payload, uint32_t length) {
    tpk::SerialStream message(payload, length);
    const uint16_t sequence = static_cast<uint16_t>(message.ReadInt());
    while (!message.IsFailed() && message.Cursor() < message.Size()) {
        const int32_t key = static_cast<int32_t>(message.ReadInt());
        const uint64_t at = message.Cursor();
        if (message.IsFailed() || at + 2 > message.Size()) break;
        const uint8_t* head = message.Data() + at;
        const int32_t block = BlockLength(head);
        // A block that cannot be in this message ends it: nothing after a
        // broken length can be read safely.
        if (block < 0 || at + 2 + static_cast<uint64_t>(block) > message.Size()) {
            tpk::DebugPrint("SyncObjectTable : object states from member %u end at a broken block\n", sender.id);
            break;
        }
        // Moving on before the checks below lets a skipped state cost only itself: a block of 100
        // bytes puts the next key at at + 102.
        message.Seek(at + 2 + static_cast<uint64_t>(block));
        if (block > kMaxStateBytes || block == 0) continue;
        const auto object = FindObjectByKey(key).Lock();
        NetworkObject* network = dynamic_cast<NetworkObject*>(object.Get());
        NetworkInfo* record = RecordOf(network);
        // Drops states whose key is not bound here yet, whose object is gone, or whose object this
        // machine does not receive.
        if (!record || (network->networkFlags & NetworkObject::kReceive) == 0) continue;
        const ObjectHolderPtr holder = FindObjectHolder(record->key);
        if (!holder) continue;
        holder->Store(sender, sequence, tpk::ut::SmartPtr<tpk::SerialStream>(new tpk::SerialStream(head + 2, static_cast<size_t>(block))));
    }
}

// ---- Lookups ----------------------------------------------------------------------------------

tpk::ut::WeakPtr<xgs::game::SceneObject> SyncObjectTable::FindObjectByKey(int32_t key) {
    tpk::th::ScopedLeave guard(m_lock);
    const auto bound = m_keyBindings.find(key);
    if (bound == m_keyBindings.end()) return {};
    const auto found = m_objects.find(bound->second);
    if (found == m_objects.end()) return {};
    return found->second->handle;
}

// False for a key never bound, as its pair may still be on the way. An object that died counts as
// gone only once FlushRequests has erased it.
bool SyncObjectTable::IsObjectGone(int32_t key) {
    tpk::th::ScopedLeave guard(m_lock);
    const auto bound = m_keyBindings.find(key);
    if (bound == m_keyBindings.end()) return false;
    return m_objects.find(bound->second) == m_objects.end();
}

SyncObjectDescPtr SyncObjectTable::FindSyncObject(const NetworkObject& object) {
    const NetworkInfo* record = object.GetInfo();
    if (!record) return {};
    const auto found = m_objects.find(record->key);
    return found != m_objects.end() ? found->second : SyncObjectDescPtr();
}

// Empty for objects not made at run time, as RegisterObject gives them no holder.
ObjectHolderPtr SyncObjectTable::FindObjectHolder(const UniqueKey& key) {
    const auto found = m_holders.find(key);
    return found != m_holders.end() ? found->second : ObjectHolderPtr();
}

void SyncObjectTable::Clear() {
    tpk::th::ScopedLeave guard(m_lock);
    m_objectStateCounter = 0;
    // The next key given is kKeyCounterStart + 1, so numbers are used again. The bindings must go
    // with the counter: emplace keeps an existing entry, and a reused key would lead to the old
    // object.
    m_keyCounter = kKeyCounterStart;
    m_queuedPosts.clear();
    m_queuedDeletes.clear();
    m_receivedKeys.clear();
    m_keyBindings.clear();
    m_newKeys.clear();
    m_repeatedKeys.clear();
    m_exchangeRun = 0;
    m_objects.clear();
    m_holders.clear();
}

int32_t SyncObjectTable::GetKeyCounter() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_keyCounter;
}

// Key bytes written since Update last took them into its budget.
int32_t SyncObjectTable::GetKeyBytes() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_keyBytes;
}

size_t SyncObjectTable::NewKeyCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_newKeys.size();
}

// Pairs still waiting for a live object on this machine.
size_t SyncObjectTable::ReceivedKeyCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_receivedKeys.size();
}

size_t SyncObjectTable::RepeatedKeyCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_repeatedKeys.size();
}

}  // namespace net
