/*
 * Gives the framework one process-wide object through which it starts, restarts and stops the
 * physics system and reaches the world holder, the collision filter and the debug bits. Installing
 * registers that object; StartSystem then makes the system, subscribes to its start and stop, and
 * registers the world holder as the scene's. StopSystem takes down the world before the system,
 * and uninstalling withdraws the registrations before deleting the object.
 */
#include "animation_physics/physics/PhysicsServicesImpl.h"

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsSystem.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "framework/app/PhysicsServices.h"

namespace xgs::havok {

namespace {

// The framework's view of the physics subsystem; it also relays the physics
// system's start and stop to the application's callback.
class Services final : public PhysicsServices, public System::Callback {
public:
    bool StartSystem() override {
        System* system = System::CreateInstance();
        if (!system) return false;
        system->SetCallback(this);
        game::PhysicsWorld::SetScene(&m_world);
        return true;
    }
    void StopSystem() override {
        // Bodies and world go first, because the system traces any physics objects still alive
        // when it finalizes.
        if (m_world.HasWorld()) {
            m_world.EmptyWorld();
            m_world.ReleaseWorld();
        }
        System::DestroyInstance();
    }
    void Restart() override {
        if (System* system = System::GetInstance()) system->Restart();
    }
    void SetCallback(PhysicsServices::Callback* callback) override { m_callback = callback; }
    void CreateCollisionFilter() override { CollisionFilter::CreateInstance(); }
    void DeleteCollisionFilter() override { CollisionFilter::DestroyInstance(); }
    game::PhysicsWorldHooks* GetWorldHooks() override { return &m_world; }
    uint32_t* GetDebugBits() override {
        System* system = System::GetInstance();
        return system ? &system->DebugBits() : nullptr;
    }

    void OnStarted() override {
        if (m_callback) m_callback->OnPhysicsStarted();
    }
    void OnStopping() override {
        if (m_callback) m_callback->OnPhysicsStopping();
    }

private:
    game::PhysicsWorld m_world;
    PhysicsServices::Callback* m_callback = nullptr;
};

Services* g_services = nullptr;

}  // namespace

void InstallPhysicsServices() {
    // A second install keeps the first object.
    if (g_services) return;
    g_services = new Services;
    SetPhysicsServices(g_services);
    InstallHktResourceHolder();
}

void UninstallPhysicsServices() {
    if (!g_services) return;
    UninstallHktResourceHolder();
    SetPhysicsServices(nullptr);
    // Another holder may have been registered since, and it keeps its place.
    if (game::PhysicsWorld::GetScene() == g_services->GetWorldHooks()) game::PhysicsWorld::SetScene(nullptr);
    delete g_services;
    g_services = nullptr;
}

}  // namespace xgs::havok
