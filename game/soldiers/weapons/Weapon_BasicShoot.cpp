/*
 * Turns trigger input or events of the owner's animation into bursts and asks the owner to play
 * the matching fire animation. In modes 0 and 1 the state starts the burst itself and OnShoot then
 * requests the animation, while in mode 2 the state requests the animation and its event starts
 * the burst. The heavy kind also publishes modifiers before each state step and resets them on a
 * shot, and the marker kind changes only the reload.
 */
#include "game/soldiers/weapons/Weapon_BasicShoot.h"

#include <string>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"

namespace {

enum class Entry : uint8_t { Int, Float, String, FloatArray };

// The entries of the kinds, by position.
constexpr Entry kShootEntries[] = {Entry::String, Entry::Int, Entry::Int, Entry::Float};
// The first four entries repeat kShootEntries in type and order, because the base constructor
// reads positions 0 to 3 for this kind too.
constexpr Entry kHeavyEntries[] = {Entry::String,     Entry::Int,        Entry::Int,   Entry::Float,
                                   Entry::Int,        Entry::FloatArray, Entry::FloatArray, Entry::Float,
                                   Entry::FloatArray, Entry::Float};

bool ShootEntryFits(const tpk::TpoValue* v, Entry type) {
    if (!v) return false;
    switch (type) {
        case Entry::Int: return v->Is(tpk::TpoValueType::Int);
        case Entry::Float: return v->Is(tpk::TpoValueType::Float);
        case Entry::String: return v->Is(tpk::TpoValueType::String);
        case Entry::FloatArray: return WeaponBase::IsFloatArray(v);
    }
    return false;
}

template <size_t N>
bool CheckShootEntries(const char16_t* kind, const Entry (&entries)[N], const tpk::TpoValue* custom,
                       const char16_t* file) {
    return WeaponBase::CheckCustomEntries(kind, static_cast<int32_t>(N), custom, file, [&](int32_t i, const tpk::TpoValue* v) {
        return ShootEntryFits(v, entries[i]);
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Weapon_BasicShoot

bool Weapon_BasicShoot::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckShootParameters(u"Weapon_BasicShoot", custom, file);
}

bool Weapon_BasicShoot::CheckShootParameters(const char16_t* kind, const tpk::TpoValue* custom, const char16_t* file) {
    return CheckShootEntries(kind, kShootEntries, custom, file);
}

Weapon_BasicShoot::Weapon_BasicShoot(InitParam& param) : Weapon_BasicShoot(param, NoFirstState{}) {
    if (m_fireMode == 2)
        m_agent.ChangeState(&Weapon_BasicShoot::Idle);
    else
        m_agent.ChangeState(&Weapon_BasicShoot::TriggerFire);
}

Weapon_BasicShoot::Weapon_BasicShoot(InitParam& param, NoFirstState) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    const tpk::TpoValue* name = CustomEntry(0);
    m_holdFireAnimation = CustomEntry(1) && CustomEntry(1)->GetInt() != 0;
    m_fireMode = CustomEntry(2) ? CustomEntry(2)->GetInt() : 0;
    m_fullBodyFire = m_fireMode != 0;
    m_fireAnimationSpeed = CustomEntry(3) ? CustomEntry(3)->GetFloat(1.0f) : 1.0f;
    m_readyAfterFireStart = true;

    xgl::anm::CASController* controller = GetOwnerController();
    const char16_t* animation = name ? name->GetString(u"") : u"";
    if (controller && controller->IsInitialized() && animation && *animation) {
        // Mode 0 looks the name up as written in the weapon layer, the other modes in the base
        // layer with the name suffix appended. With an empty name or no initialized controller the
        // index stays -1, which IsFireAnimationRunning reports as not running.
        if (m_fireMode == 0) {
            m_fireAnimation = controller->GetAnimationIndex(GetOwnerWeaponLayer(), animation, false);
        } else {
            const std::u16string full = std::u16string(animation) + GetNameSuffix();
            m_fireAnimation = controller->GetAnimationIndex(GetOwnerBaseLayer(), full.c_str(), false);
        }
    }
}

// Detaches the agent from this object and from m_clock before both go away.
Weapon_BasicShoot::~Weapon_BasicShoot() { m_agent.Bind(nullptr, nullptr); }

void Weapon_BasicShoot::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_BasicShoot::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    RunStates(context);
}

void Weapon_BasicShoot::RunStates(const xgs::game::UpdateContext& context) { StateMachine::Step(m_clock, context); }

bool Weapon_BasicShoot::IsFireAnimationRunning(bool weaponLayer) const {
    return m_fireAnimation != -1 && !IsOwnerAnimationDone(weaponLayer, m_fireAnimation);
}

void Weapon_BasicShoot::OnShoot(int32_t shot) {
    FireShot(shot, nullptr);
    if (m_fireMode == 2) return;
    const bool onWeaponLayer = m_fireMode == 0;
    // A held animation that still runs is left alone, so a stream of shots does not request it
    // again each time.
    if (m_holdFireAnimation && IsFireAnimationRunning(onWeaponLayer)) return;
    ownerRequest = {1, 1, static_cast<uint8_t>(onWeaponLayer ? 1 : 0), static_cast<uint8_t>(m_holdFireAnimation ? 1 : 0),
                    m_fireAnimationSpeed, m_fireAnimation};
}

void Weapon_BasicShoot::OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) {
    const char16_t* name = parameters ? parameters->GetString(u"name", u"") : u"";
    const std::u16string_view event(name ? name : u"");
    if (event == u"発射") {
        StartBurst();
    } else if (event == u"キャンセル") {
        TakeOwnerActionLock(1);
    } else {
        tpk::DebugPrint(u"%ls::OnOnwerAnimationEvent( unknown event. %ls)\n", m_className, name ? name : u"");
    }
}

