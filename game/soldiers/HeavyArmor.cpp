/*
 * Gives a heavy soldier booster moves: a dash and a high jump from its feet, and a second pair
 * that breaks out of a ragdoll throw. A weapon message picks the move, a Request method checks it
 * and prepares velocities, and the class agent then runs the action through its enter, step and
 * leave phases. Floor contacts of the ragdoll open a timed window, counted down in Update, in
 * which the recovery moves are accepted. The controlling peer sends each move as an event, and
 * ReceiveEvent starts the same actions on the copies.
 */
#include "game/soldiers/HeavyArmor.h"

#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/Booster.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/weapons/WeaponBase.h"

using tpk::mt::Vector;

namespace {

float BoostLengthSquared(const Vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// Used on vectors read from the network, where a NaN or an infinity would spread into the
// soldier's velocities.
bool BoostFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

HeavyArmor::HeavyArmor(xgs::game::SceneObject::InitParamBase& param) : SoldierBase(param) {
    SetBaseAnimation(u"base");
    moveSpeedFactor = kMoveSpeedFactor;
    velocitySmoothing = kVelocitySmoothing;

    xgl::anm::CASController& controller = model.Controller();
    // A clip that cannot be looked up is stored as -1, which PlayClip ignores, so a missing
    // animation does not stop the move.
    for (int32_t i = 0; i < kClipCount; ++i)
        clips[i] = controller.IsInitialized() && mainLayer >= 0
                       ? controller.GetAnimationIndex(mainLayer, kClipNames[i], false)
                       : -1;
    m_boosterCallback = tpk::ut::MakeShared<xgl::anm::CASController::Event::Callback<HeavyArmor>>(
        this, &HeavyArmor::OnBoosterEvent);
    controller.SetEventCallback(kBoosterEvent, m_boosterCallback);

    // One flame per named locator; a parameter file without the list makes
    // a Dorozo without flames rather than no Dorozo.
    const tpk::TpoDocument document = GetParameterDocument();
    const tpk::TpoValue* setting = document.IsAttached() ? document.FindValue(kKeyBoosterSetting) : nullptr;
    if (!setting) {
        tpk::DebugPrint(u"HeavyArmor: %ls missing; no boosters\n", kKeyBoosterSetting);
    } else {
        const int32_t count = setting->GetArrayCount();
        // A negative count is clamped before the cast, which would otherwise turn it into a huge
        // size.
        boosters.reserve(static_cast<size_t>(count > 0 ? count : 0));
        for (int32_t i = 0; i < count; ++i) {
            const tpk::TpoValue* element = setting->GetElement(i);
            const char16_t* name = element ? element->GetString() : nullptr;
            BoosterRecord record;
            // A name that is missing or not in the model skips that one flame; the others are
            // still made.
            if (!name || !model.GetMabEntry(&record.locator, name) || !record.locator.node) {
                tpk::DebugPrint(u"HeavyArmor: booster locator %ls not in the model\n", name ? name : u"(none)");
                continue;
            }
            boosters.push_back(record);
        }
        // The records are in place now: each booster follows its record's matrix.
        for (BoosterRecord& record : boosters) {
            record.locator.GetWorldMatrix(record.world);
            // The booster is given the address of the record's own matrix. The vector must not
            // grow or be reordered after this loop, or the address would point at the wrong
            // memory.
            record.booster = CreateBackJet(&record.world);
            if (!record.booster) tpk::DebugPrint("HeavyArmor: a booster was not made\n");
        }
    }

    classAgent.Bind(&stateRecord, this);
    if (pal::physics::RigidBody* body = walk.body.GetRigidBody()) {
        contact.Attach(body, this, 2);
        body->SetMass(body->GetMass() * kMassScale);
    }
    // The mode stays 1 until the destructor. The booster actions change just directionScale,
    // raising it to kBoostContactForce and putting kContactForce back when they leave.
    contact.mode = 1;
    contact.directionScale = kContactForce;

    // Passes the ragdoll's contacts to OnRagdollContacts, which runs the recovery window.
    m_collector = tpk::ut::SmartPtr<RagdollController::ContactCollectorBase>(
        new RagdollController::ContactCollector<HeavyArmor>(&ragdoll, this, &HeavyArmor::OnRagdollContacts));
    ragdoll.AddCollector(m_collector);

    // Actions are looked up in this table by method, so a new booster action has to be added here
    // before the agent can change to it.
    stateRecord.table.AddMethods<HeavyArmor>(this, {&HeavyArmor::BoosterDash, &HeavyArmor::HighJumpStart,
                                                    &HeavyArmor::HighJump, &HeavyArmor::DownDash,
                                                    &HeavyArmor::DownHighJump});
}

HeavyArmor::~HeavyArmor() {
    // The boosters ride on the soldier and end with it; only the pointers go.
    boosters.clear();
    // Contact is switched off before the agent is unbound.
    contact.mode = 0;
    classAgent.Bind(nullptr, nullptr);
}

// ---- Messages and requests ----

bool HeavyArmor::OnMessage(uint32_t code, void* payload) {
    if (code == WeaponBase::kMessageOwnerAction) {
        // Booster moves are refused for a dead soldier, in capture states other than 0 and 2, and
        // for a message without a payload.
        if (IsDead() || (captureState != 0 && captureState != 2) || !payload) return false;
        const int32_t move = static_cast<const WeaponBase::OwnerActionMessage*>(payload)->mode;
        if (move != 0 && move != 1) return false;
        // Move 0 is the jump and move 1 the dash. Outside the recovery phase of a throw they are
        // the ordinary moves; inside it they become the down moves, and only while the timer is 0
        // or more.
        if (!recoveryAllowed) return move == 0 ? RequestHighJump() : RequestDash();
        if (recoveryTimer >= 0) return move == 0 ? RequestDownHighJump() : RequestDownDash();
        // Pressed while the window is shut: it stays shut until the soldier
        // has lain quiet long enough.
        recoveryPending = true;
        recoveryTimer = -1;
        return false;
    }
    // The weapons-ready message is answered with false while a booster action has boosterIdle
    // cleared.
    if (code == kMsgWeaponsReady && !boosterIdle) return false;
    return SoldierBase::OnMessage(code, payload);
}

bool HeavyArmor::RequestHighJump() {
    // The jump needs a free action lock, an elapsed cool-down and jumpReady, which comes back on
    // the ground.
    if ((poseFlags & kPoseBlockBooster) || GetLockLevel() > 0 || !jumpReady || jumpCoolDown != 0 ||
        classAgent.IsRunning(&HeavyArmor::HighJumpStart))
        return false;
    jumpCoolDown = kJumpCoolDown;
    // The jump direction is fixed here, at the request. HighJumpStart first plays its wind-up and
    // HighJump applies the vector later, so stick movement in between does not change the leap.
    Vector v = localTargetVelocity;
    if (BoostLengthSquared(v) < kNearlyZero) {
        jumpVector = {0.0f, kStraightJump, 0.0f, 1.0f};
    } else {
        v.y = 0.0f;
        v = ToWorld(v);
        v.w = 0.0f;
        // Horizontal speed is always kJumpAlong however far the stick is pushed, since just the
        // direction of v is kept; the height comes separately from kJumpUp.
        tpk::mt::Vec3SetLength(v, kJumpAlong);
        jumpVector = {v.x, kJumpUp, v.z, 1.0f};
    }
    classAgent.ChangeAction(&HeavyArmor::HighJumpStart);
    return true;
}

bool HeavyArmor::RequestDash() {
    if ((poseFlags & kPoseBlockBooster) || !dashReady || classAgent.IsRunning(&HeavyArmor::BoosterDash)) return false;
    // A weapon's action of level 2 or more is not interrupted by a dash; a
    // lower one is, and the soldier holds the lock at level 2 itself.
    if (GetLockOwner() && GetLockLevel() >= 2) return false;
    // The lock is taken before the action changes, so a refusal leaves the current action running.
    if (!TakeActionLock(nullptr, 2)) return false;
    classAgent.ChangeAction(&HeavyArmor::BoosterDash);
    return true;
}

bool HeavyArmor::RequestDownHighJump() {
    jumpReady = false;
    // The body keeps the horizontal speed of the throw, while its vertical speed is replaced by
    // kDownJumpUp.
    Vector v = ragdoll.GetMeanVelocity();
    const Vector horizontal{v.x, 0.0f, v.z, 1.0f};
    StartDownMove(kDownJumpUp, horizontal);
    classAgent.ChangeAction(&HeavyArmor::DownHighJump);
    SendMoveEvent(kDownHighJumpEvent, &horizontal);
    return true;
}

bool HeavyArmor::RequestDownDash() {
    dashReady = false;
    Vector v = ragdoll.GetMeanVelocity();
    const Vector horizontal{v.x, 0.0f, v.z, 1.0f};
    // Unlike the down jump, the dash also keeps the vertical speed of the throw. StartDownMove has
    // to come before the action change, because DownDash's enter phase adds its own speed to the
    // smoothed velocity set here.
    StartDownMove(v.y, horizontal);
    classAgent.ChangeAction(&HeavyArmor::DownDash);
    SendMoveEvent(kDownDashEvent, &horizontal);
    return true;
}

bool HeavyArmor::IsActionInterruptible(int32_t actionIndex) {
    using Method = StateMachineTable::Agent<HeavyArmor>::Method;
    for (Method method : {&HeavyArmor::BoosterDash, &HeavyArmor::HighJumpStart, &HeavyArmor::DownDash,
                          &HeavyArmor::DownHighJump}) {
        const uint8_t index = classAgent.IndexOfFunction(method);
        // The kNoAction test keeps a method missing from the table from matching an index of the
        // same value. HighJump is not in the list, so SoldierBase decides for it.
        if (index != StateMachineTable::kNoAction && actionIndex == index) return false;
    }
    return SoldierBase::IsActionInterruptible(actionIndex);
}

bool HeavyArmor::IsBoosterAction() const {
    return classAgent.IsRunning(&HeavyArmor::BoosterDash) || classAgent.IsRunning(&HeavyArmor::HighJumpStart) ||
           classAgent.IsRunning(&HeavyArmor::HighJump) || classAgent.IsRunning(&HeavyArmor::DownDash) ||
           classAgent.IsRunning(&HeavyArmor::DownHighJump);
}

// ---- Helpers ----

Vector HeavyArmor::ToWorld(const Vector& local) const {
    // Rotation about the vertical by the aim yaw; y and w pass through. At a quarter turn, local
    // forward (0, 0, 1) becomes world (1, 0, 0).
    const float a = smoothedAim.y, c = std::cos(a), s = std::sin(a);
    return {local.x * c + local.z * s, local.y, -local.x * s + local.z * c, local.w};
}

void HeavyArmor::StartDownMove(float vertical, const Vector& horizontal) {
    // The vertical part goes to the walk velocity and the horizontal part to the movement
    // velocities. All of them get the same horizontal values, so smoothing does not pull the
    // soldier back toward an older speed.
    SetWalkVelocity({0.0f, vertical, 0.0f, 1.0f});
    LeaveGround();
    walk.moveVelocity = {horizontal.x, 0.0f, horizontal.z, 1.0f};
    worldTargetVelocity = {horizontal.x, 0.0f, horizontal.z, worldTargetVelocity.w};
    smoothedVelocity = {horizontal.x, 0.0f, horizontal.z, smoothedVelocity.w};
}

int32_t HeavyArmor::ClipOfDirection(int32_t direction, Clip forward) const {
    // f, b, l, r follow each other in the clip table for the dashes.
    const int32_t offset = direction >= 1 && direction <= 4 ? direction - 1 : 0;
    return clips[forward + offset];
}

void HeavyArmor::PlayClip(int32_t index, bool restart) {
    // Covers both a clip that was not found and a model without a main layer.
    if (index < 0 || mainLayer < 0) return;
    model.Controller().PlayIndex(mainLayer, index, restart ? xgl::anm::CASController::kPlayRestart : 0);
}

void HeavyArmor::LightBoosters(float power, int32_t steps) {
    for (BoosterRecord& record : boosters) {
        // A record whose booster could not be made stays in the list with a null pointer.
        if (!record.booster) continue;
        record.booster->m_level = power;
        record.booster->m_pulse = 1.0f;
        record.booster->m_level_steps = steps;
    }
}

void HeavyArmor::OnBoosterEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // The animation event may name its own duration; without parameters, or without that key, the
    // default applies.
    int32_t steps = kBoosterEventSteps;
    if (parameters && parameters->IsAttached())
        if (const tpk::TpoValue* time = parameters->FindValue(kBoosterEventTime)) steps = time->GetInt(steps);
    LightBoosters(kBoosterEventPower, steps);
}

// ---- The booster actions ----

void HeavyArmor::BoosterDash(int32_t phase, void*, void*) {
    if (phase == 0) {
        // RequestDash already holds the lock, but a dash started by a received event gets here
        // without it, so it is taken in the enter phase too.
        if (!TakeActionLock(nullptr, 2)) {
            agent.ChangeAction(&HumanBase::Stand);
            return;
        }
        poseFlags = 0x38;
        Vector v = localTargetVelocity;
        // With no direction held, the dash goes straight ahead along local z.
        if (BoostLengthSquared(v) < kNearlyZero) v = {0.0f, 0.0f, 1.0f, 1.0f};
        v.w = 0.0f;
        tpk::mt::Vec3SetLength(v, kDashSpeed);
        v = ToWorld(v);
        // Target and smoothed velocity are set together so that the dash starts at full speed.
        worldTargetVelocity = {v.x, v.y, v.z, worldTargetVelocity.w};
        smoothedVelocity = {v.x, v.y, v.z, smoothedVelocity.w};
        float remainder = 0.0f;
        // The direction chooses one of four clips, and the angle left over turns the body, so that
        // four clips cover every heading.
        const int32_t direction = ClassifyDirection(localTargetVelocity, &remainder);
        PlayClip(ClipOfDirection(direction, kDashF), true);
        SetMainSpeed(1.0f);
        turn.yawOffsetTarget = remainder;
        turn.yawOffset = remainder;
        SendMoveEvent(kDashEvent, nullptr);
        // Spent on entering, so copies that dash through an event spend it as well. Update gives
        // it back once the soldier is on the ground.
        dashReady = false;
        contact.directionScale = kBoostContactForce;
    } else if (phase == 1) {
        // Past this time the dash goes on, but the lock drops to level 1 and the weapons-ready
        // message gets through again.
        if (stateRecord.time > kLockLowerTime) {
            boosterIdle = true;
            TakeActionLock(nullptr, 1);
        }
        worldTargetVelocity.x *= kDashDecay;
        worldTargetVelocity.y *= kDashDecay;
        worldTargetVelocity.z *= kDashDecay;
        smoothedVelocity = {worldTargetVelocity.x, worldTargetVelocity.y, worldTargetVelocity.z, smoothedVelocity.w};
        if (IsMainFinished()) agent.ChangeAction(&HumanBase::Stand);
    } else if (phase == 2) {
        // Repeats what the step phase may have done already, because the dash can end before
        // kLockLowerTime.
        boosterIdle = true;
        ReleaseActionLock(nullptr);
        contact.directionScale = kContactForce;
    }
}

void HeavyArmor::HighJumpStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0;
        if (model.Controller().IsInitialized() && mainLayer >= 0)
            PlayClip(model.Controller().GetAnimationIndex(mainLayer, kHighJumpStartAnimation, false), false);
        SetMainSpeed(1.0f);
        boosterIdle = false;
        // The whole jump vector is sent, so copies leap along the sender's direction rather than
        // working out their own.
        SendMoveEvent(kHighJumpEvent, &jumpVector);
    } else if (phase == 1) {
        turn.yawOffsetTarget = 0.0f;
        // Take-off waits for the wind-up clip to end; until then the soldier has not left the
        // ground through this action.
        if (IsMainFinished()) {
            jumpReady = false;
            LightBoosters(1.0f, kTakeOffSteps);
            classAgent.ChangeAction(&HeavyArmor::HighJump);
        }
    } else if (phase == 2) {
        boosterIdle = true;
    }
}

