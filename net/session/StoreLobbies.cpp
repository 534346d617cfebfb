/*
 * Offers one lobby interface over two sources: the process-wide store functions, and a single
 * store client reached through its peers object. The lobby calls are plain forwards; the real work
 * here is handing results to listeners. On the process side, store callbacks enter a shared
 * listener list. On the client side, RunCallbacks takes queued results and hands them out itself.
 * Both sides keep weak handles, copy them under a mutex and call the listeners with that mutex
 * released. A listener stays registered for as long as the Listening object it was given exists.
 */
#include "net/session/StoreLobbies.h"

#include <algorithm>
#include <utility>

#include "net/session/StorePeers.h"
#include "platform/store/StoreClient.h"

namespace net {

namespace {

// The result kinds that count as lobby results. The process side registers one callback for each,
// and the client side uses the same table to filter its queue, so a kind added here reaches both.
constexpr int32_t kLobbyKinds[] = {pal::store::kLobbyCreated, pal::store::kLobbyEnter, pal::store::kLobbyDataUpdate,
                                   pal::store::kLobbyChatUpdate, pal::store::kLobbyMatchList};

bool IsLobbyKind(int32_t kind) {
    return std::find(std::begin(kLobbyKinds), std::end(kLobbyKinds), kind) != std::end(kLobbyKinds);
}

// Calls the listeners in the order they were registered. Locking the weak handle keeps a listener
// alive for the length of its call, and one that is already gone is skipped. Callers must not hold
// their listener mutex here, because a listener may start or end a Listening from inside
// OnLobbyResult.
void DeliverTo(const std::vector<tpk::ut::WeakPtr<StoreLobbies::Listener>>& listeners, int32_t kind,
               const void* data, uint32_t size) {
    for (const auto& weak : listeners) {
        if (auto listener = weak.Lock()) listener->OnLobbyResult(kind, data, size);
    }
}

// The process store's lobby listeners: one callback per result kind serves
// them all. The callbacks are registered where Listen runs (the main
// thread); a listener's handle may go on any thread.
struct ProcessLobbyListeners {
    std::mutex mutex;
    // Pairs of registration number and listener; the number is what a Listening later uses to find
    // its own entry. Guarded by the mutex, as are the two members below.
    std::vector<std::pair<uint64_t, tpk::ut::WeakPtr<StoreLobbies::Listener>>> listeners;
    uint64_t nextNumber = 1;
    // Ids returned by RegisterCallback, kept so that the next round of registration can remove
    // them first.
    std::vector<uint32_t> registrations;

    static ProcessLobbyListeners& Get() {
        static ProcessLobbyListeners all;
        return all;
    }

