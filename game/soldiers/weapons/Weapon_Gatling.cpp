/*
 * Winds a counter up while the trigger is held and down otherwise, and derives the barrel speed,
 * the spin sound, the owner's slowdown and the permission to fire from it. Update settles the
 * counter first, then sends a trigger change, applies the effects and steps the states last, so
 * they see this step's spin. SpinUp waits for a full counter and Spinning starts bursts until it
 * drops. A remote copy runs the same counter from the received byte, but its states start no
 * burst.
 */
#include "game/soldiers/weapons/Weapon_Gatling.h"

#include <algorithm>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"

bool Weapon_Gatling::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckCustomEntries(u"Weapon_Gatling", 9, custom, file, [](int32_t i, const tpk::TpoValue* v) {
        switch (i) {
            // Entries 0 and 8 only have to exist, since the constructor tests their form itself
            // and runs without the animation or the sound when they do not fit.
            case 0:
            case 8: return v != nullptr;
            case 1:
            case 2:
            case 7: return v && v->Is(tpk::TpoValueType::Int);
            case 4: return IsFloatArray(v);
            default: return IsNumber(v);
        }
    });
}

Weapon_Gatling::Weapon_Gatling(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    holdFireAnimation = CustomEntry(1) && CustomEntry(1)->GetInt() != 0;
    fullBodyFire = CustomEntry(2) && CustomEntry(2)->GetInt() != 0;
    fireAnimationSpeed = IsNumber(CustomEntry(3)) ? CustomEntry(3)->GetFloat(1.0f) : 1.0f;
    kickTemplate = CustomVector(CustomEntry(4));
    kickDecay = IsNumber(CustomEntry(5)) ? CustomEntry(5)->GetFloat(0.0f) : 0.0f;
    barrelRollSpeed = IsNumber(CustomEntry(6)) ? CustomEntry(6)->GetFloat(0.0f) : 0.0f;
    // A negative count becomes 0, the value that SpinFraction and SpinLevel treat as no spin-up.
    spinUpSteps = CustomEntry(7) ? std::max(CustomEntry(7)->GetInt(0), 0) : 0;

    const tpk::TpoValue* fire = CustomEntry(0);
    xgl::anm::CASController* owner = GetOwnerController();
    if (fire && fire->Is(tpk::TpoValueType::String) && owner && owner->IsInitialized()) {
        const char16_t* name = fire->GetString(u"");
        ownerFireAnimation =
            owner->GetAnimationIndex(fullBodyFire ? GetOwnerBaseLayer() : GetOwnerWeaponLayer(), name, false);
    }

    // The spin sound names a preset of the preset table, as the fire sounds do.
    const tpk::TpoValue* sound = CustomEntry(8);
    if (sound && sound->GetArrayCount() >= 2) {
        const char16_t* cue = sound->GetElement(1)->GetString();
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        if (cue && *cue && player) player->GetSePreset(cue, &m_spinSound);
    }

    // A model without the layer runs without the barrel animation.
    AnimationModel* model = GetModel();
    if (model && model->IsAnimated()) {
        xgl::anm::CASController& controller = model->Controller();
        m_barrelLayer = controller.FindLayer(u"barrel");
        if (m_barrelLayer >= 0) {
            const int32_t roll = controller.GetAnimationIndex(m_barrelLayer, u"roll", false);
            if (roll >= 0) controller.PlayIndex(m_barrelLayer, roll, 0);
            // The roll starts frozen; Update sets the speed from the spin each step.
            if (auto* layer = controller.GetLayer(m_barrelLayer)) layer->speed = 0.0f;
        }
    }
    if (m_barrelLayer < 0) tpk::DebugPrint("Weapon_Gatling: the model has no \"barrel\" layer\n");
    m_agent.ChangeState(&Weapon_Gatling::SpinUp);
}

Weapon_Gatling::~Weapon_Gatling() {
    if (m_spinPlayback) m_spinPlayback->Stop();
    m_spinPlayback = {};
    m_agent.Bind(nullptr, nullptr);
}

