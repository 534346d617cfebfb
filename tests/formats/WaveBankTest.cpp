/*
 * Checks that WaveBank finds wave data by id in its AFS2 and CPK layouts, from a memory image,
 * from a file or from a separate copy of the header. Memory banks answer with a pointer into the
 * image and stream banks with a position in the file, both together with a size. The hand-laid
 * headers allow offsets that are wrong on purpose, while the datakit writers supply well-formed
 * banks. Several tests open a bank successfully and expect the failure at the lookup, because
 * entry ranges are checked there.
 */
#include <gtest/gtest.h>

#include "formats/WaveBank.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/common/ByteWriter.h"
#include "tools/datakit/sound/SoundBankWriter.h"

using audio::Afs2Header;
using audio::WaveBank;
using datakit::WaveEntry;

namespace {

// A hand-laid AFS2 header: ids and offsets exactly as given (offset width
// 4, id width 2), padded with zeros to `total` bytes.
std::vector<uint8_t> Header(const char* magic, uint16_t alignment, const std::vector<uint16_t>& ids,
                            const std::vector<uint32_t>& offsets, size_t total) {
    // The fixed part takes 16 bytes. N ids of 2 bytes and N + 1 offsets of 4 bytes follow, so the
    // header is 20 + 6N bytes long: 20 for no entries, 32 for two. The extra offset marks the end
    // of the last entry.
    datakit::ByteWriter w(datakit::Endian::Little);
    w.Raw(magic, 4);
    w.U8(1);
    w.U8(4);
    w.U8(2);
    w.U8(0);
    w.U32(static_cast<uint32_t>(ids.size()));
    w.U16(alignment);
    w.U16(0);
    for (uint16_t id : ids) w.U16(id);
    for (uint32_t o : offsets) w.U32(o);
    std::vector<uint8_t> bytes = w.Bytes();
    // Pads but never cuts: a total below the header length, such as 0, leaves the header whole.
    if (bytes.size() < total) bytes.resize(total, 0);
    return bytes;
}

std::vector<uint8_t> Fill(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // The pattern wraps at 256, and different seeds keep two entries from starting alike, so a
    // lookup that returns the wrong entry fails the comparison.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i);
    return v;
}

}  // namespace

TEST(WaveBankAfs2, EmptyBankAndAlignment) {
    // N = 0: the header and one offset.
    const std::vector<uint8_t> empty = Header("AFS2", 32, {}, {20}, 20);
    auto bank = WaveBank::OpenMemory(empty.data(), empty.size());
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->EntryCount(), 0u);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(bank->FindInMemory(0, &data, &size));

    // Alignment 32, offsets 40 and 100: the data start at 64, 36 bytes long.
    const std::vector<uint8_t> one = Header("AFS2", 32, {7}, {40, 100}, 100);
    Afs2Header header;
    ASSERT_TRUE(header.Open(one.data(), one.size()));
    // The start value 9 cannot be mistaken for the expected index 0.
    uint32_t index = 9;
    uint64_t start = 0;
    ASSERT_TRUE(header.Find(7, &index, &start, &size, one.size()));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(start, 64u);
    // The start is rounded up to the alignment but the end is not: 100 - 64 gives 36. Counting
    // from the unrounded 40 would give 60.
    EXPECT_EQ(size, 36u);
}

TEST(WaveBankAfs2, IdSearchAndMagics) {
    for (const char* magic : {"AFS2", "CRIP"}) {
        SCOPED_TRACE(magic);
        const std::vector<uint8_t> bytes = Header(magic, 1, {3, 9}, {30, 40, 50}, 50);
        auto bank = WaveBank::OpenMemory(bytes.data(), bytes.size());
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->Layout(), audio::WaveBankLayout::Afs2);
        EXPECT_EQ(bank->Kind(), audio::WaveBankKind::Memory);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(bank->FindInMemory(9, &data, &size));
        // The pointer leads into the caller's image, not to a copy, so the image must stay in
        // place while the data are in use.
        EXPECT_EQ(data, bytes.data() + 40);
        EXPECT_EQ(size, 10u);
        EXPECT_TRUE(bank->FindInMemory(3, &data, &size));
        // Id 5 lies between the stored 3 and 9, and -3 must not match 3: a search has to fail on
        // both and not settle for a near id.
        EXPECT_FALSE(bank->FindInMemory(5, &data, &size));
        EXPECT_FALSE(bank->FindInMemory(-3, &data, &size));
    }
}