    // The user pointer is the static object from Get, so it remains valid for the store even when
    // no listener is left.
    static void OnCallback(void* user, int32_t kind, const void* data, uint32_t size) {
        auto* self = static_cast<ProcessLobbyListeners*>(user);
        std::vector<tpk::ut::WeakPtr<StoreLobbies::Listener>> copy;
        {
            // The scope ends the lock before delivery. std::mutex is not recursive, so a listener
            // that dropped its Listening during the call would otherwise block on itself. A
            // listener removed after the copy can still receive this one result if its handle
            // still locks.
            std::lock_guard<std::mutex> lock(self->mutex);
            for (const auto& entry : self->listeners) copy.push_back(entry.second);
        }
        DeliverTo(copy, kind, data, size);
    }
};

// One listener's place in the shared list: construction adds it and destruction takes it out.
class ProcessLobbyListening final : public StoreLobbies::Listening {
public:
    // Registration with the store happens only when the list is empty. If A and then B listen, A's
    // construction registers the five kinds and B's only adds an entry. Once both have left, the
    // next listener registers the five again.
    explicit ProcessLobbyListening(tpk::ut::WeakPtr<StoreLobbies::Listener> listener) {
        ProcessLobbyListeners& all = ProcessLobbyListeners::Get();
        std::lock_guard<std::mutex> lock(all.mutex);
        // The store forgets its registrations when it shuts down: the first
        // listener of a while registers them afresh.
        if (all.listeners.empty()) {
            // The callbacks stay registered when the last listener leaves, so the old ids are
            // removed first. Without this, a store that still had them would call OnCallback twice
            // for one result.
            for (uint32_t registration : all.registrations) pal::store::UnregisterCallback(registration);
            all.registrations.clear();
            for (int32_t kind : kLobbyKinds)
                all.registrations.push_back(
                    pal::store::RegisterCallback(kind, &ProcessLobbyListeners::OnCallback, &all));
        }
        // Numbers are not reused, so two registrations of the same listener remain separate
        // entries and each Listening removes just its own.
        m_number = all.nextNumber++;
        all.listeners.emplace_back(m_number, std::move(listener));
    }
    // Touches only the list, not the store's callbacks, so it makes no store call on whichever
    // thread drops the handle. With an empty list, OnCallback simply delivers to nobody.
    ~ProcessLobbyListening() override {
        ProcessLobbyListeners& all = ProcessLobbyListeners::Get();
        std::lock_guard<std::mutex> lock(all.mutex);
        std::erase_if(all.listeners, [this](const auto& entry) { return entry.first == m_number; });
    }

private:
    uint64_t m_number = 0;
};

}  // namespace

// ---- ProcessStoreLobbies --------------------------------------------------------

StoreLobbies& ProcessStoreLobbies::Get() {
    static ProcessStoreLobbies lobbies;
    return lobbies;
}

bool ProcessStoreLobbies::IsLoggedOn() { return pal::store::IsLoggedOn(); }
// Answers 0 while the store is not started, without asking it for an id.
uint64_t ProcessStoreLobbies::GetUserId() { return pal::store::IsStarted() ? pal::store::GetUserId() : 0; }
std::string ProcessStoreLobbies::GetPersonaNameOf(uint64_t userId) { return pal::store::GetPersonaNameOf(userId); }
uint64_t ProcessStoreLobbies::CreateLobby(int32_t type, int32_t memberLimit) {
    return pal::store::CreateLobby(type, memberLimit);
}
uint64_t ProcessStoreLobbies::JoinLobby(uint64_t lobbyId) { return pal::store::JoinLobby(lobbyId); }
void ProcessStoreLobbies::LeaveLobby(uint64_t lobbyId) { pal::store::LeaveLobby(lobbyId); }
uint64_t ProcessStoreLobbies::GetLobbyOwner(uint64_t lobbyId) { return pal::store::GetLobbyOwner(lobbyId); }
bool ProcessStoreLobbies::SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) {
    return pal::store::SetLobbyOwner(lobbyId, newOwnerId);
}
int32_t ProcessStoreLobbies::GetNumLobbyMembers(uint64_t lobbyId) { return pal::store::GetNumLobbyMembers(lobbyId); }
uint64_t ProcessStoreLobbies::GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) {
    return pal::store::GetLobbyMemberByIndex(lobbyId, index);
}
int32_t ProcessStoreLobbies::GetLobbyMemberLimit(uint64_t lobbyId) { return pal::store::GetLobbyMemberLimit(lobbyId); }
std::string ProcessStoreLobbies::GetLobbyData(uint64_t lobbyId, const std::string& key) {
    return pal::store::GetLobbyData(lobbyId, key);
}
bool ProcessStoreLobbies::SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    return pal::store::SetLobbyData(lobbyId, key, value);
}
int32_t ProcessStoreLobbies::GetLobbyDataCount(uint64_t lobbyId) { return pal::store::GetLobbyDataCount(lobbyId); }
bool ProcessStoreLobbies::GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) {
    return pal::store::GetLobbyDataByIndex(lobbyId, index, key, value);
}
std::string ProcessStoreLobbies::GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) {
    return pal::store::GetLobbyMemberData(lobbyId, memberId, key);
}
bool ProcessStoreLobbies::SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    return pal::store::SetLobbyMemberData(lobbyId, key, value);
}
bool ProcessStoreLobbies::SetLobbyType(uint64_t lobbyId, int32_t type) { return pal::store::SetLobbyType(lobbyId, type); }
bool ProcessStoreLobbies::SetLobbyJoinable(uint64_t lobbyId, bool joinable) {
    return pal::store::SetLobbyJoinable(lobbyId, joinable);
}
bool ProcessStoreLobbies::KickLobbyMember(uint64_t lobbyId, uint64_t memberId) {
    return pal::store::KickLobbyMember(lobbyId, memberId);
}
bool ProcessStoreLobbies::RequestLobbyData(uint64_t lobbyId) { return pal::store::RequestLobbyData(lobbyId); }
uint64_t ProcessStoreLobbies::RequestLobbyList(const std::vector<pal::store::LobbyFilter>& filters) {
    return pal::store::RequestLobbyList(filters);
}
uint64_t ProcessStoreLobbies::GetLobbyByIndex(int32_t index) { return pal::store::GetLobbyByIndex(index); }
// The caller owns the returned object and must keep it for as long as it wants results; discarding
// it ends the registration at once.
std::unique_ptr<StoreLobbies::Listening> ProcessStoreLobbies::Listen(tpk::ut::WeakPtr<Listener> listener) {
    return std::make_unique<ProcessLobbyListening>(std::move(listener));
}
// No batch is kept on this side: results reach the listeners through the registered OnCallback.
void ProcessStoreLobbies::RunCallbacks() { pal::store::RunCallbacks(); }
StorePeers& ProcessStoreLobbies::GetPeers() { return ProcessStorePeers::Get(); }

