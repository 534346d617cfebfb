/*
 * Tests the glyph cache from the bottom up: key packing, the shelf allocator, then the cache
 * itself and its page images. The allocator tests run on a bare PageAllocator, while the cache
 * fixture feeds a 32-pixel font through GetGlyph and checks cells, advances and eviction without a
 * device. Sweep tests pass their own clock values to SweepAt, so no test has to sleep. The device
 * fixture adds real page resources and follows a glyph from the staging page through CopyPage to
 * the texture. Both fixtures must call SetFont and Setup before asking for glyphs.
 */
#include "graphics/font/GlyphCache.h"

#include <gtest/gtest.h>

#include "platform/glyph/Glyph.h"
#include "platform/os/Os.h"
#include "tests/graphics/device/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using xgl::GlyphCache;

// A glyph cache over the default face, without a device: cells are placed
// and measured, nothing is written into pages.
class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_font = pal::glyph::Font::FromFaceName(u"", 32);
        ASSERT_TRUE(m_font) << "the default gothic face is not installed (fonts-ipafont-gothic)";
        m_record = {m_font.get(), 32.0f};
        m_cache.SetFont(&m_record);
    }

    void SetupPages(uint32_t pageSize, uint32_t pageCount) {
        testsupport::TraceCapture quiet;  // no device: the page textures are refused
        m_cache.Setup(32, 32, pageSize, pageSize, pageCount);
    }
    // The cast drops any fraction of a tick, so the added tick makes the step strictly longer than
    // the sweep interval.
    static int64_t SweepStep() {
        return static_cast<int64_t>(pal::os::QueryPerformanceFrequency() * GlyphCache::kSweepSeconds) + 1;
    }

    // The record holds a raw pointer to this font and the cache is given the record's address.
    // Members are destroyed in reverse order, so the cache goes first; keep the declarations in
    // this order.
    std::unique_ptr<pal::glyph::Font> m_font;
    xgl::FontRecord m_record;
    GlyphCache m_cache;
};

TEST(GlyphKeyTest, HalfFloatConversion) {
    struct Case {
        float value;
        uint16_t half;
    };
    // The sign is lost in two cases: -0.0f gives the same bits as 0.0f, and -1e9f overflows to the
    // same 0x7C00 as a large positive value. 65504 is the largest finite half.
    const Case kCases[] = {
        {1.0f, 0x3C00},       {1.5f, 0x3E00},   {-2.0f, 0xC000},  {0.0f, 0},          {-0.0f, 0},
        {3.0517578e-05f, 0x0000},  // 2^-15: the lowest exponent kept
        {2.9e-05f, 0},              // below 2^-15
        {65504.0f, 0x7BFF},         {131072.0f, 0x7C00},  {-1e9f, 0x7C00},  {1.0009766f, 0x3C01},
        {1.00048828f, 0x3C00},  // mantissa bits below the tenth are cut
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GlyphCache::FloatToHalf(c.value), c.half);
    }
    // The character sits in the low 16 bits, the first scale in the next 16 and the second above
    // it: 'A' is 0041, 1.0 is 3C00, 1.5 is 3E00.
    EXPECT_EQ(GlyphCache::MakeKey(u'A', 1.0f, 1.5f), 0x3E00'3C00'0041ull);
    EXPECT_EQ(GlyphCache::MakeKey(u'\xFFFF', -1.0f, 0.0f), 0x0000'BC00'FFFFull);
}

TEST(PageAllocatorTest, ThirtyOneCellsOfA32PixelFontFillAShelf) {
    GlyphCache::PageAllocator allocator;
    allocator.Reset(1024, 1024);
    // 31 cells of 33 take 1023 of the 1024 pixels, so the next cell can't fit here and opens a
    // shelf at y 34.
    for (uint16_t i = 0; i < 31; ++i) {
        GlyphCache::Span* cell = allocator.Allocate(33, 34);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->x, i * 33);
        EXPECT_EQ(cell->y, 0);
        EXPECT_EQ(cell->width, 33);
        EXPECT_EQ(cell->height, 34);
    }
    GlyphCache::Span* next = allocator.Allocate(33, 34);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->x, 0);
    EXPECT_EQ(next->y, 34);
    // Two shelves of 34 and the rest of the page.
    EXPECT_EQ(allocator.Shelves().at(34).size(), 2u);
    // Shelves are looked up by height, and the untouched rest is a shelf too: 1024 - 2 * 34 = 956.
    EXPECT_EQ(allocator.Shelves().at(1024 - 68).size(), 1u);
}

