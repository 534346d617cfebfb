// The whole program headless on the null GPU backend: frames of the running
// application (start-up texts missing, no scene) on a clock that never
// waits. The rows report the CPU time of a frame and the growth of the
// resident set over 4,000 frames after 2,000 frames of warm-up: a run that
// keeps a log or a cache of every frame shows it there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "framework/app/Application.h"
#include "framework/app/FrameTimer.h"
#include "platform/store/Store.h"

namespace {

// Time moves only as far as the loop asks it to wait.
class InstantClock final : public xgs::FrameClock {
public:
    uint64_t Now() override { return m_now; }
    uint64_t Frequency() override { return 60000000; }
    void SleepFor(uint64_t units) override { m_now += units; }
    void Yield() override { m_now += 3000; }

private:
    uint64_t m_now = 0;
};

long ResidentKiB() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Program {
    InstantClock clock;
    std::unique_ptr<xgs::Application> app;
    Program() {
        pal::store::Startup(pal::store::Settings{});
        xgs::Application::Options options;
        options.clock = &clock;
        options.headless = true;
        options.commandLine = u"-windowed -screen_mode 720p";
        app = std::make_unique<xgs::Application>(options);
    }
    ~Program() {
        app.reset();
        pal::store::Shutdown();
    }
};

void BM_HeadlessFrame(benchmark::State& state) {
    Program program;
    if (!program.app->IsStarted()) {
        state.SkipWithError("the application did not start");
        return;
    }
    for (int i = 0; i < 100; ++i) program.app->RunFrame();
    for (auto _ : state) program.app->RunFrame();
}
BENCHMARK(BM_HeadlessFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_HeadlessResidentGrowth(benchmark::State& state) {
    Program program;
    if (!program.app->IsStarted()) {
        state.SkipWithError("the application did not start");
        return;
    }
    long before = 0, after = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) program.app->RunFrame();
        before = ResidentKiB();
        for (int i = 0; i < 4000; ++i) program.app->RunFrame();
        after = ResidentKiB();
    }
    state.counters["resident_KiB"] = static_cast<double>(after);
    state.counters["growth_KiB_per_4000_frames"] = static_cast<double>(after - before);
}
BENCHMARK(BM_HeadlessResidentGrowth)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The frame wait on the system clock at 60 Hz, in a framework whose frames
// do nothing: each iteration is one frame, so the CPU time column is the
// main thread's waiting CPU per frame. Rows: the wait the loop had before
// (sleep to 2 ms before the due time, yield through the rest; a copy kept
// here as the baseline), the displayed wait and the headless one.
class IdleFramework final : public xgs::Framework {
public:
    IdleFramework() : Framework(nullptr) {}

protected:
    void Update(const xgs::FrameInfo&) override {}
};

void BM_IdleFrameWait(benchmark::State& state) {
    const int64_t mode = state.range(0);
    if (mode == 0) {
        xgs::FrameClock& clock = xgs::SystemFrameClock();
        xgs::FrameTimer timer(clock.Now());
        auto wait = [&] {
            while (!timer.Poll(clock)) {
                const double sleep = static_cast<double>(timer.Remaining() - 0.002f);
                const uint64_t units = sleep > 0.0 ? static_cast<uint64_t>(sleep * static_cast<double>(clock.Frequency())) : 0;
                if (units > 0) clock.SleepFor(units);
                else clock.Yield();
            }
        };
        wait();
        for (auto _ : state) wait();
        return;
    }
    IdleFramework framework;
    framework.SetHeadlessWait(mode == 2);
    framework.RunFrame();
    for (auto _ : state) framework.RunFrame();
}
BENCHMARK(BM_IdleFrameWait)->ArgName("spin2ms_displayed_headless")->DenseRange(0, 2)->Iterations(180)->Unit(benchmark::kMicrosecond);

}  // namespace
