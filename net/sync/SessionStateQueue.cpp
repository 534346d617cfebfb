/*
 * Holds session states in arrival order, with no state waiting twice.
 */
#include "net/sync/SessionStateQueue.h"

#include <algorithm>

namespace net {

void SessionStateQueue::Request(int32_t state) {
    if (state == m_lastState) return;
    if (state == kHandOver) m_handOver = 1;
    // Rewritten before the duplicate search, so at location 3 a request of 4 adds nothing when a 3
    // already waits, though its flag is set.
    if (m_location == kMissionAgreed && state == kHandOver) state = kRoomLost;
    if (std::find(m_pending.begin(), m_pending.end(), state) != m_pending.end()) return;
    m_lastState = state;
    m_pending.push_back(state);
}

void SessionStateQueue::Reset() {
    m_handOver = 0;
    m_lastState = 0;
}

bool SessionStateQueue::Peek(int32_t* state) const {
    if (m_pending.empty()) return false;
    if (state) *state = m_pending.front();
    return true;
}

bool SessionStateQueue::Pop(int32_t* state) {
    if (!Peek(state)) return false;
    m_pending.pop_front();
    return true;
}

}  // namespace net
