/*
 * Turns physics contacts into damage records, queued contact reports and tunnelling corrections.
 * The damage control filters each contact through Accepts, fills its one shared record under its
 * lock and adds it to hits, then disables the contact point so the bodies pass through. The
 * contact procedure appends accepted contacts under its own lock, from the callback or from
 * AddContact, and Flush later hands them to the derived class. The sweep guard stands apart and
 * compares one body's position with the last one it stored.
 */
#include "animation_physics/physics/ContactDamage.h"

#include <algorithm>
#include <mutex>

#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/HitQuery.h"
#include "framework/scene/SceneObject.h"

using xgs::havok::FromPhysics;
using xgs::havok::GetGameObjectLink;
using xgs::havok::kPropertyOwner;
using xgs::havok::PropertyPointer;
using xgs::havok::ToPhysics;

namespace {

xgs::game::SceneObject* OwnerOf(const pal::physics::WorldObject* object) {
    return object ? PropertyPointer<xgs::game::SceneObject>(object->GetProperty(kPropertyOwner)) : nullptr;
}

bool Contains(const std::vector<xgs::havok::PhysicsRef<pal::physics::RigidBody>>& list,
              const pal::physics::RigidBody* body) {
    return std::any_of(list.begin(), list.end(), [body](const auto& r) { return r.Get() == body; });
}

}  // namespace

// ---- contact damage ----

RigidBodyContactDamageControl::RigidBodyContactDamageControl() {
    record.Reset();
    record.parts.SetCapacity(4);
}

RigidBodyContactDamageControl::~RigidBodyContactDamageControl() {
    // The bodies were given a plain pointer to this listener, so it must be gone from each of them
    // before the object dies.
    for (auto& body : bodies) body->RemoveContactListener(this);
}

// Adds one body to the watched ones, while owner, mode and record belong to the whole control:
// after several calls the last owner and mode count for all bodies. A null body adds nothing but
// still sets them.
void RigidBodyContactDamageControl::Attach(pal::physics::RigidBody* body, xgs::game::SceneObject* owner_,
                                           int32_t mode_) {
    owner = owner_;
    mode = mode_;
    passThrough = 1;
    if (body) {
        bodies.emplace_back(body);
        body->AddContactListener(this);
    }
    record.Reset();
    if (owner) record.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf());
    record.flags = kBreakFlags;
    if (record.parts.Capacity() == 0) record.parts.SetCapacity(1);
}

void RigidBodyContactDamageControl::AttachList(pal::physics::RigidBody* const* list, uint32_t count,
                                               xgs::game::SceneObject* owner_, int32_t mode_) {
    for (uint32_t i = 0; i < count; ++i) Attach(list[i], owner_, mode_);
}

xgs::game::SceneObject* RigidBodyContactDamageControl::Accepts(const pal::physics::WorldObject* body,
                                                               bool& area) const {
    xgs::game::SceneObject* target = OwnerOf(body);
    const xgs::havok::GameObjectLink& link = GetGameObjectLink();
    if (!target || !link.IsMapObject(target) || !link.IsBrokenByDamage(target, record)) return nullptr;
    const int32_t kind = link.GetCrashHolderType(target);
    // Kinds outside 0 to 31 are ruled out first, since shifting by them would be undefined. Kind 4
    // gives 0x10, which is in 0x74, so it is listed; kind 3 gives 0x08, which is not.
    const bool listed = kind >= 0 && kind < 32 && (kModeOneKinds & (1u << kind)) != 0;
    if (!(mode == 2 || (mode == 1 && listed))) return nullptr;
    // Can only come out true in mode 2, as mode 1 has already refused the unlisted kinds. It makes
    // RecordHit use radiusValue as the radius instead of 0.
    area = !listed;
    return target;
}

bool RigidBodyContactDamageControl::BreaksOwnerOf(const pal::physics::WorldObject* body) const {
    bool area = false;
    return body && Accepts(body, area) != nullptr;
}

