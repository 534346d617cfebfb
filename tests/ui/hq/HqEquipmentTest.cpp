// The equipment menu, the weapon select and the weapon description over a
// package the data kit writes (no device: their models are absent, so a
// press ends at the next update), with a UI object that logs the screen
// messages the soldier views will take: the items and panels each class
// gets, the close messages from the headquarters and from the online room,
// the grid's columns, badges, start cell, scroll bound and online level
// limit, the preview after a rest, decide and cancel, a missing weapon text
// and an empty grid; the description's scroll keys and its first-paragraph
// rule; and the rules behind them as tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../framework/dialogs/DialogRig.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "ui/hq/HqEquipment.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQEquipment_SelectWeapon.h"
#include "ui/hq/UiHQEquipment_WeaponDescription.h"
#include "ui/hq/UiHQEquipment_SelectSoldier.h"
#include "ui/hq/UiHQ_3DModelView.h"
#include "ui/hq/UiHQ_MainStatus.h"
#include "graphics/model/StreamResourceManager.h"

namespace hq_equipment_test {

using datakit::TpoNode;
using xgs::ui::ObjectWeak;

// Bit 2 (0x4) is looked at first and gives New whatever bit 1 says, so 0x5, 0x6 and 0x7 agree.
// Without it, bit 1 (0x2) means no badge, and a word with neither bit is Unused.
TEST(EquipmentRulesTest, TheBadgeFollowsBitsOneAndTwoOfTheFlagWord) {
    struct Case {
        int32_t flags;
        int32_t mark;
    };
    // 0x1 and 0x0 give the same badge, as do 0x7 and 0x6, so bit 0 has no say here. The grid test
    // further down shows that bit decides whether a weapon is listed at all.
    const Case kCases[] = {{0x1, hq::kMarkUnused}, {0x0, hq::kMarkUnused}, {0x3, hq::kMarkNone},
                           {0x5, hq::kMarkNew},    {0x7, hq::kMarkNew},    {0x6, hq::kMarkNew}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(hq::WeaponMark(c.flags), c.mark);
    }
}

TEST(EquipmentRulesTest, TheGridScrollsToTheCellWithinTheColumnsEnd) {
    struct Case {
        const char* name;
        float cellX, cellY, scrollX, scrollY;
        int32_t categories;
        float x, y;
    };
    // Across, the target leaves 100 free to the right of the cell: 900 + 300 + 100 - 1000 = 300.
    // The cap is the columns' total width less the view, 5 x 300 - 1000 = 500 or 4 x 300 - 1000 =
    // 200, so the fifth column's 600 becomes 500. Down there is no such margin: 252 + 42 - 252 =
    // 42.
    const Case kCases[] = {
        {"first column", 0, 0, 0, 0, 5, 0, 0},
        {"fourth of five: 100 beyond its right edge", 900, 0, 0, 0, 5, 300, 0},
        {"last of five: held at 500", 1200, 0, 0, 0, 5, 500, 0},
        {"back to the first from the end", 0, 0, 500, 0, 5, 0, 0},
        {"two columns never scroll across", 300, 0, 0, 0, 2, 0, 0},
        {"four columns: 200 at the most", 900, 0, 0, 0, 4, 200, 0},
        {"seventh row: its bottom at the view's", 0, 252, 0, 0, 1, 0, 42},
        {"back to the first row", 0, 0, 0, 42, 1, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // In order: the cell's place, its size of 300 by 42, the present scroll, the view's size
        // of 1000 by 252, then the number of columns and their width of 300. The present scroll
        // matters because a cell already in view leaves it as it is.
        const hq::ScrollTarget t = hq::GridScrollTarget(c.cellX, c.cellY, 300, 42, c.scrollX, c.scrollY, 1000, 252,
                                                        c.categories, 300);
        EXPECT_FLOAT_EQ(t.x, c.x);
        EXPECT_FLOAT_EQ(t.y, c.y);
    }
}

TEST(EquipmentRulesTest, TheOnlineLimitLocksLevelsAboveItWhileItsSwitchIsOn) {
    struct Case {
        int32_t level;
        bool on;
        int32_t limit;
        bool locked;
    };
    // The comparison is strict, so 50 passes a limit of 50 and 51 does not. A negative limit
    // stands for no limit, while 0 is a real one: level 1 is locked by it and level 0 is not.
    const Case kCases[] = {{50, true, 50, false}, {51, true, 50, true},  {51, false, 50, false},
                           {51, true, -1, false}, {0, true, 0, false},   {1, true, 0, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.on << " " << c.limit);
        EXPECT_EQ(hq::OverLevelLimit(c.level, c.on, c.limit), c.locked);
    }
}

TEST(EquipmentRulesTest, TheFirstParagraphCountsLinesUpToTheFirstEmptyOneWithoutTags) {
    struct Case {
        const char* name;
        std::u16string text;
        int32_t lines;
    };
    // Tags are removed before lines are looked for, so a line holding nothing but a tag counts as
    // empty: "Title", then a bare tag line, gives 1. What is counted are the line feeds ahead of
    // the first empty line, which is why "a\nb" gives 1 and a text with no line feed gives 0.
    const Case kCases[] = {
        {"empty", u"", 0},
        {"no line feed", u"one line only", 0},
        {"two lines, then a paragraph", u"a\nb\n\nc\nd\n", 2},
        {"first line empty", u"\nabc\n", 0},
        {"tags do not count as text", u"<color=#FFD040>Title\n<color=#FFFFFF>\nrest", 1},
        {"a tag holding a line feed is gone with it", u"<color=\n#FFFFFF>a\nb", 1},
        {"an open tag runs to the end", u"a\n<color=#FF\nb\n", 1},
        {"last line without its feed", u"a\nb", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hq::FirstParagraphLines(c.text), c.lines);
    }
}

// The screen messages as the soldier views would receive them.
class MessageLog : public xgs::ui::Object {
public:
    struct Entry {
        uint32_t type;
        std::vector<int32_t> words;
        // Equality over the type and the words lets a test compare a whole list of messages at
        // once, so an extra, missing or misplaced entry fails as well as a wrong value.
        bool operator==(const Entry&) const = default;
    };
    explicit MessageLog(InitParamBase& param) : Object(param) {}
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    // The payload comes as a bare pointer with no size, so the type alone decides how many words
    // are read. The words are copied because senders may pass a local variable that is gone after
    // the call.
    bool OnMessage(uint32_t type, void* message) override {
        const auto* words = static_cast<const int32_t*>(message);
        // Types 3 and 7 carry two words, 4 carries three and 6 one. Other types, such as the
        // colour message 5 with its floats, have a count of 0 and are not logged. A count larger
        // than the sender's payload would read past its end.
        const size_t count = type == 3 || type == 7 ? 2 : type == 4 ? 3 : type == 6 ? 1 : 0;
        if (count) entries.push_back({type, std::vector<int32_t>(words, words + count)});
        return true;
    }
    std::vector<Entry> Of(uint32_t type) const {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.type == type) out.push_back(e);
        return out;
    }
    std::vector<Entry> entries;
};

// A weapon's id is its position in Package::weapons, which is what loadouts, flags and messages
// refer to. The level value is multiplied by 25 for display: 1.0 shows as 25 and 2.06 as 51, while
// a negative value shows as 0.
struct Weapon {
    std::u16string name;
    int32_t category;
    float level;
    int32_t kind;  // 1 owned from the start
};
// The save's selectedSoldier and the class preview message use a soldier's position in
// Package::soldiers, not soldierClass. The two differ in most packages here: the class 3 soldier
// is often entry 1.
struct Soldier {
    int32_t soldierClass;
    std::u16string key;
    // The weapon is given by name and the categories by index into the six that Make writes. Each
    // category of a slot becomes one column of its weapon grid.
    std::vector<std::pair<std::u16string, std::vector<int32_t>>> slots;  // default weapon, categories
    std::u16string viewFile = {};  // the soldier file its view shows
    std::vector<std::u16string> pictures = {};  // its pictures' names
};
struct Package {
    std::vector<Soldier> soldiers;
    std::vector<Weapon> weapons;
    bool weaponText = true;
    bool online = false;
    // The limit is scaled like a weapon's level, 2.0 x 25 = 50, so both can be compared as whole
    // levels. It applies when online is set and the game data's limitsInForce is not 0.
    float limitValue = 2.0f;  // the curve's value: a limit of 50
};

TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> nodes;
    for (float v : values) nodes.push_back(TpoNode::Float(v));
    return TpoNode::Array(nodes);
}

