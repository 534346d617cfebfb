#include "audio_media/sound/AcbResourceHolder.h"

#include "audio_media/sound/CueSheetFile.h"
#include "base/text/DebugPrint.h"

namespace audio {

struct AcbResourceHolder::Entry {
    tpk::fs::PathKey key;
    CueSheetFile file;
    int32_t count = 0;
};

namespace {
std::unique_ptr<AcbResourceHolder> g_holder;
}

AcbResourceHolder::AcbResourceHolder() = default;
AcbResourceHolder::~AcbResourceHolder() = default;

void* AcbResourceHolder::Acquire(const tpk::fs::PathKey& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_entries.find(path);
    if (it == m_entries.end()) {
        auto entry = std::make_unique<Entry>();
        entry->key = path;
        const tpk::WideString waveBank = tpk::RemoveExtension(path.Text()) + u".AWB";
        if (!entry->file.Load(path.Text(), waveBank)) {
            tpk::DebugPrint(u"AcbResourceHolder::Acquire: %ls not loaded\n", path.Text().c_str());
            return nullptr;
        }
        it = m_entries.emplace(path, std::move(entry)).first;
    }
    ++it->second->count;
    return it->second.get();
}

void AcbResourceHolder::Release(void* reference) {
    if (!reference) return;
    std::lock_guard<std::mutex> guard(m_lock);
    Entry* entry = static_cast<Entry*>(reference);
    auto it = m_entries.find(entry->key);
    if (it == m_entries.end() || it->second.get() != entry) return;
    if (--entry->count <= 0) m_entries.erase(it);
}

CueSheetFile* AcbResourceHolder::FileOf(void* reference) {
    return reference ? &static_cast<Entry*>(reference)->file : nullptr;
}

void AcbResourceHolder::Install() {
    if (!g_holder) g_holder = std::make_unique<AcbResourceHolder>();
    tpk::res::SetResourceHolder(tpk::res::HeldKind::SoundBank, g_holder.get());
}

void AcbResourceHolder::Uninstall() {
    tpk::res::SetResourceHolder(tpk::res::HeldKind::SoundBank, nullptr);
    g_holder.reset();
}

}  // namespace audio
