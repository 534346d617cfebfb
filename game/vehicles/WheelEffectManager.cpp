/*
 * Turns a wheel list from parameter data into entries with a dirt and a smoke particle manager
 * each, then lets the factory emit for those entries whose wheel has ground contact. Update emits
 * nothing until Setup has stored the factory and the entries. An entry holds its wheel as a
 * position in the wheel list, so the wheels given to Update must follow the order of the wheel
 * nodes given to Setup.
 */
#include "game/vehicles/WheelEffectManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "animation_physics/physics/HitQuery.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "graphics/model/ModelInstance.h"
#include "platform/physics/Body.h"

namespace {

using vehicle_params::Integer;

// Soils: the map's material codes that throw dirt.
bool IsSoil(uint32_t code) { return code >= 3 && code <= 5; }

}  // namespace

// The type of the first element alone picks the form: a number means track pairs, anything else
// name and side pairs. A missing or empty list gives no entries.
std::vector<WheelEffectManager::Entry> WheelEffectManager::BuildEntries(const tpk::TpoValue* wheelList,
                                                                        const std::vector<int32_t>& wheelNodes,
                                                                        tpm::ModelGpuData* nodes) {
    std::vector<Entry> out;
    const int32_t count = wheelList ? wheelList->GetArrayCount() : 0;
    if (count == 0) return out;
    const tpk::TpoValue* first = wheelList->GetElement(0);
    const int32_t wheels = static_cast<int32_t>(wheelNodes.size());
    if (first && (first->Is(tpk::TpoValueType::Int) || first->Is(tpk::TpoValueType::Float))) {
        int32_t pairs = Integer(first, 0);
        // Each pair makes four entries, so the limit of 32 entries allows 8 pairs: a count of 9 is
        // cut to 8, a negative one to 0.
        if (pairs < 0 || pairs * 4 > kMaxEntries) {
            tpk::DebugPrint("WheelEffectManager::Setup( %d track pairs : %d kept )\n", pairs,
                            std::clamp(pairs, 0, kMaxEntries / 4));
            pairs = std::clamp(pairs, 0, kMaxEntries / 4);
        }
        // A wheel outside the list is no wheel.
        auto wheelAt = [&](int32_t i) { return i >= 0 && i < wheels ? i : -1; };
        for (int32_t k = 0; k < pairs; ++k) {
            // Two wheels from the start of the list and two from its end. With 10 wheels, k = 0
            // picks 0, 1, 8, 9 and k = 1 picks 2, 3, 6, 7. With 4 wheels, k = 1 picks 2, 3, 0, 1,
            // so wheels repeat once the ends cross.
            const int32_t picks[4] = {2 * k, 2 * k + 1, wheels - 2 - 2 * k, wheels - 1 - 2 * k};
            for (int32_t j = 0; j < 4; ++j) {
                Entry entry;
                entry.wheel = wheelAt(picks[j]);
                entry.side = j % 2 == 0 ? 1 : 0;
                out.push_back(entry);
            }
        }
        return out;
    }
    for (int32_t i = 0; i < count && static_cast<int32_t>(out.size()) < kMaxEntries; ++i) {
        const tpk::TpoValue* pair = wheelList->GetElement(i);
        const tpk::TpoValue* nameValue = pair ? pair->GetElement(0) : nullptr;
        const tpk::TpoValue* sideValue = pair ? pair->GetElement(1) : nullptr;
        const char16_t* name = nameValue ? nameValue->GetString(nullptr) : nullptr;
        const char16_t* side = sideValue ? sideValue->GetString(nullptr) : nullptr;
        Entry entry;
        // The name leads to a node index, and that to a position in wheelNodes. If either search
        // fails the entry is still added with wheel -1, and Update skips it.
        const int32_t node = name && nodes ? nodes->FindNodeIndex(name) : -1;
        if (node >= 0) {
            const auto found = std::find(wheelNodes.begin(), wheelNodes.end(), node);
            if (found != wheelNodes.end()) entry.wheel = static_cast<int32_t>(found - wheelNodes.begin());
        }
        // Only an exact "R" is right; a missing or differently written side counts as left.
        entry.side = side && std::u16string_view(side) == u"R" ? 1 : 0;
        out.push_back(entry);
    }
    return out;
}

