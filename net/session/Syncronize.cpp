/*
 * Lets the machines of a room meet at points named by a 64-bit id: the host opens a point, members
 * answer with their payloads, and the host sends back one result. Post starts or joins a point,
 * Receive takes the messages of the others, and Update, called repeatedly, decides when the point
 * is over. The open message and the local Post may come in either order on a member: whichever
 * comes second triggers the answer. A point keeps a plain pointer to its table, which is nulled
 * when the table lets go of it, so a caller may still hold the point afterwards.
 */
#include "net/session/Syncronize.h"

#include <algorithm>

#include "base/math/Vector.h"
#include "base/text/DebugPrint.h"
#include "net/session/Room.h"
#include "net/session/SyncObjectTable.h"

namespace net {

namespace {

Syncronize::StreamPtr CopyOf(const tpk::SerialStream* stream) {
    if (!stream) return {};
    return Syncronize::StreamPtr(new tpk::SerialStream(stream->Data(), stream->Size()));
}

// Message layout: low half of the id, high half, kind, host byte, then the payload as a block. Id
// 0x100000002 is written as 2, then 1. A null or empty payload is left out, so the message ends
// after the host byte; a payload that cannot be written is logged and the message still goes
// without it.
void WriteMessage(tpk::SerialStream& out, uint64_t id, int32_t kind, bool hostByte, const tpk::SerialStream* payload) {
    out.Reserve(Syncronize::kMessageReserve);
    out.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(id)));
    out.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(id >> 32)));
    out.WriteInt(kind);
    out.WriteInt(hostByte ? 1 : 0);
    if (payload && payload->Size() > 0 && !out.WriteBytes(payload->Data(), payload->Size()))
        tpk::DebugPrint("Syncronize : payload of %d bytes not sent\n", static_cast<int32_t>(payload->Size()));
}

const char* KindName(int32_t kind) {
    return kind == Syncronize::kKindOpen ? "open" : kind == Syncronize::kKindAnswer ? "answer" : "result";
}

// The top three bits of an item's first byte are its type tag. Receive uses this to tell a message
// that has no host byte from one that has it.
bool NextIsBlockOrEnd(const tpk::SerialStream& stream) {
    return stream.Cursor() >= stream.Size() || (stream.Data()[stream.Cursor()] >> 5) == tpk::kSerialTagBlock;
}

}  // namespace

Syncronize::Syncronize(tpk::ut::WeakPtr<ISession> room) : m_room(std::move(room)) {}

Syncronize::~Syncronize() { Clear(); }

tpk::ut::SmartPtr<IRoom> Syncronize::LockRoom() const { return m_room.LockAs<IRoom>(); }

// The map is emptied before the points are detached. Points held elsewhere lose their table
// pointer here, so their later Update, CloseRoom or Unregister cannot reach a table that is gone.
void Syncronize::Clear() {
    std::map<uint64_t, ObjectPtr> points;
    points.swap(m_points);
    for (auto& [id, point] : points) point->m_table = nullptr;
}

void Syncronize::ClearBeforeGame() {
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    const Users::UserPtr host = room ? room->GetHost() : Users::UserPtr();
    std::map<uint64_t, ObjectPtr> points;
    points.swap(m_points);
    for (auto& [id, point] : points) {
        // Kept is a point that the present host opened and this machine has not posted yet.
        // Dropping it would lose m_origin, and the later Post would find no event to answer on.
        // Without a host nothing is kept.
        const bool hostsOpen = !point->m_reached && !point->m_host && !point->m_finished && host &&
                               point->m_hostMember.Lock().Get() == host.Get();
        if (hostsOpen) m_points[id] = point;
        else point->m_table = nullptr;
    }
}

Syncronize::ObjectPtr Syncronize::Find(uint64_t id) const {
    const auto found = m_points.find(id);
    return found != m_points.end() ? found->second : ObjectPtr();
}

GameEventPtr Syncronize::Open(const tpk::SerialStream& message) {
    if (!m_events || !LockRoom()) return {};
    return m_events->NewEvent(EventControllerBase::kEventKind, message);
}

