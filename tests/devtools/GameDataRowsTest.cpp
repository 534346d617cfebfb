// The console rows over the game data, the settings and the test services,
// run as console lines over a game data manager whose package and tables the
// data kit writes: the weapon unlock rules with their levels, weights and
// kinds, the achievement share (one short of the percentage, highest levels
// first, ending at any share), the player's name, armour and clear marks,
// items dropped ahead of the camera and listed from the weapon text file,
// the effect level and level-of-detail factors, the frame rate, the text
// language change (and a table that does not load), the voice language,
// the 3-D message drawer, the job queue and the rows that were there before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "DevToolsRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "base/resource/TextTable.h"
#include "devtools/console/GameDataCommands.h"
#include "devtools/console/Module_3dMessageDrawer.h"
#include "devtools/console/SettingsCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/app/Framework.h"
#include "game/effects/EffectLevel.h"
#include "game/objects/DropItemManager.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "map/loading/MapLodScales.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace game_data_rows_test {

using datakit::TpoNode;

// One row of the test weapon table.
struct Weapon {
    std::u16string name;
    float weight;
    float level;
    // MakeData writes the fields as columns 3, 4 and 5 of a table row, in the order weight, level,
    // kind. Column 0 is the name, and columns 1 and 2 are the same for each weapon.
    int32_t kind;
};

// Adds the pairs in the order given and returns the finished little-endian bytes, ready for
// m_dir.Write. The tests also damage these bytes on purpose before writing them.
std::vector<uint8_t> Document(std::vector<std::pair<std::u16string, TpoNode>> values) {
    datakit::TpoWriter writer;
    for (auto& [key, value] : values) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// A frame loop without set-up: only its frame rate is read.
class BareFramework : public xgs::Framework {
public:
    // The clock is only borrowed, so the caller has to keep it alive longer than the framework.
    explicit BareFramework(testsupport::FakeFrameClock* clock) : Framework(clock) {}

protected:
    void Update(const xgs::FrameInfo&) override {}
};

// Hands ResolveResult one weapon to roll: row 1.
struct OneCandidateLink : GameDataLink {
    // Ignores the three arguments. With a single candidate the roll can have one outcome only,
    // which lets the drop test name the exact weapon it expects.
    std::vector<WeaponCandidate> GetWeaponCandidates(float, float, int32_t) const override { return {{1, 1.0f}}; }
};

// Each test that needs game data calls MakeData, which writes the files into m_dir and builds a
// manager from them. The test then runs console lines and reads the manager's records directly.
class GameDataRowsTest : public devtest::DevToolsScene {
protected:
    void TearDown() override {
        // The manager goes before the scene that the base class takes down. Pointers from MakeData
        // or Flags are dead after this.
        GameDataMgr::DestroyInstance();
        DevToolsScene::TearDown();
    }

    // The package "app:/base.tpo": one mode over two missions, two soldier
    // entries and the weapon table; "WeaponText" when weaponText is given.
    GameDataMgr* MakeData(const std::vector<Weapon>& weapons, const char16_t* weaponText = nullptr) {
        // A test starts from a fresh manager even if one exists already. A pointer kept from an
        // earlier MakeData call must not be used after this line.
        GameDataMgr::DestroyInstance();
        std::vector<TpoNode> rows;
        for (const Weapon& w : weapons)
            rows.push_back(TpoNode::Array({TpoNode::String(w.name), TpoNode::String(u"app:/object/rifle.tpo"),
                                           TpoNode::Int(0), TpoNode::Float(w.weight), TpoNode::Float(w.level),
                                           TpoNode::Int(w.kind)}));
        EXPECT_TRUE(m_dir.Write("WEAPONS.TPO", Document({{u"table", TpoNode::Array(rows)}})));
        // One row for each mission, holding its path alone. The two rows are the bound that the
        // unlock_stage checks rely on.
        EXPECT_TRUE(m_dir.Write(
            "MISSIONS.TPO", Document({{u"table", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/Mission/A")}),
                                                                 TpoNode::Array({TpoNode::String(u"app:/Mission/B")})})}})));
        std::vector<TpoNode> difficulties(5, TpoNode::Array({TpoNode::Array({TpoNode::Float(1.0f)})}));
        // The mission list is reached through the path in the sixth column, so MISSIONS.TPO has to
        // be written under the name that path leads to.
        const TpoNode mode = TpoNode::Array(
            {TpoNode::String(u"M"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::String(u""), TpoNode::String(u"E.DAT"),
             TpoNode::Array({TpoNode::String(u"app:/missions.tpo")}), TpoNode::Array(difficulties), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(7)});
        // The name in column 1 is what drop_item_result prints for armour. The number of soldier
        // entries decides how many armour counts set_armor_count writes.
        const auto soldier = [](const char16_t* name) {
            return TpoNode::Array({TpoNode::Int(0), TpoNode::String(name), TpoNode::Int(0),
                                   TpoNode::Array({TpoNode::Float(100.0f), TpoNode::Float(1.0f)}), TpoNode::Array({})});
        };
        std::vector<std::pair<std::u16string, TpoNode>> package = {
            {u"PackageName", TpoNode::String(u"T")},
            {u"ModeList", TpoNode::Array({mode})},
            {u"SoldierInit", TpoNode::Array({soldier(u"Soldier_Vuduvi"), soldier(u"Soldier_Dorozo")})},
            {u"WeaponTable", TpoNode::String(u"app:/weapons.tpo")}};
        // Only the path is recorded here and the file itself is not written. The drop item test
        // uses this to see the row fail first on a missing file and then on a damaged one.
        if (weaponText) package.emplace_back(u"WeaponText", TpoNode::String(weaponText));
        EXPECT_TRUE(m_dir.Write("BASE.TPO", Document(package)));
        GameDataMgr* data = GameDataMgr::CreateInstance(u"app:/base.tpo");
        // Shows that the written table was really read. With an empty table, several later checks
        // for cleared flags would hold for the wrong reason.
        EXPECT_EQ(data->GetTable().GetWeaponCount(), static_cast<int32_t>(weapons.size()));
        return data;
    }
    // Points into the live record, so the tests both preset and read flags through it. The array
    // has kWeapons entries, more than the tables written here, and the entries past the table are
    // checked too.
    static int32_t* Flags(GameDataMgr* data) { return data->EquipmentRecord().weaponFlags; }
};

