/*
 * AddHit converts a hit into the object's own frame, so it stays on the body as the object moves,
 * and stores it in the ring. PackHitDirection reduces the oldest entry's point to one byte and
 * UnpackHitDirection rebuilds an approximate point from it; both need the same size to agree.
 */
#include "game/objects/sync/HitSyncBuffer.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "base/math/Rotation.h"

namespace {

using tpk::mt::Vector;

// Row vector times the upper 3x3 part: translation is left out, as directions have no position.
// Scale in the matrix still changes the length.
Vector HitRotated(const Vector& v, const tpk::mt::Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

}  // namespace

namespace net {

void HitSyncBuffer::AddHit(const DamageInfo& damage, int32_t hitIndex, const tpk::mt::Matrix& world,
                           float maxDurability, float mergeDistance, int32_t kind) {
    tpk::mt::Matrix inverse;
    // A world matrix without an inverse leaves the hit in world coordinates.
    if (!tpk::mt::Matrix::Inverse(inverse, world)) inverse = tpk::mt::kIdentityMatrix;
    Vector point = damage.position;
    Vector normal{0.0f, 1.0f, 0.0f, 0.0f};
    if (hitIndex >= 0 && static_cast<uint64_t>(hitIndex) < damage.parts.Count()) {
        point = damage.parts[static_cast<size_t>(hitIndex)].position;
        normal = damage.parts[static_cast<size_t>(hitIndex)].normal;
    }
    Entry entry;
    entry.point = Vector::Transform({point.x, point.y, point.z, 1.0f}, inverse);
    entry.second = HitRotated(normal, inverse);
    entry.direction = HitRotated(damage.direction, inverse);
    // Without a maximum any damage counts as all of it.
    entry.damage = maxDurability != 0.0f ? damage.amount / maxDurability : (damage.amount != 0.0f ? 1.0f : 0.0f);
    entry.kind = kind;
    // Squared to match the squared length below; a distance of 0 merges only coincident points.
    const float merge = mergeDistance * mergeDistance;
    for (int32_t i = 0; i < m_count; ++i) {
        Entry& old = m_entries[(m_start + i) % kCapacity];
        if (old.kind == kind && tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(old.point, entry.point)) <= merge) {
            // The entry keeps its slot and thus its place in the age order: a refreshed oldest hit
            // is still the next to be dropped.
            old = entry;
            return;
        }
    }
    if (m_count < kCapacity) {
        m_entries[(m_start + m_count) % kCapacity] = entry;
        ++m_count;
        return;
    }
    // In a full ring the start slot is also the next one to write: with start 3, slot 3 is
    // overwritten and slot 4 becomes the oldest.
    m_entries[m_start] = entry;
    m_start = (m_start + 1) % kCapacity;
}

uint8_t PackHitDirection(const HitSyncBuffer& buffer, float size) {
    if (buffer.Count() == 0 || size == 0.0f) return 0;
    const Vector& p = buffer.At(buffer.Start()).point;
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!std::isfinite(length) || length == 0.0f) return 0;
    const float nx = p.x / length, ny = p.y / length, nz = p.z / length;
    // An angle of exactly pi would give sector 8, which needs a fourth bit, so it is held to 7.
    const float sector = std::clamp((std::atan2(nx, nz) + tpk::mt::kPi) / tpk::mt::kTwoPi * 8.0f, 0.0f, 7.0f);
    const float h = std::clamp(ny, -1.0f, 1.0f);
    const float w = std::clamp(std::sqrt(nx * nx + nz * nz), -1.0f, 1.0f);
    const float elevation = std::clamp(std::atan2(h, w) / (tpk::mt::kPi * 0.5f) * 4.0f, 0.0f, 3.0f);
    const float distance = std::clamp(length / size * 8.0f, 0.0f, 7.0f);
    // Point (0, 0, 5) with size 10 has elevation 0, sector 4 and distance 4, giving 16 + 128 =
    // 144.
    return static_cast<uint8_t>(static_cast<int32_t>(elevation) | static_cast<int32_t>(sector) << 2 |
                                static_cast<int32_t>(distance) << 5);
}

// Returns the lower edge of each step, as packing truncates: 144 with size 10 gives angles of 0
// and distance 5, hence (0, 0, 5). Distance step 0 gives the origin whatever the angles.
void UnpackHitDirection(Vector& out, uint8_t packed, float size) {
    const float e = static_cast<float>(packed & 3) * tpk::mt::kPi / 8.0f;
    const float a = static_cast<float>((packed >> 2) & 7) * tpk::mt::kTwoPi / 8.0f - tpk::mt::kPi;
    const float d = static_cast<float>((packed >> 5) & 7) / 8.0f * size;
    out = {d * std::cos(e) * std::sin(a), d * std::sin(e), d * std::cos(e) * std::cos(a), 1.0f};
}

int8_t DamageByte(float ratio) {
    const float scaled = ratio * 127.0f;
    // The negated test also catches NaN, which becomes 0. Limits come before the cast because
    // converting an out-of-range float is undefined; 0.5 scales to 63.5 and gives 63.
    if (!(scaled > -127.0f)) return std::isnan(scaled) ? 0 : -127;
    if (scaled > 127.0f) return 127;
    return static_cast<int8_t>(scaled);
}

}  // namespace net
