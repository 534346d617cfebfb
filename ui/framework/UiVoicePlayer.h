#pragma once
// Short spoken lines of the menus. A screen asks for a named setting of
// "app:/Menu/MenuVoice.tpo"; the player picks one of the setting's variants
// from the global random seed and plays its voice cues one after another,
// each followed by its pause. The file holds, per setting, an array of
// variants; a variant is an array of entries {cue name, pause in seconds}.
// Cues play through the sound front's voice bank into its one shared voice
// handle, so a menu voice and the other voices cut each other off.
//
// A pause counts from the first update at which the cue has finished, so a
// variant (A, 0.5), (B, 0) plays A, waits for it to end, then for more than
// half a second of updates, plays B and ends when B has ended.
//
// A member of its screen: the screen calls Update every frame and Stop when
// it closes or before another choice. Main thread only. It owns its queue
// and keeps the file open while it lives. Units: seconds of the UI update's
// elapsed time.
#include <cstdint>
#include <deque>
#include <string>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"

class UiVoicePlayer {
public:
    static constexpr const char16_t* kFile = u"app:/Menu/MenuVoice.tpo";
    // The fade of a stopped line: 15 frames (1/15 of the volume a frame).
    static constexpr int32_t kStopFadeFrames = 15;

    struct Voice {
        std::u16string cue;
        float pause = 0.0f;
    };

    // Loads the settings file; one that cannot be read or is no parameter
    // document of our version ("invalid TPO data") is traced and not used:
    // every setting then plays nothing.
    explicit UiVoicePlayer(const char16_t* file = kFile);
    ~UiVoicePlayer();
    UiVoicePlayer(const UiVoicePlayer&) = delete;
    UiVoicePlayer& operator=(const UiVoicePlayer&) = delete;

    // Stops the line playing, steps the global seed once, picks a variant of
    // the setting, queues its entries and starts the first. Nothing queued
    // (an unknown setting, one without variants or entries) is traced
    // "UiVoicePlayer::PlaySettingName(ERRROR:EmptySoundList:<name>)"; an
    // unknown setting leaves the seed as it was.
    void PlaySettingName(const char16_t* name);
    // Waits while the voice handle's line still plays, then adds up the
    // elapsed time; past the cue's pause the next cue starts.
    void Update(float elapsed);
    // Fades the line playing out and empties the queue.
    void Stop();

    bool IsPlaying() const { return !m_queue.empty(); }
    // The queue; the first entry is the one playing.
    const std::deque<Voice>& Queue() const { return m_queue; }
    bool HasSettings() const { return m_document.IsAttached(); }

private:
    void StartFirst();

    tpk::fs::FileBufferHandle m_file;
    tpk::TpoDocument m_document;
    std::deque<Voice> m_queue;
    float m_elapsed = 0.0f;
    float m_pause = 0.0f;
};
