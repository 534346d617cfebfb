/*
 * Simulates a tracked vehicle from driver input to chassis velocity, and derives its track
 * animation, dust, sounds, AI gunnery and network state from the same step. UpdateDrive gathers
 * wheel contacts and input, DriveStep turns them into velocities and two smoothed track commands,
 * and the later passes reuse those commands and the stored result. An AI writes into the same seat
 * input a rider does, so both take one path. Losing all durability starts a wreck phase that
 * releases the wheel kit and ends in removal. The set-up may be applied more than once, so its
 * steps replace earlier results.
 */
#include "game/vehicles/VehicleTank.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Geometry.h"
#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/ParticleEmitterCore.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SinkDamageInfo.h"
#include "game/vehicles/VehicleBase_Contact.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleTurrets.h"

namespace {

namespace mt = tpk::mt;
using mt::Vector;
using vehicle_params::Number;

constexpr float kTwoPi = 6.2831855f;

// The finite test comes first because std::clamp hands a NaN through; here it becomes 0, a
// released stick.
float Clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// The fraction of v, toward zero.
float Fraction(float v) { return std::isfinite(v) ? v - std::trunc(v) : 0.0f; }

// The part of v along the axis. This holds only for an axis of unit length, since the dot product
// is not divided by the axis's squared length.
Vector Along(const Vector& v, const Vector& axis) { return mt::Vec3Scale(axis, mt::Vec3Dot(v, axis)); }

bool FiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A global draw in [-1, 1).
float TankSigned() {
    uint64_t& state = xgs::GlobalRandomSeed();
    mt::RandomStep(state);
    // The shift leaves the top 24 bits, 0 to 16777215. Divided by 8388608 they span 0 to just
    // under 2, so a value of 8388608 gives 0 and the largest stays below 1.
    return static_cast<float>(static_cast<double>(state >> 40) / 8388608.0 - 1.0);
}

}  // namespace

// ---- The drive ----

float VehicleTank::SideNormaliser(int32_t wheelCount) {
    // The share one touching wheel adds to its side: 12 wheels give 1/6, so three touching wheels
    // make a contact of 0.5. Fewer than two wheels give 0, which leaves the tank without traction.
    const int32_t perSide = wheelCount / 2;
    return perSide > 0 ? 1.0f / static_cast<float>(perSide) : 0.0f;
}

// Computes one step's velocities without touching the body. Only the state (track commands and
// hold) carries over between steps; the caller applies the output when `apply` is set.
VehicleTank::DriveOutput VehicleTank::DriveStep(const DriveParams& p, const DriveInput& in, DriveState& state) {
    DriveOutput out;
    const float steer = Clamp1(in.steer);
    const float throttle = Clamp1(in.throttle);
    // Full throttle with full steer gives l = 1 (clamped from 2) and r = 0, so once smoothed the
    // tank aims for half its top speed and half its turn speed.
    const float l = std::clamp(throttle + steer, -1.0f, 1.0f);
    const float r = std::clamp(throttle - steer, -1.0f, 1.0f);
    // Each command closes a fixed share of its gap per step: with a smoothing of 0.1 a command
    // going from 0 to 1 reads 0.1, then 0.19.
    state.left += (l - state.left) * p.inputSmoothing;
    state.right += (r - state.right) * p.inputSmoothing;
    const float targetSpeed = (state.left + state.right) * 0.5f * p.maxSpeed;
    const float targetYaw = (state.right - state.left) * 0.5f * p.maxTurnSpeed;

    const float c = std::isfinite(in.contact) ? std::clamp(in.contact, 0.0f, 1.0f) : 0.0f;
    // Tests the raw stick and not the smoothed commands, so braking starts in the step the stick
    // is released, while left and right are still running down. Without ground contact there is no
    // holding.
    out.holding = c > kEpsilon && std::sqrt(steer * steer + throttle * throttle) <= kEpsilon;

    // The ground-plane part of the velocity approaches the target; the part
    // along the ground's normal (a fall, a climb) stays the body's own.
    const Vector& v = in.velocity;
    const Vector vt = mt::Vec3Sub(v, Along(v, in.groundNormal));
    const Vector target = mt::Vec3Scale(in.forward, targetSpeed);
    // The correction is scaled by contact: half the wheels on the ground give half the traction,
    // and in the air the velocity stays as it was.
    Vector u = mt::Vec3Add(v, mt::Vec3Scale(mt::Vec3Sub(target, vt), p.traction * c));
    if (out.holding) {
        const float f = mt::Vec3Length(u);
        // The brake grips harder as the tank slows. At f = 0.5 it equals holdBase, at 0.25 it is
        // holdBase + 0.75 and at 0 it is holdBase + 1, capped at 1; so it joins the constant value
        // above 0.5 without a jump.
        state.hold = f < 0.5f ? std::min(1.0f, p.holdBase + 1.0f - (2.0f * f) * (2.0f * f)) : p.holdBase;
        u = mt::Vec3Scale(u, 1.0f - state.hold * c);
        // Below stopSpeed the whole velocity is cleared, the part along the normal included, so a
        // braked tank does not creep down a slope.
        if (mt::Vec3Length(u) < p.stopSpeed) {
            u = {0.0f, 0.0f, 0.0f, 0.0f};
            out.stopped = true;
        }
    } else {
        state.hold = 0.0f;
    }

    // Only the turn about the world's Y axis is steered; the pitch and roll rates stay the body's
    // own.
    float yaw = in.angular.y + (targetYaw - in.angular.y) * (p.turnTraction * c);
    Vector angular{in.angular.x, yaw, in.angular.z, 0.0f};
    // The hull leans against what the tracks change of its velocity.
    if (!out.stopped && !(out.holding && mt::Vec3Length(u) < 0.5f)) {
        const Vector d = mt::Vec3Sub(u, v);
        const Vector dh = mt::Vec3Sub(d, Along(d, in.up));
        Vector axis = mt::Vec3Cross(dh, in.up);
        if (mt::Vec3Normalize(axis) > 0.0f) {
            // The cap is the change a full reversal can ask for in one step: maxSpeed 10 and
            // traction 0.1 give 2. A larger jump in velocity, as from a collision, cannot tip the
            // hull harder than that.
            const float strength = std::min(mt::Vec3Length(dh), 2.0f * p.maxSpeed * p.traction) * p.leanFactor;
            angular = mt::Vec3Add(angular, mt::Vec3Scale(axis, strength));
        }
    }

    out.sliding = mt::Vec3Scale(mt::Vec3Sub(u, target), 1.0f / 60.0f);
    out.turnSliding = mt::Vec3Scale(in.right, -mt::Vec3Dot(in.angular, in.up) / 60.0f);
    // Only the turning part is capped at 1; the sliding part may exceed it, so the track sound
    // limits skid again where it uses it.
    out.skid = std::max(mt::Vec3Length(out.sliding) * kSlidingScale,
                        std::min(mt::Vec3Length(out.turnSliding) * in.turnSlidingScale, 1.0f));
    out.velocity = u;
    out.angular = angular;
    // A sleeping body that is only being held is left alone. Writing to it would wake it every
    // step and it could not come to rest.
    out.apply = in.bodyActive || !out.holding;
    // The smoothing feeds on its own result, so a command that is not finite would stay that way;
    // Clamp1 resets it to 0 for the next step.
    state.left = Clamp1(state.left);
    state.right = Clamp1(state.right);
    return out;
}

