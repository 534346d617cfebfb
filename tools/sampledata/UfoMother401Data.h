#pragma once
// The mothership 401's sample data under "object/": "UfoMother401.tpo"
// (class "UfoMother401": its panel kinds, hum and scripted actions), the
// panel kinds' files "UfoMother401Panel.tpo" (a plain plate),
// "UfoMother401Core.tpo" (a plate carrying a tall glowing column, the core)
// "UfoMother401Generator.tpo" (a plate with a two-leaf hatch that
// releases enemies) and "UfoMother401FinalGenerator.tpo" (a plate with
// glowing vanes that glows while it releases enemies), their models of boxes (flat hexagonal plates 172.5
// across with a red weak-point block underneath), one controller (layer
// "main": the hatch's "open" and "close"), one ragdoll (the plate and the
// weak point) and the batch "bat/mother401.bat". Our own shapes; pure
// functions; any thread.
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sampledata {

// The hatch clips' length (frames).
inline constexpr float kMother401ClipFrames = 45.0f;
// Action numbers of the sample's action list.
inline constexpr int32_t kMother401Layout = 0;
inline constexpr int32_t kMother401Wave = 1;
inline constexpr int32_t kMother401Arm = 2;
inline constexpr int32_t kMother401Rotate = 3;

// The mothership's parameter file; `panels` and `actions` replace the
// sample's panel kinds and action list when given (tests).
std::vector<uint8_t> UfoMother401Parameters(const datakit::TpoNode* panels = nullptr,
                                            const datakit::TpoNode* actions = nullptr);
// A panel kind's parameter file: class name, durability, the model of that
// kind ("Panel", "Core", "Generator", "Final", "WeakPanel", "BigCannon" or
// "FinalCannon"), the sounds and the kind's own keys (`extra`; an
// "se_table" there replaces the plates' sounds). Keyframed bodies unless
// keyframed is false (then hit volumes).
std::vector<uint8_t> UfoMother401PanelParameters(
    const char16_t* className, const char16_t* model, float durability,
    const std::vector<std::pair<std::u16string, datakit::TpoNode>>& extra = {}, bool keyframed = true);
// The armed kinds' files: the weak panel, the big cannon (beam bullets)
// and the final cannon (a plasma genocide shot, lightning bolts).
std::vector<uint8_t> UfoMother401WeakPanelParameters();
std::vector<uint8_t> UfoMother401BigCannonParameters();
std::vector<uint8_t> UfoMother401FinalCannonParameters();
std::string UfoMother401Batch();

std::vector<datakit::CpkFileSpec> UfoMother401Entries();

// The battery panel ("UfoMother401BatteryPanel.tpo": a plain plate with
// three "砲台" mounts under its rim) with the sample's weighted batteries, or
// `partsDefine` (tests).
std::vector<uint8_t> UfoMother401BatteryPanelParameters(const datakit::TpoNode* partsDefine = nullptr);
// The gun batteries ("UfoMother401GunBattery_<kind>.tpo"), by kind; the
// bullet class replaced when given (tests).
inline constexpr int32_t kGunBatterySmallLaser = 0;
inline constexpr int32_t kGunBatterySniper = 1;
inline constexpr int32_t kGunBatteryPlasmaCannon = 2;
inline constexpr int32_t kGunBatteryRapidCannon = 3;
std::vector<uint8_t> UfoMother401GunBatteryParameters(int32_t kind, const char16_t* bulletFactory = nullptr);

}  // namespace sampledata
