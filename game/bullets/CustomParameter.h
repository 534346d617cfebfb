#pragma once
// The one reader of the custom parameter nodes of bullets, muzzle flashes,
// shell cases and hit objects ("Ammo_CustomParameter" and its kin): children
// are read purely by position, never by key. The nodes come from shooters'
// parameter files, which are outside input: a child the node lacks (or a
// node that is no array) reads as 0, empty text or (0, 0, 0, 1), with one
// trace line naming the class and the position. Numbers of either type read
// as ints and floats alike; arrays meant as colours or vectors copy at most
// four elements and complete the rest from (0, 0, 0, 1).
//
// A short-lived value on the stack of the constructor that reads; the node
// belongs to the parameter file, which outlives it. Main thread.
#include <cstdint>

#include "base/math/Vector.h"

namespace tpk {
struct TpoValue;
}

class CustomParameter {
public:
    // `className` names the reader in trace lines (a literal).
    CustomParameter(const tpk::TpoValue* node, const char* className) : m_node(node), m_class(className) {}

    // The node's number of children (0 without a node or for a non-array).
    int32_t Count() const;
    bool Has(int32_t position) const { return position >= 0 && position < Count(); }

    int32_t Int(int32_t position) const;
    float Float(int32_t position) const;
    // Never null.
    const char16_t* Text(int32_t position) const;
    tpk::mt::Vector Vector(int32_t position) const;
    // The child itself, null (traced) when missing.
    const tpk::TpoValue* Node(int32_t position) const;

    static int32_t IntOf(const tpk::TpoValue* value);
    static float FloatOf(const tpk::TpoValue* value);
    // Up to four numbers of an array over (0, 0, 0, 1).
    static tpk::mt::Vector VectorOf(const tpk::TpoValue* value);

private:
    const tpk::TpoValue* Child(int32_t position) const;

    const tpk::TpoValue* m_node;
    const char* m_class;
};
