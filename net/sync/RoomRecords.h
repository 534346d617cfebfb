#pragma once
// Room records, the room search, the room create and join requests and the
// check of the user-written room texts. A room is a store lobby; what the
// game knows of it travels as numbered room properties (RoomPropertySet),
// written at create, turned into filters by a search (BuildQuery) and read
// back from every found room (ReadFoundRoom).
//
// A screen or console row starts a search and calls RoomSearch::Update once
// a frame until it answers false (at least 2000 ms of the online clock and
// until the facade's query ended); it starts a request and calls
// RoomRequest::Update once a frame until it answers true, reading the
// outcome in the completion callback, which runs once per start.
//
// Values read from a found room are range-checked before they reach the
// game data: a mission outside the mission table or a difficulty outside 0
// to 4 reads as -1 (any) in the record, and a join keeps the game data's
// mission or difficulty as it was.
//
// Main thread. The store's work runs in the session layer; the facade
// (net::Network) holds the lobby session and the running query.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "flow/gamedata/GameDataRecords.h"
#include "net/session/LobbyImpl.h"
#include "net/session/Properties.h"
#include "net/session/TimeoutTimer.h"

namespace net {

// The room properties by id; setting an id replaces its entry; an absent id
// reads as an integer 0.
class RoomPropertySet {
public:
    static constexpr uint32_t kTimeId = 0x7000006A;
    void SetInteger(uint32_t id, int32_t attribute, int32_t value) { m_map[id] = PropertyValue::Integer(value, attribute); }
    void SetText(uint32_t id, std::u16string text) { m_map[id] = PropertyValue::Text(std::move(text), 2); }
    // 100 ns since 1601-01-01, always the creation-time id.
    void SetTime(uint64_t time);
    PropertyValue Get(uint32_t id) const;
    const PropertyMap& Map() const { return m_map; }
    PropertyMap& Map() { return m_map; }

private:
    PropertyMap m_map;
};

// The property ids of a room.
namespace RoomProperty {
constexpr uint32_t kHostName = 0x20000045;
constexpr uint32_t kPackageJapanese = 0x20000046;
constexpr uint32_t kPackageEnglish = 0x20000047;
constexpr uint32_t kRoomName = 0x20000048;
constexpr uint32_t kFreeWord = 0x20000049;
constexpr uint32_t kPhrase1 = 0x2000004A;
constexpr uint32_t kPhrase2 = 0x2000004B;
constexpr uint32_t kMemberCount = 0x10000074;
constexpr uint32_t kZero = 1;
constexpr uint32_t kContentId = 2;
constexpr uint32_t kSearchable = 0x10000070;
constexpr uint32_t kChat = 0x10000075;
constexpr uint32_t kUserText = 0x1000006F;
constexpr uint32_t kMission = 0x1000006B;
constexpr uint32_t kMissionCopy = 4;
constexpr uint32_t kDifficulty = 0x1000006D;
constexpr uint32_t kDifficultyCopy = 8;
constexpr uint32_t kWeaponLimit = 0x1000006C;
constexpr uint32_t kArmourLimit = 0x10000073;
constexpr uint32_t kMissionAtMost = 0x10000071;
constexpr uint32_t kMissionAtLeast = 0x10000072;
}  // namespace RoomProperty

// The creation time a query names: 2030-01-01 00:00:00.
constexpr uint64_t kQueryTime = 0x01E0F6C0A005C000ull;

// Where a create or a room-settings update starts from.
struct RoomSetup {
    int32_t mission = 0;
    int32_t difficulty = 0;
    RoomSettingsRecord settings{};
};

// The filter bits a query reports.
namespace QueryMask {
constexpr int32_t kMission = 0x01;
constexpr int32_t kDifficulty = 0x02;
constexpr int32_t kWeaponLimit = 0x04;
constexpr int32_t kArmourLimit = 0x08;
constexpr int32_t kChat = 0x10;
constexpr int32_t kUserText = 0x20;
constexpr int32_t kContentId = 0x40;
}  // namespace QueryMask

namespace LobbyInfo {

// The room description the search conditions and the found rooms share.
class Parameter {
public:
    virtual ~Parameter() = default;
    // The search defaults: numbers -1 (any), counts 0, texts empty.
    void Reset();
    // Fills the record from a found room; true.
    bool ReadFoundRoom(ILobby::Rooms::RoomInfo& room);

