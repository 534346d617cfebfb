/*
 * Writes the key table of an add-on configuration, enciphers such a file as a whole, and derives a
 * folder name from a store id. The first two are separate steps: the bytes from WriteAddonConfig
 * can be used plain or passed to EncipherAddonConfig. The cipher's key and initial counter are
 * digests of two fixed phrases, so equal input gives equal output.
 */
#include "tools/datakit/addon/AddonConfigWriter.h"

// Has to come before md5.h, which offers MD5 under the name Weak only when this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/aes.h>
#include <crypto++/md5.h>
#include <crypto++/modes.h>

#include <cstdio>

#include "flow/store/AddonCipherPhrases.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

namespace {

// The digest of the first n bytes of the phrase's UTF-16 storage, n its
// length in characters: the program keys its cipher the same way.
void PhraseDigest(const char16_t* phrase, CryptoPP::byte* digest) {
    // A phrase of 10 characters takes 20 bytes, so only its first 5 characters enter the digest.
    CryptoPP::Weak::MD5 md5;
    md5.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(phrase),
                        std::char_traits<char16_t>::length(phrase));
}

}  // namespace

std::vector<uint8_t> WriteAddonConfig(const AddonConfigSpec& spec, Endian endian) {
    TpoWriter writer;
    // An unset field leaves its key out altogether, which differs from writing 0 or an empty
    // string.
    if (spec.version) writer.Add(u"version", TpoNode::Int(*spec.version));
    if (spec.appId) writer.Add(u"app_id", TpoNode::Int(*spec.appId));
    if (spec.mapping) writer.Add(u"mapping", TpoNode::String(*spec.mapping));
    if (!spec.unlockWeapons.empty()) {
        std::vector<TpoNode> names;
        for (const std::u16string& name : spec.unlockWeapons) names.push_back(TpoNode::String(name));
        writer.Add(u"unlock_weapon", TpoNode::Array(std::move(names)));
    }
    if (spec.textTable) writer.Add(u"text_table_steam", TpoNode::String(*spec.textTable));
    if (spec.textTableEn) writer.Add(u"text_table_steam_en", TpoNode::String(*spec.textTableEn));
    if (spec.textTableCn) writer.Add(u"text_table_steam_cn", TpoNode::String(*spec.textTableCn));
    if (spec.package) writer.Add(u"package", TpoNode::String(*spec.package));
    return writer.Write(endian);
}

std::vector<uint8_t> EncipherAddonConfig(const std::vector<uint8_t>& bytes) {
    CryptoPP::byte key[16];
    CryptoPP::byte counter[16];
    PhraseDigest(kAddonKeyPhrase, key);
    PhraseDigest(kAddonCounterPhrase, counter);
    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption cipher;
    // A 16-byte key selects AES-128.
    cipher.SetKeyWithIV(key, sizeof key, counter, sizeof counter);
    std::vector<uint8_t> out(bytes.size());
    if (!bytes.empty()) cipher.ProcessData(out.data(), bytes.data(), bytes.size());
    return out;
}

std::string AddonFolderName(int32_t storeId) {
    const std::string text = std::to_string(storeId);
    CryptoPP::byte digest[16];
    CryptoPP::Weak::MD5 md5;
    md5.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
    std::string hex;
    // Two digits and the terminator.
    char digits[3];
    for (CryptoPP::byte b : digest) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
    }
    return hex;
}

}  // namespace datakit
