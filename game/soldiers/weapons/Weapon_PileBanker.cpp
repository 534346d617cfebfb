/*
 * Runs a melee strike as three states, Idle, Set and Recoil, which m_agent switches and Update
 * steps through m_clock. The constructor resolves both animation names once; the states hand the
 * stored indices to the owner through ownerRequest, then poll the owner to learn when the
 * animation has ended. The burst starts on entering Recoil, not from an animation event; the one
 * event handled here lowers the action lock. Set and Recoil need the lock at level 2 to begin, and
 * leaving either releases it.
 */
#include "game/soldiers/weapons/Weapon_PileBanker.h"

#include <string>
#include <string_view>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "base/text/DebugPrint.h"

bool Weapon_PileBanker::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckCustomEntries(u"Weapon_PileBanker", 2, custom, file,
                              [](int32_t, const tpk::TpoValue* v) { return v && v->Is(tpk::TpoValueType::String); });
}

Weapon_PileBanker::Weapon_PileBanker(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    xgl::anm::CASController* owner = GetOwnerController();
    const bool ownerReady = owner && owner->IsInitialized();
    auto lookUp = [&](int32_t entry, const char16_t* trace) {
        const tpk::TpoValue* v = CustomEntry(entry);
        const char16_t* name = v ? v->GetString(u"") : u"";
        if (!name) name = u"";
        int32_t index = -1;
        // An owner that is not ready or an empty name leaves the index at -1, which is traced
        // below but does not stop construction.
        if (ownerReady && *name) {
            const std::u16string full = std::u16string(name) + GetNameSuffix();
            index = owner->GetAnimationIndex(GetOwnerBaseLayer(), full.c_str(), false);
        }
        if (index < 0) tpk::DebugPrint(trace, name);
        return index;
    };
    setAnimation = lookUp(0, u"Weapon_PileBanker( set animation not found : %ls)\n");
    recoilAnimation = lookUp(1, u"Weapon_PileBanker( recoil animation not found : %ls)\n");
    m_agent.ChangeState(&Weapon_PileBanker::Idle);
}

Weapon_PileBanker::~Weapon_PileBanker() { m_agent.Bind(nullptr, nullptr); }

void Weapon_PileBanker::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_PileBanker::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    StateMachine::Step(m_clock, context);
}

void Weapon_PileBanker::OnActivate() { m_agent.ChangeState(&Weapon_PileBanker::Idle); }

void Weapon_PileBanker::OnShoot(int32_t shot) { FireShot(shot, nullptr); }

void Weapon_PileBanker::OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) {
    const char16_t* name = EventName(parameters);
    if (std::u16string_view(name) == u"キャンセル")
        TakeOwnerActionLock(1);
    else
        tpk::DebugPrint(u"Weapon_PileBanker::OnOnwerAnimationEvent( unknown event. %ls)\n", name);
}

// ---- States ----

void Weapon_PileBanker::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        ReleaseOwnerActionLock();
        ClearOwnerAnimationRequest();
    } else if (phase == 1 && triggerHeld && CanFire()) {
        m_agent.ChangeState(&Weapon_PileBanker::Set);
    }
}

void Weapon_PileBanker::Set(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Without the lock no animation is requested and no strike follows; a trigger still held
        // lets Idle try again once CanFire allows.
        if (!TakeOwnerActionLock(2)) {
            m_agent.ChangeState(&Weapon_PileBanker::Idle);
            return;
        }
        ownerRequest = {1, 1, 0, 0, animationSpeed, setAnimation};
    } else if (phase == 1) {
        if (!IsOwnerAnimationRunning(false, setAnimation)) m_agent.ChangeState(&Weapon_PileBanker::Recoil);
    } else {
        ReleaseOwnerActionLock();
    }
}

void Weapon_PileBanker::Recoil(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The lock comes before StartBurst, so a refused lock means no shot as well as no recoil
        // animation.
        if (!TakeOwnerActionLock(2)) {
            m_agent.ChangeState(&Weapon_PileBanker::Idle);
            return;
        }
        ownerRequest = {1, 1, 0, 0, animationSpeed, recoilAnimation};
        StartBurst();
    } else if (phase == 1) {
        const bool running = IsOwnerAnimationRunning(false, recoilAnimation);
        // Tested before the end of the animation, so a held trigger restarts Recoil as soon as
        // CanFire allows, even mid-animation. While it is held but cannot fire, the weapon stays
        // in Recoil after the animation ends, so the next strike skips Set; in this phase only a
        // released trigger leads back to Idle.
        if (triggerHeld && CanFire()) {
            m_agent.ChangeState(&Weapon_PileBanker::Recoil);
        } else if (triggerHeld) {
            // Held but unable to fire: interruptible until the trigger is released.
            if (!running) TakeOwnerActionLock(1);
        } else if (!running) {
            m_agent.ChangeState(&Weapon_PileBanker::Idle);
        }
    } else {
        ReleaseOwnerActionLock();
    }
}
