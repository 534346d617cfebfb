/*
 * Moves save blocks between GameDataMgr and the save files by way of jobs on the job queue. A
 * request gathers user id, folder, file name and block on the calling thread, a queue helper fills
 * a job with them, and Enqueue hands the job over; its Run then calls the storage layer on the
 * worker. A save carries its own copy of the bytes, so the block may change right after the
 * request. A load leaves the checked payload in loadResult, and the game's block changes only once
 * ApplySaveDataLoad is run. An empty handle from a queue helper means that no job was queued.
 */
#include "flow/save/SaveDataJobs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SystemSettings.h"
#include "framework/app/DisplaySettings.h"
#include "framework/input/InputSettings.h"
#include "platform/os/Os.h"
#include "platform/store/Store.h"

namespace {

constexpr int32_t kBusyAttempts = 5;

// A storage step that answers busy is tried again after 1 ms, five times in
// all; a step still busy then ends the job with the busy code.
template <typename Step>
int32_t RetryWhileBusy(Step step) {
    int32_t code = step();
    // Starts at 1 because the first call has already been made. Answers of busy, busy, 0 end the
    // loop after three calls and two sleeps; an answer other than busy, failure included, is
    // returned at once.
    for (int32_t attempt = 1; attempt < kBusyAttempts && code == kSaveBusy; ++attempt) {
        pal::os::SleepMs(1);
        code = step();
    }
    return code;
}

// The job must be filled in completely before it comes here, since the worker may start it as soon
// as AddJob has it. On false the job was not queued, and the callers turn that into an empty
// handle.
template <typename Job>
bool Enqueue(const tpk::ut::SmartPtr<Job>& job, SaveCompletion done) {
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    if (!queue) {
        tpk::DebugPrint("SaveData : no job queue for %s %s\n", job->folderName.c_str(), job->fileName.c_str());
        return false;
    }
    queue->AddJob(JobHandle(job), GenericJobQueue::kSaveMask, done);
    return true;
}

// Creates the manager on first use, so a request can come before the rest of the game has made
// one. The result can still be null if the creation yields nothing, which is why each caller tests
// it.
GameDataMgr* Data() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data : GameDataMgr::CreateInstance();
}

// Read when the request is made and stored in the job, so the header's owner is the user at that
// moment and not the one at the time the worker runs.
uint64_t Owner() { return pal::store::GetUserId(); }

// The checksum covers the payload alone, not the header's own fields. The length is narrowed to 32
// bits here, but SealPieces refuses more than 1 MiB in all, so a size that does not fit never
// reaches a file. An empty payload gets length 0 and checksum 0.
SaveDataHeader MakeHeader(const uint8_t* payload, uint64_t size, uint64_t owner) {
    SaveDataHeader header{};
    header.magic = SaveDataHeader::kMagic;
    header.version = SaveDataHeader::kVersion;
    header.payloadLength = static_cast<int32_t>(static_cast<uint32_t>(size));
    header.checksum = SaveDataCrc32(payload, header.payloadLength);
    header.owner = owner;
    return header;
}
std::string CurrentSlotFolder(GameDataMgr& data) { return SaveSlotFolder(data.GetSaveSlot()); }
std::string Narrow(const std::u16string& name) { return tpk::ut::ch::Utf16ToShiftJis(name); }

}  // namespace

