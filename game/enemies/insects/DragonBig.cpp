/*
 * Runs a flying, flame-breathing enemy as a state machine whose actions are called with phase 0 on
 * entry, 1 on each step and 2 on leaving. Each update steps the base insect first, then turns
 * input commands into action changes, and last fires the flame if it is on. Events in the
 * animation clips switch the flame on and off and start the flight, so an action mostly picks a
 * clip and waits for its end. Damage callbacks force flinch and death from outside that loop.
 * Bullets are made from one shared record that SetLevel fills, so a level must be set before the
 * flame can work.
 */
#include "game/enemies/insects/DragonBig.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationEvents.h"
#include "base/data/Tpo.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// The order must match BigClip: clipIndex is filled in this order and read through the enum's
// values.
const char16_t* const DragonBig::kBigClipNames[kBigClipCount] = {
    u"ground_attack",    u"fly_begin",  u"fly",          u"glide_start",  u"glide",    u"glide_wingbeat",
    u"glide_end",        u"landing",    u"fly_glide_attack", u"fly_attack", u"damage_1", u"damage_2",
    u"fly_damage_1",     u"fly_damage_2", u"blow_off",   u"dead",         u"down",     u"wakeup"};
const char16_t* const DragonBig::kBlowOffNodes[4] = {u"koshi", u"hara0", u"hara1", u"mune"};
const Vector DragonBig::kBloodColour{0.5f, 0.15f, 0.5f, 1.0f};

// GetMotionIndex returns a position in this list, so reordering it changes the numbers callers
// see. The constructor registers the same list with the state machine.
const DragonBig::BigAction DragonBig::kMotionActions[kMotionActionCount] = {
    &DragonBig::ActionTakeOff,        &DragonBig::ActionHover,      &DragonBig::ActionGlideStart,
    &DragonBig::ActionGlide,          &DragonBig::ActionGlideEnd,   &DragonBig::ActionLanding,
    &DragonBig::ActionFlyGlideAttack, &DragonBig::ActionFlyAttack,  &DragonBig::ActionGroundAttack,
    &DragonBig::ActionFlinch,         &DragonBig::ActionBlowOff,    &DragonBig::ActionWakeUp,
    &DragonBig::ActionDead};

DragonBig::DragonBig(InitParam& param) : DragonBase(param, u"glide_wingbeat") {
    // Done ahead of the early returns, so a dragon that gives up during construction holds no clip
    // index that looks valid.
    for (int32_t& index : clipIndex) index = -1;
    flags &= ~GameObjectFlags::LeavesTeamOnDeath;
    // The base removed itself when a key of its own was missing.
    if (IsRemoving()) return;
    if (!RequireKeys(m_document, {kKeyBloodScale, kKeyWakeUpNode, kKeySeTable, kKeyFlameClass}, u"DragonBig::DragonBig"))
        return;
    SetupAnimations();
    savedGravity = Cling().gravity;
    bloodScale = m_document.GetFloat(kKeyBloodScale, 1.0f);
    levelBloodFactor = 1.0f;
    FindWakeNode(m_document.GetString(kKeyWakeUpNode));
    previousFlightState = 1;
    justLanded = 0;
    flameOn = 0;
    flameCountdown = 0;

    ResetMoveBounds(kBoundsMarginBig);
    // It breaks what it walks into, with the heavier contact flags.
    SetContactDamageFlags(kContactFlagsBig);
    contactHits = 1;
    Model().GetMabEntry(&muzzle, kLocatorMuzzle);
    LoadSounds(m_document.FindValue(kKeySeTable), kSeCount);

    // The table has to be bound and filled before the first ChangeAction below asks for an entry.
    motion.Bind(&stateRecord, this);
    for (BigAction action : kMotionActions)
        stateRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
            new StateMachineTable::ActionTable::Function<DragonBig>(action, this)));
    motion.ChangeAction(&DragonBig::ActionHover);
    SetLevel(kReferenceLevel);
    engageDistance = kEngageDistanceBig;
    cooldownFactor = 1.0f;
    if (IsOnlineMode()) InitOnlineSync();
}

DragonBig::~DragonBig() = default;

void DragonBig::SetupAnimations() {
    BindEvents<DragonBig>(this, {{u"火炎開始", &DragonBig::OnFlameStartEvent},
                                 {u"火炎終了", &DragonBig::OnFlameEndEvent},
                                 {u"飛行開始", &DragonBig::OnFlightStartEvent},
                                 {u"滑空開始", &DragonBig::OnGlideStartedEvent}});
    FindClips(kBigClipNames, kBigClipCount, clipIndex);
    FindFlightClips();
}

