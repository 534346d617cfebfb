#include "base/fs/SsaArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/ssa/SsaWriter.h"

using tpk::fs::StreamArchiveReader;

namespace {

struct Seen {
    std::string name;
    std::string group;
    std::vector<uint8_t> data;
};

// Records every entry; optionally raises the quit flag after the n-th one.
class RecordingReader : public StreamArchiveReader {
public:
    std::vector<Seen> seen;
    std::vector<uint8_t> header;
    std::atomic<bool> quit{false};
    size_t quitAfter = SIZE_MAX;

    explicit RecordingReader(const std::vector<uint8_t>* memory = nullptr) {
        SetQuitFlag(&quit);
        if (memory)
            SetFileFactory([memory] { return tpk::fs::CreateMemorySsaFile(memory->data(), memory->size()); });
    }

protected:
    void OnHeader(const uint8_t* block, size_t size) override { header.assign(block, block + size); }
    void OnEntry(const tpk::fs::SsaEntryRecord& e) override {
        seen.push_back({tpk::text::Utf16ToUtf8(e.name), e.groupName ? tpk::text::Utf16ToUtf8(e.groupName) : "-",
                        std::vector<uint8_t>(e.data, e.data + e.size)});
        if (seen.size() >= quitAfter) quit = true;
    }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>((i / 7) * seed + (i % 3));
    return v;
}

// Four entries: compressed, passed over, stored as is, compressed again; two
// groups, one group name shared with an entry name to exercise pooling.
datakit::SsaArchiveSpec SampleSpec(datakit::Endian endian) {
    datakit::SsaArchiveSpec spec;
    spec.endian = endian;
    spec.groups = {u"model", u"tex"};
    spec.entries = {
        {u"body.mdb", Pattern(3000, 3), 0, 0, true, 1},
        {u"hidden.dds", Pattern(500, 5), 1, 0x01, true, 2},
        {u"tex", Pattern(77, 9), 1, 0, false, 3},
        {u"arm.mdb", Pattern(4096, 11), 0, 0, true, 4},
    };
    return spec;
}

const std::vector<Seen> kSampleSeen = {
    {"body.mdb", "model", Pattern(3000, 3)},
    {"tex", "tex", Pattern(77, 9)},
    {"arm.mdb", "model", Pattern(4096, 11)},
};

void ExpectSeen(const std::vector<Seen>& got, const std::vector<Seen>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].group, want[i].group);
        EXPECT_EQ(got[i].data, want[i].data);
    }
}

// A pass over damaged bytes fails with the given trace line, having handed
// on at most the first entriesBefore sample entries, unchanged.
void ExpectFailedPass(const std::vector<uint8_t>& bytes, const std::u16string& path, const std::string& trace,
                      size_t entriesBefore = 0) {
    testsupport::TraceCapture capture;
    RecordingReader reader(&bytes);
    EXPECT_FALSE(reader.Read(path));
    EXPECT_EQ(reader.GetStatus(), StreamArchiveReader::kStatusFailed);
    EXPECT_TRUE(capture.Contains(trace)) << trace;
    EXPECT_LE(reader.seen.size(), entriesBefore);
    const size_t seen = std::min(reader.seen.size(), kSampleSeen.size());
    ExpectSeen(std::vector<Seen>(reader.seen.begin(), reader.seen.begin() + seen),
               std::vector<Seen>(kSampleSeen.begin(), kSampleSeen.begin() + seen));
}

void PatchLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
void PatchBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

}  // namespace

TEST(StreamArchiveReader, ReadsArchivesOfEitherByteOrder) {
    std::vector<uint8_t> header[2];
    for (auto endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        SCOPED_TRACE(endian == datakit::Endian::Big ? "big" : "little");
        const auto bytes = datakit::WriteSsa(SampleSpec(endian));
        RecordingReader reader(&bytes);
        ASSERT_TRUE(reader.Read(u"sample.rab"));
        EXPECT_EQ(reader.GetStatus(), StreamArchiveReader::kStatusFinished);
        ExpectSeen(reader.seen, kSampleSeen);
        header[endian == datakit::Endian::Big] = reader.header;
    }
    // The converted block of the reversed file equals the little-endian one.
    EXPECT_EQ(header[0], header[1]);
}

