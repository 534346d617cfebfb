#include "framework/app/Application.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <mutex>
#include <unistd.h>

#include "base/fs/FileSystem.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/resource/ResourceKinds.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "framework/app/AudioHooks.h"
#include "framework/app/DisplaySettings.h"
#include "framework/app/Framework.h"
#include "framework/app/ManagerJournal.h"
#include "framework/debug/DebugSystem.h"
#include "framework/debug/FrameworkCommands.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/ControllerSystem.h"
#include "framework/window/WindowThread.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Device.h"
#include "graphics/model/ResourceArchive.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/device/TextureResourceKind.h"
#include "framework/scene/System.h"
#include "graphics/device/Texture.h"
#include "graphics/render/Context.h"
#include "platform/gpu/Gpu.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"

namespace xgs {

namespace {

namespace win = pal::window;

std::atomic<bool> g_closeRequested{false};
Application::ParallelStep g_bulletStep = nullptr;
Application::ParallelStep g_animationStep = nullptr;
Application::GameFlowStart g_gameFlowStart = nullptr;
Application::StoredSettingsHook g_storedSettings = nullptr;
Application::TextLanguageHook g_textLanguageHook = nullptr;
Application::FrameTicksHook g_frameTicks = nullptr;
Application::WorldStepHook g_worldStepHook = nullptr;
Application::MapHook g_mapFrameUpdate = nullptr;
Application::MapHook g_mapStepBegin = nullptr;

// Managers of the layers above, by row name.
std::vector<std::pair<std::string, Application::ManagerHooks>>& RegisteredManagers() {
    static std::vector<std::pair<std::string, Application::ManagerHooks>> managers;
    return managers;
}

const Application::ManagerHooks* FindManager(const char* row) {
    for (const auto& entry : RegisteredManagers()) {
        if (entry.first == row) return &entry.second;
    }
    return nullptr;
}

// The scene-end work of a registered manager's row, if it has any.
void RunSceneEnd(const char* row) {
    if (const Application::ManagerHooks* manager = FindManager(row); manager && manager->sceneEnd) manager->sceneEnd();
}

// The frame, step-end and pause work of a registered manager's row.
void RunFrameUpdate(const char* row) {
    if (const Application::ManagerHooks* manager = FindManager(row); manager && manager->frameUpdate)
        manager->frameUpdate();
}
void RunStepEnd(const char* row) {
    if (const Application::ManagerHooks* manager = FindManager(row); manager && manager->stepEnd) manager->stepEnd();
}
void RunPauseChanged(const char* row, bool paused) {
    if (const Application::ManagerHooks* manager = FindManager(row); manager && manager->pauseChanged)
        manager->pauseChanged(paused);
}

xgl::gs::Device& AppDevice() { return xgl::gs::Device::Get(); }

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Used when no display reports a desktop size.
constexpr uint32_t kFallbackWidth = 1280;
constexpr uint32_t kFallbackHeight = 720;

// Without a display nothing can present: the null GPU backend records what
// would be drawn, unless VEXARA_GPU asks for the offscreen OpenGL backend
// (which needs no window either).
const char* HeadlessBackend() {
    const char* wanted = std::getenv("VEXARA_GPU");
    if (wanted && std::strcmp(wanted, "gl-offscreen") == 0) return wanted;
    return "null";
}

// VEXARA_GPU naming a backend that is not the one drawing is told on stderr,
// whether tracing is on or not: the player asked for something else.
void TellRefusedGpuChoice(bool headless) {
    const char* wanted = std::getenv("VEXARA_GPU");
    if (!wanted || !*wanted) return;
    const pal::gpu::BackendEntry* used = pal::gpu::GetSelectedBackend();
    if (used && std::strcmp(used->name, wanted) == 0) return;
    const char* usedName = used ? used->name : "no";
    if (!pal::gpu::FindBackend(wanted)) {
        uint32_t count = 0;
        const pal::gpu::BackendEntry* table = pal::gpu::GetBackends(&count);
        std::string names;
        for (uint32_t i = 0; i < count; ++i) names += std::string(i == 0 ? "" : ", ") + table[i].name;
        std::fprintf(stderr, "vexara: VEXARA_GPU=%s is none of %s; the %s backend is used\n", wanted, names.c_str(),
                     usedName);
    } else if (headless) {
        std::fprintf(stderr, "vexara: VEXARA_GPU=%s needs a display and none is reachable; the %s backend is used\n",
                     wanted, usedName);
    } else {
        std::fprintf(stderr, "vexara: VEXARA_GPU=%s cannot start on this machine; the %s backend is used\n", wanted,
                     usedName);
    }
}

using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;

}  // namespace

uint64_t& GlobalRandomSeed() {
    static uint64_t seed = tpk::mt::kRandomDefaultSeed;
    return seed;
}

// The frame in flight need not reach the screen: the render thread leaves
// out its remaining draws (Update takes this back should the close be
// declined).
void RequestProgramClose() {
    g_closeRequested.store(true);
    pal::gpu::AbandonDrawing(true);
}

namespace {

void OnCloseSignal(int) { RequestProgramClose(); }

}  // namespace

void InstallCloseSignalHandlers() {
    std::signal(SIGINT, &OnCloseSignal);
    std::signal(SIGTERM, &OnCloseSignal);
}

bool TakeProgramCloseRequest() { return g_closeRequested.exchange(false); }

bool IsProgramCloseRequested() { return g_closeRequested.load() || platform::WindowThread::IsClosing(); }

bool IsProgramEnding() { return g_closeRequested.load() || IsQuitRequested(); }

// One step of start-up, in order. A step without a function is either a
// manager of a layer above the framework, which registers its creation and
// deletion under the row's name (SetManagerHooks), or belongs to a subsystem
// that is not built yet and keeps its place in the order.
struct Application::StartupStep {
    const char* name;
    bool (Application::*run)();  // false: start-up cannot go on
};

struct Application::ShutdownStep {
    const char* name;
    void (Application::*run)();
};

const Application::StartupStep Application::kStartup[] = {
    {"start-up display settings", &Application::FillDisplayDefaultsStep},
    {"GenericJobQueue", nullptr},
    {"system settings: language from the store, \"SYSTEMWIN32.CFG\"", &Application::LoadStoredSettingsStep},
    {"command line", &Application::ApplyCommandLineStep},
    {"window thread", &Application::CreateWindowStep},
    {"device, then the framework set-up", &Application::CreateDeviceStep},
    {"stored settings to the deferred renderer and the mouse sensitivity", &Application::ApplyStoredSettingsStep},
    {"file system: \"./Root.cpk\", \"./DX11.cpk\", \"./Chunk01.cpk\" bound at priority 0",
     &Application::CreateFileSystemStep},
    {"scene sun direction", &Application::SetSunDirectionStep},
    {"net::Network", nullptr},
    {"SaveUtility", nullptr},
    {"MoviePlayer", nullptr},
    {"AchievementUtility", nullptr},
    {"store system service", nullptr},
    {"store invitation", nullptr},
    {"model library set-up and the default material's sampler", &Application::SetUpModelLibraryStep},
    {"UI layer 3", nullptr},
    {"ResourceManager and its loaders by extension", &Application::CreateResourceManagerStep},
    {"GameDataMgr", nullptr},
    {"CollisionFilter", &Application::CreateCollisionFilterStep},
    {"ControllerManager", &Application::CreateControllerManagerStep},
    {"MapMgr", nullptr},
    {"audio::System", nullptr},
    {"SoundController", nullptr},
    {"MissionMgr", nullptr},
    {"EffectGenUtil", nullptr},
    {"MainScript with \"app:/MainScript/MainScript.as\"", nullptr},
    {"TeamManager", nullptr},
    {"MoveAreaManager", nullptr},
    {"AttackTargetManager", nullptr},
    {"DropItemManager", nullptr},
    {"TalkManager", nullptr},
    {"animation worker pool", nullptr},
    {"BulletMtSystem", nullptr},
    {"developer console commands", nullptr},
    {"scene, occlusion and physics callbacks registered", &Application::RegisterCallbacksStep},
    {"UiResource", nullptr},
    {"back-buffer depth target", &Application::CreateDepthTargetStep},
    {"scene-object factories, then UI-screen factories", nullptr},
    {"text table of the language, global menu resources, chat phrases (loader flushed)",
     &Application::LoadStartupTextsStep},
    {"scene clear colour", &Application::SetClearColorStep},
    {"game-flow script's \"int main()\"", &Application::StartGameFlowStep},
    {"view-composition sampler state", &Application::CreateCompositionSamplerStep},
    {"debug modules off, the console's pop-up flag cleared", &Application::FinishStartupStep},
};

const Application::ShutdownStep Application::kShutdown[] = {
    {"GenericJobQueue", nullptr},
    {"render thread idle; shutdown flag", &Application::StopRenderingStep},
    {"UiResource", nullptr},
    {"MissionMgr", nullptr},
    {"BulletMtSystem", nullptr},
    {"animation worker pool", nullptr},
    {"TalkManager", nullptr},
    {"DropItemManager", nullptr},
    {"AttackTargetManager", nullptr},
    {"MoveAreaManager", nullptr},
    {"TeamManager", nullptr},
    {"EffectGenUtil", nullptr},
    {"MainScript", nullptr},
    {"ResourceManager", &Application::DeleteResourceManagerStep},
    {"MapMgr", nullptr},
    {"console's held test object; model library's archive registry", &Application::ReleaseModelArchivesStep},
    {"SoundController", nullptr},
    {"audio::System", nullptr},
    {"ControllerManager", &Application::DeleteControllerManagerStep},
    {"CollisionFilter", &Application::DeleteCollisionFilterStep},
    {"GameDataMgr", nullptr},
    {"net::Network", nullptr},
    {"store invitation", nullptr},
    {"store system service", nullptr},
    {"AchievementUtility", nullptr},
    {"MoviePlayer", nullptr},
    {"SaveUtility", nullptr},
    {"back-buffer depth target; view-composition sampler state", &Application::ReleaseCompositionStep},
    {"xgs::ui::System", nullptr},
    {"framework teardown", &Application::TearDownFrameworkStep},
};

Application::Application(const Options& options) : Framework(options.clock), m_options(options) {
    SetShutdown(false);
    // An earlier program of this process may have closed; a close asked for
    // before this one started still holds.
    pal::gpu::AbandonDrawing(g_closeRequested.load());
    m_droppedDrawsAtStart = pal::gpu::DroppedDraws();
    for (const StartupStep& step : kStartup) {
        if (step.run) {
            if (!(this->*step.run)()) return;
        } else if (const ManagerHooks* manager = FindManager(step.name); manager && manager->create) {
            if (!manager->create()) {
                if (manager->failure) {
                    Fail(manager->failure);
                } else {
                    tpk::DebugPrint("Application : %s could not be created\n", step.name);
                }
                return;
            }
        }
    }
    m_started = true;
}

Application::~Application() {
    // Emptying the scene's callback list ends the frame loop; an application
    // whose start-up stopped early never got there.
    if (game::System* scene = game::System::GetInstance()) scene->RemoveCallback(this);
    if (PhysicsServices* physics = GetPhysicsServices()) physics->SetCallback(nullptr);
    for (const ShutdownStep& step : kShutdown) {
        if (step.run) {
            (this->*step.run)();
        } else if (const ManagerHooks* manager = FindManager(step.name); manager && manager->destroy) {
            manager->destroy();
        }
    }
}

void Application::Fail(const char* what) {
    tpk::DebugPrint("Application : %s\n", what);
    win::ShowMessageBox(what, "Vexara");
}

bool Application::FillDisplayDefaultsStep() {
    m_settings = StartupSettings{};
    m_headless = m_options.headless || !HasDisplay();
    // The desktop size is known only with video started; it is started here
    // for the question alone, and the window thread starts it for itself.
    bool video = win::Initialize(m_headless);
    if (!video && !m_headless) {
        tpk::DebugPrint("Application : no video on the display (%s); running headless\n", win::LastError());
        m_headless = true;
        video = win::Initialize(true);
    }
    if (video && !m_headless && win::IsHeadless()) {
        // No display answered and video fell back to a driver without one.
        tpk::DebugPrint("Application : no display reachable; running headless\n");
        m_headless = true;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (video) {
        win::GetDesktopSize(&width, &height);
        win::Shutdown();
    }
    if (width <= 0 || height <= 0) {
        tpk::DebugPrint("Application : the desktop size is unknown; %ux%u\n", kFallbackWidth, kFallbackHeight);
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    m_settings.width = static_cast<uint32_t>(width);
    m_settings.height = static_cast<uint32_t>(height);
    return true;
}

bool Application::LoadStoredSettingsStep() {
    if (!g_storedSettings) return true;
    if (const char* failure = g_storedSettings(m_settings)) {
        Fail(failure);
        return false;
    }
    return true;
}

bool Application::ApplyCommandLineStep() {
    std::u16string refused;
    const bool accepted = ApplyCommandLine(m_options.commandLine, m_settings, &refused);
    if (m_headless && m_options.headlessWidth > 0 && m_options.headlessHeight > 0) {
        m_settings.width = m_options.headlessWidth;
        m_settings.height = m_options.headlessHeight;
    }
    if (!accepted) {
        std::fprintf(stderr, "vexara: -screen_mode \"%s\" is none of %s; the screen size stays %ux%u\n",
                     tpk::text::Utf16ToUtf8(refused).c_str(), ScreenModeNames().c_str(), m_settings.width,
                     m_settings.height);
    }
    return true;
}

bool Application::CreateWindowStep() {
    auto create = [this](bool headless) {
        platform::WindowThread::SetHeadless(headless);
        // With a display the table's first supported backend draws (VEXARA_GPU
        // may name another).
        if (!pal::gpu::SelectBackend(headless ? HeadlessBackend() : nullptr)) pal::gpu::SelectBackend("null");
        if (platform::WindowThread::Create(m_settings.caption.c_str(), m_settings.instance, m_settings.width,
                                           m_settings.height, m_settings.fullscreen != 0,
                                           m_settings.keep16x9 != 0)) {
            return true;
        }
        platform::WindowThread::DestroyInstance();
        return false;
    };
    bool created = create(m_headless);
    if (!created && !m_headless) {
        tpk::DebugPrint("Application : no window on the display; running headless\n");
        m_headless = true;
        created = create(true);
    }
    if (!created) {
        Fail("The window could not be created.");
        return false;
    }
    NoteManager(true, "WindowThread");
    TellRefusedGpuChoice(m_headless);
    return true;
}

bool Application::CreateDeviceStep() {
    xgl::gs::Device::SetWindow(&m_windowBridge);
    AppDevice().SetRenderContext(&RenderContext());
    xgl::gs::Device::InitParam param;
    param.instance = m_settings.instance;
    param.window = m_windowBridge.Handle();
    param.antiAliasingSamples = {m_settings.multisample.count, m_settings.multisample.quality};
    param.antiAliasing = m_settings.antiAliasing;
    param.fullscreen = platform::WindowThread::IsFullscreen() ? 1 : 0;
    if (!AppDevice().Create(param)) {
        xgl::gs::Device::SetWindow(nullptr);
        Fail("The graphics device could not be created.");
        return false;
    }
    NoteManager(true, "Device");
    // The window starts windowed; fullscreen is a borderless window over the
    // display, which the window takes on the device's request.
    if (param.fullscreen)
        m_windowBridge.RequestWindowChange(m_settings.width, m_settings.height, true, m_settings.keep16x9 != 0);
    {
        platform::WindowState& s = platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        const pal::gpu::BackendEntry* backend = pal::gpu::GetSelectedBackend();
        tpk::DebugPrint("Application : GPU backend %s, %s %s window %ux%u\n", backend ? backend->name : "none",
                        m_headless ? "headless" : "displayed", s.fullscreen ? "fullscreen" : "windowed", s.width,
                        s.height);
    }
    SetHeadlessWait(m_headless);
    return Initialize(m_settings);
}

bool Application::ApplyStoredSettingsStep() {
    // After the device: its set-up switched the shadows on.
    SetShadowSetting(m_settings.shadow != 0);
    SetTextureLevelSetting(m_settings.textureLevel);
    platform::WindowThread::SetMouseSensitivity(m_settings.mouseSensitivity);
    return true;
}

bool Application::CreateFileSystemStep() {
    // A missing archive is traced by the file system; its files then fail
    // where they are read. The usual cause, a program started outside its
    // data folder, is told on stderr whether tracing is on or not; the program
    // then ends, having nothing to show.
    std::vector<tpk::fs::UnboundArchive> unbound;
    const bool complete = tpk::fs::StartGameFileSystem(&unbound);
    if (!complete) {
        char folder[1024] = ".";
        if (!::getcwd(folder, sizeof(folder))) std::strcpy(folder, ".");
        // The archives that are not there, those that are there but damaged
        // (each with what is wrong), and those that could not be opened.
        std::vector<std::string> missing, damaged, unreadable;
        for (const tpk::fs::UnboundArchive& archive : unbound) {
            if (!archive.damage.empty()) damaged.push_back(archive.path + " is damaged: " + archive.damage);
            else (::access(archive.path.c_str(), F_OK) == 0 ? unreadable : missing).push_back(archive.path);
        }
        const auto list = [](const std::vector<std::string>& names) {
            std::string text;
            for (size_t i = 0; i < names.size(); ++i)
                text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
            return text;
        };
        if (!missing.empty())
            std::fprintf(stderr,
                         "vexara: the game %s %s %s not in %s; start the program in its data folder (scripts/run "
                         "does)\n",
                         missing.size() == 1 ? "archive" : "archives", list(missing).c_str(),
                         missing.size() == 1 ? "is" : "are", folder);
        for (const std::string& line : damaged) std::fprintf(stderr, "vexara: %s\n", line.c_str());
        if (!unreadable.empty())
            std::fprintf(stderr, "vexara: the game %s %s in %s cannot be read\n",
                         unreadable.size() == 1 ? "archive" : "archives", list(unreadable).c_str(), folder);
        if (unbound.empty()) std::fprintf(stderr, "vexara: the file system of the game archives did not start\n");
    }
    if (tpk::fs::FileSystem::GetInstance()) NoteManager(true, "FileSystem");
    if (!complete && m_options.requireGameData) {
        m_gameDataMissing = true;
        tpk::DebugPrint("Application : the game archives are missing; start-up ends\n");
        return false;
    }
    return true;
}

bool Application::SetSunDirectionStep() {
    if (game::System* scene = game::System::GetInstance()) {
        scene->sunDirection = tpk::mt::Vector{0.0f, -0.70710677f, 0.70710677f, 1.0f};
    }
    return true;
}

bool Application::SetUpModelLibraryStep() {
    tpm::SetupModelLibrary();
    auto* material = tpm::res::DefaultMaterialSetting::GetInstance();
    if (material && m_settings.maxAnisotropy > 1) {
        material->filter = static_cast<uint32_t>(pal::gpu::Filter::Anisotropic);
        material->maxAnisotropy = m_settings.maxAnisotropy;
    }
    return true;
}

void Application::ReleaseModelArchivesStep() { tpm::res::UninstallArchiveHolder(); }

bool Application::CreateResourceManagerStep() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
    if (!resources) {
        Fail("Out of memory for the resource manager.");
        return false;
    }
    resources->SetQuitFlag(ShutdownFlag());
    tpm::res::ResourceArchive::SetQuitFlag(ShutdownFlag());
    resources->SetTextLanguageHost(&m_textLanguage);
    tpk::res::RegisterResourceLoaders(*resources);
    // Texture files load into the texture cache once a device can hold them.
    if (AppDevice().IsCreated()) xgl::gs::TextureResourceHolder::Install();
    // Model archives (".rab", ".mrab") load into the model library's registry.
    tpm::res::InstallArchiveHolder();
    NoteManager(true, "ResourceManager");
    return true;
}

void Application::DeleteResourceManagerStep() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (!resources) return;
    // The loader thread ends while the manager is still the instance: a load
    // it is running may ask for it.
    resources->StopLoader();
    tpk::res::ResourceManager::DestroyInstance();
    tpm::res::ResourceArchive::SetQuitFlag(nullptr);
    xgl::gs::TextureResourceHolder::Uninstall();
    NoteManager(false, "ResourceManager");
}

bool Application::RegisterCallbacksStep() {
    if (game::System* scene = game::System::GetInstance()) scene->AddCallback(this);
    if (PhysicsServices* physics = GetPhysicsServices()) physics->SetCallback(this);
    // The occlusion system's callback: not built yet.
    return true;
}

bool Application::SetClearColorStep() {
    if (game::System* scene = game::System::GetInstance()) {
        float* color = scene->GetUmbraCallback().clearColor;
        color[0] = color[1] = color[2] = color[3] = 0.0f;
    }
    return true;
}

bool Application::LoadStartupTextsStep() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (!resources) return true;
    // The system settings take their language from the store; until they
    // exist the store's language is the game's.
    static constexpr const char* kLanguages[] = {"japanese", "english", "tchinese"};
    int32_t language = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (pal::store::GetGameLanguage() == kLanguages[i]) language = i;
    }
    m_textLanguage.language = language;
    resources->RequestTextTable(language);
    resources->RequestLoad(u"app:/Menu/MenuResourceGroup_Global.tpo", 0, 0);
    resources->RequestLoad(u"app:/Network/chat_message.tpo", 0, 0);
    // The game-flow script's main starts only once all three are in.
    resources->Flush();
    return true;
}

