#pragma once
// Writes parameter files in either byte order from an in-memory description:
// named top-level values that are ints, floats, UTF-16 strings, data blocks
// or arrays of these to any depth. The layout is the one the engine's own
// blobs use: header, top-level values at 32, nested elements breadth-first,
// padding to 16, the sorted name table, the third table, data blocks at
// multiples of 16, pooled strings last. Single-threaded; used by tests and
// the data tools, never by the program.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

// One value of the description.
struct TpoNode {
    enum class Kind { Array, Int, Float, String, Data };
    Kind kind = Kind::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::u16string text;
    std::vector<uint8_t> bytes;
    std::vector<TpoNode> elements;

    static TpoNode Int(int32_t v);
    static TpoNode Float(float v);
    static TpoNode String(std::u16string v);
    static TpoNode Data(std::vector<uint8_t> v);
    static TpoNode Array(std::vector<TpoNode> v);
};

class TpoWriter {
public:
    // Adds a top-level value under a name; values keep the order of Add, the
    // name table is sorted by unsigned UTF-16 units.
    void Add(std::u16string name, TpoNode value);
    // Adds a name for an existing top-level value (several names, one value).
    void AddAlias(std::u16string name, int32_t valueIndex);
    void AddThird(int32_t first, int32_t second);

    std::vector<uint8_t> Write(Endian endian) const;

    // Offsets of the last Write, for tests that damage a blob on purpose.
    struct Layout {
        size_t values = 0;  // top-level value table
        size_t names = 0;   // name table (8 bytes per entry, sorted)
        size_t third = 0;
        size_t strings = 0;  // first pooled string
    };
    const Layout& LastLayout() const { return m_layout; }

private:
    std::vector<TpoNode> m_values;
    std::vector<std::pair<std::u16string, int32_t>> m_names;
    std::vector<std::pair<int32_t, int32_t>> m_third;
    mutable Layout m_layout;
};

}  // namespace datakit
