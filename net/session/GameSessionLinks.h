#pragma once
// The game session's parts that the online game synchronisation builds: the
// event controller (game and room events), the unique-key holder, the bullet
// manager and the damage-information table, and the facade's gate on state
// sending. Each base here is the "nothing there" answer: it takes no
// message, sends nothing, holds nothing and finishes when told to. The game
// session makes one of each in Start (through the registered factories, else
// the base) and binds it to the room's channel and the session worker, so
// the jobs, receivers and resets run in their real order already.
//
// A game event as the synchronisation points use it: an event record whose
// replies go to the peers that took part in it; bit 0 of its flags marks it
// done.
//
// Threads: receivers and Step on the session worker; everything else on the
// main thread. The finished flags are atomics (written by Stop on the main
// thread, read by the jobs). Ownership: shared handles; the game holds its
// parts, the session manager's queue their jobs.
#include <atomic>
#include <cstdint>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "net/session/HandlerQueue.h"
#include "net/session/Users.h"

namespace net {

class ISession;

// A receiver code that no message header matches (a part that takes nothing).
inline constexpr int32_t kNoMessageCode = 0x7FFFFFFF;

class GameEvent {
public:
    virtual ~GameEvent() = default;
    // The bytes of one message as a reply on this event to its peers; false
    // when nothing was sent [nothing sent].
    virtual bool Reply(const tpk::SerialStream& message) {
        (void)message;
        return false;
    }
    void MarkDone() { m_flags.fetch_or(1u); }
    bool IsDone() const { return (m_flags.load() & 1u) != 0; }

private:
    std::atomic<uint32_t> m_flags{0};
};
using GameEventPtr = tpk::ut::SmartPtr<GameEvent>;

// The event controller of a session's channel (3 for the game, 2 for the room).
class EventControllerBase {
public:
    static constexpr int32_t kEventKind = 4;
    explicit EventControllerBase(int32_t channel) : m_channel(channel) {}
    virtual ~EventControllerBase() = default;

    int32_t GetChannel() const { return m_channel; }
    // (channel * 16 + 4) * 256.
    int32_t GetCode() const { return (m_channel * 16 + kEventKind) * 256; }
    virtual void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                         uint32_t length) {
        (void)context, (void)result, (void)header, (void)payload, (void)length;
    }
    // The idle job "EventControllerr": the controller's step, then its finished flag.
    int32_t Step(StepRecord& record) {
        StepEvents(record);
        return m_finished.load();
    }
    // Bytes of events written since the last call, which zeroes them [0].
    virtual int32_t TakeWrittenBytes() { return 0; }
    // A new event of a kind to every member, with the bytes of its message
    // [none: an empty handle].
    virtual GameEventPtr NewEvent(int32_t kind, const tpk::SerialStream& message) {
        (void)kind, (void)message;
        return {};
    }
    void Finish() { m_finished.store(1); }
    bool IsFinished() const { return m_finished.load() != 0; }

protected:
    virtual void StepEvents(StepRecord& record) { (void)record; }

private:
    int32_t m_channel;
    std::atomic<int32_t> m_finished{0};
};

class UniqueKeyHolderBase {
public:
    static constexpr int32_t kFirstKey = 1000;
    virtual ~UniqueKeyHolderBase() = default;
    // Takes no message.
    void Receive(const UserAddress&, int32_t&, uint32_t, const uint8_t*, uint32_t) {}
    // The idle job "UniqueKeyHolder" only reports the finished flag.
    int32_t Step(StepRecord&) { return m_finished.load(); }
    // Back to the initial state: key tables emptied, counter kFirstKey.
    virtual void ResetKeys() {}
    // The scene's world listeners, the tables cleared with them, the step.
    virtual void AttachListeners() {}
    virtual void ClearKeys() {}
    virtual void UpdateStep() {}
    // Once a frame.
    virtual void Update() {}
    // The game's Stop: the pending list emptied (under the holder's own
    // lock), then finished.
    void Finish() {
        ClearPending();
        m_finished.store(1);
    }
    bool IsFinished() const { return m_finished.load() != 0; }

protected:
    virtual void ClearPending() {}

private:
    std::atomic<int32_t> m_finished{0};
};

class BulletManagerBase {
public:
    virtual ~BulletManagerBase() = default;
    virtual void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                         uint32_t length) {
        (void)context, (void)result, (void)header, (void)payload, (void)length;
    }
    // The idle job "BulletMgr".
    int32_t Step(StepRecord& record) {
        StepBullets(record);
        return m_finished.load();
    }
    virtual void Update() {}
    virtual void Reset() {}
    void Finish() { m_finished.store(1); }
    bool IsFinished() const { return m_finished.load() != 0; }

protected:
    virtual void StepBullets(StepRecord& record) { (void)record; }

private:
    std::atomic<int32_t> m_finished{0};
};

class DamageInfoTableBase {
public:
    virtual ~DamageInfoTableBase() = default;
    virtual void Reset() {}
    // Once a frame with the game session that holds it.
    virtual void Update(ISession* game) { (void)game; }
};

// The factories of the parts above [the bases] and the gate on object-state
// sending [always open]. Registered at start-up on the main thread.
struct GameSessionLinks {
    tpk::ut::SmartPtr<EventControllerBase> (*makeEventController)(const tpk::ut::WeakPtr<ISession>& session,
                                                                  int32_t channel) = nullptr;
    tpk::ut::SmartPtr<UniqueKeyHolderBase> (*makeKeyHolder)(const tpk::ut::WeakPtr<ISession>& session) = nullptr;
    tpk::ut::SmartPtr<BulletManagerBase> (*makeBulletManager)(const tpk::ut::WeakPtr<ISession>& session) = nullptr;
    tpk::ut::SmartPtr<DamageInfoTableBase> (*makeDamageTable)() = nullptr;
    // The online facade's request queue is empty or its front request is 0.
    bool (*statesMayBeSent)() = nullptr;
};
void SetGameSessionLinks(const GameSessionLinks& links);
const GameSessionLinks& GetGameSessionLinks();

tpk::ut::SmartPtr<EventControllerBase> MakeEventController(const tpk::ut::WeakPtr<ISession>& session, int32_t channel);
tpk::ut::SmartPtr<UniqueKeyHolderBase> MakeKeyHolder(const tpk::ut::WeakPtr<ISession>& session);
tpk::ut::SmartPtr<BulletManagerBase> MakeBulletManager(const tpk::ut::WeakPtr<ISession>& session);
tpk::ut::SmartPtr<DamageInfoTableBase> MakeDamageTable();
bool StatesMayBeSent();

}  // namespace net
