#pragma once
// Times one step of a map load: started with a label, it writes
// "<label> = <seconds>\n" to the debug trace when ended (or when it goes out
// of scope unended). The nine steps of a map load and their labels, in the
// order they run, are listed in kMapLoadSteps. Any thread; seconds from the
// performance counter.
#include <cstddef>
#include <cstdint>

namespace map {

class LoadStepTimer {
public:
    explicit LoadStepTimer(const char16_t* label);
    ~LoadStepTimer();
    LoadStepTimer(const LoadStepTimer&) = delete;
    LoadStepTimer& operator=(const LoadStepTimer&) = delete;

    void End();

private:
    const char16_t* m_label;
    uint64_t m_start;
    bool m_ended = false;
};

// The step labels: four of the asynchronous phase, five of the synchronous.
inline constexpr const char16_t* kMapLoadSteps[] = {
    u"map::async::rab_init",          u"map::async::renderer::initialize",
    u"map::async::CreateStaticResource", u"map::async::obj_init",
    u"map::sync::weather_resource",   u"map::sync::obj_init",
    u"map::sync::grass_init",         u"map::sync::cable_init",
    u"rmpa_cable_init",
};
inline constexpr size_t kMapLoadStepCount = sizeof(kMapLoadSteps) / sizeof(kMapLoadSteps[0]);

}  // namespace map
