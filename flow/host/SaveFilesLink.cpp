/*
 * Turns each request kind into a queued save-data job and hands back a SaveFileRequest that
 * follows it. Control runs from Request or RequestSet through the function that queues the job to
 * Follow, which wraps the job's handle or gives null. The caller polls IsDone and, once it is
 * true, reads Result, Bytes or FileTime and calls Apply, which for a load moves the read bytes
 * into the game data or the slot buffer. The job is shared with its worker until the done event is
 * set, so that event decides when its fields may be read.
 */
#include "flow/host/SaveFilesLink.h"

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SaveDataJobs.h"
#include "framework/input/ControllerManager.h"
#include "platform/os/Os.h"
#include "platform/store/Store.h"

namespace {

// The request tag of a progress load that sets the campaign position.
constexpr int32_t kProgressTag = 0x40;

// One save-data job followed until its doneEvent is set; the job's fields
// are read only after that.
template <typename Handle>
class SaveFileRequest final : public FlowSaveRequest {
public:
    SaveFileRequest(SaveRequestKind kind, Handle job) : m_kind(kind), m_job(std::move(job)) {}
    bool IsDone() override { return m_job->doneEvent.IsSet(); }
    // Checks nothing itself, so call it only after IsDone has returned true; Bytes, FileTime and
    // the Apply of a load test the event on their own.
    int32_t Result() override { return m_job->result; }
    void Apply(std::vector<uint8_t>* slotBuffer) override;
    const std::vector<uint8_t>* Bytes() override;
    uint64_t FileTime() override;

private:
    SaveRequestKind m_kind;
    Handle m_job;
};

// Apply has no general definition, so each handle type given to Follow needs its own
// specialization, placed before Follow makes use of the template. A finished save has nothing to
// bring into memory, so this one does nothing.
template <>
void SaveFileRequest<SaveSaveHandle>::Apply(std::vector<uint8_t>* slotBuffer) {
    (void)slotBuffer;
}

template <>
void SaveFileRequest<SaveSetHandle>::Apply(std::vector<uint8_t>* slotBuffer) {
    (void)slotBuffer;
}

// The general answers serve saves and deletes, which read no file; loads get the specializations
// below.
template <typename Handle>
const std::vector<uint8_t>* SaveFileRequest<Handle>::Bytes() {
    return nullptr;
}
template <typename Handle>
uint64_t SaveFileRequest<Handle>::FileTime() {
    return 0;
}
// The pointer leads into the job's own load result, so copy the bytes before dropping the request.
// A negative result does not hide them here, whereas FileTime then gives 0.
template <>
const std::vector<uint8_t>* SaveFileRequest<SaveLoadHandle>::Bytes() {
    return IsDone() && m_job->loadResult ? &m_job->loadResult->data : nullptr;
}
template <>
uint64_t SaveFileRequest<SaveLoadHandle>::FileTime() {
    return IsDone() && m_job->loadResult && m_job->result >= 0 ? m_job->loadResult->fileTime : 0;
}

template <>
void SaveFileRequest<SaveDeleteHandle>::Apply(std::vector<uint8_t>* slotBuffer) {
    (void)slotBuffer;
}

template <>
void SaveFileRequest<SaveLoadHandle>::Apply(std::vector<uint8_t>* slotBuffer) {
    const JobSaveDataLoad& job = *m_job;
    // IsDone is tested first because the worker may still be writing the other fields. A failed
    // load leaves everything as it was and Apply reports nothing, so the caller learns of it from
    // Result.
    if (!IsDone() || job.result < 0 || !job.loadResult) return;
    const std::vector<uint8_t>& read = job.loadResult->data;
    switch (m_kind) {
        case SaveRequestKind::kOptionsLoadFromSlot:
        case SaveRequestKind::kTrophyLoadFromSlot:
            // Another slot's file: only the slot-select screen's buffer
            // takes it, never the current game data.
            if (slotBuffer) *slotBuffer = read;
            return;
        case SaveRequestKind::kTrophyLoad:
            // Restore gets a bare pointer without a length, so the size must match the image
            // exactly; a file one byte short or long leaves the achievements unchanged.
            if (read.size() != static_cast<size_t>(AchievementTable::kImageSize)) return;
            if (GameDataMgr* data = GameDataMgr::GetInstance()) data->Achievements().Restore(read.data());
            return;
        default:
            break;
    }
    // The kinds that did not return above come here. The steps after this call work on the data it
    // has just applied, so they are skipped when it refuses the bytes.
    if (!ApplySaveDataLoad(job)) {
        tpk::DebugPrint("SaveFilesLink( %s read %zu bytes, kept the game data )\n", SaveRequestName(m_kind),
                        read.size());
        return;
    }
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    switch (m_kind) {
        case SaveRequestKind::kSystemDataLoad: data->MendVolumes(); return;
        case SaveRequestKind::kOptionsLoad:
            // The player's saved key bindings take effect at once.
            data->Options().Migrate();
            if (xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance())
                controllers->RefreshBindings();
            return;
        case SaveRequestKind::kProgressLoad:
            // A progress load with another tag still has its data applied above, but leaves the
            // campaign position alone.
            if (job.requestTag == kProgressTag) data->ApplyProgressPosition();
            return;
        default: return;
    }
}

// Deduces the handle type from the job and so picks the matching specializations. A null job gives
// a null request, which tells the caller that nothing is being followed.
template <typename Handle>
std::unique_ptr<FlowSaveRequest> Follow(SaveRequestKind kind, Handle job) {
    if (!job) return nullptr;
    return std::make_unique<SaveFileRequest<Handle>>(kind, std::move(job));
}

int32_t CurrentSlot() {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetSaveSlot() : 0;
}

}  // namespace

