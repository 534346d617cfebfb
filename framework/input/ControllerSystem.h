#pragma once
// Raw input of the process: two input devices (0: keyboard, mouse and, with
// the pad scheme, a pad; 1: a pad), each a fixed table of 141 named channels
// holding one value and one on/off state, plus two vibration outputs per
// device. Code above binds an InputBinding to a channel by device number and
// name and reads it after each Update. The same system keeps the input
// listeners and decides by priority which may take input. Main thread, except
// listener registration, which takes the system's lock.
#include <cstdint>
#include <list>
#include <string>

#include "base/handles/Buffer.h"
#include "base/handles/Singleton.h"
#include "platform/os/Os.h"
#include "platform/pad/Pad.h"

namespace xgs::controller {

class InputListener;

enum ChannelKind : int32_t { kChannelInput = 0, kChannelOutput = 1 };

// One named value of one device. For an input, state is the held state; for
// an output it marks a change (writers set it when they store a value).
struct Channel {
    std::u16string name;
    std::u16string displayName;
    int32_t kind = kChannelInput;
    int32_t device = 0;
    float value = 0.0f;
    uint8_t state = 0;
};

// Channel positions in a device record.
enum ChannelIndex : int32_t {
    kLeftStickX = 0,
    kLeftStickY,
    kRightStickX,
    kRightStickY,
    kReverseLeftStickX,
    kReverseLeftStickY,
    kReverseRightStickX,
    kReverseRightStickY,
    kLeftTrigger,
    kRightTrigger,
    kPadUp,
    kPadDown,
    kPadLeft,
    kPadRight,
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadStart,
    kPadLB,
    kPadRB,
    kPadLeftThumb,
    kPadRightThumb,
    kLowFreqVibration,
    kHighFreqVibration,
    kMouseL,
    kMouseM,
    kMouseR,
    kMouseMoveX,
    kMouseMoveY,
    kMouseMoveZ,
    kMouseReverseMoveZ,
    kMouseX,
    kMouseY,
    kMouseReverseX,
    kMouseReverseY,
    kMouseWheel,
    kFirstKeyChannel,
    kChannelCount = kFirstKeyChannel + 103,
};

constexpr int32_t kDeviceCount = 2;

// Per-device record: the channels in table order and the mouse-step state
// (only device 0's is used). Accumulators in mouse pixels; the step time in
// performance-counter ticks.
struct InputDevice {
    Channel* channels[kChannelCount] = {};
    int32_t mouseLatch = 0;
    float mouseAccumX = 0.0f;
    float mouseAccumY = 0.0f;
    uint64_t lastStepTime = 0;
};

// How one input channel reads to its user, with edges and repeat. value is
// copied from the channel; pressed and released mark the update on which
// held changed; repeat fires on the press, 16 steps later and then every 2.
struct InputBinding {
    Channel* source = nullptr;
    int32_t repeatCounter = 0;
    float value = 0.0f;
    uint8_t held = 0;
    uint8_t pressed = 0;
    uint8_t released = 0;
    uint8_t repeat = 0;

    void Clear() { *this = InputBinding{}; }
    // One update; steps is how far the repeat counter runs down (1 per fixed
    // step for players, the frame's tick count for menus).
    void Update(int32_t steps);
};

// A vibration output; enabled mirrors the player's vibration option and is
// honoured by the writers of values, not by the system.
struct OutputBinding {
    Channel* channel = nullptr;
    uint8_t enabled = 1;
};

class System : public tpk::ut::Singleton<System> {
public:
    using PollRoutine = void (*)();

    System();
    ~System() override;

    // Creates both devices' channels and registers PollDevices.
    void CreateDeviceChannels();
    Channel* AddChannel(int32_t kind, int32_t device, const char16_t* name, const char16_t* displayName);
    bool BindInput(InputBinding& binding, int32_t device, const char16_t* name);
    bool BindOutput(OutputBinding& binding, int32_t device, const char16_t* name);
    void RegisterPoll(PollRoutine routine);

    // Runs the polls, then recomputes the listeners.
    void Update();

    void AddListener(InputListener* listener);
    void Unregister(InputListener* listener);
    void RecomputeListeners();
    uint32_t GetListenerCount();

    static void PollDevices();
    void ResetDevice(int32_t device);
    // Writes the pads' states read by the last poll into every device's pad
    // channels as the scheme now set (UsePadScheme, SwapPads) maps them,
    // leaving the keyboard, mouse and vibration alone: for a scheme switched
    // between a poll and the bindings' update, whose channels still hold the
    // old scheme's pads. A pad the last poll did not read reads released
    // until the next poll. No pad is read again (a scripted pad would step).
    void RefreshPadChannels();
    // Dead zone z on 16-bit stick values: 0 inside, then scaled to [-1, 1];
    // y comes out negated (up negative).
    static void ApplyStickDeadZone(int16_t x, int16_t y, int32_t deadZone, float* outX, float* outY);

    InputDevice& GetDevice(int32_t device) { return m_devices[device]; }
    // Shows the missing-pad-library box when the pad layer cannot start;
    // pads then read as absent. Returns whether pads are available.
    static bool LoadPads();

private:
    // First channel of that kind on that device with exactly that name.
    Channel* FindChannel(int32_t kind, int32_t device, const char16_t* name);
    void Poll();
    // The pad user device j reads under the current scheme (-1: none).
    static int32_t PadUserOf(int32_t j);
    static void WritePadChannels(InputDevice& device, const pal::pad::State& state);
    void PollKeyboardAndMouse(InputDevice& device, const uint8_t* keys, float moveX, float moveY,
                              int32_t wheel, float frames);

    tpk::ut::Buffer<PollRoutine> m_polls;
    std::list<Channel> m_channels;
    std::list<InputListener*> m_listeners;
    uint32_t m_listenerCount = 0;
    pal::os::CriticalSection m_lock;
    InputDevice m_devices[kDeviceCount];
    uint64_t m_lastPollTime = 0;
    // Each pad user's state as the last poll read it (empty when it was not
    // read or not there).
    pal::pad::State m_polledPads[pal::pad::kUserCount];
};

}  // namespace xgs::controller