void WheelEffectManager::Setup(EffectFactoryInterface* effectFactory, const tpk::TpoValue* value,
                               const std::vector<int32_t>& wheelNodes, tpm::ModelGpuData* nodes,
                               xgs::game::SceneObject& vehicle) {
    factory = effectFactory;
    // Runs before countPerEmission and the lifetime fields are read below, so that values the
    // factory sets here reach the emitters.
    if (factory) factory->Setup(value ? value->GetElement(2) : nullptr, value, wheelNodes);
    const tpk::TpoValue* timing = value ? value->GetElement(0) : nullptr;
    if (const tpk::TpoValue* first = timing ? timing->GetElement(0) : nullptr)
        interval = std::clamp(Integer(first, 0), 0, 3600);
    entries = BuildEntries(value ? value->GetElement(1) : nullptr, wheelNodes, nodes);
    const int32_t count = factory ? std::max(factory->countPerEmission, 1) : 1;
    // Rounded down to whole steps: a base of 45 with a factor of 0.75 gives 33.
    const float life = factory ? std::floor(static_cast<float>(factory->lifetimeBase) * factory->lifetimeFactor) : 60.0f;
    const uint32_t steps = static_cast<uint32_t>(std::clamp(life, 1.0f, 3600.0f));
    for (Entry& entry : entries) {
        VehicleEffectManager::InitParam record = VehicleEffectManager::BaseRecord();
        ParticleEmitterCore::InitParam& p = record.emitter;
        p.m_size_growth = 0.0075f;
        p.m_life_min = p.m_life_max = steps;
        p.m_angle_min = 0.0f;
        p.m_angle_max = 6.2831853f;
        p.m_emit_count = count;
        p.m_emit_interval = interval;
        // Continuous while the ring is sized, so that it holds a full
        // interval's worth of the factory's bursts.
        p.m_emit_continuously = true;
        p.m_color_end = {1.0f, 1.0f, 1.0f, p.m_color_end.w};
        const float alphas[2] = {0.15f, 0.08f};
        const char16_t* textures[2] = {VehicleEffectManager::kDirtTexture, VehicleEffectManager::kSmokeTexture};
        // The order of alphas and textures must match kDirt = 0 and kSmoke = 1, because Update
        // picks the manager by those indices.
        for (size_t i = 0; i < 2; ++i) {
            p.m_color_start_a = p.m_color_start_b = {1.0f, 1.0f, 1.0f, alphas[i]};
            p.m_texture_name = textures[i];
            entry.managers[i] = VehicleEffectManager::Create(vehicle, record);
            if (entry.managers[i]) entry.managers[i]->Emitter().Param().m_emit_continuously = false;
        }
    }
}

void WheelEffectManager::Update(const std::vector<xgs::havok::VehicleWheelInfo>& wheels, const HavokCarBase& vehicle,
                                const std::vector<tpk::mt::Vector>* recordedNormals) {
    // With an interval of 3, two calls return and the third goes on; 0 and 1 both go on at every
    // call.
    if (++stepCounter < interval) return;
    stepCounter = 0;
    if (!factory) return;
    for (const Entry& entry : entries) {
        if (entry.wheel < 0 || static_cast<size_t>(entry.wheel) >= wheels.size()) continue;
        const xgs::havok::VehicleWheelCollisionOutput& contact = wheels[static_cast<size_t>(entry.wheel)].contact;
        if (!contact.hasContact) continue;
        // A contact without an object gets code 0, which is no soil and so picks smoke.
        const uint32_t code =
            contact.contactObject ? hit_query::GetShapeKeyData(*contact.contactObject, contact.contactPath,
                                                               contact.contactShapeKey)
                                  : 0u;
        WheelFrame frame;
        frame.manager = entry.managers[IsSoil(code) ? kDirt : kSmoke];
        frame.contact = &contact;
        // A recorded list too short for this wheel falls back to the contact's own normal.
        frame.normal = recordedNormals && static_cast<size_t>(entry.wheel) < recordedNormals->size()
                           ? &(*recordedNormals)[static_cast<size_t>(entry.wheel)]
                           : &contact.contactNormal;
        frame.entry = &entry;
        frame.groundCode = code;
        factory->Emit(frame, vehicle);
    }
}
