#pragma once
// The per-frame and scene-end work of the sound layer above the framework
// (audio_media), which registers these functions before the application is
// made (its managers register through Application::SetManagerHooks). Without
// them those places do nothing. Every function runs on the main thread; any
// of them may be null.
namespace xgs {

struct AudioHooks {
    // Once a frame after the scene step: the category volumes, then the
    // audio system's update with the update context's elapsed seconds.
    void (*frame)(float elapsed) = nullptr;
    // At a scene's end: the music stopped at once, then the effects and every
    // other sound.
    void (*sceneEnd)() = nullptr;
};

// The caller keeps the hooks alive while an application exists; null removes them.
void SetAudioHooks(const AudioHooks* hooks);
const AudioHooks* GetAudioHooks();

}  // namespace xgs
