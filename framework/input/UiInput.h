#pragma once
// Menu input: every device's navigation channels folded once a frame into
// 16-bit command words (held, pressed, repeat, released) per device set, for
// the two players' sets and for all sets together. Held inside
// ControllerManager, which binds set d to controller device d and writes the
// players' sets; handed to the UI system's update each frame. Screens read it
// through the lookups below: a binding of a set by name, the set that drives
// an input group, a player's menu buttons. Whether the first player uses a
// pad is controller::UsePadScheme, whether pads 0 and 1 are swapped
// controller::SwapPads (InputSettings.h). While the developer console owns
// the keyboard and mouse (WindowThread::IsInputOwned) every set, word and
// lookup reads as the empty set, pads included. Main thread only.
#include <cstdint>
#include <string_view>

#include "framework/input/ControllerSystem.h"

namespace xgs {

namespace ui {
// What the UI framework receives each frame.
class Input {
public:
    virtual ~Input() = default;
};
}  // namespace ui

// Command bits of every word.
enum UiCommand : uint32_t {
    kUiUp = 0x0001,
    kUiDown = 0x0002,
    kUiLeft = 0x0004,
    kUiRight = 0x0008,
    kUiBack = 0x0010,
    kUiMenu = 0x0020,
    kUiDecide = 0x0040,
    kUiCancel = 0x0080,
    kUiArrowUp = 0x0100,
    kUiArrowDown = 0x0200,
    kUiArrowLeft = 0x0400,
    kUiArrowRight = 0x0800,
    kUiAux = 0x1000,
    kUiEnterKey = 0x2000,
    kUiEscapeKey = 0x4000,
    kUiChatKey = 0x8000,
};

class UiInput : public ui::Input {
public:
    static constexpr int32_t kSetCount = 4;
    static constexpr int32_t kBindingCount = 144;
    enum Kind : int32_t { kHeld = 0, kPressed, kRepeat, kReleased };

    // One device's bindings in the set table's order (BindingIndex) and its
    // four command words: the menu masks of UiCommand bits (0x20 Start or
    // the menu keys, 0x40 decide, 0x80 cancel, 0x2000 Return, 0x4000
    // Escape, ...). Pointer values in mouse pixels of the frame.
    struct DeviceSet {
        controller::InputBinding bindings[kBindingCount];
        uint32_t words[4] = {};  // by Kind
        float pointerX = 0.0f;
        float pointerY = 0.0f;
    };

    UiInput() = default;

    // Binds set d to controller device d (sets 2 and 3 find no channels).
    void BindUiSets();
    // ticks: fixed steps of this frame; the repeat counters run down by it.
    // Also rebuilds mergedSet. Under the console's hold the bindings still
    // follow their channels unseen, so that what was held all along is no
    // press once the hold ends.
    void Update(int32_t ticks);

    // The position of a binding name in a set: "Up", "Down", "Left",
    // "Right", "Back", "Start", "A", "B", "X", "Y", the sticks, "LB", "RB",
    // "LeftTrigger", "RightTrigger", the thumbs, the mouse's channels up to
    // "MouseWheel" (40), then "Key" and a key's name ("KeyY", 41 + its key
    // index). A name the set lists twice ("A", "B", "LeftThumb") gives its
    // first place; -1 for a name it lacks.
    static int32_t BindingIndex(std::u16string_view name);
    // That binding of the set; null for a name the set lacks.
    static const controller::InputBinding* FindBinding(const DeviceSet& set, std::u16string_view name);
    // A set with nothing bound and nothing held.
    static const DeviceSet& EmptySet();

    // The set player 0 or 1 listens to; the empty set for a player without
    // one (or any other player index).
    const DeviceSet& PlayerSet(int32_t player) const;
    // The bindings of the pad that drives an input group: for groups 0 and
    // 1 the set of playerSets[group] when that is 0 to 3; otherwise (group
    // -1, groups beyond the two entries, a player without a valid set) the
    // merged set of all pads.
    const DeviceSet& GetPadBindings(int32_t group) const;
    // The menu buttons the player pressed this frame: bits 4 to 7 (back,
    // menu, decide, cancel) of the pressed word of the player's set.
    uint8_t MenuButtons(int32_t player) const;
    // The pressed word a menu of a player tests (the repeat word follows
    // it): for -1 the word of both players' pads together, for 0 or 1 that
    // of the player's pad; a player without a pad, or any other index, gets
    // the empty set's word (no bits).
    const uint32_t* GetPressedWord(int32_t player) const;
    // The player's game input: while off, the set the player listens to
    // gives no commands but aux (its bindings still read); the chat wheel
    // turns it off while it is open. A player without a set changes
    // nothing. Returns whether a set was changed.
    bool SetPlayerGameInput(int32_t player, bool enabled);

    DeviceSet sets[kSetCount];
    // The four sets together, rebuilt by every Update: each binding's bytes
    // ORed, its value the one of largest magnitude; the words are anyWords.
    DeviceSet mergedSet;
    int32_t playerSets[2] = {-1, -1};
    uint32_t playerWords[4] = {};
    uint32_t anyWords[4] = {};
    uint8_t arrowsSeparate = 0;
    uint8_t setEnabled[8] = {};

private:
    void BuildWords(int32_t setIndex);
    void MergeSets();
    // Blanks everything the screens read, keeping the held states aside.
    void HideUnderHold();

    bool m_held = false;
    uint8_t m_heldUnderHold[kSetCount][kBindingCount] = {};
};

}  // namespace xgs
