// The title's press-start line and the mode select without a device (their
// models absent, so a press ends at the next update): which press decides
// the scheme and the pad order, the exit question before a start in the same
// frame, the modes each list keeps, what a mode's player counts open, the
// wait for player two's Start on devices 1 to 3, player one's cancel of it,
// an empty list, and the picture names and paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/store/StoreSystemService.h"
#include "framework/input/ControllerManager.h"
#include "framework/input/InputSettings.h"
#include "framework/ui/ScreenService.h"
#include "framework/ui/UiScreenFactories.h"
#include "script/mission/MissionNatives.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiExit.h"
#include "ui/framework/dialogs/UiScreenService.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiTitle.h"

namespace front_end_screens_test {

using datakit::TpoNode;
using xgs::ui::ObjectWeak;

class FrontEndTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        // Both are global, so they are set to known values before each test and given back in the
        // tear-down.
        xgs::controller::UsePadScheme = 0;
        xgs::controller::SwapPads = 0;
        // A marker that no screen produces: results are a mode index from 0 upwards, or -1 for
        // cancel. A test that still reads -7 knows that nothing has ended the screen.
        GetMissionGlobals().uiExitCode = -7;
        xgs::ui::SetScreenService(&ui::GetUiScreenService());
        // The title and mode select factories are provided before they are registered with this
        // test's system, because the tests create the screens by factory name.
        ui::ProvideTitleFactories();
        ui::ProvideModeSelectFactories();
        xgs::ui::RegisterUiScreenFactories(system->Factories());
    }
    void TearDown() override {
        // The screens are destroyed before the service and the managers they use.
        if (system) system->Clear();
        xgs::ui::SetScreenService(nullptr);
        // These managers are created by some of the tests only, but are taken down here for all of
        // them, so no state reaches the next test.
        steam_SystemService::DestroyInstance();
        xgs::ControllerManager::DestroyInstance();
        GameDataMgr::DestroyInstance();
        xgs::controller::UsePadScheme = 1;
        xgs::controller::SwapPads = 0;
        dialogrig::DialogTest::TearDown();
    }
    // Finds the first open screen of type T; one that is closed but still listed counts as gone.
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // One frame with the named bindings pressed on their devices.
    void PressBindings(const std::vector<std::pair<int32_t, const char16_t*>>& presses, uint32_t words = 0) {
        // Clears all devices first, so the frame contains exactly the presses given here.
        for (auto& set : input.sets)
            for (auto& binding : set.bindings) binding.pressed = 0;
        for (const auto& [device, name] : presses) {
            // Bindings are addressed by position, so the name is looked up first. A misspelt name
            // fails the test here instead of writing to index -1.
            const int32_t index = xgs::UiInput::BindingIndex(name);
            ASSERT_GE(index, 0) << testing::PrintToString(std::u16string(name));
            input.sets[device].bindings[index].pressed = 1;
        }
        Frame(words);
        // The press lasts a single frame. Left set, it would be read as another press in each
        // following frame.
        for (auto& set : input.sets)
            for (auto& binding : set.bindings) binding.pressed = 0;
    }
};

// ---- The press-start line ----

