/*
 * Builds the file in one growing buffer: a record is reserved as zeros, its fields are patched in
 * place, and whatever it refers to is appended behind it. WriteRmpa reserves the header first,
 * then writes the route, area, camera and point tables in turn, each walking from groups to items
 * to leaves. All the write functions share one Builder and pass positions as indexes, since
 * appending may move the buffer. Offsets inside records count from the start of the record that
 * holds them, while those in the header are absolute. Names are only noted on the way; Finish
 * writes their text and offsets, so it runs last.
 */
#include "tools/datakit/rmpa/RmpaWriter.h"

#include <bit>
#include <map>
#include <tuple>

namespace datakit {

namespace {

// Patches must land inside bytes that Reserve has already handed out. Opaque and Raw index the
// buffer directly, so a record size that is too small would let them run into the next record or
// past the end.
class Builder {
public:
    explicit Builder(Endian endian) : m_out(endian) {}

    // Aligns before taking the position, so with 42 bytes written and an alignment of 4 the record
    // starts at 44. Fields that are not patched later stay 0. Reserving 0 bytes is allowed and
    // returns the aligned end.
    size_t Reserve(size_t bytes, size_t alignment = 4) {
        m_out.Align(alignment);
        const size_t at = m_out.Size();
        m_out.Zeros(bytes);
        return at;
    }
    void U32(size_t at, uint32_t v) { m_out.PatchU32(at, v); }
    void I32(size_t at, int32_t v) { U32(at, static_cast<uint32_t>(v)); }
    void F32(size_t at, float v) { U32(at, std::bit_cast<uint32_t>(v)); }
    void Vec(size_t at, const RmpaVec4& v) {
        for (size_t i = 0; i < 4; ++i) F32(at + 4 * i, v[i]);
    }
    // A 32-bit field the engine does not interpret.
    void Field(size_t at) { U32(at, 0x01020304u + m_fields++); }
    // Bytes the engine never converts.
    void Opaque(size_t at, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) m_out.Bytes()[at + i] = 0xEE;
    }
    // The distance runs from the record's start, not from the field: record 0x40, field 0x1C and
    // target 0x60 store 0x20. Passing the field's own position as the record would shift every
    // such reference.
    void Offset(size_t record, size_t field, size_t target) {
        I32(record + field, static_cast<int32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(record)));
    }
    // The field stays 0 until Finish, because the text's position is not known before all records
    // are in place.
    void Name(size_t record, size_t field, const std::u16string& text) { m_names.emplace_back(record, field, text); }
    // Three values give a count of 3 and 12 bytes at the end of the buffer. An empty list writes
    // only the count and leaves the offset at its reserved 0.
    void Values(size_t record, size_t countField, size_t offsetField, const std::vector<uint32_t>& values) {
        U32(record + countField, static_cast<uint32_t>(values.size()));
        if (values.empty()) return;
        const size_t at = Reserve(4 * values.size());
        for (size_t i = 0; i < values.size(); ++i) U32(at + 4 * i, values[i]);
        Offset(record, offsetField, at);
    }
    // Copies bytes that are already in their final order; nothing is swapped here.
    void Raw(size_t at, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) m_out.Bytes()[at + i] = bytes[i];
    }
    Endian GetEndian() const { return m_out.GetEndian(); }

    // Texts are laid down in order of first use, each as 16-bit units with a zero unit behind. Two
    // records sharing a name point at the same text but store different offsets, as each counts
    // from its own record. An empty name still gets its terminator, so its offset is not 0. The
    // buffer is moved out, which leaves the Builder spent.
    std::vector<uint8_t> Finish() {
        std::map<std::u16string, size_t> pooled;
        for (const auto& [record, field, text] : m_names) {
            auto it = pooled.find(text);
            if (it == pooled.end()) {
                m_out.Align(2);
                it = pooled.emplace(text, m_out.Size()).first;
                for (char16_t unit : text) m_out.U16(static_cast<uint16_t>(unit));
                m_out.U16(0);
            }
            Offset(record, field, it->second);
        }
        m_out.Align(4);
        return std::move(m_out.Bytes());
    }

