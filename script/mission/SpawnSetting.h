#pragma once
// The spawner setting record: the payload of message 0x20100 that the
// mission's generator natives and the developer console send to an object
// with a spawner (ant hills, nests, carriers, walker hatches), and that its
// ObjectGenerator copies. One layout for senders and receivers: the fields in
// the order the record is sent, then what the generator fills in itself.
#include <cstdint>
#include <string>

struct SpawnSetting {
    int32_t kind = 0;       // 0 respawn (slots; replaces the follow-up too), otherwise a batch
    int32_t waveDelay = 0;  // steps before each later wave of a respawn setting
    int32_t count = 0;      // objects per wave; for a respawn setting also the slots
    int32_t interval = 0;   // steps between two spawns
    float level = 1.0f;     // AI level of the spawned objects
    bool encounter = false;
    std::u16string objectFile;  // parameter file naming the class to spawn
    int32_t team = -1;          // team of the spawned objects; the mission's natives send 1
    int32_t generator = 0;      // which generator, for an owner that holds several
    // From the object file's "SummonEffect" ([0], [1]); 1 when absent.
    float summonScaleHorizontal = 1.0f;
    float summonScaleVertical = 1.0f;
};
