#pragma once
// The physics subsystem as the framework sees it. The physics layer sits
// above the framework, so it registers this interface at program start; the
// framework's set-up starts the physics system through it, the scene system
// gets the scene's world holder from it, the Application creates and deletes
// the collision filter and hears the system start and stop, and the console
// reaches the physics debug bits. Without a registration there is no physics:
// the scene keeps its null world. Main thread only; the registered object
// outlives the framework.
#include <cstdint>

namespace xgs::game {
class PhysicsWorldHooks;
}

namespace xgs {

class PhysicsServices {
public:
    // Told when the physics system comes up after a restart and before it
    // goes down (the first start, in the framework's set-up, tells nobody).
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void OnPhysicsStarted() {}
        virtual void OnPhysicsStopping() {}
    };

    virtual ~PhysicsServices() = default;
    // Creates the physics system (deleting any earlier one); false when it
    // could not be made.
    virtual bool StartSystem() = 0;
    // Deletes the physics system; no physics object may be left.
    virtual void StopSystem() = 0;
    // Stops and starts the system's kit (between missions).
    virtual void Restart() = 0;
    virtual void SetCallback(Callback* callback) = 0;
    virtual void CreateCollisionFilter() = 0;
    virtual void DeleteCollisionFilter() = 0;
    // The scene's world holder, registered with the scene system.
    virtual game::PhysicsWorldHooks* GetWorldHooks() = 0;
    // The physics system's debug bits; null while there is no system.
    virtual uint32_t* GetDebugBits() = 0;
};

// Null removes the registration.
void SetPhysicsServices(PhysicsServices* services);
PhysicsServices* GetPhysicsServices();

}  // namespace xgs
