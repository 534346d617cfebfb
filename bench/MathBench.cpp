// Throughput of the maths hot paths over 1024 values each: matrix products,
// point transforms, inverses, slerps, cone draws and random draws. The
// baseline copies the same matrices, so each result reads as a ratio to a
// plain 64-byte copy per element.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"

namespace {

using namespace tpk::mt;

// Partner lookups use (i + 1) % kCount, so element 1023 pairs with element 0 and no index runs
// past the end.
constexpr int kCount = 1024;

// Builds the shared input matrices on the first call and hands out the same vector afterwards. The
// generator starts from a fixed seed, and callers get a const reference, so each row that reads
// them works on the same values.
const std::vector<Matrix>& Frames() {
    static const std::vector<Matrix> frames = [] {
        std::vector<Matrix> v(kCount);
        uint64_t state = kRandomDefaultSeed;
        for (Matrix& m : v) {
            // The z part is fixed at 1, so the direction can never have zero length whatever the
            // draws give. Braces evaluate from left to right, which fixes the order of the draws.
            Matrix::FromDirection(m, {RandomFloat(state) - 0.5f, RandomFloat(state) - 0.5f, 1.0f, 0.0f});
            m.SetRow(3, {RandomFloat(state) * 100, RandomFloat(state) * 100, RandomFloat(state) * 100, 1});
        }
        return v;
    }();
    return frames;
}

void BM_BaselineCopy(benchmark::State& state) {
    const auto& in = Frames();
    std::vector<Matrix> out(kCount);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), sizeof(Matrix) * kCount);
        // DoNotOptimize lets the buffer's address escape and ClobberMemory makes the compiler
        // assume that memory is read. Without the pair the copy could be dropped as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BaselineCopy);

void BM_MatrixMultiply(benchmark::State& state) {
    const auto& in = Frames();
    std::vector<Matrix> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            // The output goes to a separate array, so the inputs stay the same in every iteration.
            Matrix::Multiply(out[i], in[i], in[(i + 1) % kCount]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixMultiply);

void BM_VectorTransform(benchmark::State& state) {
    const auto& in = Frames();
    std::vector<Vector> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            // With w at 1 the translation in row 3 takes part in the transform.
            out[i] = Vector::Transform({1.0f, 2.0f, 3.0f, 1.0f}, in[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorTransform);

void BM_MatrixInverse(benchmark::State& state) {
    const auto& in = Frames();
    std::vector<Matrix> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            // The returned value is handed over too, so the call's result counts as used.
            benchmark::DoNotOptimize(Matrix::Inverse(out[i], in[i]));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixInverse);

void BM_QuaternionSlerp(benchmark::State& state) {
    const auto& in = Frames();
    std::vector<Quaternion> quats(kCount);
    // The conversion from matrices runs before the timed loop, so only the slerps are measured.
    for (int i = 0; i < kCount; ++i) {
        Quaternion::FromMatrix(quats[i], in[i]);
    }
    std::vector<Quaternion> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            Quaternion::Slerp(out[i], 0.3f, quats[i], quats[(i + 1) % kCount]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QuaternionSlerp);

void BM_RandomDirectionInCone(benchmark::State& state) {
    // Declared outside the timed loop, so the seed is not reset between iterations.
    uint64_t seed = kRandomDefaultSeed;
    std::vector<Vector> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            out[i] = RandomDirectionInCone({0.3f, 0.1f, 1.0f, 0.0f}, 0.0f, 0.2f, seed);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RandomDirectionInCone);

void BM_RandomFloat(benchmark::State& state) {
    uint64_t seed = kRandomDefaultSeed;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            // Adding the draws into one sum makes the single value passed to DoNotOptimize depend
            // on each of them, without the cost of writing an array.
            sum += RandomFloat(seed);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RandomFloat);

}  // namespace
