/*
 * Runs a flying and walking enemy as phase-driven actions on one state record shared with the
 * insect base's locomotion. Each step Update advances the flight, turns the command bytes into
 * action changes, lets the base update and then feeds the capture holder its current locators.
 * Most actions start a clip and wait for its end, while the clip's named events call back to fire
 * flames, start flight and check, hurt or release prey. Damage arrives through OnDamageReaction,
 * OnStagger and OnKilled, which push the ragdoll or change the action. Construction loads sounds
 * and locators before SetupCapture and SetLevel read them.
 */
#include "game/enemies/insects/DragonSmall.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"

using tpk::mt::Matrix;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

// Indexed by DragonClip, so a name and its enumerator must stay at the same position; FindClips
// turns this list into clipIndex in the same order.
const char16_t* const DragonSmall::kDragonClipNames[kDragonClipCount] = {
    u"ground_attack", u"capture",      u"fly_begin",    u"fly",          u"glide_start",
    u"glide",         u"glide_fly",    u"glide_end",    u"landing",      u"fly_attack",
    u"damage_1",      u"damage_2",     u"damage_3",     u"fly_damage_1", u"fly_damage_2",
    u"fly_damage_3",  u"fly_damage_large", u"dead",     u"down",         u"wakeup"};
// ActionDown passes this list to BeginTumble with a count of 3 written out there, so both change
// together.
const char16_t* const DragonSmall::kDownNodes[3] = {u"koshi", u"spine1", u"spine2"};

// RegisterMotionActions adds the actions to the state table in this order and GetMotionIndex
// searches the same array, which keeps the two numberings equal.
const DragonSmall::DragonAction DragonSmall::kMotionActions[kMotionActionCount] = {
    &DragonSmall::ActionTakeOff,     &DragonSmall::ActionHover,       &DragonSmall::ActionGlideStart,
    &DragonSmall::ActionGlide,       &DragonSmall::ActionGlideEnd,    &DragonSmall::ActionLanding,
    &DragonSmall::ActionFlyAttack,   &DragonSmall::ActionGroundAttack, &DragonSmall::ActionCapture,
    &DragonSmall::ActionBiteGround,  &DragonSmall::ActionThrowGround, &DragonSmall::ActionBiteAir,
    &DragonSmall::ActionThrowAir,    &DragonSmall::ActionFlinch,      &DragonSmall::ActionDown,
    &DragonSmall::ActionWakeUp,      &DragonSmall::ActionDead};

namespace {

// A damage radius above this counts as a blast; anything at or below it is handled as a direct
// hit.
constexpr float kDragonEpsilon = 0.000001f;
// Shared by the ground and the air bite, which both draw an index with ObjectInt(3); a change in
// the number of names has to reach both draws.
const char16_t* const kBiteNames[3] = {u"capture_bite", u"capture_impact", u"capture_swing"};

// A missing array or element reads as 0, so SetLevel can take its settings without checking each
// one, and has to guard the one it divides by.
float DragonElement(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(0.0f) : 0.0f;
}

Vector DragonVector4(const tpk::TpoValue* value) {
    const tpk::TpoVector4 v = tpk::ReadTpoVector4(value);
    return {v.v[0], v.v[1], v.v[2], v.v[3]};
}

// Shortens a vector to the given length and keeps its direction: a length of 240 with a limit of
// 120 is scaled by 0.5. The negated test also returns a vector of NaN length unchanged, and a zero
// vector never reaches the division when the limit is not negative.
Vector DragonLimit(const Vector& v, float most) {
    const float length = tpk::mt::Vec3Length(v);
    if (!(length > most)) return v;
    return tpk::mt::Vec3Scale(v, most / length);
}

}  // namespace

