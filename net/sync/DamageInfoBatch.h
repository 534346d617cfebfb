#pragma once
// Damage information: in an online game every peer simulates its own bullets
// and blasts, so every peer applies damage itself; what must agree is who
// died. When a hit kills or breaks an object on the peer where it happened,
// the post-message hook hands the target and the damage to the game
// session's DamageInfoBatch, which sends it as a damage event (kind 1); every
// other peer applies it (ApplyDamageEvent) so that the target dies there too.
//
// Wire: a damage record (attacker key, flags byte, attacker team, hit
// position, hit direction, amount, blast radius, low 16 flag bits, extra
// value), the number of target records, then one byte block per target
// (target key, result byte, damage rate unless a map object, part count or
// its complement for a guarding soldier, the first part's position and
// direction, each part's world-object key). Records of one attacker with the
// same bytes (same CRC-32) share one record on the wire.
//
// Received input is bounded: blocks of at most 2048 bytes, at most 4 parts,
// at most 241 targets; a non-finite amount, radius or extra value drops the
// event, a rate that is not finite or not above 0 (or more than 4 parts)
// drops its target. A target whose object or part body is not there yet
// waits for a later try; a target key the session deleted is done.
//
// Main thread only (post-message hooks, the game session's update, event
// jobs).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "game/objects/sync/ObjectKeys.h"
#include "net/session/GameSessionLinks.h"

namespace xgs::game {
class SceneObject;
}

namespace net {

class GameSession;

// The reflected IEEE CRC-32 table (polynomial 0xEDB88320).
using Crc32Table = std::array<uint32_t, 256>;
void MakeCrc32Table(Crc32Table& table);
// Initial value 0xFFFFFFFF, final inversion.
uint32_t Crc32(const Crc32Table& table, const uint8_t* data, size_t size);

// What GameDamageInfo_Serialize hands back with the record's bytes.
struct DamageRecord {
    tpk::ut::WeakPtr<xgs::game::SceneObject> attacker;
    uint32_t checksum = 0;
    tpk::SerialStream stream;
};

// Writes the damage record; false when it is refused (no amount on an
// object that is no map object, an attacker that may not hurt the target).
bool GameDamageInfo_Serialize(bool& mapMark, GameSession* game, xgs::game::SceneObject& target,
                              const DamageInfo& damage, DamageRecord& out, const Crc32Table& table);

// A map object's first hit part in two bytes: the offset from the hit in a
// box of half-size max(radius, 4) as 3, 2 and 3 bits, and the direction the
// same way over [-1, 1].
void WriteMapHitPart(const tpk::mt::Vector& hit, float radius, const tpk::mt::Vector& position,
                     const tpk::mt::Vector& direction, uint8_t out[2]);
void ReadMapHitPart(const tpk::mt::Vector& hit, float radius, const uint8_t in[2], tpk::mt::Vector& position,
                    tpk::mt::Vector& direction);

// One target's record as it waits in the batch.
struct DamageTargetRecord {
    std::vector<uint8_t> bytes;
    bool killed = false;
    bool gameObject = false;
};

class DamageInfoBatch final : public DamageInfoTableBase {
public:
    static constexpr size_t kRecordCapacity = 544;
    static constexpr int32_t kMaxParts = 4;
    static constexpr int32_t kPartKeyTries = 30;
    // A payload closes after the target block that passes this many bytes.
    static constexpr size_t kPayloadCut = 200;
    static constexpr size_t kFrameBytes = 300;
    static constexpr int32_t kFramePayloads = 7;

    struct Payload {
        std::vector<uint8_t> bytes;
        bool urgent = false;
        int32_t targets = 0;
    };
    // Sends one payload as a damage event; unreliable for the ones that may
    // wait. False when nothing was sent (the payload is dropped all the same).
    using Sender = bool (*)(void* context, const uint8_t* data, size_t size, bool unreliable);

    DamageInfoBatch();

    // The attacker's side: false without a game session or for a forced
    // hit; true without sending anything when the hit did not kill; else
    // whether the target record was added.
    bool Add(GameSession* game, xgs::game::SceneObject& target, const DamageInfo& damage);
    // One target's record to the list; false (nothing added) when the target
    // has no key or a part's key stays pending.
    bool WriteTargetRecord(GameSession* game, xgs::game::SceneObject& target, const DamageInfo& damage,
                           std::vector<DamageTargetRecord>& out, bool killed, bool mapMark);
    // Once a frame: the pending records cut into payloads, then at most
    // kFramePayloads of them (stopping once kFrameBytes are passed) sent.
    void Flush(Sender send, void* context);
    void Update(ISession* game) override;
    void Reset() override;

    size_t PendingCount() const { return m_pending.size(); }
    const std::vector<Payload>& Queue() const { return m_queue; }
    const Crc32Table& Table() const { return m_table; }

private:
    struct Key {
        const void* attacker;
        uint32_t checksum;
        bool operator<(const Key& other) const {
            return attacker != other.attacker ? attacker < other.attacker : checksum < other.checksum;
        }
    };
    struct Entry {
        std::vector<uint8_t> record;
        std::vector<DamageTargetRecord> targets;
    };
    void Cut();

    Crc32Table m_table{};
    std::map<Key, Entry> m_pending;
    std::vector<Payload> m_queue;
};

// The per-event state the damage job keeps between its tries.
struct DamageEventState {
    bool parsed = false;
    DamageInfo damage;
    std::vector<std::unique_ptr<tpk::SerialStream>> targets;  // null once applied
    int32_t unresolvedParts = 0;
};

// The most target records one event may carry.
inline constexpr int64_t kMaxTargetRecords = 241;

// A target record as read, before its objects are looked up.
struct DamageTargetFields {
    struct Part {
        int32_t state = 2;
        int32_t objectKey = -1;
        UniqueKey key;
        int16_t part = 0;
    };
    int32_t key = -1;
    uint8_t result = 0;
    float rate = 1.0f;
    bool guard = false;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector direction{0.0f, 0.0f, 1.0f, 0.0f};
    std::vector<Part> parts;
};

// The readers of the wire forms, without any lookup. The damage record:
// false when cut short or not finite (amount, radius, extra value,
// position, direction); the received flags carry 0x40 and the remote side.
bool ParseDamageRecord(tpk::SerialStream& stream, DamageInfo& damage, int32_t& attackerKey);
// One target record: false when cut short, with a rate that is not finite or
// not above 0, more than kMaxParts parts or a part key of an unknown state.
bool ParseTargetRecord(tpk::SerialStream& stream, const DamageInfo& damage, DamageTargetFields& out);
// The record, the count (at most kMaxTargetRecords) and the target blocks
// (each at most 2048 bytes) into the state; false for a broken event.
bool ParseDamageEvent(tpk::SerialStream& stream, DamageEventState& state, int32_t& attackerKey);

// True when every target of the event has been applied (or the event is
// broken or there is no game session: it is dropped); false to try again.
bool ApplyDamageEvent(GameSession* game, tpk::SerialStream& stream, DamageEventState& state);

// The game session's part maker (GameSessionLinks::makeDamageTable).
tpk::ut::SmartPtr<DamageInfoTableBase> MakeDamageInfoBatch();
// Damage events dropped because they were broken.
uint64_t GetBrokenDamageEvents();

}  // namespace net
