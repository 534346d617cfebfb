/*
 * Flies a winged soldier on top of SoldierBase. The flight actions, driven by the jump button, the
 * AI or a received event, call StartThrust and StopThrust, which set the flags in wing and the
 * thrust counter. EnergyStep turns that counter into energy spent from reserve, and an overdrawn
 * reserve raises reserveEmergency, which blocks thrust until the reserve is full again.
 * UpdateWingUnit then shows the same flags through the wing node, jets, streamers, hair, rumble
 * and sound. Online, the owner sends its thrust and emergency bits, and a remote copy rebuilds its
 * energy and jump input from them.
 */
#include "game/soldiers/PaleWing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/Booster.h"
#include "game/effects/PaleWingEffects.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// Looks at x, y and z only, so a NaN in w passes. It guards velocities that come from physics or
// from the network before they reach the motion state.
bool WingFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Takes a copy and returns a direction with w cleared. A zero vector comes back as zero instead of
// being divided by its length, so callers that need a real direction have to test for that.
Vector Normalised(Vector v) {
    v.w = 0.0f;
    if (tpk::mt::Vec3LengthSq(v) > 0.0f) tpk::mt::Vec3Normalize(v);
    return v;
}

// rand(n) and randf of the AI's seed, in the order the peers draw them.
int32_t AiRand(uint64_t& seed, int32_t n) { return tpk::mt::RandomInt(seed, 0, n); }
float AiRandf(uint64_t& seed) { return tpk::mt::RandomFloat(seed); }

// The fallback serves twice: for a null array or missing element, and as the default handed to
// GetFloat.
float ValueFloat(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* v = array ? array->GetElement(index) : nullptr;
    return v ? v->GetFloat(fallback) : fallback;
}

// A hair parameter set: segment length, colour (4), wave frequency, width
// at the root and the tip, inertia, damping, gravity, follow, impulse,
// impulse damping, movement factor, constraint passes.
PaleWingHair::HairParams ReadHairParams(const tpk::TpoValue* set) {
    // Starts from the defaults of HairParams, so a missing set or a short one keeps them for the
    // values it lacks. Colour is the exception: each missing channel becomes 1.
    PaleWingHair::HairParams p;
    if (!set) return p;
    p.m_segment_length = ValueFloat(set, 0, p.m_segment_length);
    p.m_color = {ValueFloat(set, 1, 1.0f), ValueFloat(set, 2, 1.0f), ValueFloat(set, 3, 1.0f), ValueFloat(set, 4, 1.0f)};
    p.m_wave_frequency = ValueFloat(set, 5, p.m_wave_frequency);
    p.m_width_start = ValueFloat(set, 6, p.m_width_start);
    p.m_width_end = ValueFloat(set, 7, p.m_width_end);
    p.m_inertia = ValueFloat(set, 8, p.m_inertia);
    p.m_damping = ValueFloat(set, 9, p.m_damping);
    p.m_gravity = ValueFloat(set, 10, p.m_gravity);
    p.m_follow = ValueFloat(set, 11, p.m_follow);
    p.m_impulse = ValueFloat(set, 12, p.m_impulse);
    p.m_impulse_damping = ValueFloat(set, 13, p.m_impulse_damping);
    p.m_movement_factor = ValueFloat(set, 14, p.m_movement_factor);
    // The pass count is an integer, so it can't go through ValueFloat; a missing element keeps the
    // default.
    const tpk::TpoValue* passes = set->GetElement(15);
    p.m_iterations = passes ? passes->GetInt(p.m_iterations) : p.m_iterations;
    return p;
}

}  // namespace

// Names are resolved to indexes once here and -1 stands for "not there". Later users such as
// SetVariable and PlayWingClip test for a negative index, so a model without the layer or
// variables still works, without those motions. mainLayer has to be set by the base constructor
// before this body runs.
PaleWing::PaleWing(xgs::game::SceneObject::InitParamBase& param) : SoldierBase(param) {
    xgl::anm::CASController& controller = model.Controller();
    const bool animated = controller.IsInitialized();
    wingLayer = animated ? controller.FindLayer(kWingLayer) : -1;
    recoveryAnimation =
        animated && mainLayer >= 0 ? controller.GetAnimationIndex(mainLayer, kRecoveryAnimation, false) : -1;
    flySpeedVariable = animated ? controller.FindVariable(kFlySpeedVariable) : -1;
    flyDirectionVariable = animated ? controller.FindVariable(kFlyDirectionVariable) : -1;
    flyPostureVariable = animated ? controller.FindVariable(kFlyPostureVariable) : -1;
    for (int32_t i = 0; i < 4; ++i)
        m_wingClips[i] = wingLayer >= 0 ? controller.GetAnimationIndex(wingLayer, kWingClips[i], false) : -1;
    // The base animation set brings "<prefix>_fly" through OnBaseAnimationSet.
    ApplyWeaponBaseAnimation();

    // Starts with the ground values; Update chooses between the ground and flight pairs again in
    // each step.
    flyingMode = false;
    moveSpeedFactor = groundMoveFactor;
    velocitySmoothing = groundSmoothing;

    // The pendulum starts one unit straight below the soldier. With previous equal to current
    // there is no movement stored between the two points.
    const Vector at = GetPosition();
    pendulum.anchor = at;
    pendulum.current = {at.x, at.y - 1.0f, at.z, 1.0f};
    pendulum.previous = pendulum.current;
    pendulum.push = {0.0f, kPendulumGravity, 0.0f, 0.0f};
    pendulum.length = kPendulumLength;
    pendulum.inertia = kPendulumDamping;

    // Needs wingLayer and m_wingClips filled in above, because it puts the wing into WingClose,
    // whose entry plays clip 0.
    InitWingUnit();
    thrustCounter = 0;
    jumpSpeed = kJumpSpeed;
    InitBoosters();
    const tpk::TpoDocument document = GetParameterDocument();
    InitCharge(document);
    InitStreamers(document);
    InitHair(document);

    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer()) {
        const std::pair<const char16_t*, audio::SePreset*> presets[] = {
            {kVernierSound, &vernierSound}, {kHeatSound, &heatSound}, {kAlertSound, &alertSound},
            {kRefilledSound, &refilledSound}};
        // A preset that isn't found is only logged. PlayAtSoldier tests for a cue before it plays,
        // so the soldier goes on without that sound.
        for (const auto& [name, preset] : presets)
            if (!sounds->GetSePreset(name, preset))
                tpk::DebugPrint(u"SoundController::GetSePreset( error name : %ls )\n", name);
    }
    vernierVolume = 1.0f;
    stepCounter = 0;

    // The flight actions join the table of stateRecord, which is where classAgent looks them up.
    // An action that is to be started through classAgent has to be in this list.
    classAgent.Bind(&stateRecord, this);
    stateRecord.table.AddMethods<PaleWing>(this, {&PaleWing::Jump, &PaleWing::Fall, &PaleWing::Ragdoll,
                                                  &PaleWing::RecoveryFlight, &PaleWing::Fly});
    // An AI wing soldier's synchronisation carries its height online.
    if (IsOnlineMode()) airborneSync = true;
}