TEST_F(GameDataRowsTest, UnlockWeaponByLevelClearsEveryOtherBit) {
    // B sits exactly on the limit of 2.5 and C just above it. D and E show that the kind plays no
    // part here: kind 1 at level 5 stays locked, while kind 3 at level 2 is unlocked.
    GameDataMgr* data = MakeData({{u"A", 0.0f, 1.0f, 0}, {u"B", 0.0f, 2.5f, 0}, {u"C", 0.0f, 2.51f, 0},
                                  {u"D", 0.0f, 5.0f, 1}, {u"E", 0.0f, 2.0f, 3}});
    // 0x6 has bits 1 and 2 set and bit 0 clear. An unlocked entry must end as exactly 1 and a
    // locked one as 0, so both results show that the old bits are gone.
    std::fill(Flags(data), Flags(data) + EquipmentBlock::kWeapons, 0x6);
    ASSERT_TRUE(Run(u"unlock_weapon 2.5"));
    const int32_t kExpected[] = {1, 1, 0, 0, 1};
    for (int32_t w = 0; w < 5; ++w) EXPECT_EQ(Flags(data)[w], kExpected[w]) << w;
    EXPECT_EQ(std::count(Flags(data) + 5, Flags(data) + EquipmentBlock::kWeapons, 0), EquipmentBlock::kWeapons - 5)
        << "entries past the table are cleared whole";
    // Without a level every entry gets bit 0 and keeps its other bits.
    Flags(data)[3] = 0x4;
    ASSERT_TRUE(Run(u"unlock_weapon"));
    EXPECT_EQ(Flags(data)[3], 0x5);
    EXPECT_EQ(Flags(data)[EquipmentBlock::kWeapons - 1], 1);
    // Entry 3 still holding 0x5 afterwards shows that the refused line left it alone.
    EXPECT_FALSE(Run(u"unlock_weapon nan")) << "a level that is no number";
    EXPECT_EQ(Flags(data)[3], 0x5);
}

