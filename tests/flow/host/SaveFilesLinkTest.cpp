// The game flow's load and save screens over the real save files: the save
// screen writes the slot's files, a fresh game data manager's load screen
// reads them back on the main thread, a slot load fills only the slot
// buffer, a damaged file reaches the screen as its error code and a first
// start (no folder, no file) is no failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "FlowHostRig.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/SaveFilesLink.h"
#include "flow/save/GenericJobQueue.h"
#include "flow/save/SaveDataStorage.h"
#include "platform/os/Os.h"
#include "platform/store/Store.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "tools/sampledata/AchievementData.h"

namespace {

using flowrig::Logged;

// Copies the record's raw bytes, so a snapshot keeps its values when the live record changes or
// its manager is destroyed. Two equal snapshots agree in every byte, padding included.
std::vector<uint8_t> Bytes(const void* block, size_t size) {
    const auto* begin = static_cast<const uint8_t*>(block);
    return {begin, begin + size};
}

// A missing or unreadable file gives an empty string, not an error, so a size check on it fails
// with 0 while the other files are still checked.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveFilesLinkTest : public flowrig::FlowHostTest {
protected:
    // The link goes in last, once the store, the job queue and the game data exist. A failed
    // assert here ends the setup and the test body is not run.
    void SetUp() override {
        flowrig::FlowHostTest::SetUp();
        // Ends a store session that may be open, so the Startup below runs with this test's user.
        pal::store::Shutdown();
        pal::store::Settings settings;
        settings.userId = "777";
        settings.userName = "tester";
        ASSERT_TRUE(pal::store::Startup(settings));
        ASSERT_NE(GenericJobQueue::CreateInstance(), nullptr);
        ASSERT_NE(FreshGameData(), nullptr);
        SetFlowSaveLink(&m_link);
    }
    // The link is taken out before the objects behind it go. The queue ends before the game data
    // manager because its shutdown still runs pending save jobs.
    void TearDown() override {
        SetFlowSaveLink(nullptr);
        flowrig::FlowHostTest::TearDown();
        GenericJobQueue::DestroyInstance();
        GameDataMgr::DestroyInstance();
        pal::store::Shutdown();
    }
    // Replaces the game data singleton but leaves the save folder alone, so values a later load
    // brings back can only come from the files. Pointers and references into the old manager are
    // dead after this call. Callers assert the result, since it may be null.
    GameDataMgr* FreshGameData() {
        GameDataMgr::DestroyInstance();
        m_data = samplegamedata::Create([this](const std::string& path, const std::vector<uint8_t>& data) {
            ASSERT_TRUE(m_folder.dir.Write(path, data));
        });
        return m_data;
    }
    // The parts are joined without a separator, so GetUserSaveFolder must end in a slash. The
    // tests write and read slot 0 through this path.
    std::string SlotFolder() const { return GetUserSaveFolder() + "saveslot00/"; }
    // The file name belongs to the current manager's table and is UTF-16, so m_data must be set
    // before this is called.
    std::string ProgressPath() const {
        return SlotFolder() + tpk::text::Utf16ToUtf8(m_data->GetTable().progressFileName);
    }
    // Runs a screen call, waits for it and gives IsCompleteSaveLoad; the
    // jobs run on worker 8, so the steps go on until the script has logged.
    int32_t RunScreen(const std::string& call) {
        // An entry left by an earlier call would end the loop below at once and be returned as
        // this call's flag.
        Logged().clear();
        // The flag is logged after WaitSaveLoad, so the first log entry means that the screen has
        // finished.
        EXPECT_TRUE(RunMain(call + "; WaitSaveLoad(); log(IsCompleteSaveLoad() ? 1 : 0);"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Each round steps the host, so finished jobs can be taken over on the main thread, then
        // sleeps 1 ms to give the worker time. After 20 seconds the loop gives up.
        while (Logged().empty() && std::chrono::steady_clock::now() < until) {
            Steps(1);
            pal::os::SleepMs(1);
        }
        // -1 marks a script that never logged, apart from the script's own 0 and 1.
        return Logged().empty() ? -1 : Logged()[0];
    }
    // Polls without stepping the host, so the request finishes while the main thread applies
    // nothing. The assert leaves only this function, so after a timeout the caller goes on.
    static void Wait(FlowSaveRequest& request) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!request.IsDone() && std::chrono::steady_clock::now() < until) pal::os::SleepMs(1);
        ASSERT_TRUE(request.IsDone());
    }