// Compares the object and not just the id, so a point cannot remove another one registered under
// the same id.
void Syncronize::Remove(const Object& point) {
    const auto found = m_points.find(point.m_id);
    if (found != m_points.end() && found->second.Get() == &point) m_points.erase(found);
}

Syncronize::ObjectPtr Syncronize::Post(uint64_t id, bool host, const tpk::SerialStream* payload,
                                       tpk::ut::SmartPtr<Response> response) {
    // The id is known already, for instance because the host's open message came first. The local
    // payload and response replace what the point had, and a member now sends the answer that
    // Receive could not send; if the opening event is gone, nothing is sent.
    if (ObjectPtr point = Find(id)) {
        point->m_reached = true;
        point->m_payload = CopyOf(payload);
        point->m_host = host;
        point->m_response = std::move(response);
        if (!host) {
            if (const GameEventPtr origin = point->m_origin.Lock())
                point->Send(origin, kKindAnswer, false, point->m_payload.Get());
        }
        return point;
    }
    ObjectPtr point(new Object(*this, id, host, CopyOf(payload), std::move(response)));
    m_points[id] = point;
    // Only a new host point opens an event. If that fails the point is registered all the same,
    // and Update ends it by its timer or, with no remote member present, completes it locally.
    if (host) {
        tpk::SerialStream message;
        WriteMessage(message, id, kKindOpen, true, point->m_payload.Get());
        GameEventPtr opened = Open(message);
        tpk::DebugPrint("Syncronize : point %llu open %s\n", static_cast<unsigned long long>(id), opened ? "sent" : "not sent");
        if (opened) point->m_opened.push_back(opened);
    }
    return point;
}

// The host must be a remote user, so on the host's own machine this is false for every sender and
// no result is accepted there.
bool Syncronize::IsHostSender(const UserAddress& sender) const {
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    const Users::UserPtr host = room ? room->GetHost() : Users::UserPtr();
    return host && host->IsRemote() && host->GetAddress() == sender;
}

bool Syncronize::IsAnswerSender(const UserAddress& sender) const {
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    const Users::UserPtr member = room ? room->FindUser(sender) : Users::UserPtr();
    if (!member || !member->IsRemote() || !member->IsConnected()) return false;
    // While a game runs only its players answer.
    Users::UserList playing;
    if (room->GetUserList()->GetPlayingUsers(false, playing)) return member->GetGameSlot() >= 0;
    return true;
}

