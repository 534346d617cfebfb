#pragma once
// What the mission's conditions need of the online session: whether a
// session exists and has a room to agree on, whether this peer is a guest,
// who the host is, and the sending of a condition's changed state. The online
// layer registers its implementation; the base is offline: no session, not a
// guest, nothing sent. Main thread; a registered link outlives its users.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

namespace xgs::game {
class SceneObject;
}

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

    // ---- the cast ----
    // The current game mode is an online one.
    virtual bool IsOnlineMode() const { return false; }
    // The game session's members in session order: the pad of each local
    // member, -1 for a remote one. False without a session.
    virtual bool CollectMembers(int32_t pads[4], int32_t* localCount, int32_t* count) const {
        (void)pads;
        (void)localCount;
        (void)count;
        return false;
    }
    // The online player object of a member; its member slot, -1 for none.
    virtual xgs::game::SceneObject* CreateMemberPlayer(int32_t member, const tpk::mt::Matrix& world,
                                                       int32_t* slot) {
        (void)member;
        (void)world;
        *slot = -1;
        return nullptr;
    }
    // Registers an object with the session under (code offset, index).
    virtual void RegisterObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool remote,
                                uint32_t offset, int32_t index, float value) {
        (void)object;
        (void)remote;
        (void)offset;
        (void)index;
        (void)value;
    }
    // Sets the registered object's state-sending period (frames): the reload
    // value, the running countdown lowered to it.
    virtual void SetSyncPeriod(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, int32_t period) {
        (void)object;
        (void)period;
    }
    // Starts the room's request of the current room session, when one exists.
    virtual void BeginRoomRequest() {}
    // The synchronisation gate under a key: false while peers are missing.
    virtual bool PassGate(int64_t key, int32_t retry) {
        (void)key;
        (void)retry;
        return true;
    }
    // The online facade's synchronisation state value.
    virtual void SetSyncState(int32_t value) { (void)value; }
};

void SetMissionNetLink(MissionNetLink* link);
MissionNetLink& GetMissionNetLink();
