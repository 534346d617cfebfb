#pragma once
// The store's peer calls as the online layer makes them: packets on channels
// 0 and 1, peer sessions, and the two peer notices (a session request, a
// failed connection). StoreP2PModule speaks only to this interface:
// ProcessStorePeers is the process's store (platform/store/Store.h), whose
// notices arrive in pal::store::RunCallbacks on the main thread;
// ClientStorePeers owns a store client of its own (two of them let two
// machines meet in one process, for tests and benchmarks), whose notices
// arrive when its owner calls RunCallbacks.
//
// Threads: the packet and session calls from any thread. Listen on the
// thread that runs the notices (the main thread for the process's store);
// its handle may be released on any thread. Sizes are bytes, times
// milliseconds.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/handles/SmartPtr.h"

namespace pal::store {
class Client;
struct ClientConfig;
struct P2PSessionState;
}  // namespace pal::store

namespace net {

class StorePeers {
public:
    // What a listener hears; both run on the notice thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnSessionRequest(uint64_t peerId) = 0;
        virtual void OnConnectFail(uint64_t peerId, uint8_t error) = 0;
    };
    // Held while listening; releasing it ends the listening.
    class Listening {
    public:
        virtual ~Listening() = default;
    };

    virtual ~StorePeers() = default;
    virtual bool SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel) = 0;
    virtual bool IsP2PPacketAvailable(uint32_t* size, int32_t channel) = 0;
    virtual bool ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId,
                               int32_t channel) = 0;
    virtual bool AcceptP2PSession(uint64_t peerId) = 0;
    virtual bool CloseP2PSession(uint64_t peerId) = 0;
    // False when the store has no session with the peer.
    virtual bool GetP2PSessionState(uint64_t peerId, pal::store::P2PSessionState* state) = 0;
    // The listener (held weakly: notices to a listener that is gone are
    // dropped) hears the notices until the returned handle is released.
    virtual std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> listener) = 0;
};

// The process's store client.
class ProcessStorePeers final : public StorePeers {
public:
    // The one instance; lives as long as the process.
    static StorePeers& Get();

    bool SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel) override;
    bool IsP2PPacketAvailable(uint32_t* size, int32_t channel) override;
    bool ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId, int32_t channel) override;
    bool AcceptP2PSession(uint64_t peerId) override;
    bool CloseP2PSession(uint64_t peerId) override;
    bool GetP2PSessionState(uint64_t peerId, pal::store::P2PSessionState* state) override;
    std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> listener) override;
};

// A store client of its own. Every result the client posts is queued here;
// RunCallbacks (the owner's notice thread) hands the peer notices to the
// listeners and keeps the others for TakeResult.
class ClientStorePeers final : public StorePeers {
public:
    // The config's sink is replaced by this object's queue.
    explicit ClientStorePeers(pal::store::ClientConfig config);
    ~ClientStorePeers() override;
    ClientStorePeers(const ClientStorePeers&) = delete;
    ClientStorePeers& operator=(const ClientStorePeers&) = delete;

    pal::store::Client& GetClient() { return *m_client; }
    // Delivers the queued peer notices, in posting order.
    void RunCallbacks();
    // The first kept result of that kind, taken out (bytes of its record);
    // false when there is none. Any thread.
    bool TakeResult(int32_t kind, std::vector<uint8_t>* bytes);

    bool SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel) override;
    bool IsP2PPacketAvailable(uint32_t* size, int32_t channel) override;
    bool ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId, int32_t channel) override;
    bool AcceptP2PSession(uint64_t peerId) override;
    bool CloseP2PSession(uint64_t peerId) override;
    bool GetP2PSessionState(uint64_t peerId, pal::store::P2PSessionState* state) override;
    std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> listener) override;

private:
    struct Result {
        int32_t kind;
        std::vector<uint8_t> bytes;
    };
    class ClientListening;
    // At most this many results wait; older ones make room.
    static constexpr size_t kMaxResults = 1024;

    void Post(int32_t kind, const void* data, uint32_t size);

    std::mutex m_mutex;
    std::deque<Result> m_notices;
    std::deque<Result> m_results;
    std::vector<tpk::ut::WeakPtr<Listener>> m_listeners;
    std::unique_ptr<pal::store::Client> m_client;
};

}  // namespace net
