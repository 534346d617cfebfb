// Whether a key is taken by key group 3, over a player's bindings.
#include <gtest/gtest.h>

#include "framework/input/PlayerOptions.h"
#include "ui/framework/UiCommon_KeyConfigUtil.h"

namespace key_config_test {

using xgs::ui::UiCommon_KeyConfigUtil;

// Every binding 0, but one action of one player.
class Bindings : public xgs::controller::PlayerOptionsSource {
public:
    // With action left at -1, a lookup for slot 0 or above matches nothing and gets code 0.
    int32_t player = 0, action = -1, code = 0;
    uint8_t GetVibration(int32_t) override { return 1; }
    int32_t GetKeyCode(int32_t p, int32_t slot) override { return p == player && slot == action ? code : 0; }
};

class KeyConfigUtilTest : public ::testing::Test {
protected:
    void SetUp() override { xgs::controller::SetPlayerOptions(&bindings); }
    // The registered pointer is to a fixture member, so it is taken back before the fixture is
    // destroyed.
    void TearDown() override { xgs::controller::SetPlayerOptions(nullptr); }
    Bindings bindings;
};

TEST_F(KeyConfigUtilTest, AKeyOfGroup3IsTakenForEveryGroupUpTo10) {
    // This comes to 39, a key code; action 39 in the cases is a slot, and the two are compared
    // with different things.
    constexpr int32_t kKeyY = 15 + 24;
    struct Case {
        const char* name;
        int32_t action;
        int32_t group;
        bool used;
    };
    // The same key is bound in every row but the last, so only the action and the asked group
    // decide: 10 still counts, 11 does not.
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
    int32_t counted[75] = {};
    for (const auto& row : xgs::ui::KeyGroupTable) {
        int32_t i = 0;
        for (; i < xgs::ui::kKeyGroupWidth && row[i] != xgs::ui::kKeyGroupEnd; ++i) ++counted[row[i]];
        // A row without an end mark runs i up to the width and fails here.
        ASSERT_LT(i, xgs::ui::kKeyGroupWidth);
        // The padding is 0, which is also a real action, so counting past the end mark would count
        // action 0 again.
        for (++i; i < xgs::ui::kKeyGroupWidth; ++i) EXPECT_EQ(row[i], 0);
    }
    for (int32_t action = 0; action < 74; ++action) {
        SCOPED_TRACE(action);
        // An action listed twice, in one row or two, counts 2 and fails.
        EXPECT_EQ(counted[action], action >= 16 && action <= 18 ? 0 : 1);
    }
}

}  // namespace key_config_test
