/*
 * Opens front end screens straight from console rows and returns without waiting for them. The
 * three ending rows differ only in cue and scene file; they share PlayEndingScene, which starts
 * the music before it asks the UI system for the scene. The movie row goes through the screen
 * service instead, and the save dialog row fills its parameters from one of two fixed sets.
 * Nothing is kept here between calls.
 */
#include "devtools/console/ScreenTestCommands.h"

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/SoundCommands.h"
#include "framework/ui/ScreenService.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/framework/scenes/UiBG.h"

namespace db {

bool MovieTest(const xgs::debug::CommandArgs& args) {
    // An argument with a null text counts as no path, so path is never null below.
    const char16_t* path = args.Count() > 0 && args[0].text ? args[0].text : u"app:/Menu/K9LOGO.mp4";
    // A screen for a movie that is not there would show black until closed.
    if (!tpk::fs::FileExists(tpk::fs::PathKey(path).Text())) return RefuseRow(std::u16string(u"there is no ") + path);
    const bool made = static_cast<bool>(xgs::ui::GetScreenService().CreateLogoMovie(path));
    tpk::DebugPrint(u"movie_test : %ls %ls\n", path, made ? u"playing" : u"has no movie screen");
    return true;
}

namespace {

// The music as "bgm" plays it, then the ending scene of the file, closing
// on a button press and at its end.
bool PlayEndingScene(const char* row, const char16_t* cue, const char16_t* sceneFile) {
    // The result is not looked at: when the cue does not play, the scene still opens, in silence.
    PlayBgmCue(row, cue);
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("%s : no UI system\n", row);
        return true;
    }
    UiBG_Ending::InitParam param;
    param.sceneFile = sceneFile;
    param.closeOnInput = 1;
    param.closeAtEnd = 1;
    system->Create<UiBG_Ending>(param);
    return true;
}

}  // namespace

bool EndingTest(const xgs::debug::CommandArgs& args) {
    // Only a lone 1 picks English; a second argument after it gives the plain file again.
    const bool english = args.Count() == 1 && args[0].i == 1;
    return PlayEndingScene("ending_test", u"BGM_Q7S08_EndingTelop",
                           english ? u"app:/Menu/Ending01_en.tpo" : u"app:/Menu/Ending01.tpo");
}

bool StaffrollTest(const xgs::debug::CommandArgs& args) {
    // The region counts only as the sole argument: "staffroll_test 1 2" has two, so region is 0
    // and EndCredit.tpo opens.
    const int32_t region = args.Count() == 1 ? args[0].i : 0;
    const char16_t* file = region == 1   ? u"app:/Menu/EndCredit_EU.tpo"
                           : region == 2 ? u"app:/Menu/EndCredit_US.tpo"
                                         : u"app:/Menu/EndCredit.tpo";
    return PlayEndingScene("staffroll_test", u"BGM_Q7S06_StaffRoll", file);
}

bool OnlineEndingTest(const xgs::debug::CommandArgs&) {
    return PlayEndingScene("online_ending_test", u"Jingle_OnlineClearedFinal", u"app:/Menu/OnlineEnding.tpo");
}

bool OpenSaveDialogTest(int32_t number) {
    if (number != 11 && number != 12) return false;
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) {
        tpk::DebugPrint("save_test %d : no UI system\n", number);
        return true;
    }
    // Only 11 and 12 get this far, so false here means 12.
    const bool save = number == 11;
    UiCommonDialog_SaveDialog::InitParam param;
    param.message = save ? "test" : "SYSTEM";
    param.platformValue = save ? 5 : 0;
    param.platformMode = save ? 1 : 2;
    system->Create<UiCommonDialog_SaveDialog>(param);
    return true;
}

}  // namespace db