TEST_F(GameDataRowsTest, UnlockAllDropWeaponTakesKindOneAndTheDroppableOnes) {
    struct Case {
        const char* name;
        Weapon weapon;
        bool unlocked;
    };
    // The rows stand on both sides of each limit. Weight 0.0001 and levels 0 and 4 still pass,
    // while 0.00009, -0.5 and 4.01 do not. Kind 1 passes in spite of weight 0 and level 9, and
    // kind 3 fails although its weight and level are in range.
    const Case kCases[] = {
        {"kind 1 with weight 0", {u"Kind1NoWeight", 0.0f, 9.0f, 1}, true},
        {"weight 0.0001, level 4", {u"Droppable", 0.0001f, 4.0f, 0}, true},
        {"level 0", {u"LevelZero", 1.0f, 0.0f, 2}, true},
        {"weight below 0.0001", {u"Light", 0.00009f, 2.0f, 0}, false},
        {"kind 3", {u"AddOnly", 1.0f, 2.0f, 3}, false},
        {"level above 4", {u"High", 1.0f, 4.01f, 0}, false},
        {"level below 0", {u"Negative", 1.0f, -0.5f, 0}, false},
    };
    std::vector<Weapon> weapons;
    for (const Case& c : kCases) weapons.push_back(c.weapon);
    GameDataMgr* data = MakeData(weapons);
    // 0x5 sets bits 0 and 2. Locking turns it into 0x4, so a cleared bit 0 and a kept bit 2 can be
    // read from one value.
    std::fill(Flags(data), Flags(data) + EquipmentBlock::kWeapons, 0x5);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"unlock_all_drop_weapon"));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(Flags(data)[i], kCases[i].unlocked ? 0x5 : 0x4) << "bit 2 kept";
        // Copies the name character by character into a narrow string, which is right only while
        // the names in the table above are plain ASCII.
        const std::string line = "LockWeapon : " + std::string(kCases[i].weapon.name.begin(), kCases[i].weapon.name.end());
        EXPECT_EQ(trace.Contains(line), !kCases[i].unlocked);
    }
    // This differs from unlock_weapon with a level, which sets such entries to 0.
    EXPECT_EQ(Flags(data)[100], 0x4) << "past the table only bit 0 is cleared";
}

TEST_F(GameDataRowsTest, AchievementShareIsOneShortHighestLevelsFirstAndEndsAtAnyShare) {
    // 100 countable weapons with levels between the 0.01 steps, in no level
    // order, and two add-on weapons that never count.
    std::vector<Weapon> weapons;
    for (int32_t i = 0; i < 100; ++i) {
        // 37 and 100 share no factor, so i runs through each rank from 0 to 99 exactly once, but
        // out of order: 0, 37, 74, 11 and so on. A row that took weapons in table order would
        // fail.
        const int32_t rank = (i * 37) % 100;
        const char16_t name[] = {u'W', static_cast<char16_t>(u'0' + rank / 10),
                                 static_cast<char16_t>(u'0' + rank % 10), u'\0'};
        // The extra 0.005 puts each level in the middle of a step, for example 0.505 for rank 50
        // and 0.515 for rank 51. Float rounding then cannot move a weapon across a 0.01 boundary.
        weapons.push_back({name, 0.0f, 0.005f + 0.01f * static_cast<float>(rank), 0});
    }
    // Level 0.9 lies above the cut that a 50 % share makes and 0.2 below it. If kind 3 counted,
    // AddOnA would be unlocked and the total would be 102 instead of 100.
    weapons.push_back({u"AddOnA", 0.0f, 0.9f, 3});
    weapons.push_back({u"AddOnB", 0.0f, 0.2f, 3});
    GameDataMgr* data = MakeData(weapons);
    std::fill(Flags(data), Flags(data) + EquipmentBlock::kWeapons, 0);
    testsupport::TraceCapture trace;
    // 50 % of 100 weapons is 50, and one less is 49. Taken from the top, these are ranks 99 down
    // to 51, so W50 is the first weapon left locked.
    ASSERT_TRUE(Run(u"achievement_weapon_unlock 50"));
    int32_t unlocked = 0;
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t rank = (i * 37) % 100;
        EXPECT_EQ(Flags(data)[i] & 1, rank >= 51 ? 1 : 0) << "rank " << rank;
        unlocked += Flags(data)[i] & 1;
    }
    EXPECT_EQ(unlocked, 49);
    EXPECT_TRUE(trace.Contains("No Unlock :W50"));
    EXPECT_FALSE(trace.Contains("No Unlock :W51"));
    EXPECT_TRUE(trace.Contains("No Unlock :AddOnA"));
    EXPECT_TRUE(trace.Contains("achievement_weapon_unlock: 49 of 100 weapons unlocked (target 49)"));

    // Shares no walk could reach end: 200 % unlocks every countable weapon,
    // a negative share none.
    std::fill(Flags(data), Flags(data) + EquipmentBlock::kWeapons, 0);
    // The count covers the add-on rows as well, 102 entries in all. The flags are still 0
    // afterwards, so the 200 % run below starts from a clean table.
    ASSERT_TRUE(Run(u"achievement_weapon_unlock -50"));
    EXPECT_EQ(std::count(Flags(data), Flags(data) + 102, 1), 0);
    // This share asks for more weapons than the 100 there are, so the walk has to end when none is
    // left to unlock, not when the target is met.
    ASSERT_TRUE(Run(u"achievement_weapon_unlock 200"));
    EXPECT_EQ(std::count(Flags(data), Flags(data) + 100, 1), 100);
    EXPECT_EQ(Flags(data)[100] | Flags(data)[101], 0) << "kind 3 stays locked";
    // The count this share works out to is far beyond the range of a 32-bit integer. The row still
    // has to return and report success.
    ASSERT_TRUE(Run(u"achievement_weapon_unlock 1e30"));
}

