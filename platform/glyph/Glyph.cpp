/*
 * Opens a scalable face at a given cell height and turns single UTF-16 units into metrics and
 * coverage bitmaps. FromFaceName finds a file and passes it to FromFile, which reads it whole and
 * hands the bytes to FromMemory, where the Font is built. FromMemory fixes the em size in pixels
 * once, and GetGlyph scales it anew on each call. GetGlyph sets the size and fills the glyph slot
 * of the one FreeType face a Font owns, so calls on the same Font must not overlap.
 */
#include "platform/glyph/Glyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/glyph/FamilyNames.h"
#include "platform/os/TraceLine.h"

namespace pal::glyph {

namespace {

// Family names compare without case, spaces, hyphens or underscores, so that
// "IPA Gothic" and "ipagothic" name the same face.
std::string NormaliseFamily(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_') continue;
        // Only ASCII letters are folded; bytes of multi-byte UTF-8 characters pass through
        // unchanged.
        out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

}  // namespace


std::string FaceNameToUtf8(const char16_t* face) {
    std::string out;
    if (!face) return out;
    for (const char16_t* p = face; *p; ++p) {
        uint32_t c = *p;
        // Reading p[1] stays inside the string because *p is not zero, so p[1] is at worst the
        // terminator.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F
            // 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+3042 comes out as E3 81 82: the top four bits, then two groups of six.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool FamilyMatches(std::string_view family, std::string_view wanted) {
    return !wanted.empty() && NormaliseFamily(family) == NormaliseFamily(wanted);
}

// Owns the FreeType objects of one Font together with the memory they read. Null handles mean not
// opened yet, so a partly built Impl can be destroyed at any point.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;  // the face reads from these while it lives
    // Pixel size of the em at 1x: the cell height spread over the em as the
    // face's ascent and descent divide it.
    double emPixels = 0.0;

    ~Impl() {
        // The face goes first, because closing the library also destroys the faces still open in
        // it. The bytes, being a member, are freed after this body has run, when nothing reads
        // them.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Font::Font(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which exists only in
// this source file.
Font::~Font() = default;

// Checks the input, picks a face, then derives the em size and the metrics from the cell height.
// Every failure is traced and gives null, and the unique_ptr releases whatever was opened by then.
std::unique_ptr<Font> Font::FromMemory(const void* bytes, size_t size, const char16_t* face, int32_t height) {
    if (height <= 0) {
        Trace("glyph::Font::FromMemory : bad height %d\n", height);
        return nullptr;
    }
    if (!bytes || size == 0) {
        Trace("glyph::Font::FromMemory : no font bytes\n");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        // Cleared so that the destructor does not close a library that never started.
        impl->library = nullptr;
        Trace("glyph::Font::FromMemory : font engine cannot start\n");
        return nullptr;
    }
    // FreeType reads a memory face from the caller's buffer for as long as the face lives and
    // makes no copy, so the font keeps its own. The vector must not be changed after this.
    impl->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    const auto* data = reinterpret_cast<const FT_Byte*>(impl->bytes.data());
    const auto length = static_cast<FT_Long>(impl->bytes.size());

    // A collection holds several faces: take the one the caller named.
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(impl->library, data, length, 0, &probe) != 0) {
        Trace("glyph::Font::FromMemory : not a font (%zu bytes)\n", size);
        return nullptr;
    }
    // Face 0 stays the choice when no name matches. A file with a single face is taken whatever
    // its family is called.
    FT_Long faceIndex = 0;
    const std::string wanted = IsDefaultFace(face) ? std::string(kDefaultFamily) : FaceNameToUtf8(face);
    const FT_Long faceCount = probe->num_faces;
    FT_Done_Face(probe);
    for (FT_Long i = 0; i < faceCount && faceCount > 1; ++i) {
        FT_Face candidate = nullptr;
        // A damaged member of a collection is skipped so that the others can still match.
        if (FT_New_Memory_Face(impl->library, data, length, i, &candidate) != 0) continue;
        const bool match = candidate->family_name && FamilyMatches(candidate->family_name, wanted);
        FT_Done_Face(candidate);
        if (match) {
            faceIndex = i;
            break;
        }
    }
    if (FT_New_Memory_Face(impl->library, data, length, faceIndex, &impl->face) != 0) {
        impl->face = nullptr;
        Trace("glyph::Font::FromMemory : face %ld cannot be opened\n", static_cast<long>(faceIndex));
        return nullptr;
    }
    FT_Face f = impl->face;
    // The em size divides by units_per_EM and glyphs are drawn from outlines, so bitmap-only faces
    // are turned away here.
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) {
        Trace("glyph::Font::FromMemory : %s has no outlines\n", f->family_name ? f->family_name : "(unnamed)");
        return nullptr;
    }
    FT_Select_Charmap(f, FT_ENCODING_UNICODE);

    // The cell height is the face's ascent plus descent, as the outline
    // tables of Windows-made faces give them; hhea values stand in when a
    // face has no such table.
    double ascentUnits = f->ascender;
    // FreeType gives the descender as negative below the baseline; the sign is turned so that both
    // parts add up to the cell.
    double descentUnits = -static_cast<double>(f->descender);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
        }
    }
    // With no usable heights the split adds up to exactly one em, so the em size equals the cell
    // height.
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = f->units_per_EM * 0.88;
        descentUnits = f->units_per_EM * 0.12;
    }
    // For height 24, 1000 units per em, ascent 880 and descent 320, the em is 24 * 1000 / 1200 =
    // 20 pixels. The metrics below then become ascent 18 (17.6 rounded), descent 6, internal
    // leading 4 and average width 10.
    impl->emPixels = height * f->units_per_EM / (ascentUnits + descentUnits);

    TextMetrics metrics;
    metrics.height = height;
    metrics.ascent = static_cast<int32_t>(std::lround(height * ascentUnits / (ascentUnits + descentUnits)));
    // Taken as the remainder, not rounded by itself, so that ascent plus descent is always exactly
    // the height.
    metrics.descent = height - metrics.ascent;
    // Held at zero for faces whose ascent plus descent is less than the em, where the em is larger
    // than the cell.
    metrics.internalLeading = std::max(0, static_cast<int32_t>(std::lround(height - impl->emPixels)));
    metrics.averageCharWidth = static_cast<int32_t>(std::lround(impl->emPixels / 2));

    std::unique_ptr<Font> font(new Font(std::move(impl)));
    font->m_height = height;
    font->m_metrics = metrics;
    return font;
}

