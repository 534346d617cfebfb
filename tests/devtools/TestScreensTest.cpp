// The developer's test screens driven by UI input records through the
// process's UI system, without a device, over a game data manager whose
// package, weapon table and weapon text file the data kit writes: the
// soldier editor's cursor across the two players and its clamp to a row's
// slots, the soldier type stepped within the table, a negative weapon index
// shown and stored as 0, the weapon grid opened on a slot (covering the
// editor) on the equipped weapon's last match, its group and row rules,
// scrolling, decide and cancel telling the editor, an empty group; the weapon
// text file missing, unreadable or short; the tag spans of a description; the
// fader's timed fades and input; the loading test's close 61 updates after
// Notify; the turning menus' transform, cursor and close; the slide test's
// covering; and the console rows that open the ending scenes and the save
// dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../ui/framework/dialogs/DialogRig.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "devtools/testscreens/TestScreenFactories.h"
#include "devtools/testscreens/Ui3DTest.h"
#include "devtools/testscreens/UiFadeScreenTest.h"
#include "devtools/testscreens/UiLoadingTest.h"
#include "devtools/testscreens/UiSoldierSelect.h"
#include "devtools/testscreens/UiTest.h"
#include "devtools/testscreens/UiWeaponSelect.h"
#include "devtools/testscreens/WeaponTextTable.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/debug/DebugSystem.h"
#include "framework/ui/UiScreenFactories.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/framework/scenes/UiBG.h"

