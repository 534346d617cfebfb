#include "base/text/TextConvert.h"

#include "base/text/CharCode.h"
#include "base/text/CharGroups.h"
#include "base/text/DebugPrint.h"

namespace tpk::ut::ch {

namespace {

constexpr uint32_t kWhiteSquare = 0x25A1;
constexpr char16_t kUtf16Replacement[] = {static_cast<char16_t>(kWhiteSquare)};
constexpr char kShiftJisReplacement[] = {static_cast<char>(0x81), static_cast<char>(0xA0)};
constexpr uint32_t kCodePointReplacement[] = {kWhiteSquare};

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A high surrogate counts as a pair only when a low surrogate follows; a lone
// one is one unit, so the character after it is never swallowed.
size_t SurrogatePairLength(const char16_t* cur, const char16_t* end) {
    return cur + 1 < end && IsLowSurrogate(cur[1]) ? 2 : 1;
}

size_t Utf16ToShiftJisRule(const char16_t* cur, const char16_t* end, const CharUnits& replacement,
                           CharUnits& out, bool& ok) {
    uint32_t unit = cur[0];
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        out = replacement;
        ok = false;
        return IsHighSurrogate(unit) ? SurrogatePairLength(cur, end) : 1;
    }
    uint16_t code = UnicodeToShiftJis(static_cast<uint16_t>(unit));
    if (code == 0) {
        out = replacement;
        ok = false;
    } else if (code < 0x100) {
        out.PushByte(code);
    } else {
        out.PushByte(code >> 8);
        out.PushByte(code & 0xFF);
    }
    return 1;
}

size_t ShiftJisToUtf16Rule(const char* cur, const char* end, const CharUnits& replacement, CharUnits& out,
                           bool&) {
    uint32_t lead = static_cast<unsigned char>(cur[0]);
    size_t length = 1;
    uint16_t code = static_cast<uint16_t>(lead);
    if ((lead >= 0x80 && lead <= 0x9F) || lead >= 0xE0) {
        // A lead byte with no trail byte left is unmappable; nothing past the
        // end is read.
        if (cur + 1 >= end) {
            out = replacement;
            return 1;
        }
        code = static_cast<uint16_t>(lead << 8 | static_cast<unsigned char>(cur[1]));
        length = 2;
    }
    uint16_t unit = ShiftJisToUnicode(code);
    if (unit == 0) out = replacement;
    else out.PushUnit16(unit);
    return length;
}

size_t Utf16ToCodePointRule(const char16_t* cur, const char16_t* end, const CharUnits& replacement,
                            CharUnits& out, bool& ok) {
    uint32_t unit = cur[0];
    if (IsHighSurrogate(unit) && SurrogatePairLength(cur, end) == 2) {
        out.SetCodePoint(0x10000 + ((unit & 0x3FF) << 10 | (cur[1] & 0x3FF)));
        return 2;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        out = replacement;
        ok = false;
        return 1;
    }
    out.SetCodePoint(unit);
    return 1;
}

size_t CodePointToUtf8Rule(const uint32_t* cur, const uint32_t*, const CharUnits& replacement, CharUnits& out,
                           bool& ok) {
    uint32_t c = cur[0];
    if (c < 0x80) {
        out.PushByte(c);
    } else if (c < 0x800) {
        out.PushByte(0xC0 | (c >> 6));
        SubMutualCodePointUTF8Chain<1>::Encode(c, out);
    } else if (c <= 0xFFFF) {
        out.PushByte(0xE0 | (c >> 12));
        SubMutualCodePointUTF8Chain<2>::Encode(c, out);
    } else if (c < 0x200000) {
        out.PushByte(0xF0 | (c >> 18));
        SubMutualCodePointUTF8Chain<3>::Encode(c, out);
    } else {
        out = replacement;
        ok = false;
    }
    return 1;
}

// Code points above U+10FFFF have no UTF-16 form; cutting their high bits
// would turn them into some other character, so they are replaced.
size_t CodePointToUtf16Rule(const uint32_t* cur, const uint32_t*, const CharUnits& replacement, CharUnits& out,
                            bool& ok) {
    uint32_t c = cur[0];
    if (c < 0x10000) {
        out.PushUnit16(c);
    } else if (c <= 0x10FFFF) {
        out.PushUnit16(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
        out.PushUnit16(0xDC00 | (c & 0x3FF));
    } else {
        out = replacement;
        ok = false;
    }
    return 1;
}

template <int N>
bool DecodeUtf8Tail(const unsigned char* bytes, uint32_t& codePoint) {
    return SubMutualCodePointUTF8Chain<N>::Decode(bytes, codePoint);
}

// A lead byte that is invalid, cut short by the end, followed by a byte that
// is not a continuation byte, or that starts an overlong form takes only
// itself and gives the (empty) replacement, so decoding resumes at the next
// byte and never reads past the end.
size_t Utf8ToCodePointRule(const char* cur, const char* end, const CharUnits& replacement, CharUnits& out,
                           bool& ok) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(cur);
    uint32_t lead = bytes[0];
    size_t length;
    uint32_t codePoint;
    uint32_t smallest;
    if (lead < 0x80) {
        out.SetCodePoint(lead);
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        length = 0, codePoint = 0, smallest = 0;
    }
    bool valid = length != 0 && static_cast<size_t>(end - cur) >= length;
    if (valid) {
        if (length == 2) valid = DecodeUtf8Tail<1>(bytes + 1, codePoint);
        else if (length == 3) valid = DecodeUtf8Tail<2>(bytes + 1, codePoint);
        else valid = DecodeUtf8Tail<3>(bytes + 1, codePoint);
        valid = valid && codePoint >= smallest;
    }
    if (!valid) {
        out = replacement;
        ok = false;
        return 1;
    }
    out.SetCodePoint(codePoint);
    return length;
}

template <typename Char, char_code::ConvertRule<Char> Rule>
constexpr char_code::CountRule<Char> kCountOf = &char_code::CountWith<Char, Rule>;

}  // namespace

