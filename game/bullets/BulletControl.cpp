// BulletControl: set-up, aiming, the ballistic and ground-following steps,
// the post-step (bounces, age, fuse, following a stuck body).
#include "game/bullets/BulletControl.h"

#include <atomic>

#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/objects/GameObjectBase.h"

using tpk::mt::Vector;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

namespace {

// Forces w to 1 so that a following transform also applies the translation; stored points and
// transform results may carry another w.
Vector Point(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

// The velocity of AimAt and its length.
float Aim(Vector* out, const Vector& target, const Vector& from, float speed, float gravityFactor) {
    // With a distance of 60 and a speed of 2 the flight takes 30 steps. For a gravity of -10 the
    // lift is -10 / 3600 * 30 * 0.5 = -0.0417, so subtracting it adds 0.0417 upward per step, 1.25
    // units over the flight, which equals the drop in that half second.
    Vector d = tpk::mt::Vec3Sub(target, from);
    const float distance = tpk::mt::Vec3Length(d);
    // The negated test also catches a NaN speed, which would otherwise spread into the velocity.
    if (!(speed > 0.0f)) {
        // No flight time exists: the shot stays where it is.
        *out = {0.0f, 0.0f, 0.0f, target.w};
        return 0.0f;
    }
    const float steps = distance / speed;
    tpk::mt::Vec3SetLength(d, speed);
    // Half the gravity per step over the flight time cancels the drop of
    // g t^2 / 2; 1/3600 turns units per second squared into units per step
    // squared.
    const Vector lift =
        tpk::mt::Vec3Scale(xgs::game::PhysicsWorld::SceneGravity(), gravityFactor * 0.00027777778f * steps * 0.5f);
    *out = tpk::mt::Vec3Sub(d, lift);
    out->w = target.w;
    // The length after the lift differs from `speed` in general, so AimAt stores this value: SetUp
    // multiplies the launch axis by m_speed and needs the corrected length.
    return tpk::mt::Vec3Length(*out);
}

Vector BodyFrame(const pal::physics::WorldObject& body, tpk::mt::Matrix* frame) {
    xgs::havok::TransformToMatrix(*frame, body.GetTransform());
    return frame->GetRow(3);
}

// The element of the volume that still holds the body, or null.
const HitVolume::Element* StuckElement(const HitVolume* volume, int32_t index, const pal::physics::WorldObject* body) {
    // The volume is a plain pointer, so callers lock the stuck target before they come here. The
    // index is checked before use, and the body comparison rejects an element that meanwhile
    // belongs to another body.
    if (!volume || index < 0 || static_cast<size_t>(index) >= volume->GetElementCount()) return nullptr;
    const HitVolume::Element& element = volume->GetElement(static_cast<size_t>(index));
    return element.phantom.Get() == body ? &element : nullptr;
}

// An empty or expired handle answers false, so a contact with plain world geometry counts as
// something to bounce off.
bool IsGameObject(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) {
    const xgs::game::SceneObjectHandle locked = object.Lock();
    return locked && dynamic_cast<GameObjectBase*>(locked.Get()) != nullptr;
}

}  // namespace

// ---- InitParam ----

void BulletControl::InitParam::AimAt(Vector* out, const Vector& target, const Vector& from, float speed) {
    m_speed = Aim(out, target, from, speed, m_gravity_factor);
}

// For records whose m_speed must survive the aiming; the caller gets the corrected speed only as
// the length of `out`.
void BulletControl::InitParam::AimAtKeepSpeed(Vector* out, const Vector& target, const Vector& from,
                                              float speed) const {
    Aim(out, target, from, speed, m_gravity_factor);
}

// ---- set-up ----

BulletControl::BulletControl() {
    // Bullets may be made on any thread.
    static std::atomic<uint64_t> s_next_serial{1};
    // Relaxed order is enough because the number only has to be unique and guards no other data.
    // The first serial is 1, which leaves 0 as the value of a controller not yet numbered.
    m_serial = s_next_serial.fetch_add(1, std::memory_order_relaxed);
    m_contacts.SetCapacity(4);
    m_world_result = pal::physics::RayHit{};
}

BulletControl::~BulletControl() {
    if (m_registered && m_system) m_system->Unregister(this);
    ClearStick();
}

// Also relaunches a controller already in use. It resets the callbacks, contact mode, fuse and
// flags, so whatever a kind assigns to them before this call is lost.
void BulletControl::SetUp(const tpk::mt::Matrix& launch, const InitParam& param, xgs::game::SceneObject* host) {
    m_host = host;
    m_mode = kModeBallistic;
    m_param = param;
    m_pre_step_shared = param.m_target.IsEmpty() ? 0 : 1;
    m_age = 0;
    m_step_count = 0;
    m_finished = m_finished_now = m_hit_world = m_hit_barrier = m_explosive = m_fuse = 0;
    m_contact_mode = kContactStop;
    m_bounce_callback = nullptr;
    m_bounce_user = nullptr;
    m_touch_damage = 0;
    // Without m_hit_owner the shooter is spared at first; Bounce sets the flag later, so a
    // ricochet can hit him.
    m_can_hit_owner = param.m_hit_owner ? 1 : 0;
    m_penetrate = 0;
    m_expire = 1;
    m_hit_sound = 1;
    m_continuous = 0;

    m_axis_x = launch.GetRow(0);
    m_axis_y = launch.GetRow(1);
    m_axis_z = launch.GetRow(2);
    m_position = Point(launch.GetRow(3));
    // Both parts are in units per step and are converted together below. A speed of 2 along z with
    // an owner velocity of 0.1 along z gives 2.1 per step, about 126 units per second. The z axis
    // must have unit length or it scales the speed.
    const Vector launchVelocity =
        tpk::mt::Vec3Add(tpk::mt::Vec3Scale(m_axis_z, param.m_speed), param.m_owner_velocity);
    m_velocity = {launchVelocity.x * kStepsPerSecond, launchVelocity.y * kStepsPerSecond,
                  launchVelocity.z * kStepsPerSecond, m_velocity.w};
    const Vector accel = tpk::mt::Vec3Scale(xgs::game::PhysicsWorld::SceneGravity(), param.m_gravity_factor);
    m_accel = {accel.x, accel.y, accel.z, m_accel.w};
    m_prev_position = m_position;

    m_batched = 1;
    m_sweep = 0;
    m_state_callback = nullptr;
    m_state_user = nullptr;
    m_ground_height = 0.0f;
    ClearStick();
    // Must come before CreateCollisionShape, which builds the sphere from this radius.
    m_hit_radius = param.m_hit_size_adjust * param.m_size;

    m_collector.filterWord = kQueryFilter;
    m_collector.SetFilter(&BulletControl::AcceptBody, this);

    m_damage_info.Reset();
    m_damage_info.attacker = param.m_owner;
    m_damage_info.attackerTeam = param.m_team;
    // Uses the velocity in units per second, after the conversion above, so the impulse includes
    // the shooter's own motion.
    const Vector impulse = tpk::mt::Vec3Scale(m_velocity, param.m_hit_impulse_adjust);
    m_damage_info.direction = {impulse.x, impulse.y, impulse.z, m_velocity.w};
    m_damage_info.radius = param.m_explosion;
    m_damage_info.factor = param.m_damage_param;
    m_damage_info.amount = param.m_damage * param.m_damage_rate;
    if (param.m_friendly_damage) m_damage_info.flags |= DamageFlags::HurtsFriends;
    // A radius of 1 sets flag 0x02 alone, a radius of 3 or more sets 0x01 as well, and a radius of
    // 0 leaves the bullet without a blast.
    if (param.m_explosion > 1e-6f) {
        m_explosive = 1;
        m_damage_info.flags |= 0x02;
        if (param.m_explosion >= 3.0f) m_damage_info.flags |= 0x01;
    }
    if (param.m_is_penetration) m_penetrate = 1;

    CreateCollisionShape();
    m_world_result = pal::physics::RayHit{};
    // A relaunched controller is still linked in the system's list and must not be linked a second
    // time.
    if (!m_registered) {
        if (BulletMtSystem* system = BulletMtSystem::GetInstance()) {
            system->Register(this);
        } else {
            tpk::DebugPrint("BulletControl::SetUp( no BulletMtSystem : the bullet is never stepped )\n");
        }
    }
}

void BulletControl::CreateCollisionShape() {
    // A relaunched controller mostly keeps its size: its sphere, which
    // nothing changes, is kept too instead of being made again.
    if (!m_shape || m_shape_radius != m_hit_radius) m_shape = pal::physics::CreateSphereShape(m_hit_radius);
    // Remembers the radius the sphere was made with. It starts at -1, so the first call builds a
    // sphere for any real radius.
    m_shape_radius = m_hit_radius;
    m_transform = pal::physics::Transform{};
    m_transform.translation = ToPhysics(Point(m_position));
    m_collidable.shape = m_shape.Get();
    m_collidable.transform = m_transform;
    m_collidable.filterInfo = kBulletFilter;
}

// The mode changes even when no ground is found and false is returned. On success the position
// drops to just above the surface: with height 1 and ground 0.5 below, the fraction is 0.25 and
// the drop 0.4995.
bool BulletControl::StartGroundFollow(float height) {
    m_mode = kModeGround;
    m_pre_step_shared = 1;
    m_ground_height = height;
    // Measured before y is cleared, so the whole speed turns horizontal: (3, -4, 0) becomes (5, 0,
    // 0).
    const float speed = tpk::mt::Vec3Length(m_velocity);
    m_velocity.y = 0.0f;
    tpk::mt::Vec3SetLength(m_velocity, speed);
    pal::physics::RayHit hit;
    const Vector below{m_position.x, m_position.y - 2.0f * height, m_position.z, 1.0f};
    if (!CastGroundRay(m_position, below, &hit)) return false;
    m_position.y -= 2.0f * height * hit.fraction * 0.999f;
    return true;
}

// Sets the flags directly instead of calling Finish, which would set off a fuse. Contacts and
// unsent hits are dropped too.
void BulletControl::Retire() {
    m_finished = m_finished_now = 1;
    m_cast_pending = 0;
    m_contacts.Clear();
    m_hit_results.Clear();
}

bool BulletControl::HostRemoved() const { return m_host && m_host->IsRemoving(); }

// ---- the steps ----

void BulletControl::PreStep(const xgs::game::UpdateContext& context, bool deferSweep) {
    // Results of the previous step stay readable until here; clearing them first keeps an old
    // contact or world hit from ending the bullet again.
    m_contacts.Clear();
    m_cast_pending = 0;
    m_sweep_pending = 0;
    m_hit_world = 0;
    m_hit_barrier = 0;
    // A removed bullet lives on until the scene deletes it; it must hit
    // nothing meanwhile.
    if (!m_finished && HostRemoved()) Retire();
    if (m_mode == kModeGround) {
        m_sweep = 1;
        m_step_count = 1;
        GroundStep();
    } else if (m_mode == kModeBallistic) {
        // A batched bullet moves in every step but sweeps only in the frame's last one, when
        // stepsLeft is 0. An unbatched one sweeps in every step.
        if (m_batched == 1) {
            m_sweep = context.stepsLeft == 0 ? 1 : 0;
            m_step_count = context.steps;
        } else {
            m_sweep = 1;
            m_step_count = 1;
        }
        BallisticStep(deferSweep);
    }
}

void BulletControl::BallisticStep(bool deferSweep) {
    if (m_finished || m_stuck) return;
    // Counted anew in each step the bullet flies. This write to a shared object is why a bullet
    // with a target sets m_pre_step_shared.
    if (const xgs::game::SceneObjectHandle target = m_param.m_target.Lock()) target->AddIncomingBullet();
    m_velocity.x += m_accel.x * kStepSeconds;
    m_velocity.y += m_accel.y * kStepSeconds;
    m_velocity.z += m_accel.z * kStepSeconds;
    const Vector next{m_position.x + m_velocity.x * kStepSeconds, m_position.y + m_velocity.y * kStepSeconds,
                      m_position.z + m_velocity.z * kStepSeconds, 1.0f};
    // Steps without a sweep just advance. With three steps of 2 units in a frame, the third sweeps
    // all 6 units from m_prev_position, so nothing passed in between is skipped.
    if (!m_sweep) {
        m_position = next;
        return;
    }
    // The whole frame's path, from where the last swept step ended.
    m_sweep_from = m_prev_position;
    m_sweep_to = next;
    m_sweep_pending = 1;
    if (deferSweep) return;
    CastPendingSweep(nullptr);
    FinishPendingSweep();
}

void BulletControl::CastPendingSweep(pal::physics::QueryScratch* scratch) {
    if (!m_sweep_pending) return;
    hit_query::CastAabb(m_collector, m_sweep_from, m_sweep_to, {m_hit_radius, m_hit_radius, m_hit_radius, 0.0f},
                        scratch);
    hit_query::CollectDirtyVolumes(m_collector.hits, m_dirty_volumes);
}

void BulletControl::PrepareSweepCandidates() {
    if (!m_sweep_pending) return;
    // A volume met by several bullets is brought into place by the first.
    for (HitVolume* volume : m_dirty_volumes) volume->RefreshElements();
}

void BulletControl::FinishPendingSweep() {
    if (!m_sweep_pending) return;
    // Cleared before gathering, so a second call in the same step does nothing.
    m_sweep_pending = 0;
    GatherCandidates(m_sweep_from, m_sweep_to, true);
}

// Overwrites m_collector.hits, which the object sweep also uses, so a caller must be done with
// earlier hits. `hit` is written only when true is returned.
bool BulletControl::CastGroundRay(const Vector& from, const Vector& to, pal::physics::RayHit* hit) {
    hit_query::CastAabb(m_collector, from, to, {0.0f, 0.0f, 0.0f, 0.0f});
    if (m_collector.hits.empty()) return false;
    pal::physics::ClosestRayHitCollector closest;
    hit_query::CastRayAgainstList({ToPhysics(from), ToPhysics(to), kGroundRayFilter}, m_collector.hits, closest);
    if (!closest.HasHit()) return false;
    *hit = closest.GetHit();
    return true;
}

void BulletControl::GroundStep() {
    if (m_finished) {
        m_contacts.Clear();
        return;
    }
    const float speed = tpk::mt::Vec3Length(m_velocity);
    m_velocity.y = 0.0f;
    tpk::mt::Vec3SetLength(m_velocity, speed);
    const float h = m_ground_height;
    // The path is probed from h above the ground and then 2h downward. With h = 0.5 the wave
    // climbs rises below 0.5 and follows drops down to 0.5; a higher rise is met by the forward
    // ray as a wall.
    const Vector a{m_position.x, m_position.y + h, m_position.z, 1.0f};
    Vector q{a.x + m_velocity.x * kStepSeconds, a.y + m_velocity.y * kStepSeconds, a.z + m_velocity.z * kStepSeconds,
             1.0f};
    m_hit_results.Clear();
    pal::physics::RayHit hit;
    if (CastGroundRay(a, q, &hit)) {
        // Stops slightly short of the wall, so the downward ray does not start on its surface.
        const float share = hit.fraction * 0.999f;
        q = {a.x + (q.x - a.x) * share, a.y + (q.y - a.y) * share, a.z + (q.z - a.z) * share, 1.0f};
        AddContact(q, m_velocity, hit.object, q, FromPhysics(hit.normal), 0);
        m_hit_world = 1;
    }
    const Vector down{q.x, q.y - 2.0f * h, q.z, 1.0f};
    if (!CastGroundRay(q, down, &hit)) {
        // No ground below: an edge, which ends a wave.
        q.y -= h;
        // Reported like a wall hit, so GroundPostStep ends a bullet in stop mode at the edge.
        m_hit_world = 1;
    } else {
        q.y -= 2.0f * h * hit.fraction * 0.999f;
        AddContact(q, m_velocity, hit.object, q, FromPhysics(hit.normal), 0);
    }
    // Damage goes out before the object sweep below gathers its own candidates; m_hit_set is
    // handed along as the record of what was hit.
    m_hit_results.SendDamage(nullptr, &m_hit_set);
    // The bullet kind sees only the contacts of the object sweep below.
    m_contacts.Clear();
    if (m_stuck) return;
    if (!m_sweep) {
        m_position = q;
        return;
    }
    hit_query::CastAabb(m_collector, m_position, q, {m_hit_radius, m_hit_radius, m_hit_radius, 0.0f});
    // The world is left out because the two rays above have already tested it.
    GatherCandidates(m_position, q, false);
}

void BulletControl::Update() {
    // Forgetting earlier hits each step lets a continuous bullet hurt the same target again.
    if (m_continuous) m_hit_set.Clear();
    if (m_mode == kModeBallistic) BallisticPostStep();
    else if (m_mode == kModeGround) GroundPostStep();
    m_position.w = 1.0f;
    // Moves on only after a swept step, so the next sweep begins where this one ended and covers
    // the unswept steps between.
    if (m_sweep) m_prev_position = m_position;
}

// The guard keeps the fuse from exploding twice, and the blast runs while m_finished is still 0.
void BulletControl::Finish() {
    if (m_finished) return;
    if (m_fuse) Explode();
    m_finished = m_finished_now = 1;
}

void BulletControl::BallisticPostStep() {
    // The order of these decisions matters: a stick or a bounce cancels the end caused by a
    // contact, while the age test comes after them and ends the bullet regardless. Penetration
    // spares it from contacts but not from a world hit in stop mode.
    bool end = m_contact_mode == kContactStop && (m_hit_world || m_hit_barrier);
    if (!m_penetrate && !m_contacts.Empty()) end = true;
    if (m_contact_mode == kContactStick) end = false;
    if ((m_contact_mode == kContactBounce || m_contact_mode == kContactBounceAll) && !m_contacts.Empty()) {
        const BulletContact& contact = m_contacts[0];
        // Characters stop a bullet of mode 1; everything else turns it.
        if (m_contact_mode == kContactBounceAll || !IsGameObject(contact.m_object)) {
            Bounce(contact);
            end = false;
        }
    }
    // Cleared in every update and set again by Finish, so it marks the one update in which the
    // bullet ended.
    m_finished_now = 0;
    ++m_age;
    // With m_alive_time 180 the bullet ends in its 180th update, after 3 seconds; with m_expire 0
    // age does not end it.
    if (m_age >= m_param.m_alive_time && m_expire) end = true;
    if (!m_finished && end) Finish();
    // Comes after Finish, so a fuse that runs out explodes at the position of the previous step.
    if (!m_finished && m_stuck) FollowStuckBody();
}

void BulletControl::GroundPostStep() {
    bool end = (m_contact_mode == kContactStop && m_hit_world) || (!m_penetrate && !m_contacts.Empty());
    ++m_age;
    m_finished_now = 0;
    if (m_age >= m_param.m_alive_time && m_expire) end = true;
    if (end) Finish();
}

void BulletControl::Bounce(const BulletContact& contact) {
    const Vector& n = contact.m_normal;
    // Lifts the bullet off the surface so that the next sweep does not start in contact with it.
    m_position.x += n.x * 0.01f;
    m_position.y += n.y * 0.01f;
    m_position.z += n.z * 0.01f;
    m_can_hit_owner = 1;
    Vector before = m_velocity;
    // Negative when flying into the surface. For (3, -4, 0) against (0, 1, 0) it is -4, and the
    // reflection adds 8 to y, giving (3, 4, 0). The normal must have unit length.
    const float into = tpk::mt::Vec3Dot(m_velocity, n);
    // A velocity that already leaves the surface is kept.
    if (into <= 0.0f) {
        if (m_bounce_callback) {
            m_bounce_callback(this, contact, m_bounce_user);
        } else {
            m_velocity.x -= 2.0f * into * n.x;
            m_velocity.y -= 2.0f * into * n.y;
            m_velocity.z -= 2.0f * into * n.z;
        }
    }
    // Receives the cosine between the old and new direction, -0.28 in that example and 1 for a
    // kept velocity. The pointer refers to a local and is valid only during the call.
    if (m_state_callback) {
        Vector after = m_velocity;
        tpk::mt::Vec3Normalize(before);
        tpk::mt::Vec3Normalize(after);
        const float turn = tpk::mt::Vec3Dot(before, after);
        m_state_callback(this, kStateBounce, &turn, m_state_user);
    }
}

// When the carrier is gone the flags are set directly, without Finish, so a fuse bullet ends here
// without its blast. The stick point is kept in the carrier's frame and turned into a world
// position every step.
void BulletControl::FollowStuckBody() {
    if (m_stuck_volume) {
        const xgs::game::SceneObjectHandle target = m_stuck_target.Lock();
        const HitVolume::Element* element =
            target ? StuckElement(m_stuck_volume, m_stuck_shape_handle, m_stuck_hit_body.Get()) : nullptr;
        if (!element) {
            m_finished = m_finished_now = 1;
            return;
        }
        m_position = Point(Vector::Transform(Point(m_stuck_point), element->matrix));
        return;
    }
    if (!m_stuck_body || !m_stuck_body->GetWorld()) {
        m_finished = m_finished_now = 1;
        return;
    }
    tpk::mt::Matrix frame;
    BodyFrame(*m_stuck_body, &frame);
    m_position = Point(Vector::Transform(Point(m_stuck_point), frame));
}

Vector BulletControl::GetStickNormal() const {
    // With w at 0 the transform rotates the normal and ignores the translation. If the stuck
    // volume's element is gone, the upward default is returned without trying m_stuck_body.
    const Vector direction{m_stuck_normal.x, m_stuck_normal.y, m_stuck_normal.z, 0.0f};
    if (m_stuck_volume) {
        const xgs::game::SceneObjectHandle target = m_stuck_target.Lock();
        if (const HitVolume::Element* element =
                target ? StuckElement(m_stuck_volume, m_stuck_shape_handle, m_stuck_hit_body.Get()) : nullptr)
            return Point(Vector::Transform(direction, element->matrix));
    } else if (m_stuck_body && m_stuck_body->GetWorld()) {
        tpk::mt::Matrix frame;
        BodyFrame(*m_stuck_body, &frame);
        return Point(Vector::Transform(direction, frame));
    }
    return {0.0f, 1.0f, 0.0f, 1.0f};
}

// Releases the counted bodies, so a relaunched bullet does not keep its former carrier alive. The
// index -1 fails the range test in StuckElement.
void BulletControl::ClearStick() {
    m_stuck = 0;
    m_stuck_target.Reset();
    m_stuck_volume = nullptr;
    m_stuck_shape_handle = -1;
    m_stuck_body.Release();
    m_stuck_hit_body.Release();
}