private:
    ByteWriter m_out;
    std::vector<std::tuple<size_t, size_t, std::u16string>> m_names;
    uint32_t m_fields = 0;
};

// Fills one 60-byte record (0x38 plus 4); links, values and the parameter document are appended
// behind the array of points.
void WriteRoutePoint(Builder& b, size_t at, const RmpaRoutePointSpec& p) {
    b.Field(at + 0x00);
    // Link values keep their bit pattern in the conversion, so -1 is stored as 0xFFFFFFFF.
    std::vector<uint32_t> links(p.links.begin(), p.links.end());
    b.Values(at, 0x04, 0x08, links);
    b.Values(at, 0x0C, 0x10, p.values);
    b.Field(at + 0x14);
    if (p.parameters) {
        // The document is built whole first, since its size is needed both to reserve the block
        // and for the field at 0x18. Without one, 0x18 and 0x1C both stay 0.
        const std::vector<uint8_t> blob = p.parameters->Write(b.GetEndian());
        const size_t block = b.Reserve(blob.size(), 16);
        b.Raw(block, blob);
        b.I32(at + 0x18, static_cast<int32_t>(blob.size()));
        b.Offset(at, 0x1C, block);
    }
    b.Field(at + 0x20);
    b.Name(at, 0x24, p.name);
    b.Vec(at + 0x28, p.position);
    b.Opaque(at + 0x38, 4);
}

void WriteArea(Builder& b, size_t at, const RmpaAreaSpec& a) {
    b.Opaque(at + 0x00, 4);
    b.Field(at + 0x04);
    b.Name(at, 0x08, a.shapeType);
    b.Field(at + 0x0C);
    b.Name(at, 0x10, a.name);
    b.Values(at, 0x14, 0x18, a.values);
    b.Field(at + 0x1C);
    b.U32(at + 0x20, static_cast<uint32_t>(a.shapes.size()));
    // With no shapes this reserves nothing, yet 0x24 still gets the offset of the current end,
    // unlike an empty list in Values, which leaves 0.
    const size_t shapes = b.Reserve(a.shapes.size() * 60);
    b.Offset(at, 0x24, shapes);
    b.Opaque(at + 0x28, 8);
    for (size_t i = 0; i < a.shapes.size(); ++i) {
        const size_t s = shapes + 60 * i;
        b.Vec(s + 0x00, a.shapes[i].centre);
        b.Vec(s + 0x10, a.shapes[i].halfExtents);
        b.Vec(s + 0x20, a.shapes[i].rotation);
        b.F32(s + 0x30, a.shapes[i].radius);
        b.F32(s + 0x34, a.shapes[i].height);
        b.Opaque(s + 0x38, 4);
    }
}

// Fills one 64-byte record; only its values and its name live elsewhere.
void WritePoint(Builder& b, size_t at, const RmpaPointSpec& p) {
    b.Values(at, 0x00, 0x04, p.values);
    b.Field(at + 0x08);
    b.Vec(at + 0x0C, p.position);
    b.Vec(at + 0x1C, p.aim);
    b.Opaque(at + 0x2C, 4);
    b.Field(at + 0x30);
    b.Name(at, 0x34, p.name);
    b.Opaque(at + 0x38, 8);
}

// The camera holds just an offset to a separate 12-byte curve head, and the key offset at 0x08
// counts from that head, not from the camera. The constant is written whether or not there are
// keys.
void WriteCurve(Builder& b, size_t camera, size_t field, const RmpaCurveSpec& c) {
    const size_t at = b.Reserve(12);
    b.Offset(camera, field, at);
    b.F32(at + 0x00, c.constant);
    b.U32(at + 0x04, static_cast<uint32_t>(c.keys.size()));
    const size_t keys = b.Reserve(28 * c.keys.size());
    b.Offset(at, 0x08, keys);
    for (size_t i = 0; i < c.keys.size(); ++i) {
        const RmpaCurveKeySpec& k = c.keys[i];
        const size_t key = keys + 28 * i;
        b.F32(key + 0, k.time);
        b.F32(key + 4, k.value);
        b.I32(key + 8, k.kind);
        b.F32(key + 12, k.inAngle);
        b.F32(key + 16, k.outAngle);
        b.F32(key + 20, k.inWeight);
        b.F32(key + 24, k.outWeight);
    }
}

