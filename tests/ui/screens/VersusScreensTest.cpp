// The versus setup menu and its map, weather and radar screens without a
// device (their models and pictures absent, so a press ends at the next
// update): Start and the return question, the weather rules of a map, the
// radar switches, the map list's arrows, stored indices outside the table,
// an empty table, and the table the current mode names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "script/mission/MissionNatives.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiScreen_GrayOut.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/screens/UiVersus_Main.h"
#include "ui/screens/UiVersus_Select.h"
#include "ui/screens/VersusCommon.h"

namespace versus_screens_test {

using datakit::TpoNode;
using xgs::ui::ObjectWeak;

// A row of the map table. The weathers hold suffixes such as u"rain", which are matched against
// Weather::suffix and not against Weather::key.
struct Map {
    std::u16string key;
    std::vector<std::u16string> weathers;
};
struct Weather {
    std::u16string key;
    std::u16string suffix;
};
// The order here is the weather index that the tests store and compare: clear is 0, rain 1, snow
// 2. Expected flags such as {1, 1, 0} follow it too.
const std::vector<Weather> kWeathers = {{u"Weather_Clear", u"clear"}, {u"Weather_Rain", u"rain"},
                                        {u"Weather_Snow", u"snow"}};

// Builds the file in memory, so a test can attach it directly or write it into the temporary
// folder. With no maps the file still holds an empty MapTable beside the weathers, which is a
// different case from having no file.
std::vector<uint8_t> MapTableFile(const std::vector<Map>& maps, const std::vector<Weather>& weathers) {
    std::vector<TpoNode> mapRows, weatherRows;
    for (const Map& map : maps) {
        std::vector<TpoNode> allowed;
        for (const std::u16string& w : map.weathers) allowed.push_back(TpoNode::String(w));
        // The allowed suffixes have to stay the third element, because the rules test fetches them
        // with GetElement(2).
        mapRows.push_back(TpoNode::Array({TpoNode::String(map.key), TpoNode::String(u"Res"), TpoNode::Array(allowed)}));
    }
    for (const Weather& w : weathers)
        weatherRows.push_back(TpoNode::Array({TpoNode::String(w.key), TpoNode::String(w.suffix)}));
    datakit::TpoWriter table;
    table.Add(u"MapTable", TpoNode::Array(mapRows));
    table.Add(u"WeatherTable", TpoNode::Array(weatherRows));
    return table.Write(datakit::Endian::Little);
}

TEST(VersusRulesTest, AStoredIndexOutsideTheTableReadsAsTheFirstRow) {
    struct Case {
        int32_t stored, count, read;
    };
    // Indices 0 to count - 1 are kept, so 2 of 3 stays 2, while 3 of 3 and -1 become 0. An empty
    // table also reads as 0, so the result alone does not prove that a first row exists.
    const Case kCases[] = {{0, 1, 0}, {3, 1, 0}, {2, 3, 2}, {3, 3, 0}, {-1, 3, 0}, {0, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.stored << " of " << c.count);
        EXPECT_EQ(versus::IndexWithin(c.stored, c.count), c.read);
    }
}

TEST(VersusRulesTest, AWeatherIsAllowedOnlyByAnExactSuffixAndThePictureNameCountsMapsFromOne) {
    struct Case {
        const char* name;
        std::vector<std::u16string> allowed;
        std::vector<uint8_t> flags;
    };
    // The result has one flag for each weather row, in the order of kWeathers. An unknown suffix
    // such as "fog" adds no entry, and "clea" shows that a mere prefix is no match.
    const Case kCases[] = {
        {"clear and rain", {u"clear", u"rain"}, {1, 1, 0}},
        {"case and spaces differ", {u"Rain", u"snow ", u"clea"}, {0, 0, 0}},
        {"none", {}, {0, 0, 0}},
        {"an unknown suffix", {u"fog", u"snow"}, {0, 0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = MapTableFile({{u"M", c.allowed}}, kWeathers);
        tpk::TpoDocument document;
        ASSERT_TRUE(document.Attach(file.data(), file.size()));
        const tpk::TpoValue* map = document.FindValue(u"MapTable")->GetElement(0);
        EXPECT_EQ(versus::AllowedWeathers(document.FindValue(u"WeatherTable"), map->GetElement(2)), c.flags);
    }
    // Without tables the result has no entries at all, unlike the three zeros of a map that allows
    // nothing.
    EXPECT_EQ(versus::AllowedWeathers(nullptr, nullptr), std::vector<uint8_t>{});
    // The index counts from 0 and the name from 01 in two digits, so 11 gives vsmap12. A null
    // suffix leaves its place empty and the rest of the name stands.
    EXPECT_EQ(versus::PictureName(0, u"rain"), u"vsmap01_rain.dds");
    EXPECT_EQ(versus::PictureName(11, u"clear"), u"vsmap12_clear.dds");
    EXPECT_EQ(versus::PictureName(0, nullptr), u"vsmap01_.dds");
}

class VersusScreensTest : public dialogrig::DialogTest {
protected:
    // The mount has to exist before game data or a screen opens an app:/ path, since it leads
    // those paths into the temporary folder. Tests write upper-case names such as VS/TWO.TPO and
    // ask for them in lower case, as app:/vs/two.tpo.
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        datakit::TpoWriter texts;
        for (const auto& [key, text] : kVersusTexts) texts.Add(key, TpoNode::String(text));
        // The bytes live in a member, so the pointer handed to the resource manager stays valid
        // until the test object is gone.
        m_texts = texts.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/Versus.txt_tpo"), m_texts.data(), m_texts.size()));
        // -1 is neither the start code nor the title code, so a test can tell that no choice has
        // ended the menu yet.
        GetMissionGlobals().uiExitCode = -1;
    }
    // Screens go first, while the game data and the path converter they work with still exist. The
    // null check covers a set-up that stopped before the system was made.
    void TearDown() override {
        if (system) system->Clear();
        GameDataMgr::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }
    // The default table and game data without a package (no mode: the
    // default table is read).
    GameDataMgr* Make(const std::vector<Map>& maps) {
        // ASSERT_TRUE cannot stand in a function that returns a value, so a failed write is only
        // recorded here and each caller checks the returned pointer.
        EXPECT_TRUE(m_dir.Write("ETC/VERSUSMAP.TPO", MapTableFile(maps, kWeathers)));
        return GameDataMgr::CreateInstance(u"app:/none.tpo");
    }
    // Returns the first object of type T that is not closed, or null. Closed objects may still be
    // in the list, so the IsClosed check is what lets a test read null as "this screen has ended".
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // Runs ten frames so that the menu can bring up its companion screens, then looks it up again
    // instead of returning the created pointer: a menu that closed itself in that time comes back
    // as null.
    UiVersus_Main* OpenMenu() {
        xgs::ui::ObjectInitParamBase param;
        m_menu = system->Create<UiVersus_Main>(param);
        Frames(10);
        return Live<UiVersus_Main>();
    }
    UiVersus_Description* Description() const { return Live<UiVersus_Description>(); }
    // The buttons are down for one frame only. The frames after it give screens time to open or
    // close; moving a cursor needs just one, which also separates two presses of the same button.
    void Press(uint32_t bits, int after = 10) {
        Frame(bits);
        Frames(after);
    }
    // Down n times from Start, then decide.
    void Choose(int downs) {
        // The count starts at the row the cursor is on. From Start, 3 reaches the map list, 4 the
        // radar switches and 6 the return question; with 0 the current row is simply chosen again.
        for (int i = 0; i < downs; ++i) Press(xgs::kUiDown, 1);
        Press(xgs::kUiDecide);
    }

    // Expected strings in the tests are made from these: the radar line "1P:On", for example,
    // joins PlayerPanel_1P and VsMode_RadarOn with a colon.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kVersusTexts = {
        {u"VsMode_Start", u"Start"},
        {u"VsMode_Map", u"Map"},
        {u"VsMode_ReturnTitle", u"Return to title"},
        {u"VexMenu_ConfirmReturn", u"Return to the title?"},
        {u"VsMode_Radar1P", u"Player 1 radar"},
        {u"VsMode_Radar2P", u"Player 2 radar"},
        {u"VsMode_RadarOn", u"On"},
        {u"VsMode_RadarOff", u"Off"},
        {u"PlayerPanel_1P", u"1P"},
        {u"PlayerPanel_2P", u"2P"},
        {u"Weather_Clear", u"Clear"},
        {u"Weather_Rain", u"Rain"},
        {u"VsMap_A", u"Harbour"},
        {u"VsMap_A_desc", u"A harbour with cranes."},
        {u"VsMap_B", u"Hills"},
        {u"VsMap_B_desc", u"Snowy hills."},
    };

    testsupport::TempDir m_dir;
    std::vector<uint8_t> m_texts;
    ObjectWeak m_menu;
};

// The description, header and footer belong to the menu's group, so they must all be gone within
// the frames of a single press.
TEST_F(VersusScreensTest, StartPlaysItsVoiceThenClosesEveryGroupScreenWithCode0) {
    ASSERT_NE(Make({{u"VsMap_A", {u"clear"}}}), nullptr);
    UiVersus_Main* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Traced("PlaySingleVoice->E110_35"));
    ASSERT_EQ(menu->GetCursor().ItemCount(), 7u);
    EXPECT_EQ(menu->GetCursor().GetItem(6)->rect.y, UiVersus_Main::kReturnY);
    EXPECT_NE(Description(), nullptr);
    EXPECT_NE(Live<UiFrame_MenuHeader>(), nullptr);
    // Checked before the press as well, so that finding the voice afterwards proves the press
    // started it.
    EXPECT_FALSE(Traced("PlaySingleVoice->E110_36"));
    Press(xgs::kUiDecide);
    EXPECT_TRUE(Traced("PlaySingleVoice->E110_36"));
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiVersus_Main::kCodeStart);
    EXPECT_EQ(Live<UiVersus_Main>(), nullptr);
    EXPECT_EQ(Description(), nullptr);
    EXPECT_EQ(Live<UiFrame_MenuHeader>(), nullptr);
    EXPECT_EQ(Live<UiFrame_MenuFooter>(), nullptr);
}

