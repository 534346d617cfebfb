#pragma once
// Caps what the counted effects of one group hold at once. One table of five
// counters, indexed by group, is shared by every owner type; an owner passes
// the admission test in its constructor and gives its cost back when it is
// destroyed. Group 0 is not counted; groups in use: 1 particle and
// line-particle objects (the cost is the ring capacity), 3 stencil lights,
// 4 glass clash effects (cost 1 each). Main thread only; no locks.
#include <cstdint>

class EffectLimitterBase {
public:
    static constexpr int32_t kGroupCount = 5;

    EffectLimitterBase() = default;
    ~EffectLimitterBase();
    EffectLimitterBase(const EffectLimitterBase&) = delete;
    EffectLimitterBase& operator=(const EffectLimitterBase&) = delete;

    // The admission test: false, leaving the counter and this owner's cost
    // untouched, when the group's counter plus cost would exceed limitMax.
    // A group outside 1 to 4 is not counted (and admitted); one other than
    // 0 is traced.
    bool Admit(int32_t group, uint32_t cost, uint32_t limitMax);

    int32_t Group() const { return m_group; }
    uint32_t Cost() const { return m_cost; }
    // The live count of a group (0 outside the table).
    static uint32_t Counter(int32_t group);

private:
    static uint32_t s_counters[kGroupCount];
    int32_t m_group = 0;
    uint32_t m_cost = 0;
};

// The per-owner form (ParticleObject, LineParticleObject, ...); every
// instantiation shares the one table of the base.
template <typename T>
class EffectLimitter : public EffectLimitterBase {};