PaleWing::~PaleWing() {
    vernierPlayback.Reset();
    heatPlayback.Reset();
    alertPlayback.Reset();
    refilledPlayback.Reset();
    // The effects ride on the soldier and end with it; only the pointers go.
    streamers.clear();
    hair.clear();
    // Both agents were bound to this soldier and to records inside it, so they are unbound before
    // those go away.
    wing.agent.Bind(nullptr, nullptr);
    classAgent.Bind(nullptr, nullptr);
}

// ---- Construction parts ----

void PaleWing::InitWingUnit() {
    // A raw pointer into the model's nodes: it holds only as long as the node storage stays where
    // it is.
    wing.centre = model.IsCreated() ? model.Nodes().FindNode(kBoosterCenterNode) : nullptr;
    // Without the node the wing is not steered; the rest of the unit works.
    if (!wing.centre) tpk::DebugPrint(u"PaleWing: model node %ls missing; the wing is not steered\n", kBoosterCenterNode);
    // A resting value. StartThrust replaces both directions when the wing becomes active.
    wing.direction = {0.0f, -1.0f, 0.0f, 0.0f};
    wing.smoothedDirection = wing.direction;
    wing.active = wing.thrusting = wing.ignition = false;
    wing.open = 0.0f;
    wing.agent.Bind(&wing.table, this);
    wing.table.table.AddMethods<PaleWing>(this, {&PaleWing::WingClose, &PaleWing::WingOpen,
                                                 &PaleWing::WingEmergencyOpen, &PaleWing::WingEmergencyClose});
    if (!model.GetMabEntry(&angleLimit, kAngleLimitLocator))
        tpk::DebugPrint(u"PaleWing: locator %ls missing; the wing turns without a limit\n", kAngleLimitLocator);
    // Comes after AddMethods, since the action has to be in the wing's own table before the agent
    // can change to it.
    wing.agent.ChangeAction(&PaleWing::WingClose);
}

// Each side is set up by itself, so a missing locator costs one jet and leaves the other. A record
// without a booster is skipped in UpdateWingUnit.
void PaleWing::InitBoosters() {
    for (int32_t i = 0; i < 2; ++i) {
        BoosterRecord& record = boosters[i];
        if (!model.GetMabEntry(&record.locator, kBoosterLocators[i]) || !record.locator.node) {
            tpk::DebugPrint(u"PaleWing: booster locator %ls not in the model; no jet there\n", kBoosterLocators[i]);
            continue;
        }
        // The matrix is filled before the jet is made, and the jet is given its address, not a
        // copy. The record therefore has to stay in place while the jet lives; UpdateWingUnit
        // moves the jet by writing into the same matrix.
        record.locator.GetWorldMatrix(record.world);
        record.booster = CreateBackJet(&record.world);
        if (!record.booster) tpk::DebugPrint("PaleWing: a booster was not made\n");
    }
}

