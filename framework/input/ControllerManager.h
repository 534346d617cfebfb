#pragma once
// What the game reads of the controllers: for each of the two player slots a
// PlayerInput of bindings (25 axes, 79 buttons) with edge and repeat
// detection, bound to a pad or, for the first player in the keyboard scheme,
// to the keyboard and mouse through the player's key configuration; two
// vibration outputs per slot; and the menus' UiInput. Bindings point into the
// controller system, which must exist first and outlive this object.
// Process-wide singleton; main thread only.
#include <cstdint>

#include "base/handles/Singleton.h"
#include "framework/input/ControllerSystem.h"
#include "framework/input/UiInput.h"

namespace xgs {

class ControllerManager : public tpk::ut::Singleton<ControllerManager> {
public:
    static constexpr int32_t kAxisCount = 25;
    static constexpr int32_t kButtonCount = 79;

    struct PlayerInput {
        controller::InputBinding axes[kAxisCount];
        controller::InputBinding buttons[kButtonCount];
        controller::OutputBinding lowMotor;
        controller::OutputBinding highMotor;
        int32_t device = -1;
    };

    ControllerManager();
    ~ControllerManager() override = default;

    void AssignPad(int32_t slot, int32_t device);
    void ResetAssignments();
    void AssignPlayerDevice(int32_t slot, int32_t device);
    void RefreshBindings();
    // What start-up (before the game flow or a batch runs) and the screens
    // do for a player starting the game: the pad scheme when a game pad is
    // connected, else the keyboard and mouse (UsePadScheme), then
    // RefreshBindings. From the first call on the scheme follows the pads
    // (Update): a pad connected or removed chooses again, until a screen
    // decides the scheme by writing UsePadScheme itself (a value other than
    // the one chosen here) or by DecideScheme; then it is the screen's.
    void ChooseSchemeByConnectedPad();
    // A screen's choice of the scheme (1 pad, 0 keyboard and mouse), which
    // the pads connected or removed later no longer change.
    void DecideScheme(uint8_t usePad);
    // Once per fixed step.
    void Update();

    // The state word, made in Update. kStateSkip: Escape or a pad's Start is
    // held (it skips a skippable pre-mission sequence).
    static constexpr uint32_t kStateSkip = 0x20;
    uint32_t GetStateWord() const { return m_stateWord; }

    PlayerInput* GetPlayerInput(int32_t slot) { return slot == 0 || slot == 1 ? &m_players[slot] : nullptr; }
    UiInput& GetUiInput() { return m_uiInput; }

    static bool IsHeld(const controller::InputBinding& b) { return b.held != 0; }
    static bool IsPressed(const controller::InputBinding& b) { return b.pressed != 0; }
    static bool IsReleased(const controller::InputBinding& b) { return b.released != 0; }
    static bool IsRepeat(const controller::InputBinding& b) { return b.repeat != 0; }

private:
    void BindSlot(int32_t slot);
    void BindKeyboardScheme(PlayerInput& player);
    void BindPadScheme(int32_t slot, PlayerInput& player);
    void BindMotors(PlayerInput& player);
    void FollowConnectedPads();

    PlayerInput m_players[2];
    UiInput m_uiInput;
    uint32_t m_stateWord = 0;
    // The scheme follows the pads until a screen decides it: the scheme
    // chosen last and whether pad 0 was connected then.
    bool m_followPads = false;
    uint8_t m_chosenScheme = 1;
    bool m_padConnected = false;
};

}  // namespace xgs
