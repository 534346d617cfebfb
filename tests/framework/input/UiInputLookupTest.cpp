// The menu input's lookups: bindings by name, the set that drives an input
// group, a player's menu buttons.
#include <gtest/gtest.h>

#include "InputRig.h"
#include "framework/input/ControllerManager.h"

namespace ui_input_lookup_test {

using xgs::UiInput;

// Each test gets a newly created manager on top of the rig, so changes to playerSets or the button
// words don't carry over from one test to the next.
class UiInputLookupTest : public inputrig::InputRig {
protected:
    void SetUp() override {
        // The rig comes first because it creates the controller system and its device channels,
        // which the manager's bindings point at.
        InputRig::SetUp();
        manager = xgs::ControllerManager::CreateInstance();
    }
    void TearDown() override {
        // Teardown runs in reverse, so the manager goes while the channels its bindings refer to
        // still exist.
        xgs::ControllerManager::DestroyInstance();
        InputRig::TearDown();
    }
    xgs::ControllerManager* manager = nullptr;
};

TEST_F(UiInputLookupTest, BindingsAreFoundByTheirNames) {
    struct Case {
        const char16_t* name;
        int32_t index;
    };
    // An index of -1 marks a name that must not match: a bare prefix, a trailing space, the empty
    // string. Keys follow the key table from 41 on, so Kana, key 102, is binding 41 + 102 = 143.
    const Case kCases[] = {
        {u"Up", 0},          {u"Start", 5},      {u"A", 6},          {u"B", 7},           {u"Y", 11},
        {u"LeftThumb", 24},  {u"RightTrigger", 23}, {u"MouseWheel", 40}, {u"KeyA", 41},   {u"KeyY", 65},
        {u"KeyEscape", 132}, {u"KeyKana", 143},  {u"Key", -1},       {u"KeyNone", -1},    {u"Start ", -1},
        {u"", -1},
    };
    const UiInput& ui = manager->GetUiInput();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(UiInput::BindingIndex(c.name), c.index);
        const xgs::controller::InputBinding* binding = UiInput::FindBinding(ui.sets[0], c.name);
        if (c.index < 0) {
            EXPECT_EQ(binding, nullptr);
            // An unknown name has no binding, so the checks below would dereference null.
            continue;
        }
        ASSERT_EQ(binding, &ui.sets[0].bindings[c.index]);
        // Set 0 is bound to the channel of that name on device 0.
        ASSERT_NE(binding->source, nullptr);
        EXPECT_EQ(binding->source->name, c.name);
        EXPECT_EQ(binding->source->device, 0);
    }
}

TEST_F(UiInputLookupTest, AGroupReadsItsPlayersPadOrAllPadsMerged) {
    UiInput& ui = manager->GetUiInput();
    pads.Connect(1, true);
    pal::pad::State start;
    start.buttons = pal::pad::kStart;
    pads.Set(1, start);
    // The poll has to fill the channels before Update reads them into the sets. With the rig's pad
    // scheme, user 1 feeds device 1 and therefore set 1.
    Frame();
    ui.Update(1);
    EXPECT_EQ(UiInput::FindBinding(ui.sets[1], u"Start")->pressed, 1);
    EXPECT_EQ(UiInput::FindBinding(ui.sets[0], u"Start")->pressed, 0);
    EXPECT_EQ(UiInput::FindBinding(ui.mergedSet, u"Start")->pressed, 1);
    EXPECT_EQ(ui.mergedSet.words[UiInput::kPressed], ui.anyWords[UiInput::kPressed]);

    struct Case {
        const char* name;
        int32_t group;
        int32_t player0Set, player1Set;
        const UiInput::DeviceSet* expected;
    };
    // The group picks a player and that player's entry picks the set: group 0 with playerSets[0] =
    // 1 gives sets[1]. A group other than 0 or 1, or a set index out of range such as -1 or 4,
    // falls back to the merged set.
    const Case kCases[] = {
        {"group 0, player 0 on set 1", 0, 1, 0, &ui.sets[1]},
        {"group 1, player 1 on set 0", 1, 1, 0, &ui.sets[0]},
        {"group -1", -1, 0, 1, &ui.mergedSet},
        {"group 2", 2, 0, 1, &ui.mergedSet},
        {"group 3", 3, 0, 1, &ui.mergedSet},
        {"group 0, player without a set", 0, -1, 1, &ui.mergedSet},
        {"group 1, player on set 4", 1, 0, 4, &ui.mergedSet},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ui.playerSets[0] = c.player0Set;
        ui.playerSets[1] = c.player1Set;
        EXPECT_EQ(&ui.GetPadBindings(c.group), c.expected);
    }

    // Menu buttons: Start is the menu bit of the pad's set; a player
    // without a valid set has the empty one.
    ui.playerSets[0] = 1;
    ui.playerSets[1] = -1;
    // No poll or Update has run since Start was read, so set 1 still holds its press.
    EXPECT_EQ(ui.MenuButtons(0), xgs::kUiMenu);
    EXPECT_EQ(ui.MenuButtons(1), 0);
    // Unlike GetPadBindings, which falls back to the merged set, this lookup must not show a
    // player someone else's input.
    EXPECT_EQ(&ui.PlayerSet(1), &UiInput::EmptySet());
    EXPECT_EQ(ui.MenuButtons(2), 0);
}

// The headquarters menu's pressed word: -1 sees a command pressed on either
// player's pad; a player sees only its own; the repeat word follows.
TEST_F(UiInputLookupTest, ThePressedWordOfBothPlayersSeesEitherPad) {
    UiInput& ui = manager->GetUiInput();
    ui.playerSets[0] = 0;
    ui.playerSets[1] = 1;
    pads.Connect(1, true);
    pal::pad::State decide;
    decide.buttons = pal::pad::kA;
    pads.Set(1, decide);
    Frame();
    ui.Update(1);
    EXPECT_NE(*ui.GetPressedWord(-1) & xgs::kUiDecide, 0u);
    EXPECT_NE(*ui.GetPressedWord(1) & xgs::kUiDecide, 0u);
    EXPECT_EQ(*ui.GetPressedWord(0) & xgs::kUiDecide, 0u);
    // The repeat word must directly follow the pressed word in both arrays, since it is reached by
    // adding one to the returned pointer.
    EXPECT_EQ(ui.GetPressedWord(1) + 1, &ui.sets[1].words[UiInput::kRepeat]);
    EXPECT_EQ(ui.GetPressedWord(-1) + 1, &ui.playerWords[UiInput::kRepeat]);
    EXPECT_EQ(*ui.GetPressedWord(2), 0u) << "no such player: no bits";
    ui.playerSets[1] = -1;
    // The new assignment counts at once, without another Update.
    EXPECT_EQ(*ui.GetPressedWord(1), 0u);
}

}  // namespace ui_input_lookup_test
