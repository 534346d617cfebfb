#pragma once
// The cipher holder of the save files and the enciphered add-on
// configurations: AES in counter mode, keyed from two wide pass phrases (the
// MD5 digest of the first gives the key, of the second the initial counter).
// It holds two cipher objects keyed alike: Encipher runs data through the
// first, Transform through the second (counter mode is its own inverse, so
// either direction uses either). A fresh holder is made for every file, so
// each file starts from the initial counter. One thread at a time; the cipher
// library stays out of this header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using PassPhraseDigest = std::array<uint8_t, 16>;

// The MD5 digest of the first n bytes of the phrase's UTF-16 storage, n being
// its length in characters (so only the first half of the stored bytes count;
// every enciphered file depends on this rule).
PassPhraseDigest DigestOfPassPhrase(std::u16string_view phrase);
// The MD5 digest of the text's bytes as 32 upper-case hexadecimal digits.
std::string HexDigestOfText(std::string_view text);

class FileCipher {
public:
    FileCipher();
    ~FileCipher();
    FileCipher(const FileCipher&) = delete;
    FileCipher& operator=(const FileCipher&) = delete;

    void SetKey(std::u16string_view keyPhrase, std::u16string_view counterPhrase);
    // The bytes through the first (Encipher) or second (Transform) object into
    // the output; false, with the output left as it was, when the cipher
    // library fails (or no key was set).
    bool Encipher(const void* data, size_t size);
    bool Transform(const void* data, size_t size);
    const std::string& Output() const { return m_output; }

private:
    struct Objects;
    bool Run(int32_t which, const void* data, size_t size);

    std::unique_ptr<Objects> m_objects;
    std::string m_output;
};
