// Writes the starting corpus of every fuzz target with our own data writers:
// one folder per target below the folder named on the command line, each
// holding a few valid files of the target's format in its common shapes
// (byte orders, compressed and stored entries, the optional tables), so that
// fuzzing starts from inputs that reach deep into each parser. Run by the
// fuzz build; the same writers make the tests' fixtures.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/math/Vector.h"
#include "formats/UtfTable.h"
#include "fuzz/animation/CasSeeds.h"
#include "tools/datakit/cmpl/CmplWriter.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/cpk/CrilaylaWriter.h"
#include "tools/datakit/cpk/UtfWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/effect/ShaderBlobWriter.h"
#include "tools/datakit/effectdoc/EffectDocWriter.h"
#include "tools/datakit/map/ShfbWriter.h"
#include "tools/datakit/mdb/MdbModels.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"
#include "tools/datakit/ssa/SsaWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Builds sample files in memory and writes each one out as root/target/name. main runs the groups
// below in turn; a group fills in specs, has a datakit writer turn them into bytes, and passes the
// bytes to Seed. In the code here the groups share only this flag and none reads another's output,
// so their order is free. Seed sets the flag when it cannot write and nothing clears it, so one
// failure anywhere still shows in the exit status after the remaining groups have run.
bool g_failed = false;

// The folder is made on first use, and one that already exists is no error. Truncating lets a
// rerun replace earlier seeds, but it also means that two seeds with the same target and name
// leave only the later one. The target is not checked against the real targets: a misspelt one
// simply gets a folder of its own.
void Seed(const fs::path& root, const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = root / target;
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The error code keeps a folder that cannot be made from throwing, and a stream that failed to
    // open ignores the write, so both cases arrive here. The failure is reported and noted, and
    // the run goes on to the next seed.
    if (error || !out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        g_failed = true;
    }
}

