// The key rules: whether a key is taken by key group 3, over a player's
// bindings; the key groups' table; the code of the first capturable input
// of a frame for the keyboard user and a pad user; the assignment rules
// (reserved pairs, base keys, the swap within a group) case by case and
// over a long random run that must keep every group free of repeats and
// groups 4 to 10 free of base keys.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "framework/input/PlayerOptions.h"
#include "framework/input/UiInput.h"
#include "tests/support/TestSupport.h"
#include "ui/options/keyconfig/UiCommon_KeyConfigUtil.h"

namespace key_config_test {

using xgs::ui::UiCommon_KeyConfigUtil;

// Every binding 0, but one action of one player.
class Bindings : public xgs::controller::PlayerOptionsSource {
public:
    // The test sets these fields directly. With action at -1 no slot from 0 up can match, so the
    // player has nothing bound.
    int32_t player = 0, action = -1, code = 0;
    uint8_t GetVibration(int32_t) override { return 1; }
    int32_t GetKeyCode(int32_t p, int32_t slot) override { return p == player && slot == action ? code : 0; }
};

// The rule under test reads bindings through a global source, so the fixture puts its own object
// there for the length of one test. Tests steer the result by changing `bindings` between calls.
class KeyConfigUtilTest : public ::testing::Test {
protected:
    void SetUp() override { xgs::controller::SetPlayerOptions(&bindings); }
    // The global holds a pointer to a member of this fixture, so it must be cleared before the
    // fixture is destroyed, or it would dangle into the next test.
    void TearDown() override { xgs::controller::SetPlayerOptions(nullptr); }
    Bindings bindings;
};

TEST_F(KeyConfigUtilTest, AKeyOfGroup3IsTakenForEveryGroupUpTo10) {
    // Letter codes run on from 15 for A, so Y, 24 letters later, is 39. That the last action of
    // group 3 is also 39 is a coincidence: actions and codes are separate numberings.
    constexpr int32_t kKeyY = 15 + 24;
    struct Case {
        const char* name;
        int32_t action;
        int32_t group;
        bool used;
    };
    // The action says who holds the key, the group says who is asking. Actions 28 and 40 lie just
    // outside group 3 on either side, and groups 10 and 11 sit on either side of the upper limit.
    const Case kCases[] = {
        {"action 35, group -5", 35, -5, true},  {"action 35, group 0", 35, 0, true},
        {"action 35, group 10", 35, 10, true},  {"action 35, group 11", 35, 11, false},
        {"action 39, group 4", 39, 4, true},    {"action 28 (group 2)", 28, 4, false},
        {"action 40 (group 4)", 40, 4, false},  {"nothing bound", -1, 4, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bindings.action = c.action;
        bindings.code = kKeyY;
        EXPECT_EQ(UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(0, kKeyY, c.group), c.used);
        // The other player's bindings are not looked at.
        EXPECT_FALSE(UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(1, kKeyY, c.group));
    }
}

TEST(KeyGroupTableTest, RowsEndWith74AndLeaveOut16To18) {
    // One counter per action over all rows together, so an action listed in two groups shows up as
    // 2. The end mark stops the inner loop before it is counted.
    int32_t counted[75] = {};
    for (const auto& row : xgs::ui::KeyGroupTable) {
        int32_t i = 0;
        for (; i < xgs::ui::kKeyGroupWidth && row[i] != xgs::ui::kKeyGroupEnd; ++i) ++counted[row[i]];
        // A row without an end mark would reach the full width here. Loops that walk a row until
        // the mark, like those in the random run below, would then read past it.
        ASSERT_LT(i, xgs::ui::kKeyGroupWidth);
        // The filler after the mark is 0, which is also a real action of group 0. A reader must
        // therefore stop at the mark and not at the first zero.
        for (++i; i < xgs::ui::kKeyGroupWidth; ++i) EXPECT_EQ(row[i], 0);
    }
    for (int32_t action = 0; action < 74; ++action) {
        SCOPED_TRACE(action);
        EXPECT_EQ(counted[action], action >= 16 && action <= 18 ? 0 : 1);
    }
}

using xgs::ui::KeyGroupTable;
using xgs::ui::kKeyGroupEnd;
using xgs::ui::kKeyGroupWidth;

constexpr const char* kDecideSe = "ui::PlayMenuSe(決定)";

// Works on the real options block of the GameDataMgr singleton, created afresh with default
// bindings for each test, so no assignment leaks from one test into the next.
class KeyAssignTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GameDataMgr::CreateInstance(), nullptr);
        Data().Options().SetDefaults();
    }
    void TearDown() override { GameDataMgr::DestroyInstance(); }
    static GameDataMgr& Data() { return *GameDataMgr::GetInstance(); }
    // Returns a reference, so a test can also write a binding straight into the block, past the
    // rules of AssignKey, to set up a collision.
    static int32_t& Bound(int32_t action, int32_t player = 0) {
        return Data().Options().players[player].bindings[action];
    }
};