// Every clip index starts at -1 before the early returns below, so a dragon that stops part way
// holds no random indices.
DragonSmall::DragonSmall(InitParam& param) : DragonBase(param, u"glide_fly") {
    for (int32_t& index : clipIndex) index = -1;
    // A dead dragon leaves its team's list but keeps its team number.
    flags &= ~GameObjectFlags::LeavesTeamOnDeath;
    // The base removed itself when a key of its own was missing.
    if (IsRemoving()) return;
    // Without its keys the dragon stays half built: no clips, sounds, capture holder or motion
    // actions are set up past this point.
    if (!ReadDragonParameters(m_document)) return;

    SetupAnimations();
    reactions.Initialize(&Model().Controller(), u"random_reaction", m_document.FindValue(kKeyRandomReactionTable));
    // Kept so that OnMoveBoundsClamped can give the body its normal gravity back when it ends a
    // tumble.
    savedGravity = Cling().gravity;

    bloodScale = m_document.GetFloat(kKeyBloodScale, 1.0f);
    deathBloodScale = m_document.GetFloat(kKeyDeadBloodScale, 1.0f);
    bloodColour = DragonVector4(m_document.FindValue(kKeyBloodColor));
    deathBloodColour = DragonVector4(m_document.FindValue(kKeyDeadBloodColor));
    FindWakeNode(m_document.GetString(kKeyWakeUpNode));
    ragdollReactionScale = m_document.GetFloat(kKeyRagdollReactionScale, 1.0f);
    previousFlightState = 1;
    justLanded = 0;
    levelBloodFactor = 1.0f;

    ResetMoveBounds(kBoundsMarginDragon);
    AnimationModel& model = Model();
    model.GetMabEntry(&muzzle, kLocatorMuzzle);
    // Has to come before SetupCapture and SetLevel, which copy the grab, hold and flame bullet
    // sounds out of the loaded set.
    LoadSounds(m_document.FindValue(kKeySeTable), kSeCount);
    model.GetMabEntry(&captureVolume, kLocatorCapture);
    model.GetMabEntry(&holdPoint, kLocatorHold);
    SetupCapture();

    flameCone = 0.1f;
    // The agent is bound and the table filled before the first ChangeAction, since the hover
    // action is started out of that table.
    motion.Bind(&stateRecord, this);
    RegisterMotionActions();
    motion.ChangeAction(&DragonSmall::ActionHover);
    // Needs the parameter document and the sounds, and replaces the flame cone set above with the
    // value from the attack setting.
    SetLevel(kReferenceLevel);
    // Comes last, so the hover and level changes above happen before the online state is set up.
    if (IsOnlineMode()) InitOnlineSync();
}

// The capture holder's callback carries a raw pointer to this dragon, so the prey is let go and
// the probing stopped while the dragon still exists.
DragonSmall::~DragonSmall() {
    ReleaseSoundPlaybackHandle(carriedSound);
    capture.Release(0);
    capture.StopProbing();
}

// Asks only for the keys; the values are read later by the constructor and, for the two attack
// settings, by each SetLevel call.
bool DragonSmall::ReadDragonParameters(const tpk::TpoDocument& document) {
    return RequireKeys(document,
                       {kKeyRandomReactionTable, kKeyBloodScale, kKeyDeadBloodScale, kKeyBloodColor,
                        kKeyDeadBloodColor, kKeyWakeUpNode, kKeyRagdollReactionScale, kKeySeTable,
                        kKeyAttackBulletSetting, kKeyAttackCaptureSetting},
                       u"DragonSmall::DragonSmall");
}

// The strings are the event names the clips raise, in order: fire, flight start, glide start, prey
// check start, prey check end, prey damage, prey release and prey restraint. A handler runs only
// when a clip raises its name, so the actions depend on the clips for shots and capture checks.
void DragonSmall::SetupAnimations() {
    BindEvents<DragonSmall>(this, {{u"発射", &DragonSmall::OnFireEvent},
                                   {u"飛行開始", &DragonSmall::OnFlightStartEvent},
                                   {u"滑空開始", &DragonSmall::OnGlideStartedEvent},
                                   {u"捕食判定開始", &DragonSmall::OnCaptureCheckBegin},
                                   {u"捕食判定終了", &DragonSmall::OnCaptureCheckEnd},
                                   {u"捕食ダメージ", &DragonSmall::OnCaptureDamage},
                                   {u"捕食開放", &DragonSmall::OnCaptureRelease},
                                   {u"捕食拘束", &DragonSmall::OnCaptureRestraint}});
    FindClips(kDragonClipNames, kDragonClipCount, clipIndex);
    FindFlightClips();
}

void DragonSmall::RegisterMotionActions() {
    for (DragonAction action : kMotionActions)
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
            new StateMachineTable::ActionTable::Function<DragonSmall>(action, this)));
}

