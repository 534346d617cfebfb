/*
 * Arms, steps and animates three helicopters that share one base class, and draws the laser sight
 * of the 409. ReadPilotInput turns seat input into fire flags or gunner records and FlightStep
 * spends them on trigger pulls, so the input has to be read before the flight step.
 * UpdateAnimation writes the gun angles into model nodes, and the sight follows one of those nodes
 * through a borrowed matrix. In the 409 and 410, WriteVariantState and ReadVariantState carry the
 * aim between machines, so the two must keep the same order of values. Angles come from the
 * parameters in degrees and are held in radians.
 */
#include "game/vehicles/VehicleHelicopterVariants.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleParameterValues.h"

namespace {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using mt::Matrix;
using mt::Vector;
using vehicle_params::Number;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

// Radians in one degree; the parameter limits are multiplied by it once, when they are read.
constexpr float kGunDegrees = mt::kPi / 180.0f;
// The trigger is analogue: a pull of 0.8 or more counts as fire, anything less as released.
constexpr float kGunFireTrigger = 0.8f;

// Brings an angle into [-pi, pi] so that differences between angles take the short way round. 270
// degrees becomes -90: fmod leaves it as it is, then a full turn is taken off. Infinity and NaN
// become 0, so one bad value cannot stay in an angle that is updated from itself.
float GunWrap(float a) {
    if (!std::isfinite(a)) return 0.0f;
    if (a < -mt::kPi || a > mt::kPi) {
        a = std::fmod(a, mt::kTwoPi);
        if (a > mt::kPi) a -= mt::kTwoPi;
        else if (a < -mt::kPi) a += mt::kTwoPi;
    }
    return a;
}

// Rows are the axes and vectors multiply from the left. A positive angle turns the Z row towards
// -Y, which is why TrackTarget gives a negative pitch for a point above the gun.
Matrix GunRotX(float a) {
    Matrix r = mt::kIdentityMatrix;
    r.m[1][1] = std::cos(a);
    r.m[1][2] = std::sin(a);
    r.m[2][1] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

// A positive angle turns the Z row towards +X, matching the atan2(x, z) yaw of TrackTarget.
Matrix GunRotY(float a) {
    Matrix r = mt::kIdentityMatrix;
    r.m[0][0] = std::cos(a);
    r.m[0][2] = -std::sin(a);
    r.m[2][0] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

// The node's rotation rows replaced, its translation kept.
void GunSetNodeRotation(AnimationModel& model, int32_t node, const Matrix& rotation) {
    // Node lookups are kept as signed indices, negative when there is no such node; such a node is
    // skipped here, so callers need no test of their own.
    if (node < 0 || static_cast<size_t>(node) >= model.Nodes().nodes.size()) return;
    Matrix& local = model.Nodes().nodes[static_cast<size_t>(node)].local;
    const Vector at = local.GetRow(3);
    local = rotation;
    local.SetRow(3, at);
}

// A missing node gives the identity, so a caller that takes row 3 gets the origin. The result
// refers into the model's node array and changes with it.
const Matrix& GunNodeWorld(AnimationModel& model, int32_t node) {
    if (node < 0 || static_cast<size_t>(node) >= model.Nodes().nodes.size()) return mt::kIdentityMatrix;
    return model.Nodes().nodes[static_cast<size_t>(node)].world;
}

// Tests only that somebody sits there, not whether the occupant is alive or local; a seat number
// outside the vehicle counts as empty.
bool GunSeated(const VehicleBase& v, int32_t seat) {
    return seat >= 0 && seat < v.SeatCount() && v.seats[static_cast<size_t>(seat)].occupant != nullptr;
}

// A weapon node mounted in the slot, the slot's earlier weapon removed first
// (a mission's set-up after the one the constructor applied).
void GunRemount(VehicleBase& v, VehicleWeaponAim* aim, const tpk::TpoValue* node, int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(v.WeaponSlots().size())) return;
    // Tested before the old weapon is removed, so a set-up without an array for this slot leaves
    // the mounted weapon in place.
    if (!node || !node->Is(tpk::TpoValueType::Array)) return;
    if (WeaponBase* old = v.WeaponSlots()[static_cast<size_t>(slot)].Live()) old->Remove();
    v.MountWeapon(aim, node, slot);
}

void GunPullIfLive(VehicleBase& v, int32_t slot) {
    if (slot >= 0 && slot < static_cast<int32_t>(v.WeaponSlots().size()) && v.WeaponSlots()[static_cast<size_t>(slot)].Live())
        v.PullTrigger(slot);
}

}  // namespace

// ---- 302 ----

VehicleHelicopter302::VehicleHelicopter302(InitParam& param) : VehicleHelicopterBase(param, kLandingScale) {
    // A virtual call made while the base is being constructed cannot reach this class's override,
    // so the set-up is applied from here.
    ApplyMissionSetup(GetMissionSetup());
}

void VehicleHelicopter302::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleHelicopterBase::ApplyMissionSetup(setup);
    const tpk::TpoValue* weapons = setup ? setup->GetElement(2) : nullptr;
    if (!weapons) return;
    // One weapon node arms both forward guns: element 0 goes to slots 0 and 1, element 1 to slot
    // 2.
    GunRemount(*this, nullptr, weapons->GetElement(0), 0);
    GunRemount(*this, nullptr, weapons->GetElement(0), 1);
    GunRemount(*this, nullptr, weapons->GetElement(1), 2);
}

void VehicleHelicopter302::ReadPilotInput() {
    VehicleHelicopterBase::ReadPilotInput();
    // Cleared on each read, so the guns stop once the pilot has left instead of keeping his last
    // input.
    fire1 = fire2 = false;
    // An AI-driven helicopter is read through the same seat input, even with nobody in the seat.
    if (GunSeated(*this, 0) || IsAiDriven()) {
        const VehicleRiderInput& in = seats[0].input;
        fire1 = in.triggers[1] >= kGunFireTrigger;
        fire2 = (in.buttons & kThirdWeaponButton) != 0;
    }
}

