#pragma once
// The reference converter of the tests: glibc's iconv. Only tests use it; the
// program converts with its own tables.
#include <iconv.h>

#include <string>

namespace cp932test {

// One iconv direction; Convert returns false when iconv rejects the input or
// leaves part of it unconverted.
class Iconv {
public:
    Iconv(const char* from, const char* to) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    bool Convert(const std::string& in, std::string& out) {
        out.clear();
        if (!Valid()) return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string input = in;
        std::string buffer(in.size() * 4 + 16, '\0');
        char* ip = input.data();
        size_t il = input.size();
        char* op = buffer.data();
        size_t ol = buffer.size();
        if (iconv(m_cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
        out.assign(buffer.data(), buffer.size() - ol);
        return true;
    }

private:
    iconv_t m_cd;
};

inline std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

inline std::u16string FromUtf16Le(const std::string& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

inline std::string ShiftJisBytes(uint32_t code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

}  // namespace cp932test