namespace test_screens_test {

using datakit::TpoNode;
using xgs::ui::ObjectWeak;

// Keeps the values in the order given and writes them little-endian, whereas the screen texts in
// SetUp are written big-endian. Taking the list by value lets callers pass a braced list or a
// vector alike.
std::vector<uint8_t> Document(std::vector<std::pair<std::u16string, TpoNode>> values) {
    datakit::TpoWriter writer;
    for (auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// The test weapons: twenty rifles (category 0) and three lasers (category
// 1), the lasers at rows 1, 3 and 5 between the first rifles.
struct TestWeapon {
    // Serves both as the weapon table's name and as the stem of the row's texts, so R00 is also
    // "jpR00" and "About R00".
    std::u16string name;
    // Matched against the category ids of a soldier's slot, and the row of its label in the
    // package's SoldierWeaponCategory list.
    int32_t category;
};
// The row number is what a loadout stores, and the expected numbers in the tests depend on this
// order: R00, L0, R01, L1, R02, L2, then R03 at row 6. From row 6 on a rifle's row is its number
// plus 3, up to R19 at row 22. Moving a laser changes kL1, kL2 and the literal rows in MakeData
// and the tests.
std::vector<TestWeapon> TestWeapons() {
    std::vector<TestWeapon> weapons;
    int32_t rifle = 0;
    for (int32_t row = 0; row < 23; ++row) {
        if (row == 1 || row == 3 || row == 5) {
            // Integer division turns rows 1, 3 and 5 into the digits 0, 1 and 2.
            weapons.push_back({u"L" + std::u16string(1, static_cast<char16_t>(u'0' + row / 2)), 1});
        } else {
            // Two digits from the rifle count, not from the row: row 4 is the third rifle, so it
            // becomes R02.
            const std::u16string number = {static_cast<char16_t>(u'0' + rifle / 10),
                                           static_cast<char16_t>(u'0' + rifle % 10)};
            weapons.push_back({u"R" + number, 0});
            ++rifle;
        }
    }
    return weapons;
}
constexpr int32_t kL1 = 3;  // the second laser's row
// The third laser's row; 5 / 2 = 2 gives it the name L2.
constexpr int32_t kL2 = 5;

// The weapon text: per row the name and description in the three
// languages; the English description of row 0 carries tags.
std::vector<uint8_t> WeaponTextFile(size_t rows) {
    // Stops at the smaller of `rows` and the weapon count. A count of 2 yields the texts of R00
    // and L0 alone, which is how the short-table test gets weapons that have no text row.
    std::vector<TpoNode> table;
    const std::vector<TestWeapon> weapons = TestWeapons();
    for (size_t i = 0; i < rows && i < weapons.size(); ++i) {
        const std::u16string& n = weapons[i].name;
        // Two columns per language, name before description: Japanese in 0 and 1, English in 2 and
        // 3, Chinese in 4 and 5. Language n therefore has its name in column 2n, which the
        // Name(row, language) checks rely on.
        table.push_back(TpoNode::Array({TpoNode::String(u"jp" + n), TpoNode::String(u"jp about " + n),
                                        TpoNode::String(n), TpoNode::String(i == 0 ? u"A<b>C<d" : u"About " + n),
                                        TpoNode::String(u"cn" + n), TpoNode::String(u"cn about " + n)}));
    }
    return Document({{u"text_table", TpoNode::Array(table)}});
}

// Sets up real files in a temporary directory, a console and a game data manager around the dialog
// rig's UI system. A test opens a screen by a console line or directly, drives it one frame at a
// time with Step, and reads the result from the screen and from the loadout record. The file names
// written here are upper case while the paths that open them are lower or mixed case, so a new
// test file should follow the same pattern.
class TestScreensTest : public dialogrig::DialogTest {
protected:
    // The base goes first because `system` is used below. The path mount has to stand before
    // MakeData, which opens its package as app:/base.tpo. A failed ASSERT here makes the framework
    // skip the test body but still run TearDown.
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        auto* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        datakit::TpoWriter texts;
        for (const auto& [key, text] : kScreenTexts) texts.Add(key, TpoNode::String(text));
        // Registration receives just a pointer and a length, so the bytes are kept in a member,
        // which lives until the fixture itself goes.
        m_texts = texts.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/TestScreens.txt_tpo"), m_texts.data(), m_texts.size()));
        m_debug = xgs::debug::System::CreateInstance();
        RegisterDebugConsoleCommands();
        testscreens::ProvideTestScreenFactories();
        xgs::ui::RegisterUiScreenFactories(system->Factories());
        ASSERT_TRUE(m_dir.Write("WEAPONTEXT.TPO", WeaponTextFile(TestWeapons().size())));
        // The default data set, with a complete weapon text file. Tests that need another text
        // file, or none, call MakeData again with their own path.
        MakeData(u"app:/weapontext.tpo");
    }
    // The screens are cleared first, while the game data, the factories and the debug system they
    // were opened with still exist. The base comes last since it set up `system`, and the check
    // covers a set-up that ended before there was one.
    void TearDown() override {
        if (system) system->Clear();
        GameDataMgr::DestroyInstance();
        xgs::ui::ClearUiScreenFactories();
        xgs::debug::System::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }

    // The package: three soldier types (three, two and four slots), the
    // weapon table, the two category labels and the weapon text file at
    // `weaponText` (none when null). Player 0 on type 0, player 1 on type 1.
    GameDataMgr* MakeData(const char16_t* weaponText) {
        // Dropping the previous manager lets a test call this again in mid-run. Pointers got
        // earlier from GetInstance or Weapons are stale after that. The checks in this function
        // are EXPECT because the framework's ASSERT needs a function returning void.
        GameDataMgr::DestroyInstance();
        std::vector<TpoNode> weapons;
        for (const TestWeapon& w : TestWeapons())
            weapons.push_back(TpoNode::Array({TpoNode::String(w.name), TpoNode::String(u"app:/object/rifle.tpo"),
                                              TpoNode::Int(w.category), TpoNode::Float(0.0f), TpoNode::Float(1.0f),
                                              TpoNode::Int(0)}));
        EXPECT_TRUE(m_dir.Write("WEAPONS.TPO", Document({{u"table", TpoNode::Array(weapons)}})));
        EXPECT_TRUE(m_dir.Write("MISSIONS.TPO",
                                Document({{u"table", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/M")})})}})));
        // The order of the category ids becomes the order of the grid's groups, and repeats are
        // kept: {1, 0, 1} gives lasers, rifles and lasers again. The id 7 used below has neither
        // weapons nor a label, which makes the empty group.
        const auto slot = [](const char16_t* key, std::vector<int32_t> categories) {
            std::vector<TpoNode> ids;
            for (int32_t c : categories) ids.push_back(TpoNode::Int(c));
            return TpoNode::Array({TpoNode::String(key), TpoNode::String(u"R00"), TpoNode::Array(ids)});
        };
        // The length of the slot list is the type's slot count, so the three types below have 3, 2
        // and 4 slots. The cursor tests depend on these being different.
        const auto soldier = [](const char16_t* key, std::vector<TpoNode> slots) {
            return TpoNode::Array({TpoNode::Int(0), TpoNode::String(key), TpoNode::String(u"app:/object/s.tpo"),
                                   TpoNode::Array({TpoNode::Float(100.0f), TpoNode::Float(1.0f)}),
                                   TpoNode::Array(std::move(slots))});
        };
        std::vector<TpoNode> difficulties(5, TpoNode::Array({TpoNode::Array({TpoNode::Float(1.0f)})}));
        const TpoNode mode = TpoNode::Array(
            {TpoNode::String(u"M"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""), TpoNode::String(u"E.DAT"),
             TpoNode::Array({TpoNode::String(u"app:/missions.tpo")}), TpoNode::Array(difficulties), TpoNode::Int(0),
             TpoNode::Int(0), TpoNode::Int(7)});
        std::vector<std::pair<std::u16string, TpoNode>> package = {
            {u"PackageName", TpoNode::String(u"T")},
            {u"ModeList", TpoNode::Array({mode})},
            {u"SoldierInit",
             TpoNode::Array({soldier(u"Test_Rifleman", {slot(u"Test_Slot1", {0, 1}), slot(u"Test_Slot2", {1, 0, 1}),
                                                        slot(u"Test_Slot3", {7})}),
                             soldier(u"Test_Flyer", {slot(u"Test_Slot1", {1}), slot(u"Test_Slot2", {0})}),
                             soldier(u"Test_Heavy", {slot(u"Test_Slot1", {0}), slot(u"Test_Slot2", {0}),
                                                     slot(u"Test_Slot3", {0}), slot(u"Test_Slot4", {1})})})},
            {u"SoldierWeaponCategory",
             TpoNode::Array({TpoNode::Array({TpoNode::String(u"Test_CatRifle")}),
                             TpoNode::Array({TpoNode::String(u"Test_CatLaser")})})},
            {u"WeaponTable", TpoNode::String(u"app:/weapons.tpo")}};
        // With null the entry is left out of the package altogether, which is a different case
        // from an entry that names a file that isn't there.
        if (weaponText) package.emplace_back(u"WeaponText", TpoNode::String(weaponText));
        EXPECT_TRUE(m_dir.Write("BASE.TPO", Document(package)));
        GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/base.tpo");
        // These two counts check the kit's own files: if the package or the weapon table were
        // misread, the failure shows here and not as a puzzling result in a screen test.
        EXPECT_EQ(data->GetTable().GetSoldierCount(), 3);
        EXPECT_EQ(data->GetTable().GetWeaponCount(), 23);
        EXPECT_TRUE(data->SelectSoldier(0, 0));
        EXPECT_TRUE(data->SelectSoldier(1, 1));
        // Player 0: R00, L1, R01; player 1: L0, R02.
        const int32_t p0[3] = {0, kL1, 2};
        // Weapon-table rows, one per slot. They are stored below under the soldier type selected
        // just above, since the loadout record is indexed by player, then type, then slot.
        const int32_t p1[2] = {1, 4};
        for (int32_t k = 0; k < 3; ++k) Weapons(0, 0)[k] = p0[k];
        for (int32_t k = 0; k < 2; ++k) Weapons(1, 1)[k] = p1[k];
        return data;
    }
    // Points into the live record, so a test can read what a screen stored or change it behind the
    // screen's back; nothing is told of such a write. The slot is the index into the result, and
    // the pointer must not be kept across MakeData.
    static int32_t* Weapons(int32_t player, int32_t soldier) {
        return GameDataMgr::GetInstance()->EquipmentRecord().loadouts[player].weapons[soldier];
    }

    // One UI frame: the words of every player (held, and pressed with its
    // repeat).
    void Step(uint32_t pressed = 0, uint32_t held = 0) {
        // A pressed key counts as held in the same frame. The held word is cleared again after the
        // frame, so a key doesn't leak into the next one, including the frames run by Frame and
        // Frames directly.
        input.anyWords[xgs::UiInput::kHeld] = held | pressed;
        Frame(pressed);
        input.anyWords[xgs::UiInput::kHeld] = 0;
    }
    // One frame per key in list order, with no idle frame at the end. A test that ends the list
    // with decide adds a Step of its own before it looks for the new screen.
    void Keys(std::initializer_list<uint32_t> keys) {
        for (uint32_t key : keys) Step(key);
    }
    // Gives the first open object of the type, or null. A closed object can stay in the live list
    // until a later frame, so it is skipped here, and a newly created one is found once a frame
    // has taken it out of the pending queue. The pointer doesn't keep the object alive.
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // Uses the same filter as Live, so a screen stops counting as soon as it has closed, even if
    // it is still in the list.
    template <typename T>
    int Count() const {
        int n = 0;
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) ++n;
        return n;
    }
    // The console line merely queues the editor and the Step brings it into the live list. The
    // answer is null when that fails, so callers assert on it before use.
    UiSoldierSelect* OpenEditor() {
        EXPECT_TRUE(m_debug->ExecuteLine(u"ui_create soldierselect"));
        Step();
        return Live<UiSoldierSelect>();
    }
    static std::vector<std::u16string> Texts(const std::vector<UiSoldierSelect::Line>& lines) {
        std::vector<std::u16string> out;
        for (const auto& line : lines) out.push_back(line.text);
        return out;
    }

    // Label keys as MakeData writes them into the package, with the text the screens show. A key
    // used there needs an entry here for the label to be found.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kScreenTexts = {
        {u"Test_Rifleman", u"Rifleman"}, {u"Test_Flyer", u"Flyer"},    {u"Test_Heavy", u"Heavy"},
        {u"Test_Slot1", u"First"},       {u"Test_Slot2", u"Second"},   {u"Test_Slot3", u"Third"},
        {u"Test_Slot4", u"Fourth"},      {u"Test_CatRifle", u"Rifles"}, {u"Test_CatLaser", u"Lasers"},
    };

    testsupport::TempDir m_dir;
    std::vector<uint8_t> m_texts;
    xgs::debug::System* m_debug = nullptr;
};

TEST_F(TestScreensTest, TheEditorListsBothPlayersTypesAndWeaponsWithTheirLabels) {
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->HasLists());
    EXPECT_EQ(editor->GetTypeNames(), (std::vector<std::u16string>{u"Rifleman", u"Flyer", u"Heavy"}));
    EXPECT_EQ(Texts(editor->GetLines()),
              (std::vector<std::u16string>{u"兵種・兵装選択", u"Soldier Type: Rifleman", u"First:R00", u"Second:L1",
                                           u"Third:R01", u"Soldier Type: Flyer", u"First:L0", u"Second:R02",
                                           u"L/R:Change Soldier Type B:Exit"}));
    // Lines 1 to 4 for player 0, 6 to 8 for player 1, 20 pixels apart.
    const std::vector<UiSoldierSelect::Line>& lines = editor->GetLines();
    // The texts are packed in the list but their places are not: player 1's type is entry 5, yet
    // stands at 6 x 20 = 120. Player 0 takes five rows, one type and four slots, so the Rifleman's
    // three slots leave one row blank. Entry 7 is accordingly at 8 x 20 = 160.
    EXPECT_FLOAT_EQ(lines[1].y - editor->GetY(), 20.0f);
    EXPECT_FLOAT_EQ(lines[5].y - editor->GetY(), 120.0f);
    EXPECT_FLOAT_EQ(lines[7].y - editor->GetY(), 160.0f);
    EXPECT_TRUE(lines[1].highlighted);
    EXPECT_EQ(editor->GetFooter(), u"L/R:Change Soldier Type B:Exit");
    EXPECT_TRUE(editor->GetFlags() & xgs::ui::Object::kCovers);
    // The footer follows the cursor: on a type row it offers left and right, on a slot row the
    // weapon change.
    Step(xgs::kUiDown);
    EXPECT_TRUE(editor->GetLines()[2].highlighted);
    EXPECT_EQ(editor->GetFooter(), u"A:Change Weapon         B:Exit");
}

TEST_F(TestScreensTest, TheCursorCrossesThePlayersAndClampsToARowsSlots) {
    struct Case {
        const char* name;
        int32_t soldier0;
        int32_t soldier1;
        std::vector<uint32_t> keys;
        // Cursor places are fixed, whatever the slot counts: 0 is player 0's type and 1 to 4 its
        // slots, 5 is player 1's type and 6 to 9 its slots. Places without a slot are stepped
        // over.
        int32_t cursor;
    };
    const uint32_t D = xgs::kUiDown, U = xgs::kUiUp;
    // Traced for the last case, two slots against four: the downs go 1, 2, 5, 6, 7, 8, 9 and stay
    // on 9, then the ups go 8, 7, 6, 5 and land on 2, because places 3 and 4 don't exist for a
    // type with two slots.
    const Case kCases[] = {
        {"three downs: player 0's last slot", 0, 1, {D, D, D}, 3},
        {"past player 0's last slot: player 1's type", 0, 1, {D, D, D, D}, 5},
        {"up from player 1's type: player 0's last slot", 0, 1, {D, D, D, D, U}, 3},
        {"down stops on player 1's last slot", 0, 1, {D, D, D, D, D, D, D, D}, 7},
        {"up stops on the first line", 0, 1, {U, U}, 0},
        {"four slots: down reaches the fifth column", 2, 1, {D, D, D, D}, 4},
        {"the last line is 9", 1, 2, {D, D, D, D, D, D, D, D, D, D}, 9},
        {"up onto a type of fewer slots: its last slot", 1, 2, {D, D, D, D, D, D, D, D, U, U, U, U, U}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both types are chosen before the editor opens, so that it starts with the slot counts of
        // this case.
        ASSERT_TRUE(GameDataMgr::GetInstance()->SelectSoldier(0, c.soldier0));
        ASSERT_TRUE(GameDataMgr::GetInstance()->SelectSoldier(1, c.soldier1));
        UiSoldierSelect* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        for (uint32_t key : c.keys) Step(key);
        EXPECT_EQ(editor->GetCursor(), c.cursor);
        // Removes this case's editor. Otherwise the next OpenEditor could answer with the old one,
        // whose cursor has already moved.
        system->Clear();
    }
}

TEST_F(TestScreensTest, LeftAndRightStepTheTypeWithinTheTableIntoTheGameData) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The cursor starts on player 0's type, so left and right act on it at once and the selection
    // in the game data changes in the same frame.
    Step(xgs::kUiLeft);
    EXPECT_EQ(data->GetSelectedSoldier(0), 0) << "not below the first row";
    Step(xgs::kUiRight);
    EXPECT_EQ(data->GetSelectedSoldier(0), 1);
    EXPECT_EQ(editor->GetSlotCount(0), 2);
    // The first right goes from 1 to 2, the second has no row to go to.
    Keys({xgs::kUiRight, xgs::kUiRight});
    EXPECT_EQ(data->GetSelectedSoldier(0), 2) << "not past the last row";
    EXPECT_EQ(editor->GetSlotCount(0), 4);
    EXPECT_EQ(editor->GetLines()[1].text, u"Soldier Type: Heavy");
    // On a slot, left and right change nothing; player 1's type is its own.
    Keys({xgs::kUiDown, xgs::kUiLeft});
    EXPECT_EQ(data->GetSelectedSoldier(0), 2);
    // The cursor stands on place 1 here. Player 0 now has the four-slot type, so four downs pass
    // 2, 3 and 4 and reach 5, player 1's type, where left steps it from 1 to 0.
    Keys({xgs::kUiDown, xgs::kUiDown, xgs::kUiDown, xgs::kUiDown, xgs::kUiLeft});
    EXPECT_EQ(editor->GetCursor(), 5);
    EXPECT_EQ(data->GetSelectedSoldier(1), 0);
    EXPECT_EQ(data->GetSelectedSoldier(0), 2);
    EXPECT_EQ(editor->GetSlotCount(1), 3);
}

TEST_F(TestScreensTest, ANegativeWeaponIndexIsShownAndStoredAsZero) {
    // Set before the editor opens, so the correction has to happen in its first read, and in the
    // stored record as well as in the shown text.
    Weapons(0, 0)[2] = -5;
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetEquipped(0, 2), 0);
    EXPECT_EQ(Weapons(0, 0)[2], 0);
    EXPECT_EQ(editor->GetLines()[4].text, u"Third:R00");
    // Written behind its back: shown again only after the re-read message.
    Weapons(0, 0)[1] = -1;
    Weapons(0, 0)[0] = kL2;
    Step();
    EXPECT_EQ(editor->GetEquipped(0, 0), 0);
    // The message just marks the editor; the loadout is read again in the next frame, hence the
    // pending flag between the two. The negative index is corrected on this read too.
    system->SendMessage(UiSoldierSelect::kRefreshMessage, nullptr);
    EXPECT_TRUE(editor->IsRefreshPending());
    Step();
    EXPECT_FALSE(editor->IsRefreshPending());
    EXPECT_EQ(editor->GetEquipped(0, 0), kL2);
    EXPECT_EQ(editor->GetEquipped(0, 1), 0);
    EXPECT_EQ(Weapons(0, 0)[1], 0);
    EXPECT_EQ(editor->GetLines()[2].text, u"First:L2");
}

TEST_F(TestScreensTest, DecideOnASlotOpensTheGridOverTheEditorAndCancelClosesIt) {
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Decide on place 0, a type row. The idle frame after it matters: a grid that had been created
    // would still be pending without it, and the null check would prove nothing.
    Step(xgs::kUiDecide);
    Step();
    EXPECT_EQ(Live<UiWeaponSelect>(), nullptr) << "decide on a type opens nothing";
    // Two downs put the cursor on place 2, and the slot handed to the grid is the place minus one.
    Keys({xgs::kUiDown, xgs::kUiDown, xgs::kUiDecide});
    Step();
    UiWeaponSelect* grid = Live<UiWeaponSelect>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetPlayer(), 0);
    EXPECT_EQ(grid->GetSlot(), 1);
    EXPECT_TRUE(editor->IsCovered());
    // The grid takes the keys; the editor waits.
    Step(xgs::kUiUp);
    EXPECT_EQ(editor->GetCursor(), 2);
    Step(xgs::kUiCancel);
    EXPECT_EQ(Live<UiWeaponSelect>(), nullptr);
    // The grid is closed at once but has to leave the live list before the editor counts as
    // uncovered; only then does the editor take the cancel that follows.
    Frames(2);
    EXPECT_FALSE(editor->IsCovered());
    Step(xgs::kUiCancel);
    EXPECT_EQ(Live<UiSoldierSelect>(), nullptr);
}

TEST_F(TestScreensTest, TheGridStartsOnTheLastMatchKeepsOrClampsTheRowAndDecideEquips) {
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    Keys({xgs::kUiDown, xgs::kUiDown, xgs::kUiDecide});
    Step();
    UiWeaponSelect* grid = Live<UiWeaponSelect>();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->HasLists());
    // Slot 2 takes lasers, rifles and lasers again, in that order.
    ASSERT_EQ(grid->GetGroups().size(), 3u);
    EXPECT_EQ(grid->GetGroupNames(), (std::vector<std::u16string>{u"Lasers", u"Rifles", u"Lasers"}));
    EXPECT_EQ(grid->GetGroups()[0].size(), 3u);
    EXPECT_EQ(grid->GetGroups()[1].size(), 20u);
    EXPECT_EQ(grid->GetGroups()[1][1].weapon, 2) << "in weapon-table order";
    // L1 is in groups 0 and 2, because both list the lasers. The search keeps the last match, so
    // the grid starts in group 2, and the view is scrolled by one group to bring it in.
    EXPECT_EQ(grid->GetStartWeapon(), kL1);
    EXPECT_EQ(grid->GetGroup(), 2) << "the last group holding the equipped weapon";
    EXPECT_EQ(grid->GetItem(), 1);
    EXPECT_EQ(grid->GetFirstGroup(), 1);
    EXPECT_EQ(grid->GetFirstItem(), 0);
    EXPECT_EQ(grid->GetDescription(), u"About L1");

    Step(xgs::kUiLeft);
    EXPECT_EQ(grid->GetGroup(), 1);
    EXPECT_EQ(grid->GetItem(), 1) << "long enough: the row is kept";
    // From row 1, fourteen downs reach row 15. With fifteen rows in view the first one shown is 15
    // - 14 = 1.
    for (int i = 0; i < 14; ++i) Step(xgs::kUiDown);
    EXPECT_EQ(grid->GetItem(), 15);
    EXPECT_EQ(grid->GetFirstItem(), 1) << "fifteen rows show";
    // Ten downs would lead to row 25, but the rifles end at 19, which puts the first row shown at
    // 19 - 14 = 5.
    for (int i = 0; i < 10; ++i) Step(xgs::kUiDown);
    EXPECT_EQ(grid->GetItem(), 19) << "stops on the last";
    EXPECT_EQ(grid->GetFirstItem(), 5);
    // Row 19 is cut to 2, the last of three lasers. The view scrolls no further than it must, so
    // its first row goes from 5 to 2 and not back to 0.
    Step(xgs::kUiLeft);
    EXPECT_EQ(grid->GetGroup(), 0);
    EXPECT_EQ(grid->GetItem(), 2) << "too short: its last row";
    EXPECT_EQ(grid->GetFirstGroup(), 0);
    EXPECT_EQ(grid->GetFirstItem(), 2);
    Step(xgs::kUiLeft);
    EXPECT_EQ(grid->GetGroup(), 0) << "not left of the first group";
    // The third right has no group to go to. Row 2 fits both the rifles and the lasers, so it is
    // kept, and in the lasers it is L2.
    Keys({xgs::kUiRight, xgs::kUiRight, xgs::kUiRight});
    EXPECT_EQ(grid->GetGroup(), 2);
    EXPECT_EQ(grid->GetItem(), 2);
    EXPECT_EQ(grid->GetSelectedWeapon(), kL2);
    // The shown cells: the group names, then each group's rows.
    ASSERT_GE(grid->GetLines().size(), 3u);
    EXPECT_EQ(grid->GetLines()[0].text, u"武器選択");
    EXPECT_EQ(grid->GetLines()[1].text, u"Lasers");

    // Decide writes the weapon into the record and closes the grid in one frame. The editor shows
    // it a frame later, as it re-reads on the message it was sent.
    Step(xgs::kUiDecide);
    EXPECT_EQ(Weapons(0, 0)[1], kL2);
    EXPECT_EQ(Live<UiWeaponSelect>(), nullptr);
    Step();
    EXPECT_EQ(editor->GetEquipped(0, 1), kL2);
    EXPECT_EQ(editor->GetLines()[3].text, u"Second:L2");
}

TEST_F(TestScreensTest, AnEmptyGroupDecidesNothingAndCancelStillTellsTheEditor) {
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Three downs lead to slot index 2, whose one category, 7, has no weapons. The grid still
    // opens, with one group that is empty.
    Keys({xgs::kUiDown, xgs::kUiDown, xgs::kUiDown, xgs::kUiDecide});
    Step();
    UiWeaponSelect* grid = Live<UiWeaponSelect>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetGroups().size(), 1u);
    EXPECT_TRUE(grid->GetGroups()[0].empty());
    EXPECT_EQ(grid->GetGroupNames()[0], u"") << "category 7 has no label";
    EXPECT_EQ(grid->GetItem(), 0);
    EXPECT_EQ(grid->GetSelectedWeapon(), -1);
    EXPECT_EQ(grid->GetDescription(), u"");
    // With no rows and no second group, neither key may move the cursor; an index other than 0
    // would point past the empty list.
    Keys({xgs::kUiDown, xgs::kUiRight});
    EXPECT_EQ(grid->GetItem(), 0);
    Step(xgs::kUiDecide);
    EXPECT_EQ(Live<UiWeaponSelect>(), grid) << "nothing to equip";
    EXPECT_EQ(Weapons(0, 0)[2], 2);
    // What changed meanwhile shows once the grid has told the editor.
    Weapons(0, 0)[2] = 6;
    Step(xgs::kUiCancel);
    EXPECT_EQ(Live<UiWeaponSelect>(), nullptr);
    Step();
    EXPECT_EQ(editor->GetEquipped(0, 2), 6);
}

