#pragma once
// The process-wide physics system: starts and stops the physics layer, owns
// the loader lock that keeps two collision files from being parsed at once,
// the console's debug bits, and the callback through which the application
// learns when physics comes up and goes down. The world steps on the main
// thread alone: there are no physics worker threads (the layer has no task
// scheduler), so the worker count is 0 and query jobs run serially.
//
// One instance (a singleton made by the framework's set-up); everything but
// the loader lock runs on the main thread. The loader lock may be taken on
// any thread (the resource loader's too).
#include <cstdint>

#include "base/handles/Singleton.h"
#include "platform/os/Os.h"

namespace xgs::havok {

class System : public tpk::ut::Singleton<System> {
public:
    // Hears the system start (after a restart) and stop. The application
    // sets itself; the first start happens before it can, and tells nobody.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void OnStarted() {}
        virtual void OnStopping() {}
    };

    // Holds the loader lock for a scope and marks it as held.
    class LoaderGuard {
    public:
        explicit LoaderGuard(System& system);
        ~LoaderGuard();
        LoaderGuard(const LoaderGuard&) = delete;
        LoaderGuard& operator=(const LoaderGuard&) = delete;

    private:
        System& m_system;
    };

    // Debug bits the console switches ("havok_db"); nothing else reads them.
    static constexpr uint32_t kDebugVisibleAabb = 0x1;
    static constexpr uint32_t kDebugVisibleIsland = 0x2;

    System();
    ~System() override;

    // Starts the layer; always true.
    bool Initialize();
    // Stops the layer; every physics object must be gone by then (what is
    // left is traced).
    void Finalize();
    // Finalize, then Initialize (between missions).
    void Restart();
    bool IsRunning() const { return m_running; }

    int32_t GetWorkerCount() const { return 0; }
    uint32_t& DebugBits() { return m_debugBits; }
    pal::os::CriticalSection& GetLoaderLock() { return m_loaderLock; }
    bool IsLoaderLockHeld() const { return m_loaderGuard != nullptr; }
    void SetCallback(Callback* callback) { m_callback = callback; }
    Callback* GetCallback() const { return m_callback; }

private:
    uint32_t m_debugBits = 0;
    pal::os::CriticalSection m_loaderLock;
    pal::os::CriticalSection* m_loaderGuard = nullptr;
    Callback* m_callback = nullptr;
    bool m_running = false;
};

}  // namespace xgs::havok
