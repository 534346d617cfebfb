/*
 * Binds the two player slots' axes, buttons and motors to named channels of the controller system
 * and advances the bindings once per step. Assigning a device and refreshing both end in BindSlot,
 * which picks the keyboard tables or the pad table by UsePadScheme, so that global has to be
 * written before the rebind. Key-configuration slots are looked up while binding, so a changed key
 * takes effect only at the next rebind. Update lets the scheme follow pad 0 before it advances the
 * bindings, so a switch already counts in the same step.
 */
#include "framework/input/ControllerManager.h"

#include <string_view>

#include "base/text/DebugPrint.h"
#include "framework/input/InputSettings.h"
#include "framework/input/PlayerOptions.h"
#include "platform/pad/Pad.h"

namespace xgs {

namespace {

using controller::InputBinding;

// Indexed by axis number. The last three axes have no channel: the null name makes Bind clear
// them.
const char16_t* const kAxisChannels[ControllerManager::kAxisCount] = {
    u"LeftStickX", u"LeftStickY", u"RightStickX", u"RightStickY", u"MouseMoveX", u"MouseMoveY",
    u"A",          u"B",          u"X",           u"Y",           u"LeftTrigger", u"RightTrigger",
    u"LB",         u"RB",         u"LeftThumb",   u"RightThumb",  u"Up",          u"Down",
    u"Left",       u"Right",      u"Start",       u"Back",        nullptr,        nullptr,
    nullptr,
};

// How a button is bound in a scheme.
enum Rule : int32_t { kKeep = -1, kClear = -2, kChannelName = -3 };
// The channel is read only when slot is kChannelName. Real slots count from 0, which keeps them
// apart from the negative rules.
struct ButtonRule {
    int32_t slot;  // key-configuration slot, or a Rule
    const char16_t* channel = nullptr;
};

constexpr int32_t kWheelSlotA = 43;
constexpr int32_t kWheelSlotB = 50;

// Buttons 0..36 of the keyboard scheme; 37..78 come from the group table.
const ButtonRule kKeyboardButtons[37] = {
    {kKeep}, {kKeep}, {kKeep}, {kKeep}, {kKeep}, {kKeep},
    {kChannelName, u"MouseMoveX"}, {kChannelName, u"MouseMoveY"}, {kChannelName, u"KeyEscape"},
    {29}, {30}, {31}, {32}, {36}, {37}, {38}, {39}, {42}, {40}, {41},
    {kWheelSlotA}, {kClear}, {44}, {33}, {34}, {35}, {45}, {46}, {47}, {48},
    {kWheelSlotB}, {kClear}, {51}, {49}, {33}, {34}, {35},
};

// Six groups of seven buttons from 37 on; -1 clears.
constexpr int32_t kGroupSlots[6][7] = {
    {53, 52, -1, -1, 54, -1, -1}, {55, 56, 57, 58, 59, -1, -1}, {60, 61, 62, 63, 64, -1, -1},
    {65, 66, 67, 68, -1, 70, 69}, {73, 71, -1, 72, -1, -1, -1}, {53, 52, -1, -1, -1, -1, -1},
};

// Buttons 37 to 78 have no entry here and get kKeep, so they hold on to whatever binding they had
// before the pad scheme was applied.
ButtonRule PadRule(int32_t button) {
    static const ButtonRule kPadButtons[37] = {
        {kChannelName, u"LeftStickX"}, {kChannelName, u"LeftStickY"}, {kChannelName, u"RightStickX"},
        {kChannelName, u"RightStickY"}, {kChannelName, u"LeftTrigger"}, {kChannelName, u"RightTrigger"},
        {kClear}, {kClear}, {kKeep}, {kClear}, {kClear}, {kClear}, {kClear},
        {kChannelName, u"KeyT"}, {kClear}, {kClear}, {kClear},
        {2}, {0}, {1}, {3}, {kClear}, {4}, {5}, {6}, {7}, {19}, {20}, {21}, {22}, {24}, {kClear},
        {25}, {23}, {26}, {27}, {28},
    };
    return button < 37 ? kPadButtons[button] : ButtonRule{kKeep};
}

const char16_t* SlotName(int32_t player, int32_t slot) {
    return controller::GetBindingName(controller::GetPlayerOptions().GetKeyCode(player, slot));
}

// A null name or a missing controller system clears the binding instead of leaving it on its old
// channel.
void Bind(InputBinding& b, int32_t device, const char16_t* name) {
    controller::System* system = controller::System::GetInstance();
    if (system && name) system->BindInput(b, device, name);
    else b.Clear();
}

}  // namespace

// ResetAssignments leaves both playerSets at -1, so the loop after it has to set them to 0 and 1
// again.
ControllerManager::ControllerManager() {
    m_uiInput.BindUiSets();
    ResetAssignments();
    for (int32_t i = 0; i < 2; ++i) {
        AssignPad(i, i);
        m_uiInput.playerSets[i] = i;
        m_uiInput.setEnabled[i] = 1;
    }
}

void ControllerManager::AssignPad(int32_t slot, int32_t device) {
    if (slot != 0 && slot != 1) return;
    m_players[slot].device = device;
    BindSlot(slot);
}

void ControllerManager::BindSlot(int32_t slot) {
    PlayerInput& player = m_players[slot];
    int32_t device = player.device;
    for (int32_t i = 0; i < kAxisCount; ++i) {
        if (device < 0) player.axes[i].Clear();
        else Bind(player.axes[i], device, kAxisChannels[i]);
    }
    // Only slot 0 of the registered singleton can take the keyboard tables; slot 1 uses the pad
    // table under either scheme.
    if (GetInstance() == this && slot == 0 && controller::UsePadScheme == 0) {
        BindKeyboardScheme(player);
    } else if (device < 0) {
        for (InputBinding& b : player.buttons) b.Clear();
    } else {
        BindPadScheme(slot, player);
    }
    BindMotors(player);
}

void ControllerManager::BindKeyboardScheme(PlayerInput& player) {
    int32_t device = player.device;
    // One slot drives a pair of buttons. Set to the wheel, forward reads MouseMoveZ and backward
    // MouseReverseMoveZ; set to an ordinary key, that key drives forward and backward is cleared.
    auto wheelRule = [&](int32_t slot, int32_t forward, int32_t backward) {
        const char16_t* name = SlotName(0, slot);
        if (std::u16string_view(name) == u"MouseWheel") {
            Bind(player.buttons[forward], device, u"MouseMoveZ");
            Bind(player.buttons[backward], device, u"MouseReverseMoveZ");
        } else {
            Bind(player.buttons[forward], device, name);
            player.buttons[backward].Clear();
        }
    };
    for (int32_t i = 0; i < 37; ++i) {
        const ButtonRule& r = kKeyboardButtons[i];
        if (r.slot == kKeep) continue;
        if (r.slot == kClear) player.buttons[i].Clear();
        else if (r.slot == kChannelName) Bind(player.buttons[i], device, r.channel);
        else Bind(player.buttons[i], device, SlotName(0, r.slot));
    }
    // These calls must follow the loop, which has bound button 20 to the plain slot name and
    // cleared 21, and likewise 30 and 31.
    wheelRule(kWheelSlotA, 20, 21);
    wheelRule(kWheelSlotB, 30, 31);
    for (int32_t g = 0; g < 6; ++g) {
        for (int32_t p = 0; p < 7; ++p) {
            // Group 1, entry 2 is slot 57 and lands on button 37 + 7 + 2 = 46; the last entry of
            // group 5 is button 78.
            InputBinding& b = player.buttons[37 + 7 * g + p];
            if (kGroupSlots[g][p] < 0) b.Clear();
            else Bind(b, device, SlotName(0, kGroupSlots[g][p]));
        }
    }
}

// Key codes come from this slot's own configuration, whereas the keyboard scheme reads player 0's.
void ControllerManager::BindPadScheme(int32_t slot, PlayerInput& player) {
    for (int32_t i = 0; i < kButtonCount; ++i) {
        ButtonRule r = PadRule(i);
        if (r.slot == kKeep) continue;
        if (r.slot == kClear) player.buttons[i].Clear();
        else if (r.slot == kChannelName) Bind(player.buttons[i], player.device, r.channel);
        else Bind(player.buttons[i], player.device, SlotName(slot, r.slot));
    }
}

void ControllerManager::BindMotors(PlayerInput& player) {
    controller::System* system = controller::System::GetInstance();
    if (player.device < 0 || !system) {
        for (controller::OutputBinding* m : {&player.lowMotor, &player.highMotor}) {
            // Poll sends the channel's value on to the pad, so it is zeroed before the pointer is
            // dropped; otherwise the motor would go on at its last strength.
            if (m->channel) {
                m->channel->value = 0.0f;
                m->channel->state = 1;
            }
            m->channel = nullptr;
        }
        return;
    }
    system->BindOutput(player.lowMotor, player.device, u"LowFreqVibration");
    system->BindOutput(player.highMotor, player.device, u"HighFreqVibration");
}

void ControllerManager::ResetAssignments() {
    for (int32_t i = 0; i < 2; ++i) {
        AssignPad(i, i);
        m_uiInput.playerSets[i] = i;
    }
    m_uiInput.arrowsSeparate = 0;
    m_uiInput.playerSets[0] = m_uiInput.playerSets[1] = -1;
}

void ControllerManager::AssignPlayerDevice(int32_t slot, int32_t device) {
    if (slot != 0 && slot != 1) return;
    AssignPad(slot, device);
    m_uiInput.playerSets[slot] = device;
}

void ControllerManager::RefreshBindings() {
    for (int32_t slot = 0; slot < 2; ++slot) BindSlot(slot);
}

namespace {

bool PadConnected() {
    pal::pad::Capabilities caps;
    return pal::pad::GetCapabilities(0, pal::pad::kFlagGamepad, &caps) == pal::pad::Result::kOk;
}

}  // namespace

// UsePadScheme has to be set before RefreshBindings, which picks the tables by it. The pad state
// and the scheme are remembered so that FollowConnectedPads can tell a pad plugged in or pulled
// out from a scheme written elsewhere.
void ControllerManager::ChooseSchemeByConnectedPad() {
    m_padConnected = PadConnected();
    m_chosenScheme = m_padConnected ? 1 : 0;
    m_followPads = true;
    controller::UsePadScheme = m_chosenScheme;
    RefreshBindings();
}

void ControllerManager::DecideScheme(uint8_t usePad) {
    m_followPads = false;
    controller::UsePadScheme = usePad != 0 ? 1 : 0;
    RefreshBindings();
}

void ControllerManager::FollowConnectedPads() {
    if (!m_followPads) return;
    if (controller::UsePadScheme != m_chosenScheme) {
        // A screen wrote the scheme: it is the screen's from now on.
        m_followPads = false;
        return;
    }
    // Compared with the state at the last choice, so the rebind happens once per change and not at
    // every step.
    if (PadConnected() == m_padConnected) return;
    ChooseSchemeByConnectedPad();
    // This step's poll wrote the pads into the old scheme's channels; the
    // bindings just made read the new one's, which get the pads as polled,
    // or every button held across the switch would read let go for a step.
    if (controller::System* system = controller::System::GetInstance()) system->RefreshPadChannels();
    tpk::DebugPrint("ControllerManager : game pad %s; player 0 reads %s\n", m_padConnected ? "connected" : "removed",
                    m_padConnected ? "the pad" : "the keyboard and mouse");
}

void ControllerManager::Update() {
    FollowConnectedPads();
    for (int32_t slot = 0; slot < 2; ++slot) {
        PlayerInput& player = m_players[slot];
        uint8_t vibration = controller::GetPlayerOptions().GetVibration(slot);
        player.lowMotor.enabled = vibration;
        player.highMotor.enabled = vibration;
        for (InputBinding& b : player.axes) b.Update(1);
        for (InputBinding& b : player.buttons) b.Update(1);
    }
    // The UiInput is not updated here; its words are read as they stand. The state word is built
    // afresh each step, so kStateSkip drops once neither input is held.
    const uint32_t held = m_uiInput.anyWords[UiInput::kHeld];
    m_stateWord = (held & (kUiMenu | kUiEscapeKey)) != 0 ? kStateSkip : 0;
}

}  // namespace xgs