TEST_F(TestScreensTest, AGridWhoseEditorHasGoneStillEquipsAndCloses) {
    UiWeaponSelect::InitParam param;
    param.player = 1;
    param.slot = 1;
    {
        // Opened just to obtain a weak reference that has expired. The inner scope also keeps the
        // editor's pointer from being used after the Clear.
        UiSoldierSelect* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        param.opener = editor->GetWeakSelf();
        system->Clear();
        EXPECT_TRUE(param.opener.Expired());
    }
    // Created directly, with no editor to do it. Player 1's second slot takes rifles alone, so
    // there is one group, and the equipped R02 is its row 2.
    system->Create<UiWeaponSelect>(param);
    Step();
    UiWeaponSelect* grid = Live<UiWeaponSelect>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetGroups().size(), 1u);
    EXPECT_EQ(grid->GetItem(), 2) << "R02 is the rifles' third";
    Keys({xgs::kUiDown, xgs::kUiDecide});
    // Down moves from R02 to R03, which is weapon-table row 6 because the three lasers lie between
    // the first rifles.
    EXPECT_EQ(Weapons(1, 1)[1], 6);
    EXPECT_EQ(Live<UiWeaponSelect>(), nullptr);
}

TEST_F(TestScreensTest, AMissingWeaponTextClosesBothScreensAndAnUnreadableOneLeavesThemEmpty) {
    ASSERT_TRUE(m_dir.Write("BROKEN.TPO", std::string("this is no parameter document")));
    struct Case {
        const char* name;
        const char16_t* path;
        const char* trace;
        // Whether the screen stays open. A file that can't be found closes it, while a file that
        // is there but can't be parsed leaves it open with empty lists.
        bool open;
    };
    const Case kCases[] = {
        {"no entry", nullptr, "File not found[]", false},
        {"no file", u"app:/nothere.tpo", "File not found[app:/nothere.tpo]", false},
        {"no parameter document", u"app:/broken.tpo", "app:/broken.tpo TPOファイルの読み込み失敗", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The text path is part of the package, so each case needs a manager of its own.
        MakeData(c.path);
        ClearTrace();
        for (const char16_t* name : {u"soldierselect", u"weaponselect"}) {
            SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
            xgs::ui::ObjectInitParamBase param;
            const ObjectWeak made = system->CreateObject(name, param);
            ASSERT_FALSE(made.Expired());
            // Checked before any frame has run, so the closing must come from the construction
            // itself. The object still exists here and goes with the next Step.
            EXPECT_EQ(made.Lock()->IsClosed(), !c.open) << "closed in its construction";
            EXPECT_TRUE(Traced(c.trace));
            Step();
            EXPECT_EQ(made.Expired(), !c.open);
            // The handle is one of two screen types; a cast to the other gives nothing, so each
            // block checks its own screen and is passed over for the other.
            if (auto editor = xgs::ui::LockAs<UiSoldierSelect>(made)) {
                EXPECT_FALSE(editor->HasLists());
                EXPECT_TRUE(editor->GetTypeNames().empty());
                EXPECT_EQ(editor->GetSlotCount(0), 0);
            }
            if (auto grid = xgs::ui::LockAs<UiWeaponSelect>(made)) EXPECT_TRUE(grid->GetGroups().empty());
            if (c.open) {
                // Cancel still closes what has nothing to show.
                Step(xgs::kUiCancel);
                Step();
                EXPECT_TRUE(made.Expired());
            }
        }
    }
}

TEST_F(TestScreensTest, AShortTextTableGivesEmptyNamesInsteadOfReadingPastIt) {
    ASSERT_TRUE(m_dir.Write("SHORT.TPO", WeaponTextFile(2)));
    MakeData(u"app:/short.tpo");
    testscreens::WeaponTextTable table;
    // Open takes no path, so it has to get it from the game data, which is why MakeData comes
    // first.
    ASSERT_EQ(table.Open(), testscreens::WeaponTextTable::State::kLoaded);
    EXPECT_EQ(table.RowCount(), 2);
    // The arguments are row and language, with 0 for Japanese, 1 for English and 2 for Chinese.
    EXPECT_EQ(table.Name(1, 1), u"L0");
    EXPECT_EQ(table.Name(1, 0), u"jpL0");
    EXPECT_EQ(table.Name(1, 2), u"cnL0");
    EXPECT_EQ(table.Name(1, 7), u"jpL0") << "an unknown language reads as Japanese";
    // Row 2 equals the row count and is the first one past the end; the edge matters more here
    // than the far value 5000 below.
    EXPECT_EQ(table.Name(2, 1), u"");
    EXPECT_EQ(table.Name(-1, 1), u"");
    EXPECT_EQ(table.Description(5000, 2), u"");
    UiSoldierSelect* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The weapon table still has all its rows, so the slot and its label are shown and just the
    // name is empty. For the same reason the grid below opens on L1 as usual and lacks only the
    // description.
    EXPECT_EQ(editor->GetLines()[3].text, u"Second:") << "L1 is past the table";
    Keys({xgs::kUiDown, xgs::kUiDown, xgs::kUiDecide});
    Step();
    UiWeaponSelect* grid = Live<UiWeaponSelect>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetDescription(), u"");
}

