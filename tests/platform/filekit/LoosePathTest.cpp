/*
 * Builds a small folder tree on disk and runs a table of lookups through ResolveLoosePath,
 * checking the return value and, where a lookup succeeds, the path it gives. The tree holds se.bin
 * and SE.BIN side by side, so the test needs a file system that tells case apart.
 */
#include "platform/filekit/LoosePath.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

using pal::filekit::LooseLookup;
using pal::filekit::ResolveLoosePath;

TEST(LoosePathTest, ResolvesAnyCaseAndKeepsConfinedPathsInside) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("root/Sound/pc/se.bin", std::string("x")));
    ASSERT_TRUE(dir.Write("root/Sound/pc/SE.BIN", std::string("y")));  // an exact spelling is preferred
    ASSERT_TRUE(dir.Write("root/Sound/pc/mixed.Bin", std::string("z")));
    ASSERT_TRUE(dir.Write("outside.txt", std::string("o")));
    const std::string root = dir.File("root");
    struct Case {
        const char* name;
        std::string base;
        std::string path;
        // lastMayBeMissing forgives the last part of the path and nothing before it:
        // SOUND/PC/New.bin comes back as Sound/pc/New.bin, folders respelled as on disk and the
        // new name kept, while none/New.bin fails for want of its folder.
        bool confined, lastMayBeMissing;
        bool ok;
        std::string resolved;
    };
    const Case kCases[] = {
        {"exact", root, "Sound/pc/se.bin", true, false, true, root + "/Sound/pc/se.bin"},
        {"exact upper", root, "/SOUND/PC/SE.BIN", true, false, true, root + "/Sound/pc/SE.BIN"},
        {"folded", root, "sound\\PC\\MIXED.BIN", true, false, true, root + "/Sound/pc/mixed.Bin"},
        {"missing", root, "sound/pc/none.bin", true, false, false, ""},
        {"missing but may be made", root, "SOUND/PC/New.bin", true, true, true, root + "/Sound/pc/New.bin"},
        {"missing folder", root, "none/New.bin", true, true, false, ""},
        {"parent refused", root, "../outside.txt", true, false, false, ""},
        {"leading slashes stay inside", root, "///Sound", true, false, true, root + "/Sound"},
        {"unconfined parent allowed", "", root + "/../OUTSIDE.TXT", false, false, true,
         root + "/../outside.txt"},
        {"unconfined absolute", "", dir.Path() + "/ROOT/sound", false, false, true, root + "/Sound"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LooseLookup lookup;
        lookup.confined = c.confined;
        lookup.lastMayBeMissing = c.lastMayBeMissing;
        std::string resolved;
        EXPECT_EQ(ResolveLoosePath(c.base, c.path, lookup, &resolved), c.ok);
        // A refused lookup is judged by its return value alone, so the table's empty string there
        // is a filler.
        if (c.ok) {
            EXPECT_EQ(resolved, c.resolved);
        }
    }
}

}  // namespace
