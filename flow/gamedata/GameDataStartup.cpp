// The Application rows of the job queue and the game data, and the game
// data's sound settings as the sound front reads them.
#include "audio_media/sound/SoundController.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/app/Application.h"

namespace {

bool CreateJobQueue() { return GenericJobQueue::CreateInstance() != nullptr; }
void DeleteJobQueue() { GenericJobQueue::DestroyInstance(); }
bool CreateGameData() { return GameDataMgr::CreateInstance() != nullptr; }
void DeleteGameData() { GameDataMgr::DestroyInstance(); }
void FollowTextLanguage(int32_t language) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->SetTextLanguage(language);
}
void CollectGameData() {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->CollectSearchResult();
}
// The saved volumes (and the voice language of the system settings) reach
// the sound categories every frame; without game data every volume is 1.
audio::SoundSettingsValues GameDataSoundSettings() {
    audio::SoundSettingsValues values;
    if (GameDataMgr* data = GameDataMgr::GetInstance()) {
        values.voiceLanguage = data->GetVoiceLanguage();
        values.musicVolume = data->Volumes().bgm;
        values.effectVolume = data->Volumes().se;
        values.voiceVolume = data->Volumes().voice;
    }
    return values;
}

}  // namespace

void InstallGameData() {
    xgs::Application::ManagerHooks queue;
    queue.create = &CreateJobQueue;
    queue.destroy = &DeleteJobQueue;
    xgs::Application::SetManagerHooks("GenericJobQueue", queue);
    xgs::Application::ManagerHooks data;
    data.create = &CreateGameData;
    data.destroy = &DeleteGameData;
    data.frameUpdate = &CollectGameData;
    xgs::Application::SetManagerHooks("GameDataMgr", data);
    xgs::Application::SetTextLanguageHook(&FollowTextLanguage);
    audio::SetSoundSettingsSource(&GameDataSoundSettings);
}

void UninstallGameData() {
    xgs::Application::SetManagerHooks("GenericJobQueue", {});
    xgs::Application::SetManagerHooks("GameDataMgr", {});
    xgs::Application::SetTextLanguageHook(nullptr);
    audio::SetSoundSettingsSource(nullptr);
}