TEST(WeaponTextTagsTest, SpansFromALessThanToTheNextGreaterThanGo) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string shown;
    };
    // The nested case shows that spans don't nest: the first less-than pairs with the first
    // greater-than, so "<<b>" goes and "c>d" stays. A less-than that is never closed is kept with
    // the text after it.
    const Case kCases[] = {
        {"a span and an open one", u"A<b>C<d", u"AC<d"},
        {"no tags", u"plain", u"plain"},
        {"two spans", u"<i>x</i>y", u"xy"},
        {"a greater-than alone", u"a>b", u"a>b"},
        {"nested", u"a<<b>c>d", u"ac>d"},
        {"empty span", u"a<>b", u"ab"},
        {"empty", u"", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testscreens::StripTagSpans(c.text), c.shown);
    }
}

TEST_F(TestScreensTest, TheFaderRunsItsTimedFadesAndHoldsOrReleasesTheInput) {
    ASSERT_TRUE(m_debug->ExecuteLine(u"ui_create ui_fade_screen_test"));
    Step();
    UiFadeScreenTest* fader = Live<UiFadeScreenTest>();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetLayer(), 4);
    EXPECT_EQ(fader->GetFadeType(), UiFadeScreenTest::kClear);
    EXPECT_TRUE(fader->IsFadeDone());
    EXPECT_FLOAT_EQ(fader->Alpha(), 0.0f);
    EXPECT_FALSE(fader->HoldsInput());

    // Out: clear to black over 0.5 s (30 frames), the input held throughout.
    fader->StartFade(UiFadeScreenTest::kFadeOut, 0.5f, true);
    EXPECT_FALSE(fader->IsFadeDone());
    EXPECT_FLOAT_EQ(fader->Alpha(), 0.0f);
    // At 60 frames a second 0.5 s is 30 frames, so 15 give an alpha of 0.5. The checks at 29 and
    // 30 pin the end to the exact frame.
    Frames(15);
    EXPECT_NEAR(fader->Alpha(), 0.5f, 1e-4f);
    Frames(14);
    EXPECT_FALSE(fader->IsFadeDone());
    Frames(1);
    EXPECT_TRUE(fader->IsFadeDone());
    EXPECT_FLOAT_EQ(fader->Alpha(), 1.0f);
    // The hold outlasts the fade: behind a black screen the input stays held until another fade or
    // state releases it.
    EXPECT_TRUE(fader->HoldsInput());

    // In: black to clear, the input released when it ends.
    fader->StartFade(UiFadeScreenTest::kFadeIn, 0.5f, true);
    EXPECT_FLOAT_EQ(fader->Alpha(), 1.0f);
    EXPECT_TRUE(fader->HoldsInput());
    Frames(29);
    EXPECT_TRUE(fader->HoldsInput());
    Frames(1);
    EXPECT_TRUE(fader->IsFadeDone());
    EXPECT_FLOAT_EQ(fader->Alpha(), 0.0f);
    EXPECT_FALSE(fader->HoldsInput());

    struct Case {
        const char* name;
        // A plain number instead of the enum, so that a value outside the known types can be
        // tried: 0 is black, 1 is clear, 9 is neither.
        int32_t type;
        bool input;
        float alpha;
        bool holds;
    };
    const Case kCases[] = {
        {"black, input", 0, true, 1.0f, true},
        {"black, no input", 0, false, 1.0f, false},
        {"clear releases whatever the flag", 1, true, 0.0f, false},
        {"another type draws nothing", 9, true, 0.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One fader goes through the cases in turn, so each must also undo what the one before
        // left, such as the input hold of the first case. The 0.5 s has no effect, as these types
        // are done at once.
        fader->StartFade(c.type, 0.5f, c.input);
        EXPECT_TRUE(fader->IsFadeDone());
        EXPECT_FLOAT_EQ(fader->Alpha(), c.alpha);
        EXPECT_EQ(fader->HoldsInput(), c.holds);
    }
    // The scripts' two-argument form holds the input; a fade of no time
    // has arrived.
    fader->StartFade(UiFadeScreenTest::kFadeOut, 0.0f);
    // The two-argument call leaves out the input flag. With a time of 0 the fade is at its end
    // value before any frame has run.
    EXPECT_TRUE(fader->HoldsInput());
    EXPECT_FLOAT_EQ(fader->Alpha(), 1.0f);
}

