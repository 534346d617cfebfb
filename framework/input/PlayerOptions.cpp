/*
 * Answers what the players have chosen, from a registered source or from built-in defaults, and
 * turns binding codes into channel names. A slot leads to a code through the current source, and
 * GetBindingName leads from the code to a name. Slots beyond the default table end as code 0,
 * which is named None rather than left empty.
 */
#include "framework/input/PlayerOptions.h"

#include <string>

#include "framework/input/KeyTable.h"

namespace xgs::controller {

namespace {

// Slots 0..73: pad groups, then keyboard base actions, weapons and vehicles.
constexpr int32_t kDefaultCodes[] = {
    6,  7,  5,  8,  3,  2,  10, 9,  3,  4,  8,  1,  2,  7,  5,  6,  2,  2,  9,   // pad
    6,  5,  8,  7,  1,  4,  3,  2,  10, 9,                                      // pad, heavy class
    37, 33, 15, 18, 19, 31, 85, 34, 42, 43, 44,                                 // keyboard base
    11, 13, 96, 14, 32,                                                         // weapons
    11, 13, 96, 83, 12, 14, 32,                                                 // heavy class
    11, 13, 96,                                                                 // driven vehicles
    11, 13, 83, 96, 12,                                                         // walker
    12, 83, 11, 13, 96,                                                         // crawler
    83, 96, 11, 13, 30, 12,                                                     // colossus
    13, 11, 96,                                                                 // helicopters
};
// Slots are positions in this list, so a code dropped from one group would shift all later groups.
// The count catches that, but not two codes that changed places.
static_assert(sizeof(kDefaultCodes) / sizeof(kDefaultCodes[0]) == 74);

class DefaultOptions : public PlayerOptionsSource {
public:
    uint8_t GetVibration(int32_t) override { return 1; }
    int32_t GetKeyCode(int32_t, int32_t slot) override { return GetDefaultKeyCode(slot); }
};

DefaultOptions g_defaults;
// Borrowed, not owned: whoever registers a source has to keep it alive until another source or
// null replaces it.
PlayerOptionsSource* g_source = nullptr;

const char16_t* const kFixedNames[15] = {u"None",         u"A",         u"B",         u"X",     u"Y",
                                         u"LeftTrigger",  u"RightTrigger", u"LB",     u"RB",    u"LeftThumb",
                                         u"RightThumb",   u"MouseL",    u"MouseM",    u"MouseR", u"MouseWheel"};

}  // namespace

PlayerOptionsSource& GetPlayerOptions() { return g_source ? *g_source : g_defaults; }
void SetPlayerOptions(PlayerOptionsSource* source) { g_source = source; }

int32_t GetDefaultKeyCode(int32_t slot) {
    constexpr int32_t n = static_cast<int32_t>(sizeof(kDefaultCodes) / sizeof(kDefaultCodes[0]));
    return slot >= 0 && slot < n ? kDefaultCodes[slot] : 0;
}

const char16_t* GetBindingName(int32_t code) {
    // Built on the first call and kept, because callers receive pointers into these strings. By
    // default slot 29 holds code 37, which is key index 22 and gives KeyW.
    static const std::u16string* keyNames = [] {
        static std::u16string names[kKeyCount];
        for (int32_t k = 0; k < kKeyCount; ++k) names[k] = std::u16string(u"Key") + GetKeyName(k);
        return names;
    }();
    if (code >= 0 && code < 15) return kFixedNames[code];
    if (code >= 15 && code < 15 + kKeyCount) return keyNames[code - 15].c_str();
    return u"";
}

}  // namespace xgs::controller
