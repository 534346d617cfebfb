#pragma once
// The save-data jobs: they move the persistent blocks of GameDataMgr between
// memory and the save files. A request runs on the main thread, reads the
// store user id (and, for the named requests, the current slot, file names
// and blocks of GameDataMgr), queues its job on the job queue with mask 0x0100
// (worker 8: every save-data job runs there, one at a time, in request order)
// and returns a strong handle. The caller polls the job's doneEvent once a
// frame, or waits on it, and then reads `result` (2 until the job has run,
// then a SaveDataResult code) and, for a load, `loadResult`. A save copies
// its payload at request time; a load never writes its destination itself:
// the completion function (on worker 8, before doneEvent is set) does, e.g.
// with ApplySaveDataLoad.
//
// Request tags the screens use: 1 system data, 2 options, 0x40 progress,
// 0x80 equipment, 0x100 trophy, 0x2000 options into a chosen slot.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "flow/save/GenericJobQueue.h"
#include "flow/save/SaveDataStorage.h"

// What a load found, shared by the job and whoever keeps a handle to it.
struct SaveDataLoadResult {
    std::vector<uint8_t> data;  // the payload without its header; empty after a failure
    SaveFileTime fileTime = 0;  // meaningful only when resultCode is 0
    int32_t resultCode = 2;
};

class JobSaveData : public JobBase {
public:
    static constexpr int32_t kSave = 0;
    static constexpr int32_t kLoad = 1;
    static constexpr int32_t kDelete = 2;
    static constexpr int32_t kPending = 2;

    int32_t kind = 0;
    int32_t requestTag = 0;
    int32_t result = kPending;
    void* context = nullptr;
    uint64_t ownerId = 0;
    std::string folderName;  // code page 932
    std::string fileName;
};

class JobSaveDataLoad : public JobSaveData {
public:
    JobSaveDataLoad() { kind = kLoad; }
    int32_t Run(const int32_t* workerIndex) override;

    void* destination = nullptr;
    uint64_t expectedSize = 0;
    int32_t slot = 0;
    tpk::ut::SmartPtr<SaveDataLoadResult> loadResult;
};

class JobSaveDataSave : public JobSaveData {
public:
    JobSaveDataSave() { kind = kSave; }
    int32_t Run(const int32_t* workerIndex) override;
    // Copies the bytes now; later changes of the source do not reach the file.
    void SetPayload(const void* bytes, uint64_t size);

    const uint8_t* payload = nullptr;  // always into payloadCopy
    uint64_t payloadSize = 0;
    int32_t slot = -1;
    std::vector<uint8_t> payloadCopy;
};

// One file of a save set: where it goes and its payload, copied when the
// set is requested.
struct SaveSetEntry {
    std::string folder;  // code page 932
    std::string file;
    std::vector<uint8_t> payload;
};

// Saves several files as one set (SaveDataStorage's WriteSaveFiles): every
// folder is made, each file gets its header, and either every file is
// replaced or none is. result: 0, or the first failure's code. kind is
// kSave, fileName names the first file.
class JobSaveDataSaveSet : public JobSaveData {
public:
    JobSaveDataSaveSet() { kind = kSave; }
    int32_t Run(const int32_t* workerIndex) override;

    std::vector<SaveSetEntry> entries;
};

// Empties a folder (every file 4 zero bytes); result 0 either way.
class JobSaveDataDeleteDirectory : public JobSaveData {
public:
    JobSaveDataDeleteDirectory() { kind = kDelete; }
    int32_t Run(const int32_t* workerIndex) override;
};

using SaveLoadHandle = tpk::ut::SmartPtr<JobSaveDataLoad>;
using SaveSaveHandle = tpk::ut::SmartPtr<JobSaveDataSave>;
using SaveDeleteHandle = tpk::ut::SmartPtr<JobSaveDataDeleteDirectory>;
using SaveSetHandle = tpk::ut::SmartPtr<JobSaveDataSaveSet>;
using SaveCompletion = JobBase::CompletionFunction;

// Default completions: the load's does nothing; the save's (of a file or a
// set) traces a full disk.
void OnSaveDataLoadDone(JobBase* job);
void OnSaveDataSaveDone(JobBase* job);
// The load screens' copy rule: the payload into `destination` when the result
// is not negative, there is a destination and the size is the expected one.
bool ApplySaveDataLoad(const JobSaveDataLoad& job);

// Queue helpers the named requests are built on; a null completion is used
// as given (no default). Folder "saveslot%02d" of the slot.
SaveLoadHandle QueueSaveDataLoad(uint64_t ownerId, const std::string& folder, const std::string& file, void* destination,
                                 uint64_t size, int32_t slot, SaveCompletion done, void* context, int32_t tag);
SaveSaveHandle QueueSaveDataSave(uint64_t ownerId, const std::string& folder, const std::string& file,
                                 const void* payload, uint64_t size, int32_t slot, SaveCompletion done, void* context,
                                 int32_t tag);