void RigidBodyContactDamageControl::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    if (mode == 0 || (*event.flags & pal::physics::kContactPointDisabled)) return;
    const bool ownFirst = Contains(bodies, event.bodies[0]);
    pal::physics::RigidBody* other = ownFirst ? event.bodies[1] : event.bodies[0];
    bool area = false;
    xgs::game::SceneObject* target = Accepts(other, area);
    if (!target) return;
    // A target that is already network-dead gets no new record, yet its contact is still disabled
    // below, so the watched body does not bump into it.
    if (!GetGameObjectLink().IsNetworkDead(target)) {
        std::lock_guard guard(lock);
        tpk::mt::Vector normal = FromPhysics(event.normal);
        // The event's normal depends on the order of the two bodies. Turning it when the watched
        // body comes first gives the part's normal the same sense in both orders; the record's
        // direction is built from the unturned one.
        if (ownFirst) normal = {-normal.x, -normal.y, -normal.z, normal.w};
        RecordHit(FromPhysics(event.position), FromPhysics(event.normal),
                  {other, FromPhysics(event.position), normal, target}, area);
    }
    if (passThrough) *event.flags |= pal::physics::kContactPointDisabled;
}

void RigidBodyContactDamageControl::AddCastHit(const pal::physics::CdPoint& hit, int32_t side,
                                               const tpk::mt::Vector& position, const tpk::mt::Vector& normal) {
    const pal::physics::WorldObject* collidable = side == 0 ? hit.objectA : hit.objectB;
    if (!collidable || collidable->GetKind() != pal::physics::ObjectKind::RigidBody) return;
    bool area = false;
    xgs::game::SceneObject* target = Accepts(collidable, area);
    if (!target || GetGameObjectLink().IsNetworkDead(target)) return;
    std::lock_guard guard(lock);
    // A cast has no body order to go by, so the part's normal is always the reverse of the given
    // one, brought to unit length.
    tpk::mt::Vector turned{-normal.x, -normal.y, -normal.z, 0.0f};
    tpk::mt::Vec3Normalize(turned);
    RecordHit(position, normal,
              {static_cast<pal::physics::RigidBody*>(const_cast<pal::physics::WorldObject*>(collidable)), position,
               turned, target},
              area);
}

// Call with the lock held: the one shared record is filled in place before it goes to hits. The
// team is read anew for each hit, so a change after Attach counts; without an owner it is -1.
void RigidBodyContactDamageControl::RecordHit(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                                              const HitInfo& info, bool area) {
    record.attackerTeam = owner ? GetGameObjectLink().GetTeam(owner) : -1;
    record.position = position;
    record.direction = {normal.x * directionScale, normal.y * directionScale, normal.z * directionScale,
                        record.direction.w};
    record.radius = area ? radiusValue : 0.0f;
    RefPair part;
    part.position = info.position;
    part.normal = info.normal;
    part.body.Set(info.body);
    SetSingle(record.parts, part);
    hits.Add(tpk::ut::WeakPtr<xgs::game::SceneObject>(info.mapObject->LockSelf()), record);
    // Keeps this hit's body from staying behind in the shared record.
    record.parts.Clear();
}

// ---- queued contacts ----

RigidBodyContactProcedure::~RigidBodyContactProcedure() { DetachAll(); }

bool RigidBodyContactProcedure::Accept(pal::physics::RigidBody* other, const ContactInfo&) {
    xgs::game::SceneObject* target = OwnerOf(other);
    return target && GetGameObjectLink().IsMapObject(target);
}

void RigidBodyContactProcedure::AddBody(pal::physics::RigidBody* body) {
    if (!body) return;
    std::lock_guard guard(contactLock);
    bodies.emplace_back(body);
    body->AddContactListener(this);
}

void RigidBodyContactProcedure::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    ContactInfo info;
    info.position = FromPhysics(event.position);
    info.normal = {event.normal.x, event.normal.y, event.normal.z, event.distance};
    info.separatingVelocity = event.separatingVelocity;
    info.toi = event.type == pal::physics::ContactPointEvent::kToi ? 1 : 0;
    std::lock_guard guard(contactLock);
    // Without bodies the procedure is detached and a late event is dropped. A full queue refuses
    // new contacts and keeps the older ones.
    if (bodies.empty() || Full()) return;
    // When both bodies are watched, the first counts as own and the second as the other.
    pal::physics::RigidBody* own = Contains(bodies, event.bodies[0]) ? event.bodies[0] : event.bodies[1];
    pal::physics::RigidBody* other = own == event.bodies[0] ? event.bodies[1] : event.bodies[0];
    if (!Accept(other, info)) return;
    info.userData = MakeUserData(own, other);
    info.ownBody = own;
    contacts.push_back(std::move(info));
}

