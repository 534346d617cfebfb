#pragma once
// A room's transport over the store's peer packets. StoreP2PModule keeps one
// Link per remote machine (four slots, by the remote member's address slot)
// and a map from store id to slot; it accepts a store session only from a
// peer that has a link, reads the packets of channels 0 (datagrams) and 1
// (raw packets) on the session worker and hands each to its receivers
// (Receiver<SessionController>: the room's datagram channel) with the
// address of the member whose link the sender's store id names. The sender
// is always the peer the store names; nothing in a packet can claim another.
// Each link watches its store session and ends after 20,000 ms without one;
// a failed connection disconnects and drops the member.
//
// The room builds the module when it creates or enters its lobby, posts its
// reader (PostReader: "store_module", level 2), makes a link per remote
// member (CreateLink), and stops the module when it leaves (Stop).
//
// Threads: ReceivePackets, the links' idle jobs and the migration job on the
// session worker; the store's notices (OnSessionRequest, OnConnectFail) on
// the notice thread (the main thread for the process's store); CreateLink,
// CloseLink, Stop from room code on the main thread or the worker; the
// links' sends wherever the datagram channel flushes. Locks: "links" (slots
// and id map) → "p2p_module" (every store call of the links, shared by them);
// "rudp_recv" (the receiver list) is held while the receivers run, before
// the datagram channel's locks. The module never calls a receiver under
// "links".
//
// Ownership: shared handles. The reader job holds the module until it ends
// (the pass after Stop); the slots, the links' jobs and senders hold the
// links; a link holds its member. The StorePeers given at creation must
// outlive the module and its links. Times are milliseconds of the online
// clock, sizes bytes.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/ISessionManager.h"
#include "net/session/InstanceObject.h"
#include "net/session/StorePeers.h"
#include "net/session/TimeoutTimer.h"
#include "net/session/Users.h"

namespace net {

class SessionController;

class StoreP2PModule final : public InstanceObject<StoreP2PModule>, public StorePeers::Listener {
public:
    static constexpr int32_t kSessionWatchMs = 20000;
    static constexpr uint32_t kReceiveBufferSize = 2048;
    // Packets read from one channel in one pass at most; the rest wait for
    // the next pass, so a flood cannot hold the worker.
    static constexpr int32_t kMaxReadsPerPass = 256;
    static constexpr int32_t kDatagramChannel = 0;  // send type 0
    static constexpr int32_t kRawChannel = 1;       // send type 1
    static constexpr const char16_t* kJobName = u"store_module";
    static constexpr const char16_t* kLinkJobName = u"store_module::link[ib]";
    static constexpr const char16_t* kMigrateJobName = u"StoreP2PModule::migrate_game";
    static constexpr const char16_t* kBadCallText = u"StoreP2PModule::Link::Idle bad call.";
    static constexpr const char16_t* kFirstConnectFailedText = u"Link :: first connect failed";

    // Takes the packets the module reads (on the worker, under "rudp_recv").
    class ReceiverBase {
    public:
        virtual ~ReceiverBase() = default;
        virtual bool Receive(const UserAddress& from, int32_t channel, const uint8_t* bytes, uint32_t length) = 0;
    };
    // Passes every packet to a datagram channel's QueuePacket.
    template <typename T>
    class Receiver final : public ReceiverBase {
    public:
        explicit Receiver(tpk::ut::SmartPtr<T> target) : m_target(std::move(target)) {}
        bool Receive(const UserAddress& from, int32_t channel, const uint8_t* bytes, uint32_t length) override {
            return m_target && m_target->QueuePacket(from, channel, bytes, length);
        }

    private:
        tpk::ut::SmartPtr<T> m_target;
    };

    // The link to one remote machine. Its idle job ("store_module::link[ib]",
    // level 2) completes it on its second run and from then on polls the
    // store session every pass until the link ends.
    class Link final : public InstanceObject<Link> {
    public:
        Link(Users::UserPtr member, uint64_t platformId, StoreP2PModule& module);
        ~Link() override;

        // False without a member or once the module is gone; else the link
        // starts (its job steps it).
        bool Start();
        // One run of the link's job: 1 once it has failed or ended.
        int32_t Idle(StepRecord& record);
        int32_t Step(StepRecord& record) { return Idle(record); }
        // On the store's channel 0 (send type 0) and 1 (send type 1); false
        // once the link is closed.
        bool SendDatagram(const uint8_t* bytes, uint32_t length);
        bool SendRaw(const uint8_t* bytes, uint32_t length);
        // Ends the link and closes its store session, once: false when it was
        // closed before (or never had a valid store id).
        bool Close();

