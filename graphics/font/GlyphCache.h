#pragma once
// Glyph images of one font, made on demand as 8-bit coverage inside a few
// large atlas pages and remembered per character and pair of scale factors.
// Space in a page comes from a shelf allocator; glyphs not drawn for four
// sweeps are evicted; when no page has room the owner empties the cache.
//
// Threads: owned by its font. GetGlyph, CopyPage, Sweep and the page
// operations run on the render thread (they write staging textures through
// the immediate context); GetAdvance runs on any thread. The font's lock
// guards the glyph map between both sides. Sizes and positions are in
// texels of a page, advances in pixels at the glyph's scale.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "graphics/device/Texture.h"

namespace pal::glyph {
class Font;
}

namespace xgl {

// The realised font a cache draws from: the outline font and its height in
// pixels. Owned by the font object; the cache only points at it.
struct FontRecord {
    pal::glyph::Font* font = nullptr;
    float size = 0.0f;
};

class GlyphCache {
public:
    // Glyphs are realised this many times larger in both directions and
    // reduced when written into a page.
    static constexpr uint32_t kOversample = 4;
    // A glyph is evicted on the sweep after it has gone this many sweeps
    // undrawn.
    static constexpr uint16_t kMaxAge = 3;
    static constexpr double kSweepSeconds = 0.3;

    // A rectangle of a shelf, free or holding one glyph's cell.
    struct Span {
        uint16_t x = 0, y = 0, width = 0, height = 0;
        Span* next = nullptr;
    };

    // Span records in blocks of 512, recycled through a free list; records
    // never move while the pool lives.
    class SpanPool {
    public:
        static constexpr size_t kBlock = 512;
        Span* Take(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
        void Give(Span* span);
        void Clear();
        size_t InUse() const { return m_inUse; }

    private:
        std::vector<std::unique_ptr<Span[]>> m_blocks;
        Span* m_free = nullptr;
        size_t m_inUse = 0;
    };

    // A row of one height across part of a page, cut into spans: free ones
    // sorted by x, used ones newest first.
    class Shelf {
    public:
        Shelf(SpanPool& pool, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
        ~Shelf();
        Shelf(const Shelf&) = delete;
        Shelf& operator=(const Shelf&) = delete;

        Span* Allocate(uint16_t width);
        // Returns the span to the free list, merging it with touching
        // neighbours; false when the span is not one of this shelf's.
        bool Free(Span* span);
        bool Holds(const Span* span) const;
        bool IsEmpty() const { return m_used == nullptr && m_free != nullptr; }
        bool HasUsed() const { return m_used != nullptr; }
        // Gives the shelf a new y and height with one free span over its
        // whole width; only for a shelf without used spans.
        void Cover(uint16_t newY, uint16_t newHeight);
        // Free spans in x order, for tests.
        const Span* FirstFree() const { return m_free; }

        uint16_t x, y, width, height;

    private:
        SpanPool& m_pool;
        Span* m_free = nullptr;
        Span* m_used = nullptr;
    };

    // Shelf allocator over one page; shelves are kept per height, in
    // increasing height.
    class PageAllocator {
    public:
        PageAllocator() = default;
        PageAllocator(const PageAllocator&) = delete;
        PageAllocator& operator=(const PageAllocator&) = delete;
        ~PageAllocator() { Clear(); }

        // Empties the allocator and gives it one free shelf over the page.
        void Reset(uint16_t width, uint16_t height);
        void Clear();
        Span* Allocate(uint16_t width, uint16_t height);
        void Free(Span* span);

        // The shelves, for tests: height -> list of shelves.
        const std::map<uint16_t, std::vector<tpk::ut::SmartPtr<Shelf>>>& Shelves() const { return m_shelves; }
        size_t ShelfCount() const;

    private:
        void Append(tpk::ut::SmartPtr<Shelf> shelf);
        Span* AllocateIn(uint16_t height, uint16_t width);

        std::map<uint16_t, std::vector<tpk::ut::SmartPtr<Shelf>>> m_shelves;
        SpanPool m_spans;
    };

    struct Glyph {
        float x = 0.0f, y = 0.0f;
        float advance = 0.0f;
        Span* cell = nullptr;
        uint16_t age = 0;
        uint16_t page = 0;
        uint8_t blank = 0;
    };

    struct Page {
        gs::Texture texture;
        gs::Texture staging;
        PageAllocator allocator;
        uint8_t dirty = 0;
    };

    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    void SetFont(const FontRecord* font) { m_font = font; }
    void Setup(uint32_t cellWidth, uint32_t cellHeight, uint32_t pageWidth, uint32_t pageHeight,
               uint32_t pageCount);
    float GetAdvance(char16_t code, float scaleX, float scaleY) const;
    // The glyph, made and placed when new; null when no page has room.
    Glyph* GetGlyph(char16_t code, float scaleX, float scaleY);
    bool CopyPage(uint32_t page);
    void Clear();
    void ResetPages();
    void ReleasePages();
    void Sweep();
    // The sweep at a given performance-counter value.
    void SweepAt(int64_t now);

    static uint16_t FloatToHalf(float value);
    static uint64_t MakeKey(char16_t code, float scaleX, float scaleY);

    size_t GlyphCount() const { return m_glyphs.size(); }
    const Glyph* Find(char16_t code, float scaleX, float scaleY) const;
    uint32_t PageCount() const { return static_cast<uint32_t>(m_pages.size()); }
    Page& GetPage(uint32_t index) { return *m_pages[index]; }
    uint32_t CellWidth() const { return m_cellWidth; }
    uint32_t CellHeight() const { return m_cellHeight; }

private:
    void Rasterise(Page& page, const Glyph& glyph, char16_t code, float scaleX, float scaleY);

    const FontRecord* m_font = nullptr;
    std::unordered_map<uint64_t, Glyph> m_glyphs;
    std::vector<std::unique_ptr<Page>> m_pages;
    uint32_t m_cellWidth = 0;
    uint32_t m_cellHeight = 0;
    uint32_t m_pageWidth = 0;
    uint32_t m_pageHeight = 0;
    int64_t m_lastSweep = 0;
    std::vector<uint8_t> m_image;  // scratch of the rasteriser
    std::vector<float> m_accumulator;
};

}  // namespace xgl
