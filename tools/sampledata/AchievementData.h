#pragma once
// The sample achievements: "ETC/Achievement.tpo" (the variables
// "VuduviPlayCount", "WeaponCount", "FrameCount" and "AllClearRatio"; the
// achievement "FirstSortie" once "VuduviPlayCount" >= 1) and the batch files
// "bat/achievement.bat" and "bat/save.bat" that show them and the save files
// at work, and the store's "bat/store_lobby.bat" and "bat/store_search.bat".
// Pure functions; any thread.
#include <cstdint>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

std::vector<uint8_t> AchievementTableFile();
std::vector<datakit::CpkFileSpec> AchievementEntries();

}  // namespace sampledata
