#pragma once
// The small flying saucer's sample data under "object/": "UfoSmall301.tpo"
// (class "UfoSmall301"; a grey disc some 22 units across with a glass dome
// on top and a ring of lights of the material "ufosurface" round its rim,
// three muzzles under the left of the rim and two under the right, a
// one-body ragdoll, red bullets of "SolidBullet01") and the batch
// "bat/ufo.bat" (the Vuduvi and three saucers 60 units ahead, 20 up, under
// their AI). Our own shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr float kUfoSmallDurability = 120.0f;
constexpr float kUfoSmallSpeed = 0.4f;  // units per step at full input
// Muzzle locators by group.
constexpr int32_t kUfoSmallMuzzles[2] = {3, 2};

std::string UfoSmallBatch();
// The saucer's parameters firing bullets of `bulletClass`.
std::vector<uint8_t> UfoSmallParameters(const char16_t* bulletClass = u"SolidBullet01");
std::vector<uint8_t> UfoSmallModel();
std::vector<datakit::CpkFileSpec> UfoSmallEntries();

// The strafing saucer under "object/": "Ufo10.tpo" (class "Ufo10"; a red
// disc some 16 units across with a glass dome of the material "ufoglass", a
// ring of "ufosurface" lights, and a turret box with a barrel under the
// front of the rim whose tip is the locator "銃口"; "炎上中心" in the middle
// of the hull; a one-body ragdoll; single bullets of "SolidBullet01") and
// the batch "bat/ufo10.bat" (the Vuduvi and three strafing saucers 80 units
// ahead and 30 up, under their AI).
constexpr float kUfo10Durability = 100.0f;
constexpr int32_t kUfo10BatchCount = 3;
std::string Ufo10Batch();
std::vector<uint8_t> Ufo10Parameters(const char16_t* bulletClass = u"SolidBullet01");
std::vector<uint8_t> Ufo10Model();
std::vector<datakit::CpkFileSpec> Ufo10Entries();

}  // namespace sampledata
