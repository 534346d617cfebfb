#pragma once
// Outline fonts for text drawing: a font realised at a cell height in pixels,
// its text metrics, and per-character glyph images rendered with a 2x2 scale
// and an oversampling factor, as 8-bit coverage of 0 to 64 in rows padded to
// four bytes. The system's gothic CJK face stands in for the program's
// default face and is found at run time in the usual font folders.
//
// Threads: a Font is used by one thread at a time (the caller locks); Fonts
// are independent of each other, and the lookup functions may be called from
// any thread. Heights, metrics and offsets are in pixels of the realised
// size: the text metrics at 1x, glyph metrics at the oversampled size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pal::glyph {

// Metrics of the realised font at 1x. height = ascent + descent.
struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t averageCharWidth = 0;
};

// One glyph at the oversampled, transformed size. The black box is the ink
// rectangle (0 x 0 for a glyph without ink); the origin is the ink's top-left
// corner relative to the pen on the baseline, y growing upward; cellIncX is
// the pen advance rounded to whole pixels.
struct GlyphMetrics {
    uint32_t blackBoxX = 0;
    uint32_t blackBoxY = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t cellIncX = 0;
    int32_t cellIncY = 0;
};

// Scale of a glyph (no rotation or shear): x and y factors.
struct GlyphScale {
    float x = 1.0f;
    float y = 1.0f;
};

class Font {
public:
    // The face that empty and default face names select.
    static constexpr const char* kDefaultFamily = "IPAGothic";
    // The largest font file FromFile reads (the largest collections shipped
    // with systems are tens of megabytes).
    static constexpr long long kMaxFontFileBytes = 256ll << 20;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A font from the bytes of a font file (copied). In a collection, the
    // face whose family name matches `face` is chosen, else the first. Null,
    // with a trace line, when the bytes are no font or the height is not
    // positive.
    static std::unique_ptr<Font> FromMemory(const void* bytes, size_t size, const char16_t* face, int32_t height);
    // A font from a file on disk, read whole; null, with a trace line, when it
    // cannot be opened or read or is larger than kMaxFontFileBytes.
    static std::unique_ptr<Font> FromFile(const std::string& path, const char16_t* face, int32_t height);
    // A font installed on the system, by family name; empty and the
    // program's default face name select the default gothic face.
    static std::unique_ptr<Font> FromFaceName(const char16_t* face, int32_t height);

    int32_t Height() const { return m_height; }
    std::string FamilyName() const;
    const TextMetrics& Metrics() const { return m_metrics; }

    // Metrics of one UTF-16 code unit realised `oversample` times larger and
    // scaled; with `bitmap` also its image: blackBoxY rows of
    // RowPitch(blackBoxX) bytes, levels 0 to 64. Characters the face lacks
    // give its missing-glyph shape. False, with a trace line, when the glyph
    // cannot be loaded or the scale is not positive and finite.
    bool GetGlyph(char16_t code, uint32_t oversample, GlyphScale scale, GlyphMetrics* metrics,
                  std::vector<uint8_t>* bitmap);

    static uint32_t RowPitch(uint32_t width) { return (width + 3u) & ~3u; }

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
    int32_t m_height = 0;
    TextMetrics m_metrics;
};

// The path of the font file that holds a family (empty and the program's
// default face name: the default gothic face); empty when none is found.
// Looks in the folders of FontFolders(); answers are remembered per name.
std::string FindFontFile(const char16_t* face);
// The folders searched, in order: those in VEXARA_FONT_DIRS (colon-separated)
// when set, else the user's font folders and "fonts" below each of the XDG
// data folders.
std::vector<std::string> FontFolders();
// Forgets the remembered answers of FindFontFile (tests that change the
// folders).
void ForgetFontFiles();
// True for an empty name and the names that mean the default face.
bool IsDefaultFace(const char16_t* face);

}  // namespace pal::glyph