SaveDeleteHandle QueueSaveDataDelete(uint64_t ownerId, const std::string& folder, SaveCompletion done, void* context);
// At most kMaxSaveSetFiles entries (more: an empty handle after a trace).
SaveSetHandle QueueSaveDataSaveSet(uint64_t ownerId, std::vector<SaveSetEntry> entries, SaveCompletion done,
                                   void* context, int32_t tag);
std::string SaveSlotFolder(int32_t slot);

SaveSaveHandle QueueOptionsSlotSave(uint64_t ownerId, int32_t slot, const std::string& file, const void* block,
                                    SaveCompletion done, void* context, int32_t tag);
SaveLoadHandle QueueOptionsSlotLoad(uint64_t ownerId, int32_t slot, const std::string& file, void* block,
                                    SaveCompletion done, void* context, int32_t tag);
SaveSaveHandle QueueProgressSlotSave(uint64_t ownerId, int32_t slot, const std::string& file, const void* block,
                                     SaveCompletion done, void* context, int32_t tag);
SaveLoadHandle QueueProgressSlotLoad(uint64_t ownerId, int32_t slot, const std::string& file, void* block,
                                     SaveCompletion done, void* context, int32_t tag);
SaveSaveHandle QueueEquipmentSlotSave(uint64_t ownerId, int32_t slot, const std::string& file, const void* block,
                                      SaveCompletion done, void* context, int32_t tag);
SaveLoadHandle QueueEquipmentSlotLoad(uint64_t ownerId, int32_t slot, const std::string& file, void* block,
                                      SaveCompletion done, void* context, int32_t tag);
// The tag is always 0x100.
SaveSaveHandle QueueTrophySlotSave(uint64_t ownerId, int32_t slot, const std::string& file, const void* block,
                                   SaveCompletion done, void* context);

// The named requests (main thread). They read GameDataMgr, creating it when
// there is none. A null completion takes the default where the request has
// one. Without a job queue they return an empty handle after a trace.
SaveSaveHandle RequestSystemDataSave(int32_t tag = 1, SaveCompletion done = nullptr, void* context = nullptr);
SaveLoadHandle RequestSystemDataLoad(int32_t tag = 1, SaveCompletion done = nullptr, void* context = nullptr);
SaveDeleteHandle RequestSystemDataDelete(SaveCompletion done, void* context = nullptr);
// The live display and language values into the settings record first.
SaveSaveHandle RequestSystemSettingsSave(SaveCompletion done, void* context = nullptr);
SaveSaveHandle RequestOptionsSave(int32_t tag = 2, SaveCompletion done = nullptr, void* context = nullptr);
SaveLoadHandle RequestOptionsLoad(int32_t tag = 2, SaveCompletion done = nullptr, void* context = nullptr);
SaveSaveHandle RequestOptionsSaveToSlot(int32_t slot, const void* block, SaveCompletion done, void* context = nullptr);
SaveLoadHandle RequestOptionsLoadFromSlot(int32_t slot, int32_t tag, SaveCompletion done, void* context = nullptr);
SaveSaveHandle RequestProgressSave(int32_t tag = 0x40, SaveCompletion done = nullptr, void* context = nullptr);
SaveLoadHandle RequestProgressLoad(int32_t tag = 0x40, SaveCompletion done = nullptr, void* context = nullptr);
SaveSaveHandle RequestEquipmentSave(int32_t tag = 0x80, SaveCompletion done = nullptr, void* context = nullptr);
SaveLoadHandle RequestEquipmentLoad(int32_t tag = 0x80, SaveCompletion done = nullptr, void* context = nullptr);
// The achievement table's save image into the current slot's "TROPHY.DAT".
SaveSaveHandle RequestTrophySave(SaveCompletion done = nullptr, void* context = nullptr);
SaveLoadHandle RequestTrophyLoad(SaveCompletion done, void* context = nullptr);
SaveLoadHandle RequestTrophyLoadFromSlot(int32_t slot, int32_t tag, SaveCompletion done, void* context = nullptr);
SaveDeleteHandle RequestSaveSlotDelete(int32_t slot, SaveCompletion done, void* context = nullptr);

// The files the save requests write, as entries of a set: what
// MakeSaveSetEntry puts in the entry is what the named request would save
// now (the system settings refreshed first). OptionsToSlot takes the block
// and the slot (-1: the current one); the others read GameDataMgr, creating
// it when there is none. False (after a trace) when the game data names no
// file for it. Main thread.
enum class NamedSave { SystemData, SystemSettings, Options, OptionsToSlot, Progress, Equipment, Trophy };
bool MakeSaveSetEntry(NamedSave which, int32_t slot, const void* block, SaveSetEntry* entry);

// The console's "save_test": 0 the storage self-check, 1 to 8 system data,
// options, progress and equipment save then load, 9 deletes slot 0; a
// number that names no test (below 0, 10, above 12) does nothing and is
// true. False for 11 and 12 and, for 1 to 9, without a job queue. Main thread.
bool RunSaveTest(int32_t number);