// Splits the two commands into an outer and an inner track speed, as shares of maxSpeed. With S =
// 10, T = 1 and w = 1, commands (1, 1) give (1, 1), and (1, -1) give g = 0, outer = 1, inner = -1
// and so (0.1, -0.1): turning on the spot moves the tracks at T * w only.
void VehicleTank::TrackSpeeds(float left, float right, float maxSpeed, float turnSpeed, float halfWidth,
                              float out[2]) {
    out[0] = out[1] = 0.0f;
    const float m = std::max(std::fabs(left), std::fabs(right));
    if (!(maxSpeed > 0.0f) || !std::isfinite(m)) return;
    float g = 1.0f, h = 0.0f;
    if (m > 0.0f) {
        // g is 1 when both commands agree and 0 when they are opposite; it blends between straight
        // running and turning on the spot.
        g = std::fabs(left + right) / (2.0f * m);
        h = std::sin(turnSpeed * (1.0f - g) * 0.5f);
    }
    const float S = maxSpeed, T = turnSpeed, w = halfWidth;
    const float outer = ((S - T * w) * g + T * w) * m;
    float inner = 0.0f;
    // From this half width on the inner track runs backward. Exactly at the limit both branches
    // give 0, so the speed passes through zero without a jump.
    if (h != 0.0f && w > 0.0f && w >= S * g / (2.0f * h)) {
        inner = -(1.0f - S * g / (2.0f * h * w)) * outer;
    } else {
        const float divisor = S - 2.0f * w * h;
        inner = divisor != 0.0f ? (S * g - 2.0f * w * h) / divisor * outer : 0.0f;
    }
    const float sign = (left + right < 0.0f) ? -1.0f / S : 1.0f / S;
    // Gives the outer speed to the command of larger size. Commands (-1, -0.5) have a negative sum
    // and right > left, so the left track is the outer one and both speeds come out negative.
    if ((left + right < 0.0f) == (right > left)) {
        out[0] = outer * sign;
        out[1] = inner * sign;
    } else {
        out[0] = inner * sign;
        out[1] = outer * sign;
    }
    if (!std::isfinite(out[0]) || !std::isfinite(out[1])) out[0] = out[1] = 0.0f;
}

// ---- The tracks' dust ----

VehicleTank::WheelEffectFactory::WheelEffectFactory() {
    countPerEmission = kCountPerEmission;
    lifetimeBase = kLifetimeBase;
    lifetimeFactor = 1.0f;
}

void VehicleTank::WheelEffectFactory::Setup(const tpk::TpoValue* values, const tpk::TpoValue*,
                                            const std::vector<int32_t>&) {
    auto value = [&](int32_t i) { return Number(values ? values->GetElement(i) : nullptr, 1.0f); };
    speedFactor = value(0);
    sizeFactor = value(1);
    lifetimeFactor = 6.0f * sizeFactor;
    // A product below 0 or above 3600 is clamped before the cast, since converting an
    // unrepresentable float to an integer is undefined.
    lifetimeBase = static_cast<int32_t>(std::clamp(static_cast<float>(kLifetimeBase) * value(2), 0.0f, 3600.0f));
    minimumIntensity = value(3);
}

// Sizes one burst from a track's command s and from `along`, the commanded motion dotted with the
// slide. Only a slide against the command gives particle speed: along = -0.5 with speedFactor 2
// gives 0.75 to 1. A track at rest still makes dust through the skid, up to minimumIntensity. A
// zero or non-finite result leaves the burst as constructed.
VehicleTank::WheelEffectFactory::Burst VehicleTank::WheelEffectFactory::Shape(float s, float along, float skidIntensity) const {
    Burst b;
    const float k = std::min(0.0f, along);
    const float m = std::max(std::fabs(s), std::min(minimumIntensity, skidIntensity));
    if (!(m > 0.0f) || !std::isfinite(m) || !std::isfinite(k)) return b;
    b.intensity = m;
    b.speedMax = -k * speedFactor;
    b.speedMin = 0.75f * b.speedMax;
    b.sizeMax = m * sizeFactor;
    b.sizeMin = 0.75f * b.sizeMax;
    const uint32_t shortest = static_cast<uint32_t>(std::max(lifetimeBase, 0) / 4);
    auto life = [&](float size) {
        // Small puffs live shorter, but at least a quarter of the base: with lifetimeBase 60, a
        // size of 0.5 gives 30 and a size of 0.1 gives 15 instead of 6.
        return std::max(shortest, static_cast<uint32_t>(std::clamp(size * static_cast<float>(lifetimeBase), 0.0f, 3600.0f)));
    };
    b.lifeMax = life(b.sizeMax);
    b.lifeMin = life(b.sizeMin);
    return b;
}

void VehicleTank::WheelEffectFactory::Emit(const WheelEffectManager::WheelFrame& frame, const HavokCarBase&) {
    if (!frame.manager || !frame.contact || !frame.normal || !frame.entry) return;
    // Side 0 takes the left command and the other side the right one, in the order UpdateDrive
    // stores them.
    const float s = command[frame.entry->side == 0 ? 0 : 1];
    const Vector vt = mt::Vec3Scale(forward, s);
    const Burst b = Shape(s, mt::Vec3Dot(vt, slide), skid);
    if (b.intensity == 0.0f) return;
    const Vector& normal = *frame.normal;
    // The dust leaves against the commanded motion, flattened into the ground plane. When nothing
    // is left of it, as with a command of 0, it rises along the normal.
    Vector axis = mt::Vec3Scale(mt::Vec3Sub(vt, Along(vt, normal)), -1.0f);
    if (!FiniteVector(axis) || mt::Vec3Normalize(axis) <= 0.0f) axis = normal;
    ParticleEmitterCore::InitParam& p = frame.manager->Emitter().Param();
    p.m_speed_max = b.speedMax;
    p.m_speed_min = b.speedMin;
    p.m_cone_angle_min = kConeMinimum;
    p.m_cone_angle_max = kConeMaximum;
    p.m_size_max = b.sizeMax;
    p.m_size_min = b.sizeMin;
    p.m_life_max = b.lifeMax;
    p.m_life_min = b.lifeMin;
    // Spread in the ground plane: two axes across the normal.
    Vector u = mt::Vec3Cross(normal, axis);
    if (mt::Vec3Normalize(u) <= 0.0f) u = {1.0f, 0.0f, 0.0f, 0.0f};
    const Vector w = mt::Vec3Cross(u, normal);
    // The scatter grows with the particle size: a sizeMax of 2 moves each start point by up to
    // 0.15 along either axis.
    const float spread = 0.075f * b.sizeMax;
    // Lifted slightly along the normal so the particles do not start in the ground surface itself.
    const Vector start = mt::Vec3Add(frame.contact->contactPoint, mt::Vec3Scale(normal, 0.001f));
    for (int32_t k = 0; k < kCountPerEmission; ++k) {
        Vector at = mt::Vec3Add(start, mt::Vec3Scale(u, TankSigned() * spread));
        at = mt::Vec3Add(at, mt::Vec3Scale(w, TankSigned() * spread));
        at.w = 1.0f;
        frame.manager->Emitter().Emit(at, {axis.x, axis.y, axis.z, 1.0f}, 1);
    }
}

