#pragma once
// Writes add-on configurations: the parameter file of an add-on's keys,
// plain (inside an add-on archive) or enciphered as a whole with the add-on
// pass phrases (loose add-on folders), and the folder name of a store id.
// Single-threaded; used by tests, fuzz seeds and the sample data.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct AddonConfigSpec {
    std::optional<int32_t> version;
    std::optional<int32_t> appId;
    std::optional<std::u16string> mapping;
    std::vector<std::u16string> unlockWeapons;  // "unlock_weapon" written when not empty
    std::optional<std::u16string> textTable;    // language 0 and any other
    std::optional<std::u16string> textTableEn;  // language 1
    std::optional<std::u16string> textTableCn;  // language 2
    std::optional<std::u16string> package;
};

std::vector<uint8_t> WriteAddonConfig(const AddonConfigSpec& spec, Endian endian = Endian::Little);
// AES in counter mode from the initial counter; the same call deciphers.
std::vector<uint8_t> EncipherAddonConfig(const std::vector<uint8_t>& bytes);
// The 32 upper-case hexadecimal digits of the MD5 digest of the id in decimal.
std::string AddonFolderName(int32_t storeId);

}  // namespace datakit
