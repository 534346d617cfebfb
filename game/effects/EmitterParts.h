#pragma once
// The parts the three emitters (particles, line particles, line strips)
// share: the capacity rule, the ring of records, the random selectors, the
// texture with its sampler, and the bounding box with its box matrix.
//
// Owned by one emitter core; the simulation runs on the main thread, the
// texture is bound on the render thread while the core draws. World units,
// steps of 1/60 s.
#include <algorithm>
#include <cstdint>

#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/TextureFile.h"

namespace xgl::gs {
class Context;
}

namespace effects {

// Tag of the creation-record constructor that does not draw a seed.
struct NoSeed {};

// The most slots a ring may have; a parameter file asking for more gets an
// empty ring instead of an allocation it cannot back.
inline constexpr uint64_t kMaxRingCapacity = 65536;

// initialCount + (continuous ? emitCount + lifeMax x emitCount /
// (interval + 1) : 0), truncating. Negative counts and intervals count as
// 0; a result above kMaxRingCapacity is 0 with a trace line naming `who`.
uint32_t EmitterCapacity(const char* who, int32_t initialCount, bool continuous, int32_t emitCount,
                         int32_t interval, uint32_t lifeMax);

// A negative count from a creation record counts as 0.
inline uint32_t CountOf(int32_t count) { return count > 0 ? static_cast<uint32_t>(count) : 0u; }

// The value a selector picks from the `drawn` numbers r[0..drawn-1]: drawn
// picks the constant 0, drawn + 1 the constant 1. A selector outside that
// range picks 0, so a bad parameter cannot read past the drawn numbers.
inline float Select(const float* r, int32_t selector, int32_t drawn) {
    if (selector >= 0 && selector < drawn) return r[selector];
    return selector == drawn + 1 ? 1.0f : 0.0f;
}
inline float Ranged(float lo, float hi, float t) { return lo + (hi - lo) * t; }

// A drawn life truncated to whole steps; lives beyond what a step counter
// holds are cut to 2^31 - 1 instead of overflowing it.
inline uint32_t LifeOf(float life) {
    if (!(life > 0.0f)) return 0;
    return life < 2147483647.0f ? static_cast<uint32_t>(life) : 2147483647u;
}

// 1 / life, or 0 for a life of 0 (such a record is dead from birth).
inline float StepOf(uint32_t life) { return life > 0 ? 1.0f / static_cast<float>(life) : 0.0f; }

// Steps the continuous-emission countdown; true when a burst is due.
inline bool BurstDue(int32_t& countdown, int32_t interval) {
    const int32_t c = countdown;
    countdown = c - 1;
    if (c > 0) return false;
    countdown = interval > 0 ? interval : 0;
    return true;
}

// A ring of records of fixed capacity: record i (0 the oldest) lies in slot
// (head + i) mod capacity; a record pushed into a full ring overwrites the
// oldest; records leave only from the oldest end.
template <typename Record>
class EmitterRing {
public:
    // Sizes the ring to capacity slots (new slots take `blank`) and empties
    // it. Storage that is large enough is kept.
    void Reset(uint32_t capacity, const Record& blank) {
        if (m_slots.Capacity() < capacity) m_slots.SetCapacity(capacity);
        m_slots.Resize(capacity, blank);
        m_count = 0;
        m_head = 0;
    }
    uint64_t Capacity() const { return m_slots.Count(); }
    uint64_t Count() const { return m_count; }
    uint64_t Head() const { return m_head; }
    bool Full() const { return m_count == m_slots.Count(); }
    Record& At(uint64_t i) { return m_slots[Slot(i)]; }
    const Record& At(uint64_t i) const { return m_slots[Slot(i)]; }
    // False (nothing kept) for a ring of no slots.
    bool Push(const Record& record) {
        const uint64_t capacity = m_slots.Count();
        if (capacity == 0) return false;
        m_slots[(m_head + m_count) % capacity] = record;
        if (m_count == capacity) {
            m_head = m_head + 1 == capacity ? 0 : m_head + 1;
        } else {
            ++m_count;
        }
        return true;
    }
    // Calls f(first, n) for each of the (at most two) contiguous runs of
    // records, oldest first (no division per record): a loop over a run
    // keeps the caller's constants in registers, where a call per record
    // would load them again.
    template <typename F>
    void ForEachRun(F&& f) {
        const uint64_t capacity = m_slots.Count();
        if (m_count == 0) return;
        Record* slots = m_slots.Data();
        const uint64_t firstEnd = m_head + m_count < capacity ? m_head + m_count : capacity;
        f(slots + m_head, firstEnd - m_head);
        const uint64_t wrapped = m_count - (firstEnd - m_head);
        if (wrapped) f(slots, wrapped);
    }
    // Calls f(record) for every record from the oldest to the newest.
    template <typename F>
    void ForEach(F&& f) {
        ForEachRun([&f](Record* run, uint64_t n) {
            for (uint64_t i = 0; i < n; ++i) f(run[i]);
        });
    }
    template <typename F>
    void ForEach(F&& f) const {
        const_cast<EmitterRing*>(this)->ForEach([&f](const Record& r) { f(r); });
    }
    // Drops the oldest record.
    void PopOldest() {
        if (m_count == 0) return;
        m_head = m_head + 1 == m_slots.Count() ? 0 : m_head + 1;
        --m_count;
    }
    void Free() {
        m_slots.Free();
        m_count = 0;
        m_head = 0;
    }

private:
    uint64_t Slot(uint64_t i) const { return (m_head + i) % m_slots.Count(); }

