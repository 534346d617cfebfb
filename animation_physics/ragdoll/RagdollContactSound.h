#pragma once
// The impact of a falling ragdoll: the strongest contact of a step (mass x
// approach speed) that reaches the threshold plays an effect preset at the
// contact and shakes the scene's cameras, then nothing plays again until the
// cooldown has run out. Owners embed the record, fill it through
// RagdollController::SetupContactSound from a parameter value [preset name,
// threshold, power, distance adjust, interval] (walking humans use the key
// "ragdoll_contact"; the preset comes from the sound controller's table)
// and decrement `cooldown` once per step (it may go below 0).
//
// Main thread: the handler runs from the controller's Update. The record is
// the owner's; the collector that calls it belongs to the controller, so
// the record must outlive the controller's collectors. Speeds in world units
// per second, the cooldown and interval in steps of 1/60 s.
#include <cstdint>
#include <vector>

#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"

namespace tpk {
struct TpoValue;
}

class RagdollDefaultContactCallback {
public:
    void OnContacts(const std::vector<RagdollController::Contact>& contacts);

    float power = 0.0f;           // camera shake strength
    float distanceAdjust = 0.0f;  // camera shake scale
    float threshold = 0.0f;
    audio::SePreset preset;
    int32_t cooldown = 0;
    int32_t interval = 0;
};

