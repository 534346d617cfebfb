#pragma once
// The game's one concrete framework. Its constructor is the program's
// start-up order: it creates every process-wide manager in one fixed list
// (kStartup in Application.cpp); its destructor deletes them in the fixed
// shutdown list, about the reverse. Between the two the frame loop calls
// Update once a frame, where every manager advances, and the scene and
// physics systems call the callbacks below.
//
// Created, run and destroyed on the main thread (through a shared handle by
// the entry point); every callback runs on the main thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/resource/ResourceManager.h"
#include "framework/app/Framework.h"
#include "framework/app/GlobalRandom.h"
#include "framework/app/PhysicsServices.h"
#include "framework/app/StartupSettings.h"
#include "framework/app/WindowBridge.h"
#include "framework/scene/System.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Texture.h"

namespace xgs {

class UiInput;

class Application : public Framework, public game::System::Callback, public PhysicsServices::Callback {
public:
    struct Options {
        std::u16string commandLine;  // as JoinCommandLine gives it
        FrameClock* clock = nullptr;  // null: the system clock
        bool headless = false;        // true: no display even when one exists
        bool requireGameData = false;  // true: missing game archives end start-up
        // For tests and embedding only: the size of a headless window, over
        // the stored settings and the command line (both 0: theirs). A frame
        // drawn in software costs in proportion to its pixels, so a test
        // draws no more of them than its checks read. A window on a display
        // keeps the size the command line gives it.
        uint32_t headlessWidth = 0, headlessHeight = 0;
    };

    // The work of the parallel phase of a world step, registered by the bullet
    // and animation systems; the main thread waits inside each until its
    // workers are done.
    using ParallelStep = void (*)(const game::UpdateContext& context);

    explicit Application(const Options& options);
    ~Application() override;

    // False when start-up could not go on (no window or no device); the
    // constructor has then shown why, and only destruction is left to do.
    bool IsStarted() const { return m_started; }
    const StartupSettings& GetSettings() const { return m_settings; }
    bool IsHeadless() const { return m_headless; }
    // True when start-up ended because the game archives were missing.
    bool IsGameDataMissing() const { return m_gameDataMissing; }
    int32_t GetVibrationStopFrames() const { return m_vibrationStopFrames; }
    // The back-buffer depth target (made at start-up, re-made when the back
    // buffer's size or sample count changes) and the sampler the views are
    // composed with.
    const xgl::gs::Texture& GetDepthTarget() const { return m_depthTarget; }
    const xgl::gs::SamplerState& GetCompositionSampler() const { return m_compositionSampler; }

    static void SetBulletStep(ParallelStep step);
    static void SetAnimationStep(ParallelStep step);
    // The start of the game flow, run at its place near the end of start-up
    // (the game-flow script's main); null runs nothing. Until the script host
    // lands, the program registers a stand-in that begins its first scene.
    // False ends start-up.
    using GameFlowStart = bool (*)();
    static void SetGameFlowStart(GameFlowStart start);
    // The stored system settings laid over the start-up display settings
    // (the desktop size already in width and height), before the command
    // line; returns null, or why start-up cannot go on.
    // Called at step 3 of every frame's update with the frame's fixed steps.
    using FrameTicksHook = void (*)(int32_t ticks);
    static void SetFrameTicksHook(FrameTicksHook hook);
    using StoredSettingsHook = const char* (*)(StartupSettings& settings);
    static void SetStoredSettingsHook(StoredSettingsHook hook);
    // The game flow's work at the beginning of every fixed world step, after
    // the controllers' update (the game-flow script's resume and the running
    // mission's update); null runs nothing.
    using WorldStepHook = void (*)();
    static void SetWorldStepHook(WorldStepHook hook);
    // The map manager's work: once a frame at its place in the update (after
    // the online facade, before the drop items), and at the beginning of
    // every fixed world step after the game flow's hook. Null runs nothing.
    using MapHook = void (*)();
    static void SetMapFrameUpdate(MapHook hook);
    // Told the new text language once a language change has finished (the
    // game data and its add-ons' text tables follow it); null: nobody.
    using TextLanguageHook = void (*)(int32_t language);
    static void SetTextLanguageHook(TextLanguageHook hook);
    static void SetMapStepBegin(MapHook hook);

    // Creation and deletion of a manager that a layer above the framework
    // owns. The layer registers them before the Application is built, under
    // the name of the manager's row in the start-up and shutdown orders; a
    // row without a step function of its own calls them. create returns false
    // when the manager could not be made: start-up then shows failure (or a
    // generic line naming the row) and stops. destroy deletes the manager if
    // there is one. drawOverlay, when set, is called every frame after the
    // views' camera draws, with the back buffer bound, to queue screen
    // overlays (the developer console). Main thread only.
    struct ManagerHooks {
        bool (*create)() = nullptr;
        void (*destroy)() = nullptr;
        const char* failure = nullptr;
        // Called at the end of every scene, at the row's place in the
        // scene-end order, when the manager has one.
        void (*sceneEnd)() = nullptr;
        // See above: screen overlays after the views' camera draws.
        void (*drawOverlay)() = nullptr;
        // Once a frame in the update, at the row's place among the managers'
        // frame work (after the drop items, before the scene step).
        void (*frameUpdate)() = nullptr;
        // At the end of every fixed step the scene runs (none while paused).
        void (*stepEnd)() = nullptr;
        // The scene's pause notice: paused or running again.
        void (*pauseChanged)(bool paused) = nullptr;
        // Of the row "UI layer 3": once a frame at step 16, right after the
        // menu input's update, with that input (null without a controller
        // manager) and the frame's seconds: the UI system's update and draw.
        void (*uiFrame)(UiInput* input, float elapsed) = nullptr;
        // When the frame loop has ended, after the scene's end, with the
        // render thread idle (the UI objects are released here).
        void (*loopEnd)() = nullptr;
    };
    // Empty hooks remove the registration. A row name no start-up or shutdown
    // row carries is refused with a trace line.
    static bool SetManagerHooks(const char* row, const ManagerHooks& hooks);
    // The hooks registered under the row, empty when none are: a layer that
    // adds work to a row another layer fills runs that layer's hooks from
    // its own.
    static ManagerHooks GetManagerHooks(const char* row);