// Both readers open through the engine's file layer: a virtual path reaches
// the archive through the path converter's folder mount.
TEST(StreamArchiveReader, ReadsVirtualPathsThroughTheFileLayer) {
    testsupport::TempDir dir;
    const auto good = datakit::WriteSsa(SampleSpec(datakit::Endian::Little));
    ASSERT_TRUE(dir.Write("Data/a.rab", good));
    // The layer reports a read that meets the end of the file as done; the
    // pass must still notice the missing bytes.
    ASSERT_TRUE(dir.Write("Data/cut.rab", std::vector<unsigned char>(good.begin(), good.end() - 10)));
    struct ConverterGuard {
        ~ConverterGuard() { tpk::fs::IoPathConverter::DestroyInstance(); }
    } guard;
    tpk::fs::IoPathConverter::CreateInstance()->AddMount(u"app:/", tpk::text::Utf8ToUtf16(dir.Path() + "/"));

    RecordingReader reader;
    ASSERT_TRUE(reader.Read(u"app:/Data/a.rab"));
    ASSERT_TRUE(reader.Read(u"app:/Data/a.rab"));
    ASSERT_EQ(reader.seen.size(), 2 * kSampleSeen.size());
    ExpectSeen(std::vector<Seen>(reader.seen.begin() + kSampleSeen.size(), reader.seen.end()), kSampleSeen);

    tpk::fs::RandomAccessArchive archive;
    ASSERT_TRUE(archive.Opne(u"app:/Data/a.rab"));
    tpk::fs::SsaHeader h;
    ASSERT_TRUE(tpk::fs::ssa::ReadHeader(archive.GetHeaderBlock().Data(), archive.GetHeaderBlock().Count(), h));
    EXPECT_EQ(h.entryCount, 4u);

    {
        testsupport::TraceCapture trace;
        reader.seen.clear();
        EXPECT_FALSE(reader.Read(u"app:/Data/cut.rab"));
        EXPECT_EQ(reader.GetStatus(), StreamArchiveReader::kStatusFailed);
        EXPECT_TRUE(trace.Contains("tpk::fs::StreamArchiveReader::OnWork(read error. : app:/Data/cut.rab)"));
        ASSERT_LE(reader.seen.size(), 2u);
        ExpectSeen(reader.seen, std::vector<Seen>(kSampleSeen.begin(), kSampleSeen.begin() + reader.seen.size()));
    }
    testsupport::TraceCapture trace;
    EXPECT_FALSE(reader.Read(u"app:/Data/missing.rab"));
    EXPECT_EQ(reader.GetStatus(), StreamArchiveReader::kStatusFailed);
    EXPECT_TRUE(trace.Contains("tpk::fs::StreamArchiveReader::OnWork(open error. : app:/Data/missing.rab)"));
}

// More entries than slots, sizes rising and falling, so each slot carries
// entries both smaller and larger than the one before it.
TEST(StreamArchiveReader, SlotsCarryEntriesOfVaryingSizes) {
    const size_t kSizes[] = {5000, 13, 0, 8, 4099, 1, 700, 9, 6000, 3, 64, 2};
    datakit::SsaArchiveSpec spec;
    spec.groups = {u"g"};
    std::vector<Seen> want;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const std::u16string name = u"e" + tpk::text::Utf8ToUtf16(std::to_string(i));
        const auto data = Pattern(kSizes[i], static_cast<uint8_t>(i + 1));
        spec.entries.push_back({name, data, 0, 0, i % 3 == 0, 0});
        want.push_back({tpk::text::Utf16ToUtf8(name), "g", data});
    }
    for (auto endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        spec.endian = endian;
        const auto bytes = datakit::WriteSsa(spec);
        RecordingReader reader(&bytes);
        ASSERT_TRUE(reader.Read(u"sizes.rab"));
        ExpectSeen(reader.seen, want);
    }
}

TEST(StreamArchiveReader, NoEntriesIsASuccessfulPass) {
    datakit::SsaArchiveSpec spec;
    const auto bytes = datakit::WriteSsa(spec);
    RecordingReader reader(&bytes);
    EXPECT_TRUE(reader.Read(u"empty"));
    EXPECT_EQ(reader.GetStatus(), StreamArchiveReader::kStatusFinished);
    EXPECT_TRUE(reader.seen.empty());
}

TEST(StreamArchiveReader, RefusesTheNeighbouringVersion) {
    for (auto endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        auto spec = SampleSpec(endian);
        spec.version = 0x10F;
        ExpectFailedPass(datakit::WriteSsa(spec), u"old.rab",
                         "tpk::fs::StreamArchiveReader::OnWork( Error input file : old.rab )");
    }
}

TEST(StreamArchiveReader, QuitFlagStopsThePass) {
    const auto bytes = datakit::WriteSsa(SampleSpec(datakit::Endian::Little));
    RecordingReader reader(&bytes);
    reader.quitAfter = 1;
    EXPECT_FALSE(reader.Read(u"q"));
    EXPECT_EQ(reader.GetStatus(), StreamArchiveReader::kStatusStopped);
    EXPECT_EQ(reader.seen.size(), 1u);
    // Cleared, the same reader makes a full pass again.
    reader.quit = false;
    reader.quitAfter = SIZE_MAX;
    reader.seen.clear();
    EXPECT_TRUE(reader.Read(u"q"));
    EXPECT_EQ(reader.seen.size(), kSampleSeen.size());
}

