// UfoCarrier: construction, the flight step, route steering, the hatch
// and drop cycle, the damage window and the crash parts the variants share.
#include "game/enemies/flyers/carrier/UfoCarrier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/DamageHits.h"
#include "animation_physics/physics/HitQuery.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

namespace {

constexpr float kCarrierPi = 3.14159265f;

// Carriers made one after another reach their periodic records at different steps.
uint8_t s_carriersMade = 0;

}  // namespace

// ---- Construction ----

bool UfoCarrier::ReadRequiredKeys(const tpk::TpoDocument& document) {
    // The loop carries on after a miss, so one load reports every absent key. A single miss still
    // makes the result false, and the constructor then gives up on the rest of the setup.
    bool ok = true;
    for (const char16_t* key : {kKeyAnimationModel, kKeyDamageEffect, kKeyRagdoll, kKeyCorePart, kKeyCloseInterval}) {
        if (document.FindValue(key)) continue;
        tpk::DebugPrint(u"UfoCarrier::UfoCarrier( key not found : %ls)\n", key);
        ok = false;
    }
    return ok;
}

// A missing key, controller, main clip or outlet locator does not stop construction. It sets
// m_broken, and the next Update calls Remove() before touching anything else. A missing lead value
// or core body is only reported.
UfoCarrier::UfoCarrier(InitParam& param)
    : GameObjectBase(param), m_sway(kSwayRod, kSwayDamping, {0.0f, kSwayPull, 0.0f, 0.0f}) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const Matrix world = GetWorld();
    // Current and target angles start equal, so the first StepFlight sees no difference and the
    // carrier does not turn on its own after being placed.
    angles.y = flyers::YawOf(world);
    targetAngles = angles;
    forcedOpen = 0;
    m_hatch.Bind(this, &m_stateRecord);
    m_crash.Bind(this, &m_stateRecord);
    // Taken before the key check, so a broken carrier uses up a number too. The 8-bit count wraps
    // from 255 to 0, which is harmless because it only spreads the starting values of syncCounter.
    const uint8_t made = s_carriersMade++;
    const tpk::TpoDocument document = GetParameterDocument();
    if (!ReadRequiredKeys(document)) {
        m_broken = 1;
        return;
    }

    m_model.CreateFromParameter(world, document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    m_model.Nodes().SetWorldMatrix(world);
    xgl::anm::CASController& controller = m_model.Controller();
    if (controller.IsInitialized()) {
        m_mainLayer = controller.FindLayer(kMainLayer);
        const int32_t lead = controller.FindVariable(kOpenLeadValue);
        // A negative index means the variable does not exist and must not reach GetVariable. The
        // float is cut toward zero, so 90.7 gives a lead of 90.
        if (const xgl::anm::CASController::Variable* value = lead >= 0 ? controller.GetVariable(lead) : nullptr)
            openingLead = static_cast<int32_t>(value->floatValue);
        else
            tpk::DebugPrint(u"UfoCarrier::UfoCarrier( value not found : %ls)\n", kOpenLeadValue);
        for (const char16_t* clip : {kClipClosed, kClipOpen, kClipClose}) {
            // With no main layer the first test fails for each clip, so all three are reported and
            // the carrier is marked broken.
            if (m_mainLayer >= 0 && controller.GetAnimationIndex(m_mainLayer, clip, false) >= 0) continue;
            tpk::DebugPrint(u"UfoCarrier::UfoCarrier( animation not found : %ls)\n", clip);
            m_broken = 1;
        }
        if (m_mainLayer >= 0) PlayMain(kClipClosed);
        using Callback = xgl::anm::CASController::Event::Callback<UfoCarrier>;
        // These callbacks run from DispatchEvents in Update. The timing of drops and of the damage
        // window therefore lives in the animation clips, not in the hatch states.
        controller.SetEventCallback(kEventSpawn, tpk::ut::MakeShared<Callback>(this, &UfoCarrier::OnSpawnEvent));
        controller.SetEventCallback(kEventDamageOn, tpk::ut::MakeShared<Callback>(this, &UfoCarrier::OnDamageOnEvent));
        controller.SetEventCallback(kEventDamageOff, tpk::ut::MakeShared<Callback>(this, &UfoCarrier::OnDamageOffEvent));
    } else {
        tpk::DebugPrint(u"UfoCarrier::UfoCarrier( no controller : %ls)\n", kKeyAnimationModel);
        m_broken = 1;
    }

    if (m_model.IsCreated()) {
        // The pointer is used without a test because ReadRequiredKeys has already found this key.
        // Element 0 is the scale and element 1 the speed scale, each with 1.0 as its fallback.
        const tpk::TpoValue* smoke = document.FindValue(kKeyDamageEffect);
        ModelNodeEffect::Settings settings;
        settings.m_scale = ParameterFloat(smoke->GetElement(0), 1.0f, kKeyDamageEffect);
        settings.m_speed_scale = ParameterFloat(smoke->GetElement(1), 1.0f, kKeyDamageEffect);
        m_damageSmoke.Setup(this, &m_model, settings);
    }
    m_hatch.ChangeState(&UfoCarrier::StateClosed);

    if (m_ragdoll.Initialize(&m_model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr,
                             this))
        m_ragdoll.SetCollisionFilterInfo(kRagdollFilter);

    // The generator starts held and unreleased. The kGeneratorTrigger message is what later sets
    // release.
    generator.owner = this;
    generator.radiusMin = generator.radiusMax = 0.0f;
    generator.hold = true;
    generator.release = false;
    closePending = 0;
    if (!m_model.GetMabEntry(&m_outlet, kOutlet)) {
        tpk::DebugPrint(u"UfoCarrier::UfoCarrier( locator not found : %ls)\n", kOutlet);
        m_broken = 1;
    }

    const Vector at = GetPosition();
    m_sway.Reset(at);
    m_sway.Shift({0.0f, at.y, 0.0f, 0.0f});

    const char16_t* core = document.GetString(kKeyCorePart);
    coreBody = core ? m_ragdoll.FindBodyIndexByRigidBodyName(core) : -1;
    if (coreBody < 0) tpk::DebugPrint(u"UfoCarrier::UfoCarrier( core body not found : %ls)\n", core ? core : u"(null)");
    {
        ModelLocatorSet locators(m_model);
        m_nodeTargets.Build(this, locators, 0);
    }

    // The interval is counted in Updates. StateOpen reloads the countdown from it at each opening,
    // so changing closeCountdown alone affects one opening at most.
    closeInterval = closeCountdown = document.GetInt(kKeyCloseInterval, 0);
    damageWindow = 0;
    flightMode = kFlying;
    drawMatrix = world;

    if (IsOnlineMode()) {
        networkFlags |= kNetworkSender;
        syncCounter = made;
        receivedPosition = at;
        hasTarget = 0;
        announcedTarget = at;
    }
}