// ---- ClientStoreLobbies ---------------------------------------------------------

class ClientStoreLobbies::ClientListening final : public StoreLobbies::Listening {
public:
    // Stores the weak handle twice, in the owner's list for delivery and in this object to
    // recognise the entry on removal.
    ClientListening(ClientStoreLobbies& owner, tpk::ut::WeakPtr<Listener> listener)
        : m_owner(owner), m_listener(std::move(listener)) {
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        m_owner.m_listeners.push_back(m_listener);
    }
    ~ClientListening() override {
        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        std::erase_if(m_owner.m_listeners, [this](const auto& l) { return l.Block() == m_listener.Block(); });
    }

private:
    // A plain reference, used again by the destructor: this object must be destroyed before its
    // ClientStoreLobbies.
    ClientStoreLobbies& m_owner;
    tpk::ut::WeakPtr<Listener> m_listener;
};

ClientStoreLobbies::ClientStoreLobbies(ClientStorePeers& peers) : m_peers(peers) {}
ClientStoreLobbies::~ClientStoreLobbies() = default;

// Suppresses a result kind for all listeners of this object. The set is consulted as each result
// is about to be delivered, so a call made by a listener also affects later results of the batch
// in progress. Naming a kind twice changes nothing.
void ClientStoreLobbies::DropResults(int32_t kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped.insert(kind);
}

