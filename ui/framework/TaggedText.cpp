#include "ui/framework/TaggedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "base/text/StringUtil.h"
#include "graphics/font/Font.h"
#include "ui/framework/HudDrawText.h"

namespace ui {

namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr size_t kNone = std::u16string_view::npos;

// Sorted, for a binary search; the range U+31F0 to U+31FF is tested apart.
constexpr char16_t kForbiddenStarts[] = {
    0x0021, 0x0025, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x226B, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B,
    0x300D, 0x300F, 0x3011, 0x3015, 0x301C, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083,
    0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5,
    0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FC, 0xFF01, 0xFF09, 0xFF0C, 0xFF1E, 0xFF1F, 0xFF3D,
};

float Truncated(float value) { return std::isfinite(value) ? std::trunc(value) : 0.0f; }

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

uint32_t HexValue(char16_t c) {
    if (c <= u'9') return static_cast<uint32_t>(c - u'0');
    if (c >= u'a') return static_cast<uint32_t>(c - u'a' + 10);
    return static_cast<uint32_t>(c - u'A' + 10);
}

// A hexadecimal number as a 32-bit signed reader takes it: leading blanks, a
// sign and a 0x prefix allowed, stopping at the first other character,
// out-of-range values held at the type's limits; 0 when no digit is read.
int32_t ReadHexNumber(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    if (i + 2 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') && IsHexDigit(s[i + 2])) i += 2;
    constexpr uint64_t kCap = 0x100000000ull;
    uint64_t value = 0;
    for (; i < s.size() && IsHexDigit(s[i]); ++i) value = std::min(kCap, value * 16 + HexValue(s[i]));
    if (negative) return value >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(value);
    return value > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(value);
}

void MeasureString(xgl::Font& font, const char16_t* text, float& width, float& height,
                   const xgl::Font::TextParam& param) {
    font.MeasureText(text, &width, &height, param, false);
}

enum class Pass { kMeasure, kDraw };

// The tagged layout that drawing and measuring share. Each line is built
// from the text's position; a word that does not fit moves down whole, and
// the line after a line taken up by one word alone breaks between any two
// characters (character mode).
void RunLayout(TextDrawParam& param, const TextRect& rect, std::u16string_view text, bool tags, Pass pass,
               TextLineSink sink, void* user, tpk::mt::Vector* size) {
    xgl::Font& font = *param.font;
    // The box's breaks are measured at the caller's scale, the glyphs drawn
    // at it: one size for both, whatever the font's copies held before.
    const float spacing = Truncated(param.letterSpacing);
    const xgl::Font::TextParam measure = font.LayoutParamAt(param.scale, param.scale, spacing);
    if (pass == Pass::kDraw) font.SetDrawLetterSpacing(spacing);
    float y = rect.y;
    float tallest = 0.0f;
    float color[4];
    std::memcpy(color, param.color, sizeof(color));
    bool wrapped = false;
    bool charMode = false;
    float widest = 0.0f;
    float height = 0.0f;
    // Every line takes at least one character or hands a pending word to a
    // line in character mode, which takes one: twice the length bounds it.
    const size_t lineLimit = 2 * text.size() + 2;
    size_t lines = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (++lines > lineLimit) {
            tpk::DebugPrint("ui::DrawTaggedText : layout stopped after %zu lines\n", lineLimit);
            break;
        }
        std::u16string line;
        size_t wordStart = kNone;
        float sum = 0.0f;
        bool hadChar = false;
        bool noBreakYet = true;
        size_t i = pos;
        const auto takeWord = [&](size_t end) {
            if (wordStart == kNone) return;
            line.append(text.substr(wordStart, end - wordStart));
            wordStart = kNone;
        };
        while (i < text.size()) {
            const char16_t c = text[i];
            if (tags && c == u'<') {
                takeWord(i);
                TagAttributes attributes;
                i += ParseTextTag(text.substr(i), pass == Pass::kDraw ? &attributes : nullptr);
                if (pass == Pass::kDraw) TagColor(attributes, color);
                continue;
            }
            if (c == kLineFeed) {
                takeWord(i);
                ++i;
                break;
            }
            if (c == u' ' && wrapped) {
                ++i;
                continue;
            }
            wrapped = false;
            const char16_t one[2] = {c, 0};
            float w = 0.0f, h = 0.0f;
            MeasureString(font, one, w, h, measure);
            sum += w;
            tallest = std::max(tallest, h);
            if (!IsLineStartForbidden(c) && sum > rect.width) {
                wrapped = true;
                if (hadChar) break;
                // Wider than the box by itself: it would end every line
                // before it is taken. It goes alone on its line, squeezed.
                line += c;
                ++i;
                hadChar = true;
                noBreakYet = false;
                break;
            }
            hadChar = true;
            if (charMode) {
                line += c;
                noBreakYet = false;
            } else if (wordStart == kNone) {
                if (IsWordCharacter(c)) {
                    wordStart = i;
                } else {
                    line += c;
                    noBreakYet = false;
                }
            } else if (!IsWordCharacter(c)) {
                takeWord(i);
                line += c;
                noBreakYet = false;
            }
            ++i;
        }
        if (i >= text.size()) takeWord(text.size());

        if (pass == Pass::kDraw) {
            float lineWidth = 0.0f, lineHeight = 0.0f;
            MeasureString(font, line.c_str(), lineWidth, lineHeight, measure);
            const bool squeezed = lineWidth > rect.width;
            font.SetDrawScale(squeezed ? param.scale * rect.width / lineWidth : param.scale, param.scale);
            const tpk::mt::Vector origin = tpk::mt::Vector::Transform({rect.x, y, 0.0f, 1.0f}, param.transform);
            tpk::mt::Matrix transform = param.transform;
            transform.SetRow(3, origin);
            sink(user, param, transform, color, line);
            charMode = hadChar && noBreakYet;
        } else {
            float lineWidth = 0.0f, lineHeight = 0.0f;
            MeasureString(font, line.c_str(), lineWidth, lineHeight, measure);
            widest = std::max(widest, lineWidth);
            height += tallest + param.lineSpacing;
            if (hadChar) charMode = noBreakYet;
        }
        y += tallest + param.lineSpacing;
        pos = wordStart != kNone ? wordStart : i;
    }
    if (pass == Pass::kDraw) font.SetDrawScale(param.scale, param.scale);
    if (size) *size = {widest, height, 0.0f, 1.0f};
}

// Checks what every operation needs; traces what is missing.
bool CanLayOut(const TextDrawParam& param, const TextRect& rect, const char* operation) {
    if (!param.font) {
        tpk::DebugPrint("%s : no font\n", operation);
        return false;
    }
    if (!(rect.width > 0.0f)) {
        tpk::DebugPrint("%s : box width %f holds no text\n", operation, static_cast<double>(rect.width));
        return false;
    }
    return true;
}

void DrawLine(void*, const TextDrawParam& param, const tpk::mt::Matrix& transform, const float color[4],
              const std::u16string& line) {
    param.font->DrawText(*param.context, &transform.m[0][0], color, line.c_str());
}

}  // namespace

