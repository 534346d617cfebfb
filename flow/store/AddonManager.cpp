/*
 * Finds the store's add-ons, checks each one's configuration and makes its files reachable under
 * the virtual root it names. MountAll walks the store's list and calls Mount, which reads the
 * configuration through a temporary mount, deciphers it when loose, checks it and gives it to an
 * AddonBase. That object holds the configuration words its document is attached to, its two mounts
 * and its text table. The manager keeps the add-ons, the mappings in use and the content records;
 * destroying an add-on takes its mounts and table away.
 */
#include "flow/store/AddonManager.h"

#include <cstring>
#include <mutex>

#include "base/fs/FileBufferCache.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoBase.h"
#include "base/resource/ResourceManager.h"
#include "base/text/DebugPrint.h"
#include "base/text/NumberText.h"
#include "base/text/StringUtil.h"
#include "base/text/TextConvert.h"
#include "flow/save/FileCipher.h"
#include "flow/store/AddonCipherPhrases.h"
#include "platform/store/Store.h"

namespace {

// One search at a time: the "ADDON:" mount names whichever add-on is being
// mounted.
std::mutex g_mountLock;

constexpr int32_t kBindArchive = 2;

// The file's bytes into 4-byte aligned words (the document converts in
// place); false when it cannot be opened or read, is empty or too large.
bool ReadWhole(const char16_t* path, std::vector<uint32_t>* words, size_t* size) {
    tpk::fs::IoBase file;
    if (!file.Open(tpk::fs::PathKey(path).Text(), tpk::fs::kIoModeRead)) return false;
    const int64_t length = file.GetSize();
    // The upper limit also keeps the length within the 32-bit count that Read takes.
    if (length <= 0 || length > AddonManager::kMaxConfigurationSize) {
        tpk::DebugPrint(u"AddonManager : %ls is %lld bytes; a configuration has 1 to %lld\n", path,
                        static_cast<long long>(length), static_cast<long long>(AddonManager::kMaxConfigurationSize));
        return false;
    }
    // Rounds up to whole words: 10 bytes need (10 + 3) / 4 = 3 words, whose last 2 bytes stay
    // zero.
    words->assign((static_cast<size_t>(length) + 3) / 4, 0);
    if (file.Read(words->data(), static_cast<uint32_t>(length)) != tpk::fs::kIoStatusDone) return false;
    *size = static_cast<size_t>(length);
    return true;
}

std::u16string Widen(const std::string& text) { return tpk::ut::ch::ShiftJisToUtf16(text); }

}  // namespace

namespace Addon {

Content::Content(std::string contentName, std::string folder)
    : name(std::move(contentName)), baseFolder(std::move(folder)) {}

Content::~Content() { tpk::DebugPrint("------------------------------------ Addon::Content::~Content(%s)\n", name.c_str()); }

}  // namespace Addon

AddonBase::~AddonBase() {
    // The converter may be gone by now, in which case there is nothing to remove the mounts from.
    if (tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::GetInstance()) {
        if (m_mount) converter->Remove(*m_mount);
        if (m_upperMount) converter->Remove(*m_upperMount);
    }
    UnregisterTextTable();
    // Detached while m_configuration still exists; the members are destroyed only after this body.
    m_document.Detach();
}

const char16_t* AddonBase::TextTableKey(int32_t textLanguage) {
    switch (textLanguage) {
    case 1:
        return u"text_table_steam_en";
    case 2:
        return u"text_table_steam_cn";
    default:
        return u"text_table_steam";
    }
}

void AddonBase::MappingAddon(std::vector<uint32_t> configuration, size_t size, const std::u16string& root,
                             int32_t textLanguage) {
    // Moved in before Attach, because the document is attached to this member's storage. The
    // vector must not be resized or replaced while m_unlockWeapon is in use.
    m_configuration = std::move(configuration);
    if (!m_document.Attach(m_configuration.data(), size)) return;
    // Looked up before the mapping is tested, so an add-on without a mapping still has its unlock
    // list.
    m_unlockWeapon = m_document.FindValue(u"unlock_weapon");
    // An empty mapping would be a prefix of every path: it counts as none.
    const char16_t* mapping = m_document.GetString(u"mapping");
    if (!mapping || !*mapping) return;
    if (tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::GetInstance()) {
        m_mount = &converter->AddMount(mapping, root);
        m_upperMount = &converter->AddMount(tpk::ToUpperAscii(mapping), root);
    }
    // Comes after the mounts, so that a table path below the mapping can be resolved.
    if (textLanguage >= 0) RegisterTextTable(textLanguage);
}

