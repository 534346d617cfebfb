/*
 * Builds TPO blobs in memory with the kit's writer and checks what the document reader makes of
 * them. The writer gives the same content in little- or big-endian order; Attach validates a blob
 * and converts it in place to host order, and lookups by name and typed reads then work on the
 * caller's bytes. A blob therefore has to outlive the document attached to it, and a test that
 * needs the stored bytes copies them before attaching. Another test damages chosen header and
 * record fields and expects Attach to refuse them. The last test lays out an archive name table by
 * hand for the related name search.
 */
#include "base/data/Tpo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace {

using datakit::Endian;
using datakit::TpoNode;
using datakit::TpoWriter;

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// A document with every value kind, pooled strings, an alias, nested arrays
// and a unit >= 0x8000 in one name.
TpoWriter MakeSample() {
    TpoWriter w;
    w.Add(u"zeta", TpoNode::Int(-7));
    w.Add(u"alpha", TpoNode::Float(2.5f));
    // The text alpha now serves a name, this value and an element of the nested array below. A
    // converter that swapped the pooled copy at each reference would swap it more than once, and
    // an even number of swaps puts it back in the stored order.
    w.Add(u"beta", TpoNode::String(u"alpha"));  // shares the name's string
    w.Add(u"betamax", TpoNode::String(u"\u00e9t\u00e9 \u8000"));
    w.Add(u"\u8000wide", TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(2.0f)}));
    w.Add(u"color", TpoNode::Array({TpoNode::Float(0.1f), TpoNode::Float(0.2f), TpoNode::Float(0.3f),
                                    TpoNode::Float(0.4f), TpoNode::Float(0.5f), TpoNode::Float(0.6f)}));
    w.Add(u"nested", TpoNode::Array({TpoNode::Array({TpoNode::String(u"alpha"), TpoNode::Int(9)}),
                                     TpoNode::Array({}), TpoNode::String(u"")}));
    w.Add(u"shader", TpoNode::Data(Bytes({0x01, 0x02, 0x03, 0x04, 0x05})));
    w.Add(u"mixed", TpoNode::Array({TpoNode::Float(3.0f), TpoNode::Int(5), TpoNode::Float(4.0f)}));
    w.Add(u"empty", TpoNode::String(u""));
    // Ties a second name to value index 0, so gamma and zeta both read as -7.
    w.AddAlias(u"gamma", 0);
    // One entry of two 32-bit integers, 8 bytes, which the swap test reads back through
    // thirdOffset.
    w.AddThird(11, 12);
    return w;
}

// Gives the float that has the same 32 bits as v, without converting the number. Bits(1) is
// 0x00000001, about 1.4e-45, whereas 1.0f is 0x3F800000. The copy through memcpy avoids reading an
// int through a float pointer, which the language does not allow.
float Bits(int32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

TEST(Tpo, SwappedDocumentAttachesEqualToItsNativeTwin) {
    TpoWriter writer = MakeSample();
    auto little = writer.Write(Endian::Little);
    auto big = writer.Write(Endian::Big);
    // Guards the comparison after Attach: if both byte orders gave the same bytes, little
    // equalling big later would prove nothing.
    ASSERT_NE(little, big);
    // Attach takes a writable blob, so the stored bytes are copied first to have something to
    // compare with.
    const auto storedLittle = little;

    tpk::TpoDocument native, swapped;
    ASSERT_TRUE(native.Attach(little.data(), little.size()));
    EXPECT_EQ(storedLittle, little);  // host order: untouched
    // From here on big holds host-order data, since the conversion happens inside the vector.
    ASSERT_TRUE(swapped.Attach(big.data(), big.size()));
    EXPECT_EQ(little, big);  // shared strings swapped once, data blocks as stored

    // Attaching the converted blob again leaves it as it is.
    ASSERT_TRUE(swapped.Attach(big.data(), big.size()));
    EXPECT_EQ(little, big);

    EXPECT_EQ(-7, swapped.GetInt(u"zeta"));
    EXPECT_EQ(-7, swapped.GetInt(u"gamma"));
    EXPECT_EQ(2.5f, swapped.GetFloat(u"alpha"));
    EXPECT_EQ(std::u16string(u"alpha"), swapped.GetString(u"beta"));
    EXPECT_EQ(std::u16string(u"\u00e9t\u00e9 \u8000"), swapped.GetString(u"betamax"));
    EXPECT_EQ(std::u16string(), swapped.GetString(u"empty"));
    size_t size = 0;
    const uint8_t* data = swapped.FindValue(u"shader")->GetData(&size);
    ASSERT_EQ(5u, size);
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5}), std::vector<uint8_t>(data, data + size));
    const tpk::TpoValue* nested = swapped.FindValue(u"nested");
    ASSERT_EQ(3, nested->GetArrayCount());
    EXPECT_EQ(std::u16string(u"alpha"), nested->GetElement(0)->GetElement(0)->GetString());
    EXPECT_EQ(9, nested->GetElement(0)->GetElement(1)->GetInt());
    EXPECT_EQ(0, nested->GetElement(1)->GetArrayCount());
    EXPECT_EQ(std::u16string(), nested->GetElement(2)->GetString());
    // The third table is converted with the rest.
    EXPECT_EQ(1, swapped.GetHeader()->thirdCount);
    // The 8 bytes are copied into real integers, so the entry can be read without forming an
    // integer pointer into a byte buffer.
    int32_t third[2];
    std::memcpy(third, big.data() + swapped.GetHeader()->thirdOffset, 8);
    EXPECT_EQ(11, third[0]);
    EXPECT_EQ(12, third[1]);
}

