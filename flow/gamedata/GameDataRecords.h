#pragma once
// The persistent records of the game data, each a fixed-size byte layout that
// the save jobs write and read whole (offsets are file formats: each is held
// by a static_assert). Plain data; the owner (GameDataMgr) says which thread
// touches them: the main thread.
#include <cstddef>
#include <cstdint>

// Sound volumes in [0, 1]: music, effects, voice ("SYSTEM.CFG").
struct VolumeRecord {
    float bgm = 0.5f;
    float se = 0.5f;
    float voice = 1.0f;
    void SetDefaults() { *this = VolumeRecord(); }
};
static_assert(sizeof(VolumeRecord) == 12);

// One local player's view options and key bindings. Binding codes: 0 none,
// 1 to 14 pad and mouse buttons, 15 + k keyboard key k; valid 0 to 117.
struct PlayerOptions {
    static constexpr int32_t kBindings = 256;
    static constexpr int32_t kCodeCount = 118;
    // Reset groups (one options screen each); kView is the view options.
    static constexpr uint32_t kPadGroup = 0x001;
    static constexpr uint32_t kPadHeavyGroup = 0x002;
    static constexpr uint32_t kView = 0x004;
    static constexpr uint32_t kAllGroups = 0x7FF;

    int32_t uiSize;
    int32_t viewReverseX;
    int32_t viewReverseY;
    uint8_t vibration;
    uint8_t shake;
    uint8_t cameraEffect;
    uint8_t unused15;
    float rotationSpeed;
    float rotationSmoothing;
    int32_t bindings[kBindings];
    uint8_t unused1048[64];

    // Sets the defaults of every group whose bit is present; with both pad
    // bits all 256 bindings are cleared first.
    void SetDefaults(uint32_t bits);
};
static_assert(sizeof(PlayerOptions) == 1112 && offsetof(PlayerOptions, bindings) == 24);

struct ChatShortcut {
    int32_t phrase[3];
    char16_t text[64];
};
static_assert(sizeof(ChatShortcut) == 140);

struct OptionsBlock {
    static constexpr uint32_t kVersion = 0x10001;
    static constexpr uint32_t kOldVersion = 0x10000;

    uint32_t version;
    PlayerOptions players[2];
    char16_t nickname[17];
    uint8_t unused2262[2];
    ChatShortcut shortcuts[8];
    uint8_t demoSkip;
    uint8_t displayIdTags;
    uint8_t reserved[64];
    uint8_t unused3450[2];

    void SetDefaults();
    // Renumbers the key codes of an older block (version 0x10000) once;
    // other versions stay as they are. Then every binding outside 0 to 117
    // becomes 0 (unassigned). Always true.
    bool Migrate();
};
static_assert(sizeof(OptionsBlock) == 3452);
static_assert(offsetof(OptionsBlock, players) == 4 && offsetof(OptionsBlock, nickname) == 2228);
static_assert(offsetof(OptionsBlock, shortcuts) == 2264 && offsetof(OptionsBlock, demoSkip) == 3384);
static_assert(offsetof(OptionsBlock, displayIdTags) == 3385);

// The input name of a binding code ("None", "A", ..., "Key%s" of the key),
// from a process-wide table of 118 slots that stays valid; "None" for a code
// outside 0 to 117.
const char16_t* GetKeyInputName(const PlayerOptions& options, int32_t index);
// The text key of a binding code ("OptionPlayer_Key%s" of the key) in one
// shared buffer that the next call overwrites; "OptionPlayer_NoAssign" for a
// code outside 0 to 117. Main thread.
const char16_t* GetKeyTextKey(const PlayerOptions& options, int32_t index);

// The online room search's filter.
struct RoomSearchRecord {
    char16_t text[21];
    uint8_t unused42[2];
    int32_t filters[11];
    int32_t last;
    void SetDefaults();
};
static_assert(sizeof(RoomSearchRecord) == 92);