TEST_F(FrontEndTest, APressDecidesTheSchemeAndThePadOrder) {
    struct Case {
        const char* name;
        // Pairs of device number and binding name, all pressed in the same frame.
        std::vector<std::pair<int32_t, const char16_t*>> presses;
        bool closes;
        uint8_t scheme;
        // The pad order expected afterwards: 1 when pad 1 made the press, otherwise 0.
        int32_t swap;
    };
    // Opening the line already sets the pad scheme, so a press that is not accepted leaves scheme
    // 1. Only the keyboard and the mouse bring it back to 0.
    const Case kCases[] = {
        {"pad 1 A: pad scheme, pads swapped", {{1, u"A"}}, true, 1, 1},
        {"pad 0 right trigger", {{0, u"RightTrigger"}}, true, 1, 0},
        {"pad 1 right stick button", {{1, u"RightThumb"}}, true, 1, 1},
        {"Return: keyboard scheme", {{0, u"KeyReturn"}}, true, 0, 0},
        {"middle mouse button: keyboard scheme", {{0, u"MouseM"}}, true, 0, 0},
        {"pad 2 A: nothing", {{2, u"A"}}, false, 1, 0},
        {"pad 0 D-pad up: nothing", {{0, u"Up"}}, false, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both start out opposite to what an ignored press leaves behind, scheme 1 and swap 0, so
        // those results have to come from the line itself.
        xgs::controller::UsePadScheme = 0;
        xgs::controller::SwapPads = 1;
        xgs::ui::ObjectInitParamBase param;
        const ObjectWeak line = system->CreateObject(UiTitle_Text::kFactoryName, param);
        ASSERT_FALSE(line.IsEmpty()) << "the factory is provided";
        EXPECT_EQ(xgs::controller::UsePadScheme, 1) << "pad 0 on the first device while the line is open";
        // The line joins the live screens in this update; the press comes in the one after.
        Frames(1);
        PressBindings(c.presses);
        EXPECT_EQ(Live<UiTitle_Text>() == nullptr, c.closes);
        EXPECT_EQ(xgs::controller::UsePadScheme, c.scheme);
        EXPECT_EQ(xgs::controller::SwapPads, c.swap);
        // The decide sound belongs to an accepted press and is absent whenever the line stays
        // open.
        EXPECT_EQ(Traced("ui::PlayMenuSe(決定)"), c.closes);
        // Screen and trace are both cleared, otherwise the next case would find this one's line or
        // its sound.
        system->Clear();
        ClearTrace();
    }
}

TEST_F(FrontEndTest, BOnPad0BeforeAOnPad1AsksToQuitAndTheLineStays) {
    // The exit question works with this service, so it has to exist before B is pressed. The hooks
    // are left at their defaults.
    ASSERT_NE(steam_SystemService::CreateInstance(steam_SystemService::Hooks{}), nullptr);
    xgs::ui::ObjectInitParamBase param;
    ASSERT_FALSE(system->CreateObject(UiTitle_Text::kFactoryName, param).IsEmpty());
    Frames(1);
    // Both presses arrive in one frame. Pad 0's B is handled first and ends the reading, so pad
    // 1's A neither starts the game nor swaps the pads.
    PressBindings({{0, u"B"}, {1, u"A"}});
    // The question was made in the previous update and shows up among the live screens after this
    // one.
    Frames(1);
    UiTitle_Text* line = Live<UiTitle_Text>();
    ASSERT_NE(line, nullptr) << "the title stays behind the question";
    EXPECT_EQ(line->GetExitRequests(), 1);
    EXPECT_NE(Live<UiExit>(), nullptr);
    EXPECT_EQ(xgs::controller::SwapPads, 0);
    EXPECT_FALSE(Traced("ui::PlayMenuSe(決定)"));
    // The question takes every pad: No (selected first) answers it.
    Frame(xgs::kUiDecide);
    // Leaves time for the question to finish closing, after which the same title line is still
    // there.
    Frames(40);
    EXPECT_EQ(Live<UiExit>(), nullptr);
    ASSERT_EQ(Live<UiTitle_Text>(), line);
    EXPECT_FALSE(steam_SystemService::GetInstance()->IsQuitConfirmed());
    // B on pad 1 asks again and hands the pad order to pad 1.
    PressBindings({{1, u"B"}});
    // The request is counted in the update of the press, while the question itself is only live
    // one frame later.
    EXPECT_EQ(line->GetExitRequests(), 2);
    EXPECT_EQ(xgs::controller::SwapPads, 1);
    Frames(1);
    EXPECT_NE(Live<UiExit>(), nullptr);
}

TEST_F(FrontEndTest, WithoutInputTheLineLeavesThePadOrderAlone) {
    xgs::ui::ObjectInitParamBase param;
    ASSERT_FALSE(system->CreateObject(UiTitle_Text::kFactoryName, param).IsEmpty());
    // Set after the line was created, so the value is changed only by the updates that follow. A
    // frame without input leaves the 1 and the next normal one turns it to 0.
    xgs::controller::SwapPads = 1;
    FrameWithoutInput();
    EXPECT_EQ(xgs::controller::SwapPads, 1);
    Frame();
    EXPECT_EQ(xgs::controller::SwapPads, 0) << "every update with input looks at pad 0 first";
}

// ---- The mode select ----

// One mode row: name and description keys, picture, number, kind, counts.
struct ModeRow {
    const char16_t* name;
    int32_t number;
    int32_t kind;
    // The player counts the mode allows. A single element decides directly, while two of them
    // bring up the player-number window.
    std::vector<int32_t> counts;
};

class ModeSelectTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        // Backslashes become slashes, and both spellings of the root lead to this test's own
        // temporary directory.
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        converter->AddMount(u"app:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    void TearDown() override {
        // The base tear-down destroys the screens and the game data first; the path converter goes
        // last, as they may still use it.
        FrontEndTest::TearDown();
        tpk::fs::IoPathConverter::DestroyInstance();
    }
    // Writes the rows as a mode package and loads it through the normal path, so the tests
    // exercise the real reading code. The positions within an entry are fixed.
    GameDataMgr* Modes(const std::vector<ModeRow>& rows) {
        std::vector<TpoNode> list;
        for (const ModeRow& row : rows) {
            // Places 0 to 2 hold the name key, the description key and the picture. Zeros fill up
            // to place 7, then come number (8), kind (9), an empty string (10) and the player
            // counts (11).
            std::vector<TpoNode> entry = {TpoNode::String(row.name), TpoNode::String(u"Test_Ask"),
                                          TpoNode::String(u"Mode.dds")};
            while (entry.size() < 8) entry.push_back(TpoNode::Int(0));
            entry.push_back(TpoNode::Int(row.number));
            entry.push_back(TpoNode::Int(row.kind));
            entry.push_back(TpoNode::String(u""));
            std::vector<TpoNode> counts;
            for (int32_t count : row.counts) counts.push_back(TpoNode::Int(count));
            entry.push_back(TpoNode::Array(counts));
            list.push_back(TpoNode::Array(entry));
        }
        datakit::TpoWriter writer;
        writer.Add(u"ModeList", TpoNode::Array(list));
        const std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        // Stored in capitals but registered below in small letters, so the lookup must not depend
        // on the case of the name.
        EXPECT_TRUE(m_dir.Write("MODES.TPO", std::string(bytes.begin(), bytes.end())));
        GameDataMgr* data = GameDataMgr::CreateInstance(u"");
        EXPECT_TRUE(data && data->RegisterPackage(u"app:/modes.tpo"));
        return data;
    }
    // Twelve frames let the list finish opening, so the next press is already read. The result is
    // null if no list came up.
    UiModeSelect_Base* Open(const char16_t* factory = UiModeSelect_Main::kFactoryName) {
        xgs::ui::ObjectInitParamBase param;
        m_screen = system->CreateObject(factory, param);
        Frames(12);
        return Live<UiModeSelect_Base>();
    }
    // One frame with the press, then idle ones for its effects. Tests use 12 where a screen opens
    // or closes and 1 to 3 where only the cursor or the wait changes.
    void Press(uint32_t bits, int after = 3) {
        Frame(bits);
        Frames(after);
    }

    testsupport::TempDir m_dir;
    ObjectWeak m_screen;
};

