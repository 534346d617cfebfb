// The load and save screens, the slot list and the result screen over a
// save link whose requests answer with codes the test chooses: the load
// screen's failure table (messages, the fresh system save, one report per
// screen), the save screen's retries, the slot rows built from summaries,
// the nickname's bound and a deletion that fails. No device: models and
// windows are absent (traced) and presses end at the next update.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowSaveLink.h"
#include "flow/save/SaveDataStorage.h"
#include "flow/store/StoreSystemService.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GameDataLink.h"
#include "script/mission/MissionNatives.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/framework/dialogs/DialogRig.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiSlotSelect_Main.h"

namespace save_load_screens_test {

// A request answered with its code once the test lets it finish.
class FakeRequest final : public FlowSaveRequest {
public:
    bool IsDone() override { return *done; }
    int32_t Result() override { return code; }
    // Only counts the call; the target buffer stays untouched.
    void Apply(std::vector<uint8_t>*) override { ++*applied; }
    // Not null even for a request without prepared bytes: the caller then sees an empty vector.
    const std::vector<uint8_t>* Bytes() override { return &bytes; }
    uint64_t FileTime() override { return 0; }
    // Shared with the link that made the request, so a test can finish requests already handed to
    // a screen by setting one flag, and the counter outlives the requests, which the screens own.
    std::shared_ptr<bool> done;
    std::shared_ptr<int32_t> applied;
    int32_t code = 0;
    std::vector<uint8_t> bytes;
};

// Codes by request name; a list is used up in order (the last one stays).
class FakeSaves final : public FlowSaveLink {
public:
    // A slot becomes part of the name, as in "RequestOptionsLoadFromSlot 0", so each slot can have
    // its own answer. A negative slot adds nothing.
    std::unique_ptr<FlowSaveRequest> Request(SaveRequestKind kind, int32_t slot, const void*) override {
        std::string name = SaveRequestName(kind);
        if (slot >= 0) name += " " + std::to_string(slot);
        return Make(name);
    }
    std::unique_ptr<FlowSaveRequest> RequestSet(const std::vector<SaveRequestStep>& saves, int32_t,
                                                const void*) override {
        // A set is one request with one code for all its files. Its name lists the steps in the
        // order given, so the same files in another order would be another name and miss the
        // prepared code.
        std::string name = "set";
        for (const SaveRequestStep& step : saves) name += std::string(" ") + SaveRequestName(step.kind);
        return Make(name);
    }
    std::unique_ptr<FlowSaveRequest> Make(const std::string& name) {
        // Logged before the answer is looked up, so requests without a prepared code are counted
        // as well.
        requests.push_back(name);
        auto request = std::make_unique<FakeRequest>();
        request->done = done;
        request->applied = applied;
        auto found = codes.find(name);
        if (found != codes.end() && !found->second.empty()) {
            // The code is fixed when the request is made, not when it finishes. With {-8, 0} the
            // first request gets -8 and every later one 0; the last code is never removed. A name
            // without a list keeps code 0, a success.
            request->code = found->second.front();
            if (found->second.size() > 1) found->second.erase(found->second.begin());
        }
        auto bytes = this->bytes.find(name);
        if (bytes != this->bytes.end()) request->bytes = bytes->second;
        return request;
    }
    bool HasSaveTree() override { return saveTree; }
    bool saveTree = true;
    // Compares whole names, so "RequestSaveSlotDelete 1" does not count the deletion of another
    // slot.
    int32_t Count(const std::string& name) const { return static_cast<int32_t>(std::count(requests.begin(), requests.end(), name)); }
    std::vector<std::string> requests;
    std::map<std::string, std::vector<int32_t>> codes;
    std::map<std::string, std::vector<uint8_t>> bytes;
    std::shared_ptr<bool> done = std::make_shared<bool>(true);
    std::shared_ptr<int32_t> applied = std::make_shared<int32_t>(0);
};

class ScreensTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        // Installed before a test can create a screen, so that requests reach the fake from the
        // first one on.
        SetFlowSaveLink(&saves);
        datakit::TpoWriter table;
        for (const auto& [key, text] : kScreenTexts) table.Add(key, datakit::TpoNode::String(text));
        // A member, because the registration below is given a pointer into these bytes.
        m_texts = table.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/ScreensTest.txt_tpo"), m_texts.data(), m_texts.size()));
    }
    void TearDown() override {
        SetFlowSaveLink(nullptr);
        dialogrig::DialogTest::TearDown();
    }
    template <typename T>
    std::vector<T*> Live() {
        // Hides the rig's Live, which gives a single pointer. An object can still be listed after
        // it has closed, so closed ones are skipped. The pointers own nothing and should not be
        // kept across an update.
        std::vector<T*> out;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) out.push_back(typed);
        return out;
    }
    std::vector<std::u16string> Messages() {
        std::vector<std::u16string> out;
        for (UiCommonDialog_Message* message : Live<UiCommonDialog_Message>()) out.push_back(message->GetMessage());
        return out;
    }
    // The screen gets the fixture's `ok` flag, which stays readable after the screen has gone. The
    // weak result lets a test see when that happens.
    xgs::ui::ObjectWeak Load(int32_t mask, std::shared_ptr<xgs::ui::SaveSlotBufferSet> holder = nullptr) {
        UiLoad_Main::InitParam param;
        param.loadMask = mask;
        param.holder = std::move(holder);
        param.ok = ok;
        return ui::CreateLoadScreen(param);
    }
    // Frames until the screen is gone (at most n).
    bool UntilGone(const xgs::ui::ObjectWeak& screen, int n = 30) {
        // Looks before each update, so a screen that has already gone costs none and counts as a
        // success.
        for (int i = 0; i < n && screen.Lock(); ++i) Frame();
        return !screen.Lock();
    }
    // Answers the open message with its first button.
    void AnswerFirst() {
        // Answers every open message, not just one. The list was collected beforehand, so messages
        // closing on the way do not disturb the loop. AnswerYes goes past the cursor, and the two
        // updates let the screen act on the answer.
        for (UiCommonDialog_Message* message : Live<UiCommonDialog_Message>()) message->AnswerYes();
        Frames(2);
    }

    // The placeholders matter: %ls takes the save folder, while the %d of the load text is
    // expected to stay as it stands. The default nickname has 17 characters, one more than a
    // record keeps.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kScreenTexts = {
        {u"Contents_NotExistSaveDirectoryLoadFailed", u"No folder at %ls %d"},
        {u"LoadSave_LoadNg", u"Load failed"},
        {u"Contents_SaveFailed", u"Save failed"},
        {u"Contents_NotExistSaveDirectorySaveFailed", u"Cannot save to %ls"},
        {u"LoadSaveInfo_Slot", u"Slot "},
        {u"LoadSaveInfo_SlotCorrupt", u"Damaged"},
        {u"LoadSaveInfo_SlotNew", u"New"},
        {u"Contents_SaveSlotDelete", u"Delete?"},
        {u"Contents_SaveSlotDeleted", u"Deleted"},
        {u"Nickname_Default", u"ABCDEFGHIJKLMNOPQ"},
        {u"Nickname_Confirm", u"Use "},
    };
    std::vector<uint8_t> m_texts;
    FakeSaves saves;
    // Shared with each screen, which reports its outcome here. It outlives them all, so tests read
    // it after the screen has closed.
    std::shared_ptr<xgs::ui::SaveLoadOkFlag> ok = std::make_shared<xgs::ui::SaveLoadOkFlag>();
};

