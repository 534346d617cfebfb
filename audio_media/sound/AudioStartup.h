#pragma once
// The audio layer's places in the application's start-up order and frame:
// the movie player, the audio system and the sound controller (with the
// ".acb" resource holder), the per-frame category volumes and update, the sounds stopped at
// a scene's end, and their removal in the shutdown order. The program
// installs them before it makes the application. Main thread.
namespace audio {

// Registers the audio layer's hooks with the framework (null-safe to call twice).
void InstallApplicationHooks();
void RemoveApplicationHooks();

// The music the program starts once its banks are loaded, standing in for
// the title music the game-flow script will start.
constexpr const char* kStartupMusic = "BGM_Sinkou_title";

}  // namespace audio