void VehicleHelicopter302::FlightStep() {
    VehicleHelicopterBase::FlightStep();
    if (fire1) {
        GunPullIfLive(*this, 0);
        GunPullIfLive(*this, 1);
    }
    if (fire2) GunPullIfLive(*this, 2);
}

void VehicleHelicopter302::DeadAction(int32_t phase) {
    VehicleHelicopterBase::DeadAction(phase);
    // Without this the flags would keep their last state, and FlightStep would go on pulling until
    // the next input read.
    if (phase == 0) fire1 = fire2 = false;
}

// ---- The laser sight ----

HeliLaserSite::HeliLaserSite(InitParam& param) : SceneObject(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    if (xgs::game::SceneObjectHandle owner = param.owner.Lock()) owner->AddRider(this);
    width = param.width;
    // A negative or non-finite length becomes 0, which CastBeam takes as nothing to cast.
    fullLength = std::isfinite(param.length) ? std::max(param.length, 0.0f) : 0.0f;
    length = fullLength;
    dotSize = param.dotSize;
    colour = param.colour;
    m_node = param.node;
    m_offset = param.offset;
    m_ragdoll = param.ragdoll;
    m_world = ph::Ref<ph::World>(param.physicsWorld);
    // The frame has to be taken from the node before Bounds builds the first box from it.
    FollowNode();
    const EffectGenUtil* util = EffectGenUtil::GetInstance();
    m_texture.Setup(util ? util->GetTexture(kTexture) : xgl::gs::TextureFile(), nullptr);
    for (xgl::ren::LinePoint& p : line) {
        p = {};
        p.pad0 = 1.0f;
        p.color[0] = colour.x;
        p.color[1] = colour.y;
        p.color[2] = colour.z;
        p.color[3] = colour.w;
        p.halfWidth = width;
    }
    box = Bounds(frame, length, width, dotSize, hit);
    // If the visibility object cannot be made, m_created stays false, and SetEnabled and
    // SafeUpdate leave its properties and matrix alone.
    if (!Create(effects::SceneCell(), box)) return;
    m_created = true;
    SetBitmask(kTranslucentBit);
    Library()->SetRenderCost(0.0f);
    ApplyProperty(pal::occlusion::kOccluder, false);
    // Starts hidden, in step with enabled being false, until SetEnabled turns it on.
    ApplyProperty(pal::occlusion::kEnabled, false);
}

HeliLaserSite::~HeliLaserSite() {
    m_world = {};
    m_texture.Release();
}

void HeliLaserSite::FollowNode() {
    if (!m_node) return;
    frame = *m_node;
    const Vector x = frame.GetRow(0), y = frame.GetRow(1), z = frame.GetRow(2), p = frame.GetRow(3);
    frame.SetRow(3, {p.x + x.x * m_offset.x + y.x * m_offset.y + z.x * m_offset.z,
                     p.y + x.y * m_offset.x + y.y * m_offset.y + z.y * m_offset.z,
                     p.z + x.z * m_offset.x + y.z * m_offset.y + z.z * m_offset.z, 1.0f});
}

Matrix HeliLaserSite::Bounds(const Matrix& f, float len, float w, float dot, bool isHit) {
    const float h = len * 0.5f;
    // Without a hit no dot is drawn, so only the beam's width counts sideways.
    const float e = isHit ? dot : 0.0f;
    const Vector z = f.GetRow(2), p = f.GetRow(3);
    auto extent = [&](const Vector& r) {
        // The sum is 1 for a row along a world axis and about 1.41 for one halfway between two
        // axes, so a dot of 0.5 gives 0.5 or about 0.71.
        return std::max(w, e * (std::fabs(r.x) + std::fabs(r.y) + std::fabs(r.z)));
    };
    Matrix out = mt::kIdentityMatrix;
    const float ex = extent(f.GetRow(0)), ey = extent(f.GetRow(1)), ez = extent(z) + h;
    out.SetRow(0, {ex, 0.0f, 0.0f, 0.0f});
    out.SetRow(1, {0.0f, ey, 0.0f, 0.0f});
    out.SetRow(2, {0.0f, 0.0f, ez, 0.0f});
    out.SetRow(3, {p.x + z.x * h, p.y + z.y * h, p.z + z.z * h, 1.0f});
    return out;
}

namespace {

// Keeps the closest hit, except hits on the owner's own ragdoll bodies
// within the fraction limit (the muzzle sits among them).
class HeliRemoveContactCollector final : public ph::ClosestRayHitCollector {
public:
    void AddRayHit(const ph::RayHit& hit) override {
        // Dropped before the base collector sees it, so an own body at the muzzle cannot become
        // the closest hit and hide what lies further on. An own body beyond the limit still stops
        // the beam.
        if (ragdoll && hit.fraction <= limit && hit.object && ragdoll->FindBodyIndex(hit.object) >= 0) return;
        ClosestRayHitCollector::AddRayHit(hit);
    }
    RagdollController* ragdoll = nullptr;
    float limit = 0.0f;
};

}  // namespace

