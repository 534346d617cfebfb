#pragma once
// The four-legged alien tank's sample data under "object/": "Alien4LegTank.tpo"
// (class "Alien4LegTank" with every key it reads), a model of boxes (a hull
// 40 units up on four three-segment legs, side barrier plates, a red core at
// the rear behind a flap that swings open), its controller (layer "main":
// "stand", "walk", four turns and "down", moved by the root "globalSRT";
// layer "hatch": "open" and "close"), a bundle with the footfall events
// "衝撃", the spawn point "発生位置", the damage-fire box and the feet's
// spheres, a ragdoll of capsules (hull, core, two barriers) in our collision
// form; and the batch "bat/alien_tank.bat". Our own shapes; pure functions;
// any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The walk clip's length (frames) and how far its root moves ahead.
inline constexpr float kTankWalkFrames = 90.0f;
inline constexpr float kTankWalkStride = 24.0f;
// The turns' clip length and their angles (radians; left positive).
inline constexpr float kTankTurnFrames = 90.0f;
inline constexpr float kTankTurn = 0.7853982f;
inline constexpr float kTankWideTurn = 2.3561945f;
// The hatch clips' length (frames).
inline constexpr float kTankHatchFrames = 40.0f;

// The tank's parameter file, with `extra` keys appended (a tank carrying
// parts names them under "parts_setting").
std::vector<uint8_t> Alien4LegTankParameters(const std::vector<std::pair<std::u16string, datakit::TpoNode>>& extra = {});
// The weapon parts' files ("Alien4LegTank_Bit.tpo", "_Gatling.tpo",
// "_Cannon.tpo") and the tank's "parts_setting" that hangs them on it: the
// two laser pods in group 0, the gatling in group 1, the main gun in group 2.
std::vector<uint8_t> Alien4LegTankBitParameters();
std::vector<uint8_t> Alien4LegTankGatlingParameters();
std::vector<uint8_t> Alien4LegTankCannonParameters();
datakit::TpoNode Alien4LegTankPartsSetting();
// The texts of "bat/alien_tank.bat" (the tank under its AI) and
// "bat/alien_tank_pad.bat" (the tank walked by pad 1).
std::string Alien4LegTankBatch();
std::string Alien4LegTankPadBatch();

std::vector<datakit::CpkFileSpec> Alien4LegTankEntries();

}  // namespace sampledata
