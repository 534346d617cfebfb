#pragma once
// The save link over the save files: each request of the game flow's load
// and save screens queued as its save-data job on worker 8. Loads never write
// the game data from the worker: Apply copies what a job read on the main
// thread, a slot load into the slot buffer it is given. Registered by the
// game-flow start-up; main thread only.
#include "flow/host/FlowSaveLink.h"

class SaveFilesLink final : public FlowSaveLink {
public:
    std::unique_ptr<FlowSaveRequest> Request(SaveRequestKind kind, int32_t slot, const void* data) override;
    // One save-data job that writes the set's files together.
    std::unique_ptr<FlowSaveRequest> RequestSet(const std::vector<SaveRequestStep>& saves, int32_t slot,
                                                const void* data) override;
    bool HasSaveTree() override;
};
