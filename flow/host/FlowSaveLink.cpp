/*
 * Answers save requests while no save layer is registered, and translates a screen's file mask
 * into request steps. The offline answers are finished when they are returned, so a caller that
 * polls IsDone sees the end at its first poll. SaveRequestsOfMask and SaveRequestMaskBit use one
 * bit layout in opposite directions, so a load bit moved in one must move in the other.
 */
#include "flow/host/FlowSaveLink.h"

#include "base/text/DebugPrint.h"

namespace {

// A request answered at once.
class AnsweredSaveRequest final : public FlowSaveRequest {
public:
    explicit AnsweredSaveRequest(int32_t result) : m_result(result) {}
    bool IsDone() override { return true; }
    int32_t Result() override { return m_result; }

private:
    int32_t m_result;
};

// Indexed by the value of SaveRequestKind, so a kind inserted in the enum needs its name at the
// same position here.
constexpr const char* kRequestNames[] = {
    "RequestSystemDataLoad",     "RequestSystemDataSave",   "RequestSystemSettingsSave",
    "RequestOptionsLoad",        "RequestOptionsSave",      "RequestOptionsLoadFromSlot",
    "RequestProgressLoad",       "RequestProgressSave",     "RequestEquipmentLoad",
    "RequestEquipmentSave",      "RequestTrophyLoad",       "RequestTrophySave",
    "RequestTrophyLoadFromSlot", "RequestOptionsSaveToSlot", "RequestSaveSlotDelete",
    "RequestSystemDataDelete",
};

FlowSaveLink g_offlineSaves;
FlowSaveLink* g_saveLink = nullptr;

}  // namespace

const char* SaveRequestName(SaveRequestKind kind) {
    const auto index = static_cast<size_t>(kind);
    // A kind past the table, or a negative one turned into a huge size_t, gives "?" instead of a
    // read outside the array.
    return index < std::size(kRequestNames) ? kRequestNames[index] : "?";
}

bool IsSaveRequestLoad(SaveRequestKind kind) {
    switch (kind) {
        case SaveRequestKind::kSystemDataLoad:
        case SaveRequestKind::kOptionsLoad:
        case SaveRequestKind::kOptionsLoadFromSlot:
        case SaveRequestKind::kProgressLoad:
        case SaveRequestKind::kEquipmentLoad:
        case SaveRequestKind::kTrophyLoad:
        case SaveRequestKind::kTrophyLoadFromSlot:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<FlowSaveRequest> FlowSaveLink::Request(SaveRequestKind kind, int32_t slot, const void* data) {
    (void)slot;
    (void)data;
    // A load ends with -4, which the load screen accepts as a normal first start, while a save
    // ends with -1, which it counts as a failure.
    if (IsSaveRequestLoad(kind)) return std::make_unique<AnsweredSaveRequest>(FlowSaveRequest::kNoFile);
    tpk::DebugPrint("FlowSaveLink( no save files : %s writes nothing )\n", SaveRequestName(kind));
    return std::make_unique<AnsweredSaveRequest>(-1);
}

std::unique_ptr<FlowSaveRequest> FlowSaveLink::RequestSet(const std::vector<SaveRequestStep>& saves, int32_t slot,
                                                          const void* data) {
    (void)slot;
    (void)data;
    tpk::DebugPrint("FlowSaveLink( no save files : a set of %zu saves writes nothing )\n", saves.size());
    return std::make_unique<AnsweredSaveRequest>(-1);
}

void SetFlowSaveLink(FlowSaveLink* link) { g_saveLink = link; }
FlowSaveLink& GetFlowSaveLink() { return g_saveLink ? *g_saveLink : g_offlineSaves; }

int32_t SaveRequestMaskBit(const SaveRequestStep& step) {
    using K = SaveRequestKind;
    // Slots 0 to 3 own four neighbouring bits: options slot 2 gives 0x4 << 2 = 0x10, trophy slot 2
    // gives 0x200 << 2 = 0x800. A slot of -1 must not reach the shift.
    const bool slotOk = step.slot >= 0 && step.slot < 4;
    switch (step.kind) {
        case K::kSystemDataLoad: return 0x1;
        case K::kOptionsLoad: return 0x2;
        case K::kOptionsLoadFromSlot: return slotOk ? 0x4 << step.slot : 0;
        case K::kProgressLoad: return 0x40;
        case K::kEquipmentLoad: return 0x80;
        case K::kTrophyLoad: return 0x100;
        case K::kTrophyLoadFromSlot: return slotOk ? 0x200 << step.slot : 0;
        default: return 0;
    }
}

std::vector<SaveRequestStep> SaveRequestsOfMask(bool save, int32_t mask) {
    using K = SaveRequestKind;
    std::vector<SaveRequestStep> steps;
    const auto has = [mask](int32_t bit) { return (mask & bit) != 0; };
    if (has(0x1)) {
        steps.push_back({save ? K::kSystemDataSave : K::kSystemDataLoad, -1, -1});
        // Bit 0x1 of a save covers two files, so a save mask of 0x3 yields three steps: system
        // data, system settings, options.
        if (save) steps.push_back({K::kSystemSettingsSave, -1, -1});
    }
    if (has(0x2)) steps.push_back({save ? K::kOptionsSave : K::kOptionsLoad, -1, -1});
    for (int32_t slot = 0; slot < 4 && !save; ++slot) {
        // Options summaries fill row 0 and trophy summaries row 1: a load mask of 0x208 gives
        // options slot 1, row 0, then trophy slot 0, row 1.
        if (has(0x4 << slot)) steps.push_back({K::kOptionsLoadFromSlot, slot, 0});
    }
    if (has(0x40)) steps.push_back({save ? K::kProgressSave : K::kProgressLoad, -1, -1});
    if (has(0x80)) steps.push_back({save ? K::kEquipmentSave : K::kEquipmentLoad, -1, -1});
    if (has(0x100)) steps.push_back({save ? K::kTrophySave : K::kTrophyLoad, -1, -1});
    for (int32_t slot = 0; slot < 4 && !save; ++slot) {
        if (has(0x200 << slot)) steps.push_back({K::kTrophyLoadFromSlot, slot, 1});
    }
    if (has(0x2000) && save) steps.push_back({K::kOptionsSaveToSlot, -1, -1});
    return steps;
}
