#pragma once
// The sample wave guns, both Weapon_BasicShoot files on the rifle's body:
// the shock-wave gun (a wave that runs along the ground through what it
// meets, throwing up smoke, debris and a crown of dust panels and leaving
// rubble behind) and the slash gun (a crescent of light that slides along
// what it hits and stops once slowed); and the batch "bat/waves.bat" that
// gives a Vuduvi both among the test blocks with giant ants ahead. Pure
// functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kShockWaveGunFile = u"app:/Weapon/Weapon_ShockWave01.tpo";
inline constexpr const char16_t* kSlashGunFile = u"app:/Weapon/Weapon_SlashWave01.tpo";
// The shock wave's rubble life in steps (its custom parameter [1]).
inline constexpr int32_t kShockWaveRubbleLife = 90;

std::vector<uint8_t> ShockWaveGunParameters();
std::vector<uint8_t> SlashGunParameters();
// The batch "waves.bat".
std::string WavesBatch();
std::vector<datakit::CpkFileSpec> WaveEntries();

}  // namespace sampledata
