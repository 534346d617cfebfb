#pragma once
// Add-on content: each add-on the store lists lies in "./dlc/" + the
// upper-case hexadecimal MD5 digest of its decimal store id, either as an
// archive "dlc.cpk" (files below the folder named by the id, plain
// configuration) or as loose files (enciphered configuration). Its
// configuration ("addon:/Config.tpo", else "addon:/Config2.tpo") names a
// virtual path root for its files ("mapping"), the weapons it unlocks, text
// tables per language and a package of further modes.
//
// The search fills a fresh AddonManager on a job-queue worker (MountAll and
// everything it calls) while the script waits; the game data swaps it in on
// the main thread, where ReloadTextTables, Clear and the destruction run.
// MountAll calls of different managers are serialised (the "ADDON:" mount is
// one for the process). Archives bound by Mount stay bound.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"
#include "base/fs/IoPathConverter.h"

namespace Addon {

// An add-on that mounted with a mapping: its store name and base folder.
struct Content {
    Content(std::string name, std::string baseFolder);
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    std::string name;  // at most 255 bytes
    std::string baseFolder;
};

}  // namespace Addon

// One mounted add-on: its configuration bytes and document, its unlock list,
// the two mounts of its mapping and its registered text table. Removes its
// mounts and unregisters its table when destroyed.
class AddonBase {
public:
    AddonBase() = default;
    ~AddonBase();
    AddonBase(const AddonBase&) = delete;
    AddonBase& operator=(const AddonBase&) = delete;

    // Takes the checked configuration (host order words), keeps the unlock
    // list and, with a mapping, mounts the mapping and its upper-case form
    // onto root and registers the text table of the language (none for a
    // negative language).
    void MappingAddon(std::vector<uint32_t> configuration, size_t size, const std::u16string& root,
                      int32_t textLanguage);
    // The text table of the language in place of the current one (an add-on
    // with a mapping only).
    void ReloadTextTable(int32_t textLanguage);

    const tpk::TpoDocument& GetDocument() const { return m_document; }
    // The "unlock_weapon" names (empty without the key).
    std::vector<std::u16string> GetUnlockWeapons() const;
    // The "package" path; null when absent.
    const char16_t* GetPackage() const;
    bool HasTextTable() const { return m_textRegistered; }

    // The text-table key of a language: 1 "_en", 2 "_cn", else the plain one.
    static const char16_t* TextTableKey(int32_t textLanguage);

private:
    void RegisterTextTable(int32_t textLanguage);
    // Unregistered from the resource manager that exists then (none at
    // shutdown, which drops the resource manager before the game data).
    void UnregisterTextTable();

    std::vector<uint32_t> m_configuration;
    tpk::TpoDocument m_document;
    const tpk::TpoValue* m_unlockWeapon = nullptr;
    const tpk::fs::IoPathConverter::Pair* m_mount = nullptr;
    const tpk::fs::IoPathConverter::Pair* m_upperMount = nullptr;
    tpk::fs::FileBufferHandle m_textFile;
    tpk::fs::PathKey m_textKey;
    bool m_textRegistered = false;
};

class AddonManager {
public:
    static constexpr const char* kBaseFolder = "./dlc";
    static constexpr const char16_t* kArchiveName = u"/dlc.cpk";
    static constexpr const char16_t* kArchiveRoot = u"/cri_bind/";
    static constexpr const char16_t* kTemporaryMount = u"ADDON:";
    static constexpr const char16_t* kConfigPath = u"addon:/Config.tpo";
    static constexpr const char16_t* kConfigPath2 = u"addon:/Config2.tpo";
    static constexpr uint32_t kMaxVersion = 0x0102;
    // A configuration is a few keys: anything larger is no configuration.
    static constexpr int64_t kMaxConfigurationSize = 1 << 20;

    // The language of a manager that registers no text tables while it
    // mounts (the search's, whose tables are registered once it is swapped in).
    static constexpr int32_t kTextTablesLater = -1;

    // textLanguage: the game data's text language (0, 1, 2), or kTextTablesLater.
    explicit AddonManager(int32_t textLanguage = 1) : m_textLanguage(textLanguage) {}
    ~AddonManager();
    AddonManager(const AddonManager&) = delete;
    AddonManager& operator=(const AddonManager&) = delete;

    // Mounts every add-on the store lists; never fails as a whole.
    void MountAll();
    // True when the add-on mounted with a mapping. False when it failed (its
    // archive unbound again) and when it mounted without a mapping (kept:
    // its unlock list counts, but no content record).
    bool Mount(const std::u16string& folder, const std::u16string& idText);
    // Every add-on's text table of the language (the language kept for
    // later mounts).
    void ReloadTextTables(int32_t textLanguage);
    void Clear();

    // The add-ons' unlock lists and packages, in mount order.
    std::vector<std::vector<std::u16string>> GetUnlockLists() const;
    std::vector<std::u16string> GetPackages() const;
    size_t GetAddonCount() const { return m_addons.size(); }
    const std::set<std::u16string>& GetMappings() const { return m_mappings; }
    const std::vector<std::unique_ptr<Addon::Content>>& GetContents() const { return m_contents; }

    // A mapping that would take over the game's own roots ("app:",
    // "addon:", in any case, or a prefix of either).
    static bool IsReservedMapping(const std::u16string& mapping);

    // The checks of a configuration as read (and deciphered when loose), on
    // a copy of its bytes: a parameter file, its version, its store id
    // against the id text, its mapping (returned, empty when absent) against
    // those in use and the reserved roots. Null when it passes, else why not.
    static const char16_t* CheckConfiguration(const std::vector<uint32_t>& words, size_t size,
                                              const std::u16string& idText, const std::set<std::u16string>& inUse,
                                              std::u16string* mapping);
    // A loose configuration deciphered in place; left as read when the
    // cipher fails.
    static void Decipher(std::vector<uint32_t>* words, size_t size);

private:
    std::list<std::unique_ptr<AddonBase>> m_addons;
    std::set<std::u16string> m_mappings;
    std::vector<std::unique_ptr<Addon::Content>> m_contents;
    int32_t m_textLanguage;
};
