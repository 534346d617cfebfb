/*
 * Keeps a table of sound presets, each row with its own slots for running sounds, and drives them
 * by row and slot number. Load fills the rows and SetHandleCount must give a row its slots before
 * Update can play in it. Update then starts, moves or stops the sound of one slot according to the
 * request. PlayScaled needs no slot, as it holds on to nothing. Sounds held in slots are stopped
 * through one helper, which applies the row's fade.
 */
#include "game/vehicles/SeManager.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"

namespace {

constexpr float kSilentLevel = 1.1920929e-7f;

// Starts the preset's cue at the position with scaled volume and pitch;
// an empty handle when the preset has no cue or no player is installed.
xgl::anm::SoundPlaybackHandle StartPresetCue(const audio::SePreset& preset, const tpk::mt::Vector& position,
                                             float pitchScale, float volumeScale) {
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    if (!player || !preset.HasCue()) return {};
    // The factors go into a copy; written to the row's preset they would multiply up with every
    // start.
    audio::SePreset scaled = preset;
    scaled.volume = preset.volume * volumeScale;
    scaled.pitch = preset.pitch * pitchScale;
    return player->Play3D(scaled, {position.x, position.y, position.z, 1.0f});
}

// The handle is emptied even when a fade has just begun, so the slot can take a new sound at once.
// 30 frames make a fade of half a second.
void StopHeldSound(xgl::anm::SoundPlaybackHandle& handle, int32_t fadeOutFrames) {
    if (!handle) return;
    if (handle->IsPlaying() && fadeOutFrames > 0)
        handle->FadeOut(static_cast<float>(fadeOutFrames) / 60.0f);
    else
        handle->Stop();
    handle.Reset();
}

}  // namespace

void PlaySePresetAt(const audio::SePreset* preset, const tpk::mt::Vector& position) {
    if (preset) StartPresetCue(*preset, position, 1.0f, 1.0f);
}

// Only a drop of at least kLevelSmoothingStep is eased; rises and smaller drops take the input at
// once. With fall 0.1 such a drop covers a tenth of the gap per call.
float SmoothLevel(float level, float input, float fall) {
    if (input < level && level - input >= kLevelSmoothingStep) return level + (input - level) * fall;
    return input;
}

float LevelCurve(float v, float x, float y) {
    // An x at 0 or 1 would divide by zero, so v is used unbent.
    if (std::fabs(x) <= kSilentLevel || std::fabs(1.0f - x) <= kSilentLevel) return std::clamp(v, 0.0f, 1.0f);
    const float f = y * v * (v - 1.0f) / (x * (x - 1.0f)) + v * (v - x) / (1.0f - x);
    if (!std::isfinite(f)) return 0.0f;
    return std::clamp(f, 0.0f, 1.0f);
}

SeManager::~SeManager() { StopAll(); }

void SeManager::Load(const tpk::TpoValue* table) {
    if (!table || !table->Is(tpk::TpoValueType::Array)) {
        if (table) tpk::DebugPrint("SeManager::Load( not an array : no sounds )\n");
        StopAll();
        m_rows.clear();
        return;
    }
    const int32_t count = table->GetArrayCount();
    // Must come before the resize, which would otherwise drop the handles of removed rows without
    // their fade. Rows that remain keep their slot count and fade time.
    StopAll();
    m_rows.resize(static_cast<size_t>(count));
    xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
    for (int32_t i = 0; i < count; ++i) {
        Row& row = m_rows[static_cast<size_t>(i)];
        row.preset = audio::SePreset{};
        const tpk::TpoValue* element = table->GetElement(i);
        const char16_t* name = element ? element->GetString() : nullptr;
        // A row without a usable name stays in place with an empty preset, so row numbers keep
        // matching the table's indices.
        if (!name || !*name || !player) continue;
        if (!player->GetSePreset(name, &row.preset)) row.preset = audio::SePreset{};
    }
}