TEST_F(VersusScreensTest, TheReturnQuestionIgnoresCancelNoKeepsTheMenuYesGivesCode1) {
    ASSERT_NE(Make({{u"VsMap_A", {u"clear"}}}), nullptr);
    UiVersus_Main* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiVersus_Main>(), menu) << "the menu has no cancel";
    Choose(6);
    UiCommonDialog_Message* question = Live<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    // Index 1 is No and index 0, to its left, is Yes. A hasty decide therefore keeps the player in
    // the menu.
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiCommonDialog_Message>(), question) << "cancel cannot close it";
    Press(xgs::kUiDecide);  // No
    EXPECT_EQ(Live<UiCommonDialog_Message>(), nullptr);
    EXPECT_EQ(GetMissionGlobals().uiExitCode, -1);
    ASSERT_EQ(Live<UiVersus_Main>(), menu);

    // The menu cursor is still on the return row after No, so one decide asks the question again
    // without moving down.
    Press(xgs::kUiDecide);
    ASSERT_NE(Live<UiCommonDialog_Message>(), nullptr);
    Press(xgs::kUiLeft, 1);
    // Two things end in turn here, the question and then the menu with its group, so more frames
    // are run than for a plain press.
    Press(xgs::kUiDecide, 20);  // Yes
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiVersus_Main::kCodeTitle);
    EXPECT_EQ(Live<UiVersus_Main>(), nullptr);
    EXPECT_EQ(Description(), nullptr);
}

