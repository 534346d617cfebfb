/*
 * Samples the pads, keyboard and mouse into named channels, one full set per device, and decides
 * which input listeners are active. CreateDeviceChannels must run first: it makes the channels and
 * registers PollDevices. Each Update then runs the polls, which write values and held states, and
 * recomputes the listeners. Bindings point at channels and derive press, release and repeat from
 * them in their own Update, so they have to be updated after the poll. The system's lock guards
 * the listener list and its count; the window's shared state has locks of its own.
 */
#include "framework/input/ControllerSystem.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

#include "base/text/DebugPrint.h"
#include "framework/input/InputListener.h"
#include "framework/input/InputSettings.h"
#include "framework/input/KeyTable.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"

namespace xgs::controller {

namespace {

using Guard = std::lock_guard<pal::os::CriticalSection>;

struct ChannelInfo {
    const char16_t* name;
    const char16_t* displayName;  // null: the name
    int32_t kind;
};

// An entry's position is its channel number: device.channels is filled in this order and indexed
// by constants such as kLeftStickX, so entries cannot be reordered on their own.
constexpr ChannelInfo kNamedChannels[kFirstKeyChannel] = {
    {u"LeftStickX", u"左スティックＸ", kChannelInput},
    {u"LeftStickY", u"左スティックＹ", kChannelInput},
    {u"RightStickX", u"右スティックＸ", kChannelInput},
    {u"RightStickY", u"右スティックＹ", kChannelInput},
    {u"ReverseLeftStickX", u"－左スティックＸ", kChannelInput},
    {u"ReverseLeftStickY", u"－左スティックＹ", kChannelInput},
    {u"ReverseRightStickX", u"－右スティックＸ", kChannelInput},
    {u"ReverseRightStickY", u"－右スティックＹ", kChannelInput},
    {u"LeftTrigger", u"左トリガー", kChannelInput},
    {u"RightTrigger", u"右トリガー", kChannelInput},
    {u"Up", u"上", kChannelInput},
    {u"Down", u"下", kChannelInput},
    {u"Left", u"左", kChannelInput},
    {u"Right", u"右", kChannelInput},
    {u"A", u"Ａ", kChannelInput},
    {u"B", u"Ｂ", kChannelInput},
    {u"X", u"Ｘ", kChannelInput},
    {u"Y", u"Ｙ", kChannelInput},
    {u"Back", u"ＢＡＣＫ", kChannelInput},
    {u"Start", u"ＳＴＡＲＴ", kChannelInput},
    {u"LB", u"ＬＢ", kChannelInput},
    {u"RB", u"ＲＢ", kChannelInput},
    {u"LeftThumb", u"左Thumb", kChannelInput},
    {u"RightThumb", u"右Thumb", kChannelInput},
    {u"LowFreqVibration", u"低周波振動", kChannelOutput},
    {u"HighFreqVibration", u"高周波振動", kChannelOutput},
    {u"MouseL", nullptr, kChannelInput},
    {u"MouseM", nullptr, kChannelInput},
    {u"MouseR", nullptr, kChannelInput},
    {u"MouseMoveX", nullptr, kChannelInput},
    {u"MouseMoveY", nullptr, kChannelInput},
    {u"MouseMoveZ", nullptr, kChannelInput},
    {u"MouseReverseMoveZ", nullptr, kChannelInput},
    {u"MouseX", nullptr, kChannelInput},
    {u"MouseY", nullptr, kChannelInput},
    {u"MouseReverseX", nullptr, kChannelInput},
    {u"MouseReverseY", nullptr, kChannelInput},
    {u"MouseWheel", nullptr, kChannelInput},
};

// Pad buttons of channels kPadUp..kPadRightThumb, in channel order.
constexpr uint16_t kPadButtonBits[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x1000, 0x2000, 0x4000,
                                       0x8000, 0x0020, 0x0010, 0x0100, 0x0200, 0x0040, 0x0080};

constexpr int32_t kLeftDeadZone = 7849;
constexpr int32_t kRightDeadZone = 8689;

void Write(Channel* c, float value, bool held) {
    c->value = value;
    c->state = held ? 1 : 0;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// Edges come from comparing the channel's state with the one seen at the last call, so a press and
// release between two calls goes unnoticed. With steps of 1, a held button repeats on the press
// itself, 16 steps later and then every 2 steps.
void InputBinding::Update(int32_t steps) {
    if (!source) {
        repeatCounter = 0;
        held = pressed = released = repeat = 0;
        return;
    }
    value = source->value;
    uint8_t oldHeld = held;
    pressed = released = repeat = 0;
    held = source->state;
    if (held != oldHeld) {
        pressed = held;
        released = oldHeld;
    }
    if (!held) return;
    if (pressed) {
        repeatCounter = 16;
        repeat = 1;
        return;
    }
    // The counter is set to 2 again rather than added to, so one call gives at most one repeat
    // however many steps it covers.
    repeatCounter -= steps;
    if (repeatCounter <= 0) {
        repeatCounter = 2;
        repeat = 1;
    }
}

InputListener::~InputListener() {
    if (!registered) return;
    if (System* system = System::GetInstance()) {
        system->Unregister(this);
    } else {
        active = registered = 0;
        index = -1;
    }
}

System::System() { m_lastPollTime = xgs::platform::Now(); }

System::~System() = default;

// Call this once: a further call would add a second set of channels and a second poll, while
// FindChannel would go on returning the first set, which is no longer written.
void System::CreateDeviceChannels() {
    std::fill(std::begin(SuppressedKeys), std::end(SuppressedKeys), uint8_t{0});
    uint64_t now = xgs::platform::Now();
    for (int32_t d = 0; d < kDeviceCount; ++d) {
        InputDevice& device = m_devices[d];
        device = InputDevice{};
        device.lastStepTime = now;
        for (int32_t i = 0; i < kFirstKeyChannel; ++i) {
            const ChannelInfo& info = kNamedChannels[i];
            device.channels[i] =
                AddChannel(info.kind, d, info.name, info.displayName ? info.displayName : info.name);
        }
        for (int32_t k = 0; k < kKeyCount; ++k) {
            std::u16string name = std::u16string(u"Key") + GetKeyName(k);
            device.channels[kFirstKeyChannel + k] = AddChannel(kChannelInput, d, name.c_str(), name.c_str());
        }
    }
    RegisterPoll(&System::PollDevices);
}

Channel* System::AddChannel(int32_t kind, int32_t device, const char16_t* name, const char16_t* displayName) {
    Channel& c = m_channels.emplace_back();
    c.kind = kind;
    c.device = device;
    c.name = name ? name : u"";
    c.displayName = displayName ? displayName : c.name;
    // Devices and bindings keep this address, so m_channels must be a container that does not move
    // its elements as it grows.
    return &c;
}

bool System::BindInput(InputBinding& binding, int32_t device, const char16_t* name) {
    binding.Clear();
    binding.source = FindChannel(kChannelInput, device, name);
    return binding.source != nullptr;
}

bool System::BindOutput(OutputBinding& binding, int32_t device, const char16_t* name) {
    if (binding.channel) {
        binding.channel->value = 0.0f;
        binding.channel->state = 1;
        binding.channel = nullptr;
    }
    binding.channel = FindChannel(kChannelOutput, device, name);
    return binding.channel != nullptr;
}

Channel* System::FindChannel(int32_t kind, int32_t device, const char16_t* name) {
    if (!name) return nullptr;
    std::u16string_view wanted(name);
    for (Channel& c : m_channels) {
        if (c.device == device && c.kind == kind && c.name == wanted) return &c;
    }
    return nullptr;
}

void System::RegisterPoll(PollRoutine routine) {
    if (!m_polls.Append(routine)) tpk::DebugPrint("controller::System::RegisterPoll : out of memory\n");
}

void System::Update() {
    for (PollRoutine routine : m_polls) routine();
    RecomputeListeners();
}

void System::AddListener(InputListener* listener) {
    if (!listener) return;
    Guard lock(m_lock);
    // Keeps the list in ascending priority, a newcomer going behind its equals. RecomputeListeners
    // walks from the back, so the highest priority, and among equals the latest added, is served
    // first.
    auto it = m_listeners.begin();
    while (it != m_listeners.end() && (*it)->priority <= listener->priority) ++it;
    m_listeners.insert(it, listener);
    ++m_listenerCount;
}

// Erases every entry of the listener, lowering the count for each. A listener whose registered is
// not 1 is left alone, even if it is in the list.
void System::Unregister(InputListener* listener) {
    if (!listener || listener->registered != 1) return;
    {
        Guard lock(m_lock);
        for (auto it = m_listeners.begin(); it != m_listeners.end();) {
            if (*it == listener) {
                it = m_listeners.erase(it);
                --m_listenerCount;
            } else {
                ++it;
            }
        }
    }
    listener->active = 0;
    listener->registered = 0;
    listener->index = -1;
}

uint32_t System::GetListenerCount() {
    Guard lock(m_lock);
    return m_listenerCount;
}

// From the top priority down, taken gathers the masks of exclusive listeners, and blocked those of
// exclusive and blockable ones. An exclusive listener gives way only to exclusive ones above it, a
// blockable one to both kinds. With masks blockable 1, exclusive 3, blockable 2 from the top, the
// first two are active; the third is not, since blocked is 3 by then. An inactive listener's mask
// still counts against those below.
void System::RecomputeListeners() {
    Guard lock(m_lock);
    uint32_t taken = 0;
    uint32_t blocked = 0;
    int32_t n = 0;
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it, ++n) {
        InputListener* l = *it;
        l->index = n;
        switch (l->mode) {
        case InputListener::kExclusive:
            l->active = (l->mask & taken) == 0;
            taken |= l->mask;
            blocked |= taken;
            break;
        case InputListener::kBlockable:
            l->active = (l->mask & blocked) == 0;
            blocked |= l->mask;
            break;
        case InputListener::kAlways: l->active = 1; break;
        case InputListener::kNever: l->active = 0; break;
        default: break;
        }
    }
}

// Rescales what lies beyond the dead zone so that it starts from 0. With a dead zone of 7849, raw
// 20000 gives 12151 / 24918, about 0.49, and -32768 falls just below -1, which the clamp corrects.
// A positive raw y comes out negative.
void System::ApplyStickDeadZone(int16_t x, int16_t y, int32_t deadZone, float* outX, float* outY) {
    float range = static_cast<float>(32767 - deadZone);
    auto axis = [&](int32_t v) {
        float r = 0.0f;
        if (v > deadZone) r = static_cast<float>(v - deadZone) / range;
        else if (v < -deadZone) r = static_cast<float>(v + deadZone) / range;
        return std::clamp(r, -1.0f, 1.0f);
    };
    *outX = axis(x);
    *outY = -axis(y);
}

void System::ResetDevice(int32_t device) {
    if (device < 0 || device >= kDeviceCount) return;
    for (Channel* c : m_devices[device].channels) {
        if (!c) continue;
        c->value = 0.0f;
        c->state = c->kind == kChannelOutput ? 1 : 0;
    }
}

bool System::LoadPads() {
    std::string whyNot;
    if (pal::pad::StartPads(&whyNot)) return true;
    // The player learns here that pads will not work, and what this system
    // lacks for them: SDL's game-controller support.
    const std::string text = "Game pads cannot be read: SDL's game-controller support did not start (" + whyNot +
                             "). Keyboard and mouse still work.";
    pal::window::ShowMessageBox(text.c_str(), "Vexara: no game pads");
    tpk::DebugPrint("controller::System::LoadPads : %s\n", text.c_str());
    return false;
}

void System::PollDevices() {
    if (System* system = GetInstance()) system->Poll();
}

void System::Poll() {
    namespace pad = pal::pad;
    xgs::platform::WindowState& window = xgs::platform::GetWindowState();
    xgs::platform::WindowThread* windowThread = xgs::platform::WindowThread::GetInstance();
    uint64_t now = xgs::platform::Now();
    // Time since the last poll in sixtieths of a second: 50 ms gives 3.0. The mouse steps scale
    // their limits by it.
    float frames = static_cast<float>(now - m_lastPollTime) /
                   static_cast<float>(xgs::platform::ClockFrequency()) * 60.0f;
    m_lastPollTime = now;

    // Emptied first, so that a pad not read this time cannot hand an old state to
    // RefreshPadChannels.
    for (pad::State& polled : m_polledPads) polled = pad::State{};
    for (int32_t j = 0; j < kDeviceCount; ++j) {
        InputDevice& device = m_devices[j];
        if (!device.channels[0]) continue;  // channels not created yet
        const int32_t user = PadUserOf(j);
        bool present = false;
        pad::State state;
        if (user >= 0) {
            pad::Capabilities caps;
            present = pad::GetCapabilities(static_cast<uint32_t>(user), pad::kFlagGamepad, &caps) == pad::Result::kOk &&
                      pad::GetState(static_cast<uint32_t>(user), &state) == pad::Result::kOk;
        }
        if (!present) state = pad::State{};
        if (user >= 0 && user < static_cast<int32_t>(pad::kUserCount)) m_polledPads[user] = state;

        bool keyboardRan = false;
        if (j == 0) {
            uint8_t keys[256];
            bool armed = windowThread && windowThread->IsMouseCaptureArmed();
            bool foreground = windowThread && windowThread->IsForeground();
            bool owned = false;
            {
                Guard lock(window.keyboardLock);
                std::copy(std::begin(window.keyboard), std::end(window.keyboard), keys);
                window.keyboardFresh = false;
                owned = window.inputOwned;
            }
            float moveX = 0.0f;
            float moveY = 0.0f;
            int32_t wheel = 0;
            if (foreground) {
                Guard lock(window.inputLock);
                // Movement is taken and zeroed under one lock, so it is counted once; out of the
                // foreground it is left where it is.
                moveX = window.mouseX;
                moveY = window.mouseY;
                window.mouseX = window.mouseY = 0.0f;
                wheel = window.wheel;
                window.wheel = 0;
            }
            // Someone else has the keyboard and the mouse (the developer
            // console): the game reads them let go and still, and what moved
            // meanwhile is dropped.
            if (owned) {
                std::fill(std::begin(keys), std::end(keys), uint8_t{0});
                moveX = moveY = 0.0f;
                wheel = 0;
            }
            // A snapshot the window thread has not renewed since the last
            // poll (it has not had its turn yet, as on a loaded machine) still
            // holds the keys' last known state: it is read again, so that a
            // held key is neither let go nor pressed anew. Only a window out
            // of the foreground or with its capture disarmed lets go of them.
            if (foreground && armed) {
                PollKeyboardAndMouse(device, keys, moveX, moveY, wheel, frames);
                keyboardRan = true;
            }
        }
        if (!keyboardRan && !present) {
            ResetDevice(j);
            continue;
        }

        // With no pad present the state is empty, which lets go of the pad channels while the
        // keyboard's stay as just written.
        WritePadChannels(device, state);
        if (user >= 0) {
            auto speed = [](const Channel* c) { return static_cast<uint16_t>(Clamp01(c->value) * 65535.0f); };
            pad::SetVibration(static_cast<uint32_t>(user), speed(device.channels[kLowFreqVibration]),
                              speed(device.channels[kHighFreqVibration]));
        }
    }
}

// In the pad scheme device j reads pad j. Otherwise device 0 gets -1, meaning no pad, and device 1
// reads pad 0. SwapPads then exchanges pads 0 and 1, so in the keyboard scheme device 1 would read
// pad 1.
int32_t System::PadUserOf(int32_t j) {
    int32_t user = UsePadScheme == 1 ? j : j - 1;
    if (SwapPads == 1 && (user == 0 || user == 1)) user ^= 1;
    return user;
}

void System::WritePadChannels(InputDevice& device, const pal::pad::State& state) {
    float lx, ly, rx, ry;
    ApplyStickDeadZone(state.thumbLX, state.thumbLY, kLeftDeadZone, &lx, &ly);
    ApplyStickDeadZone(state.thumbRX, state.thumbRY, kRightDeadZone, &rx, &ry);
    const float sticks[4] = {lx, ly, rx, ry};
    for (int32_t i = 0; i < 4; ++i) {
        // Each stick axis fills two channels of opposite sign, of which at most one is held: -0.6
        // leaves LeftStickX let go and holds ReverseLeftStickX.
        Write(device.channels[kLeftStickX + i], sticks[i], sticks[i] >= 0.5f);
        Write(device.channels[kReverseLeftStickX + i], -sticks[i], -sticks[i] >= 0.5f);
    }
    float lt = static_cast<float>(state.leftTrigger) / 255.0f;
    float rt = static_cast<float>(state.rightTrigger) / 255.0f;
    // Held from raw 77 of 255 (0.302); 76 gives 0.298.
    Write(device.channels[kLeftTrigger], lt, lt >= 0.3f);
    Write(device.channels[kRightTrigger], rt, rt >= 0.3f);
    // Relies on the channels from kPadUp to kPadRightThumb being consecutive and in the order of
    // kPadButtonBits.
    for (int32_t i = 0; i <= kPadRightThumb - kPadUp; ++i) {
        bool down = (state.buttons & kPadButtonBits[i]) != 0;
        Write(device.channels[kPadUp + i], down ? 1.0f : 0.0f, down);
    }
}

// Makes no new pad read: it maps the states of the last poll through the current scheme. A device
// left without a pad gets an empty state, so pad buttons held on it under the old scheme are let
// go.
void System::RefreshPadChannels() {
    for (int32_t j = 0; j < kDeviceCount; ++j) {
        InputDevice& device = m_devices[j];
        if (!device.channels[0]) continue;
        const int32_t user = PadUserOf(j);
        const bool polled = user >= 0 && user < static_cast<int32_t>(pal::pad::kUserCount);
        WritePadChannels(device, polled ? m_polledPads[user] : pal::pad::State{});
    }
}

// Movement accumulates until it crosses a threshold and then yields one step on the MouseX or
// MouseY channels, while MouseMoveX and MouseMoveY carry the raw movement. In mouseLatch, bit 1
// withholds a step for one poll, bit 4 discards sideways movement and bit 8 vertical movement, so
// drift across the direction of travel makes no step.
void System::PollKeyboardAndMouse(InputDevice& device, const uint8_t* keys, float moveX, float moveY,
                                  int32_t wheel, float frames) {
    // Mouse steps: raw movement turned into discrete menu cursor steps.
    float base = 1.0f - MouseSensitivity + 0.2f;
    // A higher sensitivity lowers the thresholds: at 1.0 base is 0.2 and they are 102.4 and 72; at
    // 0.0 they are 614.4 and 432.
    float thresholdX = 512.0f * base;
    float thresholdY = 360.0f * base;
    uint64_t now = xgs::platform::Now();
    device.mouseAccumX += moveX;
    device.mouseAccumY += moveY;
    float sinceStep = static_cast<float>(now - device.lastStepTime) / static_cast<float>(xgs::platform::ClockFrequency());
    // The latch lapses 0.2 s after lastStepTime at one frame per poll, and after 1 s at five
    // frames or more.
    if (device.mouseLatch != 0 && sinceStep > 0.2f * std::min(frames, 5.0f)) {
        device.mouseLatch = 0;
        device.mouseAccumX = device.mouseAccumY = 0.0f;
    }
    if (device.mouseLatch & 4) device.mouseAccumX = 0.0f;
    if (device.mouseLatch & 8) device.mouseAccumY = 0.0f;
    float stepX = 0.0f;
    float stepY = 0.0f;
    // The empty poll after a vertical step lets the MouseY channels return to 0, so the next step
    // gives a fresh press. Bit 4 stays set and goes on discarding sideways movement.
    if (device.mouseLatch & 1) {
        device.mouseLatch &= ~1;
        device.lastStepTime = now;
    } else if (std::fabs(device.mouseAccumX) >= thresholdX) {
        stepX = std::copysign(thresholdX, device.mouseAccumX);
        // One threshold is spent and the rest kept: at 102.4, an accumulated -250 gives a step of
        // -102.4 and leaves -147.6. The step equals the threshold exactly, which is what the held
        // tests further down compare with.
        device.mouseAccumX -= stepX;
        device.mouseLatch = 8;
        device.lastStepTime = now;
    } else if (std::fabs(device.mouseAccumY) >= thresholdY) {
        stepY = std::copysign(thresholdY, device.mouseAccumY);
        device.mouseAccumY -= stepY;
        device.mouseLatch = 5;
        device.lastStepTime = now;
    }
    // Limits the backlog after a fast sweep to four steps per elapsed frame, forty at most.
    float limitX = 4.0f * thresholdX * std::min(frames, 10.0f);
    float limitY = 4.0f * thresholdY * std::min(frames, 10.0f);
    device.mouseAccumX = std::clamp(device.mouseAccumX, -limitX, limitX);
    device.mouseAccumY = std::clamp(device.mouseAccumY, -limitY, limitY);

    // Bit 0x80 marks a key that is down. A key set in SuppressedKeys reads as let go even while it
    // is down.
    auto pressed = [&](uint32_t vk) { return (keys[vk & 0xFF] & 0x80) != 0 && SuppressedKeys[vk & 0xFF] == 0; };
    auto button = [&](int32_t channel, uint32_t vk) {
        bool down = pressed(vk);
        Write(device.channels[channel], down ? 1.0f : 0.0f, down);
    };
    button(kMouseL, pal::window::kVkLButton);
    button(kMouseM, pal::window::kVkMButton);
    button(kMouseR, pal::window::kVkRButton);
    for (int32_t k = 0; k < kKeyCount; ++k) button(kFirstKeyChannel + k, KeyIndexToVirtualKey(k));
    float z = static_cast<float>(wheel);
    Write(device.channels[kMouseMoveX], moveX, moveX >= 32.0f);
    Write(device.channels[kMouseMoveY], moveY, moveY >= 32.0f);
    Write(device.channels[kMouseMoveZ], z, z >= 0.5f);
    Write(device.channels[kMouseReverseMoveZ], -z, -z >= 0.5f);
    Write(device.channels[kMouseX], stepX, stepX >= thresholdX);
    Write(device.channels[kMouseY], stepY, stepY >= thresholdY);
    Write(device.channels[kMouseReverseX], -stepX, -stepX >= thresholdX);
    Write(device.channels[kMouseReverseY], -stepY, -stepY >= thresholdY);
    // Has to come after both wheel channels are written, since it reads their new states.
    // MouseWheel is thus held for a turn in either direction.
    bool wheelHeld = device.channels[kMouseMoveZ]->state || device.channels[kMouseReverseMoveZ]->state;
    Write(device.channels[kMouseWheel], wheelHeld ? 1.0f : 0.0f, wheelHeld);
}

}  // namespace xgs::controller
