/*
 * Builds small archives in memory, mounts them and checks what the group table answers: path and
 * attribute lookup, listing a group's files with their load positions, and finding one file inside
 * a group. GroupArchive does the writing and mounting and hands out the table pointer, which each
 * test asserts before use. Rows returned by FindGroup are passed to ListGroupFiles, whose state
 * object lets a listing stop and go on in a later call. There, -1 can mean an error or a listing
 * that has not finished yet.
 */
#include <gtest/gtest.h>

#include "formats/CpkAnalyzer.h"
#include "formats/CpkGtoc.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"

using namespace audio;
using datakit::CpkFileSpec;
using datakit::CpkWriteOptions;

namespace {

// Six 100-byte files, ids in file order, packed back to back (Align 1).
// Attributes: "A" align 1, "B" align 64, "Z" align 0. Groups:
//   Top/Left  (A: f0 f1; B: f2)    Top/Right (A: f3)
//   Single    (Z: f4)              Deep/One/Two (A: f5)
std::vector<datakit::CpkGroupSpec> DefaultGroups() {
    using List = datakit::CpkGroupSpec::List;
    std::vector<datakit::CpkGroupSpec> g(4);
    g[0].path = "Top/Left";
    g[0].lists = {List{0, {0, 1}}, List{1, {2}}};
    g[1].path = "Top/Right";
    g[1].lists = {List{0, {3}}};
    g[2].path = "Single";
    g[2].lists = {List{2, {4}}};
    g[3].path = "Deep/One/Two";
    g[3].lists = {List{0, {5}}};
    return g;
}

// Member order matters: range points into bytes, the mount is made over range, and g comes from
// cpk. Destruction runs in reverse, so the storage outlives the mount. Keep an instance where it
// was built, because a copied range would still point at the first one's bytes.
struct GroupArchive {
    std::vector<uint8_t> bytes;
    MemoryRange range;
    CpkAnalyzer cpk;
    // Stays null when the mount fails.
    const CpkGtoc* g = nullptr;
    // An empty vector, the default, selects DefaultGroups, so a test with its own tree must pass
    // at least one group.
    explicit GroupArchive(std::vector<datakit::CpkGroupSpec> groups = {}) {
        std::vector<CpkFileSpec> files(6);
        for (size_t i = 0; i < files.size(); ++i) {
            files[i].directory = "dir";
            files[i].name = "f" + std::to_string(i);
            // Ids are the file index plus 10, so f3 has id 13 and an index used as an id finds
            // nothing.
            files[i].id = static_cast<uint32_t>(i + 10);
            files[i].data.assign(100, uint8_t(i));
        }
        CpkWriteOptions o;
        o.align = 1;
        // The order counts: the first value of each List in the group specs is an index into this
        // table, so 0 is A, 1 is B and 2 is Z.
        o.attributes = {{"A", 1}, {"B", 64}, {"Z", 0}};
        o.groups = groups.empty() ? DefaultGroups() : groups;
        bytes = datakit::WriteCpk(files, o);
        range = {bytes.data(), bytes.size()};
        if (cpk.MountNow(MemorySource(&range), "groups.cpk", 0)) g = cpk.Groups();
    }
};

std::vector<std::string> Names(const std::vector<CpkGroupFileEntry>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.name);
    return out;
}

}  // namespace

TEST(CpkGtoc, FindGroupByPath) {
    GroupArchive a;
    ASSERT_TRUE(a.g);
    const int left = a.g->FindGroup("Top/Left");
    ASSERT_GT(left, 0);
    struct Case {
        const char* path;
        int expect;  // -2: a positive row other than `left`
    } const kCases[] = {
        {"", 0},           {"top/LEFT", left},    {"/Top/Left", left},   {"Top/Left/", left},
        {"Top/Left/more/parts", left},             {"Top/", -1},          {"Top//Left", -1},
        {"Nope", -1},      {"Top/Middle", -1},    {"Top", -2},           {"Deep/One/Two", -2},
    };
    // Letter case and a leading slash do not matter. Parts after a group without children are
    // ignored, so "Top/Left/" and "Top/Left/more/parts" both give `left`. After a group with
    // children the next part has to match one, so "Top/" and "Top/Middle" give -1.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const int row = a.g->FindGroup(c.path);
        if (c.expect == -2) EXPECT_TRUE(row > 0 && row != left);
        else EXPECT_EQ(row, c.expect);
    }
    // Null acts like the empty path and gives row 0, the root.
    EXPECT_EQ(a.g->FindGroup(nullptr), 0);
    int row, align;
    EXPECT_TRUE(a.g->FindAttribute("b", &row, &align));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(align, 64);
    // Z is stored with alignment 0 but reported as 1.
    EXPECT_TRUE(a.g->FindAttribute("Z", &row, &align));
    EXPECT_EQ(align, 1);
    // A null name means no filter: the call succeeds with row -1, whereas an unknown name such as
    // "C" fails.
    EXPECT_TRUE(a.g->FindAttribute(nullptr, &row, &align));
    EXPECT_EQ(row, -1);
    EXPECT_FALSE(a.g->FindAttribute("C", &row, &align));
}

