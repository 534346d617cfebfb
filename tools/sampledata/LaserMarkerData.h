#pragma once
// The sample laser markers on the rifle's body: the plain marker (a thin red
// beam that marks a kind-1 target for its side) and the call-fire marker (a
// broad orange beam that, rested on a point for half a second, calls a
// sweep of 61 white-hot lasers from 1000 units above it three seconds
// later, every fourth blasting), the hum of their beams, and the batch
// "bat/laser.bat" that gives player 0 both among the test blocks. Pure
// functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kLaserMarkerFile = u"app:/Weapon/Weapon_LaserMarker01.tpo";
inline constexpr const char16_t* kCallFireMarkerFile = u"app:/Weapon/Weapon_LaserMarkerCallFire01.tpo";
// The call-fire marker's lock (steps the beam must rest) and countdown.
inline constexpr int32_t kCallFireLockSteps = 30;
inline constexpr int32_t kCallFireCountdown = 180;
// The beams' hum: a sound preset of the looping buzz "SE_LaserHum".
inline constexpr const char16_t* kLaserHumPreset = u"レーザーマーカー照射";
// The three talk tables of a call: accepted, strike close, strike over.
inline constexpr const char16_t* kCallFireTalk[3] = {u"支援要請", u"着弾間近", u"支援完了"};

std::vector<uint8_t> LaserMarkerParameters();
std::vector<uint8_t> CallFireMarkerParameters();
// The batch "laser.bat": the test blocks, player 0 with the marker and the
// call-fire marker in his next slot.
std::string LaserBatch();
std::vector<datakit::CpkFileSpec> LaserMarkerEntries();

}  // namespace sampledata