bool Weapon_Gatling::OwnerIsRemote() const { return GetOwner() && GetOwner()->IsRemoteCopy(); }

float Weapon_Gatling::SpinFraction() const {
    // No spin-up: full spin at once while the trigger winds it, none otherwise.
    if (spinUpSteps <= 0) return m_spunThisStep ? 1.0f : 0.0f;
    return static_cast<float>(spinCounter) / static_cast<float>(spinUpSteps);
}

int32_t Weapon_Gatling::SpinLevel() const {
    if (spinUpSteps <= 0) return m_spunThisStep ? kFullLevel : 0;
    if (spinCounter >= spinUpSteps) return kFullLevel;
    // Rounded down: counter 15 of 60 steps gives 31.75, so level 31, which SpinByte sends as 63
    // with the trigger held and 62 without.
    return static_cast<int32_t>(static_cast<float>(spinCounter) / static_cast<float>(spinUpSteps) * kFullLevel);
}

void Weapon_Gatling::SafeUpdate() {
    if (m_spinPlayback) {
        tpk::mt::Vector at = GetWorld().GetRow(3);
        at.w = 1.0f;
        m_spinPlayback->SetPosition(at);
    }
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
}

void Weapon_Gatling::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();

    const bool remote = OwnerIsRemote();
    const bool trigger = triggerHeld != 0 || (remote && (receivedTrigger & 1) != 0);
    m_spunThisStep = false;
    // Taking and releasing the lock only asks whether the owner would grant level 1. A refusal or
    // an empty magazine winds the spin down like a released trigger.
    if (trigger && ammo != 0 && TakeOwnerActionLock(1)) {
        ReleaseOwnerActionLock();
        // With spinUpSteps 0 the counter stays 0, so m_spunThisStep alone carries the spin.
        spinCounter = std::min(spinCounter + 1, spinUpSteps);
        m_spunThisStep = true;
    } else {
        spinCounter = std::max(0, spinCounter - 1);
    }
    // Sent after the counter moved, so the byte holds the new spin level.
    if (IsOnlineMode() && !remote) SendSpinState(trigger);

    const float f = SpinFraction();
    if (AnimationModel* model = GetModel(); model && m_barrelLayer >= 0)
        if (auto* layer = model->Controller().GetLayer(m_barrelLayer)) layer->speed = f * barrelRollSpeed;
    SpinSoundStep(f);

    const float b = std::min(f, 1.0f);
    if (f < 0.01f) {
        modifier.flags &= ~(0x2u | 0x4u);
    } else {
        // At half spin movement is 1 - 0.75 * 0.5 = 0.625 and aimSmoothing is 1 - 0.9375 * 0.5 =
        // 0.53125; at full spin they reach 0.25 and 0.0625.
        modifier.movement = 1.0f - (1.0f - kMoveFactorAtFullSpin) * b;
        modifier.aimSmoothing = 1.0f - (1.0f - kTurnFactorAtFullSpin) * b;
        modifier.flags |= 0x2u | 0x4u;
    }

    m_kick.x *= kickDecay;
    m_kick.y *= kickDecay;
    m_kick.z *= kickDecay;
    // The decay comes before this test, so a new shot's kick is published at full strength. The
    // template replaces the old kick, so quick shots do not add up.
    if (shotThisStep) {
        shotThisStep = false;
        m_kick = kickTemplate;
    }
    // Compares the squared length, so the kick is dropped below a length of 0.00001.
    if (m_kick.x * m_kick.x + m_kick.y * m_kick.y + m_kick.z * m_kick.z < 1e-10f) {
        modifier.flags &= ~0x10u;
    } else {
        modifier.kick = m_kick;
        modifier.flags |= 0x10u;
    }

    StateMachine::Step(m_clock, context);
}

