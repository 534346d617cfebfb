/*
 * Writes MAPB and MAPO map files, and cuts or builds the cable data that goes with them. Each
 * writer lays down a zeroed header and fixed-size tables, appends the data of varying length
 * behind them and patches the offsets as positions become known. The base of an offset differs by
 * place: the file start for the main tables, the field itself for most MAPB names and blobs, and
 * the section, record or list element elsewhere. A change of layout must keep each offset's base
 * as well as its target.
 */
#include "tools/datakit/map/MapbWriter.h"

#include "tools/datakit/tpo/TpoWriter.h"

#include <cstring>
#include <type_traits>

namespace datakit {

namespace {

constexpr size_t kMapbHeader = 140;
constexpr size_t kClassBytes = 56;
constexpr size_t kEntryBytes = 68;
// A crash piece record: 52 bytes of the collapse's fields and the sound key.
constexpr size_t kMapoPieceBytes = 56;

// PatchU32 takes an integer, so floats are patched as their bit pattern: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// A field-relative offset from the field at `field` to `target`.
uint32_t Relative(size_t field, size_t target) { return static_cast<uint32_t>(target - field); }

// Names keep little-endian units in files of either order, unlike the MAPO strings further down,
// which go through U16. The two zero bytes are the terminator.
void NameLittleEndian(ByteWriter& w, const std::u16string& name) {
    for (char16_t unit : name) {
        w.U8(static_cast<uint8_t>(unit & 0xFF));
        w.U8(static_cast<uint8_t>(unit >> 8));
    }
    w.U8(0);
    w.U8(0);
}

}  // namespace

std::vector<uint8_t> WriteMapb(const MapbSpec& spec, Endian endian) {
    ByteWriter w(endian);
    // The tag follows the writer's order too, so a big-endian file starts with the bytes "BPAM".
    w.U32(0x4250414Du);  // "MAPB" as a little-endian word
    w.U32(spec.version);
    w.Zeros(kMapbHeader - 8);
    // Patches an absolute value, an offset from the file start or a count. Fields that hold
    // relative offsets go through PatchU32 and Relative instead.
    auto header = [&](size_t at, size_t value) { w.PatchU32(at, static_cast<uint32_t>(value)); };

    header(8, w.Size());
    header(12, spec.halfWords.size());
    for (uint16_t v : spec.halfWords) w.U16(v);
    // An odd number of half words would leave the pairs misaligned: 3 of them end at 146, and the
    // pairs then start at 148.
    w.Align(4);
    header(16, w.Size());
    header(20, spec.pairs.size());
    for (const auto& [a, b] : spec.pairs) {
        w.U32(a);
        w.U32(b);
    }

    const size_t classesAt = w.Size();
    header(24, classesAt);
    header(28, spec.classes.size());
    // The whole table is reserved at once because entries find a class by index times kClassBytes.
    // Names and parameter blobs follow in a second pass, after the entries.
    w.Zeros(spec.classes.size() * kClassBytes);
    for (size_t i = 0; i < spec.classes.size(); ++i) {
        const MapbClassSpec& c = spec.classes[i];
        const size_t at = classesAt + i * kClassBytes;
        w.PatchU32(at, static_cast<uint32_t>(c.kind));
        w.PatchU32(at + 24, FloatBits(c.durability));
        w.PatchU32(at + 28, FloatBits(c.radius));
        w.PatchU32(at + 16, c.collision);
        // Three levels fill the rest of the record: name offsets at 32, 40 and 48, distances at
        // 36, 44 and 52, ending at byte 56. Further levels are dropped, as a fourth would run into
        // the next class.
        for (size_t level = 0; level < c.lods.size() && level < 3; ++level)
            w.PatchU32(at + 36 + 8 * level, FloatBits(c.lods[level].second));
    }

    const size_t entriesAt = w.Size();
    header(32, entriesAt);
    header(36, spec.entries.size());
    w.Zeros(spec.entries.size() * kEntryBytes);
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        const MapbEntrySpec& e = spec.entries[i];
        const size_t at = entriesAt + i * kEntryBytes;
        // Classes lie before the entries, so this offset is negative and wraps to 32 bits. With
        // one class at 140 and the entry at 196 it is -56, stored as 0xFFFFFFC8. A negative
        // classIndex leaves the word 0.
        if (e.classIndex >= 0) w.PatchU32(at, Relative(at, classesAt + size_t(e.classIndex) * kClassBytes));
        for (int k = 0; k < 3; ++k) {
            w.PatchU32(at + 4 + 4 * k, FloatBits(e.position[k]));
            w.PatchU32(at + 16 + 4 * k, FloatBits(e.angles[k]));
        }
        w.PatchU32(at + 28, e.seed);
        for (int k = 0; k < 4; ++k) w.PatchU32(at + 52 + 4 * k, e.key[k]);
        // No list at all leaves the word at 44 zero, while a list that is present but empty still
        // gets its two words, with a count of 0.
        if (!e.links) continue;
        const size_t list = w.Size();
        w.PatchU32(at + 44, Relative(at + 44, list));
        // Counted from the start of the list, not from this word's place in the entry.
        w.U32(8);  // the array follows the two list words
        w.U32(static_cast<uint32_t>(e.links->size()));
        for (uint32_t index : *e.links) w.U32(index);
    }