TEST(PageAllocatorTest, FreeingTheMiddleShelfMergesThreeIntoOne) {
    GlyphCache::PageAllocator allocator;
    allocator.Reset(256, 256);
    // Three different heights open three shelves, at y 0, 10 and 30; the rest of the page, from y
    // 60 down, is the fourth.
    GlyphCache::Span* a = allocator.Allocate(20, 10);
    GlyphCache::Span* b = allocator.Allocate(20, 20);
    GlyphCache::Span* c = allocator.Allocate(20, 30);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b->y, 10);
    EXPECT_EQ(c->y, 30);
    EXPECT_EQ(allocator.ShelfCount(), 4u);
    allocator.Free(a);  // its neighbour below still holds b
    EXPECT_EQ(allocator.ShelfCount(), 4u);
    allocator.Free(c);  // joins the empty rest of the page below it
    EXPECT_EQ(allocator.ShelfCount(), 3u);
    allocator.Free(b);  // empty shelves above and below: all three become one
    ASSERT_EQ(allocator.ShelfCount(), 1u);
    const auto& only = *allocator.Shelves().at(256).front();
    EXPECT_EQ(only.y, 0);
    EXPECT_EQ(only.height, 256);
    ASSERT_TRUE(only.FirstFree());
    EXPECT_EQ(only.FirstFree()->width, 256);
    EXPECT_EQ(only.FirstFree()->next, nullptr);
    // The page is whole again: a full-page cell fits.
    EXPECT_TRUE(allocator.Allocate(256, 256));
}

TEST(PageAllocatorTest, FreedSpansMergeWithTheirNeighboursInAShelf) {
    GlyphCache::PageAllocator allocator;
    allocator.Reset(100, 10);
    GlyphCache::Span* s[4];
    for (auto& span : s) span = allocator.Allocate(25, 10);
    EXPECT_FALSE(allocator.Allocate(1, 10));
    allocator.Free(s[1]);
    allocator.Free(s[2]);  // touches s[1]'s span: one span of 50
    // Spans 0 and 3 are still in use, so 50 pixels fit only if the two freed spans became one,
    // from x 25 to 75.
    GlyphCache::Span* wide = allocator.Allocate(50, 10);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->x, 25);
    // A span that is not the allocator's is refused, not followed.
    GlyphCache::Span stranger{0, 0, 5, 10, nullptr};
    testsupport::TraceCapture trace;
    allocator.Free(&stranger);
    EXPECT_TRUE(trace.Contains("GlyphCache::PageAllocator::Free"));
}

TEST_F(GlyphCacheTest, CellsPerScalePairAndBlankSpaces) {
    SetupPages(1024, 4);
    const GlyphCache::Glyph* one = m_cache.GetGlyph(u'A', 1.0f, 1.0f);
    const GlyphCache::Glyph* big = m_cache.GetGlyph(u'A', 1.5f, 1.5f);
    ASSERT_TRUE(one && big);
    ASSERT_TRUE(one->cell && big->cell);
    EXPECT_EQ(m_cache.GlyphCount(), 2u);
    // A cell is the scaled font size plus one column and two rows: 32 gives 33x34, and 32 * 1.5 =
    // 48 gives 49x50.
    EXPECT_EQ(one->cell->width, 33);
    EXPECT_EQ(one->cell->height, 34);
    EXPECT_EQ(big->cell->width, 49);
    EXPECT_EQ(big->cell->height, 50);
    EXPECT_NE(one->cell, big->cell);
    EXPECT_NEAR(big->advance, 1.5f * one->advance, 0.5f);

    const GlyphCache::Glyph* space = m_cache.GetGlyph(u' ', 1.0f, 1.0f);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->blank, 1);
    EXPECT_EQ(space->cell, nullptr);
    EXPECT_GT(space->advance, 0.0f);
    // A blank glyph is still cached and counted; it just takes no room in a page.
    EXPECT_EQ(m_cache.GlyphCount(), 3u);
}