TEST_F(VersusScreensTest, AWeatherTheMapAllowsIsStoredWithTheMapAndClosesBothOthersDoNothing) {
    GameDataMgr* data = Make({{u"VsMap_A", {u"clear", u"rain"}}, {u"VsMap_B", {u"snow"}}});
    ASSERT_NE(data, nullptr);
    // Map 1 with weather 2 is the second map in snow. Neither value is where the lists start, so
    // the checks below can tell a stored value from a highlighted one.
    data->Progress().versus[0] = 1;
    data->Progress().versus[1] = 2;
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(Description()->GetPictureName(), u"vsmap02_snow.dds");
    Choose(3);
    UiVersus_MapSelect* maps = Live<UiVersus_MapSelect>();
    ASSERT_NE(maps, nullptr);
    EXPECT_NE(Live<UiScreen_GrayOut>(), nullptr) << "the menu is dimmed";
    EXPECT_TRUE(Traced("PlaySingleVoice->E110_34"));
    EXPECT_EQ(maps->GetCursor().GetIndex(), 0) << "the first map, whatever is stored";
    EXPECT_EQ(maps->GetSelectedMap(), 0);
    EXPECT_EQ(maps->GetDescriptionText(), u"A harbour with cranes.");
    EXPECT_EQ(maps->GetPreviewName(), u"vsmap01_clear.dds");
    // No picture exists in the test folder, so the trace of the failed lookup is the evidence that
    // the preview was really requested.
    EXPECT_TRUE(Traced("NotFound:vsmap01_clear.dds"));

    Press(xgs::kUiDecide);
    UiVersus_WeatherSelect* weathers = Live<UiVersus_WeatherSelect>();
    ASSERT_NE(weathers, nullptr);
    // The first map allows clear and rain. Snow keeps its row in the list with flag 0, which is
    // why the cursor can still reach index 2 below.
    EXPECT_EQ(weathers->GetAllowed(), (std::vector<uint8_t>{1, 1, 0}));
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(maps->GetPreviewName(), u"vsmap01_rain.dds");
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(weathers->GetCursor().GetIndex(), 2);
    EXPECT_EQ(maps->GetPreviewName(), u"vsmap01_rain.dds") << "snow is not allowed here: no preview";
    // Earlier cursor moves may have left sounds in the trace; clearing it makes the next check
    // speak of this decide alone.
    ClearTrace();
    Press(xgs::kUiDecide);
    EXPECT_EQ(Live<UiVersus_WeatherSelect>(), weathers) << "a disallowed weather decides nothing";
    EXPECT_FALSE(Traced("ui::PlayMenuSe"));
    EXPECT_EQ(data->Progress().versus[0], 1);
    EXPECT_EQ(data->Progress().versus[1], 2);

    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiVersus_WeatherSelect>(), nullptr);
    ASSERT_EQ(Live<UiVersus_MapSelect>(), maps) << "back to the map list";
    EXPECT_EQ(maps->GetCursor().GetIndex(), 0) << "the same highlight";
    EXPECT_EQ(data->Progress().versus[0], 1) << "nothing stored";

    // The weather list opens on its first row again, not on the snow row left before, so a single
    // down selects rain, index 1.
    Press(xgs::kUiDecide);
    weathers = Live<UiVersus_WeatherSelect>();
    ASSERT_NE(weathers, nullptr);
    Press(xgs::kUiDown, 1);
    Press(xgs::kUiDecide, 20);
    // Map and weather change together, from 1 and 2 to 0 and 1, and only once an allowed weather
    // is decided. Deciding the map alone stored nothing.
    EXPECT_EQ(data->Progress().versus[0], 0);
    EXPECT_EQ(data->Progress().versus[1], 1);
    EXPECT_EQ(Live<UiVersus_WeatherSelect>(), nullptr);
    EXPECT_EQ(Live<UiVersus_MapSelect>(), nullptr);
    EXPECT_EQ(Live<UiScreen_GrayOut>(), nullptr) << "the grey-out goes with them";
    ASSERT_NE(Live<UiVersus_Main>(), nullptr);
    EXPECT_EQ(Description()->GetPictureName(), u"vsmap01_rain.dds");
    EXPECT_EQ(Description()->GetWeatherName(), u"Rain");
    EXPECT_EQ(Description()->GetMapDescription(), u"A harbour with cranes.");
}

