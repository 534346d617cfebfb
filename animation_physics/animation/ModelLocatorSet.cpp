#include "animation_physics/animation/ModelLocatorSet.h"

#include <cstring>

#include "animation_physics/animation/AnimationModel.h"

uint32_t ModelLocatorSet::GetCount(int32_t group) const {
    return static_cast<uint32_t>(m_model.GetMabItemCount(group));
}

bool ModelLocatorSet::GetLocator(int32_t group, uint32_t index, Locator& out) const {
    tpm::ModelLocator found;
    if (index > 0x7FFFFFFFu || !m_model.GetMabEntryAt(&found, group, static_cast<int32_t>(index))) return false;
    uint8_t* bundle = m_model.GetBundle();
    const size_t size = m_model.GetBundleSize();
    auto* item = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(found.locator));
    const char16_t* name = m_model.NameInBundle(item, found.locator->nameOffset);
    out = Locator{};
    out.name = name ? name : u"";
    // GetMabEntryAt checked the translation's four floats.
    const auto* t = reinterpret_cast<const float*>(item + found.locator->link12);
    out.translation = {t[0], t[1], t[2], t[3]};
    std::memcpy(&out.radius, &found.locator->word16, sizeof(float));
    // The parameter blob runs from its offset to the bundle's end; a stored
    // 0 (the bundle's start) means the locator has none.
    const int64_t params = (item - bundle) + static_cast<int64_t>(found.locator->link28);
    if (params > 0 && params % 4 == 0 && static_cast<uint64_t>(params) < size) {
        out.params = bundle + params;
        out.paramsSize = size - static_cast<size_t>(params);
    }
    out.node = &found.node->world;
    return true;
}