void DragonSmall::SetupCapture() {
    // The capture volume's radius rides in the entry's first extra word.
    if (captureVolume.locator) std::memcpy(&captureRadius, &captureVolume.locator->word16, sizeof(float));
    // The radius comes from raw bits, so a NaN, infinite or negative value is replaced by 0 before
    // the probe is created with it.
    if (!std::isfinite(captureRadius) || captureRadius < 0.0f) captureRadius = 0.0f;
    capture.Create(1, this, Cling().world, kCaptureFilter, captureRadius);
    capture.onEvent = &DragonSmall::OnCaptureEvent;
    // The callback is a static function, so the dragon travels as an integer and has to be cast
    // back to the same type there.
    capture.userData = reinterpret_cast<uint64_t>(this);
    capture.captureSound = Se(kSeGrab);
    capture.holdSound = Se(kSeHold);
}

// Searches the motion actions for the running one. The result is -1 while one of the insect base's
// own actions, such as ActionStand, holds the shared record.
int32_t DragonSmall::GetMotionIndex() const {
    for (int32_t i = 0; i < kMotionActionCount; ++i)
        if (motion.IsRunning(kMotionActions[i])) return i;
    return -1;
}

// ---- Strength ----

void DragonSmall::SetLevel(float level) {
    // Everything below works with the level ApplyLevel returns, not with the raw argument; a is
    // that level relative to the reference, so 1 means reference strength.
    const float x = ApplyLevel(level, "DragonSmall::SetLevel");
    const float a = x / kReferenceLevel;
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float p = data.GetPlayerCountFactor();
    const tpk::TpoValue* setting = m_document.FindValue(kKeyAttackBulletSetting);
    const tpk::TpoValue* grip = m_document.FindValue(kKeyAttackCaptureSetting);

    flameRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    // One shot more for each whole multiple of the reference level: a = 1 gives 2 shots, a = 2.5
    // gives 3, and from a = 7 on the cap of 8 holds.
    shotsPerVolley = std::min(static_cast<int32_t>(std::trunc(a + 1.0f)), kMaxShots);
    const float divisor = DragonElement(setting, 2);
    // Speed is a fixed part plus a part that grows with the level. A divisor of 0, which a missing
    // setting also yields, drops the growing part instead of dividing by zero.
    flameRecord.m_speed = (divisor != 0.0f ? x / divisor : 0.0f) + DragonElement(setting, 1);
    flameRecord.m_alive_time = kFlameLife;
    // The level part never falls below 1: level 12 gives 4 and level 2 gives 1, before the
    // difficulty, player-count and setting factors are multiplied in.
    flameRecord.m_damage = std::max(x / 3.0f, 1.0f) * factors.attack * p * DragonElement(setting, 4);
    flameRecord.m_ignore_friend = true;
    flameRecord.m_size = DragonElement(setting, 0);
    flameRecord.m_hit_size_adjust = kFlameSizeScale;
    flameRecord.m_hit_impulse_adjust = kFlameImpact;
    flameRecord.m_color = {3.0f, 1.5f, 0.0f, 1.5f};
    flameRecord.m_gravity_factor = kFlameGravity;
    flameRecord.m_hit_se = Se(kSeFlameBullet);
    flameCone = DragonElement(setting, 3);

    const float bite = factors.capture * p * DragonElement(grip, 2);
    // With x = 10 and bite = 2 the holding damage is 1 on the ground and 4 in the air, and the
    // clip's damage event deals 20 before its own scale.
    holdDamageGround = x * 0.05f * bite;
    holdDamageAir = 4.0f * holdDamageGround;
    captureEventDamage = x * bite;
    const float base = DragonElement(grip, 0);
    // Equals the base speed at the reference level and moves away from it with the level. With
    // base 1 and growth 0.1, a = 3 gives (3 - 1) * 0.1 + 1 = 1.2; the clamp then keeps it within
    // 0.7 to 1.5.
    captureAnimationSpeed =
        std::clamp((a * base - base) * DragonElement(grip, 1) + base, kCaptureSpeedLow, kCaptureSpeedHigh);
}

// ---- Update and flight ----

