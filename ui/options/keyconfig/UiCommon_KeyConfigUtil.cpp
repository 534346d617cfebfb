/*
 * Reads which button or key a player pressed as a single code and stores it as the binding of an
 * action. Codes share one number range: 0 is none, 1 to 10 pad buttons, 11 to 14 the mouse, and 15
 * upwards keyboard keys. GetPressedKey yields the code and AssignKey stores it, after refusing
 * pairs that are not allowed and settling clashes with other actions. KeyGroupTable says which
 * actions clash: within a group codes are swapped, while between the base group and groups 4 to 10
 * they are refused or cleared.
 */
#include "ui/options/keyconfig/UiCommon_KeyConfigUtil.h"

#include <string>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/InputSettings.h"
#include "framework/input/KeyTable.h"
#include "framework/input/PlayerOptions.h"
#include "framework/input/UiInput.h"
#include "ui/framework/UiCursorSlot.h"

namespace xgs::ui {

// Each row holds action numbers and must finish with the end mark. The unused places after it are
// zero, and 0 is a real action, so a loop that ran past the mark would touch action 0.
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

namespace {

// Key index 0 becomes code 15, directly after the mouse codes, so key 20 is stored as 35.
constexpr int32_t kFirstKeyCode = 15;
constexpr int32_t kFirstClassGroup = 4;
constexpr int32_t kLastClassGroup = 10;

// The pad buttons a pad user may bind, in the order they win.
struct PadInput {
    const char16_t* name;
    int32_t code;
};
constexpr PadInput kPadInputs[] = {{u"A", 1},  {u"B", 2},  {u"X", 3},           {u"Y", 4},
                                   {u"LB", 7}, {u"RB", 8}, {u"LeftTrigger", 5}, {u"RightTrigger", 6},
                                   {u"LeftThumb", 9}, {u"RightThumb", 10}};
constexpr PadInput kMouseInputs[] = {{u"MouseL", 11}, {u"MouseM", 12}, {u"MouseR", 13}, {u"MouseWheel", 14}};

// Keys no screen may bind: the F keys, the Alt, Win and arrow keys, Return,
// Tab, the left Shift key and everything from Help on.
bool IsCapturableKey(int32_t key) {
    if (key >= 46 && key <= 57) return false;
    if (key >= 72 && key <= 80) return false;
    if (key == 83) return false;
    return key < 90;
}

bool WentDown(const UiInput::DeviceSet& set, std::u16string_view name) {
    const controller::InputBinding* binding = UiInput::FindBinding(set, name);
    return binding && binding->pressed != 0;
}

// The pointer leads into the live options, so writing through it changes the setting at once. It
// is null without game data, for a player other than 0 or 1, and for an action outside the table's
// range.
int32_t* Binding(int32_t player, int32_t action) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data || player < 0 || player > 1 || action < 0 || action >= kKeyGroupEnd) return nullptr;
    return &data->Options().players[player].bindings[action];
}

bool IsRideOrRescue(int32_t action) { return action == 5 || action == 16 || action == 26; }
// Codes 5 and 6 are the triggers, 7 and 8 the shoulders, as in kPadInputs.
bool IsTriggerOrShoulder(int32_t code) { return code >= 5 && code <= 8; }

}  // namespace

bool UiCommon_KeyConfigUtil::IsKeyUsedByGroup3(int32_t player, int32_t keyCode, int32_t group) {
    // The group only decides whether the check applies; the actions scanned are those of the base
    // group whichever group is passed.
    if (group > 10) return false;
    controller::PlayerOptionsSource& options = controller::GetPlayerOptions();
    for (int32_t i = 0; i < kKeyGroupWidth && KeyGroupTable[kBaseKeyGroup][i] != kKeyGroupEnd; ++i) {
        if (options.GetKeyCode(player, KeyGroupTable[kBaseKeyGroup][i]) == keyCode) return true;
    }
    return false;
}

int32_t UiCommon_KeyConfigUtil::GetPressedKey(const xgs::UiInput& input, int32_t player) {
    if (player != 0 && player != 1) return 0;
    // Only player 0 can be on the keyboard, and only while the pad scheme is off; player 1 is
    // always read as a pad user.
    const bool keyboardUser = player == 0 && controller::UsePadScheme == 0;
    const UiInput::DeviceSet& set = input.PlayerSet(player);
    if (!keyboardUser) {
        // With several buttons down the first in the table wins, which is not code order: LB, code
        // 7, comes before LeftTrigger, code 5.
        for (const PadInput& pad : kPadInputs)
            if (WentDown(set, pad.name)) return pad.code;
        return 0;
    }
    for (const PadInput& mouse : kMouseInputs)
        if (WentDown(set, mouse.name)) return mouse.code;
    // Keys come after the mouse, and the lowest key index wins when several are down.
    for (int32_t key = 0; key < controller::kKeyCount; ++key) {
        if (!IsCapturableKey(key)) continue;
        const std::u16string name = std::u16string(u"Key") + controller::GetKeyName(key);
        if (WentDown(set, name)) return kFirstKeyCode + key;
    }
    return 0;
}

