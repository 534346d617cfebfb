/*
 * Starts the application without a display, drives it frame by frame or through its own loop, and
 * compares what it did with exact expected lists and counts. The fixture supplies the options from
 * Headless(), a journal of managers made and deleted, and a clock that the test controls. Tests
 * that check the shutdown hold the application in an inner block, so its destructor has run before
 * the last expectations. Hooks and phase steps are set on the Application class, not on an object,
 * so they go in before construction and are cleared again at the end. The last two tests go
 * through RunProgram instead and check its exit codes and that the store is stopped again.
 */
#include "framework/app/Application.h"
#include "framework/debug/DebugSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/fs/FileSystem.h"
#include "base/math/Random.h"
#include "base/resource/ResourceManager.h"
#include "framework/app/ManagerJournal.h"
#include "framework/app/ProgramEntry.h"
#include "framework/app/SigninManager.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/ControllerSystem.h"
#include "framework/window/WindowThread.h"
#include "graphics/device/Device.h"
#include "platform/gpu/NullGpu.h"
#include "platform/pad/Pad.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/framework/app/HeadlessAppFixture.h"
#include "tests/support/TestSupport.h"

namespace application_test {

using testsupport::FakeFrameClock;

using testsupport::ScopedEnv;

using ApplicationTest = testsupport::HeadlessAppFixture;

// The managers that exist today, in the start-up order; each later subsystem
// slots its own in between at its place.
const std::vector<std::string> kCreated = {"WindowThread",      "Device",          "DeferredRenderSystem",
                                           "StreamResourceManager", "DrawUtility", "DebugSystem",
                                           "SceneSystem",       "ControllerSystem", "SigninManager",
                                           "FileSystem",        "ResourceManager", "ControllerManager"};
// The file system outlives the application; the entry point deletes it.
const std::vector<std::string> kDeleted = {"ResourceManager", "ControllerManager",    "SigninManager",
                                           "ControllerSystem", "SceneSystem",         "DebugSystem",
                                           "DrawUtility",      "StreamResourceManager", "DeferredRenderSystem",
                                           "Device",           "WindowThread"};

TEST_F(ApplicationTest, ManagersAreCreatedInOrderAndDeletedInReverse) {
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        EXPECT_TRUE(app.IsHeadless());
        EXPECT_EQ(app.GetSettings().width, 1280u);
        EXPECT_EQ(app.GetSettings().fullscreen, 0);
        // The whole list is compared, so a manager added to or taken out of start-up fails here
        // until kCreated is changed too.
        EXPECT_EQ(journal.created, kCreated);
        EXPECT_TRUE(journal.deleted.empty());
        EXPECT_TRUE(xgl::gs::Device::Get().IsCreated());
        EXPECT_NE(xgs::ControllerManager::GetInstance(), nullptr);
        EXPECT_NE(xgs::user::SigninManager::GetInstance(), nullptr);
    }
    // The deletion order is not an exact mirror: ResourceManager goes before ControllerManager
    // although it was also made before it. FileSystem is absent, so twelve creations stand against
    // eleven deletions.
    EXPECT_EQ(journal.deleted, kDeleted);
    EXPECT_FALSE(xgl::gs::Device::Get().IsCreated());
    EXPECT_EQ(xgs::platform::WindowThread::GetInstance(), nullptr);
    EXPECT_EQ(xgs::controller::System::GetInstance(), nullptr);
    EXPECT_TRUE(xgs::IsShutdown());
}

// A layer above the framework puts its managers into the start-up order by
// row name: each is made at its row and deleted at its shutdown row, and one
// that cannot be made stops start-up there.
struct RegisteredManagers {
    // Static because the hooks are plain functions without an object. The value outlives the test,
    // so whoever sets it must put it back to false.
    static inline bool failNext = false;
    static bool Create() {
        // Returns before anything is noted, so a failed creation leaves no entry in the journal.
        if (failNext) return false;
        // The flag tells the journal which list gets the name: true for created, false for
        // deleted.
        xgs::NoteManager(true, "TeamManager");
        return true;
    }
    static void Destroy() { xgs::NoteManager(false, "TeamManager"); }
};

