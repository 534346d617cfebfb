#include "animation_physics/physics/DamageInfo.h"

#include <mutex>

#include "framework/scene/SceneObject.h"

void SetSingle(RefPairArray& parts, const RefPair& value) {
    if (parts.Capacity() == 0) parts.SetCapacity(1);
    parts.Clear();
    parts.Append(value);
}

void DamageInfo::Reset() {
    header[0] = header[1] = header[2] = header[3] = 0;
    attacker.Reset();
    kind = 0;
    attackerTeam = -1;
    position = {0.0f, 0.0f, 0.0f, 1.0f};
    direction = {0.0f, 0.0f, 0.0f, 1.0f};
    amount = 0.0f;
    radius = 0.0f;
    flags = 0;
    factor = 0.5f;
    parts.Clear();
}

void DamageInfo::MergeHitParts(DamageInfo& target, const DamageInfo& source) {
    for (const RefPair& part : source.parts) {
        bool known = false;
        for (const RefPair& have : target.parts) {
            if (have.body.Get() == part.body.Get() && have.second.Get() == part.second.Get()) {
                known = true;
                break;
            }
        }
        if (!known) target.parts.Append(part);
    }
}

bool HitSet::Contains(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) const {
    return m_objects.count(object.Block()) != 0;
}

bool HitSet::Insert(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) {
    return m_objects.emplace(object.Block(), object).second;
}

void HitResultList::Add(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, const DamageInfo& record) {
    std::lock_guard guard(m_lock);
    for (Entry& entry : m_entries) {
        if (entry.object.Block() == object.Block()) {
            DamageInfo::MergeHitParts(entry.record, record);
            return;
        }
    }
    m_entries.Append(Entry{object, record});
}

void HitResultList::SendDamage(uint8_t* resultOut, HitSet* set) {
    uint8_t result = 0;
    for (Entry& entry : m_entries) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> target = entry.object.Lock();
        if (!target) continue;
        if (set && !set->Insert(entry.object)) continue;
        target->DeliverMessage(DamageInfo::kMessage, &entry.record);
        result |= entry.record.Result();
    }
    if (resultOut) *resultOut = result;
    m_entries.Clear();
}
