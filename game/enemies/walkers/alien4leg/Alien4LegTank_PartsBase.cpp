#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"

Alien4LegTank_PartsBase::Alien4LegTank_PartsBase(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::Update);
    SetActive(false);
}

void Alien4LegTank_PartsBase::SetActive(bool on) {
    active = on ? 1 : 0;
    if (on)
        flags &= ~GameObjectFlags::Invulnerable;
    else
        flags |= GameObjectFlags::Invulnerable;
}
