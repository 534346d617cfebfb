/*
 * Runs a hold-then-release weapon as three states: Idle waits for the trigger, Hold charges the
 * next round while counting steps, and Throw plays the release. Entering Throw launches nothing by
 * itself; the owner's animation event does, with the speed and life that Hold last wrote into
 * bulletRecord. The constructor therefore saves the record's original speed and life before Hold
 * can overwrite them. m_wentOff carries the fuse result from Hold to the event handler, so a round
 * that has gone off is not fired a second time.
 */
#include "game/soldiers/weapons/Weapon_Throw.h"

#include <algorithm>
#include <string_view>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "base/text/DebugPrint.h"

bool Weapon_Throw::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckCustomEntries(u"Weapon_Throw", 3, custom, file, [](int32_t i, const tpk::TpoValue* v) {
        return v && v->Is(i == 2 ? tpk::TpoValueType::Int : tpk::TpoValueType::String);
    });
}

Weapon_Throw::Weapon_Throw(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    // Read before the two lookups, because it decides which layer's animation set the names are
    // searched in.
    fullBody = CustomEntry(2) && CustomEntry(2)->GetInt() != 0;
    xgl::anm::CASController* owner = GetOwnerController();
    const int32_t layer = fullBody ? GetOwnerBaseLayer() : GetOwnerWeaponLayer();
    auto lookUp = [&](int32_t entry) {
        const tpk::TpoValue* v = CustomEntry(entry);
        const char16_t* name = v ? v->GetString(u"") : u"";
        // An owner without an initialized controller, or an empty name, yields -1, the same value
        // the fields start with.
        if (!owner || !owner->IsInitialized() || !name || !*name) return -1;
        return owner->GetAnimationIndex(layer, name, false);
    };
    holdAnimation = lookUp(0);
    throwAnimation = lookUp(1);
    fullSpeed = bulletRecord.m_speed;
    fullLife = bulletRecord.m_alive_time;
    obstructionFromOwner = 1;
    m_agent.ChangeState(&Weapon_Throw::Idle);
}

Weapon_Throw::~Weapon_Throw() { m_agent.Bind(nullptr, nullptr); }

void Weapon_Throw::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_Throw::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    StateMachine::Step(m_clock, context);
    // The state step has to come first, so the preview gets the life Hold has just written. A
    // negative life is shown as 0.
    trajectoryPreview = IsInState(&Weapon_Throw::Hold) ? std::max(bulletRecord.m_alive_time, 0) : 0;
}

void Weapon_Throw::OnActivate() { m_agent.ChangeState(&Weapon_Throw::Idle); }

// Bursts throw nothing: the only shots are the throw event and the fuse.
void Weapon_Throw::OnShoot(int32_t) {}

void Weapon_Throw::OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) {
    const char16_t* name = EventName(parameters);
    if (std::u16string_view(name) == u"発射") {
        // A round that went off in the hand is not thrown as well.
        if (!m_wentOff) FireShot(0, nullptr);
        m_wentOff = false;
    } else {
        tpk::DebugPrint(u"Weapon_Throw::OnOnwerAnimationEvent( unknown event. %ls)\n", name);
    }
}

// ---- States ----

void Weapon_Throw::Idle(int32_t phase, void*, void*) {
    if (phase == 0) {
        ClearOwnerAnimationRequest();
    } else if (phase == 1 && triggerHeld && CanFire()) {
        m_agent.ChangeState(&Weapon_Throw::Hold);
    }
}

void Weapon_Throw::Hold(int32_t phase, void*, void*) {
    if (phase == 0) {
        ownerRequest = {1, 1, static_cast<uint8_t>(fullBody ? 0 : 1), 1, 1.0f, holdAnimation};
        holdSteps = 0;
        m_wentOff = false;
        bulletRecord.m_speed = 0.0f;
        if (GetParams().fireType == kFuseFireType) bulletRecord.m_alive_time = fullLife;
        return;
    }
    if (phase != 1) return;
    ++holdSteps;
    // A linear ramp: 30 held steps give 30 / 120 = 0.25 of fullSpeed, and from step 120 on the
    // ratio stays at 1.
    bulletRecord.m_speed =
        std::min(static_cast<float>(holdSteps) / static_cast<float>(kFullSpeedSteps), 1.0f) * fullSpeed;
    if (GetParams().fireType == kFuseFireType) {
        bulletRecord.m_alive_time = fullLife - holdSteps;
        // With fullLife 90, step 90 leaves a life of 0 and still holds; step 91 fires. A negative
        // fullLife turns into a huge unsigned number, so its fuse does not run out here.
        if (static_cast<uint32_t>(holdSteps) > static_cast<uint32_t>(fullLife)) {
            bulletRecord.m_alive_time = 0;
            FireShot(0, nullptr);
            m_wentOff = true;
            m_agent.ChangeState(&Weapon_Throw::Idle);
        }
    }
    if (!triggerHeld) m_agent.ChangeState(&Weapon_Throw::Throw);
}

void Weapon_Throw::Throw(int32_t phase, void*, void*) {
    if (phase == 0) {
        ownerRequest = {1, 1, static_cast<uint8_t>(fullBody ? 0 : 1), 0, 1.0f, throwAnimation};
    } else if (phase == 1 && IsOwnerAnimationDone(!fullBody, throwAnimation)) {
        m_agent.ChangeState(&Weapon_Throw::Idle);
    }
}