TEST_F(ApplicationTest, RegisteredManagersTakeTheirRowsPlaceAndAFailureStopsStartUp) {
    testsupport::TraceCapture trace;
    // An unknown row name is refused with false and a trace line, so a misspelt name shows up when
    // the hooks are set and not as a manager that silently never starts.
    EXPECT_FALSE(xgs::Application::SetManagerHooks("NoSuchManager", {&RegisteredManagers::Create}));
    EXPECT_TRUE(trace.Contains("no manager row \"NoSuchManager\""));
    // A row that has a step function of its own is not a manager's place.
    EXPECT_FALSE(xgs::Application::SetManagerHooks("command line", {&RegisteredManagers::Create}));
    ASSERT_TRUE(xgs::Application::SetManagerHooks("TeamManager",
                                                  {&RegisteredManagers::Create, &RegisteredManagers::Destroy}));
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        std::vector<std::string> created = kCreated;
        created.push_back("TeamManager");  // after the ControllerManager row
        EXPECT_EQ(journal.created, created);
    }
    // An assertion and not an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(journal.deleted.empty());
    // Deleted before the resource manager, as its shutdown row stands.
    EXPECT_EQ(journal.deleted.front(), "TeamManager");
    // The same journal serves both applications in this test. Without clearing it, the second
    // comparison would still see the first run's names.
    journal.created.clear();
    journal.deleted.clear();
    RegisteredManagers::failNext = true;
    {
        xgs::Application app(Headless());
        EXPECT_FALSE(app.IsStarted());
        EXPECT_TRUE(trace.Contains("TeamManager could not be created"));
        // The rows before TeamManager have all been made by the time it fails, so the list is the
        // full kCreated with nothing after it.
        EXPECT_EQ(journal.created, kCreated);
    }
    RegisteredManagers::failNext = false;
    // Empty hooks free the row again; otherwise the next application in this process would make a
    // TeamManager and break the other order checks.
    EXPECT_TRUE(xgs::Application::SetManagerHooks("TeamManager", {}));
}

// Passed to the application as a bare pointer, so it has to stay alive for as long as frames are
// run.
struct FrameDriver {
    xgs::Application* app;
    uint64_t frames = 0;
    static void PreFrame(void* self) {
        auto* d = static_cast<FrameDriver*>(self);
        // The user closes the window while frame 300 is being made.
        if (++d->frames == 300) {
            pal::window::Event close;
            close.type = pal::window::EventType::kClose;
            pal::window::InjectEvent(close);
        }
    }
};

// Counts the fixed steps the scene runs.
struct StepCounter : xgs::game::System::Callback {
    int64_t steps = 0;
    void OnWorldStepBegin(const xgs::game::UpdateContext&) override { ++steps; }
};