TEST(WaveBankAfs2, EntryRangesStayInsideTheImage) {
    formatstest::FormatTraceCapture trace;
    // The end offset is exclusive, so an entry ending at 60 fits an image of 60 bytes and one
    // ending at 61 does not. For the start after the end, an unsigned 40 - 50 would give a huge
    // size, so the order has to be checked before subtracting.
    struct Case {
        const char* name;
        std::vector<uint32_t> offsets;
        size_t total;
        bool found;
    } const kCases[] = {
        {"end at the image end", {30, 60}, 60, true},
        {"end past the image", {30, 61}, 60, false},
        {"start after end", {50, 40}, 60, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Header("AFS2", 1, {4}, c.offsets, c.total);
        auto bank = WaveBank::OpenMemory(bytes.data(), bytes.size());
        // The bank opens even for the bad ranges; refusing them is left to the lookup.
        ASSERT_NE(bank, nullptr);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(bank->FindInMemory(4, &data, &size), c.found);
    }
    // A table that does not fit its image is no bank at all.
    const std::vector<uint8_t> cut = Header("AFS2", 1, {4, 5}, {30, 40, 50}, 0);
    // Two entries need 32 bytes. The 25 passed here end inside the offset table, which starts at
    // byte 20.
    EXPECT_EQ(WaveBank::OpenMemory(cut.data(), 25), nullptr);
}

TEST(WaveBankAfs2, TooManyEntriesForMemory) {
    formatstest::KitMessageCapture messages;
    // One entry more than a 16-bit count can express.
    std::vector<uint16_t> ids(65536);
    std::vector<uint32_t> offsets(65537, 0);
    const size_t header = 16 + 2 * ids.size() + 4 * offsets.size();
    // Each offset points to the end of the header, so the entries are empty and lie within the
    // image. That leaves the entry count as the thing to object to.
    for (auto& o : offsets) o = static_cast<uint32_t>(header);
    const std::vector<uint8_t> bytes = Header("AFS2", 1, ids, offsets, header);
    auto bank = WaveBank::OpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(bank, nullptr);
    // Too many entries give an open bank with none in it, not a null pointer, so callers cannot
    // rely on the null check alone.
    EXPECT_EQ(bank->EntryCount(), 0u);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "E2011121201:Num contents is over specified.(65536 in)");
}

TEST(WaveBankStream, LayoutsFromTheFile) {
    formatstest::KitMessageCapture messages;
    formatstest::FakeSoundFiles files;
    const std::vector<WaveEntry> entries = {{2, Fill(100, 1)}, {5, Fill(300, 2)}};
    files.files["afs2.awb"] = datakit::WriteAfs2(entries);
    files.files["cpk.awb"] = datakit::WriteCpkWaveBank(entries);
    // These bytes start with neither layout's mark, so the file is present but is no bank.
    files.files["other.awb"] = std::vector<uint8_t>(64, 'x');

    for (const char* path : {"afs2.awb", "cpk.awb"}) {
        SCOPED_TRACE(path);
        auto bank = WaveBank::OpenStream(files, path);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->Kind(), audio::WaveBankKind::Stream);
        EXPECT_EQ(bank->Layout(), std::string(path) == "cpk.awb" ? audio::WaveBankLayout::Cpk
                                                                  : audio::WaveBankLayout::Afs2);
        EXPECT_EQ(bank->EntryCount(), 2u);
        int64_t offset = 0;
        uint32_t size = 0;
        ASSERT_TRUE(bank->FindInFile(5, &offset, &size));
        ASSERT_EQ(size, 300u);
        const std::vector<uint8_t>& file = files.files[path];
        // The offset counts from the start of the file, and the bytes found there are compared
        // with what was written.
        EXPECT_TRUE(std::equal(entries[1].bytes.begin(), entries[1].bytes.end(), file.begin() + offset));
        // Cleared so that the count of one below covers the failed lookup alone.
        messages.Clear();
        EXPECT_FALSE(bank->FindInFile(6, &offset, &size));
        // A miss overwrites both outputs, so a position left from the earlier hit cannot be used
        // by accident.
        EXPECT_EQ(offset, -1);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(messages.Messages().size(), 1u);
    }
    messages.Clear();
    EXPECT_EQ(WaveBank::OpenStream(files, "other.awb"), nullptr);
    EXPECT_TRUE(messages.Has("E2011041901:Illegal AWB file."));
    int32_t error = 0;
    EXPECT_EQ(WaveBank::OpenStream(files, "missing.awb", &error), nullptr);
    EXPECT_EQ(error, -1);

    // The header may come from a copy; only the file's presence is checked.
    const std::vector<uint8_t> copy = datakit::Afs2HeaderOf(files.files["afs2.awb"]);
    auto fromCopy = WaveBank::OpenStreamFromHeader(files, "afs2.awb", copy.data(), copy.size());
    ASSERT_NE(fromCopy, nullptr);
    int64_t offset = 0;
    uint32_t size = 0;
    EXPECT_TRUE(fromCopy->FindInFile(2, &offset, &size));
    EXPECT_EQ(size, 100u);
    messages.Clear();
    // One byte short of the header is refused, which shows that the size passed in is checked
    // against the table.
    EXPECT_EQ(WaveBank::OpenStreamFromHeader(files, "afs2.awb", copy.data(), copy.size() - 1), nullptr);
    EXPECT_TRUE(messages.Has("E2011121202"));
}

TEST(WaveBankCpk, MemoryImageFindsByIdAndRefusesSmallImages) {
    formatstest::KitMessageCapture messages;
    const std::vector<WaveEntry> entries = {{1, Fill(50, 3)}, {4, Fill(70, 4)}};
    const std::vector<uint8_t> image = datakit::WriteCpkWaveBank(entries);
    auto bank = WaveBank::OpenMemory(image.data(), image.size());
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Layout(), audio::WaveBankLayout::Cpk);
    EXPECT_EQ(bank->EntryCount(), 2u);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(bank->FindInMemory(4, &data, &size));
    // Compared by content, since the writer decides where in the image the entry lies.
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), entries[1].bytes);
    EXPECT_EQ(WaveBank::OpenMemory(image.data(), 2000), nullptr);
    EXPECT_TRUE(messages.Has("E2009112001:Invalid parameter."));
}
