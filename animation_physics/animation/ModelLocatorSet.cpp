#include "animation_physics/animation/ModelLocatorSet.h"

#include <cstring>

#include "animation_physics/animation/AnimationModel.h"

uint32_t ModelLocatorSet::GetCount(int32_t group) const {
    return static_cast<uint32_t>(m_model.GetMabItemCount(group));
}

bool ModelLocatorSet::GetLocator(int32_t group, uint32_t index, Locator& out) const {
    tpm::ModelLocator found;
    if (index > 0x7FFFFFFFu || !m_model.GetMabEntryAt(&found, group, static_cast<int32_t>(index))) return false;
    const auto* item = reinterpret_cast<const uint8_t*>(found.locator);
    const char16_t* name = m_model.NameInBundle(item, found.locator->nameOffset);
    out = Locator{};
    out.name = name ? name : u"";
    // GetMabEntryAt checked the translation's four floats.
    const auto* t = reinterpret_cast<const float*>(item + found.locator->link12);
    out.translation = {t[0], t[1], t[2], t[3]};
    std::memcpy(&out.radius, &found.locator->word16, sizeof(float));
    m_model.GetItemParameters(item, &out.params, &out.paramsSize);
    out.node = &found.node->world;
    return true;
}
