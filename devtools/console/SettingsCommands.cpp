/*
 * Turns console words into changes of process-wide services, each fetched anew by the handler that
 * needs it; the settings live in those services, not here. A handler checks its words, makes the
 * change and traces the outcome. Most finish within the call, but the text language depends on the
 * loader thread, so ChangeLanguage drives that change in a bounded loop and may return with it
 * still pending. The voice language is written to two holders, the game data and the sound
 * controller. TestJobQueue only queues its jobs and does not wait for them to run.
 */
#include "devtools/console/SettingsCommands.h"

#include <string>
#include <string_view>

#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/SoundController.h"
#include "base/fs/FileSystem.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/Module_3dMessageDrawer.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/GenericJobQueue.h"
#include "framework/app/Framework.h"
#include "game/effects/EffectLevel.h"
#include "game/objects/GameObjectBase.h"
#include "game/vehicles/DummyVehicleRider.h"
#include "map/loading/MapLodScales.h"

using xgs::debug::CommandArgs;

namespace db {

namespace {

// Text languages by name, in language order (0 Japanese, 1 English, 2 Chinese).
constexpr const char16_t* kLanguageNames[] = {u"JP", u"EN", u"CN"};
// Must not exceed the number of entries in kLanguageNames, since LanguageName and LanguageOfName
// index the table up to it.
constexpr int32_t kTextLanguages = 3;
// Voices use the first two names of the same table, so "CN" is a text language but is refused as a
// voice.
constexpr int32_t kVoiceLanguages = 2;
constexpr const char16_t* kPreviewFolder = u"./Data";
constexpr int32_t kPreviewPriority = 255;
constexpr const char16_t* kGameArchives[] = {u"./Root.cpk", u"./DX11.cpk", u"./Chunk01.cpk"};
// The position in this table is the level that SetEffectLevel stores, so reordering the words
// changes their meaning.
constexpr const char16_t* kEffectLevels[] = {u"high", u"middle", u"low"};

// Gives an empty text for an absent or null argument, so callers can compare and join the result
// without a check of their own.
const char16_t* SettingWord(const CommandArgs& args, size_t i) {
    return args.Count() > i && args[i].text ? args[i].text : u"";
}

// The language a name picks among the first `count`; -1 for none.
int32_t LanguageOfName(std::u16string_view name, int32_t count) {
    // The match is exact: "EN" gives 1, "en" gives -1. With a count of 2 the search ends before
    // "CN".
    for (int32_t i = 0; i < count; ++i)
        if (name == kLanguageNames[i]) return i;
    return -1;
}

const char16_t* LanguageName(int32_t language) {
    return language >= 0 && language < kTextLanguages ? kLanguageNames[language] : u"?";
}

// An empty job of the test: it only carries its number.
class ConsoleTestJob : public JobBase {
public:
    explicit ConsoleTestJob(int32_t number) : m_number(number) {}
    int32_t Run(const int32_t*) override { return m_number; }

private:
    int32_t m_number;
};

}  // namespace

bool SetLodDistanceScale(const CommandArgs& args) {
    if (args.Count() < 2) return false;
    const float scale = args[1].f;
    if (std::u16string_view(SettingWord(args, 0)) == u"chara") {
        // The scale is compressed towards 1: 0.5 gives 0.5 + 0.5 x 0.2 = 0.6. It is not limited to
        // 0 to 1 here, so 2 gives 2 - 0.2 = 1.8.
        AnimationModel::SetLodDistanceScale(scale + (1.0f - scale) * kCharacterLodFloor);
        // Prints the factor read back after the set, not the scale typed; the map branch below
        // prints the typed scale.
        tpk::DebugPrint("set_lod_distance_scale: characters at %.3f\n", AnimationModel::GetLodDistanceScale());
    } else {
        map::GetMapLodScales().SetFromConsole(scale);
        tpk::DebugPrint("set_lod_distance_scale: the map's scales from %.3f\n", scale);
    }
    return true;
}

bool SetEffectLevel(const CommandArgs& args) {
    const std::u16string_view word(SettingWord(args, 0));
    for (int32_t level = 0; level < 3; ++level) {
        if (word == kEffectLevels[level]) {
            EffectLevelSetting() = level;
            tpk::DebugPrint(u"set_effect_level: %ls (%d)\n", kEffectLevels[level], level);
            return true;
        }
    }
    return RefuseRow(u"'" + std::u16string(word) + u"' is none of high, middle, low");
}

bool SetFps(const CommandArgs& args) {
    const int32_t rate = args.Empty() ? kDefaultFrameRate : args[0].i;
    // The default passes through the same check as a typed rate, so it has to stay within 1 to
    // kMaxFrameRate.
    if (!ArgumentInRange(rate, 1, kMaxFrameRate, u"rate")) return false;
    xgs::Framework* framework = xgs::Framework::GetInstance();
    if (!framework) {
        tpk::DebugPrint("set_fps: no framework\n");
        return false;
    }
    framework->SetFrameRate(rate);
    tpk::DebugPrint("set_fps: %d frames a second\n", rate);
    return true;
}

bool ChangeLanguage(const CommandArgs& args) {
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    if (!resources) {
        tpk::DebugPrint("change_language: no resource manager\n");
        return false;
    }
    const int32_t current = resources->GetTextLanguage();
    int32_t wanted = current;
    if (args.Empty()) {
        // From 1 the sum 2 is below 3 and is taken; from 2 the sum 3 is not, so it wraps to 0. A
        // negative current language also goes to 0.
        wanted = current >= 0 && current + 1 < kTextLanguages ? current + 1 : 0;
    } else if (const int32_t named = LanguageOfName(SettingWord(args, 0), kTextLanguages); named >= 0) {
        wanted = named;
    } else {
        return RefuseRow(std::u16string(SettingWord(args, 0)) + u" names no language (JP, EN, CN); it stays");
    }
    // A change still under way from an earlier call is not replaced: this call begins nothing and
    // the loop below works on finishing the earlier one.
    if (wanted != current && !resources->IsLanguageChanging()) resources->BeginLanguageChange(wanted);
    // The new table is read on the loader thread; the texts switch once it
    // is in (a table that cannot be read leaves the old ones).
    for (int32_t waits = 0; resources->IsLanguageChanging(); ++waits) {
        // Bounds the time the main thread can be held here: after 100 rounds the row gives up
        // waiting but still returns true.
        if (waits == kMaxLanguageWaits) {
            tpk::DebugPrint("change_language: the loader stays busy; the change finishes on a later call\n");
            break;
        }
        // The state is asked again after a failed finish because the change may have ended without
        // success; only one still pending needs the flush and another round.
        if (!resources->FinishLanguageChange() && resources->IsLanguageChanging()) resources->Flush();
    }
    // The language is read back, so after a failed load or a wait given up the trace names the one
    // in force, not the one asked for.
    tpk::DebugPrint(u"OnChangeLanguage Language:%ls\n", LanguageName(resources->GetTextLanguage()));
    return true;
}

bool ChangeVoiceLanguage(const CommandArgs& args) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    audio::SoundController* sound = audio::SoundController::GetInstance();
    // The game data's value wins over the sound controller's; with neither, the row starts from 0.
    const int32_t current = data ? data->GetVoiceLanguage() : sound ? sound->VoiceLanguage() : 0;
    int32_t wanted = current;
    if (args.Empty()) {
        // Any value but 0 toggles to 0, so a stored 2, which also means English, goes to Japanese.
        wanted = current == 0 ? 1 : 0;
    } else if (const int32_t named = LanguageOfName(SettingWord(args, 0), kVoiceLanguages); named >= 0) {
        wanted = named;
    } else {
        return RefuseRow(std::u16string(SettingWord(args, 0)) + u" names no voice language (JP, EN); it stays");
    }
    if (wanted != current) {
        // Each holder is tested by itself, so the change reaches whichever of the two exists.
        if (sound) sound->SetVoiceLanguage(wanted);
        if (data) data->SetVoiceLanguage(wanted);
    }
    // The voices take 2 as English too.
    tpk::DebugPrint(u"OnChangeVoiceLanguage Language:%ls\n", LanguageName(wanted == 0 ? 0 : 1));
    return true;
}

