#pragma once
// The big dragon's sample data under "object/": its parameter file
// "DragonBig.tpo" (class "DragonBig" with every key the dragon and the
// insect base read; its flame stream of "FlameBullet02" sprites), a
// box-built model archive two and a half times the small dragon's size (a
// dark, four-segment body with a spiked back, a long neck rising to a horned
// head, a heavy tail and broad wings), a controller with the small dragon's
// clips under the big dragon's animation names (the attack clips breathe
// flame between their flame-on and flame-off events), the bundle with the
// muzzle on the snout, a seven-capsule ragdoll in our collision-file form,
// and the batch "bat/bigdragon.bat" (the big dragon hovering 40 units up,
// 120 from the soldier on the open grid, hunting him under its AI). Our own
// shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The sound presets of "se_table", in the big dragon's order.
extern const char16_t* const kBigDragonSounds[5];
// The flame stream's sprite class and its custom parameters: kind (fire),
// growth a step, drag a step, burn mode (once an object).
constexpr const char16_t* kBigDragonFlameClass = u"FlameBullet02";
constexpr float kBigDragonFlameGrowth = 0.12f;
constexpr float kBigDragonFlameDrag = 0.97f;
// Steps of the flame between the attack clips' flame-on and flame-off events.
constexpr int32_t kBigDragonFlameSteps = 25;
constexpr float kBigDragonDurability = 3000.0f;

std::string BigDragonBatch();
// "DragonBig.tpo" with the flame stream's bullet class given.
std::vector<uint8_t> BigDragonParameters(const char16_t* flameClass = kBigDragonFlameClass);
std::vector<datakit::CpkFileSpec> DragonBigEntries();

}  // namespace sampledata
