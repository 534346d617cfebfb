/*
 * Switches a shield between idling, guarding, lowering and bashing, and turns each state into
 * owner animation requests, modifier flags and network events. The constructor reads the file's
 * numbers and clips into fields, and the states take them from there. Update runs the base update,
 * then the state step, then drops the bash press. On the controlling peer the trigger and the
 * press choose the next state, and state entries report through SendState; on a remote copy
 * ReceiveEvent switches the states, and SendState returns early, so nothing is echoed. Wear from
 * bashes and from guarded damage meets in Wear.
 */
#include "game/soldiers/weapons/Weapon_Shield.h"

#include <cmath>
#include <string>
#include <string_view>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"

namespace {

// [name, speed]
bool ShieldIsNamedClip(const tpk::TpoValue* v) {
    return v && v->Is(tpk::TpoValueType::Array) && v->GetArrayCount() >= 2 && v->GetElement(0) &&
           v->GetElement(0)->Is(tpk::TpoValueType::String) && WeaponBase::IsNumber(v->GetElement(1));
}

Weapon_Shield::Modifiers ShieldModifiersOf(const tpk::TpoValue* v) {
    Weapon_Shield::Modifiers m;
    if (!v || !v->Is(tpk::TpoValueType::Array)) return m;
    // Any array counts as present, even a short one: [0.5] gives movement 0.5 and leaves both aim
    // factors at 1.
    m.present = true;
    float* out[3] = {&m.movement, &m.aimSpeed, &m.aimSmoothing};
    for (int32_t i = 0; i < 3 && i < v->GetArrayCount(); ++i)
        if (WeaponBase::IsNumber(v->GetElement(i))) *out[i] = v->GetElement(i)->GetFloat(1.0f);
    return m;
}

}  // namespace

bool Weapon_Shield::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckCustomEntries(u"Weapon_Shield", 9, custom, file, [](int32_t i, const tpk::TpoValue* v) {
        switch (i) {
            case 0:
            case 1:
            case 2: return IsNumber(v);
            case 3:
            case 4:
            case 5: return true;  // optional or unused
            default: return ShieldIsNamedClip(v);
        }
    });
}

Weapon_Shield::Weapon_Shield(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    xgl::anm::CASController* owner = GetOwnerController();
    const bool ownerReady = owner && owner->IsInitialized();
    auto clip = [&](int32_t entry, bool baseSet) {
        Animation a;
        const tpk::TpoValue* v = CustomEntry(entry);
        if (!ShieldIsNamedClip(v)) return a;
        a.speed = v->GetElement(1)->GetFloat(1.0f);
        if (!ownerReady) return a;
        std::u16string name = v->GetElement(0)->GetString(u"");
        if (baseSet) name += GetNameSuffix();
        a.index = owner->GetAnimationIndex(baseSet ? GetOwnerBaseLayer() : GetOwnerWeaponLayer(), name.c_str(), false);
        return a;
    };
    guardAnimation = clip(6, false);
    guardEndAnimation = clip(7, false);
    bashAnimation = clip(8, true);
    auto number = [&](int32_t entry, float fallback) {
        const tpk::TpoValue* v = CustomEntry(entry);
        return WeaponBase::IsNumber(v) ? v->GetFloat(fallback) : fallback;
    };
    // The file gives the cut, the field holds what remains: a cut of 0.8 becomes a factor of 0.2.
    // A missing entry cuts nothing.
    guardDamageFactor = 1.0f - number(0, 0.0f);
    guardHalfAngle = number(1, 0.0f);
    // A share turned into rounds: an ammoCount of 500 and a share of 0.1 make each bash shot cost
    // 50.
    bashCost = static_cast<float>(GetParams().ammoCount) * number(2, 0.0f);
    idleModifiers = ShieldModifiersOf(CustomEntry(3));
    guardModifiers = ShieldModifiersOf(CustomEntry(4));
    if (AnimationModel* model = GetModel(); model && model->IsAnimated() && mainLayer >= 0) {
        modelGuardAnimation = model->Controller().GetAnimationIndex(mainLayer, u"guard", false);
        modelGuardEndAnimation = model->Controller().GetAnimationIndex(mainLayer, u"guard_end", false);
    }
    // Shots cost nothing by themselves: the bash cost and guarded damage wear it.
    consumeAmmo = 0;
    // Comes last because entering Idle applies idleModifiers, which must be loaded by then.
    m_agent.ChangeState(&Weapon_Shield::Idle);
}

