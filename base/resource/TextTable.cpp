#include "base/resource/TextTable.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "base/text/DebugPrint.h"

namespace tpk::res {

namespace {
constexpr char16_t kEmptyText[1] = {0};
}  // namespace

const char16_t* ResourceManager::BaseTextTablePath(int32_t language) {
    switch (language) {
        case 0:
            return u"app:/etc/TextTable_steam.txt_tpo";
        case 1:
            return u"app:/etc/TextTable_steam_en.txt_tpo";
        case 2:
            return u"app:/etc/TextTable_steam_cn.txt_tpo";
        default:
            return nullptr;
    }
}

bool ResourceManager::RegisterTextTable(const fs::PathKey& name, void* blob, size_t size) {
    std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
    for (const TextTableEntry& entry : m_textTables) {
        if (entry.name == name) {
            DebugPrint(u"ResourceManager::RegisterTextTable( 登録済み:%ls)\n", name.Text().c_str());
            return false;
        }
    }
    TextTableEntry added{name, {}};
    if (!blob) {
        DebugPrint("invalid TPO data : 0\n");
    } else {
        added.document.Attach(blob, size);
    }
    auto at = m_textTables.begin();
    std::advance(at, std::min<size_t>(static_cast<size_t>(std::max(m_textInsertPosition, 0)), m_textTables.size()));
    m_textTables.insert(at, std::move(added));
    ++m_textGeneration;
    return true;
}

bool ResourceManager::UnregisterTextTable(const fs::PathKey& name) {
    std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
    for (auto it = m_textTables.begin(); it != m_textTables.end(); ++it) {
        DebugPrint(u"%ls:%ls\n", it->name.Text().c_str(), name.Text().c_str());
        if (it->name == name) {
            m_textTables.erase(it);
            ++m_textGeneration;
            return true;
        }
    }
    return false;
}

const char16_t* ResourceManager::GetText(const char16_t* key) {
    if (!key) {
        DebugPrint("ResourceManager::GetText: no key given\n");
        return kEmptyText;
    }
    // Lookups take the lock too: the loader thread and add-on mounts insert
    // and remove entries while screens look texts up.
    std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
    for (const TextTableEntry& entry : m_textTables) {
        const int32_t index = entry.document.FindIndex(key);
        if (index == -1) continue;
        if (const char16_t* text = entry.document.GetValue(index)->GetString()) return text;
        DebugPrint(u"ResourceManager::GetText( key \"%ls\" of %ls is no text)\n", key, entry.name.Text().c_str());
        return kEmptyText;
    }
    DebugPrint(u"ResourceManager::GetText( error key string.  \"%ls\")\n", key);
    return kEmptyText;
}

uint64_t ResourceManager::TextGeneration() {
    std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
    return m_textGeneration;
}

size_t ResourceManager::TextTableCount() {
    std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
    return m_textTables.size();
}

bool ResourceManager::RequestTextTable(int32_t language) {
    const char16_t* path = BaseTextTablePath(language);
    if (!path) {
        DebugPrint("ResourceManager::RequestTextTable: no text table for language %d\n", language);
        return false;
    }
    // Without a host the first table asked for names the current language:
    // a later change back to it must not free the only table.
    if (!m_textHost && m_ownTextLanguage < 0 && !m_languageChanging) m_ownTextLanguage = language;
    RequestLoad(path, m_textSystemGroup, 0);
    return true;
}

int32_t ResourceManager::GetTextLanguage() const {
    return m_textHost ? m_textHost->GetTextLanguage() : m_ownTextLanguage;
}

bool ResourceManager::BeginLanguageChange(int32_t language) {
    if (m_languageChanging) return false;
    if (!BaseTextTablePath(language)) {
        DebugPrint("ResourceManager::BeginLanguageChange: no text table for language %d\n", language);
        return false;
    }
    if (language == GetTextLanguage()) return false;
    m_textSystemGroup = m_textSystemGroup == 1 ? 2 : 1;
    m_pendingLanguage = language;
    {
        // The new table goes to the end, so the old ones keep answering until
        // the change finishes.
        std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
        m_textInsertPosition = static_cast<int32_t>(m_textTables.size());
    }
    RequestTextTable(language);
    m_languageChanging = true;
    return true;
}

bool ResourceManager::TextTableAnswers(const char16_t* path) {
    const fs::PathKey name(path);
    std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
    for (const TextTableEntry& entry : m_textTables)
        if (entry.name == name) return entry.document.IsAttached();
    return false;
}

bool ResourceManager::FinishLanguageChange() {
    if (!m_languageChanging || !IsIdle()) return false;
    Flush();
    const char16_t* path = BaseTextTablePath(m_pendingLanguage);
    if (!HasResource(fs::PathKey(path), m_textSystemGroup, 0) || !TextTableAnswers(path)) {
        // Freeing the old group now would leave every screen without texts.
        DebugPrint(u"ResourceManager::FinishLanguageChange: %ls did not load; language %d stays\n", path,
                   GetTextLanguage());
        FreeGroup(m_textSystemGroup);
        m_textSystemGroup = m_textSystemGroup == 1 ? 2 : 1;
        {
            std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
            m_textInsertPosition = 0;
        }
        m_languageChanging = false;
        return false;
    }
    FreeGroup(m_textSystemGroup == 1 ? 2 : 1);
    {
        std::lock_guard<pal::os::CriticalSection> guard(m_textLock);
        m_textInsertPosition = 0;
    }
    if (m_textHost) {
        m_textHost->SetTextLanguage(m_pendingLanguage);
    } else {
        m_ownTextLanguage = m_pendingLanguage;
    }
    m_languageChanging = false;
    return true;
}

TextTableFileResource::TextTableFileResource(const fs::PathKey& path) {
    m_manager = ResourceManager::GetInstance();
    if (!m_manager) {
        DebugPrint(u"TextTableFileResource: no resource manager for %ls\n", path.Text().c_str());
        return;
    }
    if (!m_file.Open(path)) return;
    m_registered = m_manager->RegisterTextTable(path, m_file.Data(), static_cast<size_t>(m_file.Size()));
}

TextTableFileResource::~TextTableFileResource() {
    if (m_registered) m_manager->UnregisterTextTable(*m_file.Key());
    m_file.Release();
}

ResourceManager::Handle CreateTextTableFileResource(const fs::PathKey& path, ut::Buffer<WideString>& dependencies) {
    (void)dependencies;
    return CreateResourceOf<TextTableFileResource>(path);
}

}  // namespace tpk::res