TEST_F(ApplicationTest, HeadlessRunOfThreeHundredFramesEndsOnACloseRequest) {
    // Read before the application starts, because the frames advance the global seed and the check
    // at the end replays them from this value.
    const uint64_t seed = xgs::GlobalRandomSeed();
    uint64_t frames = 0;
    StepCounter steps;
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        FrameDriver driver{&app};
        app.AddPreFrameCallback(&FrameDriver::PreFrame, &driver);
        xgs::game::System::GetInstance()->AddCallback(&steps);
        EXPECT_EQ(app.Run(), 0);
        frames = app.GetFrameCount();
        EXPECT_EQ(driver.frames, frames);
        // How soon the loop notices the close is left open, so the exact count is not fixed. The
        // checks that follow are worked out from the measured count.
        EXPECT_GE(frames, 300u);
        EXPECT_TRUE(xgs::IsQuitRequested());
        EXPECT_TRUE(xgs::IsShutdown());
        // 60 frames a second on the injected clock, one tick each after the
        // first frame.
        EXPECT_NEAR(static_cast<double>(clock.now) / FakeFrameClock::kFrequency, (frames - 1) / 60.0, 0.01);
        // The first frame has no time behind it and runs no fixed step: 300 frames give 299 steps.
        EXPECT_EQ(steps.steps, static_cast<int64_t>(frames) - 1);
        EXPECT_EQ(app.GetLastSyncInterval(), 1u);
        xgs::game::System::GetInstance()->RemoveCallback(&steps);
    }
    EXPECT_EQ(journal.deleted, kDeleted);
    uint64_t expected = seed;
    // The random seed moves once per frame, the first included, so 300 frames mean 300 random
    // steps against 299 world steps. RandomStep changes its argument in place.
    for (uint64_t i = 0; i < frames; ++i) tpk::mt::RandomStep(expected);
    EXPECT_EQ(xgs::GlobalRandomSeed(), expected);
}

TEST_F(ApplicationTest, StoreCallbacksRunOnTheMainThreadInTheUpdate) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    static int delivered = 0;
    // The initialiser of a static runs once per process, so the count is set again here in case
    // the test is repeated. It is static so that the lambda can reach it without a capture.
    delivered = 0;
    const uint32_t reg = pal::store::RegisterCallback(
        7, [](void*, int32_t, const void*, uint32_t) { ++delivered; }, nullptr);
    pal::store::PostCallback(7, nullptr, 0);
    // Still zero right after the post: posting merely queues the callback, and the frame delivers
    // it.
    EXPECT_EQ(delivered, 0);
    app.RunFrame();
    EXPECT_EQ(delivered, 1);
    pal::store::UnregisterCallback(reg);
}

// The managers' frame work in the update's order: the game data, the
// store's callbacks, the online facade (step 5), the drop items, talk.
TEST_F(ApplicationTest, ManagersFrameWorkRunsAtItsStepsOfTheUpdate) {
    static std::vector<std::string> order;
    order.clear();
    struct Row {
        const char* name;
        // A plain function pointer, which is why the lambdas below capture nothing and write to
        // the static list.
        void (*frame)();
    };
    const Row rows[] = {
        {"GameDataMgr", [] { order.push_back("GameDataMgr"); }},
        {"net::Network", [] { order.push_back("net::Network"); }},
        {"DropItemManager", [] { order.push_back("DropItemManager"); }},
        {"TalkManager", [] { order.push_back("TalkManager"); }},
    };
    for (const Row& row : rows) {
        xgs::Application::ManagerHooks hooks;
        // Only the frame function is filled in. Start-up still succeeds, so a row may have frame
        // work without a create or destroy function.
        hooks.frameUpdate = row.frame;
        ASSERT_TRUE(xgs::Application::SetManagerHooks(row.name, hooks));
    }
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        const uint32_t reg = pal::store::RegisterCallback(
            9, [](void*, int32_t, const void*, uint32_t) { order.push_back("store"); }, nullptr);
        // Posted before the frame so that the delivery falls inside the update and its place among
        // the managers can be seen.
        pal::store::PostCallback(9, nullptr, 0);
        app.RunFrame();
        pal::store::UnregisterCallback(reg);
    }
    for (const Row& row : rows) xgs::Application::SetManagerHooks(row.name, {});
    EXPECT_EQ(order, (std::vector<std::string>{"GameDataMgr", "store", "net::Network", "DropItemManager", "TalkManager"}));
}