// The document names the locator at which the charge sits. If the key, the locator or the system
// is missing, charge stays null and WingEmergencyOpen skips it.
void PaleWing::InitCharge(const tpk::TpoDocument& document) {
    const tpk::TpoValue* key = document.IsAttached() ? document.FindValue(kKeyBoosterCore) : nullptr;
    const char16_t* name = key ? key->GetString() : nullptr;
    if (!name || !model.GetMabEntry(&coreLocator, name)) {
        tpk::DebugPrint(u"PaleWing: %ls missing or not in the model; no charge core\n", kKeyBoosterCore);
        return;
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    PaleWingCharge::InitParam init;
    init.m_carrier = LockSelf();
    charge = CreatePaleWingCharge(*system, init);
}

void PaleWing::InitStreamers(const tpk::TpoDocument& document) {
    const tpk::TpoValue* setting = document.IsAttached() ? document.FindValue(kKeyStreamerSetting) : nullptr;
    if (!setting) {
        tpk::DebugPrint(u"PaleWing: %ls missing; no streamers\n", kKeyStreamerSetting);
        return;
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    // A negative count becomes 0 here; cast to size_t for reserve it would turn into a huge
    // number.
    const int32_t count = std::max(setting->GetArrayCount(), 0);
    streamers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = setting->GetElement(i);
        const char16_t* name = element ? element->GetString() : nullptr;
        // The locator and its embedded block of streamer values.
        tpm::ModelLocatorItem item;
        // Searches item group 0 by name and stops at the first match. A null name never enters the
        // loop, so found stays false and the element is skipped below.
        bool found = false;
        for (int32_t g = 0; name && !found && g < model.GetMabItemCount(0); ++g)
            found = model.GetMabItem(&item, 0, g) && item.name && std::u16string_view(item.name) == name;
        if (!found || !item.locator.node) {
            tpk::DebugPrint(u"PaleWing: streamer locator %ls not in the model\n", name ? name : u"(none)");
            continue;
        }
        tpk::TpoDocument block;
        // Attach names a bad block itself ("invalid TPO data : %X"): no streamer then.
        if (!item.parameters || !block.Attach(item.parameters, item.parametersSize)) {
            tpk::DebugPrint(u"PaleWing: streamer %ls has no value block\n", name);
            continue;
        }
        const tpk::TpoValue* width = block.FindValue(kStreamerWidth);
        const tpk::TpoValue* border = block.FindValue(kStreamerBorder);
        const tpk::TpoValue* fade = block.FindValue(kStreamerFade);
        // Width, border and fade must all be in the block; the fallbacks passed to GetFloat
        // further down don't stand in for a missing key.
        if (!width || !border || !fade) {
            tpk::DebugPrint(u"PaleWing: streamer %ls lacks width, border or fade\n", name);
            continue;
        }
        StreamerRecord record;
        record.locator = item.locator;
        PaleWingStreamer::InitParam init;
        init.m_carrier = LockSelf();
        init.m_width = width->GetFloat(1.0f);
        init.m_border = border->GetFloat(0.0f);
        init.m_fade = fade->GetFloat(1.0f);
        if (system) record.streamer = CreatePaleWingStreamer(*system, init);
        // Only records with a streamer are kept, which is why UpdateWingUnit calls AddPoint
        // without a null test. With no system nothing is added.
        if (record.streamer) streamers.push_back(record);
    }
}

void PaleWing::InitHair(const tpk::TpoDocument& document) {
    const tpk::TpoValue* setting = document.IsAttached() ? document.FindValue(kKeyHairSetting) : nullptr;
    if (!setting) {
        tpk::DebugPrint(u"PaleWing: %ls missing; no hair\n", kKeyHairSetting);
        return;
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    const int32_t count = std::max(setting->GetArrayCount(), 0);
    hair.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Each element is a pair: the locator's name, and the key under which the same document
        // holds the parameters.
        const tpk::TpoValue* element = setting->GetElement(i);
        const tpk::TpoValue* nodeName = element ? element->GetElement(0) : nullptr;
        const tpk::TpoValue* paramsKey = element ? element->GetElement(1) : nullptr;
        const char16_t* name = nodeName ? nodeName->GetString() : nullptr;
        const char16_t* key = paramsKey ? paramsKey->GetString() : nullptr;
        HairRecord record;
        if (!name || !model.GetMabEntry(&record.locator, name) || !record.locator.node) {
            tpk::DebugPrint(u"PaleWing: hair locator %ls not in the model\n", name ? name : u"(none)");
            continue;
        }
        // The named node: [point count, first parameter set, second set].
        const tpk::TpoValue* params = key ? document.FindValue(key) : nullptr;
        // Tested before the three elements are read, so a short array skips this strand and the
        // loop goes on with the next.
        if (!params || params->GetArrayCount() < 3) {
            tpk::DebugPrint(u"PaleWing: hair parameters %ls missing or short\n", key ? key : u"(none)");
            continue;
        }
        PaleWingHair::InitParam init;
        init.m_carrier = LockSelf();
        // A missing or negative count becomes 0 before the cast to unsigned.
        const int32_t points = params->GetElement(0) ? params->GetElement(0)->GetInt(0) : 0;
        init.m_point_count = static_cast<uint32_t>(std::max(points, 0));
        // Both sets are handed over at creation; UpdateWingUnit switches to the second while the
        // wing is active.
        init.m_first = ReadHairParams(params->GetElement(1));
        init.m_second = ReadHairParams(params->GetElement(2));
        if (system) record.hair = CreatePaleWingHair(*system, init);
        // As with the streamers, a record without its effect is dropped, so the update can use
        // record.hair directly.
        if (record.hair) hair.push_back(record);
    }
}

// ---- Slots ----

void PaleWing::OnBaseAnimationSet(const char16_t* prefix) {
    // Without a prefix, controller or main layer the old index is cleared to -1, so no clip of an
    // earlier set stays behind. Fly passes flyAnimation to PlayMain in each step, so a set changed
    // in mid-air is picked up there.
    xgl::anm::CASController& controller = model.Controller();
    if (!prefix || !controller.IsInitialized() || mainLayer < 0) {
        flyAnimation = -1;
        return;
    }
    const std::u16string name = std::u16string(prefix) + u"_fly";
    flyAnimation = controller.GetAnimationIndex(mainLayer, name.c_str(), false);
}

// Takes up to amount and returns what was really taken. With a reserve of 10, asking for 4 returns
// 4 and leaves 6; asking for 10 returns 10 and leaves 0 with no emergency; asking for 12 returns
// 10, leaves 0 and raises the emergency. From then on it returns 0 until EnergyStep ends the
// emergency.
float PaleWing::TakeReserve(float amount) {
    if (reserveEmergency != 0) return 0.0f;
    float taken = amount;
    if (amount >= reserve) {
        taken = reserve;
        reserve = 0.0f;
    } else {
        reserve = std::min(reserve - amount, reserveMax);
    }
    if (taken < amount) reserveEmergency = 1;
    return taken;
}

// A recovery flight can't be broken off; other actions are left to the base. The kNoAction test
// keeps an unregistered action from matching an index by accident. ReceiveEvent asks this before
// it starts a recovery.
bool PaleWing::IsActionInterruptible(int32_t actionIndex) {
    const uint8_t recovery = classAgent.IndexOfFunction(&PaleWing::RecoveryFlight);
    if (recovery != StateMachineTable::kNoAction && actionIndex == recovery) return false;
    return SoldierBase::IsActionInterruptible(actionIndex);
}

// Both draws advance seed2, so their order has to stay: swapped, the same seed would give a
// different margin and timer.
bool PaleWing::OnAiActivate() {
    aiHeightMargin = AiRandf(seed2) * 15.0f;
    aiRerollTimer = AiRand(seed2, 900);
    aiFlyTimer = 0;
    return SoldierBase::OnAiActivate();
}

// ---- Flight actions ----

void PaleWing::Jump(int32_t phase, void* a, void* b) {
    // Phase 0 enters an action, 1 is its step and 2 leaves it. The test uses the held button,
    // which ApplyRemoteInput also sets on a copy, so copies take off the same way. The return
    // keeps the base from running a jump step after the change.
    if (phase == 1 && input.buttons[HumanInput::kJumpHeld]) {
        classAgent.ChangeAction(&PaleWing::Fly);
        return;
    }
    SoldierBase::Jump(phase, a, b);
}

void PaleWing::Fall(int32_t phase, void* a, void* b) {
    // The same hand-over as in Jump: holding the button during a fall goes back to flight.
    if (phase == 1 && input.buttons[HumanInput::kJumpHeld]) {
        classAgent.ChangeAction(&PaleWing::Fly);
        return;
    }
    SoldierBase::Fall(phase, a, b);
}

// Clears the flight mode itself because not each way into the water passes through Fly's exit:
// RecoveryFlight sets flyingMode through StartThrust and doesn't clear it when it ends.
void PaleWing::Swim(int32_t phase, void* a, void* b) {
    if (phase == 0) {
        StopThrust();
        flyingMode = false;
    }
    SoldierBase::Swim(phase, a, b);
}

void PaleWing::Fly(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Also drops the pose flags that RecoveryFlight sets before it changes to Fly.
        poseFlags = 0;
        PlayMain(flyAnimation);
        SetMainSpeed(1.0f);
        turn.yawOffsetTarget = 0.0f;
    } else if (phase == 1) {
        PlayMain(flyAnimation);
        // Releasing the button clears only thrusting. The wing stays active, so it remains open
        // with the jets at idle power, and pressing again counts as renewed thrust instead of a
        // new ignition.
        if (input.buttons[HumanInput::kJumpHeld]) StartThrust();
        else wing.thrusting = false;
        // Land is an action of HumanBase and is started through the base's agent, not through
        // classAgent.
        if (airborneSteps == 0) agent.ChangeAction(&HumanBase::Land);
    } else if (phase == 2) {
        flyingMode = false;
        StopThrust();
    }
}

