/*
 * Flies a helicopter on a dynamic box body: pilot input drives the rotor's spin, spin gives lift,
 * and a smoothed tilt and yaw steer the body. While flying, each Update reads the body and input,
 * steps the rotor, strike probe, ground probe and flight in that order, then animates and shifts
 * the object's matrix from the box centre back to the model's origin. Contacts reach the flight
 * step only as flag bits under a lock, cleared in PreUpdate. When durability runs out the object
 * turns once into a wreck, whose ragdoll then carries the model until its effects end. Online, the
 * side holding the pilot seat sends input and pose, and the other eases its body towards them.
 */
#include "game/vehicles/VehicleHelicopter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/SinkDamageInfo.h"
#include "game/vehicles/VehicleBase_Contact.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "platform/physics/Shape.h"

namespace {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using mt::Matrix;
using mt::Quaternion;
using mt::Vector;
using vehicle_params::Number;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

constexpr float kHeliDegrees = mt::kPi / 180.0f;
constexpr float kHeliStepsPerSecond = 59.999996f;

// Null while there is no scene, so the phantoms are added only after testing the result.
ph::World* HeliSceneWorld() {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    return holder ? holder->GetWorld() : nullptr;
}

bool HeliFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos): forward turns towards +x.
Matrix HeliRotationY(float a) {
    Matrix r = mt::kIdentityMatrix;
    r.m[0][0] = std::cos(a);
    r.m[0][2] = -std::sin(a);
    r.m[2][0] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

// The same turn as HeliRotationY: both take +z to (sin a, 0, cos a), so the heading matrix and the
// target quaternion agree on the sign of a yaw.
Quaternion HeliYawRotation(float a) { return {0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)}; }

// The node's world matrix, identity for -1.
const Matrix& HeliNodeWorld(AnimationModel& model, int32_t node) {
    // An index past the end also gives identity. Otherwise the result refers into the model's node
    // array, so it must not be kept across a change of that array.
    if (node < 0 || static_cast<size_t>(node) >= model.Nodes().nodes.size()) return mt::kIdentityMatrix;
    return model.Nodes().nodes[static_cast<size_t>(node)].world;
}

}  // namespace

// ---- The rotor ----

void HeliRotor::UpdateSpin(float collective, bool anyone, bool groundContact, float groundFactor,
                           float verticalVelocity, bool upsideDown) {
    // Spin closes a fixed share of the gap to its target each step. With a rate of 0.01 and a
    // target of 1, spin goes 0, 0.01, 0.0199 and so on, slowing as it gets near.
    anySeat = anyone;
    float target = std::isfinite(collective) ? std::clamp(collective, 0.0f, 1.0f) : 0.0f;
    // With someone aboard the rotor runs up to idle by itself, whatever the collective says. Above
    // idle the collective takes over, and at zero collective the spin falls back until it drops
    // below idle and is driven up again.
    if (anyone && spin < idleSpin) target = 1.0f;
    if (target >= spin) {
        // Only the run-up is scaled by groundFactor on the ground; slowing down uses the same rate
        // everywhere.
        spin += (target - spin) * spinUpRate * (groundContact ? groundFactor : 1.0f);
    } else {
        spin += (target - spin) * spinDownRate;
        // A proportional decay never quite arrives at zero, so the tail is cut off here. Code that
        // tests for a standing rotor relies on it.
        if (spin < kStopSpin) spin = 0.0f;
    }
    const float descending = (upsideDown ? verticalVelocity > -kDescendSpeed : verticalVelocity < -kDescendSpeed) ? 1.0f : 0.0f;
    // An idle spin of 0 would divide by it: the indicator then reads the
    // spin itself.
    const float share = idleSpin > 0.0f ? spin / idleSpin : spin;
    liftIndicator = std::clamp(liftIndicator + (share + descending - liftIndicator) * kIndicatorRate, 0.0f, 1.0f);
    // Steps between two strike sounds shrink from 10 at spin 0 to 3 at spin 1. The cast truncates:
    // spin 0.5 gives 6.5 and so 6.
    strikeInterval = static_cast<int32_t>(10.0f - 7.0f * spin);
    // Counts steps since the last strike sound; the cap keeps a long quiet flight from growing the
    // counter without end.
    strikeCooldown = std::min(strikeCooldown + 1, kCooldownCap);
}

bool HeliRotor::TakeStrikeSound() {
    // A true answer also restarts the wait, so ask only when the sound will really be played.
    if (strikeCooldown < strikeInterval) return false;
    strikeCooldown = 0;
    return true;
}

// ---- The ground probe ----

void HeliGroundProbe::Update(const Vector& point) {
    // Reset before the early returns, so a missing phantom or a ray without a hit reads as no
    // ground. The normal and material keep their last values then, which makes fraction >= 0 the
    // test to do before using them.
    fraction = -1.0f;
    nearGround = false;
    if (!phantom) return;
    const float top = point.y + kAbove;
    // The box is moved first and spans the full height of the ray cast below, which starts kAbove
    // over the point and runs kReach down.
    phantom->SetAabb({{point.x - halfX, top - kReach, point.z - halfZ, 0.0f}, {point.x + halfX, top, point.z + halfZ, 0.0f}});
    ph::ClosestRayHitCollector closest;
    phantom->CastRay({{point.x, top, point.z, 1.0f}, {point.x, top - kReach, point.z, 1.0f}, kFilter}, closest);
    if (!closest.HasHit()) return;
    const ph::RayHit& hit = closest.GetHit();
    // 0 is the top of the ray and 1 its far end, so the drop from the start is kReach * fraction.
    // UpdateAnimation rebuilds the ground point from it.
    fraction = hit.fraction;
    normal = FromPhysics(hit.normal);
    normal.w = 0.0f;
    material = hit.object ? hit_query::GetShapeKeyData(*hit.object, hit.path, hit.path.Leaf()) : 0u;
    // kNear is compared with the fraction, not with a distance; the height it stands for changes
    // with kReach.
    nearGround = std::fabs(fraction) <= kNear;
}

// ---- The flight ----

uint8_t HeliFlightControl::ReadContactFlags() {
    std::lock_guard<pal::os::CriticalSection> guard(lock);
    return contactFlags;
}

void HeliFlightControl::OrContactFlags(uint8_t bits) {
    std::lock_guard<pal::os::CriticalSection> guard(lock);
    // The lock makes this read and write one step, so bits set at the same time are not lost. Once
    // dead is set, a late contact can no longer mark the flags.
    if (!dead) contactFlags = static_cast<uint8_t>(contactFlags | bits);
}

void HeliFlightControl::ClearContactFlags() {
    std::lock_guard<pal::os::CriticalSection> guard(lock);
    if (!dead) contactFlags = 0;
}

// Reduces a world matrix to its yaw: side and forward are laid flat on the ground plane, position
// is dropped, and row 1 keeps only whether the craft is upright or upside down.
Matrix HeliFlightControl::HeadingFrom(const Matrix& world) {
    Matrix h = world;
    h.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
    // With the up axis level, as when the nose points straight up, forward has no usable flat
    // part. The old up axis is level then, so rows 1 and 2 trade places and it serves as the
    // forward.
    if (std::fabs(world.m[1][1]) <= 1.1920929e-7f) {
        const Vector up = h.GetRow(1), forward = h.GetRow(2);
        h.SetRow(1, forward);
        h.SetRow(2, up);
        return h;
    }
    Vector side{world.m[0][0], 0.0f, world.m[0][2], 0.0f};
    Vector forward{world.m[2][0], 0.0f, world.m[2][2], 0.0f};
    // An axis that stood vertical leaves nothing after flattening; a world axis takes its place so
    // that no zero row gets into the heading.
    if (mt::Vec3Normalize(side) <= 0.0f) side = {1.0f, 0.0f, 0.0f, 0.0f};
    if (mt::Vec3Normalize(forward) <= 0.0f) forward = {0.0f, 0.0f, 1.0f, 0.0f};
    h.SetRow(0, side);
    h.SetRow(1, {0.0f, world.m[1][1] > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f});
    h.SetRow(2, forward);
    return h;
}