TEST_F(KeyAssignTest, TheRulesRefuseReservedPairsAndBaseKeysAndSwapWithinTheGroup) {
    constexpr int32_t kMouseL = 11, kKeyG = 15 + 6, kKeyE = 19, kSpace = 96, kB = 2, kRTrigger = 6;
    struct Case {
        const char* name;
        int32_t group, action, code;
        bool assigned;
    };
    // Mouse codes 11 and 14 are refused for the movement actions 29 and 32, yet 11 is accepted for
    // 33. E (19) is refused in groups 6 and 10 because action 33 of the base group holds it by
    // default; Space (96) is not a base key, so group 6 may have it.
    const Case kCases[] = {
        {"mouse on move forward", 3, 29, kMouseL, false},
        {"mouse on move right", 3, 32, 14, false},
        {"mouse on ride-or-rescue", 3, 33, kMouseL, true},
        {"right trigger on the pad ride-or-rescue", 0, 5, kRTrigger, false},
        {"left shoulder on the Dorozo ride-or-rescue", 2, 26, 7, false},
        {"base key E in a drive group", 6, 52, kKeyE, false},
        {"base key E in a helicopter group", 10, 71, kKeyE, false},
        {"Space in a drive group", 6, 52, kSpace, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // An accepted case changes the bindings, so each case starts again from the defaults.
        Data().Options().SetDefaults();
        const OptionsBlock before = Data().Options();
        testsupport::TraceCapture trace;
        EXPECT_EQ(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(0, c.group, c.action, c.code), c.assigned);
        EXPECT_EQ(trace.Contains(kDecideSe), c.assigned);
        // Comparing the whole block also catches a stray write to the other player's bindings or
        // to another option, which a look at one action would miss.
        if (!c.assigned) EXPECT_EQ(std::memcmp(&before, &Data().Options(), sizeof(before)), 0) << "nothing changed";
        else EXPECT_EQ(Bound(c.action), c.code);
    }

    // The pad layout: B moves from ride-or-rescue (5) to attack (0), whose
    // right trigger may not go to ride-or-rescue: it is left unassigned.
    Data().Options().SetDefaults();
    // These two defaults are the premise of the swap: if either changed, the expected results
    // below would no longer test the refused half. Giving 2 to action 0 would hand its old 6 to
    // action 5, which may not hold it, so 5 ends at 0.
    ASSERT_EQ(Bound(0), kRTrigger);
    ASSERT_EQ(Bound(5), kB);
    EXPECT_TRUE(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(0, 0, 0, kB));
    EXPECT_EQ(Bound(0), kB);
    EXPECT_EQ(Bound(5), 0);

    // An ordinary swap in the base group, and the action's own key again:
    // nothing moves, yet it is an assignment with its sound.
    Data().Options().SetDefaults();
    // S is 15 + 18 = 33 and forward starts with W, 15 + 22 = 37. Back held S, so the two codes
    // change places.
    EXPECT_TRUE(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(0, 3, 29, 33));  // S onto forward
    EXPECT_EQ(Bound(29), 33);
    EXPECT_EQ(Bound(30), 37) << "back takes W";
    const OptionsBlock swapped = Data().Options();
    {
        testsupport::TraceCapture trace;
        EXPECT_TRUE(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(0, 3, 29, 33));
        EXPECT_TRUE(trace.Contains(kDecideSe));
        EXPECT_EQ(std::memcmp(&swapped, &Data().Options(), sizeof(swapped)), 0);
    }

    // A base assignment of a key that Normal action 42 and crawler action
    // 61 hold clears both, then swaps within the base group as usual.
    Data().Options().SetDefaults();
    Bound(42) = kKeyG;
    Bound(61) = kKeyG;
    // The neighbouring code on a third class action is the control: it must survive, which shows
    // that only holders of the very key are cleared.
    Bound(64) = kKeyG + 1;
    EXPECT_TRUE(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(0, 3, 33, kKeyG));
    EXPECT_EQ(Bound(42), 0);
    EXPECT_EQ(Bound(61), 0);
    EXPECT_EQ(Bound(64), kKeyG + 1);
    EXPECT_EQ(Bound(33), kKeyG);
    // Only the first holder of each group: a repeat inside one group (a
    // damaged file) keeps its second holder.
    Bound(71) = Bound(72) = 43;
    EXPECT_TRUE(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(0, 3, 34, 43));
    EXPECT_EQ(Bound(71), 0);
    EXPECT_EQ(Bound(72), 43);
    // The other player's keys are not touched.
    EXPECT_EQ(Bound(33, 1), kKeyE);
    EXPECT_FALSE(xgs::ui::UiCommon_KeyConfigUtil::AssignKey(2, 3, 33, kKeyG)) << "no third player";
}

TEST_F(KeyAssignTest, ALongRandomRunKeepsGroupsFreeOfRepeatsAndBaseKeysOutOfGroups4To10) {
    // The fixed seed makes a failing step repeatable with the same standard library. The
    // distributions may map the same numbers differently in another library, so step numbers do
    // not carry over.
    std::mt19937 random(180);
    // Codes start at 1 because 0 stands for unassigned and is not a key to offer.
    std::uniform_int_distribution<int32_t> groupOf(0, 10), codeOf(1, 117), playerOf(0, 1);
    int assigned = 0;
    for (int step = 0; step < 20000; ++step) {
        const int32_t player = playerOf(random);
        const int32_t group = groupOf(random);
        int32_t count = 0;
        while (KeyGroupTable[group][count] != kKeyGroupEnd) ++count;
        // The action is drawn from the row of its own group, so AssignKey is not handed a
        // mismatched pair. The row must hold at least one action, as the distribution needs an
        // upper bound of 0 or more.
        const int32_t action = KeyGroupTable[group][std::uniform_int_distribution<int32_t>(0, count - 1)(random)];
        if (xgs::ui::UiCommon_KeyConfigUtil::AssignKey(player, group, action, codeOf(random))) ++assigned;
        // Both players and all groups are checked after every step, since one base assignment can
        // also clear keys in the class groups.
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t g = 0; g < 11; ++g) {
                for (int32_t i = 0; KeyGroupTable[g][i] != kKeyGroupEnd; ++i) {
                    const int32_t code = Bound(KeyGroupTable[g][i], p);
                    // Several actions of a group may be unassigned at once, so 0 does not count as
                    // a repeat.
                    if (code == 0) continue;
                    for (int32_t j = i + 1; KeyGroupTable[g][j] != kKeyGroupEnd; ++j)
                        ASSERT_NE(Bound(KeyGroupTable[g][j], p), code) << "step " << step << " group " << g;
                    if (g >= 4) ASSERT_FALSE(xgs::ui::UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(p, code, g))
                        << "step " << step << " group " << g << " code " << code;
                    // Actions 5 and 26 are the two pad ride-or-rescue actions. Codes 5 to 8 must
                    // not reach them even as the other half of a swap, the case traced above with
                    // code 6.
                    if (KeyGroupTable[g][i] == 5 || KeyGroupTable[g][i] == 26) ASSERT_FALSE(code >= 5 && code <= 8);
                }
            }
        }
    }
    // If AssignKey refused everything, the checks above would pass on the untouched defaults. At
    // least a quarter of the 20000 steps must therefore really assign.
    EXPECT_GT(assigned, 5000) << "the run assigns, not only refuses";
}

