/*
 * Gives the saved records their default contents, moves an older options block to the present key
 * numbering, and turns a player's binding into a name or a text key. The large blocks zero
 * themselves whole, then let nested records set their own defaults and write the few fields that
 * do not start at zero; zeroing later would wipe those values.
 */
#include "flow/gamedata/GameDataRecords.h"

#include <cstring>
#include <string>

#include "base/text/Format.h"
#include "framework/input/KeyTable.h"
#include "framework/input/PlayerOptions.h"

namespace {

// One run of bindings, both ends included. The runs cover 0 to 73 without a gap, so bindings 74 to
// 255 belong to no group and get no default key.
struct BindingGroup {
    uint32_t bit;
    int32_t first;
    int32_t last;
};
// The reset groups of the bindings, one options screen each (0x004 is the
// view options, no bindings).
constexpr BindingGroup kGroups[] = {
    {0x001, 0, 18},  {0x002, 19, 28}, {0x008, 29, 39}, {0x010, 40, 44},  {0x020, 45, 51},
    {0x040, 52, 54}, {0x080, 55, 59}, {0x100, 60, 64}, {0x200, 65, 70}, {0x400, 71, 73},
};

const char16_t* const kFixedTextKeys[15] = {
    u"OptionPlayer_NoAssign", u"OptionPlayer_A",       u"OptionPlayer_B",      u"OptionPlayer_X",
    u"OptionPlayer_Y",        u"OptionPlayer_LTrigger", u"OptionPlayer_RTrigger", u"OptionPlayer_L",
    u"OptionPlayer_R",        u"OptionPlayer_LStick",  u"OptionPlayer_RStick", u"OptionPlayer_MouseL",
    u"OptionPlayer_MouseM",   u"OptionPlayer_MouseR",  u"OptionPlayer_MouseWheel"};

constexpr int32_t kChatDefaults[8][3] = {{0, 5, 0},  {0, 25, 1}, {0, 2, 0},  {0, 32, 6},
                                         {0, 18, 3}, {0, 23, 0}, {0, 20, 0}, {0, 29, 0}};

int32_t BindingCode(const PlayerOptions& options, int32_t index) {
    if (index < 0 || index >= PlayerOptions::kBindings) return -1;
    return options.bindings[index];
}

// Old key codes (version 0x10000) and their present numbers.
int32_t MigratedCode(int32_t code) {
    // Old and new ranges overlap, so a code may pass through here only once: 51 becomes 61, and a
    // second pass would make it 71. The version check in Migrate ensures this.
    if (code >= 51 && code <= 62) return code + 10;
    if (code >= 63 && code <= 66) return code + 20;
    if (code >= 67 && code <= 73) return code + 24;
    if (code >= 74 && code <= 79) return code + 25;
    if (code == 80) return 106;
    return code;
}

}  // namespace

void PlayerOptions::SetDefaults(uint32_t bits) {
    // Needs both bits, as it also drops bindings 74 to 255, which no group restores. It runs
    // before the loop, which then refills the groups asked for; the others stay at 0.
    if ((bits & (kPadGroup | kPadHeavyGroup)) == (kPadGroup | kPadHeavyGroup))
        std::memset(bindings, 0, sizeof(bindings));
    if (bits & kView) {
        uiSize = 0;
        viewReverseX = 0;
        viewReverseY = 0;
        vibration = 1;
        shake = 1;
        cameraEffect = 1;
        rotationSpeed = 0.5f;
        rotationSmoothing = 0.0f;
    }
    for (const BindingGroup& group : kGroups) {
        if ((bits & group.bit) == 0) continue;
        for (int32_t i = group.first; i <= group.last; ++i) bindings[i] = xgs::controller::GetDefaultKeyCode(i);
    }
}

void OptionsBlock::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    version = kVersion;
    for (PlayerOptions& player : players) player.SetDefaults(PlayerOptions::kAllGroups);
    for (int32_t i = 0; i < 8; ++i) std::memcpy(shortcuts[i].phrase, kChatDefaults[i], sizeof(shortcuts[i].phrase));
}

