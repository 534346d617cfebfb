#pragma once
// The text conversion framework: a source adapter and a destination adapter
// per string type and encoding, per-pair character rules and one driver loop
// (ConvertString). The named conversions in TextConvert.h are built on it;
// use this header only to run a conversion between adapters directly.
// Adapters live on the stack for one conversion and read constant tables, so
// conversions run on any thread at once. A source adapter does not own its
// text; the text must outlive it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/handles/Buffer.h"

namespace tpk::ut::ch {

enum class CharEncoding : int32_t { Utf8 = 1, Utf16 = 2, CodePoint = 3, ShiftJis = 4 };

// Printable name of an encoding for trace lines.
const char* CharEncodingName(CharEncoding encoding);

// The result of converting one character: up to four output units packed
// least significant first (bytes for UTF-8 and Shift-JIS, 16-bit units for
// UTF-16, one 32-bit code point) and how many are used.
struct CharUnits {
    uint32_t packed = 0;
    int32_t count = 0;

    void PushByte(uint32_t byte) {
        packed |= (byte & 0xFF) << (8 * count);
        ++count;
    }
    void PushUnit16(uint32_t unit) {
        packed |= (unit & 0xFFFF) << (16 * count);
        ++count;
    }
    void SetCodePoint(uint32_t codePoint) {
        packed = codePoint;
        count = 1;
    }
    // Unit i for units of the given width in bits (8, 16 or 32).
    uint32_t Unit(int32_t i, int bits) const {
        if (bits >= 32) return i == 0 ? packed : 0;
        return (packed >> (bits * i)) & ((1u << bits) - 1);
    }
};

// UTF-8 continuation bytes: the last link of the chain does nothing.
struct SubMutualCodePointUTF8Last {
    static bool Decode(const unsigned char*, uint32_t&) { return true; }
    static void Encode(uint32_t, CharUnits&) {}
};

// N continuation bytes (10xxxxxx), 6 bits each, most significant first.
template <int N>
struct SubMutualCodePointUTF8Chain {
    using Next = std::conditional_t<N == 1, SubMutualCodePointUTF8Last, SubMutualCodePointUTF8Chain<N - 1>>;
    // Folds the bytes into codePoint; false when one lacks the 10 prefix.
    static bool Decode(const unsigned char* bytes, uint32_t& codePoint) {
        if ((bytes[0] & 0xC0) != 0x80) return false;
        codePoint = (codePoint << 6) | (bytes[0] & 0x3F);
        return Next::Decode(bytes + 1, codePoint);
    }
    static void Encode(uint32_t codePoint, CharUnits& out) {
        out.PushByte(0x80 | ((codePoint >> (6 * (N - 1))) & 0x3F));
        Next::Encode(codePoint, out);
    }
};

namespace char_code {

// Converts the character at cur (never reading at or past end): sets out,
// clears ok on failure and returns the units consumed (at least 1).
template <typename Char>
using ConvertRule = size_t (*)(const Char* cur, const Char* end, const CharUnits& replacement,
                               CharUnits& out, bool& ok);
// Number of output units the convert rule gives for the whole range.
template <typename Char>
using CountRule = uint64_t (*)(const Char* cur, const Char* end, const CharUnits& replacement);

// The count rule of a convert rule: it runs the rule itself, so the two can
// never disagree.
template <typename Char, ConvertRule<Char> Rule>
uint64_t CountWith(const Char* cur, const Char* end, const CharUnits& replacement) {
    uint64_t units = 0;
    while (cur < end) {
        CharUnits out;
        bool ok = true;
        cur += Rule(cur, end, replacement, out, ok);
        units += static_cast<uint64_t>(out.count);
    }
    return units;
}

// Abstract source over a string type of Char units in one encoding.
template <typename String, typename Char>
class Src {
public:
    using StringType = String;
    using CharType = Char;

    virtual ~Src() = default;
    // Picks the rules for the target; false for a pair that does not exist.
    virtual bool Init(CharEncoding target) = 0;
    // Points the current and end positions at the string's units.
    virtual void Begin() = 0;
    virtual size_t Size() const = 0;