void HeavyArmor::HighJump(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0;
        // The stored vector becomes the walk velocity, and LeaveGround then puts the soldier in
        // the air.
        SetWalkVelocity(jumpVector);
        LeaveGround();
        SetMainSpeed(1.0f);
        boosterIdle = false;
        contact.directionScale = kBoostContactForce;
    } else if (phase == 1) {
        // Update sets jumpReady whenever airborneSteps is 0, so it is cleared again on each step
        // of the rise.
        jumpReady = false;
        SetMainSpeed(1.0f);
        // The clip is chosen anew on each step from the present movement, so the pose follows
        // steering in the air. Restart is false here, since a restart per step would hold the clip
        // at its beginning.
        if (BoostLengthSquared(localTargetVelocity) < kStandingSquared) {
            PlayClip(clips[kHighJumpUp], false);
            turn.yawOffsetTarget = 0.0f;
        } else {
            float remainder = 0.0f;
            const int32_t direction = ClassifyVelocityDirection(&remainder);
            turn.yawOffsetTarget = remainder;
            // Indexed by direction: entry 0 repeats forward and also serves values outside 1 to 4.
            static constexpr Clip kByDirection[] = {kHighJumpUpF, kHighJumpUpF, kHighJumpUpB, kHighJumpUpL,
                                                    kHighJumpUpR};
            PlayClip(clips[kByDirection[direction >= 1 && direction <= 4 ? direction : 0]], false);
        }
        // Once the vertical velocity turns negative the top of the jump has passed, and Fall takes
        // over.
        if (walk.verticalVelocity.y < 0.0f) agent.ChangeAction(&HumanBase::Fall);
    } else if (phase == 2) {
        boosterIdle = true;
        contact.directionScale = kContactForce;
    }
}