// Camera groups and cameras open alike: values, fields, name, then a count
// and the offset of `size`-byte records, which are reserved and returned.
size_t WriteCameraHead(Builder& b, size_t at, const std::u16string& name, const std::vector<uint32_t>& values,
                       size_t count, size_t size) {
    // This head takes 32 bytes: the whole of a camera group record, but only the first part of a
    // 48-byte camera, whose remaining 16 bytes WriteCamera fills.
    b.Values(at, 0x00, 0x04, values);
    b.Field(at + 0x08);
    b.Opaque(at + 0x0C, 4);
    b.Field(at + 0x10);
    b.Name(at, 0x14, name);
    b.U32(at + 0x18, static_cast<uint32_t>(count));
    const size_t records = b.Reserve(size * count);
    b.Offset(at, 0x1C, records);
    return records;
}

// Behind the common head come two fields, each followed by a curve offset at 0x24 and 0x2C. The
// keys are 116 bytes each, and the curves are appended after the keys and their value lists.
void WriteCamera(Builder& b, size_t at, const RmpaCameraSpec& c) {
    const size_t keys = WriteCameraHead(b, at, c.name, c.values, c.keys.size(), 116);
    b.Field(at + 0x20);
    b.Field(at + 0x28);
    for (size_t i = 0; i < c.keys.size(); ++i) {
        const RmpaCameraKeySpec& k = c.keys[i];
        const size_t key = keys + 116 * i;
        b.I32(key + 0x00, k.easing);
        b.I32(key + 0x04, k.interpolation);
        b.Values(key, 0x08, 0x0C, k.values);
        b.Field(key + 0x10);
        b.F32(key + 0x14, k.power);
        b.F32(key + 0x18, k.moveTime);
        b.Vec(key + 0x1C, k.inHandle);
        b.Vec(key + 0x2C, k.outHandle);
        b.Vec(key + 0x3C, k.position);
        b.Vec(key + 0x4C, k.lookAt);
        b.F32(key + 0x5C, k.holdTime);
        b.Opaque(key + 0x60, 4);
        b.Field(key + 0x64);
        b.Name(key, 0x68, k.name);
        b.Opaque(key + 0x6C, 8);
    }
    WriteCurve(b, at, 0x24, c.fieldOfView);
    WriteCurve(b, at, 0x2C, c.roll);
}

// An item of a route, area or point group: its header and its leaves.
template <typename Leaf, typename WriteLeaf>
void WriteItem(Builder& b, size_t at, const std::u16string& name, const std::vector<uint32_t>& values, int32_t field10,
               const std::vector<Leaf>& leaves, size_t leafSize, WriteLeaf writeLeaf) {
    // All leaves are reserved in one block before any is written, because each leaf appends its
    // own lists and would otherwise break the fixed stride. The leaf size must match what
    // writeLeaf fills: 60 for route points, 48 for areas, 64 for points.
    b.Opaque(at + 0x00, 4);
    b.Values(at, 0x04, 0x08, values);
    b.Field(at + 0x0C);
    b.I32(at + 0x10, field10);
    b.Name(at, 0x14, name);
    b.U32(at + 0x18, static_cast<uint32_t>(leaves.size()));
    const size_t first = b.Reserve(leafSize * leaves.size());
    b.Offset(at, 0x1C, first);
    for (size_t i = 0; i < leaves.size(); ++i) writeLeaf(b, first + leafSize * i, leaves[i]);
}

