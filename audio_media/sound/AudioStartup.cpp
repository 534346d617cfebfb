/*
 * Ties the audio managers into the application by name: a create and a delete function for each,
 * plus hooks for the frame and the scene's end. Installing only registers the functions; the
 * managers come into being when the application calls them. Each create notes its manager in the
 * journal after it succeeded, and each delete returns early without an instance, so the notes stay
 * in pairs.
 */
#include "audio_media/sound/AudioStartup.h"

#include <cstdio>
#include <string>

#include "audio_media/movie/MoviePlayer.h"
#include "audio_media/sound/AcbResourceHolder.h"
#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "framework/app/Application.h"
#include "framework/app/AudioHooks.h"
#include "framework/app/ManagerJournal.h"
#include "platform/soundkit/SoundKit.h"

namespace audio {

namespace {

bool CreateMoviePlayer() {
    if (!MoviePlayer::CreateInstance()) return false;
    xgs::NoteManager(true, "MoviePlayer");
    return true;
}

void DeleteMoviePlayer() {
    if (!MoviePlayer::GetInstance()) return;
    MoviePlayer::DestroyInstance();
    xgs::NoteManager(false, "MoviePlayer");
}

bool CreateAudioSystem() {
    if (!System::CreateInstance()) return false;
    xgs::NoteManager(true, "audio::System");
    return true;
}

bool CreateSoundController() {
    SoundController* controller = SoundController::CreateInstance();
    if (!controller) return false;
    xgs::NoteManager(true, "SoundController");
    // The controller started the sound kit. A game that runs silent says so
    // on stderr whether tracing is on or not, in a line of our own.
    const std::string silent = pal::soundkit::SilentReason();
    if (!silent.empty()) std::fprintf(stderr, "vexara: sound is off: %s\n", silent.c_str());
    AcbResourceHolder::Install();
    controller->PlayBgm(kStartupMusic);
    return true;
}

// Volumes are worked out afresh from the settings, so a changed setting or ducking factor takes
// effect on the next frame. With music at 0.8 and ducking at 0.5 the category gets 0.4; voices are
// not ducked.
void Frame(float elapsed) {
    if (SoundController* c = SoundController::GetInstance()) {
        const SoundSettingsValues settings = CurrentSoundSettings();
        System::SetCategoryVolume(c->musicCategory, settings.musicVolume * c->duckingFactor);
        System::SetCategoryVolume(c->defaultCategory, settings.effectVolume * c->duckingFactor);
        System::SetCategoryVolume(c->voiceCategory, settings.voiceVolume);
    }
    if (System* system = System::GetInstance()) system->Update(elapsed);
}

// Music is stopped through its own handle, which is then released, before the sweep over
// everything else.
void SceneEnd() {
    SoundController* c = SoundController::GetInstance();
    if (c && c->bgm) {
        c->bgm->Stop(0);
        ReleaseSoundPlaybackHandle(c->bgm);
    }
    if (System* system = System::GetInstance()) {
        if (c) system->StopCategory(c->defaultCategory);
        system->StopAll();
    }
}

void DeleteSoundController() {
    if (!SoundController::GetInstance()) return;
    // Taken out first, so that the resource manager has no holder to call while the controller
    // goes down.
    AcbResourceHolder::Uninstall();
    SoundController::DestroyInstance();
    xgs::NoteManager(false, "SoundController");
}

void DeleteAudioSystem() {
    if (!System::GetInstance()) return;
    System::DestroyInstance();
    xgs::NoteManager(false, "audio::System");
}

xgs::AudioHooks MakeHooks() {
    xgs::AudioHooks hooks;
    hooks.frame = &Frame;
    hooks.sceneEnd = &SceneEnd;
    return hooks;
}

// Registered by address, so it needs static storage.
const xgs::AudioHooks g_hooks = MakeHooks();

}  // namespace

void InstallApplicationHooks() {
    xgs::Application::SetManagerHooks("MoviePlayer", {&CreateMoviePlayer, &DeleteMoviePlayer});
    xgs::Application::SetManagerHooks("audio::System", {&CreateAudioSystem, &DeleteAudioSystem});
    xgs::Application::SetManagerHooks("SoundController", {&CreateSoundController, &DeleteSoundController});
    xgs::SetAudioHooks(&g_hooks);
}

void RemoveApplicationHooks() {
    // These names must match the ones used at installation, or a row would keep its functions.
    for (const char* row : {"MoviePlayer", "audio::System", "SoundController"}) {
        xgs::Application::SetManagerHooks(row, {});
    }
    xgs::SetAudioHooks(nullptr);
}

}  // namespace audio
