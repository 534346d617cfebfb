/*
 * Drives the parameter exchange in both directions. Step serialises each local member's changed
 * values into one reused stream and sends it under that member's name, while Receive looks up the
 * sender from the channel context and reads the bytes into that member's set. The two meet only in
 * the parameter sets, and each access to a set here holds its mutex. The connection handlers send
 * nothing themselves: they mark local sets as changed, and the next Step does the sending. The
 * room is held weakly and locked anew in each call, so the exchange ends itself once the room is
 * gone.
 */
#include "net/session/RoomExchange.h"

#include "base/text/DebugPrint.h"
#include "net/session/Parameters.h"
#include "net/session/Transmit.h"
#include "net/session/UserTextPairList.h"
#include "net/session/VoiceChat.h"

namespace net {

namespace {

constexpr uint64_t kStreamCapacity = 288;

// The member's set, taken under its "user" lock (left again before the
// set's own lock is taken).
tpk::ut::SmartPtr<Parameters> SetOf(const Users::UserPtr& member) {
    return member ? member->GetParameters() : tpk::ut::SmartPtr<Parameters>();
}

}  // namespace

IRoom::UsersParameterExchange::UsersParameterExchange(const tpk::ut::SmartPtr<Users>& users,
                                                      tpk::ut::WeakPtr<ISession> room)
    : m_users(users), m_room(std::move(room)) {}

tpk::ut::SmartPtr<IRoom> IRoom::UsersParameterExchange::LockRoom() const { return m_room.LockAs<IRoom>(); }

int32_t IRoom::UsersParameterExchange::Step(StepRecord&) {
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room) {
        m_finished.store(1);
        return 1;
    }
    if (m_finished.load()) return 1;
    // The first pass hands out fresh lists and starts the timer; later passes only look at the
    // timer, so the first clearing comes a full kTextPairClearMs after entering.
    if (!m_entered) {
        m_entered = true;
        Users::UserList local;
        room->GetLocalUsers(local);
        for (const Users::UserPtr& member : local) {
            if (!member) continue;
            tpk::ut::SmartPtr<UserTextPairList> list(new UserTextPairList);
            list->Clear();
            member->SetTextPairs(list);
        }
        m_textPairTimer.Restart();
    } else if (m_textPairTimer.IsExpired()) {
        m_textPairTimer.Restart();
        Users::UserList all;
        room->GetUsers(all);
        for (const Users::UserPtr& member : all) {
            if (const tpk::ut::SmartPtr<UserTextPairList> list = member ? member->GetTextPairs() : nullptr) list->Clear();
        }
    }
    m_stream.Seek(0);
    m_stream.Reserve(kStreamCapacity);
    Users::UserList local;
    room->GetLocalUsers(local);
    for (const Users::UserPtr& member : local) {
        const tpk::ut::SmartPtr<Parameters> set = SetOf(member);
        if (!set) continue;
        {
            // The set stays locked from writing to clearing the marks. A value changed in between
            // would otherwise lose its mark without having been sent.
            tpk::th::ScopedLeave guard(set->Mutex());
            set->WriteChanged(m_stream);
            // A value too large to travel is not retried every pass.
            if (m_stream.Size() != 0) set->MarkAll(false);
        }
        if (m_stream.Size() == 0) continue;
        // Without a channel the marks are cleared all the same: the values
        // travel again once a member's connection marks everything changed.
        if (const tpk::ut::SmartPtr<Transmit> transmit = room->CreateTransmitToAll()) {
            // The stream holds one member's values at a time, so the sender is named per message;
            // the receiving side files the values under that sender.
            transmit->SetSendingUser(member);
            if (transmit->SendReliable(kKind, m_stream.Data(), static_cast<uint32_t>(m_stream.Size())))
                m_sent.fetch_add(1);
        }
        // Rewinds for the next member, whose size test would otherwise see the bytes of this one.
        m_stream.Seek(0);
    }
    room->PublishProperties();
    return static_cast<int32_t>(m_finished.load());
}

void IRoom::UsersParameterExchange::Receive(const UserAddress& context, int32_t&, uint32_t, const uint8_t* payload,
                                            uint32_t length) {
    const tpk::ut::SmartPtr<Users> users = m_users.Lock();
    if (!users) return;
    // The channel names the sender: the sending machine's member, or its
    // guest for messages sent on the guest's behalf.
    const Users::UserPtr member = users->FindUser(context);
    if (!member || !member->IsRemote()) {
        tpk::DebugPrint("UsersParameterExchange::Receive(no remote member at %u:%d : dropped)\n", context.id,
                        context.slot);
        return;
    }
    const tpk::ut::SmartPtr<Parameters> set = SetOf(member);
    if (!set) return;
    tpk::SerialStream stream(payload, length);
    tpk::th::ScopedLeave guard(set->Mutex());
    if (!set->ReadAll(stream))
        tpk::DebugPrint("UsersParameterExchange::Receive(member %u : malformed change list)\n", member->GetId());
    m_applied.fetch_add(1);
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    const Parameters::KeywordPtr host = set->Find(kHostKeyword);
    int32_t value = 0;
    // A keyword that is absent, not an integer or 0 ends here, so a member cannot give the host
    // flag away by sending 0; the flag moves only when another accepted member claims it.
    if (!room || !host || !host->GetInt(value) || value == 0) return;
    if (!room->AcceptsHostClaim(member)) {
        tpk::DebugPrint("UsersParameterExchange::Receive(member %u claims the host : ignored)\n", member->GetId());
        return;
    }
    const Users::UserPtr current = room->GetHost();
    if (current.Get() == member.Get()) return;
    // The old host loses the flag before the new one gets it, so this step never leaves two
    // members marked as host.
    if (current) current->SetHost(false);
    member->SetHost(true);
}

// Needs only the member list, not the room, so the marks are set even when the handlers below find
// the room gone.
void IRoom::UsersParameterExchange::MarkLocalSetsChanged() {
    const tpk::ut::SmartPtr<Users> users = m_users.Lock();
    if (!users) return;
    Users::UserList local;
    users->GetLocalUsers(local);
    for (const Users::UserPtr& member : local) {
        const tpk::ut::SmartPtr<Parameters> set = SetOf(member);
        if (!set) continue;
        tpk::th::ScopedLeave guard(set->Mutex());
        set->MarkAll(true);
    }
}

void IRoom::UsersParameterExchange::OnUserConnected(const Users::UserPtr& member) {
    MarkLocalSetsChanged();
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room) return;
    // A room may have no voice chat, and the speaker is added even for a silent join, which
    // suppresses just the notice.
    if (const std::shared_ptr<VoiceChat> voice = room->GetVoiceChat()) voice->AddSpeaker(member);
    if (member && !member->IsSilentJoin()) room->NotifyMemberChanged(0, member);
}

void IRoom::UsersParameterExchange::OnUserDisconnected(const Users::UserPtr& member) {
    MarkLocalSetsChanged();
    const tpk::ut::SmartPtr<IRoom> room = LockRoom();
    if (!room) return;
    if (const std::shared_ptr<VoiceChat> voice = room->GetVoiceChat()) voice->RemoveSpeaker(member);
    room->NotifyMemberChanged(1, member);
}

}  // namespace net