Quaternion HeliFlightControl::TiltRotation(float p, float r) {
    // The product of a pitch about x, applied first, and a roll about z. With r = 0 it is just
    // {sin(p/2), 0, 0, cos(p/2)}.
    const float sp = std::sin(p * 0.5f), cp = std::cos(p * 0.5f);
    const float sr = std::sin(r * 0.5f), cr = std::cos(r * 0.5f);
    return {sp * cr, sp * sr, cp * sr, cp * cr};
}

void HeliFlightControl::StepTargets(const Inputs& in, uint8_t contacts) {
    // Any contact bit drops the tilt and yaw rate to zero, but only ground contact also stops them
    // from building up again. After a side touch with full pitch input and a response of 0.1,
    // pitch is a tenth of its limit in this very step.
    if (contacts != 0) pitch = yawRate = roll = 0.0f;
    if (contacts & kGroundContact) return;
    yawRate += (yawRateLimit * in.yaw - yawRate) * yawResponse;
    pitch += (tiltLimit * in.pitch - pitch) * tiltResponse;
    // Roll is negated so the craft leans into its motion: a positive turn about z tips the up axis
    // towards -x, while a positive in.roll moves it towards +x. Pitch needs no flip, since a
    // positive turn about x tips up towards +z.
    roll += (-(tiltLimit * in.roll) - roll) * tiltResponse;
}

float HeliFlightControl::VerticalVelocity(float vy, float spin, float idleSpin, float hoverSpin) const {
    // The damping fades in between idle and hover spin, then the lift is added. With idle 0.5,
    // hover 1, damping 0.98 and spin 0.75, t is 0.5 and the factor 0.99; a vy of 2 and a
    // liftPerStep of 0.333 give 1.98 + 0.25 = 2.23.
    const float span = hoverSpin - idleSpin;
    // Equal idle and hover spins would divide by zero, so the ramp becomes a plain step at idle.
    const float t = span != 0.0f ? std::clamp((spin - idleSpin) / span, 0.0f, 1.0f) : (spin >= idleSpin ? 1.0f : 0.0f);
    return vy * (1.0f + (hoverDamping - 1.0f) * t) + spin * liftPerStep;
}

bool HeliFlightControl::ClampPoint(Vector& p, const Vector& boxMin, const Vector& boxMax, float ceiling, float margin) {
    // One ordered pass: a box narrower than twice the margin settles on its
    // upper bound instead of swapping between both for good.
    const Vector before = p;
    if (p.y > kCeiling) p.y = kCeiling;
    p.x = std::min(std::max(p.x, boxMin.x + margin), boxMax.x - margin);
    p.z = std::min(std::max(p.z, boxMin.z + margin), boxMax.z - margin);
    const float top = std::min(boxMax.y - margin, ceiling);
    // A point under the floor is brought in from the top, not set on the floor. In a box from 0 to
    // 100 with a margin of 5, a y of 3 becomes 95.
    if (p.y < boxMin.y + margin) p.y = boxMax.y - margin;
    else if (p.y > top) p.y = top;
    // An exact comparison works because a coordinate within bounds comes through unchanged. The
    // caller writes to the body only on true.
    return p.x != before.x || p.y != before.y || p.z != before.z;
}

// First corrects the heading by how far the body really points from where heading and tilt would
// have it, so a knock that turns the craft stays in the heading. Then it steps the targets and
// turns the body towards them.
void HeliFlightControl::UpdateAttitude(const Inputs& in, uint8_t contacts) {
    ph::RigidBody* body = flying.GetBody();
    if (!body) return;
    Matrix bodyWorld;
    xgs::havok::TransformToMatrix(bodyWorld, body->GetTransform());
    Matrix tilt;
    Matrix::FromQuaternion(tilt, TiltRotation(pitch, roll));
    Matrix product;
    Matrix::Multiply(product, tilt, heading);
    Vector a{product.m[2][0], 0.0f, product.m[2][2], 0.0f};
    Vector b{bodyWorld.m[2][0], 0.0f, bodyWorld.m[2][2], 0.0f};
    if (mt::Vec3Normalize(a) > 0.0f && mt::Vec3Normalize(b) > 0.0f) {
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // the clamp prevents that.
        float angle = std::acos(std::clamp(mt::Vec3Dot(a, b), -1.0f, 1.0f));
        // acos gives only the size of the angle. The cross product's y gives the side: positive
        // when the body is turned from the expected forward towards +x for a craft facing +z, the
        // sense HeliRotationY uses.
        if (mt::Vec3Cross(a, b).y < 0.0f) angle = -angle;
        Matrix turned;
        Matrix::Multiply(turned, heading, HeliRotationY(angle));
        heading = turned;
    }
    // Must follow the correction above, which compares the body with the pitch and roll asked for
    // in the previous step.
    StepTargets(in, contacts);
    const float h = (heading.m[2][0] == 0.0f && heading.m[2][2] == 0.0f) ? 0.0f : std::atan2(heading.m[2][0], heading.m[2][2]);
    Quaternion target;
    // The target leads by the whole yawRate, while the heading below advances by only attitudeRate
    // of it, the rate also given to the body's turn. With a yawRate of 0.2 and a rate of 0.1 the
    // heading moves 0.02 a step.
    Quaternion::Multiply(target, TiltRotation(pitch, roll), HeliYawRotation(h + yawRate));
    Matrix turned;
    Matrix::Multiply(turned, heading, HeliRotationY(yawRate * attitudeRate));
    heading = turned;
    flying.TurnTowards(target, attitudeRate, attitudeBlend);
}

void HeliFlightControl::UpdateVelocity(const Inputs& in, const HeliRotor& rotor, uint8_t contacts, float hoverSpin) {
    ph::RigidBody* body = flying.GetBody();
    if (!body) return;
    Vector v = FromPhysics(body->GetLinearVelocity());
    // A velocity that is not finite would carry itself into each later step through the blending
    // below, so the body starts again from rest.
    if (!HeliFinite(v)) v = {0.0f, 0.0f, 0.0f, 0.0f};
    // On the ground the sideways input is ignored and the horizontal velocity left as it is. A
    // side touch or rotor strike alone does not stop the steering.
    if (!(contacts & kGroundContact)) {
        const Vector w = mt::Vec3Add(mt::Vec3Scale(heading.GetRow(0), horizontalSpeed * in.roll),
                                     mt::Vec3Scale(heading.GetRow(2), horizontalSpeed * in.pitch));
        // Moves a share r from the carried speed c * v towards the wanted w. With c = 1, r = 0.1
        // and w = 20, speed goes 0, 2, 3.8 and on towards 20. A carry below 1 settles short of w:
        // c = 0.9 in the same case ends near 10.5.
        const float c = horizontalCarry, r = horizontalResponse;
        v.x = (w.x - c * v.x) * r + c * v.x;
        v.z = (w.z - c * v.z) * r + c * v.z;
    }
    v.y = VerticalVelocity(v.y, rotor.spin, rotor.idleSpin, hoverSpin);
    body->Activate();
    body->SetLinearVelocity({v.x, v.y, v.z, 0.0f});
}

void HeliFlightControl::Step(const Inputs& in, const HeliRotor& rotor, float hoverSpin) {
    // Read once, so attitude and velocity work from the same flags even if a contact comes in
    // between them.
    const uint8_t contacts = ReadContactFlags();
    UpdateAttitude(in, contacts);
    UpdateVelocity(in, rotor, contacts, hoverSpin);
}

// ---- The landing detector ----

bool VehicleHelicopterBase::LandingPlaySeProcedure::Accept(ph::RigidBody* other, const ContactInfo&) {
    // Every touch counts: the ground is no map object, yet landing on it is
    // what this listens for.
    return !disabled && other != nullptr;
}

