// The records as file formats: sizes and offsets, the option defaults by
// group, the renumbering of old key codes and the names of binding codes.
#include "flow/gamedata/GameDataRecords.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// These blocks are stored as they lie in memory, so a field added, removed or resized moves what
// follows and stops existing files from reading correctly. The numbers also check each other:
// loadout 1 starts at 40 and loadout 2 at 4164, so a set takes 4124 bytes, and two of them end at
// 8288, where the weapon flags begin.
TEST(GameDataRecordsTest, LayoutsAreTheFileFormats) {
    struct Case {
        const char* name;
        size_t actual;
        size_t expected;
    };
    const Case kCases[] = {
        {"volumes", sizeof(VolumeRecord), 12},
        {"options", sizeof(OptionsBlock), 3452},
        {"progress", sizeof(ProgressBlock), 5904},
        {"equipment", sizeof(EquipmentBlock), 16480},
        {"online state", sizeof(OnlineStateBlock), 16768},
        {"nickname", offsetof(OptionsBlock, nickname), 2228},
        {"chat shortcuts", offsetof(OptionsBlock, shortcuts), 2264},
        {"demo skip", offsetof(OptionsBlock, demoSkip), 3384},
        {"room search", offsetof(ProgressBlock, search), 5128},
        {"room settings", offsetof(ProgressBlock, room), 5220},
        {"shown bits", offsetof(ProgressBlock, shownBits), 5356},
        {"progress byte", offsetof(ProgressBlock, byte5868), 5868},
        {"armour raises", offsetof(ProgressBlock, armourRaises), 5869},
        {"limits in force", offsetof(ProgressBlock, limitsInForce), 5889},
        {"weapon flags", offsetof(EquipmentBlock, weaponFlags), 8288},
        {"loadout 1", offsetof(EquipmentBlock, loadouts), 40},
        {"loadout 2", offsetof(EquipmentBlock, loadouts) + sizeof(LoadoutSet), 4164},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(GameDataRecordsTest, DefaultsOfTheOptionsBlock) {
    OptionsBlock block;
    block.SetDefaults();
    EXPECT_EQ(block.version, 0x10001u);
    // Looks at the second player, which shows that the defaults reach past the first entry.
    const PlayerOptions& player = block.players[1];
    EXPECT_EQ(player.vibration, 1);
    EXPECT_FLOAT_EQ(player.rotationSpeed, 0.5f);
    EXPECT_FLOAT_EQ(player.rotationSmoothing, 0.0f);
    EXPECT_EQ(player.bindings[0], 6);
    EXPECT_EQ(player.bindings[29], 37);
    EXPECT_EQ(player.bindings[73], 96);
    // Slot 73 is the last one with a default code; from 74 on the slots are unassigned and hold 0.
    EXPECT_EQ(player.bindings[74], 0);
    EXPECT_EQ(block.shortcuts[0].phrase[1], 5);
    EXPECT_EQ(block.shortcuts[7].phrase[1], 29);
    EXPECT_EQ(block.shortcuts[1].phrase[2], 1);
    EXPECT_EQ(block.demoSkip, 0);
}

TEST(GameDataRecordsTest, ResettingOneGroupLeavesTheOthers) {
    PlayerOptions options;
    options.SetDefaults(PlayerOptions::kAllGroups);
    // 117 is a valid code that differs from the defaults checked below, so a slot that was reset
    // can be told from one left alone.
    for (int32_t& code : options.bindings) code = 117;
    options.rotationSpeed = 0.9f;
    options.SetDefaults(PlayerOptions::kPadHeavyGroup);
    for (int32_t i = 0; i < PlayerOptions::kBindings; ++i) {
        SCOPED_TRACE(i);
        // Slots 19 to 28 are the group being reset; the others must still hold 117.
        if (i >= 19 && i <= 28) continue;
        EXPECT_EQ(options.bindings[i], 117);
    }
    EXPECT_EQ(options.bindings[19], 6);
    EXPECT_EQ(options.bindings[28], 9);
    EXPECT_FLOAT_EQ(options.rotationSpeed, 0.9f);
    // Resetting all groups also clears the slots that have no default, 74 to 255, which still held
    // 117 from the loop above.
    options.SetDefaults(PlayerOptions::kAllGroups);
    EXPECT_EQ(options.bindings[74], 0);
    EXPECT_EQ(options.bindings[255], 0);
    EXPECT_FLOAT_EQ(options.rotationSpeed, 0.5f);
}

TEST(GameDataRecordsTest, MigrateRenumbersOldCodesOnce) {
    struct Case {
        int32_t old;
        int32_t now;
    };
    // The pairs mark the ends of runs that move by one amount: 51 and 62 by 10, 63 and 66 by 20,
    // 67 and 73 by 24, 74 and 79 by 25, and 80 by 26. The codes 45, 81 and 0 keep their number.
    const Case kCases[] = {{51, 61}, {62, 72}, {63, 83}, {66, 86}, {67, 91}, {73, 97},
                           {74, 99}, {79, 104}, {80, 106}, {45, 45}, {81, 81}, {0, 0}};
    OptionsBlock block;
    block.SetDefaults();
    // The version decides whether codes are renumbered, so it is set back after SetDefaults has
    // written the current one.
    block.version = 0x10000;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        block.players[0].bindings[i] = kCases[i].old;
        block.players[1].bindings[i] = kCases[i].old;
    }
    EXPECT_TRUE(block.Migrate());
    EXPECT_EQ(block.version, 0x10001u);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].old);
        EXPECT_EQ(block.players[0].bindings[i], kCases[i].now);
        EXPECT_EQ(block.players[1].bindings[i], kCases[i].now);
    }
    // The new version stops a second renumbering. New codes overlap old ones: 62 became 72, which
    // is itself an old code that would move on to 96 if the pass ran again.
    const OptionsBlock migrated = block;
    EXPECT_TRUE(block.Migrate());  // a second run changes nothing
    EXPECT_EQ(std::memcmp(&migrated, &block, sizeof(block)), 0);
    // A block from a later version is accepted as it is: code 51 is not moved to 61, and the
    // version is not lowered.
    block.version = 0x10002;
    block.players[0].bindings[0] = 51;
    EXPECT_TRUE(block.Migrate());
    EXPECT_EQ(block.players[0].bindings[0], 51);
    EXPECT_EQ(block.version, 0x10002u);

    // Codes no input has read as unassigned, whatever the version; the
    // ends of the code space stay.
    const int32_t kStored[] = {-1, 118, 0x7FFFFFFF, 117, 0};
    const int32_t kRead[] = {0, 0, 0, 117, 0};
    // Both versions are tried because the range check must run even where no renumbering is due.
    // Valid codes run from 0 to 117; -1, 118 and 0x7FFFFFFF all become 0.
    for (uint32_t version : {0x10000u, 0x10001u}) {
        SCOPED_TRACE(version);
        block.version = version;
        for (size_t i = 0; i < std::size(kStored); ++i) block.players[1].bindings[40 + i] = kStored[i];
        // The last slot of the other player, so the check has to cover both players and the whole
        // array.
        block.players[0].bindings[255] = -7;
        EXPECT_TRUE(block.Migrate());
        for (size_t i = 0; i < std::size(kStored); ++i) EXPECT_EQ(block.players[1].bindings[40 + i], kRead[i]);
        EXPECT_EQ(block.players[0].bindings[255], 0);
    }
}