void HeavyArmor::DownDash(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0x3D;
        boosterIdle = false;
        Vector v = localTargetVelocity;
        if (BoostLengthSquared(v) < kNearlyZero) v = {0.0f, 0.0f, 1.0f, 1.0f};
        v.w = 0.0f;
        tpk::mt::Vec3SetLength(v, kDownDashSpeed);
        v = ToWorld(v);
        // The dash is added to the speed of the throw, not put in its place: dashing along the
        // throw gives the sum of both speeds, and dashing against it first has to cancel the
        // throw.
        smoothedVelocity = {smoothedVelocity.x + v.x, smoothedVelocity.y + v.y, smoothedVelocity.z + v.z,
                            smoothedVelocity.w};
        worldTargetVelocity = {smoothedVelocity.x, smoothedVelocity.y, smoothedVelocity.z, worldTargetVelocity.w};
        float remainder = 0.0f;
        const int32_t direction = ClassifyDirection(localTargetVelocity, &remainder);
        PlayClip(ClipOfDirection(direction, kDownDashF), true);
        SetMainSpeed(1.0f);
        ResetModelForDownMove();
        // The camera follow starts from 0 and EaseCameraFollow works on it during the steps; the
        // leave phase reads the normal setting back.
        cameraFollowRate = 0.0f;
        contact.directionScale = kBoostContactForce;
        turn.yawOffsetTarget = remainder;
        turn.yawOffset = remainder;
    } else if (phase == 1) {
        worldTargetVelocity.x *= kDashDecay;
        worldTargetVelocity.y *= kDashDecay;
        worldTargetVelocity.z *= kDashDecay;
        smoothedVelocity = {worldTargetVelocity.x, worldTargetVelocity.y, worldTargetVelocity.z, smoothedVelocity.w};
        if (IsMainFinished()) agent.ChangeAction(&HumanBase::Stand);
        EaseCameraFollow();
    } else if (phase == 2) {
        ReadCameraSetting();
        boosterIdle = true;
        contact.directionScale = kContactForce;
    }
}

