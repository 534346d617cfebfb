/*
 * Turns a controller record into a soldier's movement, aim and buttons, and those into velocities,
 * view angles and a world matrix. PlayerStep clears the input, lets ReadPlayerInput fill it, and
 * for a rider also hands the record to the seat. The later steps work from input.move and
 * input.aim, so they do not depend on the device behind them. smoothedAim ties them together:
 * IntegrateAim moves it, UpdateMoveVelocity turns the walk by its yaw, and FollowWalkingBody
 * builds the matrices from its yaw and pitch.
 */
#include <algorithm>
#include <cmath>

#include "base/math/Rotation.h"
#include "framework/input/InputSettings.h"
#include "framework/scene/System.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/HumanBase.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using Record = xgs::ControllerManager::PlayerInput;

// Raw inputs of the record's axes (the channels in ControllerManager's order).
constexpr int32_t kRawRightStickX = 2;
constexpr int32_t kRawRightStickY = 3;
constexpr int32_t kRawStart = 20;

// A nonzero device takes the pad path; device 0 takes it only while UsePadScheme is set.
bool PadMode(const Record& record) { return record.device != 0 || xgs::controller::UsePadScheme != 0; }

bool Held(const Record& r, int32_t action) { return xgs::ControllerManager::IsHeld(r.buttons[action]); }
bool Pressed(const Record& r, int32_t action) { return xgs::ControllerManager::IsPressed(r.buttons[action]); }

// Button byte -> {action, held (else pressed)} for the two human types; -1: not written.
struct ButtonSource {
    int32_t action;
    bool held;
};
// The first index is humanType, the second the byte in input.buttons. One action may feed two
// bytes: for type 0, action 17 sets byte 8 on the press and byte 9 for as long as it is held.
constexpr ButtonSource kButtonTable[2][16] = {
    {{-1, false}, {18, true}, {-1, false}, {19, true}, {-1, false}, {20, false}, {21, false}, {22, false},
     {17, false}, {17, true}, {23, false}, {23, true}, {24, false}, {14, false}, {15, false}, {16, false}},
    {{-1, false}, {26, true}, {27, true}, {28, true}, {29, true}, {30, false}, {31, false}, {32, false},
     {33, false}, {33, true}, {34, false}, {34, true}, {35, false}, {14, false}, {15, false}, {-1, false}},
};

bool InputHasNaN(const Vector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w); }

}  // namespace

// Returns raw device signs; ReadPlayerInput negates them for walking, while WriteRiderInput passes
// them on as they are. Two held keys give a vector longer than 1, for example (-1, -1).
Vector HumanBase::GetMoveInput() const {
    if (!playerInput) return {0.0f, 0.0f, 0.0f, 1.0f};
    const Record& r = *playerInput;
    if (PadMode(r)) return {r.buttons[0].value, r.buttons[1].value, 0.0f, 1.0f};
    // Digital keys: the first of each pair wins when both are held.
    const float x = Held(r, 11) ? -1.0f : Held(r, 12) ? 1.0f : 0.0f;
    const float y = Held(r, 9) ? -1.0f : Held(r, 10) ? 1.0f : 0.0f;
    return {x, y, 0.0f, 1.0f};
}

// With carry set this changes aimRemainder, so a second call in the same step would drain it
// twice.
Vector HumanBase::GetAimInput(bool carry) {
    if (!playerInput) return {0.0f, 0.0f, 0.0f, 1.0f};
    const Record& r = *playerInput;
    if (PadMode(r)) return {r.axes[kRawRightStickX].value, r.axes[kRawRightStickY].value, 0.0f, 1.0f};
    float x = r.buttons[6].value, y = r.buttons[7].value;
    if (x != 0.0f || y != 0.0f) {
        // Mouse counts are scaled and capped per step: 48 counts give 2.0, while 480 would give 20
        // and are cut to 16.
        x = std::clamp(x / 24.0f, -16.0f, 16.0f);
        y = std::clamp(y / 24.0f, -16.0f, 16.0f);
    }
    if (!carry) return {x, y, 0.0f, 1.0f};
    // The mouse aim of a rider drains through the remainder, at most one unit
    // per axis and step.
    aimRemainder.x += x;
    aimRemainder.y += y;
    // With an empty remainder, a single input of 2.5 comes out as 1, 1 and 0.5 over three steps.
    const float outX = std::clamp(aimRemainder.x, -1.0f, 1.0f);
    const float outY = std::clamp(aimRemainder.y, -1.0f, 1.0f);
    // The cap on the rest bounds the lag: once the mouse stops, the aim runs on for at most 32
    // steps.
    aimRemainder.x = std::clamp(aimRemainder.x - outX, -32.0f, 32.0f);
    aimRemainder.y = std::clamp(aimRemainder.y - outY, -32.0f, 32.0f);
    return {outX, outY, 0.0f, 1.0f};
}

