/*
 * Looks a shader value up by name once per material and keeps the resulting handles, so that each
 * later write needs no name search.
 */
#include "animation_physics/animation/MaterialParameter.h"

#include "animation_physics/animation/AnimationModel.h"
#include "graphics/render/Material.h"

int32_t MaterialParameter::Bind(AnimationModel& model, const char* name) {
    m_entries.clear();
    m_name = name ? name : "";
    if (m_name.empty()) return 0;
    // Nothing merges duplicates: a material listed twice is bound, counted and written twice.
    for (const tpm::InstanceMaterial& m : model.Draw().materials) {
        if (!m.material) continue;
        const int64_t variable = m.material->FindParameter(m_name);
        if (variable >= 0) m_entries.push_back({m.material, variable});
    }
    return Count();
}

void MaterialParameter::Apply(const tpk::mt::Vector& value) const {
    const float words[4] = {value.x, value.y, value.z, value.w};
    for (const Entry& entry : m_entries) entry.material->SetParameter(entry.variable, words, sizeof(words));
}