TEST_F(ApplicationTest, PauseChangeStopsPadVibrationForEightFrames) {
    pal::pad::FakePads pads;
    pads.Connect(0, true);
    // The fake pads are a local object, so the earlier backend is kept and put back once the
    // application in the inner block is gone.
    pal::pad::Backend* previous = pal::pad::SetBackend(&pads);
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        xgs::ControllerManager::PlayerInput* player = xgs::ControllerManager::GetInstance()->GetPlayerInput(0);
        ASSERT_NE(player->lowMotor.channel, nullptr);
        // Starts the countdown directly, without really pausing the scene.
        app.OnPauseChanged(true);
        for (int frame = 0; frame < 10; ++frame) {
            // A game object keeps asking for full vibration every frame.
            player->lowMotor.channel->value = 1.0f;
            player->highMotor.channel->value = 1.0f;
            // Cleared before the frame so that back() below belongs to this frame. Something must
            // be sent even while vibration is stopped, namely zeros.
            pads.ClearVibrations();
            app.RunFrame();
            ASSERT_FALSE(pads.Vibrations().empty());
            // Frames 0 to 7 are the eight silent ones, though the channels ask for 1.0. From frame
            // 8 the request passes through, and 1.0 becomes 65535, the largest 16-bit value.
            const uint16_t expected = frame < 8 ? 0 : 65535;
            EXPECT_EQ(pads.Vibrations().back().left, expected) << "frame " << frame;
            EXPECT_EQ(pads.Vibrations().back().right, expected) << "frame " << frame;
        }
        // Ten frames have run against a count of eight, so this also shows that the countdown
        // rests at zero and does not go below it.
        EXPECT_EQ(app.GetVibrationStopFrames(), 0);
    }
    pal::pad::SetBackend(previous);
}

// The frame's viewport follows the window: its letterboxed 16:9 rectangle
// while keep-16:9 is on, the whole client area otherwise.
TEST_F(ApplicationTest, FrameViewportIsTheLetterboxOnlyWhileKeep16By9IsOn) {
    const pal::gpu::null::ScopedCallLog logging;
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    ASSERT_NE(null, nullptr);
    struct Case {
        const char* name;
        bool keep16x9;
        const char* viewport;
    };
    // For a 1280 by 1024 window, 16:9 at full width is 1280 * 9 / 16 = 720 high. The 304 rows left
    // over are split in half, which puts the top edge at 152.
    const Case kCases[] = {
        {"kept 16:9", true, "RSSetViewports(1,0,152,1280,720)"},
        {"whole window", false, "RSSetViewports(1,0,0,1280,1024)"},
    };
    xgs::platform::WindowState& s = xgs::platform::GetWindowState();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            // The fields change together under the window lock, and the block releases it before
            // the frame runs.
            std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
            s.width = 1280;
            s.height = 1024;
            // The letterbox is worked out in both cases, so the keep16x9 flag alone decides which
            // viewport comes out.
            s.displayRect = xgs::platform::ComputeDisplayRect(1280, 1024);
            s.keep16x9 = c.keep16x9;
        }
        null->ClearCallLog();
        app.RunFrame();
        // The log is read after the device has gone idle, so that work still under way for this
        // frame is not missed.
        xgl::gs::Device::Get().WaitIdle();
        std::vector<std::string> viewports;
        // rfind with position 0 can match only at the start of the line, so it serves as a "starts
        // with" test.
        for (const std::string& line : null->CallLog())
            if (line.rfind("RSSetViewports", 0) == 0) viewports.push_back(line);
        // The renderer sets its targets' own viewports while it draws the
        // views; the frame's viewport for the overlays and the UI comes last.
        ASSERT_FALSE(viewports.empty());
        EXPECT_EQ(viewports.back(), c.viewport);
    }
}

