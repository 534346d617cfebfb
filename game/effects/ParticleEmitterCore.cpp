/*
 * Fills a ring with particles made from the emitter's settings, steps them and prepares the copy
 * that is drawn. Emit writes one full record per particle; Update adds a due burst, retires the
 * dead and moves the rest by one step. UpdateBounds then copies the live records into the draw
 * list and fits the bounds around them, and Draw takes its particles from that list alone, so a
 * particle shows only after an UpdateBounds that follows its Emit.
 */
#include "game/effects/ParticleEmitterCore.h"

#include <cstring>

using tpk::mt::Vector;
using namespace effects;

namespace {

void PutVector(float* out, const Vector& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

// Each default construction takes a value from the global sequence, so building even an unused
// InitParam changes the seeds that later ones get.
ParticleEmitterCore::InitParam::ParticleEmitterInitParam() : m_seed(NextGlobalSeed()) {}

void ParticleEmitterCore::Setup(const InitParam& param) { SetupShared(param, ParticleRecord{}, 1); }

void ParticleEmitterCore::Emit(const Vector& position, const Vector& direction, uint32_t count) {
    // A ring without capacity takes no particles, and the random state is left untouched.
    if (m_ring.Capacity() == 0) return;
    const InitParam& p = m_param;
    for (uint32_t n = 0; n < count; ++n) {
        float r[kUniforms];
        // All the numbers are drawn up front, whichever of them the selectors use, so changing a
        // selector does not shift the sequence here. Two settings with the same selector share a
        // number and vary together.
        DrawUniforms(r, kUniforms, m_random_state);
        ParticleRecord record{};
        xgl::ren::ParticleRecord& d = record.draw;
        const uint32_t life = LifeOf(Ranged(static_cast<float>(p.m_life_min), static_cast<float>(p.m_life_max),
                                             Select(r, p.m_life_random, kUniforms)));
        const float step = StepOf(life);
        // One number serves all four channels, so they move together between the two start colours
        // instead of mixing independently.
        const float c = Select(r, p.m_color_random, kUniforms);
        const Vector start{Ranged(p.m_color_start_a.x, p.m_color_start_b.x, c),
                           Ranged(p.m_color_start_a.y, p.m_color_start_b.y, c),
                           Ranged(p.m_color_start_a.z, p.m_color_start_b.z, c),
                           Ranged(p.m_color_start_a.w, p.m_color_start_b.w, c)};
        d.color[0] = start.x;
        d.color[1] = start.y;
        d.color[2] = start.z;
        d.color[3] = start.w;
        record.m_color_step = {(p.m_color_end.x - start.x) * step, (p.m_color_end.y - start.y) * step,
                               (p.m_color_end.z - start.z) * step, (p.m_color_end.w - start.w) * step};
        const float cone = Ranged(p.m_cone_angle_min, p.m_cone_angle_max, Select(r, p.m_cone_random, kUniforms));
        const Vector heading = tpk::mt::RandomDirectionInCone(direction, cone, cone, m_random_state);
        const float speed = Ranged(p.m_speed_min, p.m_speed_max, Select(r, p.m_speed_random, kUniforms));
        record.m_velocity = {heading.x * speed + p.m_velocity_offset.x, heading.y * speed + p.m_velocity_offset.y,
                             heading.z * speed + p.m_velocity_offset.z, 1.0f};
        // The axis is taken after the velocity offset is added, so it follows the real starting
        // motion and not just the cone heading. Update never rewrites it, so later acceleration
        // does not turn it.
        Vector axis = record.m_velocity;
        tpk::mt::Vec3Normalize(axis);
        PutVector(d.normal, axis);
        d.pad1 = 1.0f;
        d.angle = Ranged(p.m_angle_min, p.m_angle_max, Select(r, p.m_angle_random, kUniforms));
        record.m_spin = Ranged(p.m_spin_min, p.m_spin_max, Select(r, p.m_spin_random, kUniforms));
        // The sign is drawn even when the spin is 0, which keeps the use of the random state the
        // same for every particle. The default range 0 to 0.1 thus gives spins from -0.1 to 0.1.
        if (DrawNegativeSign(m_random_state)) record.m_spin = -record.m_spin;
        d.size = Ranged(p.m_size_min, p.m_size_max, Select(r, p.m_size_random, kUniforms));
        record.m_size_growth = p.m_size_growth;
        PutVector(d.position, position);
        d.pad0 = position.w;
        d.frame = 0;
        record.m_cell_position = 0.0f;
        record.m_cell_step = static_cast<float>(p.m_cell_count) * step;
        record.m_life = static_cast<int32_t>(life);
        m_ring.Push(record);
    }
}

void ParticleEmitterCore::Update() {
    // The burst comes before the pass below, so new particles already take their first step in
    // this call.
    EmitWhenDue();
    RetireDead();
    const InitParam& p = m_param;
    m_ring.ForEachRun([&](ParticleRecord* records, uint64_t n) {
        // The count is unsigned, so 0 has to be caught before the subtraction. With 4 cells the
        // last is 3, and a cell position of 3.4 is held at 3.
        const float lastCell = p.m_cell_count > 0 ? static_cast<float>(p.m_cell_count - 1) : 0.0f;
        const MotionStep motion(p.m_velocity_damping, p.m_acceleration);
        for (uint64_t i = 0; i < n; ++i) {
            ParticleRecord& record = records[i];
            xgl::ren::ParticleRecord& d = record.draw;
            d.size += record.m_size_growth;
            // The angle takes the spin as it was before damping: with spin 0.1 and damping 0.5 it
            // turns by 0.1 now and by 0.05 in the next step.
            const float spin = record.m_spin;
            d.angle += spin;
            StepColor(d.color, record.m_color_step);
            float cell = record.m_cell_position + record.m_cell_step;
            if (cell > lastCell) cell = lastCell;
            record.m_cell_position = cell;
            d.frame = static_cast<uint8_t>(cell);
            motion.Advance(d.position, record.m_velocity);
            record.m_life -= 1;
            record.m_spin = spin * motion.damping;
        }
    });
}

void ParticleEmitterCore::UpdateBounds() {
    // An emptied ring leaves nothing for the render thread to draw.
    if (m_ring.Count() == 0) {
        m_drawList.Clear();
        return;
    }
    m_drawList.Clear();
    m_bounds.Begin();
    m_ring.ForEach([&](const ParticleRecord& record) {
        // A particle whose life ran out in the last Update is still in the ring, because
        // RetireDead ran before the lives were lowered.
        if (record.m_life <= 0) return;
        m_drawList.Append(record.draw);
        xgl::ren::ParticleRecord& d = m_drawList.Back();
        // Only the copy is capped. The ring keeps the true alpha, so one that starts above 1 stays
        // fully opaque until its fade brings it below 1.
        if (d.color[3] > 1.0f) d.color[3] = 1.0f;
        m_bounds.Widen(d.position, d.size);
    });
    m_bounds.Finish();
}

void ParticleEmitterCore::Draw(xgl::gs::Context& context, const tpk::mt::Matrix& world) {
    // The ring is stepped on the main thread while this draws; only the draw
    // list, rebuilt in the frame's safe phase, is the render thread's.
    if (m_drawList.Count() == 0) return;
    m_texture.Bind(context);
    xgl::ren::DrawUtility::SetStates(0, m_param.m_blend_mode, 2);
    const uint32_t count = static_cast<uint32_t>(m_drawList.Count());
    if (m_param.m_draw_as_quads) {
        xgl::ren::DrawUtility::DrawQuads(context, world, m_drawList.Data(), count, m_param.m_quad_param,
                                         m_param.m_cell_count);
    } else {
        xgl::ren::DrawUtility::DrawBillboards(context, world, m_drawList.Data(), count, m_param.m_cell_count);
    }
}

