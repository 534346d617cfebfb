#pragma once
// A leaf parameter block for tests: b leaves, shape vector t, leaf table
// index `leaf`, spreads u and w, offset a and the four leaf sizes, at the
// offsets the tree models and the leaf shader read.
#include <cstring>

#include "map/rendering/TreeRenderers.h"

namespace leaftest {

inline map::LeafParams Block(int32_t b, int32_t t = 0, int32_t leaf = 0, float u = 1.0f, float w = 1.0f,
                             float a = 0.0f, const float (&sizes)[4] = {1.0f, 1.0f, 1.0f, 1.0f}) {
    map::LeafParams p{};
    for (int i = 0; i < 4; ++i) std::memcpy(p.bytes + 16 * i, &sizes[i], 4);
    std::memcpy(p.bytes + map::TreeRecord::kShapeVector, &t, 4);
    std::memcpy(p.bytes + map::TreeRecord::kLeafCount, &b, 4);
    std::memcpy(p.bytes + map::TreeRecord::kLeafTable, &leaf, 4);
    std::memcpy(p.bytes + map::TreeRecord::kSpreadU, &u, 4);
    std::memcpy(p.bytes + map::TreeRecord::kSpreadW, &w, 4);
    std::memcpy(p.bytes + map::TreeRecord::kOffsetA, &a, 4);
    return p;
}

}  // namespace leaftest
