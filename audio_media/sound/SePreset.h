#pragma once
// Sound-effect presets: a cue with how to play it (volume, pitch and the 3D
// distance rules), resolved once into {bank, cue id} from the preset file
// (by preset name) or from an object's own parameter (inline), then played
// at positions without any name lookup. Main thread; the bank behind a
// preset must stay loaded while the preset is played.
#include <cstdint>
#include <vector>

#include "audio_media/sound/SoundBank.h"

namespace tpk {
struct TpoValue;
}

namespace audio {

struct SePreset {
    uint8_t enabled = 0;
    SoundBankData* bank = nullptr;
    int32_t cueId = kNoCue;
    float pitch = 1.0f;
    float volume = 1.0f;
    SoundPosition position;

    // True when the preset names a cue of a loaded bank: found in the preset
    // file, or read from a parameter whose cue exists.
    bool HasCue() const { return bank != nullptr && cueId != kNoCue; }

    // {enable flag, cue name, volume, pitch, interior distance, range}; the
    // cull factor stays as it is. A value that is no array, or an empty one,
    // leaves everything but the cue id (-1).
    static void LoadFromParameter(SePreset* preset, const tpk::TpoValue* value);
    // Plays the preset at the position (3D) into the handle; false for a
    // preset without a cue or a position beyond range x cull factor.
    static bool PlayAt(SePreset* preset, const float position[4], SoundPlaybackRef* handle);
};

// A list of presets named by an array of preset names.
struct SePresetList {
    std::vector<SePreset> presets;

    // String elements resolve through the controller's preset file; any other
    // element gives a preset that plays nothing.
    static void LoadFromParameter(SePresetList* list, const tpk::TpoValue* array);
};

}  // namespace audio
