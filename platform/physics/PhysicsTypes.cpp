/*
 * Counts the live physics objects, deletes each when its last reference goes, keeps the nearest
 * hit a query reports, and turns vectors by quaternions. Both collectors lower their early-out
 * value to the best hit so far, so a query that reads it can skip farther candidates; Reset raises
 * it again before the collector serves another query.
 */
#include "platform/physics/PhysicsTypes.h"

#include <cstdarg>

#include "platform/os/TraceLine.h"
#include "platform/physics/Query.h"

namespace pal::physics {

namespace {

std::atomic<int32_t> g_liveObjects{0};

}  // namespace

ReferencedObject::ReferencedObject() { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }

ReferencedObject::~ReferencedObject() { g_liveObjects.fetch_sub(1, std::memory_order_relaxed); }

void ReferencedObject::RemoveReference() const {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Acquire-release ordering makes the other holders' earlier writes visible before the
    // destructor runs.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

int32_t LiveObjectCount() { return g_liveObjects.load(std::memory_order_relaxed); }

void ClosestRayHitCollector::AddRayHit(const RayHit& hit) {
    if (hit.fraction > earlyOutFraction) return;
    // On a tie the first hit stays. Without m_hasHit, a first hit at exactly 1.0 would lose to the
    // default fraction.
    if (m_hasHit && hit.fraction >= m_hit.fraction) return;
    m_hit = hit;
    m_hasHit = true;
    earlyOutFraction = hit.fraction;
}

void ClosestRayHitCollector::Reset() {
    m_hit = RayHit{};
    m_hasHit = false;
    earlyOutFraction = 1.0f;
}

void ClosestCdPointCollector::AddCdPoint(const CdPoint& point) {
    if (point.distance > earlyOutDistance) return;
    if (m_hasHit && point.distance >= m_point.distance) return;
    m_point = point;
    m_hasHit = true;
    earlyOutDistance = point.distance;
}

void ClosestCdPointCollector::Reset() {
    m_point = CdPoint{};
    m_hasHit = false;
    earlyOutDistance = FLT_MAX;
}

Vector4 Rotate(const Quat& q, const Vector4& v) {
    // v + 2 w (u x v) + 2 u x (u x v), u the vector part.
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx), v.w};
}

Vector4 RotateInverse(const Quat& q, const Vector4& v) { return Rotate(Quat{-q.x, -q.y, -q.z, q.w}, v); }

Vector4 TransformPoint(const Transform& t, const Vector4& p) {
    const Vector4 r = Rotate(t.rotation, {p.x, p.y, p.z, 0.0f});
    return {r.x + t.translation.x, r.y + t.translation.y, r.z + t.translation.z, 1.0f};
}

}  // namespace pal::physics