void HeavyArmor::DownHighJump(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0x29;
        boosterIdle = false;
        turn.yawOffsetTarget = 0.0f;
        turn.yawOffset = 0.0f;
        PlayClip(clips[kDownHighJump], false);
        SetMainSpeed(1.0f);
        ResetModelForDownMove();
        // RequestDownHighJump does not take the lock, so it happens here. The velocities, by
        // contrast, were already set by StartDownMove.
        TakeActionLock(nullptr, 2);
        cameraFollowRate = 0.1f;
        contact.directionScale = kBoostContactForce;
    } else if (phase == 1) {
        if (stateRecord.time > kLockLowerTime) ReleaseActionLock(nullptr);
        // The clip ends while the soldier may still be in the air, so the next action is Fall, not
        // Stand.
        if (IsMainFinished()) agent.ChangeAction(&HumanBase::Fall);
        EaseCameraFollow();
    } else if (phase == 2) {
        contact.directionScale = kContactForce;
        boosterIdle = true;
        ReadCameraSetting();
    }
}

// ---- Update and the recovery from a throw ----

void HeavyArmor::Update(const xgs::game::UpdateContext& context) {
    SoldierBase::Update(context);
    contact.hits.SendDamage(nullptr, nullptr);
    // Both moves are refilled while airborneSteps is 0, which limits a soldier in the air to what
    // it had left.
    if (airborneSteps == 0) {
        jumpReady = true;
        dashReady = true;
    }
    if (jumpCoolDown != 0) --jumpCoolDown;
    // The boosters read these matrices through the pointers they were given, so they are refreshed
    // after the base update has run.
    for (BoosterRecord& record : boosters) record.locator.GetWorldMatrix(record.world);
    // The timer is not stopped at zero. Below it, the value counts the steps since the last floor
    // contact or failed press, which OnRagdollContacts compares with kQuietSteps.
    if (recoveryAllowed && recoveryPending) --recoveryTimer;
}

