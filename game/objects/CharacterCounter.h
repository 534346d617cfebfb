#pragma once
// The program-wide running number that soldiers and insects take at
// construction as their animation phase number, so that the pose work of
// many characters spreads over the steps. Main thread only (characters are
// built there); it counts up for the life of a program, and a program's start
// (its team manager's creation) sets it back to 0.
#include <cstdint>

namespace characters {

inline int32_t& CharacterCounter() {
    static int32_t s_counter = 0;
    return s_counter;
}

// The next number; the counter counts up by one.
inline int32_t TakeCharacterNumber() { return CharacterCounter()++; }

}  // namespace characters
