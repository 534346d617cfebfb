/*
 * Keeps a running total per group: Admit adds an owner's cost and the destructor takes the same
 * amount back, which balances as long as an owner is admitted at most once.
 */
#include "game/effects/EffectLimitter.h"

#include "base/text/DebugPrint.h"

uint32_t EffectLimitterBase::s_counters[EffectLimitterBase::kGroupCount] = {0, 0, 0, 0, 0};

EffectLimitterBase::~EffectLimitterBase() {
    if (m_group != 0) s_counters[m_group] -= m_cost;
}

bool EffectLimitterBase::Admit(int32_t group, uint32_t cost, uint32_t limitMax) {
    if (group == 0) return true;
    if (group < 1 || group >= kGroupCount) {
        tpk::DebugPrint("EffectLimitter: group %d is outside 1-4 and not counted\n", group);
        return true;
    }
    // Summed in 64 bits so a huge cost cannot wrap around and pass; landing exactly on limitMax is
    // admitted.
    if (static_cast<uint64_t>(s_counters[group]) + cost > limitMax) return false;
    m_group = group;
    m_cost = cost;
    s_counters[group] += cost;
    return true;
}

uint32_t EffectLimitterBase::Counter(int32_t group) {
    return group >= 0 && group < kGroupCount ? s_counters[group] : 0;
}
