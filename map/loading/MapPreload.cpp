/*
 * Keeps a placement entry's records and position for a preload, with a last-drawn stamp that
 * starts at creation, so a new preload does not count as long out of sight.
 */
#include "map/loading/MapPreload.h"

#include "platform/os/Os.h"

namespace map {

Preload_Base::Preload_Base(const PreloadParam& param)
    : m_manager(param.manager),
      m_mapoRecord(param.mapoRecord),
      m_entry(param.entry),
      m_classRecord(param.classRecord),
      m_drawnAt(pal::os::QueryPerformanceCounter()) {
    if (param.params) m_document = *param.params;
    const tpk::mt::Vector at = param.world.GetRow(3);
    m_position = {at.x, at.y, at.z, 1.0f};
}

void Preload_Base::MarkDrawn() {
    tpk::th::SpinLockGuard guard(m_stampLock);
    m_drawnAt = pal::os::QueryPerformanceCounter();
}

bool Preload_Base::IsOutOfSightLong() const {
    tpk::th::SpinLockGuard guard(m_stampLock);
    // Read under the lock, so that no MarkDrawn can stamp a later time in between and wrap the
    // unsigned difference.
    const uint64_t now = pal::os::QueryPerformanceCounter();
    const float seconds = static_cast<float>(now - m_drawnAt) /
                          static_cast<float>(pal::os::QueryPerformanceFrequency());
    return seconds > kOutOfSightSeconds;
}

void Preload_Base::SetDrawnAt(uint64_t counter) {
    tpk::th::SpinLockGuard guard(m_stampLock);
    m_drawnAt = counter;
}

}  // namespace map
