#pragma once
// The rules every key-configuration screen and the key capture dialog share:
// - the key groups: which actions (binding slots of a player's key bindings,
//   PlayerOptions.h) belong together; group 3, the base keys of every
//   keyboard player, may share no key with groups 4 to 10;
// - GetPressedKey: the binding code of the first capturable input that went
//   down this frame (the keyboard user: mouse buttons, then keys without the
//   F keys, Tab, the arrows, Return, Alt, Win and the keys from Help on; a
//   pad user: its pad's face, shoulder, trigger and stick buttons);
// - AssignKey: a code given to an action: refused for the reserved pairs
//   (ride-or-rescue never takes a trigger or shoulder, the movement keys
//   never a mouse button) and for a base key in groups 4 to 10; a base
//   assignment first unbinds the code in groups 4 to 10; within the group
//   the action that held the code gets the action's old code (a swap).
// Constant table; the operations read and write the game data's bindings on
// the main thread (the UI objects' updates).
#include <cstdint>

namespace xgs {
class UiInput;
}

namespace xgs::ui {

// 11 rows of 12 action numbers; each row's actions end with kKeyGroupEnd,
// the rest of the row is 0. Actions 16, 17 and 18 belong to no group.
constexpr int32_t kKeyGroupCount = 11;
constexpr int32_t kKeyGroupWidth = 12;
constexpr int32_t kKeyGroupEnd = 74;
constexpr int32_t kBaseKeyGroup = 3;
extern const int32_t KeyGroupTable[kKeyGroupCount][kKeyGroupWidth];

class UiCommon_KeyConfigUtil {
public:
    // False when group is above 10; otherwise, whatever the group (negative
    // ones too), true when the player's binding of an action of group 3
    // equals keyCode (a binding code: 15 + key index for keys).
    static bool IsKeyUsedByGroup3(int32_t player, int32_t keyCode, int32_t group);

    // The binding code of the first capturable input the player pressed this
    // frame, 0 for none (and for player -1 or a player without a set).
    static int32_t GetPressedKey(const xgs::UiInput& input, int32_t player);

    // Gives action `action` of group `group` the code `code` for player 0
    // or 1. True when assigned ("決定" played); false when refused or
    // without game data (nothing changed, no sound).
    static bool AssignKey(int32_t player, int32_t group, int32_t action, int32_t code);

    // Whether the action refuses the code outright (ride-or-rescue and a
    // trigger or shoulder; a movement key and a mouse button).
    static bool IsReservedPair(int32_t action, int32_t code);
    // The first action of groups 4 to 10, in group and stored order, whose
    // binding is the code; -1 for none.
    static int32_t FindHolderOutsideBase(int32_t player, int32_t code);
    // Unbinds the first holder of the code in each of groups 4 to 10; true
    // when any was unbound.
    static bool UnbindOutsideBase(int32_t player, int32_t code);
    // The player's binding of the action, 0 without game data or outside
    // the table.
    static int32_t GetBinding(int32_t player, int32_t action);
};

}  // namespace xgs::ui
