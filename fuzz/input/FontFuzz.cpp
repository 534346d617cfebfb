// Arbitrary bytes as a font file (a mod's or the system's face): the first
// four bytes choose the cell height (1 to 128), the oversampling (1 to 4),
// the scale and whether the default face is asked for by name, the rest is
// the file. A font that opens has metrics that add up, and each glyph asked
// for (ASCII, kana, a kanji, a lone surrogate and two code units from the
// input) comes back with an image of exactly its rows and pitch, every level
// 0 to 64, or is refused with a trace line. The first corpus entries are
// small TrueType faces built here (a square, and a triangle with a contour
// of curves), not a face of the system's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "platform/glyph/Glyph.h"

namespace {

// Big-endian writers for the seed faces.
struct Bytes {
    std::vector<uint8_t> data;
    void U16(uint32_t v) {
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v));
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Zero(size_t n) { data.insert(data.end(), n, 0); }
};

struct Point {
    int16_t x, y;
    bool onCurve;
};

// One simple glyph of one contour.
std::vector<uint8_t> Glyph(const std::vector<Point>& points) {
    Bytes g;
    int16_t xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    for (const Point& p : points) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    g.U16(1);
    for (int16_t v : {xMin, yMin, xMax, yMax}) g.U16(static_cast<uint16_t>(v));
    g.U16(static_cast<uint32_t>(points.size() - 1));
    g.U16(0);  // no instructions
    for (const Point& p : points) g.data.push_back(p.onCurve ? 1 : 0);
    int16_t last = 0;
    for (const Point& p : points) {
        g.U16(static_cast<uint16_t>(p.x - last));
        last = p.x;
    }
    last = 0;
    for (const Point& p : points) {
        g.U16(static_cast<uint16_t>(p.y - last));
        last = p.y;
    }
    if (g.data.size() % 2) g.data.push_back(0);
    return g.data;
}

// A TrueType face named `family` whose capital letters all show `shape`.
std::vector<uint8_t> Face(const char* family, const std::vector<Point>& shape) {
    struct Table {
        const char* tag;
        std::vector<uint8_t> data;
    };
    const std::vector<uint8_t> glyph = Glyph(shape);
    Bytes head;
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0);
    head.U32(0x5F0F3CF5);
    head.U16(0x000B);
    head.U16(1000);
    head.Zero(16);
    for (int v : {0, -200, 1000, 800}) head.U16(static_cast<uint16_t>(v));
    head.U16(0);
    head.U16(8);
    head.U16(2);
    head.U16(0);  // short offsets
    head.U16(0);
    Bytes hhea;
    hhea.U32(0x00010000);
    for (int v : {800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0}) hhea.U16(static_cast<uint16_t>(v));
    hhea.U16(2);
    Bytes maxp;
    maxp.U32(0x00010000);
    maxp.U16(2);
    maxp.U16(static_cast<uint32_t>(shape.size()));
    maxp.U16(1);
    maxp.Zero(4);
    maxp.U16(2);
    maxp.Zero(16);
    Bytes hmtx;
    for (int i = 0; i < 2; ++i) {
        hmtx.U16(600);
        hmtx.U16(0);
    }
    Bytes loca;
    loca.U16(0);
    loca.U16(0);
    loca.U16(static_cast<uint32_t>(glyph.size() / 2));
    Bytes cmap;
    cmap.U16(0);
    cmap.U16(1);
    cmap.U16(3);
    cmap.U16(1);
    cmap.U32(12);
    cmap.U16(4);
    cmap.U16(32);
    cmap.U16(0);
    cmap.U16(4);  // two segments
    cmap.U16(4);
    cmap.U16(1);
    cmap.U16(0);
    cmap.U16(0x5A);
    cmap.U16(0xFFFF);
    cmap.U16(0);
    cmap.U16(0x41);
    cmap.U16(0xFFFF);
    cmap.U16((1 - 0x41) & 0xFFFF);
    cmap.U16(1);
    cmap.U16(0);
    cmap.U16(0);
    Bytes name;
    const size_t length = std::strlen(family);
    name.U16(0);
    name.U16(1);
    name.U16(18);
    for (uint32_t v : {3u, 1u, 0x409u, 1u, static_cast<uint32_t>(length * 2), 0u}) name.U16(v);
    for (size_t i = 0; i < length; ++i) name.U16(static_cast<uint8_t>(family[i]));
    Bytes post;
    post.U32(0x00030000);
    post.Zero(28);
    std::vector<Table> tables = {{"cmap", cmap.data}, {"glyf", glyph},     {"head", head.data},
                                 {"hhea", hhea.data}, {"hmtx", hmtx.data}, {"loca", loca.data},
                                 {"maxp", maxp.data}, {"name", name.data}, {"post", post.data}};
    Bytes file;
    file.U32(0x00010000);
    file.U16(static_cast<uint32_t>(tables.size()));
    file.U16(128);
    file.U16(3);
    file.U16(static_cast<uint32_t>(tables.size() * 16 - 128));
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    for (const Table& table : tables) {
        for (int i = 0; i < 4; ++i) file.data.push_back(static_cast<uint8_t>(table.tag[i]));
        file.U32(0);  // checksums are not checked by the reader
        file.U32(offset);
        file.U32(static_cast<uint32_t>(table.data.size()));
        offset += static_cast<uint32_t>((table.data.size() + 3) / 4 * 4);
    }
    for (const Table& table : tables) {
        file.data.insert(file.data.end(), table.data.begin(), table.data.end());
        file.Zero((4 - table.data.size() % 4) % 4);
    }
    return file.data;
}