// Splits one velocity over the walk state: y goes to the vertical part, x and z to moveVelocity.
// Target and smoothed velocity get the same value, so the smoothing has no gap to close and
// doesn't pull the soldier back to its old speed. Both the owner and a receiving copy start the
// recovery through here.
void PaleWing::StartRecoveryMotion(const Vector& v) {
    SetWalkVelocity({0.0f, v.y, 0.0f, 1.0f});
    LeaveGround();
    walk.moveVelocity = {v.x, 0.0f, v.z, 1.0f};
    worldTargetVelocity = {v.x, v.y, v.z, worldTargetVelocity.w};
    smoothedVelocity = {v.x, v.y, v.z, smoothedVelocity.w};
}

// The recovery conditions are tested from left to right with TakeReserve last, so energy is spent
// only once the others hold. As reserve must be greater than the cost, this payment can't raise an
// emergency itself; during one, TakeReserve returns 0 and the recovery is refused.
void PaleWing::Ragdoll(int32_t phase, void* a, void* b) {
    if (phase == 0) {
        StopThrust();
        flyingMode = false;
    } else if (phase == 1 && stateRecord.steps + 1 > kRecoveryAfterSteps &&  // steps counts the runs before this one
               input.buttons[HumanInput::kJumpPressed] && reserve > kRecoveryCost && !IsDead() &&
               TakeReserve(kRecoveryCost) != 0.0f) {
        // A copy waits for the owner's event 17 and skips this ragdoll step.
        if (IsRemoteCopy()) return;
        // Read before the change of action, while the ragdoll is still the running state. A value
        // that isn't finite becomes zero, since it would otherwise enter the walk state and be
        // sent to the peers.
        Vector v = ragdoll.GetMeanVelocity();
        if (!WingFinite(v)) v = {0.0f, 0.0f, 0.0f, 1.0f};
        StartRecoveryMotion(v);
        classAgent.ChangeAction(&PaleWing::RecoveryFlight);
        if (IsOnlineMode()) {
            tpk::SerialStream stream;
            if (stream.WriteInt(kRecoveryEvent) && stream.WriteVector3Half(v)) SendEvent(stream, false);
        }
        // Skips the base step, which would go on with a ragdoll that has just been left.
        return;
    }
    SoldierBase::Ragdoll(phase, a, b);
}

// Rights the soldier out of a ragdoll, lifts it for a fixed number of steps and hands over to Fly.
// IsActionInterruptible protects it meanwhile.
void PaleWing::RecoveryFlight(int32_t phase, void*, void*) {
    if (phase == 0) {
        poseFlags = 0x25;
        StartThrust();
        PlayMain(recoveryAnimation);
        turn.yawOffsetTarget = 0.0f;
        turn.yawOffset = 0.0f;
        SetMainSpeed(1.0f);
        ResetModelForDownMove();
        // Upright again: the body keeps its place and takes the facing's yaw.
        if (pal::physics::RigidBody* body = walk.body.GetRigidBody()) {
            // A turn about the y axis by the aim's yaw, built from the half angle: a yaw of 90
            // degrees gives y = 0.707 and w = 0.707. Pitch and roll of the ragdoll are dropped.
            tpk::mt::Quaternion q{0.0f, std::sin(smoothedAim.y * 0.5f), 0.0f, std::cos(smoothedAim.y * 0.5f)};
            body->SetRotation(xgs::havok::ToPhysics(q));
        }
        // The camera starts without any follow; phase 1 eases it back in and the exit reads the
        // normal setting again.
        cameraFollowRate = 0.0f;
    } else if (phase == 1) {
        EaseCameraFollow();
        // Only y changes. Taken alone, with a decay between 0 and 1, this formula draws the speed
        // towards kRecoveryLift / (1 - kRecoveryDecay), whatever speed the ragdoll had.
        SetWalkVelocity({walk.verticalVelocity.x, walk.verticalVelocity.y * kRecoveryDecay + kRecoveryLift,
                         walk.verticalVelocity.z, 1.0f});
        // steps counts the earlier runs, so with a limit of N the change comes in run N + 1. Fly's
        // entry gives no push, so StartThrust is called here for this step.
        if (stateRecord.steps + 1 > kRecoveryThrustAfter) {
            StartThrust();
            classAgent.ChangeAction(&PaleWing::Fly);
        }
    } else if (phase == 2) {
        ReadCameraSetting();
    }
}

// Called for each step of thrust. It adds lift at once but only books the energy: thrustCounter
// says for how many steps EnergyStep charges. A first ignition books kIgnitionSteps, a renewed
// press at least kRenewedThrustSteps, and a held button at least one, so holding costs one charge
// per step. Booked steps are charged even if the button is released early.
void PaleWing::StartThrust() {
    if (reserveEmergency != 0) {
        StopThrust();
        return;
    }
    flyingMode = true;
    // The old flags are read before they are set below; they decide the booking, the sound and the
    // ignition.
    const bool wasActive = wing.active;
    const bool wasThrusting = wing.thrusting;
    if (!wasActive) {
        Vector up{0.0f, 1.0f, 0.0f, 0.0f};
        // The wing starts from where its node points now, so it doesn't jump when steering begins.
        // Without a node it starts from the world's up.
        if (wing.centre) up = Normalised(wing.centre->world.GetRow(1));
        wing.direction = up;
        wing.smoothedDirection = up;
        thrustCounter = kIgnitionSteps;
    } else {
        if (!wasThrusting && thrustCounter < kRenewedThrustSteps) thrustCounter = kRenewedThrustSteps;
        if (thrustCounter <= 0) thrustCounter = 1;
    }
    const float y = walk.verticalVelocity.y * kThrustDecay + kThrustLift;
    walk.verticalVelocity.y = y;
    // Marks a jump only when the body is unsupported and really rising; a thrust that merely slows
    // a fall leaves the flag alone.
    if (walk.surface.supportedState != pal::physics::kSupported && y > 0.0f) walk.jumping = 1;
    // Only a fresh start of thrust plays the sound; otherwise holding the button would restart it
    // in each step.
    if (!wasThrusting) {
        PlayAtSoldier(vernierSound, vernierPlayback);
        vernierVolume = 1.0f;
    }
    wing.active = true;
    wing.thrusting = true;
    // True for the call that opens the wing; the next call made while it is active clears it.
    wing.ignition = !wasActive;
}