Weapon_Shield::~Weapon_Shield() { m_agent.Bind(nullptr, nullptr); }

void Weapon_Shield::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_Shield::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    StateMachine::Step(m_clock, context);
    // A bash press counts only in the step it was made.
    bashRequest = false;
}

void Weapon_Shield::OnActivate() { m_agent.ChangeState(&Weapon_Shield::Idle); }

bool Weapon_Shield::OwnerIsRemote() const { return GetOwner() && GetOwner()->IsRemoteCopy(); }

void Weapon_Shield::Wear(float amount) {
    // ammoRemainder holds the fraction not yet taken, as zero or a negative number for positive
    // amounts. From 0, an amount of 2.5 gives x = -2.5: two rounds go and -0.5 is carried. A
    // further 0.75 gives -1.25, so one round goes and -0.25 stays. fmod and trunc both keep the
    // sign of x, so the two parts add up to x.
    const float x = ammoRemainder - amount;
    ammoRemainder = std::fmod(x, 1.0f);
    AddAmmo(static_cast<int32_t>(std::trunc(x)));
}

void Weapon_Shield::OnShoot(int32_t shot) {
    FireShot(shot, nullptr);
    // Bash raised the guard on entry, so it covers the wind-up and ends with the shot.
    GuardOff();
    Wear(bashCost);
}

void Weapon_Shield::OnOwnerDamaged(float amount) {
    // Only the Guard state wears the magazine here, although Bash also sets the guard flag. A NaN
    // or infinite amount would leave NaN in ammoRemainder and spoil every later sum, so it is
    // dropped.
    if (!m_agent.IsRunning(&Weapon_Shield::Guard) || !std::isfinite(amount)) return;
    Wear(amount);
}

void Weapon_Shield::OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) {
    const char16_t* name = parameters ? parameters->GetString(u"name", u"") : u"";
    const std::u16string_view event(name ? name : u"");
    if (event == u"発射") {
        StartBurst();
    } else if (event == u"キャンセル") {
        TakeOwnerActionLock(1);
    } else {
        tpk::DebugPrint(u"Weapon_Shield::OnOnwerAnimationEvent( unknown event. %ls)\n", name ? name : u"");
    }
}

void Weapon_Shield::ApplyModifiers(const Modifiers& m) {
    if (!m.present) {
        // Clears only the three factor bits; bit 0x8 belongs to GuardOn and GuardOff, so the two
        // groups change independently.
        modifier.flags &= ~0x7u;
        return;
    }
    modifier.movement = m.movement;
    modifier.aimSpeed = m.aimSpeed;
    modifier.aimSmoothing = m.aimSmoothing;
    modifier.flags |= 0x7u;
}

void Weapon_Shield::GuardOn() {
    modifier.guardDamage = guardDamageFactor;
    modifier.guardAngle = guardHalfAngle;
    modifier.flags |= 0x8u;
}

bool Weapon_Shield::KeepsGuard() { return triggerHeld && AreOwnerWeaponsReady() && CanFire(); }

// ---- States ----

void Weapon_Shield::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        ReleaseOwnerActionLock();
        ClearOwnerAnimationRequest();
        ApplyModifiers(idleModifiers);
        GuardOff();
        SendState(kIdleEvent, true);
    } else if (phase == 1) {
        // The bash is tested before the guard, so a press wins over a held trigger in the same
        // step.
        if (bashRequest && CanFire())
            m_agent.ChangeState(&Weapon_Shield::Bash);
        else if (KeepsGuard() && CanTakeOwnerActionLock())
            m_agent.ChangeState(&Weapon_Shield::Guard);
    }
}

