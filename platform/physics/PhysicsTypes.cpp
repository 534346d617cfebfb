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
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

int32_t LiveObjectCount() { return g_liveObjects.load(std::memory_order_relaxed); }

void ClosestRayHitCollector::AddRayHit(const RayHit& hit) {
    if (hit.fraction > earlyOutFraction) return;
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

}  // namespace pal::physics