void DragonSmall::Update(const xgs::game::UpdateContext& context) {
    // The bounds margin is dropped while prey is held and put back as soon as the jaws are empty.
    SetBoundsMargin(IsHolding() ? 0.0f : kBoundsMarginDragon);
    --damageSoundCooldown;
    if (IsFlying())
        FlightStep();
    else
        Cling().manualMotion = 0;
    modelTilt = tpk::mt::kIdentityQuaternion;
    // Commands are taken only while the running action leaves kFree set; actions that clear
    // locomotionFlags therefore cannot be interrupted by input.
    if (locomotionFlags & kFree) {
        const bool attack = input.commands[1] != 0 && !IsHolding();
        Requests();
        // An attack with empty jaws ends the step here, so the reactions, the base update, the
        // landing check and the capture update are skipped for this step.
        if (attack) return;
    }
    if (reactions.GetLayer() >= 0) {
        // The four groups are 0 ground, 1 ground after an encounter, 2 air and 3 air after an
        // encounter.
        reactions.SetGroup((IsFlying() ? 2 : 0) + (encountered ? 1 : 0));
        reactions.Update(1.0f);
    }
    InsectBase::Update(context);
    TrackLanding();

    // Without a hold locator the prey is held at the dragon's own matrix; the capture volume below
    // falls back in the same way.
    Matrix hold = GetWorld();
    if (holdPoint.locator) holdPoint.GetWorldMatrix(hold);
    if (carriedSound && carriedSound->IsPlaying()) {
        if (IsHolding()) {
            const Vector at = GetPosition();
            carriedSound->position.x = at.x;
            carriedSound->position.y = at.y;
            carriedSound->position.z = at.z;
            carriedSound->dirty = 1;
        } else {
            FadeCarriedSound();
        }
    }
    // Set again each time because the dragon can take off or land with prey in its jaws, and the
    // air rate is four times the ground rate.
    capture.holdDamage = IsFlying() ? holdDamageAir : holdDamageGround;
    Matrix volume = GetWorld();
    if (captureVolume.locator) captureVolume.GetWorldMatrix(volume);
    // The physics body's position is preferred and the object's position is used when there is no
    // body; w is set to 1 to make it a point.
    Vector origin = GetPosition();
    if (const pal::physics::RigidBody* body = Cling().GetBody()) origin = xgs::havok::FromPhysics(body->GetPosition());
    origin.w = 1.0f;
    capture.Update(volume.GetRow(3), hold, &origin, &context.elapsed);
}

// Half a second becomes 0.5 * 60 = 30 steps of fade. The handle is let go at once, so the fading
// sound no longer follows the dragon.
void DragonSmall::FadeCarriedSound() {
    if (carriedSound) carriedSound->Stop(static_cast<int32_t>(kSoundFade * 60.0f));
    ReleaseSoundPlaybackHandle(carriedSound);
}

// Turns the command bytes into action changes. Holding prey swaps the meaning of attack to a
// throw, enables the bite and ignores the go-down command. The tests are independent, so with
// several bytes set each change is requested in turn.
void DragonSmall::Requests() {
    const uint8_t* c = input.commands;
    if (IsHolding()) {
        if (IsFlying()) {
            if (c[1]) motion.ChangeAction(&DragonSmall::ActionThrowAir);
            if (c[2]) motion.ChangeAction(&DragonSmall::ActionBiteAir);
        } else {
            if (c[0]) motion.ChangeAction(&DragonSmall::ActionTakeOff);
            if (c[1]) motion.ChangeAction(&DragonSmall::ActionThrowGround);
            if (c[2]) motion.ChangeAction(&DragonSmall::ActionBiteGround);
        }
        return;
    }
    if (c[1]) {
        // In a glide the volley is fired directly and the glide goes on; in other flight the
        // attack clip is played and its event fires the volley.
        if (IsFlying() && motion.IsRunning(&DragonSmall::ActionGlide))
            FireFlameVolley();
        else if (IsFlying())
            motion.ChangeAction(&DragonSmall::ActionFlyAttack);
        else
            motion.ChangeAction(&DragonSmall::ActionCapture);
        // An attack takes precedence, so take-off and go-down commands of the same step are
        // dropped.
        return;
    }
    if (!IsFlying() && c[0]) motion.ChangeAction(&DragonSmall::ActionTakeOff);
    if (c[3]) motion.ChangeAction(&DragonSmall::ActionDown);
}

// ---- Messages and bounds ----