// The fourth and last part of the row is the list of picture names, and its length is the picture
// count the soldier description reports. An empty list is valid and stands for a soldier without a
// slide show.
TpoNode PictureNode(const Soldier& s) {
    std::vector<TpoNode> names;
    for (const std::u16string& name : s.pictures) names.push_back(TpoNode::String(name));
    return TpoNode::Array({TpoNode::String(u""), TpoNode::String(s.viewFile), TpoNode::String(u"app:/pictures.rab"),
                           TpoNode::Array(names)});
}

// A test first calls Make, which writes the files and creates the game data, and then opens a
// window through OpenMenu or OpenGrid, since the windows read their soldiers, weapons and texts
// from that data. Press and Frames move time on, and the results are read from the windows, the
// save record and the message log.
class HqEquipmentTest : public dialogrig::DialogTest {
protected:
    void SetUp() override {
        dialogrig::DialogTest::SetUp();
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        // Files are written under upper-case names while the package and the tests name them in
        // lower case, such as app:/base.tpo for BASE.TPO. New files for this fixture should keep
        // to upper case as well.
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        datakit::TpoWriter texts;
        for (const auto& [key, text] : kEquipmentTexts) texts.Add(key, TpoNode::String(text));
        m_texts = texts.Write(datakit::Endian::Big);
        ASSERT_TRUE(tpk::res::ResourceManager::GetInstance()->RegisterTextTable(
            tpk::fs::PathKey(u"app:/etc/Equipment.txt_tpo"), m_texts.data(), m_texts.size()));
        m_log = system->Create<MessageLog>();
    }
    // The windows go first, while the game data and the path converter they may use still exist.
    // The check on system matters because gtest runs TearDown even after a failed assertion has
    // ended SetUp early.
    void TearDown() override {
        if (system) system->Clear();
        GameDataMgr::DestroyInstance();
        tpk::fs::IoPathConverter::DestroyInstance();
        dialogrig::DialogTest::TearDown();
    }

    // Writes the package and its files and makes the game data over them.
    GameDataMgr* Make(const Package& p) {
        std::vector<TpoNode> soldiers;
        for (const Soldier& s : p.soldiers) {
            std::vector<TpoNode> slots;
            for (size_t k = 0; k < s.slots.size(); ++k) {
                std::vector<TpoNode> categories;
                for (int32_t c : s.slots[k].second) categories.push_back(TpoNode::Int(c));
                // The slot number is added to the character '1', so slot 0 gets Slot_Title1 and
                // slot 3 Slot_Title4. That gives proper digits for up to nine slots.
                slots.push_back(TpoNode::Array({TpoNode::String(u"Slot_Title" + std::u16string(1, static_cast<char16_t>(u'1' + k))),
                                                TpoNode::String(s.slots[k].first), TpoNode::Array(categories)}));
            }
            // The two floats are the base armour and the armour gained per point. With 100 and 1,
            // ten points in the record give 100 + 10 x 1 = 110, which the status panel test
            // expects.
            soldiers.push_back(TpoNode::Array({TpoNode::Int(s.soldierClass), TpoNode::String(s.key),
                                               TpoNode::String(u"app:/soldier.tpo"), Floats({100.0f, 1.0f}),
                                               TpoNode::Array(slots), PictureNode(s)}));
        }
        std::vector<TpoNode> difficulties;
        // The five difficulties are alike, so the level limit comes out the same whichever one is
        // selected.
        for (int d = 0; d < 5; ++d)
            difficulties.push_back(TpoNode::Array({Floats({1, 1}), Floats({1}), TpoNode::Int(0), Floats({1}),
                                                   TpoNode::Int(0), TpoNode::Int(0), Floats({p.limitValue}),
                                                   Floats({0})}));
        TpoNode mode = TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""),
                                       TpoNode::String(u"SEQ.DAT"),
                                       TpoNode::Array({TpoNode::String(u"app:/missions.tpo"), TpoNode::String(u"")}),
                                       TpoNode::Array(difficulties), TpoNode::Int(p.online ? 1 : 0), TpoNode::Int(0),
                                       TpoNode::Int(0)});
        std::vector<TpoNode> categories;
        // Six categories named Category_A to Category_F are written whatever weapons exist. A slot
        // may therefore point at a category that holds no weapon, which is how the empty grid is
        // made.
        for (int c = 0; c < 6; ++c)
            categories.push_back(TpoNode::Array({TpoNode::String(u"Category_" + std::u16string(1, static_cast<char16_t>(u'A' + c)))}));
        datakit::TpoWriter package;
        package.Add(u"PackageName", TpoNode::String(u"T"));
        package.Add(u"ModeList", TpoNode::Array({mode}));
        package.Add(u"SoldierInit", TpoNode::Array(soldiers));
        package.Add(u"SoldierWeaponCategory", TpoNode::Array(categories));
        package.Add(u"WeaponTable", TpoNode::String(u"app:/weapons.tpo"));
        // Leaving the entry out, rather than naming a file that does not exist, is how a package
        // without weapon texts is made. WTEXT.TPO itself is written in both cases.
        if (p.weaponText) package.Add(u"WeaponText", TpoNode::String(u"app:/wtext.tpo"));
        // EXPECT is used here because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(m_dir.Write("BASE.TPO", package.Write(datakit::Endian::Little)));
        std::vector<TpoNode> rows, texts;
        // Weapon rows and text rows are added in the same pass, so row i of one belongs to row i
        // of the other. Adding to one list alone would give every later weapon its neighbour's
        // name.
        for (const Weapon& w : p.weapons) {
            rows.push_back(TpoNode::Array({TpoNode::String(w.name), TpoNode::String(u"app:/w.tpo"),
                                           TpoNode::Int(w.category), TpoNode::Float(0.5f), TpoNode::Float(w.level),
                                           TpoNode::Int(w.kind)}));
            // Each text row holds three pairs of name and description. The first name starts with
            // "jp ", so a window that read the first pair would show "jp A" where the tests expect
            // "A"; Make selects language 1 for that reason.
            const std::u16string about = w.name + u" text";
            texts.push_back(TpoNode::Array({TpoNode::String(u"jp " + w.name), TpoNode::String(about),
                                            TpoNode::String(w.name), TpoNode::String(about), TpoNode::String(w.name),
                                            TpoNode::String(about)}));
        }
        datakit::TpoWriter weapons;
        weapons.Add(u"table", TpoNode::Array(rows));
        EXPECT_TRUE(m_dir.Write("WEAPONS.TPO", weapons.Write(datakit::Endian::Little)));
        datakit::TpoWriter text;
        text.Add(u"text_table", TpoNode::Array(texts));
        EXPECT_TRUE(m_dir.Write("WTEXT.TPO", text.Write(datakit::Endian::Big)));
        datakit::TpoWriter missions;
        missions.Add(u"table", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Mission/M")})}));
        EXPECT_TRUE(m_dir.Write("MISSIONS.TPO", missions.Write(datakit::Endian::Little)));
        GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/base.tpo");
        if (data) data->SetTextLanguage(1);
        return data;
    }

    // Returns the first object of type T, or of a type derived from it, that is not closed. Null
    // is a normal answer, used by the tests to show that a window has gone. The pointer keeps
    // nothing alive, so it should not be used after updates that may close the window.
    template <typename T>
    T* Live() const {
        for (const xgs::ui::ObjectHandle& object : system->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) return typed;
        return nullptr;
    }
    // The log must be alive, because the locked object is dereferenced unchecked. It lives in the
    // UI system like any window, so a test that clears the system has to create a new log before
    // calling this again.
    MessageLog& Log() { return *xgs::ui::LockAs<MessageLog>(m_log).object; }
    // Eight frames let the menu finish opening before it is used. The result is looked up afresh,
    // so a menu that closed itself meanwhile gives null. A returnFlag of 1 stands for the
    // headquarters and 0 for the online room.
    UiHQEquipment_Main* OpenMenu(int32_t player = 0, int32_t returnFlag = 1) {
        UiHQEquipment_Main::InitParam param;
        param.player = player;
        param.returnFlag = returnFlag;
        m_menu = system->Create<UiHQEquipment_Main>(param);
        Frames(8);
        return Live<UiHQEquipment_Main>();
    }
    UiHQEquipment_SelectWeapon* OpenGrid(int32_t slot) {
        UiHQEquipment_SelectWeapon::InitParam param;
        param.slot = slot;
        m_grid = system->Create<UiHQEquipment_SelectWeapon>(param);
        Frames(8);
        return Live<UiHQEquipment_SelectWeapon>();
    }
    UiHQEquipment_NowEquipment* Panel(const UiHQEquipment_Main& menu, int32_t j) {
        return xgs::ui::LockAs<UiHQEquipment_NowEquipment>(menu.GetPanel(j)).object;
    }
    // The buttons are down for a single update, followed by the given number of updates without
    // them. The total is after + 1, which matters where a test stays just under the 60 updates of
    // a second.
    void Press(uint32_t bits, int after = 8) {
        Frame(bits);
        Frames(after);
    }
    std::vector<uint64_t> Items(const ui::CursorBase& cursor) const {
        std::vector<uint64_t> values;
        for (size_t i = 0; i < cursor.ItemCount(); ++i) values.push_back(cursor.GetItem(int32_t(i))->value);
        return values;
    }
    std::vector<MessageLog::Entry> Previews() { return Log().Of(hq::kMessageWeaponPreview); }

    // The weapon help begins with a colon because it is joined to the slot's label: "Weapon 1" and
    // ": pick a weapon." make "Weapon 1: pick a weapon." Soldier names are looked up here too,
    // under the soldier's key.
    static inline const std::vector<std::pair<std::u16string, std::u16string>> kEquipmentTexts = {
        {u"EquipSel_PlayerType", u"Soldier"},
        {u"Weapon_Slot1", u"Weapon 1"},
        {u"Weapon_Slot2", u"Weapon 2"},
        {u"Weapon_SlotVehicle", u"Vehicle"},
        {u"Weapon_Slot1L", u"L1"},
        {u"Weapon_Slot2R", u"R2"},
        {u"EquipSel_Custom", u"Colours"},
        {u"EquipSel_Armor", u"Armour"},
        {u"EquipSel_PlayerTypeInfo", u"Pick a soldier."},
        {u"EquipSel_WeaponInfo", u": pick a weapon."},
        {u"Vuduvi", u"Vuduvi"},
        {u"Dorozo", u"Dorozo"},
    };

    testsupport::TempDir m_dir;
    // The text table is registered by pointer and size, so the bytes are kept in a member that
    // lives as long as the fixture rather than in a local of SetUp.
    std::vector<uint8_t> m_texts;
    ObjectWeak m_log;
    ObjectWeak m_menu;
    ObjectWeak m_grid;
};

