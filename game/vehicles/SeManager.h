#pragma once
// A vehicle's sound table: one row per sound effect, addressed by the row
// number the vehicle class gives it (an engine loop, an impact, a door...),
// each row a preset from the preset table with room for the handles of its
// running loops. Loops are driven step by step by play requests (on or off,
// position, pitch and volume scales); one-shots play to their end on their
// own. The smoothed levels and the level curve that drive loop volumes are
// here too.
//
// Threads: main thread only (loaded in the vehicle's constructor, driven in
// its passes). Ownership: the vehicle owns the table by value; the table
// owns its handles (a handle held keeps its sound alive) and stops every
// sound it still holds when it is destroyed. Sounds go through the animation
// layer's preset player: without one installed nothing plays. Units:
// volumes and pitches are factors of the preset's own, positions world
// units, fade-outs frames of 1/60 s.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Vector.h"

namespace tpk {
struct TpoValue;
}

// The smallest drop that a smoothed level follows slowly: smaller drops,
// and every rise, are taken at once.
inline constexpr float kLevelSmoothingStep = 0.01f;
// A smoothed level that rises at once and falls by `fall` of the gap per
// step, but only when the drop is kLevelSmoothingStep or more.
float SmoothLevel(float level, float input, float fall);
// The parabola through (0, 0), (x, y) and (1, 1) at v, clamped to [0, 1].
// A point whose x is 0 or 1 (within 1.1920929e-7) gives no parabola: the
// curve is then the straight line f(v) = v.
float LevelCurve(float v, float x, float y);

// A preset once at the position, at its own volume and pitch (nothing for
// none, a preset without a cue, or without a preset player).
void PlaySePresetAt(const audio::SePreset* preset, const tpk::mt::Vector& position);

// One step of a looping sound of the table.
struct VehicleSePlayRequest {
    float pitchScale = 1.0f;
    float volumeScale = 1.0f;
    bool on = false;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

class SeManager {
public:
    static constexpr uint32_t kPlaying = 1;  // flag of Update: the sound is on

    struct Row {
        audio::SePreset preset;
        std::vector<xgl::anm::SoundPlaybackHandle> handles;  // empty until sized
        int32_t fadeOutFrames = 0;
    };

    SeManager() = default;
    virtual ~SeManager();
    SeManager(const SeManager&) = delete;
    SeManager& operator=(const SeManager&) = delete;

    // One row per element of the array (rows before stay only as far as the
    // new length); a non-empty string names the row's preset, anything else
    // leaves the row without a cue. No array: an empty table (traced).
    void Load(const tpk::TpoValue* table);
    // n empty handles for the row's loops.
    void SetHandleCount(int32_t row, int32_t n);
    void SetFadeOutFrames(int32_t row, int32_t frames);
    // Drives loop `handle` of the row: on starts the preset (again when its
    // sound ended, or always with restart) or moves and rescales the running
    // sound; off fades it out over the row's fade-out frames (at once for 0)
    // and empties the handle. Returns kPlaying while on.
    uint32_t Update(const VehicleSePlayRequest& request, int32_t row, int32_t handle, bool restart);
    // The row's preset once at the position, its volume and pitch scaled;
    // nothing at volume 0.
    void PlayScaled(int32_t row, const tpk::mt::Vector& position, float pitchScale, float volumeScale);
    // Every held sound stopped (faded over its row's frames) and released;
    // the rows and their handle slots stay.
    void StopAll();

    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()); }
    // The row, or null for a number outside the table (-1 names no row).
    Row* GetRow(int32_t row);
    const Row* GetRow(int32_t row) const;
    // The preset of a row, null outside the table.
    audio::SePreset* GetPreset(int32_t row);

private:
    // A slot of the row's handles, or null (traced once) when out of range.
    xgl::anm::SoundPlaybackHandle* Slot(int32_t row, int32_t handle);

    std::vector<Row> m_rows;
    bool m_tracedBadSlot = false;
};
