/*
 * Builds bodies from records, queues their way into and out of the world, and stamps the
 * properties that identify them. Changes meant for the whole group run through ForEachBody, while
 * the contact listener is attached to the main body alone. The map manager is looked up anew on
 * each use and may be absent: bodies are then still built and owned, but nothing is queued for
 * them.
 */
#include "map/physics/RigidBody.h"

#include <utility>

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "map/loading/MapMgr.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"

namespace map {

namespace {

namespace ph = pal::physics;

ph::Ref<ph::RigidBody> Build(const ph::RigidBodyInfo& info) {
    // The layer copies what it needs of the record.
    ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
    if (!body) tpk::DebugPrint("map::RigidBody : the physics layer refused a body\n");
    return body;
}

// Keeps negative values readable as signed 64-bit numbers: -1 is stored with all 64 bits set, not
// as 0xFFFFFFFF.
uint64_t SignExtended(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

void QueueAdd(MapEntityBatch* batch, ph::RigidBody* body) {
    if (batch)
        batch->QueueAdd(body);
    else
        tpk::DebugPrint("map::RigidBody : no map manager; the body stays out of the world\n");
}

}  // namespace

RigidBody::~RigidBody() { Destroy(); }

RigidBody::RigidBody(RigidBody&& other) noexcept
    : m_main(std::move(other.m_main)),
      m_extras(std::move(other.m_extras)),
      m_listener(std::exchange(other.m_listener, nullptr)) {
    // A moved-from vector is only promised to be valid, not empty, so it is cleared explicitly.
    other.m_extras.clear();
}

RigidBody& RigidBody::operator=(RigidBody&& other) noexcept {
    // Without this test a self-move would destroy the bodies it is meant to keep.
    if (this == &other) return *this;
    Destroy();
    m_main = std::move(other.m_main);
    m_extras = std::move(other.m_extras);
    other.m_extras.clear();
    m_listener = std::exchange(other.m_listener, nullptr);
    return *this;
}

MapEntityBatch* RigidBody::Batch() {
    MapMgr* manager = MapMgr::GetInstance();
    return manager ? &manager->entityBatch : nullptr;
}

template <typename F>
void RigidBody::ForEachBody(F&& f) const {
    // The main body comes first, then the extras in the order they were added; SetUserInfoDeferred
    // records its commands in this order.
    if (m_main) f(*m_main);
    for (const ph::Ref<ph::RigidBody>& body : m_extras) f(*body);
}

bool RigidBody::Create(const ph::RigidBodyInfo& info) {
    // The old bodies go before the new record is tried, so a refused record does not bring them
    // back.
    Destroy();
    m_main = Build(info);
    if (!m_main) return false;
    QueueAdd(Batch(), m_main.Get());
    return true;
}

bool RigidBody::AddBody(const ph::RigidBodyInfo& info) {
    ph::Ref<ph::RigidBody> body = Build(info);
    if (!body) return false;
    // The batch gets the body's address, which stays the same when the reference moves into the
    // vector.
    QueueAdd(Batch(), body.Get());
    m_extras.push_back(std::move(body));
    return true;
}

// The order matters: recorded commands are withdrawn while the bodies are still held, then stamps
// and listeners come off, then the removal is queued, and only then is the reference released.
// Calling it on an empty wrapper does nothing harmful, which Create and the destructor rely on.
void RigidBody::Destroy() {
    MapEntityBatch* batch = Batch();
    // Recorded commands that still name a body (its owner stamp, the
    // preload step's add list) must not reach it once it has gone.
    if (MapMgr* manager = MapMgr::GetInstance())
        ForEachBody([&](ph::RigidBody& body) { manager->WithdrawCommands(&body); });
    if (m_main) {
        ph::RigidBody& main = *m_main;
        if (main.HasProperty(kBodyPropertyOwner)) main.RemoveProperty(kBodyPropertyOwner);
        // The exchange clears the member in the same step, and the list copied below no longer
        // holds this listener.
        if (m_listener) main.RemoveContactListener(std::exchange(m_listener, nullptr));
        // A copy: removing changes the body's own list.
        const std::vector<ph::ContactListener*> others = main.GetContactListeners();
        for (ph::ContactListener* listener : others)
            if (listener) main.RemoveContactListener(listener);
        if (batch) batch->QueueRemove(&main);
        m_main.Release();
    }
    // Extras go too when there is no main body: AddBody does not need one,
    // and a body left queued or in the world would outlive its owner there.
    for (ph::Ref<ph::RigidBody>& body : m_extras) {
        if (body->HasProperty(kBodyPropertyOwner)) body->RemoveProperty(kBodyPropertyOwner);
        if (batch) batch->QueueRemove(body.Get());
        body.Release();
    }
    m_extras.clear();
    m_listener = nullptr;
}

void RigidBody::RemoveFromWorld() {
    if (!m_main) return;
    // Detached before the batch is tested, so the listener comes off even without a map manager.
    if (m_listener) m_main->RemoveContactListener(std::exchange(m_listener, nullptr));
    MapEntityBatch* batch = Batch();
    if (!batch) return;
    ForEachBody([&](ph::RigidBody& body) { batch->QueueRemove(&body); });
}

void RigidBody::SetContactListener(ph::ContactListener* listener) {
    if (!m_main) return;
    // Taking the old listener off first keeps at most one attached through this wrapper, and
    // setting the same one again does not double it. Null just detaches.
    if (m_listener) m_main->RemoveContactListener(m_listener);
    m_listener = listener;
    if (listener) m_main->AddContactListener(listener);
}

void RigidBody::SetProperty(uint32_t key, int32_t value) {
    if (!m_main) return;
    ForEachBody([&](ph::RigidBody& body) { body.SetProperty(key, SignExtended(value)); });
}

void RigidBody::SetOwner(const void* owner) {
    if (!m_main) return;
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
    ForEachBody([&](ph::RigidBody& body) { body.SetProperty(kBodyPropertyOwner, value); });
}

void RigidBody::SetUserInfo(const void* owner, int32_t index, int32_t classCode, const uint16_t* code) {
    if (!m_main) return;
    // Class code 5 with code 3 gives 0x00030005. The class code has to fit in 16 bits: higher
    // bits, or the sign bits of a negative value, would mix into the code's half.
    const uint32_t classWord = static_cast<uint32_t>(classCode) | (static_cast<uint32_t>(code ? *code : 0u) << 16);
    const auto ownerValue = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
    ForEachBody([&](ph::RigidBody& body) {
        body.SetProperty(kBodyPropertyOwner, ownerValue);
        body.SetProperty(kBodyPropertyIndex, SignExtended(index));
        body.SetProperty(kBodyPropertyClassWord, classWord);
    });
}

void RigidBody::SetUserInfoDeferred(const Preload_Base* preload, int32_t index, int32_t classCode,
                                    const uint16_t* code) {
    if (!m_main) return;
    // Index and class word are usable at once, while the owner reads 0 until the recorded command
    // has run. Without a manager it stays 0.
    SetUserInfo(nullptr, index, classCode, code);
    MapMgr* manager = MapMgr::GetInstance();
    if (!manager) {
        tpk::DebugPrint("map::RigidBody : no map manager records the bodies' owner\n");
        return;
    }
    ForEachBody([&](ph::RigidBody& body) {
        // A refused record affects that body alone; the loop goes on with the rest.
        if (!manager->RecordPhysicsOwner(&body, preload))
            tpk::DebugPrint("map::RigidBody : the command queue refused a body's owner record\n");
    });
}

float RigidBody::GetHalfExtentProduct() const {
    if (!m_main || !m_main->GetShape()) return 0.0f;
    ph::Aabb box;
    // The identity transform keeps position and rotation out of the result. A box of 2 x 4 x 6
    // gives 1 x 2 x 3 = 6, an eighth of its volume.
    m_main->GetShape()->GetAabb(ph::Transform{}, kHalfExtentTolerance, box);
    const float hx = (box.max.x - box.min.x) * 0.5f;
    const float hy = (box.max.y - box.min.y) * 0.5f;
    const float hz = (box.max.z - box.min.z) * 0.5f;
    return hx * hy * hz;
}

void RigidBody::ActivateAround(float margin) const {
    if (!m_main || !m_main->GetShape()) return;
    xgs::game::PhysicsWorld* scene = xgs::game::PhysicsWorld::GetScene();
    ph::World* world = scene ? scene->GetWorld() : nullptr;
    if (!world) return;
    ph::Aabb box;
    // Unlike GetHalfExtentProduct, this takes the body's own box rather than the shape's under an
    // identity transform. With a margin of 0.5, a side from -1 to 1 becomes -1.5 to 1.5.
    m_main->GetAabb(box);
    box.min.x -= margin;
    box.min.y -= margin;
    box.min.z -= margin;
    box.max.x += margin;
    box.max.y += margin;
    box.max.z += margin;
    world->ActivateRegion(box);
}

}  // namespace map
