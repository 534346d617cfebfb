#include "framework/app/Framework.h"

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/model/StreamResourceManager.h"
#include "graphics/render/Context.h"
#include "framework/scene/SceneDeviceRenderer.h"
#include "framework/scene/System.h"
#include "framework/debug/DebugSystem.h"
#include "framework/debug/FrameworkCommands.h"
#include "framework/debug/SceneProfileSink.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "framework/app/ManagerJournal.h"
#include "framework/app/PhysicsServices.h"
#include "framework/app/SigninManager.h"
#include "framework/input/ControllerSystem.h"
#include "framework/window/WindowThread.h"
#include "graphics/device/Device.h"
#include "platform/os/Os.h"

namespace xgs {

namespace {

std::atomic<bool> g_shutdown{false};
const OcclusionInstaller* g_occlusion = nullptr;

// The wait sleeps (an absolute sleep on the frame clock) until this long
// before the frame is due and yields for the rest, so a displayed frame
// starts on time even when the wake-up comes late, at the cost of at most
// this much spinning a frame. A headless run sleeps up to the due time.
constexpr double kSpinSeconds = 0.0002;

xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }

void RaiseExitRequest() {
    if (Framework* framework = Framework::GetInstance()) framework->RequestExit();
}

}  // namespace

void SetOcclusionInstaller(const OcclusionInstaller* installer) { g_occlusion = installer; }

bool IsShutdown() { return g_shutdown.load(); }
void SetShutdown(bool on) { g_shutdown.store(on); }
const std::atomic<bool>* ShutdownFlag() { return &g_shutdown; }

bool IsQuitRequested() {
    platform::WindowState& s = platform::GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    return s.quit;
}

Framework::Framework(FrameClock* clock)
    : m_clock(clock ? clock : &SystemFrameClock()), m_timer(m_clock->Now()), m_ticks(m_clock->Now()) {
    m_frameStart = m_clock->Now();
    s_instance = this;
}

Framework::~Framework() {
    Shutdown();
    if (s_instance == this) s_instance = nullptr;
}

void Framework::CreateRenderer() {
    if (!Dev().IsCreated()) return;
    // 1. The shared meshes.
    if (!xgl::ren::SharedBoxMesh().CreateBox({1.0f, 1.0f, 1.0f, 0.0f}))
        tpk::DebugPrint("Framework::Initialize: the shared box mesh was not made\n");
    if (!xgl::ren::SharedSphereMesh().CreateSphere(100, 100))
        tpk::DebugPrint("Framework::Initialize: the shared sphere mesh was not made\n");
    // 2. The shared samplers, in their index order.
    for (uint32_t i = 0; i < kSharedSamplers; ++i) {
        xgl::gs::SamplerStateDesc desc;
        const bool linear = i == kLinearClamp || i == kLinearWrap;
        const auto address = i < kPointWrap ? pal::gpu::AddressMode::Clamp : pal::gpu::AddressMode::Wrap;
        desc.Filter = linear ? pal::gpu::Filter::MinMagMipLinear : pal::gpu::Filter::MinMagMipPoint;
        desc.AddressU = desc.AddressV = desc.AddressW = address;
        desc.MinLOD = -3.4028235e38f;
        desc.MaxLOD = 3.4028235e38f;
        if (!m_samplers[i].CreateFromDesc(Dev(), desc))
            tpk::DebugPrint("Framework::Initialize: shared sampler %u was not made\n", i);
    }
    // 3. The deferred renderer's utility, the stream resource thread, the
    //    draw utility. Models loaded from now on make their materials against
    //    the renderer's shared tables.
    if (xgl::ren::DeferredRenderSystem::Utility::Create()) NoteManager(true, "DeferredRenderSystem");
    tpm::UseRenderSystem(xgl::ren::DeferredRenderSystem::Handle());
    if (xgl::ren::StreamResourceManager::Get().Start()) NoteManager(true, "StreamResourceManager");
    if (xgl::ren::DrawUtility::Create()) NoteManager(true, "DrawUtility");
}

void Framework::ReleaseRenderer() {
    for (xgl::gs::SamplerState& sampler : m_samplers) sampler.Release();
    xgl::ren::SharedSphereMesh().Release();
    xgl::ren::SharedBoxMesh().Release();
    if (xgl::ren::DrawUtility::Get()) {
        xgl::ren::DrawUtility::Release();
        NoteManager(false, "DrawUtility");
    }
    if (xgl::ren::StreamResourceManager::Get().IsRunning()) {
        xgl::ren::StreamResourceManager::Get().Stop();
        NoteManager(false, "StreamResourceManager");
    }
    tpm::UseRenderSystem({});
    if (xgl::ren::DeferredRenderSystem::Get()) {
        xgl::ren::DeferredRenderSystem::Release();
        NoteManager(false, "DeferredRenderSystem");
    }
}