// Splits contacts in two. A touch on a surface flat enough against up, with nothing breaking, is
// only noted for Tick and sounded later by UpdateSound; the rest go to the ordinary contact
// sounds, and only while the two bodies are closing in.
void VehicleHelicopterBase::LandingPlaySeProcedure::OnContact(ContactInfo& contact) {
    if (disabled) return;
    const auto* data = dynamic_cast<const VehicleSeHelper::ExtendContactData*>(contact.userData.get());
    // Contacts without the extended data are judged against the world's up axis.
    const Vector up = data ? data->up : Vector{0.0f, 1.0f, 0.0f, 0.0f};
    const bool breaks = data && data->breaksObject;
    if (!breaks && mt::Vec3Dot(contact.normal, up) >= kLandingCos) {
        touched = true;
        // Keeps the hardest touch, since one landing can report several. Tick sets it back when it
        // arms.
        impact = std::max(impact, std::fabs(contact.separatingVelocity));
        return;
    }
    if (contact.separatingVelocity < 0.0f) ContactPlaySeProcedureBase::OnContact(contact);
}

void VehicleHelicopterBase::LandingPlaySeProcedure::Tick() {
    ContactPlaySeProcedureBase::Tick();
    // The landing sound needs real air time first: more than kArmSteps ticks in a row without a
    // flat touch arm it, the next touch makes it kLanded, and UpdateSound plays it and returns to
    // kIdle. Bouncing or sliding on the ground therefore stays quiet.
    if (state == kIdle) {
        airborneSteps = touched ? 0 : airborneSteps + 1;
        if (airborneSteps > kArmSteps) {
            state = kArmed;
            // Drops the speeds of touches made before arming, so the volume comes from the landing
            // itself.
            impact = -1.0f;
            touched = false;
            return;
        }
    }
    if (state == kArmed && touched) {
        state = kLanded;
        airborneSteps = 0;
        touched = false;
        return;
    }
    touched = false;
}

float VehicleHelicopterBase::LandingPlaySeProcedure::LandingVolume(float impact, float scale) {
    // An impact of 3 at a scale of 0.1 gives 0.3, raised to the floor of 0.4 so that a soft
    // landing is still heard. A value that is not finite plays at full volume.
    const float v = std::fabs(impact) * scale;
    return std::isfinite(v) ? std::clamp(v, 0.4f, 1.0f) : 1.0f;
}

// ---- Construction ----

float VehicleHelicopterBase::HoverSpin(float gravityY, float gravityFactor, float lift) {
    // The spin whose lift cancels gravity. Gravity of -9.8, a factor of 1 and a lift of 20 give
    // 0.49. Without a usable lift the answer is 1.
    if (!(lift != 0.0f) || !std::isfinite(lift)) return 1.0f;
    const float h = -(gravityY * gravityFactor) / lift;
    return std::isfinite(h) ? h : 1.0f;
}

// Each tuning value read here has a default, so gaps in the parameters do not stop construction. A
// missing rigid body does not either, but it leaves m_built false and FlyAction then does nothing.
VehicleHelicopterBase::VehicleHelicopterBase(InitParam& param, float landingScale)
    : VehicleBase(param, RagdollController::kModeKeyframed), landingVolumeScale(landingScale) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    tpm::ModelGpuData& nodes = Model().Nodes();
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized()) {
        // These strings are lookup keys and have to match the model's own spelling, odd as it is.
        // A layer or variable that is not found stays negative, and its uses are skipped.
        m_layerMain = controller.FindLayer(u"Main");
        m_layerRotor = controller.FindLayer(u"Roter");
        m_varSpeed = controller.FindVariable(u"roter_speed");
        m_varUp = controller.FindVariable(u"roter_up");
        if (m_layerRotor >= 0) {
            const int32_t clip = controller.GetAnimationIndex(m_layerRotor, u"RoterRoll", false);
            controller.PlayIndex(m_layerRotor, clip, 0);
            // One revolution is the rotor clip's length (the clip, not the
            // entry numbered like the layer).
            m_revolutionSteps = std::max(0.0f, controller.GetAnimationLength(m_layerRotor, clip));
        }
        if (m_layerMain >= 0) controller.PlayIndex(m_layerMain, controller.GetAnimationIndex(m_layerMain, u"Body", false), 0);
    }
    m_rotorNode = nodes.FindNodeIndex(u"rotor");
    m_mdlNode = nodes.FindNodeIndex(u"mdl");
    // Without a rotor layer TurnRotorNode turns the node in code. The strike effects still need a
    // revolution length to work out how fast the blades pass.
    if (m_layerRotor < 0 && m_rotorNode >= 0) m_revolutionSteps = kOwnRevolutionSteps;

    const tpk::TpoValue* movement = document.FindValue(kKeyMovement);
    const tpk::TpoValue* m0 = movement ? movement->GetElement(0) : nullptr;
    const tpk::TpoValue* m1 = movement ? movement->GetElement(1) : nullptr;
    if (!m0 || !m1) tpk::DebugPrint("VehicleHelicopterBase( heli_movement is missing : defaults )\n");
    flight.horizontalCarry = Number(m0 ? m0->GetElement(0) : nullptr, 1.0f);
    const float lift = Number(m0 ? m0->GetElement(1) : nullptr, 20.0f);
    // The parameter is a gain per second but is added once a step, so 20 becomes 0.333.
    // GetHoverSpin multiplies by 60 to get it back.
    flight.liftPerStep = lift / 60.0f;
    flight.hoverDamping = Number(m0 ? m0->GetElement(2) : nullptr, 0.98f);
    flight.gravityFactor = Number(m0 ? m0->GetElement(3) : nullptr, 1.0f);
    flight.attitudeRate = Number(m1 ? m1->GetElement(0) : nullptr, 0.1f);
    flight.attitudeBlend = Number(m1 ? m1->GetElement(1) : nullptr, 0.5f);
    flight.angularDamping = Number(m1 ? m1->GetElement(2) : nullptr, 0.5f);

    // Has to come after the flight values above, since damping and gravity factor are copied into
    // the body, and before the code below that needs the body or the shifted world matrix.
    CreateBody(document);
    ph::RigidBody* body = GetBody();
    flight.heading = HeliFlightControl::HeadingFrom(GetWorld());
    m_bodyRagdoll = Ragdoll().FindBodyByName(u"body");
    if (const int32_t bodyNode = nodes.FindNodeIndex(u"body"); bodyNode >= 0) {
        m_bodyNodeOffset = nodes.nodes[static_cast<size_t>(bodyNode)].local.GetRow(3);
        m_bodyNodeOffset.w = 0.0f;
    }
    submergeHeight = Number(document.FindValue(kKeySubmergeHeight), 0.0f);
    m_ragdollContact = document.FindValue(kKeyRagdollContact);
    if (body) {
        // The cast fixes the pointer as a SceneObject before it is stored; whoever reads the
        // property must take it back as that same type.
        body->SetProperty(xgs::havok::kPropertyOwner, xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(this)));
        AttachBody(*body);
        // The keyframed-body filter stays off: it also refuses fixed bodies
        // owned by someone else, and the map's ground is such a body, so
        // the helicopter fell through it.
        m_contactListener = std::make_unique<ContactCtrlContactLisner>(body, ContactCtrlContactLisner::kSoften);
        body->AddContactListener(this);
    }
    const Vector at = ReferencePoint();
    ground.phantom = ph::AabbPhantom::Create({{at.x - 0.05f, at.y - 4.9f, at.z - 0.05f, 0.0f}, {at.x + 0.05f, at.y + 0.1f, at.z + 0.05f, 0.0f}},
                                             HeliGroundProbe::kFilter);
    if (ph::World* world = HeliSceneWorld(); world && ground.phantom) world->AddPhantom(ground.phantom.Get());

    const tpk::TpoValue* r = document.FindValue(kKeyRotor);
    rotor.animationScale = Number(r ? r->GetElement(0) : nullptr, 1.0f);
    rotor.spinUpRate = Number(r ? r->GetElement(1) : nullptr, 0.01f);
    rotor.spinDownRate = Number(r ? r->GetElement(2) : nullptr, 0.01f);
    rotor.idleSpin = Number(r ? r->GetElement(3) : nullptr, 0.5f);
    rotor.strikeStrength = Number(r ? r->GetElement(4) : nullptr, 1.0f);
    const tpk::TpoValue* rumble = r ? r->GetElement(5) : nullptr;
    rotor.rumble[0] = Number(rumble ? rumble->GetElement(0) : nullptr, 0.0f);
    rotor.rumble[1] = Number(rumble ? rumble->GetElement(1) : nullptr, 0.0f);
    rotor.strikeEffectScale = Number(r ? r->GetElement(6) : nullptr, 1.0f);
    if (m_rotorNode >= 0) {
        const tpm::InstanceNode& node = nodes.nodes[static_cast<size_t>(m_rotorNode)];
        // The strike probe is a flat disc of the rotor node's radius, 0.01 thick. A node without
        // an extent gets a radius of 1.
        const float radius = node.halfExtents[0] > 0.0f ? node.halfExtents[0] : 1.0f;
        ph::Ref<ph::Shape> disc = ph::CreateCylinderShape({0.0f, 0.005f, 0.0f, 0.0f}, {0.0f, -0.005f, 0.0f, 0.0f}, radius);
        if (disc) {
            rotor.phantom = ph::ShapePhantom::Create(disc.Get(), xgs::havok::MatrixToTransform(node.world), kStrikeFilter);
            if (ph::World* world = HeliSceneWorld(); world && rotor.phantom) world->AddPhantom(rotor.phantom.Get());
        }
        int32_t blades = 0;
        // Each direct child of the rotor node counts as a blade. The limit of 64 also ends the
        // walk if the sibling links form a ring.
        for (int32_t c = node.child; c >= 0 && static_cast<size_t>(c) < nodes.nodes.size() && blades < 64;
             c = nodes.nodes[static_cast<size_t>(c)].sibling)
            ++blades;
        rotor.bladeCount = blades;
    }

    sounds.Load(document.FindValue(kKeySoundTable));
    // The looping sounds get one handle each, and UpdateSound drives the idle and flying loops
    // through handle 0.
    for (const int32_t row : {static_cast<int32_t>(kSeIdle), static_cast<int32_t>(kSeFlying), static_cast<int32_t>(kSeWading)})
        sounds.SetHandleCount(row, 1);
    sounds.SetFadeOutFrames(kSeIdle, 180);
    idleFall = kIdleFall;
    impactScaling = VehicleSeHelper::ReadImpactScaling(document.FindValue(kKeyDamageScaling));

    // The wreck's parts are added in the order breaking, burning, bursting, waiting, and all
    // before Setup reads the effect's parameters.
    wreck.Add(tpk::ut::MakeShared<BrakePartFunc>(&nodes, &Ragdoll(), sounds.GetPreset(kSeBreak)));
    wreck.Add(tpk::ut::MakeShared<BlazingPartFunc>(&Ragdoll(), sounds.GetPreset(kSeFire)));
    wreck.Add(tpk::ut::MakeShared<ExplosionAddSelectActivePartFunc>(&nodes, &Ragdoll(), sounds.GetPreset(kSeBurst)));
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    pause->remaining = 5.0f;
    wreck.Add(pause);
    wreck.Setup(document.FindValue(kKeyDeadEffect));

    shockWave.Setup(document.FindValue(kKeyShockWave));
    shockWave.CreateManagers(*this);

    if (body) {
        ContactDamage().Attach(body, this, 1);
        landing.maxContacts = 1;
        landing.Attach(body, &sounds, &ContactDamage(), kSeLight, kSeHeavy);
    }
    water.splashRow = kSeSplash;
    water.wadingRow = kSeWading;
    water.exitRow = kSeWaterExit;
    m_contactScale = Number(document.FindValue(kKeyContactDamageScale), 1.0f);
    m_rotorContactScale = Number(document.FindValue(kKeyRotorContactDamageScale), 1.0f);
    targetDistanceWeight = 1.0f;
    // Starting the follow target at the body's own pose leaves nothing to catch up with. noTarget
    // keeps it unused until a record brings a pose.
    if (body) {
        targetRotation = FromPhysics(body->GetRotation());
        targetPosition = FromPhysics(body->GetPosition());
    }
    noTarget = true;
    silentSteps = 0;
    m_built = body != nullptr;
    if (!m_built) tpk::DebugPrint("VehicleHelicopterBase( no body : it stays grounded )\n");
}

