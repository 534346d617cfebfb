// The equipment and statistics of the game data over packages written by the
// data kit: loadouts and ownership, add-on unlocks, drop candidates, colours,
// the achievement counters, the bounds on loaded values, and the game
// objects' view of it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "flow/gamedata/GameDataMgr.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::TpoNode;

// One row of the weapon table. A weapon's index is its position in the list given to Write, and
// the tests refer to weapons by that number.
struct WeaponSpec {
    std::u16string name;
    // Matched against the categories that a soldier's slots accept.
    int32_t category;
    float level;
    // Kind 0 can drop and counts towards the weapon ratio. Kind 3 does neither and is owned once
    // an add-on list names it.
    int32_t kind;
};
struct SoldierSpec {
    // The achievement names tie class 0 to the Vuduvi and class 2 to the Vuz Erarid. Several
    // entries may share a class, and a lookup by class then takes the later one.
    int32_t soldierClass;
    // Armour with no items collected. Write gives each soldier a gain of 2 per item, so 5 items on
    // a base of 30 make 40.
    float armourBase;
    std::vector<std::u16string> defaults;  // one slot each, category 0 and 1
};

// The game data with achievement variables of its own, as the achievement
// table will give them.
class CountingGameData : public GameDataMgr {
public:
    using GameDataMgr::GameDataMgr;
    // A name the test did not register gives null, so a test sees just the counters it put into
    // the map.
    AchievementVariable* FindAchievementVariable(const char16_t* name) override {
        auto it = variables.find(name);
        return it == variables.end() ? nullptr : &it->second;
    }
    // Only the address comes in, so the name is found by comparing addresses. This needs a
    // container whose entries don't move when others are added, as std::map guarantees.
    void CheckAchievementVariable(AchievementVariable* variable) override {
        for (auto& entry : variables)
            if (&entry.second == variable) checked.push_back(entry.first);
    }
    std::map<std::u16string, AchievementVariable> variables;
    // Names in the order of their notices, with repeats kept, so that a test can count them.
    std::vector<std::u16string> checked;
};

class GameDataEquipmentTest : public ::testing::Test {
protected:
    GameDataEquipmentTest() {
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
    }
    // Runs after the test body, where the managers are local variables, so the converter outlives
    // each of them.
    ~GameDataEquipmentTest() override { tpk::fs::IoPathConverter::DestroyInstance(); }