int32_t JobSaveDataLoad::Run(const int32_t* workerIndex) {
    (void)workerIndex;
    // Made before the first step that can fail, so once the job has run a handle holder finds a
    // result object even after a failure; until then the pointer is null.
    loadResult = tpk::ut::MakeShared<SaveDataLoadResult>();
    SaveDataLoadResult& out = *loadResult;
    int32_t code = kSaveOk;
    // Owns the bytes that were read: `image` points into file.data, so `file` has to live until
    // the payload has been copied out below.
    SaveFileRef file{fileName, &folderName, {}};
    const uint8_t* image = nullptr;
    uint64_t size = 0;
    SaveFileTime time = 0;
    // Compared with 1 rather than tested for zero, so a folder lookup that is still busy after the
    // last attempt also ends as kSaveNoFolder.
    if (RetryWhileBusy([&] { return IsSaveDirectory(folderName); }) != 1) {
        code = kSaveNoFolder;
        tpk::DebugPrint("SaveData : %s %s is not there: there is no save folder %s (yet)\n", folderName.c_str(),
                        fileName.c_str(), folderName.c_str());
    } else {
        // Each attempt starts from a null image and size 0, because ReadSaveFile clears both
        // first; a busy attempt leaves nothing behind for the next.
        code = RetryWhileBusy([&] { return ReadSaveFile(file, &image, &size, &time); });
        if (code == kSaveNoFile)
            tpk::DebugPrint("ロード要求されたセーブデータファイルがない:%s %s \n", folderName.c_str(), fileName.c_str());
    }
    // Runs only on a file that was read. It proves that the image is exactly one header plus
    // expectedSize bytes, and the copy below relies on that for its range.
    if (code >= 0) code = CheckSaveImage(image, size, expectedSize, ownerId, folderName, fileName);
    if (code >= 0) {
        out.data.assign(image + sizeof(SaveDataHeader), image + sizeof(SaveDataHeader) + expectedSize);
        out.fileTime = time;
    }
    out.resultCode = code;
    result = code;
    return code;
}

// Takes the pointer again after each assign or clear, because either may move or drop the vector's
// storage. Null bytes or size 0 give an empty payload, and the file then holds just a header.
void JobSaveDataSave::SetPayload(const void* bytes, uint64_t size) {
    const auto* begin = static_cast<const uint8_t*>(bytes);
    if (begin && size) {
        payloadCopy.assign(begin, begin + size);
    } else {
        payloadCopy.clear();
    }
    payload = payloadCopy.data();
    payloadSize = payloadCopy.size();
}

int32_t JobSaveDataSave::Run(const int32_t* workerIndex) {
    (void)workerIndex;
    int32_t code = RetryWhileBusy([&] { return MakeSaveDirectory(folderName); });
    // A zero or positive answer leads on to the write; a negative one ends the job with the
    // folder's own code, and no file is touched.
    if (code >= 0) {
        const SaveDataHeader header = MakeHeader(payload, payloadSize, ownerId);
        SaveFileRef file{fileName, &folderName, {}};
        // The header goes first and the payload directly behind it, the layout CheckSaveImage
        // expects. Both pieces are only pointers, so the header has to outlive the write and its
        // retries.
        const std::vector<SaveDataPiece> pieces{{&header, sizeof header}, {payload, payloadSize}};
        code = RetryWhileBusy([&] { return WriteSaveFile(file, pieces); });
        // Keeps the result to 0 or a negative code. A positive one could be taken for kPending,
        // which is 2.
        if (code > 0) code = kSaveOk;
    }
    result = code;
    return code;
}

int32_t JobSaveDataSaveSet::Run(const int32_t* workerIndex) {
    (void)workerIndex;
    int32_t code = kSaveOk;
    // Folders already dealt with, so that a set with several files in one folder makes it once.
    // For entries in saveslot00, saveslot00 and SYSTEM there are two calls.
    std::vector<std::string> made;
    for (const SaveSetEntry& entry : entries) {
        if (std::find(made.begin(), made.end(), entry.folder) != made.end()) continue;
        code = RetryWhileBusy([&] { return MakeSaveDirectory(entry.folder); });
        // Leaves before any file is written. Folders made earlier in the loop stay, but the old
        // save files are unchanged.
        if (code < 0) break;
        made.push_back(entry.folder);
    }
    if (code >= 0) {
        std::vector<SaveDataHeader> headers;
        // Needed for correctness, not speed: `files` keeps the address of each header, and a
        // vector growing in the loop would move the headers and leave those addresses dangling.
        headers.reserve(entries.size());
        std::vector<SaveFileWrite> files;
        for (const SaveSetEntry& entry : entries) {
            headers.push_back(MakeHeader(entry.payload.data(), entry.payload.size(), ownerId));
            files.push_back({entry.folder, entry.file,
                             {{&headers.back(), sizeof(SaveDataHeader)}, {entry.payload.data(), entry.payload.size()}}});
        }
        // The whole set is the unit that is retried, so a busy answer stages every file again. An
        // empty set comes through here too and ends with kSaveOk.
        code = RetryWhileBusy([&] { return WriteSaveFiles(files); });
        if (code > 0) code = kSaveOk;
    }
    result = code;
    return code;
}