bool IsLineStartForbidden(char16_t c) {
    if (c >= 0x31F0 && c <= 0x31FF) return true;
    return std::binary_search(std::begin(kForbiddenStarts), std::end(kForbiddenStarts), c);
}

bool IsWordCharacter(char16_t c) {
    return (c >= 0x0027 && c <= 0x0029) || c == 0x002D || (c >= 0x0030 && c <= 0x0039) ||
           (c >= 0x0041 && c <= 0x007A) || (c >= 0xFF10 && c <= 0xFF19);
}

bool SplitKeepDelimiters(std::u16string_view text, std::u16string_view delimiters,
                         std::vector<std::u16string>& pieces) {
    const auto isDelimiter = [&](char16_t c) { return delimiters.find(c) != kNone; };
    // Where the run of delimiters before the next token starts: after the
    // delimiter that ended the previous token.
    size_t afterOwn = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        while (start < text.size() && isDelimiter(text[start])) ++start;
        if (start >= text.size()) break;
        if (start > afterOwn) pieces.emplace_back(text.substr(afterOwn, start - afterOwn));
        size_t end = start;
        while (end < text.size() && !isDelimiter(text[end])) ++end;
        pieces.emplace_back(text.substr(start, end - start));
        if (end < text.size()) {
            pieces.emplace_back(text.substr(end, 1));
            afterOwn = i = end + 1;
        } else {
            pieces.emplace_back();
            afterOwn = i = end;
        }
    }
    return true;
}

size_t ParseTextTag(std::u16string_view text, TagAttributes* attributes) {
    const size_t close = text.find(u'>');
    const size_t length = close == kNone ? text.size() : close + 1;
    if (!attributes) return length;
    std::vector<std::u16string> words;
    SplitKeepDelimiters(text.substr(0, length), u"<> ", words);
    for (const std::u16string& word : words) {
        if (word.size() <= 1) continue;
        std::vector<std::u16string> parts;
        SplitKeepDelimiters(word, u"=", parts);
        if (parts.size() < 3) continue;
        // The text tables cannot hold a double quotation mark; "%dq%"
        // stands for it, so a quoted value means the same as a bare one.
        (*attributes)[parts[0]] = tpk::ReplaceAll(parts[2], u"%dq%", u"");
    }
    return length;
}

