#pragma once
// The sound kit's default file side: the bank library's paths taken as loose
// files of the host (their bytes as the host's file names, any ASCII case),
// read with positioned reads. Used when the engine installs no file access
// of its own. Stateless: any thread.
#include "formats/WaveBank.h"

namespace pal::soundkit {

class LooseSoundFiles final : public audio::SoundFileAccess {
public:
    int64_t FileSize(const char* path) override;
    int64_t ReadFile(const char* path, uint64_t offset, void* buffer, size_t size) override;
};

}  // namespace pal::soundkit
