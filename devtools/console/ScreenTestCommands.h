#pragma once
// The console's rows that play the front end's movie and ending screens and
// open the save dialogs of the save and load screens, for a look at each
// without the game flow. Handlers of namespace db; they wait for no answer
// of the screens they open. Main thread.
#include <cstdint>

#include "framework/debug/DebugSystem.h"

namespace db {

// "movie_test" [path]: the logo movie screen playing the path
// ("app:/Menu/K9LOGO.mp4" without one), made through the scripts' screen
// service (traced when there is none to make it); always true.
bool MovieTest(const xgs::debug::CommandArgs& args);
// "ending_test" [language]: the music "BGM_Q7S08_EndingTelop" as "bgm"
// plays it, then the ending scene "app:/Menu/Ending01_en.tpo" for the one
// argument 1, else "app:/Menu/Ending01.tpo", closing on a button press and
// when its animation ends. "staffroll_test" [region]: "BGM_Q7S06_StaffRoll",
// then "app:/Menu/EndCredit_EU.tpo" for 1, "EndCredit_US.tpo" for 2 and
// "EndCredit.tpo" otherwise. "online_ending_test": "Jingle_OnlineClearedFinal",
// then "app:/Menu/OnlineEnding.tpo". Music that does not play is traced;
// true (traced without a UI system, which opens no scene).
bool EndingTest(const xgs::debug::CommandArgs& args);
bool StaffrollTest(const xgs::debug::CommandArgs& args);
bool OnlineEndingTest(const xgs::debug::CommandArgs& args);
// The save dialog of "save_test 11" (name "test", number 5, kind 1, the
// save screen's) and "save_test 12" (name "SYSTEM", number 0, kind 2, the
// load screen's); its answer is not waited for. False for another number;
// true otherwise (traced without a UI system).
bool OpenSaveDialogTest(int32_t number);

}  // namespace db
