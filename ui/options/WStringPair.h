#pragma once
// Row records of the menu screens:
// - WStringPair: two texts, first and second (a key screen's action label
//   and key name; the room-phrase screens' rows).
// - WStringPairValue: two texts and a 64-bit value (an option row's label,
//   value text and, in the value's low bits, its arrow flags: bit 0 the left
//   arrow shows, bit 1 the right one; the save-slot rows).
// Plain values: a copy copies first, then second (then the value); the
// strings own their storage, so a copy that fails part-way leaves nothing
// allocated behind. Used on the main thread by the screen that owns them.
#include <cstdint>
#include <string>

struct WStringPair {
    std::u16string first;
    std::u16string second;
};

struct WStringPairValue {
    std::u16string first;
    std::u16string second;
    uint64_t value = 0;
};
