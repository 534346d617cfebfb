#pragma once
// The state and operations the three emitter cores share: a copy of the
// creation record, the ring of records, the draw list rebuilt once a frame,
// the texture with its sampler, the emitter's own generator, the box, the
// continuous-emission countdown; capacity, setup, continuous bursts and
// retirement from the oldest end. Each core (Derived) adds its records'
// emission, motion, draw list and drawing.
//
// Threads: everything on the main thread except the derived Draw, which
// runs on the render thread and reads the draw list. Owns its storage.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "game/effects/EmitterParts.h"

namespace effects {

template <typename Derived, typename InitRecord, typename Record, typename DrawPoint>
class EmitterCore {
public:
    EmitterCore() = default;
    ~EmitterCore() {
        m_texture.Release();
        m_drawList.Free();
        m_ring.Free();
    }
    EmitterCore(const EmitterCore&) = delete;
    EmitterCore& operator=(const EmitterCore&) = delete;

    // The ring capacity a record asks for.
    static uint32_t Capacity(const InitRecord& param) {
        return EmitterCapacity(Derived::kName, param.m_initial_count, param.m_emit_continuously, param.m_emit_count,
                               param.m_emit_interval, param.m_life_max);
    }

    void GetBoundsMatrix(tpk::mt::Matrix& out, const tpk::mt::Matrix& world) const { m_bounds.Matrix(out, world); }

    // Owners steer continuous emission through m_position, m_direction and
    // m_emit_continuously here between steps.
    InitRecord& Param() { return m_param; }
    const InitRecord& Param() const { return m_param; }
    const EmitterRing<Record>& Ring() const { return m_ring; }
    uint64_t RingCount() const { return m_ring.Count(); }
    uint64_t RingCapacity() const { return m_ring.Capacity(); }
    const tpk::ut::Buffer<DrawPoint>& DrawList() const { return m_drawList; }
    const EmitterBounds& Bounds() const { return m_bounds; }
    const EmitterTexture& GetTexture() const { return m_texture; }
    uint64_t RandomState() const { return m_random_state; }
    bool Ready() const { return m_ready; }

protected:
    // The setup every core shares: the record copied, the ring sized to the
    // capacity (new slots `blank`) and emptied, the draw list reserved for
    // `pointsPerRecord` points a record, the generator seeded, the texture
    // and sampler made, the countdown and the box reset.
    void SetupShared(const InitRecord& param, const Record& blank, uint32_t pointsPerRecord) {
        m_ready = true;
        m_param = param;
        const uint32_t capacity = Capacity(m_param);
        m_ring.Reset(capacity, blank);
        m_drawList.Clear();
        const uint64_t points = static_cast<uint64_t>(capacity) * pointsPerRecord;
        if (m_drawList.Capacity() < points) m_drawList.SetCapacity(points);
        m_random_state = m_param.m_seed;
        m_texture.Setup(m_param.m_texture, m_param.m_texture_name);
        m_emit_countdown = 0;
        m_bounds.Reset(m_param.m_position);
    }
    // A continuous burst at the record's own position and direction, when due.
    void EmitWhenDue() {
        if (m_param.m_emit_continuously && BurstDue(m_emit_countdown, m_param.m_emit_interval))
            static_cast<Derived*>(this)->Emit(m_param.m_position, m_param.m_direction, CountOf(m_param.m_emit_count));
    }
    // Drops dead records from the oldest end, stopping at the first live
    // one; returns how many left.
    uint64_t RetireDead() {
        uint64_t retired = 0;
        while (m_ring.Count() > 0 && m_ring.At(0).m_life <= 0) {
            m_ring.PopOldest();
            ++retired;
        }
        return retired;
    }

    InitRecord m_param{NoSeed{}};
    EmitterRing<Record> m_ring;
    tpk::ut::Buffer<DrawPoint> m_drawList;
    EmitterTexture m_texture;
    uint64_t m_random_state = tpk::mt::kRandomDefaultSeed;
    EmitterBounds m_bounds;
    int32_t m_emit_countdown = 0;
    bool m_ready = false;
};

}  // namespace effects
