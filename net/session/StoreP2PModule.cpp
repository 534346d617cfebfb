/*
 * Runs a room's peer traffic as steps of the session worker: a reader pass pulls packets from the
 * store and looks up the sender, while each link's job steps itself and watches its own session.
 * The id map and the slot array change together under "links", so a sender id resolves to a slot,
 * then a link, then a member. CreateLink fills both and posts the link's job; CloseLink and the
 * store's failure notice undo that. A link's store id doubles as its open flag: once Close zeroes
 * it, sends fail and the job ends.
 */
#include "net/session/StoreP2PModule.h"

#include "base/text/DebugPrint.h"
#include "net/session/SessionController.h"
#include "platform/store/Store.h"

namespace net {

namespace {

// Guards every index into m_slots: with four slots, 0 to 3 pass, while -1 and 4 are refused.
bool ValidSlot(int32_t slot) { return slot >= 0 && slot < Users::kSlotCount; }

}  // namespace

// ---- Link -------------------------------------------------------------------

StoreP2PModule::Link::Link(Users::UserPtr member, uint64_t platformId, StoreP2PModule& module)
    : m_member(std::move(member)),
      m_module(module.GetWeakSelf()),
      m_peerLock(module.m_peerLock),
      m_peers(module.m_peers),
      m_platformId(platformId) {}

// Close needs the peer lock, so it runs before the handles are released. After an earlier Close it
// finds id 0 and does nothing.
StoreP2PModule::Link::~Link() {
    Close();
    m_peerLock.Reset();
    m_module.Reset();
    m_member.Reset();
}

// Kind 1 selects the second row of the table in Idle; a link stepped without a successful Start
// fails there as a bad call.
bool StoreP2PModule::Link::Start() {
    if (!m_member || !m_module.Lock()) return false;
    tpk::th::ScopedLeave guard(*m_peerLock);
    m_kind.store(1);
    return true;
}

void StoreP2PModule::Link::FailWith(const char16_t* text) {
    Fail(text);
    tpk::DebugPrint(u"Failed=%ls\n", text);
}

// An answered poll restarts the watch, and a stopped timer never ends the link. If the last answer
// came at 5,000 ms, the link ends at the first poll that finds the timer expired, about 25,000 ms.
// Only the ended flag is set here; the store session stays for Close, which tests the id and not
// this flag.
void StoreP2PModule::Link::PollSession() {
    const uint64_t id = m_platformId.load();
    pal::store::P2PSessionState state{};
    bool answered = false;
    {
        tpk::th::ScopedLeave guard(*m_peerLock);
        answered = id != 0 && m_peers->GetP2PSessionState(id, &state);
    }
    // A session our store keeps has no error: a failed one is gone (and its
    // failure was noticed).
    if (answered) {
        m_sessionTimer.Restart();
        return;
    }
    if (!m_sessionTimer.IsStopped() && m_sessionTimer.IsExpired()) m_ended.store(1);
}

// Returns 0 to be run again and 1 to finish. A started link goes from step 0 (advance) to step 1
// (complete and advance) to step 2, where it stays and polls on each run. A kind or step outside
// the table counts as entry 0 and fails the link.
int32_t StoreP2PModule::Link::Idle(StepRecord& record) {
    // Rows: kind 0 (not started), kind 1 (started); columns: the job's step.
    // 0 bad call, 1 advance, 3 poll the session and stay, 4 complete and
    // advance.
    static constexpr int8_t kSteps[2][4] = {{0, 0, 0, 0}, {1, 4, 3, 0}};
    if (IsFailed() || IsEnded()) return 1;
    const int32_t kind = m_kind.load();
    const int32_t step = record.step;
    const int32_t entry = kind >= 0 && kind < 2 && step >= 0 && step < 4 ? kSteps[kind][step] : 0;
    bool advance = false;
    switch (entry) {
    case 0:
        FailWith(kBadCallText);
        break;
    case 1:
        advance = true;
        break;
    case 3:
        PollSession();
        // Also ends the job of a link whose id was never valid, since Close does not mark such a
        // link ended.
        if (!pal::store::IsValidStoreId(m_platformId.load())) return 1;
        break;
    case 4:
        Complete();
        advance = true;
        break;
    default:
        break;
    }
    // Checked again because the switch itself may have failed or ended the link; the step must not
    // advance then.
    if (IsFailed() || IsEnded()) return 1;
    if (advance) ++record.step;
    return 0;
}

// The id is read under the lock that Close holds, so a send cannot slip in after the session was
// closed.
bool StoreP2PModule::Link::SendDatagram(const uint8_t* bytes, uint32_t length) {
    tpk::th::ScopedLeave guard(*m_peerLock);
    const uint64_t id = m_platformId.load();
    if (!pal::store::IsValidStoreId(id)) return false;
    return m_peers->SendP2PPacket(id, bytes, length, 0, kDatagramChannel);
}

bool StoreP2PModule::Link::SendRaw(const uint8_t* bytes, uint32_t length) {
    tpk::th::ScopedLeave guard(*m_peerLock);
    const uint64_t id = m_platformId.load();
    if (!pal::store::IsValidStoreId(id)) return false;
    return m_peers->SendP2PPacket(id, bytes, length, 1, kRawChannel);
}

bool StoreP2PModule::Link::Close() {
    if (!m_peerLock) return false;
    // The check and the close under one lock: two closers close the
    // session once.
    tpk::th::ScopedLeave guard(*m_peerLock);
    const uint64_t id = m_platformId.load();
    if (!pal::store::IsValidStoreId(id)) return false;
    m_ended.store(1);
    m_peers->CloseP2PSession(id);
    m_platformId.store(0);
    return true;
}

// ---- StoreP2PModule ---------------------------------------------------------

StoreP2PModule::StoreP2PModule(tpk::ut::SmartPtr<Users> members, ISessionManager* manager, StorePeers& peers)
    : m_members(std::move(members)),
      m_manager(manager),
      m_peerLock(new tpk::th::NamedLock("p2p_module")),
      m_peers(&peers) {}

tpk::ut::SmartPtr<StoreP2PModule> StoreP2PModule::Create(tpk::ut::SmartPtr<Users> members, ISessionManager* manager,
                                                         StorePeers& peers) {
    auto module = MakeInstance(std::move(members), manager, peers);
    // Listening needs a weak handle to a finished instance, so it happens here and not in the
    // constructor.
    module->m_listening = peers.Listen(tpk::ut::WeakPtr<StorePeers::Listener>(module));
    return module;
}

// Stop comes first because it walks the slots, and the listening goes before the map and slots
// that the notices read. Links that outlive the module keep their own handle to the peer lock.
StoreP2PModule::~StoreP2PModule() {
    Stop();
    m_listening.reset();
    m_peerLock.Reset();
    m_ids.clear();
    for (LinkPtr& slot : m_slots) slot.Reset();
    m_members.Reset();
    m_receivers.clear();
}

tpk::ut::SmartPtr<ISessionManager::Idle<StoreP2PModule>> StoreP2PModule::PostReader() {
    if (!m_manager) return {};
    auto job = m_manager->PostIdle(LockSelf(), kJobName);
    if (job) job->SetLevel(2);
    return job;
}

int32_t StoreP2PModule::ReceivePackets() {
    for (int32_t channel : {kDatagramChannel, kRawChannel}) {
        // The limit counts per channel and includes dropped packets, so one pass reads at most
        // 512.
        for (int32_t read = 0; read < kMaxReadsPerPass; ++read) {
            uint32_t size = 0;
            if (!m_peers->IsP2PPacketAvailable(&size, channel)) break;
            uint64_t sender = 0;
            if (!m_peers->ReadP2PPacket(m_buffer, kReceiveBufferSize, &size, &sender, channel)) break;
            // Receivers trust this length when reading m_buffer, so a reported 3,000 is cut to
            // 2,048.
            if (size > kReceiveBufferSize) size = kReceiveBufferSize;
            // The handle is copied out under "links" and keeps the member alive after the lock is
            // left, even if the link is closed meanwhile.
            Users::UserPtr member;
            {
                tpk::th::ScopedLeave guard(m_linkLock);
                auto it = m_ids.find(sender);
                if (it != m_ids.end() && ValidSlot(it->second) && m_slots[it->second])
                    member = m_slots[it->second]->GetMember();
            }
            if (!member) {
                m_unlinkedDrops.fetch_add(1);
                continue;
            }
            const UserAddress from = member->GetAddress();
            tpk::th::ScopedLeave guard(m_receiverLock);
            // The bytes are valid only during the call, as the next read overwrites m_buffer; a
            // receiver that keeps them must copy them.
            for (const auto& receiver : m_receivers) receiver->Receive(from, channel, m_buffer, size);
        }
    }
    // Nonzero after Stop, which ends the reader job; the pass under way still delivers what it
    // read.
    return static_cast<int32_t>(m_closed.load());
}

void StoreP2PModule::OnSessionRequest(uint64_t peerId) {
    tpk::th::ScopedLeave guard(m_linkLock);
    if (!m_ids.count(peerId)) return;
    // Taken inside "links", so the peer's map entry cannot be removed between the check and the
    // accept.
    tpk::th::ScopedLeave peer(*m_peerLock);
    m_peers->AcceptP2PSession(peerId);
}

void StoreP2PModule::OnConnectFail(uint64_t peerId, uint8_t error) {
    (void)error;
    LinkPtr link;
    {
        tpk::th::ScopedLeave guard(m_linkLock);
        auto it = m_ids.find(peerId);
        if (it == m_ids.end() || !ValidSlot(it->second)) return;
        link = m_slots[it->second];
    }
    // "links" is left by now because CloseLink takes it itself.
    if (!link) return;
    const Users::UserPtr member = link->GetMember();
    if (link->m_module.Lock()) {
        // CreateLink publishes the link before marking it registered. A failure in that gap marks
        // the link failed, and its job finishes at the next run.
        if (link->IsRegistered()) CloseLink(member);
        else link->FailWith(kFirstConnectFailedText);
    }
    if (member) {
        member->SetDisconnected();
        member->Drop();
    }
}

bool StoreP2PModule::CreateLink(const Users::UserPtr& member, uint64_t platformId) {
    if (!member) return false;
    auto link = Link::MakeInstance(member, platformId, *this);
    const int32_t slot = member->GetSlot();
    if (!ValidSlot(slot)) {
        tpk::DebugPrint("StoreP2PModule::CreateLink(member %u in slot %d : no link)\n", member->GetId(), slot);
        return false;
    }
    // Started before it is published, so nobody can find an unstarted link in a slot, and a
    // refused start leaves the old link in place.
    if (!link->Start()) return false;
    // Declared outside the lock so that, if this is the last handle, the old link's destructor
    // closes its session after "links" is left.
    LinkPtr replaced;
    {
        tpk::th::ScopedLeave guard(m_linkLock);
        replaced = m_slots[slot];
        m_slots[slot] = link;
        // Only the new peer may speak for this slot: a store id mapped to it
        // before would otherwise be taken for the new member.
        std::erase_if(m_ids, [slot](const auto& entry) { return entry.second == slot; });
        // An id already mapped to another slot moves to this one, so a store id never names two
        // members.
        m_ids[platformId] = slot;
    }
    link->m_registered.store(1);
    member->SetConnected();
    if (m_manager) {
        auto job = m_manager->PostIdle(link, kLinkJobName);
        if (job) job->SetLevel(2);
    }
    return true;
}

// Safe to repeat: a null member, a slot out of range or an empty slot leaves nothing to close. The
// link's job may still hold the link; it sees the ended flag and finishes at its next run.
bool StoreP2PModule::CloseLink(const Users::UserPtr& member) {
    if (!member) return true;
    const int32_t slot = member->GetSlot();
    LinkPtr link;
    {
        tpk::th::ScopedLeave guard(m_linkLock);
        if (ValidSlot(slot)) {
            link = std::move(m_slots[slot]);
            if (link) std::erase_if(m_ids, [slot](const auto& entry) { return entry.second == slot; });
        }
    }
    if (link) link->Close();
    return true;
}

// The handle keeps the link alive after its slot is emptied, but its sends then return false.
StoreP2PModule::LinkPtr StoreP2PModule::FindLink(const UserAddress& address) {
    if (!ValidSlot(address.slot)) return {};
    tpk::th::ScopedLeave guard(m_linkLock);
    return m_slots[address.slot];
}

void StoreP2PModule::Stop() {
    m_closed.store(1);
    tpk::th::ScopedLeave guard(m_linkLock);
    // Close takes "p2p_module" while "links" is held, which is the order used throughout; taking
    // them the other way round could deadlock.
    for (const LinkPtr& link : m_slots) {
        if (link) link->Close();
    }
}

// The operation is complete from construction, so the caller need not wait for the job, and it is
// returned even without a manager.
tpk::ut::SmartPtr<AsyncObject<StoreP2PModule::AsyncMigrateGame>> StoreP2PModule::MigrateGame() {
    auto operation = AsyncMigrateGame::MakeInstance();
    if (m_manager) m_manager->PostIdle(operation, kMigrateJobName);
    return tpk::ut::SmartPtr<AsyncObject<AsyncMigrateGame>>(new AsyncObject<AsyncMigrateGame>(operation));
}

// Keep the returned handle, as RemoveReceiver matches by that object and not by controller. Adding
// one controller twice delivers each packet to it twice.
tpk::ut::SmartPtr<StoreP2PModule::ReceiverBase> StoreP2PModule::AddReceiver(
    const tpk::ut::SmartPtr<SessionController>& controller) {
    if (!controller) return {};
    tpk::ut::SmartPtr<ReceiverBase> receiver(new Receiver<SessionController>(controller));
    tpk::th::ScopedLeave guard(m_receiverLock);
    m_receivers.push_back(receiver);
    return receiver;
}

// Waits for a delivery running on another thread, so the receiver is not called after this
// returns. An unknown or empty handle removes nothing.
void StoreP2PModule::RemoveReceiver(const tpk::ut::SmartPtr<ReceiverBase>& receiver) {
    tpk::th::ScopedLeave guard(m_receiverLock);
    std::erase_if(m_receivers, [&](const auto& r) { return r.Get() == receiver.Get(); });
}

}  // namespace net
