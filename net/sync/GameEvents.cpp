/*
 * Turns records that arrive on the game and room event channels into jobs for their session, and
 * sends the same kinds of event from this peer. A controller builds an event through its
 * registered factory; when a record is delivered, the event wraps the payload in a handler job and
 * posts it. The job checks the sender's role where its kind asks for that, then reads the payload
 * and hands it to the game. RunEvent answers true when the job is over, refused or applied, and
 * false to be tried again, so a false answer has to leave the stream ready to be read from its
 * start. In the other direction, SendEvent picks the channel by kind, and a kind works only on a
 * controller where its factory was registered.
 */
#include "net/sync/GameEvents.h"

#include <memory>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TalkManager.h"
#include "game/objects/cameras/CameraMessage.h"
#include "net/session/GameSession.h"
#include "net/session/Room.h"
#include "net/session/Syncronize.h"
#include "net/sync/DamageInfoBatch.h"
#include "net/sync/Network.h"
#include "net/sync/ObjectRegistration.h"
#include "script/mission/FactorBase.h"
#include "script/mission/MissionMgr.h"

using net::EventJob;
using net::ICommunicate;
using tpk::SerialStream;
using StreamPtr = tpk::ut::SmartPtr<SerialStream>;

namespace net {
namespace {

GameEventAppliers g_baseAppliers;
// The pointer is swapped atomically but the object is not owned: a replacement must outlive every
// job that may still load it.
std::atomic<GameEventAppliers*> g_appliers{&g_baseAppliers};
// Counts only jobs that ran out of time in EventJob::Run; refused or broken events end with true
// and are not counted.
std::atomic<uint64_t> g_droppedJobs{0};

// The default sink. Without a Network instance the request is lost, not kept for later.
void QueueOnFacade(int32_t state) {
    if (Network* network = Network::GetInstance()) network->GetStateQueue().Request(state);
}
std::atomic<SessionStateSink> g_stateSink{&QueueOnFacade};

// Compares the whole packed address, so id and slot must both match: id 5 in slot 2 packs to
// 0x0000000500000002, and the same id in slot 3 is another sender. An empty member matches nobody.
bool IsMember(const Users::UserPtr& member, uint64_t sender) {
    return member && PackUserId(member->GetAddress()) == sender;
}

// The host is looked up when the job runs, not when the event was sent. If the host changes while
// a job waits, the next attempt judges the sender against the new one.
bool IsFromHost(ICommunicate* session, uint64_t sender) { return session && IsMember(session->GetHost(), sender); }

// Asks the session for its users on each call, so a job that waits sees members leave between
// attempts. A null session counts as not playing.
bool IsFromPlayingMember(ICommunicate* session, uint64_t sender) {
    if (!session) return false;
    Users::UserList members;
    session->GetUsers(members);
    for (const Users::UserPtr& member : members) {
        if (IsMember(member, sender)) return true;
    }
    return false;
}

// Keeps the id half and drops the slot: 0x0000000500000002 gives 5.
int32_t SenderId(uint64_t sender) { return static_cast<int32_t>(UnpackUserId(sender).id); }

}  // namespace

// Null puts the default sink back, so the stored pointer is never null and the system job can call
// it untested.
void SetSessionStateSink(SessionStateSink sink) { g_stateSink.store(sink ? sink : &QueueOnFacade); }

// An override keeps the RunEvent contract, because the generator job returns this result
// unchanged: true ends the job, false asks for another attempt.
bool GameEventAppliers::ApplyGenerator(GameSession* game, tpk::SerialStream& stream) {
    return ApplyGeneratorEvent(game, stream);
}

void SetGameEventAppliers(GameEventAppliers* appliers) { g_appliers.store(appliers ? appliers : &g_baseAppliers); }
uint64_t GetDroppedEventJobs() { return g_droppedJobs.load(); }

// Returns 1 when the job is over and 0 to be run again. RunEvent comes before the time test, so a
// job that has already reached kJobLimitMs still gets one last attempt with its target perhaps
// present. Without a step record no time is known and a waiting job is not dropped.
int32_t EventJob::Run(const RunArgs& args) {
    if (!Payload()) return 1;
    if (RunEvent(*Payload(), args.session)) return 1;
    if (args.step && args.step->elapsedMs >= kJobLimitMs) {
        g_droppedJobs.fetch_add(1);
        tpk::DebugPrint(u"EventJob : %ls dropped, its target did not appear in %d ms\n", m_name, kJobLimitMs);
        return 1;
    }
    return 0;
}

}  // namespace net

