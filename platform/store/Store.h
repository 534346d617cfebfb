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

// Where the identity and language come from. LoadSettings reads them from the
// environment: VEXARA_STORE_USER_ID (decimal, 1 to 2^64-1), VEXARA_STORE_USER_NAME
// and VEXARA_STORE_LANGUAGE; unset values keep the defaults.
struct Settings {
    std::string userId;    // empty: derived from the user name
    std::string userName;  // empty: the login name
    std::string language;  // empty: "english"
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
// Refusals a test can force; all false restores the normal answers.
struct StatsFaults {
    bool refuseRequest = false;
    bool refuseSetAchievement = false;
    bool refuseStore = false;
    bool silent = false;  // requests accepted but never answered
};
void SetStatsFaults(const StatsFaults& faults);

}  // namespace pal::store
