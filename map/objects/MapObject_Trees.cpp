/*
 * Keeps the map's trees and props, finds the one a hit belongs to and carries out its break over
 * the following passes. A hit arrives by body through OnMessage or by placement index through
 * BreakByIndex; both store the push in the member, queue a request and take the member out of the
 * body map. SafeUpdate works off the queue, swapping each broken tree for a falling one, and
 * copies body positions to the models. Update caps the falling bodies' speed and lists those that
 * are finished, which the next SafeUpdate lets go.
 */
#include "map/objects/MapObject_Trees.h"

#include <algorithm>
#include <cmath>

#include "base/math/Quaternion.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapNetworkLink.h"
#include "map/objects/MapObject_AnyObject.h"
#include "map/objects/MapObject_Tree.h"
#include "map/objects/TreeModel.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"

namespace map {

namespace {

// Gives null for a part whose body is gone or isn't a rigid body, so callers can skip it with one
// check.
const pal::physics::WorldObject* HitBody(const RefPair& part) {
    const pal::physics::WorldObject* body = part.body.Get();
    return body && body->GetKind() == pal::physics::ObjectKind::RigidBody ? body : nullptr;
}

bool IsSilent(const DamageInfo& damage) { return (damage.flags & kDamageBreakSilently) != 0; }

// Scales the vector down evenly, so its direction holds: (25, 0, 0) with a limit of 10 becomes
// (10, 0, 0). The early return also keeps a zero length out of the division.
void LimitVelocity(pal::physics::RigidBody& body, bool angular, float limit) {
    pal::physics::Vector4 v = angular ? body.GetAngularVelocity() : body.GetLinearVelocity();
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= limit) return;
    const float k = limit / length;
    v = {v.x * k, v.y * k, v.z * k, v.w};
    if (angular)
        body.SetAngularVelocity(v);
    else
        body.SetLinearVelocity(v);
}

}  // namespace

MapObject_Trees::MapObject_Trees(InitParam& param) : MapObject_Base(param) {
    maxDurability = 1.0f;
    durability = 1.0f;
    m_index.reserve(kIndexReserve);
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
}

MapObject_Trees::~MapObject_Trees() {
    // m_removals shares its handles with m_falling, so a falling tree is released only once both
    // are cleared.
    m_removals.clear();
    m_falling.clear();
    m_requests.clear();
    m_fallen.clear();
    m_bodies.clear();
    m_bodiless.clear();
    m_index.clear();
    m_stumps.clear();
}

MapObject_IAnyObject* MapObject_Trees::AddMember(int32_t index, MemberKind kind, const AnyObjectCreateParam& param) {
    AnyObjectCreateParam own = param;
    own.group = this;
    // Counts the members that have a body so far; bodiless ones use up no number.
    const auto number = static_cast<int32_t>(m_bodies.size());
    tpk::ut::SmartPtr<MapObject_IAnyObject> object;
    if (kind == MemberKind::Tree)
        object = MapObject_Tree::Make(number, *this, own);
    else
        object = MapObject_AnyObject::Make(number, *this, own);
    if (!object) return nullptr;
    AddObject(index, object);
    return object.Get();
}

void MapObject_Trees::AddObject(int32_t index, const tpk::ut::SmartPtr<MapObject_IAnyObject>& object) {
    if (!object) return;
    // The body is the map's key, so it must exist before the object is added. One created later
    // would leave the member in m_bodiless, out of reach of FindByBody.
    const RigidBody* body = object->GetBody();
    if (body && body->Main())
        m_bodies[body->Main()] = object;
    else
        m_bodiless.push_back(object);
    if (index < 0) return;
    const auto at = static_cast<size_t>(index);
    // Grows to twice the index, so rising indices don't resize each time: 5000 gives 10000
    // entries. The at + 1 covers index 0, where doubling gives nothing. Slots in between hold
    // empty weak handles.
    if (at >= m_index.size()) m_index.resize(std::max(2 * at, at + 1));
    m_index[at] = tpk::ut::WeakPtr<MapObject_IAnyObject>(object);
}