TEST_F(ModeSelectTest, TheOfflineListKeepsKind0AndNumber0TheOnlineListKind1) {
    // Traced through both lists: rows 0 and 4 are kind 0, and row 1 has number 0, which gives 0,
    // 1, 4 offline. Rows 1 and 2 are kind 1, which gives 1, 2 online. Row 3, number 3 and kind 2,
    // appears in neither.
    Modes({{u"Test_Title", 0, 0, {1}},
           {u"Test_Ask", 0, 1, {1}},
           {u"Test_Wait", 1, 1, {1}},
           {u"Sys_Ok", 3, 2, {1}},
           {u"Sys_Yes", 4, 0, {1}}});
    struct Case {
        const char* name;
        const char16_t* factory;
        std::vector<int32_t> modes;
        std::vector<std::u16string> labels;
    };
    const Case kCases[] = {
        {"offline", UiModeSelect_Main::kFactoryName, {0, 1, 4}, {u"A title", u"Overwrite the save?", u"Yes"}},
        {"online", UiOnlineModeSelect_Main::kFactoryName, {1, 2}, {u"Overwrite the save?", u"Waiting"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiModeSelect_Base* list = Open(c.factory);
        ASSERT_NE(list, nullptr);
        std::vector<int32_t> modes;
        // These are positions in the full mode list, not in the filtered one, since the index is
        // what a decide reports later.
        for (const ModeSelectItem& item : list->Items()) modes.push_back(item.modeIndex);
        ASSERT_EQ(modes, c.modes);
        for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(list->Cursor().GetButton(int32_t(i)).label, c.labels[i]);
        EXPECT_EQ(list->Cursor().GetItem(1)->rect.y, 60);
        auto window = xgs::ui::LockAs<UiModeSelect_Description>(list->Description());
        ASSERT_TRUE(window);
        EXPECT_EQ(window->GetText(), u"Overwrite the save?") << "item 0's description at once";
        // Gives up the lock on the description window before the system destroys its screens.
        window = {};
        system->Clear();
    }
}

TEST_F(ModeSelectTest, ThePlayerCountsDecideWhatADecideOpens) {
    // One row for each way a decide can go: one player, two players, and a choice between them.
    Modes({{u"Test_Title", 0, 0, {1}}, {u"Test_Ask", 1, 0, {2}}, {u"Test_Wait", 2, 0, {1, 2}}});
    // [1]: the mode's index at once, every ordinary screen closing.
    UiModeSelect_Base* list = Open();
    ASSERT_NE(list, nullptr);
    // A mode for one player needs no further question, so its index, 0, is the result at once.
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 0);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 1);
    EXPECT_EQ(Live<UiModeSelect_Base>(), nullptr);
    EXPECT_EQ(Live<UiModeSelect_Description>(), nullptr) << "the group closed together";
    system->Clear();

    // [2]: the wait for player two, no player-number window.
    GetMissionGlobals().uiExitCode = -7;
    list = Open();
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(list->GetHighlighted(), 1u);
    Press(xgs::kUiDecide, 2);
    EXPECT_EQ(list->GetWait().state, SecondPlayerWait::kWaiting);
    EXPECT_EQ(list->GetPendingMode(), 1);
    // The player count is already 2 while the wait is running; a cancel has to put it back to 1.
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 2);
    EXPECT_NE(Live<UiCommonDialog_ProcessWait>(), nullptr);
    EXPECT_EQ(Live<UiModeSelect_PlayerNum>(), nullptr);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -7);
    system->Clear();

    // Two elements: the player-number window, whatever they are.
    list = Open();
    Press(xgs::kUiDown, 1);
    Press(xgs::kUiDown, 1);
    Press(xgs::kUiDecide, 12);
    UiModeSelect_PlayerNum* players = Live<UiModeSelect_PlayerNum>();
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->GetModeIndex(), 2);
    // The window starts on one player, so the two-player case below needs a step to the right
    // first.
    EXPECT_EQ(players->GetSelected(), 1u);
    EXPECT_EQ(Live<UiCommonDialog_ProcessWait>(), nullptr);
    // Its cancel returns to the list without a result.
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(Live<UiModeSelect_PlayerNum>(), nullptr);
    EXPECT_EQ(Live<UiModeSelect_Base>(), list);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -7);
    // Two players: right, decide, then player two's Start.
    Press(xgs::kUiDecide, 12);
    players = Live<UiModeSelect_PlayerNum>();
    ASSERT_NE(players, nullptr);
    Press(xgs::kUiRight, 1);
    EXPECT_EQ(players->GetSelected(), 2u);
    Press(xgs::kUiDecide, 2);
    EXPECT_EQ(players->GetWait().state, SecondPlayerWait::kWaiting);
    // Created only now because the Start press below has to assign a device to player two.
    ASSERT_NE(xgs::ControllerManager::CreateInstance(), nullptr);
    PressBindings({{1, u"Start"}});
    Frames(12);
    // This 2 is the mode's index; the 2 in the next check is the number of players.
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 2);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 2);
    EXPECT_EQ(Live<UiModeSelect_Base>(), nullptr);
}

