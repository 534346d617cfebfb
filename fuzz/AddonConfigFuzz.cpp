// An add-on configuration as read from a file: the first byte picks the
// loose (enciphered) or archive (plain) form, the rest is the file. The
// checks run, and a configuration that passes is taken by an add-on (no path
// converter, so no mounts) whose unlock list and package are read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "flow/store/AddonManager.h"
#include "fuzz/SeedFiles.h"
#include "tools/datakit/addon/AddonConfigWriter.h"

namespace {

// The first corpus: a full configuration in both forms and byte orders.
void WriteSeeds() {
    static bool written = false;
    if (written) return;
    written = true;
    datakit::AddonConfigSpec spec;
    spec.version = 0x0102;
    spec.appId = 1001;
    spec.mapping = u"dlc1001:";
    spec.unlockWeapons = {u"Weapon_A", u"Weapon_B"};
    spec.textTable = u"dlc1001:/Text.txt_tpo";
    spec.textTableEn = u"dlc1001:/Text_en.txt_tpo";
    spec.package = u"dlc1001:/Package.tpo";
    for (const datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        const std::vector<uint8_t> plain = datakit::WriteAddonConfig(spec, endian);
        std::vector<uint8_t> archive{0};
        archive.insert(archive.end(), plain.begin(), plain.end());
        const std::vector<uint8_t> enciphered = datakit::EncipherAddonConfig(plain);
        std::vector<uint8_t> loose{1};
        loose.insert(loose.end(), enciphered.begin(), enciphered.end());
        const std::string order = endian == datakit::Endian::Little ? "le" : "be";
        fuzzseeds::WriteSeed("addon_archive_" + order, archive);
        fuzzseeds::WriteSeed("addon_loose_" + order, loose);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteSeeds();
    if (size == 0) return 0;
    const bool loose = (data[0] & 1) != 0;
    ++data;
    --size;
    std::vector<uint32_t> words((size + 3) / 4);
    if (size != 0) std::memcpy(words.data(), data, size);
    if (loose) AddonManager::Decipher(&words, size);
    static const std::set<std::u16string> kInUse = {u"dlc1:"};
    std::u16string mapping;
    if (AddonManager::CheckConfiguration(words, size, u"1001", kInUse, &mapping)) return 0;
    AddonBase addon;
    addon.MappingAddon(std::move(words), size, u"./dlc/X", -1);
    size_t sink = mapping.size();
    for (const std::u16string& name : addon.GetUnlockWeapons()) sink += name.size();
    if (const char16_t* package = addon.GetPackage())
        while (*package) sink += *package++;
    return sink == 0x7FFFFFFF ? 1 : 0;
}
