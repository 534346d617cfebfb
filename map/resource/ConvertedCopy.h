#pragma once
// The last step of turning a file stored in the other byte order: tables may
// overlap one another (and the header), so a file that checked well in its
// stored order can come out of the conversion broken. The conversion runs
// on a copy, the copy is checked again in native order (and must begin with
// the native magic), and only a copy that passes replaces the data. Any
// thread, on data the caller owns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/data/ByteOrder.h"

namespace map {

// `convert(bytes)` reverses the copy in place; `check(bytes)` answers null or
// the broken rule. Returns null when the data was replaced, else the rule
// the converted copy broke (the data is left as it was).
template <typename Convert, typename Check>
const char16_t* ReplaceWithConvertedCopy(uint8_t* data, size_t size, uint32_t magic, Convert convert, Check check) {
    std::vector<uint8_t> converted(data, data + size);
    convert(converted.data());
    const char16_t* broken = check(static_cast<const uint8_t*>(converted.data()));
    if (!broken && tpk::LoadUnaligned<uint32_t>(converted.data()) != magic) broken = u"header overwritten";
    if (!broken) std::memcpy(data, converted.data(), size);
    return broken;
}

}  // namespace map
