#pragma once
// The sample data's fortress robot: "object/Fortress.tpo" (class
// "Vehicle501_FortressRobo"), a grey box-built giant on two legs with a
// boxy hull, two arms with fists, a cannon and a machine gun on the hull's
// top, two boosters on its back and four anchors on its shoulders; its
// "main" (legs and hips), "upper" (arms) and "reaction" (hull flinches)
// layers; a punch on the left shoulder button, a
// sweep after it on the right, and a stomp on the two triggers in turn. And
// "bat/fortress.bat": the Vuduvi beside one fortress robot, a second one
// under its AI as a friend, and ants ahead. Our own shapes; pure functions;
// any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The sound its "up" and "stomp" clips start (channel 0 for "up", none for
// "stomp"); the robot fades it when the motion ends.
inline constexpr const char16_t* kFortressServoSound = u"vod駆動";

// How far (radians) the hull turns against its planted legs before they
// step round on the spot ("v_stand_turn_reset_l" is its negative).
inline constexpr float kFortressStandTurnReset = 0.15f;

// The text of "bat/fortress.bat".
std::string FortressBatch();

std::vector<datakit::CpkFileSpec> FortressEntries();

}  // namespace sampledata