// Names are added out of order and value i holds the integer i. FindIndex answers with the value
// index, not with the rank among the sorted names: alpha sorts first but was added third, so it
// gives 2.
TEST(Tpo, FindIndexBoundaries) {
    TpoWriter writer;
    writer.Add(u"beta", TpoNode::Int(0));
    // This unit shows how names are compared. Taken as a signed 16-bit number it would be -32768
    // and sort before the letters; unsigned it is 32768 and sorts after z, which is 122.
    writer.Add(u"\u8000", TpoNode::Int(1));
    writer.Add(u"alpha", TpoNode::Int(2));
    writer.Add(u"betamax", TpoNode::Int(3));
    writer.Add(u"zeta", TpoNode::Int(4));
    for (Endian endian : {Endian::Little, Endian::Big}) {
        auto blob = writer.Write(endian);
        tpk::TpoDocument doc;
        ASSERT_TRUE(doc.Attach(blob.data(), blob.size()));
        struct Case {
            const char16_t* key;
            int32_t index;
        };
        // The sorted order is alpha, beta, betamax, zeta, 0x8000. The key bet falls between alpha
        // and beta, and betamaxx between betamax and zeta. A search that compared just the shared
        // length would wrongly accept them as beta and betamax.
        const Case kCases[] = {
            {u"alpha", 2},       // first name
            {u"\u8000", 1},      // last name: sorts after every ASCII name
            {u"aaa", -1},        // before the first
            {u"\uffff", -1},     // after the last
            {u"bet", -1},        // prefix of a longer name
            {u"beta", 0},        // a name that is the prefix of the next
            {u"betamax", 3},     //
            {u"betamaxx", -1},   // a name that is a prefix of the key
            {u"zz", -1},         // between ASCII and the wide name
            {u"", -1},           //
        };
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << "endian " << static_cast<int>(endian) << " key index " << c.index);
            EXPECT_EQ(c.index, doc.FindIndex(c.key));
            EXPECT_EQ(c.index < 0, doc.FindValue(c.key) == nullptr);
            if (c.index >= 0) {
                // The default of -1 differs from the stored numbers 0 to 4, so a read that fell
                // back to it would show up here.
                EXPECT_EQ(c.index, doc.FindValue(c.key)->GetInt(-1));
            }
        }
        EXPECT_EQ(-1, doc.FindIndex(nullptr));
    }

    auto blob = TpoWriter().Write(Endian::Little);
    tpk::TpoDocument empty;
    // Lookups have to cope with a document that has no blob yet as well as with an attached one
    // whose name count is 0.
    EXPECT_EQ(-1, empty.FindIndex(u"x"));
    EXPECT_EQ(nullptr, empty.FindValue(u"x"));
    ASSERT_TRUE(empty.Attach(blob.data(), blob.size()));
    EXPECT_EQ(0, empty.GetHeader()->nameCount);
    EXPECT_EQ(-1, empty.FindIndex(u"x"));
}