int32_t JobSaveDataDeleteDirectory::Run(const int32_t* workerIndex) {
    (void)workerIndex;
    // A folder that is absent or still busy is skipped without an error, since the job reports
    // kSaveOk in every case.
    if (RetryWhileBusy([&] { return IsSaveDirectory(folderName); }) == 1) EmptySaveDirectory(folderName);
    result = kSaveOk;
    return result;
}

// Does not copy the payload: a load requested without a completion leaves the destination as it
// was until its caller runs ApplySaveDataLoad.
void OnSaveDataLoadDone(JobBase* job) { (void)dynamic_cast<JobSaveDataLoad*>(job); }

void OnSaveDataSaveDone(JobBase* job) {
    // Cast to the common base so that single saves and sets both pass; `kind` then keeps loads and
    // deletes out. For a set the traced name is the first file's, which need not be the one that
    // ran out of space.
    auto* save = dynamic_cast<JobSaveData*>(job);
    if (save && save->kind == JobSaveData::kSave && save->result == kSaveNoSpace) {
        tpk::DebugPrint("JobSaveDataSave:_ERROR_SAVE_DATA_NOSPACE %s;%d\n", save->fileName.c_str(), save->result);
        tpk::DebugPrint("SaveData : %s %s not saved: no space is left on the disk\n", save->folderName.c_str(),
                        save->fileName.c_str());
    }
}

// A pending job is turned away as well: its result of 2 is not negative, but its loadResult is
// still null. The destination must have room for expectedSize bytes, because the copy is exactly
// that long.
bool ApplySaveDataLoad(const JobSaveDataLoad& job) {
    if (job.result < 0 || !job.destination || !job.loadResult || job.loadResult->data.size() != job.expectedSize)
        return false;
    std::memcpy(job.destination, job.loadResult->data.data(), job.loadResult->data.size());
    return true;
}

// Slot 3 gives "saveslot03", 12 gives "saveslot12" and 100 gives "saveslot100". The longest 32-bit
// value takes 11 characters, so 8 + 11 and the terminator fit the 24 bytes.
std::string SaveSlotFolder(int32_t slot) {
    char folder[24];
    std::snprintf(folder, sizeof folder, "saveslot%02d", slot);
    return folder;
}

// The destination is only stored, so it must stay valid until whoever applies the result has done
// so. It may be null for a caller that reads loadResult itself.
SaveLoadHandle QueueSaveDataLoad(uint64_t ownerId, const std::string& folder, const std::string& file, void* destination,
                                 uint64_t size, int32_t slot, SaveCompletion done, void* context, int32_t tag) {
    SaveLoadHandle job(new JobSaveDataLoad());
    job->ownerId = ownerId;
    job->folderName = folder;
    job->fileName = file;
    job->destination = destination;
    job->expectedSize = size;
    job->slot = slot;
    job->context = context;
    job->requestTag = tag;
    return Enqueue(job, done) ? job : SaveLoadHandle();
}

SaveSaveHandle QueueSaveDataSave(uint64_t ownerId, const std::string& folder, const std::string& file,
                                 const void* payload, uint64_t size, int32_t slot, SaveCompletion done, void* context,
                                 int32_t tag) {
    SaveSaveHandle job(new JobSaveDataSave());
    job->ownerId = ownerId;
    job->folderName = folder;
    job->fileName = file;
    // The bytes are copied here, on the requesting thread, so a caller may pass a local buffer or
    // a block that is about to change.
    job->SetPayload(payload, size);
    job->slot = slot;
    job->context = context;
    job->requestTag = tag;
    return Enqueue(job, done) ? job : SaveSaveHandle();
}

SaveSetHandle QueueSaveDataSaveSet(uint64_t ownerId, std::vector<SaveSetEntry> entries, SaveCompletion done,
                                   void* context, int32_t tag) {
    // Refused before a job exists, so the worker never meets a set that WriteSaveFiles would turn
    // down for its count.
    if (entries.size() > kMaxSaveSetFiles) {
        tpk::DebugPrint("SaveData : a set of %zu files refused (at most %zu)\n", entries.size(), kMaxSaveSetFiles);
        return {};
    }
    SaveSetHandle job(new JobSaveDataSaveSet());
    job->ownerId = ownerId;
    // The names are copied before the move below empties the vector. They serve the traces; the
    // files are written from `entries`.
    if (!entries.empty()) {
        job->folderName = entries.front().folder;
        job->fileName = entries.front().file;
    }
    job->entries = std::move(entries);
    job->context = context;
    job->requestTag = tag;
    return Enqueue(job, done) ? job : SaveSetHandle();
}

