#pragma once
// The engine's application base. Its set-up creates the framework-level
// singletons once the GPU device exists; Run is the frame loop on the main
// thread: wait for the frame timer, run the pre-frame callbacks, count the
// 1/60 s ticks (at most 3 a frame, none on the first frame or after a tick
// reset), tell the sign-in listeners, update the controllers, call the
// concrete application's per-frame update, wait for the render thread and
// present (without vertical sync for 8 frames after a frame of more than one
// tick). The loop ends when the quit flag is set (checked before a frame) or
// after a frame that raised the exit request.
//
// One instance per process (GetInstance), created, run and destroyed on the
// main thread. Seconds are float seconds; ticks are 1/60 s.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/FrameTimer.h"
#include "framework/app/StartupSettings.h"
#include "graphics/device/SamplerState.h"

namespace xgs::game {
class DeviceSceneRenderer;
}
namespace xgl::gs {
class Context;
class Device;
}
namespace xgs::debug {
class SceneProfileSink;
class System;
}

namespace xgs {

// The frame record handed to the per-frame update.
struct FrameInfo {
    float elapsed = 0.0f;  // seconds since the previous frame; 0 on a reset frame
    int32_t ticks = 0;     // 0 to kMaxTicksPerFrame; with 0 the input devices are not polled
};

// The process's shutdown flag: set when the frame loop ends and again when the
// application starts its teardown. Workers stop queuing or waiting on work
// once it is set. Any thread may read it.
bool IsShutdown();
void SetShutdown(bool on);
// The flag itself, for workers that poll it.
const std::atomic<bool>* ShutdownFlag();

// The quit flag: set by the window layer once an exit is confirmed.
bool IsQuitRequested();

// What the occlusion layer, which sits above the framework, adds to its
// set-up and teardown: the occlusion system (made at set-up step 5, deleted
// after the scene and debug systems), the renderer of the scene's views (in
// place of the device renderer, which draws none) and its console commands
// (registered after the framework's own). Registered once by the program
// before the framework is set up; any member may be null.
struct OcclusionInstaller {
    bool (*createSystem)() = nullptr;
    void (*destroySystem)() = nullptr;
    // A new renderer, owned by the framework from then on.
    game::DeviceSceneRenderer* (*createRenderer)(xgl::gs::Device& device) = nullptr;
    void (*registerCommands)(debug::System& system) = nullptr;
};
// Null removes it. Main thread.
void SetOcclusionInstaller(const OcclusionInstaller* installer);

class Framework {
public:
    using PreFrameCallback = void (*)(void* user);

    // clock: null for the system clock; tests pass their own, which must
    // outlive the framework.
    explicit Framework(FrameClock* clock = nullptr);
    virtual ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    static Framework* GetInstance() { return s_instance; }

    // Framework set-up; needs the window and, for drawing, the device.
    bool Initialize(const StartupSettings& settings);
    // The frame loop; returns 0.
    int32_t Run();
    // One frame of the loop (tests drive frames one by one).
    void RunFrame();
    // Teardown; does nothing before set-up completed, and when called again.
    void Shutdown();

    // Frames per second ("set_fps"); values below 1 mean the default 60.
    void SetFrameRate(int32_t rate) { m_timer.SetRate(rate); }
    // The loop ends after the current frame.
    void RequestExit() { m_exitRequest = true; }
    // The next frame runs with 0 ticks and 0 elapsed time.
    void ResetTicks() { m_resetTicks = true; }
    // A headless loop sleeps right up to each frame's due time; a displayed
    // one spins the last 0.2 ms so that a late wake-up does not delay the frame.
    void SetHeadlessWait(bool headless) { m_headless = headless; }

    // Runs after the frame timer fired and before the ticks are counted.
    void AddPreFrameCallback(PreFrameCallback callback, void* user);
    void RemovePreFrameCallback(PreFrameCallback callback, void* user);

    // The four sampler states shared by everything that draws, made at
    // set-up: point and linear filtering, each with clamp and with wrap
    // addressing on all three axes. Empty before set-up and after teardown.
    enum SharedSampler : uint32_t { kPointClamp = 0, kLinearClamp = 1, kPointWrap = 2, kLinearWrap = 3 };
    static constexpr uint32_t kSharedSamplers = 4;
    const xgl::gs::SamplerState& GetSharedSampler(SharedSampler which) const { return m_samplers[which]; }

    bool IsInitialized() const { return m_initialized; }
    int32_t GetCatchUpFrames() const { return m_catchUpFrames; }
    // Vertical-sync interval of the last present: 1, or 0 while catching up.
    uint32_t GetLastSyncInterval() const { return m_lastSyncInterval; }
    uint64_t GetFrameCount() const { return m_frameCount; }
    int32_t GetFrameRate() const { return m_timer.GetRate(); }
    FrameClock& Clock() { return *m_clock; }

protected:
    virtual void Update(const FrameInfo& frame) = 0;
    // The end of the loop, once the scene has ended and the render thread is
    // idle: what the frames left behind (the UI objects) is released here.
    virtual void OnLoopEnd() {}
    // The end of teardown: the device, then the window thread.
    static void ReleaseDeviceAndWindow();
    // The render thread's drawing context, registered with the device before
    // it is created and dropped after it is shut down. Process-wide, like the
    // device.
    static xgl::gs::Context& RenderContext();

private:
    void WaitForFrame();
    void EndLoop();
    // VEXARA_FRAME_STATS=SECONDS: the loop's frame rate on stderr every that
    // many seconds and at its end.
    void StartFrameRateReport();
    void CreateRenderer();
    void ReleaseRenderer();

    static inline Framework* s_instance = nullptr;

    FrameClock* m_clock;
    bool m_initialized = false;
    bool m_resetTicks = true;
    int32_t m_catchUpFrames = 0;
    bool m_exitRequest = false;
    bool m_headless = false;
    FrameTimer m_timer;
    TickCounter m_ticks;
    uint64_t m_frameStart = 0;
    uint32_t m_lastSyncInterval = 1;
    uint64_t m_frameCount = 0;
    FrameRateReport m_frameRate;
    struct PreFrame {
        PreFrameCallback callback;
        void* user;
    };
    std::vector<PreFrame> m_preFrame;
    xgl::gs::SamplerState m_samplers[kSharedSamplers];
    // Draws the scene through the device; registered with the scene system
    // while both exist.
    std::unique_ptr<game::DeviceSceneRenderer> m_sceneRenderer;
    // Passes the scene's timings to the debug system.
    std::unique_ptr<debug::SceneProfileSink> m_profileSink;
};

}  // namespace xgs
