// One frame of effect simulation: 10,000 particles and 2,000 line particles
// stepped once and their draw lists and boxes rebuilt, against the same
// arithmetic on flat arrays in the same run. After setup nothing may
// allocate: "storage_moved" is 1 when a ring or draw list was reallocated
// inside the timed loop (they are the emitters' only heap storage).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <vector>

#include "game/effects/LineParticleEmitterCore.h"
#include "game/effects/ParticleEmitterCore.h"

namespace {

constexpr uint32_t kParticles = 10000;
constexpr uint32_t kLines = 2000;
// The flat records lose one unit per step, so none of them dies during a run and each iteration
// handles the full count. The value still fits the int32_t it is cast to (maximum 2147483647).
constexpr uint32_t kLongLife = 2000000000u;



// Setup and Emit run before the timed loop, which holds only the stepping and the bounds. Update
// comes before UpdateBounds so that the boxes belong to the positions just stepped.
void BM_EmitterFrame(benchmark::State& state) {
    ParticleEmitterCore::InitParam p;
    p.m_initial_count = kParticles;
    p.m_life_min = p.m_life_max = kLongLife;
    p.m_size_growth = 0.001f;
    p.m_acceleration = {0.0f, -0.001f, 0.0f, 1.0f};
    p.m_velocity_damping = 0.99f;
    p.m_color_end = {1.0f, 1.0f, 1.0f, 0.0f};
    ParticleEmitterCore particles;
    particles.Setup(p);
    particles.Emit({0, 0, 0, 1}, {0, 1, 0, 1}, kParticles);
    LineParticleEmitterCore::InitParam l;
    l.m_initial_count = kLines;
    l.m_life_min = l.m_life_max = kLongLife;
    l.m_acceleration = {0.0f, -0.001f, 0.0f, 1.0f};
    LineParticleEmitterCore lines;
    lines.Setup(l);
    lines.Emit({0, 0, 0, 1}, {0, 1, 0, 1}, kLines);
    // Taken after Emit, so growth while filling does not count. A buffer that moves in the loop
    // shows up as a different address in the second list, which must name the same four buffers in
    // the same order.
    const void* storage[4] = {particles.DrawList().Data(), &particles.Ring().At(0), lines.DrawList().Data(),
                              &lines.Ring().At(0)};
    for (auto _ : state) {
        particles.Update();
        lines.Update();
        particles.UpdateBounds();
        lines.UpdateBounds();
        benchmark::DoNotOptimize(particles.Bounds().Center());
        benchmark::DoNotOptimize(lines.Bounds().Center());
    }
    const void* after[4] = {particles.DrawList().Data(), &particles.Ring().At(0), lines.DrawList().Data(),
                            &lines.Ring().At(0)};
    bool moved = false;
    for (int i = 0; i < 4; ++i) moved = moved || storage[i] != after[i];
    state.counters["storage_moved"] = moved ? 1.0 : 0.0;
}
BENCHMARK(BM_EmitterFrame);

// The same per-record work on plain arrays: no ring, no draw-record layout.
struct FlatParticle {
    float position[3], color[4], velocity[3], colorStep[4];
    float size, angle, spin, growth, cell, cellStep;
    int32_t life;
};
struct FlatLine {
    float head[3], tail[3], headColor[4], velocity[3], colorStep[4];
    float headWidth, tailWidth, widthStep;
    int32_t life;
};
struct FlatDraw {
    float position[3], color[4], size, angle;
};
struct FlatPoint {
    float position[3], width;
};

// Steps the particles, then the lines, then copies the live records into the draw arrays while
// growing one box around both kinds. The separate passes mean that the copied positions are those
// of the finished step.
void BM_FlatBaseline(benchmark::State& state) {
    std::vector<FlatParticle> particles(kParticles);
    std::vector<FlatLine> lines(kLines);
    for (auto& f : particles) {
        f = {};
        f.velocity[1] = 0.05f;
        f.size = 1.0f;
        f.growth = 0.001f;
        f.spin = 0.05f;
        f.color[0] = f.color[1] = f.color[2] = f.color[3] = 1.0f;
        // So small that adding it to 1.0f rounds back to 1.0f (floats just below 1 are about 6e-8
        // apart): alpha stays at 1, while the addition and the clamp test are still carried out.
        f.colorStep[3] = -1e-9f;
        f.life = static_cast<int32_t>(kLongLife);
    }
    for (auto& f : lines) {
        f = {};
        f.velocity[1] = 1.0f;
        f.headWidth = f.tailWidth = 0.5f;
        f.headColor[3] = 1.0f;
        f.life = static_cast<int32_t>(kLongLife);
    }
    // Sized for the case that every record is alive, one entry per particle and two per line, so n
    // and m below cannot pass the end and the timed loop does not allocate.
    std::vector<FlatDraw> draws(kParticles);
    std::vector<FlatPoint> points(2 * kLines);
    const float damping = 0.99f, accel = -0.001f;
    for (auto _ : state) {
        for (auto& f : particles) {
            // Moves with the velocity left by the step before; damping and acceleration come
            // afterwards. In y the first step adds 0.05, then the velocity becomes 0.05 * 0.99 -
            // 0.001 = 0.0485, which the second step adds. Over many steps it settles near -0.1.
            for (int k = 0; k < 3; ++k) f.position[k] += f.velocity[k];
            f.size += f.growth;
            f.angle += f.spin;
            for (int k = 0; k < 4; ++k) {
                f.color[k] += f.colorStep[k];
                if (f.color[k] < 0.0f) f.color[k] = 0.0f;
            }
            f.cell += f.cellStep;
            if (f.cell > 0.0f) f.cell = 0.0f;
            for (int k = 0; k < 3; ++k) f.velocity[k] = f.velocity[k] * damping + (k == 1 ? accel : 0.0f);
            f.life -= 1;
            f.spin *= damping;
        }
        for (auto& f : lines) {
            for (int k = 0; k < 3; ++k) {
                // Copied before the head moves, so a line spans exactly its last step. With the
                // starting velocity of 1 the first step leaves tail y at 0 and head y at 1, the
                // second leaves them at 1 and 1.999.
                f.tail[k] = f.head[k];
                f.head[k] += f.velocity[k];
            }
            for (int k = 0; k < 4; ++k) {
                f.headColor[k] += f.colorStep[k];
                if (f.headColor[k] < 0.0f) f.headColor[k] = 0.0f;
            }
            f.headWidth += f.widthStep;
            f.tailWidth += f.widthStep;
            for (int k = 0; k < 3; ++k) f.velocity[k] = f.velocity[k] + (k == 1 ? accel : 0.0f);
            f.life -= 1;
        }
        // Starts inside out, so the first live record replaces both limits on each axis; with no
        // live record it would stay inside out.
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        size_t n = 0;
        for (const auto& f : particles) {
            if (f.life <= 0) continue;
            FlatDraw& d = draws[n++];
            for (int k = 0; k < 3; ++k) d.position[k] = f.position[k];
            for (int k = 0; k < 4; ++k) d.color[k] = f.color[k];
            // Capped in the draw copy alone; the simulated colour keeps its value for the next
            // step's addition.
            if (d.color[3] > 1.0f) d.color[3] = 1.0f;
            d.size = f.size;
            d.angle = f.angle;
            for (int k = 0; k < 3; ++k) {
                if (f.position[k] - f.size < lo[k]) lo[k] = f.position[k] - f.size;
                if (f.position[k] + f.size > hi[k]) hi[k] = f.position[k] + f.size;
            }
        }
        size_t m = 0;
        for (const auto& f : lines) {
            if (f.life <= 0) continue;
            FlatPoint& h = points[m++];
            FlatPoint& t = points[m++];
            for (int k = 0; k < 3; ++k) {
                h.position[k] = f.head[k];
                t.position[k] = f.tail[k];
                if (f.head[k] - f.headWidth < lo[k]) lo[k] = f.head[k] - f.headWidth;
                if (f.head[k] + f.headWidth > hi[k]) hi[k] = f.head[k] + f.headWidth;
                if (f.tail[k] - f.tailWidth < lo[k]) lo[k] = f.tail[k] - f.tailWidth;
                if (f.tail[k] + f.tailWidth > hi[k]) hi[k] = f.tail[k] + f.tailWidth;
            }
            h.width = f.headWidth;
            t.width = f.tailWidth;
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        benchmark::DoNotOptimize(draws.data());
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_FlatBaseline);

}  // namespace
