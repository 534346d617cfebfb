#pragma once
// Synchronisation points: barriers that every machine of a room passes
// together (the online-flow script's "int Synchronize(int)", the mission and
// result synchronisation). One table per room session (IRoom::GetSyncTable);
// each point has a 64-bit id (low half the script's or mission's number).
//
// The host opens a point (an open message to all members), waits until
// every other machine's first player that is connected has answered, then
// sends one result to all; the others wait for that result. Either side may
// attach a payload; the host may build the result from all answers through
// a Response. 45,000 ms without finishing, or a change of the room's host,
// tells the room to close and the point reports finished.
//
// Point message (serial-stream items, integers in their smallest form): id
// low 32 bits, id high 32 bits, kind (0 open, 1 answer, 2 result), the
// sender's host byte (a byte block or the end here reads as 1), optionally
// the payload as one byte block of at most 2048 bytes. Open messages go as
// new game events of kind 4 on the room's event channel (2); answers and
// results as replies on the event the point came on (its origin). A result
// is taken only from the room's current host member, an answer only from a
// remote member of the room that is connected (and playing, while a game
// runs). The events a point opened are marked done when it is unregistered.
// A peer's message for a point this machine has not posted makes that point
// here, but no more than kMaxUnreachedPoints of them wait at once: more are
// dropped (traced), so a peer cannot fill the table with ids nobody posts.
//
// Threads: main thread only (script functions and the room's and game's
// handlers); no lock. Ownership: the table holds shared handles of its
// points; a point keeps a plain pointer to its table, cleared when the table
// lets go of it.
#include <cstdint>
#include <map>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "net/session/GameSessionLinks.h"
#include "net/session/TimeoutTimer.h"
#include "net/session/Users.h"

namespace tpk::mt {
struct Vector;
}

namespace net {

class ISession;
class IRoom;

class Syncronize {
public:
    static constexpr int32_t kTimeoutMs = 45000;
    static constexpr int32_t kKindOpen = 0;
    static constexpr int32_t kKindAnswer = 1;
    static constexpr int32_t kKindResult = 2;
    static constexpr uint64_t kMessageReserve = 96;
    static constexpr size_t kMaxUnreachedPoints = 16;

    struct Reply {
        UserAddress address;
        tpk::ut::SmartPtr<tpk::SerialStream> payload;  // empty: the answer had no payload bytes
    };
    class Object;
    using ObjectPtr = tpk::ut::SmartPtr<Object>;
    using StreamPtr = tpk::ut::SmartPtr<tpk::SerialStream>;

    explicit Syncronize(tpk::ut::WeakPtr<ISession> room);
    ~Syncronize();
    Syncronize(const Syncronize&) = delete;
    Syncronize& operator=(const Syncronize&) = delete;

    // The room's event controller on channel 2 [none: open messages are not sent].
    void SetEventChannel(tpk::ut::SmartPtr<EventControllerBase> events) { m_events = std::move(events); }

    class Response;
    // Makes or updates the point of the id (payload null: none).
    ObjectPtr Post(uint64_t id, bool host, const tpk::SerialStream* payload, tpk::ut::SmartPtr<Response> response);
    ObjectPtr Find(uint64_t id) const;
    // One point message from the member of that address on an event.
    void Receive(const UserAddress& sender, const GameEventPtr& event, tpk::SerialStream& message);
    // Lets go of every point.
    void Clear();
    // Lets go of every point but the opens of the room's current host that
    // this machine has not reached (posted) yet and that have not finished:
    // before a game starts they can only be that game's, opened by a host
    // that started first.
    void ClearBeforeGame();
    size_t Count() const { return m_points.size(); }

    // The packing of a tag-7 vector item: {magnitude, direction word}.
    static tpk::PackedVector PackVector3(const tpk::mt::Vector& v);
    // Traces "Serialize :: (%x)" around a walk over the stream's items.
    static void DumpSerialStream(const tpk::SerialStream& stream);

private:
    friend class Object;
    tpk::ut::SmartPtr<IRoom> LockRoom() const;
    bool IsAnswerSender(const UserAddress& sender) const;
    bool IsHostSender(const UserAddress& sender) const;
    GameEventPtr Open(const tpk::SerialStream& message);
    void Remove(const Object& point);

    tpk::ut::WeakPtr<ISession> m_room;
    tpk::ut::SmartPtr<EventControllerBase> m_events;
    std::map<uint64_t, ObjectPtr> m_points;
};

class Syncronize::Response {
public:
    virtual ~Response() = default;
    // Writes the result of the point into an empty write-mode stream.
    virtual void BuildResult(Object& point, tpk::SerialStream& result) = 0;
};

class Syncronize::Object {
public:
    Object(Syncronize& table, uint64_t id, bool host, StreamPtr payload, tpk::ut::SmartPtr<Response> response);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // One step of the barrier with the current member list; true when
    // finished (also after a timeout or a change of host).
    bool Update(const Users::UserList& members);
    // Leaves the table; the events it opened are marked done.
    void Unregister();

    uint64_t GetId() const { return m_id; }
    bool IsFinished() const { return m_finished; }
    bool IsHost() const { return m_host; }
    const StreamPtr& GetResult() const { return m_result; }
    const StreamPtr& GetPayload() const { return m_payload; }
    const std::vector<Reply>& GetAnswers() const { return m_answers; }
    bool HasOrigin() const { return !m_origin.Expired(); }

private:
    friend class Syncronize;
    void Send(const GameEventPtr& on, int32_t kind, bool hostByte, const tpk::SerialStream* payload);
    void RecordAnswer(const UserAddress& address, const StreamPtr& payload);
    void CloseRoom();

    Syncronize* m_table;
    uint64_t m_id;
    bool m_finished = false;
    tpk::ut::WeakPtr<GameEvent> m_origin;
    std::vector<Reply> m_answers;
    StreamPtr m_payload;
    StreamPtr m_result;
    tpk::ut::SmartPtr<Response> m_response;
    bool m_host;
    // This machine posted the point (its script reached it); false for a
    // point an open from the host made.
    bool m_reached = true;
    tpk::ut::WeakPtr<Users::User> m_hostMember;
    TimeoutTimer m_timer{Syncronize::kTimeoutMs};
    // The events this point opened, marked done when it leaves its table.
    std::vector<GameEventPtr> m_opened;
};

}  // namespace net