TEST_F(TestScreensTest, TheLoadingTestClosesAtThe61stUpdateAfterNotifyAndNeverBefore) {
    ASSERT_TRUE(m_debug->ExecuteLine(u"ui_create ui_loading_test"));
    Step();
    UiLoadingTest* loading = Live<UiLoadingTest>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetLayer(), 5);
    // Lets the test see the object go; the plain pointer can't be used for that once the object is
    // destroyed.
    const ObjectWeak weak = loading->GetWeakSelf();
    Frames(300);
    EXPECT_FALSE(weak.Expired()) << "no Notify, no close";
    // The Step after creation and the 300 frames make 301 updates, each turning the text by 0.1
    // radians.
    EXPECT_NEAR(loading->TextTransform().m[1][1], std::cos(301 * 0.1f), 1e-3f);
    EXPECT_FLOAT_EQ(loading->TextAlpha(), 1.0f);
    loading->Notify();
    Frames(30);
    // Counted from Notify: 30 updates of 0.1 on a scale of 1 give 4, and the alpha has gone half
    // of its way over 60 updates.
    EXPECT_FLOAT_EQ(loading->TextTransform().m[0][0], 4.0f) << "a tenth larger an update";
    EXPECT_FLOAT_EQ(loading->TextAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(loading->TextTransform().m[3][2], -800.0f);
    Frames(30);
    // Sixty updates after Notify it must still be open. The assertion also guards the pointer,
    // which the following lines read again.
    ASSERT_FALSE(loading->IsClosed());
    Frame();
    // Closed but not yet destroyed, so the pointer still holds for this check; the next frame
    // releases the object.
    EXPECT_TRUE(loading->IsClosed()) << "closed at the 61st update";
    Frame();
    EXPECT_TRUE(weak.Expired());
}