    // Scene callbacks.
    void OnSceneBegin() override;
    void OnSceneEnd() override;
    void OnWorldStepBegin(const game::UpdateContext& context) override;
    void OnWorldStepEnd(const game::UpdateContext& context) override;
    void OnPhysicsStepBegin(const game::UpdateContext& context) override;
    void OnObjectsRemoved() override;
    void OnPauseChanged(bool paused) override;
    // Physics callbacks.
    void OnPhysicsStarted() override;
    void OnPhysicsStopping() override;

protected:
    void Update(const FrameInfo& frame) override;
    void OnLoopEnd() override;
    // Whether the frame's draws and dispatches reach the GPU (asked at the
    // start of each frame's update). An embedder that reads the picture of
    // some frames only, drawn in software, leaves the others' out; all else
    // the frame does is the same.
    virtual bool DrawsFrame() const { return true; }

private:
    struct StartupStep;
    struct ShutdownStep;
    static const StartupStep kStartup[];
    static const ShutdownStep kShutdown[];

    bool FillDisplayDefaultsStep();
    bool ApplyCommandLineStep();
    bool LoadStoredSettingsStep();
    bool CreateWindowStep();
    bool CreateDeviceStep();
    bool ApplyStoredSettingsStep();
    bool SetSunDirectionStep();
    bool CreateFileSystemStep();
    bool CreateResourceManagerStep();
    bool CreateControllerManagerStep();
    bool CreateCollisionFilterStep();
    void DeleteCollisionFilterStep();
    bool RegisterCallbacksStep();
    bool SetClearColorStep();
    bool SetUpModelLibraryStep();
    void ReleaseModelArchivesStep();
    bool LoadStartupTextsStep();
    bool CreateDepthTargetStep();
    bool CreateCompositionSamplerStep();
    bool FinishStartupStep();
    bool StartGameFlowStep();
    void ReleaseCompositionStep();
    void DeleteResourceManagerStep();
    void DeleteControllerManagerStep();
    void StopRenderingStep();
    void TearDownFrameworkStep();

    void Fail(const char* what);
    void StopVibration();
    void SetViewport();
    // The scene views' colour targets drawn onto the back buffer at their
    // screen rectangles (the clear colour where no view draws).
    void ComposeViews();
    // With no view active, the picture the last scene left when a screen
    // wants it behind it (game::WantLastPicture); dropped once nobody has
    // wanted it for a moment.
    void DrawLastPicture(game::System* scene);
    // Re-makes the depth target when the back buffer's size or sample count
    // changed since the last check.
    void CheckDepthTarget();
    bool MakeDepthTarget();

    // The text language of the game data until the game data exists: the
    // language the start-up texts were loaded in, switched by a finished
    // language change. Main thread.
    class TextLanguage final : public tpk::res::TextLanguageHost {
    public:
        int32_t GetTextLanguage() override { return language; }
        void SetTextLanguage(int32_t value) override;
        int32_t language = 0;
    };

    Options m_options;
    StartupSettings m_settings;
    WindowBridge m_windowBridge;
    bool m_started = false;
    bool m_headless = false;
    bool m_gameDataMissing = false;
    int32_t m_vibrationStopFrames = 0;
    xgl::gs::SamplerState m_compositionSampler;
    // Frames the last scene's picture has been kept without a screen
    // wanting it.
    static constexpr int32_t kLastPictureIdleFrames = 30;
    int32_t m_lastPictureIdle = 0;
    xgl::gs::Texture m_depthTarget;
    uint32_t m_lastSampleCount = 0;  // 0: not checked yet
    uint64_t m_droppedDrawsAtStart = 0;
    // Set while a frame is not drawn (DrawsFrame), with the count of draws
    // left out before it: those are no close's.
    bool m_undrawnFrame = false;
    uint64_t m_droppedBeforeFrame = 0;
    void ForgetUndrawnFrame();
    TextLanguage m_textLanguage;
};

// Asks the program to close as the window's close button does; the frame
// being drawn is given up (pal::gpu::AbandonDrawing). Safe from a signal
// handler.
void RequestProgramClose();
// SIGINT and SIGTERM ask the program to close (RequestProgramClose); the
// game's entry installs this first thing, and from then on no such signal is
// lost: a close asked for during set-up waits for the first frame, and long
// set-up work (the start-up batch) stops early for it.
void InstallCloseSignalHandlers();
// Takes and clears what RequestProgramClose asked for; the frame loop's close
// step answers it.
bool TakeProgramCloseRequest();
// Whether the program has been asked to close (RequestProgramClose, the
// window's close button, a lost display) or is closing. Long work on the main
// thread (a batch file, a console command that makes many objects) stops
// early when it is, so that a close is answered while it runs. Any thread.
bool IsProgramCloseRequested();
// Whether the program ends for certain: a close signal not yet answered, or
// a confirmed quit (a window close still waiting for the exit question is
// not). A script running then is cut off. Any thread.
bool IsProgramEnding();

}  // namespace xgs