TEST_F(GameDataRowsTest, LevelsThatNeverQualifyEndTheWalk) {
    // At -1e30 neighbouring floats lie much further apart than 0.01, so a limit lowered by such
    // steps would stop moving long before it got there. Even so, Far must end up unlocked. A NaN
    // compares false with any limit, which is why NoNumber stays locked.
    GameDataMgr* data = MakeData({{u"Far", 0.0f, -1e30f, 0}, {u"NoNumber", 0.0f, std::nanf(""), 0},
                                  {u"Ok", 0.0f, 0.5f, 0}, {u"Up", 0.0f, 3.0f, 0}});
    std::fill(Flags(data), Flags(data) + EquipmentBlock::kWeapons, 0);
    ASSERT_TRUE(Run(u"achievement_weapon_unlock 200"));
    // All four are the target; the level that is no number is never reached.
    EXPECT_EQ(Flags(data)[0] & 1, 1);
    EXPECT_EQ(Flags(data)[1] & 1, 0);
    EXPECT_EQ(Flags(data)[2] & 1, 1);
    EXPECT_EQ(Flags(data)[3] & 1, 1);
}

TEST_F(GameDataRowsTest, NameArmourStageCapHostAndChatRecords) {
    GameDataMgr* data = MakeData({{u"A", 0.0f, 1.0f, 0}});
    // Twenty letters go in and the first sixteen, A to P, are kept.
    ASSERT_TRUE(Run(u"set_player_name ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(std::u16string(data->Options().nickname), u"ABCDEFGHIJKLMNOP");
    ASSERT_TRUE(Run(u"set_player_name Sample"));
    EXPECT_EQ(std::u16string(data->Options().nickname), u"Sample");
    // Index 15 held the P of the longer name. A zero there shows that the whole field was
    // rewritten, not just ended after the six letters of Sample.
    EXPECT_EQ(data->Options().nickname[15], 0) << "the longer name's rest is gone";

    EquipmentBlock& equipment = data->EquipmentRecord();
    // A marker just past the two soldier entries; it must survive the row.
    equipment.armourItems[2] = 9;
    // The count goes to three places for each entry: the items owned and the durability in both
    // loadouts. A change that misses one of them leaves the record at odds with itself.
    ASSERT_TRUE(Run(u"set_armor_count 7"));
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(equipment.armourItems[i], 7) << i;
        EXPECT_EQ(equipment.loadouts[0].durability[i], 7) << i;
        EXPECT_EQ(equipment.loadouts[1].durability[i], 7) << i;
    }
    EXPECT_EQ(equipment.armourItems[2], 9) << "only the table's two soldier entries";
    EXPECT_FALSE(Run(u"set_armor_count -1"));
    EXPECT_EQ(equipment.armourItems[0], 7);

    // The first index is the soldier entry and the second the mission. Bit 2 is preset so that 0x5
    // afterwards proves that the clear mark was added to the old value and did not replace it.
    data->Progress().clears[0][1] = 0x4;
    ASSERT_TRUE(Run(u"unlock_stage"));
    EXPECT_EQ(data->Progress().clears[0][0], 1);
    EXPECT_EQ(data->Progress().clears[0][1], 0x5);
    EXPECT_EQ(data->Progress().clears[0][2], 0) << "two missions only";
    EXPECT_EQ(data->Progress().clears[1][0], 0) << "soldier entry 0 only";

    data->Progress().limitsInForce = 1;
    ASSERT_TRUE(Run(u"unlock_armor_cap"));
    EXPECT_EQ(data->Progress().limitsInForce, 0);
    // Any value but 0 is expected to count as true, so 5 is used here and not 1.
    ASSERT_TRUE(Run(u"set_host 5"));
    EXPECT_TRUE(data->GetHostFlag());
    ASSERT_TRUE(Run(u"set_host 0"));
    EXPECT_FALSE(data->GetHostFlag());

    // Marks the last character of the last shortcut and the first phrase of the first one, so that
    // a reset which misses either end is noticed.
    data->Options().shortcuts[7].text[63] = u'x';
    data->Options().shortcuts[0].phrase[0] = 3;
    ASSERT_TRUE(Run(u"reset_chat_shortcut"));
    // Reads the eight shortcuts as raw bytes, 8 * 140 = 1120 in all, so that every field is
    // covered at once. The 140 is written out by hand and has to follow if the size of an entry
    // changes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(data->Options().shortcuts);
    EXPECT_EQ(std::count(bytes, bytes + 8 * 140, 0), 8 * 140);
}

TEST_F(GameDataRowsTest, DropItemDropsAheadOfTheCameraAndTheResultNamesThePickedItems) {
    EXPECT_FALSE(Run(u"drop_item 1")) << "slot 0 has no camera";
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"camera_set 0 1 2 3"));
    // The factory hands back an empty pointer, so the drops carry no occlusion object. It is set
    // before the manager exists, and it is static, so the end of the test has to take it back.
    DropItemManager::SetOcclusionFactory([](DropItemManager::Unit&, const tpk::mt::Matrix&) {
        return tpk::ut::SmartPtr<DropItemOcclusion>();
    });
    DropItemManager* drops = DropItemManager::CreateInstance();
    // A known start: one unit of credit then pays for exactly one item and leaves 1 - 0.947 =
    // 0.053.
    drops->credit = 0.0f;
    EXPECT_FALSE(Run(u"drop_item -1"));
    ASSERT_TRUE(Run(u"drop_item 1"));
    ASSERT_EQ(drops->GetDrops().size(), 1u) << "one item for each 0.947";
    EXPECT_NEAR(drops->credit, 1.0f - DropItemManager::kCreditStep, 1e-5f);
    // 10 units along the camera's view (+z), scattered 5 units around.
    const tpk::mt::Vector at = drops->GetDrops()[0]->world.GetRow(3);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(at.x - 1.0f, at.z - 13.0f), 5.0f, 1e-3f);

    // The result: armour by soldier entry 0's name, weapons by the text
    // file's row in the current language.
    GameDataMgr* data = MakeData({{u"A", 0.0f, 1.0f, 0}, {u"B", 0.0f, 2.0f, 0}}, u"app:/weapontext.tpo");
    // The English name goes in column 2, and the test reads the result in English. The other
    // columns hold different text, so a wrong column would show in the trace.
    const auto texts = [](const char16_t* name) {
        return TpoNode::Array({TpoNode::String(u"jp"), TpoNode::String(u""), TpoNode::String(name),
                               TpoNode::String(u""), TpoNode::String(u"cn"), TpoNode::String(u"")});
    };
    EXPECT_FALSE(Run(u"drop_item_result")) << "the file is not there";
    std::vector<uint8_t> broken = Document({{u"text_table", TpoNode::Array({texts(u"x")})}});
    // The file now exists but its first byte is wrong, so this is a different failure from the
    // missing file above, with a trace line of its own.
    broken[0] = 'X';
    ASSERT_TRUE(m_dir.Write("WEAPONTEXT.TPO", broken));
    {
        testsupport::TraceCapture trace;
        EXPECT_FALSE(Run(u"drop_item_result"));
        EXPECT_TRUE(trace.Contains("invalid TPO data : "));
    }
    ASSERT_TRUE(m_dir.Write("WEAPONTEXT.TPO", Document({{u"text_table", TpoNode::Array({texts(u"Rifle"),
                                                                                        texts(u"Rocket")})}})));
    OneCandidateLink link;
    // The link is a local object, so the manager is put back as the link right after the roll.
    // Otherwise a pointer to it would outlive the test.
    SetGameDataLink(&link);
    // One box of each sort gives the two acquired items asserted below. The weapon roll can only
    // yield row 1, the second row of the text file, which is Rocket.
    drops->weaponBoxes[0] = 1;
    drops->armourBoxes[0] = 1;
    drops->ResolveResult();
    SetGameDataLink(data);
    ASSERT_EQ(drops->GetAcquiredItems().size(), 2u);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"drop_item_result"));
    EXPECT_TRUE(trace.Contains("Weapon : Rocket\n")) << "row 1, English";
    EXPECT_TRUE(trace.Contains("Armor : Soldier_Vuduvi\n"));
    DropItemManager::DestroyInstance();
    DropItemManager::SetOcclusionFactory(nullptr);
}

