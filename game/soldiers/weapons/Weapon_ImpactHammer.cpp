/*
 * Charges while the trigger is held, picks a level from the step count and strikes with that
 * level's animation and shot parameters. The states run Idle, Charge, WaitStrike, Strike and back
 * to Idle, and the 発射 event of the owner's animation starts the burst. chargeCounter carries the
 * charge into Strike, and currentLevel points at the chosen level until Idle clears it. The
 * controlling side sends events for the charge, the wait and the strike; a copy takes its counter
 * from them and does not count for itself.
 */
#include "game/soldiers/weapons/Weapon_ImpactHammer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"

namespace {

void HammerPlay(const char16_t* preset, const tpk::mt::Vector& at) {
    if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->PlayPresetSe(preset, at);
}

}  // namespace

bool Weapon_ImpactHammer::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    // Only entries 0 to 3 are required. The sound list at 4 is optional, and the constructor tests
    // its type before use.
    return CheckCustomEntries(u"Weapon_ImpactHammer", 4, custom, file, [](int32_t i, const tpk::TpoValue* v) {
        switch (i) {
            case 0: return v && v->Is(tpk::TpoValueType::String);
            case 1:
            case 2: return IsNumber(v);
            default: return v && v->Is(tpk::TpoValueType::Array);
        }
    });
}

Weapon_ImpactHammer::Weapon_ImpactHammer(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    xgl::anm::CASController* owner = GetOwnerController();
    const bool ownerReady = owner && owner->IsInitialized();
    const tpk::TpoValue* chargeName = CustomEntry(0);
    const char16_t* charge = chargeName ? chargeName->GetString(u"") : u"";
    if (ownerReady && charge && *charge) chargeAnimation = owner->GetAnimationIndex(GetOwnerWeaponLayer(), charge, false);
    if (chargeAnimation < 0)
        tpk::DebugPrint(u"Weapon_ImpactHammer( charge animation not found : %ls)\n", charge ? charge : u"");
    chargeSpeed = IsNumber(CustomEntry(1)) ? CustomEntry(1)->GetFloat(1.0f) : 1.0f;
    const float cut = IsNumber(CustomEntry(2)) ? CustomEntry(2)->GetFloat(0.0f) : 0.0f;
    // The entry gives the share removed and the modifier takes the share left: 0.3 becomes 0.7.
    guardDamageFactor = 1.0f - cut;

    const tpk::TpoValue* levels = CustomEntry(3);
    const tpk::TpoValue* sounds = CustomEntry(4);
    const bool soundList = sounds && sounds->Is(tpk::TpoValueType::Array);
    const int32_t count = levels ? std::min(levels->GetArrayCount(), kMaxLevels) : 0;
    if (levels && levels->GetArrayCount() > kMaxLevels)
        tpk::DebugPrint("Weapon_ImpactHammer: only the first %d charge levels are used\n", kMaxLevels);
    AnimationModel* model = GetModel();
    m_levels.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* e = levels->GetElement(i);
        // A skipped element leaves no gap in m_levels, but model animation names and sounds keep
        // counting by file position: if the second element is no array, the third becomes
        // m_levels[1] with charge_lv3 and the third sound.
        if (!e || !e->Is(tpk::TpoValueType::Array)) continue;
        auto number = [&](int32_t k, float fallback) {
            const tpk::TpoValue* v = e->GetElement(k);
            return IsNumber(v) ? v->GetFloat(fallback) : fallback;
        };
        ChargeLevel level;
        const tpk::TpoValue* threshold = e->GetElement(0);
        // A threshold that is missing or not an integer counts as 0, which every charge count
        // reaches.
        level.threshold = threshold && threshold->Is(tpk::TpoValueType::Int) ? threshold->GetInt() : 0;
        const tpk::TpoValue* strike = e->GetElement(1);
        if (ownerReady && strike && strike->Is(tpk::TpoValueType::String)) {
            const std::u16string name = std::u16string(strike->GetString(u"")) + GetNameSuffix();
            level.strikeAnimation = owner->GetAnimationIndex(GetOwnerBaseLayer(), name.c_str(), false);
        }
        level.strikeSpeed = number(2, 1.0f);
        if (model && model->IsAnimated() && mainLayer >= 0) {
            char16_t name[32];
            const std::string ascii = "charge_lv" + std::to_string(i + 1);
            size_t n = 0;
            for (; n < ascii.size() && n + 1 < std::size(name); ++n) name[n] = static_cast<char16_t>(ascii[n]);
            name[n] = 0;
            level.modelAnimation = model->Controller().GetAnimationIndex(mainLayer, name, false);
        }
        level.shot.damageFactor = number(3, 1.0f);
        level.shot.sizeFactor = number(4, 1.0f);
        level.shot.lifetimeFactor = number(5, 1.0f);
        const tpk::TpoValue* bullet = e->GetElement(6);
        if (bullet && bullet->Is(tpk::TpoValueType::String))
            if (xgs::game::System* system = xgs::game::System::GetInstance())
                level.shot.bulletClass = system->GetSceneObjectFactory(bullet->GetString(u""));
        // An element with more than seven values switches the spread override on. A pellet count
        // given as a fraction is cut, so 3.7 becomes 3.
        if (e->GetArrayCount() > 7) {
            level.shot.spreadOverride = 1;
            const tpk::TpoValue* pellets = e->GetElement(7);
            level.shot.pelletCount = pellets && pellets->Is(tpk::TpoValueType::Int) ? pellets->GetInt(1)
                                                                                   : static_cast<int32_t>(number(7, 1.0f));
            level.shot.spreadWidth = number(8, 0.0f);
            level.shot.extraYaw = number(9, 0.0f);
        }
        if (soundList && i < sounds->GetArrayCount()) {
            const tpk::TpoValue* se = sounds->GetElement(i);
            if (se && se->Is(tpk::TpoValueType::Array)) level.shot.fireSe = se;
        }
        // currentLevel and GetShotParameter point into this vector, so it must not grow or shrink
        // once the weapon is in use.
        m_levels.push_back(level);
    }
    m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
}

