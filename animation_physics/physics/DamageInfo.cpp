/*
 * Fills, copies, merges and delivers damage records. HitResultList::Add gathers hits under its
 * lock, one entry per object, and merges the parts of repeated hits into that entry. SendDamage
 * then delivers each entry to its object if that still exists, with a HitSet to leave out objects
 * an attack has already damaged. Part lists move between live entries and a spare pile, so a list
 * used again and again reuses their storage.
 */
#include "animation_physics/physics/DamageInfo.h"

#include <algorithm>
#include <functional>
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

void DamageInfo::CopyKeepingStorage(DamageInfo& to, const DamageInfo& from) {
    // Without this test a self-copy would clear the very parts it is about to read.
    if (&to == &from) return;
    for (int i = 0; i < 4; ++i) to.header[i] = from.header[i];
    to.attacker = from.attacker;
    to.kind = from.kind;
    to.attackerTeam = from.attackerTeam;
    to.position = from.position;
    to.direction = from.direction;
    to.amount = from.amount;
    to.radius = from.radius;
    to.flags = from.flags;
    to.factor = from.factor;
    to.parts.Clear();
    if (to.parts.Capacity() < from.parts.Count()) to.parts.SetCapacity(from.parts.Count());
    for (const RefPair& part : from.parts) to.parts.Append(part);
}

void DamageInfo::MergeHitParts(DamageInfo& target, const DamageInfo& source) {
    for (const RefPair& part : source.parts) {
        // Parts just appended are compared too, so duplicates within source collapse as well.
        // Positions and normals play no role: the part already there keeps its own.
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

namespace {

bool BlockBefore(const auto& member, tpk::ut::SmartPtrControlBlock* block) {
    // std::less gives a total order even for unrelated pointers, which the built-in < does not
    // promise; both binary searches depend on it.
    return std::less<tpk::ut::SmartPtrControlBlock*>()(member.block, block);
}

}  // namespace

bool HitSet::Contains(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) const {
    tpk::ut::SmartPtrControlBlock* block = object.Block();
    const auto at = std::lower_bound(m_objects.begin(), m_objects.end(), block,
                                     [](const Member& m, tpk::ut::SmartPtrControlBlock* b) { return BlockBefore(m, b); });
    return at != m_objects.end() && at->block == block;
}

bool HitSet::Insert(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object) {
    tpk::ut::SmartPtrControlBlock* block = object.Block();
    const auto at = std::lower_bound(m_objects.begin(), m_objects.end(), block,
                                     [](const Member& m, tpk::ut::SmartPtrControlBlock* b) { return BlockBefore(m, b); });
    if (at != m_objects.end() && at->block == block) return false;
    // Inserting at the found place keeps the blocks sorted, which Contains and the next Insert
    // need.
    m_objects.insert(at, Member{block, object});
    return true;
}

void HitResultList::Add(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, const DamageInfo& record) {
    std::lock_guard guard(m_lock);
    for (Entry& entry : m_entries) {
        if (entry.object.Block() == object.Block()) {
            DamageInfo::MergeHitParts(entry.record, record);
            return;
        }
    }
    // Made in place, with part storage an entry before left behind.
    if (!m_entries.Append()) return;
    Entry& entry = m_entries.Back();
    entry.object = object;
    // The spare storage must be in place before the copy below, which then grows it only if it is
    // too small for the record's parts.
    if (!m_spare_parts.Empty()) {
        entry.record.parts = std::move(m_spare_parts.Back());
        m_spare_parts.RemoveAt(m_spare_parts.Count() - 1);
    }
    DamageInfo::CopyKeepingStorage(entry.record, record);
}

void HitResultList::TakeBackParts() {
    for (Entry& entry : m_entries) {
        // A list without storage has nothing to reuse, so it does not take a place in the spare
        // pile.
        if (entry.record.parts.Capacity() == 0) continue;
        entry.record.parts.Clear();
        m_spare_parts.Append(std::move(entry.record.parts));
    }
    m_entries.Clear();
}

void HitResultList::SendDamage(uint8_t* resultOut, HitSet* set) {
    uint8_t result = 0;
    for (Entry& entry : m_entries) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> target = entry.object.Lock();
        // An object that has gone is passed over before the set is touched, so it is not recorded
        // as damaged.
        if (!target) continue;
        if (set && !set->Insert(entry.object)) continue;
        target->DeliverMessage(DamageInfo::kMessage, &entry.record);
        // The receiver writes its result into the record, so this is read after delivery. Results
        // 1 and 0 combine to 1: one kill among several hits is enough to show.
        result |= entry.record.Result();
    }
    if (resultOut) *resultOut = result;
    Clear();
}
