/*
 * Turns a file mask into queued requests and polls them until none is left. The constructor
 * queues, Update hands each finished request to Finish and drops it, and Finish stores the data or
 * lowers the shared ok flag. The flag is raised only at the start, so one failure stays visible
 * whatever the other requests answer.
 */
#include "flow/host/FlowSaveLoadScreen.h"

#include "base/text/DebugPrint.h"

FlowSaveLoadScreen::FlowSaveLoadScreen(bool save, int32_t fileMask, int32_t slot, const void* data,
                                       std::shared_ptr<xgs::ui::SaveSlotBufferSet> buffers,
                                       std::shared_ptr<xgs::ui::SaveLoadOkFlag> ok)
    : m_buffers(std::move(buffers)), m_ok(std::move(ok)) {
    if (m_ok) m_ok->ok = true;
    if (save) {
        // A save writes its files as one set: all of them or none.
        const std::vector<SaveRequestStep> saves = SaveRequestsOfMask(true, fileMask);
        // With nothing to write m_pending stays empty and ok stays true, so the first Update
        // already reports the end.
        if (saves.empty()) return;
        std::unique_ptr<FlowSaveRequest> request = GetFlowSaveLink().RequestSet(saves, slot, data);
        if (!request) {
            tpk::DebugPrint("FlowSaveLoadScreen( the save of %zu files was not queued )\n", saves.size());
            if (m_ok) m_ok->ok = false;
            return;
        }
        // The first step represents the whole set. It is a save kind, so its mask bit is 0 and
        // Finish does not take the slot branch for it.
        m_pending.push_back({saves.front(), std::move(request), saves.size()});
        return;
    }
    for (SaveRequestStep step : SaveRequestsOfMask(save, fileMask)) {
        const bool toSlot = step.kind == SaveRequestKind::kOptionsSaveToSlot;
        if (toSlot) step.slot = slot;
        std::unique_ptr<FlowSaveRequest> request = GetFlowSaveLink().Request(step.kind, step.slot, toSlot ? data : nullptr);
        if (!request) {
            tpk::DebugPrint("FlowSaveLoadScreen( %s was not queued )\n", SaveRequestName(step.kind));
            if (m_ok) m_ok->ok = false;
            continue;
        }
        m_pending.push_back({step, std::move(request), 0});
    }
}

void FlowSaveLoadScreen::Finish(const Pending& pending) {
    const int32_t result = pending.request->Result();
    const bool load = IsSaveRequestLoad(pending.step.kind);
    const int32_t bit = SaveRequestMaskBit(pending.step);
    // 0x1E3C joins the options slot bits 0x3C (0x4 to 0x20) and the trophy slot bits 0x1E00 (0x200
    // to 0x1000). A match also proves that the slot is 0 to 3, which the index below relies on.
    const bool summary = (bit & 0x1E3C) != 0;
    if (load && summary && m_buffers && pending.step.row >= 0) {
        // A slot summary keeps its result in the holder whatever its code.
        auto entry = std::make_shared<xgs::ui::SaveSlotResult>();
        if (const std::vector<uint8_t>* bytes = pending.request->Bytes(); bytes && result == 0) entry->bytes = *bytes;
        entry->code = result;
        entry->fileTime = result == 0 ? pending.request->FileTime() : 0;
        // Four slots make a row: row 1, slot 2 goes to entry 6.
        m_buffers->entries[static_cast<size_t>(pending.step.row * 4 + pending.step.slot)] = std::move(entry);
    }
    if (result == 0) {
        if (load && !summary) pending.request->Apply(nullptr);
        return;
    }
    // Only loads are excused; a save that ends with -3 or -4 still clears the flag.
    if (load && (result == FlowSaveRequest::kNoFolder || result == FlowSaveRequest::kNoFile)) return;
    if (pending.setFiles) {
        tpk::DebugPrint("FlowSaveLoadScreen( the save of %zu files failed : %d; the saved files stay as they were )\n",
                        pending.setFiles, result);
    } else {
        tpk::DebugPrint("FlowSaveLoadScreen( %s failed : %d )\n", SaveRequestName(pending.step.kind), result);
    }
    if (m_ok) m_ok->ok = false;
}

bool FlowSaveLoadScreen::Update() {
    // Finish must not change m_pending, because it runs inside the walk that erases from it.
    std::erase_if(m_pending, [this](const Pending& pending) {
        if (!pending.request->IsDone()) return false;
        Finish(pending);
        return true;
    });
    return m_pending.empty();
}