// Builds the box body around a centre offset from the model's origin and moves the object's matrix
// onto that centre, so that matrix and body start in the same place.
void VehicleHelicopterBase::CreateBody(const tpk::TpoDocument& document) {
    const tpk::TpoValue* value = document.FindValue(kKeyRigidBody);
    const tpk::TpoValue* offset = value ? value->GetElement(0) : nullptr;
    const tpk::TpoValue* half = value ? value->GetElement(1) : nullptr;
    const Vector o{Number(offset ? offset->GetElement(0) : nullptr, 0.0f), Number(offset ? offset->GetElement(1) : nullptr, 0.0f),
                   Number(offset ? offset->GetElement(2) : nullptr, 0.0f), 1.0f};
    // The lower limit keeps a zero or negative size in the data from making a flat or inverted
    // box.
    const Vector h{std::max(0.05f, Number(half ? half->GetElement(0) : nullptr, 1.0f)),
                   std::max(0.05f, Number(half ? half->GetElement(1) : nullptr, 1.0f)),
                   std::max(0.05f, Number(half ? half->GetElement(2) : nullptr, 1.0f)), 0.0f};
    const float friction = Number(value ? value->GetElement(2) : nullptr, 0.5f);
    // The way back from the box centre to the model's origin, which FlyAction applies at the end
    // of each step.
    flight.bodyOffset = {-o.x, -o.y, -o.z, 1.0f};
    Matrix world = GetWorld();
    // The offset is given in the model's axes, so it is turned by the matrix rows before being
    // added. For an upright craft an offset of (0, 1.5, 0) raises y by 1.5, and FlyAction takes
    // the same 1.5 off again.
    for (int k = 0; k < 3; ++k) world.m[3][k] += world.m[0][k] * o.x + world.m[1][k] * o.y + world.m[2][k] * o.z;
    SetWorld(world);

    ph::Ref<ph::Shape> box = ph::CreateBoxShape(ToPhysics(h));
    if (!box) return;
    ph::RigidBodyInfo info;
    ph::MassProperties mass;
    ph::ComputeBoxMassProperties(ToPhysics(h), 1.0f, mass);
    info.m_inertia[0] = mass.inertiaDiagonal.x;
    info.m_inertia[1] = mass.inertiaDiagonal.y;
    info.m_inertia[2] = mass.inertiaDiagonal.z;
    // With a mass of 1 an impulse equals the change of speed it causes, so the strength of a rotor
    // strike reads directly as a speed.
    info.m_mass = 1.0f;
    info.m_shape = box.Get();
    info.m_motionType = ph::MotionType::Dynamic;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = flight.angularDamping;
    info.m_gravityFactor = flight.gravityFactor;
    info.m_friction = friction;
    info.m_restitution = 0.0f;
    // ContactPointCallback has to be called on each step of a lasting contact: PreUpdate clears
    // the flags, and with a delay a parked helicopter would seem to be in the air.
    info.m_contactPointCallbackDelay = 0;
    CollisionFilter* filter = CollisionFilter::GetInstance();
    const uint32_t group = filter ? filter->GetNewSystemGroup() : 0;
    info.m_collisionFilterInfo = ph::GroupFilter::CalcFilterInfo(kBodyLayer, group);
    Quaternion q;
    Quaternion::FromMatrix(q, world);
    info.SetPlacement(ToPhysics(world.GetRow(3)), ToPhysics(q));
    flight.flying.Create(HeliSceneWorld(), info);
}