// ---- The handler jobs ---------------------------------------------------------------------

// Kind 1: the damage information, applied to its targets; the job keeps
// the event's state while targets wait for their objects.
class Event_DamageObject_Handler final : public EventJob {
public:
    static constexpr const char16_t* kName = u"dmg";
    Event_DamageObject_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, kName) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        // Tested on every attempt, not just the first: if the sender leaves while some targets are
        // still awaited, the rest of the damage is refused and the job ends.
        if (!net::IsFromPlayingMember(session, GetSender())) {
            tpk::DebugPrint("Event_DamageObject_Handler : dmg refused, the sender does not play\n");
            return true;
        }
        return net::ApplyDamageEvent(dynamic_cast<net::GameSession*>(session), stream, m_state);
    }

private:
    // Lives in the job because Run calls RunEvent on the same job again; a local variable would
    // lose what earlier attempts had recorded.
    net::DamageEventState m_state;
};

// Kind 2: a generator's spawn, through its applier (the spawner piece).
class Event_Generator_Handler final : public EventJob {
public:
    static constexpr const char16_t* kName = u"dmg_object";
    Event_Generator_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, kName) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        // Comes before the host test on purpose of order: with a null session IsFromHost would be
        // false and end the job for good, while false here keeps it waiting up to the time limit.
        if (!dynamic_cast<net::GameSession*>(session)) return false;
        if (!net::IsFromHost(session, GetSender())) {
            tpk::DebugPrint("Event_Generator_Handler : dmg_object refused, not from the host\n");
            return true;
        }
        return net::g_appliers.load()->ApplyGenerator(dynamic_cast<net::GameSession*>(session), stream);
    }
};

// Kind 3: a mission condition's state, waiting for the mission to know it.
class Event_Mission_Handler final : public EventJob {
public:
    static constexpr const char16_t* kName = u"mission_event";
    Event_Mission_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, kName) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        if (!net::IsFromHost(session, GetSender())) {
            tpk::DebugPrint("Event_Mission_Handler : mission_event refused, not from the host\n");
            return true;
        }
        const int32_t id = static_cast<int32_t>(stream.ReadInt());
        const int32_t value = static_cast<int32_t>(stream.ReadInt());
        if (stream.IsFailed()) {
            tpk::DebugPrint("Event_Mission_Handler : broken mission_event\n");
            return true;
        }
        // Rewound before the mission is looked up, so that every later return of false leaves both
        // items to be read again. The job waits while there is no mission manager, no mission, or
        // SetRemoteFactorState answers false.
        stream.Seek(0);
        MissionMgr* missions = MissionMgr::GetInstance();
        MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && SetRemoteFactorState(*mission, id, value);
    }
};

// Kind 4: a synchronisation point's message for the room's table.
class Event_SynchronizeGate_Handler final : public EventJob {
public:
    Event_SynchronizeGate_Handler(StreamPtr payload, tpk::ut::WeakPtr<net::EventBase> event, uint64_t sender)
        : EventJob(std::move(payload), sender, u"同期ゲート"), m_event(std::move(event)) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        // The lock keeps the event alive during Receive, which gets it as the handle to reply
        // through. If the event ended before this job ran, the message is dropped. The job is over
        // after one attempt in either case.
        const tpk::ut::SmartPtr<net::EventBase> event = m_event.Lock();
        auto* room = dynamic_cast<net::IRoom*>(session);
        if (event && room) room->GetSyncTable().Receive(net::UnpackUserId(GetSender()), net::GameEventPtr(event), stream);
        return true;
    }

private:
    // Weak, so that a queued job does not prolong the life of an event that has expired in the
    // meantime.
    tpk::ut::WeakPtr<net::EventBase> m_event;
};

