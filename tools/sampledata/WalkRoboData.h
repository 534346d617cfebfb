#pragma once
// The sample walking robots under "object/": "WalkRobo.tpo" (class
// "VehicleWalkRobo"), a grey two-legged robot about 5 units tall built of
// boxes: hips ("koshi") on two legs with knees and feet ("toe_l", "toe_r"),
// a cockpit torso with a head, a twin-barrelled gun on a turret on its
// shoulders, a rocket pod on its back and four boosters (two on the back,
// two under the hips); its controller's 23 clips (asleep crouched, waking,
// standing, walking and running with swinging legs, stopping steps,
// turning, jumping, hovering with tucked legs, landing, falling dead) and
// their events (footfalls, take-off, the jump-cancel window, the rocket
// pod's sound); a pilot's seat in the cockpit and a gunner's seat on the
// shoulders. And "GroundRobo.tpo" (class "Vehicle502_GroundRobo"): a small
// sand-coloured walker with a weapon arm and two headlights, its "main"
// clips (standing, turning, walking four ways, jumping, dodging, falling
// apart) and its "weapon" layer. With the batch "bat/robots.bat" on the
// sample map. Our own shapes; pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// The text of "bat/robots.bat".
std::string RobotsBatch();

std::vector<datakit::CpkFileSpec> WalkRoboEntries();

}  // namespace sampledata