// Rifles: A (owned), B (owned), C (not), D (owned, level value -1).
const std::vector<Weapon> kRifles = {
    {u"A", 0, 1.0f, 1}, {u"B", 0, 2.0f, 1}, {u"C", 0, 3.0f, 0}, {u"D", 0, -1.0f, 1}};

TEST_F(HqEquipmentTest, EachClassGetsItsItemsAndPanelsAndANegativeLevelShowsLv0) {
    const std::vector<std::pair<std::u16string, std::vector<int32_t>>> two = {{u"A", {0}}, {u"D", {0}}};
    const std::vector<std::pair<std::u16string, std::vector<int32_t>>> three = {{u"A", {0}}, {u"B", {0}}, {u"A", {0}}};
    const std::vector<std::pair<std::u16string, std::vector<int32_t>>> four = {
        {u"A", {0}}, {u"B", {0}}, {u"A", {0}}, {u"B", {0}}};
    ASSERT_NE(Make({{{0, u"Vuduvi", two}, {3, u"Dorozo", four}, {2, u"Daze", three}, {1, u"Erarid", three}}, kRifles}),
              nullptr);
    struct Case {
        const char* name;
        int32_t entry;
        std::vector<uint64_t> items;
        int32_t visiblePanels;
    };
    // Item 0 is the soldier, 1 to 4 the weapon slots, 5 the colours and 6 the armour. Panels are
    // one for the soldier plus one for each slot, so two slots give 3. For class 1 the third slot
    // loses its button, hence no item 3, but keeps its panel, hence 4.
    const Case kCases[] = {
        {"class 0, two slots", 0, {0, 1, 2, 5, 6}, 3},
        {"class 3, four slots", 1, {0, 1, 2, 3, 4, 5, 6}, 5},
        {"class 2, three slots", 2, {0, 1, 2, 3, 5, 6}, 4},
        {"class 1, three slots: the third has no label", 3, {0, 1, 2, 5, 6}, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The record is set before the menu opens, so the menu builds its buttons for this entry
        // at once.
        GameDataMgr::GetInstance()->EquipmentRecord().loadouts[0].selectedSoldier = c.entry;
        UiHQEquipment_Main* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->HasWeaponText());
        EXPECT_EQ(Items(menu->GetCursor()), c.items);
        for (int32_t j = 0; j < UiHQEquipment_Main::kPanels; ++j) {
            ASSERT_NE(Panel(*menu, j), nullptr) << j;
            EXPECT_EQ(Panel(*menu, j)->IsVisible(), j < c.visiblePanels) << j;
        }
        // Colours and armour are the last two items, so size - 2 finds the colours button whatever
        // the number of slots; its height on the screen must not depend on them.
        EXPECT_EQ(menu->GetCursor().GetItem(int32_t(c.items.size()) - 2)->rect.y, 320) << "colour at 320 always";
        system->Clear();
        m_log = system->Create<MessageLog>();
    }

    // The Vuduvi: its key on panel 0 without a level; A and D with their
    // levels, D's negative value as 0; panel 0 lit, then panel 1 with its
    // help.
    GameDataMgr::GetInstance()->EquipmentRecord().loadouts[0].selectedSoldier = 0;
    UiHQEquipment_Main* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Panel(*menu, 0)->GetText(), u"Vuduvi");
    EXPECT_EQ(Panel(*menu, 0)->LevelText(), u"");
    EXPECT_EQ(Panel(*menu, 1)->GetText(), u"A");
    EXPECT_EQ(Panel(*menu, 1)->LevelText(), u"Lv25");
    EXPECT_EQ(Panel(*menu, 2)->GetText(), u"D");
    EXPECT_EQ(Panel(*menu, 2)->LevelText(), u"Lv0");
    EXPECT_TRUE(Panel(*menu, 0)->IsHighlighted());
    auto description = xgs::ui::LockAs<UiHQEquipment_MainDescription>(menu->GetDescription());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetText(), u"Pick a soldier.");
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(menu->GetHighlighted(), 1);
    EXPECT_TRUE(Panel(*menu, 1)->IsHighlighted());
    EXPECT_FALSE(Panel(*menu, 0)->IsHighlighted());
    EXPECT_EQ(description->GetText(), u"Weapon 1: pick a weapon.");
    // A weapon id from the save outside the table: no name, level 0.
    GameDataMgr::GetInstance()->EquipmentRecord().loadouts[0].weapons[0][1] = 1999;
    // Panel 0 is the soldier, so slot 1 of the record appears on panel 2. A single update is
    // enough because the panels read the record again as they run, and an id beyond the four
    // weapons must not be used to index the table.
    Frames(1);
    EXPECT_EQ(Panel(*menu, 2)->GetText(), u"");
    EXPECT_EQ(Panel(*menu, 2)->LevelText(), u"Lv0");
    // Another soldier chosen elsewhere rebuilds the buttons.
    GameDataMgr::GetInstance()->EquipmentRecord().loadouts[0].selectedSoldier = 1;
    Frames(1);
    EXPECT_EQ(Items(menu->GetCursor()), (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    // The class 3 soldier carries weapons in both hands, so its slots are labelled by side, "L1"
    // here, where the class 0 soldier has "Weapon 1".
    EXPECT_EQ(menu->GetCursor().GetButton(1).label, u"L1");
    EXPECT_EQ(Panel(*menu, 0)->GetText(), u"Dorozo");
    EXPECT_TRUE(Panel(*menu, 4)->IsVisible());
}

TEST_F(HqEquipmentTest, CloseUndimsEveryPlayerAndFromTheRoomAlsoHidesTheViews) {
    ASSERT_NE(Make({{{0, u"Vuduvi", {{u"A", {0}}, {u"B", {0}}}}}, kRifles}), nullptr);
    GameDataMgr::GetInstance()->SetLocalPlayerCount(2);
    struct Case {
        const char* name;
        int32_t returnFlag;
        std::vector<MessageLog::Entry> messages;
    };
    // In message 7 the first word is the dim state and the second the player, so {0, 0} and {0, 1}
    // undim both players in turn. Message 6 with mode 1, which hides the views, comes last and
    // from the online room alone.
    const Case kCases[] = {
        {"from the headquarters", 1, {{7, {0, 0}}, {7, {0, 1}}}},
        {"from the online room", 0, {{7, {0, 0}}, {7, {0, 1}}, {6, {1}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UiHQEquipment_Main* menu = OpenMenu(1, c.returnFlag);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetInputGroup(), 1) << "player 2's input";
        // Emptied after opening, so that the comparison below covers just what closing sends. The
        // whole list is compared, order included.
        Log().entries.clear();
        Press(xgs::kUiCancel, 12);
        EXPECT_EQ(Live<UiHQEquipment_Main>(), nullptr);
        EXPECT_EQ(Live<UiHQEquipment_NowEquipment>(), nullptr);
        EXPECT_EQ(Live<UiHQEquipment_MainDescription>(), nullptr);
        EXPECT_EQ(Log().entries, c.messages);
    }
}

TEST_F(HqEquipmentTest, TheGridListsOwnedWeaponsByCategoryWithBadgesAndStartsOnTheSlotsWeapon) {
    // Category 0: three owned of four; category 1: seven owned.
    std::vector<Weapon> weapons = kRifles;
    // These seven follow the four rifles and get the ids 4 to 10, so L4 is weapon 8.
    for (int i = 0; i < 7; ++i) weapons.push_back({u"L" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 1, 1.0f, 1});
    ASSERT_NE(Make({{{0, u"Vuduvi", {{u"L4", {0, 1}}, {u"B", {0}}}}}, weapons}), nullptr);
    // Bit 0 marks a weapon as owned and is already set for those of kind 1, so the badge bits are
    // added with |= to keep it. B ends as 0x7 and shows New, D as 0x3 and shows nothing, L0 as 0x5
    // and shows New.
    int32_t* flags = GameDataMgr::GetInstance()->EquipmentRecord().weaponFlags;
    flags[1] |= 0x6;  // B: new and used
    flags[3] |= 0x2;  // D: used
    flags[4] |= 0x4;  // L0: new
    UiHQEquipment_SelectWeapon* grid = OpenGrid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColumns().size(), 2u);
    EXPECT_EQ(grid->GetLongestColumn(), 7);
    EXPECT_EQ(grid->GetCursor().ItemCount(), 10u);
    std::vector<std::pair<int32_t, int32_t>> cells;  // {weapon, mark}
    for (const WeaponListColumn& column : grid->GetColumns())
        for (const WeaponListItem& item : column) cells.push_back({item.weapon, item.mark});
    // Weapon 2 is missing because C is not owned, which leaves 3 + 7 = 10 cells. The pairs run
    // down the first column and then the second.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, hq::kMarkUnused}, {1, hq::kMarkNew},    {3, hq::kMarkNone},   {4, hq::kMarkNew},
        {5, hq::kMarkUnused}, {6, hq::kMarkUnused}, {7, hq::kMarkUnused}, {8, hq::kMarkUnused},
        {9, hq::kMarkUnused}, {10, hq::kMarkUnused}};
    EXPECT_EQ(cells, expected);
    ASSERT_NE(grid->GetHighlightedItem(), nullptr);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 8) << "L4, the slot's weapon";
    // The cursor's row counts the categories and its index the place within one: L4 is the fifth
    // weapon of the second category, so row 1 and index 4.
    EXPECT_EQ(grid->GetCursor().GetRow(), 1);
    EXPECT_EQ(grid->GetCursor().GetIndex(), 4);
    EXPECT_EQ(grid->GetOpeningWeapon(), 8);
    EXPECT_EQ(Previews(), (std::vector<MessageLog::Entry>{{4, {0, 0, 8}}})) << "the slot's weapon on opening";
    auto description = xgs::ui::LockAs<UiHQEquipment_WeaponDescription>(grid->GetDescription());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetName(), u"L4");
    EXPECT_EQ(description->GetText(), u"L4 text");
    EXPECT_EQ(description->GetLevel(), 25);
    auto bar = xgs::ui::LockAs<UiHQEquipment_SelectWeaponCategory>(grid->GetCategoryBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetLabels().size(), 2u);
    system->Clear();

    // A slot weapon that is not owned: the first cell of the first column.
    flags[8] = 0;
    // Clearing the whole flag word takes the owned bit with it, so weapon 8 is no longer listed
    // although the slot still carries it. The grid then has no cell to match and falls back to A.
    grid = OpenGrid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetHighlightedItem(), nullptr);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 0);
}

