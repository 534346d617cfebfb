#pragma once
// The kinds of game event that the event channel (EventController.h) carries
// and the handler jobs through which a received event touches the game.
//
// An event's Execute runs on the session worker and never changes game state:
// it copies the payload into a read stream, wraps it in a job and posts the
// job under a short name ("dmg", "item", "system_event" ...) to its session's
// handler queue; the session runs the queue once a frame on the main thread.
// A job answering 0 runs again next frame with its stream rewound; a job whose
// target has not appeared after kJobLimitMs is dropped (counted, traced).
//
// Authority: a peer's word is taken only where it may speak: system requests
// (kind 9) only from the room's host member and only with the values 1
// (leave) and 2 (retry); generator and mission events (2, 3) and drops and
// pick-up results (kind 8 types 0 and 2) only from the game's host; pick-up
// requests (kind 8 type 1) are handled only on the host; damage (kind 1) only
// from a playing member. The debug kinds 100 and 101 exist only in developer
// builds (VEXARA_DEVELOPER) and nothing sends them: a Release build registers
// neither on any channel, so their records are refused as of no kind; a
// developer build moves its free camera (101) only on the game's host's word.
//
// Lifetimes: the kinds that never finish by themselves (4, the carrier of a
// synchronisation point, and 101) expire after kQuietEventExpiryMs without a
// record, longer than any synchronisation point waits, so records for a point
// the game never had, or a peer that fell silent, cannot pile up.
//
// Threads: factories registered on the main thread; Execute on the session
// worker (mode 0 on the sending thread); jobs on the main thread.
#include <atomic>
#include <cstdint>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "net/session/Session.h"
#include "net/sync/EventController.h"

namespace net {

class IGame;
class IRoom;

enum EventKind : int16_t {
    kEventDamageObject = 1,
    kEventGenerator = 2,
    kEventMission = 3,
    kEventSynchronizeGate = 4,
    kEventSceneObject = 6,
    kEventNoteSceneObject = 7,
    kEventItemDrop = 8,
    kEventSystem = 9,
    kEventTalkManager = 10,
    kEventDebug = 100,
    kEventDebugCameraSync = 101,
};

// System requests (kind 9): request 0 carries a session state.
enum SystemRequest : int32_t { kSystemRequestState = 0, kSystemRequestRoom = 1 };

inline constexpr int32_t kEventTimeoutMs = 10000;
inline constexpr int32_t kQuietEventExpiryMs = 60000;
inline constexpr int32_t kJobLimitMs = 60000;
// A damage payload of this many bytes or fewer carries no damage.
inline constexpr uint64_t kMinDamagePayload = 20;
inline constexpr uint64_t kMinCameraPayload = 9;

class GameSession;

// Where the game events' jobs apply what they carry; the base makes the
// generator spawns (ApplyGeneratorEvent, ObjectRegistration.h). A test puts
// its own in place. Damage events go to ApplyDamageEvent (DamageInfoBatch.h).
class GameEventAppliers {
public:
    virtual ~GameEventAppliers() = default;
    // False keeps the job for the next frame (its generator is not ready).
    virtual bool ApplyGenerator(GameSession* game, tpk::SerialStream& stream);
};
// Null restores the base. Main thread; the registered object outlives its use.
void SetGameEventAppliers(GameEventAppliers* appliers);

// Where an obeyed system request's state goes [the facade's session-state
// queue]. Null restores it. Main thread.
using SessionStateSink = void (*)(int32_t state);
void SetSessionStateSink(SessionStateSink sink);

// Jobs dropped because their target did not appear in time.
uint64_t GetDroppedEventJobs();

// Registers the kinds of the game session (100, 101, 1, 2, 3, 6, 7, 8, 10)
// and of the room session (100, 9, 4) on a controller.
void RegisterGameEventFactories(EventController& controller);
void RegisterRoomEventFactories(EventController& controller);
// The facade's call when a game start completes: the game's controller.
void RegisterGameEventFactories(IGame& game);
// The event controller of a session (empty when it has none of ours).
tpk::ut::SmartPtr<EventController> GetEventController(ISession* session);

// The session of a kind: 4 and 9 the room, the game kinds the game, any
// other kind none. Posts on that session's controller; false when nothing
// was sent.
bool SendEvent(const tpk::ut::WeakPtr<ISession>& game, const tpk::ut::WeakPtr<ISession>& room, int16_t kind,
               const uint8_t* data, uint64_t size, bool unreliable);
// The same with the facade's two session handles.
bool SendEvent(int16_t kind, const uint8_t* data, uint64_t size, bool unreliable);

// Kind 9 {0, 2} and {0, 1}.
bool SendMissionRetryRequest();
bool SendMissionExitRequest();
// Kind 8 with a drop-item record, reliably.
bool SendItemDropEvent(const uint8_t* data, uint64_t size);
// The payload of a mission event (kind 3): id, value.
bool WriteMissionEventPayload(int32_t id, int32_t value, tpk::SerialStream& stream);

// The common base of the event jobs: the time limit, then the kind's run.
class EventJob : public ICommunicate::SerialzieHandlerBase {
public:
    EventJob(tpk::ut::SmartPtr<tpk::SerialStream> payload, uint64_t sender, const char16_t* name)
        : SerialzieHandlerBase(std::move(payload)), m_sender(sender), m_name(name) {}
    int32_t Run(const RunArgs& args) final;
    uint64_t GetSender() const { return m_sender; }

protected:
    // True when done; false to run again next frame.
    virtual bool RunEvent(tpk::SerialStream& stream, ICommunicate* session) = 0;

private:
    uint64_t m_sender;
    const char16_t* m_name;
};

}  // namespace net
