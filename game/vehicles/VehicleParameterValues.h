#pragma once
// Numbers of the vehicles' parameter files as the vehicle classes read
// them: an int or a float alike, anything else (a missing value, text, an
// array, a number that is not finite or beyond int range) their fallback.
// Parameter files are outside input. Pure functions; any thread.
#include <cmath>
#include <cstdint>

#include "base/data/Tpo.h"

namespace vehicle_params {

inline float Number(const tpk::TpoValue* value, float fallback) {
    if (!value) return fallback;
    float number = fallback;
    if (value->Is(tpk::TpoValueType::Int)) number = static_cast<float>(value->GetInt());
    else if (value->Is(tpk::TpoValueType::Float)) number = value->GetFloat();
    return std::isfinite(number) ? number : fallback;
}

inline int32_t Integer(const tpk::TpoValue* value, int32_t fallback) {
    if (!value) return fallback;
    if (value->Is(tpk::TpoValueType::Int)) return value->GetInt();
    if (value->Is(tpk::TpoValueType::Float)) {
        const float f = value->GetFloat();
        return f > -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : fallback;
    }
    return fallback;
}

}  // namespace vehicle_params
