/*
 * Plays a chain of melee steps read from the file, each with its own animation and shot parameter.
 * currentStep and comboTimer carry the chain between swings: entering Swing advances the step, the
 * cancel event starts the timer, and Update resets the step when the timer runs out. The owner's
 * animation events start the burst, for which OnShoot picks the current step's parameter, and open
 * the window in which a held trigger chains. Shot parameters are identified by their address
 * inside m_steps, so that vector must not change once it is built.
 */
#include "game/soldiers/weapons/Weapon_Swing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

bool Weapon_Swing::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckCustomEntries(u"Weapon_Swing", 1, custom, file,
                              [](int32_t, const tpk::TpoValue* v) { return v && v->Is(tpk::TpoValueType::Array); });
}

Weapon_Swing::Weapon_Swing(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    xgl::anm::CASController* owner = GetOwnerController();
    const bool ownerReady = owner && owner->IsInitialized();
    const tpk::TpoValue* list = CustomEntry(0);
    const int32_t count = list ? std::min(list->GetArrayCount(), kMaxSteps) : 0;
    if (list && list->GetArrayCount() > kMaxSteps)
        tpk::DebugPrint("Weapon_Swing: only the first %d combo steps are used\n", kMaxSteps);
    m_steps.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* e = list->GetElement(i);
        if (!e || !e->Is(tpk::TpoValueType::Array)) {
            tpk::DebugPrint("Weapon_Swing: combo step %d is no array\n", i);
            // A skipped entry leaves no hole: if entry 1 of three is no array, entry 2 becomes
            // step 1.
            continue;
        }
        auto number = [&](int32_t k, float fallback) {
            const tpk::TpoValue* v = e->GetElement(k);
            return IsNumber(v) ? v->GetFloat(fallback) : fallback;
        };
        ComboStep step;
        const tpk::TpoValue* name = e->GetElement(0);
        if (ownerReady && name && name->Is(tpk::TpoValueType::String)) {
            const std::u16string full = std::u16string(name->GetString(u"")) + GetNameSuffix();
            step.animation = owner->GetAnimationIndex(GetOwnerBaseLayer(), full.c_str(), false);
        }
        step.speed = number(1, 1.0f);
        step.shot.damageFactor = number(2, 1.0f);
        step.shot.sizeFactor = number(3, 1.0f);
        step.shot.lifetimeFactor = number(4, 1.0f);
        const tpk::TpoValue* bullet = e->GetElement(5);
        // Optional: without a class name or a System, the shot keeps the bulletClass it was
        // constructed with.
        if (bullet && bullet->Is(tpk::TpoValueType::String))
            if (xgs::game::System* system = xgs::game::System::GetInstance())
                step.shot.bulletClass = system->GetSceneObjectFactory(bullet->GetString(u""));
        m_steps.push_back(step);
    }
    if (m_steps.empty()) tpk::DebugPrint("Weapon_Swing: no combo step; the weapon never swings\n");
    m_agent.ChangeState(&Weapon_Swing::Idle);
}

Weapon_Swing::~Weapon_Swing() {
    m_steps.clear();
    m_agent.Bind(nullptr, nullptr);
}

void Weapon_Swing::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_Swing::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    // Runs before the state step, so a swing begun in the update that ends the timer already
    // starts from step 0. Both 0 and -1 mean that nothing is being counted.
    if (comboTimer > 0 && --comboTimer == 0) currentStep = -1;
    StateMachine::Step(m_clock, context);
}

void Weapon_Swing::OnActivate() {
    currentStep = -1;
    comboTimer = 0;
    m_agent.ChangeState(&Weapon_Swing::Idle);
}

const Weapon_Swing::ComboStep* Weapon_Swing::Current() const {
    return currentStep >= 0 && static_cast<size_t>(currentStep) < m_steps.size()
               ? &m_steps[static_cast<size_t>(currentStep)]
               : nullptr;
}

void Weapon_Swing::OnShoot(int32_t shot) {
    // Null once currentStep has been reset to -1; FireShot then gets no step parameter.
    const ComboStep* step = Current();
    FireShot(shot, step ? &step->shot : nullptr);
}

void Weapon_Swing::OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) {
    const char16_t* name = EventName(parameters);
    const std::u16string_view event(name);
    if (event == u"発射") {
        StartBurst();
    } else if (event == u"キャンセル") {
        TakeOwnerActionLock(1);
        cancelWindow = true;
        // Counts from the event, not from the end of the animation, so the rest of the swing uses
        // up part of the 90 steps.
        comboTimer = kComboSteps;
    } else {
        tpk::DebugPrint(u"Weapon_Swing::OnOnwerAnimationEvent( unknown event. %ls)\n", name);
    }
}

const ShotParameter* Weapon_Swing::GetShotParameter(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_steps.size() ? &m_steps[static_cast<size_t>(index)].shot
                                                                    : nullptr;
}

int32_t Weapon_Swing::FindShotParameter(const ShotParameter* shot) const {
    // Compares addresses, not contents: two steps with equal factors still have different indices,
    // and a pointer from elsewhere gives -1.
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (&m_steps[i].shot == shot) return static_cast<int32_t>(i);
    return -1;
}

// ---- States ----

void Weapon_Swing::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        ReleaseOwnerActionLock();
        ClearOwnerAnimationRequest();
        cancelWindow = false;
    } else if (phase == 1 && triggerHeld && CanFire() && !m_steps.empty()) {
        m_agent.ChangeState(&Weapon_Swing::Swing);
    }
}

void Weapon_Swing::Swing(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Checked before currentStep moves, so a refused lock does not skip a combo step.
        if (m_steps.empty() || !TakeOwnerActionLock(2)) {
            m_agent.ChangeState(&Weapon_Swing::Idle);
            return;
        }
        // A combo cut short after its last step starts over.
        ++currentStep;
        if (static_cast<size_t>(currentStep) >= m_steps.size()) currentStep = 0;
        // Keeps the timer still during the swing until the cancel event sets it to 90.
        comboTimer = -1;
        cancelWindow = false;
        cancelDelay = kCancelDelay;
        const ComboStep& step = m_steps[static_cast<size_t>(currentStep)];
        ownerRequest = {1, 1, 0, 0, step.speed, step.animation};
        return;
    }
    if (phase == 2) {
        ReleaseOwnerActionLock();
        return;
    }
    const ComboStep* step = Current();
    const auto last = static_cast<int32_t>(m_steps.size()) - 1;
    if (step && IsOwnerAnimationRunning(false, step->animation)) {
        // With the delay at 2, the first update after the event leaves 1; the second reaches 0 and
        // can chain in that same update. The last step is excluded from chaining, so it has to
        // play out first.
        if (cancelWindow && cancelDelay > 0) --cancelDelay;
        if (cancelWindow && cancelDelay == 0 && CanFire() && triggerHeld && currentStep < last)
            m_agent.ChangeState(&Weapon_Swing::Swing);
        return;
    }
    // After the last step the chain starts afresh. After an earlier one currentStep is kept, so a
    // press before the timer runs out goes on with the next: of three steps, ending step 0 leads
    // to step 1.
    if (currentStep >= last) {
        currentStep = -1;
        comboTimer = 0;
    }
    m_agent.ChangeState(&Weapon_Swing::Idle);
}