// A list keeps its elements in place, so references to earlier stumps stay valid as more are
// added.
TreeStump& MapObject_Trees::AddStump() { return m_stumps.emplace_back(); }

std::vector<const MapObject_IAnyObject*> MapObject_Trees::Members() const {
    std::vector<const MapObject_IAnyObject*> members;
    members.reserve(m_bodies.size() + m_bodiless.size());
    for (const auto& [body, object] : m_bodies) members.push_back(object.Get());
    for (const auto& object : m_bodiless) members.push_back(object.Get());
    return members;
}

// A member already broken is no longer in the map, so its old body gives null here.
MapObject_IAnyObject* MapObject_Trees::FindByBody(const pal::physics::WorldObject* body) const {
    const auto found = body ? m_bodies.find(body) : m_bodies.end();
    return found == m_bodies.end() ? nullptr : found->second.Get();
}

bool MapObject_Trees::OnMessage(uint32_t code, void* message) {
    if (code != kDamageMessage) return MapObject_Base::OnMessage(code, message);
    auto* damage = static_cast<DamageInfo*>(message);
    if (!damage) return false;
    // Clears bit 0 of the result and leaves the others; OnDamaged sets it again once a member
    // really breaks.
    damage->Result() &= static_cast<uint8_t>(~1u);
    if (!IsDamageable(*damage)) return false;
    if (!IsDead()) {
        SplitDamage(*damage);
        ApplyDamage(*damage);
    }
    return true;
}

// One part that reaches a hittable member is enough; the other parts may belong to anything.
bool MapObject_Trees::IsDamageable(const DamageInfo& damage) const {
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const MapObject_IAnyObject* object = FindByBody(HitBody(damage.parts[i]));
        if (object && object->IsHittable()) return true;
    }
    return false;
}

void MapObject_Trees::SplitDamage(const DamageInfo& damage) {
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(LockSelf());
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        // Each part travels in its own copy, so the caller's list stays whole for ApplyDamage
        // afterwards.
        DamageInfo single = damage;
        SetSingle(single.parts, damage.parts[i]);
        uint32_t code = kDamageMessage;
        GetMapNetwork().OnObjectMessage(self, code, &single);
    }
}

void MapObject_Trees::OnDamaged(DamageInfo& damage) {
    for (uint64_t i = 0; i < damage.parts.Count(); ++i) {
        const pal::physics::WorldObject* body = HitBody(damage.parts[i]);
        const auto found = body ? m_bodies.find(body) : m_bodies.end();
        if (found == m_bodies.end()) continue;
        // A handle of its own, since erasing the map entry below would otherwise drop the one in
        // use.
        const tpk::ut::SmartPtr<MapObject_IAnyObject> object = found->second;
        if (!object || !object->IsHittable()) continue;
        int32_t index = -1;
        // Ends on the last part with this body: for parts A, B, A the index of A is 2. When the
        // outer loop reaches the second A, its entry is already erased, so the member is hit and
        // queued once.
        for (uint64_t k = 0; k < damage.parts.Count(); ++k)
            if (damage.parts[k].body.Get() == body) index = static_cast<int32_t>(k);
        object->OnHit({index, &damage});
        m_requests.push_back({IsSilent(damage), object});
        m_bodies.erase(found);
        damage.Result() |= 1u;
    }
}

bool MapObject_Trees::IsRequested(const MapObject_IAnyObject* object) const {
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [object](const FallRequest& request) { return request.object.Get() == object; });
}