    // Writes the four files a manager loads: the package, and the weapon, mission and colour files
    // it names. They have to be written before the manager is constructed, because it loads them
    // there.
    void Write(const std::vector<SoldierSpec>& soldiers, const std::vector<WeaponSpec>& weapons, int32_t missions) {
        std::vector<TpoNode> entries;
        for (const SoldierSpec& soldier : soldiers) {
            std::vector<TpoNode> slots;
            // Slot k accepts category k alone. The number of default names is therefore also the
            // number of slots and decides which categories the soldier can use.
            for (size_t k = 0; k < soldier.defaults.size(); ++k)
                slots.push_back(TpoNode::Array({TpoNode::String(u"S"), TpoNode::String(soldier.defaults[k]),
                                                TpoNode::Array({TpoNode::Int(static_cast<int32_t>(k))})}));
            entries.push_back(TpoNode::Array({TpoNode::Int(soldier.soldierClass), TpoNode::String(u"N"),
                                              TpoNode::String(u"app:/soldier.tpo"),
                                              TpoNode::Array({TpoNode::Float(soldier.armourBase), TpoNode::Float(2.0f)}),
                                              TpoNode::Array(slots),
                                              TpoNode::Array({TpoNode::String(u"app:/colour.tpo")})}));
        }
        // A single mode that points at the mission file. The rows of that file are the missions
        // the clear ratios are taken over.
        TpoNode mode = TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""),
                                       TpoNode::String(u"SEQ.DAT"),
                                       TpoNode::Array({TpoNode::String(u"app:/missions.tpo"), TpoNode::String(u"")}),
                                       TpoNode::Array({}), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0)});
        datakit::TpoWriter package;
        package.Add(u"PackageName", TpoNode::String(u"T"));
        package.Add(u"ModeList", TpoNode::Array({mode}));
        package.Add(u"SoldierInit", TpoNode::Array(entries));
        package.Add(u"WeaponTable", TpoNode::String(u"app:/weapons.tpo"));
        ASSERT_TRUE(m_dir.Write("BASE.TPO", package.Write(datakit::Endian::Little)));
        std::vector<TpoNode> rows;
        for (const WeaponSpec& w : weapons)
            rows.push_back(TpoNode::Array({TpoNode::String(w.name), TpoNode::String(u"app:/w.tpo"),
                                           TpoNode::Int(w.category), TpoNode::Int(0), TpoNode::Float(w.level),
                                           TpoNode::Int(w.kind)}));
        datakit::TpoWriter weaponFile;
        weaponFile.Add(u"table", TpoNode::Array(rows));
        ASSERT_TRUE(m_dir.Write("WEAPONS.TPO", weaponFile.Write(datakit::Endian::Little)));
        std::vector<TpoNode> missionRows;
        // The rows are identical because only their number matters, and 0 gives an empty table.
        for (int32_t m = 0; m < missions; ++m)
            missionRows.push_back(TpoNode::Array({TpoNode::String(u"app:/Mission/M"), TpoNode::String(u"M")}));
        datakit::TpoWriter missionFile;
        missionFile.Add(u"table", TpoNode::Array(missionRows));
        ASSERT_TRUE(m_dir.Write("MISSIONS.TPO", missionFile.Write(datakit::Endian::Little)));
        std::vector<TpoNode> colours;
        for (int32_t j = 0; j < 12; ++j) {
            // Sixteenths are exact in a float: entry 4 is 4 / 16 = 0.25. The value goes to red in
            // the first palette and to green in the second, so a mix-up of the two shows.
            const float v = static_cast<float>(j) / 16.0f;
            colours.push_back(TpoNode::Array(
                {TpoNode::Array({TpoNode::Float(v), TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Float(1.0f)}),
                 TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(v), TpoNode::Float(0.0f), TpoNode::Float(1.0f)})}));
        }
        datakit::TpoWriter colourFile;
        colourFile.Add(u"CustomColor", TpoNode::Array(colours));
        ASSERT_TRUE(m_dir.Write("COLOUR.TPO", colourFile.Write(datakit::Endian::Little)));
    }

    testsupport::TempDir m_dir;
};

// The indices used in the tests are positions in this list: Start 0, Drop 1, Addon 2, High 3,
// Other 4, Low 5. Inserting a row shifts them, and appending one breaks the checks that take 6 as
// the first index past the table.
const std::vector<WeaponSpec> kWeapons = {
    {u"Start", 0, 1.0f, 1}, {u"Drop", 0, 2.0f, 0}, {u"Addon", 1, 2.0f, 3},
    {u"High", 0, 5.0f, 0},  {u"Other", 2, 2.0f, 0}, {u"Low", 1, 1.0f, 0},
};

TEST_F(GameDataEquipmentTest, DefaultLoadoutsOwnershipAndAddonUnlocks) {
    Write({{0, 100.0f, {u"Start", u"Addon", u"Missing"}}}, kWeapons, 1);
    GameDataMgr data(u"app:/base.tpo");
    // A reference to the live record, so the later checks see what the calls in between changed.
    const EquipmentBlock& equipment = data.EquipmentRecord();
    EXPECT_EQ(equipment.weaponFlags[0], EquipmentBlock::kOwned);
    EXPECT_EQ(equipment.weaponFlags[2], 0);
    for (int32_t set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(equipment.loadouts[set].weapons[0][0], 0);
        EXPECT_EQ(equipment.loadouts[set].weapons[0][1], 2);   // its default, even unowned
        EXPECT_EQ(equipment.loadouts[set].weapons[0][2], -1);  // a name no weapon has
        EXPECT_EQ(equipment.loadouts[set].weapons[0][3], -1);  // no fourth slot
    }
    // "Nothing" names no weapon and must not keep the name after it from being unlocked.
    data.SetAddonUnlockLists({{u"Nothing", u"Addon"}});
    testsupport::TraceCapture trace;
    data.UnlockDownloadContents();
    EXPECT_TRUE(trace.Contains("download unlock weapon : Addon"));
    EXPECT_EQ(equipment.weaponFlags[2] & EquipmentBlock::kOwned, EquipmentBlock::kOwned);
    // A slot whose weapon lost ownership, or names none, gets its default.
    data.EquipWeapon(0, 0, 1);
    // The arguments are player, slot and weapon. Neither ownership nor category is asked for here:
    // player 0 just got the unowned Drop, and this puts Other, of category 2, into a slot for
    // category 0.
    data.EquipWeapon(1, 0, 4);
    data.EquipmentRecord().weaponFlags[4] = EquipmentBlock::kOwned;
    // With the lists empty, the next pass has to take the add-on's ownership away again, not just
    // grant new ones.
    data.SetAddonUnlockLists({});
    data.UnlockDownloadContents();
    EXPECT_EQ(equipment.weaponFlags[2] & EquipmentBlock::kOwned, 0);
    EXPECT_EQ(equipment.loadouts[0].weapons[0][0], 0);
    EXPECT_EQ(equipment.loadouts[1].weapons[0][0], 4);  // still owned
    // Addon is no longer owned but is this slot's default, and a default is given without regard
    // to ownership.
    EXPECT_EQ(equipment.loadouts[0].weapons[0][1], 2);
}

