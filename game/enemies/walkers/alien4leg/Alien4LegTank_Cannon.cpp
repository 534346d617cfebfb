/*
 * Runs the gun as a loop of idle, charge and fire states, stepped once per Update through one run
 * record. The constructor fills a single bullet record from the parameter file, and each shot
 * stamps owner and team on it before handing it to the factory. On the owning side the charge ends
 * by step count and entering the fire state sends an event; on a remote copy ReceiveEvent puts the
 * agent into that same state. Without a factory the cycle, sound, shake and shot count still run,
 * but no bullet is created.
 */
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Cannon.h"

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Gives nullptr for a missing array or one too short, which lets the constructor keep the record's
// default for that entry. Only the upper bound is tested, so index must not be negative.
const tpk::TpoValue* CannonElement(const tpk::TpoValue* array, int32_t index) {
    return array && array->GetArrayCount() > index ? array->GetElement(index) : nullptr;
}

}  // namespace

Alien4LegTank_Cannon::Alien4LegTank_Cannon(InitParam& param) : Alien4LegTank_PartsBase(param) {
    EnableUpdates(UpdateFlags::Update);
    teamFixed = 1;
    const tpk::TpoDocument document = GetParameterDocument();
    const tpk::TpoValue* setting = document.FindValue(kKeyBullet);
    // The entries go by position: 0 bullet class, 1 size, 2 speed, 3 life, 4 colour, 5 custom
    // parameter.
    const tpk::TpoValue* kind = CannonElement(setting, 0);
    const char16_t* name = kind && kind->Is(tpk::TpoValueType::String) ? kind->GetString() : nullptr;
    if (xgs::game::System* system = xgs::game::System::GetInstance(); system && name)
        factory = system->GetSceneObjectFactory(name);
    if (!factory)
        tpk::DebugPrint(u"Alien4LegTank_Cannon::Alien4LegTank_Cannon( no bullet class : %ls)\n", name ? name : u"(null)");
    bullet.m_damage = kDamage;
    if (const tpk::TpoValue* size = CannonElement(setting, 1)) {
        bullet.m_size = ParameterFloat(size, bullet.m_size, kKeyBullet);
        // The blast follows the size read from the file, so a size of 3 gives 6; without that
        // entry both keep their defaults.
        bullet.m_explosion = 2.0f * bullet.m_size;
    }
    if (const tpk::TpoValue* speed = CannonElement(setting, 2)) bullet.m_speed = ParameterFloat(speed, bullet.m_speed, kKeyBullet);
    if (const tpk::TpoValue* life = CannonElement(setting, 3)) bullet.m_alive_time = life->GetInt();
    // Components the file leaves out come from (0, 0, 0, 1).
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (const tpk::TpoValue* values = CannonElement(setting, 4)) {
        for (int32_t c = 0; c < 4 && c < values->GetArrayCount(); ++c)
            colour[c] = ParameterFloat(values->GetElement(c), colour[c], kKeyBullet);
    }
    bullet.m_color = {colour[0], colour[1], colour[2], colour[3]};
    bullet.m_custom_parameter = CannonElement(setting, 5);
    agent.Bind(this, &record);
    agent.ChangeState(&Alien4LegTank_Cannon::Cannon_Idle);
}

Alien4LegTank_Cannon::~Alien4LegTank_Cannon() { DestroyBulletInitParam(bullet); }

void Alien4LegTank_Cannon::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    StateMachine::Step(record, context);
}

// Only this state reads the active byte, so a cannon switched off while charging goes on through
// its cycle and stops once it is back here.
void Alien4LegTank_Cannon::Cannon_Idle(int32_t phase, void*, void*) {
    if (phase == 1 && active) agent.ChangeState(&Alien4LegTank_Cannon::Cannon_Charge);
}

void Alien4LegTank_Cannon::Cannon_Charge(int32_t phase, void*, void*) {
    // A copy waits for its owner's fire event.
    if (phase == 1 && !IsRemoteCopy() && record.steps > kChargeSteps)
        agent.ChangeState(&Alien4LegTank_Cannon::Cannon_Fire);
}

// Event and shot belong to the entry, so they happen once per visit; the remaining steps are the
// rest.
void Alien4LegTank_Cannon::Cannon_Fire(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendFireEvent();
        Shoot();
    } else if (phase == 1 && record.steps > kRestSteps) {
        agent.ChangeState(&Alien4LegTank_Cannon::Cannon_Idle);
    }
}

void Alien4LegTank_Cannon::Shoot() {
    const Vector at = GetPosition();
    EffectGenUtil::ShakeCameras(at, 0.5f, 100.0f);
    if (xgl::anm::SoundPresetPlayer* sounds = xgl::anm::GetSoundPresetPlayer()) sounds->PlaySurroundPresetSe(kFireSound, at);
    // The owner pointer is still null while the constructor runs, so the bullet's owner is settled
    // at each shot.
    bullet.m_owner = owner ? tpk::ut::WeakPtr<xgs::game::SceneObject>(owner->LockSelf())
                           : tpk::ut::WeakPtr<xgs::game::SceneObject>(LockSelf());
    bullet.m_team = team;
    ++shots;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (system && factory) {
        Matrix world = GetWorld();
        system->CreateSceneObject(&world, factory, bullet);
    }
}

void Alien4LegTank_Cannon::SendFireEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !LockSelf()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kFireEvent));
    SendEvent(stream, false);
    ++fireEvents;
}

void Alien4LegTank_Cannon::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Alien4LegTank_Cannon::ReceiveEvent( broken event )\n");
        return;
    }
    // The parts base uses 2 for its damage event as well, but this class does not go through
    // ReceiveDamageEvent, so here 2 means fire. Other kinds are rewound because the base handler
    // reads the kind again.
    if (kind != kFireEvent) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) {
        stream.Seek(start);
        return;
    }
    agent.ChangeState(&Alien4LegTank_Cannon::Cannon_Fire);
}