// May be called repeatedly, as an empty playback handle is ignored. It leaves thrustCounter and
// flyingMode alone: steps already booked are still charged, and callers that end the flight clear
// the mode themselves.
void PaleWing::StopThrust() {
    wing.active = false;
    wing.thrusting = false;
    wing.ignition = false;
    FadeAndRelease(vernierPlayback);
}

// ---- The AI's flight ----

void PaleWing::AiFlightStep(bool attacking) {
    // In an emergency the AI neither presses jump nor runs its flight timers.
    if (reserveEmergency != 0) return;
    Vector p = GetPosition();
    // A copy measures from the position it is being synchronised to, not from where it currently
    // stands.
    if (IsRemoteCopy() && syncControl.enabled && !syncControl.stopped) p = syncControl.target;
    const Vector goal = tpk::mt::Vec3Add(ai.anchor, ai.offset);
    // Climbs only when far from the goal and below it plus the margin: with the goal at height 10
    // and a margin of 5, the timer is set again while the soldier is below 15.
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(goal, p)) > kAiGoalDistanceSquared && p.y < goal.y + aiHeightMargin)
        aiFlyTimer = kAiFlySteps;
    // The value before the decrement decides, so a timer of 1 still presses jump once. It counts
    // on below zero until the next assignment replaces it.
    if (aiFlyTimer-- > 0) {
        input.buttons[HumanInput::kJumpPressed] = 1;
        input.buttons[HumanInput::kJumpHeld] = 1;
    }
    if (aiRerollTimer-- <= 0) {
        // The timer is drawn before the margin, and the event is sent after both draws. The seed
        // it carries is thus the one the next draw starts from.
        aiRerollTimer = 300 + AiRand(seed2, 300);
        aiHeightMargin = 1.0f + AiRandf(seed2) * 9.0f;
        SendAiFlightEvent();
    }
    // Follows the event on purpose of order: the drawn margin is what was sent, while the fixed
    // route margin applies to the height test of the next step.
    if (GetRouteExplorer()) aiHeightMargin = kAiRouteMargin;
    if (!attacking) return;
    const LockedGameObject target = LockGameObject(ai.target);
    if (!target.object) return;
    const auto& refs = target.object->GetAttackTargets();
    const Vector aim = !refs.Empty() && refs[0] ? refs[0]->position : target.object->GetPosition();
    // Distance to the goal is measured on the ground plane, so hovering high above it still counts
    // as being there. Within 1 unit of it and 100 of the target, wanderTimer loses 5 in the step.
    const float dx = p.x - goal.x, dz = p.z - goal.z;
    if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(aim, p)) < 100.0f && std::sqrt(dx * dx + dz * dz) < 1.0f)
        ai.wanderTimer -= 5;
}

void PaleWing::AiWait(int32_t phase, void* a, void* b) {
    // Waiting normally stays on the ground; only with a route explorer does the soldier fly to its
    // goal here.
    if (phase == 1 && GetRouteExplorer()) AiFlightStep(false);
    SoldierBase::AiWait(phase, a, b);
}

void PaleWing::AiFollow(int32_t phase, void* a, void* b) {
    if (phase == 1) AiFlightStep(false);
    SoldierBase::AiFollow(phase, a, b);
}

void PaleWing::AiAttack(int32_t phase, void* a, void* b) {
    if (phase == 1) AiFlightStep(true);
    SoldierBase::AiAttack(phase, a, b);
}

// ---- Update ----

Vector PaleWing::BodyVelocity() const {
    // Gives zero when there is no body or its velocity isn't finite, so one bad physics value
    // can't stay in the pendulum or the animation variables.
    Vector v{0.0f, 0.0f, 0.0f, 0.0f};
    if (const pal::physics::RigidBody* body = walk.body.GetRigidBody())
        v = xgs::havok::FromPhysics(body->GetLinearVelocity());
    return WingFinite(v) ? v : Vector{0.0f, 0.0f, 0.0f, 0.0f};
}

// Shifting previous along the motion makes the difference from previous to current point
// backwards, so the hanging point trails the soldier. PostureVariables reads the lean from it.
void PaleWing::PendulumStep() {
    const Vector v = BodyVelocity();
    pendulum.previous.x += (v.x + postureVelocity.x) * kPendulumLag;
    pendulum.previous.y += (v.y + postureVelocity.y) * kPendulumLag;
    pendulum.previous.z += (v.z + postureVelocity.z) * kPendulumLag;
    pendulum.UpdateFrame();
    // The point hangs: never above the anchor's horizontal plane.
    if (pendulum.current.y > pendulum.anchor.y) {
        // A point above the plane is put on it at full pendulum length, keeping its heading: an
        // offset of (3, 2, 4) becomes (0.6, 0, 0.8) times kPendulumLength. A point straight above
        // has no heading and lands on the anchor.
        Vector o{pendulum.current.x - pendulum.anchor.x, 0.0f, pendulum.current.z - pendulum.anchor.z, 0.0f};
        if (tpk::mt::Vec3LengthSq(o) > 0.0f) tpk::mt::Vec3SetLength(o, kPendulumLength);
        pendulum.current = {pendulum.anchor.x + o.x, pendulum.anchor.y, pendulum.anchor.z + o.z, pendulum.current.w};
    }
}

// Settles the thrust booked by StartThrust, then refills. If TakeReserve overdraws here, the
// emergency branch already runs in the same step and cancels the remaining booked steps.
void PaleWing::EnergyStep() {
    if (thrustCounter > 0) {
        --thrustCounter;
        TakeReserve(kThrustCost);
    }
    if (reserveEmergency != 0) {
        // Tested before the refill, so the step that fills the reserve is still an emergency step
        // and the next one ends it. The clamp below stops at reserveMax exactly, which satisfies
        // this test.
        if (reserve >= reserveMax) reserveEmergency = 0;
        reserve += kEmergencyRefill;
        thrustCounter = 0;
    } else {
        reserve += kRefill;
    }
    // The upper bound is kept at 0 or more because std::clamp needs its low bound not to exceed
    // the high one.
    reserve = std::clamp(reserve, 0.0f, std::max(reserveMax, 0.0f));
}