// The settings of a created online room: its name (20 characters and a
// terminating zero), its free word (24 and a zero), then the words at 92 to
// 132: the two room phrases (category, index), the weapon and armour
// limits, the private and public place counts, and three words copied with
// the block.
struct RoomSettingsRecord {
    static constexpr size_t kNameLength = 20;
    static constexpr size_t kFreeWordLength = 24;
    enum Value : int32_t {
        kPhrase1Category = 0,
        kPhrase1Index = 1,
        kPhrase2Category = 2,
        kPhrase2Index = 3,
        kWeaponLimit = 4,
        kArmourLimit = 5,
        kPrivateSlots = 6,
        kPublicSlots = 7,
    };
    char16_t name[kNameLength + 1];
    char16_t freeWord[kFreeWordLength + 1];
    int32_t values[11];
    void SetDefaults();
};
static_assert(sizeof(RoomSettingsRecord) == 136);
static_assert(offsetof(RoomSettingsRecord, values) == 92);

// Mission clears, last choices and saved room settings.
struct ProgressBlock {
    static constexpr int32_t kSoldiers = 10;
    static constexpr int32_t kMissions = 512;

    int32_t lastMission;
    int32_t lastDifficulty;
    uint8_t clears[kSoldiers][kMissions];  // bit d: cleared at difficulty d
    RoomSearchRecord search;
    RoomSettingsRecord room;
    uint8_t shownBits[512];
    uint8_t byte5868;
    uint8_t armourRaises[2][kSoldiers];  // 0: collected armour raises the durability setting
    uint8_t limitsInForce;
    uint8_t unused5890[2];
    uint8_t versusRadar[2];
    uint8_t unused5894[2];
    int32_t versus[2];

    void SetDefaults();
};
static_assert(sizeof(ProgressBlock) == 5904);
static_assert(offsetof(ProgressBlock, search) == 5128 && offsetof(ProgressBlock, room) == 5220);
static_assert(offsetof(ProgressBlock, shownBits) == 5356 && offsetof(ProgressBlock, byte5868) == 5868);
static_assert(offsetof(ProgressBlock, armourRaises) == 5869 && offsetof(ProgressBlock, limitsInForce) == 5889);

// Twelve RGBA colours and the selected one.
struct ColorRecord {
    float colours[12][4];
    int32_t selected;
    void SetDefaults();
};
static_assert(sizeof(ColorRecord) == 49 * 4);

// One player's soldier choice, weapons per soldier entry and slot, the
// durability settings and the colours.
struct LoadoutSet {
    static constexpr int32_t kSlots = 4;
    int32_t selectedSoldier;
    int32_t weapons[10][kSlots];  // -1 none
    int32_t durability[10];
    ColorRecord colours[10][2];
    void SetDefaults();
};
static_assert(sizeof(LoadoutSet) == 1031 * 4);

struct EquipmentBlock {
    static constexpr int32_t kWeapons = 2048;
    static constexpr int32_t kOwned = 0x1;
    static constexpr int32_t kNew = 0x4;
    int32_t armourItems[10];
    LoadoutSet loadouts[2];
    int32_t weaponFlags[kWeapons];
    void SetDefaults();
};
static_assert(sizeof(EquipmentBlock) == 16480);
static_assert(offsetof(EquipmentBlock, loadouts) == 40 && offsetof(EquipmentBlock, weaponFlags) == 8288);

// The online room's state; in memory only.
struct OnlineStateBlock {
    RoomSearchRecord search;
    RoomSettingsRecord room;
    LoadoutSet members[4];
    int16_t word16724;
    uint8_t unused16726[2];
    int32_t word16728;
    uint8_t synchronised[36];
    void SetDefaults();
};
static_assert(sizeof(OnlineStateBlock) == 16768);
static_assert(offsetof(OnlineStateBlock, members) == 228 && offsetof(OnlineStateBlock, word16724) == 16724);