// Scene objects that pause the game as the last scene ends leave a pause
// behind; the next scene starts unpaused, and the change is reported.
TEST_F(ApplicationTest, APauseLeftByTheLastSceneEndsWhenTheNextBegins) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    struct LatePauser : xgs::game::System::Callback {
        std::vector<bool> changes;
        void OnSceneEnd() override { xgs::game::System::GetInstance()->SetPauseFlags(1); }
        void OnPauseChanged(bool paused) override { changes.push_back(paused); }
    } pauser;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    scene->AddCallback(&pauser);
    // BeginScene ends the previous scene first, which sets the flags to 1 and reports true. It
    // then clears them for the new scene and reports false.
    scene->BeginScene();
    EXPECT_EQ(scene->GetPauseFlags(), 0u);
    EXPECT_EQ(pauser.changes, (std::vector<bool>{true, false}));
    // The application hears of the scene's pause changes as well. No frame has run since, so the
    // count still stands at its full eight.
    EXPECT_EQ(app.GetVibrationStopFrames(), 8);
    // The pauser is destroyed before the application, being declared after it, so it must be taken
    // off the scene's list first.
    scene->RemoveCallback(&pauser);
}

TEST_F(ApplicationTest, FirstFrameTellsSigninListenersAboutBothUsers) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    static std::vector<std::u16string> names;
    names.clear();
    xgs::user::SigninManager::GetInstance()->AddListener(
        [](xgs::user::SigninUser* u, void*) { names.push_back(u->name); }, nullptr);
    app.RunFrame();
    // The second frame must add nothing: the listener is told once about each user, and two names
    // remain.
    app.RunFrame();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], names[0] + u"-1");
}

TEST_F(ApplicationTest, ConsoleExitEndsTheLoopAfterTheCurrentFrame) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    struct Typist {
        xgs::Application* app;
        static void PreFrame(void* self) {
            // The count is still that of the finished frames when the callback runs. At 4 the
            // fifth frame is starting, and it is completed before the loop ends, hence the 5
            // below.
            if (static_cast<Typist*>(self)->app->GetFrameCount() == 4) {
                xgs::debug::System::GetInstance()->ExecuteLine(u"exit");
            }
        }
    } typist{&app};
    app.AddPreFrameCallback(&Typist::PreFrame, &typist);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.GetFrameCount(), 5u);
    // The console's exit stops the loop without raising the quit request, unlike closing the
    // window.
    EXPECT_FALSE(xgs::IsQuitRequested());
}

TEST_F(ApplicationTest, StartupTextsOfTheStoreLanguageAreLoadedBeforeTheFirstFrame) {
    pal::store::Shutdown();
    // The store is started again with the other language before the application is built, because
    // the texts are chosen during start-up.
    ASSERT_TRUE(pal::store::Startup({"", "", "tchinese"}));
    testsupport::TraceCapture trace;
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    // There is no game data here: each load is tried (and traced) in order.
    const char* const kInOrder[] = {"TEXTTABLE_STEAM_CN.TXT_TPO", "MENURESOURCEGROUP_GLOBAL.TPO", "CHAT_MESSAGE.TPO"};
    size_t next = 0;
    for (const std::string& line : trace.Lines()) {
        // Moves on by one name per match, so other trace lines may stand in between, but a name
        // that comes too early is not counted.
        if (next < 3 && line.find(kInOrder[next]) != std::string::npos) ++next;
    }
    EXPECT_EQ(next, 3u);
    // The constructor must have seen the loads through; none may still be waiting when the first
    // frame starts.
    EXPECT_TRUE(tpk::res::ResourceManager::GetInstance()->IsIdle());
}

// There is no lock around this vector, so it relies on the two steps never running at the same
// time.
std::vector<char> g_parallel;

TEST_F(ApplicationTest, ParallelPhaseRunsBulletsThenAnimationOncePerTick) {
    g_parallel.clear();
    xgs::Application::SetBulletStep([](const xgs::game::UpdateContext&) { g_parallel.push_back('b'); });
    xgs::Application::SetAnimationStep([](const xgs::game::UpdateContext&) { g_parallel.push_back('a'); });
    {
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        xgs::game::System::GetInstance()->BeginScene();
        for (int i = 0; i < 4; ++i) app.RunFrame();  // 0, 1, 1, 1 ticks
    }
    xgs::Application::SetBulletStep(nullptr);
    xgs::Application::SetAnimationStep(nullptr);
    // Three ticks, each a bullet step and then an animation step. The first frame has no tick and
    // leaves no letters.
    EXPECT_EQ(std::string(g_parallel.begin(), g_parallel.end()), "bababa");
}

