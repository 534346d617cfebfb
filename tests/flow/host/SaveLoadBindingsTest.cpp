// The load and save screens of the game-flow script: the requests each file
// mask queues (through a recording save link and the host's stand-in
// screen), one screen at a time, the ok flag, the loaded slot files copied
// on the main thread, and the records the UI's own screens would get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlowHostRig.h"
#include "flow/host/FlowSaveLink.h"

namespace {

using flowrig::Logged;

// A request the test finishes by hand.
class HeldRequest : public FlowSaveRequest {
public:
    // The flag is shared with the link that made the request, so one assignment in the test
    // finishes all requests that are still held.
    bool IsDone() override { return *done; }
    int32_t Result() override { return result; }
    // Leaves its slot number as the only byte, so a test can tell whose data arrived: slot 2 gives
    // {2}. The counter tells how often the main thread applied anything.
    void Apply(std::vector<uint8_t>* slotBuffer) override {
        ++*applied;
        if (slotBuffer) *slotBuffer = {static_cast<uint8_t>(slot)};
    }
    // The pointer leads to a member of this request and is good only as long as the request lives.
    const std::vector<uint8_t>* Bytes() override {
        bytes = {static_cast<uint8_t>(slot)};
        return &bytes;
    }
    std::vector<uint8_t> bytes;
    // Empty until the link fills it in; IsDone must not be called before that.
    std::shared_ptr<bool> done;
    std::shared_ptr<int32_t> applied;
    int32_t result = 0;
    int32_t slot = -1;
};

class RecordingSaves : public FlowSaveLink {
public:
    std::unique_ptr<FlowSaveRequest> Request(SaveRequestKind kind, int32_t slot, const void*) override {
        // The slot is added only when one is named: slot 2 gives "RequestOptionsLoadFromSlot 2",
        // slot -1 just the name.
        requests.push_back(std::string(SaveRequestName(kind)) + (slot >= 0 ? " " + std::to_string(slot) : ""));
        auto request = std::make_unique<HeldRequest>();
        request->done = done;
        request->applied = applied;
        request->slot = slot;
        auto found = results.find(kind);
        // A kind without an entry in results succeeds with 0, so a test lists only the failures it
        // wants.
        request->result = found == results.end() ? 0 : found->second;
        return request;
    }
    // A save's set is one request: "set:" and the names of its saves.
    std::unique_ptr<FlowSaveRequest> RequestSet(const std::vector<SaveRequestStep>& saves, int32_t,
                                                const void*) override {
        std::string names = "set:";
        auto request = std::make_unique<HeldRequest>();
        request->done = done;
        request->applied = applied;
        for (const SaveRequestStep& step : saves) {
            names += std::string(" ") + SaveRequestName(step.kind);
            auto found = results.find(step.kind);
            // The first result that is not 0, in the order of the saves, becomes the result of the
            // whole set; later ones do not replace it.
            if (found != results.end() && request->result == 0) request->result = found->second;
        }
        requests.push_back(names);
        return request;
    }
    std::vector<std::string> requests;
    std::map<SaveRequestKind, int32_t> results;
    // Starts as true, so requests are finished when first asked unless a test holds them back.
    std::shared_ptr<bool> done = std::make_shared<bool>(true);
    std::shared_ptr<int32_t> applied = std::make_shared<int32_t>(0);
};

class SaveLoadBindingsTest : public flowrig::FlowHostTest {
protected:
    void SetUp() override {
        flowrig::FlowHostTest::SetUp();
        SetFlowSaveLink(&m_saves);
    }
    // The link is taken out while m_saves still exists, so the host never holds a pointer to a
    // dead member.
    void TearDown() override {
        SetFlowSaveLink(nullptr);
        flowrig::FlowHostTest::TearDown();
    }
    RecordingSaves m_saves;
};

// Each call is logged as a handle, then waited for and its ok flag logged. The requests are
// compared as a list, so their order counts as well as their names.
TEST_F(SaveLoadBindingsTest, EachScreenQueuesTheRequestsOfItsMask) {
    struct Case {
        const char* call;
        std::vector<std::string> requests;
    };
    const Case kCases[] = {
        {"TitleLoadSaveData()",
         {"RequestSystemDataLoad", "RequestOptionsLoadFromSlot 0", "RequestOptionsLoadFromSlot 1",
          "RequestOptionsLoadFromSlot 2", "RequestOptionsLoadFromSlot 3", "RequestTrophyLoadFromSlot 0",
          "RequestTrophyLoadFromSlot 1", "RequestTrophyLoadFromSlot 2", "RequestTrophyLoadFromSlot 3"}},
        {"ModeSelectLoadSaveData()", {"RequestProgressLoad", "RequestEquipmentLoad"}},
        {"Save(true, \"Sortie\")",
         {"set: RequestSystemDataSave RequestSystemSettingsSave RequestOptionsSave RequestProgressSave "
          "RequestEquipmentSave RequestTrophySave"}},
        // Without a slot list the player goes on in the current slot.
        {"CreateSlotSelectUi(0)", {"RequestOptionsLoad", "RequestTrophyLoad"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        m_saves.requests.clear();
        Logged().clear();
        ASSERT_TRUE(RunMain(std::string("log(") + c.call + "); WaitSaveLoad(); log(IsCompleteSaveLoad() ? 1 : 0);"));
        Steps(2);
        EXPECT_EQ(m_saves.requests, c.requests);
        ASSERT_EQ(Logged().size(), 2u);
        // A handle in the range for UI objects shows that the call opened a screen.
        EXPECT_GE(Logged()[0], MainScript::kFirstUiHandle);
        EXPECT_EQ(Logged()[1], 1);
    }
}

TEST_F(SaveLoadBindingsTest, ASaveWaitsForTheOpenLoadScreen) {
    *m_saves.done = false;
    // The script has no WaitSaveLoad between the two calls, so the save itself must hold the
    // script back.
    ASSERT_TRUE(RunMain("TitleLoadSaveData(); Save(false, \"\"); log(1);"));
    Steps(3);
    // Nine requests belong to the title load: the system data, four option files and four trophy
    // files. A tenth would mean that the save had started early.
    EXPECT_EQ(m_saves.requests.size(), 9u) << "the save waits";
    EXPECT_TRUE(Logged().empty());
    *m_saves.done = true;
    Steps(2);
    EXPECT_EQ(m_saves.requests.size(), 10u) << "the save's files as one set";
    EXPECT_EQ(Logged(), std::vector<int32_t>{1});
}

// The results -4 and -3, no file and no folder, keep the flag at 1, while -1 and -8 clear it. The
// last case follows two failures, so it also shows that a new screen does not inherit the old
// flag.
TEST_F(SaveLoadBindingsTest, TheOkFlagFollowsTheJobs) {
    struct Case {
        const char* name;
        const char* call;
        SaveRequestKind kind;
        int32_t result;
        int32_t ok;
    };
    const Case kCases[] = {
        {"a load finding no file", "ModeSelectLoadSaveData()", SaveRequestKind::kProgressLoad, -4, 1},
        {"a load finding no folder", "ModeSelectLoadSaveData()", SaveRequestKind::kProgressLoad, -3, 1},
        {"a damaged load", "ModeSelectLoadSaveData()", SaveRequestKind::kEquipmentLoad, -1, 0},
        {"a save without space", "Save(false, \"\")", SaveRequestKind::kTrophySave, -8, 0},
        {"a save", "Save(false, \"\")", SaveRequestKind::kTrophySave, 0, 1},
    };
    ASSERT_TRUE(RunMain("log(IsCompleteSaveLoad() ? 1 : 0);"));
    Steps(1);
    EXPECT_EQ(Logged(), std::vector<int32_t>{1}) << "true before any load or save";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole map, so a failure set for one case cannot reach the next.
        m_saves.results = {{c.kind, c.result}};
        Logged().clear();
        ASSERT_TRUE(RunMain(std::string(c.call) + "; WaitSaveLoad(); log(IsCompleteSaveLoad() ? 1 : 0);"));
        Steps(2);
        EXPECT_EQ(Logged(), std::vector<int32_t>{c.ok});
    }
}

TEST_F(SaveLoadBindingsTest, SlotFilesAreCopiedOnTheMainThreadOnceDone) {
    *m_saves.done = false;
    ASSERT_TRUE(RunMain("TitleLoadSaveData(); WaitSaveLoad(); log(1);"));
    // Two steps with the jobs unfinished must apply nothing; the request flag alone releases the
    // data.
    Steps(2);
    EXPECT_EQ(*m_saves.applied, 0);
    *m_saves.done = true;
    Steps(1);
    // The system data; the eight slot files go to the slot holder only.
    EXPECT_EQ(*m_saves.applied, 1);
    // The entries follow the order of the requests, options for slots 0 to 3 and then trophies for
    // slots 0 to 3. Entry 2 is the options of slot 2 and holds {2}; entry 7 is the trophy of slot
    // 3 and holds {3}.
    ASSERT_NE(m_host->slotBuffers, nullptr);
    ASSERT_NE(m_host->slotBuffers->entries[2], nullptr);
    ASSERT_NE(m_host->slotBuffers->entries[7], nullptr);
    EXPECT_EQ(m_host->slotBuffers->entries[2]->bytes, std::vector<uint8_t>{2});
    EXPECT_EQ(m_host->slotBuffers->entries[7]->bytes, std::vector<uint8_t>{3});
}

// The records the UI's own screens get.
class RecordingSaveScreens : public xgs::ui::ScreenService {
public:
    // Records what it was asked for and makes no screen, so the script's waits must pass with none
    // open.
    tpk::ut::SmartPtr<ScriptUiObject> CreateLoadScreen(const xgs::ui::LoadScreenRecord& record) override {
        loads.push_back(record);
        return {};
    }
    tpk::ut::SmartPtr<ScriptUiObject> CreateSlotSelect(const xgs::ui::SlotSelectRecord& record) override {
        slotSelects.push_back(record);
        return {};
    }
    std::vector<xgs::ui::LoadScreenRecord> loads;
    std::vector<xgs::ui::SlotSelectRecord> slotSelects;
};

TEST_F(SaveLoadBindingsTest, TheTitleLoadKeepsItsBuffersAndTheSlotSelectItsModeFlag) {
    RecordingSaveScreens screens;
    xgs::ui::SetScreenService(&screens);
    ASSERT_TRUE(RunMain("TitleLoadSaveData(); WaitSaveLoad(); TitleLoadSaveData(); WaitSaveLoad();"
                        "ModeSelectLoadSaveData(); WaitSaveLoad();"
                        "CreateSlotSelectUi(0); CreateSlotSelectUi(1); CreateSlotSelectUi(2);"));
    Steps(4);
    // The service is a local object, so it is taken out before the checks below, which may leave
    // the test early.
    xgs::ui::SetScreenService(nullptr);
    ASSERT_EQ(screens.loads.size(), 3u);
    EXPECT_EQ(screens.loads[0].mode, 0);
    // 7741 is 4096 + 2048 + 1024 + 512 + 32 + 16 + 8 + 4 + 1: nine bits, as many as the title load
    // has requests.
    EXPECT_EQ(screens.loads[0].fileMask, 7741);
    EXPECT_EQ(screens.loads[0].slot, -1);
    ASSERT_NE(screens.loads[0].buffers, nullptr);
    // The second title load must reuse the buffers of the first, while its ok flag is new, so an
    // older screen cannot change the result of a later one.
    EXPECT_EQ(screens.loads[1].buffers, screens.loads[0].buffers);
    EXPECT_NE(screens.loads[1].ok, screens.loads[0].ok) << "a new flag per screen";
    EXPECT_EQ(screens.loads[2].mode, 1);
    // 192 is 128 + 64, two bits for two requests. This load fills live data, so it gets no slot
    // buffers.
    EXPECT_EQ(screens.loads[2].fileMask, 192);
    EXPECT_EQ(screens.loads[2].buffers, nullptr);
    ASSERT_EQ(screens.slotSelects.size(), 3u);
    // Only the argument 1 sets the flag. That 2 leaves it clear rules out a plain test for
    // nonzero.
    EXPECT_FALSE(screens.slotSelects[0].modeFlag);
    EXPECT_TRUE(screens.slotSelects[1].modeFlag);
    EXPECT_FALSE(screens.slotSelects[2].modeFlag);
    // The slot select shows what the title load has read, so both must share one set of buffers.
    EXPECT_EQ(screens.slotSelects[0].buffers, screens.loads[0].buffers);
}

}  // namespace