TEST_F(ScreensTest, TheLoadScreensFailuresAreHandledByCodeAndFile) {
    struct Case {
        const char* name;
        int32_t mask;
        std::map<std::string, std::vector<int32_t>> codes;
        std::vector<std::u16string> messages;  // what shows after the loads
        bool freshSystemSave;
        bool ok;
        bool saveTree = true;
    };
    const std::string path = GetUserSaveFolder();
    // Widened byte by byte, which matches the shown text as long as the path is ASCII.
    const std::u16string folder(path.begin(), path.end());
    // The same code means different things by file. A system load with -3 asks about the folder,
    // but with no save tree at all it quietly writes a fresh system save, as -4 does. Summaries
    // may lack folder or file (-3, -4) and still leave the flag true, while -10 clears it without
    // a message. Mask 0x1 asks for the system data and 0x40 for the progress, so 0xC1 holds both
    // failing loads of the row where only one error may be shown.
    const std::vector<Case> kCases = {
        {"no system folder", 0x1, {{"RequestSystemDataLoad", {-3}}}, {u"No folder at " + folder + u" %d"}, false, true},
        {"no system file", 0x1, {{"RequestSystemDataLoad", {-4}}}, {}, true, true},
        {"a first start without any save folder", 0x1, {{"RequestSystemDataLoad", {-3}}}, {}, true, true, false},
        {"summaries without folder or file", 0x1E3C,
         {{"RequestOptionsLoadFromSlot 0", {-3}}, {"RequestTrophyLoadFromSlot 1", {-4}}}, {}, false, true},
        {"two errors report once", 0xC1,
         {{"RequestSystemDataLoad", {-1}}, {"RequestProgressLoad", {-6}}}, {u"Load failed"}, false, false},
        {"a damaged summary is no message", 0x4, {{"RequestOptionsLoadFromSlot 0", {-10}}}, {}, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        saves.codes = c.codes;
        saves.saveTree = c.saveTree;
        // The count below is per case, so the names logged by the case before have to go.
        saves.requests.clear();
        const xgs::ui::ObjectWeak screen = Load(c.mask);
        Frames(2);
        EXPECT_EQ(Messages(), c.messages);
        // A fresh system save is one set of two files. Zero is checked as well, so a failure of
        // another kind must not overwrite the system data.
        EXPECT_EQ(saves.Count("set RequestSystemDataSave RequestSystemSettingsSave"), c.freshSystemSave ? 1 : 0);
        for (size_t i = 0; i < c.messages.size(); ++i) AnswerFirst();
        EXPECT_TRUE(UntilGone(screen));
        EXPECT_TRUE(Messages().empty()) << "the second error shows nothing";
        EXPECT_EQ(ok->ok, c.ok);
        system->Clear();
    }
}

TEST_F(ScreensTest, AnEmptyMaskClosesAtTheFirstUpdateWithTheFlagSet) {
    const xgs::ui::ObjectWeak screen = Load(0);
    // Already true before any update: with nothing to load, nothing can fail.
    EXPECT_TRUE(ok->ok);
    // One update for the screen to close itself and one more for the weak handle to run out.
    Frame();
    Frame();
    EXPECT_FALSE(screen.Lock());
    EXPECT_TRUE(ok->ok);
}

TEST_F(ScreensTest, ASaveWithoutSpaceIsQueuedAgainAndAMissingFolderGivenUpStaysQuiet) {
    const std::string set = "set RequestOptionsSave RequestTrophySave";
    {
        // The first try has no room and the second succeeds, after which nothing is asked and the
        // flag is true.
        saves.codes[set] = {-8, 0};
        UiSave_Main::InitParam param;
        param.saveMask = 0x102;
        param.ok = ok;
        const xgs::ui::ObjectWeak screen = ui::CreateSaveScreen(param);
        EXPECT_TRUE(UntilGone(screen));
        EXPECT_EQ(saves.Count(set), 2) << "queued again after the save-data dialog";
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(ok->ok);
    }
    {
        // Without room every time: after the retries the player is asked.
        saves.codes[set] = {-8};
        // The block before has already logged this set twice, and the count below must start from
        // zero.
        saves.requests.clear();
        UiSave_Main::InitParam param;
        param.saveMask = 0x102;
        param.ok = ok;
        const xgs::ui::ObjectWeak screen = ui::CreateSaveScreen(param);
        // The number of updates is worked out from the constant, three for each retry and three
        // more, so the test still fits if the limit changes.
        Frames(3 * UiSave_Main::kMaxSpaceRetries + 3);
        // The first attempt is not a retry, hence one more than the limit.
        EXPECT_EQ(saves.Count(set), UiSave_Main::kMaxSpaceRetries + 1);
        EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Save failed"});
        AnswerFirst();
        EXPECT_TRUE(UntilGone(screen));
        EXPECT_FALSE(ok->ok);
        system->Clear();
    }
    {
        // Unlike a lack of room, a missing folder is not tried again by itself; the player is
        // asked after the first failure.
        saves.codes[set] = {-3};
        saves.requests.clear();
        UiSave_Main::InitParam param;
        param.saveMask = 0x102;
        param.ok = ok;
        const xgs::ui::ObjectWeak screen = ui::CreateSaveScreen(param);
        Frames(2);
        ASSERT_EQ(Messages().size(), 1u);
        const std::string path = GetUserSaveFolder();
        const std::u16string folder(path.begin(), path.end());
        EXPECT_EQ(Messages()[0], u"Cannot save to " + folder);
        AnswerFirst();
        EXPECT_TRUE(UntilGone(screen));
        // Had the first button meant another attempt, the set would be here twice.
        EXPECT_EQ(saves.Count(set), 1) << "Yes gives the files up";
        EXPECT_FALSE(ok->ok);
    }
}

// Once the quit is confirmed (a close signal, say, with nobody at the
// keyboard) the screens ask and retry nothing: the open question of a failed
// save is answered as cancelled and the save given up, a save failing then
// asks nothing, and a load leaves its failures; each screen closes at once.
TEST_F(ScreensTest, OnceTheQuitIsConfirmedTheScreensAskNothingAndTryNothingAgain) {
    const std::string set = "set RequestOptionsSave RequestTrophySave";
    steam_SystemService::Hooks hooks;
    // The service gets a clock that stands still, so no real time passes in it during the test.
    hooks.now = [] { return uint64_t{0}; };
    hooks.frequency = [] { return uint64_t{1}; };
    // Made once here so that the loop can begin each case by destroying an instance.
    ASSERT_NE(steam_SystemService::CreateInstance(hooks), nullptr);
    struct Case {
        const char* name;
        bool saving;
        int32_t code;
        // False lets the failure arrive first, so a question is open when the quit comes. True
        // holds the request back until the quit has been confirmed.
        bool quitBeforeTheFailure;
    };
    const Case kCases[] = {
        {"a missing folder's question open", true, -3, false},
        {"a failed save's question open", true, -1, false},
        {"a save failing after the quit", true, -1, true},
        {"a save without room after the quit", true, -8, true},
        {"a load failing after the quit", false, -1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The confirmed quit belongs to the instance. Without a new one, the later cases would
        // start with the quit already given.
        steam_SystemService::DestroyInstance();
        ASSERT_NE(steam_SystemService::CreateInstance(hooks), nullptr);
        saves.requests.clear();
        saves.codes[set] = {c.code};
        // Both requests get the code, but a case makes only one of them: the set when saving, the
        // progress load otherwise.
        saves.codes["RequestProgressLoad"] = {c.code};
        *saves.done = !c.quitBeforeTheFailure;
        // A new capture for each case, so that a line traced by an earlier one does not count
        // here.
        testsupport::TraceCapture trace;
        xgs::ui::ObjectWeak screen;
        if (c.saving) {
            UiSave_Main::InitParam param;
            param.saveMask = 0x102;
            param.ok = ok;
            screen = ui::CreateSaveScreen(param);
        } else {
            screen = Load(0x40);
        }
        // With the request held back nothing has failed after these updates, so only the other
        // cases have a question to show.
        Frames(2);
        if (!c.quitBeforeTheFailure) ASSERT_EQ(Messages().size(), 1u) << "the player is asked first";
        steam_SystemService::GetInstance()->AnswerExit(true);
        *saves.done = true;
        // Four updates instead of the usual thirty: the screen has to go at once and not after a
        // retry or a question.
        EXPECT_TRUE(UntilGone(screen, 4));
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(saves.Count(c.saving ? set : "RequestProgressLoad"), 1) << "nothing is tried again";
        EXPECT_FALSE(ok->ok);
        // Checked in both directions: the line appears when a question was open and is absent when
        // the failure came after the quit.
        EXPECT_EQ(trace.Contains("the open question is answered as cancelled"), !c.quitBeforeTheFailure);
        system->Clear();
    }
    *saves.done = true;
    // The instance belongs to the process, and a quit left confirmed would change how the screens
    // of later tests behave.
    steam_SystemService::DestroyInstance();
}

// A slot's "COMMON.CFG" of 3452 bytes with the nickname at byte 2228.
std::vector<uint8_t> Record(const std::u16string& nickname) {
    // Zero-filled, so a name shorter than the field is terminated by the bytes behind it.
    std::vector<uint8_t> record(UiSlotSelect_Main::kRecordSize, 0);
    // At most 17 units are copied, two bytes each: "Ringo" fills 10 bytes from 2228 on, and a name
    // of 17 fills 34 and leaves no terminator.
    std::memcpy(record.data() + UiSlotSelect_Main::kNicknameOffset, nickname.data(),
                std::min<size_t>(nickname.size(), 17) * 2);
    return record;
}

std::shared_ptr<const xgs::ui::SaveSlotResult> Result(int32_t code, std::vector<uint8_t> bytes = {}) {
    auto result = std::make_shared<xgs::ui::SaveSlotResult>();
    result->code = code;
    result->bytes = std::move(bytes);
    return result;
}

TEST_F(ScreensTest, SlotRowsComeFromTheSummaries) {
    auto holder = std::make_shared<xgs::ui::SaveSlotBufferSet>();
    // A slot has two entries, its index and its index plus 4. Slot 0 has both. Slot 1 has a good
    // record at 1 but a missing file at 5, which makes it damaged, and slot 2 lacks both, which
    // makes it new.
    holder->entries[0] = Result(0, Record(u"Ringo"));
    holder->entries[4] = Result(0, std::vector<uint8_t>(1000, 0));
    holder->entries[1] = Result(0, Record(u"Nashi"));
    holder->entries[5] = Result(-4);
    holder->entries[2] = Result(-3);
    holder->entries[6] = Result(-3);
    // A nickname of 17 units without a terminator inside the field.
    holder->entries[3] = Result(0, Record(u"ABCDEFGHIJKLMNOPQ"));
    holder->entries[7] = Result(0, std::vector<uint8_t>(1000, 0));
    UiSlotSelect_Main::InitParam param;
    param.holder = holder;
    const xgs::ui::ObjectWeak weak = ui::CreateSlotSelect(param);
    auto screen = xgs::ui::LockAs<UiSlotSelect_Main>(weak);
    ASSERT_TRUE(screen);
    struct Case {
        int32_t slot;
        int32_t state;
        std::u16string label;
    };
    // Labels count slots from 1, so slot 1 reads "Slot 2 Damaged". A saved slot shows its nickname
    // instead, cut to 16 characters where the record holds 17.
    const Case kCases[] = {
        {0, UiSlotSelect_Main::kSaved, u"Ringo"},
        {1, UiSlotSelect_Main::kDamaged, u"Slot 2 Damaged"},
        {2, UiSlotSelect_Main::kEmpty, u"Slot 3 New"},
        {3, UiSlotSelect_Main::kSaved, u"ABCDEFGHIJKLMNOP"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(screen->Row(c.slot).state, c.state);
        EXPECT_EQ(screen->Row(c.slot).label, c.label);
    }
    // Without a holder the list must not read any entry; it shows each slot as empty.
    UiSlotSelect_Main::InitParam none;
    auto empty = xgs::ui::LockAs<UiSlotSelect_Main>(ui::CreateSlotSelect(none));
    ASSERT_TRUE(empty);
    for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(empty->Row(slot).state, UiSlotSelect_Main::kEmpty);
    // One byte short of a record. The filling of 0x41 makes sure that a name would come out if the
    // size were not checked.
    EXPECT_TRUE(UiSlotSelect_Main::NicknameOf(std::vector<uint8_t>(3451, 0x41)).empty()) << "only a whole record";
}

TEST_F(ScreensTest, PlayTimeStopsAt999Hours) {
    struct Case {
        uint32_t frames;
        std::array<int32_t, 3> hms;
    };
    // Sixty frames make a second, so 216000 make an hour. The second row is 1 hour, 2 minutes and
    // 3 seconds, with 59 frames too few for another second. 215999940 is exactly 999:59:59, and
    // the largest count, over 19000 hours, must show the same.
    const Case kCases[] = {
        {0, {0, 0, 0}},
        {216000 + 3600 * 2 + 60 * 3 + 59, {1, 2, 3}},
        {215999940, {999, 59, 59}},
        {215999941, {999, 59, 59}},
        {0xFFFFFFFFu, {999, 59, 59}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(UiSlotSelect_Main::PlayTime(c.frames), c.hms);
    }
}

TEST_F(ScreensTest, AFailedDeletionKeepsTheRowAndItsSummaries) {
    auto holder = std::make_shared<xgs::ui::SaveSlotBufferSet>();
    holder->entries[0] = Result(0, Record(u"Ringo"));
    holder->entries[4] = Result(0, std::vector<uint8_t>(1000, 0));
    // The order matters, because both rounds share the holder. The failed deletion has to leave
    // the entries in place, or the second round would find no saved slot to delete.
    for (const int32_t code : {-1, 0}) {
        SCOPED_TRACE(code);
        saves.codes["RequestSaveSlotDelete 0"] = {code};
        UiSlotSelect_Main::InitParam param;
        param.holder = holder;
        auto screen = xgs::ui::LockAs<UiSlotSelect_Main>(ui::CreateSlotSelect(param));
        ASSERT_TRUE(screen);
        Frames(10);  // opened
        // The key is set in the merged input itself, and cleared after one update so that the next
        // one does not see it pressed again.
        input.mergedSet.bindings[xgs::UiInput::BindingIndex(u"Y")].pressed = 1;
        Frame();
        input.mergedSet.bindings[xgs::UiInput::BindingIndex(u"Y")].pressed = 0;
        Frame();
        ASSERT_EQ(Messages(), std::vector<std::u16string>{u"Delete?"});
        AnswerFirst();
        Frames(2);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], code < 0 ? u"Save failed" : u"Deleted");
        AnswerFirst();
        EXPECT_EQ(screen->Row(0).state, code < 0 ? UiSlotSelect_Main::kSaved : UiSlotSelect_Main::kEmpty);
        // The holder has to agree with the row: the summary is dropped after a success and kept
        // after a failure, so a list opened later from the same holder shows the same.
        EXPECT_EQ(holder->entries[0] != nullptr, code < 0);
        system->Clear();
    }
}

TEST_F(ScreensTest, ANewGameKeepsSixteenNicknameCharactersInTheRecordOfTheChosenSlot) {
    GameDataMgr* data = GameDataMgr::CreateInstance();
    ASSERT_NE(data, nullptr);
    UiSlotSelect_Main::InitParam param;
    // A holder without entries makes every slot new, so deciding on one starts a new game and asks
    // for a name.
    param.holder = std::make_shared<xgs::ui::SaveSlotBufferSet>();
    const xgs::ui::ObjectWeak list = ui::CreateSlotSelect(param);
    Frames(10);
    // One step down selects the second row, which is slot 1 in the checks below.
    Frame(xgs::kUiDown);
    Frames(2);
    Frame(xgs::kUiDecide);
    Frames(3);
    // The keyboard opens on the default nickname of 17 characters.
    std::vector<UiCommon_SoftkeyboardGUI*> keyboards = Live<UiCommon_SoftkeyboardGUI>();
    ASSERT_EQ(keyboards.size(), 1u);
    EXPECT_EQ(keyboards[0]->GetField().GetDisplay().text, u"ABCDEFGHIJKLMNOP");
    // Confirms through the keyboard's cursor, so no key has to be played in for it.
    keyboards[0]->GetCursor().Decide();  // as Return would
    Frames(10);
    ASSERT_EQ(Messages(), std::vector<std::u16string>{u"Use ABCDEFGHIJKLMNOP"});
    AnswerFirst();
    Frames(6);
    EXPECT_EQ(saves.Count("RequestSaveSlotDelete 1"), 1) << "the slot's folder emptied first";
    EXPECT_EQ(saves.Count("set RequestOptionsSave RequestTrophySave"), 1);
    // The chosen slot is also noted in the game data and not just used for these requests.
    EXPECT_EQ(data->GetSaveSlot(), 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&data->Options());
    // Copied out as plain bytes, so the name is read by the same function as a loaded record. That
    // function rejects a short record, so the check also fails if the block is too small.
    const std::vector<uint8_t> record(bytes, bytes + sizeof(OptionsBlock));
    EXPECT_EQ(UiSlotSelect_Main::NicknameOf(record), u"ABCDEFGHIJKLMNOP");
    // Starts at 1, so the zero expected below can come only from the record. It is read at 2228 +
    // 32 = 2260, the unit after the sixteen characters.
    char16_t terminator = 1;
    std::memcpy(&terminator, bytes + UiSlotSelect_Main::kNicknameOffset + 16 * 2, 2);
    EXPECT_EQ(terminator, 0) << "the 17th unit ends the name";
    // The screens are taken down before the manager they have been writing to.
    system->Clear();
    GameDataMgr::DestroyInstance();
}

TEST_F(ScreensTest, TheResultScreenShowsLevelsAsWholePercentsAndClosesWithOneWithoutItsText) {
    // A level of 4.0 is the full 100, so 1.0 is worth 25 points. 0.05 then makes 1.25 and shows as
    // 1, and a negative level stops at 0.
    EXPECT_EQ(UiMissionResult_Main::ShownLevel(4.0f), 100);
    EXPECT_EQ(UiMissionResult_Main::ShownLevel(-1.0f), 0);
    EXPECT_EQ(UiMissionResult_Main::ShownLevel(0.05f), 1);
    // Neither 0 nor 1, so the 1 found after creation must have been set by the screen. It is there
    // before any update has run.
    GetMissionGlobals().uiExitCode = -1;
    const xgs::ui::ObjectWeak screen = system->Create<UiMissionResult_Main>();
    EXPECT_TRUE(Traced("File not fount[]"));
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 1);
    EXPECT_TRUE(UntilGone(screen));
}

// The result screen over a package of two weapons ("Rifle" at level value
// 1.0, "Rocket" at 4.0) and its weapon text, with the acquired list that
// the drop manager's ResolveResult makes from boxes: every weapon box
// becomes the row the link hands it.
struct OneWeaponLink : GameDataLink {
    int32_t row = 0;
    // Ignores the asked range and offers a single candidate, so the outcome of each weapon box is
    // certain.
    std::vector<WeaponCandidate> GetWeaponCandidates(float, float, int32_t) const override { return {{row, 1.0f}}; }
};

class ResultScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        using datakit::TpoNode;
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // Paths that start with app:/ lead to the temporary folder, so this has to be in place
        // before the data manager opens its package below.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        std::vector<TpoNode> rows, texts;
        // Weapon rows and text rows are filled in the same pass, so index 0 is Rifle and index 1
        // is Rocket in both tables.
        for (const auto& [name, level] : {std::pair{u"Rifle", 1.0f}, std::pair{u"Rocket", 4.0f}}) {
            rows.push_back(TpoNode::Array({TpoNode::String(name), TpoNode::String(u"app:/w.tpo"), TpoNode::Int(0),
                                           TpoNode::Float(0.5f), TpoNode::Float(level), TpoNode::Int(0)}));
            texts.push_back(TpoNode::Array({TpoNode::String(u"jp"), TpoNode::String(u""), TpoNode::String(name),
                                            TpoNode::String(u""), TpoNode::String(u"cn"), TpoNode::String(u"")}));
        }
        datakit::TpoWriter weapons, text, package;
        weapons.Add(u"table", TpoNode::Array(rows));
        text.Add(u"text_table", TpoNode::Array(texts));
        package.Add(u"PackageName", TpoNode::String(u"T"));
        package.Add(u"ModeList", TpoNode::Array({TpoNode::Array({TpoNode::Int(0)})}));
        package.Add(u"WeaponTable", TpoNode::String(u"app:/weapons.tpo"));
        package.Add(u"WeaponText", TpoNode::String(u"app:/wtext.tpo"));
        // The files get upper-case names, like the mount, while the paths inside the package are
        // in lower case. Weapons and package are little-endian, the text table is big-endian.
        ASSERT_TRUE(m_dir.Write("WEAPONS.TPO", weapons.Write(datakit::Endian::Little)));
        ASSERT_TRUE(m_dir.Write("WTEXT.TPO", text.Write(datakit::Endian::Big)));
        ASSERT_TRUE(m_dir.Write("BASE.TPO", package.Write(datakit::Endian::Little)));
        GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/base.tpo");
            ASSERT_NE(data, nullptr);
        // Two weapons prove that the package was found and its weapon table read; otherwise the
        // tests would fail later and less clearly.
        ASSERT_EQ(data->GetTable().GetWeaponCount(), 2);
        data->SetTextLanguage(1);
        ASSERT_NE(DropItemManager::CreateInstance(), nullptr);
        GetMissionGlobals().uiExitCode = -1;
    }
    void TearDown() override {
        // Takes down in the reverse order of SetUp: the screen before the managers it reads, and
        // the path converter after the data manager that opens files through it.
        if (system) system->Clear();
        DropItemManager::DestroyInstance();
        GameDataMgr::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        ScreensTest::TearDown();
    }
    // The acquired list of `weapons` boxes of weapon `row` and `armour`
    // boxes, then the screen opened and at rest.
    UiMissionResult_Main* Open(int32_t weapons, int32_t armour, int32_t row = 0) {
        DropItemManager* drops = DropItemManager::GetInstance();
        // The link lives on the stack. It is installed just for ResolveResult, and the data
        // manager is put back below before this function returns, so that no pointer to a dead
        // object remains.
        OneWeaponLink link;
        link.row = row;
        SetGameDataLink(&link);
        drops->weaponBoxes[0] = weapons;
        drops->armourBoxes[0] = armour;
        drops->ResolveResult();
        SetGameDataLink(GameDataMgr::GetInstance());
        m_screen = system->Create<UiMissionResult_Main>();
        // Lets the opening finish, so that the tests measure rows and scrolling at rest.
        Frames(30);
        auto* screen = xgs::ui::LockAs<UiMissionResult_Main>(m_screen).object;
        // A screen without its weapon text closes by itself, so it is reported as null and the
        // caller's assert stops the test there.
        return screen && screen->HasWeaponText() ? screen : nullptr;
    }
    testsupport::TempDir m_dir;
    xgs::ui::ObjectWeak m_screen;
};

