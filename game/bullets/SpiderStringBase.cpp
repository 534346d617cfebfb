// SpiderStringBase: the chain's launch, its simulation and pins, the
// segment sweeps that fasten it to game objects, its anchors and its draw.
#include "game/bullets/SpiderStringBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/HitVolume.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/SceneObject.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "platform/physics/Query.h"

using tpk::mt::Vector;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

namespace {

// Simulates the thread as a chain of points and fastens it to what it touches. Update moves the
// head through m_control, integrates and relaxes the points, pins both ends, moves fastened points
// to their anchors and then sweeps some of the segments. Later stages overwrite positions set by
// earlier ones, so their order matters. A head contact and a segment hit both go through
// AttachPoint and then OnStringAttached, where a derived kind reacts. SafeUpdate turns the settled
// points into the ribbon and the occlusion box.
constexpr float kStringStepSeconds = 1.0f / 60.0f;
// The thread blinks red every this many steps of its phase.
constexpr float kStringBlinkRate = 10.0f;

xgs::game::SceneObject* StringBodyOwner(const pal::physics::WorldObject& body) {
    if (!body.HasProperty(xgs::havok::kPropertyOwner)) return nullptr;
    return xgs::havok::PropertyPointer<xgs::game::SceneObject>(body.GetProperty(xgs::havok::kPropertyOwner));
}

// Without a TeamManager the answer is neutral, which AcceptBody lets through for an owner's team
// but refuses for a body's team property.
int32_t StringRelation(int32_t from, int32_t to) {
    const TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->GetRelation(from, to) : kTeamNeutral;
}

Vector StringPoint(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

// The frame a fastened point follows: its hit-volume element's matrix, or
// its body's transform. False once neither is there.
bool AnchorFrame(const SpiderStringBase::Point& point, tpk::mt::Matrix* frame) {
    // A volume takes precedence over m_body, and an index outside its elements fails instead of
    // falling back to the body.
    if (point.m_volume) {
        if (point.m_shape_handle < 0 || static_cast<size_t>(point.m_shape_handle) >= point.m_volume->GetElementCount())
            return false;
        *frame = point.m_volume->GetElement(static_cast<size_t>(point.m_shape_handle)).matrix;
        return true;
    }
    if (!point.m_body) return false;
    xgs::havok::TransformToMatrix(*frame, point.m_body->GetTransform());
    return true;
}

// Leaves m_attached and m_object as they are: a point that lost its anchor still keeps its
// neighbouring segments out of the sweep, while AttachPoint may fasten it again once m_object has
// expired.
void ReleaseAnchor(SpiderStringBase::Point& point) {
    point.m_volume = nullptr;
    point.m_shape_handle = -1;
    point.m_body.Release();
    point.m_hit_body.Release();
}

}  // namespace

SpiderStringBase::SpiderStringBase(InitParam& param) : BulletBase(param, true) {
    m_collector.filterWord = BulletControl::kQueryFilter;
    m_collector.SetFilter(&SpiderStringBase::AcceptBody, this);
    m_steps = 0;
    const CustomParameter custom(param.m_custom_parameter, "SpiderStringBase");
    const float spread = custom.Count() >= 1 ? custom.Float(0) : kDefaultSpread;
    m_launch = StringPoint(m_control.m_position);
    // Lets ShooterGone tell a lost shooter from a string that was launched without one.
    m_had_shooter = !GetOwner().Expired();
    const float speed = m_control.m_param.m_speed;
    const Vector& v = m_control.m_velocity;
    for (Point& point : m_points) {
        point.m_position = m_launch;
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, tpk::mt::kPi, m_random);
        // The gap between the two positions is the motion per step, so the old position is set
        // behind the launch point by half a step of the head's velocity, plus the random offset.
        // With v.z = 60 and no spread that is 60 / 60 * 0.5 = 0.5, and the first step carries the
        // point 0.5 * 0.99 = 0.495 forward.
        point.m_old_position = {m_launch.x + d.x * speed * spread - v.x * kStringStepSeconds * 0.5f,
                                m_launch.y + d.y * speed * spread - v.y * kStringStepSeconds * 0.5f,
                                m_launch.z + d.z * speed * spread - v.z * kStringStepSeconds * 0.5f, 1.0f};
        point.m_damping = kDamping;
    }
    m_thread_texture.Setup(BulletEffectTexture(u"蜘蛛の糸_01.dds"), nullptr);
    tpk::mt::Matrix box;
    // The points must be placed before this. They may coincide in m_launch here, so the box is
    // centred there with the size as its half extent.
    GetBoxMatrix(&box);
    PlaceEffectOcclusion(*this, box, kTranslucentBit);
}