TEST_F(TestScreensTest, TheTurningMenusTurnMoveTheirCursorWithoutWrapAndCloseOnCancel) {
    for (const char16_t* line : {u"ui_create ui_3dtest", u"ui_create ui_model_frame_test"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(line)));
        ASSERT_TRUE(m_debug->ExecuteLine(line));
        Step();
        // Also shows that the previous round left nothing behind, which makes entry 0 surely the
        // screen just opened.
        ASSERT_EQ(system->LiveObjects().size(), 1u);
        auto* frame = dynamic_cast<ui::FrameBase*>(system->LiveObjects()[0].Get());
        ASSERT_NE(frame, nullptr);
        // The two screens are separate classes that each have a turning menu of their own, so the
        // menu is found by trying both casts.
        testscreens::TurningMenu* menu = nullptr;
        if (auto* box = dynamic_cast<Ui3DTest*>(frame)) menu = &box->Menu();
        if (auto* model = dynamic_cast<UiModelFrameTest*>(frame)) menu = &model->Menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(frame->GetLayer(), 3);
        EXPECT_EQ(frame->GetKind(), ui::Base::kKindScreen);
        const ui::FrameBase::Rect& rect = *frame->GetRect();
        EXPECT_EQ((std::vector<int32_t>{rect.x, rect.y, rect.width, rect.height}),
                  (std::vector<int32_t>{-200, -100, 400, 200}));
        EXPECT_FALSE(frame->GetFlags() & xgs::ui::Object::kCovers);
        ASSERT_EQ(menu->Cursor().ItemCount(), 5u);
        // The last item ends at 160 + 32 = 192, within the 200 of the frame's height.
        EXPECT_EQ(menu->Cursor().GetItem(4)->rect, (ui::CursorBase::Rect{0, 160, 400, 32}));
        // After 10 s: Rx(1) Ry(0.5) Rz(0.25), then 800 pixels ahead.
        Frames(599);
        const tpk::mt::Matrix& m = frame->GetTransform();
        // The opening Step and 599 frames make 600, or 10 s. The angles therefore grow by 0.1,
        // 0.05 and 0.025 radians a second about x, y and z.
        const float a = 1.0f, b = 0.5f, g = 0.25f;
        // These entries fix the order of the turns as well as the angles: in Rx Ry Rz the last
        // column holds no z angle, so m[0][2] is just -sin(b), which another order would not give.
        EXPECT_NEAR(m.m[0][0], std::cos(b) * std::cos(g), 1e-3f);
        EXPECT_NEAR(m.m[0][2], -std::sin(b), 1e-3f);
        EXPECT_NEAR(m.m[1][2], std::sin(a) * std::cos(b), 1e-3f);
        EXPECT_NEAR(m.m[2][0], std::cos(a) * std::sin(b) * std::cos(g) + std::sin(a) * std::sin(g), 1e-3f);
        EXPECT_FLOAT_EQ(m.m[3][2], -800.0f);
        Step(xgs::kUiUp);
        EXPECT_EQ(menu->Cursor().GetIndex(), 0) << "no wrap at the top";
        // The second argument passes the key as a repeat without a press. Six repeats from item 0
        // would lead to 6, but the last item is 4.
        for (int i = 0; i < 6; ++i) Frame(0, xgs::kUiDown);
        EXPECT_EQ(menu->Cursor().GetIndex(), 4) << "repeats move; no wrap at the bottom";
        Step(xgs::kUiDecide);
        EXPECT_FALSE(frame->IsClosed()) << "decide does nothing";
        Step(xgs::kUiCancel);
        // The screen may have left the list already or still be in it as closed. The list is
        // tested first so that the pointer isn't read after the object has gone.
        EXPECT_TRUE(system->LiveObjects().empty() || frame->IsClosed());
        Step();
        EXPECT_TRUE(system->LiveObjects().empty());
    }
}