// Kinds 6 and 7: an object's event or note event for its copy here.
class Event_SceneObject_Handler final : public EventJob {
public:
    Event_SceneObject_Handler(StreamPtr payload, uint64_t sender, int32_t delivery)
        : EventJob(std::move(payload), sender, u"so"), m_delivery(delivery) {}

protected:
    // Reads the object key, then waits or gives up by what it finds. An object not here yet, or a
    // network object without its info, rewinds the stream and returns false; an object known to be
    // gone, one not controllable, or one of another class ends the job. On success the stream is
    // left just behind the key, which is where the receiving object starts to read.
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        auto* game = dynamic_cast<net::GameSession*>(session);
        if (!game) return true;
        const int32_t key = static_cast<int32_t>(stream.ReadInt());
        if (stream.IsFailed()) return true;
        const tpk::ut::SmartPtr<xgs::game::SceneObject> object = game->FindObjectByKey(key).Lock();
        if (!object) {
            // Separates an object that has been removed from one that has not appeared yet.
            // Without this test each late event for a removed object would be retried until the
            // time limit and be counted as dropped.
            if (game->GetSyncObjects().IsObjectGone(key)) return true;
            stream.Seek(0);
            return false;
        }
        if (auto* network = dynamic_cast<net::NetworkObject*>(object.Get())) {
            if (!network->GetInfo()) {
                stream.Seek(0);
                return false;
            }
            if (!network->IsControllable()) return true;
        }
        auto* target = dynamic_cast<GameObjectBase*>(object.Get());
        if (!target) return true;
        // A member's last events can come after it left the game (held by
        // a lost datagram's resend, or waiting for its target): a shot or a
        // seat of a member who no longer plays must not act on the others.
        if (!net::IsFromPlayingMember(session, GetSender())) {
            tpk::DebugPrint("Event_SceneObject_Handler : %s for object %d from a gone member %d dropped\n",
                            m_delivery == 0 ? "so" : "so_note", key, net::SenderId(GetSender()));
            return true;
        }
        if (m_delivery == 0) target->ReceiveEvent(stream);
        else target->ReceiveNoteEvent(stream);
        return true;
    }

private:
    // 0 calls ReceiveEvent, any other value ReceiveNoteEvent; the two scene object events pass 0
    // and 1.
    int32_t m_delivery;
};

// Kind 8: the drop-item manager's record, with the authority rules of its types.
class Event_ItemDrop_Handler final : public EventJob {
public:
    static constexpr const char16_t* kName = u"item";
    Event_ItemDrop_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, kName) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        const int32_t type = static_cast<int32_t>(stream.ReadInt());
        if (stream.IsFailed()) return true;
        // The type was only peeked at to choose the rule; ReceiveEvent gets the stream from its
        // start and reads the type again.
        stream.Seek(0);
        // The rule turns round with the type. A pick-up request is handled only where this peer is
        // the host, and other peers end it silently apart from the trace; every other type is a
        // decision of the host and is taken only when the host sent it.
        if (type == DropItemManager::kEventPickupRequest) {
            if (!session || !session->IsHost()) {
                tpk::DebugPrint("Event_ItemDrop_Handler : item pick-up request left to the host\n");
                return true;
            }
        } else if (!net::IsFromHost(session, GetSender())) {
            tpk::DebugPrint("Event_ItemDrop_Handler : item type %d refused, not from the host\n", type);
            return true;
        }
        if (DropItemManager* drops = DropItemManager::GetInstance()) drops->ReceiveEvent(net::SenderId(GetSender()), stream);
        return true;
    }
};

// Kind 9: a system request, obeyed only from the room's host.
class Event_System_Handler final : public EventJob {
public:
    static constexpr const char16_t* kName = u"system_event";
    Event_System_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, kName) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        // The two items SendSystemState writes, in the same order; a change of the layout has to
        // be made in both places.
        const int32_t request = static_cast<int32_t>(stream.ReadInt());
        const int32_t value = static_cast<int32_t>(stream.ReadInt());
        if (stream.IsFailed() || request != net::kSystemRequestState) {
            tpk::DebugPrint("Event_System_Handler : system_event request %d ignored\n", request);
            return true;
        }
        if (!net::IsFromHost(session, GetSender())) {
            tpk::DebugPrint("Event_System_Handler : system_event {0, %d} refused, not from the room's host\n", value);
            return true;
        }
        // Only these two states can be asked for from outside. The value goes straight to the
        // state sink, so a new request must be added here before a peer can trigger it.
        if (value != net::SessionStateQueue::kLeaveMission && value != net::SessionStateQueue::kRetryMission) {
            tpk::DebugPrint("Event_System_Handler : system_event {0, %d} refused, no such request\n", value);
            return true;
        }
        tpk::DebugPrint("Event_System_Handler : system_event {0, %d} queued\n", value);
        net::g_stateSink.load()(value);
        return true;
    }
};