TEST_F(ApplicationTest, ADisplayThatCannotBeReachedFallsBackToHeadless) {
    // A display is named, but video can only start on a driver without one
    // (as it does when the display does not answer).
    ScopedEnv display("DISPLAY", ":97531");
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    testsupport::TraceCapture trace;
    xgs::Application::Options options = Headless();
    options.headless = false;
    xgs::Application app(options);
    ASSERT_TRUE(app.IsStarted());
    // IsHeadless tells how the application really runs, not what the options asked for.
    EXPECT_TRUE(app.IsHeadless());
    EXPECT_TRUE(trace.Contains("running headless"));
    app.RunFrame();
}

TEST_F(ApplicationTest, AWindowThatCannotBeCreatedEndsStartUpInOrder) {
    // Set before the application is built, since the constructor starts video. Headless options
    // need a window too, so an unknown driver makes start-up fail and there is no further
    // fallback.
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    testsupport::TraceCapture trace;
    {
        xgs::Application app(Headless());
        EXPECT_FALSE(app.IsStarted());
    }
    EXPECT_TRUE(trace.Contains("The window could not be created."));
    // The window comes first in the start-up order, so at this point no manager has been made and
    // there is none to delete.
    EXPECT_TRUE(journal.created.empty());
    EXPECT_TRUE(journal.deleted.empty());
    EXPECT_EQ(xgs::platform::WindowThread::GetInstance(), nullptr);
    EXPECT_FALSE(xgl::gs::Device::Get().IsCreated());
    EXPECT_EQ(xgs::controller::System::GetInstance(), nullptr);
}

// Does without the headless fixture, because RunProgram starts and stops the store and the
// application itself.
class ProgramEntryTest : public ::testing::Test {};

TEST_F(ProgramEntryTest, FailedStoreStartEndsWithAnErrorBeforeAnythingElse) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        const char* message;
    };
    const Case kCases[] = {
        {"user id not a number", "VEXARA_STORE_USER_ID", "abc",
         "The store client could not start: VEXARA_STORE_USER_ID is \"abc\"; it must be a whole number from 1 to "
         "4294967295 (an account number) or an individual store id."},
        {"unknown language", "VEXARA_STORE_LANGUAGE", "klingon",
         "The store client could not start: VEXARA_STORE_LANGUAGE is \"klingon\"; the accepted values are "
         "japanese, english, tchinese."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so a bad value from one case does not carry over into
        // the next.
        ScopedEnv env(c.variable, c.value);
        testsupport::TraceCapture trace;
        const char* argv[] = {"vexara"};
        EXPECT_EQ(xgs::RunProgram(1, argv, xgs::ProgramOptions{true}), xgs::kExitStoreFailed);
        EXPECT_TRUE(trace.Contains(c.message));
        EXPECT_FALSE(pal::store::IsStarted());
        // No window thread exists either: the store is started first, and its failure ends the
        // program there.
        EXPECT_EQ(xgs::platform::WindowThread::GetInstance(), nullptr);
    }
}

TEST_F(ProgramEntryTest, StartUpFailureEndsWithAnErrorAndUndoesTheEntry) {
    // The store's settings are left alone here, so the program gets past the store and fails at
    // the window, which has its own exit code.
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    const char* argv[] = {"vexara", "-windowed"};
    EXPECT_EQ(xgs::RunProgram(2, argv, xgs::ProgramOptions{true}), xgs::kExitStartupFailed);
    // The store had already been started when the window failed, so RunProgram has to shut it down
    // on this path as well.
    EXPECT_FALSE(pal::store::IsStarted());
}

}  // namespace application_test
