#pragma once
// The load or save screen of the game flow until the UI's own screens
// exist: it queues the requests of its file mask itself (a save's files as
// one set, written together or not at all), sets the ok flag true when it
// starts and false when a job fails (a load that finds no save folder or
// file is no failure), copies what the loads read on the main
// thread once it sees their jobs done, and counts as alive until every job
// is done. The host holds it strongly while it runs and updates it once per
// world step. Main thread.
#include <memory>
#include <vector>

#include "flow/host/FlowSaveLink.h"
#include "framework/ui/ScreenService.h"

class FlowSaveLoadScreen : public xgs::ui::ScreenObject {
public:
    FlowSaveLoadScreen(bool save, int32_t fileMask, int32_t slot, const void* data,
                       std::shared_ptr<xgs::ui::SaveSlotBufferSet> buffers,
                       std::shared_ptr<xgs::ui::SaveLoadOkFlag> ok);
    // Polls the jobs; true once every one is done.
    bool Update();

private:
    struct Pending {
        SaveRequestStep step;
        std::unique_ptr<FlowSaveRequest> request;
        size_t setFiles = 0;  // a save's set: how many files (its first step above)
    };
    void Finish(const Pending& pending);

    std::shared_ptr<xgs::ui::SaveSlotBufferSet> m_buffers;
    std::shared_ptr<xgs::ui::SaveLoadOkFlag> m_ok;
    std::vector<Pending> m_pending;
};