void HeavyArmor::Ragdoll(int32_t phase, void* a, void* b) {
    if (phase == 0) {
        // Each throw starts with recovery shut, whatever the previous one left behind.
        recoveryAllowed = false;
        CancelWeaponActions();
    } else if (phase == 1) {
        // The equality holds on one run per throw. Contacts may already have opened a window
        // before it, so pending and timer are reset here and the first floor contact from now on
        // opens a fresh one.
        if (stateRecord.steps + 1 == kRecoveryStep) {  // steps counts the runs before this one
            recoveryAllowed = true;
            recoveryPending = false;
            recoveryTimer = -1;
        }
    } else if (phase == 2) {
        recoveryAllowed = false;
    }
    HumanBase::Ragdoll(phase, a, b);
}

void HeavyArmor::OnRagdollContacts(const std::vector<RagdollController::Contact>& contacts) {
    for (const RagdollController::Contact& c : contacts) {
        // Only contacts whose normal points upward enough count as floor; walls and ceilings
        // neither open the window nor delay it.
        if (!(c.normal.y > kFloorNormalY)) continue;
        // The first floor contact opens the window at once. A press made before it has already set
        // recoveryPending, and then the quiet time has to pass first.
        if (!recoveryPending) {
            recoveryPending = true;
            // Further floor contacts while the timer is 0 or more change nothing, so they do not
            // prolong an open window.
            recoveryTimer = kRecoveryWindow;
        } else if (recoveryTimer < -kQuietSteps) {
            recoveryTimer = kRecoveryWindow;
        } else if (recoveryTimer < 0) {
            // A contact before the quiet time is over starts the count again. From -1 it takes
            // kQuietSteps updates without floor contact to get below -kQuietSteps, so a body that
            // keeps touching the floor does not get a new window.
            recoveryTimer = -1;
        }
    }
}