void PaleWing::SetVariable(int32_t index, float value) {
    if (index < 0) return;
    if (xgl::anm::CASController::Variable* v = model.Controller().GetVariable(index)) v->floatValue = value;
}

void PaleWing::PostureVariables() {
    Vector d = tpk::mt::Vec3Sub(pendulum.current, pendulum.anchor);
    d = Normalised(d);
    // Angle from hanging straight down: 0 for a point below the anchor, a quarter turn for one
    // level with it. The clamp absorbs rounding past 1, for which acos would give NaN.
    const float tilt = std::acos(std::clamp(-d.y, -1.0f, 1.0f));
    float u = -d.x, w = -d.z;
    const float h = std::sqrt(u * u + w * w);
    if (h > 0.0f) {
        u /= h;
        w /= h;
    }
    // Turns the reversed horizontal offset into the facing's frame, so the result doesn't depend
    // on the soldier's yaw. At yaw 0, a point trailing towards -z gives 0, one towards +x gives
    // 0.25 and one towards -x gives 0.75.
    const float f = smoothedAim.y;
    const float p = u * std::cos(f) - w * std::sin(f);
    const float q = u * std::sin(f) + w * std::cos(f);
    float azimuth = -std::atan2(p, q);
    if (azimuth < 0.0f) azimuth += kTwoPi;
    SetVariable(flyDirectionVariable, azimuth / kTwoPi);
    SetVariable(flySpeedVariable, std::min(tilt, kHalfPi) / kHalfPi);
    const float speed = tpk::mt::Vec3Length(smoothedVelocity);
    const float before = tpk::mt::Vec3Length(previousSmoothedVelocity);
    const Vector v = BodyVelocity();
    // 0.5 is steady flight. Gaining 0.02 of speed in a step adds 0.2 and climbing at 3 adds
    // another 0.2, so both together give 0.9; braking and sinking pull towards 0.
    SetVariable(flyPostureVariable, std::clamp((speed - before) * 10.0f + 0.5f + v.y / 15.0f, 0.0f, 1.0f));
    // Stored last, since the line above needs the value of the step before.
    previousSmoothedVelocity = smoothedVelocity;
}

// The order matters. Movement factors are chosen before the base update so that it uses those of
// the current mode. The wing unit follows it and shows the flags as they then stand, and the
// network state is compared last, after the step's other changes.
void PaleWing::Update(const xgs::game::UpdateContext& context) {
    moveSpeedFactor = flyingMode ? flightMoveFactor : groundMoveFactor;
    velocitySmoothing = flyingMode ? flightSmoothing : groundSmoothing;
    postureVelocity.x += (worldTargetVelocity.x - postureVelocity.x) * kPostureFollow;
    postureVelocity.y += (worldTargetVelocity.y - postureVelocity.y) * kPostureFollow;
    postureVelocity.z += (worldTargetVelocity.z - postureVelocity.z) * kPostureFollow;
    PendulumStep();
    EnergyStep();
    PostureVariables();
    SoldierBase::Update(context);
    UpdateWingUnit(context);
    AlertStep();
    MovePlaybacks();
    SendFlightState();
}

// An emergency has its own alert period, and it goes on until the reserve is full, even once it
// has risen past the low share. The warning for low energy plays at half volume.
void PaleWing::AlertStep() {
    ++stepCounter;
    if (reserveEmergency != 0) {
        if (stepCounter % kEmergencyAlertPeriod == 0) PlayAtSoldier(alertSound, alertPlayback);
    } else if (reserve <= reserveMax * kLowEnergyShare && stepCounter % kLowAlertPeriod == 0) {
        PlayAtSoldier(alertSound, alertPlayback);
        if (alertPlayback) alertPlayback->SetVolume(0.5f);
    }
}

// Sounds started at the soldier would stay where they began; this carries them along in each step.
void PaleWing::MovePlaybacks() {
    Vector at = GetPosition();
    at.w = 1.0f;
    for (xgl::anm::SoundPlaybackHandle* handle : {&vernierPlayback, &heatPlayback, &alertPlayback, &refilledPlayback})
        if (*handle) (*handle)->SetPosition(at);
}

// Without a cue or a sound player the handle is left as it was, so callers have to test it before
// use.
void PaleWing::PlayAtSoldier(const audio::SePreset& preset, xgl::anm::SoundPlaybackHandle& handle) {
    if (!preset.HasCue()) return;
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer())
        handle = sounds->Play3D(preset, GetPosition());
}

// The handle is let go while the sound fades. UpdateWingUnit then finds it empty and no longer
// sets a volume that would work against the fade.
void PaleWing::FadeAndRelease(xgl::anm::SoundPlaybackHandle& handle) {
    if (!handle) return;
    if (handle->IsPlaying()) handle->FadeOut(kVernierFade);
    handle.Reset();
}

// ---- Wing unit ----