void HeliLaserSite::CastBeam() {
    ++casts;
    // Reset first, so the early returns below leave a full-length beam without a dot.
    hit = false;
    length = fullLength;
    if (!m_world || fullLength <= 0.0f) return;
    const Vector p = frame.GetRow(3), z = frame.GetRow(2);
    HeliRemoveContactCollector collector;
    // Hit fractions run from 0 to 1 along the whole ray, so the limit is the own reach as a share
    // of the length: 1.85 / 100 = 0.0185 for a beam of 100 units.
    collector.ragdoll = m_ragdoll;
    // A beam of no length has no own bodies to skip.
    collector.limit = fullLength > 0.0f ? kOwnReach / fullLength : 0.0f;
    const Vector to{p.x + z.x * fullLength, p.y + z.y * fullLength, p.z + z.z * fullLength, 1.0f};
    m_world->CastRay({ToPhysics(p), ToPhysics(to), kRayFilter}, collector);
    if (!collector.HasHit()) return;
    hit = true;
    // The fraction is turned back into units: 0.25 on a beam of 100 gives 25. A negative fraction
    // counts as 0, so the beam never points backwards.
    length = std::max(0.0f, collector.GetHit().fraction) * fullLength;
}

void HeliLaserSite::SetEnabled(bool on) {
    enabled = on;
    // The flag above is set in any case, as Update goes by it even when there is no visibility
    // object.
    if (m_created) ApplyProperty(pal::occlusion::kEnabled, on);
}

void HeliLaserSite::Update(const xgs::game::UpdateContext&) {
    FollowNode();
    if (enabled) {
        // The countdown starts at 0, so the first enabled step casts at once and then each third
        // one does: steps 1, 4, 7. In between, the beam follows the node with the length of the
        // last cast.
        if (--countdown <= 0) {
            countdown = kCastPeriod;
            CastBeam();
        }
    } else {
        length = 0.0f;
        // Makes the first step after switching on cast at once, instead of showing a beam of
        // length 0 until the period runs out.
        countdown = 0;
    }
}

void HeliLaserSite::SafeUpdate() {
    m_drawEnabled = enabled;
    m_drawHit = hit;
    box = Bounds(frame, length, width, dotSize, hit);
    const Vector p = frame.GetRow(3), z = frame.GetRow(2);
    // The middle point lies 2 % along the beam, and the texture coordinate rises from 0 to 0.5 up
    // to there and then stays. On a beam of 50 units that change takes up the first unit.
    const float at[3] = {0.0f, length * 0.02f, length};
    const float shade[3] = {0.0f, 0.5f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        line[i].position[0] = p.x + z.x * at[i];
        line[i].position[1] = p.y + z.y * at[i];
        line[i].position[2] = p.z + z.z * at[i];
        line[i].v = shade[i];
    }
    // The visibility object is moved along with the beam, as culling goes by this box and not by
    // the line points.
    if (m_created) SetMatrix(box);
}

void HeliLaserSite::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase, const xgs::umbra::RenderSetting&) {
    if (phase != xgs::umbra::kPhaseTranslucent || !m_drawEnabled) return;
    xgl::ren::DrawUtility::SetStates(0, 2, 0);
    m_texture.Bind(context);
    // The points are already in world space, hence the identity matrix.
    xgl::ren::DrawUtility::DrawLineStrip(context, mt::kIdentityMatrix, line, 3, false);
    if (!m_drawHit) return;
    xgl::ren::ParticleRecord dot{};
    // The dot sits on the last line point, which is where the cast ended.
    dot.position[0] = line[2].position[0];
    dot.position[1] = line[2].position[1];
    dot.position[2] = line[2].position[2];
    dot.pad0 = 1.0f;
    dot.color[0] = 0.0f;
    dot.color[1] = 0.0f;
    dot.color[2] = 1.0f;
    dot.color[3] = 1.0f;
    dot.size = dotSize;
    xgl::ren::DrawUtility::DrawBillboards(context, mt::kIdentityMatrix, &dot, 1, 1);
}

// ---- 409 ----

float VehicleHelicopter409::LockOnTarget::TestCandidate(const Vector& candidate, const Vector& pivot, const Vector& down,
                                                        float limit) {
    const Vector d = mt::Vec3Sub(candidate, pivot);
    // A candidate exactly level with the pivot gives 0 and still passes. With the pivot at height
    // 10, down as (0, -1, 0) and a candidate straight below at height 4, the product is 6 and the
    // result is 6.
    if (mt::Vec3Dot(d, down) < 0.0f) return -1.0f;
    const float length = mt::Vec3Length(d);
    return length < limit ? length : -1.0f;
}

bool VehicleHelicopter409::StepBarrels(float& spin, bool trigger) {
    if (!trigger) {
        // Letting go for a single step interrupts the fire: spin falls from 2 to 1.925, the next
        // held step only brings it back to 2, and the one after that fires again.
        spin = std::max(0.0f, spin - kBarrelStep);
        return false;
    }
    // Only barrels already held at full spin fire: they reach it on the
    // 27th step and the first shot leaves on the 28th, so the gun fires
    // nothing while it spins up.
    const bool spun = spin >= kBarrelMax;
    spin = std::min(kBarrelMax, spin + kBarrelStep);
    return spun;
}

void VehicleHelicopter409::StepGear(float& ratio, float& slow, bool boarded, float speed, bool groundBelow) {
    // Boarding counts as having been slow long enough, so over ground a slow helicopter starts
    // lowering its gear at once. A speed above the limit still resets the timer below.
    if (boarded) slow = kGearTime;
    if (speed <= kGearSpeed) {
        slow = std::min(kGearTime, slow + 1.0f / 60.0f);
        if (slow >= kGearTime && groundBelow) {
            // The full travel takes 40 steps of 0.025, two thirds of a second. Slow flight that
            // has not yet lasted two seconds, or has no ground below, falls through to the raising
            // line.
            ratio = std::max(0.0f, ratio - kGearStep);
            return;
        }
    } else {
        slow = 0.0f;
    }
    ratio = std::min(1.0f, ratio + kGearStep);
}

