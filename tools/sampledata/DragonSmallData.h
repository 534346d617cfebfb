#pragma once
// The small dragon's sample data under "object/": its parameter file
// "DragonSmall.tpo" (class "DragonSmall" with every key the dragon and the
// insect base read), a box-built model archive (a scaled body of hips and
// chest, a neck rising to a horned head with a snout, a two-piece tail, two
// membrane wings on their arms and four legs, each part on a node of its
// own), a controller whose layer "main" holds the locomotion clips and every
// clip the dragon plays (the wings beat while it hovers and take off, spread
// still while it glides; the head lunges to breathe flame and to snap), the
// bundle with the muzzle, capture volume and hold point on the head and the
// events of the take-off, glide, flame, capture, bite and throw clips, a
// six-capsule ragdoll in our collision-file form, and the batch
// "bat/dragon.bat" (one dragon hovering 40 units from the soldier on the
// open grid). Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "game_object_encount": the radius at which the dragon notices its target
// and the radius of the allies it alerts (world units).
constexpr float kDragonSmallEncounterRadius = 100.0f;
constexpr float kDragonSmallAlertRadius = 50.0f;
// "dragon_AttackBulletSetting": hit radius, speed base (units per step),
// speed divisor, cone angle (radians), damage scale.
constexpr float kDragonFlameSetting[5] = {0.6f, 0.8f, 40.0f, 0.3f, 1.0f};
// "dragom_AttackCaptureSetting": animation-speed base and growth, bite scale.
constexpr float kDragonCaptureSetting[3] = {0.8f, 0.5f, 1.0f};
// The sound presets of "se_table", in the dragon's order.
extern const char16_t* const kDragonSounds[9];

std::string DragonBatch();
std::vector<datakit::CpkFileSpec> DragonSmallEntries();

}  // namespace sampledata
