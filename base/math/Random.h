#pragma once
// The one random rule of the game: a 64-bit linear congruential generator,
// state = state x 0x5D588B656C078965 + 2531011 (mod 2^64). Every object keeps
// its own state (seeded with kRandomDefaultSeed or drawn from the global
// seed); online peers draw the same numbers from the same states, so the
// formulas below must not change. Draws step the state first and then read
// the new state's upper 32 bits. Not thread-safe: a state belongs to one
// owner.
#include <cstdint>

namespace tpk::mt {

inline constexpr uint64_t kRandomMultiplier = 0x5D588B656C078965ull;
inline constexpr uint64_t kRandomIncrement = 2531011ull;
inline constexpr uint64_t kRandomDefaultSeed = 1977ull;
// The unit draw is on a grid of this many steps of kRandomUnitStep.
inline constexpr uint64_t kRandomUnitSteps = 10000ull;
inline constexpr float kRandomUnitStep = 1.0001e-4f;
// The largest float below 1.
inline constexpr float kRandomUnitMax = 0.99999994f;

// One step; returns the new state.
inline uint64_t RandomStep(uint64_t& state) {
    state = state * kRandomMultiplier + kRandomIncrement;
    return state;
}

// lo + ((hi - lo) x (state >> 32) >> 32) of a state, without stepping: an
// integer in [lo, hi). A reversed range (hi < lo) gives the floor of the same
// signed product, a value in [hi, lo]; an empty one gives lo.
inline int32_t RandomIntOf(uint64_t state, int32_t lo, int32_t hi) {
    const uint64_t upper = state >> 32;
    const int64_t range = static_cast<int64_t>(hi) - lo;
    if (range >= 0) {
        return static_cast<int32_t>(lo + static_cast<int64_t>((static_cast<uint64_t>(range) * upper) >> 32));
    }
    const uint64_t product = static_cast<uint64_t>(-range) * upper;
    return static_cast<int32_t>(lo - static_cast<int64_t>((product + 0xFFFFFFFFull) >> 32));
}

// ((state >> 32) x 10000 >> 32) x 1.0001e-4 of a state, without stepping: a
// float in [0, 1) on a grid of 10000 steps. The top step's product rounds to
// 1.0 in float; it is kept just below 1 so that u x n never reaches n.
inline float RandomUnitOf(uint64_t state) {
    const uint64_t step = ((state >> 32) * kRandomUnitSteps) >> 32;
    const float u = static_cast<float>(step) * kRandomUnitStep;
    return u < 1.0f ? u : kRandomUnitMax;
}

// Step, then draw.
inline int32_t RandomInt(uint64_t& state, int32_t lo, int32_t hi) { return RandomIntOf(RandomStep(state), lo, hi); }
inline float RandomFloat(uint64_t& state) { return RandomUnitOf(RandomStep(state)); }

// A generator that owns its state; the same rule as the functions above.
class Random {
public:
    explicit Random(uint64_t seed = kRandomDefaultSeed) : m_state(seed) {}

    uint64_t Next() { return RandomStep(m_state); }
    int32_t Int(int32_t lo, int32_t hi) { return RandomInt(m_state, lo, hi); }
    float Float() { return RandomFloat(m_state); }

    uint64_t GetState() const { return m_state; }
    void SetState(uint64_t state) { m_state = state; }
    uint64_t& State() { return m_state; }

private:
    uint64_t m_state;
};

}  // namespace tpk::mt
