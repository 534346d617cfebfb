/*
 * Carries a store's peer packets, peer sessions and peer notices, either over the process-wide
 * store or over a client owned by one object. Packet and session calls are passed straight
 * through. Notices arrive as raw records, which Deliver checks for size and turns into listener
 * calls. The process store delivers inside its callback, while the owned client's notices are
 * queued by Post and wait for RunCallbacks. Both paths copy their listener list under a mutex and
 * call the listeners with the mutex free.
 */
#include "net/session/StorePeers.h"

#include <cstring>

#include "platform/store/Store.h"
#include "platform/store/StoreClient.h"

namespace net {

namespace {

// The size must match the record exactly: a shorter or longer block is refused and out stays
// untouched. data need not be aligned for T, hence memcpy, which needs a trivially copyable T.
template <typename T>
bool ReadRecord(const void* data, uint32_t size, T* out) {
    if (!data || size != sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

// Hands one posted peer notice to a listener; other kinds are not its.
void Deliver(StorePeers::Listener& listener, int32_t kind, const void* data, uint32_t size) {
    if (kind == pal::store::kP2PSessionRequest) {
        pal::store::P2PSessionRequest request{};
        if (ReadRecord(data, size, &request)) listener.OnSessionRequest(request.peerId);
    } else if (kind == pal::store::kP2PSessionConnectFail) {
        pal::store::P2PSessionConnectFail fail{};
        if (ReadRecord(data, size, &fail)) listener.OnConnectFail(fail.peerId, fail.error);
    }
}

// The process store's listeners. One pair of callbacks serves them all;
// a listener's handle may go on any thread, while the callbacks are
// registered only where Listen runs (the store's notice thread).
struct ProcessListeners {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, tpk::ut::WeakPtr<StorePeers::Listener>>> listeners;
    // Starts at 1, so 0, the default of m_number, names no entry.
    uint64_t nextNumber = 1;
    uint32_t request = 0;
    uint32_t fail = 0;

    static ProcessListeners& Get() {
        static ProcessListeners listeners;
        return listeners;
    }

    static void OnCallback(void* user, int32_t kind, const void* data, uint32_t size) {
        auto* self = static_cast<ProcessListeners*>(user);
        std::vector<tpk::ut::WeakPtr<StorePeers::Listener>> copy;
        {
            // Listeners are called from the copy after the lock is gone: one may release its
            // handle or listen again from inside a notice, and both take this non-recursive mutex.
            std::lock_guard<std::mutex> lock(self->mutex);
            for (const auto& entry : self->listeners) copy.push_back(entry.second);
        }
        for (const auto& weak : copy) {
            if (auto listener = weak.Lock()) Deliver(*listener, kind, data, size);
        }
    }
};

class ProcessListening final : public StorePeers::Listening {
public:
    explicit ProcessListening(tpk::ut::WeakPtr<StorePeers::Listener> listener) {
        ProcessListeners& all = ProcessListeners::Get();
        std::lock_guard<std::mutex> lock(all.mutex);
        // The store forgets its registrations when it shuts down: the first
        // listener of a while registers the pair afresh.
        if (all.listeners.empty()) {
            // Ids left from an earlier round are given back first; a store that still held them
            // would otherwise call OnCallback twice for one notice.
            if (all.request) pal::store::UnregisterCallback(all.request);
            if (all.fail) pal::store::UnregisterCallback(all.fail);
            all.request = pal::store::RegisterCallback(pal::store::kP2PSessionRequest, &ProcessListeners::OnCallback, &all);
            all.fail = pal::store::RegisterCallback(pal::store::kP2PSessionConnectFail, &ProcessListeners::OnCallback, &all);
        }
        m_number = all.nextNumber++;
        all.listeners.emplace_back(m_number, std::move(listener));
    }
    // Takes out only the list entry. The callbacks stay registered even when the list becomes
    // empty, because this may run on any thread; OnCallback then finds nobody to call.
    ~ProcessListening() override {
        ProcessListeners& all = ProcessListeners::Get();
        std::lock_guard<std::mutex> lock(all.mutex);
        // Matching by number lets one listener hold two handles: releasing one leaves the other's
        // entry in place.
        std::erase_if(all.listeners, [this](const auto& entry) { return entry.first == m_number; });
    }

private:
    uint64_t m_number = 0;
};

}  // namespace

// ---- ProcessStorePeers --------------------------------------------------------

StorePeers& ProcessStorePeers::Get() {
    static ProcessStorePeers peers;
    return peers;
}

bool ProcessStorePeers::SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType,
                                      int32_t channel) {
    return pal::store::SendP2PPacket(peerId, data, size, sendType, channel);
}
bool ProcessStorePeers::IsP2PPacketAvailable(uint32_t* size, int32_t channel) {
    return pal::store::IsP2PPacketAvailable(size, channel);
}
bool ProcessStorePeers::ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId,
                                      int32_t channel) {
    return pal::store::ReadP2PPacket(buffer, bufferSize, size, senderId, channel);
}
bool ProcessStorePeers::AcceptP2PSession(uint64_t peerId) { return pal::store::AcceptP2PSession(peerId); }
bool ProcessStorePeers::CloseP2PSession(uint64_t peerId) { return pal::store::CloseP2PSession(peerId); }
bool ProcessStorePeers::GetP2PSessionState(uint64_t peerId, pal::store::P2PSessionState* state) {
    return pal::store::GetP2PSessionState(peerId, state);
}
std::unique_ptr<StorePeers::Listening> ProcessStorePeers::Listen(tpk::ut::WeakPtr<Listener> listener) {
    return std::make_unique<ProcessListening>(std::move(listener));
}

// ---- ClientStorePeers ---------------------------------------------------------

class ClientStorePeers::ClientListening final : public StorePeers::Listening {
public:
    // The handle refers to its owner and locks the owner's mutex on release, so it has to be
    // released before the ClientStorePeers is destroyed.
    ClientListening(ClientStorePeers& owner, tpk::ut::WeakPtr<Listener> listener)
        : m_owner(owner), m_listener(std::move(listener)) {
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        m_owner.m_listeners.push_back(m_listener);
    }
    ~ClientListening() override {
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        std::erase_if(m_owner.m_listeners, [this](const auto& l) { return l.Block() == m_listener.Block(); });
    }

private:
    ClientStorePeers& m_owner;
    tpk::ut::WeakPtr<Listener> m_listener;
};

ClientStorePeers::ClientStorePeers(pal::store::ClientConfig config) {
    // The sink captures this, so the object must stay at one address. The mutex and queues already
    // exist here, so the client may post from its first moment.
    config.sink = [this](int32_t kind, const void* data, uint32_t size) { Post(kind, data, size); };
    m_client = std::make_unique<pal::store::Client>(std::move(config));
}

ClientStorePeers::~ClientStorePeers() {
    // The client's thread posts to this object: it stops first.
    m_client.reset();
}

// The bytes are copied because they are kept past this call. Null data or size 0 leaves them
// empty, and Deliver later drops such a notice, as its size matches no record.
void ClientStorePeers::Post(int32_t kind, const void* data, uint32_t size) {
    Result result{kind, {}};
    if (data && size) result.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool notice = kind == pal::store::kP2PSessionRequest || kind == pal::store::kP2PSessionConnectFail;
    std::deque<Result>& queue = notice ? m_notices : m_results;
    // Each queue has its own limit, so unclaimed results cannot push out notices. With kMaxResults
    // at 1024, the 1025th waiting entry drops the first.
    if (queue.size() >= kMaxResults) queue.pop_front();
    queue.push_back(std::move(result));
}

void ClientStorePeers::RunCallbacks() {
    std::deque<Result> notices;
    std::vector<tpk::ut::WeakPtr<Listener>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Notices posted while the listeners run land in the emptied queue and wait for the next
        // call, so the loop below has a fixed end.
        notices.swap(m_notices);
        listeners = m_listeners;
    }
    for (const Result& notice : notices) {
        for (const auto& weak : listeners) {
            if (auto listener = weak.Lock())
                Deliver(*listener, notice.kind, notice.bytes.data(), static_cast<uint32_t>(notice.bytes.size()));
        }
    }
}

