/*
 * Starts the bombing plane's run by keeping the target and a started mark, and leaves talk
 * requests without effect.
 */
#include "game/vehicles/SupportCraft.h"

void BombingPlane::StartBombingRun(const tpk::mt::Vector& target, const tpk::ut::WeakPtr<xgs::game::SceneObject>&,
                                   float, float, float, float, float, const tpk::TpoValue*, uint16_t) {
    m_started = true;
    m_target = target;
}

void BombingPlane::SetTalk(GameObjectBase*, const char16_t*, const char16_t*) {}