UfoCarrier::~UfoCarrier() { StopFlightSound(0.0f); }

// ---- Sounds ----

void UfoCarrier::PlayFlightSound(const char16_t* preset) {
    // The old sound stops before the new preset is looked up, so an unknown preset or one without
    // a cue leaves the carrier silent instead of keeping the previous sound.
    StopFlightSound(0.0f);
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset found;
    found.volume = 1.0f;
    found.pitch = 1.0f;
    found.position.range = 1000.0f;
    found.position.cullFactor = 4.0f;
    if (!sounds || !sounds->GetSePreset(preset, &found) || !found.HasCue()) return;
    m_flightSound = sounds->Play3D(found, GetPosition());
    ++flightSoundsPlayed;
}

void UfoCarrier::StopFlightSound(float fade) {
    if (!m_flightSound) return;
    if (fade > 0.0f)
        m_flightSound->FadeOut(fade);
    else
        m_flightSound->Stop();
    // Dropping the handle makes a second call do nothing. It also means a fading sound stays where
    // it was, since Update moves only the sound still held here.
    m_flightSound.Reset();
}

void UfoCarrier::PlayCue(const char16_t* preset, const Vector& at) const {
    xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer();
    audio::SePreset found;
    // No handle is kept, so the cue cannot be stopped or moved from here; it plays out at the
    // given point even if the carrier flies on or is removed.
    if (sounds && sounds->GetSePreset(preset, &found) && found.HasCue()) sounds->Play3D(found, at);
}

// ---- Passes ----

void UfoCarrier::SafeUpdate() {
    m_model.UpdateTransform();
    if (m_model.IsCreated()) m_damageSmoke.SetMatrices();
}