bool Application::CreateControllerManagerStep() {
    if (!ControllerManager::CreateInstance()) {
        Fail("Out of memory for the controller manager.");
        return false;
    }
    NoteManager(true, "ControllerManager");
    // Before the game flow or a batch runs: without a pad player 0 reads
    // the keyboard and mouse; a pad connected or removed later chooses again
    // until a screen decides.
    ControllerManager::GetInstance()->ChooseSchemeByConnectedPad();
    return true;
}

bool Application::CreateCollisionFilterStep() {
    if (PhysicsServices* physics = GetPhysicsServices()) {
        physics->CreateCollisionFilter();
        NoteManager(true, "CollisionFilter");
    }
    return true;
}

void Application::DeleteCollisionFilterStep() {
    if (PhysicsServices* physics = GetPhysicsServices()) {
        physics->DeleteCollisionFilter();
        NoteManager(false, "CollisionFilter");
    }
}

void Application::DeleteControllerManagerStep() {
    if (!ControllerManager::GetInstance()) return;
    ControllerManager::DestroyInstance();
    NoteManager(false, "ControllerManager");
}

void Application::ForgetUndrawnFrame() {
    if (m_undrawnFrame) m_droppedDrawsAtStart += pal::gpu::DroppedDraws() - m_droppedBeforeFrame;
    m_undrawnFrame = false;
}