// Copies exactly the characters of the string, without a terminator: Text("abc") is three bytes. A
// literal passed here becomes a std::string first and so ends at its first zero byte; data with
// zeros inside has to be given as Bytes instead.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes the low byte first whatever the host's byte order, with no byte order mark and no
// terminator: u"h" becomes 68 00 in hex. The length is always even, so the console harness, which
// pairs bytes into units, drops nothing.
Bytes Utf16(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// Repetitive enough that every compressing writer stores it compressed.
Bytes Compressible(size_t n) {
    Bytes b(n);
    // Each letter comes three times and the pattern starts over every 24 bytes: bytes 0 to 2 are
    // A, 21 to 23 are H, and 24 is A again. The remainder by 8 keeps the index off the literal's
    // terminating zero.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("ABCDEFGH"[(i / 3) % 8]);
    return b;
}

// The archives all hold the same four files, so they differ only in their options. The tables and
// the compressed blocks that archives are built from then get seeds for their own targets.
void PackedArchives(const fs::path& root) {
    // The ids leave gaps (0, 3, 5, 9), so an id and a position in this list are different numbers.
    // The list also covers a file in no directory, one with no data, and one that asks for
    // compression.
    const std::vector<datakit::CpkFileSpec> files = {
        {.directory = "", .name = "root.txt", .id = 0, .data = Text("root")},
        {.directory = "data/maps", .name = "stage.bin", .id = 3, .data = Compressible(4000), .compress = true},
        {.directory = "data/maps", .name = "empty.bin", .id = 5},
        {.directory = "Sound", .name = "se.acb", .id = 9, .data = Text("sound bank")},
    };
    datakit::CpkWriteOptions plain;
    // The later option sets are copies of this one, so a change here reaches every archive in this
    // group.
    plain.align = 32;
    Seed(root, "fuzz_cpk_archive", "sorted.cpk", datakit::WriteCpk(files, plain));
    datakit::CpkWriteOptions byId = plain;
    byId.itoc = datakit::CpkItocForm::Id;
    Seed(root, "fuzz_cpk_archive", "id.cpk", datakit::WriteCpk(files, byId));
    datakit::CpkWriteOptions list = plain;
    list.toc = false;
    list.itoc = datakit::CpkItocForm::List;
    Seed(root, "fuzz_cpk_archive", "list.cpk", datakit::WriteCpk(files, list));
    datakit::CpkWriteOptions grouped = plain;
    grouped.attributes = {{"A", 1}, {"B", 64}};
    datakit::CpkGroupSpec group;
    group.path = "maps/stage1/";
    // The numbers 0, 1 and 3 are all positions in the file list above, whereas no file there has
    // the id 1. Keep that in mind when adding, removing or reordering files.
    group.lists = {datakit::CpkGroupSpec::List{0, {0, 1}}, datakit::CpkGroupSpec::List{1, {3}}};
    grouped.groups.push_back(group);
    Seed(root, "fuzz_cpk_archive", "groups.cpk", datakit::WriteCpk(files, grouped));
    // The file kit refuses an archive whose tables fail their checksums, so
    // a mutated archive that claims none is what still reaches its entries
    // through the program's readers.
    datakit::CpkWriteOptions unchecked = plain;
    unchecked.tableCrcs = false;
    Seed(root, "fuzz_cpk_archive", "unchecked.cpk", datakit::WriteCpk(files, unchecked));

    datakit::UtfWriter table("CpkHeader");
    table.AddColumn("Name", audio::kUtfString);
    table.AddColumn("Size", audio::kUtfU32);
    table.AddColumn("Data", audio::kUtfBlob);
    // Cells are matched to columns by position, so they must follow the order of the AddColumn
    // calls. The second row carries an empty blob.
    table.AddRow({datakit::UtfCell::Str("a"), datakit::UtfCell::Int(7), datakit::UtfCell::Blob({1, 2, 3})});
    table.AddRow({datakit::UtfCell::Str("b"), datakit::UtfCell::Int(9), datakit::UtfCell::Blob({})});
    Seed(root, "fuzz_utf_table", "table.utf", table.Build());
    // Every number width, a constant column and a column stored as zero.
    datakit::UtfWriter numbers("Numbers");
    numbers.AddColumn("U8", audio::kUtfU8);
    numbers.AddColumn("S16", audio::kUtfS16);
    numbers.AddColumn("U64", audio::kUtfU64);
    numbers.AddColumn("Float", audio::kUtfFloat);
    numbers.AddColumn("Kind", audio::kUtfString, datakit::UtfStorage::Constant, datakit::UtfCell::Str("wave"));
    numbers.AddColumn("Unused", audio::kUtfU32, datakit::UtfStorage::Zero);
    // A row has four cells for six columns: the constant column got its value when it was added,
    // and the zero column needs none. For i = 2 the cells are 2, 0xFFFD (which is -3 in 16 signed
    // bits), 2 << 40 and 1.0. The counter is 64 bits wide because a shift by 40 would be undefined
    // on a 32-bit integer.
    for (uint64_t i = 0; i < 3; ++i)
        numbers.AddRow({datakit::UtfCell::Int(i), datakit::UtfCell::Int(0xFFFF - i), datakit::UtfCell::Int(i << 40),
                        datakit::UtfCell::Float(0.5f * static_cast<float>(i))});
    Seed(root, "fuzz_utf_table", "numbers.utf", numbers.Build());
    datakit::UtfWriter empty("Empty");
    empty.AddColumn("Name", audio::kUtfString);
    Seed(root, "fuzz_utf_table", "no_rows.utf", empty.Build());

    Seed(root, "fuzz_crilayla", "text.bin", datakit::CrilaylaCompress(Compressible(3000)));
    // Data that repeats little, and the smallest that compresses.
    Bytes varied(5000);
    // A fixed start value gives the same bytes on every run, and the unsigned arithmetic below
    // wraps at 32 bits by definition.
    uint32_t state = 12345;
    for (uint8_t& b : varied) {
        state = state * 1103515245u + 12345u;
        // About one byte in seven is the top byte of the state, the rest are letters from A to D,
        // so matches exist but stay short. The first step gives the state 3554416254; its upper
        // half, 54236, is a multiple of 7, so the first byte is the top byte, 211.
        b = static_cast<uint8_t>((state >> 16) % 7 == 0 ? (state >> 24) : 'A' + (state >> 20) % 4);
    }
    Seed(root, "fuzz_crilayla", "varied.bin", datakit::CrilaylaCompress(varied));
    Seed(root, "fuzz_crilayla", "small.bin", datakit::CrilaylaCompress(Compressible(300)));
}

void ParameterFiles(const fs::path& root) {
    datakit::TpoWriter writer;
    writer.Add(u"count", datakit::TpoNode::Int(3));
    writer.Add(u"scale", datakit::TpoNode::Float(0.5f));
    writer.Add(u"name", datakit::TpoNode::String(u"weapon"));
    writer.Add(u"blob", datakit::TpoNode::Data({1, 2, 3, 4}));
    writer.Add(u"list", datakit::TpoNode::Array({datakit::TpoNode::Int(1), datakit::TpoNode::Float(2.0f)}));
    // One writer is written out twice, so the two files hold the same nodes and differ only in
    // byte order.
    Seed(root, "fuzz_tpo", "little.tpo", writer.Write(datakit::Endian::Little));
    Seed(root, "fuzz_tpo", "big.tpo", writer.Write(datakit::Endian::Big));
    // Arrays nested in arrays, a vector of four floats and empty values.
    datakit::TpoWriter nested;
    using datakit::TpoNode;
    // The three rows are an integer with a string, an array that holds the four-float vector one
    // level deeper, and an array with nothing in it.
    nested.Add(u"rows", TpoNode::Array({TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"a")}),
                                        TpoNode::Array({TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(2.0f),
                                                                        TpoNode::Float(3.0f), TpoNode::Float(1.0f)})}),
                                        TpoNode::Array({})}));
    nested.Add(u"empty", TpoNode::String(u""));
    nested.Add(u"none", TpoNode::Data({}));
    Seed(root, "fuzz_tpo", "nested_big.tpo", nested.Write(datakit::Endian::Big));

    Seed(root, "fuzz_cmpl", "text.cmpl", datakit::WriteCmpl(Compressible(5000)));
    Seed(root, "fuzz_cmpl", "short.cmpl", datakit::WriteCmpl(Text("abc")));
    Bytes binary(2000);
    // The product alone would repeat every 256 bytes; mixing in i >> 3 breaks that up. Byte 0 is
    // 0, while byte 256 is 0 ^ 32 = 32.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    Seed(root, "fuzz_cmpl", "binary.cmpl", datakit::WriteCmpl(binary));
}

