#pragma once
// The sound library's file side over the game's file system: the paths the
// library is given (code page 932, already converted to real paths) are
// opened through tpk::fs::IoBase, so loose sound folders and bound archives
// both serve. Each read opens, seeks, reads and closes; reads beyond the end
// deliver what there is. Any thread; no state of its own.
#include "formats/WaveBank.h"

namespace audio {

class GameSoundFiles final : public SoundFileAccess {
public:
    int64_t FileSize(const char* path) override;
    int64_t ReadFile(const char* path, uint64_t offset, void* buffer, size_t size) override;

    // The one instance the program hands to the sound library.
    static GameSoundFiles& Instance();
};

}  // namespace audio
