#pragma once
// Timed pad states for user 0 from a text file below "app:/bat/" (console
// row `pad_script FILE`): a developer or a program test drives a player
// without a pad, the same way on every run.
//
// One step a line: frames, left stick x and y, right stick x and y (each
// -32768..32767, y up), left and right trigger (0..255) and the button word
// (hexadecimal, Pad.h's bits); "#" starts a comment. The pads read each
// step's state for its number of frames (the frames that step the world:
// a frame without a tick polls no pad), then keep the last one.
//
// Bounds: at most kMaxSteps lines, kMaxStepFrames per line and
// kMaxTotalFrames in all; a line out of range or cut short refuses the whole
// script with a line naming it. Main thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/debug/DebugSystem.h"
#include "platform/pad/Pad.h"

namespace db {

struct PadStep {
    int32_t frames = 0;
    pal::pad::State state;
};

inline constexpr size_t kMaxPadSteps = 4096;
inline constexpr int32_t kMaxPadStepFrames = 3600;
inline constexpr int32_t kMaxPadTotalFrames = 36000;

// False with the reason (the line's number) when the text is no script.
bool ParsePadScript(std::u16string_view text, std::vector<PadStep>& steps, std::string& error);
// Queues the steps on the pads of user 0 (connected); the scripted pads are
// installed as the pad backend from then on.
void PlayPadScript(const std::vector<PadStep>& steps);
// The scripted pads (installed by PlayPadScript), for tests.
pal::pad::FakePads& GetScriptedPads();

bool PadScriptCommand(const xgs::debug::CommandArgs& args);

}  // namespace db
