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
#include <array>
#include <span>
#include <string>
#include <vector>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/InsectShapes.h"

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
// The AI's speeds: walking and flying, each a base (a sixtieth of the speed
// at the reference level) and its growth with the level.
struct DragonAiSpeeds {
    float walkBase, walkUp, flyBase, flyUp;
};
constexpr DragonAiSpeeds kDragonAiSpeeds{0.4f, 0.5f, 0.5f, 0.5f};
// The big dragon's: a slower walk, a faster flight.
constexpr DragonAiSpeeds kBigDragonAiSpeeds{0.3f, 0.5f, 0.6f, 0.5f};
// The sound presets of "se_table", in the dragon's order.
extern const char16_t* const kDragonSounds[9];

// What the big dragon's files share with the small dragon's. The clips
// animate the nodes "koshi" (the hips, held at their height), "kubi" and
// "kao" (neck and head), "shippo1" and "shippo2" (tail), "hane_l" and
// "hane_r" (wings) and the four legs "leg_l1", "leg_r1", "leg_l2", "leg_r2"
// (front pair first); their sequences, by index:
enum DragonSequence : uint32_t {
    kStandSeq, kWalkSeq, kActSeq, kHoverSeq, kTakeOffSeq, kGlideStartSeq, kGlideSeq, kGlideFlapSeq, kGlideEndSeq,
    kLandSeq, kBreatheSeq, kCaptureSeq, kBiteSeq, kThrowSeq, kThrowFlySeq
};
// With `takeOffClimb` above 0 the take-off clip lifts the model's root
// "globalSRT" that far (world units) from its flight-start event on, the
// climb that gets the dragon clear of the ground; the root must then be so
// named.
void AddDragonClips(datakit::CasSpec& spec, float hipsHeight, float takeOffClimb = 0.0f);
enum DragonMaterial : int32_t { kDragonScales, kDragonBellyColour, kDragonMembrane, kDragonHorn };
constexpr int32_t kDragonLegs = 4;
struct DragonBox {
    int32_t node;
    float half[3];
    float centre[3];
    int32_t material;
};
// A box-built dragon: its node tree (the legs last, from `firstLeg`), the
// whole body's bounds on one node, its boxes, the legs' size against the
// small dragon's and the colours of scales, belly, wing membranes and horns.
struct DragonBodySpec {
    const char16_t* file = u"";
    std::span<const InsectNodeSpec> nodes;
    int32_t boundsNode = 0;
    std::array<float, 3> bounds{1.0f, 1.0f, 1.0f};
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};
    std::span<const DragonBox> boxes;
    int32_t firstLeg = 0;
    float legScale = 1.0f;
    std::array<std::array<float, 4>, 4> colours{};
};
std::vector<uint8_t> DragonModel(const DragonBodySpec& body);

std::string DragonBatch();
// "DragonSmall.tpo" with the AI's speeds given.
std::vector<uint8_t> DragonSmallParameters(const DragonAiSpeeds& speeds = kDragonAiSpeeds);
// The AI's "dragon_" speed keys and its setting, as both dragons read them.
void AddDragonAiKeys(datakit::TpoWriter& writer, const DragonAiSpeeds& speeds);
std::vector<datakit::CpkFileSpec> DragonSmallEntries();

}  // namespace sampledata