        const Users::UserPtr& GetMember() const { return m_member; }
        uint64_t GetPlatformId() const { return m_platformId.load(); }
        bool IsEnded() const { return m_ended.load() != 0; }
        bool IsRegistered() const { return m_registered.load() != 0; }
        int32_t GetKind() const { return m_kind.load(); }

    private:
        friend class StoreP2PModule;
        void FailWith(const char16_t* text);
        void PollSession();

        Users::UserPtr m_member;
        std::atomic<uint8_t> m_ended{0};
        TimeoutTimer m_sessionTimer{kSessionWatchMs};  // the worker's
        std::atomic<int32_t> m_kind{0};
        tpk::ut::WeakPtr<StoreP2PModule> m_module;
        tpk::ut::SmartPtr<tpk::th::NamedLock> m_peerLock;
        StorePeers* m_peers;
        std::atomic<uint64_t> m_platformId;
        std::atomic<uint8_t> m_registered{0};
    };
    using LinkPtr = tpk::ut::SmartPtr<Link>;

    // The game migration: complete and not failed from the start.
    class AsyncMigrateGame final : public InstanceObject<AsyncMigrateGame> {
    public:
        AsyncMigrateGame() { Complete(); }
        int32_t Step(StepRecord&) { return 1; }
    };

    // A module over the store's peers for a room's member list; jobs go to
    // the manager (may be null in a test that steps by hand). Listens to the
    // store's notices from now on: call on the notice thread.
    static tpk::ut::SmartPtr<StoreP2PModule> Create(tpk::ut::SmartPtr<Users> members, ISessionManager* manager,
                                                    StorePeers& peers);
    ~StoreP2PModule() override;

    // Posts the reader at level 2 as "store_module"; empty without a manager.
    tpk::ut::SmartPtr<ISessionManager::Idle<StoreP2PModule>> PostReader();
    // One reading pass over channels 0 and 1; answers the closed value.
    int32_t ReceivePackets();
    int32_t Step(StepRecord&) { return ReceivePackets(); }

    // The store asks whether to take a peer's session: yes only for a peer
    // with a link.
    void OnSessionRequest(uint64_t peerId) override;
    // The store lost a peer: its link closes (or, not registered yet, fails
    // with "Link :: first connect failed"), and the member is disconnected
    // and dropped from the room.
    void OnConnectFail(uint64_t peerId, uint8_t error) override;

    // A link for a remote member and its store id, in the member's slot
    // (replacing one there); the member becomes connected and the link's job
    // is posted. False for a member outside the slots or a link that cannot
    // start.
    bool CreateLink(const Users::UserPtr& member, uint64_t platformId);
    // Empties the member's slot and forgets the store id mapped to it, then
    // closes the link that was there. True.
    bool CloseLink(const Users::UserPtr& member);
    // The link of an address's slot; empty outside 0..3 or for an empty slot.
    LinkPtr FindLink(const UserAddress& address);
    // Closed; every link's store session is closed (once: a second Stop does
    // nothing more); the links stay in their slots and the reader ends at
    // its next run.
    void Stop();
    tpk::ut::SmartPtr<AsyncObject<AsyncMigrateGame>> MigrateGame();

    tpk::ut::SmartPtr<ReceiverBase> AddReceiver(const tpk::ut::SmartPtr<SessionController>& controller);
    void RemoveReceiver(const tpk::ut::SmartPtr<ReceiverBase>& receiver);

    bool IsClosed() const { return m_closed.load() != 0; }
    // Packets read from peers without a link and dropped.
    uint64_t GetUnlinkedDrops() const { return m_unlinkedDrops.load(); }
    StorePeers& GetPeers() const { return *m_peers; }

    // Constructed through Create.
    StoreP2PModule(tpk::ut::SmartPtr<Users> members, ISessionManager* manager, StorePeers& peers);

private:
    std::atomic<uint32_t> m_closed{0};
    tpk::th::NamedLock m_receiverLock{"rudp_recv"};
    std::vector<tpk::ut::SmartPtr<ReceiverBase>> m_receivers;
    tpk::ut::SmartPtr<Users> m_members;
    ISessionManager* m_manager;
    tpk::th::NamedLock m_linkLock{"links"};
    LinkPtr m_slots[Users::kSlotCount];
    std::map<uint64_t, int32_t> m_ids;
    tpk::ut::SmartPtr<tpk::th::NamedLock> m_peerLock;
    StorePeers* m_peers;
    std::unique_ptr<StorePeers::Listening> m_listening;
    std::atomic<uint64_t> m_unlinkedDrops{0};
    // The worker's alone (ReceivePackets runs only there).
    uint8_t m_buffer[kReceiveBufferSize];
};

}  // namespace net
