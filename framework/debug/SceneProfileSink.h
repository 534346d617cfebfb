#pragma once
// Passes the scene system's timed sections into the debug system's timing
// list, which the debug system empties at the end of every frame. Set on the
// scene system by the framework's set-up; main thread. Counter units (ns).
#include "framework/scene/SceneHooks.h"

namespace xgs::debug {

class SceneProfileSink : public game::ProfileSink {
public:
    // Dropped when there is no debug system.
    void AddSample(const game::ProfileSample& sample) override;
};

}  // namespace xgs::debug