VehicleHelicopter409::VehicleHelicopter409(InitParam& param) : VehicleHelicopterBase(param, kLandingScale) {
    tpm::ModelGpuData& nodes = Model().Nodes();
    m_bodyNode = nodes.FindNodeIndex(u"body");
    m_balkanMain = nodes.FindNodeIndex(u"balkan_main");
    m_balkanRoll = nodes.FindNodeIndex(u"balkan_roll");
    m_balkanTilt = nodes.FindNodeIndex(u"balkan_tilt");
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized()) {
        m_gatlingLayer = controller.FindLayer(u"Gatling");
        m_wheelVar = controller.FindVariable(u"wheel_ratio");
        if (m_gatlingLayer >= 0) {
            // Stopped before the clip starts, so the barrels stand still until UpdateAnimation
            // passes their spin on as the layer's speed.
            if (auto* layer = controller.GetLayer(m_gatlingLayer)) layer->speed = 0.0f;
            controller.PlayIndex(m_gatlingLayer, controller.GetAnimationIndex(m_gatlingLayer, u"GatlingRoll", false), 0);
        }
    }
    sounds.SetHandleCount(kSeVariant0, 1);
    sounds.SetHandleCount(kSeVariant1, 1);
    const tpk::TpoValue* limits = GetParameterDocument().FindValue(kKeyGatlingControl);
    gun.yaw.node = m_balkanRoll;
    gun.pitch.node = m_balkanTilt;
    // The parameters count these angles with the opposite sign, so each is negated and the upper
    // one becomes the minimum. The defaults give a yaw of -180 to 180 degrees, and pitch values of
    // -10 and 80 become -80 to 10.
    gun.yaw.minimum = -Number(limits ? limits->GetElement(1) : nullptr, 180.0f) * kGunDegrees;
    gun.yaw.maximum = -Number(limits ? limits->GetElement(0) : nullptr, -180.0f) * kGunDegrees;
    gun.pitch.minimum = -Number(limits ? limits->GetElement(3) : nullptr, 80.0f) * kGunDegrees;
    gun.pitch.maximum = -Number(limits ? limits->GetElement(2) : nullptr, -10.0f) * kGunDegrees;
    gun.stateSource = VehicleWeaponAimAddSe::kRatesOnly;
    // The seat borrows a member of this object; the destructor takes the pointer back.
    if (!seats.empty()) seats[0].weaponAim = &gun;
    // Has to follow the node lookups, since the laser sight is only made when the tilt node is
    // known.
    ApplyMissionSetup(GetMissionSetup());
}

VehicleHelicopter409::~VehicleHelicopter409() {
    lock.handle = {};
    lock.target = nullptr;
    // The sight borrows this helicopter's node matrix and ragdoll, so it must not go on without
    // it.
    if (HeliLaserSite* laser = Laser()) laser->Remove();
    // The seats belong to the base and outlive the gun, which is destroyed first; cleared pointers
    // keep the base from reaching a dead aim.
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

HeliLaserSite* VehicleHelicopter409::Laser() {
    // Gives null once the sight is gone. The cast holds because only a HeliLaserSite is ever
    // stored in this handle.
    xgs::game::SceneObjectHandle handle = m_laser.Lock();
    return handle ? static_cast<HeliLaserSite*>(handle.Get()) : nullptr;
}

void VehicleHelicopter409::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleHelicopterBase::ApplyMissionSetup(setup);
    if (const tpk::TpoValue* weapons = setup ? setup->GetElement(2) : nullptr) {
        GunRemount(*this, nullptr, weapons->GetElement(0), 0);
        GunRemount(*this, nullptr, weapons->GetElement(1), 1);
    }
    const tpk::TpoValue* lockValues = setup ? setup->GetElement(3) : nullptr;
    // A missing value keeps the present range, whereas the rise factor below falls back to 0.1 on
    // each set-up.
    lockRange = Number(lockValues ? lockValues->GetElement(0) : nullptr, lockRange);
    gun.riseFactor = Number(lockValues ? lockValues->GetElement(1) : nullptr, 0.1f);
    // The top speed grows with the rise factor: 0.1 gives 7 degrees, about 0.122 radians.
    gun.maxSpeed = gun.riseFactor * 70.0f * kGunDegrees;
    // Set-ups can be applied more than once, but only one sight is made; without a tilt node it
    // would have nothing to follow.
    if (Laser() || m_balkanTilt < 0) return;
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return;
    HeliLaserSite::InitParam p;
    p.owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    p.length = lockRange;
    // Points into the node array, so the array must not be reallocated while the sight lives.
    p.node = &Model().Nodes().nodes[static_cast<size_t>(m_balkanTilt)].world;
    p.offset = {0.0f, -0.17f, 0.25f, 1.0f};
    p.physicsWorld = GetBody() ? GetBody()->GetWorld() : nullptr;
    p.ragdoll = &Ragdoll();
    if (HeliLaserSite* laser = scene->CreateTyped<HeliLaserSite>(p)) m_laser = tpk::ut::WeakPtr<xgs::game::SceneObject>(laser->LockSelf());
}

void VehicleHelicopter409::ReadPilotInput() {
    VehicleHelicopterBase::ReadPilotInput();
    fire1 = fire2 = false;
    if (GunSeated(*this, 0)) {
        const VehicleRiderInput& in = seats[0].input;
        fire1 = in.triggers[1] >= kGunFireTrigger;
        fire2 = (in.buttons & 0x20) != 0;
    }
    const GameObjectBase* rider = seats.empty() ? nullptr : seats[0].occupant;
    // A pilot steered by another machine fires by the flag ReadVariantState received, not by the
    // local seat input. In other cases the flag is cleared, so an old one cannot fire for the next
    // remote pilot.
    if (rider && !rider->IsDead() && rider->IsRemoteCopy()) fire1 = remoteFire;
    else remoteFire = false;
}