    int32_t contentId = -1;
    int32_t mission = -1;
    int32_t difficulty = -1;
    int32_t weaponLimit = -1;
    int32_t armourLimit = -1;
    std::u16string roomName;  // the keyword in search conditions
    std::u16string packageJapanese;
    std::u16string packageEnglish;
    std::u16string hostName;
    int32_t memberCount = 0;
    int32_t memberLimit = 0;
    int32_t phrase1 = -1;
    int32_t phrase2 = -1;
    int32_t chat = -1;
    int32_t userText = -1;
    std::u16string freeWord;
};

// Search conditions.
class SearchInfo : public Parameter {
public:
    SearchInfo() { Reset(); }
    // Reset, then the saved conditions: a keyword alone, or the numbers.
    // The saved record's filters in order: mission, difficulty, weapon
    // limit, armour limit, chat, user text, content id.
    void LoadSaved(const RoomSearchRecord& saved);
    // Fills the query set; the filter mask.
    int32_t BuildQuery(RoomPropertySet& query) const;
};

// One found room and the handle of the store's room it came from.
class RoomInfo : public Parameter {
public:
    explicit RoomInfo(ILobby::Rooms::RoomPtr room = {}) : m_room(std::move(room)) {}
    ILobby::Rooms::RoomPtr GetFoundRoom() const { return m_room; }

private:
    ILobby::Rooms::RoomPtr m_room;
};
using RoomInfoPtr = tpk::ut::SmartPtr<RoomInfo>;

}  // namespace LobbyInfo

// The placeholder name of a found room without properties.
inline constexpr const char16_t* kPlaceholderRoomName = u"\u30E1\u30F3\u30C6\u30CA\u30F3\u30B9\u7528";

class RoomSearch {
public:
    static constexpr int32_t kTimeoutMs = 2000;
    using Callback = void (*)(void* user, bool success, int32_t error);

    void SetCallback(Callback callback, void* user) {
        m_callback = callback;
        m_user = user;
    }
    // Starts the facade's query with the conditions; false when the facade
    // has no lobby to ask.
    bool Start(const LobbyInfo::SearchInfo& conditions);
    // Asks the facade for the next page of the running query: pending again,
    // reported cleared, the 2000 ms restarted, the found list kept (the new
    // page's rooms are appended). False when the facade has no query to go on
    // with; the record still reports once its time is up.
    bool StartNextPage();
    // Busy: true until 2000 ms passed since the start and the query ended.
    // A record never started is not busy.
    bool Update();
    // Records of the facade's found rooms, appended to `out`.
    static void CollectRooms(std::vector<LobbyInfo::RoomInfoPtr>& out, const std::vector<ILobby::Rooms::RoomPtr>& rooms);

    bool IsFullPage() const { return m_fullPage != 0; }
    bool IsPending() const { return m_pending != 0; }
    const std::vector<LobbyInfo::RoomInfoPtr>& GetFound() const { return m_found; }
    void Clear() { m_found.clear(); }

private:
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    uint8_t m_reported = 1;
    uint8_t m_fullPage = 0;
    uint8_t m_pending = 0;
    std::vector<LobbyInfo::RoomInfoPtr> m_found;
    TimeoutTimer m_timer{kTimeoutMs};
    bool m_started = false;
};

class RoomRequest {
public:
    // Result codes.
    static constexpr int32_t kDone = 0;
    static constexpr int32_t kPending = 1;
    static constexpr int32_t kFailed = 2;
    static constexpr int32_t kRefused = 3;
    static constexpr int32_t kNoPackage = 4;

    struct Result {
        int32_t packIndex = -1;
        int32_t code = kPending;
        int32_t error = 0;
    };
    using Callback = void (*)(void* user, const Result& result);
    using Job = tpk::ut::SmartPtr<AsyncObject<IRoom::Join>>;

    void SetCallback(Callback callback, void* user) {
        m_callback = callback;
        m_user = user;
    }
    bool Create(const RoomSetup& setup, bool chat, bool userText);
    bool Join(const LobbyInfo::RoomInfoPtr& room, bool chat, bool userText, int32_t contentOverride);
    // Done; the callback runs once when done.
    bool Update();
    int32_t GetResultCode() const;
    void Reset();
    void Cancel() { m_cancelled = 1; }
    static void BuildRoomProperties(const RoomSetup& setup, RoomPropertySet& set, bool chat, bool userText);

    int32_t GetPackIndex() const { return m_packIndex; }
    const Job& GetJob() const { return m_job; }

private:
    void Report(const Result& result);

    int32_t m_packIndex = -1;
    uint8_t m_cancelled = 0;
    uint64_t m_startTime = 0;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    uint8_t m_reported = 0;
    Job m_job;
};

// The store's check of user-written texts. This platform has no text-check
// service: no job is ever made, so Start accepts at once.
class TextVerifier {
public:
    static constexpr int32_t kRejected = 0;
    static constexpr int32_t kAccepted = 1;
    static constexpr int32_t kServerError = 2;
    using Callback = void (*)(void* user, int32_t result);

    void SetCallback(Callback callback, void* user) {
        m_callback = callback;
        m_user = user;
    }
    void Clear() { m_jobs = 0; }
    // False: no job was made for the text.
    bool AddText(const std::u16string& text);
    bool Start();
    void Poll() {}

private:
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    int32_t m_jobs = 0;
};

}  // namespace net