void RigidBodyContactProcedure::AddContact(pal::physics::RigidBody* own, const pal::physics::CdPoint& hit,
                                           const tpk::mt::Vector& velocity) {
    {
        std::lock_guard guard(contactLock);
        if (Full()) return;
    }
    ContactInfo info;
    info.position = FromPhysics(hit.position);
    info.normal = FromPhysics(hit.normal);
    // Negative while the velocity runs against the normal: normal (0, 1, 0) with velocity (0, -3,
    // 0) gives -3.
    info.separatingVelocity = tpk::mt::Vec3Dot(info.normal, velocity);
    const pal::physics::WorldObject* first = hit.objectA == own ? hit.objectB : hit.objectA;
    // Null when the other side is not a rigid body. The default Accept refuses null; an override
    // that lets it through also gets null in MakeUserData.
    pal::physics::RigidBody* other =
        first && first->GetKind() == pal::physics::ObjectKind::RigidBody
            ? static_cast<pal::physics::RigidBody*>(const_cast<pal::physics::WorldObject*>(first))
            : nullptr;
    if (!Accept(other, info)) return;
    info.userData = MakeUserData(own, other);
    std::lock_guard guard(contactLock);
    contacts.push_back(std::move(info));
}

// Holds the lock through the whole pass, so callbacks on other threads wait until the queue is
// empty. Process must not queue contacts itself: growing the vector could move the elements this
// loop is walking over.
void RigidBodyContactProcedure::Flush() {
    std::lock_guard guard(contactLock);
    for (ContactInfo& contact : contacts) {
        Process(contact);
        contact.userData.reset();
    }
    contacts.clear();
    // Comes after the loop, so contacts queued before the request are still processed. DetachAll
    // takes contactLock a second time on this thread, which relies on the lock being recursive.
    if (detachPending) {
        DetachAll();
        detachPending = 0;
    }
}

// Unregisters before dropping the references, since a body may not outlive its last one. A second
// call finds empty lists and does nothing.
void RigidBodyContactProcedure::DetachAll() {
    std::lock_guard guard(contactLock);
    for (auto& body : bodies)
        if (body->HasContactListener(this)) body->RemoveContactListener(this);
    bodies.clear();
    bodies.shrink_to_fit();
    contacts.clear();
    contacts.shrink_to_fit();
}

// ---- the sweep guard ----

bool BodySweepGuard::Update(tpk::mt::Vector& out) {
    pal::physics::World* world = body ? body->GetWorld() : nullptr;
    if (!world) return false;
    tpk::mt::Vector p = FromPhysics(body->GetPosition());
    p.w = 1.0f;
    const tpk::mt::Vector moved = tpk::mt::Vec3Sub(p, lastPosition);
    bool corrected = false;
    // Compares squares, so the limit is a move of 100 units; a longer one is taken over as the new
    // last position without a ray.
    if (tpk::mt::Vec3LengthSq(moved) < kMaxSweepSquared) {
        hit_query::FrontClosestRayHitCollector ray;
        world->CastRay({ToPhysics(lastPosition), ToPhysics(p), kRayFilter}, ray);
        if (ray.HasHit()) {
            const float f = ray.GetHit().fraction;
            const pal::physics::Vector4 n = ray.GetHit().normal;
            // The hit point pushed out along the surface normal. From x 0 to x 10 with fraction
            // 0.4, normal x -1 and offset 0.5 this gives 4 - 0.5 = 3.5, and out.x becomes -6.5.
            const tpk::mt::Vector fixed{lastPosition.x + moved.x * f + n.x * offset,
                                        lastPosition.y + moved.y * f + n.y * offset,
                                        lastPosition.z + moved.z * f + n.z * offset, 1.0f};
            out = {fixed.x - p.x, fixed.y - p.y, fixed.z - p.z, 1.0f};
            body->Activate();
            const pal::physics::Vector4 v = body->GetLinearVelocity();
            // The body is not moved directly; the correction is added to its velocity at 60 steps
            // a second, so an out.x of -6.5 adds -390.
            body->SetLinearVelocity({v.x + out.x * 60.0f, v.y + out.y * 60.0f, v.z + out.z * 60.0f, 0.0f});
            p = fixed;
            corrected = true;
        }
    }
    // After a correction this is the corrected point, not where the body still is, so the next ray
    // starts from the near side of the surface.
    lastPosition = p;
    return corrected;
}