// Kind 10: a radio talk for the talk manager.
class Event_TalkManager_Handler final : public EventJob {
public:
    static constexpr const char16_t* kName = u"tm";
    Event_TalkManager_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, kName) {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        (void)session;
        // Without a talk manager the talk is dropped, not held back: a false answer would play it
        // late, once a manager appeared.
        if (TalkManager* talk = TalkManager::GetInstance()) talk->ReceiveTalkEvent(stream);
        return true;
    }
};

// Kind 101: the free camera placed where a developer's peer looks.
class Event_DebugCameraSync_Handler final : public EventJob {
public:
    Event_DebugCameraSync_Handler(StreamPtr payload, uint64_t sender) : EventJob(std::move(payload), sender, u"dc") {}

protected:
    bool RunEvent(SerialStream& stream, ICommunicate* session) override {
        if (!net::IsFromHost(session, GetSender())) {
            tpk::DebugPrint("Event_DebugCameraSync_Handler : dc refused, not from the host\n");
            return true;
        }
        xgs::game::System* system = xgs::game::System::GetInstance();
        if (!system) return true;
        tpk::mt::Vector rotation{};
        tpk::mt::Vector position{};
        // Rotation comes first, then position. A payload too short for both ends the job before
        // the camera is touched.
        if (!stream.ReadVector4Half(rotation) || !stream.ReadVector3(position)) return true;
        tpk::mt::Matrix place = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix::FromQuaternion(place, tpk::mt::Quaternion{rotation.x, rotation.y, rotation.z, rotation.w});
        // The translation sits in the fourth row with w = 1, behind the rotation taken from the
        // quaternion.
        place.SetRow(3, tpk::mt::Vector{position.x, position.y, position.z, 1.0f});
        // Passes the address of a local matrix, which is valid only until this function returns.
        system->SendMessageToCameras(CameraMessage::FreeCameraPlace, &place);
        return true;
    }
};

namespace net {
namespace {

// The kinds whose delivery becomes one job on the controller's session and
// that finish after every mode but creation.
class JobEvent : public EventBase {
public:
    JobEvent(const InitParam& param, int32_t timeoutMs, const char16_t* jobName)
        : EventBase(param, timeoutMs), m_jobName(jobName) {}