// Feeds GetPressedKey a hand-filled UiInput. The result depends on the global pad scheme and on
// `playerSets`, which maps a player to an input set, so the scheme is saved and put back for other
// tests.
class PressedKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scheme = xgs::controller::UsePadScheme;
        input.playerSets[0] = 0;
        input.playerSets[1] = 1;
    }
    void TearDown() override { xgs::controller::UsePadScheme = m_scheme; }
    void Press(int32_t set, std::initializer_list<const char16_t*> names) {
        // All sets are emptied first, so inputs of the previous case cannot linger in this one or
        // in the other player's set.
        for (xgs::UiInput::DeviceSet& s : input.sets) s = xgs::UiInput::DeviceSet();
        for (const char16_t* name : names) {
            const int32_t index = xgs::UiInput::BindingIndex(name);
            // An ASSERT in a helper leaves only the helper: the calling test goes on with the
            // inputs set so far, and the failure is still recorded.
            ASSERT_GE(index, 0) << "no binding " << std::string(name, name + std::char_traits<char16_t>::length(name));
            input.sets[set].bindings[index].pressed = 1;
            input.sets[set].bindings[index].held = 1;
        }
    }
    xgs::UiInput input;

private:
    uint8_t m_scheme = 0;
};

TEST_F(PressedKeyTest, TheKeyboardUserGetsMouseAndBindableKeysAndAPadUserItsButtons) {
    struct Case {
        const char* name;
        uint8_t padScheme;
        int32_t player;
        std::initializer_list<const char16_t*> pressed;
        int32_t code;
    };
    // A code of 0 means nothing was captured. Where two inputs go down together, the order of the
    // list does not decide: A is listed before MouseL, yet the result is 11 and not 15.
    const Case kCases[] = {
        {"F1", 0, 0, {u"KeyF1"}, 0},
        {"F12", 0, 0, {u"KeyF12"}, 0},
        {"Tab", 0, 0, {u"KeyTab"}, 0},
        {"Escape", 0, 0, {u"KeyEscape"}, 0},
        {"Up", 0, 0, {u"KeyUp"}, 0},
        {"Return", 0, 0, {u"KeyReturn"}, 0},
        {"left Alt", 0, 0, {u"KeyAltL"}, 0},
        {"Help", 0, 0, {u"KeyHelp"}, 0},
        {"Kana", 0, 0, {u"KeyKana"}, 0},
        {"Space", 0, 0, {u"KeySpace"}, 96},
        {"right Control", 0, 0, {u"KeyControlR"}, 86},
        {"left Control", 0, 0, {u"KeyControlL"}, 85},
        {"BackSpace", 0, 0, {u"KeyBackSpace"}, 97},
        {"Delete", 0, 0, {u"KeyDelete"}, 100},
        {"PageUp", 0, 0, {u"KeyPageUp"}, 104},
        {"W", 0, 0, {u"KeyW"}, 37},
        {"left Shift", 0, 0, {u"KeyShiftL"}, 83},
        {"right Shift", 0, 0, {u"KeyShiftR"}, 84},
        {"Period", 0, 0, {u"KeyPeriod"}, 82},
        {"Right", 0, 0, {u"KeyRight"}, 0},
        {"Insert", 0, 0, {u"KeyInsert"}, 99},
        {"Num9", 0, 0, {u"KeyNum9"}, 60},
        {"mouse left with A", 0, 0, {u"KeyA", u"MouseL"}, 11},
        {"wheel with right button", 0, 0, {u"MouseWheel", u"MouseR"}, 13},
        {"a pad button for the keyboard user", 0, 0, {u"A"}, 0},
        {"pad LB with LT", 1, 0, {u"LeftTrigger", u"LB"}, 7},
        {"pad right thumb", 1, 0, {u"RightThumb"}, 10},
        {"a key for a pad user", 1, 0, {u"KeySpace", u"MouseL"}, 0},
        {"player 1 on the keyboard scheme gets pad codes only", 0, 1, {u"KeySpace", u"Y"}, 4},
        {"player -1", 0, -1, {u"KeySpace"}, 0},
        {"nothing", 0, 0, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        xgs::controller::UsePadScheme = c.padScheme;
        // Player -1 also presses in set 0, so Space really is down there and the expected 0 comes
        // from the player having no set.
        Press(c.player == 1 ? 1 : 0, c.pressed);
        EXPECT_EQ(xgs::ui::UiCommon_KeyConfigUtil::GetPressedKey(input, c.player), c.code);
    }
    // Held but not pressed this frame is no input.
    xgs::controller::UsePadScheme = 0;
    Press(0, {u"KeySpace"});
    // Press sets both flags, so clearing this one leaves the key held, as on the later frames of a
    // long press.
    input.sets[0].bindings[xgs::UiInput::BindingIndex(u"KeySpace")].pressed = 0;
    EXPECT_EQ(xgs::ui::UiCommon_KeyConfigUtil::GetPressedKey(input, 0), 0);
    // Without a set the player reads the empty set.
    Press(0, {u"KeySpace"});
    // Space is still down in set 0; only the player's link to that set is cut.
    input.playerSets[0] = -1;
    EXPECT_EQ(xgs::ui::UiCommon_KeyConfigUtil::GetPressedKey(input, 0), 0);
}

}  // namespace key_config_test
