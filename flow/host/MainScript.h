#pragma once
// The game-flow script host: one script engine with the program's add-ons,
// the module built from "app:/MainScript/MainScript.as", its entry
// "int main()" run as a coroutine of the engine's context manager, the 98
// bound functions through which the script drives the program, and the
// table of screen handles the script names screens by (from 0x8000000,
// never -1).
//
// Singleton, created at its start-up row and deleted at its shutdown row;
// everything runs on the main thread: the script is resumed once per fixed
// world step and its waiting functions repeat instead of blocking. Bound
// functions find the host through the named pointer "mainscript" of their
// context.
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "framework/ui/ScreenService.h"
#include "script/host/ScriptEngine.h"

using ScriptUiObject = xgs::ui::ScreenObject;
class FlowSaveLoadScreen;
class FlowSyncOperation;

class MainScript : public tpk::ut::Singleton<MainScript> {
public:
    static constexpr const char16_t* kScriptPath = u"app:/MainScript/MainScript.as";
    static constexpr int32_t kFirstUiHandle = 0x8000000;
    // The name under which every context of the host holds it.
    static constexpr const char* kNamedPointer = "mainscript";
    static constexpr int32_t kFunctionCount = 98;

    MainScript();
    ~MainScript() override;

    // (Re)builds the script file; false when it is missing or does not build.
    bool Load(const char16_t* path);
    // Starts "int main()" with the start-up routine (null: empty) at the next
    // resume; true even when there is nothing to start.
    bool Run(const char16_t* routine);
    // Starts the built script's function of that declaration as a new
    // script thread beside the running ones; false without it.
    bool RunEntry(const char* declaration);
    bool HasModule() const { return m_module && m_module->GetModule(); }
    // A handle for a screen; -1 when it is gone or no UI base screen.
    int32_t RegisterUi(const tpk::ut::WeakPtr<ScriptUiObject>& screen);
    // The live screen of a handle; null for unknown and destroyed ones.
    ScriptUiObject* FindUi(int32_t handle);

    ScriptEngine& GetEngine() { return m_engine; }
    const std::u16string& GetStartupRoutine() const { return m_startupRoutine; }
    // Where the handle counter goes on (tests of its wrap-around).
    void SetNextScreenHandle(int32_t handle) { m_nextScreen = handle; }

    // The host of the script running on the calling thread's active context.
    static MainScript* FromActiveContext();
    // A bound function not built yet traces once per host: true the first
    // time for its row.
    bool MarkStandInTraced(size_t row);

    // Keeps a load or save screen that stands in for the UI's until its
    // jobs are done; UpdateStandIns polls them once per world step.
    void HoldStandIn(const tpk::ut::SmartPtr<FlowSaveLoadScreen>& screen);
    void UpdateStandIns();

    // Whether the logo sequence has been shown (the script's own flag).
    bool logoDisplayed = false;
    // The result slot of the message dialogs the bound functions open: a new
    // one for each dialog, so that an older dialog still open cannot answer
    // into it; the dialogs hold it weakly.
    std::shared_ptr<xgs::ui::DialogResult> dialogResult = std::make_shared<xgs::ui::DialogResult>();
    // The open load or save screen, the title load's slot buffers (made
    // once) and the ok flag of the last load or save screen (none before).
    tpk::ut::WeakPtr<ScriptUiObject> saveLoadScreen;
    std::shared_ptr<xgs::ui::SaveSlotBufferSet> slotBuffers;
    std::shared_ptr<xgs::ui::SaveLoadOkFlag> saveLoadOk;
    tpk::ut::WeakPtr<ScriptUiObject> chatScreen;
    int32_t backgroundHandle = -1;
    int32_t fadeHandle = -1;
    // The running synchronisation point: state 1 idle or finished, 0
    // running; result 0 success.
    struct SyncRequest {
        int32_t state = 1;
        int32_t result = 0;
        std::shared_ptr<FlowSyncOperation> operation;
    };
    SyncRequest syncRequest;

private:
    void RegisterFunctions();

    ScriptEngine m_engine;
    std::unique_ptr<ScriptModule> m_module;
    std::map<int32_t, tpk::ut::WeakPtr<ScriptUiObject>> m_screens;
    int32_t m_nextScreen = kFirstUiHandle;
    std::u16string m_startupRoutine;
    std::bitset<kFunctionCount> m_tracedStandIns;
    std::vector<tpk::ut::SmartPtr<FlowSaveLoadScreen>> m_standIns;
};

// One bound function as registered: its declaration and whether a stand-in
// answers -1 (a screen handle) rather than 0.
struct MainScriptFunction {
    const char* declaration;
    bool returnsHandle;
};
// The 98 declarations in registration order.
const MainScriptFunction* GetMainScriptFunctions();