// ---- Network ----

void HeavyArmor::SendMoveEvent(int32_t code, const Vector* vector) {
    // Copies run the same actions, so this return keeps them from sending the move back.
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    bool ok = stream.WriteInt(code);
    // The layout is the code, the local velocity for the two dashes, the position state, then the
    // vector if there is one. ReceiveEvent reads in exactly this order, so both must change
    // together.
    if (code == kDashEvent || code == kDownDashEvent) ok = ok && stream.WriteVector3Half(localTargetVelocity);
    ok = ok && WriteSyncState(stream, kSyncPosition);
    if (vector) ok = ok && stream.WriteVector3Half(*vector);
    if (!ok) {
        tpk::DebugPrint("HeavyArmor::SendMoveEvent( not written )\n");
        return;
    }
    SendEvent(stream, false);
}

uint8_t HeavyArmor::ReceivedActionIndex(StateMachineTable::Agent<HeavyArmor>::Method method, bool downMove) {
    const uint8_t index = classAgent.IndexOfFunction(method);
    if (index == StateMachineTable::kNoAction || IsDead()) return StateMachineTable::kNoAction;
    // A ragdoll may be left through a down move, but not through an ordinary dash or jump.
    const bool fromRagdoll = downMove && agent.IsRunning(&HumanBase::Ragdoll);
    // A running BoosterDash refuses interruption by itself; the exemption lets the next event
    // replace it on a copy.
    if (!fromRagdoll && !classAgent.IsRunning(&HeavyArmor::BoosterDash) &&
        !IsActionInterruptible(agent.GetCurrentActionIndex()))
        return StateMachineTable::kNoAction;
    return index;
}