// Left means on and right means off for the highlighted row. Both players start with the radar on.
TEST_F(VersusScreensTest, RadarChangesAreStoredAtOnceAndSurviveCancel) {
    GameDataMgr* data = Make({{u"VsMap_A", {u"clear"}}});
    ASSERT_NE(data, nullptr);
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(Description()->GetRadarLine(0), u"1P:On");
    EXPECT_EQ(Description()->GetRadarLine(1), u"2P:On");
    Choose(4);
    UiVersus_RaderSetting* radar = Live<UiVersus_RaderSetting>();
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->GetLabel(1), u"Player 2 radar");
    ClearTrace();
    Press(xgs::kUiLeft, 1);
    EXPECT_TRUE(radar->IsOn(0));
    EXPECT_FALSE(Traced("ui::PlayMenuSe")) << "left on a row that is on does nothing";
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(radar->GetSelectedRow(), 1);
    // Frame is used instead of Press so that the stored value is checked straight after the frame
    // of the press, with no later frame in which it could have been written.
    Frame(xgs::kUiRight);
    EXPECT_EQ(data->Progress().versusRadar[1], 0) << "stored at once";
    EXPECT_EQ(data->Progress().versusRadar[0], 1);
    EXPECT_TRUE(Traced("ui::PlayMenuSe(カーソル移動)"));
    ClearTrace();
    Press(xgs::kUiRight, 1);
    EXPECT_FALSE(Traced("ui::PlayMenuSe")) << "right on a row that is off does nothing";
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiVersus_RaderSetting>(), nullptr);
    EXPECT_EQ(data->Progress().versusRadar[1], 0);
    EXPECT_EQ(Description()->GetRadarLine(1), u"2P:Off") << "refreshed when the menu has its input back";

    // The menu cursor has stayed on the radar row, so no downs are needed.
    Choose(0);  // the radar again: left switches player 2 back on
    radar = Live<UiVersus_RaderSetting>();
    ASSERT_NE(radar, nullptr);
    EXPECT_FALSE(radar->IsOn(1));
    // The reopened screen starts on player 1's row, hence one down before the switch for player 2.
    Press(xgs::kUiDown, 1);
    Press(xgs::kUiLeft, 1);
    EXPECT_EQ(data->Progress().versusRadar[1], 1);
}

