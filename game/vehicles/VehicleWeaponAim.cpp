/*
 * Turns a seat's stick, or a network peer's angles, into two smoothed turret angles, and drives
 * the motor sound from the same rates. UpdateFromSeat pulls the bound weapon slots and hands the
 * chosen stick to Update, which runs Step on both axes. For a remote aim ReadAngles stores the
 * received angles and derives rates from them; Update smooths those rates without turning by them,
 * and FollowAngle draws the angles in. The sound variant runs the base Update first and then
 * advances a small state machine that PlaySe reads, so Update has to come before PlaySe in a step.
 */
#include "game/vehicles/VehicleWeaponAim.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/model/ModelInstance.h"

namespace {

constexpr float kAimPi = 3.14159265f;

// The angle in [0, 2 pi).
float AimTurnOf(float angle) {
    float turn = std::fmod(angle, VehicleWeaponAim::kTwoPi);
    if (turn < 0.0f) turn += VehicleWeaponAim::kTwoPi;
    // Adding 2 pi to a tiny negative remainder such as -1e-9 rounds to exactly 2 pi in float,
    // outside the half-open range, so that case becomes 0.
    return turn < VehicleWeaponAim::kTwoPi ? turn : 0.0f;
}

float AimFinite(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

// ---- axes ----

bool VehicleWeaponAim::Axis::IsFullCircle() const {
    // The range is capped first, so 7 radians counts as a full circle just as 2 pi does; 6.28
    // falls short by 0.003 and stays limited.
    return std::fabs(std::min(maximum - minimum, kTwoPi) - kTwoPi) <= kEpsilon;
}

float VehicleWeaponAim::Axis::ShortestDifference(float a, float b) const {
    if (!IsFullCircle()) return b - a;
    // From 0.1 to 6.2 the raw difference is 6.1, more than pi, so the result is about -0.18, the
    // short way back through 0.
    float d = AimTurnOf(b) - AimTurnOf(a);
    if (d > kAimPi)
        d -= kTwoPi;
    else if (d <= -kAimPi)
        d += kTwoPi;
    return d;
}

void VehicleWeaponAim::Axis::Step(float input, float rise, float fall, float maxSpeed, bool absolute) {
    const float a = AimFinite(input);
    float& r = rate;
    // The rise factor applies while the stick points the way the axis already turns, or is
    // deflected with the rate no larger than the fall factor; otherwise the fall factor brakes.
    // With fall 0.1, rate 0.5 and the stick thrown to -1 the rate goes 0.35, 0.215, 0.0935, and
    // from there the rise factor takes over.
    if ((fall >= std::fabs(r) && std::fabs(a) > kEpsilon) || r * a > 0.0f) {
        r += (a - r) * rise;
    } else {
        r += (a - r) * fall;
        // Easing towards 0 only creeps closer, so a released rate is cut: at fall 0.1 once it is
        // within 0.04.
        if (std::fabs(r) <= kRateSnap * fall && std::fabs(a) <= kEpsilon) r = 0.0f;
    }
    drift *= damped ? 1.0f - driftDamping : 1.0f - fall;
    if (std::fabs(drift) <= kMinimumDrift) drift = 0.0f;
    angle += absolute ? drift : maxSpeed * r + drift;
    // Recovery lands on the angle nearest 0 within the limits; the inner max keeps the clamp's
    // bounds in order when maximum is below minimum.
    if (!std::isfinite(angle) || !std::isfinite(r)) {
        // Factors from a broken parameter file must not spread into the
        // node matrices and the peers.
        angle = std::clamp(0.0f, minimum, std::max(minimum, maximum));
        r = 0.0f;
        drift = 0.0f;
    }
    if (IsFullCircle()) {
        // Whole turns come off: past pi on a -pi..pi axis it goes on from -pi.
        angle = minimum + AimTurnOf(angle - minimum);
        return;
    }
    // Only the outward rate is cleared, so a rate already pointing inward leaves the stop without
    // delay.
    if (angle <= minimum) {
        angle = minimum;
        if (r < 0.0f) r = 0.0f;
        drift = 0.0f;
    } else if (angle >= maximum) {
        angle = maximum;
        if (r > 0.0f) r = 0.0f;
        drift = 0.0f;
    }
}

// ---- the aim ----

void VehicleWeaponAim::Reset() {
    pitch.angle = yaw.angle = 0.0f;
    pitch.rate = yaw.rate = 0.0f;
}

void VehicleWeaponAim::Update(float x, float y) {
    // The received rates are magnitudes without a direction: enough for the sound, but unfit to
    // move the angle.
    if (remote) {
        yaw.Step(remoteYawRate, riseFactor, fallFactor, maxSpeed, true);
        pitch.Step(remotePitchRate, riseFactor, fallFactor, maxSpeed, true);
        return;
    }
    yaw.Step(x, riseFactor, fallFactor, maxSpeed, false);
    pitch.Step(y, riseFactor, fallFactor, maxSpeed, false);
}

void VehicleWeaponAim::GetMatrices(tpk::mt::Matrix& yawOut, tpk::mt::Matrix& pitchOut) const {
    // With one matrix for both results the second write below would wipe out the yaw, so the two
    // rotations are built apart and multiplied.
    if (&yawOut == &pitchOut) {
        tpk::mt::Matrix turn = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix lift = tpk::mt::kIdentityMatrix;
        tpk::mt::Mat44FromAxisAngle(turn, {0.0f, 1.0f, 0.0f, 1.0f}, -yaw.angle);
        tpk::mt::Mat44FromAxisAngle(lift, {1.0f, 0.0f, 0.0f, 1.0f}, -pitch.angle);
        tpk::mt::Mat33Multiply(yawOut, lift, turn);
        return;
    }
    tpk::mt::Mat44FromAxisAngle(yawOut, {0.0f, 1.0f, 0.0f, 1.0f}, -yaw.angle);
    tpk::mt::Mat44FromAxisAngle(pitchOut, {1.0f, 0.0f, 0.0f, 1.0f}, -pitch.angle);
}

void VehicleWeaponAim::UpdateFromSeat(VehicleWeaponAim& aim, VehicleSeat& seat, VehicleBase& vehicle) {
    if (!seat.occupant && !vehicle.IsAiDriven()) {
        aim.Update(0.0f, 0.0f);
        return;
    }
    const VehicleRiderInput& input = seat.input;
    // Bindings and slots pair by index; a surplus on either side is ignored.
    const size_t n = std::min(aim.bindings.size(), aim.weaponSlots.size());
    for (size_t i = 0; i < n; ++i) {
        const TriggerBinding& binding = aim.bindings[i];
        bool fire = false;
        if (binding.kind == kTrigger) {
            // The parameter's numbering runs opposite to the array: 0 means triggers[1] and 1
            // means triggers[0].
            if (binding.parameter == kSecondTrigger)
                fire = input.triggers[1] >= kTriggerThreshold;
            else if (binding.parameter == kFirstTrigger)
                fire = input.triggers[0] >= kTriggerThreshold;
        } else if (binding.kind == kButton) {
            fire = (static_cast<uint32_t>(input.buttons) & static_cast<uint32_t>(binding.parameter)) != 0;
        }
        // Runs before the aim turns, and again in each step the input is held, since nothing here
        // tests for a fresh press.
        if (fire) vehicle.PullTrigger(aim.weaponSlots[i]);
    }
    float x = 0.0f, y = 0.0f;
    if (aim.inputMode == kMoveStick) {
        x = input.move.x;
        y = -input.move.y;
    } else if (aim.inputMode == kViewStick) {
        x = input.aim.x;
        y = -input.aim.y;
    }
    // Update is virtual, so an aim with sounds advances its sound state here too. Without an input
    // mode the stick stays (0, 0), though the bindings above still fire.
    aim.Update(x, y);
}

void VehicleWeaponAim::WriteAngles(tpk::SerialStream& stream) const {
    // ReadAngles rejects a number that is not finite, so 0 is sent in its place. The order has to
    // match the reads there.
    stream.WriteFloat(AimFinite(pitch.angle));
    stream.WriteFloat(AimFinite(yaw.angle));
}

bool VehicleWeaponAim::ReadAngles(tpk::SerialStream& stream) {
    const float newPitch = stream.ReadFloat();
    const float newYaw = stream.ReadFloat();
    if (stream.IsFailed() || !std::isfinite(newPitch) || !std::isfinite(newYaw)) {
        tpk::DebugPrint("VehicleWeaponAim::ReadAngles( broken angles : kept the last )\n");
        return false;
    }
    // The rates come from the change between two received angles, not from the local angle, which
    // lags behind. With maxSpeed 0.02 a received yaw change of 0.08 gives 0.08 * 0.125 / 0.02 =
    // 0.5.
    const float oldPitch = receivedPitch;
    const float oldYaw = receivedYaw;
    receivedPitch = newPitch;
    receivedYaw = newYaw;
    if (maxSpeed != 0.0f) {
        // A rate in [-1, 1] drives the motor sound; a jump of the peer's
        // turret must not make it shriek.
        remoteYawRate = std::min(1.0f, std::fabs(yaw.ShortestDifference(oldYaw, newYaw) * kRemoteRateScale / maxSpeed));
        remotePitchRate =
            std::min(1.0f, std::fabs(pitch.ShortestDifference(oldPitch, newPitch) * kRemoteRateScale / maxSpeed));
    } else {
        remoteYawRate = remotePitchRate = 0.0f;
    }
    remoteHold = kRemoteHold;
    return true;
}

void VehicleWeaponAim::FollowAngle(Axis& axis, float received) const {
    // On a -pi..pi axis at 3.1 with -3.1 received, the shortest way is +0.083, so the angle moves
    // on by 0.004 instead of turning back through 0.
    axis.angle += kFollowRate * axis.ShortestDifference(axis.angle, received);
    if (axis.IsFullCircle()) axis.angle = axis.minimum + AimTurnOf(axis.angle - axis.minimum);
}

void VehicleWeaponAim::SetStandardBindings() {
    // Replaces the bindings only; weaponSlots must list its slots in this same order.
    bindings = {{kTrigger, kSecondTrigger}, {kTrigger, kFirstTrigger}, {kButton, 0x20}, {kButton, 0x10}};
}

// ---- the aim with its motor sounds ----

void VehicleWeaponAimAddSe::UpdateLevel() {
    const float u = std::max(std::fabs(yaw.rate), std::fabs(pitch.rate));
    level = SmoothLevel(level, u, levelFall);
}

void VehicleWeaponAimAddSe::Update(float x, float y) {
    VehicleWeaponAim::Update(x, y);
    if (stopHold > 0) --stopHold;
    UpdateLevel();
    const float g = std::sqrt(yaw.rate * yaw.rate + pitch.rate * pitch.rate);
    // The stopped state lasts a single Update. The hold set here lets turning start again at once
    // but delays the next stop until it has run down; until then a halted turret still counts as
    // turning.
    if (turning == kStopped) {
        turning = kIdle;
        stopHold = kStopHold;
    }
    if (stateSource == kRatesOnly) {
        // Here the threshold is a real speed in radians per step: with maxSpeed 0.02 the combined
        // rate has to reach 0.015.
        const float moving = maxSpeed * g;
        if (moving >= kTurnThreshold)
            turning = kTurning;
        else if (turning == kTurning && stopHold == 0)
            turning = kStopped;
    } else {
        // A released stick ends the turning state even while the turret still coasts. For a remote
        // aim the received rates stand in for the stick.
        const float s = remote ? std::sqrt(remoteYawRate * remoteYawRate + remotePitchRate * remotePitchRate)
                               : std::sqrt(x * x + y * y);
        if (s >= kTurnThreshold && g >= kTurnThreshold)
            turning = kTurning;
        else if (turning == kTurning && stopHold == 0)
            turning = kStopped;
    }
    if (turning == kTurning)
        volume = 1.0f;
    else
        volume += (level - volume) * kVolumeRate;
}

void VehicleWeaponAimAddSe::PlaySe(SeManager& table, int32_t row, int32_t handle, const tpm::ModelGpuData& model) {
    const Axis& faster = std::fabs(pitch.rate) > std::fabs(yaw.rate) ? pitch : yaw;
    tpk::mt::Vector at{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a valid node the sound is placed at the world origin.
    if (faster.node >= 0 && static_cast<size_t>(faster.node) < model.nodes.size())
        at = model.nodes[static_cast<size_t>(faster.node)].world.GetRow(3);
    VehicleSePlayRequest request;
    request.pitchScale = level;
    request.volumeScale = volume;
    request.on = std::fabs(volume) > kEpsilon;
    request.position = at;
    table.Update(request, row, handle, false);
    // PlaySe should run once per Update: a second call in the same step would repeat the stop
    // sound, and a skipped one would lose it.
    if (turning == kStopped) table.PlayScaled(row + 1, at, 1.0f, 1.0f);
}

void VehicleWeaponAimAddSe::SetAnglesDirect(float pitchAngle, float yawAngle) {
    if (!std::isfinite(pitchAngle) || !std::isfinite(yawAngle)) return;
    // The rates need the old angles, so they are worked out before the new ones are stored: at
    // maxSpeed 0.02 a move of 0.01 gives 0.5. The axis limits are not applied to the given angles.
    if (maxSpeed != 0.0f) {
        pitch.rate = std::clamp((pitchAngle - pitch.angle) / maxSpeed, -1.0f, 1.0f);
        yaw.rate = std::clamp((yawAngle - yaw.angle) / maxSpeed, -1.0f, 1.0f);
    } else {
        pitch.rate = yaw.rate = 0.0f;
    }
    pitch.angle = pitchAngle;
    yaw.angle = yawAngle;
    UpdateLevel();
}
