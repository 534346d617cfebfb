#pragma once
// The long-legged walker's sample data under "object/": "Vuvedo.tpo" (class
// "Vuvedo"; a flat saucer-like hull with a rolling eye and a cannon snout,
// four hip locators and four legs of two long joints each, three legs
// ending in a stabbing toe and one in a beam emitter), the part files
// "VuvedoJoint.tpo", "VuvedoToe.tpo" and "VuvedoBeam.tpo" (each a box
// segment from its "元" to its "先" locator, with a darker, shorter broken
// model), the controller "Vuvedo.cas" (layer "main", animation "roll") and
// the batch "bat/vuvedo.bat" (the sample map, the Vuduvi and the walker 120
// units ahead of him). Our own shapes; pure functions; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

constexpr float kVuvedoDurability = 3000.0f;
constexpr float kVuvedoPartDurability = 250.0f;
constexpr float kVuvedoJointLength = 32.0f;
constexpr float kVuvedoTipLength = 24.0f;
constexpr float kVuvedoHipOffset = 14.0f;  // the hips' x and z off the hull's centre
constexpr int32_t kVuvedoJointsPerLeg = 2;
constexpr int32_t kVuvedoLegs = 4;
constexpr int32_t kVuvedoBeamLeg = 1;  // the leg whose tip is the beam
// The wreck's landing sound: the least impact (mass x approach speed) that
// plays it, and the steps of quiet after it.
constexpr float kVuvedoContactThreshold = 1000.0f;
constexpr int32_t kVuvedoContactInterval = 20;

std::string VuvedoBatch();
std::vector<uint8_t> VuvedoParameters();
std::vector<datakit::CpkFileSpec> VuvedoEntries();

}  // namespace sampledata
