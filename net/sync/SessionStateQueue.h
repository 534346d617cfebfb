#pragma once
// The online facade's queue of session-state requests, which the online-flow
// script's watchdogs read one by one, oldest first. States: 1 leave the
// mission on every peer, 2 retry it, 3 the room is lost or left, 4 room
// ownership must be settled (queued by the room when its lobby owner
// changed), 6 the primary local user signed out; the developer console may
// queue any value.
//
// The location is where the player is in the online flow (1 in a room, 2
// and 3 in a game): while it is 3 a request of 4 queues 3 (the room is gone
// for a player whose mission start was agreed). The hand-over flag is set by
// every request of 4, for the room settings' update to read.
//
// Main thread only (the room's notice of a changed owner arrives in its
// frame step); owned by value by the facade.
#include <cstdint>
#include <deque>

namespace net {

class SessionStateQueue {
public:
    static constexpr int32_t kLeaveMission = 1;
    static constexpr int32_t kRetryMission = 2;
    static constexpr int32_t kRoomLost = 3;
    static constexpr int32_t kHandOver = 4;
    static constexpr int32_t kSignedOut = 6;
    // The location once a mission start was agreed.
    static constexpr int32_t kMissionAgreed = 3;

    // Nothing happens when the state is the last one queued; 4 sets the
    // hand-over flag and becomes 3 at location 3; a state already waiting
    // is not queued twice. Otherwise it becomes the last state and waits.
    void Request(int32_t state);
    // Hand-over flag 0 and last state 0 (the waiting states stay).
    void Reset();
    // Empties the waiting states.
    void ClearPending() { m_pending.clear(); }

    // The oldest waiting state; false when none waits.
    bool Peek(int32_t* state) const;
    bool Pop(int32_t* state);
    // No state waits, or the oldest is 0 (what the game's state sending
    // waits for).
    bool IsQuiet() const { return m_pending.empty() || m_pending.front() == 0; }

    int32_t GetLastState() const { return m_lastState; }
    bool IsHandOver() const { return m_handOver != 0; }
    void ClearHandOver() { m_handOver = 0; }
    int32_t GetLocation() const { return m_location; }
    void SetLocation(int32_t location) { m_location = location; }
    const std::deque<int32_t>& Pending() const { return m_pending; }

private:
    uint8_t m_handOver = 0;
    int32_t m_lastState = 0;
    std::deque<int32_t> m_pending;
    int32_t m_location = 0;
};

}  // namespace net