void Weapon_Gatling::SpinSoundStep(float f) {
    if (f <= 0.01f) {
        if (m_spinPlayback) {
            if (m_spinPlayback->IsPlaying()) m_spinPlayback->FadeOut(kSpinFadeSeconds);
            // Once the handle is dropped, SafeUpdate no longer moves the fading sound, and a new
            // spin starts a fresh playback.
            m_spinPlayback = {};
        }
        return;
    }
    if (!m_spinPlayback || !m_spinPlayback->IsPlaying()) {
        m_spinPlayback = {};
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        if (player && m_spinSound.HasCue()) m_spinPlayback = player->Play3D(m_spinSound, GetWorld().GetRow(3));
    }
    if (m_spinPlayback) m_spinPlayback->SetControl(f);
}

void Weapon_Gatling::OnShoot(int32_t shot) {
    FireShot(shot, nullptr);
    if (!holdFireAnimation || !IsOwnerAnimationRunning(true, ownerFireAnimation))
        ownerRequest = {1, 1, static_cast<uint8_t>(fullBodyFire ? 0 : 1), static_cast<uint8_t>(holdFireAnimation ? 1 : 0),
                        fireAnimationSpeed, ownerFireAnimation};
    shotThisStep = true;
}

// ---- States ----

void Weapon_Gatling::SpinUp(int32_t phase, void*, void*) {
    if (phase == 0) {
        StopFireLoopSound();
    } else if (phase == 1 && spinCounter >= spinUpSteps) {
        // With spinUpSteps 0 this is reached on the first update, and Spinning then never returns
        // to SpinUp.
        m_agent.ChangeState(&Weapon_Gatling::Spinning);
    }
}

void Weapon_Gatling::Spinning(int32_t phase, void*, void*) {
    if (phase == 1) {
        if (!OwnerIsRemote() && triggerHeld && CanFire()) {
            if (TakeOwnerActionLock(1)) {
                ReleaseOwnerActionLock();
                StartBurst();
            } else {
                StopFireLoopSound();
            }
        }
        // One step of run-down is enough to leave: at 59 of 60 the weapon must wind up again
        // before another burst.
        if (spinCounter < spinUpSteps) m_agent.ChangeState(&Weapon_Gatling::SpinUp);
    } else if (phase == 2) {
        if (holdFireAnimation && IsOwnerAnimationRunning(true, ownerFireAnimation)) {
            ClearOwnerAnimationRequest();
            ReleaseOwnerActionLock();
        }
    }
}

// ---- Network ----

void Weapon_Gatling::SendSpinState(bool trigger) {
    // Only changes go out; between them a copy carries the counter on by itself from the last
    // trigger bit.
    if (trigger == lastSentTrigger) return;
    lastSentTrigger = trigger;
    GameObjectBase* owner = GetOwner();
    if (!owner) return;
    tpk::SerialStream stream;
    BeginEvent(stream, kSpinEvent);
    const uint8_t byte = SpinByte(trigger);
    stream.WriteBytes(&byte, 1);
    if (stream.IsFailed()) return;
    owner->SendEvent(stream, false);
}

void Weapon_Gatling::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    // A shot event is noted for the kick and still goes to the base class below, with the stream
    // set back to the kind.
    if (!stream.IsFailed() && kind == kShotEvent) shotThisStep = true;
    if (stream.IsFailed() || kind != kSpinEvent) {
        stream.Seek(start);
        WeaponBase::ReceiveEvent(stream);
        return;
    }
    tpk::SerialStream block;
    if (!stream.ReadBytes(block) || block.Size() != 1) {
        tpk::DebugPrint("Weapon_Gatling::ReceiveEvent( broken spin state )\n");
        return;
    }
    const uint8_t byte = block.Data()[0];
    receivedTrigger = byte;
    // An equal level leaves the finer counter alone: byte 63 is level 31, which maps to 14 of 60
    // steps, while a copy already at 15 also has level 31 and keeps its 15.
    if (SpinLevel() == byte >> 1) return;
    spinCounter = byte >= 254 ? spinUpSteps
                              : static_cast<int32_t>(static_cast<float>(byte >> 1) / kFullLevel *
                                                     static_cast<float>(spinUpSteps));
}