namespace {

// The drawer module; null (traced for the row) without one.
debug::Module_3dMessageDrawer* Drawer(const char* row) {
    debug::Module_3dMessageDrawer* drawer = debug::Find3dMessageDrawer();
    if (!drawer) tpk::DebugPrint("%s: no debug_3d_message_drawer module\n", row);
    return drawer;
}

bool SelectorInRange(int32_t selector) {
    // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is above the
    // maximum.
    if (static_cast<uint32_t>(selector) <= debug::Module_3dMessageDrawer::kMaxSelector) return true;
    return RefuseRow(tpk::FormatWideString(u"selector %d is outside 0 to %u", selector,
                                           debug::Module_3dMessageDrawer::kMaxSelector));
}

}  // namespace

bool Debug3dMessageMode(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    debug::Module_3dMessageDrawer* drawer = Drawer("debug3dmessage_mode");
    // The drawer is tested first, so without the module the mode is not checked and only the
    // missing module is traced.
    if (!drawer || !ArgumentInRange(args[0].i, 0, 1, u"mode")) return false;
    drawer->SetMode(static_cast<uint32_t>(args[0].i));
    tpk::DebugPrint("debug3dmessage_mode: %d\n", args[0].i);
    return true;
}

bool Debug3dMessageFilterInt(const CommandArgs& args) {
    if (args.Count() < 2) return false;
    debug::Module_3dMessageDrawer* drawer = Drawer("debug3dmessage_filter_int");
    if (!drawer || !SelectorInRange(args[1].i)) return false;
    // The fields are kind, number, text and selector; a number filter leaves the text empty, as a
    // text filter leaves the number 0.
    drawer->SetFilter({debug::Module_3dMessageDrawer::kFilterNumber, args[0].i, {}, static_cast<uint32_t>(args[1].i)});
    tpk::DebugPrint("debug3dmessage_filter_int: %d under selector %d\n", args[0].i, args[1].i);
    return true;
}

