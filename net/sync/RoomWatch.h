#pragma once
// What the online facade's frame update remembers of the joined room: the
// last mission, difficulty, weapon and armour limits the room owner
// published and the last member count (each -1, the count 0, until read),
// a changed and a seen mask with one bit per value, the members ready for
// the mission start with the time they have been ready, and the notice
// texts the session worker left for the main thread.
//
// A value read for the first time after a reset is only seen; a later
// change is marked changed and announced (Mark). The pending notices are
// the one part the worker touches (the room's member callback appends under
// the lock); everything else is the main thread's.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/TimeoutTimer.h"
#include "net/session/Users.h"

namespace net {

struct RoomWatch {
    static constexpr uint32_t kDifficulty = 0x01;
    static constexpr uint32_t kMission = 0x02;
    static constexpr uint32_t kWeaponLimit = 0x08;
    static constexpr uint32_t kArmourLimit = 0x10;
    static constexpr uint32_t kMemberCount = 0x20;
    // How long a member stays ready before it is announced (ms).
    static constexpr int32_t kReadyMs = 5000;

    struct ReadyMember {
        tpk::ut::WeakPtr<Users::User> member;
        bool announced = false;
        TimeoutTimer timer{kReadyMs};
    };
    // Members by address: id first, then slot.
    using MemberKey = std::pair<uint32_t, int32_t>;

    void Mark(uint32_t bit) {
        if (seen & bit) changed |= bit;
        seen |= bit;
    }
    // Set in both masks: the changed bit is taken (cleared) and true.
    bool Take(uint32_t bit) {
        if (!(changed & bit) || !(seen & bit)) return false;
        changed &= ~bit;
        return true;
    }
    void Reset() {
        difficulty = mission = armourLimit = weaponLimit = -1;
        memberCount = 0;
        changed = seen = 0;
    }
    // The worker's side.
    void AppendNotice(std::u16string text) {
        tpk::th::ScopedLeave guard(lock);
        pending.push_back(std::move(text));
    }
    std::vector<std::u16string> TakeNotices() {
        std::vector<std::u16string> out;
        tpk::th::ScopedLeave guard(lock);
        out.swap(pending);
        return out;
    }

    uint32_t changed = 0;
    uint32_t seen = 0;
    tpk::th::NamedLock lock{"room_watch"};
    std::vector<std::u16string> pending;
    int32_t difficulty = -1;
    int32_t mission = -1;
    int32_t armourLimit = -1;
    int32_t weaponLimit = -1;
    int32_t memberCount = 0;
    std::map<MemberKey, ReadyMember> members;
};

}  // namespace net