std::unique_ptr<Font> Font::FromFile(const std::string& path, const char16_t* face, int32_t height) {
    // Opening at the end lets tellg report the size before anything is read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Trace("glyph::Font::FromFile : cannot open %s\n", path.c_str());
        return nullptr;
    }
    // Read whole at its size: a byte at a time through the stream took half
    // a second of every program start under the address sanitizer (the
    // default face is 6 MB).
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure. An empty file passes this test and is refused by FromMemory as
    // having no bytes.
    if (size < 0 || size > kMaxFontFileBytes) {
        Trace("glyph::Font::FromFile : cannot read %s (%lld bytes; at most %lld)\n", path.c_str(),
              static_cast<long long>(size), static_cast<long long>(kMaxFontFileBytes));
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size) || in.gcount() != size) {
        Trace("glyph::Font::FromFile : cannot read %s\n", path.c_str());
        return nullptr;
    }
    // FromMemory copies the bytes, so the local buffer may go when this returns; until then the
    // file is held in memory twice.
    return FromMemory(bytes.data(), bytes.size(), face, height);
}

std::unique_ptr<Font> Font::FromFaceName(const char16_t* face, int32_t height) {
    const std::string path = FindFontFile(face);
    if (path.empty()) {
        Trace("glyph::Font::FromFaceName : no font file for \"%s\"\n",
              IsDefaultFace(face) ? kDefaultFamily : FaceNameToUtf8(face).c_str());
        return nullptr;
    }
    // The face name is passed on because the file found may be a collection, in which FromMemory
    // has to find the same family again.
    return FromFile(path, face, height);
}

std::string Font::FamilyName() const {
    return m_impl->face->family_name ? std::string(m_impl->face->family_name) : std::string();
}

