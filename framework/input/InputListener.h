#pragma once
// The part of a player-controlled object or UI object that asks the
// controller system whether it may take input now. Embedded by value in its
// owner; registered with System under a priority (higher wins, unsigned),
// a mask of device bits and a mode; active is recomputed once a frame. The
// owner reads active without a lock; registration takes the system's lock.
#include <cstdint>

namespace xgs::controller {

class InputListener {
public:
    enum Mode : int32_t {
        kExclusive = 0,  // shut out by a higher exclusive listener sharing a bit
        kBlockable = 1,  // shut out by any higher exclusive or blockable one
        kAlways = 2,
        kNever = 3,
    };

    InputListener() = default;
    InputListener(const InputListener&) = delete;
    InputListener& operator=(const InputListener&) = delete;
    ~InputListener();

    uint32_t priority = 0;
    uint32_t mask = 0;
    int32_t index = -1;  // position from the top at the last recompute
    uint8_t active = 0;
    uint8_t registered = 0;
    int32_t mode = kNever;
};

}  // namespace xgs::controller
