/*
 * Carries the room's chat between the channel and the game. Send packs a message for the other
 * members; Receive and ReceiveRaw check what arrives and queue it, and Deliver hands the queue to
 * the observers from the room's frame step. Step is the worker's side and moves voice packets and
 * talk levels instead of text. The queue and the observer list are shared between these paths
 * under m_lock, and the room is reached through a weak handle that each method locks anew.
 */
#include "net/session/RoomChat.h"

#include <string>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "net/session/Transmit.h"
#include "net/session/VoiceChat.h"

namespace net {

namespace {

// The two helpers default in opposite directions: without a registered service free text is not
// restricted and room chat counts as on.
bool FreeTextRestricted() {
    const RoomServices& services = GetRoomServices();
    return services.isFreeTextRestricted && services.isFreeTextRestricted();
}

bool RoomChatFlag() {
    const RoomServices& services = GetRoomServices();
    return !services.chatEnabled || services.chatEnabled();
}

}  // namespace

IRoom::Chat::Chat(tpk::ut::WeakPtr<ISession> room) : m_room(std::move(room)) {}

IRoom::Chat::~Chat() {
    m_observers.clear();
    m_incoming.clear();
}

// Duplicates are not filtered out: an observer added twice gets each message twice.
void IRoom::Chat::AddObserver(const tpk::ut::WeakPtr<ChatObserver>& observer) {
    tpk::th::ScopedLeave guard(m_lock);
    m_observers.push_back(observer);
}

uint8_t IRoom::Chat::Send(const Users::UserPtr& member, int32_t kind, const uint8_t* body, uint32_t length) {
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room) return 0;
    // The receiver refuses a longer body: it is not sent at all.
    if (length > kMaxBody || (length > 0 && !body)) {
        tpk::DebugPrint("IRoom::Chat::Send(body of %u bytes refused, at most %u)\n", length, kMaxBody);
        return 0;
    }
    tpk::SerialStream stream;
    stream.Reserve(kStreamCapacity);
    // Receive reads these three fields back in the same order: a guest flag (1 when the talking
    // member's local index is not 0), the kind, then the body.
    stream.WriteInt(member && member->GetLocalIndex() != 0 ? 1 : 0);
    stream.WriteInt(kind);
    stream.WriteBytes(body, length);
    tpk::ut::SmartPtr<Transmit> transmit;
    if (kind == kFreeText) {
        // Reports 1 although nothing is transmitted, so the caller cannot tell a restricted text
        // from one that was sent.
        if (FreeTextRestricted()) return 1;
        // Free text only to the members that take chat.
        Users::UserList all;
        Users::UserList takers;
        room->GetUsers(all);
        for (const Users::UserPtr& candidate : all) {
            if (room->GetChatStateOfUser(candidate) == 2) takers.Append(candidate);
        }
        transmit = room->CreateTransmit(takers);
    } else {
        // Other kinds go to everybody, whatever their chat state.
        transmit = room->CreateTransmitToAll();
    }
    if (!transmit) return 0;
    return transmit->SendReliable(kKind, stream.Data(), static_cast<uint32_t>(stream.Size())) ? 1 : 0;
}

// Returns nothing, so that the receive paths can count, trace and leave in a single return
// statement.
void IRoom::Chat::Drop(const char* why, const UserAddress& context) {
    m_dropped.fetch_add(1);
    tpk::DebugPrint("IRoom::Chat::Receive(member %u:%d : %s : dropped)\n", context.id, context.slot, why);
}

void IRoom::Chat::Receive(const UserAddress& context, int32_t&, uint32_t, const uint8_t* payload, uint32_t length) {
    tpk::SerialStream stream(payload, length);
    const int64_t guest = stream.ReadInt();
    const int64_t kind = stream.ReadInt();
    std::string body;
    const bool bodyRead = stream.ReadNarrowString(body);
    if (stream.IsFailed() || !bodyRead || length == 0) return Drop("malformed", context);
    // Compared as 64-bit values before the narrowing below; otherwise a kind of 2^32 plus a known
    // kind would be cut down to that known one.
    if (kind != kPhrase && kind != kFreeText) return Drop("unknown kind", context);
    if (body.size() > kMaxBody) return Drop("body over 1024 bytes", context);
    Message message;
    message.kind = static_cast<int32_t>(kind);
    message.sender = context;
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    // The channel only identifies the sending machine's member, so the flag is what leads to its
    // guest. If no guest is found, the message stays attributed to the member itself.
    if (guest != 0 && room) {
        const tpk::ut::SmartPtr<Users>& users = room->GetUserList();
        if (const Users::UserPtr found = users ? users->FindGuestOf(context) : Users::UserPtr()) {
            message.sender = found->GetAddress();
            tpk::DebugPrint(u"guest talker %ls\n", found->GetName().c_str());
        }
    }
    if (message.kind == kFreeText) {
        // Free text only from a member that takes chat itself.
        const Users::UserPtr sender = room ? room->FindUser(message.sender) : Users::UserPtr();
        // A room that has gone leaves the sender empty, so free text is dropped then, while a
        // phrase would still be queued.
        if (!sender || room->GetChatStateOfUser(sender) != 2) return Drop("free text from a member off chat", context);
    }
    message.body.assign(body.begin(), body.end());
    tpk::th::ScopedLeave guard(m_lock);
    m_incoming.push_back(std::move(message));
    m_queued.fetch_add(1);
}

