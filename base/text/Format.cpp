#include "base/text/Format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/text/Utf.h"

namespace tpk {

namespace {

constexpr size_t kMaxUnits = kFormatBufferUnits - 1;
// Widths and precisions beyond these change nothing in the first kMaxUnits
// units (a number's text is shorter than kWidthLimit - kMaxUnits even at the
// largest precision), so they are cut to them: a width or precision taken
// from data then costs no more than the output it can show.
constexpr int kWidthLimit = 3 * static_cast<int>(kFormatBufferUnits);
constexpr int kPrecisionLimit = static_cast<int>(kFormatBufferUnits);

// Output that stops accepting units at the buffer limit.
template <typename Ch>
struct Sink {
    std::basic_string<Ch> text;
    void Put(Ch c) {
        if (text.size() < kMaxUnits) text.push_back(c);
    }
    void PutNarrow(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(static_cast<Ch>(static_cast<unsigned char>(s[i])));
    }
};

template <typename Ch>
void PutPadded(Sink<Ch>& out, const std::basic_string<Ch>& body, int width, bool left) {
    const int pad = width - static_cast<int>(body.size());
    auto putPad = [&out, pad] {
        const size_t room = kMaxUnits - out.text.size();
        out.text.append(pad > 0 ? std::min(static_cast<size_t>(pad), room) : 0, Ch(' '));
    };
    if (!left) putPad();
    for (Ch c : body) out.Put(c);
    if (left) putPad();
}

// Narrow text into the sink's unit type: a wide sink decodes UTF-8.
std::u16string Widen(const char* s, size_t n) { return text::Utf8ToUtf16(std::string_view(s, n)); }
std::string Narrow(const char16_t* s, size_t n) { return text::Utf16ToUtf8(std::u16string_view(s, n)); }

template <typename Ch>
std::basic_string<Ch> FromNarrow(const char* s, size_t n) {
    if constexpr (sizeof(Ch) == 1) return std::string(s, n);
    else return Widen(s, n);
}
template <typename Ch>
std::basic_string<Ch> FromWide(const char16_t* s, size_t n) {
    if constexpr (sizeof(Ch) == 1) return Narrow(s, n);
    else return std::u16string(s, n);
}

template <typename Ch>
std::basic_string<Ch> FormatCore(const Ch* format, va_list args) {
    constexpr bool kWide = sizeof(Ch) == 2;
    Sink<Ch> out;
    if (!format) return out.text;
    for (const Ch* p = format; *p; ++p) {
        if (*p != Ch('%')) {
            out.Put(*p);
            continue;
        }
        const Ch* start = p;
        ++p;
        if (*p == Ch('%')) {
            out.Put(Ch('%'));
            continue;
        }
        std::string spec = "%";
        bool left = false;
        while (*p == Ch('-') || *p == Ch('+') || *p == Ch(' ') || *p == Ch('#') || *p == Ch('0')) {
            if (*p == Ch('-')) left = true;
            spec.push_back(static_cast<char>(*p++));
        }
        int width = 0;
        if (*p == Ch('*')) {
            width = va_arg(args, int);
            if (width < 0) {
                left = true;
                width = width < -kWidthLimit ? kWidthLimit : -width;
                spec.push_back('-');
            }
            ++p;
        } else {
            while (*p >= Ch('0') && *p <= Ch('9')) {
                width = std::min(width * 10 + static_cast<int>(*p - Ch('0')), kWidthLimit);
                ++p;
            }
        }
        width = std::min(width, kWidthLimit);
        if (width > 0) spec += std::to_string(width);
        int precision = -1;
        if (*p == Ch('.')) {
            ++p;
            precision = 0;
            if (*p == Ch('*')) {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= Ch('0') && *p <= Ch('9')) {
                    precision = std::min(precision * 10 + static_cast<int>(*p++ - Ch('0')), kPrecisionLimit);
                }
            }
            precision = std::min(precision, kPrecisionLimit);
            if (precision >= 0) {
                spec += '.';
                spec += std::to_string(precision);
            }
        }
        // Length modifiers.
        int longs = 0, shorts = 0;
        bool size64 = false, sizeT = false, longDouble = false;
        for (;;) {
            if (*p == Ch('l')) { ++longs; ++p; }
            else if (*p == Ch('h')) { ++shorts; ++p; }
            else if (*p == Ch('z') || *p == Ch('j') || *p == Ch('t')) { sizeT = true; ++p; }
            else if (*p == Ch('L')) { longDouble = true; ++p; }
            else if (*p == Ch('I') && p[1] == Ch('6') && p[2] == Ch('4')) { size64 = true; p += 3; }
            else if (*p == Ch('I') && p[1] == Ch('3') && p[2] == Ch('2')) { p += 3; }
            else break;
        }
        Ch conv = *p;
        if (!conv) {
            // A lone '%' at the end: print what was there.
            for (const Ch* q = start; *q; ++q) out.Put(*q);
            break;
        }
        // Room for the first kMaxUnits units of any conversion; the C
        // library cuts what is longer, as the sink would.
        char buf[kFormatBufferUnits];
        switch (conv) {
            case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': {
                bool isSigned = conv == Ch('d') || conv == Ch('i');
                std::string s = spec + "ll" + static_cast<char>(conv);
                long long sv = 0;
                unsigned long long uv = 0;
                if (size64 || longs >= 2 || sizeT || longs == 1) {
                    if (isSigned) sv = va_arg(args, long long); else uv = va_arg(args, unsigned long long);
                } else if (isSigned) {
                    int v = va_arg(args, int);
                    sv = shorts == 1 ? static_cast<short>(v) : shorts >= 2 ? static_cast<signed char>(v) : v;
                } else {
                    unsigned v = va_arg(args, unsigned);
                    uv = shorts == 1 ? static_cast<unsigned short>(v) : shorts >= 2 ? static_cast<unsigned char>(v) : v;
                }
                int n = isSigned ? std::snprintf(buf, sizeof buf, s.c_str(), sv)
                                 : std::snprintf(buf, sizeof buf, s.c_str(), uv);
                if (n > 0) out.PutNarrow(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
                break;
            }
            case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
                int n;
                if (longDouble) {
                    std::string s = spec + "L" + static_cast<char>(conv);
                    n = std::snprintf(buf, sizeof buf, s.c_str(), va_arg(args, long double));
                } else {
                    std::string s = spec + static_cast<char>(conv);
                    n = std::snprintf(buf, sizeof buf, s.c_str(), va_arg(args, double));
                }
                if (n > 0) out.PutNarrow(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
                break;
            }
            case 'p': {
                int n = std::snprintf(buf, sizeof buf, "%p", va_arg(args, void*));
                if (n > 0) PutPadded(out, FromNarrow<Ch>(buf, static_cast<size_t>(n)), width, left);
                break;
            }
            case 'c': case 'C': {
                int v = va_arg(args, int);
                bool wideChar = (conv == Ch('C')) ? !kWide : (longs > 0 || (kWide && shorts == 0));
                std::basic_string<Ch> body;
                if (wideChar) {
                    char16_t u = static_cast<char16_t>(v);
                    body = FromWide<Ch>(&u, 1);
                } else {
                    char c = static_cast<char>(v);
                    body = FromNarrow<Ch>(&c, 1);
                }
                PutPadded(out, body, width, left);
                break;
            }
            case 's': case 'S': {
                bool wideArg = (conv == Ch('S')) ? !kWide : (longs > 0 || (kWide && shorts == 0));
                std::basic_string<Ch> body;
                if (wideArg) {
                    const char16_t* s = va_arg(args, const char16_t*);
                    if (!s) s = u"(null)";
                    size_t n = 0;
                    while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
                    body = FromWide<Ch>(s, n);
                } else {
                    const char* s = va_arg(args, const char*);
                    if (!s) s = "(null)";
                    size_t n = 0;
                    while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
                    body = FromNarrow<Ch>(s, n);
                }
                PutPadded(out, body, width, left);
                break;
            }
            default:
                // Unknown conversion: copy the directive as written.
                for (const Ch* q = start; q <= p; ++q) out.Put(*q);
                break;
        }
    }
    return out.text;
}

}  // namespace

std::u16string FormatWideStringV(const char16_t* format, va_list args) { return FormatCore<char16_t>(format, args); }
std::string FormatNarrowStringV(const char* format, va_list args) { return FormatCore<char>(format, args); }

std::u16string FormatWideString(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string s = FormatWideStringV(format, args);
    va_end(args);
    return s;
}

std::string FormatNarrowString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatNarrowStringV(format, args);
    va_end(args);
    return s;
}

}  // namespace tpk
