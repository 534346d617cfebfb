/*
 * Hosts the game-flow script: Load compiles a file into a new module, Run and RunEntry prepare one
 * of its functions as a context, and the engine's context manager resumes it later. Each context
 * carries this host under kNamedPointer, which is how a bound function gets back here through
 * FromActiveContext. Screens sit behind integer handles as weak pointers, so a handle never keeps
 * a screen alive. Load has to come before Run, which otherwise starts nothing and still returns
 * true.
 */
#include "flow/host/MainScript.h"

#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/host/FlowSaveLoadScreen.h"
#include "script/host/ScriptContext.h"
#include "script/mission/MissionLinks.h"

using namespace AngelScript;

MainScript::MainScript() {
    m_engine.Initialize();
    RegisterFunctions();
}

// The members are emptied by hand because their own destructors run after this body, when Shutdown
// has already ended the engine that the module and contexts depend on.
MainScript::~MainScript() {
    if (m_module) m_module->Discard();
    m_engine.GetContextManager().AbortAll();
    saveLoadOk.reset();
    slotBuffers.reset();
    m_startupRoutine.clear();
    syncRequest.operation.reset();
    saveLoadScreen = {};
    chatScreen = {};
    m_standIns.clear();
    m_screens.clear();
    m_module.reset();
    m_engine.Shutdown();
}

bool MainScript::Load(const char16_t* path) {
    // The old script is stopped before the new file is read, so a failed load does not leave it
    // running.
    if (m_module) m_module->Discard();
    m_engine.GetContextManager().AbortAll();
    std::vector<char> text;
    if (!ReadScriptFile(path, &text)) return false;
    m_module = std::make_unique<ScriptModule>(m_engine);
    const std::string section = tpk::text::Utf16ToUtf8(path);
    return m_module->Build(section.c_str(), text.data(), text.size());
}

bool MainScript::Run(const char16_t* routine) {
    m_startupRoutine = routine ? routine : u"";
    if (!m_module) return true;
    asIScriptContext* context = m_module->PrepareFunction("int main()");
    if (!context) return true;
    // Set before the first resume, since bound functions look the host up as soon as the script
    // calls one.
    ScriptContextExtension::SetNamedPointer(context, kNamedPointer, this);
    context->Release();
    return true;
}

bool MainScript::RunEntry(const char* declaration) {
    asIScriptContext* context = m_module ? m_module->PrepareFunction(declaration) : nullptr;
    if (!context) return false;
    ScriptContextExtension::SetNamedPointer(context, kNamedPointer, this);
    context->Release();
    return true;
}

int32_t MainScript::RegisterUi(const tpk::ut::WeakPtr<ScriptUiObject>& screen) {
    std::erase_if(m_screens, [](const auto& entry) { return entry.second.Expired(); });
    tpk::ut::SmartPtr<ScriptUiObject> strong = screen.Lock();
    if (!strong || !strong->IsUiBase()) return -1;
    // Adds as unsigned because signed overflow is undefined: 0x7FFFFFFF goes on to -2147483648.
    const auto next = [](int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u); };
    int32_t handle = m_nextScreen;
    m_nextScreen = next(handle);
    // With the counter at -1 and handle 0 free, -1 is passed over, 0 is returned and the counter
    // is left at 1.
    while (handle == -1 || m_screens.count(handle) != 0) {
        handle = m_nextScreen;
        m_nextScreen = next(handle);
    }
    m_screens[handle] = screen;
    return handle;
}

ScriptUiObject* MainScript::FindUi(int32_t handle) {
    const auto found = m_screens.find(handle);
    if (found == m_screens.end()) return nullptr;
    // The caller uses the pointer only within its bound function, while the
    // screen's owner still holds it.
    return found->second.Lock().Get();
}

bool MainScript::MarkStandInTraced(size_t row) {
    // The range test comes first because bitset::test and set throw for a row past the end.
    if (row >= m_tracedStandIns.size() || m_tracedStandIns.test(row)) return false;
    m_tracedStandIns.set(row);
    return true;
}

MainScript* MainScript::FromActiveContext() {
    return static_cast<MainScript*>(ScriptContextExtension::GetNamedPointer(asGetActiveContext(), kNamedPointer));
}

void MainScript::HoldStandIn(const tpk::ut::SmartPtr<FlowSaveLoadScreen>& screen) {
    if (screen) m_standIns.push_back(screen);
}

void MainScript::UpdateStandIns() {
    // Update both advances a screen and reports it finished; true drops the reference held here.
    std::erase_if(m_standIns, [](const tpk::ut::SmartPtr<FlowSaveLoadScreen>& screen) { return screen->Update(); });
}