// Either output may be null; a null bitmap measures the glyph without drawing it. Both outputs are
// written after the last step that can fail, so they keep their old contents when this returns
// false.
bool Font::GetGlyph(char16_t code, uint32_t oversample, GlyphScale scale, GlyphMetrics* metrics,
                    std::vector<uint8_t>* bitmap) {
    // The comparisons are written as a negated "good" test so that NaN, which fails every
    // comparison, is refused as well.
    if (!(scale.x > 0.0f && scale.y > 0.0f && std::isfinite(scale.x) && std::isfinite(scale.y)) || oversample == 0 ||
        oversample > 64) {
        Trace("glyph::Font::GetGlyph : bad scale (%g, %g) x%u for U+%04X\n", scale.x, scale.y, oversample,
              static_cast<unsigned>(code));
        return false;
    }
    FT_Face f = m_impl->face;
    const double em = m_impl->emPixels * oversample;
    // Char sizes are 26.6 fixed point; a size beyond what that holds is no
    // size anyone draws at.
    if (em * std::max(scale.x, scale.y) * 64.0 > 0x7FFFFFFF / 2) {
        Trace("glyph::Font::GetGlyph : size %g x (%g, %g) too large for U+%04X\n", em, scale.x, scale.y,
              static_cast<unsigned>(code));
        return false;
    }
    // The scale goes into the size rather than a transform, so that each
    // axis is laid out at the size it is shown.
    const auto widthFixed = static_cast<FT_F26Dot6>(std::lround(em * scale.x * 64.0));
    const auto heightFixed = static_cast<FT_F26Dot6>(std::lround(em * scale.y * 64.0));
    // At 72 dpi one point is one pixel, so an em of 20 at oversample 2 and scale (1.5, 1) asks for
    // 3840 by 2560, which is 60 by 40 pixels. A size that rounds to zero must be refused, because
    // FreeType would take a zero side as equal to the other one.
    if (widthFixed <= 0 || heightFixed <= 0 || FT_Set_Char_Size(f, widthFixed, heightFixed, 72, 72) != 0) {
        Trace("glyph::Font::GetGlyph : cannot size the face at (%g, %g) for U+%04X\n", em * scale.x, em * scale.y,
              static_cast<unsigned>(code));
        return false;
    }
    // A character the face lacks gives index 0, the face's missing-glyph shape, and is not a
    // failure here. The code is one UTF-16 unit, so characters that need a surrogate pair cannot
    // be asked for.
    const FT_UInt index = FT_Get_Char_Index(f, code);
    // Embedded bitmaps are ignored so that a glyph comes from its outline at every size, and
    // measuring and drawing start from the same unhinted shape.
    if (FT_Load_Glyph(f, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) {
        Trace("glyph::Font::GetGlyph : cannot load U+%04X\n", static_cast<unsigned>(code));
        return false;
    }
    FT_GlyphSlot slot = f->glyph;
    GlyphMetrics m;
    // Rounds 26.6 to the nearest pixel: 10.5 pixels is 672, and (672 + 32) >> 6 is 11.
    m.cellIncX = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    m.cellIncY = 0;
    const bool wantImage = bitmap != nullptr;
    // A glyph without points, such as a space, enters neither branch and has its advance set but
    // no ink box.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0 && !wantImage) {
        // Measuring needs no image: the ink box is the outline's box on the
        // pixel grid, as the renderer would size its bitmap.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // Clearing the low six bits rounds down, also below zero; adding 63 first rounds up. An
        // xMin of -10 and xMax of 100 become -64 and 128, so originX is -1 and the box is 3 pixels
        // wide.
        const FT_Pos left = box.xMin & ~63, right = (box.xMax + 63) & ~63;
        const FT_Pos bottom = box.yMin & ~63, top = (box.yMax + 63) & ~63;
        m.blackBoxX = static_cast<uint32_t>((right - left) >> 6);
        m.blackBoxY = static_cast<uint32_t>((top - bottom) >> 6);
        m.originX = static_cast<int32_t>(left >> 6);
        m.originY = static_cast<int32_t>(top >> 6);
    } else if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
        // Rendering turns the slot from an outline into a bitmap, so the size and origin are read
        // from the slot afterwards.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            Trace("glyph::Font::GetGlyph : cannot render U+%04X\n", static_cast<unsigned>(code));
            return false;
        }
        m.blackBoxX = slot->bitmap.width;
        m.blackBoxY = slot->bitmap.rows;
        m.originX = slot->bitmap_left;
        m.originY = slot->bitmap_top;
    }
    if (wantImage) {
        const uint32_t pitch = RowPitch(m.blackBoxX);
        // The zero fill also clears any padding between the box width and the row pitch. With no
        // ink the box is empty and no row is copied.
        bitmap->assign(static_cast<size_t>(pitch) * m.blackBoxY, 0);
        const FT_Bitmap& src = slot->bitmap;
        for (uint32_t row = 0; row < m.blackBoxY; ++row) {
            // FreeType's pitch is signed, so the row offset is worked out in a signed type.
            const uint8_t* in = src.buffer + static_cast<ptrdiff_t>(row) * src.pitch;
            uint8_t* out = bitmap->data() + static_cast<size_t>(row) * pitch;
            for (uint32_t col = 0; col < m.blackBoxX; ++col) {
                // One-bit rows keep the leftmost pixel in the highest bit: column 10 is bit 5 of
                // byte 1. A set bit counts as 255, so both formats share the scaling below.
                const uint32_t level = src.pixel_mode == FT_PIXEL_MODE_MONO
                                           ? ((in[col >> 3] >> (7 - (col & 7))) & 1u) * 255u
                                           : in[col];
                // Maps 0..255 onto 0..64 with rounding: 255 gives 64, 128 gives 32, 2 gives 1 and
                // 1 gives 0.
                out[col] = static_cast<uint8_t>((level * 64u + 127u) / 255u);
            }
        }
    }
    if (metrics) *metrics = m;
    return true;
}

}  // namespace pal::glyph