TEST_F(HqEquipmentTest, APreviewWaitsForARestCancelRestoresAndDecideEquips) {
    ASSERT_NE(Make({{{0, u"Vuduvi", {{u"A", {0}}, {u"B", {0}}}}}, kRifles}), nullptr);
    GameDataMgr* data = GameDataMgr::GetInstance();
    UiHQEquipment_SelectWeapon* grid = OpenGrid(0);
    ASSERT_NE(grid, nullptr);
    // The description reads Page Down while the grid reads the arrows.
    auto description = xgs::ui::LockAs<UiHQEquipment_WeaponDescription>(grid->GetDescription());
    ASSERT_TRUE(description);
    // A height of 1000 is more than the window holds, so there is something to scroll. Page Down
    // moves it by 3 an update, which makes 6 after the two frames below.
    description->SetTextHeight(1000.0f);
    xgs::controller::InputBinding& pageDown = input.mergedSet.bindings[xgs::UiInput::BindingIndex(u"KeyPageDown")];
    pageDown.held = 1;
    Frames(2);
    pageDown.held = 0;
    EXPECT_FLOAT_EQ(description->GetScroll(), 6.0f);
    // The lock is let go here so that the test holds no reference to the description when the grid
    // closes further down.
    description = {};
    Log().entries.clear();
    // Down to B and straight back: no preview of B.
    Press(xgs::kUiDown, 0);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 1);
    // The count towards a preview starts again at each move. These 31 updates are too few, and the
    // 40 that follow carry the rest past 60, when A is previewed although the view showed it from
    // the start.
    Press(xgs::kUiUp, 30);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 0);
    EXPECT_TRUE(Previews().empty());
    Frames(40);
    EXPECT_EQ(Previews(), (std::vector<MessageLog::Entry>{{4, {0, 0, 0}}})) << "the rest on A";
    // Rest on B: previewed once.
    Log().entries.clear();
    // One update for the press and 50 after it stay below the 60 of a second; the next 20 go past
    // it. The further 60 show that a cell at rest is previewed once and not every second.
    Press(xgs::kUiDown, 50);
    EXPECT_TRUE(Previews().empty()) << "not yet a second";
    Frames(20);
    Frames(60);
    EXPECT_EQ(Previews(), (std::vector<MessageLog::Entry>{{4, {0, 0, 1}}}));
    // Cancel: the slot keeps A and the view goes back to it.
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(Live<UiHQEquipment_WeaponDescription>(), nullptr);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeaponCategory>(), nullptr);
    EXPECT_EQ(Previews().back(), (MessageLog::Entry{4, {0, 0, 0}}));
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 0), 0);
    EXPECT_TRUE(Traced("ui::PlayMenuSe(キャンセル)"));

    // Again, D (two down) and decide: the slot carries D.
    grid = OpenGrid(0);
    ASSERT_NE(grid, nullptr);
    // C is not owned and has no cell, so two steps down from A lead over B to D, weapon 3.
    Press(xgs::kUiDown, 1);
    Press(xgs::kUiDown, 1);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 3);
    Log().entries.clear();
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 0), 3);
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 1), 1) << "the other slot kept";
    // Deciding previews the chosen weapon at once, without the second of rest, so the view matches
    // what the slot now carries.
    EXPECT_EQ(Previews(), (std::vector<MessageLog::Entry>{{4, {0, 0, 3}}}));
}

TEST_F(HqEquipmentTest, FiveCategoriesScrollNoFurtherThanTheirEndAndTheFirstColumnBackTo0) {
    std::vector<Weapon> weapons;
    for (int c = 0; c < 5; ++c) weapons.push_back({u"W" + std::u16string(1, static_cast<char16_t>(u'0' + c)), c, 1.0f, 1});
    ASSERT_NE(Make({{{0, u"Vuduvi", {{u"W0", {0, 1, 2, 3, 4}}}}}, weapons}), nullptr);
    UiHQEquipment_SelectWeapon* grid = OpenGrid(0);
    ASSERT_NE(grid, nullptr);
    float most = 0.0f;
    // Four presses reach the fifth column. The other two show that the cursor stops there instead
    // of going round to the first.
    for (int i = 0; i < 6; ++i) {
        Frame(xgs::kUiRight);
        for (int f = 0; f < 10; ++f) {
            Frame();
            // The scroll is sampled at every frame of the movement, so going past 500 on the way
            // would show even if it settled back. The moving value may end a little short of 500,
            // hence the bound of 499, while the whole-number offset must be exactly 500.
            most = std::max(most, grid->GetScrollX());
        }
    }
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 4);
    EXPECT_LE(most, 500.0f);
    EXPECT_GT(most, 499.0f);
    EXPECT_EQ(grid->GetScrollOffset()[0], 500);
    for (int i = 0; i < 5; ++i) Press(xgs::kUiLeft, 12);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 0);
    EXPECT_EQ(grid->GetScrollOffset()[0], 0);
}

