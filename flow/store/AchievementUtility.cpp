/*
 * Asks the store to unlock achievements and matches its later answers to the names still waiting.
 * UnlockTrophy sets the achievement, requests the storing and adds the name to m_pending; the
 * stored callback takes one matching name out and, on a refusal, clears the flag that g_flagLookup
 * finds at that time. m_lock guards the list between the two.
 */
#include "flow/store/AchievementUtility.h"

#include <cstring>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "platform/store/Store.h"

namespace {

AchievementUtility::FlagLookup g_flagLookup = nullptr;

}  // namespace

void AchievementUtility::SetFlagLookup(FlagLookup lookup) { g_flagLookup = lookup; }

AchievementUtility::AchievementUtility() {
    m_statsRegistration = pal::store::RegisterCallback(pal::store::kUserStatsReceived, &OnUserStatsReceived, this);
    m_storedRegistration = pal::store::RegisterCallback(pal::store::kUserAchievementStored, &OnAchievementStored, this);
    m_gameId = pal::store::GetAppId() & 0xFFFFFFu;
    // Both callbacks are registered before the request, so its answer finds a receiver. A false
    // return skips the wait.
    m_statsPending = pal::store::RequestCurrentStats();
    const uint64_t start = pal::os::QueryPerformanceCounter();
    const uint64_t limit = pal::os::QueryPerformanceFrequency() * kStatsWaitMs / 1000;
    while (m_statsPending) {
        pal::store::RunCallbacks();
        ++m_startupPumps;
        // Tested again after the pump, so an answer ends the wait without another sleep. After a
        // timeout m_statsPending stays true.
        if (!m_statsPending || pal::os::QueryPerformanceCounter() - start >= limit) break;
        pal::os::SleepMs(1);
    }
    pal::store::UnregisterCallback(m_statsRegistration);
    m_statsRegistration = 0;
}

AchievementUtility::~AchievementUtility() {
    if (m_statsRegistration) pal::store::UnregisterCallback(m_statsRegistration);
    pal::store::UnregisterCallback(m_storedRegistration);
}

void AchievementUtility::OnUserStatsReceived(void* user, int32_t, const void*, uint32_t) {
    static_cast<AchievementUtility*>(user)->m_statsPending = false;
}

void AchievementUtility::OnAchievementStored(void* user, int32_t, const void* data, uint32_t size) {
    static_cast<AchievementUtility*>(user)->AchievementStored(data, size);
}

void AchievementUtility::UnlockTrophy(const char* name, uint8_t* flag) {
    const char* text = name ? name : "";
    tpk::DebugPrint("実績の解除[%s]\n", text);
    if (pal::store::SetAchievement(text)) {
        // Held across StoreStats and the append, so an answer handled on another thread cannot
        // search the list before the name is in it.
        std::lock_guard<pal::os::CriticalSection> guard(m_lock);
        if (pal::store::StoreStats()) {
            m_pending.emplace_back(text);
            return;
        }
    }
    tpk::DebugPrint("[%s]実績の解除失敗(AchievementUtility::UnlockTrophy)\n", text);
    if (flag) *flag = 0;
}

void AchievementUtility::AchievementStored(const void* data, uint32_t size) {
    if (!data || size < sizeof(pal::store::AchievementStored)) return;
    pal::store::AchievementStored answer;
    std::memcpy(&answer, data, sizeof answer);
    answer.name[sizeof answer.name - 1] = '\0';
    const std::string name = answer.name;
    // 10 of 10 is a success, 3 of 10 a refusal, and so is an answer for another game id.
    const bool success = answer.gameId == m_gameId && answer.currentProgress == answer.maxProgress;
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_lock);
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (*it != name) continue;
            if (!success) {
                tpk::DebugPrint("[%s]実績の解除失敗(AchievementUtility::OnAchievementStored)\n", name.c_str());
                if (uint8_t* flag = g_flagLookup ? g_flagLookup(name) : nullptr) *flag = 0;
            }
            // Removes one entry per answer, so a name requested twice still waits for its second.
            // The return matters, as erase invalidates the iterator.
            m_pending.erase(it);
            return;
        }
    }
    tpk::DebugPrint("解除する実績が見つかりません[%s]\n", name.c_str());
}

std::vector<std::string> AchievementUtility::GetPendingNames() {
    std::lock_guard<pal::os::CriticalSection> guard(m_lock);
    return m_pending;
}