// Gives -1 while no action of the list is running.
int32_t DragonBig::GetMotionIndex() const {
    for (int32_t i = 0; i < kMotionActionCount; ++i)
        if (motion.IsRunning(kMotionActions[i])) return i;
    return -1;
}

// ---- Strength ----

void DragonBig::SetLevel(float level) {
    // The returned factor scales the flame's damage below.
    const float x = ApplyLevel(level, "DragonBig::SetLevel");

    // An unregistered class leaves the factory absent: the flame then makes nothing.
    xgs::game::System* system = xgs::game::System::GetInstance();
    const char16_t* name = m_document.GetString(kKeyFlameClass);
    flameFactory = system && name ? system->GetSceneObjectFactory(name) : nullptr;

    // A weak reference, so bullets still in the air do not keep a removed dragon alive.
    flameRecord.m_owner = tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    flameRecord.m_speed = kFlameSpeed;
    flameRecord.m_size = kFlameRadius;
    // The product is worked out once and copied into each bullet; a later change of the enemy or
    // player factors shows only after the next SetLevel.
    flameRecord.m_damage = x * kFlameDamagePerLevel * GetGameData().GetEnemyFactors().attack * GetGameData().GetPlayerCountFactor();
    flameRecord.m_color = {10.0f, 10.0f, 10.0f, 1.0f};
    flameRecord.m_gravity_factor = 0.0f;
    flameRecord.m_alive_time = kFlameLifeBig;
    flameRecord.m_ignore_friend = true;
    flameRecord.m_hit_impulse_adjust = kFlameImpactBig;
    flameRecord.m_custom_parameter = m_document.FindValue(kKeyFlameParameter);
}

// ---- Update ----

void DragonBig::Update(const xgs::game::UpdateContext& context) {
    InsectBase::Update(context);
    if (IsFlying())
        FlightStep();
    else
        Cling().manualMotion = 0;
    modelTilt = tpk::mt::kIdentityQuaternion;
    // Attacks and flinches enter with flags that leave out kFree, so commands cannot cut them
    // short, not even the blow-off command.
    if (locomotionFlags & kFree) Requests();
    TrackLanding();
    // The countdown is reset to 0 after every shot, so the next step takes it to -1 and fires
    // again: one bullet for each update while the flame is on.
    if (flameOn && --flameCountdown < 1) {
        flameCountdown = 0;
        FireFlame();
    }
}

void DragonBig::Requests() {
    const uint8_t* c = input.commands;
    if (IsFlying()) {
        if (c[1]) motion.ChangeAction(&DragonBig::ActionFlyAttack);
        // The glide attack swoops out of a glide under way only.
        if (c[3] && motion.IsRunning(&DragonBig::ActionGlide)) motion.ChangeAction(&DragonBig::ActionFlyGlideAttack);
    } else {
        if (c[0]) motion.ChangeAction(&DragonBig::ActionTakeOff);
        if (c[1]) motion.ChangeAction(&DragonBig::ActionGroundAttack);
    }
    // Asked for last and both in the air and on the ground, so it follows any other request made
    // in the same step.
    if (c[2]) motion.ChangeAction(&DragonBig::ActionBlowOff);
}

// Three counters part ways here: flamesFired counts attempts, flameShots paces the sound and
// flamesMade counts only bullets that were really created.
void DragonBig::FireFlame() {
    if (durability <= 0.0f) return;
    ++flamesFired;
    // Without a muzzle locator the flame leaves from the body's own matrix.
    Matrix at = GetWorld();
    if (muzzle.locator) muzzle.GetWorldMatrix(at);
    const Vector direction = tpk::mt::RandomDirectionInCone(at.GetRow(2), 0.0f, kFlameConeBig, seed1);
    Matrix m;
    Matrix::FromDirection(m, direction);
    const Vector from = at.GetRow(3);
    // FromDirection supplies the orientation only, so the muzzle's position is put in afterwards.
    m.SetRow(3, {from.x, from.y, from.z, 1.0f});
    // Team, seed and sound differ from bullet to bullet; they are set on a copy to leave the
    // shared record as SetLevel filled it.
    BulletBase::InitParam record = flameRecord;
    record.m_team = team;
    record.m_random_seed = static_cast<uint32_t>(NextObjectRandom() >> 48);
    // The count starts at 0 with each flame, so the first bullet always asks for the sound. With a
    // spacing of 4, shots 0, 4 and 8 carry it and the others get an empty preset.
    record.m_hit_se = flameShots % kFlameSoundEvery == 0 ? Se(kSeFlameBullet) : audio::SePreset{};
    ++flameShots;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system || !flameFactory) return;
    if (system->CreateSceneObject(&m, flameFactory, record)) {
        ++flamesMade;
        // Silent bullets are entered as -1, which keeps one entry for each bullet made.
        flameCues.push_back(record.m_hit_se.HasCue() ? record.m_hit_se.cueId : -1);
    }
}

