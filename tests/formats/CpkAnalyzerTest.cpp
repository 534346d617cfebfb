/*
 * Builds CPK archives with the datakit writer, mounts them from memory and checks what CpkAnalyzer
 * finds, reads and refuses. Most tests follow one path: describe the files, write the archive,
 * mount it through the Mounted helper, look an entry up by path, id or row, then read its bytes
 * and compare them with the source. Damage tests change bytes of a good archive, or sizes of a
 * good entry, and expect both a failure and a trace line. Mounting is a process of several steps,
 * and lookups give results only after it is done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "formats/ByteOrder.h"
#include "formats/CpkAnalyzer.h"
#include "formats/CpkChecksum.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"
#include "tools/datakit/cpk/CrilaylaWriter.h"

using namespace audio;
using datakit::CpkFileSpec;
using datakit::CpkItocForm;
using datakit::CpkWriteOptions;

namespace {

// Compressible content repeats a six-letter pattern shifted by the seed: seed 1 gives "bcdbce"
// again and again. Otherwise the bytes come from a seeded generator, so a failing case has the
// same bytes on the next run.
std::vector<uint8_t> Content(size_t n, uint32_t seed, bool compressible) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = compressible ? static_cast<uint8_t>("abcabd"[i % 6] + seed % 3) : rng();
    return v;
}

// Files in shuffled id order, with mixed case, nested and root-level names,
// some compressed and some large enough for the ITOC's 32-bit list.
std::vector<CpkFileSpec> SampleFiles() {
    std::vector<CpkFileSpec> f;
    // With i % 5 as the index, files 0, 4, 5 and 9 share data/maps, while files 1 and 6 lie at the
    // root.
    const char* dirs[] = {"data/maps", "", "Data/Sound", "zz", "data/maps"};
    // Id 2 is left out on purpose: the layout test uses it as an id that must not be found.
    const uint32_t ids[] = {7, 3, 12, 0, 9, 1, 30, 4, 22, 5};
    for (int i = 0; i < 10; ++i) {
        CpkFileSpec s;
        s.directory = dirs[i % 5];
        s.name = "File" + std::to_string(i) + (i % 2 ? ".bin" : ".DAT");
        s.id = ids[i];
        s.compress = i % 3 == 0;
        // Sizes run from 1 byte for file 0 to 4654 for file 9, except file 4. Its 70000 bytes do
        // not fit in 16 bits, and since 4 % 3 is 1 it is stored uncompressed, so the stored size
        // stays that large.
        s.data = Content(i == 4 ? 70000 : 1 + 517 * size_t(i), uint32_t(i), s.compress);
        s.user = "u" + std::to_string(i);
        f.push_back(s);
    }
    return f;
}

// Mounts a copy of the given bytes and keeps it for as long as the analyzer. The source points to
// range and range points into bytes, so copying or moving the object would leave the analyzer tied
// to the old one. Changing bytes in place, without resizing, is seen by later reads, which the
// file checksum test relies on.
struct Mounted {
    std::vector<uint8_t> bytes;
    MemoryRange range;
    CpkAnalyzer cpk;
    bool ok = false;
    Mounted(std::vector<uint8_t> b, uint64_t base = 0, CpkOptions options = {}) : bytes(std::move(b)) {
        range = {bytes.data(), bytes.size()};
        ok = cpk.MountNow(MemorySource(&range), "test.cpk", base, options);
    }
};

// Position of the second "@UTF" in a chunk: its first nested table.
size_t NestedTable(const std::vector<uint8_t>& b, uint64_t chunk) {
    // The chunk's own table starts 16 bytes into the chunk, so searching from byte 17 passes over
    // its magic. The search runs to the end of the archive and returns b.size() when nothing
    // matches, so the result is an index only if a nested table exists.
    const uint8_t magic[] = {'@', 'U', 'T', 'F'};
    auto it = std::search(b.begin() + static_cast<long>(chunk) + 17, b.end(), magic, magic + 4);
    return static_cast<size_t>(it - b.begin());
}

// A root-level file gets no leading slash, only its name.
std::string PathOf(const CpkFileSpec& f) { return f.directory.empty() ? f.name : f.directory + "/" + f.name; }

}  // namespace

TEST(CpkAnalyzer, EveryFileFoundByPathAndIdInEachLayout) {
    struct Case {
        const char* name;
        CpkWriteOptions options;
        uint64_t base;
        int mode;
    };
    // The TOC offset defaults to 2048; the two cases that leave a gap before the TOC pass a larger
    // one.
    const auto opts = [](bool sorted, CpkItocForm itoc, uint16_t align, bool crcTable, uint64_t tocOffset = 2048) {
        CpkWriteOptions o;
        o.sorted = sorted;
        o.itoc = itoc;
        o.align = align;
        o.crcsInTable = crcTable;
        o.tocOffset = tocOffset;
        return o;
    };
    // The last two columns are the archive's offset in the surrounding bytes and the expected
    // cpkMode, which is 1 with a TOC alone and 2 when an ITOC is added. Bases 4099 and 517 are
    // odd, so reading must not depend on the archive being aligned in memory.
    const Case kCases[] = {
        {"sorted TOC", opts(true, CpkItocForm::None, 2048, false), 0, 1},
        {"unsorted TOC", opts(false, CpkItocForm::None, 32, false), 0, 1},
        {"TOC and id-form ITOC", opts(true, CpkItocForm::Id, 2048, false), 0, 2},
        {"TOC and list-form ITOC", opts(true, CpkItocForm::List, 2048, true), 0, 2},
        {"list form, align 1, inside another file", opts(false, CpkItocForm::List, 1, false), 4096 + 3, 2},
        {"align 0 read as 1", opts(true, CpkItocForm::List, 0, false), 0, 2},
        // File positions count from byte 2048 of the archive, not from the TOC.
        {"TOC after a gap", opts(true, CpkItocForm::None, 2048, false, 2048 + 4096), 0, 1},
        {"TOC after a gap, inside another file", opts(false, CpkItocForm::Id, 32, false, 2048 + 48), 512 + 5, 2},
    };
    const auto files = SampleFiles();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The filler before the archive is not zero, so a position that forgets the base lands on
        // bytes that match no table.
        std::vector<uint8_t> bytes(c.base, 0xAA);
        const auto archive = datakit::WriteCpk(files, c.options);
        bytes.insert(bytes.end(), archive.begin(), archive.end());
        formatstest::FormatTraceCapture trace;
        Mounted m(bytes, c.base);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.cpk.Verification(), 0);
        EXPECT_EQ(m.cpk.Header().cpkMode, c.mode);
        EXPECT_EQ(m.cpk.TocRowCount(), files.size());
        for (const auto& f : files) {
            SCOPED_TRACE(PathOf(f));
            CpkFileInfo byPath, byId;
            ASSERT_TRUE(m.cpk.FindByPath(PathOf(f).c_str(), &byPath));
            EXPECT_STREQ(byPath.name, f.name.c_str());
            EXPECT_STREQ(byPath.user, f.user.c_str());
            EXPECT_EQ(byPath.id, f.id);
            EXPECT_EQ(byPath.extractSize, f.data.size());
            std::vector<uint8_t> read;
            ASSERT_TRUE(m.cpk.ReadEntry(byPath, &read));
            EXPECT_EQ(read, f.data);
            // Without an ITOC there is nothing to search by id, so only the path lookup applies.
            if (c.options.itoc == CpkItocForm::None) continue;
            ASSERT_TRUE(m.cpk.FindById(f.id, &byId));
            // The two lookups go through different tables, so their agreement checks the positions
            // computed from the ITOC against those in the TOC.
            EXPECT_EQ(byId.position, byPath.position);
            EXPECT_EQ(byId.storedSize, byPath.storedSize);
            EXPECT_EQ(byId.extractSize, byPath.extractSize);
            EXPECT_EQ(byId.crc, byPath.crc);
        }
        CpkFileInfo none;
        // The directory exists and only the file name does not, so matching the directory part
        // must not count as a hit.
        EXPECT_FALSE(m.cpk.FindByPath("data/maps/missing", &none));
        EXPECT_FALSE(m.cpk.FindById(2, &none));
        // Neither the reads nor the two plain misses may trace anything. The streamed front() is
        // evaluated only when the expectation fails, and then there is a line to show.
        EXPECT_TRUE(trace.Lines().empty()) << trace.Lines().front();
    }
}

// Sorted archives of every size up to 40 rows: the halving search must reach
// each row, the last ones included.
TEST(CpkAnalyzer, SortedSearchReachesEveryRow) {
    for (int count = 1; count <= 40; ++count) {
        std::vector<CpkFileSpec> files;
        for (int i = 0; i < count; ++i) {
            CpkFileSpec f;
            // Counting from 1000 keeps the names equally long, so their text order is the same as
            // their number order.
            f.name = "n" + std::to_string(1000 + i);
            f.id = static_cast<uint32_t>(i);
            f.data = {uint8_t(i)};
            files.push_back(f);
        }
        CpkWriteOptions o;
        o.align = 1;
        Mounted m(datakit::WriteCpk(files, o));
        ASSERT_TRUE(m.ok);
        for (const auto& f : files) {
            CpkFileInfo info;
            EXPECT_TRUE(m.cpk.FindByPath(f.name.c_str(), &info)) << count << " " << f.name;
        }
    }
}

TEST(CpkAnalyzer, PathComparisonFoldsCaseAndSeparators) {
    std::vector<CpkFileSpec> files(2);
    files[0].directory = "Data/Maps";
    files[0].name = "Stage.BIN";
    files[0].data = {1};
    files[1].name = "root.txt";
    files[1].data = {2};
    Mounted m(datakit::WriteCpk(files, {}));
    ASSERT_TRUE(m.ok);
    // One leading separator is ignored but a second is not, so "/root.txt" is found and
    // "//root.txt" is not. The last three misses are a directory alone, a name with one character
    // too many and a path without the separator between directory and name.
    struct Case {
        const char* path;
        bool found;
    } const kCases[] = {
        {"\\DATA\\MAPS\\stage.bin", true}, {"/data/maps/stage.bin", true}, {"data/maps\\Stage.BIN", true},
        {"ROOT.TXT", true},  {"/root.txt", true},  {"//root.txt", false},  {"data/maps", false},
        {"data/maps/stage.bin2", false}, {"data/mapsstage.bin", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        CpkFileInfo info;
        EXPECT_EQ(m.cpk.FindByPath(c.path, &info), c.found);
    }
}

// Paths that are prefixes of others followed by bytes of 0x80 or more: the
// comparison must be an order (the writer sorts with it, the reader halves
// with it), with the end of a path below every positive byte and above every
// negative one.
TEST(CpkAnalyzer, PrefixesFollowedByHighBytesSortAndAreAllFound) {
    // Some literals are split, as in "\xB1" "a", because a hex escape takes in as many hex digits
    // as follow it. Unsplit, the letter would become part of the escape.
    const std::vector<std::string> names = {
        "a",      "a\xB1", "a\xB1\xB1",  "a\x7F", "ab",         "a\xFF",     "a\x80x", "A\xB1" "C",
        "b",      "a/\xB1", "a/b",       "\xB1", "\xB1" "a", "a\xB1" "a", "a\xB0",  "c\xE0\xE0"};
    // Bytes compare as signed values: 0xB1 counts as -79, the end of a path as 0 and 'b' as 98. So
    // "a\xB1" comes before "a", and "a" before "ab".
    EXPECT_LT(CpkComparePath("a\xB1", "", "a"), 0);
    EXPECT_GT(CpkComparePath("a", "", "a\xB1"), 0);
    EXPECT_GT(CpkComparePath("ab", "", "a"), 0);
    EXPECT_LT(CpkComparePath("a", "", "ab"), 0);
    for (const std::string& x : names) {
        for (const std::string& y : names) {
            SCOPED_TRACE(testing::PrintToString(x) + " against " + testing::PrintToString(y));
            const int forward = CpkComparePath(x.c_str(), "", y.c_str());
            const int backward = CpkComparePath(y.c_str(), "", x.c_str());
            // Swapping the arguments must swap the sign and keep equality. If it did not, the
            // writer's sort and the reader's search could disagree about where a path belongs.
            EXPECT_EQ(forward < 0, backward > 0);
            EXPECT_EQ(forward == 0, backward == 0);
        }
    }
    std::vector<CpkFileSpec> files;
    for (size_t i = 0; i < names.size(); ++i) {
        CpkFileSpec f;
        f.name = names[i];
        f.id = static_cast<uint32_t>(i);
        f.data = {static_cast<uint8_t>(i)};
        files.push_back(f);
    }
    // Every row count, so that each row is met at every place of the halving.
    for (size_t count = 1; count <= files.size(); ++count) {
        const std::vector<CpkFileSpec> some(files.begin(), files.begin() + static_cast<long>(count));
        Mounted m(datakit::WriteCpk(some, {}));
        ASSERT_TRUE(m.ok);
        // If the archive were not marked as sorted, finding the files below would prove nothing
        // about the halving search.
        ASSERT_NE(m.cpk.Header().sorted, 0);
        // Starting at row 1 keeps row - 1 from wrapping. The strict comparison also shows that no
        // two of these names count as equal.
        for (uint32_t row = 1; row < m.cpk.TocRowCount(); ++row) {
            CpkFileInfo before, at;
            ASSERT_TRUE(m.cpk.FileByIndex(row - 1, &before) && m.cpk.FileByIndex(row, &at));
            EXPECT_LT(CpkComparePath(before.name, "", at.name), 0) << count << " rows, row " << row;
        }
        for (const CpkFileSpec& f : some) {
            CpkFileInfo info;
            EXPECT_TRUE(m.cpk.FindByPath(f.name.c_str(), &info)) << count << " rows: " << testing::PrintToString(f.name);
            // A hit alone is not enough: a comparison that confuses two names could return the
            // wrong row, and the id reveals that.
            EXPECT_EQ(info.id, f.id);
        }
    }
}

TEST(CpkAnalyzer, AnEmptyEntryReadsAsAnEmptyFile) {
    std::vector<CpkFileSpec> files(2);
    files[0].name = "empty.bin";
    // Compression is asked for although there is nothing to compress. The entry must still have
    // both sizes at 0.
    files[0].compress = true;
    files[1].name = "one.bin";
    files[1].data = {7};
    Mounted m(datakit::WriteCpk(files, {}));
    ASSERT_TRUE(m.ok);
    CpkFileInfo info;
    ASSERT_TRUE(m.cpk.FindByPath("empty.bin", &info));
    EXPECT_EQ(info.storedSize, 0u);
    EXPECT_EQ(info.extractSize, 0u);
    // The vector starts with three bytes, so finding it empty shows that the read cleared it.
    std::vector<uint8_t> out(3, 1);
    EXPECT_TRUE(m.cpk.ReadEntry(info, &out));
    EXPECT_TRUE(out.empty());
    // Any value but 0 would do here; it proves that the call writes the loaded size even when no
    // bytes are moved.
    size_t loaded = 99;
    EXPECT_TRUE(m.cpk.ReadEntry(info, nullptr, 0, &loaded));
    EXPECT_EQ(loaded, 0u);
    // A destination is still required for bytes.
    ASSERT_TRUE(m.cpk.FindByPath("one.bin", &info));
    EXPECT_FALSE(m.cpk.ReadEntry(info, nullptr, 1, &loaded));
}

TEST(CpkAnalyzer, ListFormPositions) {
    std::vector<CpkFileSpec> files(3);
    files[0].id = 5;
    files[0].data = {1};  // stored size 1
    files[1].id = 2;
    files[1].data.assign(70000, 3);  // in DataH
    files[2].id = 9;
    files[2].data = {4, 4};
    for (size_t i = 0; i < files.size(); ++i) files[i].name = "f" + std::to_string(i);
    CpkWriteOptions o;
    // With no TOC the archive stores no file names, so the ids are the only way in and the path
    // lookup further down has to fail.
    o.toc = false;
    o.itoc = CpkItocForm::List;
    Mounted m(datakit::WriteCpk(files, o));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.cpk.Header().cpkMode, 0);
    EXPECT_EQ(m.cpk.Header().enableFileName, 0);
    CpkFileInfo a, b, c;
    ASSERT_TRUE(m.cpk.FindById(2, &a));
    ASSERT_TRUE(m.cpk.FindById(5, &b));
    ASSERT_TRUE(m.cpk.FindById(9, &c));
    // The smallest id sits at ContentOffset; ids below every DataL id add no
    // DataL sizes; a 1-byte file still takes a whole 2048-byte slot.
    EXPECT_EQ(a.position, m.cpk.Header().contentOffset);
    // 70000 is 34 slots of 2048 bytes plus 368, so 1680 bytes of padding follow and id 5 starts
    // 71680 bytes, or 35 slots, after id 2. Positions follow the ids in rising order, not the
    // order in which the files were given.
    EXPECT_EQ(b.position, a.position + 70000 + (2048 - 70000 % 2048));
    EXPECT_EQ(c.position, b.position + 2048);
    EXPECT_FALSE(m.cpk.FindByPath("f0", &a));
    std::vector<uint8_t> read;
    // Reading through the computed position confirms that it leads to the data and does not merely
    // fit the arithmetic.
    ASSERT_TRUE(m.cpk.ReadEntry(c, &read));
    EXPECT_EQ(read, files[2].data);
}

TEST(CpkAnalyzer, IdAccessTableGivesTheSamePositions) {
    std::vector<CpkFileSpec> files;
    for (uint32_t i = 0; i < 23; ++i) {
        CpkFileSpec f;
        f.name = "f" + std::to_string(i);
        // The ids are 1, 4, 7 and so on up to 67, so the table has to work with gaps between ids.
        f.id = i * 3 + 1;
        // Files 0, 5, 10, 15 and 20 exceed 65535 bytes and the others stay below 900, so both size
        // lists of the ITOC are filled and interleave by id.
        f.data.assign(i % 5 == 0 ? 66000 + i : 10 + i * 40, uint8_t(i));
        files.push_back(f);
    }
    CpkWriteOptions o;
    o.itoc = CpkItocForm::List;
    o.align = 16;
    Mounted m(datakit::WriteCpk(files, o));
    ASSERT_TRUE(m.ok);
    // These positions are taken before an access table exists and serve as the reference for the
    // lookups that use one.
    std::vector<uint64_t> expected;
    for (const auto& f : files) {
        CpkFileInfo info;
        ASSERT_TRUE(m.cpk.FindById(f.id, &info));
        expected.push_back(info.position);
    }
    formatstest::FormatTraceCapture trace;
    // Interval 1 is the densest table, and 30 is larger than the number of files, so the table's
    // edge cases are both covered.
    for (int interval : {1, 2, 3, 7, 30}) {
        SCOPED_TRACE(interval);
        std::vector<uint8_t> memory(m.cpk.IdAccessTableSize(interval));
        // One byte less than the reported size must be refused, which shows that IdAccessTableSize
        // is the exact minimum.
        EXPECT_FALSE(m.cpk.BuildIdAccessTable(memory.data(), memory.size() - 1, interval));
        EXPECT_TRUE(trace.Contains("E2011010303:the size for work is too small."));
        ASSERT_TRUE(m.cpk.BuildIdAccessTable(memory.data(), memory.size(), interval));
        for (size_t i = 0; i < files.size(); ++i) {
            CpkFileInfo info;
            ASSERT_TRUE(m.cpk.FindById(files[i].id, &info));
            EXPECT_EQ(info.position, expected[i]) << files[i].id;
        }
    }
    // Even for a small amount of memory the suggested interval must be at least 1, the smallest
    // interval used above.
    EXPECT_GE(m.cpk.IdAccessIntervalFor(64), 1);
}

TEST(CpkAnalyzer, HeaderDefaultsAndKeptFields) {
    std::vector<CpkFileSpec> files(1);
    files[0].name = "a";
    files[0].data = {1, 2, 3};
    CpkWriteOptions o;
    // Leaving out the file checksums drops a column from the TOC, so the entry's crc must fall
    // back to 0.
    o.fileCrcs = false;
    // The writer puts 0 as the extract size of an uncompressed file, and the reader has to report
    // the stored size in its place: 3 here.
    o.plainExtractZero = true;
    Mounted m(datakit::WriteCpk(files, o));
    ASSERT_TRUE(m.ok);
    const CpkHeader& h = m.cpk.Header();
    EXPECT_EQ(h.cpkMode, 1);
    EXPECT_EQ(h.enableFileName, 1);
    EXPECT_EQ(h.enableTocCrc, 1);
    // This flag reads 1 although the archive has no file checksums and the entry's crc below is 0,
    // so it does not tell whether an entry carries one.
    EXPECT_EQ(h.enableFileCrc, 1);
    EXPECT_EQ(h.version, 7);
    EXPECT_EQ(h.tvers, "datakit");
    CpkFileInfo info;
    ASSERT_TRUE(m.cpk.FindByPath("a", &info));
    EXPECT_EQ(info.extractSize, 3u);  // stored as 0
    EXPECT_EQ(info.crc, 0u);          // 7-column TOC
    EXPECT_EQ(info.position, h.contentOffset);
    // With a single file, row 0 is the last one and index 1 is already out of range.
    EXPECT_FALSE(m.cpk.FileByIndex(1, &info));
    // An archive with no tables at all.
    Mounted empty(datakit::WriteCpk({}, [] {
        CpkWriteOptions e;
        e.toc = false;
        return e;
    }()));
    ASSERT_TRUE(empty.ok);
    // -1 marks an archive without tables and is distinct from 0, which the archive with only a
    // list-form ITOC reports.
    EXPECT_EQ(empty.cpk.Header().cpkMode, -1);
}

TEST(CpkAnalyzer, HeaderTableSizeLimit) {
    std::vector<CpkFileSpec> files(1);
    files[0].name = "a";
    files[0].data = {1};
    auto bytes = datakit::WriteCpk(files, {});
    formatstest::FormatTraceCapture trace;
    // Bytes 8 and 9 are the low bytes of the little-endian table size. The table starts at byte
    // 16, so 2032 bytes end exactly at 2048, and that is the largest size accepted.
    bytes[8] = 2032 & 0xFF;
    bytes[9] = 2032 >> 8;
    EXPECT_TRUE(Mounted(bytes).ok);
    // 2033 has the same high byte as 2032, so only the low byte needs to change.
    bytes[8] = 2033 & 0xFF;
    EXPECT_FALSE(Mounted(bytes).ok);
    EXPECT_TRUE(trace.Contains("E2011022806:CPK Analyzer::Cannot possibly analyze the CPK File. This CPK is broken."));
}

// Corrupt archives: each is refused with a trace line and never read out of
// bounds (the sanitizers watch the reads).
TEST(CpkAnalyzer, RejectsCorruptArchives) {
    std::vector<CpkFileSpec> files = SampleFiles();
    CpkWriteOptions o;
    // The list-form ITOC, the attributes and the groups give the archive the nested tables that
    // the last two cases damage.
    o.itoc = CpkItocForm::List;
    o.attributes = {{"A", 1}};
    o.groups = {{"G", {{0, {0, 1}}}}};
    const auto good = datakit::WriteCpk(files, o);
    Mounted reference(good);
    ASSERT_TRUE(reference.ok);
    // The offsets come from the intact archive because a damaged one may never get far enough to
    // report them. The header is copied, and the damage functions refer to this copy.
    const CpkHeader h = reference.cpk.Header();
    // The message column holds a fragment of the expected trace line that names the check which
    // must refuse the archive, so failing for another reason does not pass.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    } const kCases[] = {
        {"empty file", [](auto& b) { b.clear(); }, "Not a CPK format."},
        {"wrong tag", [](auto& b) { b[3] = 'X'; }, "Not a CPK format."},
        {"truncated header", [](auto& b) { b.resize(200); }, "the header is truncated"},
        {"scrambled header", [](auto& b) { b[4] = 0; }, "test.cpk: the header table is scrambled"},
        {"scrambled TOC", [&](auto& b) { b[h.tocOffset + 4] = 0; }, "test.cpk: the TOC is scrambled"},
        {"header table not a table", [](auto& b) { b[16] = 'X'; }, "E06100301"},
        {"TOC past the end", [&](auto& b) { b.resize(h.tocOffset + 40); }, "lies past the end"},
        {"TOC table broken", [&](auto& b) { b[h.tocOffset + 16] = 0; }, "GET_TOC"},
        {"TOC rows past the table", [&](auto& b) { bytes::StoreBE32(b.data() + h.tocOffset + 16 + 28, 0x7FFFFFF); },
         "rows or pools lie outside"},
        {"ITOC list blob broken", [&](auto& b) { b[NestedTable(b, h.itocOffset)] = 0; }, "ITOC"},
        {"GTOC tables missing", [&](auto& b) { b[NestedTable(b, h.gtocOffset)] = 0; }, "GTOC"},
    };
    formatstest::FormatTraceCapture trace;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The damage is applied to a new copy, so the cases do not add up.
        auto bad = good;
        c.damage(bad);
        trace.Clear();
        CpkOptions noCheck;
        // With the checksums switched off, the refusal has to come from the checks on the
        // structure itself.
        noCheck.checkTables = false;
        Mounted m(bad, 0, noCheck);
        EXPECT_FALSE(m.ok);
        EXPECT_EQ(m.cpk.State(), CpkMountState::Failed);
        EXPECT_TRUE(trace.Contains(c.message));
        // A failed mount must leave the analyzer in a state where a lookup simply returns false.
        CpkFileInfo info;
        EXPECT_FALSE(m.cpk.FindByPath(PathOf(files[0]).c_str(), &info));
    }
}

TEST(CpkAnalyzer, TableChecksumsWarnOrRefuse) {
    const auto files = SampleFiles();
    CpkWriteOptions o;
    o.itoc = CpkItocForm::Id;
    const auto good = datakit::WriteCpk(files, o);
    Mounted reference(good);
    ASSERT_TRUE(reference.ok);
    const CpkHeader h = reference.cpk.Header();
    CpkWriteOptions noCrc = o;
    noCrc.tableCrcs = false;
    // A string-pool byte of the TOC: the table still opens, its checksum fails.
    auto damaged = good;
    // The changed byte lies 3 before the end of the TOC, behind the header and rows, so the
    // structure still parses and only the checksum can notice.
    damaged[h.tocOffset + h.tocSize - 3] ^= 0x20;
    auto itocDamaged = good;
    itocDamaged[h.itocOffset + h.itocSize - 2] ^= 0x01;
    // The number in the warning names the table: 0 for the TOC and 1 for the ITOC. An archive
    // written without checksums is treated like one whose checksum does not match.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* warning;
    } const kCases[] = {
        {"TOC byte changed", damaged, "W2009051421:The TOC(0)'s CRC check failure."},
        {"ITOC byte changed", itocDamaged, "W2009051421:The TOC(1)'s CRC check failure."},
        {"no checksums stored", datakit::WriteCpk(files, noCrc), "W2009051421:The TOC(0)'s CRC check failure."},
    };
    formatstest::FormatTraceCapture trace;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        // By default a wrong table checksum only warns: the mount succeeds and Verification
        // reports 2, where a matching archive gives 0.
        Mounted warned(c.bytes);
        EXPECT_TRUE(warned.ok);
        EXPECT_EQ(warned.cpk.Verification(), 2);
        EXPECT_TRUE(trace.Contains(c.warning));
        CpkOptions strict;
        // The same bytes are now refused, so this option alone decides between warning and
        // failure.
        strict.failOnTableCrc = true;
        Mounted refused(c.bytes, 0, strict);
        EXPECT_FALSE(refused.ok);
    }
}

TEST(CpkAnalyzer, FileChecksumAndCompressedEntryFailures) {
    std::vector<CpkFileSpec> files(3);
    files[0].name = "plain";
    files[0].data = Content(5000, 1, false);
    files[1].name = "packed";
    files[1].data = Content(5000, 2, true);
    files[1].compress = true;
    files[1].id = 1;
    // Literal-only stream: valid, but it cannot expand in place.
    files[2].name = "overrun";
    files[2].id = 2;
    files[2].data = Content(256 + 4000, 3, false);
    datakit::CrilaylaStream s;
    // The literals go in from the last byte down to index 256, because the stream expands from the
    // end towards the start. The condition tests i before lowering it, so the last index used is
    // 256 and 4000 literals are written. The first 256 bytes are not part of the stream; the
    // format keeps them raw.
    for (size_t i = files[2].data.size(); i-- > 256;) s.Literal(files[2].data[i]);
    // Setting the stored bytes directly makes the writer take this stream as it is in place of
    // compressing the data itself.
    files[2].stored = s.Finish(files[2].data, 4000);
    CpkWriteOptions o;
    o.align = 16;
    auto bytes = datakit::WriteCpk(files, o);
    Mounted m(bytes);
    ASSERT_TRUE(m.ok);
    CpkFileInfo plain, packed, overrun;
    ASSERT_TRUE(m.cpk.FindByPath("plain", &plain));
    ASSERT_TRUE(m.cpk.FindByPath("packed", &packed));
    ASSERT_TRUE(m.cpk.FindByPath("overrun", &overrun));
    ASSERT_TRUE(packed.IsCompressed());
    formatstest::FormatTraceCapture trace;
    std::vector<uint8_t> out;
    EXPECT_FALSE(m.cpk.ReadEntry(overrun, &out));
    EXPECT_TRUE(trace.Contains("E2008090502:Decoded size is incorrect."));
    // One byte less than the extracted size must be refused before decompression could write past
    // the buffer.
    std::vector<uint8_t> small(packed.extractSize - 1);
    size_t loaded = 0;
    EXPECT_FALSE(m.cpk.ReadEntry(packed, small.data(), small.size(), &loaded));
    EXPECT_TRUE(trace.Contains("E2008090511:Buffer size is insufficient to decompress data."));

    // Damage one content byte of each: the file checksum catches it.
    m.bytes[plain.position + 100] ^= 1;
    m.bytes[packed.position + 20] ^= 1;
    trace.Clear();
    EXPECT_FALSE(m.cpk.ReadEntry(plain, &out));
    EXPECT_FALSE(m.cpk.ReadEntry(packed, &out));
    // Two failed reads leave two lines, so the damaged compressed entry stops at its checksum and
    // adds no further message from the decompressor.
    EXPECT_EQ(trace.Lines().size(), 2u);
    EXPECT_TRUE(trace.Contains("W2009040601:CRC check failure."));
}

TEST(CpkAnalyzer, MountStepsAndRefusesOverlap) {
    const auto bytes = datakit::WriteCpk(SampleFiles(), {});
    MemoryRange range{bytes.data(), bytes.size()};
    CpkAnalyzer cpk;
    formatstest::FormatTraceCapture trace;
    ASSERT_TRUE(cpk.Mount(MemorySource(&range), "x.cpk", 0));
    // The first step must report that work remains; otherwise the checks below would not run in
    // the middle of a mount.
    EXPECT_TRUE(cpk.Step());
    CpkFileInfo info;
    EXPECT_FALSE(cpk.FindByPath("zz/File3.bin", &info));  // not done yet
    // The second mount is refused and must not disturb the first, which the loop below then
    // carries to its end.
    EXPECT_FALSE(cpk.Mount(MemorySource(&range), "x.cpk", 0));
    EXPECT_TRUE(trace.Contains("E2007030220:Previous mount process is still working."));
    while (cpk.Step()) {
    }
    // The loop ends when Step returns false, which alone does not say how the mount went, so the
    // state is checked before searching.
    ASSERT_EQ(cpk.State(), CpkMountState::Done);
    EXPECT_TRUE(cpk.FindByPath("zz/File3.bin", &info));
    // Unmounting drops the tables, so the path that was found a moment ago is no longer found.
    cpk.Unmount();
    EXPECT_FALSE(cpk.FindByPath("zz/File3.bin", &info));
}

namespace {

// Sizes from a corrupt table must not turn into huge allocations: an entry
// whose stored bytes run past the archive, or whose extract size no stream
// could produce, fails before anything is allocated for it.
TEST(CpkAnalyzer, ImplausibleEntrySizesFailBeforeAllocating) {
    std::vector<CpkFileSpec> files(1);
    files[0].name = "a";
    files[0].data = Content(300, 1, true);
    files[0].compress = true;
    Mounted m(datakit::WriteCpk(files, {}));
    ASSERT_TRUE(m.ok);
    CpkFileInfo info;
    ASSERT_TRUE(m.cpk.FindByPath("a", &info));
    ASSERT_TRUE(info.IsCompressed());
    std::vector<uint8_t> out;
    // The unchanged entry reads correctly first, so the failures below can only come from the
    // altered sizes.
    ASSERT_TRUE(m.cpk.ReadEntry(info, &out));
    EXPECT_EQ(out, files[0].data);

    struct Case {
        const char* name;
        uint32_t stored;
        uint32_t extract;
        const char* trace;
    };
    // The first case asks for more bytes than the archive holds. The second keeps the true stored
    // size, so it passes that check and has to fail on the extract size alone.
    const Case kCases[] = {
        {"stored bytes past the end", 0xFFFFFFF0u, 0xFFFFFFF0u, "lies outside the archive"},
        {"extract size beyond any expansion", info.storedSize, 0xFFFFFFF0u, "E2008090501"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        formatstest::FormatTraceCapture trace;
        // ReadEntry works from the sizes in the entry it is given, so altering a copy has the same
        // effect as a corrupt table and leaves the archive intact.
        CpkFileInfo bad = info;
        bad.storedSize = c.stored;
        bad.extractSize = c.extract;
        // The vector is filled first to show that a failed read empties it and leaves no old bytes
        // for the caller to mistake for content.
        out.assign(5, 1);
        EXPECT_FALSE(m.cpk.ReadEntry(bad, &out));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

}  // namespace