void HeavyArmor::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    // The range test relies on the four booster codes being consecutive, from kDashEvent to
    // kDownHighJumpEvent. Anything else goes to the base class with the stream rewound to the
    // code.
    if (stream.IsFailed() || code < kDashEvent || code > kDownHighJumpEvent) {
        stream.Seek(start);
        SoldierBase::ReceiveEvent(stream);
        return;
    }
    // Starts as the present value, so the assignment further down leaves x, y and z unchanged for
    // the two jump events, which carry no velocity.
    Vector velocity = localTargetVelocity;
    if ((code == kDashEvent || code == kDownDashEvent) && (!stream.ReadVector3(velocity) || !BoostFinite(velocity))) {
        tpk::DebugPrint("HeavyArmor::ReceiveEvent( broken booster event )\n");
        return;
    }
    if (!ReadSyncState(stream, kSyncPosition)) return;
    Vector vector{0.0f, 0.0f, 0.0f, 1.0f};
    if (code != kDashEvent && (!stream.ReadVector3(vector) || !BoostFinite(vector))) {
        tpk::DebugPrint("HeavyArmor::ReceiveEvent( broken booster event )\n");
        return;
    }
    // Set before the switch because the enter phases of both dashes take their direction from it.
    localTargetVelocity = {velocity.x, velocity.y, velocity.z, localTargetVelocity.w};

    switch (code) {
        case kDashEvent: {
            const uint8_t index = ReceivedActionIndex(&HeavyArmor::BoosterDash, false);
            if (index != StateMachineTable::kNoAction) classAgent.ChangeAction(index);
            break;
        }
        case kHighJumpEvent: {
            // Stored before the action starts, since HighJump later takes its launch velocity from
            // jumpVector.
            jumpVector = {vector.x, vector.y, vector.z, 1.0f};
            jumpCoolDown = kJumpCoolDown;
            const uint8_t index = ReceivedActionIndex(&HeavyArmor::HighJumpStart, false);
            if (index != StateMachineTable::kNoAction) classAgent.ChangeAction(index);
            break;
        }
        default: {
            const bool dash = code == kDownDashEvent;
            const uint8_t index = ReceivedActionIndex(dash ? &HeavyArmor::DownDash : &HeavyArmor::DownHighJump, true);
            // Leaves before the ready flags and the movement velocities change, so a refused down
            // move does not disturb the action that is running.
            if (index == StateMachineTable::kNoAction) break;
            if (dash) dashReady = false;
            else jumpReady = false;
            StartDownMove(vector.y, {vector.x, 0.0f, vector.z, 1.0f});
            worldTargetVelocity = {vector.x, vector.y, vector.z, worldTargetVelocity.w};
            smoothedVelocity = {vector.x, vector.y, vector.z, smoothedVelocity.w};
            classAgent.ChangeAction(index);
            break;
        }
    }
}