// Unhooks whatever still points at this object or its members before they go away. DeadAction may
// have done part of it already, hence the tests for a listener, a phantom and a world.
VehicleHelicopterBase::~VehicleHelicopterBase() {
    if (ph::RigidBody* body = GetBody(); body && body->HasContactListener(this)) body->RemoveContactListener(this);
    m_contactListener.reset();
    landing.DetachAll();
    bodyDamage.DetachAll();
    rotorDamage.DetachAll();
    sounds.StopAll();
    for (auto* phantom : {static_cast<ph::Phantom*>(rotor.phantom.Get()), static_cast<ph::Phantom*>(ground.phantom.Get())})
        if (phantom && phantom->GetWorld()) phantom->GetWorld()->RemovePhantom(phantom);
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleHelicopterBase::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    const tpk::TpoValue* f = setup ? setup->GetElement(1) : nullptr;
    // A missing entry keeps the current value, which is passed as its own default.
    flight.horizontalSpeed = Number(f ? f->GetElement(0) : nullptr, flight.horizontalSpeed);
    flight.horizontalResponse = Number(f ? f->GetElement(1) : nullptr, flight.horizontalResponse);
    // Angles come in degrees and are kept in radians. The current value is turned into degrees for
    // the default, so one multiplication serves both: 45 in the data becomes 0.785, and a missing
    // entry comes out unchanged.
    flight.yawRateLimit = Number(f ? f->GetElement(2) : nullptr, flight.yawRateLimit / kHeliDegrees) * kHeliDegrees;
    flight.yawResponse = Number(f ? f->GetElement(3) : nullptr, flight.yawResponse);
    flight.groundSpinUp = Number(f ? f->GetElement(4) : nullptr, flight.groundSpinUp);
    flight.tiltLimit = Number(f ? f->GetElement(5) : nullptr, flight.tiltLimit / kHeliDegrees) * kHeliDegrees;
    flight.tiltResponse = Number(f ? f->GetElement(6) : nullptr, flight.tiltResponse);
    water.linearSpeedScale = flight.horizontalSpeed;
    water.angularSpeedScale = flight.yawRateLimit;
    if (ph::RigidBody* body = GetBody()) {
        RigidBodyContactSelfDamage::Settings own{maxDurability, m_contactScale, 0.05f};
        bodyDamage.maxContacts = 1;
        bodyDamage.Setup(body, this, own, true);
        RigidBodyContactSelfDamage::Settings blades{maxDurability, m_rotorContactScale, 0.0f};
        rotorDamage.maxContacts = 1;
        // The blades get no body to listen on; OnRotorStrike hands their contacts in through
        // AddContact.
        rotorDamage.Setup(nullptr, this, blades, false);
    }
}

float VehicleHelicopterBase::GetHoverSpin() const {
    // Without a world to ask, the physics default for gravity stands in, so the answer does not
    // depend on the body existing.
    const ph::World* world = GetBody() ? GetBody()->GetWorld() : HeliSceneWorld();
    const float gy = world ? world->GetGravity().y : xgs::game::PhysicsWorld::kGravity;
    return HoverSpin(gy, flight.gravityFactor, flight.liftPerStep * 60.0f);
}

Vector VehicleHelicopterBase::ReferencePoint() {
    if (m_mdlNode >= 0) return HeliNodeWorld(Model(), m_mdlNode).GetRow(3);
    Vector p = GetPosition();
    p.w = 1.0f;
    return p;
}

// ---- Passes ----

void VehicleHelicopterBase::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    // Flags build up between one clear and the next. In the wreck they stay at zero and only the
    // cooldown of the wreck's contact sound runs down.
    if (!m_wrecked) flight.ClearContactFlags();
    else if (m_wreckContact.cooldown > 0) --m_wreckContact.cooldown;
    bodyDamage.Flush();
    rotorDamage.Flush();
    landing.Flush();
    // Tick comes last because it uses up the touched flag and clears it for the next step.
    landing.Tick();
}

void VehicleHelicopterBase::Update(const xgs::game::UpdateContext& context) {
    if (!m_entered) {
        m_entered = true;
        FlyAction(0);
    }
    if (m_wrecked) DeadAction(1);
    else FlyAction(1);
    // DeadAction may just have removed the object, so its timers and the base update are left
    // alone.
    if (IsRemoving()) return;
    m_timeInState += context.elapsed;
    ++m_stepsInState;
    if (!m_wrecked) {
        const bool touching = (flight.ReadContactFlags() & HeliFlightControl::kTouched) != 0;
        // A timer that climbs in the air and falls while touching. The target weight changes only
        // at its two ends, so short hops and brief scrapes do not make it flicker: once at the
        // cap, it takes as much touching time to get back to the normal weight.
        m_airborne += touching ? -context.elapsed : context.elapsed;
        if (m_airborne >= kAirborneCap) {
            m_airborne = kAirborneCap;
            if (!m_airborneHeavy) targetDistanceWeight = kAirborneWeight;
            m_airborneHeavy = true;
        } else if (m_airborne <= 0.0f) {
            m_airborne = 0.0f;
            if (m_airborneHeavy) targetDistanceWeight = 1.0f;
            m_airborneHeavy = false;
        }
    }
    VehicleBase::Update(context);
}

void VehicleHelicopterBase::FlyAction(int32_t phase) {
    // Phases 0 and 2 mark entering and leaving flight and do nothing here; only phase 1 does the
    // work.
    if (phase != 1 || !m_built) return;
    ReadPilotInput();
    FlightStep();
    UpdateAnimation();
    // Until here the matrix sits at the box centre. ReadPilotInput rebuilds it from the body each
    // step, so this shift does not add up.
    Matrix world = GetWorld();
    const Vector& o = flight.bodyOffset;
    for (int k = 0; k < 3; ++k) world.m[3][k] += world.m[0][k] * o.x + world.m[1][k] * o.y + world.m[2][k] * o.z;
    SetWorld(world);
}

void VehicleHelicopterBase::ReadPilotInput() {
    ph::RigidBody* body = GetBody();
    if (body) {
        // The object's matrix from the body, then the move area's clamp.
        Matrix world;
        xgs::havok::TransformToMatrix(world, body->GetTransform());
        if (const MoveAreaManager* area = MoveAreaManager::GetInstance()) {
            Vector p = world.GetRow(3);
            // The body is written only when the clamp moved the point; leaving it alone otherwise
            // keeps the simulation undisturbed. The margin is the craft's seatReach.
            if (HeliFlightControl::ClampPoint(p, area->boxMin, area->boxMax, area->ceiling, seatReach)) {
                body->SetPosition({p.x, p.y, p.z, 1.0f});
                world.SetRow(3, {p.x, p.y, p.z, 1.0f});
            }
        }
        SetWorld(world);
    }
    // Starting from neutral lets the controls go slack as soon as neither a pilot nor the AI holds
    // the first seat.
    pilot = HeliFlightControl::Inputs{};
    if (!seats.empty() && (seats[0].occupant || IsAiDriven())) {
        const VehicleRiderInput& in = seats[0].input;
        pilot.roll = -in.move.x;
        pilot.collective = in.triggers[0];
        pilot.pitch = -in.move.y;
        pilot.yaw = -in.aim.x;
    }
    // A NaN or infinity becomes neutral and the rest is held to -1..1; the collective is narrowed
    // further to 0..1 in UpdateSpin.
    for (float* v : {&pilot.roll, &pilot.collective, &pilot.pitch, &pilot.yaw})
        *v = std::isfinite(*v) ? std::clamp(*v, -1.0f, 1.0f) : 0.0f;
    UpdateFlightFlags();
}

void VehicleHelicopterBase::UpdateFlightFlags() {
    uint32_t f = 0;
    const uint16_t occupancy = GetOccupancy();
    if (!seats.empty() && seats[0].occupant) f |= kPilot;
    for (const VehicleSeat& seat : seats)
        if (seat.occupant) f |= kAnySeat;
    if (!seats.empty() && seats[0].occupant && (occupancy & (1u << kMaxSeats))) f |= kPilotBoarded;
    if (GetWorld().m[1][1] < 0.0f) f |= kUpsideDown;
    flightFlags = f;
}