void VehicleHelicopter409::FlightStep() {
    VehicleHelicopterBase::FlightStep();
    if (flightFlags & kPilot) {
        const ph::RigidBody* body = GetBody();
        const float speed = body ? mt::Vec3Length(FromPhysics(body->GetLinearVelocity())) : 0.0f;
        // A negative ground fraction stands for no ground found below.
        StepGear(wheelRatio, slowTime, (flightFlags & kPilotBoarded) != 0, speed, ground.fraction >= 0.0f);
    }
    if (fire2) GunPullIfLive(*this, 1);
    if (StepBarrels(barrelSpin, fire1)) {
        const GameObjectBase* rider = seats.empty() ? nullptr : seats[0].occupant;
        // For a remote pilot, or an empty online helicopter without AI, the barrels still spin up
        // and slow down but no shot is asked for here.
        const bool silent = (IsOnlineMode() && !rider && !IsAiDriven()) || (rider && rider->IsRemoteCopy());
        if (!silent && WeaponSlots().size() > 0 && WeaponSlots()[0].Live()) {
            PullTrigger(0);
            ++shotsRequested;
        }
    }
}

void VehicleHelicopter409::TrackTarget(float& pitchOut, float& yawOut) {
    pitchOut = yawOut = 0.0f;
    const Vector pivot = GunNodeWorld(Model(), m_balkanRoll).GetRow(3);
    const Matrix& body = m_bodyNode >= 0 ? GunNodeWorld(Model(), m_bodyNode) : GetWorld();
    const Vector up = body.GetRow(1);
    // Down is the helicopter's own, not the world's, so the searched half-space tilts with the
    // hull.
    const Vector down{-up.x, -up.y, -up.z, 0.0f};
    lock.countdown = std::max(0, lock.countdown - 1);
    xgs::game::SceneObjectHandle held = lock.handle.Lock();
    // The handle is tested first: the raw pointer may be read only while the handle still locks,
    // and the short circuit sees to that.
    const bool lost = lock.target && (!held || lock.target->durability <= 0.0f);
    if (lock.countdown == 0 || lost) {
        lock.countdown = kSearchPeriod;
        // Dropped before the search, so finding nothing leaves no lock. A full search runs once in
        // 60 calls, or at once when a held target is gone or destroyed.
        lock.handle = {};
        lock.target = nullptr;
        float limit = lockRange;
        GameObjectBase* current = GetLiveTarget();
        // The base's own live target wins whenever it passes the test, even if another hostile is
        // nearer.
        if (current && LockOnTarget::TestCandidate(current->GetPosition(), pivot, down, limit) >= 0.0f) {
            lock.target = current;
            lock.handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(current->LockSelf());
        } else if (TeamManager* teams = TeamManager::GetInstance(); teams && TeamManager::IsValidTeam(GetTeam())) {
            struct Search final : TeamManager::EnumCallback {
                void Invoke(GameObjectBase* object) override {
                    if (!object || object == self) return;
                    const float d = LockOnTarget::TestCandidate(object->GetPosition(), pivot, down, limit);
                    if (d < 0.0f) return;
                    best = object;
                    // The limit shrinks to the last accepted distance, so the final one kept is
                    // the nearest. With distances 80, 30 and 50 and a limit of 100, the first two
                    // are accepted and the third refused.
                    limit = d;
                }
                const GameObjectBase* self = nullptr;
                Vector pivot, down;
                float limit = 0.0f;
                GameObjectBase* best = nullptr;
            } search;
            search.self = this;
            search.pivot = pivot;
            search.down = down;
            search.limit = limit;
            teams->EnumerateHostiles(GetTeam(), search);
            if (search.best) {
                lock.target = search.best;
                lock.handle = tpk::ut::WeakPtr<xgs::game::SceneObject>(search.best->LockSelf());
            }
        }
        // Locked again, because the earlier handle belongs to the target held before the search.
        held = lock.handle.Lock();
    }
    if (!held || !lock.target) return;
    const Vector point = lock.target->GetReferencePoint();
    const Vector d = mt::Vec3Sub(point, pivot);
    // The range is checked on each call, so a target that has moved out gives zero angles until
    // the next search. Written as a negation, the test also turns away a NaN distance.
    if (!(mt::Vec3Length(d) < lockRange)) return;
    // The direction is measured along the hull's axes, which makes the angles relative to the
    // hull. A point 10 ahead and 10 below gives a pitch of 45 degrees and a yaw of 0; one straight
    // along +X gives a yaw of 90.
    const float x = mt::Vec3Dot(d, body.GetRow(0)), y = mt::Vec3Dot(d, up), z = mt::Vec3Dot(d, body.GetRow(2));
    pitchOut = -std::atan2(y, std::sqrt(x * x + z * z));
    yawOut = std::atan2(x, z);
}