// ---- Construction ----

VehicleTank::VehicleTank(InitParam& param, int32_t crushMode)
    : HavokCarBase(param, RagdollController::kModeHitVolume), m_crushMode(crushMode) {
    if (!BuildVehicle(true)) {
        Remove();
        return;
    }
    // Set before the set-up at the end, because ApplyTankSetup returns at once on a tank that is
    // not built.
    m_built = true;
    const tpk::TpoDocument document = GetParameterDocument();
    tpm::ModelGpuData& nodes = Model().Nodes();
    if (const tpk::TpoValue* track = document.FindValue(kKeyCaterpillarNode)) {
        for (int32_t k = 0; k < track->GetArrayCount(); ++k) {
            const tpk::TpoValue* name = track->GetElement(k);
            const char16_t* text = name ? name->GetString() : nullptr;
            // A missing name is stored as -1 instead of being skipped: the list is matched to the
            // wheels by index, and a gap would shift every later track node to the wrong wheel.
            m_trackNodes.push_back(text ? nodes.FindNodeIndex(text) : -1);
            tpk::DebugPrint(u"caterpillar node :%ls\n", text ? text : u"");
        }
    }
    for (size_t k = 0; k < nodes.nodes.size(); ++k) {
        const char16_t* name = nodes.nodes[k].name;
        if (name && std::u16string_view(name).find(kSpinNodeMark) != std::u16string_view::npos)
            m_spinNodes.push_back(static_cast<int32_t>(k));
    }
    m_contactListener =
        std::make_unique<ContactCtrlContactLisner>(GetChassisBody(), ContactCtrlContactLisner::kSoften);

    VehicleTurrets::ReadAims(*this, aims, document.FindValue(kKeyCannonControl), document.FindValue(kKeyWeaponTable),
                             "VehicleTank");

    sounds.Load(document.FindValue(kKeySoundTable));
    for (const int32_t row : {static_cast<int32_t>(kSeEngineIdle), static_cast<int32_t>(kSeEngineDrive),
                              static_cast<int32_t>(kSeTrack), static_cast<int32_t>(kSeWading),
                              static_cast<int32_t>(kSeMotor)})
        sounds.SetHandleCount(row, 1);
    sounds.SetFadeOutFrames(kSeEngineIdle, kIdleFadeFrames);
    impactScaling = VehicleSeHelper::ReadImpactScaling(document.FindValue(kKeyDamageScaling));

    submergeHeight = Number(document.FindValue(kKeySubmergeHeight), 0.0f);
    if (const tpk::TpoValue* control = document.FindValue(kKeyControl)) {
        m_drive.holdBase = Number(control->GetElement(0), m_drive.holdBase);
        m_drive.stopSpeed = Number(control->GetElement(1), m_drive.stopSpeed);
        // Kept within 0 and 1 because DriveStep uses it as the share of a gap to close; a value
        // above 1 would overshoot the stick.
        m_drive.inputSmoothing = std::clamp(Number(control->GetElement(2), m_drive.inputSmoothing), 0.0f, 1.0f);
    }

    wreck.Add(tpk::ut::MakeShared<ExplosionPartFunc>(&nodes, sounds.GetPreset(kSeWreckBurst)));
    wreck.Add(tpk::ut::MakeShared<BlazingPartFunc>(&Ragdoll(), sounds.GetPreset(kSeWreckFlames)));
    wreck.Add(tpk::ut::MakeShared<BrakePartFunc>(&nodes, &Ragdoll(), sounds.GetPreset(kSeWreckSecondBurst)));
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    pause->remaining = static_cast<float>(kStandbySeconds);
    wreck.Add(pause);
    wreck.Setup(document.FindValue(kKeyDeadEffect));

    m_rotSkidScale = Number(document.FindValue(kKeyRotSkidScale), 1.0f);
    if (pal::physics::RigidBody* chassis = GetChassisBody()) {
        ContactDamage().Attach(chassis, this, m_crushMode);
        contactSound.maxContacts = 1;
        contactSound.Attach(chassis, &sounds, &ContactDamage(), kSeLightImpact, kSeHeavyImpact);
    }
    m_dust.Setup(&m_dustFactory, document.FindValue(kKeyWheelEffect), GetWheelNodes(), &nodes, *this);
    water.splashRow = kSeSplash;
    water.wadingRow = kSeWading;
    water.exitRow = kSeWaterExit;

    StartRemoteDrive(m_remote);
    m_remote.inputMask = kInputMask;
    // The first reference pose for Serialize, which compares the tank with it to tell whether it
    // has stayed at rest.
    m_refForward = GetWorld().GetRow(2);
    m_refUp = GetWorld().GetRow(1);
    m_refPosition = GetPosition();

    // Made by a console or a test with no mission set-up to come: the drive,
    // tracks and weapons of the parameter file's set-up now.
    ApplyTankSetup(GetMissionSetup());
}

VehicleTank::~VehicleTank() {
    // The procedures are detached while the body and sound table they were attached with still
    // exist. The dust loses its pointer to m_dustFactory for the same reason, and the seats, which
    // belong to the base class, lose theirs to the aims.
    contactSound.DetachAll();
    m_contactListener.reset();
    m_dust.factory = nullptr;
    sounds.StopAll();
    for (VehicleSeat& seat : seats) seat.weaponAim = nullptr;
}

void VehicleTank::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    ApplyTankSetup(setup);
}

// Runs at the end of construction and again for each mission set-up. A missing number keeps the
// value already in m_drive, so a second set-up builds on the first one.
void VehicleTank::ApplyTankSetup(const tpk::TpoValue* setup) {
    if (!m_built) return;
    const tpk::TpoValue* drive = setup ? setup->GetElement(1) : nullptr;
    if (drive) {
        m_drive.friction = Number(drive->GetElement(0), m_drive.friction);
        m_drive.maxSpeed = Number(drive->GetElement(1), m_drive.maxSpeed);
        m_drive.traction = Number(drive->GetElement(2), m_drive.traction);
        m_drive.maxTurnSpeed = Number(drive->GetElement(3), m_drive.maxTurnSpeed);
        m_drive.turnTraction = Number(drive->GetElement(4), m_drive.turnTraction);
        m_drive.leanFactor = Number(drive->GetElement(5), m_drive.leanFactor);
    }
    xgs::havok::VehicleInstance* kit = GetVehicleKit();
    const int32_t wheels = kit ? kit->GetNumWheels() : 0;
    // The friction before braking, one entry per wheel. UpdateDrive scales from these values each
    // step and so does not compound its own reductions.
    m_baseFriction.assign(static_cast<size_t>(std::max(wheels, 0)), m_drive.friction);
    if (kit && kit->data) {
        for (auto& wheel : kit->data->wheelParams) {
            wheel.friction = m_drive.friction;
            wheel.maxFriction = 2.0f * m_drive.friction;
        }
    }
    m_sideNormaliser = SideNormaliser(wheels);
    // Relates turn sliding to the top turn speed; a tank that cannot turn gets 0 instead of a
    // division by zero.
    m_turnSlidingScale = m_drive.maxTurnSpeed > 0.0f ? m_rotSkidScale * kRotSkidFactor / m_drive.maxTurnSpeed : 0.0f;
    SetupTrackAnimation();
    VehicleTurrets::MountWeapons(*this, aims, setup ? setup->GetElement(2) : nullptr);
    water.linearSpeedScale = m_drive.maxSpeed;
    water.angularSpeedScale = m_drive.maxTurnSpeed;
}