void MapObject_Trees::BreakByIndex(uint32_t index, const DamageInfo& damage) {
    if (index >= m_index.size()) return;
    // The table holds weak handles, so a member that has been released gives null and the call
    // does nothing.
    const tpk::ut::SmartPtr<MapObject_IAnyObject> object = m_index[index].Lock();
    if (!object || !object->IsHittable()) return;
    int32_t hit = -1;
    // Picks the last part without a body, or -1 when every part has one.
    for (uint64_t k = 0; k < damage.parts.Count(); ++k)
        if (!damage.parts[k].body.Get()) hit = static_cast<int32_t>(k);
    // Runs before the check for a waiting request, so a second break updates the push of a tree
    // still in the queue without queuing it twice.
    object->OnHit({hit, &damage});
    if (!IsRequested(object.Get())) m_requests.push_back({IsSilent(damage), object});
    const RigidBody* body = object->GetBody();
    const auto found = body && body->Main() ? m_bodies.find(body->Main()) : m_bodies.end();
    if (found == m_bodies.end()) return;
    if (!IsRequested(found->second.Get())) m_requests.push_back({IsSilent(damage), found->second});
    // Once out of the map, the member can't be found by later hits on the same body.
    m_bodies.erase(found);
}

// Must run before the tree's TakeDown, because it still needs the trunk body to wake what lies
// around it.
void MapObject_Trees::StartFall(MapObject_Tree& tree) {
    if (const RigidBody* body = tree.GetBody()) body->ActivateAround(kActivateMargin);
    TreeFallInfo info;
    TreeParams params;
    if (!tree.GetFallInfo(info, params)) return;
    auto falling = tpk::ut::MakeShared<FallingTree>();
    falling->world = tree.GetFallMatrix();
    const tpk::mt::Vector at = falling->world.GetRow(3);
    if (info.fallSound) PlaySoundAt({at.x, at.y, at.z, 1.0f}, info.fallSound);

    pal::physics::Ref<pal::physics::Shape> hull = BuildFallingTreeHull(params);
    if (hull) {
        pal::physics::MassProperties mass;
        pal::physics::ComputeShapeMassProperties(*hull, kFallMass, mass);
        pal::physics::RigidBodyInfo record;
        record.m_shape = hull.Get();
        record.m_mass = kFallMass;
        record.m_inertia[0] = mass.inertiaDiagonal.x;
        record.m_inertia[1] = mass.inertiaDiagonal.y;
        record.m_inertia[2] = mass.inertiaDiagonal.z;
        record.m_collisionFilterInfo = kFallFilter;
        record.m_motionType = pal::physics::MotionType::Dynamic;
        record.m_qualityType = pal::physics::kQualityDebris;
        // Puts the centre of mass low in the trunk: at y = 2 for a height of 10.
        record.m_centerOfMass[1] = 0.2f * params.TrunkHeight();
        record.m_friction = 1.0f;
        record.m_restitution = 0.0f;
        record.m_linearDamping = 0.0f;
        record.m_angularDamping = 0.0f;
        tpk::mt::Quaternion rotation;
        tpk::mt::Quaternion::FromMatrix(rotation, falling->world);
        record.SetPlacement({at.x, at.y, at.z, 1.0f}, {rotation.x, rotation.y, rotation.z, rotation.w});
        const tpk::mt::Vector& lin = info.linear;
        const tpk::mt::Vector& ang = info.angular;
        const float linear[4] = {lin.x, lin.y, lin.z, 0.0f};
        const float angular[4] = {ang.x, ang.y, ang.z, 0.0f};
        std::copy(linear, linear + 4, record.m_linearVelocity);
        std::copy(angular, angular + 4, record.m_angularVelocity);
        if (falling->body.Create(record) && falling->body.Main()) {
            // Sets the starting velocities on the live body, so the limits below work on them. An
            // area hit can ask for up to 25 units per second and is cut to 10 here.
            falling->body.Main()->SetLinearVelocity({lin.x, lin.y, lin.z, 0.0f});
            falling->body.Main()->SetAngularVelocity({ang.x, ang.y, ang.z, 0.0f});
            LimitVelocity(*falling->body.Main(), false, kFallMaxLinear);
            LimitVelocity(*falling->body.Main(), true, kFallMaxAngular);
        }
    }
    // The falling model takes the stump's distance as its far distance. The change is made on a
    // copy, which lives only until this call returns.
    TreeParams drawn = params;
    drawn.farDistance = params.stumpDistance;
    TreeModelParam model;
    model.manager = owner;
    model.params = &drawn;
    model.world = falling->world;
    model.seed = info.seed;
    model.falling = true;
    falling->model = CreateTreeModel(model);
    // Added even if the hull or body failed; Update then finds no body and lists it for removal.
    m_falling.push_back(falling);
}

