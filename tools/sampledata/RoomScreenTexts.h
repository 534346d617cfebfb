#pragma once
// The texts of the room settings screens (the create-room screen, its
// choosers and its messages): key and English text pairs the text tables
// take in. Pure; any thread.
#include <utility>
#include <vector>

namespace sampledata {

const std::vector<std::pair<const char16_t*, const char16_t*>>& RoomScreenTexts();

}  // namespace sampledata