// Each damaged archive breaks exactly one rule of the header and its tables,
// so that every check is needed for its row to fail.
TEST(StreamArchiveReader, DamagedArchivesFailWithoutStaleEntries) {
    datakit::SsaLayout layout;
    const auto good = datakit::WriteSsa(SampleSpec(datakit::Endian::Little), &layout);
    // Where the writer put the parts of the sample: header words, 4 entries,
    // 4 name records sorted by name ("arm.mdb" first), 2 group slots, names.
    const uint32_t entryTable = 40, nameTable = 168, groupTable = 200;
    ASSERT_EQ(Le32(good, 24), entryTable);
    ASSERT_EQ(Le32(good, 28), nameTable);
    ASSERT_EQ(Le32(good, 36), groupTable);
    const uint32_t largestStored = Le32(good, 12);
    const uint32_t bodyName = entryTable + Le32(good, entryTable);  // "body.mdb"
    ASSERT_EQ(Le32(good, 16), 4096u);
    ASSERT_GT(largestStored - 1, 4096u / 9);  // one less still covers the expansion bound

    // An archive of one small stored entry: its largest entry fits any cut.
    datakit::SsaArchiveSpec tinySpec;
    tinySpec.entries = {{u"a", {1, 2, 3, 4}, 0, 0, false, 0}};
    datakit::SsaLayout tinyLayout;
    const auto tiny = datakit::WriteSsa(tinySpec, &tinyLayout);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
        size_t entriesBefore;
    };
    auto cut = [](const std::vector<uint8_t>& from, size_t size) {
        return std::vector<uint8_t>(from.begin(), from.begin() + size);
    };
    auto patched = [&](size_t at, uint32_t v) {
        auto b = good;
        PatchLe32(b, at, v);
        return b;
    };
    auto groupsWrapping = patched(36, layout.headerBlockSize);
    PatchLe32(groupsWrapping, 32, 0x40000000);
    auto groupsOverNames = patched(36, nameTable);
    PatchLe32(groupsOverNames, 32, 1);
    // The block ends in zero padding; made non-zero it is a name without an end.
    std::vector<uint8_t> endless = patched(layout.headerBlockSize - 4, 0x00410041);
    PatchLe32(endless, groupTable + 4, layout.headerBlockSize - 4 - (groupTable + 4));
    std::vector<uint8_t> badCmpl = good;
    badCmpl[layout.entryDataOffsets[3] + 7] ^= 0x40;  // expanded size no longer matches the stream
    const Case kCases[] = {
        {"cut in header", cut(good, 30), "OnWork( Error input file : bad.rab )", 0},
        {"cut in header block", cut(tiny, tinyLayout.headerBlockSize - 4), "OnWork(bad header sizes. : bad.rab)", 0},
        {"cut in first entry, shorter than its largest", cut(good, layout.entryDataOffsets[0] + 5),
         "OnWork(bad header sizes. : bad.rab)", 0},
        {"cut in last entry", cut(good, good.size() - 10), "OnWork(read error. : bad.rab)", 2},
        {"header block below 40", patched(8, 12), "OnWork(bad header sizes. : bad.rab)", 0},
        {"header block past the file", patched(8, static_cast<uint32_t>(good.size() + 1)),
         "OnWork(bad header sizes. : bad.rab)", 0},
        {"largest entry past the file", patched(12, static_cast<uint32_t>(good.size() + 1)),
         "OnWork(bad header sizes. : bad.rab)", 0},
        {"expansion bound", patched(16, largestStored * 9 + 1), "SwapEndian( error. : bad.rab)", 0},
        // A table that starts at the block's end: every other rule holds, so
        // only the bounds check keeps its first record from being read.
        {"entry table past the block", patched(24, layout.headerBlockSize), "SwapEndian( error. : bad.rab)", 0},
        {"name table past the block", patched(28, layout.headerBlockSize), "SwapEndian( error. : bad.rab)", 0},
        {"group table past the block", patched(36, layout.headerBlockSize), "SwapEndian( error. : bad.rab)", 0},
        // 4 x 2^30 bytes of group slots wrap to 0 in 32 bits.
        {"group table of 2^30 slots past the block", groupsWrapping, "SwapEndian( error. : bad.rab)", 0},
        // Its one slot is record 0's name offset, which names "arm.mdb" from
        // either table.
        {"group table over the name table", groupsOverNames, "SwapEndian( error. : bad.rab)", 0},
        {"name outside", patched(entryTable + 32 * 2, 0x7FFFFFF0), "SwapEndian( error. : bad.rab)", 0},
        {"name just before the block", patched(entryTable, static_cast<uint32_t>(-2 - static_cast<int32_t>(entryTable))),
         "SwapEndian( error. : bad.rab)", 0},
        {"name without an end", endless, "SwapEndian( error. : bad.rab)", 0},
        {"odd name offset", patched(entryTable, bodyName + 1 - entryTable), "SwapEndian( error. : bad.rab)", 0},
        {"entry name in the name table", patched(entryTable, nameTable - entryTable),
         "SwapEndian( error. : bad.rab)", 0},
        {"record name in the header", patched(nameTable + 8, static_cast<uint32_t>(-static_cast<int32_t>(nameTable + 8))),
         "SwapEndian( error. : bad.rab)", 0},
        {"group name in the entry table", patched(groupTable, static_cast<uint32_t>(entryTable - groupTable)),
         "SwapEndian( error. : bad.rab)", 0},
        {"entry larger than largest", patched(12, largestStored - 1), "SwapEndian( error. : bad.rab)", 0},
        {"data offset past the end", patched(entryTable + 32 * 3 + 24, 0x7FFFFFFF), "OnWork(read error. : bad.rab)",
         2},
        {"corrupt compressed entry", badCmpl, "bad entry arm.mdb", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectFailedPass(c.bytes, u"bad.rab", c.trace, c.entriesBefore);
    }
}