void Syncronize::Receive(const UserAddress& sender, const GameEventPtr& event, tpk::SerialStream& message) {
    const uint32_t low = static_cast<uint32_t>(message.ReadInt());
    const uint32_t high = static_cast<uint32_t>(message.ReadInt());
    const int32_t kind = static_cast<int32_t>(message.ReadInt());
    // The host byte may be absent: if a block or the end follows the kind, the sender counts as
    // the host.
    const bool senderHost = NextIsBlockOrEnd(message) ? true : message.ReadInt() != 0;
    StreamPtr payload;
    if (message.Cursor() < message.Size()) {
        tpk::SerialStream block;
        if (message.ReadBytes(block) && block.Size() > 0) payload = StreamPtr(new tpk::SerialStream(block));
    }
    // Nothing read above is used before this check. This and the sender and kind checks below come
    // before the lookup, so a refused message neither creates nor changes a point.
    if (message.IsFailed()) {
        tpk::DebugPrint("Syncronize : malformed point message from member %u dropped\n", sender.id);
        return;
    }
    if (kind == kKindResult && !IsHostSender(sender)) {
        tpk::DebugPrint("Syncronize : result from member %u ignored (not the room's host)\n", sender.id);
        return;
    }
    if (kind == kKindAnswer && !IsAnswerSender(sender)) {
        tpk::DebugPrint("Syncronize : answer from member %u ignored (not a playing member)\n", sender.id);
        return;
    }
    if (kind < kKindOpen || kind > kKindResult) return;
    // Both halves were cast to uint32_t: a low half of 0xFFFFFFFF read as -1 would otherwise fill
    // the high half with ones.
    const uint64_t id = static_cast<uint64_t>(high) << 32 | low;
    tpk::DebugPrint("Syncronize : point %llu %s from member %u\n", static_cast<unsigned long long>(id), KindName(kind),
                    sender.id);
    ObjectPtr point = Find(id);
    const bool madeNow = !point;
    if (madeNow) {
        // Limits the points that exist only because of messages. Points posted here do not count,
        // and messages for known points still pass when the limit is reached.
        const size_t waiting = static_cast<size_t>(std::count_if(
            m_points.begin(), m_points.end(), [](const auto& entry) { return !entry.second->m_reached; }));
        if (waiting >= kMaxUnreachedPoints) {
            tpk::DebugPrint("Syncronize : point %llu from member %u dropped, %zu points nobody here posted wait "
                            "already\n",
                            static_cast<unsigned long long>(id), sender.id, waiting);
            return;
        }
        // The local role is the opposite of the sender's: a host's message makes a member point,
        // any other a host point, which Post opens at once. m_reached stays false until the local
        // Post, which also makes the point count towards the limit above.
        point = Post(id, !senderHost, nullptr, {});
        point->m_reached = false;
    }

    switch (kind) {
        case kKindOpen:
            // A new point keeps the event for the later Post to answer on. A known member point
            // answers at once with the payload it has, and a host point ignores the opening.
            if (madeNow) {
                point->m_origin = tpk::ut::WeakPtr<GameEvent>(event);
            } else if (point->m_host) {
                return;
            } else {
                point->Send(event, kKindAnswer, !senderHost, point->m_payload.Get());
            }
            // The opening's payload serves as the result until a result message brings its own; a
            // result without payload leaves it in place.
            if (payload) point->m_result = payload;
            point->RecordAnswer(sender, payload);
            break;
        case kKindAnswer:
            // Each answer replaces the event, so Update sends the result on that of the latest
            // answer.
            point->m_origin = tpk::ut::WeakPtr<GameEvent>(event);
            point->RecordAnswer(sender, payload);
            break;
        case kKindResult:
            if (payload) point->m_result = payload;
            point->m_finished = true;
            if (event) event->MarkDone();
            break;
        default:
            break;
    }
}

tpk::PackedVector Syncronize::PackVector3(const tpk::mt::Vector& v) { return tpk::SerialStream::PackVector(v); }

void Syncronize::DumpSerialStream(const tpk::SerialStream& stream) {
    // One static stream serves all calls, so they must not overlap. Sizes are printed in
    // hexadecimal: 26 bytes show as 1a.
    static tpk::SerialStream scratch;
    scratch.Assign(stream.Data(), stream.Size());
    tpk::DebugPrint("Serialize :: (%x)\n", static_cast<uint32_t>(scratch.Size()));
    bool finite = true;
    WalkSerialItems(scratch, finite);
    tpk::DebugPrint("Serialize :: (%x)\n", static_cast<uint32_t>(scratch.Size()));
}

// ---- Object ----------------------------------------------------------------------------------

Syncronize::Object::Object(Syncronize& table, uint64_t id, bool host, StreamPtr payload,
                           tpk::ut::SmartPtr<Response> response)
    : m_table(&table), m_id(id), m_payload(std::move(payload)), m_response(std::move(response)), m_host(host) {
    // Remembered weakly at creation; Update ends the point when the room's host is no longer this
    // user.
    if (const tpk::ut::SmartPtr<IRoom> room = table.LockRoom()) m_hostMember = tpk::ut::WeakPtr<Users::User>(room->GetHost());
}

Syncronize::Object::~Object() = default;

void Syncronize::Object::Send(const GameEventPtr& on, int32_t kind, bool hostByte, const tpk::SerialStream* payload) {
    if (!on) return;
    tpk::SerialStream message;
    WriteMessage(message, m_id, kind, hostByte, payload);
    const bool sent = on->Reply(message);
    tpk::DebugPrint("Syncronize : point %llu %s %s\n", static_cast<unsigned long long>(m_id), KindName(kind),
                    sent ? "sent" : "not sent");
}