void StreamArchives(const fs::path& root) {
    for (datakit::Endian endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        // The spec is built afresh in each pass, so the two archives have equal content and only
        // the byte order differs.
        datakit::SsaArchiveSpec spec;
        spec.endian = endian;
        spec.groups = {u"MODEL", u"TEXTURE"};
        spec.entries.push_back({u"weapon.mdb", Compressible(2000), 0, 0, true, 0});
        spec.entries.push_back({u"skin.dds", Text("texture"), 1, 0, false, 0});
        spec.entries.push_back({u"skipped", Text("x"), 1, 1, false, 0});
        Seed(root, "fuzz_ssa", endian == datakit::Endian::Little ? "little.rab" : "big.rab", datakit::WriteSsa(spec));
    }
    // One group of several compressed entries.
    datakit::SsaArchiveSpec models;
    models.groups = {u"MODEL"};
    // Gives part0.mdb, part1.mdb and part2.mdb with 500, 1200 and 1900 bytes before compression,
    // so no two entries have the same size.
    for (int i = 0; i < 3; ++i)
        models.entries.push_back({u"part" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".mdb",
                                  Compressible(500 + 700 * static_cast<size_t>(i)), 0, 0, true, 0});
    Seed(root, "fuzz_ssa", "models.rab", datakit::WriteSsa(models));
}

