#pragma once
// The sample weapons' names as the menus and the HUD show them, in the two
// languages the sample speaks (English, Japanese), and the weapon panel's
// icon of each weapon's kind, by weapon table key ("Weapon_LaserShoot01").
// The weapon text file takes its names from here, and each weapon's
// parameter file its "name" and "WeaponIcon". Constant data; any thread.
#include <string>
#include <string_view>

namespace datakit {
class WeaponParamWriter;
}

namespace sampledata {

struct SampleWeaponName {
    const char16_t* key;
    const char16_t* english;
    const char16_t* japanese;
    const char16_t* icon;
};

// The entry of a table key; null for a key the sample does not name.
const SampleWeaponName* FindSampleWeaponName(std::u16string_view key);
// The name in a language of the text tables (0 Japanese, 1 English, 2 the
// third, which the sample writes in English); a key without an entry gives
// itself without its "Weapon_" prefix.
std::u16string SampleWeaponDisplayName(std::u16string_view key, int32_t language);
// A weapon file's "name" (one per language) and "WeaponIcon" for its key.
void NameWeapon(datakit::WeaponParamWriter& writer, std::u16string_view key);

}  // namespace sampledata
