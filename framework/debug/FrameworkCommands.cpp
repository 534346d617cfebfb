/*
 * Implements the framework's console commands as small handlers and registers them with argument
 * types and usage texts. ExecuteLine matches the argument count and converts the words before a
 * handler runs, so the handlers index args by the forms registered at the end. A missing console,
 * scene or physics system leaves the command successful with nothing changed, while an unknown
 * module name or an index out of range fails it. The popup flag and the exit hook are plain
 * globals, reached by both the handlers and the public functions.
 */
#include "framework/debug/FrameworkCommands.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "framework/app/PhysicsServices.h"
#include "framework/debug/DebugSystem.h"
#include "framework/debug/Module_Console.h"
#include "framework/scene/System.h"

namespace xgs::debug {

namespace {

bool g_consoleAutoPopup = false;
ExitRequestHook g_exitRequest = nullptr;

// The four scene views are numbered 0 to 3; a negative number read as
// unsigned is out of range as well.
constexpr uint32_t kLastView = 3;
constexpr uint32_t kLastViewMode = 2;

bool ClearConsole(const CommandArgs&) {
    System* system = System::GetInstance();
    // dynamic_cast passes null through, so the one test below covers a missing system, a missing
    // module and a module of another type.
    auto* console = system ? dynamic_cast<Module_Console*>(system->FindModule(Module_Console::kName)) : nullptr;
    if (console) console->ClearLog();
    return true;
}

bool Exit(const CommandArgs&) {
    // The hook may be null before set-up and after teardown; the command then still succeeds.
    if (g_exitRequest) g_exitRequest();
    return true;
}

// The named debug module, or a refusal naming it (null).
System::Module* NamedModule(const char16_t* name) {
    System* system = System::GetInstance();
    System::Module* module = system ? system->FindModule(name) : nullptr;
    // Refuse traces the reason and the usage, so callers only have to return false on null.
    if (!module) System::Refuse(std::u16string(u"there is no debug module ") + name);
    return module;
}

bool ToggleModule(const CommandArgs& args) {
    System::Module* module = NamedModule(args[0].text);
    if (!module) return false;
    // Switched here and not through System::ToggleModule, which returns nothing and so could not
    // make the command fail on an unknown name.
    module->m_active = module->m_active ? 0 : 1;
    return true;
}

bool ActivateModule(const CommandArgs& args) {
    System::Module* module = NamedModule(args[0].text);
    if (!module) return false;
    module->m_active = args[1].i != 0 ? 1 : 0;
    return true;
}

bool ConsoleAutoPopupCommand(const CommandArgs& args) {
    g_consoleAutoPopup = args[0].i != 0;
    return true;
}

game::System* SceneSystem(const char* command) {
    game::System* scene = game::System::GetInstance();
    // Callers still return true after this trace: the line itself was right, and a false would
    // make ExecuteLine add the usage.
    if (!scene) tpk::DebugPrint("%s( no scene system )\n", command);
    return scene;
}

bool BeginScene(const CommandArgs&) {
    if (game::System* scene = SceneSystem("begin_scene")) scene->BeginScene();
    return true;
}

bool EndScene(const CommandArgs&) {
    if (game::System* scene = SceneSystem("end_scene")) scene->EndScene();
    return true;
}

bool ScreenRect(const CommandArgs& args) {
    const uint32_t view = static_cast<uint32_t>(args[0].i);
    // Returning false without Refuse lets ExecuteLine trace the usage after this message.
    if (view > kLastView) {
        tpk::DebugPrint("screen_rect( view out of range : %d)\n", args[0].i);
        return false;
    }
    if (game::System* scene = SceneSystem("screen_rect")) {
        game::SceneView& target = scene->GetView(view);
        // A negative width or height becomes 0, while the position may be negative: "screen_rect 0
        // -10 5 -3 200" requests a 0 by 200 rectangle at -10, 5.
        target.requested = game::ViewRect{args[1].i, args[2].i, std::max(args[3].i, 0), std::max(args[4].i, 0)};
        target.UpdateRenderTargets();
    }
    return true;
}

bool ScreenView(const CommandArgs& args) {
    const uint32_t view = static_cast<uint32_t>(args[0].i);
    const uint32_t mode = static_cast<uint32_t>(args[1].i);
    if (view > kLastView || mode > kLastViewMode) {
        tpk::DebugPrint("screen_view( out of range : view %d mode %d)\n", args[0].i, args[1].i);
        return false;
    }
    if (game::System* scene = SceneSystem("screen_view")) scene->GetView(view).mode = static_cast<int32_t>(mode);
    return true;
}

bool SceneType(const CommandArgs& args) {
    if (game::System* scene = SceneSystem("scene_type")) scene->frameLightSceneType = args[0].i;
    return true;
}

// The physics system's debug bits by console index.
struct DebugBit {
    const char16_t* name;
    uint32_t bit;
};
// The console index is the position in this table. kLastPhysicsDebugBit must follow its length,
// since it is the only bound checked before the lookup.
constexpr DebugBit kPhysicsDebugBits[] = {{u"VisibleAabb", 0x1}, {u"VisibleIsland", 0x2}};
constexpr uint32_t kLastPhysicsDebugBit = 1;

// "havok_db index": the index alone inverts the bit, with a value sets it.
bool PhysicsDebug(const CommandArgs& args) {
    const uint32_t index = static_cast<uint32_t>(args[0].i);
    if (index > kLastPhysicsDebugBit) {
        tpk::DebugPrint("havok_db( index out of range : %d)\n", args[0].i);
        return false;
    }
    PhysicsServices* physics = GetPhysicsServices();
    uint32_t* bits = physics ? physics->GetDebugBits() : nullptr;
    if (!bits) {
        tpk::DebugPrint("havok_db( no physics system )\n");
        return true;
    }
    const DebugBit& entry = kPhysicsDebugBits[index];
    // The argument count tells the two registered forms apart. With bits 0x1, "havok_db 1" finds
    // 0x2 clear and gives 0x3; repeated, it gives 0x1 again. With a value, the old state is
    // ignored and the other bit is kept either way.
    const bool on = args.Count() > 1 ? args[1].i != 0 : (*bits & entry.bit) == 0;
    *bits = on ? (*bits | entry.bit) : (*bits & ~entry.bit);
    tpk::DebugPrint(u"    %ls:%ls\n", entry.name, on ? u"ON" : u"OFF");
    return true;
}

// Lets a command name be accepted and succeed without doing anything.
bool Nothing(const CommandArgs&) { return true; }

}  // namespace

bool ConsoleAutoPopup() { return g_consoleAutoPopup; }
void SetConsoleAutoPopup(bool on) { g_consoleAutoPopup = on; }
void SetExitRequestHook(ExitRequestHook hook) { g_exitRequest = hook; }

// Call it once per system: a repeated call would add every form again, and the copies would show
// up in AllCommands. The types listed here must cover each argument a handler reads.
void RegisterFrameworkCommands(System& system) {
    system.RegisterCommand(u"cls", &ClearConsole);
    system.RegisterCommand(u"exit", &Exit);
    system.RegisterCommand(u"db_toggle", &ToggleModule, kArgString);
    system.RegisterCommand(u"db_activate", &ActivateModule, kArgString, kArgInt);
    system.RegisterCommand(u"db_console_auto_pupup", &ConsoleAutoPopupCommand, kArgInt);
    system.RegisterCommand(u"begin_scene", &BeginScene);
    system.RegisterCommand(u"end_scene", &EndScene);
    system.RegisterCommand(u"screen_rect", &ScreenRect, kArgInt, kArgInt, kArgInt, kArgInt, kArgInt);
    system.RegisterCommand(u"screen_view", &ScreenView, kArgInt, kArgInt);
    system.RegisterCommand(u"scene_type", &SceneType, kArgInt);
    // Both forms share one handler; ExecuteLine picks between them by argument count.
    system.RegisterCommand(u"havok_db", &PhysicsDebug, kArgInt);
    system.RegisterCommand(u"havok_db", &PhysicsDebug, kArgInt, kArgInt);
    system.RegisterCommand(u"havok_dump_memory", &Nothing);
    // These texts replace the generated "<int>" and "<text>" forms, so one text has to name all
    // forms of its command, as the one for havok_db does.
    system.SetUsage(u"db_toggle", u"db_toggle MODULE");
    system.SetUsage(u"db_activate", u"db_activate MODULE 0|1");
    system.SetUsage(u"screen_rect", u"screen_rect VIEW(0-3) X Y WIDTH HEIGHT");
    system.SetUsage(u"screen_view", u"screen_view VIEW(0-3) MODE(0-2)");
    system.SetUsage(u"havok_db", u"havok_db INDEX(0-1) | havok_db INDEX(0-1) 0|1");
}

}  // namespace xgs::debug
