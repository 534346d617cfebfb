#pragma once
// The console rows over the sound controller: background music played,
// cross-faded and stopped, effects by preset (2D or at a point) and by cue
// (at a pitch), the default category's sounds stopped, a voice line. Names
// are looked up in the loaded banks and presets; an unknown one is traced
// and fails the row that plays it (preset_se always succeeds, as the
// controller plays presets fire-and-forget). Handlers of namespace db; they
// check their arguments (devtools/console/ConsoleArgs.h) and fail without a
// sound controller. Main thread; fade times in frames of 1/60 s.
#include "framework/debug/DebugSystem.h"

namespace db {

// "bgm cue"; "cross_fade_bgm cue frames" (the music playing fades out while
// the cue fades in; frames <= 0 switch at once); "stop_bgm frames".
bool Bgm(const xgs::debug::CommandArgs& args);
// What "bgm cue" does, for the rows that start music of their own (the
// ending tests): the cue played as the music, traced under the row's name;
// false (traced) without a sound controller or for a cue the banks lack.
bool PlayBgmCue(const char* row, const char16_t* cue);
bool CrossFadeBgm(const xgs::debug::CommandArgs& args);
bool StopBgm(const xgs::debug::CommandArgs& args);
// "preset_se preset" in 2D; "preset_se preset x y z" at that point.
bool PresetSe(const xgs::debug::CommandArgs& args);
// "se cue [pitch]": the single-effect cue at the pitch (1 without one; 0 to
// 2, an octave down to an octave up).
bool Se(const xgs::debug::CommandArgs& args);
// "stop_se": every sound of the default category stops.
bool StopSe(const xgs::debug::CommandArgs& args);
// "voice cue": the single-voice line from the voice bank.
bool Voice(const xgs::debug::CommandArgs& args);

}  // namespace db