void PaleWing::SteerCentreNode() {
    // Turns the node so that its up row points between its present direction and the thrust
    // direction, in proportion to wing.open. The turn is worked out in world space, carried into
    // the parent's frame and applied to the local matrix.
    if (!wing.centre || !model.IsCreated()) return;
    Vector dir = Normalised(wing.smoothedDirection);
    if (angleLimit.node) {
        tpk::mt::Matrix limit;
        angleLimit.GetWorldMatrix(limit);
        const Vector forward = Normalised(limit.GetRow(2));
        const float along = tpk::mt::Vec3Dot(dir, forward);
        // Removes the part that points behind the limit's forward row. With forward (0, 0, 1), a
        // direction of (0, 0.6, -0.8) has -0.8 along it; taking that out leaves (0, 0.6, 0),
        // normalised to (0, 1, 0).
        if (along < 0.0f) dir = Normalised(tpk::mt::Vec3Sub(dir, tpk::mt::Vec3Scale(forward, along)));
    }
    tpk::mt::Matrix& world = wing.centre->world;
    const Vector up = Normalised(world.GetRow(1));
    Vector target = tpk::mt::Vec3Add(up, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(dir, up), wing.open));
    // Opposite directions cancel out at half open; no direction is left then, so the node keeps
    // its pose for this frame.
    if (tpk::mt::Vec3LengthSq(target) <= 0.0f) return;
    target = Normalised(target);
    // The turn in the parent's frame: local rows times the parent's
    // rotation give the world rows.
    std::vector<tpm::InstanceNode>& nodes = model.Nodes().nodes;
    const int32_t parentIndex = wing.centre->parent;
    const tpm::InstanceNode* parent =
        parentIndex >= 0 && static_cast<size_t>(parentIndex) < nodes.size() ? &nodes[static_cast<size_t>(parentIndex)]
                                                                            : nullptr;
    // A node without a valid parent uses the world vectors as they are.
    Vector fromLocal = up, toLocal = target;
    if (parent) {
        const tpk::mt::Matrix& pm = parent->world;
        const Vector r0 = Normalised(pm.GetRow(0)), r1 = Normalised(pm.GetRow(1)), r2 = Normalised(pm.GetRow(2));
        // Dot products with the parent's rows express a world vector in its frame. The rows are
        // normalised first so the parent's scale doesn't bend the result.
        fromLocal = {tpk::mt::Vec3Dot(up, r0), tpk::mt::Vec3Dot(up, r1), tpk::mt::Vec3Dot(up, r2), 0.0f};
        toLocal = {tpk::mt::Vec3Dot(target, r0), tpk::mt::Vec3Dot(target, r1), tpk::mt::Vec3Dot(target, r2), 0.0f};
    }
    tpk::mt::Quaternion q;
    tpk::mt::Quaternion::FromTo(q, fromLocal, toLocal);
    tpk::mt::Matrix turn = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::FromQuaternion(turn, q);
    tpk::mt::Matrix& local = wing.centre->local;
    // The product would also swing the translation row about the parent's origin, so the position
    // is saved and put back.
    const Vector position = local.GetRow(3);
    tpk::mt::Matrix turned;
    tpk::mt::Matrix::Multiply(turned, local, turn);
    turned.SetRow(3, position);
    local = turned;
    // Brings the world matrices up to date with the new local one before UpdateWingUnit reads the
    // locators for jets, streamers and hair.
    model.Nodes().UpdateWorldMatrices(wing.centre->index);
}

void PaleWing::UpdateWingUnit(const xgs::game::UpdateContext& context) {
    // The wing's clips have a state machine of their own, stepped here apart from the soldier's
    // actions.
    StateMachine::Step(wing.table, context);
    float power = 0.0f;
    if (wing.active) {
        power = wing.thrusting ? 1.0f : kIdlePower;
        // The upward part is fixed, so the wing leans further towards the horizontal the faster
        // the soldier wants to move. While inactive the last direction stays and the wing only
        // folds.
        Vector d{worldTargetVelocity.x, kWingLift, worldTargetVelocity.z, 0.0f};
        wing.direction = Normalised(d);
        wing.open = std::min(wing.open + kOpenStep, 1.0f);
    } else {
        wing.open = std::max(wing.open - kOpenStep, 0.0f);
    }
    wing.smoothedDirection.x += (wing.direction.x - wing.smoothedDirection.x) * kWingFollow;
    wing.smoothedDirection.y += (wing.direction.y - wing.smoothedDirection.y) * kWingFollow;
    wing.smoothedDirection.z += (wing.direction.z - wing.smoothedDirection.z) * kWingFollow;

    // The node, jets and streamers change once a frame, on its last step.
    const bool lastStep = context.stepsLeft == 0;
    if (lastStep && wing.open > 0.0f) SteerCentreNode();
    if (lastStep) {
        for (BoosterRecord& record : boosters) {
            if (!record.booster) continue;
            // Writes into the matrix whose address the jet got in InitBoosters; this is what moves
            // the jet.
            record.locator.GetWorldMatrix(record.world);
            record.booster->m_level = power;
            record.booster->m_level_steps = -1;
            if (wing.ignition) record.booster->m_pulse = 1.0f;
        }
        const bool riding = IsInState(&HumanBase::Ride);
        // A ragdoll or a rider feeds the streamers a speed of 0 instead of the body's.
        float speed = 0.0f;
        if (!ragdollActive && !riding) speed = tpk::mt::Vec3Length(BodyVelocity());
        for (StreamerRecord& record : streamers) {
            tpk::mt::Matrix m;
            record.locator.GetWorldMatrix(m);
            record.streamer->AddPoint(m.GetRow(3), speed);
        }
    }
    const bool shown = !IsInState(&HumanBase::Ride);
    // Unlike the jets and streamers, hair gets its root and pull in each step, not just on the
    // frame's last.
    for (HairRecord& record : hair) {
        tpk::mt::Matrix m;
        record.locator.GetWorldMatrix(m);
        record.hair->m_root = m.GetRow(3);
        Vector pull = tpk::mt::Vec3Scale(m.GetRow(2), -1.0f);
        pull.w = 1.0f;
        record.hair->m_pull = pull;
        record.hair->m_carrier_velocity = smoothedVelocity;
        record.hair->m_use_second = wing.active;
        record.hair->m_shown = shown;
    }
    if (wing.active) {
        // The motors are only ever raised here, so a stronger rumble already running isn't cut
        // down.
        if (wing.ignition && largeMotor.level < 0.5f) {
            largeMotor.level = 0.5f;
            largeMotor.hold = 4;
        }
        const float small = wing.thrusting ? 0.2f : 0.1f;
        if (smallMotor.level < small) {
            smallMotor.level = small;
            smallMotor.hold = 4;
        }
    }
    // Idling fades the jet sound down to kVernierMin, not to silence; the full stop comes from
    // StopThrust.
    vernierVolume = wing.thrusting ? std::min(vernierVolume + kVernierStep, 1.0f)
                                   : std::max(vernierVolume - kVernierStep, kVernierMin);
    if (vernierPlayback) vernierPlayback->SetVolume(vernierVolume);
}

void PaleWing::PlayWingClip(int32_t which) {
    // which must be 0 to 3: close, open, emergency open, emergency close. It isn't range-checked,
    // only the clip found for it is.
    if (wingLayer < 0 || m_wingClips[which] < 0) return;
    xgl::anm::CASController& controller = model.Controller();
    controller.PlayIndex(wingLayer, m_wingClips[which], 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(wingLayer)) layer->speed = 1.0f;
}

// The wing's resting state. The emergency is tested before wing.active, so an empty reserve wins
// over opening; its path runs through WingEmergencyOpen and WingEmergencyClose back to here.
void PaleWing::WingClose(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayWingClip(0);
    } else if (phase == 1) {
        if (reserveEmergency != 0) wing.agent.ChangeAction(&PaleWing::WingEmergencyOpen);
        else if (wing.active) wing.agent.ChangeAction(&PaleWing::WingOpen);
    }
}

