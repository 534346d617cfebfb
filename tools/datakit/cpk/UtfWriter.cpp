/*
 * Gathers columns and rows, then serialises them as one big-endian table. Build fills separate
 * buffers for schema, rows, strings and blobs, because the header in front of them holds offsets
 * that depend on their sizes. Writing a cell may add to the string or blob pool, so schema and
 * rows must both be finished before those offsets are taken. The pools are local to Build, which
 * leaves the writer unchanged and able to take more rows.
 */
#include "tools/datakit/cpk/UtfWriter.h"

#include <cstring>
#include <map>

#include "formats/UtfTable.h"
#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

UtfCell UtfCell::Float(float v) {
    // The bit pattern is copied, not the number converted: 1.0f is stored as 0x3F800000, which a
    // 32-bit cell then writes unchanged.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Int(bits);
}

int UtfWriter::AddColumn(const std::string& name, uint8_t type, UtfStorage storage, UtfCell constant) {
    // The low four bits are the type and the upper ones describe storage. Zero storage sets
    // neither storage flag, so such a column takes no bytes beyond its schema entry.
    uint8_t flags = type & 0x0F;
    if (!name.empty()) flags |= audio::kUtfHasName;
    if (storage == UtfStorage::Constant) flags |= audio::kUtfHasConstant;
    if (storage == UtfStorage::PerRow) flags |= audio::kUtfPerRow;
    return AddColumnFlags(name, flags, std::move(constant));
}

int UtfWriter::AddColumnFlags(const std::string& name, uint8_t flags, UtfCell constant) {
    m_columns.push_back({name, flags, std::move(constant)});
    return static_cast<int>(m_columns.size()) - 1;
}

std::vector<uint8_t> UtfWriter::Build() const {
    // String pool: "<NULL>" first so that offset 0 is never a real string.
    std::string strings("<NULL>", 7);
    // The pool already holds seven bytes, six characters and the terminator, so the first interned
    // string gets offset 7.
    std::map<std::string, uint32_t> offsets;
    const auto intern = [&](const std::string& s) -> uint32_t {
        auto it = offsets.find(s);
        if (it != offsets.end()) return it->second;
        const uint32_t at = static_cast<uint32_t>(strings.size());
        strings.append(s);
        strings.push_back('\0');
        offsets.emplace(s, at);
        return at;
    };
    std::vector<uint8_t> data;
    const auto cell = [&](ByteWriter& w, uint8_t type, const UtfCell& c) {
        switch (type & 0x0F) {
        case 0: case 1: w.U8(static_cast<uint8_t>(c.u64)); break;
        case 2: case 3: w.U16(static_cast<uint16_t>(c.u64)); break;
        case 4: case 5: case 8: w.U32(static_cast<uint32_t>(c.u64)); break;
        case 6: case 7: case 9: w.U64(c.u64); break;
        case 10: w.U32(c.noString ? 0 : intern(c.str)); break;
        case 11:
            // The offset is taken before the append, so it points at the blob's first byte within
            // the data pool.
            w.U32(static_cast<uint32_t>(data.size()));
            w.U32(static_cast<uint32_t>(c.blob.size()));
            data.insert(data.end(), c.blob.begin(), c.blob.end());
            break;
        case 12: w.U64(c.u64); w.U64(c.u64b); break;
        default: break;
        }
    };
    const uint32_t nameOffset = intern(m_name);
    ByteWriter schema(Endian::Big);
    uint32_t rowWidth = 0;
    for (const Column& col : m_columns) {
        schema.U8(col.flags);
        if (col.flags & audio::kUtfHasName) schema.U32(intern(col.name));
        // With both storage flags set the constant wins and the column adds nothing to the row
        // width. The row loop below makes the same choice; if the two differed, readers would step
        // through the rows with a wrong width.
        if (col.flags & audio::kUtfHasConstant) cell(schema, col.flags, col.constant);
        else if (col.flags & audio::kUtfPerRow) rowWidth += audio::UtfTypeSize(col.flags & 0x0F);
    }
    ByteWriter rows(Endian::Big);
    for (const auto& row : m_rows) {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const uint8_t flags = m_columns[c].flags;
            if (!(flags & audio::kUtfPerRow) || (flags & audio::kUtfHasConstant)) continue;
            // A row shorter than the column list is filled up with default cells, which keeps all
            // rows equally wide.
            cell(rows, flags, c < row.size() ? row[c] : UtfCell());
        }
    }
    ByteWriter out(Endian::Big);
    out.Raw("@UTF", 4);
    out.U32(0);  // size, patched below
    out.U16(0);
    // Offsets count from byte 8, after the magic and the size field, hence 32 header bytes plus
    // the schema less 8. Two named per-row columns take 2 * 5 schema bytes, which puts the rows at
    // 34.
    const uint32_t rowsOffset = static_cast<uint32_t>(32 + schema.Size() - 8);
    out.U16(static_cast<uint16_t>(rowsOffset));
    const uint32_t stringsOffset = rowsOffset + static_cast<uint32_t>(rows.Size());
    out.U32(stringsOffset);
    const uint32_t dataOffset = stringsOffset + static_cast<uint32_t>(strings.size());
    out.U32(dataOffset);
    out.U32(nameOffset);
    out.U16(static_cast<uint16_t>(m_columns.size()));
    out.U16(static_cast<uint16_t>(rowWidth));
    out.U32(static_cast<uint32_t>(m_rows.size()));
    out.Raw(schema.Bytes().data(), schema.Size());
    out.Raw(rows.Bytes().data(), rows.Size());
    out.Raw(strings.data(), strings.size());
    out.Raw(data.data(), data.size());
    out.PatchU32(4, static_cast<uint32_t>(out.Size() - 8));
    return out.Bytes();
}

}  // namespace datakit
