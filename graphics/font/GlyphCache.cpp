/*
 * Keeps rasterised glyphs in texture pages and finds room for new ones. A page is divided into
 * shelves, horizontal strips grouped by exact height, and a shelf into spans, which are the cells
 * glyphs occupy; the spans come from a pool that recycles them. GetGlyph looks a glyph up by code
 * and scale, or allocates a cell and rasterises it into the page's staging texture, and CopyPage
 * must then bring the page over to the texture used for drawing. Sweep ages the records and frees
 * cells that have not been asked for lately. A glyph record points at its span, so records with
 * cells must go whenever the allocators are emptied.
 */
#include "graphics/font/GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "platform/glyph/Glyph.h"
#include "platform/os/Os.h"

namespace xgl {

namespace gpu = pal::gpu;

// ---------------------------------------------------------------- span pool

GlyphCache::Span* GlyphCache::SpanPool::Take(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    // With the free list empty, a whole block is added and chained in order, the last span ending
    // the list. Blocks are separate heap arrays, so spans already handed out stay at their address
    // when m_blocks grows.
    if (!m_free) {
        m_blocks.push_back(std::make_unique<Span[]>(kBlock));
        Span* block = m_blocks.back().get();
        for (size_t i = 0; i < kBlock; ++i) block[i].next = i + 1 < kBlock ? &block[i + 1] : nullptr;
        m_free = block;
    }
    Span* span = m_free;
    m_free = span->next;
    *span = Span{x, y, width, height, nullptr};
    ++m_inUse;
    return span;
}

// The span's next field is reused as the free-list link, so the caller has to unlink the span from
// its own list first.
void GlyphCache::SpanPool::Give(Span* span) {
    span->next = m_free;
    m_free = span;
    --m_inUse;
}

// Destroys the spans themselves, so no shelf may still hold one when this runs.
void GlyphCache::SpanPool::Clear() {
    m_blocks.clear();
    m_free = nullptr;
    m_inUse = 0;
}

// -------------------------------------------------------------------- shelf

GlyphCache::Shelf::Shelf(SpanPool& pool, uint16_t x_, uint16_t y_, uint16_t width_, uint16_t height_)
    : x(x_), y(y_), width(width_), height(height_), m_pool(pool) {
    // A new shelf starts as one free span across its full width.
    m_free = m_pool.Take(x, y, width, height);
}

// Hands both lists back to the pool, which must therefore outlive the shelf.
GlyphCache::Shelf::~Shelf() {
    for (Span** list : {&m_free, &m_used}) {
        while (Span* s = *list) {
            *list = s->next;
            m_pool.Give(s);
        }
    }
}

// Takes the first free span that is wide enough and cuts the cell from its left end: a free span
// at x 0 of width 100, asked for 30, yields a cell at 0 and leaves x 30, width 70. Trimming from
// the left keeps the free list in x order, which Free relies on for merging.
GlyphCache::Span* GlyphCache::Shelf::Allocate(uint16_t w) {
    Span* prev = nullptr;
    for (Span* s = m_free; s; prev = s, s = s->next) {
        if (s->width < w) continue;
        Span* used = m_pool.Take(s->x, y, w, height);
        used->next = m_used;
        m_used = used;
        // An exact fit leaves nothing over, so the free span is unlinked and recycled; a
        // zero-width span would otherwise stay in the list.
        if (s->width == w) {
            (prev ? prev->next : m_free) = s->next;
            m_pool.Give(s);
        } else {
            s->x = static_cast<uint16_t>(s->x + w);
            s->width = static_cast<uint16_t>(s->width - w);
        }
        return used;
    }
    return nullptr;
}

// Compares addresses only, so a span from another shelf with equal coordinates does not match.
bool GlyphCache::Shelf::Holds(const Span* span) const {
    for (const Span* s = m_used; s; s = s->next) {
        if (s == span) return true;
    }
    return false;
}

// Moves a cell from the used list back to the free list and joins it with free neighbours. A span
// this shelf does not hold is left untouched and gives false. After success the span may already
// be back in the pool, so the caller must not read it again.
bool GlyphCache::Shelf::Free(Span* span) {
    Span** link = &m_used;
    while (*link && *link != span) link = &(*link)->next;
    if (!*link) return false;
    *link = span->next;

    // Finds the free spans on either side of the returned one by walking the list, which is sorted
    // by x.
    Span* prev = nullptr;
    Span* next = m_free;
    while (next && next->x < span->x) {
        prev = next;
        next = next->next;
    }
    span->next = next;
    (prev ? prev->next : m_free) = span;
    // The right neighbour is absorbed first, so that the left one can then take over the combined
    // width. Freeing x 30, width 20 between free spans 0..30 and 50..100 first gives 30..100, then
    // 0..100.
    if (next && span->x + span->width == next->x) {
        span->width = static_cast<uint16_t>(span->width + next->width);
        span->next = next->next;
        m_pool.Give(next);
    }
    if (prev && prev->x + prev->width == span->x) {
        prev->width = static_cast<uint16_t>(prev->width + span->width);
        prev->next = span->next;
        m_pool.Give(span);
    }
    return true;
}

// Gives an empty shelf a new vertical extent. Used spans would keep their old y and height, so
// there must be none. The height is also the key the shelf is filed under, so the caller takes the
// shelf out of the map first and appends it again afterwards.
void GlyphCache::Shelf::Cover(uint16_t newY, uint16_t newHeight) {
    while (Span* s = m_free) {
        m_free = s->next;
        m_pool.Give(s);
    }
    y = newY;
    height = newHeight;
    m_free = m_pool.Take(x, y, width, height);
}

// ----------------------------------------------------------- page allocator

void GlyphCache::PageAllocator::Clear() {
    m_shelves.clear();
    m_spans.Clear();
}

void GlyphCache::PageAllocator::Reset(uint16_t width, uint16_t height) {
    Clear();
    Append(tpk::ut::MakeShared<Shelf>(m_spans, uint16_t{0}, uint16_t{0}, width, height));
}

size_t GlyphCache::PageAllocator::ShelfCount() const {
    size_t count = 0;
    for (const auto& entry : m_shelves) count += entry.second.size();
    return count;
}

// Files a shelf under its own height, the key that AllocateIn and Free search by. The height is
// read before the pointer is moved away.
void GlyphCache::PageAllocator::Append(tpk::ut::SmartPtr<Shelf> shelf) {
    const uint16_t height = shelf->height;
    m_shelves[height].push_back(std::move(shelf));
}

// Looks only at shelves of exactly this height; a taller shelf has to be cut by Allocate before it
// can serve.
GlyphCache::Span* GlyphCache::PageAllocator::AllocateIn(uint16_t height, uint16_t width) {
    auto it = m_shelves.find(height);
    if (it == m_shelves.end()) return nullptr;
    for (const auto& shelf : it->second) {
        if (Span* span = shelf->Allocate(width)) return span;
    }
    return nullptr;
}

// Tries shelves of the exact height, then cuts the lowest sufficient empty shelf in two. On a
// fresh page 1024 high, a cell of height 34 leaves a shelf at y 0 of height 34 and another at y 34
// of height 990. Zero sizes and a page without room give nullptr.
GlyphCache::Span* GlyphCache::PageAllocator::Allocate(uint16_t w, uint16_t h) {
    if (w == 0 || h == 0) return nullptr;
    // Cutting and merging can leave a height with no shelves; those entries are dropped here.
    std::erase_if(m_shelves, [](const auto& entry) { return entry.second.empty(); });
    if (Span* span = AllocateIn(h, w)) return span;
    // Starts strictly above h, so the part left after the cut is at least one row high. Shelves
    // with cells in use cannot be cut, as their spans carry the shelf's height.
    for (auto it = m_shelves.upper_bound(h); it != m_shelves.end(); ++it) {
        auto& list = it->second;
        auto found = std::find_if(list.begin(), list.end(), [](const auto& s) { return s->IsEmpty(); });
        if (found == list.end()) continue;
        // This copy keeps the shelf alive after it is erased from the list, as its position is
        // still needed for the two new ones.
        const tpk::ut::SmartPtr<Shelf> cut = *found;
        list.erase(found);
        Append(tpk::ut::MakeShared<Shelf>(m_spans, cut->x, cut->y, cut->width, h));
        Append(tpk::ut::MakeShared<Shelf>(m_spans, cut->x, static_cast<uint16_t>(cut->y + h), cut->width,
                                          static_cast<uint16_t>(cut->height - h)));
        return AllocateIn(h, w);
    }
    return nullptr;
}

// Returns a cell, and once its shelf is entirely free, joins that shelf with empty ones directly
// above or below so the height can be used for other sizes. Null is ignored; a span that no shelf
// holds is reported and left alone.
void GlyphCache::PageAllocator::Free(Span* span) {
    if (!span) return;
    auto it = m_shelves.find(span->height);
    if (it == m_shelves.end()) {
        tpk::DebugPrint("GlyphCache::PageAllocator::Free : no shelf of height %u\n", span->height);
        return;
    }
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const auto& s) { return s->y == span->y && s->Holds(span); });
    if (found == list.end()) {
        tpk::DebugPrint("GlyphCache::PageAllocator::Free : span (%u, %u) is in no shelf\n", span->x, span->y);
        return;
    }
    tpk::ut::SmartPtr<Shelf> shelf = *found;
    shelf->Free(span);
    if (shelf->HasUsed()) return;
    // Out of the map before merging, so the loop cannot meet the shelf itself and its height may
    // change.
    list.erase(found);
    for (auto& [height, shelves] : m_shelves) {
        for (size_t i = 0; i < shelves.size();) {
            Shelf& other = *shelves[i];
            const bool above = other.y + other.height == shelf->y;
            const bool below = shelf->y + shelf->height == other.y;
            // Only shelves with the same x and width form a rectangle together. Freeing a shelf at
            // y 34 of height 34 above an empty one at y 68 of height 956 gives y 34, height 990.
            // Later comparisons use the grown extent.
            if (other.IsEmpty() && other.x == shelf->x && other.width == shelf->width && (above || below)) {
                const uint16_t top = above ? other.y : shelf->y;
                shelf->Cover(top, static_cast<uint16_t>(shelf->height + other.height));
                shelves.erase(shelves.begin() + static_cast<ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    Append(std::move(shelf));
}

// -------------------------------------------------------------- glyph cache

GlyphCache::GlyphCache() : m_lastSweep(static_cast<int64_t>(pal::os::QueryPerformanceCounter())) {}

GlyphCache::~GlyphCache() = default;

// Cuts a float down to half precision for use in a key, dropping low mantissa bits without
// rounding: 1.0 gives 0x3C00 and 1.5 gives 0x3E00. Exponents below 112 become zero and those from
// 144 up become 0x7C00.
uint16_t GlyphCache::FloatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    if (exponent < 112) return 0;
    if (exponent >= 144) return 0x7C00;
    return static_cast<uint16_t>(((bits >> 16) & 0x8000u) | ((exponent - 112) << 10) | ((bits >> 13) & 0x3FFu));
}

// Packs the code into bits 0 to 15 and the two scales above it; U+0041 at scale 1, 1 is
// 0x3C003C000041. Scales that differ only in the dropped bits share a record, rasterised at
// whichever was asked for first.
uint64_t GlyphCache::MakeKey(char16_t code, float scaleX, float scaleY) {
    return static_cast<uint64_t>(code) | (static_cast<uint64_t>(FloatToHalf(scaleX)) << 16) |
           (static_cast<uint64_t>(FloatToHalf(scaleY)) << 32);
}

// Sets the number and size of pages and creates their textures. The sizes must be stored before
// ResetPages, which reads them, and ResetPages also drops every record whose cell lay in the old
// pages.
void GlyphCache::Setup(uint32_t cellWidth, uint32_t cellHeight, uint32_t pageWidth, uint32_t pageHeight,
                       uint32_t pageCount) {
    // Shelf coordinates and page indices are 16-bit.
    if (pageWidth == 0 || pageHeight == 0 || pageWidth > 0xFFFF || pageHeight > 0xFFFF || pageCount > 0xFFFF) {
        tpk::DebugPrint("GlyphCache::Setup : page %ux%u x %u out of range; limited to 1..65535\n", pageWidth,
                        pageHeight, pageCount);
        pageWidth = std::clamp<uint32_t>(pageWidth, 1, 0xFFFF);
        pageHeight = std::clamp<uint32_t>(pageHeight, 1, 0xFFFF);
        pageCount = std::min<uint32_t>(pageCount, 0xFFFF);
    }
    while (m_pages.size() > pageCount) m_pages.pop_back();
    while (m_pages.size() < pageCount) m_pages.push_back(std::make_unique<Page>());
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;

    gpu::Texture2DDesc desc;
    desc.Width = pageWidth;
    desc.Height = pageHeight;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = gpu::Format::R8_Unorm;
    desc.SampleDesc = {1, 0};
    desc.Usage = gpu::Usage::Default;
    desc.BindFlags = gpu::kBindShaderResource;
    // The staging texture differs only in usage and access, because CopyResource needs both to
    // have the same size and format.
    gpu::Texture2DDesc stagingDesc = desc;
    stagingDesc.Usage = gpu::Usage::Staging;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = gpu::kCpuAccessWrite;
    for (auto& page : m_pages) {
        page->texture.Create(desc);
        page->staging.Create(stagingDesc);
    }
    ResetPages();
    for (auto& page : m_pages) page->dirty = 0;
}

// Forgets the records without giving their cells back; the allocators are emptied by ResetPages.
void GlyphCache::Clear() { m_glyphs.clear(); }

void GlyphCache::ResetPages() {
    // Cells belong to the allocators emptied here.
    std::erase_if(m_glyphs, [](const auto& entry) { return entry.second.cell != nullptr; });
    for (auto& page : m_pages) {
        page->allocator.Reset(static_cast<uint16_t>(m_pageWidth), static_cast<uint16_t>(m_pageHeight));
    }
}

void GlyphCache::ReleasePages() {
    for (auto& page : m_pages) {
        page->allocator.Clear();
        page->texture.Release();
        page->staging.Release();
    }
    m_pages.clear();
}

// Leaves the age alone, so looking a glyph up this way does not protect it from Sweep.
const GlyphCache::Glyph* GlyphCache::Find(char16_t code, float scaleX, float scaleY) const {
    auto it = m_glyphs.find(MakeKey(code, scaleX, scaleY));
    return it == m_glyphs.end() ? nullptr : &it->second;
}

// Measures without caching: a glyph not yet held is asked for its metrics only, with no image and
// no cell. The quarter of cellIncX is the same formula GetGlyph stores, so measured and drawn
// advances agree.
float GlyphCache::GetAdvance(char16_t code, float scaleX, float scaleY) const {
    if (const Glyph* glyph = Find(code, scaleX, scaleY)) return glyph->advance;
    if (!m_font || !m_font->font) return 0.0f;
    pal::glyph::GlyphMetrics metrics;
    if (!m_font->font->GetGlyph(code, kOversample, {scaleX, scaleY}, &metrics, nullptr)) return 0.0f;
    return static_cast<float>(metrics.cellIncX) * 0.25f;
}

// Gives the cached record or makes one. nullptr means only that no page has room at present; a
// glyph that cannot be drawn comes back as a record marked blank. The pointer is good until the
// record is removed by Sweep, Clear or ResetPages.
GlyphCache::Glyph* GlyphCache::GetGlyph(char16_t code, float scaleX, float scaleY) {
    const uint64_t key = MakeKey(code, scaleX, scaleY);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) {
        it->second.age = 0;
        return &it->second;
    }
    Glyph& glyph = m_glyphs[key];
    if (!m_font || !m_font->font) {
        tpk::DebugPrint("GlyphCache::GetGlyph : no font for U+%04X\n", static_cast<unsigned>(code));
        glyph.blank = 1;
        return &glyph;
    }
    pal::glyph::Font& font = *m_font->font;
    pal::glyph::GlyphMetrics identity, scaled;
    // A glyph the font cannot give is kept as a blank one so that it is
    // neither asked for again nor drawn.
    if (!font.GetGlyph(code, kOversample, {1.0f, 1.0f}, &identity, nullptr) ||
        !font.GetGlyph(code, kOversample, {scaleX, scaleY}, &scaled, nullptr)) {
        glyph.blank = 1;
        return &glyph;
    }
    glyph.advance = static_cast<float>(scaled.cellIncX) * 0.25f;
    // Blankness is judged at scale 1, so a character is not dropped merely because it is drawn
    // small. The advance is already set, so a space still moves the pen.
    if (identity.blackBoxX < 2) {
        glyph.blank = 1;
        return &glyph;
    }
    // One column and two rows are added to the scaled cell, the margin that Rasterise clears: a
    // 32x32 cell at scale 1 takes 33x34, at 1.5 it takes 49x50. The sizes stay in double until
    // they are checked, so a large scale is caught before the cast to 16 bits.
    const double cellW = std::floor(m_cellWidth * static_cast<double>(scaleX) + 1.0);
    const double cellH = std::floor(m_cellHeight * static_cast<double>(scaleY) + 2.0);
    if (cellW > m_pageWidth || cellH > m_pageHeight) {
        // No page could ever hold it: asking the owner to empty the cache
        // would only bring the same answer again.
        tpk::DebugPrint("GlyphCache::GetGlyph : U+%04X at (%g, %g) needs a %gx%g cell, larger than a %ux%u page; "
                        "skipped\n",
                        static_cast<unsigned>(code), scaleX, scaleY, cellW, cellH, m_pageWidth, m_pageHeight);
        glyph.blank = 1;
        return &glyph;
    }
    const auto w = static_cast<uint16_t>(cellW);
    const auto h = static_cast<uint16_t>(cellH);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        Span* cell = m_pages[i]->allocator.Allocate(w, h);
        if (!cell) continue;
        glyph.cell = cell;
        glyph.x = cell->x;
        glyph.y = cell->y;
        glyph.page = static_cast<uint16_t>(i);
        Rasterise(*m_pages[i], glyph, code, scaleX, scaleY);
        return &glyph;
    }
    // Kept, the record would later come back as a glyph with no cell.
    m_glyphs.erase(key);
    return nullptr;
}

