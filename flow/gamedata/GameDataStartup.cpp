// The Application rows of the job queue and the game data.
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
}

void UninstallGameData() {
    xgs::Application::SetManagerHooks("GenericJobQueue", {});
    xgs::Application::SetManagerHooks("GameDataMgr", {});
    xgs::Application::SetTextLanguageHook(nullptr);
}