SpiderStringBase::~SpiderStringBase() {
    for (Point& point : m_points) ReleaseAnchor(point);
    m_thread_texture.Release();
}

bool SpiderStringBase::ShooterGone() const { return m_had_shooter && GetOwner().Expired(); }

bool SpiderStringBase::GetOrigin(Vector* out) const {
    // The link is a matrix address held as an integer. With 0 the launch position serves, even
    // without a living shooter.
    const uint64_t link = m_control.m_param.m_link;
    if (link == 0) {
        *out = m_launch;
        return true;
    }
    // The matrix belongs to the shooter: it is read only while he lives.
    const xgs::game::SceneObjectHandle shooter = GetOwner().Lock();
    if (!shooter) return false;
    *out = StringPoint(reinterpret_cast<const tpk::mt::Matrix*>(static_cast<uintptr_t>(link))->GetRow(3));
    return true;
}

void SpiderStringBase::Update(const xgs::game::UpdateContext&) {
    ++m_steps;
    // The head moves first, so the contacts, acceleration and end position read below belong to
    // this step.
    m_control.Update();
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, m_control.m_axis_x);
    world.SetRow(1, m_control.m_axis_y);
    world.SetRow(2, m_control.m_axis_z);
    world.SetRow(3, StringPoint(m_control.m_position));
    SetWorld(world);

    if (!m_control.m_contacts.Empty()) {
        const BulletContact& contact = m_control.m_contacts[0];
        const xgs::game::SceneObjectHandle object = contact.m_object.Lock();
        if (object && dynamic_cast<GameObjectBase*>(object.Get())) {
            AttachPoint(kLastPoint, contact.m_bullet_position, contact.m_body.Get(), object.Get());
            OnStringAttached(kLastPoint);
        }
    }

    const Vector accel = m_control.m_accel;
    const float dt2 = kStringStepSeconds * kStringStepSeconds;
    // Each point repeats its last displacement, damped, and adds accel * dt2: after moving from
    // 1.0 to 2.0 with damping 0.99 and no acceleration it goes to 2.99. Pinned and fastened points
    // take part too and are overwritten further down.
    for (Point& p : m_points) {
        const Vector next{p.m_position.x + (p.m_position.x - p.m_old_position.x) * p.m_damping + accel.x * dt2,
                          p.m_position.y + (p.m_position.y - p.m_old_position.y) * p.m_damping + accel.y * dt2,
                          p.m_position.z + (p.m_position.z - p.m_old_position.z) * p.m_damping + accel.z * dt2, 1.0f};
        p.m_old_position = p.m_position;
        p.m_position = next;
    }
    // No rest length: the pass draws the chain together, a loose thread
    // sags while the head flies and tightens once it stopped.
    const float s = m_control.m_finished ? kTightStiffness : kLooseStiffness;
    // Both ends move by s times the gap, so a gap of 10 becomes 9.9 with 0.005 and 9 with 0.05.
    // The points change in place, so a segment starts from the end its predecessor has just moved.
    for (int32_t i = 0; i < kLastPoint; ++i) {
        Vector& a = m_points[static_cast<size_t>(i)].m_position;
        Vector& b = m_points[static_cast<size_t>(i + 1)].m_position;
        const Vector d{(a.x - b.x) * s, (a.y - b.y) * s, (a.z - b.z) * s, 0.0f};
        a = {a.x - d.x, a.y - d.y, a.z - d.z, 1.0f};
        b = {b.x + d.x, b.y + d.y, b.z + d.z, 1.0f};
    }
    Vector origin;
    // Only m_position is pinned; m_old_position keeps the previous place, so a point that comes
    // free carries on with its last displacement.
    if (GetOrigin(&origin)) m_points[0].m_position = origin;
    m_points[kLastPoint].m_position = StringPoint(m_control.m_position);
    // After the pins: a fastened end follows its object, not the head.
    for (int32_t i = 0; i < kPointCount; ++i)
        if (m_points[static_cast<size_t>(i)].m_attached) FollowAnchor(i);

    m_tested = 0;
    for (int32_t i = 0; i < kLastPoint; ++i) {
        // Spreads the queries over four steps: remainder 0 picks segments 0, 4 and 8, the others
        // two each. The first update has m_steps = 1 and tests 1 and 5.
        if (i % kTestPeriod != m_steps % kTestPeriod) continue;
        // A segment with a fastened end is skipped, which keeps it from damaging the object it
        // touches again on later rounds.
        if (m_points[static_cast<size_t>(i)].m_attached || m_points[static_cast<size_t>(i + 1)].m_attached) continue;
        TestSegment(i);
    }
}