// Draws the glyph oversampled, sums the samples falling on each texel, and writes the result into
// the glyph's cell of the staging page. Early returns leave the page's dirty flag as it was.
void GlyphCache::Rasterise(Page& page, const Glyph& glyph, char16_t code, float scaleX, float scaleY) {
    const uint32_t w = static_cast<uint32_t>(m_cellWidth * static_cast<double>(scaleX));
    const uint32_t h = static_cast<uint32_t>(m_cellHeight * static_cast<double>(scaleY));
    pal::glyph::GlyphMetrics metrics;
    if (!m_font->font->GetGlyph(code, kOversample, {scaleX, scaleY}, &metrics, &m_image)) return;

    m_accumulator.assign(static_cast<size_t>(w) * h, 0.0f);
    const int64_t ascent = m_font->font->Metrics().ascent;
    // Vertical distance, in oversampled rows, from the cell's top to the first image row, so that
    // glyphs of one scale share a baseline. Both offsets are held at zero or above.
    const int64_t top = std::max<int64_t>(
        0, static_cast<int64_t>(kOversample * static_cast<double>(scaleY) * ascent) - metrics.originY);
    const int64_t left = std::max<int64_t>(0, metrics.originX);
    const uint32_t pitch = pal::glyph::Font::RowPitch(metrics.blackBoxX);
    for (uint32_t k = 1; k < metrics.blackBoxY; ++k) {
        const int64_t row = (top + k) / kOversample - 1;
        if (row < 0 || row >= h) continue;
        const uint8_t* in = m_image.data() + static_cast<size_t>(k) * pitch;
        float* out = m_accumulator.data() + static_cast<size_t>(row) * w;
        for (uint32_t m = 0; m < pitch; ++m) {
            // Columns only grow along the row, so the first one past the cell ends it.
            const int64_t col = (left + m) / kOversample;
            if (col >= w) break;
            // Maps a sample of 64 to 255 and one of 32 to 127. Sixteen samples of 64 add up to
            // 4080, which the division by 16 below turns back into 255.
            out[col] += static_cast<float>((in[m] * 255u) >> 6);
        }
    }

    gs::Device* device = page.staging.GetDevice();
    gpu::Context* context = device ? device->GetImmediateContext() : nullptr;
    gpu::Resource* staging = page.staging.Resource() ? page.staging.Resource()->resource.Get() : nullptr;
    if (!context || !staging) {
        tpk::DebugPrint("GlyphCache::GetGlyph : page %u has no staging texture; U+%04X not written\n",
                        static_cast<unsigned>(glyph.page), static_cast<unsigned>(code));
        return;
    }
    gpu::MappedSubresource mapped;
    if (gpu::Failed(context->Map(staging, 0, gpu::MapType::Write, 0, &mapped)) || !mapped.pData) {
        tpk::DebugPrint("GlyphCache::GetGlyph : page %u cannot be mapped; U+%04X not written\n",
                        static_cast<unsigned>(glyph.page), static_cast<unsigned>(code));
        return;
    }
    // Rows are stepped by the mapped RowPitch, which may be wider than the page.
    auto* base = static_cast<uint8_t*>(mapped.pData) + static_cast<size_t>(glyph.y) * mapped.RowPitch +
                 static_cast<size_t>(glyph.x);
    // Clears the whole cell with its margin, since an earlier glyph may have left texels there
    // that filtering would pick up.
    for (uint32_t row = 0; row < h + 2; ++row) std::memset(base + row * mapped.RowPitch, 0, w + 1);
    for (uint32_t row = 0; row < h; ++row) {
        const float* in = m_accumulator.data() + static_cast<size_t>(row) * w;
        uint8_t* out = base + static_cast<size_t>(row) * mapped.RowPitch;
        for (uint32_t col = 0; col < w; ++col) out[col] = static_cast<uint8_t>(std::min(in[col] / 16.0f, 255.0f));
    }
    context->Unmap(staging, 0);
    page.dirty = 1;
}