void PaleWing::WingOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayWingClip(1);
    } else if (phase == 1) {
        // An emergency also goes first here: StartThrust may have cleared wing.active by then, and
        // the plain close would otherwise be chosen.
        if (reserveEmergency != 0) wing.agent.ChangeAction(&PaleWing::WingEmergencyOpen);
        else if (!wing.active) wing.agent.ChangeAction(&PaleWing::WingClose);
    }
}

void PaleWing::WingEmergencyOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayWingClip(2);
        PlayAtSoldier(heatSound, heatPlayback);
    } else if (phase == 1) {
        if (charge) {
            // The charge is moved to the core's locator in each step, so it follows the body while
            // the reserve refills.
            tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
            if (coreLocator.node) coreLocator.GetWorldMatrix(m);
            charge->SetState(1, m);
        }
        if (reserveEmergency == 0) wing.agent.ChangeAction(&PaleWing::WingEmergencyClose);
    } else if (phase == 2) {
        FadeAndRelease(heatPlayback);
        // Switches the charge off with its own last matrix, so it ends where it was last shown.
        if (charge) charge->SetState(0, charge->GetWorld());
    }
}

void PaleWing::WingEmergencyClose(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayWingClip(3);
        PlayAtSoldier(refilledSound, refilledPlayback);
    } else if (phase == 1) {
        // Without a wing layer there is no clip to wait for, so it counts as ended; otherwise the
        // wing would stay in this state. A new emergency waits for the clip too and is picked up
        // by WingClose.
        const bool ended = wingLayer < 0 || model.Controller().IsFinished(wingLayer);
        if (ended) wing.agent.ChangeAction(&PaleWing::WingClose);
    }
}

// ---- Network ----

void PaleWing::SendFlightState() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    const bool emergency = reserveEmergency != 0;
    // On the owner the received fields hold the state last sent, so an event goes out only when
    // one of the two bits changes.
    if (emergency == receivedEmergency && wing.thrusting == receivedThrusting) return;
    tpk::SerialStream stream;
    const uint8_t bits = static_cast<uint8_t>((emergency ? kStateEmergency : 0) | (wing.thrusting ? kStateThrusting : 0));
    if (!stream.WriteInt(kFlightStateEvent) || !stream.WriteBytes(&bits, 1)) {
        tpk::DebugPrint("PaleWing::SendFlightState( not written )\n");
        return;
    }
    // Remembered only after the event was written, so a failed write is tried again in the next
    // step.
    receivedEmergency = emergency;
    receivedThrusting = wing.thrusting;
    SendEvent(stream, true);
}

void PaleWing::SendAiFlightEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || IsPlayer()) return;
    tpk::SerialStream stream;
    const int64_t seed = static_cast<int64_t>(seed2);
    // The seed is sent in the short form if it fits as a signed number. A seed with all 64 bits
    // set is -1, goes out as a 32-bit value, and becomes the same 64 bits again when the receiver
    // widens it.
    const bool small = seed >= INT32_MIN && seed <= INT32_MAX;
    bool ok = stream.WriteInt(kAiFlightEvent);
    ok = ok && (small ? stream.WriteInt(static_cast<int32_t>(seed)) : stream.WriteInt64(seed));
    ok = ok && stream.WriteInt(aiRerollTimer) && stream.WriteFloat(aiHeightMargin);
    if (!ok) {
        tpk::DebugPrint("PaleWing::SendAiFlightEvent( not written )\n");
        return;
    }
    SendEvent(stream, true);
}

void PaleWing::ApplyRemoteInput() {
    SoldierBase::ApplyRemoteInput();
    if (!IsRemoteCopy() || IsDead()) return;
    // A copy doesn't keep its own energy account: each call sets the reserve to empty or full from
    // the owner's bit. Jump held is set after the base call so the base can't overwrite it, and it
    // leads the copy through the same flight actions as the owner.
    reserveEmergency = receivedEmergency ? 1 : 0;
    reserve = receivedEmergency ? 0.0f : reserveMax;
    input.buttons[HumanInput::kJumpHeld] = receivedThrusting ? 1 : 0;
}

void PaleWing::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed() || code < kAiFlightEvent || code > kFlightStateEvent) {
        // Codes outside this class's range are handed on. The cursor goes back first because the
        // base reads the code again.
        stream.Seek(start);
        SoldierBase::ReceiveEvent(stream);
        return;
    }
    switch (code) {
        case kAiFlightEvent: {
            const int64_t seed = stream.ReadInt();
            const int64_t timer = stream.ReadInt();
            const float margin = stream.ReadFloat();
            // The values are checked before any is stored, so a broken event leaves the seed,
            // timer and margin as they were.
            if (stream.IsFailed() || timer < INT32_MIN || timer > INT32_MAX || !std::isfinite(margin)) {
                tpk::DebugPrint("PaleWing::ReceiveEvent( broken flight event )\n");
                return;
            }
            // With the sender's seed, the copy's next draws give the same timer and margin as the
            // sender's.
            seed2 = static_cast<uint64_t>(seed);
            aiRerollTimer = static_cast<int32_t>(timer);
            aiHeightMargin = margin;
            break;
        }
        case kRecoveryEvent: {
            Vector v{0.0f, 0.0f, 0.0f, 1.0f};
            if (!stream.ReadVector3(v) || !WingFinite(v)) {
                tpk::DebugPrint("PaleWing::ReceiveEvent( broken recovery event )\n");
                return;
            }
            StartRecoveryMotion(v);
            if (IsDead()) break;
            // The ragdoll is tested by itself, as it is the state a recovery normally starts from,
            // whatever IsActionInterruptible says of it. In other actions that can't be
            // interrupted, only the motion is taken over.
            if (agent.IsRunning(&HumanBase::Ragdoll) || IsActionInterruptible(agent.GetCurrentActionIndex()))
                classAgent.ChangeAction(&PaleWing::RecoveryFlight);
            break;
        }
        default: {
            tpk::SerialStream block;
            // The state is a block of exactly one byte; another size is refused before the bits
            // are read.
            if (!stream.ReadBytes(block) || block.Size() != 1) {
                tpk::DebugPrint("PaleWing::ReceiveEvent( broken flight state )\n");
                return;
            }
            const uint8_t bits = block.Data()[0];
            // Only stored here; ApplyRemoteInput turns the two bits into reserve, emergency and
            // button.
            receivedEmergency = (bits & kStateEmergency) != 0;
            receivedThrusting = (bits & kStateThrusting) != 0;
            break;
        }
    }
}
