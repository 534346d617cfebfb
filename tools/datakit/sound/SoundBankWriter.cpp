/*
 * Turns in-memory descriptions of sound data into file images: wave banks, a wave name list, a cue
 * sheet and a settings file. The last two share one scheme: rows are collected in small tables,
 * each table is built into bytes, and those bytes become blob cells in the single row of a header
 * table. Cells are matched to columns by position alone, so the order of types and cells must
 * agree. Lists inside blobs are encoded big-endian here, and names are sorted by byte value before
 * they are written.
 */
#include "tools/datakit/sound/SoundBankWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/UtfTable.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/cpk/UtfWriter.h"

namespace datakit {

namespace {

using audio::kUtfBlob;
using audio::kUtfFloat;
using audio::kUtfString;
using audio::kUtfU16;
using audio::kUtfU32;
using audio::kUtfU8;

// Short makers for table cells, so that a row reads in column order. The kind must suit the
// column's type: U for the integer types, F for floats, S for strings and B for blobs.
UtfCell U(uint64_t v) { return UtfCell::Int(v); }
UtfCell F(float v) { return UtfCell::Float(v); }
UtfCell S(const std::string& s) { return UtfCell::Str(s); }
UtfCell B(std::vector<uint8_t> b) { return UtfCell::Blob(std::move(b)); }

// "c0", "h12": a column named by a letter and its position. Appended piece
// by piece: g++ 12 misreads a literal added to a temporary string as an
// overlapping copy (-Wrestrict).
std::string ColumnName(char letter, size_t index) {
    std::string name(1, letter);
    name += std::to_string(index);
    return name;
}

// A table whose columns are all per row, given by type in position order.
class Table {
public:
    // The columns are named c0, c1 and so on from the type list, and each row must bring one cell
    // per type in the same order.
    Table(const char* name, std::initializer_list<uint8_t> types) : m_writer(name) {
        int i = 0;
        for (uint8_t type : types) m_writer.AddColumn(ColumnName('c', i++), type);
    }
    void Row(std::vector<UtfCell> cells) { m_writer.AddRow(std::move(cells)); }
    std::vector<uint8_t> Build() const { return m_writer.Build(); }

private:
    UtfWriter m_writer;
};

// The table writer sees a blob as plain bytes, so the byte order has to be settled here: {1, 258}
// becomes 00 01 01 02.
std::vector<uint8_t> BigEndian16List(const std::vector<uint16_t>& values) {
    ByteWriter w(Endian::Big);
    for (uint16_t v : values) w.U16(v);
    return w.Bytes();
}

// Compares as unsigned bytes, so the order does not depend on whether plain char is signed: a
// UTF-8 lead byte such as 0xC3 sorts after "z" (0x7A), not before "A".
bool NameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// A name table {name, row} sorted by name.
std::vector<uint8_t> NameTable(const char* tableName, std::vector<std::pair<std::string, uint16_t>> names) {
    // The row number travels with its name, so sorting here does not disturb the rows it points
    // to. The list is a copy and the caller's order stays as it was. Equal names may end up in
    // either order.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
    Table t(tableName, {kUtfString, kUtfU16});
    for (const auto& [name, row] : names) t.Row({S(name), U(row)});
    return t.Build();
}

// Takes the bytes in their stored order, without swapping any part.
std::vector<uint8_t> Bytes(const Guid& guid) { return std::vector<uint8_t>(guid.begin(), guid.end()); }

// The bit pattern, not the numeric value: 1.0f gives 0x3F800000. GraphTable needs it for floats
// kept in 32-bit integer columns.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Serves both the cue sheet and the settings file under different table names. The graphs cell is
// a list of 16-bit numbers, and an empty input gives a table with columns but no rows.
std::vector<uint8_t> AisacTable(const char* name, const std::vector<AcbAisac>& aisacs) {
    Table t(name, {kUtfU8, kUtfU8, kUtfU16, kUtfFloat, kUtfU16, kUtfBlob, kUtfU8, kUtfFloat});
    for (const AcbAisac& a : aisacs) {
        t.Row({U(0), U(a.type), U(a.controlId), F(a.value), U(a.autoModulation), B(BigEndian16List(a.graphs)), U(0),
               F(0.0f)});
    }
    return t.Build();
}

std::vector<uint8_t> GraphTable(const std::vector<AcbGraph>& graphs) {
    Table t("Graph", {kUtfU16, kUtfBlob, kUtfBlob, kUtfBlob, kUtfU32, kUtfU32});
    for (const AcbGraph& g : graphs) {
        // The x values are stored as floats and the y values as 16-bit integers, in two separate
        // blobs. Their lengths are not compared, so a graph whose points should pair up needs
        // equally long lists.
        ByteWriter x(Endian::Big), y(Endian::Big);
        for (float v : g.x) x.F32(v);
        // The cast keeps the two's complement bits, so -1 is stored as FF FF.
        for (int16_t v : g.y) y.U16(static_cast<uint16_t>(v));
        t.Row({U(g.target), B(x.Bytes()), B(y.Bytes()), B({}), U(FloatBits(g.lastInput)), U(FloatBits(g.lastOutput))});
    }
    return t.Build();
}

}  // namespace

// Lays out a fixed 16-byte head, the ids, one offset more than there are entries, then the data.
// The extra offset marks the end of the last entry, so an entry's end can be read from the offset
// after its own.
std::vector<uint8_t> WriteAfs2(const std::vector<WaveEntry>& entries, const Afs2Options& options) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    // Computed in 64 bits so that large counts do not wrap. Two entries with 2-byte ids and 4-byte
    // offsets give 16 + 4 + 12 = 32. The data positions below rest on this matching the bytes
    // really written.
    const uint64_t headerSize = 16 + uint64_t{n} * options.idWidth + (uint64_t{n} + 1) * options.offsetWidth;
    ByteWriter w(Endian::Little);
    w.Raw(options.magic, 4);
    w.U8(1);
    w.U8(options.offsetWidth);
    w.U8(options.idWidth);
    w.U8(0);
    w.U32(n);
    w.U16(options.alignment);
    w.U16(0);
    // Writes the low bytes first. Bytes beyond the width are dropped, so the offset width has to
    // be large enough for the whole bank: 0x12345 in two bytes would become 0x2345.
    auto put = [&](uint64_t v, uint8_t width) {
        for (uint8_t i = 0; i < width; ++i) w.U8(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const WaveEntry& e : entries) put(e.id, options.idWidth);
    // An alignment of 0 is stored as 0 in the head but treated as 1 here, which avoids a division
    // by zero and packs the entries without gaps.
    const uint64_t align = options.alignment ? options.alignment : 1;
    std::vector<uint64_t> offsets;
    uint64_t at = headerSize;
    for (const WaveEntry& e : entries) {
        // The stored offset is where the previous entry ended, before rounding; the data starts at
        // the next aligned position. With a 32-byte header, alignment 32 and sizes 10 and 5, the
        // offsets are 32, 42 and 69, and the second entry starts at 64.
        offsets.push_back(at);
        at = align * ((at + align - 1) / align) + e.bytes.size();
    }
    offsets.push_back(at);
    for (uint64_t o : offsets) put(o, options.offsetWidth);
    for (size_t k = 0; k < entries.size(); ++k) {
        // The same rounding as in the offset pass. Both must change together, or the data would no
        // longer sit where the offsets lead.
        const uint64_t start = align * ((offsets[k] + align - 1) / align);
        w.Zeros(static_cast<size_t>(start - w.Size()));
        w.Raw(entries[k].bytes.data(), entries[k].bytes.size());
    }
    return w.Bytes();
}

// Copies the head, ids and offsets from the front of a bank as WriteAfs2 lays it out, without the
// data. A bank shorter than 16 bytes, or shorter than its own counts and widths call for, gives an
// empty result.
std::vector<uint8_t> Afs2HeaderOf(const std::vector<uint8_t>& bank) {
    if (bank.size() < 16) return {};
    // The top byte is widened first because shifting it by 24 as a signed int could reach the sign
    // bit.
    const uint32_t n = bank[8] | (bank[9] << 8) | (bank[10] << 16) | (uint32_t{bank[11]} << 24);
    const size_t size = 16 + size_t{n} * bank[6] + (size_t{n} + 1) * bank[5];
    if (size > bank.size()) return {};
    return std::vector<uint8_t>(bank.begin(), bank.begin() + static_cast<std::ptrdiff_t>(size));
}

// Packs the waves as a CPK with the name-based TOC turned off, so an entry is found by its id
// through the ITOC list. The ids are passed on as given.
std::vector<uint8_t> WriteCpkWaveBank(const std::vector<WaveEntry>& entries) {
    std::vector<CpkFileSpec> files;
    for (const WaveEntry& e : entries) {
        CpkFileSpec f;
        f.id = e.id;
        f.data = e.bytes;
        files.push_back(std::move(f));
    }
    CpkWriteOptions options;
    options.toc = false;
    options.itoc = CpkItocForm::List;
    options.align = 32;
    return WriteCpk(files, options);
}

// Three parallel parts follow a 20-byte head: name offsets, 16-bit wave ids, then the
// zero-terminated texts. All three follow the sorted order, so index i means the same wave in
// each.
std::vector<uint8_t> WriteWaveNameList(std::vector<WaveName> names, Endian endian, uint32_t version) {
    std::sort(names.begin(), names.end(), [](const WaveName& a, const WaveName& b) { return NameLess(a.name, b.name); });
    const uint32_t n = static_cast<uint32_t>(names.size());
    const uint32_t nameTable = 20;
    const uint32_t idTable = nameTable + 4 * n;
    ByteWriter w(endian);
    w.U32(0x45425741);
    w.U32(version);
    w.U32(n);
    w.I32(static_cast<int32_t>(nameTable));
    w.I32(static_cast<int32_t>(idTable));
    uint32_t text = idTable + 2 * n;
    for (uint32_t i = 0; i < n; ++i) {
        // Each name offset counts from its own slot, whereas the two table offsets in the head
        // count from the start of the file. For "a" and "bc" the slots are at 20 and 24 and the
        // texts at 32 and 34, so 12 and 10 are stored.
        w.I32(static_cast<int32_t>(text - (nameTable + 4 * i)));
        text += static_cast<uint32_t>(names[i].name.size() + 1);
    }
    for (const WaveName& name : names) w.U16(name.waveId);
    for (const WaveName& name : names) w.AsciiZ(name.name);
    w.Align(4);
    return w.Bytes();
}

// One command with a 16-bit code, a length byte and its ids, followed by an all-zero code and
// length. A single id gives 00 41 04, four id bytes, then 00 00 00. The length is one byte, so at
// most 63 ids (252 bytes) fit.
std::vector<uint8_t> CategoryCommand(const std::vector<uint32_t>& categoryIds) {
    ByteWriter w(Endian::Big);
    w.U16(65);
    w.U8(static_cast<uint8_t>(4 * categoryIds.size()));
    for (uint32_t id : categoryIds) w.U32(id);
    w.U16(0);
    w.U8(0);
    return w.Bytes();
}

// Collects each kind of row in its own table first, then places the built tables into the
// 64-column header row. References between rows are plain indexes taken from the spec as they are,
// so the order of its lists is part of the data and is not changed.
std::vector<uint8_t> WriteAcb(const AcbSpec& spec) {
    Table cues("Cue", {kUtfU32, kUtfU8, kUtfU16, kUtfString, kUtfU16, kUtfBlob, kUtfU32, kUtfU8, kUtfU8});
    std::vector<std::pair<std::string, uint16_t>> names;
    for (size_t i = 0; i < spec.cues.size(); ++i) {
        const AcbCue& c = spec.cues[i];
        cues.Row({U(c.id), U(c.kind), U(c.reference), S(c.userText), U(0), B({}), U(c.length), U(4), U(1)});
        // Unnamed cues keep their row but get no name entry, so the index is the row in the cue
        // table, not a running count of names.
        if (!c.name.empty()) names.emplace_back(c.name, static_cast<uint16_t>(i));
    }
    Table waveforms("Waveform", {kUtfU16, kUtfU8, kUtfU8, kUtfU8, kUtfU8, kUtfU16, kUtfU32, kUtfU16});
    for (const AcbWaveform& w : spec.waveforms) {
        waveforms.Row({U(w.waveId), U(w.encoding), U(w.streaming ? 1 : 0), U(w.channels), U(w.loop ? 2 : 0),
                       U(w.samplingRate), U(w.samples), U(0xFFFF)});
    }
    Table synths("Synth", {kUtfU8, kUtfString, kUtfU16, kUtfBlob, kUtfBlob, kUtfU16, kUtfU16, kUtfU16, kUtfU16,
                           kUtfBlob, kUtfU16, kUtfU16, kUtfU16});
    for (const AcbSynth& s : spec.synths) {
        ByteWriter items(Endian::Big);
        for (const auto& [kind, index] : s.items) {
            items.U16(kind);
            items.U16(index);
            // Items of a type 2 synth take 8 bytes instead of 4: kind, index and a zero word. A
            // reader must know the type before it can count the items in the blob.
            if (s.type == 2) items.U32(0);
        }
        synths.Row({U(s.type), S(s.voiceLimitGroup), U(s.command), B(items.Bytes()), B({}), U(0xFFFF), U(0), U(0),
                    U(0), B({}), U(0xFFFF), U(0xFFFF), U(0)});
    }
    Table sequences("Sequence", {kUtfU16, kUtfU16, kUtfBlob, kUtfU16, kUtfBlob, kUtfU16, kUtfU16, kUtfU16, kUtfU16,
                                 kUtfU16, kUtfBlob, kUtfU8, kUtfU16, kUtfU16});
    for (const AcbSequence& s : spec.sequences) {
        sequences.Row({U(100), U(0), B(BigEndian16List(s.tracks)), U(s.command), B({}), U(0xFFFF), U(0), U(0xFFFF),
                       U(0xFFFF), U(0), B({}), U(s.type), U(0), U(0)});
    }
    Table commands("Command", {kUtfBlob});
    for (const auto& c : spec.commands) commands.Row({B(c)});
    Table strings("String", {kUtfString});
    for (const auto& s : spec.strings) strings.Row({S(s)});
    Table links("CueLink", {kUtfU32, kUtfU16});
    for (const AcbCueLink& l : spec.cueLinks) links.Row({U(l.cueId), U(l.stringRow)});
    Table refs("AcfReference", {kUtfU8, kUtfString, kUtfString, kUtfU32});
    for (const AcbSettingsReference& r : spec.settingsReferences) {
        refs.Row({U(r.kind), S(r.first), S(r.second), U(r.number)});
    }

    UtfWriter header("Header");
    // The row is filled with defaults below and then overwritten by position. A column that is not
    // set later keeps its default, which is how an optional table is left out.
    std::vector<UtfCell> row(64);
    auto column = [&](int position, uint8_t type, UtfCell cell) {
        while (static_cast<int>(row.size()) <= position) row.emplace_back();
        row[static_cast<size_t>(position)] = std::move(cell);
        (void)type;
    };
    static const uint8_t kTypes[64] = {
        kUtfU8,   kUtfU8,   kUtfU32,  kUtfU8,   kUtfU8,   kUtfBlob, kUtfU8,   kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob,
        kUtfBlob, kUtfBlob, kUtfU8,   kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob,
        kUtfU8,   kUtfBlob, kUtfU16,  kUtfU16,  kUtfBlob, kUtfBlob, kUtfBlob, kUtfFloat, kUtfBlob, kUtfBlob, kUtfBlob,
        kUtfBlob, kUtfString, kUtfU8, kUtfU8,   kUtfBlob, kUtfBlob, kUtfBlob, kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,
        kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,
        kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfU8,   kUtfBlob, kUtfBlob,
    };
    for (int i = 0; i < 64; ++i) header.AddColumn(ColumnName('h', i), kTypes[i]);
    // Gives each cell a starting value by type; blob cells are replaced by empty blobs in the next
    // loop. The float column 29 also starts as an integer here, so the later call that sets it to
    // a float must stay unconditional.
    for (int i = 0; i < 64; ++i) row[static_cast<size_t>(i)] = kTypes[i] == kUtfString ? S("") : U(0);
    for (int i = 0; i < 64; ++i) {
        if (kTypes[i] == kUtfBlob) row[static_cast<size_t>(i)] = B({});
    }
    column(2, kUtfU32, U(spec.version));
    column(3, kUtfU8, U(spec.bankKind));
    column(4, kUtfU8, U(spec.target));
    column(5, kUtfBlob, B(Bytes(spec.settingsIdentity)));
    column(7, kUtfBlob, B(cues.Build()));
    // The names are gathered in any case, but without this switch the column stays an empty blob
    // and cues can be told apart only by id.
    if (spec.cueNameTable) column(8, kUtfBlob, B(NameTable("CueName", names)));
    column(9, kUtfBlob, B(waveforms.Build()));
    // An empty list leaves an empty blob here, not a table without rows. The cue, waveform and
    // synth tables are written even when they have no rows.
    if (!spec.aisacs.empty()) column(10, kUtfBlob, B(AisacTable("Aisac", spec.aisacs)));
    if (!spec.graphs.empty()) column(11, kUtfBlob, B(GraphTable(spec.graphs)));
    column(14, kUtfBlob, B(synths.Build()));
    if (!spec.commands.empty()) column(15, kUtfBlob, B(commands.Build()));
    if (!spec.sequences.empty()) column(17, kUtfBlob, B(sequences.Build()));
    if (!spec.memoryWaveBank.empty()) column(21, kUtfBlob, B(spec.memoryWaveBank));
    if (spec.workRecords || spec.workNodes || spec.workAreaSize) {
        // With 2 records and 3 nodes this is 7 + 5 * 24 + 48 = 175 bytes. A size given in the spec
        // replaces the computed one, even if it is smaller, and a size alone is enough to have all
        // three columns written.
        const uint32_t needed = 7 + (2u * spec.workRecords + 1) * 24 + 16u * spec.workNodes;
        column(23, kUtfBlob, B(std::vector<uint8_t>(spec.workAreaSize ? spec.workAreaSize : needed, 0)));
        column(24, kUtfU16, U(spec.workRecords));
        column(25, kUtfU16, U(spec.workNodes));
    }
    column(26, kUtfBlob, B(Bytes(spec.identity)));
    column(29, kUtfFloat, F(spec.playbackFactor));
    if (!spec.strings.empty()) column(30, kUtfBlob, B(strings.Build()));
    if (!spec.cueLinks.empty()) column(31, kUtfBlob, B(links.Build()));
    column(34, kUtfString, S(spec.name));
    column(35, kUtfU8, U(1));
    if (!spec.settingsReferences.empty()) column(38, kUtfBlob, B(refs.Build()));
    if (spec.streamBank) {
        std::vector<uint8_t> area(spec.streamAreaSize, 0);
        // The version decides which column holds the zeroed stream area: 20 up to 0x00200000, 28
        // up to 0x00600000, and 62 above that.
        if (spec.version <= 0x00200000) {
            column(20, kUtfBlob, B(area));
        } else if (spec.version <= 0x00600000) {
            column(28, kUtfBlob, B(area));
        } else {
            column(62, kUtfBlob, B(area));
        }
        // The bound is inclusive on this side too, so version 0x00600000 itself has its area in
        // column 28 and the header copy in column 63. Without a stream bank the copy is not
        // written at all.
        if (spec.version >= 0x00600000 && !spec.streamHeaderCopy.empty()) {
            column(63, kUtfBlob, B(spec.streamHeaderCopy));
        }
    }
    header.AddRow(row);
    std::vector<uint8_t> out = header.Build();
    // Loaders round the size up to 4 bytes; so does the file.
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

// Works like WriteAcb with a 41-column header, but fills most table columns even when a table has
// no rows, so a reader finds the column layout in place of an empty blob.
std::vector<uint8_t> WriteAcf(const AcfSpec& spec) {
    Table groups("VoiceLimitGroup", {kUtfString, kUtfU8});
    {
        // Sorts a copy, so the spec may list its groups in any order and each limit stays with its
        // name.
        auto sorted = spec.voiceLimitGroups;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
        for (const auto& [name, limit] : sorted) groups.Row({S(name), U(limit)});
    }
    Table workCells("WorkCell", {kUtfBlob});
    // A single zeroed cell whose size grows with the groups: three of them give 7 + 16 + 12 = 35
    // bytes.
    workCells.Row({B(std::vector<uint8_t>(7 + 16 + 4 * spec.voiceLimitGroups.size(), 0))});

    Table settings("DspSetting", {kUtfString, kUtfU16, kUtfU8, kUtfU16, kUtfU8, kUtfU16, kUtfU16});
    {
        std::vector<std::string> sorted = spec.dspSettings;
        std::sort(sorted.begin(), sorted.end(), NameLess);
        for (const std::string& name : sorted) {
            // Every setting gets the same row apart from its name, with a bus count capped at 8
            // however many buses the spec has.
            settings.Row({S(name), U(0), U(std::min<size_t>(spec.buses.size(), 8)), U(0), U(0), U(0), U(1)});
        }
    }
    std::vector<std::string> busNames;
    for (const AcfBus& b : spec.buses) busNames.push_back(b.name);
    // Two orders are in use from here on: bus rows follow the spec, while bus names are written
    // sorted. The spec's own order must not be changed, as rows may be addressed by number.
    std::vector<std::string> sortedBusNames = busNames;
    std::sort(sortedBusNames.begin(), sortedBusNames.end(), NameLess);
    std::vector<uint8_t> busTable;
    {
        std::vector<uint8_t> types = {kUtfU16, kUtfFloat, kUtfFloat, kUtfFloat, kUtfFloat, kUtfU16,
                                      kUtfU8,  kUtfU16,   kUtfU8,    kUtfU16};
        // The eleventh column exists only when the spec asks for at least 11. The same test guards
        // the extra cell below, and the two must agree or rows and columns would differ in length.
        if (spec.busColumns >= 11) types.push_back(kUtfU16);
        UtfWriter w("Bus");
        for (size_t i = 0; i < types.size(); ++i) w.AddColumn(ColumnName('c', i), types[i]);
        for (size_t i = 0; i < spec.buses.size(); ++i) {
            const AcfBus& b = spec.buses[i];
            std::vector<UtfCell> cells = {U(b.number),      F(b.parameters[0]), F(b.parameters[1]),
                                          F(b.parameters[2]), F(b.parameters[3]), U(b.firstEffect),
                                          U(b.effectCount),   U(b.firstSend),     U(b.sendCount),
                                          U(16 * i)};
            if (spec.busColumns >= 11) {
                // Links a bus row to its row in the sorted name table. Buses "Reverb" and
                // "Master", in that order, get 1 and 0. With a repeated name the first match is
                // used for both.
                const auto at = std::find(sortedBusNames.begin(), sortedBusNames.end(), b.name);
                cells.push_back(U(static_cast<uint64_t>(at - sortedBusNames.begin())));
            }
            w.AddRow(cells);
        }
        busTable = w.Build();
    }
    std::vector<uint8_t> effectTable;
    {
        // The kind column appears as soon as one effect has a kind of 0 or more; effects without
        // one are then written as 0. Kinds {-1, 3} give a column holding 0 and 3, while {-1, -1}
        // gives no column.
        const bool kindColumn = std::any_of(spec.effects.begin(), spec.effects.end(), [](const AcfEffect& e) {
            return e.kind >= 0;
        });
        UtfWriter w("DspEffect");
        w.AddColumn("c0", kUtfU8);
        w.AddColumn("c1", kUtfBlob);
        w.AddColumn("c2", kUtfU16);
        if (kindColumn) w.AddColumn("c3", kUtfU8);
        for (size_t i = 0; i < spec.effects.size(); ++i) {
            const AcfEffect& e = spec.effects[i];
            std::vector<UtfCell> cells = {U(e.code), B(e.parameters), U(16 * i)};
            if (kindColumn) cells.push_back(U(e.kind < 0 ? 0 : e.kind));
            w.AddRow(cells);
        }
        effectTable = w.Build();
    }
    // No rows are added to this table, nor to the auto modulation, command, attachment, snapshot,
    // Column36 and send map tables below; they supply only their columns.
    Table sends("Send", {kUtfU8, kUtfFloat, kUtfU16, kUtfU16, kUtfU16});
    std::vector<std::pair<std::string, uint16_t>> aisacNames(spec.aisacControls.begin(), spec.aisacControls.end());
    // Default rows, one per name, so that each index in the name table has a row to point at.
    std::vector<AcbAisac> globalRows(spec.globalAisacs.size());
    std::vector<std::pair<std::string, uint16_t>> globalNames;
    for (size_t i = 0; i < spec.globalAisacs.size(); ++i) globalNames.emplace_back(spec.globalAisacs[i], i);
    Table autoModulations("AutoModulation", {kUtfU8, kUtfU8, kUtfU32, kUtfU32});
    Table categories("Category", {kUtfU32, kUtfU16, kUtfU16, kUtfBlob, kUtfU8, kUtfBlob, kUtfU16});
    std::vector<std::pair<std::string, uint16_t>> categoryNames;
    for (size_t i = 0; i < spec.categories.size(); ++i) {
        const AcfCategory& c = spec.categories[i];
        categories.Row({U(c.id), U(c.group), U(0xFFFF), B({}), U(4), B({}), U(0xFFFF)});
        // As with cues, an unnamed category keeps its row and is merely absent from the name
        // table.
        if (!c.name.empty()) categoryNames.emplace_back(c.name, static_cast<uint16_t>(i));
    }
    Table commands("Command", {kUtfBlob});
    Table attachments("CategoryAttachment", {kUtfU16, kUtfU16, kUtfU16, kUtfU16, kUtfU32, kUtfU8, kUtfU16, kUtfU8,
                                             kUtfU16});
    Table variables("GameVariable", {kUtfU16, kUtfFloat});
    std::vector<std::pair<std::string, uint16_t>> variableNames;
    for (size_t i = 0; i < spec.gameVariables.size(); ++i) {
        variables.Row({U(spec.gameVariables[i].id), F(spec.gameVariables[i].value)});
        variableNames.emplace_back(spec.gameVariables[i].name, static_cast<uint16_t>(i));
    }
    Table snapshots("DspSnapshot", {kUtfString, kUtfU16, kUtfU8, kUtfU16, kUtfU8});
    Table selectors("Selector", {kUtfString, kUtfU16, kUtfU16});
    Table labels("SelectorLabel", {kUtfString});
    {
        std::vector<AcfSelector> sorted = spec.selectors;
        std::sort(sorted.begin(), sorted.end(), [](const AcfSelector& a, const AcfSelector& b) {
            return NameLess(a.name, b.name);
        });
        // Running index of a selector's first label. Selectors with 2 and 3 labels get 0 and 2,
        // and a selector without labels gets the index where the next one begins. Labels keep the
        // spec's order within their selector, so both tables must be filled in this one loop.
        uint16_t first = 0;
        for (const AcfSelector& s : sorted) {
            selectors.Row({S(s.name), U(s.labels.size()), U(first)});
            for (const std::string& label : s.labels) labels.Row({S(label)});
            first = static_cast<uint16_t>(first + s.labels.size());
        }
    }
    Table column36("Column36", {kUtfString, kUtfU16});
    Table busNameTable("BusName", {kUtfString});
    // Written in the sorted order that the index in the eleventh bus column refers to.
    for (const std::string& name : sortedBusNames) busNameTable.Row({S(name)});
    Table busSendMap("BusSendMap", {kUtfU16});

    UtfWriter header("Header");
    static const uint8_t kTypes[41] = {
        kUtfU8,   kUtfU8,   kUtfU32,  kUtfU8,   kUtfU8,   kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob,
        kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfU8,
        kUtfBlob, kUtfU16,  kUtfU16,  kUtfBlob, kUtfString, kUtfBlob, kUtfBlob, kUtfBlob, kUtfBlob, kUtfU8, kUtfU8,
        kUtfU8,   kUtfBlob, kUtfBlob, kUtfBlob, kUtfU32,  kUtfBlob, kUtfBlob, kUtfBlob,
    };
    for (int i = 0; i < 41; ++i) header.AddColumn(ColumnName('h', i), kTypes[i]);
    std::vector<UtfCell> row(41);
    // Defaults by type, so positions that are not set below still hold a cell that fits their
    // column. There is no float column in this header, so an integer 0 serves for the rest.
    for (int i = 0; i < 41; ++i) {
        row[static_cast<size_t>(i)] = kTypes[i] == kUtfBlob ? B({}) : (kTypes[i] == kUtfString ? S("") : U(0));
    }
    // Replaces the default at a position. The row has exactly 41 cells and does not grow, so
    // positions must stay within 0 to 40.
    auto set = [&](int position, UtfCell cell) { row[static_cast<size_t>(position)] = std::move(cell); };
    set(2, U(spec.version));
    set(3, U(spec.kind));
    set(4, U(spec.target));
    set(5, B(Bytes(spec.identity)));
    set(6, B(groups.Build()));
    set(7, B(workCells.Build()));
    set(8, B(settings.Build()));
    set(9, B(busTable));
    set(10, B(effectTable));
    set(11, B(sends.Build()));
    set(12, B(NameTable("AisacControlName", aisacNames)));
    set(13, B(AisacTable("GlobalAisac", globalRows)));
    set(14, B(GraphTable({})));
    set(15, B(NameTable("GlobalAisacName", globalNames)));
    set(16, B(autoModulations.Build()));
    set(17, B(categories.Build()));
    set(18, B(NameTable("CategoryName", categoryNames)));
    set(19, B(commands.Build()));
    set(20, B(attachments.Build()));
    set(25, B(AisacTable("SecondAisac", {})));
    set(26, S(spec.name));
    set(27, B(variables.Build()));
    set(28, B(NameTable("GameVariableName", variableNames)));
    set(29, B(std::vector<uint8_t>(16 * (spec.buses.size() + spec.effects.size() + 1), 0)));
    set(30, B(snapshots.Build()));
    set(31, U(spec.categoriesPerPlayback));
    set(32, U(1));
    set(34, B(selectors.Build()));
    set(35, B(labels.Build()));
    set(36, B(column36.Build()));
    set(37, U(0xFFFFFFFF));
    set(38, B(busNameTable.Build()));
    set(39, B(std::vector<uint8_t>(2 * sortedBusNames.size() + 2, 0xFF)));
    set(40, B(busSendMap.Build()));
    header.AddRow(row);
    std::vector<uint8_t> out = header.Build();
    while (out.size() % 4 != 0) out.push_back(0);
    // The file is padded with zero bytes to a multiple of 4, like the cue sheet: 1001 bytes become
    // 1004.
    return out;
}

}  // namespace datakit