bool UiCommon_KeyConfigUtil::IsReservedPair(int32_t action, int32_t code) {
    // For example, action 5 with code 7 is reserved, while action 5 with code 1 is not.
    if (IsRideOrRescue(action) && IsTriggerOrShoulder(code)) return true;
    // Actions 29 to 32, the first four of row 3, cannot take a mouse code.
    return action >= 29 && action <= 32 && code >= 11 && code <= 14;
}

int32_t UiCommon_KeyConfigUtil::GetBinding(int32_t player, int32_t action) {
    const int32_t* binding = Binding(player, action);
    // 0 means unassigned and is also the answer when there is no such binding, so the caller
    // cannot tell the two apart.
    return binding ? *binding : 0;
}

int32_t UiCommon_KeyConfigUtil::FindHolderOutsideBase(int32_t player, int32_t code) {
    // Groups are searched in ascending order and the first holder is returned. Since 0 means
    // unassigned, asking for code 0 finds the first unassigned action.
    for (int32_t group = kFirstClassGroup; group <= kLastClassGroup; ++group)
        for (int32_t i = 0; i < kKeyGroupWidth && KeyGroupTable[group][i] != kKeyGroupEnd; ++i)
            if (GetBinding(player, KeyGroupTable[group][i]) == code) return KeyGroupTable[group][i];
    // The result for no holder is -1 because 0 is a valid action number.
    return -1;
}

bool UiCommon_KeyConfigUtil::UnbindOutsideBase(int32_t player, int32_t code) {
    bool unbound = false;
    for (int32_t group = kFirstClassGroup; group <= kLastClassGroup; ++group) {
        for (int32_t i = 0; i < kKeyGroupWidth && KeyGroupTable[group][i] != kKeyGroupEnd; ++i) {
            int32_t* binding = Binding(player, KeyGroupTable[group][i]);
            if (!binding || *binding != code) continue;
            *binding = 0;
            unbound = true;
            // This leaves the inner loop only; the same code may be held once in each of several
            // groups, so the remaining groups are still searched.
            break;  // at most one per group
        }
    }
    return unbound;
}

bool UiCommon_KeyConfigUtil::AssignKey(int32_t player, int32_t group, int32_t action, int32_t code) {
    int32_t* target = Binding(player, action);
    // All the refusals come before the first write, so a false result leaves every binding as it
    // was and plays no sound.
    if (!target || group < 0 || group >= kKeyGroupCount) return false;
    if (IsReservedPair(action, code)) return false;
    const bool baseKey = IsKeyUsedByGroup3(player, code, group);
    // Groups 4 to 10 may not take a code that the base group holds. The next line is the other
    // half of the rule: a base action wins the code and groups 4 to 10 lose it.
    if (group >= kFirstClassGroup && group <= kLastClassGroup && baseKey) return false;
    if (group == kBaseKeyGroup) UnbindOutsideBase(player, code);
    ::ui::PlayMenuSe(::ui::kCursorDecideSe);
    // The action that held the code takes the action's old one; a
    // ride-or-rescue action never takes a trigger or shoulder and is left
    // unassigned instead.
    int32_t handed = *target;
    // The target gets its code only after this loop. Written earlier, it would match as a holder
    // itself and be given its old code back. Normally this is a swap: if action 40 has 20 and
    // action 41 has 30, assigning 30 to action 40 leaves 41 with 20.
    for (int32_t i = 0; i < kKeyGroupWidth && KeyGroupTable[group][i] != kKeyGroupEnd; ++i) {
        int32_t* binding = Binding(player, KeyGroupTable[group][i]);
        if (!binding || *binding != code) continue;
        // If action 0 has code 7 and action 5 has code 1, assigning 1 to action 0 would hand 7 to
        // action 5, a reserved pair, so action 5 ends at 0.
        if (IsRideOrRescue(KeyGroupTable[group][i]) && IsTriggerOrShoulder(handed)) handed = 0;
        *binding = handed;
    }
    *target = code;
    return true;
}

}  // namespace xgs::ui