bool OptionsBlock::Migrate() {
    if (version == kOldVersion) {
        for (PlayerOptions& player : players)
            for (int32_t& code : player.bindings) code = MigratedCode(code);
        version = kVersion;
    }
    // A code no input has (a damaged or foreign file) would be shown and
    // swapped by the key screens as if it were a key: it binds nothing.
    for (PlayerOptions& player : players)
        for (int32_t& code : player.bindings)
            if (code < 0 || code >= PlayerOptions::kCodeCount) code = 0;
    return true;
}

// Each code has its own slot, so names of different codes can be held side by side. Longer names
// are cut to 31 units, leaving room for the zero.
const char16_t* GetKeyInputName(const PlayerOptions& options, int32_t index) {
    static char16_t s_names[PlayerOptions::kCodeCount][32];
    const int32_t code = BindingCode(options, index);
    if (code < 0 || code >= PlayerOptions::kCodeCount) return u"None";
    const std::u16string name = xgs::controller::GetBindingName(code);
    char16_t* slot = s_names[code];
    const size_t units = name.size() < 31 ? name.size() : 31;
    std::memcpy(slot, name.data(), units * sizeof(char16_t));
    slot[units] = 0;
    return slot;
}

// Codes below 15 return constant strings; only keyboard codes write the shared buffer, so one
// key's text must be copied before asking for another's. Code 15 is key 0, code 117 is key 102.
const char16_t* GetKeyTextKey(const PlayerOptions& options, int32_t index) {
    static char16_t s_key[32];
    const int32_t code = BindingCode(options, index);
    if (code < 0 || code >= PlayerOptions::kCodeCount) return kFixedTextKeys[0];
    if (code < 15) return kFixedTextKeys[code];
    const std::u16string key = tpk::FormatWideString(u"OptionPlayer_Key%ls", xgs::controller::GetKeyName(code - 15));
    const size_t units = key.size() < 31 ? key.size() : 31;
    std::memcpy(s_key, key.data(), units * sizeof(char16_t));
    s_key[units] = 0;
    return s_key;
}

void RoomSearchRecord::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    for (int32_t& filter : filters) filter = -1;
}

void RoomSettingsRecord::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    // In the order of RoomSettingsRecord::Value: both phrases -1, weapon and armour limits 1, no
    // private places and 3 public ones.
    const int32_t defaults[11] = {-1, -1, -1, -1, 1, 1, 0, 3, 0, 0, 0};
    std::memcpy(values, defaults, sizeof(values));
}

void ProgressBlock::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    lastDifficulty = 1;
    search.SetDefaults();
    room.SetDefaults();
    byte5868 = 1;
    limitsInForce = 1;
    versusRadar[0] = versusRadar[1] = 1;
}

void ColorRecord::SetDefaults() {
    for (auto& colour : colours) {
        colour[0] = colour[1] = colour[2] = 0.0f;
        colour[3] = 1.0f;
    }
    selected = 0;
}

void LoadoutSet::SetDefaults() {
    selectedSoldier = 0;
    for (auto& soldier : weapons)
        for (int32_t& weapon : soldier) weapon = -1;
    for (int32_t& value : durability) value = 0;
    for (auto& soldier : colours)
        for (ColorRecord& record : soldier) record.SetDefaults();
}

// The sets must follow the zeroing: a wiped weapon slot would read as weapon 0 instead of none.
// weaponFlags stays 0, so no weapon starts with kOwned or kNew.
void EquipmentBlock::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    for (LoadoutSet& set : loadouts) set.SetDefaults();
}

void OnlineStateBlock::SetDefaults() {
    std::memset(this, 0, sizeof(*this));
    search.SetDefaults();
    room.SetDefaults();
    for (LoadoutSet& set : members) set.SetDefaults();
    word16724 = 1;
    word16728 = -1;
}