void Seed(const char* name, uint8_t height, uint8_t oversample, const std::vector<uint8_t>& face) {
    std::vector<uint8_t> bytes = {height, oversample, 0x40, 0};
    bytes.insert(bytes.end(), face.begin(), face.end());
    fuzzseeds::WriteSeed(name, bytes);
}

uint64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Seed("square.ttf", 24, 2, Face("Seed", {{100, 0, true}, {100, 700, true}, {500, 700, true}, {500, 0, true}}));
    Seed("curves.ttf", 60, 4,
         Face("Curves", {{50, 0, true}, {300, 900, false}, {550, 0, true}, {300, 200, false}}));
    Seed("tiny.ttf", 1, 1, Face("Tiny", {{0, 0, true}, {1000, 0, true}, {500, 1000, true}}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int32_t height = 1 + data[0] % 128;
    const uint32_t oversample = 1 + data[1] % 4;
    const pal::glyph::GlyphScale scale{static_cast<float>(data[2] % 128 + 1) / 64.0f,
                                       static_cast<float>(data[2] / 2 % 128 + 1) / 64.0f};
    const char16_t* face = (data[3] & 1) ? u"Seed" : u"";
    std::unique_ptr<pal::glyph::Font> font = pal::glyph::Font::FromMemory(data + 4, size - 4, face, height);
    if (!font) return 0;
    const pal::glyph::TextMetrics& metrics = font->Metrics();
    if (metrics.height != height || metrics.ascent + metrics.descent != height) std::abort();
    g_sink += font->FamilyName().size();
    std::vector<char16_t> codes = {u'A', u'g', u' ', u'\u3042', u'\u6F22', 0xD800};
    if (size >= 8) {
        codes.push_back(static_cast<char16_t>(data[4] | data[5] << 8));
        codes.push_back(static_cast<char16_t>(data[6] | data[7] << 8));
    }
    for (char16_t code : codes) {
        pal::glyph::GlyphMetrics glyph;
        std::vector<uint8_t> bitmap;
        if (!font->GetGlyph(code, oversample, scale, &glyph, &bitmap)) continue;
        if (bitmap.size() != static_cast<size_t>(glyph.blackBoxY) * pal::glyph::Font::RowPitch(glyph.blackBoxX))
            std::abort();
        for (uint8_t level : bitmap)
            if (level > 64) std::abort();
        g_sink += glyph.cellIncX;
    }
    return 0;
}