void Application::StopRenderingStep() {
    if (AppDevice().IsCreated()) AppDevice().WaitIdle();
    ForgetUndrawnFrame();
    if (const uint64_t dropped = pal::gpu::DroppedDraws() - m_droppedDrawsAtStart)
        tpk::DebugPrint("Application : %llu draws and dispatches left out once the close was asked for\n",
                        static_cast<unsigned long long>(dropped));
    SetShutdown(true);
}

void Application::TearDownFrameworkStep() {
    if (IsInitialized()) {
        Shutdown();
    } else {
        // Start-up stopped before the framework set-up: only the window and
        // possibly the device exist.
        ReleaseDeviceAndWindow();
    }
    xgl::gs::Device::SetWindow(nullptr);
}

void Application::SetBulletStep(ParallelStep step) { g_bulletStep = step; }
void Application::SetAnimationStep(ParallelStep step) { g_animationStep = step; }
bool Application::SetManagerHooks(const char* row, const ManagerHooks& hooks) {
    const auto hasRow = [row](const auto& table) {
        for (const auto& step : table) {
            if (std::strcmp(step.name, row) == 0) return !step.run;
        }
        return false;
    };
    if (!hasRow(kStartup) && !hasRow(kShutdown)) {
        tpk::DebugPrint("Application : no manager row \"%s\" to register\n", row);
        return false;
    }
    auto& managers = RegisteredManagers();
    std::erase_if(managers, [row](const auto& entry) { return entry.first == row; });
    if (hooks.create || hooks.destroy || hooks.sceneEnd || hooks.drawOverlay || hooks.frameUpdate || hooks.stepEnd ||
        hooks.pauseChanged || hooks.uiFrame || hooks.loopEnd)
        managers.emplace_back(row, hooks);
    return true;
}