bool DragonSmall::OnMessage(uint32_t code, void* payload) {
    // The payload may be null but must otherwise point to a Vector, because it is cast without a
    // check.
    if (code != GameObjectMessage::SpawnDirection) return InsectBase::OnMessage(code, payload);
    Vector direction = payload ? *static_cast<const Vector*>(payload) : GetWorld().GetRow(2);
    direction.w = 0.0f;
    // Written as a negated comparison so that a NaN length fails it as well as a zero one; the
    // dragon's own forward axis then replaces the direction.
    if (!(tpk::mt::Vec3LengthSq(direction) > 0.0f) || !std::isfinite(tpk::mt::Vec3LengthSq(direction)))
        direction = GetWorld().GetRow(2);
    Quaternion turn;
    Quaternion::FromTo(turn, direction, GetWorld().GetRow(2));
    LaunchGliding(turn);
    if (!encountered) {
        const Vector at = GetPosition();
        // The direction is not normalised, so its length scales the reach: a unit vector puts home
        // 50 units ahead, a vector of length 2 puts it 100 ahead. An encountered dragon keeps the
        // home it has.
        const Vector ahead = tpk::mt::Vec3Add(at, tpk::mt::Vec3Scale(direction, kSpawnHomeReach));
        home = wanderTarget = wanderSubTarget = {ahead.x, ahead.y, ahead.z, 1.0f};
        subTargetTimer = kSpawnSubTargetSteps;
    }
    return true;
}

// Brings a living dragon that was lifted back from below the bounds straight into hover. The body
// returns to the world and the ragdoll and cling settings are undone before the action changes, so
// hover does not start with tumble state left over.
void DragonSmall::OnMoveBoundsClamped(int32_t bits) {
    if (durability <= 0.0f || !(bits & MoveBounds::kLiftFromBelow)) return;
    freeMotion = 0;
    BodyIntoWorld();
    if (ragdollStarted) {
        ragdollStarted = 0;
        Ragdoll().ResetBodyModes();
    }
    xgs::havok::CharacterControl_Cling& cling = Cling();
    cling.gravity = savedGravity;
    cling.clinging = 1;
    cling.manualMotion = 0;
    cling.releaseSteps = 0;
    motion.ChangeAction(&DragonSmall::ActionHover);
}

// ---- Motion actions ----

void DragonSmall::ChangeFlight(Flight which) {
    // Indexed by the Flight value, so the entries must follow that enum's order. The base asks for
    // flight changes through this override and needs no knowledge of the member functions.
    static const DragonAction kFlightActions[static_cast<int32_t>(Flight::kCount)] = {
        &DragonSmall::ActionTakeOff, &DragonSmall::ActionHover,   &DragonSmall::ActionGlideStart,
        &DragonSmall::ActionGlide,   &DragonSmall::ActionGlideEnd, &DragonSmall::ActionLanding,
        &DragonSmall::ActionWakeUp};
    motion.ChangeAction(kFlightActions[static_cast<int32_t>(which)]);
}

// Starts the carrying sound, but only for a held player. The previous handle is released before
// PlayAt fills it again; Update then moves the sound along and OnGlideLeft fades it.
void DragonSmall::OnGlideEntered() {
    if (!IsHolding()) return;
    auto* held = dynamic_cast<GameObjectBase*>(capture.target.Lock().Get());
    if (!held || !held->IsPlayer()) return;
    ReleaseSoundPlaybackHandle(carriedSound);
    audio::SePreset preset = Se(kSeCarried);
    const Vector at = GetPosition();
    const float position[4] = {at.x, at.y, at.z, 1.0f};
    audio::SePreset::PlayAt(&preset, position, &carriedSound);
}

void DragonSmall::ActionTakeOff(int32_t phase, void*, void*) { FlightAction(Flight::kTakeOff, phase); }
void DragonSmall::ActionHover(int32_t phase, void*, void*) { FlightAction(Flight::kHover, phase); }
void DragonSmall::ActionGlideStart(int32_t phase, void*, void*) { FlightAction(Flight::kGlideStart, phase); }
void DragonSmall::ActionGlide(int32_t phase, void*, void*) { FlightAction(Flight::kGlide, phase); }
void DragonSmall::ActionGlideEnd(int32_t phase, void*, void*) { FlightAction(Flight::kGlideEnd, phase); }
void DragonSmall::ActionLanding(int32_t phase, void*, void*) { FlightAction(Flight::kLanding, phase); }
void DragonSmall::ActionWakeUp(int32_t phase, void*, void*) { FlightAction(Flight::kWakeUp, phase); }

// Phase 0 enters the action and phase 1 runs while it lasts. The action fires nothing itself; the
// flames come from the clip's event through OnFireEvent.
void DragonSmall::ActionFlyAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Clearing the flags removes kFree, so Update passes on no commands until the clip has
        // ended and another action sets it again.
        locomotionFlags = 0;
        PlayDragon(kFlyAttack);
    } else if (phase == 1 && Done()) {
        motion.ChangeAction(&DragonSmall::ActionHover);
    }
}