    // Must stay above m_rootSetting: members are built in the order they are declared, and that
    // one takes its path from here.
    testsupport::TempDir m_root;
    testsupport::ScopedEnv m_rootSetting{"VEXARA_USER_ROOT", m_root.Path().c_str()};
    SaveFilesLink m_link;
    // Points to the singleton and does not own it; FreshGameData replaces it.
    GameDataMgr* m_data = nullptr;
};

TEST_F(SaveFilesLinkTest, TheSaveScreenWritesWhatAFreshLoadScreenReadsBack) {
    // With an empty name ProgressPath would be the folder itself and the file checks would mean
    // nothing.
    ASSERT_FALSE(m_data->GetTable().progressFileName.empty());
    m_data->Progress().lastMission = 2;
    m_data->Progress().clears[0][1] = 5;
    // Changing the last byte shows that the block is written and read to its end. An XOR with a
    // nonzero value always changes the byte, whatever it held.
    reinterpret_cast<uint8_t*>(&m_data->EquipmentRecord())[sizeof(EquipmentBlock) - 1] ^= 0x5A;
    // The expected bytes are taken before the save, because FreshGameData destroys these records
    // further down.
    const std::vector<uint8_t> progress = Bytes(&m_data->Progress(), sizeof(ProgressBlock));
    const std::vector<uint8_t> equipment = Bytes(&m_data->EquipmentRecord(), sizeof(EquipmentBlock));
    // Store gets only a pointer, so the buffer must already have the full image size.
    std::vector<uint8_t> trophy(AchievementTable::kImageSize);
    m_data->Achievements().Store(trophy.data());

    EXPECT_EQ(RunScreen("Save(false, \"\")"), 1);
    struct File {
        std::string path;
        size_t size;
    };
    // Four files are 24 bytes longer than the data they hold, so the trophy file with its 1000
    // bytes comes to 1024. SYSTEM.CFG is 36 bytes in all.
    const File kFiles[] = {
        {ProgressPath(), 24 + sizeof(ProgressBlock)},
        {SlotFolder() + tpk::text::Utf16ToUtf8(m_data->GetTable().equipmentFileName), 24 + sizeof(EquipmentBlock)},
        {SlotFolder() + "COMMON.CFG", 24 + sizeof(OptionsBlock)},
        {SlotFolder() + "TROPHY.DAT", 24 + 1000},
        {GetUserSaveFolder() + "SYSTEM/SYSTEM.CFG", 36},
    };
    for (const File& file : kFiles) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(ReadFile(file.path).size(), file.size);
    }

    ASSERT_NE(FreshGameData(), nullptr);
    // The new manager must differ from the saved state, or a load that did nothing would pass the
    // comparison below.
    ASSERT_NE(Bytes(&m_data->Progress(), sizeof(ProgressBlock)), progress);
    EXPECT_EQ(RunScreen("ModeSelectLoadSaveData()"), 1);
    EXPECT_EQ(Bytes(&m_data->Progress(), sizeof(ProgressBlock)), progress);
    EXPECT_EQ(Bytes(&m_data->EquipmentRecord(), sizeof(EquipmentBlock)), equipment);

    // A slot load fills the slot buffer only; the trophy image is the table's.
    const std::vector<uint8_t> options = Bytes(&m_data->Options(), sizeof(OptionsBlock));
    struct SlotCase {
        const char* name;
        SaveRequestKind kind;
        std::vector<uint8_t> expected;
    };
    std::vector<uint8_t> savedOptions = options;
    const SlotCase kSlots[] = {
        {"options", SaveRequestKind::kOptionsLoadFromSlot, savedOptions},
        {"trophy", SaveRequestKind::kTrophyLoadFromSlot, trophy},
    };
    // The live options now differ from the file, so a slot load that wrote into the live record
    // would show up in the last check of the loop.
    reinterpret_cast<uint8_t*>(&m_data->Options())[0] ^= 0xFF;
    const std::vector<uint8_t> liveOptions = Bytes(&m_data->Options(), sizeof(OptionsBlock));
    for (const SlotCase& c : kSlots) {
        SCOPED_TRACE(c.name);
        // Slot 0 is named here, where the loads into the live data pass -1. The caller owns the
        // request.
        std::unique_ptr<FlowSaveRequest> request = m_link.Request(c.kind, 0, nullptr);
        ASSERT_NE(request, nullptr);
        Wait(*request);
        ASSERT_EQ(request->Result(), 0);
        std::vector<uint8_t> buffer;
        // The buffer starts empty, so its content comes from Apply alone.
        request->Apply(&buffer);
        EXPECT_EQ(buffer, c.expected);
        EXPECT_EQ(Bytes(&m_data->Options(), sizeof(OptionsBlock)), liveOptions) << "the live options stay";
    }
}

