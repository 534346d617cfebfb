#pragma once
// The texts of the class, vehicle and pad key-configuration screens: their
// row labels, the vehicle menu's buttons and the Dorozo pad screen's
// legends. Pure function; any thread.
#include <utility>
#include <vector>

namespace sampledata {

const std::vector<std::pair<const char16_t*, const char16_t*>>& KeyConfigTexts();

}  // namespace sampledata