bool UfoCarrier::OnAiActivate() {
    const GameDataLink& data = GetGameData();
    // An aiStrength of 10 gives the base durability and 20 gives twice that, before the enemy and
    // player count factors. Activation also refills durability to this maximum.
    maxDurability = aiStrength / 10.0f * baseDurability * data.GetEnemyFactors().durability * data.GetPlayerCountFactor();
    durability = maxDurability;
    return true;
}

void UfoCarrier::OnAiUpdate(const xgs::game::UpdateContext& context) {
    // Cleared before the target is chosen, so the early return below leaves a wish to stand still,
    // and StepFlight eases the carrier to a stop.
    desiredVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    steeringRates = {0.0f, 0.0f, 0.0f, 1.0f};
    GameObjectBase::OnAiUpdate(context);
    Vector target;
    // A route that is moving wins over the announced target, which only a remote copy uses.
    if (GetRouteExplorer() && moving)
        target = moveTarget;
    else if (IsRemoteCopy() && hasTarget)
        target = announcedTarget;
    else
        return;
    const Vector at = GetPosition();
    Vector d{target.x - at.x, target.y - at.y, target.z - at.z, target.w};
    const float speed = std::max(routeSpeed, 0.0f);
    // A zero vector has no direction to stretch, hence the test. The result has the length of
    // routeSpeed whatever distance is left: from the origin to (30, 0, 40) at speed 10 it is (6,
    // 0, 8).
    if (tpk::mt::Vec3Length(d) > 0.0f) tpk::mt::Vec3SetLength(d, speed);
    d.w = target.w;
    desiredVelocity = d;
    // The argument order x, z matches the matrix built in Update, whose third row is (sin yaw, 0,
    // cos yaw), so yaw 0 faces +z.
    const float heading = (d.x == 0.0f && d.z == 0.0f) ? 0.0f : std::atan2(d.x, d.z);
    // The error is measured from targetAngles because StepFlight adds this rate there, not to
    // angles. Beyond 1 radian the turn runs at full rate; within it the rate shrinks with the
    // error. At speed 10 and an error of 0.5 the rate is 0.25 * 0.5 = 0.125, if kMaxYawRate is not
    // lower.
    steeringRates.y =
        std::min(speed / 40.0f, kMaxYawRate) * std::clamp(tpk::mt::WrapAngle(heading - targetAngles.y), -1.0f, 1.0f);
}