void VehicleHelicopter409::UpdateAnimation() {
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized()) {
        // Set before the base update, so the controller has this step's values when it runs.
        if (m_wheelVar >= 0) controller.GetVariable(m_wheelVar)->floatValue = wheelRatio;
        if (m_gatlingLayer >= 0 && controller.GetLayer(m_gatlingLayer)) controller.GetLayer(m_gatlingLayer)->speed = barrelSpin;
    }
    VehicleHelicopterBase::UpdateAnimation();
    // Posed before the gun nodes are written below, so the pose cannot overwrite the aim.
    if (m_gatlingLayer >= 0 && controller.IsInitialized()) controller.ComputePose(m_gatlingLayer);
    float pitchT = 0.0f, yawT = 0.0f;
    TrackTarget(pitchT, yawT);
    const float response = gun.riseFactor;
    float p = GunWrap(gun.pitch.angle + response * GunWrap(pitchT - gun.pitch.angle));
    // The two limits come from parameters and may stand in either order, but std::clamp needs the
    // lower one first.
    p = GunWrap(std::clamp(p, std::min(gun.pitch.minimum, gun.pitch.maximum), std::max(gun.pitch.minimum, gun.pitch.maximum)));
    // Covers a fixed share of the remaining angle by the short way. From 170 towards -170 degrees
    // the difference of -340 wraps to 20, and a response of 0.1 moves the gun to 172.
    const float y = gun.yaw.angle + response * GunWrap(yawT - gun.yaw.angle);
    gun.SetAnglesDirect(p, y);
    GunSetNodeRotation(Model(), m_balkanRoll, GunRotY(gun.yaw.angle));
    GunSetNodeRotation(Model(), m_balkanTilt, GunRotX(gun.pitch.angle));
    // Without a gatling clip the barrels' node turns by their spin.
    if (m_gatlingLayer < 0 && m_balkanMain >= 0) {
        // The phase counts turns and is kept in [0, 1), so it does not lose precision over time.
        // At full spin it gains 0.2 per call, one turn in five calls.
        m_gatlingPhase += barrelSpin * 0.1f;
        m_gatlingPhase -= std::floor(m_gatlingPhase);
        Matrix turn = mt::kIdentityMatrix;
        const float a = m_gatlingPhase * mt::kTwoPi;
        turn.m[0][0] = std::cos(a);
        turn.m[0][1] = std::sin(a);
        turn.m[1][0] = -std::sin(a);
        turn.m[1][1] = std::cos(a);
        GunSetNodeRotation(Model(), m_balkanMain, turn);
    }
    if (HeliLaserSite* laser = Laser()) laser->SetEnabled(GunSeated(*this, 0));
}

void VehicleHelicopter409::UpdateSound() {
    VehicleHelicopterBase::UpdateSound();
    const float v = barrelSpin * 0.5f;
    // The level follows a rising spin at once but closes only 9 % of a falling gap per call, until
    // the gap is below the smoothing step and it snaps. From 0.9 towards 0.4 such a step gives
    // 0.855.
    barrelLevel = (barrelLevel > v && barrelLevel - v >= kLevelSmoothingStep) ? barrelLevel + (v - barrelLevel) * kBarrelFall : v;
    const float loud = std::min(1.0f, LevelCurve(barrelLevel, 0.3f, 0.7f));
    VehicleSePlayRequest spin;
    spin.on = loud != 0.0f;
    spin.pitchScale = barrelLevel;
    spin.volumeScale = loud;
    spin.position = m_balkanMain >= 0 ? GunNodeWorld(Model(), m_balkanMain).GetRow(3) : GetPosition();
    sounds.Update(spin, kSeVariant0, 0, false);
    gun.PlaySe(sounds, kSeVariant1, 0, Model().Nodes());
}

void VehicleHelicopter409::DeadAction(int32_t phase) {
    VehicleHelicopterBase::DeadAction(phase);
    if (phase != 0) return;
    barrelSpin = 0.0f;
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized() && m_gatlingLayer >= 0 && controller.GetLayer(m_gatlingLayer))
        controller.GetLayer(m_gatlingLayer)->speed = 0.0f;
    fire1 = fire2 = false;
    if (HeliLaserSite* laser = Laser()) laser->Remove();
    // With the handle emptied Laser() gives null, so later animation updates do not touch the
    // removed sight.
    m_laser = {};
}

void VehicleHelicopter409::WriteVariantState(tpk::SerialStream& stream) {
    for (int32_t i = 0; i < SeatCount(); ++i) {
        const GameObjectBase* rider = seats[static_cast<size_t>(i)].occupant;
        // -1 marks a seat this machine does not steer: empty without AI, or held by a remote copy.
        // Its place in the stream is still filled, because the reader expects one entry per seat.
        if ((!rider && !IsAiDriven()) || (rider && rider->IsRemoteCopy())) {
            stream.WriteInt(-1);
            continue;
        }
        stream.WriteInt8(static_cast<int8_t>(i));
        if (i == 0) {
            // Only seat 0 carries more than its index: the fire flag and then the gun's angles, in
            // the order ReadVariantState takes them.
            stream.WriteInt8(fire1 ? 1 : 0);
            gun.WriteAngles(stream);
        }
    }
}

bool VehicleHelicopter409::ReadVariantState(tpk::SerialStream& stream) {
    for (int32_t i = 0; i < SeatCount(); ++i) {
        const int64_t index = stream.ReadInt();
        if (index < 0) continue;
        // A peer's seat index beyond our seats is not ours to read.
        if (index >= SeatCount()) return false;
        if (index == 0) {
            // Only stored here; ReadPilotInput turns it into fire1 while the pilot is a remote
            // copy.
            remoteFire = stream.ReadInt() != 0;
            if (!gun.ReadAngles(stream)) return false;
        }
    }
    return true;
}

// ---- 410 ----

void VehicleHelicopter410::CannonAim::GetMatrices(Matrix& turret, Matrix& barrel) const {
    // Converts pitch A and yaw B into a tilt and a turn for nodes where the turret hangs below the
    // barrel, so the turn is applied before the tilt. A of 30 degrees with B of 0 gives a tilt of
    // -30 and no turn; A of 0 with B of 30 gives no tilt and a turn of -30.
    const float A = pitch.angle, B = yaw.angle;
    float s = std::sin(-A), x = std::cos(-A) * std::cos(-B);
    const float c = std::sqrt(s * s + x * x);
    if (c != 0.0f) {
        s /= c;
        x /= c;
    }
    // Rounding can push the quotient just past 1, where acos would give NaN.
    float alpha = std::acos(std::clamp(x, -1.0f, 1.0f));
    // acos loses the sign, so it is put back from the sine here and from the yaw below.
    if (s < 0.0f) alpha = -alpha;
    float beta = std::acos(std::clamp(c, -1.0f, 1.0f));
    if (B > 0.0f) beta = -beta;
    barrel = GunRotX(alpha);
    turret = GunRotY(beta);
}