    tpk::ut::Buffer<Record> m_slots;
    uint64_t m_count = 0;
    uint64_t m_head = 0;
};

// The per-step constants of the records' motion, held as values: a loop
// over a run of records keeps them in registers, where through a reference
// every store into a record could have changed them.
struct MotionStep {
    MotionStep(float velocityDamping, const tpk::mt::Vector& acceleration)
        : damping(velocityDamping), ax(acceleration.x), ay(acceleration.y), az(acceleration.z) {}
    // One step of a record: the position moved by the velocity, then the
    // velocity damped and accelerated.
    [[gnu::always_inline]] void Advance(float* position, tpk::mt::Vector& v) const {
        const float vx = v.x, vy = v.y, vz = v.z;
        position[0] += vx;
        position[1] += vy;
        position[2] += vz;
        v.x = vx * damping + ax;
        v.y = vy * damping + ay;
        v.z = vz * damping + az;
    }
    float damping, ax, ay, az;
};

// Adds a colour step to a colour, no channel below 0; channel by channel,
// without an array that would be kept in memory.
[[gnu::always_inline]] inline void StepColor(float* color, const tpk::mt::Vector& step) {
    const float r = color[0] + step.x;
    const float g = color[1] + step.y;
    const float b = color[2] + step.z;
    const float a = color[3] + step.w;
    color[0] = r < 0.0f ? 0.0f : r;
    color[1] = g < 0.0f ? 0.0f : g;
    color[2] = b < 0.0f ? 0.0f : b;
    color[3] = a < 0.0f ? 0.0f : a;
}

// The texture an emitter draws with and its sampler (linear, wrapping).
class EmitterTexture {
public:
    // A shared copy of `given`; when that holds no texture, the file at
    // `name` (when there is one). The sampler needs a device.
    void Setup(const xgl::gs::TextureFile& given, const char16_t* name);
    // Render thread: binds both to the draw utility.
    void Bind(xgl::gs::Context& context) const;
    void Release();
    const xgl::gs::TextureFile& Texture() const { return m_texture; }

private:
    xgl::gs::TextureFile m_texture;
    xgl::gs::SamplerState m_sampler;
};

// The box of the live records in emitter space: half extents at least
// 0.0001, w = 1.
class EmitterBounds {
public:
    void Reset(const tpk::mt::Vector& center);
    void Begin();
    // Called for every live record of every emitter each frame: written out
    // axis by axis so that nothing is kept in memory between the steps.
    void Widen(const float* position, float radius) {
        const float x = position[0], y = position[1], z = position[2];
        m_min[0] = std::min(m_min[0], x - radius);
        m_max[0] = std::max(m_max[0], x + radius);
        m_min[1] = std::min(m_min[1], y - radius);
        m_max[1] = std::max(m_max[1], y + radius);
        m_min[2] = std::min(m_min[2], z - radius);
        m_max[2] = std::max(m_max[2], z + radius);
        m_any = true;
    }
    // Ends a rebuild; without any point the box is 0.0001 around the origin.
    void Finish();
    // Rows 0-2: the world axes scaled by the half extents (w kept); row 3:
    // the centre in world space.
    void Matrix(tpk::mt::Matrix& out, const tpk::mt::Matrix& world) const;
    const tpk::mt::Vector& Center() const { return m_center; }
    const tpk::mt::Vector& HalfExtent() const { return m_halfExtent; }

private:
    tpk::mt::Vector m_center{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_halfExtent{1.0f, 1.0f, 1.0f, 1.0f};
    float m_min[3] = {0, 0, 0};
    float m_max[3] = {0, 0, 0};
    bool m_any = false;
};

// Draws one uniform number r[i] for each of `count` steps of the state.
void DrawUniforms(float* r, int32_t count, uint64_t& state);
// The spin's sign: one step; negative when ((s >> 32) x 100) >> 32 >= 50.
bool DrawNegativeSign(uint64_t& state);
// The next value of the global generator, the default seed of every
// emitter's creation record.
uint64_t NextGlobalSeed();

}  // namespace effects
