/*
 * Routes pad queries to one replaceable backend: the SDL one, set by StartPads, or another given
 * to SetBackend, such as FakePads with its scripted states. Without a backend the free functions
 * answer kNotConnected. In the SDL backend each query goes through Find, which refreshes the
 * devices and the user slots before anything is read. Nothing here locks, so calls from several
 * threads need ordering by the caller.
 */
#include "platform/pad/Pad.h"

#include <SDL.h>

#include <algorithm>

namespace pal::pad {

namespace {

// Not owned: whoever installs a backend keeps it alive until it is replaced.
Backend* g_backend = nullptr;

// Pads over SDL game controllers. Users 0 and 1 take the first two
// controllers found; a controller pulled out frees its user, and the next one
// plugged in takes the lowest free user.
class SdlPads : public Backend {
public:
    bool Start(std::string* whyNot) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            if (whyNot) *whyNot = SDL_GetError();
            return false;
        }
        // The pads are polled; their events would only fill the queue that
        // the window thread pumps.
        SDL_GameControllerEventState(SDL_IGNORE);
        SDL_JoystickEventState(SDL_IGNORE);
        m_started = true;
        return true;
    }
    // Controllers are closed before the subsystem that owns them quits. Without a successful
    // Start, or on a second call, it does nothing.
    void Stop() {
        if (!m_started) return;
        for (auto& c : m_controllers) {
            if (c) SDL_GameControllerClose(c);
            c = nullptr;
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        m_started = false;
    }

    Result GetCapabilities(uint32_t user, uint32_t flags, Capabilities* out) override {
        (void)flags;  // every SDL game controller is of the gamepad kind
        SDL_GameController* c = Find(user);
        // A missing pad is reported ahead of a null pointer.
        if (!c || !out) return c ? Result::kBadArguments : Result::kNotConnected;
        *out = Capabilities{};
        out->type = kTypeGamepad;
        out->subType = 1;
        out->gamepad.buttons = 0xF3FF;
        out->gamepad.leftTrigger = out->gamepad.rightTrigger = 0xFF;
        // As a signed 16-bit value 0xFFC0 is -64.
        out->gamepad.thumbLX = out->gamepad.thumbLY = out->gamepad.thumbRX = out->gamepad.thumbRY =
            static_cast<int16_t>(0xFFC0);
        bool rumble = SDL_GameControllerHasRumble(c) == SDL_TRUE;
        out->leftMotor = out->rightMotor = rumble ? 0xFFFF : 0;
        return Result::kOk;
    }

    // Builds a fresh state from the polled buttons and axes, then compares it with the user's
    // previous one to choose the packet number.
    Result GetState(uint32_t user, State* out) override {
        SDL_GameController* c = Find(user);
        if (!c) return Result::kNotConnected;
        if (!out) return Result::kBadArguments;
        State s;
        static const struct {
            SDL_GameControllerButton button;
            uint16_t bit;
        } kButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, kDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDpadDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kDpadRight},
            {SDL_CONTROLLER_BUTTON_START, kStart},          {SDL_CONTROLLER_BUTTON_BACK, kBack},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, kLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kRightThumb},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kLeftShoulder},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kRightShoulder},
            {SDL_CONTROLLER_BUTTON_A, kA},                  {SDL_CONTROLLER_BUTTON_B, kB},
            {SDL_CONTROLLER_BUTTON_X, kX},                  {SDL_CONTROLLER_BUTTON_Y, kY},
        };
        for (const auto& b : kButtons) {
            if (SDL_GameControllerGetButton(c, b.button)) s.buttons |= b.bit;
        }
        s.leftTrigger = TriggerToByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        s.rightTrigger = TriggerToByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        s.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        // SDL counts stick Y positive downwards; the state reports it positive upwards.
        s.thumbLY = FlipStickY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        s.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        s.thumbRY = FlipStickY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        State& last = m_last[user];
        bool same = s.buttons == last.buttons && s.leftTrigger == last.leftTrigger &&
                    s.rightTrigger == last.rightTrigger && s.thumbLX == last.thumbLX &&
                    s.thumbLY == last.thumbLY && s.thumbRX == last.thumbRX && s.thumbRY == last.thumbRY;
        // The number moves only when something changed: after packet 7 an identical reading is 7
        // again, and a newly pressed button makes it 8. Callers can skip equal packets.
        s.packet = same ? last.packet : last.packet + 1;
        last = s;
        *out = s;
        return Result::kOk;
    }

    Result SetVibration(uint32_t user, uint16_t left, uint16_t right) override {
        SDL_GameController* c = Find(user);
        if (!c) return Result::kNotConnected;
        // Sent every frame; the duration only needs to outlast one frame gap.
        SDL_GameControllerRumble(c, left, right, 250);
        // The rumble result is not passed on, so a pad without motors also gives kOk.
        return Result::kOk;
    }