void Weapon_Shield::Guard(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!OwnerIsRemote()) ownerRequest = {1, 1, 1, 1, guardAnimation.speed, guardAnimation.index};
        ApplyModifiers(guardModifiers);
        GuardOn();
        PlayModelAnimation(modelGuardAnimation, kModelHold);
        SendState(kGuardEvent, true);
    } else if (phase == 1) {
        // A copy waits for the next state to arrive by event rather than judging the trigger
        // itself.
        if (OwnerIsRemote()) return;
        if (bashRequest && CanFire())
            m_agent.ChangeState(&Weapon_Shield::Bash);
        else if (!KeepsGuard())
            m_agent.ChangeState(&Weapon_Shield::GuardEnd);
    }
}

void Weapon_Shield::GuardEnd(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!OwnerIsRemote()) ownerRequest = {1, 1, 1, 0, guardEndAnimation.speed, guardEndAnimation.index};
        GuardOff();
        PlayModelAnimation(modelGuardEndAnimation, 0);
        SendState(kGuardEndEvent, false);
    } else if (phase == 1) {
        if (!OwnerIsRemote()) {
            if (bashRequest && CanFire()) {
                m_agent.ChangeState(&Weapon_Shield::Bash);
                return;
            }
            if (KeepsGuard()) {
                m_agent.ChangeState(&Weapon_Shield::Guard);
                return;
            }
        }
        // Copies reach this too, so they return to Idle when the animation is done without waiting
        // for the idle event.
        if (IsOwnerAnimationDone(true, guardEndAnimation.index)) m_agent.ChangeState(&Weapon_Shield::Idle);
    }
}

void Weapon_Shield::Bash(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!OwnerIsRemote()) {
            if (!TakeOwnerActionLock(2)) {
                m_agent.ChangeState(&Weapon_Shield::Idle);
                return;
            }
            ownerRequest = {1, 1, 0, 0, bashAnimation.speed, bashAnimation.index};
        }
        // Placed after the lock check, so a refused bash neither raises the guard nor sends a bash
        // event.
        GuardOn();
        SendState(kBashEvent, false);
    } else if (phase == 1) {
        if (IsOwnerAnimationDone(false, bashAnimation.index)) m_agent.ChangeState(&Weapon_Shield::Idle);
    } else if (phase == 2) {
        ReleaseOwnerActionLock();
    }
}

// ---- Network ----

void Weapon_Shield::SendState(int32_t kind, bool queued) {
    if (!IsOnlineMode() || !GetOwner() || OwnerIsRemote()) return;
    // The idle of an owner on its way out is not worth a message.
    if (kind == kIdleEvent && !GetOwner()->LockSelf()) return;
    // The first number sent is 1, above the 0 a copy starts with. A number is used up even if the
    // stream then fails; the receiver accepts gaps.
    ++sequence;
    tpk::SerialStream stream;
    BeginEvent(stream, kind);
    stream.WriteInt(static_cast<int64_t>(sequence));
    if (stream.IsFailed()) return;
    GetOwner()->SendEvent(stream, queued);
}

void Weapon_Shield::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed() || kind < kGuardEvent || kind > kIdleEvent) {
        // The kind has already been read, so the cursor goes back for the base class to read the
        // event from its start.
        stream.Seek(start);
        WeaponBase::ReceiveEvent(stream);
        return;
    }
    const int64_t number = stream.ReadInt();
    if (stream.IsFailed() || number < 0 || number > static_cast<int64_t>(UINT32_MAX)) {
        tpk::DebugPrint("Weapon_Shield::ReceiveEvent( broken event )\n");
        return;
    }
    // The copy keeps the newest sequence it applied: an older event that
    // arrives late (a queued guard after a sent-at-once lowering) changes nothing.
    if (static_cast<uint32_t>(number) <= sequence) return;
    // With 7 applied, an arriving 9 is taken and stored, and an 8 that comes after it is dropped.
    sequence = static_cast<uint32_t>(number);
    switch (kind) {
        case kGuardEvent: m_agent.ChangeState(&Weapon_Shield::Guard); break;
        case kGuardEndEvent: m_agent.ChangeState(&Weapon_Shield::GuardEnd); break;
        case kBashEvent: m_agent.ChangeState(&Weapon_Shield::Bash); break;
        // Only kIdleEvent can get here, as the range check above lets through just 5 to 8.
        default: m_agent.ChangeState(&Weapon_Shield::Idle); break;
    }
}