bool Framework::Initialize(const StartupSettings& settings) {
    // Set-up order. Steps of subsystems that are not built yet are kept at
    // their place; each adds its creation here when it lands.
    // 1-3. Meshes, samplers, the deferred renderer's utility, the stream
    //      resource thread and the draw utility.
    CreateRenderer();
    // 4. Physics system.
    PhysicsServices* physics = GetPhysicsServices();
    if (physics && physics->StartSystem()) NoteManager(true, "PhysicsSystem");
    // 5.
    if (g_occlusion && g_occlusion->createSystem && g_occlusion->createSystem()) NoteManager(true, "OcclusionSystem");
    // 6.
    if (debug::System::CreateInstance()) NoteManager(true, "DebugSystem");
    // 7. Scene system with the deferred-rendering flag.
    if (game::System* scene = game::System::CreateInstance()) {
        NoteManager(true, "SceneSystem");
        if (Dev().IsCreated()) {
            if (g_occlusion && g_occlusion->createRenderer) m_sceneRenderer.reset(g_occlusion->createRenderer(Dev()));
            if (!m_sceneRenderer) m_sceneRenderer = std::make_unique<game::DeviceSceneRenderer>(Dev());
            scene->SetRenderer(m_sceneRenderer.get());
        }
        if (physics) scene->SetPhysicsWorld(physics->GetWorldHooks());
        scene->SetDeferred(settings.deferredRendering != 0);
        m_profileSink = std::make_unique<debug::SceneProfileSink>();
        scene->SetProfileSink(m_profileSink.get());
    }
    // 8. Controller system.
    if (controller::System::CreateInstance()) NoteManager(true, "ControllerSystem");
    // 9. UI system: made by the UI layer at the Application's start-up row
    //    "UI layer 3", which comes later.
    // 10. Sign-in manager.
    const std::u16string userName = tpk::text::Utf8ToUtf16(pal::os::GetUserName());
    if (user::SigninManager::CreateInstance(userName)) NoteManager(true, "SigninManager");
    // 11. The framework's console commands; the controller system's device
    //     channels and poll.
    if (debug::System* debugSystem = debug::System::GetInstance()) {
        debug::RegisterFrameworkCommands(*debugSystem);
        if (g_occlusion && g_occlusion->registerCommands) g_occlusion->registerCommands(*debugSystem);
        debug::SetExitRequestHook(&RaiseExitRequest);
    }
    if (controller::System* system = controller::System::GetInstance()) system->CreateDeviceChannels();
    // 12.
    m_ticks.Reset(m_clock->Now());
    m_catchUpFrames = 0;
    m_initialized = true;
    return true;
}

void Framework::AddPreFrameCallback(PreFrameCallback callback, void* user) { m_preFrame.push_back({callback, user}); }

void Framework::RemovePreFrameCallback(PreFrameCallback callback, void* user) {
    std::erase_if(m_preFrame, [&](const PreFrame& p) { return p.callback == callback && p.user == user; });
}

int32_t Framework::Run() {
    m_frameStart = m_clock->Now();
    m_exitRequest = false;
    StartFrameRateReport();
    while (!IsQuitRequested()) {
        RunFrame();
        if (m_exitRequest) break;
    }
    EndLoop();
    tpk::DebugPrint("Framework::Run : ended after %llu frames\n", static_cast<unsigned long long>(m_frameCount));
    if (m_frameRate.IsOn()) std::fputs(m_frameRate.Total(m_clock->Now()).c_str(), stderr);
    return 0;
}

void Framework::StartFrameRateReport() {
    const char* setting = std::getenv("VEXARA_FRAME_STATS");
    bool refused = false;
    const uint32_t interval = FrameRateReport::ParseInterval(setting, &refused);
    if (refused)
        std::fprintf(stderr, "vexara: VEXARA_FRAME_STATS=%s is no whole number of seconds from 1 to 3600; no frame rates\n",
                     setting);
    m_frameRate.Start(m_clock->Now(), m_clock->Frequency(), interval);
}

void Framework::WaitForFrame() {
    const double spin = m_headless ? 0.0 : kSpinSeconds;
    while (!m_timer.Poll(*m_clock)) {
        const uint64_t due = m_timer.DueCounter();
        const uint64_t margin = static_cast<uint64_t>(spin * static_cast<double>(m_clock->Frequency()));
        const uint64_t now = m_clock->Now();
        if (due > now + margin) m_clock->SleepUntil(due - margin);
        else m_clock->Yield();
    }
}