    CharEncoding Encoding() const { return m_encoding; }
    const CharUnits& Replacement() const { return m_replacement; }

    // Converts this source's replacement character into the target (after Init).
    void PrepareReplacement() {
        m_replacement = CharUnits{};
        if (!m_convert || m_replacementLength == 0) return;
        CharUnits out;
        bool ok = true;
        m_convert(m_replacementUnits, m_replacementUnits + m_replacementLength, CharUnits{}, out, ok);
        m_replacement = out;
    }
    uint64_t CountUnits() {
        Begin();
        return m_count ? m_count(m_cur, m_end, m_replacement) : 0;
    }
    bool HasUnits() const { return m_cur < m_end; }
    // Converts one character and advances; false when it failed.
    bool ConvertOne(CharUnits& out) {
        if (!m_convert) {
            m_cur = m_end;  // no rule without a successful Init
            return false;
        }
        bool ok = true;
        m_cur += m_convert(m_cur, m_end, m_replacement, out, ok);
        return ok;
    }

protected:
    Src(CharEncoding encoding, const Char* replacementUnits, size_t replacementLength)
        : m_encoding(encoding), m_replacementUnits(replacementUnits), m_replacementLength(replacementLength) {}
    void SetRules(CountRule<Char> count, ConvertRule<Char> convert) {
        m_count = count;
        m_convert = convert;
    }

    CountRule<Char> m_count = nullptr;
    ConvertRule<Char> m_convert = nullptr;
    CharUnits m_replacement;
    const Char* m_cur = nullptr;
    const Char* m_end = nullptr;
    CharEncoding m_encoding;
    const Char* m_replacementUnits;
    size_t m_replacementLength;
};

// Abstract destination: a string of Char units in one encoding.
template <typename String, typename Char>
class Dst {
public:
    using StringType = String;
    using CharType = Char;

    virtual ~Dst() = default;
    // Empties the string and resizes it to n zero units.
    virtual void Resize(uint64_t n) = 0;
    // Writes the record's units and advances; false (nothing written) when
    // they do not fit.
    virtual bool Put(const CharUnits& units) {
        if (units.count < 0 || static_cast<uint64_t>(units.count) > static_cast<uint64_t>(m_end - m_cur))
            return false;
        for (int32_t i = 0; i < units.count; ++i)
            *m_cur++ = static_cast<Char>(units.Unit(i, static_cast<int>(sizeof(Char) * 8)));
        return true;
    }
    // Points the write position and end at the string's units.
    virtual void Begin() = 0;

    CharEncoding Encoding() const { return m_encoding; }
    bool HasRoom() const { return m_cur < m_end; }

protected:
    Dst(String& string, CharEncoding encoding) : m_string(string), m_encoding(encoding) {}

    Char* m_cur = nullptr;
    Char* m_end = nullptr;
    String& m_string;
    CharEncoding m_encoding;
};

// Reports a conversion whose pair does not exist or whose characters did not
// all convert (one trace line).
void TraceConversion(CharEncoding from, CharEncoding to, bool pairExists, uint64_t failed);

// The driver: converts the whole source into the destination. True when the
// pair exists, no character failed, the source was consumed and the
// destination filled. Unconvertible characters become the source's
// replacement either way, so the output is always complete.
template <typename SrcString, typename SrcChar, typename DstString, typename DstChar>
bool ConvertString(Src<SrcString, SrcChar>& src, Dst<DstString, DstChar>& dst) {
    if (!src.Init(dst.Encoding())) {
        dst.Resize(0);
        TraceConversion(src.Encoding(), dst.Encoding(), false, 0);
        return false;
    }
    src.PrepareReplacement();
    uint64_t n = src.CountUnits();
    dst.Resize(n);
    uint64_t failed = 0;
    src.Begin();
    dst.Begin();
    while (src.HasUnits() && dst.HasRoom()) {
        CharUnits units;
        if (!src.ConvertOne(units)) ++failed;
        if (!dst.Put(units)) {
            ++failed;
            break;
        }
    }
    // Whatever is left gives no units (dropped input), or the count and
    // convert rules disagreed; either way it did not convert.
    while (src.HasUnits()) {
        CharUnits units;
        if (!src.ConvertOne(units) || units.count != 0) ++failed;
    }
    if (dst.HasRoom()) ++failed;
    if (failed) TraceConversion(src.Encoding(), dst.Encoding(), true, failed);
    return failed == 0;
}

}  // namespace char_code

namespace char_code {

// A source over a contiguous view of units (std::string_view, std::u16string_view).
template <typename View, typename Char>
class ViewSrc : public Src<View, Char> {
public:
    void Begin() override {
        this->m_cur = m_string.data();
        this->m_end = this->m_cur + m_string.size();
    }
    size_t Size() const override { return m_string.size(); }

protected:
    ViewSrc(View text, CharEncoding encoding, const Char* replacementUnits, size_t replacementLength)
        : Src<View, Char>(encoding, replacementUnits, replacementLength), m_string(text) {}

