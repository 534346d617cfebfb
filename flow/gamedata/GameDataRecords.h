#pragma once
// The persistent records of the game data, each a fixed-size byte layout that
// the save jobs write and read whole. Plain data; the owner (GameDataMgr)
// says which thread touches them.
#include <cstdint>

// Sound volumes in [0, 1]: music, effects, voice.
struct VolumeRecord {
    float bgm = 0.5f;
    float se = 0.5f;
    float voice = 1.0f;
    void SetDefaults() { *this = VolumeRecord(); }
};
static_assert(sizeof(VolumeRecord) == 12);

struct OptionsBlock {
    uint8_t bytes[3452] = {};
    void SetDefaults() { *this = OptionsBlock(); }
};
struct ProgressBlock {
    uint8_t bytes[5904] = {};
    void SetDefaults() { *this = ProgressBlock(); }
};
struct EquipmentBlock {
    uint8_t bytes[16480] = {};
    void SetDefaults() { *this = EquipmentBlock(); }
};
struct OnlineStateBlock {
    uint8_t bytes[16768] = {};
    void SetDefaults() { *this = OnlineStateBlock(); }
};
static_assert(sizeof(OptionsBlock) == 3452 && sizeof(ProgressBlock) == 5904);
static_assert(sizeof(EquipmentBlock) == 16480 && sizeof(OnlineStateBlock) == 16768);