SaveDeleteHandle QueueSaveDataDelete(uint64_t ownerId, const std::string& folder, SaveCompletion done, void* context) {
    SaveDeleteHandle job(new JobSaveDataDeleteDirectory());
    job->ownerId = ownerId;
    job->folderName = folder;
    job->context = context;
    return Enqueue(job, done) ? job : SaveDeleteHandle();
}

// Each use defines one save and one load function for a block type. The size comes from
// sizeof(Block) and not from the caller, so `block` must point to a whole Block, and a change of
// the struct's size makes older files fail the size check.
#define SAVE_SLOT_PAIR(Name, Block)                                                                                     \
    SaveSaveHandle Queue##Name##SlotSave(uint64_t ownerId, int32_t slot, const std::string& file, const void* block,    \
                                         SaveCompletion done, void* context, int32_t tag) {                             \
        return QueueSaveDataSave(ownerId, SaveSlotFolder(slot), file, block, sizeof(Block), slot, done, context, tag); \
    }                                                                                                                   \
    SaveLoadHandle Queue##Name##SlotLoad(uint64_t ownerId, int32_t slot, const std::string& file, void* block,          \
                                         SaveCompletion done, void* context, int32_t tag) {                             \
        return QueueSaveDataLoad(ownerId, SaveSlotFolder(slot), file, block, sizeof(Block), slot, done, context, tag); \
    }
SAVE_SLOT_PAIR(Options, OptionsBlock)
SAVE_SLOT_PAIR(Progress, ProgressBlock)
SAVE_SLOT_PAIR(Equipment, EquipmentBlock)
#undef SAVE_SLOT_PAIR

namespace {
// RequestTrophySave asserts at compile time that this equals the achievement table's image size,
// so the two can only change together.
constexpr uint64_t kTrophyImageSize = 1000;
constexpr const char* kTrophyFile = "TROPHY.DAT";
constexpr const char* kOptionsFile = "COMMON.CFG";
constexpr const char* kSystemFolder = "SYSTEM";
constexpr const char* kVolumeFile = "SYSTEM.CFG";
}  // namespace

SaveSaveHandle QueueTrophySlotSave(uint64_t ownerId, int32_t slot, const std::string& file, const void* block,
                                   SaveCompletion done, void* context) {
    return QueueSaveDataSave(ownerId, SaveSlotFolder(slot), file, block, kTrophyImageSize, slot, done, context, 0x100);
}

SaveSaveHandle RequestSystemDataSave(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    // This data belongs to the user and not to a slot, so the folder is fixed and the slot field
    // is -1, as in a new save job.
    return QueueSaveDataSave(Owner(), kSystemFolder, kVolumeFile, &data->Volumes(), sizeof(VolumeRecord), -1,
                             done ? done : &OnSaveDataSaveDone, context, tag);
}

SaveLoadHandle RequestSystemDataLoad(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueSaveDataLoad(Owner(), kSystemFolder, kVolumeFile, &data->Volumes(), sizeof(VolumeRecord), 0,
                             done ? done : &OnSaveDataLoadDone, context, tag);
}

SaveDeleteHandle RequestSystemDataDelete(SaveCompletion done, void* context) {
    // Covers every regular file in the folder, not just SYSTEM.CFG. A null completion is passed on
    // as it is.
    return QueueSaveDataDelete(Owner(), kSystemFolder, done, context);
}