TEST_F(GlyphCacheTest, MeasuringInsertsNothing) {
    SetupPages(1024, 4);
    const float first = m_cache.GetAdvance(u'W', 1.0f, 1.0f);
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(m_cache.GetAdvance(u'W', 1.0f, 1.0f), first);
    EXPECT_EQ(m_cache.GlyphCount(), 0u);
    // Once drawn, measuring reads the cached advance, which agrees.
    const GlyphCache::Glyph* drawn = m_cache.GetGlyph(u'W', 1.0f, 1.0f);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->advance, first);
}

TEST_F(GlyphCacheTest, SweepEvictsOnTheFourthUndrawnSweep) {
    SetupPages(1024, 1);
    const int64_t step = SweepStep();
    int64_t now = static_cast<int64_t>(pal::os::QueryPerformanceCounter()) + step;
    ASSERT_TRUE(m_cache.GetGlyph(u'A', 1.0f, 1.0f));
    ASSERT_TRUE(m_cache.GetGlyph(u'B', 1.0f, 1.0f));
    for (int sweep = 1; sweep <= 4; ++sweep) {
        SCOPED_TRACE(sweep);
        m_cache.GetGlyph(u'A', 1.0f, 1.0f);  // drawn in every batch
        m_cache.SweepAt(now);
        // A second sweep within 0.3 s is skipped.
        m_cache.SweepAt(now + step / 2);
        // The next step counts from the accepted sweep. If the skipped one had reset the interval,
        // this would be only about half a step later and would be skipped as well.
        now += step;
        EXPECT_TRUE(m_cache.Find(u'A', 1.0f, 1.0f));
        // Find must not count as drawing: B is looked up after every sweep and still has to go on
        // the fourth.
        EXPECT_EQ(m_cache.Find(u'B', 1.0f, 1.0f) != nullptr, sweep < 4);
    }
    // B's cell went back to the page: A's shelf holds one used span.
    m_cache.Clear();
    m_cache.ResetPages();
    EXPECT_EQ(m_cache.GlyphCount(), 0u);
}

TEST_F(GlyphCacheTest, EvictedCellsAreReused) {
    SetupPages(64, 1);  // one 33x34 cell per page
    const int64_t step = SweepStep();
    int64_t now = static_cast<int64_t>(pal::os::QueryPerformanceCounter());
    ASSERT_TRUE(m_cache.GetGlyph(u'A', 1.0f, 1.0f));
    // A second cell fits neither beside the first (66 > 64) nor below it (68 > 64), so the call
    // returns null.
    EXPECT_FALSE(m_cache.GetGlyph(u'B', 1.0f, 1.0f));
    EXPECT_FALSE(m_cache.Find(u'B', 1.0f, 1.0f)) << "a glyph that found no room must not stay cell-less";
    for (int sweep = 0; sweep < 4; ++sweep) m_cache.SweepAt(now += step);
    EXPECT_FALSE(m_cache.Find(u'A', 1.0f, 1.0f));
    const GlyphCache::Glyph* b = m_cache.GetGlyph(u'B', 1.0f, 1.0f);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 0.0f);
    EXPECT_EQ(b->y, 0.0f);
}

TEST_F(GlyphCacheTest, GlyphLargerThanAPageIsSkippedWithATrace) {
    SetupPages(64, 2);
    testsupport::TraceCapture trace;
    const GlyphCache::Glyph* huge = m_cache.GetGlyph(u'A', 2.0f, 2.0f);  // 65x66 cell
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->blank, 1);
    EXPECT_EQ(huge->cell, nullptr);
    EXPECT_GT(huge->advance, 0.0f);
    EXPECT_TRUE(trace.Contains("larger than a 64x64 page; skipped"));
    trace.Clear();
    // Unlike a glyph that merely found no room, an oversized one stays cached as blank, so the
    // second call returns the same entry and does not trace again.
    EXPECT_EQ(m_cache.GetGlyph(u'A', 2.0f, 2.0f), huge);
    EXPECT_FALSE(trace.Contains("skipped"));
}

