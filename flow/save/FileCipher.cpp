/*
 * Derives a key and a start counter from two phrases by MD5 and runs bytes through AES in counter
 * mode. SetKey must come first; Encipher and Transform then both go through Run, which replaces
 * the stored output only on success.
 */
#include "flow/save/FileCipher.h"

// Must stand before the MD5 header, which declares the Weak namespace used in Md5Of only when this
// is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/md5.h>
#include <crypto++/modes.h>

#include "base/text/DebugPrint.h"

struct FileCipher::Objects {
    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption first;
    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption second;
};

namespace {

PassPhraseDigest Md5Of(const void* data, size_t size) {
    PassPhraseDigest digest{};
    CryptoPP::Weak::MD5 md5;
    md5.CalculateDigest(digest.data(), static_cast<const CryptoPP::byte*>(data), size);
    return digest;
}

}  // namespace

// size() counts 16-bit characters but is used as a byte count: a phrase of 8 characters fills 16
// bytes, of which the first 8 are digested. Doubling it would change every key.
PassPhraseDigest DigestOfPassPhrase(std::u16string_view phrase) { return Md5Of(phrase.data(), phrase.size()); }

std::string HexDigestOfText(std::string_view text) {
    const PassPhraseDigest digest = Md5Of(text.data(), text.size());
    std::string hex;
    // The true argument pumps all the data inside the constructor, so hex is complete before the
    // return. Each filter owns and deletes the one attached to it.
    CryptoPP::StringSource source(digest.data(), digest.size(), true,
                                  new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true));
    return hex;
}

FileCipher::FileCipher() = default;
// Defined here because destroying the unique_ptr needs the complete Objects type.
FileCipher::~FileCipher() = default;

void FileCipher::SetKey(std::u16string_view keyPhrase, std::u16string_view counterPhrase) {
    const PassPhraseDigest key = DigestOfPassPhrase(keyPhrase);
    const PassPhraseDigest counter = DigestOfPassPhrase(counterPhrase);
    // New objects put both streams back at the initial counter.
    m_objects = std::make_unique<Objects>();
    m_objects->first.SetKeyWithIV(key.data(), key.size(), counter.data(), counter.size());
    m_objects->second.SetKeyWithIV(key.data(), key.size(), counter.data(), counter.size());
}

bool FileCipher::Encipher(const void* data, size_t size) { return Run(0, data, size); }
bool FileCipher::Transform(const void* data, size_t size) { return Run(1, data, size); }

bool FileCipher::Run(int32_t which, const void* data, size_t size) {
    if (!m_objects || (!data && size)) return false;
    // Each object keeps its place between calls: after 10 bytes, the next call goes on at
    // keystream byte 10. Output holds the latest call's bytes only.
    CryptoPP::StreamTransformation& object = which == 0 ? static_cast<CryptoPP::StreamTransformation&>(m_objects->first)
                                                        : static_cast<CryptoPP::StreamTransformation&>(m_objects->second);
    std::string output;
    try {
        CryptoPP::StringSource source(static_cast<const CryptoPP::byte*>(data), size, true,
                                      new CryptoPP::StreamTransformationFilter(object, new CryptoPP::StringSink(output)));
    } catch (const CryptoPP::Exception& e) {
        tpk::DebugPrint("FileCipher : %s\n", e.what());
        return false;
    }
    m_output.swap(output);
    return true;
}
