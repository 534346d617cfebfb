/*
 * Runs an armed human from construction to teardown: it turns buttons into weapon latches, steps
 * the weapon sets, merges what the held weapons do to their owner, and arbitrates which weapon may
 * use the body. Update lets the human base go first, then steps the sets, moves the weapons to the
 * soldier's new place, sets their bullet power and last does the player's extras. The weapons
 * answer through OnMessage, which guards one lock owner and level, and the animation controller
 * calls back into the event and grip handlers. Body states such as riding or ragdoll cancel weapon
 * work around the base's own phase handling.
 */
#include "game/soldiers/SoldierBase.h"

#include "game/soldiers/weapons/WeaponLinks.h"

#include <algorithm>
#include <bit>
#include <cfloat>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/text/DebugPrint.h"
#include "framework/input/InputSettings.h"
#include "framework/scene/System.h"
#include "game/effects/Booster.h"
#include "game/objects/DropItemManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "game/vehicles/VehicleBase.h"

namespace {

using tpk::mt::Vector;

// While this bit is set in poseFlags, TakeActionLock refuses every weapon and WeaponStep ignores
// the triggers and reload.
constexpr uint32_t kPoseNoSpecial = 0x4;
constexpr uint32_t kPoseNoSwitch = HumanPose::NoWeaponSwitch;
constexpr float kPitchClamp = 1.5707964f;

// Numbers in the parameter file may be stored as either type, so a float is accepted here and cut
// towards zero (2.9 gives 2). A null array or a missing element gives the fallback, which lets
// callers index without checking the length first.
int32_t SoldierIntAt(const tpk::TpoValue* array, int32_t i, int32_t fallback) {
    const tpk::TpoValue* v = array ? array->GetElement(i) : nullptr;
    if (!v) return fallback;
    if (v->Is(tpk::TpoValueType::Float)) return static_cast<int32_t>(v->GetFloat());
    return v->GetInt(fallback);
}

float SoldierFloatAt(const tpk::TpoValue* array, int32_t i, float fallback) {
    const tpk::TpoValue* v = array ? array->GetElement(i) : nullptr;
    if (!v) return fallback;
    if (v->Is(tpk::TpoValueType::Int)) return static_cast<float>(v->GetInt());
    return v->GetFloat(fallback);
}

// Null for a missing element and for any value that is not a string; callers must cope with null.
const char16_t* SoldierStringAt(const tpk::TpoValue* array, int32_t i) {
    const tpk::TpoValue* v = array ? array->GetElement(i) : nullptr;
    return v && v->Is(tpk::TpoValueType::String) ? v->GetString() : nullptr;
}

void PlaySoldierSound(const char16_t* name, const Vector& at) {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->PlaySurroundPresetSe(name, at);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

SoldierBase::SoldierBase(xgs::game::SceneObject::InitParamBase& param) : HumanBase(param) {
    const auto* record = dynamic_cast<const InitParam*>(&param);
    // With a plain record the index stays -1, and ApplySoldierColor then skips the entries that
    // take their colour from a player's palette.
    m_playerIndex = record ? record->playerIndex : -1;

    const tpk::TpoDocument document = GetParameterDocument();
    if (const tpk::TpoValue* config = document.FindValue(kKeyConfig)) {
        followerGauge = SoldierIntAt(config, 0, 0) > 0;
        m_squadHeal = SoldierIntAt(config, 1, 0) > 0;
        getUpMotionLimit = SoldierFloatAt(config, 2, kDefaultGetUpLimit);
    }

    xgl::anm::CASController& controller = model.Controller();
    controller.userCallback = this;
    m_eventCallback = tpk::ut::SmartPtr<xgl::anm::AnimationEventCallback>(
        new xgl::anm::AnimationEventMemberCallback<SoldierBase>(this, &SoldierBase::OnWeaponAnimationEvent));
    controller.SetEventCallback(kWeaponEventName, m_eventCallback);
    // -1 stands for no grip variable; FollowWeaponGrip tests it before it touches the controller.
    m_gripVariable = controller.IsInitialized() ? controller.FindVariable(kGripVariable) : -1;

    m_lockOwner = nullptr;
    m_lockLevel = 0;
    guardSoundCooldown = 0;
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer()) {
        if (!sounds->GetSePreset(kGuardSound, &guardSound))
            tpk::DebugPrint(u"SoundController::GetSePreset( error name : %ls )\n", kGuardSound);
    }
    RegisterSoldierActions();
    ai.agent.Bind(this, &ai.record);

    GameDataLink& data = GetGameData();
    m_elevation = data.FindAchievementVariable(u"elevation");
    m_maxElevation = data.FindAchievementVariable(u"max_elevation");
    guardHalfAngle = -1.0f;
    guardDamageFactor = 1.0f;

    BuildSets(document);
    ApplySoldierColor(m_playerIndex);
    spotlights.Initialize(model, document, GetWorld());
}

SoldierBase::~SoldierBase() {
    ai.record.current = nullptr;
    // The phantom is taken out of its physics world before the reference is dropped; one that was
    // never added, or already removed, has no world and is only released.
    if (ai.probe && ai.probe->GetWorld()) ai.probe->GetWorld()->RemovePhantom(ai.probe.Get());
    ai.probe.Release();
    xgl::anm::CASController& controller = model.Controller();
    // The controller holds a plain pointer to this soldier, so it is cleared here, but only if
    // nobody else has registered since.
    if (controller.userCallback == this) controller.userCallback = nullptr;
    m_onlinePlayer.Reset();
    spot.Release();
    spotlights.Release();
    m_actionSet = nullptr;
    // The sets' agents go before the sets; the weapons are the scene's.
    for (WeaponSet& set : m_sets) set.agent.Bind(nullptr, nullptr);
    // The span is only a view of m_setArray, so it is emptied before the array is freed. The
    // unbinding loop above needs both still alive.
    m_sets = {};
    m_setArray.reset();
    m_weapons.clear();
}

void SoldierBase::RegisterSoldierActions() {
    // Appended after the human's own so that peers agree on the indices;
    // each entry dispatches through the virtual slot.
    using HumanFunction = StateMachineTable::ActionTable::Function<HumanBase>;
    using SoldierFunction = StateMachineTable::ActionTable::Function<SoldierBase>;
    auto& table = stateRecord.table;
    table.AddFunction(StateMachineTable::ActionTable::Handle(new HumanFunction(&HumanBase::Ragdoll, this)));
    table.AddFunction(StateMachineTable::ActionTable::Handle(new HumanFunction(&HumanBase::Swim, this)));
    // The count is read just before the entry is added, so it equals the index WeaponAction is
    // about to get. Moving this line or inserting an entry between the two would make
    // IsInWeaponAction test the wrong action.
    m_weaponActionIndex = static_cast<int32_t>(table.Count());
    table.AddFunction(StateMachineTable::ActionTable::Handle(new SoldierFunction(&SoldierBase::WeaponAction, this)));
    table.AddFunction(StateMachineTable::ActionTable::Handle(new HumanFunction(&HumanBase::Ride, this)));
    table.AddFunction(StateMachineTable::ActionTable::Handle(new HumanFunction(&HumanBase::Eaten, this)));
}

bool SoldierBase::IsPlayer() const { return playerInput != nullptr || static_cast<bool>(m_onlinePlayer); }

bool SoldierBase::IsInWeaponAction() const {
    return m_weaponActionIndex >= 0 && agent.GetCurrentActionIndex() == m_weaponActionIndex;
}

// ---------------------------------------------------------------------------
// Body-state overrides

void SoldierBase::Swim(int32_t phase, void* a, void* b) {
    if (phase == 0) EndSnipeModes();
    HumanBase::Swim(phase, a, b);
}

void SoldierBase::Ragdoll(int32_t phase, void* a, void* b) {
    if (phase == 0) CancelWeaponActions();
    HumanBase::Ragdoll(phase, a, b);
}

void SoldierBase::Eaten(int32_t phase, void* a, void* b) {
    // The base runs first so that bit 0x4 ends up clear whatever its enter phase wrote to
    // poseFlags. The lock is set on entering and WeaponStep counts it down meanwhile, so it blocks
    // triggers and reload for at most 120 steps (2 s), or until the leave phase clears it.
    HumanBase::Eaten(phase, a, b);
    if (phase == 0) {
        poseFlags &= ~kPoseNoSpecial;
        weaponLock = kWeaponLockSteps;
    } else if (phase == 2) {
        weaponLock = 0;
    }
}

void SoldierBase::Ride(int32_t phase, void* a, void* b) {
    if (phase == 0) {
        PlaySoldierSound(kRideSound, GetPosition());
        SetAllCurrentVisible(false, false);
        for (WeaponBase* weapon : m_weapons) {
            // Only scopes of secondary type 1 are switched off on boarding; other weapons keep
            // their snipeMode. The state is reset by hand, with the sound played at the weapon and
            // the zoom put back to 1.
            if (!weapon || !weapon->snipeMode || weapon->GetParams().secondaryFireType != 1) continue;
            weapon->snipeMode = 0;
            PlaySoldierSound(kSnipeOffSound, weapon->GetWorld().GetRow(3));
            weapon->zoom = 1.0f;
        }
        // Weapon work is cancelled before the base enters the ride, so no weapon still owns the
        // action lock when the riding state starts.
        CancelWeaponActions();
    } else if (phase == 2) {
        SetAllCurrentVisible(true, true);
    }
    HumanBase::Ride(phase, a, b);
}

// Touches just the weapon each set currently holds; the rest of the weapon list keeps its
// visibility and reload flag.
void SoldierBase::SetAllCurrentVisible(bool show, bool progress) {
    for (WeaponSet& set : m_sets) {
        if (!set.current) continue;
        set.current->SetVisible(show);
        set.current->reloadMayProgress = progress ? 1 : 0;
    }
}

void SoldierBase::WeaponAction(int32_t phase, void* a, void*) {
    if (phase == 0) {
        // 0x9 leaves bit 0x4 clear, so the weapon that drives this action can still take the
        // action lock. The argument is the set in the enter phase alone, which is why it is kept
        // in m_actionSet until the leave phase.
        poseFlags = 0x9;
        turn.yawOffsetTarget = 0.0f;
        m_actionSet = static_cast<WeaponSet*>(a);
        SendWeaponActionEvent();
    } else if (phase == 2) {
        m_actionSet = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Update

void SoldierBase::SafeUpdate() {
    model.UpdateTransform();
    // Lamps shine in dark maps, and not from inside a closed cabin.
    const VehicleSeat* taken = LiveSeat();
    spotlights.Update(GetWorld(), GetWeaponLink().IsUndergroundMap() && (!taken || taken->riderVisible != 0));
}

// Without a seat, or with an aim view of another kind, the soldier's own position and forward row
// stand. With a node view the direction is the plain difference of two points, so its length is
// their distance and not 1.
void SoldierBase::GetSpotRay(Vector* origin, Vector* direction) const {
    *origin = GetPosition();
    *direction = GetWorld().GetRow(2);
    // A rider points where its seat's aim view looks.
    const VehicleSeat* taken = LiveSeat();
    if (!taken) return;
    const VehicleAimView& view = taken->aimView;
    if (view.kind == VehicleAimView::kFixed) {
        *origin = view.fixed.GetRow(3);
        *direction = view.fixed.GetRow(2);
    } else if (view.kind == VehicleAimView::kNodes) {
        *origin = view.from;
        *direction = tpk::mt::Vec3Sub(view.to, view.from);
    }
}

void SoldierBase::Update(const xgs::game::UpdateContext& context) {
    // The base goes first because it fills the input bytes that WeaponStep reads below. The
    // knock-back then fades by a tenth a step: after 10 steps about 35 percent is left.
    HumanBase::Update(context);
    knockBackVelocity.x *= 0.9f;
    knockBackVelocity.y *= 0.9f;
    knockBackVelocity.z *= 0.9f;
    --guardSoundCooldown;
    WeaponStep(context);
    FollowOwnerStep();
    BulletPowerStep();
    if (playerInput) PlayerStep();
    // Kept last, so the rest of the step still runs on a soldier whose online player has just
    // gone.
    if (m_onlinePlayer && !IsOnlinePlayerPresent(m_onlinePlayer)) Remove();
}

void SoldierBase::WeaponStep(const xgs::game::UpdateContext& context) {
    // The guard is rebuilt from the held weapons each step. -1 and 1 mean no guard, and they
    // remain when no weapon raises one below.
    guardHalfAngle = -1.0f;
    guardDamageFactor = 1.0f;
    if (weaponLock > 0) --weaponLock;

    float movement = 1.0f, smoothing = 1.0f, aimSpeed = 1.0f, guardDamage = 1.0f, guardSum = 0.0f;
    float zoomMax = 1.0f;
    const bool alive = durability > 0.0f;
    for (size_t i = 0; i < m_sets.size(); ++i) {
        WeaponSet& set = m_sets[i];
        WeaponBase* weapon = set.current;
        if (!weapon) continue;
        zoomMax = std::max(zoomMax, weapon->zoom);
        weapon->condition = airborneSteps < 1 ? 1 : 0;
        // Just the first two sets have trigger and secondary bytes; this test also keeps i inside
        // the two-element byte tables.
        const bool hasButtons = i < 2;
        const bool secondaryHeld = hasButtons && input.buttons[kSecondaryByte[i]] != 0;
        const int32_t secondaryType = weapon->GetParams().secondaryFireType;
        if ((poseFlags & (kPoseNoSpecial | kPoseNoSwitch)) == 0 && weaponLock < 1) {
            // One reload press reaches the current weapon of every set, and each sends its own
            // event with its set index.
            if (input.buttons[kReloadByte]) {
                weapon->Reload(true);
                SendReloadEvent(static_cast<int32_t>(i));
            }
            if (hasButtons && input.buttons[kTriggerByte[i]]) weapon->triggerLatch = 1;
            if (secondaryHeld && secondaryType == 6 && alive) weapon->secondaryLatch = 1;
        }
        // A secondary other than type 6 needs neither a free pose nor a run-out weaponLock, but it
        // is blocked while riding. Type 6 is the reverse: it goes through the gate above and works
        // from a seat if the pose flags allow it.
        if (secondaryHeld && secondaryType != 6 && ridden == nullptr && alive) weapon->secondaryLatch = 1;
        // The rumble is only ever raised here, so the strongest recoil of all sets wins. A recoil
        // of 0.3 asks for level 0.6 and leaves a stronger level alone.
        if (2.0f * weapon->recoil > largeMotor.level) {
            largeMotor.level = 2.0f * weapon->recoil;
            largeMotor.hold = 4;
        }
        if (set.record.current) {
            set.record.current->Run(1, const_cast<xgs::game::UpdateContext*>(&context), nullptr);
            set.record.time += context.elapsed;
            ++set.record.steps;
        }
        // The set's step may switch weapons.
        weapon = set.current;
        // From here on the modifiers are those of the weapon held after the switch, and a set left
        // empty adds nothing.
        if (!weapon) continue;
        // Each set overwrites the last one's value, so the offset of the last set holding a weapon
        // applies.
        aimAngleOffset = weapon->GetParams().angleAdjust;
        const WeaponBase::OwnerModifier& m = weapon->modifier;
        // The factors of all sets multiply, and the floor is applied after each one: two weapons
        // at 0.4 give 0.4, then 0.16, raised to 0.25. The floor keeps a heavily loaded soldier
        // from stopping altogether.
        if (m.flags & 0x4) movement = std::clamp(movement * m.movement, 0.25f, 1.0f);
        if (m.flags & 0x2) smoothing = std::clamp(smoothing * m.aimSmoothing, 0.03125f, 1.0f);
        if (m.flags & 0x1) aimSpeed = std::clamp(aimSpeed * m.aimSpeed, 0.03125f, 1.0f);
        if (m.flags & 0x8) {
            // Guards stack in two ways: damage factors multiply while angles add up. Two guards of
            // 0.5 let a quarter of the damage through over the sum of their angles.
            guardDamage *= m.guardDamage;
            guardSum += m.guardAngle;
        }
        if (m.flags & 0x10) {
            // The kick goes into the raw and the smoothed aim alike; put into one alone, the
            // smoothing would blur it or pull it back. Pitch is held to a quarter turn up or down,
            // yaw is left free.
            for (Vector* v : {&aimAngles, &smoothedAim}) {
                v->x = std::clamp(v->x + m.kick.x, -kPitchClamp, kPitchClamp);
                v->y += m.kick.y;
                v->z += m.kick.z;
            }
        }
    }
    if ((captureState == 1 || captureState == 3) && IsOnlineMode()) dealtFactor *= 0.5f;

    aimSmoothing = 0.3f * smoothing;
    const bool padBound = playerInput && (playerInput->device != 0 || xgs::controller::UsePadScheme != 0);
    if (padBound && !s_padAimSmoothingOff) {
        // A soldier without a player index uses player 0's setting. The curve falls from 1 at s =
        // 0 to 0.1 at s = 1, with 0.325 at s = 0.5. A weapon that slows the aim wins if it is
        // slower still: smoothing 0.5 gives 0.15, which beats 0.325.
        const float s = GetGameData().GetPadAimAssist(std::max(m_playerIndex, 0));
        const float assisted = 0.1f + 0.9f * (1.0f - s) * (1.0f - s);
        aimSmoothing = (smoothing < 1.0f && 0.3f * smoothing < assisted) ? 0.3f * smoothing : assisted;
    }
    cameraZoom = zoomMax;
    speedMultiplier = movement;
    aimSpeedLimit = aimSpeed;
    // A product of 0.99 or more counts as no guard, so the angle stays -1 even if a weapon
    // supplied one.
    if (guardDamage < 0.99f) {
        guardHalfAngle = guardSum;
        guardDamageFactor = guardDamage;
    }
    SlotButtons();
    if (input.buttons[HumanInput::kRidePressed]) EnterVehicle();
}

void SoldierBase::SlotButtons() {
    // Asked again for each button, since a switch made by an earlier button in the same step may
    // change the pose flags or the lock.
    auto allowed = [this] { return m_lockLevel < 1 && (poseFlags & kPoseNoSwitch) == 0; };
    for (int32_t j = 0; j < 3; ++j)
        if (input.buttons[kSlotByte[j]] && allowed()) SelectWeaponSlot(j);
    if (input.buttons[kNextWeaponByte] && allowed()) NextWeapon();
    if (input.buttons[kPrevWeaponByte] && allowed()) PrevWeapon();
}

void SoldierBase::FollowOwnerStep() {
    for (WeaponBase* weapon : m_weapons) {
        if (!weapon) continue;
        // Done for the whole list, put-away weapons included. The matrix must be set before
        // FollowOwnerNodes so that the weapon is placed from this step's position.
        weapon->aimMatrix = GetWorld();
        weapon->bulletTeam = team;
        weapon->ownerVelocity = smoothedVelocity;
        weapon->FollowOwnerNodes();
    }
}

void SoldierBase::BulletPowerStep() {
    float f = 1.0f;
    if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
        f = aiDamageFactor;
        GameObjectBase* top = this;
        // A formation chain is short; the bound only guards a broken one.
        for (int32_t guard = 0; guard < 64 && top->GetFormationLeader(); ++guard) top = top->GetFormationLeader();
        // The head of the formation decides: under a leader that is not AI-driven, or one without
        // autoJoin, the divisor is 1 and the start countdown stands still.
        if (!(top->GetAppliedFlags() & UpdateFlags::AiUpdate) || !top->autoJoin) {
            encounterDivisor = 1.0f;
        } else {
            encounterDivisor = 3.0f;
            if (aiStartCountdown > 0) {
                --aiStartCountdown;
                // While the countdown runs, an AI soldier deals a tenth and takes a hundredth.
                // With damageDealtMultiplier 2 and aiDamageFactor 0.5 its bullets get 0.1 instead
                // of 1.
                f = 0.1f * aiDamageFactor;
                takenFactor *= 0.01f;
            }
        }
    }
    for (WeaponBase* weapon : m_weapons)
        if (weapon) weapon->bulletPowerFactor = damageDealtMultiplier * f;
}

void SoldierBase::PlayerStep() {
    if (input.buttons[kMarkerByte]) {
        Vector origin, direction, point;
        xgs::game::SceneObject* target = nullptr;
        GetSpotRay(&origin, &direction);
        // Nothing hit means no marker, and the event goes out only if PlaceSpot accepted the
        // point.
        if (SoldierSpot::CastSpotRay(origin, direction, this, ridden, &point, &target))
            if (spot.PlaceSpot(point, target, this, IsOnlineMode() && !IsRemoteCopy())) SendSpotEvent();
    }
    GameDataLink& data = GetGameData();
    const float height = GetPosition().y;
    if (m_maxElevation && m_maxElevation->kind == 1) {
        // The running maximum never drops, whereas the plain elevation below follows the soldier
        // down again. Both are skipped unless the variable exists and is of kind 1, the one whose
        // floatValue is used here.
        m_maxElevation->floatValue = std::max(m_maxElevation->floatValue, height);
        data.CheckAchievementVariable(m_maxElevation);
    }
    if (m_elevation && m_elevation->kind == 1) {
        m_elevation->floatValue = height;
        data.CheckAchievementVariable(m_elevation);
    }
    // A downed soldier picks nothing up, though its marker and height tracking above still work.
    // The search centre is raised by 1 unit from the soldier's position.
    if (durability > 0.0f) {
        if (DropItemManager* drops = DropItemManager::GetInstance()) {
            Vector at = GetPosition();
            at.y += kPickupLift;
            drops->CheckPickup(this, at, kPickupRadius, m_squadHeal);
        }
    }
}

// ---------------------------------------------------------------------------
// Messages and the action lock

bool SoldierBase::OnMessage(uint32_t code, void* payload) {
    switch (code) {
        case kMsgTakeLock: {
            const auto* m = static_cast<const WeaponBase::LockMessage*>(payload);
            return m && TakeActionLock(m->weapon, m->level);
        }
        // The payload is the weapon itself here, unlike the take and ask messages, which carry a
        // LockMessage and answer false on null.
        case kMsgReleaseLock:
            return ReleaseActionLock(static_cast<WeaponBase*>(payload));
        case kMsgCanTakeLock: {
            const auto* m = static_cast<const WeaponBase::LockMessage*>(payload);
            return m && CanTakeActionLock(m->weapon, m->level);
        }
        case kMsgWeaponsReady:
            return AreWeaponsReady();
        default: {
            bool handled = false;
            // The answer alone cannot tell a refused message from an unknown one, so the separate
            // flag decides whether the human base gets it.
            const bool answer = OnSoldierMessage(code, payload, &handled);
            return handled ? answer : HumanBase::OnMessage(code, payload);
        }
    }
}

bool SoldierBase::TakeActionLock(WeaponBase* owner, int32_t level) {
    if (poseFlags & kPoseNoSpecial) return false;
    if (owner != m_lockOwner) {
        // Another weapon needs a strictly higher level: against a lock held at 1, a request at 1
        // fails and one at 2 takes over. A free lock has level 0, so a request must be at least 1.
        // The present owner skips this test and may also lower its own level.
        if (m_lockLevel >= level) return false;
        if (m_lockOwner) {
            // The old owner's pending request is cleared before it is told, so OnActionInterrupted
            // already sees it inactive. Its first argument is true here alone, for a lock taken
            // away by another weapon.
            m_lockOwner->ownerRequest.active = 0;
            m_lockOwner->ownerRequest.restart = 0;
            m_lockOwner->OnActionInterrupted(true, level);
        }
    }
    m_lockOwner = owner;
    m_lockLevel = level;
    return true;
}

bool SoldierBase::ReleaseActionLock(WeaponBase* owner) {
    // The level test keeps a null owner from matching a lock that is already free; a weapon that
    // lost the lock meanwhile gets false and disturbs nobody.
    if (m_lockLevel == 0 || owner != m_lockOwner) return false;
    if (owner) owner->OnActionInterrupted(false, 0);
    m_lockOwner = nullptr;
    m_lockLevel = 0;
    return true;
}

bool SoldierBase::CanTakeActionLock(WeaponBase* owner, int32_t level) const {
    if (poseFlags & kPoseNoSpecial) return false;
    if (owner == m_lockOwner) return true;
    return m_lockLevel < level;
}

bool SoldierBase::AreWeaponsReady() const {
    if (captureState == 1 || captureState == 3) return false;
    for (const WeaponSet& set : m_sets)
        if (set.current && !set.current->readyFlag) return false;
    return true;
}

void SoldierBase::CancelWeaponActions() {
    // Ends the lock as a normal release would, and before the loop, so that no weapon holds it
    // while the selected ones are reset and activated again.
    if (m_lockOwner) m_lockOwner->OnActionInterrupted(false, 0);
    m_lockOwner = nullptr;
    m_lockLevel = 0;
    for (WeaponBase* weapon : m_weapons) {
        if (!weapon || !weapon->selected) continue;
        weapon->selected = 0;
        weapon->ResetFireState();
        weapon->OnDeactivate();
        weapon->Activate();
    }
}

void SoldierBase::SetWalkVelocity(const tpk::mt::Vector& velocity) {
    // The w component is carried over, since callers supply just a three-part velocity.
    walk.verticalVelocity = {velocity.x, velocity.y, velocity.z, walk.verticalVelocity.w};
    if (walk.surface.supportedState != pal::physics::kSupported && velocity.y > 0.0f) walk.jumping = 1;
}

void SoldierBase::LeaveGround() {
    walk.surface.supportedState = pal::physics::kUnsupported;
    walk.jumping = 1;
}

void SoldierBase::ResetModelForDownMove() {
    model.ResetNodeOverrides(GetWorld(), -1);
    if (mainLayer >= 0 && model.Controller().IsInitialized()) model.Controller().CapturePose(mainLayer);
}

Booster* SoldierBase::CreateBackJet(const tpk::mt::Matrix* world) {
    xgs::game::System* system = xgs::game::System::GetInstance();
    // Callers must handle null, as there may be no scene system.
    if (!system) return nullptr;
    Booster::InitParam init;
    init.m_carrier = this;
    init.m_follow_matrix = world;
    init.m_width = 1.0f;
    init.m_length = 1.0f;
    init.m_color_start = {0.5f, 1.0f, 1.5f, 1.0f};
    init.m_color_end = {-1.5f, -1.5f, 0.0f, 0.0f};
    return system->CreateBooster(world, init);
}

// Closes 2 percent of the gap to 1 per call: from 0 it goes to 0.02, then 0.0396, and half the gap
// is gone after about 35 calls.
void SoldierBase::EaseCameraFollow() { cameraFollowRate += (1.0f - cameraFollowRate) * kCameraFollowEase; }

void SoldierBase::EndSnipeModes() {
    // The test matters because the call is a toggle: on a weapon out of snipe mode it would switch
    // the mode on.
    for (WeaponBase* weapon : m_weapons)
        if (weapon && weapon->snipeMode) weapon->ToggleSnipeMode();
}

void SoldierBase::MarkPlayerWeapons() {
    // Marks the weapons in the list at the time of the call; one added later needs another call.
    for (WeaponBase* weapon : m_weapons)
        if (weapon) weapon->bulletRecord.m_player_weapon = 1;
}

// ---------------------------------------------------------------------------
// Animation events and the grip

void SoldierBase::OnWeaponAnimationEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info) {
    if (!info) return;
    // The animation must be the one the weapon asked for, so events of a clip that is still
    // blending out, or that belongs to another weapon, are dropped.
    auto deliver = [&](WeaponBase* weapon) {
        if (weapon && weapon->selected && weapon->ownerRequest.active &&
            weapon->ownerRequest.animation == info->animation)
            weapon->OnOnwerAnimationEvent(parameters);
    };
    // The main layer is shared by all sets, so the event names its set in "weapon_set", set 0 by
    // default. On the other layers the layer itself identifies the set.
    if (static_cast<int32_t>(info->layer) == mainLayer) {
        const int32_t index = parameters ? parameters->GetInt(u"weapon_set", 0) : 0;
        if (index < 0 || static_cast<size_t>(index) >= m_sets.size()) {
            tpk::DebugPrint(u"SoldierBase::OnWeaponAnimationEvent( no weapon set %d )\n", index);
            return;
        }
        deliver(m_sets[static_cast<size_t>(index)].current);
        return;
    }
    for (WeaponSet& set : m_sets)
        if (set.layer >= 0 && static_cast<uint32_t>(set.layer) == info->layer) deliver(set.current);
}

void SoldierBase::FollowWeaponGrip(int32_t flag) {
    if (flag != 0 || m_sets.empty()) return;
    WeaponBase* weapon = m_sets.front().current;
    if (!weapon) return;
    // The weapon is moved to the soldier's present matrix first; otherwise the grip read below
    // would be the one of its former place and the hand would trail behind.
    weapon->aimMatrix = GetWorld();
    weapon->FollowOwnerNodes();
    if (!weapon->GetGripNode() || m_gripVariable == -1) return;
    xgl::anm::CASController::Variable* variable = model.Controller().GetVariable(m_gripVariable);
    if (!variable) return;
    tpk::mt::Matrix::Multiply(variable->matrix, weapon->GetGripLocal(), weapon->GetGripNode()->world);
    variable->matrixSet = 1;
}

// ---------------------------------------------------------------------------
// Colours

void SoldierBase::ApplySoldierColor(int32_t player) {
    const tpk::TpoDocument document = GetParameterDocument();
    // Each entry is a pair: a list of bindings, each with a name and a parameter, and a colour
    // source. The source is either an array with the colour itself or a number that picks one of
    // the player's colour slots.
    const tpk::TpoValue* entries = document.FindValue(kKeyColor);
    if (!entries) return;
    const GameDataLink& data = GetGameData();
    const bool online = data.IsOnlineMode();
    for (int32_t e = 0; e < entries->GetArrayCount(); ++e) {
        const tpk::TpoValue* entry = entries->GetElement(e);
        const tpk::TpoValue* bindings = entry ? entry->GetElement(0) : nullptr;
        const tpk::TpoValue* source = entry ? entry->GetElement(1) : nullptr;
        if (!source) continue;
        Vector colour{0.0f, 0.0f, 0.0f, 1.0f};
        if (source->Is(tpk::TpoValueType::Array)) {
            float* c[4] = {&colour.x, &colour.y, &colour.z, &colour.w};
            // Components the array leaves out keep their defaults: [1, 0.5] gives (1, 0.5, 0, 1).
            // More than four are ignored.
            for (int32_t k = 0; k < std::min(source->GetArrayCount(), 4); ++k) *c[k] = SoldierFloatAt(source, k, *c[k]);
        } else {
            if (player < 0) continue;
            const int32_t slot = source->GetInt(-1);
            const GameDataLink::Equipment* equipment = nullptr;
            if (!online) {
                equipment = data.GetLocalEquipment(player);
            } else if (player < 4 && (slot == 0 || slot == 1)) {
                equipment = data.GetOnlineEquipment(player);
            }
            // White is the online answer when the player has no usable record or the slot is out
            // of range.
            colour = {1.0f, 1.0f, 1.0f, 1.0f};
            const bool inRange = slot >= 0 && slot < GameDataLink::kColourSlots;
            if (equipment && inRange && equipment->soldierClass >= 0 &&
                equipment->soldierClass < GameDataLink::kSoldierClasses) {
                const GameDataLink::ColourSlot& s = equipment->colours[equipment->soldierClass][slot];
                // The selected index is clamped because it comes from the equipment record and
                // indexes a fixed palette. Alpha is forced to 1 whatever the palette holds.
                const Vector& chosen = s.entries[std::clamp(s.selected, 0, GameDataLink::kColourEntries - 1)];
                colour = {chosen.x, chosen.y, chosen.z, 1.0f};
            } else if (!online) {
                // No record to read offline: the model keeps its colour.
                continue;
            }
        }
        // The material call takes raw 32-bit words, so the float bits are passed unchanged; a
        // numeric cast would turn 0.5 into 0.
        const uint32_t words[4] = {std::bit_cast<uint32_t>(colour.x), std::bit_cast<uint32_t>(colour.y),
                                   std::bit_cast<uint32_t>(colour.z), std::bit_cast<uint32_t>(colour.w)};
        for (int32_t b = 0; bindings && b < bindings->GetArrayCount(); ++b) {
            const tpk::TpoValue* binding = bindings->GetElement(b);
            const char16_t* parameter = SoldierStringAt(binding, 1);
            model.SetMaterialParameter(SoldierStringAt(binding, 0), parameter ? parameter : u"", words);
        }
        // Recorded even if the entry has no bindings, so the count covers resolved entries and not
        // material writes.
        lastAppliedColour = colour;
        ++appliedColours;
    }
}

bool SoldierBase::s_padAimSmoothingOff = false;