TEST_F(ResultScreenTest, WithNothingWonThereAreNoRowsNoScrollAndDecideStillClosesWithZero) {
    UiMissionResult_Main* screen = Open(0, 0);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->Rows().empty());
    EXPECT_FLOAT_EQ(screen->ContentHeight(), 32.0f);
    Frame(0, xgs::kUiDown);
    Frame();
    // The limit works out at -438, so with nothing to scroll the target has to stay at 0 and must
    // not follow a negative limit.
    EXPECT_FLOAT_EQ(screen->ScrollTarget(), 0.0f) << "32 - 550 + 80 is below 0";
    Frame(xgs::kUiDecide);
    // 0 is the normal end. A screen that lacks its text sets 1 instead.
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 0);
    EXPECT_TRUE(UntilGone(m_screen));
}

TEST_F(ResultScreenTest, ALongListScrollsUntilItsArmourRowStandsWholeAboveTheBottom) {
    // Thirty weapon rows and the armour row: far more than the window holds.
    UiMissionResult_Main* screen = Open(30, 2);
    ASSERT_NE(screen, nullptr);
    using R = UiMissionResult_Main;
    // More presses than the list needs, so the last ones push against the lower stop.
    for (int i = 0; i < 60; ++i) Frame(0, xgs::kUiDown);
    Frames(30);
    // Down as far as it goes: the content, the list's top and the rows'
    // text offset below it, less the window.
    const float limit = screen->ContentHeight() - static_cast<float>(R::kHeight) + R::kListTop + R::kRowTextOffset;
    EXPECT_FLOAT_EQ(screen->ScrollTarget(), limit);
    // The offset in use is in whole pixels, with the fraction cut off, and after the idle updates
    // it has caught up with the target.
    EXPECT_EQ(screen->GetScrollOffset()[1], static_cast<int32_t>(limit));
    // The row's position already includes the scrolling. Together the two checks put its lower
    // edge at the window's bottom or less than one row above it.
    EXPECT_LE(screen->ArmourRowTop() + R::kRowHeight, R::kHeight) << "the last row is whole";
    EXPECT_GT(screen->ArmourRowTop() + R::kRowHeight, R::kHeight - R::kRowHeight) << "and at the bottom";
    // Back up past the top: 0.
    for (int i = 0; i < 80; ++i) Frame(0, xgs::kUiUp);
    // Eighty presses up after sixty down, so the surplus tests the upper stop.
    Frames(30);
    EXPECT_FLOAT_EQ(screen->ScrollTarget(), 0.0f);
}

