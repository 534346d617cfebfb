/*
 * Holds the action groups as constant rows and searches row 3 for a player's key. The search
 * compares the key with the current binding of each action in the row and keeps no state between
 * calls.
 */
#include "ui/framework/UiCommon_KeyConfigUtil.h"

#include "framework/input/PlayerOptions.h"

namespace xgs::ui {

const int32_t KeyGroupTable[kKeyGroupCount][kKeyGroupWidth] = {
    {0, 1, 2, 3, 4, 5, 6, 7, kKeyGroupEnd},
    {8, 9, 10, 11, 12, 13, 14, 15, kKeyGroupEnd},
    {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, kKeyGroupEnd},
    {29, 30, 31, 32, 33, 34, 36, 35, 37, 38, 39, kKeyGroupEnd},
    {40, 41, 42, 43, 44, kKeyGroupEnd},
    {45, 46, 47, 48, 49, 50, 51, kKeyGroupEnd},
    {52, 53, 54, kKeyGroupEnd},
    {56, 55, 58, 57, 59, kKeyGroupEnd},
    {61, 60, 63, 62, 64, kKeyGroupEnd},
    {66, 65, 68, 67, 69, 70, kKeyGroupEnd},
    {71, 72, 73, kKeyGroupEnd},
};

bool UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(int32_t player, int32_t keyCode, int32_t group) {
    if (group > 10) return false;
    controller::PlayerOptionsSource& options = controller::GetPlayerOptions();
    // The scan must stop at the end mark, because the padding behind it is 0, which is itself an
    // action number (the first of row 0).
    for (int32_t i = 0; i < kKeyGroupWidth && KeyGroupTable[3][i] != kKeyGroupEnd; ++i) {
        if (options.GetKeyCode(player, KeyGroupTable[3][i]) == keyCode) return true;
    }
    return false;
}

}  // namespace xgs::ui