// The first byte selects the path and the rest is the payload; other first bytes are ignored. Raw
// text needs state 2 whatever its kind, so even a phrase from a muted member is refused here,
// though Receive alone would take it. A lone text byte passes on a length of 0, which Receive
// drops as malformed.
void IRoom::Chat::ReceiveRaw(const UserAddress& context, const uint8_t* data, uint32_t length) {
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room || length == 0 || !data) return;
    const Users::UserPtr member = room->FindUser(context);
    const int32_t state = room->GetChatStateOfUser(member);
    if (data[0] == kRawText) {
        if (state != 2) return Drop("raw text from a member off chat", context);
        int32_t result = 0;
        Receive(context, result, 0, data + 1, length - 1);
    } else if (data[0] == kRawVoice) {
        const std::shared_ptr<VoiceChat> voice = room->GetVoiceChat();
        if (voice && member) voice->Receive(member, data + 1, length - 1);
    }
}

int32_t IRoom::Chat::Step(StepRecord&) {
    if (m_finished.load()) return 1;
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room) return static_cast<int32_t>(m_finished.load());
    const std::shared_ptr<VoiceChat> voice = room->GetVoiceChat();
    if (!voice) return static_cast<int32_t>(m_finished.load());
    // The pump runs ahead of the flag test, so switching room chat off stops only the outgoing
    // packets; talk levels are still refreshed below.
    const bool captured = voice->Pump();
    if (RoomChatFlag()) {
        std::vector<VoiceChat::Packet> packets;
        if (captured && voice->CollectOutgoing(packets)) {
            for (const VoiceChat::Packet& packet : packets) {
                if (const tpk::ut::SmartPtr<Transmit> transmit = room->CreateTransmitToUser(packet.member))
                    transmit->SendRaw(packet.bytes.data(), static_cast<uint32_t>(packet.bytes.size()));
            }
        }
    }
    Users::UserList members;
    room->GetUsers(members);
    for (const Users::UserPtr& member : members) member->SetSpeaking(static_cast<uint32_t>(voice->GetTalkLevel(member)));
    return static_cast<int32_t>(m_finished.load());
}

// Takes the whole queue and strong handles to the observers under the lock, then calls them
// without it, so receiving can go on meanwhile and no observer dies during its call. Expired
// observers are pruned even when no message is waiting. Messages taken while there are no
// observers, or after the room has gone, are discarded.
void IRoom::Chat::Deliver() {
    std::vector<Message> taken;
    std::vector<tpk::ut::SmartPtr<ChatObserver>> observers;
    {
        tpk::th::ScopedLeave guard(m_lock);
        taken.swap(m_incoming);
        std::vector<tpk::ut::WeakPtr<ChatObserver>> kept;
        for (const auto& weak : m_observers) {
            if (tpk::ut::SmartPtr<ChatObserver> strong = weak.Lock()) {
                observers.push_back(std::move(strong));
                kept.push_back(weak);
            }
        }
        m_observers.swap(kept);
    }
    if (taken.empty()) return;
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room) return;
    Users::UserList local;
    room->GetLocalUsers(local);
    // Whether a free text is withheld does not depend on the observer.
    std::vector<bool> withheld(taken.size(), false);
    for (size_t i = 0; i < taken.size(); ++i) {
        if (taken[i].kind != kFreeText) continue;
        const Users::UserPtr sender = room->FindUser(taken[i].sender);
        bool blocked = !sender;
        // One local member's block withholds the text from all observers. A missing sender has
        // already set blocked, and the short circuit then keeps the empty pointer from being used.
        for (const Users::UserPtr& member : local) blocked = blocked || sender->IsBlockedFor(member);
        withheld[i] = blocked;
    }
    // Every observer gets the full batch in order of arrival before the next one is called. For a
    // phrase followed by a blocked free text, withheld is {false, true} and only the phrase is
    // passed on.
    for (const auto& observer : observers) {
        for (size_t i = 0; i < taken.size(); ++i) {
            if (withheld[i]) continue;
            const Message& m = taken[i];
            observer->OnMessage(m.sender, m.kind, m.body.data(), static_cast<uint32_t>(m.body.size()));
        }
    }
}

}  // namespace net