// Each case prepares the folder, then loads twice: once through the link for the exact code, once
// through the screen, which reduces that code to its ok flag.
TEST_F(SaveFilesLinkTest, AFirstStartIsNoFailureAndADamagedFileGivesItsCode) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& progressPath);
        int32_t code;
        int32_t ok;
    };
    // The first two codes are not 0 and still give ok 1, since a player without a save is normal.
    // The size and checksum errors give ok 0.
    const Case kCases[] = {
        {"no save folder", [](const std::string&) {}, kSaveNoFolder, 1},
        {"no file", [](const std::string&) { ASSERT_EQ(MakeSaveDirectory("saveslot00"), 0); }, kSaveNoFile, 1},
        {"five bytes",
         [](const std::string& path) {
             ASSERT_EQ(MakeSaveDirectory("saveslot00"), 0);
             std::ofstream(path, std::ios::binary) << "12345";
         },
         kSaveSizeMismatch, 0},
        {"one changed payload byte",
         [](const std::string& path) {
             // The file keeps its length, so the size check passes and the changed content is what
             // must be noticed. The last byte is past the first 24, which the assert makes sure
             // of.
             std::string bytes = ReadFile(path);
             ASSERT_GT(bytes.size(), 24u);
             bytes.back() = static_cast<char>(bytes.back() ^ 1);
             std::ofstream(path, std::ios::binary) << bytes;
         },
         kSaveChecksum, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the slot folder, which is already all the first case needs.
        // Removing a folder that does not exist is no error.
        std::filesystem::remove_all(SlotFolder());
        // Only this case damages a file that was complete, so only it has to save first.
        if (c.code == kSaveChecksum) {
            ASSERT_EQ(RunScreen("Save(false, \"\")"), 1);
        }
        c.damage(ProgressPath());
        // A value set just before the load makes a reset of the record visible. The snapshot has
        // to follow it.
        m_data->Progress().lastMission = 9;
        const std::vector<uint8_t> before = Bytes(&m_data->Progress(), sizeof(ProgressBlock));

        std::unique_ptr<FlowSaveRequest> request = m_link.Request(SaveRequestKind::kProgressLoad, -1, nullptr);
        ASSERT_NE(request, nullptr);
        Wait(*request);
        EXPECT_EQ(request->Result(), c.code);
        EXPECT_EQ(RunScreen("ModeSelectLoadSaveData()"), c.ok);
        // Holds for all four cases: a missing file must not clear the record any more than a
        // damaged one.
        EXPECT_EQ(Bytes(&m_data->Progress(), sizeof(ProgressBlock)), before) << "a failed load keeps the game data";
    }
}

// The mode-select load puts the player where the progress file says, within
// the sample mode's missions and the five difficulties.
TEST_F(SaveFilesLinkTest, AProgressLoadSetsTheCurrentMissionAndDifficultyWithinTheMode) {
    ASSERT_NE(FreshGameData(), nullptr);
    struct Case {
        const char* name;
        int32_t savedMission, savedDifficulty;
        int32_t mission, difficulty;
        const char* trace;
    };
    // The limits in the cases come from this count: with 5 missions, 4 is the last valid index and
    // 5 is refused.
    const int32_t missions = m_data->GetMissionCount();
    ASSERT_GE(missions, 5) << "the sample mode's missions";
    // With 5 missions the text reads "saved mission 5 is outside the mode's 5 missions : mission
    // 0". The string must outlive kCases, which keeps a pointer into it.
    const std::string past = "GameDataMgr::ApplyProgressPosition( saved mission " + std::to_string(missions) +
                             " is outside the mode's " + std::to_string(missions) + " missions : mission 0 )";
    // Mission and difficulty are judged apart: a refused mission becomes 0 while difficulty 4
    // stays, and a refused difficulty 5 becomes 0 while mission 1 stays. A null trace means that
    // no correction may be reported.
    const Case kCases[] = {
        {"the last mission on Hardest", missions - 1, 3, missions - 1, 3, nullptr},
        {"a mission past the mode's", missions, 4, 0, 4, past.c_str()},
        {"a negative mission", -1, 0, 0, 0, "saved mission -1 is outside"},
        {"a difficulty past Inferno", 1, 5, 1, 0,
         "GameDataMgr::ApplyProgressPosition( saved difficulty 5 is outside 0 to 4 : difficulty 0 )"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(FreshGameData(), nullptr);
        m_data->Progress().lastMission = c.savedMission;
        m_data->Progress().lastDifficulty = c.savedDifficulty;
        EXPECT_EQ(RunScreen("Save(false, \"\")"), 1);
        // A second new manager, so the position checked below must come from the file and not from
        // the values set for the save.
        ASSERT_NE(FreshGameData(), nullptr);
        // Begins after the save and the new manager, so the text looked for comes from the load.
        testsupport::TraceCapture trace;
        EXPECT_EQ(RunScreen("ModeSelectLoadSaveData()"), 1);
        EXPECT_EQ(m_data->GetMissionIndex(), c.mission);
        EXPECT_EQ(m_data->GetDifficulty(), c.difficulty);
        // The record itself is corrected too, not just the current position, so the next save
        // writes the valid value.
        EXPECT_EQ(m_data->Progress().lastMission, c.mission) << "a refused value is not saved again";
        EXPECT_EQ(m_data->Progress().lastDifficulty, c.difficulty);
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        } else {
            EXPECT_FALSE(trace.Contains("ApplyProgressPosition"));
        }
    }
}