TEST_F(GameDataEquipmentTest, DropCandidatesByKindLevelAndCategory) {
    Write({{0, 100.0f, {u"Start", u"Addon"}}}, kWeapons, 1);
    GameDataMgr data(u"app:/base.tpo");
    struct Case {
        const char* name;
        float lo;
        float hi;
        std::vector<int32_t> weapons;
    };
    // A candidate needs kind 0, a level within the bounds and a category that a slot of the
    // soldier takes, here 0 or 1. From 2 to 5 that leaves Drop (2.0) and High (5.0), while Addon
    // fails by kind and Other by category. The order is that of the table, so Drop comes before
    // Low despite its higher level.
    const Case kCases[] = {
        {"both bounds included", 2.0f, 5.0f, {1, 3}},
        {"only the lower bound", 1.0f, 2.0f, {1, 5}},
        {"none in range", 6.0f, 9.0f, {}},
        {"everything", 0.0f, 10.0f, {1, 3, 5}},  // never kinds 1 and 3, never category 2
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data.CollectDropWeapons(c.lo, c.hi, 0), c.weapons);
    }
    // The same selection as above, but as records that carry the table index.
    const auto candidates = data.GetWeaponCandidates(0.0f, 10.0f, 0);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[2].index, 5);
    EXPECT_TRUE(data.GetWeaponCandidates(0.0f, 10.0f, 3).empty());
}

