/*
 * Sends the damage that destroys objects here to the other players and applies what they send. Add
 * writes the hit once for all targets that share it and one record for each target; Update then
 * has Cut join them into payloads and Flush send a limited amount per call. On arrival
 * ApplyDamageEvent parses an event once into its state and is called again with that state until
 * no target is left waiting. The writers and parsers mirror each other field by field, so a change
 * in one needs the same change in its partner.
 */
#include "net/sync/DamageInfoBatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

#include "base/math/Vector.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/SoldierBase.h"
#include "map/objects/MapObject_Base.h"
#include "net/session/GameSession.h"
#include "net/sync/GameEvents.h"
#include "net/sync/ObjectRegistration.h"
#include "net/sync/UniqueKeyHolder.h"

namespace net {

namespace {

namespace mt = tpk::mt;

// Below this a hit is direct: the soldier's guard cone decides.
constexpr float kAreaRadius = 0.000001f;
// The least half edge of the cube in which a map hit part is packed. With 4 the cube is 8 wide,
// which makes the cells 1 wide in x and z and 2 in y.
constexpr float kMapPartHalfSize = 4.0f;

// Counts events dropped whole because they could not be parsed; a single broken target record does
// not count.
std::atomic<uint64_t> g_brokenEvents{0};

const char* ClassName(const xgs::game::SceneObject* object) { return object ? typeid(*object).name() : "(none)"; }

// The count of target records: one byte for 0-15, the 13-bit form above.
bool WriteCount(tpk::SerialStream& stream, int32_t count) {
    if (count <= 15) return stream.WriteInt8(static_cast<int8_t>(count));
    return stream.WriteHeader(tpk::kSerialTagInt13, count);
}

// Null without a game or when its key holder is of another type. The sender then writes its parts
// without a body key, and the receiver cannot find a body for parts that name one.
UniqueKeyHolder* KeyHolderOf(GameSession* game) {
    return game ? dynamic_cast<UniqueKeyHolder*>(game->GetKeyHolder().Get()) : nullptr;
}

// A soldier guards an area hit while its guard is up, a direct hit inside
// its guard cone.
bool IsGuarding(const SoldierBase& soldier, const DamageInfo& damage) {
    if (damage.radius > kAreaRadius) return soldier.guardHalfAngle > 0.0f;
    return soldier.GuardCone(damage.direction, 1.0f);
}

bool IsFinite(const mt::Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Maps 0..1 to a cell number. With 8 cells 0.5 gives 4, while 1.0 would give 8 and is held at 7;
// without the clamp it would spill into the neighbouring bits of the packed byte.
int32_t PackUnit(float value, int32_t cells, int32_t top) {
    const auto cell = static_cast<int32_t>(std::floor(value * static_cast<float>(cells)));
    return std::clamp(cell, 0, top);
}

}  // namespace

// Fills the byte table of the common reflected CRC-32. Entry 128, for example, is shifted down to
// 1 in seven steps, and the eighth turns it into the polynomial 0xEDB88320 itself.
void MakeCrc32Table(Crc32Table& table) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
}

// Starts from all ones and inverts at the end, as the usual CRC-32 does, so empty data gives 0.
uint32_t Crc32(const Crc32Table& table, const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// Writes the part of a hit that does not depend on the single target, apart from the map object
// bit. False means that this hit is not to be sent or could not be written; mapMark and the
// record's attacker are then unchanged, but its stream may already hold bytes.
bool GameDamageInfo_Serialize(bool& mapMark, GameSession* game, xgs::game::SceneObject& target,
                              const DamageInfo& damage, DamageRecord& out, const Crc32Table& table) {
    const bool isMapObject = dynamic_cast<map::MapObject_Base*>(&target) != nullptr;
    auto* targetObject = dynamic_cast<GameObjectBase*>(&target);
    // A hit without damage still counts for a map object.
    if (damage.amount <= 0.0f && !isMapObject) return false;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> attacker = damage.attacker.Lock();
    auto* attackerObject = dynamic_cast<GameObjectBase*>(attacker.Get());
    // An attacker that exists but is no game object stops the record. One that is absent or
    // already gone does not; it is sent as key -1.
    if (attacker && !attackerObject) return false;
    if (attackerObject) {
        // When header[1] is set, header[2] says whether the attacker is remote; otherwise the
        // attacker's own receive flag does. A game object target decides for itself what to do
        // with that, any other target refuses a remote attacker.
        const bool remote = damage.header[1] != 0 ? damage.header[2] != 0
                                                  : (attackerObject->networkFlags & NetworkObject::kReceive) != 0;
        if (targetObject) {
            if (!targetObject->AcceptRemoteDamage(remote, false)) return false;
        } else if (remote) {
            return false;
        }
    }
    // A map object that did not break sends nothing without both sides known.
    if ((!attackerObject || !targetObject) && isMapObject && (damage.header[3] & 1u) == 0) return false;

    int32_t attackerKey = -1;
    if (attacker) {
        attackerKey = GetObjectKey(game, attacker.Get());
        // A failed lookup is only traced. The -1 is sent, and the receiver reads it as no
        // attacker.
        if (attackerKey == -1) tpk::DebugPrint("::net::GameDamageInfo_Serialize :: src_k(%s) failed\n", ClassName(attacker.Get()));
    }
    // The low three bits are the kind, 8 marks a map object and 16 a set header[1]. Kind 2 on a
    // map object with header[1] at 0 gives 10, which ParseDamageRecord takes apart with the same
    // masks.
    const auto flagsByte = static_cast<int8_t>((damage.kind & 7) | (isMapObject ? 8 : 0) | (damage.header[1] != 0 ? 16 : 0));
    tpk::SerialStream& s = out.stream;
    s.Reserve(DamageInfoBatch::kRecordCapacity);
    bool ok = s.WriteInt(attackerKey);
    ok = s.WriteInt8(flagsByte) && ok;
    ok = s.WriteInt8(static_cast<int8_t>(damage.attackerTeam & 0xFF)) && ok;
    ok = s.WriteVector3Half(damage.position) && ok;
    ok = s.WriteScaledVector(damage.direction) && ok;
    ok = s.WriteFloat32(damage.amount) && ok;
    ok = s.WriteFloat(damage.radius) && ok;
    ok = s.WriteInt(static_cast<int32_t>(damage.flags & 0xFFFFu)) && ok;
    ok = s.WriteFloat(damage.factor) && ok;
    if (!ok) return false;
    mapMark = isMapObject;
    out.attacker = damage.attacker;
    // Taken over the written bytes, so hits that serialize alike share an entry in Add. The map
    // object bit is among those bytes, which keeps map objects and other targets, whose records
    // are laid out differently, from being grouped as one hit.
    out.checksum = Crc32(table, s.Data(), static_cast<size_t>(s.Size()));
    return true;
}

// Packs position and direction into a byte each, with 3 bits for x, 2 for y and 3 for z. With
// radius 1 the half edge is 4, and an offset of (1, 0, -4) from the hit gives the cells 5, 2 and
// 0, so the byte is 160 + 16 + 0 = 176.
void WriteMapHitPart(const mt::Vector& hit, float radius, const mt::Vector& position, const mt::Vector& direction,
                     uint8_t out[2]) {
    const float a = std::max(radius, kMapPartHalfSize);
    auto pack = [](float x, float y, float z) {
        return static_cast<uint8_t>(PackUnit(x, 8, 7) << 5 | PackUnit(y, 4, 3) << 3 | PackUnit(z, 8, 7));
    };
    out[0] = pack((position.x - hit.x + a) / (2.0f * a), (position.y - hit.y + a) / (2.0f * a),
                  (position.z - hit.z + a) / (2.0f * a));
    // Components from -1 to 1 are moved to 0..1 first. Straight up, (0, 1, 0), gives the cells 4,
    // 3 and 4, the byte 156.
    out[1] = pack((direction.x + 1.0f) / 2.0f, (direction.y + 1.0f) / 2.0f, (direction.z + 1.0f) / 2.0f);
}

void ReadMapHitPart(const mt::Vector& hit, float radius, const uint8_t in[2], mt::Vector& position,
                    mt::Vector& direction) {
    // Has to come out as it did in WriteMapHitPart, so the radius must be the one sent in the
    // damage record.
    const float a = std::max(radius, kMapPartHalfSize);
    auto unpack = [](uint8_t byte, float out[3]) {
        out[0] = static_cast<float>(byte >> 5 & 7) / 8.0f;
        out[1] = static_cast<float>(byte >> 3 & 3) / 4.0f;
        out[2] = static_cast<float>(byte & 7) / 8.0f;
    };
    float p[3], d[3];
    unpack(in[0], p);
    unpack(in[1], d);
    // Each cell is read as its lower edge: 176 with half edge 4 gives the offset (1, 0, -4), and a
    // part packed at x offset 1.9 comes back at 1 too.
    position = {hit.x + p[0] * 2.0f * a - a, hit.y + p[1] * 2.0f * a - a, hit.z + p[2] * 2.0f * a - a, 1.0f};
    mt::Vector v{d[0] * 2.0f - 1.0f, d[1] * 2.0f - 1.0f, d[2] * 2.0f - 1.0f, 0.0f};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Byte 156 decodes to (0, 0.5, 0), which normalizing turns back into (0, 1, 0). The middle
    // cells 4, 2 and 4 decode to a zero vector; z is used then, as there is no length to divide
    // by.
    direction = length > 0.0f ? mt::Vector{v.x / length, v.y / length, v.z / length, 0.0f} : mt::Vector{0.0f, 0.0f, 1.0f, 1.0f};
}

// ---- The batch ----

DamageInfoBatch::DamageInfoBatch() { MakeCrc32Table(m_table); }

bool DamageInfoBatch::Add(GameSession* game, xgs::game::SceneObject& target, const DamageInfo& damage) {
    if (!game) return false;
    // ParseDamageRecord sets Forced on what it receives, so damage that came from a peer is not
    // sent out again.
    if ((damage.flags & DamageFlags::Forced) != 0) return false;
    // Bit 0 marks a hit that destroyed its target. Other hits are reported as handled, but nothing
    // is written for them.
    if ((damage.header[3] & 1u) == 0) return true;
    bool mapMark = false;
    DamageRecord record;
    if (!GameDamageInfo_Serialize(mapMark, game, target, damage, record, m_table)) return false;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> attacker = record.attacker.Lock();
    // One blast that destroys several targets gives the same attacker and checksum each time, so
    // the shared record is stored once and the targets collect under it.
    Entry& entry = m_pending[Key{attacker.Get(), record.checksum}];
    if (entry.record.empty()) entry.record.assign(record.stream.Data(), record.stream.Data() + record.stream.Size());
    // When this fails for the first target, the entry stays without targets, and Cut makes no
    // payload from it.
    return WriteTargetRecord(game, target, damage, entry.targets, true, mapMark);
}

// Appends the record of one target to out, or returns false and leaves out as it was. The bytes
// are built in a stream of their own, so a failure halfway leaves no partial record behind.
bool DamageInfoBatch::WriteTargetRecord(GameSession* game, xgs::game::SceneObject& target, const DamageInfo& damage,
                                        std::vector<DamageTargetRecord>& out, bool killed, bool mapMark) {
    const int32_t key = GetObjectKey(game, &target);
    if (key == -1) return false;
    auto* object = dynamic_cast<GameObjectBase*>(&target);
    const auto* soldier = dynamic_cast<const SoldierBase*>(&target);
    const bool guard = soldier && IsGuarding(*soldier, damage);

    tpk::SerialStream s;
    bool ok = s.WriteInt(key);
    ok = s.WriteInt8(static_cast<int8_t>(damage.header[3])) && ok;
    // Map objects carry no rate, and the parser takes 1 for them. For others a guard scales the
    // object's own multiplier: 1.5 with a guard factor of 0.2 is sent as 0.3.
    if (!mapMark) {
        float rate = object ? object->damageTakenMultiplier : 1.0f;
        if (guard) rate *= soldier->guardDamageFactor;
        ok = s.WriteFloat32(rate) && ok;
    }
    // The hit parts nearest the hit first, at most kMaxParts.
    std::vector<const RefPair*> parts;
    // Pointers are sorted instead of the parts, because the damage is const and belongs to the
    // caller.
    for (const RefPair& part : damage.parts) parts.push_back(&part);
    auto distance = [&damage](const RefPair* part) {
        const mt::Vector d = mt::Vec3Sub(part->position, damage.position);
        return d.x * d.x + d.y * d.y + d.z * d.z;
    };
    std::stable_sort(parts.begin(), parts.end(), [&](const RefPair* x, const RefPair* y) { return distance(x) < distance(y); });
    if (parts.size() > static_cast<size_t>(kMaxParts)) parts.resize(kMaxParts);
    const auto count = static_cast<int8_t>(parts.size());
    // The guard travels in the sign: 3 parts become -4 and none become -1. Plain negation could
    // not mark a guard with no parts, since -0 is 0.
    ok = s.WriteInt8(guard ? static_cast<int8_t>(~count) : count) && ok;
    UniqueKeyHolder* holder = KeyHolderOf(game);
    for (size_t i = 0; i < parts.size(); ++i) {
        const RefPair& part = *parts[i];
        // Only the nearest part sends its position and normal; the others add just their body key,
        // and the receiver gives them the same position.
        if (i == 0) {
            if (mapMark) {
                uint8_t bytes[2];
                WriteMapHitPart(damage.position, damage.radius, part.position, part.normal, bytes);
                ok = s.WriteInt8(static_cast<int8_t>(bytes[0])) && ok;
                ok = s.WriteInt8(static_cast<int8_t>(bytes[1])) && ok;
            } else {
                ok = s.WriteVector3Half(part.position) && ok;
                ok = s.WriteDirection(part.normal, 1.0f) && ok;
            }
        }
        WorldObjectKey partKey = WorldObjectKey::None();
        if (holder && part.body.Get()) {
            partKey = holder->GetWorldObjectKey(part.body.Get());
            // A body the holder does not know yet may become known through its Update. The first
            // lookup counts as a try, so there are at most kPartKeyTries lookups before the target
            // is given up.
            for (int32_t tries = 1; partKey.state == WorldObjectKey::kInvalid && tries < kPartKeyTries; ++tries) {
                if (tries == 1) tpk::DebugPrint(" Object = %s,\n", ClassName(damage.attacker.Lock().Get()));
                holder->Update();
                partKey = holder->GetWorldObjectKey(part.body.Get());
            }
            if (partKey.state == WorldObjectKey::kInvalid) return false;
        }
        ok = partKey.Write(false, s) && ok;
    }
    if (!ok) return false;
    DamageTargetRecord record;
    record.bytes.assign(s.Data(), s.Data() + s.Size());
    record.killed = killed;
    record.gameObject = object != nullptr;
    out.push_back(std::move(record));
    return true;
}

void DamageInfoBatch::Cut() {
    std::map<Key, Entry> pending;
    // Takes over the pending hits and leaves the map empty, so each hit is cut into payloads once.
    pending.swap(m_pending);
    for (auto& [key, entry] : pending) {
        (void)key;
        // Targets that are no game objects go first, so they also land in the earlier payloads.
        // The stable sort keeps the order of the hits within both groups.
        std::stable_sort(entry.targets.begin(), entry.targets.end(),
                         [](const DamageTargetRecord& x, const DamageTargetRecord& y) { return !x.gameObject && y.gameObject; });
        size_t next = 0;
        while (next < entry.targets.size()) {
            size_t end = next, bytes = 0;
            bool urgent = false;
            // The size is tested before a record is added, so a payload takes at least one and may
            // pass the cut by its last. If the cut were 100, records of 60 bytes would go out in
            // pairs of 120. The shared record is not counted.
            while (end < entry.targets.size() && bytes <= kPayloadCut) {
                bytes += entry.targets[end].bytes.size();
                urgent = urgent || entry.targets[end].killed;
                ++end;
            }
            tpk::SerialStream s;
            s.Reserve(entry.record.size() + bytes + 64);
            // Each payload repeats the damage record, so the receiver can apply it without having
            // the others.
            s.Append(tpk::SerialStream(entry.record.data(), entry.record.size()));
            bool ok = WriteCount(s, static_cast<int32_t>(end - next));
            for (size_t i = next; i < end; ++i)
                ok = s.WriteBytes(entry.targets[i].bytes.data(), entry.targets[i].bytes.size()) && ok;
            if (ok) m_queue.push_back({std::vector<uint8_t>(s.Data(), s.Data() + s.Size()), urgent, static_cast<int32_t>(end - next)});
            next = end;
        }
    }
}

void DamageInfoBatch::Flush(Sender send, void* context) {
    Cut();
    size_t sentBytes = 0;
    size_t taken = 0;
    // Both limits are tested before sending, so the byte limit may be passed by the last payload
    // taken. The rest stays queued in order for the next call.
    for (; taken < m_queue.size() && taken < static_cast<size_t>(kFramePayloads) && sentBytes <= kFrameBytes; ++taken) {
        const Payload& payload = m_queue[taken];
        // The last argument asks for unreliable sending, so a payload with a destroyed target goes
        // out reliably. Add marks its targets as killed, which makes its payloads urgent.
        if (send) send(context, payload.bytes.data(), payload.bytes.size(), !payload.urgent);
        sentBytes += payload.bytes.size();
    }
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
}

void DamageInfoBatch::Update(ISession* game) {
    auto* session = dynamic_cast<GameSession*>(game);
    if (!session) {
        // Without a running game the waiting hits are thrown away, so none of them can reach the
        // next game.
        Reset();
        return;
    }
    // The lambda captures nothing, as it is passed as a plain function; the session reaches it
    // through the context pointer.
    Flush(
        [](void* context, const uint8_t* data, size_t size, bool unreliable) {
            auto* running = static_cast<GameSession*>(context);
            return SendEvent(running->GetWeakHandle(), {}, kEventDamageObject, data, size, unreliable);
        },
        session);
}

void DamageInfoBatch::Reset() {
    m_pending.clear();
    m_queue.clear();
}

tpk::ut::SmartPtr<DamageInfoTableBase> MakeDamageInfoBatch() { return tpk::ut::SmartPtr<DamageInfoTableBase>(new DamageInfoBatch); }

uint64_t GetBrokenDamageEvents() { return g_brokenEvents.load(); }

// ---- Receiving ----

namespace {

// Returns true so that ApplyDamageEvent can pass it on as its own result, where true means
// finished and the event is not tried again.
bool Broken(const char* why) {
    g_brokenEvents.fetch_add(1);
    tpk::DebugPrint("ApplyDamageEvent : %s, the event is dropped\n", why);
    return true;
}

// The part's world-object key as the receiver finds it: state 0 names the
// owner by its object key, whose record gives the unique key.
bool ResolvePartKey(GameSession* game, const DamageTargetFields::Part& read, WorldObjectKey& key) {
    key = WorldObjectKey::None();
    key.part = read.part;
    if (read.state == WorldObjectKey::kNone) return true;
    key.state = read.state;
    if (read.state == WorldObjectKey::kUnposted) {
        key.key = read.key;
        return true;
    }
    key.objectKey = read.objectKey;
    const tpk::ut::SmartPtr<xgs::game::SceneObject> owner = FindObjectByKey(game, read.objectKey).Lock();
    const NetworkObject* network = AsNetworkObject(owner.Get());
    // The owner is not here yet or has no network info. The caller then lets the whole target
    // wait.
    if (!network || !network->GetInfo()) return false;
    key.key = network->GetInfo()->key;
    return true;
}

}  // namespace

bool ParseDamageRecord(tpk::SerialStream& s, DamageInfo& damage, int32_t& attackerKey) {
    attackerKey = static_cast<int32_t>(s.ReadInt());
    const int64_t flagsByte = s.ReadInt();
    const int64_t team = s.ReadInt();
    s.ReadVector3(damage.position);
    s.ReadScaledVector(damage.direction);
    damage.amount = s.ReadFloat();
    damage.radius = s.ReadFloat();
    const int64_t flags = s.ReadInt();
    damage.factor = s.ReadFloat();
    // One check after the reads is enough, because none of the values is used before it.
    if (s.IsFailed()) return false;
    damage.attacker = {};
    damage.kind = static_cast<int32_t>(flagsByte & 7);
    // header[0] tells ParseTargetRecord which layout follows. header[2] marks the damage as remote
    // for the test in GameDamageInfo_Serialize, and header[3] stays 0 until ApplyDamageEvent adds
    // the result of the single target.
    damage.header[0] = (flagsByte & 8) != 0 ? 1 : 0;
    damage.header[1] = (flagsByte & 16) != 0 ? 1 : 0;
    damage.header[2] = 1;
    damage.header[3] = 0;
    // The team was sent as one byte, and the signed cast restores negative values: 255 becomes -1.
    damage.attackerTeam = static_cast<int8_t>(team & 0xFF);
    // Applied as received: the receiver's own gates must not refuse it.
    damage.flags = static_cast<uint16_t>(damage.flags | (static_cast<uint32_t>(flags) & 0xFFFFu) | DamageFlags::Forced);
    damage.parts.Clear();
    // Infinite or NaN values from a peer are refused here, before they can enter the durability
    // arithmetic.
    return std::isfinite(damage.amount) && std::isfinite(damage.radius) && std::isfinite(damage.factor) &&
           IsFinite(damage.position) && IsFinite(damage.direction);
}

// Needs the damage record parsed first: its header[0] selects the layout, and its position and
// radius are the base for unpacking a map hit part.
bool ParseTargetRecord(tpk::SerialStream& s, const DamageInfo& damage, DamageTargetFields& out) {
    out = DamageTargetFields{};
    const bool mapMark = damage.header[0] != 0;
    out.key = static_cast<int32_t>(s.ReadInt());
    out.result = static_cast<uint8_t>(s.ReadInt() & 0xFF);
    out.rate = mapMark ? 1.0f : s.ReadFloat();
    const int64_t count = s.ReadInt();
    // ApplyDamageEvent divides by the rate, so zero, negative and non-finite rates are refused.
    if (s.IsFailed() || !std::isfinite(out.rate) || out.rate <= 0.0f) return false;
    out.guard = count < 0;
    // Undoes the sender's complement: -4 gives 3 parts and -1 gives none, both with the guard set.
    // The limit is checked before the loop, so a peer's number cannot make it run long.
    const int64_t parts = count < 0 ? ~count : count;
    if (parts > DamageInfoBatch::kMaxParts) return false;
    for (int64_t i = 0; i < parts; ++i) {
        if (i == 0) {
            if (mapMark) {
                // The elements of a braced list are evaluated from left to right, so the position
                // byte is read before the direction byte. Function arguments would not guarantee
                // that order.
                const uint8_t bytes[2] = {static_cast<uint8_t>(s.ReadInt()), static_cast<uint8_t>(s.ReadInt())};
                ReadMapHitPart(damage.position, damage.radius, bytes, out.position, out.direction);
            } else {
                s.ReadVector3(out.position);
                s.ReadDirection(out.direction, 1.0f);
            }
        }
        DamageTargetFields::Part part;
        part.state = static_cast<int32_t>(s.ReadInt());
        if (part.state == WorldObjectKey::kPosted) {
            part.objectKey = static_cast<int32_t>(s.ReadInt());
        } else if (part.state == WorldObjectKey::kUnposted) {
            part.key.kind = static_cast<uint32_t>(s.ReadInt());
            part.key.a = static_cast<uint32_t>(s.ReadInt());
            part.key.b = static_cast<uint32_t>(s.ReadInt());
            part.key.c = static_cast<uint32_t>(s.ReadInt());
        } else if (part.state != WorldObjectKey::kNone) {
            // What follows a state depends on it, so after an unknown one the rest of the record
            // cannot be read.
            return false;
        }
        part.part = static_cast<int16_t>(s.ReadInt());
        out.parts.push_back(part);
    }
    return !s.IsFailed() && IsFinite(out.position) && IsFinite(out.direction);
}

bool ParseDamageEvent(tpk::SerialStream& stream, DamageEventState& state, int32_t& attackerKey) {
    state.targets.clear();
    if (!ParseDamageRecord(stream, state.damage, attackerKey)) return false;
    const int64_t count = stream.ReadInt();
    // The count comes from a peer and is bounded before any stream is allocated for it.
    if (stream.IsFailed() || count < 0 || count > kMaxTargetRecords) return false;
    for (int64_t i = 0; i < count; ++i) {
        auto target = std::make_unique<tpk::SerialStream>();
        // A block over 2048 bytes is not read: it would be read from the
        // bytes that follow it.
        if (!stream.ReadBytes(*target)) return false;
        state.targets.push_back(std::move(target));
    }
    return true;
}

// Returns true when the event is finished and false while a target still waits; the caller then
// has to pass the same state again. The stream is read only until the state is marked as parsed.
bool ApplyDamageEvent(GameSession* game, tpk::SerialStream& stream, DamageEventState& state) {
    if (!game) return true;
    if (!state.parsed) {
        int32_t attackerKey = -1;
        if (!ParseDamageEvent(stream, state, attackerKey)) return Broken("a broken damage record");
        if (attackerKey != -1) state.damage.attacker = FindObjectByKey(game, attackerKey);
        state.parsed = true;
    }
    UniqueKeyHolder* holder = KeyHolderOf(game);
    bool done = true;
    for (auto& entry : state.targets) {
        // An empty slot is a target that an earlier call applied or dropped.
        if (!entry) continue;
        // A waiting target may have been read in an earlier call, so its stream is rewound and
        // parsed afresh.
        entry->Seek(0);
        DamageTargetFields read;
        if (!ParseTargetRecord(*entry, state.damage, read)) {
            tpk::DebugPrint("ApplyDamageEvent : a broken target record dropped\n");
            entry.reset();
            continue;
        }
        const tpk::ut::SmartPtr<xgs::game::SceneObject> target = FindObjectByKey(game, read.key).Lock();
        if (!target) {
            // A key the session deleted is done; one nobody carries yet waits.
            if (game->GetSyncObjects().IsObjectGone(read.key)) entry.reset();
            else done = false;
            continue;
        }
        // Each target works on a copy, because its result bits, parts and flags must not reach the
        // next target.
        DamageInfo damage = state.damage;
        damage.header[3] = static_cast<uint8_t>(damage.header[3] | read.result);
        bool resolved = true;
        for (const DamageTargetFields::Part& part : read.parts) {
            WorldObjectKey key;
            pal::physics::WorldObject* body = nullptr;
            if (ResolvePartKey(game, part, key) && key.state != WorldObjectKey::kNone)
                body = holder ? holder->FindWorldObject(key) : nullptr;
            // The target is put off as soon as one named body is missing. Nothing on the object
            // has been changed up to here, so a later call can start over. The counter goes up at
            // each failed attempt, so one part can be counted several times.
            if (!body && part.state != WorldObjectKey::kNone) {
                ++state.unresolvedParts;
                resolved = false;
                break;
            }
            RefPair hit;
            hit.position = read.position;
            hit.normal = read.direction;
            if (body) hit.body = pal::physics::Ref<pal::physics::WorldObject>(body);
            damage.parts.Append(hit);
        }
        if (!resolved) {
            done = false;
            continue;
        }
        auto* object = dynamic_cast<GameObjectBase*>(target.Get());
        const bool killed = (damage.header[3] & 1u) != 0;
        int32_t code = 0;
        // The durability is prepared before the message is delivered. An object the sender did not
        // destroy first gains the amount: 50 with a damage of 30 becomes 80, which makes up for a
        // loss of 30.
        if (!killed && object) {
            object->SetDurability(object->durability + damage.amount);
            code = 4;
        } else if (killed && !object) {
            damage.flags = static_cast<uint16_t>(damage.flags | 4u);
            code = 3;
        } else if (killed && object->durability <= 0.0f) {
            // An object already at zero keeps its durability, so a second report of its end does
            // not give it new durability first.
            code = 0;
        } else if (killed && read.guard) {
            object->SetDurability(0.0001f);
            code = 1;
        } else if (killed) {
            // The difficulty indexes the factor table, so it is clamped to 0..4. The factor is
            // capped at 1 and can only lower the amount.
            const int32_t difficulty = std::clamp(GetGameData().GetDifficulty(), 0, 4);
            const float factor =
                damage.amount <= 0.0f ? 1.0f : std::min(GameObjectBase::kFriendlyFireFactors[difficulty], 1.0f);
            object->SetDurability(std::max(damage.amount * factor / read.rate - 1.0f, 0.0f));
            code = 2;
        }
        tpk::DebugPrint("%x : damage:%f:%d\n", static_cast<uint32_t>(read.key),
                        static_cast<double>(object ? object->durability : 0.0f), code);
        // Points at the local damage copy, so the receiver of the message must not keep the
        // pointer after DeliverMessage returns.
        RemoteDamageInfo remote;
        remote.rate = read.rate;
        remote.guard = read.guard ? 1 : 0;
        remote.damage = &damage;
        target->DeliverMessage(GameObjectMessage::RemoteDamage, &remote);
        // Cleared only after delivery, so a target is applied once even when others keep the event
        // waiting.
        entry.reset();
    }
    return done;
}

}  // namespace net
