#pragma once
// The texts of the chat screens (the chat menu, its member list and
// questions, the chat wheel's directions and its customisation): key and
// English text pairs the text tables take in. Pure; any thread.
#include <utility>
#include <vector>

namespace sampledata {

const std::vector<std::pair<const char16_t*, const char16_t*>>& ChatScreenTexts();

}  // namespace sampledata