    // Creation does nothing. A delivery posts one job if the size is accepted and the session
    // still lives; otherwise the payload is dropped, yet the step goes on to the finish test.
    // Since ticks and timeouts reach that test too, a local event that gets no delivery is
    // finished by its first tick, unless its class overrides Finishes. The size is returned whole
    // in every case.
    uint64_t Execute(const uint64_t* sender, int32_t mode, const uint8_t* data, uint64_t size) override {
        if (mode == kCreated) return size;
        if (mode == kDelivered && Accepts(size)) {
            StreamPtr payload(new SerialStream(data, static_cast<size_t>(size)));
            const uint64_t from = sender ? *sender : kLocalUserId;
            const tpk::ut::SmartPtr<ICommunicate> session = GetController() ? GetController()->LockSession()
                                                                             : tpk::ut::SmartPtr<ICommunicate>();
            if (session) session->PostHandler(MakeJob(payload, from), m_jobName);
        }
        if (Finishes()) SetFinished();
        return size;
    }

protected:
    // Called once for each accepted delivery; must return a new job, as the session runs each one
    // on its own, perhaps over many steps.
    virtual tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> MakeJob(const StreamPtr& payload, uint64_t sender) = 0;
    // False skips the job only; it does not keep the event pending.
    virtual bool Accepts(uint64_t size) {
        (void)size;
        return true;
    }
    // A class that returns false here stays pending and can take further records under the same
    // key, so it needs a timeout or an expiry to end.
    virtual bool Finishes() const { return true; }

private:
    // Kept as a bare pointer, so the name must live as long as the program, as the literals used
    // here do.
    const char16_t* m_jobName;
};

// Takes over a job fresh from new; the raw pointer must not be used or wrapped a second time.
template <typename Job>
tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> Wrap(Job* job) {
    return tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase>(job);
}

// A kind whose delivery becomes one job of its job class (named Job::kName).
template <typename Job>
class OneJobEvent : public JobEvent {
public:
    // Job has to offer a static kName and a constructor from payload and sender. Kinds whose jobs
    // need more, such as a weak event handle or a delivery number, derive from JobEvent directly.
    OneJobEvent(const InitParam& param, int32_t timeoutMs) : JobEvent(param, timeoutMs, Job::kName) {}

protected:
    tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> MakeJob(const StreamPtr& p, uint64_t s) override {
        return Wrap(new Job(p, s));
    }
};

// One factory per kind: the kind's number and its event's timeout.
template <typename E, int16_t Kind, int32_t TimeoutMs>
class KindFactory final : public EventBase::FactoryBase {
public:
    int16_t TypeId() const override { return Kind; }
    // E is complete by the time this is instantiated, although each event class names its factory
    // inside its own body. E needs a public constructor taking the param and the timeout.
    tpk::ut::SmartPtr<EventBase> Create(const EventBase::InitParam& param) override { return Make<E>(param, TimeoutMs); }
};

}  // namespace

class Event_DamageObject final : public OneJobEvent<Event_DamageObject_Handler> {
public:
    using OneJobEvent::OneJobEvent;
    using Factory = KindFactory<Event_DamageObject, kEventDamageObject, kEventTimeoutMs>;

protected:
    bool Accepts(uint64_t size) override {
        // Strictly greater: a payload of exactly kMinDamagePayload bytes is turned away. Nothing
        // of it is decoded, hence the fixed cause of -1 in the trace.
        if (size > kMinDamagePayload) return true;
        tpk::DebugPrint("Event_DamageObject :: cause=%d , len=%d , revision=%d , key=%d,%d\n", -1,
                        static_cast<int32_t>(size), GetRevision(), GetKey().serial,
                        static_cast<int32_t>(UnpackUserId(GetKey().sender).id));
        return false;
    }
};

class Event_Generator final : public OneJobEvent<Event_Generator_Handler> {
public:
    using OneJobEvent::OneJobEvent;
    using Factory = KindFactory<Event_Generator, kEventGenerator, kEventTimeoutMs>;
};

class Event_Mission final : public OneJobEvent<Event_Mission_Handler> {
public:
    using OneJobEvent::OneJobEvent;
    using Factory = KindFactory<Event_Mission, kEventMission, kEventTimeoutMs>;
};

// Carrier of the synchronisation points: never finishes and has no timeout,
// but expires once quiet for longer than a synchronisation point waits.
class Event_SynchronizeGate final : public JobEvent {
public:
    Event_SynchronizeGate(const InitParam& param, int32_t timeoutMs) : JobEvent(param, timeoutMs, u"同期ゲート") {}
    using Factory = KindFactory<Event_SynchronizeGate, kEventSynchronizeGate, EventBase::kNoTimeout>;
    // Each record or re-post restarts the quiet time, so a synchronisation point still in use
    // keeps its carrier.
    int32_t GetExpiryMs() const override { return kQuietEventExpiryMs; }

protected:
    bool Finishes() const override { return false; }
    tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> MakeJob(const StreamPtr& p, uint64_t s) override {
        // The job needs the event itself to answer through, which is why this kind passes its weak
        // handle as well.
        return Wrap(new Event_SynchronizeGate_Handler(p, GetWeakHandle(), s));
    }
};

class Event_SceneObject final : public JobEvent {
public:
    Event_SceneObject(const InitParam& param, int32_t timeoutMs) : JobEvent(param, timeoutMs, u"so") {}
    using Factory = KindFactory<Event_SceneObject, kEventSceneObject, kEventTimeoutMs>;

protected:
    tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> MakeJob(const StreamPtr& p, uint64_t s) override {
        return Wrap(new Event_SceneObject_Handler(p, s, 0));
    }
};

class Event_NoteEventSceneObject final : public JobEvent {
public:
    Event_NoteEventSceneObject(const InitParam& param, int32_t timeoutMs) : JobEvent(param, timeoutMs, u"so") {}
    using Factory = KindFactory<Event_NoteEventSceneObject, kEventNoteSceneObject, kEventTimeoutMs>;

protected:
    tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> MakeJob(const StreamPtr& p, uint64_t s) override {
        // Shares its job class with Event_SceneObject; the 1 alone sends the payload to
        // ReceiveNoteEvent.
        return Wrap(new Event_SceneObject_Handler(p, s, 1));
    }
};

class Event_ItemDrop final : public OneJobEvent<Event_ItemDrop_Handler> {
public:
    using OneJobEvent::OneJobEvent;
    using Factory = KindFactory<Event_ItemDrop, kEventItemDrop, kEventTimeoutMs>;
};

class Event_System final : public OneJobEvent<Event_System_Handler> {
public:
    using OneJobEvent::OneJobEvent;
    using Factory = KindFactory<Event_System, kEventSystem, kEventTimeoutMs>;
};

class Event_TalkManager final : public OneJobEvent<Event_TalkManager_Handler> {
public:
    using OneJobEvent::OneJobEvent;
    using Factory = KindFactory<Event_TalkManager, kEventTalkManager, kEventTimeoutMs>;
};

#ifdef VEXARA_DEVELOPER
// The debug probe: answered by re-posts until its revision passes 3.
class Event_Debug final : public EventBase {
public:
    static constexpr int32_t kLastRevision = 3;
    Event_Debug(const InitParam& param, int32_t timeoutMs) : EventBase(param, timeoutMs) {}
    using Factory = KindFactory<Event_Debug, kEventDebug, kEventTimeoutMs>;