void DragonSmall::ActionGroundAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayDragon(kGroundAttack);
    } else if (phase == 1 && Done()) {
        // ActionStand belongs to the insect base, so it is started through the base's ChangeAction
        // and not through the motion agent.
        ChangeAction(&InsectBase::ActionStand);
    }
}

void DragonSmall::ActionCapture(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The dragon may still turn towards its prey during the wind-up; OnCaptureCheckBegin takes
        // this flag away when the jaws start to probe.
        locomotionFlags = kTurns;
        PlayDragon(kCapture, captureAnimationSpeed);
        Cling().qualityType = pal::physics::kQualityCharacter;
        rateReduction = 0;
    } else if (phase == 1) {
        if (Done()) ChangeAction(&InsectBase::ActionStand);
    } else if (phase == 2) {
        rateReduction = 1;
        Cling().qualityType = pal::physics::kQualityDebris;
        if (pal::physics::RigidBody* body = Cling().GetBody()) {
            body->SetQualityType(pal::physics::kQualityDebris);
            // The body is already in the world, so its collision filtering is refreshed after the
            // quality change.
            if (body->GetWorld()) body->GetWorld()->UpdateCollisionFilterOnObject(body);
        }
        // Covers a clip that was cut short before its check-end event, which would otherwise leave
        // the probe active.
        capture.StopProbing();
    }
}

void DragonSmall::ActionBiteGround(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayByName(kBiteNames[ObjectInt(3)]);
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void DragonSmall::ActionThrowGround(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        // Tests the top bit of the 64-bit draw, which chooses between the two throws with even
        // chances.
        const bool over = static_cast<int64_t>(NextObjectRandom()) < 0;
        PlayByName(over ? u"capture_throw_over" : u"capture_throw");
    } else if (phase == 1 && Done()) {
        ChangeAction(&InsectBase::ActionStand);
    }
}

void DragonSmall::ActionBiteAir(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        PlayByName(kBiteNames[ObjectInt(3)]);
    } else if (phase == 1 && Done()) {
        motion.ChangeAction(&DragonSmall::ActionHover);
    }
}

void DragonSmall::ActionThrowAir(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        // The result is dropped, but the draw still advances the object's generator; removing it
        // would shift every later pick made from that generator.
        NextObjectRandom();
        PlayByName(u"capture_throw_fly");
    } else if (phase == 1 && Done()) {
        motion.ChangeAction(&DragonSmall::ActionHover);
    }
}

void DragonSmall::ActionFlinch(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        const int32_t pick = ObjectInt(3);
        // Relies on the three damage clips of each kind being consecutive in DragonClip: a pick of
        // 2 gives 10 + 2 = 12, kDamage3, on the ground and 13 + 2 = 15, kFlyDamage3, in flight.
        PlayDragon(static_cast<DragonClip>((IsFlying() ? kFlyDamage1 : kDamage1) + pick));
    } else if (phase == 1 && Done()) {
        if (IsFlying())
            motion.ChangeAction(&DragonSmall::ActionHover);
        else
            ChangeAction(&InsectBase::ActionStand);
    }
}

// Starts the tumble once, drives it each step and moves on to waking up when RagdollSettled
// agrees. Like the air throw, entry makes one draw whose result is not used.
void DragonSmall::ActionDown(int32_t phase, void*, void*) {
    if (phase == 0) {
        NextObjectRandom();
        BeginTumble(clipIndex[kFlyDamageLarge], kDownNodes, 3);
        return;
    }
    if (phase != 1) return;
    TumbleStep(clipIndex[kDown]);
    if (RagdollSettled(stateRecord.time)) motion.ChangeAction(&DragonSmall::ActionWakeUp);
}

void DragonSmall::ActionDead(int32_t phase, void*, void*) {
    if (phase == 1) {
        if (stateRecord.time > kRemoveAfter) Remove();
        return;
    }
    if (phase != 0) return;
    const Vector at = GetPosition();
    PlaySe(kSeDeath1, at);
    PlaySe(kSeDeath2, at);
    // Tells FlingDead whether a tumble already has the ragdoll running, so death during ActionDown
    // continues from that state.
    FlingDead(!ragdollStarted, clipIndex[kDead]);
    SprayDeathBlood();
    // Death lets go of the prey, whichever action was running before.
    capture.Release(0);
}

// ---- Attacks ----

float DragonSmall::ShotCone(int32_t index, int32_t count, float cone) {
    const int32_t left = std::max(count - index, 1);
    return (cone * 0.5f) / static_cast<float>(left) + cone * 0.5f;
}

