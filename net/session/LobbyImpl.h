#pragma once
// The lobby session: how the online facade finds rooms (SearchRooms), makes
// one (CreateRoom), looks up one lobby it was invited to (FindRoom) and
// joins a found room (RoomInfo::Join). A room is a store lobby whose
// searchable settings are its "vi <key>" and "vs <key>" lobby data.
//
// A search filters on the query's searchable keys (equal; 0x10000071 and
// 0x10000072 as at most / at least on 0x1000006B) and on "search" = 1; its
// idle job ("RoomQuery") ends once the store's list arrived; the found rooms
// are read from the lobbies' data. Pages: a search takes up to the page
// size (20) of the store's list from an offset (the number the facade has
// already delivered).
//
// Threads: SearchRooms, CreateRoom, FindRoom and RoomInfo::Join on the main
// thread; the searches' and joins' steps on the session worker; the store's
// results on the main thread. A search's result list is guarded by its lock
// "Rooms". Ownership: a found room holds its search; the search's idle job
// and the facade's handle hold the search.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/session/RoomImpl.h"

namespace net {

class ILobby : public ISession {
public:
    static constexpr int32_t kPageSize = 20;

    class IQueryAlgorism {
    public:
        virtual ~IQueryAlgorism() = default;
    };

    class Rooms : public InstanceObject<Rooms> {
    public:
        class RoomInfo {
        public:
            virtual ~RoomInfo() = default;
            virtual tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> Join() = 0;
            virtual int32_t GetMemberLimit() = 0;
            virtual int32_t GetNumMembers() = 0;
            virtual uint64_t GetLobbyId() const = 0;
            const PropertyMap& GetProperties() const { return m_properties; }

        protected:
            PropertyMap m_properties;
        };
        using RoomPtr = tpk::ut::SmartPtr<RoomInfo>;

        virtual void Clear() = 0;
        // Ends a search still waiting for the store: it fails ("Rooms::Cancel")
        // and a later answer is ignored. A finished search stays as it is.
        virtual void Cancel() {}
        // Empty unless the search is complete and did not fail.
        virtual void GetRooms(std::vector<RoomPtr>& out) = 0;
        virtual const int32_t* GetUserIndices() const = 0;
        virtual int32_t GetUserCount() const = 0;
        virtual int32_t Step(StepRecord& record) = 0;
    };

    virtual tpk::ut::SmartPtr<AsyncObject<Rooms>> SearchRooms(IQueryAlgorism* query, const int32_t* players,
                                                              int32_t count, const PropertyMap& properties,
                                                              int32_t offset = 0) = 0;
    virtual tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> CreateRoom(const int32_t* players, int32_t count,
                                                                   int32_t publicSlots, int32_t privateSlots,
                                                                   const PropertyMap& properties) = 0;
    virtual int32_t GetPageSize() { return kPageSize; }
    // Both answer the same: no holder → false; an id set → whether it is a
    // valid store id; none set yet → true.
    virtual bool IsReady() = 0;
    virtual bool IsFailed() = 0;

protected:
    explicit ILobby(const InitParam& record) : ISession(record) {}
};

class LobbyImpl final : public ILobby {
public:
    static constexpr int32_t kFindWaitMs = 1000;

    struct InitParam : ISession::InitParam {
        StoreLobbies* store = nullptr;  // null: the process's store
    };

    class Rooms;

    explicit LobbyImpl(const InitParam& record);
    ~LobbyImpl() override;

    bool Start() override;
    void Stop() override;
    tpk::ut::SmartPtr<AsyncObject<ILobby::Rooms>> SearchRooms(IQueryAlgorism* query, const int32_t* players,
                                                              int32_t count, const PropertyMap& properties,
                                                              int32_t offset = 0) override;
    tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> CreateRoom(const int32_t* players, int32_t count, int32_t publicSlots,
                                                           int32_t privateSlots, const PropertyMap& properties) override;
    bool IsReady() override;
    bool IsFailed() override;
    // One lobby known by its id, looked up at once (blocks up to 1000 ms,
    // running the store's results on this thread); the room is marked
    // invited. Empty when the store refused the request.
    ILobby::Rooms::RoomPtr FindRoom(uint64_t lobbyId, int32_t player);

    // The filters a query asks of the store (without "search" = 1).
    static std::vector<pal::store::LobbyFilter> BuildFilters(const PropertyMap& properties);

    const tpk::ut::SmartPtr<LobbyIdHolder>& GetLobbyIdHolder() const { return m_holder; }
    StoreLobbies& GetStore() const { return *m_store; }

private:
    StoreLobbies* m_store;
    tpk::ut::SmartPtr<LobbyIdHolder> m_holder;
    tpk::th::NamedLock m_lock{"lobby"};
    bool m_started = false;
};

class LobbyImpl::Rooms final : public ILobby::Rooms, public StoreLobbies::Listener {
public:
    class RoomInfo;

    Rooms(ISessionManager* manager, StoreLobbies& store, tpk::ut::SmartPtr<LobbyIdHolder> holder, int32_t pageSize,
          const int32_t* players, int32_t count, int32_t offset);
    ~Rooms() override;

    void Clear() override;
    void Cancel() override;
    void GetRooms(std::vector<RoomPtr>& out) override;
    const int32_t* GetUserIndices() const override { return m_players; }
    int32_t GetUserCount() const override { return m_playerCount; }
    int32_t Step(StepRecord& record) override;
    void OnLobbyResult(int32_t kind, const void* data, uint32_t size) override;

    // Starts the search: true when the store took the request.
    bool Request(const std::vector<pal::store::LobbyFilter>& filters);
    // The blocking lookup of FindRoom.
    bool Find(uint64_t lobbyId);
    void Listen();

private:
    friend class LobbyImpl;
    void FailWith(const char16_t* text);

    ISessionManager* m_manager;
    StoreLobbies& m_store;
    tpk::ut::SmartPtr<LobbyIdHolder> m_holder;
    int32_t m_pageSize;
    int32_t m_offset;
    tpk::th::NamedLock m_lock{"Rooms"};
    int32_t m_players[2] = {-1, -1};
    int32_t m_playerCount = 0;
    std::vector<RoomPtr> m_rooms;
    std::atomic<uint64_t> m_call{0};
    std::atomic<bool> m_waiting{false};
    std::atomic<uint64_t> m_awaited{0};
    std::unique_ptr<StoreLobbies::Listening> m_listening;
};

class LobbyImpl::Rooms::RoomInfo final : public ILobby::Rooms::RoomInfo {
public:
    // Reads the lobby's "vi "/"vs " data; without any, the lobby id is 0.
    RoomInfo(tpk::ut::SmartPtr<LobbyImpl::Rooms> search, uint64_t lobbyId);
    tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> Join() override;
    int32_t GetMemberLimit() override;
    int32_t GetNumMembers() override;
    uint64_t GetLobbyId() const override { return m_lobbyId; }
    bool IsInvited() const { return m_invited; }
    void SetInvited(bool invited) { m_invited = invited; }

private:
    bool m_invited = false;
    uint64_t m_lobbyId;
    tpk::ut::SmartPtr<LobbyImpl::Rooms> m_search;
};

}  // namespace net