    for (size_t i = 0; i < spec.classes.size(); ++i) {
        const MapbClassSpec& c = spec.classes[i];
        const size_t at = classesAt + i * kClassBytes;
        if (!c.name.empty()) {
            w.PatchU32(at + 12, Relative(at + 12, w.Size()));
            NameLittleEndian(w, c.name);
        }
        for (size_t level = 0; level < c.lods.size() && level < 3; ++level) {
            // A level without a name keeps a zero offset, though its distance was already stored
            // in the first pass.
            if (c.lods[level].first.empty()) continue;
            w.PatchU32(at + 32 + 8 * level, Relative(at + 32 + 8 * level, w.Size()));
            NameLittleEndian(w, c.lods[level].first);
        }
        if (c.params) {
            // Align first, then take the position, so that the offset points at the blob and not
            // at the padding. The same order holds for the environments and sections below.
            w.Align(16);
            w.PatchU32(at + 4, Relative(at + 4, w.Size()));
            w.Raw(c.params->data(), c.params->size());
        }
    }
    // Ten slots of 8 bytes cover header bytes 40 to 119. An eleventh would fall on 120, the grass
    // offset. Empty environments are skipped but keep their slot, so later ones do not move up.
    for (size_t i = 0; i < spec.environments.size() && i < 10; ++i) {
        if (spec.environments[i].empty()) continue;
        w.Align(16);
        // Relative to the slot itself: slot 2 stands at byte 56, so a blob at 512 is stored as
        // 456.
        w.PatchU32(40 + 8 * i, Relative(40 + 8 * i, w.Size()));
        w.Raw(spec.environments[i].data(), spec.environments[i].size());
    }
    if (!spec.sharedEnvironment.empty()) {
        w.Align(16);
        w.PatchU32(136, Relative(136, w.Size()));
        w.Raw(spec.sharedEnvironment.data(), spec.sharedEnvironment.size());
    }