void VehicleHelicopterBase::FlightStep() {
    ph::RigidBody* body = GetBody();
    const float vy = body ? body->GetLinearVelocity().y : 0.0f;
    const bool groundContact = (flight.ReadContactFlags() & HeliFlightControl::kGroundContact) != 0;
    // The order counts: strike strength and lift both use the spin set here, and a strike sets its
    // contact flag before flight.Step reads the flags, so the tilt is dropped in the same step.
    rotor.UpdateSpin(pilot.collective, (flightFlags & kAnySeat) != 0, groundContact, flight.groundSpinUp, vy,
                     (flightFlags & kUpsideDown) != 0);
    ProbeStrike();
    ground.Update(ReferencePoint());
    flight.Step(pilot, rotor, GetHoverSpin());
}

void VehicleHelicopterBase::ProbeStrike() {
    // A standing rotor strikes nothing, so the probe is neither moved nor queried.
    if (!(std::fabs(rotor.spin) > kEpsilon) || !rotor.phantom || m_rotorNode < 0) return;
    const Matrix& node = HeliNodeWorld(Model(), m_rotorNode);
    rotor.phantom->SetTransform(xgs::havok::MatrixToTransform(node));
    ph::ClosestCdPointCollector closest;
    rotor.phantom->GetClosestPoints(closest, 0.0f);
    if (!closest.HasHit()) return;
    const ph::CdPoint& hit = closest.GetHit();
    // The probe can be either object of the pair; the other one is what was struck.
    const ph::WorldObject* other = hit.objectB == rotor.phantom.Get() ? hit.objectA : hit.objectB;
    const uint32_t material = other ? hit_query::GetShapeKeyData(*other, hit.pathB, hit.pathB.Leaf()) : 0u;
    OnRotorStrike(hit, rotor.strikeStrength * rotor.spin, material);
}

void VehicleHelicopterBase::OnRotorStrike(const ph::CdPoint& point, float strength, uint32_t material) {
    ++strikeCount;
    const Matrix& r = HeliNodeWorld(Model(), m_rotorNode);
    const Vector p = FromPhysics(point.position);
    const Vector m{point.normal.x, point.normal.y, point.normal.z, 0.0f};
    const Vector n{-m.x, -m.y, -m.z, 0.0f};
    const Vector y = r.GetRow(1), z = r.GetRow(2), x = r.GetRow(0);
    // Takes out the part of n along the rotor's axis, leaving the direction in the rotor's plane
    // that tells where on the circle the hit lies. A hit straight along the axis leaves nothing,
    // and the push then simply follows n.
    Vector inPlane = mt::Vec3Sub(n, mt::Vec3Scale(y, mt::Vec3Dot(n, y)));
    Vector d = n;
    if (mt::Vec3Normalize(inPlane) > 0.0f) {
        const float a = std::acos(std::clamp(mt::Vec3Dot(z, inPlane), -1.0f, 1.0f));
        Vector k = mt::Vec3Cross(z, inPlane);
        // The cross product vanishes when the direction lies along z or against it. The rotor's
        // own axis is right for both: a is then 0 or half a turn.
        if (mt::Vec3Normalize(k) <= 0.0f) k = y;
        // The blade's way at the struck azimuth: -X turned by a about k.
        const Quaternion turn{k.x * std::sin(a * 0.5f), k.y * std::sin(a * 0.5f), k.z * std::sin(a * 0.5f), std::cos(a * 0.5f)};
        Vector travel;
        mt::QuatRotateVec3(travel, Vector{-x.x, -x.y, -x.z, 0.0f}, turn);
        // The push combines the blade's sweep with the direction opposite to n; if the two cancel
        // out, n is used below.
        d = mt::Vec3Sub(travel, n);
    }
    if (mt::Vec3Normalize(d) <= 0.0f) d = n;
    const float spin = rotor.spin;
    ContactDamage().AddCastHit(point, point.objectB == rotor.phantom.Get() ? 0 : 1, p,
                               Vector{-d.x * spin, -d.y * spin, -d.z * spin, 0.0f});
    // The blades' record has no body of its own: it takes the first object
    // of the point as the one struck, so that must not be the rotor's probe.
    ph::CdPoint struck = point;
    if (struck.objectA == rotor.phantom.Get()) std::swap(struck.objectA, struck.objectB);
    rotorDamage.AddContact(nullptr, struck, Vector{-m.x * spin, -m.y * spin, -m.z * spin, 0.0f});
    if (ph::RigidBody* body = GetBody()) {
        body->Activate();
        // Applied at the struck point rather than the centre, so a hit out on the disc also turns
        // the craft.
        body->ApplyPointImpulse(ToPhysics(mt::Vec3Scale(d, strength)), ToPhysics(p));
    }
    // Effects only while at least one blade a second passes the point; a
    // model without a revolution length shows none.
    const float L = m_revolutionSteps;
    const float B = static_cast<float>(std::max(rotor.bladeCount, 1));
    if (L > 0.0f) {
        // Spin 1 makes one turn in L steps. With L = 30 and a scale of 1 that is about 2 turns a
        // second, or 12.6 radians; four blades need only 2 pi / 4 = 1.57, so the effect shows.
        const float angular = kHeliStepsPerSecond / L * mt::kTwoPi * (spin * rotor.animationScale);
        if (angular >= mt::kTwoPi / B) {
            SpawnStrikeEffect(material, p, m, strength);
            ++strikeSpawns;
            // The indicator is tested first for two reasons: the volume below divides by it, and
            // TakeStrikeSound would otherwise restart its wait with no sound played.
            if (rotor.liftIndicator > 0.0f && rotor.TakeStrikeSound()) {
                sounds.PlayScaled(kSeStrike, p, 1.0f, std::clamp(spin / rotor.liftIndicator, 0.0f, 1.0f));
                ++strikeEffects;
            }
        }
    }
    flight.OrContactFlags(HeliFlightControl::kRotorStrike);
}

void VehicleHelicopterBase::SpawnStrikeEffect(uint32_t material, const Vector& at, const Vector& normal, float strength) {
    EffectGenUtil* util = EffectGenUtil::GetInstance();
    if (!util) return;
    const float size = rotor.strikeEffectScale * strength;
    // The particles fly against the given normal at four times the effect size. A scale of 1 and a
    // strength of 0.5 give size 0.5 and speed 2.
    const Vector velocity = mt::Vec3Scale(normal, rotor.strikeEffectScale * -4.0f * strength);
    switch (material) {
    case 1: util->SpawnGlassClash(at, normal, velocity, size); break;
    case 2: util->SpawnSparkHit(at, normal, velocity, size); break;
    case 3:
    case 5: util->SpawnClaySplash(at, normal, velocity, size); break;
    case 4: util->SpawnLeafFall(at, normal, velocity, size); break;
    default: util->SpawnMetalSparks(at, normal, velocity, size); break;  // 0 and unknown codes: sparks
    }
}

void VehicleHelicopterBase::TurnRotorNode() {
    // Without a rotor clip the class turns the node itself, one revolution
    // every kOwnRevolutionSteps at spin 1.
    if (m_layerRotor >= 0 || m_rotorNode < 0) return;
    m_rotorPhase += rotor.spin * rotor.animationScale / kOwnRevolutionSteps;
    // Keeps the phase within one turn, so it does not lose precision over a long flight.
    m_rotorPhase -= std::floor(m_rotorPhase);
    tpm::InstanceNode& node = Model().Nodes().nodes[static_cast<size_t>(m_rotorNode)];
    // The rotation replaces the node's whole local matrix, so its position is saved and put back.
    // Any turn or scale it had before is not kept.
    const Vector at = node.local.GetRow(3);
    node.local = HeliRotationY(m_rotorPhase * mt::kTwoPi);
    node.local.SetRow(3, at);
}