void UfoCarrier::Update(const xgs::game::UpdateContext& context) {
    if (m_broken) {
        Remove();
        return;
    }
    // The order of the step matters: wishes come first, then states and generator, then velocity,
    // the world matrix, the sway built on it, and last the pose, ragdoll and sound that follow the
    // new position.
    GameObjectBase::Update(context);
    if (playerInput) {
        const auto& a = playerInput->axes;
        Vector d{a[0].value, 0.0f, a[1].value, 0.0f};
        // Keeps a diagonal stick from being faster than a straight one: (1, 1) becomes about
        // (0.71, 0.71). The input is then turned by the yaw and negated, so at yaw 0 a full second
        // axis gives (0, 0, -1).
        tpk::mt::Vec3ClampLength(d, 1.0f);
        const float c = std::cos(angles.y), s = std::sin(angles.y);
        desiredVelocity = {-(d.x * c + d.z * s), 0.0f, -(-d.x * s + d.z * c), 1.0f};
        steeringRates = {0.0f, a[2].value * kPadYawRate, 0.0f, 1.0f};
    } else if (!(GetAppliedFlags() & UpdateFlags::AiUpdate)) {
        // Without an AI pass nothing refreshes the wishes, and the carrier would keep flying by
        // those of an earlier step.
        desiredVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        steeringRates = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // The hatch and crash machines are both bound to this record. The state methods below treat
    // phase 0 as entry, phase 1 as the repeated step and phase 2 as leaving.
    StateMachine::Step(m_stateRecord, context);
    // A destroyed carrier stops feeding its generator. The finished wave is latched in
    // closePending, so it is not lost if it comes while the hatch is in a state that does not look
    // at it.
    if (durability > 0.0f) {
        Matrix outlet = GetWorld();
        if (m_outlet.IsValid()) m_outlet.GetWorldMatrix(outlet);
        generator.Update(outlet);
        if (generator.waveFinished) closePending = 1;
    }
    StepFlight();
    if (IsOnlineMode()) SyncStep();
    // Velocities are per Update and are added without a time factor, so a change of step rate
    // would change flight speed and turning.
    angles = {angles.x + angularVelocity.x, angles.y + angularVelocity.y, angles.z + angularVelocity.z, 1.0f};
    const Vector at = GetPosition();
    const float c = std::cos(angles.y), s = std::sin(angles.y);
    Matrix world;
    // Only yaw enters the world matrix. The x and z angles do not, and the visible lean exists in
    // drawMatrix alone, which keeps movement upright.
    world.SetRow(0, {c, 0.0f, -s, 0.0f});
    world.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    world.SetRow(2, {s, 0.0f, c, 0.0f});
    world.SetRow(3, {at.x + velocity.x, at.y + velocity.y, at.z + velocity.z, 1.0f});
    SetWorld(world);
    StepSway();

    xgl::anm::CASController& controller = m_model.Controller();
    if (controller.IsInitialized()) controller.Update(1.0f);
    AdjustDrawMatrix(drawMatrix);
    if (controller.IsInitialized()) {
        if (m_mainLayer >= 0) controller.ComputePose(m_mainLayer);
        // Events fire after the state machine and the generator have run, so a release set by the
        // spawn event is seen by the generator in the next Update at the earliest.
        controller.DispatchEvents();
    }
    m_ragdoll.Update();
    // Set before ApplyAnimationPose so that the pose given to the ragdoll bodies includes this
    // step's position and lean.
    m_model.Nodes().SetWorldMatrix(drawMatrix);
    m_ragdoll.ApplyAnimationPose();
    if (m_flightSound) m_flightSound->SetPosition(GetPosition());
    m_nodeTargets.Update();
    if (m_model.IsCreated()) m_damageSmoke.Update();
}

void UfoCarrier::StepFlight() {
    switch (flightMode) {
        case kFlying:
            targetVelocity = desiredVelocity;
            targetAngles = {targetAngles.x + steeringRates.x, targetAngles.y + steeringRates.y,
                            targetAngles.z + steeringRates.z, 1.0f};
            // Each step closes the fraction kVelocityEasing of the gap, so a sudden change of wish
            // never shows as a jump. At 0.1, a gap of 10 shrinks by 1, then by 0.9.
            velocity = tpk::mt::Vec3Add(velocity,
                                        tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(targetVelocity, velocity), kVelocityEasing));
            break;
        case kFalling:
            // The drag is applied after the drop and on all axes. Sideways speed dies away, while
            // the fall settles near -kFallDrop * kFallDrag / (1 - kFallDrag) for a drag between 0
            // and 1. targetAngles is left alone, so a turn in progress still eases out.
            velocity.y -= kFallDrop;
            velocity = tpk::mt::Vec3Scale(velocity, kFallDrag);
            break;
        default:
            targetVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
            velocity = tpk::mt::Vec3Scale(velocity, 1.0f - kCrashEasing);
            // Equal angles make the angular velocity below zero at once, while the remaining
            // velocity fades over several steps.
            targetAngles = angles;
            break;
    }
    velocity.w = 1.0f;
    // The differences are not wrapped. StepFlight lets targetAngles grow past a full turn and
    // angles follows it, so wrapping only one of them would send the carrier spinning back the
    // long way.
    angularVelocity = {(targetAngles.x - angles.x) * kAngleEasing, (targetAngles.y - angles.y) * kAngleEasing,
                       (targetAngles.z - angles.z) * kAngleEasing, 1.0f};
}