TEST_F(GameDataEquipmentTest, CountersRatiosAndTheirNotices) {
    // 2000 weapons that count towards the ratio and one, at index 2000, that does not. Ten
    // soldiers and 512 missions give 5120 clears per difficulty, and five difficulties make 25600.
    std::vector<WeaponSpec> weapons(2000, WeaponSpec{u"W", 0, 1.0f, 0});
    weapons.push_back({u"Extra", 0, 1.0f, 3});
    std::vector<SoldierSpec> soldiers(10, SoldierSpec{2, 10.0f, {}});
    soldiers[0].soldierClass = 0;
    soldiers[1].soldierClass = 0;
    soldiers[1].armourBase = 30.0f;
    Write(soldiers, weapons, 512);
    CountingGameData data(u"app:/base.tpo");
    auto& vars = data.variables;
    for (const char16_t* name : {u"WeaponGetRatio", u"EasyClearRatio", u"NormalClearRatio", u"AllClearRatio",
                                 u"VuduviArmor", u"VuduviEasyClearRatio", u"VuzEraridArmor"})
        vars[name].kind = 1;
    vars[u"WeaponCount"].kind = 0;
    vars[u"ArmorCount"].kind = 0;
    // A value no armour sum here can give, so the check shows that it was overwritten.
    vars[u"VuduviArmor"].floatValue = -1.0f;
    EquipmentBlock& equipment = data.EquipmentRecord();
    // Leaves index 1999 unowned, so the ratio stays just short of 1.
    for (int32_t w = 0; w < 1999; ++w) equipment.weaponFlags[w] = EquipmentBlock::kOwned;
    equipment.weaponFlags[2000] = EquipmentBlock::kOwned;  // owned but not countable
    equipment.armourItems[1] = 5;
    equipment.armourItems[2] = 1;
    ProgressBlock& progress = data.Progress();
    // Bit 0 is an Easy clear and bit 1 a Normal clear. Once one Easy bit is removed below, 5119 +
    // 5120 = 10239 clears remain.
    for (auto& soldier : progress.clears)
        for (uint8_t& mission : soldier) mission = 0x03;
    progress.clears[4][7] = 0x02;  // one Easy clear short of all
    data.SetDifficulty(0);
    data.UpdateAchievementCounter(true);
    // The plain count includes the weapon that the ratio leaves out: 1999 + 1 = 2000.
    EXPECT_EQ(vars[u"WeaponCount"].intValue, 2000);
    EXPECT_FLOAT_EQ(vars[u"WeaponGetRatio"].floatValue, 1999.0f / 2000.0f);  // not capped
    // 5119 / 5120 is about 0.9998 and is shown as a full 1, while the weapon ratio of 0.9995 above
    // stays as it is.
    EXPECT_FLOAT_EQ(vars[u"EasyClearRatio"].floatValue, 1.0f);               // 5119 / 5120 capped
    EXPECT_FLOAT_EQ(vars[u"NormalClearRatio"].floatValue, 1.0f);
    EXPECT_FLOAT_EQ(vars[u"AllClearRatio"].floatValue, 10239.0f / 25600.0f);
    EXPECT_FLOAT_EQ(vars[u"VuduviArmor"].floatValue, 5.0f * 2.0f + 30.0f);  // the later entry of the class
    EXPECT_FLOAT_EQ(vars[u"VuzEraridArmor"].floatValue, 10.0f);             // the last Vuz Erarid entry
    // Items are summed over the soldier entries, 5 + 1. The armour of a class uses one entry only,
    // so entry 2's item is missing from the Vuz Erarid value, which comes from entry 9.
    EXPECT_EQ(vars[u"ArmorCount"].intValue, 6);
    // The current soldier is the Vuduvi at Easy: its own notices go out, the
    // Vuz Erarid's do not.
    auto checkedCount = [&](const std::u16string& name) {
        return std::count(data.checked.begin(), data.checked.end(), name);
    };
    EXPECT_EQ(checkedCount(u"VuduviArmor"), 2);
    EXPECT_EQ(checkedCount(u"VuduviEasyClearRatio"), 2);
    EXPECT_EQ(checkedCount(u"VuzEraridArmor"), 0);
    EXPECT_EQ(checkedCount(u"AllClearRatio"), 1);
    data.checked.clear();
    // With false the counters are still computed but no notice goes out. The list was cleared so
    // that the earlier notices don't hide one.
    data.UpdateAchievementCounter(false);
    EXPECT_TRUE(data.checked.empty());
    // Item counts of a damaged save add up without overflowing: the
    // counter shows the most it can.
    for (int32_t& items : equipment.armourItems) items = INT32_MAX;
    // Two such entries already exceed 32 bits, so the sum has to be limited to the range instead
    // of wrapping to a negative count.
    data.UpdateAchievementCounter(false);
    EXPECT_EQ(vars[u"ArmorCount"].intValue, INT32_MAX);
    for (int32_t& items : equipment.armourItems) items = INT32_MIN;
    data.UpdateAchievementCounter(false);
    EXPECT_EQ(vars[u"ArmorCount"].intValue, INT32_MIN);
}

TEST_F(GameDataEquipmentTest, RatiosOverNothingAreZero) {
    // The only weapon is an add-on and there are no missions, so both ratios would divide 0 by 0,
    // which gives NaN in floating point.
    Write({{0, 100.0f, {u"Addon"}}}, {{u"Addon", 0, 1.0f, 3}}, 0);
    CountingGameData data(u"app:/base.tpo");
    data.variables[u"WeaponGetRatio"].kind = 1;
    // Starts away from 0, so the check shows that the update writes the 0 and does not just skip
    // the counter.
    data.variables[u"WeaponGetRatio"].floatValue = 5.0f;
    data.variables[u"AllClearRatio"].kind = 1;
    data.variables[u"AllClearRatio"].floatValue = 5.0f;
    EXPECT_FLOAT_EQ(data.GetWeaponGetRatio(), 0.0f);
    data.UpdateAchievementCounter(true);
    EXPECT_FLOAT_EQ(data.variables[u"WeaponGetRatio"].floatValue, 0.0f);
    EXPECT_FLOAT_EQ(data.variables[u"AllClearRatio"].floatValue, 0.0f);
}