TEST_F(VersusScreensTest, TheDownArrowShowsOnlyWhenTheListOverflowsAndAStoredMapPastTheTableReadsAs0) {
    GameDataMgr* data = Make({{u"VsMap_A", {u"clear"}}});
    ASSERT_NE(data, nullptr);
    // One map and three weathers exist, so both stored numbers are out of range. Each is read as 0
    // on its own, which gives the first map in clear weather.
    data->Progress().versus[0] = 3;
    data->Progress().versus[1] = 7;
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(Description()->GetPictureName(), u"vsmap01_clear.dds");
    EXPECT_EQ(Description()->GetMapDescription(), u"A harbour with cranes.");
    Choose(3);
    UiVersus_MapSelect* maps = Live<UiVersus_MapSelect>();
    ASSERT_NE(maps, nullptr);
    EXPECT_FALSE(maps->ShowsDownArrow());
    EXPECT_FALSE(maps->ShowsUpArrow());
    Press(xgs::kUiCancel);
    EXPECT_EQ(Live<UiVersus_MapSelect>(), nullptr);
    EXPECT_EQ(Live<UiScreen_GrayOut>(), nullptr);
    // The old screens must go before the larger table is written, so that the lookups below find
    // only the new menu, which has to read the file afresh under the same game data.
    system->Clear();

    // Twelve maps of 40 in a frame 400 tall: two lie below it.
    std::vector<Map> many(12, Map{u"VsMap_A", {u"clear"}});
    EXPECT_TRUE(m_dir.Write("ETC/VERSUSMAP.TPO", MapTableFile(many, kWeathers)));
    ASSERT_NE(OpenMenu(), nullptr);
    Choose(3);
    maps = Live<UiVersus_MapSelect>();
    ASSERT_NE(maps, nullptr);
    EXPECT_TRUE(maps->ShowsDownArrow());
    EXPECT_FALSE(maps->ShowsUpArrow());
    // Eleven downs take the highlight from map 0 to map 11, the last; the extra frames then let
    // the scrolling settle.
    for (int i = 0; i < 11; ++i) Press(xgs::kUiDown, 1);
    Frames(20);
    EXPECT_EQ(maps->GetSelectedMap(), 11);
    // Half the remaining way a frame: the last map's bottom reaches the
    // frame's to within the pixel the whole-number offset drops.
    EXPECT_NEAR(maps->GetScrollOffset()[1], 80, 1);
    EXPECT_TRUE(maps->ShowsUpArrow());
    EXPECT_FALSE(maps->ShowsDownArrow());
}