void DragonSmall::FireFlameVolley() {
    Matrix at = GetWorld();
    if (muzzle.locator) muzzle.GetWorldMatrix(at);
    const Vector from = at.GetRow(3);
    // Works on a copy, because AimAt changes the speed and that must not carry over into the next
    // volley. The team is filled in here, at firing time, since SetLevel does not set it.
    BulletBase::InitParam record = flameRecord;
    record.m_team = team;
    Vector aim;
    if (GameObjectBase* target = GetLiveTarget()) {
        const Vector point = target->GetReferencePoint();
        // Lifted against the flame's fall over its flight; the record's
        // speed becomes the lifted velocity's.
        record.AimAt(&aim, point, from, record.m_speed);
    } else {
        const Vector up = GetWorld().GetRow(1), forward = GetWorld().GetRow(2);
        // Without a live target the flames go forward and down, one unit down for every two ahead,
        // about 27 degrees below the forward axis.
        aim = {forward.x - 0.5f * up.x, forward.y - 0.5f * up.y, forward.z - 0.5f * up.z, 0.0f};
    }
    ++volleys;
    lastAim = aim;
    lastAimSpeed = record.m_speed;
    lastShots.clear();
    const int32_t n = std::clamp(shotsPerVolley, 0, kMaxShots);
    xgs::game::System* system = xgs::game::System::GetInstance();
    for (int32_t i = 0; i < n; ++i) {
        const Vector direction =
            tpk::mt::RandomDirectionInCone(aim, 0.0f, ShotCone(i, n, flameCone), xgs::GlobalRandomSeed());
        lastShots.push_back(direction);
        Matrix m;
        Matrix::FromDirection(m, direction);
        m.SetRow(3, {from.x, from.y, from.z, 1.0f});
        // Each flame gets its own seed from the top 16 bits of an object draw, while the direction
        // above comes from the global generator.
        record.m_random_seed = static_cast<uint32_t>(NextObjectRandom() >> 48);
        // Only flames that were really created are counted, whereas lastShots keeps every
        // direction drawn.
        if (system && system->CreateFlameBullet01(&m, record)) ++flamesMade;
    }
    PlaySe(kSeFlame, from);
}

// ---- Animation events ----

void DragonSmall::OnFireEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { FireFlameVolley(); }

void DragonSmall::OnFlightStartEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { StartFlying(); }

void DragonSmall::OnGlideStartedEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { glideStarted = 1; }

// Ends the turning and opens the probe. Online, prey already held is kept; otherwise it is
// released first. The phantom is added only when it is in no world yet, so a repeated event does
// not add it twice.
void DragonSmall::OnCaptureCheckBegin(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    locomotionFlags &= static_cast<uint8_t>(~kTurns);
    if (IsOnlineMode() && IsHolding()) return;
    capture.Release(0);
    if (capture.phantom && !capture.phantom->GetWorld() && capture.world) capture.world->AddPhantom(capture.phantom.Get());
}