void VehicleTank::SetupTrackAnimation() {
    const tpk::TpoValue* animation = GetParameterDocument().FindValue(kKeyCaterpillarAnimation);
    const tpk::TpoValue* scroll = animation ? animation->GetElement(0) : nullptr;
    const float S = m_drive.maxSpeed;
    m_turnSpeed = Number(animation ? animation->GetElement(1) : nullptr, 1.0f) * m_drive.maxTurnSpeed;
    const tpk::TpoValue* slope = animation ? animation->GetElement(2) : nullptr;
    const float turning = m_drive.turnTraction * m_drive.maxTurnSpeed;
    // A strong enough turn replaces the plain scale with a line. With turnTraction 0.5,
    // maxTurnSpeed 2 and a slope of [0.8, 0.1], turning is 1 and m_turnSpeed becomes 0.9. Below
    // 0.2, or without both numbers, the scaled maxTurnSpeed stays.
    if (turning >= 0.2f && slope && slope->GetArrayCount() >= 2)
        m_turnSpeed = turning * Number(slope->GetElement(0), 0.0f) + Number(slope->GetElement(1), 0.0f);
    // Clamped here because StepTrackAnimation uses the axis as an array index without testing it.
    const int32_t axis = std::clamp(static_cast<int32_t>(Number(scroll ? scroll->GetElement(0) : nullptr, 0.0f)), 0, 3);
    const float length = Number(scroll ? scroll->GetElement(1) : nullptr, 0.0f);
    for (int side = 0; side < 2; ++side) {
        TrackScroll& track = m_tracks[side];
        if (Model().IsCreated()) track.parameter.Bind(Model().Draw(), kTrackMaterials[side], kScrollParameter);
        track.axis = axis;
        // A scroll length of 0 scrolls nothing rather than dividing by it.
        track.rate = length > 0.0f ? S / length / 60.0f : 0.0f;
    }
    // Rebuilt from m_spinNodes, so a repeated set-up does not add each node a second time.
    m_spin.clear();
    tpm::ModelGpuData& nodes = Model().Nodes();
    auto addSpin = [&](int32_t node) {
        if (node < 0 || static_cast<size_t>(node) >= nodes.nodes.size()) return;
        const tpm::InstanceNode& n = nodes.nodes[static_cast<size_t>(node)];
        SpinRecord spin;
        const float radius = n.halfExtents[1];
        // Turns per step at full track speed, with half the node's height as radius: S = 12 and a
        // radius of 0.5 give 0.2 / 3.14, about 0.064. A flat node gets 0 and does not turn.
        spin.rate = radius > 0.0f ? (S / 60.0f) / (kTwoPi * radius) : 0.0f;
        // A node on the positive X side follows track 0; one at zero or below follows track 1.
        spin.side = n.local.m[3][0] > 0.0f ? 0 : 1;
        spin.node = node;
        m_spin.push_back(spin);
    };
    for (const int32_t node : m_spinNodes) addSpin(node);
}

// ---- Passes ----

void VehicleTank::SafeUpdate() {
    // Hands over the scroll values StepTrackAnimation wrote into `current`; until this call they
    // are only stored in the binding.
    for (TrackScroll& track : m_tracks) track.parameter.Apply();
    VehicleBase::SafeUpdate();
}

void VehicleTank::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    contactSound.Tick();
    contactSound.Flush();
    if (!m_built || m_wrecked || !GetChassisBody()) return;
    // The first step has no earlier position to compare with, so it passes null.
    ClampToMoveArea(m_hasPrevious ? &m_previous : nullptr);
    // Taken after the clamp, so the next step starts from a position that has already been held to
    // the area.
    m_previous = xgs::havok::FromPhysics(GetChassisBody()->GetPosition());
    m_hasPrevious = true;
}

void VehicleTank::Update(const xgs::game::UpdateContext& context) {
    if (m_wrecked) {
        // A finished wreck returns without running the base update, since Remove has already been
        // called.
        if (UpdateWreck(context)) {
            Remove();
            return;
        }
    } else if (m_built && GetVehicleKit()) {
        UpdateDrive();
    }
    VehicleBase::Update(context);
}

