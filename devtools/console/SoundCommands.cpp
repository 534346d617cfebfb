/*
 * Plays and stops music, sound effects and voices by name through the sound controller, which is
 * fetched on each call; without it a row fails. Most play rows hand the controller's answer to
 * Played, which traces it and makes it the row's result, while PresetSe succeeds even when no
 * voice was free. PlayBgmCue is the music path for "bgm" and for callers that bring their own cue
 * and row name. Music and voice names are converted for the banks; preset and single effect names
 * are passed as they are.
 */
#include "devtools/console/SoundCommands.h"

#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "base/text/TextConvert.h"
#include "devtools/console/ConsoleArgs.h"

using xgs::debug::CommandArgs;

namespace db {

namespace {

constexpr float kMaxPitch = 2.0f;

// The sound controller; null (traced for the row) without one.
audio::SoundController* Controller(const char* row) {
    audio::SoundController* sound = audio::SoundController::GetInstance();
    if (!sound) tpk::DebugPrint("%s: no sound controller\n", row);
    return sound;
}

// Does not check the index: callers must test Count() first. A null text becomes an empty one.
const char16_t* Text(const CommandArgs& args, size_t i) { return args[i].text ? args[i].text : u""; }

// The banks take code page 932 names.
std::string BankName(const CommandArgs& args, size_t i) { return tpk::ut::ch::Utf16ToShiftJis(Text(args, i)); }

// The row's result, with a trace of the name the bank did not play.
bool Played(const char* row, const char16_t* name, bool played) {
    if (played) tpk::DebugPrint(u"%hs: %ls playing\n", row, name);
    else tpk::DebugPrint(u"%hs: %ls did not play (no such cue in the bank)\n", row, name);
    return played;
}

}  // namespace

// The count is tested first, so Text is not reached without an argument.
bool Bgm(const CommandArgs& args) { return args.Count() >= 1 && PlayBgmCue("bgm", Text(args, 0)); }

bool PlayBgmCue(const char* row, const char16_t* cue) {
    audio::SoundController* sound = Controller(row);
    if (!sound) return false;
    // The converted name is a temporary that lives until this statement ends, long enough for the
    // call to PlayBgm.
    return Played(row, cue, sound->PlayBgm(tpk::ut::ch::Utf16ToShiftJis(cue).c_str()));
}

bool CrossFadeBgm(const CommandArgs& args) {
    if (args.Count() < 2) return false;
    audio::SoundController* sound = Controller("cross_fade_bgm");
    if (!sound) return false;
    return Played("cross_fade_bgm", Text(args, 0), sound->PlayBgmFade(BankName(args, 0).c_str(), args[1].i));
}

bool StopBgm(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    audio::SoundController* sound = Controller("stop_bgm");
    if (!sound) return false;
    if (sound->bgm) {
        // The stop goes through the handle, so it has to come before the release below gives the
        // handle up.
        sound->bgm->Stop(args[0].i);
        audio::ReleaseSoundPlaybackHandle(sound->bgm);
        tpk::DebugPrint("stop_bgm: the music stops over %d frames\n", args[0].i);
    } else {
        tpk::DebugPrint("stop_bgm: no music playing\n");
    }
    return true;
}

bool PresetSe(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    audio::SoundController* sound = Controller("preset_se");
    if (!sound) return false;
    // A preset is fire and forget: one that is there but finds no voice
    // free is no mistake of the line, a name the table lacks is.
    audio::SePreset preset;
    // Only asks whether the name is in the table; the preset filled in is not used afterwards, as
    // the play calls look it up by name.
    if (!sound->GetSePreset(&preset, Text(args, 0)))
        return RefuseRow(std::u16string(u"the preset table has no ") + Text(args, 0));
    bool played = false;
    // A position needs all three coordinates: with only one or two after the name, they are
    // ignored and the preset plays without a position.
    if (args.Count() >= 4) {
        const float at[4] = {args[1].f, args[2].f, args[3].f, 1.0f};
        played = sound->PlaySurroundPresetSe(at, Text(args, 0), nullptr);
    } else {
        played = sound->PlayPresetSe(Text(args, 0));
    }
    if (played) tpk::DebugPrint(u"preset_se: %ls playing\n", Text(args, 0));
    else tpk::DebugPrint(u"preset_se: %ls did not play (no voice free)\n", Text(args, 0));
    return true;
}

bool Se(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    const float pitch = args.Count() >= 2 ? args[1].f : 1.0f;
    // Both ends are allowed, so 0 and 2 pass and 2.5 is refused before the controller is looked
    // up.
    if (pitch < 0.0f || pitch > kMaxPitch)
        return RefuseRow(tpk::FormatWideString(u"pitch %g is outside 0 to %g", pitch, kMaxPitch));
    audio::SoundController* sound = Controller("se");
    if (!sound) return false;
    return Played("se", Text(args, 0), sound->PlaySingleSe(Text(args, 0), pitch));
}

bool StopSe(const CommandArgs&) {
    audio::SoundController* sound = Controller("stop_se");
    audio::System* system = audio::System::GetInstance();
    if (!sound) return false;
    if (!system) {
        tpk::DebugPrint("stop_se: no audio system\n");
        return false;
    }
    // Stops by category, so sounds in it that were not started from the console stop too.
    system->StopCategory(sound->defaultCategory);
    tpk::DebugPrint("stop_se: the default category's sounds stopped\n");
    return true;
}

bool Voice(const CommandArgs& args) {
    // Without a name the controller is not looked up, so the row fails with no trace about a
    // missing controller.
    audio::SoundController* sound = args.Count() >= 1 ? Controller("voice") : nullptr;
    if (!sound) return false;
    // The controller traces "PlaySingleVoice->NAME" itself.
    return Played("voice", Text(args, 0), sound->PlaySingleVoice(BankName(args, 0).c_str()));
}

}  // namespace db