TEST_F(HqEquipmentTest, OnlineALevelAtTheLimitIsChosenAndOneAboveIsRefusedSilently) {
    // Limit 2.0 x 25 = 50: A at 50, B at 51 (the second slot's weapon).
    Package p{{{0, u"Vuduvi", {{u"A", {0}}, {u"B", {0}}}}}, {{u"A", 0, 2.0f, 1}, {u"B", 0, 2.06f, 1}}};
    p.online = true;
    GameDataMgr* data = Make(p);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->IsOnlineMode());
    ASSERT_EQ(data->GetDifficultyCurvePercent(), 50);
    ASSERT_NE(data->Progress().limitsInForce, 0);
    // The grid opens on B because slot 1 carries it, although B is over the limit: the limit stops
    // a choice, not a weapon already in the slot.
    UiHQEquipment_SelectWeapon* grid = OpenGrid(1);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColumns()[0].size(), 2u);
    EXPECT_EQ(grid->GetColumns()[0][1].level, 51);
    EXPECT_EQ(grid->GetColumns()[0][0].overLimit, 0);
    EXPECT_EQ(grid->GetColumns()[0][1].overLimit, 1);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, 1);
    // Earlier sounds are dropped from the trace, so the check that no menu sound was played
    // concerns the refused press alone.
    ClearTrace();
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), grid) << "refused";
    EXPECT_FALSE(Traced("ui::PlayMenuSe"));
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 1), 1);
    // The switch off: nothing is locked any more; on again, B is.
    data->Progress().limitsInForce = 0;
    // One update is enough for the lock to follow the switch, since the grid works out overLimit
    // again for the cells it has rather than once on opening.
    Frames(1);
    EXPECT_EQ(grid->GetColumns()[0][1].overLimit, 0);
    data->Progress().limitsInForce = 1;
    Frames(1);
    EXPECT_EQ(grid->GetColumns()[0][1].overLimit, 1);
    Press(xgs::kUiUp, 1);
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 1), 0) << "A, at the limit";
    EXPECT_TRUE(Traced("ui::PlayMenuSe(決定)"));
}

TEST_F(HqEquipmentTest, WithoutTheWeaponTextTheMenuAndTheGridCloseAtOnce) {
    Package p{{{0, u"Vuduvi", {{u"A", {0}}, {u"B", {0}}}}}, kRifles};
    p.weaponText = false;
    ASSERT_NE(Make(p), nullptr);
    UiHQEquipment_Main::InitParam param;
    m_menu = system->Create<UiHQEquipment_Main>(param);
    Frames(2);
    // The closed menu may already be gone or may still be waiting to be removed, so either state
    // is accepted.
    EXPECT_TRUE(m_menu.Expired() || Live<UiHQEquipment_Main>() == nullptr);
    EXPECT_TRUE(Traced("File not found[]"));
    // The undim message is sent even by a menu that never got as far as its panels; otherwise the
    // player's status panel could stay dimmed. One local player gives one message.
    EXPECT_EQ(Log().Of(hq::kMessageStatusDim), (std::vector<MessageLog::Entry>{{7, {0, 0}}}));
    EXPECT_EQ(Live<UiHQEquipment_NowEquipment>(), nullptr);
    UiHQEquipment_SelectWeapon::InitParam grid;
    m_grid = system->Create<UiHQEquipment_SelectWeapon>(grid);
    Frames(1);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(Live<UiHQEquipment_WeaponDescription>(), nullptr);
    EXPECT_TRUE(Previews().empty());
}

TEST_F(HqEquipmentTest, AnEmptyGridDecidesNothingAndStillCancels) {
    // Slot 0 takes category 4, which the package defines but no weapon belongs to. The slot still
    // carries A from its default, and that is what cancel sends back to the view.
    ASSERT_NE(Make({{{0, u"Vuduvi", {{u"A", {4}}, {u"B", {0}}}}}, kRifles}), nullptr);
    UiHQEquipment_SelectWeapon* grid = OpenGrid(0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCursor().ItemCount(), 0u);
    EXPECT_EQ(grid->GetHighlightedItem(), nullptr);
    Press(xgs::kUiDecide, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), grid);
    EXPECT_EQ(GameDataMgr::GetInstance()->ReadLoadoutWeapon(0, 0, 0), 0);
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(Previews().back(), (MessageLog::Entry{4, {0, 0, 0}}));
}

TEST_F(HqEquipmentTest, TheDescriptionScrollsByPageKeysTriggersAndWheelWithinItsText) {
    UiHQEquipment_WeaponDescription::InitParam param;
    ObjectWeak weak = system->Create<UiHQEquipment_WeaponDescription>(param);
    Frames(8);
    auto* window = Live<UiHQEquipment_WeaponDescription>();
    ASSERT_NE(window, nullptr);
    window->Show(u"Name", u"No line feed here", 25);
    // A line is 40 x 0.7 = 28 high and the title takes 32. With no line feed the first paragraph
    // counts 0 lines, so the rule stands at 32 + 0.5 x 28 = 46.
    EXPECT_FLOAT_EQ(window->RuleY(40.0f), 32.0f + 40.0f * 0.7f * 0.5f) << "half a line below the top";
    window->Show(u"Name", u"a\nb\n\nc", 25);
    // Two lines stand before the empty one, and the rule goes half a line below them: 32 + 2.5 x
    // 28 = 102.
    EXPECT_FLOAT_EQ(window->RuleY(40.0f), 32.0f + 2.5f * 40.0f * 0.7f);

    xgs::UiInput::DeviceSet& set = input.mergedSet;
    // Sets the held state and the analogue value together, since keys are read by one and triggers
    // and the wheel by the other. A value of 0 releases the input.
    auto hold = [&](const char16_t* name, float value) {
        xgs::controller::InputBinding& b = set.bindings[xgs::UiInput::BindingIndex(name)];
        b.held = value != 0.0f;
        b.value = value;
    };
    struct Case {
        const char* name;
        float textHeight;
        std::vector<std::pair<const char16_t*, float>> inputs;
        int frames;
        float scroll;
    };
    // Window 346 high with a 32 title: a text of 1000 scrolls up to 686.
    const Case kCases[] = {
        {"a short text does not move", 100, {{u"KeyPageDown", 1}}, 5, 0},
        {"page down: 3 a frame", 1000, {{u"KeyPageDown", 1}}, 5, 15},
        {"page down whatever the trigger", 1000, {{u"KeyPageDown", 1}, {u"RightTrigger", 0.25f}}, 5, 15},
        {"half the trigger: 1.5 a frame", 1000, {{u"RightTrigger", 0.5f}}, 4, 6},
        {"page up with page down held: 0", 1000, {{u"KeyPageDown", 1}, {u"KeyPageUp", 1}}, 5, 0},
        {"held to the end", 1000, {{u"KeyPageDown", 1}}, 400, 686},
        {"the wheel: 9 a notch", 1000, {{u"MouseWheel", 1}, {u"MouseMoveZ", -2}, {u"KeyPageUp", 1}}, 3, 54},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Showing the text anew with its height puts the scroll back to 0; otherwise the 15
        // reached in one case would be carried into the next.
        window->Show(u"Name", u"text", 25);
        window->SetTextHeight(c.textHeight);
        for (const auto& [name, value] : c.inputs) hold(name, value);
        // Page Down at 3 an update gives 5 x 3 = 15 and is not added to the trigger, whose half
        // gives 4 x 1.5 = 6. Four hundred updates would give 1200 and are held at 686. Two wheel
        // notches give 3 x 18 = 54, so the wheel also overrides the held Page Up.
        Frames(c.frames);
        EXPECT_FLOAT_EQ(window->GetScroll(), c.scroll);
        // The bindings keep their state between updates, so an input left held here would act in
        // the following case too.
        for (const auto& [name, value] : c.inputs) hold(name, 0.0f);
    }
}

// ---- The soldier views, the status panels and the soldier select ----

// The soldier files the views read: "soldier_weapon_slot" and
// "random_animation" (no model is built without a device, so the views
// keep their tables and draw nothing).
std::vector<uint8_t> ViewSoldierFile(bool dual, float weight) {
    datakit::TpoWriter writer;
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/none.rab"),
                                                                   TpoNode::String(u"none.mdb")})}));
    // Each row lists the slots shown at one place on the body. The dual-wielder has slots 0 and 2
    // in the right hand and 1 and 3 in the left, so slots 0 and 1 form group 0 and slots 2 and 3
    // group 1. The rifleman has one row, and each of his slots is a group of its own.
    if (dual)
        writer.Add(u"soldier_weapon_slot",
                   TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(2)}),
                                                   TpoNode::String(u"weapon"), TpoNode::String(u"hand_r")}),
                                   TpoNode::Array({TpoNode::Array({TpoNode::Int(1), TpoNode::Int(3)}),
                                                   TpoNode::String(u"weapon_l"), TpoNode::String(u"arm_l")})}));
    else
        writer.Add(u"soldier_weapon_slot",
                   TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(1), TpoNode::Int(2)}),
                                                   TpoNode::String(u"weapon"), TpoNode::String(u"hand_r")})}));
    // The two zeros are the bounds of the wait between idles, so one is due at every update and a
    // test need not wait. Both suffixes get the same weight, and a weight of 0 turns them off
    // together.
    writer.Add(u"random_animation",
               TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.0f),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"_look"), TpoNode::Float(weight)}),
                                               TpoNode::Array({TpoNode::String(u"_yawn"), TpoNode::Float(weight)})}),
                               TpoNode::Array({TpoNode::String(u"base")})}));
    return writer.Write(datakit::Endian::Little);
}