void VehicleHelicopterBase::UpdateAnimation() {
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized()) {
        if (m_varUp >= 0) controller.GetVariable(m_varUp)->floatValue = rotor.liftIndicator;
        if (m_varSpeed >= 0) controller.GetVariable(m_varSpeed)->floatValue = rotor.spin * rotor.animationScale;
        // The variables are set first so that this step's pose already uses them; events go out
        // after the poses are computed.
        controller.Update(1.0f);
        for (const int32_t layer : {m_layerMain, m_layerRotor})
            if (layer >= 0) controller.ComputePose(layer);
        controller.DispatchEvents();
    }
    TurnRotorNode();
    AddFeedback(std::min(1.0f, rotor.spin * rotor.rumble[0]), std::min(1.0f, rotor.spin * rotor.rumble[1]));
    if (ground.fraction >= 0.0f && std::fabs(rotor.spin) > kEpsilon) {
        const float f = ground.fraction;
        // Strongest with the ground at the ray's start and zero at its end: f = 0.25 at spin 0.8
        // gives 0.6.
        shockWave.strength = (1.0f - f) * rotor.spin;
        // Codes 3, 4 and 5 make this false and select entry 1; other codes make it true and select
        // entry 0.
        softGround = !(ground.material == 3 || ground.material == 4 || ground.material == 5);
        shockWave.selected = softGround ? 0 : 1;
        const Vector at = ReferencePoint();
        // The height comes back from the ray: kAbove is left out here, and the point is moved 0.01
        // along the normal.
        downwash.groundPoint = {at.x + ground.normal.x * 0.01f, at.y - HeliGroundProbe::kReach * f + ground.normal.y * 0.01f,
                                at.z + ground.normal.z * 0.01f, 1.0f};
        downwash.groundNormal = {-ground.normal.x, -ground.normal.y, -ground.normal.z, 0.0f};
        Vector tangent{0.0f, 0.0f, 1.0f, 0.0f};
        // Takes the part along the normal out of +z, leaving a direction within the ground. The
        // sign of the normal does not matter, as it enters twice. Ground facing along z leaves
        // nothing, and +x steps in.
        tangent = mt::Vec3Sub(tangent, mt::Vec3Scale(downwash.groundNormal, mt::Vec3Dot(tangent, downwash.groundNormal)));
        if (mt::Vec3Normalize(tangent) <= 0.0f) tangent = {1.0f, 0.0f, 0.0f, 0.0f};
        downwash.referenceDirection = tangent;
        // The rings spread along the ground, whose normal points up.
        downwash.groundNormal = ground.normal;
        shockWave.Update(downwash, m_timeInState);
    } else {
        // While there is no wash the clock keeps up with the present, so the pause is not counted
        // as time to make up when the wash returns.
        shockWave.lastValue = m_timeInState;
        shockWave.accumulator = 0.0f;
    }
    if (ph::RigidBody* body = GetBody()) {
        velocity = FromPhysics(body->GetLinearVelocity());
        velocity.w = 1.0f;
    }
}

void VehicleHelicopterBase::UpdateModel() {
    VehicleBase::UpdateModel();
    VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
    if (!m_wrecked) UpdateSound();
}

void VehicleHelicopterBase::UpdateSound() {
    // Blends two loops by spin relative to hover: b drives the flying loop, c = 1 - b the idle
    // loop, and d is c's value at idle spin. With hover 0.8 and idle 0.4, a spin of 0.4 gives b =
    // c = d = 0.5.
    const float h = GetHoverSpin();
    const float r = h > 0.0f ? 1.0f / h : 1.0f;
    float b = rotor.spin * r;
    float c = std::max(0.0f, 1.0f - b);
    const float d = std::max(0.0f, 1.0f - rotor.idleSpin * r);
    bool restart = false;
    float p = 1.0f;
    if (c <= d) {
        restart = false;
    } else if (rotor.anySeat) {
        // Below idle with someone aboard is the run-up; the loop restarts only on the step in
        // which the first person appears.
        restart = !previousAnySeat;
    } else {
        // Nobody aboard and below idle: the rotor runs down. f goes from 1 at idle to 0 at rest,
        // level by its cube and pitch along a line. At a spin of 0.2 in the example above, f =
        // 0.5, c = 0.0625 and p = 0. The test on d avoids a division by zero when idleSpin is 0.
        const float f = d < 1.0f ? 1.0f - (c - d) / (1.0f - d) : 0.0f;
        c = f * f * f * d;
        p = 2.0f * f - 1.0f;
        b = 0.0f;
    }
    previousAnySeat = rotor.anySeat;
    // A louder level or a small drop is taken at once; a larger drop is eased by idleFall, so the
    // idle loop does not cut off abruptly.
    idleLevel = (c >= idleLevel || idleLevel - c < kLevelSmoothingStep) ? c : idleLevel + (c - idleLevel) * idleFall;
    const Vector at = ReferencePoint();
    VehicleSePlayRequest idle;
    idle.on = std::fabs(c) > kEpsilon || b != 0.0f;
    idle.pitchScale = p;
    idle.volumeScale = std::clamp(idleLevel, 0.0f, 1.0f);
    idle.position = at;
    sounds.Update(idle, kSeIdle, 0, restart);
    VehicleSePlayRequest flying;
    flying.on = std::fabs(b) > kEpsilon;
    flying.pitchScale = 0.5f + 0.5f * b;
    flying.volumeScale = std::clamp(b, 0.0f, 1.0f);
    flying.position = at;
    sounds.Update(flying, kSeFlying, 0, false);
    water.Update(sounds, waterState, GetBody());
    // Bit 0 means a water notice came this step, and it moves up to bit 1 as the memory for the
    // next. So 1 and 3 become 2, and 2 becomes 0 when no new notice arrives.
    waterState = static_cast<uint8_t>((waterState & 1) * 2);
    if (landing.impact > 0.0f && landing.state == LandingPlaySeProcedure::kLanded) {
        const float v = LandingPlaySeProcedure::LandingVolume(landing.impact, landingVolumeScale);
        // Volume 0.4..1 maps to 0.5..1 for the other factor: a volume of 0.7 gives 0.75. Setting
        // the state back to kIdle below makes each landing sound once.
        sounds.PlayScaled(kSeLanding, at, 0.5f + 0.5f * (v - 0.4f) / 0.6f, v);
        landing.state = LandingPlaySeProcedure::kIdle;
        ++landingSounds;
    }
}

void VehicleHelicopterBase::ContactPointCallback(ph::ContactPointEvent& event) {
    // The normal points towards body 0: seen from the helicopter it is
    // flipped when the helicopter is body 1.
    const float up = event.bodies[1] == GetBody() ? -event.normal.y : event.normal.y;
    // Any upward normal counts as ground, however steep. Level or downward ones count only as a
    // touch, which drops the tilt but leaves the steering working.
    flight.OrContactFlags(up > 0.0f ? (HeliFlightControl::kTouched | HeliFlightControl::kGroundContact)
                                    : HeliFlightControl::kTouched);
}

bool VehicleHelicopterBase::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::WaterNotice) {
        const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
        ph::RigidBody* body = GetBody();
        // A notice for another body, or one reaching a wreck, is taken as handled without any
        // effect.
        if (m_wrecked || !notice || !body || !body->GetWorld() || notice->body != body) return true;
        waterState |= 1;
        const Vector at = FromPhysics(body->GetPosition());
        Matrix world;
        xgs::havok::TransformToMatrix(world, body->GetTransform());
        // The mark moves with the tilt. A submergeHeight of 2 puts it 2 above the centre when
        // upright, level with it on the side and 2 below when upside down, so a capsized craft
        // drowns in lower water.
        const float test = at.y + world.m[1][1] * submergeHeight;
        if (notice->height >= test && HasDamageAuthority()) {
            DamageInfo damage;
            MakeSinkDamageInfo(damage, notice, at, maxDurability, this);
            // Sinking goes through the ordinary damage message, and only on the side with damage
            // authority, so it is not dealt again elsewhere.
            DeliverMessage(DamageInfo::kMessage, &damage);
        }
        return true;
    }
    return VehicleBase::OnMessage(code, payload);
}

void VehicleHelicopterBase::OnDamageReaction(DamageInfo& damage) {
    if (!m_wrecked) {
        float s = 1.0f;
        // Damage from team -1 shakes in proportion to its share of the durability, 25 of 100
        // giving 0.25, and plays no impact sound here. Other damage shakes fully if it has a
        // radius and at 0.2 if not.
        if (damage.attackerTeam == -1) {
            if (maxDurability > 0.0f) s = std::clamp(damage.amount, 0.0f, maxDurability) / maxDurability;
        } else {
            VehicleSeHelper::PlayImpactSe(sounds, kSeLight, kSeHeavy, damage, maxDurability, &impactScaling);
            s = damage.radius > 0.000001f ? 1.0f : 0.2f;
        }
        AddFeedback(s, s);
        if (durability <= 0.0f) {
            SendDeadNote();
            SwitchToDead();
        }
    }
    VehicleBase::OnDamageReaction(damage);
}