TEST_F(ModeSelectTest, TheWaitTakesTheFirstStartOfDevices1To3AndNeverDevice0) {
    ASSERT_NE(xgs::ControllerManager::CreateInstance(), nullptr);
    Modes({{u"Test_Title", 0, 0, {2}}});
    UiModeSelect_Base* list = Open();
    ASSERT_NE(list, nullptr);
    Press(xgs::kUiDecide, 2);
    ASSERT_EQ(list->GetWait().state, SecondPlayerWait::kWaiting);
    PressBindings({{0, u"Start"}});
    Frames(2);
    EXPECT_EQ(list->GetWait().state, SecondPlayerWait::kWaiting) << "device 0 is player one's";
    // Both presses fall into the same frame. The devices are looked at in rising order, so 2 wins
    // although 3 is listed first here.
    PressBindings({{3, u"Start"}, {2, u"Start"}});
    EXPECT_EQ(GetMissionGlobals().uiExitCode, 0);
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    // Players count from 0, so index 1 is player two.
    EXPECT_EQ(controllers->GetPlayerInput(1)->device, 2);
    EXPECT_EQ(controllers->GetUiInput().playerSets[1], 2);
    Frames(12);
    EXPECT_EQ(Live<UiCommonDialog_ProcessWait>(), nullptr);
    EXPECT_EQ(Live<UiModeSelect_Base>(), nullptr);
}

