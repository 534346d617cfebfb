#pragma once
// The program on its sample data with a batch named on the command line, as
// the game's entry starts it (physics, occlusion, the first scene, the map
// manager and the developer tools plugged in; a test may plug in more), headless on the
// offscreen OpenGL backend, run from a temporary data folder. Skipped where
// EGL cannot start an OpenGL 4.5 core context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "animation_physics/animation/AudioSoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsServicesImpl.h"
#include "audio_media/sound/AudioStartup.h"
#include "audio_media/sound/AudioSystem.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StartScene.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "base/math/Random.h"
#include "framework/debug/DebugSystem.h"
#include "devtools/console/DevToolsStartup.h"
#include "framework/app/Application.h"
#include "framework/app/GlobalRandom.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/scene/System.h"
#include "framework/window/WindowThread.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "script/mission/MissionMgr.h"
#include "graphics/device/TextureResourceKind.h"
#include "map/loading/MapMgr.h"
#include "map/loading/MapStartup.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/pad/Pad.h"
#include "platform/soundkit/SoundKit.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/platform/window/WindowEventRig.h"
#include "tests/framework/app/ProbedApplication.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"
#include "ui/framework/SystemCore.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"

namespace programgl {

template <typename T>
std::vector<T*> LiveOf(xgs::game::System& scene) {
    std::vector<T*> out;
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
    return out;
}

// The one live object of type T, or null (a failure recorded) when the
// scene holds none or several.
template <typename T>
T* OnlyOne(xgs::game::System& scene) {
    const std::vector<T*> all = LiveOf<T>(scene);
    EXPECT_EQ(all.size(), 1u);
    return all.size() == 1 ? all[0] : nullptr;
}

// An open UI object of type T (the first in the live list), or null.
template <typename T>
T* LiveUi() {
    xgs::ui::System* ui = xgs::ui::System::GetInstance();
    if (!ui) return nullptr;
    for (const xgs::ui::ObjectHandle& object : ui->LiveObjects())
        if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
    return nullptr;
}

// `share` of the read-back frame's pixels: a count that means the same
// whatever the view's size.
inline int FrameShare(const testsupport::ProbedApplication& app, double share) {
    return static_cast<int>(share * static_cast<double>(app.width) * static_cast<double>(app.height));
}

// Keeps the last read-back frame as a PPM file where the variable names one.
inline void WritePicture(const char* variable, const testsupport::ProbedApplication& app) {
    const char* path = std::getenv(variable);
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fprintf(f, "P6\n%u %u\n255\n", app.width, app.height);
        for (size_t i = 0; i < app.back.size(); i += 4) std::fwrite(&app.back[i], 1, 3, f);
        std::fclose(f);
    }
}

class ProgramGlTest : public ::testing::Test {
protected:
    // The game's layers a test plugs in as the program's entry does (Layers()).
    enum Layer : unsigned {
        kGameObjects = 1,     // the game objects with the factory table
        kSoldiers = 2,        // the game data (`player` makes a Vuduvi with the
                              // loadout of the sample tables) and the bullets
        kEffects = 4,         // the effect toolbox
        kPad = 8,             // a scripted pad as player 0 (m_pads)
        kCapturedSound = 16,  // sound into a capture sink, mixed only as the test mixes it
        kSoundPresets = 32,   // the sound presets the animations' events play
    };
    static constexpr unsigned kPlayerGame = kGameObjects | kSoldiers | kEffects;

    // The batch file named on the command line; null runs the game flow.
    virtual const char* Batch() const = 0;
    virtual unsigned Layers() const { return 0; }
    // Further layers the test plugs in after the chosen ones, and takes out
    // before them.
    virtual void InstallLayers() {}
    virtual void UninstallLayers() {}