// Four rifles A-D; soldier 0 a rifleman of three slots (A, B, D), soldier 1
// the dual-wielder of four (A, B, C, D by slot), soldier 2 a rifleman whose
// idles weigh nothing.
class HqSoldierViewTest : public HqEquipmentTest {
protected:
    void SetUp() override {
        HqEquipmentTest::SetUp();
        ASSERT_TRUE(m_dir.Write("SINGLE.TPO", ViewSoldierFile(false, 1.0f)));
        ASSERT_TRUE(m_dir.Write("DUAL.TPO", ViewSoldierFile(true, 1.0f)));
        ASSERT_TRUE(m_dir.Write("IDLE.TPO", ViewSoldierFile(false, 0.0f)));
        const std::vector<std::pair<std::u16string, std::vector<int32_t>>> three = {
            {u"A", {0}}, {u"B", {0}}, {u"D", {0}}};
        const std::vector<std::pair<std::u16string, std::vector<int32_t>>> four = {
            {u"A", {0}}, {u"B", {0}}, {u"C", {0}}, {u"D", {0}}};
        data = Make({{{0, u"Vuduvi", three, u"app:/single.tpo", {u"R1.dds", u"R2.dds"}},
                      {3, u"Dorozo", four, u"app:/dual.tpo", {u"F1.dds"}},
                      {0, u"Sleeper", three, u"app:/idle.tpo", {}}},
                     {{u"A", 0, 1.0f, 1}, {u"B", 0, 2.0f, 1}, {u"C", 0, 3.0f, 1}, {u"D", 0, -1.0f, 1}}});
        ASSERT_NE(data, nullptr);
        // The loadouts are written out for both players. Entry 1 gets weapon ids equal to its
        // slots, A to D; the others get A and B in the first two slots and D (3) in the third.
        // Their fourth value is outside their three slots.
        for (int32_t set = 0; set < 2; ++set)
            for (int32_t entry = 0; entry < 3; ++entry)
                for (int32_t slot = 0; slot < 4; ++slot)
                    data->EquipmentRecord().loadouts[set].weapons[entry][slot] = entry == 1 ? slot : slot == 2 ? 3 : slot;
    }
    // The views are kept by weak reference, so the system alone owns them. The returned pointer is
    // good while the view stays open, and earlier views of the same test go on receiving messages
    // beside the new one.
    UiHQ_3DModelView* View(int32_t players, int32_t player) {
        UiHQ_3DModelView::InitParam param;
        param.playerCount = players;
        param.player = player;
        m_views.push_back(system->Create<UiHQ_3DModelView>(param));
        Frame();
        return xgs::ui::LockAs<UiHQ_3DModelView>(m_views.back()).object;
    }
    UiHQ_MainStatus* Status(int32_t player) {
        UiHQ_MainStatus::InitParam param;
        param.player = player;
        m_views.push_back(system->Create<UiHQ_MainStatus>(param));
        Frame();
        return xgs::ui::LockAs<UiHQ_MainStatus>(m_views.back()).object;
    }
    UiHQEquipment_SelectSoldier* SoldierSelect(int32_t player = 0) {
        UiHQEquipment_SelectSoldier::InitParam param;
        param.player = player;
        m_views.push_back(system->Create<UiHQEquipment_SelectSoldier>(param));
        Frames(8);
        return Live<UiHQEquipment_SelectSoldier>();
    }
    // The state stays until Hold is called again for the same name with 0, however many frames run
    // in between.
    void Hold(const char16_t* name, float value) {
        xgs::controller::InputBinding& binding = input.mergedSet.bindings[xgs::UiInput::BindingIndex(name)];
        binding.held = value != 0.0f ? 1 : 0;
        binding.value = value;
    }
    // T must be laid out as the receivers read it, with at least as many 32-bit words as
    // MessageLog copies for that type. The const is cast away just because SendMessage takes a
    // plain pointer.
    template <typename T>
    void Send(uint32_t type, const T& payload) {
        system->SendMessage(type, const_cast<T*>(&payload));
    }
    std::vector<MessageLog::Entry> ClassPreviews() { return Log().Of(hq::kMessageClassPreview); }

    GameDataMgr* data = nullptr;
    std::vector<ObjectWeak> m_views;
};

TEST_F(HqSoldierViewTest, OnePlayerStandsInTheRightColumnAndTwoStandAtTwoHeights) {
    struct Case {
        int32_t players, player;
        float x, y, z;
    };
    const Case kCases[] = {{1, 0, 3.42f, -0.02f, -5.5f}, {2, 0, 2.5f, 0.25f, -4.0f}, {2, 1, 2.5f, -1.5f, -4.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, player " << c.player);
        UiHQ_3DModelView* view = View(c.players, c.player);
        ASSERT_NE(view, nullptr);
        EXPECT_FLOAT_EQ(view->GetPosition().x, c.x);
        EXPECT_FLOAT_EQ(view->GetPosition().y, c.y);
        EXPECT_FLOAT_EQ(view->GetPosition().z, c.z);
        // Farther: 2 more along the horizontal direction of the place.
        const float length = std::sqrt(c.x * c.x + c.z * c.z);
        // For one player the length is about 6.48, so x goes from 3.42 to about 4.48 and z from
        // -5.5 to about -7.20. The height is left out of the length and stays the same.
        EXPECT_FLOAT_EQ(view->GetFar().x, c.x + 2.0f * c.x / length);
        EXPECT_FLOAT_EQ(view->GetFar().y, c.y);
        EXPECT_FLOAT_EQ(view->GetFar().z, c.z + 2.0f * c.z / length);
        EXPECT_FLOAT_EQ(view->GetYaw(), 0.0f);
        EXPECT_FLOAT_EQ(view->GetZoom(), 0.0f);
    }
}

TEST_F(HqSoldierViewTest, QAndETurnByAFiftiethAnUpdateAndRAndFZoomWithinZeroToOne) {
    UiHQ_3DModelView* view = View(1, 0);
    ASSERT_NE(view, nullptr);
    Hold(u"KeyQ", 1.0f);
    Hold(u"KeyE", 1.0f);
    Frames(4);
    EXPECT_NEAR(view->GetYaw(), 4 * 0.05f, 1e-5f) << "E wins over Q: +2 x 0.025 an update";
    Hold(u"KeyE", 0.0f);
    Frames(2);
    EXPECT_NEAR(view->GetYaw(), 2 * 0.05f, 1e-5f) << "Q alone turns back";
    Hold(u"KeyQ", 0.0f);
    Hold(u"RightStickX", 0.5f);
    Frame();
    EXPECT_NEAR(view->GetYaw(), 2 * 0.05f + 0.0125f, 1e-5f) << "the stick as it is tilted";
    Hold(u"RightStickX", 0.0f);
    Hold(u"KeyF", 1.0f);
    // F zooms by 0.02 an update, so ten give 0.2 and the place lies a fifth of the way from near
    // to far. Sixty more would give 1.4 and are held at 1; sixty of R then take off 1.2 and are
    // held at 0.
    Frames(10);
    EXPECT_NEAR(view->GetZoom(), 0.2f, 1e-5f);
    EXPECT_NEAR(view->GetPosition().z, view->GetNear().z + (view->GetFar().z - view->GetNear().z) * 0.2f, 1e-5f);
    Frames(60);
    EXPECT_FLOAT_EQ(view->GetZoom(), 1.0f) << "held past the far end";
    EXPECT_FLOAT_EQ(view->GetPosition().x, view->GetFar().x);
    Hold(u"KeyF", 0.0f);
    Hold(u"KeyR", 1.0f);
    Frames(60);
    EXPECT_FLOAT_EQ(view->GetZoom(), 0.0f) << "held past the near end";
    Hold(u"KeyR", 0.0f);
}

TEST_F(HqSoldierViewTest, TheWeaponMessagePicksTheSlotGroupAndOtherPlayersMessagesChangeNothing) {
    // The choice is written before the view is made, because the view takes its soldier and
    // weapons from the record when it is created.
    data->EquipmentRecord().loadouts[0].selectedSoldier = 1;
    UiHQ_3DModelView* view = View(1, 0);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsDualWield());
    EXPECT_EQ(view->GetWeaponCount(), 2);
    EXPECT_EQ(view->GetSlotCount(), 4);
    EXPECT_EQ(view->GetShownWeapon(0), 0);
    EXPECT_EQ(view->GetShownWeapon(1), 1) << "the pair of slot group 0";
    struct Weapon4 {
        int32_t player, slot, weapon;
    };
    // The message names player, slot and weapon. It stores the weapon for that slot and also turns
    // the view to the slot's group, slot / 2: slot 1 keeps group 0, while slot 3 below brings up
    // group 1 with the weapons of slots 2 and 3.
    Send(4, Weapon4{0, 1, 2});
    EXPECT_EQ(view->GetWeaponId(1), 2);
    EXPECT_EQ(view->GetShownWeapon(0), 0) << "slot 1 of the dual-wielder is slot group 0";
    EXPECT_EQ(view->GetShownWeapon(1), 2);
    Send(4, Weapon4{0, 3, 1});
    EXPECT_EQ(view->GetShownWeapon(0), 2) << "slot 3: group 1, slot 2 in the right hand";
    EXPECT_EQ(view->GetShownWeapon(1), 1) << "and slot 3 in the left";
    Send(4, Weapon4{1, 0, 3});
    EXPECT_EQ(view->GetWeaponId(0), 0) << "another player's weapon";

    UiHQ_3DModelView::ColourMessage colour;
    colour.player = 1;
    colour.index = 0;
    // The values are copied first, since reading them through the view after the message would
    // compare the colour with itself.
    const float before[4] = {view->GetColour(0)[0], view->GetColour(0)[1], view->GetColour(0)[2],
                             view->GetColour(0)[3]};
    colour.rgba[0] = 0.25f;
    Send(5, colour);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(view->GetColour(0)[i], before[i]) << "another player's colour";
    colour.player = 0;
    colour.index = 1;
    Send(5, colour);
    EXPECT_FLOAT_EQ(view->GetColour(1)[0], 0.25f);
}