void UfoCarrier::StepSway() {
    const Vector at = GetPosition();
    m_sway.MoveAnchor(at);
    if (flightMode == kFlying) {
        // Leans into the turn: the hanging point swings out as the yaw rate grows.
        const float bank = std::clamp(angularVelocity.y * kBankScale, -1.0f, 1.0f);
        // Sine and cosine turn the pull without changing its length. Bank 0 gives (0, kSwayPull),
        // the value set at construction; bank 1 gives about (-0.84, 0.54) times kSwayPull.
        m_sway.SetPull({-kSwayPull * std::sin(bank), kSwayPull * std::cos(bank), 0.0f, 0.0f});
    } else {
        // Falling and crashed carriers use the pull drawn once in StateCrashStart, so the lean
        // keeps one direction all the way down.
        m_sway.SetPull(fallTilt);
    }
    m_sway.Step();
    // The quaternion fills only the axes: the translation row starts as the
    // identity's, or the rows turned below (w 0) would pick up whatever the
    // stack held there times 0, a NaN when that was an infinity or a NaN.
    Matrix turn = tpk::mt::kIdentityMatrix;
    Matrix::FromQuaternion(turn, m_sway.Sway());
    const Matrix& world = GetWorld();
    for (int32_t axis = 0; axis < 3; ++axis) {
        Vector row = world.GetRow(axis);
        row.w = 0.0f;
        row = Vector::Transform(row, turn);
        row.w = 0.0f;
        drawMatrix.SetRow(axis, row);
    }
    // The position goes in unturned, so the carrier leans about its own origin and the drawn model
    // stays on its world position.
    drawMatrix.SetRow(3, {at.x, at.y, at.z, 1.0f});
}

// ---- Messages and damage ----

bool UfoCarrier::OnMessage(uint32_t code, void* payload) {
    if (code == kGeneratorSetting) {
        // A setting message without a payload is still consumed, but leaves the current setting as
        // it is.
        if (payload) generator.SetSetting(*static_cast<const SpawnSetting*>(payload));
        return true;
    }
    if (code == kGeneratorTrigger) {
        generator.release = true;
        ++triggers;
        return true;
    }
    // The payload is tested before it is read, and any other mission command goes on to the base
    // class. Once forcedOpen is set, StateClosed opens without asking the generator and StateOpen
    // no longer reaches its closing test.
    if (code == GameObjectMessage::MissionCommand && payload && *static_cast<const int32_t*>(payload) == kCommandForceOpen) {
        forcedOpen = 1;
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}

bool UfoCarrier::IsDamageable(const DamageInfo& damage) {
    if (!damageWindow) return false;
    // The window being open is not enough: a hit whose nearest body is another part of the ragdoll
    // is refused.
    const pal::physics::WorldObject* struck = NearestHitBody(damage);
    const int32_t body = struck ? m_ragdoll.FindBodyIndex(struck) : -1;
    return body == coreBody;
}

void UfoCarrier::KillByMessage() {
    // A second kill finds durability at 0 and does nothing, so the crash is not restarted. A
    // maximum of 0 or less is raised to 1, which keeps durability divided by it defined.
    if (durability <= 0.0f) return;
    if (maxDurability <= 0.0f) maxDurability = 1.0f;
    durability = 0.0f;
    LeaveTeam();
    m_crash.ChangeState(&UfoCarrier::StateCrashStart);
}

void UfoCarrier::CrashByDamage() {
    // Several hits can land after durability runs out. Without this flag each would enter
    // StateCrashStart again and repeat its explosion and cue.
    if (wreck.crashStarted) return;
    generator.EncountAll();
    m_crash.ChangeState(&UfoCarrier::StateCrashStart);
    wreck.crashStarted = 1;
}

void UfoCarrier::OnSpawnEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // The clip's event takes the same route as a trigger sent from outside, so OnMessage sets
    // release and counts it in one place.
    DeliverMessage(kGeneratorTrigger, nullptr);
}

void UfoCarrier::OnDamageOnEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { damageWindow = 1; }

void UfoCarrier::OnDamageOffEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { damageWindow = 0; }

// ---- Hatch ----

bool UfoCarrier::GeneratorHasWork() const {
    return generator.GetCurrentSetting().count > 0 || generator.GetRespawnSetting().count > 0;
}

void UfoCarrier::PlayMain(const char16_t* clip) {
    xgl::anm::CASController& controller = m_model.Controller();
    // Speed is set back to 1 because it belongs to the layer, not the clip, and StateCrashStart
    // sets it to 0.
    if (controller.IsInitialized() && m_mainLayer >= 0 && controller.Play(m_mainLayer, clip, 0))
        controller.GetLayer(m_mainLayer)->speed = 1.0f;
}

bool UfoCarrier::IsClipAtEnd() {
    // With no controller or layer the clip counts as finished; otherwise the opening and closing
    // states would wait forever.
    return !m_model.Controller().IsInitialized() || m_mainLayer < 0 || m_model.Controller().IsFinished(m_mainLayer);
}