bool TagColor(const TagAttributes& attributes, float color[4]) {
    const auto it = attributes.find(u"color");
    if (it == attributes.end() || it->second.empty()) return false;
    const auto bits = static_cast<uint32_t>(ReadHexNumber(std::u16string_view(it->second).substr(1)));
    color[0] = static_cast<float>((bits >> 16) & 0xFFu) / 255.0f;
    color[1] = static_cast<float>((bits >> 8) & 0xFFu) / 255.0f;
    color[2] = static_cast<float>(bits & 0xFFu) / 255.0f;
    color[3] = 1.0f;
    return true;
}

tpk::mt::Vector MeasureTaggedText(TextDrawParam& param, const TextRect& rect, const char16_t* text, bool tags) {
    tpk::mt::Vector size{0.0f, 0.0f, 0.0f, 1.0f};
    if (!text || !*text || !CanLayOut(param, rect, "ui::MeasureTaggedText")) return size;
    RunLayout(param, rect, text, tags, Pass::kMeasure, nullptr, nullptr, &size);
    return size;
}

void LayoutTaggedText(TextDrawParam& param, const TextRect& rect, const char16_t* text, bool tags,
                      TextLineSink sink, void* user) {
    if (!text || !*text || !sink || !CanLayOut(param, rect, "ui::DrawTaggedText")) return;
    RunLayout(param, rect, text, tags, Pass::kDraw, sink, user, nullptr);
}

void DrawTaggedText(TextDrawParam& param, const TextRect& rect, const char16_t* text, bool tags) {
    if (!param.context) {
        tpk::DebugPrint("ui::DrawTaggedText : no render context\n");
        return;
    }
    LayoutTaggedText(param, rect, text, tags, &DrawLine, nullptr);
}

TextPlacement PlaceTextAligned(TextDrawParam& param, const TextRect& box, const char16_t* text, int32_t flags) {
    TextPlacement place;
    place.x = box.x;
    place.y = box.y;
    place.scaleX = place.scaleY = param.scale;
    place.letterSpacing = param.letterSpacing;
    xgl::Font& font = *param.font;
    if ((flags & (kTextCenterX | kTextCenterY | kTextShrinkX | kTextShrinkY | kTextRight)) != 0) {
        float w = 0.0f, h = 0.0f;
        MeasureString(font, text, w, h, font.LayoutParamAt(param.scale, param.scale, 0.0f));
        const size_t count = text ? std::char_traits<char16_t>::length(text) : 0;
        const float estimated = w + static_cast<float>(count) * place.letterSpacing;
        if ((flags & kTextShrinkX) != 0 && estimated > box.width) {
            const float ratio = box.width / estimated;
            place.scaleX *= ratio;
            place.letterSpacing *= ratio;
            place.shrunk = true;
        }
        if ((flags & kTextShrinkY) != 0 && h > box.height) {
            place.scaleY *= box.height / h;
            place.shrunk = true;
        }
        // Centred by the size it is drawn at: a text shrunk to the box fills
        // it from its left (top) edge. Centring a shrunk text by its size
        // before the shrink started it left of (above) the box by half of
        // what the shrink took off and cut its first letters at the frame.
        const float drawnWidth = place.scaleX < param.scale ? box.width : estimated;
        const float drawnHeight = place.scaleY < param.scale ? box.height : h;
        if ((flags & kTextCenterX) != 0) place.x += box.width / 2.0f - drawnWidth / 2.0f;
        if ((flags & kTextCenterY) != 0) place.y += box.height / 2.0f - drawnHeight / 2.0f;
    }
    const float spacing = Truncated(place.letterSpacing);
    font.SetDrawScale(place.scaleX, place.scaleY);
    font.SetDrawLetterSpacing(spacing);
    if ((flags & kTextRight) != 0) {
        float w2 = 0.0f, h2 = 0.0f;
        MeasureString(font, text, w2, h2, font.LayoutParamAt(place.scaleX, place.scaleY, spacing));
        place.x += box.width - w2;
    }
    return place;
}

void DrawTextAligned(TextDrawParam& param, const TextRect& box, const char16_t* text, int32_t flags) {
    if (!param.font || !param.context) {
        tpk::DebugPrint("ui::DrawTextAligned : no %s\n", param.font ? "render context" : "font");
        return;
    }
    const TextPlacement place = PlaceTextAligned(param, box, text, flags);
    HudDrawText(*param.font, *param.context, place.x, place.y, param.color, text);
    if (place.shrunk) param.font->SetDrawScale(param.scale, param.scale);
}

}  // namespace ui
