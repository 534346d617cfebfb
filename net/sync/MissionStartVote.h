#pragma once
// One machine's side of the vote before a mission starts from a room: every
// member declares itself ready ("cm": "c1" the host, "cs" a member), the
// host checks that every member is ready and that nobody left or joined,
// publishes the list of the members who take part ("l1", "l2": their id
// texts, each followed by ","), and every machine that finds itself in the
// list starts the game session with exactly those members once its start
// timer (1000 ms) has run out. All traffic goes through the member values;
// there is no message of its own. The start drops the room's sync points
// but the host's opens this machine has not reached yet: a member that took
// the list late may hold the host's first point of the new game by then.
//
// States: 0 idle, 1 ready requested, 2 ready published, 4 game started.
// Cancel returns a cancellable vote to 0 with a reason: 1 the host changed
// or left, 2 the owner asked, 3 the member count changed. Once the list is
// fixed nothing cancels.
//
// Main thread; the lock guards the host's check-and-publish against the
// owner's use of the same record. Times are of the online clock.
#include <cstdint>

#include "base/threads/SpinLock.h"
#include "net/session/TimeoutTimer.h"
#include "net/session/Users.h"

namespace net {

class MissionStartVote {
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kReadyRequested = 1;
    static constexpr int32_t kReadyPublished = 2;
    static constexpr int32_t kGameStarted = 4;
    static constexpr int32_t kCancelHost = 1;
    static constexpr int32_t kCancelOwner = 2;
    static constexpr int32_t kCancelMembers = 3;
    static constexpr int32_t kStartDelayMs = 1000;
    static constexpr int32_t kPublishDelayMs = 1000;

    using StateCallback = void (*)(void* user, int32_t state);
    using CancelCallback = void (*)(void* user, int32_t reason);

    MissionStartVote();

    void SetStateCallback(StateCallback callback, void* user) {
        m_stateCallback = callback;
        m_stateUser = user;
    }
    void SetCancelCallback(CancelCallback callback, void* user) {
        m_cancelCallback = callback;
        m_cancelUser = user;
    }

    bool Start();
    bool PublishReady();
    void Cancel(int32_t reason);
    void Update(bool cancelRequest);

    int32_t GetState() const { return m_state; }
    bool IsCancellable() const { return m_cancellable != 0; }
    int32_t GetMemberCountAtReady() const { return m_memberCount; }
    TimeoutTimer& GetPublishTimer() { return m_publishTimer; }

private:
    void SetState(int32_t state);
    void RestartStartTimer();

    int32_t m_state = kIdle;
    uint8_t m_cancellable = 1;
    int32_t m_memberCount = 0;
    tpk::ut::WeakPtr<Users::User> m_host;
    TimeoutTimer m_startTimer{-1};
    StateCallback m_stateCallback = nullptr;
    void* m_stateUser = nullptr;
    CancelCallback m_cancelCallback = nullptr;
    void* m_cancelUser = nullptr;
    tpk::th::NamedLock m_lock{"mission_start_vote"};
    TimeoutTimer m_publishTimer{kPublishDelayMs};
};

}  // namespace net