namespace {

// The languages are the live values GameDataMgr keeps, the mouse
// sensitivity the controllers' live one, the display values the running
// ones the system options change (a size of 0, no window yet, keeps the
// stored size).
void RefreshSystemSettings(GameDataMgr& data) {
    SystemSettings& settings = data.Settings();
    settings.textLanguage = data.GetTextLanguage();
    settings.voiceLanguage = data.GetVoiceLanguage();
    settings.mouseSensitivity = xgs::controller::MouseSensitivity;
    settings.antiAlias = xgs::AntiAliasSetting() ? 1 : 0;
    settings.shadow = xgs::ShadowSetting() ? 1 : 0;
    xgs::DisplayModeHost& screen = xgs::GetDisplayModeHost();
    settings.fullScreen = screen.FullScreen() ? 1 : 0;
    settings.letterBox = screen.LetterBox() ? 1 : 0;
    const uint32_t width = screen.Width();
    const uint32_t height = screen.Height();
    // Both sides must be known: with 1920 by 0 neither is stored, so the record never mixes a new
    // width with an old height.
    if (width > 0 && height > 0) {
        settings.width = static_cast<int32_t>(width);
        settings.height = static_cast<int32_t>(height);
    }
    settings.textureLevel = xgs::TextureLevelSetting();
}

}  // namespace

SaveSaveHandle RequestSystemSettingsSave(SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    // Must come before the save is queued, as it brings the record in GameDataMgr up to date; the
    // save then takes its bytes from there.
    RefreshSystemSettings(*data);
    return SystemSettings::Save(context, done);
}

bool MakeSaveSetEntry(NamedSave which, int32_t slot, const void* block, SaveSetEntry* entry) {
    GameDataMgr* data = Data();
    if (!data || !entry) return false;
    // Shared last step of all the cases: it checks the name and the source, then copies the bytes
    // into the entry. A refusal leaves `*entry` as it was.
    const auto fill = [entry](std::string folder, std::string file, const void* bytes, size_t size) {
        if (file.empty() || !bytes) {
            tpk::DebugPrint("SaveData : the game data names no file for a save in %s\n", folder.c_str());
            return false;
        }
        const auto* begin = static_cast<const uint8_t*>(bytes);
        *entry = SaveSetEntry{std::move(folder), std::move(file), std::vector<uint8_t>(begin, begin + size)};
        return true;
    };
    const std::string current = CurrentSlotFolder(*data);
    switch (which) {
        case NamedSave::SystemData:
            return fill(kSystemFolder, kVolumeFile, &data->Volumes(), sizeof(VolumeRecord));
        case NamedSave::SystemSettings:
            RefreshSystemSettings(*data);
            return fill(SystemSettings::kFolder, SystemSettings::kFile, &data->Settings(), SystemSettings::kSize);
        case NamedSave::Options:
            return fill(current, kOptionsFile, &data->Options(), sizeof(OptionsBlock));
        case NamedSave::OptionsToSlot:
            // A negative slot stands for the current one here. A null block is refused by `fill`,
            // with the same trace as a missing file name.
            return fill(SaveSlotFolder(slot < 0 ? data->GetSaveSlot() : slot), kOptionsFile, block, sizeof(OptionsBlock));
        case NamedSave::Progress:
            return fill(current, Narrow(data->GetTable().progressFileName), &data->Progress(), sizeof(ProgressBlock));
        case NamedSave::Equipment:
            return fill(current, Narrow(data->GetTable().equipmentFileName), &data->EquipmentRecord(),
                        sizeof(EquipmentBlock));
        case NamedSave::Trophy: {
            // A temporary image is enough, because `fill` copies it into the entry before this
            // case ends.
            std::vector<uint8_t> image(kTrophyImageSize);
            data->Achievements().Store(image.data());
            return fill(current, kTrophyFile, image.data(), image.size());
        }
    }
    return false;
}

SaveSaveHandle RequestOptionsSave(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueOptionsSlotSave(Owner(), data->GetSaveSlot(), kOptionsFile, &data->Options(),
                                done ? done : &OnSaveDataSaveDone, context, tag);
}

SaveLoadHandle RequestOptionsLoad(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueOptionsSlotLoad(Owner(), data->GetSaveSlot(), kOptionsFile, &data->Options(),
                                done ? done : &OnSaveDataLoadDone, context, tag);
}

SaveSaveHandle RequestOptionsSaveToSlot(int32_t slot, const void* block, SaveCompletion done, void* context) {
    // Writes the caller's block and leaves GameDataMgr alone. The slot is used as given, without
    // the negative-means-current rule of MakeSaveSetEntry.
    return QueueOptionsSlotSave(Owner(), slot, kOptionsFile, block, done, context, 0x2000);
}