float VehicleHelicopter410::BodyRatio(float gy, float gravityFactor, float damping, float spin, float liftPerStep,
                                      bool groundContact) {
    // The speed gravity adds in one step of 1/60 s, damped. It is negative under a downward
    // gravity.
    const float a = gy * gravityFactor * damping / 60.0f;
    const float b = groundContact ? a : 0.0f;
    // On the ground b cancels the 1, leaving lift as a share of gravity; in the air the result is
    // 1 or more while lift opposes gravity. Without gravity it is 0, which also avoids the
    // division.
    const float c = a != 0.0f ? 1.0f - (spin * liftPerStep * damping + b) / a : 0.0f;
    // Maps 0.6 to 1 onto 0 to 1: on the ground, lift at 80 % of gravity gives (0.8 - 0.6) x 2.5 =
    // 0.5.
    return std::clamp((c - 0.6f) * 2.5000002f, 0.0f, 1.0f);
}

VehicleHelicopter410::VehicleHelicopter410(InitParam& param) : VehicleHelicopterBase(param, kLandingScale) {
    tpm::ModelGpuData& nodes = Model().Nodes();
    const tpk::TpoValue* limits = GetParameterDocument().FindValue(VehicleHelicopter409::kKeyGatlingControl);
    const float l0 = Number(limits ? limits->GetElement(0) : nullptr, -60.0f) * kGunDegrees;
    const float l1 = Number(limits ? limits->GetElement(1) : nullptr, 60.0f) * kGunDegrees;
    const char16_t* turrets[2] = {u"gun_emplacement_l", u"gun_emplacement_r"};
    const char16_t* barrels[2] = {u"canon_barrel_l", u"canon_barrel_r"};
    const char16_t* cameras[2] = {u"gunCam_l", u"gunCam_r"};
    for (int i = 0; i < 2; ++i) {
        CannonAim& aim = cannons[i];
        aim.yaw.node = nodes.FindNodeIndex(turrets[i]);
        aim.pitch.node = nodes.FindNodeIndex(barrels[i]);
        aim.cameraNode = nodes.FindNodeIndex(cameras[i]);
        // Kept because UpdateAnimation overwrites the camera's whole local matrix, and the rest
        // position would otherwise be lost.
        if (aim.cameraNode >= 0) aim.cameraRest = nodes.nodes[static_cast<size_t>(aim.cameraNode)].local.GetRow(3);
        // The left cannon mirrors the right one: limits of -20 and 70 degrees give -70 to 20 on
        // the left and -20 to 70 on the right.
        aim.yaw.minimum = i == 0 ? -l1 : l0;
        aim.yaw.maximum = i == 0 ? -l0 : l1;
        aim.pitch.minimum = Number(limits ? limits->GetElement(2) : nullptr, -30.0f) * kGunDegrees;
        aim.pitch.maximum = Number(limits ? limits->GetElement(3) : nullptr, 30.0f) * kGunDegrees;
        // Index i ties the parts together: cannon i, weapon slot i and the gunner in seat i + 1.
        // Seat 0 is the pilot's.
        gunners[i].seat = i + 1;
        if (gunners[i].seat < SeatCount()) seats[static_cast<size_t>(gunners[i].seat)].weaponAim = &aim;
    }
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized()) m_bodyRatioVar = controller.FindVariable(u"body_ratio");
    sounds.SetHandleCount(kSeVariant0, 2);
    ApplyMissionSetup(GetMissionSetup());
}

VehicleHelicopter410::~VehicleHelicopter410() {
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleHelicopter410::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleHelicopterBase::ApplyMissionSetup(setup);
    const tpk::TpoValue* weapons = setup ? setup->GetElement(2) : nullptr;
    if (!weapons) return;
    // Both cannons take the same weapon node, each with its own aim.
    for (int i = 0; i < 2; ++i) GunRemount(*this, &cannons[i], weapons->GetElement(0), i);
}

void VehicleHelicopter410::OnWeaponFired(int32_t slot) {
    VehicleHelicopterBase::OnWeaponFired(slot);
    // Only slots 0 and 1 have a cannon to kick, and a destroyed helicopter gets no recoil.
    if (durability <= 0.0f || slot < 0 || slot > 1 || static_cast<size_t>(slot) >= WeaponSlots().size()) return;
    const VehicleWeaponSlot& fired = WeaponSlots()[static_cast<size_t>(slot)];
    const WeaponBase* weapon = fired.Live();
    const auto* kick = dynamic_cast<const VehicleShotRecoil::AimRecoil*>(fired.recoil.recoil.Get());
    // The cast gives null for a recoil of another type or none. If the weapon is already gone, the
    // kick is applied with strength 0.
    if (kick && fired.recoil.kind == VehicleShotRecoil::kAim) kick->Apply(cannons[slot], weapon ? weapon->recoil : 0.0f);
}

void VehicleHelicopter410::ReadPilotInput() {
    VehicleHelicopterBase::ReadPilotInput();
    for (Gunner& g : gunners) {
        // Everything but the seat number is cleared, so a cannon without a gunner neither turns on
        // old input nor fires.
        g = Gunner{0.0f, 0.0f, false, g.seat};
        if (!GunSeated(*this, g.seat)) continue;
        const VehicleRiderInput& in = seats[static_cast<size_t>(g.seat)].input;
        g.aimX = in.aim.x;
        g.aimY = -in.aim.y;
        g.fire = in.triggers[1] >= kGunFireTrigger;
    }
}