void DragonSmall::OnCaptureCheckEnd(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { capture.StopProbing(); }

void DragonSmall::OnCaptureDamage(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    // A clip event without parameters, or without this one, deals the unscaled damage.
    const float scale = parameters ? parameters->GetFloat(u"damage_scale", 1.0f) : 1.0f;
    capture.DamageCaptured(captureEventDamage * scale, 3);
}

void DragonSmall::OnCaptureRelease(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // The damage comes first, because after the release there is no captured target left to
    // receive it.
    capture.DamageCaptured(capture.captureDamage, 3);
    capture.Release(0);
}

void DragonSmall::OnCaptureRestraint(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    float time = parameters ? parameters->GetFloat(u"time", 0.0f) : 0.0f;
    // The message carries the address of a local variable, so the receiver has to read the time
    // during the call and must not keep the pointer.
    if (auto* held = capture.target.Lock().Get()) held->DeliverMessage(PhantomProbe::kMessageEvent, &time);
}

// ---- Reactions ----

float DragonSmall::BlastPush(float radius) { return std::min(radius, kBlastPushCap) * kBlastPushScale; }

// A hit for 50 of 200 durability gives 2.5. Small hits are raised to 1, and a maximum of 0 or a
// result that is not finite also gives 1, not the upper limit.
float DragonSmall::HitShare(float damage, float maximum) {
    const float share = maximum > 0.0f ? damage / maximum * 10.0f : kHitShareLow;
    return std::isfinite(share) ? std::clamp(share, kHitShareLow, kHitShareHigh) : kHitShareLow;
}

void DragonSmall::OnDamageReaction(DamageInfo& damage) {
    // The base goes first, so the ragdoll test below sees the state this hit has left behind.
    InsectBase::OnDamageReaction(damage);
    if (!ragdollStarted) return;
    const float blast = BlastPush(damage.radius) * ragdollReactionScale;
    // With a reaction scale of 1, a hit for a quarter of the maximum durability pushes with 20 *
    // 2.5 = 50.
    const float hit = kHitPush * HitShare(damage.amount, maxDurability) * ragdollReactionScale;
    if (damage.radius > kDragonEpsilon)
        lastBlastStrength = blast;
    else
        lastHitImpulse = hit * tpk::mt::Vec3Length(damage.direction);
    PushRagdoll(damage, blast, BlastPush::kExplosion, hit);
    // Follows the push directly, so strong or repeated hits cannot leave the limp bodies faster
    // than the limits.
    LimitRagdollSpeeds();
    // The peers' copies replay the same pushes on their ragdolls.
    if (IsOnlineMode()) insectnet::RecordImpulses(*this, online.outgoing, damage);
}

void DragonSmall::LimitRagdollSpeeds() {
    RagdollController& ragdoll = Ragdoll();
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        RagdollController::Body& body = ragdoll.GetBody(i);
        // Bodies that are not in dynamic mode keep their velocities, as do entries without a rigid
        // body.
        if (body.mode != RagdollController::kModeDynamic || !body.rigidBody) continue;
        const Vector spin = DragonLimit(xgs::havok::FromPhysics(body.rigidBody->GetAngularVelocity()), kMaxSpin);
        const Vector speed = DragonLimit(xgs::havok::FromPhysics(body.rigidBody->GetLinearVelocity()), kMaxRagdollSpeed);
        body.rigidBody->SetAngularVelocity({spin.x, spin.y, spin.z, 0.0f});
        body.rigidBody->SetLinearVelocity({speed.x, speed.y, speed.z, 0.0f});
    }
}

void DragonSmall::OnStagger(const DamageInfo& damage) {
    DamageInfo* hit = const_cast<DamageInfo*>(&damage);
    // A blast, any hit during a glide and any hit on a dragon already tumbling bring it down;
    // other hits make it flinch.
    const bool down = damage.radius > kDragonEpsilon || motion.IsRunning(&DragonSmall::ActionGlide) || ragdollStarted;
    if (IsOnlineMode() && !(damage.flags & DamageFlags::Forced)) {
        // Marked before the tumble takes the body out of the world: its
        // velocity is what the peers' copies tumble with.
        if (down) {
            online.reaction = kReactionDown;
            // Once the ragdoll is running there is no single body velocity to pass on, so the
            // velocity is marked as absent.
            online.reactionVelocitySet = ragdollStarted ? 0 : 1;
            if (!ragdollStarted) online.reactionVelocity = BodyVelocity();
        } else if (online.reaction == kReactionNone) {
            online.reaction = kReactionFlinch;
        }
    }
    if (down)
        motion.ChangeAction(&DragonSmall::ActionDown, hit);
    else
        motion.ChangeAction(&DragonSmall::ActionFlinch, hit);
    PlayDamageSoundPaced(Se(kSeReaction));
}

void DragonSmall::OnKilled(const DamageInfo& damage) {
    motion.ChangeAction(&DragonSmall::ActionDead, const_cast<DamageInfo*>(&damage));
}

void DragonSmall::OnHitEffect(const DamageInfo& damage) {
    const RefPair* part = PickHitPart(damage);
    // The peers show the same blood from the hit note.
    if (part && SpawnHitBlood(part->position, part->normal, damage.amount))
        RecordHitForSync(damage, static_cast<int32_t>(part - &damage.parts[0]));
}

// ---- Blood ----

bool DragonSmall::SpawnHitBlood(const Vector& position, const Vector& direction, float amount) {
    // With all scales at 1, a hit of 50 sprays with a strength of 5. The result tells OnHitEffect
    // whether anything was sprayed.
    return SprayHitBloodOf(position, direction, amount * levelBloodFactor * bloodScale * 0.1f, bloodColour, 1.0f,
                           Se(kSeHitBlood)) > 0.0f;
}

void DragonSmall::SprayDeathBlood() { SprayRagdollBlood(seed1, deathBloodColour, deathBloodScale); }