void VehicleTank::UpdateDrive() {
    xgs::havok::VehicleInstance* kit = GetVehicleKit();
    pal::physics::RigidBody* body = GetChassisBody();
    if (!kit || !body) return;
    const int32_t chassis = GetChassisNode();
    const tpk::mt::Matrix frame = chassis >= 0 ? Model().Nodes().nodes[static_cast<size_t>(chassis)].world : GetWorld();
    DriveInput in;
    in.right = frame.GetRow(0);
    in.up = frame.GetRow(1);
    in.forward = frame.GetRow(2);
    in.right.w = in.up.w = in.forward.w = 0.0f;

    // Ground contact: the chassis's up with every touching wheel's normal;
    // even wheels are one side, odd the other.
    Vector normal = in.up;
    int32_t touching[2] = {0, 0};
    for (int32_t k = 0; k < kit->GetNumWheels(); ++k) {
        const auto& contact = kit->wheelsInfo[static_cast<size_t>(k)].contact;
        if (!contact.hasContact) continue;
        normal = mt::Vec3Add(normal, contact.contactNormal);
        ++touching[k & 1];
    }
    // Opposed normals can cancel each other out; the hull's own up axis then stands in, as
    // DriveStep needs a unit normal.
    if (mt::Vec3Normalize(normal) <= 0.0f) normal = in.up;
    m_contact[0] = static_cast<float>(touching[0]) * m_sideNormaliser;
    m_contact[1] = static_cast<float>(touching[1]) * m_sideNormaliser;
    in.groundNormal = normal;
    in.contact = (m_contact[0] + m_contact[1]) * 0.5f;

    const bool driven = (!seats.empty() && seats[0].occupant) || IsAiDriven();
    // Nobody at the controls means no input is copied, so leftover seat input cannot drive an
    // empty tank.
    if (driven && !seats.empty()) {
        in.steer = seats[0].input.move.x;
        // Pushing the stick forward gives a negative y, so the sign is turned here; the AI writes
        // -1 for forward to match.
        in.throttle = -seats[0].input.move.y;
    }
    in.velocity = xgs::havok::FromPhysics(body->GetLinearVelocity());
    in.angular = xgs::havok::FromPhysics(body->GetAngularVelocity());
    in.velocity.w = in.angular.w = 0.0f;
    in.bodyActive = body->IsActive();
    in.turnSlidingScale = m_turnSlidingScale;
    // One bad value would pass through the smoothing sums and back into the body, so both
    // velocities restart from rest.
    if (!FiniteVector(in.velocity) || !FiniteVector(in.angular)) {
        tpk::DebugPrint("VehicleTank::UpdateDrive( chassis velocity is not finite : taken as rest )\n");
        in.velocity = in.angular = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    m_last = DriveStep(m_drive, in, m_state);
    if (m_last.apply) {
        body->Activate();
        body->SetLinearVelocity(xgs::havok::ToPhysics(m_last.velocity));
        body->SetAngularVelocity(xgs::havok::ToPhysics(m_last.angular));
    }
    if (kit->data) {
        // The brake takes over from tyre friction: at hold 1 the wheels have none, at hold 0.25
        // three quarters of the base value.
        for (size_t k = 0; k < kit->data->wheelParams.size() && k < m_baseFriction.size(); ++k)
            kit->data->wheelParams[k].friction = (1.0f - m_state.hold) * m_baseFriction[k];
    }
    velocity = m_last.velocity;
    velocity.w = 1.0f;

    float halfWidth = 0.0f;
    // The farthest wheel from the centre line gives the half width that TrackSpeeds needs for
    // turning.
    for (const TireParam& tire : GetTires()) halfWidth = std::max(halfWidth, std::fabs(tire.position.x));
    StepTrackAnimation(halfWidth);

    m_dustFactory.command[0] = m_state.left;
    m_dustFactory.command[1] = m_state.right;
    m_dustFactory.forward = in.forward;
    m_dustFactory.slide = mt::Vec3Add(m_last.sliding, m_last.turnSliding);
    m_dustFactory.skid = m_last.skid;
    const auto* collide = dynamic_cast<const FrictionMapTankRaycastWheelCollide*>(kit->wheelCollide.get());
    m_dust.Update(kit->wheelsInfo, *this, collide ? &collide->frictionMap : nullptr);

    // Aim k is moved by seat k, so the order of the aims has to match the seats.
    for (size_t k = 0; k < aims.size() && k < seats.size(); ++k)
        VehicleWeaponAim::UpdateFromSeat(aims[k], seats[k], *this);

    // The drive sets a floor of at most 0.09 and does not lower a stronger value left by a hit.
    feedback[0] = std::min(1.0f, std::max(feedback[0], 0.09f * std::max(std::fabs(m_state.left), std::fabs(m_state.right))));
    feedback[1] = std::clamp(feedback[1], 0.0f, 1.0f);
}

void VehicleTank::StepTrackAnimation(float halfWidth) {
    TrackSpeeds(m_state.left, m_state.right, m_drive.maxSpeed, m_turnSpeed, halfWidth, m_trackSpeed);
    for (int side = 0; side < 2; ++side) {
        TrackScroll& track = m_tracks[side];
        // Whole turns are dropped so the phase stays between -1 and 1 and loses no precision over
        // a long drive.
        track.phase = Fraction(track.phase - m_trackSpeed[side] * track.rate);
        if (track.parameter.current.empty() || track.parameter.base.empty()) continue;
        // Starts from the base value each step and adds the full phase; adding to `current` itself
        // would pile the phases up.
        track.parameter.current[0] = track.parameter.base[0];
        track.parameter.current[0].v[track.axis] += track.phase;
    }
    for (SpinRecord& spin : m_spin) spin.phase = Fraction(spin.phase + m_trackSpeed[spin.side] * spin.rate);
}

void VehicleTank::UpdateModel() {
    // Once a wreck has released its wheel kit there are no wheels to place, and the base pass
    // takes over.
    if (!m_built || !GetVehicleKit()) {
        VehicleBase::UpdateModel();
        return;
    }
    UpdateTracksAndSound();
    VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
}

bool VehicleTank::IsEngineOn() const {
    // With one aim or none only the driver keeps the engine running; with two or more, any rider
    // in any seat does.
    if (aims.size() < 2) return !seats.empty() && seats[0].occupant;
    for (const VehicleSeat& seat : seats)
        if (seat.occupant) return true;
    return false;
}

void VehicleTank::UpdateTracksAndSound() {
    // The order matters: the wheel nodes must be placed before the track nodes below copy their
    // positions, and the turning nodes overwrite the world matrix they are given here.
    VehicleTurrets::WriteAimNodes(*this, aims);
    SyncFromChassis();
    UpdateWheelNodes();
    tpm::ModelGpuData& nodes = Model().Nodes();
    // A spin-only node turns about its X axis by its phase.
    for (const SpinRecord& spin : m_spin) {
        tpm::InstanceNode& node = nodes.nodes[static_cast<size_t>(spin.node)];
        tpk::mt::Matrix turn = tpk::mt::kIdentityMatrix;
        const float a = spin.phase * kTwoPi;
        turn.m[1][1] = std::cos(a);
        turn.m[1][2] = std::sin(a);
        turn.m[2][1] = -std::sin(a);
        turn.m[2][2] = std::cos(a);
        // The node keeps its position but takes its rotation from the spin and the tank alone, so
        // its previous rotation does not build up.
        const Vector at = node.world.GetRow(3);
        tpk::mt::Matrix world;
        tpk::mt::Matrix::Multiply(world, turn, GetWorld());
        world.SetRow(3, at);
        node.world = world;
    }
    // Track node i follows wheel i.
    const std::vector<int32_t>& wheels = GetWheelNodes();
    for (size_t i = 0; i < m_trackNodes.size() && i < wheels.size(); ++i) {
        const int32_t track = m_trackNodes[i], wheel = wheels[i];
        if (track < 0 || wheel < 0 || static_cast<size_t>(track) >= nodes.nodes.size() ||
            static_cast<size_t>(wheel) >= nodes.nodes.size())
            continue;
        nodes.nodes[static_cast<size_t>(track)].world.SetRow(3, nodes.nodes[static_cast<size_t>(wheel)].world.GetRow(3));
    }

    const float c = (m_contact[0] + m_contact[1]) * 0.5f;
    engineLevel = SmoothLevel(engineLevel, std::max(std::fabs(m_state.left), std::fabs(m_state.right)), kEngineFall);
    trackLevel = SmoothLevel(trackLevel, std::min(m_last.skid, 1.0f) * c, kTrackFall);
    const bool on = IsEngineOn();
    const float f = LevelCurve(engineLevel, kEngineCurveX, kEngineCurveY);
    const Vector at = GetPosition();
    VehicleSePlayRequest idle;
    idle.on = on;
    // Idle and drive loops cross-fade: a drive level of 0.3 leaves the idle at 0.7, and the idle
    // is silent from 1 on.
    idle.volumeScale = std::max(0.0f, 1.0f - f);
    idle.position = at;
    sounds.Update(idle, kSeEngineIdle, 0, false);
    VehicleSePlayRequest drive;
    drive.on = f != 0.0f;
    // A full engine level gives a pitch of 1.35 on the ground and 2.0 with no wheel touching, so
    // the engine races in the air.
    drive.pitchScale = 0.5f + 0.85f * engineLevel + 0.65f * engineLevel * (1.0f - c);
    drive.volumeScale = f;
    drive.position = at;
    sounds.Update(drive, kSeEngineDrive, 0, false);
    water.Update(sounds, waterState, GetChassisBody());
    waterState = static_cast<uint8_t>((waterState & 1) * 2);
    VehicleSePlayRequest track;
    // Cuts the loop off at a faint level instead of holding it through the long tail of the
    // smoothing.
    track.on = trackLevel > 0.05f;
    track.pitchScale = 0.85f + 0.48f * trackLevel;
    track.volumeScale = trackLevel;
    track.position = at;
    sounds.Update(track, kSeTrack, 0, false);
}

bool VehicleTank::OnMessage(uint32_t code, void* payload) {
    if (code == GameObjectMessage::MissionCommand) {
        // Command 0: fire only at targets that have met the tank's side.
        if (payload && durability > 0.0f && *static_cast<const int32_t*>(payload) == 0) m_targetRestricted = true;
        return true;
    }
    if (code == GameObjectMessage::WaterNotice) {
        const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
        pal::physics::RigidBody* chassis = GetChassisBody();
        // Notices for another body of the tank are taken but ignored, so only the chassis can get
        // the tank wet or sink it.
        if (m_wrecked || durability <= 0.0f || !notice || !chassis || notice->body != chassis) return true;
        waterState |= 1;
        const Vector at = xgs::havok::FromPhysics(chassis->GetPosition());
        // With submergeRelative the height shrinks as the tank tilts. At y = 5 and a
        // submergeHeight of 2, water at 7 drowns it upright, while on its side a level of 5 is
        // enough.
        const float up = submergeRelative ? GetWorld().m[1][1] : 1.0f;
        if (at.y + submergeHeight * up <= notice->height && HasDamageAuthority()) {
            DamageInfo damage;
            // The damage goes through the normal message path, so the wreck starts in
            // OnDamageReaction as it does for a hit. Only the peer with damage authority sends it.
            MakeSinkDamageInfo(damage, notice, at, maxDurability, this);
            DeliverMessage(DamageInfo::kMessage, &damage);
        }
        return true;
    }
    return VehicleBase::OnMessage(code, payload);
}

void VehicleTank::OnDamageReaction(DamageInfo& damage) {
    // A wreck skips the shake and the impact sound, and BeginWreck sets m_wrecked, so further
    // damage cannot start the wreck again.
    if (!m_wrecked) {
        float k = 1.0f;
        if (damage.attackerTeam == -1) {
            // The tank's own damage (the water, its destruction) shakes as
            // hard as it hurts and makes no impact sound.
            if (maxDurability > 0.0f) k = std::clamp(damage.amount, 0.0f, maxDurability) / maxDurability;
        } else {
            VehicleSeHelper::PlayImpactSe(sounds, kSeLightImpact, kSeHeavyImpact, damage, maxDurability,
                                          &impactScaling);
            // Damage with a radius shakes at full strength, a direct hit at 0.2. The stronger of
            // this and the current value is kept.
            k = damage.radius > 0.000001f ? 1.0f : 0.2f;
        }
        feedback[0] = std::min(1.0f, std::max(feedback[0], k));
        feedback[1] = std::min(1.0f, std::max(feedback[1], k));
        if (durability <= 0.0f) BeginWreck();
    }
    VehicleBase::OnDamageReaction(damage);
    if (durability <= 0.0f) {
        // Read once before the loop, so a seat emptied by Leave cannot change the answer for the
        // seats after it. An AI tank also clears its empty seats.
        const bool ai = IsAiDriven();
        for (VehicleSeat& seat : seats)
            if (seat.occupant || ai) Leave(&seat, -1);
    }
}

// Silences the tank and detaches its contact handlers before the wheel kit is released, then wakes
// the bodies so the hull moves on under physics alone. From here on Update runs the wreck
// functions, and UpdateModel falls back to the base pass.
void VehicleTank::BeginWreck() {
    m_wrecked = true;
    sounds.StopAll();
    m_contactListener.reset();
    contactSound.DetachAll();
    if (GetVehicleKit()) {
        ReleaseVehicleKit();
        Ragdoll().ActivateAllBodies();
    }
    SendDeadNote();
}

bool VehicleTank::UpdateWreck(const xgs::game::UpdateContext& context) {
    bool occupied = false;
    for (const VehicleSeat& seat : seats) occupied = occupied || seat.occupant != nullptr;
    // The wreck functions run first and in every step, occupied or not. The tank is removed only
    // when they have finished and the last rider is out.
    return wreck.Update(context) && !occupied;
}

void VehicleTank::OnWeaponFired(int32_t slot) {
    VehicleBase::OnWeaponFired(slot);
    if (durability <= 0.0f) return;
    VehicleTurrets::KickFromShot(*this, aims, slot);
}

// The main gun has a sound row of its own. The other aims share the secondary row and use handle k
// - 1 each, so one stopping does not cut off another.
void VehicleTank::PlayMotorSounds(bool secondaries) {
    if (aims.empty()) return;
    const tpm::ModelGpuData& nodes = Model().Nodes();
    aims[0].PlaySe(sounds, kSeMotor, 0, nodes);
    if (!secondaries) return;
    for (size_t k = 1; k < aims.size(); ++k)
        aims[k].PlaySe(sounds, kSeSecondaryMotor, static_cast<int32_t>(k - 1), nodes);
}

void VehicleTank301::UpdateTracksAndSound() {
    // The base pass comes first because the motor sound is given the nodes it has just placed.
    VehicleTank::UpdateTracksAndSound();
    PlayMotorSounds(false);
}

// ---- AI ----

VehicleTank::RouteSteer VehicleTank::SteerToWayPoint(float right, float ahead) {
    // Turns a way point in the tank's own axes into stick values. The angle is 0 straight ahead
    // and positive to the right. A point directly behind gives pi, which becomes 0 with reverse
    // set, so the tank backs up without turning round.
    RouteSteer out;
    if (!std::isfinite(right) || !std::isfinite(ahead)) return out;
    float a = (right == 0.0f && ahead == 0.0f) ? 0.0f : std::atan2(right, ahead);
    constexpr float kPi = 3.14159265f;
    if (std::fabs(a) > kReverseAngle) {
        a += kPi;
        if (a > kPi) a -= 2.0f * kPi;
        out.reverse = true;
    }
    // Steering reaches full stick at kSteerScale radians. Outside the drive cone moveY is left
    // unset, so the tank turns toward the point before it drives.
    out.moveX = std::clamp(a / kSteerScale, -1.0f, 1.0f);
    if (std::fabs(a) < kDriveCone) out.moveY = out.reverse ? 1.0f : -1.0f;
    return out;
}

// Reports true when the distance has not improved for too long. After a reset the countdown is
// tested before it is lowered, so kStuckSteps steps without progress pass and the next one
// reports.
bool VehicleTank::StepStuckWatch(StuckWatch& watch, float distance, const tpk::mt::Vector& wayPoint) {
    const float moved = mt::Vec3Length(mt::Vec3Sub(wayPoint, watch.previous));
    bool out = false;
    // Progress counts only when it beats the best distance by more than kStuckProgress, so rocking
    // back and forth does not restart the wait. A way point that jumps does, since the old best
    // means nothing for it.
    if (distance < watch.best - kStuckProgress || moved > kWayPointMoved) {
        watch.best = distance;
        watch.countdown = kStuckSteps;
    } else {
        out = watch.countdown <= 0;
        --watch.countdown;
    }
    watch.previous = wayPoint;
    return out;
}

bool VehicleTank::OnAiActivate() {
    // With the largest float as best, the first measured distance counts as progress and loads the
    // countdown; otherwise the countdown of 0 would report a stuck tank at once.
    m_stuck.best = 3.4028235e38f;
    m_stuck.countdown = 0;
    m_targetRestricted = false;
    return true;
}

void VehicleTank::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    if (seats.empty() || !m_built) return;
    for (VehicleSeat& seat : seats) {
        // A rider's own hands stay his: only the driving is the AI's.
        if (seat.occupant && &seat != &seats[0]) continue;
        // A rider in the driver's seat keeps his aim across the clear, while his move stick and
        // triggers are replaced.
        const tpk::mt::Vector kept = seat.input.aim;
        seat.input.Clear();
        if (seat.occupant) seat.input.aim = kept;
    }
    VehicleSeat& driver = seats[0];
    if (moving && durability > 0.0f) {
        const tpk::mt::Matrix& world = GetWorld();
        const Vector rel = mt::Vec3Sub(moveTarget, GetPosition());
        const RouteSteer steer = SteerToWayPoint(mt::Vec3Dot(rel, world.GetRow(0)), mt::Vec3Dot(rel, world.GetRow(2)));
        driver.input.move.x = steer.moveX;
        driver.input.move.y = steer.moveY;
        if (StepStuckWatch(m_stuck, mt::Vec3Length(rel), moveTarget)) {
            tpk::DebugPrint(u"VehicleTank::OnAiUpdate( way point time_out. 移動不能なので破棄しました。)\n");
            // Returns straight after the destruction, so neither the attack nor the speed scaling
            // touches the tank again.
            DestroyNow();
            return;
        }
    }
    AiAttack();
    // The route's speed scales the throttle only; steering keeps its full range, so a slow tank
    // still turns at the normal rate.
    driver.input.move.y *= routeSpeed;
}