// The vertex shader blob made halfway down is also embedded in the effect documents, so it has to
// be built before them.
void GraphicsFiles(const fs::path& root) {
    Seed(root, "fuzz_dds", "rgba.dds", datakit::WriteDds(datakit::DdsSpec{}));
    datakit::DdsSpec blocks;
    blocks.pixelFormat = datakit::ddsformat::FourCC("DXT5");
    blocks.blockBytes = 16;
    // DXT5 stores each 4x4 block in 16 bytes: the 8x8 level takes four blocks, or 64 bytes, and
    // the second level, 4x4, takes one block of 16.
    blocks.width = blocks.height = 8;
    blocks.mipCount = 2;
    Seed(root, "fuzz_dds", "bc3.dds", datakit::WriteDds(blocks));
    datakit::DdsSpec array;
    // The array size is a field of the DX10 extension header; the older DDS header has no place
    // for it.
    array.dx10 = true;
    array.arraySize = 3;
    Seed(root, "fuzz_dds", "array.dds", datakit::WriteDds(array));
    datakit::DdsSpec cube;
    cube.caps2 = 0xFE00;
    Seed(root, "fuzz_dds", "cube.dds", datakit::WriteDds(cube));

    datakit::ShaderBlobSpec vertex;
    vertex.stage = 0;
    datakit::ShaderBufferSpec block{"Material", 32, {}};
    block.variables.push_back({"diffuse", 0, 16, 0x2, 1, 3, 1, 4, 0, Bytes(16, 0)});
    // The buffer's name appears again among the resources below, so a rename has to change both
    // places.
    vertex.buffers = {block};
    vertex.resources = {{"Material", 0, 2, 1, 0, 0}, {"tex", 2, 0, 1, 4, 0}, {"samp", 3, 0, 1, 0, 0}};
    vertex.inputs = {{"POSITION", 0, 0, 3, 0x7}, {"TEXCOORD", 0, 1, 3, 0x3}};
    const Bytes blob = datakit::WriteShaderBlob(vertex);
    Seed(root, "fuzz_shader_blob", "vertex.blob", blob);
    datakit::ShaderBlobSpec pixel;
    pixel.stage = 1;
    pixel.glsl = "#version 450\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    pixel.resources = {{"diffuseMap", 2, 0, 1, 4, 0}, {"normalMap", 2, 1, 1, 4, 0}, {"linear", 3, 0, 1, 0, 0}};
    Seed(root, "fuzz_shader_blob", "pixel.blob", datakit::WriteShaderBlob(pixel));
    datakit::ShaderBlobSpec compute;
    compute.stage = 5;
    datakit::ShaderBufferSpec params{"Params", 64, {}};
    // The bytes that end each variable are as long as its third value says: 4 for count, 16 for
    // scale. Change the two together.
    params.variables.push_back({"count", 0, 4, 0x2, 0, 2, 1, 1, 0, Bytes(4, 0)});
    params.variables.push_back({"scale", 16, 16, 0x2, 1, 3, 1, 4, 0, Bytes(16, 0)});
    compute.buffers = {params};
    compute.resources = {{"Params", 0, 0, 1, 0, 0}};
    Seed(root, "fuzz_shader_blob", "compute.blob", datakit::WriteShaderBlob(compute));

    datakit::EffectDocSpec doc;
    datakit::EffectPassSpec pass;
    pass.stages[0] = blob;
    doc.techniques.push_back({u"Forward", {pass}});
    doc.instancing.push_back(datakit::InstancingInfoSpec{});
    Seed(root, "fuzz_effect_description", "little.tpo", datakit::WriteEffectDoc(doc, datakit::Endian::Little));
    Seed(root, "fuzz_effect_description", "big.tpo", datakit::WriteEffectDoc(doc, datakit::Endian::Big));
    // Two techniques, the second of two passes.
    datakit::EffectDocSpec two = doc;
    datakit::EffectPassSpec second;
    second.stages[0] = blob;
    // The copy of doc already holds the Forward technique and the instancing entry, so this file
    // ends up with two techniques and three passes, all using the same vertex blob.
    two.techniques.push_back({u"ZPass", {pass, second}});
    Seed(root, "fuzz_effect_description", "two_techniques.tpo", datakit::WriteEffectDoc(two, datakit::Endian::Little));

    Seed(root, "fuzz_mdb", "skinned.mdb", datakit::WriteMdb(datakit::SkinnedMdbSpec()));
    Seed(root, "fuzz_mdb", "arm.mdb", datakit::WriteMdb(datakit::ArmModel()));
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Seed(root, "fuzz_mdb", "box.mdb", datakit::WriteMdb(datakit::BoxModelSpec(1.0f, 2.0f, 0.5f, grey)));
}