TEST_F(ModeSelectTest, CancelDuringTheWaitKeepsTheListForOnePlayerAndReadsNothingMoreThatFrame) {
    Modes({{u"Test_Title", 0, 0, {2}}, {u"Test_Ask", 1, 0, {1}}});
    UiModeSelect_Base* list = Open();
    ASSERT_NE(list, nullptr);
    Press(xgs::kUiDecide, 2);
    ASSERT_EQ(list->GetWait().state, SecondPlayerWait::kWaiting);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 2);
    // Cancel and down together: the wait ends, the list neither moves nor
    // closes.
    Frame(xgs::kUiCancel | xgs::kUiDown, xgs::kUiDown);
    // The cancel is used up by the wait. The down press in the same frame is not read either, so
    // the highlight stays on row 0 and no result is set.
    EXPECT_EQ(list->GetWait().state, SecondPlayerWait::kIdle);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetLocalPlayerCount(), 1);
    EXPECT_EQ(list->GetHighlighted(), 0u);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -7);
    Frames(12);
    EXPECT_EQ(Live<UiCommonDialog_ProcessWait>(), nullptr);
    ASSERT_EQ(Live<UiModeSelect_Base>(), list);
    // A decide during no wait is read again; cancel now ends with -1.
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    EXPECT_EQ(Live<UiModeSelect_Base>(), nullptr);
}

TEST_F(ModeSelectTest, AnEmptyListDescribesNothingDecidesNothingAndCancelsWithMinus1) {
    // Number 2 with kind 1 fits neither condition of the offline list, so the only mode is left
    // out and the list opens empty.
    Modes({{u"Test_Title", 2, 1, {1}}});
    UiModeSelect_Base* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Items().empty());
    // With no item under the cursor the decide has no mode index to report: the marker stays and
    // the list remains open.
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -7);
    EXPECT_EQ(Live<UiModeSelect_PlayerNum>(), nullptr);
    ASSERT_EQ(Live<UiModeSelect_Base>(), list);
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
}

TEST(ModeSelectNamesTest, APictureNameTakesTheLanguagesSuffixInPlaceOfItsExtension) {
    struct Case {
        const char16_t* name;
        int32_t language;
        const char16_t* entry;
    };
    // Language 1 adds _en and 2 adds _cn, while 0 and the unknown 7 keep the name. A name without
    // an extension gets .dds as well, and the dot in "a.b/Campaign" belongs to the folder, so
    // nothing is cut off there.
    const Case kCases[] = {
        {u"Campaign.dds", 0, u"Campaign.dds"},       {u"Campaign.dds", 1, u"Campaign_en.dds"},
        {u"Campaign.dds", 2, u"Campaign_cn.dds"},    {u"Campaign", 1, u"Campaign_en.dds"},
        {u"a.b/Campaign", 2, u"a.b/Campaign_cn.dds"}, {u"Campaign.dds", 7, u"Campaign.dds"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)) + " " + std::to_string(c.language));
        EXPECT_EQ(UiModeSelect_Base::PictureName(c.name, c.language), c.entry);
    }
}

TEST(ModeSelectNamesTest, APicturePathOpensOnlyThroughAMappedRootAndNeverClimbs) {
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddStartupMappings();
    // A root added at run time, next to the startup ones, has to be accepted in the same way.
    converter->AddMount(u"dlc1001:", u"./dlc/x/");
    struct Case {
        const char16_t* path;
        bool accepted;
    };
    // Refused are unmapped roots (drive letters among them), a ".." step with either kind of
    // slash, a second colon and a control character. "..dds" passes because it is a file name
    // beginning with two dots, not a step upwards.
    const Case kCases[] = {
        {u"app:/Menu/Mode.dds", true},      {u"APP:/Menu/Mode.dds", true},
        {u"dlc1001:/NightRaid.dds", true},  {u"dlc1001:/../../etc/passwd", false},
        {u"app:/Menu/..\\..\\x.dds", false}, {u"C:/Windows/x.dds", false},
        {u"c:\\x.dds", false},              {u"nosuchroot:/x.dds", false},
        {u"/etc/passwd:x", false},          {u"app:/a:b.dds", false},
        {u"app:/Menu/x\ny.dds", false},     {u"app:/Menu/..dds", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.path)));
        EXPECT_EQ(UiModeSelect_Base::IsVirtualPicturePath(c.path), c.accepted);
    }
    // The path checked next was accepted in the table above, so the refusal comes from the missing
    // converter alone.
    tpk::fs::IoPathConverter::DestroyInstance();
    EXPECT_FALSE(UiModeSelect_Base::IsVirtualPicturePath(u"app:/Menu/Mode.dds")) << "no file system, no path";
}

}  // namespace front_end_screens_test