TEST_F(GameDataRowsTest, EffectLevelAndLevelOfDetailFactors) {
    struct Case {
        const char16_t* line;
        bool result;
        int32_t level;
    };
    // The rows depend on their order, since a refused line must keep the level set before it. High
    // shows that case matters, and lowest that a name merely starting with low is not taken.
    const Case kCases[] = {
        {u"set_effect_level low", true, 2},     {u"set_effect_level High", false, 2},
        {u"set_effect_level middle", true, 1},  {u"set_effect_level lowest", false, 1},
        {u"set_effect_level high", true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        EXPECT_EQ(Run(c.line), c.result);
        EXPECT_EQ(EffectLevelSetting(), c.level);
    }

    map::MapLodScales& scales = map::GetMapLodScales();
    // The scales are shared by the whole process, so the test starts from the defaults and puts
    // them back at the end, together with the characters' factor.
    scales = map::MapLodScales();
    ASSERT_TRUE(Run(u"set_lod_distance_scale chara 0"));
    EXPECT_FLOAT_EQ(AnimationModel::GetLodDistanceScale(), 0.2f);
    EXPECT_FLOAT_EQ(scales.grass, 1.0f) << "the map's scales stay";
    // The argument is spread over the range from the floor to 1: 0.2 + 0.8 * 0.5 = 0.6. An
    // argument of 0 gives the floor itself, 0.2 for the characters.
    ASSERT_TRUE(Run(u"set_lod_distance_scale chara 0.5"));
    EXPECT_FLOAT_EQ(AnimationModel::GetLodDistanceScale(), 0.6f);
    ASSERT_TRUE(Run(u"set_lod_distance_scale map 0"));
    const float floors[6] = {scales.grass, scales.viewOther, scales.prop, scales.viewBuilding, scales.lodBuilding,
                             scales.lodOther};
    // Each map scale has its own floor. The order here must match the order of the array above, as
    // the two are compared by index.
    const float kFloors[6] = {0.1f, 0.5f, 0.4f, 0.2f, 0.3f, 0.3f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(floors[i], kFloors[i]) << i;
    EXPECT_FLOAT_EQ(AnimationModel::GetLodDistanceScale(), 0.6f) << "the characters' factor stays";
    ASSERT_TRUE(Run(u"set_lod_distance_scale map 1"));
    for (float scale : {scales.grass, scales.viewOther, scales.prop, scales.viewBuilding, scales.lodBuilding,
                        scales.lodOther})
        EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_FALSE(Run(u"set_lod_distance_scale chara inf"));
    EXPECT_FLOAT_EQ(AnimationModel::GetLodDistanceScale(), 0.6f);
    AnimationModel::SetLodDistanceScale(1.0f);
    scales = map::MapLodScales();
}

TEST_F(GameDataRowsTest, FrameRateDefaultsToSixtyAndRefusesRatesOutsideOneToAThousand) {
    EXPECT_FALSE(Run(u"set_fps 30")) << "no framework";
    testsupport::FakeFrameClock clock;
    // The same line that failed above works from here on, so building the framework is enough for
    // the row to find it. The clock is declared first and so is destroyed last.
    BareFramework framework(&clock);
    struct Case {
        const char16_t* line;
        bool result;
        int32_t rate;
    };
    // 1 and 1000 are accepted as the ends of the range, while 0 and 1001 are just outside it. The
    // refused rows expect 30 again because the rate of the first row has to stay.
    const Case kCases[] = {
        {u"set_fps 30", true, 30},  {u"set_fps 0", false, 30},   {u"set_fps -5", false, 30},
        {u"set_fps 1001", false, 30}, {u"set_fps", true, 60},    {u"set_fps 1000", true, 1000},
        {u"set_fps 1", true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        EXPECT_EQ(Run(c.line), c.result);
        EXPECT_EQ(framework.GetFrameRate(), c.rate);
    }
}

TEST_F(GameDataRowsTest, TextLanguageChangesLoadTheTableAndOneThatDoesNotLoadKeepsTheOld) {
    const auto table = [](const char16_t* hello) { return Document({{u"Sys_Hello", TpoNode::String(hello)}}); };
    ASSERT_TRUE(m_dir.Write("ETC/TEXTTABLE_STEAM.TXT_TPO", table(u"konnichiwa")));
    ASSERT_TRUE(m_dir.Write("ETC/TEXTTABLE_STEAM_EN.TXT_TPO", table(u"Hello")));
    EXPECT_FALSE(Run(u"change_language JP")) << "no resource manager";
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
    // The loader has to be known for this extension before the first table is requested on the
    // next line.
    resources->RegisterLoaderCallback(u".txt_tpo", &tpk::res::CreateTextTableFileResource);
    resources->RequestTextTable(1);
    resources->Flush();
    const auto hello = [&] { return std::u16string(resources->GetText(u"Sys_Hello")); };
    struct Case {
        const char16_t* line;
        int32_t language;
        int32_t group;
        const char16_t* hello;
        const char* trace;
        // True unless a row says otherwise, so only the refused name has to spell it out.
        bool result = true;
    };
    // No Chinese table: that change gives up and English stays. A name of
    // no language is refused and changes nothing.
    const Case kCases[] = {
        {u"change_language EN", 1, 1, u"Hello", "OnChangeLanguage Language:EN"},
        {u"change_language FR", 1, 1, u"Hello", "change_language: FR names no language (JP, EN, CN); it stays", false},
        {u"change_language JP", 0, 2, u"konnichiwa", "OnChangeLanguage Language:JP"},
        {u"change_language", 1, 1, u"Hello", "OnChangeLanguage Language:EN"},
        {u"change_language", 1, 1, u"Hello", "app:/etc/TextTable_steam_cn.txt_tpo did not load; language 1 stays"},
        {u"change_language JP", 0, 2, u"konnichiwa", "OnChangeLanguage Language:JP"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)) + " " + c.trace);
        testsupport::TraceCapture trace;
        EXPECT_EQ(Run(c.line), c.result);
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(resources->GetTextLanguage(), c.language);
        EXPECT_EQ(resources->GetTextSystemGroup(), c.group);
        EXPECT_EQ(hello(), c.hello);
        EXPECT_FALSE(resources->IsLanguageChanging());
        // One table after each change means that the old one was released on success and that a
        // failed load left nothing behind.
        EXPECT_EQ(resources->TextTableCount(), 1u);
    }
    // The loader is stopped first, so that it is no longer at work when the manager goes away.
    resources->StopLoader();
    tpk::res::ResourceManager::DestroyInstance();
}

TEST_F(GameDataRowsTest, VoiceLanguageTogglesBackAndKeepsItForAnUnknownName) {
    GameDataMgr* data = MakeData({{u"A", 0.0f, 1.0f, 0}});
    // Turns whatever the manager starts with into 0 or 1, so that 1 - start is the other language
    // in the checks below.
    const int32_t start = data->GetVoiceLanguage() == 0 ? 0 : 1;
    data->SetVoiceLanguage(start);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"change_voice_language"));
    EXPECT_EQ(data->GetVoiceLanguage(), 1 - start);
    ASSERT_TRUE(Run(u"change_voice_language"));
    EXPECT_EQ(data->GetVoiceLanguage(), start);
    ASSERT_TRUE(Run(u"change_voice_language JP"));
    EXPECT_EQ(data->GetVoiceLanguage(), 0);
    ASSERT_FALSE(Run(u"change_voice_language CN")) << "no Chinese voices: it stays";
    EXPECT_EQ(data->GetVoiceLanguage(), 0);
    ASSERT_TRUE(Run(u"change_voice_language EN"));
    EXPECT_EQ(data->GetVoiceLanguage(), 1);
    EXPECT_TRUE(trace.Contains("OnChangeVoiceLanguage Language:JP"));
    EXPECT_TRUE(trace.Contains("OnChangeVoiceLanguage Language:EN"));
}