TEST_F(HqSoldierViewTest, ARiflemansSlotThreeShowsSlotGroupZero) {
    UiHQ_3DModelView* view = View(1, 0);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->IsDualWield());
    struct Weapon4 {
        int32_t player, slot, weapon;
    };
    // A rifleman's group is the slot modulo 3, so slot 3 leads back to group 0 and the view shows
    // A, not the weapon 2 named in the message. Slot 1 is a group of its own and shows the weapon
    // sent for it.
    Send(4, Weapon4{0, 3, 2});
    EXPECT_EQ(view->GetShownWeapon(0), 0) << "3 mod 3: slot 0's weapon";
    Send(4, Weapon4{0, 1, 2});
    EXPECT_EQ(view->GetShownWeapon(0), 2);
}

TEST_F(HqSoldierViewTest, HidingDrawsOnceMoreAHiddenViewStaysHiddenAndShowingIsAtOnce) {
    UiHQ_3DModelView* view = View(1, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->WouldDraw());
    int32_t mode = 1;
    Send(6, mode);
    EXPECT_TRUE(view->WouldDraw()) << "drawn once more";
    Frame();
    EXPECT_FALSE(view->WouldDraw());
    EXPECT_EQ(view->GetVisibility(), UiHQ_3DModelView::kHidden);
    // If mode 1 restarted the hiding on a view already hidden, the view would be drawn for one
    // more frame and flash up.
    Send(6, mode);
    EXPECT_EQ(view->GetVisibility(), UiHQ_3DModelView::kHidden) << "mode 1 keeps a hidden view hidden";
    mode = 3;
    Send(6, mode);
    EXPECT_TRUE(view->WouldDraw());
    mode = 2;
    Send(6, mode);
    EXPECT_FALSE(view->WouldDraw()) << "mode 2 hides at once";
    mode = 0;
    Send(6, mode);
    EXPECT_TRUE(view->WouldDraw());
}

TEST_F(HqSoldierViewTest, IdlesArePickedByWeightAndWeightsOfNothingPickNone) {
    using Entry = UiHQ_3DModelView::RandomAnimationEntry;
    struct Case {
        const char* name;
        std::vector<Entry> table;
        float r;
        int32_t pick;
    };
    const Case kCases[] = {
        {"empty", {}, 0.5f, -1},
        {"weights summing to 0", {{u"a", 0.0f}, {u"b", 0.0f}}, 0.0f, -1},
        {"below the first weight", {{u"a", 1.0f}, {u"b", 3.0f}}, 0.2f, 0},
        {"past the first weight", {{u"a", 1.0f}, {u"b", 3.0f}}, 0.25f, 1},
        {"a weight of 0 is never taken", {{u"a", 0.0f}, {u"b", 1.0f}}, 0.0f, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The number r is scaled by the sum of the weights and must be below the running total to
        // pick an entry. With 1 and 3, 0.2 gives 0.8, below 1, and picks the first; 0.25 gives
        // exactly 1 and picks the second. The same strict comparison passes over a weight of 0
        // even when r is 0.
        EXPECT_EQ(UiHQ_3DModelView::PickWeighted(c.table, c.r), c.pick);
    }
    // In the view: the prefix comes from no weapon file here, the suffixes
    // from the soldier file; an idle is due at every update (interval 0).
    UiHQ_3DModelView* view = View(1, 0);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetRandomTable().size(), 2u);
    EXPECT_EQ(view->GetRandomTable()[1].name, u"_yawn");
    Frames(5);
    EXPECT_GT(view->GetRandomPlays(), 0);
    data->EquipmentRecord().loadouts[1].selectedSoldier = 2;
    // The second player's view reads loadout 1, so the first view and its soldier are left as they
    // are. The table still has its two idles, but their weights sum to 0 and none is picked in 30
    // updates.
    UiHQ_3DModelView* sleeper = View(2, 1);
    ASSERT_NE(sleeper, nullptr);
    ASSERT_EQ(sleeper->GetRandomTable().size(), 2u);
    Frames(30);
    EXPECT_EQ(sleeper->GetRandomPlays(), 0);
    // The dual-wielder's idles: each suffix under each prefix of the list.
    data->EquipmentRecord().loadouts[0].selectedSoldier = 1;
    UiHQ_3DModelView* dorozo = View(1, 0);
    ASSERT_NE(dorozo, nullptr);
    ASSERT_EQ(dorozo->GetRandomTable().size(), 2u);
    EXPECT_EQ(dorozo->GetRandomTable()[0].name, u"base_look");
}

TEST_F(HqSoldierViewTest, TheSoldierMessageRebuildsWithStreamingPausedAndLetsItGo) {
    UiHQ_3DModelView* view = View(1, 0);
    ASSERT_NE(view, nullptr);
    xgl::ren::StreamResourceManager& streaming = xgl::ren::StreamResourceManager::Get();
    // The count is taken before the messages and compared afterwards, because the rebuild pauses
    // streaming for its duration. A pause not taken back would leave streaming stopped for
    // everything else.
    const int32_t paused = streaming.PauseCount();
    struct Soldier3 {
        int32_t player, entry;
    };
    Send(3, Soldier3{1, 1});
    EXPECT_EQ(view->GetSoldierEntry(), 0) << "another player's soldier";
    // Set ahead of the message, so that the rebuild finds it: the first colour of entry 1 must
    // come from its choice 2, not from the colour of the soldier shown before.
    data->EquipmentRecord().loadouts[0].colours[1][0].selected = 2;
    Send(3, Soldier3{0, 1});
    EXPECT_EQ(view->GetSoldierEntry(), 1);
    EXPECT_TRUE(view->IsDualWield());
    EXPECT_EQ(view->GetSlotCount(), 4);
    EXPECT_EQ(streaming.PauseCount(), paused) << "the pause is taken back";
    const ColorRecord& record = data->EquipmentRecord().loadouts[0].colours[1][0];
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(view->GetColour(0)[i], record.colours[2][i]) << "the new class's colour";
}

