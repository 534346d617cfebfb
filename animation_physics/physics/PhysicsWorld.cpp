/*
 * Holds one physics world, the filter given to it and the list of pre-steps run before it steps.
 * CreateWorld builds the world from the current system, filter and helper count; StepWorld then
 * runs the pre-steps and the world step; EmptyWorld and ReleaseWorld take it down. List members
 * and holder point at each other, and whichever is destroyed first clears the other's link. A
 * process-wide pointer names the scene's holder, which SceneGravity reads.
 */
#include "animation_physics/physics/PhysicsWorld.h"

#include <algorithm>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsSystem.h"

namespace xgs::game {

namespace {

PhysicsWorld* g_scene = nullptr;
int32_t g_narrowPhaseHelpers = 0;

}  // namespace

PhysicsWorld* PhysicsWorld::GetScene() { return g_scene; }
void PhysicsWorld::SetScene(PhysicsWorld* holder) { g_scene = holder; }
void PhysicsWorld::SetNarrowPhaseHelpers(int32_t count) { g_narrowPhaseHelpers = std::max(count, 0); }
int32_t PhysicsWorld::GetNarrowPhaseHelpers() { return g_narrowPhaseHelpers; }

tpk::mt::Vector PhysicsWorld::SceneGravity() {
    if (g_scene) {
        if (pal::physics::World* world = g_scene->GetWorld()) return havok::FromPhysics(world->GetGravity());
    }
    return {0.0f, kGravity, 0.0f, 0.0f};
}

PhysicsPreStep::~PhysicsPreStep() {
    if (m_preStepHolder) m_preStepHolder->RemovePreStep(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Without this, a member destroyed later would call RemovePreStep on a dead holder.
    for (PhysicsPreStep* step : m_preSteps) step->m_preStepHolder = nullptr;
    m_preSteps.clear();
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
    m_world->SetNarrowPhaseHelpers(g_narrowPhaseHelpers);
    // SetFilter only stores the pointer, so a new world has to be given it here.
    if (m_filter) m_world->SetCollisionFilter(m_filter, true);
    return true;
}

void PhysicsWorld::Destroy() { m_world.Release(); }

bool PhysicsWorld::CreateWorld() { return Create(havok::System::GetInstance()); }

void PhysicsWorld::StepWorld(float seconds) {
    // No world means the pre-steps do not run either; the list is kept.
    if (!m_world) return;
    // By index: a member may add another while it steps (never remove one).
    for (size_t i = 0; i < m_preSteps.size(); ++i) m_preSteps[i]->PreWorldStep(*m_world, seconds);
    m_world->Step(seconds);
}

void PhysicsWorld::AddPreStep(PhysicsPreStep* step) {
    if (!step || step->m_preStepHolder == this) return;
    // A step sits in at most one list, because its single back pointer could not name two holders.
    if (step->m_preStepHolder) step->m_preStepHolder->RemovePreStep(step);
    m_preSteps.push_back(step);
    step->m_preStepHolder = this;
}

bool PhysicsWorld::RemovePreStep(PhysicsPreStep* step) {
    const auto found = std::find(m_preSteps.begin(), m_preSteps.end(), step);
    if (found == m_preSteps.end()) return false;
    m_preSteps.erase(found);
    step->m_preStepHolder = nullptr;
    return true;
}

bool PhysicsWorld::HasPreStep(const PhysicsPreStep* step) const {
    return std::find(m_preSteps.begin(), m_preSteps.end(), step) != m_preSteps.end();
}

void PhysicsWorld::EmptyWorld() {
    if (!m_world) return;
    pal::physics::WorldLock lock(m_world.Get());
    m_world->RemoveAll();
}

}  // namespace xgs::game