void VehicleTank::AiAttack() {
    VehicleSeat& driver = seats[0];
    const VehicleWeaponSlot* slot = driver.weaponSlots.empty() ? nullptr : driver.weaponSlots[0];
    WeaponBase* weapon = slot ? slot->Live() : nullptr;
    if (!weapon) return;
    GameObjectBase* target = GetLiveTarget();
    // Under the restriction a target that has not been encountered counts as no target at all.
    if (target && m_targetRestricted && !target->encountered) target = nullptr;
    if (!target) return;
    // Set before the attack switch is tested, so a tank told not to fire is still marked as
    // encountered once it has a target.
    encountered = true;

    const bool lockOn = weapon->GetParams().lockonType != 0;
    if (aiAttack == 0) return;
    // Gravity per step squared, as 1/3600 is (1/60) squared: -9.8 becomes about -0.0027. A lock-on
    // weapon is aimed in a straight line, with no drop.
    const float gravity =
        lockOn ? 0.0f : xgs::game::PhysicsWorld::SceneGravity().y * (1.0f / 3600.0f) * weapon->bulletRecord.m_gravity_factor;
    const tpk::mt::Matrix muzzle =
        weapon->GetMuzzles().empty() ? (slot->node ? slot->node->world : GetWorld()) : weapon->GetMuzzles()[0].world;
    const Vector off = mt::Vec3Sub(target->GetReferencePoint(), muzzle.GetRow(3));
    const float h = std::sqrt(off.x * off.x + off.z * off.z);
    tpk::mt::LaunchSolution solution;
    tpk::mt::LaunchAngles(solution, h, off.y, weapon->bulletRecord.m_speed, gravity);
    bool valid = solution.firstValid != 0;
    float pitch = solution.first;
    // Of two launch angles the lower one is used, the flatter shot: first = 0.9 and second = 0.3
    // give 0.3.
    if (solution.secondValid && solution.second < solution.first) {
        pitch = solution.second;
        valid = true;
    }
    const float yaw = std::atan2(off.x, off.z);
    const Vector want{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw), 0.0f};
    Vector axes[3] = {muzzle.GetRow(0), muzzle.GetRow(1), muzzle.GetRow(2)};
    for (Vector& axis : axes) mt::Vec3Normalize(axis);
    // The wanted direction is expressed in the muzzle's own axes, so both errors already allow for
    // the hull's tilt and the turret's present angles.
    const float lx = mt::Vec3Dot(want, axes[0]), ly = mt::Vec3Dot(want, axes[1]), lz = mt::Vec3Dot(want, axes[2]);
    GunneryInput in;
    in.yawError = std::atan2(lx, lz);
    in.pitchError = std::atan2(ly, std::sqrt(lx * lx + lz * lz));
    if (!std::isfinite(in.yawError) || !std::isfinite(in.pitchError)) return;
    in.solution = valid;
    // An aim that can turn full circle has no end stops, so its pitch error is used unchanged.
    if (const VehicleWeaponAim* aim = driver.weaponAim; aim && !aim->pitch.IsFullCircle()) {
        in.limited = true;
        in.pitchAngle = aim->pitch.angle;
        in.pitchMinimum = aim->pitch.minimum;
        in.pitchMaximum = aim->pitch.maximum;
    }
    in.pitchOffset = aiPitchOffset;
    in.lockOn = lockOn;
    in.lockReady = lockOn && IsLockOnReady(*weapon);
    const Gunnery gunnery = AimGunnery(in);
    const bool player = driver.occupant && driver.occupant->playerIndex >= 0 && !driver.occupant->IsDead();
    if (!player) {
        // The stick is proportional to the error and reaches full at kAimScale radians, so the
        // turret slows as it closes in on the target.
        driver.input.aim.x = std::clamp(in.yawError / kAimScale, -1.0f, 1.0f);
        driver.input.aim.y = std::clamp(gunnery.pitchError / kAimScale, -1.0f, 1.0f);
    }
    // Trigger 2, which the aim's first binding fires: the seat's second
    // analogue value.
    if (gunnery.fire) driver.input.triggers[1] = 1.0f;
}

