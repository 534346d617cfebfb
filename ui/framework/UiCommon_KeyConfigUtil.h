#pragma once
// The key groups of the key configuration: which actions (binding slots of a
// player's key bindings, PlayerOptions.h) belong together, and whether a key
// is already taken by group 3, the group whose keys no other group may
// share. Constant table; the lookup reads the player's bindings on the main
// thread.
#include <cstdint>

namespace xgs::ui {

// 11 rows of 12 action numbers; each row's actions end with kKeyGroupEnd,
// the rest of the row is 0. Actions 16, 17 and 18 belong to no group.
constexpr int32_t kKeyGroupCount = 11;
constexpr int32_t kKeyGroupWidth = 12;
constexpr int32_t kKeyGroupEnd = 74;
extern const int32_t KeyGroupTable[kKeyGroupCount][kKeyGroupWidth];

class UiCommon_KeyConfigUtil {
public:
    // False when group is above 10; otherwise, whatever the group (negative
    // ones too), true when the player's binding of an action of group 3
    // equals keyCode (a binding code: 15 + key index for keys).
    static bool IsKeyUsedByGroup3(int32_t player, int32_t keyCode, int32_t group);
};

}  // namespace xgs::ui