void Framework::RunFrame() {
    WaitForFrame();
    const std::vector<PreFrame> preFrame = m_preFrame;
    for (const PreFrame& p : preFrame) p.callback(p.user);

    FrameInfo frame;
    frame.ticks = static_cast<int32_t>(std::min<uint32_t>(m_ticks.CountTicks(*m_clock), kMaxTicksPerFrame));
    const uint64_t now = m_clock->Now();
    frame.elapsed = static_cast<float>(static_cast<double>(now - m_frameStart) / static_cast<double>(m_clock->Frequency()));
    m_frameStart = now;
    if (m_resetTicks) {
        m_resetTicks = false;
        frame.ticks = 0;
        frame.elapsed = 0.0f;
        m_catchUpFrames = 0;
    }

    if (debug::System* debugSystem = debug::System::GetInstance()) debugSystem->BeginFrame();
    if (user::SigninManager* signin = user::SigninManager::GetInstance()) signin->Update();
    if (controller::System* system = controller::System::GetInstance()) {
        // A frame that steps no tick leaves the devices unread: the players'
        // bindings take the channels at each world step, the menus once a
        // frame, so a poll without a step would reach the menus alone. The
        // game would miss what was done in it (mouse movement, a stick let go
        // with its button), and a screen reading both inputs (the chat wheel:
        // its button from the soldier, its pointer from the menu input) would
        // see two different polls. The next frame that steps reads them.
        if (frame.ticks > 0) system->Update();
        else system->RecomputeListeners();
    }
    Update(frame);
    // Texture streams finished by the stream thread are swapped in on the
    // render thread, ahead of this frame's present.
    xgl::ren::StreamResourceManager& streams = xgl::ren::StreamResourceManager::Get();
    if (streams.IsRunning()) streams.FlushCompleted();
    if (Dev().IsCreated()) Dev().WaitIdle();
    if (debug::System* debugSystem = debug::System::GetInstance()) debugSystem->EndFrame();
    m_catchUpFrames = std::max(m_catchUpFrames - 1, 0);
    if (frame.ticks > 1) m_catchUpFrames = 8;
    m_lastSyncInterval = m_catchUpFrames == 0 ? 1 : 0;
    if (Dev().IsCreated()) {
        Dev().Present(m_lastSyncInterval);
        const uint64_t frequency = m_clock->Frequency();
        if (frequency != 0)
            xgl::ren::DeferredRenderSystem::OnFramePresented(static_cast<double>(m_clock->Now()) /
                                                             static_cast<double>(frequency));
    }
    {
        // Nothing happens while the size is the one the targets have.
        platform::WindowState& window = platform::GetWindowState();
        int32_t width, height;
        {
            std::lock_guard<pal::os::CriticalSection> lock(window.windowLock);
            width = static_cast<int32_t>(window.width);
            height = static_cast<int32_t>(window.height);
        }
        xgl::ren::DeferredRenderSystem::Resize(width, height);
    }
    ++m_frameCount;
    std::string rateLine;
    if (m_frameRate.Frame(m_clock->Now(), rateLine)) std::fputs(rateLine.c_str(), stderr);
}

void Framework::EndLoop() {
    if (Dev().IsCreated()) Dev().WaitIdle();
    SetShutdown(true);
    if (game::System* scene = game::System::GetInstance()) scene->EndScene();
    if (Dev().IsCreated()) Dev().WaitIdle();
    OnLoopEnd();
    // The application removes its own scene callback when it is destroyed.
}

void Framework::Shutdown() {
    if (!m_initialized) return;
    if (Dev().IsCreated()) Dev().WaitIdle();
    if (user::SigninManager::GetInstance()) {
        user::SigninManager::DestroyInstance();
        NoteManager(false, "SigninManager");
    }
    // The UI system went at the Application's shutdown row before this one.
    if (controller::System::GetInstance()) {
        controller::System::DestroyInstance();
        NoteManager(false, "ControllerSystem");
    }
    if (game::System::GetInstance()) {
        game::System::DestroyInstance();
        NoteManager(false, "SceneSystem");
    }
    m_sceneRenderer.reset();
    m_profileSink.reset();
    if (debug::System::GetInstance()) {
        debug::SetExitRequestHook(nullptr);
        debug::System::DestroyInstance();
        NoteManager(false, "DebugSystem");
    }
    if (g_occlusion && g_occlusion->destroySystem) {
        g_occlusion->destroySystem();
        NoteManager(false, "OcclusionSystem");
    }
    // The physics system goes after the scene system, whose world it held.
    PhysicsServices* physics = GetPhysicsServices();
    if (physics && physics->GetDebugBits()) {
        physics->StopSystem();
        NoteManager(false, "PhysicsSystem");
    }
    ReleaseRenderer();
    ReleaseDeviceAndWindow();
    m_initialized = false;
}

xgl::gs::Context& Framework::RenderContext() {
    // Never destroyed: the device may reach it until the very end of the
    // process.
    static xgl::gs::Context* const s_context = new xgl::gs::Context;
    return *s_context;
}

void Framework::ReleaseDeviceAndWindow() {
    if (Dev().IsCreated()) {
        Dev().Shutdown();
        NoteManager(false, "Device");
    }
    Dev().SetRenderContext(nullptr);
    if (platform::WindowThread::GetInstance()) {
        platform::WindowThread::DestroyInstance();
        NoteManager(false, "WindowThread");
    }
}

}  // namespace xgs