// The result behaves as (0, 0, 0, 1) with the leading components replaced by up to four array
// elements. The array (5, 6) gives (5, 6, 0, 1), and the array of six stops after 4, leaving out 5
// and 6. A missing name passes a null value on, which must give the default as well.
TEST(Tpo, ReadVector4) {
    TpoWriter writer;
    writer.Add(u"two", TpoNode::Array({TpoNode::Float(5.0f), TpoNode::Float(6.0f)}));
    writer.Add(u"three", TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(3.0f)}));
    writer.Add(u"six", TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(3.0f),
                                       TpoNode::Float(4.0f), TpoNode::Float(5.0f), TpoNode::Float(6.0f)}));
    writer.Add(u"none", TpoNode::Array({}));
    writer.Add(u"ints", TpoNode::Array({TpoNode::Int(1), TpoNode::Float(2.0f)}));
    writer.Add(u"scalar", TpoNode::Float(7.0f));
    auto blob = writer.Write(Endian::Big);
    tpk::TpoDocument doc;
    ASSERT_TRUE(doc.Attach(blob.data(), blob.size()));
    struct Case {
        const char16_t* key;
        float expected[4];
    };
    const Case kCases[] = {
        {u"two", {5.0f, 6.0f, 0.0f, 1.0f}},
        {u"three", {1.0f, 2.0f, 3.0f, 1.0f}},
        {u"six", {1.0f, 2.0f, 3.0f, 4.0f}},
        {u"none", {0.0f, 0.0f, 0.0f, 1.0f}},
        {u"ints", {Bits(1), 2.0f, 0.0f, 1.0f}},  // integer elements keep their bits
        {u"scalar", {0.0f, 0.0f, 0.0f, 1.0f}},   // not an array: the default
        {u"missing", {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.key));
        const tpk::TpoVector4 v = tpk::ReadTpoVector4(doc.FindValue(c.key));
        // Compares bit patterns, which is stricter than ==: a -0.0f in a default component would
        // fail here although it equals 0.0f.
        EXPECT_EQ(0, std::memcmp(c.expected, v.v, sizeof v.v));
    }
}

TEST(Tpo, TypedReadsGiveDefaultOnMismatch) {
    auto blob = MakeSample().Write(Endian::Little);
    tpk::TpoDocument doc;
    ASSERT_TRUE(doc.Attach(blob.data(), blob.size()));
    // Typed reads do not convert between kinds: alpha holds 2.5f, and asking for an integer gives
    // the caller's 42, not 2.
    EXPECT_EQ(42, doc.GetInt(u"alpha", 42));     // a float
    EXPECT_EQ(1.5f, doc.GetFloat(u"zeta", 1.5f));  // an int
    EXPECT_EQ(nullptr, doc.GetString(u"zeta"));
    EXPECT_EQ(42, doc.GetInt(u"missing", 42));
    const tpk::TpoValue* color = doc.FindValue(u"color");
    // The array has six elements, so 5 is the last index and 6 the first one past it.
    EXPECT_EQ(nullptr, color->GetElement(6));
    EXPECT_EQ(nullptr, color->GetElement(-1));
    EXPECT_EQ(nullptr, doc.FindValue(u"zeta")->GetElement(0));
    // Starting from 99 shows that GetData on a value of another kind writes 0 to the size instead
    // of leaving it alone.
    size_t size = 99;
    EXPECT_EQ(nullptr, color->GetData(&size));
    EXPECT_EQ(0u, size);
    // Valid value indices end at the count minus one, so the count itself must give null.
    EXPECT_EQ(nullptr, doc.GetValue(doc.GetValueCount()));
}

