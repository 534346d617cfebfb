#pragma once
// The rows of the player options panels and the game-data fields behind
// them. A row has a label key, a kind and either a field or a command:
// - percent (0 to 1, StepOptionPercent; arrows 1 at 1 or more, 2 at 0 or
//   less, else 3);
// - switch (left sets on, right off; arrows 2 on, 1 off);
// - direction (left Normal, right Reverse; arrows 2 Normal, 1 Reverse);
// - size (left Default to Medium to Small, right back; arrows 1 Default,
//   3 Medium, 2 Small);
// - command (no value, no arrows).
// So on screen the positions run from left to right: ON before OFF, Normal
// before Reverse, Small, Medium, Default.
//
// The fields: the volumes (GameDataMgr::Volumes: se, bgm, voice) shared by
// both players; the stored mouse sensitivity (Settings().mouseSensitivity)
// with the live one beside it (WindowThread::SetMouseSensitivity); demo skip
// and ID tags (Options()), shared; per player (Options().players[p]) the
// interface size, the view directions (viewReverseY up and down,
// viewReverseX left and right), vibration, screen shake, camera effects,
// rotation speed and smoothing. Without game data a field reads 0 and a step
// changes nothing.
//
// Main thread (the panels' Update). Sounds through ui::PlayMenuSe.
#include <cstdint>
#include <string>

enum class OptionKind : uint8_t { kPercent, kSwitch, kDirection, kSize, kCommand };

enum class OptionField : uint8_t {
    kNone,
    kSeVolume,
    kBgmVolume,
    kVoiceVolume,
    kMouseSensitivity,
    kShakeScreen,
    kRotateSpeed,
    kRotateSmooth,
    kViewUD,
    kViewLR,
    kVibration,
    kCameraEffect,
    kDemoSkip,
    kDisplayIdTag,
    kUiSize,
};

enum class OptionCommand : uint8_t {
    kNone,
    kReset,
    kKeyConfig,
    kDorozoKeyConfig,
    kKeyConfigForKeyboard,
    kChatShortcut,
};

// Arrow flag bits of a row's value.
constexpr uint64_t kArrowLeft = 0x1;
constexpr uint64_t kArrowRight = 0x2;

struct OptionRowSpec {
    const char16_t* label;
    OptionKind kind;
    OptionField field;
    OptionCommand command;
    // The value texts' keys: switch on, off; direction Normal, Reverse;
    // size Default, Medium, Small.
    const char16_t* values[3];
};

// The rows both panels show, by name.
namespace option_rows {
inline constexpr OptionRowSpec kSe{u"Option_SE", OptionKind::kPercent, OptionField::kSeVolume, OptionCommand::kNone, {}};
inline constexpr OptionRowSpec kBgm{u"Option_BGM", OptionKind::kPercent, OptionField::kBgmVolume, OptionCommand::kNone,
                                    {}};
inline constexpr OptionRowSpec kVoice{u"Option_Voice", OptionKind::kPercent, OptionField::kVoiceVolume,
                                      OptionCommand::kNone, {}};
inline constexpr OptionRowSpec kShake{u"Option_ShakeScreen", OptionKind::kSwitch, OptionField::kShakeScreen,
                                      OptionCommand::kNone, {u"Option_ON", u"Option_OFF"}};
inline constexpr OptionRowSpec kRotateSpeed{u"OptionPlayer_RotateSpeed", OptionKind::kPercent,
                                            OptionField::kRotateSpeed, OptionCommand::kNone, {}};
inline constexpr OptionRowSpec kViewUD{u"OptionPlayer_ViewUD", OptionKind::kDirection, OptionField::kViewUD,
                                       OptionCommand::kNone, {u"OptionPlayer_Normal", u"OptionPlayer_Reverse"}};
inline constexpr OptionRowSpec kViewLR{u"OptionPlayer_ViewLR", OptionKind::kDirection, OptionField::kViewLR,
                                       OptionCommand::kNone, {u"OptionPlayer_Normal", u"OptionPlayer_Reverse"}};
inline constexpr OptionRowSpec kCameraEffect{u"OptionPlayer_CameraEffect", OptionKind::kSwitch,
                                             OptionField::kCameraEffect, OptionCommand::kNone,
                                             {u"OptionPlayer_CameraEffectON", u"OptionPlayer_CameraEfectOFF"}};
inline constexpr OptionRowSpec kDemoSkip{u"OptionPlayer_DemoSkip", OptionKind::kSwitch, OptionField::kDemoSkip,
                                         OptionCommand::kNone, {u"OptionPlayer_DemoSkipON", u"OptionPlayer_DemoSkipOFF"}};
inline constexpr OptionRowSpec kIdTag{u"OptionPlayer_DisplayIdTag", OptionKind::kSwitch, OptionField::kDisplayIdTag,
                                      OptionCommand::kNone, {u"Option_ON", u"Option_OFF"}};
inline constexpr OptionRowSpec kUiSize{u"Option_UiSize", OptionKind::kSize, OptionField::kUiSize, OptionCommand::kNone,
                                       {u"Option_UiSizeDefault", u"Option_UiSizeMedium", u"Option_UiSizeSmall"}};
inline constexpr OptionRowSpec kDefault{u"OptionPlayer_Default", OptionKind::kCommand, OptionField::kNone,
                                        OptionCommand::kReset, {}};
inline constexpr OptionRowSpec kChat{u"OptionPlayer_ChatCustomize", OptionKind::kCommand, OptionField::kNone,
                                     OptionCommand::kChatShortcut, {}};
}  // namespace option_rows

// The field's value for the player (0 or 1; the shared fields whatever it
// is): percent fields as fractions, the others as their whole number.
float ReadOptionPercent(OptionField field, int32_t player);
int32_t ReadOptionChoice(OptionField field, int32_t player);

// Steps the row's field left or right by its kind's rule; "カーソル移動"
// plays only when it changed (percent rows: StepOptionPercent). The mouse
// sensitivity's live value follows its stored one at once. True when the
// field changed.
bool StepOptionRow(const OptionRowSpec& row, int32_t player, bool right);
// The value text: the number for percent rows, the text of the value's key
// for the others (a value outside the row's choices shows its nearest),
// empty for commands.
std::u16string OptionValueText(const OptionRowSpec& row, int32_t player);
uint64_t OptionArrowFlags(const OptionRowSpec& row, int32_t player);

// The panels' reset: the live and stored mouse sensitivity 0.5, BGM and
// effects 0.5, voice 1.0, the player's view options to their defaults (key
// bindings stay), demo skip and ID tags off. The shared values reset for
// both players.
void ResetPlayerOptions(int32_t player);