// Each table owns a count and an offset in the header: table 2 uses 0x18 and 0x1C, and table 3
// ends exactly at the header's 0x28 bytes. Group records take 32 bytes for all four kinds.
template <typename Item, typename WriteItems>
void WriteGroups(Builder& b, size_t header, size_t table, const std::vector<RmpaGroupSpec<Item>>& groups,
                 WriteItems writeItems) {
    b.U32(header + 0x08 + 8 * table, static_cast<uint32_t>(groups.size()));
    const size_t first = b.Reserve(32 * groups.size());
    b.I32(header + 0x0C + 8 * table, static_cast<int32_t>(first));
    for (size_t g = 0; g < groups.size(); ++g) writeItems(b, first + 32 * g, groups[g]);
}

}  // namespace

std::vector<uint8_t> WriteRmpa(const RmpaSpec& spec, Endian endian) {
    Builder b(endian);
    const size_t header = b.Reserve(0x28);
    // The tag is patched as a word like the other fields, so a big-endian file begins with the
    // bytes 00 50 4D 52.
    b.U32(header + 0x00, 0x00504D52u);  // "RMP" and a zero byte, as a little-endian word
    b.U32(header + 0x04, 1);

    // Head of a route, area or point group: the count and item offset come first, while a camera
    // group has them at the end of its record. The items are reserved here and filled by the
    // caller.
    auto groupHeader = [](Builder& b, size_t at, size_t count, const std::u16string& name,
                          const std::vector<uint32_t>& values, size_t itemSize) {
        b.U32(at + 0x00, static_cast<uint32_t>(count));
        b.Values(at, 0x08, 0x0C, values);
        b.Field(at + 0x10);
        b.Field(at + 0x14);
        b.Name(at, 0x18, name);
        b.Opaque(at + 0x1C, 4);
        const size_t items = b.Reserve(itemSize * count);
        b.Offset(at, 0x04, items);
        return items;
    };

    // Routes and point sets have no setting for the word at 0x10, so they get 0x01020300, which
    // lies just below the first value that Field hands out. Area sets take theirs from the spec.
    WriteGroups(b, header, 0, spec.routeGroups, [&](Builder& b, size_t at, const RmpaGroupSpec<RmpaRouteSpec>& g) {
        const size_t items = groupHeader(b, at, g.items.size(), g.name, g.values, 32);
        for (size_t i = 0; i < g.items.size(); ++i)
            WriteItem(b, items + 32 * i, g.items[i].name, g.items[i].values, 0x01020300, g.items[i].points, 60,
                      WriteRoutePoint);
    });
    WriteGroups(b, header, 1, spec.areaGroups, [&](Builder& b, size_t at, const RmpaGroupSpec<RmpaAreaSetSpec>& g) {
        const size_t items = groupHeader(b, at, g.items.size(), g.name, g.values, 32);
        for (size_t i = 0; i < g.items.size(); ++i)
            WriteItem(b, items + 32 * i, g.items[i].name, g.items[i].values, g.items[i].field10, g.items[i].areas, 48,
                      WriteArea);
    });
    WriteGroups(b, header, 2, spec.cameraGroups, [&](Builder& b, size_t at, const RmpaGroupSpec<RmpaCameraSpec>& g) {
        const size_t cameras = WriteCameraHead(b, at, g.name, g.values, g.items.size(), 48);
        for (size_t i = 0; i < g.items.size(); ++i) WriteCamera(b, cameras + 48 * i, g.items[i]);
    });
    WriteGroups(b, header, 3, spec.pointGroups, [&](Builder& b, size_t at, const RmpaGroupSpec<RmpaPointSetSpec>& g) {
        const size_t items = groupHeader(b, at, g.items.size(), g.name, g.values, 32);
        for (size_t i = 0; i < g.items.size(); ++i)
            WriteItem(b, items + 32 * i, g.items[i].name, g.items[i].values, 0x01020300, g.items[i].points, 64,
                      WritePoint);
    });
    return b.Finish();
}

}  // namespace datakit