void AddonBase::RegisterTextTable(int32_t textLanguage) {
    const char16_t* path = m_document.GetString(TextTableKey(textLanguage));
    if (!path || !*path) return;
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    // Kept as a member because UnregisterTextTable needs the same key again.
    m_textKey = tpk::fs::PathKey(path);
    if (!resources || !m_textFile.Open(m_textKey) ||
        !resources->RegisterTextTable(m_textKey, m_textFile.Data(), static_cast<size_t>(m_textFile.Size()))) {
        tpk::DebugPrint(u"AddonBase::MappingAddon( text table error : %ls)\n", path);
        // m_textRegistered is still false here, so a later UnregisterTextTable leaves the resource
        // manager alone.
        m_textFile.Release();
        return;
    }
    m_textRegistered = true;
}

void AddonBase::UnregisterTextTable() {
    if (m_textRegistered) {
        // The table is unregistered before m_textFile is released, since the resource manager was
        // given a pointer to that buffer's data.
        if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance())
            resources->UnregisterTextTable(m_textKey);
    }
    m_textRegistered = false;
    m_textFile.Release();
}

void AddonBase::ReloadTextTable(int32_t textLanguage) {
    if (!m_document.IsAttached() || !m_mount) return;
    // The old table goes first because there is one key and one buffer for both. When the new
    // table cannot be registered, the add-on is left with none.
    UnregisterTextTable();
    RegisterTextTable(textLanguage);
}

std::vector<std::u16string> AddonBase::GetUnlockWeapons() const {
    std::vector<std::u16string> names;
    const int32_t count = m_unlockWeapon ? m_unlockWeapon->GetArrayCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* element = m_unlockWeapon->GetElement(i);
        // Elements that give no string are skipped, so the list can be shorter than the array.
        if (const char16_t* name = element ? element->GetString(nullptr) : nullptr) names.emplace_back(name);
    }
    return names;
}

const char16_t* AddonBase::GetPackage() const { return m_document.GetString(u"package"); }

AddonManager::~AddonManager() { Clear(); }

void AddonManager::Decipher(std::vector<uint32_t>* words, size_t size) {
    if (size == 0) return;
    FileCipher cipher;
    cipher.SetKey(kAddonKeyPhrase, kAddonCounterPhrase);
    // The words are overwritten only after the whole transform has given size bytes, so a failure
    // leaves nothing half deciphered.
    if (size <= words->size() * 4 && cipher.Transform(words->data(), size) && cipher.Output().size() == size)
        std::memcpy(words->data(), cipher.Output().data(), size);
}

const char16_t* AddonManager::CheckConfiguration(const std::vector<uint32_t>& words, size_t size,
                                                 const std::u16string& idText,
                                                 const std::set<std::u16string>& inUse, std::u16string* mapping) {
    mapping->clear();
    if (size > words.size() * 4) return u"no parameter file";
    // Attach converts the words in place. Checking a copy leaves the caller's words as read, ready
    // for the Attach in MappingAddon.
    std::vector<uint32_t> checked = words;
    tpk::TpoDocument document;
    if (!document.Attach(checked.data(), size)) return u"no parameter file";
    // The cast makes a negative version a huge one, so -1 is refused like 0x0103, while 0x0102
    // passes. A configuration without the key passes too.
    if (const tpk::TpoValue* version = document.FindValue(u"version");
        version && static_cast<uint32_t>(version->GetInt()) > kMaxVersion)
        return u"newer version";
    // The key is optional: without app_id the configuration is not tied to a store id.
    if (const tpk::TpoValue* appId = document.FindValue(u"app_id");
        appId && appId->GetInt() != ParseIntOrZero(idText.c_str()))
        return u"another store id";
    // Set before the last two checks, so the caller gets the mapping even when one of them refuses
    // it.
    if (const char16_t* text = document.GetString(u"mapping")) *mapping = text;
    if (!mapping->empty() && inUse.count(*mapping)) return u"mapping in use";
    if (!mapping->empty() && IsReservedMapping(*mapping)) return u"mapping names a root of the game";
    return nullptr;
}

bool AddonManager::IsReservedMapping(const std::u16string& mapping) {
    const std::u16string upper = tpk::ToUpperAscii(mapping);
    for (const std::u16string_view reserved : {std::u16string_view(u"APP:"), std::u16string_view(u"ADDON:")}) {
        // Comparing over the shorter length catches both directions: "ap" is a prefix of "APP:",
        // and "app:data" begins with it. An empty mapping would match as well, so
        // CheckConfiguration tests for that first.
        const size_t n = std::min(upper.size(), reserved.size());
        if (upper.compare(0, n, reserved, 0, n) == 0) return true;
    }
    return false;
}