// A one-word change to a big-endian archive: the first entry's name now
// points at the first name record. Converting that "name" would swap the
// record's words again, leaving an offset nobody checked, which a later
// look-up by name follows out of the block.
TEST(StreamArchiveReader, ABigEndianArchiveWhoseNameOffsetPointsIntoItsRecordTableIsRefused) {
    datakit::SsaLayout layout;
    const auto good = datakit::WriteSsa(SampleSpec(datakit::Endian::Big), &layout);
    const uint32_t entryTable = 40, nameTable = 168;
    auto bad = good;
    PatchBe32(bad, entryTable, nameTable - entryTable);

    ExpectFailedPass(bad, u"be.rab", "tpk::fs::ssa::SwapEndian( error. : be.rab)");
    std::vector<uint8_t> badBlock(bad.begin(), bad.begin() + layout.headerBlockSize);
    EXPECT_FALSE(tpk::fs::ssa::SwapEndian(badBlock.data(), badBlock.size()));
    // The unchanged archive converts, and the name table finds every entry.
    std::vector<uint8_t> block(good.begin(), good.begin() + layout.headerBlockSize);
    ASSERT_TRUE(tpk::fs::ssa::SwapEndian(block.data(), block.size()));
    const char16_t* const kNames[] = {u"body.mdb", u"hidden.dds", u"tex", u"arm.mdb"};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(tpk::SsaFindIndex(block.data(), kNames[i]), i);
}

TEST(RandomAccessArchive, OpnesEitherOrderAndKeepsTheBlockAsStored) {
    for (auto endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        datakit::SsaLayout layout;
        const auto bytes = datakit::WriteSsa(SampleSpec(endian), &layout);
        tpk::fs::RandomAccessArchive archive;
        archive.SetFileFactory([&] { return tpk::fs::CreateMemorySsaFile(bytes.data(), bytes.size()); });
        ASSERT_TRUE(archive.Opne(u"r.rab"));
        const auto& block = archive.GetHeaderBlock();
        ASSERT_EQ(block.Count(), layout.headerBlockSize);
        EXPECT_EQ(0, std::memcmp(block.Data(), bytes.data(), layout.headerBlockSize));
        tpk::fs::SsaHeader h;
        ASSERT_TRUE(tpk::fs::ssa::ReadHeader(block.Data(), block.Count(), h));
        EXPECT_EQ(archive.GetWorkBuffer().Count(), h.largestStored);
        EXPECT_EQ(h.entryCount, 4u);
    }
    auto spec = SampleSpec(datakit::Endian::Little);
    spec.version = 0x111;
    const auto wrong = datakit::WriteSsa(spec);
    tpk::fs::RandomAccessArchive archive;
    archive.SetFileFactory([&] { return tpk::fs::CreateMemorySsaFile(wrong.data(), wrong.size()); });
    EXPECT_FALSE(archive.Opne(u"w.rab"));

    testsupport::TraceCapture trace;
    tpk::fs::RandomAccessArchive missing;
    EXPECT_FALSE(missing.Opne(u"/nonexistent/dir/x.rab"));
    EXPECT_TRUE(trace.Contains("RandomAccessArchive::Opne( error : /nonexistent/dir/x.rab )"));
}