Application::ManagerHooks Application::GetManagerHooks(const char* row) {
    const ManagerHooks* hooks = FindManager(row);
    return hooks ? *hooks : ManagerHooks{};
}

void Application::OnLoopEnd() {
    for (const auto& entry : RegisteredManagers())
        if (entry.second.loopEnd) entry.second.loopEnd();
}

void Application::SetGameFlowStart(GameFlowStart start) { g_gameFlowStart = start; }
void Application::SetStoredSettingsHook(StoredSettingsHook hook) { g_storedSettings = hook; }
void Application::SetFrameTicksHook(FrameTicksHook hook) { g_frameTicks = hook; }
void Application::SetWorldStepHook(WorldStepHook hook) { g_worldStepHook = hook; }
void Application::SetMapFrameUpdate(MapHook hook) { g_mapFrameUpdate = hook; }
void Application::SetTextLanguageHook(TextLanguageHook hook) { g_textLanguageHook = hook; }

void Application::TextLanguage::SetTextLanguage(int32_t value) {
    language = value;
    if (g_textLanguageHook) g_textLanguageHook(value);
}
void Application::SetMapStepBegin(MapHook hook) { g_mapStepBegin = hook; }

bool Application::StartGameFlowStep() { return g_gameFlowStart ? g_gameFlowStart() : true; }