TEST_F(SaveFilesLinkTest, ALoadedVolumeOutsideZeroToOneTakesItsDefault) {
    // The values go to bgm, se and voice in that order: one above the range, one not a number, one
    // valid. NaN fails every ordered comparison, so a check for "below 0 or above 1" alone would
    // let it through.
    m_data->Volumes() = VolumeRecord{1.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
    EXPECT_EQ(RunScreen("Save(false, \"\")"), 1);
    ASSERT_NE(FreshGameData(), nullptr);
    testsupport::TraceCapture trace;
    // The title load is needed here: the mode-select load asks for the progress and equipment
    // files only.
    EXPECT_EQ(RunScreen("TitleLoadSaveData()"), 1);
    // Each volume is mended by itself: 1.5 becomes the default of 0.5 that the trace names, while
    // the valid 0.25 stays.
    EXPECT_EQ(m_data->Volumes().bgm, VolumeRecord().bgm);
    EXPECT_EQ(m_data->Volumes().se, VolumeRecord().se);
    EXPECT_EQ(m_data->Volumes().voice, 0.25f) << "a volume within the range is kept";
    EXPECT_TRUE(trace.Contains("GameDataMgr::MendVolumes( saved volume 1.500000 is outside 0 to 1 : 0.500000 )"));
}

TEST_F(SaveFilesLinkTest, TheTrophyFileRestoresTheAchievementCounters) {
    // The table file must be in the folder before Load reads it.
    ASSERT_TRUE(m_folder.dir.Write("ETC/ACHIEVEMENT.TPO", sampledata::AchievementTableFile()));
    AchievementTable& table = m_data->Achievements();
    ASSERT_TRUE(table.Load());
    ASSERT_FALSE(table.Variables().empty()) << "the sample table has counters";
    AchievementVariableEntry* counter = table.FindVariable(table.Variables().begin()->first.c_str());
    ASSERT_NE(counter, nullptr);
    // The counter goes 12345, then 1 once the save is requested. The file holds 12345, the
    // finished load still leaves 1, and Apply brings back 12345.
    counter->SetBits(12345);
    std::unique_ptr<FlowSaveRequest> save = m_link.Request(SaveRequestKind::kTrophySave, -1, nullptr);
    ASSERT_NE(save, nullptr);
    counter->SetBits(1);  // after the request: the file keeps the value of its time
    Wait(*save);
    ASSERT_EQ(save->Result(), 0);

    std::unique_ptr<FlowSaveRequest> load = m_link.Request(SaveRequestKind::kTrophyLoad, -1, nullptr);
    ASSERT_NE(load, nullptr);
    Wait(*load);
    ASSERT_EQ(load->Result(), 0);
    EXPECT_EQ(counter->Bits(), 1u) << "nothing changes before Apply";
    // Without a buffer Apply writes to the live achievement table; the slot loads pass a vector
    // and leave the live data alone.
    load->Apply(nullptr);
    EXPECT_EQ(counter->Bits(), 12345u);
}

// Three reasons for null: slot 4 is past the slots 0 to 3, a save to a slot comes without its
// data, and there is no queue to take the job.
TEST_F(SaveFilesLinkTest, RequestsThatCannotBeQueuedAnswerNull) {
    EXPECT_EQ(m_link.Request(SaveRequestKind::kOptionsLoadFromSlot, 4, nullptr), nullptr);
    EXPECT_EQ(m_link.Request(SaveRequestKind::kOptionsSaveToSlot, 0, nullptr), nullptr);
    // TearDown calls DestroyInstance again, so it has to accept a queue that is already gone.
    GenericJobQueue::DestroyInstance();
    EXPECT_EQ(m_link.Request(SaveRequestKind::kProgressSave, -1, nullptr), nullptr);
}

}  // namespace