// This and the lobby calls below ask the peers object for its client on every call and keep no
// lobby state here.
bool ClientStoreLobbies::IsLoggedOn() { return m_peers.GetClient().IsLoggedOn(); }
uint64_t ClientStoreLobbies::GetUserId() { return m_peers.GetClient().GetUserId(); }
std::string ClientStoreLobbies::GetPersonaNameOf(uint64_t userId) { return m_peers.GetClient().GetPersonaNameOf(userId); }
uint64_t ClientStoreLobbies::CreateLobby(int32_t type, int32_t memberLimit) {
    return m_peers.GetClient().CreateLobby(type, memberLimit);
}
uint64_t ClientStoreLobbies::JoinLobby(uint64_t lobbyId) { return m_peers.GetClient().JoinLobby(lobbyId); }
void ClientStoreLobbies::LeaveLobby(uint64_t lobbyId) { m_peers.GetClient().LeaveLobby(lobbyId); }
uint64_t ClientStoreLobbies::GetLobbyOwner(uint64_t lobbyId) { return m_peers.GetClient().GetLobbyOwner(lobbyId); }
bool ClientStoreLobbies::SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) {
    return m_peers.GetClient().SetLobbyOwner(lobbyId, newOwnerId);
}
int32_t ClientStoreLobbies::GetNumLobbyMembers(uint64_t lobbyId) {
    return m_peers.GetClient().GetNumLobbyMembers(lobbyId);
}
uint64_t ClientStoreLobbies::GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) {
    return m_peers.GetClient().GetLobbyMemberByIndex(lobbyId, index);
}
int32_t ClientStoreLobbies::GetLobbyMemberLimit(uint64_t lobbyId) {
    return m_peers.GetClient().GetLobbyMemberLimit(lobbyId);
}
std::string ClientStoreLobbies::GetLobbyData(uint64_t lobbyId, const std::string& key) {
    return m_peers.GetClient().GetLobbyData(lobbyId, key);
}
bool ClientStoreLobbies::SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    return m_peers.GetClient().SetLobbyData(lobbyId, key, value);
}
int32_t ClientStoreLobbies::GetLobbyDataCount(uint64_t lobbyId) { return m_peers.GetClient().GetLobbyDataCount(lobbyId); }
bool ClientStoreLobbies::GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) {
    return m_peers.GetClient().GetLobbyDataByIndex(lobbyId, index, key, value);
}
std::string ClientStoreLobbies::GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) {
    return m_peers.GetClient().GetLobbyMemberData(lobbyId, memberId, key);
}
bool ClientStoreLobbies::SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    return m_peers.GetClient().SetLobbyMemberData(lobbyId, key, value);
}
bool ClientStoreLobbies::SetLobbyJoinable(uint64_t lobbyId, bool joinable) {
    return m_peers.GetClient().SetLobbyJoinable(lobbyId, joinable);
}
bool ClientStoreLobbies::KickLobbyMember(uint64_t lobbyId, uint64_t memberId) {
    return m_peers.GetClient().KickLobbyMember(lobbyId, memberId);
}
bool ClientStoreLobbies::SetLobbyType(uint64_t lobbyId, int32_t type) {
    return m_peers.GetClient().SetLobbyType(lobbyId, type);
}
bool ClientStoreLobbies::RequestLobbyData(uint64_t lobbyId) { return m_peers.GetClient().RequestLobbyData(lobbyId); }
uint64_t ClientStoreLobbies::RequestLobbyList(const std::vector<pal::store::LobbyFilter>& filters) {
    return m_peers.GetClient().RequestLobbyList(filters);
}
uint64_t ClientStoreLobbies::GetLobbyByIndex(int32_t index) { return m_peers.GetClient().GetLobbyByIndex(index); }
std::unique_ptr<StoreLobbies::Listening> ClientStoreLobbies::Listen(tpk::ut::WeakPtr<Listener> listener) {
    return std::make_unique<ClientListening>(*this, std::move(listener));
}

void ClientStoreLobbies::RunCallbacks() {
    // Runs before the results are taken, so those it queues go out in this same call.
    m_peers.RunCallbacks();
    // Only what was posted before the call: a listener's own calls may post
    // more, which the next call delivers.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> batch;
    int32_t kind = 0;
    std::vector<uint8_t> bytes;
    while (m_peers.TakeAnyResult(&kind, &bytes)) batch.emplace_back(kind, std::move(bytes));
    // Results go out in the order they were taken. If handling the first of two makes a listener
    // post a third, that one waits for the next call, which keeps this loop finite.
    for (const auto& [resultKind, resultBytes] : batch) {
        std::vector<tpk::ut::WeakPtr<Listener>> listeners;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Results of other kinds, or of dropped kinds, are discarded here: they have already
            // been taken from the peers object and are not put back.
            if (!IsLobbyKind(resultKind) || m_dropped.count(resultKind)) continue;
            // Copied afresh for each result, so a listener added while one result is handled
            // already receives the next, and one removed meanwhile does not.
            listeners = m_listeners;
        }
        // A result without bytes is passed as null with size 0, so listeners must check the size
        // before reading. The data belongs to the batch and is gone once RunCallbacks returns; a
        // listener that needs it later must copy it.
        DeliverTo(listeners, resultKind, resultBytes.empty() ? nullptr : resultBytes.data(),
                  static_cast<uint32_t>(resultBytes.size()));
    }
}

StorePeers& ClientStoreLobbies::GetPeers() { return m_peers; }

}  // namespace net
