#include "animation_physics/physics/PhysicsWorld.h"

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsSystem.h"

namespace xgs::game {

namespace {

PhysicsWorld* g_scene = nullptr;

}  // namespace

PhysicsWorld* PhysicsWorld::GetScene() { return g_scene; }
void PhysicsWorld::SetScene(PhysicsWorld* holder) { g_scene = holder; }

tpk::mt::Vector PhysicsWorld::SceneGravity() {
    if (g_scene) {
        if (pal::physics::World* world = g_scene->GetWorld()) return havok::FromPhysics(world->GetGravity());
    }
    return {0.0f, kGravity, 0.0f, 0.0f};
}

PhysicsWorld::~PhysicsWorld() {
    Destroy();
    if (g_scene == this) g_scene = nullptr;
}

bool PhysicsWorld::Create(havok::System* system) {
    m_system = system;
    pal::physics::WorldInfo info;
    info.gravity = {0.0f, kGravity, 0.0f, 0.0f};
    info.broadPhaseBounds = {{-kWorldExtent, -kWorldExtent, -kWorldExtent, 0.0f},
                             {kWorldExtent, kWorldExtent, kWorldExtent, 0.0f}};
    info.deactivation = true;
    m_world = pal::physics::World::Create(info);
    if (m_filter) m_world->SetCollisionFilter(m_filter, true);
    return true;
}

void PhysicsWorld::Destroy() { m_world.Release(); }

bool PhysicsWorld::CreateWorld() { return Create(havok::System::GetInstance()); }

void PhysicsWorld::StepWorld(float seconds) {
    if (m_world) m_world->Step(seconds);
}

void PhysicsWorld::EmptyWorld() {
    if (!m_world) return;
    pal::physics::WorldLock lock(m_world.Get());
    m_world->RemoveAll();
}

}  // namespace xgs::game