void UfoCarrier::StateClosed(int32_t phase, void*, void*) {
    // A remote copy never decides to open by itself; the sending side announces its hatch changes
    // through SendHatchEvent.
    if (phase != 1 || IsRemoteCopy()) return;
    // Opening starts ahead of the drop to give the clip time to run. With a lead of 90 and a start
    // delay of 120, the hatch waits until the delay is down to 90.
    const bool due = team != kNoTeam && GeneratorHasWork() && generator.GetStartDelay() <= openingLead;
    if (due || forcedOpen) m_hatch.ChangeState(&UfoCarrier::StateOpening);
}

void UfoCarrier::StateOpening(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(kClipOpen);
        ++hatchOpenings;
        // Only the deciding side sends. A copy entering this state plays the clip but does not
        // echo the event.
        if (IsOnlineMode() && !IsRemoteCopy()) SendHatchEvent(true);
        return;
    }
    if (phase == 1 && IsClipAtEnd()) m_hatch.ChangeState(&UfoCarrier::StateOpen);
}

void UfoCarrier::StateOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        closeCountdown = closeInterval;
        return;
    }
    if (phase != 1 || IsRemoteCopy()) return;
    if (forcedOpen) {
        // While forced open, the trigger is sent again on each step that finds no start delay
        // left, and the return skips the closing countdown.
        if (generator.GetStartDelay() == 0) DeliverMessage(kGeneratorTrigger, nullptr);
        return;
    }
    if (!closePending) return;
    // Tested before the decrement: the hatch closes interval + 1 steps after the wave.
    const bool due = closeCountdown < 1;
    // With a closeInterval of 2, the steps after the wave read 2, 1 and 0, and the third one
    // closes.
    --closeCountdown;
    if (!due) return;
    // Cleared so that this wave does not also close the next opening.
    closePending = 0;
    m_hatch.ChangeState(&UfoCarrier::StateClosing);
}

void UfoCarrier::StateClosing(int32_t phase, void*, void*) {
    if (phase == 0) {
        PlayMain(kClipClose);
        if (IsOnlineMode() && !IsRemoteCopy()) SendHatchEvent(false);
        return;
    }
    if (phase == 1 && IsClipAtEnd()) m_hatch.ChangeState(&UfoCarrier::StateClosed);
}

// ---- The crash the variants share ----