TEST(CpkGtoc, ListingAlignsAndFilters) {
    GroupArchive a;
    ASSERT_TRUE(a.g);
    const int top = a.g->FindGroup("Top");
    struct Case {
        const char* name;
        const char* attribute;
        std::vector<std::string> files;
        std::vector<uint64_t> destinations;
        uint64_t end;
    } const kCases[] = {
        // No filter: f2 aligns to its own attribute B (64).
        {"no filter", nullptr, {"f0", "f1", "f2", "f3"}, {1000, 1100, 1216, 1316}, 1416 + 64},
        {"filter A", "A", {"f0", "f1", "f3"}, {1000, 1100, 1200}, 1300 + 1},
        {"filter B", "B", {"f2"}, {1024}, 1124 + 64},
    };
    // Listing starts at 1000. Without a filter f0 and f1 fill 1000 to 1200, f2 moves up to 1216
    // (19 * 64), and f3 follows at 1316. With filter B, f2 comes first and 1000 rounds up to 1024.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CpkGroupListState st;
        std::vector<CpkGroupFileEntry> out;
        EXPECT_EQ(a.g->ListGroupFiles(top, c.attribute, 1000, false, 0, 0, &st, &out),
                  static_cast<int>(c.files.size()));
        EXPECT_EQ(Names(out), c.files);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].destination, c.destinations[i]) << i;
        // The final position is the end of the last file plus the largest alignment listed: f3
        // ends at 1416 with alignment 1, yet 64 is added because of f2.
        EXPECT_EQ(st.position, c.end);
    }
    CpkGroupListState st;
    std::vector<CpkGroupFileEntry> out;
    EXPECT_EQ(a.g->ListGroupFiles(top, "missing", 0, false, 0, 0, &st, &out), -1);
    EXPECT_TRUE(out.empty());
    // A fixed alignment overrides the attributes; archive positions replace
    // destinations.
    EXPECT_EQ(a.g->ListGroupFiles(a.g->FindGroup("Single"), nullptr, 0, true, 256, 0, &st, &out), 1);
    CpkFileInfo f4;
    ASSERT_TRUE(a.cpk.FindByPath("dir/f4", &f4));
    EXPECT_EQ(out[0].destination, f4.position);
    EXPECT_EQ(out[0].alignment, 256u);
}

TEST(CpkGtoc, ReadTogetherMarkAndResumedListing) {
    GroupArchive a;
    ASSERT_TRUE(a.g);
    const int left = a.g->FindGroup("Top/Left");
    CpkGroupListState st;
    std::vector<CpkGroupFileEntry> out;
    // The sixth argument limits the work of one call; 0 lets the listing run to its end. With 1,
    // two calls return -1 before the third returns the count, so `st` and `out` must be the same
    // objects throughout.
    EXPECT_EQ(a.g->ListGroupFiles(left, nullptr, 0, false, 0, 1, &st, &out), -1);
    EXPECT_EQ(a.g->ListGroupFiles(left, nullptr, 0, false, 0, 1, &st, &out), -1);
    EXPECT_EQ(a.g->ListGroupFiles(left, nullptr, 0, false, 0, 1, &st, &out), 3);
    ASSERT_EQ(Names(out), (std::vector<std::string>{"f0", "f1", "f2"}));
    // f1 follows f0 with the same gap in archive and destination; f2 is
    // pushed to 256 by its alignment, so its gap differs.
    EXPECT_EQ(out[0].tocRow & kCpkReadTogether, 0u);
    // The mark is a bit inside tocRow, so the field has to be masked before it serves as a plain
    // row. f2 starts 156 bytes after f1 at the destination but 100 bytes after it in the archive.
    EXPECT_NE(out[1].tocRow & kCpkReadTogether, 0u);
    EXPECT_EQ(out[2].tocRow & kCpkReadTogether, 0u);
}

TEST(CpkGtoc, FindInGroupByPathAndId) {
    GroupArchive a;
    ASSERT_TRUE(a.g);
    CpkFileInfo direct, viaPath, viaId;
    ASSERT_TRUE(a.cpk.FindByPath("dir/f3", &direct));
    ASSERT_TRUE(a.g->FindInGroup("Top", nullptr, "DIR/F3", &viaPath));
    // The search goes down into subgroups: f3 belongs to Top/Right, under attribute A. That is
    // also why the same id under B fails.
    ASSERT_TRUE(a.g->FindInGroup("Top", "A", 13u, &viaId));
    EXPECT_EQ(viaPath.position, direct.position);
    EXPECT_EQ(viaId.position, direct.position);
    EXPECT_EQ(viaId.storedSize, 100u);
    EXPECT_FALSE(a.g->FindInGroup("Top", "B", 13u, &viaId));
    EXPECT_FALSE(a.g->FindInGroup("Single", nullptr, "dir/f3", &viaId));
    EXPECT_FALSE(a.g->FindInGroup("Nope", nullptr, 13u, &viaId));
}

TEST(CpkGtoc, TreesDeeperThanTheStackAreRefused) {
    std::string deep = "L0";
    // Gives 18 nested groups, L0 to L17, with one file in the last. Starting from L3 leaves 14
    // levels below, which is within the limit.
    for (int i = 1; i < 18; ++i) deep += "/L" + std::to_string(i);
    std::vector<datakit::CpkGroupSpec> groups(1);
    groups[0].path = deep;
    groups[0].lists = {datakit::CpkGroupSpec::List{0, {0}}};
    GroupArchive a(groups);
    ASSERT_TRUE(a.g);
    // Has to exist before the listing call, or the message it looks for would not be captured.
    formatstest::FormatTraceCapture trace;
    CpkGroupListState st;
    std::vector<CpkGroupFileEntry> out;
    EXPECT_EQ(a.g->ListGroupFiles(0, nullptr, 0, false, 0, 0, &st, &out), -1);
    EXPECT_TRUE(trace.Contains("nests deeper than 16 levels"));
    // Lower down the same tree is shallow enough.
    EXPECT_EQ(a.g->ListGroupFiles(a.g->FindGroup("L0/L1/L2/L3"), nullptr, 0, false, 0, 0, &st, &out), 1);
}