TEST_F(ResultScreenTest, ArmourAloneTakesTheFirstRowUnderTheLine) {
    UiMissionResult_Main* screen = Open(0, 3);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->WeaponCount(), 0);
    EXPECT_EQ(screen->ArmourCount(), 3);
    EXPECT_EQ(screen->ArmourRowTop(), 64);
    // Each box has its own entry in the list, yet all the armour shares one line on the screen,
    // whose place ArmourRowTop gives.
    ASSERT_EQ(screen->Rows().size(), 3u);
    for (const UiMissionResult_Main::Row& row : screen->Rows()) EXPECT_EQ(row.state, UiMissionResult_Main::kArmour);
}

TEST_F(ResultScreenTest, OnlyAWeaponNeitherOwnedNorTakenAlongIsMarkedNew) {
    struct Case {
        const char* name;
        int32_t flags;
        int32_t state;
    };
    // Either of the two lowest bits makes a weapon known. The last row makes sure the bits are
    // tested one by one, since a plain check for non-zero flags would call 0x4 known.
    const Case kCases[] = {
        {"never owned", 0x0, UiMissionResult_Main::kNewWeapon},
        {"owned before the mission", 0x1, UiMissionResult_Main::kKnownWeapon},
        {"taken into a mission", 0x2, UiMissionResult_Main::kKnownWeapon},
        {"other bits only", 0x4, UiMissionResult_Main::kNewWeapon},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Index 1 is Rocket, the row that Open is told to hand out. The flags are set before Open
        // because the screen is built there.
        GameDataMgr::GetInstance()->EquipmentRecord().weaponFlags[1] = c.flags;
        UiMissionResult_Main* screen = Open(1, 1, 1);
        ASSERT_NE(screen, nullptr);
        // One weapon and one armour box. It has to be two in each round, so ResolveResult must
        // start a new list and not add to the one before.
        ASSERT_EQ(screen->Rows().size(), 2u);
        const UiMissionResult_Main::Row& weapon = screen->Rows()[0];
        EXPECT_EQ(weapon.state, c.state);
        EXPECT_EQ(weapon.name, u"Rocket");
        EXPECT_EQ(weapon.level, 100) << "4.0 shows as 100";
        EXPECT_EQ(screen->RowTop(0), 64);
        // 64 for the first row plus 32 for the one weapon above it.
        EXPECT_EQ(screen->ArmourRowTop(), 96) << "the row after the weapons";
        // Removes this case's screen before the next Open creates another.
        system->Clear();
    }
}

}  // namespace save_load_screens_test