void Application::Update(const FrameInfo& frame) {
    // Drawing stays given up while a close is asked for or under way.
    ForgetUndrawnFrame();
    m_undrawnFrame = !DrawsFrame();
    m_droppedBeforeFrame = pal::gpu::DroppedDraws();
    pal::gpu::AbandonDrawing(IsProgramCloseRequested() || m_undrawnFrame);
    const bool drawing = AppDevice().IsCreated();
    game::System* scene = game::System::GetInstance();
    // 1.
    if (drawing) AppDevice().ResetState(xgl::gs::Device::kResetAll);
    // 2.
    tpk::mt::RandomStep(GlobalRandomSeed());
    // 3. The game data's frame work: a finished add-on search swapped in,
    //    the frame's steps added to the "FrameCount" achievement variable.
    RunFrameUpdate("GameDataMgr");
    if (g_frameTicks) g_frameTicks(frame.ticks);
    // 4. The store's queued callbacks run here, on the main thread.
    pal::store::RunCallbacks();
    // 5. The online facade's frame: completions, the online-flow script,
    //    the room and the game, notices.
    RunFrameUpdate("net::Network");
    // 6.
    if (g_mapFrameUpdate) g_mapFrameUpdate();
    // 7. The drop-item manager (its own work runs from its scene callback),
    //    then talk.
    RunFrameUpdate("DropItemManager");
    RunFrameUpdate("TalkManager");
    // 8.
    if (drawing) tpm::ResetModelRenderFlags();
    // 9.
    if (scene) scene->Step(frame.ticks);
    // The debug modules' per-frame update, each counted first.
    if (debug::System* debugSystem = debug::System::GetInstance()) {
        game::UpdateContext context;
        context.elapsed = frame.elapsed;
        context.steps = frame.ticks;
        context.counter = scene ? scene->GetStepCounter() : 0;
        debugSystem->UpdateModules(context);
    }
    if (drawing) {
        // 10.
        DeferredRenderSystem::SetModeFlag(DeferredRenderSystem::kModeFog | DeferredRenderSystem::kModeFade, false);
        // 11.
        ComposeViews();
        // 12.
        CheckDepthTarget();
        // 13. The back buffer with its depth target for the overlays and the
        //     UI; depth 1.0 and stencil 0, no colour cleared.
        if (const auto& back = AppDevice().GetBackBuffer()) {
            DeferredRenderSystem::SetOutputTargets(*back, m_depthTarget);
            DeferredRenderSystem::BeginColorPassCommand();
            AppDevice().Clear(0, nullptr, 1.0f, 0x3);
        }
    }
    // 14.
    SetViewport();
    // 15.
    if (drawing) DrawUtility::SetDepthTest(0);
    if (scene) scene->PushCameraDraws();
    // 16. UI input with the frame's ticks, then the UI system's update,
    //     which queues the UI objects' draws.
    UiInput* uiInput = nullptr;
    if (ControllerManager* controllers = ControllerManager::GetInstance()) {
        uiInput = &controllers->GetUiInput();
        uiInput->Update(frame.ticks);
    }
    if (const ManagerHooks* ui = FindManager("UI layer 3"); ui && ui->uiFrame) ui->uiFrame(uiInput, frame.elapsed);
    if (drawing) {
        for (const auto& entry : RegisteredManagers())
            if (entry.second.drawOverlay) entry.second.drawOverlay();
    }
    // 17.
    if (drawing) {
        tpm::ResetModelRenderFlags();
        DrawUtility::SetDepthTest(1);
        DeferredRenderSystem::EndFrame();
    }
    // 18. Sound category volumes; 19. audio system.
    if (const AudioHooks* audio = GetAudioHooks(); audio && audio->frame) audio->frame(game::UpdateContext{}.elapsed);
    // 20.
    if (m_vibrationStopFrames > 0) {
        --m_vibrationStopFrames;
        StopVibration();
    }
    // 21. The store services turn the window's close request into the
    //     exit question and quit once it is confirmed (and a close signal
    //     into a confirmed quit). Without them a close quits at once.
    if (const ManagerHooks* store = FindManager("store system service"); store && store->frameUpdate) {
        store->frameUpdate();
    } else {
        const bool closeSignal = TakeProgramCloseRequest();
        if (platform::WindowThread::TakeCloseRequest() || closeSignal) platform::WindowThread::ConfirmQuit();
    }
    // 22.
    if (drawing) {
        DeferredRenderSystem::EndFrame();
        // The swap chain resizes only a back buffer that nothing holds, so
        // the renderer lets go of it until the next frame binds it again.
        static const xgl::gs::TextureBase kNone;
        DeferredRenderSystem::SetOutputTargets(kNone, kNone);
    }
}

