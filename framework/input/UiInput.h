#pragma once
// Menu input: every device's navigation channels folded once a frame into
// 16-bit command words (held, pressed, repeat, released) per device set, for
// the two players' sets and for all sets together. Held inside
// ControllerManager; main thread only.
#include <cstdint>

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
    void Update(int32_t ticks);

    DeviceSet sets[kSetCount];
    int32_t playerSets[2] = {-1, -1};
    uint32_t playerWords[4] = {};
    uint32_t anyWords[4] = {};
    uint8_t arrowsSeparate = 0;
    uint8_t setEnabled[8] = {};

private:
    void BuildWords(int32_t setIndex);
};

}  // namespace xgs
