// Entry point of the game program: the crash handler, a close on SIGINT and
// SIGTERM, the layers above the framework plugged into its set-up and
// start-up order (and the first scene in place of the game flow), then the
// framework's program shell.
#include <algorithm>
#include <chrono>

#include "animation_physics/animation/AudioSoundPresetPlayer.h"
#include "animation_physics/animation/CASMtCalculate.h"
#include "animation_physics/physics/PhysicsServicesImpl.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StartScene.h"
#include "audio_media/sound/AudioStartup.h"
#include "base/threads/SimpleJobQueue.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/DevToolsStartup.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/save/SystemSettings.h"
#include "flow/store/AchievementUtility.h"
#include "flow/store/StoreSystemService.h"
#include "framework/app/Application.h"
#include "framework/app/ProgramEntry.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectStartup.h"
#include "map/loading/MapStartup.h"
#include "net/sync/NetworkStartup.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/Os.h"
#include "ui/framework/UiStartup.h"

int main(int argc, char** argv) {
    // First, so that a close asked for at any later moment is answered.
    xgs::InstallCloseSignalHandlers();
    pal::os::InstallCrashHandler(pal::os::GetConfigFolder() + "/vexara-crash.log");
    xgl::anm::InstallAnimationWorkers();
    xgs::havok::InstallPhysicsServices();
    // The world's narrow phase is shared with the processors the animation
    // and bullet workers leave idle while the main thread steps it (past
    // three, a narrow phase is too short to gain from more).
    xgs::game::PhysicsWorld::SetNarrowPhaseHelpers(
        std::min(static_cast<int32_t>(tpk::th::SimpleJobQueue::GetProcessorCount()) - 1, 3));
    audio::InstallApplicationHooks();
    xgs::umbra::Install();
    xgs::umbra::InstallStartScene();
    xgl::anm::AudioSoundPresetPlayer::Install();
    InstallGameObjects();
    InstallGameData();
    InstallSaveData();
    InstallAchievementService();
    InstallStoreServices(argc, argv);
    net::InstallNetwork();
    map::InstallMapManager();
    InstallGameFlow();
    xgs::ui::InstallUiSystem();
    devtools::Install(argc, argv);
    // A long batch file hands the rest of its lines to the next frames after
    // this long, so that the game keeps drawing and answers a close.
    devtools::SetBatchTimeSlice(std::chrono::milliseconds(50));
    InstallBulletSystem();
    InstallEffectGenUtil();
    const int result = xgs::RunProgram(argc, argv);
    UninstallBulletSystem();
    devtools::Uninstall();
    xgs::ui::UninstallUiSystem();
    UninstallGameFlow();
    net::UninstallNetwork();
    UninstallStoreServices();
    UninstallAchievementService();
    UninstallSaveData();
    map::UninstallMapManager();
    UninstallGameData();
    UninstallGameObjects();
    xgl::anm::AudioSoundPresetPlayer::Uninstall();
    xgs::havok::UninstallPhysicsServices();
    return result;
}