void VehicleHelicopter410::FlightStep() {
    VehicleHelicopterBase::FlightStep();
    for (int i = 0; i < 2; ++i) {
        // The aim moves before the trigger is pulled, so a shot is asked for with this step's
        // angles. With no gunner it still runs, with zero input.
        cannons[i].Update(gunners[i].aimX, gunners[i].aimY);
        if (gunners[i].fire) GunPullIfLive(*this, i);
    }
    const ph::World* world = GetBody() ? GetBody()->GetWorld() : nullptr;
    // Without a physics world gravity counts as 0, and BodyRatio then gives 0.
    const float gy = world ? world->GetGravity().y : 0.0f;
    const bool groundContact = (flight.ReadContactFlags() & HeliFlightControl::kGroundContact) != 0;
    bodyRatio = BodyRatio(gy, flight.gravityFactor, flight.hoverDamping, rotor.spin, flight.liftPerStep, groundContact);
    xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized() && m_bodyRatioVar >= 0) controller.GetVariable(m_bodyRatioVar)->floatValue = bodyRatio;
}

void VehicleHelicopter410::UpdateAnimation() {
    VehicleHelicopterBase::UpdateAnimation();
    for (CannonAim& aim : cannons) {
        const bool hasTurret = aim.yaw.node >= 0, hasBarrel = aim.pitch.node >= 0;
        Vector pivot{0.0f, 0.0f, 0.0f, 1.0f};
        if (hasTurret && hasBarrel) {
            // The pivot is the turret's origin carried through the barrel's local matrix, in the
            // space the barrel itself sits in. It depends on the barrel's rows, so it has to be
            // read before they are replaced below.
            const Vector t = Model().Nodes().nodes[static_cast<size_t>(aim.yaw.node)].local.GetRow(3);
            const Matrix& b = Model().Nodes().nodes[static_cast<size_t>(aim.pitch.node)].local;
            pivot = {t.x * b.m[0][0] + t.y * b.m[1][0] + t.z * b.m[2][0] + b.m[3][0],
                     t.x * b.m[0][1] + t.y * b.m[1][1] + t.z * b.m[2][1] + b.m[3][1],
                     t.x * b.m[0][2] + t.y * b.m[1][2] + t.z * b.m[2][2] + b.m[3][2], 1.0f};
        }
        Matrix turret, barrel;
        aim.GetMatrices(turret, barrel);
        GunSetNodeRotation(Model(), aim.yaw.node, turret);
        GunSetNodeRotation(Model(), aim.pitch.node, barrel);
        if (aim.cameraNode < 0) continue;
        const float A = GunWrap(aim.pitch.angle);
        // Once the pitch passes a quarter turn either way the cannon is tipped over backwards, and
        // the yaw is taken with the opposite sign.
        const float B = (A >= mt::kPi * 0.5f || A <= -mt::kPi * 0.5f) ? aim.yaw.angle : -aim.yaw.angle;
        Matrix r;
        Matrix::Multiply(r, GunRotX(-aim.pitch.angle), GunRotY(B));
        // The camera circles the pivot: its rest offset is turned by the new rotation and added
        // back. With both angles 0 it returns exactly to its rest position.
        const Vector rest = mt::Vec3Sub(aim.cameraRest, pivot);
        r.SetRow(3, {pivot.x + rest.x * r.m[0][0] + rest.y * r.m[1][0] + rest.z * r.m[2][0],
                     pivot.y + rest.x * r.m[0][1] + rest.y * r.m[1][1] + rest.z * r.m[2][1],
                     pivot.z + rest.x * r.m[0][2] + rest.y * r.m[1][2] + rest.z * r.m[2][2], 1.0f});
        Model().Nodes().nodes[static_cast<size_t>(aim.cameraNode)].local = r;
    }
}

void VehicleHelicopter410::UpdateSound() {
    VehicleHelicopterBase::UpdateSound();
    for (int i = 0; i < 2; ++i) cannons[i].PlaySe(sounds, kSeVariant0, i, Model().Nodes());
}

void VehicleHelicopter410::DeadAction(int32_t phase) {
    VehicleHelicopterBase::DeadAction(phase);
    if (phase != 0) return;
    for (int i = 0; i < 2; ++i) {
        cannons[i].Reset();
        // The seat number is carried over, since the default would put both gunners in seat 1.
        gunners[i] = Gunner{0.0f, 0.0f, false, gunners[i].seat};
    }
    bodyRatio = 0.0f;
    xgl::anm::CASController& controller = Model().Controller();
    // Written directly here, so the animation sees the 0 without waiting for another FlightStep.
    if (controller.IsInitialized() && m_bodyRatioVar >= 0) controller.GetVariable(m_bodyRatioVar)->floatValue = 0.0f;
}

void VehicleHelicopter410::WriteVariantState(tpk::SerialStream& stream) {
    for (int32_t i = 0; i < SeatCount(); ++i) {
        const VehicleSeat& seat = seats[static_cast<size_t>(i)];
        if ((!seat.occupant && !IsAiDriven()) || (seat.occupant && seat.occupant->IsRemoteCopy())) {
            stream.WriteInt(-1);
            continue;
        }
        stream.WriteInt8(static_cast<int8_t>(i));
        // The pilot's entry is only his index, as he aims nothing. With a remote pilot, a local
        // left gunner and an empty right seat the stream holds -1, then 1 with its angles, then
        // -1.
        if (i != 0 && seat.weaponAim) seat.weaponAim->WriteAngles(stream);
    }
}

bool VehicleHelicopter410::ReadVariantState(tpk::SerialStream& stream) {
    for (int32_t i = 0; i < SeatCount(); ++i) {
        const int64_t index = stream.ReadInt();
        if (index < 0) continue;
        // The index picks the aim from the seats, so it must be within range before it is used; a
        // failed read stops the rest, as the position in the stream is no longer known.
        if (index >= SeatCount()) return false;
        VehicleWeaponAim* aim = seats[static_cast<size_t>(index)].weaponAim;
        if (index > 0 && aim && !aim->ReadAngles(stream)) return false;
    }
    return true;
}
