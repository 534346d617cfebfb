#pragma once
// The sample sound data: the global settings file, the music, effect and
// voice banks with their wave banks and the voices' wave-name lists (loose
// files below "sound/pc", where the program's sound folder lies), and the
// effect presets ("Sound/SEPRESET.TPO", in the main archive). Every wave is
// synthesised here from tones and seeded noise and encoded with the data
// kit. Pure functions; the same bytes every time.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

struct SampleFile;

// The loose sound files, by path below the data folder.
std::vector<SampleFile> SoundFiles();
// The preset table, for the main archive.
std::vector<datakit::CpkFileSpec> SoundArchiveEntries();

// Cue names of the sample banks, for tests and tools.
constexpr const char* kTitleMusicCue = "BGM_Sinkou_title";
// The music of the console's ending tests.
constexpr const char* kEndingMusicCue = "BGM_Q7S08_EndingTelop";
constexpr const char* kStaffRollMusicCue = "BGM_Q7S06_StaffRoll";
constexpr const char* kOnlineEndingJingleCue = "Jingle_OnlineClearedFinal";
constexpr const char* kDecideCue = "SE_Decide";
constexpr const char* kShellCaseCue = "SE_ShellCase";
constexpr const char* kRadioCue = "V_Radio_Check";
constexpr const char* kVoiceLine = "V_Mission_Start";

}  // namespace sampledata