TEST_F(HqSoldierViewTest, ThePanelShowsItsPlayersSoldierArmourAndLevelsAndDimsOnlyForItsPlayer) {
    data->SetLocalPlayerCount(2);
    // The points belong to player 2's entry 1. The panel opens on entry 0 and shows the base of
    // 100, and the 110 appears when the preview moves it to entry 1.
    data->EquipmentRecord().loadouts[1].durability[1] = 10;
    UiHQ_MainStatus* panel = Status(1);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->HasWeaponText());
    EXPECT_EQ(panel->TitleText(), u"");  // no "PlayerPanel_2P" text in the fixture
    EXPECT_EQ(panel->ClassText(), u"Vuduvi");
    EXPECT_EQ(panel->GetSlotCount(), 3);
    EXPECT_EQ(panel->WeaponName(0), u"A");
    EXPECT_EQ(panel->WeaponLevelText(0), u"Lv25");
    EXPECT_EQ(panel->WeaponName(2), u"D");
    EXPECT_EQ(panel->WeaponLevelText(2), u"Lv0") << "a negative level shows as 0";
    EXPECT_EQ(UiHQ_MainStatus::LevelText(-7), u"Lv0");
    EXPECT_EQ(panel->ArmourText(), u"100") << "no points: the base";
    // The same two words serve messages 3 and 7, but in a different order of meaning: for 3 the
    // player comes first and then the soldier entry, for 7 the dim state comes first and then the
    // player.
    struct Pair {
        int32_t a, b;
    };
    Send(3, Pair{0, 1});
    EXPECT_EQ(panel->GetShownEntry(), 0) << "player 1's preview is not this panel's";
    Send(3, Pair{1, 1});
    EXPECT_EQ(panel->GetShownEntry(), 1);
    EXPECT_EQ(panel->ClassText(), u"Dorozo");
    EXPECT_EQ(panel->GetSlotCount(), 4);
    EXPECT_EQ(panel->ArmourText(), u"110") << "10 points x 1 + 100";
    Send(7, Pair{1, 0});
    EXPECT_FALSE(panel->IsDimmed()) << "a dim of the other player";
    Send(7, Pair{1, 1});
    EXPECT_TRUE(panel->IsDimmed());
    Send(7, Pair{0, 1});
    EXPECT_FALSE(panel->IsDimmed());
    int32_t mode = 1;
    Send(6, mode);
    EXPECT_EQ(panel->GetVisibility(), UiHQ_MainStatus::kHiding) << "drawn once more";
    Frame();
    EXPECT_EQ(panel->GetVisibility(), UiHQ_MainStatus::kHidden);
    Send(6, mode);
    EXPECT_EQ(panel->GetVisibility(), UiHQ_MainStatus::kHidden);
    mode = 0;
    Send(6, mode);
    EXPECT_EQ(panel->GetVisibility(), UiHQ_MainStatus::kShown);
}

TEST_F(HqSoldierViewTest, OpeningSendsNoPreviewAndAPassingMoveNoneOnlyARestOfASecond) {
    UiHQEquipment_SelectSoldier* select = SoldierSelect();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetCursor().ItemCount(), 3u);
    EXPECT_EQ(select->GetHighlighted(), 0);
    // A second and a half passes with no message: the wait for a preview begins with a move of the
    // cursor, not with the opening.
    Frames(90);
    EXPECT_TRUE(ClassPreviews().empty()) << "opening previews nothing";
    // Down and straight back within the second: the Dorozo is never shown.
    Press(xgs::kUiDown, 10);
    EXPECT_EQ(select->GetHighlighted(), 1);
    auto description = xgs::ui::LockAs<UiHQEquipment_SelectSoldierDescription>(select->GetDescription());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetShownEntry(), 1);
    description = {};
    // The press and 50 updates stay under a second, and the 20 that follow pass it. The preview
    // then names the opening class, since that is where the cursor came to rest.
    Press(xgs::kUiUp, 50);
    EXPECT_TRUE(ClassPreviews().empty());
    Frames(20);
    EXPECT_EQ(ClassPreviews(), (std::vector<MessageLog::Entry>{{3, {0, 0}}})) << "the rest on the opening class";
    // Down to the Dorozo and rest: once, after a second.
    Log().entries.clear();
    // 56 updates are just short of a second and the next 10 go past it. The 120 after that would
    // bring two more messages if the preview were repeated.
    Press(xgs::kUiDown, 55);
    EXPECT_TRUE(ClassPreviews().empty()) << "not yet a second";
    Frames(10);
    Frames(120);
    EXPECT_EQ(ClassPreviews(), (std::vector<MessageLog::Entry>{{3, {0, 1}}}));
    // Cancel after the preview: the class on opening again, nothing written.
    Press(xgs::kUiCancel, 12);
    EXPECT_EQ(Live<UiHQEquipment_SelectSoldier>(), nullptr);
    EXPECT_EQ(Live<UiHQEquipment_SelectSoldierDescription>(), nullptr);
    // The Dorozo was already on show, so cancel has to send the opening class again for the views
    // to go back. The save needs no undoing, because a preview does not write to it.
    EXPECT_EQ(ClassPreviews().back(), (MessageLog::Entry{3, {0, 0}}));
    EXPECT_EQ(data->GetSelectedSoldier(0), 0);
}

TEST_F(HqSoldierViewTest, TheOtherPlayersDecideChoosesForThisPlayer) {
    data->SetLocalPlayerCount(2);
    UiHQEquipment_SelectSoldier* select = SoldierSelect(0);
    ASSERT_NE(select, nullptr);
    Press(xgs::kUiDown, 2);
    Press(xgs::kUiDown, 2);
    EXPECT_EQ(select->GetHighlighted(), 2);
    // Player 0 listens to pad 0; only pad 1 presses decide.
    input.playerSets[0] = 0;
    // The press is put into pad 1's own words and into the combined words of all pads, while pad 0
    // stays idle. The window closes even so, which shows that decide is taken from any pad, and
    // the choice goes to the player it was opened for.
    input.sets[1].words[xgs::UiInput::kPressed] = xgs::kUiDecide;
    input.anyWords[xgs::UiInput::kPressed] = xgs::kUiDecide;
    system->Update(&input, kFrame);
    // The press is cleared after a single update, so that the twelve that follow let the window
    // close without a second decide.
    input.sets[1].words[xgs::UiInput::kPressed] = 0;
    input.anyWords[xgs::UiInput::kPressed] = 0;
    for (int i = 0; i < 12; ++i) system->Update(&input, kFrame);
    EXPECT_EQ(Live<UiHQEquipment_SelectSoldier>(), nullptr);
    EXPECT_EQ(data->GetSelectedSoldier(0), 2);
    EXPECT_EQ(data->GetSelectedSoldier(1), 0);
    EXPECT_EQ(ClassPreviews().back(), (MessageLog::Entry{3, {0, 2}}));
}

TEST_F(HqSoldierViewTest, TheSlideShowHoldsThreeSecondsBetweenHalfSecondFadesAndStartsBlack) {
    UiHQEquipment_SelectSoldierDescription::InitParam param;
    m_views.push_back(system->Create<UiHQEquipment_SelectSoldierDescription>(param));
    auto window = xgs::ui::LockAs<UiHQEquipment_SelectSoldierDescription>(m_views.back());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetPictureCount(), 2);
    Frame();
    // The first fade has a length of 0, so brightness cannot be worked out as time over length. It
    // shows 0 for this frame, the hold comes next, and the brightness is 1 one frame later.
    EXPECT_FLOAT_EQ(window->GetBrightness(), 0.0f) << "the fade of no length shows black, not a division by 0";
    Frame();
    EXPECT_EQ(window->GetPhase(), UiHQEquipment_SelectSoldierDescription::kHold);
    Frame();
    EXPECT_FLOAT_EQ(window->GetBrightness(), 1.0f);
    // 3 s of hold, then half a second of fading out to the next picture.
    int frames = 0;
    // The bound of 1000 frames makes a slide show that never changes its phase fail the check
    // below instead of running forever. The expected count is 3 s of hold and 0.5 s of fading out,
    // 3.5 x 60 = 210.
    while (window->GetPhase() != UiHQEquipment_SelectSoldierDescription::kFadeIn && frames < 1000) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 3.5f * 60.0f, 3.0f);
    EXPECT_EQ(window->GetPictureIndex(), 1);
    // Fifteen frames are a quarter of a second, half of the half-second fade, so the brightness
    // should be about 0.5.
    Frames(15);
    EXPECT_NEAR(window->GetBrightness(), 0.5f, 0.05f) << "fading in over half a second";
    // The argument is the soldier's place in the list: entry 2 has no pictures, though its class
    // number is 0. The index has to go back from 1 to 0 with the change, or it would point beyond
    // the new, empty list.
    window->SetSoldierClass(2);
    EXPECT_EQ(window->GetPictureCount(), 0);
    EXPECT_EQ(window->GetPictureIndex(), 0);
    // Five seconds are longer than one whole round of fade in, hold and fade out, 0.5 + 3 + 0.5 =
    // 4 s, so a step to a next picture would have come up. With none to step to, the index stays
    // at 0.
    Frames(300);
    EXPECT_FALSE(window->HasPicture()) << "a class without pictures shows none";
    EXPECT_EQ(window->GetPictureIndex(), 0);
}

}  // namespace hq_equipment_test