void Application::ComposeViews() {
    const auto& back = AppDevice().GetBackBuffer();
    if (!back || !back->Resource()) return;
    // 1. The back buffer alone, without depth.
    static const xgl::gs::TextureBase kNone;
    DeferredRenderSystem::SetOutputTargets(*back, kNone);
    DeferredRenderSystem::BeginColorPassCommand();
    // 2.
    SetViewport();
    game::System* scene = game::System::GetInstance();
    const float* clear = scene ? scene->GetUmbraCallback().clearColor : nullptr;
    const float clearColor[1][4] = {{clear ? clear[0] : 0.0f, clear ? clear[1] : 0.0f, clear ? clear[2] : 0.0f,
                                     clear ? clear[3] : 0.0f}};
    // 3. Colour target 0 only: flag bit 2.
    if (!scene || !scene->GetView(0).LockActive()) {
        AppDevice().Clear(1, clearColor, 1.0f, 1u << 2);
        DrawLastPicture(scene);
        DeferredRenderSystem::EndFrame();
        return;
    }
    // A new scene is in view: the last one's picture goes.
    if (scene) scene->Renderer().DropLastPicture();
    m_lastPictureIdle = 0;
    // 4. Letterbox or pillarbox bars show the clear colour.
    {
        platform::WindowState& s = platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        if (s.keep16x9 && (s.displayRect.left != 0 || s.displayRect.top != 0)) AppDevice().Clear(1, clearColor, 1.0f, 1u << 2);
    }
    // 5. Pixels of the picture, y down: the viewport covers it alone.
    tpk::mt::Matrix projection;
    tpk::mt::Matrix::OrthographicOffCenter(projection, 0.0f, 0.0f, static_cast<float>(AppDevice().GetPictureWidth()),
                                           static_cast<float>(AppDevice().GetPictureHeight()), 0.0f, 1.0f);
    DeferredRenderSystem::SetCameraCommand(tpk::mt::kIdentityMatrix, projection);
    // 6. Each view's finished picture at its rectangle, drawn over whatever
    //    the view defaults left (no depth, no culling).
    DrawUtility::SetOverlay(1);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (uint32_t k = 0; k < game::SceneCamera::kViewCount; ++k) {
        game::SceneView& view = scene->GetView(k);
        if (!view.LockActive() || !view.Targets()) continue;
        const xgl::gs::TextureBase* picture = view.Targets()->Texture(game::SceneView::kComposedTarget);
        if (!picture) continue;
        const game::ViewRect& r = view.Current();
        const float rect[4] = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                               static_cast<float>(r.height)};
        DrawUtility::SetColorTextureCommand(m_compositionSampler, *picture);
        DrawUtility::DrawTexturedRectCommand(white, rect, uv);
    }
    DrawUtility::SetOverlay(0);
    // 7.
    DeferredRenderSystem::EndFrame();
}