TEST_F(GameDataEquipmentTest, LoadedValuesAreCheckedWhereTheyIndex) {
    std::vector<SoldierSpec> soldiers(12, SoldierSpec{0, 100.0f, {u"Start"}});
    // Entry 1 is the only one of class 2, which tells it apart from entry 0, the one read when a
    // selection is out of range.
    soldiers[1].soldierClass = 2;
    soldiers[1].defaults = {u"Drop", u"Start"};
    // Must be set up before the manager, whose constructor traces the message about surplus
    // soldiers.
    testsupport::TraceCapture trace;
    Write(soldiers, kWeapons, 1);
    GameDataMgr data(u"app:/base.tpo");
    EXPECT_TRUE(trace.Contains("only the first 10 soldier entries are used"));
    EXPECT_EQ(data.GetTable().GetSoldierCount(), 10);
    EquipmentBlock& equipment = data.EquipmentRecord();
    struct Case {
        const char* name;
        // Written into the record unchecked, as a loaded save could hold it.
        int32_t selected;
        int32_t weapon;
        int32_t soldierClass;
        // What the view must show: the stored index if the table has it, otherwise -1 for no
        // weapon.
        int32_t readWeapon;
    };
    // The table has 10 soldiers and 6 weapons, so 10 and 6 are the first values outside. A bad
    // selection falls back to entry 0 and its class 0, while a bad weapon becomes -1 and leaves
    // the selection alone.
    const Case kCases[] = {
        {"in range", 1, 3, 2, 3},
        {"selection past the table", 10, 1, 0, 1},
        {"negative selection", -5, 1, 0, 1},
        {"weapon past the table", 1, 6, 2, -1},
        {"weapon far past", 1, 5000, 2, -1},
        {"weapon below -1", 1, -7, 2, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        equipment.loadouts[0].selectedSoldier = c.selected;
        equipment.loadouts[0].weapons[1][0] = c.weapon;
        equipment.loadouts[0].weapons[0][0] = c.weapon;
        const GameDataLink::Equipment* view = data.GetLocalEquipment(0);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->soldierClass, c.soldierClass);
        EXPECT_EQ(data.GetSoldierClass(0), c.soldierClass);
        // The record is indexed by soldier entry, the view by class. The weapon stored for entry 1
        // appears under 2, because that is the entry's class.
        EXPECT_EQ(view->weapons[2][0], c.readWeapon);
    }
    // The console's weapon goes to entry 0 of a selection past the table.
    equipment.loadouts[0].selectedSoldier = 5000;
    EXPECT_TRUE(data.EquipWeapon(0, 2, 3));
    EXPECT_EQ(equipment.loadouts[0].weapons[0][2], 3);
    // A stored index outside the table gets the slot's default back.
    data.UnlockDownloadContents();
    // The last case left -7 here. The default is Drop, index 1, the first slot of entry 1.
    EXPECT_EQ(equipment.loadouts[0].weapons[1][0], 1);
    // There are two local loadouts, 0 and 1.
    EXPECT_EQ(data.GetLocalEquipment(2), nullptr);
}