TEST_F(VersusScreensTest, AnEmptyOrMissingTableShowsNoMapAndMapOpensNothing) {
    // The empty case has to run first: it writes the file that the missing case then removes.
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        if (missing) {
            std::filesystem::remove(m_dir.File("ETC/VERSUSMAP.TPO"));
            // The instance from the first pass is still alive and is dropped before a new one is
            // created.
            GameDataMgr::DestroyInstance();
            ASSERT_NE(GameDataMgr::CreateInstance(u"app:/none.tpo"), nullptr);
        } else {
            ASSERT_NE(Make({}), nullptr);
        }
        ASSERT_NE(OpenMenu(), nullptr);
        EXPECT_EQ(Description()->GetPictureName(), u"");
        // The weather name is blank even in the empty case, where the weather table has its three
        // rows: without a map there is no weather to show.
        EXPECT_EQ(Description()->GetWeatherName(), u"");
        EXPECT_EQ(Description()->GetMapDescription(), u"");
        EXPECT_EQ(Description()->GetRadarLine(0), u"1P:On");
        Choose(3);
        EXPECT_EQ(Live<UiVersus_MapSelect>(), nullptr);
        EXPECT_EQ(Live<UiScreen_GrayOut>(), nullptr);
        EXPECT_NE(Live<UiVersus_Main>(), nullptr);
        // Clears the screens so that the next pass cannot find this pass's menu, and so that its
        // cursor starts at Start again.
        system->Clear();
    }
}

TEST_F(VersusScreensTest, TheModesTableIsReadByTheDescriptionAndTheMapSelectAlike) {
    // The default table has one map; the mode names another with two.
    EXPECT_TRUE(m_dir.Write("ETC/VERSUSMAP.TPO", MapTableFile({{u"VsMap_A", {u"clear"}}}, kWeathers)));
    EXPECT_TRUE(m_dir.Write("VS/TWO.TPO",
                            MapTableFile({{u"VsMap_A", {u"clear"}}, {u"VsMap_B", {u"snow"}}}, kWeathers)));
    datakit::TpoWriter weapons;
    weapons.Add(u"table", TpoNode::Array({}));
    EXPECT_TRUE(m_dir.Write("WEAPONS.TPO", weapons.Write(datakit::Endian::Little)));
    // The last element names the map table of the mode. The 2 just before it is the type that
    // GetCurrentModeType returns below.
    TpoNode mode = TpoNode::Array({TpoNode::String(u"Versus"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""),
                                   TpoNode::String(u"VS.DAT"), TpoNode::Array({}), TpoNode::Array({}), TpoNode::Int(0),
                                   TpoNode::Int(0), TpoNode::Int(2), TpoNode::String(u"app:/vs/two.tpo")});
    datakit::TpoWriter package;
    package.Add(u"PackageName", TpoNode::String(u"V"));
    package.Add(u"ModeList", TpoNode::Array({mode}));
    package.Add(u"WeaponTable", TpoNode::String(u"app:/weapons.tpo"));
    EXPECT_TRUE(m_dir.Write("BASE.TPO", package.Write(datakit::Endian::Little)));
    GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/base.tpo");
    ASSERT_NE(data, nullptr);
    data->SetMode(0);
    ASSERT_EQ(data->GetCurrentModeType(), 2);
    EXPECT_EQ(versus::ModeMapTablePath(), u"app:/vs/two.tpo");
    // Index 1 tells the two tables apart: the default table with its single map would read it as 0
    // and show vsmap01, while the mode's table has that row.
    data->Progress().versus[0] = 1;
    data->Progress().versus[1] = 2;
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(Description()->GetPictureName(), u"vsmap02_snow.dds") << "map 1 exists in the mode's table";
    EXPECT_EQ(Description()->GetMapDescription(), u"Snowy hills.");
    Choose(3);
    UiVersus_MapSelect* maps = Live<UiVersus_MapSelect>();
    ASSERT_NE(maps, nullptr);
    // The default table would give one row here, so the count shows that the map list follows the
    // mode as the description does.
    EXPECT_EQ(maps->GetCursor().ItemCount(), 2u);
}

}  // namespace versus_screens_test