void Application::DrawLastPicture(game::System* scene) {
    if (!scene) return;
    game::SceneRenderer& renderer = scene->Renderer();
    const xgl::gs::TextureBase* picture = renderer.LastPicture(game::SceneView::kComposedTarget);
    if (!picture) return;
    if (game::LastPictureWanted() == 0) {
        // Nobody has asked for it since the scene ended: the screens that
        // want it open at once, so a short wait is enough.
        if (++m_lastPictureIdle > kLastPictureIdleFrames) renderer.DropLastPicture();
        return;
    }
    m_lastPictureIdle = 0;
    tpk::mt::Matrix projection;
    const auto width = static_cast<float>(AppDevice().GetPictureWidth());
    const auto height = static_cast<float>(AppDevice().GetPictureHeight());
    tpk::mt::Matrix::OrthographicOffCenter(projection, 0.0f, 0.0f, width, height, 0.0f, 1.0f);
    DeferredRenderSystem::SetCameraCommand(tpk::mt::kIdentityMatrix, projection);
    DrawUtility::SetOverlay(1);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float rect[4] = {0.0f, 0.0f, width, height};
    DrawUtility::SetColorTextureCommand(m_compositionSampler, *picture);
    DrawUtility::DrawTexturedRectCommand(white, rect, uv);
    DrawUtility::SetOverlay(0);
}

bool Application::MakeDepthTarget() {
    pal::gpu::SwapChain* swapChain = AppDevice().GetSwapChain();
    pal::gpu::SwapChainDesc chain;
    if (!swapChain || pal::gpu::Failed(swapChain->GetDesc(&chain))) return false;
    pal::gpu::Texture2DDesc desc;
    desc.Width = chain.BufferDesc.Width;
    desc.Height = chain.BufferDesc.Height;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = pal::gpu::Format::D24_Unorm_S8_Uint;
    desc.SampleDesc = chain.SampleDesc;
    desc.BindFlags = pal::gpu::kBindDepthStencil;
    m_depthTarget.Release();
    m_lastSampleCount = chain.SampleDesc.Count;
    if (!m_depthTarget.CreateDepthStencil(AppDevice(), desc, nullptr, nullptr)) {
        tpk::DebugPrint("Application : the back-buffer depth target %ux%u was not made\n", desc.Width, desc.Height);
        return false;
    }
    return true;
}