// ---- Animation events ----

void DragonBig::OnFlameStartEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // A zero countdown makes the next check in Update fire at once, and the zero shot count puts
    // the sound on the first bullet.
    flameOn = 1;
    flameCountdown = 0;
    flameShots = 0;
}

void DragonBig::OnFlameEndEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { FlameOff(); }

void DragonBig::OnFlightStartEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { StartFlying(); }

void DragonBig::OnGlideStartedEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { glideStarted = 1; }

// ---- Motion actions ----

void DragonBig::AttackEntered(BigClip clip) {
    // The stream runs one bullet a step between the clip's flame events: its
    // pose is evaluated every step while it breathes.
    rateReduction = 0;
    PlayBig(clip);
}

// An attack can be left before its clip reaches the flame's end event, by a flinch for instance,
// so the stream is shut off here as well.
void DragonBig::AttackLeft() {
    rateReduction = 1;
    FlameOff();
}

void DragonBig::ChangeFlight(Flight which) {
    // Indexed by Flight, so the entries must keep the enum's order.
    static const BigAction kFlightActions[static_cast<int32_t>(Flight::kCount)] = {
        &DragonBig::ActionTakeOff, &DragonBig::ActionHover,   &DragonBig::ActionGlideStart, &DragonBig::ActionGlide,
        &DragonBig::ActionGlideEnd, &DragonBig::ActionLanding, &DragonBig::ActionWakeUp};
    motion.ChangeAction(kFlightActions[static_cast<int32_t>(which)]);
}

void DragonBig::OnLandingEntered() {
    // A copy told to land while still in the air shows them at its first contact.
    if (IsRemoteCopy() && IsOnlineMode() && !Touched()) {
        deferredLanding = 1;
        return;
    }
    LandingEffects();
}

void DragonBig::LandingEffects() {
    const Vector at = GetPosition();
    // The effect generator may be absent; then only the dirt is skipped, and the cameras still
    // shake.
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance()) effects->SpawnDirt(at, GetWorld().GetRow(1), kLandingDirt);
    EffectGenUtil::ShakeCameras(at, kLandingShake, kLandingShakeScale);
    ++landingShakes;
}

// These wrappers give each shared flight state a member function of its own, because the action
// table and IsRunning identify a state by its function pointer.
void DragonBig::ActionTakeOff(int32_t phase, void*, void*) { FlightAction(Flight::kTakeOff, phase); }
void DragonBig::ActionHover(int32_t phase, void*, void*) { FlightAction(Flight::kHover, phase); }
void DragonBig::ActionGlideStart(int32_t phase, void*, void*) { FlightAction(Flight::kGlideStart, phase); }
void DragonBig::ActionGlide(int32_t phase, void*, void*) { FlightAction(Flight::kGlide, phase); }
void DragonBig::ActionGlideEnd(int32_t phase, void*, void*) { FlightAction(Flight::kGlideEnd, phase); }
void DragonBig::ActionLanding(int32_t phase, void*, void*) { FlightAction(Flight::kLanding, phase); }
void DragonBig::ActionWakeUp(int32_t phase, void*, void*) { FlightAction(Flight::kWakeUp, phase); }

void DragonBig::ActionFlyGlideAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = kTurns | kMoves;
        AttackEntered(kFlyGlideAttack);
    } else if (phase == 2) {
        AttackLeft();
    } else if (phase == 1) {
        // The tests run in order of priority: a finished clip returns to the glide even if the
        // dragon touches something in that step, and contact wins over a forward command too weak
        // to glide on.
        if (Done())
            motion.ChangeAction(&DragonBig::ActionGlide);
        else if (Touched())
            motion.ChangeAction(&DragonBig::ActionLanding);
        else if (MoveTest().z < kGlideCommand)
            motion.ChangeAction(&DragonBig::ActionGlideEnd);
    }
}

void DragonBig::ActionFlyAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        AttackEntered(kFlyAttack);
    } else if (phase == 2) {
        AttackLeft();
    } else if (phase == 1 && Done()) {
        motion.ChangeAction(&DragonBig::ActionHover);
    }
}

void DragonBig::ActionGroundAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        AttackEntered(kGroundAttack);
    } else if (phase == 2) {
        AttackLeft();
    } else if (phase == 1 && Done()) {
        // Standing is an action of the base insect, so it is entered through the base's
        // ChangeAction and not through motion.
        ChangeAction(&InsectBase::ActionStand);
    }
}