bool Debug3dMessageFilterStr(const CommandArgs& args) {
    if (args.Count() < 2) return false;
    debug::Module_3dMessageDrawer* drawer = Drawer("debug3dmessage_filter_str");
    if (!drawer || !SelectorInRange(args[1].i)) return false;
    drawer->SetFilter({debug::Module_3dMessageDrawer::kFilterText, 0, SettingWord(args, 0), static_cast<uint32_t>(args[1].i)});
    tpk::DebugPrint(u"debug3dmessage_filter_str: %ls under selector %d\n", SettingWord(args, 0), args[1].i);
    return true;
}

bool PreviewMode(const CommandArgs&) {
    // Bound before any archive is unbound, so a folder that cannot be bound leaves the archives as
    // they were.
    if (!tpk::fs::BindPath(kPreviewFolder, tpk::fs::kBindFolder, kPreviewPriority)) {
        tpk::DebugPrint(u"preview_mode: cannot bind %ls\n", kPreviewFolder);
        return false;
    }
    for (const char16_t* archive : kGameArchives) {
        if (!tpk::fs::UnbindPath(archive)) {
            tpk::DebugPrint(u"preview_mode: cannot unbind %ls\n", archive);
            return false;
        }
    }
    tpk::DebugPrint(u"preview_mode: data come from %ls\n", kPreviewFolder);
    return true;
}

bool TestJobQueue(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    const int32_t count = args[0].i;
    if (count > kMaxTestJobs)
        return RefuseRow(tpk::FormatWideString(u"count %d is above %d", count, kMaxTestJobs));
    // Zero and negative counts succeed even without a job queue, which is looked up only after
    // this.
    if (count < 1) {
        tpk::DebugPrint("test_job_queue: nothing queued\n");
        return true;
    }
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    if (!queue) {
        tpk::DebugPrint("test_job_queue: no job queue\n");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The handle carries the job's smart pointer into the queue; no pointer is kept here, so
        // the job's lifetime rests with the handles.
        queue->AddJob(JobHandle(tpk::ut::SmartPtr<ConsoleTestJob>(new ConsoleTestJob(i))), kTestJobMask, nullptr);
        tpk::DebugPrint("test_job_queue: job %d queued\n", i);
    }
    return true;
}

bool TestDummyRider(const CommandArgs&) {
    GameObjectBase* rider = DummyVehicleRider::Create();
    if (!rider) {
        tpk::DebugPrint("test_dummy_rider: no rider made\n");
        return false;
    }
    // The rider is neither kept nor removed by this row; it stays in the game's hands after the
    // call.
    rider->SetTeam(2, false);
    rider->SetAiLevel(1.0f);
    tpk::DebugPrint("test_dummy_rider: a rider in team 2 under the AI\n");
    return true;
}

}  // namespace db
