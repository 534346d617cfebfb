/*
 * Turns one positional child of a parameter node into a number, text or vector. The readers that
 * take a position fetch it through Child, which prints the trace line and yields null, and the
 * static converters turn null into a default. A constructor can therefore read a short or absent
 * node without checks of its own.
 */
#include "game/bullets/CustomParameter.h"

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"

int32_t CustomParameter::Count() const { return m_node ? m_node->GetArrayCount() : 0; }

const tpk::TpoValue* CustomParameter::Child(int32_t position) const {
    const tpk::TpoValue* child = m_node ? m_node->GetElement(position) : nullptr;
    if (!child) tpk::DebugPrint("%s :: custom parameter %d missing\n", m_class ? m_class : "?", position);
    return child;
}

const tpk::TpoValue* CustomParameter::Node(int32_t position) const { return Child(position); }

int32_t CustomParameter::IntOf(const tpk::TpoValue* value) {
    if (!value) return 0;
    // The cast drops the fraction toward zero, so 2.9 reads as 2 and -2.9 as -2.
    if (value->Is(tpk::TpoValueType::Float)) {
        const float f = value->GetFloat();
        // A float beyond int range (or NaN) has no int value.
        return f > -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : 0;
    }
    return value->GetInt(0);
}

float CustomParameter::FloatOf(const tpk::TpoValue* value) {
    if (!value) return 0.0f;
    if (value->Is(tpk::TpoValueType::Int)) return static_cast<float>(value->GetInt());
    return value->GetFloat(0.0f);
}

tpk::mt::Vector CustomParameter::VectorOf(const tpk::TpoValue* value) {
    tpk::mt::Vector out{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t count = value ? value->GetArrayCount() : 0;
    float* components[4] = {&out.x, &out.y, &out.z, &out.w};
    // Elements overwrite the default in order, so [2, 5, 7] gives (2, 5, 7, 1) and a null or empty
    // array leaves (0, 0, 0, 1).
    for (int32_t i = 0; i < count && i < 4; ++i) *components[i] = FloatOf(value->GetElement(i));
    return out;
}

int32_t CustomParameter::Int(int32_t position) const { return IntOf(Child(position)); }

float CustomParameter::Float(int32_t position) const { return FloatOf(Child(position)); }

const char16_t* CustomParameter::Text(int32_t position) const {
    const tpk::TpoValue* child = Child(position);
    const char16_t* text = child ? child->GetString(nullptr) : nullptr;
    return text ? text : u"";
}

tpk::mt::Vector CustomParameter::Vector(int32_t position) const { return VectorOf(Child(position)); }
