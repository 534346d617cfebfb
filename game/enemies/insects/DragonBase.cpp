/*
 * Flies a dragon on top of the insect base: turns commands into velocity and orientation, runs the
 * flight actions, and handles tumbles, death falls and waking up. StartFlying and Land switch
 * between flight and ground by setting freeMotion together with the cling controller's gravity and
 * motion fields. While the dragon is in the air, FlightStep blends the input into flightVelocity
 * and flightOrientation and passes the result to the cling controller and its rigid body.
 * FlightAction moves from take-off to hover, through glide start, glide and glide end back to
 * hover, and contact sends the airborne actions after take-off to landing. The clips must be
 * looked up before the actions play them, because an index still at -1 ends its action at once.
 */
#include "game/enemies/insects/DragonBase.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Rotation.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

namespace {

constexpr float kFlightTwoPi = 6.2831853f;
const char16_t* const kGlideVariables[2] = {u"v_glide_tilt", u"v_glide_angle"};

// v (the dragon's frame) turned into the world by the rows of m.
Vector FlightTurn(const Matrix& m, const Vector& v) {
    const Vector x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    return {v.x * x.x + v.y * y.x + v.z * z.x, v.x * x.y + v.y * y.y + v.z * z.y, v.x * x.z + v.y * y.z + v.z * z.z,
            0.0f};
}

// Quaternion for a turn by `angle` radians about an axis that must have unit length; any other
// length gives a quaternion that is not normalized.
Quaternion FlightAxisTurn(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

}  // namespace

// Only the pointer to the clip name is kept, so the string has to stay valid until FindFlightClips
// has run.
DragonBase::DragonBase(InitParam& param, const char16_t* wingBeatClip)
    : InsectBase(param), m_wingBeatClip(wingBeatClip) {
    m_document = GetParameterDocument();
}

float DragonBase::ApplyLevel(float level, const char* who) {
    const float x = SafeLevel(level, who);
    // The level ratio is 1 at level 10. It divides below, so the level has to be above 0, which is
    // what SafeLevel is for.
    const float a = x / kReferenceLevel;
    const GameDataLink& data = GetGameData();
    // Falls as the level rises but stays above 0.1: level 5 gives (2 - 1) * 0.9 + 1 = 1.9, level
    // 10 gives 1, level 20 gives 0.55.
    levelBloodFactor = (1.0f / a - 1.0f) * 0.9f + 1.0f;
    maxDurability = a * m_document.GetFloat(kKeyDurability, kDefaultDurability) * data.GetEnemyFactors().durability *
                    data.GetPlayerCountFactor();
    // Setting the level also refills durability, so damage taken before this call is forgotten.
    durability = maxDurability;
    return x;
}

void DragonBase::FindClips(const char16_t* const* names, int32_t count, int32_t* out) {
    xgl::anm::CASController& controller = Model().Controller();
    const int32_t layer = GetMainLayer();
    // On an early return `out` keeps what it held; for the shared clips that is the initial -1,
    // which PlayIndex treats as a missing clip.
    if (!controller.IsInitialized() || layer < 0) return;
    for (int32_t i = 0; i < count; ++i) out[i] = controller.GetAnimationIndex(layer, names[i], false);
}

void DragonBase::FindFlightClips() {
    xgl::anm::CASController& controller = Model().Controller();
    if (!controller.IsInitialized()) return;
    // The order must match the FlightClip enum, whose values index m_flightClip; the wing beat,
    // for instance, is entry 4 in both.
    const char16_t* const names[kFlightClipCount] = {u"fly_begin", u"fly",     u"glide_start", u"glide",
                                                     m_wingBeatClip, u"glide_end", u"landing", u"wakeup"};
    FindClips(names, kFlightClipCount, m_flightClip);
    for (int32_t i = 0; i < 2; ++i) m_glideVariable[i] = controller.FindVariable(kGlideVariables[i]);
}

const audio::SePreset& DragonBase::Se(int32_t position) const {
    // Static, so the reference returned for a position outside the set stays valid after the call.
    static const audio::SePreset kSilent;
    const size_t at = static_cast<size_t>(position);
    return position >= 0 && at < sounds.size() ? sounds[at] : kSilent;
}

void DragonBase::LoadSounds(const tpk::TpoValue* table, int32_t count) {
    // Names resolve through the presets every insect plays from; any other
    // element, or a name without a preset, plays nothing. Positions past
    // the table's end play nothing either (Se).
    if (!table) return;
    for (int32_t i = 0; i < std::min(table->GetArrayCount(), count); ++i) {
        const tpk::TpoValue* element = table->GetElement(i);
        // A missing element still adds an entry, so later sounds keep their table positions.
        // Entries are appended, so a second call would put its sounds after the first ones.
        sounds.push_back(PresetNamed(element ? element->GetString() : nullptr));
    }
}

void DragonBase::SetLayerSpeed(float speed) {
    const xgl::anm::CASController& controller = Model().Controller();
    if (controller.IsInitialized() && GetMainLayer() >= 0)
        if (xgl::anm::CASController::Layer* layer = Model().Controller().GetLayer(GetMainLayer())) layer->speed = speed;
}

// ---- Flight model ----

Vector DragonBase::BodyVelocity() const {
    // Without a rigid body the dragon counts as motionless, so callers need no check of their own.
    const pal::physics::RigidBody* body = Cling().GetBody();
    return body ? xgs::havok::FromPhysics(body->GetLinearVelocity()) : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

void DragonBase::SetBodyVelocity(const Vector& velocity) {
    pal::physics::RigidBody* body = Cling().GetBody();
    if (!body) return;
    body->Activate();
    body->SetLinearVelocity({velocity.x, velocity.y, velocity.z, 0.0f});
}

void DragonBase::FlightStep() {
    xgs::havok::CharacterControl_Cling& cling = Cling();
    cling.manualMotion = 1;

    const bool moves = (locomotionFlags & kMoves) != 0;
    if (moves) {
        // The forward command counts only once glideStarted is set; until then the target speed is
        // 0 even while kMoves is on.
        const float f = glideStarted ? input.move.z : 0.0f;
        flightVelocity.x += (0.0f - flightVelocity.x) * kSpeedFollow;
        flightVelocity.y += (0.0f - flightVelocity.y) * kSpeedFollow;
        // From rest with a command of 60 the speed goes 1.8, then 3.546, and reaches about half
        // the command after 23 steps.
        flightVelocity.z += (f - flightVelocity.z) * kSpeedFollow;
    } else {
        // Without kMoves the speed dies away quickly: 60 becomes 54, then 48.6, and is below a
        // tenth of its start after 22 steps.
        flightVelocity = tpk::mt::Vec3Scale(flightVelocity, kSpeedDecay);
    }
    const bool levelling = !(moves && glideStarted);

    Matrix heading;
    // Built from the forward direction alone, so the drawn roll does not enter the direction of
    // flight.
    Matrix::FromDirection(heading, drawnTransform.GetRow(2));
    Vector velocity = FlightTurn(heading, flightVelocity);
    const xgl::anm::CASController& controller = Model().Controller();
    const xgl::anm::CASController::Layer* layer =
        controller.IsInitialized() && GetMainLayer() >= 0 ? controller.GetLayer(GetMainLayer()) : nullptr;
    // The clip's own motion is added on top of the flight speed. It is turned by the full drawn
    // transform and converted from a step's distance to units per second, the unit of the flight
    // velocity.
    if (layer && layer->motionValid)
        velocity = tpk::mt::Vec3Add(velocity, tpk::mt::Vec3Scale(FlightTurn(drawnTransform, layer->motionTranslation),
                                                                 kPerStepToPerSecond));

    if (levelling) {
        const Vector forward = drawnTransform.GetRow(2);
        // Keeps only the yaw of the drawn forward direction: forward along +z gives 0, along +x a
        // quarter turn. Blending toward it removes pitch and roll without changing the heading.
        const Quaternion upright = FlightAxisTurn(0.0f, 1.0f, 0.0f, std::atan2(forward.x, forward.z));
        Quaternion::Slerp(flightOrientation, kRighting, flightOrientation, upright);
    }

    // Without kTurns the target rates are 0, so a turn under way fades instead of stopping dead: a
    // rate of 0.1 becomes 0.07, then 0.049.
    tiltTarget = (locomotionFlags & kTurns) ? input.second : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    tiltAngles.x += (tiltTarget.x - tiltAngles.x) * kTiltFollow;
    tiltAngles.y += (tiltTarget.y - tiltAngles.y) * kTiltFollow;
    tiltAngles.z += (tiltTarget.z - tiltAngles.z) * kTiltFollow;
    Quaternion turn;
    Quaternion::Multiply(turn, FlightAxisTurn(1.0f, 0.0f, 0.0f, tiltAngles.x),
                         FlightAxisTurn(0.0f, 1.0f, 0.0f, tiltAngles.y));
    Quaternion::Multiply(turn, turn, FlightAxisTurn(0.0f, 0.0f, 1.0f, tiltAngles.z));
    // The rates turn the dragon about its own axes: a banked dragon that
    // pitches swings its nose round.
    Quaternion::Multiply(flightOrientation, turn, flightOrientation);
    // Repeated multiplication lets the length drift from 1, and the orientation is carried over
    // from step to step.
    Quaternion::Normalize(flightOrientation);

    // The lean follows the smoothed rates, not the attitude: x from roll minus yaw, y from pitch
    // reversed and doubled. A steady bank without further turning therefore fades back to no lean.
    glideLean.x += ((-tiltAngles.y + tiltAngles.z) - glideLean.x) * kLeanFollow;
    glideLean.y += (-2.0f * tiltAngles.x - glideLean.y) * kLeanFollow;
    glideLean.z += (0.0f - glideLean.z) * kLeanFollow;
    UpdateGlideVariables();

    // The smoothed orientation and up vector are set along with the plain ones, so the
    // controller's smoothing does not trail behind the flight model.
    cling.orientation = cling.smoothOrientation = flightOrientation;
    Quaternion::AxisY(cling.up, flightOrientation);
    cling.smoothUp = cling.up;

    velocity = FlightFollowVelocity(velocity);
    // Stored after the correction toward a copy's owner, so it is the velocity the body is given,
    // not the one the commands alone would produce.
    worldVelocity = velocity;
    if (cling.manualMotion == 1 || cling.clinging) SetBodyVelocity(velocity);
}

// Hands the lean to the animation as a strength and a direction in turns from 0 to 1. A lean of
// (0.1, 0) gives tilt 1 and angle 0.25, (-0.1, 0) gives angle 0.75, and (0, -0.1) gives 0.5.
void DragonBase::UpdateGlideVariables() {
    xgl::anm::CASController& controller = Model().Controller();
    if (!controller.IsInitialized()) return;
    const float tilt = 10.0f * tpk::mt::Vec3Length(glideLean);
    float angle = 0.0f;
    Vector lean = glideLean;
    // No lean has no direction and could not be normalized; the angle then stays 0.
    if (lean.x != 0.0f || lean.y != 0.0f) {
        tpk::mt::Vec3Normalize(lean);
        angle = std::atan2(lean.x, lean.y);
        if (angle < 0.0f) angle += kFlightTwoPi;
        angle /= kFlightTwoPi;
    }
    const float values[2] = {tilt, angle};
    for (int32_t i = 0; i < 2; ++i)
        if (xgl::anm::CASController::Variable* variable =
                m_glideVariable[i] >= 0 ? controller.GetVariable(m_glideVariable[i]) : nullptr)
            variable->floatValue = values[i];
}

// Compares with the state at the previous call, so it belongs once in a step: a second call would
// clear the flag again. As previousFlightState starts at 1, a first call made on the ground
// reports a landing.
void DragonBase::TrackLanding() {
    justLanded = (freeMotion != previousFlightState && freeMotion == 0) ? 1 : 0;
    previousFlightState = freeMotion;
}

void DragonBase::StartFlying() {
    // Hover calls this on entry, also when coming back from a glide; returning here keeps that
    // flight's speed and orientation.
    if (freeMotion) return;
    freeMotion = 1;
    Cling().gravity = {0.0f, 0.0f, 0.0f, 1.0f};
    Cling().manualMotion = 1;
    Cling().clinging = 0;
    tiltAngles = {0.0f, 0.0f, 0.0f, 0.0f};
    tiltTarget = {0.0f, 0.0f, 0.0f, 1.0f};
    // Flight continues from the attitude the dragon has in the world, so it does not jump on the
    // first flight step.
    Quaternion::FromMatrix(flightOrientation, GetWorld());
    Quaternion::Normalize(flightOrientation);
    flightVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    OnStartedFlying();
}

// Undoes StartFlying's changes to the controller. It leaves glideStarted and the flight velocity
// alone: entering hover clears the first, the next StartFlying the second.
void DragonBase::Land() {
    freeMotion = 0;
    xgs::havok::CharacterControl_Cling& cling = Cling();
    cling.manualMotion = 0;
    cling.gravity = savedGravity;
    cling.clinging = 1;
    cling.releaseSteps = 0;
}

void DragonBase::LaunchGliding(const Quaternion& turn) {
    // Has to come first, since from the ground it resets the orientation and speed set below. If
    // the dragon already flies it does nothing, which is why the tilt is cleared again here.
    StartFlying();
    Quaternion current;
    Quaternion::FromMatrix(current, GetWorld());
    // `turn` is the second factor here and so applies in world axes, whereas FlightStep puts its
    // turn first to work in the dragon's own axes.
    Quaternion::Multiply(flightOrientation, current, turn);
    Quaternion::Normalize(flightOrientation);
    tiltAngles = {0.0f, 0.0f, 0.0f, 0.0f};
    tiltTarget = {0.0f, 0.0f, 0.0f, 1.0f};
    // Starts at full glide speed instead of building it up by 3 % a step. If no new command
    // replaces the 1 set below, the first flight step lowers it from 60 to 58.23.
    flightVelocity = {0.0f, 0.0f, kGlideSpeed, 0.0f};
    glideStarted = 1;
    input.move.z = 1.0f;
    ChangeFlight(Flight::kGlide);
}

// ---- Flight actions ----

void DragonBase::PlayIndex(int32_t index, float speed, uint32_t playFlags) {
    // Written on every play, so an earlier missing clip does not make Done() true for this one.
    playedMissing = index < 0;
    PlayMain(index, speed, playFlags);
}

void DragonBase::PlayByName(const char16_t* name) {
    xgl::anm::CASController& controller = Model().Controller();
    const int32_t layer = GetMainLayer();
    const int32_t index = controller.IsInitialized() && layer >= 0 ? controller.GetAnimationIndex(layer, name, false) : -1;
    playedMissing = index < 0;
    if (playedMissing) {
        // The controller traces the missing name and leaves the layer as it was.
        if (controller.IsInitialized() && layer >= 0) controller.Play(layer, name, 0);
        return;
    }
    PlayMain(index, 1.0f);
}

void DragonBase::WakeUpEntered() {
    BodyIntoWorld();
    if (ragdollStarted) {
        // Cleared so that the next tumble can make the nodes go limp again.
        ragdollStarted = 0;
        Ragdoll().ResetBodyModes();
    }
    Land();
    PlayIndex(m_flightClip[kWakeUpClip]);
    StandAtWakeNode();
    // Read after StandAtWakeNode, so the controller is put where that call left the dragon.
    Cling().SetPosition(GetPosition());
    Model().ResetNodeOverrides(GetWorld(), -1);
    if (Model().Controller().IsInitialized() && GetMainLayer() >= 0) Model().Controller().CapturePose(GetMainLayer());
}

void DragonBase::BeginTumble(int32_t clip, const char16_t* const* nodes, int32_t count) {
    locomotionFlags = 0;
    PlayIndex(clip);
    // A further tumble during the same fall only changes the clip; the limp bodies keep their
    // motion.
    if (ragdollStarted) return;
    // Read before the flying body leaves the world, so the limp bodies can carry on at the same
    // velocity.
    const Vector velocity = BodyVelocity();
    BeginRagdoll(nodes, count);
    ragdollStarted = 1;
    pal::physics::RigidBody* body = Cling().GetBody();
    if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body);
    Ragdoll().SetBodiesVelocity(velocity);
}

void DragonBase::TumbleStep(int32_t downClip) {
    if (wakeNode) Cling().SetPosition(wakeNode->world.GetRow(3));
    // A missing clip counts as ended, so `downClip` then follows on the next step.
    if (Done()) PlayIndex(downClip);
}

void DragonBase::FlingDead(bool addBodyVelocity, int32_t clip) {
    locomotionFlags = 0;
    const Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    // A cone from 0 to pi about the up axis covers the whole sphere. Direction, speed, axis and
    // angle all draw from seed1 in this order, so reordering them changes the fall a given seed
    // produces.
    const Vector d = tpk::mt::RandomDirectionInCone(up, 0.0f, tpk::mt::kPi, seed1);
    const float s = ObjectUnit() * kFlingSpeed;
    // With a speed of up to 18 and a lift of 9, the vertical part lies between -9 and 27, so most
    // falls start upwards.
    Vector velocity{d.x * s, d.y * s + kFlingLift, d.z * s, 0.0f};
    if (addBodyVelocity) velocity = tpk::mt::Vec3Add(velocity, BodyVelocity());
    const Vector axis = tpk::mt::RandomDirectionInCone(up, 0.0f, tpk::mt::kPi, seed1);
    // At most 0.1 radians either way, a little under 6 degrees.
    Quaternion spin = FlightAxisTurn(axis.x, axis.y, axis.z, ObjectUnit() * 0.2f - 0.1f);
    Quaternion::Normalize(spin);

    ragdollStarted = 1;
    RagdollController& ragdoll = Ragdoll();
    if (ragdoll.GetBodyCount() > 0) ragdoll.ActivateRigidBody(ragdoll.GetWorld(), &ragdoll.GetBody(0), 8);
    pal::physics::RigidBody* body = Cling().GetBody();
    if (body && body->GetWorld()) body->GetWorld()->RemoveEntity(body);
    ragdoll.ApplyRotation(spin);
    ragdoll.AddLinearVelocity(velocity);
    PlayIndex(clip);
}

// Phase 0 enters an action, 1 steps it and 2 leaves it; other phases do nothing.
void DragonBase::FlightAction(Flight which, int32_t phase) {
    if (phase == 0) {
        switch (which) {
            case Flight::kTakeOff:
                locomotionFlags = 0;
                PlayIndex(m_flightClip[kFlyBegin]);
                // The take-off's climb is the clip's own motion: posed every
                // step, none of it is lost while the dragon is out of sight.
                rateReduction = 0;
                break;
            case Flight::kHover:
                // A dragon that took off from the ground becomes a flyer only here, once the
                // take-off clip has ended.
                StartFlying();
                glideStarted = 0;
                locomotionFlags = kAll;
                PlayIndex(m_flightClip[kFly]);
                break;
            case Flight::kGlideStart:
                locomotionFlags = kTurns | kMoves;
                PlayIndex(m_flightClip[kGlideStartClip]);
                break;
            case Flight::kGlide:
                locomotionFlags = kAll;
                PlayIndex(m_flightClip[kGlideClip]);
                // At least 300 steps, 5 seconds, before the first wing beat; only steps in which
                // the current clip has ended count.
                wingBeatTimer = 300 + ObjectInt(300);
                OnGlideEntered();
                break;
            case Flight::kGlideEnd:
                glideStarted = 0;
                locomotionFlags = kTurns;
                PlayIndex(m_flightClip[kGlideEndClip]);
                break;
            case Flight::kLanding:
                // Flight ends on entering the landing, not when its clip ends, so gravity and
                // clinging already act while the clip plays.
                Land();
                locomotionFlags = 0;
                PlayIndex(m_flightClip[kLandingClip]);
                OnLandingEntered();
                break;
            case Flight::kWakeUp:
                WakeUpEntered();
                break;
            case Flight::kCount:
                break;
        }
        return;
    }
    if (phase == 2) {
        if (which == Flight::kGlide) OnGlideLeft();
        if (which == Flight::kTakeOff) rateReduction = 1;
        return;
    }
    if (phase != 1) return;
    // One threshold both starts and ends a glide: a forward command of exactly 0.1 is already
    // enough to glide.
    const bool slow = MoveTest().z < kGlideCommand;
    switch (which) {
        case Flight::kTakeOff:
            if (Done()) ChangeFlight(Flight::kHover);
            break;
        case Flight::kHover:
            // Contact is tested before the command, so a touching dragon lands even when it is
            // told to glide.
            if (Touched())
                ChangeFlight(Flight::kLanding);
            else if (!slow)
                ChangeFlight(Flight::kGlideStart);
            break;
        case Flight::kGlideStart:
            if (Touched())
                ChangeFlight(Flight::kLanding);
            else if (slow)
                ChangeFlight(Flight::kGlideEnd);
            else if (Done())
                ChangeFlight(Flight::kGlide);
            break;
        case Flight::kGlide:
            if (Done()) {
                // A draw of 0 lets the timer run below 0: no further beat this glide.
                if (wingBeatTimer-- == 1) {
                    wingBeatTimer = ObjectInt(900);
                    PlayIndex(m_flightClip[kWingBeat], 1.0f, xgl::anm::CASController::kPlayRestart);
                }
            }
            // Wing motion keeps pace with the flight: at 30 units per second and a factor of 1 the
            // layer runs at half speed. Set after a beat may have started, so it governs the beat
            // too.
            SetLayerSpeed(glideLayerSpeed * tpk::mt::Vec3Length(flightVelocity) / 60.0f);
            if (Touched())
                ChangeFlight(Flight::kLanding);
            else if (slow)
                ChangeFlight(Flight::kGlideEnd);
            break;
        case Flight::kGlideEnd:
            if (Touched())
                ChangeFlight(Flight::kLanding);
            else if (Done())
                ChangeFlight(Flight::kHover);
            break;
        case Flight::kLanding:
        case Flight::kWakeUp:
            if (Done()) ChangeAction(&InsectBase::ActionStand);
            break;
        case Flight::kCount:
            break;
    }
}
