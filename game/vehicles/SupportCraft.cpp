#include "game/vehicles/SupportCraft.h"

void TransporterBase::StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, const tpk::mt::Vector& target,
                                   float, const char16_t*, const char16_t*, const tpk::TpoValue*, int32_t, float) {
    m_started = true;
    m_target = target;
}

void TransporterBase::SetTalk(GameObjectBase*, const char16_t*, const char16_t*) {}

void TransporterBase::RegisterNetwork(const SupportNetworkRecord&) {}