// Limits the pitch error to what the barrel can reach and decides whether to fire. With pitchAngle
// 0.1, no offset, an error of 0.5 and a maximum of 0.4, the wanted angle is 0.6, kept is 0.4 and
// the error becomes 0.3, with clamped set.
VehicleTank::Gunnery VehicleTank::AimGunnery(const GunneryInput& in) {
    Gunnery out;
    out.pitchError = in.pitchError;
    if (in.limited) {
        // The error counts from the barrel: with the offset it is the aim
        // angle the target asks for.
        const float offset = in.pitchAngle + in.pitchOffset;
        const float wanted = in.pitchError + offset;
        const float kept = std::clamp(wanted, in.pitchMinimum, in.pitchMaximum);
        out.clamped = kept != wanted;
        out.pitchError = kept - offset;
    }
    const bool ready = in.lockOn ? in.lockReady
                                 : std::sqrt(in.yawError * in.yawError + out.pitchError * out.pitchError) < kAimCone;
    // A lock-on weapon waits for its lock and may fire at the end of its pitch range. Others need
    // the total error inside the cone and an angle the barrel can really reach.
    out.fire = in.solution && ready && (in.lockOn || !out.clamped);
    return out;
}

bool VehicleTank::IsLockOnReady(const WeaponBase& weapon) {
    // Its first lock made (and so the whole list, however long), or the
    // candidate of the first past a quarter of the lock time.
    if (!weapon.lockedTargets.empty()) return true;
    return weapon.lockCandidate.target && weapon.lockCandidate.progress > 0.25f * weapon.GetParams().lockonTime;
}