// Searches from the oldest, so results of one kind come out in posting order. Passing null for
// bytes discards the record.
bool ClientStorePeers::TakeResult(int32_t kind, std::vector<uint8_t>* bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_results.begin(); it != m_results.end(); ++it) {
        if (it->kind != kind) continue;
        if (bytes) *bytes = std::move(it->bytes);
        m_results.erase(it);
        return true;
    }
    return false;
}

bool ClientStorePeers::SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType,
                                     int32_t channel) {
    return m_client->SendP2PPacket(peerId, data, size, sendType, channel);
}
bool ClientStorePeers::IsP2PPacketAvailable(uint32_t* size, int32_t channel) {
    return m_client->IsP2PPacketAvailable(size, channel);
}
bool ClientStorePeers::ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId,
                                     int32_t channel) {
    return m_client->ReadP2PPacket(buffer, bufferSize, size, senderId, channel);
}
bool ClientStorePeers::AcceptP2PSession(uint64_t peerId) { return m_client->AcceptP2PSession(peerId); }
bool ClientStorePeers::CloseP2PSession(uint64_t peerId) { return m_client->CloseP2PSession(peerId); }
bool ClientStorePeers::GetP2PSessionState(uint64_t peerId, pal::store::P2PSessionState* state) {
    return m_client->GetP2PSessionState(peerId, state);
}
std::unique_ptr<StorePeers::Listening> ClientStorePeers::Listen(tpk::ut::WeakPtr<Listener> listener) {
    return std::make_unique<ClientListening>(*this, std::move(listener));
}

}  // namespace net