    if (spec.grass) {
        w.Align(16);
        const size_t grass = w.Size();
        header(120, grass);
        // Section header of four words: offset and count of the points, then of the kinds. Both
        // offsets count from the section start, so the first is 16.
        w.Zeros(16);
        w.PatchU32(grass, static_cast<uint32_t>(w.Size() - grass));
        w.PatchU32(grass + 4, static_cast<uint32_t>(spec.grassPoints.size()));
        for (const auto& p : spec.grassPoints)
            for (float v : p) w.F32(v);
        const size_t kinds = w.Size();
        w.PatchU32(grass + 8, static_cast<uint32_t>(kinds - grass));
        w.PatchU32(grass + 12, static_cast<uint32_t>(spec.grassKinds.size()));
        w.Zeros(spec.grassKinds.size() * 12);
        for (size_t i = 0; i < spec.grassKinds.size(); ++i) {
            const size_t kind = kinds + i * 12;
            // Counts from the start of the 12-byte kind record, not from this field. With two
            // kinds the first one's elements begin at 24, just past both records.
            w.PatchU32(kind + 4, static_cast<uint32_t>(w.Size() - kind));
            w.PatchU32(kind + 8, static_cast<uint32_t>(spec.grassKinds[i].elements.size()));
            for (const auto& element : spec.grassKinds[i].elements)
                for (uint16_t v : element) w.U16(v);
        }
        for (size_t i = 0; i < spec.grassKinds.size(); ++i) {
            // The name word is the first of its record, so field and record start are the same
            // base here. Names come after the elements of every kind.
            w.PatchU32(kinds + i * 12, Relative(kinds + i * 12, w.Size()));
            NameLittleEndian(w, spec.grassKinds[i].name);
        }
    }
    // The cable section must stay the last thing written: WriteCableSection takes everything from
    // its start to the end of the file.
    if (spec.cable) {
        w.Align(16);
        const size_t cable = w.Size();
        header(124, cable);
        w.Zeros(24);
        // Offsets in this header count from the section start, and those in the name table from
        // their own word, so the section still reads correctly when it is cut out of the file.
        w.PatchU32(cable, static_cast<uint32_t>(w.Size() - cable));
        w.PatchU32(cable + 4, static_cast<uint32_t>(spec.cablePoints.size()));
        for (const MapbCablePointSpec& p : spec.cablePoints) {
            for (float v : p.position) w.F32(v);
            w.U32(p.word);
        }
        w.PatchU32(cable + 8, static_cast<uint32_t>(w.Size() - cable));
        w.PatchU32(cable + 12, static_cast<uint32_t>(spec.cablePairs.size()));
        for (const auto& pair : spec.cablePairs) {
            w.U16(pair[0]);
            w.U16(pair[1]);
        }
        w.PatchU32(cable + 16, static_cast<uint32_t>(w.Size() - cable));
        // The last list has two forms in the same place, plain values or offsets to names. If any
        // names are given, cableValues is ignored.
        if (spec.cableKindNames.empty()) {
            w.PatchU32(cable + 20, static_cast<uint32_t>(spec.cableValues.size()));
            for (uint32_t v : spec.cableValues) w.U32(v);
        } else {
            const size_t names = w.Size();
            w.PatchU32(cable + 20, static_cast<uint32_t>(spec.cableKindNames.size()));
            w.Zeros(spec.cableKindNames.size() * 4);
            for (size_t i = 0; i < spec.cableKindNames.size(); ++i) {
                // Each word counts from itself. With two names the first word holds 8; if that
                // name is "ab", 6 bytes with its terminator, the second word holds 10.
                w.PatchU32(names + i * 4, Relative(names + i * 4, w.Size()));
                NameLittleEndian(w, spec.cableKindNames[i]);
            }
        }
    }
    return w.Bytes();
}