// All or nothing: the entries are gathered first and the job is queued only when every step has
// one, so a step that is no save, or whose entry cannot be made, leaves no file of the set
// written. Entries keep the order of the steps and share one slot and data pointer. A negative
// slot is passed on unchanged, not replaced by the current one as in Request.
std::unique_ptr<FlowSaveRequest> SaveFilesLink::RequestSet(const std::vector<SaveRequestStep>& saves, int32_t slot,
                                                           const void* data) {
    using K = SaveRequestKind;
    std::vector<SaveSetEntry> entries;
    for (const SaveRequestStep& step : saves) {
        NamedSave which;
        switch (step.kind) {
            case K::kSystemDataSave: which = NamedSave::SystemData; break;
            case K::kSystemSettingsSave: which = NamedSave::SystemSettings; break;
            case K::kOptionsSave: which = NamedSave::Options; break;
            case K::kOptionsSaveToSlot: which = NamedSave::OptionsToSlot; break;
            case K::kProgressSave: which = NamedSave::Progress; break;
            case K::kEquipmentSave: which = NamedSave::Equipment; break;
            case K::kTrophySave: which = NamedSave::Trophy; break;
            default:
                tpk::DebugPrint("SaveFilesLink( %s is no save : the set is not queued )\n", SaveRequestName(step.kind));
                return nullptr;
        }
        SaveSetEntry entry;
        if (!MakeSaveSetEntry(which, slot, data, &entry)) {
            tpk::DebugPrint("SaveFilesLink( %s : the set is not queued )\n", SaveRequestName(step.kind));
            return nullptr;
        }
        entries.push_back(std::move(entry));
    }
    // The whole set is followed as one request with one result. The kind given here only fills the
    // field, since the Apply of a set never looks at it.
    return Follow(K::kSystemDataSave,
                  QueueSaveDataSaveSet(pal::store::GetUserId(), std::move(entries), &OnSaveDataSaveDone, nullptr, 0));
}

std::unique_ptr<FlowSaveRequest> SaveFilesLink::Request(SaveRequestKind kind, int32_t slot, const void* data) {
    using K = SaveRequestKind;
    // The loads complete with no copy: Apply copies on the main thread.
    switch (kind) {
        case K::kSystemDataLoad: return Follow(kind, RequestSystemDataLoad());
        case K::kSystemDataSave: return Follow(kind, RequestSystemDataSave());
        case K::kSystemSettingsSave: return Follow(kind, RequestSystemSettingsSave(&OnSaveDataSaveDone));
        case K::kOptionsLoad: return Follow(kind, RequestOptionsLoad());
        case K::kOptionsSave: return Follow(kind, RequestOptionsSave());
        case K::kProgressLoad: return Follow(kind, RequestProgressLoad());
        case K::kProgressSave: return Follow(kind, RequestProgressSave());
        case K::kEquipmentLoad: return Follow(kind, RequestEquipmentLoad());
        case K::kEquipmentSave: return Follow(kind, RequestEquipmentSave());
        case K::kTrophyLoad: return Follow(kind, RequestTrophyLoad(&OnSaveDataLoadDone));
        case K::kTrophySave: return Follow(kind, RequestTrophySave());
        case K::kOptionsLoadFromSlot:
        case K::kTrophyLoadFromSlot:
            // Checked before the shifts below, as shifting by a negative count is undefined. Slots
            // 0 to 3 give the tags 0x4, 0x8, 0x10, 0x20 for options and 0x200, 0x400, 0x800,
            // 0x1000 for trophies, so no two of these loads share a tag.
            if (slot < 0 || slot > 3) break;
            return kind == K::kOptionsLoadFromSlot
                       ? Follow(kind, RequestOptionsLoadFromSlot(slot, 0x4 << slot, &OnSaveDataLoadDone))
                       : Follow(kind, RequestTrophyLoadFromSlot(slot, 0x200 << slot, &OnSaveDataLoadDone));
        case K::kSlotDelete:
            if (slot < 0 || slot > 3) break;
            return Follow(kind, RequestSaveSlotDelete(slot, nullptr));
        case K::kSystemDataDelete: return Follow(kind, RequestSystemDataDelete(nullptr));
        case K::kOptionsSaveToSlot:
            if (!data) break;
            // A negative slot means the current one: with slot -1 and game data on slot 2, the
            // file goes to slot 2.
            return Follow(kind, RequestOptionsSaveToSlot(slot < 0 ? CurrentSlot() : slot, data, &OnSaveDataSaveDone));
    }
    // Reached when a slot or data check above breaks out or the kind has no case. A job that came
    // back null has already returned through Follow without this message.
    tpk::DebugPrint("SaveFilesLink( %s slot %d : not queued )\n", SaveRequestName(kind), slot);
    return nullptr;
}

bool SaveFilesLink::HasSaveTree() { return pal::os::DirectoryExists(GetUserSaveFolder()); }
