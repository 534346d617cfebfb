// The system settings record "SYSTEMWIN32.CFG" as a load hands it over: the
// input is the payload (a load of any other length than 80 bytes is
// refused), laid over the defaults with its version upgrade and the
// per-field fallbacks, then applied to start-up settings as the program's
// start does. Every field is read, upgraded or replaced, and what reaches
// start-up is within its ranges. The defaults and the records of older
// versions are the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flow/save/SystemSettings.h"
#include "fuzz/SeedFiles.h"

namespace {

void Seed(const char* name, const SystemSettings& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    fuzzseeds::WriteSeed(name, std::vector<uint8_t>(bytes, bytes + sizeof record));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SystemSettings record;
    record.SetDefaults("english");
    Seed("defaults.cfg", record);
    record.version = 1;
    Seed("version1.cfg", record);
    record.version = 2;
    record.textureLevel = 9;
    Seed("version2.cfg", record);
    record.version = SystemSettings::kVersion;
    record.textLanguage = 7;
    record.mouseSensitivity = 2.0f;
    record.width = -1;
    Seed("out_of_range.cfg", record);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SystemSettings record;
    record.SetDefaults("japanese");
    const std::vector<uint8_t> payload(data, data + size);
    const bool loaded = record.ApplyLoaded(0, payload);
    xgs::StartupSettings startup;
    startup.width = 1920;
    startup.height = 1080;
    record.ApplyToStartup(startup);
    if (startup.maxAnisotropy < 1 || startup.maxAnisotropy > 16) abort();
    if (loaded) {
        // Whatever a loaded record holds now is something the program can use.
        if (record.textLanguage < 0 || record.textLanguage > 2 || record.voiceLanguage < 0 ||
            record.voiceLanguage > 1 || record.textureLevel < 0 || record.textureLevel > 4 || record.width <= 0 ||
            record.height <= 0 || !(record.mouseSensitivity >= 0.0f && record.mouseSensitivity <= 1.0f))
            abort();
    }
    if (startup.width > 1920 || startup.height > 1080) abort();
    return 0;
}
