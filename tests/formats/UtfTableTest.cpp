/*
 * Writes tables with UtfWriter and reads them back through two readers: UtfTable finds columns by
 * name, while UtfPositional takes column numbers and keeps the layout in arrays that the caller
 * supplies. Both work on the caller's bytes in place: a patch made after opening shows in the next
 * UtfTable read, and a positional write shows to a table opened later. The byte vector must
 * therefore outlive the reader. The damage tests start from a good table and patch single fields,
 * so a refusal can be traced to one cause.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/UtfTable.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/cpk/UtfWriter.h"

using namespace audio;
using datakit::UtfCell;
using datakit::UtfStorage;
using datakit::UtfWriter;

namespace {

// One column of every type with two rows of distinct values.
std::vector<uint8_t> EveryTypeTable() {
    // Column names carry the type number, c0 to c12, so a test picks a type by name. The order
    // matters as well: WideningAndNarrowing reads past c5 into c6.
    UtfWriter w("Every");
    for (uint8_t t = 0; t <= 12; ++t) w.AddColumn("c" + std::to_string(t), t);
    for (int r = 0; r < 2; ++r) {
        // k is the row number plus one, which makes the varying cells differ between rows. Columns
        // c0, c2, c4 and c6 have their top bit set, so an unwanted sign extension would show in
        // the 64-bit value.
        const uint64_t k = r + 1;
        w.AddRow({UtfCell::Int(0x80 + k), UtfCell::Int(0x7F), UtfCell::Int(0x8001 + k), UtfCell::Int(0x1234),
                  UtfCell::Int(0x80000001u + k), UtfCell::Int(0x00012345), UtfCell::Int(0x8000000000000001ull + k),
                  UtfCell::Int(0x0102030405060708ull), UtfCell::Float(1.5f * float(k)), UtfCell::Int(0xA1A2A3A4A5A6A7A8ull),
                  UtfCell::Str(r ? "second" : "first"), UtfCell::Blob({1, 2, uint8_t(3 + r)}),
                  UtfCell::Pair(0x1111111111111111ull * k, 0x2222222222222222ull)});
    }
    return w.Build();
}

}  // namespace

TEST(UtfTable, EveryTypeRoundTrips) {
    const auto bytes = EveryTypeTable();
    auto t = UtfTable::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->Name(), "Every");
    EXPECT_EQ(t->ColumnCount(), 13);
    EXPECT_EQ(t->RowCount(), 2u);
    for (uint32_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const uint64_t k = r + 1;
        EXPECT_EQ(t->ReadValue(r, "c0").u64, 0x80 + k);
        EXPECT_EQ(t->ReadValue(r, "c2").u64, 0x8001 + k);
        EXPECT_EQ(t->ReadValue(r, "c4").u64, 0x80000001u + k);
        EXPECT_EQ(t->ReadValue(r, "c6").u64, 0x8000000000000001ull + k);
        float f;
        // A float cell arrives as its bit pattern in the low half of u64, not as a converted
        // number, so it has to be copied into a float.
        const uint32_t bits = static_cast<uint32_t>(t->ReadValue(r, "c8").u64);
        std::memcpy(&f, &bits, 4);
        EXPECT_EQ(f, 1.5f * float(k));
        EXPECT_EQ(t->ReadValue(r, "c9").u64, 0xA1A2A3A4A5A6A7A8ull);
        EXPECT_STREQ(t->ReadString(r, "c10"), r ? "second" : "first");
        const UtfValue blob = t->ReadValue(r, "c11");
        // Asserted, because the next line indexes the third byte of the blob.
        ASSERT_EQ(blob.size, 3);
        EXPECT_EQ(blob.blob[2], 3 + r);
        const UtfValue pair = t->ReadValue(r, "c12");
        EXPECT_EQ(pair.u64, 0x1111111111111111ull * k);
        EXPECT_EQ(pair.u64b, 0x2222222222222222ull);
    }
}

TEST(UtfTable, WideningAndNarrowing) {
    const auto bytes = EveryTypeTable();
    auto t = UtfTable::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    // Narrowing keeps the low bits: 0x00012345 reads as 0x2345 in 16 bits. The 8-byte, float and
    // string columns answer 0 to these integer reads and are not converted.
    struct Case {
        const char* column;
        uint16_t read16;
        uint32_t read32;
    } const kCases[] = {
        {"c1", 0x7F, 0x7F},           {"c3", 0x1234, 0x1234},       {"c5", 0x2345, 0x00012345},
        {"c6", 0, 0},                 {"c8", 0, 0},                 {"c10", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(t->Read16(0, c.column), c.read16);
        EXPECT_EQ(t->Read32(0, c.column), c.read32);
    }
    // Row 0 has k = 1, so the cell holds 0x80000002, which is negative as a signed number.
    EXPECT_EQ(t->ReadS32(0, "c4"), static_cast<int32_t>(0x80000002u));
    // A 64-bit read of a 4-byte cell takes the next four bytes of the row too.
    const uint64_t wide = t->Read64(0, "c5");
    // The row is big-endian, so the cell that was asked for ends up in the upper half. The lower
    // half holds the first four bytes of c6, which are 0x80000000 in row 0.
    EXPECT_EQ(wide >> 32, 0x00012345u);
    EXPECT_EQ(static_cast<uint32_t>(wide), static_cast<uint32_t>(0x8000000000000002ull >> 32));
    EXPECT_EQ(t->Read64(0, "c7"), 0x0102030405060708ull);
}

TEST(UtfTable, ConstantZeroAndMissingColumns) {
    UtfWriter w("Kinds");
    w.AddColumn("row", kUtfU32);
    w.AddColumn("k8", kUtfU8, UtfStorage::Constant, UtfCell::Int(0xAB));
    w.AddColumn("k32", kUtfU32, UtfStorage::Constant, UtfCell::Int(0x12345678));
    w.AddColumn("kstr", kUtfString, UtfStorage::Constant, UtfCell::Str("shared"));
    w.AddColumn("kblob", kUtfBlob, UtfStorage::Constant, UtfCell::Blob({9, 8}));
    w.AddColumn("zero", kUtfString, UtfStorage::Zero);
    // Names that repeat or differ in case: the lookups below must return the first exact match,
    // column 6, and not column 8.
    w.AddColumn("dup", kUtfU8, UtfStorage::Constant, UtfCell::Int(1));
    w.AddColumn("Dup", kUtfU8, UtfStorage::Constant, UtfCell::Int(2));
    w.AddColumn("dup", kUtfU8, UtfStorage::Constant, UtfCell::Int(3));
    w.AddColumn("", kUtfU8, UtfStorage::Constant, UtfCell::Int(4));
    // A row needs just the one cell, because the other columns are constant or zero and take
    // nothing from it. RowWidth() is 4 for the same reason.
    w.AddRow({UtfCell::Int(10)});
    w.AddRow({UtfCell::Int(11)});
    const auto bytes = w.Build();
    auto t = UtfTable::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    // Row 2 equals the row count: constants still answer, row cells read 0.
    for (uint32_t r = 0; r <= 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t->Read32(r, "row"), r < 2 ? 10 + r : 0u);
        EXPECT_EQ(t->Read16(r, "k8"), 0xAB);
        EXPECT_EQ(t->Read16(r, "k32"), 0x5678);
        EXPECT_EQ(t->Read32(r, "k32"), 0x12345678u);
        EXPECT_STREQ(t->ReadString(r, "kstr"), "shared");
        EXPECT_EQ(t->ReadValue(r, "kblob").size, 2);
        EXPECT_EQ(t->ReadString(r, "zero"), nullptr);
        EXPECT_EQ(t->Read32(r, "zero"), 0u);
    }
    EXPECT_EQ(t->RowWidth(), 4);
    EXPECT_EQ(t->ColumnIndex("dup"), 6);
    EXPECT_EQ(t->ColumnIndex("Dup"), 7);
    EXPECT_EQ(t->ColumnIndex("DUP"), -1);
    EXPECT_EQ(t->ColumnIndex(""), -1);
    // A size of -1 marks a column that does not exist. A blob that is refused reads as size 0
    // instead, so a caller can tell the two apart.
    EXPECT_EQ(t->ReadValue(0, "nothing").size, -1);
    EXPECT_EQ(t->ReadValue(0, "nothing").blob, nullptr);
    EXPECT_EQ(t->Read64(0, "nothing"), 0u);
}

TEST(UtfTable, StringOffsetZeroReadsAsNone) {
    UtfWriter w("S");
    w.AddColumn("s", kUtfString);
    w.AddRow({UtfCell::NoStr()});
    auto bytes = w.Build();
    auto t = UtfTable::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    // The readers differ on such a cell: UtfTable gives a null pointer, UtfPositional gives the
    // text <NULL>. Code that moves from one to the other must change its test for a missing
    // string.
    EXPECT_EQ(t->ReadString(0, "s"), nullptr);
    uint16_t rowOffsets[4];
    uint32_t constants[4];
    uint8_t types[4];
    UtfPositional p;
    // The 4 is the most columns that the caller's arrays can hold, not the number in the table,
    // which has one.
    ASSERT_TRUE(p.Open(bytes.data(), bytes.size(), 4, rowOffsets, constants, types));
    EXPECT_STREQ(p.ReadString(0, 0), "<NULL>");
}

TEST(UtfTable, SizeAndMagicChecks) {
    const auto bytes = EveryTypeTable();
    formatstest::FormatTraceCapture trace;
    EXPECT_TRUE(UtfTable::Open(bytes.data(), bytes.size()));
    // The stored size leaves out the first 8 bytes. With one byte cut off, stored size plus 8 is
    // one more than the bytes given, and the message prints both sides of that comparison.
    EXPECT_FALSE(UtfTable::Open(bytes.data(), bytes.size() - 1));
    EXPECT_TRUE(trace.Contains("E06100311:UTF header size error. (" + std::to_string(bytes.size() - 8) + ")+(8)>(" +
                               std::to_string(bytes.size() - 1) + ")"));
    auto bad = bytes;
    bad[0] = '#';
    EXPECT_FALSE(UtfTable::Open(bad.data(), bad.size()));
    EXPECT_TRUE(trace.Contains("E06100301:Invalid IFF header (mismatched four_cc)."));
}

// Header fields patched to point outside the table; each must be refused,
// never read.
TEST(UtfTable, RejectsOffsetsOutsideTheTable) {
    const auto good = EveryTypeTable();
    // Offsets in the header are compared with this stored size, so size + 1 is just past the end
    // for the string pool case.
    const uint32_t size = bytes::LoadBE32(good.data() + 4);
    struct Case {
        const char* name;
        size_t at;
        int width;
        uint32_t value;
    } const kCases[] = {
        {"table size below the header", 4, 4, 20},
        {"rows offset past end", 10, 2, 0xFFFF},
        {"string pool past end", 12, 4, size + 1},
        {"data pool past end", 16, 4, 0x7FFFFFFF},
        {"row count too large", 28, 4, 0x10000},
        {"row width too small for the columns", 26, 2, 4},
        {"column count past the schema", 24, 2, 0x4000},
    };
    formatstest::FormatTraceCapture trace;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps the damage to a single field.
        auto bad = good;
        if (c.width == 2) bytes::StoreBE16(bad.data() + c.at, static_cast<uint16_t>(c.value));
        else bytes::StoreBE32(bad.data() + c.at, c.value);
        // Cleared so that each case has to produce a trace line of its own.
        trace.Clear();
        EXPECT_FALSE(UtfTable::Open(bad.data(), bad.size()));
        EXPECT_FALSE(trace.Lines().empty());
    }
}

TEST(UtfTable, BlobOutsideTheTableReadsEmpty) {
    UtfWriter w("B");
    w.AddColumn("b", kUtfBlob);
    w.AddRow({UtfCell::Blob({1, 2, 3, 4})});
    auto bytes = w.Build();
    auto t = UtfTable::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    // The cell's size field is the last 4 bytes of the row.
    const size_t rowStart = 8 + bytes::LoadBE16(bytes.data() + 10);
    // Patched after the table was opened, so the check at read time has to catch it. The size is
    // close to the 32-bit limit: added to an offset of 16 or more in 32 bits, it would wrap to a
    // small number.
    bytes::StoreBE32(bytes.data() + rowStart + 4, 0xFFFFFFF0u);
    formatstest::FormatTraceCapture trace;
    const UtfValue v = t->ReadValue(0, "b");
    EXPECT_EQ(v.blob, nullptr);
    EXPECT_EQ(v.size, 0);
    EXPECT_TRUE(trace.Contains("lies outside the table"));
}

TEST(UtfPositional, ReadsWritesAndLimits) {
    UtfWriter w("P");
    w.AddColumn("a", kUtfU8);
    w.AddColumn("k", kUtfU16, UtfStorage::Constant, UtfCell::Int(0xBEEF));
    w.AddColumn("z", kUtfBlob, UtfStorage::Zero);
    w.AddColumn("f", kUtfFloat);
    w.AddColumn("b", kUtfBlob);
    w.AddColumn("w", kUtfU16);
    // Cells are matched to columns by position, so k and z need empty placeholders to keep the
    // later cells under their own columns.
    for (int r = 0; r < 3; ++r)
        w.AddRow({UtfCell::Int(r), {}, {}, UtfCell::Float(0.5f), UtfCell::Blob({uint8_t(r), 7}), UtfCell::Int(0)});
    auto bytes = w.Build();
    uint16_t rowOffsets[6];
    uint32_t constants[6];
    uint8_t types[6];
    UtfPositional p;
    formatstest::FormatTraceCapture trace;
    // Six columns do not fit a limit of 5, and the call must fail because the arrays it fills
    // would be too short.
    EXPECT_FALSE(p.Open(bytes.data(), bytes.size(), 5, rowOffsets, constants, types));
    EXPECT_TRUE(trace.Contains("E2010090700B:The number of Field exceeds the number of MAX Field."));
    ASSERT_TRUE(p.Open(bytes.data(), bytes.size(), 6, rowOffsets, constants, types));
    // Row cells are packed without padding: a takes 1 byte, f 4, b 8, which puts them at 0, 1 and
    // 5, and w at 13. An offset of 0xFFFF means no cell in the row; the constants entry then tells
    // a constant column (not zero) from a zero one (zero).
    EXPECT_EQ(rowOffsets[0], 0);
    EXPECT_EQ(rowOffsets[1], 0xFFFF);
    EXPECT_NE(constants[1], 0u);
    EXPECT_EQ(rowOffsets[2], 0xFFFF);
    EXPECT_EQ(constants[2], 0u);
    EXPECT_EQ(rowOffsets[3], 1);
    EXPECT_EQ(rowOffsets[4], 5);
    EXPECT_EQ(rowOffsets[5], 13);
    EXPECT_EQ(p.ReadU8(2, 0), 2);
    EXPECT_EQ(p.ReadU16(1, 1), 0xBEEF);
    EXPECT_EQ(p.ReadFloat32(1, 3), 0.5f);
    // Starts at 99 to show that the call sets the size to 0 even when there is no blob.
    uint32_t size = 99;
    EXPECT_EQ(p.ReadBlob(0, 2, &size), nullptr);
    EXPECT_EQ(size, 0u);
    const uint8_t* blob = p.ReadBlob(2, 4, &size);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(blob[0], 2);
    p.WriteU16(1, 5, 0x1234);
    p.WriteFloat32(2, 3, -2.0f);
    p.WriteU8(0, 1, 0x55);  // constant columns have no cell to write
    EXPECT_EQ(p.ReadU16(1, 5), 0x1234);
    // The neighbouring row must be untouched by the write to row 1.
    EXPECT_EQ(p.ReadU16(0, 5), 0);
    EXPECT_EQ(p.ReadFloat32(2, 3), -2.0f);
    EXPECT_EQ(p.ReadU16(0, 1), 0xBEEF);
    // The general reader sees the same big-endian bytes.
    auto t = UtfTable::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Read16(1, "w"), 0x1234);
}