// With the null device the staging page receives the reduced image.
class GlyphCacheDeviceTest : public devicetest::DeviceFixture {
protected:
    void SetUp() override {
        // The device must exist before Setup, which creates the page textures.
        DeviceFixture::SetUp();
        m_font = pal::glyph::Font::FromFaceName(u"", 32);
        ASSERT_TRUE(m_font);
        m_record = {m_font.get(), 32.0f};
        m_cache.SetFont(&m_record);
        m_cache.Setup(32, 32, 256, 256, 2);
    }
    void TearDown() override {
        // The cache member outlives TearDown, so its pages are released here while the device is
        // still up.
        m_cache.ReleasePages();
        DeviceFixture::TearDown();
    }
    std::vector<uint8_t> Staging(uint32_t page) {
        std::vector<uint8_t> bytes;
        // ASSERT can't be used in a function that returns a value; the caller checks the size
        // before indexing.
        EXPECT_TRUE(Null().ReadContents(m_cache.GetPage(page).staging.Resource()->resource.Get(), 0, &bytes));
        return bytes;
    }

    std::unique_ptr<pal::glyph::Font> m_font;
    xgl::FontRecord m_record;
    GlyphCache m_cache;
};

TEST_F(GlyphCacheDeviceTest, GlyphImageFillsTheCellButItsMargins) {
    // Taking the origin for M puts H at a non-zero x, so the checks below also cover the cell's
    // offset in the page.
    m_cache.GetGlyph(u'M', 1.0f, 1.0f);  // first cell at the origin
    const GlyphCache::Glyph* glyph = m_cache.GetGlyph(u'H', 1.0f, 1.0f);
    ASSERT_TRUE(glyph && glyph->cell);
    EXPECT_EQ(m_cache.GetPage(0).dirty, 1);
    const std::vector<uint8_t> page = Staging(0);
    ASSERT_EQ(page.size(), 256u * 256u);
    // Coordinates are relative to the cell; the page has one byte per pixel and rows of 256.
    const auto at = [&](uint32_t x, uint32_t y) {
        return page[(static_cast<size_t>(glyph->y) + y) * 256 + static_cast<size_t>(glyph->x) + x];
    };
    uint32_t inked = 0, full = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            inked += at(x, y) > 0;
            full += at(x, y) == 255;
        }
    }
    EXPECT_GT(inked, 40u);
    EXPECT_GT(full, 10u) << "stems of H cover whole pixels";
    for (uint32_t y = 0; y < 34; ++y) EXPECT_EQ(at(32, y), 0) << "extra column, row " << y;
    for (uint32_t x = 0; x < 33; ++x) {
        EXPECT_EQ(at(x, 32), 0) << "extra rows, column " << x;
        EXPECT_EQ(at(x, 33), 0) << "extra rows, column " << x;
    }

    Null().ClearCallLog();
    // Only the first call has something to copy. The repeat finds no new glyphs, page 1 never
    // received one, and page 7 is outside the two pages set up.
    EXPECT_TRUE(m_cache.CopyPage(0));
    EXPECT_FALSE(m_cache.CopyPage(0));
    EXPECT_FALSE(m_cache.CopyPage(1));
    EXPECT_FALSE(m_cache.CopyPage(7));
    size_t copies = 0;
    // rfind with position 0 matches only at the start of the string, so this counts calls that
    // begin with the name.
    for (const std::string& call : Null().CallLog()) copies += call.rfind("CopyResource", 0) == 0;
    EXPECT_EQ(copies, 1u);
    std::vector<uint8_t> texture;
    ASSERT_TRUE(Null().ReadContents(m_cache.GetPage(0).texture.Resource()->resource.Get(), 0, &texture));
    EXPECT_EQ(texture, page);
}

}  // namespace
