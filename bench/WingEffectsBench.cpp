// One step and one frame of the heaviest effects a wing soldier and a saucer
// robot carry: a strand of 64 hair points with four constraint passes, and a
// cannon charge (two streaks, eight ribbons, the strip of 72 vertices).
// BM_HairFlatBaseline runs the same point and constraint arithmetic on a
// plain array in the same run; report the hair's time as a ratio of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "animation_physics/visibility/System.h"
#include "framework/scene/System.h"
#include "game/effects/PaleWingEffects.h"
#include "game/effects/UfoRoboCanonChargeEffect.h"

namespace {

constexpr uint32_t kHairPoints = 64;
constexpr int32_t kHairIterations = 4;

struct WingScene {
    WingScene() {
        xgs::umbra::System::CreateInstance();
        scene = xgs::game::System::CreateInstance();
        scene->BeginScene();
    }
    ~WingScene() {
        scene->EndScene();
        xgs::game::System::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
    }
    xgs::game::System* scene = nullptr;
};

void BM_HairStep(benchmark::State& state) {
    WingScene s;
    PaleWingHair::InitParam p;
    p.m_point_count = kHairPoints;
    p.m_first.m_segment_length = 0.05f;
    p.m_first.m_gravity = 0.002f;
    p.m_first.m_follow = 0.9f;
    p.m_first.m_inertia = 0.01f;
    p.m_first.m_damping = 0.95f;
    p.m_first.m_impulse = 0.001f;
    p.m_first.m_impulse_damping = 0.9f;
    p.m_first.m_wave_frequency = 0.2f;
    p.m_first.m_iterations = kHairIterations;
    p.m_second = p.m_first;
    PaleWingHair* hair = CreatePaleWingHair(*s.scene, p);
    const xgs::game::UpdateContext context{};
    for (uint32_t i = 0; i < kHairPoints; ++i) hair->Update(context);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.01f;
        hair->m_root = {std::sin(t), 1.0f, std::cos(t), 1.0f};
        hair->Update(context);
        hair->SafeUpdate();
        benchmark::DoNotOptimize(hair->DrawPoints());
    }
}
BENCHMARK(BM_HairStep);

// The hair's arithmetic on a flat array: move every point, then the
// shortening passes.
void BM_HairFlatBaseline(benchmark::State& state) {
    std::vector<float> pos(kHairPoints * 3, 0.0f), prev(kHairPoints * 3, 0.0f);
    for (uint32_t i = 0; i < kHairPoints; ++i) pos[i * 3 + 1] = -0.05f * static_cast<float>(i);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.01f;
        for (uint32_t i = 0; i < kHairPoints * 3; ++i) {
            const float before = prev[i];
            prev[i] = pos[i];
            pos[i] += (pos[i] - before) * 0.9f;
        }
        for (uint32_t i = 0; i < kHairPoints; ++i) pos[i * 3 + 1] -= 0.002f;
        pos[0] = std::sin(t);
        pos[1] = 1.0f;
        pos[2] = std::cos(t);
        for (int32_t n = 0; n < kHairIterations; ++n)
            for (uint32_t k = 0; k + 1 < kHairPoints; ++k) {
                float d[3];
                for (int c = 0; c < 3; ++c) d[c] = pos[(k + 1) * 3 + c] - pos[k * 3 + c];
                const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (!(l > 0.05f)) continue;
                const float m = (l - 0.05f) / 2.0f / l;
                for (int c = 0; c < 3; ++c) {
                    pos[k * 3 + c] += d[c] * m;
                    pos[(k + 1) * 3 + c] -= d[c] * m;
                }
            }
        benchmark::DoNotOptimize(pos.data());
    }
}
BENCHMARK(BM_HairFlatBaseline);

void BM_ChargeStep(benchmark::State& state) {
    WingScene s;
    UfoRoboCanonChargeEffect::InitParam p;
    p.m_streak_distance = 20.0f;
    p.m_ring_length = 2.0f;
    p.m_ring_tilt = 0.5f;
    UfoRoboCanonChargeEffect* charge = s.scene->CreateUfoRoboCanonChargeEffect(&tpk::mt::kIdentityMatrix, p);
    tpk::mt::Matrix muzzle = tpk::mt::kIdentityMatrix;
    for (auto _ : state) {
        charge->Update(muzzle);
        charge->SafeUpdate();
        benchmark::DoNotOptimize(charge->Strip());
    }
}
BENCHMARK(BM_ChargeStep);

}  // namespace

