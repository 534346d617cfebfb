#pragma once
// The console rows over process-wide settings and test services: the
// level-of-detail distances, the effect level, the frame rate, the text and
// voice languages, the 3-D message drawer's switch and filter, reading data
// from the loose folder, empty jobs on the job queue and a dummy vehicle
// rider. Handlers of namespace db; they check their number words
// (devtools/console/ConsoleArgs.h), trace what they did and fail without a
// change when what they act on is missing. Main thread.
#include <cstdint>

#include "framework/debug/DebugSystem.h"

class GameObjectBase;

namespace db {

// The floors of set_lod_distance_scale: a factor set from scale s is
// s + (1 - s) x floor, so 1 gives 1 and 0 the floor.
inline constexpr float kCharacterLodFloor = 0.2f;
// set_fps without a rate, and the rates it takes.
inline constexpr int32_t kDefaultFrameRate = 60;
inline constexpr int32_t kMaxFrameRate = 1000;
// test_job_queue queues at most this many jobs, on workers 0 to 3.
inline constexpr int32_t kMaxTestJobs = 1024;
inline constexpr uint16_t kTestJobMask = 0x000F;
// How often change_language waits for the loader before it leaves the
// change to finish on a later call.
inline constexpr int32_t kMaxLanguageWaits = 100;

// "set_lod_distance_scale kind s": kind "chara" sets the characters' factor
// (s + (1 - s) x 0.2), any other kind the map's six scales.
bool SetLodDistanceScale(const xgs::debug::CommandArgs& args);
// "set_effect_level high|middle|low": 0, 1 or 2 (case-sensitive); false for
// any other word.
bool SetEffectLevel(const xgs::debug::CommandArgs& args);
// "set_fps [rate]": the frame rate (60 without a rate); a rate outside 1
// to 1000 is refused and the rate stays.
bool SetFps(const xgs::debug::CommandArgs& args);
// "change_language [JP|EN|CN]": the text language (without a name the next
// one, 0 -> 1 -> 2 -> 0; another name keeps it). A change loads the new
// table and waits for the loader; a table that does not load keeps the old
// language and texts. Traces "OnChangeLanguage Language:NAME".
bool ChangeLanguage(const xgs::debug::CommandArgs& args);
// "change_voice_language [JP|EN]": the voice language (without a name
// toggled between 0 and 1; another name keeps it); a change reloads the
// voice bank. Traces "OnChangeVoiceLanguage Language:NAME".
bool ChangeVoiceLanguage(const xgs::debug::CommandArgs& args);
// "debug3dmessage_mode mode" (0 or 1), "debug3dmessage_filter_int value
// selector", "debug3dmessage_filter_str text selector" (selector 0 to 2):
// set the "debug_3d_message_drawer" module; false without that module.
bool Debug3dMessageMode(const xgs::debug::CommandArgs& args);
bool Debug3dMessageFilterInt(const xgs::debug::CommandArgs& args);
bool Debug3dMessageFilterStr(const xgs::debug::CommandArgs& args);
// "preview_mode": the loose folder "./Data" bound, then the three game
// archives unbound; stops at the first step that fails (keeping the ones
// done) and fails.
bool PreviewMode(const xgs::debug::CommandArgs& args);
// "test_job_queue count": count empty jobs numbered 0 to count - 1 on
// workers 0 to 3 (nothing below 1; at most kMaxTestJobs).
bool TestJobQueue(const xgs::debug::CommandArgs& args);
// "test_dummy_rider": a dummy vehicle rider in team 2 (not registered with
// the team lists) under the AI at level 1.
bool TestDummyRider(const xgs::debug::CommandArgs& args);

}  // namespace db
