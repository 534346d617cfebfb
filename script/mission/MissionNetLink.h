#pragma once
// What the mission's conditions need of the online session: whether a
// session exists and has a room to agree on, whether this peer is a guest,
// who the host is, and the sending of a condition's changed state. The online
// layer registers its implementation; the base is offline: no session, not a
// guest, nothing sent. Main thread; a registered link outlives its users.
#include <cstdint>

class MissionNetLink {
public:
    virtual ~MissionNetLink() = default;
    // Either session handle of the online facade is set.
    virtual bool HasSession() const { return false; }
    // With a session: true when the room session has no room object or the
    // room's request-started flag and the flag beside it are both set (the
    // conditions then read 0).
    virtual bool IsRoomHeld() const { return false; }
    virtual bool IsGuest() const { return false; }
    // The peer is the current host of the room.
    virtual bool IsCurrentHost(int32_t peer) const {
        (void)peer;
        return false;
    }
    // Hands the pair (key, state) to the peers as a mission event at once,
    // when the session allows game events.
    virtual void SendFactorState(int32_t key, int32_t state) {
        (void)key;
        (void)state;
    }
};

void SetMissionNetLink(MissionNetLink* link);
MissionNetLink& GetMissionNetLink();
