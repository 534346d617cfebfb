#pragma once
// Game pads as the engine reads them: per user a button word, two triggers in
// 0..255 and two sticks in -32768..32767 with Y pointing up, capabilities, and
// a left (low-frequency) and right (high-frequency) motor. Two users. The real
// backend drives SDL game controllers and notices pads plugged in or pulled
// out on every query; tests install a scripted FakePads instead. Main thread
// only.
#include <cstdint>
#include <deque>
#include <string>

namespace pal::pad {

constexpr uint32_t kUserCount = 2;

// Button word bits.
enum Button : uint16_t {
    kDpadUp = 0x0001,
    kDpadDown = 0x0002,
    kDpadLeft = 0x0004,
    kDpadRight = 0x0008,
    kStart = 0x0010,
    kBack = 0x0020,
    kLeftThumb = 0x0040,
    kRightThumb = 0x0080,
    kLeftShoulder = 0x0100,
    kRightShoulder = 0x0200,
    kA = 0x1000,
    kB = 0x2000,
    kX = 0x4000,
    kY = 0x8000,
};

struct State {
    uint32_t packet = 0;  // changes whenever the pad's state changes
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

// Capability query flag: only pads of the gamepad kind.
constexpr uint32_t kFlagGamepad = 1;
constexpr uint8_t kTypeGamepad = 1;

struct Capabilities {
    uint8_t type = 0;
    uint8_t subType = 0;
    uint16_t flags = 0;
    State gamepad;  // resolution of each control (all bits of what is present)
    uint16_t leftMotor = 0;
    uint16_t rightMotor = 0;
};

enum class Result : uint32_t {
    kOk = 0,
    kNotConnected = 1167,
    kBadArguments = 160,
};

// A source of pad states. The default is none: every pad reads as absent.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Result GetCapabilities(uint32_t user, uint32_t flags, Capabilities* out) = 0;
    virtual Result GetState(uint32_t user, State* out) = 0;
    // left and right motor speeds, 0..65535.
    virtual Result SetVibration(uint32_t user, uint16_t left, uint16_t right) = 0;
};

// Starts the SDL game-controller backend and installs it. False when the
// controller subsystem cannot start: pads then read as absent, and whyNot
// (when given) receives SDL's reason.
bool StartPads(std::string* whyNot = nullptr);
// Uninstalls and closes the SDL backend (if it is the installed one).
void StopPads();
// Installs a backend (tests); null leaves every pad absent. Returns the old one.
Backend* SetBackend(Backend* backend);

Result GetCapabilities(uint32_t user, uint32_t flags, Capabilities* out);
Result GetState(uint32_t user, State* out);
Result SetVibration(uint32_t user, uint16_t left, uint16_t right);

// Scripted pads for tests. A connected user reads its current state, or the
// next state of its script when one is queued (the last scripted state then
// stays current). Records every vibration sent.
class FakePads : public Backend {
public:
    struct VibrationCall {
        uint32_t user;
        uint16_t left;
        uint16_t right;
    };

    void Connect(uint32_t user, bool connected);
    void Set(uint32_t user, const State& state);
    void Script(uint32_t user, const State& state);
    const std::deque<VibrationCall>& Vibrations() const { return m_vibrations; }
    void ClearVibrations() { m_vibrations.clear(); }

    Result GetCapabilities(uint32_t user, uint32_t flags, Capabilities* out) override;
    Result GetState(uint32_t user, State* out) override;
    Result SetVibration(uint32_t user, uint16_t left, uint16_t right) override;

private:
    struct User {
        bool connected = false;
        State current;
        std::deque<State> script;
    };
    User m_users[kUserCount];
    std::deque<VibrationCall> m_vibrations;
};

// Converts SDL-style axis values (Y down, triggers 0..32767) to the pad state
// conventions above. Exposed for tests of the real backend's conversions.
int16_t FlipStickY(int16_t downPositive);
uint8_t TriggerToByte(int16_t axis);

}  // namespace pal::pad