void UfoCarrier::StepBursts() {
    if (wreck.burstCount == 0) return;
    // The countdown is tested before it drops, so bursts come kBurstGap + 1 calls apart.
    // burstCount holds the bursts still to fire.
    const bool due = wreck.burstCountdown < 1;
    --wreck.burstCountdown;
    if (!due) return;
    wreck.burstCountdown = Wreck::kBurstGap;
    --wreck.burstCount;
    // Fires round the segment from the locator's node to the locator,
    // square to it, within the locator's radius.
    Matrix node = GetWorld();
    Matrix point = node;
    float radius = 0.0f;
    if (wreck.damageLocator.IsValid()) {
        node = wreck.damageLocator.node->world;
        wreck.damageLocator.GetWorldMatrix(point);
        // The locator keeps the radius as raw float bits in an integer word; copying the bytes
        // avoids both a numeric conversion and an aliasing violation. A negative, infinite or NaN
        // value becomes 0, which puts the fire on the locator itself.
        std::memcpy(&radius, &wreck.damageLocator.locator->word16, sizeof(radius));
        if (!std::isfinite(radius) || radius < 0.0f) radius = 0.0f;
    }
    const Vector a = node.GetRow(3), b = point.GetRow(3);
    Vector axis{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    // A locator sitting on its node, or no valid locator at all, gives a zero axis that cannot be
    // normalized. The node's up row stands in for it.
    if (tpk::mt::Vec3Length(axis) <= 0.0f) axis = node.GetRow(1);
    tpk::mt::Vec3Normalize(axis);
    uint64_t& seed = xgs::GlobalRandomSeed();
    // Equal lower and upper angles of a quarter turn leave only directions square to the axis.
    // With axis (0, 1, 0), radius 10 and a random 0.5, the fire lies 5 units to the side of b.
    Vector offset = tpk::mt::RandomDirectionInCone(axis, kCarrierPi * 0.5f, kCarrierPi * 0.5f, seed);
    const float length = tpk::mt::RandomFloat(seed) * radius;
    const Vector at{b.x + offset.x * length, b.y + offset.y * length, b.z + offset.z * length, 1.0f};
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnFire(at, axis, Wreck::kBurstSize);
    ++wreck.bursts;
}

void UfoCarrier::StateCrashStart(int32_t phase, void*, void*) {
    if (phase == 1 && m_stateRecord.time > Wreck::kCrashStartSeconds) m_crash.ChangeState(&UfoCarrier::StateFalling);
    if (phase != 0) return;
    m_model.StopAllSe();
    const Vector at = GetPosition();
    const Vector up = GetWorld().GetRow(1);
    OnCrashStart();
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnLargeExplosion(at, {-up.x, -up.y, -up.z, 0.0f}, 0.75f, 2.0f);
    StopFlightSound(1.0f);
    if (crashCue) PlayCue(crashCue, at);
    // The hatch stops where it is: a carrier killed opening never closes.
    if (m_model.Controller().IsInitialized() && m_mainLayer >= 0) m_model.Controller().GetLayer(m_mainLayer)->speed = 0.0f;
    // The fall begins on entry, but the ground probe starts only in StateFalling, so a contact
    // during the first kCrashStartSeconds does not end it.
    flightMode = kFalling;
    const Vector tilt = tpk::mt::RandomDirectionInCone({0.0f, -1.0f, 0.0f, 0.0f}, Wreck::kTiltMin, Wreck::kTiltMax,
                                                       xgs::GlobalRandomSeed());
    fallTilt = {tilt.x * Wreck::kTiltScale, tilt.y * Wreck::kTiltScale, tilt.z * Wreck::kTiltScale, fallTilt.w};
}

void UfoCarrier::StateFalling(int32_t phase, void*, void*) {
    const Vector at = GetPosition();
    if (phase == 0) {
        wreck.probe.Start(Wreck::kProbeRadius, Wreck::kProbeFilter, at);
        wreck.smokeTimer = Wreck::kSmokeEvery;
        return;
    }
    if (phase == 2) {
        // Pairs with Start on entry, so the probe is dropped whichever way the state is left.
        wreck.probe.Drop();
        return;
    }
    // Counts in seconds, one step's share at a time. The cone below runs from 0 to pi, so the
    // puffs leave in any direction.
    wreck.smokeTimer -= 1.0f / flyers::kStepsPerSecond;
    if (wreck.smokeTimer <= 0.0f) {
        const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kCarrierPi, xgs::GlobalRandomSeed());
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnSmoke(at, d, Wreck::kSmokeSize);
        wreck.smokeTimer = Wreck::kSmokeEvery;
    }
    if (wreck.probe.Touches(at)) flightMode = kCrashed;
    // The time limit ends the fall over a pit or off the map, where the probe may touch nothing.
    // In that case flightMode stays kFalling and the carrier keeps dropping through StateImpact.
    if (flightMode == kCrashed || m_stateRecord.time > Wreck::kFallSeconds) m_crash.ChangeState(&UfoCarrier::StateImpact);
}

void UfoCarrier::StateImpact(int32_t phase, void*, void*) {
    // The object outlives its blast by kImpactSeconds, and only then is it removed.
    if (phase == 1 && m_stateRecord.time > Wreck::kImpactSeconds) Remove();
    if (phase != 0) return;
    const Vector at = GetPosition();
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnLargeExplosion({at.x, at.y - 20.0f, at.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f, 2.0f);
    // The blast carries no damage of its own: each object in reach reacts as it decides.
    DamageInfo blast;
    blast.position = at;
    blast.amount = 0.0f;
    blast.flags = Wreck::kBlastFlags;
    blast.radius = Wreck::kBlastRadius;
    hit_query::SphereDamage(blast, nullptr, nullptr, Wreck::kBlastRadius, Wreck::kBlastQuery);
    // Each cue slot may be empty and is then skipped, so a variant can fill fewer than the array
    // holds.
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer())
        for (const char16_t* cue : impactCues)
            if (cue) sounds->PlaySurroundPresetSe(cue, at);
    ++wreck.impacts;
}
