#include "base/text/StringUtil.h"

namespace tpk {

namespace {

template <typename Ch>
size_t LastSeparator(std::basic_string_view<Ch> path) {
    size_t a = path.rfind(Ch('\\'));
    size_t b = path.rfind(Ch('/'));
    if (a == std::basic_string_view<Ch>::npos) return b;
    if (b == std::basic_string_view<Ch>::npos) return a;
    return a > b ? a : b;
}

template <typename Ch>
std::basic_string<Ch> FileNameOf(std::basic_string_view<Ch> path) {
    size_t s = LastSeparator(path);
    if (s == std::basic_string_view<Ch>::npos) return std::basic_string<Ch>(path);
    return std::basic_string<Ch>(path.substr(s + 1));
}

template <typename Ch>
std::basic_string<Ch> DirectoryOf(std::basic_string_view<Ch> path) {
    size_t s = LastSeparator(path);
    if (s == std::basic_string_view<Ch>::npos) return {};
    return std::basic_string<Ch>(path.substr(0, s + 1));
}

template <typename Ch>
std::basic_string<Ch> ExtensionOf(std::basic_string_view<Ch> path) {
    size_t d = path.rfind(Ch('.'));
    if (d == std::basic_string_view<Ch>::npos) return {};
    return std::basic_string<Ch>(path.substr(d));
}

template <typename Ch>
std::basic_string<Ch> WithoutExtension(std::basic_string_view<Ch> path) {
    size_t d = path.rfind(Ch('.'));
    if (d == std::basic_string_view<Ch>::npos) return std::basic_string<Ch>(path);
    return std::basic_string<Ch>(path.substr(0, d));
}

template <typename Ch>
bool IsBlank(Ch c) {
    return c == Ch(' ') || c == Ch(9) || c == Ch(10) || c == Ch(13);
}

template <typename Ch>
std::basic_string<Ch> TrimOf(std::basic_string_view<Ch> text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::basic_string<Ch>(text.substr(b, e - b));
}

template <typename Ch>
ut::Buffer<std::basic_string<Ch>> Split(std::basic_string_view<Ch> text, Ch sep) {
    ut::Buffer<std::basic_string<Ch>> out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        if (at == std::basic_string_view<Ch>::npos) {
            out.Append(std::basic_string<Ch>(text.substr(start)));
            break;
        }
        out.Append(std::basic_string<Ch>(text.substr(start, at - start)));
        start = at + 1;
    }
    return out;
}

template <typename Ch>
std::basic_string<Ch> Upper(std::basic_string_view<Ch> text) {
    std::basic_string<Ch> out(text);
    for (auto& c : out)
        if (c >= Ch('a') && c <= Ch('z')) c = static_cast<Ch>(c - Ch('a') + Ch('A'));
    return out;
}

template <typename Ch>
std::basic_string<Ch> Lower(std::basic_string_view<Ch> text) {
    std::basic_string<Ch> out(text);
    for (auto& c : out)
        if (c >= Ch('A') && c <= Ch('Z')) c = static_cast<Ch>(c - Ch('A') + Ch('a'));
    return out;
}

template <typename Ch>
std::basic_string<Ch> Replace(std::basic_string_view<Ch> text, std::basic_string_view<Ch> from,
                              std::basic_string_view<Ch> to) {
    if (from.empty()) return std::basic_string<Ch>(text);
    std::basic_string<Ch> out;
    size_t pos = 0;
    for (;;) {
        size_t at = text.find(from, pos);
        if (at == std::basic_string_view<Ch>::npos) break;
        out.append(text.substr(pos, at - pos));
        out.append(to);
        pos = at + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

WideString GetFileName(WideStringView path) { return FileNameOf(path); }
std::string GetFileName(std::string_view path) { return FileNameOf(path); }
std::string GetDirectory(std::string_view path) { return DirectoryOf(path); }
WideString GetDirectory(WideStringView path) { return DirectoryOf(path); }
WideString GetExtension(WideStringView path) { return ExtensionOf(path); }
std::string GetExtension(std::string_view path) { return ExtensionOf(path); }
WideString RemoveExtension(WideStringView path) { return WithoutExtension(path); }
std::string RemoveExtension(std::string_view path) { return WithoutExtension(path); }

WideString WideStringSubstr(WideStringView text, size_t index, size_t count) {
    if (index >= text.size()) return {};
    return WideString(text.substr(index, count));
}

WideString Trim(WideStringView text) { return TrimOf(text); }
std::string Trim(std::string_view text) { return TrimOf(text); }

ut::Buffer<WideString> SplitString(WideStringView text, char16_t separator) { return Split(text, separator); }

ut::Buffer<WideString> SplitAndTrim(WideStringView text, char16_t separator) {
    ut::Buffer<WideString> pieces = Split(text, separator);
    for (size_t i = 0; i < pieces.Count(); ++i) pieces[i] = TrimOf(WideStringView(pieces[i]));
    return pieces;
}

ut::Buffer<std::string> SplitComma(std::string_view text) { return Split(text, ','); }

WideString ToUpperAscii(WideStringView text) { return Upper(text); }
WideString ToLowerAscii(WideStringView text) { return Lower(text); }
std::string ToUpperAscii(std::string_view text) { return Upper(text); }
std::string ToLowerAscii(std::string_view text) { return Lower(text); }

WideString ReplaceAll(WideStringView text, WideStringView from, WideStringView to) { return Replace(text, from, to); }
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    return Replace(text, from, to);
}

}  // namespace tpk