void MapObject_Trees::SafeUpdate() {
    // Trees broken in the previous pass are let go here, so they outlive their own break by one
    // pass.
    m_fallen.clear();
    if (!m_requests.empty()) {
        // Works on a swapped-out list, so a request made during the loop waits for the next pass
        // and can't disturb the iteration.
        std::vector<FallRequest> requests;
        requests.swap(m_requests);
        for (FallRequest& request : requests) {
            auto* tree = dynamic_cast<MapObject_Tree*>(request.object.Get());
            if (!tree) continue;
            // A silent break skips the falling tree and its sound, but the standing one is still
            // taken down.
            if (!request.silent) StartFall(*tree);
            tree->TakeDown();
            // Moving the handle out leaves the request empty, so clearing the list below releases
            // only the props.
            m_fallen.push_back(std::move(request.object));
        }
        // Props leave with their requests, before their removal is flushed.
        requests.clear();
        if (owner) owner->OnWorldStepBegin();
        GetMapNetwork().FlushSyncObjects();
    }
    // Leaving early loses no removals: they are drawn from m_falling, and both lists are trimmed
    // together below.
    if (m_falling.empty()) return;
    for (const auto& removal : m_removals)
        m_falling.remove_if([&](const tpk::ut::SmartPtr<FallingTree>& falling) { return falling.Get() == removal.Get(); });
    m_removals.clear();
    for (const auto& falling : m_falling) {
        falling->visible = falling->model && falling->model->IsVisible() ? 1 : 0;
        // An unseen tree keeps its old matrix, and the next Update lists it for removal. Falling
        // out of sight therefore ends the fall.
        if (!falling->visible) continue;
        const pal::physics::RigidBody* body = falling->body.Main();
        if (!body) continue;
        const pal::physics::Vector4 p = body->GetPosition();
        const pal::physics::Quat q = body->GetRotation();
        tpk::mt::Matrix::FromQuaternion(falling->world, {q.x, q.y, q.z, q.w});
        // The body gives rotation and position separately, so the position row is written after
        // the rotation.
        falling->world.SetRow(3, {p.x, p.y, p.z, 1.0f});
        falling->model->UpdateBounds(falling->world);
    }
}

void MapObject_Trees::Update(const xgs::game::UpdateContext& context) {
    (void)context;
    for (const auto& falling : m_falling) {
        pal::physics::RigidBody* body = falling->body.Main();
        // A falling tree is finished when it is out of sight or has no body; one whose body has
        // come to rest is added below.
        bool drop = !falling->visible || !body;
        if (body && body->GetWorld()) {
            // Our physics layer has no velocity caps of its own.
            LimitVelocity(*body, false, kFallMaxLinear);
            LimitVelocity(*body, true, kFallMaxAngular);
            drop = drop || !body->IsActive();
        }
        // Update can run again before SafeUpdate empties the list, so a tree already on it isn't
        // added twice. It is only listed here because the loop is walking m_falling.
        const bool listed = std::any_of(m_removals.begin(), m_removals.end(),
                                        [&](const auto& removal) { return removal.Get() == falling.Get(); });
        if (drop && !listed) m_removals.push_back(falling);
    }
}

}  // namespace map

map::MapObject_Trees* xgs::game::System::CreateMapObject_Trees(SceneObject::InitParamBase& param) {
    // The cast is unchecked: the caller must pass a MapObject_Base::InitParam, not just its base.
    return CreateTyped<map::MapObject_Trees>(static_cast<map::MapObject_Base::InitParam&>(param));
}
