/*
 * Reads, steps and resets the values behind the option rows. A field is first resolved to a
 * pointer into the game data, either a float for percent rows or a byte or 32-bit word for
 * choices, and reading and stepping both go through that pointer. Some fields belong to one player
 * and others are shared, so the player index matters only for the former. Text and arrows are
 * worked out from the stored value on each call, with no state kept here.
 */
#include "ui/options/player/OptionRows.h"

#include <algorithm>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/window/WindowThread.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/options/player/UiHQ_OptionBase.h"

namespace {

// Guards the players array: an index other than 0 or 1 gives null, and callers must check for it
// before using a per-player field.
PlayerOptions* OptionRowsPlayer(GameDataMgr& data, int32_t player) {
    return player == 0 || player == 1 ? &data.Options().players[player] : nullptr;
}

// Returns a pointer into the live game data, so writing through it changes the option at once.
// Volumes and mouse sensitivity resolve for any player index; the rotation fields need a valid
// one. Null also covers missing game data and fields that are not percentages.
float* OptionRowsPercent(OptionField field, int32_t player) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return nullptr;
    PlayerOptions* options = OptionRowsPlayer(*data, player);
    switch (field) {
        case OptionField::kSeVolume: return &data->Volumes().se;
        case OptionField::kBgmVolume: return &data->Volumes().bgm;
        case OptionField::kVoiceVolume: return &data->Volumes().voice;
        case OptionField::kMouseSensitivity: return &data->Settings().mouseSensitivity;
        case OptionField::kRotateSpeed: return options ? &options->rotationSpeed : nullptr;
        case OptionField::kRotateSmooth: return options ? &options->rotationSmoothing : nullptr;
        default: return nullptr;
    }
}

// Byte fields (switches) and 32-bit fields (directions, size), one of the
// two set.
struct OptionRowsChoice {
    uint8_t* byte = nullptr;
    int32_t* word = nullptr;
};

OptionRowsChoice OptionRowsChoiceField(OptionField field, int32_t player) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return {};
    PlayerOptions* options = OptionRowsPlayer(*data, player);
    // The shared switches are resolved before the player check, so they still work when the player
    // index is invalid.
    switch (field) {
        case OptionField::kDemoSkip: return {&data->Options().demoSkip, nullptr};
        case OptionField::kDisplayIdTag: return {&data->Options().displayIdTags, nullptr};
        default: break;
    }
    if (!options) return {};
    switch (field) {
        case OptionField::kShakeScreen: return {&options->shake, nullptr};
        case OptionField::kVibration: return {&options->vibration, nullptr};
        case OptionField::kCameraEffect: return {&options->cameraEffect, nullptr};
        case OptionField::kViewUD: return {nullptr, &options->viewReverseY};
        case OptionField::kViewLR: return {nullptr, &options->viewReverseX};
        case OptionField::kUiSize: return {nullptr, &options->uiSize};
        default: return {};
    }
}

// Returns true only when the stored value really changed, which callers use to decide on the
// sound. An unresolved field writes nothing and returns false.
bool OptionRowsWriteChoice(OptionField field, int32_t player, int32_t value) {
    const OptionRowsChoice target = OptionRowsChoiceField(field, player);
    if (target.byte) {
        if (*target.byte == static_cast<uint8_t>(value)) return false;
        *target.byte = static_cast<uint8_t>(value);
        return true;
    }
    if (target.word) {
        if (*target.word == value) return false;
        *target.word = value;
        return true;
    }
    return false;
}

// A stored choice outside the row's positions counts as its nearest one.
int32_t OptionRowsPosition(const OptionRowSpec& row, int32_t player) {
    const int32_t value = ReadOptionChoice(row.field, player);
    switch (row.kind) {
        case OptionKind::kSwitch:
        // Any nonzero value counts as position 1, so a stored 7 reads as on, or as Reverse.
        case OptionKind::kDirection: return value != 0 ? 1 : 0;
        // Keeps the result usable as an index into the row's texts: a stored 5 becomes 2 and -1
        // becomes 0.
        case OptionKind::kSize: return std::clamp(value, 0, 2);
        default: return 0;
    }
}

}  // namespace

float ReadOptionPercent(OptionField field, int32_t player) {
    const float* value = OptionRowsPercent(field, player);
    return value ? *value : 0.0f;
}

// An unresolved field reads as 0, which a caller cannot tell from a stored 0.
int32_t ReadOptionChoice(OptionField field, int32_t player) {
    const OptionRowsChoice target = OptionRowsChoiceField(field, player);
    if (target.byte) return *target.byte;
    if (target.word) return *target.word;
    return 0;
}