void Weapon_BasicShoot::TriggerFire(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // With fireBurstCount 3 the state reads triggerPressed, with 1 it reads triggerHeld, so only
    // single-shot bursts follow one another while the trigger stays down.
    const bool trigger = GetParams().fireBurstCount > 1 ? triggerPressed != 0 : triggerHeld != 0;
    if (trigger && CanFire()) {
        // The lock is taken only to learn whether the owner grants level 1 and is given back at
        // once, so firing in these modes does not keep it.
        if (TakeOwnerActionLock(1)) {
            ReleaseOwnerActionLock();
            StartBurst();
        } else {
            StopFireLoopSound();
        }
    }
    const bool onWeaponLayer = m_fireMode == 0;
    // Ends a held animation once the trigger is released or the magazine is empty; nothing else in
    // this state would stop it.
    if ((!triggerHeld || ammo <= 0) && m_holdFireAnimation && IsFireAnimationRunning(onWeaponLayer)) {
        ClearOwnerAnimationRequest();
        ReleaseOwnerActionLock();
    }
}

void Weapon_BasicShoot::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        ReleaseOwnerActionLock();
        readyFlag = 1;
    } else if (phase == 1 && triggerHeld && CanFire()) {
        m_agent.ChangeState(&Weapon_BasicShoot::FireAction);
    }
}

void Weapon_BasicShoot::FireAction(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Without level 2 the state falls back before any animation is requested, and Idle tries
        // again while the trigger is held.
        if (!TakeOwnerActionLock(2)) {
            m_agent.ChangeState(&Weapon_BasicShoot::Idle);
            return;
        }
        ownerRequest = {1, 1, 0, 0, m_fireAnimationSpeed, m_fireAnimation};
        readyFlag = m_readyAfterFireStart ? 1 : 0;
    } else if (phase == 1) {
        if (!IsFireAnimationRunning(false)) m_agent.ChangeState(&Weapon_BasicShoot::Idle);
    } else {
        ReleaseOwnerActionLock();
    }
}

// ---------------------------------------------------------------------------
// Weapon_HeavyShoot

bool Weapon_HeavyShoot::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckShootEntries(u"Weapon_HeavyShoot", kHeavyEntries, custom, file);
}

Weapon_HeavyShoot::Weapon_HeavyShoot(InitParam& param) : Weapon_BasicShoot(param) {
    // The base constructor has already entered the first state with the default true, but only
    // FireAction reads this value, so setting it here is in time.
    m_readyAfterFireStart = CustomEntry(4) && CustomEntry(4)->GetInt() > 0;
    m_rest = CustomVector(CustomEntry(5));
    m_shot = CustomVector(CustomEntry(6));
    m_recovery = CustomEntry(7) ? CustomEntry(7)->GetFloat() : 0.0f;
    m_kickTemplate = CustomVector(CustomEntry(8));
    m_kickDecay = CustomEntry(9) ? CustomEntry(9)->GetFloat() : 0.0f;
}

void Weapon_HeavyShoot::ModifierStep() {
    // Each step closes the fraction m_recovery of the gap to m_rest: with rest 1, shot 0.4 and
    // recovery 0.1, x goes 0.4, 0.46, 0.514. A kick made after this has run reaches the modifier
    // at the next Update, one decay later.
    m_current.x += (m_rest.x - m_current.x) * m_recovery;
    m_current.y += (m_rest.y - m_current.y) * m_recovery;
    m_current.z += (m_rest.z - m_current.z) * m_recovery;
    m_kick.x *= m_kickDecay;
    m_kick.y *= m_kickDecay;
    m_kick.z *= m_kickDecay;
    modifier.movement = m_current.x;
    modifier.aimSpeed = m_current.y;
    modifier.aimSmoothing = m_current.z;
    modifier.kick = m_kick;
    modifier.flags |= 0x1 | 0x2 | 0x4 | 0x10;
}

void Weapon_HeavyShoot::Update(const xgs::game::UpdateContext& context) {
    ModifierStep();
    Weapon_BasicShoot::Update(context);
}

void Weapon_HeavyShoot::Kick() {
    m_kick = m_kickTemplate;
    // Odd slots mirror y, then the random factor scales it: an r of 0.2 gives -0.2 and an r of 0.8
    // gives 0.7, so a kick can also go against the slot's usual side.
    if (GetSlotIndex() % 2 != 0) m_kick.y = -m_kick.y;
    const float r = tpk::mt::RandomFloat(randomState);
    m_kick.y *= r * 1.5f - 0.5f;
    m_current = m_shot;
}

void Weapon_HeavyShoot::OnShoot(int32_t shot) {
    Kick();
    Weapon_BasicShoot::OnShoot(shot);
}

// ---------------------------------------------------------------------------
// Weapon_MarkerShooter

void Weapon_MarkerShooter::Reload(bool) {
    // The notification goes out even when the magazine is full. Only a partly used one is emptied,
    // and only when reloadTime is not negative: with ammoCount 10, ammo 4 becomes 0 and ammo 10
    // stays.
    NotifySpawnedObjects();
    if (ammo < GetParams().ammoCount && GetParams().reloadTime >= 0) ammo = 0;
}