SaveLoadHandle RequestOptionsLoadFromSlot(int32_t slot, int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    // The destination is the live options block, so applying this result replaces the current
    // options with those of the chosen slot.
    return QueueOptionsSlotLoad(Owner(), slot, kOptionsFile, &data->Options(), done, context, tag);
}

SaveSaveHandle RequestProgressSave(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueProgressSlotSave(Owner(), data->GetSaveSlot(), Narrow(data->GetTable().progressFileName),
                                 &data->Progress(), done ? done : &OnSaveDataSaveDone, context, tag);
}

SaveLoadHandle RequestProgressLoad(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueProgressSlotLoad(Owner(), data->GetSaveSlot(), Narrow(data->GetTable().progressFileName),
                                 &data->Progress(), done ? done : &OnSaveDataLoadDone, context, tag);
}

SaveSaveHandle RequestEquipmentSave(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueEquipmentSlotSave(Owner(), data->GetSaveSlot(), Narrow(data->GetTable().equipmentFileName),
                                  &data->EquipmentRecord(), done ? done : &OnSaveDataSaveDone, context, tag);
}

SaveLoadHandle RequestEquipmentLoad(int32_t tag, SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    return QueueEquipmentSlotLoad(Owner(), data->GetSaveSlot(), Narrow(data->GetTable().equipmentFileName),
                                  &data->EquipmentRecord(), done ? done : &OnSaveDataLoadDone, context, tag);
}

SaveSaveHandle RequestTrophySave(SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    static_assert(AchievementTable::kImageSize == kTrophyImageSize);
    std::vector<uint8_t> image(kTrophyImageSize);
    data->Achievements().Store(image.data());
    // The image dies with this function; the job already has its copy by the time the call
    // returns.
    return QueueTrophySlotSave(Owner(), data->GetSaveSlot(), kTrophyFile, image.data(),
                               done ? done : &OnSaveDataSaveDone, context);
}

SaveLoadHandle RequestTrophyLoad(SaveCompletion done, void* context) {
    GameDataMgr* data = Data();
    if (!data) return {};
    // With no destination ApplySaveDataLoad answers false for this job; the caller takes the 1000
    // bytes from loadResult->data.
    return QueueSaveDataLoad(Owner(), CurrentSlotFolder(*data), kTrophyFile, nullptr, kTrophyImageSize,
                             data->GetSaveSlot(), done, context, 0x100);
}

SaveLoadHandle RequestTrophyLoadFromSlot(int32_t slot, int32_t tag, SaveCompletion done, void* context) {
    return QueueSaveDataLoad(Owner(), SaveSlotFolder(slot), kTrophyFile, nullptr, kTrophyImageSize, slot, done,
                             context, tag);
}

SaveDeleteHandle RequestSaveSlotDelete(int32_t slot, SaveCompletion done, void* context) {
    // The folder stays and its files shrink to 4 zero bytes, which later loads report as
    // kSaveNoFile.
    return QueueSaveDataDelete(Owner(), SaveSlotFolder(slot), done, context);
}

bool RunSaveTest(int32_t number) {
    if (number == 0) {
        // Runs at once on the calling thread and needs no job queue.
        SaveStorageSelfCheck();
        return true;
    }
    // A number that names no test does nothing (11 and 12 open the UI's
    // save dialog, which the console's row does above this layer).
    if (number < 0 || number > 12 || number == 10) return true;
    // Tested ahead of the requests, so that without a queue the answer is false before any of them
    // creates GameDataMgr.
    if (!GenericJobQueue::GetInstance()) return false;
    // True means that a job was queued, not that it succeeded. The loads use the default
    // completion, so they read and check the file but leave the live blocks alone. 11 and 12 end
    // in the default case.
    switch (number) {
    case 1: return static_cast<bool>(RequestSystemDataSave());
    case 2: return static_cast<bool>(RequestSystemDataLoad());
    case 3: return static_cast<bool>(RequestOptionsSave());
    case 4: return static_cast<bool>(RequestOptionsLoad());
    case 5: return static_cast<bool>(RequestProgressSave());
    case 6: return static_cast<bool>(RequestProgressLoad());
    case 7: return static_cast<bool>(RequestEquipmentSave());
    case 8: return static_cast<bool>(RequestEquipmentLoad());
    case 9: return static_cast<bool>(RequestSaveSlotDelete(0, nullptr));
    default: return false;
    }
}