// Keeps one entry per address. If a member answers with A, then without payload, A stays; if B
// follows, A is erased and B goes to the end of the list.
void Syncronize::Object::RecordAnswer(const UserAddress& address, const StreamPtr& payload) {
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
        if (it->address != address) continue;
        if (!payload) return;
        m_answers.erase(it);
        break;
    }
    m_answers.push_back({address, payload});
}

void Syncronize::Object::CloseRoom() {
    if (!m_table) return;
    if (const tpk::ut::SmartPtr<IRoom> room = m_table->LockRoom()) room->BeginRequest();
}

// True means the point is over, false that it must be updated again.
bool Syncronize::Object::Update(const Users::UserList& members) {
    const tpk::ut::SmartPtr<IRoom> room = m_table ? m_table->LockRoom() : tpk::ut::SmartPtr<IRoom>();
    const Users::UserPtr host = room ? room->GetHost() : Users::UserPtr();
    const Users::UserPtr remembered = m_hostMember.Lock();
    // Tested before m_finished, so a change of host ends even a finished point, while the timer
    // matters only to an unfinished one. A detached point finds no room: if its remembered host
    // still lives, it ends here without a request.
    if (host.Get() != remembered.Get() || (!m_finished && m_timer.IsExpired())) {
        tpk::DebugPrint("Syncronize : point %llu ends the room (%s; %s, %zu answers, %s)\n",
                        static_cast<unsigned long long>(m_id), host.Get() != remembered.Get() ? "host changed" : "timed out",
                        m_host ? "host" : "member", m_answers.size(), m_origin.Lock() ? "opened" : "never opened here");
        if (room) room->BeginRequest();
        return true;
    }
    if (m_finished) return true;

    int32_t counted = 0;
    for (const Users::UserPtr& member : members) {
        if (!member || !member->IsRemote()) continue;
        // Counts every remote member, also those not waited for. Only the host waits, and only for
        // connected members with local index 0: with A answered and B disconnected, counted is 2
        // and nothing holds the point up.
        ++counted;
        if (!m_host || member->GetLocalIndex() != 0 || !member->IsConnected()) continue;
        const UserAddress address = member->GetAddress();
        const bool answered =
            std::any_of(m_answers.begin(), m_answers.end(), [&](const Reply& r) { return r.address == address; });
        if (!answered) return false;
    }

    if (const GameEventPtr origin = m_origin.Lock()) {
        if (!m_host) return false;
        // The host's local members send no message, so their payload is added here, before
        // BuildResult receives the point with its answers.
        for (const Users::UserPtr& member : members) {
            if (member && !member->IsRemote()) m_answers.push_back({member->GetAddress(), m_payload});
        }
        StreamPtr result;
        if (m_response) {
            result = StreamPtr(new tpk::SerialStream);
            m_response->BuildResult(*this, *result);
        } else {
            // Without a response object the host's own payload is the result; it may be null, and
            // the message then carries none.
            result = CopyOf(m_payload.Get());
        }
        Send(origin, kKindResult, true, result.Get());
        origin->MarkDone();
        m_result = result ? StreamPtr(new tpk::SerialStream(result->Data(), result->Size())) : StreamPtr();
        m_finished = true;
        return true;
    }
    // Remote members are present but no event is at hand to send a result on: wait until one
    // arrives or the timer expires.
    if (counted > 0) return false;
    if (!m_host) {
        // Nobody else is left and no host opened the point: the host is gone.
        if (room) room->BeginRequest();
        return true;
    }
    // The host is alone, so its own payload becomes the result and no message is sent.
    m_result = CopyOf(m_payload.Get());
    m_finished = true;
    return true;
}

// The caller must hold its own pointer to the point: Remove drops the table's, and m_table is
// still written after it. A second call no longer touches the table.
void Syncronize::Object::Unregister() {
    for (const GameEventPtr& event : m_opened) event->MarkDone();
    if (m_table) m_table->Remove(*this);
    m_table = nullptr;
}

}  // namespace net
