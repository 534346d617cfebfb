/*
 * Carries one machine from idle to the start of the game, a step at a time, through repeated calls
 * to Update. Start and PublishReady set this machine's ready mark; Update then reads the marks of
 * the room's users and, on the host, publishes the member list. The list read back from the host's
 * values is what starts the game, on the host as on the others. m_cancellable splits the vote in
 * two: while it is set the start timer keeps being pushed back and Cancel works, and once it is 0
 * the timer runs down.
 */
#include "net/sync/MissionStartVote.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "net/session/Parameters.h"
#include "net/sync/Network.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomText.h"

namespace net {

namespace {

std::string NarrowValue(const Users::UserPtr& user, const char* key) {
    const tpk::ut::SmartPtr<Parameters> set = user ? user->GetParameters() : tpk::ut::SmartPtr<Parameters>();
    if (!set) return {};
    // The value is copied out under the set's mutex, so callers compare and split it without
    // holding a lock. A missing user or set reads as empty text, the same as no mark or no list.
    tpk::th::ScopedLeave guard(set->Mutex());
    const std::u16string text = WideValue(set->Find(key));
    return tpk::ut::ch::Utf16ToUtf8(text);
}

bool IsLocalHost(const Users::UserList& local) {
    for (const Users::UserPtr& user : local)
        if (user && user->IsHost()) return true;
    return false;
}

}  // namespace

// Update starts no game on a stopped timer, so nothing can begin before the timer has been armed
// once.
MissionStartVote::MissionStartVote() { m_startTimer.SetStopped(true); }

void MissionStartVote::SetState(int32_t state) {
    // The state is stored before the callback runs, so a callback that asks GetState sees the new
    // one.
    m_state = state;
    if (m_stateCallback) m_stateCallback(m_stateUser, state);
}

void MissionStartVote::RestartStartTimer() {
    m_startTimer.SetLimitMs(kStartDelayMs);
    m_startTimer.SetStopped(false);
    m_startTimer.Restart();
}

bool MissionStartVote::Start() {
    RestartStartTimer();
    if (m_state != kIdle) return false;
    const Network::RoomSession room = CurrentRoom();
    Users::UserList users;
    if (room.IsValid()) room->GetUsers(users);
    SetState(kReadyRequested);
    // Alone, or without a valid room, the mark goes out at once. With two or more users the state
    // stays kReadyRequested and the next Update publishes.
    if (users.Count() < 2) return PublishReady();
    return true;
}

bool MissionStartVote::PublishReady() {
    RestartStartTimer();
    if (m_state != kReadyRequested) return false;
    const Network::RoomSession room = CurrentRoom();
    bool localHost = false;
    if (room.IsValid()) {
        // Host and member count are remembered as they are now. Update measures the room against
        // them: three users here and two or four later cancels a vote that is still open.
        m_host = tpk::ut::WeakPtr<Users::User>(room->GetHost());
        Users::UserList local;
        room->GetLocalUsers(local);
        localHost = IsLocalHost(local);
        Users::UserList users;
        room->GetUsers(users);
        m_memberCount = static_cast<int32_t>(users.Count());
    }
    // The two marks are not equal in Update's count: the host must show exactly "c1", while any
    // non-empty text will do for another member.
    SetLocalUserValue(-1, RoomPropertyKey::kReady, localHost ? "c1" : "cs");
    SetState(kReadyPublished);
    return true;
}

void MissionStartVote::Cancel(int32_t reason) {
    if (!m_cancellable) return;
    if (Network* network = Network::GetInstance()) network->RequestEndGame();
    // An empty mark counts as not ready on the other machines. Mark and state are both cleared
    // before the cancel callback is called.
    SetLocalUserValue(-1, RoomPropertyKey::kReady, "");
    if (m_state != kIdle) SetState(kIdle);
    tpk::DebugPrint("net::MissionStartVote : cancelled (%d)\n", reason);
    if (m_cancelCallback) m_cancelCallback(m_cancelUser, reason);
}

void MissionStartVote::Update(bool cancelRequest) {
    if (m_state == kGameStarted) return;
    if (m_state == kReadyRequested) {
        PublishReady();
        return;
    }
    Network* network = Network::GetInstance();
    const Network::RoomSession room = CurrentRoom();
    const Users::UserPtr host = room.IsValid() ? room->GetHost() : Users::UserPtr();
    Users::UserList users;
    if (room.IsValid()) room->GetUsers(users);
    bool listPresent = false;
    Users::UserList listed;
    if (host) {
        const std::string list = NarrowValue(host, RoomPropertyKey::kList2);
        if (!list.empty()) {
            listPresent = true;
            std::vector<std::string> ids;
            size_t begin = 0;
            while (begin < list.size()) {
                const size_t comma = list.find(',', begin);
                const size_t end = comma == std::string::npos ? list.size() : comma;
                // Empty pieces are skipped, so the comma after the last id adds nothing: "a,b,"
                // gives a and b.
                if (end > begin) ids.push_back(list.substr(begin, end - begin));
                begin = end + 1;
            }
            for (const Users::UserPtr& user : users)
                if (user && std::find(ids.begin(), ids.end(), UserIdText(user)) != ids.end()) listed.Append(user);
            Users::UserList local;
            room->GetLocalUsers(local);
            for (const Users::UserPtr& user : local) {
                if (!user || std::find(ids.begin(), ids.end(), UserIdText(user)) == ids.end()) continue;
                // A machine that has not voted yet but finds its user in the list is drawn into
                // the vote here.
                if (m_state == kIdle) Start();
                if (m_cancellable) {
                    m_cancellable = 0;
                    // The start waits its full delay from the moment the list is taken.
                    RestartStartTimer();
                }
            }
        }
    } else {
        // Without a host the vote opens again, so the checks below can cancel it even after the
        // list was taken.
        m_cancellable = 1;
    }
    if (listPresent) {
        if (m_cancellable) {
            // A list is there but names no local user, so this machine's start is put off again.
            RestartStartTimer();
        } else if (!m_startTimer.IsStopped() && m_startTimer.IsExpired() && network &&
                   network->GetStateQueue().GetLastState() != SessionStateQueue::kRoomLost) {
            SetLocalUserValue(-1, RoomPropertyKey::kListedCount, std::to_string(listed.Count()));
            // A member that took the list late may hold the host's first
            // point of this game already: only what came before goes.
            room->ClearSyncPointsBeforeGame();
            const auto job = room->StartGame(listed);
            network->RequestStartGame(job);
            network->GetStateQueue().SetLocation(SessionStateQueue::kMissionAgreed);
            tpk::DebugPrint("net::MissionStartVote : the game starts with %zu members\n",
                            static_cast<size_t>(listed.Count()));
            SetState(kGameStarted);
            return;
        }
    }
    if (m_state != kIdle) {
        const Users::UserPtr remembered = m_host.Lock();
        if (!remembered) {
            Cancel(kCancelHost);
        } else {
            bool hostFound = false;
            size_t ready = 0;
            for (const Users::UserPtr& user : users) {
                if (!user) continue;
                const std::string mark = NarrowValue(user, RoomPropertyKey::kReady);
                if (user->IsHost()) {
                    // The comparison is by address, so another member who has become host does not
                    // count as the remembered one.
                    if (user.Get() == remembered.Get()) hostFound = true;
                    if (mark == "c1") ++ready;
                } else if (!mark.empty()) {
                    ++ready;
                }
            }
            if (m_cancellable && cancelRequest) {
                Cancel(kCancelOwner);
            } else if (!hostFound) {
                // With the list fixed, Cancel returns at once and the countdown goes on.
                Cancel(kCancelHost);
            } else if (static_cast<int32_t>(users.Count()) == m_memberCount) {
                tpk::th::ScopedLeave guard(m_lock);
                Users::UserList local;
                room->GetLocalUsers(local);
                // Every entry must be ready: with three users that takes the host's "c1" and two
                // other marks. Testing m_cancellable keeps the list from being published again on
                // the next Update.
                if (m_publishTimer.IsExpired() && m_cancellable && ready == users.Count() && IsLocalHost(local)) {
                    std::string list;
                    for (const Users::UserPtr& user : users) list += UserIdText(user) + ",";
                    SetLocalUserValue(-1, RoomPropertyKey::kList1, list);
                    SetLocalUserValue(-1, RoomPropertyKey::kList2, list);
                    m_cancellable = 0;
                    RestartStartTimer();
                    tpk::DebugPrint("net::MissionStartVote : members listed: %s\n", list.c_str());
                }
            } else if (m_cancellable) {
                Cancel(kCancelMembers);
            }
        }
    }
    // Restarting on each open Update makes the 1000 ms count from the moment the list is fixed,
    // not from the first ready mark.
    if (m_cancellable) RestartStartTimer();
}

}  // namespace net