namespace {

// Offsets in these records count from the start of the record that holds
// them; a list element's from the element itself.
void WriteMapoObjects(ByteWriter& w, const MapoSpec& spec, size_t recordsAt) {
    // `base` is what the offset counts from and `field` is where it is stored; they are equal only
    // for words that count from themselves. The signed casts allow targets that lie before the
    // base.
    auto patchOffset = [&](size_t base, size_t field, size_t target) {
        w.PatchU32(field, static_cast<uint32_t>(static_cast<int32_t>(target) - static_cast<int32_t>(base)));
    };
    // Appends a terminated string in the file's byte order and returns its position. Align(2)
    // keeps the units on even offsets.
    auto text = [&](const std::u16string& s) {
        w.Align(2);
        const size_t at = w.Size();
        for (char16_t c : s) w.U16(c);
        w.U16(0);
        return at;
    };
    auto floats = [&](const float* v, size_t n) {
        w.Align(4);
        const size_t at = w.Size();
        for (size_t k = 0; k < n; ++k) w.F32(v[k]);
        return at;
    };
    // The records first, then their names and vectors, then the element
    // array whose offsets count from each element.
    auto pieceList = [&](const std::vector<MapoPieceSpec>& list) {
        // Positions of the records, kept because the later passes patch strings, vectors and list
        // elements against them.
        std::vector<size_t> pieces;
        for (const MapoPieceSpec& piece : list) {
            w.Align(4);
            const size_t at = w.Size();
            pieces.push_back(at);
            w.U8(piece.kind);
            w.U8(piece.flags);
            w.Zeros(kMapoPieceBytes - 2);
            // The distances are stored even when the model name beside them is empty.
            w.PatchU32(at + 28, FloatBits(piece.distance));
            w.PatchU32(at + 36, FloatBits(piece.lod1Distance));
            w.PatchU32(at + 44, FloatBits(piece.lod2Distance));
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const MapoPieceSpec& piece = list[i];
            const size_t at = pieces[i];
            auto name = [&](size_t field, const std::u16string& s) {
                // An empty string writes nothing and leaves its offset 0; otherwise the offset
                // counts from the start of the piece record.
                if (!s.empty()) patchOffset(at, at + field, text(s));
            };
            name(4, piece.collision);
            if (piece.hasRotation) patchOffset(at, at + 8, floats(piece.rotation.data(), 4));
            if (piece.hasPosition) patchOffset(at, at + 12, floats(piece.position.data(), 3));
            if (piece.hasTint) patchOffset(at, at + 16, floats(piece.tint.data(), 4));
            name(20, piece.debrisModel);
            name(24, piece.debrisCollision);
            name(32, piece.model);
            name(40, piece.lod1Model);
            name(48, piece.lod2Model);
            name(52, piece.sound);
        }
        w.Align(4);
        const size_t elements = w.Size();
        for (size_t i = 0; i < pieces.size(); ++i) {
            w.U32(0);
            // Elements follow the records, so these offsets are negative. Two pieces at 200 and
            // 256 without strings or vectors put the elements at 312 and 316, which hold -112 and
            // -60.
            patchOffset(elements + 4 * i, elements + 4 * i, pieces[i]);
        }
        return elements;
    };
    for (const MapoObjectSpec& object : spec.objects) {
        // An object that names a record outside the table is skipped whole, since patching it
        // would overwrite whatever lies behind the records.
        if (object.record >= spec.records.size()) continue;
        const size_t record = recordsAt + size_t{object.record} * 28;
        w.Align(4);
        const size_t list = pieceList(object.pieces);
        // WriteMapo has already written this record from spec.records. Where a list or string is
        // empty, or there is no second list, the offset word keeps the value given there; count
        // and radius are always replaced.
        if (!object.pieces.empty()) patchOffset(record, record + 4, list);
        w.PatchU32(record + 8, static_cast<uint32_t>(object.pieces.size()));
        w.PatchU32(record + 12, FloatBits(object.radius));
        if (!object.model.empty()) patchOffset(record, record + 16, text(object.model));
        if (!object.collision.empty()) patchOffset(record, record + 20, text(object.collision));
        if (!object.secondList) continue;
        const size_t second = pieceList(object.secondPieces);
        w.Align(4);
        const size_t header = w.Size();
        w.Zeros(12);
        // The second list has its own 12-byte header, and its offset counts from that header
        // instead of the object's record.
        if (!object.secondPieces.empty()) patchOffset(header, header, second);
        w.PatchU32(header + 4, static_cast<uint32_t>(object.secondPieces.size()));
        w.PatchU32(header + 8, FloatBits(object.secondViewDistance));
        patchOffset(record, record + 24, header);
    }
}

}  // namespace