TEST_F(GameDataRowsTest, MessageDrawerRowsNeedTheModuleAndCheckModeAndSelector) {
    EXPECT_FALSE(Run(u"debug3dmessage_mode 0")) << "no drawer module";
    EXPECT_FALSE(Run(u"debug3dmessage_filter_int 5 0"));
    auto drawer = tpk::ut::MakeShared<debug::Module_3dMessageDrawer>();
    m_debug->AddModule(drawer);
    struct Case {
        const char16_t* line;
        bool result;
    };
    // Mode 1 is accepted while 2 and -1 are refused, and the selector is accepted at 2 but not at
    // 3 or -1. The text filter comes last and is refused, so the checks after the loop must still
    // find the number filter with value 5 and selector 2.
    const Case kCases[] = {
        {u"debug3dmessage_mode 1", true},          {u"debug3dmessage_mode 2", false},
        {u"debug3dmessage_mode -1", false},        {u"debug3dmessage_filter_int 5 3", false},
        {u"debug3dmessage_filter_int 5 -1", false}, {u"debug3dmessage_filter_int 5 2", true},
        {u"debug3dmessage_filter_str ant 3", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        EXPECT_EQ(Run(c.line), c.result);
    }
    EXPECT_EQ(drawer->GetMode(), 1u);
    EXPECT_EQ(drawer->GetFilter().kind, debug::Module_3dMessageDrawer::kFilterNumber);
    EXPECT_EQ(drawer->GetFilter().value, 5);
    EXPECT_EQ(drawer->GetFilter().selector, 2u);
    ASSERT_TRUE(Run(u"debug3dmessage_filter_str ant 1"));
    EXPECT_EQ(drawer->GetFilter().kind, debug::Module_3dMessageDrawer::kFilterText);
    EXPECT_EQ(drawer->GetFilter().text, u"ant");
    EXPECT_EQ(drawer->GetFilter().selector, 1u);
}

TEST_F(GameDataRowsTest, JobsStoreAndTheRowsThatWereThere) {
    // Rows that were built before: only checked.
    EXPECT_FALSE(Run(u"weapon_condition 2"));
    ASSERT_TRUE(Run(u"weapon_condition 1"));
    EXPECT_EQ(WeaponConditionSwitch(), 1);
    // The switch is global, so it is set back for the tests that follow.
    SetWeaponCondition(0);
    {
        testsupport::TraceCapture saveTrace;
        EXPECT_FALSE(Run(u"save_test 1")) << "no job queue";
        EXPECT_TRUE(saveTrace.Contains("save_test: save test 1 did not start"));
        EXPECT_FALSE(Run(u"save_test 10")) << "names no test: refused, nothing done";
        EXPECT_TRUE(saveTrace.Contains("save_test: test 10 is none of 0 to 9, 11 and 12"));
    }

    EXPECT_FALSE(Run(u"preview_mode")) << "no file system to bind in";
    {
        testsupport::TraceCapture riderTrace;
        EXPECT_TRUE(Run(u"test_dummy_rider"));
        EXPECT_TRUE(riderTrace.Contains("test_dummy_rider: a rider in team 2 under the AI"));
    }

    testsupport::TraceCapture trace;
    // Asking for no jobs succeeds even without a queue, whereas asking for three fails until one
    // exists.
    ASSERT_TRUE(Run(u"test_job_queue 0"));
    EXPECT_TRUE(trace.Contains("test_job_queue: nothing queued"));
    EXPECT_FALSE(Run(u"test_job_queue 3")) << "no job queue";
    GenericJobQueue* queue = GenericJobQueue::CreateInstance();
    trace.Clear();
    ASSERT_TRUE(Run(u"test_job_queue 3"));
    const std::vector<std::string> lines = trace.Lines();
    std::vector<std::string> queued;
    // Other lines may stand between these, so only those with the job prefix are compared, in the
    // order they were traced.
    for (const std::string& line : lines)
        if (line.rfind("test_job_queue: job", 0) == 0) queued.push_back(line);
    EXPECT_EQ(queued, (std::vector<std::string>{"test_job_queue: job 0 queued\n", "test_job_queue: job 1 queued\n",
                                                "test_job_queue: job 2 queued\n"}));
    EXPECT_FALSE(Run(u"test_job_queue 1025"));
    // Looks once a millisecond, up to 60000 times, and stops as soon as the workers are idle. A
    // slow machine gets about a minute, and jobs that hang fail the check below instead of
    // blocking the run.
    for (int i = 0; i < 60000 && queue->IsBusy(db::kTestJobMask); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(queue->IsBusy(db::kTestJobMask)) << "the empty jobs ran on workers 0 to 3";
    GenericJobQueue::DestroyInstance();

    // The store forgets this user's achievements.
    pal::store::Shutdown();
    EXPECT_FALSE(Run(u"achievement_reset")) << "the store is down";
    ASSERT_TRUE(pal::store::Startup(pal::store::Settings{"", "", "english"}));
    // The achievement is set first, so that finding it unset afterwards can only come from the
    // reset.
    ASSERT_TRUE(pal::store::SetAchievement("FirstSortie"));
    ASSERT_TRUE(Run(u"achievement_reset"));
    EXPECT_FALSE(pal::store::IsAchievementSet("FirstSortie"));
    pal::store::Shutdown();
}

}  // namespace game_data_rows_test
