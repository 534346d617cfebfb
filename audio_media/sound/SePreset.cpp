/*
 * Turns parameter data into playable presets and starts them at a position. LoadFromParameter
 * looks the cue name up once among the registered banks and stores the bank and id, which PlayAt
 * then uses directly. The list version leaves string elements to the sound controller, so that
 * controller should exist before a list is loaded.
 */
#include "audio_media/sound/SePreset.h"

#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "base/data/Tpo.h"

namespace audio {

void SePreset::LoadFromParameter(SePreset* preset, const tpk::TpoValue* value) {
    // Cleared first, so that each early return below leaves a preset PlayAt refuses.
    preset->cueId = kNoCue;
    if (!value || !value->Is(tpk::TpoValueType::Array) || value->GetArrayCount() == 0) return;
    const tpk::TpoValue* enable = value->GetElement(0);
    preset->enabled = enable && enable->value != 0 ? 1 : 0;
    const tpk::TpoValue* name = value->GetElement(1);
    CueRef cue;
    System* system = System::GetInstance();
    if (!name || !system || !system->FindCue(name->GetString(u""), &cue)) return;
    preset->bank = cue.bank;
    preset->cueId = cue.cueId;
    // A missing element keeps the preset's present value, as the callers pass the field itself as
    // the fallback.
    auto number = [&](int32_t i, float fallback) {
        const tpk::TpoValue* e = value->GetElement(i);
        return e ? e->GetFloat(fallback) : fallback;
    };
    preset->volume = number(2, preset->volume);
    preset->pitch = number(3, preset->pitch);
    preset->position.interiorDistance = number(4, preset->position.interiorDistance);
    preset->position.range = number(5, preset->position.range);
}

bool SePreset::PlayAt(SePreset* preset, const float position[4], SoundPlaybackRef* handle) {
    if (preset->cueId == kNoCue || !preset->bank) return false;
    preset->position.x = position[0];
    preset->position.y = position[1];
    preset->position.z = position[2];
    preset->position.w = position[3];
    return preset->bank->Play3D(preset->cueId, preset->position, preset->volume, preset->pitch, handle);
}

void SePresetList::LoadFromParameter(SePresetList* list, const tpk::TpoValue* array) {
    const int32_t count = array ? array->GetArrayCount() : 0;
    // A null array empties the list. Resizing keeps existing elements, so a reloaded list may
    // still hold old cues, and the else branch below has to clear them explicitly.
    list->presets.resize(static_cast<size_t>(count));
    SoundController* controller = SoundController::GetInstance();
    for (int32_t i = 0; i < count; ++i) {
        SePreset& preset = list->presets[static_cast<size_t>(i)];
        const tpk::TpoValue* element = array->GetElement(i);
        if (element && element->Is(tpk::TpoValueType::String) && controller) {
            controller->GetSePreset(&preset, element->GetString(u""));
        } else {
            preset.bank = nullptr;
            preset.cueId = kNoCue;
            preset.pitch = 1.0f;
            preset.volume = 1.0f;
            preset.enabled = 0;
        }
    }
}

}  // namespace audio
