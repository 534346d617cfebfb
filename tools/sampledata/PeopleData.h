#pragma once
// The sample civilian: its parameter file "object/People01.tpo" (class
// "People" on the sample figure, a colour table that paints the figure's
// "color" constant in one of a few clothing colours, two run animations,
// the stand, run and panic reactions, and the soldiers' talk document under
// a talk set of its own), its controller "object/People.cas" (the figure
// clips under "base", the run tracks that pick the run clip, and the
// reaction clips: ducking, a startled jump back, a run with the arms thrown
// up) and the batch "bat/people.bat". Pure functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

inline constexpr const char16_t* kPeopleFile = u"app:/object/People01.tpo";
inline constexpr const char16_t* kPeopleController = u"app:/object/People.cas";
inline constexpr int32_t kPeopleTalkSet = 2;
// The colour options of the civilians' one colour entry (r, g, b).
inline constexpr float kPeopleColours[][3] = {
    {0.80f, 0.22f, 0.20f}, {0.20f, 0.40f, 0.80f}, {0.90f, 0.78f, 0.30f}, {0.30f, 0.65f, 0.40f}, {0.62f, 0.35f, 0.70f}};

// The batch "people.bat": the open grid, the player and a few civilians
// around him, and a giant ant coming at them.
std::string PeopleBatch();
std::vector<uint8_t> PeopleParameters();
std::vector<uint8_t> PeopleController();
std::vector<datakit::CpkFileSpec> PeopleEntries();

}  // namespace sampledata