// Overwrites four bytes in the blob's own byte order, so that a patch means the same number in
// both variants. The value 0x0103 becomes 03 01 00 00 in little-endian and 00 00 01 03 in
// big-endian order. The caller keeps at + 3 inside the blob.
void Put32(std::vector<uint8_t>& blob, size_t at, uint32_t v, Endian endian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = endian == Endian::Little ? 8 * i : 8 * (3 - i);
        blob[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}

TEST(Tpo, MalformedBlobsAreRejectedUntouched) {
    // Values: 0 "list" array of 2 (elements at 56), 1 "name" string, 2 "raw" data of 3 bytes.
    TpoWriter writer;
    writer.Add(u"list", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"s")}));
    writer.Add(u"name", TpoNode::String(u"text"));
    writer.Add(u"raw", TpoNode::Data(Bytes({7, 8, 9})));
    // The header takes 32 bytes and a value record 12, so three records end at 32 + 3 * 12 = 68,
    // where the elements of list begin. Inside a record the kind is at +0, the count or byte size
    // at +4 and the offset at +8, counted from the start of that record. Adding, removing or
    // reordering values above changes these positions.
    const size_t list = 32, name = 44, raw = 56, element0 = 68;
    const auto& layout = writer.LastLayout();

    // A name entry takes 8 bytes: the string offset, counted from the entry itself, then the value
    // index. An offset of -names - 2 therefore leads 2 bytes before the blob. In the second entry,
    // strings + 2 - names - 8 leads to the second unit of the string area's first string.
    struct Patch {
        size_t at;
        uint32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Patch> patches;
        size_t cut = 0;  // bytes removed from the end
    };
    for (Endian endian : {Endian::Little, Endian::Big}) {
        const auto good = writer.Write(endian);
        // The last string's terminator may be followed by more zero units, so the loop below walks
        // back two bytes at a time to the first zero of that run. Cutting there leaves the string
        // without an end. Joining both bytes with OR tests a unit for zero in either byte order.
        const size_t size = good.size();
        // Cutting the blob just before the last string's zero unit.
        size_t lastZero = size - 2;
        while (lastZero > 0 && (good[lastZero - 2] | good[lastZero - 1]) == 0) lastZero -= 2;
        // Several numbers sit where arithmetic goes wrong. A count of 0x15555556 times 12 is
        // 0x100000008, which shrinks to 8 in 32 bits and would pass a narrow size check;
        // 0x40000000 elements shrink to 0. In the cycle, element 0 becomes an array with offset 32
        // - 68 = -36, leading back to list, so an unguarded walk would not end. Value index 3
        // would land on the element record at 68, which exists but lies outside the table of three
        // values.
        const Case kCases[] = {
            {"truncated header", {}, size - 20},
            {"wrong magic", {{0, 0x004F5055}}},
            {"wrong version", {{4, 0x0103}}},
            {"value table past the end", {{12, static_cast<uint32_t>(size)}}},
            {"value count overflow", {{8, 0x7FFFFFFF}}},
            {"value count 0x15555556 wraps 32 bits", {{8, 0x15555556}}},
            {"negative value count", {{8, 0xFFFFFFFF}}},
            {"misaligned value table", {{12, 34}}},
            {"name table past the end", {{20, static_cast<uint32_t>(size - 4)}}},
            {"name string before the blob", {{layout.names, static_cast<uint32_t>(-int32_t(layout.names) - 2)}}},
            {"name string past the end", {{layout.names, static_cast<uint32_t>(size)}}},
            {"name string inside another", {{layout.names + 8, static_cast<uint32_t>(layout.strings + 2 - layout.names - 8)}}},
            {"value index out of range", {{layout.names + 4, 3}}},
            {"unterminated string", {}, size - lastZero},
            {"array elements past the end", {{list + 8, static_cast<uint32_t>(size)}}},
            {"array count overflow", {{list + 4, 0x40000000}}},
            {"array cycle", {{element0, 0}, {element0 + 4, 1}, {element0 + 8, static_cast<uint32_t>(list - element0)}}},
            {"array of itself", {{list + 8, 0}}},
            {"string value past the end", {{name + 8, static_cast<uint32_t>(size - name)}}},
            {"data past the end", {{raw + 4, static_cast<uint32_t>(size)}}},
            {"negative data size", {{raw + 4, 0xFFFFFFF0}}},
            {"third table past the end", {{24, 1}, {28, static_cast<uint32_t>(size - 4)}}},
        };
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << (endian == Endian::Big ? " (big)" : " (little)"));
            auto blob = good;
            for (const auto& p : c.patches) Put32(blob, p.at, p.value, endian);
            blob.resize(size - c.cut);
            // Asks for the spare capacity to be given up, so that a read past the cut end is more
            // likely to leave the allocation and be noticed by a memory checker.
            blob.shrink_to_fit();
            // For big-endian blobs this also catches a converter that swaps while it checks: a
            // fault found in a late record must not leave earlier ones converted.
            const auto before = blob;
            // Created anew for each case, so a message from the case before cannot satisfy the
            // check below.
            testsupport::TraceCapture trace;
            tpk::TpoDocument doc;
            EXPECT_FALSE(doc.Attach(blob.data(), blob.size()));
            EXPECT_FALSE(doc.IsAttached());
            EXPECT_EQ(before, blob);
            EXPECT_TRUE(trace.Contains("invalid TPO data : "));
        }
    }
}

