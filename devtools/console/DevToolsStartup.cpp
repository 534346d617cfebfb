#include "devtools/console/DevToolsStartup.h"

#include "devtools/console/ChatCommands.h"
#include "devtools/console/KeyScript.h"
#include "devtools/console/DamageCommands.h"
#include "devtools/console/FramePicture.h"
#include "devtools/console/RoomCommands.h"
#include "devtools/console/StoreCommands.h"

#include <cstdio>
#include <cstring>

#include "animation_physics/visibility/StartScene.h"
#include "base/handles/SmartPtr.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "devtools/console/BatchRun.h"
#include "devtools/console/ConsoleOverlay.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "devtools/console/NetworkCommands.h"
#include "devtools/console/Module_3dMessageDrawer.h"
#include "devtools/console/StoreCommands.h"
#include "devtools/testscreens/TestScreenFactories.h"
#include "framework/app/Application.h"
#include "framework/debug/DebugSystem.h"
#include "flow/host/GameFlowStartup.h"
#include "framework/scene/System.h"
#include "framework/window/WindowThread.h"
#include "map/loading/MapMgr.h"
#include "map/preload/Preload_Shf.h"
#include "map/loading/MapStartup.h"
#include "platform/window/Window.h"

namespace devtools {

namespace {

std::u16string g_startupBatch;
tpk::TraceSinkEntry g_previousSink;
// Whether ConsoleTraceSink is the sink now: it is set once and given back
// once, so a second console in one process never chains the sink to itself.
bool g_sinkInstalled = false;

bool OnWindowEvent(const pal::window::Event& event) {
    ConsoleOverlay* overlay = GetConsoleOverlay();
    return overlay && overlay->QueueEvent(event);
}

// Every trace line also goes to the console's log.
void ConsoleTraceSink(void*, const std::string& line) {
    // VEXARA_TRACE=1 still prints every line; an earlier sink keeps its lines.
    if (g_previousSink.sink) g_previousSink.sink(g_previousSink.user, line);
    ConsoleOverlay* overlay = GetConsoleOverlay();
    if (!overlay) return;
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::u16string wide = tpk::ut::ch::Utf8ToUtf16(text);
    if (overlay->TakeEchoOfSubmitted(wide)) return;
    overlay->AppendLogLine(wide);
}

bool CreateDeveloperConsole() {
    RegisterDebugConsoleCommands();
    xgs::debug::System* system = xgs::debug::System::GetInstance();
    if (!system) return true;
    system->AddModule(tpk::ut::MakeShared<ConsoleOverlay>());
    system->AddModule(tpk::ut::MakeShared<debug::Module_3dMessageDrawer>());
    system->AddModule(db::MakeStoreRoomModule());
    system->AddModule(db::MakeRoomConsoleModule());
    system->AddModule(db::MakeChatConsoleModule());
    system->AddModule(db::MakeDamageConsoleModule());
    system->AddModule(db::MakeKeyScriptModule());
    system->AddModule(db::MakeFramePictureModule());
    if (!g_sinkInstalled) {
        g_previousSink = tpk::SetTraceSink(&ConsoleTraceSink, nullptr);
        g_sinkInstalled = true;
    }
    xgs::platform::WindowThread::SetHook(&OnWindowEvent);
    return true;
}

// A loaded map whose terrain draws nothing gets the test grid to show where
// the ground is, and a map without a terrain body the grid's ground slab as
// well, so that what is placed on it stands.
void LayStandInGround(map::MapMgr& manager) {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    for (const auto& preload : manager.preloads)
        if (const auto* piece = dynamic_cast<const map::Preload_Shf*>(preload.Get()); piece && piece->Renderer())
            return;
    xgs::game::SceneObject::InitParamBase grid;
    scene->CreateGridTileObject(&tpk::mt::kIdentityMatrix, grid);
    if (manager.TerrainPreloadCount() > 0) return;
    tpk::DebugPrint(u"devtools: map %ls has no terrain; the ground slab stands in\n", manager.MapKey().Text().c_str());
    xgs::game::SceneObject::InitParamBase ground;
    scene->CreateGroundObject(&tpk::mt::kIdentityMatrix, ground);
}

void DrawConsole() {
    if (ConsoleOverlay* overlay = GetConsoleOverlay()) overlay->DrawOverlay();
}

}  // namespace

std::u16string FindStartupBatch(int argc, const char* const* argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], kBatchSwitch) == 0) {
            const char* name = argv[i + 1];
            return tpk::ut::ch::Utf8ToUtf16(std::string_view(name, std::strlen(name)));
        }
    }
    return {};
}

namespace {

bool NamesBatchFile(const std::u16string& name) {
    if (name.size() < 4) return false;
    std::u16string suffix = name.substr(name.size() - 4);
    for (char16_t& c : suffix) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    return suffix == u".bat";
}

}  // namespace

bool StartGameFlow() {
    // A start-up batch file that is not there is told on stderr, whether
    // tracing is on or not, and the game starts as without one.
    if (NamesBatchFile(g_startupBatch) && !BatchFileReadable(g_startupBatch)) {
        std::fprintf(stderr, "vexara: -batch %s: there is no batch file %s%s; the game flow starts instead\n",
                     tpk::ut::ch::Utf16ToUtf8(g_startupBatch).c_str(), tpk::ut::ch::Utf16ToUtf8(kBatchFolder).c_str(),
                     tpk::ut::ch::Utf16ToUtf8(g_startupBatch).c_str());
        g_startupBatch.clear();
    }
    // Under a start-up batch the script is told so ("Batch") and the batch
    // builds its own scene; without a script the start scene stands in.
    const bool script = StartMainScript(g_startupBatch.empty() ? nullptr : u"Batch");
    if (!script) xgs::umbra::BeginStartScene();
    if (g_startupBatch.empty()) return true;
    xgs::debug::System* system = xgs::debug::System::GetInstance();
    if (!system || !system->ExecuteLine(g_startupBatch))
        tpk::DebugPrint(u"devtools: the start-up batch %ls failed\n", g_startupBatch.c_str());
    return true;
}

void Install(int argc, const char* const* argv) {
    g_startupBatch = FindStartupBatch(argc, argv);
    xgs::Application::ManagerHooks hooks;
    hooks.create = &CreateDeveloperConsole;
    hooks.drawOverlay = &DrawConsole;
    xgs::Application::SetManagerHooks("developer console commands", hooks);
    xgs::Application::SetGameFlowStart(&StartGameFlow);
    map::SetMapLoadedHook(&LayStandInGround);
    testscreens::ProvideTestScreenFactories();
}

void Uninstall() {
    DropPendingBatchRuns();
    db::ReleaseLobbyScriptObjects();
    xgs::platform::WindowThread::SetHook(nullptr);
    if (g_sinkInstalled) {
        tpk::SetTraceSink(g_previousSink.sink, g_previousSink.user);
        g_previousSink = {};
        g_sinkInstalled = false;
    }
    xgs::Application::SetManagerHooks("developer console commands", {});
    map::SetMapLoadedHook(nullptr);
    g_startupBatch.clear();
}

}  // namespace devtools
