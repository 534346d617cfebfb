#pragma once
// The store's lobby calls as the store room and the room search make them:
// identity, lobbies, lobby and member data, the lobby search and the lobby
// results (created 513, entered 504, data 505, members 506, search 510).
// ProcessStoreLobbies is the process's store (platform/store/Store.h);
// ClientStoreLobbies owns a store client of its own through
// ClientStorePeers, so two machines can meet in one test process.
//
// Results reach the listeners only inside RunCallbacks, on the thread that
// runs it (the main thread for the process's store). Listen and the release
// of its handle may happen on any thread; a listener that is gone hears
// nothing. The lobby calls may be made from any thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "platform/store/Store.h"

namespace net {

class StorePeers;
class ClientStorePeers;

class StoreLobbies {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // One lobby result: kind and the bytes of its record (pal::store's
        // LobbyCreated, LobbyEnter, LobbyDataUpdate, LobbyChatUpdate,
        // LobbyMatchList).
        virtual void OnLobbyResult(int32_t kind, const void* data, uint32_t size) = 0;
    };
    class Listening {
    public:
        virtual ~Listening() = default;
    };

    virtual ~StoreLobbies() = default;

    virtual bool IsLoggedOn() = 0;
    virtual uint64_t GetUserId() = 0;
    virtual std::string GetPersonaNameOf(uint64_t userId) = 0;

    virtual uint64_t CreateLobby(int32_t type, int32_t memberLimit) = 0;
    virtual uint64_t JoinLobby(uint64_t lobbyId) = 0;
    virtual void LeaveLobby(uint64_t lobbyId) = 0;
    virtual uint64_t GetLobbyOwner(uint64_t lobbyId) = 0;
    virtual bool SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) = 0;
    virtual int32_t GetNumLobbyMembers(uint64_t lobbyId) = 0;
    virtual uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) = 0;
    virtual int32_t GetLobbyMemberLimit(uint64_t lobbyId) = 0;
    virtual std::string GetLobbyData(uint64_t lobbyId, const std::string& key) = 0;
    virtual bool SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) = 0;
    virtual int32_t GetLobbyDataCount(uint64_t lobbyId) = 0;
    virtual bool GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) = 0;
    virtual std::string GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) = 0;
    virtual bool SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) = 0;
    virtual bool SetLobbyType(uint64_t lobbyId, int32_t type) = 0;
    virtual bool SetLobbyJoinable(uint64_t lobbyId, bool joinable) = 0;
    virtual bool KickLobbyMember(uint64_t lobbyId, uint64_t memberId) = 0;
    virtual bool RequestLobbyData(uint64_t lobbyId) = 0;
    virtual uint64_t RequestLobbyList(const std::vector<pal::store::LobbyFilter>& filters) = 0;
    virtual uint64_t GetLobbyByIndex(int32_t index) = 0;

    // The listener hears every lobby result until the handle is released.
    virtual std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> listener) = 0;
    // Delivers the queued results (and the peer notices) in posting order.
    virtual void RunCallbacks() = 0;
    // The same store's peer calls (for the room's P2P module).
    virtual StorePeers& GetPeers() = 0;
};

// The process's store client.
class ProcessStoreLobbies final : public StoreLobbies {
public:
    // The one instance; lives as long as the process.
    static StoreLobbies& Get();

    bool IsLoggedOn() override;
    uint64_t GetUserId() override;
    std::string GetPersonaNameOf(uint64_t userId) override;
    uint64_t CreateLobby(int32_t type, int32_t memberLimit) override;
    uint64_t JoinLobby(uint64_t lobbyId) override;
    void LeaveLobby(uint64_t lobbyId) override;
    uint64_t GetLobbyOwner(uint64_t lobbyId) override;
    bool SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) override;
    int32_t GetNumLobbyMembers(uint64_t lobbyId) override;
    uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) override;
    int32_t GetLobbyMemberLimit(uint64_t lobbyId) override;
    std::string GetLobbyData(uint64_t lobbyId, const std::string& key) override;
    bool SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) override;
    int32_t GetLobbyDataCount(uint64_t lobbyId) override;
    bool GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) override;
    std::string GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) override;
    bool SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) override;
    bool SetLobbyType(uint64_t lobbyId, int32_t type) override;
    bool SetLobbyJoinable(uint64_t lobbyId, bool joinable) override;
    bool KickLobbyMember(uint64_t lobbyId, uint64_t memberId) override;
    bool RequestLobbyData(uint64_t lobbyId) override;
    uint64_t RequestLobbyList(const std::vector<pal::store::LobbyFilter>& filters) override;
    uint64_t GetLobbyByIndex(int32_t index) override;
    std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> listener) override;
    void RunCallbacks() override;
    StorePeers& GetPeers() override;
};

// A store client of its own (see ClientStorePeers). Lobby results it posts
// are held until RunCallbacks, which runs the peers' notices too.
class ClientStoreLobbies final : public StoreLobbies {
public:
    explicit ClientStoreLobbies(ClientStorePeers& peers);
    ~ClientStoreLobbies() override;

    // Results of that kind are dropped from now on (a store that never
    // answers, for tests of the time-outs).
    void DropResults(int32_t kind);

    bool IsLoggedOn() override;
    uint64_t GetUserId() override;
    std::string GetPersonaNameOf(uint64_t userId) override;
    uint64_t CreateLobby(int32_t type, int32_t memberLimit) override;
    uint64_t JoinLobby(uint64_t lobbyId) override;
    void LeaveLobby(uint64_t lobbyId) override;
    uint64_t GetLobbyOwner(uint64_t lobbyId) override;
    bool SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) override;
    int32_t GetNumLobbyMembers(uint64_t lobbyId) override;
    uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) override;
    int32_t GetLobbyMemberLimit(uint64_t lobbyId) override;
    std::string GetLobbyData(uint64_t lobbyId, const std::string& key) override;
    bool SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) override;
    int32_t GetLobbyDataCount(uint64_t lobbyId) override;
    bool GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) override;
    std::string GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) override;
    bool SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) override;
    bool SetLobbyType(uint64_t lobbyId, int32_t type) override;
    bool SetLobbyJoinable(uint64_t lobbyId, bool joinable) override;
    bool KickLobbyMember(uint64_t lobbyId, uint64_t memberId) override;
    bool RequestLobbyData(uint64_t lobbyId) override;
    uint64_t RequestLobbyList(const std::vector<pal::store::LobbyFilter>& filters) override;
    uint64_t GetLobbyByIndex(int32_t index) override;
    std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> listener) override;
    void RunCallbacks() override;
    StorePeers& GetPeers() override;

private:
    class ClientListening;

    ClientStorePeers& m_peers;
    std::mutex m_mutex;
    std::vector<tpk::ut::WeakPtr<Listener>> m_listeners;
    std::set<int32_t> m_dropped;
};

}  // namespace net