TEST_F(GameDataEquipmentTest, AMembersOnlineRecordIsViewedByItsMemberNumber) {
    Write({{0, 100.0f, {u"Start", u"Drop"}}, {2, 50.0f, {u"Drop"}}, {2, 70.0f, {u"Start", u"Drop", u"Start"}}},
          kWeapons, 1);
    GameDataMgr data(u"app:/base.tpo");
    // Another member's record as the mission start stored it in slot 2.
    LoadoutSet& member = data.OnlineState().members[2];
    // Comes before the single values, which would otherwise be reset along with the rest.
    member.SetDefaults();
    member.selectedSoldier = 2;
    member.weapons[2][0] = 3;
    member.weapons[2][1] = 6;  // past the table
    member.durability[2] = 7;
    member.durability[0] = -4;
    const GameDataLink::Equipment* view = data.GetOnlineEquipment(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->soldierClass, 2);
    EXPECT_EQ(view->weapons[2][0], 3);
    EXPECT_EQ(view->weapons[2][1], -1);
    // The stored number is shown as it is. Base and gain are not applied, which would give 7 * 2 +
    // 70 = 84.
    EXPECT_FLOAT_EQ(view->armour[2], 7.0f);
    EXPECT_FLOAT_EQ(view->armour[0], 0.0f) << "a negative armour reads 0";
    // A selection outside the table reads the first soldier; no fifth slot.
    member.selectedSoldier = 99;
    // The view is asked for again, because the selection changed after the first call.
    EXPECT_EQ(data.GetOnlineEquipment(2)->soldierClass, 0);
    EXPECT_EQ(data.GetOnlineEquipment(4), nullptr);
    EXPECT_EQ(data.GetOnlineEquipment(-1), nullptr);
}

TEST_F(GameDataEquipmentTest, TheGameObjectsViewOfTheRecords) {
    Write({{0, 100.0f, {u"Start", u"Drop"}}, {2, 50.0f, {u"Drop"}}, {2, 70.0f, {u"Start", u"Drop", u"Start"}}},
          kWeapons, 1);
    GameDataMgr data(u"app:/base.tpo");
    // The argument is a class, not an entry. Entries 1 and 2 are both of class 2, and the three
    // slots below also show that entry 2 was taken, since entry 1 has one.
    const GameDataLink::SoldierRow* row = data.GetSoldierRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(row->baseDurability, 70.0f);  // the later entry of the class
    EXPECT_EQ(row->weaponSlots, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(data.GetSoldierRow(1), nullptr);
    EXPECT_EQ(data.GetWeaponTableSize(), 6);
    EXPECT_EQ(std::u16string(data.GetWeaponFile(1)), u"app:/w.tpo");
    // 6 is the table size and so the first index with no weapon.
    EXPECT_EQ(data.GetWeaponFile(6), nullptr);
    data.EquipmentRecord().armourItems[0] = 4;
    const GameDataLink::Equipment* view = data.GetLocalEquipment(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->weapons[0][1], 1);
    // The number of items, not the computed armour, which would be 100 + 4 * 2.
    EXPECT_FLOAT_EQ(view->armour[0], 4.0f);
    // Colours of the soldier's file: palette 0 red ramps, palette 1 green.
    EXPECT_FLOAT_EQ(view->colours[0][0].entries[4].x, 0.25f);
    EXPECT_FLOAT_EQ(view->colours[0][1].entries[4].y, 0.25f);
    EXPECT_FLOAT_EQ(view->colours[0][1].entries[4].w, 1.0f);
    // The options reach the cameras and the input mapping.
    data.Options().players[1].viewReverseY = 1;
    data.Options().players[0].bindings[37] = 200;
    EXPECT_TRUE(data.IsViewReversedY(1));
    EXPECT_FALSE(data.IsViewReversedY(0));
    EXPECT_FLOAT_EQ(data.GetViewRotationSpeed(0), 0.5f);
    // Reads the manager's options as they are now, with no call needed to pass on a change. Key 29
    // was not touched and reads 37, while the 200 stored for key 37 is refused and reads 0.
    EXPECT_EQ(xgs::controller::GetPlayerOptions().GetKeyCode(0, 29), 37);
    EXPECT_EQ(xgs::controller::GetPlayerOptions().GetKeyCode(0, 37), 0);  // no such code
    data.Options().players[0].vibration = 0;
    EXPECT_EQ(xgs::controller::GetPlayerOptions().GetVibration(0), 0);
    // A colour file that is missing leaves the records and traces.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(data.LoadCustomColor(0, 0, u"app:/none.tpo"));
    EXPECT_TRUE(trace.Contains("app:/none.tpo TPOファイルの読み込み失敗"));
    // The failed load must keep the colours read earlier: entry 4 still holds its 4 / 16.
    EXPECT_FLOAT_EQ(data.GetLocalEquipment(0)->colours[0][0].entries[4].x, 0.25f);
}

}  // namespace