void HumanBase::ReadPlayerInput(const Record& record, float aimSpeed) {
    Vector m = GetMoveInput();
    Vector a = GetAimInput(false);
    if (IsChatWheelOpen()) {
        if (PadMode(record)) m = {0.0f, 0.0f, 0.0f, 1.0f};
        else a = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Holding actions 11 and 9 reads (-1, -1), becomes (1, 0, 1) here and is then cut to about
    // 0.707 per axis, so diagonals are no faster.
    input.move = {-m.x, 0.0f, -m.y, 1.0f};
    tpk::mt::Vec3ClampLength(input.move, 1.0f);
    const GameDataLink& data = GetGameData();
    const int32_t player = std::max(playerIndex, 0);
    float pitch = a.y * aimSpeed;
    float yaw = -(a.x * aimSpeed);
    if (data.IsViewReversedX(player)) yaw = a.x * aimSpeed;
    if (data.IsViewReversedY(player)) pitch = -(a.y * aimSpeed);
    // A viewScale of 2 halves the turn per step; zero counts as 1 so that the division stays
    // finite.
    const float scale = viewScale != 0.0f ? viewScale : 1.0f;
    input.aim = {pitch / scale, yaw / scale, 0.0f, 1.0f};
    // The table has rows for types 0 and 1 only, so another type must not index it.
    if (humanType != 0 && humanType != 1) return;
    for (int32_t byte = 1; byte < HumanInput::kButtonCount; ++byte) {
        const ButtonSource& source = kButtonTable[humanType][byte];
        if (source.action < 0) continue;
        input.buttons[byte] = (source.held ? Held(record, source.action) : Pressed(record, source.action)) ? 1 : 0;
    }
}

// Needs playerInput to be set, since the record is dereferenced at once. ClearInput has to come
// before ReadPlayerInput, which skips the bytes that have no action.
void HumanBase::PlayerStep(const xgs::game::UpdateContext&) {
    const Record& record = *playerInput;
    const int32_t player = std::max(playerIndex, 0);
    const float aimSpeed = std::min(GetGameData().GetViewRotationSpeed(player), aimSpeedLimit) * 0.05f;
    ClearInput();
    ReadPlayerInput(record, aimSpeed);
    if (LiveSeat()) {
        if (!(poseFlags & HumanPose::NoSeatInput)) WriteRiderInput(record);
        RiderVibration();
    } else {
        vehicleEnterable = CheckVehicleEntrance();
    }
    RescueCheck();
    const bool pause = PadMode(record) ? xgs::ControllerManager::IsPressed(record.axes[kRawStart]) : Pressed(record, 8);
    const xgs::game::System* system = xgs::game::System::GetInstance();
    if (pause && GetGameData().IsPauseAllowed() && (!system || system->GetPauseFlags() == 0))
        OpenPauseMenu(playerIndex);
}

// Leaves out the square root, so compare the result with squared speeds.
float HumanBase::LocalSpeedSquared() const {
    const Vector& v = localTargetVelocity;
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

void HumanBase::UpdateMoveVelocity() {
    rawStick = input.move;
    const float scale = 60.0f * moveSpeedFactor * speedMultiplier;
    localTargetVelocity = {rawStick.x * scale, rawStick.y * scale, rawStick.z * scale, localTargetVelocity.w};
    // The local target is already updated here; the world target and the smoothed velocity keep
    // their last values.
    if (poseFlags & HumanPose::SkipVelocity) return;
    if (poseFlags & HumanPose::HoldVelocity) {
        // Only the target is zeroed, so the smoothed velocity fades out instead of stopping dead.
        worldTargetVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    } else {
        // Turns the local target by the smoothed yaw: at a yaw of 90 degrees, local (0, 0, 1)
        // becomes world (1, 0, 0).
        const float a = smoothedAim.y, c = std::cos(a), s = std::sin(a);
        const Vector& l = localTargetVelocity;
        worldTargetVelocity = {l.x * c + l.z * s, l.y, -l.x * s + l.z * c, worldTargetVelocity.w};
    }
    // Closes the fraction k of the gap each call: with k at 0.25, a gap of 8 shrinks to 6 and then
    // 4.5.
    const float k = velocitySmoothing;
    smoothedVelocity.x += (worldTargetVelocity.x - smoothedVelocity.x) * k;
    smoothedVelocity.y += (worldTargetVelocity.y - smoothedVelocity.y) * k;
    smoothedVelocity.z += (worldTargetVelocity.z - smoothedVelocity.z) * k;
}

void HumanBase::IntegrateAim() {
    // The angles are running sums, so one NaN added here would stay in them for good.
    if (InputHasNaN(input.aim)) input.aim = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!(poseFlags & HumanPose::FreezeAim)) {
        aimAngles.x += input.aim.x;
        aimAngles.y += input.aim.y;
        aimAngles.z += input.aim.z;
    }
    // A negative limit means no limit on that axis; pitch is still held within kPitchLimit below.
    if (aimLimits.x >= 0.0f) aimAngles.x = std::clamp(aimAngles.x, -aimLimits.x, aimLimits.x);
    if (aimLimits.y >= 0.0f) aimAngles.y = std::clamp(aimAngles.y, -aimLimits.y, aimLimits.y);
    aimAngles.x = std::clamp(aimAngles.x, -kPitchLimit, kPitchLimit);
    if (InputHasNaN(aimAngles)) aimAngles = {0.0f, 0.0f, 0.0f, 1.0f};
    if (InputHasNaN(smoothedAim)) smoothedAim = {0.0f, 0.0f, 0.0f, 1.0f};
    if (std::isnan(aimSmoothing)) aimSmoothing = 0.3f;
    const float k = aimSmoothing;
    const float d = (aimAngles.y - smoothedAim.y) * k;
    // The offsets lose exactly what the smoothed yaw gains, so yaw plus offset stays the same
    // while the view turns.
    if (poseFlags & HumanPose::KeepBodyFacing) {
        turn.yawOffsetTarget -= d;
        turn.yawOffset -= d;
    }
    smoothedAim.x += (aimAngles.x - smoothedAim.x) * k;
    smoothedAim.y += d;
    smoothedAim.z += (aimAngles.z - smoothedAim.z) * k;
}

void HumanBase::FollowWalkingBody(const xgs::game::UpdateContext& context) {
    // A rider's matrices come from SeatedPose instead.
    if (ridden) return;
    Vector position = GetPosition();
    if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody())
        position = xgs::havok::FromPhysics(rigid->GetPosition());
    position.w = 1.0f;
    const bool active = (moveBounds.flags & 0x7) != 0;
    const bool everySubstep = (moveBounds.flags & 0x8) != 0;
    if (active && (context.stepsLeft == 0 || everySubstep)) {
        Vector corrected;
        if (moveBounds.Extend(corrected, position) != 0) {
            // The correction must reach the rigid body too, because the next call reads the
            // position back from it.
            if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody())
                rigid->SetPosition(xgs::havok::ToPhysics(corrected));
            if (ragdollActive)
                ragdoll.TranslateDynamicBodies({corrected.x - position.x, corrected.y - position.y,
                                                corrected.z - position.z, 0.0f});
            position = corrected;
            position.w = 1.0f;
        }
    }
    const float yaw = smoothedAim.y, pitch = smoothedAim.x;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // body carries yaw and position only; the pitch goes into the world matrix alone.
    body.SetRow(0, {cy, 0.0f, -sy, 0.0f});
    body.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    body.SetRow(2, {sy, 0.0f, cy, 0.0f});
    body.SetRow(3, position);
    Matrix pitchOnly = tpk::mt::kIdentityMatrix;
    pitchOnly.SetRow(1, {0.0f, cp, sp, 0.0f});
    pitchOnly.SetRow(2, {0.0f, -sp, cp, 0.0f});
    Matrix yawOnly = body;
    yawOnly.SetRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
    Matrix world;
    Matrix::Multiply(world, pitchOnly, yawOnly);
    world.SetRow(3, position);
    SetWorld(world);
    airborneSteps = walk.surface.supportedState == pal::physics::kSupported ? 0 : airborneSteps + 1;
}
