#pragma once
// The sample Daze Vaver: its parameter file "Object/PaleWing01.tpo" (class
// "PaleWing" on the figure with a wing unit: a pack on the back, the node
// "booster_center" that the flight steers, and two wings on it), its model
// archive "Object/PaleWing.rab", its controller "Object/PaleWing.cas" (the
// figure clips under "assault", "assault_fly" and "down_recovery", the layer
// "flying_unit" with the wing unit's four clips, the three flight
// variables), its bundle (the reload event; the jets "booster_l" and
// "booster_r", the charge core, the angle limit, two streamers with their
// width, border and fade, and one strand of hair), the energy laser that
// reloads from the soldier's reserve, and the batch "bat/palewing.bat".
// Pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace sampledata {

inline constexpr const char16_t* kPaleWingFile = u"app:/Object/PaleWing01.tpo";
inline constexpr const char16_t* kPaleWingController = u"app:/Object/PaleWing.cas";
inline constexpr const char16_t* kPaleWingArchive = u"app:/Object/PaleWing.rab";
inline constexpr const char16_t* kPaleWingModel = u"PaleWing.mdb";
inline constexpr const char16_t* kVaverLaserFile = u"app:/Weapon/Weapon_VaverLaser01.tpo";
// The energy laser: its magazine, the energy a full magazine draws from the
// reserve and the steps it reloads over.
inline constexpr int32_t kVaverLaserAmmo = 20;
inline constexpr float kVaverLaserEnergy = 30.0f;
inline constexpr int32_t kVaverLaserReload = 60;
// The soldier table's row of the Daze Vaver ("set_player_soldier 0 3").
inline constexpr int32_t kPaleWingSoldierRow = 3;

datakit::MdbSpec PaleWingModelSpec();
datakit::CasSpec PaleWingControllerSpec();
std::vector<uint8_t> PaleWingBundle();
std::vector<uint8_t> PaleWingParameters();
std::vector<uint8_t> VaverLaserParameters();
// The batch "palewing.bat": the open grid and a Daze Vaver under pad 0.
std::string PaleWingBatch();
std::vector<datakit::CpkFileSpec> PaleWingEntries();

}  // namespace sampledata