Weapon_ImpactHammer::~Weapon_ImpactHammer() { m_agent.Bind(nullptr, nullptr); }

void Weapon_ImpactHammer::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_ImpactHammer::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    // Applied each step, so a ban from the animation event lasts until the cancel event or Idle
    // sets turnAllowed again.
    if (turnAllowed) {
        modifier.flags &= ~0x3u;
    } else {
        modifier.aimSpeed = 0.0f;
        modifier.aimSmoothing = 0.0f;
        modifier.flags |= 0x3u;
    }
    StateMachine::Step(m_clock, context);
}

bool Weapon_ImpactHammer::OwnerIsRemote() const { return GetOwner() && GetOwner()->IsRemoteCopy(); }

void Weapon_ImpactHammer::StopModelSounds() {
    if (AnimationModel* model = GetModel()) model->StopAllSe();
}

void Weapon_ImpactHammer::OnActivate() {
    m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
    StopModelSounds();
}

void Weapon_ImpactHammer::OnDeactivate() {
    m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
    StopModelSounds();
}

// Until a strike has chosen a level, currentLevel is null and the shot goes out without level
// parameters.
void Weapon_ImpactHammer::OnShoot(int32_t shot) { FireShot(shot, currentLevel ? &currentLevel->shot : nullptr); }

void Weapon_ImpactHammer::OnActionInterrupted(bool flag, int32_t) {
    if (flag) m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
}

void Weapon_ImpactHammer::OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) {
    const char16_t* name = parameters ? parameters->GetString(u"name", u"") : u"";
    const std::u16string_view event(name ? name : u"");
    if (event == u"発射") {
        StartBurst();
    } else if (event == u"キャンセル") {
        // WaitStrike took level 2; the cancel event asks for level 1 and allows turning again,
        // while the Strike state itself goes on until its animation is done.
        TakeOwnerActionLock(1);
        turnAllowed = true;
    } else if (event == u"旋回不可") {
        turnAllowed = false;
    } else {
        tpk::DebugPrint(u"Weapon_ImpactHammer::OnOnwerAnimationEvent( unknown event. %ls)\n", name ? name : u"");
    }
}

const ShotParameter* Weapon_ImpactHammer::GetShotParameter(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_levels.size() ? &m_levels[static_cast<size_t>(index)].shot
                                                                      : nullptr;
}

int32_t Weapon_ImpactHammer::FindShotParameter(const ShotParameter* shot) const {
    for (size_t i = 0; i < m_levels.size(); ++i)
        if (&m_levels[i].shot == shot) return static_cast<int32_t>(i);
    return -1;
}

int32_t Weapon_ImpactHammer::LevelFor(int32_t count) const {
    int32_t level = -1;
    // Relies on ascending thresholds, since the loop ends at the first one above the count. With
    // 20, 60 and 120 a count of 75 gives level 1 and a count of 10 gives -1.
    for (size_t i = 0; i < m_levels.size() && m_levels[i].threshold <= count; ++i) level = static_cast<int32_t>(i);
    return level;
}

// ---- States ----

void Weapon_ImpactHammer::Idle(int32_t phase, void*, void*) {
    // Entering Idle is the common reset: interruptions, activation changes and a finished strike
    // all come through here, so whatever the other states set up has to be undone here.
    if (phase == 0) {
        readyFlag = 1;
        ReleaseOwnerActionLock();
        ClearOwnerAnimationRequest();
        modifier.flags &= ~0x8u;
        turnAllowed = true;
        chargeCounter = 0;
        currentLevel = nullptr;
        StopModelSounds();
    } else if (phase == 1 && triggerHeld && CanFire()) {
        m_agent.ChangeState(&Weapon_ImpactHammer::Charge);
    }
}

