/*
 * Copies the start, label, reading cost and duration of each scene sample into a TimingRecord for
 * the debug system.
 */
#include "framework/debug/SceneProfileSink.h"

#include "framework/debug/DebugSystem.h"

namespace xgs::debug {

void SceneProfileSink::AddSample(const game::ProfileSample& sample) {
    System* system = System::GetInstance();
    if (!system) return;
    system->AddTimingRecord(TimingRecord{sample.start, sample.label, sample.readingCost, sample.duration});
}

}  // namespace xgs::debug