// Works in two stages: a box query gathers candidates through AcceptBody, then a sphere is cast
// from one end to the other against them. The bit is set before any early return, so it marks an
// attempt and not a hit.
void SpiderStringBase::TestSegment(int32_t i) {
    m_tested |= 1u << static_cast<uint32_t>(i);
    const Vector a = m_points[static_cast<size_t>(i)].m_position;
    const Vector b = m_points[static_cast<size_t>(i + 1)].m_position;
    const Vector mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
    const Vector half{std::fabs(a.x - mid.x), std::fabs(a.y - mid.y), std::fabs(a.z - mid.z), 0.0f};
    // One sum checks six values, because a NaN or infinity in any of them leaves the sum
    // non-finite.
    if (!std::isfinite(half.x + half.y + half.z + mid.x + mid.y + mid.z)) return;
    if (!hit_query::CastAabb(m_collector, mid, mid, half)) return;
    if (m_collector.hits.size() > kCollectorRoom) m_collector.hits.resize(kCollectorRoom);

    const float size = m_control.m_param.m_size;
    // A size of zero or less gets a small radius instead. The reference must stay in scope until
    // the cast is done, since the probe takes a plain pointer from it.
    pal::physics::Ref<pal::physics::Shape> sphere = pal::physics::CreateSphereShape(size > 0.0f ? size : 0.01f);
    if (!sphere) return;
    pal::physics::Collidable probe;
    probe.shape = sphere.Get();
    probe.transform.translation = ToPhysics(a);
    probe.filterInfo = BulletControl::kBulletFilter;
    pal::physics::ClosestCdPointCollector closest;
    hit_query::LinearCastAgainstList(probe, nullptr, b, m_collector.hits, closest);
    if (!closest.HasHit() || !closest.GetHit().objectB) return;
    pal::physics::WorldObject* body = closest.GetHit().objectB;
    xgs::game::SceneObject* owner = StringBodyOwner(*body);
    // Just the closest body counts: one without an owner leaves the segment unfastened, even if an
    // object lies behind it.
    if (!owner) return;
    const Vector at = StringPoint(FromPhysics(closest.GetHit().position));
    SendTouchDamage(owner, body, at);
    AttachPoint(i, at, body, owner);
    OnStringAttached(i);
}

void SpiderStringBase::SendTouchDamage(xgs::game::SceneObject* object, pal::physics::WorldObject* body,
                                       const Vector& at) {
    // The handle keeps the object alive while it deals with the message.
    const xgs::game::SceneObjectHandle hold = object->LockSelf();
    if (!hold) return;
    DamageInfo damage = m_control.m_damage_info;
    damage.position = at;
    RefPair part;
    part.position = at;
    part.body.Set(body);
    SetSingle(damage.parts, part);
    object->DeliverMessage(DamageInfo::kMessage, &damage);
}

// The constructor hands this function to the collector with the string as the void pointer. Bodies
// with neither an owner nor a team property pass here; TestSegment drops them for want of an
// owner.
bool SpiderStringBase::AcceptBody(pal::physics::WorldObject* body, void* string) {
    const auto& self = *static_cast<const SpiderStringBase*>(string);
    const int32_t ownTeam = self.m_control.m_param.m_team;
    if (xgs::game::SceneObject* owner = StringBodyOwner(*body)) {
        const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(owner->LockSelf());
        if (!handle.IsEmpty() && handle == self.GetOwner()) return false;
        const auto* game = dynamic_cast<const GameObjectBase*>(owner);
        // Here just friends are refused, and only when both sides have a team, so a neutral object
        // can be hit.
        if (game && game->team != kNoTeam && ownTeam != kNoTeam &&
            StringRelation(game->team, ownTeam) == kTeamFriendly)
            return false;
    }
    // This check is stricter than the one on the owner: a neutral team is refused as well.
    if (body->HasProperty(xgs::havok::kPropertyTeam)) {
        const auto* team = xgs::havok::PropertyPointer<const int32_t>(body->GetProperty(xgs::havok::kPropertyTeam));
        if (team && StringRelation(*team, ownTeam) != kTeamHostile) return false;
    }
    return true;
}