// ---- Online ----

int32_t VehicleTank::RestPeriod(int32_t restCount) { return restCount < 3 ? 20 * restCount + 20 : 80; }

// Picks what step n sends, with longer gaps the longer the tank rests: 20, 40, 60, then 80 steps.
// Different remainders spread the load: with both rests at 0, step 10 sends the velocity, step 20
// pose and route, step 30 the velocity and step 40 the pose.
int32_t VehicleTank::AiSendFlags(int32_t n, int32_t poseRest, int32_t velocityRest) {
    int32_t flags = 0;
    if (n % RestPeriod(poseRest) == 0) flags |= kSendPose;
    if (n % RestPeriod(velocityRest) == 10) flags |= kSendVelocity;
    if (n % 40 == 20) flags |= kSendRoute;
    return flags;
}

bool VehicleTank::Serialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return false;
    const int32_t n = ++m_sendCounter;
    // Starts over before the next increment could overflow the signed counter.
    if (n == INT32_MAX) m_sendCounter = 0;
    if (!IsSeatLocal(0)) {
        // A peer that does not drive still writes a record, because the aims of its own gunners
        // follow it.
        stream.WriteInt(kNoState);
    } else if (IsAiDriven()) {
        const int32_t flags = AiSendFlags(n, m_poseRest, m_velocityRest);
        if (flags & kSendPose) {
            const tpk::mt::Matrix& world = GetWorld();
            const Vector at = GetPosition();
            // A pose within about 2.6 degrees and 1 unit of the reference counts as rest. The
            // reference stays put meanwhile, so a slow creep adds up until it passes the limit and
            // brings the short period back.
            if (mt::Vec3Dot(world.GetRow(2), m_refForward) > 0.999f && mt::Vec3Dot(world.GetRow(1), m_refUp) > 0.999f &&
                mt::Vec3Length(mt::Vec3Sub(at, m_refPosition)) < 1.0f) {
                m_poseRest = std::min(m_poseRest + 1, 127);
            } else {
                m_refForward = world.GetRow(2);
                m_refUp = world.GetRow(1);
                m_refPosition = at;
                m_poseRest = 0;
            }
        }
        if (flags & kSendVelocity) {
            const pal::physics::RigidBody* chassis = GetChassisBody();
            const Vector v = chassis ? xgs::havok::FromPhysics(chassis->GetLinearVelocity()) : Vector{};
            m_velocityRest = mt::Vec3Length(v) < 0.1f ? std::min(m_velocityRest + 1, 127) : 0;
        }
        // A step with nothing to send writes kNoState, which tells the reader to go straight on to
        // the aims.
        stream.WriteInt(flags == 0 ? kNoState : flags);
        if (flags != 0) {
            WriteDriveState(stream, flags & (kSendPose | kSendVelocity), kInputMask);
            if (flags & kSendRoute) WriteAiRouteState(stream);
        }
    } else {
        const int32_t flags = DriveSendFlags(n, kSendInputs | kSendPose);
        stream.WriteInt(flags);
        WriteDriveState(stream, flags, kInputMask);
    }
    WriteAims(stream);
    return true;
}

bool VehicleTank::Deserialize(tpk::SerialStream& stream) {
    if (durability <= 0.0f) return true;
    const int64_t flags = stream.ReadInt();
    // Only kNoState or a combination of the four flag bits is accepted; anything else means the
    // stream is not at a tank record.
    if (stream.IsFailed() || flags < kNoState || flags > 15) {
        tpk::DebugPrint("VehicleTank::Deserialize( no state record : dropped )\n");
        return false;
    }
    if (flags != kNoState) {
        // The low three bits belong to the drive state. The route follows it under its own flag,
        // in the order Serialize writes them.
        if (!ReadDriveState(m_remote, stream, static_cast<int32_t>(flags & 7))) return false;
        if (flags & kSendRoute) ReadAiRouteState(stream);
        if (stream.IsFailed()) return false;
    }
    return ReadAims(stream);
}

// Writes one of two forms: the AI mark with seat 0's angles, or one entry per seat. With four
// seats and a local gunner in seat 1 the entries are -1, 1 with its angles, -1, -1.
void VehicleTank::WriteAims(tpk::SerialStream& stream) const {
    if (IsAiDriven()) {
        stream.WriteInt(kAiAims);
        if (!seats.empty() && seats[0].weaponAim) seats[0].weaponAim->WriteAngles(stream);
        return;
    }
    for (size_t i = 0; i < seats.size(); ++i) {
        const VehicleSeat& seat = seats[i];
        const LockedGameObject rider = LockGameObject(seat.riderHandle);
        const bool live = rider.object && seat.occupant && !rider.object->IsDead();
        // A rider who is a remote copy counts as absent, so a peer sends angles only for riders of
        // its own.
        if (!live || rider.object->IsRemoteCopy()) {
            stream.WriteInt(-1);
            continue;
        }
        stream.WriteInt(static_cast<int64_t>(i));
        if (seat.weaponAim) seat.weaponAim->WriteAngles(stream);
    }
}

bool VehicleTank::ReadAims(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t first = stream.ReadInt();
    if (stream.IsFailed()) return false;
    if (first == kAiAims) {
        if (!seats.empty() && seats[0].weaponAim) return seats[0].weaponAim->ReadAngles(stream);
        return true;
    }
    // The first number was read only to look for the AI mark. In the other form it is already the
    // first seat's entry, so the cursor goes back to read it again.
    stream.Seek(start);
    const int64_t count = static_cast<int64_t>(seats.size());
    for (int64_t k = 0; k < count; ++k) {
        const int64_t index = stream.ReadInt();
        if (stream.IsFailed()) return false;
        // A negative entry has no angles behind it, so the next number is the next seat's entry.
        if (index < 0) continue;
        if (index >= count) {
            // Another seat list than ours: what follows cannot be read.
            tpk::DebugPrint("VehicleTank::ReadAims( seat %lld of %lld : the rest dropped )\n",
                            static_cast<long long>(index), static_cast<long long>(count));
            return false;
        }
        VehicleWeaponAim* aim = seats[static_cast<size_t>(index)].weaponAim;
        // A seat without an aim reads nothing, matching the writer, which wrote no angles for such
        // a seat.
        if (aim && !aim->ReadAngles(stream)) return false;
    }
    return true;
}

void VehicleTank::OnlineUpdate() {
    // A wreck no longer follows the remote drive, as its bodies move under physics alone, but its
    // turrets still follow the received angles.
    if (m_wrecked) {
        VehicleBase::OnlineUpdate();
        FollowRemoteAims();
        return;
    }
    FollowRemoteDrive(m_remote, kFollowShare);
}

// Aims and seats share their index, so a seat's aim has its own number. A seat beyond the aims, or
// a negative one, gives -1.
int32_t VehicleTank::GetSeatAim(int32_t seat) const {
    return seat >= 0 && seat < static_cast<int32_t>(aims.size()) ? seat : -1;
}