SeManager::Row* SeManager::GetRow(int32_t row) {
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

const SeManager::Row* SeManager::GetRow(int32_t row) const {
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

audio::SePreset* SeManager::GetPreset(int32_t row) {
    Row* found = GetRow(row);
    return found ? &found->preset : nullptr;
}

void SeManager::SetHandleCount(int32_t row, int32_t n) {
    Row* found = GetRow(row);
    if (!found || n < 0) return;
    // Slots about to be cut off are stopped first, while their handles still exist.
    for (size_t k = static_cast<size_t>(n); k < found->handles.size(); ++k)
        StopHeldSound(found->handles[k], found->fadeOutFrames);
    found->handles.resize(static_cast<size_t>(n));
}

void SeManager::SetFadeOutFrames(int32_t row, int32_t frames) {
    if (Row* found = GetRow(row)) found->fadeOutFrames = frames;
}

// The pointer leads into the row's vector and can go stale once SetHandleCount or Load resizes it.
xgl::anm::SoundPlaybackHandle* SeManager::Slot(int32_t row, int32_t handle) {
    Row* found = GetRow(row);
    if (found && handle >= 0 && static_cast<size_t>(handle) < found->handles.size())
        return &found->handles[static_cast<size_t>(handle)];
    if (!m_tracedBadSlot && row != -1)
        tpk::DebugPrint("SeManager::Update( no handle %d of row %d : nothing plays )\n", handle, row);
    m_tracedBadSlot = true;
    return nullptr;
}

uint32_t SeManager::Update(const VehicleSePlayRequest& request, int32_t row, int32_t handle, bool restart) {
    xgl::anm::SoundPlaybackHandle* slot = Slot(row, handle);
    if (!slot) return 0;
    Row& entry = m_rows[static_cast<size_t>(row)];
    xgl::anm::SoundPlaybackHandle& held = *slot;
    const float pitch = entry.preset.pitch * request.pitchScale;
    const float volume = entry.preset.volume * request.volumeScale;
    if (request.on) {
        if (!held || !held->IsPlaying() || restart) {
            if (entry.preset.HasCue()) {
                // A restart replaces the running loop.
                if (held) held->Stop();
                entry.preset.position.x = request.position.x;
                entry.preset.position.y = request.position.y;
                entry.preset.position.z = request.position.z;
                entry.preset.position.w = 1.0f;
                // The unscaled preset is passed because StartPresetCue applies the factors itself;
                // the products above serve only SetLevels.
                held = StartPresetCue(entry.preset, request.position, request.pitchScale, request.volumeScale);
            }
        } else {
            held->SetPosition({request.position.x, request.position.y, request.position.z, 1.0f});
            held->SetLevels(pitch, volume);
        }
        // The result follows the request, so a row without a cue reports kPlaying too.
        return kPlaying;
    }
    StopHeldSound(held, entry.fadeOutFrames);
    return 0;
}

// No slot keeps this sound, so StopAll does not reach it.
void SeManager::PlayScaled(int32_t row, const tpk::mt::Vector& position, float pitchScale, float volumeScale) {
    Row* found = GetRow(row);
    // A one-shot at volume 0 would take a voice and be heard by no one.
    if (!found || !found->preset.HasCue() || std::fabs(volumeScale) <= kSilentLevel) return;
    found->preset.position.x = position.x;
    found->preset.position.y = position.y;
    found->preset.position.z = position.z;
    found->preset.position.w = 1.0f;
    // The temporary handle goes at once; the sound plays to its end.
    StartPresetCue(found->preset, position, pitchScale, volumeScale);
}

// Empties the slots but keeps their number, so a later Update can start sounds in them again.
void SeManager::StopAll() {
    for (Row& row : m_rows)
        for (xgl::anm::SoundPlaybackHandle& handle : row.handles) StopHeldSound(handle, row.fadeOutFrames);
}
