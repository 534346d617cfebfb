/*
 * Turns channel bindings into menu commands. Once BindUiSets has tied the sets to their channels,
 * each Update refreshes the bindings, folds every set into four command words, and combines those
 * for the two players and for all sets. The lookups hand out references and pointers into this
 * state, so what they show changes with the next Update. While the console owns the input, the
 * results are still computed and then blanked, with the held states put aside for the following
 * frame.
 */
#include "framework/input/UiInput.h"

#include <cmath>
#include <string>

#include "framework/input/InputSettings.h"
#include "framework/input/KeyTable.h"
#include "framework/window/WindowThread.h"

namespace xgs {

namespace {

// Set binding positions.
enum : int32_t {
    // These positions index kSetChannels and have to change together with it. A and B stand at 6
    // and 7 for decide and cancel, and again at 8 and 9. Positions 27 and 28 have no channel name,
    // and the keys fill 41 to 143.
    kBindUp = 0, kBindDown, kBindLeft, kBindRight, kBindBack, kBindStart, kBindDecide, kBindCancel,
    kBindLeftStickX = 12, kBindReverseLeftStickX, kBindLeftStickY, kBindReverseLeftStickY,
    kBindLeftThumbAux = 26, kBindPadPointerX = 27, kBindPadPointerY = 28,
    kBindMouseL = 29, kBindMouseR = 31, kBindMouseMoveX = 32, kBindMouseMoveY = 33,
    kBindMouseX = 36, kBindMouseY, kBindMouseReverseX, kBindMouseReverseY,
    kBindFirstKey = 41,
};

// Key indexes read by the commands.
enum : int32_t {
    // Row numbers of the key table, to be kept in step with it: kKeyEscape is position 41 + 91 =
    // 132 of a set.
    kKeyA = 0, kKeyD = 3, kKeyS = 18, kKeyT = 19, kKeyW = 22, kKeyControlL = 70,
    kKeyUp = 76, kKeyDown, kKeyLeft, kKeyRight, kKeyReturn, kKeySpace, kKeyBackSpace, kKeyEscape = 91,
};

const char16_t* const kSetChannels[41] = {
    u"Up", u"Down", u"Left", u"Right", u"Back", u"Start", u"A", u"B", u"A", u"B", u"X", u"Y",
    u"LeftStickX", u"ReverseLeftStickX", u"LeftStickY", u"ReverseLeftStickY", u"RightStickX",
    u"ReverseRightStickX", u"RightStickY", u"ReverseRightStickY", u"LB", u"RB", u"LeftTrigger",
    u"RightTrigger", u"LeftThumb", u"RightThumb", u"LeftThumb", nullptr, nullptr, u"MouseL", u"MouseM",
    u"MouseR", u"MouseMoveX", u"MouseMoveY", u"MouseMoveZ", u"MouseReverseMoveZ", u"MouseX", u"MouseY",
    u"MouseReverseX", u"MouseReverseY", u"MouseWheel",
};

uint8_t KindByte(const controller::InputBinding& b, int32_t kind) {
    switch (kind) {
    case UiInput::kHeld: return b.held;
    case UiInput::kPressed: return b.pressed;
    case UiInput::kRepeat: return b.repeat;
    default: return b.released;
    }
}

// Decide wins over cancel; the held word decides for all four.
void ApplyConflictRule(uint32_t words[4]) {
    // While decide is held, navigation and aux vanish from all four words too: held 0x00C1 (up,
    // decide, cancel) becomes 0x0040, and the cancel test below then fails. On the frame decide is
    // let go, the held word lacks it and this mask no longer applies.
    if (words[UiInput::kHeld] & kUiDecide) {
        for (int32_t k = 0; k < 4; ++k) words[k] &= kUiDecide | kUiEnterKey;
    }
    if (words[UiInput::kHeld] & kUiCancel) {
        for (int32_t k = 0; k < 4; ++k) words[k] &= kUiMenu | kUiCancel | kUiEscapeKey;
    }
}

}  // namespace

void UiInput::BindUiSets() {
    controller::System* system = controller::System::GetInstance();
    for (int32_t d = 0; d < kSetCount; ++d) {
        DeviceSet& set = sets[d];
        // Done even when there is no system, so that no old channel pointer stays behind.
        for (int32_t i = 0; i < kBindingCount; ++i) set.bindings[i].Clear();
        if (!system) continue;
        for (int32_t i = 0; i < kBindFirstKey; ++i) {
            if (kSetChannels[i]) system->BindInput(set.bindings[i], d, kSetChannels[i]);
        }
        for (int32_t k = 0; k < controller::kKeyCount; ++k) {
            std::u16string name = std::u16string(u"Key") + controller::GetKeyName(k);
            system->BindInput(set.bindings[kBindFirstKey + k], d, name.c_str());
        }
    }
}

void UiInput::Update(int32_t ticks) {
    if (m_held) {
        // Has to come before the bindings' update, which finds edges by a change of held: against
        // the blanked 0, a button still down would count as pressed. It also runs on the first
        // frame after the hold, since m_held is still the last frame's answer.
        for (int32_t s = 0; s < kSetCount; ++s)
            for (int32_t i = 0; i < kBindingCount; ++i) sets[s].bindings[i].held = m_heldUnderHold[s][i];
    }
    for (DeviceSet& set : sets) {
        for (controller::InputBinding& b : set.bindings) b.Update(ticks);
    }
    for (int32_t s = 0; s < kSetCount; ++s) BuildWords(s);

    for (uint32_t& w : anyWords) w = 0;
    for (const DeviceSet& set : sets) {
        for (int32_t k = 0; k < 4; ++k) anyWords[k] |= set.words[k];
    }
    // Needed again after the union: a set holding decide and another holding cancel each pass
    // alone, but together give 0x00C0, which becomes 0x0040.
    ApplyConflictRule(anyWords);

    for (uint32_t& w : playerWords) w = 0;
    for (int32_t p = 0; p < 2; ++p) {
        int32_t s = playerSets[p];
        if (s < 0 || s >= kSetCount) continue;
        for (int32_t k = 0; k < 4; ++k) playerWords[k] |= sets[s].words[k];
    }
    ApplyConflictRule(playerWords);
    // Copies anyWords, so it has to follow the conflict rule above.
    MergeSets();
    m_held = platform::WindowThread::IsInputOwned();
    if (m_held) HideUnderHold();
}

// Channel pointers and repeat counters are left alone, so the bindings can go on following their
// channels. Merging the blanked sets at the end clears the merged set as well.
void UiInput::HideUnderHold() {
    for (int32_t s = 0; s < kSetCount; ++s) {
        DeviceSet& set = sets[s];
        for (int32_t i = 0; i < kBindingCount; ++i) {
            controller::InputBinding& b = set.bindings[i];
            m_heldUnderHold[s][i] = b.held;
            b.value = 0.0f;
            b.held = b.pressed = b.released = b.repeat = 0;
        }
        for (uint32_t& w : set.words) w = 0;
        set.pointerX = set.pointerY = 0.0f;
    }
    for (uint32_t& w : anyWords) w = 0;
    for (uint32_t& w : playerWords) w = 0;
    MergeSets();
}

void UiInput::MergeSets() {
    // Compares magnitudes but keeps the sign: -0.8 beats 0.5, and on a tie the earlier set's value
    // stays.
    const auto larger = [](float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; };
    for (int32_t i = 0; i < kBindingCount; ++i) {
        // Edges are ORed without regard to the other sets: if set 0 holds A while set 1 presses
        // it, the merged binding reads held and pressed at once. Its source stays null, as merged
        // bindings are results and not updated from a channel.
        controller::InputBinding merged;
        for (const DeviceSet& set : sets) {
            const controller::InputBinding& b = set.bindings[i];
            merged.value = larger(merged.value, b.value);
            merged.held |= b.held;
            merged.pressed |= b.pressed;
            merged.released |= b.released;
            merged.repeat |= b.repeat;
        }
        mergedSet.bindings[i] = merged;
    }
    mergedSet.pointerX = mergedSet.pointerY = 0.0f;
    for (const DeviceSet& set : sets) {
        mergedSet.pointerX = larger(mergedSet.pointerX, set.pointerX);
        mergedSet.pointerY = larger(mergedSet.pointerY, set.pointerY);
    }
    for (int32_t k = 0; k < 4; ++k) mergedSet.words[k] = anyWords[k];
}

int32_t UiInput::BindingIndex(std::u16string_view name) {
    for (int32_t i = 0; i < kBindFirstKey; ++i) {
        if (kSetChannels[i] && name == kSetChannels[i]) return i;
    }
    constexpr std::u16string_view kKeyPrefix = u"Key";
    // A name shorter than the prefix is cut without an error and just fails to match. KeyY has key
    // index 24 and gives 65; Key alone matches no key and gives -1.
    if (name.substr(0, kKeyPrefix.size()) != kKeyPrefix) return -1;
    const std::u16string_view key = name.substr(kKeyPrefix.size());
    for (int32_t k = 0; k < controller::kKeyCount; ++k) {
        if (key == controller::GetKeyName(k)) return kBindFirstKey + k;
    }
    return -1;
}

const controller::InputBinding* UiInput::FindBinding(const DeviceSet& set, std::u16string_view name) {
    const int32_t index = BindingIndex(name);
    return index < 0 ? nullptr : &set.bindings[index];
}

// One shared constant object lets PlayerSet return a reference even for a player without a set.
const UiInput::DeviceSet& UiInput::EmptySet() {
    static const DeviceSet kEmpty;
    return kEmpty;
}

const UiInput::DeviceSet& UiInput::PlayerSet(int32_t player) const {
    if (player < 0 || player > 1) return EmptySet();
    const int32_t set = playerSets[player];
    return set >= 0 && set < kSetCount ? sets[set] : EmptySet();
}

const uint32_t* UiInput::GetPressedWord(int32_t player) const {
    // The caller gets a pointer so that it can read the repeat word at the next position, which
    // relies on kRepeat following kPressed in Kind.
    if (player == -1) return &playerWords[kPressed];
    return &PlayerSet(player).words[kPressed];
}

const UiInput::DeviceSet& UiInput::GetPadBindings(int32_t group) const {
    if (group == 0 || group == 1) {
        const int32_t set = playerSets[group];
        if (set >= 0 && set < kSetCount) return sets[set];
    }
    // Unlike PlayerSet, this falls back to all devices together and not to the empty set.
    return mergedSet;
}

bool UiInput::SetPlayerGameInput(int32_t player, bool enabled) {
    if (player != 0 && player != 1) return false;
    const int32_t set = playerSets[player];
    if (set < 0 || set >= kSetCount) return false;
    // The switch belongs to the set, so two players on one set share it. Words already built stay
    // as they are until the next Update.
    setEnabled[set] = enabled ? 1 : 0;
    return true;
}

// A press of Escape alone makes the pressed word 0x40A0 and gives 0xA0 here: menu and cancel.
uint8_t UiInput::MenuButtons(int32_t player) const {
    return static_cast<uint8_t>(PlayerSet(player).words[kPressed] & 0xF0u);
}

void UiInput::BuildWords(int32_t setIndex) {
    DeviceSet& set = sets[setIndex];
    bool enabled = setEnabled[setIndex] != 0;
    // Read anew on each call, so a change of scheme reaches set 0 at the next Update.
    bool pad = setIndex >= 1 || controller::UsePadScheme == 1;
    float pointerX = set.bindings[kBindMouseMoveX].value;
    float pointerY = set.bindings[kBindMouseMoveY].value;
    if (pad) {
        pointerX = set.bindings[kBindPadPointerX].value;
        pointerY = set.bindings[kBindPadPointerY].value;
    }
    for (int32_t kind = 0; kind < 4; ++kind) {
        // Each word is folded from its own kind of byte, so pressing W while the stick already
        // points up puts up into the pressed word again.
        auto on = [&](int32_t binding) { return KindByte(set.bindings[binding], kind) != 0; };
        auto key = [&](int32_t k) { return on(kBindFirstKey + k); };
        bool up = false, down = false, left = false, right = false, back = false, menu = false;
        bool decide = false, cancel = false, arrowUp = false, arrowDown = false, arrowLeft = false;
        bool arrowRight = false, enter = false, escape = false, chat = false;
        bool aux = key(kKeyControlL);
        if (enabled) {
            up = on(kBindMouseReverseY) || key(kKeyW);
            down = on(kBindMouseY) || key(kKeyS);
            left = on(kBindMouseReverseX) || key(kKeyA);
            right = on(kBindMouseX) || key(kKeyD);
            menu = key(kKeyBackSpace) || key(kKeyEscape);
            decide = key(kKeySpace) || key(kKeyReturn) || on(kBindMouseL);
            cancel = key(kKeyBackSpace) || key(kKeyEscape) || on(kBindMouseR);
            arrowUp = key(kKeyUp);
            arrowDown = key(kKeyDown);
            arrowLeft = key(kKeyLeft);
            arrowRight = key(kKeyRight);
            enter = key(kKeyReturn);
            escape = key(kKeyEscape);
            chat = key(kKeyT);
        }
        if (pad) {
            if (enabled) {
                // Stick Y is negative for up, so the reversed channel is the one that means up.
                up = up || on(kBindReverseLeftStickY);
                down = down || on(kBindLeftStickY);
                left = left || on(kBindReverseLeftStickX);
                right = right || on(kBindLeftStickX);
                back = on(kBindBack);
                menu = menu || on(kBindStart);
                decide = decide || on(kBindDecide);
                cancel = cancel || on(kBindCancel);
                arrowUp = arrowUp || on(kBindUp);
                arrowDown = arrowDown || on(kBindDown);
                arrowLeft = arrowLeft || on(kBindLeft);
                arrowRight = arrowRight || on(kBindRight);
            }
            aux = aux || on(kBindLeftThumbAux);
        }
        // The arrow bits are set in either case; unless kept separate they also count as
        // directions, so the up arrow key gives 0x0101.
        if (!arrowsSeparate) {
            up = up || arrowUp;
            down = down || arrowDown;
            left = left || arrowLeft;
            right = right || arrowRight;
        }
        // The order has to match the UiCommand bits: decide at position 6 becomes 1 << 6 = 0x0040.
        const bool bits[16] = {up,      down,      left,      right,      back, menu,  decide, cancel,
                               arrowUp, arrowDown, arrowLeft, arrowRight, aux,  enter, escape, chat};
        uint32_t word = 0;
        for (int32_t b = 0; b < 16; ++b) {
            if (bits[b]) word |= 1u << b;
        }
        set.words[kind] = word;
    }
    ApplyConflictRule(set.words);
    set.pointerX = pointerX;
    set.pointerY = pointerY;
}

}  // namespace xgs