TEST_F(TestScreensTest, ASquareSlidesInAndACoveringOneSendsItOut) {
    ASSERT_TRUE(m_debug->ExecuteLine(u"ui_create ui_test"));
    Step();
    UiTest* first = Live<UiTest>();
    ASSERT_NE(first, nullptr);
    // Each update leaves nine tenths of the way still to go. From -200 towards 100 the first one
    // gives -300 x 0.9 + 100 = -170.
    EXPECT_EQ(first->GetDrawnX(), static_cast<int32_t>((-200.0f - 100.0f) * 0.9f + 100.0f));
    // The integer part of a place approached from below: a pixel short
    // until the slide has died away.
    Frames(60);
    // After 61 updates about 300 x 0.9^61 = 0.5 pixels remain, so the integer part is 99 and the
    // tolerance of 1 is needed.
    EXPECT_NEAR(first->GetDrawnX(), 100, 1) << "in place";
    // The square moves one pixel a frame while a key is held: two frames of right and one of down
    // take it from 100, 100 to 102, 101.
    Step(0, xgs::kUiRight | xgs::kUiDown);
    Step(0, xgs::kUiRight);
    EXPECT_EQ(first->GetX(), 102);
    EXPECT_EQ(first->GetY(), 101);

    // Decide: one more on top, not covering; the first loses the input.
    Step(xgs::kUiDecide);
    Step();
    EXPECT_EQ(Count<UiTest>(), 2);
    Step(0, xgs::kUiRight);
    EXPECT_EQ(first->GetX(), 102) << "the newest takes the input";
    // Losing the input and being covered are separate things: the square opened by decide takes
    // the first but doesn't send this one out.
    EXPECT_FALSE(first->IsCovered());
    // The menu button: a covering one; the older ones slide out.
    Step(xgs::kUiMenu);
    Step();
    ASSERT_EQ(Count<UiTest>(), 3);
    EXPECT_TRUE(first->IsCovered());
    Frames(60);
    EXPECT_LT(first->GetDrawnX(), -190);
    // Cancel closes the covering one, then the second; the first slides back.
    Step(xgs::kUiCancel);
    // One frame might leave the closed square in the list; two give the older ones time to notice
    // that nothing covers them.
    Frames(2);
    EXPECT_EQ(Count<UiTest>(), 2);
    Step(xgs::kUiCancel);
    Frames(2);
    EXPECT_EQ(Count<UiTest>(), 1);
    EXPECT_FALSE(first->IsCovered());
    Frames(60);
    // It comes back to 102, where the keys had moved it, and not to the 100 it first slid to.
    EXPECT_NEAR(first->GetDrawnX(), 102, 1);
}

