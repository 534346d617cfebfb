// Bullet-style hit queries among objects with hit volumes: per step, 1,000
// swept boxes each run the broad phase (layer 10), narrow the candidates to
// the volume elements on their way and cast a front-face ray against them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/HitQuery.h"
#include "animation_physics/physics/HitVolume.h"
#include "animation_physics/physics/PhysicsWorld.h"

namespace {

constexpr int kObjects = 300;
constexpr int kElements = 12;
constexpr int kQueries = 1000;

// Steps the caller's generator, which wraps at 32 bits, and maps bits 8 to 23 onto lo to hi, both
// ends included. The lowest bits are left out, since they repeat after few steps in such a
// generator.
float Random(uint32_t& state, float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
}

void BM_SweptBoxQueries(benchmark::State& state) {
    xgs::game::PhysicsWorld holder;
    xgs::game::PhysicsWorld::SetScene(&holder);
    holder.Create(nullptr);
    CollisionFilter::CreateInstance();
    // One capsule serves all 300 * 12 = 3600 elements; only their matrices differ.
    pal::physics::Ref<pal::physics::Shape> bone =
        pal::physics::CreateCapsuleShape({0, -0.3f, 0, 0}, {0, 0.3f, 0, 0}, 0.2f);
    std::vector<std::unique_ptr<HitVolume>> volumes;
    uint32_t seed = 99;
    int32_t ids = 0;
    for (int i = 0; i < kObjects; ++i) {
        auto volume = std::make_unique<HitVolume>();
        volume->Initialize(holder.GetWorld(), 5, &ids, nullptr);
        const float x = Random(seed, -100.0f, 100.0f);
        const float z = Random(seed, -100.0f, 100.0f);
        for (int e = 0; e < kElements; ++e) {
            tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
            // Three columns 0.3 apart in four rows at heights 0.5 to 2.0: element 7 lands at x +
            // 0.3 and height 1.5, the height at which the queries sweep.
            m.m[3][0] = x + 0.3f * static_cast<float>(e % 3);
            m.m[3][1] = 0.5f + 0.5f * static_cast<float>(e / 3);
            m.m[3][2] = z;
            const int32_t index = volume->AddShape(bone.Get(), m, &ids, nullptr);
            volume->GetElement(static_cast<size_t>(index)).matrix = m;
        }
        volume->Update();
        volumes.push_back(std::move(volume));
    }
    int hits = 0;
    for (auto _ : state) {
        // Seeded anew in each iteration, so all iterations run the same 1,000 queries and their
        // times can be compared.
        uint32_t rays = 7;
        for (int q = 0; q < kQueries; ++q) {
            // The braces guarantee evaluation from left to right, so x is drawn before z and the
            // sequence does not depend on the compiler.
            const tpk::mt::Vector from{Random(rays, -100.0f, 100.0f), 1.5f, Random(rays, -100.0f, 100.0f), 1.0f};
            const tpk::mt::Vector to{from.x + Random(rays, -20.0f, 20.0f), 1.5f, from.z + Random(rays, -20.0f, 20.0f),
                                     1.0f};
            hit_query::TargetCollector collector;
            collector.filterWord = 10;
            // A false result ends the query here, without the narrowing and the ray; it still
            // counts as one of the 1,000.
            if (!hit_query::CastAabb(collector, from, to, {0.1f, 0.1f, 0.1f, 0.0f})) continue;
            hit_query::Candidates candidates;
            hit_query::SelectSweptBoxCandidates(candidates, collector.hits, from, to, {0.1f, 0.1f, 0.1f, 0.0f}, 10);
            hit_query::FrontClosestRayHitCollector ray;
            hit_query::CastRayAgainstList({{from.x, from.y, from.z, 1.0f}, {to.x, to.y, to.z, 1.0f}, 10}, candidates,
                                          ray);
            hits += ray.HasHit() ? 1 : 0;
        }
        // The owners move their bones once a step.
        for (auto& v : volumes) v->Update();
    }
    benchmark::DoNotOptimize(hits);
    // The volumes were initialised with the holder's world, so they are destroyed before it.
    volumes.clear();
    CollisionFilter::DestroyInstance();
    holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
}

BENCHMARK(BM_SweptBoxQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