const char* CharEncodingName(CharEncoding encoding) {
    switch (encoding) {
        case CharEncoding::Utf8: return "UTF-8";
        case CharEncoding::Utf16: return "UTF-16";
        case CharEncoding::CodePoint: return "code points";
        case CharEncoding::ShiftJis: return "Shift-JIS";
    }
    return "unknown encoding";
}

namespace char_code {
void TraceConversion(CharEncoding from, CharEncoding to, bool pairExists, uint64_t failed) {
    if (!pairExists) {
        DebugPrint("ConvertString: no conversion from %s to %s\n", CharEncodingName(from), CharEncodingName(to));
        return;
    }
    DebugPrint("ConvertString: %llu characters of %s text did not convert to %s; replaced or dropped\n",
               static_cast<unsigned long long>(failed), CharEncodingName(from), CharEncodingName(to));
}
}  // namespace char_code

namespace utf16 {
Src::Src(std::u16string_view text)
    : ViewSrc(text, CharEncoding::Utf16, kUtf16Replacement, 1) {}

bool Src::Init(CharEncoding target) {
    if (target == CharEncoding::CodePoint) {
        SetRules(kCountOf<char16_t, Utf16ToCodePointRule>, Utf16ToCodePointRule);
        return true;
    }
    if (target == CharEncoding::ShiftJis) {
        SetRules(kCountOf<char16_t, Utf16ToShiftJisRule>, Utf16ToShiftJisRule);
        return true;
    }
    return false;
}
}  // namespace utf16

namespace shift_jis {
Src::Src(std::string_view text)
    : ViewSrc(text, CharEncoding::ShiftJis, kShiftJisReplacement, 2) {}

bool Src::Init(CharEncoding target) {
    if (target != CharEncoding::Utf16) return false;
    SetRules(kCountOf<char, ShiftJisToUtf16Rule>, ShiftJisToUtf16Rule);
    return true;
}
}  // namespace shift_jis

namespace utf8 {
Src::Src(std::string_view text) : ViewSrc(text, CharEncoding::Utf8, nullptr, 0) {}

bool Src::Init(CharEncoding target) {
    if (target != CharEncoding::CodePoint) return false;
    SetRules(kCountOf<char, Utf8ToCodePointRule>, Utf8ToCodePointRule);
    return true;
}
}  // namespace utf8

namespace code_point {
Src::Src(const CodePoints& codePoints)
    : char_code::Src<CodePoints, uint32_t>(CharEncoding::CodePoint, kCodePointReplacement, 1),
      m_string(codePoints) {}

bool Src::Init(CharEncoding target) {
    if (target == CharEncoding::Utf8) {
        SetRules(kCountOf<uint32_t, CodePointToUtf8Rule>, CodePointToUtf8Rule);
        return true;
    }
    if (target == CharEncoding::Utf16) {
        SetRules(kCountOf<uint32_t, CodePointToUtf16Rule>, CodePointToUtf16Rule);
        return true;
    }
    return false;
}

void Src::Begin() {
    m_cur = m_string.Data();
    m_end = m_cur + m_string.Count();
}

void Dst::Resize(uint64_t n) {
    m_string.Clear();
    m_string.Resize(n, 0u);
}

void Dst::Begin() {
    m_cur = m_string.Data();
    m_end = m_cur + m_string.Count();
}
}  // namespace code_point

namespace {

template <typename SrcAdapter, typename DstAdapter, typename Out, typename In>
Out Direct(const In& text) {
    Out out;
    SrcAdapter src(text);
    DstAdapter dst(out);
    char_code::ConvertString(src, dst);
    return out;
}

// Two passes with the code points as the pivot.
template <typename SrcAdapter, typename DstAdapter, typename Out, typename In>
Out ThroughCodePoints(const In& text) {
    code_point::CodePoints codePoints = Direct<SrcAdapter, code_point::Dst, code_point::CodePoints>(text);
    return Direct<code_point::Src, DstAdapter, Out>(codePoints);
}

}  // namespace

std::string Utf16ToShiftJis(std::u16string_view text) { return Direct<utf16::Src, shift_jis::Dst, std::string>(text); }

std::u16string ShiftJisToUtf16(std::string_view text) {
    return Direct<shift_jis::Src, utf16::Dst, std::u16string>(text);
}

std::string Utf16ToUtf8(std::u16string_view text) { return ThroughCodePoints<utf16::Src, utf8::Dst, std::string>(text); }

std::u16string Utf8ToUtf16(std::string_view text) {
    return ThroughCodePoints<utf8::Src, utf16::Dst, std::u16string>(text);
}

std::u16string ShiftJisToUtf16Copy(std::string_view text) { return ShiftJisToUtf16(text); }
std::string Utf16ToShiftJisCopy(std::u16string_view text) { return Utf16ToShiftJis(text); }

}  // namespace tpk::ut::ch