void Weapon_ImpactHammer::Charge(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (!OwnerIsRemote()) ownerRequest = {1, 1, 1, 1, chargeSpeed, chargeAnimation};
        chargeCounter = 0;
        // With -1 stored, the first update already plays and sends level 0 if its threshold is
        // met.
        storedLevel = -1;
        const int32_t zero = 0;
        SendHammerEvent(kChargeEvent, &zero);
        return;
    }
    if (phase != 1) return;
    // The level is judged before the count goes up, so a threshold of 30 is met in the 31st update
    // of an unbroken charge.
    const int32_t level = LevelFor(chargeCounter);
    if (level != storedLevel) {
        storedLevel = level;
        if (level >= 0) {
            PlayModelAnimation(m_levels[static_cast<size_t>(level)].modelAnimation, kModelHold);
            // Level 2 and the levels above it share one sound.
            HammerPlay(kChargeSounds[std::min(level, 2)], GetWorld().GetRow(3));
        }
        SendHammerEvent(kChargeEvent, &chargeCounter);
    }
    // A copy stops here. Its counter changes through the received events, and entering Charge anew
    // on each of them plays the animation and sound of the level reached.
    if (OwnerIsRemote()) return;
    // A charge kept in the air stays in this state, so pressing the trigger again goes on from the
    // kept count.
    if (triggerHeld) {
        ++chargeCounter;
        return;
    }
    if (!CanFire()) {
        m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
        SendHammerEvent(kIdleEvent, nullptr);
        return;
    }
    // A hammer that strikes only from the ground keeps its charge, frozen,
    // until the owner lands.
    if (GetParams().fireCondition == 0 || condition != 0) m_agent.ChangeState(&Weapon_ImpactHammer::WaitStrike);
}

// From here the trigger is no longer read; the state asks again each step until the owner grants
// level 2.
void Weapon_ImpactHammer::WaitStrike(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendHammerEvent(kWaitStrikeEvent, nullptr);
    } else if (phase == 1 && TakeOwnerActionLock(2)) {
        m_agent.ChangeState(&Weapon_ImpactHammer::Strike);
    }
}

void Weapon_ImpactHammer::Strike(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (AnimationModel* model = GetModel()) model->StopSe(0, 4);
        HammerPlay(kActivateSound, GetWorld().GetRow(3));
        const int32_t level = LevelFor(chargeCounter);
        // A charge let go before the first threshold ends here, before the guard, the animation or
        // the event is set up.
        if (level < 0) {
            m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
            return;
        }
        currentLevel = &m_levels[static_cast<size_t>(level)];
        ownerRequest = {1, 1, 0, 0, currentLevel->strikeSpeed, currentLevel->strikeAnimation};
        modifier.guardAngle = kFullCircle;
        modifier.guardDamage = guardDamageFactor;
        modifier.flags |= 0x8u;
        readyFlag = 0;
        SendHammerEvent(kStrikeEvent, &chargeCounter);
    } else if (phase == 1) {
        if (!currentLevel || IsOwnerAnimationDone(false, currentLevel->strikeAnimation))
            m_agent.ChangeState(&Weapon_ImpactHammer::Idle);
    } else if (phase == 2) {
        modifier.flags &= ~0x8u;
        ReleaseOwnerActionLock();
    }
}

// ---- Network ----

void Weapon_ImpactHammer::SendHammerEvent(int32_t kind, const int32_t* counter) {
    if (!IsOnlineMode() || OwnerIsRemote() || !GetOwner()) return;
    tpk::SerialStream stream;
    BeginEvent(stream, kind);
    // The counter is written just for the charge and strike events, and ReceiveEvent reads it for
    // exactly those two, so both sides must change together.
    if (counter) stream.WriteInt(*counter);
    if (stream.IsFailed()) return;
    GetOwner()->SendEvent(stream, true);
}

void Weapon_ImpactHammer::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    // The hammer's kinds must stay consecutive, with charge first and strike last; other kinds go
    // to the base class with the stream set back to the kind.
    if (stream.IsFailed() || kind < kChargeEvent || kind > kStrikeEvent) {
        stream.Seek(start);
        WeaponBase::ReceiveEvent(stream);
        return;
    }
    int64_t counter = 0;
    if (kind == kChargeEvent || kind == kStrikeEvent) {
        counter = stream.ReadInt();
        // The bounds keep the narrowing to int32_t below exact and the count from going negative.
        if (stream.IsFailed() || counter < 0 || counter > INT32_MAX) {
            tpk::DebugPrint("Weapon_ImpactHammer::ReceiveEvent( broken event )\n");
            return;
        }
    }
    switch (kind) {
        case kChargeEvent:
            m_agent.ChangeState(&Weapon_ImpactHammer::Charge);
            // Set after the change because Charge's enter phase zeroes the counter; the strike
            // case sets it first because Strike's enter phase picks the level from it.
            chargeCounter = static_cast<int32_t>(counter);
            break;
        case kWaitStrikeEvent: m_agent.ChangeState(&Weapon_ImpactHammer::WaitStrike); break;
        case kIdleEvent: m_agent.ChangeState(&Weapon_ImpactHammer::Idle); break;
        default:
            chargeCounter = static_cast<int32_t>(counter);
            m_agent.ChangeState(&Weapon_ImpactHammer::Strike);
            break;
    }
}