void Texts(const fs::path& root) {
    // Shift-JIS: ASCII, half-width katakana and a two-byte kanji.
    Seed(root, "fuzz_cp932", "mixed.txt", Bytes{'a', 'b', 0xB1, 0xB2, 0x93, 0xFA, 0x96, 0x7B, '\n'});
    // Full-width letters and symbols; a lead byte cut off at the end.
    Seed(root, "fuzz_cp932", "wide.txt", Bytes{0x82, 0x60, 0x82, 0x81, 0x81, 0x40, 0x81, 0x99, 0x88, 0x9F});
    Seed(root, "fuzz_cp932", "cut.txt", Bytes{'x', 0x93, 0xFA, 0x81});
    // A hex escape takes in every hex digit that follows it, so a letter from a to f directly
    // behind one would become part of it. The spaces after the escapes in these literals prevent
    // that, as before the b in broken.txt.
    Seed(root, "fuzz_utf8", "mixed.txt", Text("plain \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"));
    // Bytes that are no UTF-8: an overlong form, an encoded surrogate, a
    // stray continuation, a sequence cut short.
    Seed(root, "fuzz_utf8", "broken.txt", Text("a\xC0\xAF b\xED\xA0\x80 c\x80 d\xE6\x97"));
    Seed(root, "fuzz_utf8", "japanese.txt", Text("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86 \xEF\xBD\xB1"));
    Seed(root, "fuzz_console", "lines.txt", Utf16(u"help\nset value 1 2.5 \"text\"\nrun file.txt\n"));
    Seed(root, "fuzz_console", "objects.txt",
         Utf16(u"enemy_group GiantAnt.tpo 0 0 40 0 3\ncamera_set 0 1e38 -0 nan\nobject \"a b.tpo\" 1 2 3 4\n"));
    // The numbers lie past the usual limits: the first does not fit in 64 bits, and the second is
    // one below the smallest 32-bit integer.
    Seed(root, "fuzz_console", "odd.txt", Utf16(u"\t  \n\"unclosed\nx 99999999999999999999 -2147483649 0x10\n"));
    // The serial stream target takes a length byte, that many read kinds,
    // then the stream.
    Seed(root, "fuzz_serial", "kinds.bin", Bytes{3, 0, 1, 2, 0x05, 0x81, 0x01, 'a', 'b', 'c', 0x00, 0x7F});
    for (int form = 0; form < 2; ++form) {
        // Both passes write the same values; only the bytes put in front differ. The reordered
        // seed therefore has values read as kinds other than those they were written as.
        tpk::SerialStream stream;
        stream.WriteInt(-5);
        stream.WriteFloat(2.5f);
        stream.WriteString(u"wide");
        stream.WriteVector3({1.0f, 2.0f, 3.0f, 1.0f});
        stream.WriteVector4Half({0.5f, 0.25f, 0.0f, 1.0f});
        stream.WriteDirection({0.0f, 1.0f, 0.0f, 0.0f}, 0.5f);
        // Kinds: int, float, wide string, vector, half vector, direction;
        // then the same in a different order.
        Bytes seed = form == 0 ? Bytes{5, 0, 1, 4, 5, 6, 9} : Bytes{3, 0, 9, 4, 1};
        seed.insert(seed.end(), stream.Data(), stream.Data() + stream.Size());
        Seed(root, "fuzz_serial", form == 0 ? "written.bin" : "reordered.bin", seed);
    }
}

// A terrain piece of its own shape: wider, without a growth map, materials
// or texture layers.
void TerrainPieces(const fs::path& root) {
    datakit::ShfbSpec plain;
    plain.width = 4;
    plain.depth = 4;
    // Heights and material indices both need width times depth entries, here 4 * 4 = 16; resize
    // both when the dimensions change.
    plain.heights.resize(16);
    // The heights cycle through -1.5, -0.5, 0.5, 1.5 and 2.5. As the cycle of five does not fit a
    // row of four, the rows begin at -1.5, 2.5, 1.5 and 0.5, and no two are alike.
    for (size_t i = 0; i < plain.heights.size(); ++i) plain.heights[i] = static_cast<float>(i % 5) - 1.5f;
    plain.materialIndices.assign(16, 0);
    Seed(root, "fuzz_shfb", "plain.shfb", datakit::WriteShfb(plain, datakit::Endian::Big));
}

