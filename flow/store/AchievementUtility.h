#pragma once
// The achievements service: turns the achievement table's unlock requests
// into calls of the store's user statistics, whose confirmation arrives later
// as a store callback (kind 1103, delivered by the frame's RunCallbacks).
// Construction fetches the user's statistics with a wait of at most 1000 ms,
// pumping the store's callbacks every 1 ms. One instance (the Application's
// row "AchievementUtility"); main thread only.
//
// A pending unlock keeps only the achievement's name; a refusal that arrives
// later clears the unlocked byte of that name in the table the flag lookup
// names at that moment, so a table replaced meanwhile is never written.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/Singleton.h"
#include "platform/os/Os.h"

class AchievementUtility : public tpk::ut::Singleton<AchievementUtility> {
public:
    // The unlocked byte of the achievement of that UTF-8 name in the current
    // table; null when none (GameDataMgr's table by default).
    using FlagLookup = uint8_t* (*)(const std::string& name);
    static void SetFlagLookup(FlagLookup lookup);

    static constexpr uint32_t kStatsWaitMs = 1000;

    AchievementUtility();
    ~AchievementUtility() override;
    AchievementUtility(const AchievementUtility&) = delete;
    AchievementUtility& operator=(const AchievementUtility&) = delete;

    // name: the store's name (UTF-8); flag: the caller's unlocked byte, set
    // to 1 by the caller; cleared here at once when the store refuses.
    void UnlockTrophy(const char* name, uint8_t* flag);

    uint64_t GetGameId() const { return m_gameId; }
    bool IsStatsPending() const { return m_statsPending; }
    // How often the constructor pumped the store's callbacks while it waited.
    int32_t GetStartupPumps() const { return m_startupPumps; }
    std::vector<std::string> GetPendingNames();

private:
    static void OnUserStatsReceived(void* user, int32_t kind, const void* data, uint32_t size);
    static void OnAchievementStored(void* user, int32_t kind, const void* data, uint32_t size);
    void AchievementStored(const void* data, uint32_t size);

    uint32_t m_statsRegistration = 0;
    uint32_t m_storedRegistration = 0;
    uint64_t m_gameId = 0;
    bool m_statsPending = false;
    int32_t m_startupPumps = 0;
    pal::os::CriticalSection m_lock;
    std::vector<std::string> m_pending;
};

// The Application row "AchievementUtility" and the flag lookup over
// GameDataMgr's table (call before the Application is built).
void InstallAchievementService();
void UninstallAchievementService();