void AddonManager::MountAll() {
    // Held for the whole walk, because each Mount points the same temporary name at its own
    // add-on.
    std::lock_guard<std::mutex> guard(g_mountLock);
    const int32_t count = pal::store::GetDlcCount();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t appId = 0;
        char name[256] = {};
        if (!pal::store::GetDlcDataByIndex(i, &appId, name, sizeof name)) continue;
        // The id is written as a signed number, so 3000000000 becomes "-1294967296". The folder
        // digest is made from this text, and app_id is compared with its value.
        const std::string idText = std::to_string(static_cast<int32_t>(appId));
        auto content = std::make_unique<Addon::Content>(name, kBaseFolder);
        const std::string folder = std::string(kBaseFolder) + "/" + HexDigestOfText(idText);
        tpk::DebugPrint("addon mount : %s : %s [AppID:%s] \n", kBaseFolder, name, idText.c_str());
        // A false from Mount drops only the content record; an add-on without a mapping is already
        // in m_addons by then.
        if (Mount(Widen(folder), Widen(idText))) m_contents.push_back(std::move(content));
    }
}

bool AddonManager::Mount(const std::u16string& folder, const std::u16string& idText) {
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::GetInstance();
    if (!converter) {
        tpk::DebugPrint("AddonManager::Mount( no path converter )\n");
        return false;
    }
    const std::u16string archive = folder + kArchiveName;
    const bool archiveMode = tpk::fs::FileExists(archive);
    if (archiveMode && !tpk::fs::BindPath(archive, kBindArchive, 0)) {
        tpk::DebugPrint(u"AddonManager::Mount( bind error : %ls )\n", archive.c_str());
        return false;
    }
    // Archive files are reached below the id's folder: id 1234 gives the root "/cri_bind/1234".
    const std::u16string root = archiveMode ? kArchiveRoot + idText : folder;
    const tpk::fs::IoPathConverter::Pair* temporary = &converter->AddMount(kTemporaryMount, root);
    // Undoes the steps in reverse order, the temporary mount and then the archive. Each failure
    // after this point has to leave through it, or the name would stay mounted for the next
    // add-on.
    auto fail = [&](const char16_t* why) {
        tpk::DebugPrint(u"AddonManager::Mount( %ls : %ls )\n", folder.c_str(), why);
        converter->Remove(*temporary);
        if (archiveMode) tpk::fs::UnbindPath(archive);
        return false;
    };

    // Both paths go through the temporary mount, so the same lookup serves an archive and a loose
    // folder.
    const char16_t* configPath = tpk::fs::FileExists(tpk::fs::PathKey(kConfigPath).Text()) ? kConfigPath : kConfigPath2;
    std::vector<uint32_t> words;
    size_t size = 0;
    if (!ReadWhole(configPath, &words, &size)) return fail(u"configuration unreadable");
    if (!archiveMode) Decipher(&words, size);
    std::u16string mapping;
    if (const char16_t* why = CheckConfiguration(words, size, idText, m_mappings, &mapping)) return fail(why);

    auto addon = std::make_unique<AddonBase>();
    // Uses root itself and not the temporary name, so the add-on's mounts outlive the removal that
    // follows.
    addon->MappingAddon(std::move(words), size, root, m_textLanguage);
    converter->Remove(*temporary);
    m_addons.push_back(std::move(addon));
    if (!mapping.empty()) {
        // Entered only once the add-on is mounted, so a refused one does not block its mapping for
        // a later add-on.
        m_mappings.insert(mapping);
        return true;
    }
    return false;
}

void AddonManager::ReloadTextTables(int32_t textLanguage) {
    // Kept first, so that add-ons mounted afterwards use this language as well.
    m_textLanguage = textLanguage;
    for (const std::unique_ptr<AddonBase>& addon : m_addons) addon->ReloadTextTable(textLanguage);
}

void AddonManager::Clear() {
    m_mappings.clear();
    // Runs the add-ons' destructors, which remove their mounts and unregister their text tables.
    m_addons.clear();
    m_contents.clear();
}

std::vector<std::vector<std::u16string>> AddonManager::GetUnlockLists() const {
    std::vector<std::vector<std::u16string>> lists;
    // An add-on that unlocks nothing still adds an empty list, so list i belongs to the i-th
    // add-on kept.
    for (const std::unique_ptr<AddonBase>& addon : m_addons) lists.push_back(addon->GetUnlockWeapons());
    return lists;
}

// Add-ons without a package are left out, so an index here need not match one in GetUnlockLists.
std::vector<std::u16string> AddonManager::GetPackages() const {
    std::vector<std::u16string> packages;
    for (const std::unique_ptr<AddonBase>& addon : m_addons)
        if (const char16_t* package = addon->GetPackage(); package && *package) packages.emplace_back(package);
    return packages;
}