// Wave-name lists: voice lines in both byte orders, names that share a
// prefix, and an empty list.
void WaveNameLists(const fs::path& root) {
    // V_ALERT is a complete name and also the start of V_ALERT_LONG, which tells an exact match
    // from a prefix match. The numbers jump from 2 to 7 to 9, so they cannot be mistaken for
    // positions in the list.
    const std::vector<datakit::WaveName> lines = {
        {"V_RADIO_01", 0}, {"V_RADIO_02", 1}, {"V_ALERT", 2}, {"V_ALERT_LONG", 7}, {"\x83\x7B\x83\x43", 9}};
    Seed(root, "fuzz_wave_name_list", "big.awe", datakit::WriteWaveNameList(lines, datakit::Endian::Big));
    Seed(root, "fuzz_wave_name_list", "little.awe", datakit::WriteWaveNameList(lines, datakit::Endian::Little));
    Seed(root, "fuzz_wave_name_list", "empty.awe", datakit::WriteWaveNameList({}, datakit::Endian::Big));
}

}  // namespace

// Weapon documents: a plain weapon in both byte orders, a shotgun with a
// fan and placed bullets, an energy weapon, one without a required key.
void WeaponFiles(const fs::path& root) {
    using datakit::TpoNode;
    const std::u16string weapon = u"FuzzWeapon";
    // A writer with nothing set already yields the plain weapon. Each variant below starts from a
    // new writer, so it differs from this one only in the keys it sets or removes.
    datakit::WeaponParamWriter plain;
    Seed(root, "fuzz_weapon", "plain.tpo", plain.Write(weapon));
    Seed(root, "fuzz_weapon", "plain_big.tpo", plain.Write(weapon, datakit::Endian::Big));
    datakit::WeaponParamWriter shotgun;
    shotgun.Set(u"FireCount", TpoNode::Int(8))
        .Set(u"FireSpreadType", TpoNode::Int(2))
        .Set(u"FireSpreadWidth", TpoNode::Float(0.2f))
        .Set(u"FireBurstCount", TpoNode::Int(3))
        .Set(u"SecondaryFire_Type", TpoNode::Int(2))
        .Set(u"ReloadInit", TpoNode::Float(0.5f))
        .Set(u"FireVector", TpoNode::Array({TpoNode::Float(0), TpoNode::Float(0.1f), TpoNode::Float(1)}));
    Seed(root, "fuzz_weapon", "shotgun.tpo", shotgun.Write(weapon));
    datakit::WeaponParamWriter energy;
    energy.Set(u"EnergyChargeRequire", TpoNode::Float(100))
        .Set(u"ReloadType", TpoNode::Int(1))
        .Set(u"ReloadTime", TpoNode::Int(0))
        .Set(u"SecondaryFire_Type", TpoNode::Int(1))
        .Set(u"SecondaryFire_Parameter", TpoNode::Float(4));
    Seed(root, "fuzz_weapon", "energy.tpo", energy.Write(weapon));
    datakit::WeaponParamWriter lacking;
    // Removing the key leaves it out of the document altogether, which is a different case from a
    // key that is present with a zero value.
    lacking.Remove(u"AmmoCount");
    Seed(root, "fuzz_weapon", "lacking.tpo", lacking.Write(weapon));
}

void AnimationControllers(const fs::path& root) {
    // The names come from the seed list itself and share one folder, so they must differ from each
    // other or a later file replaces an earlier one.
    for (const auto& [name, bytes] : fuzzseed::CasSeedFiles()) Seed(root, "fuzz_cas", name, bytes);
}

int main(int argc, char** argv) {
    // Exactly one argument is accepted. The folder need not exist, since Seed creates the path
    // down to each target's folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    PackedArchives(root);
    ParameterFiles(root);
    StreamArchives(root);
    GraphicsFiles(root);
    Texts(root);
    TerrainPieces(root);
    WeaponFiles(root);
    WaveNameLists(root);
    AnimationControllers(root);
    // Status 1 means that at least one seed could not be written, though others may be in place; 2
    // is kept for wrong usage, where nothing was written.
    return g_failed ? 1 : 0;
}