    void SetUp() override {
        if (!pal::gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        // Each test is a fresh start of the program: what an earlier program
        // of this process left in process-wide state must not carry over.
        // The input scheme (start-up picks the keyboard scheme when no
        // pad is connected: a pad-driven test after a padless one read no
        // stick) and the global random seed (stepped every frame; the seeds
        // drawn from it decide a ragdoll's fall).
        xgs::controller::UsePadScheme = 1;
        xgs::controller::SwapPads = 0;
        xgs::GlobalRandomSeed() = tpk::mt::kRandomDefaultSeed;
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{"", "", "english"}));
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        xgs::havok::InstallPhysicsServices();
        xgs::umbra::Install();
        xgs::umbra::InstallStartScene();
        InstallGameLayers();
        map::InstallMapManager();
        InstallLayers();
        const char* argv[] = {"vexara", "-batch", Batch()};
        devtools::Install(Batch() ? 3 : 1, argv);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        m_app.reset();
        m_backend.reset();
        devtools::Uninstall();
        UninstallLayers();
        map::UninstallMapManager();
        UninstallGameLayers();
        xgs::Application::SetGameFlowStart(nullptr);
        xgs::umbra::Uninstall();
        xgs::havok::UninstallPhysicsServices();
        xgl::gs::TextureResourceHolder::Uninstall();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        pal::store::Shutdown();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }
    // The headless window's size (16:9, as the program's 720p): what is
    // drawn in software costs in proportion to its pixels, so a test asks
    // for no more than its reads need. Checks of the frame scale with it
    // (FrameShare, ProjectToFrame), never fixed 720p places or counts.
    struct ViewSize {
        uint32_t width, height;
    };
    virtual ViewSize View() const { return {320, 180}; }

    // The headless window on the backend, with the batch: the command line
    // of a windowed 720p start, the window at View()'s size.
    xgs::Application::Options Options() {
        xgs::Application::Options options;
        options.clock = &m_clock;
        options.headless = true;
        options.commandLine = u"-windowed -screen_mode 720p";
        options.headlessWidth = View().width;
        options.headlessHeight = View().height;
        if (Batch())
            options.commandLine +=
                u" -batch " + std::u16string(Batch(), Batch() + std::char_traits<char>::length(Batch()));
        return options;
    }

    // Starts the program (m_app) headless on the GPU backend named ("null",
    // "gl-offscreen"); its scene, or null (a failure recorded) when it did
    // not start. The program ends before the rig's tear-down.
    xgs::game::System* StartProgram(const char* gpu) {
        m_backend.emplace("VEXARA_GPU", gpu);
        m_app = std::make_unique<testsupport::ProbedApplication>(Options());
        return StartedScene(*m_app);
    }

    // Where the user's files (saves, settings) of a test's programs go: the
    // place the process already names, or a fresh folder of the test's own.
    enum UserRoot { kSharedUserRoot, kOwnUserRoot };

    // The surroundings of a test's programs on the null GPU backend: the
    // backend named and, with kOwnUserRoot, the user's files below a fresh
    // folder (removed at the end), both in the environment before any
    // program of the test starts and put back when the object goes. A test
    // that restarts the program holds one across its starts. Main thread of
    // the test.
    struct HeadlessEnv {
        explicit HeadlessEnv(UserRoot root = kSharedUserRoot)
            : user(root == kOwnUserRoot ? std::make_unique<testsupport::TempDir>() : nullptr),
              userRoot(user ? std::make_unique<testsupport::ScopedEnv>("VEXARA_USER_ROOT", user->Path().c_str())
                            : nullptr) {}
        testsupport::ScopedEnv backend{"VEXARA_GPU", "null"};
        std::unique_ptr<testsupport::TempDir> user;  // null with kSharedUserRoot
        std::unique_ptr<testsupport::ScopedEnv> userRoot;
    };

    // One headless program run in those surroundings: its trace captured
    // from before the start, the program started with `options` (set after
    // the environment, as the program reads it while it starts) and its
    // scene, null with a failure recorded when it did not start (a test
    // goes on only past ASSERT_TRUE(run.Started())). The program ends
    // before the environment is put back. Main thread of the test.
    struct HeadlessRun : HeadlessEnv {
        explicit HeadlessRun(const xgs::Application::Options& options, UserRoot root = kSharedUserRoot)
            : HeadlessEnv(root), app(options), scene(StartedScene(app)) {}
        bool Started() const { return scene != nullptr; }
        testsupport::TraceCapture trace;
        testsupport::ProbedApplication app;
        xgs::game::System* const scene;
    };

    // The scene of a program just made; null, a failure recorded, when the
    // program did not start.
    static xgs::game::System* StartedScene(const testsupport::ProbedApplication& app) {
        EXPECT_TRUE(app.IsStarted()) << "the program starts";
        xgs::game::System* scene = app.IsStarted() ? xgs::game::System::GetInstance() : nullptr;
        EXPECT_NE(scene, nullptr) << "the started program has its scene";
        return scene;
    }

    // A console line typed into the running program, as a person types it.
    static bool Type(const char16_t* line) { return xgs::debug::System::GetInstance()->ExecuteLine(line); }

    // Runs n frames, the clock moving `ticks` fixed steps before each (a
    // frame simulates at most three).
    void Frames(testsupport::ProbedApplication& app, int n, int ticks = 2) {
        for (int i = 0; i < n; ++i) {
            m_clock.now += ticks * testsupport::FakeFrameClock::kTick;
            app.RunFrame();
        }
    }

    // Frames before a picture is read: n frames as Frames runs them, only the
    // last kDrawnBeforeRead of them drawn (those before stay undrawn: the
    // scene steps as in a drawn frame).
    static constexpr int kDrawnBeforeRead = deferredtest::kDrawnBeforeRead;
    void FramesBeforeRead(testsupport::ProbedApplication& app, int n, int ticks = 2) {
        const int drawn = n < kDrawnBeforeRead ? n : kDrawnBeforeRead;
        app.draw = false;
        Frames(app, n - drawn, ticks);
        app.draw = true;
        Frames(app, drawn, ticks);
    }

    // Runs frames (each `ticks` steps) until `done` answers true. Work on
    // other threads (saves, the store, loads) does not keep pace with frames
    // on a loaded machine: past `limit` frames it goes on, a frame every few
    // milliseconds, for up to 30 s of wall time before it answers false.
    template <class Done>
    bool FramesUntil(testsupport::ProbedApplication& app, Done done, int limit, int ticks = 1) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;; ++i) {
            if (done()) return true;
            if (i >= limit) {
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            Frames(app, 1, ticks);
        }
    }

    // Walks the front end and the headquarters with the scripted pad (kPad)
    // as a player in a hurry, a button tapped every fourth frame, one step a
    // frame, until the game flow runs a mission: Start on the title's
    // press-start line, then decide (A) on the mode select (the highlighted
    // mode, one player), Start, the highlighted mission and the highlighted
    // difficulty; a save-slot list on the way is closed as a chosen slot
    // closes it. False, a failure recorded, past `limit`.
    // The local store on a port of the system's choosing (it names the port
    // in a platform trace line), asking only the hosts given ("" none).
    static void StartLocalStore(const std::string& hosts) {
        pal::store::Shutdown();
        pal::store::Settings settings{"1", "", "english"};
        settings.port = "0";
        settings.hosts = hosts;
        ASSERT_TRUE(pal::store::Startup(settings));
    }
    template <typename T>
    static T* LiveScreen() {
        return LiveUi<T>();
    }
    static UiSlotSelect_Main* LiveSlotList() { return LiveScreen<UiSlotSelect_Main>(); }
    // The slot list closed with the result of a chosen slot (0).
    static bool CloseSlotList() {
        if (!LiveSlotList()) return false;
        ui::CloseScreensWithResult(0);
        return true;
    }
    // The scripted pad's right trigger (fire) held, or let go; nothing else
    // held.
    void HoldTrigger(bool fire) {
        pal::pad::State state{};
        state.rightTrigger = fire ? 255 : 0;
        m_pads.Set(0, state);
    }
    // A throw or a shot as a player makes it: the trigger held for `hold`
    // frames, then let go, a frame (3 steps) at a time until `done` answers
    // true or `limit` frames have passed; the trigger let go at the end.
    template <class Done>
    bool FireUntil(testsupport::ProbedApplication& app, Done done, int hold = 30, int limit = 120) {
        bool reached = false;
        for (int frame = 0; frame < limit && !reached; ++frame) {
            HoldTrigger(frame < hold);
            Frames(app, 1, 3);
            reached = done();
        }
        HoldTrigger(false);
        return reached;
    }
    // The scripted pad (kPad; another connected one by its number) pressed
    // for one frame, then `after` frames with nothing held.
    void TapPad(testsupport::ProbedApplication& app, uint16_t buttons, int after = 12, int32_t pad = 0) {
        pal::pad::State state;
        state.packet = ++m_hqPacket;
        state.buttons = buttons;
        m_pads.Set(pad, state);
        Frames(app, 1, 1);
        m_pads.Set(pad, pal::pad::State{++m_hqPacket});
        Frames(app, after, 1);
    }
    // A key tapped as a person taps it (down and up in one round of the
    // window): frames until the menu input holds it, then, before any
    // further frame, the window's fresh snapshot shows it up again, so the
    // key is held for the one frame the menu reads it; `after` frames more.
    // `binding` names the key in the input ("KeyReturn").
    void TapKey(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding, int after = 12) {
        windowrig::InjectWindowEvent(pal::window::EventType::kKeyDown, vk);
        windowrig::InjectWindowEvent(pal::window::EventType::kKeyUp, vk);
        const xgs::UiInput& input = xgs::ControllerManager::GetInstance()->GetUiInput();
        ASSERT_TRUE(FramesUntil(app, [&] {
            const xgs::controller::InputBinding* key = xgs::UiInput::FindBinding(input.mergedSet, binding);
            return key && key->held;
        }, 60));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        xgs::platform::WindowState& window = xgs::platform::GetWindowState();
        for (bool up = false; !up && std::chrono::steady_clock::now() < deadline;) {
            {
                std::lock_guard<pal::os::CriticalSection> guard(window.keyboardLock);
                up = window.keyboardFresh && (window.keyboard[vk] & 0x80) == 0;
            }
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Frames(app, after, 1);
    }
    // From the title to the headquarters menu as a player gets there: Start
    // on the title, A on the mode select and on one player; the save-slot
    // list on the way is closed as a chosen slot would close it, or its
    // first row chosen with A. Ends with the menu open and the pad released.
    bool ToTheHeadquartersMenu(testsupport::ProbedApplication& app, bool chooseFirstSlot = false, int limit = 600) {
        return ToTheHeadquartersMenuBy(app, [&](bool title) { TapPad(app, title ? pal::pad::kStart : pal::pad::kA, 2); },
                                       chooseFirstSlot, limit);
    }
    // The same passage with the player's own presses: `press(true)` on the
    // title, `press(false)` to decide (a keyboard player's Return).
    template <class Press>
    bool ToTheHeadquartersMenuBy(testsupport::ProbedApplication& app, Press press, bool chooseFirstSlot = false,
                                 int limit = 600) {
        const bool open = FramesUntil(app, [&] {
            if (LiveSlotList()) {
                if (chooseFirstSlot) press(false);
                else CloseSlotList();
            } else if (LiveScreen<UiTitle_Text>()) {
                press(true);
            } else if (LiveScreen<UiModeSelect_Main>() || LiveScreen<UiModeSelect_PlayerNum>()) {
                press(false);
            }
            return LiveScreen<UiHQ_Main>() != nullptr;
        }, limit, 1);
        m_pads.Set(0, pal::pad::State{++m_hqPacket});
        Frames(app, 12, 1);
        EXPECT_TRUE(open) << "the headquarters menu opens";
        return open;
    }
    bool ThroughTheHeadquarters(testsupport::ProbedApplication& app, int limit = 600) {
        int frame = 0;
        const bool runs = FramesUntil(app, [&] {
            const MissionMgr* missions = MissionMgr::GetInstance();
            if (missions && missions->GetMission()) return true;
            // The save-slot list after the title (its own tests choose slots).
            if (CloseSlotList()) return false;
            const uint16_t button = LiveScreen<UiTitle_Text>() ? pal::pad::kStart : pal::pad::kA;
            pal::pad::State state;
            state.packet = ++m_hqPacket;
            state.buttons = frame++ % 4 == 0 ? button : 0;
            m_pads.Set(0, state);
            return false;
        }, limit, 1);
        pal::pad::State released;
        released.packet = ++m_hqPacket;
        m_pads.Set(0, released);
        EXPECT_TRUE(runs) << "a mission chosen at the headquarters runs";
        return runs;
    }
    // From the headquarters' Start on: S01 played and cleared (its ants
    // killed, the sequence skipped with Start, the result closed with A)
    // until the game flow has saved (the trace's "MainScript: saved"). False,
    // a failure recorded, when the save never comes. A is tapped only while
    // the result screen is open: the headquarters opens in the frame the
    // save ends, which a worker decides, and takes a press in that frame as
    // the player's decide on Start.
    template <class Trace>
    bool ClearS01ToTheSave(testsupport::ProbedApplication& app, Trace& trace, int limit = 3000) {
        if (!ThroughTheHeadquarters(app)) return false;
        xgs::game::System* scene = xgs::game::System::GetInstance();
        int frame = 0;
        const bool saved = FramesUntil(app, [&] {
            for (GiantAnt* ant : LiveOf<GiantAnt>(*scene)) ant->Kill();
            const MissionMgr* missions = MissionMgr::GetInstance();
            const MissionScript* mission = missions ? missions->GetMission() : nullptr;
            const bool sequence = mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
            const bool result = LiveScreen<UiMissionResult_Main>() != nullptr;
            pal::pad::State state;
            state.packet = ++m_hqPacket;
            if (frame++ % 6 == 0) state.buttons = sequence ? pal::pad::kStart : result ? pal::pad::kA : 0;
            m_pads.Set(0, state);
            return trace.Contains("MainScript: saved");
        }, limit, 3);
        m_pads.Set(0, pal::pad::State{++m_hqPacket});
        EXPECT_TRUE(saved) << "S01 cleared and saved";
        return saved;
    }
    // The loaded map's object of that key (empty, with a failure recorded,
    // when no map is loaded).
    static tpk::ut::SmartPtr<xgs::game::SceneObject> MapObjectByKey(const uint32_t (&key)[4]) {
        map::MapMgr* manager = map::MapMgr::GetInstance();
        EXPECT_TRUE(manager && manager->placement) << "a map is loaded";
        if (!manager || !manager->placement) return {};
        return manager->FindObjectByKey(key[0], key[1], key[2], key[3]).Lock();
    }

    testsupport::TempDir m_dir;
    testsupport::FakeFrameClock m_clock;
    std::string m_previousFolder;
    pal::pad::FakePads m_pads;
    std::optional<testsupport::ScopedEnv> m_backend;
    std::unique_ptr<testsupport::ProbedApplication> m_app;
    uint32_t m_hqPacket = 1000;

private:
    void InstallGameLayers() {
        const unsigned layers = Layers();
        if (layers & kPad) {
            m_oldPads = pal::pad::SetBackend(&m_pads);
            m_pads.Connect(0, true);
        }
        if (layers & kCapturedSound) {
            audio::System::OverrideKitOutput(pal::soundkit::kThreadModelUser, pal::soundkit::Sink::Capture);
            audio::InstallApplicationHooks();
        }
        if (layers & kGameObjects) InstallGameObjects();
        if (layers & kSoldiers) {
            InstallGameData();
            InstallBulletSystem();
        }
        if (layers & kEffects) InstallEffectGenUtil();
        if (layers & kSoundPresets) xgl::anm::AudioSoundPresetPlayer::Install();
    }
    void UninstallGameLayers() {
        const unsigned layers = Layers();
        if (layers & kSoundPresets) xgl::anm::AudioSoundPresetPlayer::Uninstall();
        if (layers & kEffects) xgs::Application::SetManagerHooks("EffectGenUtil", {});
        if (layers & kSoldiers) UninstallBulletSystem();
        if (layers & kGameObjects) UninstallGameObjects();
        if (layers & kSoldiers) UninstallGameData();
        if (layers & kCapturedSound) {
            audio::RemoveApplicationHooks();
            audio::System::ClearKitOutputOverride();
        }
        if (layers & kPad) pal::pad::SetBackend(m_oldPads);
    }

    pal::pad::Backend* m_oldPads = nullptr;
};

}  // namespace programgl
