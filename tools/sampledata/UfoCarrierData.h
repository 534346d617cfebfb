#pragma once
// The carrier saucers' sample data under "object/": "UfoCarrier301.tpo"
// and "UfoCarrier401.tpo" (every key they read), one model for both (a wide
// grey disc 120 units across with a raised rim, a glass dome and a ring of
// lights on top, two hatch doors in the underside that swing down and a red
// core that lowers into the opening while the hatch is open), its
// controller (layer "main": "close_state", "open", "close"; value "t_open";
// the events "ダメージ許可", "生成開始", "ダメージ禁止"), a ragdoll of two
// capsules (the hull and the core) and the batch "bat/carrier.bat". Our own
// shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The hatch clips' length and the frames of their events.
inline constexpr float kCarrierClipFrames = 60.0f;
inline constexpr float kCarrierDamageOnFrame = 20.0f;
inline constexpr float kCarrierSpawnFrame = 45.0f;
inline constexpr float kCarrierDamageOffFrame = 40.0f;
// Steps before a wave at which the hatch starts to open.
inline constexpr float kCarrierOpenLead = 60.0f;
inline constexpr int kCarrierCloseInterval = 120;
inline constexpr float kCarrierRadius = 60.0f;
inline constexpr float kCarrierDurability = 3000.0f;

// The carrier's parameter file for class "UfoCarrier301" or "UfoCarrier401";
// `drop` names keys to leave out (a broken file for the tests).
std::vector<uint8_t> UfoCarrierParameters(const char16_t* className, const std::vector<std::u16string>& drop = {});
std::string UfoCarrierBatch();

std::vector<datakit::CpkFileSpec> UfoCarrierEntries();

}  // namespace sampledata
