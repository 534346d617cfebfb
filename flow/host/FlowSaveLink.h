#pragma once
// The save-data requests as the game flow's load and save screens queue
// them: one request per save file, followed on the main thread until its job
// is done. The save-files layer registers its link; until it does, the
// offline base answers every load with "no file" (-4) and fails every save
// with a trace line, so nothing claims a save that was not written. Main
// thread only; a registered link outlives its users.
#include <cstdint>
#include <memory>
#include <vector>

enum class SaveRequestKind : int32_t {
    kSystemDataLoad,
    kSystemDataSave,
    kSystemSettingsSave,
    kOptionsLoad,
    kOptionsSave,
    kOptionsLoadFromSlot,
    kProgressLoad,
    kProgressSave,
    kEquipmentLoad,
    kEquipmentSave,
    kTrophyLoad,
    kTrophySave,
    kTrophyLoadFromSlot,
    kOptionsSaveToSlot,
    kSlotDelete,        // the slot's folder emptied
    kSystemDataDelete,  // the "SYSTEM" folder emptied
};
const char* SaveRequestName(SaveRequestKind kind);
bool IsSaveRequestLoad(SaveRequestKind kind);

// One queued request. Results: 0 done; a load's -3 (no save folder) and -4
// (no file) are the normal answer of a first start; -8 no space; others fail.
class FlowSaveRequest {
public:
    static constexpr int32_t kNoFolder = -3;
    static constexpr int32_t kNoFile = -4;
    static constexpr int32_t kNoSpace = -8;
    virtual ~FlowSaveRequest() = default;
    virtual bool IsDone() = 0;
    virtual int32_t Result() = 0;
    // Main thread, once done with 0: a load copies what it read into the
    // game data, or for a slot load into `slotBuffer`.
    virtual void Apply(std::vector<uint8_t>* slotBuffer) { (void)slotBuffer; }
    // A done load's bytes (null for other requests) and its file's
    // modification time (100 ns units since 1601-01-01 UTC, 0 unknown).
    virtual const std::vector<uint8_t>* Bytes() { return nullptr; }
    virtual uint64_t FileTime() { return 0; }
};

struct SaveRequestStep;

class FlowSaveLink {
public:
    virtual ~FlowSaveLink() = default;
    // The request queued; null when it could not be.
    virtual std::unique_ptr<FlowSaveRequest> Request(SaveRequestKind kind, int32_t slot, const void* data);
    // The saves of a screen's file mask as one request that writes every
    // file or none (the old files stay) and answers with one result; `slot`
    // and `data` as for kOptionsSaveToSlot. Null when it could not be queued.
    virtual std::unique_ptr<FlowSaveRequest> RequestSet(const std::vector<SaveRequestStep>& saves, int32_t slot,
                                                        const void* data);
    // Whether the user's save folder exists: false on a first start, when
    // no save has been written yet (a missing system save is then no
    // failure). The offline base answers true.
    virtual bool HasSaveTree() { return true; }
};

// Null gives the offline base back.
void SetFlowSaveLink(FlowSaveLink* link);
FlowSaveLink& GetFlowSaveLink();

// One request of a screen's file mask: its kind, the slot (-1 the current
// one) and, for the slot loads, the row of the slot buffer set it fills.
struct SaveRequestStep {
    SaveRequestKind kind;
    int32_t slot;
    int32_t row;
};
// The requests of a load or save screen's file mask, in bit order.
std::vector<SaveRequestStep> SaveRequestsOfMask(bool save, int32_t mask);
// The mask bit a load step answers for (0x4 << slot and 0x200 << slot for
// the slot summaries); 0 for saves and deletions.
int32_t SaveRequestMaskBit(const SaveRequestStep& step);
