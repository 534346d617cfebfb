/*
 * Tracks whether the physics system runs, tells the callback, if one is set, when it starts and
 * stops, and holds the loader lock for a guard's lifetime.
 */
#include "animation_physics/physics/PhysicsSystem.h"

#include "base/text/DebugPrint.h"
#include "platform/physics/PhysicsTypes.h"

namespace xgs::havok {


System::LoaderGuard::LoaderGuard(System& system) : m_system(system) {
    m_system.m_loaderLock.Enter();
    // The mark changes only while the lock is held: set after entering, cleared before leaving.
    m_system.m_loaderGuard = &m_system.m_loaderLock;
}

System::LoaderGuard::~LoaderGuard() {
    m_system.m_loaderGuard = nullptr;
    m_system.m_loaderLock.Leave();
}

System::System() { Initialize(); }

System::~System() {
    Finalize();
    if (m_loaderGuard) {
        m_loaderGuard = nullptr;
        m_loaderLock.Leave();
    }
}

bool System::Initialize() {
    m_running = true;
    if (m_callback) m_callback->OnStarted();
    return true;
}

void System::Finalize() {
    // A second Finalize, such as the destructor's after an explicit one, notifies nobody.
    if (!m_running) return;
    if (m_callback) m_callback->OnStopping();
    m_running = false;
    const int32_t left = pal::physics::LiveObjectCount();
    if (left > 0) tpk::DebugPrint("xgs::havok::System::Finalize( %d physics objects still alive )\n", left);
}

void System::Restart() {
    Finalize();
    Initialize();
}

}  // namespace xgs::havok