void DragonBig::ActionFlinch(int32_t phase, void*, void*) {
    if (phase == 0) {
        locomotionFlags = 0;
        // The draw's top bit picks between the two clips, an even chance for a uniform draw.
        const bool second = static_cast<int64_t>(NextObjectRandom()) < 0;
        if (IsFlying())
            PlayBig(second ? kFlyDamage2 : kFlyDamage1);
        else
            PlayBig(second ? kDamage2 : kDamage1);
    } else if (phase == 1 && Done()) {
        // Asked again at the end because the dragon may have left or reached the ground since the
        // flinch began.
        if (IsFlying())
            motion.ChangeAction(&DragonBig::ActionHover);
        else
            ChangeAction(&InsectBase::ActionStand);
    }
}

void DragonBig::ActionBlowOff(int32_t phase, void*, void*) {
    if (phase == 0) {
        BeginTumble(clipIndex[kBlowOff], kBlowOffNodes, 4);
        return;
    }
    if (phase != 1) return;
    // Waking needs both a minimum time and a ragdoll that has nearly stopped. The time keeps a
    // body that has barely begun to move from passing as one at rest.
    TumbleStep(clipIndex[kDown]);
    // No time limit: it lies until its ragdoll comes to rest.
    if (stateRecord.time > kBlowOffRest && Ragdoll().GetMotionSum() < kBlowOffMotion)
        motion.ChangeAction(&DragonBig::ActionWakeUp);
}

// Sounds, fling and blood happen once on entry; the steps after that only wait out the time until
// removal.
void DragonBig::ActionDead(int32_t phase, void*, void*) {
    if (phase == 1) {
        if (stateRecord.time > kRemoveAfter) Remove();
        return;
    }
    if (phase != 0) return;
    const Vector at = GetPosition();
    PlaySe(kSeDeath1, at);
    PlaySe(kSeDeath2, at);
    FlingDead(true, clipIndex[kDead]);
    SprayDeathBlood();
}

// ---- Damage ----

void DragonBig::OnStagger(const DamageInfo& damage) {
    // Blown off it stays down: a flinch would leave its ragdoll limp and its
    // body out of the world for good.
    if (ragdollStarted) return;
    // The cast only fits the hit into the action's untyped argument: ActionFlinch does not read
    // it.
    motion.ChangeAction(&DragonBig::ActionFlinch, const_cast<DamageInfo*>(&damage));
    // The copies flinch with it.
    if (IsOnlineMode() && !(damage.flags & DamageFlags::Forced)) pendingFlinch = 1;
}

// Unlike a stagger, death is not held back by a running ragdoll, so a dragon that is blown off can
// still die.
void DragonBig::OnKilled(const DamageInfo& damage) {
    motion.ChangeAction(&DragonBig::ActionDead, const_cast<DamageInfo*>(&damage));
}

// Only a hit that drew blood is recorded for the peers, so hits below the blood threshold are not
// sent from here. The part goes out as its index, found by pointer difference: a pointer to the
// third entry gives 2.
void DragonBig::OnHitEffect(const DamageInfo& damage) {
    const RefPair* part = PickHitPart(damage);
    // The peers show the same blood from the hit note.
    if (part && SpawnHitBlood(part->position, part->normal, damage.amount))
        RecordHitForSync(damage, static_cast<int32_t>(part - &damage.parts[0]));
}

bool DragonBig::SpawnHitBlood(const Vector& position, const Vector& direction, float amount) {
    // With both factors at 1, a hit of 50 gives a size of 5.
    const float size = amount * levelBloodFactor * bloodScale * 0.1f;
    // Written as a negated comparison so that a size that is not a number is turned away too.
    if (!(size >= kLeastBlood)) return false;
    lastBloodAmount = std::min(size, kMostBlood);
    PlaySe(kSeHitBlood, position);
    if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
        effects->SpawnBloodSplash(position, direction, kBloodColour, lastBloodAmount, 1.0f);
    return true;
}

void DragonBig::SprayDeathBlood() { SprayRagdollBlood(seed1, kBloodColour, bloodScale * kDeathBloodScale); }

void DragonBig::OnDamageReaction(DamageInfo& damage) {
    // The base reacts first, and the ragdoll flag is read only after it.
    InsectBase::OnDamageReaction(damage);
    if (!ragdollStarted) return;
    // A blast pushes every limp body it reaches straight away from its
    // centre by ten times its radius; a direct hit by five times its direction.
    if (damage.radius > 0.000001f)
        lastBlastStrength = damage.radius * 10.0f;
    else
        lastHitImpulse = 5.0f * tpk::mt::Vec3Length(damage.direction);
    // The two values stored above are only a record; this call does the pushing. A blast of radius
    // 3 pushes with 30, while a direct hit whose direction has length 2 is recorded as 10.
    PushRagdoll(damage, damage.radius * 10.0f, BlastPush::kSphere, 5.0f);
}