    View m_string;
};

// A destination that is a standard string of Char units.
template <typename String, typename Char>
class StringDst : public Dst<String, Char> {
public:
    void Resize(uint64_t n) override {
        this->m_string.clear();
        this->m_string.resize(static_cast<size_t>(n), Char());
    }
    void Begin() override {
        this->m_cur = this->m_string.data();
        this->m_end = this->m_cur + this->m_string.size();
    }

protected:
    StringDst(String& text, CharEncoding encoding) : Dst<String, Char>(text, encoding) {}
};

}  // namespace char_code

namespace utf16 {
// UTF-16 text; converts to CodePoint and ShiftJis. Replacement U+25A1.
class Src final : public char_code::ViewSrc<std::u16string_view, char16_t> {
public:
    explicit Src(std::u16string_view text);
    bool Init(CharEncoding target) override;
};

class Dst final : public char_code::StringDst<std::u16string, char16_t> {
public:
    explicit Dst(std::u16string& text) : StringDst(text, CharEncoding::Utf16) {}
};
}  // namespace utf16

namespace narrow {
// Narrow text in UTF-8 or Shift-JIS: one implementation for both.
class Dst : public char_code::StringDst<std::string, char> {
public:
    Dst(std::string& text, CharEncoding encoding) : StringDst(text, encoding) {}
};
}  // namespace narrow

namespace shift_jis {
// Shift-JIS text; converts to Utf16. Replacement 0x81 0xA0 (U+25A1).
class Src final : public char_code::ViewSrc<std::string_view, char> {
public:
    explicit Src(std::string_view text);
    bool Init(CharEncoding target) override;
};

class Dst final : public narrow::Dst {
public:
    explicit Dst(std::string& text) : narrow::Dst(text, CharEncoding::ShiftJis) {}
};
}  // namespace shift_jis

namespace utf8 {
// UTF-8 text; converts to CodePoint. What cannot be decoded is dropped (the
// replacement is empty).
class Src final : public char_code::ViewSrc<std::string_view, char> {
public:
    explicit Src(std::string_view text);
    bool Init(CharEncoding target) override;
};

class Dst final : public narrow::Dst {
public:
    explicit Dst(std::string& text) : narrow::Dst(text, CharEncoding::Utf8) {}
};
}  // namespace utf8

namespace code_point {
using CodePoints = tpk::ut::Buffer<uint32_t>;

// 32-bit code points, the pivot between UTF-16 and UTF-8; converts to Utf8
// and Utf16. Replacement U+25A1.
class Src final : public char_code::Src<CodePoints, uint32_t> {
public:
    explicit Src(const CodePoints& codePoints);
    bool Init(CharEncoding target) override;
    void Begin() override;
    size_t Size() const override { return static_cast<size_t>(m_string.Count()); }

private:
    const CodePoints& m_string;
};

class Dst final : public char_code::Dst<CodePoints, uint32_t> {
public:
    explicit Dst(CodePoints& codePoints) : char_code::Dst<CodePoints, uint32_t>(codePoints, CharEncoding::CodePoint) {}
    void Resize(uint64_t n) override;
    void Begin() override;
};
}  // namespace code_point

}  // namespace tpk::ut::ch