TEST_F(TestScreensTest, TheEndingRowsOpenTheirScenesAndTheSaveRowsTheirDialogs) {
    struct Case {
        const char16_t* line;
        const char16_t* file;
    };
    const Case kCases[] = {
        {u"ending_test", u"app:/Menu/Ending01.tpo"},
        {u"ending_test 1", u"app:/Menu/Ending01_en.tpo"},
        {u"ending_test 2", u"app:/Menu/Ending01.tpo"},
        {u"staffroll_test", u"app:/Menu/EndCredit.tpo"},
        {u"staffroll_test 1", u"app:/Menu/EndCredit_EU.tpo"},
        {u"staffroll_test 2", u"app:/Menu/EndCredit_US.tpo"},
        {u"staffroll_test 3", u"app:/Menu/EndCredit.tpo"},
        {u"online_ending_test", u"app:/Menu/OnlineEnding.tpo"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.line)));
        // The trace is emptied for each line, so the message found below belongs to this command
        // and not to an earlier one.
        ClearTrace();
        ASSERT_TRUE(m_debug->ExecuteLine(c.line));
        EXPECT_TRUE(Traced("no sound controller")) << "the music is asked for first";
        Step();
        // Without its file the scene has nothing to play and is closed at its
        // first update; it is still in the live list.
        ASSERT_EQ(system->LiveObjects().size(), 1u);
        // Read straight from the live list, since Live passes over closed objects and would find
        // nothing here.
        auto* ending = dynamic_cast<UiBG_Ending*>(system->LiveObjects()[0].Get());
        ASSERT_NE(ending, nullptr);
        EXPECT_EQ(ending->GetSceneFile(), c.file);
        EXPECT_TRUE(ending->ClosesOnInput());
        EXPECT_TRUE(ending->ClosesAtEnd());
        system->Clear();
    }
    struct SaveCase {
        const char16_t* line;
        std::string name;
        int32_t number;
        int64_t kind;
    };
    const SaveCase kSaves[] = {{u"save_test 11", "test", 5, 1}, {u"save_test 12", "SYSTEM", 0, 2}};
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.line)));
        ASSERT_TRUE(m_debug->ExecuteLine(c.line));
        // The command itself just queues the dialog; it becomes live in the Step.
        ASSERT_EQ(system->PendingCount(), 1u);
        Step();
        ASSERT_EQ(system->LiveObjects().size(), 1u);
        auto* dialog = dynamic_cast<UiCommonDialog_SaveDialog*>(system->LiveObjects()[0].Get());
        ASSERT_NE(dialog, nullptr);
        // The save's name, number and kind travel in general fields of the dialog's record: the
        // name as the message, the number in platformValue and the kind in platformMode.
        EXPECT_EQ(dialog->GetRecord().message, c.name);
        EXPECT_EQ(dialog->GetRecord().platformValue, c.number);
        EXPECT_EQ(dialog->GetRecord().platformMode, c.kind);
        system->Clear();
    }
    EXPECT_FALSE(m_debug->ExecuteLine(u"save_test 10")) << "no test has the number";
    // A refused number must not leave a dialog behind in the queue either.
    EXPECT_EQ(system->PendingCount(), 0u);
    // The movie screen is the screen service's; this test registers none.
    ASSERT_TRUE(m_dir.Write("MENU/K9LOGO.MP4", "movie"));
    ASSERT_TRUE(m_dir.Write("MENU/OTHER.MP4", "movie"));
    ClearTrace();
    // Without an argument the command takes its default movie. It succeeds once the file is found,
    // even though there is no screen to play it; a missing file is what makes it fail, as the last
    // line checks.
    EXPECT_TRUE(m_debug->ExecuteLine(u"movie_test"));
    EXPECT_TRUE(Traced("movie_test : app:/Menu/K9LOGO.mp4 has no movie screen"));
    EXPECT_TRUE(m_debug->ExecuteLine(u"movie_test app:/Menu/Other.mp4"));
    EXPECT_TRUE(Traced("app:/Menu/Other.mp4"));
    EXPECT_FALSE(m_debug->ExecuteLine(u"movie_test app:/Menu/Missing.mp4"));
    EXPECT_TRUE(Traced("movie_test: there is no app:/Menu/Missing.mp4"));
}

}  // namespace test_screens_test