// Codes outside 0 to 117 get the same two names as 0, so a caller can show a binding without
// checking its range first.
TEST(GameDataRecordsTest, NamesOfBindingCodes) {
    struct Case {
        int32_t code;
        const char16_t* input;
        const char16_t* text;
    };
    const Case kCases[] = {
        {0, u"None", u"OptionPlayer_NoAssign"},
        {37, u"KeyW", u"OptionPlayer_KeyW"},
        {96, u"KeySpace", u"OptionPlayer_KeySpace"},
        {13, u"MouseR", u"OptionPlayer_MouseR"},
        {117, u"KeyKana", u"OptionPlayer_KeyKana"},
        {118, u"None", u"OptionPlayer_NoAssign"},
        {-1, u"None", u"OptionPlayer_NoAssign"},
    };
    PlayerOptions options;
    options.SetDefaults(PlayerOptions::kAllGroups);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        options.bindings[5] = c.code;
        EXPECT_EQ(std::u16string(GetKeyInputName(options, 5)), c.input);
        EXPECT_EQ(std::u16string(GetKeyTextKey(options, 5)), c.text);
    }
    // The input names stay valid in their code's slot.
    options.bindings[5] = 37;
    const char16_t* w = GetKeyInputName(options, 5);
    options.bindings[5] = 38;
    // The result is not needed. The call would overwrite the text behind w if the names of
    // different codes shared one buffer.
    GetKeyInputName(options, 5);
    EXPECT_EQ(std::u16string(w), u"KeyW");
}

}  // namespace