// Moves the row one step and returns whether the stored value changed; command rows and unresolved
// fields return false. Choice rows play the cursor sound on a change, while the percent branch
// plays none itself.
bool StepOptionRow(const OptionRowSpec& row, int32_t player, bool right) {
    switch (row.kind) {
        case OptionKind::kPercent: {
            float* value = OptionRowsPercent(row.field, player);
            if (!value) return false;
            const float before = *value;
            *value = StepOptionPercent(before, right);
            // The window thread is handed its own value, so it has to be told whenever the stored
            // sensitivity is stepped.
            if (row.field == OptionField::kMouseSensitivity) xgs::platform::WindowThread::SetMouseSensitivity(*value);
            return *value != before;
        }
        case OptionKind::kSwitch:
        case OptionKind::kDirection: {
            // Switches: left on (1), right off (0); directions: left Normal
            // (0), right Reverse (1).
            const int32_t value = row.kind == OptionKind::kSwitch ? (right ? 0 : 1) : (right ? 1 : 0);
            const bool changed = OptionRowsWriteChoice(row.field, player, value);
            if (changed) ui::PlayMenuSe(ui::kCursorMoveSe);
            return changed;
        }
        case OptionKind::kSize: {
            // A size needs a 32-bit field. Without one the position would read as 0 and be stepped
            // as if it were a stored size.
            if (OptionRowsChoiceField(row.field, player).word == nullptr) return false;
            const int32_t from = OptionRowsPosition(row, player);
            // Sizes run from right to left: right goes 2, 1, 0 and left goes 0, 1, 2, stopping at
            // the ends. At 0 a step right writes 0 again, so nothing changes and no sound plays.
            const int32_t to = right ? std::max(from - 1, 0) : std::min(from + 1, 2);
            const bool changed = OptionRowsWriteChoice(row.field, player, to);
            if (changed) ui::PlayMenuSe(ui::kCursorMoveSe);
            return changed;
        }
        case OptionKind::kCommand: return false;
    }
    return false;
}

std::u16string OptionValueText(const OptionRowSpec& row, int32_t player) {
    switch (row.kind) {
        case OptionKind::kPercent: return OptionPercentText(ReadOptionPercent(row.field, player));
        case OptionKind::kSwitch: {
            // The first text names "on".
            const int32_t on = OptionRowsPosition(row, player);
            // The texts follow the screen order, with on at the left, so the index is the reverse
            // of the stored value: on (1) takes text 0 and off (0) takes text 1.
            const char16_t* key = row.values[on != 0 ? 0 : 1];
            return key ? ui::DialogText(key) : std::u16string();
        }
        case OptionKind::kDirection:
        case OptionKind::kSize: {
            // The position is at most 1 for a direction and 2 for a size, which bounds the index.
            // A null key gives an empty text.
            const char16_t* key = row.values[OptionRowsPosition(row, player)];
            return key ? ui::DialogText(key) : std::u16string();
        }
        case OptionKind::kCommand: return {};
    }
    return {};
}

// Gives the arrows for the directions in which the row can still move, so it must agree with
// StepOptionRow: a change of direction there needs the same change here.
uint64_t OptionArrowFlags(const OptionRowSpec& row, int32_t player) {
    switch (row.kind) {
        case OptionKind::kPercent: {
            const float value = ReadOptionPercent(row.field, player);
            if (value >= 1.0f) return kArrowLeft;
            if (value <= 0.0f) return kArrowRight;
            return kArrowLeft | kArrowRight;
        }
        case OptionKind::kSwitch: return OptionRowsPosition(row, player) != 0 ? kArrowRight : kArrowLeft;
        // The reverse of the switch above: a direction's 0 is the left choice, so only right
        // remains, while a switch's 0 is the right one.
        case OptionKind::kDirection: return OptionRowsPosition(row, player) == 0 ? kArrowRight : kArrowLeft;
        case OptionKind::kSize: {
            const int32_t size = OptionRowsPosition(row, player);
            // Size 0 is the right end, so only left is offered; 1 offers both and 2 only right.
            return size == 0 ? kArrowLeft : size == 1 ? kArrowLeft | kArrowRight : kArrowRight;
        }
        case OptionKind::kCommand: return 0;
    }
    return 0;
}

void ResetPlayerOptions(int32_t player) {
    // Done before the game data check, so the window thread gets the default even without game
    // data. It must stay equal to the 0.5 stored in the settings below, or the two would disagree
    // after a reset.
    xgs::platform::WindowThread::SetMouseSensitivity(0.5f);
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    data->Volumes().bgm = 0.5f;
    data->Volumes().se = 0.5f;
    data->Volumes().voice = 1.0f;
    data->Settings().mouseSensitivity = 0.5f;
    // Only this call depends on the player, and an invalid index skips it. The volumes, the mouse
    // sensitivity and the two switches are shared, so a reset for one player changes them for the
    // other too.
    if (PlayerOptions* options = OptionRowsPlayer(*data, player)) options->SetDefaults(PlayerOptions::kView);
    data->Options().demoSkip = 0;
    data->Options().displayIdTags = 0;
}
