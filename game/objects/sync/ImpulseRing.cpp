/*
 * Collects recent hits in a fixed ring, sends them as one record and rebuilds the ring on the
 * receiving side. The Add methods store points relative to the object and Write sends them that
 * way, so Read can place them around the copy's own position. Append is the single way into the
 * ring, for local hits and received entries alike.
 */
#include "game/objects/sync/ImpulseRing.h"

#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"

namespace {

bool ImpulseFinite(const tpk::mt::Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

namespace net {

// `m_start` is the oldest entry. With start 3 and four entries, the new one goes to slot 7 % 5 =
// 2. When the ring is full, it replaces the oldest in slot 3 and the start moves to 4.
void ImpulseRing::Append(const Entry& entry) {
    if (m_count < static_cast<uint64_t>(kCapacity)) {
        m_entries[(m_start + m_count) % kCapacity] = entry;
        ++m_count;
        return;
    }
    m_entries[m_start] = entry;
    m_start = (m_start + 1) % kCapacity;
}

void ImpulseRing::AddBlast(const tpk::mt::Vector& point, float radius, float strength,
                           const tpk::mt::Vector& objectPosition) {
    Entry entry;
    entry.kind = kBlast;
    entry.point = tpk::mt::Vec3Sub(point, objectPosition);
    entry.radius = radius;
    entry.strength = strength;
    Append(entry);
}

void ImpulseRing::AddBodyHit(int32_t body, const tpk::mt::Vector& point, const tpk::mt::Vector& impulse,
                             const tpk::mt::Vector& objectPosition) {
    Entry entry;
    entry.kind = kBodyHit;
    entry.point = tpk::mt::Vec3Sub(point, objectPosition);
    entry.impulse = impulse;
    entry.body = body;
    Append(entry);
}

bool ImpulseRing::Write(tpk::SerialStream& stream) {
    bool ok = stream.WriteInt8(static_cast<int8_t>(m_count));
    for (uint64_t i = 0; i < m_count; ++i) {
        const Entry& entry = m_entries[(m_start + i) % kCapacity];
        // The write stands before `&& ok`, so it is still tried after an earlier failure. Swapping
        // the operands would skip it.
        ok = stream.WriteInt8(static_cast<int8_t>(entry.kind)) && ok;
        ok = stream.WriteVector3Half(entry.point) && ok;
        if (entry.kind == kBlast) {
            ok = stream.WriteFloat(entry.radius) && ok;
            ok = stream.WriteFloat(entry.strength) && ok;
        } else {
            ok = stream.WriteVector3Half(entry.impulse) && ok;
            ok = stream.WriteInt(entry.body) && ok;
        }
    }
    // Emptied even when a write failed, so these hits are not offered again. The start may stay
    // where it is, as Append counts from it.
    m_count = 0;
    return ok;
}

bool ImpulseRing::Read(tpk::SerialStream& stream, const tpk::mt::Vector& objectPosition) {
    m_count = 0;
    m_start = 0;
    const int64_t count = stream.ReadInt();
    // This bound must come before the loop, which fills a local array of kCapacity entries.
    if (stream.IsFailed() || count < 0 || count > kCapacity) {
        tpk::DebugPrint("ImpulseRing::Read( broken count )\n");
        return false;
    }
    // The whole record is read before any of it is kept: a broken entry
    // leaves the copy with no impulse of this record at all.
    Entry entries[kCapacity];
    for (int64_t i = 0; i < count; ++i) {
        Entry& entry = entries[i];
        const int64_t kind = stream.ReadInt();
        stream.ReadVector3(entry.point);
        if (kind == kBlast) {
            entry.radius = stream.ReadFloat();
            entry.strength = stream.ReadFloat();
        } else if (kind == kBodyHit) {
            stream.ReadVector3(entry.impulse);
            const int64_t body = stream.ReadInt();
            // A body index that is negative or too large becomes -1, and the entry is still kept.
            entry.body = body >= 0 && body <= INT32_MAX ? static_cast<int32_t>(body) : -1;
        }
        // Fields that the entry's kind doesn't carry still hold their finite defaults, so one test
        // serves both kinds.
        if (stream.IsFailed() || (kind != kBlast && kind != kBodyHit) || !ImpulseFinite(entry.point) ||
            !ImpulseFinite(entry.impulse) || !std::isfinite(entry.radius) || !std::isfinite(entry.strength)) {
            tpk::DebugPrint("ImpulseRing::Read( broken entry %d )\n", static_cast<int32_t>(i));
            return false;
        }
        entry.kind = static_cast<int32_t>(kind);
        entry.point = tpk::mt::Vec3Add(entry.point, objectPosition);
        entry.point.w = 1.0f;
    }
    // The ring was emptied with its start at 0, so the entries land in slots 0 upwards, oldest
    // first.
    for (int64_t i = 0; i < count; ++i) Append(entries[i]);
    return true;
}

}  // namespace net
