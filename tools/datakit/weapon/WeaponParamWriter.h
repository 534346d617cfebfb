#pragma once
// Writer of weapon parameter files: every key a weapon reads, present with a
// plain default (a ten-round weapon firing one bullet of the class
// "RecordingBullet" every 10 steps and reloading in 60), which a caller sets
// or removes before writing. Used by the weapon tests, the fuzz seeds and
// the benchmark. Single-threaded; never linked by the program.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

class WeaponParamWriter {
public:
    WeaponParamWriter();
    // Replaces a key's value, or appends the key.
    WeaponParamWriter& Set(const std::u16string& key, TpoNode value);
    WeaponParamWriter& Remove(const std::u16string& key);
    // The document with "xgs_scene_object_class" naming the weapon class.
    std::vector<uint8_t> Write(const std::u16string& className, Endian endian = Endian::Little) const;

private:
    std::vector<std::pair<std::u16string, TpoNode>> m_values;
};

}  // namespace datakit
