#pragma once
// The member parameter exchange of a room with an attached channel: keeps
// every member's parameter set equal on all machines of the room.
//
// Each pass (the worker's idle job "UserParamsExchanger") sends the changed
// parameters of every local member to all members, one reliable message of
// code 0x2100 per local member (the guest's with the guest-context bit), and
// then asks the room to publish its properties. A received message applies
// to the member the channel names as its sender (the sending machine's
// member or its attached guest), never to a member the payload could name,
// and never to a local member. A received "ho" (non-zero) moves the room's
// host flag to its sender, when the room accepts that member as a host
// (the store room: only the lobby owner's member). A member connecting or
// disconnecting marks every local member's whole set changed, so the next
// pass sends everything, and is told to the room's member callback (a
// connection only when the member did not join silently).
//
// Entering the room (its first pass) gives every local member a new, empty
// text-pair list; every kTextPairClearMs the pass empties the list of every
// member that has one.
//
// Threads: Step and Receive on the session worker; the member notices on the
// thread that changes the member list. Locks: the member's "user" lock is
// left before its set's "Keywords::mutex" is taken; Receive holds the set's
// lock while it moves the host flag. Ownership: the room's attachment and
// the idle job hold it; it holds the member list and the room weakly.
#include <atomic>
#include <cstdint>

#include "base/data/SerialStream.h"
#include "net/session/Room.h"
#include "net/session/TimeoutTimer.h"

namespace net {

class IRoom::UsersParameterExchange final : public InstanceObject<IRoom::UsersParameterExchange> {
public:
    static constexpr int32_t kKind = 1;
    static constexpr uint32_t kCode = 0x2100;  // (channel 2 * 16 + kind 1) * 256
    static constexpr const char* kHostKeyword = "ho";
    static constexpr int32_t kTextPairClearMs = 5000;

    UsersParameterExchange(const tpk::ut::SmartPtr<Users>& users, tpk::ut::WeakPtr<ISession> room);

    // One pass; non-zero once finished (the room detached or gone).
    int32_t Step(StepRecord& record);
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length);
    void OnUserAdded(const Users::UserPtr&) {}
    void OnUserRemoved(const Users::UserPtr&) {}
    void OnUserConnected(const Users::UserPtr& member);
    void OnUserDisconnected(const Users::UserPtr& member);

    void Finish() { m_finished.store(1); }
    bool IsFinished() const { return m_finished.load() != 0; }
    // Messages sent and applied since it was made.
    uint64_t GetSentCount() const { return m_sent.load(); }
    uint64_t GetAppliedCount() const { return m_applied.load(); }

private:
    tpk::ut::SmartPtr<IRoom> LockRoom() const;
    void MarkLocalSetsChanged();

    tpk::ut::WeakPtr<Users> m_users;
    tpk::ut::WeakPtr<ISession> m_room;
    std::atomic<uint32_t> m_finished{0};
    std::atomic<uint64_t> m_sent{0};
    std::atomic<uint64_t> m_applied{0};
    // Reused by every pass (worker only).
    tpk::SerialStream m_stream;
    bool m_entered = false;
    TimeoutTimer m_textPairTimer{kTextPairClearMs};
};

}  // namespace net