std::vector<uint8_t> WriteMapo(const MapoSpec& spec, Endian endian) {
    ByteWriter w(endian);
    w.U32(0x4F50414Du);  // "MAPO" as a little-endian word
    w.U32(spec.version);
    // Makes the header 88 bytes, which ends just after the last table's offset and count at 80 and
    // 84. The pair at 24 is not filled and stays zero.
    w.Zeros(80);
    // Call this directly before writing a table's records: it aligns, then stores the current
    // position as the table's offset.
    auto table = [&](size_t field, size_t count) {
        w.Align(4);
        w.PatchU32(field, static_cast<uint32_t>(w.Size()));
        w.PatchU32(field + 4, static_cast<uint32_t>(count));
    };
    auto words = [&](const auto& records) {
        for (const auto& record : records)
            for (auto v : record) {
                // The choice is made at compile time per element type, so one loop serves both
                // float and integer records.
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) w.F32(v);
                else w.U32(v);
            }
    };
    table(8, spec.records.size());
    // Must be read after table() has aligned; WriteMapoObjects finds the records from here, 28
    // bytes apart.
    const size_t recordsAt = w.Size();
    words(spec.records);
    table(16, spec.triples.size());
    words(spec.triples);
    table(32, spec.wide.size());
    for (const auto& record : spec.wide) {
        // Word 0 is kept as stored: written in little-endian order either way.
        const uint32_t first = record[0];
        for (int b = 0; b < 4; ++b) w.U8(static_cast<uint8_t>(first >> (8 * b)));
        for (size_t k = 1; k < record.size(); ++k) w.U32(record[k]);
    }
    table(40, spec.values.size());
    for (uint32_t v : spec.values) w.U32(v);
    table(48, spec.triples2.size());
    words(spec.triples2);
    table(56, spec.vectors.size());
    words(spec.vectors);
    table(64, spec.vectors2.size());
    words(spec.vectors2);
    table(72, spec.halfWords.size());
    for (uint16_t v : spec.halfWords) w.U16(v);
    table(80, spec.tail.size());
    words(spec.tail);
    // Runs last because it patches records already in place and appends its lists and strings
    // behind all the tables.
    WriteMapoObjects(w, spec, recordsAt);
    return w.Bytes();
}

std::vector<uint8_t> WriteCableSection(const std::vector<MapbCablePointSpec>& points,
                                       const std::vector<std::array<uint16_t, 2>>& pairs,
                                       const std::vector<std::u16string>& names) {
    MapbSpec spec;
    spec.cable = true;
    spec.cablePoints = points;
    spec.cablePairs = pairs;
    spec.cableKindNames = names;
    // Builds a whole file with nothing but a cable section in it, so the section's layout is
    // defined in WriteMapb alone.
    const std::vector<uint8_t> file = WriteMapb(spec);
    // The cable section's offset stands at byte 124 of the header.
    uint32_t offset = 0;
    // memcpy reads the word in the host's byte order, so the file has to be written in that same
    // order.
    std::memcpy(&offset, file.data() + 124, 4);
    return std::vector<uint8_t>(file.begin() + offset, file.end());
}

std::vector<uint8_t> WriteCableKind(const std::u16string& texture, float width, const std::vector<float>& offsets) {
    TpoWriter writer;
    // The texture takes index 1, behind a filler at index 0.
    writer.Add(u"strings", TpoNode::Array({TpoNode::String(u"unused"), TpoNode::String(texture)}));
    std::vector<TpoNode> wires;
    // One wire per offset, each a pair whose second value is 0; no offsets give an empty array.
    for (float offset : offsets) wires.push_back(TpoNode::Array({TpoNode::Float(offset), TpoNode::Float(0.0f)}));
    writer.Add(u"rules", TpoNode::Array({TpoNode::Int(1), TpoNode::Float(width), TpoNode::Array(wires),
                                         TpoNode::Array({TpoNode::Float(-1.5f), TpoNode::Float(2.0f),
                                                         TpoNode::Float(1.2f)})}));
    return writer.Write(Endian::Little);
}

}  // namespace datakit