// Brings the drawing texture up to date with everything rasterised since the last copy. An
// unchanged page or an index out of range gives false and costs no copy.
bool GlyphCache::CopyPage(uint32_t index) {
    if (index >= m_pages.size()) return false;
    Page& page = *m_pages[index];
    if (!page.dirty) return false;
    gpu::Resource* texture = page.texture.Resource() ? page.texture.Resource()->resource.Get() : nullptr;
    gpu::Resource* staging = page.staging.Resource() ? page.staging.Resource()->resource.Get() : nullptr;
    gs::Device* device = page.texture.GetDevice();
    gpu::Context* context = device ? device->GetImmediateContext() : nullptr;
    if (texture && staging && context) context->CopyResource(texture, staging);
    page.dirty = 0;
    return true;
}

void GlyphCache::Sweep() { SweepAt(static_cast<int64_t>(pal::os::QueryPerformanceCounter())); }

// Does nothing until kSweepSeconds have passed since the last sweep. Age counts sweeps since
// GetGlyph last returned the record, so removal depends on sweeps run and not on time alone.
void GlyphCache::SweepAt(int64_t now) {
    const double frequency = static_cast<double>(pal::os::QueryPerformanceFrequency());
    if (static_cast<double>(now - m_lastSweep) < kSweepSeconds * frequency) return;
    m_lastSweep = now;
    for (auto it = m_glyphs.begin(); it != m_glyphs.end();) {
        Glyph& glyph = it->second;
        if (glyph.age < kMaxAge) {
            ++glyph.age;
            ++it;
            continue;
        }
        // The cell goes back before the record that points at it is erased. Blank records have
        // none, and the page check covers records that remain after ReleasePages.
        if (glyph.cell && glyph.page < m_pages.size()) m_pages[glyph.page]->allocator.Free(glyph.cell);
        it = m_glyphs.erase(it);
    }
}

}  // namespace xgl