    // Acts on deliveries only. Only the peer that passes the session's host test raises the
    // revision, but either side answers. At revision 3 the host goes to 4, still sends that answer
    // and then finishes; a delivery that finds the event already at 4 sends nothing and just
    // finishes, which ends the exchange.
    uint64_t Execute(const uint64_t* sender, int32_t mode, const uint8_t* data, uint64_t size) override {
        (void)sender;
        (void)data;
        if (mode != kDelivered) return size;
        if (GetRevision() <= kLastRevision) {
            EventController* controller = GetController();
            // The revision has to be raised before WriteRecord, which takes the event and so can
            // carry the new number to the other side.
            if (controller && controller->TestSession()) SetRevision(GetRevision() + 1);
            Touch();
            static constexpr uint8_t kAnswer[2] = {0x63, 0x00};
            if (controller) controller->WriteRecord(*this, kAnswer, sizeof(kAnswer), true);
        }
        if (GetRevision() > kLastRevision) SetFinished();
        return size;
    }
};

class Event_DebugCameraSync final : public JobEvent {
public:
    Event_DebugCameraSync(const InitParam& param, int32_t timeoutMs) : JobEvent(param, timeoutMs, u"dc") {}
    using Factory = KindFactory<Event_DebugCameraSync, kEventDebugCameraSync, EventBase::kNoTimeout>;
    int32_t GetExpiryMs() const override { return kQuietEventExpiryMs; }

protected:
    // Here the minimum itself is enough, unlike the damage event's limit.
    bool Accepts(uint64_t size) override { return size >= kMinCameraPayload; }
    // One event serves a whole run of camera positions: every accepted record becomes its own job.
    bool Finishes() const override { return false; }
    tpk::ut::SmartPtr<ICommunicate::SerialzieHandlerBase> MakeJob(const StreamPtr& p, uint64_t s) override {
        return Wrap(new Event_DebugCameraSync_Handler(p, s));
    }
};
#endif

namespace {

template <typename E>
void Register(EventController& controller) {
    controller.RegisterFactory(std::make_shared<typename E::Factory>());
}

}  // namespace

// Decides what a game controller can send and receive: a kind without a factory is refused by Post
// and skipped on receipt. A new game kind needs a line here and a case in SendEvent.
void RegisterGameEventFactories(EventController& controller) {
#ifdef VEXARA_DEVELOPER
    Register<Event_Debug>(controller);
    Register<Event_DebugCameraSync>(controller);
#endif
    Register<Event_DamageObject>(controller);
    Register<Event_Generator>(controller);
    Register<Event_Mission>(controller);
    Register<Event_SceneObject>(controller);
    Register<Event_NoteEventSceneObject>(controller);
    Register<Event_ItemDrop>(controller);
    Register<Event_TalkManager>(controller);
}

void RegisterRoomEventFactories(EventController& controller) {
#ifdef VEXARA_DEVELOPER
    // The room channel can answer probes as well, although SendEvent routes kEventDebug to the
    // game.
    Register<Event_Debug>(controller);
#endif
    // These are the two kinds SendEvent routes to the room session; the lists must stay in step.
    Register<Event_System>(controller);
    Register<Event_SynchronizeGate>(controller);
}

// A null session is allowed: both casts then give null and the result is an empty handle. A room
// reaches its controller through its event channel, so it has none while that channel is missing.
tpk::ut::SmartPtr<EventController> GetEventController(ISession* session) {
    if (auto* game = dynamic_cast<GameSession*>(session))
        return tpk::ut::DynamicPointerCast<EventController>(game->GetEventController());
    if (auto* room = dynamic_cast<IRoom*>(session)) {
        const tpk::ut::SmartPtr<RoomEventChannel> channel = room->GetEventChannel();
        return channel ? tpk::ut::DynamicPointerCast<EventController>(channel->GetEvents())
                       : tpk::ut::SmartPtr<EventController>();
    }
    return {};
}

// Does nothing when the game has no controller yet, so it has to be called after the controller
// was made.
void RegisterGameEventFactories(IGame& game) {
    if (const tpk::ut::SmartPtr<EventController> controller = GetEventController(&game))
        RegisterGameEventFactories(*controller);
}

// True means that the event was created and its record accepted for sending, not that a peer
// received it. False covers an unknown kind, a session that is gone or has no controller, and a
// post the controller refused. As it calls Post, it belongs on the main thread.
bool SendEvent(const tpk::ut::WeakPtr<ISession>& game, const tpk::ut::WeakPtr<ISession>& room, int16_t kind,
               const uint8_t* data, uint64_t size, bool unreliable) {
    const tpk::ut::WeakPtr<ISession>* target = nullptr;
    switch (kind) {
        case kEventSynchronizeGate:
        case kEventSystem:
            target = &room;
            break;
        case kEventDamageObject:
        case kEventGenerator:
        case kEventMission:
        case 5:
        case kEventSceneObject:
        case kEventNoteSceneObject:
        case kEventItemDrop:
        case kEventTalkManager:
        case kEventDebug:
        case kEventDebugCameraSync:
            target = &game;
            break;
        default:
            return false;
    }
    // Both handles are held to the end of the function, so session and controller cannot go away
    // during the post.
    const tpk::ut::SmartPtr<ISession> session = target->Lock();
    const tpk::ut::SmartPtr<EventController> controller = GetEventController(session.Get());
    if (!controller) return false;
    const EventController::EntryPtr entry =
        unreliable ? controller->PostUnreliable(kind, data, size) : controller->Post(kind, data, size);
    return static_cast<bool>(entry);
}

bool SendEvent(int16_t kind, const uint8_t* data, uint64_t size, bool unreliable) {
    Network* network = Network::GetInstance();
    if (!network) return false;
    return SendEvent(network->GetGameEventSession(), network->GetRoomEventSession(), kind, data, size, unreliable);
}

namespace {

// The value is narrowed to int8, so a state must lie within -128 to 127 to arrive unchanged. It is
// sent on the reliable path, as a single lost request would leave the members in different states.
bool SendSystemState(int32_t value) {
    SerialStream payload;
    payload.WriteInt8(kSystemRequestState);
    payload.WriteInt8(static_cast<int8_t>(value));
    const bool sent = SendEvent(kEventSystem, payload.Data(), payload.Size(), false);
    tpk::DebugPrint("net::SendSystemRequest : {0, %d} %s\n", value, sent ? "sent" : "not sent (no room session)");
    return sent;
}

}  // namespace

// Receivers obey this only if the sender is the room's host in their view. Nothing is queued for
// this peer here; its own change of state is up to the caller.
bool SendMissionRetryRequest() { return SendSystemState(SessionStateQueue::kRetryMission); }
bool SendMissionExitRequest() { return SendSystemState(SessionStateQueue::kLeaveMission); }

// The payload must begin with the record's type as an integer item, because the receiving job
// reads it first to choose who may decide.
bool SendItemDropEvent(const uint8_t* data, uint64_t size) { return SendEvent(kEventItemDrop, data, size, false); }

// Id first, then value, the order Event_Mission_Handler reads: condition 12 with state 1 becomes
// the items 12, 1. The items are appended, so the stream should be empty on entry, or the reader
// would take older items for the id.
bool WriteMissionEventPayload(int32_t id, int32_t value, SerialStream& stream) {
    stream.WriteInt(id);
    stream.WriteInt(value);
    return true;
}

}  // namespace net