void VehicleHelicopterBase::SwitchToDead() {
    // Makes the switch happen once; a second entry would run the teardown in DeadAction again.
    if (m_wrecked) return;
    FlyAction(2);
    m_wrecked = true;
    m_timeInState = 0.0f;
    m_stepsInState = 0;
    DeadAction(0);
}

void VehicleHelicopterBase::DeadAction(int32_t phase) {
    if (phase == 0) {
        // The contact handlers go before the ragdoll is set free, so the tumbling wreck is not
        // heard as a landing or charged as body damage.
        bodyDamage.DetachAll();
        landing.disabled = true;
        landing.DetachAll();
        ph::RigidBody* body = GetBody();
        if (body && body->HasContactListener(this)) body->RemoveContactListener(this);
        m_contactListener.reset();
        RagdollController& ragdoll = Ragdoll();
        // The ragdoll bodies were keyframed while flying, following the model. From here they move
        // by physics and the model follows them.
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) ragdoll.GetBody(i).SetMode(RagdollController::kModeDynamic);
        ragdoll.ActivateAllBodies();
        if (m_ragdollContact) RagdollController::SetupContactSound(&m_wreckContact, &ragdoll, m_ragdollContact);
        // The wreck's bodies are thrown with the helicopter's way.
        if (body) {
            // Has to be read before the flying body is taken out of the world further down.
            const ph::Vector4 v = body->GetLinearVelocity();
            for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i)
                if (ph::RigidBody* part = ragdoll.GetBody(i).rigidBody.Get()) part->SetLinearVelocity(v);
        }
        sounds.StopAll();
        pilot = HeliFlightControl::Inputs{};
        rotor.spin = rotor.liftIndicator = 0.0f;
        rotor.strikeCooldown = rotor.strikeInterval = 0;
        if (rotor.phantom && rotor.phantom->GetWorld()) rotor.phantom->GetWorld()->RemovePhantom(rotor.phantom.Get());
        rotor.phantom = {};
        {
            std::lock_guard<pal::os::CriticalSection> guard(flight.lock);
            // Set under the same lock as the clearing, so a contact coming in between cannot mark
            // the flags again.
            flight.dead = true;
            flight.contactFlags = 0;
        }
        flight.pitch = flight.yawRate = flight.roll = 0.0f;
        if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body);
        ground.fraction = -1.0f;
        if (ground.phantom && ground.phantom->GetWorld()) ground.phantom->GetWorld()->RemovePhantom(ground.phantom.Get());
        ground.phantom = {};
        xgl::anm::CASController& controller = Model().Controller();
        // Freezes the animation layers, so the clips stop where the craft was hit.
        for (const int32_t layer : {m_layerRotor, m_layerMain})
            if (controller.IsInitialized() && layer >= 0 && controller.GetLayer(layer)) controller.GetLayer(layer)->speed = 0.0f;
        return;
    }
    if (phase != 1) return;
    if (m_bodyRagdoll >= 0) {
        if (ph::RigidBody* part = Ragdoll().GetBody(static_cast<size_t>(m_bodyRagdoll)).rigidBody.Get()) {
            // The wreck's body carries the model from its node's place.
            Matrix world;
            xgs::havok::TransformToMatrix(world, part->GetTransform());
            const Vector& o = m_bodyNodeOffset;
            // Steps back from the ragdoll body to the model's origin: the node's offset is turned
            // into world axes and taken off.
            for (int k = 0; k < 3; ++k) world.m[3][k] -= world.m[0][k] * o.x + world.m[1][k] * o.y + world.m[2][k] * o.z;
            SetWorld(world);
        }
    }
    bool occupied = false;
    for (const VehicleSeat& seat : seats) occupied = occupied || seat.occupant != nullptr;
    xgs::game::UpdateContext context;
    // The effects advance even with people still in their seats; only the removal waits until the
    // seats are empty.
    if (wreck.Update(context) && !occupied) Remove();
}

// ---- Online ----

void VehicleHelicopterBase::Serialize(tpk::SerialStream& stream) {
    // Nothing is written once durability is spent. Deserialize makes the same test and reads
    // nothing.
    if (durability <= 0.0f) return;
    ph::RigidBody* body = GetBody();
    // Only the side holding the pilot seat sends input and pose, announced by a leading 0. The
    // others write -1, and the variant state closes the record in both cases.
    if (!seats.empty() && IsSeatLocal(0) && body) {
        stream.WriteInt(0);
        WriteRiderInput(seats[0].input, stream, kSerializeMask);
        const Quaternion q = FromPhysics(body->GetRotation());
        stream.WriteVector4Half({q.x, q.y, q.z, q.w});
        stream.WriteVector3Half(FromPhysics(body->GetPosition()));
    } else {
        stream.WriteInt(-1);
    }
    WriteVariantState(stream);
}

bool VehicleHelicopterBase::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return true;
    const int64_t index = stream.ReadInt();
    if (index >= 0 && !seats.empty()) {
        // The pilot's inputs are taken with the pose: a record cut short or
        // placing the copy past the map changes nothing.
        VehicleRiderInput input;
        if (!ReadRiderInput(input, stream, kSerializeMask)) return false;
        Vector q{0.0f, 0.0f, 0.0f, 1.0f}, p{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector4Half(q) || !stream.ReadVector3(p)) return false;
        Quaternion rotation{q.x, q.y, q.z, q.w};
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A pose with a broken number or a rotation of zero length, which cannot be normalized, is
        // dropped alone: the pilot's input is still taken and the silence counter still reset.
        const bool pose = HeliFinite(p) && std::isfinite(length) && length > 0.0f;
        if (pose && !RemoteMotionInBounds("VehicleHelicopterBase::Deserialize", &p, nullptr)) return false;
        seats[0].input = input;
        silentSteps = 0;
        if (pose) {
            Quaternion::Normalize(rotation);
            targetRotation = rotation;
            targetPosition = {p.x, p.y, p.z, 1.0f};
            noTarget = false;
        } else {
            tpk::DebugPrint("VehicleHelicopterBase::Deserialize( a pose that is no pose : dropped )\n");
        }
    }
    return ReadVariantState(stream);
}

void VehicleHelicopterBase::OnlineUpdate() {
    VehicleBase::OnlineUpdate();
    if (IsOnlineMode() && !m_wrecked) {
        if (!seats.empty() && IsSeatLocal(0)) {
            // Forgets the old target while the pilot is local, so that once the seat passes to
            // someone else the body waits for a fresh record instead of being pulled back.
            noTarget = true;
            silentSteps = 0;
        } else {
            // After kSilentSteps without a record the remote pilot's input is cleared; otherwise
            // the copy would fly on with the last stick position.
            if (++silentSteps >= kSilentSteps && !seats.empty()) {
                seats[0].input.Clear();
                silentSteps = 0;
            }
            ph::RigidBody* body = GetBody();
            if (!noTarget && body) {
                Quaternion q;
                Quaternion::Slerp(q, kFollowRate, FromPhysics(body->GetRotation()), targetRotation);
                Quaternion::Normalize(q);
                const Vector at = FromPhysics(body->GetPosition());
                // Covers a share kFollowRate of the remaining gap each step: at a rate of 0.1 a
                // gap of 10 shrinks by 1, then by 0.9. The copy's own simulation goes on in
                // between, driven by the received input.
                const Vector p{at.x + (targetPosition.x - at.x) * kFollowRate, at.y + (targetPosition.y - at.y) * kFollowRate,
                               at.z + (targetPosition.z - at.z) * kFollowRate, 1.0f};
                body->SetPositionAndRotation(ToPhysics(p), ToPhysics(q));
            }
        }
    }
    FollowRemoteAims();
}