void SpiderStringBase::AttachPoint(int32_t index, const Vector& hitPoint, pal::physics::WorldObject* body,
                                   xgs::game::SceneObject* object) {
    if (index < 0 || index >= kPointCount || !object) return;
    Point& point = m_points[static_cast<size_t>(index)];
    if (point.m_attached && !point.m_object.Expired()) return;
    // Clears an expired anchor first, because a leftover m_volume would win over a new plain body
    // in AnchorFrame.
    ReleaseAnchor(point);
    point.m_attached = true;
    point.m_hit_point = StringPoint(hitPoint);
    point.m_object = tpk::ut::WeakPtr<xgs::game::SceneObject>(object->LockSelf());
    point.m_hit_body.Set(body);
    if (HitVolume* volume = body ? HitVolume::Of(*body) : nullptr) {
        // A body the volume does not list (traced by the volume) stands on
        // the volume's first shape.
        const int32_t handle = volume->GetShapeHandle(body);
        point.m_volume = volume;
        point.m_shape_handle = handle >= 0 ? handle : 0;
    } else if (body) {
        point.m_body.Set(body);
    }
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    if (AnchorFrame(point, &frame)) {
        tpk::mt::Matrix inverse;
        tpk::mt::Matrix::Inverse(inverse, frame);
        // Stored relative to the frame so that FollowAnchor can map it back through the moved
        // frame. For an unrotated body at x = 10 a hit at x = 12 is stored as 2; when the body
        // reaches 15 the point lands on 17.
        point.m_local_point = StringPoint(Vector::Transform(point.m_hit_point, inverse));
    } else {
        // With no usable frame the world point is kept unchanged, and the next FollowAnchor
        // releases the anchor.
        point.m_local_point = point.m_hit_point;
    }
    point.m_weight = 1.0f;
}

void SpiderStringBase::FollowAnchor(int32_t index) {
    if (index < 0 || index >= kPointCount) return;
    Point& point = m_points[static_cast<size_t>(index)];
    if (!point.m_attached) return;
    // The volume lives inside its object: it is only touched while the
    // object does.
    const xgs::game::SceneObjectHandle object = point.m_object.Lock();
    tpk::mt::Matrix frame;
    if (!object || !AnchorFrame(point, &frame)) {
        ReleaseAnchor(point);
        return;
    }
    point.m_position = StringPoint(Vector::Transform(point.m_local_point, frame));
}

void SpiderStringBase::GetBoxMatrix(tpk::mt::Matrix* out) const {
    Vector lo{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    for (const Point& p : m_points) {
        lo = {std::min(lo.x, p.m_position.x), std::min(lo.y, p.m_position.y), std::min(lo.z, p.m_position.z), 1.0f};
        hi = {std::max(hi.x, p.m_position.x), std::max(hi.y, p.m_position.y), std::max(hi.z, p.m_position.z), 1.0f};
    }
    const float size = m_control.m_param.m_size;
    *out = tpk::mt::kIdentityMatrix;
    // Rows 0 to 2 hold half extents and row 3 the centre. Points from x = 2 to 6 with size 0.5
    // give (6 - 2) * 0.5 + 0.5 = 2.5 around 4.
    out->SetRow(0, {(hi.x - lo.x) * 0.5f + size, 0.0f, 0.0f, 0.0f});
    out->SetRow(1, {0.0f, (hi.y - lo.y) * 0.5f + size, 0.0f, 0.0f});
    out->SetRow(2, {0.0f, 0.0f, (hi.z - lo.z) * 0.5f + size, 0.0f});
    out->SetRow(3, {(hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f, 1.0f});
}

void SpiderStringBase::BuildRibbon(float phase, bool blink) {
    Vector colour = m_control.m_param.m_color;
    // The colour flips at each tenth of phase: 0.05 gives 0 and red, 0.15 gives 1 and the thread's
    // own colour.
    if (blink && static_cast<int64_t>(std::floor(phase * kStringBlinkRate)) % 2 == 0) colour = {1.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t j = 0; j < kPointCount; ++j) {
        const Vector& p = m_points[static_cast<size_t>(j)].m_position;
        xgl::ren::LinePoint& r = m_ribbon[static_cast<size_t>(j)];
        r = {};
        r.position[0] = p.x;
        r.position[1] = p.y;
        r.position[2] = p.z;
        r.color[0] = colour.x;
        r.color[1] = colour.y;
        r.color[2] = colour.z;
        r.color[3] = colour.w;
        // Neighbouring points lie one unit of v apart, and a growing phase slides the texture
        // along the thread.
        r.v = static_cast<float>(j) + phase;
        r.halfWidth = m_control.m_param.m_size;
    }
}

void SpiderStringBase::SafeUpdate() {
    BuildRibbon(0.0f, false);
    tpk::mt::Matrix box;
    GetBoxMatrix(&box);
    if (Library()) SetMatrix(box);
}

void SpiderStringBase::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                              const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent) return;
    // No depth writes, alpha blending, no culling.
    xgl::ren::DrawUtility::SetStates(0, 1, 0);
    m_thread_texture.Bind(context);
    // The identity matrix fits because BuildRibbon stores world positions.
    xgl::ren::DrawUtility::DrawLineStrip(context, tpk::mt::kIdentityMatrix, m_ribbon.data(), kPointCount, false);
}
