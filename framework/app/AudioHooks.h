#pragma once
// The sound and movie managers of the start-up order belong to a layer above
// the framework (audio_media). That layer registers these functions before
// the application is made; the application calls them at its marked places.
// Without them those places do nothing, as before the layer existed. Every
// function runs on the main thread; any of them may be null.
namespace xgs {

struct AudioHooks {
    bool (*createMoviePlayer)() = nullptr;
    void (*deleteMoviePlayer)() = nullptr;
    bool (*createAudioSystem)() = nullptr;
    bool (*createSoundController)() = nullptr;
    // Once a frame after the scene step: the category volumes, then the
    // audio system's update with the update context's elapsed seconds.
    void (*frame)(float elapsed) = nullptr;
    // At a scene's end: the music stopped at once, then the effects and every
    // other sound.
    void (*sceneEnd)() = nullptr;
    void (*deleteSoundController)() = nullptr;
    void (*deleteAudioSystem)() = nullptr;
};

// The caller keeps the hooks alive while an application exists; null removes them.
void SetAudioHooks(const AudioHooks* hooks);
const AudioHooks* GetAudioHooks();

}  // namespace xgs
