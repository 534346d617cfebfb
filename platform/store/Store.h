#pragma once
// Our own stand-in for the store platform's client, as far as start-up, the
// frame loop and shut-down need it: the local identity (from settings, the
// login name by default), the game language, and callbacks queued from any
// thread and run once a frame on the main thread. It never talks to a
// network service: an offline start always succeeds unless a setting is
// malformed.
//
// Startup, Shutdown, RunCallbacks and the registration calls belong to the
// main thread; PostCallback may be called from any thread.
#include <cstdint>
#include <string>

namespace pal::store {

// Where the identity, language and add-ons come from. LoadSettings reads them
// from the environment: VEXARA_STORE_USER_ID (decimal, 1 to 2^64-1),
// VEXARA_STORE_USER_NAME, VEXARA_STORE_LANGUAGE and VEXARA_STORE_DLC; unset
// values keep the defaults.
struct Settings {
    std::string userId;    // empty: derived from the user name
    std::string userName;  // empty: the login name
    std::string language;  // empty: "english"
    // The user's add-ons: "id:name" pairs separated by commas, the id a
    // decimal number from 1 to 2^31-1 and the name at most 255 bytes, at most
    // kMaxAddons pairs; empty: none.
    std::string addons = {};
};
Settings LoadSettings();

// False (with a trace line) when a setting is malformed or the client already
// runs; nothing is changed then, and whyNot (when given) receives the reason
// in words a player can act on (for a language: the accepted values).
bool Startup(const Settings& settings, std::string* whyNot = nullptr);
void Shutdown();
bool IsStarted();

// Valid between Startup and Shutdown.
uint64_t GetUserId();
const std::string& GetUserName();  // UTF-8
// "japanese", "english" or "tchinese".
const std::string& GetGameLanguage();

// A callback for one kind of result. data points at the posted bytes for the
// duration of the call.
using Callback = void (*)(void* user, int32_t kind, const void* data, uint32_t size);
// Returns a registration number (never 0) for Unregister.
uint32_t RegisterCallback(int32_t kind, Callback callback, void* user);
void UnregisterCallback(uint32_t registration);
// Queues a result; it is delivered by the next RunCallbacks to every callback
// registered for its kind at that time. Ignored while the client is down.
void PostCallback(int32_t kind, const void* data, uint32_t size);
// Delivers every result queued before the call, in posting order.
void RunCallbacks();

// User statistics and achievements, kept in memory for the run. Answers
// arrive as callbacks at the next RunCallbacks.
constexpr int32_t kUserStatsReceived = 1101;     // no data read by callers
constexpr int32_t kUserAchievementStored = 1103;  // data: AchievementStored
struct AchievementStored {
    uint64_t gameId;
    char name[128];  // NUL-terminated
    uint32_t currentProgress;
    uint32_t maxProgress;
};
// The application id (24 bits).
uint32_t GetAppId();
// Asks for the user's statistics: true and kUserStatsReceived posted; false
// while the client is down.
bool RequestCurrentStats();
// Marks the achievement achieved (stored with the next StoreStats); false
// for an empty name or one of 128 bytes or more, or while the client is down.
bool SetAchievement(const char* name);
bool IsAchievementSet(const char* name);
// Stores the statistics: true, and a kUserAchievementStored (progress 0 of
// 0, this game's id) posted for every achievement set since the last store.
bool StoreStats();
// Resets the user's statistics and, with achievementsToo, every achievement
// to not achieved (unstored ones included); false while the client is down
// or storing is refused.
bool ResetAllStats(bool achievementsToo);
// Refusals a test can force; all false restores the normal answers.
struct StatsFaults {
    bool refuseRequest = false;
    bool refuseSetAchievement = false;
    bool refuseStore = false;
    bool silent = false;  // requests accepted but never answered
};
void SetStatsFaults(const StatsFaults& faults);

// Add-on content the user owns, in the order of the setting.
constexpr int32_t kMaxAddons = 64;
int32_t GetDlcCount();
// Index → store id and name (NUL-terminated, cut to nameSize - 1 bytes);
// false for an index outside the list or while the client is down.
bool GetDlcDataByIndex(int32_t index, uint32_t* appId, char* name, int32_t nameSize);

// Lobbies. Lobby data come from a table that tests (and a later online
// layer) fill; a request is answered with kLobbyDataUpdate at the next
// RunCallbacks whether or not the lobby is known (success 0 then).
// RequestLobbyData and GetLobbyData may be called from any thread.
constexpr int32_t kLobbyDataUpdate = 505;         // data: LobbyDataUpdate
constexpr int32_t kGameLobbyJoinRequested = 333;  // data: GameLobbyJoinRequested
struct LobbyDataUpdate {
    uint64_t lobbyId;
    uint64_t memberId;
    uint8_t success;
};
struct GameLobbyJoinRequested {
    uint64_t lobbyId;
    uint64_t friendId;
};
void SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value);
void ClearLobbies();
// False while the client is down or requests are refused (faults).
bool RequestLobbyData(uint64_t lobbyId);
// The value of a key; empty for an unknown lobby or key.
std::string GetLobbyData(uint64_t lobbyId, const std::string& key);
// A friend's invitation as the store delivers it: kGameLobbyJoinRequested.
void PostJoinRequest(uint64_t lobbyId, uint64_t friendId);
struct LobbyFaults {
    bool refuseRequest = false;
    bool silent = false;  // requests accepted but never answered
};
void SetLobbyFaults(const LobbyFaults& faults);

// Voice capture. Our store keeps no voice data: GetVoice drains nothing and
// reports kVoiceNotRecording once recording has stopped. Main thread.
constexpr int32_t kVoiceOk = 0;
constexpr int32_t kVoiceNotRecording = 2;
void StartVoiceRecording();
void StopVoiceRecording();
// Copies at most bufferSize bytes of compressed voice into buffer.
int32_t GetVoice(bool wantCompressed, void* buffer, uint32_t bufferSize, uint32_t* written);
struct VoiceCounts {
    int32_t starts = 0;
    int32_t stops = 0;
    int32_t reads = 0;
    bool recording = false;
};
VoiceCounts GetVoiceCounts();

}  // namespace pal::store
