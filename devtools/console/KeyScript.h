#pragma once
// Keys pressed as a person presses them, from a text file below "app:/bat/"
// (console row `key_script FILE`): a program test walks the menus with the
// keyboard alone, from the title through the lobby into a room and back.
// The keys go through the window's event queue, as typed keys do; the
// script waits for the screen it means to press on, not for a count of
// frames, so a slow machine presses the same keys on the same screens.
//
// One step a line ("#" starts a comment):
//   until SCREEN [FRAMES]  wait until the screen is open and has stood 20
//                          frames (its opening slide done); SCREEN is one of
//                          title, slotselect, modeselect, onlinemodeselect,
//                          lobby, createroom, room, result, mission (a
//                          mission runs, its loading screen gone), pause;
//                          FRAMES (default 3600) bounds the wait
//   rooms COUNT [FRAMES]   wait until the lobby's list shows COUNT rooms
//   members COUNT [FRAMES] wait until the joined room holds exactly COUNT members
//   press KEY [COUNT]      press and let go the key COUNT times (default 1):
//                          return, escape, up, down, left, right, space
//   press KEY until SCREEN [FRAMES]
//                          press it again and again until the screen opens
//                          (never once it is open), then as `until`
//   frames N               wait N frames
// Each step traces a line ("key_script : ..."); a wait that runs out traces
// it and ends the script. Bounds: at most kMaxKeySteps lines, counts and
// frames within kMaxKeyFrames; a line out of range refuses the whole
// script with a line naming it. Main thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "framework/debug/DebugSystem.h"

namespace db {

struct KeyStep {
    enum Kind : int32_t { kUntil, kRooms, kMembers, kPress, kFrames };
    Kind kind = kFrames;
    int32_t screen = -1;  // kUntil, kPress: the index of the screen waited for
    uint32_t key = 0;     // kPress: the virtual key
    int32_t count = 0;    // kRooms: rooms; kMembers: members; kPress: presses; kFrames: frames
    int32_t frames = 0;   // kUntil, kRooms, kMembers, kPress until: the bound of the wait
    std::string text;     // the line, for the trace
};

inline constexpr size_t kMaxKeySteps = 512;
inline constexpr int32_t kMaxKeyFrames = 36000;

// False with the reason (the line's number) when the text is no script.
bool ParseKeyScript(std::u16string_view text, std::vector<KeyStep>& steps, std::string& error);
bool KeyScriptCommand(const xgs::debug::CommandArgs& args);
// The module that plays the queued script, one step at a time each frame.
tpk::ut::SmartPtr<xgs::debug::System::Module> MakeKeyScriptModule();

}  // namespace db