void Application::CheckDepthTarget() {
    pal::gpu::SwapChain* swapChain = AppDevice().GetSwapChain();
    pal::gpu::SwapChainDesc chain;
    if (!swapChain || pal::gpu::Failed(swapChain->GetDesc(&chain))) return;
    const auto& record = m_depthTarget.Resource();
    if (record && record->width == chain.BufferDesc.Width && record->height == chain.BufferDesc.Height &&
        chain.SampleDesc.Count == m_lastSampleCount)
        return;
    MakeDepthTarget();
}

bool Application::CreateDepthTargetStep() {
    if (AppDevice().IsCreated()) MakeDepthTarget();
    return true;
}

bool Application::CreateCompositionSamplerStep() {
    if (!AppDevice().IsCreated()) return true;
    xgl::gs::SamplerStateDesc desc;
    desc.Filter = pal::gpu::Filter::MinMagMipLinear;
    // A picture drawn smaller than its rectangle is scaled up: its edges
    // must not blend with the opposite ones.
    desc.AddressU = desc.AddressV = desc.AddressW = pal::gpu::AddressMode::Clamp;
    desc.MinLOD = -3.4028235e38f;
    desc.MaxLOD = 3.4028235e38f;
    if (!m_compositionSampler.CreateFromDesc(AppDevice(), desc))
        tpk::DebugPrint("Application : the view-composition sampler was not made\n");
    return true;
}

bool Application::FinishStartupStep() {
    if (debug::System* debugSystem = debug::System::GetInstance()) debugSystem->DeactivateAllModules();
    debug::SetConsoleAutoPopup(false);
    return true;
}

void Application::ReleaseCompositionStep() {
    m_depthTarget.Release();
    m_compositionSampler.Release();
}

void Application::SetViewport() {
    if (!AppDevice().IsCreated()) return;
    pal::gpu::Viewport viewport;
    platform::WindowState& s = platform::GetWindowState();
    {
        std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
        if (s.keep16x9) {
            viewport.TopLeftX = static_cast<float>(s.displayRect.left);
            viewport.TopLeftY = static_cast<float>(s.displayRect.top);
            viewport.Width = static_cast<float>(s.displayRect.width);
            viewport.Height = static_cast<float>(s.displayRect.height);
        } else {
            viewport.Width = static_cast<float>(s.width);
            viewport.Height = static_cast<float>(s.height);
        }
    }
    AppDevice().SetViewport(viewport);
}

void Application::StopVibration() {
    ControllerManager* controllers = ControllerManager::GetInstance();
    if (!controllers) return;
    for (int32_t slot = 0; slot < 2; ++slot) {
        ControllerManager::PlayerInput* player = controllers->GetPlayerInput(slot);
        for (controller::OutputBinding* motor : {&player->lowMotor, &player->highMotor}) {
            if (!motor->channel) continue;
            motor->channel->value = 0.0f;
            motor->channel->state = 1;
        }
    }
    if (controller::System* system = controller::System::GetInstance()) system->Update();
}

void Application::OnSceneBegin() {
    // Team manager's per-team counters: not built yet.
    StopVibration();
    // Drop-item manager's scene start: not built yet.
    // A pause that outlived the last scene is reported as ended.
    if (game::System* scene = game::System::GetInstance()) scene->SetPauseFlags(0);
}

void Application::OnSceneEnd() {
    if (game::System* scene = game::System::GetInstance()) scene->SetPauseFlags(0);
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance()) resources->Flush();
    // Drop-item manager's scene end: not built yet.
    StopVibration();
    RunSceneEnd("MapMgr");
    RunSceneEnd("TalkManager");
    if (const AudioHooks* audio = GetAudioHooks(); audio && audio->sceneEnd) audio->sceneEnd();
    RunSceneEnd("BulletMtSystem");
}

void Application::OnWorldStepBegin(const game::UpdateContext&) {
    if (ControllerManager* controllers = ControllerManager::GetInstance()) controllers->Update();
    // Game-flow coroutines, then the running mission with its skip and end.
    if (g_worldStepHook) g_worldStepHook();
    if (g_mapStepBegin) g_mapStepBegin();
}

void Application::OnWorldStepEnd(const game::UpdateContext&) { RunStepEnd("TalkManager"); }

void Application::OnPhysicsStepBegin(const game::UpdateContext& context) {
    // Bullets first: their ray casts run on the physics workers; then the
    // animation workers. Each returns once its workers are done.
    if (g_bulletStep) {
        game::System* scene = game::System::GetInstance();
        game::ProfileScope scope(scene ? scene->GetProfileSink() : nullptr, "Application::BulletMTSystem");
        g_bulletStep(context);
    }
    if (g_animationStep) g_animationStep(context);
}

void Application::OnObjectsRemoved() {
    // The map manager's update: not built yet.
}

void Application::OnPauseChanged(bool paused) {
    RunPauseChanged("TalkManager", paused);
    m_vibrationStopFrames = 8;
}

void Application::OnPhysicsStarted() {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (resources) {
        resources->JoinPhysicsMemory();
        resources->Flush();
    }
    if (PhysicsServices* physics = GetPhysicsServices()) physics->CreateCollisionFilter();
}

void Application::OnPhysicsStopping() {
    if (PhysicsServices* physics = GetPhysicsServices()) physics->DeleteCollisionFilter();
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance()) {
        resources->LeavePhysicsMemory();
        resources->Flush();
    }
}

}  // namespace xgs