private:
    // Refreshes the controller table on every query so that pads plugged in or
    // pulled out show at once; cheap (two users, a handful of devices).
    SDL_GameController* Find(uint32_t user) {
        // This bound also covers the callers, which index m_last by user only after Find has
        // returned a controller.
        if (!m_started || user >= kUserCount) return nullptr;
        // Refreshes SDL's view of the devices, on which both the attachment test and the readings
        // depend.
        SDL_GameControllerUpdate();
        for (auto& c : m_controllers) {
            if (c && !SDL_GameControllerGetAttached(c)) {
                // Detached pads are closed first, so their slots are free when OpenFree looks for
                // one.
                SDL_GameControllerClose(c);
                c = nullptr;
            }
        }
        // Devices are enumerated only when the requested slot is empty; a connected user skips
        // that work.
        if (!m_controllers[user]) OpenFree();
        return m_controllers[user];
    }

    // Gives each controller not yet open the lowest empty slot until the slots run out. A query
    // for one user can thus fill the other's slot too.
    void OpenFree() {
        int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (!SDL_IsGameController(i)) continue;
            // The index i may shift as devices come and go, while the instance id stays with a
            // device, so the id tells whether it is already open.
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool open = false;
            for (auto* c : m_controllers) {
                if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) open = true;
            }
            if (open) continue;
            auto free = std::find(std::begin(m_controllers), std::end(m_controllers), nullptr);
            if (free == std::end(m_controllers)) return;
            *free = SDL_GameControllerOpen(i);
            // The new pad must not be compared with the readings of the one that held this slot
            // before.
            m_last[free - std::begin(m_controllers)] = State{};
        }
    }

    bool m_started = false;
    SDL_GameController* m_controllers[kUserCount] = {};
    State m_last[kUserCount];
};

SdlPads g_sdlPads;

}  // namespace

int16_t FlipStickY(int16_t downPositive) {
    // -(-32768) does not fit: full down maps to full up's opposite bound.
    return downPositive == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-downPositive);
}

uint8_t TriggerToByte(int16_t axis) {
    if (axis <= 0) return 0;
    // Scales 0..32767 to 0..255, rounding to nearest: 64 gives 0, 65 gives 1, 16384 gives 128 and
    // 32767 gives 255. The product needs 32 bits.
    return static_cast<uint8_t>((static_cast<int32_t>(axis) * 255 + 16383) / 32767);
}

bool StartPads(std::string* whyNot) {
    // A failed start leaves the current backend in place.
    if (!g_sdlPads.Start(whyNot)) return false;
    g_backend = &g_sdlPads;
    return true;
}

void StopPads() {
    // Withdraws only the SDL backend; one installed over it through SetBackend stays active.
    if (g_backend == &g_sdlPads) g_backend = nullptr;
    g_sdlPads.Stop();
}

// Returns the previous backend so that the caller can put it back.
Backend* SetBackend(Backend* backend) {
    Backend* old = g_backend;
    g_backend = backend;
    return old;
}

Result GetCapabilities(uint32_t user, uint32_t flags, Capabilities* out) {
    return g_backend ? g_backend->GetCapabilities(user, flags, out) : Result::kNotConnected;
}

Result GetState(uint32_t user, State* out) {
    return g_backend ? g_backend->GetState(user, out) : Result::kNotConnected;
}

Result SetVibration(uint32_t user, uint16_t left, uint16_t right) {
    return g_backend ? g_backend->SetVibration(user, left, right) : Result::kNotConnected;
}

void FakePads::Connect(uint32_t user, bool connected) {
    // Changes the connection alone: the state and any queued script survive a disconnect.
    if (user < kUserCount) m_users[user].connected = connected;
}

void FakePads::Set(uint32_t user, const State& state) {
    if (user >= kUserCount) return;
    m_users[user].current = state;
    // A fixed state replaces the script; otherwise the next read would overwrite it with a queued
    // entry.
    m_users[user].script.clear();
}

void FakePads::Script(uint32_t user, const State& state) {
    if (user < kUserCount) m_users[user].script.push_back(state);
}

Result FakePads::GetCapabilities(uint32_t user, uint32_t flags, Capabilities* out) {
    if (user >= kUserCount || !m_users[user].connected) return Result::kNotConnected;
    // Any flag bit besides kFlagGamepad is refused.
    if (!out || (flags & ~kFlagGamepad) != 0) return Result::kBadArguments;
    *out = Capabilities{};
    out->type = kTypeGamepad;
    out->leftMotor = out->rightMotor = 0xFFFF;
    return Result::kOk;
}

Result FakePads::GetState(uint32_t user, State* out) {
    if (user >= kUserCount || !m_users[user].connected) return Result::kNotConnected;
    if (!out) return Result::kBadArguments;
    User& u = m_users[user];
    // Each successful read takes one scripted state, and the last one then persists: with A and B
    // queued, three reads give A, B, B. The packet number is passed through as scripted.
    if (!u.script.empty()) {
        u.current = u.script.front();
        u.script.pop_front();
    }
    *out = u.current;
    return Result::kOk;
}

Result FakePads::SetVibration(uint32_t user, uint16_t left, uint16_t right) {
    if (user >= kUserCount || !m_users[user].connected) return Result::kNotConnected;
    // Recorded in call order, and only for connected users, so a refused call leaves no entry.
    m_vibrations.push_back({user, left, right});
    return Result::kOk;
}

}  // namespace pal::pad