TEST(Tpo, FailedAttachKeepsFormerBlob) {
    auto good = MakeSample().Write(Endian::Little);
    // Sixteen bytes are half a header, so the second Attach must fail before it reaches a table.
    std::vector<uint8_t> bad(good.begin(), good.begin() + 16);
    tpk::TpoDocument doc;
    ASSERT_TRUE(doc.Attach(good.data(), good.size()));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(doc.Attach(bad.data(), bad.size()));
    // Equal pointers show that the document refers to the caller's memory and that the failed
    // Attach did not let go of it.
    EXPECT_EQ(good.data(), doc.GetBlob());
    EXPECT_EQ(-7, doc.GetInt(u"zeta"));

    // A blob that does not start on a 4-byte boundary.
    std::vector<uint8_t> shifted(good.size() + 1);
    std::memcpy(shifted.data() + 1, good.data(), good.size());
    // The content is a good blob, which leaves the odd start address as the reason for the
    // refusal.
    EXPECT_FALSE(doc.Attach(shifted.data() + 1, good.size()));
    EXPECT_EQ(good.data(), doc.GetBlob());
}

TEST(Tpo, SsaFindIndexSearchesTheArchiveNameTable) {
    // Header of 32 bytes: count at 20, table offset at 28; three names.
    datakit::ByteWriter w(Endian::Little);
    w.Zeros(32);
    w.PatchU32(20, 3);
    w.PatchU32(28, 40);
    w.Zeros(8);
    const std::u16string names[] = {u"A.DDS", u"B.DDS", u"\u8000"};
    const size_t strings = 40 + 3 * 8;
    size_t at = strings;
    for (size_t i = 0; i < 3; ++i) {
        // The offset counts from the entry itself. Entries lie at 40, 48 and 56 and strings at 64,
        // 76 and 88, which gives offsets of 24, 28 and 32. The second word, 10 to 12, is what the
        // search returns, so it cannot be confused with the entry's position.
        w.I32(static_cast<int32_t>(at - (40 + 8 * i)));
        w.I32(static_cast<int32_t>(10 + i));
        at += 2 * (names[i].size() + 1);
    }
    for (const auto& n : names) {
        for (char16_t c : n) w.U16(c);
        w.U16(0);
    }
    const uint8_t* header = w.Bytes().data();
    EXPECT_EQ(10, tpk::SsaFindIndex(header, u"A.DDS"));
    EXPECT_EQ(11, tpk::SsaFindIndex(header, u"B.DDS"));
    EXPECT_EQ(12, tpk::SsaFindIndex(header, u"\u8000"));
    // B.DD is a prefix of a stored name and C falls between B.DDS and the 0x8000 name, so neither
    // may settle for its neighbour.
    EXPECT_EQ(-1, tpk::SsaFindIndex(header, u"B.DD"));
    EXPECT_EQ(-1, tpk::SsaFindIndex(header, u"C"));
    EXPECT_EQ(-1, tpk::SsaFindIndex(nullptr, u"C"));
}

}  // namespace
