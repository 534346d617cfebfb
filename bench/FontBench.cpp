// Text layout of a frame's worth of cached strings against writing the same
// quads without glyph look-ups, and making 1,000 new glyph images against
// only measuring them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/font/Font.h"
#include "platform/glyph/Glyph.h"

namespace {

constexpr int kStrings = 500;
constexpr int kLength = 40;
constexpr int kNewGlyphs = 1000;

std::vector<std::u16string> FrameStrings() {
    std::vector<std::u16string> out;
    for (int i = 0; i < kStrings; ++i) {
        std::u16string s;
        // Yields 90 characters from '!' to 'z', with no space among them. Stepping by 3 repeats
        // after 30 characters, so a string holds 30 different ones and its last ten repeat its
        // first ten; string 1 starts at '!' + 7, which is '('.
        for (int c = 0; c < kLength; ++c) s.push_back(static_cast<char16_t>(u'!' + (i * 7 + c * 3) % 90));
        out.push_back(s);
    }
    return out;
}

// Reads the last vertex, so count must be at least 1. Adding its x to the caller's float gives the
// vertices a use that the compiler cannot drop.
void Sink(void* user, uint32_t, const xgl::Font::Vertex* vertices, uint32_t count) {
    *static_cast<float*>(user) += vertices[count - 1].x;
}

void BM_LayoutCachedStrings(benchmark::State& state) {
    xgl::Font font;
    xgl::Font::InitParam param;
    param.size = 32;
    if (!font.Create(param)) {
        state.SkipWithError("no default face");
        return;
    }
    const auto strings = FrameStrings();
    float sink = 0;
    for (const auto& s : strings) font.LayoutText(s.c_str(), &Sink, &sink);  // glyphs cached
    for (auto _ : state) {
        for (const auto& s : strings) font.LayoutText(s.c_str(), &Sink, &sink);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kStrings * kLength);
}
BENCHMARK(BM_LayoutCachedStrings)->Unit(benchmark::kMicrosecond);

// Baseline: the same six vertices per character written with fixed values.
void BM_WriteQuadsBaseline(benchmark::State& state) {
    const auto strings = FrameStrings();
    std::vector<xgl::Font::Vertex> vertices;
    // Room for one string: 40 characters * 6 = 240 vertices. clear() keeps the capacity, so the
    // timed loop does not allocate.
    vertices.reserve(kLength * 6);
    float sink = 0;
    for (auto _ : state) {
        for (const auto& s : strings) {
            vertices.clear();
            float x = 0;
            for (char16_t c : s) {
                for (int k = 0; k < 6; ++k) vertices.push_back({x, 0, 0, static_cast<float>(c), 0, {0, 0, 1, 1}});
                x += 16;
            }
            Sink(&sink, 0, vertices.data(), static_cast<uint32_t>(vertices.size()));
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kStrings * kLength);
}
BENCHMARK(BM_WriteQuadsBaseline)->Unit(benchmark::kMicrosecond);

// The member order matters: record is initialised from face, and cache is handed the address of
// record. In this order the cache is destroyed first and the face last. face may be null, which
// both users test before their timed loops.
struct GlyphBench {
    std::unique_ptr<pal::glyph::Font> face = pal::glyph::Font::FromFaceName(u"", 32);
    xgl::FontRecord record{face.get(), 32.0f};
    xgl::GlyphCache cache;
    GlyphBench() {
        cache.SetFont(&record);
        cache.Setup(32, 32, 1024, 1024, 4);
    }
};

void BM_RasteriseNewGlyphs(benchmark::State& state) {
    GlyphBench b;
    if (!b.face) {
        state.SkipWithError("no default face");
        return;
    }
    for (auto _ : state) {
        // Emptied at the start of each iteration, within the timed part, so that the glyphs of the
        // iteration before are not found again.
        b.cache.Clear();
        b.cache.ResetPages();
        // The code points 0x4E00 to 0x51E7 are all different, so no request within an iteration
        // repeats an earlier one.
        for (int i = 0; i < kNewGlyphs; ++i) benchmark::DoNotOptimize(b.cache.GetGlyph(static_cast<char16_t>(0x4E00 + i), 1.0f, 1.0f));
    }
    state.SetItemsProcessed(state.iterations() * kNewGlyphs);
}
BENCHMARK(BM_RasteriseNewGlyphs)->Unit(benchmark::kMillisecond);

// Baseline: measuring the same glyphs (outline loaded, no image).
void BM_MeasureNewGlyphsBaseline(benchmark::State& state) {
    GlyphBench b;
    if (!b.face) {
        state.SkipWithError("no default face");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kNewGlyphs; ++i) benchmark::DoNotOptimize(b.cache.GetAdvance(static_cast<char16_t>(0x4E00 + i), 1.0f, 1.0f));
    }
    state.SetItemsProcessed(state.iterations() * kNewGlyphs);
}
BENCHMARK(BM_MeasureNewGlyphsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
