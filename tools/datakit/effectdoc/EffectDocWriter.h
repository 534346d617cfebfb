#pragma once
// Writer of effect documents: parameter files whose top-level names are
// techniques, each an array of passes, each pass an array of five stage
// entries (vertex, hull, domain, geometry, pixel) holding a shader blob as a
// data block or the int 0 for "no shader"; plus, when given, the
// instancing-info array of five-value records. Single-threaded value types;
// used by tests and the data tools, never by the program.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct EffectPassSpec {
    // One per stage 0..4; an empty entry is written as the int 0.
    std::vector<uint8_t> stages[5];
};

struct EffectTechniqueSpec {
    std::u16string name;
    std::vector<EffectPassSpec> passes;
};

struct InstancingInfoSpec {
    std::u16string type = u"float";  // "float" or "int"; anything else is kept as written
    int32_t first = 1;
    int32_t second = 4;
    std::u16string name;
    std::u16string secondName;
};

struct EffectDocSpec {
    std::vector<EffectTechniqueSpec> techniques;
    std::vector<InstancingInfoSpec> instancing;  // written only when not empty
};

std::vector<uint8_t> WriteEffectDoc(const EffectDocSpec& spec, Endian endian);

}  // namespace datakit
