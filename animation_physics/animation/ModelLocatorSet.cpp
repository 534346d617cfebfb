/*
 * Translates the model's bundle items into the physics layer's locator form, querying the model
 * anew for each call. Names, parameters and node matrices are passed on as pointers, while
 * translation and radius are copied.
 */
#include "animation_physics/animation/ModelLocatorSet.h"

#include <cstring>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"

uint32_t ModelLocatorSet::GetCount(int32_t group) const {
    return static_cast<uint32_t>(m_model.GetMabItemCount(group));
}

bool ModelLocatorSet::GetLocator(int32_t group, uint32_t index, Locator& out) const {
    out = Locator{};
    tpm::ModelLocatorItem item;
    // An index above 0x7FFFFFFF would turn negative in the cast, so it is refused first.
    if (index > 0x7FFFFFFFu || !m_model.GetMabItem(&item, group, static_cast<int32_t>(index))) return false;
    const tpm::ModelLocator& found = item.locator;
    if (!found.node) {
        tpk::DebugPrint(u"ModelLocatorSet : locator %ls hangs from node %ls, which the model lacks; skipped\n",
                        item.name, item.nodeName);
        return false;
    }
    out.name = item.name;
    // The item's reader checked the translation's four floats.
    const auto* t = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(found.locator) +
                                                   found.locator->link12);
    out.translation = {t[0], t[1], t[2], t[3]};
    // The radius is stored as float bits, hence a byte copy and no numeric conversion.
    std::memcpy(&out.radius, &found.locator->word16, sizeof(float));
    out.params = item.parameters;
    out.paramsSize = item.parametersSize;
    out.node = &found.node->world;
    return true;
}
