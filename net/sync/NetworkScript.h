#pragma once
// The online-flow script host: "app:/NETWORK/NETWORK.AS" built on a script
// engine of its own, with the 43 functions through which the script reaches
// the game (dialogs, texts, the facade's state, the sync points, room
// requests, debug functions). The script declares classes; a task is a new
// object of one of them passed to the script's "int main(ModuleBase@)",
// running as a script thread one step per frame (the facade's update).
// Functions that must wait ask to be called again next frame; the script
// sees only their final answer.
//
// Every running task has a record (its class, its context, the dialog and
// sync window it opened, the dialog's answer and start time), which the
// bound functions find as the context's named data "CTX". A task's result
// word is 1 while it runs, then main's return value, or 2 when it was
// aborted or failed.
//
// NetworkTaskWatch is the game-flow side's wait on a task by class name: a
// task that cannot start is reported done with result 0; a finished one with
// result 1 when its main returned other than 0; an aborted one with 1.
//
// Main thread only. Owned by the facade (made through NetworkParts); the
// handles it gives out keep their task's context alive.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "base/handles/SmartPtr.h"
#include "framework/ui/ScreenService.h"
#include "net/sync/NetworkParts.h"
#include "script/host/ScriptEngine.h"

namespace net {

class NetworkScript final : public NetworkScriptHost {
public:
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kFailed = 2;

    struct Task {
        std::string className;
        ScriptContextRef context;
        tpk::ut::WeakPtr<xgs::ui::ScreenObject> dialog;
        tpk::ut::WeakPtr<xgs::ui::ScreenObject> syncWindow;
        std::shared_ptr<xgs::ui::DialogResult> result = std::make_shared<xgs::ui::DialogResult>();
        uint64_t start = 0;
        NetworkScript* host = nullptr;
    };

    NetworkScript();
    ~NetworkScript() override;

    bool Load(const char16_t* path) override;
    // Builds the text (UTF-8) as the script, the section naming it.
    bool Build(const char* section, const char* text, size_t length);
    void Shutdown();
    NetworkScriptTaskPtr StartTask(const char16_t* className) override;
    void AbortAll() override;
    void Update() override;
    std::shared_ptr<FlowSyncOperation> StartSync(const char16_t* moduleType) override;

    // A context for a module function with the host as its "Script" data;
    // empty without the module or the function.
    ScriptContextRef PrepareFunction(const char* declaration);
    // Starts "int main(ModuleBase@)" with a new object of the class; empty
    // when the class is unknown or nothing is built.
    ScriptContextRef Start(const char* className);

    size_t TaskCount() const { return m_tasks.size(); }
    ScriptEngine& GetEngine() { return m_engine; }
    // The record of the task whose script is running now; null outside one.
    static Task* ActiveTask();

    // The debug room name ("SND:" and the text).
    std::u16string debugRoomName;

    // The counter ticks per second and the counter the timed dialogs read
    // (tests set their own) [the performance counter].
    using Counter = uint64_t (*)();
    static void SetCounter(Counter counter, uint64_t ticksPerSecond);
    static uint64_t Now();
    static uint64_t TicksPerSecond();

private:
    void RegisterFunctions();
    void Finish(Task& task);

    ScriptEngine m_engine;
    std::unique_ptr<ScriptModule> m_module;
    std::list<RunningModuleRecord> m_running;
    std::list<Task> m_tasks;
    bool m_busy = false;
};

// A new host with its engine and functions (the facade's factory).
std::unique_ptr<NetworkScriptHost> MakeNetworkScriptHost();

// The session layer's debug hook that "void Debug_StateCall(int)" calls
// [none: nothing happens].
using StateCallHook = void (*)(int32_t state);
void SetStateCallHook(StateCallHook hook);

// The game flow's wait on a task of the online-flow script.
class NetworkTaskWatch {
public:
    using Callback = void (*)(int32_t result, void* user);
    ~NetworkTaskWatch();

    void Start(const char16_t* className);
    void Poll();
    void SetCallback(Callback callback, void* user) {
        m_callback = callback;
        m_user = user;
    }
    bool IsDone() const { return m_done != 0; }
    int32_t GetResult() const { return m_result; }

private:
    void Complete(int32_t result);

    int32_t m_done = 1;
    int32_t m_result = 0;
    NetworkScriptTaskPtr m_task;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
};

}  // namespace net
